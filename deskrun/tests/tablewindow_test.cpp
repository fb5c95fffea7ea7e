// The desktop's table windows: File|Open|Table and the Open Table button choose a table and open
// it in a table window, and the desktop's commands reach the grid of the active table window;
// the File menus' Network slot, filled from the desktop module.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fsselect.h"
#include "layoutrt/propsheet.h"
#include "win32/commctrl.h"
#include "deskrun/deskmsg.h"
#include "deskrun/modules.h"
#include "desktop.h"
#include "maker/mfcsvc.h"
#include "tablegrid/tablegrid.h"
#include "tables.h"
#include "commands.h"
#include "tableview.h"
#include "testsupport/hostfiles.h"
#include "testsupport/zqetables.h"
#include "toolbars.h"
#include "voice.h"
#include "speech/engine.h"
#include "uidriver/uidriver.h"
#include "vrplat/hostpath.h"
#include "win32/headless.h"
#include "win32/menus.h"
#include "win32/user.h"
#include "zqe/zqe.h"

namespace tablewindow_test {

using namespace deskrun;

DesktopRecord* g_desk = nullptr;

LRESULT CALLBACK deskProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  if (g_desk && (HandleDesktopMessage(*g_desk, m, wp, lp, &r) || HandlePrivateMessage(*g_desk, m, wp, lp, &r)))
    return r;
  return DefWindowProcA(w, m, wp, lp);
}

// The name the dialog's user chooses; empty for a cancel.
std::string g_choice;
int chooseTable(HWND, FSINFO* fs) {
  if (g_choice.empty()) return 0;
  std::strcpy(fs->fileName, g_choice.c_str());
  return 1;
}

