// The example application's report and graph on the desktop program under a virtual X server, as
// a new user meets them: ORDREPORT opened through File|Open|Report, paged with the report
// toolbar's first, next and last page buttons, and printed to the "PDF File" printer, whose text
// gives each customer's total and the grand total as SQLite's GROUP BY over ORDERS.DB sums them,
// and "Page n" on every page; ORDGRAPH shown with a bar for each customer, as tall as its total,
// and printed to the file its print dialog names with the same bars. File|Publish To writes the
// report as RTF with the same totals, and greys what the active document cannot be written to.
// The running report's View menu names the way back, Design Report; once printed, the status
// line says the page the preview shows again. A report open while another program changes its
// table pages and prints the table as it was when the report opened, each order under its own
// customer; an order added in a table window leaves a page seen before as it was.
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/child.h"
#include "xdeskfixture.h"

namespace examplereport_x11_test {

using xdesk_fixture::barHeights;
using xdesk_fixture::Picture;
using xdesk_fixture::readPng;
using xdesk_fixture::readText;

class ExampleReportOnTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  void SetUp() override {
    DesktopOnXTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    copyExample({"CUSTOMER.DB", "ORDERS.DB", "ORDREPORT.rsl", "ORDGRAPH.fsl"});
  }
  // The desktop started (with the PDF printer when its home folder is asked for), the frame's
  // picture read and the example's report opened on its first page.
  void openTheReport(xdesk_fixture::Started& started, Picture& frame, std::string* printingHome = nullptr) {
    if (printingHome != nullptr)
      *printingHome = startPrintingOnDisplay(1201, 1250, "", started);
    else
      startOnDisplay(1201, 1250, "", started);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(readPng(started.folder + "/frame.png", frame));
    settledShot(started.xid, frame.width, frame.height);
    openReport(started, "ordreport.rsl", "ORDREPORT.RSL");
  }
  // Each customer's total of ORDERS.DB as SQLite's GROUP BY sums it, with two decimals, and the
  // grand total under the number 0.
  std::map<long, std::string> sqliteTotals() {
    std::map<long, std::string> out;
    const std::string db = hostRoot + "/work/ORDERS.DB";
    std::istringstream in(run("sqlite3 -readonly '" + db +
                              "' \"SELECT CustNo, printf('%.2f', SUM(Amount)) FROM records GROUP BY CustNo "
                              "UNION ALL SELECT 0, printf('%.2f', SUM(Amount)) FROM records\""));
    for (std::string line; std::getline(in, line);)
      if (const std::size_t bar = line.find('|'); bar != std::string::npos)
        out[std::atol(line.substr(0, bar).c_str())] = line.substr(bar + 1);
    return out;
  }
  // A number as the report prints it, its thousands separators taken out.
  static std::string plain(std::string number) {
    number.erase(std::remove(number.begin(), number.end(), ','), number.end());
    return number;
  }
  // The words of a line, split at runs of blanks.
  static std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
  }
  // The totals the printed text gives: each "Customer total" line under the customer whose
  // header stands last above it, and "Grand total" under 0.
  static std::map<long, std::string> printedTotals(const std::string& text) {
    std::map<long, std::string> out;
    long customer = -1;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      const std::vector<std::string> w = words(line);
      if (w.size() == 2 && w[0] == "Customer") customer = std::atol(w[1].c_str());
      if (w.size() == 3 && w[0] == "Customer" && w[1] == "total") out[customer] = plain(w[2]);
      if (w.size() == 3 && w[0] == "Grand" && w[1] == "total") out[0] = plain(w[2]);
    }
    return out;
  }
  // Alt+F and the mnemonic of File|Publish To: the states of the sub-menu's entries, its picture
  // kept under the name; the sub-menu stays open.
  std::string publishMenu(const xdesk_fixture::Started& started, const char* name) {
    key(started.xid, XK_Alt_L);
    key(started.xid, XK_f, Mod1Mask);
    int width = 0, height = 0;
    const ::Window file = topMenu(&width, &height);
    EXPECT_NE(0u, file) << "the File menu shows";
    key(started.xid, XK_u);
    ::Window sub = 0;
    for (int tries = 0; tries < 100 && (!sub || sub == file); ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      sub = topMenu(&width, &height);
    }
    EXPECT_NE(file, sub) << "Publish To opens its sub-menu";
    if (!sub || sub == file) return {};
    settle(started.xid);
    const Picture shown = shot(sub, width, height);
    savePng(shown, name);
    return xdesk_fixture::MenuEntryStates(shown);
  }
  // The customers in the order of their bars' heights, tallest first, against the order of their
  // totals (the bars stand in the order of the customer numbers).
  static void expectBarsFollowTheTotals(const std::vector<int>& bars, const std::map<long, std::string>& totals,
                                        const char* where) {
    ASSERT_EQ(5u, bars.size()) << where;
    std::vector<std::pair<double, long>> byTotal, byBar;
    long i = 0;
    for (const auto& [customer, total] : totals)
      if (customer != 0) byTotal.push_back({std::atof(total.c_str()), customer}), byBar.push_back({bars[i++], customer});
    std::sort(byTotal.rbegin(), byTotal.rend());
    std::sort(byBar.rbegin(), byBar.rend());
    for (std::size_t k = 0; k < byTotal.size(); ++k) EXPECT_EQ(byTotal[k].second, byBar[k].second) << where << " " << k;
    // The tallest and the shortest bar stand as their totals do.
    EXPECT_NEAR(byTotal.front().first / byTotal.back().first, double(byBar.front().first) / byBar.back().first,
                0.25 * byTotal.front().first / byTotal.back().first)
        << where;
  }
};

