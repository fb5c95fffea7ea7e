// Walks, seeks and ranges through the indexes of a dBASE table go through the index's order
// kept in memory: each answer equals that of a native table holding the same records under
// the same indexes, before and after edits, deletes and writes within a batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zqe/zqe.h"
#include "zqe_fields.h"
#include "zqe_fixture.h"

using namespace zqetest;

namespace dbase_seek_test {

// Works by pairing: Make writes the same records in the same sequence to both cursors, Answers
// turns all that one cursor returns into strings of ids, and Compare matches the strings. Make
// must therefore run before Compare or Edit. The test of computed keys skips Make and uses only
// dbf, with expectations worked out in plain C++.
class DbaseSeek : public ZqeDir {
 protected:
  // Zero means not opened, so a test may open just one of them and TearDown still works.
  hZqeCur dbf = 0, nat = 0;
  // The four orders, native index names and dBASE tags by the same name.
  const char* kOrders[4] = {"BYNAME", "BYNAMECI", "BYQTY", "NB"};

  void Make() {
    std::vector<ZqeFieldDesc> f = {Fld("ID", ZQE_FLD_LONG, 0, 9, 0), Fld("NAME", ZQE_FLD_ALPHA, 0, 8),
                                   Fld("QTY", ZQE_FLD_NUMBER, 0, 8, 2), Fld("BORN", ZQE_FLD_DATE)};
    // Each native index has a tag of the same name further down: field 2 stands for NAME, field 3
    // for QTY, and fields 2 and 4 for NAME+DTOS(BORN).
    ASSERT_EQ(Create("NAT", f,
                     {Idx("BYNAME", {2}), Idx("BYNAMECI", {2}, false, true), Idx("BYQTY", {3}),
                      Idx("NB", {2, 4}, false, false, true)}),
              ZQE_OK);
    auto tag = [](const char* name, const char* expr, bool desc) {
      ZqeIndexDesc d;
      std::memset(&d, 0, sizeof d);
      std::strcpy(d.name, "D.MDX");
      std::strcpy(d.tagName, name);
      std::strcpy(d.keyExp, expr);
      d.expIdx = 1;
      d.descending = desc;
      d.maintained = 1;
      return d;
    };
    // DTOS turns a date into year, month and day digits, so text order is also date order. The
    // name "ab" born on 1 January 1990 gives the key "ab      19900101", with the name padded to
    // its 8 characters.
    std::vector<ZqeIndexDesc> tags = {tag("BYNAME", "NAME", false), tag("BYNAMECI", "UPPER(NAME)", false),
                                      tag("BYQTY", "QTY", false), tag("NB", "NAME+DTOS(BORN)", true)};
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "D.DBF");
    std::strcpy(b.tableType, "DBASE");
    b.fieldCount = WORD(f.size());
    b.fields = f.data();
    b.indexCount = WORD(tags.size());
    b.indexes = tags.data();
    ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
    ASSERT_EQ(ZqeOpenTable(db, "D.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &dbf), ZQE_OK);
    nat = Open("NAT");
    // Names with case variants, blanks and repeats (no trailing blanks, which a dBASE field
    // does not keep); quantities with negatives and blanks.
    const char* names[] = {"ab", "AB", "Ab", "b", "", "zz", "a", "abc", "m\xe9t", "B"};
    for (int i = 0; i < 240; i++) {
      for (hZqeCur c : {dbf, nat}) {
        Rec r(c);
        r.Put<LONG>(1, LONG(i + 1));
        // 7 shares no factor with 10, so the ten names come round in turn and each lands on 24
        // records. These repeats make the order among equal keys part of the comparison. Index 4,
        // the empty name, comes up first at i = 2 and leaves the field blank.
        const char* n = names[(i * 7) % 10];
        if (*n) r.PutText(2, n);
        // Quantities run from -5 to 7.25 in quarters, which two decimals and a double both hold
        // exactly. For i = 1 it is (37 - 20) / 4 = 4.25. Every eleventh record keeps a blank
        // quantity.
        if (i % 11) r.Put<double>(3, double((i * 37) % 50 - 20) / 4);
        // Days stop at 27, so every month accepts them. Every thirteenth record keeps a blank
        // date.
        if (i % 13) {
          LONG d = 0;
          ZqeDateEncode(WORD(1 + i % 12), WORD(1 + i % 27), SHORT(1990 + i % 5), &d);
          r.Put<LONG>(4, d);
        }
        ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
      }
    }
  }
  // The cursors were opened on the base fixture's db, so they are closed before the base tears
  // down.
  void TearDown() override {
    if (dbf) ZqeCloseCursor(&dbf);
    if (nat) ZqeCloseCursor(&nat);
    ZqeDir::TearDown();
  }

  static LONG Id(Rec& r) { return r.Get<LONG>(1); }

  // Everything one cursor answers on an order: the walks both ways, seeks of whole and
  // partial keys with the records after them, and ranges.
  std::vector<std::string> Answers(hZqeCur c, const char* order) {
    std::vector<std::string> out;
    // A dBASE order is named by index file and tag, a native one by its index name alone.
    EXPECT_EQ(ZqeSwitchToIndex(c, c == dbf ? "D.MDX" : order, c == dbf ? order : nullptr, 0, 0), ZQE_OK) << order;
    Rec r(c);
    std::string walk;
    ZqeSetToBegin(c);
    while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) walk += std::to_string(Id(r)) + " ";
    out.push_back("forward " + walk);
    walk.clear();
    ZqeSetToEnd(c);
    while (ZqeGetPriorRecord(c, 0, r.data(), nullptr) == ZQE_OK) walk += std::to_string(Id(r)) + " ";
    out.push_back("backward " + walk);
    bool byQty = std::string(order) == "BYQTY";
    const char* probes[] = {"ab", "AB", "a", "b", "c", "zz", "zzz", "m\xe9t", "A"};
    const double qtys[] = {-5, -4.75, 0, 2.5, 7.25, 100, -100};
    // The bounds 7 and 9 are the sizes of qtys and probes and must change with them.
    for (int k = 0; k < (byQty ? 7 : 9); k++) {
      // Length 0 seeks the whole value, length 1 only its first character, so probe "ab" then
      // looks for a name starting with "a". A number has no leading characters, so quantities skip
      // the second pass.
      for (WORD len : {WORD(0), WORD(1)}) {
        if (byQty && len) continue;
        // The buffer still holds the last record read; clearing it keeps old field values out of
        // the key.
        r.Clear();
        if (byQty)
          r.Put<double>(3, qtys[k]);
        else
          r.PutText(2, probes[k]);
        // One buffer serves as key and as result. The result code goes into the string too, so a
        // miss has to be the same miss in both tables.
        ZqeResult got = ZqeGetRecordForKey(c, 0, 1, len, r.data(), r.data());
        std::string s = "seek " + std::to_string(k) + "/" + std::to_string(len) + " " + std::to_string(got) + ":";
        if (got == ZQE_OK) s += " " + std::to_string(Id(r));
        // The steps after the seek show where it left the cursor, even after a miss: up to three
        // records onward, then up to two back, the latter marked with "<".
        for (int j = 0; j < 3 && ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK; j++)
          s += " " + std::to_string(Id(r));
        for (int j = 0; j < 2 && ZqeGetPriorRecord(c, 0, r.data(), nullptr) == ZQE_OK; j++)
          s += " <" + std::to_string(Id(r));
        out.push_back(s);
      }
    }
    // A range over the first field, both ends included, then one with the low end left out.
    Rec lo(c), hi(c);
    // Both ends are quantities that occur, so leaving out the low end changes the answer: id 31
    // holds (10 - 20) / 4 = -2.5 and belongs to the first range only.
    if (byQty) {
      lo.Put<double>(3, -2.5);
      hi.Put<double>(3, 4);
    } else {
      lo.PutText(2, "a");
      hi.PutText(2, "b");
    }
    for (WORD lowIncl : {WORD(1), WORD(0)}) {
      EXPECT_EQ(ZqeSetRange(c, 0, 1, 0, lo.data(), lowIncl, 1, 0, hi.data(), 1), ZQE_OK);
      walk.clear();
      ZqeSetToBegin(c);
      while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) walk += std::to_string(Id(r)) + " ";
      out.push_back("range " + walk);
      walk.clear();
      ZqeSetToEnd(c);
      while (ZqeGetPriorRecord(c, 0, r.data(), nullptr) == ZQE_OK) walk += std::to_string(Id(r)) + " ";
      out.push_back("range back " + walk);
    }
    // Null keys on both ends lift the range, so the cursor is left open to all records for the
    // next order or edit.
    ZqeSetRange(c, 0, 0, 0, nullptr, 1, 0, 0, nullptr, 1);
    return out;
  }

