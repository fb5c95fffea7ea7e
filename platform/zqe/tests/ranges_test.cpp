// Ranges on ascending and descending indexes: blank keys (which sort lowest) belong to a
// range whose low end is open or blank, and the ends are the low and the high value
// whatever the index's direction.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "zqe_fixture.h"

using namespace zqetest;

namespace ranges_test {

enum : WORD { kId = 1, kVal };

class Ranges : public ZqeDir {
 protected:
  hZqeCur c = 0;
  // Values by id; nullopt is blank.
  std::vector<std::optional<LONG>> vals = {5, std::nullopt, 10, 15, std::nullopt, 20, 25, 10, 30};
  void SetUp() override {
    ZqeDir::SetUp();
    ASSERT_EQ(Create("R", {Fld("Id", ZQE_FLD_LONG), Fld("Val", ZQE_FLD_LONG)},
                     {Idx(nullptr, {kId}), Idx("Up", {kVal}), Idx("Down", {kVal}, false, false, true)}),
              ZQE_OK);
    c = Open("R");
    Rec r(c);
    for (size_t i = 0; i < vals.size(); i++) {
      r.Clear();
      r.Put<LONG>(kId, LONG(i + 1));
      if (vals[i]) r.Put<LONG>(kVal, *vals[i]);
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
  }
  // The values the walk delivers (-1 for blank), and the count.
  std::vector<LONG> Walk(DWORD* count) {
    std::vector<LONG> out;
    Rec r(c);
    EXPECT_EQ(ZqeSetToBegin(c), ZQE_OK);
    while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) out.push_back(r.IsBlank(kVal) ? -1 : r.Get<LONG>(kVal));
    EXPECT_EQ(ZqeGetRecordCount(c, count), ZQE_OK);
    return out;
  }
};

// An end: absent, blank, or a value; given as a key buffer (the value, then its blank byte).
struct End {
  enum Kind { kOpen, kBlank, kValue } kind;
  LONG v;
};
constexpr End kOpenEnd{End::kOpen, 0}, kBlankEnd{End::kBlank, 0};
End V(LONG v) { return {End::kValue, v}; }

std::vector<BYTE> KeyOf(const End& e) {
  std::vector<BYTE> k(5, 0);
  if (e.kind == End::kBlank)
    k[4] = 1;
  else
    std::memcpy(k.data(), &e.v, 4);
  return k;
}

TEST_F(Ranges, BlankKeysAndDescendingIndexes) {
  struct Case {
    const char* index;
    End low;
    WORD lowIncl;
    End high;
    WORD highIncl;
  } cases[] = {
      {"Up", kOpenEnd, 1, V(15), 1},      {"Up", kBlankEnd, 1, V(15), 1},  {"Up", kBlankEnd, 0, V(15), 1},
      {"Up", kBlankEnd, 1, kBlankEnd, 1}, {"Up", V(10), 1, V(20), 0},      {"Up", V(10), 0, kOpenEnd, 1},
      {"Up", kOpenEnd, 1, V(10), 0},      {"Down", V(10), 1, V(20), 1},    {"Down", V(10), 0, V(20), 1},
      {"Down", V(10), 1, V(20), 0},       {"Down", kOpenEnd, 1, V(15), 1}, {"Down", kBlankEnd, 1, V(15), 1},
      {"Down", kBlankEnd, 0, V(15), 1},   {"Down", V(20), 1, kOpenEnd, 1}, {"Down", V(20), 0, kOpenEnd, 0},
      // One value, set again and then another, on each index: what the cursor made of the
      // range before gives way to the new one.
      {"Up", V(10), 1, V(10), 1},         {"Up", V(10), 1, V(10), 1},      {"Up", V(15), 1, V(15), 1},
      {"Up", V(10), 1, V(10), 0},         {"Down", V(10), 1, V(10), 1},    {"Down", V(25), 1, V(25), 1},
      {"Down", V(10), 0, V(10), 1},       {"Up", kBlankEnd, 1, kBlankEnd, 1},
  };
  for (auto& cs : cases) {
    bool down = std::strcmp(cs.index, "Down") == 0;
    ASSERT_EQ(ZqeSwitchToIndex(c, cs.index, nullptr, 0, 0), ZQE_OK);
    auto low = KeyOf(cs.low), high = KeyOf(cs.high);
    ASSERT_EQ(ZqeSetRange(c, 1, cs.low.kind == End::kOpen ? 0 : 1, 0, cs.low.kind == End::kOpen ? nullptr : low.data(),
                          cs.lowIncl, cs.high.kind == End::kOpen ? 0 : 1, 0,
                          cs.high.kind == End::kOpen ? nullptr : high.data(), cs.highIncl),
              ZQE_OK);
    // What the range holds: blank lowest, each end by its value and inclusion.
    auto rank = [](const End& e) { return e.kind == End::kBlank ? -1 : e.v; };
    std::vector<LONG> want;
    for (auto& v : vals) {
      LONG x = v ? *v : -1;
      if (cs.low.kind != End::kOpen && (x < rank(cs.low) || (x == rank(cs.low) && !cs.lowIncl))) continue;
      if (cs.high.kind != End::kOpen && (x > rank(cs.high) || (x == rank(cs.high) && !cs.highIncl))) continue;
      want.push_back(x);
    }
    std::sort(want.begin(), want.end());
    if (down) {
      // Blank keys come last going down.
      std::reverse(want.begin(), want.end());
    }
    DWORD count = 0;
    std::string what = std::string(cs.index) + " " + std::to_string(int(cs.low.kind)) + ":" + std::to_string(cs.low.v) +
                       (cs.lowIncl ? "[" : "(") + " .. " + std::to_string(int(cs.high.kind)) + ":" +
                       std::to_string(cs.high.v) + (cs.highIncl ? "]" : ")");
    EXPECT_EQ(Walk(&count), want) << what;
    EXPECT_EQ(count, want.size()) << what;
  }
}

// A key search inside a range on a descending index stands on records of the range only.
TEST_F(Ranges, KeySearchInsideADescendingRange) {
  ASSERT_EQ(ZqeSwitchToIndex(c, "Down", nullptr, 0, 0), ZQE_OK);
  auto low = KeyOf(V(10)), high = KeyOf(V(20));
  ASSERT_EQ(ZqeSetRange(c, 1, 1, 0, low.data(), 1, 1, 0, high.data(), 1), ZQE_OK);
  Rec r(c);
  auto key = KeyOf(V(15));
  ASSERT_EQ(ZqeGetRecordForKey(c, 1, 0, 0, key.data(), r.data()), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(kVal), 15);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(kVal), 10);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(kVal), 10);
  EXPECT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_EOF);
  key = KeyOf(V(25));  // above the range: the search ends on its first record
  EXPECT_EQ(ZqeGetRecordForKey(c, 1, 0, 0, key.data(), r.data()), ZQE_NOTFOUND);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(kVal), 20);
}

