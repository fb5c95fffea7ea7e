// The value classes' VARIANT forms: what a value becomes when it goes to an automation server
// and how a VARIANT that comes back is taken into a value.
#include "RTL/olevariant.h"

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/combase.h"
#include "win32/variant.h"
#include "RTL/numprocs.h"
#include "kelrun/RTL/slots.h"
#include "zqe/zqe.h"

namespace krolevariant {
using D = kelDatum;

constexpr int kCategory = 152;
// Day 693594 of the engine's count is 30 December 1899, day 0 of OLE dates.
constexpr LONG kOleEpochDay = 693594;
constexpr double kDayMs = 86400000.0;

// Throws through kelRaise and does not return, which the callers rely on: they go on after a
// failed check without a return of their own. The class id and number stay 0 unless the caller has
// one to report.
[[noreturn]] void raise(int id, unsigned classId = 0, int category = kCategory, int number = 0) {
  kelScriptError e{category, id};
  e.classA = classId;
  e.number = number;
  kelRaise(e);
}
[[noreturn]] void outOfMemory() { raise(33025, 0, 129); }
[[noreturn]] void notConvertible(D* v) { raise(38924, v->classId); }
// The VARIANT's type is named in the message's number.
[[noreturn]] void notTakable(const VARIANT& x) { raise(38925, 0, kCategory, x.vt); }

VARIANT& var(void* p) { return *static_cast<VARIANT*>(p); }
bool isRef(const VARIANT& x) { return (x.vt & VT_BYREF) != 0; }

// The cell comes from malloc because the release functions give it back with free; changing one
// side means changing the other. The caller owns it through the by-reference VARIANT it is stored
// in.
template <class T>
T* newCell(T value) {
  T* cell = static_cast<T*>(std::malloc(sizeof(T)));
  if (!cell) outOfMemory();
  *cell = value;
  return cell;
}
// Frees the cell of a by-reference VARIANT of the value layer and empties the VARIANT.
int releaseCell(D*, void* p) {
  VARIANT& x = var(p);
  // VariantClear does not free what a by-reference VARIANT points to, so the cell is freed here.
  // The byref member overlays the typed pointers of the union, so one free serves each scalar
  // type.
  if (isRef(x)) {
    std::free(x.byref);
    VariantInit(&x);
    return 0;
  }
  return VariantClear(&x);
}

// ---- the integers, Logical and Number ---------------------------------------------------
// A value whose VARIANT is one scalar of type T: its own cell when passed by reference, so
// that the server never holds a pointer into the value's packed image.
template <class V, class T, VARTYPE VT, T VARIANT::*Plain, T* VARIANT::*Ref>
struct Scalar {
  // Each form supplies only out and in, specialised below. The four slot functions are shared and
  // reach the right union member through the Plain and Ref member pointers.
  static T out(D* v);
  static void in(D* v, T t);
  static int toVariant(D* v, void* p) {
    VARIANT& x = var(p);
    x.vt = VT;
    x.*Plain = out(v);
    return 0;
  }
  static int toVariantRef(D* v, void* p) {
    VARIANT& x = var(p);
    x.vt = VT | VT_BYREF;
    x.*Ref = newCell<T>(out(v));
    return 0;
  }
  static int storeIntoRef(D* v, void* p) {
    VARIANT& x = var(p);
    // Writes the current value into a cell that already exists and allocates nothing. A VARIANT
    // that is not a reference, or whose pointer is null, is left alone and still reported as 0.
    if (isRef(x) && x.byref) *(x.*Ref) = out(v);
    return 0;
  }
  static int rawStore(D* v, void* p) {
    VARIANT& x = var(p);
    // Reads through the reference or from the VARIANT itself, whichever the type flag says. A null
    // reference counts as zero. The base type must already be VT, since only that one union member
    // is read.
    in(v, isRef(x) ? (x.byref ? *(x.*Ref) : T{}) : x.*Plain);
    return 0;
  }
};
using SmallForm = Scalar<kelSmallInt, SHORT, VT_I2, &VARIANT::iVal, &VARIANT::piVal>;
using LongForm = Scalar<kelLongInt, LONG, VT_I4, &VARIANT::lVal, &VARIANT::plVal>;
using LogicalForm = Scalar<kelLogical, VARIANT_BOOL, VT_BOOL, &VARIANT::boolVal, &VARIANT::pboolVal>;
using NumberForm = Scalar<kelNumber, double, VT_R8, &VARIANT::dblVal, &VARIANT::pdblVal>;
template <>
SHORT SmallForm::out(D* v) {
  return static_cast<kelSmallInt*>(v)->value;
}
template <>
void SmallForm::in(D* v, SHORT t) {
  kelAssignLong(v, t);
}
template <>
LONG LongForm::out(D* v) {
  return static_cast<kelLongInt*>(v)->value;
}
template <>
void LongForm::in(D* v, LONG t) {
  kelAssignLong(v, t);
}
template <>
VARIANT_BOOL LogicalForm::out(D* v) {
  // VARIANT_TRUE is -1, with all bits set, so a nonzero Logical is mapped to it explicitly and not
  // copied as it is.
  return static_cast<kelLogical*>(v)->value ? VARIANT_TRUE : VARIANT_FALSE;
}
template <>
void LogicalForm::in(D* v, VARIANT_BOOL t) {
  kelAssignLong(v, t);
}
template <>
double NumberForm::out(D* v) {
  return static_cast<kelNumber*>(v)->value;
}
template <>
void NumberForm::in(D* v, double t) {
  kelAssignDouble(v, t);
}

// ---- Currency ---------------------------------------------------------------------------
// The payload counts millionths, a VT_CY ten-thousandths: one VT_CY unit is 100 of the payload,
// and what is finer than a VT_CY unit is cut off.
LONGLONG cyOfCurrency(D* v) {
  const double payload = static_cast<kelMoney*>(v)->value;
  // The size is truncated without its sign and the sign put back at the end, so both signs cut
  // toward zero: a payload of 12345678 (12.345678) gives 123456 units (12.3456), and -150 gives
  // -1.
  const double units = std::trunc(std::fabs(payload) / 100.0);
  // The bound is 2 to the 63rd, the first value a LONGLONG cannot hold, and has to be tested
  // before the cast. Written as a negated less-than, it also refuses a NaN.
  if (!(units < 9223372036854775808.0)) notConvertible(v);
  const LONGLONG cy = LONGLONG(units);
  return payload < 0 ? -cy : cy;
}
struct CurrencyForm {
  static int toVariant(D* v, void* p) {
    var(p).vt = VT_CY;
    var(p).cyVal = cyOfCurrency(v);
    return 0;
  }
  static int toVariantRef(D* v, void* p) {
    var(p).vt = VT_CY | VT_BYREF;
    var(p).pcyVal = newCell<LONGLONG>(cyOfCurrency(v));
    return 0;
  }
  static int storeIntoRef(D* v, void* p) {
    if (isRef(var(p)) && var(p).byref) *var(p).pcyVal = cyOfCurrency(v);
    return 0;
  }
  static int rawStore(D* v, void* p) {
    const VARIANT& x = var(p);
    const LONGLONG cy = isRef(x) ? (x.byref ? *x.pcyVal : 0) : x.cyVal;
    // The way back multiplies by 100, so 123456 units become a payload of 12345600. The payload is
    // a double holding a whole count, and floor with 0.5 added keeps it whole.
    static_cast<kelMoney*>(v)->value = std::floor(double(cy) * 100.0 + 0.5);
    kelSetPlainAssigned(v);
    return 0;
  }
};

// ---- DateTime, Date and Time ------------------------------------------------------------
double oleDateOfStamp(double stamp) {
  LONG day = 0, ms = 0;
  if (ZqeTimeStampDecode(stamp, &day, &ms) != ZQE_OK) raise(38924, kelClassDateTime);
  // The time of day becomes the fraction and the days since the epoch the whole part: day 693595
  // at 43200000 ms gives 1.5. A stamp of day 0 at 21600000 ms has no date to add and gives 0.25.
  double x = ms / kDayMs;
  if (day > kOleEpochDay) x += day - kOleEpochDay;
  return x;
}
// An OLE date as a timestamp. Days before 30 December 1899 count down while their time of day
// still counts up from midnight, so the fraction is taken without its sign.
double stampOfOleDate(double date) {
  // Infinities, NaN and dates out of range are refused first, so the cast of the whole part to
  // LONG below cannot overflow.
  if (!std::isfinite(date) || std::fabs(date) > 2958466.0) raise(38925);
  double whole = 0;
  // modf gives both parts the sign of the date. For -1.25 they are -1 and -0.25, which makes day
  // 693593 at 21600000 ms: 06:00 on 29 December 1899.
  const double fraction = std::modf(date, &whole);
  const LONG i = LONG(whole);
  // A whole part of 0 is read as a time without a date, not as 30 December 1899, so 0.25 becomes
  // 06:00 alone and 0 becomes a stamp of 0.
  const LONG day = i == 0 ? 0 : i + kOleEpochDay;
  const LONG ms = LONG(std::fabs(fraction) * kDayMs);
  // Day 0 is a time alone: its milliseconds are the timestamp.
  if (day == 0) return double(ms);
  double stamp = 0;
  if (ZqeTimeStampEncode(day, ms, &stamp) != ZQE_OK) raise(38925);
  return stamp;
}
double dateOf(const VARIANT& x) { return isRef(x) ? (x.byref ? *x.pdate : 0) : x.date; }

// The OLE date of a DateTime, Date or Time value.
double oleDateOf(D* v) {
  switch (v->classId) {
    case kelClassDate: {
      double stamp = 0;
      // A Date holds only a day number, so it is encoded at midnight and then takes the same path
      // as a DateTime.
      if (ZqeTimeStampEncode(static_cast<kelDate*>(v)->value, 0, &stamp) != ZQE_OK) notConvertible(v);
      return oleDateOfStamp(stamp);
    }
    // A Time holds milliseconds since midnight, so 43200000 gives 0.5 with no day part.
    case kelClassTime: return static_cast<kelTime*>(v)->value / kDayMs;
    default: return oleDateOfStamp(static_cast<kelDateTime*>(v)->value);
  }
}
struct DateForm {
  static int toVariant(D* v, void* p) {
    var(p).vt = VT_DATE;
    var(p).date = oleDateOf(v);
    return 0;
  }
  static int toVariantRef(D* v, void* p) {
    var(p).vt = VT_DATE | VT_BYREF;
    var(p).pdate = newCell<double>(oleDateOf(v));
    return 0;
  }
  static int storeIntoRef(D* v, void* p) {
    // Only a DateTime writes into a reference.
    if (v->classId == kelClassDateTime && isRef(var(p)) && var(p).byref) *var(p).pdate = oleDateOf(v);
    return 0;
  }
  static int rawStore(D* v, void* p) {
    const double stamp = stampOfOleDate(dateOf(var(p)));
    if (v->classId == kelClassDateTime) {
      static_cast<kelDateTime*>(v)->value = stamp;
      kelSetPlainAssigned(v);
      return 0;
    }
    // A Date or a Time takes its part of the timestamp through its general store.
    alignas(8) unsigned char bytes[sizeof(kelDateTime)];
    // The scratch DateTime lives in a local buffer and must be initialised before its value is set
    // and marked as assigned; only then can kelAssign convert it to the class of v.
    D* scratch = reinterpret_cast<D*>(bytes);
    kelInitDateTime(scratch);
    static_cast<kelDateTime*>(scratch)->value = stamp;
    kelSetPlainAssigned(scratch);
    kelAssign(v, scratch, 0);
    return 0;
  }
};

// ---- String and Memo --------------------------------------------------------------------
BSTR bstrOfText(const char* text) {
  if (!text) text = "";
  const int length = int(std::strlen(text));
  // The first call only measures, as the ANSI and wide lengths can differ. With an explicit length
  // the terminator is not counted; SysAllocStringLen adds it. Empty or null text gives an empty
  // BSTR, not a null one. The caller owns the result.
  const int wide = length ? MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0) : 0;
  BSTR b = SysAllocStringLen(nullptr, UINT(wide));
  if (!b) outOfMemory();
  if (wide) MultiByteToWideChar(CP_ACP, 0, text, length, b, wide);
  return b;
}
// A wide text (null for the empty text) stored as ANSI text into a value.
void storeWide(D* v, const OLECHAR* text, UINT length) {
  std::string narrow;
  if (text && length) {
    const int n = WideCharToMultiByte(CP_ACP, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    // If the conversion yields nothing, narrow stays empty and the value is given the empty text.
    if (n > 0) {
      narrow.resize(size_t(n));
      WideCharToMultiByte(CP_ACP, 0, text, int(length), narrow.data(), n, nullptr, nullptr);
    }
  }
  kelAssignString(v, narrow.c_str());
}
struct StringForm {
  static int toVariant(D* v, void* p) {
    var(p).vt = VT_BSTR;
    var(p).bstrVal = bstrOfText(kelTextOf(v));
    return 0;
  }
  static int toVariantRef(D* v, void* p) {
    // Both allocations are made before the VARIANT is touched, so running out of memory leaves it
    // as it was. The string is freed by hand because outOfMemory throws.
    BSTR b = bstrOfText(kelTextOf(v));
    BSTR* cell = static_cast<BSTR*>(std::malloc(sizeof(BSTR)));
    if (!cell) {
      SysFreeString(b);
      outOfMemory();
    }
    *cell = b;
    var(p).vt = VT_BSTR | VT_BYREF;
    var(p).pbstrVal = cell;
    return 0;
  }
  static int storeIntoRef(D* v, void* p) {
    VARIANT& x = var(p);
    if (!isRef(x) || !x.byref) return 0;
    // The new string is made before the old one is freed, so a failed allocation leaves the cell
    // with its old, still valid string. The cell owns its string, hence the free.
    BSTR b = bstrOfText(kelTextOf(v));
    SysFreeString(*x.pbstrVal);
    *x.pbstrVal = b;
    return 0;
  }
  static int rawStore(D* v, void* p) {
    const VARIANT& x = var(p);
    const BSTR b = isRef(x) ? (x.byref ? *x.pbstrVal : nullptr) : x.bstrVal;
    // The length comes from the BSTR's own prefix, not from a search for a terminator.
    // SysStringLen gives 0 for a null BSTR, so a null string or reference stores the empty text.
    storeWide(v, b, SysStringLen(b));
    return 0;
  }
  static int release(D*, void* p) {
    VARIANT& x = var(p);
    if (isRef(x)) {
      // Two allocations go here: the string, then the cell that holds it. The string freed is the
      // one now in the cell, which may have replaced the one first put there. releaseCell would
      // free only the cell.
      if (x.byref) SysFreeString(*x.pbstrVal);
      std::free(x.byref);
      VariantInit(&x);
      return 0;
    }
    return VariantClear(&x);
  }
};
int memoToVariant(D* v, void* p) {
  var(p).vt = VT_BSTR;
  var(p).bstrVal = bstrOfText(kelMemoTextOf(static_cast<kelMemo*>(v)));
  return 0;
}

// ---- AnyType, ValueProp and Array -------------------------------------------------------
int anyToVariantRef(D* v, void* p) {
  // The reference form is a VARIANT of its own on the heap, which anyReleaseRef later clears and
  // frees.
  kelOleVariantHolder(v, static_cast<VARIANT*>(p));
  return 0;
}
int anyReleaseRef(D*, void* p) {
  VARIANT& x = var(p);
  if (x.vt == (VT_BYREF | VT_VARIANT)) {
    // The inner VARIANT is cleared first to release what it holds, a string for instance, and then
    // its memory is freed. VariantClear on the outer one would do neither.
    if (x.pvarVal) VariantClear(x.pvarVal);
    std::free(x.pvarVal);
    VariantInit(&x);
    return 0;
  }
  return VariantClear(&x);
}
int propertyByRef(D*, void*) { raise(38939); }
// A property holder goes as the value it stands for, which it becomes in place.
int propertyToVariant(D* v, void* p) {
  kelValuePropResolve(v);
  // The slot must be looked up after kelValuePropResolve, because v then has the class and table
  // of the value it became. A lookup before it would find this function again.
  return reinterpret_cast<int (*)(D*, void*)>(v->table->slot[kelSlotToVariant])(v, p);
}
int arrayRefused(D* v, void*) { notConvertible(v); }
int nothing(D*, void*) { return 0; }

template <class F>
kelSlot slotOf(F f) {
  return kelAsSlot(f);
}
template <class Form>
void setForm(kelSlotTable& t, kelSlot release = slotOf(&releaseCell)) {
  t.slot[kelSlotToVariant] = slotOf(&Form::toVariant);
  t.slot[kelSlotToVariantRef] = slotOf(&Form::toVariantRef);
  t.slot[kelSlotUpdateVariantRef] = slotOf(&Form::storeIntoRef);
  t.slot[kelSlotStoreFromVariant] = slotOf(&Form::rawStore);
  t.slot[kelSlotReleaseVariant] = release;
}

}  // namespace krolevariant

