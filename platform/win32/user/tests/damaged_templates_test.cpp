// Menu and dialog templates that a damaged or hostile resource holds: read from a resource
// block of VRRESBLK.DLL (whose block the tests write) with the resource's size, and in
// memory. They are refused or read within their bytes; nothing of the template's own
// addresses becomes an item's data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

namespace damaged_templates_test {

struct Bytes {
  std::vector<BYTE> data;
  void Word(WORD v) { data.insert(data.end(), {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)}); }
  void Dword(DWORD v) {
    Word(static_cast<WORD>(v));
    Word(static_cast<WORD>(v >> 16));
  }
  void Text(const char* s) {
    for (; *s; ++s) Word(static_cast<BYTE>(*s));
    Word(0);
  }
  void Align() {
    while (data.size() % 4) data.push_back(0);
  }
};

// VRRESBLK.DLL with a block of one resource (type, name 1, neutral language).
class TemplateBlock : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_ = LoadLibraryA("VRRESBLK.DLL"); }
  void SetUp() override { ASSERT_NE(module_, nullptr) << GetLastError(); }

  static void Hold(WORD type, const std::vector<BYTE>& payload) {
    auto* block = reinterpret_cast<BYTE*>(GetProcAddress(module_, "VrResourceData"));
    auto* size = reinterpret_cast<DWORD*>(GetProcAddress(module_, "VrResourceSize"));
    ASSERT_TRUE(block && size);
    Bytes b;
    b.data = {'V', 'R', 'E', 'S'};
    b.Word(1);
    b.Word(16);
    b.Dword(1);
    b.Dword(static_cast<DWORD>(36 + payload.size()));
    b.Dword(type);
    b.Dword(1);
    b.Dword(0);
    b.Dword(36);
    b.Dword(static_cast<DWORD>(payload.size()));
    b.data.insert(b.data.end(), payload.begin(), payload.end());
    ASSERT_LE(b.data.size(), 16384u);
    std::memcpy(block, b.data.data(), b.data.size());
    *size = static_cast<DWORD>(b.data.size());
  }

  static HMODULE module_;
};
HMODULE TemplateBlock::module_ = nullptr;

// A standard template whose popups carry the bitmap and owner-draw flags: the items keep
// their text, and no address inside the loader becomes the item's data or bitmap.
TEST_F(TemplateBlock, PopupsOfAStandardTemplateKeepTheirText) {
  Bytes t;
  t.Word(0);
  t.Word(0);
  t.Word(MF_POPUP | MF_OWNERDRAW);
  t.Text("&Owner");
  t.Word(MF_END);
  t.Word(1);
  t.Text("a");
  t.Word(MF_POPUP | MF_BITMAP | MF_END);
  t.Text("&Picture");
  t.Word(MF_END | MF_OWNERDRAW);
  t.Word(2);
  t.Text("b");
  Hold(4, t.data);
  HMENU fromBlock = LoadMenuA(module_, MAKEINTRESOURCEA(1));
  HMENU inMemory = LoadMenuIndirectA(t.data.data());
  for (HMENU menu : {fromBlock, inMemory}) {
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    const char* texts[] = {"&Owner", "&Picture"};
    for (UINT i = 0; i < 2; ++i) {
      char text[32] = {};
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_SUBMENU | MIIM_STRING | MIIM_BITMAP;
      info.dwTypeData = text;
      info.cch = sizeof text;
      ASSERT_TRUE(GetMenuItemInfoA(menu, i, TRUE, &info));
      EXPECT_EQ(info.fType & (MFT_OWNERDRAW | MFT_BITMAP), 0u) << i;
      EXPECT_EQ(info.dwItemData, 0u) << i;
      EXPECT_EQ(info.hbmpItem, nullptr) << i;
      EXPECT_NE(info.hSubMenu, nullptr) << i;
      EXPECT_STREQ(text, texts[i]);
    }
    HMENU inner = GetSubMenu(menu, 1);
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_ID;
    ASSERT_TRUE(GetMenuItemInfoA(inner, 0, TRUE, &info));
    EXPECT_EQ(info.wID, 2u);
    EXPECT_EQ(info.fType & MFT_OWNERDRAW, 0u);
    EXPECT_EQ(info.dwItemData, 0u);
    DestroyMenu(menu);
  }
}

INT_PTR CALLBACK QuietProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Every template cut short is refused by the sized readers, which read nothing past the
// resource's end; the whole template is taken.
TEST_F(TemplateBlock, TemplatesCutShortAreRefused) {
  Bytes menu;
  menu.Word(1);
  menu.Word(4);
  menu.Dword(0);
  menu.Dword(MFT_STRING);
  menu.Dword(0);
  menu.Dword(5);
  menu.Word(0x01 | 0x80);
  menu.Text("&View");
  menu.Align();
  menu.Dword(0);
  menu.Dword(MFT_STRING);
  menu.Dword(0);
  menu.Dword(6);
  menu.Word(0x80);
  menu.Text("&Big");
  Bytes dialog;
  dialog.Dword(WS_POPUP | WS_CAPTION | DS_SETFONT);
  dialog.Dword(0);
  dialog.Word(1);
  for (WORD v : {0, 0, 100, 50}) dialog.Word(v);
  dialog.Word(0);
  dialog.Word(0);
  dialog.Text("Cut");
  dialog.Word(8);
  dialog.Text("MS Sans Serif");
  dialog.Align();
  dialog.Dword(WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
  dialog.Dword(0);
  for (WORD v : {5, 5, 40, 14}) dialog.Word(v);
  dialog.Word(IDOK);
  dialog.Word(0xFFFF);
  dialog.Word(0x80);
  dialog.Text("OK");
  dialog.Word(0);
  for (size_t n = 0; n <= menu.data.size(); ++n) {
    Hold(4, std::vector<BYTE>(menu.data.begin(), menu.data.begin() + n));
    HMENU loaded = LoadMenuA(module_, MAKEINTRESOURCEA(1));
    EXPECT_EQ(loaded != nullptr, n == menu.data.size()) << n;
    if (loaded) DestroyMenu(loaded);
  }
  for (size_t n = 0; n <= dialog.data.size(); ++n) {
    Hold(5, std::vector<BYTE>(dialog.data.begin(), dialog.data.begin() + n));
    HWND made = CreateDialogParamA(module_, MAKEINTRESOURCEA(1), nullptr, QuietProc, 0);
    EXPECT_EQ(made != nullptr, n == dialog.data.size()) << n;
    if (made) {
      EXPECT_NE(GetDlgItem(made, IDOK), nullptr);
      DestroyWindow(made);
    }
  }
}

}  // namespace damaged_templates_test
