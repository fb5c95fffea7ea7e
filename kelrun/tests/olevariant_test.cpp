// VARIANT forms of the value classes: the values sent to a server, the VARIANTs taken back,
// references and their release.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "RTL/olevariant.h"
#include "kelrun/RTL/array.h"
#include "numeric_fixtures.h"
#include "win32/variant.h"
#include "zqe/zqe.h"

using namespace kelnum;

namespace olevariant_test {

using Form = int (*)(kelDatum*, void*);
int call(int slot, kelDatum* v, VARIANT& x) { return reinterpret_cast<Form>(v->table->slot[slot])(v, &x); }

class OleVariants : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    kelSetBlankAsZero(false);
  }
};

double stampOf(LONG day, LONG ms) {
  double stamp = 0;
  EXPECT_EQ(ZQE_OK, ZqeTimeStampEncode(day, ms, &stamp));
  return stamp;
}
VARIANT variantOf(VARTYPE vt) {
  VARIANT x;
  VariantInit(&x);
  x.vt = vt;
  return x;
}

TEST_F(OleVariants, ValuesGoOutAsTheirVariants) {
  Slot v;
  VARIANT x = variantOf(VT_EMPTY);
  ASSERT_EQ(0, call(kelSlotToVariant, logical(v, true), x));
  EXPECT_EQ(VT_BOOL, x.vt);
  EXPECT_EQ(VARIANT_TRUE, x.boolVal);

  const struct {
    double amount;
    LONGLONG cy;
  } amounts[] = {{12.34, 123400}, {-12.34, -123400}, {0.000099, 0}, {123456.789012, 1234567890}};
  for (const auto& c : amounts) {
    ASSERT_EQ(0, call(kelSlotToVariant, currency(v, c.amount), x));
    EXPECT_EQ(VT_CY, x.vt);
    EXPECT_EQ(c.cy, x.cyVal) << c.amount;
  }

  // 1 January 1900 at noon, a Time alone, a Date at midnight, and a day before 1900.
  fresh(v, kelInitDateTime);
  static_cast<kelDateTime*>(v.v())->value = stampOf(693596, 43200000);
  kelSetPlainAssigned(v.v());
  ASSERT_EQ(0, call(kelSlotToVariant, v.v(), x));
  EXPECT_EQ(VT_DATE, x.vt);
  EXPECT_DOUBLE_EQ(2.5, x.date);
  fresh(v, kelInitTime);
  static_cast<kelTime*>(v.v())->value = 18 * 3600000;
  kelSetPlainAssigned(v.v());
  ASSERT_EQ(0, call(kelSlotToVariant, v.v(), x));
  EXPECT_DOUBLE_EQ(0.75, x.date);
  fresh(v, kelInitDate);
  static_cast<kelDate*>(v.v())->value = 693594 + 366;
  kelSetPlainAssigned(v.v());
  ASSERT_EQ(0, call(kelSlotToVariant, v.v(), x));
  EXPECT_DOUBLE_EQ(366.0, x.date);

  fresh(v, kelInitString);
  kelAssignString(v.v(), "abc");
  ASSERT_EQ(0, call(kelSlotToVariant, v.v(), x));
  ASSERT_EQ(VT_BSTR, x.vt);
  EXPECT_EQ(std::u16string(u"abc"), std::u16string(x.bstrVal, SysStringLen(x.bstrVal)));
  VariantClear(&x);

  // What has no OLE form is refused, naming its class.
  fresh(v, kelInitGraphic);
  kelScriptError e = kelRaised([&] { call(kelSlotToVariant, v.v(), x); });
  EXPECT_EQ(38924, e.messageId);
  EXPECT_EQ(152, e.category);
  EXPECT_EQ(unsigned(kelClassGraphic), e.classA);
  // A property holder goes by value as what it stands for, never by reference.
  fresh(v, kelInitValueProp);
  e = kelRaised([&] { call(kelSlotToVariantRef, v.v(), x); });
  EXPECT_EQ(38939, e.messageId);
  ASSERT_EQ(0, call(kelSlotToVariant, v.v(), x));
  EXPECT_EQ(kelClassString, v.v()->classId) << "a holder of nothing is a blank String";
  EXPECT_EQ(VT_BSTR, x.vt);
  VariantClear(&x);
  kelInitArrayOf(fresh(v, kelInitAnyType), kelClassSmallInt, 2);
  EXPECT_EQ(38924, kelRaised([&] { call(kelSlotToVariant, v.v(), x); }).messageId);
  EXPECT_EQ(38924, kelRaised([&] { call(kelSlotToVariantRef, v.v(), x); }).messageId);
  EXPECT_EQ(VT_EMPTY, x.vt);
}

