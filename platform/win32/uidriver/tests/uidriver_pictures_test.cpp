// Pictures saved through the UI driver, with pixel checks of what they must show: a list
// view label being edited (by an application that subclasses the editor), a popup menu with
// bitmap and default items, a dialog in the 3-D look, and a status bar with its size grip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <windows.h>

#include "uidriver/uidriver.h"
#include "uidriver_test_ids.h"
#include "win32/commctrl.h"
#include "win32/testhooks.h"

namespace uipictures {

namespace ui = vrplat::uidriver;

// Each test brings up a piece of user interface, saves it as a PNG file and reads single pixels
// back to check that the expected parts were drawn. The fixture gives each test a new frame
// window, which serves as parent or owner. The menu and the dialog exist only while the call that
// opens them is running, so their pictures are taken from callbacks, which leave their findings in
// variables of the test for checking afterwards.
const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);
const char* const kFrameClass = "VrPictureFrame";

// The directory has to exist before ".." can be resolved through it, hence its creation first. A
// home of /tmp/home and the name a.png give /tmp/home/../a.png, which is /tmp/a.png; with the
// variable unset the picture goes to the parent of the working directory.
std::string PicturePath(const char* name) {
  const char* home = std::getenv("VANDREL_HOME");
  std::filesystem::create_directories(home ? home : ".");
  return std::string(home ? home : ".") + "/../" + name;
}

// A missing file fails at stat, and an empty or cut-off one at the size: 201 bytes is the least
// that passes.
bool PictureSaved(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && info.st_size > 200;
}

// The procedure that the editor had before it was subclassed. It is a global because a window
// procedure gets no context argument through which to reach it.
WNDPROC editorBase = nullptr;
// Hands every message on unchanged. CallWindowProcA is needed because the value that
// SetWindowLongPtrA returned may be a handle instead of a plain function address.
LRESULT CALLBACK SubclassedEditor(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(editorBase, edit, message, wParam, lParam);
}

// The frame accepts the new labels of its list views.
LRESULT CALLBACK PictureFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The list view keeps the typed label only when this answer is TRUE; the 0 of DefWindowProcA
  // would restore the old text. lParam is read as an NMHDR only after the message is known to be
  // WM_NOTIFY.
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == LVN_ENDLABELEDITA) return TRUE;
  return DefWindowProcA(window, message, wParam, lParam);
}

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registers the common control classes, which the list view and status bar tests need.
    InitCommonControls();
    WNDCLASSA wc{};
    wc.lpfnWndProc = PictureFrameProc;
    wc.hInstance = kInstance;
    // A system brush belongs to the system, so TearDown has nothing to delete.
    wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
    wc.lpszClassName = kFrameClass;
    RegisterClassA(&wc);
    frame = CreateWindowExA(0, kFrameClass, "Pictures", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 320, 200, nullptr,
                            nullptr, kInstance, nullptr);
    ASSERT_NE(frame, nullptr);
    ui::Pump();
  }
  void TearDown() override {
    // The hook's context points to a local variable of the menu test. Clearing it here also covers
    // a test that an ASSERT ended early, so no later menu calls the hook with a dead pointer.
    vrplat::ui::SetPopupMenuHook(nullptr, nullptr);
    ui::ClearDialogRules();
    DestroyWindow(frame);
    ui::Pump();
    UnregisterClassA(kFrameClass, kInstance);
  }
  HWND frame = nullptr;
};