TEST_F(ExampleReportOnTheDesktop, TheReportPagesAndPrintsEveryCustomersTotalAsSqliteSumsThem) {
  if (testsupport::RunShell("command -v sqlite3 >/dev/null 2>&1").answer != 0) GTEST_SKIP() << "sqlite3 is not installed";
  const std::map<long, std::string> expected = sqliteTotals();
  ASSERT_EQ(6u, expected.size()) << "five customers and the grand total";

  xdesk_fixture::Started started;
  Picture frame;
  std::string home;
  openTheReport(started, frame, &home);
  if (HasFatalFailure()) return;
  const Picture opened = keptShot(started.xid, frame.width, frame.height, "examplereport-page1");

  // The report toolbar's page buttons: next, last, first (the number of pages known once the
  // last was shown).
  constexpr int kFirst = 205, kNext = 252, kLast = 275, kToolbarY = 55;
  click(started.xid, kNext, kToolbarY);
  EXPECT_EQ("Page 2", pageArea(started, "Page 2"));
  const RECT page{10, 93, 776, 592};  // the report window's page
  EXPECT_GT(differing(settledShot(started.xid, frame.width, frame.height), opened, page), 0) << "another page shown";
  click(started.xid, kLast, kToolbarY);
  const std::string last = pageArea(started, "Page 3 of 3");
  EXPECT_EQ("Page 3 of 3", last) << "three pages of orders";
  keptShot(started.xid, frame.width, frame.height, "examplereport-last");
  click(started.xid, kFirst, kToolbarY);
  EXPECT_EQ("Page 1 of 3", pageArea(started, "Page 1 of 3"));
  // The status line's areas left of its message pane, with the page they say.
  const RECT areas{0, frame.height - 30, frame.width / 4, frame.height};
  const Picture before = settledShot(started.xid, frame.width, frame.height);

  std::string text, pdf;
  printToPdf(started, home, "Grand total", &text, &pdf);
  if (HasFatalFailure()) return;
  const Picture after = settledShot(started.xid, frame.width, frame.height);
  EXPECT_EQ(0, differing(after, before, areas)) << "the page said again once printed";
  savePng(after, "examplereport-printed-status");
  EXPECT_EQ(expected, printedTotals(text)) << text;
  EXPECT_NE(std::string::npos, text.find("Orders")) << "the count of the orders";

  // Every page ends with a form feed and says which it is in its header.
  std::vector<std::string> pages;
  for (std::size_t at = 0, end; (end = text.find('\f', at)) != std::string::npos; at = end + 1)
    pages.push_back(text.substr(at, end - at));
  EXPECT_EQ(std::size_t(3), pages.size());
  const std::string count = std::to_string(pages.size());
  EXPECT_EQ("Page " + count + " of " + count, last) << "the last page previewed is the last printed";
  for (std::size_t n = 0; n < pages.size(); ++n) {
    const std::vector<std::string> head = words(pages[n].substr(0, pages[n].find('\n')));
    ASSERT_GE(head.size(), 2u) << pages[n];
    EXPECT_EQ("Page", head[head.size() - 2]) << pages[n];
    EXPECT_EQ(std::to_string(n + 1), head.back()) << "the page header of page " << n + 1;
    EXPECT_NE(std::string::npos, pages[n].find("ORDERS")) << "the table's name in the header";
  }
  // Kept for a look: the first page as it printed.
  run("pdftoppm -png -r 96 -f 1 -l 1 -singlefile '" + pdf + "' '" + hostRoot + "/printed'");
  Picture printed;
  if (readPng(hostRoot + "/printed.png", printed)) savePng(printed, "examplereport-printed");
  endDesktop();
}

