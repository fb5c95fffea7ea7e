// OLE automation VARIANTs of the scalar types and BSTR texts.
#include "win32/variant.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {
// The source as a double; false for a type without a number or a text that is none.
bool numberOf(const VARIANT& v, double& out) {
  switch (v.vt) {
    case VT_EMPTY: out = 0; return true;
    case VT_I2: out = v.iVal; return true;
    case VT_I4: out = v.lVal; return true;
    case VT_UI1: out = v.bVal; return true;
    case VT_R4: out = v.fltVal; return true;
    case VT_R8:
    case VT_DATE: out = v.dblVal; return true;
    case VT_CY: out = double(v.cyVal) / 10000.0; return true;
    case VT_BOOL: out = v.boolVal ? -1 : 0; return true;
    case VT_BSTR: {
      if (!v.bstrVal) return false;
      std::string text;
      for (UINT i = 0, n = SysStringLen(v.bstrVal); i < n; ++i) {
        const char16_t c = v.bstrVal[i];
        if (c > 0x7F) return false;
        text += char(c);
      }
      const char* begin = text.c_str();
      char* end = nullptr;
      errno = 0;
      const double d = std::strtod(begin, &end);
      while (end && (*end == ' ' || *end == '\t')) ++end;
      if (end == begin || !end || *end || errno == ERANGE) return false;
      out = d;
      return true;
    }
    default: return false;
  }
}
}  // namespace

void WINAPI VariantInit(VARIANTARG* v) {
  if (!v) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->llVal = 0;
}

HRESULT WINAPI VariantClear(VARIANTARG* v) {
  if (!v) return S_OK;
  if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
  VariantInit(v);
  return S_OK;
}

HRESULT WINAPI VariantChangeType(VARIANTARG* destination, const VARIANTARG* source, USHORT, VARTYPE type) {
  if (!destination || !source) return DISP_E_TYPEMISMATCH;
  double d = 0;
  if (!numberOf(*source, d) || std::isnan(d)) return DISP_E_TYPEMISMATCH;
  VARIANT out;
  VariantInit(&out);
  out.vt = type;
  switch (type) {
    case VT_I2:
      d = std::nearbyint(d);
      if (d < -32768.0 || d > 32767.0) return DISP_E_OVERFLOW;
      out.iVal = SHORT(d);
      break;
    case VT_I4:
      d = std::nearbyint(d);
      if (d < -2147483648.0 || d > 2147483647.0) return DISP_E_OVERFLOW;
      out.lVal = LONG(d);
      break;
    case VT_R8: out.dblVal = d; break;
    case VT_BOOL: out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    default: return DISP_E_TYPEMISMATCH;
  }
  if (destination == source || destination->vt == VT_BSTR) VariantClear(destination);
  *destination = out;
  return S_OK;
}
