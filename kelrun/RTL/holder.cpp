// The property-value holder: a typed property record with the identity of the property it was
// read from, answered by delegating to the record until it is resolved in place into a value
// of the class the record stands for.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "RTL/numeric.h"
#include "RTL/numprocs.h"
#include "kelrun/RTL/object.h"
#include "kelrun/RTL/routines.h"
#include "windows.h"
#include "RTL/olevariant.h"

namespace krholder {
using D = kelDatum;
const kelClassDescription kValuePropDesc{kelClassValueProp, "ValueProp"};
// Set in the flags of a record that has to free its data. Code that hands the data on clears it on
// one side, so that the data is freed once.
constexpr std::int32_t kOwnsData = 0x08;
// The id a holder takes when it is given a bare record, with no property entry behind it.
constexpr std::uint32_t kValueProperty = 88;

kelValueProp* vp(D* v) { return static_cast<kelValueProp*>(v); }
std::uint8_t* recordOf(D* v) { return vp(v)->record; }
std::int32_t flagsOf(D* v) { return kelRec::word(recordOf(v), kelRec::Flags); }

// Blank: the blank bit of the state, or the record flagged blank, failed or unassigned.
bool holderBlank(D* v) {
  return kelIsBlank(v) || (flagsOf(v) & (kelRec::Blank | kelRec::Failed | kelRec::Unassigned)) != 0;
}
// The class the record's type and subtype resolve to; 0 means none, which kelValuePropResolve
// turns into a blank String.
unsigned standsFor(D* v) {
  return kelValuePropClassIdOfType(kelRec::word(recordOf(v), kelRec::Type), kelRec::word(recordOf(v), kelRec::Subtype));
}
void newRecord(std::uint8_t* r) {
  std::memset(r, 0, kelRec::Size);
  kelRec::setWord(r, kelRec::Flags, kelRec::Blank);
}

const kelClassDescription* desc(D*) { return &kValuePropDesc; }
int size(D*) { return 54; }
int valueClassId(D* v) {
  if (kelRec::word(recordOf(v), kelRec::Type) == 0) return 0;
  return int(standsFor(v));
}
// Frees the record's data but leaves the property id and entry, which emptying resets itself.
void clear(D* v) {
  kelFreeValueProp(recordOf(v));
  kelSetUnassigned(v);
}
// The record is cleared while the holder's own table is still in place; afterwards the storage is
// a plain datum. Bit 0 of flags also frees the storage.
void destructor(D* v, int flags) {
  clear(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
// Leaves an assigned holder with a blank record and no property identity. Marking it assigned has
// to follow clear, which makes it unassigned.
void emptying(D* v) {
  clear(v);
  vp(v)->propEntry = 0;
  vp(v)->propId = 0;
  kelFreeValueProp(recordOf(v));
  kelMarkAssigned(v);
  kelRec::setWord(recordOf(v), kelRec::Flags, flagsOf(v) | kelRec::Blank);
}
void blank(D* v) {
  emptying(v);
  v->flags |= kelFlagBlank;
}
// Differs from blank in not setting the state's blank bit; holderBlank still answers true through
// the record's flag.
void null(D* v) { emptying(v); }

// Takes the record over, data included, and changes the source by clearing its ownership bit. The
// old record is freed before the copy, so the source must not be the holder's own record.
int assignValueProp(D* v, std::uint8_t* source, int) {
  vp(v)->propId = kValueProperty;
  vp(v)->propEntry = 0;
  kelFreeValueProp(recordOf(v));
  std::memcpy(recordOf(v), source, kelRec::Size);
  // The data now belongs to the holder.
  kelRec::setWord(source, kelRec::Flags, kelRec::word(source, kelRec::Flags) & ~kOwnsData);
  if (kelRec::word(recordOf(v), kelRec::Type) != 0)
    kelSetPlainAssigned(v);
  else
    kelRec::setWord(recordOf(v), kelRec::Flags, flagsOf(v) | kelRec::Blank);
  // Runs for both branches above: a typed record flagged blank and a typeless one both end as
  // assigned and blank.
  if (flagsOf(v) & kelRec::Blank) v->flags |= kelFlagAssigned | kelFlagBlank;
  return 1;
}
// The copy shares the data and never frees it.
void toValueProp(D* v, std::uint8_t* out) {
  std::memcpy(out, recordOf(v), kelRec::Size);
  std::int32_t f = (kelRec::word(out, kelRec::Flags) | kelStateToValuePropFlags(v->flags)) & ~kOwnsData;
  kelRec::setWord(out, kelRec::Flags, f);
}
// Serves all the conversion slots from 32 to 45: the target's class alone decides how the record
// is read, through its own record store.
int intoReceiver(D* s, D* t) {
  return kelSlotOf<int (*)(D*, std::uint8_t*, int)>(t, kelSlotAssignValueProp)(t, recordOf(s), 0);
}
// Formatting changes the value: the holder is resolved in place first, so kelFormatValue works on
// the real class, and v keeps that class afterwards. The buffer is emptied up front so that it
// holds an empty text if resolving raises.
int formatValue(D* v, const char* spec, char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = '\0';
  kelValuePropResolve(v);
  return kelFormatValue(v, spec, buffer, size);
}
void dump(D* v) {
  char text[160];
  kelFormatStateDump(v, "ValueProp", text, sizeof text);
  OutputDebugStringA(text);
  if (!kelIsAssigned(v)) {
    OutputDebugStringA("\r\n");
    return;
  }
  std::snprintf(text, sizeof text, "[property:%u = type %ld]\r\n", unsigned(vp(v)->propId ? vp(v)->propId : 88),
                long(kelRec::word(recordOf(v), kelRec::Type)));
  OutputDebugStringA(text);
}
int hasPair(D*) { return 1; }
// The words are crossed, link2 first and link1 second; setPair stores them in the same order, so a
// pair read here can be written back unchanged.
void getPair(D* v, std::uint32_t* a, std::uint32_t* b) {
  if (a) *a = vp(v)->link2;
  if (b) *b = vp(v)->link1;
}
void setPair(D* v, std::uint32_t a, std::uint32_t b) {
  vp(v)->link2 = a;
  vp(v)->link1 = b;
}

#define KS(f) kelAsSlot(&f)
// The defaults must be filled in first, because the assignments after them replace single slots.
const kelSlotTable kValuePropTable = [] {
  kelSlotTable t{};
  kelFillDatumDefaults(t);
  t.slot[kelSlotClassDescription] = KS(desc);
  t.slot[kelSlotDestructor] = KS(destructor);
  t.slot[kelSlotClear] = KS(clear);
  t.slot[kelSlotObjectSize] = KS(size);
  t.slot[kelSlotValueClassId] = KS(valueClassId);
  t.slot[kelSlotDump] = KS(dump);
  t.slot[kelSlotSetToBlankValue] = KS(blank);
  t.slot[kelSlotSetToNullValue] = KS(null);
  t.slot[kelSlotAssignValueProp] = KS(assignValueProp);
  t.slot[kelSlotToValueProp] = KS(toValueProp);
  for (int s = 32; s <= 45; ++s) t.slot[s] = KS(intoReceiver);  // Binary ... Logical, Point
  t.slot[kelSlotFormatValue] = KS(formatValue);
  t.slot[kelSlotHasLinkWords] = KS(hasPair);
  t.slot[kelSlotGetLinkWords] = KS(getPair);
  t.slot[kelSlotSetLinkWords] = KS(setPair);
  kelFillVariantSlots(t, kelClassValueProp);
  return t;
}();
#undef KS

[[noreturn]] void notBuilt(const char* what) {
  kelScriptError e{kelMsgClass, kelErrNotAvailableYet};
  e.text = what;
  kelRaise(e);
}
// Takes the record out of the holder (its 32 bytes cleared, so that re-typing frees nothing).
void takeRecord(D* v, std::uint8_t* scratch) {
  std::memcpy(scratch, recordOf(v), kelRec::Size);
  std::memset(recordOf(v), 0, kelRec::Size);
}
// Dispatches on the class v has at the moment, so v must be re-typed first; before that, the
// record would go back into the holder.
int storeRecord(D* v, std::uint8_t* r, int flags) {
  return kelSlotOf<int (*)(D*, std::uint8_t*, int)>(v, kelSlotAssignValueProp)(v, r, flags);
}
}  // namespace krholder

void kelInitValueProp(kelDatum* v) {
  kelInitHeader(v, &krholder::kValuePropTable, kelClassValueProp, 0x10, sizeof(kelValueProp));
  krholder::newRecord(krholder::recordOf(v));
}

// Turns the holder into a value of its record's class in the same storage and answers that class.
// Blank records become blank values without their data being read.
unsigned kelValuePropResolve(kelDatum* v) {
  // Both answers come from the record, so they are needed before any kelRetype changes the
  // storage.
  bool isBlank = krholder::holderBlank(v);
  unsigned cls = krholder::standsFor(v);
  if (cls == 0) {
    kelRetype(v, kelClassString);
    kelSetToBlankValue(v);
    return v->classId;
  }
  if (isBlank) {
    kelRetype(v, cls);
    kelSetToBlankValue(v);
    return cls;
  }
  std::uint8_t r[kelRec::Size];
  // From here the local record alone refers to the data, so the branches that finish with it free
  // it themselves.
  krholder::takeRecord(v, r);
  std::int32_t type = kelRec::word(r, kelRec::Type);
  kelRetype(v, cls);
  v->flags |= kelFlagAssigned;
  switch (cls) {
    case kelClassCurrency: static_cast<kelMoney*>(v)->value = kelMoneyEncode(kelRec::doubleDatum(r)); break;
    case kelClassNumber: static_cast<kelNumber*>(v)->value = kelRec::doubleDatum(r); break;
    case kelClassLongInt: static_cast<kelLongInt*>(v)->value = kelRec::word(r, kelRec::Data); break;
    case kelClassSmallInt: static_cast<kelSmallInt*>(v)->value = kelRec::shortDatum(r); break;
    // Any non-zero word becomes 1, so 5 is stored as 1.
    case kelClassLogical: static_cast<kelLogical*>(v)->value = kelRec::word(r, kelRec::Data) != 0 ? 1 : 0; break;
    case kelClassString:
    case kelClassMemo: {
      if (type != kelRec::Text && type != 16 && type != kelRec::Memo) krholder::notBuilt("Reading this property value as text");
      if (type == kelRec::Memo) {
        // A memo's store: a Memo keeps its formatting, a String takes its characters.
        krholder::storeRecord(v, r, 0);
        kelFreeValueProp(r);
        break;
      }
      const char* text;
      // The pointer lies in a byte array with no promised alignment, hence the copy instead of a
      // cast. The text belongs to the record, so the record is freed only after the assignment.
      std::memcpy(&text, r + kelRec::Data, sizeof text);
      kelAssignString(v, text ? text : "");
      kelFreeValueProp(r);
      break;
    }
    case kelClassGraphic:
    case kelClassOle:
    case kelClassBinary: krholder::notBuilt("Resolving a picture, OLE or binary property value");
    default:  // Point, Date, Time, DateTime: the class's own record store
      krholder::storeRecord(v, r, 0);
      kelFreeValueProp(r);
      break;
  }
  return v->classId;
}

// Resolves toward a wanted class, but the answer can be another class, so callers must go by the
// returned id. A blank holder becomes a blank of the wanted class, or of its own class when wanted
// is kelClassValueProp or above.
unsigned kelValuePropResolveAs(kelDatum* v, unsigned wanted) {
  if (krholder::holderBlank(v)) {
    if (wanted >= kelClassValueProp) return kelValuePropResolve(v);
    kelRetype(v, wanted);
    kelSetToBlankValue(v);
    return wanted;
  }
  std::uint32_t id = krholder::vp(v)->propId;
  // Applies only to text wanted from a holder with a property entry and an id other than 0 and 88;
  // a holder filled by assignValueProp passes on.
  if (krholder::vp(v)->propEntry && id != 0 && id != krholder::kValueProperty && (wanted == kelClassString || wanted == kelClassMemo))
    krholder::notBuilt("Reading a property value as the name of its choice");
  if (wanted == kelClassValueProp) return kelValuePropResolve(v);
  unsigned cls = krholder::standsFor(v);
  if (cls == wanted) return kelValuePropResolve(v);
  // kelPromotion may choose a class other than the wanted one; when it answers 0, the wanted class
  // itself receives the record.
  unsigned r = kelPromotion(cls, wanted);
  if (r == 0) r = wanted;
  std::uint8_t scratch[kelRec::Size];
  krholder::takeRecord(v, scratch);
  kelRetype(v, r);
  krholder::storeRecord(v, scratch, 1);
  return r;
}

// Makes r a holder of the same property. Bit 0 of flags selects a plain copy that shares the data;
// without it, owned data is duplicated.
int kelValuePropCopyTo(kelDatum* h, kelDatum* r, int flags) {
  kelRetype(r, kelClassValueProp);
  if (r->classId != kelClassValueProp) kelResultClassError(r, kelClassValueProp);
  // The state comes from h, except for the fixed-class bit, which describes the variable and so
  // stays as r had it.
  r->flags = std::uint8_t((h->flags & ~kelFlagFixedClass) | (r->flags & kelFlagFixedClass));
  // The ownership bit is copied along with the rest, so if it is set both records refer to data
  // they would free, and the caller must let just one of them do so.
  if (flags & 1) {
    // Property entry, property id and record: the 40 bytes after the header.
    std::memcpy(reinterpret_cast<unsigned char*>(r) + sizeof(kelDatum),
                reinterpret_cast<const unsigned char*>(h) + sizeof(kelDatum), 40);
    return 1;
  }
  // Built aside, so that a failed conversion returns 0 before r's identity and record are written.
  std::uint8_t copy[kelRec::Size];
  if (kelRec::word(krholder::recordOf(h), kelRec::Flags) & krholder::kOwnsData) {
    // Owned data is duplicated by the record conversion of the data services.
    if (!kelFillFromValueProp(krholder::recordOf(h), copy, kelRec::word(krholder::recordOf(h), kelRec::Type), 0)) {
      kelConversionError(r, kelRec::word(krholder::recordOf(h), kelRec::Type), kelRec::word(krholder::recordOf(h), kelRec::Type), flags);
      return 0;
    }
  } else {
    // A record that owns nothing is its own duplicate.
    std::memcpy(copy, krholder::recordOf(h), kelRec::Size);
  }
  krholder::vp(r)->propId = krholder::vp(h)->propId;
  krholder::vp(r)->propEntry = krholder::vp(h)->propEntry;
  std::memcpy(krholder::recordOf(r), copy, kelRec::Size);
  return 1;
}
