// The application object and its message loop.
#include <thread>

#include "mfc/window.h"
#include "win32/sync.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWnd* AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  return app ? app->GetMainWnd() : nullptr;
}

HWND AfxGetSafeOwner(CWnd* parent) {
  HWND owner = parent ? parent->m_hWnd : nullptr;
  if (!owner || !::IsWindow(owner)) owner = ::GetActiveWindow();
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    owner = main ? main->m_hWnd : nullptr;
  }
  if (!owner || !::IsWindow(owner)) return nullptr;
  HWND top = ::GetAncestor(owner, GA_ROOT);
  return top ? top : owner;
}

void AfxFreeTemporaryMaps() {
  CWnd::DeleteTempMap();
  CMenu::DeleteTempMap();
}

// ---------------------------------------------------------------------------------------
CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_pfnThreadProc(proc), m_pThreadParams(param) {}

CWinThread::~CWinThread() {
  if (m_hThread) ::CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD flags, UINT, LPSECURITY_ATTRIBUTES) {
  if (m_hThread || !m_pfnThreadProc) return FALSE;
  // The handle is a manual-reset event that the thread sets as it ends, so that waits on
  // it behave as waits on a thread do.
  m_hThread = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!m_hThread) return FALSE;
  m_bSuspended = (flags & CREATE_SUSPENDED) != 0;
  if (!m_bSuspended) Start();
  return TRUE;
}

DWORD CWinThread::ResumeThread() {
  if (!m_bSuspended) return 0;
  m_bSuspended = false;
  Start();
  return 1;
}

DWORD CWinThread::ExitCode() const { return m_exitCode.load(); }

void CWinThread::Start() {
  std::thread([this] {
    UINT code = m_pfnThreadProc(m_pThreadParams);
    // Whether the object goes is read before the handle is set: an owner that waits on the
    // handle may delete the object the moment it is set.
    bool autoDelete = m_bAutoDelete != FALSE;
    m_exitCode = code;
    ::SetEvent(m_hThread);
    if (autoDelete) delete this;
  }).detach();
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int, UINT stackSize, DWORD flags,
                           LPSECURITY_ATTRIBUTES security) {
  if (!proc) return nullptr;
  auto* thread = new CWinThread(proc, param);
  if (!thread->CreateThread(flags, stackSize, security)) {
    delete thread;
    return nullptr;
  }
  return thread;
}

BOOL CWinThread::InitInstance() { return FALSE; }
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinThread::PumpMessage() {
  if (!::GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

int CWinThread::Run() {
  BOOL idle = TRUE;
  LONG idleCount = 0;
  MSG peek;
  for (;;) {
    while (idle && !::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++)) idle = FALSE;
    }
    do {
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        idle = TRUE;
        idleCount = 0;
      }
    } while (::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));
  }
}

BOOL CWinThread::IsIdleMessage(MSG* msg) {
  // A mouse move that did not move, and painting, do not wake the idle processing.
  if (msg->message == WM_MOUSEMOVE || msg->message == WM_NCMOUSEMOVE) {
    if (m_ptCursorLast.x == msg->pt.x && m_ptCursorLast.y == msg->pt.y && msg->message == m_nMsgLast) return FALSE;
    m_ptCursorLast = msg->pt;
    m_nMsgLast = msg->message;
    return TRUE;
  }
  return msg->message != WM_PAINT && msg->message != 0x0118 /* the system's caret timer */;
}

BOOL CWinThread::OnIdle(LONG count) {
  if (count <= 0) {
    // Toolbars and other command-driven controls of the main window follow the commands'
    // update handlers.
    CWnd* main = GetMainWnd();
    if (main && main->m_hWnd && main->IsWindowVisible() && !main->IsIconic()) {
      main->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
      main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    }
    return TRUE;
  }
  // Then the temporary objects made for handles go.
  AfxFreeTemporaryMaps();
  return FALSE;
}

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
  CWnd* main = GetMainWnd();
  HWND stop = main ? main->m_hWnd : nullptr;
  if (CWnd::WalkPreTranslateTree(stop, msg)) return TRUE;
  // A message of a window outside the main window (a modeless tool window) still gets the
  // main window's translation, so its accelerators work there too.
  if (main && main->m_hWnd && msg->hwnd != main->m_hWnd && !::IsChild(main->m_hWnd, msg->hwnd)) {
    if (main->PreTranslateMessage(msg)) return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR appName) : m_pszAppName(appName) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  state->m_pCurrentWinApp = this;
  state->m_lpszCurrentAppName = appName;
}

CWinApp::~CWinApp() {
  for (AFX_MODULE_STATE* state : {AfxGetModuleState(), AfxGetAppModuleState()}) {
    if (state->m_pCurrentWinApp == this) {
      state->m_pCurrentWinApp = nullptr;
      state->m_lpszCurrentAppName = nullptr;
    }
  }
  AfxFreeTemporaryMaps();
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() {
  AfxFreeTemporaryMaps();
  return static_cast<int>(m_msgCur.wParam);
}
int CWinApp::Run() {
  // Without a main window nothing can end the loop but a quit message already queued.
  return CWinThread::Run();
}
BOOL CWinApp::OnIdle(LONG count) { return CWinThread::OnIdle(count); }

void CWinApp::WinHelp(DWORD_PTR data, UINT command) {
  char text[160];
  std::snprintf(text, sizeof text, "help: no help engine on this platform (command %u, data %llu)", command,
                static_cast<unsigned long long>(data));
  OutputDebugStringA(text);
  CWnd* main = GetMainWnd();
  ::MessageBoxA(main ? main->m_hWnd : nullptr, "Help is not available.", m_pszAppName ? m_pszAppName : "",
                MB_OK | MB_ICONINFORMATION);
}

HCURSOR CWinApp::LoadStandardCursor(LPCSTR name) const { return ::LoadCursorA(nullptr, name); }
HCURSOR CWinApp::LoadCursor(UINT id) const { return ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id)); }
HICON CWinApp::LoadIcon(UINT id) const { return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id)); }

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  AFX_MODULE_STATE* state = AfxGetModuleState();
  if (instance) state->m_hCurrentInstanceHandle = instance;
  if (!state->m_hCurrentResourceHandle) state->m_hCurrentResourceHandle = state->m_hCurrentInstanceHandle;
  app->m_hInstance = state->m_hCurrentInstanceHandle;
  app->m_lpCmdLine = commandLine;
  app->m_nCmdShow = showCommand;
  int exitCode;
  if (!app->InitApplication() || !app->InitInstance()) {
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
    exitCode = app->ExitInstance();
  } else {
    exitCode = app->Run();
  }
  AfxFreeTemporaryMaps();
  return exitCode;
}
