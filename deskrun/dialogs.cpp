#include "dialogs.h"

#include <cstring>

#include "coresvc/apputil.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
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
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case kHelpButton:
          DoCallHelp(dialog, GetRCString(nullptr, 14036), HELP_CONTEXT, kRunParametersHelp);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace

bool AskRunParameters(HWND owner, const std::string& fileName, std::string& parameters) {
  RunParameters p{fileName, &parameters};
  INT_PTR answer = DialogBoxParamA(GetResourceInst(), MAKEINTRESOURCEA(kRunParametersDialog), owner,
                                   runParametersProc, reinterpret_cast<LPARAM>(&p));
  return answer == IDOK;
}

}  // namespace deskrun
