// The field viewers' shared frame over a viewer class of the test: creation and its failure,
// the edit permission handshake, the key chain, the appearance messages, the focus rectangle
// and the redraw flag, and reading a value; then the table view's side: the key filter, a key
// a viewer used, the close request, the settings commands, help, display-format changes, the
// brush origin and the desktop's voice requests.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tgfixture.h"
#include "tgviewer.h"
#include "deskproto/messages.h"

namespace viewer_test {

using namespace tablegrid;

// ---- A viewer class of the test and the window it reports to ----------------------------------------
struct TestState {
  // Must stay the first member: the callbacks receive a ViewerState pointer and cast it to
  // TestState, which works only while both begin at the same address.
  ViewerState base;
  // Points at the host's string, not at text of its own, so what was typed can still be read after
  // the viewer is gone. TestSetUp sets it.
  std::string* changes;
  // Nothing in the test code sets this to zero, so the expected counts rely on the record starting
  // out zeroed.
  int paints;
  int releases;
};

// What the host window and the viewer callbacks record, together with the answers they are to
// give. It belongs to the fixture, so every test starts with an empty one.
struct Host {
  std::vector<WORD> notices;   // viewer notices by code
  std::vector<UINT> messages;  // everything else the viewer sent
  // The wParam of each TVM_REPORT_ERROR, which is the error code of a failed read.
  std::vector<WPARAM> reported;
  // The host's answer to VN_BEGIN_CHANGE: true lets the viewer change its value, false refuses.
  bool grant = false;
  std::string changes;
  int releases = 0;
  std::vector<bool> reads;  // the read-only flags the reader was called with
  // Results for the coming calls of TestRead, used up from the front. Once it is empty, reads
  // succeed with 0.
  std::vector<int> readResults;
};
// Window procedures and class callbacks are plain functions without access to the fixture, so they
// reach its Host through this pointer. It is null outside a running test, which HostProc checks
// for and the callbacks do not.
Host* gHost = nullptr;

// Returns whether the viewer used the key, not whether anything changed: a letter refused by
// ViewerMayChange still counts as used and so is not handed on to the view. Anything but WM_CHAR
// from a to z returns false.
bool TestKey(ViewerState* s, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_CHAR || wParam < 'a' || wParam > 'z') return false;
  // Permission is asked after the filter above, so a key the viewer does not use, such as '1',
  // raises neither VN_BEGIN_CHANGE nor VN_READ_ONLY.
  if (ViewerMayChange(s)) *reinterpret_cast<TestState*>(s)->changes += char(wParam);
  return true;
}

bool TestSetUp(ViewerState* s) {
  reinterpret_cast<TestState*>(s)->changes = &gHost->changes;
  return true;
}

// Counts in the host because the viewer's own record is on its way out and could not be looked at
// afterwards.
void TestRelease(ViewerState*) { ++gHost->releases; }

void TestPaint(ViewerState* s, HDC, const RECT&) { ++reinterpret_cast<TestState*>(s)->paints; }

// Notes the read-only flag of the call, then plays back the next prepared result. On failure the
// value is left untouched, so a test can tell from a null value that nothing was read.
int TestRead(ViewerState*, const ViewerRecordArgs&, bool readOnly, void** value) {
  gHost->reads.push_back(readOnly);
  int r = gHost->readResults.empty() ? 0 : gHost->readResults.front();
  if (!gHost->readResults.empty()) gHost->readResults.erase(gHost->readResults.begin());
  // The value is the number of reads so far, made into a pointer. The current call is already
  // counted, so it is at least 1 and never null; it must not be dereferenced.
  if (r == 0) *value = reinterpret_cast<void*>(LONG_PTR(gHost->reads.size()));
  return r;
}

ViewerClass gClass{sizeof(TestState), false, false, false, 0, TestSetUp, TestRelease, nullptr,
                   TestKey,           TestPaint, nullptr, TestRead, nullptr};
// Differs from gClass in the first flag alone. With it set, the viewer keeps editBegun when it is
// made read-only.
ViewerClass gKeepingClass{sizeof(TestState), true, false, false, 0, TestSetUp, TestRelease, nullptr,
                          TestKey,           TestPaint, nullptr, TestRead, nullptr};

// A window class can name just one procedure and ViewerWindowProc needs to be told the viewer
// class, so each of the two classes gets a small procedure of its own.
LRESULT WINAPI TestViewerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ViewerWindowProc(gClass, w, m, wp, lp); }
LRESULT WINAPI KeepingViewerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return ViewerWindowProc(gKeepingClass, w, m, wp, lp);
}

