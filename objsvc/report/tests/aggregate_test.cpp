// Typed report values (the width ladder, blank arithmetic, text and value-property classes) and
// the summary aggregators over a term the test feeds record by record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "coresvc/bitmap.h"
#include "coresvc/blob.h"
#include "coresvc/dbsvc.h"
#include "coresvc/tablelink.h"
#include "enginefixture.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/kelclass.h"
#include "objsvc/aggregate.h"
#include "objsvc/reportdata.h"
#include "objsvc/reportvalue.h"

namespace aggregate_test {

// A source whose reads are given one by one.
struct Lit : RPReadable {
  std::int16_t s = 0;
  std::int32_t l = 0;
  std::uint32_t u = 0;
  double d = 0;
  const char* t = nullptr;
  const ValueProp* v = nullptr;
  bool isBlank() const override { return false; }
  std::int16_t asShort() const override { return s; }
  std::int32_t asLong() const override { return l; }
  std::uint32_t asUnsigned() const override { return u; }
  double asNumber() const override { return d; }
  double asWide() const override { return d; }
  const char* asText() const override { return t; }
  const ValueProp* asValueProp() const override { return v; }
};
Lit of(double d) {
  Lit x;
  // The whole number first: a value past a short (70000) wraps in the short rather than
  // converting a double that does not fit.
  const std::int64_t whole = std::int64_t(d);
  x.s = std::int16_t(whole), x.l = std::int32_t(whole), x.u = std::uint32_t(whole), x.d = d;
  return x;
}

using Value = std::unique_ptr<RPValue>;
Value make(int type, int kind = 0) { return Value(RPNewValue(type, kind)); }
Value number(int type, double v) {
  Value x = make(type);
  x->assign(of(v));
  return x;
}
Value text(const std::string& s) {
  Lit lit;
  lit.t = s.c_str();
  Value x = make(kRPText);
  x->assign(lit);
  return x;
}

TEST(ReportValues, BlankArithmeticAndTheWidthLadder) {
  Value blank = make(kRPNumber), five = number(kRPNumber, 5), six = number(kRPNumber, 6);
  Value r = make(kRPNumber);
  r->add(*blank, *five);
  EXPECT_EQ(5.0, r->asNumber());
  EXPECT_FALSE(r->isBlank()) << "blank + 5 is 5";
  r->multiply(*blank, *five);
  EXPECT_TRUE(r->isBlank()) << "blank * 5 is blank";
  Value q = number(kRPNumber, 42);
  q->divide(*six, *blank);
  EXPECT_TRUE(q->isBlank());
  EXPECT_EQ(42.0, q->asNumber()) << "a blank divisor leaves the quotient's payload";
  // An integer divided by a zero that is not blank has no quotient: blank, payload kept.
  for (int type : {kRPSmallInt, kRPLongInt, kRPUnsigned}) {
    Value i = number(type, 7);
    i->divide(*number(type, 12), *number(type, 0));
    EXPECT_TRUE(i->isBlank()) << type;
    EXPECT_EQ(7.0, i->asNumber()) << type;
    i->divide(*number(type, 12), *number(type, 4));
    EXPECT_FALSE(i->isBlank()) << type;
    EXPECT_EQ(3.0, i->asNumber()) << type;
  }

  // A small integer wraps in 16 bits.
  Value a = number(kRPSmallInt, 30000), s = make(kRPSmallInt);
  s->add(*a, *a);
  EXPECT_EQ(-5536, s->asShort());

  // Unsigned: narrower reads give 0, wider convert; compares unsigned.
  Value u = make(kRPUnsigned);
  Lit max;
  max.l = -1, max.u = 4294967295u, max.d = 4294967295.0;
  u->assign(max);
  EXPECT_EQ(0, u->asLong());
  EXPECT_EQ(4294967295.0, u->asNumber());
  EXPECT_TRUE(u->greaterThan(*number(kRPUnsigned, 1)));

  // Wide reads as number give 0; a number reads as wide.
  EXPECT_EQ(0.0, number(kRPWide, 7)->asNumber());
  EXPECT_EQ(7.0, number(kRPNumber, 7)->asWide());
  // A long read of a small integer is sign-extended; a short read of a long is 0.
  EXPECT_EQ(-3, number(kRPSmallInt, -3)->asLong());
  EXPECT_EQ(0, number(kRPLongInt, 3)->asShort());

  // The wide square root leaves a negative argument alone.
  Value w = number(kRPWide, -0.0001);
  w->squareRoot(*w);
  EXPECT_EQ(-0.0001, w->asWide());
  w->squareRoot(*number(kRPWide, 4.0));
  EXPECT_EQ(2.0, w->asWide());
  // Sum, Avg, Std and Var make wide numbers whatever the type; text stays text.
  EXPECT_EQ(kRPWide, make(kRPSmallInt, 1)->type());
  EXPECT_EQ(kRPText, make(kRPText, 1)->type());
  EXPECT_EQ(nullptr, RPNewValue(kRPNumber, 11));
  EXPECT_EQ(nullptr, RPNewValue(11, 0));
}

TEST(ReportValues, TextsValuePropertiesAndConversions) {
  EXPECT_TRUE(text("abc")->lessThan(*text("abd")));
  EXPECT_FALSE(text("abc")->greaterThan(*text("abd")));
  Value long300 = text(std::string(300, 'x'));
  EXPECT_EQ(255u, std::strlen(long300->asText()));
  // Text has no arithmetic.
  Value t = text("k");
  t->add(*number(kRPNumber, 1), *number(kRPNumber, 2));
  EXPECT_STREQ("k", t->asText());

  // A blank date fills a blank date value property; a time a time.
  ValueProp v;
  NewValueProp(&v);
  make(kRPDate)->fillValueProp(&v);
  EXPECT_EQ(std::uint32_t(kVTDate), v.type);
  EXPECT_TRUE(v.flags & kVPBlank);
  number(kRPTime, 1000)->fillValueProp(&v);
  EXPECT_EQ(std::uint32_t(kVTTime), v.type);
  EXPECT_EQ(1000, VPget<std::int32_t>(&v));
  EXPECT_FALSE(v.flags & kVPBlank);
  text("hello")->fillValueProp(&v);
  EXPECT_STREQ("hello", VPtext(&v));
  FreeValueProp(&v);

  // A value-property value written to the spool is empty afterwards.
  Value p = make(kRPProp);
  ValueProp held;
  NewValueProp(&held);
  held.type = kVTLong;
  VPset(&held, std::int32_t(9));
  Lit h;
  h.v = &held;
  p->assign(h);
  EXPECT_EQ(std::uint32_t(kVTLong), p->asValueProp()->type);
  EXPECT_FALSE(p->greaterThan(*p));
  std::vector<std::uint8_t> spool;
  EXPECT_EQ(32, p->writeSpool(spool));
  EXPECT_EQ(0u, p->asValueProp()->type);
  // The spool image of a number round-trips.
  spool.clear();
  Value n = number(kRPNumber, 2.5), back = make(kRPNumber);
  ASSERT_EQ(8, n->writeSpool(spool));
  back->readSpool(spool.data(), 8);
  EXPECT_EQ(2.5, back->asNumber());
  EXPECT_FALSE(back->isBlank());
  EXPECT_EQ(14u, RPFieldTypeOf(kRPWide));
  EXPECT_EQ(0x30000u | 2, RPFieldTypeOf(0x30000u | kRPDate));
}

// Stored into an untyped script value: a blank date makes a blank Date, a time a Time, a blank
// number a blank Number, a text a String; a value fixed to its class keeps it.
TEST(ReportValues, StoresIntoScriptValues) {
  struct Case {
    int type;
    bool blank;
    double value;
    unsigned classId;
  } cases[] = {
      {kRPDate, true, 0, kelClassDate},        {kRPTime, false, 1000, kelClassTime},
      {kRPNumber, true, 0, kelClassNumber},    {kRPUnsigned, false, 4000000000.0, kelClassNumber},
      {kRPSmallInt, true, 0, kelClassSmallInt}, {kRPText, false, 0, kelClassString},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    kelAnyType v;
    kelInitAnyType(&v);
    Value x = c.type == kRPText ? text("Ann") : c.blank ? make(c.type) : number(c.type, c.value);
    ASSERT_EQ(0, x->storeScript(&v));
    EXPECT_EQ(c.classId, unsigned(v.classId));
    EXPECT_EQ(c.blank, kelIsBlank(&v));
    if (c.classId == kelClassTime) EXPECT_EQ(1000, kelLongIntValue(&v));
    if (c.classId == kelClassNumber && !c.blank) {
      double held = 0;  // the image is packed
      std::memcpy(&held, reinterpret_cast<const char*>(&v) + offsetof(kelNumber, value), sizeof held);
      EXPECT_EQ(c.value, held);
    }
    if (c.classId == kelClassString) EXPECT_STREQ("Ann", kelTextOf(&v));
    kelDestroy(&v);
  }
  // A value property held whole goes in as its own value, a text as a String; blank stays blank.
  for (bool blank : {false, true}) {
    ValueProp held;
    NewValueProp(&held);
    held.type = kVTText;
    char* t = static_cast<char*>(std::malloc(4));
    std::strcpy(t, "Cy");
    VPset(&held, t);
    held.flags |= kVPOwns;
    if (blank) held.flags |= kVPBlank;
    Lit h;
    h.v = &held;
    Value p = make(kRPProp);
    p->assign(h);
    p->setBlank(blank);
    FreeValueProp(&held);
    kelAnyType v;
    kelInitAnyType(&v);
    ASSERT_EQ(0, p->storeScript(&v));
    EXPECT_EQ(unsigned(kelClassString), unsigned(v.classId));
    EXPECT_EQ(blank, kelIsBlank(&v));
    if (!blank) EXPECT_STREQ("Cy", kelTextOf(&v));
    kelDestroy(&v);
  }
  // A value fixed to its class keeps it.
  kelLongInt fixed;
  kelInitLongIntWith(&fixed, 5);
  ASSERT_EQ(0, make(kRPNumber)->storeScript(&fixed));
  EXPECT_EQ(unsigned(kelClassLongInt), unsigned(fixed.classId));
  EXPECT_TRUE(kelIsBlank(&fixed));
  kelDestroy(&fixed);
}

// The script value: it takes a number or a text, reads them in every width, stores them into a
// script value as themselves, fills a value property and comes back from its spool image; blank
// stays blank.
TEST(ReportValues, ScriptValuesHoldTheirOwnValue) {
  Value x = make(kRPScript);
  ASSERT_NE(nullptr, x.get());
  EXPECT_EQ(int(kRPScript), x->type());
  EXPECT_TRUE(x->isBlank());
  x->assign(of(70000));
  EXPECT_FALSE(x->isBlank());
  EXPECT_EQ(70000, x->asLong());
  EXPECT_EQ(70000.0, x->asNumber());
  EXPECT_EQ(70000u, x->asUnsigned());
  EXPECT_EQ(nullptr, x->asText());
  kelAnyType v;
  kelInitAnyType(&v);
  ASSERT_EQ(0, x->storeScript(&v));
  EXPECT_EQ(unsigned(kelClassNumber), unsigned(v.classId));
  EXPECT_FALSE(kelIsBlank(&v));
  kelDestroy(&v);
  ValueProp p;
  NewValueProp(&p);
  x->fillValueProp(&p);
  EXPECT_EQ(70000.0, VPget<double>(&p));
  // The spool's value-property image reads back.
  std::vector<std::uint8_t> image(64);
  std::uint32_t bytes = 0;
  ASSERT_EQ(0, PRwriteValuePropMem(image.data(), std::uint32_t(image.size()), &p, &bytes));
  FreeValueProp(&p);
  Value back = make(kRPScript);
  back->readSpool(image.data(), int(bytes));
  EXPECT_EQ(70000, back->asLong());
  Lit t;
  t.t = "Ann";
  x->assign(t);
  EXPECT_STREQ("Ann", x->asText());
  EXPECT_EQ(0, x->asLong());
  kelInitAnyType(&v);
  ASSERT_EQ(0, x->storeScript(&v));
  EXPECT_STREQ("Ann", kelTextOf(&v));
  kelDestroy(&v);
  x->clear();
  EXPECT_TRUE(x->isBlank());
  EXPECT_EQ(nullptr, x->asText());
  kelInitAnyType(&v);
  ASSERT_EQ(0, x->storeScript(&v));
  EXPECT_TRUE(kelIsBlank(&v));
  kelDestroy(&v);
}

// A picture and a binary value are copied whole: the copy outlives its source and owns its own
// block.
TEST(ReportValues, PicturesAndBinaryValuesCopyWhole) {
  // A 1 x 1 picture of 24 bits.
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + 4);
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  std::memset(h, 0, sizeof *h + 4);
  h->biSize = sizeof *h, h->biWidth = 1, h->biHeight = 1, h->biPlanes = 1, h->biBitCount = 24, h->biSizeImage = 4;
  std::memcpy(reinterpret_cast<BYTE*>(h + 1), "\x11\x22\x33", 3);
  GlobalUnlock(dib);
  BitmapRec* picture = Bitmap_new();
  ASSERT_EQ(1, Bitmap_fromDIB(picture, dib));
  GlobalFree(dib);
  Blob* block = Blob_newOfSize(5);
  ASSERT_NE(nullptr, block);
  std::memcpy(GlobalLock(block->memory), "bytes", 5);
  GlobalUnlock(block->memory);

