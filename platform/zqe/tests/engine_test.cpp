// The engine's tables and cursors, exercised through the functions its loader exports.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/child.h"
#include "vrplat/hostpath.h"
#include "win32/module.h"
#include "zqe/zqe.h"

namespace engine_test {

// Zeroing the descriptor first leaves the members that are not set here at 0 and ends the name
// when it fills all 31 characters that are copied. A longer name is cut, not refused.
ZqeFieldDesc Fld(const char* name, WORD type, WORD sub = 0, SHORT size = 0) {
  ZqeFieldDesc d;
  std::memset(&d, 0, sizeof d);
  std::strncpy(d.name, name, 31);
  d.type = type;
  d.subType = sub;
  d.units1 = size;
  return d;
}

// Each test gets its own folder under /tmp and its own engine start, so tables of the same name in
// different tests never meet. Tests call the exported functions directly with db. Create and Open
// cover the usual arguments, and a test that needs another argument, such as a read-only cursor,
// makes the call itself.
class Engine : public ::testing::Test {
 protected:
  std::string dir;
  std::string dosDir;
  hZqeDb db = 0;

  // The order matters: the engine must be started before a database can be opened, and dir is set
  // before either, so TearDown can still remove the folder when one of them fails. GoogleTest
  // skips the test body after a fatal failure here but still runs TearDown.
  void SetUp() override {
    char tmpl[] = "/tmp/zqeXXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    dosDir = vrplat::DosPathOf(dir);
    ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
    ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  }
  // ZqeExit has to run after each test because all tests may share one process, and a second
  // ZqeInit without it answers ZQE_ALREADYINIT. It comes before the folder is removed, so the
  // engine is shut down before its files disappear.
  void TearDown() override {
    ZqeExit();
    std::string cmd = "rm -rf '" + dir + "'";
    (void)system(cmd.c_str());
  }

  // ORDERS: a key of two fields, then one field of every kind.
  std::vector<ZqeFieldDesc> OrdersFields() {
    // The order fixes the field numbers, which count from 1 in the calls: Region is 1, Notes is 9,
    // Seq is 14. Region and Order No must stay first, because Create builds its key from the
    // leading fields.
    return {Fld("Region", ZQE_FLD_ALPHA, 0, 10),
            Fld("Order No", ZQE_FLD_LONG),
            Fld("Customer", ZQE_FLD_ALPHA, 0, 40),
            Fld("Shipped", ZQE_FLD_DATE),
            Fld("Qty", ZQE_FLD_SHORT),
            Fld("Paid", ZQE_FLD_LOGICAL),
            Fld("Weight", ZQE_FLD_NUMBER),
            Fld("Total", ZQE_FLD_NUMBER, ZQE_SUB_MONEY),
            Fld("Notes", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 10),
            Fld("Picture", ZQE_FLD_BLOB, ZQE_SUB_GRAPHIC),
            Fld("Code", ZQE_FLD_BYTES, 0, 6),
            Fld("At", ZQE_FLD_TIME),
            Fld("Stamp", ZQE_FLD_TIMESTAMP),
            Fld("Seq", ZQE_FLD_LONG, ZQE_SUB_AUTOINC)};
  }

  // The key is the first keyFields fields, numbered from 1, so 2 gives the key {1, 2} and 0 makes
  // a table without an index. The block holds only pointers to fields and ix, and both live until
  // the call returns. With overwrite 0 an existing table is kept and the call answers
  // ZQE_FILEEXISTS.
  ZqeResult Create(const char* name, std::vector<ZqeFieldDesc> fields, WORD keyFields, WORD overwrite = 1) {
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, name);
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = WORD(fields.size());
    b.fields = fields.data();
    ZqeIndexDesc ix;
    std::memset(&ix, 0, sizeof ix);
    ix.primary = ix.unique = ix.maintained = 1;
    ix.keyFieldCount = keyFields;
    for (WORD k = 0; k < keyFields; k++) ix.keyFields[k] = WORD(k + 1);
    if (keyFields) {
      b.indexCount = 1;
      b.indexes = &ix;
    }
    return ZqeCreateTable(db, overwrite, &b);
  }

  // A failure is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
  // value. The test then goes on with whatever handle c holds. The caller closes the cursor.
  hZqeCur Open(const char* name) {
    hZqeCur c = 0;
    // Translation mode 2: field types in logical form.
    EXPECT_EQ(ZqeOpenTable(db, name, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), ZQE_OK);
    return c;
  }
};

