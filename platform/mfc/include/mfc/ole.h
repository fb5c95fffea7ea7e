// The framework's OLE layer on a platform without a component system: OLE objects are not
// available. The classes exist so that the program that keeps them builds and runs; every
// operation that would need an OLE object says that it is not available (a false answer,
// or COleException with E_NOTIMPL where the operation has no answer), never crashes.
#pragma once
#include "mfc/window.h"

#define VR_E_NOTIMPL ((SCODE)0x80004001L)
typedef LONG SCODE;

class VRMFCAPI COleException : public CException {
  DECLARE_DYNAMIC(COleException)
 public:
  explicit COleException(SCODE sc = VR_E_NOTIMPL) : CException(TRUE), m_sc(sc) {}
  BOOL GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext = nullptr) const override;
  SCODE m_sc;
};
[[noreturn]] VRMFCAPI void AfxThrowOleException(SCODE sc);

// Prepares the framework's OLE state; true (the program goes on without OLE objects).
// AfxOleIsAvailable then answers false.
VRMFCAPI BOOL AfxOleInit();
VRMFCAPI BOOL AfxOleIsAvailable();
// There are no controls to contain: nothing to enable.
VRMFCAPI void AfxEnableControlContainer();

// The server of an application's document templates: nothing can be registered.
class VRMFCAPI COleTemplateServer : public CObject {
 public:
  COleTemplateServer() = default;
  BOOL Register() { return FALSE; }
  void UpdateRegistry() {}
  static BOOL RegisterAll() { return FALSE; }
};

// Dropping OLE data on a window: a target cannot be registered.
class VRMFCAPI COleDropTarget : public CCmdTarget {
  DECLARE_DYNAMIC(COleDropTarget)
 public:
  COleDropTarget() = default;
  BOOL Register(CWnd* window);  // false: not available
  void Revoke() {}
};

// The resize bar of an in-place frame: its window cannot be made.
class VRMFCAPI COleResizeBar : public CWnd {
  DECLARE_DYNAMIC(COleResizeBar)
 public:
  COleResizeBar() = default;
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = 0xE803);  // false
};

// ---------------------------------------------------------------------------------------
// Documents and items of OLE containers and servers. No OLE object can be embedded,
// activated or served here: a document has no items, an item cannot be activated, and a
// stored item cannot be loaded (its Serialize raises the not-supported exception, so the
// archive that holds it fails cleanly).
class COleClientItem;

class VRMFCAPI COleDocument : public CCmdTarget {
  DECLARE_DYNAMIC(COleDocument)
 public:
  COleDocument() = default;
  virtual COleClientItem* GetInPlaceActiveItem(CWnd* view) { return nullptr; }
  virtual POSITION GetStartPosition() const { return nullptr; }
  virtual BOOL IsInPlaceActive() const { return FALSE; }
  virtual void Serialize(CArchive& ar) override {}
};

class VRMFCAPI COleServerDoc : public COleDocument {
  DECLARE_DYNAMIC(COleServerDoc)
 public:
  COleServerDoc() = default;
  CFrameWnd* m_pInPlaceFrame = nullptr;
};

class VRMFCAPI COleClientItem : public CCmdTarget {
  DECLARE_SERIAL(COleClientItem)
 public:
  explicit COleClientItem(COleDocument* container = nullptr) : m_pDocument(container) {}
  COleDocument* GetDocument() const { return m_pDocument; }
  virtual void OnChange(UINT notification, DWORD param) {}
  virtual void OnGetItemPosition(RECT& position) { SetRectEmpty(&position); }
  virtual void OnActivate() {}
  virtual void OnDeactivateUI(BOOL undoable) {}
  virtual BOOL CanActivate() { return FALSE; }  // not available: nothing to activate
  virtual BOOL OnChangeItemPosition(const RECT& position) { return FALSE; }
  virtual void Close(UINT option = 0) {}
  virtual BOOL DoVerb(LONG verb, CWnd* view) { return FALSE; }
  virtual DWORD GetDrawAspect() const { return 1; }
  void Serialize(CArchive& ar) override;  // raises CNotSupportedException

 protected:
  COleDocument* m_pDocument;
};

class VRMFCAPI COleServerItem : public CCmdTarget {
  DECLARE_DYNAMIC(COleServerItem)
 public:
  COleServerItem(COleServerDoc* server, BOOL autoDelete) : m_pDocument(server), m_bAutoDelete(autoDelete) {}
  COleServerDoc* GetDocument() const { return m_pDocument; }
  BOOL IsLinkedItem() const { return FALSE; }
  virtual BOOL OnGetExtent(DWORD aspect, SIZE& size) { return FALSE; }
  virtual BOOL OnDraw(HDC dc, SIZE& size) { return FALSE; }
  void Serialize(CArchive& ar) override {}

 protected:
  COleServerDoc* m_pDocument;
  BOOL m_bAutoDelete;
};

class VRMFCAPI CDocObjectServerItem : public COleServerItem {
  DECLARE_DYNAMIC(CDocObjectServerItem)
 public:
  CDocObjectServerItem(COleServerDoc* server, BOOL autoDelete) : COleServerItem(server, autoDelete) {}
};

// The frame of a document edited in place inside another program: never activated here,
// since no program can host this one's documents; as a window it is a plain frame.
class VRMFCAPI COleDocIPFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(COleDocIPFrameWnd)
 public:
  COleDocIPFrameWnd() = default;
  virtual BOOL OnCreateControlBars(CFrameWnd* frame, CFrameWnd* documentFrame) { return TRUE; }
};
