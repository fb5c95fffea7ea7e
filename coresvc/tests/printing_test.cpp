// Printing services: the current printer from the spooler's printers, page layout and units,
// settings and capabilities, print jobs with their abort window and output, page ranges,
// printer rules, and the PDF a job writes.
#include <gtest/gtest.h>
#include <windows.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include "coresvc/fastmem.h"
#include "coresvc/printing.h"
#include "printhome.h"
#include "prnint.h"
#include "uidriver/uidriver.h"
#include "vrplat/hostpath.h"
#include "win32/gdisurface.h"
#include "win32/testhooks.h"
#include "win32/winspool.h"

namespace printing_test {

using vrplat::spool::TestPrinter;
namespace ui = vrplat::uidriver;

HWND g_owner = nullptr;
HWND Owner() { return g_owner; }

void DropCurrentPrinter() {
  for (int i = 0; i < 3; i++) prnDeinitPrinter(Owner());
}

class Printing : public PrintHomeTest {
 protected:
  void SetUp() override {
    PrintHomeTest::SetUp();
    g_owner = desk->window();
    vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
    vrplat::spool::RemoveTestPrinters();
    DropCurrentPrinter();
    prnPrinterSetOutput(nullptr);
    char name[] = "/tmp/vrprnXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    vrplat::spool::SetDocumentsFolder(folder.c_str());
  }
  void TearDown() override {
    DropCurrentPrinter();
    vrplat::spool::RemoveTestPrinters();
    vrplat::spool::SetDocumentsFolder(nullptr);
    std::string clean = "rm -rf '" + folder + "'";
    EXPECT_EQ(std::system(clean.c_str()), 0);
    PrintHomeTest::TearDown();
    g_owner = nullptr;
  }
  // A 300 dpi PCL printer whose left offset is 75 pixels, with its paper list.
  static void AddLaser(bool asDefault = true, short quality = 300, short forcedOrientation = 0) {
    static const WORD ids[] = {1, 9, 120, 256};
    static const SPOOLPOINT sizes[] = {{2159, 2794}, {2100, 2970}, {1000, 1500}, {2000, 2500}};
    TestPrinter t;
    t.name = "Laser";
    t.driver = "HPPCL5";
    t.isDefault = asDefault;
    t.paperCount = 4;
    t.paperIds = ids;
    t.paperSizes = sizes;  // the driver reports no paper names
    t.dpi = quality > 0 ? quality : 600;
    t.quality = quality;
    t.marginLeft = 64;  // 64 x 300 / 254 = 75 pixels
    t.forcedOrientation = forcedOrientation;
    t.pdf = true;
    vrplat::spool::AddTestPrinter(t);
  }
  std::string folder;
};

TEST_F(Printing, WithoutPrinterEverythingAnswersNoPrinter) {
  EXPECT_EQ(prGetPrinter(Owner()), nullptr);
  EXPECT_EQ(prnPrinterInstalled(), 0);
  EXPECT_EQ(prnIsPrinterAvailable(), 0);
  HDC dc = HDC(1);
  EXPECT_EQ(prnGetPrintDC(Owner(), &dc), PRN_ERR_NOPRINTER);
  EXPECT_EQ(dc, nullptr);
  PrinterEntry* list = reinterpret_cast<PrinterEntry*>(1);
  LONG count = 5;
  EXPECT_EQ(prnGetPrinterList(nullptr, &list, &count), PRN_ERR_NOPRINTER);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list, nullptr);
  LONG border[4] = {};
  EXPECT_EQ(prnGetBorder(Owner(), border), PRN_ERR_NOPRINTER);
  for (LONG b : border) EXPECT_EQ(b, 360);
  PrintLayout layout{};
  layout.target = 2;
  EXPECT_EQ(prnGetPrintLayout(Owner(), &layout), PRN_ERR_NOPRINTER);
  EXPECT_EQ(layout.pageWidth, 15360);  // the 1280 x 1024 screen at 96 dpi, upright
  EXPECT_EQ(layout.pageHeight, 19200);
  EXPECT_EQ(prnGetPrnType(Owner()), 0);
  EXPECT_EQ(prnCreatePrinterIC(), nullptr);
  char document[] = "x";
  EXPECT_EQ(prnNoDlgBeginPrint(Owner(), 0, document, &dc), PRN_ERR_NOPRINTER);
}

TEST_F(Printing, CurrentPrinterRecordFromTheDefaultPrinter) {
  AddLaser();
  PrinterRecord* r = prGetPrinter(Owner());
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->device, "Laser");
  EXPECT_EQ(r->typeFlags, 1);  // the driver path names HPPCL
  EXPECT_EQ(r->mode, 1);
  EXPECT_EQ(r->valid, 1);
  EXPECT_EQ(r->pixelsX, 300);
  EXPECT_EQ(r->offsetX, 75);
  LONG border[4];
  EXPECT_EQ(prnGetBorder(Owner(), border), 0);
  EXPECT_EQ(border[0], 360);
  // No paper names from the driver: names from the ids.
  // The first set-up, with no printer installed yet, gives the ids 1 to 68; a reload of the
  // settings keeps the driver's ids.
  prnReinitPrinter(Owner(), WM_DEVMODECHANGE, 0, nullptr);
  r = prGetPrinter(Owner());
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->paperNameCount, 4);
  EXPECT_STREQ(r->paperNames[0], "Letter 8-1/2 x 11 in ");
  EXPECT_STREQ(r->paperNames[2], " Printer defined:  3.94 x 5.91 in ");
  EXPECT_STREQ(r->paperNames[3], " User defined:  7.87 x 9.84 in ");
  // A second start keeps the record and answers 1.
  EXPECT_EQ(prnInitPrinter(Owner()), 1);
  EXPECT_EQ(prGetPrinter(Owner()), r);
  HDC ic = prnCreatePrinterIC();
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 300);
  DeleteDC(ic);
  PrinterEntry entry;
  ASSERT_EQ(prnGetPrinterName(Owner(), &entry), 0);
  EXPECT_STREQ(entry.name, "Laser");
  EXPECT_EQ(entry.isDefault, 1);
  // The own broadcast refreshes the fonts and keeps the record.
  prnSetPrinter(Owner(), &entry);
  PrinterRecord* after = prGetPrinter(Owner());
  ASSERT_NE(after, nullptr);
  EXPECT_STREQ(after->device, "Laser");
}

