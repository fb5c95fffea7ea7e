// MSWindow from compiled scripts: a value without a window, attaching by title, the position in
// twips, and the properties of an edit field and a list box of this program; hyperlinks handed
// to the desktop or to a browser command.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "sysscript.h"
#include "vrplat/hostpath.h"
#include "win32/user.h"

namespace kelsystest {
namespace mswindow_test {

class WindowScript : public DbObjectTest {
 protected:
  void TearDown() override {
    for (HWND w : made)
      if (IsWindow(w)) DestroyWindow(w);
    DbObjectTest::TearDown();
  }
  HWND Make(const char* cls, const char* text, DWORD style, HWND parent = nullptr) {
    HWND w = CreateWindowExA(0, cls, text, style, 30, 40, 200, 100, parent, nullptr, nullptr, nullptr);
    made.push_back(w);
    return w;
  }
  std::vector<HWND> made;
};

const char* const kSource =
    "proc fresh(w String) String var m MSWindow endVar return m.getTitle() endProc\r\n"
    "proc byTitle(t String) String\r\n"
    "  var m MSWindow endVar\r\n"
    "  if not m.attach(t) then return \"False\" endIf\r\n"
    "  return m.getTitle()\r\n"
    "endProc\r\n"
    "proc position(t String) String\r\n"
    "  var m MSWindow x LongInt y LongInt w LongInt h LongInt endVar\r\n"
    "  if not m.attach(t) then return \"False\" endIf\r\n"
    "  m.setPosition(1440, 720, 2880, 1440)\r\n"
    "  m.getPosition(x, y, w, h)\r\n"
    "  return String(x) + \",\" + String(y) + \",\" + String(w) + \",\" + String(h)\r\n"
    "endProc\r\n"
    "proc props(h String) String\r\n"
    "  var m MSWindow d DynArray[] AnyType r String k String endVar\r\n"
    "  if not m.attach(LongInt(h)) then return \"False\" endIf\r\n"
    "  m.enumProperties(d)\r\n"
    "  r = \"\"\r\n"
    "  forEach k in d\r\n"
    "    if k.subStr(1, 4) = \"Line\" or k.subStr(1, 4) = \"Item\" or k.subStr(1, 8) = \"Selected\" or k = \"Count\" then\r\n"
    "      r = r + k + \"=\" + String(d[k]) + \";\"\r\n"
    "    endIf\r\n"
    "  endForEach\r\n"
    "  return r\r\n"
    "endProc\r\n";

TEST_F(WindowScript, AttachByTitleAndThePositionInTwips) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ("<failed 34995>", s.text("fresh"));
  Make("STATIC", "Quarterly Sales Report", WS_POPUP | WS_VISIBLE);
  EXPECT_EQ("Quarterly Sales Report", s.text("byTitle", "QUARTERLY sales report"));
  EXPECT_EQ("False", s.text("byTitle", "Quarterly Sales"));  // the whole text must be equal
  EXPECT_EQ("1440,720,2880,1440", s.text("position", "Quarterly Sales Report"));
}

TEST_F(WindowScript, PropertiesOfAnEditFieldAndAListBox) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  HWND edit = Make("EDIT", "", WS_POPUP | WS_VISIBLE | ES_MULTILINE);
  SetWindowTextA(edit, "one\r\n\r\nthree");
  const std::string e = s.text("props", std::to_string(reinterpret_cast<std::intptr_t>(edit)).c_str());
  EXPECT_EQ("Count=3;Line1=one;Line3=three;", e.substr(0, e.find("Selected"))) << e;
  HWND list = Make("LISTBOX", "", WS_POPUP | WS_VISIBLE);
  for (const char* item : {"red", "green", "blue"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessageA(list, LB_SETCURSEL, 2, 0);
  const std::string l = s.text("props", std::to_string(reinterpret_cast<std::intptr_t>(list)).c_str());
  EXPECT_NE(std::string::npos, l.find("Item1=red;Item2=green;Item3=blue;")) << l;
  EXPECT_NE(std::string::npos, l.find("Selected=2;")) << l;
}

TEST_F(WindowScript, WindowListsSkipBlankTitles) {
  Script s(
      "proc names(c String) String\r\n"
      "  var a Array[] String r String i LongInt endVar\r\n"
      "  r = \"\"\r\n"
      "  if c = \"\" then enumWindowNames(a) else enumWindowNames(a, c) endIf\r\n"
      "  for i from 1 to a.size() r = r + a[i] + \"|\" endFor\r\n"
      "  return r\r\n"
      "endProc\r\n"
      "proc handles(c String) String\r\n"
      "  var d DynArray[] String r String k String endVar\r\n"
      "  r = \"\"\r\n"
      "  enumWindowHandles(d, c)\r\n"
      "  forEach k in d r = r + k + \"=\" + d[k] + \"|\" endForEach\r\n"
      "  return r\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  HWND titled = Make("STATIC", "  Ledger", WS_POPUP);
  Make("STATIC", " \t ", WS_POPUP);
  Make("STATIC", "", WS_POPUP);
  Make("BUTTON", "Press", WS_POPUP);
  const std::string all = s.text("names", "");
  EXPECT_NE(std::string::npos, all.find("Ledger|")) << all;
  EXPECT_EQ(std::string::npos, all.find("| |")) << all;
  EXPECT_EQ(std::string::npos, all.find("||")) << all;
  EXPECT_EQ("Ledger|", s.text("names", "static"));
  EXPECT_EQ(std::to_string(reinterpret_cast<std::intptr_t>(titled)) + "=Ledger|", s.text("handles", "STATIC"));
}

TEST_F(WindowScript, HyperlinksGoToTheDesktopOrToTheBrowserGiven) {
  Script s(
      "proc open(u String) String return String(startWebBrowser(u)) endProc\r\n"
      "proc openWith(w String) String\r\n"
      "  var u String b String endVar\r\n"
      "  u = w.subStr(1, w.search(\"|\") - 1) b = w.subStr(w.search(\"|\") + 1, w.size())\r\n"
      "  return String(startWebBrowser(u, b))\r\n"
      "endProc\r\n"
      "proc unreadable(w String) String\r\n"
      "  var u String endVar\r\n"
      "  startWebBrowser(u)\r\n"
      "  return \"opened\"\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  std::vector<std::string> handed;
  LRESULT answer = 1;
  desk->answerMessage = [&](UINT message, WPARAM, LPARAM l, LRESULT* out) {
    if (message != 30085) return false;
    handed.push_back(reinterpret_cast<const char*>(l));
    *out = answer;
    return true;
  };
  EXPECT_EQ("True", s.text("open", "http://example.test/a b?x=1&y=2"));
  EXPECT_EQ("True", s.text("open", "someone@example.test"));
  EXPECT_EQ("False", s.text("open", "-dangerous")) << "an address read as an option is refused";
  EXPECT_EQ("False", s.text("open", ""));
  answer = 0;
  EXPECT_EQ("False", s.text("open", "http://example.test/")) << "the desktop did not take it";
  desk->answerMessage = nullptr;
  EXPECT_EQ((std::vector<std::string>{"http://example.test/a b?x=1&y=2", "mailto:someone@example.test",
                                      "http://example.test/"}),
            handed);
  EXPECT_EQ("<failed 34840>", s.text("unreadable"));

  // A browser command gets the address as its one argument, never through a shell.
  const std::string browser = hostRoot + "/work/browser", said = hostRoot + "/work/said";
  {
    std::ofstream script(browser);
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > " << said << ".part && mv " << said << ".part " << said << "\n";
  }
  ASSERT_EQ(0, chmod(browser.c_str(), 0700));
  const std::string address = "http://example.test/;touch $HOME/x `id`";
  EXPECT_EQ("True", s.text("openWith", (address + "|" + vrplat::DosPathOf(browser.c_str())).c_str()));
  std::string words;
  for (int i = 0; i < 500 && words.empty(); ++i) {  // the browser runs on its own
    std::ifstream in(said);
    std::stringstream t;
    t << in.rdbuf();
    words = t.str();
    if (words.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ("1\n" + address + "\n", words);
  EXPECT_EQ("False", s.text("openWith", ("http://example.test/|" + vrplat::DosPathOf((hostRoot + "/work/none").c_str())).c_str()));
}

}  // namespace mswindow_test
}  // namespace kelsystest
