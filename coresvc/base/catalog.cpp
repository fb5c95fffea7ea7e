// Catalogues of fixed-size items.
#include "catalog.h"

#include <cstring>

#include "coresvc/fastmem.h"
#include "vrplat/lebytes.h"

namespace {

// Stores equal-sized items in one growing block and names each by a 16-bit id counted from 1. An
// item is a 4-byte usage, a 2-byte save id and then the caller's data, so itemSize is the data
// size plus 6. Inserting looks for an equal item first and hands back its id if there is one. A
// save runs catPreSave, catGetSaveID for the ids to be written, then catSave; a load runs catLoad,
// catGetLoadID for the ids read, then catLoadDone. The map catalogue passed through either
// sequence links disk ids to memory ids.
constexpr DWORD kGrowStep = 2000;
constexpr WORD kMaxId = 0x7FFF;  // bit 15 marks disk identifiers

// Its address also serves as a mark: catInsert compares ops->free with it to tell whether there
// are parts to release.
void defaultFree(void*) {}
// A compare function answers nonzero for equal items, the reverse of memcmp.
int defaultCompare(const void* a, const void* b, DWORD size) { return std::memcmp(a, b, size) == 0; }
int defaultRead(CatIOFunc read, void* user, void* buffer, DWORD size) { return read(user, buffer, size); }
int defaultWrite(CatIOFunc write, void* user, const void* data, DWORD size) {
  return write(user, const_cast<void*>(data), size);
}

CatOps g_defaultOps = {defaultFree, defaultCompare, defaultRead, nullptr, defaultWrite};

// With 2 bytes of data itemSize is 8, so id 3 starts at offset 16. Id 0 has no place, so callers
// check the range first.
BYTE* itemAt(Catalog* cat, WORD id) { return cat->items + (id - 1) * cat->itemSize; }
DWORD dataSize(const Catalog* cat) { return cat->itemSize - 6; }

// The fields are copied bytewise because itemSize can be odd: with 3 bytes of data, id 2 starts at
// offset 9.
DWORD usageOf(Catalog* cat, WORD id) {
  DWORD usage;
  std::memcpy(&usage, itemAt(cat, id), 4);
  return usage;
}
void setUsage(Catalog* cat, WORD id, DWORD usage) { std::memcpy(itemAt(cat, id), &usage, 4); }
WORD saveIdOf(Catalog* cat, WORD id) {
  WORD value;
  std::memcpy(&value, itemAt(cat, id) + 4, 2);
  return value;
}
void setSaveId(Catalog* cat, WORD id, WORD value) { std::memcpy(itemAt(cat, id) + 4, &value, 2); }
BYTE* dataOf(Catalog* cat, WORD id) { return itemAt(cat, id) + 6; }

// Id 0 and disk ids fail here too, since nextId never exceeds 0x8000.
bool inUse(Catalog* cat, WORD id) {
  return cat && cat->items && id >= 1 && id < cat->nextId && usageOf(cat, id) != CAT_USAGE_FREE;
}

// Makes a new item holding a copy of data, without looking for an equal one.
int newItem(Catalog* cat, const void* data, WORD* id) {
  WORD fresh;
  if (cat->freeHead) {
    fresh = cat->freeHead;
    cat->freeHead = saveIdOf(cat, fresh);
  } else {
    if (cat->nextId > kMaxId) return CATERR_NOMEM;
    if (cat->capacity - cat->used < cat->itemSize) {
      // Grow in steps of 2000 bytes, or by one item when items are larger than that.
      DWORD step = cat->itemSize > kGrowStep ? cat->itemSize : kGrowStep;
      BYTE* grown = static_cast<BYTE*>(cat->items ? fastrealloc(cat->items, cat->capacity + step)
                                                  : fastmalloc(cat->capacity + step));
      if (!grown) return CATERR_NOMEM;
      // The block may have moved, so pointers handed out by catEnum and catGetDataPtr hold only
      // until the next growth.
      cat->items = grown;
      cat->capacity += step;
    }
    fresh = cat->nextId++;
    cat->used += cat->itemSize;
  }
  std::memcpy(dataOf(cat, fresh), data, dataSize(cat));
  setUsage(cat, fresh, CAT_USAGE_NEW);
  setSaveId(cat, fresh, 0);
  *id = fresh;
  return 0;
}

int writeWord(CatIOFunc write, void* user, WORD value) {
  BYTE bytes[2];
  vrplat::le::Put16(bytes, value);
  return write(user, bytes, 2);
}

}  // namespace