TEST_F(Printing, PageLayoutUnitsAndPapers) {
  AddLaser();
  ASSERT_NE(prGetPrinter(Owner()), nullptr);
  PrinterSettings settings{};
  ASSERT_EQ(prnGetPrinterSettings(Owner(), &settings), 0);
  settings.fields = DM_PAPERSIZE;
  settings.paper = 9;
  ASSERT_EQ(prnSetPrinterSettings(Owner(), &settings), 0);
  PrintLayout layout{};
  layout.target = 2;
  ASSERT_EQ(prnGetPrintLayout(Owner(), &layout), 0);
  EXPECT_EQ(layout.pageWidth, 11905);
  EXPECT_EQ(layout.pageHeight, 16837);
  EXPECT_EQ(layout.marginRight, 11905);
  settings.fields = DM_PAPERSIZE | DM_ORIENTATION;  // fields not given revert to the driver's
  settings.orientation = 2;
  ASSERT_EQ(prnSetPrinterSettings(Owner(), &settings), 0);
  ASSERT_EQ(prnGetPrintLayout(Owner(), &layout), 0);
  EXPECT_EQ(layout.pageWidth, 16837);
  EXPECT_EQ(layout.pageHeight, 11905);

  EXPECT_EQ(prnParseLength("8.5", 1, '.'), 12240);
  EXPECT_EQ(prnParseLength("21", 2, '.'), 11905);
  EXPECT_EQ(prnParseLength("-1", 1, '.'), -1);
  EXPECT_EQ(prnParseLength("2in", 1, '.'), -1);
  EXPECT_EQ(prnPaperOfPage(12250, 15830), 1);
  EXPECT_EQ(prnPaperOfPage(12270, 15840), 0);
  EXPECT_EQ(prnPaperOfPage(16837, 11905), 9);
  char text[80];
  ASSERT_EQ(prnGetUnitsString(2, 1, text), 0);
  EXPECT_STREQ(text, "cm");
  ASSERT_EQ(prnGetUnitsString(6, 0, text), 0);
  EXPECT_STREQ(text, "Pixels");
  ASSERT_EQ(prnGetUnitsString(4, 0, text), 0);
  EXPECT_STREQ(text, "Inches");
}

