// A window with the common controls, saved as a picture for a person to judge, with a
// few pixel checks of the Windows 2000 look.
#include <cstdlib>
#include <string>
#include <filesystem>
#include <sys/stat.h>
#include "comctl_fixture.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"

namespace comctltest {
namespace picture_test {

class Picture : public ComctlTest {};

TEST_F(Picture, WindowWithTheControls) {
  MoveWindow(parent, 20, 20, 420, 300, TRUE);
  HWND tab = Child(WC_TABCONTROLA, 0, 8, 8, 396, 150, 10);
  const char* names[] = {"General", "Display", "Advanced"};
  for (int n = 0; n < 3; ++n) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>(names[n]);
    TabCtrl_InsertItem(tab, n, &item);
  }
  TabCtrl_SetCurSel(tab, 1);
  HWND progress = Child(PROGRESS_CLASSA, 0, 20, 50, 200, 18, 11);
  SendMessageA(progress, PBM_SETPOS, 60, 0);
  HWND smooth = Child(PROGRESS_CLASSA, PBS_SMOOTH, 20, 76, 200, 18, 12);
  SendMessageA(smooth, PBM_SETPOS, 35, 0);
  HWND track = Child(TRACKBAR_CLASSA, TBS_AUTOTICKS, 20, 104, 200, 34, 13);
  SendMessageA(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
  SendMessageA(track, TBM_SETPOS, TRUE, 3);
  HWND edit = Child("Edit", WS_BORDER, 240, 50, 70, 20, 14);
  HWND updown = Child(UPDOWN_CLASSA, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 0, 0, 16, 0, 15);
  SendMessageA(updown, UDM_SETRANGE32, 0, 2000);
  SendMessageA(updown, UDM_SETPOS32, 0, 1250);
  HWND status = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, "Ready", parent, 16);
  int rights[3] = {200, 300, -1};
  SendMessageA(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights));
  SendMessageA(status, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>("\tRecord 3"));
  SendMessageA(status, SB_SETTEXTA, 2, reinterpret_cast<LPARAM>("NUM"));
  ASSERT_NE(edit, nullptr);
  HWND tree = Child(WC_TREEVIEWA, WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 240,
                    78, 150, 70, 17);
  auto add = [&](const char* text, HTREEITEM parentItem) {
    TVINSERTSTRUCTA insert{};
    insert.hParent = parentItem;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPSTR>(text);
    return TreeView_InsertItem(tree, &insert);
  };
  HTREEITEM tables = add("Tables", TVI_ROOT);
  add("Orders", tables);
  HTREEITEM customers = add("Customers", tables);
  add("Addresses", customers);
  add("Forms", TVI_ROOT);
  TreeView_SelectItem(tree, customers);
  HWND list = Child(WC_LISTVIEWA, WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, 8, 164, 396, 84, 18);
  const char* titles[] = {"Name", "Rows", "Modified"};
  for (int n = 0; n < 3; ++n) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = const_cast<LPSTR>(titles[n]);
    column.cx = n == 0 ? 160 : 100;
    column.fmt = n == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    SendMessageA(list, LVM_INSERTCOLUMNA, n, reinterpret_cast<LPARAM>(&column));
  }
  const char* rows[][3] = {
      {"Orders", "1,204", "12/01/2026"}, {"Customers", "311", "11/28/2026"}, {"Parts", "87", "10/02/2026"}};
  for (int r = 0; r < 3; ++r) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = r;
    item.pszText = const_cast<LPSTR>(rows[r][0]);
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    for (int c = 1; c < 3; ++c) {
      item.iSubItem = c;
      item.pszText = const_cast<LPSTR>(rows[r][c]);
      SendMessageA(list, LVM_SETITEMTEXTA, r, reinterpret_cast<LPARAM>(&item));
    }
  }
  LVITEMA selected{};
  selected.state = selected.stateMask = LVIS_SELECTED;
  SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&selected));

  // The progress bars painted themselves when their positions were set, before the parent
  // and the tab control first painted over them: the window is drawn again whole, as when
  // it is shown.
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

  const char* home = std::getenv("VANDREL_HOME");
  ASSERT_NE(home, nullptr);
  std::filesystem::create_directories(home);  // the path below goes through it
  std::string path = std::string(home) + "/../comctl_picture.png";
  ASSERT_TRUE(vrplat::ui::CaptureWindowPng(parent, path.c_str()));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_GT(info.st_size, 1000);

  // Progress: the thin sunken frame, then blocks of the highlight colour up to 60%.
  EXPECT_EQ(vrplat::ui::ReadPixel(progress, 0, 0), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(vrplat::ui::ReadPixel(progress, 3, 9), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(vrplat::ui::ReadPixel(progress, 180, 9), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(vrplat::ui::ReadPixel(smooth, 60, 9), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(vrplat::ui::ReadPixel(smooth, 80, 9), GetSysColor(COLOR_3DFACE));
  // Status bar: face colour, the first part's sunken frame at its top left.
  EXPECT_EQ(vrplat::ui::ReadPixel(status, 100, 1), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(vrplat::ui::ReadPixel(status, 0, 2), GetSysColor(COLOR_3DSHADOW));
  // Trackbar channel: a sunken groove, shadow above and highlight below.
  RECT channel;
  SendMessageA(track, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  EXPECT_EQ(vrplat::ui::ReadPixel(track, channel.left + 3, channel.top), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(vrplat::ui::ReadPixel(track, channel.left + 3, channel.bottom - 1), GetSysColor(COLOR_3DHILIGHT));
}

}  // namespace picture_test
}  // namespace comctltest
