// The index files of a dBASE table follow every write while the table stays open: after
// appends, edits, deletes, a batch and transactions, a walk of the pages written here
// from the format finds each tag's records in the order of a sort of the records, every key
// of an inner page the last key below it. A page that cannot be kept leaves its index
// reported out of date, the record written.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

#include "dbf.h"
#include "testsupport/child.h"
#include "testsupport/hostfiles.h"
#include "zqe_fixture.h"
#include "vrplat/lebytes.h"

namespace dbase_pages_test {

using namespace zqetest;

DWORD L32(const BYTE* p) { return vrplat::le::Get32(p); }
WORD L16(const BYTE* p) { return vrplat::le::Get16(p); }

// A tree of an index file as the format lays it out.
struct Tree {
  bool mdx = false;
  DWORD root = 0;
  size_t page = 0, base = 0, keyOff = 0, entry = 0, len = 0;
};

Tree NdxTree(const std::string& f) {
  const BYTE* p = reinterpret_cast<const BYTE*>(f.data());
  return Tree{false, L32(p), 512, 4, 8, L16(p + 18), L16(p + 12)};
}

// The tree of a tag of a production index, by its name; root 0 when there is none.
Tree MdxTree(const std::string& f, const std::string& tag) {
  const BYTE* p = reinterpret_cast<const BYTE*>(f.data());
  for (WORD i = 0; i < L16(p + 28); i++) {
    const BYTE* te = p + 544 + i * 32;
    if (std::string(reinterpret_cast<const char*>(te + 4)) != tag) continue;
    const BYTE* th = p + size_t(L32(te)) * 512;
    return Tree{true, L32(th), 1024, 8, 4, L16(th + 18), L16(th + 12)};
  }
  return Tree{};
}

// The records a tree holds in its order; false for a page out of the file or an inner key
// that is not the last key below it.
bool Walk(const std::string& f, const Tree& t, DWORD no, int depth, std::vector<DWORD>& out, std::string& last) {
  if (no == 0 || depth > 16 || uint64_t(no) * 512 + t.page > f.size()) return false;
  const BYTE* p = reinterpret_cast<const BYTE*>(f.data()) + size_t(no) * 512;
  DWORD n = L32(p);
  if (t.base + (n + 1) * t.entry > t.page) return false;
  bool inner = t.mdx ? L32(p + t.base + n * t.entry) != 0 : L32(p + t.base) != 0;
  for (DWORD k = 0; k < n; k++) {
    const BYTE* e = p + t.base + k * t.entry;
    std::string key(reinterpret_cast<const char*>(e + t.keyOff), t.len);
    if (inner) {
      std::string below;
      if (!Walk(f, t, L32(e), depth + 1, out, below) || below != key) return false;
    } else {
      out.push_back(t.mdx ? L32(e) : L32(e + 4));
    }
    last = key;
  }
  return !inner || Walk(f, t, L32(p + t.base + n * t.entry), depth + 1, out, last);
}

std::vector<DWORD> Records(const std::string& f, const Tree& t) {
  std::vector<DWORD> out;
  std::string last;
  EXPECT_TRUE(t.root && Walk(f, t, t.root, 0, out, last)) << "the tree does not walk";
  return out;
}

// The records of a table in the order an index on 'expr' (for those meeting 'cond') keeps.
std::vector<DWORD> Sorted(const std::string& path, const std::string& expr, const std::string& cond = "",
                          bool unique = false, bool desc = false) {
  std::string b = vrtest::ReadHostFile(path);
  const BYTE* p = reinterpret_cast<const BYTE*>(b.data());
  zqe::dbf::Header h;
  EXPECT_EQ(zqe::dbf::ParseHeader(p, b.size(), b.size(), h), ZQE_OK);
  zqe::dbf::KeyExpr k, c;
  EXPECT_TRUE(zqe::dbf::ParseKey(expr, h, k));
  if (!cond.empty()) EXPECT_TRUE(zqe::dbf::ParseCondition(cond, h, c));
  std::vector<std::pair<zqe::dbf::KeyValue, DWORD>> v;
  for (DWORD n = 1; n <= h.count; n++) {
    const BYTE* rec = p + h.headerLength + size_t(n - 1) * h.recordLength;
    if (!cond.empty() && !zqe::dbf::EvalCondition(c, h, rec)) continue;
    v.push_back({zqe::dbf::EvalKey(k, h, rec), n});
  }
  auto less = [&](const zqe::dbf::KeyValue& a, const zqe::dbf::KeyValue& b) {
    return k.type == 'C' ? a.text < b.text : a.number < b.number;
  };
  std::stable_sort(v.begin(), v.end(), [&](auto& a, auto& b) { return less(a.first, b.first); });
  std::vector<DWORD> out;
  for (size_t i = 0; i < v.size(); i++)
    if (!unique || i == 0 || less(v[i - 1].first, v[i].first)) out.push_back(v[i].second);
  if (desc) std::reverse(out.begin(), out.end());
  return out;
}

ZqeIndexDesc Idx(const char* file, const char* tag, const char* expr, bool unique = false, bool desc = false,
                 const char* cond = "") {
  ZqeIndexDesc d;
  std::memset(&d, 0, sizeof d);
  std::strcpy(d.name, file);
  if (tag) std::strcpy(d.tagName, tag);
  std::strcpy(d.keyExp, expr);
  std::strcpy(d.keyCond, cond);
  d.expIdx = 1;
  d.unique = unique;
  d.descending = desc;
  d.maintained = 1;
  return d;
}

class DbasePages : public ZqeDir {
 protected:
  ZqeResult CreateD(const char* name, std::vector<ZqeFieldDesc> fields, std::vector<ZqeIndexDesc> indexes) {
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, name);
    std::strcpy(b.tableType, "DBASE");
    b.fieldCount = WORD(fields.size());
    b.fields = fields.data();
    b.indexCount = WORD(indexes.size());
    b.indexes = indexes.data();
    return ZqeCreateTable(db, 1, &b);
  }
  hZqeCur OpenD(const char* name) {
    hZqeCur c = 0;
    EXPECT_EQ(ZqeOpenTable(db, name, "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), ZQE_OK);
    return c;
  }
  // Record n put through 'change', written back.
  void Edit(hZqeCur c, DWORD n, const std::function<void(Rec&)>& change) {
    Rec r(c);
    ASSERT_EQ(ZqeSetToRecordNo(c, n), ZQE_OK);
    ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), nullptr), ZQE_OK);
    change(r);
    ASSERT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_OK);
  }
  WORD Maintained(hZqeCur c, WORD index) {
    ZqeIndexDesc d;
    std::memset(&d, 0, sizeof d);
    EXPECT_EQ(ZqeGetIndexDesc(c, index, &d), ZQE_OK);
    return WORD(d.maintained);
  }
};

