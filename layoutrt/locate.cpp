// Locating, replacing and looking up values in a running form's data.
#include "dataint.h"
#include "internal.h"

using namespace layoutrt;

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
