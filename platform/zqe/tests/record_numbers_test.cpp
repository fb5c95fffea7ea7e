// Record numbers: the sequence and physical numbers that the moves' record properties carry
// and the record count, against the place of each record in a fresh walk of the cursor's
// order, under each order, range, filter and the deleted records shown, after the moves that
// follow a known place (next, prior, relative, first, last), the places found once (a
// sequence number, a bookmark, a clone, another cursor's place) and writes of this process and
// of another one.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "filter_block.h"
#include "testsupport/child.h"
#include "zqe_fixture.h"

using namespace zqetest;

namespace record_numbers_test {

constexpr const char* kDirVar = "ZQE_NUMBERS_DIR";
constexpr const char* kDbaseVar = "ZQE_NUMBERS_DBASE";
constexpr LONG kRecords = 40;
constexpr LONG kStand = 24;  // a record every case shows; the cursor stands on it while the others write
enum : WORD { kId = 1, kVal };

LONG ValOf(LONG id) { return (id * 7) % 10; }

ZqeResult OpenNums(hZqeDb db, bool dbase, const char* order, hZqeCur* c) {
  if (dbase) return ZqeOpenTable(db, "NUMS.DBF", "DBASE", "NUMS.MDX", order ? order : "ID", 0, 0, 0, 2, 0, nullptr, c);
  return ZqeOpenTable(db, "NUMS.DB", "VANDREL", order, nullptr, 0, 0, 0, 2, 0, nullptr, c);
}

ZqeResult Insert(hZqeCur c, LONG id, LONG val) {
  Rec r(c);
  r.Put<LONG>(kId, id);
  r.Put<LONG>(kVal, val);
  return ZqeInsertRecord(c, 0, r.data());
}

// Stands the cursor on the record with the ID by walking to it (no properties asked).
ZqeResult StandOnId(hZqeCur c, LONG id) {
  Rec r(c);
  ZqeResult res = ZqeSetToBegin(c);
  while (res == ZQE_OK && (res = ZqeGetNextRecord(c, 0, r.data(), nullptr)) == ZQE_OK)
    if (r.Get<LONG>(kId) == id) return ZQE_OK;
  return res;
}

ZqeResult DeleteId(hZqeCur c, LONG id) {
  ZqeResult r = StandOnId(c, id);
  return r ? r : ZqeDeleteRecord(c, nullptr);
}

// ---- The other process: inserts records before and among the others and deletes two.

class NumbersChild : public ::testing::Test {};

TEST_F(NumbersChild, InsertAndDelete) {
  const char* d = std::getenv(kDirVar);
  if (!d) GTEST_SKIP() << "runs only as the second process of a record number test";
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  hZqeDb db = 0;
  ASSERT_EQ(ZqeOpenDatabase(vrplat::DosPathOf(d).c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  hZqeCur c = 0;
  ASSERT_EQ(OpenNums(db, std::getenv(kDbaseVar) != nullptr, nullptr, &c), ZQE_OK);
  EXPECT_EQ(Insert(c, 101, 0), ZQE_OK);
  EXPECT_EQ(Insert(c, 102, 5), ZQE_OK);
  EXPECT_EQ(Insert(c, 103, 9), ZQE_OK);
  EXPECT_EQ(DeleteId(c, 2), ZQE_OK);
  EXPECT_EQ(DeleteId(c, 3), ZQE_OK);
  ZqeCloseCursor(&c);
  ZqeExit();
}

// ---- The cases ---------------------------------------------------------------------------

struct Case {
  const char* what;
  bool dbase;
  const char* order;  // an index (a tag of a dBASE table); null the primary one
  bool range = false;  // Val from 3 to 8 (on the Val index)
  bool filter = false;  // Val > 2
  bool showDeleted = false;
  bool keyless = false;  // a native table without a primary index: the order of the row ids
};

class RecordNumbers : public ZqeDir {
 protected:
  Case cs{};
  hZqeCur c = 0;

  void Make() {
    if (cs.dbase) {
      std::vector<ZqeFieldDesc> f = {Fld("ID", ZQE_FLD_LONG, 0, 9, 0), Fld("VAL", ZQE_FLD_LONG, 0, 9, 0)};
      auto tag = [](const char* name, const char* expr, bool desc) {
        ZqeIndexDesc d;
        std::memset(&d, 0, sizeof d);
        std::strcpy(d.name, "NUMS.MDX");
        std::strcpy(d.tagName, name);
        std::strcpy(d.keyExp, expr);
        d.expIdx = d.maintained = 1;
        d.descending = desc;
        return d;
      };
      std::vector<ZqeIndexDesc> tags = {tag("ID", "ID", false), tag("VAL", "VAL", false), tag("DOWN", "VAL", true)};
      ZqeCreateBlock b;
      std::memset(&b, 0, sizeof b);
      std::strcpy(b.tableName, "NUMS.DBF");
      std::strcpy(b.tableType, "DBASE");
      b.fieldCount = WORD(f.size());
      b.fields = f.data();
      b.indexCount = WORD(tags.size());
      b.indexes = tags.data();
      ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
    } else {
      std::vector<ZqeIndexDesc> indexes = {Idx("VAL", {kVal}), Idx("DOWN", {kVal}, false, false, true)};
      if (!cs.keyless) indexes.insert(indexes.begin(), Idx(nullptr, {kId}));
      ASSERT_EQ(Create("NUMS.DB", {Fld("ID", ZQE_FLD_LONG), Fld("VAL", ZQE_FLD_LONG)}, indexes), ZQE_OK);
    }
    hZqeCur w = 0;
    ASSERT_EQ(OpenNums(db, cs.dbase, nullptr, &w), ZQE_OK);
    for (LONG i = 1; i <= kRecords; i++) ASSERT_EQ(Insert(w, i, ValOf(i)), ZQE_OK);
    // Gaps in the stored order: row ids no longer 1 to the count; flagged records in a dBASE file.
    ASSERT_EQ(DeleteId(w, 5), ZQE_OK);
    ASSERT_EQ(DeleteId(w, 11), ZQE_OK);
    ASSERT_EQ(ZqeCloseCursor(&w), ZQE_OK);
  }

  // A cursor of the case: its order, range, filter and deleted records.
  hZqeCur Cursor() {
    hZqeCur n = 0;
    EXPECT_EQ(OpenNums(db, cs.dbase, cs.order, &n), ZQE_OK);
    if (cs.range) {
      BYTE low[5] = {3, 0, 0, 0, 0}, high[5] = {8, 0, 0, 0, 0};
      EXPECT_EQ(ZqeSetRange(n, 1, 1, 0, low, 1, 1, 0, high, 1), ZQE_OK);
    }
    if (cs.filter) {
      Block b;
      std::vector<BYTE> block = b.Finish(b.Bin(5, b.Field(kVal, "VAL"), b.Long(2)));
      hZqeFilter f = 0;
      EXPECT_EQ(ZqeAddFilter(n, 0, 1, 0, block.data(), nullptr, &f), ZQE_OK);
      EXPECT_EQ(ZqeActivateFilter(n, f), ZQE_OK);
    }
    if (cs.showDeleted) {
      EXPECT_EQ(ZqeSetProp(n, ZQE_PROP_CURSOFTDEL, 1), ZQE_OK);
    }
    return n;
  }

  // The IDs in the order of a fresh cursor of the case.
  std::vector<LONG> Order() {
    hZqeCur f = Cursor();
    Rec r(f);
    std::vector<LONG> ids;
    while (ZqeGetNextRecord(f, 0, r.data(), nullptr) == ZQE_OK) ids.push_back(r.Get<LONG>(kId));
    ZqeCloseCursor(&f);
    return ids;
  }

  // The physical number of a record: its place by row id in the file of a native table, its
  // record number in a dBASE file (the other process's appends after the first ones).
  DWORD Physical(LONG id) {
    if (cs.dbase) return DWORD(id <= kRecords ? id : kRecords + (id - 100));
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open_v2((dir + "/NUMS.DB").c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(h, "SELECT count(*) FROM records WHERE rowid <= (SELECT rowid FROM records WHERE ID = ?1)",
                                 -1, &q, nullptr),
              SQLITE_OK);
    sqlite3_bind_int(q, 1, id);
    DWORD n = sqlite3_step(q) == SQLITE_ROW ? DWORD(sqlite3_column_int64(q, 0)) : 0;
    sqlite3_finalize(q);
    sqlite3_close(h);
    return n;
  }

  // The properties a move answered, against the record's place in `order` and the file.
  void Expect(ZqeResult moved, const ZqeRecProps& p, const Rec& r, const std::vector<LONG>& order,
              const std::string& step) {
    const std::string at = std::string(cs.what) + ", " + step;
    ASSERT_EQ(moved, ZQE_OK) << at;
    const LONG id = const_cast<Rec&>(r).Get<LONG>(kId);
    auto it = std::find(order.begin(), order.end(), id);
    ASSERT_NE(it, order.end()) << at << ": ID " << id;
    EXPECT_EQ(p.seqNum, DWORD(it - order.begin() + 1)) << at << ": ID " << id;
    EXPECT_EQ(p.phyRecNum, Physical(id)) << at << ": ID " << id;
    DWORD seq = 0, count = 0;
    EXPECT_EQ(ZqeGetSeqNo(c, &seq), ZQE_OK);
    EXPECT_EQ(seq, p.seqNum) << at;
    EXPECT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
    EXPECT_EQ(count, DWORD(order.size())) << at;
  }

  // The moves from known places and to places found once.
  void Moves(const std::vector<LONG>& order, const std::string& when) {
    Rec r(c);
    ZqeRecProps p{};
    ASSERT_GE(order.size(), 8u);
    const DWORD n = DWORD(order.size());
    ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
    for (DWORD i = 0; i < n; i++) {
      ZqeResult m = ZqeGetNextRecord(c, 0, r.data(), &p);
      ASSERT_NO_FATAL_FAILURE(Expect(m, p, r, order, when + "next " + std::to_string(i + 1)));
    }
    EXPECT_EQ(ZqeGetNextRecord(c, 0, r.data(), &p), ZQE_EOF);
    EXPECT_EQ(p.seqNum, 0u);
    ASSERT_EQ(ZqeSetToEnd(c), ZQE_OK);
    for (int i = 0; i < 3; i++)
      ASSERT_NO_FATAL_FAILURE(Expect(ZqeGetPriorRecord(c, 0, r.data(), &p), p, r, order, when + "prior from the end"));
    ASSERT_NO_FATAL_FAILURE(Expect(ZqeGetRelativeRecord(c, -4, 0, r.data(), &p), p, r, order, when + "back 4"));
    ASSERT_NO_FATAL_FAILURE(Expect(ZqeGetRelativeRecord(c, 2, 0, r.data(), &p), p, r, order, when + "on 2"));
    ASSERT_EQ(ZqeSetToSeqNo(c, n / 2), ZQE_OK);
    ASSERT_NO_FATAL_FAILURE(Expect(ZqeGetRecord(c, 0, r.data(), &p), p, r, order, when + "sequence number"));
    EXPECT_EQ(p.seqNum, n / 2);
    ASSERT_NO_FATAL_FAILURE(Expect(ZqeGetNextRecord(c, 0, r.data(), &p), p, r, order, when + "next after it"));
    ZqeCursorProps cp;
    ASSERT_EQ(ZqeGetCursorProps(c, &cp), ZQE_OK);
    std::vector<BYTE> mark(cp.bookMarkSize);
    ASSERT_EQ(ZqeGetBookMark(c, mark.data()), ZQE_OK);
    ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    ASSERT_EQ(ZqeSetToBookMark(c, mark.data()), ZQE_OK);
    ASSERT_NO_FATAL_FAILURE(Expect(ZqeGetRecord(c, 0, r.data(), &p), p, r, order, when + "bookmark"));
    ASSERT_NO_FATAL_FAILURE(Expect(ZqeGetPriorRecord(c, 0, r.data(), &p), p, r, order, when + "prior after it"));
    hZqeCur clone = 0;
    ASSERT_EQ(ZqeCloneCursor(c, 1, 0, &clone), ZQE_OK);
    ZqeRecProps q{};
    ASSERT_EQ(ZqeGetRecord(clone, 0, nullptr, &q), ZQE_OK);
    EXPECT_EQ(q.seqNum, p.seqNum) << cs.what << ", " << when << "clone";
    ZqeCloseCursor(&clone);
    // Set to a cursor of the table in its own order, without the conditions, whose walk
    // numbered the record there.
    hZqeCur plain = 0;
    ASSERT_EQ(OpenNums(db, cs.dbase, nullptr, &plain), ZQE_OK);
    ASSERT_EQ(StandOnId(plain, kStand), ZQE_OK);
    ASSERT_EQ(ZqeGetRecord(plain, 0, nullptr, &q), ZQE_OK);
    ASSERT_EQ(ZqeSetToCursor(c, plain), ZQE_OK);
    ASSERT_NO_FATAL_FAILURE(Expect(ZqeGetRecord(c, 0, r.data(), &p), p, r, order, when + "set to another cursor"));
    ZqeCloseCursor(&plain);
  }

  pid_t StartChild() {
    std::vector<std::string> add{std::string(kDirVar) + "=" + dir};
    if (cs.dbase) add.push_back(std::string(kDbaseVar) + "=1");
    return testsupport::StartSelf("NumbersChild.InsertAndDelete", add);
  }

  void Run() {
    ASSERT_NO_FATAL_FAILURE(Make());
    c = Cursor();
    std::vector<LONG> order = Order();
    ASSERT_NO_FATAL_FAILURE(Moves(order, ""));

    // Stand on a record with its number kept by the walk; another process then inserts
    // records before it and deletes two before it.
    ASSERT_EQ(StandOnId(c, kStand), ZQE_OK);
    Rec r(c);
    ZqeRecProps p{};
    ASSERT_NO_FATAL_FAILURE(Expect(ZqeGetRecord(c, 0, r.data(), &p), p, r, order, "kept by the walk"));
    pid_t child = StartChild();
    ASSERT_GT(child, 0);
    ASSERT_EQ(testsupport::WaitChild(child), 0) << "the other process failed";
    ASSERT_EQ(ZqeRefreshCursors(), ZQE_OK);  // the walks let go of what they read before
    std::vector<LONG> after = Order();
    ASSERT_NE(after, order) << cs.what;
    ASSERT_NO_FATAL_FAILURE(
        Expect(ZqeGetRecord(c, 0, r.data(), &p), p, r, after, "after the other process wrote, without a move"));
    ASSERT_NO_FATAL_FAILURE(Expect(ZqeGetNextRecord(c, 0, r.data(), &p), p, r, after, "next after the other process"));
    ASSERT_NO_FATAL_FAILURE(Moves(after, "after the other process: "));

    // A write of this process through another cursor of the table.
    hZqeCur w = 0;
    ASSERT_EQ(OpenNums(db, cs.dbase, nullptr, &w), ZQE_OK);
    ASSERT_EQ(StandOnId(c, kStand), ZQE_OK);
    ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), &p), ZQE_OK);
    ASSERT_EQ(Insert(w, 104, 3), ZQE_OK);
    ASSERT_EQ(DeleteId(w, 1), ZQE_OK);
    ZqeCloseCursor(&w);
    std::vector<LONG> own = Order();
    ASSERT_NO_FATAL_FAILURE(Expect(ZqeGetRecord(c, 0, r.data(), &p), p, r, own, "after a write of this process"));
    ASSERT_NO_FATAL_FAILURE(Moves(own, "after a write of this process: "));
    ZqeCloseCursor(&c);
  }
};