  struct Case {
    std::uint32_t type;
    void* payload;
  } cases[] = {{kVTGraphic, picture}, {kVTBinary, block}};
  for (const Case& c : cases) {
    ValueProp source;
    NewValueProp(&source);
    source.type = c.type;
    VPset(&source, c.payload);
    source.flags |= kVPOwns;
    Lit lit;
    lit.v = &source;
    Value copy = make(kRPProp);
    copy->assign(lit);
    FreeValueProp(&source);  // the source goes
    const ValueProp* held = copy->asValueProp();
    ASSERT_EQ(c.type, held->type);
    EXPECT_FALSE(copy->isBlank());
    EXPECT_TRUE(held->flags & kVPOwns);
    if (c.type == kVTGraphic) {
      const BitmapRec* r = VPget<BitmapRec*>(held);
      ASSERT_NE(nullptr, r);
      ASSERT_NE(nullptr, r->dib);
      EXPECT_EQ(0, r->borrowed) << "a copy of its own";
      auto* bits = reinterpret_cast<const BYTE*>(static_cast<BITMAPINFOHEADER*>(GlobalLock(r->dib)) + 1);
      EXPECT_EQ(0, std::memcmp(bits, "\x11\x22\x33", 3));
      GlobalUnlock(r->dib);
    } else {
      const Blob* b = VPget<Blob*>(held);
      ASSERT_NE(nullptr, b);
      ASSERT_EQ(5u, b->size);
      EXPECT_EQ(0, b->shared);
      EXPECT_EQ(0, std::memcmp(GlobalLock(b->memory), "bytes", 5));
      GlobalUnlock(b->memory);
    }
  }
}

