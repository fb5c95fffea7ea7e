// Table windows of the desktop: an MDI child frame whose client is a table view bound to the
// table the user opened.
#include "tableview.h"

#include "deskrun/deskmsg.h"
#include "tablegrid/tablegrid.h"

namespace deskrun {

namespace {

constexpr char kFrameClass[] = "VNDLRUNTABLEFRAME";
constexpr int kViewId = 1;

LRESULT WINAPI FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND view = GetDlgItem(frame, kViewId);
  switch (message) {
    case WM_SIZE:
      if (view && wParam != SIZE_MINIMIZED) MoveWindow(view, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      break;
    case WM_SETFOCUS:
      if (view) SetFocus(view);
      return 0;
    case WM_CLOSE:
      // A bound view may keep the window open (a changed look not saved, a covering viewer).
      if (view && SendMessageA(view, TVM_GET_TABLE_LINK, 0, 0) && !SendMessageA(view, TVM_CLOSE_REQUEST, WM_CLOSE, 0))
        return 0;
      break;
    case WM_MDIACTIVATE:
    case WM_ACTIVATE:
      if (view) SendMessageA(view, WM_ACTIVATE, lParam == LPARAM(frame) ? WA_ACTIVE : WA_INACTIVE, 0);
      break;
    default: break;
  }
  return DefMDIChildProcA(frame, message, wParam, lParam);
}

bool RegisterFrame() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = FrameProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kFrameClass;
  registered = RegisterClassA(&wc) != 0;
  return registered;
}

}  // namespace

bool IsTableName(const std::string& name) {
  return name.size() > 3 && lstrcmpiA(name.c_str() + name.size() - 3, ".DB") == 0;
}

HWND OpenTableWindow(DesktopRecord& d, const std::string& table) {
  if (!d.mdiClient || !RegisterFrame() || !RegisterTableViewWindowClasses()) return nullptr;
  std::string title = table.substr(table.find_last_of("\\/:") + 1);
  MDICREATESTRUCTA create{};
  create.szClass = kFrameClass;
  create.szTitle = title.c_str();
  create.x = create.y = create.cx = create.cy = CW_USEDEFAULT;
  create.style = WS_VISIBLE | WS_OVERLAPPEDWINDOW;
  HWND frame = (HWND)SendMessageA(d.mdiClient, WM_MDICREATE, 0, (LPARAM)&create);
  if (!frame) return nullptr;
  RECT r;
  GetClientRect(frame, &r);
  HWND view = CreateWindowExA(0, TABLEGRID_CLASS, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | TV_STYLE_WINDOW,
                              0, 0, r.right, r.bottom, frame, (HMENU)(INT_PTR)kViewId, nullptr, nullptr);
  TableViewBind bind{};
  bind.kind = 0;
  bind.tableName = table.c_str();
  bind.askPassword = 1;
  if (!view || SendMessageA(view, TVM_BIND, (WPARAM)d.window, (LPARAM)&bind) != 0) {
    SendMessageA(d.mdiClient, WM_MDIDESTROY, (WPARAM)frame, 0);
    return nullptr;
  }
  SetFocus(view);
  return frame;
}

}  // namespace deskrun