  void Compare(const char* when) {
    for (const char* o : kOrders) {
      auto d = Answers(dbf, o), n = Answers(nat, o);
      // Stops here on unequal counts, since the loop below indexes n by the size of d.
      ASSERT_EQ(d.size(), n.size());
      for (size_t i = 0; i < d.size(); i++) EXPECT_EQ(d[i], n[i]) << when << ", " << o;
      // Two empty walks would also be equal, hence a minimum length. Ids 1 to 240 with their
      // spaces take 18 + 270 + 564 = 852 characters, and the edits change that only slightly.
      EXPECT_GT(n[0].size(), 600u);  // every record walked
    }
  }

  // Finds the record with an id through the primary order of the ids and applies 'f'.
  void Edit(LONG id, const std::function<void(hZqeCur, Rec&)>& f) {
    // Walks BYNAME from the start until the id turns up, so the cursor stands on the record when
    // 'f' runs. The walk ends right after, because 'f' may delete the record or move it within
    // this very order. An id not found leaves the table as it was.
    for (hZqeCur c : {dbf, nat}) {
      ZqeSwitchToIndex(c, c == dbf ? "D.MDX" : "BYNAME", c == dbf ? "BYNAME" : nullptr, 0, 0);
      Rec r(c);
      ZqeSetToBegin(c);
      while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK)
        if (Id(r) == id) {
          f(c, r);
          break;
        }
    }
  }
};