// The records the term reader hands out, one per accumulate; an empty optional is a blank.
struct Feed {
  std::vector<ValueProp> records;
  size_t at = 0;
};
Feed gFeed;
int readTerm(UIObject*, int, ValueProp* v) {
  NewValueProp(v);
  if (gFeed.at >= gFeed.records.size()) return 8706;
  *v = gFeed.records[gFeed.at++];
  if (v->type == kVTText && VPtext(v)) {
    char* t = static_cast<char*>(std::malloc(std::strlen(VPtext(v)) + 1));
    std::strcpy(t, VPtext(v));
    VPset(v, t);
    v->flags |= kVPOwns;
  }
  return 0;
}
ValueProp num(double d) {
  ValueProp v;
  NewValueProp(&v);
  v.type = kVTNumber;
  VPset(&v, d);
  return v;
}
ValueProp blankNumber() {
  ValueProp v = num(0);
  v.flags |= kVPBlank;
  return v;
}
ValueProp txt(const char* s) {
  ValueProp v;
  NewValueProp(&v);
  v.type = kVTText;
  VPset(&v, const_cast<char*>(s));
  return v;
}

struct Agg {
  RPSummaryDescriptor d;
  RPAggregator* a = nullptr;
  Agg(std::uint32_t kind, std::vector<ValueProp> records, std::uint32_t flags = 0, TableLink* link = nullptr,
      VNMSession* session = nullptr) {
    RPsetCalcTermReader(readTerm);
    d.summaryKind = kind;
    d.flags = flags;
    d.link = link;
    d.session = session;
    d.kind = kRPSourceCalc;
    d.term = records.empty() ? num(0) : records.front();
    EXPECT_EQ(0, FMcreateAggExpr(nullptr, &d, &a, 1));
    feed(std::move(records));
  }
  void feed(std::vector<ValueProp> records) {
    gFeed.records = std::move(records);
    gFeed.at = 0;
    for (size_t i = 0; i < gFeed.records.size(); ++i) FMaccumAgg(a);
  }
  ~Agg() { FMdestroyAgg(a); }
  // The result as a number, NAN for blank.
  double result() {
    ValueProp v;
    NewValueProp(&v);
    FMgetAggValueProp(a, &v);
    const double r = (v.flags & kVPBlank) ? NAN : v.type == kVTNumber5 || v.type == kVTNumber ? VPget<double>(&v)
                                                                                           : VPget<std::int32_t>(&v);
    FreeValueProp(&v);
    return r;
  }
};

