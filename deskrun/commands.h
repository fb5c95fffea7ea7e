// The states of the desktop's commands: what the frame's update handlers enable, disable, check
// and mark for each command of its menus and toolbars, from the application mode, the active
// document, the status bar and the menu flags that document windows record.
#pragma once
#include "appmodes.h"
#include "win32/types.h"

namespace deskrun {

// A button of the desk bar that a frame command clicks and mirrors: by toolbar and command id,
// or (byTexts) by the command id with the tooltip and status text ids that tell apart buttons
// sharing one command.
struct DeskBarButton {
  LONG toolbar = 0;
  UINT command = 0;
  bool byTexts = false;
  UINT tooltip = 0, status = 0;
};

struct CommandContext {
  UINT mode = kAppModeNoDocument;
  bool frameworkMode = false;
  bool statusBarHidden = false;
  bool statusBarTwoLines = false;
  bool statusBarBottom = true;
  bool printerInstalled = false;
  bool projectViewerVisible = false;
  bool sqlToggleAllowed = false;
  bool sqlEditorVisible = false;
  bool scannerAvailable = false;
  bool formActive = false;               // a form of the forms engine is the active document
  DWORD formFlags = 0;                   // that form's document flags (0 without one)
  bool previewMaximised = false;         // that form is a report's preview, maximised
  bool tableViewActive = false;          // the application record's table-view flag
  bool documentActive = false;           // a document window is active
  UINT activeObjectType = 0;             // the class of the active form's active object (0: none)
  bool activeFieldRichText = false;      // that object is a field being edited on a formatted memo
  DWORD (*menuFlag)(UINT id) = nullptr;  // the menu flags of mfcsvc (null: all 0)
  // The flag word of a button of the desk bar's window-less toolbars (bit 1 disabled, bit 3
  // checked; for a button found by its texts, bit 0 checked); false when there is none.
  bool (*deskButton)(const DeskBarButton& button, DWORD* flags) = nullptr;
  DWORD activeTextStyle = 0;   // the style flags of the active text object (or the table view's)
  char activeExtension[8] = {};  // the active document's file extension with its point, lower case
};

// The desk-bar button of a frame command; false for a command that clicks none.
bool DeskBarButtonOf(UINT command, DeskBarButton* button);

struct CommandState {
  bool enabled = true;
  int check = 0;           // 0 clear, 1 checked
  bool radio = false;      // a radio mark on menu items (a check on other items)
  bool unchanged = false;  // the handler leaves the item as it is
  UINT applicationMode = 0;  // the application mode that updating the item sets (0: none)
};

// Whether the formatting commands act on text: 0 an active text object, 2 the active table view
// takes formatting, 1 not a text target. An active field is none either; while it is edited on a
// formatted memo the commands that the target leaves alone keep the state of their buttons,
// otherwise they are disabled and unchecked.
constexpr UINT kActiveTextObject = 7;
int TextTargetAnswer(const CommandContext& context);

// The state of a command's menu item or button.
CommandState CommandUpdateState(UINT id, const CommandContext& context);

// Command 30951: the desktop command that "Open" runs in the application mode.
UINT OpenCommandForMode(UINT mode);

// The customisation mode that the toolbars show for an application mode.
UINT CustomizeModeFor(UINT applicationMode);

}  // namespace deskrun
