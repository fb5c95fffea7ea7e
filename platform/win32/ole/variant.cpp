// OLE automation VARIANTs: clearing, copying and the change of type between the scalar types,
// texts and interfaces.
#include "win32/variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/oleauto.h"

namespace {

// A text of ASCII characters (the only ones a number is written with); false for another.
bool asciiOf(const char16_t* text, size_t length, std::string& out) {
  out.clear();
  for (size_t i = 0; i < length; ++i) {
    // The characters before this one are already in `out`, so a caller may use `out` only after
    // true.
    if (text[i] > 0x7F) return false;
    out += char(text[i]);
  }
  return true;
}
// Counts up to the final zero; the text must not be null, which both callers check first.
size_t wideLength(const char16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Accepts a text only if the number fills it, apart from blanks. strtod skips the leading ones and
// the loop the trailing ones, so " 42 " gives 42. "seven" stops at its first character and is
// refused. `out` is written only on success.
bool numberOfText(const std::string& text, double& out) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but doesn't reset it on success, so an old ERANGE would
  // refuse a good number.
  errno = 0;
  const double d = std::strtod(begin, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (end == begin || !end || *end || errno == ERANGE) return false;
  out = d;
  return true;
}

// The value a VARIANT holds, read where a by-reference VARIANT points; a VT_BYREF VT_VARIANT
// is the VARIANT it points at. False for what has no plain value (arrays, null references).
bool valueOf(const VARIANT& v, VARIANT& out) {
  // The result borrows: a BSTR or interface pointer in `out` still belongs to the source, so `out`
  // must never be given to VariantClear.
  const VARIANT* src = &v;
  if (v.vt == (VT_BYREF | VT_VARIANT)) {
    // One step is followed and no more: a VARIANT that is itself by reference is refused, which
    // also rules out endless chains.
    if (!v.pvarVal || (v.pvarVal->vt & VT_BYREF)) return false;
    src = v.pvarVal;
  }
  // Tested after the step above, so an array reached through a VARIANT reference is refused too.
  if (src->vt & (VT_ARRAY | VT_VECTOR)) return false;
  out = VARIANT{};
  if (!(src->vt & VT_BYREF)) {
    out = *src;
    return true;
  }
  if (!src->byref) return false;
  // Without the VT_BYREF bit, numberOf and textOf see the same types as for a direct value.
  out.vt = VARTYPE(src->vt & VT_TYPEMASK);
  switch (out.vt) {
    case VT_I2: out.iVal = *src->piVal; break;
    case VT_UI2: out.uiVal = *static_cast<USHORT*>(src->byref); break;
    case VT_I4:
    case VT_INT:
    case VT_ERROR: out.lVal = *src->plVal; break;
    case VT_UI4:
    case VT_UINT: out.ulVal = *static_cast<ULONG*>(src->byref); break;
    case VT_I1:
    // Both types are one byte in the same place of the union, so copying the bits is enough; the
    // sign comes back when VT_I1 is read through cVal.
    case VT_UI1: out.bVal = *src->pbVal; break;
    case VT_R4: out.fltVal = *src->pfltVal; break;
    case VT_R8:
    case VT_DATE: out.dblVal = *src->pdblVal; break;
    case VT_CY: out.cyVal = *src->pcyVal; break;
    case VT_BOOL: out.boolVal = *src->pboolVal; break;
    case VT_BSTR: out.bstrVal = *src->pbstrVal; break;
    case VT_UNKNOWN: out.punkVal = *src->ppunkVal; break;
    case VT_DISPATCH: out.pdispVal = *src->ppdispVal; break;
    default: return false;
  }
  return true;
}

// The plain value as a double; false for a type without a number or a text that is none.
bool numberOf(const VARIANT& v, double& out) {
  std::string text;
  switch (v.vt) {
    case VT_EMPTY: out = 0; return true;
    case VT_I2: out = v.iVal; return true;
    case VT_I4:
    case VT_INT: out = v.lVal; return true;
    case VT_UI4:
    case VT_UINT: out = v.ulVal; return true;
    case VT_UI2: out = v.uiVal; return true;
    case VT_UI1: out = v.bVal; return true;
    case VT_I1: out = v.cVal; return true;
    case VT_R4: out = v.fltVal; return true;
    case VT_R8:
    case VT_DATE: out = v.dblVal; return true;
    case VT_CY: out = double(v.cyVal) / 10000.0; return true;
    // Whatever nonzero value boolVal holds counts as -1, the number of VARIANT_TRUE.
    case VT_BOOL: out = v.boolVal ? -1 : 0; return true;
    case VT_BSTR:
      return v.bstrVal && asciiOf(v.bstrVal, SysStringLen(v.bstrVal), text) && numberOfText(text, out);
    case VT_LPSTR: return v.pszVal && numberOfText(v.pszVal, out);
    case VT_LPWSTR:
      return v.pwszVal && asciiOf(v.pwszVal, wideLength(v.pwszVal), text) && numberOfText(text, out);
    // VT_NULL, VT_ERROR and interfaces end here, and the change of type reports a mismatch for
    // them.
    default: return false;
  }
}

BSTR bstrOfAscii(const char* text) {
  std::u16string wide(text, text + std::strlen(text));
  return SysAllocStringLen(wide.c_str(), UINT(wide.size()));
}

// The plain value as a new BSTR (numbers in their shortest exact form); null with the reason
// in `failure`.
BSTR textOf(const VARIANT& v, USHORT flags, HRESULT& failure) {
  // Set first because the allocating paths return their result directly: a null from them means
  // memory ran out. The paths that `break` reach the end of the function, where the reason becomes
  // a type mismatch.
  failure = E_OUTOFMEMORY;
  switch (v.vt) {
    case VT_EMPTY: return SysAllocStringLen(u"", 0);
    // The length comes from the BSTR, so zeros inside the text are copied as well.
    case VT_BSTR: return SysAllocStringLen(v.bstrVal, SysStringLen(v.bstrVal));
    case VT_LPWSTR:
      if (!v.pwszVal) break;
      return SysAllocStringLen(v.pwszVal, UINT(wideLength(v.pwszVal)));
    case VT_LPSTR: {
      if (!v.pszVal) break;
      // The narrow text is the ANSI code page's, of which the first 256 code points agree.
      std::u16string wide;
      // Through unsigned char, since a signed 0xE9 would widen to 0xFFE9 instead of 0x00E9.
      for (const char* p = v.pszVal; *p; ++p) wide += char16_t(static_cast<unsigned char>(*p));
      return SysAllocStringLen(wide.c_str(), UINT(wide.size()));
    }
    case VT_BOOL:
      if (flags & VARIANT_ALPHABOOL) return bstrOfAscii(v.boolVal ? "True" : "False");
      return bstrOfAscii(v.boolVal ? "-1" : "0");
    default: {
      double d = 0;
      if (!numberOf(v, d)) break;
      char buffer[40];
      // Takes the first precision that reads back as the same double. 12.34 is done at 15 digits,
      // while 0.1 + 0.2 needs 17 (0.30000000000000004); 17 are enough for every finite double.
      for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, d);
        if (std::strtod(buffer, nullptr) == d) break;
      }
      return bstrOfAscii(buffer);
    }
  }
  failure = DISP_E_TYPEMISMATCH;
  return nullptr;
}

