// Run-time start and stop, the watcher, per-form scripting, the environment, yielding and
// spawned programs.
#include <chrono>
#include <thread>

#include "kx_support.h"
#include "maker/menuflags.h"
#include <filesystem>

#include "vrplat/hostpath.h"
#include "win32/uiinput.h"

namespace kxtest {
namespace runtime_test {

using RuntimeTest = ExecTest;

// The fixture has already started the run time once, so the count goes 1, 2, 1, 0 and stays at 0.
// The watcher and its APF_BREAK_WATCHER flag must outlast the first stop and go only with the last
// one.
TEST_F(RuntimeTest, TwoStartsAndOneStopKeepTheRunTimeRunning) {
  ASSERT_EQ(kelRTLStartCount(), 1);
  kelRTLInitialize(desk->window());
  ActivateCtrlBreak(app());
  EXPECT_TRUE(kelWatcherRunning());
  kelRTLFinalize(desk->window());
  EXPECT_EQ(kelRTLStartCount(), 1);
  EXPECT_TRUE(kelWatcherRunning());
  EXPECT_TRUE(app()->flags & APF_BREAK_WATCHER);
  kelRTLFinalize(desk->window());
  EXPECT_EQ(kelRTLStartCount(), 0);
  EXPECT_FALSE(kelWatcherRunning());
  EXPECT_FALSE(app()->flags & APF_BREAK_WATCHER);
  kelRTLFinalize(desk->window());  // a stop without a start does nothing
  EXPECT_EQ(kelRTLStartCount(), 0);
}

TEST_F(RuntimeTest, WatcherRaisesTheFlagForCtrlBreakAndForCtrlPause) {
  ActivateCtrlBreak(app());
  struct Case {
    std::vector<UINT> keys;
  } cases[] = {{{VK_CANCEL}}, {{VK_CONTROL, VK_PAUSE}}};
  for (const Case& c : cases) {
    // The flag outlives a case, so without this the second case would pass on the hit of the
    // first.
    clearControlBreakHit();
    for (UINT k : c.keys) vrplat::ui::Key(k, true);
    bool seen = false;
    // The flag is polled rather than read once because it goes up some time after the key press.
    // The wait ends at the first hit and gives up after 100 rounds of 10 ms, about a second.
    for (int i = 0; i < 100 && !seen; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      seen = isControlBreakHit() != 0;
    }
    // The keys are let go only after the polling, so Ctrl and Pause stay down together for as long
    // as the watcher may need to see them.
    for (UINT k : c.keys) vrplat::ui::Key(k, false);
    EXPECT_TRUE(seen);
  }
  // With the watcher stopped, the flag below changes only through the direct calls of this test.
  DeactivateCtrlBreak(app());
  // A flag raised while no script runs stays until a form starts or ends scripting.
  kelSetControlBreakHit();
  EXPECT_EQ(_get_keyHit(), 1);
  kelInit(kForm);
  EXPECT_EQ(_get_keyHit(), 0);
}

TEST_F(RuntimeTest, FormScriptingStartsAndEnds) {
  World::Object* form = world->find(kForm);
  // The form needs a start to run, otherwise starts would stay 0 and kelFini would have no end to
  // pair with it.
  form->hasStart = true;
  kelInit(kForm);
  EXPECT_EQ(form->scripting & 1, 1u);
  EXPECT_EQ(form->starts, 1);
  kelFini(kForm);
  EXPECT_EQ(form->scripting & 1, 0u);
  EXPECT_EQ(form->ends, 1);
  EXPECT_EQ(form->env, nullptr);  // the environment went with the end of scripting
  EXPECT_EQ(kelSelfc(), 0u);
  // A form whose start never ran gets no end call.
  kelFini(kForm);
  EXPECT_EQ(form->ends, 1);
}

TEST_F(RuntimeTest, EnvironmentIsSavedAndRestored) {
  kelSetSelf(kField);
  EXPECT_EQ(_get_gEnv()->form, kForm);
  EXPECT_EQ(kelAPInfo(), app());
  kelSavedEnv saved;
  // A nonzero value goes in first, so the 0 read after kelSaveEnv shows that saving clears the
  // pending failure.
  _get_gEnv()->pendingFailure = 5;
  EXPECT_EQ(kelSaveEnv(&saved), kField);
  EXPECT_EQ(_get_gEnv()->pendingFailure, 0u);
  kelSetSelf(kBox);
  // 9 differs from the saved 5 and from the cleared 0, so finding it after the restore proves that
  // kelRestoreEnv leaves this field alone.
  _get_gEnv()->pendingFailure = 9;
  kelRestoreEnv(&saved);
  EXPECT_EQ(kelSelfc(), kField);
  EXPECT_EQ(kelRealSelf(), kField);
  EXPECT_EQ(_get_gEnv()->pendingFailure, 9u);  // not brought back
  // A record saved while no script ran clears the environment.
  kelSetSelf(0);
  kelSaveEnv(&saved);
  kelSetSelf(kField);
  kelRestoreEnv(&saved);
  EXPECT_EQ(kelSelfc(), 0u);
  EXPECT_EQ(kelAPInfo(), nullptr);
  // An object of a library document only changes the real self.
  world->addForm(0x300, "#LIB");
  world->find(0x300)->classType = 42;
  world->addObject(0x301, 0x300, "libmethod");
  kelSetSelf(kField);
  // 0x301 belongs to form 0x300, so only kelRealSelf moves to it while kelSelfc stays at kField.
  kelSetSelf(0x301);
  EXPECT_EQ(kelSelfc(), kField);
  EXPECT_EQ(kelRealSelf(), 0x301u);
  // An object without a form clears everything.
  kelSetSelf(0x999);
  EXPECT_EQ(kelSelfc(), 0u);
}

// Counts the WM_USER + 5 messages dispatched to the window. The test hands over the address of its
// counter in a WM_NULL message marked 0x5A5A. The static pointer keeps that address after the test
// returns, so a later test must send its own before it posts anything to count.
LRESULT CALLBACK countingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  static int* counter = nullptr;
  if (m == WM_NULL && wp == 0x5A5A) counter = reinterpret_cast<int*>(lp);
  if (m == WM_USER + 5 && counter) ++*counter;
  return DefWindowProcA(w, m, wp, lp);
}

TEST_F(RuntimeTest, YieldLetsThroughAtMostTheCountOfQueuedMessages) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = countingProc;
  wc.lpszClassName = "KelexecYieldTest";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "KelexecYieldTest", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  int count = 0;
  // Sent, not posted: the procedure has the counter's address before the call returns, and no
  // queued message is used up for it.
  SendMessageA(w, WM_NULL, 0x5A5A, reinterpret_cast<LPARAM>(&count));
  MSG drain;
  // YieldNow takes messages of any window of the thread, so one left over from creating the window
  // would use up part of the allowed count.
  while (PeekMessageA(&drain, nullptr, 0, 0, PM_REMOVE)) {}
  struct Case {
    int queued, allowed, expected;
  } cases[] = {{3, 5, 3}, {3, 0, 0}, {3, 2, 2}};
  for (const Case& c : cases) {
    count = 0;
    for (int i = 0; i < c.queued; ++i) PostMessageA(w, WM_USER + 5, 0, 0);
    // With three queued and two allowed, the loop dispatches two and the third stays queued. With
    // five allowed it stops at the fourth look, when the queue is empty. With none allowed it
    // never looks.
    YieldNow(w, c.allowed);
    EXPECT_EQ(count, c.expected);
    // Removes what the yield left without dispatching it, so it is not counted in the next case.
    while (PeekMessageA(&drain, nullptr, 0, 0, PM_REMOVE)) {}
  }
  // YieldNow disables the window while it dispatches, then puts back the state it found.
  EXPECT_TRUE(IsWindowEnabled(w));
  // Yielding not allowed: nothing at all.
  count = 0;
  PostMessageA(w, WM_USER + 5, 0, 0);
  *kelYieldState() = 0x04;
  // Bit 0x04 makes YieldNow return before it touches the queue or the window. The state is shared
  // by the whole process, so it is set back to 0 straight after.
  YieldNow(w, 5);
  *kelYieldState() = 0;
  EXPECT_EQ(count, 0);
  DestroyWindow(w);
}

