// Cursors over a large table of every field type: walks in primary and secondary order,
// ends, ranges, keys, bookmarks, sequence numbers, clones.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "zqe_fixture.h"

using namespace zqetest;

namespace cursor_test {

// Checks that cursors of the Zqe engine read, seek, count, move and delete correctly, by comparing
// their answers with values worked out from a record's number or place. The Orders cases share one
// costly table, filled by the first case to run and copied from a template folder for the later
// ones, and they name its fields by the 1-based numbers declared here, which must keep the order
// of AllTypes. The Small cases build six records each, few enough to list an index's whole order
// by hand. The last case runs four threads, each with its own cursors over one database handle.
enum : WORD {
  kRegion = 1,
  kOrderNo,
  kCustomer,
  kShipped,
  kQty,
  kPaid,
  kWeight,
  kTotal,
  kAmount,
  kNotes,
  kLayout,
  kData,
  kPicture,
  kObject,
  kCode,
  kTail,
  kAt,
  kStamp,
  kSeq,
  kCount
};

std::vector<ZqeFieldDesc> AllTypes() {
  return {Fld("Region", ZQE_FLD_ALPHA, 0, 10),
          Fld("Order No", ZQE_FLD_LONG),
          Fld("Customer", ZQE_FLD_ALPHA, 0, 40),
          Fld("Shipped", ZQE_FLD_DATE),
          Fld("Qty", ZQE_FLD_SHORT),
          Fld("Paid", ZQE_FLD_LOGICAL),
          Fld("Weight", ZQE_FLD_NUMBER),
          Fld("Total", ZQE_FLD_NUMBER, ZQE_SUB_MONEY),
          Fld("Amount", ZQE_FLD_BCD, 0, 12, 2),
          Fld("Notes", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 10),
          Fld("Layout", ZQE_FLD_BLOB, ZQE_SUB_FMTMEMO),
          Fld("Data", ZQE_FLD_BLOB, ZQE_SUB_BINARY),
          Fld("Picture", ZQE_FLD_BLOB, ZQE_SUB_GRAPHIC),
          Fld("Object", ZQE_FLD_BLOB, ZQE_SUB_OLE),
          Fld("Code", ZQE_FLD_BYTES, 0, 6),
          Fld("Tail", ZQE_FLD_VARBYTES, 0, 20),
          Fld("At", ZQE_FLD_TIME),
          Fld("Stamp", ZQE_FLD_TIMESTAMP),
          Fld("Seq", ZQE_FLD_LONG, ZQE_SUB_AUTOINC),
          Fld("Count", ZQE_FLD_USHORT)};
}

constexpr LONG kRecords = 100000;

// Since 7919 shares no factor with 100000, the five digits differ for each i, and they are odd
// just when i is: 1 gives "cust07919", 2 gives "CUST15838". Neighbouring numbers thus alternate in
// case, so an index that told case apart would put every "CUST" name before the first "cust" one
// and fail SecondaryOrderIgnoresCase.
std::string CustomerOf(LONG i) {
  if (i % 1000 == 0) return "";  // blank
  char b[32];
  std::snprintf(b, sizeof b, "%s%05ld", i % 2 ? "cust" : "CUST", long((i * 7919L) % 100000));
  return b;
}

ZqeBcd Bcd(const char* digits12, bool neg) {  // 12 digits, 2 places
  ZqeBcd b;
  // The zeroing is needed twice over: the digits are merged in with |= below, and a test compares
  // whole structures with memcmp, so bytes not set here must have a known value.
  std::memset(&b, 0, sizeof b);
  b.precision = 12;
  b.signPlaces = BYTE(2 | (neg ? 0x80 : 0));
  // Two digits go to a byte, the earlier one in the high half: "000000123456" becomes 00 00 00 12
  // 34 56, which with two places reads 1234.56. The string must hold at least 12 digits.
  for (int i = 0; i < 12; i++) b.fraction[i / 2] |= BYTE(i % 2 == 0 ? (digits12[i] - '0') << 4 : digits12[i] - '0');
  return b;
}

// The table of 100 000 orders, filled once for the cases of the suite (in a folder of its
// own) and copied into each case's folder, where the case opens a cursor on it.
class Orders : public ZqeDir {
 protected:
  hZqeCur c = 0;

