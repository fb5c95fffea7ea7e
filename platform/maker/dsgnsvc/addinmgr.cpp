// The add-in manager dialog: the add-in libraries of the desktop's list, with buttons to
// register another one (the application does that and the list is read again), to take one
// out of the list, and to ask for help. The list object it is given holds the dialog's entries;
// when the user changed them and leaves with OK, the application is told so that it can write
// them back.
#include <windows.h>

#include <string>
#include <vector>

#include "maker/dsgnsvc.h"
#include "maker/tlvctl90.h"

namespace {

constexpr WORD kList = 100, kRegister = 101, kRemove = 102, kHelp = 103;

struct ManagerState {
  DSLibraryList* libraries;
  DSStringList* list;
  DSAddinManagerCallback callback;
  bool edited = false;
  std::vector<std::string> removed;  // taken out of the list by the user
};

// The libraries the application has loaded that the list does not hold yet (and the user did
// not take out) join it; then the list box shows the list.
void ReadLibraries(ManagerState* s) {
  const int count = s->libraries ? s->libraries->GetCount() : 0;
  for (int i = 0; i < count; ++i) {
    LPCSTR name = s->libraries->GetNameAt(i);
    if (!name || s->list->Find(name) >= 0) continue;
    bool out = false;
    for (const std::string& r : s->removed) out = out || r == name;
    if (!out) s->list->Add(name);
  }
}
void FillBox(HWND dialog, ManagerState* s) {
  HWND box = GetDlgItem(dialog, kList);
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < s->list->GetCount(); ++i)
    SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s->list->GetAt(i)));
  if (s->list->GetCount() > 0) SendMessageA(box, LB_SETCURSEL, 0, 0);
  EnableWindow(GetDlgItem(dialog, kRemove), s->list->GetCount() > 0);
}

INT_PTR CALLBACK ManagerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<ManagerState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      FillBox(dialog, reinterpret_cast<ManagerState*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (!s) return FALSE;
      switch (LOWORD(wParam)) {
        case kRegister:
          // A library registered while the dialog is up joins the application's list and so
          // the dialog's.
          if (s->callback) s->callback(1, dialog);
          ReadLibraries(s);
          FillBox(dialog, s);
          return TRUE;
        case kRemove: {
          const LRESULT at = SendDlgItemMessageA(dialog, kList, LB_GETCURSEL, 0, 0);
          LPCSTR name = at != LB_ERR ? s->list->GetAt(int(at)) : nullptr;
          if (name) s->removed.emplace_back(name);
          if (name && s->list->RemoveAt(int(at))) s->edited = true;
          FillBox(dialog, s);
          return TRUE;
        }
        case kHelp:
          if (s->callback) s->callback(3, dialog);
          return TRUE;
        case IDOK:
          if (s->edited && s->callback) s->callback(2, dialog);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
      }
      return FALSE;
    case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
  }
  return FALSE;
}

}  // namespace

int DSRunAddinManager(void*, DWORD_PTR libraries, DSStringList* list, DSAddinManagerCallback callback) {
  if (!list) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  ManagerState state{reinterpret_cast<DSLibraryList*>(libraries), list, callback};
  list->RemoveAll();
  ReadLibraries(&state);
  HWND owner = GetActiveWindow();
  WDialogTemplate dialog("Add-In Manager", DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 276,
                         130);
  dialog.AddItem(0x0082, "&Add-ins:", 0, 6, 6, 200, 8, 0xFFFF);
  dialog.AddItem(0x0083, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 16, 200, 108, kList);
  dialog.AddItem(0x0080, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 214, 6, 56, 14, IDOK);
  dialog.AddItem(0x0080, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 214, 23, 56, 14, IDCANCEL);
  dialog.AddItem(0x0080, "&Register...", BS_PUSHBUTTON | WS_TABSTOP, 214, 46, 56, 14, kRegister);
  dialog.AddItem(0x0080, "R&emove", BS_PUSHBUTTON | WS_TABSTOP, 214, 63, 56, 14, kRemove);
  dialog.AddItem(0x0080, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 214, 86, 56, 14, kHelp);
  const INT_PTR answer =
      DialogBoxIndirectParamA(nullptr, dialog.Get(), owner, ManagerProc, reinterpret_cast<LPARAM>(&state));
  return answer == IDOK ? 1 : 0;
}
