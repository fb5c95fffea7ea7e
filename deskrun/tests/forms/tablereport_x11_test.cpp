// A table window's File|Print under a virtual X server: the quick report of its table, laid out
// by default over the table's fields, printed on the "PDF File" printer with every record.
#include <gtest/gtest.h>

#include <regex>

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
  // The PDF of the home's Documents once the printer has written it, with its text once that
  // holds `last` (the test stops when there is not one file after `seconds`).
  std::string printedText(const xdesk_fixture::Started& started, const std::string& home, const std::string& last,
                          int seconds) {
    std::vector<std::string> printed;
    std::string text;
    for (int tries = 0; tries < seconds * 10 && text.find(last) == std::string::npos; ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      printed = pdfs(home + "/Documents");
      if (printed.size() == 1 && tries % 10 == 0) text = run("pdftotext -layout '" + printed[0] + "' - 2>/dev/null");
    }
    EXPECT_EQ(1u, printed.size()) << readText(started.errors);
    return text;
  }
};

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