  // The template folder's path, shared by the cases of the suite; empty means that the table is
  // still to be filled.
  static std::string& Filled() {
    static std::string folder;
    return folder;
  }
  static void TearDownTestSuite() {
    if (!Filled().empty()) (void)system(("rm -rf '" + Filled() + "'").c_str());
    // Emptied so that a repeated run in the same process fills a new table instead of copying from
    // the removed folder.
    Filled().clear();
  }
  void SetUp() override {
    ZqeDir::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so the failure has to be
    // looked for here; the same holds after Fill.
    if (HasFatalFailure()) return;
    if (Filled().empty()) {
      Fill();
      if (HasFatalFailure()) return;
      // The engine is left so that the files are whole and unlocked, then started again.
      ZqeExit();
      // A writable array, because mkdtemp puts the name it made in place of the six X characters.
      char tmpl[] = "/tmp/zqeordersXXXXXX";
      ASSERT_TRUE(mkdtemp(tmpl));
      // The wildcard stands outside the quotes so that the shell expands it and takes every file
      // whose name starts with ORDERS.
      ASSERT_EQ(system(("cp -a '" + dir + "'/ORDERS* '" + tmpl + "'/").c_str()), 0);
      // Set only after the copy succeeded, so a case that fails earlier leaves it empty and the
      // next one fills the table itself.
      Filled() = tmpl;
      // ZqeExit ended the session that the base SetUp began, so the engine and the database handle
      // are both renewed before the table is opened again.
      ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
      ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
    } else {
      ASSERT_EQ(system(("cp -a '" + Filled() + "'/ORDERS* '" + dir + "'/").c_str()), 0);
    }
    c = Open("ORDERS");
    ASSERT_NE(c, hZqeCur(0));
  }

  // Every value put in depends on i alone, which lets the tests work out what any order must hold.
  // It returns void because the ASSERT macros need that, so the caller has to check for failure.
  void Fill() {
    ASSERT_EQ(Create("ORDERS", AllTypes(),
                     {Idx(nullptr, {kRegion, kOrderNo}), Idx("ByCustomer", {kCustomer}, false, true),
                      Idx("ByWeight", {kWeight}, false, false, true)}),
              ZQE_OK);
    c = Open("ORDERS");
    Rec r(c);
    ASSERT_EQ(ZqeBeginBatch(c), ZQE_OK);
    for (LONG i = 0; i < kRecords; i++) {
      // One buffer serves all the records, so it is cleared each time: order 39 has an Amount and
      // order 40 has none, and without this 40 would keep the one of 39.
      r.Clear();
      char region[8];
      // The region is the last digit of the order number, so each of R0 to R9 gets 10 000 orders;
      // R3 holds 3, 13, 23 and so on up to 99993.
      std::snprintf(region, sizeof region, "R%ld", long(i % 10));
      r.PutText(kRegion, region);
      r.Put<LONG>(kOrderNo, i);
      std::string cust = CustomerOf(i);
      if (!cust.empty()) r.PutText(kCustomer, cust.c_str());
      r.Put<LONG>(kShipped, 738000 + i % 365);
      r.Put<SHORT>(kQty, SHORT(i % 100 - 50));
      r.Put<WORD>(kPaid, WORD(i % 2));
      // Quarters are exact in binary, so the tests may compare weights with ==. The 977 different
      // values, 0 to 244, each fall to 102 or 103 orders, which gives the index long runs of equal
      // keys.
      r.Put<double>(kWeight, double(i % 977) / 4.0);
      r.Put<double>(kTotal, double(i) / 100.0);
      // Two orders in three keep a blank Amount; of the rest, the odd ones are negative. Order 30
      // therefore holds plus 1234.56.
      if (i % 3 == 0) r.Put<ZqeBcd>(kAmount, Bcd("000000123456", i % 2));
      BYTE code[6] = {BYTE(i), BYTE(i >> 8), 0, 0xFF, 1, 2};
      ASSERT_EQ(ZqePutField(c, kCode, r.data(), code), ZQE_OK);
      // The first two bytes are the length, low byte first: 3 bytes follow, 'a', 'b' and the low
      // byte of i. The array is the field's 20 bytes plus those two.
      BYTE tail[22] = {3, 0, 'a', 'b', BYTE(i)};
      ASSERT_EQ(ZqePutField(c, kTail, r.data(), tail), ZQE_OK);
      r.Put<LONG>(kAt, LONG(i % 86400) * 1000);
      // Days times the milliseconds of a day, plus i milliseconds. The sum is near 6.4e13, well
      // below 2^53, so a double holds it exactly and can be compared with ==.
      r.Put<double>(kStamp, 738000.0 * 86400000.0 + i);
      // Wraps above 65535: order 99999 stores 34463.
      r.Put<WORD>(kCount, WORD(i));
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK) << i;
      // True at 19999, 39999 and so on to 99999, so the last slice is committed here too, and the
      // batch begun after it is empty when the call below the loop ends it.
      if (i % 20000 == 19999) {  // commit in slices
        ASSERT_EQ(ZqeEndBatch(c), ZQE_OK);
        ASSERT_EQ(ZqeBeginBatch(c), ZQE_OK);
      }
    }
    ASSERT_EQ(ZqeEndBatch(c), ZQE_OK);
  }

