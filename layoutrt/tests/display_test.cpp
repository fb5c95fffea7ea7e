// Display values over real documents: the Form value's open check, dup and addExtension; opening
// documents with their window styles and requests; a form waiting on another and what formReturn
// hands back; scripts played, texts of statements executed and the exports that run them.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "coresvc/dbsvc.h"
#include "coresvc/forms.h"
#include "testsupport/topwindow.h"
#include "docfixture.h"
#include "kelexec/kelexec.h"
#include "kelexec/module.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/library.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/sys/compinfo.h"
#include "kelrun/ui/display.h"
#include "layoutrt/status.h"
#include "coresvc/resload.h"
#include "layoutrt/display.h"
#include "layoutrt/runmode.h"
#include "objsvc/methods.h"
#include "vrplat/hostpath.h"
#include "win32/headless.h"
#include "win32/registry.h"
#include "win32/variant.h"
#include "uidriver/uidriver.h"
#include "deskproto/messages.h"
#include "deskproto/scripttoolbar.h"
#include "maker/menuflags.h"

namespace display_test {

class Displays : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    dir = std::string(temp) + "layoutrt_display" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    ClearErrorStack(app);
    leftOver = temporaryFiles();
  }
  void TearDown() override {
    closeAll();
    for (const std::string& f : saved) DeleteFileA(f.c_str());
    RemoveDirectoryA(dir.c_str());
    DocFileBase::TearDown();
  }
  // A saved script document whose run method is the text given.
  std::string saveScript(const char* name, const std::string& body) {
    UIManager* s = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
    EXPECT_TRUE(s);
    const std::string source = "method run(var eventInfo Event)\r\n" + body + "\r\nendMethod\r\n";
    EXPECT_EQ(0, dsvtNewSource(s, kEvRun, "run", source.c_str()));
    const std::string path = dir + "\\" + name;
    FMsetDocumentPath(s, path.c_str(), path.c_str());
    EXPECT_EQ(1, SaveDesign(s, 1)) << lastMessage();
    UIOdestroy(s);
    saved.push_back(path + ".ssl");
    return path;
  }
  // The "__Q" files in the private directory.
  static int temporaryFiles() {
    char name[VNM_PATH_MAX + 1] = {};
    VNMuniquePrivName(AppGetDefaultSession(), "__Q", "SSL", name, 0);
    std::string host;
    if (!vrplat::HostPathOf(name, host)) return -1;
    const std::string folder = host.substr(0, host.find_last_of('/'));
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strncmp(e->d_name, "__Q", 3) == 0 || std::strncmp(e->d_name, "__q", 3) == 0) ++n;
      closedir(d);
    }
    return n;
  }
  std::vector<DWORD> codes() {
    std::vector<DWORD> out;
    for (LONG i = 0; i < app->errorStack.count; ++i) {
      DWORD c = 0;
      GetErrorStack(app, i, &c, nullptr, nullptr, nullptr);
      out.push_back(c);
    }
    return out;
  }
  // A saved form whose methods (event id, name, source) are given.
  std::string saveForm(const char* name, const std::vector<std::tuple<std::uint32_t, const char*, std::string>>& methods,
                       const char* title = nullptr) {
    UIManager* f = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    EXPECT_TRUE(f);
    for (const auto& [id, method, source] : methods) EXPECT_EQ(0, dsvtNewSource(f, id, method, source.c_str()));
    if (title) {
      std::free(FMrecord(f)->title);
      FMrecord(f)->title = strdup(title);
    }
    const std::string path = dir + "\\" + name;
    FMsetDocumentPath(f, path.c_str(), path.c_str());
    EXPECT_EQ(1, SaveDesign(f, 1)) << lastMessage();
    UIOdestroy(f);
    saved.push_back(path + ".fsl");
    return path;
  }
  // The document of a form window on the test desktop: the one whose file name holds `named`
  // when it is given, else the last one found.
  UIManager* formOnDesktop(const char* named = nullptr) {
    struct Search {
      const char* named;
      UIManager* found;
    } search{named, nullptr};
    EnumChildWindows(desk->window(), [](HWND w, LPARAM p) {
      auto* s = reinterpret_cast<Search*>(p);
      UIManager* d = FDMdocumentOfWindow(w);
      const char* name = d ? static_cast<FormDocument*>(static_cast<UIObject*>(d))->fileName : nullptr;
      if (d && (!s->named || (name && std::strstr(name, s->named)))) s->found = d;
      return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  // A path as a Kelscript string literal.
  static std::string literal(const std::string& path) {
    std::string out = "\"";
    for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out + "\"";
  }
  // A text played as a script: its formReturn value, or the code of the error that stopped it
  // (as a positive number) after "try".
  static long caught(const std::string& body) {
    const std::string text = "try\r\n" + body +
                             "\r\nonFail\r\n  n = errorCode()\r\n  if n < 0 then n = n + 65536 endIf\r\n"
                             "  formReturn(n)\r\nendTry";
    return ExecuteStringInternal(text.c_str(), "var n LongInt endVar");
  }
  // Closes every document window the scripts of a test left open, and lets the closes happen.
  static BOOL CALLBACK closeOne(HWND w, LPARAM) {
    char cls[32] = {};
    GetClassNameA(w, cls, int(sizeof cls));
    // (The test desktop has no document area: a form's window there is its own frame, so the
    // document is ended directly.)
    if (std::strcmp(cls, "RT-FormMgr32") == 0) {
      if (UIManager* d = FDMdocumentOfWindow(w)) {
        if (FMrecord(d)->documentFlags & kFMDocDesign)
          UIOdestroy(d);
        else
          SendMessageA(w, WM_COMMAND, 7522, 0);
      }
      if (IsWindow(w)) DestroyWindow(w);
      return TRUE;
    }
    EnumChildWindows(w, closeOne, 0);
    return TRUE;
  }
  void closeAll() {
    MSG m{};
    for (int round = 0; round < 3; ++round) {
      EnumWindows(closeOne, 0);
      for (int i = 0; i < 5; ++i)
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
  }
  // Whether the error stack, or the one shown before it, holds an entry of the code.
  bool logged(DWORD code) const {
    for (const ErrorStackRecord* stack : {&app->errorStack, &app->prevErrorStack})
      for (LONG i = 0; i < stack->count; ++i)
        if (stack->entries[i].code == code) return true;
    return false;
  }
  std::string dir;
  std::vector<std::string> saved;
  int leftOver = 0;  // temporary files of others before the test
};

// Display values.
TEST_F(Displays, AddExtensionKeepsTheKindsExtensionsAndRefusesOthers) {
  kelDisplay form;
  kelInitDisplay(&form, kelClassForm);
  char out[16] = {};
  struct Case {
    const char* name;
    const char* result;  // null: refused with 34997
  } cases[] = {{"orders", "orders"},   {"orders.FDL", "orders.FDL"}, {"orders.fsl", "orders.fsl"},
               {"orders.txt", nullptr}, {"orders.ssl", nullptr},     {"averyveryverylongname", nullptr}};
  for (const Case& c : cases) {
    if (c.result) {
      EXPECT_STREQ(c.result, kelDisplay::addExtension(&form, c.name, out, int(sizeof out))) << c.name;
      continue;
    }
    int code = 0;
    try {
      kelDisplay::addExtension(&form, c.name, out, int(sizeof out));
    } catch (const kelScriptError& e) {
      code = e.messageId;
    }
    EXPECT_EQ(kErrBadDocumentName, code) << c.name;
  }
  kelDisplay script;
  kelInitDisplay(&script, kelClassScript);
  EXPECT_STREQ("play.SDL", kelDisplay::addExtension(&script, "play.SDL", out, int(sizeof out)));
  kelDestroy(&script);
  kelDestroy(&form);
}

TEST_F(Displays, AFormWhoseWindowTheUserClosedIsNotAssignedAndItsMethodsRaise) {
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(d);
  docs.push_back(d);
  HWND window = CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr);
  ASSERT_TRUE(window);
  kelDisplay form;
  kelInitDisplayFrom(&form, kelClassForm, UIOhandle(d));
  form.left = 120;
  form.top = 45;
  form.style = std::int32_t(kWinStyleDefault | kWinStyleHidden);
  EXPECT_TRUE(kelDisplay::isOpen(&form, 0));
  // kel$dup copies the designation and the window state.
  kelDisplay copy;
  kelInitDisplay(&copy, kelClassForm);
  kelDisplay::dup(&form, &copy);
  // (Packed fields are read into values first.)
  EXPECT_EQ(+form.scope, +copy.scope);
  EXPECT_EQ(+form.frameWindow, +copy.frameWindow);
  EXPECT_EQ(120, +copy.left);
  EXPECT_EQ(45, +copy.top);
  EXPECT_EQ(+form.style, +copy.style);
  EXPECT_TRUE(kelDisplay::isOpen(&copy, 0));
  // The copy the compiler plans for a Form value going into a Form slot: the class table's
  // kel$dup entry and the slot it names copy as well; into a value of another class they raise.
  kelSearchMethod request{"kel$dup", 0, 2, {kelClassForm, kelClassForm}};
  kelSearchMethodReturn entry{};
  ASSERT_EQ(0, kelLookupMethod(&request, &entry, 0));
  ASSERT_TRUE(entry.methodFlags & kelMethodVirtual);
  using DupSlot = int (*)(kelDatum*, kelDatum*);
  const int slot = entry.dispatchId / kelDispatchSlotWidth;
  kelDisplay viaSlot;
  kelInitDisplay(&viaSlot, kelClassForm);
  EXPECT_EQ(1, kelSlotOf<DupSlot>(&form, slot)(&form, &viaSlot));
  EXPECT_EQ(+form.frameWindow, +viaSlot.frameWindow);
  EXPECT_EQ(45, +viaSlot.top);
  EXPECT_EQ(+form.style, +viaSlot.style);
  kelDatum* others[] = {nullptr, nullptr};
  alignas(8) unsigned char library[64] = {}, number[64] = {};
  kelInitLibrary(reinterpret_cast<kelDatum*>(library));
  kelInitSmallInt(reinterpret_cast<kelDatum*>(number));
  others[0] = reinterpret_cast<kelDatum*>(library);
  others[1] = reinterpret_cast<kelDatum*>(number);
  for (kelDatum* other : others) {
    int mismatch = 0;
    try {
      kelSlotOf<DupSlot>(&form, slot)(&form, other);
    } catch (const kelScriptError& e) {
      mismatch = e.messageId;
    }
    EXPECT_EQ(kErrClassMismatch, mismatch) << int(other->classId);
    kelDestroy(other);
  }
  kelDestroy(&viaSlot);
  DestroyWindow(window);
  EXPECT_FALSE(kelDisplay::isOpen(&form, 0)) << "no error without the raise flag";
  int code = 0;
  try {
    kelDisplay::checkOpen(&form, 0);
  } catch (const kelScriptError& e) {
    code = e.messageId;
  }
  EXPECT_EQ(kErrDocumentNotOpen, code);
  kelDestroy(&copy);
  kelDestroy(&form);
}

// Opening.
TEST_F(Displays, WindowStylesRequestsAndCompileErrorsDecideTheOpen) {
  const std::string good = saveForm("GOOD", {});
  const std::string bad = saveForm("BAD", {{kEvOpen, "open", "method open(var eventInfo Event) x = endMethod"}});
  // Refusals raise before anything opens.
  auto raised = [&](std::int32_t style, bool asRecord, int restart) {
    kelDisplay form;
    kelInitDisplay(&form, kelClassForm);
    kelOpenInfo request{};
    request.name = good.c_str();
    request.mode = kLoadDisplayRun;
    request.kind = 1;
    request.style = style;
    request.restartOptions = restart;
    request.left = request.top = request.width = request.height = kWinNotSet;
    DWORD code = 0;
    try {
      kelDisplay::openDocument(&form, &request);
    } catch (const kelexec::kelScriptFailure&) {
      lastMessage(&code);
    }
    kelDestroy(&form);
    return code;
  };
  EXPECT_EQ(DWORD(kErrBadWinStyle), raised(std::int32_t(kWinStyleModal), false, 2));
  EXPECT_EQ(DWORD(kErrBadWinStyle), raised(std::int32_t(0x00C00000), false, 2)) << "a title bar needs a dialog";
  // Through scripts: the answers and the bindings.
  const std::string decl = "var f Form r Record NAME String RESTARTOPTIONS SmallInt endRecord ok Logical endVar";
  auto play = [&](const std::string& body) { return ExecuteStringInternal(body.c_str(), decl.c_str()); };
  EXPECT_EQ(2, play("ok = f.open(" + literal(good) + ", WinStyleModal + WinStyleDialog)\r\n"
                    "if ok and f.isAssigned() then formReturn(2) return endIf formReturn(3)"));
  closeAll();
  EXPECT_EQ(4, play("r.RESTARTOPTIONS = 2 if not f.open(r) then formReturn(4) return endIf formReturn(5)")) << "no NAME";
  EXPECT_EQ(6, play("ok = f.open(" + literal(bad) + ")\r\n"
                    "if not ok and not f.isAssigned() then formReturn(6) return endIf formReturn(7)"))
      << "methods that do not compile";
  EXPECT_EQ(8, play("try r.NAME = " + literal(good) + " r.RESTARTOPTIONS = 5 f.open(r) formReturn(9) "
                    "onFail formReturn(8) endTry"))
      << "RESTARTOPTIONS 5 raises";
  EXPECT_EQ(10, play("if f.open(" + literal(good) + ") and f.isAssigned() and not f.isDesign() then formReturn(10) "
                     "return endIf formReturn(11)"));
  closeAll();
}

TEST_F(Displays, ExecuteStringInternalReturnsTheFormReturnValue) {
  EXPECT_EQ(7, ExecuteStringInternal("formReturn(7)", nullptr));
  EXPECT_EQ(leftOver, temporaryFiles());
}

TEST_F(Displays, PlayAnswersTheScriptsReturnValueAndAMissingScriptOnlyWarns) {
  const std::string played = saveScript("PLAYED", "formReturn(42)");
  EXPECT_EQ(42, ExecuteStringInternal(("formReturn(play(" + literal(played) + "))").c_str(), nullptr));
  // A name that is no script: the warning, and the caller goes on.
  EXPECT_EQ(3, ExecuteStringInternal(("play(" + literal(dir + "\\NOPE") + ") formReturn(3)").c_str(), nullptr));
  ClearErrorStack(app);
  EXPECT_EQ(kErrPlayNotFound, kelScriptPlay(nullptr, (dir + "\\NOPE").c_str()));
  EXPECT_EQ(0, kelScriptPlay(nullptr, played.c_str()));
}

TEST_F(Displays, ExecuteStringWrapsTheTextPlaysItAndLeavesNoTemporaryFile) {
  // The text and its declarations become the run method of a script played once.
  EXPECT_EQ(5, ExecuteStringInternal("formReturn(executeString(\"formReturn(5)\"))", nullptr));
  EXPECT_EQ(11, ExecuteStringInternal("k = 11 formReturn(k)", "var k SmallInt endVar"));
  EXPECT_EQ(9, ExecuteStringInternal("executeString(\"formReturn(\") formReturn(9)", nullptr))
      << "a text with a syntax error: its caller goes on";
  EXPECT_EQ(0, ExecuteStringInternal("formReturn(", nullptr));
  EXPECT_EQ(0, ExecuteStringInternal("formReturn(\"seven\")", nullptr)) << "a result that is no number answers 0";
  EXPECT_EQ(0, ExecuteStringInternal("s.run() formReturn(4)", "var s Script endVar")) << "a run-time error ends the text";
  ClearErrorStack(app);
  EXPECT_EQ(leftOver, temporaryFiles()) << "after success, a syntax error and a run-time error";
  // The wrapped source, byte for byte.
  const std::string target = dir + "\\WRAPPED";
  ASSERT_EQ(0, kelScriptCompileText(desk->window(), target.c_str(), "x = 1", "var x SmallInt endVar"));
  saved.push_back(target + ".ssl");
  UIManager* s = CreateDesignManager(desk->window(), (target + ".ssl").c_str(), 0, 4, 4, nullptr, nullptr);
  ASSERT_TRUE(s) << lastMessage();
  docs.push_back(s);
  const char* source = nullptr;
  ASSERT_EQ(0, dsvtGetSource(s, kEvRun, &source));
  EXPECT_STREQ("var x SmallInt endVar\r\nmethod run(var eventInfo Event)\r\nx = 1\r\nendmethod\r\n", source);
  // Played for a program outside, a text with a syntax error is not played; a script's own
  // executeString plays it (and the play reports the compile errors).
  kelAnyType r;
  kelInitAnyType(&r);
  app->flags |= APF_AUTOMATION_RUN;
  EXPECT_EQ(kErrSyntaxElsewhere, kelScriptExecuteString(&r, "formReturn(", nullptr));
  app->flags &= ~APF_AUTOMATION_RUN;
  EXPECT_EQ(kErrPlayNotFound, kelScriptExecuteString(&r, "formReturn(", nullptr)) << "played: it does not open";
  kelDestroy(&r);
  EXPECT_EQ(leftOver, temporaryFiles());
  ClearErrorStack(app);
}

// What a program outside gets back: the played text's or script's formReturn value in a VARIANT
// of the value's class (a SmallInt as VT_I2, a Currency as 1/10 000 units, dates as days since
// 30 December 1899 with the time of day as the fraction); a value of no such class gives
// VT_EMPTY.
TEST_F(Displays, PlayStringExAndRunScriptExHandTheReturnValueBackInAVariantOfItsClass) {
  struct Case {
    const char* text;
    VARTYPE vt;
    double number;  // the payload as a number (texts: 0)
  } cases[] = {
      {"formReturn(3)", VT_I2, 3},
      {"formReturn(70000)", VT_I4, 70000},
      {"formReturn(2.5)", VT_R8, 2.5},
      {"formReturn(True)", VT_BOOL, -1},
      {"formReturn(Currency(-12.34))", VT_CY, -123400},
      {"formReturn(Date(1, 1, 2000))", VT_DATE, 36526},
      {"formReturn(DateTime(Date(1, 2, 2000)))", VT_DATE, 36527},
      {"formReturn(Time(\"6:00:00 PM\"))", VT_DATE, 0.75},
      {"formReturn(Date(12, 30, 1899))", VT_DATE, 0},
      {"formReturn(\"abc\")", VT_BSTR, 0},
      {"var p Point endVar p = Point(1, 2) formReturn(p)", VT_EMPTY, 0},
  };
  for (const Case& c : cases) {
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(0u, PlayStringEx(app, c.text, nullptr, &v)) << c.text;
    EXPECT_EQ(c.vt, v.vt) << c.text << " " << lastMessage();
    switch (v.vt) {
      case VT_I2: EXPECT_EQ(c.number, v.iVal) << c.text; break;
      case VT_I4: EXPECT_EQ(c.number, v.lVal) << c.text; break;
      case VT_R8: EXPECT_EQ(c.number, v.dblVal) << c.text; break;
      case VT_BOOL: EXPECT_EQ(c.number, v.boolVal) << c.text; break;
      case VT_CY: EXPECT_EQ(LONGLONG(c.number), v.cyVal) << c.text; break;
      case VT_DATE: EXPECT_DOUBLE_EQ(c.number, v.date) << c.text; break;
      case VT_BSTR:
        ASSERT_TRUE(v.bstrVal);
        EXPECT_EQ(std::u16string(u"abc"), std::u16string(v.bstrVal)) << c.text;
        break;
      default: break;
    }
    VariantClear(&v);
  }
  // A saved script played by name hands back its value the same way.
  const std::string played = saveScript("OUTSIDE", "formReturn(Currency(2.5))");
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(0u, RunScriptEx(app, played.c_str(), &v));
  EXPECT_EQ(VT_CY, v.vt);
  EXPECT_EQ(25000, v.cyVal);
  VariantClear(&v);
  ClearErrorStack(app);
}

// The temporary script of executeString: every "__Q" file that appears in the private directory
// while a text is saved and played (the script and the save's own new copy of it) is a regular
// file of its owner alone, whatever the process's file-creation mask.
TEST_F(Displays, TheTemporaryScriptAndItsSavedCopiesAreTheOwnersAlone) {
  char probe[VNM_PATH_MAX + 1] = {};
  VNMuniquePrivName(AppGetDefaultSession(), "__Q", "SSL", probe, 0);
  std::string probeHost;
  ASSERT_TRUE(vrplat::HostPathOf(probe, probeHost));
  const std::string folder = probeHost.substr(0, probeHost.find_last_of('/'));
  auto listing = [&] {
    std::map<std::string, mode_t> modes;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d)) {
        struct stat st {};
        if (strncasecmp(e->d_name, "__Q", 3) == 0 && lstat((folder + "/" + e->d_name).c_str(), &st) == 0)
          modes[e->d_name] = st.st_mode;
      }
      closedir(d);
    }
    return modes;
  };
  const auto before = listing();
  const mode_t mask = umask(022);
  std::atomic<bool> stop{false};
  std::map<std::string, mode_t> seen;  // every mode each new name showed that was not owner-only
  std::set<std::string> names;
  std::thread watcher([&] {
    while (!stop) {
      for (const auto& [name, mode] : listing()) {
        if (before.count(name)) continue;
        names.insert(name);
        if (!S_ISREG(mode) || (mode & 077)) seen[name] = mode;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  EXPECT_EQ(5, ExecuteStringInternal("sleep(300) formReturn(5)", nullptr));
  stop = true;
  watcher.join();
  EXPECT_FALSE(names.empty()) << "the watcher saw the temporary script";
  for (const auto& [name, mode] : seen) ADD_FAILURE() << name << " mode " << std::oct << mode;
  umask(mask);
  ClearErrorStack(app);
  EXPECT_EQ(leftOver, temporaryFiles());
}

// The persistent cursor a script sets is its form's: kept with the cursor it shows, then
// cleared with the arrow.
TEST_F(Displays, APersistentCursorIsKeptByTheFormOfTheScriptUntilCleared) {
  EXPECT_EQ(3, ExecuteStringInternal("setMouseShape(MouseWait, True)\r\n"
                                     "if isMousePersistent() then n = 1 endIf\r\n"
                                     "setMouseShape(MouseIBeam, False)\r\n"
                                     "if not isMousePersistent() then n = n + 2 endIf\r\n"
                                     "formReturn(n)",
                                     "var n SmallInt endVar"));
  const kelDisplayServices* services = kelGetDisplayServices();
  ASSERT_TRUE(services && services->setPersistentCursor && services->persistentCursor);
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(d);
  docs.push_back(d);
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT), arrow = LoadCursorA(nullptr, IDC_ARROW);
  int on = -1;
  ASSERT_TRUE(services->setPersistentCursor(UIOhandle(d), 1, wait));
  EXPECT_TRUE(services->persistentCursor(UIOhandle(d), &on));
  EXPECT_EQ(1, on);
  EXPECT_EQ(wait, FMrecord(d)->run.arrowCursor) << "the cursor the form shows over itself";
  ASSERT_TRUE(services->setPersistentCursor(UIOhandle(d), 1, nullptr));
  EXPECT_EQ(wait, FMrecord(d)->run.arrowCursor) << "a set without a cursor keeps the form's";
  ASSERT_TRUE(services->setPersistentCursor(UIOhandle(d), 0, arrow));
  EXPECT_TRUE(services->persistentCursor(UIOhandle(d), &on));
  EXPECT_EQ(0, on);
  EXPECT_EQ(arrow, FMrecord(d)->run.arrowCursor);
  EXPECT_FALSE(services->persistentCursor(0, &on)) << "no form";
}

// An expert registered under a kind runs its document: a script is played to its end.
TEST_F(Displays, RunExpertPlaysTheExpertsScript) {
  const std::string mark = "Software\\VandrelTests\\ExpertRan" + std::to_string(GetCurrentProcessId());
  const std::string played = saveScript("EXPERT", "setRegistryValue(" + literal(mark) + ", \"ran\", \"yes\")");
  const std::string kinds = "Software\\VandrelTests\\Experts" + std::to_string(GetCurrentProcessId());
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (kinds + "\\09\\Mine\\Runner").c_str(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &k, nullptr));
  const std::string file = played + ".ssl";
  RegSetValueExA(k, "File Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()), DWORD(file.size() + 1));
  RegCloseKey(k);
  const std::string kind = literal(kinds + "\\??\\Mine");
  EXPECT_EQ(1, ExecuteStringInternal(("if runExpert(" + kind + ", \"Runner\") then formReturn(1) else formReturn(2) endIf").c_str(), nullptr))
      << lastMessage();
  char ran[8] = {};
  DWORD size = sizeof ran;
  HKEY m = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, mark.c_str(), 0, KEY_READ, &m)) << "the expert ran";
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(m, "ran", nullptr, nullptr, reinterpret_cast<BYTE*>(ran), &size));
  RegCloseKey(m);
  EXPECT_STREQ("yes", ran);
  EXPECT_EQ(2, ExecuteStringInternal(("if runExpert(" + kind + ", \"Nobody\") then formReturn(1) else formReturn(2) endIf").c_str(), nullptr))
      << "an expert without a file";
  ClearErrorStack(app);
  RegDeleteKeyA(HKEY_CURRENT_USER, mark.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, (kinds + "\\09\\Mine\\Runner").c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, (kinds + "\\09\\Mine").c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, (kinds + "\\09").c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, kinds.c_str());
}

