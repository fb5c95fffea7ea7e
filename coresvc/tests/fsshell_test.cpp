// The open-document dialog's table list: its fill from the selected place in name order with
// one record per item, the text of its selection, and the commands of its context menu.
#include <gtest/gtest.h>
#include "win32/commctrl.h"
#include "win32/registry.h"
#include "win32/shellapi.h"

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "coresvc/fsselect.h"
#include "coresvc/resload.h"
#include "dbfixture.h"

namespace fsshell_test {

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && FSshellListNotify(reinterpret_cast<const NMHDR*>(lParam))) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

// A dialog stand-in: a window that passes the list's notices on, with the name edit.
struct Host {
  HWND window = nullptr, edit = nullptr, list = nullptr;
  FSDLGSTATE state{};
  explicit Host(FSINFO* fs) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "FsShellTestHost";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "FsShellTestHost", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    edit = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 100, 20, window, reinterpret_cast<HMENU>(4007), nullptr,
                           nullptr);
    state.dialog = state.mainDialog = window;
    state.nameEdit = edit;
    state.fs = fs;
    list = FScreateShellList(window, &state);
  }
  ~Host() { DestroyWindow(window); }
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (LONG i = 0; i < FSshellListCount(list); i++) {
      char text[300] = {};
      LVITEMA lv{};
      lv.pszText = text;
      lv.cchTextMax = sizeof text;
      SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), reinterpret_cast<LPARAM>(&lv));
      out.push_back(text);
    }
    return out;
  }
  const FSshellItem* Item(int i) const {
    LVITEMA lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = i;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv));
    return reinterpret_cast<const FSshellItem*>(lv.lParam);
  }
};

class ShellList : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    StartOrFail();
    fs = FScreateFSinfo(desk->window(), FSF_DATABASES | FSF_NOSESSIONDIRS, 1, 0, 0);
    ASSERT_NE(nullptr, fs);
    fs->types[0] = fs->curKind = 1;
    fs->curPath = FSfindPath(fs, ":WORK:");
    ASSERT_GE(fs->curPath, 0);
  }
  void TearDown() override {
    if (fs) FSdestroyFSinfo(fs);
    DbTest::TearDown();
  }
  FSINFO* fs = nullptr;
};

TEST_F(ShellList, TablesListInNameOrderWithoutRegardToCase) {
  for (const char* name : {"ORDERS.DB", "customer.db", "Items.db", "notes.txt"}) Touch(hostRoot + "/work", name);
  Host host(fs);
  ASSERT_NE(nullptr, host.list);
  EXPECT_EQ(host.list, GetDlgItem(host.window, 24812));
  EXPECT_EQ(0, FSfillShellList(&host.state, host.list));
  std::vector<std::string> expected = {"customer.db", "Items.db", "ORDERS.DB"};
  EXPECT_EQ(expected, host.Items());
  // Each item's record holds the folder and its name as a counted item.
  for (int i = 0; i < 3; i++) {
    const FSshellItem* item = host.Item(i);
    ASSERT_NE(nullptr, item);
    EXPECT_NE(nullptr, item->folder);
    WORD count = 0;
    std::memcpy(&count, item->id, 2);
    EXPECT_EQ(expected[size_t(i)].size() + 3, count);
    EXPECT_STREQ(expected[size_t(i)].c_str(), reinterpret_cast<const char*>(item->id) + 2);
    WORD end = 1;
    std::memcpy(&end, item->id + count, 2);
    EXPECT_EQ(0, end);
  }
  // The system's image lists are the list's, and a second fill replaces the items.
  EXPECT_NE(0, SendMessageA(host.list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
  EXPECT_NE(0, SendMessageA(host.list, LVM_GETIMAGELIST, LVSIL_NORMAL, 0));
  EXPECT_EQ(0, FSfillShellList(&host.state, host.list));
  EXPECT_EQ(expected, host.Items());
}

// The pixels of the first image of the system's small list, as one text.
std::string FirstSmallImage() {
  SHFILEINFOA info{};
  auto small = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  IMAGEINFO image{};
  if (!small || !ImageList_GetImageInfo(small, 0, &image)) return "";
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, image.hbmImage);
  std::string out;
  for (int y = image.rcImage.top; y < image.rcImage.bottom; y++)
    for (int x = image.rcImage.left; x < image.rcImage.right; x++) out += std::to_string(GetPixel(dc, x, y)) + ",";
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

TEST_F(ShellList, TheTableIconComesFromTheRegisteredTypeAndStaysWithoutOne) {
  Touch(hostRoot + "/work", "ORDERS.DB");
  Host host(fs);
  // No ".db" type and no table-view library: the first image stays as it was.
  RegDeleteKeyA(HKEY_CLASSES_ROOT, ".db");
  std::string before = FirstSmallImage();
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(0, FSfillShellList(&host.state, host.list));
  EXPECT_EQ(before, FirstSmallImage());
  // The type's class names the icon file and index.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, ".db", REG_SZ, "VandrelTable", 12));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, "VandrelTable\\CLSID", REG_SZ, "{0A1B2C3D-0000-0000-0000-000000000001}", 38));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, "CLSID\\{0A1B2C3D-0000-0000-0000-000000000001}\\DefaultIcon",
                                        REG_SZ, "VRRES09.DLL,0", 13));
  ASSERT_EQ(0, FSfillShellList(&host.state, host.list));
  std::string after = FirstSmallImage();
  EXPECT_NE(before, after);
  HICON small = nullptr;
  ASSERT_EQ(1u, ExtractIconExA("VRRES09.DLL", 0, nullptr, &small, 1));
  DestroyIcon(small);
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{0A1B2C3D-0000-0000-0000-000000000001}\\DefaultIcon");
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "VandrelTable\\CLSID");
  RegDeleteKeyA(HKEY_CLASSES_ROOT, ".db");
}