// A desktop with a workspace, a session over a working folder holding PEOPLE.DB, and the desktop
// module in its module table.
class TableWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    host = vrtest::MakeScratchFolder("vrdtw");
    ASSERT_FALSE(host.empty());
    folder = vrplat::DosPathOf(host);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &deskProc;
    wc.cbWndExtra = 3 * sizeof(LONG_PTR);
    wc.lpszClassName = "DeskrunTableDesk";
    RegisterClassA(&wc);
    g_desk = &d;
    window = CreateWindowExA(0, "DeskrunTableDesk", "desk", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                             nullptr, nullptr, nullptr);
    CLIENTCREATESTRUCT ccs{};
    client = CreateWindowExA(0, "MDICLIENT", "", WS_CHILD | WS_VISIBLE, 0, 0, 500, 400, window, nullptr, nullptr, &ccs);
    ASSERT_NE(nullptr, client);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&d));
    d.window = window;
    d.mdiClient = client;
    options.workingDirectory = folder;
    d.options = &options;
    d.project = std::make_unique<DesktopProject>(nullptr, &options, nullptr, nullptr);
    APinit(window);
    d.app = AppGetInfo();
    ASSERT_EQ(0, VNMinit(&d.session, window, nullptr, nullptr, nullptr));
    FillDeskInfo(d, "C:\\VANDREL");
    ASSERT_TRUE(RegisterModule(window, modules, "desktop", nullptr));
    d.modules = &modules;
    MakeTable();
    FSsetSelectSeam(&chooseTable);
  }
  void TearDown() override {
    FSsetSelectSeam(nullptr);
    g_choice.clear();
    for (HWND w = GetWindow(client, GW_CHILD); w; w = GetWindow(client, GW_CHILD)) DestroyWindow(w);
    for (MenuEntry& t : d.slotTrees) FreeTree(t);
    d.modules = nullptr;
    if (d.session) VNMexit(d.session);
    d.session = nullptr;
    d.project.reset();
    APfini(window);
    DestroyWindow(window);
    g_desk = nullptr;
    vrtest::RemoveScratchFolder(host);
  }

  void MakeTable() {
    hZqeDb db = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(folder.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
    deskrun_test::CreateNamesTable(db, "PEOPLE.DB");
    ZqeCloseDatabase(&db);
  }

  int tableWindows() {
    int n = 0;
    for (HWND w = GetWindow(client, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) n += QueryClass(w) == 7;
    return n;
  }

  std::string host, folder;
  HWND window = nullptr, client = nullptr;
  StartupOptions options;
  DesktopRecord d;
  ModuleTable modules;
};

// The File menu of the desktop and of a table window, prepared with the desktop module alone:
// Network is the database services' network menu under its title; each of its entries is taken
// by its owner and shows nothing, and a number of its block without an entry is refused.
TEST_F(TableWindow, TheFileMenuHoldsTheNetworkMenu) {
  HINSTANCE resources = LoadLibraryA("vrres09.dll");
  ASSERT_NE(nullptr, resources);
  const UINT mode = CurrentApplicationMode();
  for (UINT resource : {14001u, 14003u}) {
    HMENU menu = LoadMenuA(resources, MAKEINTRESOURCEA(resource));
    ASSERT_NE(nullptr, menu);
    d.menuPrepared = false;
    PrepareMenu(d, menu);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(nullptr, file);
    HMENU net = nullptr;
    for (int i = 0; i < GetMenuItemCount(file); i++) {
      char text[64] = {};
      GetMenuStringA(file, UINT(i), text, sizeof text, MF_BYPOSITION);
      if (std::string(text) == "&Network") net = GetSubMenu(file, i);
    }
    ASSERT_NE(nullptr, net) << "menu " << resource;
    ASSERT_EQ(2, GetMenuItemCount(net));
    vrplat::headless::TakeMessageBoxLog();
    for (int i = 0; i < 2; i++) {
      const UINT number = GetMenuItemID(net, i);
      EXPECT_TRUE(CommandHasHandler(d, number, mode)) << number;
      EXPECT_EQ(0, DispatchCommand(d, number, 0, nullptr)) << number;
    }
    EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
    EXPECT_EQ(0, tableWindows());
    EXPECT_EQ(-2, DispatchCommand(d, 23199, 0, nullptr));
    DestroyMenu(menu);
  }
  FreeLibrary(resources);
}

TEST_F(TableWindow, OpenTableChoosesATableAndOpensItInATableWindow) {
  // The desktop module's Open menu holds the Table entry under the Open Table button's id.
  HMENU menu = reinterpret_cast<HMENU>(DesktopModuleEntry(window, DRIFTAL_OPEN_MENU, 0, 0));
  ASSERT_NE(nullptr, menu);
  ASSERT_EQ(1, GetMenuItemCount(menu));
  char text[32] = "";
  GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("&Table...", text);
  EXPECT_EQ(kOpenTableCommand, GetMenuItemID(menu, 0));
  DestroyMenu(menu);

  // The button stands for the entry's number in the Open slot.
  const LONG number = OpenTableNumber(d);
  ASSERT_EQ(1, ModuleSlotOfCommand(UINT(number)));
  EXPECT_TRUE(CommandHasHandler(d, 30926, CurrentApplicationMode()));

  // A cancel opens nothing; a choice opens the table in a table window (class 7) that the
  // desktop activates.
  g_choice.clear();
  EXPECT_EQ(0, DispatchCommand(d, UINT(number), 0, nullptr));
  EXPECT_EQ(0, tableWindows());
  g_choice = folder + "\\PEOPLE.DB";
  EXPECT_EQ(0, DispatchCommand(d, UINT(number), 0, nullptr));
  ASSERT_EQ(1, tableWindows());
  HWND frame = reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(7, QueryClass(frame));
  char title[64] = "";
  GetWindowTextA(frame, title, sizeof title);
  EXPECT_STREQ("PEOPLE.DB", title);
  EXPECT_EQ(10120u, CurrentApplicationMode()) << "the table window sets the table mode";
}

// With a table window active the Open button runs 30601, the File|Open slot: it shows that
// menu, and its Table entry opens the table chosen, as File|Open|Table does.
TEST_F(TableWindow, TheOpenButtonOfATableWindowOffersTheOpenMenu) {
  g_choice = folder + "\\PEOPLE.DB";
  ASSERT_NE(0, OpenTableNumber(d));
  ASSERT_NE(nullptr, OpenTableWindow(d, g_choice));
  const UINT mode = CurrentApplicationMode();
  ASSERT_EQ(30601u, OpenCommandForMode(mode));
  EXPECT_TRUE(CommandHasHandler(d, 30601, mode));
  vrplat::uidriver::TakeMenuLog();
  vrplat::uidriver::AddPopupMenuRule(vrplat::uidriver::ChooseText("Table..."));
  EXPECT_EQ(0, DispatchCommand(d, 30601, 0, nullptr));
  EXPECT_EQ(1u, vrplat::uidriver::TakeMenuLog().size()) << "the Open menu was shown";
  EXPECT_EQ(2, tableWindows()) << "its Table entry opened the chosen table";
  vrplat::uidriver::ClearPopupMenuRules();
}

// A menu or toolbar command goes through the table window's frame to the grid: Edit Data and
// View Data switch the grid's mode and mark their menu items; the conditional form with bit 2
// set is not run.
TEST_F(TableWindow, DesktopCommandsReachTheGrid) {
  HWND frame = OpenTableWindow(d, folder + "\\PEOPLE.DB");
  ASSERT_NE(nullptr, frame);
  HWND view = GetWindow(frame, GW_CHILD);
  ASSERT_NE(nullptr, view);
  SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame), 0);
  SetMenuFlag(7394, 0);
  SetMenuFlag(7410, MFLAG_CHECKED);
  EXPECT_EQ(0, DispatchCommand(d, 7394, 0, nullptr));
  EXPECT_NE(0, SendMessageA(view, TVM_IN_EDIT_MODE, 0, 0)) << "Edit Data did not reach the grid";
  EXPECT_EQ(DWORD(MFLAG_CHECKED), GetMenuFlag(7394) & MFLAG_CHECKED) << "Edit Data did not reach the grid";
  EXPECT_EQ(0u, GetMenuFlag(7410) & MFLAG_CHECKED);
  // The desktop's private message with a command, as the main frame passes menu events on.
  LRESULT r = 0;
  EXPECT_TRUE(HandleDesktopMessage(d, kMsgMenuEvent, 7410, 0, &r));
  EXPECT_EQ(0, SendMessageA(view, TVM_IN_EDIT_MODE, 0, 0)) << "View Data did not reach the grid";
  EXPECT_EQ(DWORD(MFLAG_CHECKED), GetMenuFlag(7410) & MFLAG_CHECKED);
  // The frame asks the grid: a command with bit 2 of the conditional form stays with the frame.
  EXPECT_EQ(0, SendMessageA(frame, TV_MENU_COMMAND_IF, 7394, 4));
  EXPECT_EQ(0, SendMessageA(view, TVM_IN_EDIT_MODE, 0, 0));
  EXPECT_EQ(0, SendMessageA(frame, TV_MENU_COMMAND_IF, 7394, 0));
  EXPECT_NE(0, SendMessageA(view, TVM_IN_EDIT_MODE, 0, 0));
  EXPECT_EQ(DWORD(MFLAG_CHECKED), GetMenuFlag(7394) & MFLAG_CHECKED);
}

