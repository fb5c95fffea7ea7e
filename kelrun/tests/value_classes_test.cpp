// Prototype images of every class the initialization array holds, the default slots of the
// value base, and the comparison, negation and NOT dispatchers.
#include <gtest/gtest.h>
#include "value_storage.h"
#include <cstring>
#include "kelrun/RTL/datum.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/object.h"
#include "win32/headless.h"

namespace value_classes_test {

using Slot = kelTestStorage<64>;
using Big = kelTestStorage<128>;

void smallInt(Slot& s, int n) {
  kelInitSmallInt(s.v());
  kelAssignLong(s.v(), n);
}
void longInt(Slot& s, int n) {
  kelInitLongInt(s.v());
  kelAssignLong(s.v(), n);
}
void number(Slot& s, double d) {
  kelInitNumber(s.v());
  kelAssignDouble(s.v(), d);
}
void logical(Slot& s, bool b) {
  kelInitLogical(s.v());
  kelAssignLong(s.v(), b);
}
void anyHolding(Slot& a, kelDatum* value) {
  kelInitAnyType(a.v());
  kelAssign(a.v(), value, 0);
}
bool truth(kelDatum* v) { return static_cast<kelLogical*>(v)->value != 0; }
// Payloads are unaligned: read them by value.
template <class T>
double payload(kelDatum* v) {
  return static_cast<T*>(v)->value;
}

class ValueClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    kelSetBlankAsZero(false);
    kelClearErrorStack();
  }
};

// Every prototype: class id, image size as the class table gives it, constructor flags, and
// the class's own answers for size, description and link words.
TEST_F(ValueClasses, PrototypeImages) {
  struct Case {
    unsigned id;
    unsigned size;
    std::uint8_t flags;
    const char* description;
    int links;
  } cases[] = {
      {0, 62, 0x10, "AnyType", 1},   {1, 62, 0x10, "AnyType", 1},    {2, 14, 0x01, "Point", 0},
      {3, 18, 0x11, "Binary", 1},    {4, 34, 0x11, "OleBlob", 1},    {5, 34, 0x11, "OleAuto", 1},
      {6, 18, 0x11, "Graphic", 1},   {7, 18, 0x11, "Memo", 1},       {8, 26, 0x11, "String", 1},
      {9, 14, 0x01, "DateTime", 0},  {10, 10, 0x01, "Time", 0},      {11, 10, 0x01, "Date", 0},
      {12, 16, 0x01, "Currency", 0}, {13, 62, 0x10, "AnyType", 1},   {14, 16, 0x01, "Number", 0},
      {15, 62, 0x10, "AnyType", 1},  {16, 10, 0x01, "LongInt", 0},   {17, 8, 0x01, "SmallInt", 0},
      {18, 10, 0x01, "Logical", 0},  {19, 54, 0x10, "ValueProp", 1}, {20, 98, 0x13, "UIObject", 1},
  };
  kelInitEntry* init = kelGetInitializationArray();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    kelDatum* p = init[c.id].value;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(init[c.id].size, c.size);
    EXPECT_EQ(p->classId, (c.id == 0 || c.id == 13 || c.id == 15) ? 1u : c.id);
    EXPECT_EQ(p->flags, c.flags);
    EXPECT_EQ(unsigned(kelObjectSize(p)), c.size);
    EXPECT_STREQ(kelClassDescriptionOf(p)->name, c.description);
    EXPECT_EQ(kelHasLinkWords(p), c.links);
    // The class records of the vocabulary give the same sizes.
    if (c.id != 0 && c.id != 13 && c.id != 15 && c.id != 19) {
      EXPECT_EQ(kelDatumSize(c.id), int(c.size));
    }
  }
  EXPECT_EQ(init[13].value, init[0].value);
  EXPECT_EQ(kelGetClassId(init[20].value), 20);

  // Payload places, directly after the 6-byte header.
  kelValueProp vp{};
  EXPECT_EQ(reinterpret_cast<unsigned char*>(&vp.propId) - reinterpret_cast<unsigned char*>(&vp), 10);
  EXPECT_EQ(vp.record - reinterpret_cast<unsigned char*>(&vp), 14);
  kelAnnn s{};
  EXPECT_EQ(reinterpret_cast<unsigned char*>(&s.text) - reinterpret_cast<unsigned char*>(&s), 14);
  kelPoint pt{};
  EXPECT_EQ(reinterpret_cast<unsigned char*>(&pt.y) - reinterpret_cast<unsigned char*>(&pt), 10);
}

