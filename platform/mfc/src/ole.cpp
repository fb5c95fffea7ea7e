// The OLE layer without a component system: in-process items, drop targets and the resize bar.
#include "mfc/ole.h"

#include <cstdio>
#include <cstring>

// Passes drag-and-drop calls from the platform to target objects, and runs embedded items whose
// client and server sides live in the same process. A document owns its client items; a client and
// its server item point at each other without owning, and each destructor clears the other's
// pointer. DoVerb moves a client between loaded, active, UI-active and open, and SetState reports
// each change through OnChange. Drawing maps the server's extent onto the client's rectangle,
// while storing an item is refused with an exception.
IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)
IMPLEMENT_DYNAMIC(COleResizeBar, CWnd)
IMPLEMENT_DYNAMIC(COleDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(COleServerDoc, COleDocument)
IMPLEMENT_SERIAL(COleClientItem, CCmdTarget, 1)
IMPLEMENT_DYNAMIC(COleServerItem, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocObjectServerItem, COleServerItem)
IMPLEMENT_DYNCREATE(COleDocIPFrameWnd, CFrameWnd)

namespace {
// Limits the debug note in AfxOleInit to the first call.
bool gOleInitialised = false;
}

BOOL COleException::GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  if (!buffer || !size) return FALSE;
  std::snprintf(buffer, size, "OLE is not available on this platform (error 0x%08X).", static_cast<unsigned>(m_sc));
  return TRUE;
}

void AfxThrowOleException(SCODE sc) { throw new COleException(sc); }

// TRUE lets a program's startup go on; AfxOleIsAvailable is the call that tells that there is no
// OLE.
BOOL AfxOleInit() {
  if (!gOleInitialised) {
    gOleInitialised = true;
    OutputDebugStringA("ole: no component system on this platform; only the program's own documents can be embedded");
  }
  return TRUE;
}
BOOL AfxOleIsAvailable() { return FALSE; }
void AfxEnableControlContainer() {}

// ---------------------------------------------------------------------------------------
// Drop targets: the platform holds a reference to the site, which passes each step on to
// the target object while the registration lasts.
struct COleDropTarget::Site : ComObject<IDropTarget> {
  explicit Site(COleDropTarget* owner) : ComObject<IDropTarget>(IID_IDropTarget), owner(owner) {}
  // Revoke sets this to null. The platform may still hold the site then, so the methods test it
  // and answer DROPEFFECT_NONE.
  COleDropTarget* owner;
  // Kept because DragOver is not given the data object. No reference is added, so it is cleared
  // when the drag leaves or drops.
  IDataObject* data = nullptr;  // the data of the drag in progress

  CWnd* window() const { return owner ? CWnd::FromHandle(owner->m_hWnd) : nullptr; }
  // The platform gives screen points; the handlers get the window's client points.
  POINT client(POINTL p) const {
    POINT point{p.x, p.y};
    // Converts in place: with the client area's corner at screen (100, 50), the point (130, 70)
    // becomes (30, 20).
    if (owner) ::ScreenToClient(owner->m_hWnd, &point);
    return point;
  }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* d, DWORD keys, POINTL p, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    data = d;
    *effect = owner ? owner->OnDragEnter(window(), d, keys, client(p)) : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL p, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    *effect = owner ? owner->OnDragOver(window(), data, keys, client(p)) : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    if (owner) owner->OnDragLeave(window());
    data = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* d, DWORD keys, POINTL p, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    // The effect is asked for again at the drop point, since the keys or position may differ from
    // the last DragOver.
    const DWORD offered = owner ? owner->OnDragOver(window(), d, keys, client(p)) : DROPEFFECT_NONE;
    // Without an owner the offer is DROPEFFECT_NONE, so the && stops before owner is used. A
    // target that offers nothing does not see OnDrop.
    const BOOL dropped = offered != DROPEFFECT_NONE && owner->OnDrop(window(), d, offered, client(p));
    *effect = dropped ? offered : DROPEFFECT_NONE;
    data = nullptr;
    return S_OK;
  }
};

