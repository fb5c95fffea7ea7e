// The OLE layer without a component system.
#include "mfc/ole.h"

#include <cstdio>
#include <cstring>

IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)
IMPLEMENT_DYNAMIC(COleResizeBar, CWnd)
IMPLEMENT_DYNAMIC(COleDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(COleServerDoc, COleDocument)
IMPLEMENT_SERIAL(COleClientItem, CCmdTarget, 1)
IMPLEMENT_DYNAMIC(COleServerItem, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocObjectServerItem, COleServerItem)
IMPLEMENT_DYNCREATE(COleDocIPFrameWnd, CFrameWnd)

void COleClientItem::Serialize(CArchive&) {
  OutputDebugStringA("ole: an embedded OLE object cannot be stored or loaded; OLE is not available");
  AfxThrowNotSupportedException();
}

namespace {
bool gOleInitialised = false;
}

BOOL COleException::GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  if (!buffer || !size) return FALSE;
  std::snprintf(buffer, size, "OLE is not available on this platform (error 0x%08X).", static_cast<unsigned>(m_sc));
  return TRUE;
}

void AfxThrowOleException(SCODE sc) { throw new COleException(sc); }

BOOL AfxOleInit() {
  if (!gOleInitialised) {
    gOleInitialised = true;
    OutputDebugStringA("ole: no component system on this platform; OLE objects are not available");
  }
  return TRUE;
}
BOOL AfxOleIsAvailable() { return FALSE; }
void AfxEnableControlContainer() {}

BOOL COleDropTarget::Register(CWnd*) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

BOOL COleResizeBar::Create(CWnd*, DWORD, UINT) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}