  // The key buffer of the primary index: Region (11 bytes), Order No (4), two blank bytes.
  std::vector<BYTE> PrimaryKey(const char* region, LONG order) {
    // The 17 bytes are the key size that CountAndCursorProperties expects of the primary index.
    // The order number lies at the odd offset 11, hence memcpy and not a store through a LONG
    // pointer.
    std::vector<BYTE> k(17, 0);
    std::strncpy((char*)k.data(), region, 10);
    std::memcpy(k.data() + 11, &order, 4);
    return k;
  }
};

TEST_F(Orders, CountAndCursorProperties) {
  DWORD count = 0;
  ASSERT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
  EXPECT_EQ(count, DWORD(kRecords));
  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
  EXPECT_EQ(+p.indexes, 3);
  EXPECT_EQ(+p.keySize, 17);
  // The bookmark test gives the engine arrays of 16 bytes, so a larger size would overrun them.
  EXPECT_EQ(+p.bookMarkSize, 16);
}

TEST_F(Orders, ForwardAndBackInPrimaryOrder) {
  // Forward and back in primary order: Region, then Order No; the ends answer 8705/8706.
  Rec r(c);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  // The refused step back must not move the cursor: the walk below still has to count the first
  // record.
  EXPECT_EQ(ZqeGetPriorRecord(c, 0, r.data(), nullptr), ZQE_BOF);
  std::string lastRegion;
  LONG lastOrder = -1, n = 0;
  while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) {
    std::string region = r.Text(kRegion);
    LONG order = r.Get<LONG>(kOrderNo);
    // Strictly rising pairs rule out a record read twice as well as one out of place. Comparing
    // regions as text works because each has a single digit.
    ASSERT_TRUE(region > lastRegion || (region == lastRegion && order > lastOrder)) << n;
    lastRegion = region;
    lastOrder = order;
    n++;
  }
  EXPECT_EQ(n, kRecords);
  EXPECT_EQ(lastRegion, "R9");
  EXPECT_EQ(lastOrder, 99999);
  EXPECT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_EOF);
  EXPECT_EQ(ZqeGetRecord(c, 0, r.data(), nullptr), ZQE_EOF);
  n = 0;
  while (ZqeGetPriorRecord(c, 0, r.data(), nullptr) == ZQE_OK) n++;
  EXPECT_EQ(n, kRecords);
  // The read that ended the loop failed, so the buffer still holds the last record that was read,
  // here the first of the table.
  EXPECT_EQ(r.Text(kRegion), "R0");
  EXPECT_EQ(r.Get<LONG>(kOrderNo), 0);
  EXPECT_EQ(ZqeGetPriorRecord(c, 0, r.data(), nullptr), ZQE_BOF);
}