// A detail's range: one value of the first field of a two-field index. A walk from a record
// it stands on by bookmark goes on in the index's order within the range, both ways; the same
// range set again starts it over, and another value gives that value's records only.
class DetailRanges : public ZqeDir {
 protected:
  hZqeCur c = 0;
  void SetUp() override {
    ZqeDir::SetUp();
    ASSERT_EQ(Create("L", {Fld("Order", ZQE_FLD_LONG), Fld("Line", ZQE_FLD_LONG)}, {Idx(nullptr, {1, 2}, true)}), ZQE_OK);
    c = Open("L");
    Rec r(c);
    for (LONG order = 1; order <= 3; order++)
      for (LONG line = 6; line >= 1; line--) {
        r.Clear();
        r.Put<LONG>(1, order);
        r.Put<LONG>(2, line);
        ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
      }
  }
  ZqeResult SetOrder(LONG order) {
    // The whole key of the index (each field's value and blank byte), its first field given.
    std::vector<BYTE> key(10, 0);
    std::memcpy(key.data(), &order, 4);
    return ZqeSetRange(c, 1, 1, 0, key.data(), 1, 1, 0, key.data(), 1);
  }
  // The records the moves reach, as order * 10 + line.
  std::vector<LONG> Moves(bool forward) {
    std::vector<LONG> out;
    Rec r(c);
    while ((forward ? ZqeGetNextRecord(c, 0, r.data(), nullptr) : ZqeGetPriorRecord(c, 0, r.data(), nullptr)) == ZQE_OK)
      out.push_back(r.Get<LONG>(1) * 10 + r.Get<LONG>(2));
    return out;
  }
};

TEST_F(DetailRanges, WalksFromABookmarkStayInTheRange) {
  ASSERT_EQ(SetOrder(2), ZQE_OK);
  EXPECT_EQ(Moves(true), (std::vector<LONG>{21, 22, 23, 24, 25, 26}));
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  Rec r(c);
  for (int i = 0; i < 3; i++) ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  std::vector<BYTE> mark(16);
  ASSERT_EQ(ZqeGetBookMark(c, mark.data()), ZQE_OK);
  ASSERT_EQ(ZqeSetToBookMark(c, mark.data()), ZQE_OK);
  EXPECT_EQ(Moves(true), (std::vector<LONG>{24, 25, 26}));
  ASSERT_EQ(ZqeSetToBookMark(c, mark.data()), ZQE_OK);
  EXPECT_EQ(Moves(false), (std::vector<LONG>{22, 21}));
  // Set again: from the start of the same records.
  ASSERT_EQ(SetOrder(2), ZQE_OK);
  EXPECT_EQ(Moves(true), (std::vector<LONG>{21, 22, 23, 24, 25, 26}));
  DWORD count = 0;
  ASSERT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
  EXPECT_EQ(count, 6u);
  ASSERT_EQ(SetOrder(3), ZQE_OK);
  EXPECT_EQ(Moves(true), (std::vector<LONG>{31, 32, 33, 34, 35, 36}));
  ASSERT_EQ(ZqeSetToBookMark(c, mark.data()), ZQE_OK);  // a record of order 2 stood on in order 3's range
  EXPECT_EQ(Moves(true), (std::vector<LONG>{31, 32, 33, 34, 35, 36}));
  ASSERT_EQ(SetOrder(4), ZQE_OK);
  EXPECT_EQ(Moves(true), std::vector<LONG>{});
  ASSERT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
  EXPECT_EQ(count, 0u);
}