// Missing functions are filled into the caller's own table, which is kept by pointer and must
// outlive the catalogue. A missing size function stays null, and catQuerySize tests for that. With
// count 0 the first new item allocates the block.
int catCreate(Catalog* cat, DWORD size, DWORD count, CatOps* ops) {
  std::memset(cat, 0, sizeof *cat);
  if (ops) {
    if (!ops->free) ops->free = defaultFree;
    if (!ops->compare) ops->compare = defaultCompare;
    if (!ops->read) ops->read = defaultRead;
    if (!ops->write) ops->write = defaultWrite;
  }
  cat->ops = ops ? ops : &g_defaultOps;
  cat->itemSize = size + 6;
  cat->nextId = 1;
  if (count > 0) {
    if (count > kMaxId || size > 0xFFFFFF) return CATERR_NOMEM;
    cat->items = static_cast<BYTE*>(fastmalloc(count * cat->itemSize));
    if (!cat->items) return CATERR_NOMEM;
    cat->capacity = count * cat->itemSize;
  }
  return 0;
}

// The functions and item size survive, so the emptied catalogue can take new items.
void catDestroy(Catalog* cat) {
  if (!cat) return;
  for (WORD id = 1; cat->items && id < cat->nextId; id++)
    if (usageOf(cat, id) != CAT_USAGE_FREE) cat->ops->free(dataOf(cat, id));
  if (cat->items) fastfree(cat->items);
  cat->items = nullptr;
  cat->capacity = cat->used = 0;
  cat->nextId = 1;
  cat->freeHead = 0;
}

DWORD catSearch(Catalog* cat, const void* data) {
  for (WORD id = 1; cat->items && id < cat->nextId; id++)
    if (usageOf(cat, id) != CAT_USAGE_FREE && cat->ops->compare(dataOf(cat, id), data, dataSize(cat))) return id;
  return 0;
}

// A new item is a plain byte copy, so parts the data points to now belong to the catalogue. When
// an equal item exists and the bytes are identical, nothing is freed, because any pointers in the
// data are the stored item's own.
int catInsert(Catalog* cat, const void* data, WORD* id) {
  WORD found = static_cast<WORD>(catSearch(cat, data));
  if (!found) return newItem(cat, data, id);
  // The stored item keeps its own parts; an equal but distinct copy of the caller's is dropped.
  if (cat->ops->free != defaultFree && std::memcmp(dataOf(cat, found), data, dataSize(cat)) != 0)
    cat->ops->free(const_cast<void*>(data));
  catReUse(cat, found);  // a permanent item stays permanent
  *id = found;
  return 0;
}

// Start with position 0. At the end data is null and position keeps the last id found.
void catEnum(Catalog* cat, WORD* position, void** data) {
  *data = nullptr;
  for (WORD id = static_cast<WORD>(*position + 1); cat->items && id < cat->nextId && id >= 1; id++) {
    if (usageOf(cat, id) != CAT_USAGE_FREE) {
      *position = id;
      *data = dataOf(cat, id);
      return;
    }
  }
}

int catGetData(Catalog* cat, WORD id, void* destination) {
  if (!inUse(cat, id)) return CATERR_BADID;
  std::memcpy(destination, dataOf(cat, id), dataSize(cat));
  return 0;
}

int catGetDataPtr(Catalog* cat, WORD id, void** data) {
  *data = nullptr;
  if (!inUse(cat, id)) return CATERR_BADID;
  *data = dataOf(cat, id);
  return 0;
}

DWORD catGetUsage(Catalog* cat, WORD id) {
  return cat && cat->items && id >= 1 && id < cat->nextId ? usageOf(cat, id) : 0;
}

// Unlike catReUse, this also changes a permanent item.
int catSetUsage(Catalog* cat, WORD id, DWORD usage) {
  if (!inUse(cat, id)) return CATERR_BADID;
  setUsage(cat, id, usage);
  return 0;
}

int catReUse(Catalog* cat, WORD id) {
  if (!inUse(cat, id)) return CATERR_BADID;
  if (usageOf(cat, id) == CAT_USAGE_PERMANENT) return CATERR_PERMANENT;
  setUsage(cat, id, CAT_USAGE_REUSED);
  return 0;
}

// Only checks the identifier: items stay in place until the catalogue is destroyed.
int catRemove(Catalog* cat, WORD id) { return inUse(cat, id) ? 0 : CATERR_BADID; }

BOOL catIsDiskID(WORD id) { return (id & 0x8000) != 0; }

// Save ids left from an earlier save would refer to that save's map, so they are cleared first.
// The map is set up afresh without freeing what it held.
int catPreSave(Catalog* cat, Catalog* saveMap) {
  for (WORD id = 1; cat->items && id < cat->nextId; id++) setSaveId(cat, id, 0);
  return catCreate(saveMap, 2, 20, nullptr);
}