TEST_F(RecordNumbers, MovesAnswerTheNumbersOfAFreshCountBeforeAndAfterWritesOfAnyProcess) {
  const Case cases[] = {
      {"native, primary", false, nullptr},
      {"native, the order of the row ids", false, nullptr, false, false, false, true},
      {"native, ascending index", false, "VAL"},
      {"native, descending index", false, "DOWN"},
      {"native, range", false, "VAL", true},
      {"native, range on a descending index", false, "DOWN", true},
      {"native, filter", false, "VAL", false, true},
      {"native, range and filter", false, "VAL", true, true},
      {"dBASE, record order tag", true, nullptr},
      {"dBASE, descending tag", true, "DOWN"},
      {"dBASE, filter", true, "VAL", false, true},
      {"dBASE, deleted records shown", true, "VAL", false, false, true},
      {"dBASE, deleted records shown, descending, filter", true, "DOWN", false, true, true},
  };
  for (const Case& k : cases) {
    cs = k;
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(Run());
    ASSERT_EQ(ZqeCloseDatabase(&db), ZQE_OK);
    (void)system(("rm -rf '" + dir + "'/*").c_str());
    ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  }
}

// A walk longer than the places the moves keep: the numbers stay those of a fresh count, for
// a record met long before (no longer kept), one met lately and the moves on from each.
class LongWalks : public ZqeDir {};

