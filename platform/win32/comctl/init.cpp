// Registration of the common control classes, and the helpers every control shares.
#include <mutex>
#include "comctl_internal.h"

namespace vrcomctl {

LRESULT SendNotify(HWND from, UINT code, NMHDR* header) {
  header->hwndFrom = from;
  header->idFrom = static_cast<UINT_PTR>(GetWindowLongA(from, GWL_ID));
  header->code = code;
  HWND parent = GetParent(from);
  if (!parent) return 0;
  return SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

LRESULT SendNotify(HWND from, UINT code) {
  NMHDR header{};
  return SendNotify(from, code, &header);
}

HFONT ControlFont(HFONT set) {
  return set ? set : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int FontHeight(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ControlFont(font));
  TEXTMETRICA metrics{};
  int height = GetTextMetricsA(dc, &metrics) ? metrics.tmHeight : 13;
  SelectObject(dc, old);
  DeleteDC(dc);
  return height > 0 ? height : 13;
}

int TextWidth(HFONT font, const char* text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ControlFont(font));
  SIZE size{};
  GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

void RegisterControlClass(const char* name, WNDPROC proc, UINT style, int backgroundColor) {
  WNDCLASSEXA info{};
  info.cbSize = sizeof info;
  info.style = style | CS_GLOBALCLASS;
  info.lpfnWndProc = proc;
  info.cbWndExtra = sizeof(LONG_PTR);  // the state pointer
  info.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  info.hbrBackground = backgroundColor >= 0 ? reinterpret_cast<HBRUSH>(backgroundColor + 1) : nullptr;
  info.lpszClassName = name;
  RegisterClassExA(&info);
}

namespace {

void RegisterAll() {
  RegisterControlClass(PROGRESS_CLASSA, ProgressProc, CS_HREDRAW | CS_VREDRAW, -1);
  RegisterControlClass(TRACKBAR_CLASSA, TrackbarProc, 0, -1);
  RegisterControlClass(UPDOWN_CLASSA, UpDownProc, CS_HREDRAW | CS_VREDRAW, -1);
  RegisterControlClass(STATUSCLASSNAMEA, StatusProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, -1);
  RegisterControlClass(WC_TABCONTROLA, TabProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, -1);
  RegisterControlClass(TOOLTIPS_CLASSA, ToolTipProc, CS_SAVEBITS | CS_HREDRAW | CS_VREDRAW, -1);
  RegisterControlClass(WC_TREEVIEWA, TreeViewProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, -1);
  RegisterControlClass(WC_LISTVIEWA, ListViewProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, -1);
}

}  // namespace

// All classes are registered at once: the cost is small and every ICC_ group the
// system asks for is then present.
void EnsureRegistered() {
  static std::once_flag once;
  std::call_once(once, RegisterAll);
}

}  // namespace vrcomctl

WINBASEAPI VOID WINAPI InitCommonControls(void) { vrcomctl::EnsureRegistered(); }

WINBASEAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vrcomctl::EnsureRegistered();
  return TRUE;
}