TEST_F(Displays, ScriptRunOnAValueNotOpenRaises) {
  EXPECT_EQ(1, ExecuteStringInternal("var s Script endVar try s.run() formReturn(0) onFail formReturn(1) endTry", nullptr));
  ClearErrorStack(app);
}

TEST_F(Displays, AttachFindsADocumentByTitleAndSaveOutsideDesignRefuses) {
  const std::string orders = saveForm("ORDERS", {}, "Orders");
  const std::string decl = "var f Form g Form endVar";
  EXPECT_EQ(1, ExecuteStringInternal(("if f.open(" + literal(orders) + ") and g.attach(\"Orders *\") and g.isAssigned() "
                                      "then formReturn(1) return endIf formReturn(2)").c_str(), decl.c_str()));
  EXPECT_EQ(3, ExecuteStringInternal("if not g.attach(\"No such title\") and not g.isAssigned() then formReturn(3) "
                                     "return endIf formReturn(4)", decl.c_str()));
  EXPECT_EQ(5, ExecuteStringInternal(("if f.open(" + literal(orders) + ") and not f.save() then formReturn(5) return "
                                      "endIf formReturn(6)").c_str(), decl.c_str()))
      << "a running form is not saved (35005)";
  ClearErrorStack(app);
}

// The title a script gives its form: the form's own method titles it without a receiver, a Form
// value titles it afterwards; the document keeps it as its Title and its scripting environment
// keeps a copy; a title over 78 characters is refused with 35066 and the title stays.
TEST_F(Displays, AScriptTitlesItsFormAndATitleTooLongIsRefused) {
  const std::string orders =
      saveForm("TITLED", {{kEvOpen, "open", "method open(var eventInfo Event)\r\n  setTitle(\"Self titled\")\r\nendMethod"}});
  const std::string tooLong(79, 'x'), longest(78, 'y');
  const std::string script = "f.open(" + literal(orders) + ")\r\n"
                             "n = 0\r\n"
                             "if f.getTitle() = \"Self titled\" then n = n + 1 endIf\r\n"
                             "f.setTitle(\"" + longest + "\")\r\n"
                             "if f.getTitle() = \"" + longest + "\" then n = n + 2 endIf\r\n"
                             "f.setTitle(\"Order entry\")\r\n"
                             "f.setTitle(\"" + tooLong + "\")\r\n"
                             "if f.getTitle() = \"Order entry\" then n = n + 4 endIf\r\n"
                             "formReturn(n)";
  EXPECT_EQ(7, ExecuteStringInternal(script.c_str(), "var f Form n LongInt endVar")) << lastMessage();
  UIManager* form = formOnDesktop();
  ASSERT_NE(nullptr, form);
  ASSERT_TRUE(FMrecord(form)->title);
  EXPECT_STREQ("Order entry", FMrecord(form)->title);
  ASSERT_TRUE(DsvtDocumentOf(form)->environment);
  EXPECT_STREQ("Order entry", kelexec::kelEnvironmentTitle(DsvtDocumentOf(form)->environment));
  bool refused = false;
  for (const ErrorStackRecord* stack : {&app->errorStack, &app->prevErrorStack})
    for (LONG i = 0; i < stack->count; ++i) refused = refused || stack->entries[i].code == 35066u;
  EXPECT_TRUE(refused) << "the warning of the title too long";
  ClearErrorStack(app);
}

