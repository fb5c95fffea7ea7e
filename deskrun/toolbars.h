// The desktop's toolbars: the item table of every item a toolbar or the status bar can hold,
// the two default toolbars, the status bar's layout, the customisation modes, and the hiding of
// the toolbars while an embedded object takes the frame's border space.
#pragma once
#include "maker/tlvui90.h"

namespace deskrun {

constexpr int kToolbarItemCount = 163;
const ItemData* DesktopToolbarItems();
constexpr UINT kLargeGrid = 106, kSmallGrid = 107;

// Registers "Standard" (8) and "Property" (1) with the library.
void AddDefaultToolbars();

// The status bar's 14 entries.
extern const DWORD kStatusBarLayout[14];

// The desktop's customisation manager: the mode follows the application mode.
class WAppCustomizeMgr : public WCustomizeMgr {
 public:
  UINT GetCurrentCustomizeMode() override;
};
UINT CurrentApplicationMode();
void SetCurrentApplicationMode(UINT mode);
// Registers 39212, 39213, 39216 and 39225.
void RegisterCustomizeModes(WCustomizeMgr& manager);

// While an in-place object uses the border space: 1 when done (or nothing to do).
int HideDesktopToolbars(CFrameWnd* frame);
int RestoreDesktopToolbars(CFrameWnd* frame);

}  // namespace deskrun
