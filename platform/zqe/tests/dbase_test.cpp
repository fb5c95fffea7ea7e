// dBASE tables: files written here byte by byte open and read back field by field, damaged
// files answer "damaged", the engine's own files read back in another reader, index files
// hold the keys in the expression's order, deletes keep their flag until pack, and an
// append stopped by a kill leaves a whole file.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "dbase_fixture.h"
#include "dbf.h"
#include "testsupport/child.h"
#include "zqe_fixture.h"

namespace dbase_test {

using namespace zqetest;

TEST_F(Dbase, EveryFieldTypeOfAHandWrittenFileReadsBack) {
  // Record 2 is deleted and stays in the file, unseen.
  std::vector<std::string> recs = {
      " Ada       "
      "   42"
      "   12.50"
      "     3.250"
      "19151210"
      "T"
      "         1"
      "         2"
      "          ",
      "*Gone      "
      "    1"
      "    1.00"
      "     1.000"
      "20000101"
      "F"
      "          "
      "          "
      "          ",
      " B\xE9la      "
      "     "
      "        "
      "          "
      "        "
      "?"
      "          "
      "          "
      "          "};
  Write("EVERY.DBF", Dbf(0x8B, kEvery, recs));
  Write("EVERY.DBT", Dbt({"first memo line\r\nsecond", std::string("\x00\x01\x02\xFF", 4)}));
  hZqeCur c = OpenD("EVERY.DBF");
  ASSERT_TRUE(c);
  DWORD count = 0;
  EXPECT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
  EXPECT_EQ(count, 2u);
  Rec r(c);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Text(1), "Ada");
  EXPECT_EQ(r.Get<SHORT>(2), 42);
  EXPECT_DOUBLE_EQ(r.Get<double>(3), 12.5);
  EXPECT_DOUBLE_EQ(r.Get<double>(4), 3.25);
  LONG born = 0;
  ASSERT_EQ(ZqeDateEncode(12, 10, 1915, &born), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(5), born);
  EXPECT_EQ(r.Get<WORD>(6), 1);
  EXPECT_EQ(Blob(r, 7), "first memo line\r\nsecond");
  EXPECT_EQ(Blob(r, 8), std::string("\x00\x01\x02\xFF", 4));
  EXPECT_TRUE(r.IsBlank(9));
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Text(1), "B\xE9la");  // the code page byte names 1252
  for (WORD f = 2; f <= 9; f++) EXPECT_TRUE(r.IsBlank(f)) << f;
  EXPECT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_EOF);
  ZqeCloseCursor(&c);
}

TEST_F(Dbase, DamagedFilesAnswerDamagedForThatTableOnly) {
  std::vector<F> one = {{"NAME", 'C', 10, 0}};
  std::string good = Dbf(0x03, one, {" Ada       "});
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"header cut short", good.substr(0, 40)});
  std::string t = good;
  Put32(t, 4, 5);
  cases.push_back({"count past the file's end", t});
  t = good;
  Put16(t, 10, 12);
  cases.push_back({"record length not the fields' sum", t});
  t = good;
  t[32 + 11] = 'X';
  cases.push_back({"unknown field type", t});
  t = good;
  t[32 + 16] = 0;
  cases.push_back({"field of no width", t});
  t = good;
  t[64] = ' ';
  cases.push_back({"no terminator", t});
  t = good;
  Put16(t, 8, 60000);
  cases.push_back({"header longer than the file", t});
  Write("GOOD.DBF", good);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Write("BAD.DBF", k.bytes);
    EXPECT_EQ(OpenAndRead("BAD.DBF"), ZQE_NOTATABLE);
    EXPECT_EQ(OpenAndRead("GOOD.DBF"), ZQE_EOF);
  }
  // A memo block past the memo file's end: the read of that record fails, nothing else.
  std::vector<F> memo = {{"NAME", 'C', 4, 0}, {"NOTES", 'M', 10, 0}};
  Write("MEMO.DBF", Dbf(0x8B, memo, {" Ada         99"}));
  Write("MEMO.DBT", Dbt({"x"}));
  hZqeCur c = OpenD("MEMO.DBF");
  Rec r(c);
  EXPECT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_NOTATABLE);
  ZqeCloseCursor(&c);
  // A table with memo fields without its memo file.
  Write("NOMEMO.DBF", Dbf(0x8B, memo, {}));
  EXPECT_EQ(OpenAndRead("NOMEMO.DBF"), ZQE_NOTATABLE);
}

TEST_F(Dbase, ATableTheEngineWritesReadsBackInAnotherReader) {
  ASSERT_EQ(CreateD("PEOPLE", {Fld("NAME", ZQE_FLD_ALPHA, 0, 12), Fld("AGE", ZQE_FLD_NUMBER, 0, 4, 0),
                               Fld("PAY", ZQE_FLD_NUMBER, 0, 9, 2), Fld("BORN", ZQE_FLD_DATE),
                               Fld("OK", ZQE_FLD_LOGICAL), Fld("NOTES", ZQE_FLD_BLOB, ZQE_SUB_MEMO)}),
            ZQE_OK);
  ASSERT_TRUE(Exists("PEOPLE.DBF") && Exists("PEOPLE.DBT"));
  hZqeCur c = OpenD("PEOPLE.DBF");
  Rec r(c);
  const char* names[] = {"Ada", "Grace", "Linus"};
  for (int i = 0; i < 3; i++) {
    r.Clear();
    r.PutText(1, names[i]);
    r.Put<SHORT>(2, SHORT(30 + i));
    r.Put<double>(3, 1000.25 * (i + 1));
    LONG d = 0;
    ZqeDateEncode(WORD(1 + i), WORD(10 + i), SHORT(1990 + i), &d);
    r.Put<LONG>(4, d);
    r.Put<WORD>(5, WORD(i % 2));
    if (i != 1) {
      ASSERT_EQ(ZqeOpenBlob(c, r.data(), 6, ZQE_BLOB_READWRITE), ZQE_OK);
      std::string memo = std::string("memo of ") + names[i];
      ASSERT_EQ(ZqePutBlob(c, r.data(), 6, 0, DWORD(memo.size()), memo.data()), ZQE_OK);
    }
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    if (i != 1) ZqeFreeBlob(c, r.data(), 6);
  }
  ZqeCloseCursor(&c);
  if (system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-dbfread is missing (tools/install-deps.sh installs it)";
  std::string out = dir + "/out.txt";
  std::string cmd =
      "/usr/bin/python3 -c \"import dbfread,sys\nfor r in dbfread.DBF(sys.argv[1], char_decode_errors='strict'):"
      "\n print('|'.join(str(v) for v in r.values()))\" '" +
      dir + "/PEOPLE.DBF' > '" + out + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  EXPECT_EQ(ReadFile("out.txt"),
            "Ada|30|1000.25|1990-01-10|False|memo of Ada\n"
            "Grace|31|2000.5|1991-02-11|True|None\n"
            "Linus|32|3000.75|1992-03-12|False|memo of Linus\n");
}

std::vector<DWORD> ExpectedOrder(const std::string& path, const std::string& expr, bool desc = false) {
  std::vector<BYTE> b;
  EXPECT_TRUE(zqe::dbf::ReadWholeFile(path, b));
  zqe::dbf::Header h;
  EXPECT_EQ(zqe::dbf::ParseHeader(b.data(), b.size(), b.size(), h), ZQE_OK);
  zqe::dbf::KeyExpr k;
  EXPECT_TRUE(zqe::dbf::ParseKey(expr, h, k));
  std::vector<std::pair<std::string, DWORD>> v;
  for (DWORD n = 1; n <= h.count; n++) {
    const BYTE* rec = b.data() + h.headerLength + size_t(n - 1) * h.recordLength;
    v.push_back({zqe::dbf::EvalKey(k, h, rec).text, n});
  }
  std::stable_sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.first < b.first; });
  if (desc) std::reverse(v.begin(), v.end());
  std::vector<DWORD> out;
  for (auto& e : v) out.push_back(e.second);
  return out;
}

