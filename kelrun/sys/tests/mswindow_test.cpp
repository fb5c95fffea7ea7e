// MSWindow from compiled scripts: a value without a window, attaching by title, the position in
// twips, and the properties of an edit field and a list box of this program; hyperlinks handed
// to the desktop or to a browser command.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "sysscript.h"
#include "vrplat/hostpath.h"
#include "win32/user.h"
#include "deskproto/messages.h"

namespace kelsystest {
namespace mswindow_test {

// Creates real windows, lets compiled scripts find, move and list them, and compares the answers
// with what Win32 and the database tables report. Make records each window so that TearDown can
// remove it, and handles pass into the scripts as decimal text. Procedures here take a single
// string, so those that need two values get them joined by a bar and split them at the first one.
// For hyperlinks the desktop's answerMessage hook plays the receiver, while the browser form
// starts a real shell script and waits for the file it writes.
class WindowScript : public DbObjectTest {
 protected:
  // Destroying a parent also destroys its children, and parents are made first, so many later
  // handles may already be dead when the loop reaches them; IsWindow skips those. The base class
  // comes last so that the desktop window still exists while its children go.
  void TearDown() override {
    for (HWND w : made)
      if (IsWindow(w)) DestroyWindow(w);
    DbObjectTest::TearDown();
  }
  // The fixed place and size matter: the window table test expects exactly 30,40 and a size
  // derived from 200 by 100. For a child window the place counts from its parent's client area.
  HWND Make(const char* cls, const char* text, DWORD style, HWND parent = nullptr) {
    HWND w = CreateWindowExA(0, cls, text, style, 30, 40, 200, 100, parent, nullptr, nullptr, nullptr);
    made.push_back(w);
    return w;
  }
  std::vector<HWND> made;
};

// The procedures answer the text "False" when attach fails, so a lost window shows up as a plain
// mismatch. The props procedure keeps just the line, item, selection and count entries, and the
// edit field test relies on Count and the lines coming before Selected.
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
  // The variable was never attached to a window, and a script error comes back from text as
  // "<failed code>" instead of ending the test.
  EXPECT_EQ("<failed 34995>", s.text("fresh"));
  Make("STATIC", "Quarterly Sales Report", WS_POPUP | WS_VISIBLE);
  EXPECT_EQ("Quarterly Sales Report", s.text("byTitle", "QUARTERLY sales report"));
  EXPECT_EQ("False", s.text("byTitle", "Quarterly Sales"));  // the whole text must be equal
  // The position makes a round trip through pixels and is exact only where the twips give whole
  // pixels: at 96 dots per inch, 1440, 720 and 2880 twips are 96, 48 and 192 pixels.
  EXPECT_EQ("1440,720,2880,1440", s.text("position", "Quarterly Sales Report"));
}

TEST_F(WindowScript, PropertiesOfAnEditFieldAndAListBox) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  HWND edit = Make("EDIT", "", WS_POPUP | WS_VISIBLE | ES_MULTILINE);
  SetWindowTextA(edit, "one\r\n\r\nthree");
  const std::string e = s.text("props", std::to_string(reinterpret_cast<std::intptr_t>(edit)).c_str());
  // The blank second line is counted but gets no entry of its own, and the third keeps its number.
  // The text is cut at the first Selected entry because the selection is not under test here.
  EXPECT_EQ("Count=3;Line1=one;Line3=three;", e.substr(0, e.find("Selected"))) << e;
  HWND list = Make("LISTBOX", "", WS_POPUP | WS_VISIBLE);
  for (const char* item : {"red", "green", "blue"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // The selection counts from 0 while the Item keys count from 1, so Selected=2 means Item3, blue.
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
  // Without a class the list can hold windows from outside this test, so it is searched, not
  // compared whole. A blank title would show as "| |", or as "||" once trimmed.
  const std::string all = s.text("names", "");
  EXPECT_NE(std::string::npos, all.find("Ledger|")) << all;
  EXPECT_EQ(std::string::npos, all.find("| |")) << all;
  EXPECT_EQ(std::string::npos, all.find("||")) << all;
  // The class matches in any case and leaves out the button. The exact text also shows that the
  // two leading spaces of the title are gone.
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
  // The message carries a pointer to the address, which is copied into a string at once. The
  // answer is held by reference, so changing it from 1 to 0 later makes the desktop decline.
  desk->answerMessage = [&](UINT message, WPARAM, LPARAM l, LRESULT* out) {
    if (message != WM_LAUNCHBROWSER) return false;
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
  // The refused and the empty address never reached the desktop, while the last one did although
  // the script answered False. The mail address gained its "mailto:" on the way.
  EXPECT_EQ((std::vector<std::string>{"http://example.test/a b?x=1&y=2", "mailto:someone@example.test",
                                      "http://example.test/"}),
            handed);
  EXPECT_EQ("<failed 34840>", s.text("unreadable"));

  // A browser command gets the address as its one argument, never through a shell.
  const std::string browser = hostRoot + "/work/browser", said = hostRoot + "/work/said";
  {
    // The script writes how many arguments it got and the first of them to a side file, then
    // renames it, so the reader never meets half a result. The enclosing block closes the stream
    // before the script is started.
    std::ofstream script(browser);
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > " << said << ".part && mv " << said << ".part " << said << "\n";
  }
  ASSERT_EQ(0, chmod(browser.c_str(), 0700));
  const std::string address = "http://example.test/;touch $HOME/x `id`";
  EXPECT_EQ("True", s.text("openWith", (address + "|" + vrplat::DosPathOf(browser.c_str())).c_str()));
  std::string words;
  // Waits up to 500 times 10 milliseconds, about five seconds, and stops as soon as there is text.
  // A file that does not exist yet simply reads as empty.
  for (int i = 0; i < 500 && words.empty(); ++i) {  // the browser runs on its own
    std::ifstream in(said);
    std::stringstream t;
    t << in.rdbuf();
    words = t.str();
    if (words.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One argument, with the semicolon, $HOME and backquotes untouched; a shell in between would
  // have acted on them.
  EXPECT_EQ("1\n" + address + "\n", words);
  EXPECT_EQ("False", s.text("openWith", ("http://example.test/|" + vrplat::DosPathOf((hostRoot + "/work/none").c_str())).c_str()));
}


// The table forms of the window lists, and the desktop's forms: only its document windows (the
// grandchildren of its frame) are listed; toolbars never are. The property table has its
// secondary index over the child ids.
TEST_F(WindowScript, WindowTablesAndTheDesktopsDocumentWindows) {
  Script s(
      "proc table(t String) String return String(enumWindowNames(t)) endProc\r\n"
      "proc deskTable(t String) String return String(enumDesktopWindowNames(t)) endProc\r\n"
      "proc below(t String) String\r\n"
      "  var m MSWindow endVar m.attach(LongInt(t.subStr(1, t.search(\"|\") - 1)))\r\n"
      "  return String(m.enumWindowNames(t.subStr(t.search(\"|\") + 1, t.size())))\r\n"
      "endProc\r\n"
      "proc propTable(t String) String\r\n"
      "  var m MSWindow endVar m.attach(LongInt(t.subStr(1, t.search(\"|\") - 1)))\r\n"
      "  m.enumProperties(t.subStr(t.search(\"|\") + 1, t.size())) return \"\"\r\n"
      "endProc\r\n"
      "proc deskNames(c String) String\r\n"
      "  var a Array[] String r String i LongInt endVar\r\n"
      "  r = \"\" enumDesktopWindowNames(a)\r\n"
      "  for i from 1 to a.size() r = r + a[i] + \"|\" endFor\r\n"
      "  return r\r\n"
      "endProc\r\n"
      "proc deskHandles(c String) String\r\n"
      "  var d DynArray[] String r String k String endVar\r\n"
      "  r = \"\" enumDesktopWindowHandles(d, c)\r\n"
      "  forEach k in d r = r + k + \"=\" + d[k] + \"|\" endForEach\r\n"
      "  return r\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // Handles are cut to signed 32 bits to match the numbers in the tables, so one with its top bit
  // set prints as negative.
  auto number = [](HWND w) { return std::to_string(std::int32_t(reinterpret_cast<std::intptr_t>(w))); };
  // The class name is asked of the window because the system may spell it differently from the
  // name passed to Make.
  auto cls = [](HWND w) {
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return std::string(name);
  };
  HWND ledger = Make("STATIC", "  Ledger", WS_POPUP);
  ASSERT_EQ("True", s.text("table", "WINS"));
  TableText t = ReadTable(db, "WINS");
  EXPECT_EQ("WindowName A64, ClassName A64, Position A12, Size A12, Handle I, ChildId I, ParentHandle I, "
            "InstanceHandle I",
            t.schema);
  // The 200 by 100 window is listed as (201,101), and both zeros follow from a popup with no id
  // and no parent. Only the start of the row is compared, as the instance handle after it is not
  // predicted.
  const std::string row = "Ledger;" + cls(ledger) + ";(30,40);(201,101);" + number(ledger) + ";0;0;";
  EXPECT_NE(t.rows.end(), std::find_if(t.rows.begin(), t.rows.end(), [&](const std::string& r) {
              return r.compare(0, row.size(), row) == 0;
            })) << "the size is one larger than the rectangle";

  // The desktop's document windows: in the client below its frame; deeper ones are not.
  HWND desktop = desk->window();
  // Orders and Notes are the two windows that should be listed. Deeper lies one level too low, and
  // Find is at the right depth but inside a toolbar, so depth alone would wrongly admit it.
  HWND client = Make("STATIC", "client", WS_CHILD, desktop);
  HWND orders = Make("STATIC", "Orders", WS_CHILD, client);
  HWND notes = Make("EDIT", "Notes", WS_CHILD | ES_MULTILINE, client);
  Make("STATIC", "Deeper", WS_CHILD, orders);
  // Toolbars and what lies inside them are never listed, wherever they stand.
  WNDCLASSA bar{};
  bar.lpfnWndProc = DefWindowProcA;
  bar.lpszClassName = "VNDLRUNToolbarClass32";
  RegisterClassA(&bar);  // the desktop's bars may have registered it already
  HWND tools = Make(bar.lpszClassName, "Tools", WS_CHILD, desktop);
  Make("EDIT", "Find", WS_CHILD, tools);
  Make(bar.lpszClassName, "Palette", WS_CHILD, client);
  Make(bar.lpszClassName, "Floating Tools", WS_POPUP);
  ASSERT_EQ("True", s.text("table", "WINS"));
  t = ReadTable(db, "WINS");
  EXPECT_EQ(t.rows.end(), std::find_if(t.rows.begin(), t.rows.end(), [](const std::string& r) {
              return r.find("Floating Tools;") == 0;
            }));
  EXPECT_EQ("Orders|Notes|", s.text("deskNames"));
  EXPECT_EQ(number(notes) + "=Notes|", s.text("deskHandles", "edit"));
  ASSERT_EQ("True", s.text("deskTable", "DESK"));
  t = ReadTable(db, "DESK");
  EXPECT_EQ(0u, t.schema.find("WindowName A64, ClassName A63,")) << "the table of child windows";
  ASSERT_EQ(2u, t.rows.size());
  EXPECT_EQ(0u, t.rows[0].find("Orders;" + cls(orders) + ";"));
  EXPECT_NE(std::string::npos, t.rows[0].find(";" + number(orders) + ";0;" + number(client) + ";"));
  // Attached to the desktop's own window, the method finds the same two document windows.
  ASSERT_EQ("True", s.text("below", (number(desktop) + "|BELOW").c_str()));
  EXPECT_EQ(2u, ReadTable(db, "BELOW").rows.size());

  // The property table: every entry of every window below, keyed by handle, id and name.
  SetWindowTextA(notes, "one\r\n\r\nthree");
  s.text("propTable", (number(client) + "|PROPS").c_str());
  t = ReadTable(db, "PROPS");
  EXPECT_EQ("Handle I, ChildId I, PropertyName A32, PropertyValue A255 key 1 2 3", t.schema);
  for (const std::string& want : {number(notes) + ";0;Line1;one", number(notes) + ";0;Line3;three",
                                  number(orders) + ";0;Text;Orders"})
    EXPECT_NE(t.rows.end(), std::find(t.rows.begin(), t.rows.end(), want)) << want;
  // The blank line has no row, not even one with an empty value.
  EXPECT_EQ(t.rows.end(), std::find(t.rows.begin(), t.rows.end(), number(notes) + ";0;Line2;"));
  // ... with the secondary index over the child ids.
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "PROPS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  EXPECT_EQ(ZQE_OK, ZqeSwitchToIndex(c, "ChildId", nullptr, 0, 0));
  ZqeIndexDesc ix{};
  EXPECT_EQ(ZQE_OK, ZqeGetIndexDesc(c, 0, &ix));
  EXPECT_STREQ("ChildId", ix.name);
  // Adding the two flags checks that both are zero. The index cannot be unique, since the windows
  // here share the child id 0.
  EXPECT_EQ(0, ix.primary + ix.unique);
  ASSERT_EQ(1, int(ix.keyFieldCount));
  // Fields count from 1, so 2 is ChildId, the second column of the schema above.
  EXPECT_EQ(2, int(ix.keyFields[0]));
  ZqeCloseCursor(&c);
}

}  // namespace mswindow_test
}  // namespace kelsystest