// Properties in an active table window open the property sheet on the current column's data;
// what its Alignment page applies reaches that column alone.
TEST_F(TableWindow, PropertiesOpenTheSheetOfTheCurrentColumnAndItsPagesApplyToTheGrid) {
  HWND frame = OpenTableWindow(d, folder + "\\PEOPLE.DB");
  ASSERT_NE(nullptr, frame);
  HWND view = GetWindow(frame, GW_CHILD);
  ASSERT_NE(nullptr, view);
  SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame), 0);
  SetFocus(view);
  SendMessageA(view, WM_COMMAND, 7225, 0);
  HWND sheet = PRSHTmodelessWindow(d.app);
  ASSERT_NE(nullptr, sheet);
  struct Close {
    APInfo* app;
    ~Close() { PRSHTdestroyModeless(app); }
  } close{d.app};
  for (MSG m; PeekMessageA(&m, sheet, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  char title[256] = {};
  GetWindowTextA(sheet, title, sizeof title);
  EXPECT_STREQ("Properties for TVData", title);
  HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  HWND page = nullptr;
  for (int i = 0; tabs && i < TabCtrl_GetItemCount(tabs) && !page; ++i) {
    SendMessageA(sheet, PSM_SETCURSEL, WPARAM(i), 0);
    HWND shown = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    char caption[64] = {};
    GetWindowTextA(shown, caption, sizeof caption);
    if (std::strcmp(caption, "Alignment") == 0) page = shown;
  }
  ASSERT_NE(nullptr, page);
  auto alignments = [&] {
    LONG count = 0;
    SendMessageA(view, TVM_GET_COLUMN_COUNT, 0, reinterpret_cast<LPARAM>(&count));
    std::vector<WORD> out(std::size_t(count > 0 ? count : 0));
    for (std::size_t c = 0; c < out.size(); ++c) SendMessageA(view, TVM_GET_DATA_ALIGN, c, reinterpret_cast<LPARAM>(&out[c]));
    return out;
  };
  const std::vector<WORD> before = alignments();
  ASSERT_GE(before.size(), 3u);
  SendDlgItemMessageA(page, 3192, BM_CLICK, 0, 0);  // Left: the current column, a number, is right aligned
  SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(12321, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(sheet, 12321)));
  const std::vector<WORD> after = alignments();
  int changed = 0;
  for (std::size_t c = 0; c < after.size(); ++c)
    if (after[c] != before[c]) {
      ++changed;
      EXPECT_EQ(0, after[c] & 0x0F) << "column " << c;
    }
  EXPECT_EQ(1, changed) << "only the current column's data";
}