TEST_F(Pictures, ListViewLabelBeingEdited) {
  HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_EDITLABELS,
                              8, 8, 290, 140, frame, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  LVCOLUMNA column{};
  column.mask = LVCF_WIDTH | LVCF_TEXT;
  column.cx = 200;
  column.pszText = const_cast<char*>("Table");
  SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  for (const char* text : {"Orders", "Customers", "Parts"}) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    // An index past the end appends, so the rows keep the order of the list: Orders is 0,
    // Customers 1 and Parts 2.
    item.iItem = 100;
    item.pszText = const_cast<char*>(text);
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
  HWND edit = ListView_EditLabel(list, 1);
  ASSERT_NE(edit, nullptr);
  // The application subclasses the editor and keeps its own word where applications do.
  editorBase =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassedEditor)));
  // Nothing reads this pointer back. It occupies the user data word during the typing, painting
  // and closing below, which must all work without that word.
  SetWindowLongPtrA(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&editorBase));
  // Empties the field, so that the typed text replaces "Customers" instead of being added to it.
  SetWindowTextA(edit, "");
  // The characters go to the focus window, so this also depends on the editor having taken the
  // focus.
  ui::TypeText("Clients");
  std::string path = PicturePath("listview_label_edit.png");
  ASSERT_TRUE(ui::SavePng(frame, path));
  EXPECT_TRUE(PictureSaved(path));
  EXPECT_TRUE(IsWindowVisible(edit));
  RECT place;
  GetClientRect(edit, &place);
  EXPECT_EQ(ui::PixelAt(edit, place.right - 2, place.bottom / 2), GetSysColor(COLOR_WINDOW)) << "the editor's field";
  // Enter ends the editing: the frame is asked about the label and the editor is destroyed, so its
  // handle must not be used from here on.
  ui::PressKey(VK_RETURN);
  EXPECT_FALSE(IsWindow(edit));
  char text[32] = {};
  LVITEMA get{};
  get.pszText = text;
  get.cchTextMax = sizeof text;
  // The message takes the row in wParam, and the zeroed iSubItem selects the label itself.
  SendMessageA(list, LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&get));
  EXPECT_STREQ(text, "Clients");
}

// What the menu hook saw of the open popup.
struct MenuShot {
  std::string path;
  bool saved = false;
  // Stays black if the hook never runs or the item has no rectangle, so the comparison with the
  // red fill then fails.
  COLORREF bitmapPixel = 0;
};

// Runs while TrackPopupMenu is still waiting, the only time at which the popup window can be
// drawn. The context is the MenuShot given along with the hook.
bool ShootMenu(const vrplat::ui::PopupMenuInfo& info, void* context) {
  auto* shot = static_cast<MenuShot*>(context);
  shot->saved = ui::SavePng(info.popup, shot->path);
  RECT item{};
  if (GetMenuItemRect(info.owner, info.menu, 0, &item)) {
    POINT inside{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    // GetMenuItemRect answers in screen coordinates, while PixelAt expects client coordinates of
    // the popup.
    ScreenToClient(info.popup, &inside);
    shot->bitmapPixel = ui::PixelAt(info.popup, inside.x, inside.y);
  }
  // Lets TrackPopupMenu return without a choice. It comes after the picture and the pixel because
  // both need the open popup.
  EndMenu();
  return false;
}

TEST_F(Pictures, MenuWithBitmapAndDefaultItems) {
  // A 24 x 12 bitmap in one colour, the first item.
  HDC screen = GetDC(nullptr);
  // Made from the screen DC on purpose: a new memory DC holds a monochrome bitmap, and one
  // compatible with it would lose the red.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 24, 12);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT all{0, 0, 24, 12};
  HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
  FillRect(memory, &all, red);
  DeleteObject(red);
  // A bitmap can be selected into only one DC at a time, so it has to leave this one before the
  // menu can draw it.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  HMENU menu = CreatePopupMenu();
  // With MF_BITMAP the last argument is the bitmap handle, not text. The menu does not own the
  // bitmap, so the test deletes it after destroying the menu.
  AppendMenuA(menu, MF_BITMAP, 10, reinterpret_cast<LPCSTR>(bitmap));
  AppendMenuA(menu, MF_STRING, 11, "&Open");
  AppendMenuA(menu, MF_STRING, 12, "&Close");
  // FALSE means that 11 is a command id; as a position it would lie outside this menu of three
  // items.
  ASSERT_TRUE(SetMenuDefaultItem(menu, 11, FALSE));
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_BITMAP | MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &info));
  EXPECT_EQ(info.hbmpItem, bitmap);
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 11u);
  MenuShot shot;
  shot.path = PicturePath("menu_bitmap_default.png");
  vrplat::ui::SetPopupMenuHook(ShootMenu, &shot);
  TrackPopupMenu(menu, TPM_RETURNCMD, 60, 60, 0, frame, nullptr);
  EXPECT_TRUE(shot.saved);
  EXPECT_TRUE(PictureSaved(shot.path));
  EXPECT_EQ(shot.bitmapPixel, RGB(200, 0, 0)) << "the bitmap item is drawn";
  DestroyMenu(menu);
  DeleteObject(bitmap);
}

