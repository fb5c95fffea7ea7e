// A report printed on a printer finer than the screen: copies fitted to their texts are laid out
// with the printer's metrics, so what the printer draws of each stays whole inside its box.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "coresvc/pathutil.h"
#include "coresvc/printing.h"
#include "fasttext.h"
#include "layoutrt/band.h"
#include "layoutrt/formprint.h"
#include "layoutrt/field.h"
#include "layoutrt/reportcompose.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/shapes.h"
#include "reportfixture.h"

namespace reportprint_test {
using namespace report_test;

// A word of pdftotext's -bbox output: its text and its box in points from the page's top left.
struct PrintedWord {
  std::string text;
  double left, top, right, bottom;
};
std::vector<PrintedWord> printedWords(const std::string& boxes) {
  std::vector<PrintedWord> out;
  for (std::size_t at = boxes.find("<word "); at != std::string::npos; at = boxes.find("<word ", at + 1)) {
    PrintedWord w{};
    if (std::sscanf(boxes.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &w.left, &w.top,
                    &w.right, &w.bottom) != 4)
      continue;
    const std::size_t from = boxes.find('>', at), to = boxes.find("</word>", at);
    if (from == std::string::npos || to == std::string::npos || to < from) continue;
    w.text = boxes.substr(from + 1, to - from - 1);
    out.push_back(w);
  }
  return out;
}

// A FastText copy of a composed page: its text and its box on the page, in twips.
struct PlacedText {
  std::string text;
  LongRect box;
};
void placedTexts(UIObject* parent, std::int32_t x, std::int32_t y, std::vector<PlacedText>* out) {
  for (UIObject* c = static_cast<UIContainer*>(parent)->first; c; c = c->next) {
    if (FormFastText* t = FTobject(c))
      out->push_back({FTshownText(t), LongRect{x + c->left, y + c->top, x + c->left + c->width, y + c->top + c->height}});
    else
      placedTexts(c, x + c->left, y + c->top, out);
  }
}

// Amounts of up to nine digits with their separators, each shown by a field that fits its width
// to its text, printed on a "PDF File" printer of 300 dots an inch: every amount prints whole
// (pdftotext reads each with all its digits) and each printed word stands inside its copy's box
// (to within a printer dot), where the screen's measure made the boxes of the long amounts some
// 80 twips narrower than the printer's text, which their clip then cut.
TEST_F(ReportPrinting, NumbersFittedToTheirTextPrintWholeInTheirBoxes) {
  if (system("command -v pdftotext > /dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils is not installed";
  ASSERT_TRUE(usePdfPrinter(300));
  const std::vector<std::string> amounts{"1234567.89", "98765.43", "444444.44", "7070707.07", "111.11", "999999999.99"};
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 0; i < amounts.size(); ++i) rows.push_back({std::to_string(i + 1), amounts[i]});
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "AMOUNTS.DB",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Amount", ZQE_FLD_NUMBER)},
                                              {{"", {1}}}, rows));
  UIManager* made = NewReport("AMOUNTS.DB");
  ASSERT_TRUE(made);
  ReportBand* record = FMrecordBand(made);
  ASSERT_TRUE(record);
  record->height = 500;
  BandRelayout(made);
  // Left-aligned and right-aligned copies, each fitting its width.
  for (std::uint8_t alignment : {0, 2}) {
    FormField* amount = placeField(record, alignment ? "Right" : "Left",
                                   LongRect{alignment ? 5000 : 500, 0, alignment ? 9000 : 4500, 400});
    amount->binding.kind = kFBTable;
    amount->binding.tableLink = FMrecord(made)->dataModel;
    amount->binding.fieldNumber = 2;
    amount->binding.valueType = kFTNumber;
    amount->alignment = alignment;
    amount->layoutFlags |= kFOFitWidth;
  }
  UIManager* d = readBack(made);
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  const std::string pdf = hostRoot + "/amounts.pdf";
  prnPrinterSetOutput(vrplat::DosPathOf(pdf).c_str());
  PrintOptions o = options(1, true, false);
  ASSERT_EQ(0, RMprintRun(page, &o));
  // The copies of the page the preview shows, which is the printed one.
  const RMcomposedPage& shown = RMrunDataOf(page)->shown;
  const FormMgr* p = FMrecord(page);
  std::vector<PlacedText> copies;
  for (const RMplacedBand& b : shown.bands)
    if (b.copies && b.band == FMrecordBand(d)) placedTexts(b.copies.get(), p->printable.left + b.band->left, b.top, &copies);
  ASSERT_EQ(2 * amounts.size(), copies.size());
  const std::vector<PrintedWord> words = printedWords(pdfText(pdf, false, "-bbox"));
  // A printer dot, and half a dot more where the box's edge falls between two dots.
  const double dot = 1.5 * 72.0 / 300;
  const std::vector<std::string> shownAmounts{"1,234,567.89", "98,765.43", "444,444.44", "7,070,707.07", "111.11",
                                              "999,999,999.99"};
  for (const PlacedText& c : copies) {
    EXPECT_NE(shownAmounts.end(), std::find(shownAmounts.begin(), shownAmounts.end(), c.text)) << c.text;
    // The copy's word: on its line (pdftotext's words are as high as the font's ascent and
    // descent, a little more than the lines the printer draws) and across its box.
    const PrintedWord* word = nullptr;
    for (const PrintedWord& w : words) {
      const double middle = (w.top + w.bottom) / 2;
      if (middle > c.box.top / 20.0 && middle < c.box.bottom / 20.0 && w.right > c.box.left / 20.0 &&
          w.left < c.box.right / 20.0)
        word = &w;
    }
    ASSERT_TRUE(word) << c.text << " at " << c.box.left << ", " << c.box.top;
    EXPECT_EQ(c.text, word->text) << "printed whole";
    EXPECT_GE(word->left, c.box.left / 20.0 - dot) << c.text << ": " << c.box.right - c.box.left << " twips wide";
    EXPECT_LE(word->right, c.box.right / 20.0 + dot) << c.text << ": " << c.box.right - c.box.left << " twips wide";
  }
}