// The report open on its first page while another program changes ORDERS.DB (an order moved to
// the first customer, an amount changed, an order added): its last page, then the whole report
// printed from the window, show each order under its own customer's header as the table held
// them when the report opened, and each customer's total of those orders.
TEST_F(ExampleReportOnTheDesktop, PagesShownAfterTheTableChangesReadTheTableAsTheReportOpened) {
  if (testsupport::RunShell("command -v sqlite3 >/dev/null 2>&1").answer != 0)
    GTEST_SKIP() << "sqlite3 is not installed";
  const std::map<long, std::string> expected = sqliteTotals();
  const std::string db = hostRoot + "/work/ORDERS.DB";
  std::map<long, long> customerOf;
  {
    std::istringstream in(run("sqlite3 -readonly '" + db + "' \"SELECT OrderNo, CustNo FROM records\""));
    for (std::string line; std::getline(in, line);)
      if (const std::size_t bar = line.find('|'); bar != std::string::npos)
        customerOf[std::atol(line.substr(0, bar).c_str())] = std::atol(line.substr(bar + 1).c_str());
  }
  ASSERT_GT(customerOf.size(), 100u);

  xdesk_fixture::Started started;
  Picture frame;
  std::string home;
  openTheReport(started, frame, &home);
  if (HasFatalFailure()) return;
  EXPECT_EQ("Page 1", pageArea(started, "Page 1"));

  const long last = customerOf.rbegin()->first;
  run("sqlite3 '" + db + "' \"UPDATE records SET CustNo = 1001 WHERE OrderNo = " + std::to_string(last) +
      "; UPDATE records SET Amount = Amount + 1 WHERE OrderNo = 2; INSERT INTO records (CustNo, OrderNo, Item, Amount) "
      "SELECT 1002, MAX(OrderNo) + 1, 'Extra', 10 FROM records\"");
  ASSERT_NE(expected, sqliteTotals()) << "the table changed";

  constexpr int kLast = 275, kToolbarY = 55;
  click(started.xid, kLast, kToolbarY);
  EXPECT_EQ("Page 3 of 3", pageArea(started, "Page 3 of 3"));
  std::string text;
  printToPdf(started, home, "Grand total", &text);
  if (HasFatalFailure()) return;
  EXPECT_EQ(expected, printedTotals(text)) << text;
  // Every order line (its number, item and amount) stands under the header of its customer.
  long customer = -1, orders = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> w = words(line);
    if (w.size() == 2 && w[0] == "Customer") customer = std::atol(w[1].c_str());
    if (w.size() < 3 || w[0].find_first_not_of("0123456789") != std::string::npos) continue;
    const auto at = customerOf.find(std::atol(w[0].c_str()));
    ASSERT_NE(customerOf.end(), at) << line;
    EXPECT_EQ(at->second, customer) << line;
    ++orders;
  }
  EXPECT_EQ(long(customerOf.size()), orders) << "every order of the table as it was, once";
  endDesktop();
}

