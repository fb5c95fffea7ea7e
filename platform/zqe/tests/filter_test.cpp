// Filters: expression blocks select the same records as the equivalent SQL query, their
// values stay out of the SQL text, malformed blocks are refused, filter functions, and
// walks, counts, bookmarks and keys under filters.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../src/filter.h"
#include "zqe_fixture.h"
#include "filter_block.h"

using namespace zqetest;

namespace filter_test {

enum : WORD { kId = 1, kName, kQty, kPrice, kDay, kCode, kNotes };

const char* kNames[] = {"Adams", "Baker", "baxter", "Clark", "Davis", "Evans", "O'Neil"};
constexpr LONG kRows = 300;
constexpr LONG kBase = 738000;  // a day number

class Filters : public ZqeDir {
 protected:
  hZqeCur cur = 0;
  void SetUp() override {
    ZqeDir::SetUp();
    ASSERT_EQ(Create("STOCK",
                     {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 20), Fld("Qty", ZQE_FLD_SHORT),
                      Fld("Price", ZQE_FLD_NUMBER), Fld("Day", ZQE_FLD_DATE), Fld("Code", ZQE_FLD_LONG),
                      Fld("Notes", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 10)},
                     {Idx(nullptr, {kId}), Idx("ByName", {kName})}),
              ZQE_OK);
    cur = Open("STOCK");
    Rec r(cur);
    unsigned seed = 12345;
    auto rnd = [&](unsigned n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    for (LONG i = 1; i <= kRows; i++) {
      r.Clear();
      r.Put<LONG>(kId, i);
      if (rnd(10)) r.PutText(kName, kNames[rnd(7)]);
      if (rnd(8)) r.Put<SHORT>(kQty, SHORT(rnd(100)));
      if (rnd(9)) r.Put<double>(kPrice, double(rnd(4000)) / 100.0);
      if (rnd(6)) r.Put<LONG>(kDay, LONG(kBase + rnd(60)));
      r.Put<LONG>(kCode, LONG(rnd(1000)));
      ASSERT_EQ(ZqeInsertRecord(cur, 0, r.data()), ZQE_OK);
    }
  }

  std::vector<LONG> Walk(hZqeCur c, bool backward = false) {
    std::vector<LONG> ids;
    Rec r(c);
    EXPECT_EQ(backward ? ZqeSetToEnd(c) : ZqeSetToBegin(c), ZQE_OK);
    ZqeResult res;
    while ((res = backward ? ZqeGetPriorRecord(c, 0, r.data(), nullptr) : ZqeGetNextRecord(c, 0, r.data(), nullptr)) ==
           ZQE_OK)
      ids.push_back(r.Get<LONG>(kId));
    EXPECT_EQ(res, backward ? ZQE_BOF : ZQE_EOF);
    if (backward) std::reverse(ids.begin(), ids.end());
    return ids;
  }

  // The ids the same condition selects through SQLite itself, in id order.
  std::vector<LONG> Query(const std::string& where) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2((dir + "/STOCK.DB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    std::string sql = "SELECT \"Id\" FROM records WHERE " + where + " ORDER BY \"Id\"";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr), SQLITE_OK) << sql << sqlite3_errmsg(db);
    std::vector<LONG> ids;
    while (sqlite3_step(q) == SQLITE_ROW) ids.push_back(LONG(sqlite3_column_int(q, 0)));
    sqlite3_finalize(q);
    sqlite3_close(db);
    return ids;
  }

  hZqeFilter Add(const std::vector<BYTE>& b, ZqeFilterFn fn = nullptr, ULONG_PTR client = 0, WORD priority = 1) {
    hZqeFilter f = 0;
    EXPECT_EQ(ZqeAddFilter(cur, client, priority, 0, b.data(), fn, &f), ZQE_OK);
    EXPECT_NE(f, 0u);
    return f;
  }
};

struct Case {
  const char* what;
  std::vector<BYTE> block;
  const char* where;                // the same selection in SQL; blank values sort below all others
  std::vector<std::string> hidden;  // texts of values that must not appear in the SQL
};

