// Data-dependent ranges: which values a range holds by its bounds and blanks, the order of a
// column's list that decides between overlapping ranges, texts under the table's language
// driver, and the look a painted cell takes from its range.
#include <cstring>
#include <string>
#include <vector>

#include "tgfixture.h"
#include "vrplat/lebytes.h"
#include "win32/testhooks.h"

namespace ranges_test {

using namespace tablegrid;
using testsupport::ZqeField;

// The bytes of a value of the given size, from a number of the matching kind.
std::vector<BYTE> Long(LONG n) {
  // Negative numbers keep their two's-complement bits: Long(-1) gives four 0xFF bytes, which the
  // unsigned long rows below use as the largest value.
  std::vector<BYTE> b(4);
  vrplat::le::Put32(b.data(), DWORD(n));
  return b;
}
std::vector<BYTE> Word(WORD n) {
  std::vector<BYTE> b(2);
  vrplat::le::Put16(b.data(), n);
  return b;
}
std::vector<BYTE> Real(double d) {
  std::vector<BYTE> b(8);
  std::memcpy(b.data(), &d, 8);
  return b;
}
// The buffer is zero-filled to the full 256 bytes because MakeRange copies a whole value slot out
// of it, not just the string. The text must stay below 256 characters to leave room for its
// terminator.
std::vector<BYTE> Text(const char* s) {
  std::vector<BYTE> b(256, 0);
  std::strcpy(reinterpret_cast<char*>(b.data()), s);
  return b;
}

// Builds a range record: a head with the two colours and the flags, then the low value and the
// high value, each in a slot of the field's value size. The field type must allow ranges, since
// for others the record size is 0 and there would be no head to write into.
std::vector<BYTE> MakeRange(const ZqeFieldDesc& d, BYTE flags, const std::vector<BYTE>& low,
                            const std::vector<BYTE>& high, DWORD text = 0, DWORD back = 0xFFFFFF) {
  LONG n = RangeValueSize(d);
  std::vector<BYTE> r(size_t(RangeRecordSize(d)), 0);
  vrplat::le::Put32(r.data() + RANGE_TEXT_COLOR, text);
  vrplat::le::Put32(r.data() + RANGE_COLOR, back);
  r[RANGE_FLAGS] = flags;
  vrplat::le::Put16(r.data() + RANGE_SOLID, 1);
  // An empty bound leaves its slot zeroed; the blank and no-high flags, not those zeros, say what
  // the bound means. A bound that is given must have at least n bytes.
  if (!low.empty()) std::memcpy(r.data() + RANGE_HEAD_SIZE, low.data(), size_t(n));
  if (!high.empty()) std::memcpy(r.data() + RANGE_HEAD_SIZE + n, high.data(), size_t(n));
  return r;
}

// Inclusion is stated for each end separately, so passing 0 instead leaves out both bounds.
constexpr BYTE kBoth = RANGE_LOW_INCLUDED | RANGE_HIGH_INCLUDED;

// The nonzero sizes all fit 17 + 2n, a head and two values of n bytes: 21 for n = 2, 25 for 4, 33
// for 8 and 529 for 256. Size 0 marks a type that takes no ranges, and for type 0 the subtype
// decides.
TEST(RangeList, SizesFollowTheFieldType) {
  struct Case {
    WORD type, subType;
    LONG record;
  } cases[] = {{0, 1, 25}, {0, 0, 0}, {1, 0, 529}, {2, 0, 25}, {3, 22, 0}, {4, 0, 21}, {5, 0, 21}, {6, 0, 25},
               {7, 0, 33}, {8, 0, 33}, {9, 0, 0},   {10, 0, 25}, {11, 0, 33}, {12, 0, 21}, {13, 0, 25}, {14, 0, 0}};
  for (const Case& c : cases) {
    ZqeFieldDesc d = ZqeField("F", c.type, 0, c.subType);
    EXPECT_EQ(c.record, RangeRecordSize(d)) << c.type << "/" << c.subType;
    // The two functions must agree: a type has a record size exactly when it allows ranges.
    EXPECT_EQ(c.record != 0, FieldAllowsRanges(d)) << c.type;
  }
}

TEST(RangeList, ContainmentByBoundsBlanksAndType) {
  ZqeFieldDesc lng = ZqeField("L", ZQE_FLD_LONG), ush = ZqeField("U", ZQE_FLD_USHORT);
  ZqeFieldDesc uln = ZqeField("UL", ZQE_FLD_ULONG), num = ZqeField("N", ZQE_FLD_NUMBER);
  const std::vector<BYTE> none;
  struct Case {
    const char* what;
    const ZqeFieldDesc* d;
    std::vector<BYTE> range;
    std::vector<BYTE> value;  // empty: a blank value
    // Expected result. The unsigned rows catch a signed comparison: 65535 read as a signed short
    // would be -1 and fall below 40000. A blank is not the number 0, and it is held only through a
    // low bound that is both blank and included.
    bool held;
  } cases[] = {
      {"10..20 holds 10", &lng, MakeRange(lng, kBoth, Long(10), Long(20)), Long(10), true},
      {"10..20 holds 20", &lng, MakeRange(lng, kBoth, Long(10), Long(20)), Long(20), true},
      {"10..20 not 21", &lng, MakeRange(lng, kBoth, Long(10), Long(20)), Long(21), false},
      {"10..20 not -5", &lng, MakeRange(lng, kBoth, Long(10), Long(20)), Long(-5), false},
      {"10..20 not blank", &lng, MakeRange(lng, kBoth, Long(10), Long(20)), none, false},
      {"(10..20) not 10", &lng, MakeRange(lng, 0, Long(10), Long(20)), Long(10), false},
      {"(10..20) not 20", &lng, MakeRange(lng, 0, Long(10), Long(20)), Long(20), false},
      {"(10..20) holds 11", &lng, MakeRange(lng, 0, Long(10), Long(20)), Long(11), true},
      {"blank..5 holds blank", &lng, MakeRange(lng, RANGE_LOW_BLANK | RANGE_LOW_INCLUDED, none, Long(5)), none, true},
      {"blank..5 holds -100", &lng, MakeRange(lng, RANGE_LOW_BLANK | RANGE_LOW_INCLUDED, none, Long(5)), Long(-100),
       true},
      {"blank..5 not 5", &lng, MakeRange(lng, RANGE_LOW_BLANK | RANGE_LOW_INCLUDED, none, Long(5)), Long(5), false},
      {"excluded blank low not blank", &lng, MakeRange(lng, RANGE_LOW_BLANK, none, Long(5)), none, false},
      {"blanks only hold blank", &lng, MakeRange(lng, RANGE_LOW_BLANK | RANGE_HIGH_BLANK | kBoth, none, none), none,
       true},
      {"blanks only not 0", &lng, MakeRange(lng, RANGE_LOW_BLANK | RANGE_HIGH_BLANK | kBoth, none, none), Long(0),
       false},
      {"10 upwards holds a billion", &lng, MakeRange(lng, RANGE_LOW_INCLUDED | RANGE_NO_HIGH, Long(10), none),
       Long(1000000000), true},
      {"10 upwards not blank", &lng, MakeRange(lng, RANGE_LOW_INCLUDED | RANGE_NO_HIGH, Long(10), none), none, false},
      {"unsigned short 40000 upwards holds 65535", &ush,
       MakeRange(ush, RANGE_LOW_INCLUDED | RANGE_NO_HIGH, Word(40000), none), Word(65535), true},
      {"unsigned short 40000 upwards not 1", &ush, MakeRange(ush, RANGE_LOW_INCLUDED | RANGE_NO_HIGH, Word(40000), none),
       Word(1), false},
      {"unsigned long 1..max holds max", &uln, MakeRange(uln, kBoth, Long(1), Long(-1)), Long(-1), true},
      {"number 1.5..2.5 holds 2.25", &num, MakeRange(num, kBoth, Real(1.5), Real(2.5)), Real(2.25), true},
      {"number 1.5..2.5 not 2.75", &num, MakeRange(num, kBoth, Real(1.5), Real(2.5)), Real(2.75), false},
  };
  for (const Case& c : cases) {
    // A blank value is passed as a null pointer, not as zero bytes, which would be the number 0.
    const void* value = c.value.empty() ? nullptr : c.value.data();
    EXPECT_EQ(c.held, RangeContains(value, c.range.data(), *c.d, 0) != nullptr) << c.what;
  }
}

// Each range gets its own background colour, which serves as its identity when the order and the
// lookups are checked.
TEST(RangeList, TheOrderOfTheListDecidesBetweenOverlappingRanges) {
  ZqeFieldDesc d = ZqeField("L", ZQE_FLD_LONG);
  auto upwards = MakeRange(d, RANGE_LOW_INCLUDED | RANGE_NO_HIGH, Long(10), {}, 0, 0x0000FF);
  auto tenToTwenty = MakeRange(d, kBoth, Long(10), Long(20), 0, 0x00FF00);
  auto same = MakeRange(d, kBoth, Long(10), Long(20), 0, 0xFF0000);  // the same bounds, another look
  // Same bounds as 10..20, but with 10 itself left out.
  auto above = MakeRange(d, RANGE_HIGH_INCLUDED, Long(10), Long(20), 0, 0x00FFFF);
  auto blankLow = MakeRange(d, RANGE_LOW_BLANK | RANGE_LOW_INCLUDED, {}, Long(3), 0, 0xFFFF00);
  RangeNode* list = nullptr;
  // Insert reports how many entries stand ahead of the new one. Starting from -1 shows that the
  // first 0 was really written.
  LONG before = -1;
  list = RangeListInsert(list, upwards.data(), d, 0, &before);
  EXPECT_EQ(0, before);
  list = RangeListInsert(list, tenToTwenty.data(), d, 0, &before);
  EXPECT_EQ(0, before);  // 10..20 sorts before 10 upwards
  list = RangeListInsert(list, same.data(), d, 0, &before);
  EXPECT_EQ(1, before);  // equal ranges keep the order they were added in
  list = RangeListInsert(list, above.data(), d, 0, &before);
  EXPECT_EQ(3, before);  // a low bound left out sorts after the same bound included
  list = RangeListInsert(list, blankLow.data(), d, 0, &before);
  EXPECT_EQ(0, before);  // a blank low bound sorts below every value
  std::vector<DWORD> order;
  // The callback receives its state through the void pointer, so the lambda captures nothing. It
  // collects the background colour, found at offset 4 of each record.
  RangeListForEach(
      list, [](BYTE* r, void* out) { static_cast<std::vector<DWORD>*>(out)->push_back(vrplat::le::Get32(r + 4)); },
      &order);
  EXPECT_EQ((std::vector<DWORD>{0xFFFF00, 0x00FF00, 0xFF0000, 0x0000FF, 0x00FFFF}), order);
  // The entries are the list's own copies.
  EXPECT_NE(tenToTwenty.data(), list->next->range);
  // Returns the background of the range that decides for n, or 0xDEAD, a colour none of the ranges
  // has, when no range holds it.
  auto look = [&](LONG n) {
    std::vector<BYTE> value = Long(n);
    const BYTE* r = RangeListFind(list, value.data(), d, 0);
    return r ? vrplat::le::Get32(r + RANGE_COLOR) : 0xDEADu;
  };
  EXPECT_EQ(0x00FF00u, look(15));  // the first added of two equal ranges, before 10 upwards
  // 25 lies above the three ranges that end at 20, so only 10 upwards is left.
  EXPECT_EQ(0x0000FFu, look(25));
  // 2 lies below the excluded high bound 3 of the blank-low range, and below 10, where the others
  // start.
  EXPECT_EQ(0xFFFF00u, look(2));
  // A null value is a blank, which only the range with the blank low bound can hold.
  EXPECT_EQ(0xFFFF00u, RangeListFind(list, nullptr, d, 0) ? 0xFFFF00u : 0u);
  // Removing takes the first equal range (bounds, flags and look), and nothing else.
  RangeNode* copy = RangeListCopy(list, d, 0);
  // The copy was taken before this removal, so the comparison further down also shows that the two
  // lists share no nodes.
  list = RangeListRemove(list, tenToTwenty.data(), d, 0);
  // With the green range gone, its equal in bounds is now the first to hold 15.
  EXPECT_EQ(0xFF0000u, look(15));
  // Differs from the remaining 10..20 range in its background only, which is enough for removal to
  // find no match.
  auto absent = MakeRange(d, kBoth, Long(10), Long(20), 0, 0x123456);
  list = RangeListRemove(list, absent.data(), d, 0);
  EXPECT_EQ(0xFF0000u, look(15));
  // The copy keeps the whole list in its order.
  std::vector<DWORD> copied;
  RangeListForEach(
      copy, [](BYTE* r, void* out) { static_cast<std::vector<DWORD>*>(out)->push_back(vrplat::le::Get32(r + 4)); },
      &copied);
  EXPECT_EQ(order, copied);
  // Free returns null, so a caller can assign the result back to its list pointer. Both lists are
  // freed, as the copy has its own entries.
  EXPECT_EQ(nullptr, RangeListFree(list));
  EXPECT_EQ(nullptr, RangeListFree(copy));
}

// Adds nothing to ViewTest but a suite name for the range tests that need its fixture.
class RangeView : public ViewTest {};

TEST_F(RangeView, AlphaBoundsCompareUnderTheLanguageDriver) {
  hZqeLd intl = 0, code = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenLangDriver("intl", &intl));
  ASSERT_EQ(ZQE_OK, ZqeOpenLangDriver("ascii", &code));
  ZqeFieldDesc d = ZqeField("Name", ZQE_FLD_ALPHA, 20);
  // In code order "B" sorts before "a"; in international order letters go alphabetically.
  auto aToC = MakeRange(d, kBoth, Text("a"), Text("c"));
  std::vector<BYTE> b = Text("B");
  // The same record and value give opposite answers depending on the driver alone. In code order
  // "B" (0x42) lies below the low bound "a" (0x61).
  EXPECT_NE(nullptr, RangeContains(b.data(), aToC.data(), d, intl));
  EXPECT_EQ(nullptr, RangeContains(b.data(), aToC.data(), d, code));
  // An accented letter (ANSI, turned into the driver's code page) sorts with its base letter
  // in international order, after "z" in code order.
  std::vector<BYTE> e = Text("\xE9t\xE9");
  auto dToF = MakeRange(d, kBoth, Text("d"), Text("f"));
  EXPECT_NE(nullptr, RangeContains(e.data(), dToF.data(), d, intl));
  EXPECT_EQ(nullptr, RangeContains(e.data(), dToF.data(), d, code));
}

