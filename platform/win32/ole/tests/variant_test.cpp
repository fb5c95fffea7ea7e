// VARIANTs: the change of type between the scalar types and texts, its refusals, and clearing.
#include <gtest/gtest.h>
#include <windows.h>

#include "win32/oleauto.h"
#include "win32/variant.h"

namespace variant_test {

// The caller owns the new string, so the VARIANT must end in VariantClear or in a change or copy
// that replaces it.
VARIANT text(const char16_t* t) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(t);
  return v;
}

// Each row fills the member that its vt names; VT_EMPTY and VT_NULL need no more than the type.
// Numbers are rounded before the range check, so -3.6 becomes -4, while 3e9 lies beyond a LONG and
// is refused.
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
    // A marker in an otherwise empty VARIANT: if a refused change wrote to the destination, the 99
    // or the VT_EMPTY checked below would be gone.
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

// Source and destination are one VARIANT here, so the text has to be parsed before it is freed and
// before the number takes its place in the union.
TEST(Variants, ChangingATextInPlaceFreesIt) {
  VARIANT v = text(u"12");
  ASSERT_EQ(S_OK, VariantChangeType(&v, &v, 0, VT_I2));
  EXPECT_EQ(VT_I2, v.vt);
  EXPECT_EQ(12, v.iVal);
}

}  // namespace variant_test

namespace variant_test {

// A counted object to see the references VARIANTs take and give back.
struct Counted : IUnknown {
  // Starts at one for the test itself. Release only counts down and deletes nothing, since the
  // object lives on the test's stack and refs is still read after the last Release.
  ULONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown) {
      *out = this;
      ++refs;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
};

// Takes the length from the BSTR and not from a final zero. The VARIANT must hold a text that is
// not null.
std::u16string textOf(const VARIANT& v) { return std::u16string(v.bstrVal, SysStringLen(v.bstrVal)); }

TEST(Variants, ChangeTypeToEveryTarget) {
  VARIANT r8;
  VariantInit(&r8);
  r8.vt = VT_R8;
  r8.dblVal = 12.34;
  VARIANT out;
  VariantInit(&out);
  // Currency is an integer scaled by 10000: 12.34 is stored as 123400, and the change back in
  // place divides it again.
  ASSERT_EQ(S_OK, VariantChangeType(&out, &r8, 0, VT_CY));
  EXPECT_EQ(123400, out.cyVal);
  ASSERT_EQ(S_OK, VariantChangeType(&out, &out, 0, VT_R8));
  EXPECT_DOUBLE_EQ(12.34, out.dblVal);
  ASSERT_EQ(S_OK, VariantChangeType(&out, &r8, 0, VT_BSTR));
  EXPECT_EQ(u"12.34", textOf(out));
  ASSERT_EQ(S_OK, VariantChangeType(&out, &out, 0, VT_R4)) << "a text changed in place";
  EXPECT_FLOAT_EQ(12.34f, out.fltVal);
  ASSERT_EQ(S_OK, VariantChangeType(&out, &r8, 0, VT_DATE));
  EXPECT_EQ(VT_DATE, out.vt);
  EXPECT_DOUBLE_EQ(12.34, out.date);

  struct Case {
    double number;
    VARTYPE target;
    HRESULT expected;
    // Wide enough for 4000000000, which a LONG can't hold, and for scaled currency.
    LONGLONG value;  // the integer read back
  } cases[] = {
      {255, VT_UI1, S_OK, 255},      {256, VT_UI1, DISP_E_OVERFLOW, 0}, {-1, VT_UI2, DISP_E_OVERFLOW, 0},
      {-128, VT_I1, S_OK, -128},     {4e9, VT_UI4, S_OK, 4000000000},   {-1e15, VT_CY, DISP_E_OVERFLOW, 0},
      {-1.5, VT_CY, S_OK, -15000},   {1e40, VT_R4, DISP_E_OVERFLOW, 0}, {3e6, VT_DATE, DISP_E_OVERFLOW, 0},
      {0.5, VT_BOOL, S_OK, -1},      {1, VT_HRESULT, DISP_E_BADVARTYPE, 0},
  };
  for (const Case& c : cases) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = c.number;
    VARIANT o;
    VariantInit(&o);
    const HRESULT hr = VariantChangeType(&o, &v, 0, c.target);
    EXPECT_EQ(c.expected, hr) << c.number << " to " << c.target;
    if (hr != S_OK) continue;
    LONGLONG got = 0;
    // Each target is read through its own union member, so that sign and width are those of the
    // type: the byte of -128 would read as 128 through bVal.
    switch (c.target) {
      case VT_UI1: got = o.bVal; break;
      case VT_I1: got = o.cVal; break;
      case VT_UI4: got = o.ulVal; break;
      case VT_CY: got = o.cyVal; break;
      case VT_BOOL: got = o.boolVal; break;
    }
    EXPECT_EQ(c.value, got) << c.number << " to " << c.target;
  }
}