// A Menu a script builds becomes its form's menu bar, through setMenu (a form without scripts
// gets a scripting environment for it) or the form's own show:
// items numbered from 20000 in the order they were added, a pop-up copied under its entry and
// numbered on from there, texts found and removed without regard to case. A Menu without items
// is unassigned; the item limit refuses an item past it.
TEST_F(Displays, AScriptsMenuBecomesItsFormsMenuBar) {
  const std::string orders =
      saveForm("MENUED", {{kEvOpen, "open", "method open(var eventInfo Event)\r\nendMethod"}});
  const std::string script = "f.open(" + literal(orders) + ")\r\n"
                             "p.addText(\"Alpha\") p.addText(\"Beta\")\r\n"
                             "m.addText(\"File\") m.addPopUp(\"Edit\", p) m.addStaticText(\"Note\")\r\n"
                             "n = 0\r\n"
                             "if m.count() = 3 and m.contains(\"EDIT\") and m.isAssigned() then n = n + 1 endIf\r\n"
                             "m.remove(\"note\")\r\n"
                             "if m.count() = 2 and not m.contains(\"Note\") then n = n + 2 endIf\r\n"
                             "p.empty()\r\n"
                             "if p.count() = 0 and not p.isAssigned() and m.DataType() = \"Menu\" then n = n + 4 endIf\r\n"
                             "f.setMenu(m)\r\n"
                             "formReturn(n)";
  EXPECT_EQ(7, ExecuteStringInternal(script.c_str(), "var f Form m Menu p PopUpMenu n LongInt endVar")) << lastMessage();
  UIManager* form = formOnDesktop();
  ASSERT_NE(nullptr, form);
  ASSERT_TRUE(DsvtDocumentOf(form)->environment);
  HMENU bar = kelexec::kelGetMenu(DsvtDocumentOf(form)->environment);
  ASSERT_TRUE(bar) << "the form holds the menu bar's description";
  ASSERT_EQ(2, GetMenuItemCount(bar));
  char text[64] = {};
  GetMenuStringA(bar, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("File", text);
  EXPECT_EQ(20000u, GetMenuItemID(bar, 0));
  GetMenuStringA(bar, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("Edit", text);
  HMENU edit = GetSubMenu(bar, 1);
  ASSERT_TRUE(edit) << "the pop-up was copied before it was emptied";
  ASSERT_EQ(2, GetMenuItemCount(edit));
  GetMenuStringA(edit, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("Beta", text);
  EXPECT_EQ((std::vector<UINT>{20002, 20003}), (std::vector<UINT>{GetMenuItemID(edit, 0), GetMenuItemID(edit, 1)}));
  DestroyMenu(bar);
  ClearErrorStack(app);
  // A form without scripts gets a scripting environment to hold the menu bar.
  const std::string bare = saveForm("BARE", {});
  ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(bare) + ") m.addText(\"Plain\") f.setMenu(m) formReturn(1)").c_str(),
                                     "var f Form m Menu endVar"))
      << lastMessage();
  form = formOnDesktop("BARE");
  ASSERT_NE(nullptr, form);
  ASSERT_TRUE(DsvtDocumentOf(form)->environment);
  bar = kelexec::kelGetMenu(DsvtDocumentOf(form)->environment);
  ASSERT_TRUE(bar);
  GetMenuStringA(bar, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("Plain", text);
  DestroyMenu(bar);
  // A form's own method puts a Menu up with show.
  const std::string shown = saveForm("SHOWN", {{kEvOpen, "open", "method open(var eventInfo Event)\r\n"
                                                                  "  var s Menu endVar\r\n  s.addText(\"Only\")\r\n"
                                                                  "  s.show()\r\nendMethod"}});
  ASSERT_EQ(1, ExecuteStringInternal(("f.close() f.open(" + literal(shown) + ") formReturn(1)").c_str(),
                                     "var f Form endVar"))
      << lastMessage();
  form = formOnDesktop("SHOWN");
  ASSERT_NE(nullptr, form);
  bar = kelexec::kelGetMenu(DsvtDocumentOf(form)->environment);
  ASSERT_TRUE(bar);
  ASSERT_EQ(1, GetMenuItemCount(bar));
  GetMenuStringA(bar, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("Only", text);
  DestroyMenu(bar);
  // Whether a script stopped with the error given.
  const auto stopsWith = [&](const std::string& body, DWORD code) {
    ClearErrorStack(app);
    ExecuteStringInternal(body.c_str(), "var f Form m Menu n LongInt endVar");
    bool seen = false;
    for (const ErrorStackRecord* stack : {&app->errorStack, &app->prevErrorStack})
      for (LONG i = 0; i < stack->count; ++i) seen = seen || stack->entries[i].code == code;
    return seen;
  };
  EXPECT_TRUE(stopsWith("f.open(" + literal(orders) + ") f.setMenu(m)", 34832)) << "a Menu without items";
  EXPECT_TRUE(stopsWith("m.show()", 34832));
  EXPECT_TRUE(stopsWith("MenuSetLimit(6) for n from 1 to 7 m.addText(\"x\") endFor", 34897));
  EXPECT_EQ(6, ExecuteStringInternal("MenuSetLimit(6) for n from 1 to 8 try m.addText(\"x\") onFail endTry endFor "
                                     "MenuSetLimit(32) formReturn(m.count())",
                                     "var m Menu n LongInt endVar"));
  ClearErrorStack(app);
}

// A PopUpMenu a running form's method shows answers the text of the item the user chose (an item of a
// cascading pop-up included), or an empty text when the user chose none.
TEST_F(Displays, APopUpMenuAnswersTheItemChosen) {
  const std::string path = saveForm("POPPED", {{kEvAction, "action",
                                                "method action(var eventInfo ActionEvent)\r\n"
                                                "  var p PopUpMenu c PopUpMenu endVar\r\n"
                                                "  c.addText(\"Deep\")\r\n"
                                                "  p.addText(\"Red\") p.addText(\"Green\") p.addPopUp(\"More\", c)\r\n"
                                                "  msgInfo(\"chosen\", \"<\" + p.show() + \">\")\r\n"
                                                "  msgInfo(\"chosen\", \"<\" + p.show(100, 100) + \">\")\r\n"
                                                "  msgInfo(\"chosen\", \"<\" + p.show(-1, 100) + \">\")\r\n"
                                                "endMethod"}});
  namespace ui = vrplat::uidriver;
  ui::ClearPopupMenuRules();
  ui::AddPopupMenuRule(ui::ChooseText("Green"));
  ui::AddPopupMenuRule(ui::ChooseText("Deep"));
  ui::AddPopupMenuRule(ui::CancelMenu());
  EXPECT_EQ(1, ExecuteStringInternal(("f.open(" + literal(path) + ") formReturn(1)").c_str(), "var f Form endVar"))
      << lastMessage();
  UIManager* form = formOnDesktop("POPPED");
  ASSERT_NE(nullptr, form);
  vrplat::headless::TakeMessageBoxLog();
  FDMdoAction(form, form, kActDataNextRecord);
  std::vector<std::string> texts;
  for (const auto& m : vrplat::headless::TakeMessageBoxLog()) texts.push_back(m.text);
  EXPECT_EQ((std::vector<std::string>{"<Green>", "<Deep>", "<>"}), texts);
  ui::ClearPopupMenuRules();
  ClearErrorStack(app);
}

// The item-state procedures act on the desktop's current menu bar: by text (as the menu holds
// it, without regard to case, submenus searched) or by command id; an item not found reads 0.
TEST_F(Displays, AScriptSetsAndReadsTheStateOfTheDesktopsMenuItems) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 100, "&Open");
  AppendMenuA(file, MF_STRING, 101, "&Save");
  AppendMenuA(bar, MF_POPUP | MF_STRING, UINT_PTR(file), "&File");
  desk->answerMessage = [bar](UINT message, WPARAM wParam, LPARAM, LRESULT* answer) {
    if (message != WM_CHANGEMENU || wParam != 4) return false;
    *answer = reinterpret_cast<LRESULT>(bar);
    return true;
  };
  const auto run = [](const std::string& text) { return ExecuteStringInternal(text.c_str(), ""); };
  ClearErrorStack(app);
  // Checked and grayed: MenuChecked, MenuGrayed, MenuNotHilited and MenuEnabled read back.
  EXPECT_EQ(1185, run("setMenuChoiceAttribute(\"&OPEN\", 33) formReturn(getMenuChoiceAttribute(\"&Open\"))"))
      << lastMessage();
  // Disabled: MenuNotGrayed, MenuDisabled, MenuNotChecked and MenuNotHilited.
  EXPECT_EQ(1106, run("setMenuChoiceAttributeById(101, 64) formReturn(getMenuChoiceAttributeById(101))"));
  EXPECT_EQ(0, run("formReturn(getMenuChoiceAttribute(\"Nowhere\"))"));
  EXPECT_EQ(1170, run("setMenuChoiceAttributeById(100, 18) formReturn(getMenuChoiceAttributeById(100))"));
  desk->answerMessage = nullptr;
  EXPECT_TRUE(GetMenuState(file, 100, MF_BYCOMMAND) == MF_ENABLED) << "the menu itself carries the states";
  DestroyMenu(bar);
}

// The windows of a script's forms: placed and sized in twips (a form relative to the desktop's
// document area, a dialog on the screen), maximized, minimized, hidden and shown, their handles
// and file names; a position that is not assigned raises 34832, one that does not convert does
// nothing; a form opened maximized is shown maximized when it is minimized; bringToTop does
// nothing while a dialog box of the desktop is up.
TEST_F(Displays, AScriptPlacesSizesAndShowsItsFormsWindows) {
  const std::string placed = saveForm("PLACED", {}, "Placed");
  // A dialog answers screen coordinates.
  const std::string dialog = saveForm("DIALOGED", {});
  const long dialogAt = ExecuteStringInternal(("if not f.open(" + literal(dialog) + ", WinStyleDialog) then formReturn(-1) "
                                               "endIf f.setPosition(2880, 1440, 4320, 2880) f.getPosition(x, y, w, h) "
                                               "formReturn(x + y * 10000)").c_str(),
                                              "var f Form x, y, w, h LongInt endVar");
  // The dialog is a window of its own, outside the desktop.
  UIManager* dialogForm = nullptr;
  static const WNDENUMPROC match = [](HWND w, LPARAM found) {
    char cls[32] = {};
    GetClassNameA(w, cls, int(sizeof cls));
    UIManager* d = std::strcmp(cls, "RT-FormMgr32") == 0 ? FDMdocumentOfWindow(w) : nullptr;
    const char* name = d ? static_cast<FormDocument*>(static_cast<UIObject*>(d))->fileName : nullptr;
    if (name && std::strstr(name, "DIALOGED")) *reinterpret_cast<UIManager**>(found) = d;
    return TRUE;
  };
  EnumWindows([](HWND w, LPARAM found) {
    match(w, found);
    EnumChildWindows(w, match, found);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&dialogForm));
  ASSERT_NE(nullptr, dialogForm) << dialogAt;
  ASSERT_TRUE(FMrecord(dialogForm)->windowState & 0x1000) << "opened as a dialog";
  RECT rc{};
  GetWindowRect(FMrecord(dialogForm)->frame ? FMrecord(dialogForm)->frame : dialogForm->window, &rc);
  EXPECT_EQ(rc.left * 15 + rc.top * 15 * 10000, dialogAt);
  EXPECT_EQ(2880 + 1440 * 10000, dialogAt);
  ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(placed) + ") formReturn(1)").c_str(), "var f Form endVar"))
      << lastMessage();
  UIManager* form = formOnDesktop("PLACED");
  ASSERT_NE(nullptr, form);
  // The test desktop is hidden: shown, its forms' windows are visible.
  ShowWindow(desk->window(), SW_SHOW);
  HWND frame = FMrecord(form)->frame ? FMrecord(form)->frame : form->window;
  const auto run = [](const std::string& body) {
    return ExecuteStringInternal(("f.attach(\"Placed\")\r\n" + body).c_str(),
                                 "var f Form x, y, w, h LongInt v AnyType n LongInt endVar");
  };
  // 96 pixels to the inch: 1440 twips are 96 pixels.
  ASSERT_EQ(1, run("f.setPosition(1440, 720, 4320, \"2880\") formReturn(1)")) << lastMessage();
  GetWindowRect(frame, &rc);
  POINT corner{rc.left, rc.top};
  ScreenToClient(desk->mdiClient(), &corner);
  EXPECT_EQ((std::vector<long>{96, 48, 288, 192}), (std::vector<long>{corner.x, corner.y, rc.right - rc.left, rc.bottom - rc.top}));
  EXPECT_EQ(1440 + 720 * 10 + 4320 * 100 + 2880 * 1000,
            run("f.getPosition(x, y, w, h) formReturn(x + y * 10 + w * 100 + h * 1000)"));
  // A value that is not assigned raises 34832; one that is not a number moves nothing.
  EXPECT_EQ(34832 - 65536,
            run("try f.setPosition(v, 0, 100, 100) onFail formReturn(errorCode()) return endTry formReturn(0)"));
  ASSERT_EQ(1, run("f.setPosition(0, 0, \"wide\", 1000) formReturn(1)"));
  RECT same{};
  GetWindowRect(frame, &same);
  EXPECT_TRUE(EqualRect(&rc, &same)) << "a value that does not convert moves nothing";
  // Maximized, then placed: the window is restored before it moves.
  EXPECT_EQ(3, run("f.maximize() n = 0 if f.isMaximized() then n = 1 endIf "
                   "f.setPosition(1440, 720, 4320, 2880) if not f.isMaximized() then n = n + 2 endIf formReturn(n)"));
  EXPECT_FALSE(IsZoomed(frame));
  // Minimized: isIconic and isMinimized agree.
  EXPECT_EQ(3, run("f.minimize() n = 0 if f.isIconic() then n = 1 endIf if f.isMinimized() then n = n + 2 endIf "
                   "formReturn(n)"));
  EXPECT_TRUE(IsIconic(frame));
  // Hidden and shown again.
  EXPECT_EQ(3, run("f.hide() n = 0 if not f.isVisible() then n = 1 endIf f.show() "
                   "if f.isVisible() and not f.isIconic() then n = n + 2 endIf formReturn(n)"));
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_FALSE(IsIconic(frame));
  // bringToTop does nothing while a dialog box of the desktop is up; else it shows a hidden form.
  ASSERT_EQ(1, run("f.hide() formReturn(1)"));
  app->flags |= APF_MODAL;
  EXPECT_EQ(1, run("f.bringToTop() formReturn(1)"));
  app->flags &= ~DWORD(APF_MODAL);
  EXPECT_FALSE(IsWindowVisible(frame));
  EXPECT_EQ(1, run("f.bringToTop() formReturn(1)"));
  EXPECT_TRUE(IsWindowVisible(frame));
  // Opened maximized, a minimize shows it maximized.
  const std::string big = saveForm("BIG", {}, "Big");
  EXPECT_EQ(1, ExecuteStringInternal(("if not f.open(" + literal(big) + ", WinStyleDefault + WinStyleMaximize) then "
                                      "formReturn(-1) return endIf f.minimize() if f.isMaximized() and not "
                                      "f.isMinimized() then formReturn(1) return endIf formReturn(0)")
                                         .c_str(),
                                     "var f Form endVar"))
      << lastMessage();
  // The handles and the file name.
  EXPECT_EQ(long(HandleToLong(frame)), run("formReturn(f.windowHandle())"));
  EXPECT_EQ(long(HandleToLong(form->window)), run("formReturn(f.windowClientHandle())"));
  const std::string fileName = static_cast<FormDocument*>(static_cast<UIObject*>(form))->fileName;
  EXPECT_EQ(long(fileName.find("layoutrt_display") + 1), run("formReturn(f.getFileName().search(\"layoutrt_display\"))"))
      << fileName;
  EXPECT_EQ(long(fileName.size()), run("formReturn(f.getFileName().size())"));
  ShowWindow(desk->window(), SW_HIDE);
  ClearErrorStack(app);
}

// A form's icon from an icon file becomes its window class's icon; a file without icons warns
// 35063 with its name, and both answer True.
TEST_F(Displays, AScriptSetsItsFormsIconFromAnIconFile) {
  const std::string path = saveForm("ICONED", {}, "Iconed");
  ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(path) + ") formReturn(1)").c_str(), "var f Form endVar"))
      << lastMessage();
  UIManager* form = formOnDesktop("ICONED");
  ASSERT_NE(nullptr, form);
  HWND frame = FMrecord(form)->frame ? FMrecord(form)->frame : form->window;
  // One 16 x 16 image of 32 bits a pixel, its mask after the pixels.
  constexpr DWORD kImage = 40 + 16 * 16 * 4 + 16 * 4;
  std::vector<BYTE> ico(6 + 16 + kImage, 0);
  ico[2] = 1;
  ico[4] = 1;
  ico[6] = ico[7] = 16;
  ico[10] = 1;
  ico[12] = 32;
  ico[14] = BYTE(kImage & 0xFF);
  ico[15] = BYTE(kImage >> 8);
  ico[18] = 22;
  BYTE* header = &ico[22];
  header[0] = 40;
  header[4] = 16;
  header[8] = 32;
  header[12] = 1;
  header[14] = 32;
  const std::string iconPath = dir + "\\FORM.ICO", textPath = dir + "\\PLAIN.TXT";
  for (const auto& [file, bytes] : {std::pair{iconPath, ico}, std::pair{textPath, std::vector<BYTE>{'n', 'o'}}}) {
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
    saved.push_back(file);
  }
  const ULONG_PTR before = GetClassLongPtrA(frame, GCLP_HICON);
  ClearErrorStack(app);
  EXPECT_EQ(1, ExecuteStringInternal(("f.attach(\"Iconed\") if f.setIcon(" + literal(textPath) +
                                      ") then formReturn(1) return endIf formReturn(0)").c_str(),
                                     "var f Form endVar"));
  EXPECT_TRUE(logged(35063)) << "a file without icons";
  EXPECT_EQ(before, GetClassLongPtrA(frame, GCLP_HICON));
  EXPECT_EQ(1, ExecuteStringInternal(("f.attach(\"Iconed\") if f.setIcon(" + literal(iconPath) +
                                      ", 0) then formReturn(1) return endIf formReturn(0)").c_str(),
                                     "var f Form endVar"))
      << lastMessage();
  const ULONG_PTR after = GetClassLongPtrA(frame, GCLP_HICON);
  EXPECT_NE(before, after);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(after), &info));
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  ClearErrorStack(app);
}