TEST_F(Orders, TurningRoundInTheMiddleAndEveryFieldReadsBack) {
  Rec r(c);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  // Turning round in the middle gives the neighbours.
  ASSERT_EQ(ZqeGetRelativeRecord(c, 5, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(kOrderNo), 40);  // R0: 0, 10, 20, 30, 40
  ASSERT_EQ(ZqeGetPriorRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(kOrderNo), 30);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(kOrderNo), 40);

  // Every field reads back as written.
  EXPECT_EQ(r.Get<LONG>(kShipped), 738040);
  EXPECT_EQ(r.Get<SHORT>(kQty), -10);
  EXPECT_EQ(r.Get<WORD>(kPaid), 0);
  EXPECT_EQ(r.Get<double>(kWeight), 10.0);
  EXPECT_EQ(r.Get<double>(kTotal), 0.4);
  EXPECT_TRUE(r.IsBlank(kAmount));  // 40 % 3 != 0
  EXPECT_TRUE(r.IsBlank(kNotes));
  BYTE tail[22] = {};
  ASSERT_EQ(ZqeGetField(c, kTail, r.data(), tail, nullptr), ZQE_OK);
  EXPECT_EQ(tail[0], 3);
  EXPECT_EQ(tail[4], 40);
  EXPECT_EQ(r.Get<LONG>(kAt), 40000);
  EXPECT_EQ(r.Get<double>(kStamp), 738000.0 * 86400000.0 + 40);
  EXPECT_EQ(r.Get<LONG>(kSeq), 41);  // auto-increment from 1
  EXPECT_EQ(r.Get<WORD>(kCount), 40);
  ASSERT_EQ(ZqeGetRelativeRecord(c, -1, 0, r.data(), nullptr), ZQE_OK);  // order 30: a BCD
  ZqeBcd amount = r.Get<ZqeBcd>(kAmount);
  ZqeBcd want = Bcd("000000123456", false);
  // Comparing all the bytes also checks the ones past the digits, which Bcd sets to zero.
  EXPECT_EQ(0, std::memcmp(&amount, &want, sizeof want));
}

TEST_F(Orders, BookmarksSurviveMovesAndCompareInOrder) {
  Rec r(c);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetRelativeRecord(c, 4, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(kOrderNo), 30);  // R0: 0, 10, 20, 30
  // Bookmarks survive moves; comparing follows the order.
  BYTE bm1[16], bm2[16];
  ASSERT_EQ(ZqeGetBookMark(c, bm1), ZQE_OK);
  // From the fourth record of R0 to its 1004th, order 10030.
  ASSERT_EQ(ZqeGetRelativeRecord(c, 1000, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetBookMark(c, bm2), ZQE_OK);
  // 9 is no answer of the comparison, and each call below expects another value than the one
  // before, so a call that left cmp alone would show.
  SHORT cmp = 9;
  ASSERT_EQ(ZqeCompareBookMarks(c, bm1, bm2, &cmp), ZQE_OK);
  EXPECT_EQ(cmp, -1);
  ASSERT_EQ(ZqeCompareBookMarks(c, bm2, bm1, &cmp), ZQE_OK);
  EXPECT_EQ(cmp, 1);
  ASSERT_EQ(ZqeCompareBookMarks(c, bm2, bm2, &cmp), ZQE_OK);
  EXPECT_EQ(cmp, 0);
  // Moves away first, so that the bookmark has to bring the cursor back.
  ASSERT_EQ(ZqeSetToEnd(c), ZQE_OK);
  ASSERT_EQ(ZqeSetToBookMark(c, bm1), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(kOrderNo), 30);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);  // and walks on from there
  EXPECT_EQ(r.Get<LONG>(kOrderNo), 40);
}

