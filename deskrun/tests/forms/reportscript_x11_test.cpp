// The desktop program under a virtual X server, given a script on its command line that opens a
// report over orders into its preview, prints it with a Record of print options to the "PDF
// File" printer, whose file pdftotext reads back with every order on it, and publishes it as text
// with publishTo, whose file holds every order too.
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kelrun/sys/compinfo.h"
#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "layoutrt/reportmode.h"
#include "objsvc/methods.h"
#include "xdeskfixture.h"

namespace reportscript_x11_test {

class ReportScriptFromTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // A report over five orders, each record's name in its record band, saved as ORDERREP.rsl of
  // the working folder: its file name without extension.
  std::string saveOrdersReport() {
    Orders("ORDERS.DB", 5);
    UIManager* d = newDocumentOver(2, "ORDERS.DB");
    EXPECT_TRUE(d);
    if (!d) return "";
    int rc = FMopenAllTables(d);
    if (!rc && !layoutrt::FMrecordBand(d)) rc = layoutrt::RMdesignMode(d);
    EXPECT_EQ(0, rc);
    layoutrt::ReportBand* record = layoutrt::FMrecordBand(d);
    EXPECT_TRUE(record);
    if (rc || !record) return "";
    record->height = 600;
    layoutrt::BandRelayout(d);
    field(record, "Name", FMrecord(d)->dataModel, 2, kFTAlpha, 0);
    return saveAndClose(d, "ORDERREP");
  }
  // A script document whose run method is `source`, saved as <name>.ssl of the working folder
  // once it compiles here: its file name.
  std::string saveScript(const char* name, const std::string& source) {
    UIManager* script = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
    EXPECT_TRUE(script);
    if (!script) return "";
    docs.push_back(script);
    EXPECT_EQ(0, dsvtNewSource(script, 25, "run", source.c_str()));
    const std::string file = saveAndClose(script, name);
    UIManager* again = CreateDesignManager(desk->window(), (file + ".ssl").c_str(), 0, 4, 4, nullptr, nullptr);
    EXPECT_TRUE(again) << lastMessage();
    if (!again) return "";
    int errors = 0;
    kelexec::kelDLLComp* writer = nullptr;
    DsvtDocumentOf(again)->state |= kDocNeedsCompile;
    EXPECT_EQ(0, dsvtCompile(again, 0, &errors, 1, &writer));
    EXPECT_EQ(0, errors) << getCompileTimes()->ErrorMessage;
    UIOdestroy(again);
    return errors ? "" : file + ".ssl";
  }
};

TEST_F(ReportScriptFromTheDesktop, AScriptOpensPrintsAndPublishesAReport) {
  const std::string report = saveOrdersReport();
  ASSERT_FALSE(report.empty());
  const std::string published = work + "\\PUBLISHED";
  const std::string script = saveScript(
      "PRINTREP",
      "method run(var eventInfo Event)\r\n"
      "  var r Report o Record nCopies SmallInt makeCopies Logical endRecord endVar\r\n"
      "  if r.open(" + literal(report + ".rsl") + ") then\r\n"
      "    o.nCopies = 1\r\n"
      "    o.makeCopies = True\r\n"
      "    r.print(o)\r\n"
      "    r.publishTo(" + literal(published) + ", 6)\r\n"
      "  endIf\r\n"
      "endMethod\r\n");
  ASSERT_FALSE(script.empty());
  if (HasFailure()) return;

  xdesk_fixture::Started started;
  const std::string home = startPrintingOnDisplay(177, 266, script, started);
  if (HasFatalFailure()) return;
  // The "PDF File" printer writes the print into the home's Documents; the text file of the
  // publishing comes after it.
  std::vector<std::string> printed;
  const std::string text = hostRoot + "/work/PUBLISHED.txt";
  for (int tries = 0; tries < 300 && (printed.empty() || access(text.c_str(), F_OK) != 0); ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    printed = pdfs(home + "/Documents");
  }
  ASSERT_EQ(1u, printed.size()) << xdesk_fixture::readText(started.errors);
  std::string pdf;
  for (int tries = 0; tries < 50 && pdf.find("O5") == std::string::npos; ++tries) {
    pdf = run("pdftotext -layout '" + printed[0] + "' - 2>/dev/null");
    if (pdf.find("O5") == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string written = xdesk_fixture::readText(text);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_NE(std::string::npos, pdf.find("O" + std::to_string(i))) << pdf;
    EXPECT_NE(std::string::npos, written.find("O" + std::to_string(i))) << written;
  }
  endDesktop();
}

}  // namespace reportscript_x11_test
