// The prompts of the database services: the "Database Information" dialog for the user
// information of a server alias, the "Enter Password(s)" dialog for table passwords, the
// table-in-use message, and the choice of the window that owns these dialogs.
#include "dbprompt.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/dbconfig.h"
#include "dbengine.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/forms.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"

using coresvc::db::CopyText;
using coresvc::db::Engine;
using coresvc::db::SameText;
using coresvc::db::Wipe;

namespace csdbprompt {

const UINT kTransTemplate = 24598, kTransOperations = 24750, kPasswordFor = 24594, kRowNames = 24700;
const LPARAM kUserHelp = 9, kPasswordHelp = 1;
const int kRows = 4;

std::string Load(UINT id, int max) {
  char text[256] = "";
  APloadStringA(nullptr, id, text, max + 1 < int(sizeof text) ? max + 1 : int(sizeof text));
  return text;
}

void Help(HWND desktop, LPARAM context) {
  if (desktop) SendMessageA(desktop, WM_DOHELP, 0, context);
}

// Answers the idle notice of a dialog with the help key while F1 is held down.
void HelpKeyOnIdle(WPARAM wParam, LPARAM lParam) {
  if (wParam == 0 && (GetKeyState(VK_F1) & 0x8000)) PostMessageA(reinterpret_cast<HWND>(lParam), WM_HELPKEY, 0, 0);
}

WORD PasswordCall(VNMSession* s, LPCSTR text, bool add) {
  if (!text || !text[0]) return 0;
  VNMsetCurrSession(s);
  char copy[32], converted[64];
  CopyText(copy, text, 31);
  hZqeLd ld = 0;
  Engine().defaultLd(&ld);
  VNMansiToOemLd(copy, converted, ld);
  WORD r = add ? Engine().addPassword(converted) : Engine().dropPassword(converted);
  Wipe(copy, sizeof copy);
  Wipe(converted, sizeof converted);
  return r;
}

// ---- Database Information ----------------------------------------------------------------------

struct UserRequest {
  VNMSession* session;
  LPCSTR alias;
  LONG* count;
  ZqeFieldDesc* descs;
  BYTE* values;
  LPSTR password;
  LONG passwordShown;
  LONG rowParam[kRows];  // the parameter each row shows
};

void MoveOnto(HWND dialog, int control, int place) {
  HWND c = GetDlgItem(dialog, control), p = GetDlgItem(dialog, place);
  if (!c || !p) return;
  RECT cr, pr;
  GetWindowRect(c, &cr);
  GetWindowRect(p, &pr);
  POINT at = {pr.left, pr.top};
  ScreenToClient(dialog, &at);
  MoveWindow(c, at.x, at.y, cr.right - cr.left, cr.bottom - cr.top, TRUE);
}

INT_PTR CALLBACK UserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  UserRequest* r = reinterpret_cast<UserRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      r = reinterpret_cast<UserRequest*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      CenterWindow(dialog);
      SetDlgItemTextA(dialog, IDC_VNM_ALIAS, r->alias);
      std::string wanted[3] = {Load(kRowNames, 31), Load(kRowNames + 1, 31), Load(kRowNames + 2, 31)};
      int rows = 0;
      LONG look = *r->count < 3 ? *r->count : 3;
      for (LONG i = 0; i < look && r->descs; i++) {
        char name[33];
        CopyText(name, r->descs[i].name, 31);
        bool shown = false;
        for (const std::string& w : wanted) shown = shown || SameText(name, w.c_str());
        if (!shown) continue;
        std::string label = std::string(name) + ":";
        SetDlgItemTextA(dialog, IDC_VNM_ROWLABEL + rows, label.c_str());
        std::string value(reinterpret_cast<char*>(r->values + r->descs[i].offset),
                          strnlen(reinterpret_cast<char*>(r->values + r->descs[i].offset), r->descs[i].length));
        SetDlgItemTextA(dialog, IDC_VNM_ROWEDIT + rows, value.c_str());
        r->rowParam[rows++] = i;
      }
      *r->count = rows;
      HWND focus = nullptr;
      if (r->password) {
        if (rows < kRows) {
          MoveOnto(dialog, IDC_VNM_PASSLABEL, IDC_VNM_ROWLABEL + rows);
          MoveOnto(dialog, IDC_VNM_PASSEDIT, IDC_VNM_ROWEDIT + rows);
        }
        SetDlgItemTextA(dialog, IDC_VNM_PASSEDIT, "");
        r->passwordShown = 1;
        focus = GetDlgItem(dialog, IDC_VNM_PASSEDIT);
      } else {
        ShowWindow(GetDlgItem(dialog, IDC_VNM_PASSLABEL), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, IDC_VNM_PASSEDIT), SW_HIDE);
      }
      for (int row = 0; row < kRows; row++) {
        int show = row < rows ? SW_SHOW : SW_HIDE;
        ShowWindow(GetDlgItem(dialog, IDC_VNM_ROWLABEL + row), show);
        ShowWindow(GetDlgItem(dialog, IDC_VNM_ROWEDIT + row), show);
      }
      if (focus) {
        SetFocus(focus);
        return FALSE;
      }
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          for (LONG row = 0; row < *r->count; row++) {
            const ZqeFieldDesc& d = r->descs[r->rowParam[row]];
            char text[256] = "";
            GetDlgItemTextA(dialog, IDC_VNM_ROWEDIT + int(row), text, sizeof text);
            std::memset(r->values + d.offset, 0, d.length);
            CopyText(reinterpret_cast<char*>(r->values + d.offset), text, d.length ? size_t(d.length - 1) : 0);
          }
          if (r->passwordShown) {
            char text[64] = "";
            GetDlgItemTextA(dialog, IDC_VNM_PASSEDIT, text, 31);
            CopyText(r->password, text, 30);
            Wipe(text, sizeof text);
            SetDlgItemTextA(dialog, IDC_VNM_PASSEDIT, "");
          }
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          if (r && r->passwordShown) SetDlgItemTextA(dialog, IDC_VNM_PASSEDIT, "");
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_VNM_HELP: Help(r ? r->session->desktop : nullptr, kUserHelp); return TRUE;
      }
      break;
    case WM_HELPKEY: Help(r ? r->session->desktop : nullptr, kUserHelp); return TRUE;
    case WM_ENTERIDLE: HelpKeyOnIdle(wParam, lParam); break;
  }
  return FALSE;
}

