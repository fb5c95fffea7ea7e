// Catalogues: fixed-size items under small numeric identifiers, shared when equal, and
// written to and read from documents with save-id and load-id maps that translate the
// identifiers stored in the document's records.
#pragma once
#include <cstddef>
#include "coresvc/coresvcapi.h"

#define CATERR_NOMEM 33025
#define CATERR_PERMANENT 33052
#define CATERR_BADID 33054
#define CAT_READ_NEW 33277       // read operation: make a new item without searching
#define CAT_READ_HAVE_ID 33278   // read operation: the buffer's first 16 bits name the item
#define CAT_LOADID_MAPPED 33279  // catGetLoadID translated a disk identifier

#define CAT_USAGE_FREE 0
#define CAT_USAGE_NEW 1
#define CAT_USAGE_REUSED 15
#define CAT_USAGE_PERMANENT 0xFFFF

#define CAT_LOAD_BUFFER 384

// The caller's read and write functions (a tagged-record stream in practice).
typedef int (*CatIOFunc)(void* user, void* buffer, DWORD count);

struct CatOps {
  void (*free)(void* data);
  int (*compare)(const void* first, const void* second, DWORD size);  // nonzero when equal
  int (*read)(CatIOFunc read, void* user, void* buffer, DWORD size);
  DWORD (*size)(const void* data);
  int (*write)(CatIOFunc write, void* user, const void* data, DWORD size);
};

struct Catalog {
  CatOps* ops;
  DWORD capacity;  // bytes of item storage allocated
  DWORD used;      // bytes in use
  DWORD itemSize;  // data size + 6
  BYTE* items;     // usage (32-bit), save id or free link (16-bit), data; in identifier order
  WORD freeHead;
  WORD nextId;  // one more than the highest identifier given
  DWORD spare;
};
static_assert(sizeof(Catalog) == 40 && offsetof(Catalog, capacity) == 8 && offsetof(Catalog, items) == 24 &&
                  offsetof(Catalog, freeHead) == 32 && offsetof(Catalog, nextId) == 34 &&
                  offsetof(Catalog, spare) == 36,
              "catalogue record layout");

SRVAPI int catCreate(Catalog* cat, DWORD dataSize, DWORD count, CatOps* ops);
SRVAPI void catDestroy(Catalog* cat);
SRVAPI int catInsert(Catalog* cat, const void* data, WORD* id);
SRVAPI DWORD catSearch(Catalog* cat, const void* data);
SRVAPI void catEnum(Catalog* cat, WORD* position, void** data);
SRVAPI int catGetData(Catalog* cat, WORD id, void* destination);
SRVAPI int catGetDataPtr(Catalog* cat, WORD id, void** data);
SRVAPI DWORD catGetUsage(Catalog* cat, WORD id);
SRVAPI int catReUse(Catalog* cat, WORD id);
SRVAPI int catRemove(Catalog* cat, WORD id);
SRVAPI BOOL catIsDiskID(WORD id);
SRVAPI int catPreSave(Catalog* cat, Catalog* saveMap);
SRVAPI int catGetSaveID(Catalog* cat, Catalog* saveMap, WORD* id);
SRVAPI DWORD catQuerySize(Catalog* cat, Catalog* saveMap);
SRVAPI int catSave(Catalog* cat, Catalog* saveMap, CatIOFunc write, void* user);
SRVAPI int catLoad(Catalog* cat, Catalog* loadMap, CatIOFunc read, void* user);
SRVAPI int catGetLoadID(Catalog* loadMap, WORD* id);
SRVAPI void catLoadDone(Catalog* cat, Catalog* loadMap);
// Sets the usage word of an item in use (0xFFFF makes it permanent); 33054 for a bad id.
SRVAPI int catSetUsage(Catalog* cat, WORD id, DWORD usage);
