// The controls library: start-up, the flat look, the application base, the toolbar combo
// box, plug-in hooks and the web-address opener.
#include "maker/tlvctl90.h"

#include <string>

#include "vrplat/spawn.h"

namespace {
BOOL gInitialized = FALSE;
TTlvCtlInitData gInit;
BOOL gFlat = FALSE;
int gFlatStyle = -1;
}  // namespace

BOOL TLVCTLInit(const TTlvCtlInitData* data) {
  if (data && data->cbSize != sizeof(TTlvCtlInitData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (gInitialized) return TRUE;
  gInit = data ? *data : TTlvCtlInitData();
  gInitialized = TRUE;
  return TRUE;
}
BOOL TLVCTLIsInitialized() { return gInitialized; }

BOOL EnableFlatLook(BOOL enable, int style) {
  BOOL previous = gFlat;
  gFlat = enable ? TRUE : FALSE;
  gFlatStyle = enable ? style : -1;
  return previous;
}
BOOL IsFlatLookEnabled() { return gFlat; }
int GetFlatLookStyle() { return gFlatStyle; }

void TLVCTLSysColorChange() {}
void TLVCTLSettingChange() {}

BOOL WEBLaunchWebBrowser(LPCSTR url, int) {
  // The address goes to the opener as one argument; one that starts with '-' would be
  // read as an option of the opener.
  if (!url || !*url || *url == '-') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The opener hands the address on and ends; it is reaped without holding up the caller.
  if (!vrplat::SpawnReaped({"xdg-open", url}, true)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(WTolvoWinApp, CWinApp)

WTolvoWinApp::WTolvoWinApp(LPCSTR appName) : CWinApp(appName) {}
WTolvoWinApp::~WTolvoWinApp() = default;
BOOL WTolvoWinApp::InitInstance() { return CWinApp::InitInstance(); }
int WTolvoWinApp::ExitInstance() { return CWinApp::ExitInstance(); }
BOOL WTolvoWinApp::PreTranslateMessage(MSG* msg) { return CWinApp::PreTranslateMessage(msg); }

IMPLEMENT_DYNAMIC(WTolvoComboBox, CComboBox)

BOOL WTolvoComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CComboBox::Create(style, rect, parent, id);
}

// ---------------------------------------------------------------------------------------
WWndPlugInClient::~WWndPlugInClient() = default;

BOOL WWndPlugInClient::AddPlugIn(WWndPlugIn* plugIn) {
  if (!plugIn) return FALSE;
  for (INT_PTR i = 0; i < m_plugIns.GetSize(); ++i)
    if (m_plugIns[i] == plugIn) return FALSE;
  m_plugIns.Add(plugIn);
  return TRUE;
}
BOOL WWndPlugInClient::RemovePlugIn(WWndPlugIn* plugIn) {
  for (INT_PTR i = 0; i < m_plugIns.GetSize(); ++i) {
    if (m_plugIns[i] == plugIn) {
      m_plugIns.RemoveAt(i);
      return TRUE;
    }
  }
  return FALSE;
}
int WWndPlugInClient::GetPlugInCount() const { return static_cast<int>(m_plugIns.GetSize()); }
BOOL WWndPlugInClient::CallPlugIns(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  for (INT_PTR i = 0; i < m_plugIns.GetSize(); ++i) {
    LRESULT answer = 0;
    if (static_cast<WWndPlugIn*>(m_plugIns[i])->OnPlugInMessage(window, message, wParam, lParam, &answer)) {
      if (result) *result = answer;
      return TRUE;
    }
  }
  return FALSE;
}

// ---------------------------------------------------------------------------------------
WDialogTemplate::WDialogTemplate(LPCSTR title, DWORD style, int x, int y, int cx, int cy) {
  style |= DS_SETFONT;
  m_words.Add(LOWORD(style));
  m_words.Add(HIWORD(style));
  m_words.Add(0);  // extended style
  m_words.Add(0);
  m_words.Add(0);  // cdit
  m_words.Add(static_cast<WORD>(x));
  m_words.Add(static_cast<WORD>(y));
  m_words.Add(static_cast<WORD>(cx));
  m_words.Add(static_cast<WORD>(cy));
  m_words.Add(0);  // no menu
  m_words.Add(0);  // the dialog class
  Text(title);
  m_words.Add(8);
  Text("MS Sans Serif");
}

void WDialogTemplate::Text(LPCSTR text) {
  // Code page 1252 below 0x80 and the Latin-1 range map to the same UTF-16 values; the
  // library's own texts need no more.
  for (const char* p = text ? text : ""; *p; ++p) m_words.Add(static_cast<WORD>(static_cast<unsigned char>(*p)));
  m_words.Add(0);
}

void WDialogTemplate::Align() {
  if (m_words.GetSize() % 2) m_words.Add(0);
}

void WDialogTemplate::AddItem(WORD classAtom, LPCSTR text, DWORD style, int x, int y, int cx, int cy, WORD id) {
  Align();
  style |= WS_CHILD | WS_VISIBLE;
  m_words.Add(LOWORD(style));
  m_words.Add(HIWORD(style));
  m_words.Add(0);
  m_words.Add(0);
  m_words.Add(static_cast<WORD>(x));
  m_words.Add(static_cast<WORD>(y));
  m_words.Add(static_cast<WORD>(cx));
  m_words.Add(static_cast<WORD>(cy));
  m_words.Add(id);
  m_words.Add(0xFFFF);
  m_words.Add(classAtom);
  Text(text);
  m_words.Add(0);  // no creation data
  m_words[m_countAt] = static_cast<WORD>(m_words[m_countAt] + 1);
}

LPCDLGTEMPLATEA WDialogTemplate::Get() {
  Align();
  return reinterpret_cast<LPCDLGTEMPLATEA>(&m_words[0]);
}
