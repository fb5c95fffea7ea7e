// The status window of the print server and its about box.
#include <cstring>

#include "printhost/app.h"
#include "mfc/object.h"
#include "win32/commctrl.h"
#include "win32/dialogs.h"
#include "win32/resource.h"
#include "win32/sysinfo.h"
#include "win32/user.h"

#ifndef SPI_GETWORKAREA
#define SPI_GETWORKAREA 0x0030
#endif

namespace printhost {

namespace {
// Shows the print queue's state in a small dialog and passes queue, status and control messages on
// to the queue. Create makes the window, OnInitDialog fills its three lines, and ShowLines and
// ShowProgress change them later. The close command, Escape and WM_CLOSE meet in CloseRequest,
// while the end of a session asks through ConfirmClose directly. An idle window is destroyed at
// once; with a busy queue the close is only marked as pending. Destroying the window posts the
// quit message.
constexpr int kStatusControl = 1000, kQueueControl = 1001, kDocumentControl = 1002, kProgressControl = 1003;
constexpr UINT kTemplate = 133;
constexpr UINT kIcon = 134;  // the language bundle's, the shown window's large icon
}  // namespace

BEGIN_MESSAGE_MAP(CPrintHostMainDlg, CDialog)
ON_COMMAND(kAboutCommand, OnAbout)
ON_COMMAND(kHelpCommand, OnHelp)
ON_COMMAND(kCloseCommand, OnCloseCommand)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_MESSAGE(WM_QUERYENDSESSION, OnQueryEndSession)
ON_MESSAGE(WM_ENDSESSION, OnEndSession)
ON_MESSAGE(kQueueMessage, OnQueueMessage)
ON_MESSAGE(kStatusMessage, OnStatusMessage)
END_MESSAGE_MAP()

CPrintHostMainDlg::CPrintHostMainDlg(CPrintHostApp& app) : CDialog(kTemplate), app_(app) {
  controlMessage_ = RegisterWindowMessageA(kControlMessageName);
  RegisterWindowMessageA(kStatusMessageName);
}

CPrintHostMainDlg::~CPrintHostMainDlg() {
  // CloseRequest may have destroyed the window already, so the handle is tested first.
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
}

bool CPrintHostMainDlg::Create(bool visible) {
  if (!CDialog::Create(kTemplate, nullptr)) return false;
  ::SetWindowTextA(m_hWnd, kApplicationName);
  // A hidden window still exists and receives messages; only its placing, icon and showing are
  // left out.
  if (visible) {
    RECT area{}, own{};
    // Without a work area the whole desktop's rectangle is used. The window goes two pixels clear
    // of the bottom right corner: a right edge of 1920 and a width of 400 put its left edge at
    // 1518.
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) ::GetWindowRect(GetDesktopWindow(), &area);
    ::GetWindowRect(m_hWnd, &own);
    int width = own.right - own.left, height = own.bottom - own.top;
    HICON icon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kIcon));
    if (icon) ::SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, area.right - 2 - width, area.bottom - 2 - height, 0, 0, SWP_NOSIZE);
    ::ShowWindow(m_hWnd, SW_SHOW);
  }
  return true;
}

BOOL CPrintHostMainDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The range matches the percent that ShowProgress sends as the position.
  SendDlgItemMessageA(m_hWnd, kProgressControl, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  documentLine = app_.Text(32877) + app_.Text(32879);
  queueLine = app_.Text(32876) + app_.Text(32879);
  statusLine = app_.Text(32875) + app_.Text(32878);
  Refresh();
  return TRUE;
}

// The registered control message has no fixed number for the message map.
LRESULT CPrintHostMainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Until there is a queue, the message falls through to the dialog's ordinary handling.
  if (message == controlMessage_ && app_.queue) {
    app_.queue->OnControlMessage(wParam, lParam);
    return TRUE;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CPrintHostMainDlg::OnAbout() {
  ++aboutShown;
  CPrintHostAboutDlg about(this);
  about.DoModal();
}

// The program's help goes to the class library's help, which on this system answers that no
// help is available.
void CPrintHostMainDlg::OnHelp() {
  if (CWinApp* app = AfxGetApp()) {
    app->WinHelp(0, 3 /* HELP_CONTENTS */);
    return;
  }
  OutputDebugStringA("printhost: no help engine on this platform\n");
  ::MessageBoxA(m_hWnd, "Help is not available.", kApplicationName, MB_OK | MB_ICONINFORMATION);
}

void CPrintHostMainDlg::OnCloseCommand() { CloseRequest(); }
// Escape closes as the close command does.
void CPrintHostMainDlg::OnCancel() { CloseRequest(); }
void CPrintHostMainDlg::OnClose() { CloseRequest(); }

void CPrintHostMainDlg::OnDestroy() {
  CDialog::OnDestroy();
  // Ends the thread's message loop, which would otherwise run on without a window.
  PostQuitMessage(0);
}

// FALSE refuses the end of the session, so answering No while a job prints holds it back.
LRESULT CPrintHostMainDlg::OnQueryEndSession(WPARAM, LPARAM) { return ConfirmClose() ? TRUE : FALSE; }

LRESULT CPrintHostMainDlg::OnEndSession(WPARAM wParam, LPARAM) {
  Default();
  PrintQueue* queue = app_.queue.get();
  // wParam is zero when the session goes on after all; nothing is aborted then.
  if (wParam && queue) {
    app_.processor->abort = true;
    if (queue->Busy()) queue->SetClosePending();
  }
  return 0;
}

LRESULT CPrintHostMainDlg::OnQueueMessage(WPARAM, LPARAM) {
  if (app_.queue) app_.queue->OnQueueMessage();
  return 0;
}

LRESULT CPrintHostMainDlg::OnStatusMessage(WPARAM wParam, LPARAM lParam) {
  if (app_.queue) app_.queue->OnStatusMessage(wParam, lParam);
  return 0;
}

bool CPrintHostMainDlg::ConfirmClose() {
  PrintQueue* queue = app_.queue.get();
  if (!queue) return true;
  // Only a busy queue raises the question, with No as the default button. Returning true means
  // that closing may go ahead.
  if (queue->Busy()) {
    int answer =
        MessageBoxA(m_hWnd, app_.Text(32801).c_str(), kApplicationName, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2);
    // The message box runs a message loop of its own, so a close can become pending while it is
    // open; No does not hold that close back.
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
  // The queue is idle here, so ConfirmClose asks nothing and just marks the close as pending
  // before the window goes.
  ConfirmClose();
  DestroyWindow();
}

void CPrintHostMainDlg::ShowLines(const std::string& status, const std::string& queue, const std::string& document) {
  // An empty status or document keeps the line shown before, while an empty queue text clears its
  // line.
  if (!status.empty()) statusLine = status;
  queueLine = queue;
  if (!document.empty()) documentLine = document;
  Refresh();
}

void CPrintHostMainDlg::ShowProgress(int percent) {
  progress = percent;
  SendDlgItemMessageA(m_hWnd, kProgressControl, PBM_SETPOS, WPARAM(percent), 0);
}

void CPrintHostMainDlg::Refresh() {
  SetDlgItemTextA(m_hWnd, kStatusControl, statusLine.c_str());
  SetDlgItemTextA(m_hWnd, kQueueControl, queueLine.c_str());
  SetDlgItemTextA(m_hWnd, kDocumentControl, documentLine.c_str());
}

}  // namespace printhost