TEST_F(LongWalks, NumbersHoldPastTheKeptPlaces) {
  ASSERT_EQ(Create("W", {Fld("Id", ZQE_FLD_LONG)}, {Idx(nullptr, {1}, true)}), ZQE_OK);
  hZqeCur c = Open("W");
  Rec r(c);
  constexpr LONG kMany = 300;
  for (LONG id = kMany; id >= 1; id--) {
    r.Clear();
    r.Put<LONG>(1, id);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  std::vector<std::vector<BYTE>> marks(kMany + 1, std::vector<BYTE>(16));
  ZqeRecProps p{};
  for (LONG id = 1; id <= kMany; id++) {
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), &p), ZQE_OK);
    ASSERT_EQ(p.seqNum, DWORD(id));
    ASSERT_EQ(ZqeGetBookMark(c, marks[size_t(id)].data()), ZQE_OK);
  }
  struct Case {
    LONG at;
    bool forward;
  } cases[] = {{10, true}, {100, false}, {kMany - 1, true}, {2, false}, {150, true}};
  for (const Case& k : cases) {
    ASSERT_EQ(ZqeSetToBookMark(c, marks[size_t(k.at)].data()), ZQE_OK);
    ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), &p), ZQE_OK);
    EXPECT_EQ(p.seqNum, DWORD(k.at)) << k.at;
    for (LONG step = 1; step <= 3; step++) {
      const ZqeResult moved = k.forward ? ZqeGetNextRecord(c, 0, r.data(), &p) : ZqeGetPriorRecord(c, 0, r.data(), &p);
      const LONG want = k.forward ? k.at + step : k.at - step;
      if (want < 1 || want > kMany) {
        EXPECT_NE(moved, ZQE_OK);
        break;
      }
      ASSERT_EQ(moved, ZQE_OK);
      EXPECT_EQ(r.Get<LONG>(1), want);
      EXPECT_EQ(p.seqNum, DWORD(want)) << k.at << " " << step;
    }
  }
  ZqeCloseCursor(&c);
}

}  // namespace record_numbers_test
