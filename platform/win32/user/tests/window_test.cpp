// Window objects: the creation and destruction messages and their order, window words
// and extra bytes, parents and owners, text, properties and refused handles.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <windows.h>

#include "win32/testhooks.h"

namespace window_test {

// Makes windows of one class and compares the results of the window calls with the messages that
// RecordingProc noted. The procedure logs creation and destruction, then runs onMessage, then
// gives either the fixed answer for the message or the default one, so a test can refuse a
// creation or destroy windows in the middle of a message. This state is global and shared by all
// windows of the class, and the fixture resets it before each test. Windows go before the class is
// unregistered, and many tests clear seen after setup so that only the call under test is logged.
const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);
const char* const kClass = "VrTestWindow";
// The bounds test depends on this size: the last long starts at 10 - 4 = 6 and the last word at 10
// - 2 = 8.
constexpr int kExtra = 10;

// The creation and destruction messages each window receives, in order.
struct Seen {
  HWND window;
  UINT message;
  // Lets whole sequences be compared with EXPECT_EQ, so a missing, extra or misplaced message
  // fails the check.
  bool operator==(const Seen& other) const { return window == other.window && message == other.message; }
};
std::vector<Seen> seen;
// How the test window answers: a message may be given a fixed answer or an action.
std::map<UINT, LRESULT> answers;
// Runs after the message is logged and before it is answered; empty means no action. It does not
// replace the answer, which still follows.
std::function<void(HWND, UINT, LPARAM)> onMessage;
// A copy of the structure but not of the strings: lpszName and lpszClass still point where the
// sender's did.
CREATESTRUCTA lastCreate;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE || message == WM_CREATE || message == WM_DESTROY || message == WM_NCDESTROY) {
    // Logged before anything else happens, so messages caused by onMessage come after the one that
    // set it off.
    seen.push_back({window, message});
  }
  // For WM_CREATE lParam points to the creation parameters, which are copied because the test
  // looks at them only after CreateWindowExA has returned.
  if (message == WM_CREATE) lastCreate = *reinterpret_cast<CREATESTRUCTA*>(lParam);
  if (onMessage) onMessage(window, message, lParam);
  auto answer = answers.find(message);
  // A fixed answer keeps the message from DefWindowProcA altogether.
  if (answer != answers.end()) return answer->second;
  return DefWindowProcA(window, message, wParam, lParam);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.cbWndExtra = kExtra;
    wc.hInstance = kInstance;
    wc.lpszClassName = kClass;
    // If the class is still registered from before, this fails and the test body is skipped.
    ASSERT_NE(RegisterClassA(&wc), 0);
    seen.clear();
    answers.clear();
    onMessage = nullptr;
  }
  void TearDown() override {
    for (HWND window : created_) {
      // The list can hold null from a refused creation and handles of windows that went with their
      // parent, so each is checked first.
      if (IsWindow(window)) DestroyWindow(window);
    }
    onMessage = nullptr;
    answers.clear();
    // A class cannot be unregistered while one of its windows exists, so this also shows a window
    // that the loop above did not reach.
    EXPECT_TRUE(UnregisterClassA(kClass, kInstance));
  }
  // The id travels in the menu argument, which is a child's id but a top-level window's menu; for
  // the latter it stays 0.
  HWND Make(DWORD style, HWND parent, const char* title = "", UINT_PTR id = 0) {
    HWND window =
        CreateWindowExA(0, kClass, title, style, 1, 2, 30, 40, parent, reinterpret_cast<HMENU>(id), kInstance, nullptr);
    // Stored even when null, which TearDown allows for.
    created_.push_back(window);
    return window;
  }
  std::vector<HWND> created_;
};