// The desktop's standard toolbar asked for by name from a form's own method; a form's page
// turned (page 0 turns none), a page number that is not assigned raising 34832.
TEST_F(Displays, AFormAsksForTheDesktopsToolbarAndTurnsToAssignedPagesOnly) {
  const std::string path = saveForm("ACTED", {{kEvOpen, "open",
                                               "method open(var eventInfo Event)\r\n"
                                               "  hideToolBar() showSpeedBar()\r\n"
                                               "  msgInfo(\"bar\", String(isToolBarShowing()))\r\n"
                                               "endMethod"},
                                              {kEvAction, "action",
                                               "method action(var eventInfo ActionEvent)\r\n"
                                               "  msgInfo(\"acted\", String(eventInfo.id() = DataNextRecord))\r\n"
                                               "endMethod"}},
                                    "Acted");
  std::vector<std::pair<WPARAM, std::string>> asked;
  desk->answerMessage = [&asked](UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
    if (message != WM_SCRIPTTOOLBAR) return false;
    if (wParam == 0) {
      void* const* words = reinterpret_cast<void* const*>(lParam);
      *static_cast<std::int32_t*>(words[0]) = 1;
      asked.emplace_back(wParam, static_cast<const char*>(words[1]));
    } else {
      asked.emplace_back(wParam, reinterpret_cast<const char*>(lParam));
    }
    return true;
  };
  vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(path) + ") formReturn(1)").c_str(), "var f Form endVar"))
      << lastMessage();
  desk->answerMessage = nullptr;
  EXPECT_EQ((std::vector<std::pair<WPARAM, std::string>>{{2, "Standard"}, {1, "Standard"}, {0, "Standard"}}), asked);
  EXPECT_EQ(1, ExecuteStringInternal("f.attach(\"Acted\") f.MoveToPage(0) if f.MoveToPage(1) then formReturn(1) return "
                                     "endIf formReturn(0)",
                                     "var f Form endVar"));
  EXPECT_EQ(34832 - 65536,
            ExecuteStringInternal("try f.attach(\"Acted\") f.MoveToPage(n) onFail formReturn(errorCode()) endTry",
                                  "var f Form n SmallInt endVar"));
  // An action sent to the whole form reaches the form's own action method.
  EXPECT_EQ(1, ExecuteStringInternal("try f.attach(\"Acted\") f.action(DataNextRecord) onFail formReturn(errorCode()) "
                                     "return endTry formReturn(1)",
                                     "var f Form endVar"));
  std::vector<std::string> texts;
  for (const auto& m : vrplat::headless::TakeMessageBoxLog()) texts.push_back(m.text);
  EXPECT_EQ((std::vector<std::string>{"True", "True"}), texts);
  ClearErrorStack(app);
}

// An Application value stands for the desktop window: its handles, its place and size in twips,
// its title and its window states.
TEST_F(Displays, AnApplicationValueMovesTitlesAndShowsTheDesktopWindow) {
  HWND window = desk->window();
  const auto handle = [](HWND w) { return long(std::int32_t(HandleToLong(w))); };
  EXPECT_EQ(handle(window), ExecuteStringInternal("formReturn(a.windowHandle())", "var a Application endVar"));
  EXPECT_EQ(handle(desk->mdiClient()),
            ExecuteStringInternal("formReturn(a.windowClientHandle())", "var a Application endVar"));
  EXPECT_NE(handle(window), handle(desk->mdiClient()));

  ShowWindow(window, SW_SHOWNORMAL);
  EXPECT_EQ(1, ExecuteStringInternal("a.setPosition(1440, 720, 7200, 5760)\r\n"
                                     "a.getPosition(x, y, w, h)\r\n"
                                     "if abs(x - 1440) > 15 or abs(y - 720) > 15 or abs(w - 7200) > 15 or "
                                     "abs(h - 5760) > 15 then formReturn(0) return endIf formReturn(1)",
                                     "var a Application x, y, w, h LongInt endVar"));
  RECT r{};
  GetWindowRect(window, &r);
  HDC dc = GetDC(window);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(window, dc);
  EXPECT_EQ(dpi, r.left) << "an inch from the screen's left edge";

  const std::string title78(78, 'T');
  ClearErrorStack(app);
  ExecuteStringInternal(("a.setTitle(\"" + title78 + "\")").c_str(), "var a Application endVar");
  char text[200] = {};
  GetWindowTextA(window, text, sizeof text);
  EXPECT_EQ(title78, text);
  ExecuteStringInternal(("a.setTitle(\"" + title78 + "U\")").c_str(), "var a Application endVar");
  GetWindowTextA(window, text, sizeof text);
  EXPECT_EQ(title78, text) << "79 characters change nothing";
  EXPECT_TRUE(logged(35066));
  ClearErrorStack(app);
  EXPECT_EQ(1, ExecuteStringInternal(("if a.getTitle() = \"" + title78 + "\" then formReturn(1) return endIf formReturn(0)").c_str(),
                                     "var a Application endVar"));

  // show leaves a maximized window maximized and restores a minimized one; isIconic and
  // isMinimized agree.
  ExecuteStringInternal("a.maximize() a.show()", "var a Application endVar");
  EXPECT_TRUE(IsZoomed(window));
  EXPECT_EQ(1, ExecuteStringInternal("formReturn(iif(a.isMaximized() and a.isVisible(), 1, 0))",
                                     "var a Application endVar"));
  ShowWindow(window, SW_RESTORE);
  ExecuteStringInternal("a.minimize()", "var a Application endVar");
  EXPECT_TRUE(IsIconic(window));
  EXPECT_EQ(1, ExecuteStringInternal("formReturn(iif(a.isIconic() and a.isMinimized(), 1, 0))",
                                     "var a Application endVar"));
  ExecuteStringInternal("a.show()", "var a Application endVar");
  EXPECT_FALSE(IsIconic(window));
  EXPECT_FALSE(IsZoomed(window));
  ExecuteStringInternal("a.hide()", "var a Application endVar");
  EXPECT_FALSE(IsWindowVisible(window));
  ExecuteStringInternal("a.show()", "var a Application endVar");
  EXPECT_TRUE(IsWindowVisible(window));
}

// A form's style sheet: the default name without one, a sheet saved and loaded back by its name
// without extension, refused names; the prototypes of the design tools' classes read and
// changed, a tool without a prototype refused.
TEST_F(Displays, AScriptSavesAndLoadsItsFormsStyleSheetAndChangesAPrototype) {
  const std::string path = saveForm("STYLED", {}, "Styled");
  const std::string sheet = dir + "\\SHEET";
  saved.push_back(sheet + ".ft");
  ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(path) + ") formReturn(1)").c_str(), "var f Form endVar"));
  EXPECT_EQ(1, ExecuteStringInternal("f.attach(\"Styled\") formReturn(iif(f.getStyleSheet() = \"VUDOZUV.AD\", 1, 0))",
                                     "var f Form endVar"));
  ClearErrorStack(app);
  EXPECT_EQ(0, ExecuteStringInternal(("f.attach(\"Styled\") formReturn(iif(f.setStyleSheet(" + literal(dir + "\\x.txt") +
                                      "), 1, 0))").c_str(),
                                     "var f Form endVar"));
  EXPECT_TRUE(logged(35012));
  ClearErrorStack(app);
  EXPECT_EQ(0, ExecuteStringInternal(("f.attach(\"Styled\") formReturn(iif(f.setStyleSheet(" + literal(dir + "\\NONE") +
                                      "), 1, 0))").c_str(),
                                     "var f Form endVar"));
  EXPECT_TRUE(logged(35063));
  ClearErrorStack(app);

  // The prototype of the Multirecord class is RecordTool's, apart from the Box's.
  EXPECT_EQ(1, ExecuteStringInternal("f.attach(\"Styled\")\r\n"
                                     "if not f.setProtoProperty(RecordTool, \"color\", Red) then formReturn(2) return endIf\r\n"
                                     "if f.getProtoProperty(RecordTool, \"color\") <> Red then formReturn(3) return endIf\r\n"
                                     "if f.getProtoProperty(BoxTool, \"color\") = Red then formReturn(4) return endIf\r\n"
                                     "formReturn(1)",
                                     "var f Form endVar"))
      << lastMessage();
  for (const char* code : {"try f.attach(\"Styled\") f.getProtoProperty(SelectionTool, \"color\") onFail "
                           "formReturn(errorCode()) return endTry formReturn(0)",
                           "try f.attach(\"Styled\") f.selectCurrentTool(13) onFail formReturn(errorCode()) return endTry "
                           "formReturn(0)"})
    EXPECT_EQ(34871 - 65536, ExecuteStringInternal(code, "var f Form endVar")) << code;

  // Saved, refused over an existing file without overwrite, and loaded by the name alone.
  EXPECT_EQ(1, ExecuteStringInternal(("f.attach(\"Styled\") formReturn(iif(f.saveStyleSheet(" + literal(sheet) +
                                      ", True), 1, 0))").c_str(),
                                     "var f Form endVar"))
      << lastMessage();
  ClearErrorStack(app);
  EXPECT_EQ(0, ExecuteStringInternal(("f.attach(\"Styled\") formReturn(iif(f.saveStyleSheet(" + literal(sheet + ".ft") +
                                      ", False), 1, 0))").c_str(),
                                     "var f Form endVar"));
  EXPECT_TRUE(logged(34876));
  ClearErrorStack(app);
  EXPECT_EQ(1, ExecuteStringInternal(("f.attach(\"Styled\") if not f.setStyleSheet(" + literal(sheet) +
                                      ") then formReturn(0) return endIf s = f.getStyleSheet() "
                                      "formReturn(iif(s.upper().search(\"SHEET.FT\") > 0, 1, 0))").c_str(),
                                     "var f Form s String endVar"))
      << lastMessage();
  ClearErrorStack(app);
}

// The compile-with-debug option of a form and a library (a Script value shares the Form's
// routines): set and cleared through the value, the document then needing a compile and the desktop's item checked or not; a value that
// is no Logical changes nothing; a Form or Library that designates no document raises 34995.
TEST_F(Displays, CompileWithDebugIsTheDocumentsOptionAndChecksTheDesktopsItem) {
  const std::string path = saveForm("DEBUGGED", {}, "Debugged");
  ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(path) + ") formReturn(1)").c_str(), "var f Form endVar"));
  constexpr UINT kItem = 15184;
  EXPECT_EQ(0, ExecuteStringInternal("f.attach(\"Debugged\") formReturn(iif(f.isCompileWithDebug(), 1, 0))",
                                     "var f Form endVar"));
  EXPECT_EQ(1, ExecuteStringInternal("f.attach(\"Debugged\") formReturn(iif(f.setCompileWithDebug(True) and "
                                     "f.isCompileWithDebug(), 1, 0))",
                                     "var f Form endVar"))
      << lastMessage();
  EXPECT_EQ(DWORD(MF_CHECKED), GetMenuFlag(kItem));
  UIManager* form = formOnDesktop("DEBUGGED");
  ASSERT_TRUE(form);
  EXPECT_TRUE(FMcompileWithDebug(form));
  EXPECT_TRUE(FMrecord(form)->state & kFMStNeedsCompile);
  EXPECT_EQ(1, ExecuteStringInternal("f.attach(\"Debugged\") f.setCompileWithDebug(\"maybe\") "
                                     "formReturn(iif(f.isCompileWithDebug(), 1, 0))",
                                     "var f Form endVar"));
  ClearErrorStack(app);
  EXPECT_EQ(0, ExecuteStringInternal("f.attach(\"Debugged\") f.setCompileWithDebug(False) "
                                     "formReturn(iif(f.isCompileWithDebug(), 1, 0))",
                                     "var f Form endVar"));
  EXPECT_EQ(0u, GetMenuFlag(kItem));

  EXPECT_EQ(1, ExecuteStringInternal("lib.create() formReturn(iif(not lib.isCompileWithDebug() and "
                                     "lib.setCompileWithDebug(True) and lib.isCompileWithDebug(), 1, 0))",
                                     "var lib Library endVar"))
      << lastMessage();
  for (const char* code : {"try f.setCompileWithDebug(True) onFail formReturn(errorCode()) return endTry formReturn(0)",
                           "try lib.setCompileWithDebug(True) onFail formReturn(errorCode()) return endTry formReturn(0)"})
    EXPECT_EQ(34995 - 65536, ExecuteStringInternal(code, "var f Form lib Library endVar")) << code;
  ClearErrorStack(app);
}

// A form that empties the desktop's "Standard" toolbar asks for its form's toolbar no more;
// emptying another toolbar leaves that as it was.
TEST_F(Displays, EmptyingTheStandardToolbarInhibitsTheFormsToolbar) {
  // A desktop with the toolbars "Standard" (id 8) and "Other" (id 9).
  desk->answerMessage = [](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
    if (message != WM_SCRIPTTOOLBAR) return false;
    *answer = 0;
    if (wParam == deskproto::kToolbarIdFromName) {
      const auto* q = reinterpret_cast<const deskproto::IdFromName*>(lParam);
      const std::uint32_t id = std::strcmp(q->name, "Standard") == 0 ? 8 : std::strcmp(q->name, "Other") == 0 ? 9 : 0;
      if (id) *q->id = id;
      *answer = id != 0;
    } else if (wParam == deskproto::kToolbarNameFromId) {
      const auto* q = reinterpret_cast<const deskproto::NameFromId*>(lParam);
      const char* name = *q->id == 8 ? "Standard" : *q->id == 9 ? "Other" : nullptr;
      if (name) std::snprintf(q->buffer, q->size, "%s", name);
      *answer = name != nullptr;
    } else if (wParam == deskproto::kToolbarEmpty) {
      *answer = 1;
    }
    return true;
  };
  for (const char* toolbar : {"Other", "Standard"}) {
    const std::string name = std::string("EMPTIES") + toolbar;
    const std::string path =
        saveForm(name.c_str(),
                 {{kEvOpen, "open",
                   std::string("method open(var eventInfo Event)\r\n  var t Toolbar endVar\r\n  t.attach(\"") + toolbar +
                       "\") t.empty()\r\nendMethod"}},
                 name.c_str());
    ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(path) + ") formReturn(1)").c_str(), "var f Form endVar"))
        << lastMessage();
    UIManager* d = formOnDesktop(name.c_str());
    ASSERT_TRUE(d && DsvtDocumentOf(d) && DsvtDocumentOf(d)->environment);
    EXPECT_EQ(std::strcmp(toolbar, "Standard") == 0 ? 1 : 0,
              kelexec::kelIsToolbarInhibited(DsvtDocumentOf(d)->environment))
        << toolbar;
  }
  desk->answerMessage = nullptr;
}

// The selected objects of a form: read as their full names and as UIObject values bound to them,
// and deselected through those values.
TEST_F(Displays, AScriptSelectsObjectsOfItsFormAndReadsThemBack) {
  UIManager* f = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(f);
  UIObject* page = add(f, "Page", "Page1");
  add(page, "Box", "Box1");
  add(page, "Box", "Box2");
  std::free(FMrecord(f)->title);
  FMrecord(f)->title = strdup("Picked");
  const std::string path = dir + "\\PICKED";
  FMsetDocumentPath(f, path.c_str(), path.c_str());
  ASSERT_EQ(1, SaveDesign(f, 1)) << lastMessage();
  UIOdestroy(f);
  saved.push_back(path + ".fsl");
  ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(path) + ") formReturn(1)").c_str(), "var f Form endVar"));
  UIManager* d = formOnDesktop("PICKED");
  ASSERT_TRUE(d);
  UIObject* box2 = nullptr;
  for (UIObject* p : children(d))
    for (UIObject* o : children(p))
      if (nameOf(o) == "Box2") box2 = o;
  ASSERT_TRUE(box2);
  static_cast<FormObj*>(box2)->selectState |= 0x1;  // the user selected it
  EXPECT_EQ(1, ExecuteStringInternal("f.attach(\"Picked\")\r\n"
                                     "n = f.getSelectedObjects(names)\r\n"
                                     "m = f.getSelectedObjects(bound)\r\n"
                                     "if n <> 1 or m <> 1 or names[1].search(\"Box2\") = 0 then formReturn(0) return endIf\r\n"
                                     "f.setSelectedObjects(bound, False)\r\n"
                                     "formReturn(iif(f.getSelectedObjects(names) = 0 and names.size() = 0, 1, 0))",
                                     "var f Form bound Array[] UIObject names Array[] String n, m SmallInt endVar"))
      << lastMessage() << kelCompileTimes()->ErrorMessage;
  EXPECT_EQ(0u, static_cast<FormObj*>(box2)->selectState & 0x1) << "deselected through its value";
}