TEST(Aggregators, EachKindOverItsRecords) {
  struct Case {
    std::uint32_t kind;
    std::vector<ValueProp> records;
    double expected;  // NAN: blank
    const char* what;
  };
  const Case cases[] = {
      {kRPAvg, {num(2), blankNumber(), num(4)}, 3, "Avg skips the blank"},
      {kRPCount, {num(2), blankNumber(), num(4)}, 2, "Count skips the blank"},
      {kRPSum, {num(2), blankNumber(), num(4)}, 6, "Sum"},
      {kRPSum, {}, NAN, "Sum of nothing is blank"},
      {kRPCount, {}, NAN, "Count of nothing is blank"},
      {kRPAvg, {}, NAN, "Avg of nothing is blank"},
      {kRPVar, {num(2), num(4), num(4), num(4), num(5), num(5), num(7), num(9)}, 4, "population variance"},
      {kRPStd, {num(2), num(4), num(4), num(4), num(5), num(5), num(7), num(9)}, 2, "Std"},
      {kRPStd, {num(5)}, 0, "Std of one value"},
      {kRPMin, {num(3), num(1), num(2)}, 1, "Min"},
      {kRPMax, {num(3), num(7), num(2)}, 7, "Max"},
      {kRPMin, {}, NAN, "Min of nothing is blank"},
      {kRPFirst, {blankNumber(), num(5), num(6)}, NAN, "First of a blank first record stays blank"},
      {kRPLast, {num(5), num(6)}, 6, "Last"},
      {kRPPrev, {num(10), num(20), num(30)}, 20, "Prev"},
      {kRPPrev, {num(10)}, NAN, "Prev after one record"},
  };
  for (const Case& c : cases) {
    Agg g(c.kind, c.records);
    const double r = g.result();
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(r)) << c.what << ": " << r;
    else
      EXPECT_DOUBLE_EQ(c.expected, r) << c.what;
  }
}

