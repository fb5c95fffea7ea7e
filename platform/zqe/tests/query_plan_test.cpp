// The plans of the statements a cursor runs: every read of the records is driven by the
// index it walks or seeks on, with no full scan of the table, no sort of its rows into a
// temporary tree and no union of several index searches. A keyed seek is one index
// search, so its cost does not grow with the table. A write sets only the fields it
// changes, so the indexes of the others are not written again.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zqe_fixture.h"

using namespace zqetest;

namespace {

// The statements run on every connection opened while a recorder lives: each one that
// reads the records table, with its connection.
std::set<std::pair<sqlite3*, std::string>>* g_seen = nullptr;
// The record updates run meanwhile, in order.
std::vector<std::string>* g_updates = nullptr;
// Every read of the records meanwhile, in order.
std::vector<std::string>* g_reads = nullptr;
// Called once as the next record update starts, before it takes the file's write lock.
std::function<void()>* g_beforeUpdate = nullptr;

int OnTrace(unsigned, void*, void* p, void*) {
  auto* s = static_cast<sqlite3_stmt*>(p);
  const char* sql = sqlite3_sql(s);
  if (g_seen && sql && std::strncmp(sql, "SELECT", 6) == 0 && std::strstr(sql, " FROM records"))
    g_seen->insert({sqlite3_db_handle(s), sql});
  if (g_updates && sql && std::strncmp(sql, "UPDATE records", 14) == 0) g_updates->push_back(sql);
  if (g_beforeUpdate && *g_beforeUpdate && sql && std::strncmp(sql, "UPDATE records", 14) == 0) {
    std::function<void()> once;
    std::swap(once, *g_beforeUpdate);
    once();
  }
  if (g_reads && sql && std::strncmp(sql, "SELECT", 6) == 0 && std::strstr(sql, " FROM records"))
    g_reads->push_back(sql);
  return 0;
}

int OnOpen(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, OnTrace, nullptr);
  return SQLITE_OK;
}

using Entry = void (*)();

struct StatementRecorder {
  std::set<std::pair<sqlite3*, std::string>> seen;
  std::vector<std::string> updates, reads;
  StatementRecorder() {
    g_seen = &seen;
    g_updates = &updates;
    g_reads = &reads;
    sqlite3_auto_extension(reinterpret_cast<Entry>(OnOpen));
  }
  ~StatementRecorder() {
    sqlite3_cancel_auto_extension(reinterpret_cast<Entry>(OnOpen));
    g_seen = nullptr;
    g_updates = nullptr;
    g_reads = nullptr;
  }
};

// The plan's lines, one per step.
std::string PlanOf(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* q = nullptr;
  std::string plan;
  if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &q, nullptr) != SQLITE_OK)
    return std::string("(no plan: ") + sqlite3_errmsg(db) + ")";
  while (sqlite3_step(q) == SQLITE_ROW)
    plan += std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 3))) + "\n";
  sqlite3_finalize(q);
  return plan;
}

// What is wrong with a plan, or "".
std::string Fault(const std::string& plan) {
  if (plan.find("no plan") != std::string::npos) return "not explained";
  if (plan.find("TEMP B-TREE") != std::string::npos) return "sorts into a temporary tree";
  if (plan.find("MULTI-INDEX OR") != std::string::npos) return "unites several index searches";
  size_t at = 0;
  while ((at = plan.find("SCAN records", at)) != std::string::npos) {
    size_t end = plan.find('\n', at);
    if (plan.substr(at, end - at).find("USING") == std::string::npos) return "scans the whole table";
    at = end;
  }
  return "";
}

enum : WORD { kId = 1, kCity, kPop, kLand };

class QueryPlans : public ZqeDir {};

