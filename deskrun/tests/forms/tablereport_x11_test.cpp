// A table window's File|Print under a virtual X server: the quick report of its table, laid out
// by default over the table's fields, printed through the print dialog on the "PDF File"
// printer, which asks for its file, with every record.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "testsupport/zqetables.h"
#include "xdeskfixture.h"

namespace tablereport_x11_test {

using xdesk_fixture::readText;

class TableReportFromTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // The keys of the records printed in a PDF's text, in the order printed.
  static std::vector<long> printedKeys(const std::string& text) {
    std::vector<long> out;
    static const std::regex key(R"(KEYS\.Key:\s+([0-9]+))");
    for (std::sregex_iterator m(text.begin(), text.end(), key), last; m != last; ++m)
      out.push_back(std::atol((*m)[1].str().c_str()));
    return out;
  }
  // A word of a PDF's page and its box in points, as `pdftotext -bbox` reads them back.
  struct Word {
    double x0, y0, x1, y1;
    std::string text;
  };
  static std::vector<Word> pageWords(const std::string& pdf) {
    const std::string xml = run("pdftotext -bbox -f 1 -l 1 '" + pdf + "' - 2>/dev/null");
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<Word> out;
    for (std::sregex_iterator m(xml.begin(), xml.end(), word), last; m != last; ++m)
      out.push_back({std::stod((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3]), std::stod((*m)[4]), (*m)[5]});
    return out;
  }
  // The dark pixels of the page's area (in points) drawn at 144 dots an inch.
  static int inkIn(const std::string& pdf, double x0, double y0, double x1, double y1) {
    char area[160];
    std::snprintf(area, sizeof area, "-x %d -y %d -W %d -H %d", int(x0 * 2), int(y0 * 2), std::max(1, int((x1 - x0) * 2)),
                  std::max(1, int((y1 - y0) * 2)));
    const std::string pgm =
        run("pdftoppm -gray -r 144 -f 1 -l 1 " + std::string(area) + " '" + pdf + "' 2>/dev/null");
    std::istringstream in(pgm);
    std::string magic;
    int w = 0, h = 0, most = 0;
    in >> magic >> w >> h >> most;
    in.get();
    if (magic != "P5" || w <= 0 || h <= 0) return -1;
    int dark = 0;
    for (int i = 0; i < w * h; ++i)
      if (static_cast<unsigned char>(in.get()) < 128) ++dark;
    return dark;
  }
  // The PDF that File|Print's dialogs name (printedThroughTheDialogs: the table's name beside
  // it) once the printer has written it, with its text once that holds `last` (the test stops
  // when there is no file, or waits at most `seconds` for the text); its path in `file`.
  std::string printedText(const xdesk_fixture::Started& started, const std::string& home, const std::string& last,
                          int seconds, std::string* file = nullptr) {
    const std::string pdf = printedThroughTheDialogs(started, home);
    if (file) *file = pdf;
    std::string text;
    for (int tries = 0; !pdf.empty() && tries < seconds * 10 && text.find(last) == std::string::npos; ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (tries % 10 == 0) text = run("pdftotext -layout '" + pdf + "' - 2>/dev/null");
    }
    return text;
  }
};

