// Paint sequences through the real message path: what showing a window, showing a child of
// an invisible parent, invalidating and dispatching send and post, recorded for a top-level
// window and its children and compared with the documented order. Every window gets one
// WM_PAINT for each time it is invalidated, however often it was invalidated before it
// painted.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>
#include <windows.h>

#include "testsupport/topwindow.h"

namespace paint_sequence_test {

// The windows of a case, by the letter they are recorded under: T the top-level window, A and
// B its children.
HWND named[3];
char NameOf(HWND window) {
  for (int i = 0; i < 3; ++i)
    if (named[i] == window && window != nullptr) return "TAB"[i];
  return '?';
}

enum class PaintWay { BeginEnd, ValidateOnly, Nothing };
PaintWay paintWay = PaintWay::BeginEnd;
std::string seen;  // "T:paint A:erase ..." in the order sent or dispatched
bool recording = false;

void Note(HWND window, const char* what) {
  if (!recording) return;
  if (!seen.empty()) seen += ' ';
  seen += NameOf(window);
  seen += ':';
  seen += what;
}

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCPAINT: Note(window, "ncpaint"); break;
    case WM_ERASEBKGND: Note(window, "erase"); break;
    case WM_SHOWWINDOW: Note(window, "show"); break;
    case WM_PAINT:
      Note(window, "paint");
      if (paintWay == PaintWay::ValidateOnly) {
        ValidateRect(window, nullptr);
        return 0;
      }
      if (paintWay == PaintWay::Nothing) return 0;
      break;
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class PaintSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows_.registered());
    paintWay = PaintWay::BeginEnd;
    seen.clear();
    recording = false;
  }
  void TearDown() override {
    recording = false;
    windows_.DestroyAll();
    Drain(nullptr);
    EXPECT_TRUE(windows_.Close());
  }
  // Makes T (shown or not) with A (bordered) and B inside it, and lets every paint happen.
  void Make(bool shown, DWORD topStyle = 0, DWORD childrenShown = WS_VISIBLE) {
    named[0] = windows_.Make("T", WS_OVERLAPPEDWINDOW | topStyle | (shown ? WS_VISIBLE : 0), 20, 20, 300, 200);
    named[1] = windows_.Make("A", WS_CHILD | WS_BORDER | childrenShown, 10, 10, 100, 50, named[0]);
    named[2] = windows_.Make("B", WS_CHILD | childrenShown, 150, 10, 100, 50, named[0]);
    ASSERT_NE(named[2], nullptr);
    Drain(nullptr);
  }
  // Dispatches what the queue holds (at most `limit` messages), noting each WM_PAINT taken
  // from it as "X:queued" in `queued` and, when given, in the order of what was sent.
  static void Drain(std::string* queued, int limit = 40) {
    MSG msg;
    for (int n = 0; n < limit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      if (msg.message == WM_PAINT && queued != nullptr) {
        if (!queued->empty()) *queued += ' ';
        *queued += NameOf(msg.hwnd);
      }
      DispatchMessageA(&msg);
    }
  }
  testsupport::TopWindows windows_{"VrPaintSequence", Proc};
};

