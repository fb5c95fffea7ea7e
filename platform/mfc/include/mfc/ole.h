// The framework's OLE layer on a platform without a component system: no other program's
// OLE server can be started, so only the program's own documents can be embedded, and only
// inside the process. Containers keep their items, activate them in place and draw them;
// servers serve their documents' items to such containers; a window registers a drop target
// for the platform's drag and drop. Operations that would need another program's server say
// that it is not available (a false answer, or COleException with E_NOTIMPL where the
// operation has no answer), never crash.
#pragma once
#include "mfc/window.h"
#include "win32/oledrag.h"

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

// Dropping data on a window: the platform's drag and drop asks the target, which passes each
// step to its virtual handlers (which refuse by default).
class VRMFCAPI COleDropTarget : public CCmdTarget {
  DECLARE_DYNAMIC(COleDropTarget)
 public:
  COleDropTarget() = default;
  ~COleDropTarget() override;  // revokes the registration
  // Registers the target for the window; false (and the platform's error) when the window
  // has none or already has a target.
  BOOL Register(CWnd* window);
  void Revoke();
  HWND GetRegisteredWindow() const { return m_hWnd; }

  virtual DWORD OnDragEnter(CWnd* window, IDataObject* data, DWORD keyState, POINT point);
  virtual DWORD OnDragOver(CWnd* window, IDataObject* data, DWORD keyState, POINT point);
  virtual void OnDragLeave(CWnd* window);
  virtual BOOL OnDrop(CWnd* window, IDataObject* data, DWORD effect, POINT point);

 private:
  struct Site;
  HWND m_hWnd = nullptr;
  Site* m_pSite = nullptr;
};

// The bar around a document active in place: a child window of its frame.
#define AFX_IDW_RESIZE_BAR 0xE803
class VRMFCAPI COleResizeBar : public CWnd {
  DECLARE_DYNAMIC(COleResizeBar)
 public:
  COleResizeBar() = default;
  // False when the parent has no window or the window cannot be made.
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = AFX_IDW_RESIZE_BAR);
};

// ---------------------------------------------------------------------------------------
// Documents and items of OLE containers and servers. A container document keeps its client
// items; an item holds an object only when it embeds an item of a document this program
// serves (EmbedServerItem): such an item is activated in place, drawn through the server
// item and closed again. No other program's object can be created; a stored item cannot be
// loaded (its Serialize raises the not-supported exception, so the archive that holds it
// fails cleanly).
class COleClientItem;
class COleServerItem;
class COleServerDoc;

// Verbs (the object's own verbs are 0 and up).
#define OLEIVERB_PRIMARY 0
#define OLEIVERB_SHOW (-1)
#define OLEIVERB_OPEN (-2)
#define OLEIVERB_HIDE (-3)
#define OLEIVERB_UIACTIVATE (-4)
#define OLEIVERB_INPLACEACTIVATE (-5)
// Options of Close.
#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1
#define OLECLOSE_PROMPTSAVE 2
// Bits of an object's miscellaneous status.
#define OLEMISC_INSIDEOUT 0x00000080
#define OLEMISC_ACTIVATEWHENVISIBLE 0x00000100
#define DVASPECT_THUMBNAIL 2
#define DVASPECT_ICON 4
// OnChange notifications.
enum OLE_NOTIFICATION { OLE_CHANGED, OLE_SAVED, OLE_CLOSED, OLE_RENAMED, OLE_CHANGED_STATE, OLE_CHANGED_ASPECT };

class VRMFCAPI COleDocument : public CCmdTarget {
  DECLARE_DYNAMIC(COleDocument)
 public:
  COleDocument() = default;
  ~COleDocument() override;  // deletes the items it still holds
  // Items join the document they are constructed over and leave it when deleted.
  void AddItem(COleClientItem* item);
  void RemoveItem(COleClientItem* item);
  virtual POSITION GetStartPosition() const;
  COleClientItem* GetNextClientItem(POSITION& position) const;
  INT_PTR GetItemCount() const { return m_items.GetCount(); }
  // The item active in place in the view, or null.
  virtual COleClientItem* GetInPlaceActiveItem(CWnd* view);
  // Whether this document is itself active in place inside a container (a server document).
  virtual BOOL IsInPlaceActive() const { return FALSE; }
  virtual void Serialize(CArchive& ar) override {}

 private:
  mutable CPtrList m_items;
};

class VRMFCAPI COleServerDoc : public COleDocument {
  DECLARE_DYNAMIC(COleServerDoc)
 public:
  COleServerDoc() = default;
  ~COleServerDoc() override;  // deletes its embedded item when that deletes itself
  // The item that stands for the whole document (OnGetEmbeddedItem makes it on first use).
  COleServerItem* GetEmbeddedItem();
  virtual COleServerItem* OnGetEmbeddedItem() { return nullptr; }
  BOOL IsInPlaceActive() const override { return m_pInPlaceFrame != nullptr; }
  CFrameWnd* m_pInPlaceFrame = nullptr;  // set while the document is active in place
  COleServerItem* m_pEmbeddedItem = nullptr;
};

