// The bitmap push-button: clicks by mouse and by the space key, its states and attributes,
// and its description read from a dialog template's creation data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coresvc/bitmapbtn.h"
#include "deskfixture.h"
#include "vrplat/lebytes.h"
#include "win32/testhooks.h"

namespace bitmapbtn_test {

struct Parent {
  std::vector<WORD> codes;
};

LRESULT CALLBACK ParentProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    auto* p = reinterpret_cast<Parent*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (p) p->codes.push_back(HIWORD(wParam));
    return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

class ButtonTest : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BitmapButtonTestParent";
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "BitmapButtonTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(parent, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&log));
    button = CreateWindowExA(0, "RunBtnII32", "Go", WS_CHILD | WS_VISIBLE, 10, 10, 80, 30, parent,
                             reinterpret_cast<HMENU>(7), GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, button);
  }
  void TearDown() override {
    DestroyWindow(parent);
    DeskTest::TearDown();
  }
  int Clicks() {
    int n = 0;
    for (WORD c : log.codes) n += c == BN_CLICKED;
    return n;
  }
  Parent log;
  HWND parent = nullptr, button = nullptr;
};

TEST_F(ButtonTest, MouseAndSpaceClicks) {
  SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(BST_PUSHED, SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessageA(button, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 5));  // out: drawn up
  EXPECT_EQ(0, SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(200, 5));
  EXPECT_EQ(0, Clicks());
  SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(button, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 5));
  SendMessageA(button, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(6, 6));  // back in: down again
  EXPECT_EQ(BST_PUSHED, SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(6, 6));
  EXPECT_EQ(1, Clicks());

  SendMessageA(button, WM_KEYUP, VK_SPACE, 0);  // not pressed: nothing
  EXPECT_EQ(1, Clicks());
  SetFocus(button);
  SendMessageA(button, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(12, SendMessageA(button, BM_GETSTATE, 0, 0));  // pressed and focused
  SendMessageA(button, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(2, Clicks());
  EXPECT_EQ(BST_FOCUS, SendMessageA(button, BM_GETSTATE, 0, 0));
}

TEST_F(ButtonTest, AttributesStylesAndDialogCodes) {
  struct Case {
    LPARAM set;
    LRESULT stored;
  } bevels[] = {{7, 3}, {-1, 0}, {1, 1}};
  for (const Case& c : bevels) {
    SendMessageA(button, RBM_SETATTR, 16, c.set);
    EXPECT_EQ(c.stored, SendMessageA(button, RBM_GETATTR, 16, 0));
  }
  EXPECT_EQ(1, SendMessageA(button, RBM_GETATTR, 1, 0));   // the caption shows
  EXPECT_EQ(1, SendMessageA(button, RBM_GETATTR, 2, 0));   // centred
  EXPECT_EQ(0xFFFFFF, SendMessageA(button, RBM_GETATTR, 15, 0));
  EXPECT_EQ(0, SendMessageA(button, RBM_GETATTR, 99, 0));
  EXPECT_EQ(DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, SendMessageA(button, WM_GETDLGCODE, 0, 0));
  SendMessageA(button, BM_SETSTYLE, 2, 0);  // changes nothing
  EXPECT_EQ(DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, SendMessageA(button, WM_GETDLGCODE, 0, 0));
  SendMessageA(button, BM_SETSTYLE, 1, 0);
  EXPECT_EQ(DLGC_BUTTON | DLGC_DEFPUSHBUTTON, SendMessageA(button, WM_GETDLGCODE, 0, 0));
  SendMessageA(button, RBM_SETATTR, 6, 1);
  EXPECT_EQ(DLGC_STATIC, SendMessageA(button, WM_GETDLGCODE, 0, 0));

  // A picture of the caller's: sizing to it and back.
  HDC screen = GetDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(screen, 40, 20);
  ReleaseDC(nullptr, screen);
  SendMessageA(button, RBM_SETATTR, 7, reinterpret_cast<LPARAM>(picture));
  SendMessageA(button, RBM_SETATTR, 4, 1);
  RECT r;
  GetWindowRect(button, &r);
  EXPECT_EQ(40, r.right - r.left);
  SendMessageA(button, RBM_SETATTR, 4, 0);
  GetWindowRect(button, &r);
  EXPECT_EQ(80, r.right - r.left);
  DestroyWindow(button);
  BITMAP info;
  EXPECT_NE(0, GetObjectA(picture, sizeof info, &info));  // still the caller's
  DeleteObject(picture);
}

// A dialog with one bitmap button described by its creation data.
std::vector<BYTE> Template(WORD normalPicture, WORD flags, WORD size) {
  std::vector<BYTE> t;
  using vrplat::le::Append16;
  using vrplat::le::Append32;
  Append32(t, WS_POPUP);  // style
  Append32(t, 0);
  Append16(t, 1);  // one item
  for (int i = 0; i < 4; ++i) Append16(t, i < 2 ? 0 : 100);
  Append16(t, 0);  // no menu
  Append16(t, 0);  // default class
  Append16(t, 0);  // no title
  while (t.size() % 4) t.push_back(0);
  Append32(t, WS_CHILD | WS_VISIBLE | 0x100);
  Append32(t, 0);
  Append16(t, 5);
  Append16(t, 5);
  Append16(t, 40);
  Append16(t, 20);
  Append16(t, 150);  // id
  for (char c : std::string("RunBtnII32")) Append16(t, static_cast<uint16_t>(c));
  Append16(t, 0);
  Append16(t, 0);  // no text
  Append16(t, size);
  std::vector<WORD> data = {flags, normalPicture, 0, 0, 0, 7, 1, 2, 3, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < size / 2 && i < data.size(); ++i) Append16(t, data[i]);
  return t;
}

INT_PTR CALLBACK NoProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST_F(ButtonTest, CreationDataAndTheBitmapButtonsSetting) {
  struct Case {
    WORD picture;
    const char* setting;  // null: not set
    WORD size;
    LRESULT showsPicture, bevel, transparent;
  } cases[] = {{150, nullptr, 28, 0, 3, RGB(1, 2, 3)}, {150, "True", 28, 1, 3, RGB(1, 2, 3)},
               {250, nullptr, 28, 1, 3, RGB(1, 2, 3)}, {150, "True", 20, 0, 2, RGB(255, 255, 255)}};
  for (const Case& c : cases) {
    if (c.setting)
      desk->setSetting("Properties", "BitmapButtons", c.setting);
    else
      desk->removeSetting("Properties", "BitmapButtons");
    std::vector<BYTE> t = Template(c.picture, 0x3, c.size);
    HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(t.data()),
                                             parent, NoProc, 0);
    ASSERT_NE(nullptr, dialog);
    HWND b = GetDlgItem(dialog, 150);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(c.showsPicture, SendMessageA(b, RBM_GETATTR, 0, 0)) << c.picture << " " << c.size;
    EXPECT_EQ(c.bevel, SendMessageA(b, RBM_GETATTR, 16, 0)) << c.size;  // 7 in the data: 3
    EXPECT_EQ(c.transparent, SendMessageA(b, RBM_GETATTR, 15, 0)) << c.size;
    DestroyWindow(dialog);
  }
}