// The report open on its first page, its second page seen, while an order is added in a table
// window of ORDERS.DB: the second page shown again is the one seen before, its group header the
// customer of the orders under it (the first read of the report's table since the change, made
// by that header, read the table's own first record in its place).
TEST_F(ExampleReportOnTheDesktop, AnOrderAddedInATableWindowLeavesThePagesAsTheyWere) {
  xdesk_fixture::Started started;
  Picture frame;
  openTheReport(started, frame);
  if (HasFatalFailure()) return;
  constexpr int kFirst = 205, kNext = 252, kToolbarY = 55;
  const RECT page{10, 93, 776, 592};
  click(started.xid, kNext, kToolbarY);
  ASSERT_EQ("Page 2", pageArea(started, "Page 2"));
  const Picture seen = settledShot(started.xid, frame.width, frame.height);
  click(started.xid, kFirst, kToolbarY);
  ASSERT_EQ("Page 1", pageArea(started, "Page 1"));

  // File|Open|Table, ORDERS.DB: F9, Insert, an order typed, and Up posts it.
  const std::string table = "orders.db";
  openFromTheFileMenu(started, XK_t, table);
  ASSERT_NE(std::string::npos, titleSaying(started.xid, table).find(table)) << readText(started.errors);
  key(started.xid, XK_F9);
  key(started.xid, XK_Insert);
  typeText(started.xid, "1002");
  key(started.xid, XK_Tab);
  typeText(started.xid, "999");
  key(started.xid, XK_Tab);
  typeText(started.xid, "extra");
  key(started.xid, XK_Tab);
  typeText(started.xid, "10");
  key(started.xid, XK_Up);
  settle(started.xid);

  // Window 1, the report, and its second page again.
  key(started.xid, XK_Alt_L);
  key(started.xid, XK_w, Mod1Mask);
  key(started.xid, XK_1);
  ASSERT_NE(std::string::npos, titleSaying(started.xid, "ORDREPORT.RSL").find("ORDREPORT.RSL"));
  click(started.xid, kNext, kToolbarY);
  ASSERT_EQ("Page 2", pageArea(started, "Page 2"));
  const Picture again = settledShot(started.xid, frame.width, frame.height);
  savePng(again, "examplereport-page2-after-table-window");
  EXPECT_EQ(0, differing(again, seen, page)) << "the second page as it was seen";
  endDesktop();
}

// The running report's View menu offers the way back to its design: its first entry is
// "&Design Report", so that D picks it and the window shows the report's design.
TEST_F(ExampleReportOnTheDesktop, TheRunningReportsViewMenuOffersDesignReport) {
  xdesk_fixture::Started started;
  startOnDisplay(1201, 1250, "", started);
  if (HasFatalFailure()) return;
  openReport(started, "ordreport.rsl", "ORDREPORT.RSL");
  if (HasFatalFailure()) return;
  key(started.xid, XK_Alt_L);
  key(started.xid, XK_v, Mod1Mask);
  key(started.xid, XK_d);
  const std::string title = titleSaying(started.xid, "Design");
  EXPECT_NE(std::string::npos, title.find("Design")) << title << readText(started.errors);
  endDesktop();
}

