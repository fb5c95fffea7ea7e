// Toolbar customisation on the desktop's side: the controls menu from the registered controls,
// the controls toolbar's context menu, a control button dragged off the toolbars (or moved to
// another), and the customisation sheet opened once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>

#include "coresvc/dbsvc.h"
#include "coresvc/startup.h"
#include "customize.h"
#include "maker/mfcsvc.h"
#include "tables.h"
#include "vrplat/hostpath.h"
#include "testsupport/hostfiles.h"
#include "zqe/zqe.h"
#include "deskproto/messages.h"
#include "deskproto/scripttoolbar.h"
#include "tests/include/deskruntest/toolbarframe.h"
#include "toolbars.h"
#include "uidriver/uidriver.h"
#include "win32/commctrl.h"
#include "win32/registry.h"

namespace customize_test {

namespace ui = vrplat::uidriver;
using namespace deskrun;

// Registers control `number` as "<cls> <kind> <number>".
void registerControl(UINT number, const char* cls, const char* kind) {
  // Creates one subkey per control, named by its number, with the description as the key's default
  // value. Number 1008 as a list box gives the subkey "1008" holding "listbox nwc 1008".
  HKEY key = nullptr;
  const std::string name = std::string(kControlsKey) + "\\" + std::to_string(number);
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, name.c_str(), &key));
  const std::string value = std::string(cls) + " " + kind + " " + std::to_string(number);
  RegSetValueA(key, nullptr, REG_SZ, value.c_str(), static_cast<DWORD>(value.size()));
  RegCloseKey(key);
}
// Tests only that the control's subkey exists; its value is not read.
bool registered(UINT number) {
  HKEY key = nullptr;
  const std::string name = std::string(kControlsKey) + "\\" + std::to_string(number);
  if (RegOpenKeyExA(HKEY_CURRENT_USER, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}
// Removes every control's subkey but keeps the parent key. When the parent does not exist there is
// nothing to clear.
void clearControls() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kControlsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  for (;;) {
    char name[64] = {0};
    DWORD size = sizeof name;
    // The index stays 0 because each deletion moves the next subkey into that place; counting up
    // would skip every second one. A failed deletion must end the loop, or the same name would
    // come back forever.
    if (RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (RegDeleteKeyA(key, name) != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
}

// Lists the items in order, with "-" for a separator, so that position and grouping can be checked
// in one comparison.
std::vector<std::string> menuTexts(HMENU menu) {
  std::vector<std::string> texts;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64] = {0};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    // A separator has the id 0. A submenu reports -1 instead, so it keeps its text.
    texts.push_back(GetMenuItemID(menu, i) == 0 ? "-" : text);
  }
  return texts;
}

TEST(ControlsMenu, TheRegisteredControlsGiveOneItemEach) {
  clearControls();
  registerControl(1008, "listbox", "nwc");
  // The class differs from the one above only in case, and both controls must share a single "List
  // Bo&x" item.
  registerControl(1009, "ListBox", "nwc");
  registerControl(1010, "msctls_trackbar32", "nwc");
  registerControl(1011, "button", "nwc");  // no item for it
  // An ActiveX control by the class name of its class id.
  const char* classId = "{5D1A7C3E-0000-4000-8000-00AA00BB0001}";
  HKEY cls = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + classId).c_str(), &cls));
  // The length is the 19 characters of the name without its terminator. The menu drops the first
  // word and puts the mnemonic before the next, giving "&VCR Control".
  RegSetValueA(cls, nullptr, REG_SZ, "Vandrel VCR Control", 19);
  RegCloseKey(cls);
  registerControl(1012, classId, "ocx");

  HMENU menu = CreatePopupMenu();
  // Stands for the menu's own items, which a rebuild must leave alone.
  AppendMenuA(menu, MF_STRING, 100, "&Cascade");
  RebuildControlsMenu(menu);
  EXPECT_EQ((std::vector<std::string>{"&Cascade", "-", "List Bo&x", "Trac&kBar", "&VCR Control"}), menuTexts(menu));
  RebuildControlsMenu(menu);
  // The five are the fixed item, the separator and three controls. Items added without removing
  // the old ones would push the count higher.
  EXPECT_EQ(5, GetMenuItemCount(menu)) << "a rebuild takes the old items and their separator first";
  clearControls();
  // With no control registered the separator goes too, leaving the menu as it was before the first
  // rebuild.
  RebuildControlsMenu(menu);
  EXPECT_EQ((std::vector<std::string>{"&Cascade"}), menuTexts(menu));
  DestroyMenu(menu);
  RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + classId).c_str());
}