TEST_F(ButtonTest, PicturesOfTheStates) {
  const char* out = getenv("VR_TEST_OUTPUT");
  HWND b = CreateWindowExA(0, "RunBtnII32", "Picture", WS_CHILD | WS_VISIBLE, 100, 10, 120, 40, parent, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  HBITMAP strip = LoadBitmapA(GetResourceInst(), MAKEINTRESOURCEA(24456));
  ASSERT_NE(nullptr, strip);
  desk->setSetting("Properties", "BitmapButtons", "True");
  SendMessageA(b, RBM_SETATTR, 7, reinterpret_cast<LPARAM>(strip));
  SendMessageA(b, RBM_SETATTR, 0, 1);
  SendMessageA(b, RBM_SETATTR, 3, 1);
  SendMessageA(b, RBM_SETATTR, 15, RGB(255, 0, 255));
  EXPECT_EQ(1, SendMessageA(b, RBM_GETATTR, 0, 0));
  EXPECT_NE(RGB(255, 0, 255), vrplat::ui::ReadPixel(b, 60, 20));  // the transparent colour shows the face
  if (out) vrplat::ui::CaptureWindowPng(parent, (std::string(out) + "/bitmap_button_normal.png").c_str());
  SendMessageA(b, BM_SETSTATE, 1, 0);
  SendMessageA(button, BM_SETSTATE, 1, 0);
  if (out) vrplat::ui::CaptureWindowPng(parent, (std::string(out) + "/bitmap_button_pressed.png").c_str());
  SendMessageA(b, BM_SETSTATE, 0, 0);
  EnableWindow(b, FALSE);
  if (out) vrplat::ui::CaptureWindowPng(parent, (std::string(out) + "/bitmap_button_disabled.png").c_str());
  DestroyWindow(b);
  DeleteObject(strip);
}

}  // namespace bitmapbtn_test
