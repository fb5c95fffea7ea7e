// System procedures of scripts over the form that runs them: key scripts whose actions and menu
// commands the form carries out (and a refusal that fails a script trapping warnings), the
// source listings of the running form and of an object the script names, and the font table of
// the device the form is laid out for.
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "deskproto/messages.h"
#include "coresvc/fonts.h"
#include "datafixture.h"
#include "kelexec/module.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/ui/display.h"
#include "kelrun/sys/compinfo.h"
#include "kelrun/sys/sourcelists.h"
#include "kelrun/ui/events.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/runmode.h"
#include "objsvc/methods.h"

extern "C" void kelFiniKelDatabase(HWND window);

namespace formsystem_test {
namespace {

class FormSystem : public data_test::DataTest {
 protected:
  // A running form over ORDERS whose button Go runs the body given when pushed.
  // The form's own method source, when given, is its action method.
  UIObject* runButton(const std::string& body, bool screen = true, const char* formAction = nullptr) {
    UIManager* d = Form("ORDERS");
    static_cast<FormDocument*>(static_cast<UIObject*>(d))->screenLayout = screen ? 1 : 0;
    UIObject* button = add(add(d, "Page", "Page1"), "Button", "Go");
    button->width = 1000;
    button->height = 400;
    button->objectFlags |= kUIOVisible;
    const std::string source = "method pushButton(var eventInfo Event)\r\n" + body + "\r\nendMethod\r\n";
    EXPECT_EQ(0, dsvtNewSource(button, kEvPushButton, "pushButton", source.c_str()));
    if (formAction) EXPECT_EQ(0, dsvtNewSource(d, kEvAction, "action", formAction));
    EXPECT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
    int errors = 0;
    DsvtDocumentOf(d)->state |= kDocNeedsCompile;
    if (writer) writer->release();
    writer = nullptr;
    EXPECT_EQ(0, dsvtCompile(d, 0, &errors, 0, &writer));
    EXPECT_EQ(0, errors) << getCompileTimes()->ErrorMessage;
    Run(d);
    form = d;
    return button;
  }
  void TearDown() override {
    kelFiniKelDatabase(desk->window());
    DataTest::TearDown();
    if (writer) writer->release();
  }
  LONG record() { return LongOf(FMrecord(form)->dataModel, 1); }
  // Runs the messages of this thread for a while (the timers of a playback nobody waits for).
  static void pump(DWORD ms) {
    const DWORD start = GetTickCount();
    MSG m;
    while (GetTickCount() - start < ms) {
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
      Sleep(1);
    }
  }
  static std::string readText(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::string literal(const std::string& path) {
    std::string out = "\"";
    for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out + "\"";
  }
  // The text columns of a table's rows, joined by ";".
  std::vector<std::string> Rows(const char* name, WORD columns) {
    std::vector<std::string> out;
    hZqeCur cur = 0;
    if (ZqeOpenTable(db, Path(name).c_str(), "", "", "", 0, 1, 0, 0, 0, nullptr, &cur) != ZQE_OK) return out;
    ZqeCursorProps props{};
    ZqeGetCursorProps(cur, &props);
    std::vector<BYTE> rec(props.recBufSize);
    while (ZqeGetNextRecord(cur, 0, rec.data(), nullptr) == ZQE_OK) {
      std::string row;
      for (WORD f = 1; f <= columns; ++f) {
        char text[256] = {};
        WORD blank = 0;
        ZqeGetField(cur, f, rec.data(), text, &blank);
        row += (f > 1 ? ";" : "") + std::string(text);
      }
      out.push_back(row);
    }
    ZqeCloseCursor(&cur);
    return out;
  }

  UIManager* form = nullptr;
  kelexec::kelDLLComp* writer = nullptr;
};

// Actions and menu commands of a key script reach the form that ran it, in their place among
// the keys; the end action is posted to the form when the keys have played.
TEST_F(FormSystem, KeyScriptsDeliverActionsAndMenuCommandsToTheRunningForm) {
  Orders("ORDERS", 5);
  struct Case {
    const char* keys;
    LONG record;
  } cases[] = {
      {"{ACTION 3072}", 2},                 // DataNextRecord
      {"{ACTION 3072}a{ACTION 3072}", 3},   // between keys
      {"{MENU 7425}", 5},                   // the menu command of DataEnd
      {"{MENU 7425}{ACTION 3073}", 4},      // DataPriorRecord after it
      {"{ACTION 3072}{TAB 0}", 1},          // a script that does not compile plays nothing
  };
  for (const Case& c : cases) {
    UIObject* go = runButton(std::string("  sendKeys(\"") + c.keys + "\", true)");
    EXPECT_EQ(0, ButtonPush(go)) << c.keys << ": " << lastMessage();
    EXPECT_EQ(c.record, record()) << c.keys;
    ClearErrorStack(app);
  }

  // A command the form refuses leaves the record where it was; the keys and the method go on,
  // and the next playback starts afresh.
  UIObject* refused = runButton("  sendKeys(\"{ACTION 3072}a\", true)\r\n  eventInfo.setErrorCode(7)", true,
                                "method action(var eventInfo ActionEvent)\r\n"
                                "  if eventInfo.actionClass() = 12 then eventInfo.setErrorCode(12345) endIf\r\n"
                                "endMethod\r\n");
  EXPECT_EQ(7, ButtonPush(refused)) << lastMessage();
  EXPECT_EQ(1, record());
  ClearErrorStack(app);
  UIObject* again = runButton("  sendKeys(\"{ACTION 3072}\", true)");
  EXPECT_EQ(0, ButtonPush(again)) << lastMessage();
  EXPECT_EQ(2, record());

  // Without waiting the keys play from the message loop that runs next.
  UIObject* go = runButton("  sendKeys(\"{ACTION 3072}{ACTION 3072}\", false)");
  EXPECT_EQ(0, ButtonPush(go)) << lastMessage();
  EXPECT_EQ(1, record()) << "nothing has played yet";
  pump(300);
  EXPECT_EQ(3, record());

  // The end action is posted to the form when the keys have played, and kept for later
  // playbacks until it is set again.
  go = runButton("  sendKeysActionId(3077)\r\n  sendKeys(\"{ACTION 3072}\", true)");
  EXPECT_EQ(0, ButtonPush(go)) << lastMessage();
  pump(100);
  EXPECT_EQ(5, record());
  go = runButton("  sendKeys(\"{ACTION 3072}\", true)\r\n  sendKeysActionId(0)");
  EXPECT_EQ(0, ButtonPush(go)) << lastMessage();
  pump(100);
  EXPECT_EQ(5, record()) << "the next playback ends with it too";
  ClearErrorStack(app);
}

// A script that traps warnings fails where a delivered action is refused: the playback ends
// there (the commands after it do not run), the refusal is reported, and the next
// playback starts afresh.
TEST_F(FormSystem, ARefusedActionFailsAScriptThatTrapsWarnings) {
  Orders("ORDERS", 5);
  const char* refuseNext =
      "method action(var eventInfo ActionEvent)\r\n"
      "  if eventInfo.id() = 3072 then eventInfo.setErrorCode(12345) endIf\r\n"
      "endMethod\r\n";
  UIObject* trapped = runButton("  errorTrapOnWarnings(true)\r\n"
                                "  sendKeys(\"{ACTION 3072}{MENU 7425}\", true)\r\n"
                                "  eventInfo.setErrorCode(7)",
                                true, refuseNext);
  const int code = ButtonPush(trapped);
  EXPECT_NE(0, code);
  EXPECT_NE(7, code) << "the method stops at sendKeys";
  EXPECT_EQ(1, record()) << "DataEnd after the refusal does not run";
  // The method's call ends its error bracket, which shows the stack and keeps it as the
  // previous one.
  const auto holds = [](const ErrorStackRecord& s, DWORD code) {
    for (LONG i = 0; i < s.count; ++i)
      if (s.entries[i].code == code) return true;
    return false;
  };
  EXPECT_TRUE(holds(app->errorStack, 12345) || holds(app->prevErrorStack, 12345)) << "the refusal was reported";
  ClearErrorStack(app);

  // Without the trap the refusal is a warning only: the keys and the method go on.
  UIObject* warned = runButton("  sendKeys(\"{ACTION 3072}{MENU 7425}\", true)\r\n"
                               "  eventInfo.setErrorCode(7)",
                               true, refuseNext);
  EXPECT_EQ(7, ButtonPush(warned)) << lastMessage();
  EXPECT_EQ(5, record());
  ClearErrorStack(app);
  UIObject* again = runButton("  sendKeys(\"{ACTION 3072}\", true)");
  EXPECT_EQ(0, ButtonPush(again)) << lastMessage();
  EXPECT_EQ(2, record()) << "the player is ready again";
  ClearErrorStack(app);
}

// A menu command reaches the object's menuAction method, with the reason MenuControl for the
// window system's commands; the task list and the screen saver go to the desktop window as a
// system command instead, without a menu event.
TEST_F(FormSystem, MenuCommandsAndTheWindowSystemsCommands) {
  Orders("ORDERS", 1);
  runButton("");
  ASSERT_EQ(0, dsvtNewSource(form, kEvMenuAction, "menuAction",
                             "method menuAction(var eventInfo MenuEvent)\r\n"
                             "  eventInfo.setErrorCode(100 + eventInfo.reason())\r\n"
                             "endMethod\r\n"));
  int errors = 0;
  DsvtDocumentOf(form)->state |= kDocNeedsCompile;
  writer->release();
  writer = nullptr;
  ASSERT_EQ(0, dsvtCompile(form, 0, &errors, 0, &writer));
  ASSERT_EQ(0, errors) << getCompileTimes()->ErrorMessage;

  static std::vector<WPARAM> commands;
  static WNDPROC previous = nullptr;
  commands.clear();
  HWND desktop = desk->window();
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      desktop, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_SYSCOMMAND) {
          commands.push_back(wp);
          return 0;
        }
        return CallWindowProcA(previous, w, m, wp, lp);
      })));
  const std::uint32_t target = UIOhandle(form);
  EXPECT_EQ(100, UI_ddt_menu_action(target, 7425));
  EXPECT_EQ(102, UI_ddt_menu_action(target, 0xF14F)) << "the family of the screen saver";
  EXPECT_EQ(102, UI_ddt_menu_action(target, 0xF000));
  EXPECT_EQ(0, UI_ddt_menu_action(target, 0xF130));
  EXPECT_EQ(0, UI_ddt_menu_action(target, 0xF140));
  pump(50);
  SetWindowLongPtrA(desktop, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  EXPECT_EQ((std::vector<WPARAM>{0xF130, 0xF140}), commands);
  ClearErrorStack(app);
}