// Stands in for the table view as the viewer's parent. It records what the viewer sends and leaves
// other messages to the default procedure.
LRESULT WINAPI HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (gHost && m == WM_COMMAND && LOWORD(wp) == VIEWER_CONTROL_ID) {
    gHost->notices.push_back(HIWORD(wp));
    // The one notice answered with 1 is VN_BEGIN_CHANGE while grant is set. VN_CREATING gets 0,
    // and creation goes ahead on that.
    return HIWORD(wp) == VN_BEGIN_CHANGE && gHost->grant ? 1 : 0;
  }
  if (gHost && (m == TVM_VIEWER_KEY || m == WM_KEYDOWN || m == WM_CHAR || m == WM_SYSKEYDOWN || m == WM_GETDLGCODE)) {
    gHost->messages.push_back(m);
    // 77 has no meaning beyond being easy to recognise: a test sends WM_KEYDOWN to the viewer and
    // expects this answer back, which proves that the view's result is passed through.
    return m == WM_KEYDOWN ? 77 : 0;
  }
  if (gHost && m == TVM_REPORT_ERROR) {
    gHost->reported.push_back(wp);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// Runs the viewer frame on bare windows, without the desktop, session or database that ViewTest
// sets up.
class Viewer : public ::testing::Test {
 protected:
  // One WNDCLASSA is filled in step by step for three registrations. The order matters: the host
  // is registered before cbWndExtra is set, and both viewer classes after it.
  void SetUp() override {
    gHost = &host;
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "TGVIEWERHOST";
    RegisterClassA(&wc);
    wc.lpfnWndProc = TestViewerProc;
    // The frame keeps its state in the window's extra bytes, where the tests read
    // VIEWER_WORD_STATE, so a viewer class registered without them would have nowhere to put it.
    wc.cbWndExtra = VIEWER_EXTRA_BYTES;
    wc.lpszClassName = "TGTESTVIEWER";
    RegisterClassA(&wc);
    wc.lpfnWndProc = KeepingViewerProc;
    wc.lpszClassName = "TGKEEPINGVIEWER";
    RegisterClassA(&wc);
    hostWindow = CreateWindowExA(0, "TGVIEWERHOST", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    // The appearance test repeats this font, these colours and this alignment as its "same"
    // values, so a change here must be made there too.
    info.editable = 1;
    info.fontId = 3;
    info.textColor = 0x80000008;
    info.color = RGB(255, 255, 255);
    info.alignment = VIEWER_RIGHT;
    info.magnification = 100;
    info.fieldNumber = 2;
  }
  // The order counts. Destroying the host also destroys viewers a test left open, and their
  // release callback uses gHost, so the pointer is cleared last. The classes go after the windows,
  // since Windows refuses to unregister a class that still has one.
  void TearDown() override {
    // Done for every test, so that a test which stopped early with the failure switched on does
    // not spoil the next one.
    SetViewerAllocFailure(false);
    DestroyWindow(hostWindow);
    UnregisterClassA("TGTESTVIEWER", nullptr);
    UnregisterClassA("TGKEEPINGVIEWER", nullptr);
    UnregisterClassA("TGVIEWERHOST", nullptr);
    gHost = nullptr;
  }
  // Passes info as the creation parameter, so a test changes info before calling this. The control
  // id has to be VIEWER_CONTROL_ID, because HostProc recognises the viewer's notices by it.
  HWND MakeViewer(const char* cls = "TGTESTVIEWER") {
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, hostWindow, (HMENU)VIEWER_CONTROL_ID,
                           nullptr, &info);
  }
  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // Passing FALSE asks about the update region without erasing the background, and unlike a paint
  // the question leaves the region pending.
  static bool NeedsPaint(HWND w) { return GetUpdateRect(w, nullptr, FALSE) != FALSE; }

  Host host;
  HWND hostWindow = nullptr;
  ViewerCreateInfo info{};
};

TEST_F(Viewer, CreationCopiesTheRecordAndAFailedAllocationClosesTheWindow) {
  HWND w = MakeViewer();
  ASSERT_NE(nullptr, w);
  ViewerState* s = ViewerOf(w);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(std::vector<WORD>{VN_CREATING}, host.notices);
  // This window word reads 2 for a viewer that has its record and 0, further down, for one whose
  // allocation failed.
  EXPECT_EQ(2, GetWindowLongPtrA(w, VIEWER_WORD_STATE));
  EXPECT_EQ(w, s->window);
  EXPECT_EQ(hostWindow, s->view);
  EXPECT_EQ(3, s->info.fontId);
  EXPECT_EQ(DWORD(VIEWER_RIGHT), s->info.alignment);
  EXPECT_EQ(2, s->info.fieldNumber);
  DestroyWindow(w);
  EXPECT_EQ(1, host.releases);

  host.notices.clear();
  SetViewerAllocFailure(true);
  w = MakeViewer();
  // A failed allocation does not make CreateWindowExA fail: the caller still gets a window handle,
  // but one without a record behind it.
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(std::vector<WORD>{VN_CREATING}, host.notices);
  EXPECT_EQ(nullptr, ViewerOf(w));
  EXPECT_EQ(0, GetWindowLongPtrA(w, VIEWER_WORD_STATE));
  // Without its record the viewer answers nothing of its own.
  EXPECT_EQ(0, SendMessageA(w, FVM_SET_FONT, 9, 0));
  SendMessageA(w, WM_CHAR, 'a', 0);
  EXPECT_TRUE(host.messages.empty());
  // The close comes through the message queue, so the queue is run before the window is expected
  // to be gone.
  Pump();
  EXPECT_FALSE(IsWindow(w));
  // Still the 1 from the first viewer: the release callback is not called for a viewer that never
  // got its record.
  EXPECT_EQ(1, host.releases);  // nothing was held to give back
}

TEST_F(Viewer, AChangeNeedsTheViewsPermissionOnceUntilTheRecordIsPosted) {
  info.editable = 0;
  HWND w = MakeViewer();
  ViewerState* s = ViewerOf(w);
  ASSERT_NE(nullptr, s);
  // Types one character and returns the notices it alone caused, since the list is cleared first.
  auto type = [&](char c) {
    host.notices.clear();
    SendMessageA(w, WM_CHAR, WPARAM(c), 0);
    return host.notices;
  };
  // Read-only: notice 8, no question, no change.
  EXPECT_EQ(std::vector<WORD>{VN_READ_ONLY}, type('a'));
  EXPECT_EQ("", host.changes);
  SendMessageA(w, FVM_SET_EDITABLE, 1, 0);
  // Refused: the flag stays clear and the next change asks again.
  EXPECT_EQ(std::vector<WORD>{VN_BEGIN_CHANGE}, type('b'));
  EXPECT_EQ(std::vector<WORD>{VN_BEGIN_CHANGE}, type('c'));
  EXPECT_EQ("", host.changes);
  EXPECT_EQ(0, s->editBegun);
  // Granted once: later changes do not ask.
  host.grant = true;
  EXPECT_EQ(std::vector<WORD>{VN_BEGIN_CHANGE}, type('d'));
  EXPECT_TRUE(type('e').empty());
  EXPECT_EQ("de", host.changes);
  // Posting the record clears the flag; so does leaving edit mode.
  SendMessageA(w, FVM_END_CHANGE, 0, 0);
  // The host still grants here, so 'f' is accepted, but the question had to be asked again.
  EXPECT_EQ(std::vector<WORD>{VN_BEGIN_CHANGE}, type('f'));
  SendMessageA(w, FVM_SET_EDITABLE, 0, 0);
  EXPECT_EQ(0, s->editBegun);
  EXPECT_EQ(0, s->info.editable);
  // A modifying action needs the flag, another does not ask.
  SendMessageA(w, FVM_SET_EDITABLE, 1, 0);
  host.grant = false;
  host.notices.clear();
  // Of the two actions, 2580 needs permission and is turned down because grant is now false, while
  // 2577 gets 0 and may go ahead. The single VN_BEGIN_CHANGE checked below therefore comes from
  // 2580.
  EXPECT_EQ(TV_ACTION_DOES_NOT_APPLY, ViewerActionGate(s, 2580));
  EXPECT_EQ(0, ViewerActionGate(s, 2577));
  EXPECT_EQ(std::vector<WORD>{VN_BEGIN_CHANGE}, host.notices);

  // A viewer that keeps the flag when editing ends (the memo viewer).
  info.editable = 1;
  HWND keeping = MakeViewer("TGKEEPINGVIEWER");
  host.grant = true;
  SendMessageA(keeping, WM_CHAR, 'g', 0);
  SendMessageA(keeping, FVM_SET_EDITABLE, 0, 0);
  // The same steps left editBegun at 0 for the other viewer class above.
  EXPECT_EQ(1, ViewerOf(keeping)->editBegun);
  DestroyWindow(keeping);
  DestroyWindow(w);
}

TEST_F(Viewer, AKeyTheViewerUsesReachesTheViewAsFieldLeftNeverAsTheKey) {
  HWND w = MakeViewer();
  host.grant = true;
  SendMessageA(w, WM_CHAR, 'a', 0);
  // The list holds TVM_VIEWER_KEY and no WM_CHAR, so the view learns that a key was used but
  // cannot act on the letter a second time.
  EXPECT_EQ(std::vector<UINT>{TVM_VIEWER_KEY}, host.messages);
  // Keys the viewer does not use go to the view with its answer.
  host.messages.clear();
  EXPECT_EQ(77, SendMessageA(w, WM_KEYDOWN, VK_F7, 0));
  SendMessageA(w, WM_CHAR, '1', 0);
  SendMessageA(w, WM_SYSKEYDOWN, 'X', 0);
  SendMessageA(w, WM_GETDLGCODE, 0, 0);
  // The extra parentheses keep the preprocessor from taking the commas inside the braces as
  // separators between macro arguments.
  EXPECT_EQ((std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_SYSKEYDOWN, WM_GETDLGCODE}), host.messages);
  EXPECT_EQ("a", host.changes);
  DestroyWindow(w);
}

