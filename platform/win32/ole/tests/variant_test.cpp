// VARIANTs: the change of type between the scalar types and texts, its refusals, and clearing.
#include <gtest/gtest.h>
#include <windows.h>

#include "win32/variant.h"

namespace variant_test {

VARIANT text(const char16_t* t) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(t);
  return v;
}

TEST(Variants, ChangeTypeToALongIntegerRoundsChecksAndRefuses) {
  struct Case {
    VARTYPE vt;
    double number;  // for the number types
    const char16_t* string;
    HRESULT expected;
    LONG value;
  } cases[] = {
      {VT_I2, 7, nullptr, S_OK, 7},
      {VT_R8, 2.5, nullptr, S_OK, 2},  // to the nearest even
      {VT_R8, -3.6, nullptr, S_OK, -4},
      {VT_R8, 3e9, nullptr, DISP_E_OVERFLOW, 0},
      {VT_BOOL, -1, nullptr, S_OK, -1},
      {VT_EMPTY, 0, nullptr, S_OK, 0},
      {VT_BSTR, 0, u" 42 ", S_OK, 42},  // blanks around the number
      {VT_BSTR, 0, u"42", S_OK, 42},
      {VT_BSTR, 0, u"seven", DISP_E_TYPEMISMATCH, 0},
      {VT_NULL, 0, nullptr, DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    VARIANT v;
    VariantInit(&v);
    if (c.vt == VT_BSTR) {
      v = text(c.string);
    } else {
      v.vt = c.vt;
      if (c.vt == VT_I2) v.iVal = SHORT(c.number);
      if (c.vt == VT_R8) v.dblVal = c.number;
      if (c.vt == VT_BOOL) v.boolVal = c.number ? VARIANT_TRUE : VARIANT_FALSE;
    }
    VARIANT out;
    VariantInit(&out);
    out.lVal = 99;
    const HRESULT hr = VariantChangeType(&out, &v, 0, VT_I4);
    EXPECT_EQ(c.expected, hr) << int(c.vt) << " " << c.number;
    if (hr == S_OK) {
      EXPECT_EQ(VT_I4, out.vt);
      EXPECT_EQ(c.value, out.lVal);
    } else {
      EXPECT_EQ(VT_EMPTY, out.vt) << "left as it was";
      EXPECT_EQ(99, out.lVal);
    }
    VariantClear(&v);
    EXPECT_EQ(VT_EMPTY, v.vt);
  }
}

TEST(Variants, ChangingATextInPlaceFreesIt) {
  VARIANT v = text(u"12");
  ASSERT_EQ(S_OK, VariantChangeType(&v, &v, 0, VT_I2));
  EXPECT_EQ(VT_I2, v.vt);
  EXPECT_EQ(12, v.iVal);
}

}  // namespace variant_test