// Waiting.
HWND gWaited = nullptr;
UINT_PTR gStep = 0;
// Ends the wait of the test's script: the first tick makes the waited-on form return 42 from a
// method of its own, the second closes it.
LRESULT CALLBACK tickProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    KillTimer(window, wParam);
    HWND form = nullptr;
    EnumChildWindows(GetParent(window), [](HWND w, LPARAM found) {
      char cls[32] = {};
      GetClassNameA(w, cls, int(sizeof cls));
      if (std::strcmp(cls, "RT-FormMgr32") == 0 && FDMdocumentOfWindow(w)) *reinterpret_cast<HWND*>(found) = w;
      return TRUE;
    }, reinterpret_cast<LPARAM>(&form));
    if (UIManager* d = FDMdocumentOfWindow(form)) {
      if (wParam == 1) FDMdoAction(d, d, kActDataNextRecord);
      if (wParam == 2) {
        // The user closes it (on the test desktop the window goes with its document).
        SendMessageA(form, WM_COMMAND, 7522, 0);
        if (IsWindow(form)) DestroyWindow(form);
      }
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Displays, WaitAnswersWhatFormReturnGaveAndASecondWaitFalse) {
  const std::string waited = saveForm("WAITED", {{kEvAction, "action",
                                                  "method action(var eventInfo ActionEvent)\r\n"
                                                  "  var c Form endVar\r\n"
                                                  "  if formCaller(c) then formReturn(42) endIf\r\n"
                                                  "endMethod"}});
  testsupport::TopWindows helpers("DisplayTestTicks", tickProc);
  HWND ticks = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(ticks);
  SetTimer(ticks, 1, 300, nullptr);
  SetTimer(ticks, 2, 900, nullptr);
  const std::string text = "if f.open(" + literal(waited) + ") then\r\n"
                           "  x = f.wait()\r\n"
                           "  y = f.wait()\r\n"
                           "  if x = 42 and y = False then formReturn(1) return endIf\r\n"
                           "  formReturn(2) return\r\n"
                           "endIf\r\nformReturn(3)";
  EXPECT_EQ(1, ExecuteStringInternal(text.c_str(), "var f Form x AnyType y AnyType endVar"));
  DestroyWindow(ticks);
  ClearErrorStack(app);
}

// Closes the first form that opens after the script that posted the first WM_USER + 2, as the
// user would; until one opens the message is posted again.
UIManager* gScriptDocument = nullptr;
int gCloserPosts = 0;
LRESULT CALLBACK closeNewFormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 2) {
    HWND form = nullptr;
    EnumChildWindows(GetParent(window), [](HWND w, LPARAM found) {
      char cls[32] = {};
      GetClassNameA(w, cls, int(sizeof cls));
      if (std::strcmp(cls, "RT-FormMgr32") != 0) return TRUE;
      UIManager* d = FDMdocumentOfWindow(w);
      if (d && !gScriptDocument) gScriptDocument = d;
      if (d && d != gScriptDocument) *reinterpret_cast<HWND*>(found) = w;
      return TRUE;
    }, reinterpret_cast<LPARAM>(&form));
    if (form) {
      SendMessageA(form, WM_COMMAND, 7522, 0);
      if (IsWindow(form)) DestroyWindow(form);
    } else if (++gCloserPosts < 100000) {
      PostMessageA(window, WM_USER + 2, 0, 0);
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A close that reaches the new form while the open lets messages through (the user closing it
// at once) leaves the open answering False, not using the form that went.
TEST_F(Displays, AFormClosedWhileItOpensLeavesTheOpenFalse) {
  const std::string closed = saveForm("GONE", {});
  testsupport::TopWindows helpers("DisplayTestCloser", closeNewFormProc);
  HWND closer = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(closer);
  PostMessageA(closer, WM_USER + 2, 0, 0);
  const std::string text = "try\r\n  if f.open(" + literal(closed) + ") then formReturn(1) return endIf\r\n"
                           "onFail\r\n  formReturn(4) return\r\nendTry\r\nformReturn(3)";
  EXPECT_EQ(3, ExecuteStringInternal(text.c_str(), "var f Form endVar"));
  DestroyWindow(closer);
  ClearErrorStack(app);
}

TEST_F(Displays, ClosingTheCallerWhileItWaitsRaises) {
  const std::string waited = saveForm("CLOSER", {{kEvAction, "action",
                                                  "method action(var eventInfo ActionEvent)\r\n"
                                                  "  var c Form endVar\r\n"
                                                  "  if formCaller(c) then\r\n"
                                                  "    try c.close() formReturn(1) onFail formReturn(2) endTry\r\n"
                                                  "  endIf\r\n"
                                                  "endMethod"}});
  testsupport::TopWindows helpers("DisplayTestTicks", tickProc);
  HWND ticks = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(ticks);
  SetTimer(ticks, 1, 300, nullptr);
  const std::string text = "if f.open(" + literal(waited) + ") then x = f.wait() f.close() formReturn(x) return endIf\r\n"
                           "formReturn(3)";
  EXPECT_EQ(2, ExecuteStringInternal(text.c_str(), "var f Form x AnyType endVar")) << "35000 raised in the waited-on form";
  DestroyWindow(ticks);
  ClearErrorStack(app);
}

// The end of a wait comes only from the waited-on form: a 7372 from another form (the inner form
// of a nested wait) leaves it waiting.
HWND gCaller = nullptr, gWaitedOn = nullptr, gOther = nullptr;
int gStillWaiting = -1;
LRESULT CALLBACK relayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 1) {
    kelWaitRecord* r = kelWaitRecordOf(gCaller);
    gStillWaiting = r ? int(r->waiting) : -2;
    PostMessageA(gCaller, kFDMEndModalWait, reinterpret_cast<WPARAM>(gWaitedOn), 0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Displays, OnlyTheWaitedOnFormEndsTheWait) {
  auto make = [&] {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    docs.push_back(d);
    EXPECT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
    return d;
  };
  UIManager *a = make(), *b = make(), *c = make();
  gCaller = a->window;
  gWaitedOn = b->window;
  gOther = c->window;
  testsupport::TopWindows helpers("DisplayTestRelay", relayProc);
  HWND relay = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  kelDisplay form;
  kelInitDisplayFrom(&form, kelClassForm, UIOhandle(b));
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  kelexec::kelSetSelf(UIOhandle(a));
  PostMessageA(gCaller, kFDMEndModalWait, reinterpret_cast<WPARAM>(gOther), 0);
  PostMessageA(relay, WM_USER + 1, 0, 0);
  kelDisplay::waitFor(&form);
  kelexec::kelRestoreEnv(&saved);
  EXPECT_EQ(1, gStillWaiting) << "the other form's 7372 did not end the wait";
  EXPECT_EQ(nullptr, kelWaitRecordOf(gCaller)) << "the records go with the wait";
  EXPECT_EQ(nullptr, kelWaitRecordOf(gWaitedOn));
  DestroyWindow(relay);
  kelDestroy(&form);
  for (UIManager* d : {a, b, c}) DestroyWindow(d->window);
}

TEST_F(Displays, WaitOnAScriptRunsItsRunMethodToTheEnd) {
  const std::string script = saveScript("WAITS", "formReturn(12)");
  EXPECT_EQ(12, ExecuteStringInternal(("var s Script x AnyType endVar\r\n"
                                       "if s.load(" + literal(script) + ") then x = s.run() formReturn(x) return endIf\r\n"
                                       "formReturn(13)").c_str(), nullptr));
  ClearErrorStack(app);
}

}  // namespace display_test

namespace display_test {

// The running form whose title is given, among the test desktop's windows.
UIManager* formTitled(HWND desktop, const char* title) {
  struct Search {
    const char* title;
    UIManager* found;
  } search{title, nullptr};
  EnumChildWindows(desktop, [](HWND w, LPARAM p) {
    auto* s = reinterpret_cast<Search*>(p);
    char cls[32] = {};
    GetClassNameA(w, cls, int(sizeof cls));
    UIManager* d = std::strcmp(cls, "RT-FormMgr32") == 0 ? FDMdocumentOfWindow(w) : nullptr;
    if (d && FMrecord(d)->title && std::strcmp(FMrecord(d)->title, s->title) == 0) s->found = d;
    return TRUE;
  }, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
// The user closes a form (on the test desktop its window goes with its document).
void userCloses(UIManager* d) {
  if (!d) return;
  HWND w = d->window;
  SendMessageA(w, WM_COMMAND, 7522, 0);
  if (IsWindow(w)) DestroyWindow(w);
}

// Acts in the forms while the test's script waits on "Hold": the first tick runs the actions of
// "Asks" and "Returns", the second closes "Hold" (after the closes those actions posted).
HWND gDesktop = nullptr;
LRESULT CALLBACK noWaiterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER) return DefWindowProcA(window, message, wParam, lParam);
  KillTimer(window, wParam);
  if (wParam == 1)
    for (const char* title : {"Asks", "Returns"})
      if (UIManager* d = formTitled(gDesktop, title)) FDMdoAction(d, d, kActDataNextRecord);
  if (wParam == 2) userCloses(formTitled(gDesktop, "Hold"));
  return 0;
}

TEST_F(Displays, WithoutAWaiterFormCallerAnswersFalseAndFormReturnClosesTheForm) {
  // "Asks" closes itself only when formCaller answered False and left the Form value (bound
  // to the running form just before) designating nothing.
  const std::string asks = saveForm("ASKS", {{kEvAction, "action",
                                             "method action(var eventInfo ActionEvent)\r\n"
                                             "  var c Form endVar\r\n"
                                             "  if c.attach() and not formCaller(c) and not c.isAssigned() then close() endIf\r\n"
                                             "endMethod"}}, "Asks");
  const std::string returns = saveForm("RETURNS", {{kEvAction, "action",
                                                   "method action(var eventInfo ActionEvent)\r\n"
                                                   "  formReturn(5)\r\n"
                                                   "endMethod"}}, "Returns");
  const std::string hold = saveForm("HOLD", {}, "Hold");
  gDesktop = desk->window();
  testsupport::TopWindows helpers("DisplayTestNoWaiter", noWaiterProc);
  HWND ticks = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(ticks);
  SetTimer(ticks, 1, 300, nullptr);
  SetTimer(ticks, 2, 600, nullptr);
  // The script opens both forms without waiting on them, then waits on a third.
  const std::string text = "if a.open(" + literal(asks) + ") and r.open(" + literal(returns) + ") and h.open(" +
                           literal(hold) + ") then\r\n"
                           "  x = h.wait()\r\n"
                           "  if a.isAssigned() then formReturn(2) return endIf\r\n"
                           "  if r.isAssigned() then formReturn(4) return endIf\r\n"
                           "  if x = False then formReturn(1) return endIf\r\n"
                           "  formReturn(5) return\r\n"
                           "endIf\r\nformReturn(3)";
  // 2: formCaller answered True or kept the value bound; 4: formReturn left its form open;
  // 5: the value reached the script waiting on another form.
  EXPECT_EQ(1, ExecuteStringInternal(text.c_str(), "var a Form r Form h Form x AnyType endVar"));
  DestroyWindow(ticks);
  ClearErrorStack(app);
}

// The chain A waits on B waits on C: the first tick makes B open C and wait on it, the second
// makes C return 3 (to B), the third makes B hand what it got back to A (A waited all along);
// the last one, only when something went wrong, closes B so that A stops waiting.
int gBStillWaitedOn = -1;
LRESULT CALLBACK chainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER) return DefWindowProcA(window, message, wParam, lParam);
  KillTimer(window, wParam);
  UIManager* b = formTitled(gDesktop, "B");
  UIManager* c = formTitled(gDesktop, "C");
  if (wParam == 1 && b) FDMdoAction(b, b, kActDataNextRecord);
  if (wParam == 2 && c) FDMdoAction(c, c, kActDataNextRecord);
  if (wParam == 3 && b) {
    kelWaitRecord* r = kelWaitRecordOf(b->window);
    gBStillWaitedOn = r && r->callerDocument && !r->waiting ? 1 : 0;
    FDMdoAction(b, b, kActDataNextRecord);
  }
  if (wParam == 4) userCloses(b);
  return 0;
}

TEST_F(Displays, InANestedWaitTheInnerFormReturnEndsOnlyTheMiddleWait) {
  const std::string c = saveForm("CHAINC", {{kEvAction, "action",
                                            "method action(var eventInfo ActionEvent)\r\n"
                                            "  formReturn(3)\r\n"
                                            "endMethod"}}, "C");
  // y outlives the method's runs: the first waits on C, the second returns ten times what C gave.
  const std::string b = saveForm("CHAINB", {{kEvAction, "action",
                                            "var y AnyType endVar\r\n"
                                            "method action(var eventInfo ActionEvent)\r\n"
                                            "  var c Form endVar\r\n"
                                            "  if y.isAssigned() then formReturn(y * 10) return endIf\r\n"
                                            "  if c.open(" + literal(c) + ") then y = c.wait() endIf\r\n"
                                            "endMethod"}}, "B");
  gDesktop = desk->window();
  gBStillWaitedOn = -1;
  testsupport::TopWindows helpers("DisplayTestChain", chainProc);
  HWND ticks = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(ticks);
  SetTimer(ticks, 1, 300, nullptr);
  SetTimer(ticks, 2, 700, nullptr);
  SetTimer(ticks, 3, 1100, nullptr);
  SetTimer(ticks, 4, 4000, nullptr);
  const std::string text = "if f.open(" + literal(b) + ") then x = f.wait() formReturn(x) return endIf formReturn(-1)";
  EXPECT_EQ(30, ExecuteStringInternal(text.c_str(), "var f Form x AnyType endVar"))
      << "A's wait ends with B's own formReturn, after C's gave B 3";
  EXPECT_EQ(1, gBStillWaitedOn) << "B's wait on C ended, its record still names A";
  DestroyWindow(ticks);
  ClearErrorStack(app);
}

// Ends the run mode of the dialog titled "Dlg" as soon as it has one, while its window stays:
// a dialog whose window exists but that is not running when its open is checked.
bool gEndDialogRun = false;
LRESULT CALLBACK dialogRunProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_USER + 2) return DefWindowProcA(window, message, wParam, lParam);
  if (!gEndDialogRun) return 0;
  UIManager* d = nullptr;
  EnumWindows([](HWND w, LPARAM found) {
    char cls[32] = {};
    GetClassNameA(w, cls, int(sizeof cls));
    UIManager* m = std::strcmp(cls, "RT-FormMgr32") == 0 ? FDMdocumentOfWindow(w) : nullptr;
    if (m && FMrecord(m)->title && std::strcmp(FMrecord(m)->title, "Dlg") == 0) *reinterpret_cast<UIManager**>(found) = m;
    return TRUE;
  }, reinterpret_cast<LPARAM>(&d));
  if (d && (FMrecord(d)->run.runFlags & kFDMTablesOpen)) {
    FDMexitDataMode(d, 1);
    gEndDialogRun = false;
    return 0;
  }
  PostMessageA(window, WM_USER + 2, 0, 0);
  return 0;
}

TEST_F(Displays, OpenAsDialogByNameNeedsTheWindowAndWithAStyleAlsoRunMode) {
  const std::string dialog = saveForm("DLG", {}, "Dlg");
  testsupport::TopWindows helpers("DisplayTestDialogRun", dialogRunProc);
  HWND helper = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(helper);
  // The requests of openAsDialog(name) (loaded for design: the window is enough) and of
  // openAsDialog(name, style) (to run: the dialog must be running too).
  struct Case {
    int mode;
    std::uint32_t style;
    bool runEnds;  // the dialog's run mode ends before the open is checked
    bool opens;
  } cases[] = {
      {kLoadDisplayDesign, kWinStyleDialogDefault, false, true}, {kLoadDisplayRun, kWinStyleDefault, false, true},
      {kLoadDisplayDesign, kWinStyleDialogDefault, true, true},  {kLoadDisplayRun, kWinStyleDefault, true, false},
  };
  for (const Case& c : cases) {
    gEndDialogRun = c.runEnds;
    if (c.runEnds) PostMessageA(helper, WM_USER + 2, 0, 0);
    ClearErrorStack(app);
    kelDisplay form;
    kelInitDisplay(&form, kelClassForm);
    kelOpenInfo request{};
    request.name = dialog.c_str();
    request.mode = c.mode;
    request.asDialog = 1;
    request.kind = 1;
    request.style = std::int32_t(c.style);
    request.left = request.top = request.width = request.height = kWinNotSet;
    EXPECT_EQ(c.opens, kelDisplay::openDocument(&form, &request)) << c.mode << (c.runEnds ? " (run mode ended)" : "");
    EXPECT_TRUE(kelDisplay::hasDocumentWindow(&form)) << c.mode << ": the value designates the dialog";
    EXPECT_FALSE(gEndDialogRun) << c.mode << ": the dialog opened";
    gEndDialogRun = false;
    kelDestroy(&form);
    closeAll();
  }
  DestroyWindow(helper);
  ClearErrorStack(app);
}

}  // namespace display_test