TEST_F(Orders, StandsOnKeysWholeAndPartial) {
  Rec r(c);
  // Stand on a key, whole and partial; a missing key leaves the cursor before the next.
  auto key = PrimaryKey("R5", 12345);
  ASSERT_EQ(ZqeGetRecordForKey(c, 1, 0, 0, key.data(), r.data()), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(kOrderNo), 12345);
  // Order 12346 belongs to R6, so this key is missing from R5, where the order after 12345 is
  // 12355. The next read must return that one and not step over it.
  key = PrimaryKey("R5", 12346);
  EXPECT_EQ(ZqeGetRecordForKey(c, 1, 0, 0, key.data(), r.data()), ZQE_NOTFOUND);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(kOrderNo), 12355);
  // With one field counted, the order number 0 in the buffer plays no part: the first R7 record,
  // order 7, matches.
  key = PrimaryKey("R7", 0);
  ASSERT_EQ(ZqeGetRecordForKey(c, 1, 1, 0, key.data(), r.data()), ZQE_OK);  // first field only
  EXPECT_EQ(r.Text(kRegion), "R7");
  EXPECT_EQ(r.Get<LONG>(kOrderNo), 7);
  ASSERT_EQ(ZqeGetPriorRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Text(kRegion), "R6");
  EXPECT_EQ(r.Get<LONG>(kOrderNo), 99996);
}

TEST_F(Orders, RangeOnTheFirstKeyField) {
  Rec r(c);
  DWORD count = 0;
  LONG n = 0;
  std::vector<BYTE> key;
  // A range on the first key field: only R3, with its own ends.
  key = PrimaryKey("R3", 0);
  // The same one-field key serves as both ends, and both are included, which leaves the whole of
  // R3. The cursor then stands before the first record of the range, so the loop needs no
  // ZqeSetToBegin.
  ASSERT_EQ(ZqeSetRange(c, 1, 1, 0, key.data(), 1, 1, 0, key.data(), 1), ZQE_OK);
  ASSERT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
  EXPECT_EQ(count, 10000u);
  n = 0;
  while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) {
    ASSERT_EQ(r.Text(kRegion), "R3");
    n++;
  }
  EXPECT_EQ(n, 10000);
  EXPECT_EQ(r.Get<LONG>(kOrderNo), 99993);
  // Running off the end left the cursor after the last record, so a step back returns that record
  // again and not the one before it.
  ASSERT_EQ(ZqeGetPriorRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(kOrderNo), 99993);
  // Sequence numbers count within the range: 3, 13, 23.
  ASSERT_EQ(ZqeSetToSeqNo(c, 3), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(kOrderNo), 23);
  key = PrimaryKey("R4", 0);
  EXPECT_EQ(ZqeGetRecordForKey(c, 1, 1, 0, key.data(), r.data()), ZQE_NOTFOUND);  // outside the range
  // Lifts the range; the count is that of the whole table again.
  ASSERT_EQ(ZqeSetRange(c, 0, 0, 0, nullptr, 0, 0, 0, nullptr, 0), ZQE_OK);
  ASSERT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
  EXPECT_EQ(count, DWORD(kRecords));
}

TEST_F(Orders, SecondaryOrderIgnoresCase) {
  Rec r(c);
  ZqeCursorProps p;
  LONG n = 0;
  // Secondary order, case-insensitive: blanks first, then the names without regard to case.
  ASSERT_EQ(ZqeGetRecordForKey(c, 1, 0, 0, PrimaryKey("R2", 12).data(), r.data()), ZQE_OK);
  // The last argument, 1, keeps the cursor on its record in the new order; the tests that pass 0
  // place the cursor themselves afterwards.
  ASSERT_EQ(ZqeSwitchToIndex(c, "ByCustomer", nullptr, 0, 1), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), nullptr), ZQE_OK);  // kept its record
  EXPECT_EQ(r.Get<LONG>(kOrderNo), 12);
  ASSERT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
  // 40 characters and their end take 41 bytes, and one byte more goes to the single key field, as
  // the primary key has two for its two fields.
  EXPECT_EQ(+p.keySize, 42);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  n = 0;
  LONG blanks = 0;
  std::string last;
  while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) {
    if (r.IsBlank(kCustomer)) {
      // n counts all records and blanks only the blank ones, so they are equal only until the
      // first name appears; a blank after that fails.
      ASSERT_EQ(n, blanks) << "blanks come first";
      blanks++;
    } else {
      std::string cu = r.Text(kCustomer);
      // Folded to one case, as the index is meant to compare them; the raw names would fall
      // whenever "cust" is followed by "CUST".
      for (char& ch : cu) ch = char(std::toupper((unsigned char)ch));
      ASSERT_LE(last, cu) << n;
      last = cu;
    }
    n++;
  }
  EXPECT_EQ(n, kRecords);
  EXPECT_EQ(blanks, 100);
  n = 0;
  while (ZqeGetPriorRecord(c, 0, r.data(), nullptr) == ZQE_OK) n++;
  EXPECT_EQ(n, kRecords);
}

