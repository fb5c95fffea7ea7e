// Table windows of the desktop: an MDI child frame whose client is a table view bound to the
// table the user opened.
#include "tableview.h"

#include "coresvc/apputil.h"
#include "coresvc/fsselect.h"
#include "coresvc/resload.h"
#include "deskrun/deskmsg.h"
#include "appmodes.h"
#include "desktop.h"
#include "tablegrid/tablegrid.h"
#include "deskproto/messages.h"

namespace deskrun {

namespace {

constexpr int kViewId = 1;

// The status line of an active table window: the record pane and three state panes (the mode,
// "Locked ", the view), as wide as their texts, so that the view's texts have their panes.
void FormatStatus(HWND desktop) {
  LONG widths[3] = {1, 1, 1};
  const UINT texts[2] = {10163, 10164};
  for (int i = 0; i < 2; ++i) {
    char text[64] = {};
    widths[i] = LONG(APloadStringA(nullptr, texts[i], text, sizeof text)) + 1;
  }
  SendMessageA(desktop, WM_STATUSFORMAT, 3, reinterpret_cast<LPARAM>(widths));
}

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
    case WM_QUERYENDSESSION:
    case WM_CLOSEALL:
      // Asked before the desktop closes anything: a refusal (Cancel on the look's question)
      // keeps every window open.
      if (view && SendMessageA(view, TVM_GET_TABLE_LINK, 0, 0)) return SendMessageA(view, TVM_CLOSE_REQUEST, message, 0);
      return 1;
    case WM_MDIACTIVATE:
    case WM_ACTIVATE: {
      const bool active = lParam == LPARAM(frame);
      if (active)
        if (HWND desktop = AppGetDesktop()) FormatStatus(desktop);
      // The grid takes the frame's MDI activation as its own (it tells the desktop of it); a
      // plain activation stays a plain one.
      if (view && message == WM_MDIACTIVATE)
        SendMessageA(view, WM_MDIACTIVATE, wParam, lParam);
      else if (view)
        SendMessageA(view, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
      // The desktop's commands, toolbars and menu follow the table window while it is active.
      if (active)
        if (HWND desktop = AppGetDesktop()) {
          SendMessageA(desktop, kMsgSetAppMode, 0, kAppModeTableData);
          SendMessageA(desktop, kMsgChangeMenu, 0, 0);
        }
      break;
    }
    case kMsgMenuCommand:
    case TV_MENU_COMMAND_IF:
    case WM_INITMENU:
      // The desktop's menu and toolbar commands, and its menu about to open, are the grid's.
      return view ? SendMessageA(view, message, wParam, lParam) : 0;
    default: break;
  }
  return DefMDIChildProcA(frame, message, wParam, lParam);
}

// The frame's class name, registered on first use; null when it cannot be.
const char* FrameClass() {
  StoreClassInfo(kTableWindowClass, FrameProc, 0, nullptr, 0, WORD(ULONG_PTR(IDC_ARROW)), -1, 0);
  return QueryClassName(kTableWindowClass);
}

}  // namespace

HWND TableViewOf(HWND tableWindow) {
  return tableWindow && QueryClass(tableWindow) == kTableWindowClass ? GetDlgItem(tableWindow, kViewId) : nullptr;
}

bool IsTableName(const std::string& name) {
  return name.size() > 3 && lstrcmpiA(name.c_str() + name.size() - 3, ".DB") == 0;
}

HWND OpenTableWindow(DesktopRecord& d, const std::string& table) {
  const char* frameClass = FrameClass();
  if (!d.mdiClient || !frameClass || !RegisterTableViewWindowClasses()) return nullptr;
  std::string title = table.substr(table.find_last_of("\\/:") + 1);
  MDICREATESTRUCTA create{};
  create.szClass = frameClass;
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
  // The frame became the active child before its grid was bound: the grid takes that
  // activation now.
  if (reinterpret_cast<HWND>(SendMessageA(d.mdiClient, WM_MDIGETACTIVE, 0, 0)) == frame)
    SendMessageA(view, WM_MDIACTIVATE, 0, reinterpret_cast<LPARAM>(frame));
  return frame;
}

LRESULT OpenTableFromDialog(HWND desktop) {
  DesktopRecord* d = RecordOf(desktop);
  if (!d) return 0;
  char name[FS_NAME_MAX + 1] = "";
  OpenTableDialog(desktop, name, 0);
  if (!name[0]) return 0;
  return OpenTableWindow(*d, name) ? 1 : 0;
}

}  // namespace deskrun
