// Index lists of a table link and the display names of its indexes: the names that order
// pickers show, and by which the filters decide whether two descriptors are one order.
#pragma once
#include <windows.h>

#include "coresvc/coresvcapi.h"
#include "zqe/zqe.h"

struct TableLink;

#define IDXLIST_MAX 72  // entries; 73 and more answer 33098

struct IndexList {
  DWORD count;   // entries in use
  LONG current;  // position of the link's current index, -1 when not found
  TableLink* link;
  ZqeIndexDesc entries[IDXLIST_MAX];  // an all-zero entry stands for no index
};

// The list of the link's indexes (one allocator block, freed with fastfree); *out is null
// on failure.
SRVAPI WORD MTDbuildIndexList(TableLink* link, IndexList** out);
// Display names: the native scheme and the dBASE scheme (tag names and index files).
SRVAPI void MTDformatIndexName(TableLink* link, const ZqeIndexDesc* desc, char* out, unsigned size);
SRVAPI void MTDformatXbaseIndexName(TableLink* link, const ZqeIndexDesc* desc, char* out, unsigned size);
// Fills a list box with the display names (option bit 0 skips the expression indexes of a
// dBASE table) and selects the current entry; the answer is the list box's to that.
#define MTD_SKIP_EXPRESSION 0x1
SRVAPI LRESULT MTDfillKeyControl(HWND listBox, IndexList* list, unsigned options);
// The first entry whose display name is name (case-sensitive), -1 when none.
SRVAPI LONG MTDgetIndex(IndexList* list, const char* name);
// 1 when both descriptors are null or their display names are equal (a null descriptor
// reads "NO INDEX").
SRVAPI LONG MTDsameIndex(TableLink* link, const ZqeIndexDesc* a, const ZqeIndexDesc* b);