TEST_F(Windows, CreationSendsNcCreateThenCreateWithTheParameters) {
  int param = 0;
  // Called directly because Make fixes the position and size and passes no creation parameter.
  HWND window =
      CreateWindowExA(WS_EX_TOOLWINDOW, kClass, "Title", WS_POPUP, 5, 6, 70, 80, nullptr, nullptr, kInstance, &param);
  created_.push_back(window);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(seen, (std::vector<Seen>{{window, WM_NCCREATE}, {window, WM_CREATE}}));
  EXPECT_EQ(lastCreate.lpCreateParams, &param);
  EXPECT_EQ(lastCreate.hInstance, kInstance);
  EXPECT_EQ(lastCreate.x, 5);
  EXPECT_EQ(lastCreate.y, 6);
  EXPECT_EQ(lastCreate.cx, 70);
  EXPECT_EQ(lastCreate.cy, 80);
  // The structure shows the style as it was passed. The window's own style also gains
  // WS_CLIPSIBLINGS, which must not show here.
  EXPECT_EQ(lastCreate.style, LONG(WS_POPUP));
  EXPECT_EQ(lastCreate.dwExStyle, DWORD(WS_EX_TOOLWINDOW));
  EXPECT_STREQ(lastCreate.lpszName, "Title");
  EXPECT_STREQ(lastCreate.lpszClass, kClass);
  EXPECT_TRUE(IsWindow(window));
}

