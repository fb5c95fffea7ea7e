// Building and calling slot tables inside the value layer.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "kelrun/RTL/datum.h"

template <class F>
inline kelSlot kelAsSlot(F f) {
  return reinterpret_cast<kelSlot>(f);
}

// Every table is filled from the value base's defaults, so a null slot is a fault of the table.
template <class F>
inline F kelSlotOf(kelDatum* v, int n) {
  kelSlot s = v->table->slot[n];
  if (!s) kelValueInternalError(34818, __FILE__, __LINE__);
  return reinterpret_cast<F>(s);
}

using kelVoidSlot = void (*)(kelDatum*);
using kelIntSlot = int (*)(kelDatum*);
using kelBinarySlot = int (*)(kelDatum*, kelDatum*, kelDatum*);
using kelUnarySlot = int (*)(kelDatum*, kelDatum*);
using kelStepSlot = int (*)(kelDatum*, kelDatum*);
using kelStoreSlot = int (*)(kelDatum*, kelDatum*);
using kelPropertySlot = int (*)(kelDatum*, std::int32_t, kelDatum*);

// Fills a table with the value base's defaults.
void kelFillDatumDefaults(kelSlotTable& t);

// The six comparisons (greater, less, greater-or-equal, less-or-equal, equal, not equal) of a
// class: each goes into its own-class slot and at the given places of its run (the run of a
// comparison starts at its mixed-class slot; the places name the operand classes it takes).
inline void kelFillCompareSlots(kelSlotTable& t, const kelSlot (&fns)[6], std::initializer_list<int> places) {
  const int same[6] = {kelSlotOpGreaterSame,   kelSlotOpLessSame,  kelSlotOpGreaterEqualSame,
                       kelSlotOpLessEqualSame, kelSlotOpEqualSame, kelSlotOpNotEqualSame};
  const int firstOfRun[6] = {202, 220, 238, 256, 274, 294};
  for (int i = 0; i < 6; ++i) {
    t.slot[same[i]] = fns[i];
    for (int place : places) t.slot[firstOfRun[i] + place] = fns[i];
  }
}

// The defaults, then the storage slots that every class holding a heap image fills with its own
// desc, destructor, clear, size and copyImageTo routines (names looked up where it is used).
#define KEL_FILL_HEAP_SLOTS(t)                              \
  do {                                                      \
    kelFillDatumDefaults(t);                                \
    (t).slot[kelSlotClassDescription] = kelAsSlot(&desc);   \
    (t).slot[kelSlotDestructor] = kelAsSlot(&destructor);   \
    (t).slot[kelSlotClear] = kelAsSlot(&clear);             \
    (t).slot[kelSlotObjectSize] = kelAsSlot(&size);         \
    (t).slot[kelSlotCopyImageTo] = kelAsSlot(&copyImageTo); \
  } while (0)
// The slots of a class whose value stands for state kept elsewhere (a file, a list, an open
// library): the defaults, its description, destructor, clear, size and class id, a refused copy
// of the image, and no properties. With `dup`, the value also carries two link words (`links`:
// has, get, set) and duplicates itself into a new value and into an array's copy.
struct kelHandleClassSlots {
  kelSlot description, destructor, clear, objectSize, refuseCopy, classId, refuseProperty;
  kelSlot hasLinks = nullptr, getLinks = nullptr, setLinks = nullptr, dup = nullptr;
};
void kelFillHandleClassSlots(kelSlotTable& t, const kelHandleClassSlots& s);

// Numeric payload of SmallInt, LongInt, Number and Logical values.
bool kelNumericPayload(const kelDatum* v, double* out);
// Builds the dispatcher temporaries once.
void kelInitTemporaries();
// Slot table of a class id below 21 whose prototype exists; null otherwise.
const kelSlotTable* kelPrototypeTableOf(unsigned classId);
// Same-class slot of an operator kind (-1 for kinds without one).
int kelSameSlotOf(int kind);

// Zeroes an image and installs the header: table, class id and constructor flags.
void kelInitHeader(kelDatum* v, const kelSlotTable* t, std::uint8_t classId, std::uint8_t flags, std::size_t size);

// Common slot bodies of the scalar classes.
void kelClearTextOf(kelDatum* v);
// Turns the built-in format numbers of the default-format tables into handles, once.
void kelResolveDefaultFormats();

// The operator slots (72 to 333) of a value that stands for another one (a field of a cursor,
// an item of a conversation): `Resolve` gives the value it stands for, whose own slot answers.
template <kelDatum* (*Resolve)(kelDatum*, void*), int N>
std::intptr_t kelForwardSlot(kelDatum* v, void* a, void* b) {
  kelDatum* h = Resolve(v, nullptr);
  return kelSlotOf<std::intptr_t (*)(kelDatum*, void*, void*)>(h, N)(h, a, b);
}
template <kelDatum* (*Resolve)(kelDatum*, void*), int First, int... I>
void kelForwardSlotRange(kelSlotTable& t, std::integer_sequence<int, I...>) {
  ((t.slot[First + I] = kelAsSlot(&kelForwardSlot<Resolve, First + I>)), ...);
}
template <kelDatum* (*Resolve)(kelDatum*, void*)>
void kelFillForwardingSlots(kelSlotTable& t) {
  // In two halves: one fold over all of them is deeper than some compilers nest.
  constexpr int kHalf = (333 - kelSlotOpAdd + 1) / 2;
  kelForwardSlotRange<Resolve, kelSlotOpAdd>(t, std::make_integer_sequence<int, kHalf>());
  kelForwardSlotRange<Resolve, kelSlotOpAdd + kHalf>(t, std::make_integer_sequence<int, 333 - kelSlotOpAdd + 1 - kHalf>());
}