// The site must lose its owner pointer before the target's memory goes.
COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* window) {
  // A target serves one window at a time; Revoke must come before another Register.
  if (m_pSite) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  HWND w = window ? window->m_hWnd : nullptr;
  Site* site = new Site(this);
  // Holds the site during the call, whatever RegisterDragDrop does with its own reference.
  site->AddRef();
  const HRESULT hr = RegisterDragDrop(w, site);
  site->Release();  // the registration keeps it, or it goes
  if (hr != S_OK) {
    SetLastError(hr == DRAGDROP_E_INVALIDHWND ? ERROR_INVALID_WINDOW_HANDLE : ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  m_hWnd = w;
  // Borrowed: the registration's reference keeps the site alive until Revoke.
  m_pSite = site;
  return TRUE;
}

void COleDropTarget::Revoke() {
  if (!m_pSite) return;
  Site* site = m_pSite;
  m_pSite = nullptr;
  // Cut before RevokeDragDrop, so a call that still reaches the site finds no target.
  site->owner = nullptr;
  // A window that is gone took its registration along but not its reference.
  if (RevokeDragDrop(m_hWnd) == DRAGDROP_E_INVALIDHWND) site->Release();
  m_hWnd = nullptr;
}

// A derived target that overrides just OnDragOver gives the same answer on entry.
DWORD COleDropTarget::OnDragEnter(CWnd* window, IDataObject* data, DWORD keyState, POINT point) {
  return OnDragOver(window, data, keyState, point);
}
DWORD COleDropTarget::OnDragOver(CWnd*, IDataObject*, DWORD, POINT) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, IDataObject*, DWORD, POINT) { return FALSE; }

// ---------------------------------------------------------------------------------------
BOOL COleResizeBar::Create(CWnd* parent, DWORD style, UINT id) {
  if (!parent || !::IsWindow(parent->m_hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW));
  if (!cls) return FALSE;
  // The bar starts with no size and shows nothing until it is given one.
  RECT r{0, 0, 0, 0};
  return CWnd::Create(cls, nullptr, style | WS_CHILD, r, parent, id);
}

// ---------------------------------------------------------------------------------------
COleDocument::~COleDocument() {
  // Each item leaves the list as it is deleted.
  while (!m_items.IsEmpty()) {
    auto* item = static_cast<COleClientItem*>(m_items.GetHead());
    // Cleared first, so that the item's destructor does not call RemoveItem on a document that is
    // being destroyed. Items must come from new, since the document deletes them.
    item->m_pDocument = nullptr;
    m_items.RemoveHead();
    delete item;
  }
}

void COleDocument::AddItem(COleClientItem* item) {
  // Null and an item already listed are ignored; a second entry would make the destructor delete
  // the item twice.
  if (item && !m_items.Find(item)) m_items.AddTail(item);
}

void COleDocument::RemoveItem(COleClientItem* item) {
  if (POSITION p = m_items.Find(item)) m_items.RemoveAt(p);
}

POSITION COleDocument::GetStartPosition() const { return m_items.GetHeadPosition(); }

COleClientItem* COleDocument::GetNextClientItem(POSITION& position) const {
  if (!position) return nullptr;
  return static_cast<COleClientItem*>(m_items.GetNext(position));
}

COleClientItem* COleDocument::GetInPlaceActiveItem(CWnd* view) {
  for (POSITION p = GetStartPosition(); p;) {
    COleClientItem* item = GetNextClientItem(p);
    if (item->IsInPlaceActive() && item->GetActiveView() == view) return item;
  }
  return nullptr;
}

COleServerDoc::~COleServerDoc() {
  COleServerItem* item = m_pEmbeddedItem;
  m_pEmbeddedItem = nullptr;
  if (item) {
    // Stops the item's destructor from reaching back into this document. An item that is not
    // auto-delete lives on without one.
    item->m_pDocument = nullptr;
    if (item->IsAutoDelete()) delete item;
  }
}

COleServerItem* COleServerDoc::GetEmbeddedItem() {
  // Asked for on first use and then kept. A null answer is not remembered, so the next call asks
  // again.
  if (!m_pEmbeddedItem) m_pEmbeddedItem = OnGetEmbeddedItem();
  return m_pEmbeddedItem;
}

// ---------------------------------------------------------------------------------------
COleClientItem::COleClientItem(COleDocument* container) : m_pDocument(container) {
  if (container) container->AddItem(this);
}

COleClientItem::~COleClientItem() {
  // The server item is let go, not deleted; its owner may embed it elsewhere.
  if (m_pServerItem) m_pServerItem->m_pClient = nullptr;
  if (m_pDocument) m_pDocument->RemoveItem(this);
}

void COleClientItem::SetState(ItemState state) {
  if (m_nItemState == state) return;
  // Stored before OnChange, so a handler already reads the new state. Setting the same state again
  // sends no notice.
  m_nItemState = state;
  OnChange(OLE_CHANGED_STATE, static_cast<DWORD>(state));
}

BOOL COleClientItem::EmbedServerItem(COleServerItem* item) {
  // The link is one to one: either side being taken already refuses the call and changes nothing.
  if (!item || m_pServerItem || item->m_pClient) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m_pServerItem = item;
  item->m_pClient = this;
  SetState(loadedState);
  return TRUE;
}

void COleClientItem::OnActivate() { SetState(activeState); }
void COleClientItem::OnActivateUI() { SetState(activeUIState); }
void COleClientItem::OnDeactivateUI(BOOL) {
  if (m_nItemState == activeUIState) SetState(activeState);
}
void COleClientItem::OnDeactivate() {
  // The view is dropped before the state changes, so OnChange runs without the old view.
  m_pView = nullptr;
  if (IsInPlaceActive()) SetState(loadedState);
}

BOOL COleClientItem::CanActivate() { return m_pServerItem != nullptr && GetDrawAspect() != DVASPECT_ICON; }

BOOL COleClientItem::OnChangeItemPosition(const RECT& position) {
  if (!IsInPlaceActive()) return FALSE;
  m_rectPos = position;
  return TRUE;
}

void COleClientItem::DeactivateUI() {
  if (m_nItemState == activeUIState) OnDeactivateUI(FALSE);
}

// Steps down in order: from activeUIState to activeState and then to loadedState, with a notice
// for each. An open item stays open, which is why Close and DoVerb handle openState themselves.
void COleClientItem::Deactivate() {
  DeactivateUI();
  if (IsInPlaceActive()) OnDeactivate();
}

void COleClientItem::Close(UINT) {
  if (m_nItemState == emptyState) return;
  // The served document is this process's own: there is no separate copy to save.
  Deactivate();
  if (m_nItemState == openState) SetState(loadedState);
}

// Hide and open act at once; other verbs try to activate in the view, with the user interface
// unless the verb is OLEIVERB_INPLACEACTIVATE. FALSE means no server item or a refused activation.
BOOL COleClientItem::DoVerb(LONG verb, CWnd* view) {
  if (!m_pServerItem) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  switch (verb) {
    case OLEIVERB_HIDE:
      Deactivate();
      if (m_nItemState == openState) SetState(loadedState);
      return TRUE;
    case OLEIVERB_OPEN:
      Deactivate();
      SetState(openState);
      return TRUE;
    default:
      break;
  }
  if (IsInPlaceActive() && m_pView == view) {
    // Already active in this view, so at most the user interface is still to come.
    if (verb != OLEIVERB_INPLACEACTIVATE && m_nItemState == activeState) OnActivateUI();
    return TRUE;
  }
  if (!view || !CanActivate()) {
    // Without a place to activate in, the object opens in its own window.
    Deactivate();
    SetState(openState);
    return TRUE;
  }
  // An item is active in one view at a time; it leaves the old one first.
  if (IsInPlaceActive()) Deactivate();
  // Set before OnActivate so that a handler can ask for the view. An override refuses by leaving
  // the item inactive, and the view is then taken back.
  m_pView = view;
  OnActivate();
  if (!IsInPlaceActive()) {  // the activation was refused
    m_pView = nullptr;
    return FALSE;
  }
  if (verb != OLEIVERB_INPLACEACTIVATE) OnActivateUI();
  return TRUE;
}

BOOL COleClientItem::GetMiscStatus(DWORD aspect, DWORD* status) const {
  if (!status) return FALSE;
  *status = 0;
  if (!m_pServerItem) return FALSE;
  *status = m_pServerItem->OnGetMiscStatus(aspect);
  return TRUE;
}

BOOL COleClientItem::Draw(HDC dc, const RECT* bounds, DWORD aspect) {
  if (!m_pServerItem || !dc || !bounds) return FALSE;
  // An aspect of -1 stands for the item's own.
  if (aspect == static_cast<DWORD>(-1)) aspect = GetDrawAspect();
  // The rectangle in device units becomes the server's viewport.
  POINT corners[2] = {{bounds->left, bounds->top}, {bounds->right, bounds->bottom}};
  // Converted while the caller's mapping is still in force; after SetMapMode the logical corners
  // would mean other places.
  if (!::LPtoDP(dc, corners, 2)) return FALSE;
  SIZE size{0, 0};
  // A server without an extent is drawn at the size of the rectangle in logical units.
  if (!m_pServerItem->OnGetExtent(aspect, size)) size = SIZE{bounds->right - bounds->left, bounds->bottom - bounds->top};
  const int saved = ::SaveDC(dc);
  if (!saved) return FALSE;
  ::SetMapMode(dc, MM_ANISOTROPIC);
  ::SetWindowOrgEx(dc, 0, 0, nullptr);
  ::SetWindowExtEx(dc, size.cx, size.cy, nullptr);
  ::SetViewportOrgEx(dc, corners[0].x, corners[0].y, nullptr);
  ::SetViewportExtEx(dc, corners[1].x - corners[0].x, corners[1].y - corners[0].y, nullptr);
  // The server draws from (0, 0) to its extent. With an extent of 2000 by 1000 and device corners
  // (10, 20) and (210, 120), its point (1000, 500) lands on (110, 70).
  const BOOL drawn = m_pServerItem->OnDraw(dc, size);
  ::RestoreDC(dc, saved);
  return drawn;
}

// Throws for loading as well as storing, so an archive holding such an item fails instead of
// silently losing it.
void COleClientItem::Serialize(CArchive&) {
  OutputDebugStringA("ole: an embedded OLE object cannot be stored or loaded; OLE is not available");
  AfxThrowNotSupportedException();
}

// ---------------------------------------------------------------------------------------
COleServerItem::~COleServerItem() {
  if (m_pClient) {
    // The client is let go before it deactivates, so that nothing asks this item any more.
    COleClientItem* client = m_pClient;
    client->m_pServerItem = nullptr;
    m_pClient = nullptr;
    // An active client first passes through loadedState and then becomes empty. The client object
    // itself remains and can take another server item.
    client->Deactivate();
    client->SetState(COleClientItem::emptyState);
  }
  // The document may hold a different item by now, so its pointer is cleared just when it names
  // this one.
  if (m_pDocument && m_pDocument->m_pEmbeddedItem == this) m_pDocument->m_pEmbeddedItem = nullptr;
}