TEST_F(Viewer, AppearanceRepaintsOnlyWhenTheValueChanges) {
  HWND w = MakeViewer();
  ViewerState* s = ViewerOf(w);
  ASSERT_NE(nullptr, s);
  struct Case {
    UINT message;
    WPARAM same, other;
    // The two colour messages carry their value in lParam, the font and alignment messages in
    // wParam.
    bool inLParam;
  } cases[] = {{FVM_SET_FONT, 3, 4, false},
               {FVM_SET_TEXT_COLOR, 0x80000008, RGB(1, 2, 3), true},
               {FVM_SET_COLOR, RGB(255, 255, 255), RGB(0, 0, 0), true},
               {FVM_SET_ALIGN, VIEWER_RIGHT, VIEWER_CENTRE, false}};
  for (const Case& c : cases) {
    // Settles any pending paint, so that what NeedsPaint reports afterwards comes from the message
    // under test.
    UpdateWindow(w);
    ASSERT_FALSE(NeedsPaint(w));
    SendMessageA(w, c.message, c.inLParam ? 0 : c.same, c.inLParam ? LPARAM(c.same) : 0);
    EXPECT_FALSE(NeedsPaint(w)) << c.message;
    SendMessageA(w, c.message, c.inLParam ? 0 : c.other, c.inLParam ? LPARAM(c.other) : 0);
    EXPECT_TRUE(NeedsPaint(w)) << c.message;
  }
  EXPECT_EQ(4, s->info.fontId);
  EXPECT_EQ(RGB(1, 2, 3), s->info.textColor);
  EXPECT_EQ(DWORD(VIEWER_CENTRE), s->info.alignment);
  // A viewer without magnification ignores it.
  UpdateWindow(w);
  SendMessageA(w, FVM_SET_MAGNIFICATION, 50, 0);
  EXPECT_EQ(100, s->info.magnification);
  EXPECT_FALSE(NeedsPaint(w));
  DestroyWindow(w);
}

