// Lookups: fields tied to a lookup table, filled from the table's row whose first field holds
// the typed value, and the lookup help that offers the table.
#pragma once
#include "tgedit.h"

namespace tablegrid {

enum : WORD {
  TV_NO_LOOKUP = 33803,
  TV_LOOKUP_FIELD_TYPE = 34325,
  TV_LOOKUP_FILL_FAILED = 34327,
  TV_LOOKUP_CORRESPONDING_FAILED = 34328,
  TV_LOOKUP_CANNOT_OPEN = 34334,
  TV_LOOKUP_NOT_FOUND = 34335,
  TV_MASTER_FILL_FAILED = 34329,
  TV_NO_MASTER_LOOKUP = 34354,
};

// A link of the view's table to a master table, kept by the column of its first field.
struct MasterLink {
  char table[260];
  WORD count;
  DWORD viewFields[16];
  DWORD masterFields[16];
};
// Reads the table's links to master tables into the columns of their first fields (a
// desktop table window only); a failure leaves the view without them.
void BuildMasterLinks(TVWindow* v);
void FreeMasterLinks(TVWindow* v);

// The call-back a fill hands the found row to: (the lookup table's link on the row, data).
typedef int (*LookupCallback)(TableLink* lookup, void* data);

// The lookup type of a column's field (0 none, 1 private, 2 all corresponding, 3 help and
// fill, 4 help and all corresponding).
TGTESTAPI LONG LookupTypeOf(TVWindow* v, LONG column);
TGTESTAPI bool HasLookupHelp(TVWindow* v, LONG column);
TGTESTAPI int LookupHelp(TVWindow* v);
TGTESTAPI int FillService(VNMSession* session, const char* table, const ZqeFieldDesc* desc, const char* text,
                          WORD format, LookupCallback callback, void* data);
TGTESTAPI int FillServiceBinary(VNMSession* session, const char* table, const ZqeFieldDesc* desc, const void* raw,
                                LookupCallback callback, void* data);
// Fills the view's current field (and for types 2 and 4 its same-named fields) from the
// lookup table's row; data is the view.
TGTESTAPI int LookupCB(TableLink* lookup, void* data);
// Fills the linked fields from the master table's row; data is the view.
TGTESTAPI int RefIntCB(TableLink* master, void* data);
// Move help: the master table of the current column in the lookup-help dialog.
TGTESTAPI int MasterLookup(TVWindow* v);
// The lookup-help dialog over a lookup (or master) table, on the row whose first field holds
// the start text; OK hands the chosen row to the call-back, whose failure keeps the dialog
// open. 0 chosen, 33091 cancelled, 34334 or 34325 when the list cannot be shown.
constexpr DWORD kLookupHelpContext = 260, kMoveHelpContext = 251;
TGTESTAPI int LookupService(HWND window, const char* table, const ZqeFieldDesc* desc, const char* start, WORD format,
                            LookupCallback callback, void* data, DWORD helpContext);

}  // namespace tablegrid
