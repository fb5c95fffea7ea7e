// The headless UI driver: a test library that finds windows, gives them mouse and keyboard
// input through the message queue as a person would, answers modal dialogs and message
// boxes by rule, and saves windows as PNG pictures.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "win32/types.h"

// What the library exports; everything else in it is its own.
#define UIDRIVERAPI __attribute__((visibility("default")))

namespace vrplat::uidriver {

// ---------------------------------------------------------------------------------------
// Finding windows. Empty texts and an id of -1 match anything; class names compare
// without case, titles exactly. The search covers the top-level windows and all their
// descendants (or the descendants of `within`), in z-order, parents before children.
struct WindowQuery {
  std::string className;
  std::string title;
  int id = -1;
  HWND within = nullptr;
  bool visibleOnly = false;
};
UIDRIVERAPI std::vector<HWND> FindWindows(const WindowQuery& query);
UIDRIVERAPI HWND FindFirst(const WindowQuery& query);  // null when none matches
UIDRIVERAPI HWND FindByTitle(const std::string& title);
UIDRIVERAPI HWND FindByClass(const std::string& className);
UIDRIVERAPI HWND FindControl(HWND parent, int id);

// ---------------------------------------------------------------------------------------
// Input. Each call queues the messages that the input would give and runs them through
// the message loop (dialog navigation included) until the queue is empty, as a person's
// separate key strokes and clicks would be. Points are in the window's client coordinates;
// the default is the middle of the window.
enum Modifier : unsigned { kShift = 1, kControl = 2, kAlt = 4 };

UIDRIVERAPI void Click(HWND window, int x = -1, int y = -1, unsigned modifiers = 0);
UIDRIVERAPI void DoubleClick(HWND window, int x = -1, int y = -1);
UIDRIVERAPI void RightClick(HWND window, int x = -1, int y = -1);
// The left button goes down at `from`, the pointer moves in `steps` steps, and the button
// comes up at `to`.
UIDRIVERAPI void Drag(HWND window, POINT from, POINT to, int steps = 4);
// One key stroke (down and up) to the focus window, with the modifiers held.
UIDRIVERAPI void PressKey(UINT virtualKey, unsigned modifiers = 0);
// The characters of the text typed one by one to the focus window (Windows-1252; "\n"
// types Enter, "\t" Tab).
UIDRIVERAPI void TypeText(const std::string& text);
// Runs what is queued for the calling thread.
UIDRIVERAPI void Pump();

// ---------------------------------------------------------------------------------------
// Modal dialogs. A rule names a dialog by its title, its template id or both, and lists
// what to do when it has opened: each step runs when the dialog's loop is idle.
struct DialogStep {
  enum Kind { PressButton, TypeInto, SetCheck, Key, Close, Run } kind = Close;
  int id = 0;                            // the control of PressButton, TypeInto and SetCheck
  std::string text;                      // TypeInto's text
  UINT value = 0;                        // SetCheck's state, Key's virtual key
  unsigned modifiers = 0;                // Key's modifiers
  std::function<void(HWND dialog)> run;  // Run's action
};
UIDRIVERAPI DialogStep PressButton(int id);
UIDRIVERAPI DialogStep TypeInto(int id, const std::string& text);
UIDRIVERAPI DialogStep SetCheck(int id, UINT state);
UIDRIVERAPI DialogStep Key(UINT virtualKey, unsigned modifiers = 0);
UIDRIVERAPI DialogStep CloseDialog();
UIDRIVERAPI DialogStep Run(std::function<void(HWND dialog)> action);

struct DialogMatch {
  std::string title;    // empty: any title
  UINT templateId = 0;  // 0: any template
};
// The newest matching rule answers; a rule with `once` is dropped after it answered.
UIDRIVERAPI void AddDialogRule(const DialogMatch& match, std::vector<DialogStep> steps, bool once = false);
UIDRIVERAPI void ClearDialogRules();

// What happens to a modal dialog that no rule answers: by default it is cancelled (as if
// Esc was pressed), so that an unexpected dialog cannot hang a test; Wait leaves it open.
enum class Unanswered { Cancel, Wait };
UIDRIVERAPI void SetUnansweredDialogs(Unanswered what);

struct DialogRecord {
  std::string title;
  UINT templateId;
  bool answered;  // false: no rule matched
};
// The modal dialogs opened since the last call, oldest first; the log is emptied.
UIDRIVERAPI std::vector<DialogRecord> TakeDialogLog();

// Message boxes are answered by the headless display's rules (win32/headless.h): this
// adds one of them.
UIDRIVERAPI void AnswerMessageBox(const std::string& textPart, const std::string& captionPart, int answer);

// ---------------------------------------------------------------------------------------
// Popup menus (TrackPopupMenu and menus opened from a menu bar). Each menu that opens is
// answered by the oldest rule: it chooses an item by command id, by its text (without
// the '&' marks and without what follows a tab, searched in the menu and its submenus) or,
// for an owner-drawn item (a colour swatch), by its item data, or cancels. A rule with `once` (the default) answers one menu. A menu that no rule
// answers, or whose item cannot be chosen (missing, greyed, a submenu), is cancelled, so
// that it cannot hang a test.
struct MenuAnswer {
  enum Kind { Command, Text, Drawn, Cancel } kind = Cancel;
  UINT command = 0;
  std::string text;
  ULONG_PTR data = 0;
};
UIDRIVERAPI MenuAnswer ChooseCommand(UINT command);
UIDRIVERAPI MenuAnswer ChooseText(const std::string& text);
UIDRIVERAPI MenuAnswer ChooseDrawn(ULONG_PTR data);
UIDRIVERAPI MenuAnswer CancelMenu();
UIDRIVERAPI void AddPopupMenuRule(const MenuAnswer& answer, bool once = true);
UIDRIVERAPI void ClearPopupMenuRules();

struct MenuRecord {
  HMENU menu;
  bool answered;  // false: no rule, or its item could not be chosen
  UINT command;   // the command chosen, 0 when the menu was cancelled
};
// The popup menus answered since the last call, oldest first; the log is emptied.
UIDRIVERAPI std::vector<MenuRecord> TakeMenuLog();

// ---------------------------------------------------------------------------------------
// Pictures: the window with its non-client area and children, after pending painting.
UIDRIVERAPI bool SavePng(HWND window, const std::string& path);
UIDRIVERAPI COLORREF PixelAt(HWND window, int x, int y);  // client coordinates

// Installs the driver's answers to modal dialogs and popup menus (done on first use of the
// rules; tests that only look need not call it).
UIDRIVERAPI void Install();

}  // namespace vrplat::uidriver
