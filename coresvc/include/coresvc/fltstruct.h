// Filters of a table link: the filter structure (the order, the key range and one filter
// expression per field), the compiler that turns an expression typed by a user into the
// engine's filter-expression block, and the field expressions' texts.
#pragma once
#include <windows.h>

#include "coresvc/coresvcapi.h"
#include "coresvc/tablelink.h"
#include "zqe/zqe.h"

struct APInfo;

// Codes of the filters (category 129).
#define FLTERR_INVALID 33083           // The filter expression is not valid
#define FLTERR_INVALID_FIELD 33084     // The filter expression in field %s is not valid.
#define FLTERR_INVALID_WHY 33085       // The filter expression is not valid, %s
#define FLTERR_TOO_MANY_INDEXES 33098  // Limit on number of open indexes exceeded.
#define FLTERR_FIELD_TYPE 38681        // the field's type takes no filter
#define FLTERR_ORDER_RANGE 34369       // Unable to set Order/Range.

// One field's expression.
struct FilterSlot {
  char* text;       // owned; null when the field has none
  BYTE* compiled;   // owned engine filter-expression block; null until compiled
  DWORD state;      // FLTSLOT_...
  DWORD boundKind;  // transient bounds of a range derivation
  const void* low;
  const void* high;
  DWORD reserved;
};

#define FLTSLOT_CHANGED 0x1
#define FLTSLOT_COMPILING 0x2

// Flags of a filter structure.
#define FLT_ORDER_MASK 0x3
#define FLT_ORDER_KEEP 0     // keep the link's current index
#define FLT_ORDER_NATURAL 1  // no index, no range
#define FLT_ORDER_LEAVE 2    // leave order and range as they are
#define FLT_ORDER_OWN 3      // the structure's own index descriptor
#define FLT_APPLYING 0x100
#define FLT_SWITCHING 0x200
#define FLT_EXPLICIT_RANGE 0x400
#define FLT_RANGE_CHANGED 0x800
#define FLT_NO_TEXT 0x1000
#define FLT_UNUSABLE 0x2000
#define FLT_RESTRUCTURED 0x4000

// The filter state of one table link. One block, zero-filled, sized for fieldCount + 1 slot
// pointers.
struct FilterStruct {
  TableLink* link;
  DWORD flags;
  DWORD fieldCount;
  ZqeIndexDesc* index;  // null: the link's own current index descriptor
  char* range;          // owned key-range buffer, one extra zero byte after rangeLength
  LONG rangeLength;
  LONG partial;
  void* scratch;
  WORD* formats;         // optional, fieldCount format handles
  FilterSlot* slots[1];  // slot i holds field i + 1
};

// The link's key range was derived from its field filters (a bit of the link's linkState).
#define FLT_LINK_DERIVED_RANGE TLL_DERIVED_RANGE

// ---- Filter structures ------------------------------------------------------------------------
// FLgetFilterStruct, FLfreeFilterStruct and FLswitchFilterStruct are declared with the table
// links (tablelink.h).
SRVAPI int FLsetFilterFldFormats(FilterStruct* fs, const WORD* formats);
SRVAPI WORD FLapplyFilterStruct(TableLink* link, FormMgr* owner, int defer, FilterStruct* fs, int* errorPosition);
SRVAPI WORD FLdropFilterStruct(TableLink* link);

// ---- Order and ranges -------------------------------------------------------------------------
// Mode (low two bits): 0 changes nothing; 1, 2 set the order mode; 3 the structure's own
// index (another index drops the range).
SRVAPI int FLsetFilterIndex(FilterStruct* fs, unsigned mode, ZqeIndexDesc* desc);
SRVAPI int FLgetFilterIndex(FilterStruct* fs, unsigned* flags, ZqeIndexDesc** desc);
// A length above 2 hands the buffer (an allocator block, one zero byte after length) to
// the structure as its explicit range; 2 or less clears the range.
SRVAPI int FLsetOrderRange(FilterStruct* fs, char* buffer, unsigned length, int partial);
SRVAPI WORD FLgetOrderRange(FilterStruct* fs, char** buffer, unsigned* length, int* partial);
SRVAPI WORD FLappendRangeToFilter(TableLink* link, FilterStruct* fs, APInfo* app);

// ---- Field expressions ------------------------------------------------------------------------
SRVAPI const char* FLgetFldFilterExpr(FilterStruct* fs, WORD n);
SRVAPI WORD FLsetFldFilterExpr(FilterStruct* fs, APInfo* app, WORD n, const char* text, int* errorPosition);

// The table as it was before a restructure: the old field descriptors, whether their old
// field numbers are recorded, and the link.
struct FLRestructureRecord {
  const ZqeFieldDesc* oldFields;
  DWORD oldCount;
  DWORD numbersRecorded;
  TableLink* link;
};

// Marks used[m - 1] = m - 1 for every field m that a text names.
SRVAPI WORD FLgetFilterFields(FilterStruct* fs, WORD* used);
// The callback answers the new number of an old field, 0 for a dropped one.
typedef WORD (*FLRestructureMap)(LONG_PTR user, TableLink* oldLink, TableLink* link, WORD oldField);
SRVAPI WORD FLuserRestructureFilter(HWND window, FilterStruct* old, TableLink* link, FLRestructureMap map,
                                    LONG_PTR user, const WORD* formats);
// The text with the field names rewritten to their new names (an allocator block the
// caller frees), or null.
SRVAPI char* FFrestructureFieldnames(FLRestructureRecord* record, FilterStruct* fs, WORD field, const char* text);

// ---- The compiler ---------------------------------------------------------------------------
// With build set, a successful compilation replaces target's compiled block; without, only
// the syntax is checked. The error position is the read position at a failure.
// The filter dialogs: of the tables of a data model, of the tables around the current one, of
// one field, and the range of an index.
SRVAPI int FMdataFilterDlg(HWND parent, HWND window, TableLink* current, TableLink* root, int immediate);
SRVAPI int FMtableFilterDlg(FormMgr* owner, HWND parent, HWND window, TableLink* root, const WORD* formats,
                            int immediate);
SRVAPI int FMfieldFilterDialog(FormMgr* owner, TableLink* link, WORD field, HWND window, const WORD* formats);
SRVAPI int FMsetRangeDialog(FilterStruct** structure, HWND parent, HWND window);
SRVAPI WORD FLcompileFilterExpr(FilterSlot* target, FilterStruct* fs, APInfo* app, WORD field, const char* text,
                                int build, int* errorPosition);
// Checks the syntax and marks used[n - 1] = n - 1 for every field n the text names, the
// field itself included.
SRVAPI WORD FLcheckFilterExpr(FilterStruct* fs, APInfo* app, WORD field, const char* text, WORD* used);