// A right click on a cell of the table window opens its column's property menu; its Filter item
// filters the window's records by that column's field alone.
TEST_F(TableWindow, TheFilterItemOfAColumnsRightButtonMenuFiltersTheWindowByItsField) {
  namespace ui = vrplat::uidriver;
  hZqeDb db = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(folder.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CITIES.DB",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("City", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1}}}, {{"1", "Boston"}, {"2", "Denver"}, {"3", "Boston"}}));
  ZqeCloseDatabase(&db);
  HWND frame = OpenTableWindow(d, folder + "\\CITIES.DB");
  ASSERT_NE(nullptr, frame);
  HWND view = GetWindow(frame, GW_CHILD);
  ASSERT_NE(nullptr, view);
  SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame), 0);
  SetFocus(view);
  ASSERT_EQ(3, SendMessageA(view, TVM_RECORD_COUNT, 0, 0));
  // The City cell of the first record is current; its editor covers it.
  TVCellAddress city{0, 2};
  SendMessageA(view, TVM_GO_TO_CELL, 0, reinterpret_cast<LPARAM>(&city));
  // Field view (F2) shows where the cell lies; F2 again leaves it.
  SendMessageA(view, WM_KEYDOWN, VK_F2, 0);
  HWND editor = GetWindow(view, GW_CHILD);
  ASSERT_NE(nullptr, editor);
  RECT cell{};
  GetWindowRect(editor, &cell);
  MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&cell), 2);
  SendMessageA(view, WM_KEYDOWN, VK_F2, 0);
  ui::Pump();
  ui::ClearPopupMenuRules();
  ui::TakeMenuLog();
  ui::TakeDialogLog();
  ui::AddPopupMenuRule(ui::ChooseCommand(7470));
  ui::AddDialogRule({"", 25001}, {ui::TypeInto(7220, "Boston"), ui::Key(VK_RETURN)}, true);
  ui::RightClick(view, cell.left + 3, cell.top + 3);
  ui::Pump();
  const auto menus = ui::TakeMenuLog();
  ASSERT_EQ(1u, menus.size());
  EXPECT_TRUE(menus[0].answered);
  const auto dialogs = ui::TakeDialogLog();
  ASSERT_EQ(1u, dialogs.size());
  EXPECT_EQ(25001u, dialogs[0].templateId);
  EXPECT_EQ(2, SendMessageA(view, TVM_RECORD_COUNT, 0, 0));
}

// While a table window is active the desktop's menu holds the table window's menus, whose items
// show the keys of their commands; with no document the desktop's own menu comes back.
TEST_F(TableWindow, TheMenuOfAnActiveTableWindowShowsItsCommandsAndKeys) {
  ChangeMenu(d, 0, 0);
  const int plain = GetMenuItemCount(GetMenu(window));
  HWND frame = OpenTableWindow(d, folder + "\\PEOPLE.DB");
  ASSERT_NE(nullptr, frame);
  SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame), 0);
  HMENU bar = GetMenu(window);
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(plain + 3, GetMenuItemCount(bar));  // Edit, Record, Locate
  const struct {
    UINT id;
    const char* text;
  } items[] = {{7394, "&Edit Data\tF9"},       {7422, "&Previous\tF11"},      {7423, "&Next\tF12"},
               {7420, "&First\tCtrl+F11"},     {7425, "&Last\tCtrl+F12"},     {7433, "&Value...\tCtrl+Z"},
               {7444, "Locate Nex&t\tCtrl+A"}, {30658, "Se&lect All\tCtrl+A"}, {7465, "&Filter..."}};
  for (const auto& item : items) {
    char text[64] = "";
    GetMenuStringA(bar, item.id, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(item.text, text) << item.id;
  }
  DestroyWindow(frame);
  ChangeMenu(d, 0, 0);
  EXPECT_EQ(plain, GetMenuItemCount(GetMenu(window)));
}

}  // namespace tablewindow_test