TEST(Variants, TextsOfTruthAndNarrowTextsAndReferences) {
  VARIANT b;
  VariantInit(&b);
  b.vt = VT_BOOL;
  b.boolVal = VARIANT_TRUE;
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(S_OK, VariantChangeType(&out, &b, 0, VT_BSTR));
  EXPECT_EQ(u"-1", textOf(out));
  ASSERT_EQ(S_OK, VariantChangeType(&out, &b, VARIANT_ALPHABOOL, VT_BSTR));
  EXPECT_EQ(u"True", textOf(out));

  // The byte 0xE9 is negative where char is signed; it must widen to U+00E9 and not be
  // sign-extended to U+FFE9.
  char narrow[] = "caf\xE9";
  VARIANT s;
  VariantInit(&s);
  s.vt = VT_LPSTR;
  s.pszVal = narrow;
  ASSERT_EQ(S_OK, VariantChangeType(&out, &s, 0, VT_BSTR));
  EXPECT_EQ(u"caf\u00E9", textOf(out));
  VariantClear(&out);

  // By reference: read where the reference points, the referenced storage left alone.
  SHORT cell = 41;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_I2;
  ref.piVal = &cell;
  ASSERT_EQ(S_OK, VariantChangeType(&out, &ref, 0, VT_I4));
  EXPECT_EQ(41, out.lVal);
  VARIANT held = text(u"7");
  VARIANT holder;
  VariantInit(&holder);
  holder.vt = VT_BYREF | VT_VARIANT;
  holder.pvarVal = &held;
  // The value lies two steps away: holder leads to held, whose text is then parsed to 7. The
  // string still belongs to held.
  ASSERT_EQ(S_OK, VariantChangeType(&out, &holder, 0, VT_I2));
  EXPECT_EQ(7, out.iVal);
  EXPECT_EQ(S_OK, VariantClear(&holder)) << "a reference owns nothing";
  EXPECT_EQ(u"7", textOf(held));
  VariantClear(&held);

  VARIANT array;
  VariantInit(&array);
  array.vt = VT_ARRAY | VT_I4;
  // The two calls refuse an array with different codes, and neither touches out.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&out, &array, 0, VT_I4));
  EXPECT_EQ(DISP_E_BADVARTYPE, VariantCopy(&out, &array));
}

TEST(Variants, CopiesOwnTheirTextAndTheirReference) {
  VARIANT a = text(u"abc");
  VARIANT b;
  VariantInit(&b);
  ASSERT_EQ(S_OK, VariantCopy(&b, &a));
  EXPECT_NE(a.bstrVal, b.bstrVal);
  // Freeing the original first shows that b has a string of its own.
  VariantClear(&a);
  EXPECT_EQ(u"abc", textOf(b));

  Counted object;
  VARIANT u;
  VariantInit(&u);
  u.vt = VT_UNKNOWN;
  u.punkVal = &object;
  // This reference belongs to u and makes the count 2; the copy into b makes it 3.
  object.AddRef();
  ASSERT_EQ(S_OK, VariantCopy(&b, &u)) << "the old text is freed";
  EXPECT_EQ(3u, object.refs);
  // QueryInterface raises the count to 4, then clearing the old content of b brings it back to 3.
  ASSERT_EQ(S_OK, VariantChangeType(&b, &b, 0, VT_UNKNOWN)) << "in place, the same interface";
  EXPECT_EQ(3u, object.refs);
  EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&b, &u, 0, VT_I4));
  // The refused change above left b its interface, so b and u give back one reference each: 3 down
  // to 1.
  VariantClear(&b);
  VariantClear(&u);
  EXPECT_EQ(1u, object.refs);
}

}  // namespace variant_test