// Pairs of default menu and script menu, in order of arrival. The window procedure has no access
// to the test's locals, so the list is static and has to be cleared before use.
struct MenuMessages {
  static std::vector<std::pair<HMENU, HMENU>>& pairs() {
    static std::vector<std::pair<HMENU, HMENU>> p;
    return p;
  }
};
LRESULT CALLBACK menuProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kMsgSetScriptMenu && wp == 3) {
    // lParam points at two handles in the sender's memory. They are copied here and the pointer is
    // not kept.
    const HMENU* pair = reinterpret_cast<const HMENU*>(lp);
    MenuMessages::pairs().push_back({pair[0], pair[1]});
  }
  return DefWindowProcA(w, m, wp, lp);
}

TEST_F(RuntimeTest, ScriptMenusAreDescribedPutUpRebuiltAndRemoved) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = menuProc;
  wc.lpszClassName = "KelexecMenuTest";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "KelexecMenuTest", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // The script menu message has to arrive at menuProc, so this window takes the place of the
  // desktop's until the end of the test.
  world->window = w;
  // The service lambdas below capture nothing, so what they answer with must be static. Statics
  // keep their values when the test is repeated, hence the reset.
  static std::uint32_t style = 0, menuFlags = 0;
  static HMENU defaultMenu = nullptr;
  static std::vector<HMENU> rebuilt;
  style = 0, menuFlags = 0, rebuilt.clear();
  defaultMenu = CreateMenu();
  world->services.styleWord = [](std::uint32_t) { return &style; };
  world->services.menuFlagWord = [](std::uint32_t) { return &menuFlags; };
  world->services.defaultMenu = [](std::uint32_t) { return defaultMenu; };
  world->services.buildMenu = [](std::uint32_t, HMENU d) { rebuilt.push_back(d); };
  kelSetSelf(kField);
  MenuMessages::pairs().clear();
  kelEnvironment* env = world->find(kForm)->env;

  // A menu bar with two submenus (one with a separator, a grayed and a checked item).
  auto build = [] {
    // Submenus attached with MF_POPUP belong to the bar, so destroying the bar destroys them too.
    HMENU bar = CreateMenu(), file = CreatePopupMenu(), edit = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 101, "&Open");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING | MF_GRAYED, 102, "&Close");
    AppendMenuA(edit, MF_STRING | MF_CHECKED, 201, "&Wrap");
    AppendMenuA(bar, MF_POPUP, UINT_PTR(file), "&File");
    AppendMenuA(bar, MF_POPUP, UINT_PTR(edit), "&Edit");
    AppendMenuA(bar, MF_STRING, 301, "&Help");
    return bar;
  };
  HMENU bar = build();
  env->setMenuPointer(bar);
  ASSERT_NE(env->menuDescription, nullptr);
  const kelMenuNode& top = *env->menuDescription;
  ASSERT_EQ(top.count, 3);
  EXPECT_STREQ(top.items[0].text, "&File");
  ASSERT_EQ(top.items[0].count, 3);
  EXPECT_EQ(top.items[0].items[0].commandId, 101u);
  // A separator counts as an item, which puts "&Close" at index 2, not 1.
  EXPECT_TRUE(top.items[0].items[1].state & MF_SEPARATOR);
  EXPECT_EQ(top.items[0].items[2].state & MF_GRAYED, UINT(MF_GRAYED));
  EXPECT_EQ(top.items[1].items[0].state & MF_CHECKED, UINT(MF_CHECKED));
  EXPECT_EQ(top.items[2].commandId, 301u);
  EXPECT_EQ(menuFlags & 0x200, 0x200u);
  EXPECT_EQ(GetMenuFlag(102), DWORD(MFLAG_GRAYED));
  EXPECT_EQ(GetMenuFlag(201), DWORD(MFLAG_CHECKED));
  EXPECT_EQ(GetMenuFlag(101), 0u);
  ASSERT_EQ(MenuMessages::pairs().size(), 1u);
  EXPECT_EQ(MenuMessages::pairs()[0], std::make_pair(defaultMenu, bar));

  // The description gives the same menu again.
  HMENU again = kelGetMenu(env);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(GetMenuItemCount(again), 3);
  HMENU file = GetSubMenu(again, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 2), 102u);
  EXPECT_TRUE(GetMenuState(file, 2, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
  char text[32] = {};
  GetMenuStringA(again, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Edit");
  EXPECT_EQ(GetMenuItemID(again, 2), 301u);
  DestroyMenu(again);

  // Removing it: the description goes, the flags are reset and the document's menu is rebuilt.
  env->setMenuPointer(nullptr);
  EXPECT_EQ(env->menuDescription, nullptr);
  EXPECT_EQ(kelGetMenu(env), nullptr);
  EXPECT_EQ(GetMenuFlag(102), 0u);
  ASSERT_EQ(rebuilt.size(), 1u);
  EXPECT_EQ(rebuilt[0], defaultMenu);
  // Removing the menu from the environment does not destroy it; bar is still the test's to
  // destroy.
  DestroyMenu(bar);

  // A document without a menu bar destroys the menu it is given.
  style = 0x2000;
  HMENU unwanted = build();
  env->setMenuPointer(unwanted);
  EXPECT_EQ(env->menuDescription, nullptr);
  EXPECT_FALSE(IsMenu(unwanted));
  // Still the one message from the first bar: neither the removal nor the refused menu sent
  // another.
  EXPECT_EQ(MenuMessages::pairs().size(), 1u);

  // kelCallMenu answers through the callback only while a pop-up menu is remembered.
  env->menuCallback = [](kelEnvironment*, WPARAM a, LPARAM b) -> LRESULT { return LRESULT(a + WPARAM(b)); };
  EXPECT_EQ(kelCallMenu(env, 2, 3), 0);
  HMENU popUp = CreatePopupMenu();
  env->setPopUpMenuPointer(popUp);
  // The callback adds its arguments, 2 + 3 = 5, so its answer cannot be taken for the 0 that means
  // no call was made.
  EXPECT_EQ(kelCallMenu(env, 2, 3), 5);
  EXPECT_EQ(kelCallMenu(nullptr, 2, 3), 0);
  env->setPopUpMenuPointer(nullptr);
  DestroyMenu(popUp);
  DestroyMenu(defaultMenu);
  // The world must stop using w before it is destroyed.
  world->window = desk->window();
  DestroyWindow(w);
}

TEST_F(RuntimeTest, SpawnStartsProgramsFromAnArgumentVector) {
  EXPECT_EQ(Spawn(nullptr, nullptr, 0, 1), 34);
  EXPECT_EQ(Spawn(nullptr, "", 0, 1), 34);
  EXPECT_EQ(Spawn(nullptr, "Z:\\no\\such\\program", 0, 1), 34);
  // Without waiting, 0 means only that the program was started; its exit status is not looked at.
  EXPECT_EQ(Spawn(nullptr, "Z:\\bin\\true", 0, 1), 0);
  // Waiting: a shell's metacharacters are plain arguments.
  const std::string marker = vrplat::VandrelHome() + "/spawned;touch";
  // A file left by an earlier run would make the check below pass without the program running.
  std::filesystem::remove(marker);
  // The quotes keep the marker one word even if the home path holds blanks. With no shell in
  // between, the semicolon is part of the file name. Waiting matters, as the file is checked right
  // after the call.
  EXPECT_EQ(Spawn(desk->window(), ("Z:\\usr\\bin\\touch \"" + marker + "\"").c_str(), 1, 1), 0);
  EXPECT_TRUE(std::filesystem::exists(marker));
}

}  // namespace runtime_test
}  // namespace kxtest