class VRMFCAPI COleClientItem : public CCmdTarget {
  DECLARE_SERIAL(COleClientItem)
 public:
  enum ItemState { emptyState, loadedState, openState, activeState, activeUIState };

  explicit COleClientItem(COleDocument* container = nullptr);
  ~COleClientItem() override;
  COleDocument* GetDocument() const { return m_pDocument; }
  ItemState GetItemState() const { return m_nItemState; }
  BOOL IsInPlaceActive() const { return m_nItemState == activeState || m_nItemState == activeUIState; }
  CWnd* GetActiveView() const { return m_pView; }
  // The served item this item embeds (loaded state); false when it has one already or the
  // server item is embedded elsewhere.
  BOOL EmbedServerItem(COleServerItem* item);
  COleServerItem* GetServerItem() const { return m_pServerItem; }

  virtual void OnChange(OLE_NOTIFICATION notification, DWORD param) {}
  virtual void OnGetItemPosition(RECT& position) { SetRectEmpty(&position); }
  // Activation in place: OnActivate (active), then OnActivateUI (active with its user
  // interface); deactivation runs OnDeactivateUI, then OnDeactivate (loaded).
  virtual void OnActivate();
  virtual void OnActivateUI();
  virtual void OnDeactivateUI(BOOL undoable);
  virtual void OnDeactivate();
  // Whether the item may be activated in place: it holds an object not shown as an icon.
  virtual BOOL CanActivate();
  // While active in place: keeps the new position and answers true; else false.
  virtual BOOL OnChangeItemPosition(const RECT& position);
  // Back to the loaded state (deactivated first when active in place).
  virtual void Close(UINT option = OLECLOSE_SAVEIFDIRTY);
  void Deactivate();
  void DeactivateUI();
  // Runs a verb: the show verbs activate in place in the view when CanActivate allows, else
  // open the object; the hide verb deactivates it. False without an object.
  virtual BOOL DoVerb(LONG verb, CWnd* view);
  BOOL Activate(LONG verb, CWnd* view) { return DoVerb(verb, view); }
  // The object's miscellaneous status for an aspect; false without an object.
  BOOL GetMiscStatus(DWORD aspect, DWORD* status) const;
  virtual DWORD GetDrawAspect() const { return m_nDrawAspect; }
  void SetDrawAspect(DWORD aspect) { m_nDrawAspect = aspect; }
  // Draws the object into the rectangle (logical units of the device context); aspect -1 is
  // the current one. False without an object.
  BOOL Draw(HDC dc, const RECT* bounds, DWORD aspect = static_cast<DWORD>(-1));
  const RECT& GetPosition() const { return m_rectPos; }
  void Serialize(CArchive& ar) override;  // raises CNotSupportedException

 protected:
  COleDocument* m_pDocument;
  ItemState m_nItemState = emptyState;
  CWnd* m_pView = nullptr;
  COleServerItem* m_pServerItem = nullptr;
  DWORD m_nDrawAspect = DVASPECT_CONTENT;
  RECT m_rectPos{0, 0, 0, 0};
  void SetState(ItemState state);
  friend class COleServerItem;
  friend class COleDocument;
};

class VRMFCAPI COleServerItem : public CCmdTarget {
  DECLARE_DYNAMIC(COleServerItem)
 public:
  COleServerItem(COleServerDoc* server, BOOL autoDelete) : m_pDocument(server), m_bAutoDelete(autoDelete) {}
  ~COleServerItem() override;  // the client item that embeds it is left without an object
  COleServerDoc* GetDocument() const { return m_pDocument; }
  // A linked item stands for part of the document; the embedded item for all of it.
  BOOL IsLinkedItem() const { return !m_pDocument || m_pDocument->m_pEmbeddedItem != this; }
  BOOL IsAutoDelete() const { return m_bAutoDelete; }
  COleClientItem* GetClientItem() const { return m_pClient; }
  virtual BOOL OnGetExtent(DWORD aspect, SIZE& size) { return FALSE; }
  // Draws the item; the caller has mapped the device context's viewport to where it goes.
  virtual BOOL OnDraw(HDC dc, SIZE& size) { return FALSE; }
  virtual DWORD OnGetMiscStatus(DWORD aspect) const { return 0; }
  void Serialize(CArchive& ar) override {}

 protected:
  COleServerDoc* m_pDocument;
  BOOL m_bAutoDelete;
  COleClientItem* m_pClient = nullptr;
  friend class COleClientItem;
  friend class COleServerDoc;
};

class VRMFCAPI CDocObjectServerItem : public COleServerItem {
  DECLARE_DYNAMIC(CDocObjectServerItem)
 public:
  CDocObjectServerItem(COleServerDoc* server, BOOL autoDelete) : COleServerItem(server, autoDelete) {}
};

// The frame of a document edited in place inside a container; as a window it is a plain frame.
class VRMFCAPI COleDocIPFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(COleDocIPFrameWnd)
 public:
  COleDocIPFrameWnd() = default;
  // Where the container's frames are given to the in-place frame for its bars.
  virtual BOOL OnCreateControlBars(CFrameWnd* frame, CFrameWnd* documentFrame) { return TRUE; }
};