TEST_F(DbasePages, EveryWriteKeepsTheIndexPagesInTheRecordsOrder) {
  // Long text keys and a long NDX key make small pages, so that the trees are three and more
  // pages deep; names repeat, for the unique tag and for runs of equal keys across pages.
  ASSERT_EQ(CreateD("P.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 40), Fld("QTY", ZQE_FLD_NUMBER, 0, 6, 0)},
                    {Idx("P.MDX", "BYNAME", "NAME"), Idx("P.MDX", "UNAME", "NAME", true),
                     Idx("P.MDX", "QTYD", "QTY", false, true), Idx("P.MDX", "BIG", "NAME", false, false, "QTY > 500"),
                     Idx("P.NDX", nullptr, "UPPER(NAME)+STR(QTY,6,0)")}),
            ZQE_OK);
  const std::string table = dir + "/P.DBF";
  struct Tag {
    const char* name;  // null: the NDX
    const char* expr;
    const char* cond;
    bool unique, desc;
  };
  const Tag tags[] = {{"BYNAME", "NAME", "", false, false},
                      {"UNAME", "NAME", "", true, false},
                      {"QTYD", "QTY", "", false, true},
                      {"BIG", "NAME", "QTY > 500", false, false},
                      {nullptr, "UPPER(NAME)+STR(QTY,6,0)", "", false, false}};
  auto check = [&](const char* when) {
    std::string mdx = vrtest::ReadHostFile(dir + "/P.MDX"), ndx = vrtest::ReadHostFile(dir + "/P.NDX");
    for (const Tag& t : tags) {
      Tree tree = t.name ? MdxTree(mdx, t.name) : NdxTree(ndx);
      EXPECT_EQ(Records(t.name ? mdx : ndx, tree), Sorted(table, t.expr, t.cond, t.unique, t.desc))
          << (t.name ? t.name : "P.NDX") << " after " << when;
    }
  };
  hZqeCur c = OpenD("P.DBF");
  Rec r(c);
  for (int i = 0; i < 1500; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "n%04d", (i * 7919) % 900);
    r.PutText(1, name);
    r.Put<LONG>(2, (i * 37) % 1000);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  check("appends");
  // Keys move: some within their pages, many to one end (emptying the pages they left), and
  // the lowest record of a repeated name changes, which the unique tag follows.
  for (DWORD n = 1; n <= 1500; n += 7)
    Edit(c, n, [&](Rec& e) {
      char name[16];
      std::snprintf(name, sizeof name, "m%04u", unsigned(n % 50));
      e.PutText(1, name);
      e.Put<LONG>(2, LONG((n * 13) % 1000) - 500);  // numbers below 0 too
    });
  for (DWORD n = 1; n <= 1500; n++) {
    Rec e(c);
    ASSERT_EQ(ZqeSetToRecordNo(c, n), ZQE_OK);
    ASSERT_EQ(ZqeGetRecord(c, 0, e.data(), nullptr), ZQE_OK);
    if (e.Text(1) < "n0300") {
      e.PutText(1, "zz");
      ASSERT_EQ(ZqeModifyRecord(c, e.data(), 0), ZQE_OK);
    }
  }
  check("edits");
  // Deleted records keep their keys, as they keep their place.
  for (DWORD n : {1499u, 500u, 2u}) {  // the highest first: a number counts the records shown
    ASSERT_EQ(ZqeSetToRecordNo(c, n), ZQE_OK) << n;
    ASSERT_EQ(ZqeDeleteRecord(c, nullptr), ZQE_OK);
  }
  check("deletes");
  // The writes of a batch or a transaction reach the indexes when it ends; one given up
  // leaves them as they were.
  auto writes = [&](int base) {
    for (int i = 0; i < 40; i++) {
      r.PutText(1, i % 2 ? "a new one" : "n0450");
      r.Put<LONG>(2, 900 + i);
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
    for (DWORD n = DWORD(base); n < 300; n += 11) Edit(c, n, [](Rec& e) { e.Put<LONG>(2, 999); });
    for (DWORD n = DWORD(base) + 1; n < 300; n += 13) Edit(c, n, [](Rec& e) { e.PutText(1, "n0001"); });
  };
  ASSERT_EQ(ZqeBeginBatch(c), ZQE_OK);
  writes(3);
  ASSERT_EQ(ZqeEndBatch(c), ZQE_OK);
  check("a batch");
  hZqeXact x = 0;
  ASSERT_EQ(ZqeBeginTran(db, ZQE_XIL_READCOMMITTED, &x), ZQE_OK);
  writes(4);
  ASSERT_EQ(ZqeEndTran(db, x, ZQE_XEND_COMMIT), ZQE_OK);
  check("a transaction");
  std::string before = vrtest::ReadHostFile(table), mdxBefore = vrtest::ReadHostFile(dir + "/P.MDX");
  ASSERT_EQ(ZqeBeginTran(db, ZQE_XIL_READCOMMITTED, &x), ZQE_OK);
  writes(5);
  ASSERT_EQ(ZqeEndTran(db, x, ZQE_XEND_ROLLBACK), ZQE_OK);
  EXPECT_EQ(vrtest::ReadHostFile(table).substr(4), before.substr(4));
  EXPECT_TRUE(vrtest::ReadHostFile(dir + "/P.MDX") == mdxBefore);
  check("a rollback");
  for (WORD i = 1; i <= 5; i++) EXPECT_EQ(Maintained(c, i), 1) << i;
  ZqeCloseCursor(&c);
  // Another open finds them up to date.
  c = OpenD("P.DBF");
  for (WORD i = 1; i <= 5; i++) EXPECT_EQ(Maintained(c, i), 1) << i;
  ZqeCloseCursor(&c);
}

TEST_F(DbasePages, AnIndexWhosePagesCannotBeKeptIsReportedOutOfDate) {
  ASSERT_EQ(CreateD("D.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 8)},
                    {Idx("D.MDX", "BYNAME", "NAME"), Idx("D.MDX", "DESC", "NAME", false, true)}),
            ZQE_OK);
  hZqeCur c = OpenD("D.DBF");
  Rec r(c);
  r.PutText(1, "b");
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  // Another program spoils the root page of the first tag.
  std::string mdx = vrtest::ReadHostFile(dir + "/D.MDX");
  DWORD root = MdxTree(mdx, "BYNAME").root;
  ASSERT_NE(root, 0u);
  mdx[size_t(root) * 512] = char(0xFF);
  std::ofstream(dir + "/D.MDX", std::ios::binary) << mdx;
  r.PutText(1, "a");
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  DWORD count = 0;
  ASSERT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(Maintained(c, 1), 0);
  EXPECT_EQ(Maintained(c, 2), 1);
  std::string now = vrtest::ReadHostFile(dir + "/D.MDX");
  EXPECT_EQ(Records(now, MdxTree(now, "DESC")), (std::vector<DWORD>{1, 2}));
  // Regenerating mends it.
  ASSERT_EQ(ZqeRegenIndexes(c), ZQE_OK);
  EXPECT_EQ(Maintained(c, 1), 1);
  now = vrtest::ReadHostFile(dir + "/D.MDX");
  EXPECT_EQ(Records(now, MdxTree(now, "BYNAME")), (std::vector<DWORD>{2, 1}));
  ZqeCloseCursor(&c);
}

// A transaction given up takes back the records it appended; one after which another
// program appended stays, flagged deleted, so that the other program's record is kept.
TEST_F(DbasePages, AnAppendGivenUpAfterAnotherProgramsAppendLeavesThatRecord) {
  ASSERT_EQ(CreateD("R.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 8)}, {Idx("R.MDX", "BYNAME", "NAME")}), ZQE_OK);
  hZqeCur c = OpenD("R.DBF");
  Rec r(c);
  hZqeXact x = 0;
  ASSERT_EQ(ZqeBeginTran(db, ZQE_XIL_READCOMMITTED, &x), ZQE_OK);
  r.PutText(1, "mine");
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  // Another program appends a record meanwhile.
  std::string t = vrtest::ReadHostFile(dir + "/R.DBF");
  t.pop_back();
  t += " other   \x1A";
  t[4] = 2;
  std::ofstream(dir + "/R.DBF", std::ios::binary) << t;
  r.PutText(1, "mine too");
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);  // record 3
  ASSERT_EQ(ZqeEndTran(db, x, ZQE_XEND_ROLLBACK), ZQE_OK);
  ZqeCloseCursor(&c);
  std::string now = vrtest::ReadHostFile(dir + "/R.DBF");
  const size_t head = BYTE(now[8]) | BYTE(now[9]) << 8;
  EXPECT_EQ(BYTE(now[4]), 2);
  EXPECT_EQ(now.substr(head), "*mine     other   \x1A");
  // The record kept has its key, as deleted records do.
  std::string mdx = vrtest::ReadHostFile(dir + "/R.MDX");
  std::vector<DWORD> got = Records(mdx, MdxTree(mdx, "BYNAME"));
  EXPECT_NE(std::find(got.begin(), got.end(), 1u), got.end());
}

// A process's append to a table of NAME and NOTE: a record of the name, its memo "memo of"
// the name. The exit code of a process that could not (5 the memo, 4 the record), else 0.
int AppendNamed(hZqeCur k, std::vector<BYTE>& rec, const char* name) {
  ZqeInitRecord(k, rec.data());
  ZqePutField(k, 1, rec.data(), name);
  std::string memo = std::string("memo of ") + name;
  if (ZqeOpenBlob(k, rec.data(), 2, ZQE_BLOB_READWRITE) ||
      ZqePutBlob(k, rec.data(), 2, 0, DWORD(memo.size()), memo.data())) {
    std::fprintf(stderr, "%s, memo\n", name);
    return 5;
  }
  ZqeResult r = ZqeInsertRecord(k, 0, rec.data());
  ZqeFreeBlob(k, rec.data(), 2);
  if (r) std::fprintf(stderr, "%s, record: %d\n", name, int(r));
  return r ? 4 : 0;
}

// Two processes appending to one table at once: every record of both is there with its own
// memo, and in the index in its place.
TEST_F(DbasePages, TwoProcessesAppendingAtOnceLoseNoRecordMemoOrKey) {
  ASSERT_EQ(CreateD("TWO.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 30), Fld("NOTE", ZQE_FLD_BLOB, ZQE_SUB_MEMO)},
                    {Idx("TWO.MDX", "BYNAME", "NAME")}),
            ZQE_OK);
  ZqeExit();
  std::vector<pid_t> kids;
  for (int who = 0; who < 2; who++) {
    pid_t pid = testsupport::ForkChild([&]() -> int {
      hZqeDb d2 = 0;
      if (ZqeInit(nullptr) || ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &d2))
        _exit(2);
      hZqeCur k = 0;
      if (ZqeResult r = ZqeOpenTable(d2, "TWO.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &k)) {
        std::fprintf(stderr, "process %d, open: %d\n", who, int(r));
        _exit(3);
      }
      ZqeCursorProps p;
      ZqeGetCursorProps(k, &p);
      std::vector<BYTE> rec(p.recBufSize, 0);
      for (int i = 0; i < 400; i++) {
        char name[31];
        std::snprintf(name, sizeof name, "p%d name %03d", who, (i * 7919) % 400);
        if (int failed = AppendNamed(k, rec, name)) _exit(failed);
      }
      ZqeCloseCursor(&k);
      ZqeExit();
      _exit(0);
    });
    kids.push_back(pid);
  }
  for (pid_t pid : kids) EXPECT_EQ(testsupport::WaitChild(pid), 0);
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  std::vector<DWORD> sorted = Sorted(dir + "/TWO.DBF", "NAME");
  EXPECT_EQ(sorted.size(), 800u);
  std::string mdx = vrtest::ReadHostFile(dir + "/TWO.MDX");
  EXPECT_EQ(Records(mdx, MdxTree(mdx, "BYNAME")), sorted);
  hZqeCur c = OpenD("TWO.DBF");
  EXPECT_EQ(Maintained(c, 1), 1);
  Rec r(c);
  int mismatched = 0;
  while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) {
    std::string memo(64, '\0');
    DWORD size = 0, got = 0;
    EXPECT_EQ(ZqeOpenBlob(c, r.data(), 2, ZQE_BLOB_READONLY), ZQE_OK);
    EXPECT_EQ(ZqeGetBlobSize(c, r.data(), 2, &size), ZQE_OK);
    if (size && size <= memo.size()) EXPECT_EQ(ZqeGetBlob(c, r.data(), 2, 0, size, memo.data(), &got), ZQE_OK);
    ZqeFreeBlob(c, r.data(), 2);
    if (memo.substr(0, got) != "memo of " + r.Text(1)) mismatched++;
  }
  EXPECT_EQ(mismatched, 0);
  ZqeCloseCursor(&c);
}

// Opens of a table while another process appends to it: each open reads a header and an
// index that are whole (no open answers damage), and sees no fewer records than the open
// before it; every record appended is there at the end.
TEST_F(DbasePages, OpensWhileAnotherProcessAppendsReadWholeFiles) {
  ASSERT_EQ(CreateD("RACE.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 30), Fld("NOTE", ZQE_FLD_BLOB, ZQE_SUB_MEMO)},
                    {Idx("RACE.MDX", "BYNAME", "NAME")}),
            ZQE_OK);
  ZqeExit();
  constexpr int kRecords = 1200;
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  auto open = [&](hZqeDb& d2, hZqeCur& k) -> ZqeResult {
    if (!d2 && (ZqeInit(nullptr) ||
                ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &d2)))
      return ZQE_OPENFAILED;
    return ZqeOpenTable(d2, "RACE.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &k);
  };
  pid_t appender = testsupport::ForkChild([&]() -> int {
    close(done[0]);
    hZqeDb d2 = 0;
    hZqeCur k = 0;
    if (open(d2, k)) _exit(3);
    ZqeCursorProps p;
    ZqeGetCursorProps(k, &p);
    std::vector<BYTE> rec(p.recBufSize, 0);
    for (int i = 0; i < kRecords; i++) {
      char name[31];
      std::snprintf(name, sizeof name, "name %04d", (i * 7919) % kRecords);
      if (int failed = AppendNamed(k, rec, name)) _exit(failed);
    }
    ZqeCloseCursor(&k);
    ZqeExit();
    _exit(0);  // closes the pipe: the opener stops
  });
  pid_t opener = testsupport::ForkChild([&]() -> int {
    close(done[1]);
    hZqeDb d2 = 0;
    DWORD seen = 0;
    int opens = 0;
    for (;;) {
      pollfd pf{done[0], POLLIN, 0};
      if (poll(&pf, 1, 0) > 0) break;  // the appender has finished
      hZqeCur k = 0;
      ZqeResult r = open(d2, k);
      DWORD count = 0;
      if (!r) r = ZqeGetRecordCount(k, &count);
      if (k) ZqeCloseCursor(&k);
      if (r || count < seen) {
        std::fprintf(stderr, "open %d: %d, %u records after %u\n", opens, int(r), unsigned(count), unsigned(seen));
        _exit(6);
      }
      seen = count;
      opens++;
    }
    ZqeExit();
    _exit(opens > 0 ? 0 : 7);
  });
  close(done[0]);
  close(done[1]);
  for (pid_t pid : {appender, opener}) EXPECT_EQ(testsupport::WaitChild(pid), 0) << (pid == appender ? "appender" : "opener");
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  std::vector<DWORD> sorted = Sorted(dir + "/RACE.DBF", "NAME");
  EXPECT_EQ(sorted.size(), size_t(kRecords));
  std::string mdx = vrtest::ReadHostFile(dir + "/RACE.MDX");
  EXPECT_EQ(Records(mdx, MdxTree(mdx, "BYNAME")), sorted);
}

}  // namespace dbase_pages_test