TEST_F(Windows, RefusedCreation) {
  // Refusing WM_NCCREATE ends creation at once: neither WM_CREATE nor WM_DESTROY is sent, only
  // WM_NCDESTROY.
  answers[WM_NCCREATE] = FALSE;
  EXPECT_EQ(Make(WS_POPUP, nullptr), nullptr);
  // Fatal, because the next lines index into seen.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, UINT(WM_NCCREATE));
  EXPECT_EQ(seen[1].message, UINT(WM_NCDESTROY));
  // The caller got null, so the handle is known only from the log.
  EXPECT_FALSE(IsWindow(seen[0].window));

  seen.clear();
  // The refusal of WM_NCCREATE has to go, or creation would never reach WM_CREATE.
  answers.clear();
  // At this point the window has been through WM_NCCREATE, so -1 takes it down with both
  // destruction messages.
  answers[WM_CREATE] = -1;
  EXPECT_EQ(Make(WS_POPUP, nullptr), nullptr);
  ASSERT_EQ(seen.size(), 4u);
  HWND gone = seen[0].window;
  EXPECT_EQ(seen,
            (std::vector<Seen>{{gone, WM_NCCREATE}, {gone, WM_CREATE}, {gone, WM_DESTROY}, {gone, WM_NCDESTROY}}));
  EXPECT_FALSE(IsWindow(gone));

  // A window that destroys itself while it is created is not returned.
  seen.clear();
  // With no fixed answers left, WM_CREATE is accepted, and the null result can come only from the
  // window's destruction.
  answers.clear();
  onMessage = [](HWND window, UINT message, LPARAM) {
    if (message == WM_CREATE) DestroyWindow(window);
  };
  EXPECT_EQ(Make(WS_POPUP, nullptr), nullptr);
  // The two creation messages, then WM_DESTROY and WM_NCDESTROY from within WM_CREATE; creation
  // adds no second pair.
  EXPECT_EQ(seen.size(), 4u);

  // A child needs a parent that exists.
  onMessage = nullptr;
  SetLastError(0);
  EXPECT_EQ(Make(WS_CHILD, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TLW_WITH_WSCHILD));
  SetLastError(0);
  // A handle that names no window is a different error from having no parent at all.
  EXPECT_EQ(Make(WS_CHILD, reinterpret_cast<HWND>(0x7FFF1234)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

// Owned windows go first; then WM_DESTROY runs from the parent down and WM_NCDESTROY from
// the children up.
TEST_F(Windows, DestroyOrderOfAParentWithChildren) {
  HWND parent = Make(WS_OVERLAPPEDWINDOW, nullptr);
  HWND first = Make(WS_CHILD, parent);
  HWND grandchild = Make(WS_CHILD, first);
  HWND second = Make(WS_CHILD, parent);
  HWND owned = Make(WS_POPUP, first);  // owned by the top-level window above `first`
  ASSERT_TRUE(parent && first && grandchild && second && owned);
  // For an owned pop-up GetParent gives the owner, and this is the top-level window even though
  // Make was given first.
  EXPECT_EQ(GetParent(owned), parent);
  // Drops the ten creation messages of the five windows.
  seen.clear();

  EXPECT_TRUE(DestroyWindow(parent));
  // Under parent are first, with grandchild below it, and second. WM_DESTROY visits a window
  // before its children: parent, first, grandchild, second. WM_NCDESTROY visits it after them:
  // grandchild, first, second, parent. The owned window has had both before parent gets its first.
  const std::vector<Seen> expected = {
      {owned, WM_DESTROY},      {owned, WM_NCDESTROY},  {parent, WM_DESTROY},       {first, WM_DESTROY},
      {grandchild, WM_DESTROY}, {second, WM_DESTROY},   {grandchild, WM_NCDESTROY}, {first, WM_NCDESTROY},
      {second, WM_NCDESTROY},   {parent, WM_NCDESTROY},
  };
  EXPECT_EQ(seen, expected);
  for (HWND window : {parent, first, grandchild, second, owned}) EXPECT_FALSE(IsWindow(window));
}

TEST_F(Windows, ChildDestroyedDuringItsParentsDestroy) {
  HWND parent = Make(WS_POPUP, nullptr);
  HWND first = Make(WS_CHILD, parent);
  HWND second = Make(WS_CHILD, parent);
  // Set only after the windows exist. The test for parent keeps the destruction of second from
  // setting off the action again.
  onMessage = [&](HWND window, UINT message, LPARAM) {
    if (window == parent && message == WM_DESTROY) DestroyWindow(second);
  };
  seen.clear();
  EXPECT_TRUE(DestroyWindow(parent));
  // second is gone before the walk over the children begins, so it has one pair of messages, ahead
  // of first's, and is not visited again.
  const std::vector<Seen> expected = {
      {parent, WM_DESTROY}, {second, WM_DESTROY},  {second, WM_NCDESTROY},
      {first, WM_DESTROY},  {first, WM_NCDESTROY}, {parent, WM_NCDESTROY},
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(Windows, WindowWordsAndExtraBytesBounds) {
  HWND window = Make(WS_POPUP | WS_VISIBLE, nullptr, "", 0);
  HWND child = Make(WS_CHILD, window, "", 42);
  ASSERT_TRUE(window && child);
  EXPECT_EQ(GetWindowLongPtrA(child, GWLP_HINSTANCE), reinterpret_cast<LONG_PTR>(kInstance));
  EXPECT_EQ(GetWindowLongA(child, GWL_ID), 42);
  EXPECT_EQ(GetWindowWord(child, GWW_ID), 42);
  // Exactly WS_CHILD: nothing is added to a plain child's style.
  EXPECT_EQ(GetWindowLongA(child, GWL_STYLE), LONG(WS_CHILD));
  EXPECT_EQ(GetWindowLongPtrA(child, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(window));
  EXPECT_EQ(GetWindowLongPtrA(child, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(RecordingProc));
  // Setting a value returns the one before, here the initial 0.
  EXPECT_EQ(SetWindowLongPtrA(child, GWLP_USERDATA, 99), 0);
  EXPECT_EQ(GetWindowLongPtrA(child, GWLP_USERDATA), 99);
  EXPECT_EQ(GetWindowLongA(child, GWLP_USERDATA), 99);  // the 32-bit form reads the low half
  EXPECT_EQ(SetWindowLongA(child, GWL_EXSTYLE, WS_EX_CLIENTEDGE), 0);
  EXPECT_EQ(GetWindowLongA(child, GWL_EXSTYLE), LONG(WS_EX_CLIENTEDGE));
  EXPECT_EQ(SetWindowLongA(child, GWL_ID, 7), 42);
  EXPECT_EQ(SetWindowLongPtrA(child, GWLP_HINSTANCE, 0x500000), reinterpret_cast<LONG_PTR>(kInstance));

  // Ten extra bytes, zero at first: longs at 0..6, words at 0..8, unaligned too.
  EXPECT_EQ(GetWindowLongA(window, 6), 0);
  // Fills bytes 1 to 4 with 04 03 02 01, low byte first. The word at 1 is therefore 0x0304 and the
  // word at 3 is 0x0102.
  EXPECT_EQ(SetWindowLongA(window, 1, 0x01020304), 0);
  EXPECT_EQ(GetWindowWord(window, 1), 0x0304);
  EXPECT_EQ(GetWindowWord(window, 3), 0x0102);
  EXPECT_EQ(SetWindowWord(window, 8, 0xBEEF), 0);
  EXPECT_EQ(GetWindowWord(window, 8), 0xBEEF);
  // A long at 7 would need bytes 7 to 10, but the last one is 9. The negative values name no
  // window long.
  for (int badLong : {7, 10, 1000, -2, -30}) {
    // 0 is also a valid stored value, so only the last error tells a refusal from a zero that was
    // read.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongA(window, badLong), 0) << badLong;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX)) << badLong;
    SetLastError(0);
    EXPECT_EQ(SetWindowLongA(window, badLong, 1), 0) << badLong;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX)) << badLong;
  }
  // A word at 9 would need byte 10, one past the end.
  for (int badWord : {9, 10, -1}) {
    SetLastError(0);
    EXPECT_EQ(SetWindowWord(window, badWord, 1), 0) << badWord;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX)) << badWord;
  }
  EXPECT_EQ(GetWindowWord(window, 8), 0xBEEF);  // nothing written out of bounds
}

// Subclassing: the new procedure passes on to the old one.
WNDPROC subclassedFrom = nullptr;
std::vector<UINT> subclassSeen;
// Answers WM_USER itself and hands everything else to the earlier procedure through
// CallWindowProcA. subclassedFrom must be set before the window gets its next message.
LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  subclassSeen.push_back(message);
  if (message == WM_USER) return 1234;
  return CallWindowProcA(subclassedFrom, window, message, wParam, lParam);
}

TEST_F(Windows, SubclassingThroughTheWindowProcedureWord) {
  HWND window = Make(WS_POPUP, nullptr, "Text");
  // The call returns the procedure it replaces, which SubclassProc needs to pass messages on.
  subclassedFrom =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
  EXPECT_EQ(subclassedFrom, RecordingProc);
  subclassSeen.clear();
  EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 1234);
  // The length of "Text", answered by DefWindowProcA at the end of the chain from SubclassProc
  // through RecordingProc.
  EXPECT_EQ(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0), 4);
  EXPECT_EQ(subclassSeen, (std::vector<UINT>{WM_USER, WM_GETTEXTLENGTH}));
  SetLastError(0);
  // The failed call leaves SubclassProc in place, and the destruction below still runs through it.
  EXPECT_EQ(SetWindowLongPtrA(window, GWLP_WNDPROC, 0), 0);  // a window always has a procedure
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  seen.clear();
  DestroyWindow(window);
  EXPECT_EQ(seen.size(), 2u);  // reached the recording procedure through the subclass
}

