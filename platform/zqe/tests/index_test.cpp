// Indexes: kinds (composite, case-insensitive, descending, unique, not maintained), their
// descriptors and numbers, add and drop, keys compared and searched, partial ranges.
#include <cstring>
#include <string>

#include "zqe_fixture.h"

using namespace zqetest;

namespace index_test {

// Builds a CITIES table of eight rows with four indexes before each test, then checks how the
// engine orders, finds, adds, drops and compares through those indexes. The tests share the cursor
// c, whose active index and range decide which records are seen and in what order. Ids() turns
// that state into a list of Id values, so an expected order can be written as plain numbers. A
// switch of index or a new range therefore has to come before the Ids() call or key search that
// relies on it.
class Indexes : public ZqeDir {
 protected:
  hZqeCur c = 0;
  void SetUp() override {
    ZqeDir::SetUp();
    ASSERT_EQ(Create("CITIES",
                     {Fld("Id", ZQE_FLD_LONG), Fld("City", ZQE_FLD_ALPHA, 0, 20), Fld("Pop", ZQE_FLD_LONG),
                      Fld("Land", ZQE_FLD_ALPHA, 0, 3)},
                     {Idx(nullptr, {1}), Idx("ByCity", {2}, false, true), Idx("ByLandPop", {4, 3}),
                      Idx("ByPopDown", {3}, false, false, true, false)}),
              ZQE_OK);
    c = Open("CITIES");
    // The values are picked so that the orders differ: "berlin" and "BERN" would sort apart from
    // "Bonn" by byte value, and the repeated lands leave Pop to decide within a land and make a
    // unique index on Land impossible.
    struct {
      LONG id;
      const char* city;
      LONG pop;
      const char* land;
    } rows[] = {{1, "berlin", 3600, "DE"}, {2, "Bonn", 330, "DE"},   {3, "Basel", 170, "CH"},  {4, "BERN", 140, "CH"},
                {5, "Brno", 380, "CZ"},    {6, "Bremen", 560, "DE"}, {7, "Aachen", 250, "DE"}, {8, "Zug", 30, "CH"}};
    for (auto& row : rows) {
      Rec r(c);
      r.Put<LONG>(1, row.id);
      r.PutText(2, row.city);
      r.Put<LONG>(3, row.pop);
      r.PutText(4, row.land);
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
  }
  // Walks from the start to the first result other than ZQE_OK, so it yields the active index's
  // order within the current range. It leaves the cursor at the end of that walk, so a caller that
  // needs a position must set it again.
  std::vector<LONG> Ids() {
    std::vector<LONG> ids;
    Rec r(c);
    ZqeSetToBegin(c);
    while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) ids.push_back(r.Get<LONG>(1));
    return ids;
  }
  // A key buffer of one text field of the given size (text bytes, then the blank byte).
  std::vector<BYTE> TextKey(const char* s, size_t len) {
    std::vector<BYTE> k(len + 1 + 1, 0);
    // At most len bytes are copied into a zeroed buffer of len + 2, so the terminator and the
    // blank byte stay 0. For "br" and 20 that gives 22 bytes, the keyLen that ByCity reports.
    std::strncpy((char*)k.data(), s, len);
    return k;
  }
};

TEST_F(Indexes, EachKindKeepsItsOrder) {
  struct Case {
    const char* index;
    std::vector<LONG> ids;
  } cases[] = {
      {"", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"ByCity", {7, 3, 1, 4, 2, 6, 5, 8}},     // without regard to case
      {"ByLandPop", {8, 4, 3, 5, 7, 2, 6, 1}},  // composite
      {"ByPopDown", {1, 6, 5, 2, 7, 3, 4, 8}},  // descending
  };
  for (auto& cs : cases) {
    // ByPopDown is created as not maintained and the rows are inserted afterwards, yet it is
    // expected to show all eight in order.
    ASSERT_EQ(ZqeSwitchToIndex(c, cs.index, nullptr, 0, 0), ZQE_OK) << cs.index;
    EXPECT_EQ(Ids(), cs.ids) << cs.index;
  }
  EXPECT_EQ(ZqeSwitchToIndex(c, "NoSuch", nullptr, 0, 0), ZQE_INDEXNOTFOUND);
  hZqeCur k = 0;
  EXPECT_EQ(ZqeOpenTable(db, "CITIES", nullptr, "NoSuch", nullptr, 0, 0, 0, 0, 0, nullptr, &k), ZQE_INDEXNOTFOUND);
  EXPECT_EQ(k, 0u);
  ASSERT_EQ(ZqeOpenTable(db, "CITIES", nullptr, "ByCity", nullptr, 0, 0, 0, 0, 0, nullptr, &k), ZQE_OK);
  ZqeIndexDesc d;
  ASSERT_EQ(ZqeGetIndexDesc(k, 0, &d), ZQE_OK);
  EXPECT_STREQ(d.name, "ByCity");
  EXPECT_EQ(+d.caseInsensitive, 1);
  EXPECT_EQ(+d.keyFieldCount, 1);
  EXPECT_EQ(+d.keyFields[0], 2);
  EXPECT_EQ(+d.keyLen, 22);
  ZqeCloseCursor(&k);

  // Numbers by name and tag; descriptors by number; the list of the table's indexes.
  WORD no = 0;
  // The primary index was created without a name, and the empty name finds it as number 1.
  ASSERT_EQ(ZqeGetIndexSeqNo(c, "", "", 0, &no), ZQE_OK);
  EXPECT_EQ(no, 1);
  ASSERT_EQ(ZqeGetIndexDesc(c, no, &d), ZQE_OK);
  EXPECT_EQ(+d.primary, 1);
  EXPECT_EQ(+d.unique, 1);
  // The name is given in small letters, so the lookup has to ignore case.
  ASSERT_EQ(ZqeGetIndexSeqNo(c, "bypopdown", nullptr, 0, &no), ZQE_OK);
  EXPECT_EQ(no, 4);
  ASSERT_EQ(ZqeGetIndexDesc(c, no, &d), ZQE_OK);
  EXPECT_EQ(+d.descending, 1);
  EXPECT_EQ(+d.maintained, 0);
  EXPECT_EQ(ZqeGetIndexDesc(c, 5, &d), ZQE_INDEXNOTFOUND);
  EXPECT_EQ(ZqeOpenIndex(c, "ByLandPop", 0), ZQE_OK);
  EXPECT_EQ(ZqeOpenIndex(c, "Missing", 0), ZQE_INDEXNOTFOUND);
  hZqeCur list = 0;
  ASSERT_EQ(ZqeOpenIndexList(db, "CITIES", nullptr, &list), ZQE_OK);
  DWORD n = 0;
  ASSERT_EQ(ZqeGetRecordCount(list, &n), ZQE_OK);
  EXPECT_EQ(n, 4u);
  std::vector<std::string> names;
  while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&d), nullptr) == ZQE_OK) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::string>{"", "ByCity", "ByLandPop", "ByPopDown"}));
  EXPECT_EQ(ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&d), nullptr), ZQE_EOF);
  ASSERT_EQ(ZqeCloseCursor(&list), ZQE_OK);
}