TEST_F(Viewer, FocusNestsAndRedrawOffPaintsNothing) {
  HWND w = MakeViewer();
  TestState* s = reinterpret_cast<TestState*>(ViewerOf(w));
  ASSERT_NE(nullptr, s);
  // Drops the VN_CREATING notice, leaving the two focus notices to be compared as a complete list.
  host.notices.clear();
  SetFocus(w);
  EXPECT_EQ(1, s->base.focusCount);
  EXPECT_EQ(1, s->base.hasFocus);
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  EXPECT_EQ(1, s->paints);
  EXPECT_EQ(1, s->base.focusCount);  // hidden for the painting, shown again
  SetFocus(hostWindow);
  EXPECT_EQ(0, s->base.focusCount);
  EXPECT_EQ((std::vector<WORD>{VN_SET_FOCUS, VN_KILL_FOCUS}), host.notices);
  // Redraw off: painting validates without drawing, and the view's default handling is not asked.
  EXPECT_EQ(0, SendMessageA(w, WM_SETREDRAW, 0, 0));
  EXPECT_EQ(0, s->base.redraw);
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  EXPECT_EQ(1, s->paints);
  // The update region must be cleared even though nothing was drawn. If it stayed, Windows would
  // go on sending WM_PAINT for as long as redraw is off.
  EXPECT_FALSE(NeedsPaint(w));
  SendMessageA(w, WM_SETREDRAW, 1, 0);
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  EXPECT_EQ(2, s->paints);
  DestroyWindow(w);
}