TEST_F(ValueClasses, RetypingByPrototypeImage) {
  Slot a;
  kelInitAnyType(a.v());
  // An AnyType holding a String re-typed to Number releases the text first (the table
  // of text buffers counts it: the leak checker cannot see a buffer the table still holds).
  ASSERT_EQ(AnyTypeImageOf(a.v(), kelClassString), 1);
  const std::size_t texts = kelStringBuffers().live();
  EXPECT_EQ(kelAssignString(a.v(), "hello"), 1);
  EXPECT_STREQ(kelTextOf(a.v()), "hello");
  EXPECT_EQ(kelStringBuffers().live(), texts + 1);
  EXPECT_EQ(a.v()->flags, 0x12);  // owns storage, assigned, not fixed
  ASSERT_EQ(AnyTypeImageOf(a.v(), kelClassNumber), 1);
  EXPECT_EQ(kelStringBuffers().live(), texts);
  EXPECT_EQ(a.v()->classId, kelClassNumber);
  EXPECT_FALSE(kelIsAssigned(a.v()));
  EXPECT_FALSE(kelIsFixedClass(a.v()));

  // An assigned String re-typed to String keeps its class and is left empty and unassigned.
  Slot s;
  kelInitString(s.v());
  kelAssignString(s.v(), "abc");
  EXPECT_EQ(AnyTypeImageOf(s.v(), kelClassString), 1);
  EXPECT_EQ(s.v()->classId, kelClassString);
  EXPECT_FALSE(kelIsAssigned(s.v()));
  EXPECT_FALSE(kelIsFixedClass(s.v()));
  EXPECT_STREQ(kelTextOf(s.v()), "");

  // Ids of 20 and above are refused, and so is a receiver of id 20 or more.
  Big ui;
  kelInitUIObject(ui.v());
  EXPECT_EQ(AnyTypeImageOf(ui.v(), kelClassNumber), 0);
  EXPECT_EQ(ui.v()->classId, kelClassUIObject);
  EXPECT_EQ(AnyTypeImageOf(a.v(), kelClassUIObject), 0);

  // A fixed value keeps its class: the store then fails in its own class.
  Slot d;
  kelInitOle(d.v());  // a class that no number converts into
  EXPECT_EQ(kelRetype(d.v(), kelClassNumber), 0);
  EXPECT_EQ(d.v()->classId, kelClassOle);
  EXPECT_EQ(kelRaised([&] { kelAssignDouble(d.v(), 3.0); }).messageId, 34835);
  EXPECT_EQ(d.v()->classId, kelClassOle);
  EXPECT_FALSE(kelIsAssigned(d.v()));

  // A free value takes the class of the store.
  Slot f;
  kelInitAnyType(f.v());
  EXPECT_EQ(kelAssignString(f.v(), ""), 1);
  EXPECT_EQ(f.v()->classId, kelClassString);
  EXPECT_TRUE(kelIsBlank(f.v()));  // an empty text is blank
}

TEST_F(ValueClasses, CurrencyStoresMillionthsRoundedUp) {
  Slot c;
  kelInitCurrency(c.v());
  struct Case {
    double in;
    double scaled;
  } cases[] = {{1.5, 1500000.0}, {0.0000005, 1.0}, {-0.0000005, 0.0}, {-2.25, -2250000.0}};
  for (const Case& k : cases) {
    EXPECT_EQ(kelAssignDouble(c.v(), k.in), 1);
    EXPECT_EQ(payload<kelMoney>(c.v()), k.scaled) << k.in;
  }
  EXPECT_EQ(kelRaised([&] { kelAssignDouble(c.v(), 1e308); }).messageId, 34834);
}