// A record buffer tied to the cursor whose layout it follows. It keeps the handle but never closes
// it, so several Recs can serve one cursor, as a writer and a reader do below.
struct Rec {
  hZqeCur cur;
  std::vector<BYTE> buf;
  Rec(hZqeCur c) : cur(c) {
    ZqeCursorProps p;
    EXPECT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
    // The filler makes the buffer visibly dirty, so ZqeInitRecord has to set up the whole record
    // itself. Bytes it missed could show up later as values in fields that were never put.
    buf.assign(p.recBufSize, 0xCC);
    EXPECT_EQ(ZqeInitRecord(c, buf.data()), ZQE_OK);
  }
  // The engine receives only an address, so T must be the type the field has in logical form. That
  // is why callers spell it out, as in Put<LONG>(2, 7). A failed ASSERT leaves only this helper,
  // and the calling test carries on.
  template <class T>
  void Put(WORD f, T v) {
    ASSERT_EQ(ZqePutField(cur, f, buf.data(), &v), ZQE_OK);
  }
  void PutText(WORD f, const char* s) { ASSERT_EQ(ZqePutField(cur, f, buf.data(), s), ZQE_OK); }
  // The field is read into a large zeroed buffer and the first sizeof(T) bytes are taken from it.
  // T may therefore differ from the field's type when only the blank flag is wanted. The flag
  // starts at 9, neither of the two answers, so a call that leaves it unwritten is noticed.
  template <class T>
  T Get(WORD f, WORD* blank = nullptr) {
    BYTE out[300] = {};
    WORD bl = 9;
    EXPECT_EQ(ZqeGetField(cur, f, buf.data(), out, &bl), ZQE_OK);
    if (blank) *blank = bl;
    T v;
    std::memcpy(&v, out, sizeof v);
    return v;
  }
  std::string Text(WORD f) {
    char out[300] = {};
    EXPECT_EQ(ZqeGetField(cur, f, buf.data(), out, nullptr), ZQE_OK);
    return out;
  }
};

TEST(ZqeRecords, LayoutsAreTheOnesCallersRead) {
  // These sizes are checked while compiling, so a changed member or packing stops the build before
  // any test runs. An odd size such as 893 is possible for a record with two-byte members only
  // when it is packed.
  static_assert(sizeof(ZqeFieldDesc) == 62 && sizeof(ZqeCreateBlock) == 760 && sizeof(ZqeIndexDesc) == 893);
  static_assert(sizeof(ZqeStartRecord) == 588);
  EXPECT_EQ(ZqeOperationStatus(6), ZQE_OK);
  // 100 and 830 are also loader ordinals, which SessionsAndLoaderOrdinals finds at ZqeOpenBlob and
  // ZqeUndeleteRecord.
  EXPECT_EQ(ZqeOperationStatus(100), ZQE_OK);
  EXPECT_EQ(ZqeOperationStatus(830), ZQE_OK);
}

TEST(ZqeEncodings, DatesTimesAndTimestamps) {
  // Dates are day numbers with 1 January of year 1 as day 1, in the Gregorian calendar. The rows
  // sit around the leap year rule: from 30 December 1899 to 1 March 1900 is 2 + 31 + 28 = 61 days,
  // and 693594 + 61 = 693655, so February 1900 has 28 days. 29 February 2000 exists and is 730120
  // + 59 = 730179.
  struct {
    WORD m, d;
    SHORT y;
    LONG n;
  } dates[] = {{1, 1, 1, 1},          {12, 30, 1899, 693594},  {1, 1, 2000, 730120},
               {2, 29, 2000, 730179}, {12, 31, 9999, 3652059}, {3, 1, 1900, 693655}};
  for (auto& c : dates) {
    LONG n = 0;
    ASSERT_EQ(ZqeDateEncode(c.m, c.d, c.y, &n), ZQE_OK);
    EXPECT_EQ(n, c.n) << c.y << "-" << c.m << "-" << c.d;
    WORD m, d;
    SHORT y;
    ASSERT_EQ(ZqeDateDecode(n, &m, &d, &y), ZQE_OK);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(y, c.y);
  }
  LONG sunday;  // 17 December 2023 was a Sunday
  ASSERT_EQ(ZqeDateEncode(12, 17, 2023, &sunday), ZQE_OK);
  // Day 1 was a Monday, so every multiple of 7 is a Sunday. This date is day 738871, which is 7 *
  // 105553.
  EXPECT_EQ(sunday % 7, 0);
  LONG bad;
  // 1900 divides by 100 but not by 400, so it has no 29 February.
  EXPECT_NE(ZqeDateEncode(2, 29, 1900, &bad), ZQE_OK);
  EXPECT_NE(ZqeDateEncode(13, 1, 2000, &bad), ZQE_OK);
  WORD m, d;
  SHORT y;
  // Day numbers start at 1, so 0 is no date and is refused.
  EXPECT_NE(ZqeDateDecode(0, &m, &d, &y), ZQE_OK);

  LONG t;
  // The third argument carries seconds and milliseconds together, so 59999 is 59.999 seconds. The
  // result is milliseconds since midnight: 23 * 3600000 + 59 * 60000 + 59999 = 86399999, the last
  // value in a day.
  ASSERT_EQ(ZqeTimeEncode(23, 59, 59999, &t), ZQE_OK);
  EXPECT_EQ(t, 86399999);
  WORD h, mi, ms;
  ASSERT_EQ(ZqeTimeDecode(45296789, &h, &mi, &ms), ZQE_OK);  // 12:34:56.789
  EXPECT_EQ(h, 12);
  EXPECT_EQ(mi, 34);
  EXPECT_EQ(ms, 56789);
  EXPECT_NE(ZqeTimeEncode(24, 0, 0, &t), ZQE_OK);

  double st;
  ASSERT_EQ(ZqeTimeStampEncode(693594, 43200000, &st), ZQE_OK);
  // A timestamp is the day number times the 86400000 milliseconds of a day, plus the time. Here
  // that is 59926564800000, far below 2^53, so a double holds it exactly and an exact comparison
  // is right.
  EXPECT_EQ(st, 693594.0 * 86400000.0 + 43200000.0);
  LONG dd, tt;
  ASSERT_EQ(ZqeTimeStampDecode(st, &dd, &tt), ZQE_OK);
  EXPECT_EQ(dd, 693594);
  EXPECT_EQ(tt, 43200000);
}

