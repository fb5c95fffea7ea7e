// Window classes: registration rules, look-up order, superclassing a system class, class
// words and unregistering; the note of the window layer's locks that a caught fault leaves.
#include <gtest/gtest.h>
#include <chrono>
#include <csetjmp>
#include <future>
#include <string>
#include <thread>
#include <windows.h>

#include "win32/testhooks.h"

namespace wndclass_test {

const HINSTANCE kAppInstance = reinterpret_cast<HINSTANCE>(0x00400000);
const HINSTANCE kLibInstance = reinterpret_cast<HINSTANCE>(0x10000000);

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

WNDCLASSA MakeClass(const char* name, HINSTANCE instance, UINT style = 0) {
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = instance;
  wc.lpszClassName = name;
  return wc;
}

TEST(WindowClasses, DuplicatesLocalAndGlobal) {
  WNDCLASSA local = MakeClass("DupLocal", kAppInstance);
  ATOM atom = RegisterClassA(&local);
  ASSERT_GE(atom, 0xC000);
  SetLastError(0);
  WNDCLASSA again = MakeClass("DUPLOCAL", kAppInstance);
  EXPECT_EQ(RegisterClassA(&again), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
  // Another instance may have its own class of that name; both share the name's atom.
  WNDCLASSA other = MakeClass("DupLocal", kLibInstance);
  EXPECT_EQ(RegisterClassA(&other), atom);

  WNDCLASSA global = MakeClass("DupGlobal", kLibInstance, CS_GLOBALCLASS);
  ASSERT_NE(RegisterClassA(&global), 0);
  SetLastError(0);
  WNDCLASSA globalAgain = MakeClass("DupGlobal", kAppInstance, CS_GLOBALCLASS);
  EXPECT_EQ(RegisterClassA(&globalAgain), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));

  EXPECT_TRUE(UnregisterClassA("DupLocal", kAppInstance));
  EXPECT_TRUE(UnregisterClassA("DupLocal", kLibInstance));
  EXPECT_TRUE(UnregisterClassA("DupGlobal", kLibInstance));
}

// A null instance stands for the program's module: CreateWindowExA with it finds the
// program's own classes, however they were registered; a library's class it does not find.
TEST(WindowClasses, NullInstanceIsTheProgram) {
  ASSERT_EQ(GetModuleHandleA(nullptr), kAppInstance);
  struct Case {
    HINSTANCE registered;
    HINSTANCE creating;
    bool found;
  } cases[] = {
      {kAppInstance, nullptr, true},      {nullptr, kAppInstance, true},  {nullptr, nullptr, true},
      {kAppInstance, kAppInstance, true}, {kLibInstance, nullptr, false}, {nullptr, kLibInstance, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "registered by " << c.registered << ", created with " << c.creating);
    WNDCLASSA wc = MakeClass("VrProgramClass", c.registered);
    ASSERT_NE(RegisterClassA(&wc), 0);
    SetLastError(0);
    HWND window =
        CreateWindowExA(0, "VrProgramClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, c.creating, nullptr);
    EXPECT_EQ(window != nullptr, c.found);
    if (!c.found) EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
    WNDCLASSA info{};
    EXPECT_EQ(GetClassInfoA(c.creating, "VrProgramClass", &info) != 0, c.found);
    if (window != nullptr) DestroyWindow(window);
    // The program's class is one class, whichever way its instance is named.
    if (c.found) {
      SetLastError(0);
      WNDCLASSA again = MakeClass("VrProgramClass", c.creating);
      EXPECT_EQ(RegisterClassA(&again), 0);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    }
    EXPECT_EQ(UnregisterClassA("VrProgramClass", c.creating) != 0, c.found);
    if (!c.found) EXPECT_TRUE(UnregisterClassA("VrProgramClass", c.registered));
  }
}

TEST(WindowClasses, RefusedRegistrations) {
  SetLastError(0);
  EXPECT_EQ(RegisterClassA(nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  WNDCLASSA noName = MakeClass(nullptr, kAppInstance);
  EXPECT_EQ(RegisterClassA(&noName), 0);
  WNDCLASSA negative = MakeClass("NegativeExtra", kAppInstance);
  negative.cbWndExtra = -4;
  EXPECT_EQ(RegisterClassA(&negative), 0);
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof(WNDCLASSA);  // wrong size
  ex.lpfnWndProc = PlainProc;
  ex.lpszClassName = "WrongSize";
  EXPECT_EQ(RegisterClassExA(&ex), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(WindowClasses, LookupByNameAndAtom) {
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof ex;
  ex.style = CS_DBLCLKS;
  ex.lpfnWndProc = PlainProc;
  ex.cbClsExtra = 8;
  ex.cbWndExtra = 12;
  ex.hInstance = kAppInstance;
  ex.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  std::string menu = "MainMenu";
  ex.lpszMenuName = menu.c_str();
  ex.lpszClassName = "LookupClass";
  ATOM atom = RegisterClassExA(&ex);
  ASSERT_NE(atom, 0);
  menu = "overwritten";  // the class keeps its own copy

  WNDCLASSA byName{}, byAtom{};
  EXPECT_EQ(GetClassInfoA(kAppInstance, "lookupCLASS", &byName), atom);
  EXPECT_EQ(GetClassInfoA(kAppInstance, MAKEINTATOM(atom), &byAtom), atom);
  for (const WNDCLASSA* wc : {&byName, &byAtom}) {
    EXPECT_EQ(wc->style, UINT(CS_DBLCLKS));
    EXPECT_EQ(wc->lpfnWndProc, PlainProc);
    EXPECT_EQ(wc->cbClsExtra, 8);
    EXPECT_EQ(wc->cbWndExtra, 12);
    EXPECT_EQ(wc->hInstance, kAppInstance);
    EXPECT_EQ(wc->hbrBackground, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    EXPECT_STREQ(wc->lpszMenuName, "MainMenu");
  }
  // A local class is not seen from another instance.
  WNDCLASSA missing{};
  SetLastError(0);
  EXPECT_FALSE(GetClassInfoA(kLibInstance, "LookupClass", &missing));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
  EXPECT_TRUE(UnregisterClassA(MAKEINTATOM(atom), kAppInstance));
  EXPECT_FALSE(GetClassInfoA(kAppInstance, "LookupClass", &missing));
}

TEST(WindowClasses, SystemClassesWithAnyInstance) {
  const struct {
    const char* name;
    int extra;
  } system[] = {// each control keeps a pointer to its state in its first word
                {"Button", sizeof(LONG_PTR)},    {"Edit", sizeof(LONG_PTR)},     {"Static", sizeof(LONG_PTR)},
                {"ListBox", sizeof(LONG_PTR)},   {"ComboBox", sizeof(LONG_PTR)}, {"ScrollBar", sizeof(LONG_PTR)},
                {"MDIClient", sizeof(LONG_PTR)}, {"#32770", DLGWINDOWEXTRA}};
  for (const auto& entry : system) {
    for (HINSTANCE instance : {HINSTANCE(nullptr), kAppInstance, kLibInstance}) {
      WNDCLASSA wc{};
      EXPECT_NE(GetClassInfoA(instance, entry.name, &wc), 0) << entry.name;
      // The same system procedure whatever the instance.
      WNDCLASSA plain{};
      GetClassInfoA(nullptr, entry.name, &plain);
      EXPECT_NE(wc.lpfnWndProc, nullptr) << entry.name;
      EXPECT_EQ(wc.lpfnWndProc, plain.lpfnWndProc) << entry.name;
      EXPECT_EQ(wc.cbWndExtra, entry.extra) << entry.name;
    }
  }
  // The dialog class is the integer atom 32770, found by either spelling.
  WNDCLASSA dialog{};
  EXPECT_EQ(GetClassInfoA(nullptr, MAKEINTATOM(32770), &dialog), 32770);
  EXPECT_NE(GetClassInfoA(nullptr, "button", &dialog), 0);
  SetLastError(0);
  EXPECT_FALSE(UnregisterClassA("Button", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
}

// The bitmap push-button of the service library is registered this way: the system
// button class with a new name, instance and procedure that passes on to the original.
WNDPROC originalButtonProc = nullptr;
int superclassCalls = 0;

LRESULT CALLBACK SuperButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ++superclassCalls;
  return CallWindowProcA(originalButtonProc, window, message, wParam, lParam);
}

TEST(WindowClasses, SuperclassingTheSystemButton) {
  WNDCLASSA wc{};
  ASSERT_NE(GetClassInfoA(nullptr, "Button", &wc), 0);
  originalButtonProc = wc.lpfnWndProc;
  int buttonExtra = wc.cbWndExtra;
  wc.lpfnWndProc = SuperButtonProc;
  wc.cbWndExtra += 8;
  wc.hInstance = kLibInstance;
  wc.lpszClassName = "VrBitmapButton";
  wc.style |= CS_GLOBALCLASS;
  ATOM atom = RegisterClassA(&wc);
  ASSERT_NE(atom, 0);

  HWND button =
      CreateWindowExA(0, "VrBitmapButton", "OK", WS_POPUP, 0, 0, 80, 24, nullptr, nullptr, kAppInstance, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_GE(superclassCalls, 2);  // WM_NCCREATE and WM_CREATE at least
  char text[8];
  EXPECT_EQ(GetWindowTextA(button, text, sizeof text), 2);  // the default procedure kept the title
  EXPECT_STREQ(text, "OK");
  // The superclass's own words lie after the button's.
  SetWindowLongA(button, buttonExtra + 4, 0x1234);
  EXPECT_EQ(GetWindowLongA(button, buttonExtra + 4), 0x1234);
  EXPECT_EQ(GetClassLongA(button, GCW_ATOM), DWORD(atom));
  EXPECT_TRUE(DestroyWindow(button));
  EXPECT_TRUE(UnregisterClassA("VrBitmapButton", kLibInstance));
}

TEST(WindowClasses, LocalClassOverridesSystemClassForItsInstance) {
  WNDCLASSA system{};
  ASSERT_NE(GetClassInfoA(nullptr, "Edit", &system), 0);
  WNDCLASSA own = MakeClass("Edit", kAppInstance);
  own.cbWndExtra = 20;
  ASSERT_NE(RegisterClassA(&own), 0);
  WNDCLASSA seen{};
  GetClassInfoA(kAppInstance, "Edit", &seen);
  EXPECT_EQ(seen.lpfnWndProc, PlainProc);
  GetClassInfoA(kLibInstance, "Edit", &seen);
  EXPECT_EQ(seen.lpfnWndProc, system.lpfnWndProc);
  EXPECT_TRUE(UnregisterClassA("Edit", kAppInstance));
}

TEST(WindowClasses, UnregisterWhileWindowsExist) {
  WNDCLASSA wc = MakeClass("BusyClass", kAppInstance);
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND window =
      CreateWindowExA(0, "BusyClass", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, kAppInstance, nullptr);
  ASSERT_NE(window, nullptr);
  SetLastError(0);
  EXPECT_FALSE(UnregisterClassA("BusyClass", kAppInstance));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
  SetLastError(0);
  EXPECT_FALSE(UnregisterClassA("BusyClass", kLibInstance));  // not that instance's class
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
  DestroyWindow(window);
  EXPECT_TRUE(UnregisterClassA("BusyClass", kAppInstance));
  SetLastError(0);
  EXPECT_EQ(CreateWindowExA(0, "BusyClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, kAppInstance, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST(WindowClasses, ClassNamesAndClassWords) {
  WNDCLASSA wc = MakeClass("WordsClass", kAppInstance, CS_HREDRAW);
  wc.cbClsExtra = 6;
  wc.cbWndExtra = 4;
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND window = CreateWindowExA(0, "WordsClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, kAppInstance, nullptr);
  HWND dialog =
      CreateWindowExA(0, MAKEINTATOM(32770), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, kAppInstance, nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(dialog, nullptr);

  char name[32];
  EXPECT_EQ(GetClassNameA(window, name, sizeof name), 10);
  EXPECT_STREQ(name, "WordsClass");
  EXPECT_EQ(GetClassNameA(window, name, 6), 5);
  EXPECT_STREQ(name, "Words");
  EXPECT_EQ(GetClassNameA(dialog, name, sizeof name), 6);
  EXPECT_STREQ(name, "#32770");

  EXPECT_EQ(GetClassLongPtrA(window, GCLP_WNDPROC), reinterpret_cast<ULONG_PTR>(PlainProc));
  EXPECT_EQ(GetClassLongA(window, GCL_CBWNDEXTRA), 4u);
  EXPECT_EQ(GetClassLongA(window, GCL_CBCLSEXTRA), 6u);
  EXPECT_EQ(GetClassLongPtrA(window, GCLP_HMODULE), reinterpret_cast<ULONG_PTR>(kAppInstance));
  EXPECT_EQ(SetClassLongA(window, GCL_STYLE, CS_VREDRAW), DWORD(CS_HREDRAW));
  EXPECT_EQ(GetClassLongA(window, GCL_STYLE), DWORD(CS_VREDRAW));
  EXPECT_EQ(SetClassLongPtrA(window, GCLP_HBRBACKGROUND, COLOR_WINDOW + 1), 0u);
  EXPECT_EQ(GetClassLongPtrA(window, GCLP_HBRBACKGROUND), ULONG_PTR(COLOR_WINDOW + 1));

  // The window-extra size applies to windows created afterwards.
  EXPECT_EQ(SetClassLongA(window, GCL_CBWNDEXTRA, 16), 4u);
  HWND wider = CreateWindowExA(0, "WordsClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, kAppInstance, nullptr);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongA(window, 12), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
  EXPECT_EQ(SetWindowLongA(wider, 12, 7), 0);
  EXPECT_EQ(GetWindowLongA(wider, 12), 7);

  // Class extra bytes: 6 bytes hold a long at 0..2 and a word at 0..4.
  EXPECT_EQ(SetClassLongA(window, 2, 0x11223344), 0u);
  EXPECT_EQ(GetClassLongA(wider, 2), 0x11223344u);  // the class is shared
  EXPECT_EQ(GetClassWord(window, 4), 0x1122);
  SetLastError(0);
  EXPECT_EQ(GetClassLongA(window, 3), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
  SetLastError(0);
  EXPECT_EQ(SetClassWord(window, 5, 1), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
  SetLastError(0);
  EXPECT_EQ(SetClassLongA(window, GCL_CBCLSEXTRA, 32), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));

  // A new menu name is copied; the old pointer stays readable.
  EXPECT_EQ(GetClassLongPtrA(window, GCLP_MENUNAME), 0u);
  SetClassLongPtrA(window, GCLP_MENUNAME, reinterpret_cast<LONG_PTR>("FirstMenu"));
  auto first =
      reinterpret_cast<LPCSTR>(SetClassLongPtrA(window, GCLP_MENUNAME, reinterpret_cast<LONG_PTR>("SecondMenu")));
  EXPECT_STREQ(first, "FirstMenu");
  EXPECT_STREQ(reinterpret_cast<LPCSTR>(GetClassLongPtrA(window, GCLP_MENUNAME)), "SecondMenu");

  DestroyWindow(window);
  DestroyWindow(wider);
  DestroyWindow(dialog);
  EXPECT_TRUE(UnregisterClassA("WordsClass", kAppInstance));
}

// The recovery after a caught fault: a jump out of the window layer while it holds the atom
// table's lock leaves the lock behind; given back after the mark taken before the call, the
// table serves other threads again.
sigjmp_buf g_jumpOut;
void JumpOutUnderTheAtomLock(void*) { siglongjmp(g_jumpOut, 1); }

TEST(WindowLayerLocks, ALockLeftByAJumpOutIsGivenBackAfterTheMark) {
  auto findElsewhere = [](int seconds) {
    std::promise<ATOM> found;
    std::future<ATOM> answer = found.get_future();
    std::thread([promise = std::move(found)]() mutable { promise.set_value(GlobalFindAtomA("Jumped out")); }).detach();
    return answer.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
  };
  const ATOM atom = GlobalAddAtomA("Jumped out");
  const size_t mark = vrplat::HeldWindowLayerLocks();
  if (sigsetjmp(g_jumpOut, 1) == 0) vrplat::ui::RunWithAtomTableLocked(JumpOutUnderTheAtomLock, nullptr);
  EXPECT_EQ(mark + 1, vrplat::HeldWindowLayerLocks());
  EXPECT_FALSE(findElsewhere(1)) << "the jump left the lock held";
  vrplat::ReleaseWindowLayerLocks(mark);
  EXPECT_EQ(mark, vrplat::HeldWindowLayerLocks());
  EXPECT_TRUE(findElsewhere(20));
  EXPECT_EQ(atom, GlobalFindAtomA("Jumped out"));
  GlobalDeleteAtom(atom);
}

}  // namespace wndclass_test