// A desktop menu command that the running form's menuAction leaves to the default goes back to
// the desktop as WM_MENUEVENTEX with a handed-over record of the command's value and the form's frame,
// which the desktop frees.
TEST_F(FormSystem, ADesktopCommandTheFormLeavesGoesBackToTheDesktopInAHandedOverRecord) {
  Orders("ORDERS", 1);
  runButton("");
  static std::vector<std::pair<WPARAM, std::int32_t>> handedBack;
  static std::vector<void*> windows;
  static WNDPROC previous = nullptr;
  handedBack.clear();
  windows.clear();
  HWND desktop = desk->window();
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      desktop, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_MENUEVENTEX) {
          auto* record = reinterpret_cast<DeskCommandTarget*>(lp);
          handedBack.emplace_back(wp, record->value);
          windows.push_back(record->window);
          fastfree(record);
          return 0;
        }
        return CallWindowProcA(previous, w, m, wp, lp);
      })));
  EXPECT_EQ(0, FDMmenuEvent(form, WM_MENUEVENT, 30900, 77));
  SetWindowLongPtrA(desktop, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  EXPECT_EQ((std::vector<std::pair<WPARAM, std::int32_t>>{{30900, 77}}), handedBack);
  ASSERT_EQ(1u, windows.size());
  EXPECT_EQ(static_cast<void*>(FMrecord(form)->frame), windows[0]);
  ClearErrorStack(app);
}