// The refusals of the value base name the operator and both classes.
TEST_F(ValueClasses, DefaultSlotRefusals) {
  Slot a, b, z;
  logical(a, true);
  logical(b, false);
  kelInitLogical(z.v());
  kelScriptError e = kelRaised([&] { kelCallBinary(kelSlotOpAdd, a.v(), b.v(), z.v()); });
  EXPECT_EQ(e.messageId, 34838);
  EXPECT_STREQ(e.text, "+");
  EXPECT_EQ(e.classA, unsigned(kelClassLogical));
  EXPECT_EQ(e.classB, unsigned(kelClassLogical));
  EXPECT_TRUE(truth(z.v()) == false && !kelIsAssigned(z.v()));  // the result is left unchanged

  // A ValueProp right operand counts as the class of its record's type (6: a date).
  Slot p;
  Big vp;
  kelInitValueProp(vp.v());
  std::int32_t type = 6;
  std::memcpy(static_cast<kelValueProp*>(vp.v())->record, &type, 4);
  smallInt(p, 1);
  e = kelRaised([&] { kelCallBinary(140, p.v(), vp.v(), z.v()); });  // a "*" variant SmallInt lacks
  EXPECT_EQ(e.messageId, 34838);
  EXPECT_STREQ(e.text, "*");
  EXPECT_EQ(e.classB, unsigned(kelClassDate));
  EXPECT_EQ(kelValueClassId(vp.v()), kelClassDate);

  // Storing a Point into a Binary through slot 32 clears the Binary and names both classes.
  Slot pt, bin;
  kelInitPoint(pt.v());
  kelSetToNullValue(pt.v());
  kelInitBinary(bin.v());
  kelSetToBlankValue(bin.v());
  e = kelRaised([&] { kelCallStore(kelSlotStoreIntoBinary, pt.v(), bin.v()); });
  EXPECT_EQ(e.messageId, 34835);
  EXPECT_EQ(e.classA, unsigned(kelClassPoint));
  EXPECT_EQ(e.classB, unsigned(kelClassBinary));
  EXPECT_FALSE(kelIsAssigned(bin.v()));

  // Unary refusals name the receiver twice; the spare slots are internal errors.
  e = kelRaised([&] { kelCallUnary(kelSlotOpAbs, p.v(), z.v()); });
  EXPECT_EQ(e.messageId, 34838);
  EXPECT_STREQ(e.text, "Abs");
  EXPECT_EQ(e.classB, unsigned(kelClassSmallInt));
  EXPECT_EQ(kelRaised([&] { kelCallBinary(kelSlotOpSubtractSpare, p.v(), p.v(), z.v()); }).messageId, 34818);
  EXPECT_STREQ(kelRaised([&] { kelCallStore(kelSlotStoreIntoPoint, p.v(), z.v()); }).text, "= (assignment)");

  // Properties and binding.
  e = kelRaised([&] { kelCallProperty(338, p.v(), 77, z.v()); });
  EXPECT_EQ(e.messageId, 34887);
  EXPECT_EQ(e.number, 77);
  EXPECT_EQ(kelRaised([&] { kelCallProperty(kelSlotPutPropertyObject, p.v(), 5, z.v()); }).messageId, 34818);
  EXPECT_EQ(kelRaised([&] { kelCallUnary(kelSlotBindAny, p.v(), z.v()); }).messageId, 34841);

  // A class without a text form formats to an empty text and logs 35057.
  char text[8] = "xyz";
  Slot opaque;
  kelInitBinary(opaque.v());
  EXPECT_EQ(kelFormatValue(opaque.v(), "", text, sizeof text), 0);
  EXPECT_EQ(text[0], '\0');
  ASSERT_EQ(kelWarningCount(), 1);
  EXPECT_EQ(kelWarningAt(0).messageId, 35057);
  kelClearErrorStack();
  EXPECT_EQ(kelWarningCount(), 0);

  // OLE: no VARIANT form in the base; empty VARIANTs make a free value blank.
  unsigned char variant[16] = {};
  auto toVariant = reinterpret_cast<int (*)(kelDatum*, void*)>(pt.v()->table->slot[kelSlotToVariant]);
  e = kelRaised([&] { toVariant(pt.v(), variant); });
  EXPECT_EQ(e.messageId, 38924);
  EXPECT_EQ(e.category, 152);
  Slot any;
  kelInitAnyType(any.v());
  auto fromVariant = reinterpret_cast<int (*)(kelDatum*, void*)>(any.v()->table->slot[kelSlotFromVariant]);
  variant[0] = 1;  // VT_NULL
  EXPECT_EQ(fromVariant(any.v(), variant), 0);
  EXPECT_TRUE(kelIsBlank(any.v()) && kelIsAssigned(any.v()));
}