std::vector<Case> Cases() {
  std::vector<Case> cs;
  {
    Block b;  // Qty > 50 AND Name = "Baker"
    WORD q = b.Bin(5, b.Field(kQty, "Qty"), b.Short(50));
    WORD n = b.Bin(3, b.Text("Baker"), b.Field(kName, "Name"));
    cs.push_back({"and", b.Finish(b.Bin(10, q, n)), "\"Qty\" > 50 AND \"Name\" = 'Baker'", {"50", "Baker"}});
  }
  {
    Block b;  // Qty < 20 OR Name is blank
    WORD q = b.Bin(6, b.Field(kQty, "Qty"), b.Short(20));
    WORD n = b.Un(1, b.Field(kName, "Name"));
    cs.push_back(
        {"or with blank", b.Finish(b.Bin(11, q, n)), "\"Qty\" < 20 OR \"Qty\" IS NULL OR \"Name\" IS NULL", {"20"}});
  }
  {
    Block b;  // Price >= 10.5 AND NOT (Day is blank)
    WORD p = b.Bin(7, b.Field(kPrice, "Price"), b.Num(10.5));
    WORD d = b.Un(9, b.Un(1, b.Field(kDay, "Day")));
    cs.push_back({"not blank", b.Finish(b.Bin(10, p, d)), "\"Price\" >= 10.5 AND \"Day\" IS NOT NULL", {"10.5"}});
  }
  {
    Block b;  // (Qty <= 10 OR 90 <= Qty) AND Name <> "Adams"
    WORD lo = b.Bin(8, b.Field(kQty, "Qty"), b.Short(10));
    WORD hi = b.Bin(8, b.Short(90), b.Field(kQty, "Qty"));
    WORD n = b.Bin(4, b.Field(kName, "Name"), b.Text("Adams"));
    cs.push_back({"nested",
                  b.Finish(b.Bin(10, b.Bin(11, lo, hi), n)),
                  "(\"Qty\" <= 10 OR \"Qty\" IS NULL OR \"Qty\" >= 90) AND \"Name\" IS NOT 'Adams'",
                  {"90", "Adams"}});
  }
  {
    Block b;  // Day between two dates, and Name is not blank
    WORD d1 = b.Bin(7, b.Field(kDay, "Day"), b.Date(kBase + 10));
    WORD d2 = b.Bin(6, b.Field(kDay, "Day"), b.Date(kBase + 30));
    WORD nb = b.Un(2, b.Field(kName, "Name"));
    cs.push_back({"dates",
                  b.Finish(b.Bin(10, b.Bin(10, d1, d2), nb)),
                  "\"Day\" >= 738010 AND \"Day\" < 738030 AND \"Name\" IS NOT NULL",
                  {"738010", "738030"}});
  }
  {
    Block b;  // B.. (case-blind, one character), or Qty + Code % 7 = 3
    WORD pm = b.Partial(1, 1, b.Text("B"), b.Field(kName, "Name"));
    WORD m = b.Bin(3, b.Bin(20, b.Field(kCode, "Code"), b.Long(7)), b.Long(3));
    cs.push_back({"partial and arithmetic",
                  b.Finish(b.Bin(11, pm, m)),
                  "lower(substr(\"Name\", 1, 1)) = 'b' OR \"Code\" % 7 = 3",
                  {}});
  }
  {
    Block b;  // a text that would break spliced SQL matches nothing and breaks nothing
    cs.push_back({"quote in a value",
                  b.Finish(b.Bin(3, b.Field(kName, "Name"), b.Text("x' OR 1=1 --"))),
                  "\"Name\" = 'x'' OR 1=1 --'",
                  {"OR 1=1"}});
  }
  {
    Block b;  // the name with a quote of its own
    cs.push_back({"name with quote",
                  b.Finish(b.Bin(3, b.Text("O'Neil"), b.Field(kName, "Name"))),
                  "\"Name\" = 'O''Neil'",
                  {"Neil"}});
  }
  {
    Block b;  // a bare partial value matches every record, blank ones too
    cs.push_back({"empty partial", b.Finish(b.Partial(1, 0, b.Text(""), b.Field(kName, "Name"))), "1", {}});
  }
  {
    Block b;  // not (Qty > 50): blank Qty passes, as the complement
    cs.push_back({"negated comparison",
                  b.Finish(b.Un(9, b.Bin(5, b.Field(kQty, "Qty"), b.Short(50)))),
                  "NOT coalesce(\"Qty\" > 50, 0)",
                  {"50"}});
  }
  return cs;
}

