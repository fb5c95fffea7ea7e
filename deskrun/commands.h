// The states of the desktop's commands: what the frame's update handlers enable, disable, check
// and mark for each command of its menus and toolbars, from the application mode, the active
// document, the status bar and the menu flags that document windows record.
#pragma once
#include "win32/types.h"

namespace deskrun {

// The application mode without an active document.
constexpr UINT kModeNoDocument = 14000;

struct CommandContext {
  UINT mode = kModeNoDocument;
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
  DWORD (*menuFlag)(UINT id) = nullptr;  // the menu flags of mfcsvc (null: all 0)
};

struct CommandState {
  bool enabled = true;
  int check = 0;           // 0 clear, 1 checked
  bool radio = false;      // a radio mark on menu items (a check on other items)
  bool unchanged = false;  // the handler leaves the item as it is
};

// The state of a command's menu item or button.
CommandState CommandUpdateState(UINT id, const CommandContext& context);

// Command 30951: the desktop command that "Open" runs in the application mode.
UINT OpenCommandForMode(UINT mode);

// The customisation mode that the toolbars show for an application mode.
UINT CustomizeModeFor(UINT applicationMode);

}  // namespace deskrun