TEST_F(Orders, DescendingSecondaryOrderWalkedBackwards) {
  Rec r(c);
  LONG n = 0;
  // Descending secondary order, walked backwards: ascending weights.
  ASSERT_EQ(ZqeSwitchToIndex(c, "ByWeight", nullptr, 0, 0), ZQE_OK);
  ASSERT_EQ(ZqeSetToEnd(c), ZQE_OK);
  double lastW = -1;
  n = 0;
  while (ZqeGetPriorRecord(c, 0, r.data(), nullptr) == ZQE_OK) {
    double w = r.Get<double>(kWeight);
    // Not strictly greater, since about a hundred orders share each weight.
    ASSERT_GE(w, lastW);
    lastW = w;
    n++;
  }
  EXPECT_EQ(n, kRecords);
  EXPECT_EQ(lastW, 976 / 4.0);
}

class Small : public ZqeDir {
 protected:
  hZqeCur c = 0;
  void SetUp() override {
    ZqeDir::SetUp();
    // ByName sorts on Name and then Age, which settles the order of the two Ottos: id 30 is 22
    // years old and id 60 is 25.
    ASSERT_EQ(Create("PEOPLE", {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 20), Fld("Age", ZQE_FLD_SHORT)},
                     {Idx(nullptr, {1}), Idx("ByName", {2, 3})}),
              ZQE_OK);
    c = Open("PEOPLE");
    const char* names[] = {"Vera", "anna", "Otto", "Anna", "Bert", "Otto"};
    for (LONG i = 0; i < 6; i++) {
      Rec r(c);
      r.Put<LONG>(1, (i + 1) * 10);
      r.PutText(2, names[i]);
      r.Put<SHORT>(3, SHORT(20 + i));
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
  }
  // Walks the whole cursor and leaves it past the far end, so a caller has to place it again
  // before reading a current record. Any answer but ZQE_OK ends the walk, so an error shows up as
  // a short list.
  std::vector<LONG> Ids(hZqeCur cur, bool forward = true) {
    std::vector<LONG> ids;
    Rec r(cur);
    if (forward)
      ZqeSetToBegin(cur);
    else
      ZqeSetToEnd(cur);
    while ((forward ? ZqeGetNextRecord(cur, 0, r.data(), nullptr) : ZqeGetPriorRecord(cur, 0, r.data(), nullptr)) ==
           ZQE_OK)
      ids.push_back(r.Get<LONG>(1));
    return ids;
  }
};