namespace kxtest {
namespace runtime_test {

class UsesTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    namespace fs = std::filesystem;
    const fs::path c = vrplat::SystemDriveRoot();
    fs::create_directories(c / "PRIV");
    fs::create_directories(c / "WORK");
    // Any library of the program folder serves as the outside library.
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string host;
    ASSERT_TRUE(vrplat::HostPathOf(self, host));
    const fs::path library = fs::path(host).parent_path() / "VRRES09.DLL";
    ASSERT_TRUE(fs::exists(library));
    // MYLIB stands in both folders to show which is searched first, ONLYWORK in one to show that
    // the search goes on to the working directory.
    fs::copy_file(library, c / "PRIV" / "MYLIB.DLL", fs::copy_options::overwrite_existing);
    fs::copy_file(library, c / "WORK" / "MYLIB.DLL", fs::copy_options::overwrite_existing);
    fs::copy_file(library, c / "WORK" / "ONLYWORK.DLL", fs::copy_options::overwrite_existing);
    desk->setPrivateDir("C:\\PRIV");
    desk->setWorkingDir("C:\\WORK");
    kelSetSelf(kField);
    clearStack();
    // Drops lines written during set-up, so a test reading the debug output finds only its own.
    vrplat::TakeDebugOutput();
  }
};

