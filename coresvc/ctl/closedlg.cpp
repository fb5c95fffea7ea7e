// The questions around documents: whether a change of the working or private directory may
// close every desktop window, and a one-line text asked of the user.
#include <windows.h>

#include <cstring>
#include <string>

#include "coresvc/apputil.h"
#include "coresvc/appinfo.h"
#include "coresvc/closedlg.h"
#include "coresvc/fastmem.h"
#include "coresvc/forms.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"

namespace {

constexpr UINT kSureCaption = 25003, kPrivateWarning = 25004, kWorkingWarning = 25005;
constexpr WORD kUserStringDialog = 24950;
constexpr int kEdit = 7101, kTitle = 7102, kPrompt = 7103;

struct Search {
  HWND viewer;
  HWND other;
};

LONG FirstOther(HWND window, LONG_PTR user) {
  auto* s = reinterpret_cast<Search*>(user);
  if (window == s->viewer) return 0;
  s->other = window;
  return 1;
}

struct UserString {
  DWORD maximum;
  std::string title, prompt, text;
};

INT_PTR CALLBACK UserStringProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* r = reinterpret_cast<UserString*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      r = reinterpret_cast<UserString*>(lParam);
      CenterWindow(dialog);
      SetDlgItemTextA(dialog, kTitle, r->title.c_str());
      SetDlgItemTextA(dialog, kPrompt, r->prompt.c_str());
      SetDlgItemTextA(dialog, kEdit, r->text.c_str());
      SendDlgItemMessageA(dialog, kEdit, EM_LIMITTEXT, r->maximum, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // Up to the maximum the caller asked for.
        std::string text(r->maximum + 1, '\0');
        GetDlgItemTextA(dialog, kEdit, text.data(), int(r->maximum + 1));
        r->text = text.c_str();
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

SRVAPI LONG CanCloseAll(HWND window, LONG working) {
  HWND desktop = GetDesktop(window);
  if (!desktop) desktop = AppGetDesktop();
  if (!desktop) return 1;
  HWND client = nullptr;
  SendMessageA(desktop, WM_GETDESKINFO, DESKINFO_MDICLIENT, (LPARAM)&client);
  if (!client) client = AppGetDesktopClient();
  if (!client || !SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) return 1;
  ProjVal read = {"Properties", "WarnOnDirectoryChange", nullptr, 0};
  if (SendMessageA(desktop, WM_GETPROJVAL, 0, reinterpret_cast<LPARAM>(&read)) && read.value) {
    bool off = lstrcmpiA(read.value, "False") == 0;
    fastfree(read.value);
    if (off) return 1;
  }
  Search s = {nullptr, nullptr};
  for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[64] = {}, title[64] = {};
    GetClassNameA(child, cls, sizeof cls);
    GetWindowTextA(child, title, sizeof title);
    if (std::strcmp(cls, "TVProjectViewerForm") == 0 && std::strcmp(title, "Project Viewer") == 0) s.viewer = child;
  }
  APenumChildWindows(desktop, FirstOther, reinterpret_cast<LONG_PTR>(&s));
  if (!s.other) return 1;
  std::string caption = GetRCString(nullptr, kSureCaption);
  std::string text = GetRCString(nullptr, working ? kWorkingWarning : kPrivateWarning);
  return MessageBoxA(window, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK ? 1 : 0;
}

SRVAPI LONG GetUserString(HWND owner, LPCSTR title, LPCSTR prompt, LPSTR text, DWORD maximum) {
  if (!text) return 0;
  UserString r{maximum, title ? title : "", prompt ? prompt : "", text};
  INT_PTR answer = DialogBoxParamA(GetResourceInst(), MAKEINTRESOURCEA(kUserStringDialog), owner, UserStringProc,
                                   reinterpret_cast<LPARAM>(&r));
  if (answer != 1) return 0;
  std::memcpy(text, r.text.c_str(), r.text.size() + 1);
  return 1;
}
