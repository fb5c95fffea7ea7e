// dBASE tables: files written here byte by byte open and read back field by field, damaged
// files answer "damaged", the engine's own files read back in another reader, index files
// hold the keys in the expression's order, deletes keep their flag until pack, and an
// append stopped by a kill leaves a whole file.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "dbf.h"
#include "testsupport/child.h"
#include "zqe_fixture.h"

namespace dbase_test {

using namespace zqetest;

void Put16(std::string& s, size_t at, unsigned v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char(v >> 8);
}
void Put32(std::string& s, size_t at, unsigned v) {
  for (int i = 0; i < 4; i++) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

struct F {
  const char* name;
  char type;
  int len, dec;
};

// A table file: header, descriptors, records ('*' first for a deleted one), end mark. At
// level 7 the language driver's name follows the header, the descriptors are 48 bytes with
// names of up to 31 characters, and field properties follow the terminator.
std::string DbfFile(BYTE version, const std::vector<F>& fields, const std::vector<std::string>& records, bool level7) {
  int rl = 1;
  for (auto& f : fields) rl += f.len;
  const size_t head = level7 ? 68 : 32, desc = level7 ? 48 : 32, type = level7 ? 32 : 11;
  const std::string props = level7 ? std::string(16, '\x01') : "";
  std::string s(head, '\0');
  s[0] = char(version);
  s[1] = char(126);
  s[2] = 12;
  s[3] = 15;
  Put32(s, 4, unsigned(records.size()));
  Put16(s, 8, unsigned(head + desc * fields.size() + 1 + props.size()));
  Put16(s, 10, unsigned(rl));
  s[29] = 0x03;
  if (level7) std::memcpy(&s[32], "DBWINUS0", 8);
  for (auto& f : fields) {
    std::string d(desc, '\0');
    std::memcpy(&d[0], f.name, std::strlen(f.name));
    d[type] = f.type;
    d[level7 ? type + 1 : 16] = char(f.len);
    d[level7 ? type + 2 : 17] = char(f.dec);
    s += d;
  }
  s += '\x0D';
  s += props;
  for (auto& r : records) {
    EXPECT_EQ(r.size(), size_t(rl)) << r;
    s += r;
  }
  return s + '\x1A';
}
std::string Dbf(BYTE version, const std::vector<F>& fields, const std::vector<std::string>& records) {
  return DbfFile(version, fields, records, false);
}

// A dBASE IV memo file of 512-byte blocks with the texts from block 1 on.
std::string Dbt(const std::vector<std::string>& memos) {
  std::string s(512, '\0');
  Put16(s, 20, 512);
  for (auto& m : memos) {
    std::string b = std::string("\xFF\xFF\x08\x00", 4) + std::string(4, '\0') + m;
    Put32(b, 4, unsigned(m.size() + 8));
    b.resize((b.size() + 511) / 512 * 512, '\0');
    s += b;
  }
  Put32(s, 0, unsigned(s.size() / 512));
  return s;
}

const std::vector<F> kEvery = {{"NAME", 'C', 10, 0},  {"QTY", 'N', 5, 0},  {"PRICE", 'N', 8, 2},
                               {"RATE", 'F', 10, 3},  {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0},
                               {"NOTES", 'M', 10, 0}, {"RAW", 'B', 10, 0}, {"PIC", 'G', 10, 0}};

class Dbase : public ZqeDir {
 protected:
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  hZqeCur OpenD(const char* name, const char* index = nullptr, const char* tag = nullptr, ZqeResult want = ZQE_OK) {
    hZqeCur c = 0;
    EXPECT_EQ(ZqeOpenTable(db, name, "DBASE", index, tag, 0, 0, 0, 2, 0, nullptr, &c), want) << name;
    return c;
  }
  ZqeResult OpenAndRead(const char* name) {
    hZqeCur c = 0;
    if (ZqeResult r = ZqeOpenTable(db, name, "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c)) return r;
    std::vector<BYTE> rec(4096);
    ZqeResult r;
    while ((r = ZqeGetNextRecord(c, 0, rec.data(), nullptr)) == ZQE_OK) {}
    ZqeCloseCursor(&c);
    return r;
  }
  std::string Blob(Rec& r, WORD field) {
    EXPECT_EQ(ZqeOpenBlob(r.cur, r.data(), field, ZQE_BLOB_READONLY), ZQE_OK);
    DWORD size = 0;
    EXPECT_EQ(ZqeGetBlobSize(r.cur, r.data(), field, &size), ZQE_OK);
    std::string out(size, '\0');
    DWORD got = 0;
    if (size) {
      EXPECT_EQ(ZqeGetBlob(r.cur, r.data(), field, 0, size, out.data(), &got), ZQE_OK);
    }
    EXPECT_EQ(ZqeFreeBlob(r.cur, r.data(), field), ZQE_OK);
    return out.substr(0, got);
  }
  ZqeResult CreateD(const char* name, std::vector<ZqeFieldDesc> fields, std::vector<ZqeIndexDesc> indexes = {}) {
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, name);
    std::strcpy(b.tableType, "DBASE");
    b.fieldCount = WORD(fields.size());
    b.fields = fields.data();
    b.indexCount = WORD(indexes.size());
    b.indexes = indexes.empty() ? nullptr : indexes.data();
    return ZqeCreateTable(db, 1, &b);
  }
};

ZqeIndexDesc ExprIdx(const char* file, const char* tag, const char* expr, bool unique = false, bool desc = false) {
  ZqeIndexDesc d;
  std::memset(&d, 0, sizeof d);
  std::strcpy(d.name, file);
  if (tag) std::strcpy(d.tagName, tag);
  std::strcpy(d.keyExp, expr);
  d.expIdx = 1;
  d.unique = unique;
  d.descending = desc;
  d.maintained = 1;
  return d;
}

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

// The keys of the records in the index's own order, as a sort of the expression gives them.
// The tags of an MDX file and each one's entries in file order.
void ReadTags(const std::string& path, std::vector<zqe::dbf::Tag>& tags,
              std::vector<std::vector<zqe::dbf::IndexEntry>>& entries) {
  std::vector<BYTE> b;
  ASSERT_TRUE(zqe::dbf::ReadWholeFile(path, b));
  ASSERT_EQ(zqe::dbf::ReadMdx(b.data(), b.size(), tags, &entries), ZQE_OK);
}

// The record numbers a cursor walks from one end to the other.
std::vector<DWORD> WalkIds(hZqeCur c, bool forward) {
  Rec w(c);
  std::vector<DWORD> out;
  EXPECT_EQ(forward ? ZqeSetToBegin(c) : ZqeSetToEnd(c), ZQE_OK);
  while ((forward ? ZqeGetNextRecord(c, 0, w.data(), nullptr) : ZqeGetPriorRecord(c, 0, w.data(), nullptr)) == ZQE_OK) {
    sqlite3_int64 id;
    std::memcpy(&id, w.data() + w.buf.size() - 8, 8);
    out.push_back(DWORD(id));
  }
  return out;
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

namespace dbase_test {

// The create statement names a dBASE table's unnamed primary index tag "PRIMARY" of the
// table's ".MDX", a named one by its name: both are tags of the production index, which the
// header flags, the index list names, and a cursor opens, walks and seeks through.
TEST_F(Dbase, ATagPrimaryOfTheTablesMdxIsItsProductionIndex) {
  auto fieldIdx = [](const char* tag, bool primary, std::vector<WORD> fields) {
    ZqeIndexDesc d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.name, "ORDERS.MDX");
    std::strcpy(d.tagName, tag);
    d.primary = primary;
    d.maintained = 1;
    d.keyFieldCount = WORD(fields.size());
    for (size_t k = 0; k < fields.size(); k++) d.keyFields[k] = fields[k];
    return d;
  };
  ASSERT_EQ(CreateD("ORDERS.DBF", {Fld("ID", ZQE_FLD_NUMBER, 0, 6, 0), Fld("NAME", ZQE_FLD_ALPHA, 0, 10)},
                    {fieldIdx("PRIMARY", true, {1}), fieldIdx("BYNAME", false, {2, 1})}),
            ZQE_OK);
  EXPECT_EQ(BYTE(ReadFile("ORDERS.DBF")[28]), 1);  // the production index flag
  hZqeCur c = OpenD("ORDERS.DBF");
  Rec r(c);
  const int ids[] = {30, 10, 20};
  const char* names[] = {"b", "c", "a"};
  for (int i = 0; i < 3; i++) {
    r.Clear();
    r.Put<LONG>(1, ids[i]);
    r.PutText(2, names[i]);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ZqeCloseCursor(&c);
  std::vector<zqe::dbf::Tag> tags;
  std::vector<std::vector<zqe::dbf::IndexEntry>> entries;
  ASSERT_NO_FATAL_FAILURE(ReadTags(dir + "/ORDERS.MDX", tags, entries));
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].name, "PRIMARY");
  EXPECT_EQ(tags[0].expr, "ID");
  EXPECT_TRUE(tags[0].unique);
  EXPECT_EQ(tags[1].name, "BYNAME");
  EXPECT_EQ(tags[1].expr, "NAME+STR(ID,6,0)");
  std::vector<DWORD> got;
  for (auto& e : entries[0]) got.push_back(e.record);
  EXPECT_EQ(got, (std::vector<DWORD>{2, 3, 1}));
  // The index list names the file and the tag.
  c = OpenD("ORDERS.DBF", "ORDERS.MDX", "PRIMARY");
  ZqeIndexDesc d;
  ASSERT_EQ(ZqeGetIndexDesc(c, 0, &d), ZQE_OK);
  EXPECT_STREQ(d.name, "ORDERS.MDX");
  EXPECT_STREQ(d.tagName, "PRIMARY");
  EXPECT_EQ(WORD(d.unique), 1);
  EXPECT_EQ(WORD(d.maintained), 1);
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{2, 3, 1}));
  Rec k(c);
  k.Put<LONG>(1, 20);
  ASSERT_EQ(ZqeGetRecordForKey(c, 0, 1, 0, k.data(), k.data()), ZQE_OK);
  EXPECT_EQ(k.Get<LONG>(1), 20);
  EXPECT_EQ(k.Text(2), "a");
  ASSERT_EQ(ZqeSwitchToIndex(c, "ORDERS.MDX", "BYNAME", 0, 0), ZQE_OK);
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{3, 1, 2}));
  // A second tag of the same name in the file is refused.
  ZqeIndexDesc again = fieldIdx("primary", false, {2});
  EXPECT_EQ(ZqeAddIndex(db, c, nullptr, nullptr, &again, nullptr), ZQE_INDEXEXISTS);
  ZqeCloseCursor(&c);
}

}  // namespace dbase_test