TEST_F(Dbase, IndexFilesKeepTheExpressionsOrder) {
  ASSERT_EQ(CreateD("ORDERS.DBF",
                    {Fld("NAME", ZQE_FLD_ALPHA, 0, 8), Fld("BORN", ZQE_FLD_DATE), Fld("QTY", ZQE_FLD_NUMBER, 0, 6, 0)},
                    {ExprIdx("ORDERS.MDX", "BYNAME", "NAME+DTOS(BORN)"),
                     ExprIdx("ORDERS.MDX", "CODE", "SUBSTR(NAME,2,2)+IIF(QTY>10,'B','S')", false, true)}),
            ZQE_OK);
  hZqeCur c = OpenD("ORDERS.DBF");
  Rec r(c);
  const char* names[] = {"kim", "Abe", "Kim", "abe", "Zed", "Abe"};
  for (int i = 0; i < 6; i++) {
    r.Clear();
    r.PutText(1, names[i]);
    LONG d = 0;
    ZqeDateEncode(1, WORD(20 - i), 2001, &d);
    r.Put<LONG>(2, d);
    r.Put<LONG>(3, LONG(i * 5));
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ZqeIndexDesc ndx = ExprIdx("orders.ndx", nullptr, "UPPER(NAME)");
  ASSERT_EQ(ZqeAddIndex(db, c, nullptr, nullptr, &ndx, nullptr), ZQE_OK);
  ZqeCloseCursor(&c);  // the index files are written as the table closes
  std::vector<zqe::dbf::Tag> tags;
  std::vector<std::vector<zqe::dbf::IndexEntry>> entries;
  ASSERT_NO_FATAL_FAILURE(ReadTags(dir + "/ORDERS.MDX", tags, entries));
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].name, "BYNAME");
  EXPECT_EQ(tags[1].expr, "SUBSTR(NAME,2,2)+IIF(QTY>10,'B','S')");
  EXPECT_TRUE(tags[1].descending);
  for (size_t t = 0; t < 2; t++) {
    std::vector<DWORD> got;
    for (auto& e : entries[t]) got.push_back(e.record);
    EXPECT_EQ(got, ExpectedOrder(dir + "/ORDERS.DBF", tags[t].expr, tags[t].descending)) << tags[t].name;
  }
  std::vector<BYTE> b;
  ASSERT_TRUE(zqe::dbf::ReadWholeFile(dir + "/orders.ndx", b));
  zqe::dbf::Tag nt;
  std::vector<zqe::dbf::IndexEntry> ne;
  ASSERT_EQ(zqe::dbf::ReadNdx(b.data(), b.size(), nt, &ne), ZQE_OK);
  EXPECT_EQ(nt.expr, "UPPER(NAME)");
  // The engine walks a tag in the file's order.
  c = OpenD("ORDERS.DBF", "ORDERS.MDX", "BYNAME");
  Rec w(c);
  std::vector<DWORD> walked;
  while (ZqeGetNextRecord(c, 0, w.data(), nullptr) == ZQE_OK) {
    sqlite3_int64 id;
    std::memcpy(&id, w.data() + w.buf.size() - 8, 8);
    walked.push_back(DWORD(id));
  }
  EXPECT_EQ(walked, ExpectedOrder(dir + "/ORDERS.DBF", "NAME+DTOS(BORN)"));
  // The single index of the table's own name is found by its file name.
  EXPECT_EQ(ZqeSwitchToIndex(c, "orders.ndx", nullptr, 0, 0), ZQE_OK);
  // A key that is no order of its fields is walked in the key's order, both ways. The keys
  // "imS" (1, 3), "edB" (5), "beS" (2), "beB" (4, 6) descending; equal keys by record.
  ASSERT_EQ(ZqeSwitchToIndex(c, "ORDERS.MDX", "CODE", 0, 0), ZQE_OK);
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{1, 3, 5, 2, 4, 6}));
  EXPECT_EQ(WalkIds(c, false), (std::vector<DWORD>{6, 4, 2, 5, 3, 1}));
  // An edit moves its record.
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  for (int i = 0; i < 3; i++) ASSERT_EQ(ZqeGetNextRecord(c, 0, w.data(), nullptr), ZQE_OK);  // record 5
  w.PutText(1, "Amy");
  ASSERT_EQ(ZqeModifyRecord(c, w.data(), 0), ZQE_OK);  // "myB": first
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{5, 1, 3, 2, 4, 6}));
  // Seeks look for the key the values make: NAME alone decides its first two characters,
  // NAME and QTY the whole key. Keys now "myB" (5), "imS" (1, 3), "beS" (2), "beB" (4, 6).
  auto idOf = [&](Rec& x) {
    sqlite3_int64 id;
    std::memcpy(&id, x.data() + x.buf.size() - 8, 8);
    return DWORD(id);
  };
  struct Seek {
    const char* name;
    LONG qty;
    WORD fields;
    ZqeResult want;
    DWORD at;  // the record found, or the one a step forward reaches
  };
  const Seek seeks[] = {{"Kim", 0, 1, ZQE_OK, 1}, {"Xjz", 0, 1, ZQE_NOTFOUND, 1}, {"Abe", 25, 2, ZQE_OK, 4},
                        {"Abe", 5, 2, ZQE_OK, 2}, {"Zzz", 0, 1, ZQE_NOTFOUND, 5}, {"Amy", 0, 0, ZQE_NOTFOUND, 5}};
  for (const Seek& k : seeks) {
    w.Clear();
    w.PutText(1, k.name);
    w.Put<LONG>(3, k.qty);
    ZqeResult got = ZqeGetRecordForKey(c, 0, k.fields, 0, w.data(), w.data());
    EXPECT_EQ(got, k.want) << k.name << " " << k.fields;
    if (got == ZQE_NOTFOUND) ASSERT_EQ(ZqeGetNextRecord(c, 0, w.data(), nullptr), ZQE_OK);
    EXPECT_EQ(idOf(w), k.at) << k.name << " " << k.fields;
  }
  // A range by value from "be" to "im": both ends inclusive, then the high end left out.
  Rec lo(c), hi(c);
  lo.PutText(1, "Abe");
  hi.PutText(1, "Kim");
  ASSERT_EQ(ZqeSetRange(c, 0, 1, 0, lo.data(), 1, 1, 0, hi.data(), 1), ZQE_OK);
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{1, 3, 2, 4, 6}));
  EXPECT_EQ(WalkIds(c, false), (std::vector<DWORD>{6, 4, 2, 3, 1}));
  ASSERT_EQ(ZqeSetRange(c, 0, 1, 0, lo.data(), 1, 1, 0, hi.data(), 0), ZQE_OK);
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{2, 4, 6}));
  hi.PutText(1, "Abe");
  hi.Put<LONG>(3, 15);  // up to "beB" by value
  ASSERT_EQ(ZqeSetRange(c, 0, 0, 0, nullptr, 0, 2, 0, hi.data(), 1), ZQE_OK);
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{4, 6}));
  ASSERT_EQ(ZqeSetRange(c, 0, 0, 0, nullptr, 0, 0, 0, nullptr, 0), ZQE_OK);
  // Keys compare in the tag's order (descending), on as many fields as asked.
  auto keyOf = [&](DWORD n) {
    std::vector<BYTE> key(512);
    EXPECT_EQ(ZqeSetToBegin(c), ZQE_OK);
    for (DWORD i = 0; i < 6; i++) {
      EXPECT_EQ(ZqeGetNextRecord(c, 0, w.data(), nullptr), ZQE_OK);
      if (idOf(w) == n) break;
    }
    EXPECT_EQ(ZqeExtractKey(c, w.data(), key.data()), ZQE_OK);
    return key;
  };
  struct Cmp {
    DWORD a, b;
    WORD fields;
    SHORT want;
  };
  const Cmp cmps[] = {{1, 5, 0, 1}, {1, 5, 1, 1}, {1, 3, 0, 0}, {2, 4, 1, 0}, {2, 4, 2, -1}, {4, 6, 0, 0}};
  for (const Cmp& k : cmps) {
    SHORT result = 9;
    std::vector<BYTE> a = keyOf(k.a), b = keyOf(k.b);
    EXPECT_EQ(ZqeCompareKeys(c, a.data(), b.data(), k.fields, 0, &result), ZQE_OK);
    EXPECT_EQ(result, k.want) << k.a << " " << k.b << " " << k.fields;
  }
  // Values that decide no part of the key are refused: QTY alone chooses between NAME and a
  // constant. With both, the key is found.
  ZqeIndexDesc odd = ExprIdx("odd.ndx", nullptr, "IIF(QTY>10,NAME,'--------')");
  ASSERT_EQ(ZqeAddIndex(db, c, nullptr, nullptr, &odd, nullptr), ZQE_OK);
  ASSERT_EQ(ZqeSwitchToIndex(c, "odd.ndx", nullptr, 0, 0), ZQE_OK);
  w.Clear();
  w.Put<LONG>(3, 20);
  EXPECT_EQ(ZqeGetRecordForKey(c, 0, 1, 0, w.data(), w.data()), ZQE_INVALIDPARAM);
  w.PutText(1, "Abe");
  ASSERT_EQ(ZqeGetRecordForKey(c, 0, 2, 0, w.data(), w.data()), ZQE_OK);
  EXPECT_EQ(idOf(w), 6u);
  ZqeCloseCursor(&c);
  // A cursor opened on the tag walks it too.
  c = OpenD("ORDERS.DBF", "ORDERS.MDX", "CODE");
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{5, 1, 3, 2, 4, 6}));
  ZqeCloseCursor(&c);
}