// In modes other than 7000 the controls toolbar still gets both items, but greyed; another
// toolbar, such as 8, gets none.
TEST(ControlsMenu, TheControlsToolbarsContextMenuIsUsableInMode7000Only) {
  const struct {
    UINT toolbar, mode;
    int items;
    bool enabled;
  } cases[] = {{kControlsToolbar, 7000, 2, true}, {kControlsToolbar, 7001, 2, false}, {kControlsToolbar, 14000, 2, false},
               {8, 7000, 0, false}};
  for (const auto& c : cases) {
    HMENU menu = CreatePopupMenu();
    AddControlsContextItems(menu, c.toolbar, c.mode);
    ASSERT_EQ(c.items, GetMenuItemCount(menu)) << c.toolbar;
    for (UINT id : {kAddControlItem, kRemoveControlItem}) {
      // A menu without items has no state to ask for: GetMenuState would answer -1, which has the
      // MF_GRAYED bit set.
      if (!c.items) break;
      EXPECT_EQ(c.enabled, (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) == 0) << c.mode;
    }
    if (c.items) {
      char text[64] = {0};
      GetMenuStringA(menu, kAddControlItem, text, sizeof text, MF_BYCOMMAND);
      EXPECT_STREQ("Add ActiveX Control...", text);
    }
    DestroyMenu(menu);
  }
}

// A frame with the desktop's toolbars that hands the customisation notices to the desktop's
// handler, as the main frame does.
class CustomizeFrame : public WTolvoMDIFrameWnd {
 public:
  WTolvoStatusBar status;
  ScriptToolbars toolbars;
  CustomizeState state;
  HMENU menu = nullptr;
  // The customisation mode handed to the handler with each notice. 7000 is the one in which the
  // control items are usable.
  UINT mode = 7000;
  std::vector<UINT> commands;
  // Stands for the library's own handling. The value 7 differs from the 1 the desktop's handler
  // gives, so the result of a notice tells which of them answered.
  static LRESULT passOn(CFrameWnd*, WPARAM, LPARAM) { return 7; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SCRIPTTOOLBAR) return toolbars.Handle(this, &status, wParam, lParam);
    if (message == WM_CUSTOMIZENOTIFY)
      return CustomizeNotice(state, this, toolbars, nullptr, menu, mode, wParam, lParam, &passOn);
    // lParam is 0 for commands that do not come from a control window. The command is noted and
    // still goes on to the base class.
    if (message == WM_COMMAND && lParam == 0) commands.push_back(LOWORD(wParam));
    return WTolvoMDIFrameWnd::WindowProc(message, wParam, lParam);
  }
};

