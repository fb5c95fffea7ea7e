// The desktop's OLE document items.
#include "oleitems.h"

namespace deskrun {

IMPLEMENT_SERIAL(CVandrelCntrItem, COleClientItem, 1)
IMPLEMENT_DYNAMIC(CVandrelSrvrItem, CDocObjectServerItem)

void CVandrelCntrItem::OnChange(OLE_NOTIFICATION notification, DWORD param) {
  COleClientItem::OnChange(notification, param);
}

void CVandrelCntrItem::OnGetItemPosition(RECT& position) { position = kNewItemPosition; }

void CVandrelCntrItem::OnActivate() {
  if (COleDocument* document = GetDocument()) {
    COleClientItem* other = document->GetInPlaceActiveItem(GetActiveView());
    if (other && other != this) other->Close(OLECLOSE_SAVEIFDIRTY);
  }
  COleClientItem::OnActivate();
}

void CVandrelCntrItem::OnDeactivateUI(BOOL undoable) {
  COleClientItem::OnDeactivateUI(undoable);
  DWORD status = 0;
  if (GetMiscStatus(GetDrawAspect(), &status) && (status & OLEMISC_INSIDEOUT)) DoVerb(OLEIVERB_HIDE, nullptr);
}

BOOL CVandrelCntrItem::CanActivate() {
  COleDocument* document = GetDocument();
  if (document && document->IsInPlaceActive()) return FALSE;
  return COleClientItem::CanActivate();
}

BOOL CVandrelCntrItem::OnChangeItemPosition(const RECT& position) {
  return COleClientItem::OnChangeItemPosition(position) ? TRUE : FALSE;
}

void CVandrelCntrItem::Serialize(CArchive& ar) { COleClientItem::Serialize(ar); }

void CVandrelSrvrItem::Serialize(CArchive& ar) {
  if (!IsLinkedItem() && GetDocument()) GetDocument()->Serialize(ar);
}

BOOL CVandrelSrvrItem::OnGetExtent(DWORD aspect, SIZE& size) {
  if (aspect != DVASPECT_CONTENT) return CDocObjectServerItem::OnGetExtent(aspect, size);
  size = kServerItemExtent;
  return TRUE;
}

BOOL CVandrelSrvrItem::OnDraw(HDC dc, SIZE&) {
  ::SetMapMode(dc, MM_ANISOTROPIC);
  ::SetWindowOrgEx(dc, 0, 0, nullptr);
  ::SetWindowExtEx(dc, kServerItemExtent.cx, kServerItemExtent.cy, nullptr);
  if (COleServerDoc* document = GetDocument()) {
    POSITION p = document->GetStartPosition();
    if (COleClientItem* first = document->GetNextClientItem(p)) first->Draw(dc, &kServerItemContent);
  }
  return TRUE;
}

}  // namespace deskrun