TEST_F(Indexes, AddAndDropWithUniqueness) {
  ZqeIndexDesc u = Idx("UniqueLand", {4}, true);
  EXPECT_EQ(ZqeAddIndex(db, c, nullptr, nullptr, &u, nullptr), ZQE_KEYVIOL);  // lands repeat
  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
  EXPECT_EQ(+p.indexes, 4) << "the failed index is not kept";
  ZqeIndexDesc v = Idx("UniqueCity", {2}, true, true);
  // Cursor 0 with a table name adds the index by name while c is open on the same table; the next
  // call reaches it through c and finds it there.
  ASSERT_EQ(ZqeAddIndex(db, 0, "CITIES", nullptr, &v, nullptr), ZQE_OK);
  EXPECT_EQ(ZqeAddIndex(db, c, nullptr, nullptr, &v, nullptr), ZQE_INDEXEXISTS);
  Rec r(c);
  // Id 99 is unused, so the refusal below can come only from UniqueCity, where "BONN" meets the
  // "Bonn" of record 2.
  r.Put<LONG>(1, 99);
  r.PutText(2, "BONN");  // same city without regard to case
  EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_KEYVIOL);
  ASSERT_EQ(ZqeSwitchToIndex(c, "UniqueCity", nullptr, 0, 0), ZQE_OK);
  EXPECT_EQ(ZqeDeleteIndex(db, c, nullptr, nullptr, "UniqueCity", nullptr, 0), ZQE_TABLEINUSE);
  // An index that is a cursor's active order cannot be dropped; a null name goes back to the
  // primary order and frees it.
  ASSERT_EQ(ZqeSwitchToIndex(c, nullptr, nullptr, 0, 0), ZQE_OK);
  ASSERT_EQ(ZqeDeleteIndex(db, c, nullptr, nullptr, "UniqueCity", nullptr, 0), ZQE_OK);
  // The same buffer goes in once the index is gone, which also shows that the refused insert left
  // no record 99 behind.
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  EXPECT_EQ(ZqeDeleteIndex(db, c, nullptr, nullptr, "UniqueCity", nullptr, 0), ZQE_INDEXNOTFOUND);
  ZqeCloseCursor(&c);
  // The description in the file changed with it.
  c = Open("CITIES");
  ASSERT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
  EXPECT_EQ(+p.indexes, 4);
}