TEST_F(Engine, EveryFieldTypeWritesAndReadsBack) {
  ASSERT_EQ(Create("ORDERS", OrdersFields(), 2), ZQE_OK);
  hZqeCur c = Open("ORDERS");
  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
  EXPECT_STREQ(p.tableName, "ORDERS.DB");
  EXPECT_STREQ(p.tableType, "VANDREL");
  EXPECT_EQ(+p.fields, 14);
  EXPECT_EQ(+p.indexed, 1);
  std::vector<ZqeFieldDesc> fd(p.fields);
  ASSERT_EQ(ZqeGetFieldDescs(c, fd.data()), ZQE_OK);
  EXPECT_STREQ(fd[1].name, "Order No");
  EXPECT_EQ(+fd[7].type, ZQE_FLD_NUMBER);
  EXPECT_EQ(+fd[7].subType, ZQE_SUB_MONEY);
  // An ALPHA field of 10 characters takes 11 bytes in the record, one more for the end of the
  // string.
  EXPECT_EQ(+fd[0].length, 11);
  // Fields lie back to back without padding, each starting where the one before ends, and the last
  // one ends at recSize.
  for (size_t i = 1; i < fd.size(); i++) EXPECT_EQ(+fd[i].offset, fd[i - 1].offset + fd[i - 1].length);
  EXPECT_EQ(fd.back().offset + fd.back().length, +p.recSize);

  Rec r(c);
  r.PutText(1, "Nord");
  r.Put<LONG>(2, 7);
  r.PutText(3, "Caf\xE9 M\xFCller");  // Windows-1252
  LONG day;
  ZqeDateEncode(5, 17, 2024, &day);
  r.Put<LONG>(4, day);
  r.Put<SHORT>(5, -3);
  r.Put<WORD>(6, 1);
  r.Put<double>(7, 2.5);
  r.Put<double>(8, 19.99);
  // Zero bytes at both ends and values above 0x7F would be lost or changed if the field were
  // handled as text, hence the memcmp on reading back.
  BYTE code[6] = {0, 1, 2, 0xFE, 0xFF, 0};
  ASSERT_EQ(ZqePutField(c, 11, r.buf.data(), code), ZQE_OK);
  r.Put<LONG>(12, 3600000);
  // One millisecond past midnight, so a timestamp rounded to seconds or whole days would not
  // compare equal.
  r.Put<double>(13, double(day) * 86400000.0 + 1.0);
  // Seq is left unset, and the engine numbers the record itself. Notes and Picture stay blank.
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.buf.data()), ZQE_OK);
  EXPECT_EQ(ZqePutField(c, 9, r.buf.data(), "memo"), ZQE_INVALIDPARAM);  // through the BLOB operations

  // A second buffer, so what is compared below comes from the table and not from what the writer
  // left in its own record.
  Rec back(c);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, back.buf.data(), nullptr), ZQE_OK);
  EXPECT_EQ(back.Text(1), "Nord");
  EXPECT_EQ(back.Get<LONG>(2), 7);
  EXPECT_EQ(back.Text(3), "Caf\xE9 M\xFCller");
  EXPECT_EQ(back.Get<LONG>(4), day);
  EXPECT_EQ(back.Get<SHORT>(5), -3);
  EXPECT_EQ(back.Get<WORD>(6), 1);
  EXPECT_EQ(back.Get<double>(7), 2.5);
  EXPECT_EQ(back.Get<double>(8), 19.99);
  BYTE out[6];
  ASSERT_EQ(ZqeGetField(c, 11, back.buf.data(), out, nullptr), ZQE_OK);
  EXPECT_EQ(0, std::memcmp(out, code, 6));
  EXPECT_EQ(back.Get<LONG>(12), 3600000);
  EXPECT_EQ(back.Get<double>(13), double(day) * 86400000.0 + 1.0);
  EXPECT_EQ(back.Get<LONG>(14), 1);  // auto-increment
  ASSERT_EQ(ZqeCloseCursor(&c), ZQE_OK);

  // What is stored is readable UTF-8 text, seen by SQLite itself.
  sqlite3* s = nullptr;
  // A table is an SQLite database file whose rows are in the SQL table records, with one column
  // per field under the field's own name. The names are quoted because one such as Order No
  // contains a space. Opening read-only keeps this check from changing the file.
  ASSERT_EQ(sqlite3_open_v2((dir + "/ORDERS.DB").c_str(), &s, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(s, "SELECT \"Customer\", typeof(\"Customer\"), \"Order No\" FROM records", -1, &q, nullptr),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
  // The engine converts between the caller's Windows-1252 and the stored UTF-8: 0xE9 is kept as C3
  // A9 and 0xFC as C3 BC. The read through the cursor above got the single bytes back.
  EXPECT_STREQ((const char*)sqlite3_column_text(q, 0), "Caf\xC3\xA9 M\xC3\xBCller");
  EXPECT_STREQ((const char*)sqlite3_column_text(q, 1), "text");
  EXPECT_EQ(sqlite3_column_int(q, 2), 7);
  sqlite3_finalize(q);
  sqlite3_close(s);

  // The SQLite shell's dump shows the row as UTF-8 text.
  if (access("/usr/bin/sqlite3", X_OK) == 0) {
    // This part runs only where the shell is installed, and the test passes without it elsewhere.
    testsupport::ChildRun shell = testsupport::RunProgram({"/usr/bin/sqlite3", dir + "/ORDERS.DB", ".dump"}, {}, false);
    ASSERT_NE(shell.answer, -1);
    const std::string& dump = shell.output;
    EXPECT_NE(dump.find("INSERT INTO records VALUES('Nord',7,'Caf\xC3\xA9 M\xC3\xBCller'"), std::string::npos) << dump;
  }
}

TEST_F(Engine, BlankStaysApartFromZero) {
  ASSERT_EQ(Create("NUMS",
                   {Fld("Id", ZQE_FLD_LONG), Fld("N", ZQE_FLD_NUMBER), Fld("S", ZQE_FLD_SHORT),
                    Fld("T", ZQE_FLD_ALPHA, 0, 5)},
                   1),
            ZQE_OK);
  hZqeCur c = Open("NUMS");
  // Record 1 sets only its key. Record 2 also writes a zero number, a zero short and an empty
  // string, which all count as values.
  for (LONG id = 1; id <= 2; id++) {
    Rec r(c);
    r.Put<LONG>(1, id);
    if (id == 2) {
      r.Put<double>(2, 0.0);
      r.Put<SHORT>(3, 0);
      r.PutText(4, "");
    }
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.buf.data()), ZQE_OK);
  }
  ZqeSetToBegin(c);
  // The key order returns record 1 first, so the expected flags are 1 and then 0.
  for (WORD expectBlank : {1, 0}) {
    Rec r(c);
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.buf.data(), nullptr), ZQE_OK);
    for (WORD f = 2; f <= 4; f++) {
      WORD blank;
      // Only the flag matters here, so one type is used for all three fields and the value is
      // dropped.
      r.Get<double>(f, &blank);
      EXPECT_EQ(blank, expectBlank) << "field " << f;
    }
  }
  ZqeCloseCursor(&c);
  sqlite3* s = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir + "/NUMS.DB").c_str(), &s, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(s, "SELECT count(*) FROM records WHERE \"N\" IS NULL AND \"T\" IS NULL", -1, &q, nullptr),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
  // The blank fields are stored as SQL NULL, while the 0.0 and the empty string of record 2 are
  // not, so one row matches.
  EXPECT_EQ(sqlite3_column_int(q, 0), 1);
  sqlite3_finalize(q);
  sqlite3_close(s);
}