// The source listing of a running form the system compiled: the document's module sections
// first, then its methods by id whatever order they were written in, then what it contains
// (named within the document); the marked file is written anew each time.
TEST_F(FormSystem, TheSourceListingOfACompiledFormIsInMethodIdOrder) {
  Orders("ORDERS", 1);
  UIManager* d = Form("ORDERS");
  UIOputName(d, "Orders");
  UIObject* go = add(add(d, "Page", "Page1"), "Button", "Go");
  const std::string table = literal(Path("SRC")), file = literal(Path("listing.txt"));
  // Written last-id first; the custom method takes the next id the catalogue gives.
  const char* report = "method report()\r\n  n = n + 1\r\nendMethod";
  const char* action = "method action(var eventInfo ActionEvent)\r\n\tn = 2\r\nendMethod";
  const char* open = "method open(var eventInfo Event)\r\n  n = 0\r\nendMethod";
  const char* var = "var\r\n  n SmallInt\r\nendVar";
  ASSERT_EQ(0, dsvtSetMethodByName(d, "report", report));
  ASSERT_EQ(0, dsvtNewSource(d, kEvAction, "action", action));
  ASSERT_EQ(0, dsvtNewSource(d, kEvOpen, "open", open));
  ASSERT_EQ(0, dsvtSetMethodByName(d, "Var", var));
  const std::string push = "method pushButton(var eventInfo Event)\r\n"
                           "  if n = 0 then\r\n"
                           "    if not enumSource(" + table + ") or not enumSourceToFile(" + file + ") then\r\n"
                           "      eventInfo.setErrorCode(1)\r\n"
                           "    endIf\r\n"
                           "  else\r\n"
                           "    if not enumSourceToFile(" + file + ", false) then eventInfo.setErrorCode(2) endIf\r\n"
                           "  endIf\r\n"
                           "  report()\r\n"
                           "endMethod";
  ASSERT_EQ(0, dsvtNewSource(go, kEvPushButton, "pushButton", push.c_str()));
  ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
  int errors = 0;
  DsvtDocumentOf(d)->state |= kDocNeedsCompile;
  ASSERT_EQ(0, dsvtCompile(d, 0, &errors, 0, &writer));
  ASSERT_EQ(0, errors) << getCompileTimes()->ErrorMessage;
  Run(d);

  ASSERT_EQ(0, ButtonPush(go)) << lastMessage();
  EXPECT_EQ((std::vector<std::string>{"Orders;Var", "Orders;open", "Orders;action", "Orders;report",
                                      "Page1.Go;pushButton"}),
            Rows("SRC", 2));
  const std::string host = hostRoot + "/work/listing.txt";
  auto marked = [](const std::string& object, const char* name, const std::string& source) {
    return ";|BeginMethod|" + object + "|" + name + "|\r\n" + source + "\r\n;|EndMethod|" + object + "|" + name +
           "|\r\n";
  };
  const std::string document =
      marked("Orders", "Var", var) + marked("Orders", "open", open) + marked("Orders", "action", action) +
      marked("Orders", "report", report);
  EXPECT_EQ(document + marked("Page1.Go", "pushButton", push), readText(host));
  // Listed again without what the document contains, the file holds only the new listing.
  ASSERT_EQ(0, ButtonPush(go)) << lastMessage();
  EXPECT_EQ(document, readText(host));
  ClearErrorStack(app);
}