TEST_F(Windows, ParentsAndOwners) {
  HWND desktop = GetDesktopWindow();
  HWND top = Make(WS_OVERLAPPEDWINDOW, nullptr);
  HWND child = Make(WS_CHILD, top);
  HWND popup = Make(WS_POPUP, child);  // owner is the top-level window of child
  HWND ownedOverlapped = Make(WS_OVERLAPPED, top);
  ASSERT_TRUE(top && child && popup && ownedOverlapped);
  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetParent(popup), top);
  EXPECT_EQ(GetParent(ownedOverlapped), nullptr);  // not a pop-up: no parent reported
  // The owner is there all the same; only GetParent leaves it out for a window that is not a
  // pop-up.
  EXPECT_EQ(GetWindowLongPtrA(ownedOverlapped, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(top));
  HWND childOfDesktop = Make(WS_CHILD, desktop);
  // A child made directly on the desktop reports it as parent, while a top-level window reports
  // null.
  EXPECT_EQ(GetParent(childOfDesktop), desktop);

  // Owners change through GWLP_HWNDPARENT; a loop of owners is refused.
  EXPECT_EQ(SetWindowLongPtrA(popup, GWLP_HWNDPARENT, 0), reinterpret_cast<LONG_PTR>(top));
  EXPECT_EQ(GetParent(popup), nullptr);
  SetLastError(0);
  // top already owns ownedOverlapped, so this would make each the owner of the other.
  EXPECT_EQ(SetWindowLongPtrA(top, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ownedOverlapped)), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // The refused call has changed nothing: top still has no owner.
  EXPECT_EQ(GetWindowLongPtrA(top, GWLP_HWNDPARENT), 0);

  // The desktop itself.
  EXPECT_TRUE(IsWindow(desktop));
  char name[16];
  // The result counts the six characters of the name without the closing zero.
  EXPECT_EQ(GetClassNameA(desktop, name, sizeof name), 6);
  EXPECT_STREQ(name, "#32769");
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(desktop));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(Windows, TextThroughTheDefaultProcedure) {
  HWND window = Make(WS_POPUP, nullptr, "Initial title");
  char text[64];
  EXPECT_EQ(GetWindowTextLengthA(window), 13);
  EXPECT_EQ(GetWindowTextA(window, text, sizeof text), 13);
  EXPECT_STREQ(text, "Initial title");
  EXPECT_EQ(GetWindowTextA(window, text, 5), 4);  // cut to fit, zero-terminated
  EXPECT_STREQ(text, "Init");
  // With a size of 0 there is no room even for the closing zero.
  EXPECT_EQ(GetWindowTextA(window, text, 0), 0);
  EXPECT_TRUE(SetWindowTextA(window, "Caf\xe9"));
  // \xe9 is a single ANSI character, so the length is 4 and the byte has to come back unchanged.
  EXPECT_EQ(GetWindowTextA(window, text, sizeof text), 4);
  EXPECT_STREQ(text, "Caf\xe9");
  // A null text empties the title.
  EXPECT_TRUE(SetWindowTextA(window, nullptr));
  EXPECT_EQ(GetWindowTextLengthA(window), 0);

  // A window that does not answer agrees to the session's end and to being restored; other
  // messages are answered 0.
  EXPECT_EQ(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_EQ(SendMessageA(window, WM_QUERYOPEN, 0, 0), TRUE);
  EXPECT_EQ(SendMessageA(window, WM_USER + 1, 0, 0), 0);

  // WM_CLOSE destroys the window.
  EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(window));
}