TEST_F(QueryPlans, EveryCursorReadIsIndexDriven) {
  StatementRecorder rec;
  ASSERT_EQ(Create("CITIES",
                   {Fld("Id", ZQE_FLD_LONG), Fld("City", ZQE_FLD_ALPHA, 0, 20), Fld("Pop", ZQE_FLD_LONG),
                    Fld("Land", ZQE_FLD_ALPHA, 0, 3)},
                   {Idx(nullptr, {kId}), Idx("ByCity", {kCity}, false, true), Idx("ByLandPop", {kLand, kPop})}),
            ZQE_OK);
  hZqeCur c = Open("CITIES");
  struct {
    LONG id;
    const char* city;
    LONG pop;
    const char* land;
  } rows[] = {{1, "berlin", 3600, "DE"}, {2, "Bonn", 330, "DE"},   {3, "Basel", 170, "CH"},  {4, "BERN", 140, "CH"},
              {5, "Brno", 380, "CZ"},    {6, "Bremen", 560, "DE"}, {7, "Aachen", 250, "DE"}, {8, "Zug", 30, "CH"}};
  Rec r(c);
  for (auto& row : rows) {
    r.Clear();
    r.Put<LONG>(kId, row.id);
    r.PutText(kCity, row.city);
    r.Put<LONG>(kPop, row.pop);
    r.PutText(kLand, row.land);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }

  // Walks both ways and seeks (whole key, a missing key, the first field of a composite
  // key, a partial text key), on each index, with and without a range.
  for (const char* index : {"", "ByCity", "ByLandPop"}) {
    ASSERT_EQ(ZqeSwitchToIndex(c, index, nullptr, 0, 0), ZQE_OK) << index;
    for (int ranged = 0; ranged < 2; ranged++) {
      ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
      while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) {}
      ASSERT_EQ(ZqeSetToEnd(c), ZQE_OK);
      while (ZqeGetPriorRecord(c, 0, r.data(), nullptr) == ZQE_OK) {}
      Rec key(c);
      key.Put<LONG>(kId, 4);
      key.PutText(kCity, "BERN");
      key.Put<LONG>(kPop, 140);
      key.PutText(kLand, "CH");
      EXPECT_EQ(ZqeGetRecordForKey(c, 0, 0, 0, key.data(), r.data()), ZQE_OK) << index;
      ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK) << index;
      ASSERT_EQ(ZqeGetPriorRecord(c, 0, r.data(), nullptr), ZQE_OK) << index;
      ASSERT_EQ(ZqeGetPriorRecord(c, 0, r.data(), nullptr), ZQE_OK) << index;
      EXPECT_EQ(ZqeGetRecordForKey(c, 0, 1, 0, key.data(), r.data()), ZQE_OK) << index;
      key.PutText(kCity, "Bo");
      EXPECT_EQ(ZqeGetRecordForKey(c, 0, 1, 2, key.data(), r.data()), ZQE_OK) << index;
      key.Put<LONG>(kId, 0);
      key.PutText(kCity, "Bz");
      key.PutText(kLand, "CY");
      // Not found; the walk goes on from the crack (to the end, with a range).
      EXPECT_EQ(ZqeGetRecordForKey(c, 0, 0, 0, key.data(), r.data()), ZQE_NOTFOUND) << index;
      ZqeGetNextRecord(c, 0, r.data(), nullptr);
      ZqeGetPriorRecord(c, 0, r.data(), nullptr);
      if (!ranged) {
        Rec low(c), high(c);
        low.Put<LONG>(kId, 2);
        low.PutText(kCity, "B");
        low.PutText(kLand, "CH");
        low.Put<LONG>(kPop, 20);
        high.Put<LONG>(kId, 7);
        high.PutText(kCity, "Bz");
        high.PutText(kLand, "DE");
        high.Put<LONG>(kPop, 400);
        ASSERT_EQ(ZqeSetRange(c, 0, 0, 0, low.data(), 1, 0, 0, high.data(), 1), ZQE_OK) << index;
      }
    }
    ASSERT_EQ(ZqeSetRange(c, 0, 0, 0, nullptr, 0, 0, 0, nullptr, 0), ZQE_OK);
  }

  ASSERT_GE(rec.seen.size(), 20u) << "the statements were not seen";
  for (auto& [conn, sql] : rec.seen) {
    std::string plan = PlanOf(conn, sql);
    std::string fault = Fault(plan);
    EXPECT_EQ(fault, "") << sql << "\n" << plan;
  }
  ZqeCloseCursor(&c);
}

// The fields a write sets, in the order of its statement.
std::string SetFields(const std::string& update) {
  std::string out;
  size_t at = update.find(" SET "), end = update.find(" WHERE ");
  for (size_t q = update.find('"', at); q != std::string::npos && q < end; q = update.find('"', q + 1)) {
    size_t close = update.find('"', q + 1);
    out += (out.empty() ? "" : ",") + update.substr(q + 1, close - q - 1);
    q = close;
  }
  return out;
}