// A class that implements only the increment by any step serves every typed step through it.
int gStepCalls = 0;
int countingIncrement(kelDatum*, kelDatum*) { return ++gStepCalls; }

TEST_F(ValueClasses, IncrementForwarding) {
  Slot n, step;
  number(n, 2.5);
  smallInt(step, 3);
  kelSlotTable own = *kelDatumTable();  // the value base's defaults: no typed steps of its own
  own.slot[kelSlotIncrementBy] = reinterpret_cast<kelSlot>(&countingIncrement);
  n.v()->table = &own;
  EXPECT_EQ(kelCallStep(58, n.v(), step.v()), 1);  // SmallInt step
  EXPECT_EQ(gStepCalls, 1);
  kelScriptError e = kelRaised([&] { kelCallStep(54, n.v(), step.v()); });
  EXPECT_EQ(e.messageId, 34838);
  EXPECT_STREQ(e.text, "Increment");
  // The table goes out of scope: a value still referring to it fails instead of reaching it.
  kelReleaseSlotTable(&own);
  EXPECT_EQ(kelRaised([&] { kelCallStep(58, n.v(), step.v()); }).messageId, 34818);

  // The dispatching defaults step in the promoted class: AnyType SmallInt 10 by Number 0.5.
  Slot ten, a, half;
  smallInt(ten, 10);
  anyHolding(a, ten.v());
  number(half, 0.5);
  kelCallStep(kelSlotIncrementBy, a.v(), half.v());
  EXPECT_EQ(a.v()->classId, kelClassNumber);
  EXPECT_EQ(payload<kelNumber>(a.v()), 10.5);
  kelCallByOne(kelSlotDecrementByOne, a.v());
  EXPECT_EQ(payload<kelNumber>(a.v()), 9.5);
}

TEST_F(ValueClasses, ComparisonDispatch) {
  struct Case {
    int slot;
    double left;
    bool leftSmall;
    double right;
    bool expect;
  } cases[] = {
      {kelSlotOpLess, 2, true, 10, true},         {kelSlotOpGreater, 2, true, 10, false},
      {kelSlotOpEqual, 7, true, 7.0, true},       {kelSlotOpNotEqual, 7, true, 7.5, true},
      {kelSlotOpGreaterEqual, 3, false, 3, true}, {kelSlotOpLessEqual, 4, false, 3, false},
  };
  for (const Case& c : cases) {
    // AnyType holding a SmallInt (or Number) against a LongInt or Number operand.
    Slot held, a, r, z;
    if (c.leftSmall)
      smallInt(held, int(c.left));
    else
      number(held, c.left);
    anyHolding(a, held.v());
    if (c.right == int(c.right))
      longInt(r, int(c.right));
    else
      number(r, c.right);
    kelInitAnyType(z.v());
    EXPECT_EQ(kelCallBinary(c.slot, a.v(), r.v(), z.v()), 1);
    EXPECT_EQ(z.v()->classId, kelClassLogical);
    EXPECT_EQ(truth(z.v()), c.expect) << c.slot;
    EXPECT_TRUE(kelIsPlainAssigned(z.v()));
    EXPECT_EQ(kelTemporariesInUse(), 0);
  }

  // A blanked Number compares as 0 in both blank-as-zero settings, and never gives a blank result.
  for (bool zero : {false, true}) {
    kelSetBlankAsZero(zero);
    Slot b, five, z;
    kelInitNumber(b.v());
    kelSetToBlankValue(b.v());
    number(five, 5);
    kelInitLogical(z.v());
    kelCallBinary(kelSlotOpLess, b.v(), five.v(), z.v());
    EXPECT_TRUE(truth(z.v()));
    EXPECT_FALSE(kelIsBlank(z.v()));
  }
  kelSetBlankAsZero(false);

  // Logical AND through the generic slot; a fixed result of another class is refused.
  Slot t, f, z, fixed;
  logical(t, true);
  logical(f, false);
  kelInitLogical(z.v());
  kelCallBinary(kelSlotOpAnd, t.v(), f.v(), z.v());
  EXPECT_FALSE(truth(z.v()));
  kelCallBinary(kelSlotOpOr, t.v(), f.v(), z.v());
  EXPECT_TRUE(truth(z.v()));
  smallInt(fixed, 4);
  EXPECT_EQ(kelRaised([&] { kelCallBinary(kelSlotOpOr, t.v(), f.v(), fixed.v()); }).messageId, 34837);
  EXPECT_EQ(kelRaised([&] { kelCallBinary(kelSlotOpAnd, t.v(), fixed.v(), z.v()); }).messageId, 34838);

  // x = x < 3 reads x before the result replaces it.
  Slot two, x, three;
  smallInt(two, 2);
  anyHolding(x, two.v());
  smallInt(three, 3);
  kelCallBinary(kelSlotOpLess, x.v(), three.v(), x.v());
  EXPECT_EQ(x.v()->classId, kelClassLogical);
  EXPECT_TRUE(truth(x.v()));
}