TEST_F(RangeView, APaintedCellTakesTheLookOfItsRange) {
  Create("GRID.DB", 30);
  TVWindow* v = Open("GRID.DB", TV_STYLE_WINDOW, 400, 200);
  ASSERT_NE(nullptr, v);
  LONG id = -1;
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].fieldNumber == 1) id = i;
  // Fails both when the Id column was not found (-1) and when it is column 0, the place of the
  // record-number column.
  ASSERT_GT(id, 0);
  // The view's own field description is used, so the record has the size and value type that this
  // column expects.
  ZqeFieldDesc d = v->columns[id].desc;
  // Ids 2..3 in red on yellow; the other rows keep the column's look.
  auto range = MakeRange(d, kBoth, Long(2), Long(3), RGB(255, 0, 0), RGB(255, 255, 0));
  // Cleared first, so that the bit tested below can only come from adding the range.
  v->layoutState = 0;
  EXPECT_EQ(0, SendMessageA(v->window, TVM_ADD_RANGE, WPARAM(id), (LPARAM)range.data()));
  EXPECT_TRUE(v->layoutState & TV_LAYOUT_CHANGED);
  EXPECT_EQ(TV_BAD_COLUMN, SendMessageA(v->window, TVM_ADD_RANGE, 99, (LPARAM)range.data()));
  // Paints at once; without it the pixels read below could still be those from before the range
  // was added.
  UpdateWindow(v->window);
  // Reads one pixel close to the cell's top right corner, where the background is expected to
  // show.
  auto background = [&](LONG row) {
    RECT c = CellRect(v, row, id, true);
    return vrplat::ui::ReadPixel(v->window, c.right - 3, c.top + 2);
  };
  // Rows count from 0 and Ids from 1, so row 0 is Id 1, rows 1 and 2 are Ids 2 and 3 inside the
  // range, and row 3 is Id 4 just past it.
  EXPECT_EQ(ResolveColor(v->columns[id].props.dataColor), background(0));
  EXPECT_EQ(RGB(255, 255, 0), background(1));
  EXPECT_EQ(RGB(255, 255, 0), background(2));
  EXPECT_EQ(ResolveColor(v->columns[id].props.dataColor), background(3));
  // The whole list dropped: every row in the column's look again.
  EXPECT_EQ(0, SendMessageA(v->window, TVM_REMOVE_RANGE, WPARAM(id), 0));
  // A removal without a range record empties the column's list, leaving a null pointer.
  EXPECT_EQ(nullptr, v->columns[id].props.ranges);
  UpdateWindow(v->window);
  EXPECT_EQ(ResolveColor(v->columns[id].props.dataColor), background(1));
}

TEST_F(RangeView, FieldsWithoutRangesRefuseThem) {
  std::vector<ZqeFieldDesc> fields = {ZqeField("Notes", ZQE_FLD_BLOB, 10, 22), ZqeField("Raw", ZQE_FLD_BYTES, 4)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "MEMO.DB", fields, {}, {}));
  TVWindow* v = Open("MEMO.DB");
  ASSERT_NE(nullptr, v);
  // Larger than the biggest record in the size table above, 529 bytes.
  BYTE range[600] = {};
  // The flag doubles as the start index: it skips column 0 when that is the record-number column,
  // leaving just the table's own fields.
  for (LONG c = v->hasRecordNumberColumn; c < v->columnCount; ++c) {
    EXPECT_EQ(TV_BAD_FIELD_TYPE, SendMessageA(v->window, TVM_ADD_RANGE, WPARAM(c), (LPARAM)range)) << c;
    // Removal is refused by field type as well, even though there is no list to drop.
    EXPECT_EQ(TV_BAD_FIELD_TYPE, SendMessageA(v->window, TVM_REMOVE_RANGE, WPARAM(c), 0)) << c;
  }
}

}  // namespace ranges_test