TEST(Aggregators, BlankAsZeroUniqueClearAndTypes) {
  // Blank-as-zero counts the blank for Count, never for Avg.
  VNMSession session{};
  TableLink link{};
  link.session = &session;
  VNMsetBlankAsZero(&session, 1);
  {
    Agg count(kRPCount, {num(2), blankNumber(), num(4)}, 0, &link);
    EXPECT_EQ(3, count.result());
    Agg avg(kRPAvg, {num(2), blankNumber(), num(4)}, 0, &link);
    EXPECT_EQ(3, avg.result());
  }
  // Prev is not reset by a clear.
  Agg prev(kRPPrev, {num(10), num(20), num(30)});
  FMclearAgg(prev.a);
  EXPECT_EQ(20, prev.result());
  // Reading the result does not disturb the running values.
  EXPECT_EQ(20, prev.result());

  // Min over texts: b, a, a gives a.
  Agg minText(kRPMin, {txt("b"), txt("a"), txt("a")});
  char buffer[256] = {};
  int blank = -1;
  FMgetAggValue(minText.a, buffer, &blank);
  EXPECT_EQ(0, blank);
  EXPECT_STREQ("a", buffer);
  // A Sum over text stays blank, and its type is still the wide number's.
  Agg sumText(kRPSum, {txt("b"), txt("c")});
  FMgetAggValue(sumText.a, nullptr, &blank);
  EXPECT_EQ(1, blank) << "only the blank flag with a null buffer";
  EXPECT_EQ(14, FMgetAggType(sumText.a));
  Agg count(kRPCount, {num(1)});
  EXPECT_EQ(13, FMgetAggType(count.a));

  // A kind outside 1..10 makes nothing.
  RPSummaryDescriptor bad;
  bad.summaryKind = 11;
  RPAggregator* none = reinterpret_cast<RPAggregator*>(1);
  EXPECT_EQ(kRPOutOfMemory, FMcreateAgg(&bad, &none));
  EXPECT_EQ(nullptr, none);
}