TEST_F(Printing, SettingsFollowTheirRules) {
  AddLaser(true, 300, /*forcedOrientation=*/1);
  ASSERT_NE(prGetPrinter(Owner()), nullptr);
  PrinterSettings settings{};
  ASSERT_EQ(prnGetPrinterSettings(Owner(), &settings), 0);
  EXPECT_NE(settings.fields & DM_ORIENTATION, 0u);
  EXPECT_EQ(prnGetPrinterSettings(nullptr, &settings), PRN_ERR_BADWINDOW);
  settings.fields = DM_ORIENTATION;
  settings.orientation = 3;
  EXPECT_EQ(prnSetPrinterSettings(Owner(), &settings), PRN_ERR_ORIENTATION);

  // The driver answers portrait: with mode word 1 the flagged orientation survives, with 0
  // the driver decides.
  DEVMODEA wanted{};
  wanted.dmFields = DM_ORIENTATION;
  wanted.dmOrientation = 2;
  ASSERT_EQ(prModifyPrinterSettings(Owner(), &wanted, 1), 0);
  EXPECT_EQ(prGetPrinter(Owner())->devMode->dmOrientation, 2);
  ASSERT_EQ(prModifyPrinterSettings(Owner(), &wanted, 0), 0);
  EXPECT_EQ(prGetPrinter(Owner())->devMode->dmOrientation, 1);
  EXPECT_EQ(prGetPrinter(Owner())->mode, 0);

  // Paper 0 drops the paper bit: the printer keeps its paper.
  short before = prGetPrinter(Owner())->devMode->dmPaperSize;
  settings.fields = DM_PAPERSIZE;
  settings.paper = 0;
  settings.mode = 0;
  ASSERT_EQ(prnSetPrinterSettings(Owner(), &settings), 0);
  EXPECT_EQ(prGetPrinter(Owner())->devMode->dmPaperSize, before);

  // A page of 12240 x 15840 twips asks for a custom paper of 2159 x 2794.
  PrintOptions options{};
  options.pageWidth = 12240;
  options.pageHeight = 15840;
  ASSERT_EQ(prnSetPrintLayout(Owner(), &options), 0);
  EXPECT_EQ(prGetPrinter(Owner())->devMode->dmPaperWidth, 2159);
  EXPECT_EQ(prGetPrinter(Owner())->devMode->dmPaperLength, 2794);

  // Capabilities: unknown printer, a buffer too short, the right size.
  LONG count = 10;
  WORD ids[8] = {0, 0, 0, 0xBEEF, 0xBEEF};
  EXPECT_EQ(prnEnumPrinterCaps(Owner(), "Nobody", ids, &count, DC_PAPERS), PRN_ERR_BADPARAM);
  EXPECT_EQ(count, 0);
  count = 3;
  EXPECT_EQ(prnEnumPrinterCaps(Owner(), "Laser", ids, &count, DC_PAPERS), PRN_ERR_BADPARAM);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(ids[3], 0xBEEF);
  EXPECT_EQ(ids[0], 0);
  count = 8;
  EXPECT_EQ(prnEnumPrinterCaps(Owner(), nullptr, ids, &count, DC_PAPERS), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(ids[1], 9);
  EXPECT_EQ(ids[4], 0xBEEF);
  count = 0;
  EXPECT_EQ(prnEnumPrinterCaps(Owner(), nullptr, nullptr, &count, DC_COPIES), 0);
  EXPECT_EQ(count, 99);

  LONG(*sizes)[2] = nullptr;
  ASSERT_EQ(prnGetPaperSizes(Owner(), &sizes, &count), 0);
  EXPECT_EQ(sizes[1][0], 2100 * 1440 / 254);
  fastfree(sizes);
  char(*names)[64] = nullptr;
  EXPECT_EQ(prnGetPaperNames(Owner(), &names, &count), PRN_ERR_BADDRIVER);
  EXPECT_EQ(names, nullptr);
}

TEST_F(Printing, MediumQualityReportsHalfTheResolution) {
  AddLaser(true, DMRES_MEDIUM);
  ASSERT_NE(prGetPrinter(Owner()), nullptr);
  LONG xy[2];
  ASSERT_EQ(prnGetResolution(Owner(), xy), 0);
  EXPECT_EQ(xy[0], 300);
  EXPECT_EQ(xy[1], 300);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST_F(Printing, JobsTheirOutputAndCancellation) {
  // A pending output survives a start without printer.
  std::string named = vrplat::DosPathOf(folder) + "\\out.pdf";
  prnPrinterSetOutput(named.c_str());
  HDC dc = nullptr;
  char document[40] = "01234567890123456789012345678901";  // 32 characters
  EXPECT_EQ(prnNoDlgBeginPrint(Owner(), 0, document, &dc), PRN_ERR_NOPRINTER);
  AddLaser();
  ASSERT_EQ(prnNoDlgBeginPrint(Owner(), 0, document, &dc), 0);
  EXPECT_EQ(std::strlen(document), 31u);
  ASSERT_GT(prnNewPage(dc), 0);
  ASSERT_GT(prnEndPage(dc), 0);
  EXPECT_EQ(prnEndPrint(Owner(), dc, 1), 1);
  EXPECT_TRUE(Exists(folder + "/out.pdf"));
  EXPECT_TRUE(IsWindowEnabled(Owner()));
  // The file is there now: it is replaced only when the user says so.
  struct stat before;
  ASSERT_EQ(stat((folder + "/out.pdf").c_str(), &before), 0);
  ui::AnswerMessageBox("exists already", "Print to File", IDNO);
  prnPrinterSetOutput(named.c_str());
  EXPECT_EQ(prnBeginPrint(Owner(), 0, nullptr, nullptr, nullptr, &dc), PRN_ERR_CANCEL);
  EXPECT_EQ(dc, nullptr);
  ui::AnswerMessageBox("exists already", "Print to File", IDYES);
  prnPrinterSetOutput(named.c_str());
  ASSERT_EQ(prnBeginPrint(Owner(), 0, nullptr, nullptr, nullptr, &dc), 0);
  for (int page = 0; page < 2; page++) {
    ASSERT_GT(prnNewPage(dc), 0);
    ASSERT_GT(prnEndPage(dc), 0);
  }
  EXPECT_EQ(prnEndPrint(Owner(), dc, 1), 1);
  struct stat after;
  ASSERT_EQ(stat((folder + "/out.pdf").c_str(), &after), 0);
  EXPECT_NE(after.st_size, before.st_size);
  // Two pages ended by the caller: no blank page after them.
  std::string info = folder + "/info.txt";
  ASSERT_EQ(std::system(("pdfinfo '" + folder + "/out.pdf' > '" + info + "'").c_str()), 0);
  std::ifstream pages(info);
  std::string described((std::istreambuf_iterator<char>(pages)), std::istreambuf_iterator<char>());
  size_t at = described.find("Pages:");
  ASSERT_NE(at, std::string::npos) << described;
  EXPECT_EQ(std::atoi(described.c_str() + at + 6), 2) << described;
  // A document name made a file name loses its path separators.
  char separated[] = "a/b\\c:d";
  ASSERT_EQ(prnNoDlgBeginPrint(Owner(), 0, separated, &dc), 0);
  ASSERT_GT(prnNewPage(dc), 0);
  prnEndPrint(Owner(), dc, prnEndPage(dc));
  EXPECT_TRUE(Exists(folder + "/a_b_c_d.pdf"));
  // The next job goes to the documents folder again, as a file named after the document.
  char exact[] = "0123456789012345678901234567890";  // 31 characters: kept
  ASSERT_EQ(prnNoDlgBeginPrint(Owner(), 0, exact, &dc), 0);
  EXPECT_STREQ(exact, "0123456789012345678901234567890");
  ASSERT_GT(prnNewPage(dc), 0);
  ASSERT_GT(prnEndPage(dc), 0);
  prnEndPrint(Owner(), dc, 1);
  EXPECT_TRUE(Exists(folder + "/" + exact + ".pdf"));

  // Cancel in the abort window: the next page call fails and no document is ended.
  ASSERT_EQ(prnBeginPrint(Owner(), 0, nullptr, nullptr, nullptr, &dc), 0);
  HWND abort = prnAbortWindow();
  ASSERT_NE(abort, nullptr);
  ASSERT_GT(prnNewPage(dc), 0);
  SendMessageA(abort, WM_COMMAND, IDCANCEL, 0);
  int status = prnEndPage(dc);
  EXPECT_LT(status, 0);
  EXPECT_EQ(prnEndPrint(Owner(), dc, status), 1);
  EXPECT_EQ(prnAbortWindow(), nullptr);
  EXPECT_FALSE(IsWindow(abort));
  EXPECT_FALSE(Exists(folder + "/Printer document.pdf"));
  // A job after a cancelled one prints normally.
  ASSERT_EQ(prnBeginPrint(Owner(), 0, nullptr, nullptr, nullptr, &dc), 0);
  ASSERT_GT(prnNewPage(dc), 0);
  ASSERT_GT(prnEndPage(dc), 0);
  prnEndPrint(Owner(), dc, 1);
  EXPECT_TRUE(Exists(folder + "/Printer document.pdf"));
  HDC gone = dc;
  EXPECT_EQ(prnDeletePrintDC(&gone), 0);
  EXPECT_EQ(gone, nullptr);
}

// Pages visited by a caller that starts at the extent's first page (its last for a
// negative step) and follows the range until it leaves the extent.
std::vector<LONG> Visit(const char* text, LONG step) {
  LONG first, last;
  prnGetPageRangeExtent(text, &first, &last);
  std::vector<LONG> pages;
  for (LONG page = step > 0 ? first : last; page >= first && page <= last && pages.size() < 50;
       page = prnGetNextPageFromPageRange(text, page, first, last, step))
    pages.push_back(page);
  return pages;
}

TEST(PageRanges, PagesVisitedForEachStep) {
  using V = std::vector<LONG>;
  struct Case {
    const char* text;
    V forward, everySecond, backward;
  } cases[] = {
      {"1-3,5", {1, 2, 3, 5}, {1, 3, 5}, {5, 3, 2, 1}},
      {"5", {5}, {5}, {5}},
      {"7,3", {3, 7}, {3, 7}, {7, 3}},
      {"8-2", {2, 3, 4, 5, 6, 7, 8}, {2, 4, 6, 8}, {8, 7, 6, 5, 4, 3, 2}},
      {"10-12,1-2", {1, 2, 10, 11, 12}, {1, 11}, {12, 11, 10, 2, 1}},
      {"1,3,5-7,10", {1, 3, 5, 6, 7, 10}, {1, 3, 5, 7}, {10, 7, 6, 5, 3, 1}},
      {"0-2", {1, 2}, {1}, {2, 1}},
      {"3 5,7", {3, 7}, {3, 7}, {7, 3}},
      {"1-3-5", {1, 3, 4, 5}, {1, 3, 5}, {5, 4, 3}},
      {"", {1}, {1}, {1}},
      {"abc", {1}, {1}, {1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visit(c.text, 1), c.forward) << c.text;
    EXPECT_EQ(Visit(c.text, 2), c.everySecond) << c.text;
    EXPECT_EQ(Visit(c.text, -1), c.backward) << c.text;
  }
  LONG first, last;
  prnGetPageRangeExtent("2,4-6,8", &first, &last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 8);
  prnGetPageRangeExtent(nullptr, &first, &last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(prnGetNextPageFromPageRange("2-8", 9, 2, 8, -1), 2);
  EXPECT_EQ(prnGetNextPageFromPageRange("2-8", 0, 2, 8, 1), 2);
  EXPECT_EQ(prnGetNextPageFromPageRange("2-8", 8, 2, 8, 1), 9);
  EXPECT_EQ(prnGetNextPageFromPageRange("2-8", 2, 2, 8, -1), 1);
  EXPECT_EQ(prnGetNextPageFromPageRange(nullptr, 4, 1, 10, 3), 7);
  EXPECT_EQ(prnGetNextPageFromPageRange(nullptr, 5, 1, 10, 3), 7);
  EXPECT_EQ(prnGetNextPageFromPageRange(nullptr, 7, 1, 10, -3), 4);
  EXPECT_EQ(prnGetNextPageFromPageRange(nullptr, 6, 1, 10, -3), 4);
  EXPECT_EQ(prnGetNextPageFromPageRange(nullptr, 4, 1, 10, 0), 5);
  EXPECT_EQ(prnGetNextPageFromPageRange("1-3,5", 1, 1, 5, 0), 2);
}

// The printed page at the printer's own resolution (a 150 dpi printer: one picture pixel a
// device pixel), black where a rule was drawn.
struct RulePage {
  HDC dc = nullptr;
  void Start() {
    TestPrinter t;
    t.name = "Rules";
    t.driver = "HPPCL5";
    t.dpi = 150;
    t.quality = 150;
    t.pdf = false;
    vrplat::spool::AddTestPrinter(t);
    dc = CreateDCA("HPPCL5", "Rules", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA info{sizeof(DOCINFOA), "rules", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
  }
  // The black pixels' bounding boxes by row runs: each rule is a rectangle; counts the
  // black pixels of a rectangle.
  vrplat::gdi::PrintedPage page;
  void Finish() {
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_TRUE(vrplat::gdi::GetPrintedPage(dc, 0, page));
  }
  bool Black(int x, int y) const { return (page.pixels[size_t(y) * page.width + x] & 0xFFFFFF) == 0; }
  int BlackIn(int l, int t, int r, int b) const {
    int n = 0;
    for (int y = t; y < b; y++)
      for (int x = l; x < r; x++) n += Black(x, y);
    return n;
  }
  ~RulePage() {
    if (dc) DeleteDC(dc);
  }
};

TEST_F(Printing, RulesOfLinesAndBoxes) {
  RulePage p;
  p.Start();
  ASSERT_EQ(prnQueryPCL(p.dc), 1);
  EXPECT_EQ(prnQueryPCL(GetDC(nullptr)), 0);
  EXPECT_EQ(prnDrawLine(p.dc, 100, 50, 100, 400, 6), 0);  // 6 x 350 at (100, 50)
  EXPECT_EQ(prnDrawLine(p.dc, 300, 60, 200, 60, 2), 0);   // reversed ends: 100 x 2 at (200, 60)
  EXPECT_EQ(prnDrawLine(p.dc, 10, 10, 20, 20, 4), 0);     // diagonal: nothing
  EXPECT_EQ(prnDrawLine(p.dc, 10, 10, 10, 10, 4), 0);     // a point: nothing
  EXPECT_EQ(prnDrawLine(p.dc, 10, 10, 10, 40, 0), 0);     // no thickness: nothing
  LONG box[4] = {400, 100, 800, 300};
  EXPECT_EQ(prnDrawBox(p.dc, box, 4), 0);
  LONG fill[4] = {900, 900, 950, 920};
  EXPECT_EQ(prnFillRect(p.dc, fill), 0);
  p.Finish();
  EXPECT_EQ(p.BlackIn(100, 50, 106, 400), 6 * 350);
  EXPECT_EQ(p.BlackIn(0, 0, 100, 500) + p.BlackIn(106, 0, 150, 500), 0);
  EXPECT_EQ(p.BlackIn(200, 60, 300, 62), 200);
  EXPECT_EQ(p.BlackIn(0, 0, 50, 50), 0);
  // The box: top and left rules inside it, right and bottom outside.
  EXPECT_EQ(p.BlackIn(400, 100, 800, 104), 400 * 4);
  EXPECT_EQ(p.BlackIn(400, 104, 404, 300), 4 * 196);
  EXPECT_EQ(p.BlackIn(800, 100, 804, 300), 4 * 200);
  EXPECT_EQ(p.BlackIn(400, 300, 804, 304), 404 * 4);
  EXPECT_EQ(p.BlackIn(404, 104, 800, 300), 0);
  EXPECT_EQ(p.BlackIn(900, 900, 950, 920), 50 * 20);
}

TEST_F(Printing, BoxRulesKeepToTheClipBox) {
  RulePage p;
  p.Start();
  HRGN clip = CreateRectRgn(0, 50, 1000, 400);
  SelectClipRgn(p.dc, clip);
  LONG box[4] = {100, 48, 300, 396};  // top 2 above the clip box; bottom + 4 reaches its bottom
  EXPECT_EQ(prnDrawBox(p.dc, box, 4), 0);
  HRGN second = CreateRectRgn(500, 500, 600, 600);
  CombineRgn(clip, clip, second, RGN_OR);
  SelectClipRgn(p.dc, clip);
  EXPECT_EQ(prnDrawBox(p.dc, box, 4), 1);
  DeleteObject(clip);
  DeleteObject(second);
  SelectClipRgn(p.dc, nullptr);
  p.Finish();
  EXPECT_EQ(p.BlackIn(100, 50, 300, 52), 200 * 2);  // 2 thick at the clip box's top
  EXPECT_EQ(p.BlackIn(104, 52, 300, 53), 0);
  EXPECT_EQ(p.BlackIn(104, 396, 300, 400), 0);  // no bottom rule
}

// The page of the PDF tests: texts in three faces, a frame, a rule and a picture, in device
// pixels of a 300 dpi printer.
const char* const kPdfWords[] = {"Sans words here", "Serif words here", "Mono words here"};
void DrawPdfPage(HDC dc, bool rules) {
  const char* faces[] = {"Arial", "Times New Roman", "Courier New"};
  for (int i = 0; i < 3; i++) {
    HFONT font = CreateFontA(-60, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, faces[i]);
    HGDIOBJ old = SelectObject(dc, font);
    TextOutA(dc, 150, 150 + 120 * i, kPdfWords[i], int(std::strlen(kPdfWords[i])));
    SelectObject(dc, old);
    DeleteObject(font);
  }
  HGDIOBJ pen = SelectObject(dc, CreatePen(PS_SOLID, 4, RGB(0, 0, 0)));
  Rectangle(dc, 100, 600, 900, 900);
  // lines as paths: a thin diagonal and a wide polyline with round ends and joins
  DeleteObject(SelectObject(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 160))));
  MoveToEx(dc, 100, 1100, nullptr);
  LineTo(dc, 1400, 1400);
  DeleteObject(SelectObject(dc, CreatePen(PS_SOLID, 12, RGB(200, 0, 0))));
  POINT zigzag[] = {{100, 1500}, {600, 1700}, {1100, 1500}, {1100, 1800}};
  Polyline(dc, zigzag, 4);
  DeleteObject(SelectObject(dc, pen));
  // a polygon filled as a path, its outline as lines
  HGDIOBJ brush = SelectObject(dc, GetStockObject(DKGRAY_BRUSH));
  POINT triangle[] = {{1300, 1500}, {1900, 1500}, {1500, 1900}};
  Polygon(dc, triangle, 3);
  SelectObject(dc, brush);
  LONG rule[4] = {100, 1000, 1500, 1010};
  if (rules) {
    prnFillRect(dc, rule);
  } else {
    RECT r{rule[0], rule[1], rule[2], rule[3]};
    FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
  }
  HBITMAP picture = CreateCompatibleBitmap(dc, 64, 64);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(memory, picture);
  RECT all{0, 0, 64, 64};
  FillRect(memory, &all, HBRUSH(GetStockObject(GRAY_BRUSH)));
  RECT inner{16, 16, 48, 48};
  FillRect(memory, &inner, HBRUSH(GetStockObject(BLACK_BRUSH)));
  StretchBlt(dc, 1000, 600, 256, 256, memory, 0, 0, 64, 64, SRCCOPY);
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(picture);
}

bool HasPoppler() {
  return system("command -v pdftoppm > /dev/null 2>&1") == 0 && system("command -v pdftotext > /dev/null 2>&1") == 0;
}

void AddPdfFile() {
  TestPrinter t;
  t.name = "PDF File";
  t.driver = "VRPDF";
  t.dpi = 300;
  t.quality = 300;
  t.isDefault = true;
  vrplat::spool::AddTestPrinter(t);
}

// One page drawn by `draw` printed through prnBeginPrint to `named`, and the printer's page.
void PrintPdfPage(const std::string& named, void (*draw)(HDC, bool), vrplat::gdi::PrinterGeometry& g) {
  prnPrinterSetOutput(vrplat::DosPathOf(named).c_str());
  HDC dc = nullptr;
  ASSERT_EQ(prnBeginPrint(Owner(), 0, nullptr, nullptr, nullptr, &dc), 0);
  ASSERT_GT(prnNewPage(dc), 0);
  draw(dc, true);
  int status = prnEndPage(dc);
  ASSERT_GT(status, 0);
  int pdx, pdy;
  ASSERT_TRUE(vrplat::gdi::PrintedGeometry(dc, g, pdx, pdy));
  EXPECT_EQ(prnEndPrint(Owner(), dc, status), 1);
  ASSERT_TRUE(Exists(named));
}

// The same page on a memory context of the printable area at the printer's resolution.
void DrawOnMemory(void (*draw)(HDC, bool), const vrplat::gdi::PrinterGeometry& g, std::vector<uint32_t>& drawn) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, g.printableWidth, g.printableHeight);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT all{0, 0, g.printableWidth, g.printableHeight};
  FillRect(memory, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  draw(memory, false);
  SelectObject(memory, old);
  DeleteDC(memory);
  drawn.assign(size_t(g.printableWidth) * g.printableHeight, 0);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), g.printableWidth, -g.printableHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  EXPECT_EQ(GetDIBits(screen, bitmap, 0, UINT(g.printableHeight), drawn.data(), &info, DIB_RGB_COLORS),
            g.printableHeight);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
}

// The PDF rendered by pdftoppm at the printer's resolution, as RGB rows of the paper.
void RenderPdf(const std::string& named, const std::string& folder, const vrplat::gdi::PrinterGeometry& g,
               std::vector<unsigned char>& rgb, int& width) {
  std::string ppm = folder + "/page";
  std::string command = "pdftoppm -r " + std::to_string(g.dpiX) + " -singlefile '" + named + "' '" + ppm + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(ppm + ".ppm", std::ios::binary);
  std::string magic;
  int height, maxval;
  in >> magic >> width >> height >> maxval;
  in.get();
  ASSERT_EQ(magic, "P6");
  EXPECT_EQ(width, g.paperWidth);  // the PDF's page is the paper
  EXPECT_EQ(height, g.paperHeight);
  ASSERT_GE(width, g.offsetX + g.printableWidth);
  ASSERT_GE(height, g.offsetY + g.printableHeight);
  rgb.assign(size_t(width) * height * 3, 0);
  in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
}

// Pixels of `area` (printable-area pixels) that differ by more than 48 levels in their three
// channels together between the page drawn and the PDF rendered; and the black ones drawn.
long Differing(const std::vector<uint32_t>& drawn, const std::vector<unsigned char>& rgb, int width,
               const vrplat::gdi::PrinterGeometry& g, const RECT& area, long* black = nullptr) {
  long differing = 0;
  for (int y = area.top; y < area.bottom; y++) {
    for (int x = area.left; x < area.right; x++) {
      uint32_t p = drawn[size_t(y) * g.printableWidth + x];
      const unsigned char* q = &rgb[(size_t(y + g.offsetY) * width + x + g.offsetX) * 3];
      int d =
          std::abs(int((p >> 16) & 255) - q[0]) + std::abs(int((p >> 8) & 255) - q[1]) + std::abs(int(p & 255) - q[2]);
      if (d > 48) differing++;
      if (black != nullptr && (p & 0xFFFFFF) == 0) ++*black;
    }
  }
  return differing;
}

// A page drawn by `draw` printed on the "PDF File" printer to `named`, the same page drawn on a
// memory context, and the PDF rendered (RenderPdf).
struct PdfPage {
  vrplat::gdi::PrinterGeometry g;
  std::vector<uint32_t> drawn;
  std::vector<unsigned char> rgb;
  int width = 0;
};
void PrintAndDraw(const std::string& named, const std::string& folder, void (*draw)(HDC, bool), PdfPage& page) {
  AddPdfFile();
  ASSERT_NO_FATAL_FAILURE(PrintPdfPage(named, draw, page.g));
  DrawOnMemory(draw, page.g, page.drawn);
  ASSERT_NO_FATAL_FAILURE(RenderPdf(named, folder, page.g, page.rgb, page.width));
}

// The pictures the PDF holds, a line of `pdfimages -list` each (none without pdfimages).
std::vector<std::string> PdfImages(const std::string& named, const std::string& folder) {
  std::vector<std::string> rows;
  if (system("command -v pdfimages > /dev/null 2>&1") != 0) return rows;
  std::string images = folder + "/images.txt";
  EXPECT_EQ(std::system(("pdfimages -list '" + named + "' > '" + images + "'").c_str()), 0);
  std::ifstream listing(images);
  for (std::string line; std::getline(listing, line);)
    if (!line.empty() && line[0] != '-' && line.find("page") == std::string::npos) rows.push_back(line);
  return rows;
}

std::string PdfText(const std::string& named, const std::string& folder) {
  std::string text = folder + "/page.txt";
  EXPECT_EQ(std::system(("pdftotext '" + named + "' '" + text + "'").c_str()), 0);
  std::ifstream words(text);
  return std::string((std::istreambuf_iterator<char>(words)), std::istreambuf_iterator<char>());
}

// The PDF rendered by pdftoppm at the printer's resolution equals the same page drawn on a
// memory context of the printable area at that resolution: at most 1 % of the pixels differ by
// more than 48 levels in their three channels together (edges of glyphs, which poppler smooths,
// and of lines, which the page keeps at half the printer's resolution; measured 0.28 %).
// pdftotext finds every text.
TEST_F(Printing, PdfPageMatchesThePageDrawn) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  std::string named = folder + "/page.pdf";
  PdfPage page;
  ASSERT_NO_FATAL_FAILURE(PrintAndDraw(named, folder, DrawPdfPage, page));
  const auto& [g, drawn, rgb, width] = page;
  long black = 0;
  long differing = Differing(drawn, rgb, width, g, RECT{0, 0, g.printableWidth, g.printableHeight}, &black);
  EXPECT_GT(black, 10000);
  EXPECT_LT(differing, long(g.printableWidth) * g.printableHeight / 100) << differing << " differing pixels";

  std::string all_text = PdfText(named, folder);
  for (const char* w : kPdfWords) EXPECT_NE(all_text.find(w), std::string::npos) << w << " in " << all_text;
  std::string fonts = folder + "/fonts.txt";
  ASSERT_EQ(std::system(("pdffonts '" + named + "' > '" + fonts + "'").c_str()), 0);
  std::ifstream listed(fonts);
  std::string font_list((std::istreambuf_iterator<char>(listed)), std::istreambuf_iterator<char>());
  // Three faces, each embedded: a line of pdffonts each, whose "emb" column says yes.
  std::istringstream lines(font_list);
  int embedded = 0;
  for (std::string line; std::getline(lines, line);)
    embedded += line.find("TrueType") != std::string::npos && line.find(" yes ") != std::string::npos;
  EXPECT_EQ(embedded, 3) << font_list;
  // The page was drawn as paths and one picture: the PDF holds that picture and no picture
  // of the page.
  if (system("command -v pdfimages > /dev/null 2>&1") == 0) {
    std::vector<std::string> rows = PdfImages(named, folder);
    ASSERT_EQ(rows.size(), 1u);
    std::istringstream row(rows[0]);
    int pageNumber, number, w, h;
    std::string type;
    row >> pageNumber >> number >> type >> w >> h;
    EXPECT_EQ(w, 64);  // the picture's own pixels, stretched over 256 printer pixels
    EXPECT_EQ(h, 64);
  }
}

// Texts turned up, down and aslant, in device pixels of a 300 dpi printer.
const char* const kTurnedWords[] = {"Upward words", "Downward words", "Aslant words"};
void DrawTurnedTexts(HDC dc, bool) {
  const int turns[][3] = {{900, 300, 1400}, {2700, 700, 200}, {450, 1000, 1400}};
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < 3; i++) {
    HFONT font = CreateFontA(-60, 0, turns[i][0], turns[i][0], FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    TextOutA(dc, turns[i][1], turns[i][2], kTurnedWords[i], int(std::strlen(kTurnedWords[i])));
    DeleteObject(SelectObject(dc, old));
  }
}

// Turned texts print as text turned with their baselines: the PDF rendered matches the page
// drawn on a memory context as above, pdftotext finds their words, and the PDF holds no
// picture.
TEST_F(Printing, TurnedTextsPrintAsText) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  std::string named = folder + "/turned.pdf";
  PdfPage page;
  ASSERT_NO_FATAL_FAILURE(PrintAndDraw(named, folder, DrawTurnedTexts, page));
  const auto& [g, drawn, rgb, width] = page;
  const RECT area{0, 0, 1600, 1600};
  long black = 0, printed = 0;
  long differing = Differing(drawn, rgb, width, g, area, &black);
  for (int y = area.top; y < area.bottom; y++)
    for (int x = area.left; x < area.right; x++)
      printed += rgb[(size_t(y + g.offsetY) * width + x + g.offsetX) * 3] < 128;
  EXPECT_GT(black, 3000);
  EXPECT_GT(printed, black / 2);
  EXPECT_LT(differing, long(area.right) * area.bottom / 100) << differing << " differing pixels";
  // pdftotext reads the texts at right angles whole (it splits the aslant one in pieces).
  std::string all_text = PdfText(named, folder);
  for (int i = 0; i < 2; i++) EXPECT_NE(all_text.find(kTurnedWords[i]), std::string::npos) << all_text;
  EXPECT_TRUE(PdfImages(named, folder).empty());
}

