// The headless UI driver: a test library that finds windows, gives them mouse and keyboard
// input through the message queue as a person would, answers modal dialogs and message
// boxes by rule, and saves windows as PNG pictures.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "win32/types.h"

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
std::vector<HWND> FindWindows(const WindowQuery& query);
HWND FindFirst(const WindowQuery& query);  // null when none matches
HWND FindByTitle(const std::string& title);
HWND FindByClass(const std::string& className);
HWND FindControl(HWND parent, int id);

// ---------------------------------------------------------------------------------------
// Input. Each call queues the messages that the input would give and runs them through
// the message loop (dialog navigation included) until the queue is empty, as a person's
// separate key strokes and clicks would be. Points are in the window's client coordinates;
// the default is the middle of the window.
enum Modifier : unsigned { kShift = 1, kControl = 2, kAlt = 4 };

void Click(HWND window, int x = -1, int y = -1, unsigned modifiers = 0);
void DoubleClick(HWND window, int x = -1, int y = -1);
void RightClick(HWND window, int x = -1, int y = -1);
// The left button goes down at `from`, the pointer moves in `steps` steps, and the button
// comes up at `to`.
void Drag(HWND window, POINT from, POINT to, int steps = 4);
// One key stroke (down and up) to the focus window, with the modifiers held.
void PressKey(UINT virtualKey, unsigned modifiers = 0);
// The characters of the text typed one by one to the focus window (Windows-1252; "\n"
// types Enter, "\t" Tab).
void TypeText(const std::string& text);
// Runs what is queued for the calling thread.
void Pump();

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
DialogStep PressButton(int id);
DialogStep TypeInto(int id, const std::string& text);
DialogStep SetCheck(int id, UINT state);
DialogStep Key(UINT virtualKey, unsigned modifiers = 0);
DialogStep CloseDialog();
DialogStep Run(std::function<void(HWND dialog)> action);

struct DialogMatch {
  std::string title;    // empty: any title
  UINT templateId = 0;  // 0: any template
};
// The newest matching rule answers; a rule with `once` is dropped after it answered.
void AddDialogRule(const DialogMatch& match, std::vector<DialogStep> steps, bool once = false);
void ClearDialogRules();

// What happens to a modal dialog that no rule answers: by default it is cancelled (as if
// Esc was pressed), so that an unexpected dialog cannot hang a test; Wait leaves it open.
enum class Unanswered { Cancel, Wait };
void SetUnansweredDialogs(Unanswered what);

struct DialogRecord {
  std::string title;
  UINT templateId;
  bool answered;  // false: no rule matched
};
// The modal dialogs opened since the last call, oldest first; the log is emptied.
std::vector<DialogRecord> TakeDialogLog();

// Message boxes are answered by the headless display's rules (win32/headless.h): this
// adds one of them.
void AnswerMessageBox(const std::string& textPart, const std::string& captionPart, int answer);

// ---------------------------------------------------------------------------------------
// Popup menus (TrackPopupMenu and menus opened from a menu bar). Each menu that opens is
// answered by the oldest rule: it chooses an item by command id or by its text (without
// the '&' marks and without what follows a tab, searched in the menu and its submenus),
// or cancels. A rule with `once` (the default) answers one menu. A menu that no rule
// answers, or whose item cannot be chosen (missing, greyed, a submenu), is cancelled, so
// that it cannot hang a test.
struct MenuAnswer {
  enum Kind { Command, Text, Cancel } kind = Cancel;
  UINT command = 0;
  std::string text;
};
MenuAnswer ChooseCommand(UINT command);
MenuAnswer ChooseText(const std::string& text);
MenuAnswer CancelMenu();
void AddPopupMenuRule(const MenuAnswer& answer, bool once = true);
void ClearPopupMenuRules();

struct MenuRecord {
  HMENU menu;
  bool answered;  // false: no rule, or its item could not be chosen
  UINT command;   // the command chosen, 0 when the menu was cancelled
};
// The popup menus answered since the last call, oldest first; the log is emptied.
std::vector<MenuRecord> TakeMenuLog();

// ---------------------------------------------------------------------------------------
// Pictures: the window with its non-client area and children, after pending painting.
bool SavePng(HWND window, const std::string& path);
COLORREF PixelAt(HWND window, int x, int y);  // client coordinates

// Installs the driver's answers to modal dialogs and popup menus (done on first use of the
// rules; tests that only look need not call it).
void Install();

}  // namespace vrplat::uidriver