namespace dbase_test {

// A numeric tag of a production index keeps its keys in the 12-byte BCD form other programs
// read (digits before the point plus 0x34, digit count times 4 with the sign bit, packed
// digits); the keys read back as the numbers, in order, and the tag is current.
TEST_F(Dbase, NumericTagsOfAnMdxKeepBcdKeys) {
  ASSERT_EQ(CreateD("N.DBF", {Fld("QTY", ZQE_FLD_NUMBER, 0, 10, 3)}, {ExprIdx("N.MDX", "BYQTY", "QTY")}), ZQE_OK);
  hZqeCur c = OpenD("N.DBF");
  Rec r(c);
  const double values[] = {123.45, -2.5, 0, 1, 0.001, 10, -300};
  for (double v : values) {
    r.Clear();
    r.Put<double>(1, v);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ZqeCloseCursor(&c);
  std::string mdx = ReadFile("N.MDX");
  struct {
    double v;
    std::string bytes;
  } cases[] = {
      {123.45, std::string("\x37\x14\x12\x34\x50", 5)}, {-2.5, std::string("\x35\x88\x25\x00", 4)},
      {0, std::string("\x35\x04\x00\x00", 4)},            {1, std::string("\x35\x04\x10\x00", 4)},
      {0.001, std::string("\x32\x04\x10\x00", 4)},        {10, std::string("\x36\x04\x10\x00", 4)},
      {-300, std::string("\x37\x84\x30\x00", 4)},
  };
  for (auto& k : cases) EXPECT_NE(mdx.find(k.bytes + std::string(12 - k.bytes.size(), '\0')), std::string::npos) << k.v;
  std::vector<BYTE> b(mdx.begin(), mdx.end());
  std::vector<zqe::dbf::Tag> tags;
  std::vector<std::vector<zqe::dbf::IndexEntry>> entries;
  ASSERT_EQ(zqe::dbf::ReadMdx(b.data(), b.size(), tags, &entries), ZQE_OK);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].keyType, 'N');
  EXPECT_EQ(tags[0].keyLength, 12);
  std::vector<double> got;
  for (auto& e : entries[0]) got.push_back(e.key.number);
  EXPECT_EQ(got, (std::vector<double>{-300, -2.5, 0, 0.001, 1, 10, 123.45}));
  c = OpenD("N.DBF");
  ZqeIndexDesc d;
  ASSERT_EQ(ZqeGetIndexDesc(c, 1, &d), ZQE_OK);
  EXPECT_EQ(WORD(d.maintained), 1);
  ZqeCloseCursor(&c);
}

}  // namespace dbase_test