TEST_F(Dbase, AnIndexFileOutOfDateIsReportedAndRegenerated) {
  ASSERT_EQ(CreateD("T.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 8)}, {ExprIdx("T.MDX", "BYNAME", "NAME")}), ZQE_OK);
  hZqeCur c = OpenD("T.DBF");
  Rec r(c);
  r.PutText(1, "b");
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  ZqeCloseCursor(&c);
  // Another program appends a record and leaves the index as it was.
  std::string t = ReadFile("T.DBF");
  t.pop_back();
  t += " a       \x1A";
  Put32(t, 4, 2);
  Write("T.DBF", t);
  c = OpenD("T.DBF");
  ZqeIndexDesc d;
  ASSERT_EQ(ZqeGetIndexDesc(c, 1, &d), ZQE_OK);
  EXPECT_EQ(WORD(d.maintained), 0);
  ASSERT_EQ(ZqeRegenIndexes(c), ZQE_OK);
  ASSERT_EQ(ZqeGetIndexDesc(c, 1, &d), ZQE_OK);
  EXPECT_EQ(WORD(d.maintained), 1);
  ZqeCloseCursor(&c);
}

// A walk asking for the record properties numbers its records as its read found the file,
// deleted ones flagged; a record another program appends meanwhile shows in the next walk,
// numbered after the others.
TEST_F(Dbase, AWalksRecordNumbersFollowTheFileItsReadFound) {
  ASSERT_EQ(CreateD("W.DBF", {Fld("N", ZQE_FLD_NUMBER, 0, 4, 0)}), ZQE_OK);
  hZqeCur c = OpenD("W.DBF");
  Rec r(c);
  for (int i = 1; i <= 3; i++) {
    r.Clear();
    r.Put<SHORT>(1, SHORT(i));
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ZqeCloseCursor(&c);
  std::string bytes = ReadFile("W.DBF");
  bytes[65 + 5] = '*';  // the second record deleted by another program
  Write("W.DBF", bytes);
  auto walk = [&](hZqeCur cur, Rec& w, bool appendMidway) {
    std::vector<std::string> seen;
    ZqeRecProps p{};
    EXPECT_EQ(ZqeSetToBegin(cur), ZQE_OK);
    while (ZqeGetNextRecord(cur, 0, w.data(), &p) == ZQE_OK) {
      seen.push_back(std::to_string(p.seqNum) + "/" + std::to_string(p.phyRecNum) + (p.deleted ? "*" : ""));
      if (appendMidway && seen.size() == 1) {
        std::string t = ReadFile("W.DBF");
        t.pop_back();
        t += "    4\x1A";
        Put32(t, 4, 4);
        Write("W.DBF", t);
      }
    }
    return seen;
  };
  c = OpenD("W.DBF");
  ASSERT_EQ(ZqeSetProp(c, ZQE_PROP_CURSOFTDEL, 1), ZQE_OK);
  Rec w(c);
  EXPECT_EQ(walk(c, w, true), (std::vector<std::string>{"1/1", "2/2*", "3/3"}));
  EXPECT_EQ(walk(c, w, false), (std::vector<std::string>{"1/1", "2/2*", "3/3", "4/4"}));
  ZqeCloseCursor(&c);
}

TEST_F(Dbase, DeletesKeepTheirFlagUntilPack) {
  ASSERT_EQ(CreateD("P.DBF", {Fld("N", ZQE_FLD_NUMBER, 0, 4, 0)}), ZQE_OK);
  hZqeCur c = OpenD("P.DBF");
  Rec r(c);
  for (int i = 1; i <= 4; i++) {
    r.Clear();
    r.Put<SHORT>(1, SHORT(i));
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  for (int i = 1; i <= 4; i++) {
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    if (i % 2 == 0) {
      ASSERT_EQ(ZqeDeleteRecord(c, nullptr), ZQE_OK);
    }
  }
  std::string bytes = ReadFile("P.DBF");
  ASSERT_EQ(bytes.size(), 65u + 4 * 5 + 1);
  EXPECT_EQ(bytes.substr(65, 20), "    1*   2    3*   4");
  DWORD count = 0;
  ZqeGetRecordCount(c, &count);
  EXPECT_EQ(count, 2u);
  ASSERT_EQ(ZqePackTable(db, c, nullptr, nullptr, 1), ZQE_OK);
  bytes = ReadFile("P.DBF");
  EXPECT_EQ(bytes.substr(65), "    1    3\x1A");
  EXPECT_EQ(BYTE(bytes[4]), 2);
  ZqeCloseCursor(&c);
}

// A cursor that shows deleted records walks them in file and index order, reports them
// deleted with their record numbers, and brings one back; other cursors never see them.
TEST_F(Dbase, DeletedRecordsAreShownOnAskingAndUndeleted) {
  ASSERT_EQ(CreateD("U.DBF", {Fld("N", ZQE_FLD_NUMBER, 0, 4, 0)}, {ExprIdx("U.MDX", "BYN", "N", false, true)}),
            ZQE_OK);
  hZqeCur c = OpenD("U.DBF");
  Rec r(c);
  for (int i = 1; i <= 5; i++) {
    r.Clear();
    r.Put<SHORT>(1, SHORT(i));
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ZqeSetToBegin(c);
  for (int i = 1; i <= 5; i++) {
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    if (i == 2 || i == 4) ASSERT_EQ(ZqeDeleteRecord(c, nullptr), ZQE_OK);
  }
  hZqeCur other = OpenD("U.DBF");
  auto walk = [&](hZqeCur k) {
    std::string s;
    Rec w(k);
    ZqeRecProps p;
    ZqeSetToBegin(k);
    while (ZqeGetNextRecord(k, 0, w.data(), &p) == ZQE_OK)
      s += std::to_string(w.Get<SHORT>(1)) + (p.deleted ? "*" : "") + "@" + std::to_string(p.phyRecNum) + " ";
    return s;
  };
  EXPECT_EQ(walk(c), "1@1 3@3 5@5 ");
  ZqeCursorProps props;
  ASSERT_EQ(ZqeGetCursorProps(c, &props), ZQE_OK);
  EXPECT_EQ(int(props.softDeletes), 1);
  EXPECT_EQ(int(props.deletedOn), 0);
  ASSERT_EQ(ZqeSetProp(c, ZQE_PROP_CURSOFTDEL, 1), ZQE_OK);
  ASSERT_EQ(ZqeGetCursorProps(c, &props), ZQE_OK);
  EXPECT_EQ(int(props.deletedOn), 1);
  EXPECT_EQ(walk(c), "1@1 2*@2 3@3 4*@4 5@5 ");
  DWORD count = 0;
  ZqeGetRecordCount(c, &count);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(walk(other), "1@1 3@3 5@5 ");
  // A shown deleted record is edited and stays deleted; written back unchanged, the same.
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  r.Put<SHORT>(1, 2);
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), nullptr), ZQE_OK);
  r.Put<SHORT>(1, 22);
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_OK);
  EXPECT_EQ(ReadFile("U.DBF").substr(65, 25), "    1*  22    3*   4    5");
  EXPECT_EQ(walk(c), "1@1 22*@2 3@3 4*@4 5@5 ");
  EXPECT_EQ(walk(other), "1@1 3@3 5@5 ");
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  r.Put<SHORT>(1, 2);
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_OK);
  // Through the descending tag, deleted records in their places.
  ASSERT_EQ(ZqeSwitchToIndex(c, "U.MDX", "BYN", 0, 0), ZQE_OK);
  EXPECT_EQ(walk(c), "5@5 4*@4 3@3 2*@2 1@1 ");
  r.Clear();
  r.Put<SHORT>(1, 4);
  ASSERT_EQ(ZqeGetRecordForKey(c, 0, 1, 0, r.data(), r.data()), ZQE_OK);
  ASSERT_EQ(ZqeUndeleteRecord(c), ZQE_OK);
  EXPECT_EQ(ZqeUndeleteRecord(c), ZQE_NOTSUPPORTED);  // no longer deleted
  EXPECT_EQ(ReadFile("U.DBF").substr(65, 25), "    1*   2    3    4    5");
  EXPECT_EQ(walk(other), "1@1 3@3 4@4 5@5 ");
  ASSERT_EQ(ZqeSetProp(c, ZQE_PROP_CURSOFTDEL, 0), ZQE_OK);
  EXPECT_EQ(walk(c), "5@5 4@4 3@3 1@1 ");
  ZqeCloseCursor(&other);
  ZqeCloseCursor(&c);
  // Native tables keep no deleted records: there are none to show or bring back.
  ASSERT_EQ(Create("NAT", {Fld("N", ZQE_FLD_SHORT)}, {}), ZQE_OK);
  c = Open("NAT");
  EXPECT_EQ(ZqeSetProp(c, ZQE_PROP_CURSOFTDEL, 1), ZQE_NOTSUPPORTED);
  EXPECT_EQ(ZqeUndeleteRecord(c), ZQE_NOTSUPPORTED);
  ZqeCloseCursor(&c);
}

