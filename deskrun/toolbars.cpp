// The desktop's toolbars: the item table, the two default toolbars, the status bar's layout, the
// customisation modes, and the toolbars hidden while an embedded object takes the frame's border.
#include "toolbars.h"

#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "commands.h"
#include "deskrun/deskbars.h"
#include "coresvc/appinfo.h"
#include "coresvc/deskbar.h"
#include "coresvc/startup.h"
#include "deskproto/commands.h"
#include "deskproto/messages.h"
#include "maker/mfcsvc.h"

namespace deskrun {

namespace {

// A status pane shows the text its area of the status line was given last (the application's
// status slot of that area, which WM_SETSTATUS fills); a prompt the bar shows itself stays
// until the slot changes.
template <int Area>
class AreaPane : public WTBIStatusText {
 public:
  void UpdateItem() override {
    APInfo* app = AppGetInfo();
    // No slot yet: nothing has been said in this area.
    const char* text = app && app->statusSlots && Area < app->statusSlotCount ? app->statusSlots[Area] : "";
    // The first update shows the slot whatever the pane held: a bar read back from the saved
    // layout keeps the texts of the last session, which say nothing of this one.
    if (shown_ && seen_ == text) return;
    shown_ = true;
    seen_ = text;
    SetItemText(text);
  }