namespace display_test {

// The first tick runs the action of "Waits" (it opens "Inner" and waits on it), the second ends
// the window of "Waits" as the desktop does when it goes (the forced close, no close check),
// while that wait still runs; the last one, only when something went wrong, closes "Inner".
std::uint32_t gWaitsHandle = 0;
LRESULT CALLBACK forcedCloseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER) return DefWindowProcA(window, message, wParam, lParam);
  KillTimer(window, wParam);
  UIManager* waits = formTitled(gDesktop, "Waits");
  if (wParam == 1 && waits) {
    gWaitsHandle = UIOhandle(waits);
    FDMdoAction(waits, waits, kActDataNextRecord);
  }
  if (wParam == 2) userCloses(waits);
  if (wParam == 3) userCloses(formTitled(gDesktop, "Inner"));
  return 0;
}

TEST_F(Displays, AFormForcedClosedWhileItsMethodWaitsGoesWhenTheMethodHasReturned) {
  const std::string inner = saveForm("INNER", {}, "Inner");
  // After its wait the method goes on and closes "Inner".
  const std::string waits = saveForm("WAITS", {{kEvAction, "action",
                                               "method action(var eventInfo ActionEvent)\r\n"
                                               "  var i Form endVar\r\n"
                                               "  if i.open(" + literal(inner) + ") then\r\n"
                                               "    i.wait()\r\n"
                                               "    i.close()\r\n"
                                               "  endIf\r\n"
                                               "endMethod"}}, "Waits");
  gDesktop = desk->window();
  gWaitsHandle = 0;
  testsupport::TopWindows helpers("DisplayTestForcedClose", forcedCloseProc);
  HWND ticks = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(ticks);
  SetTimer(ticks, 1, 300, nullptr);
  SetTimer(ticks, 2, 700, nullptr);
  SetTimer(ticks, 3, 4000, nullptr);
  const std::string text = "if f.open(" + literal(waits) + ") then f.wait() formReturn(1) return endIf formReturn(2)";
  EXPECT_EQ(1, ExecuteStringInternal(text.c_str(), "var f Form endVar"));
  EXPECT_NE(0u, gWaitsHandle);
  EXPECT_EQ(nullptr, formTitled(gDesktop, "Inner")) << "the method went on after its wait and closed Inner";
  MSG m{};
  for (int i = 0; i < 20 && UIOfromHandle(gWaitsHandle); ++i) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(20);
  }
  EXPECT_EQ(nullptr, UIOfromHandle(gWaitsHandle)) << "the document went once its method had returned";
  DestroyWindow(ticks);
  ClearErrorStack(app);
}

}  // namespace display_test