// A print without options is the user's to adjust in the report print dialog: Cancel prints
// nothing and answers 34050; the copies and range chosen there are printed and kept as the
// report's print settings; options that do not ask for the dialog print without it.
TEST_F(ReportPrinting, APrintWithoutOptionsAsksInTheReportPrintDialog) {
  namespace ui = vrplat::uidriver;
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  bool report = false;
  std::string from, to;
  UINT all = 0;
  ui::AddDialogRule({"Print File", 0}, {ui::Run([&](HWND dialog) {
                                          report = GetDlgItem(dialog, 14587) != nullptr;
                                          char text[16] = {};
                                          GetDlgItemTextA(dialog, 14579, text, sizeof text);
                                          from = text;
                                          GetDlgItemTextA(dialog, 14580, text, sizeof text);
                                          to = text;
                                          all = IsDlgButtonChecked(dialog, 14574);
                                        }),
                                         ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(34050, RMprintRun(page, nullptr));
  EXPECT_TRUE(report) << "the report's print dialog, with its overflow handling";
  EXPECT_EQ(UINT(BST_CHECKED), all) << "every page";
  EXPECT_EQ("1", from);
  EXPECT_EQ("3", to) << "the report's last page, known when the dialog shows";
  EXPECT_TRUE(gDarkRows.empty()) << "nothing printed";
  ui::AddDialogRule({"Print File", 0},
                    {ui::PressButton(14576), ui::TypeInto(14579, "2"), ui::TypeInto(14580, "3"),
                     ui::TypeInto(14584, "2"), ui::PressButton(IDOK)},
                    true);
  ASSERT_EQ(0, RMprintRun(page, nullptr));
  EXPECT_EQ(4u, gDarkRows.size()) << "pages 2 and 3, twice";
  EXPECT_EQ(2, FMrecord(d)->printCopies);
  EXPECT_EQ(2, FMrecord(d)->printFirst);
  EXPECT_EQ(3, FMrecord(d)->printLast);
  gDarkRows.clear();
  // All again: the design keeps "to the last page", not the page count the dialog showed.
  ui::AddDialogRule({"Print File", 0}, {ui::PressButton(14574), ui::TypeInto(14584, "1"), ui::PressButton(IDOK)}, true);
  ASSERT_EQ(0, RMprintRun(page, nullptr));
  EXPECT_EQ(3u, gDarkRows.size());
  EXPECT_EQ(1, FMrecord(d)->printFirst);
  EXPECT_EQ(0, FMrecord(d)->printLast);
  gDarkRows.clear();
  ui::ClearDialogRules();
  ui::TakeDialogLog();
  PrintOptions o = options(1, true, false);
  ASSERT_EQ(0, RMprintRun(page, &o));
  EXPECT_EQ(3u, gDarkRows.size());
  EXPECT_TRUE(ui::TakeDialogLog().empty()) << "no dialog for the caller's options";
}
}  // namespace reportprint_test

namespace reportprint_test {
// Print to file offers the document's file beside it as a PDF, named as the folder holds the
// file whatever case the name was typed in; a name the caller already gave stays.
TEST_F(ReportPrinting, ThePrintFileOfferedIsTheDocumentsFileAsTheFolderNamesIt) {
  ASSERT_EQ(0, system(("touch '" + hostRoot + "/work/ORDREPORT.rsl'").c_str()));
  struct Case {
    std::string opened, offered;
  } cases[] = {{work + "\\ordreport.rsl", work + "\\ORDREPORT.pdf"},
               {work + "\\ORDREPORT.RSL", work + "\\ORDREPORT.pdf"},
               {work + "\\missing.rsl", work + "\\missing.pdf"},
               {work + "\\ord*.rsl", work + "\\ord*.pdf"}};
  for (const Case& c : cases) {
    PrintOptions o{};
    FMofferPrintFile(c.opened.c_str(), &o);
    EXPECT_EQ(c.offered, o.output) << c.opened;
  }
  PrintOptions named{};
  std::strcpy(named.output, "C:\\mine.pdf");
  FMofferPrintFile((work + "\\ordreport.rsl").c_str(), &named);
  EXPECT_STREQ("C:\\mine.pdf", named.output);
}
}  // namespace reportprint_test

namespace reportprint_test {
// The range typed in the report print dialog, on a report of three pages (the last holds one
// record): given from the higher page down it prints backwards, pages past the end are left out,
// and a range that begins past the end prints nothing and answers (and logs) 34073.
TEST_F(ReportPrinting, TheRangeTypedInTheDialogPrintsItsPagesOfTheReport) {
  namespace ui = vrplat::uidriver;
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  enum Page { Full, Last };
  struct Case {
    const char *from, *to;
    int answer;
    std::vector<Page> printed;
  } cases[] = {{"3", "2", 0, {Last, Full}},
               {"5", "2", 0, {Last, Full}},
               {"2", "9", 0, {Full, Last}},
               {"5", "7", 34073, {}},
               {"9", "4", 34073, {}}};
  for (const Case& c : cases) {
    const std::string what = std::string(c.from) + " to " + c.to;
    gDarkRows.clear();
    ClearErrorStack(app);
    ui::AddDialogRule({"Print File", 0},
                      {ui::PressButton(14576), ui::TypeInto(14579, c.from), ui::TypeInto(14580, c.to),
                       ui::PressButton(IDOK)},
                      true);
    // An outer bracket keeps what the print logs, to be read here.
    OpenErrorStack(app);
    EXPECT_EQ(c.answer, RMprintRun(page, nullptr)) << what;
    const bool logged = HasStackedError(app, 34073, nullptr) != 0;
    CloseErrorStackNoShow(app, nullptr);
    ASSERT_EQ(c.printed.size(), gDarkRows.size()) << what;
    for (std::size_t i = 0; i + 1 < gDarkRows.size(); ++i)
      if (c.printed[i] != c.printed[i + 1])
        EXPECT_EQ(c.printed[i] == Full, gDarkRows[i] > gDarkRows[i + 1]) << what << ": page " << i + 1;
    EXPECT_EQ(c.answer != 0, logged) << what;
  }
  ClearErrorStack(app);
  ui::ClearDialogRules();
}
}  // namespace reportprint_test
