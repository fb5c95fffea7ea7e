// The desktop program under a virtual X server, given a form over orders on its command line:
// File|Publish to HTML and Write as RTF of the running form ask for the file in the save dialog
// (the form's name with the kind's extension, in the working folder) and write the form's page
// there: an HTML form posting its fields, and RTF with the fields' values where they stand.
#include <X11/keysym.h>

#include <string>

#include "layoutrt/band.h"
#include "layoutrt/reportmode.h"
#include "xdeskfixture.h"

namespace formpublish_x11_test {
using namespace data_test;

using xdesk_fixture::readText;

class FormPublishFromTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // Saves a form over the orders (with their lines as its detail) showing their Id and Name; its
  // file name without the extension.
  std::string saveForm(const char* base) {
    Orders("ORDERS.DB", 3);
    Lines("LINES.DB", 3, 1);
    const OrdersForm form = ordersForm();
    EXPECT_TRUE(form.document);
    if (!form.document) return {};
    UIManager* d = form.document;
    FMrecord(d)->htmlAction[0] = 0;
    field(form.page, "Id", FMrecord(d)->dataModel, 1, kFTLong, 200);
    FormField* name = field(form.page, "Name", FMrecord(d)->dataModel, 2, kFTAlpha, 200);
    name->left = 3000;
    return saveAndClose(d, base);
  }
  // Saves a report over the orders whose record band shows their Name; its file name without
  // the extension.
  std::string saveReport(const char* base) {
    Orders("ORDERS.DB", 3);
    UIManager* d = newDocumentOver(2, "ORDERS.DB");
    EXPECT_TRUE(d);
    if (!d) return {};
    FormMgr* f = FMrecord(d);
    EXPECT_EQ(0, FMopenAllTables(d));
    if (!layoutrt::FMrecordBand(d)) EXPECT_EQ(0, layoutrt::RMdesignMode(d));
    layoutrt::ReportBand* record = layoutrt::FMrecordBand(d);
    EXPECT_TRUE(record);
    if (!record) return {};
    record->height = 600;
    layoutrt::BandRelayout(d);
    field(record, "Name", f->dataModel, 2, kFTAlpha, 0)->left = 2000;
    return saveAndClose(d, base);
  }
  // Starts the desktop on the document with the command picked, answers the save dialog with
  // its offered name and answers what the program wrote into the file found (empty when none).
  std::string publish(const std::string& document, const char* command, const std::string& written) {
    const std::string home = hostRoot + "/home";
    xdesk_fixture::Started started;
    startOnDisplay(175, 264, document, started,
                   {{"HOME", home}, {"VANDREL_HOME", home + "/vandrel"}, {"VANDREL_DESKTOP_SELFTEST_COMMAND", command}});
    if (HasFatalFailure()) return {};
    std::string picked;
    for (int tries = 0; tries < 100 && picked.empty(); ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      picked = readText(started.folder + "/command.txt");
    }
    EXPECT_EQ(std::string(command) + " enabled\n", picked) << readText(started.errors);
    ::Window dialog = 0;
    for (int tries = 0; tries < 100 && !dialog; ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      dialog = findWindow("Save file as:");
    }
    EXPECT_NE(0u, dialog) << readText(started.errors);
    if (!dialog) return {};
    const std::string find = "find '" + hostRoot + "/work' -maxdepth 1 -iname '" + written + "' -print -quit";
    EXPECT_EQ("", run(find)) << "nothing is written before the dialog is answered";
    XWindowAttributes shown{};
    for (int tries = 0; tries < 100 && shown.map_state != IsViewable; ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      XGetWindowAttributes(display, dialog, &shown);
    }
    key(dialog, XK_Return);
    std::string text;
    for (int tries = 0; tries < 40 && text.empty(); ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(250));
      const std::string found = run(find);
      if (!found.empty()) text = readText(found.substr(0, found.find('\n')));
    }
    EXPECT_FALSE(text.empty()) << readText(started.errors);
    endDesktop();
    return text;
  }
};

TEST_F(FormPublishFromTheDesktop, WriteAsRtfWritesTheRunningFormsValuesWhereTheyStand) {
  const std::string file = saveForm("PUBFORM");
  ASSERT_FALSE(file.empty());
  const std::string rtf = publish(file + ".fsl", "30643", "pubform.rtf");
  ASSERT_EQ(0u, rtf.rfind("{\\rtf1\\ansi", 0)) << rtf;
  // The first order's Id and Name in one row, the Name at its tab stop 3000 twips from the
  // page's left.
  const std::size_t id = rtf.find("{1}"), name = rtf.find("{O1}");
  ASSERT_NE(std::string::npos, id) << rtf;
  ASSERT_NE(std::string::npos, name) << rtf;
  EXPECT_LT(id, name);
  EXPECT_NE(std::string::npos, rtf.find("\\tx3000")) << rtf;
  EXPECT_EQ('}', rtf.back());
}

TEST_F(FormPublishFromTheDesktop, PublishToHtmlWritesAnHtmlFormPostingItsFields) {
  const std::string file = saveForm("PUBFORM");
  ASSERT_FALSE(file.empty());
  const std::string html = publish(file + ".fsl", "30642", "pubform.htm");
  EXPECT_EQ(0u, html.find("<FORM ACTION=\"")) << html;
  EXPECT_NE(std::string::npos, html.find("NAME=\"Id\"")) << html;
  EXPECT_NE(std::string::npos, html.find("NAME=\"Name\"")) << html;
  EXPECT_NE(std::string::npos, html.find("<INPUT TYPE=\"SUBMIT\" VALUE=\"SUBMIT\"></FORM>")) << html;
}

// A report named on the command line runs as its preview; File|Publish to HTML asks for the
// file and writes the report's bands once with the database server's tags.
TEST_F(FormPublishFromTheDesktop, PublishToHtmlOfARunningReportWritesItsBandsWithTheServersTags) {
  const std::string file = saveReport("PUBREP");
  ASSERT_FALSE(file.empty());
  const std::string html = publish(file + ".rsl", "30642", "pubrep.htm");
  EXPECT_EQ(0u, html.find("<HTML><HEAD>")) << html;
  const std::size_t scan = html.find("<ZQE_SCAN SRC=\"orders\">");
  EXPECT_NE(std::string::npos, scan) << html;
  EXPECT_LT(scan, html.find("<ZQE_FIELD SRC=\"orders\" FLDS=\"Name\">")) << html;
  EXPECT_LT(html.find("<ZQE_FIELD"), html.find("</ZQE_SCAN>")) << html;
  EXPECT_NE(std::string::npos, html.find("</BODY></HTML>")) << html;
}

}  // namespace formpublish_x11_test