TEST_F(Small, CloneSynchroniseSequenceAndDeleteInTheMiddle) {
  ASSERT_EQ(ZqeSwitchToIndex(c, "ByName", nullptr, 0, 0), ZQE_OK);
  // ANSI order tells case apart: upper-case letters first.
  EXPECT_EQ(Ids(c), (std::vector<LONG>{40, 50, 30, 60, 10, 20}));
  EXPECT_EQ(Ids(c, false), (std::vector<LONG>{20, 10, 60, 30, 50, 40}));

  // The third place by name is the first Otto, id 30. The clone is taken from here.
  ASSERT_EQ(ZqeSetToSeqNo(c, 3), ZQE_OK);
  hZqeCur k = 0;
  ASSERT_EQ(ZqeCloneCursor(c, 1, 0, &k), ZQE_OK);
  Rec r(k);
  ASSERT_EQ(ZqeGetRecord(k, 0, r.data(), nullptr), ZQE_OK);  // the clone keeps the position
  EXPECT_EQ(r.Get<LONG>(1), 30);
  ASSERT_EQ(ZqeGetNextRecord(k, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(1), 60);
  EXPECT_EQ(ZqeDeleteRecord(k, r.data()), ZQE_READONLYFIELD);  // cloned read-only

  hZqeCur p = Open("PEOPLE");  // primary order
  Rec q(p);
  // The two cursors have different orders: p takes over the record, id 60, and not the place. That
  // id is the highest, so the next step in primary order meets the end.
  ASSERT_EQ(ZqeSetToCursor(p, k), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(p, 0, q.data(), nullptr), ZQE_OK);
  EXPECT_EQ(q.Get<LONG>(1), 60);
  EXPECT_EQ(ZqeGetNextRecord(p, 0, q.data(), nullptr), ZQE_EOF);

  // Deleting the record a cursor stands on leaves it between the neighbours; the other
  // cursor on that record finds it gone.
  ASSERT_EQ(ZqeGetRecord(c, 0, q.data(), nullptr), ZQE_OK);
  EXPECT_EQ(q.Get<LONG>(1), 30);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, q.data(), nullptr), ZQE_OK);  // 60
  ASSERT_EQ(ZqeDeleteRecord(c, q.data()), ZQE_OK);
  EXPECT_EQ(ZqeGetRecord(c, 0, q.data(), nullptr), ZQE_NOCURRREC);
  EXPECT_EQ(ZqeGetRecord(k, 0, q.data(), nullptr), ZQE_DELETED);
  // From the gap left by id 60 the next name is Vera, id 10, and the step back from her reaches id
  // 30 directly.
  ASSERT_EQ(ZqeGetNextRecord(c, 0, q.data(), nullptr), ZQE_OK);
  EXPECT_EQ(q.Get<LONG>(1), 10);
  ASSERT_EQ(ZqeGetPriorRecord(c, 0, q.data(), nullptr), ZQE_OK);
  EXPECT_EQ(q.Get<LONG>(1), 30);
  ASSERT_EQ(ZqeGetNextRecord(k, 0, q.data(), nullptr), ZQE_OK);  // the clone walks on
  EXPECT_EQ(q.Get<LONG>(1), 10);
  EXPECT_EQ(Ids(p), (std::vector<LONG>{10, 20, 30, 40, 50}));
  ZqeCloseCursor(&k);
  ZqeCloseCursor(&p);
}

// The sequence number of the current record is its place in the cursor's order, the number a
// move to it takes; off the records, or on one deleted under the cursor, it is 0 with the read's
// answer.
TEST_F(Small, TheSequenceNumberOfTheCurrentRecordIsItsPlaceInTheOrder) {
  DWORD n = 99;
  for (const char* index : {"", "ByName"}) {
    SCOPED_TRACE(index);
    ASSERT_EQ(ZqeSwitchToIndex(c, index[0] ? index : nullptr, nullptr, 0, 0), ZQE_OK);
    for (DWORD k = 1; k <= 6; k++) {
      ASSERT_EQ(ZqeSetToSeqNo(c, k), ZQE_OK);
      ASSERT_EQ(ZqeGetSeqNo(c, &n), ZQE_OK);
      EXPECT_EQ(n, k);
    }
  }
  Rec r(c);
  // The loop above ended with ByName, and that order is still in force here.
  ZqeSetToBegin(c);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetSeqNo(c, &n), ZQE_OK);
  EXPECT_EQ(n, 2u);  // "Anna" after "Anna" in ANSI order: Bert (id 50)
  EXPECT_EQ(r.Get<LONG>(1), 50);
  const struct {
    ZqeResult (*place)(hZqeCur);
    ZqeResult answer;
  } off[] = {{ZqeSetToBegin, ZQE_BOF}, {ZqeSetToEnd, ZQE_EOF}};
  for (const auto& o : off) {
    o.place(c);
    // Set again for each end, so that the 0 expected below must have been written by the call
    // although it answers an error.
    n = 99;
    EXPECT_EQ(ZqeGetSeqNo(c, &n), o.answer);
    EXPECT_EQ(n, 0u);
  }
  ASSERT_EQ(ZqeSetToSeqNo(c, 3), ZQE_OK);
  ASSERT_EQ(ZqeDeleteRecord(c, nullptr), ZQE_OK);
  EXPECT_EQ(ZqeGetSeqNo(c, &n), ZQE_NOCURRREC);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(ZqeGetSeqNo(c, nullptr), ZQE_INVALIDPARAM);
}