TEST_F(Viewer, ReadingTriesOnceMoreReadOnlyAndReportsASecondFailure) {
  struct Case {
    // The flag the read is requested with. A request with 0 that fails is tried again read-only; a
    // request with 1 has nothing to fall back on, so in the last case 33042 is reported after a
    // single read.
    WPARAM readOnly;
    std::vector<int> results;
    LRESULT answer;
    std::vector<bool> reads;
    // Only the error that ends the attempt is reported. In the third case the first read fails
    // with 33042 and the second with 33025, and the view hears of 33025 alone; in the second case
    // the retry succeeds and nothing is reported.
    std::vector<WPARAM> reported;
  } cases[] = {
      {0, {0}, 1, {false}, {}},
      {0, {33042, 0}, 1, {false, true}, {}},
      {0, {33042, 33025}, 0, {false, true}, {33025}},
      {1, {33042}, 0, {true}, {33042}},
  };
  HWND w = MakeViewer();
  ViewerState* s = ViewerOf(w);
  ASSERT_NE(nullptr, s);
  ViewerRecordArgs args{nullptr, nullptr};
  for (const Case& c : cases) {
    host.reads.clear();
    host.reported.clear();
    host.readResults = c.results;
    // Cleared so that the last check shows whether this read set the value, and not an earlier
    // one.
    s->value = nullptr;
    EXPECT_EQ(c.answer, SendMessageA(w, FVM_READ_VALUE, c.readOnly, (LPARAM)&args));
    EXPECT_EQ(c.reads, host.reads);
    EXPECT_EQ(c.reported, host.reported);
    EXPECT_EQ(c.answer != 0, s->value != nullptr);
  }
  DestroyWindow(w);
}

// ---- The table view's side --------------------------------------------------------------------------
TEST_F(ViewTest, TheKeyFilterSwallowsAltMovesOrReleasedCharacters) {
  // Bit 29 of a key message's lParam is set while Alt is down, and bit 31 when the key is being
  // released.
  const LPARAM alt = 1L << 29, released = LPARAM(0x80000000u);
  struct Case {
    bool altKeypad;
    UINT message;
    WPARAM key;
    LPARAM data;
    bool swallowed;
  } cases[] = {
      {true, WM_KEYDOWN, VK_DOWN, alt, true},     {true, WM_SYSKEYDOWN, VK_PRIOR, alt, true},
      {true, WM_KEYDOWN, VK_DOWN, 0, false},      {true, WM_KEYDOWN, VK_INSERT, alt, false},
      {true, WM_CHAR, 'a', released, false},      {false, WM_KEYDOWN, VK_DOWN, alt, false},
      {false, WM_CHAR, 'a', released, true},      {false, WM_CHAR, 'a', 0, false},
  };
  for (const Case& c : cases) {
    // The flag is set or cleared for every case, because it lives in the application's shared
    // information and would otherwise carry over from the case before.
    if (c.altKeypad)
      app->flags |= APF_ALTKEYPAD;
    else
      app->flags &= ~APF_ALTKEYPAD;
    EXPECT_EQ(c.swallowed, KeyFilterSwallows(c.message, c.key, c.data)) << c.message << " " << c.key;
  }
  // Through the window: a swallowed Alt+Down does not move.
  Create("KEYS.DB", 5);
  TVWindow* v = Open("KEYS.DB");
  ASSERT_NE(nullptr, v);
  app->flags |= APF_ALTKEYPAD;
  SendMessageA(v->window, WM_KEYDOWN, VK_DOWN, alt);
  // The view opens on record 1, and the swallowed key leaves it there. The same key without the
  // Alt bit then moves to record 2.
  EXPECT_EQ(1, CurrentId(v));
  SendMessageA(v->window, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(2, CurrentId(v));
  app->flags &= ~APF_ALTKEYPAD;
}

TEST_F(ViewTest, AViewerKeyBringsTheCurrentColumnIntoViewAndTellsTheForm) {
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                      testsupport::ZqeField("First", ZQE_FLD_ALPHA, 20),
                                      testsupport::ZqeField("Second", ZQE_FLD_ALPHA, 20)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "NARROW.DB", fields, {}, {{"1", "a", "b"}}));
  TVWindow* v = Open("NARROW.DB", TV_STYLE_FORM, 600, 120);
  ASSERT_NE(nullptr, v);
  ASSERT_EQ(3, v->columnCount);
  LONG last = v->columnCount - 1;
  // Room for the frozen column and the last one alone.
  LONG width = v->columns[1].left + LONG(v->columns[last].props.width) + 20;
  SetWindowPos(v->window, nullptr, 0, 0, width, 120, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_EQ(1, ColumnVisibility(v, last, true, 0));  // out of view
  // Set directly rather than by moving there, since moving could scroll the column into view
  // before the viewer key gets the chance.
  v->currentColumn = last;
  notices.clear();
  EXPECT_EQ(0, SendMessageA(v->window, TVM_VIEWER_KEY, 0, 0));
  EXPECT_EQ(0, ColumnVisibility(v, last, true, 0));
  EXPECT_EQ(1, std::count(notices.begin(), notices.end(), UINT(TVN_COLUMN_IN_VIEW)));
  // While a viewer covers the grid nothing happens.
  notices.clear();
  // Bit 8 is set by hand to stand for a viewer covering the grid; no viewer is opened.
  v->editorFlags |= 8;
  SendMessageA(v->window, TVM_VIEWER_KEY, 0, 0);
  EXPECT_TRUE(notices.empty());
  v->editorFlags &= ~8u;
  // A table frame that is embedded tells nobody.
  v->embedFlags |= TV_EMBEDDED;
  NoteViewerActivity(v, false);
  EXPECT_TRUE(notices.empty());
  v->embedFlags &= ~TV_EMBEDDED;
  NoteViewerActivity(v, false);
  // The column is already in view by now, so the notice is sent even when no scrolling was needed.
  EXPECT_EQ(std::vector<UINT>{TVN_COLUMN_IN_VIEW}, notices);
}