// ---- Enter Password(s) -------------------------------------------------------------------------

struct PasswordRequest {
  VNMSession* session;
  LPCSTR table;
  LONG wasDisabled;
};

// Takes the edit's text, hands it on, and clears the edit.
void TakePassword(HWND dialog, VNMSession* s, int how) {
  char text[40] = "";
  GetDlgItemTextA(dialog, IDC_VNM_PWEDIT, text, 33);
  if (how == 0) VNMaddPassword(s, text);
  if (how == 1) VNMdropPassword(s, text);
  Wipe(text, sizeof text);
  SetDlgItemTextA(dialog, IDC_VNM_PWEDIT, "");
}

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  PasswordRequest* r = reinterpret_cast<PasswordRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      r = reinterpret_cast<PasswordRequest*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      CenterWindow(dialog);
      SendDlgItemMessageA(dialog, IDC_VNM_PWEDIT, EM_LIMITTEXT, 32, 0);
      if (r->table && r->table[0]) {
        std::string templ = Load(kPasswordFor, 100);
        char label[400];
        std::snprintf(label, sizeof label, templ.c_str(), GetFileName(r->table));
        SetDlgItemTextA(dialog, IDC_VNM_PWLABEL, label);
      }
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_VNM_PWADD:
        case IDC_VNM_PWREMOVE:
          TakePassword(dialog, r->session, LOWORD(wParam) == IDC_VNM_PWADD ? 0 : 1);
          SetFocus(GetDlgItem(dialog, IDC_VNM_PWEDIT));
          return TRUE;
        case IDC_VNM_PWREMOVEALL:
          VNMdropAllPasswords(r->session);
          SetDlgItemTextA(dialog, IDC_VNM_PWEDIT, "");
          SetFocus(GetDlgItem(dialog, IDC_VNM_PWEDIT));
          return TRUE;
        case IDOK:
          TakePassword(dialog, r->session, 0);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          SetDlgItemTextA(dialog, IDC_VNM_PWEDIT, "");
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_VNM_HELP: Help(r ? r->session->desktop : nullptr, kPasswordHelp); return TRUE;
      }
      break;
    case WM_HELPKEY: Help(r ? r->session->desktop : nullptr, kPasswordHelp); return TRUE;
    case WM_ENTERIDLE: HelpKeyOnIdle(wParam, lParam); break;
  }
  return FALSE;
}

}  // namespace csdbprompt

SRVAPI WORD VNMlogTransError(HWND window, const VNMTransRequest* request, HWND user) {
  APInfo* app = AppGetInfo();
  OpenErrorStack(app);
  char title[256] = "";
  if (user) GetWindowTextA(user, title, sizeof title);
  std::string templ = csdbprompt::Load(csdbprompt::kTransTemplate, 100);
  LONG op = request ? request->operation : -1;
  std::string operation = op >= 0 && op <= 5 ? csdbprompt::Load(csdbprompt::kTransOperations + UINT(op), 50) : "";
  char text[512];
  std::snprintf(text, sizeof text, templ.c_str(), operation.c_str(), request && request->table ? request->table : "",
                title);
  if (app) LogErrorStackString(app, VNM_TABLE_IN_USE, 1, text);
  CloseErrorStack(app);
  (void)window;
  return VNM_TABLE_IN_USE;
}