TEST_F(Engine, WalksPrimaryOrderBothWaysWithEnds) {
  ASSERT_EQ(Create("KEYS", {Fld("Grp", ZQE_FLD_ALPHA, 0, 4), Fld("N", ZQE_FLD_LONG), Fld("V", ZQE_FLD_LONG)}, 2),
            ZQE_OK);
  hZqeCur c = Open("KEYS");
  const int kCount = 2000;
  // Inserted out of order; primary order is (Grp, N), a blank Grp first.
  for (int i = 0; i < kCount; i++) {
    // 7919 and 2000 have no common factor, so n takes each value from 0 to 1999 exactly once, in a
    // scattered order: 0, 1919, 1838 and so on. The largest product, 1999 * 7919, fits in an int.
    int n = (i * 7919) % kCount;
    Rec r(c);
    // Every third n leaves Grp blank, so the table has three groups: blank, G1 and G2.
    if (n % 3) {
      char g[4];
      std::snprintf(g, sizeof g, "G%d", n % 3);
      r.PutText(1, g);
    }
    r.Put<LONG>(2, n);
    r.Put<LONG>(3, n * 2);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.buf.data()), ZQE_OK);
  }
  DWORD count = 0;
  ASSERT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
  EXPECT_EQ(count, DWORD(kCount));

  // The same key again is refused and changes nothing.
  Rec dup(c);
  dup.PutText(1, "G1");
  dup.Put<LONG>(2, 1);
  EXPECT_EQ(ZqeInsertRecord(c, 0, dup.buf.data()), ZQE_KEYVIOL);
  // The record with n = 0 already has a blank Grp. A unique index in SQLite lets NULLs repeat, so
  // this pins down that a blank in a key equals another blank here.
  Rec blankDup(c);
  blankDup.Put<LONG>(2, 0);
  EXPECT_EQ(ZqeInsertRecord(c, 0, blankDup.buf.data()), ZQE_KEYVIOL);

  // Setting the cursor to an end puts it outside the records, before the first or after the last,
  // so the first move lands on a record and none is skipped. The same cursor is used for both
  // directions, which is why each walk sets its position first.
  auto walk = [&](bool forward) {
    std::vector<std::pair<std::string, LONG>> seen;
    forward ? ZqeSetToBegin(c) : ZqeSetToEnd(c);
    Rec r(c);
    ZqeResult rc;
    while ((rc = forward ? ZqeGetNextRecord(c, 0, r.buf.data(), nullptr)
                         : ZqeGetPriorRecord(c, 0, r.buf.data(), nullptr)) == ZQE_OK) {
      seen.push_back({r.Text(1), r.Get<LONG>(2)});
      EXPECT_EQ(r.Get<LONG>(3), r.Get<LONG>(2) * 2);
    }
    EXPECT_EQ(rc, forward ? ZQE_EOF : ZQE_BOF);
    // Once at the end, a further move stays there.
    EXPECT_EQ(forward ? ZqeGetNextRecord(c, 0, r.buf.data(), nullptr) : ZqeGetPriorRecord(c, 0, r.buf.data(), nullptr),
              forward ? ZQE_EOF : ZQE_BOF);
    return seen;
  };
  auto fwd = walk(true);
  ASSERT_EQ(fwd.size(), size_t(kCount));
  EXPECT_EQ(fwd.front(), std::make_pair(std::string(), LONG(0)));
  // Searches down from 1999 for the largest n in group G2. 1999 leaves remainder 1 and 1998 leaves
  // 0, so it stops at 1997.
  LONG lastG2 = kCount - 1;
  while (lastG2 % 3 != 2) lastG2--;
  EXPECT_EQ(fwd.back(), std::make_pair(std::string("G2"), lastG2));
  // Strictly rising pairs prove both the order and that no record is met twice. A blank Grp reads
  // as an empty string, which sorts before G1, as the engine's order does.
  for (size_t i = 1; i < fwd.size(); i++) EXPECT_LT(fwd[i - 1], fwd[i]) << i;
  auto bwd = walk(false);
  std::reverse(bwd.begin(), bwd.end());
  EXPECT_EQ(fwd, bwd);

  // Relative moves, current record, write back and delete in the middle.
  Rec r(c);
  ZqeSetToBegin(c);
  // From before the first record, ten steps forward reach the tenth record, which is fwd[9].
  ASSERT_EQ(ZqeGetRelativeRecord(c, 10, 0, r.buf.data(), nullptr), ZQE_OK);
  EXPECT_EQ(std::make_pair(r.Text(1), r.Get<LONG>(2)), fwd[9]);
  r.Put<LONG>(3, -1);
  ASSERT_EQ(ZqeModifyRecord(c, r.buf.data(), 0), ZQE_OK);
  Rec cur(c);
  ASSERT_EQ(ZqeGetRecord(c, 0, cur.buf.data(), nullptr), ZQE_OK);
  EXPECT_EQ(cur.Get<LONG>(3), -1);
  // Deleting leaves the cursor in the gap where the record was, so there is no current record. The
  // next move gives the old fwd[10], and the one back from there gives fwd[8], with the deleted
  // fwd[9] gone from between them.
  ASSERT_EQ(ZqeDeleteRecord(c, nullptr), ZQE_OK);
  EXPECT_EQ(ZqeGetRecord(c, 0, cur.buf.data(), nullptr), ZQE_NOCURRREC);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, cur.buf.data(), nullptr), ZQE_OK);
  EXPECT_EQ(std::make_pair(cur.Text(1), cur.Get<LONG>(2)), fwd[10]);
  ASSERT_EQ(ZqeGetPriorRecord(c, 0, cur.buf.data(), nullptr), ZQE_OK);
  EXPECT_EQ(std::make_pair(cur.Text(1), cur.Get<LONG>(2)), fwd[8]);
  ASSERT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
  EXPECT_EQ(count, DWORD(kCount - 1));
  // The cursor is on fwd[8], with only eight records before it, so twenty steps back run past the
  // beginning.
  EXPECT_EQ(ZqeGetRelativeRecord(c, -20, 0, cur.buf.data(), nullptr), ZQE_BOF);
  ZqeCloseCursor(&c);
}

