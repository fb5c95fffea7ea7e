// The desktop's OLE document items: the container item that an embedded object lives in, and
// the server item through which a container shows one of the desktop's own documents.
#pragma once
#include "mfc/mfc.h"
#include "mfc/ole.h"

namespace deskrun {

// Where a newly embedded item is placed until its object reports another position.
constexpr RECT kNewItemPosition{10, 10, 210, 210};
// The server item's extent (hundredths of a millimetre) and where it draws its document's
// first item inside that extent.
constexpr SIZE kServerItemExtent{3000, 3000};
constexpr RECT kServerItemContent{10, 10, 1010, 1010};

class CVandrelCntrItem : public COleClientItem {
  DECLARE_SERIAL(CVandrelCntrItem)
 public:
  explicit CVandrelCntrItem(COleDocument* container = nullptr) : COleClientItem(container) {}

  void OnChange(OLE_NOTIFICATION notification, DWORD param) override;
  void OnGetItemPosition(RECT& position) override;
  // Only one item is active in place in a view: another one there is closed first.
  void OnActivate() override;
  // An inside-out object is hidden when its user interface goes.
  void OnDeactivateUI(BOOL undoable) override;
  // Not while the container document is itself active in place in another container.
  BOOL CanActivate() override;
  BOOL OnChangeItemPosition(const RECT& position) override;
  void Serialize(CArchive& ar) override;
};

class CVandrelSrvrItem : public CDocObjectServerItem {
  DECLARE_DYNAMIC(CVandrelSrvrItem)
 public:
  explicit CVandrelSrvrItem(COleServerDoc* server) : CDocObjectServerItem(server, TRUE) {}

  // The embedded item stores the whole document; a linked item stores nothing.
  void Serialize(CArchive& ar) override;
  BOOL OnGetExtent(DWORD aspect, SIZE& size) override;
  // The document's first client item, drawn in its place inside the extent.
  BOOL OnDraw(HDC dc, SIZE& size) override;
};

}  // namespace deskrun