namespace kov = krolevariant;

unsigned kelOleClassOfVarType(unsigned vt) {
  static constexpr unsigned char kClasses[32] = {
      0, 0, kelClassSmallInt, kelClassLongInt, kelClassNumber, kelClassNumber, kelClassCurrency, kelClassDateTime,
      kelClassString, kelClassOleAuto, 0, kelClassLogical, kelClassAnyType, kelClassOleAuto, 0, 0,
      kelClassSmallInt, kelClassSmallInt, kelClassSmallInt, kelClassLongInt, 0, 0, kelClassLongInt, kelClassLongInt,
      0, 0, 0, 0, 0, 0, kelClassString, kelClassString};
  // The mask drops the by-reference, array and vector flags, so an array of VT_I2 also answers
  // kelClassSmallInt. Callers that do not take arrays must test those flags themselves, as
  // kelOleFromVariant does. 0 means that no class takes the type.
  vt &= VT_TYPEMASK;
  return vt < 32 ? kClasses[vt] : 0;
}

// Gives the one type a class's store expects. It is not an exact inverse of kelOleClassOfVarType:
// VT_R4 leads to kelClassNumber, which leads back to VT_R8. VT_EMPTY stands for a class without
// such a type.
unsigned kelOleVarTypeOfClass(unsigned classId) {
  switch (classId) {
    case kelClassOleAuto: return VT_DISPATCH;
    case kelClassString: return VT_BSTR;
    case kelClassDateTime:
    case kelClassTime:
    case kelClassDate: return VT_DATE;
    case kelClassCurrency: return VT_CY;
    case kelClassNumber: return VT_R8;
    case kelClassLongInt: return VT_I4;
    case kelClassSmallInt: return VT_I2;
    case kelClassLogical: return VT_BOOL;
    default: return VT_EMPTY;
  }
}