TEST_F(DbaseSeek, WalksSeeksAndRangesAnswerAsOverANativeTable) {
  Make();
  Compare("as written");
  // Edits that move records within every order, and deletes.
  Edit(5, [](hZqeCur c, Rec& r) {
    // Id 5 was written with "m\xe9t" and 7. A quantity of -7 lies below all the others, so the
    // record moves far in the quantity order as well as in the name orders.
    r.PutText(2, "aa");
    r.Put<double>(3, -7);
    EXPECT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_OK);
  });
  Edit(17, [](hZqeCur c, Rec& r) { EXPECT_EQ(ZqeDeleteRecord(c, r.data()), ZQE_OK); });
  Edit(100, [](hZqeCur c, Rec& r) {
    r.Blank(2);
    EXPECT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_OK);
  });
  Compare("after edits");
  // The new record joins the existing repeats of "ab", and the comparison runs while the batch is
  // still open, so both the insert and the delete below must already show in every order.
  for (hZqeCur c : {dbf, nat}) {
    ASSERT_EQ(ZqeBeginBatch(c), ZQE_OK);
    Rec r(c);
    r.Put<LONG>(1, 999);
    r.PutText(2, "ab");
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  Edit(3, [](hZqeCur c, Rec& r) { EXPECT_EQ(ZqeDeleteRecord(c, r.data()), ZQE_OK); });
  Compare("in a batch");
  for (hZqeCur c : {dbf, nat}) ASSERT_EQ(ZqeEndBatch(c), ZQE_OK);
  Compare("after the batch");
}

}  // namespace dbase_seek_test