TEST_F(Filters, BlocksSelectWhatTheEquivalentQuerySelects) {
  DWORD all = 0;
  ASSERT_EQ(ZqeGetRecordCount(cur, &all), ZQE_OK);
  ASSERT_EQ(all, DWORD(kRows));
  for (const Case& cs : Cases()) {
    SCOPED_TRACE(cs.what);
    hZqeFilter f = Add(cs.block);
    std::string sql;
    size_t values = 0;
    ASSERT_TRUE(zqe::FilterCondition(cur, f, sql, &values));
    for (const std::string& h : cs.hidden) EXPECT_EQ(sql.find(h), std::string::npos) << sql;
    EXPECT_EQ(sql.find('\''), std::string::npos) << sql;  // no literal text at all
    if (!cs.hidden.empty()) {
      EXPECT_GT(values, 0u);
    }
    // Not active yet: every record.
    EXPECT_EQ(Walk(cur).size(), size_t(kRows));
    ASSERT_EQ(ZqeActivateFilter(cur, f), ZQE_OK);
    std::vector<LONG> want = Query(cs.where);
    EXPECT_EQ(Walk(cur), want);
    EXPECT_EQ(Walk(cur, true), want);
    DWORD n = 0;
    ASSERT_EQ(ZqeGetRecordCount(cur, &n), ZQE_OK);
    EXPECT_EQ(n, DWORD(want.size()));
    // In the order of a secondary index the same set.
    ASSERT_EQ(ZqeSwitchToIndex(cur, "ByName", nullptr, 0, 0), ZQE_OK);
    std::vector<LONG> byName = Walk(cur);
    std::sort(byName.begin(), byName.end());
    EXPECT_EQ(byName, want);
    ASSERT_EQ(ZqeSwitchToIndex(cur, nullptr, nullptr, 0, 0), ZQE_OK);
    ASSERT_EQ(ZqeDropFilter(cur, f), ZQE_OK);
    EXPECT_EQ(ZqeActivateFilter(cur, f), ZQE_NOSUCHFILTER);
  }
  ASSERT_EQ(ZqeGetRecordCount(cur, &all), ZQE_OK);
  EXPECT_EQ(all, DWORD(kRows));
}

TEST_F(Filters, FiltersStackDeactivateAndDrop) {
  Block a;
  auto qty = a.Finish(a.Bin(5, a.Field(kQty, "Qty"), a.Short(50)));
  Block b;
  auto baker = b.Finish(b.Bin(3, b.Text("Baker"), b.Field(kName, "Name")));
  hZqeFilter f1 = Add(qty), f2 = Add(baker);
  ASSERT_EQ(ZqeActivateFilter(cur, 0), ZQE_OK);  // all of them
  EXPECT_EQ(Walk(cur), Query("\"Qty\" > 50 AND \"Name\" = 'Baker'"));
  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetCursorProps(cur, &p), ZQE_OK);
  EXPECT_EQ(WORD(p.filters), 2);
  ASSERT_EQ(ZqeDeactivateFilter(cur, f1), ZQE_OK);
  EXPECT_EQ(Walk(cur), Query("\"Name\" = 'Baker'"));
  // A clone shares the filters with their state.
  hZqeCur clone = 0;
  ASSERT_EQ(ZqeCloneCursor(cur, 0, 0, &clone), ZQE_OK);
  EXPECT_EQ(Walk(clone), Query("\"Name\" = 'Baker'"));
  ASSERT_EQ(ZqeDropFilter(clone, 0), ZQE_OK);
  EXPECT_EQ(Walk(clone).size(), size_t(kRows));
  EXPECT_EQ(Walk(cur), Query("\"Name\" = 'Baker'"));
  ASSERT_EQ(ZqeDropFilter(cur, f2), ZQE_OK);
  EXPECT_EQ(Walk(cur).size(), size_t(kRows));
  EXPECT_EQ(ZqeDropFilter(cur, f2), ZQE_NOSUCHFILTER);
  EXPECT_EQ(ZqeDeactivateFilter(cur, 12345), ZQE_NOSUCHFILTER);
  EXPECT_EQ(ZqeCloseCursor(&clone), ZQE_OK);
}

