// The DynArray value (a dictionary of String keys without case, in key order) and its iterator.
// The images keep handles: the DynArray the handle of its ordered store, the iterator the
// handle of the store it walks and of its copy of the last key.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstdint>
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/routines.h"

#pragma pack(push, 1)
struct kelDynArray : kelDatum {
  std::uint32_t elementSize;
  std::uint32_t elementClass;
  std::uint32_t tree;  // handle of the ordered store, 0 before the first item
  std::uint32_t unused;
  std::uint32_t link1;
  std::uint32_t link2;
};
struct kelDynIterator : kelDatum {
  std::uint32_t dynArray;  // handle of the store of the DynArray it walks (0: none)
  std::uint32_t tree;      // the store taken at restart
  std::uint32_t lastKey;   // handle of the copy of the last key
  std::uint32_t restart;
  std::uint32_t atEnd;
  std::uint32_t capacity;
};
#pragma pack(pop)
static_assert(sizeof(kelDynArray) == 30 && sizeof(kelDynIterator) == 30);

// An untyped DynArray (AnyType values) or one of an element class (below 21).
KELCPPAPI void kelInitDynArray(kelDatum* storage);
KELCPPAPI void kelInitDynArrayOf(kelDatum* storage, unsigned elementClass);
KELCPPAPI void kelInitDynIterator(kelDatum* storage);

KELCPPAPI std::uint32_t kelDynCount(kelDatum* d);
// The value of a key (null for an empty or missing key).
KELCPPAPI kelDatum* kelDynFind(kelDatum* d, const char* key);
// Stores a value under a key (an existing key in any case keeps its spelling); 0 for an empty key.
KELCPPAPI int kelDynSetItem(kelDatum* d, const char* key, kelDatum* value);
// Removes an item; 1 when there was one.
KELCPPAPI int kelDynRemove(kelDatum* d, const char* key);
KELCPPAPI void kelDynEmpty(kelDatum* d);
// Indexing by a key value: for writing (the item, made empty when new) and for reading (34832
// when missing); an unassigned or empty key raises 34832.
KELCPPAPI kelDatum* kelDynItemForWriting(kelDatum* d, kelDatum* key);
KELCPPAPI kelDatum* kelDynItemForReading(kelDatum* d, kelDatum* key);
// Assignment (all items replaced) and merge (items added or replaced) from another DynArray.
KELCPPAPI void kelDynAssignFrom(kelDatum* d, kelDatum* source, bool merge);
// Every key as a String into an Array (emptied first), in key order.
void kelDynGetKeys(kelDatum* d, kelDatum* array);
// The iterator: attach, then step (1 with the key and the value, 0 at the end).
KELCPPAPI void kelDynIteratorAttach(kelDatum* it, kelDatum* d);
KELCPPAPI int kelDynIteratorNext(kelDatum* it, const char** key, kelDatum** value);

const kelRoutineBinding* kelDynArrayBindings(int* count);