TEST_F(Dbase, AFailedWriteInABatchLeavesTheFileAsItWas) {
  ASSERT_EQ(CreateD("U.DBF", {Fld("N", ZQE_FLD_NUMBER, 0, 3, 0)}), ZQE_OK);
  hZqeCur c = OpenD("U.DBF");
  Rec r(c);
  r.Put<SHORT>(1, 7);
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  std::string before = ReadFile("U.DBF");
  r.Put<SHORT>(1, 12345);  // does not fit in three digits
  EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_INVALIDPARAM);
  EXPECT_EQ(ReadFile("U.DBF").substr(4), before.substr(4));
  ZqeCloseCursor(&c);
}

TEST_F(Dbase, AnAppendKilledHalfWayLeavesAWholeFile) {
  ASSERT_EQ(CreateD("K.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 20)}, {ExprIdx("K.MDX", "BYNAME", "NAME")}), ZQE_OK);
  ZqeExit();
  pid_t pid = testsupport::ForkChild([&]() -> int {
    hZqeDb d2 = 0;
    if (ZqeInit(nullptr) || ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &d2))
      _exit(2);
    hZqeCur k = 0;
    if (ZqeOpenTable(d2, "K.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &k)) _exit(3);
    std::vector<BYTE> rec(64, 0);
    ZqeInitRecord(k, rec.data());
    for (int i = 0; i < 1000; i++) {
      char name[21];
      std::snprintf(name, sizeof name, "name %d", (i * 7919) % 1000);
      ZqePutField(k, 1, rec.data(), name);
      if (ZqeInsertRecord(k, 0, rec.data())) _exit(4);
      if (i == 100) {
        FILE* f = std::fopen((dir + "/started").c_str(), "w");
        if (f) std::fclose(f);
      }
    }
    _exit(0);
  });
  int answer = 0;
  bool ended = false;
  while (!Exists("started") && !ended) {
    usleep(1000);
    ended = testsupport::ChildEnded(pid, &answer);
  }
  ASSERT_FALSE(ended && answer != 0) << "the appending process failed";
  if (!ended) testsupport::StopChild(pid, SIGKILL);
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  std::string bytes = ReadFile("K.DBF");
  unsigned count = BYTE(bytes[4]) | BYTE(bytes[5]) << 8;
  EXPECT_GE(count, 101u);
  EXPECT_GE(bytes.size(), 66u + count * 21);
  hZqeCur c = OpenD("K.DBF");
  DWORD n = 0;
  EXPECT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
  EXPECT_EQ(n, count);
  ZqeIndexDesc d;
  ASSERT_EQ(ZqeGetIndexDesc(c, 1, &d), ZQE_OK);
  if (!d.maintained) {
    ASSERT_EQ(ZqeRegenIndexes(c), ZQE_OK);  // out of date, and says so
  }
  ZqeCloseCursor(&c);
  std::vector<BYTE> b;
  ASSERT_TRUE(zqe::dbf::ReadWholeFile(dir + "/K.MDX", b));
  std::vector<zqe::dbf::Tag> tags;
  std::vector<std::vector<zqe::dbf::IndexEntry>> entries;
  ASSERT_EQ(zqe::dbf::ReadMdx(b.data(), b.size(), tags, &entries), ZQE_OK);
  std::vector<DWORD> got;
  for (auto& e : entries[0]) got.push_back(e.record);
  EXPECT_EQ(got, ExpectedOrder(dir + "/K.DBF", "NAME"));
}

}  // namespace dbase_test

namespace dbase_test {

// Ten thousand records indexed on a name and a date: seeks, edits, deletes and a pack keep
// the production index equal to a sort of the records, and the engine walks it in that order.
TEST_F(Dbase, ManyRecordsKeepTheirIndexThroughEditsDeletesAndPack) {
  ASSERT_EQ(CreateD("MANY.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 10), Fld("BORN", ZQE_FLD_DATE)}), ZQE_OK);
  hZqeCur c = OpenD("MANY.DBF");
  Rec r(c);
  ASSERT_EQ(ZqeBeginBatch(c), ZQE_OK);
  for (int i = 0; i < 10000; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "n%04d", (i * 7919) % 1000);
    r.PutText(1, name);
    LONG d = 0;
    ZqeDateEncode(WORD(1 + i % 12), WORD(1 + i % 28), SHORT(1950 + i % 60), &d);
    r.Put<LONG>(2, d);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ASSERT_EQ(ZqeEndBatch(c), ZQE_OK);
  ZqeIndexDesc ix = ExprIdx("MANY.MDX", "NAMEBORN", "NAME+DTOS(BORN)");
  ASSERT_EQ(ZqeAddIndex(db, c, nullptr, nullptr, &ix, nullptr), ZQE_OK);
  ASSERT_EQ(ZqeSwitchToIndex(c, "MANY.MDX", "NAMEBORN", 0, 0), ZQE_OK);
  // Seek the first "n0500", rename it, delete the next one.
  r.Clear();
  r.PutText(1, "n0500");
  ASSERT_EQ(ZqeGetRecordForKey(c, 0, 1, 0, r.data(), r.data()), ZQE_OK);
  EXPECT_EQ(r.Text(1), "n0500");
  r.PutText(1, "a0000");
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_OK);
  r.Clear();
  r.PutText(1, "n0501");
  ASSERT_EQ(ZqeGetRecordForKey(c, 0, 1, 0, r.data(), r.data()), ZQE_OK);
  ASSERT_EQ(ZqeDeleteRecord(c, nullptr), ZQE_OK);
  ASSERT_EQ(ZqePackTable(db, c, nullptr, nullptr, 1), ZQE_OK);
  ZqeCloseCursor(&c);
  std::vector<BYTE> b;
  ASSERT_TRUE(zqe::dbf::ReadWholeFile(dir + "/MANY.MDX", b));
  std::vector<zqe::dbf::Tag> tags;
  std::vector<std::vector<zqe::dbf::IndexEntry>> entries;
  ASSERT_EQ(zqe::dbf::ReadMdx(b.data(), b.size(), tags, &entries), ZQE_OK);
  std::vector<DWORD> inFile;
  for (auto& e : entries[0]) inFile.push_back(e.record);
  std::vector<DWORD> sorted = ExpectedOrder(dir + "/MANY.DBF", "NAME+DTOS(BORN)");
  EXPECT_EQ(sorted.size(), 9999u);
  EXPECT_EQ(inFile, sorted);
  c = OpenD("MANY.DBF", "MANY.MDX", "NAMEBORN");
  Rec w(c);
  std::vector<DWORD> walked;
  while (ZqeGetNextRecord(c, 0, w.data(), nullptr) == ZQE_OK) {
    sqlite3_int64 id;
    std::memcpy(&id, w.data() + w.buf.size() - 8, 8);
    walked.push_back(DWORD(id));
  }
  EXPECT_EQ(walked, sorted);
  ZqeCloseCursor(&c);
}

}  // namespace dbase_test

namespace dbase_test {

// The rows of a query's answer, each field as text.
std::vector<std::string> QueryRows(hZqeDb db, const std::string& text) {
  hZqeStmt s = 0;
  std::vector<std::string> rows;
  EXPECT_EQ(ZqeQryPrepare(db, ZQE_LANG_QBE, text.c_str(), 0, &s), ZQE_OK) << text;
  hZqeCur c = 0;
  EXPECT_EQ(ZqeQryExecute(s, &c), ZQE_OK) << text;
  if (c) {
    ZqeCursorProps p;
    EXPECT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
    std::vector<ZqeFieldDesc> f(p.fields);
    EXPECT_EQ(ZqeGetFieldDescs(c, f.data()), ZQE_OK);
    Rec r(c);
    while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) {
      std::string row;
      for (auto& d : f) {
        BYTE out[300] = {};
        WORD blank = 0;
        EXPECT_EQ(ZqeGetField(c, d.fieldNum, r.data(), out, &blank), ZQE_OK);
        double x;
        LONG l;
        SHORT sh;
        std::string v = blank ? "-" : "";
        if (!blank && d.type == ZQE_FLD_ALPHA) v = reinterpret_cast<char*>(out);
        if (!blank && d.type == ZQE_FLD_NUMBER) std::memcpy(&x, out, 8), v = std::to_string(x);
        if (!blank && (d.type == ZQE_FLD_LONG || d.type == ZQE_FLD_DATE))
          std::memcpy(&l, out, 4), v = std::to_string(l);
        if (!blank && d.type == ZQE_FLD_SHORT) std::memcpy(&sh, out, 2), v = std::to_string(sh);
        row += v + "|";
      }
      rows.push_back(row);
    }
    ZqeCloseCursor(&c);
  }
  ZqeQryFree(&s);
  return rows;
}

TEST_F(Dbase, AQueryJoinsANativeAndADbaseTableAsTwoNativeOnes) {
  ASSERT_EQ(Create("cust.db", {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 10)}, {Idx(nullptr, {1})}),
            ZQE_OK);
  ASSERT_EQ(Create("ordn.db", {Fld("CUST", ZQE_FLD_LONG), Fld("AMOUNT", ZQE_FLD_NUMBER)}, {}), ZQE_OK);
  ASSERT_EQ(CreateD("ordd.dbf", {Fld("CUST", ZQE_FLD_LONG, 0, 6, 0), Fld("AMOUNT", ZQE_FLD_NUMBER, 0, 10, 2)}), ZQE_OK);
  hZqeCur c = Open("cust.db");
  Rec r(c);
  const char* names[] = {"Adams", "Baker", "Clark"};
  for (LONG i = 1; i <= 3; i++) {
    r.Put<LONG>(1, i);
    r.PutText(2, names[i - 1]);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ZqeCloseCursor(&c);
  for (const char* t : {"ordn.db", "ordd.dbf"}) {
    c = std::strstr(t, ".dbf") ? OpenD(t) : Open(t);
    Rec o(c);
    const double amounts[] = {50, 150, 250.5, 120, 80};
    const LONG custs[] = {1, 1, 2, 3, 3};
    for (int i = 0; i < 5; i++) {
      o.Put<LONG>(1, custs[i]);
      o.Put<double>(2, amounts[i]);
      ASSERT_EQ(ZqeInsertRecord(c, 0, o.data()), ZQE_OK);
    }
    ZqeCloseCursor(&c);
  }
  auto query = [](const char* orders) {
    return std::string("Query\r\n\r\ncust.db | Id | Name      |\r\n        | _c | CheckPlus |\r\n\r\n") + orders +
           " | CUST | AMOUNT     |\r\n         | _c   | CheckPlus > 60 |\r\n\r\nEndQuery\r\n";
  };
  std::vector<std::string> native = QueryRows(db, query("ordn.db"));
  EXPECT_EQ(native.size(), 4u);
  EXPECT_EQ(QueryRows(db, query("ordd.dbf")), native);

  // An answer named as a dBASE table, or given the type, is one, in the files other programs
  // read; its field names take the form dBASE gives them.
  const std::string dbfQuery = "Query\r\nANSWER: ANS.DBF\r\n\r\n" + query("ordd.dbf").substr(7);
  EXPECT_EQ(QueryRows(db, dbfQuery), native);
  std::string bytes = ReadFile("ANS.DBF");
  ASSERT_GT(bytes.size(), 32u);
  EXPECT_EQ(BYTE(bytes[0]), 0x03);
  if (system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") == 0) {
    std::string cmd =
        "/usr/bin/python3 -c \"import dbfread,sys\nt=dbfread.DBF(sys.argv[1])\nprint(t.field_names)\n"
        "for r in t:\n print('|'.join(str(v) for v in r.values()))\" '" +
        dir + "/ANS.DBF' > '" + dir + "/out.txt'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    EXPECT_EQ(ReadFile("out.txt"),
              "['NAME', 'AMOUNT']\nAdams|150.0\nBaker|250.5\nClark|120.0\nClark|80.0\n");
  }
  hZqeStmt st = 0;
  ASSERT_EQ(ZqeQryPrepare(db, ZQE_LANG_QBE, query("ordn.db").c_str(), 0, &st), ZQE_OK);
  ASSERT_EQ(ZqeQrySetAnswer(st, "TYPED", "DBASE", 0, nullptr, 0, nullptr), ZQE_OK);
  char name[261] = {}, type[32] = {};
  ASSERT_EQ(ZqeQryGetAnswer(st, name, type, nullptr, nullptr, nullptr, nullptr, nullptr), ZQE_OK);
  EXPECT_STREQ(name, "TYPED.DBF");
  EXPECT_STREQ(type, "DBASE");
  hZqeCur a = 0;
  ASSERT_EQ(ZqeQryExecute(st, &a), ZQE_OK);
  DWORD count = 0;
  ASSERT_EQ(ZqeGetRecordCount(a, &count), ZQE_OK);
  EXPECT_EQ(count, 4u);
  ZqeCloseCursor(&a);
  ZqeQryFree(&st);
  EXPECT_EQ(BYTE(ReadFile("TYPED.DBF")[0]), 0x03);
}

// FOR conditions of tags over a file written here: which records each keeps, and the
// conditions that are no condition or name what the table lacks.
TEST_F(Dbase, TagConditionsKeepTheRecordsThatMeetThem) {
  std::string file = Dbf(0x03, {{"NAME", 'C', 6, 0}, {"STATE", 'C', 2, 0}, {"QTY", 'N', 3, 0}, {"PAID", 'L', 1, 0}},
                         {" Ada   CA  7T", " Bob   NY 12F", "*Cy    CA 20F", " dee   TX  3Y"});
  zqe::dbf::Header h;
  ASSERT_EQ(zqe::dbf::ParseHeader(reinterpret_cast<const BYTE*>(file.data()), file.size(), file.size(), h), ZQE_OK);
  auto record = [&](DWORD n) {
    return reinterpret_cast<const BYTE*>(file.data()) + h.headerLength + (n - 1) * h.recordLength;
  };
  struct Case {
    const char* condition;
    std::vector<DWORD> kept;
  };
  const Case kCases[] = {
      {"STATE = 'CA'", {1, 3}},
      {"state='CA' .and. QTY < 10", {1}},
      {".NOT. DELETED()", {1, 2, 4}},
      {"PAID", {1, 4}},
      {"PAID = .F.", {2, 3}},
      {".NOT. PAID .OR. QTY >= 12", {2, 3}},
      {"(STATE = 'NY' .OR. STATE = 'TX') .AND. .NOT. PAID", {2}},
      {"UPPER(NAME) = 'DEE'", {4}},
      {"QTY # 7 .AND. .NOT. .NOT. DELETED()", {3}},
  };
  for (const Case& c : kCases) {
    zqe::dbf::KeyExpr e;
    std::string err;
    ASSERT_TRUE(zqe::dbf::ParseCondition(c.condition, h, e, &err)) << c.condition << ": " << err;
    std::vector<DWORD> kept;
    for (DWORD n = 1; n <= h.count; n++)
      if (zqe::dbf::EvalCondition(e, h, record(n))) kept.push_back(n);
    EXPECT_EQ(kept, c.kept) << c.condition;
  }
  for (const char* bad :
       {"STATE =", "COLOUR = 'red'", "STATE = 'CA' .AND.", "NAME", "QTY $ 5", "(PAID", "DELETED(1)", ""}) {
    zqe::dbf::KeyExpr e;
    EXPECT_FALSE(zqe::dbf::ParseCondition(bad, h, e)) << bad;
  }
  // A logical field chooses in IIF by its letter, false for F and N.
  zqe::dbf::KeyExpr k;
  ASSERT_TRUE(zqe::dbf::ParseKey("IIF(PAID,'y','n')+NAME", h, k));
  std::string keys;
  for (DWORD n = 1; n <= h.count; n++) keys += zqe::dbf::EvalKey(k, h, record(n)).text.substr(0, 1);
  EXPECT_EQ(keys, "ynny");
}

// A tag with a FOR condition holds the records that meet it, is found out of date when
// another program changes one of them, and a condition this driver cannot read leaves its
// file as it stands.
TEST_F(Dbase, ATagWithAConditionIsWrittenReadAndLeftAlone) {
  ZqeIndexDesc big = ExprIdx("F.MDX", "BIG", "NAME");
  std::strcpy(big.keyCond, "QTY > 5");
  ASSERT_EQ(CreateD("F.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 8), Fld("QTY", ZQE_FLD_NUMBER, 0, 4, 0)}, {big}), ZQE_OK);
  hZqeCur c = OpenD("F.DBF");
  Rec r(c);
  const char* names[] = {"e", "d", "c", "b", "a"};
  const LONG qty[] = {1, 9, 3, 12, 6};
  for (int i = 0; i < 5; i++) {
    r.Clear();
    r.PutText(1, names[i]);
    r.Put<LONG>(2, qty[i]);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ZqeIndexDesc bad = ExprIdx("F.MDX", "ODD", "NAME");
  std::strcpy(bad.keyCond, "QTY >");
  EXPECT_EQ(ZqeAddIndex(db, c, nullptr, nullptr, &bad, nullptr), ZQE_INVALIDPARAM);
  ZqeCloseCursor(&c);
  auto tagRecords = [&](std::string* filter = nullptr) {
    std::vector<BYTE> b;
    EXPECT_TRUE(zqe::dbf::ReadWholeFile(dir + "/F.MDX", b));
    std::vector<zqe::dbf::Tag> tags;
    std::vector<std::vector<zqe::dbf::IndexEntry>> entries;
    EXPECT_EQ(zqe::dbf::ReadMdx(b.data(), b.size(), tags, &entries), ZQE_OK);
    std::vector<DWORD> got;
    if (tags.size() != 1) return got;
    if (filter) *filter = tags[0].filter;
    for (auto& e : entries[0]) got.push_back(e.record);
    return got;
  };
  std::string filter;
  EXPECT_EQ(tagRecords(&filter), (std::vector<DWORD>{5, 4, 2}));
  EXPECT_EQ(filter, "QTY > 5");
  auto maintained = [&] {
    hZqeCur m = OpenD("F.DBF");
    ZqeIndexDesc d;
    std::memset(&d, 0, sizeof d);
    EXPECT_EQ(ZqeGetIndexDesc(m, 1, &d), ZQE_OK);
    ZqeCloseCursor(&m);
    return WORD(d.maintained);
  };
  EXPECT_EQ(maintained(), 1);
  // A walk of the tag shows the records it holds, in its order; a count counts them; an edit
  // into or out of the condition adds or takes away its record.
  c = OpenD("F.DBF");
  ASSERT_EQ(ZqeSwitchToIndex(c, "F.MDX", "BIG", 0, 0), ZQE_OK);
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{5, 4, 2}));
  EXPECT_EQ(WalkIds(c, false), (std::vector<DWORD>{2, 4, 5}));
  DWORD count = 0;
  ASSERT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
  EXPECT_EQ(count, 3u);
  {
    Rec e(c);
    ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
    ASSERT_EQ(ZqeGetNextRecord(c, 0, e.data(), nullptr), ZQE_OK);  // record 5, "a"
    e.Put<LONG>(2, 2);
    ASSERT_EQ(ZqeModifyRecord(c, e.data(), 0), ZQE_OK);
    hZqeCur all = OpenD("F.DBF");
    Rec f(all);
    ASSERT_EQ(ZqeGetNextRecord(all, 0, f.data(), nullptr), ZQE_OK);  // record 1, "e"
    ASSERT_EQ(ZqeGetNextRecord(all, 0, f.data(), nullptr), ZQE_OK);  // record 2, "d"
    ASSERT_EQ(ZqeGetNextRecord(all, 0, f.data(), nullptr), ZQE_OK);  // record 3, "c"
    f.Put<LONG>(2, 7);
    ASSERT_EQ(ZqeModifyRecord(all, f.data(), 0), ZQE_OK);
    ZqeCloseCursor(&all);
  }
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{4, 3, 2}));
  ZqeCloseCursor(&c);
  // Put back as it was for the rest.
  c = OpenD("F.DBF");
  {
    Rec e(c);
    for (DWORD n : {3u, 5u}) {
      ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
      for (DWORD k = 0; k < n; k++) ASSERT_EQ(ZqeGetNextRecord(c, 0, e.data(), nullptr), ZQE_OK);
      e.Put<LONG>(2, n == 3 ? 3 : 6);
      ASSERT_EQ(ZqeModifyRecord(c, e.data(), 0), ZQE_OK);
    }
  }
  ZqeCloseCursor(&c);
  EXPECT_EQ(tagRecords(), (std::vector<DWORD>{5, 4, 2}));

  // Another program makes the first record meet the condition and leaves the tag.
  std::string t = ReadFile("F.DBF");
  size_t first = size_t(BYTE(t[8]) | BYTE(t[9]) << 8);
  t.replace(first + 1 + 8, 4, "  99");
  Write("F.DBF", t);
  EXPECT_EQ(maintained(), 0);
  c = OpenD("F.DBF");
  ASSERT_EQ(ZqeRegenIndexes(c), ZQE_OK);
  ZqeCloseCursor(&c);
  EXPECT_EQ(tagRecords(), (std::vector<DWORD>{5, 4, 2, 1}));
  EXPECT_EQ(maintained(), 1);
  // Seeks and ranges find only the records the condition keeps ("c" is not one).
  c = OpenD("F.DBF", "F.MDX", "BIG");
  {
    Rec k(c);
    auto seek = [&](const char* name, WORD chars = 0) {
      k.Clear();
      k.PutText(1, name);
      ZqeResult r = ZqeGetRecordForKey(c, 0, 1, chars, k.data(), k.data());
      if (r == ZQE_NOTFOUND) EXPECT_EQ(ZqeGetNextRecord(c, 0, k.data(), nullptr), ZQE_OK);
      sqlite3_int64 id;
      std::memcpy(&id, k.data() + k.buf.size() - 8, 8);
      return std::make_pair(r, DWORD(id));
    };
    EXPECT_EQ(seek("d"), std::make_pair(ZqeResult(ZQE_OK), DWORD(2)));
    EXPECT_EQ(seek("c"), std::make_pair(ZqeResult(ZQE_NOTFOUND), DWORD(2)));
    EXPECT_EQ(seek("dx", 1), std::make_pair(ZqeResult(ZQE_OK), DWORD(2)));  // its first character
    EXPECT_EQ(seek("dx"), std::make_pair(ZqeResult(ZQE_NOTFOUND), DWORD(1)));
    Rec lo(c), hi(c);
    lo.PutText(1, "b");
    hi.PutText(1, "d");
    ASSERT_EQ(ZqeSetRange(c, 0, 1, 0, lo.data(), 1, 1, 0, hi.data(), 1), ZQE_OK);
    EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{4, 2}));
  }
  ZqeCloseCursor(&c);

  // A condition of a form this driver does not read: the table opens, the tag is listed as
  // not maintained, and writes leave its keys as they stand; the other tags of its file are
  // kept, added and deleted as ever.
  std::string mdx = ReadFile("F.MDX");
  size_t at = mdx.find("QTY > 5");
  ASSERT_NE(at, std::string::npos);
  mdx.replace(at, 7, "QTY $ 5");
  Write("F.MDX", mdx);
  EXPECT_EQ(maintained(), 0);
  c = OpenD("F.DBF");
  Rec more(c);
  more.PutText(1, "f");
  more.Put<LONG>(2, 50);
  ASSERT_EQ(ZqeInsertRecord(c, 0, more.data()), ZQE_OK);
  EXPECT_TRUE(ReadFile("F.MDX") == mdx) << "the tag's keys were written again";
  ZqeIndexDesc other = ExprIdx("F.MDX", "OTHER", "NAME");
  ASSERT_EQ(ZqeAddIndex(db, c, nullptr, nullptr, &other, nullptr), ZQE_OK);
  more.PutText(1, "0");
  ASSERT_EQ(ZqeInsertRecord(c, 0, more.data()), ZQE_OK);
  auto both = [&] {
    std::vector<BYTE> b;
    EXPECT_TRUE(zqe::dbf::ReadWholeFile(dir + "/F.MDX", b));
    std::vector<zqe::dbf::Tag> tags;
    std::vector<std::vector<zqe::dbf::IndexEntry>> entries;
    EXPECT_EQ(zqe::dbf::ReadMdx(b.data(), b.size(), tags, &entries), ZQE_OK);
    std::vector<std::string> out;
    for (size_t i = 0; i < tags.size(); i++) {
      std::string line = tags[i].name + " " + tags[i].filter + ":";
      for (auto& e : entries[i]) line += " " + std::to_string(e.record);
      out.push_back(line);
    }
    return out;
  };
  EXPECT_EQ(both(), (std::vector<std::string>{"BIG QTY $ 5: 5 4 2 1", "OTHER : 7 5 4 3 2 1 6"}));
  {
    ZqeIndexDesc d;
    ASSERT_EQ(ZqeGetIndexDesc(c, 1, &d), ZQE_OK);
    EXPECT_EQ(WORD(d.maintained), 0);
    ASSERT_EQ(ZqeGetIndexDesc(c, 2, &d), ZQE_OK);
    EXPECT_EQ(WORD(d.maintained), 1);
  }
  ZqeCloseCursor(&c);
  EXPECT_EQ(maintained(), 0);
  c = OpenD("F.DBF");
  ASSERT_EQ(ZqeDeleteIndex(db, c, nullptr, nullptr, "F.MDX", "OTHER", 0), ZQE_OK);
  ZqeCloseCursor(&c);
  EXPECT_EQ(both(), (std::vector<std::string>{"BIG QTY $ 5: 5 4 2 1"}));
  // Nor is such a tag walked: it answers as not maintained, which regenerating cannot mend.
  c = OpenD("F.DBF", "F.MDX", "BIG", ZQE_INDEXNOTMAINT);
  c = OpenD("F.DBF");
  EXPECT_EQ(ZqeSwitchToIndex(c, "F.MDX", "BIG", 0, 0), ZQE_INDEXNOTMAINT);
  EXPECT_EQ(ZqeRegenIndexes(c), ZQE_OK);
  EXPECT_EQ(ZqeSwitchToIndex(c, "F.MDX", "BIG", 0, 0), ZQE_INDEXNOTMAINT);
  ZqeCloseCursor(&c);
  EXPECT_EQ(OpenAndRead("F.DBF"), ZQE_EOF);
}

}  // namespace dbase_test