TEST_F(ExampleReportOnTheDesktop, TheGraphShowsAndPrintsABarForEveryCustomersTotal) {
  if (testsupport::RunShell("command -v sqlite3 >/dev/null 2>&1").answer != 0) GTEST_SKIP() << "sqlite3 is not installed";
  const std::map<long, std::string> totals = sqliteTotals();
  xdesk_fixture::Started started;
  // Named in lower case, as a user types it: the folder's ORDGRAPH.fsl.
  startPrintingOnDisplay(1201, 1250, work + "\\ordgraph.fsl", started);
  if (HasFatalFailure()) return;
  EXPECT_EQ("Vandrel Varevur - Form : ORDGRAPH.FSL", started.title);
  Picture shown;
  ASSERT_TRUE(readPng(started.folder + "/frame.png", shown));
  // Below the toolbar, whose buttons hold the blue too.
  expectBarsFollowTheTotals(barHeights(shown, 0, 0, 255, 100), totals, "on the screen");

  // File|Print: the print dialog's OK, then the file print to file offers, beside the form and
  // named as the folder names the form's file.
  click(started.xid, 70, 55);
  const ::Window print = waitWindow("Print File");
  ASSERT_NE(0u, print) << readText(started.errors);
  key(print, XK_Return);
  const ::Window file = waitWindow("Print to File");
  ASSERT_NE(0u, file) << "print to file asks for the file";
  key(file, XK_Return);
  const std::string pdf = hostRoot + "/work/ORDGRAPH.pdf";
  std::string text;
  for (int tries = 0; tries < 200 && text.find("CustNo") == std::string::npos; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    text = run("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  }
  for (const char* words : {"Order amounts per customer", "Amount", "CustNo", "1001", "1005"})
    EXPECT_NE(std::string::npos, text.find(words)) << words << " in\n" << text;
  const std::string page = hostRoot + "/printed";
  run("pdftoppm -png -r 96 -f 1 -l 1 -singlefile '" + pdf + "' '" + page + "'");
  Picture printed;
  ASSERT_TRUE(readPng(page + ".png", printed));
  savePng(printed, "examplegraph-printed");
  expectBarsFollowTheTotals(barHeights(printed, 0, 0, 255), totals, "on the printed page");
  endDesktop();
}

// File|Publish To of the report's preview: every kind is offered; Rich Text Format asks for the
// file in the save dialog (the report's name with ".rtf", in the working folder) and writes the
// report there: an RTF document with every customer's total and the grand total as SQLite sums
// them, and the page header's text. Back in design, every kind is greyed.
TEST_F(ExampleReportOnTheDesktop, PublishToRichTextFormatWritesTheReportsTotals) {
  if (testsupport::RunShell("command -v sqlite3 >/dev/null 2>&1").answer != 0) GTEST_SKIP() << "sqlite3 is not installed";
  const std::map<long, std::string> expected = sqliteTotals();
  xdesk_fixture::Started started;
  startPrintingOnDisplay(1201, 1250, "", started);
  if (HasFatalFailure()) return;
  openReport(started, "ordreport.rsl", "ORDREPORT.RSL");
  if (HasFatalFailure()) return;
  settledShot(started.xid, started.width, started.height);
  // Rich Text Format, Text File, HTML; the word processors; the spreadsheets.
  EXPECT_EQ("+++|+++|+++", publishMenu(started, "examplereport-publish"));
  const std::string find = "find '" + hostRoot + "/work' -maxdepth 1 -iname 'ordreport.rtf' -print -quit";
  key(started.xid, XK_r);
  const ::Window dialog = waitWindow("Save file as:");
  ASSERT_NE(0u, dialog) << readText(started.errors);
  EXPECT_EQ("", run(find)) << "nothing is written before the dialog is answered";
  settle(dialog);
  key(dialog, XK_Return);
  std::string rtf;
  for (int tries = 0; tries < 200 && (rtf.empty() || rtf.back() != '}'); ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string found = run(find);
    if (!found.empty()) rtf = readText(found.substr(0, found.find('\n')));
  }
  ASSERT_EQ(0u, rtf.rfind("{\\rtf1\\ansi", 0)) << rtf.substr(0, 200) << readText(started.errors);
  EXPECT_EQ('}', rtf.back());
  const std::string bare = plain(rtf);
  for (const auto& [customer, total] : expected)
    EXPECT_NE(std::string::npos, bare.find(total)) << (customer ? "customer " + std::to_string(customer) : "grand")
                                                    << " total " << total;
  for (const char* words : {"Customer total", "Grand total", "ORDERS"})
    EXPECT_NE(std::string::npos, rtf.find(words)) << words;

  // View|Run Report turns the preview back into the design, where nothing is published.
  EXPECT_EQ("Vandrel Varevur - Report Design : ORDREPORT.RSL", backToReportDesign(started)) << readText(started.errors);
  settledShot(started.xid, started.width, started.height);
  EXPECT_EQ("---|---|---", publishMenu(started, "examplereport-design-publish"));
  endDesktop();
}

// A running form's File|Publish To offers what a form is written to, Rich Text Format and HTML;
// the report kinds are greyed.
TEST_F(ExampleReportOnTheDesktop, PublishToOfARunningFormGreysTheReportKinds) {
  xdesk_fixture::Started started;
  startPrintingOnDisplay(1201, 1250, work + "\\ORDGRAPH.fsl", started);
  if (HasFatalFailure()) return;
  settledShot(started.xid, started.width, started.height);
  EXPECT_EQ("+-+|---|---", publishMenu(started, "examplegraph-publish"));
  endDesktop();
}

}  // namespace examplereport_x11_test
