// The Array value: an indexed container of values of one element class, stored in place in
// blocks of at most 16 KB. The image keeps the handle of its block table.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstddef>
#include <cstdint>
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/routines.h"

#pragma pack(push, 1)
struct kelArray : kelDatum {
  std::uint32_t table;  // handle of the block table, 0 without storage
  std::uint32_t blockCount;
  std::uint32_t blockBytes;
  std::uint32_t perBlock;
  std::uint32_t elementSize;
  std::uint32_t count;
  std::uint32_t allocated;
  std::uint32_t lastCount;
  std::uint32_t elementClass;
  std::uint32_t resizable;
  std::uint32_t link1;
  std::uint32_t link2;
};
#pragma pack(pop)
static_assert(sizeof(kelArray) == 54);

constexpr std::uint32_t kelArrayBlockLimit = 1024;

// Constructors: the default Array (AnyType elements, resizable, no storage) and one of an
// element class and a size (resizable exactly when the size is 0). Element classes are the
// value classes (ids below 21); others raise 36001 (arrays of objects come with the objects).
void kelInitArray(kelDatum* storage);
KELCPPAPI void kelInitArrayOf(kelDatum* storage, unsigned elementClass, std::uint32_t size);

// The class-specific operations (0-based indexes).
KELCPPAPI kelDatum* kelArrayElementAt(kelDatum* a, std::uint32_t i, int flags);  // 34948 out of range
void kelArrayAllocate(kelDatum* a, unsigned elementClass, std::uint32_t n);
KELCPPAPI void kelArrayReleaseStorage(kelDatum* a);
KELCPPAPI int kelArrayReSize(kelDatum* a, std::uint32_t n);
int kelArrayGrow(kelDatum* a, std::int64_t k);
KELCPPAPI std::uint32_t kelArrayCount(const kelDatum* a);
KELCPPAPI bool kelArrayIsResizable(const kelDatum* a);
int kelArrayExchangeAt(kelDatum* a, std::uint32_t i, std::uint32_t j);
KELCPPAPI int kelArrayStoreAt(kelDatum* a, std::uint32_t i, kelDatum* value);
int kelArrayStoreRecordAt(kelDatum* a, std::uint32_t i, std::uint8_t* record);
std::int32_t kelArrayCountOf(kelDatum* a, kelDatum* value);
std::int64_t kelArrayIndexOfRange(kelDatum* a, kelDatum* value, std::int64_t from, std::int64_t to);
std::int64_t kelArrayIndexOf(kelDatum* a, kelDatum* value);
int kelArrayInsertFirst(kelDatum* a, kelDatum* value);
KELCPPAPI int kelArrayAddLast(kelDatum* a, kelDatum* value);
// Appends a String holding the text (the lists that procedures fill into an Array).
int kelArrayAddText(kelDatum* a, const char* text);
int kelArrayRemoveRange(kelDatum* a, std::uint32_t start, std::uint32_t n);
int kelArrayInsertAt(kelDatum* a, std::uint32_t i, std::uint32_t k);
KELCPPAPI int kelArrayCopyFrom(kelDatum* a, kelDatum* other);
int kelArrayAppend(kelDatum* a, kelDatum* other);
// "Empty": clears the elements; a resizable Array also gives up its storage.
KELCPPAPI void kelArrayClearElements(kelDatum* a);
// Indexing by a script value (1-based): the element, or 34832 / 34948.
KELCPPAPI kelDatum* kelArrayIndex(kelDatum* a, kelDatum* index);
// The same element as a cell of the executor (kelReferenceCell), for compiled code.
std::uint32_t kelArrayIndexCell(kelDatum* a, kelDatum* index);

// The registry's bindings of the Array methods.
const kelRoutineBinding* kelArrayBindings(int* count);