// Summaries over tables of the engine, with a session whose private folder holds the unique
// filter tables.
class EngineSummaries : public objtest::EngineTest {
 protected:
  // VALUES: Id (long, the key) and V (long) with the given values; an empty text is blank.
  TableLink* Values(const std::vector<std::string>& values) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < values.size(); ++i) rows.push_back({std::to_string(i + 1), values[i]});
    return Table("VALUES", {testsupport::ZqeField("Id", ZQE_FLD_LONG), testsupport::ZqeField("V", ZQE_FLD_LONG)},
                 rows);
  }
  // A Unique Count of a field of the link.
  static RPSummaryDescriptor UniqueCountOf(TableLink* l, std::uint16_t field) {
    RPSummaryDescriptor d;
    d.summaryKind = kRPCount;
    d.flags = kRPUnique;
    d.link = l;
    d.field = field;
    return d;
  }
  static double Result(RPAggregator* a) {
    ValueProp v;
    NewValueProp(&v);
    FMgetAggValueProp(a, &v);
    const double r = (v.flags & kVPBlank) ? NAN
                     : v.type == kVTNumber5 || v.type == kVTNumber ? VPget<double>(&v)
                                                                   : double(VPget<std::int32_t>(&v));
    FreeValueProp(&v);
    return r;
  }
};

