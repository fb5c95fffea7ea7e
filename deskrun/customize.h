// The desktop's side of toolbar customisation: the toolbar library's notices to the main frame
// (the toolbar list, the controls toolbar's context menu, buttons moved and taken off, the
// controls toolbar shown), the control buttons whose registration goes with them, the controls
// menu and the customisation sheet.
#pragma once
#include <vector>

#include "coresvc/deskbar.h"
#include "deskrun/deskbars.h"
#include "maker/tlvui90.h"

namespace deskrun {

// The desk bar's control toolbar (the toolbar library's is kControlsToolbar).
constexpr UINT kDeskControlToolbar = 7101;
// A control's command is its number plus this; numbers 1008 to 1999 have buttons.
constexpr UINT kControlCommandBase = 29951, kFirstControl = 1008, kLastControl = 1999;
// The controls toolbar's context-menu commands, and the frame's command that adds a control.
constexpr UINT kAddControlItem = 32768, kRemoveControlItem = 32769, kCmdAddControl = 7900;
// The controls menu's items.
constexpr UINT kFirstControlItem = 7242, kLastControlItem = 7248;
// The key under which the registered controls stand, one subkey per control number.
constexpr char kControlsKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Toolbars\\Objects";

// The items of the controls menu that the registered controls call for, in the order of the
// registry's enumeration, each once.
std::vector<UINT> RegisteredControlItems();
// Takes the controls menu's items (and its separator) off `menu`, then appends the items of the
// registered controls after one separator.
void RebuildControlsMenu(HMENU menu);
// The controls toolbar's context menu: its two items, enabled in application mode 7000 only.
void AddControlsContextItems(HMENU menu, UINT toolbarId, UINT mode);
// The control of a button's command: its registration and its desk-bar button go; false when the
// command is not a control's or the controls' key cannot be opened.
bool UnregisterControl(UINT command, DeskBar* deskBar);

// What the main frame keeps of customisation.
struct CustomizeState {
  bool moving = false;         // a button move is in progress
  bool removing = false;       // a control removal is in progress
  bool sheetOpen = false;      // the customisation sheet is up
};

// One WM_CUSTOMIZENOTIFY notice to the frame. `passOn` answers for the codes handed to the
// frame's base; the rest answer 1. `frameMenu` is the frame's menu bar (its fourth menu holds the
// controls menu).
LRESULT CustomizeNotice(CustomizeState& state, CFrameWnd* frame, ScriptToolbars& toolbars, DeskBar* deskBar,
                        HMENU frameMenu, UINT mode, WPARAM code, LPARAM record, LRESULT (*passOn)(CFrameWnd*, WPARAM, LPARAM));

// Commands 53350 and 32796: the customisation sheet, unless one is open.
void OpenCustomizeSheet(CustomizeState& state, CFrameWnd* frame);

}  // namespace deskrun