// Texts beneath what depends on the pixels under it, in device pixels of a 300 dpi printer:
// an inverted box, an XOR picture, a mask picture, a pattern XOR-ed and an XOR pen, each over
// a text; a text drawn after the inverted box over it, and one that nothing covers.
const RECT kRasterBoxes[] = {{100, 120, 1300, 260},
                             {100, 420, 1300, 560},
                             {100, 720, 1300, 860},
                             {100, 1020, 1300, 1160},
                             {100, 1300, 1300, 1480}};
const char* const kUnderWords[] = {"Inverted words", "Blitted words", "Masked words", "Patterned words",
                                   "Crossed words"};
// The colour each black text takes there (0x00RRGGBB).
const uint32_t kUnderInk[] = {0xFFFFFF, 0xFFFFFF, 0x0000FF, 0x0000FF, 0x00FFFF};
void DrawRasterOverTexts(HDC dc, bool) {
  HFONT font = CreateFontA(-60, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < 5; i++)
    TextOutA(dc, 150, kRasterBoxes[i].top + 30, kUnderWords[i], int(std::strlen(kUnderWords[i])));
  InvertRect(dc, &kRasterBoxes[0]);
  SetTextColor(dc, RGB(255, 0, 0));
  TextOutA(dc, 700, 150, "Drawn after", 11);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutA(dc, 150, 1800, "Plain words aside", 17);
  // A picture white but for a black band: XOR-ed, it inverts what lies under the white; as a
  // mask, it adds blue there.
  HBITMAP picture = CreateCompatibleBitmap(dc, 64, 16);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(memory, picture);
  RECT all{0, 0, 64, 16};
  FillRect(memory, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  RECT middle{40, 0, 56, 16};
  FillRect(memory, &middle, HBRUSH(GetStockObject(BLACK_BRUSH)));
  const RECT& x = kRasterBoxes[1];
  StretchBlt(dc, x.left, x.top, x.right - x.left, x.bottom - x.top, memory, 0, 0, 64, 16, SRCINVERT);
  const RECT& m = kRasterBoxes[2];
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ kept = SelectObject(dc, blue);
  // DPSao: the brush added where the mask is white
  StretchBlt(dc, m.left, m.top, m.right - m.left, m.bottom - m.top, memory, 0, 0, 64, 16, 0x00EA02E9);
  SelectObject(dc, kept);
  DeleteObject(blue);
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(picture);
  HGDIOBJ brush = SelectObject(dc, CreateSolidBrush(RGB(0, 0, 255)));
  const RECT& p = kRasterBoxes[3];
  PatBlt(dc, p.left, p.top, p.right - p.left, p.bottom - p.top, PATINVERT);
  DeleteObject(SelectObject(dc, brush));
  SetROP2(dc, R2_XORPEN);
  HGDIOBJ pen = SelectObject(dc, CreatePen(PS_SOLID, 40, RGB(0, 255, 255)));
  MoveToEx(dc, 140, 1370, nullptr);
  LineTo(dc, 1260, 1370);
  DeleteObject(SelectObject(dc, pen));
  SetROP2(dc, R2_COPYPEN);
  DeleteObject(SelectObject(dc, old));
}

// Texts beneath an inverted box, XOR and mask pictures, a pattern XOR-ed and an XOR pen come
// out as those drawings left them on a memory context (black text in an inverted box white):
// within each box at most 1 % of the pixels differ as above, where the texts' glyphs are some
// 5 % of them; the text drawn after the box lies over it, and the texts that nothing covers
// stay text.
TEST_F(Printing, RasterOperationsOverTextsPrintAsDrawn) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  std::string named = folder + "/raster.pdf";
  PdfPage page;
  ASSERT_NO_FATAL_FAILURE(PrintAndDraw(named, folder, DrawRasterOverTexts, page));
  const auto& [g, drawn, rgb, width] = page;
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(kUnderWords[i]);
    const RECT& r = kRasterBoxes[i];
    uint32_t c = kUnderInk[i];
    long drawnInk = 0, printedInk = 0;
    for (int y = r.top; y < r.bottom; y++) {
      for (int x = r.left; x < r.right; x++) {
        uint32_t p = drawn[size_t(y) * g.printableWidth + x];
        const unsigned char* q = &rgb[(size_t(y + g.offsetY) * width + x + g.offsetX) * 3];
        auto near = [c](int red, int green, int blue) {
          return std::abs(red - int(c >> 16)) + std::abs(green - int((c >> 8) & 255)) + std::abs(blue - int(c & 255)) <=
                 48;
        };
        drawnInk += near(int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255));
        printedInk += near(q[0], q[1], q[2]);
      }
    }
    EXPECT_GT(drawnInk, 2000);
    EXPECT_GT(printedInk, drawnInk * 3 / 4);
    EXPECT_LT(printedInk, drawnInk * 4 / 3);
  }
  long black = 0;
  long differing = Differing(drawn, rgb, width, g, RECT{0, 0, g.printableWidth, g.printableHeight}, &black);
  EXPECT_GT(black, 100000);
  EXPECT_LT(differing, long(g.printableWidth) * g.printableHeight / 100) << differing << " differing pixels";
  std::string text = PdfText(named, folder);
  for (const char* w : {"Drawn after", "Plain words aside"})
    EXPECT_NE(text.find(w), std::string::npos) << w << " in " << text;
}

}  // namespace printing_test
