// Fuzz target: dialog and menu templates as the dialog manager and the menu loader read
// them. The first byte chooses: bit 0 clear, a menu template; set, a dialog template (bit 1
// also shows and paints a dialog that fits a large screen). The rest is the template, which
// the program holds as resource 1 of its own resource block, so LoadMenuA and
// CreateDialogParamA read it with its size.
// A template that the sized readers take is read again in memory (LoadMenuIndirectA,
// CreateDialogIndirectParamA), where no size bounds it: both readings must agree.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <windows.h>

#include "vrplat/lebytes.h"

namespace {
constexpr size_t kHeader = 16 + 20;  // block header and one directory entry
constexpr size_t kCapacity = kHeader + 65536 + 64;
}  // namespace

extern "C" {
__attribute__((visibility("default"), aligned(16))) BYTE VrResourceData[kCapacity];
__attribute__((visibility("default"))) DWORD VrResourceSize = 0;
}

namespace {

using vrplat::le::Put16;
using vrplat::le::Put32;

// A block of one resource: type, name 1, neutral language, the payload after the directory.
void MakeBlock(WORD type, const uint8_t* payload, size_t size) {
  ASAN_UNPOISON_MEMORY_REGION(VrResourceData, kCapacity);
  std::memset(VrResourceData, 0, kHeader);
  std::memcpy(VrResourceData, "VRES", 4);
  Put16(VrResourceData + 4, 1);
  Put16(VrResourceData + 6, 16);
  Put32(VrResourceData + 8, 1);
  Put32(VrResourceData + 12, static_cast<DWORD>(kHeader + size));
  BYTE* entry = VrResourceData + 16;
  Put32(entry + 0, type);
  Put32(entry + 4, 1);
  Put32(entry + 12, static_cast<DWORD>(kHeader));
  Put32(entry + 16, static_cast<DWORD>(size));
  if (size) std::memcpy(VrResourceData + kHeader, payload, size);
  VrResourceSize = static_cast<DWORD>(kHeader + size);
  ASAN_POISON_MEMORY_REGION(VrResourceData + kHeader + size, kCapacity - kHeader - size);
}

// The menu as text: every item's state, id and text, sub menus inside braces.
void Describe(HMENU menu, std::string& out, int depth) {
  int count = GetMenuItemCount(menu);
  out += "{";
  for (int i = 0; i < count; ++i) {
    char text[128] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) {
      out += "?";
      continue;
    }
    // A popup's id may be its menu's handle, which differs between two loads.
    out += std::to_string(info.fType) + "," + std::to_string(info.fState) + "," +
           (info.hSubMenu ? std::string("popup") : std::to_string(info.wID)) + ",";
    out += text;
    if (info.hSubMenu && depth < 40) Describe(info.hSubMenu, out, depth + 1);
    out += ";";
  }
  out += "}";
}

void Menus(const uint8_t* bytes, size_t size) {
  MakeBlock(4, bytes, size);
  HMODULE module = GetModuleHandleA(nullptr);
  HMENU sized = LoadMenuA(module, MAKEINTRESOURCEA(1));
  if (!sized) return;
  std::string a, b;
  Describe(sized, a, 0);
  DestroyMenu(sized);
  HMENU inMemory = LoadMenuIndirectA(VrResourceData + kHeader);
  if (!inMemory) __builtin_trap();  // the sized reader took it
  Describe(inMemory, b, 0);
  DestroyMenu(inMemory);
  if (a != b) __builtin_trap();
}

INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

int CountControls(HWND dialog) {
  int n = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child && n < 10000; child = GetWindow(child, GW_HWNDNEXT)) {
    char text[64];
    GetWindowTextA(child, text, sizeof text);
    ++n;
  }
  return n;
}

void Dialogs(const uint8_t* bytes, size_t size, bool paint) {
  MakeBlock(5, bytes, size);
  HMODULE module = GetModuleHandleA(nullptr);
  HWND sized = CreateDialogParamA(module, MAKEINTRESOURCEA(1), nullptr, Proc, 0);
  if (!sized) return;
  int controls = CountControls(sized);
  // Painting a dialog many times the screen's size is the window manager's affair, and
  // slow: only dialogs that fit a large screen are painted.
  RECT rect{};
  GetWindowRect(sized, &rect);
  if (paint && rect.right - rect.left <= 4096 && rect.bottom - rect.top <= 4096) {
    ShowWindow(sized, SW_SHOWNORMAL);
    UpdateWindow(sized);
  }
  DestroyWindow(sized);
  HWND inMemory =
      CreateDialogIndirectParamA(module, reinterpret_cast<LPCDLGTEMPLATEA>(VrResourceData + kHeader), nullptr, Proc, 0);
  if (!inMemory) __builtin_trap();  // the sized reader took it and its windows were made
  if (CountControls(inMemory) != controls) __builtin_trap();
  DestroyWindow(inMemory);
}

}  // namespace

// The font layer reads the host's font configuration once, on its first font; fontconfig
// holds it where the leak checker does not see it, until the drawing layer gives it back
// when it is unloaded. That belongs to no input.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  SIZE extent;
  GetTextExtentPoint32A(dc, "Xy", 2, &extent);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1 || size - 1 > kCapacity - kHeader) return 0;
  if (bytes[0] & 1) {
    Dialogs(bytes + 1, size - 1, (bytes[0] & 2) != 0);
  } else {
    Menus(bytes + 1, size - 1);
  }
  // Nothing that a template made may stay behind: messages it posted go now.
  MSG msg;
  for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);
  return 0;
}