TEST_F(ValueClasses, NegationAndNot) {
  // AnyType x = -x goes through T2.
  Slot v, x;
  smallInt(v, 9);
  anyHolding(x, v.v());
  EXPECT_EQ(kelCallUnary(kelSlotOpNegate, x.v(), x.v()), 1);
  EXPECT_EQ(x.v()->classId, kelClassSmallInt);
  EXPECT_EQ(kelSmallIntValue(x.v()), -9);
  EXPECT_FALSE(kelIsFixedClass(x.v()));

  // A fixed Number result of a SmallInt operand: computed in Number.
  Slot n;
  kelInitNumber(n.v());
  kelCallUnary(kelSlotOpNegate, v.v(), n.v());
  EXPECT_EQ(payload<kelNumber>(n.v()), -9.0);
  // A fixed SmallInt result of a Number operand is too narrow.
  Slot d, s;
  number(d, 1.5);
  smallInt(s, 1);
  EXPECT_EQ(kelRaised([&] { kelCallUnary(kelSlotOpNegate, d.v(), s.v()); }).messageId, 34837);
  // The negation of the smallest integers wraps and is reported.
  Slot m, mz;
  longInt(m, INT32_MIN);
  kelInitLongInt(mz.v());
  EXPECT_EQ(kelRaised([&] { kelCallUnary(kelSlotOpNegateSame, m.v(), mz.v()); }).messageId, 33539);
  EXPECT_EQ(kelLongIntValue(mz.v()), INT32_MIN);

  // NOT: only a Logical operand.
  Slot t, z;
  logical(t, true);
  kelInitAnyType(z.v());
  kelCallUnary(kelSlotOpNot, t.v(), z.v());
  EXPECT_EQ(z.v()->classId, kelClassLogical);
  EXPECT_FALSE(truth(z.v()));
  kelCallUnary(kelSlotOpNot, t.v(), t.v());
  EXPECT_FALSE(truth(t.v()));
  kelScriptError e = kelRaised([&] { kelCallUnary(kelSlotOpNot, v.v(), z.v()); });
  EXPECT_EQ(e.messageId, 34836);
  EXPECT_STREQ(e.text, "NOT");
  EXPECT_EQ(e.classA, unsigned(kelClassSmallInt));

  // A blank operand gives a blank result; an operand in error passes its state on silently.
  Slot b, bz;
  kelInitNumber(b.v());
  kelSetToBlankValue(b.v());
  kelInitAnyType(bz.v());
  kelCallUnary(kelSlotOpNegate, b.v(), bz.v());
  EXPECT_TRUE(kelIsBlank(bz.v()));
  kelSetErrorState(b.v());
  EXPECT_EQ(kelCallUnary(kelSlotOpNegate, b.v(), bz.v()), 1);
}

