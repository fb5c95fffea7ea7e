// OLE automation VARIANTs: a type word, three reserved words and an 8-byte value. The scalar
// types, BSTR texts, interfaces and references to any of them, their copy, clearing and the
// change of type between them.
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
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,  // in type descriptions only: a pointer to the type lptdesc names
  VT_SAFEARRAY = 27,    // in type descriptions only
  VT_CARRAY = 28,       // in type descriptions only
  VT_USERDEFINED = 29,  // in type descriptions only: the type hreftype names
  VT_LPSTR = 30,
  VT_LPWSTR = 31,
  // Flags over the base type.
  VT_VECTOR = 0x1000,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};
struct IUnknown;
struct IDispatch;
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
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    LONG scode;  // VT_ERROR
    IUnknown* punkVal;
    IDispatch* pdispVal;
    LPSTR pszVal;       // VT_LPSTR
    LPWSTR pwszVal;     // VT_LPWSTR
    // VT_BYREF: the value lives elsewhere.
    void* byref;
    SHORT* piVal;
    LONG* plVal;
    BYTE* pbVal;
    FLOAT* pfltVal;
    double* pdblVal;
    double* pdate;
    VARIANT_BOOL* pboolVal;
    LONGLONG* pcyVal;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    struct tagVARIANT* pvarVal;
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
#define DISP_E_BADVARTYPE static_cast<HRESULT>(0x80020008L)

// Flags of VariantChangeType: a VT_DISPATCH source is not read through its value property;
// a VT_BOOL becomes "True" or "False" rather than "-1" or "0".
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02

WINBASEAPI void WINAPI VariantInit(VARIANTARG* v);
// Frees what the VARIANT owns (its BSTR, its reference to an interface) and leaves it
// VT_EMPTY. A by-reference VARIANT owns nothing.
WINBASEAPI HRESULT WINAPI VariantClear(VARIANTARG* v);
// The destination (cleared first) becomes a copy of the source: its own BSTR, its own
// reference to an interface; a by-reference VARIANT is copied as the reference.
// DISP_E_BADVARTYPE for arrays, vectors and types without a value, leaving the destination
// as it was.
WINBASEAPI HRESULT WINAPI VariantCopy(VARIANTARG* destination, const VARIANTARG* source);
// The source's value as another type into the destination (which may be the source). A
// by-reference source is read where it points. The targets are the empty type, the integers,
// VT_R4, VT_R8, VT_CY, VT_DATE, VT_BOOL, VT_BSTR and, from an interface of the same kind,
// VT_DISPATCH and VT_UNKNOWN. S_OK, DISP_E_TYPEMISMATCH for a text that is no number or a
// type not converted, DISP_E_OVERFLOW for a number outside the new type, DISP_E_BADVARTYPE
// for a target without a value. The destination is left as it was on failure.
WINBASEAPI HRESULT WINAPI VariantChangeType(VARIANTARG* destination, const VARIANTARG* source, USHORT flags,
                                           VARTYPE type);
