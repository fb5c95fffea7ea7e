// The value classes whose prototypes the initialization array holds besides the numeric
// scalars and AnyType: their images, constructors and the slots every one of them answers for
// itself (description, size, clear, blank and null values, link words). Their conversions,
// operators and methods come with each class.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fenv.h>
#include <memory>
#include "coresvc/blob.h"
#include "RTL/numeric.h"
#include "RTL/numprocs.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/ui/display.h"
#include "RTL/olevariant.h"
#include "kelrun/RTL/olevalue.h"

namespace krvalueclasses {
using D = kelDatum;

const kelClassDescription kOleDesc{kelClassOle, "OleBlob"};
const kelClassDescription kOleAutoDesc{kelClassOleAuto, "OleAuto"};
const kelClassDescription kUIObjectDesc{kelClassUIObject, "UIObject"};

template <const kelClassDescription* Desc>
const kelClassDescription* desc(D*) {
  return Desc;
}
template <class T>
int size(D*) {
  return int(sizeof(T));
}
// The destructor of every class: its own clear work, then the value base's.
void destructor(D* v, int flags) {
  kelClear(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
template <class T>
int hasLinks(D*) {
  return 1;
}
template <class T>
void getLinks(D* v, std::uint32_t* a, std::uint32_t* b) {
  auto* t = static_cast<T*>(v);
  if (a) *a = t->link1;
  if (b) *b = t->link2;
}
template <class T>
void setLinks(D* v, std::uint32_t a, std::uint32_t b) {
  auto* t = static_cast<T*>(v);
  t->link1 = a;
  t->link2 = b;
}

// Scalars: the blank and null values hold the class's zero.
template <class T>
void zeroBlank(D* v) {
  std::memset(reinterpret_cast<unsigned char*>(v) + sizeof(kelDatum), 0, sizeof(T::value));
  kelSetPlainAssigned(v);
  v->flags |= kelFlagBlank;
}
template <class T>
void zeroNull(D* v) {
  std::memset(reinterpret_cast<unsigned char*>(v) + sizeof(kelDatum), 0, sizeof(T::value));
  kelSetPlainAssigned(v);
}

int uiObjectClassId(D*) { return kelClassUIObject; }

struct Common {
  const kelClassDescription* (*description)(D*);
  int (*objectSize)(D*);
  void (*clear)(D*);
  void (*blank)(D*);
  void (*null)(D*);
  bool links;
};
template <class T>
kelSlotTable makeTable(const Common& c) {
  kelSlotTable t{};
  kelFillDatumDefaults(t);
  t.slot[kelSlotClassDescription] = kelAsSlot(c.description);
  t.slot[kelSlotDestructor] = kelAsSlot(&destructor);
  t.slot[kelSlotObjectSize] = kelAsSlot(c.objectSize);
  if (c.clear) t.slot[kelSlotClear] = kelAsSlot(c.clear);
  if (c.blank) t.slot[kelSlotSetToBlankValue] = kelAsSlot(c.blank);
  if (c.null) t.slot[kelSlotSetToNullValue] = kelAsSlot(c.null);
  if constexpr (requires(T v) { v.link1; }) {
    if (c.links) {
      t.slot[kelSlotHasLinkWords] = kelAsSlot(&hasLinks<T>);
      t.slot[kelSlotGetLinkWords] = kelAsSlot(&getLinks<T>);
      t.slot[kelSlotSetLinkWords] = kelAsSlot(&setLinks<T>);
    }
  }
  return t;
}

const kelSlotTable kOleTable = [] {
  kelSlotTable t = makeTable<kelOle>({&desc<&kOleDesc>, &size<kelOle>, nullptr, nullptr, nullptr, true});
  kelFillOleSlots(t);
  return t;
}();
const kelSlotTable kOleAutoTable = [] {
  kelSlotTable t = makeTable<kelOleAuto>({&desc<&kOleAutoDesc>, &size<kelOleAuto>, nullptr, nullptr, nullptr, true});
  kelFillOleAutoSlots(t);
  return t;
}();
const kelSlotTable kUIObjectTable = [] {
  kelSlotTable t = makeTable<kelUIObject>({&desc<&kUIObjectDesc>, &size<kelUIObject>, nullptr, nullptr, nullptr, true});
  t.slot[kelSlotGetClassId] = kelAsSlot(&uiObjectClassId);
  // The value's own behaviour: binding, its Value and the properties of the object it names.
  kelFillUIObjectSlots(t);
  return t;
}();
}  // namespace krvalueclasses

const char* kelTextOf(const kelDatum* v) {
  const char* t = nullptr;
  if (v->classId == kelClassString) t = kelStringBufferOf(static_cast<const kelAnnn*>(v));
  if (v->classId == kelClassMemo) t = kelMemoTextOf(static_cast<const kelMemo*>(v));
  return t ? t : "";
}

void kelInitOle(kelDatum* v) { kelInitHeader(v, &krvalueclasses::kOleTable, kelClassOle, 0x11, sizeof(kelOle)); }
void kelInitOleAuto(kelDatum* v) { kelInitHeader(v, &krvalueclasses::kOleAutoTable, kelClassOleAuto, 0x11, sizeof(kelOleAuto)); }
void kelInitUIObject(kelDatum* v) { kelInitHeader(v, &krvalueclasses::kUIObjectTable, kelClassUIObject, 0x13, sizeof(kelUIObject)); }