namespace dbase_test {

TEST_F(Dbase, ALevel7TableReadsBackFieldByField) {
  Write("L7.DBF", DbfFile(0x04, {{"CUSTOMER_FULL_NAME", 'C', 8, 0}, {"AMOUNT", 'N', 7, 2}, {"SINCE", 'D', 8, 0}, {"OK", 'L', 1, 0}},
                          {" Ada       12.5019991231T", "*Bob       -1.00        F", " Cy             20240229?"}, true));
  hZqeCur c = OpenD("L7.DBF");
  ASSERT_TRUE(c);
  ZqeFieldDesc fd[4];
  ASSERT_EQ(ZqeGetFieldDescs(c, fd), ZQE_OK);
  EXPECT_STREQ(fd[0].name, "CUSTOMER_FULL_NAME");
  Rec r(c);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Text(1), "Ada");
  EXPECT_DOUBLE_EQ(r.Get<double>(2), 12.5);
  LONG day = 0;
  ASSERT_EQ(ZqeDateEncode(12, 31, 1999, &day), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(3), day);
  EXPECT_EQ(r.Get<WORD>(4), 1);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);  // the deleted one is left out
  EXPECT_EQ(r.Text(1), "Cy");
  EXPECT_TRUE(r.IsBlank(2));
  ASSERT_EQ(ZqeDateEncode(2, 29, 2024, &day), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(3), day);
  EXPECT_TRUE(r.IsBlank(4));
  EXPECT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_EOF);
  // An edit writes the record in place and leaves the descriptors as they were.
  std::string before = ReadFile("L7.DBF");
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  r.Put<double>(2, 7.25);
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_OK);
  ZqeCloseCursor(&c);
  std::string after = ReadFile("L7.DBF");
  size_t hl = 68 + 48 * 4 + 1 + 16;
  EXPECT_EQ(after.substr(4, hl - 4), before.substr(4, hl - 4));
  EXPECT_EQ(after.substr(hl, 25), " Ada        7.2519991231T");
  // A level-7 header whose descriptors do not fit is damaged.
  std::string bad = before;
  bad[68 + 32] = 'X';
  Write("BAD7.DBF", bad);
  EXPECT_EQ(OpenAndRead("BAD7.DBF"), ZQE_NOTATABLE);
}

}  // namespace dbase_test