// A window's large and small icons: each set answers the one before; the small one falls back
// to the large one only when asked as ICON_SMALL2.
TEST_F(Windows, IconsThroughTheDefaultProcedure) {
  HWND window = Make(WS_POPUP, nullptr, "Iconed");
  // Two different icons, so the handle returned shows which of the two was stored.
  HICON big = LoadIconA(nullptr, IDI_APPLICATION), other = LoadIconA(nullptr, IDI_ASTERISK);
  ASSERT_NE(big, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_EQ(SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
  EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(big));
  // Asked as ICON_SMALL, the missing small icon is reported as missing even though a large one is
  // set.
  EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_SMALL2, 0), reinterpret_cast<LRESULT>(big));
  EXPECT_EQ(SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(other)), 0);
  EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_SMALL2, 0), reinterpret_cast<LRESULT>(other));
  // Returns big, the large icon so far; setting the small one above did not touch it.
  EXPECT_EQ(SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(other)), reinterpret_cast<LRESULT>(big));
  EXPECT_EQ(SendMessageA(window, WM_SETICON, 7, reinterpret_cast<LPARAM>(big)), 0) << "no such icon";
  // The refused index 7 has not replaced either icon's handle with big: the large one is still
  // other.
  EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(other));
  DestroyWindow(window);
}