class Customizing : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = toolbar_frame::MakeLayoutFolder("customize");
    frame = new CustomizeFrame;
    toolbar_frame::StartToolbarFrame(frame, folder, "CustomizeTest", &window);
    // A fatal assertion inside the helper returns only from the helper, so the failure has to be
    // checked here before the frame is used.
    if (HasFatalFailure()) return;
    frame->menu = CreateMenu();
    // Popups in fixed order: "&Window" is index 3, the one the removal test takes as the controls
    // menu.
    for (const char* name : {"&File", "&View", "&Tools", "&Window"}) AppendMenuA(frame->menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), name);
    frame->ShowWindow(SW_SHOW);
    ui::Pump();
    clearControls();
  }
  // The registered controls live in the registry and would outlast the frame, so they are cleared
  // here as well as in SetUp.
  void TearDown() override {
    clearControls();
    DestroyMenu(frame->menu);
    toolbar_frame::EndToolbarFrame(frame, window, folder);
  }
  // Sent, not posted, so a record on the caller's stack stays valid until the handler has
  // returned.
  LRESULT notice(WPARAM code, const void* record) {
    return ::SendMessageA(window, WM_CUSTOMIZENOTIFY, code, reinterpret_cast<LPARAM>(record));
  }
  // A control button of control `number` on the controls toolbar, registered.
  WTolvoToolBar* controlsWithButton(UINT number) {
    const std::string name = ScriptToolbars::ControlToolbarName();
    // The toolbar is created only when it does not exist yet, so repeated calls add to the same
    // one.
    if (!WTolvoToolBar::FindToolBar(name.c_str(), frame)) WTolvoToolBar::CreateToolBar(name.c_str(), frame);
    WTolvoToolBar* bar = WTolvoToolBar::FindToolBar(name.c_str(), frame);
    HIMAGELIST images = toolbar_frame::ControlImages();
    // The button's command is the control base plus the control's number. That sum is the link by
    // which a removed button leads back to its registration.
    deskproto::ControlItem item{static_cast<std::int32_t>(kControlCommandBase + number), images, 0, "A list", "List"};
    ::SendMessageA(window, WM_SCRIPTTOOLBAR, deskproto::kToolbarAddControl, reinterpret_cast<LPARAM>(&item));
    ImageList_Destroy(images);
    registerControl(number, "listbox", "nwc");
    return bar;
  }
  // Takes the button at `index` off `bar` as the library does, with the notices of a move or a
  // removal.
  void takeOff(WTolvoToolBar* bar, int index, bool move) {
    WTolvoToolBarItem* item = bar->GetItem(index);
    // Read before the item is detached, since the record points to this variable in both notices.
    UINT command = item->GetCommandId();
    WCZNButton record{bar->GetId(), index, &command, item};
    // Announced before the detach. Without this notice, the removal below would be taken for a
    // real one and delete the registration.
    if (move) EXPECT_EQ(7, notice(CZN_BEGINBUTTONMOVE, &record)) << "passed on";
    bar->DetachItem(index);
    EXPECT_EQ(7, notice(CZN_BUTTONREMOVED, &record)) << "passed on";
    // A moved button goes back on the same bar as the same object. A removed one belongs to nobody
    // after the detach, so it is deleted here.
    if (move)
      bar->InsertItemObject(item, nullptr, -1);
    else
      delete item;
  }

  std::string folder;
  CustomizeFrame* frame = nullptr;
  HWND window = nullptr;
};

TEST_F(Customizing, AControlButtonDraggedOffTheToolbarsLosesItsRegistrationAndMenuItem) {
  WTolvoToolBar* bar = controlsWithButton(1008);
  ASSERT_TRUE(bar);
  ASSERT_EQ(1, bar->GetItemCount());
  // Index 3 is "&Window". The menu is built before the button is dragged, so there is an item to
  // lose.
  HMENU controlsMenu = GetSubMenu(frame->menu, 3);
  RebuildControlsMenu(controlsMenu);
  ASSERT_EQ((std::vector<std::string>{"-", "List Bo&x"}), menuTexts(controlsMenu));

  takeOff(bar, 0, true);
  EXPECT_TRUE(registered(1008)) << "a move keeps the registration";
  EXPECT_EQ(1u, frame->toolbars.ControlCount());
  // If the flag stayed set, the next plain removal would count as part of a move and the control
  // would keep its registration.
  EXPECT_FALSE(frame->state.moving) << "the move ends with the removal's notice";

  // The same button again, this time without the move notice: registration, list entry and menu
  // item all go.
  takeOff(bar, 0, false);
  EXPECT_FALSE(registered(1008));
  EXPECT_EQ(0u, frame->toolbars.ControlCount()) << "the frame's list forgets it";
  EXPECT_TRUE(menuTexts(controlsMenu).empty()) << "its menu item and the separator go";

  // A button that is not a control's keeps every registration.
  registerControl(1009, "listbox", "nwc");
  ASSERT_TRUE(WTolvoToolBar::FindToolBar("Standard", frame));
  // The command of a Standard button is not that of a registered control, so control 1009 must
  // stay.
  takeOff(WTolvoToolBar::FindToolBar("Standard", frame), 0, false);
  EXPECT_TRUE(registered(1009));
}