// A write sets what differs from the record as the cursor read or last wrote it, and what it
// leaves unset is what the file holds: a field blanked and given its value back, a change
// by another cursor in between (refused), a record the cursor did not read last.
TEST_F(QueryPlans, AWriteSetsOnlyTheFieldsThatChanged) {
  StatementRecorder seen;
  ASSERT_EQ(Create("CITIES",
                   {Fld("Id", ZQE_FLD_LONG), Fld("City", ZQE_FLD_ALPHA, 0, 20), Fld("Pop", ZQE_FLD_LONG),
                    Fld("Land", ZQE_FLD_ALPHA, 0, 3)},
                   {Idx(nullptr, {kId}), Idx("ByCity", {kCity}, false, true)}),
            ZQE_OK);
  hZqeCur c = Open("CITIES"), other = Open("CITIES");
  Rec r(c), o(other);
  for (LONG id : {1, 2, 3}) {
    r.Clear();
    r.Put<LONG>(kId, id);
    r.PutText(kCity, id == 2 ? "Bonn" : "Basel");
    r.Put<LONG>(kPop, 100 * id);
    r.PutText(kLand, "DE");
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  auto stored = [&](LONG id) {
    Rec key(other);
    key.Put<LONG>(kId, id);
    EXPECT_EQ(ZqeGetRecordForKey(other, 0, 0, 0, key.data(), o.data()), ZQE_OK);
    return o.Text(kCity) + "/" + std::to_string(o.Get<LONG>(kPop)) + "/" + o.Text(kLand);
  };
  Rec key(c);
  key.Put<LONG>(kId, 2);
  ASSERT_EQ(ZqeGetRecordForKey(c, 0, 0, 0, key.data(), r.data()), ZQE_OK);

  r.Put<LONG>(kPop, 250);
  seen.updates.clear();
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
  ASSERT_EQ(seen.updates.size(), 1u);
  EXPECT_EQ(SetFields(seen.updates[0]), "Pop");
  EXPECT_EQ(stored(2), "Bonn/250/DE");

  // Without reading again: blanked, then given back; the second write must set it again.
  r.Blank(kCity);
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
  EXPECT_EQ(SetFields(seen.updates.back()), "City");
  r.PutText(kCity, "Bonn");
  r.PutText(kLand, "NL");
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
  EXPECT_EQ(SetFields(seen.updates.back()), "City,Land");
  EXPECT_EQ(stored(2), "Bonn/250/NL");

  // Another cursor changes the record in between: the write is refused, nothing is lost.
  o.Put<LONG>(kPop, 999);
  ASSERT_EQ(ZqeModifyRecord(other, o.data(), 1), ZQE_OK);
  r.PutText(kLand, "BE");
  EXPECT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_CHANGED);
  EXPECT_EQ(stored(2), "Bonn/999/NL");

  // Read again, then the next record read into another buffer and the cursor moved back
  // without one: the record it read last is another, so this one is written whole.
  ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), nullptr), ZQE_OK);
  Rec next(c);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, next.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetRelativeRecord(c, -1, 0, nullptr, nullptr), ZQE_OK);
  r.PutText(kLand, "BE");
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
  EXPECT_EQ(SetFields(seen.updates.back()), "Id,City,Pop,Land");
  EXPECT_EQ(stored(2), "Bonn/999/BE");
  ZqeCloseCursor(&other);
  ZqeCloseCursor(&c);
}

