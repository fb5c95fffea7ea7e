// Small builders of numeric values for the tests of the numeric classes, and the message id a
// call raises.
#pragma once
#include <cstdint>
#include <cstring>
#include "kelrun/RTL/datum.h"
#include "value_storage.h"

namespace kelnum {
using Slot = kelTestStorage<64>;

template <class F>
int raisedId(F f) {
  return kelRaised(f).messageId;
}

inline kelDatum* smallInt(Slot& s, int n) {
  kelInitSmallIntWith(s.v(), std::int16_t(n));
  return s.v();
}
inline kelDatum* longInt(Slot& s, std::int32_t n) {
  kelInitLongIntWith(s.v(), n);
  return s.v();
}
inline kelDatum* number(Slot& s, double d) {
  kelInitNumberWith(s.v(), d);
  return s.v();
}
inline kelDatum* logical(Slot& s, bool b) {
  kelInitLogicalWith(s.v(), b ? 1 : 0);
  return s.v();
}
inline kelDatum* currency(Slot& s, double amount) {
  kelInitCurrencyWith(s.v(), amount);
  return s.v();
}
inline kelDatum* blankOf(Slot& s, void (*init)(kelDatum*)) {
  init(s.v());
  kelSetToBlankValue(s.v());
  return s.v();
}
inline kelDatum* failedOf(Slot& s, void (*init)(kelDatum*)) {
  init(s.v());
  kelSetErrorState(s.v());
  return s.v();
}
inline kelDatum* fresh(Slot& s, void (*init)(kelDatum*)) {
  init(s.v());
  return s.v();
}

inline std::int16_t si(kelDatum* v) { return static_cast<kelSmallInt*>(v)->value; }
inline std::int32_t li(kelDatum* v) { return static_cast<kelLongInt*>(v)->value; }
inline double nu(kelDatum* v) { return static_cast<kelNumber*>(v)->value; }
inline std::uint32_t lg(kelDatum* v) { return static_cast<kelLogical*>(v)->value; }
inline double cyPayload(kelDatum* v) { return static_cast<kelMoney*>(v)->value; }

// A property-value record of a type with a 32-bit or double datum.
inline void record(std::uint8_t* r, std::int32_t type, std::int32_t flags) {
  std::memset(r, 0, 32);
  std::memcpy(r, &type, 4);
  std::memcpy(r + 8, &flags, 4);
}
inline void recordLong(std::uint8_t* r, std::int32_t type, std::int32_t n) {
  record(r, type, 0);
  std::memcpy(r + 22, &n, 4);
}
inline void recordDouble(std::uint8_t* r, std::int32_t type, double d) {
  record(r, type, 0);
  std::memcpy(r + 22, &d, 8);
}
inline std::int32_t recWord(const std::uint8_t* r, int at) {
  std::int32_t w;
  std::memcpy(&w, r + at, 4);
  return w;
}
inline double recDouble(const std::uint8_t* r) {
  double d;
  std::memcpy(&d, r + 22, 8);
  return d;
}
inline int assignRecord(kelDatum* v, std::uint8_t* r, int flags) {
  return reinterpret_cast<int (*)(kelDatum*, std::uint8_t*, int)>(v->table->slot[kelSlotAssignValueProp])(v, r, flags);
}
inline void toRecord(kelDatum* v, std::uint8_t* r) {
  reinterpret_cast<void (*)(kelDatum*, std::uint8_t*)>(v->table->slot[kelSlotToValueProp])(v, r);
}
}  // namespace kelnum