TEST_F(OleVariants, VariantsComeBackAsValues) {
  Slot v;
  // Empty and null give blank, of its class for a value of fixed class.
  for (VARTYPE vt : {VT_EMPTY, VT_NULL}) {
    VARIANT x = variantOf(VT_I4);
    x.lVal = 5;
    ASSERT_EQ(S_OK, call(kelSlotFromVariant, fresh(v, kelInitAnyType), x));
    ASSERT_EQ(kelClassLongInt, v.v()->classId);
    EXPECT_EQ(5, li(v.v()));
    x = variantOf(vt);
    ASSERT_EQ(S_OK, call(kelSlotFromVariant, v.v(), x));
    EXPECT_EQ(kelClassAnyType, v.v()->classId);
    EXPECT_TRUE(kelIsBlank(v.v()));
    number(v, 2);
    ASSERT_TRUE(kelIsFixedClass(v.v()));
    ASSERT_EQ(S_OK, call(kelSlotFromVariant, v.v(), x));
    EXPECT_EQ(kelClassNumber, v.v()->classId);
    EXPECT_TRUE(kelIsBlank(v.v()));
  }

  VARIANT x = variantOf(VT_R4);
  x.fltVal = 1.5f;
  ASSERT_EQ(S_OK, call(kelSlotFromVariant, fresh(v, kelInitAnyType), x));
  EXPECT_EQ(kelClassNumber, v.v()->classId);
  EXPECT_EQ(1.5, nu(v.v()));

  x = variantOf(VT_BOOL);
  x.boolVal = 1;
  ASSERT_EQ(S_OK, call(kelSlotFromVariant, fresh(v, kelInitAnyType), x));
  EXPECT_EQ(kelClassLogical, v.v()->classId);
  EXPECT_NE(0u, lg(v.v()));

  x = variantOf(VT_CY);
  x.cyVal = 123400;
  ASSERT_EQ(S_OK, call(kelSlotFromVariant, fresh(v, kelInitAnyType), x));
  EXPECT_EQ(kelClassCurrency, v.v()->classId);
  EXPECT_EQ(12340000.0, cyPayload(v.v()));
  EXPECT_TRUE(kelIsPlainAssigned(v.v()));

  // 0.25 is 06:00 on day 0; before 1900 the time of day still counts from midnight.
  const struct {
    double date;
    LONG day, ms;
  } dates[] = {{0.25, 0, 21600000}, {2.5, 693596, 43200000}, {-1.25, 693593, 21600000}};
  for (const auto& c : dates) {
    x = variantOf(VT_DATE);
    x.date = c.date;
    ASSERT_EQ(S_OK, call(kelSlotFromVariant, fresh(v, kelInitAnyType), x));
    EXPECT_EQ(kelClassDateTime, v.v()->classId);
    LONG day = -1, ms = -1;
    ASSERT_EQ(ZQE_OK, ZqeTimeStampDecode(static_cast<kelDateTime*>(v.v())->value, &day, &ms));
    EXPECT_EQ(c.day, day) << c.date;
    EXPECT_EQ(c.ms, ms) << c.date;
  }

  // A narrow text arrives as a String; an unsigned byte as a SmallInt.
  char text[] = "caf\xE9";
  x = variantOf(VT_LPSTR);
  x.pszVal = text;
  ASSERT_EQ(S_OK, call(kelSlotFromVariant, fresh(v, kelInitAnyType), x));
  EXPECT_EQ(kelClassString, v.v()->classId);
  EXPECT_STREQ("caf\xE9", kelTextOf(v.v()));
  VariantClear(&x);
  x = variantOf(VT_UI1);
  x.bVal = 200;
  ASSERT_EQ(S_OK, call(kelSlotFromVariant, fresh(v, kelInitAnyType), x));
  EXPECT_EQ(kelClassSmallInt, v.v()->classId);
  EXPECT_EQ(200, si(v.v()));

  // A value of fixed class answers a mismatch and stays as it was; a failing change of type
  // answers its own code.
  smallInt(v, 9);
  kelSetFixedClass(v.v());
  x = variantOf(VT_I4);
  x.lVal = 1;
  EXPECT_EQ(DISP_E_TYPEMISMATCH, call(kelSlotFromVariant, v.v(), x));
  EXPECT_EQ(9, si(v.v()));
  x = variantOf(VT_UI2);
  x.uiVal = 40000;
  EXPECT_EQ(DISP_E_OVERFLOW, call(kelSlotFromVariant, v.v(), x));

  // Arrays and types without a class are refused.
  for (VARTYPE vt : {VARTYPE(VT_ARRAY | VT_I4), VARTYPE(VT_I8), VARTYPE(VT_ERROR)}) {
    x = variantOf(vt);
    kelScriptError e = kelRaised([&] { call(kelSlotFromVariant, fresh(v, kelInitAnyType), x); });
    EXPECT_EQ(38925, e.messageId) << vt;
    EXPECT_EQ(152, e.category);
  }
}

