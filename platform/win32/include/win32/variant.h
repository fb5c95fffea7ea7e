// OLE automation VARIANTs: a type word, three reserved words and an 8-byte value. The scalar
// types, BSTR texts and the change of type between them that script results travel in.
#pragma once
#include "win32/ole.h"
#include "win32/types.h"

typedef unsigned short VARTYPE;
enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_UI1 = 17,
};
typedef short VARIANT_BOOL;
constexpr VARIANT_BOOL VARIANT_TRUE = -1, VARIANT_FALSE = 0;
typedef struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    SHORT iVal;
    BYTE bVal;
    FLOAT fltVal;
    double dblVal;
    double date;
    VARIANT_BOOL boolVal;
    LONGLONG cyVal;  // currency: the amount times 10 000
    BSTR bstrVal;
  };
} VARIANT, VARIANTARG;
static_assert(sizeof(VARIANT) == 16);

#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#ifndef DISP_E_TYPEMISMATCH
#define DISP_E_TYPEMISMATCH static_cast<HRESULT>(0x80020005L)
#define DISP_E_OVERFLOW static_cast<HRESULT>(0x8002000AL)
#endif

WINBASEAPI void WINAPI VariantInit(VARIANTARG* v);
// Frees what the VARIANT owns (its BSTR) and leaves it VT_EMPTY.
WINBASEAPI HRESULT WINAPI VariantClear(VARIANTARG* v);
// The source's value as another type into the destination (which may be the source): S_OK,
// DISP_E_TYPEMISMATCH for a text that is no number or a type not converted, DISP_E_OVERFLOW
// for a number outside the new type. The destination is left as it was on failure.
WINBASEAPI HRESULT WINAPI VariantChangeType(VARIANTARG* destination, const VARIANTARG* source, USHORT flags,
                                           VARTYPE type);
