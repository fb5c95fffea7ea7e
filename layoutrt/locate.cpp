// Locating, replacing and looking up values in a running form's data.
#include "dataint.h"
#include "internal.h"

using namespace layoutrt;

namespace {
constexpr int kRightsNone = 2;
constexpr WORD kSubDbaseOle = 27;
}  // namespace

int FMsearchableField(TableLink* link, std::uint16_t field) {
  const ZqeFieldDesc* d = link ? FMfldDesc(link, field) : nullptr;
  if (!d || FMfieldRights(link, field) == kRightsNone) return 0;
  if (d->type == ZQE_FLD_BLOB &&
      (d->subType == ZQE_SUB_GRAPHIC || d->subType == ZQE_SUB_OLE || d->subType == kSubDbaseOle))
    return 0;
  return VNMfieldIsBinary(link, field) ? 0 : 1;
}

int FMlookupFill(TableLink* link, std::uint16_t field, const void* value) {
  (void)field, (void)value;
  if (!link) return kFDMNoLookup;
  if (link->cursorProps.openMode == 1) return kFDMReadOnly;
  // Not built: the table view's fill service.
  return kFDMNoLookup;
}

int FDMlookup(UIManager* document, UIObject* object, int mode) {
  (void)document, (void)object, (void)mode;
  // Not built: lookups on fields (the Field object).
  return kFDMNoLookup;
}

int FDMsearchDialog(UIManager* document, UIObject* object, int mode) {
  (void)document, (void)object, (void)mode;
  // Not built: the search dialog.
  return kUIRefused;
}

int FDMsearchNext(UIManager* document, UIObject* object) { return FDMsearchDialog(document, object, 1); }

int FDMsearchRecordNumber(UIManager* document, UIObject* object) {
  (void)document, (void)object;
  // Not built: the record-number search.
  return kUIRefused;
}
