// The desktop's bars: the toolbar set of the desktop's item table on a frame, its status bar's
// layout, and the frame's side of WM_SCRIPTTOOLBAR (the requests of scripts, the forms engine and
// the design libraries carried out on the frame's toolbars, by name, and on its status bar; the
// buttons they add, whose pictures the desktop makes and recolours; the control buttons of the
// controls toolbar, kept while that toolbar is hidden).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "deskproto/scripttoolbar.h"
#include "coresvc/deskbar.h"
#include "maker/tlvui90.h"

namespace deskrun {

// Registers the desktop's item table and button grids with the toolbar library.
bool InitDesktopToolbarSet();
// Fills the status bar from the desktop's layout (with `fromSaved`, the saved one when there is
// one).
void LoadDesktopStatusBar(WTolvoStatusBar& status, bool fromSaved);
// Registers the default toolbars and creates the frame's toolbars from the saved layout and
// the defaults.
void LoadDesktopToolbars(CFrameWnd* frame);
// After the frame has placed its own bars and put the client window in what they leave: the desk
// bar's dock areas line the edges of that area and the client shrinks by what they take.
void FitClientToDeskBar(HWND frame, HWND client, DeskBar* deskBar);

// What a button added by a request carries: its command, its picture (the frame's, which the
// frame recolours and frees) and its two texts.
struct ToolbarItem {
  UINT command = 0;
  HBITMAP bitmap = nullptr;
  std::string help;    // the tooltip
  std::string status;  // the status-bar prompt
};

// The item classes of the item table's rows 30768 to 30770: a button of a request takes its
// command, picture and texts from the ToolbarItem it is made with. The desktop cannot know
// whether a script's command is enabled, so such a button is never disabled by the command
// update.
WTolvoToolBarItem* MakeScriptPushButton();
WTolvoToolBarItem* MakeScriptRadioButton();
WTolvoToolBarItem* MakeScriptToggleButton();

// The command that a run-time button sends (0 for any other item). The item's own command id is
// its row of the item table, so that a saved layout makes it again.
UINT RunTimeCommand(WTolvoToolBarItem* item);

// The toolbar library's id of the controls toolbar.
constexpr UINT kControlsToolbar = 6;

// The item types (item table rows) of the three kinds.
constexpr UINT kItemPush = 30768, kItemRadio = 30769, kItemToggle = 30770;

class ScriptToolbars {
 public:
  // The last one made is the frame's: the run-time buttons that a saved layout restores give it
  // their pictures and control buttons.
  ScriptToolbars();
  ~ScriptToolbars();
  static ScriptToolbars* Frame();
  // A picture a restored button made: recoloured from the colours it was saved with to the
  // current button colours, then kept and recoloured with the others.
  void AdoptPicture(HBITMAP bitmap, std::uint32_t* bits, int count, const COLORREF saved[3]);
  // While set, a request to remove a control makes the list forget it and leaves its button to
  // the toolbar library, which takes it off itself (a button dragged off the toolbars).
  void SetForgetting(bool on) { forgetting_ = on; }
  // A restored control button joins the control list unless its command is listed.
  void RestoredControl(const ToolbarItem& item);
  ScriptToolbars(const ScriptToolbars&) = delete;
  ScriptToolbars& operator=(const ScriptToolbars&) = delete;

  // One request: `frame` owns the toolbars, `status` is its status bar (or null).
  LRESULT Handle(CFrameWnd* frame, WTolvoStatusBar* status, WPARAM code, LPARAM record);
  // The system colours changed: every picture made here takes the new button colours.
  void SysColorChange();
  // A toolbar was shown (the frame's customisation notice): when it is the controls toolbar (by
  // its id or its name), the control buttons that waited join it.
  void ToolbarShown(CFrameWnd* frame, UINT toolbarId);
  // The names of the text-formatting and the controls toolbars (resource texts 2033, 2034).
  static std::string TextToolbarName();
  static std::string ControlToolbarName();

  std::size_t ControlCount() const { return controls_.size(); }
  std::size_t PendingCount() const { return pending_.size(); }

 private:
  LRESULT AddButton(CFrameWnd* frame, const deskproto::ScriptToolbarItem& item, bool fromPicture);
  LRESULT AddControl(CFrameWnd* frame, const deskproto::ControlItem& item);
  LRESULT RemoveControl(CFrameWnd* frame, UINT command);
  // A picture made here, its pixels kept for recolouring.
  struct Picture {
    HBITMAP bitmap;
    std::uint32_t* bits;
    int count;
  };
  void Keep(const Picture& picture);

  bool forgetting_ = false;
  std::vector<ToolbarItem> controls_;  // on the controls toolbar
  std::vector<ToolbarItem> pending_;   // waiting for the controls toolbar to show
  std::vector<Picture> pictures_;      // every picture made here
  COLORREF colours_[3] = {};           // the colours the pictures carry: face, text, highlight
  bool coloured_ = false;
};

}  // namespace deskrun