TEST_F(ValueClasses, TextOperandsAndMismatchedClasses) {
  // Memo + String is computed as String + String and stored as a Memo.
  Slot m, s, z;
  kelInitMemo(m.v());
  kelAssignString(m.v(), "memo ");
  kelInitString(s.v());
  kelAssignString(s.v(), "text");
  kelInitAnyType(z.v());
  EXPECT_EQ(kelCallBinary(kelSlotOpAdd, m.v(), s.v(), z.v()), 1);
  EXPECT_EQ(z.v()->classId, kelClassMemo);
  EXPECT_STREQ(kelTextOf(z.v()), "memo text");
  EXPECT_EQ(kelTemporariesInUse(), 0);

  // Date + Time does not combine.
  Slot d, t, r;
  kelInitDate(d.v());
  kelSetToNullValue(d.v());
  kelInitTime(t.v());
  kelSetToNullValue(t.v());
  kelInitAnyType(r.v());
  kelScriptError e = kelRaised([&] { kelCallBinary(kelSlotOpAdd, d.v(), t.v(), r.v()); });
  EXPECT_EQ(e.messageId, 34838);
  EXPECT_STREQ(e.text, "+");
  EXPECT_EQ(e.classA, unsigned(kelClassDate));
  EXPECT_EQ(e.classB, unsigned(kelClassTime));
}

// A class without a view dialog shows the warning box captioned "Error" naming the class, and
// answers the box's answer; a value holder without a record type has no class.
TEST_F(ValueClasses, ViewRefusalAndValuePropTypes) {
  Slot memo;
  kelInitMemo(memo.v());
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(IDOK, kelView(memo.v()));
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Error", boxes[0].caption);
  EXPECT_EQ("The Kelscript type 'Memo' cannot be viewed.", boxes[0].text);
  kelDestroy(memo.v());
  struct Case {
    int type, subtype;
    unsigned cls;
  } cases[] = {{1, 0, 18}, {2, 0, 17}, {13, 0, 17}, {3, 0, 16}, {4, 0, 14}, {5, 21, 12},
               {6, 0, 11}, {7, 0, 10}, {8, 0, 8},   {16, 0, 8}, {9, 0, 7},  {10, 0, 6},
               {11, 0, 4}, {12, 0, 2}, {15, 0, 9},  {20, 0, 3}, {14, 0, 0}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(kelValuePropClassIdOfType(c.type, c.subtype), c.cls) << c.type;
}

// The interpreter makes values by class id through entry 0 of the record's constructors.
TEST_F(ValueClasses, ConstructorsOfTheClassRecords) {
  kelExternalClassDefinition* const* info = GetRtlClassInfo();
  using Make = void* (*)(void*);
  using MakeFrom = int (*)(void*, const void*);
  for (unsigned id : {1u, 2u, 3u, 8u, 11u, 12u, 14u, 16u, 17u, 18u, 20u}) {
    SCOPED_TRACE(id);
    Big storage;
    std::memset(storage.bytes, 0xAB, sizeof storage.bytes);
    const kelEntryPoint* ctors = info[id]->classConstructors;
    ASSERT_NE(ctors, nullptr);
    EXPECT_EQ(reinterpret_cast<Make>(ctors[0])(storage.bytes), storage.bytes);
    EXPECT_EQ(storage.v()->classId, id);
    EXPECT_EQ(kelObjectSize(storage.v()), info[id]->classSize);
    EXPECT_EQ(reinterpret_cast<Make>(ctors[0])(nullptr), nullptr);
  }
  // Classes without a constant form ignore the initial value and answer their size.
  Big storage;
  EXPECT_EQ(reinterpret_cast<MakeFrom>(info[kelClassMemo]->classConstructors[1])(storage.bytes, "x"), 18);
  EXPECT_EQ(storage.v()->classId, kelClassMemo);
  EXPECT_FALSE(kelIsAssigned(storage.v()));
}

}  // namespace value_classes_test