int kelOleFromVariant(kelDatum* v, void* variant) {
  VARIANT& x = kov::var(variant);
  // A reference to a VARIANT is taken from the VARIANT it refers to, which stays as it is.
  if (x.vt == (VT_BYREF | VT_VARIANT)) {
    // Only one level of reference is followed. Refusing a reference to another reference also
    // keeps the recursion to a single step.
    if (!x.pvarVal || x.pvarVal->vt == (VT_BYREF | VT_VARIANT)) kov::notTakable(x);
    return kelOleFromVariant(v, x.pvarVal);
  }
  const unsigned base = x.vt & VT_TYPEMASK;
  // Empty and null both make the value blank. A value whose class is not fixed becomes an AnyType
  // first, as there is no type to take a class from.
  if (base == VT_EMPTY || base == VT_NULL) {
    if (!kelIsFixedClass(v)) kelRetype(v, kelClassAnyType);
    kelSetToBlankValue(v);
    return S_OK;
  }
  // Arrays and vectors are not taken into values.
  const unsigned cls = (x.vt & (VT_ARRAY | VT_VECTOR)) ? 0 : kelOleClassOfVarType(base);
  if (!cls) kov::notTakable(x);
  // A value free to change takes the class of the VARIANT. A fixed one needs an exact match: a
  // fixed LongInt given a VT_I2 gets DISP_E_TYPEMISMATCH, returned and not raised, with no
  // widening tried.
  if (!kelIsFixedClass(v))
    kelRetype(v, cls);
  else if (v->classId != cls)
    return DISP_E_TYPEMISMATCH;
  const unsigned canon = kelOleVarTypeOfClass(cls);
  // The store reads just the union member of the canonical type, so other types are converted
  // first: VT_UI1 becomes VT_I2. Object pointers are exempt, so a VT_UNKNOWN reaches the store as
  // it is.
  if (canon != base && canon != VT_DISPATCH) {
    // The conversion is done in place because the store below is handed this same VARIANT.
    // VARIANT_NOVALUEPROP keeps it from fetching an object's default property to get a value.
    const HRESULT hr = VariantChangeType(&x, &x, VARIANT_NOVALUEPROP, VARTYPE(canon));
    if (FAILED(hr)) return hr;
  }
  reinterpret_cast<int (*)(kelDatum*, void*)>(v->table->slot[kelSlotStoreFromVariant])(v, variant);
  return S_OK;
}