// The quick report lays each record out as a column of labeled fields, labels left and values
// right of them: the lines of a record stand apart, every value is printed whole (the last
// letter inked too: a value's copy is measured in the printed document's metrics, not the
// screen's), and the records follow one another without a band's worth of space between them.
TEST_F(TableReportFromTheDesktop, TheQuickReportShowsEachFieldOnItsOwnLineAndEveryValueWhole) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CUST.DB",
                                              {testsupport::ZqeField("CustNo", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 30),
                                               testsupport::ZqeField("City", ZQE_FLD_ALPHA, 20),
                                               testsupport::ZqeField("Phone", ZQE_FLD_ALPHA, 15)},
                                              {{"", {1}}},
                                              {{"1001", "Harbour Supplies Ltd", "Kingston", "555-0101"},
                                               {"1002", "Northwind Traders", "Oslo", "555-0102"},
                                               {"1003", "Blue Lagoon Diving Company", "Reykjavik", "555-0103"}}));
  xdesk_fixture::Started started;
  const std::string home = startPrintingOnDisplay(1151, 1200, work + "\\CUST.DB", started);
  if (HasFatalFailure()) return;
  settledShot(started.xid, started.width, started.height);
  click(started.xid, 70, 55);  // File|Print
  std::string pdf;
  const std::string text = printedText(started, home, "555-0103", 60, &pdf);
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(hostRoot + "/work/CUST.pdf", pdf) << "print to file offers the table's name beside it";
  for (const char* whole : {"Harbour Supplies Ltd", "Blue Lagoon Diving Company", "Reykjavik", "555-0101"})
    EXPECT_NE(std::string::npos, text.find(whole)) << whole << "\n" << text;
  const std::vector<Word> words = pageWords(pdf);
  // The labels of the page, in order: four a record.
  std::vector<const Word*> labels;
  for (const Word& w : words)
    if (w.text.rfind("CUST.", 0) == 0) labels.push_back(&w);
  ASSERT_EQ(12u, labels.size()) << text;
  const double line = labels[0]->y1 - labels[0]->y0;
  for (std::size_t i = 1; i < labels.size(); ++i) {
    EXPECT_GE(labels[i]->y0, labels[i - 1]->y1 - 0.5) << labels[i]->text << " over " << labels[i - 1]->text;
    // The next record follows within a line and a half of the last line of this one.
    if (i % 4 == 0) {
      EXPECT_LT(labels[i]->y0 - labels[i - 1]->y1, 1.5 * line) << "record " << i / 4 + 1;
    }
  }
  // Each value stands right of its label on the label's line.
  for (const char* value : {"1001", "Harbour", "Kingston", "555-0101"}) {
    auto w = std::find_if(words.begin(), words.end(), [&](const Word& x) { return x.text == value; });
    ASSERT_NE(words.end(), w) << value;
    auto label = std::find_if(labels.begin(), labels.end(), [&](const Word* l) { return std::abs(l->y0 - w->y0) < 1; });
    ASSERT_NE(labels.end(), label) << value;
    EXPECT_GT(w->x0, (*label)->x1) << value;
  }
  // The last letters of the longest values are inked to their right edge.
  for (const char* last : {"Ltd", "555-0101", "Kingston"}) {
    auto w = std::find_if(words.begin(), words.end(), [&](const Word& x) { return x.text == last; });
    ASSERT_NE(words.end(), w) << last;
    const double from = w->x1 - (w->x1 - w->x0) / 5;
    EXPECT_GT(inkIn(pdf, from, w->y0, w->x1, w->y1), 0) << "the end of " << last << " is cut off";
  }
  endDesktop();
}

// 10 000 records, keyed 10000 to 19999: File|Print of their table window (the toolbar's printer
// button) prints the quick report of the table, and every key is found in the PDF, in the order
// of the table's key.
TEST_F(TableReportFromTheDesktop, FilePrintOfATableWindowPrintsEveryRecordInOrder) {
  constexpr long kRecords = 10000, kFirst = 10000;
  std::vector<std::vector<std::string>> rows;
  for (long i = kRecords - 1; i >= 0; --i) rows.push_back({std::to_string(kFirst + i), "Name " + std::to_string(i)});
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "KEYS.DB",
                                              {testsupport::ZqeField("Key", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1}}}, rows));
  xdesk_fixture::Started started;
  const std::string home = startPrintingOnDisplay(1151, 1200, work + "\\KEYS.DB", started);
  if (HasFatalFailure()) return;
  settledShot(started.xid, started.width, started.height);
  click(started.xid, 70, 55);  // File|Print
  const std::string text = printedText(started, home, std::to_string(kFirst + kRecords - 1), 600);
  const std::vector<long> keys = printedKeys(text);
  ASSERT_EQ(std::size_t(kRecords), keys.size()) << text.substr(0, 2000);
  for (long i = 0; i < kRecords; ++i) ASSERT_EQ(kFirst + i, keys[std::size_t(i)]) << "the record printed " << i + 1 << "th";
  endDesktop();
}

// Ctrl+P in a table window prints the quick report as File|Print does.
TEST_F(TableReportFromTheDesktop, CtrlPInATableWindowPrintsItsRecords) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "KEYS.DB",
                                              {testsupport::ZqeField("Key", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1}}}, {{"31", "Third"}, {"11", "First"}, {"21", "Second"}}));
  xdesk_fixture::Started started;
  const std::string home = startPrintingOnDisplay(1151, 1200, work + "\\KEYS.DB", started);
  if (HasFatalFailure()) return;
  settledShot(started.xid, started.width, started.height);
  press(started.xid, XK_Control_L, true, 0);
  key(started.xid, XK_p, ControlMask);
  press(started.xid, XK_Control_L, false, ControlMask);
  const std::string text = printedText(started, home, "Third", 60);
  EXPECT_EQ((std::vector<long>{11, 21, 31}), printedKeys(text)) << text;
  for (const char* name : {"First", "Second", "Third"}) EXPECT_NE(std::string::npos, text.find(name)) << name;
  endDesktop();
}

}  // namespace tablereport_x11_test