// Ends with the id of the button pressed, so OK makes DialogBoxParamA return IDOK. Handling
// IDCANCEL as well lets a cancelled dialog close.
INT_PTR CALLBACK PictureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

TEST_F(Pictures, DialogInTheThreeDLook) {
  HMODULE module = LoadLibraryA("UIDRVTST.DLL");
  ASSERT_NE(module, nullptr);
  std::string path = PicturePath("dialog_3d.png");
  bool saved = false;
  DWORD style = 0, exStyle = 0;
  COLORREF outer = 0, inner = 0;
  // The empty title leaves the match to the template id. The action may capture locals by
  // reference because it runs inside the DialogBoxParamA call below.
  ui::AddDialogRule({"", IDD_NAME}, {ui::Run([&](HWND dialog) {
                                       SetDlgItemTextA(dialog, IDC_NAME, "Vandrel");
                                       saved = ui::SavePng(dialog, path);
                                       style = static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE));
                                       exStyle = static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE));
                                       // The raised frame seen from the client: one pixel out is
                                       // the face, the frame's outer line is the light colour.
                                       HDC dc = GetWindowDC(dialog);
                                       // A window DC starts at the corner of the whole window,
                                       // frame included, so (1, 1) is the second line in from the
                                       // top and left.
                                       outer = GetPixel(dc, 1, 1);
                                       RECT window;
                                       GetWindowRect(dialog, &window);
                                       // The rectangle is in screen coordinates, so the width has
                                       // to be computed: a window 200 pixels wide is read at x =
                                       // 199, its last column.
                                       inner = GetPixel(dc, window.right - window.left - 1, 5);
                                       ReleaseDC(dialog, dc);
                                     }),
                                     ui::PressButton(IDOK)});
  EXPECT_EQ(DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_NAME), frame, PictureDialogProc, 0), IDOK);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(PictureSaved(path));
  EXPECT_EQ(style & DS_3DLOOK, DWORD(DS_3DLOOK));
  EXPECT_NE(exStyle & WS_EX_WINDOWEDGE, 0u);
  EXPECT_EQ(outer, GetSysColor(COLOR_3DHILIGHT)) << "the raised edge's light inner line";
  EXPECT_EQ(inner, GetSysColor(COLOR_3DDKSHADOW)) << "the raised edge's dark outer line";
  FreeLibrary(module);
}

TEST_F(Pictures, StatusBarWithItsGrip) {
  HWND bar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, "Ready", frame, 9);
  ASSERT_NE(bar, nullptr);
  // Right edges of the parts: the first ends at x = 160, and -1 stretches the second to the end of
  // the bar.
  int rights[2] = {160, -1};
  SendMessageA(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(rights));
  SendMessageA(bar, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>("Record 3"));
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  std::string path = PicturePath("statusbar_grip.png");
  ASSERT_TRUE(ui::SavePng(frame, path));
  EXPECT_TRUE(PictureSaved(path));
  RECT client;
  GetClientRect(bar, &client);
  // The grip's lines at the corner, and its zone over the bar's whole height.
  bool lines = false;
  // The row cuts the slanted lines of the grip at columns that are not fixed, so up to 13 are
  // tried from the right: with a client width of 300, x runs from 299 down to 287.
  for (int d = 1; d < 14 && !lines; ++d)
    lines = ui::PixelAt(bar, client.right - d, client.bottom - 2) == GetSysColor(COLOR_3DSHADOW);
  EXPECT_TRUE(lines) << "the grip is drawn";
  // A point in the top of the bar, well above the drawn lines, that must still count as the grip.
  // WM_NCHITTEST takes screen coordinates, hence the conversion.
  POINT top{client.right - 3, 1};
  ClientToScreen(bar, &top);
  EXPECT_EQ(SendMessageA(bar, WM_NCHITTEST, 0, MAKELPARAM(top.x, top.y)), HTBOTTOMRIGHT);
}

}  // namespace uipictures
