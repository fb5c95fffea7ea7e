// Confirmation of record deletion, and filling a desktop catalogue item for a file name.
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "zqe/zqe.h"

namespace {

const UINT kConfirmDialog = 24952;
const int kConfirmText = 7101;
const UINT kConfirmString = 10096;
const LPARAM kDeleteHelpTopic = 98;

struct ConfirmContext {
  HWND desktop;
  hZqeCur cursor;
};

INT_PTR CALLBACK ConfirmProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* context = reinterpret_cast<const ConfirmContext*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetDlgItemTextA(dialog, kConfirmText, GetRCString(nullptr, kConfirmString));
      // The caption is the table's name, which the engine keeps in the OEM code page.
      ZqeCursorProps props;
      std::memset(&props, 0, sizeof props);
      if (ZqeGetCursorProps(context->cursor, &props) == ZQE_OK) {
        props.tableName[sizeof props.tableName - 1] = 0;
        char caption[sizeof props.tableName];
        OemToCharA(props.tableName, caption);
        SetWindowTextA(dialog, caption);
      }
      CenterWindow(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: EndDialog(dialog, 1); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDHELP: {
          const auto* context = reinterpret_cast<const ConfirmContext*>(GetWindowLongPtrA(dialog, DWLP_USER));
          if (context) SendMessageA(context->desktop, WM_DOHELP, 0, kDeleteHelpTopic);
          return TRUE;
        }
      }
      break;
  }
  return FALSE;
}

}  // namespace

SRVAPI LONG ConfirmDelMsg(LONG ignored, HWND desktop, hZqeCur cursor) {
  LPSTR value = coresvc::ReadDesktopSetting(desktop, "Properties", "ConfirmRecordDelete");
  if (!value) return 1;
  bool ask = lstrcmpiA(value, "False") != 0;
  fastfree(value);
  if (!ask) return 1;
  // Not built: the database sessions, to which the window that owns dialogs for the desktop
  // belongs; the desktop owns the dialog meanwhile.
  ConfirmContext context{desktop, cursor};
  return static_cast<LONG>(APdialogBoxParam(nullptr, MAKEINTRESOURCEA(kConfirmDialog), desktop, ConfirmProc,
                                            reinterpret_cast<LPARAM>(&context)));
}

SRVAPI DWORD ConfirmDeleteRecord(HWND desktop, hZqeCur cursor, BYTE* record) {
  if (!ConfirmDelMsg(0, desktop, cursor)) return SRVERR_USER_CANCEL;
  return ZqeDeleteRecord(cursor, record);
}

SRVAPI ProjCatItem* InitCatItem(HWND window, ProjCatItem* item, LPCSTR name) {
  if (item)
    std::memset(item, 0, sizeof *item);
  else {
    item = static_cast<ProjCatItem*>(fastmalloc(sizeof(ProjCatItem)));
    if (!item) return nullptr;
    std::memset(item, 0, sizeof *item);
  }
  if (name) {
    // Characters without an OEM form come back replaced, as the engine will store them.
    char oem[sizeof item->name];
    lstrcpynA(item->name, name, sizeof item->name);
    CharToOemA(item->name, oem);
    OemToCharA(oem, item->name);
  }
  // Not built: file objects and their extension lists; the kind stays 0, which the desktop
  // works out from the name itself.
  item->fileObject = 0;
  item->positionFlag = 1;
  item->x = -1;
  return item;
}