TEST_F(Small, WritesAndKeyViolationsKeepOrderAndData) {
  Rec r(c);
  r.Put<LONG>(1, 30);
  r.PutText(2, "Dup");
  EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_KEYVIOL);
  // A blank key is accepted once and then counts as a value like any other, so a second one is a
  // duplicate.
  r.Blank(1);
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);  // one blank key
  EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_KEYVIOL) << "a second blank key";
  EXPECT_EQ(Ids(c).size(), 7u);
  // Change a key: the record moves to its new place in the order.
  ASSERT_EQ(ZqeSetToSeqNo(c, 2), ZQE_OK);  // id 10 (the blank key is first)
  ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(1), 10);
  // The order becomes blank, 20, 30, 40, 50, 55, 60. The cursor goes with the changed record, so
  // the next one is 60; had it stayed at the old place, it would be 20.
  r.Put<LONG>(1, 55);
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(1), 60);
  ASSERT_EQ(ZqeGetRelativeRecord(c, -2, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(1), 50);
  r.Put<LONG>(1, 20);  // taken
  EXPECT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_KEYVIOL);
  // The buffer still holds the refused 20, so the record is read again to see what the table kept.
  ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(1), 50) << "the failed write changed nothing";
  hZqeCur ro = Open("PEOPLE", nullptr, 1);
  Rec x(ro);
  EXPECT_EQ(ZqeInsertRecord(ro, 0, x.data()), ZQE_READONLYFIELD);
  ZqeCloseCursor(&ro);
}

// Threads that walk cursors of their own at once, opening and closing them meanwhile, each
// read every record in order: one thread at a time is inside the engine.
class Threads : public ZqeDir {};

TEST_F(Threads, WalkTheirOwnCursorsAtOnce) {
  ASSERT_EQ(Create("T", {Fld("Id", ZQE_FLD_LONG)}, {Idx(nullptr, {1}, true)}), ZQE_OK);
  constexpr LONG kRecords = 200;
  {
    hZqeCur c = Open("T");
    Rec r(c);
    for (LONG id = 1; id <= kRecords; id++) {
      r.Clear();
      r.Put<LONG>(1, id);
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
    ZqeCloseCursor(&c);
  }
  // The threads only count what goes wrong, and the main thread checks the total after they end;
  // an ASSERT inside a thread would leave just its lambda.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&] {
      for (int round = 0; round < 8; round++) {
        hZqeCur c = 0;
        if (ZqeOpenTable(db, "T", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) != ZQE_OK) {
          ++wrong;
          return;
        }
        ZqeCursorProps p{};
        ZqeGetCursorProps(c, &p);
        std::vector<BYTE> rec(p.recBufSize);
        LONG want = 1;
        while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
          LONG id = 0;
          WORD blank = 0;
          if (ZqeGetField(c, 1, rec.data(), &id, &blank) != ZQE_OK || id != want) ++wrong;
          // Moves on even after a wrong id, so want ends at 201 exactly when 200 records were
          // read, whatever they held.
          ++want;
        }
        if (want != kRecords + 1) ++wrong;
        if (ZqeCloseCursor(&c) != ZQE_OK) ++wrong;
      }
    });
  // The threads use wrong and db by reference, so they must have ended before the count is read
  // and the test returns.
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace cursor_test