TEST_F(Customizing, TheContextCommandAddsAControlAndTheOtherNoticesAnswer) {
  WCZNContextCommand add{kControlsToolbar, kAddControlItem};
  // Both notices answer 1, but only the first comes from the controls toolbar, so a single command
  // reaches the frame.
  EXPECT_EQ(1, notice(CZN_CONTEXTCOMMAND, &add));
  WCZNContextCommand other{8, kAddControlItem};
  EXPECT_EQ(1, notice(CZN_CONTEXTCOMMAND, &other));
  EXPECT_EQ(std::vector<UINT>{kCmdAddControl}, frame->commands) << "only from the controls toolbar";
  HMENU menu = CreatePopupMenu();
  WCZNContextMenu context{kControlsToolbar, menu};
  // The frame is in mode 7000, and the handler adds the Add and Remove items to the menu carried
  // in the record.
  EXPECT_EQ(1, notice(CZN_CONTEXTMENU, &context));
  EXPECT_EQ(2, GetMenuItemCount(menu));
  DestroyMenu(menu);
  WCZNToolBar docked{8};
  EXPECT_EQ(7, notice(CZN_TOOLBARDOCKED, &docked)) << "passed on";
}

TEST_F(Customizing, TheSheetOpensOnceTitledCustomize) {
  std::vector<std::string> titles;
  // The rule must be in place before the sheet opens, because the outer call returns only after
  // the sheet has closed. The nested call inside the rule then runs while sheetOpen is set.
  ui::AddDialogRule({"", 0}, {ui::Run([&](HWND dialog) {
                                char title[64] = {0};
                                GetWindowTextA(dialog, title, sizeof title);
                                titles.push_back(title);
                                // Asked again while it is up: nothing more opens.
                                OpenCustomizeSheet(frame->state, frame);
                              }),
                              ui::CloseDialog()});
  OpenCustomizeSheet(frame->state, frame);
  ui::ClearDialogRules();
  EXPECT_EQ(std::vector<std::string>{"Customize"}, titles);
  // Cleared once the sheet has closed; otherwise the sheet could not be opened a second time.
  EXPECT_FALSE(frame->state.sheetOpen);
}

}  // namespace customize_test

namespace combos_test {

using namespace deskrun;
using customize_test::Customizing;
namespace ui = vrplat::uidriver;

// What the active document window was told.
std::vector<std::string>& told() {
  // Filled by the window procedure, which has no access to the fixture, and emptied by the tests
  // before each step they check.
  static std::vector<std::string> heard;
  return heard;
}
// The alias message carries the command in wParam and the alias in lParam; the table message
// carries alias and table. The texts are copied at once, as the pointers need only last for the
// message.
LRESULT CALLBACK documentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESKMENUCOMMAND) told().push_back("alias " + std::to_string(wp) + " " + reinterpret_cast<const char*>(lp));
  if (m == kMsgInsertTable)
    told().push_back(std::string("table ") + reinterpret_cast<const char*>(wp) + " " + reinterpret_cast<const char*>(lp));
  return DefWindowProcA(w, m, wp, lp);
}

// The source is a plain function pointer and cannot carry the fixture along, so the host it
// answers with sits in a global.
ComboHost gHost;
ComboHost comboHost() { return gHost; }

std::vector<std::string> entries(CComboBox& combo) {
  std::vector<std::string> out;
  for (int i = 0; i < combo.GetCount(); ++i) {
    CString text;
    combo.GetLBText(i, text);
    out.push_back(text.GetString());
  }
  return out;
}