int catGetSaveID(Catalog* cat, Catalog* saveMap, WORD* id) {
  // A save map that catPreSave did not make has no entries of a memory id's size; nothing is
  // written into it.
  if (!saveMap || saveMap->itemSize != 6 + sizeof(WORD)) return CATERR_BADID;
  if (!inUse(cat, *id)) return CATERR_BADID;
  WORD saved = saveIdOf(cat, *id);
  if (!saved) {
    WORD entry;
    WORD memoryId = *id;
    // Memory id 7, asked for first, becomes entry 1 and disk id 0x8001. The save id stored below
    // makes later calls return the same one.
    int rc = newItem(saveMap, &memoryId, &entry);
    if (rc) return rc;
    saved = static_cast<WORD>(0x8000 | entry);
    setSaveId(cat, *id, saved);
  }
  *id = saved;
  return 0;
}

// The 2-byte count that catSave writes first is not included.
DWORD catQuerySize(Catalog* cat, Catalog* saveMap) {
  DWORD entries = saveMap->nextId - 1u;
  if (!cat->ops->size) return entries * dataSize(cat);
  DWORD total = 0;
  for (WORD k = 1; k <= entries; k++) {
    WORD memoryId;
    std::memcpy(&memoryId, dataOf(saveMap, k), 2);
    if (inUse(cat, memoryId)) total += cat->ops->size(dataOf(cat, memoryId));
  }
  return total;
}

// Items go out in map order, so the k-th one written is the one with disk id 0x8000 + k.
int catSave(Catalog* cat, Catalog* saveMap, CatIOFunc write, void* user) {
  WORD entries = static_cast<WORD>(saveMap->nextId - 1);
  int rc = writeWord(write, user, entries);
  for (WORD k = 1; !rc && k <= entries; k++) {
    WORD memoryId;
    std::memcpy(&memoryId, dataOf(saveMap, k), 2);
    if (!inUse(cat, memoryId)) return CATERR_BADID;
    rc = cat->ops->write(write, user, dataOf(cat, memoryId), dataSize(cat));
  }
  return rc;
}

int catLoad(Catalog* cat, Catalog* loadMap, CatIOFunc read, void* user) {
  BYTE count[2] = {0, 0};
  // The map is made a valid empty catalogue before the first read, so it can be passed to
  // catLoadDone even if that read fails.
  std::memset(loadMap, 0, sizeof *loadMap);
  loadMap->ops = &g_defaultOps;
  loadMap->itemSize = 8;
  loadMap->nextId = 1;
  int rc = read(user, count, 2);
  if (rc) return rc;
  WORD n = vrplat::le::Get16(count);
  rc = catCreate(loadMap, 2, n, nullptr);
  if (rc) return rc;
  // Items up to 384 bytes load through a buffer on the stack; larger ones get one of their size.
  BYTE local[CAT_LOAD_BUFFER];
  DWORD size = dataSize(cat);
  BYTE* buffer = local;
  if (size > CAT_LOAD_BUFFER) {
    buffer = static_cast<BYTE*>(fastmalloc(size));
    if (!buffer) {
      catDestroy(loadMap);
      return CATERR_NOMEM;
    }
  }
  for (WORD k = 0; k < n && !rc; k++) {
    // Clearing keeps bytes the read function leaves unset from carrying over from the previous
    // item and upsetting the comparison.
    std::memset(buffer, 0, size > CAT_LOAD_BUFFER ? size : CAT_LOAD_BUFFER);
    int answer = cat->ops->read(read, user, buffer, size);
    WORD memoryId = 0;
    if (answer == 0) {
      rc = catInsert(cat, buffer, &memoryId);
    } else if (answer == CAT_READ_NEW) {
      rc = newItem(cat, buffer, &memoryId);
    } else if (answer == CAT_READ_HAVE_ID) {
      std::memcpy(&memoryId, buffer, 2);
      if (!inUse(cat, memoryId)) rc = CATERR_BADID;
    } else {
      rc = answer;
    }
    WORD entry;
    // Each item read gets its own entry, even when two share a memory id, so entry k keeps
    // matching disk id 0x8000 + k.
    if (!rc) rc = newItem(loadMap, &memoryId, &entry);
  }
  if (buffer != local) fastfree(buffer);
  if (rc) catLoadDone(cat, loadMap);
  return rc;
}

// A memory id is left as it is and gives 0. Disk id 0x8003 is replaced by the memory id in entry
// 3.
int catGetLoadID(Catalog* loadMap, WORD* id) {
  if (!(*id & 0x8000)) return 0;
  WORD k = *id & 0x7FFF;
  if (!inUse(loadMap, k)) return CATERR_BADID;
  std::memcpy(id, dataOf(loadMap, k), 2);
  return CAT_LOADID_MAPPED;
}

// Call this after the last catGetLoadID, since the map is gone afterwards; the loaded items stay
// in cat.
void catLoadDone(Catalog* cat, Catalog* loadMap) {
  for (WORD k = 1; loadMap->items && k < loadMap->nextId; k++) {
    WORD memoryId;
    std::memcpy(&memoryId, dataOf(loadMap, k), 2);
    catRemove(cat, memoryId);
  }
  catDestroy(loadMap);
}