namespace dbase_seek_test {

// A range given by the keys themselves of indexes that compute their keys: text keys by
// their leading characters or whole, numeric and date keys by value, either end open.
TEST_F(DbaseSeek, RangesOfComputedKeysGivenAsKeys) {
  std::vector<ZqeFieldDesc> f = {Fld("ID", ZQE_FLD_LONG, 0, 9, 0), Fld("NAME", ZQE_FLD_ALPHA, 0, 8),
                                 Fld("QTY", ZQE_FLD_NUMBER, 0, 8, 2), Fld("BORN", ZQE_FLD_DATE)};
  auto tag = [](const char* name, const char* expr) {
    ZqeIndexDesc d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.name, "K.MDX");
    std::strcpy(d.tagName, name);
    std::strcpy(d.keyExp, expr);
    d.expIdx = 1;
    d.maintained = 1;
    return d;
  };
  std::vector<ZqeIndexDesc> tags = {tag("UPNAME", "UPPER(NAME)"), tag("NB", "NAME+DTOS(BORN)"), tag("QPLUS", "QTY+1"),
                                    tag("BPLUS", "BORN+1")};
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "K.DBF");
  std::strcpy(b.tableType, "DBASE");
  b.fieldCount = WORD(f.size());
  b.fields = f.data();
  b.indexCount = WORD(tags.size());
  b.indexes = tags.data();
  ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  ASSERT_EQ(ZqeOpenTable(db, "K.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &dbf), ZQE_OK);
  // A plain copy of each record written, from which the expected ids are worked out without the
  // engine.
  struct Row {
    LONG id;
    std::string name;
    double qty;
    LONG born;
  };
  const char* names[] = {"ab", "AB", "abc", "Abd", "b", "B", "zz", "a"};
  std::vector<Row> rows;
  for (int i = 0; i < 48; i++) {
    Row w{LONG(i + 1), names[i % 8], double(i % 7) - 2, 0};
    ZqeDateEncode(WORD(1 + i % 3), WORD(1 + i % 5), SHORT(1990 + i % 2), &w.born);
    Rec r(dbf);
    r.Put<LONG>(1, w.id);
    r.PutText(2, w.name.c_str());
    r.Put<double>(3, w.qty);
    r.Put<LONG>(4, w.born);
    ASSERT_EQ(ZqeInsertRecord(dbf, 0, r.data()), ZQE_OK);
    rows.push_back(w);
  }
  auto upper = [](std::string s) {
    for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return s;
  };
  LONG day;
  ZqeDateEncode(2, 3, 1991, &day);
  // Keys of computed numbers and dates are passed as doubles, in terms of the key and not of the
  // field: 3 under QTY+1 finds quantity 2, and aDay is one day past the birth date sought.
  const double three = 3, zero = 0, twoAndHalf = 2.5, nan = std::nan(""), aDay = double(day) + 1;
  const std::string ab = "AB", abPadded = "AB      ", abWide = "AB          ", b1 = "B";
  // A null pointer leaves that end open. For text, a length counts leading characters and 0 takes
  // the whole key; numbers and dates pass 0.
  struct Case {
    const char* tag;
    WORD keyType;
    const void* low;
    WORD lowLen;
    const void* high;
    WORD highLen;
    std::function<bool(const Row&)> in;
  };
  // "AB" by 2 characters takes in "ab", "AB", "abc" and "Abd", 24 of the 48 rows; with length 0
  // just "ab" and "AB" remain, 12 rows.
  const Case cases[] = {
      {"UPNAME", ZQE_FLD_ALPHA, ab.c_str(), 2, ab.c_str(), 2, [&](const Row& w) { return upper(w.name).rfind("AB", 0) == 0; }},
      {"UPNAME", ZQE_FLD_ALPHA, ab.c_str(), 0, ab.c_str(), 0, [&](const Row& w) { return upper(w.name) == "AB"; }},
      {"UPNAME", ZQE_FLD_ALPHA, nullptr, 0, b1.c_str(), 1, [&](const Row& w) { return upper(w.name) < "C"; }},
      {"NB", ZQE_FLD_ALPHA, abPadded.c_str(), 8, abPadded.c_str(), 8, [&](const Row& w) { return w.name == "AB"; }},
      {"NB", ZQE_FLD_ALPHA, abPadded.c_str(), 1, abPadded.c_str(), 1, [&](const Row& w) { return w.name[0] == 'A'; }},
      // Blanks end a text key, past the field's width too (a wider master field's value).
      {"NB", ZQE_FLD_ALPHA, abWide.c_str(), 12, abWide.c_str(), 12, [&](const Row& w) { return w.name == "AB"; }},
      {"UPNAME", ZQE_FLD_ALPHA, abWide.c_str(), 4, abWide.c_str(), 4, [&](const Row& w) { return upper(w.name) == "AB"; }},
      {"QPLUS", ZQE_FLD_NUMBER, &three, 0, &three, 0, [](const Row& w) { return w.qty == 2; }},
      {"QPLUS", ZQE_FLD_NUMBER, &zero, 0, &twoAndHalf, 0, [](const Row& w) { return w.qty >= -1 && w.qty <= 1.5; }},
      {"BPLUS", ZQE_FLD_DATE, &aDay, 0, &aDay, 0, [&](const Row& w) { return w.born == day; }},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(ZqeSwitchToIndex(dbf, "K.MDX", k.tag, 0, 0), ZQE_OK) << k.tag;
    ZqeIndexDesc d;
    ASSERT_EQ(ZqeGetIndexDesc(dbf, 0, &d), ZQE_OK);
    const WORD keyType = d.keyExpType;
    EXPECT_EQ(keyType, k.keyType) << k.tag;
    // The 1 after the cursor says that the pointers hold keys themselves, not record buffers, so
    // the field counts stay 0.
    ASSERT_EQ(ZqeSetRange(dbf, 1, 0, k.lowLen, static_cast<const BYTE*>(k.low), 1, 0, k.highLen,
                          static_cast<const BYTE*>(k.high), 1),
              ZQE_OK)
        << k.tag;
    std::vector<LONG> got, want;
    Rec r(dbf);
    ZqeSetToBegin(dbf);
    while (ZqeGetNextRecord(dbf, 0, r.data(), nullptr) == ZQE_OK) got.push_back(r.Get<LONG>(1));
    for (const Row& w : rows)
      if (k.in(w)) want.push_back(w.id);
    // The walk comes in key order while want follows the ids, so sorting leaves only membership to
    // compare. The check for an empty want keeps a case from passing on nothing.
    std::sort(got.begin(), got.end());
    EXPECT_FALSE(want.empty()) << k.tag;
    EXPECT_EQ(got, want) << k.tag << " " << k.lowLen;
  }
  // A key longer than the first field of a joined key, or one that is no number, sets no range.
  const std::string tooLong = "AB      1991";
  // The first 8 characters fill NAME and "1991" runs into the date part. The equally long abWide
  // was accepted above because its surplus is blanks.
  ASSERT_EQ(ZqeSwitchToIndex(dbf, "K.MDX", "NB", 0, 0), ZQE_OK);
  EXPECT_EQ(ZqeSetRange(dbf, 1, 0, 12, reinterpret_cast<const BYTE*>(tooLong.c_str()), 1, 0, 0, nullptr, 1),
            ZQE_INVALIDPARAM);
  ASSERT_EQ(ZqeSwitchToIndex(dbf, "K.MDX", "QPLUS", 0, 0), ZQE_OK);
  EXPECT_EQ(ZqeSetRange(dbf, 1, 0, 0, reinterpret_cast<const BYTE*>(&nan), 1, 0, 0, nullptr, 1), ZQE_INVALIDPARAM);
  DWORD count = 0;
  ASSERT_EQ(ZqeGetRecordCount(dbf, &count), ZQE_OK);
  EXPECT_EQ(count, 48u);
}

}  // namespace dbase_seek_test