// A post, then the next move. A post of fields the walk's order does not read, in the walk's
// own read, lets the walk go on from its row: the move reads nothing anew, on a unique key
// and on an index that allows duplicates alike. The walk's copy of the row it stands on is
// then older than the stored row: a lock of that record again reads the record as posted.
TEST_F(QueryPlans, APostOfFieldsTheOrderDoesNotReadLetsTheWalkGoOn) {
  StatementRecorder seen;
  ASSERT_EQ(Create("CITIES",
                   {Fld("Id", ZQE_FLD_LONG), Fld("City", ZQE_FLD_ALPHA, 0, 20), Fld("Pop", ZQE_FLD_LONG),
                    Fld("Land", ZQE_FLD_ALPHA, 0, 3)},
                   {Idx(nullptr, {kId}), Idx("ByCity", {kCity}, false, true)}),
            ZQE_OK);
  hZqeCur c = Open("CITIES");
  Rec r(c);
  const char* cities[] = {"Basel", "Bonn", "Basel", "Aarau"};
  for (LONG id = 1; id <= 4; id++) {
    r.Clear();
    r.Put<LONG>(kId, id);
    r.PutText(kCity, cities[id - 1]);
    r.Put<LONG>(kPop, 10 * id);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  // The reads of the records by the move after each post: after the second, whose lock read
  // the record again and gave the walk up, a walk anew; on ByCity the walk of the records
  // keyed Basel after the last of them goes on to the keys after Basel.
  struct Case {
    const char* index;
    std::vector<LONG> order;  // the ids in the index's order
    std::vector<size_t> reads;
  } cases[] = {{nullptr, {1, 2, 3, 4}, {0, 1, 0}}, {"ByCity", {4, 1, 3, 2}, {0, 1, 1}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index ? k.index : "primary");
    ASSERT_EQ(ZqeSwitchToIndex(c, k.index, nullptr, 0, 0), ZQE_OK);
    ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
    ASSERT_EQ(ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_OK);
    for (size_t i = 0; i < k.order.size(); i++) {
      ASSERT_EQ(r.Get<LONG>(kId), k.order[i]);
      r.Put<LONG>(kPop, r.Get<LONG>(kPop) + 1);
      ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
      if (i == 1) {
        // Locked and written again before the walk moves: the second post keeps the first.
        const LONG posted = r.Get<LONG>(kPop);
        r.Put<LONG>(kPop, 0);
        ASSERT_EQ(ZqeGetRecord(c, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_OK);
        EXPECT_EQ(r.Get<LONG>(kPop), posted);
        r.PutText(kLand, k.index ? "CH" : "DE");
        ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
      }
      seen.reads.clear();
      ZqeResult moved = ZqeGetNextRecord(c, 0, r.data(), nullptr);
      if (i + 1 == k.order.size()) {
        EXPECT_EQ(moved, ZQE_EOF);
        break;
      }
      ASSERT_EQ(moved, ZQE_OK);
      EXPECT_EQ(seen.reads.size(), k.reads[i]) << i;
      ASSERT_EQ(ZqeGetRecord(c, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_OK);
    }
  }
  // Every record was written once on each order, and the second of each order twice.
  ASSERT_EQ(ZqeSwitchToIndex(c, nullptr, nullptr, 0, 0), ZQE_OK);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  const char* lands[] = {"CH", "DE", "", ""};
  for (LONG id = 1; id <= 4; id++) {
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    EXPECT_EQ(r.Get<LONG>(kPop), 10 * id + 2);
    EXPECT_EQ(r.Text(kLand), lands[id - 1]) << id;
  }
  ZqeCloseCursor(&c);
}

// A post that changes a field of the walk's order starts the walk again from the record's
// new place, as the cursor stands on the record where the order now puts it: Aarau renamed
// Bz is followed by Chur, not by Bern, and no record comes twice.
TEST_F(QueryPlans, APostThatMovesTheRecordInTheOrderStartsTheWalkAgain) {
  ASSERT_EQ(Create("CITIES", {Fld("Id", ZQE_FLD_LONG), Fld("City", ZQE_FLD_ALPHA, 0, 20), Fld("Pop", ZQE_FLD_LONG)},
                   {Idx(nullptr, {kId}), Idx("ByCity", {kCity}, false, true)}),
            ZQE_OK);
  hZqeCur c = Open("CITIES", "ByCity");
  Rec r(c);
  const char* cities[] = {"Aarau", "Bern", "Chur", "Davos"};
  for (LONG id = 1; id <= 4; id++) {
    r.Clear();
    r.Put<LONG>(kId, id);
    r.PutText(kCity, cities[id - 1]);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  std::vector<LONG> met;
  while (met.size() < 5 && ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, r.data(), nullptr) == ZQE_OK) {
    met.push_back(r.Get<LONG>(kId));
    r.Put<LONG>(kPop, r.Get<LONG>(kPop) + 1);
    if (r.Text(kCity) == "Aarau") r.PutText(kCity, "Bz");
    ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
  }
  EXPECT_EQ(met, (std::vector<LONG>{1, 3, 4}));
  EXPECT_EQ(SqlText("CITIES.DB", "SELECT group_concat(coalesce(\"Pop\", 0)) FROM (SELECT \"Pop\" FROM records ORDER BY \"Id\")"),
            "1,0,1,1");
  ZqeCloseCursor(&c);
}

// A walk that went on past its own write still shows what is committed afterwards: by
// another connection (the log index has changed when the walk moves) and by another cursor
// of this one. Each case posts the record the walk stands on, lets the walk go on to the next
// record without a read, then commits a change of the record after that, which the walk must
// deliver as changed.
TEST_F(QueryPlans, AWalkThatWentOnPastItsWriteShowsLaterCommits) {
  StatementRecorder seen;
  ASSERT_EQ(Create("CITIES", {Fld("Id", ZQE_FLD_LONG), Fld("City", ZQE_FLD_ALPHA, 0, 20), Fld("Pop", ZQE_FLD_LONG)},
                   {Idx(nullptr, {kId})}),
            ZQE_OK);
  hZqeCur c = Open("CITIES"), other = Open("CITIES");
  Rec r(c), o(other);
  for (LONG id = 1; id <= 6; id++) {
    r.Clear();
    r.Put<LONG>(kId, id);
    r.Put<LONG>(kPop, 10 * id);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  struct Case {
    const char* what;
    std::function<void(LONG)> commit;  // changes the Pop of record id to 99
  } cases[] = {
      {"another connection",
       [&](LONG id) { Sql("CITIES.DB", "UPDATE records SET \"Pop\" = 99 WHERE \"Id\" = " + std::to_string(id)); }},
      {"another cursor",
       [&](LONG id) {
         ASSERT_EQ(ZqeSetToBegin(other), ZQE_OK);
         for (LONG i = 0; i < id; i++) ASSERT_EQ(ZqeGetNextRecord(other, 0, o.data(), nullptr), ZQE_OK);
         ASSERT_EQ(ZqeGetRecord(other, ZQE_RLOCK_WRITE, o.data(), nullptr), ZQE_OK);
         o.Put<LONG>(kPop, 99);
         ASSERT_EQ(ZqeModifyRecord(other, o.data(), 1), ZQE_OK);
       }},
  };
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  LONG id = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_OK);
    ASSERT_EQ(r.Get<LONG>(kId), id);
    r.Put<LONG>(kPop, r.Get<LONG>(kPop) + 1);
    ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
    seen.reads.clear();
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    EXPECT_EQ(r.Get<LONG>(kId), id + 1);
    EXPECT_TRUE(seen.reads.empty());  // the walk went on past the write
    k.commit(id + 2);
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    EXPECT_EQ(r.Get<LONG>(kId), id + 2);
    EXPECT_EQ(r.Get<LONG>(kPop), 99);
    ASSERT_EQ(ZqeGetRecord(c, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_OK);
    r.Put<LONG>(kPop, 100);  // written under a lock taken after the commit: not refused
    ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
    id += 3;
  }
  EXPECT_EQ(SqlText("CITIES.DB", "SELECT group_concat(\"Pop\") FROM (SELECT \"Pop\" FROM records ORDER BY \"Id\")"),
            "11,20,100,41,50,100");
  ZqeCloseCursor(&other);
  ZqeCloseCursor(&c);
}

// A post in the walk's read keeps, as the cursor's image of the record, the row the write
// left (known from the walk's row and the values written, without reading it back): a
// second post of the record without reading it again is taken, for a change of every kind
// of field, and refused when another connection changed the record in between.
TEST_F(QueryPlans, APostInTheWalksReadKeepsTheImageOfTheRowItLeaves) {
  enum : WORD { kName = 2, kSmall, kFlag, kDay, kNum, kCode, kTail };
  ASSERT_EQ(Create("KINDS",
                   {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 20), Fld("Small", ZQE_FLD_SHORT),
                    Fld("Flag", ZQE_FLD_LOGICAL), Fld("Day", ZQE_FLD_DATE), Fld("Num", ZQE_FLD_NUMBER),
                    Fld("Code", ZQE_FLD_BYTES, 0, 4), Fld("Tail", ZQE_FLD_VARBYTES, 0, 8)},
                   {Idx(nullptr, {kId})}),
            ZQE_OK);
  hZqeCur c = Open("KINDS");
  Rec r(c);
  struct Case {
    const char* what;
    std::function<void(Rec&)> change;
  } cases[] = {
      {"plain text", [](Rec& x) { x.PutText(kName, "Bern"); }},
      {"text beyond ASCII", [](Rec& x) { x.PutText(kName, "Gen\xE8ve"); }},
      {"blank text", [](Rec& x) { x.Blank(kName); }},
      {"short", [](Rec& x) { x.Put<SHORT>(kSmall, -7); }},
      {"logical", [](Rec& x) { x.Put<WORD>(kFlag, 1); }},
      {"date", [](Rec& x) { x.Put<LONG>(kDay, 738123); }},
      {"fraction", [](Rec& x) { x.Put<double>(kNum, 0.25); }},
      {"whole number in a floating field", [](Rec& x) { x.Put<double>(kNum, 2.0); }},
      {"negative zero", [](Rec& x) { x.Put<double>(kNum, -0.0); }},
      {"bytes", [](Rec& x) {
         BYTE code[4] = {0, 0xFF, 'a', 0};
         ASSERT_EQ(ZqePutField(x.cur, kCode, x.data(), code), ZQE_OK);
       }},
      {"bytes of a length", [](Rec& x) {
         BYTE tail[10] = {2, 0, 0xE8, 0};
         ASSERT_EQ(ZqePutField(x.cur, kTail, x.data(), tail), ZQE_OK);
       }},
  };
  const LONG n = LONG(std::size(cases));
  for (LONG id = 1; id <= 2 * n; id++) {
    r.Clear();
    r.Put<LONG>(kId, id);
    r.PutText(kName, "Aarau");
    r.Put<double>(kNum, 1.5);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  for (bool meanwhile : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + (meanwhile ? ", changed meanwhile" : ""));
      ASSERT_EQ(ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_OK);
      const LONG id = r.Get<LONG>(kId);
      k.change(r);
      ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
      if (meanwhile) Sql("KINDS.DB", "UPDATE records SET \"Small\" = 99 WHERE \"Id\" = " + std::to_string(id));
      r.Put<LONG>(kDay, 1);
      EXPECT_EQ(ZqeModifyRecord(c, r.data(), 1), meanwhile ? ZQE_CHANGED : ZQE_OK);
    }
  }
  EXPECT_EQ(Sql("KINDS.DB", "SELECT count(*) FROM records WHERE \"Day\" = 1"), n);
  EXPECT_EQ(Sql("KINDS.DB", "SELECT count(*) FROM records WHERE \"Small\" = 99"), n);
  ZqeCloseCursor(&c);
}

// A walk that writes every record it meets keeps the log from growing past the point where
// a commit checkpoints it: that write gives the walk's read up, so the log starts again.
TEST_F(QueryPlans, AWalkWritingEveryRecordKeepsTheLogShort) {
  ASSERT_EQ(Create("CITIES", {Fld("Id", ZQE_FLD_LONG), Fld("Pop", ZQE_FLD_LONG)}, {Idx(nullptr, {kId})}), ZQE_OK);
  hZqeCur c = Open("CITIES");
  Rec r(c);
  const LONG n = 2500;
  for (LONG id = 1; id <= n; id++) {
    r.Clear();
    r.Put<LONG>(kId, id);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  const sqlite3_int64 pageSize = Sql("CITIES.DB", "PRAGMA page_size"), frames = 1000;  // the library's default
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  LONG written = 0;
  off_t longest = 0;
  while (ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, r.data(), nullptr) == ZQE_OK) {
    r.Put<LONG>(2, 1);
    ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
    written++;
    struct stat st;
    if (stat((dir + "/CITIES.DB-wal").c_str(), &st) == 0 && st.st_size > longest) longest = st.st_size;
  }
  EXPECT_EQ(written, n);
  EXPECT_GT(longest, 0);
  EXPECT_LE(longest, (frames + 16) * (pageSize + 24) + 32);
  ZqeCloseCursor(&c);
  EXPECT_EQ(Sql("CITIES.DB", "SELECT count(*) FROM records WHERE \"Pop\" = 1"), n);
}

// A record lock on the record a walk has just read reads it again only when something was
// committed to the file since the walk's read began, by another connection or by another
// cursor of this one; the record then read is the one stored, and the write that follows
// is not refused as a change by someone else.
TEST_F(QueryPlans, ALockReadsTheWalksRecordAgainOnlyAfterACommit) {
  StatementRecorder seen;
  ASSERT_EQ(Create("CITIES", {Fld("Id", ZQE_FLD_LONG), Fld("City", ZQE_FLD_ALPHA, 0, 20), Fld("Pop", ZQE_FLD_LONG)},
                   {Idx(nullptr, {kId})}),
            ZQE_OK);
  hZqeCur c = Open("CITIES"), other = Open("CITIES");
  Rec r(c), o(other);
  for (LONG id = 1; id <= 4; id++) {
    r.Clear();
    r.Put<LONG>(kId, id);
    r.Put<LONG>(kPop, 10 * id);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  struct Case {
    const char* what;
    std::function<void()> meanwhile;  // between the walk's read and the lock
    LONG pop;                         // of the record the lock reads
    bool readAgain;
  } cases[] = {
      {"nothing written", [] {}, 10, false},
      {"another connection's write", [&] { Sql("CITIES.DB", "UPDATE records SET \"Pop\" = 99 WHERE \"Id\" = 2"); }, 99,
       true},
      {"another cursor's write",
       [&] {
         ASSERT_EQ(ZqeSetToBegin(other), ZQE_OK);
         for (int i = 0; i < 3; i++) ASSERT_EQ(ZqeGetNextRecord(other, 0, o.data(), nullptr), ZQE_OK);
         ASSERT_EQ(ZqeGetRecord(other, ZQE_RLOCK_WRITE, o.data(), nullptr), ZQE_OK);
         o.Put<LONG>(kPop, 77);
         ASSERT_EQ(ZqeModifyRecord(other, o.data(), 1), ZQE_OK);
       },
       77, true},
      {"another connection's write to another record",
       [&] { Sql("CITIES.DB", "UPDATE records SET \"Pop\" = 5 WHERE \"Id\" = 1"); }, 40, true},
  };
  LONG id = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    id++;
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    ASSERT_EQ(r.Get<LONG>(kId), id);
    k.meanwhile();
    seen.reads.clear();
    ASSERT_EQ(ZqeGetRecord(c, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_OK);
    EXPECT_EQ(r.Get<LONG>(kId), id);
    EXPECT_EQ(r.Get<LONG>(kPop), k.pop);
    EXPECT_EQ(seen.reads.empty(), !k.readAgain);
    if (id % 2) {
      // Written after the lock: the image the lock read is the stored one.
      r.Put<LONG>(kPop, k.pop + 1);
      ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
    } else {
      ASSERT_EQ(ZqeReleaseRecordLock(c, 0), ZQE_OK);
    }
  }
  // The walk went on over every record once and each holds what was written last.
  EXPECT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_EOF);
  const LONG want[] = {5, 99, 78, 40};
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  for (LONG i = 1; i <= 4; i++) {
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    EXPECT_EQ(r.Get<LONG>(kPop), want[i - 1]);
  }
  ZqeCloseCursor(&other);
  ZqeCloseCursor(&c);
}

// A write under the lock keeps the walk's read when nothing was committed since it began;
// a commit by another connection that comes between that check and the write's own lock
// makes the write begin again with a read of its own, and nothing is lost on either side.
TEST_F(QueryPlans, AWriteBeginsAgainAfterACommitThatCameBeforeItsLock) {
  StatementRecorder seen;
  ASSERT_EQ(Create("CITIES", {Fld("Id", ZQE_FLD_LONG), Fld("City", ZQE_FLD_ALPHA, 0, 20), Fld("Pop", ZQE_FLD_LONG)},
                   {Idx(nullptr, {kId})}),
            ZQE_OK);
  hZqeCur c = Open("CITIES");
  Rec r(c);
  for (LONG id = 1; id <= 2; id++) {
    r.Clear();
    r.Put<LONG>(kId, id);
    r.Put<LONG>(kPop, 10 * id);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(c, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_OK);
  std::function<void()> commit = [&] { Sql("CITIES.DB", "UPDATE records SET \"Pop\" = 99 WHERE \"Id\" = 2"); };
  g_beforeUpdate = &commit;
  seen.updates.clear();
  r.Put<LONG>(kPop, 11);
  EXPECT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
  g_beforeUpdate = nullptr;
  // The cursor's, the other connection's, and the cursor's again: the first met a file
  // newer than its read and was undone.
  EXPECT_EQ(seen.updates.size(), 3u);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  for (LONG pop : {11, 99}) {
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    EXPECT_EQ(r.Get<LONG>(kPop), pop);
  }
  ZqeCloseCursor(&c);
}

// A numeric column's statistics come from one statement over the records the cursor sees
// (its range too); over the whole table the summary is kept until the file changes, by
// this connection or another. Text fields and filter functions need a walk.
TEST_F(QueryPlans, AColumnSummaryIsOneStatementAndFollowsWrites) {
  StatementRecorder seen;
  ASSERT_EQ(Create("CITIES",
                   {Fld("Id", ZQE_FLD_LONG), Fld("City", ZQE_FLD_ALPHA, 0, 20), Fld("Pop", ZQE_FLD_LONG),
                    Fld("Land", ZQE_FLD_ALPHA, 0, 3)},
                   {Idx(nullptr, {kId})}),
            ZQE_OK);
  hZqeCur c = Open("CITIES");
  Rec r(c);
  for (LONG id = 1; id <= 4; id++) {
    r.Clear();
    r.Put<LONG>(kId, id);
    if (id < 4) r.Put<LONG>(kPop, 10 * id);  // the fourth is blank
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ZqeColumnSummary s{};
  auto summary = [&](const char* what) {
    SCOPED_TRACE(what);
    seen.reads.clear();
    EXPECT_EQ(ZqeGetColumnSummary(c, kPop, &s), ZQE_OK);
    return seen.reads.size();
  };
  EXPECT_EQ(summary("first"), 1u);
  EXPECT_EQ(s.records, 4u);
  EXPECT_EQ(s.values, 3u);
  EXPECT_EQ(s.sum, 60.0);
  EXPECT_EQ(s.squares, 1400.0);
  EXPECT_EQ(s.least, 10.0);
  EXPECT_EQ(s.greatest, 30.0);
  EXPECT_EQ(summary("again, nothing written"), 0u);
  EXPECT_EQ(s.sum, 60.0);

  // A write through the cursor, then one by another connection.
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_OK);
  r.Put<LONG>(kPop, 15);
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
  EXPECT_EQ(summary("after the cursor's write"), 1u);
  EXPECT_EQ(s.sum, 65.0);
  EXPECT_EQ(s.least, 15.0);
  Sql("CITIES.DB", "UPDATE records SET \"Pop\" = 100 WHERE \"Id\" = 4");
  EXPECT_EQ(summary("after another connection's write"), 1u);
  EXPECT_EQ(s.values, 4u);
  EXPECT_EQ(s.greatest, 100.0);

  // A range: only its records, read each time.
  Rec low(c), high(c);
  low.Put<LONG>(kId, 2);
  high.Put<LONG>(kId, 3);
  ASSERT_EQ(ZqeSetRange(c, 1, 1, 0, low.data(), 1, 1, 0, high.data(), 1), ZQE_OK);
  EXPECT_EQ(summary("range"), 1u);
  EXPECT_EQ(s.records, 2u);
  EXPECT_EQ(s.sum, 50.0);
  EXPECT_EQ(summary("range again"), 1u);
  ASSERT_EQ(ZqeSetRange(c, 0, 0, 0, nullptr, 0, 0, 0, nullptr, 0), ZQE_OK);

  EXPECT_EQ(ZqeGetColumnSummary(c, kCity, &s), ZQE_NOTSUPPORTED);
  EXPECT_EQ(ZqeGetColumnSummary(c, 9, &s), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeGetColumnSummary(c, kPop, nullptr), ZQE_INVALIDPARAM);
  ZqeCloseCursor(&c);
}

// The summary answers exactly what count, total, min and max answer over the same records,
// the sums added in the same order, blanks left out: fractions whose sum depends on the order,
// negative values, only blanks, no record, integers beyond a double's exact range, and values
// another program stored as text or bytes in a number field (SQLite orders those above every
// number).
TEST_F(QueryPlans, AColumnSummaryAnswersWhatTheAggregatesAnswer) {
  ASSERT_EQ(Create("SUMS", {Fld("Id", ZQE_FLD_LONG), Fld("Amt", ZQE_FLD_NUMBER), Fld("Big", ZQE_FLD_LONG)},
                   {Idx(nullptr, {kId})}),
            ZQE_OK);
  struct Case {
    const char* what;
    WORD field;
    const char* values;  // the rows (Id, Amt, Big) of the table, "" for none
  } cases[] = {
      {"order counts", 2, "(1, 0.1, 0), (2, 1e16, 0), (3, 0.2, 0), (4, -1e16, 0), (5, 0.3, 0), (6, 0.7, 0)"},
      {"negatives, the first the greatest", 2, "(1, 3.5, 0), (2, -5, 0), (3, NULL, 0), (4, -7.25, 0), (5, 2, 0)"},
      {"only blanks", 2, "(1, NULL, 0), (2, NULL, 0)"},
      {"no record", 2, ""},
      {"large integers", 3, "(1, 0, 9007199254740993), (2, 0, 9007199254740995), (3, 0, -3), (4, 0, 1)"},
      {"a text value", 2, "(1, 4.5, 0), (2, 'abc', 0), (3, -1, 0)"},
      {"a bytes value", 2, "(1, 4.5, 0), (2, x'00ff', 0), (3, 9, 0)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Sql("SUMS.DB", "DELETE FROM records");
    if (*k.values) Sql("SUMS.DB", std::string("INSERT INTO records(\"Id\", \"Amt\", \"Big\") VALUES ") + k.values);
    hZqeCur c = Open("SUMS");
    ZqeColumnSummary s{};
    ASSERT_EQ(ZqeGetColumnSummary(c, k.field, &s), ZQE_OK);
    ZqeCloseCursor(&c);

    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/SUMS.DB").c_str(), &h), SQLITE_OK);
    const std::string col = k.field == 2 ? "\"Amt\"" : "\"Big\"";
    const std::string sql = "SELECT count(*), count(" + col + "), total(" + col + "), total(CAST(" + col +
                            " AS REAL) * " + col + "), min(" + col + "), max(" + col + ") FROM records";
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &q, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(s.records, DWORD(sqlite3_column_int64(q, 0)));
    EXPECT_EQ(s.values, DWORD(sqlite3_column_int64(q, 1)));
    EXPECT_EQ(s.sum, sqlite3_column_double(q, 2));  // the same double, not a near one
    EXPECT_EQ(s.squares, sqlite3_column_double(q, 3));
    EXPECT_EQ(s.least, sqlite3_column_double(q, 4));
    EXPECT_EQ(s.greatest, sqlite3_column_double(q, 5));
    sqlite3_finalize(q);
    sqlite3_close(h);
  }
}

// The summary of a whole table outlives the table's last close: another open of the file reads
// no record while nothing was written to it, and a write by this process's engine or by another
// connection (open or closed table) makes the next summary read the records again.
TEST_F(QueryPlans, AWholeTableSummaryOutlivesTheTablesCloseUntilTheFileChanges) {
  StatementRecorder seen;
  ASSERT_EQ(Create("TOWNS", {Fld("Id", ZQE_FLD_LONG), Fld("Pop", ZQE_FLD_LONG)}, {Idx(nullptr, {kId})}), ZQE_OK);
  {
    hZqeCur c = Open("TOWNS");
    Rec r(c);
    for (LONG id = 1; id <= 3; id++) {
      r.Clear();
      r.Put<LONG>(kId, id);
      r.Put<LONG>(2, 10 * id);
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
    ZqeCloseCursor(&c);
  }
  ZqeColumnSummary s{};
  // Opens the table, summarises Pop, closes it; the number of reads of the records.
  auto summary = [&](const char* what) {
    SCOPED_TRACE(what);
    hZqeCur c = Open("TOWNS");
    seen.reads.clear();
    EXPECT_EQ(ZqeGetColumnSummary(c, 2, &s), ZQE_OK);
    const std::size_t reads = seen.reads.size();
    ZqeCloseCursor(&c);
    return reads;
  };
  EXPECT_EQ(summary("first"), 1u);
  EXPECT_EQ(s.sum, 60.0);
  EXPECT_EQ(summary("another open"), 0u);
  EXPECT_EQ(s.sum, 60.0);

  Sql("TOWNS.DB", "UPDATE records SET \"Pop\" = 40 WHERE \"Id\" = 1");
  EXPECT_EQ(summary("after another connection's write"), 1u);
  EXPECT_EQ(s.sum, 90.0);
  EXPECT_EQ(summary("and again"), 0u);

  {
    hZqeCur c = Open("TOWNS");
    Rec r(c);
    ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
    ASSERT_EQ(ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_OK);
    r.Put<LONG>(2, 100);
    ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
    ZqeCloseCursor(&c);
  }
  EXPECT_EQ(summary("after the engine's write"), 1u);
  EXPECT_EQ(s.sum, 150.0);
  EXPECT_EQ(s.greatest, 100.0);

  // A write by another connection while the table is open.
  hZqeCur c = Open("TOWNS");
  seen.reads.clear();
  ASSERT_EQ(ZqeGetColumnSummary(c, 2, &s), ZQE_OK);
  EXPECT_EQ(seen.reads.size(), 0u);
  Sql("TOWNS.DB", "UPDATE records SET \"Pop\" = 1 WHERE \"Id\" = 2");
  ZqeCloseCursor(&c);
  EXPECT_EQ(summary("after a write while it was open"), 1u);
  EXPECT_EQ(s.sum, 131.0);
}

}  // namespace