TEST_F(ShellList, AnUnknownPlaceFailsWithItsErrorLogged) {
  Host host(fs);
  std::strcpy(fs->paths[fs->curPath].path, ":NOSUCH:");
  OpenErrorStack(app);
  EXPECT_EQ(33026, FSfillShellList(&host.state, host.list));
  LONG entries = 0;
  CloseErrorStackNoShow(app, &entries);
  EXPECT_GT(entries, 0);
  EXPECT_EQ(0, FSshellListCount(host.list));
}

TEST(ShellListSelection, SelectedNamesQuotedOrZeroSeparatedAndMinusOneWhenShort) {
  HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_POPUP | LVS_LIST, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(nullptr, list);
  const char* names[] = {"A.DB", "skipped.db", "B.DB"};
  for (int i = 0; i < 3; i++) {
    LVITEMA lv{};
    lv.mask = LVIF_TEXT;
    lv.iItem = i;
    lv.pszText = const_cast<LPSTR>(names[i]);
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lv));
  }
  for (int i : {0, 2}) {
    LVITEMA lv{};
    lv.stateMask = LVIS_SELECTED;
    lv.state = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, WPARAM(i), reinterpret_cast<LPARAM>(&lv));
  }
  struct Case {
    BOOL quote;
    LONG size;
    LONG result;
    std::string text;  // what the buffer holds, zeros included
  } cases[] = {
      {TRUE, 64, 2, std::string("\"A.DB\" \"B.DB\"") + '\0'},
      {FALSE, 64, 2, std::string("A.DB\0B.DB\0\0", 11)},
      // Room for the first name but not for the second's length and four.
      {TRUE, 13, -1, ""},
      {TRUE, 14, 2, std::string("\"A.DB\" \"B.DB\"") + '\0'},
      {FALSE, 12, -1, ""},
      {FALSE, 13, 2, std::string("A.DB\0B.DB\0\0", 11)},
      {TRUE, 7, -1, ""},
  };
  for (const Case& c : cases) {
    std::vector<char> buffer(size_t(c.size), 'x');
    EXPECT_EQ(c.result, FSshellListSelection(list, buffer.data(), c.size, c.quote)) << c.quote << " " << c.size;
    if (c.result > 0) {
      EXPECT_EQ(c.text, std::string(buffer.data(), c.text.size())) << c.quote << " " << c.size;
    }
  }
  EXPECT_EQ(3, FSshellListCount(list));
  DestroyWindow(list);
}

TEST_F(ShellList, MenuCommandsOpenTheItemAndTableCommandsWithoutTheirLibrariesDoNothing) {
  // The menu of the list, in its order.
  HMENU menu = static_cast<HMENU>(APloadMenu(nullptr, MAKEINTRESOURCEA(24300)));
  ASSERT_NE(nullptr, menu);
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_NE(nullptr, popup);
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(popup); i++) ids.push_back(GetMenuItemID(popup, i));
  EXPECT_EQ((std::vector<UINT>{24301, 24303, 24302, 24305, 24307, 24304, 24306}), ids);
  DestroyMenu(menu);

  for (const char* name : {"ORDERS.DB", "customer.db"}) Touch(hostRoot + "/work", name);
  Host host(fs);
  ASSERT_EQ(0, FSfillShellList(&host.state, host.list));
  ASSERT_EQ(2, FSshellListCount(host.list));
  const BYTE* id = host.Item(1)->id;  // ORDERS.DB
  // The table-utility libraries are not named in this edition: nothing happens, nothing fails.
  for (UINT command : {24303u, 24302u, 24305u, 24307u, 24304u}) EXPECT_EQ(1, FSshellListCommand(host.window, id, command));
  EXPECT_EQ(2, FSshellListCount(host.list));
  // Delete puts "*" into the name and refills the list.
  SendMessageA(host.list, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(1, FSshellListCommand(host.window, nullptr, 24306));
  char text[64] = {};
  GetWindowTextA(host.edit, text, sizeof text);
  EXPECT_STREQ("*", text);
  EXPECT_EQ(2, FSshellListCount(host.list));
  // Open puts the name into the edit, marks it accepted and cancels the dialog.
  ASSERT_EQ(0, FSfillShellList(&host.state, host.list));
  id = host.Item(1)->id;
  MSG drained;
  while (PeekMessageA(&drained, host.window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
  }
  EXPECT_EQ(1, FSshellListCommand(host.window, id, 24301));
  GetWindowTextA(host.edit, text, sizeof text);
  EXPECT_STREQ("ORDERS.DB", text);
  EXPECT_TRUE(host.state.flags & FSD_TABLEACCEPTED);
  MSG posted{};
  ASSERT_TRUE(PeekMessageA(&posted, host.window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(WPARAM(IDCANCEL), posted.wParam);
}

}  // namespace fsshell_test