TEST_F(Windows, PropertiesByNameAndAtom) {
  HWND window = Make(WS_POPUP, nullptr);
  // Only the addresses are used, as two distinct property values.
  int a = 1, b = 2;
  EXPECT_TRUE(SetPropA(window, "VrProperty", &a));
  // Setting a property by a string name adds that name to the global atoms.
  ATOM atom = GlobalFindAtomA("VrProperty");
  ASSERT_NE(atom, 0);
  // Names are found without regard to case, as atoms are.
  EXPECT_EQ(GetPropA(window, "vrproperty"), &a);
  EXPECT_EQ(GetPropA(window, MAKEINTATOM(atom)), &a);
  // Replacing the value must not hold the atom a second time, or the single removal below would
  // leave the name behind.
  EXPECT_TRUE(SetPropA(window, "VrProperty", &b));  // replaces
  EXPECT_EQ(GetPropA(window, "VrProperty"), &b);
  EXPECT_EQ(GetPropA(window, "Missing"), nullptr);
  EXPECT_EQ(RemovePropA(window, "VrProperty"), &b);
  EXPECT_EQ(GetPropA(window, "VrProperty"), nullptr);
  EXPECT_EQ(GlobalFindAtomA("VrProperty"), 0);  // the name's atom went with it

  // An atom name held by the caller; a string name released when the window goes.
  ATOM held = GlobalAddAtomA("VrHeldName");
  EXPECT_TRUE(SetPropA(window, MAKEINTATOM(held), &a));
  EXPECT_TRUE(SetPropA(window, "VrStringName", &b));
  DestroyWindow(window);
  // The window did not add this atom and so does not delete it when it goes; the name set by
  // string below is released.
  EXPECT_EQ(GlobalFindAtomA("VrHeldName"), held);
  EXPECT_EQ(GlobalFindAtomA("VrStringName"), 0);
  // Gives back the test's own reference, so the name does not stay in the global table.
  GlobalDeleteAtom(held);
}