class ToolbarCombos : public Customizing {
 protected:
  void SetUp() override {
    // The frame and its window come first, because the session and the combo host below are built
    // on that window.
    Customizing::SetUp();
    host = vrtest::MakeScratchFolder("vrdcombo");
    ASSERT_FALSE(host.empty());
    folder = vrplat::DosPathOf(host);
    ASSERT_EQ(0, VNMinit(&session, window, nullptr, folder.c_str(), nullptr));
    for (const char* name : {"ORDERS.DB", "CUSTOMER.DB"}) {
      hZqeDb db = 0;
      ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(folder.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
      deskrun_test::CreateNamesTable(db, name);
      ZqeCloseDatabase(&db);
    }
    // SALES points to the folder that holds the two tables, so choosing the alias gives a known
    // table list.
    ASSERT_TRUE(VNMaddAlias(session, "SALES", "STANDARD", folder.c_str()));
    WNDCLASSA wc{};
    wc.lpfnWndProc = &documentProc;
    wc.lpszClassName = "DeskrunComboDocument";
    RegisterClassA(&wc);
    document = CreateWindowExA(0, "DeskrunComboDocument", "doc", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    gHost = ComboHost{window, session, document};
    // Set before any combo is added, since a new combo already uses the host: the database combo
    // tells the document its alias at once.
    SetComboHostSource(&comboHost);
    told().clear();
    ASSERT_TRUE(WTolvoToolBar::CreateToolBar("Data", frame));
  }
  // The combos go first, while their host source, document and session still exist. The base class
  // follows last and ends the frame they were built on.
  void TearDown() override {
    WTolvoToolBar::DeleteToolBar("Data", frame);
    SetComboHostSource(nullptr);
    DestroyWindow(document);
    // SetUp may have stopped before the session was opened, in which case the pointer is still
    // null.
    if (session) VNMexit(session);
    vrtest::RemoveScratchFolder(host);
    Customizing::TearDown();
  }
  // Adds a button by its command and returns the last item of the bar. The result is null when
  // nothing was added or the command did not make an item of type T.
  template <typename T = WTolvoToolBarCombo>
  T* add(UINT command) {
    WTolvoToolBar* bar = WTolvoToolBar::FindToolBar("Data", frame);
    if (!WTolvoToolBar::AddToolBarItem("Data", command, nullptr, -1, frame)) return nullptr;
    return dynamic_cast<T*>(bar->GetItem(bar->GetItemCount() - 1));
  }
  // A choice completed in the list.
  static void choose(WTolvoToolBarCombo* combo, const char* text) {
    // Setting the selection only moves the highlight; Ok is what completes the choice and makes
    // the combo act.
    combo->SetCurSel(combo->FindStringExact(-1, text));
    combo->Ok();
  }

  // This folder hides the base class's member of the same name. The base keeps its layout folder
  // in its own and ends the frame with it, while this one is the path of host as the database
  // layer sees it.
  std::string host, folder;
  VNMSession* session = nullptr;
  HWND document = nullptr;
};

TEST_F(ToolbarCombos, TheDatabaseComboChoosesTheAliasAndTheTableComboATableOfIt) {
  WTolvoToolBarCombo* databases = add(30771);
  ASSERT_TRUE(databases) << "the database combo's row makes a combo";
  EXPECT_STREQ("Database:", databases->m_pszLabel);
  const std::vector<std::string> listed = entries(*databases);
  EXPECT_EQ("<Local Directory>", listed.front()) << "sorted: '<' comes first";
  EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), "SALES"));
  ASSERT_FALSE(told().empty());
  // Adding the combo is enough to announce the alias, without any choice made.
  EXPECT_EQ("alias 30771 " + std::string(VNMprojectString()), told().back()) << "the document hears the alias";
  WTolvoToolBarCombo* tables = add(30773);
  ASSERT_TRUE(tables);

  // Moving through the list does not act; a completed choice does.
  told().clear();
  databases->SetCurSel(databases->FindStringExact(-1, "SALES"));
  EXPECT_TRUE(databases->OnCBNSelChange());
  EXPECT_TRUE(told().empty());
  // Kept so that the check below can show a completed choice raises the generation by exactly one.
  const LONG aliases = g_CurrentAlias.aliasGeneration;
  databases->Ok();
  EXPECT_STREQ("SALES", g_CurrentAlias.currentAlias);
  EXPECT_EQ(aliases + 1, g_CurrentAlias.aliasGeneration);
  EXPECT_EQ(std::vector<std::string>{"alias 30771 SALES"}, told());

  // The table combo follows on its next update: the alias's tables with their extensions.
  tables->UpdateItem();
  // Both tables made in SetUp, sorted by name. Nothing is selected yet, as no table of this alias
  // has been chosen.
  EXPECT_EQ((std::vector<std::string>{"CUSTOMER.DB", "ORDERS.DB"}), entries(*tables));
  EXPECT_EQ(-1, tables->GetCurSel());
  told().clear();
  choose(tables, "ORDERS.DB");
  EXPECT_EQ("ORDERS.DB", LastChosenTable());
  // The message names the current alias before the table, so the document knows where the table
  // belongs.
  EXPECT_EQ(std::vector<std::string>{"table SALES ORDERS.DB"}, told());

  // Another alias clears the last table; a second database combo catches up on its update.
  WTolvoToolBarCombo* second = add(30771);
  ASSERT_TRUE(second);
  // SALES is already the current alias, yet completing the choice again still forgets ORDERS.DB.
  choose(databases, "SALES");
  EXPECT_EQ("", LastChosenTable());
  second->UpdateItem();
  // The text is read only when something is selected. No selection gives "", which fails the
  // comparison instead of asking the list for index -1.
  EXPECT_EQ("SALES", std::string(second->GetCurSel() >= 0 ? [&] {
    CString t;
    second->GetLBText(second->GetCurSel(), t);
    return std::string(t.GetString());
  }() : ""));
}