namespace display_test {

// Design is refused, with the "cannot be edited" message and the document closed, for a
// delivered document and on a desktop whose design item does not allow design.
TEST_F(Displays, ADeliveredDocumentOrARunOnlyDesktopRefusesDesign) {
  testsupport::TopWindows helpers("DisplayTestSilent", DefWindowProcA);
  HWND silent = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  struct RunOnly {
    LONG design;
    int answer;
  } items[] = {{1, 0}, {0, 1}, {2, 1}};
  for (const RunOnly& c : items) {
    desk->setDesignAllowed(c.design);
    EXPECT_EQ(c.answer, DSGNisRunOnly(desk->window())) << c.design;
  }
  EXPECT_EQ(1, DSGNisRunOnly(silent)) << "a desktop that does not answer only runs";
  EXPECT_EQ(1, DSGNisRunOnly(nullptr));

  const std::string form = saveForm("LOCKED", {});
  struct Case {
    const char* what;
    LONG design;
    bool deliver;
    int kind;
    const char* named;
  } cases[] = {
      {"run-only desktop", 0, false, 1, "The design for this Form cannot be edited."},
      {"delivered form", 1, true, 1, "The design for this Form cannot be edited."},
      {"delivered script", 1, true, 4, "The design for this Script Design cannot be edited."},
  };
  for (const Case& c : cases) {
    desk->setDesignAllowed(c.design);
    UIManager* d = CreateDesignManager(desk->window(), c.kind == 1 ? form.c_str() : nullptr, 0, c.kind, c.kind, nullptr,
                                       nullptr);
    ASSERT_TRUE(d) << c.what;
    if (c.deliver) static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentFlags |= kFMDelivered;
    const std::uint32_t handle = UIOhandle(d);
    vrplat::headless::TakeMessageBoxLog();
    EXPECT_EQ(nullptr, DSGNopenDesign(desk->window(), d, nullptr)) << c.what;
    const auto log = vrplat::headless::TakeMessageBoxLog();
    ASSERT_EQ(1u, log.size()) << c.what;
    EXPECT_EQ(c.named, log[0].text) << c.what;
    EXPECT_EQ(nullptr, UIOfromHandle(handle)) << c.what << ": the document is closed";
  }
  // Through KelLoadDisplay: the design open gives no document, the run open still runs.
  desk->setDesignAllowed(0);
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(nullptr, KelLoadDisplay(desk->window(), kLoadDisplayDesign, form.c_str(), 1, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(1u, vrplat::headless::TakeMessageBoxLog().size());
  UIManager* running = KelLoadDisplay(desk->window(), kLoadDisplayRun, form.c_str(), 1, nullptr, nullptr, nullptr, 0);
  EXPECT_NE(nullptr, running) << "a run-only desktop still runs forms";
  // A script's new form: refused, the value designates nothing.
  EXPECT_EQ(2, ExecuteStringInternal("if f.create() or f.isAssigned() then formReturn(1) return endIf formReturn(2)",
                                     "var f Form endVar"));
  EXPECT_EQ(1u, vrplat::headless::TakeMessageBoxLog().size()) << "the message for the new form";
  desk->setDesignAllowed(1);
  DestroyWindow(silent);
  ClearErrorStack(app);
}

}  // namespace display_test

namespace display_test {

// The script's own openAsDialog(name, style) of a dialog whose run mode ends during the open:
// it answers False, and the play for the program outside shows no error: what the close of its
// bracket showed (and moved to the previous stack) is the open's warning 35003 alone, on the
// status line, with no message box.
TEST_F(Displays, AScriptsOpenAsDialogWhoseRunEndsDuringTheOpenAnswersFalseAndShowsNoError) {
  const std::string dialog = saveForm("DLG", {}, "Dlg");
  testsupport::TopWindows helpers("DisplayTestDialogRunScript", dialogRunProc);
  HWND helper = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(helper);
  gEndDialogRun = true;
  PostMessageA(helper, WM_USER + 2, 0, 0);
  ClearErrorStack(app);
  vrplat::headless::TakeMessageBoxLog();
  const std::string text = "if f.openAsDialog(" + literal(dialog) + ", " + std::to_string(long(kWinStyleDefault)) +
                           ") then formReturn(1) return endIf formReturn(2)";
  EXPECT_EQ(2, ExecuteStringInternal(text.c_str(), "var f Form endVar"));
  EXPECT_FALSE(gEndDialogRun) << "the dialog opened and its run ended";
  EXPECT_EQ(0, app->errorStack.count);
  ASSERT_EQ(1, app->prevErrorStack.count) << "the open's warning";
  EXPECT_EQ(35003u, app->prevErrorStack.entries[0].code);
  EXPECT_EQ(0, app->prevErrorStack.entries[0].isError) << "no error was shown";
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
  gEndDialogRun = false;
  DestroyWindow(helper);
  ClearErrorStack(app);
}

}  // namespace display_test
namespace display_test {

// A library document saved here opens by its name with or without its extension, in any case
// and through an alias, and a script that uses it calls its method.
TEST_F(Displays, ALibraryDocumentOpensByItsNameAndItsMethodsAnswerAUser) {
  UIManager* tools = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
  ASSERT_TRUE(tools);
  ASSERT_EQ(0, dsvtSetMethodByName(tools, "twice", "method twice(n LongInt) LongInt\r\n  return n * 2\r\nendMethod\r\n"));
  const std::string path = dir + "\\TOOLS";
  FMsetDocumentPath(tools, path.c_str(), path.c_str());
  ASSERT_EQ(1, SaveDesign(tools, 1)) << lastMessage();
  UIOdestroy(tools);
  saved.push_back(path + ".lsl");
  // The alias lives in the desktop's session.
  VNMSession* session = nullptr;
  ASSERT_EQ(0, VNMinit(&session, desk->window(), nullptr, nullptr, nullptr));
  desk->setSession(session);
  ASSERT_TRUE(VNMaddAlias(session, "DISPLIB", "STANDARD", dir.c_str()));
  for (const std::string& name : {path, path + ".lsl", dir + "\\tools.LSL", std::string(":DISPLIB:TOOLS")})
    EXPECT_EQ(1, ExecuteStringInternal(("if lib.open(" + literal(name) + ") then formReturn(1) endIf").c_str(),
                                       "var lib Library endVar"))
        << name;
  desk->setSession(nullptr);
  VNMexit(session);
  ClearErrorStack(app);

  UIManager* user = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
  ASSERT_TRUE(user);
  ASSERT_EQ(0, dsvtNewSource(user, 0x8001, "uses", ("Uses KELSCRIPT " + literal(path + ".lsl") + " endUses").c_str()));
  ASSERT_EQ(0, dsvtNewSource(user, kEvRun, "run",
                             ("method run(var eventInfo Event)\r\n  var lib Library endVar\r\n  if lib.open(" +
                              literal(path) + ", GlobalToDesktop) then formReturn(lib.twice(21)) endIf\r\nendMethod\r\n")
                                 .c_str()));
  const std::string userPath = dir + "\\USER";
  FMsetDocumentPath(user, userPath.c_str(), userPath.c_str());
  ASSERT_EQ(1, SaveDesign(user, 1)) << lastMessage();
  UIOdestroy(user);
  saved.push_back(userPath + ".ssl");
  EXPECT_EQ(42, ExecuteStringInternal(("formReturn(play(" + literal(userPath) + "))").c_str(), nullptr));
  EXPECT_TRUE(codes().empty());
}

// Forms opening one library GlobalToDesktop, by its name and by its file's name, share one
// library document of the forms engine (the executor opens none of its own): the first form's
// close leaves it to the second, whose close ends it. Opened PrivateToForm, each form has one of
// its own. A library whose methods do not compile gives 35002 and stays out of the list.
TEST_F(Displays, FormsShareALibraryDocumentThatEndsWithTheLastOfThem) {
  UIManager* tools = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
  ASSERT_TRUE(tools);
  ASSERT_EQ(0, dsvtSetMethodByName(tools, "twice", "method twice(n LongInt) LongInt\r\n  return n * 2\r\nendMethod\r\n"));
  const std::string library = dir + "\\SHARED";
  FMsetDocumentPath(tools, library.c_str(), library.c_str());
  ASSERT_EQ(1, SaveDesign(tools, 1)) << lastMessage();
  UIOdestroy(tools);
  saved.push_back(library + ".lsl");
  auto holder = [&](const char* name, const std::string& opened, const char* scope = "GlobalToDesktop") {
    return saveForm(name, {{0x8003, "var", "var lib Library endVar"},
                           {kEvOpen, "open",
                            "method open(var eventInfo Event)\r\n  lib.open(" + literal(opened) + ", " + scope +
                                ")\r\nendMethod"}});
  };
  const std::string first = holder("HOLDA", library), second = holder("HOLDB", dir + "\\shared.LSL");
  const int executors = kelexec::kelOpenScriptLibraryCount();
  EXPECT_EQ(1, ExecuteStringInternal(("if a.open(" + literal(first) + ") and b.open(" + literal(second) +
                                      ") then formReturn(1) endIf")
                                         .c_str(),
                                     "var a, b Form endVar"))
      << lastMessage();
  std::uint32_t shared[4] = {};
  ASSERT_EQ(1, kelLibraryListDocuments(&app->globalLibraries, shared, 4));
  EXPECT_EQ(2, kelLibraryReferences(shared[0]));
  UIObject* document = UIOfromHandle(shared[0]);
  ASSERT_TRUE(document);
  EXPECT_EQ(kFMTypeLibrary, document->cls->key) << "a document of the forms engine";
  EXPECT_EQ(executors, kelexec::kelOpenScriptLibraryCount());
  // The forms, in the order they opened.
  std::vector<HWND> forms;
  EnumChildWindows(desk->window(), [](HWND w, LPARAM out) {
    char cls[32] = {};
    GetClassNameA(w, cls, int(sizeof cls));
    UIManager* d = std::strcmp(cls, "RT-FormMgr32") == 0 ? FDMdocumentOfWindow(w) : nullptr;
    if (d && static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentType == 1)
      reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&forms));
  ASSERT_EQ(2u, forms.size());
  MSG m{};
  KelDestroyDisplay(forms[0], 0);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(1, kelLibraryReferences(shared[0]));
  EXPECT_TRUE(UIOfromHandle(shared[0])) << "kept by the second form";
  KelDestroyDisplay(forms[1], 0);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_FALSE(UIOfromHandle(shared[0])) << "gone with its last holder";
  EXPECT_EQ(0, kelLibraryListDocuments(&app->globalLibraries, shared, 4));
  ClearErrorStack(app);

  // Opened PrivateToForm, each form has a document of its own.
  const std::string own1 = holder("OWNA", library, "PrivateToForm"), own2 = holder("OWNB", library, "PrivateToForm");
  EXPECT_EQ(1, ExecuteStringInternal(("if a.open(" + literal(own1) + ") and b.open(" + literal(own2) +
                                      ") then formReturn(1) endIf")
                                         .c_str(),
                                     "var a, b Form endVar"));
  std::vector<HWND> libraries;
  EnumChildWindows(desk->window(), [](HWND w, LPARAM out) {
    char cls[32] = {};
    GetClassNameA(w, cls, int(sizeof cls));
    UIManager* d = std::strcmp(cls, "RT-FormMgr32") == 0 ? FDMdocumentOfWindow(w) : nullptr;
    if (d && static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentType == 5)
      reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&libraries));
  EXPECT_EQ(2u, libraries.size());
  EXPECT_EQ(0, kelLibraryListDocuments(&app->globalLibraries, shared, 4));
  closeAll();

  // Methods that do not compile.
  UIManager* broken = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
  ASSERT_TRUE(broken);
  ASSERT_EQ(0, dsvtSetMethodByName(broken, "twice", "method twice(n LongInt) LongInt\r\n  return n *\r\nendMethod\r\n"));
  const std::string brokenPath = dir + "\\BROKEN";
  FMsetDocumentPath(broken, brokenPath.c_str(), brokenPath.c_str());
  SaveDesign(broken, 1);
  UIOdestroy(broken);
  saved.push_back(brokenPath + ".lsl");
  ClearErrorStack(app);
  EXPECT_EQ(35002, ExecuteStringInternal(("if lib.open(" + literal(brokenPath) + ", GlobalToDesktop) then formReturn(1) endIf\r\n"
                                          "n = errorCode()\r\nif n < 0 then n = n + 65536 endIf\r\nformReturn(n)")
                                             .c_str(),
                                         "var lib Library n LongInt endVar"));
  EXPECT_EQ(0, kelLibraryListDocuments(&app->globalLibraries, shared, 4));
  ClearErrorStack(app);
}

// Two library documents that hold each other end together, both running their close events, when
// the last variable outside them goes; an outside holder keeps them until it goes too.
TEST_F(Displays, LibraryDocumentsHoldingEachOtherEndWithTheLastOutsideHolder) {
  // The close events mark themselves in the registry.
  const std::string mark = "Software\\VandrelTests\\LibraryCloses" + std::to_string(GetCurrentProcessId());
  auto closed = [&] {
    std::vector<std::string> out;
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, mark.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
    for (const char* name : {"RINGA", "RINGB"}) {
      char value[16] = {};
      DWORD size = sizeof value;
      if (RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS)
        out.push_back(name + std::string("=") + value);
    }
    RegCloseKey(k);
    return out;
  };
  auto library = [&](const char* name) {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
    EXPECT_TRUE(d);
    EXPECT_EQ(0, dsvtNewSource(d, 0x8003, "var", "var other Library endVar"));
    const std::string close = "method close(var eventInfo Event)\r\n  setRegistryValue(" + literal(mark) + ", \"" +
                              name + "\", \"closed\")\r\nendMethod\r\n";
    EXPECT_EQ(0, dsvtNewSource(d, kEvClose, "close", close.c_str()));
    EXPECT_EQ(0, dsvtSetMethodByName(d, "hold", "method hold(name String)\r\n  other.open(name, GlobalToDesktop)\r\nendMethod\r\n"));
    const std::string path = dir + "\\" + name;
    FMsetDocumentPath(d, path.c_str(), path.c_str());
    EXPECT_EQ(1, SaveDesign(d, 1)) << lastMessage();
    UIOdestroy(d);
    saved.push_back(path + ".lsl");
    return path;
  };
  const std::string a = library("RINGA"), b = library("RINGB");
  const std::string ring = saveForm(
      "RING", {{0x8001, "uses", "Uses KELSCRIPT " + literal(a + ".lsl") + " endUses"},
               {0x8003, "var", "var x, y Library endVar"},
               {kEvOpen, "open",
                "method open(var eventInfo Event)\r\n  x.open(" + literal(a) + ", GlobalToDesktop)\r\n  y.open(" +
                    literal(b) + ", GlobalToDesktop)\r\n  x.hold(" + literal(b) + ")\r\n  y.hold(" + literal(a) +
                    ")\r\nendMethod"}});
  const std::string keeper = saveForm(
      "KEEPER", {{0x8003, "var", "var k Library endVar"},
                 {kEvOpen, "open", "method open(var eventInfo Event)\r\n  k.open(" + literal(a) + ", GlobalToDesktop)\r\nendMethod"}});
  auto forms = [&] {
    std::vector<HWND> out;
    EnumChildWindows(desk->window(), [](HWND w, LPARAM list) {
      char cls[32] = {};
      GetClassNameA(w, cls, int(sizeof cls));
      UIManager* d = std::strcmp(cls, "RT-FormMgr32") == 0 ? FDMdocumentOfWindow(w) : nullptr;
      if (d && static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentType == 1)
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
      return TRUE;
    }, reinterpret_cast<LPARAM>(&out));
    // The ring's form first, the keeper after it.
    std::stable_partition(out.begin(), out.end(), [](HWND w) {
      const char* name = static_cast<FormDocument*>(static_cast<UIObject*>(FDMdocumentOfWindow(w)))->fileName;
      return !(name && std::strstr(name, "KEEPER"));
    });
    return out;
  };
  auto closeForm = [](HWND w) {
    KelDestroyDisplay(w, 0);
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  };
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept by another form" : "alone");
    const std::string opens = kept ? "if f.open(" + literal(ring) + ") and g.open(" + literal(keeper) + ") then formReturn(1) endIf"
                                   : "if f.open(" + literal(ring) + ") then formReturn(1) endIf";
    ASSERT_EQ(1, ExecuteStringInternal(opens.c_str(), "var f, g Form endVar")) << lastMessage();
    std::uint32_t shared[4] = {};
    ASSERT_EQ(2, kelLibraryListDocuments(&app->globalLibraries, shared, 4));
    EXPECT_EQ(kept ? 3 : 2, kelLibraryReferences(shared[0]));
    EXPECT_EQ(2, kelLibraryReferences(shared[1]));
    RegDeleteKeyA(HKEY_CURRENT_USER, mark.c_str());
    const std::vector<HWND> open = forms();
    ASSERT_EQ(kept ? 2u : 1u, open.size());
    closeForm(open[0]);
    if (kept) {
      EXPECT_TRUE(UIOfromHandle(shared[0]) && UIOfromHandle(shared[1])) << "the keeper holds the ring";
      EXPECT_TRUE(closed().empty());
      closeForm(open[1]);
    }
    EXPECT_FALSE(UIOfromHandle(shared[0]));
    EXPECT_FALSE(UIOfromHandle(shared[1]));
    EXPECT_EQ(0, kelLibraryListDocuments(&app->globalLibraries, shared, 4));
    EXPECT_EQ((std::vector<std::string>{"RINGA=closed", "RINGB=closed"}), closed()) << "both close events ran";
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, mark.c_str());
  ClearErrorStack(app);
}

// A library document read by the forms engine answers its methods by their mangled names as the
// executor's own library of the same file does; a form answers none.
TEST_F(Displays, ALibraryDocumentAnswersItsMethodsByTheirMangledNames) {
  UIManager* tools = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
  ASSERT_TRUE(tools);
  ASSERT_EQ(0, dsvtSetMethodByName(tools, "twice", "method twice(n LongInt) LongInt\r\n  return n * 2\r\nendMethod\r\n"));
  ASSERT_EQ(0, dsvtSetMethodByName(tools, "greet", "method greet(var s String)\r\n  s = \"hello\"\r\nendMethod\r\n"));
  const std::string path = dir + "\\NAMED";
  FMsetDocumentPath(tools, path.c_str(), path.c_str());
  ASSERT_EQ(1, SaveDesign(tools, 1)) << lastMessage();
  UIOdestroy(tools);
  saved.push_back(path + ".lsl");

  UIManager* read = CreateDesignManager(desk->window(), (path + ".lsl").c_str(), 0, 5, 5, nullptr, nullptr);
  ASSERT_TRUE(read) << lastMessage();
  docs.push_back(read);
  const DsvtDocumentInfo* info = DsvtDocumentOf(read);
  ASSERT_TRUE(info && info->bound);
  ASSERT_EQ(2u, info->bound->exported.size());
  std::uint32_t executors = 0;
  ASSERT_EQ(0, kelexec::kelOpenScriptLibrary((path + ".lsl").c_str(), &executors));
  const kelexec::kelFormServices* services = kelexec::kelGetFormServices();
  ASSERT_TRUE(services && services->methodByName);
  for (const auto& [mangled, method] : info->bound->exported) {
    EXPECT_EQ(&method, services->methodByName(UIOhandle(read), mangled.data(), mangled.size()));
    EXPECT_NE(nullptr, services->methodByName(executors, mangled.data(), mangled.size())) << "the same names";
  }
  EXPECT_EQ(nullptr, services->methodByName(UIOhandle(read), "TWICE", 5)) << "only whole names";
  kelexec::kelReleaseScriptLibrary(executors);

  UIManager* form = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(form);
  docs.push_back(form);
  const std::string& name = info->bound->exported.begin()->first;
  EXPECT_EQ(nullptr, services->methodByName(UIOhandle(form), name.data(), name.size()));
}

}  // namespace display_test

// The desktop's list of forms over real documents.
namespace display_test {
namespace {
std::vector<HWND> registeredForms() {
  std::vector<HWND> out;
  APenumForms(
      nullptr,
      [](HWND w, LONG_PTR user) -> LONG {
        reinterpret_cast<std::vector<HWND>*>(user)->push_back(w);
        return 0;
      },
      reinterpret_cast<LONG_PTR>(&out));
  return out;
}
void pumpAll() {
  MSG m{};
  for (int i = 0; i < 5; ++i)
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}
}  // namespace

TEST_F(Displays, AFormWindowIsARegisteredFormWithARecordOfItsStateWhileItLives) {
  UIManager* a = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  UIManager* b = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(a && b);
  HWND wa = CreateFormMgrWindow(desk->window(), nullptr, 1, a, 0, nullptr);
  ASSERT_TRUE(wa) << lastMessage();
  HWND wb = FMopenAsDialog(b, nullptr);
  ASSERT_TRUE(wb) << lastMessage();
  EXPECT_EQ((std::vector<HWND>{wb, wa}), registeredForms()) << "the newest first";
  FormMgrView* ra = APgetForm(wa);
  FormMgrView* rb = APgetForm(wb);
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ(a, ra->document);
  EXPECT_EQ(wa, ra->formWindow);
  EXPECT_EQ(wa, ra->frameWindow);
  EXPECT_EQ(DWORD(FORM_STATE_RECORD_WHEEL), ra->stateFlags) << "running, inside the desktop";
  EXPECT_EQ(DWORD(FORM_STATE_NOT_MDI | FORM_STATE_RECORD_WHEEL), rb->stateFlags) << "a dialog is its own frame";
  EXPECT_EQ(1, APvalidForm(desk->window(), ra));
  EXPECT_EQ(0, APvalidForm(desk->window(), reinterpret_cast<FormMgrView*>(a))) << "the document is not the record";
  // Design mode: the wheel no longer turns records; the mode switch keeps the registration.
  EXPECT_EQ(0, FMdesignMode(a)) << lastMessage();
  ASSERT_EQ(ra, APgetForm(wa));
  EXPECT_EQ(0u, ra->stateFlags & FORM_STATE_RECORD_WHEEL);
  // The document ends before its window: the window leaves the list with it.
  UIOdestroy(a);
  EXPECT_EQ(nullptr, APgetForm(wa));
  EXPECT_EQ((std::vector<HWND>{wb}), registeredForms());
  DestroyWindow(wa);
  // The window ends with its document (the close of a running dialog).
  SendMessageA(wb, WM_COMMAND, 7522, 0);
  pumpAll();
  EXPECT_FALSE(IsWindow(wb));
  EXPECT_TRUE(registeredForms().empty());
  // A window whose making fails is never left in the list.
  UIManager* c = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(c);
  ASSERT_EQ(0, dsvtNewSource(c, kEvOpen, "open", "method open(var eventInfo Event) x = endMethod"));
  EXPECT_FALSE(CreateFormMgrWindow(desk->window(), nullptr, 1, c, 0, nullptr)) << "methods that do not compile";
  EXPECT_TRUE(registeredForms().empty());
  UIOdestroy(c);
  ClearErrorStack(app);
  closeAll();
}

TEST_F(Displays, TheDesktopRepaintsAndClosesItsFormsThroughTheEngine) {
  const std::string keep = saveForm("KEEP", {{kEvMenuAction, "menuAction",
                                              "method menuAction(var eventInfo MenuEvent)\r\n"
                                              "  eventInfo.setErrorCode(CanNotDepart)\r\n"
                                              "endMethod\r\n"}});
  const std::string plain = saveForm("PLAIN", {});
  EXPECT_EQ(1, ExecuteStringInternal(("if f.open(" + literal(keep) + ", WinStyleDialog) and g.open(" + literal(plain) +
                                      ") then formReturn(1) return endIf formReturn(2)")
                                         .c_str(),
                                     "var f, g Form endVar"))
      << lastMessage();
  pumpAll();
  const std::vector<HWND> forms = registeredForms();
  ASSERT_EQ(2u, forms.size());
  HWND dialog = forms[1], form = forms[0];
  ASSERT_TRUE(APgetForm(dialog) && APgetForm(form));
  ASSERT_TRUE(APgetForm(dialog)->stateFlags & FORM_STATE_NOT_MDI);
  // The dialog's menuAction refuses every command, its close among them: the desktop may not
  // close.
  EXPECT_EQ(0, APcanCloseNonMDIs());
  EXPECT_EQ(1, SendMessageA(dialog, WM_COMMAND, 7102, 0));
  EXPECT_EQ(0, SendMessageA(form, WM_COMMAND, 7102, 0));
  // The desktop's repaint paints each form as the engine paints it (the dialog is the form
  // shown: the test desktop is not).
  pumpAll();
  InvalidateRect(dialog, nullptr, FALSE);
  ASSERT_TRUE(GetUpdateRect(dialog, nullptr, FALSE));
  APupdateWindow(desk->window());
  EXPECT_FALSE(GetUpdateRect(dialog, nullptr, FALSE));
  // Closing the desktop's documents goes through the form's own close: it is closing at once,
  // and its window and document go when its messages have run.
  SendMessageA(dialog, WM_COMMAND, 7522, 0);
  ASSERT_EQ((std::vector<HWND>{form}), registeredForms());
  HWND frame = APgetForm(form)->frameWindow;
  EXPECT_NE(form, frame) << "framed by its document window";
  EXPECT_EQ(0, APcloseChildWindows(desk->window(), 0));
  ASSERT_TRUE(APgetForm(form));
  EXPECT_TRUE(APgetForm(form)->stateFlags & FORM_STATE_CLOSING);
  EXPECT_TRUE(IsWindow(form)) << "not destroyed under the engine";
  pumpAll();
  EXPECT_FALSE(IsWindow(form));
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_TRUE(registeredForms().empty());
  ClearErrorStack(app);
}

}  // namespace display_test

// The desktop's choice of the window that becomes active next, over running forms.
namespace display_test {

TEST_F(Displays, TheNextWindowIsARunningDialogUnlessItIsClosing) {
  const std::string dialogPath = saveForm("DIALOG", {});
  const std::string plainPath = saveForm("PLAIN", {});
  EXPECT_EQ(1, ExecuteStringInternal(("if f.open(" + literal(dialogPath) + ", WinStyleDialog) and g.open(" +
                                      literal(plainPath) + ") then formReturn(1) return endIf formReturn(2)")
                                         .c_str(),
                                     "var f, g Form endVar"))
      << lastMessage();
  pumpAll();
  const std::vector<HWND> forms = registeredForms();
  ASSERT_EQ(2u, forms.size());
  HWND dialog = forms[1], form = forms[0];
  FormMgrView* record = APgetForm(form);
  ASSERT_TRUE(record);
  EXPECT_EQ(record, APgetForm(record->frameWindow)) << "the form is found from its frame too";
  // The dialog is its own frame: it is chosen at once when the other form is left.
  EXPECT_EQ(dialog, APfindBestWindow(desk->window(), form));
  // While its close runs the dialog is no longer a candidate; the close ends its document too.
  const std::uint32_t document = UIOhandle(static_cast<UIObject*>(APgetForm(dialog)->document));
  ASSERT_EQ(1, KelDestroyDisplay(dialog, 0));
  ASSERT_TRUE(IsWindow(dialog));
  EXPECT_TRUE(APgetForm(dialog)->stateFlags & FORM_STATE_CLOSING);
  EXPECT_NE(dialog, APfindBestWindow(desk->window(), form));
  pumpAll();
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(nullptr, UIOfromHandle(document));
  closeAll();
  ClearErrorStack(app);
}

// The desktop's list of forms has the form last activated first: a dialog when it is activated,
// a form inside the desktop when it takes the focus.
TEST_F(Displays, ActivatingAFormBringsItToTheFrontOfTheDesktopsList) {
  const std::string first = saveForm("FIRST", {});
  const std::string second = saveForm("SECOND", {});
  for (const char* style : {", WinStyleDialog", ""}) {
    SCOPED_TRACE(*style ? "dialogs" : "inside the desktop");
    EXPECT_EQ(1, ExecuteStringInternal(("if f.open(" + literal(first) + style + ") and g.open(" + literal(second) +
                                        style + ") then formReturn(1) return endIf formReturn(2)")
                                           .c_str(),
                                       "var f, g Form endVar"))
        << lastMessage();
    pumpAll();
    const std::vector<HWND> opened = registeredForms();
    ASSERT_EQ(2u, opened.size());
    const HWND older = opened[1], newer = opened[0];
    for (HWND w : {older, newer}) {
      if (*style)
        SetActiveWindow(w);
      else
        SetFocus(w);
      pumpAll();
      EXPECT_EQ(w, registeredForms().front());
    }
    EXPECT_EQ(opened, registeredForms());
    closeAll();
    EXPECT_TRUE(registeredForms().empty());
  }
  ClearErrorStack(app);
}

// The form commands a form window is sent, seen before its own handling.
std::vector<std::pair<WPARAM, LPARAM>> g_formCommands;
WNDPROC g_formProc = nullptr;
LRESULT CALLBACK watchCommands(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) g_formCommands.emplace_back(wParam, lParam);
  return CallWindowProcA(g_formProc, w, message, wParam, lParam);
}

// With no other window to activate, the desktop asks the form that stands for it to set up the
// desktop's menu when the form keeps its own menus; otherwise it installs its own menu.
TEST_F(Displays, LeavingTheOnlyFormAsksItForTheMenuWhenItKeepsItsMenus) {
  constexpr UINT kChangeMenu = WM_CHANGEMENU, kSetUpMenu = 7464;
  for (bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "menus kept" : "standard menus");
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    ASSERT_TRUE(d);
    if (kept) FMrecord(d)->commandFlags |= kFMCmdMenusKept;
    HWND w = FMopenAsDialog(d, nullptr);
    ASSERT_TRUE(w) << lastMessage();
    ASSERT_EQ((std::vector<HWND>{w}), registeredForms());
    EXPECT_EQ(kept ? DWORD(FORM_COMMAND_BUILDS_MENU) : 0u, APgetForm(w)->commandFlags);
    g_formProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watchCommands)));
    g_formCommands.clear();
    desk->clearLog();
    APactivateNextWindow(w);
    pumpAll();
    const auto asked = std::count(g_formCommands.begin(), g_formCommands.end(), std::make_pair(WPARAM(kSetUpMenu), LPARAM(1)));
    EXPECT_EQ(kept ? 1 : 0, asked);
    EXPECT_EQ(kept ? 0u : 1u, desk->take(kChangeMenu).size()) << "the desktop's own menu";
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_formProc));
    SendMessageA(w, WM_COMMAND, 7522, 0);
    pumpAll();
    EXPECT_TRUE(registeredForms().empty());
  }
  ClearErrorStack(app);
}

}  // namespace display_test