// On an index whose fields go different ways, the low key is the low end by value on
// every field, as on a wholly descending index.
class MixedRanges : public ZqeDir {};

TEST_F(MixedRanges, TheEndsAreByValueOnEachField) {
  ZqeIndexDesc upDown = Idx("CityUpNDown", {1, 2}), downUp = Idx("CityDownNUp", {1, 2});
  upDown.descFields[1] = 1;
  downUp.descFields[0] = 1;
  ASSERT_EQ(Create("M", {Fld("City", ZQE_FLD_ALPHA, 0, 20), Fld("N", ZQE_FLD_LONG), Fld("Id", ZQE_FLD_LONG)},
                   {Idx(nullptr, {1, 2, 3}), upDown, downUp}),
            ZQE_OK);
  hZqeCur c = Open("M");
  struct Row {
    const char* city;
    LONG n;  // -1 blank
  } rows[] = {{"Bergen", 5}, {"Oslo", 5},  {"Oslo", 10}, {"Oslo", 30},
              {"Oslo", 50},  {"Oslo", 60}, {"Oslo", -1}, {"Rome", 20}};
  Rec r(c);
  LONG id = 0;
  for (const Row& w : rows) {
    r.Clear();
    r.PutText(1, w.city);
    if (w.n >= 0) r.Put<LONG>(2, w.n);
    r.Put<LONG>(3, ++id);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  struct Case {
    const char* index;
    Row low;
    WORD lowFields, lowIncl;
    Row high;
    WORD highFields, highIncl;
    const char* walk;
  } cases[] = {
      {"CityUpNDown", {"Oslo", 10}, 2, 1, {"Oslo", 50}, 2, 1, "Oslo 50,Oslo 30,Oslo 10,"},
      {"CityUpNDown", {"Oslo", 10}, 2, 0, {"Oslo", 50}, 2, 0, "Oslo 30,"},
      {"CityUpNDown", {"Oslo", 0}, 1, 1, {"Oslo", 0}, 1, 1, "Oslo 60,Oslo 50,Oslo 30,Oslo 10,Oslo 5,Oslo -,"},
      {"CityUpNDown", {"Bergen", 5}, 2, 1, {"Oslo", 10}, 2, 1, "Bergen 5,Oslo 10,Oslo 5,Oslo -,"},
      {"CityUpNDown", {"Oslo", -1}, 2, 1, {"Oslo", 5}, 2, 1, "Oslo 5,Oslo -,"},
      {"CityUpNDown", {"Oslo", 50}, 2, 1, {"Rome", 0}, 1, 1, "Oslo 60,Oslo 50,Rome 20,"},
      {"CityDownNUp", {"Oslo", 10}, 2, 1, {"Oslo", 50}, 2, 1, "Oslo 10,Oslo 30,Oslo 50,"},
      {"CityDownNUp", {"Bergen", 0}, 1, 1, {"Oslo", 5}, 2, 1, "Oslo -,Oslo 5,Bergen 5,"},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(std::string(cs.index) + " " + cs.low.city + " " + std::to_string(cs.low.n) + " .. " + cs.high.city +
                 " " + std::to_string(cs.high.n));
    ASSERT_EQ(ZqeSwitchToIndex(c, cs.index, nullptr, 0, 0), ZQE_OK);
    Rec low(c), high(c);
    low.PutText(1, cs.low.city);
    if (cs.low.n >= 0) low.Put<LONG>(2, cs.low.n);
    high.PutText(1, cs.high.city);
    if (cs.high.n >= 0) high.Put<LONG>(2, cs.high.n);
    ASSERT_EQ(ZqeSetRange(c, 0, cs.lowFields, 0, low.data(), cs.lowIncl, cs.highFields, 0, high.data(), cs.highIncl),
              ZQE_OK);
    std::string walk;
    ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
    while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK)
      walk += r.Text(1) + " " + (r.IsBlank(2) ? std::string("-") : std::to_string(r.Get<LONG>(2))) + ",";
    EXPECT_EQ(walk, cs.walk);
    std::string back;
    ASSERT_EQ(ZqeSetToEnd(c), ZQE_OK);
    while (ZqeGetPriorRecord(c, 0, r.data(), nullptr) == ZQE_OK)
      back = r.Text(1) + " " + (r.IsBlank(2) ? std::string("-") : std::to_string(r.Get<LONG>(2))) + "," + back;
    EXPECT_EQ(back, cs.walk);
    DWORD count = 0;
    ASSERT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
    EXPECT_EQ(count, DWORD(std::count(walk.begin(), walk.end(), ',')));
  }
  ZqeCloseCursor(&c);
}
}  // namespace ranges_test