 private:
  std::string seen_;
  bool shown_ = false;
};

// The message pane (area 0) takes the room its region leaves. A prompt the frame shows there
// stays until the area changes; the frame's idle text ("Ready", as a menu closes or the pointer
// leaves a button) gives way at once to what the active document said last ("Record 3 of 130").
class MessagePane : public AreaPane<0> {
 public:
  MessagePane() { m_dwStyle2 |= TBIS2_STRETCH; }
  void UpdateItem() override {
    AreaPane<0>::UpdateItem();
    if (std::strcmp(GetItemText().GetString(), CFrameWnd::GetIdleMessage().GetString()) != 0) return;
    APInfo* app = AppGetInfo();
    const char* text = app && app->statusSlots && 0 < app->statusSlotCount ? app->statusSlots[0] : nullptr;
    if (text && *text) SetItemText(text);
  }
};

template <typename T>
WTolvoToolBarItem* make() {
  return new (std::nothrow) T;
}

// The library's classes.
WTolvoToolBarItem* MakeSpacer() { return make<WTolvoToolBarSpacer>(); }
WTolvoToolBarItem* MakeButton() { return make<WTolvoToolBarButton>(); }
WTolvoToolBarItem* MakeRadio() { return make<WTolvoToolBarRadio>(); }
WTolvoToolBarItem* MakeWTBITime() { return make<WTBITime>(); }
WTolvoToolBarItem* MakeWTBIDate() { return make<WTBIDate>(); }
WTolvoToolBarItem* MakeWTBICapsLockStatus() { return make<WTBICapsLockStatus>(); }
WTolvoToolBarItem* MakeWTBINumLockStatus() { return make<WTBINumLockStatus>(); }
WTolvoToolBarItem* MakeWTBIScrollLockStatus() { return make<WTBIScrollLockStatus>(); }
WTolvoToolBarItem* MakeWVandrelTolvoToolBarButton() { return MakeOpenButton(); }
WTolvoToolBarItem* MakeWVarEvurSTringToolBarButton() { return MakeStringButton(); }
// The buttons that scripts and controls add (WM_SCRIPTTOOLBAR) carry their own command, picture
// and texts.
WTolvoToolBarItem* MakeWVandrelToolBarButton() { return MakeScriptPushButton(); }
WTolvoToolBarItem* MakeWVandrelToolBarRadio() { return MakeScriptRadioButton(); }
WTolvoToolBarItem* MakeWVandrelToolBarToggle() { return MakeScriptToggleButton(); }
WTolvoToolBarItem* MakeVdlWTBImagedMenuButton() { return MakeJustifyButton(); }
// The status panes draw their area's text; the message pane stretches.
WTolvoToolBarItem* MakeWTBPaintStatusText() { return make<MessagePane>(); }
WTolvoToolBarItem* MakeWTBPaintStatusState1() { return make<AreaPane<1>>(); }
WTolvoToolBarItem* MakeWTBPaintStatusState2() { return make<AreaPane<2>>(); }
WTolvoToolBarItem* MakeWTBPaintStatusState3() { return make<AreaPane<3>>(); }
WTolvoToolBarItem* MakeVandrelTabCtrl() { return make<WTBITabCtrl>(); }
WTolvoToolBarItem* MakeCFontCombo() { return MakeFontCombo(); }
WTolvoToolBarItem* MakeCSizeCombo() { return MakeSizeCombo(); }
WTolvoToolBarItem* MakeCDatabaseCombo() { return MakeDatabaseCombo(); }
WTolvoToolBarItem* MakeCTableCombo() { return MakeTableCombo(); }

const ItemData kItems[] = {
#include "deskrun_items.inc"
};
static_assert(std::size(kItems) == kToolbarItemCount, "the item table has 163 rows");

const UINT kStandard[] = {DESKCMD_OPEN,
                          DESKCMD_FILE_SAVE,
                          DESKCMD_FILE_PRINT,
                          DESKCMD_EDIT_CUT,
                          DESKCMD_EDIT_COPY,
                          DESKCMD_EDIT_PASTE,
                          0,
                          DESKCMD_FOLDER_OPEN};
const UINT kProperty[] = {DESKCMD_OPEN_FORM,
                          DESKCMD_OPEN_REPORT,
                          DESKCMD_OPEN_SCRIPT,
                          TB_MODELIST_BREAK,
                          7410,
                          7394,
                          0,
                          DESKCMD_RECORD_LOCATE_VALUE,
                          DESKCMD_RECORD_LOCATE_NEXT,
                          0,
                          DESKCMD_RECORD_FIRST,
                          7421,
                          7422,
                          7423,
                          7424,
                          DESKCMD_RECORD_LAST,
                          0,
                          DESKCMD_FORM_FILTER,
                          TB_MODELIST_BREAK,
                          7512,
                          7513,
                          7514,
                          7515,
                          DESKCMD_REPORT_PAGE_GOTO,
                          DESKCMD_FILE_PRINT_PREVIEW,
                          TB_MODELIST_BREAK,
                          7512,
                          7513,
                          7514,
                          7515,
                          DESKCMD_REPORT_PAGE_GOTO,
                          DESKCMD_FILE_PRINT_PREVIEW};
static_assert(std::size(kProperty) == 32, "32 entries");

// The design toolbars: the mirrors of the desk bar's formatting toolbar (3015), of the design
// tools of its main toolbar and of its align toolbar (7103), shown while a document is designed.
constexpr UINT kTextFormattingBar = 2, kDesignObjectBar = 3, kDesignAlignBar = 4;
constexpr UINT kTextFormattingName = 2033, kDesignObjectName = 2141, kDesignAlignName = 2142;
const UINT kTextFormatting[] = {30752, 30751, 0, 30743, 30744, 30745, 30746, 0, 30747, 30748, 30749, 30750};
const UINT kDesignObject[] = {30935, 30936, 30937, 30938, 30939, 30940, 30941,
                              30942, 30943, 30944, 30945, 30946, 30947, 30948};
const UINT kDesignAlign[] = {7205, 7207, 7206, 7208, 7210, 7209};
// They float side by side along the top of the screen the first time, palettes over the
// frame that leave the workspace its room.
struct DesignBar {
  UINT id, name;
  const char* fallback;
  const UINT* list;
  int count;
  POINT place;
};
const DesignBar kDesignBars[] = {
    {kTextFormattingBar, kTextFormattingName, "Text Formatting", kTextFormatting, int(std::size(kTextFormatting)),
     {0, 0}},
    {kDesignObjectBar, kDesignObjectName, "Design Object", kDesignObject, int(std::size(kDesignObject)), {600, 0}},
    {kDesignAlignBar, kDesignAlignName, "Design Align", kDesignAlign, int(std::size(kDesignAlign)), {960, 0}},
};

UINT gApplicationMode = kAppModeNoDocument;

struct HideState {
  bool hidden = false;
  std::map<UINT, BOOL> visible{{8, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {6, 0}};
};
HideState gHide;

}  // namespace

const DWORD kStatusBarLayout[14] = {40004, 40003, 40002, SB_REGIONBREAK, 40001, SB_REGIONBREAK, 32801,
                                    0,     32802, 0,     32803,          0,     SB_REGIONBREAK, 40005};

const ItemData* DesktopToolbarItems() { return kItems; }

void AddDefaultToolbars() {
  AddDefaultTolvoToolBar("Standard", 8, kStandard, static_cast<int>(std::size(kStandard)), TBF_VISIBLE, nullptr,
                         0x7FFFFFFF);
  AddDefaultTolvoToolBar("Property", 1, kProperty, static_cast<int>(std::size(kProperty)), TBF_VISIBLE | TBF_PERMODE,
                         nullptr, 0x7FFFFFFF);
  // Hidden until a document is designed.
  for (const DesignBar& b : kDesignBars) {
    const char* name = GetRCString(nullptr, b.name);
    AddDefaultTolvoToolBar(name && *name ? name : b.fallback, b.id, b.list, b.count, 0, &b.place, 0x7FFFFFFF);
  }
}

bool ShowDesignToolbars(CFrameWnd* frame, UINT mode) {
  // While an in-place object holds the frame's border the toolbars stay as the hiding left them.
  if (!frame || gHide.hidden) return false;
  const BOOL show = mode == kAppModeDesignForm || mode == kAppModeDesignReport;
  bool changed = false;
  for (const DesignBar& b : kDesignBars)
    if (WTolvoToolBar::FindToolBarById(b.id, frame) && !IsTolvoToolBarVisible(b.id, frame) != !show) {
      ShowTolvoToolBar(b.id, show, frame);
      changed = true;
    }
  return changed;
}

void ClickDeskBarButton(DeskBar* bar, const DeskBarButton& b) {
  if (!bar) return;
  if (b.byTexts) {
    CallToolBarCmdEx(bar, b.toolbar, b.command, b.tooltip, b.status);
    return;
  }
  CallToolBarCmd(bar, b.toolbar, b.command);
  if (b.toolbar != kFormattingToolbarId) return;
  // The formatting toolbar's model only keeps the new state: the design library's font page
  // applies it to the current text, as it applies a choice in the face and size boxes.
  const DWORD word = GetToolBarButtonFlag(b.command);
  const DWORD code = b.command >= 110 && b.command <= 113 ? 2 : 3;
  FontPageNotice(nullptr, WM_TOOLBUTTON, b.command, static_cast<LPARAM>((word & 0xFFFF) | (code << 16)));
}

UINT WAppCustomizeMgr::GetCurrentCustomizeMode() { return CustomizeModeFor(gApplicationMode); }
UINT CurrentApplicationMode() { return gApplicationMode; }
void SetCurrentApplicationMode(UINT mode) { gApplicationMode = mode; }

void RegisterCustomizeModes(WCustomizeMgr& manager) {
  static const UINT modes[] = {kCustomizeMain, kCustomizeRunForm, kCustomizeRunReport,
                               kCustomizeReportPreviewMaximised};
  manager.RegisterApplicationModes(modes, 4);
}

int HideDesktopToolbars(CFrameWnd* frame) {
  if (gHide.hidden) return 1;
  for (auto& [id, shown] : gHide.visible) shown = IsTolvoToolBarVisible(id, frame);
  int result = 1;
  for (auto& [id, shown] : gHide.visible)
    if (shown && !(result = ShowTolvoToolBar(id, FALSE, frame))) break;
  gHide.hidden = true;
  if (frame) frame->RecalcLayout();
  return result;
}

int RestoreDesktopToolbars(CFrameWnd* frame) {
  if (!gHide.hidden) return 1;
  int result = 1;
  for (auto& [id, shown] : gHide.visible)
    if (shown && !(result = ShowTolvoToolBar(id, TRUE, frame))) break;
  gHide.hidden = false;
  if (frame) frame->RecalcLayout();
  return result;
}

void FitClientToDeskBar(HWND frame, HWND client, DeskBar* deskBar) {
  if (!frame || !client || !deskBar) return;
  RECT area;
  ::GetWindowRect(client, &area);
  ::MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&area), 2);
  SetDeskBarArea(deskBar, &area);
  RECT space;
  if (!GetDeskBarSpace(deskBar, &space)) return;
  area.left += space.left;
  area.top += space.top;
  area.right += space.right;
  area.bottom += space.bottom;
  if (area.right < area.left) area.right = area.left;
  if (area.bottom < area.top) area.bottom = area.top;
  ::MoveWindow(client, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

}  // namespace deskrun
