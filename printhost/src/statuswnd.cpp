// The status window of the print server and its about box.
#include <cstring>

#include "printhost/app.h"
#include "win32/commctrl.h"
#include "win32/dialogs.h"
#include "win32/resource.h"
#include "win32/user.h"

namespace printhost {

namespace {
constexpr int kStatusControl = 1000, kQueueControl = 1001, kDocumentControl = 1002, kProgressControl = 1003;
constexpr UINT kTemplate = 133, kAboutTemplate = 131;

INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(window, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}
}  // namespace

CPrintHostMainDlg::CPrintHostMainDlg(CPrintHostApp& app) : app_(app) {
  controlMessage_ = RegisterWindowMessageA(kControlMessageName);
  RegisterWindowMessageA(kStatusMessageName);
}

CPrintHostMainDlg::~CPrintHostMainDlg() {
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtrA(window_, DWLP_USER, 0);
    DestroyWindow(window_);
  }
}

bool CPrintHostMainDlg::Create(bool visible) {
  window_ = CreateDialogParamA(app_.languageBundle, MAKEINTRESOURCEA(kTemplate), nullptr, DialogProc,
                               reinterpret_cast<LPARAM>(this));
  if (!window_) return false;
  SetWindowTextA(window_, kApplicationName);
  if (visible) {
    RECT area{}, own{};
    GetWindowRect(GetDesktopWindow(), &area);
    GetWindowRect(window_, &own);
    int width = own.right - own.left, height = own.bottom - own.top;
    SetWindowPos(window_, HWND_TOPMOST, area.right - 2 - width, area.bottom - 2 - height, 0, 0, SWP_NOSIZE);
    ShowWindow(window_, SW_SHOW);
  }
  return true;
}

INT_PTR CALLBACK CPrintHostMainDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    auto* self = reinterpret_cast<CPrintHostMainDlg*>(lParam);
    self->window_ = window;
  }
  auto* self = reinterpret_cast<CPrintHostMainDlg*>(GetWindowLongPtrA(window, DWLP_USER));
  if (!self) return FALSE;
  return self->Handle(message, wParam, lParam);
}

INT_PTR CPrintHostMainDlg::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  PrintQueue* queue = app_.queue.get();
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(window_, kProgressControl, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
      documentLine = app_.Text(32877) + app_.Text(32879);
      queueLine = app_.Text(32876) + app_.Text(32879);
      statusLine = app_.Text(32875) + app_.Text(32878);
      Refresh();
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kAboutCommand) {
        ++aboutShown;
        DialogBoxParamA(app_.languageBundle, MAKEINTRESOURCEA(kAboutTemplate), window_, AboutProc, 0);
        return TRUE;
      }
      if (LOWORD(wParam) == kCloseCommand || LOWORD(wParam) == IDCANCEL) {
        CloseRequest();
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE: CloseRequest(); return TRUE;
    case WM_QUERYENDSESSION: SetWindowLongPtrA(window_, DWLP_MSGRESULT, ConfirmClose() ? TRUE : FALSE); return TRUE;
    case WM_ENDSESSION:
      if (wParam && queue) {
        app_.processor->abort = true;
        if (queue->Busy()) queue->SetClosePending();
      }
      return FALSE;
    case WM_DESTROY: PostQuitMessage(0); return FALSE;
    default: break;
  }
  if (!queue) return FALSE;
  if (message == kQueueMessage) {
    queue->OnQueueMessage();
    return TRUE;
  }
  if (message == kStatusMessage) {
    queue->OnStatusMessage(wParam, lParam);
    return TRUE;
  }
  if (message == controlMessage_) {
    queue->OnControlMessage(wParam, lParam);
    return TRUE;
  }
  return FALSE;
}

bool CPrintHostMainDlg::ConfirmClose() {
  PrintQueue* queue = app_.queue.get();
  if (!queue) return true;
  if (queue->Busy()) {
    int answer =
        MessageBoxA(window_, app_.Text(32801).c_str(), kApplicationName, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2);
    if (answer != IDYES) return queue->ClosePending();
  }
  queue->SetClosePending();
  return true;
}

void CPrintHostMainDlg::CloseRequest() {
  PrintQueue* queue = app_.queue.get();
  if (queue && queue->Busy()) {
    // while a job prints, the queue loop closes the window after it
    if (!queue->ClosePending()) ConfirmClose();
    return;
  }
  ConfirmClose();
  DestroyWindow(window_);
}

void CPrintHostMainDlg::ShowLines(const std::string& status, const std::string& queue, const std::string& document) {
  if (!status.empty()) statusLine = status;
  queueLine = queue;
  if (!document.empty()) documentLine = document;
  Refresh();
}

void CPrintHostMainDlg::ShowProgress(int percent) {
  progress = percent;
  SendDlgItemMessageA(window_, kProgressControl, PBM_SETPOS, WPARAM(percent), 0);
}

void CPrintHostMainDlg::Refresh() {
  SetDlgItemTextA(window_, kStatusControl, statusLine.c_str());
  SetDlgItemTextA(window_, kQueueControl, queueLine.c_str());
  SetDlgItemTextA(window_, kDocumentControl, documentLine.c_str());
}

}  // namespace printhost