namespace dbase_test {

// A restructure writes the dBASE table again in its new form: values, memos and deleted
// flags carried, tags written again and maintained; one that cannot be made leaves the old
// files as they were.
TEST_F(Dbase, ARestructureWritesTheTableAgainInItsNewForm) {
  auto exists = [&](const char* name) { return std::ifstream(dir + "/" + name).good(); };
  ZqeIndexDesc code = ExprIdx("R.MDX", "CODE", "UPPER(NAME)+STR(QTY,4)");
  ASSERT_EQ(CreateD("R.DBF",
                    {Fld("NAME", ZQE_FLD_ALPHA, 0, 6), Fld("QTY", ZQE_FLD_NUMBER, 0, 4, 0), Fld("NOTES", ZQE_FLD_BLOB, ZQE_SUB_MEMO)},
                    {ExprIdx("R.MDX", "BYNAME", "NAME"), code}),
            ZQE_OK);
  hZqeCur c = OpenD("R.DBF");
  Rec r(c);
  const char* names[] = {"cy", "ada", "bob"};
  for (int i = 0; i < 3; i++) {
    r.Clear();
    r.PutText(1, names[i]);
    r.Put<SHORT>(2, SHORT(10 * (i + 1)));
    if (i == 0) {
      ASSERT_EQ(ZqeOpenBlob(c, r.data(), 3, ZQE_BLOB_READWRITE), ZQE_OK);
      ASSERT_EQ(ZqePutBlob(c, r.data(), 3, 0, 9, "a note of"), ZQE_OK);
    }
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    if (i == 0) ZqeFreeBlob(c, r.data(), 3);
  }
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeDeleteRecord(c, nullptr), ZQE_OK);  // "ada"
  ZqeCloseCursor(&c);

  auto restructure = [&](std::vector<ZqeFieldDesc> fields, std::vector<DWORD> ops) {
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "R.DBF");
    std::strcpy(b.tableType, "DBASE");
    b.fieldCount = WORD(fields.size());
    b.fields = fields.data();
    b.fieldOps = ops.data();
    return ZqeDoRestructure(db, 1, &b, nullptr, nullptr, nullptr, 0);
  };
  auto from = [](ZqeFieldDesc d, WORD n) {
    d.fieldNum = n;
    return d;
  };
  // NAME widened, QTY given a decimal, a date added, the memo kept.
  ASSERT_EQ(restructure({from(Fld("NAME", ZQE_FLD_ALPHA, 0, 12), 1), from(Fld("QTY", ZQE_FLD_NUMBER, 0, 7, 1), 2),
                         Fld("BORN", ZQE_FLD_DATE), from(Fld("NOTES", ZQE_FLD_BLOB, ZQE_SUB_MEMO), 3)},
                        {ZQE_CR_MODIFY, ZQE_CR_MODIFY, ZQE_CR_ADD, ZQE_CR_NOOP}),
            ZQE_OK);
  EXPECT_FALSE(exists("R~.DBF") || exists("R~.MDX") || exists("R~.DBT"));
  std::string file = ReadFile("R.DBF");
  ASSERT_GT(file.size(), size_t(32 + 4 * 32 + 1));
  size_t hl = 32 + 4 * 32 + 1;
  EXPECT_EQ(file.substr(hl, 1 + 12 + 7 + 8), " cy          " "   10.0" "        ");
  EXPECT_EQ(file.substr(hl + 38, 1 + 12 + 7), "*ada         " "   20.0");  // still deleted
  c = OpenD("R.DBF", "R.MDX", "BYNAME");
  Rec w(c);
  ZqeIndexDesc d;
  for (WORD x = 1; x <= 2; x++) {
    ASSERT_EQ(ZqeGetIndexDesc(c, x, &d), ZQE_OK);
    EXPECT_EQ(WORD(d.maintained), 1) << x;
  }
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{3, 1}));
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, w.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, w.data(), nullptr), ZQE_OK);
  EXPECT_EQ(w.Text(1), "cy");
  EXPECT_DOUBLE_EQ(w.Get<double>(2), 10);
  EXPECT_TRUE(w.IsBlank(3));
  EXPECT_EQ(Blob(w, 4), "a note of");
  ASSERT_EQ(ZqeSwitchToIndex(c, "R.MDX", "CODE", 0, 0), ZQE_OK);
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{3, 1}));
  ZqeCloseCursor(&c);
  // A field name no dBASE table can hold: refused, and nothing changes.
  std::string before = ReadFile("R.DBF"), mdx = ReadFile("R.MDX");
  EXPECT_EQ(restructure({from(Fld("NAME_TOO_LONG", ZQE_FLD_ALPHA, 0, 12), 1)}, {ZQE_CR_MODIFY}), ZQE_INVALIDPARAM);
  EXPECT_TRUE(ReadFile("R.DBF") == before);
  EXPECT_TRUE(ReadFile("R.MDX") == mdx);
  // Dropping QTY drops the tag over it, as for native tables; the other tag stays.
  ASSERT_EQ(restructure({from(Fld("NAME", ZQE_FLD_ALPHA, 0, 12), 1), from(Fld("QTY", ZQE_FLD_NUMBER, 0, 7, 1), 2)},
                        {ZQE_CR_NOOP, ZQE_CR_DROP}),
            ZQE_OK);
  c = OpenD("R.DBF", "R.MDX", "BYNAME");
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{3, 1}));
  EXPECT_EQ(ZqeSwitchToIndex(c, "R.MDX", "CODE", 0, 0), ZQE_INDEXNOTFOUND);
  ZqeCloseCursor(&c);
  EXPECT_FALSE(exists("R~.DBF"));
}

}  // namespace dbase_test