// Enough for a VARIANT that holds its value directly. Memory behind a by-reference VARIANT is not
// freed here, which is why the forms that allocate a cell have their own release.
int kelOleReleaseVariant(kelDatum*, void* variant) { return VariantClear(static_cast<VARIANT*>(variant)); }

void kelOleVariantHolder(kelDatum* v, VARIANT* out) {
  VARIANT* held = static_cast<VARIANT*>(std::malloc(sizeof(VARIANT)));
  if (!held) kov::outOfMemory();
  VariantInit(held);
  try {
    // Blank goes out as VT_NULL. A value that is neither blank nor assigned stays VT_EMPTY from
    // VariantInit.
    if (kelIsBlank(v))
      held->vt = VT_NULL;
    else if (kelIsAssigned(v))
      reinterpret_cast<int (*)(kelDatum*, void*)>(v->table->slot[kelSlotToVariant])(v, held);
  } catch (...) {
    // Only the memory is freed, without VariantClear: the forms here set vt before they compute
    // the payload, so after an exception the type may name a payload that was never stored.
    std::free(held);
    throw;
  }
  // Written last, so a failure above leaves out untouched. From here on out owns the held VARIANT.
  out->vt = VT_BYREF | VT_VARIANT;
  out->pvarVal = held;
}

// Overwrites just the slots a class needs and leaves the others as the caller set them, so the
// table must already hold its general entries.
void kelFillVariantSlots(kelSlotTable& t, unsigned classId) {
  switch (classId) {
    case kelClassSmallInt: kov::setForm<kov::SmallForm>(t); break;
    case kelClassLongInt: kov::setForm<kov::LongForm>(t); break;
    case kelClassLogical: kov::setForm<kov::LogicalForm>(t); break;
    case kelClassNumber: kov::setForm<kov::NumberForm>(t); break;
    case kelClassCurrency: kov::setForm<kov::CurrencyForm>(t); break;
    case kelClassDateTime:
    case kelClassDate:
    // Three classes share one form, which tells them apart by classId at run time.
    case kelClassTime: kov::setForm<kov::DateForm>(t); break;
    // A String needs its own release because its cell owns a BSTR.
    case kelClassString: kov::setForm<kov::StringForm>(t, kov::slotOf(&kov::StringForm::release)); break;
    case kelClassMemo: t.slot[kelSlotToVariant] = kov::slotOf(&kov::memoToVariant); break;
    case kelClassAnyType:
      t.slot[kelSlotToVariantRef] = kov::slotOf(&kov::anyToVariantRef);
      t.slot[kelSlotReleaseVariant] = kov::slotOf(&kov::anyReleaseRef);
      break;
    case kelClassValueProp:
      t.slot[kelSlotToVariant] = kov::slotOf(&kov::propertyToVariant);
      t.slot[kelSlotToVariantRef] = kov::slotOf(&kov::propertyByRef);
      break;
    case kelClassArray:
      t.slot[kelSlotStoreFromVariant] = kov::slotOf(&kov::arrayRefused);
      // Storing into an Array raises an error, while updating a reference from one does nothing
      // and reports success.
      t.slot[kelSlotUpdateVariantRef] = kov::slotOf(&kov::nothing);
      break;
    default: break;
  }
}