namespace tablewindow_test {

// Voice commands on the active table window: the moves of the table commands, the counted ones
// repeated as often as the number heard says, a command said into a WAV file heard and carried
// out, and nothing for the table once another kind of window is active.
TEST_F(TableWindow, VoiceCommandsMoveTheActiveTableWindow) {
  if (!VoiceComponentsInstalled()) GTEST_SKIP() << "the speech engine's recogniser is not installed";
  {
    hZqeDb db = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(folder.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "PEOPLE.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    for (LONG id = 1; id <= 40; ++id) {
      ZqeInitRecord(c, rec.data());
      ZqePutField(c, 1, rec.data(), &id);
      ZqePutField(c, 2, rec.data(), "Someone");
      ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
    }
    ZqeCloseCursor(&c);
    ZqeCloseDatabase(&db);
  }
  HWND frame = OpenTableWindow(d, folder + "\\PEOPLE.DB");
  ASSERT_NE(nullptr, frame);
  HWND view = GetWindow(frame, GW_CHILD);
  SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame), 0);
  auto record = [&] {
    LONG seq = 0;
    SendMessageA(view, TVM_GET_SEQ_NO, 0, reinterpret_cast<LPARAM>(&seq));
    return seq;
  };
  VoiceCommands voice;
  voice.Start(window);
  ASSERT_TRUE(voice.Active());
  EXPECT_TRUE(VoiceActive());
  // The command again while voice control runs starts nothing and stops nothing: it stays on
  // until the desktop shuts down, with no box shown.
  vrplat::headless::TakeMessageBoxLog();
  voice.Start(window);
  EXPECT_TRUE(voice.Active());
  EXPECT_TRUE(VoiceActive());
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());

  IDispatch* numbers = nullptr;
  CLSID strings{};
  ASSERT_EQ(S_OK, CLSIDFromProgID(u"Dragon.DgnStrings.1", &strings));
  ASSERT_EQ(S_OK, CoCreateInstance(strings, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&numbers)));
  auto heard = [&](const char* number) {
    VARIANT none;
    VariantInit(&none);
    DISPPARAMS empty{nullptr, nullptr, 0, 0};
    numbers->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &empty, &none, nullptr, nullptr);
    VARIANT item;
    VariantInit(&item);
    item.vt = VT_BSTR;
    std::u16string w(number, number + std::strlen(number));
    item.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(w.data()), UINT(w.size()));
    DISPPARAMS one{&item, nullptr, 1, 0};
    numbers->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &one, &none, nullptr, nullptr);
    SysFreeString(item.bstrVal);
    return numbers;
  };
  const LONG start = record();
  const struct {
    LONG id;
    const char* number;
    LONG moved;
  } cases[] = {
      {14, nullptr, 1}, {15, nullptr, 1}, {16, nullptr, -1}, {37, "5", 5},  {43, "2", -2},
      {39, "20", 20},   {41, "20", -20},  {9, nullptr, 0},   {11, nullptr, 0},
  };
  LONG expected = start;
  for (const auto& c : cases) {
    voice.OnVoiceCommand(c.id, c.number ? heard(c.number) : nullptr);
    if (c.id == 9) expected = 40;
    if (c.id == 11) expected = 1;
    expected += c.moved;
    EXPECT_EQ(expected, record()) << "command " << c.id << (c.number ? c.number : "");
  }

  // Said aloud: espeak-ng's voice through the recogniser.
  const std::string wav = host + "/down.wav";
  if (std::system(("espeak-ng -v en-us -w '" + wav + "' 'move forward three records' 2>/dev/null").c_str()) == 0) {
    EXPECT_EQ(39, vrspeech::HearFile(wav.c_str()));
    EXPECT_EQ(4, record());
    // Words that are no command of the table's menus are carried out as nothing at all.
    for (const char* said : {"first record", "last record", "cascade"}) {
      const std::string other = host + "/other.wav";
      ASSERT_EQ(0, std::system(("espeak-ng -v en-us -w '" + other + "' '" + said + "' 2>/dev/null").c_str()));
      EXPECT_EQ(0, vrspeech::HearFile(other.c_str())) << said;
      EXPECT_EQ(4, record()) << said;
    }
  }

  // Another kind of window active: its menu has no table commands, and a table command that
  // still comes does nothing.
  WNDCLASSA plainClass{};
  plainClass.lpfnWndProc = &DefMDIChildProcA;
  plainClass.lpszClassName = "DeskrunVoicePlainChild";
  RegisterClassA(&plainClass);
  MDICREATESTRUCTA other{};
  other.szClass = "DeskrunVoicePlainChild";
  other.szTitle = "other";
  other.cx = other.cy = 100;
  HWND plain = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&other)));
  ASSERT_NE(nullptr, plain);
  SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(plain), 0);
  voice.ActivateMenu(plain);
  const LONG before = record();
  voice.OnVoiceCommand(14, nullptr);
  EXPECT_EQ(before, record());
  if (std::filesystem::exists(wav)) EXPECT_NE(39, vrspeech::HearFile(wav.c_str()));
  DestroyWindow(plain);

  voice.Stop();
  EXPECT_FALSE(VoiceActive());
  numbers->Release();
}

}  // namespace tablewindow_test