TEST_F(Windows, DisplayContexts) {
  HWND window = Make(WS_POPUP, nullptr);
  HDC screen = GetDC(nullptr);
  HDC own = GetDC(window);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(GetObjectType(screen), DWORD(OBJ_DC));
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  // A window's context reports the whole screen's width, not the window's 30.
  EXPECT_EQ(GetDeviceCaps(own, HORZRES), GetSystemMetrics(SM_CXSCREEN));
  // The refused release leaves the context valid, so the right window can still release it next.
  EXPECT_EQ(ReleaseDC(nullptr, own), 0);  // not the screen's
  EXPECT_EQ(ReleaseDC(window, own), 1);
  // A context can be given back once; a second try returns 0.
  EXPECT_EQ(ReleaseDC(window, own), 0);
  HDC deleted = GetDC(window);
  EXPECT_TRUE(DeleteDC(deleted));  // given back as ReleaseDC would
  // DeleteDC has already given it back, so there is nothing left to release.
  EXPECT_EQ(ReleaseDC(window, deleted), 0);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  SetLastError(0);
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x00AB0001)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Windows, InvalidHandlesAreRefused) {
  HWND stale = Make(WS_POPUP, nullptr);
  // Gone at once, which leaves a handle that was valid a moment ago.
  DestroyWindow(stale);
  HWND reused = Make(WS_POPUP, nullptr);  // may take the same slot: the handle still differs
  EXPECT_NE(reused, stale);
  // The 'x' is a marker: refused calls that take this buffer must not write to it, which is
  // checked at the end.
  char text[8] = "x";
  // Each call is wrapped to take a handle and return a LONG_PTR, so one loop can hold them all to
  // the same rule: result 0 and ERROR_INVALID_WINDOW_HANDLE. A new entry must be a call that
  // returns 0 when refused.
  const std::vector<std::pair<const char*, std::function<LONG_PTR(HWND)>>> calls = {
      {"GetWindowLongA", [](HWND w) { return LONG_PTR(GetWindowLongA(w, GWL_STYLE)); }},
      {"SetWindowLongA", [](HWND w) { return LONG_PTR(SetWindowLongA(w, GWLP_USERDATA, 1)); }},
      {"GetWindowLongPtrA", [](HWND w) { return GetWindowLongPtrA(w, GWLP_USERDATA); }},
      {"SetWindowLongPtrA", [](HWND w) { return SetWindowLongPtrA(w, GWLP_USERDATA, 1); }},
      {"GetWindowWord", [](HWND w) { return LONG(GetWindowWord(w, 0)); }},
      {"SetWindowWord", [](HWND w) { return LONG(SetWindowWord(w, 0, 1)); }},
      {"DestroyWindow", [](HWND w) { return LONG(DestroyWindow(w)); }},
      {"GetParent", [](HWND w) { return reinterpret_cast<LONG_PTR>(GetParent(w)); }},
      {"SendMessageA", [](HWND w) { return LONG(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0)); }},
      {"SetWindowTextA", [](HWND w) { return LONG(SetWindowTextA(w, "t")); }},
      {"GetWindowTextA", [&](HWND w) { return LONG(GetWindowTextA(w, text, sizeof text)); }},
      {"GetWindowTextLengthA", [](HWND w) { return LONG(GetWindowTextLengthA(w)); }},
      {"SetPropA", [](HWND w) { return LONG(SetPropA(w, "p", reinterpret_cast<HANDLE>(1))); }},
      {"GetPropA", [](HWND w) { return reinterpret_cast<LONG_PTR>(GetPropA(w, "p")); }},
      {"RemovePropA", [](HWND w) { return reinterpret_cast<LONG_PTR>(RemovePropA(w, "p")); }},
      {"GetClassNameA", [&](HWND w) { return LONG(GetClassNameA(w, text, sizeof text)); }},
      {"GetClassLongA", [](HWND w) { return LONG(GetClassLongA(w, GCL_STYLE)); }},
      {"SetClassLongA", [](HWND w) { return LONG(SetClassLongA(w, GCL_STYLE, 0)); }},
      {"MessageBoxA", [](HWND w) { return LONG(MessageBoxA(w, "t", "c", MB_OK)); }},
  };
  EXPECT_TRUE(IsWindow(reused));
  // A value whose low 32 bits name a live window, with higher bits set, names none.
  const HWND widened = reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(reused) | (ULONG_PTR(1) << 32));
  // If reused were 0x10002, widened would be 0x100010002; cutting it to 32 bits would wrongly find
  // the live window.
  for (HWND bad : {stale, HWND(nullptr), reinterpret_cast<HWND>(0x12345678), reinterpret_cast<HWND>(-1), widened}) {
    EXPECT_FALSE(IsWindow(bad));
    for (const auto& [name, call] : calls) {
      if (bad == nullptr && std::string(name) == "MessageBoxA") continue;  // a box may have no owner
      // 0 is an ordinary result for several of these calls, so the last error is what proves the
      // refusal.
      SetLastError(0);
      EXPECT_EQ(call(bad), 0) << name;
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE)) << name << " " << bad;
    }
  }
  EXPECT_EQ(text[0], 'x');
  // The four refused MessageBoxA calls must not have left a box in the log.
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
}

}  // namespace window_test