TEST_F(Filters, BookmarksKeysAndSequenceNumbersRespectFilters) {
  Block b;  // Qty > 50
  hZqeFilter f = Add(b.Finish(b.Bin(5, b.Field(kQty, "Qty"), b.Short(50))));
  std::vector<LONG> pass = Query("\"Qty\" > 50");
  std::vector<LONG> fail = Query("coalesce(\"Qty\" <= 50, 1)");
  ASSERT_FALSE(pass.empty());
  ASSERT_FALSE(fail.empty());
  // Bookmarks of both kinds of record, taken without the filter.
  Rec r(cur);
  auto mark = [&](LONG id, BYTE* bm) {
    r.Clear();
    r.Put<LONG>(kId, id);
    ASSERT_EQ(ZqeGetRecordForKey(cur, 0, 1, 0, r.data(), r.data()), ZQE_OK);
    ASSERT_EQ(ZqeGetBookMark(cur, bm), ZQE_OK);
  };
  BYTE bmPass[16], bmFail[16];
  mark(pass[0], bmPass);
  mark(fail[0], bmFail);
  ASSERT_EQ(ZqeActivateFilter(cur, f), ZQE_OK);
  EXPECT_EQ(ZqeSetToBookMark(cur, bmFail), ZQE_NOTFOUND);
  ASSERT_EQ(ZqeSetToBookMark(cur, bmPass), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(cur, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(kId), pass[0]);
  // A key of a filtered-out record lands on the next record that passes.
  LONG missing = fail.back();
  auto next = std::upper_bound(pass.begin(), pass.end(), missing);
  r.Clear();
  r.Put<LONG>(kId, missing);
  EXPECT_EQ(ZqeGetRecordForKey(cur, 0, 1, 0, r.data(), r.data()), ZQE_NOTFOUND);
  if (next != pass.end()) {
    ASSERT_EQ(ZqeGetNextRecord(cur, 0, r.data(), nullptr), ZQE_OK);
    EXPECT_EQ(r.Get<LONG>(kId), *next);
  }
  // Sequence numbers count the records that pass.
  ASSERT_EQ(ZqeSetToSeqNo(cur, 3), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(cur, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(kId), pass[2]);
  EXPECT_EQ(ZqeSetToSeqNo(cur, DWORD(pass.size() + 1)), ZQE_EOF);
}

TEST_F(Filters, RecordPropertiesNumberTheRecordsTheMovesReach) {
  Block b;  // Qty > 50, walked in name order (blank names first, repeated names)
  ASSERT_EQ(ZqeActivateFilter(cur, Add(b.Finish(b.Bin(5, b.Field(kQty, "Qty"), b.Short(50))))), ZQE_OK);
  ASSERT_EQ(ZqeSwitchToIndex(cur, "ByName", nullptr, 0, 0), ZQE_OK);
  Rec r(cur);
  ZqeRecProps p;
  std::vector<std::pair<LONG, ZqeRecProps>> seen;
  ASSERT_EQ(ZqeSetToBegin(cur), ZQE_OK);
  while (ZqeGetNextRecord(cur, 0, r.data(), &p) == ZQE_OK) seen.push_back({r.Get<LONG>(kId), p});
  ASSERT_EQ(seen.size(), Query("\"Qty\" > 50").size());
  for (size_t i = 0; i < seen.size(); i += 7) {
    SCOPED_TRACE(i);
    const ZqeRecProps& q = seen[i].second;
    EXPECT_EQ(DWORD(q.seqNum), DWORD(i + 1));
    EXPECT_EQ(DWORD(q.phyRecNum), DWORD(seen[i].first));  // stored in id order
    ASSERT_EQ(ZqeSetToSeqNo(cur, q.seqNum), ZQE_OK);
    ASSERT_EQ(ZqeGetRecord(cur, 0, r.data(), &p), ZQE_OK);
    EXPECT_EQ(r.Get<LONG>(kId), seen[i].first);
    EXPECT_EQ(DWORD(p.seqNum), DWORD(i + 1));
    ASSERT_EQ(ZqeSetToRecordNo(cur, q.phyRecNum), ZQE_OK);
    ASSERT_EQ(ZqeGetRecord(cur, 0, r.data(), nullptr), ZQE_OK);
    EXPECT_EQ(r.Get<LONG>(kId), seen[i].first);
  }
  // Backward and relative moves fill them too; without a record they are 0.
  ASSERT_EQ(ZqeSetToEnd(cur), ZQE_OK);
  ASSERT_EQ(ZqeGetPriorRecord(cur, 0, r.data(), &p), ZQE_OK);
  EXPECT_EQ(DWORD(p.seqNum), DWORD(seen.size()));
  ASSERT_EQ(ZqeGetRelativeRecord(cur, -2, 0, r.data(), &p), ZQE_OK);
  EXPECT_EQ(DWORD(p.seqNum), DWORD(seen.size() - 2));
  ASSERT_EQ(ZqeSetToBegin(cur), ZQE_OK);
  EXPECT_EQ(ZqeGetRecord(cur, 0, r.data(), &p), ZQE_BOF);
  EXPECT_EQ(DWORD(p.seqNum), 0u);
}

// The cursor and database properties the callers read and set through 1071 and 1072.
TEST_F(Filters, CursorAndDatabaseProperties) {
  char name[261] = {};
  WORD len = 0;
  ASSERT_EQ(ZqeGetProp(cur, ZQE_PROP_CURTABLENAME, name, sizeof name, &len), ZQE_OK);
  std::string want = vrplat::DosPathOf(dir + "/STOCK.DB");
  EXPECT_EQ(std::string(name), want);
  EXPECT_EQ(len, WORD(want.size() + 1));
  char tiny[4];
  EXPECT_EQ(ZqeGetProp(cur, ZQE_PROP_CURTABLENAME, tiny, sizeof tiny, &len), ZQE_BUFTOOSMALL);
  EXPECT_EQ(len, WORD(want.size() + 1));
  // The translation mode is the word at byte 331 of the cursor properties.
  ASSERT_EQ(ZqeSetProp(cur, ZQE_PROP_CURXLTMODE, 1), ZQE_OK);
  WORD mode = 9;
  ASSERT_EQ(ZqeGetProp(cur, ZQE_PROP_CURXLTMODE, &mode, 2, &len), ZQE_OK);
  EXPECT_EQ(mode, 1);
  BYTE props[sizeof(ZqeCursorProps)];
  ASSERT_EQ(ZqeGetCursorProps(cur, reinterpret_cast<ZqeCursorProps*>(props)), ZQE_OK);
  EXPECT_EQ(props[331] | props[332] << 8, 1);
  EXPECT_EQ(ZqeSetProp(cur, ZQE_PROP_CURXLTMODE, 7), ZQE_INVALIDPARAM);
  // The caller's word, per cursor.
  ASSERT_EQ(ZqeSetProp(cur, ZQE_PROP_CURUSERWORD, 0x1234), ZQE_OK);
  DWORD word = 0;
  ASSERT_EQ(ZqeGetProp(cur, ZQE_PROP_CURUSERWORD, &word, 4, &len), ZQE_OK);
  EXPECT_EQ(word, 0x1234u);
  // Native tables keep no deleted records to show.
  WORD shown = 9;
  ASSERT_EQ(ZqeGetProp(cur, ZQE_PROP_CURSOFTDEL, &shown, 2, &len), ZQE_OK);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(ZqeSetProp(cur, ZQE_PROP_CURSOFTDEL, 1), ZQE_NOTSUPPORTED);
  char type[32] = {};
  ASSERT_EQ(ZqeGetProp(db, ZQE_PROP_DBTYPE, type, sizeof type, &len), ZQE_OK);
  EXPECT_STREQ(type, "STANDARD");
  EXPECT_EQ(ZqeGetProp(cur, 0x00050777, name, sizeof name, &len), ZQE_NOTSUPPORTED);
  EXPECT_EQ(ZqeGetProp(0x7777777, ZQE_PROP_CURTABLENAME, name, sizeof name, &len), ZQE_INVALIDHNDL);
}

// A table created with the "LANGDRIVER" parameter keeps that driver, and text filters
// compare in its order.
class DriverFilters : public ZqeDir {
 protected:
  ZqeResult CreateWith(const char* table, const char* driver) {
    std::vector<ZqeFieldDesc> fields = {Fld("Name", ZQE_FLD_ALPHA, 0, 20)};
    ZqeFieldDesc opt = Fld("LANGDRIVER", ZQE_FLD_ALPHA, 0, 32);
    opt.offset = 0;
    opt.length = WORD(std::strlen(driver) + 1);
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, table);
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = 1;
    b.fields = fields.data();
    b.optParamCount = 1;
    b.optParamDescs = &opt;
    b.optParamValues = driver;
    return ZqeCreateTable(db, 1, &b);
  }
};

TEST_F(DriverFilters, TextComparisonsFollowTheTablesDriver) {
  struct {
    const char* driver;
    DWORD below;  // names before "b"
  } cases[] = {{"ANSIINTL", 2}, {"ANSI1252", 3}};
  for (auto& cs : cases) {
    SCOPED_TRACE(cs.driver);
    ASSERT_EQ(CreateWith("WORDS", cs.driver), ZQE_OK);
    hZqeCur c = Open("WORDS");
    ZqeCursorProps p;
    ASSERT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
    EXPECT_STREQ(p.langDriver, cs.driver);
    Rec r(c);
    for (const char* w : {"apple", "Cherry", "banana", "Apricot"}) {
      r.Clear();
      r.PutText(1, w);
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
    Block b;
    std::vector<BYTE> blk = b.Finish(b.Bin(6, b.Field(1, "Name"), b.Text("b")));
    hZqeFilter f = 0;
    ASSERT_EQ(ZqeAddFilter(c, 0, 1, 0, blk.data(), nullptr, &f), ZQE_OK);
    ASSERT_EQ(ZqeActivateFilter(c, f), ZQE_OK);
    DWORD n = 0;
    ASSERT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
    EXPECT_EQ(n, cs.below);
    ASSERT_EQ(ZqeCloseCursor(&c), ZQE_OK);
  }
  EXPECT_EQ(CreateWith("NODRIVER", "NOSUCHLD"), ZQE_LDNOTFOUND);
  EXPECT_NE(access((dir + "/NODRIVER.DB").c_str(), F_OK), 0);
}

struct CallState {
  hZqeCur cur = 0;
  int calls = 0;
};

WORD WINAPI EvenCode(ULONG_PTR client, BYTE* rec) {
  auto* s = reinterpret_cast<CallState*>(client);
  s->calls++;
  LONG code = 0;
  WORD blank = 1;
  if (ZqeGetField(s->cur, kCode, rec, &code, &blank) != ZQE_OK || blank) return 0;
  return code % 2 == 0;
}

TEST_F(Filters, FilterFunctionsJoinTheExpression) {
  CallState st;
  st.cur = cur;
  Block b;  // Qty > 50, and the function keeps even codes
  hZqeFilter f = Add(b.Finish(b.Bin(5, b.Field(kQty, "Qty"), b.Short(50))), &EvenCode, ULONG_PTR(&st), 2);
  ASSERT_EQ(ZqeActivateFilter(cur, f), ZQE_OK);
  std::vector<LONG> want = Query("\"Qty\" > 50 AND \"Code\" % 2 = 0");
  EXPECT_EQ(Walk(cur), want);
  EXPECT_EQ(Walk(cur, true), want);
  DWORD n = 0;
  ASSERT_EQ(ZqeGetRecordCount(cur, &n), ZQE_OK);
  EXPECT_EQ(n, DWORD(want.size()));
  // The function sees only records the expression lets through.
  EXPECT_LE(st.calls, 3 * int(Query("\"Qty\" > 50").size()) + 8);
  // A function alone (no expression block).
  ASSERT_EQ(ZqeDropFilter(cur, f), ZQE_OK);
  hZqeFilter g = 0;
  ASSERT_EQ(ZqeAddFilter(cur, ULONG_PTR(&st), 1, 0, nullptr, &EvenCode, &g), ZQE_OK);
  ASSERT_EQ(ZqeActivateFilter(cur, g), ZQE_OK);
  EXPECT_EQ(Walk(cur), Query("\"Code\" % 2 = 0"));
}

TEST_F(Filters, MalformedBlocksAreRefused) {
  Block good;
  std::vector<BYTE> ok = good.Finish(good.Bin(5, good.Field(kQty, "Qty"), good.Short(50)));
  auto with = [&](size_t off, WORD v) {
    std::vector<BYTE> b = ok;
    b[off] = BYTE(v);
    b[off + 1] = BYTE(v >> 8);
    return b;
  };
  WORD litStart = WORD(ok[8] | ok[9] << 8);
  // Node offsets of the good block: root copy 0, field 16, constant 28, binary 42.
  struct Bad {
    const char* what;
    std::vector<BYTE> block;
  };
  Block unknownOp;
  Block unknownClass;
  unknownClass.Node(9, 3, {0, 0});
  Block badField;
  Block pastLiterals;
  Block cycle;
  Block blobCompare;
  Block textOnBcd;
  std::vector<Bad> bads = {
      {"size below the header", with(2, 8)},
      {"truncated: literals past the end", with(2, WORD(ok.size() - 3))},
      {"literal start past the size", with(8, WORD(ok.size() + 20))},
      {"node start inside the header", with(6, 4)},
      {"version", with(0, 7)},
      {"operand offset past the node area", with(10 + 8, 400)},
      {"unknown operator", unknownOp.Finish(unknownOp.Bin(12, unknownOp.Field(kQty, "Qty"), unknownOp.Short(1)))},
      {"unknown node class", unknownClass.Finish(16)},
      {"field number", badField.Finish(badField.Bin(3, badField.Field(99, "Nope"), badField.Short(1)))},
      {"constant past the literals",
       [&] {
         WORD c = pastLiterals.Node(5, 14, {ZQE_FLD_LONG, 4, 500});
         return pastLiterals.Finish(pastLiterals.Bin(3, pastLiterals.Field(kCode, "Code"), c));
       }()},
      {"node referring to itself",
       [&] {
         WORD self = WORD(cycle.nodes.size());
         cycle.Node(1, 9, {self});
         return cycle.Finish(self);
       }()},
      {"comparison of a memo",
       blobCompare.Finish(blobCompare.Bin(3, blobCompare.Field(kNotes, "Notes"), blobCompare.Text("x")))},
      {"constant of a type without values",
       textOnBcd.Finish(textOnBcd.Bin(3, textOnBcd.Field(kCode, "Code"),
                                      textOnBcd.Node(5, 14, {ZQE_FLD_BLOB, 4, textOnBcd.Lit("abcd", 4)})))},
  };
  (void)litStart;
  for (const Bad& bad : bads) {
    SCOPED_TRACE(bad.what);
    hZqeFilter f = 77;
    EXPECT_EQ(ZqeAddFilter(cur, 0, 1, 0, bad.block.data(), nullptr, &f), ZQE_INVALIDFILTER);
    EXPECT_EQ(f, 0u);
  }
  // No expression and no function.
  hZqeFilter f = 0;
  EXPECT_EQ(ZqeAddFilter(cur, 0, 1, 0, nullptr, nullptr, &f), ZQE_INVALIDFILTER);
  // Nothing was added: the cursor still has all its records.
  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetCursorProps(cur, &p), ZQE_OK);
  EXPECT_EQ(WORD(p.filters), 0);
  EXPECT_EQ(Walk(cur).size(), size_t(kRows));
  // The good block is taken.
  ASSERT_EQ(ZqeAddFilter(cur, 0, 1, 0, ok.data(), nullptr, &f), ZQE_OK);
}

// A block may use one operand in several places (a DAG): a few levels that share it select
// what the same tree selects; sharing that would expand past any sensible condition is
// refused at once instead of growing the SQL twofold at each level.
TEST_F(Filters, SharedOperandsCompileOnceAndTheirExpansionIsBounded) {
  auto nested = [](int levels) {
    Block b;
    WORD x = b.Bin(5, b.Field(kQty, "Qty"), b.Short(50));
    for (int i = 0; i < levels; i++) x = b.Bin(10, x, x);
    return b.Finish(x);
  };
  {
    hZqeFilter f = Add(nested(3));
    ASSERT_EQ(ZqeActivateFilter(cur, f), ZQE_OK);
    EXPECT_EQ(Walk(cur), Query("\"Qty\" > 50"));
    ASSERT_EQ(ZqeDropFilter(cur, f), ZQE_OK);
  }
  for (int levels : {16, 25, 200}) {
    SCOPED_TRACE(levels);
    std::vector<BYTE> blk = nested(levels);
    EXPECT_LT(blk.size(), 3000u) << "a small block";
    hZqeFilter f = 77;
    EXPECT_EQ(ZqeAddFilter(cur, 0, 1, 0, blk.data(), nullptr, &f), ZQE_INVALIDFILTER);
    EXPECT_EQ(f, 0u);
  }
  // Shared operands that stay small are taken, however often they are used.
  Block b;
  WORD q = b.Bin(5, b.Field(kQty, "Qty"), b.Short(50));
  WORD n = b.Un(2, b.Field(kName, "Name"));
  WORD x = b.Bin(10, q, n);
  for (int i = 0; i < 40; i++) x = b.Bin(i % 2 ? 10 : 11, x, i % 2 ? q : n);
  hZqeFilter f = Add(b.Finish(x));
  ASSERT_EQ(ZqeActivateFilter(cur, f), ZQE_OK);
  DWORD count = 0;
  ASSERT_EQ(ZqeGetRecordCount(cur, &count), ZQE_OK);
  EXPECT_EQ(count, DWORD(Query("\"Qty\" > 50 AND \"Name\" IS NOT NULL").size()));
}

// Long lists of alternatives or conditions, which the system's filter compiler builds as a
// chain of ORs or ANDs (left-deep), give their records however long the chain is.
TEST_F(Filters, LongChainsOfAlternativesAndConditionsSelectTheirRecords) {
  // Each term compares the one field node with a constant; leftDeep: ((t0 op t1) op t2) ...
  auto chain = [](WORD field, const char* name, DWORD cmp, DWORD join, int terms, int step, bool leftDeep) {
    Block b;
    WORD f = b.Field(field, name);
    std::vector<WORD> t;
    for (int i = 0; i < terms; i++)
      t.push_back(b.Bin(cmp, f, field == kQty ? b.Short(SHORT(i * step)) : b.Long(i * step)));
    WORD x = leftDeep ? t.front() : t.back();
    if (leftDeep)
      for (int i = 1; i < terms; i++) x = b.Bin(join, x, t[size_t(i)]);
    else
      for (int i = terms - 2; i >= 0; i--) x = b.Bin(join, t[size_t(i)], x);
    return b.Finish(x);
  };
  struct Chain {
    const char* what;
    std::vector<BYTE> block;
    const char* where;
  } cases[] = {
      {"Qty = 0 or 1 or ... or 299", chain(kQty, "Qty", 3, 11, 300, 1, true), "\"Qty\" BETWEEN 0 AND 299"},
      {"the same chained to the right", chain(kQty, "Qty", 3, 11, 300, 1, false), "\"Qty\" BETWEEN 0 AND 299"},
      {"1000 alternatives", chain(kCode, "Code", 3, 11, 1000, 2, true), "\"Code\" % 2 = 0"},
      {"500 conditions <> n", chain(kCode, "Code", 4, 10, 500, 1, true), "\"Code\" >= 500"},
      {"Qty < 0 and Qty < 1 ... (blank is lower)", chain(kQty, "Qty", 6, 10, 300, 1, true), "\"Qty\" IS NULL"},
  };
  for (const Chain& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_LT(Query(c.where).size(), size_t(kRows)) << "some records are left out";
    hZqeFilter f = Add(c.block);
    ASSERT_NE(f, 0u);
    ASSERT_EQ(ZqeActivateFilter(cur, f), ZQE_OK);
    EXPECT_EQ(Walk(cur), Query(c.where));
    EXPECT_EQ(Walk(cur, true), Query(c.where));
    ASSERT_EQ(ZqeDropFilter(cur, f), ZQE_OK);
  }
}
}  // namespace filter_test
