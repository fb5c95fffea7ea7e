// Shared pieces of the standard controls, and the hook-up of their procedures to the
// system's control classes when the library loads.
#include "ctl_common.h"

#include <vector>
#include "userinternal.h"
#include "heldlock.h"

namespace vrctl {

void Notify(HWND control, int code) {
  HWND parent = NotifyWindow(control);
  if (parent == nullptr) return;
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(IdOf(control), code), reinterpret_cast<LPARAM>(control));
}

HBRUSH ControlColor(HWND control, HDC dc, UINT message) {
  HWND parent = NotifyWindow(control);
  HBRUSH brush = nullptr;
  if (parent != nullptr) {
    brush = reinterpret_cast<HBRUSH>(
        SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  }
  if (brush != nullptr) return brush;
  bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  if (dc != nullptr) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
  }
  return GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE);
}

std::string TextOf(HWND window) {
  int length = GetWindowTextLengthA(window);
  if (length <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  int got = GetWindowTextA(window, buffer.data(), length + 1);
  return std::string(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

char MnemonicOf(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return text[i + 1];
  }
  return 0;
}

// Windows-1252: ASCII letters, and the accented letters of 0xE0..0xFE (but 0xF7) fold to
// 0xC0..0xDE; 0x9A, 0x9C, 0x9E, 0xFF fold to 0x8A, 0x8C, 0x8E, 0x9F.
char FoldChar(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
  switch (u) {
    case 0x9A: return static_cast<char>(0x8A);
    case 0x9C: return static_cast<char>(0x8C);
    case 0x9E: return static_cast<char>(0x8E);
    case 0xFF: return static_cast<char>(0x9F);
    default: return c;
  }
}

int CompareNoCase(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()); }

void InstallControlClass(const char* name, WNDPROC proc) {
  vruser::RegisterSystemClasses();
  vruser::HeldLock<std::recursive_mutex> guard(vruser::UserLock());
  std::shared_ptr<vruser::WindowClass> cls = vruser::FindClass(nullptr, name, ERROR_CLASS_DOES_NOT_EXIST);
  if (cls) cls->proc = proc;
}

namespace {

// The drop-down list of combo boxes is a class of its own.
void RegisterComboList() {
  WNDCLASSEXA info{};
  info.cbSize = sizeof info;
  info.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
  info.lpfnWndProc = ListBoxProc;
  info.cbWndExtra = sizeof(LONG_PTR);
  info.lpszClassName = "ComboLBox";
  RegisterClassExA(&info);
}

[[maybe_unused]] const bool controlsInstalled = [] {
  InstallControlClass("Button", ButtonProc);
  InstallControlClass("Static", StaticProc);
  InstallControlClass("Edit", EditProc);
  InstallControlClass("ListBox", ListBoxProc);
  InstallControlClass("ComboBox", ComboBoxProc);
  InstallControlClass("ScrollBar", ScrollBarProc);
  InstallControlClass("#32770", DefDlgProcA);
  RegisterComboList();
  return true;
}();

}  // namespace
}  // namespace vrctl