TEST_F(ViewTest, TheCloseRequestOffersAChangedLookForSaving) {
  Create("SHUT.DB", 2);
  TVWindow* v = Open("SHUT.DB");
  ASSERT_NE(nullptr, v);
  // The settings file has the table's name with the extension TV and lies in the working folder
  // beside the table.
  std::string file = hostRoot + "/work/SHUT.TV";
  int asked = 0;
  // Sets which button the save question will get. Earlier rules are cleared first, so the new
  // button replaces the old one, and asked counts how often the question really appeared.
  auto answer = [&](int button) {
    vrplat::uidriver::ClearDialogRules();
    vrplat::uidriver::AddDialogRule({"Vandrel", 24951},
                                    {vrplat::uidriver::Run([&](HWND) { ++asked; }),
                                     vrplat::uidriver::PressButton(button)},
                                    true);
  };
  // Changing the spacing gives the view an unsaved look; without it the close request would have
  // nothing to ask about.
  ASSERT_EQ(0, SendMessageA(v->window, TVM_SET_SPACING, 3, 0));
  // Refused closing and a hidden server decide before any question.
  answer(IDCANCEL);
  v->embedFlags = TV_CLOSE_REFUSED;
  EXPECT_EQ(0, SendMessageA(v->window, TVM_CLOSE_REQUEST, TV_CLOSE_ALL, 0));
  EXPECT_EQ(0, SendMessageA(v->window, TVM_CLOSE_REQUEST, WM_QUERYENDSESSION, 0));
  // A hidden server answers 1 at once, although the changed look is still unsaved.
  v->embedFlags = TV_HIDDEN_OLE_SERVER;
  EXPECT_EQ(1, SendMessageA(v->window, TVM_CLOSE_REQUEST, WM_CLOSE, 0));
  EXPECT_EQ(0, asked);
  v->embedFlags = 0;
  // Cancel answers 0, which keeps the view open, and writes no file.
  EXPECT_EQ(0, SendMessageA(v->window, TVM_CLOSE_REQUEST, WM_CLOSE, 0));
  EXPECT_EQ(1, asked);
  EXPECT_FALSE(std::ifstream(file).good());
  answer(IDYES);
  EXPECT_EQ(1, SendMessageA(v->window, TVM_CLOSE_REQUEST, WM_CLOSE, 0));
  EXPECT_EQ(2, asked);
  EXPECT_TRUE(std::ifstream(file).good());
  // Nothing changed now: no question.
  EXPECT_EQ(1, SendMessageA(v->window, TVM_CLOSE_REQUEST, WM_CLOSE, 0));
  EXPECT_EQ(2, asked);
}