TEST_F(PaintSequence, EachWindowPaintsOncePerInvalidation) {
  struct Case {
    const char* what;
    bool shown;                   // T is shown when the case starts
    std::function<void()> act;    // what the case does
    const char* during;           // what the act itself sends
    const char* queued;           // the windows whose WM_PAINT comes from the queue, in order
    const char* dispatched;       // what the queue's messages send, in order
  };
  HWND& t = named[0];
  HWND& a = named[1];
  HWND& b = named[2];
  const Case cases[] = {
      // Showing a window: its frame and background are drawn by its WM_PAINT's BeginPaint, and
      // each child paints after it.
      {"show", false, [&] { ShowWindow(t, SW_SHOW); }, "T:show", "T A B",
       "T:paint T:ncpaint T:erase A:paint A:ncpaint A:erase B:paint B:erase"},
      {"show by SetWindowPos", false,
       [&] { SetWindowPos(t, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER); },
       "", "T A B", "T:paint T:ncpaint T:erase A:paint A:ncpaint A:erase B:paint B:erase"},
      {"UpdateWindow after show", false,
       [&] {
         ShowWindow(t, SW_SHOW);
         UpdateWindow(t);
       },
       "T:show T:paint T:ncpaint T:erase A:paint A:ncpaint A:erase B:paint B:erase", "", ""},
      // Invalidated again and again before it paints: one WM_PAINT for all of it.
      {"invalidated three times", true,
       [&] {
         RECT r1{0, 0, 10, 10}, r2{50, 50, 60, 60};
         InvalidateRect(a, &r1, TRUE);
         InvalidateRect(a, &r2, FALSE);
         InvalidateRect(a, nullptr, FALSE);
       },
       "", "A", "A:paint A:erase"},
      {"internal paint twice", true,
       [&] {
         RedrawWindow(b, nullptr, nullptr, RDW_INTERNALPAINT);
         RedrawWindow(b, nullptr, nullptr, RDW_INTERNALPAINT);
       },
       "", "B", "B:paint"},
      {"parent and children", true, [&] { RedrawWindow(t, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN); },
       "", "T A B", "T:paint T:erase A:paint A:ncpaint A:erase B:paint B:erase"},
      {"hidden child's place", true, [&] { ShowWindow(b, SW_HIDE); }, "B:show", "T", "T:paint T:erase"},
      // Dispatching: a WM_PAINT that validates the client area alone leaves the frame, drawn
      // next without another WM_PAINT.
      {"validated without BeginPaint", true,
       [&] {
         paintWay = PaintWay::ValidateOnly;
         RedrawWindow(t, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
       },
       "", "T", "T:paint T:ncpaint"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(c.shown);
    seen.clear();
    recording = true;
    c.act();
    EXPECT_EQ(seen, c.during);
    seen.clear();
    std::string queued;
    Drain(&queued);
    recording = false;
    EXPECT_EQ(queued, c.queued);
    EXPECT_EQ(seen, c.dispatched);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "nothing is left to paint";
    paintWay = PaintWay::BeginEnd;
    windows_.DestroyAll();
    Drain(nullptr);
  }
}

// Children of a window that is not shown are not painted, whatever shows or moves them; when
// the parent is shown each paints once, after it.
TEST_F(PaintSequence, ChildrenOfAnInvisibleParent) {
  struct Case {
    const char* what;
    std::function<void(HWND)> act;
    const char* during;
    // What the parent's showing sends (a maximized child's frame lies outside its parent).
    const char* shown = "T:paint T:ncpaint T:erase A:paint A:ncpaint A:erase";
  };
  const Case cases[] = {
      {"ShowWindow", [](HWND c) { ShowWindow(c, SW_SHOW); }, "A:show"},
      {"ShowWindow maximized", [](HWND c) { ShowWindow(c, SW_SHOWMAXIMIZED); }, "A:show",
       "T:paint T:ncpaint T:erase A:paint A:erase"},
      {"ShowWindow without activation", [](HWND c) { ShowWindow(c, SW_SHOWNOACTIVATE); }, "A:show"},
      {"SetWindowPos", [](HWND c) {
         SetWindowPos(c, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
       }, ""},
      {"shown, moved and invalidated",
       [](HWND c) {
         ShowWindow(c, SW_SHOW);
         SetWindowPos(c, nullptr, 5, 5, 80, 40, SWP_NOZORDER);
         InvalidateRect(c, nullptr, TRUE);
         UpdateWindow(c);
       },
       "A:show"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(false, 0, 0);
    seen.clear();
    recording = true;
    c.act(named[1]);
    EXPECT_EQ(seen, c.during);
    seen.clear();
    std::string queued;
    Drain(&queued);
    EXPECT_EQ(queued, "");
    EXPECT_EQ(seen, "") << "nothing of an invisible parent paints";
    EXPECT_TRUE(IsWindowVisible(named[1]) == FALSE);
    ShowWindow(named[0], SW_SHOWNA);
    seen.clear();
    Drain(&queued);
    recording = false;
    EXPECT_EQ(queued, "T A");
    EXPECT_EQ(seen, c.shown);
    windows_.DestroyAll();
    Drain(nullptr);
  }
}

// A WM_PAINT that leaves the update region as it is comes again, until the window validates
// it; a paint asked for with RDW_INTERNALPAINT alone comes once, validated or not.
TEST_F(PaintSequence, APaintThatDoesNotValidateComesAgain) {
  Make(true);
  paintWay = PaintWay::Nothing;
  InvalidateRect(named[2], nullptr, FALSE);
  recording = true;
  std::string queued;
  Drain(&queued, 5);
  EXPECT_EQ(queued, "B B B B B");
  ValidateRect(named[2], nullptr);
  queued.clear();
  seen.clear();
  RedrawWindow(named[2], nullptr, nullptr, RDW_INTERNALPAINT);
  Drain(&queued, 5);
  recording = false;
  EXPECT_EQ(queued, "B");
  EXPECT_EQ(seen, "B:paint");
}

// A dialog of the standard controls, modeless and modal: when it shows, the dialog and each
// control paint once, the focused default button included.
std::vector<WORD> DialogTemplate(DWORD style) {
  std::vector<WORD> t;
  auto word = [&](WORD w) { t.push_back(w); };
  auto dword = [&](DWORD d) { word(LOWORD(d)), word(HIWORD(d)); };
  auto text = [&](const char* s) {
    for (; *s; ++s) word(static_cast<unsigned char>(*s));
    word(0);
  };
  dword(style | WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT);
  dword(0);
  const size_t count = t.size();
  word(0), word(10), word(10), word(200), word(160), word(0), word(0);
  text("Paints");
  word(8);
  text("MS Sans Serif");
  struct Item {
    WORD classOrdinal;  // button, edit, static, list box, scroll bar, combo box
    const char* text;
    DWORD style;
  } const items[] = {
      {0x80, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP}, {0x80, "Check", BS_AUTOCHECKBOX | WS_TABSTOP},
      {0x80, "Own", BS_OWNERDRAW},                 {0x80, "Group", BS_GROUPBOX},
      {0x81, "edit", WS_BORDER | WS_TABSTOP},      {0x82, "static", 0},
      {0x83, "", WS_BORDER | LBS_NOTIFY},          {0x84, "", SBS_HORZ},
      {0x85, "", CBS_DROPDOWNLIST | WS_VSCROLL},
  };
  WORD id = 1;
  for (const Item& item : items) {
    if (t.size() % 2) word(0);
    dword(item.style | WS_CHILD | WS_VISIBLE);
    dword(0);
    word(5), word(WORD(2 + 16 * (id - 1))), word(80), word(14), word(id++);
    word(0xFFFF), word(item.classOrdinal);
    text(item.text);
    word(0);
    ++t[count];
  }
  return t;
}

std::map<HWND, int> paintsOf;
std::map<HWND, WNDPROC> controlProcs;
std::string painted;  // "<id>:<paints>" of each control, and "D:<paints>" of the dialog
LRESULT CALLBACK CountingControl(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) ++paintsOf[control];
  return CallWindowProcA(controlProcs[control], control, message, wParam, lParam);
}
std::string Painted(HWND dialog) {
  std::string out = "D:" + std::to_string(paintsOf[dialog]);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    out += " " + std::to_string(GetDlgCtrlID(c)) + ":" + std::to_string(paintsOf[c]);
  return out;
}
INT_PTR CALLBACK CountingDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        controlProcs[c] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingControl)));
      if (lParam) SetTimer(dialog, 1, 10, nullptr);
      return TRUE;
    case WM_PAINT: ++paintsOf[dialog]; return FALSE;
    case WM_TIMER:
      // A modal dialog shows when its queue is first empty, and a timer due before then
      // comes first: the count starts at the first tick after it shows. Timers come when
      // nothing is left to paint.
      if (!IsWindowVisible(dialog)) return TRUE;
      KillTimer(dialog, 1);
      painted = Painted(dialog);
      EndDialog(dialog, 1);
      return TRUE;
    case WM_DRAWITEM: return TRUE;
    default: return FALSE;
  }
}

TEST(DialogPaints, EachControlPaintsOnceWhenTheDialogShows) {
  const std::string once = "D:1 1:1 2:1 3:1 4:1 5:1 6:1 7:1 8:1 9:1";
  const HINSTANCE instance = testsupport::TopWindows::Instance();
  std::vector<WORD> modeless = DialogTemplate(0);
  paintsOf.clear();
  HWND dialog = CreateDialogIndirectParamA(instance, reinterpret_cast<const DLGTEMPLATE*>(modeless.data()), nullptr,
                                           CountingDialog, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  MSG msg;
  for (int n = 0; n < 200 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n)
    if (!IsDialogMessageA(dialog, &msg)) DispatchMessageA(&msg);
  EXPECT_EQ(once, Painted(dialog));
  DestroyWindow(dialog);

  std::vector<WORD> modal = DialogTemplate(WS_VISIBLE);
  paintsOf.clear();
  painted.clear();
  EXPECT_EQ(1, DialogBoxIndirectParamA(instance, reinterpret_cast<const DLGTEMPLATE*>(modal.data()), nullptr,
                                       CountingDialog, 1));
  EXPECT_EQ(once, painted);
}

}  // namespace paint_sequence_test