namespace display_test {

class Delivering : public Displays {
 protected:
  // A saved form with a box whose open method shows its own method text between brackets.
  std::string savedCounter(const char* name) {
    UIManager* f = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    EXPECT_TRUE(f);
    UIObject* page = FormPageNth(f, 1);
    EXPECT_TRUE(page);
    UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
    UIOputName(box, "Box1");
    UICinsertChild(page, box, 1, nullptr, 0);
    EXPECT_EQ(0, dsvtNewSource(box, kEvOpen, "open", kShowsItself));
    const std::string path = dir + "\\" + name;
    FMsetDocumentPath(f, path.c_str(), path.c_str());
    EXPECT_EQ(1, SaveDesign(f, 1)) << lastMessage();
    UIOdestroy(f);
    saved.push_back(path + ".fsl");
    saved.push_back(path + ".fdl");
    return path;
  }
  // The texts of the message boxes shown since the last look.
  static std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (const auto& m : vrplat::headless::TakeMessageBoxLog()) out.push_back(m.text);
    return out;
  }
  // The files of the test's folder whose names start with "__Q" (left over by a delivery).
  int leftInFolder() const {
    std::string host;
    if (!vrplat::HostPathOf(dir.c_str(), host)) return -1;
    int n = 0;
    if (DIR* d = opendir(host.c_str())) {
      while (dirent* e = readdir(d)) n += strncasecmp(e->d_name, "__Q", 3) == 0;
      closedir(d);
    }
    return n;
  }
  static std::string readAll(const std::string& path) {
    std::string host;
    if (!vrplat::HostPathOf(path.c_str(), host)) return "";
    FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return "<none>";
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    std::fclose(f);
    return out;
  }
  static void writeAll(const std::string& path, const std::string& bytes) {
    std::string host;
    ASSERT_TRUE(vrplat::HostPathOf(path.c_str(), host));
    FILE* f = std::fopen(host.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  static constexpr const char* kShowsItself =
      "method open(var eventInfo Event)\r\n  var t String endVar\r\n  t = Box1.methodGet(\"open\")\r\n"
      "  msgInfo(\"box\", \"<\" + t + \">\")\r\nendMethod\r\n";
};

// A script loads a saved form, delivers it and opens what it delivered: the box's method runs
// there and reads its own text as blank, the delivered form is delivered and refuses design,
// and the saved form keeps its text. Nothing of the delivery is left behind.
TEST_F(Delivering, TheDeliveredFormRunsWithItsSourcesBlanked) {
  const std::string path = savedCounter("COUNTER");
  shown();
  const std::string text = "if not f.load(" + literal(path) + ") then formReturn(1) return endIf\r\n"
                           "if not f.deliver() then formReturn(2) return endIf\r\n"
                           "if f.isDelivered() then formReturn(3) return endIf\r\n"
                           "f.close()\r\n"
                           "if not g.open(" + literal(path + ".fdl") + ") then formReturn(4) return endIf\r\n"
                           "if not g.isDelivered() then formReturn(5) return endIf\r\n"
                           "if g.design() then formReturn(6) return endIf\r\n"
                           "g.close()\r\n"
                           "if not h.open(" + literal(path + ".fsl") + ") then formReturn(7) return endIf\r\n"
                           "h.close()\r\n"
                           "formReturn(9)";
  EXPECT_EQ(9, ExecuteStringInternal(text.c_str(), "var f Form g Form h Form endVar"));
  // The delivered design holds each method as a single blank.
  EXPECT_EQ((std::vector<std::string>{"< >", std::string("<") + kShowsItself + ">"}), shown());
  EXPECT_EQ(0, leftInFolder());
  EXPECT_EQ(leftOver, temporaryFiles());
  ClearErrorStack(app);
}

// The document's own checks: an unnamed document is refused before anything compiles; methods
// with compile errors write nothing and leave an old delivered file as it was; outside design
// mode nothing is delivered. Each kind gets its own extension, and a second delivery gives the
// file a new time stamp.
TEST_F(Delivering, RefusalsKeepTheOldFileAndEachKindHasItsExtension) {
  UIManager* unnamed = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(unnamed);
  docs.push_back(unnamed);
  ASSERT_EQ(0, dsvtNewSource(unnamed, kEvOpen, "open", "method open(var eventInfo Event) x = endMethod"));
  int errors = -1;
  ClearErrorStack(app);
  EXPECT_EQ(35001, dllDeliverForm(unnamed, ".fdl", &errors));
  EXPECT_EQ(0, errors) << "nothing was compiled";
  ClearErrorStack(app);

  const std::string path = dir + "\\BROKEN";
  FMsetDocumentPath(unnamed, path.c_str(), path.c_str());
  saved.push_back(path + ".fdl");
  writeAll(path + ".fdl", "old");
  EXPECT_EQ(0, dllDeliverForm(unnamed, ".fdl", &errors));
  EXPECT_EQ(1, errors);
  EXPECT_EQ(35002, FMdeliverToDLL(desk->window(), unnamed, nullptr));
  EXPECT_EQ("old", readAll(path + ".fdl"));
  EXPECT_EQ(0, leftInFolder());
  ClearErrorStack(app);

  struct Kind {
    int type;
    const char* extension;
  } kinds[] = {{1, ".fdl"}, {4, ".sdl"}, {5, ".ldl"}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.extension);
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, k.type, k.type, nullptr, nullptr);
    ASSERT_TRUE(d);
    docs.push_back(d);
    ASSERT_EQ(0, dsvtSetMethodByName(d, "twice", "method twice(n LongInt) LongInt\r\n  return n * 2\r\nendMethod\r\n"));
    const std::string name = dir + "\\KIND" + std::to_string(k.type);
    FMsetDocumentPath(d, name.c_str(), name.c_str());
    saved.push_back(name + k.extension);
    ASSERT_EQ(0, FMdeliverToDLL(desk->window(), d, nullptr)) << lastMessage();
    const std::string first = readAll(name + k.extension);
    EXPECT_NE("<none>", first);
    std::string host;
    ASSERT_TRUE(vrplat::HostPathOf((name + k.extension).c_str(), host));
    struct stat before {}, after {};
    ASSERT_EQ(0, stat(host.c_str(), &before));
    ASSERT_EQ(0, FMdeliverToDLL(desk->window(), d, nullptr));
    ASSERT_EQ(0, stat(host.c_str(), &after));
    EXPECT_TRUE(after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec);
    EXPECT_EQ(first.size(), readAll(name + k.extension).size());
  }
  EXPECT_EQ(0, leftInFolder());
  EXPECT_EQ(leftOver, temporaryFiles());
  EXPECT_TRUE(codes().empty());
}

}  // namespace display_test

namespace display_test {

// A Library value makes, saves, loads and delivers library documents of its own: a new library
// has no file name until it is saved; unAssign lets it go; a library loaded by its name is
// delivered, and the delivered library opens and says it is delivered.
TEST_F(Delivering, ALibraryIsMadeSavedLoadedAndDeliveredFromAScript) {
  UIManager* tools = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
  ASSERT_TRUE(tools);
  ASSERT_EQ(0, dsvtSetMethodByName(tools, "twice", "method twice(n LongInt) LongInt\r\n  return n * 2\r\nendMethod\r\n"));
  const std::string path = dir + "\\DTOOLS";
  FMsetDocumentPath(tools, path.c_str(), path.c_str());
  ASSERT_EQ(1, SaveDesign(tools, 1)) << lastMessage();
  UIOdestroy(tools);
  saved.push_back(path + ".lsl");
  saved.push_back(path + ".ldl");
  const std::string fresh = dir + "\\FRESH";
  saved.push_back(fresh + ".lsl");
  const std::string text =
      "if lib.getFileName() <> \"\" or lib.isAssigned() then formReturn(1) return endIf\r\n"
      "if not lib.create() then formReturn(2) return endIf\r\n"
      "if lib.getFileName() <> \"\" then formReturn(3) return endIf\r\n"
      "if lib.DataType() <> \"Library\" or not lib.isFixedType() or not lib.isAssigned() then formReturn(4) return endIf\r\n"
      "if not lib.save(" + literal(fresh) + ") then formReturn(5) return endIf\r\n"
      "if lib.getFileName() = \"\" then formReturn(6) return endIf\r\n"
      "lib.unAssign()\r\n"
      "if lib.isAssigned() then formReturn(7) return endIf\r\n"
      "if not lib.load(" + literal(path) + ") then formReturn(8) return endIf\r\n"
      "if lib.isDelivered() then formReturn(9) return endIf\r\n"
      "if not lib.deliver() then formReturn(10) return endIf\r\n"
      "lib.close()\r\n"
      "if not other.open(" + literal(path + ".ldl") + ") then formReturn(11) return endIf\r\n"
      "if not other.isDelivered() then formReturn(12) return endIf\r\n"
      "formReturn(42)";
  EXPECT_EQ(42, ExecuteStringInternal(text.c_str(), "var lib Library other Library endVar")) << lastMessage();
  EXPECT_NE("<none>", readAll(fresh + ".lsl")) << "the new library was saved";
  EXPECT_NE("<none>", readAll(path + ".ldl"));
  EXPECT_EQ(0, leftInFolder());
  ClearErrorStack(app);
}

// Where a script fails, through the documents' own routes: a saved script whose run fails names
// its method and line, one whose run does not compile names them with the refusal; a form whose
// methods do not compile saves with a warning naming the method and line, and its open refuses
// with its texts.
std::vector<std::string> shownEntries(const ErrorStackRecord& s) {
  std::vector<std::string> out;
  for (LONG i = s.count - 1; i >= 0; --i) {
    const ErrorEntry& e = s.entries[i];
    char loaded[512] = {};
    if (!e.text && e.textModule) APloadStringA(nullptr, UINT(e.stringId), loaded, sizeof loaded);
    std::string text = e.text ? e.text : loaded;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    out.push_back(std::to_string(e.code) + ":" + text);
  }
  return out;
}

TEST_F(Displays, AScriptsFailureNamesItsMethodAndLine) {
  const std::string failing = saveScript("FAILS", "  var n SmallInt endVar\r\n  n = 1\r\n  n = n / 0\r\n");
  kelScriptPlay(nullptr, failing.c_str());
  // The module the run uses was read from the saved file: its lines come from the sources.
  EXPECT_EQ((std::vector<std::string>{"34849:Cannot divide by zero.", "34849:Object '#Script1', method 'run', line 4"}),
            shownEntries(app->prevErrorStack));
  ClearStack(app, 1);
  const std::string broken = saveScript("BROKEN", "  var n SmallInt endVar\r\n  n = (1\r\n");
  kelScriptPlay(nullptr, broken.c_str());
  EXPECT_EQ((std::vector<std::string>{"33851:Object '#Script1', method 'run', line 3, column 7: Syntax error.",
                                      "33851:Form has KEL syntax errors. Cannot open."}),
            shownEntries(app->prevErrorStack));
}

// A library's failure names the library by its own name, not by the default name of its
// document: a method that does not compile, where the save warns and where the open refuses.
TEST_F(Displays, ALibrarysFailureNamesTheLibrary) {
  ClearStack(app, 1);
  UIManager* tools = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
  ASSERT_TRUE(tools);
  ASSERT_EQ(0, dsvtSetMethodByName(tools, "halve", "method halve(n SmallInt) SmallInt\r\n  return n / \r\nendMethod\r\n"));
  const std::string path = dir + "\\HALVING";
  FMsetDocumentPath(tools, path.c_str(), path.c_str());
  ASSERT_EQ(1, SaveDesign(tools, 1)) << lastMessage();
  UIOdestroy(tools);
  saved.push_back(path + ".lsl");
  const std::string where = "Object 'HALVING', method 'halve', line 2";
  std::string all;
  for (const std::string& e : shownEntries(app->prevErrorStack)) all += e + "|";
  EXPECT_NE(std::string::npos, all.find(where)) << all;
  ClearStack(app, 1);
  EXPECT_NE(1, ExecuteStringInternal(("if lib.open(" + literal(path) + ") then formReturn(1) endIf formReturn(2)").c_str(),
                                     "var lib Library endVar"));
  all.clear();
  for (const std::string& e : shownEntries(app->errorStack)) all += e + "|";
  for (const std::string& e : shownEntries(app->prevErrorStack)) all += e + "|";
  EXPECT_EQ(std::string::npos, all.find("#Library")) << all;
  ClearErrorStack(app);
}

TEST_F(Displays, AFormWhoseMethodsDoNotCompileSavesWithAWarningAndOpensWithItsText) {
  ClearStack(app, 1);
  const std::string bad =
      saveForm("BADSAVE", {{kEvOpen, "open", "method open(var eventInfo Event)\r\n  x = \r\nendMethod\r\n"}});
  const std::string where = "Object '#Formdata1', method 'open', line 2, column 4: Identifier expected.";
  EXPECT_EQ((std::vector<std::string>{"33851:Kelscript syntax errors detected.  Saving anyway. " + where}),
            shownEntries(app->prevErrorStack));
  ClearStack(app, 1);
  EXPECT_EQ(6, ExecuteStringInternal(
                   ("if not f.open(" + literal(bad) + ") then formReturn(6) return endIf formReturn(7)").c_str(),
                   "var f Form endVar"));
  const std::vector<std::string> shown = shownEntries(app->prevErrorStack);
  ASSERT_EQ(4u, shown.size());
  EXPECT_EQ(0u, shown[0].find("35003:The design object, '")) << shown[0];
  EXPECT_EQ("35002:The design object has compile errors and will not run.", shown[1]);
  EXPECT_EQ("33851:" + where, shown[2]);
  EXPECT_EQ("33851:Form has KEL syntax errors. Cannot open.", shown[3]);
}

}  // namespace display_test