// A UIObject value that holds only a name is listed as the running form resolves the name from
// the value's scope: the object and what it contains; a name whose object has gone lists
// nothing and answers False.
TEST_F(FormSystem, ASourceListingOfAnObjectAValueNames) {
  Orders("ORDERS", 1);
  UIManager* d = Form("ORDERS");
  UIObject* page = add(d, "Page", "Page1");
  UIObject* go = add(page, "Button", "Go");
  UIObject* gone = add(page, "Box", "Gone");
  ASSERT_EQ(0, dsvtNewSource(go, kEvPushButton, "pushButton", "method pushButton(var eventInfo Event)\r\nendMethod"));
  ASSERT_EQ(0, dsvtNewSource(gone, kEvPushButton, "pushButton", "method pushButton(var eventInfo Event)\r\nendMethod"));
  ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
  int errors = 0;
  DsvtDocumentOf(d)->state |= kDocNeedsCompile;
  ASSERT_EQ(0, dsvtCompile(d, 0, &errors, 0, &writer));
  ASSERT_EQ(0, errors) << getCompileTimes()->ErrorMessage;
  Run(d);

  kelRoutine enumSource = nullptr;  // UIObject's EnumSource(tableName)
  int count = 0;
  const kelRoutineBinding* b = kelRoutineBindings(&count);
  for (int i = 0; i < count; ++i)
    if (b[i].classId == kelClassUIObject && b[i].number == 195) enumSource = b[i].routine;
  ASSERT_TRUE(enumSource);
  alignas(8) unsigned char image[sizeof(kelReference)] = {}, text[64] = {}, answer[64] = {};
  auto* value = reinterpret_cast<kelReference*>(image);
  auto* name = reinterpret_cast<kelDatum*>(text);
  auto* result = reinterpret_cast<kelDatum*>(answer);
  kelInitUIObject(value);
  kelInitString(name);
  kelInitLogical(result);
  auto list = [&](const char* object, const char* table) {
    kelReference::reset(value);
    value->scope = UIOhandle(page);
    kelReference::setName(value, object);
    kelAssignString(name, Path(table).c_str());
    kelDatum* args[] = {value, name};
    enumSource(2, args, result);
    return static_cast<kelLogical*>(result)->value != 0;
  };
  EXPECT_TRUE(list("Go", "SRC")) << lastMessage();
  EXPECT_EQ(std::vector<std::string>{"Page1.Go;pushButton"}, Rows("SRC", 2));
  UIOdestroy(gone);
  EXPECT_FALSE(list("Gone", "NONE"));
  EXPECT_TRUE(Rows("NONE", 2).empty());
  kelReference::reset(value);
  kelDestroy(name);
  kelDestroy(result);
  ClearErrorStack(app);
}

