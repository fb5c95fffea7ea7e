// The desktop's toolbars: the item table of every item a toolbar or the status bar can hold,
// the two default toolbars, the status bar's layout, the customisation modes, and the hiding of
// the toolbars while an embedded object takes the frame's border space.
#pragma once
#include <string>
#include <vector>

#include "commands.h"
#include "coresvc/dbsvc.h"
#include "maker/tlvui90.h"

struct DeskBar;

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

// The design toolbars (text formatting, design tools, align) show in the design modes 7000 and
// 7002 and hide in the others; true when one of them changed.
bool ShowDesignToolbars(CFrameWnd* frame, UINT applicationMode);
// A frame command's click of its desk-bar button; on the formatting toolbar the font page is
// told of the button's new state.
constexpr LONG kFormattingToolbarId = 3015;
void ClickDeskBarButton(DeskBar* bar, const DeskBarButton& button);

// While an in-place object uses the border space: 1 when done (or nothing to do).
int HideDesktopToolbars(CFrameWnd* frame);
int RestoreDesktopToolbars(CFrameWnd* frame);

// The desktop's button classes of the item table: the string buttons (texts by command and
// mode), the plain open buttons and the justification button.
WTolvoToolBarItem* MakeStringButton();
WTolvoToolBarItem* MakeOpenButton();
WTolvoToolBarItem* MakeJustifyButton();

// The resource texts of a string button (0 for none).
struct StringButtonText {
  UINT button, help, tooltip;
};
StringButtonText StringButtonTexts(UINT command, UINT mode);


// The justification button's face and state: the entry of the first pressed alignment button
// (110 to 113 of the text-format toolbar), enabled while that button is available.
struct JustifyState {
  int selected = 0;
  bool enabled = false;
};
JustifyState JustificationState(const CommandContext& context, DWORD (*buttonFlag)(UINT));
// The four combo boxes: font sizes, font names, databases and tables.
WTolvoToolBarItem* MakeSizeCombo();
WTolvoToolBarItem* MakeFontCombo();
WTolvoToolBarItem* MakeDatabaseCombo();
WTolvoToolBarItem* MakeTableCombo();
// What the database and table combos work with: the main frame (null: none), its session and
// its active document window. The main frame sets the source while it lives.
struct ComboHost {
  HWND frame = nullptr;
  VNMSession* session = nullptr;
  HWND active = nullptr;
};
void SetComboHostSource(ComboHost (*source)());
// The table combo's message to the active document window: wParam the current alias, lParam
// the chosen table (the document inserts that table).
constexpr UINT kMsgInsertTable = 3071;
// The tables of the current alias (or directory) as the table combo lists them: the name and,
// when the table has one, its extension.
std::vector<std::string> TablesOfCurrentAlias(VNMSession* session);
const std::string& LastChosenTable();
// Tells the design library's font page of a choice in the size or font combo or of a formatting
// button's new state.
void FontPageNotice(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Where the justification button takes the frame's command context from (the main frame sets
// it while it lives).
void SetJustifyContextSource(CommandContext (*source)());
CommandContext JustifyContext();

}  // namespace deskrun