// A whole number of a type in its range, rounded to the nearest (ties to even).
bool wholeIn(double& d, double low, double high) {
  // Rounding comes before the comparison: 32767.4 fits a VT_I2, but 32767.5 becomes 32768 and is
  // refused. `d` is changed in place, so the caller's cast afterwards drops no fraction.
  d = std::nearbyint(d);
  return d >= low && d <= high;
}

}  // namespace

// Frees nothing, so a VARIANT that owns a text or an interface must go through VariantClear
// instead, or that resource is lost.
void WINAPI VariantInit(VARIANTARG* v) {
  if (!v) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->llVal = 0;
}

// The switch compares the whole vt, so a type with VT_BYREF matches no case and what it points at
// is left alone. Ending with VariantInit makes a second call do nothing.
HRESULT WINAPI VariantClear(VARIANTARG* v) {
  if (!v) return S_OK;
  switch (v->vt) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (v->punkVal) v->punkVal->Release();
      break;
    default: break;
  }
  VariantInit(v);
  return S_OK;
}

HRESULT WINAPI VariantCopy(VARIANTARG* destination, const VARIANTARG* source) {
  if (!destination || !source) return E_INVALIDARG;
  if (source->vt & (VT_ARRAY | VT_VECTOR)) return DISP_E_BADVARTYPE;
  // Starts as a copy of the bits, which is all that numbers and by-reference VARIANTs need. Below,
  // a text gets its own string and an interface one more reference. The refusals return before the
  // destination is touched.
  VARIANT out = *source;
  if (!(source->vt & VT_BYREF)) {
    switch (source->vt) {
      case VT_BSTR:
        if (source->bstrVal) {
          out.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
          if (!out.bstrVal) return E_OUTOFMEMORY;
        }
        break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        if (out.punkVal) out.punkVal->AddRef();
        break;
      case VT_VOID:
      case VT_HRESULT:
      case VT_VARIANT:
      case VT_DECIMAL:
      case VT_LPSTR:
      case VT_LPWSTR: return DISP_E_BADVARTYPE;
      default:
        if (source->vt > VT_UINT || source->vt == 15) return DISP_E_BADVARTYPE;
        break;
    }
  }
  if (destination != source) VariantClear(destination);
  *destination = out;
  return S_OK;
}

