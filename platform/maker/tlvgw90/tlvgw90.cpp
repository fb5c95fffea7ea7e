// The task-help library's window manager. This edition carries no panel: the manager
// keeps what it is given and answers that there is no panel to show.
#include "maker/tlvgw90.h"

#include <cstdlib>
#include <cstring>

const BYTE IID_IGWAppObject[16] = {0x3a, 0x51, 0x7c, 0x12, 0x94, 0x2e, 0x4b, 0x0d,
                                   0x9e, 0x61, 0x47, 0xa2, 0x10, 0xc8, 0x5f, 0x03};

HRESULT IGWAppObject::QueryInterface(const void* iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!iid || std::memcmp(iid, IID_IGWAppObject, sizeof IID_IGWAppObject) != 0) return E_NOINTERFACE;
  *object = this;
  AddRef();
  return S_OK;
}
ULONG IGWAppObject::AddRef() { return ++m_nRefs; }
ULONG IGWAppObject::Release() {
  if (m_nRefs == 0) return 0;
  ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}
HRESULT IGWAppObject::PlayBufferMacro(LPCSTR) { return E_FAIL; }
HRESULT IGWAppObject::AuthorActivate() { return S_OK; }
HRESULT IGWAppObject::ScreenUpdate() { return S_OK; }

WTolvoGWWindowManager::WTolvoGWWindowManager() = default;
WTolvoGWWindowManager::~WTolvoGWWindowManager() { OldUAExiting(); }

BOOL WTolvoGWWindowManager::Initialize(const GW_MANAGER_INIT* init) {
  if (!init || !init->pDockingManager || !init->pApp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  OldUAExiting();
  m_init = *init;
  m_title = init->pszTitle ? init->pszTitle : "";
  m_language = init->pszLanguage ? init->pszLanguage : "";
  m_product = init->pszProduct ? init->pszProduct : "";
  m_init.pszTitle = m_title;
  m_init.pszLanguage = m_language;
  m_init.pszProduct = m_product;
  m_init.pApp->AddRef();
  m_bInitialized = TRUE;
  return TRUE;
}

void WTolvoGWWindowManager::_SetCULayerObj(CUALayer* layer) { m_pLayer = layer; }

HRESULT WTolvoGWWindowManager::OldUAResize(RECT, RECT* result) {
  if (result) SetRectEmpty(result);
  return m_bInitialized ? S_OK : E_FAIL;
}
void WTolvoGWWindowManager::OldUAExiting() {
  if (m_bInitialized && m_init.pApp) m_init.pApp->Release();
  m_init.pApp = nullptr;
  m_bInitialized = FALSE;
}
HRESULT WTolvoGWWindowManager::OldUAShowAssistant(int) { return E_FAIL; }
BOOL WTolvoGWWindowManager::IsOldUAVisible() { return FALSE; }
HRESULT WTolvoGWWindowManager::OldUAOpenAssistant(LPCSTR, long* id) {
  if (id) *id = 0;
  return E_FAIL;
}
HRESULT WTolvoGWWindowManager::OldUACloseAssistant(long) { return E_FAIL; }
void* WTolvoGWWindowManager::OldUAAlloc(ULONG size) { return std::calloc(1, size ? size : 1); }
void WTolvoGWWindowManager::OldUAFree(void* block) { std::free(block); }
HRESULT WTolvoGWWindowManager::OldUACreating(LPCSTR, LPSTR result) {
  if (result) result[0] = '\0';
  return E_FAIL;
}
HRESULT WTolvoGWWindowManager::OldUAEditing(LPCSTR, LPCSTR) { return E_FAIL; }
HRESULT WTolvoGWWindowManager::OldUASelecting(DWORD_PTR, DWORD_PTR) { return E_FAIL; }
HRESULT WTolvoGWWindowManager::OldUASwitchAssistant(long) { return E_FAIL; }
HRESULT WTolvoGWWindowManager::OldUAContextHelp(long) { return E_FAIL; }
HRESULT WTolvoGWWindowManager::OldUAGetDocumentData(void** block, long* size) {
  if (block) *block = nullptr;
  if (size) *size = 0;
  return E_FAIL;
}
void WTolvoGWWindowManager::DestroyTutorContextWnd(void*) {}
HWND WTolvoGWWindowManager::_GetTutorContextWnd() { return nullptr; }