TEST_F(OleVariants, ReferencesUseCellsOfTheirOwnAndAreWrittenBack) {
  // Each by-reference scalar points at a cell apart from the value; what the server writes
  // there comes back through the raw store.
  Slot v;
  VARIANT x = variantOf(VT_EMPTY);
  ASSERT_EQ(0, call(kelSlotToVariantRef, smallInt(v, 7), x));
  ASSERT_EQ(VT_BYREF | VT_I2, x.vt);
  EXPECT_NE(static_cast<void*>(&static_cast<kelSmallInt*>(v.v())->value), x.byref);
  EXPECT_EQ(7, *x.piVal);
  *x.piVal = -3;
  ASSERT_EQ(0, call(kelSlotStoreFromVariant, v.v(), x));
  EXPECT_EQ(-3, si(v.v()));
  call(kelSlotReleaseVariant, v.v(), x);
  EXPECT_EQ(VT_EMPTY, x.vt);

  ASSERT_EQ(0, call(kelSlotToVariantRef, logical(v, true), x));
  ASSERT_EQ(VT_BYREF | VT_BOOL, x.vt);
  EXPECT_EQ(VARIANT_TRUE, *x.pboolVal);
  *x.pboolVal = VARIANT_FALSE;
  call(kelSlotStoreFromVariant, v.v(), x);
  EXPECT_EQ(0u, lg(v.v()));
  call(kelSlotReleaseVariant, v.v(), x);

  // A String's reference holds a BSTR of its own, replaced when written into.
  fresh(v, kelInitString);
  kelAssignString(v.v(), "old");
  ASSERT_EQ(0, call(kelSlotToVariantRef, v.v(), x));
  ASSERT_EQ(VT_BYREF | VT_BSTR, x.vt);
  SysFreeString(*x.pbstrVal);
  *x.pbstrVal = SysAllocString(u"new text");
  call(kelSlotStoreFromVariant, v.v(), x);
  EXPECT_STREQ("new text", kelTextOf(v.v()));
  kelAssignString(v.v(), "again");
  call(kelSlotUpdateVariantRef, v.v(), x);
  EXPECT_EQ(std::u16string(u"again"), std::u16string(*x.pbstrVal));
  call(kelSlotReleaseVariant, v.v(), x);

  fresh(v, kelInitDateTime);
  static_cast<kelDateTime*>(v.v())->value = stampOf(693596, 43200000);
  kelSetPlainAssigned(v.v());
  ASSERT_EQ(0, call(kelSlotToVariantRef, v.v(), x));
  ASSERT_EQ(VT_BYREF | VT_DATE, x.vt);
  EXPECT_DOUBLE_EQ(2.5, *x.pdate);
  call(kelSlotReleaseVariant, v.v(), x);
}

TEST_F(OleVariants, UntypedReferencesGoThroughAHolder) {
  Slot v;
  VARIANT x = variantOf(VT_EMPTY);
  ASSERT_EQ(0, call(kelSlotToVariantRef, fresh(v, kelInitAnyType), x));
  ASSERT_EQ(VT_BYREF | VT_VARIANT, x.vt);
  EXPECT_EQ(VT_EMPTY, x.pvarVal->vt);
  // The server puts a text into the holder: the value takes it and the holder keeps it.
  x.pvarVal->vt = VT_BSTR;
  x.pvarVal->bstrVal = SysAllocString(u"42");
  ASSERT_EQ(S_OK, call(kelSlotFromVariant, v.v(), x));
  EXPECT_EQ(kelClassString, v.v()->classId);
  EXPECT_STREQ("42", kelTextOf(v.v()));
  EXPECT_EQ(VT_BSTR, x.pvarVal->vt);
  call(kelSlotReleaseVariant, fresh(v, kelInitAnyType), x);
  EXPECT_EQ(VT_EMPTY, x.vt);

  blankOf(v, kelInitNumber);
  kelOleVariantHolder(v.v(), &x);
  EXPECT_EQ(VT_NULL, x.pvarVal->vt);
  VariantClear(x.pvarVal);
  std::free(x.pvarVal);
  number(v, 2.25);
  kelOleVariantHolder(v.v(), &x);
  EXPECT_EQ(VT_R8, x.pvarVal->vt);
  EXPECT_EQ(2.25, x.pvarVal->dblVal);
  std::free(x.pvarVal);
}

}  // namespace olevariant_test
