// Print dialogs: what the printing services do with the print-setup component's answers, and
// the component's dialogs (print, report print, listing print, printer set-up, report page
// set-up) driven through the user-interface driver over their records.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "coresvc/fmtcat.h"
#include "coresvc/printing.h"
#include "printhome.h"
#include "prnint.h"
#include "uidriver/uidriver.h"
#include "vrplat/hostpath.h"
#include "win32/commdlg.h"
#include "win32/headless.h"
#include "win32/winspool.h"
#include "deskproto/messages.h"

namespace printdialogs_test {

namespace ui = vrplat::uidriver;
using vrplat::spool::TestPrinter;

std::string Picture(const char* name) {
  const char* out = std::getenv("VR_TEST_OUTPUT");
  return std::string(out ? out : ".") + "/" + name;
}

std::string TextOf(HWND dialog, int id) {
  char text[300] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

class PrintDialogs : public PrintHomeTest {
 protected:
  void SetUp() override {
    PrintHomeTest::SetUp();
    owner = desk->window();
    vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
    vrplat::spool::RemoveTestPrinters();
    Drop();
    char name[] = "/tmp/vrprndXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    vrplat::spool::SetDocumentsFolder(folder.c_str());
    TestPrinter t;
    t.name = "Laser";
    t.driver = "HPPCL5";
    t.port = "LPT1:";
    t.isDefault = true;
    t.copies = 5;
    vrplat::spool::AddTestPrinter(t);
    t.name = "Plotter";
    t.driver = "PLOT";
    t.port = "LPT2:";
    t.isDefault = false;
    vrplat::spool::AddTestPrinter(t);
    LocalUpdateSKPSPrinterList("devices");
    ASSERT_NE(prGetPrinter(owner), nullptr);
  }
  void TearDown() override {
    coresvc::prn::SetDialogRunner(nullptr);
    ui::ClearDialogRules();
    Drop();
    vrplat::spool::RemoveTestPrinters();
    vrplat::spool::SetDocumentsFolder(nullptr);
    EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    PrintHomeTest::TearDown();
  }
  void Drop() {
    for (int i = 0; i < 3; i++) prnDeinitPrinter(owner);
  }
  HWND owner = nullptr;
  std::string folder;
};

// The component's answers as prnPrint, prnPrintDialog and prnPrinterSetup take them.
int g_answer = 0;
std::string g_template;
int Answer(HWND, PrintDialogBlock* block, LONG_PTR, LPCSTR name) {
  g_template = name;
  block->options.copies = 7;  // what the user chose
  return g_answer;
}

TEST_F(PrintDialogs, AnswersOfTheComponent) {
  coresvc::prn::SetDialogRunner(Answer);
  struct Case {
    int answer;
    int printResult;  // prnPrint's
    bool job;         // prnPrint opened a job
    bool updated;     // the caller's options took the dialog's
  } cases[] = {
      {PRN_ERR_NOPRINTNOW, PRN_ERR_NOPRINTNOW, false, true}, {PRN_ERR_PRINT, 0, true, true}, {0, 0, true, true},
      {PRN_ERR_CANCEL, PRN_ERR_CANCEL, false, false},        {-1, -1, false, false},
  };
  for (const Case& c : cases) {
    g_answer = c.answer;
    PrintOptions options{};
    options.copies = 1;
    HDC dc = HDC(1);
    EXPECT_EQ(prnPrint(owner, 0, &options, nullptr, nullptr, nullptr, &dc), c.printResult) << c.answer;
    EXPECT_EQ(g_template, "PRNPRINTDLG");
    EXPECT_EQ(+options.copies, c.updated ? 7 : 1) << c.answer;
    EXPECT_EQ(dc != nullptr, c.job) << c.answer;
    EXPECT_EQ(prnAbortWindow() != nullptr, c.job) << c.answer;
    if (dc != nullptr) {
      ASSERT_GT(prnNewPage(dc), 0);
      int status = prnEndPage(dc);
      EXPECT_EQ(prnEndPrint(owner, dc, status), 1);
    }
    // The report print dialog passes every answer through and opens no job.
    options.copies = 1;
    EXPECT_EQ(prnPrintDialog(owner, &options), c.answer);
    EXPECT_EQ(g_template, "PRNREPTPRINTDLG");
    EXPECT_EQ(+options.copies, c.updated ? 7 : 1) << c.answer;
    EXPECT_EQ(prnAbortWindow(), nullptr);
  }
  // Accepted printer set-up: the own broadcast refreshes the fonts and keeps the record.
  g_answer = 0;
  PrinterRecord* before = prGetPrinter(owner);
  EXPECT_EQ(prnPrinterSetup(owner), 0);
  EXPECT_EQ(g_template, "PRNPRINTSET");
  EXPECT_EQ(prGetPrinter(owner), before);
}

TEST_F(PrintDialogs, PrintDialogWritesItsRecordOnOk) {
  bool shown = false;
  ui::AddDialogRule(
      {"Print File", 0},
      {ui::Run([&](HWND d) {
         shown = true;
         EXPECT_EQ(TextOf(d, 14572), "Laser on LPT1:");
         EXPECT_EQ(TextOf(d, 14584), "2");
         EXPECT_EQ(IsDlgButtonChecked(d, 14574), BST_CHECKED);
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 14579)));
         EXPECT_TRUE(ui::SavePng(d, Picture("report_print_dialog.png")));
       }),
       ui::PressButton(14576), ui::TypeInto(14579, "9"), ui::TypeInto(14580, "4"), ui::TypeInto(14584, "0"),
       ui::PressButton(IDOK), ui::Run([&](HWND d) { EXPECT_NE(TextOf(d, 14506), ""); }),  // refused: it stays open
       ui::TypeInto(14584, "3"), ui::SetCheck(14585, BST_UNCHECKED), ui::PressButton(IDOK)},
      true);
  PrintOptions options{};
  options.copies = 2;
  options.flags = 4;
  options.callerA = 11;
  std::strcpy(options.pageRange, "1-3");
  std::strcpy(options.output, "kept");
  EXPECT_EQ(prnPrintDialog(owner, &options), PRN_ERR_PRINT);
  EXPECT_TRUE(shown);
  EXPECT_EQ(+options.firstPage, 4);
  EXPECT_EQ(+options.lastPage, 9);
  EXPECT_EQ(+options.flags & 8, 8);    // given from the higher page down
  EXPECT_EQ(+options.flags & 16, 16);  // 3 copies: the printer makes them (limit 5), not collated
  EXPECT_EQ(+options.flags & (2 | 4), 2);
  EXPECT_EQ(+options.copies, 3);
  EXPECT_EQ(+options.step, 1);
  EXPECT_EQ(+options.okMark, 1024);
  EXPECT_EQ(+options.callerA, 0);
  EXPECT_STREQ(options.pageRange, "");
  EXPECT_STREQ(options.output, "") << "print to file left unchecked: the job goes to the printer's port";

  // Every page of a document whose last page the caller knows (flag 4): All, and To shows that
  // page; All on OK is still "to the last page".
  std::string from, to;
  UINT all = 0;
  ui::AddDialogRule({"Print File", 0}, {ui::Run([&](HWND d) {
                                          from = TextOf(d, 14579);
                                          to = TextOf(d, 14580);
                                          all = IsDlgButtonChecked(d, 14574);
                                        }),
                                         ui::PressButton(IDOK)},
                    true);
  options = PrintOptions{};
  options.flags = 4;
  options.firstPage = 1;
  options.lastPage = 3;
  EXPECT_EQ(prnPrintDialog(owner, &options), PRN_ERR_PRINT);
  EXPECT_EQ(all, UINT(BST_CHECKED));
  EXPECT_EQ(from, "1");
  EXPECT_EQ(to, "3");
  EXPECT_EQ(+options.firstPage, 1);
  EXPECT_EQ(+options.lastPage, 0);
  EXPECT_EQ(+options.flags & (4 | 8), 0);

  // Collated copies, or more than the printer makes, are the program's; a fixed range stays.
  ui::AddDialogRule(
      {"Print File", 0},
      {ui::Run([&](HWND d) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 14576))); }), ui::TypeInto(14584, "8"),
       ui::SetCheck(14585, BST_UNCHECKED), ui::PressButton(14589), ui::PressButton(IDOK)},
      true);
  options = PrintOptions{};
  options.flags = 1;
  options.firstPage = 1;
  options.lastPage = 1;
  options.step = 0;
  EXPECT_EQ(prnPrintDialog(owner, &options), PRN_ERR_PRINT);
  EXPECT_EQ(+options.flags & 16, 0);
  EXPECT_EQ(+(options.flags >> 5) & 3, 2);  // panel vertically
  EXPECT_EQ(+options.step, 0);
  EXPECT_EQ(+options.copies, 8);

  // Cancel leaves the record as it was.
  ui::AddDialogRule({"Print File", 0}, {ui::TypeInto(14584, "4"), ui::PressButton(IDCANCEL)}, true);
  PrintOptions before = options;
  EXPECT_EQ(prnPrintDialog(owner, &options), PRN_ERR_CANCEL);
  EXPECT_EQ(std::memcmp(&before, &options, sizeof options), 0);

  // The form's print dialog with OK opens the job.
  ui::AddDialogRule(
      {"Print File", 0},
      {ui::Run([&](HWND d) { EXPECT_TRUE(ui::SavePng(d, Picture("print_dialog.png"))); }), ui::PressButton(IDOK)},
      true);
  HDC dc = nullptr;
  options = PrintOptions{};
  EXPECT_EQ(prnPrint(owner, 0, &options, nullptr, nullptr, nullptr, &dc), 0);
  ASSERT_NE(dc, nullptr);
  EXPECT_FALSE(IsWindowEnabled(owner));
  prnEndPrint(owner, dc, -1);
  EXPECT_TRUE(IsWindowEnabled(owner));

  // The listing's own window shows the caller's layout and changes it on OK, answering 0 (on
  // which the listing prints); a margin that is not a number keeps it open; Cancel changes
  // nothing.
  struct Listing {
    int32_t top, left, right, bottom, numbers, header;
  } listing{3, 5, 5, 3, 0, 1};
  static_assert(sizeof(Listing) == 24, "the listing's layout");
  std::string shownTop;
  ui::AddDialogRule({"Print Script", 0},
                    {ui::Run([&](HWND d) {
                       shownTop = TextOf(d, 101);
                       EXPECT_EQ(IsDlgButtonChecked(d, 106), UINT(BST_CHECKED));
                       EXPECT_TRUE(ui::SavePng(d, Picture("listing_print_dialog.png")));
                     }),
                     ui::TypeInto(102, "x"), ui::PressButton(IDOK),
                     ui::Run([&](HWND d) { EXPECT_TRUE(IsWindow(d)) << "a margin that is not a number"; }),
                     ui::TypeInto(102, "12"), ui::TypeInto(104, "0"), ui::SetCheck(105, BST_CHECKED),
                     ui::SetCheck(106, BST_UNCHECKED), ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(prnCodePrintDialog(owner, &listing), 0);
  EXPECT_EQ(shownTop, "3");
  EXPECT_EQ(listing.left, 12);
  EXPECT_EQ(listing.bottom, 0);
  EXPECT_EQ(listing.top, 3);
  EXPECT_EQ(listing.numbers, 1);
  EXPECT_EQ(listing.header, 0);
  ui::AddDialogRule({"Print Script", 0}, {ui::TypeInto(101, "9"), ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(prnCodePrintDialog(owner, &listing), PRN_ERR_CANCEL);
  EXPECT_EQ(listing.top, 3);
}

// A printer on the port FILE: asks for its file in "Print to File". A name whose file exists is
// replaced only on Yes to the question asked there; No leaves that dialog open for another name,
// and the job asks nothing more. Either way the file the user kept is untouched.
TEST_F(PrintDialogs, PrintToFileAsksBeforeAFileIsReplaced) {
  vrplat::spool::RemoveTestPrinters();
  Drop();
  TestPrinter t;
  t.name = "PDF File";
  t.driver = "VRPDF";
  t.port = "FILE:";
  t.isDefault = true;
  vrplat::spool::AddTestPrinter(t);
  LocalUpdateSKPSPrinterList("devices");
  ASSERT_NE(prGetPrinter(owner), nullptr);
  const std::string kept = folder + "/kept.pdf", other = folder + "/other.pdf";
  auto write = [](const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  };
  auto read = [](const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
      std::fclose(f);
    }
    return text;
  };
  struct Case {
    int answer;           // to "replace it?"
    const char* written;  // the file the page went to
    bool report;          // the report print dialog, its caller naming the output to the job
  } cases[] = {{IDNO, "other.pdf", false}, {IDYES, "kept.pdf", false}, {IDNO, "other.pdf", true}};
  for (const Case& c : cases) {
    write(kept, "the user's own");
    std::remove(other.c_str());
    vrplat::headless::TakeMessageBoxLog();
    vrplat::headless::AddMessageBoxRule("already exists", "", c.answer);
    bool stayed = false;
    ui::AddDialogRule({"Print File", 0}, {ui::PressButton(IDOK)}, true);
    std::vector<ui::DialogStep> steps{ui::TypeInto(edt1, vrplat::DosPathOf(kept)), ui::PressButton(IDOK)};
    if (c.answer == IDNO)
      steps.insert(steps.end(), {ui::Run([&](HWND d) { stayed = IsWindowVisible(d) != FALSE; }),
                                 ui::TypeInto(edt1, vrplat::DosPathOf(other)), ui::PressButton(IDOK)});
    ui::AddDialogRule({"Print to File", 0}, steps, true);
    PrintOptions options{};
    options.copies = 1;
    HDC dc = nullptr;
    if (c.report) {
      ASSERT_EQ(prnPrintDialog(owner, &options), PRN_ERR_PRINT);
      std::string named;
      EXPECT_TRUE(vrplat::HostPathOf(options.output, named) && named == other) << options.output;
      prnPrinterSetOutput(options.output);
      ASSERT_EQ(prnBeginPrint(owner, 0, nullptr, nullptr, nullptr, &dc), 0);
    } else {
      ASSERT_EQ(prnPrint(owner, 0, &options, nullptr, nullptr, nullptr, &dc), 0) << c.answer;
    }
    ASSERT_NE(dc, nullptr);
    ASSERT_GT(prnNewPage(dc), 0);
    EXPECT_EQ(prnEndPrint(owner, dc, prnEndPage(dc)), 1);
    const std::vector<vrplat::headless::MessageBoxRecord> asked = vrplat::headless::TakeMessageBoxLog();
    ASSERT_EQ(asked.size(), 1u) << "asked once, where the name was chosen";
    EXPECT_NE(asked[0].text.find("kept.pdf"), std::string::npos) << asked[0].text;
    EXPECT_EQ(stayed, c.answer == IDNO) << "No leaves the dialog open for another name";
    EXPECT_EQ(read(folder + "/" + c.written).rfind("%PDF", 0), 0u) << c.written;
    if (c.answer == IDNO) EXPECT_EQ(read(kept), "the user's own");
    vrplat::headless::ClearMessageBoxRules();
  }
}

TEST_F(PrintDialogs, PrinterSetupMakesTheChosenPrinterCurrent) {
  int listed = 0;
  ui::AddDialogRule({"Printer Setup", 0},
                    {ui::Run([&](HWND d) {
                       listed = int(SendDlgItemMessageA(d, 14511, LB_GETCOUNT, 0, 0));
                       char shown[100] = {};
                       LRESULT at = SendDlgItemMessageA(d, 14511, LB_GETCURSEL, 0, 0);
                       SendDlgItemMessageA(d, 14511, LB_GETTEXT, WPARAM(at), LPARAM(shown));
                       EXPECT_STREQ(shown, "Laser on LPT1:");
                       EXPECT_TRUE(ui::SavePng(d, Picture("printer_setup.png")));
                       LRESULT plotter = SendDlgItemMessageA(d, 14511, LB_FINDSTRING, WPARAM(-1), LPARAM("Plotter"));
                       SendDlgItemMessageA(d, 14511, LB_SETCURSEL, WPARAM(plotter), 0);
                     }),
                     ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(prnPrinterSetup(owner), 0);
  EXPECT_EQ(listed, 2);
  PrinterRecord* now = prGetPrinter(owner);
  ASSERT_NE(now, nullptr);
  EXPECT_STREQ(now->device, "Plotter");
  EXPECT_STREQ(now->port, "LPT2:");

  // A printer added later is listed the next time.
  TestPrinter t;
  t.name = "Third";
  vrplat::spool::AddTestPrinter(t);
  EXPECT_EQ(LocalUpdateSKPSPrinterList("devices"), 1);  // the component was loaded and told
  ui::AddDialogRule({"Printer Setup", 0},
                    {ui::Run([&](HWND d) { listed = int(SendDlgItemMessageA(d, 14511, LB_GETCOUNT, 0, 0)); }),
                     ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(prnPrinterSetup(owner), PRN_ERR_CANCEL);
  EXPECT_EQ(listed, 3);
  EXPECT_STREQ(prGetPrinter(owner)->device, "Plotter");
}

// Modify in the printer set-up: the printer's own properties dialog decides the new
// printer's device mode; a refused number of copies keeps it open, Cancel keeps the printer.
TEST_F(PrintDialogs, PrinterPropertiesFromTheSetup) {
  auto pickPlotterAndModify = ui::Run([](HWND d) {
    LRESULT plotter = SendDlgItemMessageA(d, 14511, LB_FINDSTRING, WPARAM(-1), LPARAM("Plotter"));
    SendDlgItemMessageA(d, 14511, LB_SETCURSEL, WPARAM(plotter), 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(14504, BN_CLICKED), LPARAM(GetDlgItem(d, 14504)));
  });
  // Cancel in the properties: the current printer stays.
  ui::AddDialogRule({"Plotter Properties", 0}, {ui::SetCheck(103, BST_CHECKED), ui::PressButton(IDCANCEL)}, true);
  ui::AddDialogRule({"Printer Setup", 0}, {pickPlotterAndModify, ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(prnPrinterSetup(owner), PRN_ERR_CANCEL);
  EXPECT_STREQ(prGetPrinter(owner)->device, "Laser");

  std::string paper;
  ui::AddDialogRule({"Plotter Properties", 0},
                    {ui::Run([&](HWND d) {
                       EXPECT_EQ(TextOf(d, 104), "1");
                       EXPECT_EQ(IsDlgButtonChecked(d, 102), UINT(BST_CHECKED));
                       EXPECT_TRUE(ui::SavePng(d, Picture("printer_properties.png")));
                       LRESULT a4 = SendDlgItemMessageA(d, 101, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("A4"));
                       if (a4 == CB_ERR) a4 = 0;
                       SendDlgItemMessageA(d, 101, CB_SETCURSEL, WPARAM(a4), 0);
                       paper = TextOf(d, 101);
                     }),
                     ui::SetCheck(103, BST_CHECKED), ui::SetCheck(102, BST_UNCHECKED), ui::TypeInto(104, "6"),
                     ui::PressButton(IDOK), ui::TypeInto(104, "x"), ui::PressButton(IDOK), ui::TypeInto(104, "3"),
                     ui::SetCheck(106, BST_CHECKED), ui::PressButton(IDOK)},
                    true);
  ui::AddDialogRule({"Printer Setup", 0}, {pickPlotterAndModify, ui::PressButton(IDOK)}, true);
  EXPECT_EQ(prnPrinterSetup(owner), 0);
  PrinterRecord* now = prGetPrinter(owner);
  ASSERT_NE(now, nullptr);
  EXPECT_STREQ(now->device, "Plotter");
  ASSERT_NE(now->devMode, nullptr);
  EXPECT_EQ(now->devMode->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(now->devMode->dmCopies, 3);  // 6 (more than the printer's 5) and "x" were refused
  EXPECT_EQ(now->devMode->dmDuplex, DMDUP_VERTICAL);
  EXPECT_FALSE(paper.empty());
}

TEST_F(PrintDialogs, ReportPageSetupOverTheLayout) {
  ui::AddDialogRule({"Page Setup", 24122},
                    {ui::Run([&](HWND d) {
                       EXPECT_EQ(TextOf(d, 14602), "0.50");
                       EXPECT_EQ(TextOf(d, 14606), "0.25");  // the right margin's distance from the edge
                       EXPECT_TRUE(ui::SavePng(d, Picture("page_setup.png")));
                     }),
                     ui::TypeInto(14602, "1"), ui::TypeInto(14606, "x"), ui::PressButton(IDOK),
                     ui::Run([&](HWND d) { EXPECT_NE(TextOf(d, 14506), ""); }), ui::TypeInto(14606, "0.5"),
                     ui::PressButton(14612), ui::PressButton(IDOK)},
                    true);
  PrintLayout layout{};
  layout.target = 2;
  layout.pageWidth = 12240;
  layout.pageHeight = 15840;
  layout.marginLeft = 720;
  layout.marginTop = 720;
  layout.marginRight = 12240 - 360;
  layout.marginBottom = 15840 - 720;
  layout.reserved52 = 5;
  layout.unit = 1;
  layout.orientation = 1;
  EXPECT_EQ(prnReptLayout(owner, 0, &layout), 1);
  EXPECT_EQ(+layout.orientation, 2);
  EXPECT_EQ(+layout.pageWidth, 15840);  // turned
  EXPECT_EQ(+layout.pageHeight, 12240);
  EXPECT_EQ(+layout.marginLeft, 1440);
  EXPECT_EQ(+layout.marginRight, 15840 - 720);
  EXPECT_EQ(+layout.marginBottom, 12240 - 720);
  EXPECT_EQ(+layout.reserved52, 0);

  ui::AddDialogRule({"Page Setup", 24122}, {ui::TypeInto(14602, "2"), ui::PressButton(IDCANCEL)}, true);
  PrintLayout kept = layout;
  EXPECT_EQ(prnReptLayout(owner, 0, &layout), PRN_ERR_CANCEL);
  EXPECT_EQ(std::memcmp(&kept, &layout, sizeof layout), 0);
}

// The custom page size dialog: the paper of a printer page, lengths typed in inches and
// centimetres, a refused width, Cancel.
TEST_F(PrintDialogs, CustomPageSize) {
  ASSERT_EQ(0u, FmtInit(owner));  // lengths are shown in the default number format
  ui::AddDialogRule({"Page Setup", 24121},
                    {ui::Run([&](HWND d) {
                       EXPECT_EQ(TextOf(d, 14539), "8.50");
                       EXPECT_EQ(TextOf(d, 14538), "11.00");
                       EXPECT_TRUE(ui::SavePng(d, Picture("custom_page_size.png")));
                       SendDlgItemMessageA(d, 14562, LB_SETCURSEL, 0, 0);  // Centimeters
                       SendMessageA(d, WM_COMMAND, MAKEWPARAM(14562, LBN_SELCHANGE), LPARAM(GetDlgItem(d, 14562)));
                       EXPECT_EQ(TextOf(d, 14539), "21.59");
                     }),
                     ui::TypeInto(14539, "21"), ui::PressButton(IDOK)},
                    true);
  PrintLayout layout{};
  layout.target = 2;
  layout.pageWidth = 12240;  // Letter
  layout.pageHeight = 15840;
  layout.unit = 1;
  layout.borderLeft = 360;
  EXPECT_EQ(prnPageLayout(owner, nullptr, &layout), 1);
  EXPECT_EQ(+layout.pageWidth, 11905);   // 21 cm
  EXPECT_EQ(+layout.pageHeight, 15840);  // shown as 27.94 cm and left alone: kept exactly
  EXPECT_EQ(+layout.unit, 2);
  EXPECT_EQ(+layout.paper, 0);  // the width left Letter's
  EXPECT_EQ(+layout.borderLeft, 0);

  // 300 inches is refused with the field's name; the dialog stays until a valid width.
  ui::AnswerMessageBox("Width", "", IDOK);
  ui::AddDialogRule(
      {"Page Setup", 24121},
      {ui::TypeInto(14539, "300"), ui::PressButton(IDOK), ui::Run([&](HWND d) { EXPECT_TRUE(IsWindow(d)); }),
       ui::TypeInto(14539, "8.5"), ui::PressButton(IDOK)},
      true);
  layout.unit = 1;
  EXPECT_EQ(prnPageLayout(owner, nullptr, &layout), 1);
  EXPECT_EQ(+layout.pageWidth, 12240);
  EXPECT_EQ(+layout.paper, 0);

  ui::AddDialogRule({"Page Setup", 24121}, {ui::TypeInto(14538, "5"), ui::PressButton(IDCANCEL)}, true);
  PrintLayout kept = layout;
  EXPECT_EQ(prnPageLayout(owner, nullptr, &layout), 0);
  EXPECT_EQ(std::memcmp(&kept, &layout, sizeof layout), 0);
  FmtExit();
}

// A Letter page for the printer, in inches.
PrintLayout LetterLayout() {
  PrintLayout layout{};
  layout.target = 2;
  layout.pageWidth = 12240;
  layout.pageHeight = 15840;
  layout.unit = 1;
  return layout;
}

// Help, and the desktop's help key, in each dialog ask the desktop for the dialog's help; the
// dialog stays open and Cancel then leaves everything as it was.
TEST_F(PrintDialogs, HelpAsksTheDesktopForEachDialogsHelp) {
  const UINT kHelpKey = WM_HELPKEY;
  struct Case {
    const char* caption;
    UINT id;
    int (*run)(HWND);
    LPARAM context;
  } cases[] = {
      {"Print File", 0,
       [](HWND o) {
         PrintOptions options{};
         HDC dc = nullptr;
         return prnPrint(o, 0, &options, nullptr, nullptr, nullptr, &dc);
       },
       91},
      {"Print File", 0,
       [](HWND o) {
         PrintOptions options{};
         return prnPrintDialog(o, &options);
       },
       49},
      {"Printer Setup", 0, [](HWND o) { return prnPrinterSetup(o); }, 1042},
      {"Page Setup", 24122,
       [](HWND o) {
         PrintLayout layout = LetterLayout();
         return prnReptLayout(o, 0, &layout);
       },
       217},
      {"Page Setup", 24121,
       [](HWND o) {
         PrintLayout layout = LetterLayout();
         return prnPageLayout(o, nullptr, &layout) == 0 ? PRN_ERR_CANCEL : -2;
       },
       268},
      {"Print Script", 0,
       [](HWND o) {
         char layout[24] = {};
         return prnCodePrintDialog(o, layout);
       },
       1482},
  };
  for (const Case& c : cases) {
    desk->clearLog();
    bool open = false;
    ui::AddDialogRule({c.caption, c.id},
                      {ui::PressButton(9), ui::Run([&](HWND d) {
                         open = IsWindow(d) != FALSE;
                         SendMessageA(d, kHelpKey, 0, 0);
                       }),
                       ui::PressButton(IDCANCEL)},
                      true);
    EXPECT_EQ(c.run(owner), PRN_ERR_CANCEL) << c.context;
    EXPECT_TRUE(open) << c.context;
    std::vector<vrtest::DeskMessage> help = desk->take(WM_DOHELP);
    ASSERT_EQ(help.size(), 2u) << c.context;
    for (const auto& m : help) EXPECT_EQ(m.lParam, c.context);
  }
}

}  // namespace printdialogs_test
