// The desktop's own small dialogs: the run-with-parameters dialog and the private-directory
// dialog.
#include "dialogs.h"

#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/closedlg.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/fsselect.h"
#include "coresvc/apputil.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "coresvc/strutil.h"
#include "coresvc/titles.h"
#include "desktop.h"
#include "directories.h"
#include "win32/dialogs.h"
#include "win32/string.h"
#include "win32/user.h"

namespace deskrun {

namespace {

constexpr int kRunParametersDialog = 14001;
constexpr int kParametersEdit = 13;
constexpr int kHelpButton = 9;
constexpr DWORD kRunParametersHelp = 77;

struct RunParameters {
  std::string fileName;
  std::string* parameters;
};

INT_PTR CALLBACK runParametersProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      auto* p = reinterpret_cast<RunParameters*>(lParam);
      char format[128], caption[512];
      GetWindowTextA(dialog, format, sizeof format);
      wsprintfA(caption, format, p->fileName.c_str());
      SetWindowTextA(dialog, caption);
      SendDlgItemMessageA(dialog, kParametersEdit, EM_LIMITTEXT, 260, 0);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* p = reinterpret_cast<RunParameters*>(GetWindowLongPtrA(dialog, DWLP_USER));
      switch (LOWORD(wParam)) {
        case IDOK: {
          char text[262] = {};
          GetDlgItemTextA(dialog, kParametersEdit, text, sizeof text);
          *p->parameters = text;
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case kHelpButton:
          DoCallHelp(dialog, GetRCString(nullptr, 14036), HELP_CONTEXT, kRunParametersHelp);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

constexpr int kPrivateDirectoryDialog = 14007;
constexpr int kPrivateEdit = 51, kPrivateBrowse = 52;
constexpr DWORD kPrivateDirectoryHelp = 1032;

// OK only while the text names a directory (checked silently).
void enableOk(HWND dialog, DesktopRecord& d) {
  char text[262] = {};
  GetDlgItemTextA(dialog, kPrivateEdit, text, sizeof text);
  std::string copy = text;
  EnableWindow(GetDlgItem(dialog, IDOK), ValidateDirectoryText(d.session, copy, false) != kDirectoryInvalid);
}

INT_PTR CALLBACK privateDirectoryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = reinterpret_cast<DesktopRecord*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      d = reinterpret_cast<DesktopRecord*>(lParam);
      std::string text = d->options ? d->options->privateDirectory : std::string();
      if (text.size() == 2 && text[1] == ':') text += '\\';  // a bare drive
      SendDlgItemMessageA(dialog, kPrivateEdit, EM_LIMITTEXT, 259, 0);
      SetDlgItemTextA(dialog, kPrivateEdit, text.c_str());
      enableOk(dialog, *d);
      return TRUE;
    }
    case kMsgHelpKey:
      if (d && d->help) DoHelp(d->help, kPrivateDirectoryHelp);
      return TRUE;
    case WM_COMMAND:
      if (!d) return FALSE;
      switch (LOWORD(wParam)) {
        case kPrivateEdit:
          if (HIWORD(wParam) == EN_CHANGE) enableOk(dialog, *d);
          return TRUE;
        case kPrivateBrowse: {
          // The directory browser starts at the typed directory and puts its choice back.
          char text[262] = {};
          GetDlgItemTextA(dialog, kPrivateEdit, text, sizeof text);
          if (CommonBrowserDialog(dialog, text, sizeof text)) SetDlgItemTextA(dialog, kPrivateEdit, text);
          return TRUE;
        }
        case IDOK: {
          char text[262] = {};
          GetDlgItemTextA(dialog, kPrivateEdit, text, sizeof text);
          std::string chosen = text;
          int answer = ValidateDirectoryText(d->session, chosen, true, d->window);
          if (answer == kDirectoryCompleted) {
            SetDlgItemTextA(dialog, kPrivateEdit, chosen.c_str());  // the full form; the user looks again
            return TRUE;
          }
          if (answer != kDirectoryValid) return TRUE;
          while (chosen.size() > 3 && chosen.back() == '\\') chosen.pop_back();
          std::string current = d->options ? d->options->privateDirectory : std::string();
          if (!EqualNoCase(chosen, current)) ChangePrivateDirectory(*d, chosen);  // asks the documents
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case kHelpButton:
          if (d->help) DoHelp(d->help, kPrivateDirectoryHelp);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

bool RunWorkingDirectoryBrowser(DesktopRecord& d) {
  std::string current = d.options ? d.options->workingDirectory : std::string();
  // The directory browser for one directory, starting at the working directory's alias.
  char start[262] = ":WORK:";
  char title[] = "Set Working Directory";
  LPSTR names[1] = {nullptr};
  BrowserInfo request{};
  request.owner = d.window;
  request.instance = GetResourceInst();
  request.alias = start;
  request.title = title;
  request.dirMode = 1;
  request.reserved = 1;
  request.nameCount = 1;
  request.names = names;
  const bool chose = MakeBrowser(&request) && request.nameCount >= 1 && names[0];
  char text[262] = {};
  if (chose) lstrcpynA(text, names[0], sizeof text);
  if (names[0]) fastfree(names[0]);
  if (!chose) return false;
  // The choice may be typed as an alias (":NAME:" with or without a rest): the session gives
  // its full path.
  char full[MAX_PATH + 1] = {};
  std::string chosen = d.session && VNMfullPathname(d.session, text, full) == 0 && full[0] ? full : text;
  while (chosen.size() > 3 && chosen.back() == '\\') chosen.pop_back();
  if (EqualNoCase(chosen, current) || ValidateDirectoryText(d.session, chosen, true, d.window) != kDirectoryValid) return false;
  if (!IsGoodWorkDir(chosen.c_str())) {
    Error(GetRCString(nullptr, 14126));  // "The specified directory is locked."
    return false;
  }
  // The warning that the change closes every window, then the documents' own questions.
  if (!CanCloseAll(d.window, 1) || !CloseQuery(d)) return false;
  ChangeWorkingDirectory(d, chosen.c_str(), false);
  return true;
}

bool RunPrivateDirectoryDialog(DesktopRecord& d) {
  // A desktop dialog is up: a close in the meantime waits for its end.
  APInfo* app = d.app ? d.app : AppGetInfo();
  if (app) app->flags |= APF_MODAL;
  INT_PTR answer = DialogBoxParamA(GetResourceInst(), MAKEINTRESOURCEA(kPrivateDirectoryDialog), d.window,
                                   privateDirectoryProc, reinterpret_cast<LPARAM>(&d));
  if (app) {
    app->flags &= ~APF_MODAL;
    if (app->flags & APF_CLOSE_PENDING) {
      app->flags &= ~APF_CLOSE_PENDING;
      if (d.window) PostMessageA(d.window, WM_CLOSE, 0, 0);
    }
  }
  return answer == IDOK;
}

bool AskRunParameters(HWND owner, const std::string& fileName, std::string& parameters) {
  RunParameters p{fileName, &parameters};
  INT_PTR answer = DialogBoxParamA(GetResourceInst(), MAKEINTRESOURCEA(kRunParametersDialog), owner, runParametersProc,
                                   reinterpret_cast<LPARAM>(&p));
  return answer == IDOK;
}

}  // namespace deskrun