TEST_F(ViewTest, TheSettingsCommandsSaveLoadAndDeleteTheFile) {
  Create("CMDS.DB", 2);
  TVWindow* v = Open("CMDS.DB");
  ASSERT_NE(nullptr, v);
  std::string file = hostRoot + "/work/CMDS.TV";
  // The spacing before any change, for comparison once the settings file has been deleted.
  LONG spacing = v->gridLines.spacing;
  ASSERT_EQ(0, SendMessageA(v->window, TVM_SET_SPACING, 4, 0));
  SendMessageA(v->window, TV_MENU_COMMAND, TV_CMD_SAVE_SETTINGS, 0);
  EXPECT_TRUE(std::ifstream(file).good());
  // Moves away from the saved 4, so that a load which really happens can be told from one that was
  // ignored.
  ASSERT_EQ(0, SendMessageA(v->window, TVM_SET_SPACING, 1, 0));
  // WM_TOOLBUTTON with bit 2 of lParam does nothing.
  SendMessageA(v->window, TV_MENU_COMMAND_IF, TV_CMD_LOAD_SETTINGS, 4);
  EXPECT_EQ(1, v->gridLines.spacing);
  SendMessageA(v->window, TV_MENU_COMMAND_IF, TV_CMD_LOAD_SETTINGS, 0);
  EXPECT_EQ(4, v->gridLines.spacing);
  // Deleting loads the view again on the defaults.
  vrplat::headless::AddMessageBoxRule("delete this property file", "", IDOK);
  SendMessageA(v->window, TV_MENU_COMMAND, TV_CMD_DELETE_SETTINGS, 0);
  EXPECT_FALSE(std::ifstream(file).good());
  // Back to the spacing the view opened with, not the 4 that the deleted file held.
  EXPECT_EQ(spacing, v->gridLines.spacing);
  // The executor answers whether it handled a command; a command that is not the view's is not.
  EXPECT_EQ(1, ExecuteTableViewCommand(v, TV_CMD_LOAD_SETTINGS));
  // The load just before counts as handled although its file was deleted above: the answer tells
  // whether the command is known, not whether it found anything to do.
  EXPECT_EQ(0, ExecuteTableViewCommand(v, 12345));
}

TEST_F(ViewTest, HelpContextsGoToTheDesktop) {
  Create("HELP.DB", 2);
  TVWindow* v = Open("HELP.DB");
  ASSERT_NE(nullptr, v);
  // Taking the messages also removes them from the desktop's record, so each call returns what
  // arrived since the last one.
  auto contexts = [&] {
    std::vector<LPARAM> out;
    for (const auto& m : desk->take(WM_DOHELP)) out.push_back(m.lParam);
    return out;
  };
  // Throws away help requests recorded while the view was being opened.
  desk->take(WM_DOHELP);
  TVHelpRequest help{sizeof help, TV_HELP_MENU_ITEM, 30652, nullptr, 0, {0, 0}};
  SendMessageA(v->window, WM_HELP, 0, (LPARAM)&help);
  EXPECT_TRUE(contexts().empty());  // not in help mode
  v->helpMode = 1;
  SendMessageA(v->window, WM_HELP, 0, (LPARAM)&help);
  help.itemId = 30654;
  SendMessageA(v->window, WM_HELP, 0, (LPARAM)&help);
  EXPECT_EQ(std::vector<LPARAM>{1014}, contexts());
  EXPECT_EQ(1, SendMessageA(v->window, TV_HELP_REQUEST, 0, 0));
  EXPECT_EQ(std::vector<LPARAM>{226}, contexts());
}

TEST_F(ViewTest, AChangedDisplayFormatMarksTheSettingsAndTextRequestsFollowTheCell) {
  Create("FMT.DB", 2);
  TVWindow* v = Open("FMT.DB");
  ASSERT_NE(nullptr, v);
  LONG name = v->columnCount - 1;
  v->layoutState = 0;
  // A format number 1000 above the column's own stands for one that no column uses.
  SendMessageA(v->window, WM_DESKSETTINGCHANGE, WPARAM(v->columns[name].props.format) + 1000, 0);
  EXPECT_EQ(0u, v->layoutState & TV_LAYOUT_CHANGED);  // no column shows that format
  SendMessageA(v->window, WM_DESKSETTINGCHANGE, WPARAM(v->columns[name].props.format), 0);
  EXPECT_TRUE(v->layoutState & TV_LAYOUT_CHANGED);
  v->currentColumn = name;  // "N1"
  char text[8];
  std::memset(text, 'x', sizeof text);
  // A size of 2 leaves room for one character and the terminator, so "N1" is cut to "N". The
  // length request below still answers 2, the full text without its terminator.
  EXPECT_EQ(0, SendMessageA(v->window, TVM_COPY_FIELD_TEXT, 2, (LPARAM)text));
  EXPECT_STREQ("N", text);
  EXPECT_EQ(2, SendMessageA(v->window, TVM_FIELD_TEXT_LENGTH, 0, 0));
}

}  // namespace viewer_test

