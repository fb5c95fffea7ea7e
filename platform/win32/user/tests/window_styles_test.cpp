// The styles a window and a dialog get when they are made, and BM_SETSTYLE's share of a
// button's style.
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>
#include "testsupport/topwindow.h"

namespace windowstyles {

// Creates windows, dialogs and buttons from tables of cases, reads their styles back with
// GetWindowLongA and compares the bits that creation or BM_SETSTYLE may change. TopWindows
// supplies the frame, owner or parent that the cases need, and each case destroys its window
// before the next starts. Dialogs come from a template that BareDialogTemplate builds in memory,
// with QuietDialogProc leaving nearly everything to the dialog manager.
const HINSTANCE kInstance = testsupport::TopWindows::Instance();

// A dialog template without items (DLGTEMPLATE, as the resource compiler writes it).
std::vector<WORD> BareDialogTemplate(DWORD style, DWORD exStyle) {
  std::vector<WORD> words;
  // Adds the low word first, as a DWORD lies in memory. WS_POPUP | WS_CAPTION, 0x80C00000, becomes
  // 0x0000 and then 0x80C0.
  auto dword = [&](DWORD d) {
    words.push_back(LOWORD(d));
    words.push_back(HIWORD(d));
  };
  dword(style);
  dword(exStyle);
  for (WORD w : {0, 10, 10, 100, 60}) words.push_back(w);  // no items, x, y, cx, cy
  words.push_back(0);                                      // no menu
  words.push_back(0);                                      // the dialog class
  // An empty caption is a single zero word. The template ends here, so the style passed in must
  // not contain DS_SETFONT, which would call for font fields after the caption.
  words.push_back(0);                                      // no caption
  return words;
}

// TRUE for WM_INITDIALOG lets the dialog manager set the focus; FALSE for the rest asks for
// default handling.
INT_PTR CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(WindowStyles, TopLevelWindowsClipSiblingsAndTheWindowEdgeFollowsTheFrame) {
  testsupport::TopWindows windows("VrStyleRulesWindow", DefWindowProcA);
  HWND frame = windows.Make("Frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
  ASSERT_NE(frame, nullptr);
  // The edge asked for does not count, the frame does: a plain pop-up loses WS_EX_WINDOWEDGE,
  // while a thick or modal frame or a child's caption brings it. A static edge keeps it away from
  // a dialog frame.
  struct Case {
    const char* name;
    DWORD exStyle, style;
    bool child;
    bool clipSiblings;  // WS_CLIPSIBLINGS afterwards
    bool windowEdge;    // WS_EX_WINDOWEDGE afterwards
  } cases[] = {
      {"overlapped", 0, WS_OVERLAPPED, false, true, true},
      {"plain pop-up", 0, WS_POPUP, false, true, false},
      {"pop-up asking for the edge", WS_EX_WINDOWEDGE, WS_POPUP, false, true, false},
      {"pop-up with a thick frame", 0, WS_POPUP | WS_THICKFRAME, false, true, true},
      {"pop-up with a dialog frame and a static edge", WS_EX_STATICEDGE, WS_POPUP | WS_DLGFRAME, false, true, false},
      {"pop-up with a modal frame", WS_EX_DLGMODALFRAME, WS_POPUP, false, true, true},
      {"child", 0, WS_CHILD, true, false, false},
      {"child asking for the edge", WS_EX_WINDOWEDGE, WS_CHILD, true, false, false},
      {"child with a caption", 0, WS_CHILD | WS_CAPTION, true, false, true},
  };
  for (const Case& c : cases) {
    // WS_CHILD needs an existing parent, so only the child cases are given the frame.
    HWND window = windows.MakeEx(c.exStyle, "", c.style, 0, 0, 80, 60, c.child ? frame : nullptr);
    ASSERT_NE(window, nullptr) << c.name;
    EXPECT_EQ((GetWindowLongA(window, GWL_STYLE) & WS_CLIPSIBLINGS) != 0, c.clipSiblings) << c.name;
    EXPECT_EQ((GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_WINDOWEDGE) != 0, c.windowEdge) << c.name;
    DestroyWindow(window);
  }
}

TEST(WindowStyles, DialogsHaveTheThreeDLookAndAControlDialogNeedsNoOwner) {
  testsupport::TopWindows windows("VrStyleRulesOwner", DefWindowProcA);
  HWND owner = windows.Make("Owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
  struct Case {
    const char* name;
    DWORD style;
    bool withOwner;
    bool child;  // WS_CHILD afterwards
  } cases[] = {
      {"plain popup dialog", WS_POPUP | WS_CAPTION, true, false},
      {"modal frame", WS_POPUP | DS_MODALFRAME, false, false},
      {"control dialog with an owner", DS_CONTROL, true, true},
      {"control dialog without an owner", DS_CONTROL, false, false},
  };
  for (const Case& c : cases) {
    std::vector<WORD> words = BareDialogTemplate(c.style, 0);
    // Cleared so that the error printed on failure comes from this call.
    SetLastError(0);
    HWND dialog = CreateDialogIndirectParamA(kInstance, reinterpret_cast<const DLGTEMPLATE*>(words.data()),
                                             c.withOwner ? owner : nullptr, QuietDialogProc, 0);
    ASSERT_NE(dialog, nullptr) << c.name << " error " << GetLastError();
    DWORD style = static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE));
    // None of the templates asks for DS_3DLOOK, so the bit must have been added at creation.
    EXPECT_EQ(style & DS_3DLOOK, DWORD(DS_3DLOOK)) << c.name;
    // DS_CONTROL makes the dialog a child only if there is a window to be its parent; without one
    // it is made as a top-level window.
    EXPECT_EQ((style & WS_CHILD) != 0, c.child) << c.name;
    if (c.style & DS_CONTROL) {
      // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, and neither may be left.
      EXPECT_EQ(style & WS_CAPTION, 0u) << c.name;
      EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_CONTROLPARENT, 0) << c.name;
    }
    DestroyWindow(dialog);
  }
}