TEST_F(Indexes, KeysAndPartialRanges) {
  ASSERT_EQ(ZqeSwitchToIndex(c, "ByCity", nullptr, 0, 0), ZQE_OK);
  // Partial key: the first two letters "BR", without case.
  auto br = TextKey("br", 20);
  Rec r(c);
  // The arguments after the cursor say that the key is a key buffer, that one field counts, and
  // that only its first 2 characters are compared. Bremen comes before Brno, so it is the one
  // found.
  ASSERT_EQ(ZqeGetRecordForKey(c, 1, 1, 2, br.data(), r.data()), ZQE_OK);
  EXPECT_EQ(r.Text(2), "Bremen");
  // With the same two letters as both included ends, the range holds just the cities that start
  // with them.
  ASSERT_EQ(ZqeSetRange(c, 1, 1, 2, br.data(), 1, 1, 2, br.data(), 1), ZQE_OK);
  EXPECT_EQ(Ids(), (std::vector<LONG>{6, 5}));
  // "Ba" up to "Br" with the ends left out and in.
  auto ba = TextKey("ba", 20), be = TextKey("be", 20);
  struct Case {
    WORD lowIncl, highIncl;
    std::vector<LONG> ids;
  } cases[] = {{1, 1, {3, 1, 4, 2, 6, 5}}, {0, 1, {1, 4, 2, 6, 5}}, {1, 0, {3, 1, 4, 2}}, {0, 0, {1, 4, 2}}};
  for (auto& cs : cases) {
    // An end left out drops every record matching its two letters: without the low end Basel (3)
    // goes, without the high end Bremen (6) and Brno (5) go.
    ASSERT_EQ(ZqeSetRange(c, 1, 1, 2, ba.data(), cs.lowIncl, 1, 2, br.data(), cs.highIncl), ZQE_OK);
    EXPECT_EQ(Ids(), cs.ids) << cs.lowIncl << cs.highIncl;
  }
  // Open ends.
  ASSERT_EQ(ZqeSetRange(c, 1, 1, 0, be.data(), 1, 0, 0, nullptr, 0), ZQE_OK);  // from "be" (whole) on
  EXPECT_EQ(Ids(), (std::vector<LONG>{1, 4, 2, 6, 5, 8}));
  ASSERT_EQ(ZqeSetRange(c, 1, 0, 0, nullptr, 0, 1, 0, be.data(), 0), ZQE_OK);
  EXPECT_EQ(Ids(), (std::vector<LONG>{7, 3}));

  // Keys extracted from records compare in the index's order; the descending index turns it.
  ASSERT_EQ(ZqeSetRange(c, 0, 0, 0, nullptr, 0, 0, 0, nullptr, 0), ZQE_OK);
  std::vector<BYTE> k1(22), k2(22);
  ASSERT_EQ(ZqeGetRecordForKey(c, 1, 0, 0, TextKey("BASEL", 20).data(), r.data()), ZQE_OK) << "whole key, any case";
  ASSERT_EQ(ZqeExtractKey(c, r.data(), k1.data()), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  // A null record takes the key from the cursor's current record, here berlin, while k1 was taken
  // from the buffer holding Basel.
  ASSERT_EQ(ZqeExtractKey(c, nullptr, k2.data()), ZQE_OK);
  SHORT cmp = 9;
  ASSERT_EQ(ZqeCompareKeys(c, k1.data(), k2.data(), 0, 0, &cmp), ZQE_OK);
  EXPECT_EQ(cmp, -1);
  ASSERT_EQ(ZqeCompareKeys(c, k2.data(), k1.data(), 0, 0, &cmp), ZQE_OK);
  EXPECT_EQ(cmp, 1);
  ASSERT_EQ(ZqeCompareKeys(c, k1.data(), k2.data(), 1, 1, &cmp), ZQE_OK);  // "B" and "b"
  EXPECT_EQ(cmp, 0);
  ASSERT_EQ(ZqeSwitchToIndex(c, "ByPopDown", nullptr, 0, 0), ZQE_OK);
  LONG big = 3600, small = 30;
  // A LONG key is 4 value bytes and a blank byte, which stays 0.
  std::vector<BYTE> p1(5, 0), p2(5, 0);
  std::memcpy(p1.data(), &big, 4);
  std::memcpy(p2.data(), &small, 4);
  ASSERT_EQ(ZqeCompareKeys(c, p1.data(), p2.data(), 0, 0, &cmp), ZQE_OK);
  EXPECT_EQ(cmp, -1) << "3600 comes first going down";
  LONG mid = 300;
  std::memcpy(p1.data(), &mid, 4);
  // No city has 300, but the failed search still places the cursor where 300 would stand, between
  // 330 and 250, so the next record is 250.
  EXPECT_EQ(ZqeGetRecordForKey(c, 1, 0, 0, p1.data(), r.data()), ZQE_NOTFOUND);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(3), 250);
  // The ends are the low and the high value whatever the direction: 300 and more, from
  // the top down, and up to 300.
  ASSERT_EQ(ZqeSetRange(c, 1, 0, 0, p1.data(), 1, 0, 0, nullptr, 1), ZQE_OK);
  EXPECT_EQ(Ids(), (std::vector<LONG>{1, 6, 5, 2}));
  ASSERT_EQ(ZqeSetRange(c, 1, 0, 0, nullptr, 1, 0, 0, p1.data(), 1), ZQE_OK);
  EXPECT_EQ(Ids(), (std::vector<LONG>{7, 3, 4, 8}));
  ZqeCursorProps props;
  ASSERT_EQ(ZqeGetCursorProps(c, &props), ZQE_OK);
  // The key size follows the active index: 5 for ByPopDown, against 22 for ByCity.
  EXPECT_EQ(+props.keySize, 5);
}

}  // namespace index_test