namespace viewer_test {

using namespace tablegrid;

TEST_F(ViewTest, TheBrushOriginKeepsThePatternPhaseOfTheRecordRows) {
  Create("PHASE.DB", 30);
  TVWindow* v = Open("PHASE.DB");
  ASSERT_NE(nullptr, v);
  ASSERT_EQ(1, TableKind(v));
  // A memory device context is enough, as nothing is painted: the brush origin is set on it and
  // read back.
  HDC dc = CreateCompatibleDC(nullptr);
  auto origin = [&] {
    SendMessageA(v->window, TVM_ALIGN_BRUSH, (WPARAM)dc, 0);
    POINT p{-1, -1};
    GetBrushOrgEx(dc, &p);
    return p;
  };
  POINT top = origin();
  EXPECT_GE(top.x, 0);
  EXPECT_LT(top.x, 8);
  // The rows one record further down: their pattern moves one pitch up with them.
  ASSERT_EQ(0, SendMessageA(v->window, TVM_SCROLL_DOWN, 0, 0));
  POINT scrolled = origin();
  EXPECT_EQ(top.x, scrolled.x);
  // Scrolling by one record moves the origin up by one pitch, taken modulo the 8 pixels of the
  // pattern. Adding 8 before the second remainder is needed because % keeps the sign in C++: with
  // top.y 3 and a pitch of 18, -15 % 8 is -7, plus 8 is 1, so 1 is expected.
  EXPECT_EQ(((top.y - Pitch(v)) % 8 + 8) % 8, scrolled.y);
  // The number the view keeps follows the record the scroll moved to.
  EXPECT_EQ(2, CurrentId(v));
  // The ids run from 1 in record order, so the id and the record number must agree.
  EXPECT_EQ(2u, CurrentNumber(v));
  ASSERT_EQ(0, SendMessageA(v->window, TVM_NEXT_RECORD, 0, 0));
  EXPECT_EQ(3u, CurrentNumber(v));
  ASSERT_EQ(0, SendMessageA(v->window, TVM_PRIOR_RECORD, 0, 0));
  ASSERT_EQ(0, SendMessageA(v->window, TVM_PRIOR_RECORD, 0, 0));
  EXPECT_EQ(1u, CurrentNumber(v));
  DeleteDC(dc);
}

TEST_F(ViewTest, VoiceRequestsAndViewerHintsAnswerForTheCurrentCell) {
  Create("VOICE.DB", 2);
  TVWindow* v = Open("VOICE.DB");
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(0, SendMessageA(v->window, TVM_IN_EDIT_MODE, 0, 0));
  EXPECT_EQ(0, SendMessageA(v->window, TVM_CHILD_HOLDS_MOUSE, 0, 0));
  v->currentColumn = v->columnCount - 1;
  EXPECT_EQ(2, SendMessageA(v->window, TVM_FIELD_TEXT_LENGTH, 0, 0));
  // A BLOB column answers nothing and leaves the buffer as it was.
  v->columns[v->currentColumn].desc.type = ZQE_FLD_BLOB;
  char text[4] = "abc";
  // The column was turned into a BLOB in the view's own description alone; the table still holds
  // "N2" and "N1" as text. The type is put back afterwards.
  EXPECT_EQ(0, SendMessageA(v->window, TVM_COPY_FIELD_TEXT, sizeof text, (LPARAM)text));
  EXPECT_STREQ("abc", text);
  EXPECT_EQ(0, SendMessageA(v->window, TVM_FIELD_TEXT_LENGTH, 0, 0));
  v->columns[v->currentColumn].desc.type = ZQE_FLD_ALPHA;
  // A viewer's hint in the record pane, pinned or not, and cleared with no string, which shows
  // the record status again.
  struct Case {
    WPARAM pin;
    LPARAM id;
    LONG state;
  } hints[] = {{1, 10140, 3}, {0, 10140, 1}, {0, 0, 1}, {1, 0, 1}};
  for (const Case& c : hints) {
    // None of the cases expects 9, so the state found afterwards must have been set by the
    // message. String 10140 gives 3 when pinned and 1 when not; with id 0 the state is 1 either
    // way.
    v->statusState = 9;
    EXPECT_EQ(0, SendMessageA(v->window, TVM_SHOW_STATUS, c.pin, c.id));
    EXPECT_EQ(c.state, v->statusState) << c.pin << " " << c.id;
  }
  // 1414 asks the desktop for help as WM_HELPKEY does.
  desk->take(WM_DOHELP);
  EXPECT_EQ(0, SendMessageA(v->window, TVM_ASK_HELP, 0, 0));
  EXPECT_EQ(1u, desk->take(WM_DOHELP).size());
}

}  // namespace viewer_test