namespace dbase_test {

// A dBASE table is its family of files: the engine copies, renames and deletes the table file
// with its memo file, its production index, the single index of its own name and its view
// settings, and the copy is a dBASE table that reads back (before, the copy was written as
// another kind of file that no program opened). The index files name their table.
TEST_F(Dbase, ACopyRenameAndDeleteCarryTheWholeFamily) {
  ASSERT_EQ(CreateD("ORDERS.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 10), Fld("NOTES", ZQE_FLD_BLOB, ZQE_SUB_MEMO)},
                    {ExprIdx("ORDERS.MDX", "BYNAME", "UPPER(NAME)", false, true), ExprIdx("ORDERS.NDX", nullptr, "NAME")}),
            ZQE_OK);
  Write("ORDERS.TVF", "view settings");
  Write("ORDERSX.DBT", "another table's memo");
  hZqeCur c = OpenD("ORDERS.DBF");
  Rec r(c);
  const char* names[] = {"bob", "Ann", "cy"};
  for (const char* n : names) {
    r.Clear();
    r.PutText(1, n);
    ASSERT_EQ(ZqeOpenBlob(c, r.data(), 2, ZQE_BLOB_READWRITE), ZQE_OK);
    std::string memo = std::string("memo of ") + n;
    ASSERT_EQ(ZqePutBlob(c, r.data(), 2, 0, DWORD(memo.size()), memo.data()), ZQE_OK);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    ZqeFreeBlob(c, r.data(), 2);
  }
  // Copied while a cursor has it open: the index files are brought up to date first.
  ASSERT_EQ(ZqeCopyTable(db, 0, "ORDERS.DBF", "DBASE", "COPY.DBF"), ZQE_OK);
  ZqeCloseCursor(&c);
  EXPECT_TRUE(ReadFile("COPY.DBF") == ReadFile("ORDERS.DBF"));
  EXPECT_TRUE(ReadFile("COPY.DBT") == ReadFile("ORDERS.DBT"));
  EXPECT_EQ(ReadFile("COPY.TVF"), "view settings");
  EXPECT_FALSE(Exists("COPYX.DBT"));
  auto checkTable = [&](const char* table, const char* mdx, const char* ndx, const char* stem) {
    SCOPED_TRACE(table);
    hZqeCur k = OpenD(table, mdx, "BYNAME");
    EXPECT_EQ(WalkIds(k, true), (std::vector<DWORD>{3, 1, 2}));
    ZqeIndexDesc d;
    ASSERT_EQ(ZqeGetIndexDesc(k, 0, &d), ZQE_OK);
    EXPECT_EQ(WORD(d.maintained), 1);
    ASSERT_EQ(ZqeSetToBegin(k), ZQE_OK);
    Rec w(k);
    ASSERT_EQ(ZqeGetNextRecord(k, 0, w.data(), nullptr), ZQE_OK);
    EXPECT_EQ(w.Text(1), "cy");
    EXPECT_EQ(Blob(w, 2), "memo of cy");
    ZqeCloseCursor(&k);
    k = OpenD(table, ndx);
    EXPECT_EQ(WalkIds(k, true), (std::vector<DWORD>{2, 1, 3}));
    ZqeCloseCursor(&k);
    std::string m = ReadFile(mdx);
    ASSERT_GE(m.size(), 20u);
    EXPECT_EQ(std::string(m.c_str() + 4), stem);  // the table's name in the production index
  };
  checkTable("COPY.DBF", "COPY.MDX", "COPY.NDX", "COPY");
  checkTable("ORDERS.DBF", "ORDERS.MDX", "ORDERS.NDX", "ORDERS");
  // A copy over a table replaces its family: a member the source lacks goes.
  ASSERT_EQ(CreateD("PLAIN.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 10)}), ZQE_OK);
  EXPECT_EQ(ZqeCopyTable(db, 0, "PLAIN.DBF", "DBASE", "COPY.DBF"), ZQE_FILEEXISTS);
  ASSERT_EQ(ZqeCopyTable(db, 1, "PLAIN.DBF", "DBASE", "COPY.DBF"), ZQE_OK);
  EXPECT_TRUE(ReadFile("COPY.DBF") == ReadFile("PLAIN.DBF"));
  for (const char* gone : {"COPY.DBT", "COPY.MDX", "COPY.NDX", "COPY.TVF"}) EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_EQ(OpenAndRead("COPY.DBF"), ZQE_EOF);
  // Rename: every member follows, or none moves when one would land on a file.
  Write("NEW.NDX", "in the way");
  EXPECT_EQ(ZqeRenameTable(db, "ORDERS.DBF", "DBASE", "NEW.DBF"), ZQE_FILEEXISTS);
  EXPECT_TRUE(Exists("ORDERS.DBF") && Exists("ORDERS.MDX") && !Exists("NEW.DBF"));
  unlink((dir + "/NEW.NDX").c_str());
  ASSERT_EQ(ZqeRenameTable(db, "ORDERS.DBF", "DBASE", "NEW.DBF"), ZQE_OK);
  for (const char* gone : {"ORDERS.DBF", "ORDERS.DBT", "ORDERS.MDX", "ORDERS.NDX", "ORDERS.TVF"})
    EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_EQ(ReadFile("NEW.TVF"), "view settings");
  checkTable("NEW.DBF", "NEW.MDX", "NEW.NDX", "NEW");
  // Delete: the whole family goes; another table's file of a longer name stays.
  ASSERT_EQ(ZqeDeleteTable(db, "NEW.DBF", "DBASE"), ZQE_OK);
  for (const char* gone : {"NEW.DBF", "NEW.DBT", "NEW.MDX", "NEW.NDX", "NEW.TVF"}) EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_TRUE(Exists("ORDERSX.DBT"));
}

}  // namespace dbase_test

namespace dbase_test {

// A memo read from a record that another program changed meanwhile is answered 13058 when it
// is let go, so that the caller reads the record again and the memo with it; a memo read from
// the record as it stands is let go with no complaint.
TEST_F(Dbase, AMemoReadFromARecordChangedMeanwhileAsksForARereading) {
  ASSERT_EQ(CreateD("M.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 4), Fld("NOTES", ZQE_FLD_BLOB, ZQE_SUB_MEMO)}), ZQE_OK);
  hZqeCur c = OpenD("M.DBF");
  Rec r(c);
  r.PutText(1, "old");
  ASSERT_EQ(ZqeOpenBlob(c, r.data(), 2, ZQE_BLOB_READWRITE), ZQE_OK);
  ASSERT_EQ(ZqePutBlob(c, r.data(), 2, 0, 4, "memo"), ZQE_OK);
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  ZqeFreeBlob(c, r.data(), 2);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenBlob(c, r.data(), 2, ZQE_BLOB_READONLY), ZQE_OK);
  // Another program changes the record's name in the file.
  std::string t = ReadFile("M.DBF");
  const size_t at = BYTE(t[8]) | (BYTE(t[9]) << 8);
  t.replace(at + 1, 4, "new ");
  Write("M.DBF", t);
  char got[8] = {};
  DWORD n = 0;
  ASSERT_EQ(ZqeGetBlob(c, r.data(), 2, 0, 4, got, &n), ZQE_OK);
  EXPECT_EQ(ZqeFreeBlob(c, r.data(), 2), 13058);
  ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Text(1), "new");
  EXPECT_EQ(Blob(r, 2), "memo");
  ZqeCloseCursor(&c);
}

}  // namespace dbase_test

namespace dbase_test {

// Batch moves between native and dBASE tables: appends either way, and copies that make a
// native table from a dBASE one (its deleted records left out) and a dBASE table, in the
// files other programs read, from a native one.
TEST_F(Dbase, BatchMovesCarryRecordsBetweenNativeAndDbaseTables) {
  const std::vector<ZqeFieldDesc> fields = {Fld("ID", ZQE_FLD_LONG, 0, 9, 0), Fld("NAME", ZQE_FLD_ALPHA, 0, 8),
                                            Fld("NOTE", ZQE_FLD_BLOB, ZQE_SUB_MEMO)};
  ASSERT_EQ(Create("N", fields, {Idx(nullptr, {1})}), ZQE_OK);
  hZqeCur c = Open("N");
  {
    Rec r(c);
    for (LONG i = 1; i <= 3; i++) {
      r.Clear();
      r.Put<LONG>(1, i);
      r.PutText(2, std::string(1, char('a' + i - 1)).c_str());
      if (i != 2) {
        ASSERT_EQ(ZqeOpenBlob(c, r.data(), 3, ZQE_BLOB_READWRITE), ZQE_OK);
        std::string memo = "memo " + std::to_string(i);
        ASSERT_EQ(ZqePutBlob(c, r.data(), 3, 0, DWORD(memo.size()), memo.data()), ZQE_OK);
      }
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
      if (i != 2) ZqeFreeBlob(c, r.data(), 3);
    }
  }
  ZqeCloseCursor(&c);
  auto rows = [&](hZqeCur cur) {
    std::vector<std::string> out;
    Rec r(cur);
    while (ZqeGetNextRecord(cur, 0, r.data(), nullptr) == ZQE_OK)
      out.push_back(std::to_string(r.Get<LONG>(1)) + "|" + r.Text(2) + "|" + Blob(r, 3));
    ZqeCloseCursor(&cur);
    return out;
  };
  auto desc = [&](const char* name, const char* type) {
    ZqeBatTblDesc d;
    std::memset(&d, 0, sizeof d);
    d.db = db;
    std::strcpy(d.tableName, name);
    std::strcpy(d.tableType, type);
    return d;
  };
  auto move = [&](const ZqeBatTblDesc& from, const ZqeBatTblDesc& to, WORD mode) {
    DWORD problems = 0, keyViols = 0, changed = 0;
    return ZqeBatchMove(&from, 0, &to, 0, mode, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, &problems,
                        &keyViols, &changed, 0, 0, nullptr, 1);
  };
  const ZqeBatTblDesc native = desc("N.DB", "VANDREL"), copied = desc("C.DBF", "DBASE");
  const std::vector<std::string> three = {"1|a|memo 1", "2|b|", "3|c|memo 3"};

  // A copy into a dBASE table writes its files; its memos are in its memo file.
  ASSERT_EQ(move(native, copied, ZQE_BAT_COPY), ZQE_OK);
  ASSERT_TRUE(Exists("C.DBF") && Exists("C.DBT"));
  EXPECT_EQ(BYTE(ReadFile("C.DBF")[0]), 0x83);
  EXPECT_EQ(rows(OpenD("C.DBF")), three);
  if (system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") == 0) {
    std::string cmd =
        "/usr/bin/python3 -c \"import dbfread,sys\nfor r in dbfread.DBF(sys.argv[1]):"
        "\n print('|'.join(str(v) for v in r.values()))\" '" +
        dir + "/C.DBF' > '" + dir + "/out.txt'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    EXPECT_EQ(ReadFile("out.txt"), "1|a|memo 1\n2|b|None\n3|c|memo 3\n");
  }
  // A record deleted there stays behind in a copy to a native table.
  c = OpenD("C.DBF");
  {
    Rec r(c);
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    ASSERT_EQ(ZqeDeleteRecord(c, r.data()), ZQE_OK);
  }
  ZqeCloseCursor(&c);
  ASSERT_EQ(move(copied, desc("B.DB", "VANDREL"), ZQE_BAT_COPY), ZQE_OK);
  EXPECT_EQ(rows(Open("B")), (std::vector<std::string>{"1|a|memo 1", "3|c|memo 3"}));
  // Appends either way.
  ASSERT_EQ(move(copied, native, ZQE_BAT_APPEND), ZQE_OK);  // key violations stay out
  ASSERT_EQ(move(native, copied, ZQE_BAT_APPEND), ZQE_OK);
  EXPECT_EQ(rows(OpenD("C.DBF")),
            (std::vector<std::string>{"1|a|memo 1", "3|c|memo 3", "1|a|memo 1", "2|b|", "3|c|memo 3"}));
  EXPECT_EQ(OpenAndRead("C.DBF"), ZQE_EOF);
  // Updates and subtractions find a dBASE table's records through its tag.
  ASSERT_EQ(CreateD("K.DBF", fields, {ExprIdx("K.MDX", "ID", "ID")}), ZQE_OK);
  const ZqeBatTblDesc keyed = desc("K.DBF", "DBASE");
  ASSERT_EQ(move(native, keyed, ZQE_BAT_APPEND), ZQE_OK);
  c = Open("N");
  {
    Rec r(c);
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    r.PutText(2, "z");
    ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
  }
  ZqeCloseCursor(&c);
  auto keyedMove = [&](WORD mode) {
    DWORD problems = 0, keyViols = 0, changed = 0;
    return ZqeBatchMove(&native, 0, &keyed, 0, mode, 0, nullptr, "K.MDX", "ID", 0, nullptr, nullptr, nullptr, &problems,
                        &keyViols, &changed, 0, 0, nullptr, 1);
  };
  ASSERT_EQ(keyedMove(ZQE_BAT_UPDATE), ZQE_OK);
  EXPECT_EQ(rows(OpenD("K.DBF")), (std::vector<std::string>{"1|z|memo 1", "2|b|", "3|c|memo 3"}));
  ASSERT_EQ(keyedMove(ZQE_BAT_SUBTRACT), ZQE_OK);
  EXPECT_TRUE(rows(OpenD("K.DBF")).empty());
}

// A copy into a dBASE table carries its source's indexes: a native table's keys as tags of
// the copy's production index (one whose name no tag can have left out), a dBASE table's tags,
// conditions and own .ndx as they are, under the copy's name.
TEST_F(Dbase, ACopyIntoADbaseTableCarriesItsIndexes) {
  ASSERT_EQ(Create("N", {Fld("ID", ZQE_FLD_LONG, 0, 9, 0), Fld("NAME", ZQE_FLD_ALPHA, 0, 8)},
                   {Idx(nullptr, {1}), Idx("ByName", {2}, false, true), Idx("ALongIndexName", {2})}),
            ZQE_OK);
  hZqeCur c = Open("N");
  {
    Rec r(c);
    const LONG ids[] = {3, 1, 2};
    const char* names[] = {"b", "C", "a"};
    for (int i = 0; i < 3; i++) {
      r.Clear();
      r.Put<LONG>(1, ids[i]);
      r.PutText(2, names[i]);
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
  }
  ZqeCloseCursor(&c);
  auto desc = [&](const char* name, const char* type) {
    ZqeBatTblDesc d;
    std::memset(&d, 0, sizeof d);
    d.db = db;
    std::strcpy(d.tableName, name);
    std::strcpy(d.tableType, type);
    return d;
  };
  auto copy = [&](const ZqeBatTblDesc& from, const ZqeBatTblDesc& to) {
    DWORD problems = 0, keyViols = 0, changed = 0;
    return ZqeBatchMove(&from, 0, &to, 0, ZQE_BAT_COPY, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                        &problems, &keyViols, &changed, 0, 0, nullptr, 1);
  };
  // Each tag: name, expression, condition, flags, then its records in order.
  auto tagLines = [&](const char* file) {
    std::vector<zqe::dbf::Tag> tags;
    std::vector<std::vector<zqe::dbf::IndexEntry>> entries;
    std::vector<std::string> out;
    ReadTags(dir + "/" + file, tags, entries);
    for (size_t i = 0; i < tags.size(); i++) {
      std::string line = tags[i].name + " " + tags[i].expr + " [" + tags[i].filter + "]" +
                         (tags[i].unique ? " unique" : "") + (tags[i].descending ? " descending" : "") + ":";
      for (auto& e : entries[i]) line += " " + std::to_string(e.record);
      out.push_back(line);
    }
    return out;
  };
  ASSERT_EQ(copy(desc("N.DB", "VANDREL"), desc("C.DBF", "DBASE")), ZQE_OK);
  EXPECT_EQ(tagLines("C.MDX"), (std::vector<std::string>{"PRIMARY ID [] unique: 2 3 1", "BYNAME UPPER(NAME) []: 3 1 2"}));
  EXPECT_EQ(BYTE(ReadFile("C.DBF")[28]), 1);
  c = OpenD("C.DBF", "C.MDX", "BYNAME");
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{3, 1, 2}));
  ZqeCloseCursor(&c);

  ZqeIndexDesc big = ExprIdx("S.MDX", "BIG", "NAME");
  std::strcpy(big.keyCond, "QTY > 5");
  ASSERT_EQ(CreateD("S.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 8), Fld("QTY", ZQE_FLD_NUMBER, 0, 4, 0)},
                    {ExprIdx("S.MDX", "BYQTY", "QTY", false, true), big, ExprIdx("S.NDX", nullptr, "UPPER(NAME)")}),
            ZQE_OK);
  c = OpenD("S.DBF");
  {
    Rec r(c);
    const char* names[] = {"x", "Y", "w"};
    const LONG qty[] = {9, 2, 7};
    for (int i = 0; i < 3; i++) {
      r.Clear();
      r.PutText(1, names[i]);
      r.Put<LONG>(2, qty[i]);
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
  }
  ZqeCloseCursor(&c);
  ASSERT_EQ(copy(desc("S.DBF", "DBASE"), desc("T2.DBF", "DBASE")), ZQE_OK);
  const std::vector<std::string> want = {"BYQTY QTY [] descending: 1 3 2", "BIG NAME [QTY > 5]: 3 1"};
  EXPECT_EQ(tagLines("S.MDX"), want);
  EXPECT_EQ(tagLines("T2.MDX"), want);
  EXPECT_EQ(ReadFile("T2.MDX").substr(4, 3), std::string("T2\0", 3));  // it names its table
  std::vector<BYTE> b;
  ASSERT_TRUE(zqe::dbf::ReadWholeFile(dir + "/T2.NDX", b));
  zqe::dbf::Tag tag;
  std::vector<zqe::dbf::IndexEntry> keys;
  ASSERT_EQ(zqe::dbf::ReadNdx(b.data(), b.size(), tag, &keys), ZQE_OK);
  EXPECT_EQ(tag.expr, "UPPER(NAME)");
  std::vector<DWORD> got;
  for (auto& e : keys) got.push_back(e.record);
  EXPECT_EQ(got, (std::vector<DWORD>{3, 1, 2}));
  c = OpenD("T2.DBF");
  for (WORD i = 1; i <= 3; i++) {
    ZqeIndexDesc d;
    ASSERT_EQ(ZqeGetIndexDesc(c, i, &d), ZQE_OK);
    EXPECT_EQ(WORD(d.maintained), 1) << i;
  }
  ZqeCloseCursor(&c);
  EXPECT_FALSE(Exists("T2.DBF.mdx") || Exists("T2.DBF.ndx") || Exists("T2.DBF.bm"));
}

// The list of a table's fields: physical, each dBASE field its letter's number with the file's
// width and decimals; logical, the engine's types as a cursor gives them.
TEST_F(Dbase, TheFieldListGivesTheFilesTypesWidthsAndDecimals) {
  ASSERT_EQ(CreateD("L.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 12), Fld("PAY", ZQE_FLD_NUMBER, 0, 9, 2),
                              Fld("BORN", ZQE_FLD_DATE), Fld("NOTES", ZQE_FLD_BLOB, ZQE_SUB_MEMO)}),
            ZQE_OK);
  auto list = [&](const char* name, WORD physical, std::vector<ZqeFieldDesc>* out) {
    hZqeCur l = 0;
    ZqeResult r = ZqeOpenFieldList(db, name, "DBASE", physical, &l);
    if (r) return r;
    ZqeFieldDesc d;
    while (ZqeGetNextRecord(l, 0, reinterpret_cast<BYTE*>(&d), nullptr) == ZQE_OK) out->push_back(d);
    ZqeCloseCursor(&l);
    return ZqeResult(ZQE_OK);
  };
  std::vector<ZqeFieldDesc> phys, logical;
  ASSERT_EQ(list("L", 1, &phys), ZQE_OK);  // without its extension: the .DBF file
  ASSERT_EQ(list("L.DBF", 0, &logical), ZQE_OK);
  ASSERT_EQ(phys.size(), 4u);
  ASSERT_EQ(logical.size(), 4u);
  const struct {
    WORD type;
    SHORT width, decimals;
  } want[] = {{1, 12, 0}, {2, 9, 2}, {4, 8, 0}, {6, 10, 0}};  // C, N, D, M
  for (size_t i = 0; i < 4; i++) {
    EXPECT_EQ(phys[i].type, want[i].type) << i;
    EXPECT_EQ(phys[i].units1, want[i].width) << i;
    EXPECT_EQ(phys[i].units2, want[i].decimals) << i;
    EXPECT_STREQ(phys[i].name, logical[i].name);
  }
  EXPECT_EQ(logical[1].type, ZQE_FLD_NUMBER);
  EXPECT_EQ(logical[3].type, ZQE_FLD_BLOB);
  // A cursor's descriptors: untranslated, the file's; translated, the engine's types.
  for (WORD mode : {0, 2}) {
    hZqeCur c = 0;
    ASSERT_EQ(ZqeOpenTable(db, "L.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, mode, 0, nullptr, &c), ZQE_OK);
    ZqeFieldDesc got[4];
    ASSERT_EQ(ZqeGetFieldDescs(c, got), ZQE_OK);
    ZqeCloseCursor(&c);
    const std::vector<ZqeFieldDesc>& same = mode == 0 ? phys : logical;
    for (size_t i = 0; i < 4; i++) {
      EXPECT_EQ(got[i].type, same[i].type) << mode << " " << i;
      EXPECT_EQ(got[i].units1, same[i].units1) << mode << " " << i;
      EXPECT_EQ(got[i].units2, same[i].units2) << mode << " " << i;
    }
  }
  std::vector<ZqeFieldDesc> none;
  EXPECT_EQ(list("NOSUCH.DBF", 1, &none), ZQE_NOSUCHTABLE);
  EXPECT_EQ(ZqeOpenFieldList(db, "L.DBF", "DBASE", 1, nullptr), ZQE_INVALIDPARAM);
}

}  // namespace dbase_test
