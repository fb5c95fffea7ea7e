// The record store, the typed store and the conversion that Currency, Date, DateTime and Time
// share around a payload of their own. A class describes itself by a traits record P:
//   classId                  the class
//   ownType                  the record type whose datum is stored directly
//   wantedType, formatKind   what the record conversion is asked for, with the default format
//   nullFromCalendar         a date, time or timestamp record stores the class's null value
//   storeOwn(v, record)      stores the datum of a record of ownType (answer of the store)
//   storeConverted(v, out)   stores the datum of a converted record of wantedType
//   copy(s, t)               copies the payload of a value of the class into another
//   convertOther(s, t)       convertInto a target of another class; false when refused
#pragma once
#include "coresvc/fmttyped.h"
#include "RTL/numeric.h"

template <class P>
int kelPayloadAssignValueProp(kelDatum* v, std::uint8_t* p, int flags) {
  std::int32_t type = kelRec::word(p, kelRec::Type);
  int result = 1;
  if (kelRec::isBlank(p)) {
    kelSetToBlankValue(v);
  } else if (type == P::ownType) {
    return P::storeOwn(v, p);
  } else if (P::nullFromCalendar && (type == kelRec::Date || type == kelRec::Time || type == kelRec::Stamp)) {
    kelSetToNullValue(v);  // a date or time amounts to nothing, without a message
  } else {
    std::uint8_t out[kelRec::Size];
    if (!kelFillFromValueProp(p, out, P::wantedType, fmtGetDefaultFormat(P::formatKind))) {
      kelClear(v);
      result = 0;
    } else if (kelRec::isBlank(out)) {
      kelClear(v);
    } else {
      result = P::storeConverted(v, out);
    }
    kelFreeValueProp(out);
  }
  if (flags & 1) kelFreeValueProp(p);
  if (!result) kelConversionErrorClasses(v, kelValuePropClassIdOfType(type, 0), P::classId, flags);
  return result;
}

// The typed store into a target of the class: the one-operand rule of kind 1, then the payload.
template <class P>
int kelPayloadInto(kelDatum* s, kelDatum* t) {
  kelExpectClass(t, P::classId);
  if (kelIsPlainAssigned(s))
    kelSetPlainAssigned(t);
  else if (!kelResolveOperandState(s, t, kelCheckArithmetic))
    return 0;
  P::copy(s, t);
  return 1;
}

template <class P>
void kelPayloadConvertInto(kelDatum* s, kelDatum* t) {
  if (kelConvertStart(s, t) != 1) return;
  if (t->classId == P::classId) {
    P::copy(s, t);
    return;
  }
  if (t->classId == kelClassUIObject) {
    kelConvertIntoUIObject(s, t);
    return;
  }
  if (!P::convertOther(s, t)) kelConvertRefused(s, t);
}