// A Unique Count over a table field: 5, 5, 7 counts 2; a clear (a group break) between the two
// 5s counts the second again; two summaries keep two tables; none is left once they are gone.
TEST_F(EngineSummaries, UniqueCountKeepsDistinctValuesInAnEngineTable) {
  TableLink* l = Values({"5", "5", "7"});
  ASSERT_NE(nullptr, l);
  RPSummaryDescriptor d = UniqueCountOf(l, 2);
  RPAggregator *whole = nullptr, *grouped = nullptr;
  ASSERT_EQ(0, FMcreateAgg(&d, &whole));
  ASSERT_EQ(0, FMcreateAgg(&d, &grouped));
  EXPECT_LT(0, PrivateFiles()) << "the filters live in the private folder";
  std::vector<double> groups;
  for (int i = 0; Next(l); ++i) {
    if (i == 1) groups.push_back(Result(grouped)), FMclearAgg(grouped);
    FMaccumAgg(whole);
    FMaccumAgg(grouped);
  }
  groups.push_back(Result(grouped));
  EXPECT_EQ(2, Result(whole));
  EXPECT_EQ((std::vector<double>{1, 2}), groups) << "two tables: the second summary saw its own 5";
  EXPECT_EQ(0, FMgetAggError(whole));
  // A Unique Sum over the same values adds 5 once and cannot undo.
  RPSummaryDescriptor s = d;
  s.summaryKind = kRPSum;
  RPAggregator* sum = nullptr;
  ASSERT_EQ(0, FMcreateAgg(&s, &sum));
  ASSERT_EQ(ZQE_OK, ZqeSetToBegin(l->cursor));
  while (Next(l)) FMaccumAgg(sum);
  EXPECT_EQ(12, Result(sum));
  std::vector<BYTE> former(l->recordBuffer, l->recordBuffer + l->cursorProps.recBufSize);
  EXPECT_EQ(0, FMundoAccumAgg(sum, former.data()));
  FMdestroyAgg(sum);
  FMdestroyAgg(whole);
  FMdestroyAgg(grouped);
  EXPECT_EQ(0, PrivateFiles()) << "no filter table outlives its summary";
}

// What the engine's key counts as equal for the unique filters of terms (no table link: the
// report's session): texts by case and trailing blanks, numbers by value.
TEST_F(EngineSummaries, UniqueKeyEqualityOfTheEngine) {
  struct Case {
    std::vector<ValueProp> values;
    double count;
    const char* what;
  };
  const Case cases[] = {
      {{txt("Abc"), txt("abc"), txt("ABC")}, 3, "case differences are distinct"},
      {{txt("a"), txt("a "), txt("a  ")}, 3, "trailing blanks are distinct"},
      {{num(0.1 + 0.2), num(0.3)}, 2, "floating values by their bits: 0.1 + 0.2 is not 0.3"},
      {{num(0.0), num(-0.0)}, 1, "zero and minus zero are one value"},
      {{num(1e300), num(1e300), num(-1e300)}, 2, "large values"},
      {{blankNumber(), blankNumber(), num(0)}, 1, "blanks are not counted; 0 is"},
  };
  for (const Case& c : cases) {
    Agg g(kRPCount, c.values, kRPUnique, nullptr, session);
    EXPECT_DOUBLE_EQ(c.count, g.result()) << c.what;
    EXPECT_EQ(0, FMgetAggError(g.a)) << c.what;
  }
  // Without a session there is nowhere to keep the values.
  RPSummaryDescriptor none;
  none.summaryKind = kRPCount;
  none.flags = kRPUnique;
  none.kind = kRPSourceCalc;
  none.term = num(0);
  RPAggregator* a = nullptr;
  EXPECT_EQ(33026, FMcreateAggExpr(nullptr, &none, &a, 1));
  EXPECT_EQ(nullptr, a);
}