TEST_F(Engine, FilesThatAreNotTablesAreRefused) {
  auto write = [&](const char* name, const std::string& bytes) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  write("TEXT.DB", "just some text, not a table at all\n");
  write("EMPTY.DB", "");
  {  // a SQLite file without the table description
    sqlite3* s = nullptr;
    sqlite3_open((dir + "/OTHER.DB").c_str(), &s);
    sqlite3_exec(s, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
    sqlite3_close(s);
  }
  ASSERT_EQ(Create("GOOD", {Fld("A", ZQE_FLD_LONG)}, 1), ZQE_OK);
  {  // a real table cut short
    FILE* f = std::fopen((dir + "/GOOD.DB").c_str(), "rb");
    std::string bytes(5000, 0);
    size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // The string is cut to what was read, so CUT.DB gets no added zeros at its end.
    bytes.resize(n);
    // The first 100 bytes are the SQLite file header and are kept, so the file still looks like a
    // database. The 200 bytes after it are overwritten, so opening has to look further than the
    // header.
    write("CUT.DB", bytes.substr(0, 100) + std::string(200, '\xAB') + bytes.substr(300));
  }
  for (const char* name : {"TEXT", "EMPTY", "OTHER", "CUT"}) {
    // A nonzero start value shows that a failed open sets the handle to 0 instead of leaving it
    // alone.
    hZqeCur c = 77;
    EXPECT_EQ(ZqeOpenTable(db, name, "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_NOTATABLE) << name;
    EXPECT_EQ(c, 0u);
  }
  hZqeCur c = 0;
  EXPECT_EQ(ZqeOpenTable(db, "MISSING", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_NOSUCHTABLE);
  char ctx[128];
  ASSERT_EQ(ZqeGetErrorContext(1, ctx), ZQE_OK);
  EXPECT_STREQ(ctx, "MISSING");
  ZqeErrInfo info;
  ASSERT_EQ(ZqeGetErrorInfo(1, &info), ZQE_OK);
  EXPECT_EQ(+info.code, ZQE_NOSUCHTABLE);
  EXPECT_STREQ(info.message, "Table does not exist.");
  // A file that is not a table is never deleted as one.
  EXPECT_EQ(ZqeDeleteTable(db, "TEXT", "VANDREL"), ZQE_NOTATABLE);
  // Create is called with overwrite 1 here, so even a request to replace the file leaves it in
  // place, as the stat below confirms.
  EXPECT_EQ(Create("TEXT", {Fld("A", ZQE_FLD_LONG)}, 1, 1), ZQE_NOTATABLE);
  struct stat st;
  EXPECT_EQ(stat((dir + "/TEXT.DB").c_str(), &st), 0);
}

TEST_F(Engine, CreateOpenDeleteAndHandles) {
  ASSERT_EQ(Create("T1", {Fld("A", ZQE_FLD_LONG)}, 1), ZQE_OK);
  EXPECT_EQ(Create("T1", {Fld("A", ZQE_FLD_LONG)}, 1, 0), ZQE_FILEEXISTS);
  // Field names are compared without regard to case, so A and a are the same name twice.
  EXPECT_EQ(Create("T2", {Fld("A", ZQE_FLD_LONG), Fld("a", ZQE_FLD_LONG)}, 0), ZQE_INVALIDPARAM);
  // An ALPHA field needs a size, and 0 is refused as a bad field type.
  EXPECT_EQ(Create("T2", {Fld("A", ZQE_FLD_ALPHA, 0, 0)}, 0), ZQE_BADFIELDTYPE);
  EXPECT_EQ(Create("T2", {Fld("A", 77)}, 0), ZQE_BADFIELDTYPE);
  // Field names with quotes and brackets stay names.
  ASSERT_EQ(Create("T3", {Fld("x\"); DROP TABLE records; --", ZQE_FLD_LONG)}, 1), ZQE_OK);
  hZqeCur c = Open("T3");
  Rec r(c);
  r.Put<LONG>(1, 5);
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.buf.data()), ZQE_OK);
  DWORD n = 0;
  ASSERT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(ZqeGetField(c, 2, r.buf.data(), nullptr, nullptr), ZQE_INVALIDFIELDNO);
  ASSERT_EQ(ZqeCloseCursor(&c), ZQE_OK);
  hZqeCur stale = 12345;
  EXPECT_EQ(ZqeGetNextRecord(stale, 0, nullptr, nullptr), ZQE_INVALIDHNDL);
  EXPECT_EQ(ZqeOpenTable(0, "T1", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_OPENDBFIRST);

  // A read-only cursor refuses writes.
  ASSERT_EQ(ZqeOpenTable(db, "T1", "VANDREL", nullptr, nullptr, 0, 1, 0, 0, 0, nullptr, &c), ZQE_OK);
  Rec ro(c);
  ro.Put<LONG>(1, 1);
  EXPECT_EQ(ZqeInsertRecord(c, 0, ro.buf.data()), ZQE_READONLYFIELD);
  ZqeCloseCursor(&c);

  // Overwriting an existing table leaves a new, empty one.
  ASSERT_EQ(Create("T3", {Fld("B", ZQE_FLD_SHORT)}, 0, 1), ZQE_OK);
  c = Open("T3");
  ASSERT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
  EXPECT_EQ(n, 0u);
  ZqeFieldDesc only;
  // One descriptor is written per field, so a single variable is enough only because the new table
  // has one field.
  ASSERT_EQ(ZqeGetFieldDescs(c, &only), ZQE_OK);
  EXPECT_STREQ(only.name, "B");
  ZqeCloseCursor(&c);

  ASSERT_EQ(ZqeDeleteTable(db, "T1", "VANDREL"), ZQE_OK);
  EXPECT_EQ(ZqeDeleteTable(db, "T1", "VANDREL"), ZQE_NOSUCHTABLE);
  struct stat st;
  EXPECT_NE(stat((dir + "/T1.DB").c_str(), &st), 0);
}

// The error state follows the last operation: a success clears the code and the context of
// the failure before it, and a failure without a context leaves none of an earlier one.
TEST_F(Engine, TheLastOperationSetsTheErrorState) {
  ASSERT_EQ(Create("T1", {Fld("A", ZQE_FLD_LONG)}, 1), ZQE_OK);
  hZqeCur c = Open("T1");
  Rec r(c);
  r.Put<LONG>(1, 5);
  // Reads the code and then the context of entry 1. These two calls must not count as operations
  // themselves, or the first would clear what the second is to read.
  auto state = [](WORD* code) {
    static char context[128];
    ZqeGetErrorEntry(1, code, nullptr);
    ZqeGetErrorContext(1, context);
    return std::string(context);
  };
  WORD code = 0;
  hZqeCur missing = 0;
  ASSERT_EQ(ZqeOpenTable(db, "MISSING", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &missing),
            ZQE_NOSUCHTABLE);
  EXPECT_EQ(state(&code), "MISSING");
  EXPECT_EQ(code, ZQE_NOSUCHTABLE);
  LONG a = 0;
  ASSERT_EQ(ZqeGetField(c, 1, r.buf.data(), &a, nullptr), ZQE_OK);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(state(&code), "");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ZqeGetField(c, 9, r.buf.data(), &a, nullptr), ZQE_INVALIDFIELDNO);
  // The context is the table's name without its extension.
  EXPECT_EQ(state(&code), "T1");
  EXPECT_EQ(ZqeGetField(c, 1, nullptr, &a, nullptr), ZQE_INVALIDPARAM);
  EXPECT_EQ(state(&code), "");
  EXPECT_EQ(code, ZQE_INVALIDPARAM);
  ZqeCloseCursor(&c);
}

// Every handle is a value of the engine's tables below 2^31: kept in a signed 32-bit field
// (a record, a script value) and widened back, it still names its object. The create
// block's arrays are reached through full pointers, also when they lie above 4 GiB.
TEST_F(Engine, HandlesSurviveA32BitFieldAndBlocksPointAnywhere) {
  const size_t size = 1 << 16;
  void* high = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(high, MAP_FAILED);
  ASSERT_GT(uintptr_t(high), uintptr_t(0xFFFFFFFFu)) << "the test needs memory above 4 GiB";
  auto* fields = static_cast<ZqeFieldDesc*>(high);
  fields[0] = Fld("Id", ZQE_FLD_LONG);
  fields[1] = Fld("Name", ZQE_FLD_ALPHA, 0, 20);
  // The index descriptor follows the two field descriptors at byte 124, so all three lie in the
  // high mapping and both pointers in the block need their full width.
  auto* ix = reinterpret_cast<ZqeIndexDesc*>(fields + 2);
  std::memset(ix, 0, sizeof *ix);
  ix->primary = ix->unique = ix->maintained = 1;
  ix->keyFieldCount = 1;
  ix->keyFields[0] = 1;
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "HIGH");
  b.fieldCount = 2;
  b.fields = fields;
  b.indexCount = 1;
  b.indexes = ix;
  ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  // The memory is gone before the table is opened, so the engine must have finished with the
  // arrays when ZqeCreateTable returned. A pointer it kept would fault on later use.
  ASSERT_EQ(munmap(high, size), 0);

  auto through32 = [](DWORD h) { return DWORD(intptr_t(int32_t(h))); };
  hZqeSes ses = 0;
  ASSERT_EQ(ZqeGetCurrentSession(&ses), ZQE_OK);
  hZqeCur c = Open("HIGH");
  hZqeCur clone = 0;
  ASSERT_EQ(ZqeCloneCursor(c, 0, 0, &clone), ZQE_OK);
  hZqeXact x = 0;
  ASSERT_EQ(ZqeBeginTran(db, ZQE_XIL_READCOMMITTED, &x), ZQE_OK);
  for (DWORD h : {DWORD(ses), DWORD(db), DWORD(c), DWORD(clone), DWORD(x)}) {
    EXPECT_NE(h, 0u);
    // This bound is what makes the widening harmless: 0x7FFFFFFF stays as it is, while 0x80000000
    // would be sign-extended to 0xFFFFFFFF80000000.
    EXPECT_LT(h, 0x80000000u);
    EXPECT_EQ(through32(h), h);
  }
  ZqeFieldDesc back[2];
  ASSERT_EQ(ZqeGetFieldDescs(through32(c), back), ZQE_OK);
  EXPECT_STREQ(back[1].name, "Name");
  EXPECT_EQ(back[1].units1, 20);
  ZqeXactInfo info;
  ASSERT_EQ(ZqeGetTranInfo(through32(db), through32(x), &info), ZQE_OK);
  EXPECT_EQ(info.state, DWORD(ZQE_XSTATE_ACTIVE));
  // The transaction is ended only now because its state must still be active when ZqeGetTranInfo
  // reads it.
  ASSERT_EQ(ZqeEndTran(db, x, ZQE_XEND_COMMIT), ZQE_OK);
  EXPECT_EQ(ZqeSelectSession(through32(ses)), ZQE_OK);
  ZqeCloseCursor(&clone);
  ZqeCloseCursor(&c);
}

TEST_F(Engine, SessionsAndLoaderOrdinals) {
  hZqeSes first = 0, second = 0, cur = 0;
  ASSERT_EQ(ZqeGetCurrentSession(&first), ZQE_OK);
  EXPECT_NE(first, 0u);
  ASSERT_EQ(ZqeNewSession("Second", &second), ZQE_OK);
  ASSERT_EQ(ZqeGetCurrentSession(&cur), ZQE_OK);
  EXPECT_EQ(cur, second);
  // A new session becomes the current one, so the first is selected again before the second is
  // closed. The closed handle is then refused.
  ASSERT_EQ(ZqeSelectSession(first), ZQE_OK);
  ASSERT_EQ(ZqeCloseSession(second), ZQE_OK);
  EXPECT_EQ(ZqeSelectSession(second), ZQE_INVALIDHNDL);
  EXPECT_EQ(ZqeInit(nullptr), ZQE_ALREADYINIT);

  // The library is tried by its plain name first and by its file name second.
  HMODULE m = LoadLibraryA("zqeldr");
  if (!m) m = LoadLibraryA("libzqeldr.so");
  ASSERT_NE(m, nullptr);
  // An ordinal travels in place of the name pointer. The address found must be that of the
  // function this test links to, so callers through the loader and direct callers reach the same
  // code and the same engine state.
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(16)),
            reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&ZqeGetNextRecord)));
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(210)),
            reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&ZqeDateEncode)));
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(100)), reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&ZqeOpenBlob)));
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(240)),
            reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&ZqeDoRestructure)));
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(830)),
            reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&ZqeUndeleteRecord)));
  FreeLibrary(m);
}

}  // namespace engine_test
