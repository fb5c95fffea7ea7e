// The desktop's insert-object dialog: the registry's insertable classes in a list; the chosen
// class goes back to the Ole value as a new object of its class id.
#include "oleinsert.h"

#include <algorithm>

#include "win32/dialogs.h"
#include "win32/dlgtemplate.h"
#include "win32/oleauto.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace deskrun {

namespace {

constexpr WORD kClassList = 101;

bool hasSubkey(HKEY k, const char* name) {
  HKEY sub = nullptr;
  if (RegOpenKeyExA(k, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) return false;
  RegCloseKey(sub);
  return true;
}

struct Choice {
  std::vector<InsertableClass> classes;
  int chosen = -1;
};

// The list's selection as the choice; false (with a beep) when nothing is selected.
bool choose(HWND dialog, Choice& c) {
  const LRESULT at = SendDlgItemMessageA(dialog, kClassList, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR) {
    MessageBeep(MB_OK);
    return false;
  }
  c.chosen = int(SendDlgItemMessageA(dialog, kClassList, LB_GETITEMDATA, WPARAM(at), 0));
  return true;
}

INT_PTR CALLBACK insertProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<Choice*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      c = reinterpret_cast<Choice*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetWindowTextA(dialog, "Insert Object");
      for (std::size_t i = 0; i < c->classes.size(); ++i) {
        const LRESULT at = SendDlgItemMessageA(dialog, kClassList, LB_ADDSTRING, 0,
                                               reinterpret_cast<LPARAM>(c->classes[i].name.c_str()));
        if (at >= 0) SendDlgItemMessageA(dialog, kClassList, LB_SETITEMDATA, WPARAM(at), LPARAM(i));
      }
      if (!c->classes.empty()) SendDlgItemMessageA(dialog, kClassList, LB_SETCURSEL, 0, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == kClassList && HIWORD(wParam) == LBN_DBLCLK)) {
        if (c && choose(dialog, *c)) EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

std::vector<InsertableClass> InsertableClasses() {
  std::vector<InsertableClass> out;
  HKEY classes = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS) return out;
  char name[260];
  for (DWORD i = 0; RegEnumKeyA(classes, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(classes, name, 0, KEY_READ, &k) != ERROR_SUCCESS) continue;
    char description[260] = "";
    LONG size = sizeof description;
    const bool listed = hasSubkey(k, "Insertable") && !hasSubkey(k, "NotInsertable") &&
                        RegQueryValueA(k, nullptr, description, &size) == ERROR_SUCCESS;
    RegCloseKey(k);
    description[sizeof description - 1] = 0;
    if (!listed || !description[0]) continue;
    WCHAR wide[64] = {};
    CLSID id{};
    if (!MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 64) || FAILED(CLSIDFromString(wide, &id))) continue;
    out.push_back({description, id});
  }
  RegCloseKey(classes);
  std::stable_sort(out.begin(), out.end(),
                   [](const InsertableClass& a, const InsertableClass& b) { return a.name < b.name; });
  return out;
}

int RunOleInsertDialog(kelOleCreation* creation) {
  Choice c;
  c.classes = InsertableClasses();
  vrplat::dialogs::TemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 220, 120);
  t.Item(vrplat::dialogs::atoms::kStatic, "Object &Type:", 0xFFFF, SS_LEFT, 7, 7, 150, 8);
  t.Item(vrplat::dialogs::atoms::kListBox, "", kClassList,
         WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 7, 18, 150, 95);
  t.Item(vrplat::dialogs::atoms::kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 165, 18, 48, 14);
  t.Item(vrplat::dialogs::atoms::kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 165, 36, 48, 14);
  const INT_PTR answer = DialogBoxIndirectParamA(nullptr, t.Done(), GetActiveWindow(), insertProc,
                                                 reinterpret_cast<LPARAM>(&c));
  if (answer == IDCANCEL) return 1;
  if (answer != IDOK || c.chosen < 0 || !creation) return -1;
  // The class id stays for the Ole value to create the object after the dialog has gone.
  static CLSID chosen;
  chosen = c.classes[std::size_t(c.chosen)].id;
  creation->embed = 1;
  creation->source = 3;
  creation->zero = 0;
  creation->storage = nullptr;
  creation->what = &chosen;
  return 0;
}

void RegisterOleInsertDialog() { kelSetOleInsertDialog(&RunOleInsertDialog); }

}  // namespace deskrun
