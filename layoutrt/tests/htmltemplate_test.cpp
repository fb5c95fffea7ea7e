// The HTML template a script asks of a UIObject value: a running form's button method asks it of
// its own form, of one of its fields, of a report open on the desktop (found by its title), and
// of a value bound to nothing, and shows what it got in message boxes.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "formexport.h"
#include "layoutrt/field.h"
#include "layoutrt/formpublish.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/runmode.h"
#include "reportfixture.h"
#include "scriptedform.h"
#include "win32/testhooks.h"

extern "C" void kelFiniKelDatabase(HWND window);

namespace htmltemplate_test {
using namespace report_test;

class HtmlTemplates : public ReportModes {
 protected:
  void SetUp() override {
    ReportModes::SetUp();
    vrplat::headless::TakeMessageBoxLog();
  }
  void TearDown() override {
    FMsetPublishSetting("__publishType__", nullptr);
    for (HWND w : windows)
      if (IsWindow(w)) DestroyWindow(w);
    kelFiniKelDatabase(desk->window());
    ReportModes::TearDown();
    if (writer) writer->release();
  }
  // A running form over ORDERS with the field Customer and the button Go, whose pushButton
  // method is the body given; `prepare` sees the form before it runs.
  UIObject* runForm(const std::string& body, const std::function<void(UIManager*)>& prepare = nullptr) {
    if (!haveOrders) Orders("ORDERS", 3);
    UIManager* d = Form("ORDERS");
    UIOputName(d, "#Form1");
    UIObject* page = add(d, "Page", "Page1");
    UIObject* customer = add(page, "Field", "Customer");
    customer->width = 3000;
    customer->height = 400;
    customer->objectFlags |= kUIOVisible;
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = FMrecord(d)->dataModel;
    b.fieldNumber = 2;
    EXPECT_EQ(0, FFdefineField(FFfield(customer), &b));
    UIOputName(customer, "Customer");
    UIObject* button = add(page, "Button", "Go");
    button->top = 1000;
    button->width = 1000;
    button->height = 400;
    button->objectFlags |= kUIOVisible;
    data_test::SetPushButtonMethod(button, "  var s String u UIObject f Form endVar\r\n" + body);
    if (prepare) prepare(d);
    data_test::OpenCompiled(desk->window(), d, &writer);
    Run(d);
    return button;
  }
  // Pushes the button: the texts of the message boxes its method showed, by their captions.
  std::vector<std::pair<std::string, std::string>> push(UIObject* button) {
    EXPECT_EQ(0, ButtonPush(button)) << lastMessage();
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& m : vrplat::headless::TakeMessageBoxLog()) out.emplace_back(m.caption, m.text);
    return out;
  }
  std::string shown(UIObject* button, const char* caption) {
    std::string text = "(not shown)";
    for (const auto& [c, t] : push(button))
      if (c == caption) text = t;
    return text;
  }
  // A report over orders, open in a window of the desktop under the title given.
  void openReport(const char* title) {
    UIManager* d = Report(3);
    ASSERT_TRUE(d);
    haveOrders = true;
    std::free(FMrecord(d)->title);
    FMrecord(d)->title = strdup(title);
    HWND w = CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr);
    ASSERT_TRUE(w);
    windows.push_back(w);
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  bool haveOrders = false;
  std::vector<HWND> windows;
  kelexec::kelDLLComp* writer = nullptr;
};

// A form without an action or a method publishes as an HTML form posting to its own name
// (without the "#" of a generated name) by POST. Its button publishes itself as the form's
// submit button; hidden, the form gets its default one.
TEST_F(HtmlTemplates, AFormGivesItsHtmlFormWithOneSubmitButton) {
  UIObject* go = runForm(
      "  f.attach() u.attach(f)\r\n"
      "  msgInfo(\"name\", u.Name)\r\n"
      "  msgInfo(\"own\", u.getHTMLtemplate())\r\n"
      "  Go.Visible = False\r\n"
      "  msgInfo(\"default\", u.getHTMLtemplate())\r\n"
      "  Go.Visible = True\r\n",
      [](UIManager* d) {
        FMrecord(d)->htmlAction[0] = 0;
        FMrecord(d)->htmlMethod[0] = 0;
      });
  const auto boxes = push(go);
  ASSERT_EQ(3u, boxes.size());
  EXPECT_EQ("#Form1", boxes[0].second);
  const std::string own = boxes[1].second, fallback = boxes[2].second;
  for (const std::string& html : {own, fallback}) {
    EXPECT_EQ(0u, html.find("<FORM ACTION=\"Form1\" METHOD=\"POST\">\r\n")) << html;
    EXPECT_EQ(1, count(html, "TYPE=\"SUBMIT\"")) << html;
    EXPECT_NE(std::string::npos, html.find("NAME=\"Customer\"")) << html;
    EXPECT_EQ(html.size() - 7, html.find("</FORM>")) << html;
    EXPECT_EQ(std::string::npos, html.find("<!DOCTYPE")) << "a form has no document type line";
  }
  EXPECT_NE(std::string::npos, own.find("<INPUT TYPE=\"SUBMIT\" NAME=\"Go\"")) << own;
  EXPECT_EQ(std::string::npos, own.find("VALUE=\"SUBMIT\">")) << own;
  EXPECT_NE(std::string::npos, fallback.find("<BR><INPUT TYPE=\"SUBMIT\" VALUE=\"SUBMIT\"></FORM>")) << fallback;
  EXPECT_EQ(std::string::npos, fallback.find("NAME=\"Go\"")) << fallback;
}