TEST_F(UsesTest, BareNamesResolveInThePrivateThenTheWorkingDirectoryOnly) {
  struct Case {
    const char* name;
    int result;
    const char* path;
  } cases[] = {
      {"MYLIB", 0, "C:\\PRIV\\MYLIB.DLL"},
      {"onlywork", 0, "C:\\WORK\\onlywork.dll"},
      {"C:\\WORK\\MYLIB", 0, "C:\\WORK\\MYLIB.DLL"},  // a path without extension gets ".dll"
      {"NOSUCH", 34881, ""},
      {"sh", 34881, ""},  // nothing of the search path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path;
    EXPECT_EQ(kelResolveUsesLibrary(c.name, path), c.result);
    // The path is built from the name as asked for, or from its lower case when it holds a folder,
    // not from the spelling on disk. Both sides are therefore raised to upper case. After a
    // failure the path is empty.
    std::string upper = path, expected = c.path;
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    for (char& ch : expected) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(upper, expected);
  }
}

TEST_F(UsesTest, BindingLoadsLogsAndFlagsMissingLibraries) {
  HMODULE first = nullptr, again = nullptr;
  // Starts at -1, so the 0 below shows that kelBindLibrary wrote it.
  int missing = -1;
  EXPECT_EQ(kelBindLibrary(kForm, "MYLIB", 0, &first, &missing), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(missing, 0);
  bool logged = false;
  for (const std::string& line : vrplat::TakeDebugOutput()) logged = logged || line.find("PRIV") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_EQ(kelBindLibrary(kForm, "MYLIB", 0, &again, &missing), 0);
  EXPECT_EQ(again, first);  // loaded again by its full name
  HMODULE none = nullptr;
  // A missing library is not a failing call: the result stays 0, and the caller learns of it from
  // the null handle, the missing flag and the logged 35041.
  EXPECT_EQ(kelBindLibrary(kForm, "NOSUCH", 0, &none, &missing), 0);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(newestCode(), 35041u);
  EXPECT_EQ(newestSeverity(), 1);
  // Both handles are the same module, but each load added a reference, so each needs its own
  // FreeLibrary.
  FreeLibrary(again);
  FreeLibrary(first);
}

}  // namespace runtime_test
}  // namespace kxtest