// Builds the result in `out` while the destination stays as it was, so an early return changes
// nothing for the caller. `plain` only borrows from the source; `out` owns what it holds and hands
// it to the destination at the end.
HRESULT WINAPI VariantChangeType(VARIANTARG* destination, const VARIANTARG* source, USHORT flags, VARTYPE type) {
  if (!destination || !source) return DISP_E_TYPEMISMATCH;
  VARIANT plain;
  if (!valueOf(*source, plain)) return DISP_E_TYPEMISMATCH;
  VARIANT out;
  VariantInit(&out);
  out.vt = type;
  double d = 0;
  switch (type) {
    case VT_EMPTY: break;
    case VT_NULL:
      if (plain.vt != VT_NULL && plain.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
      break;
    case VT_BSTR: {
      HRESULT failure = S_OK;
      out.bstrVal = textOf(plain, flags, failure);
      if (!out.bstrVal) return failure;
      break;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      if (plain.vt != VT_UNKNOWN && plain.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
      // A null interface can't be asked for another one, so it passes only when the type stays the
      // same.
      if (!plain.punkVal) {
        if (plain.vt != type) return DISP_E_TYPEMISMATCH;
        break;
      }
      void* object = nullptr;
      // QueryInterface gives a reference of its own, which `out` takes over; no further AddRef is
      // needed.
      const HRESULT hr = plain.punkVal->QueryInterface(type == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &object);
      if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
      out.punkVal = static_cast<IUnknown*>(object);
      break;
    }
    default: {
      // Runs before the target is looked at, so a source without a number reports a mismatch even
      // when the target type is unsupported. NaN is refused for every numeric target, VT_R8
      // included.
      if (!numberOf(plain, d) || std::isnan(d)) return DISP_E_TYPEMISMATCH;
      switch (type) {
        case VT_I2:
          if (!wholeIn(d, -32768.0, 32767.0)) return DISP_E_OVERFLOW;
          out.iVal = SHORT(d);
          break;
        case VT_UI2:
          if (!wholeIn(d, 0, 65535.0)) return DISP_E_OVERFLOW;
          out.uiVal = USHORT(d);
          break;
        case VT_I4:
        case VT_INT:
          if (!wholeIn(d, -2147483648.0, 2147483647.0)) return DISP_E_OVERFLOW;
          out.lVal = LONG(d);
          break;
        case VT_UI4:
        case VT_UINT:
          if (!wholeIn(d, 0, 4294967295.0)) return DISP_E_OVERFLOW;
          out.ulVal = ULONG(d);
          break;
        case VT_I1:
          if (!wholeIn(d, -128.0, 127.0)) return DISP_E_OVERFLOW;
          out.cVal = CHAR(d);
          break;
        case VT_UI1:
          if (!wholeIn(d, 0, 255.0)) return DISP_E_OVERFLOW;
          out.bVal = BYTE(d);
          break;
        case VT_R4:
          // Infinity passes and stays infinity as a float; a finite number beyond the float range,
          // such as 1e40, is an overflow.
          if (std::isfinite(d) && std::fabs(d) > 3.402823466e38) return DISP_E_OVERFLOW;
          out.fltVal = FLOAT(d);
          break;
        case VT_R8: out.dblVal = d; break;
        // The fraction is the time of day, so the upper limit is exclusive: 2958465.75 still lies
        // in the last day, 2958466 does not.
        case VT_DATE:
          // Days from 30 December 1899, as far as year 9999 either way.
          if (!(d >= -657434.0 && d < 2958466.0)) return DISP_E_OVERFLOW;
          out.dblVal = d;
          break;
        case VT_CY:
          // Copied as an integer, because a double has 53 bits of precision and would lose the
          // last digits of large amounts.
          if (plain.vt == VT_CY) {
            out.cyVal = plain.cyVal;
            break;
          }
          // Scaled first, so four decimals survive: -1.5 gives -15000. The upper limit is
          // exclusive since 2^63 doesn't fit a LONGLONG, while -2^63 does. -1e15 scales to -1e19
          // and is refused.
          d = std::nearbyint(d * 10000.0);
          if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return DISP_E_OVERFLOW;
          out.cyVal = LONGLONG(d);
          break;
        // Not rounded, so 0.5 is true.
        case VT_BOOL: out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
        default: return DISP_E_BADVARTYPE;
      }
    }
  }
  // The destination is let go only now, so that a source that is the destination (or that
  // the destination holds) was read first.
  VariantClear(destination);
  *destination = out;
  return S_OK;
}
