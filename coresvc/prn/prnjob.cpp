// Print jobs: a document opened on the current printer with or without the abort window,
// pages started and ended, cancellation through the abort procedure, and the job's end.
#include <cstring>
#include <string>
#include "coresvc/resload.h"
#include "prnint.h"
#include "win32/dialogs.h"

using namespace coresvc::prn;

namespace csprnjob {

// The document description: the pending output name is taken (and no longer pending);
// `chosen` tells whether the user chose it where it was asked for.
DOCINFOA Describe(const char* document, bool& chosen) {
  coresvc::prn::State& s = coresvc::prn::S();
  DOCINFOA info{};
  info.cbSize = 20;
  info.lpszDocName = document;
  chosen = false;
  if (s.outputPending == 1) {
    info.lpszOutput = s.output;
    s.outputPending = 0;
    chosen = s.outputChosen != 0;
  }
  s.outputChosen = 0;
  s.chosenOutput[0] = 0;
  return info;
}

// A file named as the job's output that exists already is replaced only when the user says so:
// one the user chose in the print to file dialog was asked about there.
bool MayReplace(HWND owner, const DOCINFOA& info, bool chosen) {
  if (chosen || info.lpszOutput == nullptr || info.lpszOutput[0] == 0) return true;
  DWORD attributes = GetFileAttributesA(info.lpszOutput);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  std::string text = ResString(26770), caption = ResString(26771);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, info.lpszOutput);
  return MessageBoxA(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int FailedStart(HDC& dc, int started, HCURSOR previous, HDC* out) {
  coresvc::prn::S().cancel = 1;
  SetCursor(previous);
  DeleteDC(dc);
  dc = nullptr;
  *out = nullptr;
  return started == SP_ERROR ? PRN_ERR_NOPRINTER : PRN_ERR_CANCEL;
}

}  // namespace csprnjob

SRVAPI HWND prnAbortWindow(void) { return coresvc::prn::S().abortWindow; }

SRVAPI int prnBeginPrint(HWND owner, LONG, ABORTPROC abortProc, DLGPROC abortDlg, LPCSTR templateName, HDC* out) {
  coresvc::prn::State& s = coresvc::prn::S();
  if (out == nullptr) return PRN_ERR_BADPARAM;
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  HDC dc = prGetPrinter(owner) != nullptr ? MakePrintDC(nullptr) : nullptr;
  if (dc == nullptr) {
    SetCursor(previous);
    *out = nullptr;
    return PRN_ERR_NOPRINTER;
  }
  s.abortDlg = abortDlg != nullptr ? abortDlg : prnAbortDlg;
  s.abortProc = abortProc != nullptr ? abortProc : prnAbortProc;
  SetAbortProc(dc, s.abortProc);
  std::string document = ResString(26716);
  if (document.size() > 79) document.resize(79);
  bool chosen = false;
  DOCINFOA info = csprnjob::Describe(document.c_str(), chosen);
  int started = csprnjob::MayReplace(owner, info, chosen) ? StartDocA(dc, &info) : SP_APPABORT;
  if (started < 0) return csprnjob::FailedStart(dc, started, previous, out);
  s.cancel = 0;
  LPCSTR name = abortDlg != nullptr && templateName != nullptr ? templateName : MAKEINTRESOURCEA(24120);
  s.abortWindow = CreateDialogParamA(GetResourceInst(), name, owner, s.abortDlg, 0);
  if (s.abortWindow == nullptr) {
    s.cancel = 1;
    SetCursor(previous);
    DeleteDC(dc);
    *out = nullptr;
    return PRN_ERR_NOABORTWINDOW;
  }
  ShowWindow(s.abortWindow, SW_SHOWNORMAL);
  if (owner != nullptr) EnableWindow(owner, FALSE);
  SetCursor(previous);
  *out = dc;
  return 0;
}

SRVAPI int prnNoDlgBeginPrint(HWND owner, LONG, LPSTR document, HDC* out) {
  coresvc::prn::State& s = coresvc::prn::S();
  if (out == nullptr) return PRN_ERR_BADPARAM;
  if (prGetPrinter(owner) == nullptr) {
    *out = nullptr;
    return PRN_ERR_NOPRINTER;
  }
  s.abortWindow = nullptr;
  s.abortProc = nullptr;
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  HDC dc = MakePrintDC(nullptr);
  if (dc == nullptr) {
    SetCursor(previous);
    *out = nullptr;
    return PRN_ERR_NOPRINTER;
  }
  if (document != nullptr && std::strlen(document) >= 32) document[31] = 0;
  bool chosen = false;
  DOCINFOA info = csprnjob::Describe(document, chosen);
  int started = csprnjob::MayReplace(owner, info, chosen) ? StartDocA(dc, &info) : SP_APPABORT;
  if (started < 0) return csprnjob::FailedStart(dc, started, previous, out);
  s.cancel = 0;
  if (owner != nullptr) EnableWindow(owner, FALSE);
  SetCursor(previous);
  *out = dc;
  return 0;
}

SRVAPI int prnGetPrintDC(HWND owner, HDC* out) {
  if (out == nullptr) return PRN_ERR_BADPARAM;
  *out = prGetPrinter(owner) != nullptr ? MakePrintDC(nullptr) : nullptr;
  return *out != nullptr ? 0 : PRN_ERR_NOPRINTER;
}

SRVAPI int prnDeletePrintDC(HDC* dc) {
  if (dc == nullptr) return 0;
  if (*dc != nullptr) DeleteDC(*dc);
  *dc = nullptr;
  return 0;
}

SRVAPI int prnNewPage(HDC dc) { return StartPage(dc); }

SRVAPI int prnEndPage(HDC dc) { return EndPage(dc); }

// The job ends with an end of document only when it went well; the page is ended only when
// one is still open (the callers end each page), so no blank page follows the last.
SRVAPI int prnEndPrint(HWND owner, HDC dc, int status) {
  coresvc::prn::State& s = coresvc::prn::S();
  if (status >= 0 && s.cancel == 0) {
    // EndDoc finishes a page that is still open and only that one.
    EndDoc(dc);
  }
  if (owner != nullptr) EnableWindow(owner, TRUE);
  if (s.abortWindow != nullptr) {
    DestroyWindow(s.abortWindow);
    s.abortWindow = nullptr;
  }
  if (dc != nullptr) DeleteDC(dc);
  return 1;
}

SRVAPI int prnAbortPrint(HWND owner, HDC dc) {
  int result = AbortDoc(dc);
  if (owner != nullptr) EnableWindow(owner, TRUE);
  return result;
}

SRVAPI int prnPrinterSetOutput(LPCSTR output) {
  coresvc::prn::State& s = coresvc::prn::S();
  if (output == nullptr || *output == 0) {
    s.outputPending = 0;
    s.output[0] = 0;
    s.outputChosen = 0;
    s.chosenOutput[0] = 0;
    return 1;
  }
  std::strncpy(s.output, output, sizeof s.output - 1);
  s.output[sizeof s.output - 1] = 0;
  s.outputPending = 1;
  s.outputChosen = s.chosenOutput[0] && std::strcmp(s.chosenOutput, s.output) == 0;
  return 1;
}

SRVAPI BOOL CALLBACK prnAbortProc(HDC, int) {
  coresvc::prn::State& s = coresvc::prn::S();
  MSG msg;
  while (s.cancel == 0 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (s.abortWindow == nullptr || !IsDialogMessageA(s.abortWindow, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return s.cancel == 0 ? TRUE : FALSE;
}

SRVAPI INT_PTR CALLBACK prnAbortDlg(HWND window, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    SetFocus(GetDlgItem(window, IDCANCEL));
    return 1;
  }
  if (message == WM_COMMAND) {
    coresvc::prn::S().cancel = 1;
    return 1;
  }
  return 0;
}
