// The module entry of .SQL files: the desktop finds the library by its scan and offers "Run SQL
// File" in the object menu of every .SQL file, so that a double click, a drop, the command line
// and the object menu all run it.
#include <cstring>

#include "coresvc/apputil.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "sqlpad/sqlpad.h"
#include "deskproto/modules.h"
#include "deskproto/messages.h"

namespace sqlpadmodule {

// The module protocol's codes and handshake (the desktop's own header stands above this library).
constexpr UINT kMsgLoadData = WM_LOADDATA;
constexpr UINT kObjectMenuId = 12300;
constexpr UINT kRunSqlFile = 12302;

struct IconRecord {
  HICON icon;
  const char* name;
};
IconRecord gIcons[1] = {{nullptr, "SQL"}};

#pragma pack(push, 1)
struct KindRecord {
  WORD one;
  const char* kind;
};
#pragma pack(pop)

bool IsSqlFile(const char* file) {
  if (!file) return false;
  const char* dot = std::strrchr(file, '.');
  const char* sep = std::strrchr(file, '\\');
  return dot && (!sep || dot > sep) && lstrcmpiA(dot + 1, "SQL") == 0;
}

// A saved SQL document's window: a hidden MDI child of the window class the SQL editor's windows
// use (class 4 of the class table), given the document's data. Without that class nothing is made.
LRESULT Restore(HWND window, LPARAM reference) {
  LPCSTR name = QueryClassName(4);
  if (!window || !name) return 0;
  MDICREATESTRUCTA create{};
  create.szClass = name;
  create.szTitle = "";
  create.hOwner = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
  create.x = create.y = -100;
  create.cx = create.cy = 90;
  create.style = 0x56CF0000;
  auto child = reinterpret_cast<HWND>(SendMessageA(window, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
  if (!child) return 0;
  ShowWindow(child, SW_HIDE);
  if (reference)
    SendMessageA(child, kMsgLoadData, 0, LPARAM(*reinterpret_cast<const DWORD*>(reference)));
  return reinterpret_cast<LRESULT>(child);
}

}  // namespace sqlpadmodule

using namespace sqlpadmodule;

extern "C" SQLPADAPI LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM wParam, LPARAM lParam) {
  switch (code) {
    case DRIFTAL_START:
      if (!gIcons[0].icon) gIcons[0].icon = APloadIcon(1, MAKEINTRESOURCEA(12001));
      SqlRegisterDocumentActions(true);
      return DRIFTAL_HANDSHAKE;
    case DRIFTAL_STOP: SqlRegisterDocumentActions(false); return 0;
    case DRIFTAL_OBJECT_MENU:
      return IsSqlFile(reinterpret_cast<const char*>(lParam)) ? reinterpret_cast<LRESULT>(coresvc::ResourcePopupMenu(kObjectMenuId)) : 0;
    case DRIFTAL_RUN_COMMAND:
      // "&Open SQL File in editor" and "in VQB" (12301, 12303) have no editor in this edition.
      if (wParam == kRunSqlFile) CreateSQLTable(desktop, reinterpret_cast<LPCSTR>(lParam));
      return 0;
    case DRIFTAL_ICONS: return wParam == 0 ? 1 : reinterpret_cast<LRESULT>(gIcons);
    case DRIFTAL_NEW_MENU:
      // The module's New menu is not in the resource library: no menu; the New SQL dialog runs.
      return wParam == 0 ? reinterpret_cast<LRESULT>(APloadMenu(nullptr, MAKEINTRESOURCEA(12400))) : SqlNewDialog(desktop);
    case DRIFTAL_CLAIMS_KIND_TOO:
    case DRIFTAL_CLAIMS_KIND: {
      const auto* record = reinterpret_cast<const KindRecord*>(lParam);
      return record && record->kind && lstrcmpiA(record->kind, "SQL") == 0 ? 1 : 0;
    }
    case DRIFTAL_OPEN_MENU:
      // No Open menu in the resource library; a request to open the kind's files runs the (empty)
      // list.
      return wParam == 0 ? reinterpret_cast<LRESULT>(APloadMenu(nullptr, MAKEINTRESOURCEA(12500))) : 1;
    case DRIFTAL_RESTORE_WINDOW: return Restore(desktop, lParam);
    default: return 0;
  }
}