// With an action and a method the form posts to its action by its method; a field asked alone
// gives its own element.
TEST_F(HtmlTemplates, AFormsOwnActionAndMethodAreItsFormsAndASingleObjectGivesItsElement) {
  UIObject* go = runForm(
      "  f.attach() u.attach(f)\r\n"
      "  msgInfo(\"form\", u.getHTMLtemplate())\r\n"
      "  msgInfo(\"field\", Customer.getHTMLtemplate())\r\n",
      [](UIManager* d) {
        std::strcpy(FMrecord(d)->htmlAction, "/cgi-bin/orders");
        std::strcpy(FMrecord(d)->htmlMethod, "GET");
      });
  const auto boxes = push(go);
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ(0u, boxes[0].second.find("<FORM ACTION=\"/cgi-bin/orders\" METHOD=\"GET\">\r\n")) << boxes[0].second;
  const std::string field = boxes[1].second;
  EXPECT_NE(std::string::npos, field.find("<INPUT TYPE=\"TEXT\" NAME=\"Customer\">")) << field;
  EXPECT_EQ(field.size() - 6, field.find("</DIV>")) << "the field's alignment and font around it\n" << field;
  EXPECT_EQ(std::string::npos, field.find("<FORM")) << field;
  EXPECT_EQ(std::string::npos, field.find("SUBMIT")) << field;
}

// A report publishes as a whole HTML page: the document type line of the publish type set
// (HTML 4.0 without one, HTML 3.2 for an H setting with 3 as its sixth character), the head
// with the first band, the body with the body's colour and the other bands. A style-sheet kind
// puts its style sheet in the head.
TEST_F(HtmlTemplates, AReportGivesItsPageWithTheDocumentTypeLineOfThePublishType) {
  ASSERT_NO_FATAL_FAILURE(openReport("Orders report"));
  UIObject* go = runForm(
      "  f.attach(\"Orders report\") u.attach(f)\r\n"
      "  msgInfo(\"report\", u.getHTMLtemplate())\r\n");
  const std::string html40 = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"><HTML><HEAD>";
  const std::string html32 = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 3.2//EN\"><HTML><HEAD>";
  struct Case {
    const char* setting;
    std::string start;
    bool sheet;
  } cases[] = {
      {nullptr, html40, false}, {"HTML 3.2", html32, false}, {"HTML 4.0", html40, false},
      {"S", html40, true},      {"H", html40, true},
  };
  for (const Case& c : cases) {
    FMsetPublishSetting("__publishType__", c.setting);
    const std::string page = shown(go, "report");
    const char* what = c.setting ? c.setting : "(none)";
    EXPECT_EQ(0u, page.find(c.start)) << what << "\n" << page;
    EXPECT_NE(std::string::npos, page.find("</HEAD>\r\n<BODY")) << what;
    EXPECT_NE(std::string::npos, page.find("<ZQE_SCAN")) << what << ": the record band in the body\n" << page;
    EXPECT_EQ(page.size() - 14, page.find("</BODY></HTML>")) << what;
    const std::size_t sheet = page.find("<STYLE type=\"text/css\"><!--\n");
    EXPECT_EQ(c.sheet, sheet == c.start.size()) << what << "\n" << page;
    if (c.sheet) {
      EXPECT_NE(std::string::npos, page.find("--></STYLE>\n")) << what;
      EXPECT_EQ(std::string::npos, page.find('\0')) << what;
      EXPECT_NE(std::string::npos, page.find("<BODY class=\"id")) << what << "\n" << page;
    } else {
      EXPECT_NE(std::string::npos, page.find("<BODY BGCOLOR=\"#FFFFFF\"><BR>")) << what << "\n" << page;
    }
  }
}

// A running report's page document gives its report's page as the run reads it: what the
// publish command writes into a file, with the document type line and the body's own start.
TEST_F(HtmlTemplates, ARunningReportsPageGivesThePageThePublishCommandWrites) {
  UIManager* d = Report(3);
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  const std::string line = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">";
  std::string html = FMhtmlTemplate(page, 2, line);
  ASSERT_EQ(1, FMwriteHtmlFile(page, dos("page.web").c_str())) << lastMessage();
  ASSERT_EQ(0u, html.find(line));
  html.erase(0, line.size());
  const std::string body = "<BODY BGCOLOR=\"#FFFFFF\"><BR>";
  ASSERT_NE(std::string::npos, html.find(body)) << html;
  html.replace(html.find(body), body.size(), "<BODY>");
  EXPECT_EQ(slurp(host("page.web")), html);
  DeleteFileA(dos("page.web").c_str());
}

// A value bound to no object raises as the script's error; the result is a String.
TEST_F(HtmlTemplates, AValueBoundToNothingRaises) {
  UIObject* go = runForm(
      "  s = \"before\"\r\n"
      "  try s = u.getHTMLtemplate() msgInfo(\"got\", s)\r\n"
      "  onFail msgInfo(\"raised\", String(errorCode()))\r\n"
      "  endTry\r\n"
      "  msgInfo(\"kept\", s)\r\n");
  const auto boxes = push(go);
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ("raised", boxes[0].first);
  EXPECT_NE("0", boxes[0].second);
  EXPECT_EQ("kept", boxes[1].first);
  EXPECT_EQ("before", boxes[1].second);
}
}  // namespace htmltemplate_test