// A listing runs on the listed object's behalf: while its names are read the document is the
// current self, and the calling method's self comes back after it (the next listing starts from
// the button again).
TEST_F(FormSystem, AListingRunsWithTheListedObjectAsSelf) {
  Orders("ORDERS", 1);
  static std::vector<std::string> seen;
  static const kelSourceObjects* real = nullptr;
  static std::uint32_t go = 0, document = 0;
  seen.clear();
  real = kelSourceObjectEntries();
  ASSERT_TRUE(real);
  auto who = [] {
    const std::uint32_t self = kelHostCurrentSelf();
    return std::string(self == go ? "Go" : self == document ? "document" : "other");
  };
  static std::string (*whoIs)() = who;
  kelSourceObjects watched = *real;
  watched.documentOf = [](std::uint32_t o) {
    seen.push_back("ask:" + whoIs());
    return real->documentOf(o);
  };
  watched.fullName = [](std::uint32_t o, char* buffer) {
    seen.push_back("list:" + whoIs());
    real->fullName(o, buffer);
  };
  UIObject* button = runButton("  enumSource(" + literal(Path("ONE")) + ", false)\r\n  enumSource(" +
                               literal(Path("TWO")) + ", false)");
  go = UIOhandle(button);
  document = UIOhandle(form);
  kelSetSourceObjects(&watched);
  const int rc = ButtonPush(button);
  kelSetSourceObjects(real);
  EXPECT_EQ(0, rc) << lastMessage();
  EXPECT_EQ((std::vector<std::string>{"ask:Go", "ask:Go", "list:document", "ask:Go", "ask:Go", "list:document"}), seen);
  ClearErrorStack(app);
}

// enumFonts into a table lists the faces of the device the running form is laid out for (the
// platform's screen and printer offer the same faces, so the device is read from the form).
TEST_F(FormSystem, TheFontTableOfTheDeviceTheFormIsLaidOutFor) {
  Orders("ORDERS", 1);
  const kelDisplayServices* forms = kelGetDisplayServices();
  ASSERT_TRUE(forms && forms->layoutDevice);
  EXPECT_EQ(0, forms->layoutDevice(0));
  for (bool screen : {true, false}) {
    UIObject* go = runButton("  if not enumFonts(" + literal(Path("FONTS")) + ") then eventInfo.setErrorCode(1) endIf",
                             screen);
    EXPECT_EQ(screen ? 1 : 2, forms->layoutDevice(UIOhandle(go)));
    EXPECT_EQ(0, ButtonPush(go)) << lastMessage();
    std::set<std::string> listed, offered;
    for (const std::string& row : Rows("FONTS", 1)) listed.insert(row);
    FontFaceList list{};
    ASSERT_EQ(0, fonGetFaces(1, screen ? FON_SCREEN : FON_PRINTER, &list));
    for (LONG i = 0; i < list.count; ++i) offered.insert(list.faces[i].name);
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(offered, listed) << (screen ? "screen" : "printer");
  }
}

}  // namespace
}  // namespace formsystem_test