SRVAPI LONG VNMaskUser(VNMSession* s, LPCSTR alias, LONG* count, ZqeFieldDesc** descs, BYTE** values, LPSTR password) {
  if (!s || !count || !descs || !values) return 0;
  if (!*descs) *descs = static_cast<ZqeFieldDesc*>(fastmalloc(VNM_PARAM_MAX * sizeof(ZqeFieldDesc)));
  if (!*values) *values = static_cast<BYTE*>(fastmalloc(VNM_PARAM_MAX * VNM_PARAM_VALUE));
  if (!*descs || !*values) return 0;
  std::memset(*descs, 0, VNM_PARAM_MAX * sizeof(ZqeFieldDesc));
  std::memset(*values, 0, VNM_PARAM_MAX * VNM_PARAM_VALUE);
  char oem[33];
  CopyText(oem, alias ? alias : "", 31);
  VNMansiToOem(oem, oem);
  WORD n = 0;
  if (Engine().databaseOptParams(ZQE_OPTPARAM_DBOPEN, oem, &n, *descs, *values) != ZQE_OK) {
    if (!password) return 0;
    n = 0;
  }
  *count = n;
  csdbprompt::UserRequest request = {s, alias ? alias : "", count, *descs, *values, password, 0, {}};
  INT_PTR answer = APdialogBoxParam(nullptr, MAKEINTRESOURCEA(IDD_VNM_DBINFO), VNMgetFocusWindow(s->desktop), csdbprompt::UserProc,
                                    reinterpret_cast<LPARAM>(&request));
  if (answer == 1) {
    VNMAlias* a = VNMfindDB(s, alias);
    if (a) VNMupdateCfgInfo(s, a);
  }
  if (s->desktop) APupdateWindow(s->desktop);
  return answer == 1 ? 1 : 0;
}

SRVAPI LONG VNMaskPassword(VNMSession* s, LPCSTR table) {
  if (!s) return 0;
  HWND desktop = s->desktop;
  LONG wasDisabled = desktop && !IsWindowEnabled(desktop) ? 1 : 0;
  if (desktop) EnableWindow(desktop, FALSE);
  csdbprompt::PasswordRequest request = {s, table, wasDisabled};
  INT_PTR answer = APdialogBoxParam(nullptr, MAKEINTRESOURCEA(IDD_VNM_PASSWORDS), VNMgetFocusWindow(desktop),
                                    csdbprompt::PasswordProc, reinterpret_cast<LPARAM>(&request));
  if (desktop && !wasDisabled) EnableWindow(desktop, TRUE);
  return answer == 1 ? 1 : 0;
}

SRVAPI WORD VNMaddPassword(VNMSession* s, LPCSTR text) {
  if (!s) return VNM_INVALID_ARGUMENT;
  WORD r = csdbprompt::PasswordCall(s, text, true);
  APInfo* app = AppGetInfo();
  if (r && app) LogErrorStack(app, r, 1);
  return r;
}

SRVAPI WORD VNMdropPassword(VNMSession* s, LPCSTR text) {
  if (!s) return VNM_INVALID_ARGUMENT;
  return csdbprompt::PasswordCall(s, text, false);
}

SRVAPI WORD VNMdropAllPasswords(VNMSession* s) {
  if (!s) return VNM_INVALID_ARGUMENT;
  VNMsetCurrSession(s);
  return Engine().dropPassword(nullptr);
}

SRVAPI HWND VNMgetFocusWindow(HWND window) {
  HWND desktop = APgetDesktop(window);
  if (!IsWindow(desktop)) return window;
  APInfo* app = AppGetInfo();
  if (app && app->oleServerState && IsWindow(app->hwndOleServerParent)) return app->hwndOleServerParent;
  HWND focus = GetFocus();
  if (!IsWindow(focus) || APgetDesktop(focus) != window) return window;
  HWND popup = nullptr;
  for (HWND w = focus; w; w = GetParent(w))
    if (GetWindowLongA(w, GWL_STYLE) & WS_POPUP) {
      popup = w;
      break;
    }
  if (!popup) return focus;
  return APgetForm(focus) && APhasFocus(focus) ? focus : popup;
}

namespace coresvc::db {

bool AskTablePassword(VNMSession* session, LPCSTR table) { return VNMaskPassword(session, table) == 1; }

bool AskUser(VNMSession* session, VNMAlias* alias) {
  if (!session || !alias) return false;
  char password[32] = "";
  LONG count = alias->paramCount;
  ZqeFieldDesc* descs = nullptr;
  BYTE* values = nullptr;
  bool ok = VNMaskUser(session, alias->desc.name, &count, &descs, &values, password) == 1;
  if (ok) {
    // The shown parameters go back into the record; the password waits for the open.
    for (LONG i = 0; i < alias->paramCount && alias->paramDescs; i++) {
      char name[33], value[VNM_PARAM_VALUE + 1];
      CopyText(name, alias->paramDescs[i].name, 31);
      if (VNMgetNamedParam(descs, values, VNM_PARAM_MAX, name, value, VNM_PARAM_VALUE - 1) >= 0)
        VNMputNamedParam(alias->paramDescs, alias->paramValues, alias->paramCount, name, value);
    }
    if (password[0]) VNMsetDBPassword(session, alias->desc.name, password);
  }
  Wipe(password, sizeof password);
  fastfree(descs);
  fastfree(values);
  return ok;
}

}  // namespace coresvc::db