TEST_F(ToolbarCombos, LocalDirectoryChoosesAFolderThroughTheBrowserAndListsItsTables) {
  WTolvoToolBarCombo* databases = add(30771);
  WTolvoToolBarCombo* tables = add(30773);
  ASSERT_TRUE(databases && tables);
  // The browser answers with the scratch folder.
  ui::AddDialogRule({"Directory Browser", 0}, {ui::TypeInto(101, folder.c_str()), ui::PressButton(IDOK)}, true);
  // Choosing this entry opens the browser and waits for it, so the dialog rule has to be set
  // beforehand.
  choose(databases, "<Local Directory>");
  ui::ClearDialogRules();
  // The folder path itself becomes the current alias, with no named alias made for it.
  EXPECT_STREQ(folder.c_str(), g_CurrentAlias.currentAlias);
  const std::vector<std::string> listed = entries(*databases);
  EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), folder)) << "the folder joins the list";
  tables->UpdateItem();
  EXPECT_EQ((std::vector<std::string>{"CUSTOMER.DB", "ORDERS.DB"}), entries(*tables));
}

TEST_F(ToolbarCombos, TheFontCombosShowTheFontPagesListsAndWriteTheChoiceBack) {
  OldFontComboBox_ResetContent(OFC_SIZES);
  for (const char* size : {"8", "10", "12"}) OldFontComboBox_AddString(OFC_SIZES, size, 0);
  // Index 1 is "10". The combo is added after the list is filled and must take over both the
  // entries and the selection.
  OldFontComboBox_SetCurSel(OFC_SIZES, 1);
  WTolvoToolBarCombo* sizes = add(30751);
  ASSERT_TRUE(sizes);
  EXPECT_EQ((std::vector<std::string>{"8", "10", "12"}), entries(*sizes));
  EXPECT_EQ(1, sizes->GetCurSel());
  choose(sizes, "12");
  // "12" is the third of 8, 10 and 12, so the font page's list must now stand at index 2.
  EXPECT_EQ(2, OldFontComboBox_GetCurSel(OFC_SIZES)) << "the choice goes back to the font page's list";
  // A disabled combo shows no choice.
  sizes->EnableWindow(FALSE);
  EXPECT_EQ(-1, sizes->GetCurSel());
  sizes->EnableWindow(TRUE);
  OldFontComboBox_AddString(OFC_SIZES, "14", 0);
  // The combo does not follow the shared list by itself; the added "14" appears with the update,
  // giving four entries.
  sizes->UpdateItem();
  EXPECT_EQ(4, sizes->GetCount()) << "a changed list is shown again";
  // The list belongs to the font page and not to the fixture, so it is emptied to keep its sizes
  // out of later tests.
  OldFontComboBox_ResetContent(OFC_SIZES);
}

}  // namespace combos_test