TEST(WindowStyles, ButtonSetStyleChangesOnlyTheKind) {
  testsupport::TopWindows windows("VrStyleRulesButtonParent", DefWindowProcA);
  HWND parent = windows.Make("", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100);
  // The kind is replaced and the other bits stay: 0x6001 (default push, multiline, notify) asked
  // to become BS_PUSHBUTTON, 0, ends as 0x6000.
  struct Case {
    const char* name;
    DWORD created;
    WPARAM asked;
    DWORD after;  // the button-style bits (low 16) afterwards
  } cases[] = {
      {"push to default push", BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_DEFPUSHBUTTON},
      {"alignment bits asked are not taken", BS_PUSHBUTTON, BS_DEFPUSHBUTTON | BS_BOTTOM | BS_LEFT, BS_DEFPUSHBUTTON},
      {"the button's own bits stay", BS_DEFPUSHBUTTON | BS_MULTILINE | BS_NOTIFY, BS_PUSHBUTTON,
       BS_PUSHBUTTON | BS_MULTILINE | BS_NOTIFY},
      {"check box to radio button", BS_AUTOCHECKBOX | BS_LEFTTEXT, BS_AUTORADIOBUTTON,
       BS_AUTORADIOBUTTON | BS_LEFTTEXT},
  };
  for (const Case& c : cases) {
    HWND button = CreateWindowExA(0, "Button", "Go", WS_CHILD | WS_VISIBLE | WS_TABSTOP | c.created, 5, 5, 60, 20,
                                  parent, nullptr, nullptr, nullptr);
    ASSERT_NE(button, nullptr) << c.name;
    // FALSE asks for no redraw; the style changes all the same.
    SendMessageA(button, BM_SETSTYLE, c.asked, FALSE);
    DWORD style = static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE));
    EXPECT_EQ(style & 0xFFFF, c.after) << c.name;
    // The window styles are in the high word, which BM_SETSTYLE must leave alone.
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_TABSTOP), DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP)) << c.name;
    DestroyWindow(button);
  }
}

}  // namespace windowstyles