// The unique filter of a text field keys the field's length; a term's text keys the engine's
// longest. Values of the whole length are told apart.
TEST_F(EngineSummaries, AUniqueTextKeyIsTheFieldsLength) {
  TableLink* l = Table("NAMES", {testsupport::ZqeField("Id", ZQE_FLD_LONG), testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                       {{"1", "ab"}, {"2", "ab"}, {"3", "abcdefghijklmnopqrst"}, {"4", "abcdefghijklmnopqrsu"}});
  ASSERT_NE(nullptr, l);
  RPSummaryDescriptor d = UniqueCountOf(l, 2);
  RPAggregator* a = nullptr;
  ASSERT_EQ(0, FMcreateAgg(&d, &a));
  EXPECT_EQ(20, objsvc::RPuniqueKeyLength(a));
  while (Next(l)) FMaccumAgg(a);
  EXPECT_EQ(3, Result(a));
  EXPECT_EQ(0, FMgetAggError(a));
  FMdestroyAgg(a);
  Agg term(kRPCount, {txt("x")}, kRPUnique, nullptr, session);
  EXPECT_EQ(255, objsvc::RPuniqueKeyLength(term.a));
}

// A Count of a memo field counts the records that hold a memo (its value is not read).
TEST_F(EngineSummaries, ACountOfAMemoCountsTheRecordsThatHoldOne) {
  TableLink* l = Table("NOTES", {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                 testsupport::ZqeField("Note", ZQE_FLD_BLOB, 0, ZQE_SUB_MEMO)},
                       {});
  ASSERT_NE(nullptr, l);
  std::vector<BYTE> rec(l->cursorProps.recBufSize);
  const char* notes[] = {"first", nullptr, "third", nullptr, "fifth"};
  for (LONG id = 1; id <= 5; ++id) {
    ASSERT_EQ(ZQE_OK, ZqeInitRecord(l->cursor, rec.data()));
    ASSERT_EQ(ZQE_OK, ZqePutField(l->cursor, 1, rec.data(), &id));
    if (const char* n = notes[id - 1]) {
      ASSERT_EQ(ZQE_OK, ZqeOpenBlob(l->cursor, rec.data(), 2, ZQE_BLOB_READWRITE));
      ASSERT_EQ(ZQE_OK, ZqePutBlob(l->cursor, rec.data(), 2, 0, DWORD(std::strlen(n)), n));
    }
    ASSERT_EQ(ZQE_OK, ZqeInsertRecord(l->cursor, 0, rec.data()));
    ZqeFreeBlob(l->cursor, rec.data(), 0);
  }
  ASSERT_EQ(ZQE_OK, ZqeSetToBegin(l->cursor));
  RPSummaryDescriptor d;
  d.summaryKind = kRPCount;
  d.link = l;
  d.field = 2;
  RPAggregator* a = nullptr;
  ASSERT_EQ(0, FMcreateAgg(&d, &a));
  while (Next(l)) FMaccumAgg(a);
  EXPECT_EQ(3, Result(a));
  FMdestroyAgg(a);
}

// Blank-as-zero counts blanks once as one value; an undo that takes Avg and Var back to a count
// of 0 gives blank, not a quotient of nothing.
TEST_F(EngineSummaries, BlankAsZeroUniqueAndUndoToNothing) {
  {
    VNMsetBlankAsZero(session, 1);
    TableLink owner{};
    owner.session = session;
    Agg g(kRPCount, {blankNumber(), blankNumber(), num(4)}, kRPUnique, &owner);
    EXPECT_EQ(2, g.result()) << "one blank and one 4";
    EXPECT_EQ(0, FMgetAggError(g.a));
    VNMsetBlankAsZero(session, 0);
  }
  TableLink* l = Values({"3"});
  ASSERT_NE(nullptr, l);
  ASSERT_TRUE(Next(l));
  for (std::uint32_t kind : {kRPAvg, kRPVar, kRPStd, kRPSum}) {
    RPSummaryDescriptor d;
    d.summaryKind = kind;
    d.link = l;
    d.field = 2;
    RPAggregator* a = nullptr;
    ASSERT_EQ(0, FMcreateAgg(&d, &a));
    FMaccumAgg(a);
    // The record edited from 3 to blank.
    std::vector<BYTE> former(l->recordBuffer, l->recordBuffer + l->cursorProps.recBufSize);
    std::vector<BYTE> saved = former;
    ASSERT_EQ(ZQE_OK, ZqePutField(l->cursor, 2, l->recordBuffer, nullptr));
    EXPECT_EQ(1, FMundoAccumAgg(a, former.data()));
    int blank = -1;
    double value = -1;
    FMgetAggValue(a, &value, &blank);
    if (kind == kRPSum) {
      EXPECT_EQ(0, blank) << "a sum taken back stays a value";
      EXPECT_EQ(0.0, value);
    } else {
      EXPECT_EQ(1, blank) << kind;
    }
    std::memcpy(l->recordBuffer, saved.data(), saved.size());
    FMdestroyAgg(a);
  }
}

}  // namespace aggregate_test
