// What a report run reads: the design links of a plain report, the answer of a query over the
// master ordered by its groups and sort (of the master's own query), copies of the tables, the
// table map, the restart option's change call-back, and nothing left in the private folder when
// the run ends.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "coresvc/pathutil.h"
#include "enginefixture.h"
#include "kelcomp/kelcomp.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/slots.h"
#include "objsvc/methods.h"
#include "objtest.h"
#include "orderlines.h"
#include "objsvc/reportdata.h"

namespace reportmodel_test {

using objsvc::GroupBreak;
using objsvc::ReportRun;
using objsvc::ValueSpool;

class ReportModels : public objtest::EngineTest {
 protected:
  // Temporary files go to the private folder, as in the desktop.
  void SetUp() override {
    objtest::EngineTest::SetUp();
    UniquePath(vrplat::DosPathOf(hostRoot + "/priv").c_str());
  }
  void TearDown() override {
    FreeUniquePath();
    objtest::EngineTest::TearDown();
  }
  // SALES: Id, Region (text), Amount (long); the key keeps the regions out of order.
  TableLink* Sales() {
    return Table("SALES",
                 {testsupport::ZqeField("Id", ZQE_FLD_LONG), testsupport::ZqeField("Region", ZQE_FLD_ALPHA, 10),
                  testsupport::ZqeField("Amount", ZQE_FLD_LONG)},
                 {{"1", "West", "10"}, {"2", "East", "5"}, {"3", "North", "1"}, {"4", "East", "7"}, {"5", "West", "20"},
                  {"6", "West", "20"}});
  }
  ReportRun::Setup SetupOf(TableLink* master) {
    ReportRun::Setup s;
    s.master = master;
    s.session = session;
    return s;
  }
  // The files the runs made in the private folder ("__R..." and "__C..."): every one, or the
  // tables only.
  std::vector<std::string> Temporaries(bool tables = false) {
    std::vector<std::string> out;
    if (DIR* d = opendir((hostRoot + "/priv").c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        const std::string ext = name.substr(name.find('.') + 1);
        if ((name.rfind("__R", 0) == 0 || name.rfind("__C", 0) == 0) && ext != "OUT" &&
            (!tables || ext == "DB" || ext == "DBF"))
          out.push_back(name);
      }
      closedir(d);
    }
    return out;
  }
  static std::string Text(TableLink* l, WORD field) {
    char text[64] = "";
    WORD blank = 0;
    EXPECT_EQ(0, FPgetField(l, field, l->recordBuffer, text, &blank));
    return (blank & 1) ? "" : text;
  }
  static long Long(TableLink* l, WORD field) {
    LONG v = 0;
    WORD blank = 0;
    EXPECT_EQ(0, FPgetField(l, field, l->recordBuffer, &v, &blank));
    return v;
  }
  // Field `field` of every record the run walks, with the group breaks after each.
  static std::string Walk(ReportRun* run, WORD field, bool number = false) {
    std::string out;
    TableLink* l = run->runMaster();
    for (;;) {
      run->aggregate();
      out += number ? std::to_string(Long(l, field)) : Text(l, field);
      const int b = run->groupBreak();
      if (b == run->reportLevel() || run->recNext() != 0) break;
      out += b ? "|" : ",";
    }
    return out;
  }
  static double Value(ReportRun* run, std::uint32_t key, std::uint32_t instance) {
    ValueSpool::Found f;
    if (!run->value(key, instance, &f) || f.blank) return NAN;
    double d = 0;
    if (f.value.size() == 8) std::memcpy(&d, f.value.data(), 8);
    else if (f.value.size() >= 4) {
      std::int32_t v;
      std::memcpy(&v, f.value.data(), 4);
      d = v;
    }
    return d;
  }
};

// No group, no sort and the option to ignore changes: the run reads the design links, with no
// table map and no temporary table.
TEST_F(ReportModels, APlainReportReadsItsDesignLinks) {
  TableLink* l = Sales();
  ASSERT_NE(nullptr, l);
  ReportRun::Setup s = SetupOf(l);
  s.restart = ReportRun::kIgnoreChanges;
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::begin(s, &run));
  std::unique_ptr<ReportRun> own(run);
  EXPECT_EQ(l, run->runMaster());
  EXPECT_FALSE(run->hasTableMap());
  EXPECT_EQ(l, run->runLink(l));
  EXPECT_EQ(l, run->designLink(l));
  EXPECT_EQ(nullptr, run->runLink(nullptr));
  EXPECT_TRUE(run->answerName().empty());
  EXPECT_EQ(std::vector<std::string>{}, Temporaries());
  EXPECT_EQ("1,2,3,4,5,6", Walk(run, 1, true)) << "in the table's own order";
  // No restart option at all means ignoring changes.
  s.restart = 0;
  ASSERT_EQ(0, ReportRun::begin(s, &run));
  own.reset(run);
  EXPECT_EQ(DWORD(ReportRun::kIgnoreChanges), run->restartOption());
}

// A group on Region: the run reads "__R" + hex + ".DB" in the private folder, ordered by the
// region (descending when the group is), every record kept, the group totals right; the design
// link maps to the answer's link and back; the answer goes when the run ends.
TEST_F(ReportModels, AGroupedMasterRunsFromAnOrderedAnswer) {
  TableLink* l = Sales();
  ASSERT_NE(nullptr, l);
  for (bool descending : {false, true}) {
    ReportRun::Setup s = SetupOf(l);
    s.groups = {{2, GroupBreak::kValue, 0, descending}};
    ReportRun* run = nullptr;
    ASSERT_EQ(0, ReportRun::begin(s, &run));
    std::unique_ptr<ReportRun> own(run);
    ASSERT_NE(l, run->runMaster());
    EXPECT_TRUE(std::regex_match(run->answerName(), std::regex(R"(.*\\__R[0-9A-F]{5}\.DB)"))) << run->answerName();
    EXPECT_EQ(std::vector<std::string>{run->answerName().substr(run->answerName().rfind('\\') + 1)}, Temporaries(true));
    EXPECT_TRUE(run->hasTableMap());
    EXPECT_EQ(run->runMaster(), run->runLink(l));
    EXPECT_EQ(run->runMaster(), run->runLink(run->runMaster())) << "a run link maps to itself";
    EXPECT_EQ(l, run->designLink(run->runMaster()));
    EXPECT_EQ(2, run->runField(l, 2));
    std::uint32_t regionSum = 0, count = 0;
    ASSERT_EQ(0, run->addSummary(3, kRPSum, 0, 1, &regionSum));
    ASSERT_EQ(0, run->addSummary(3, kRPCount, 0, run->reportLevel(), &count));
    EXPECT_EQ(descending ? "West,West,West|North|East,East" : "East,East|North|West,West,West", Walk(run, 2));
    const double sums[] = {12, 1, 50};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sums[descending ? 2 - i : i], Value(run, regionSum, std::uint32_t(i + 1)));
    EXPECT_EQ(6, Value(run, count, 0)) << "the two equal West records are both kept";
    own.reset();
    EXPECT_EQ(std::vector<std::string>{}, Temporaries()) << "no answer is left after the run";
  }
}

// A record sort alone also runs from an answer, in the sort's order.
TEST_F(ReportModels, ARecordSortOrdersTheAnswer) {
  TableLink* l = Sales();
  ASSERT_NE(nullptr, l);
  ReportRun::Setup s = SetupOf(l);
  s.sort = {{3, true}, {1, false}};
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::begin(s, &run));
  std::unique_ptr<ReportRun> own(run);
  EXPECT_EQ("5,6,1,4,2,3", Walk(run, 1, true));
}

// A dBASE master's answer is a dBASE table, "__R" + hex + ".DBF".
TEST_F(ReportModels, ADbaseMasterGetsADbaseAnswer) {
  ZqeFieldDesc amount = testsupport::ZqeField("AMOUNT", ZQE_FLD_NUMBER, 6);
  amount.units2 = 0;
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("REGION", ZQE_FLD_ALPHA, 8), amount};
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "SALESD.DBF");
  std::strcpy(b.tableType, "DBASE");
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  TableLink* l = FMcreateTableLink(session, (work + "\\SALESD.DBF").c_str());
  ASSERT_NE(nullptr, l);
  links.push_back(l);
  ASSERT_EQ(0, FMopenTable(l, TLOPEN_DATA));
  for (const char* region : {"West", "East", "West"}) {
    ASSERT_EQ(ZQE_OK, ZqeInitRecord(l->cursor, l->recordBuffer));
    ASSERT_EQ(ZQE_OK, ZqePutField(l->cursor, 1, l->recordBuffer, region));
    ASSERT_EQ(ZQE_OK, ZqeInsertRecord(l->cursor, 0, l->recordBuffer));
  }
  ASSERT_TRUE(FMisDbase(l));
  ReportRun::Setup s = SetupOf(l);
  s.groups = {{1, GroupBreak::kValue, 0, false}};
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::begin(s, &run));
  std::unique_ptr<ReportRun> own(run);
  EXPECT_TRUE(std::regex_match(run->answerName(), std::regex(R"(.*\\__R[0-9A-F]{5}\.DBF)"))) << run->answerName();
  EXPECT_TRUE(FMisDbase(run->runMaster()));
  EXPECT_EQ("East|West,West", Walk(run, 1));
  own.reset();
  EXPECT_EQ(std::vector<std::string>{}, Temporaries());
}

// The user cancels while the answer is made: 34050, and the answer made so far is gone.
TEST_F(ReportModels, CancellingTheAnswerStopsTheRun) {
  TableLink* l = Sales();
  ASSERT_NE(nullptr, l);
  ReportRun::Setup s = SetupOf(l);
  s.groups = {{2, GroupBreak::kValue, 0, false}};
  int asked = 0;
  s.cancelData = &asked;
  s.cancelled = [](void* data) { return ++*static_cast<int*>(data); };
  ReportRun* run = nullptr;
  EXPECT_EQ(34050, ReportRun::begin(s, &run));
  EXPECT_EQ(nullptr, run);
  EXPECT_GE(asked, 1);
  EXPECT_EQ(std::vector<std::string>{}, Temporaries());
}

// Lock and copy: the run reads a copy made before it started, so records written to the design
// table afterwards are not in it; grouped, the answer is made from the copy; both go at the end.
TEST_F(ReportModels, CopiesAreReadAndDeletedAtTheEnd) {
  TableLink* l = Sales();
  ASSERT_NE(nullptr, l);
  for (bool grouped : {false, true}) {
    ReportRun::Setup s = SetupOf(l);
    s.restart = ReportRun::kCopyTables;
    if (grouped) s.groups = {{2, GroupBreak::kValue, 0, false}};
    ReportRun* run = nullptr;
    ASSERT_EQ(0, ReportRun::begin(s, &run));
    std::unique_ptr<ReportRun> own(run);
    ASSERT_NE(l, run->runMaster());
    std::vector<std::string> made = Temporaries(true);
    ASSERT_EQ(grouped ? 2u : 1u, made.size());
    bool copy = false;
    for (const std::string& n : made) copy = copy || std::regex_match(n, std::regex(R"(__C[0-9A-F]{5}\.DB)"));
    EXPECT_TRUE(copy);
    EXPECT_EQ(run->runMaster(), run->runLink(l));
    // A record written to the design table now.
    ASSERT_EQ(ZQE_OK, ZqeInitRecord(l->cursor, l->recordBuffer));
    const LONG id = grouped ? 8 : 7;
    ASSERT_EQ(ZQE_OK, ZqePutField(l->cursor, 1, l->recordBuffer, &id));
    ASSERT_EQ(ZQE_OK, ZqePutField(l->cursor, 2, l->recordBuffer, "East"));
    ASSERT_EQ(ZQE_OK, ZqeInsertRecord(l->cursor, 0, l->recordBuffer));
    // The grouped pass copies the record the first pass wrote, not its own.
    EXPECT_EQ(grouped ? "East,East,East|North|West,West,West" : "West,East,North,East,West,West", Walk(run, 2))
        << "the copy has the table as it was";
    own.reset();
    EXPECT_EQ(std::vector<std::string>{}, Temporaries());
  }
}

// A query or SQL table among the top-level tables after the master refuses the run.
TEST_F(ReportModels, AQueryAfterTheMasterIsRefused) {
  TableLink* l = Sales();
  ASSERT_NE(nullptr, l);
  TableLink* q = FMnewTableLink("ANSWER.QBE");
  ASSERT_NE(nullptr, q);
  links.push_back(q);
  q->linkOptions |= TLO_QBE;
  l->next = q;
  ReportRun* run = nullptr;
  EXPECT_EQ(34077, ReportRun::begin(SetupOf(l), &run));
  EXPECT_EQ(nullptr, run);
  q->linkOptions = (q->linkOptions & ~DWORD(TLO_QBE)) | TLO_SQL;
  EXPECT_EQ(34077, ReportRun::begin(SetupOf(l), &run));
  l->next = nullptr;
  EXPECT_EQ(std::vector<std::string>{}, Temporaries());
}

// A master that is a query or an SQL statement runs from its statement's answer, ordered by the
// group: a query's answer is ordered itself; an SQL answer comes in the statement's order, so the
// run reads a query over it. An SQL link with its text but no statement gets one of the run's
// own. Every answer goes at the end.
TEST_F(ReportModels, StatementMastersRunFromTheirAnswers) {
  ASSERT_NE(nullptr, Sales());
  char sql[] = "SELECT Region, Amount FROM \"SALES.DB\" WHERE Amount > 5";
  struct Case {
    DWORD kind;
    bool ownStatement, descending;
    const char* walk;
    std::size_t answers;
  } cases[] = {
      {TLO_QBE, false, false, "East|West,West,West", 1},
      {TLO_SQL, false, true, "West,West,West|East", 2},
      {TLO_SQL, true, true, "West,West,West|East", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind == TLO_QBE ? "query" : c.ownStatement ? "SQL text" : "SQL statement");
    hZqeStmt stmt = 0;
    if (c.kind == TLO_QBE) {
      ASSERT_EQ(ZQE_OK, ZqeQryPrepare(db, ZQE_LANG_QBE,
                                      "Query\n\nSALES.DB | Region | Amount |\n | CheckPlus | CheckPlus > 5 |\n\nEndQuery\n",
                                      0, &stmt));
    } else if (!c.ownStatement) {
      ASSERT_EQ(ZQE_OK, ZqeSqlAllocStmt(db, ZQE_LANG_SQL, &stmt));
      ASSERT_EQ(ZQE_OK, ZqeSqlPrepare(stmt, sql));
    }
    TableLink* q = FMnewTableLink("SALES.QRY");
    ASSERT_NE(nullptr, q);
    links.push_back(q);
    q->linkOptions |= c.kind;
    (c.kind == TLO_QBE ? q->qbeStatement : q->sqlStatement) = stmt;
    if (c.ownStatement) q->queryText = sql, q->database = db;
    ReportRun::Setup s = SetupOf(q);
    s.groups = {{1, GroupBreak::kValue, 0, c.descending}};
    ReportRun* run = nullptr;
    ASSERT_EQ(0, ReportRun::begin(s, &run));
    std::unique_ptr<ReportRun> own(run);
    EXPECT_EQ(q, run->designLink(run->runMaster()));
    EXPECT_EQ(c.walk, Walk(run, 1));
    EXPECT_EQ(c.answers, Temporaries(true).size());
    own.reset();
    EXPECT_EQ(std::vector<std::string>{}, Temporaries());
    if (c.kind == TLO_QBE) ZqeQryFree(&stmt);
    else if (stmt) ZqeSqlFreeStmt(stmt);
    q->qbeStatement = q->sqlStatement = 0;
    q->queryText = nullptr;
    q->database = 0;
  }
}

// The table map that a second run takes over by reference is one map, counted: it lives on
// when the first run ends and goes with the last.
TEST_F(ReportModels, ASharedTableMapIsFreedOnce) {
  TableLink* l = Sales();
  ASSERT_NE(nullptr, l);
  ReportRun::Setup grouped = SetupOf(l);
  grouped.groups = {{2, GroupBreak::kValue, 0, false}};
  ReportRun *first = nullptr, *second = nullptr;
  ASSERT_EQ(0, ReportRun::begin(grouped, &first));
  std::unique_ptr<ReportRun> a(first);
  ASSERT_EQ(0, ReportRun::begin(SetupOf(l), &second));
  std::unique_ptr<ReportRun> b(second);
  ASSERT_FALSE(second->hasTableMap());
  second->copyTableMapsRef(*first);
  EXPECT_EQ(2, first->tableMapUses());
  EXPECT_EQ(first->runMaster(), second->runLink(l));
  a.reset();
  EXPECT_EQ(1, second->tableMapUses());
  EXPECT_TRUE(second->hasTableMap());
}

// The record count and the current record's number of a run table; a read-ahead of the next
// record does not change the number.
TEST_F(ReportModels, RecordCountAndNumbers) {
  TableLink* l = Sales();
  ASSERT_NE(nullptr, l);
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::begin(SetupOf(l), &run));
  std::unique_ptr<ReportRun> own(run);
  long count = 0;
  ASSERT_EQ(0, run->numRecords(l, &count));
  EXPECT_EQ(6, count);
  DWORD n = 0;
  ASSERT_EQ(0, run->currentRecord(l, &n));
  EXPECT_EQ(1u, n);
  ASSERT_EQ(0, run->recNext());
  ASSERT_EQ(0, run->recNext());
  EXPECT_EQ(0, run->groupBreak()) << "reads the fourth record ahead";
  ASSERT_EQ(0, run->currentRecord(l, &n));
  EXPECT_EQ(3u, n);
  ASSERT_EQ(0, run->recNext());
  ASSERT_EQ(0, run->currentRecord(l, &n));
  EXPECT_EQ(4u, n);
  TableLink* other = FMnewTableLink("OTHER");
  ASSERT_NE(nullptr, other);
  links.push_back(other);
  EXPECT_EQ(33026, run->numRecords(other, &count));
  EXPECT_EQ(33026, run->currentRecord(other, &n));
}

// Lock the tables: another session cannot write a run table until the run ends.
TEST_F(ReportModels, LockedTablesStayAsTheyAreForTheRun) {
  TableLink* l = Sales();
  ASSERT_NE(nullptr, l);
  ReportRun::Setup s = SetupOf(l);
  s.restart = ReportRun::kLockTables;
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::begin(s, &run));
  std::unique_ptr<ReportRun> own(run);
  hZqeSes first = 0, second = 0;
  ASSERT_EQ(ZQE_OK, ZqeGetCurrentSession(&first));
  ASSERT_EQ(ZQE_OK, ZqeNewSession("Other", &second));
  ASSERT_EQ(ZQE_OK, ZqeSetRetryPeriod(0));  // a lock refuses at once
  hZqeDb otherDb = 0;
  hZqeCur other = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &otherDb));
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(otherDb, "SALES", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &other));
  ZqeCursorProps p;
  ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(other, &p));
  std::vector<BYTE> rec(p.recBufSize);
  auto insert = [&](LONG id) {
    ZqeInitRecord(other, rec.data());
    ZqePutField(other, 1, rec.data(), &id);
    return ZqeInsertRecord(other, 0, rec.data());
  };
  EXPECT_NE(ZQE_OK, insert(20)) << "locked by the run";
  ASSERT_EQ(ZQE_OK, ZqeSelectSession(first));
  own.reset();
  ASSERT_EQ(ZQE_OK, ZqeSelectSession(second));
  EXPECT_EQ(ZQE_OK, insert(21)) << "the run's end gave the lock up";
  ZqeCloseCursor(&other);
  ASSERT_EQ(ZQE_OK, ZqeCloseSession(second));
  ASSERT_EQ(ZQE_OK, ZqeSelectSession(first));
}

// Restart when data change: a record written through another cursor of a run table is seen.
TEST_F(ReportModels, ChangesDuringTheRunAreSeen) {
  TableLink* l = Sales();
  ASSERT_NE(nullptr, l);
  ReportRun::Setup s = SetupOf(l);
  s.restart = ReportRun::kRestartOnChange;
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::begin(s, &run));
  std::unique_ptr<ReportRun> own(run);
  EXPECT_FALSE(run->dataChanged());
  hZqeCur other = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "SALES", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &other));
  std::vector<BYTE> rec(l->cursorProps.recBufSize);
  ASSERT_EQ(ZQE_OK, ZqeInitRecord(other, rec.data()));
  const LONG id = 9;
  ASSERT_EQ(ZQE_OK, ZqePutField(other, 1, rec.data(), &id));
  ASSERT_EQ(ZQE_OK, ZqeInsertRecord(other, 0, rec.data()));
  EXPECT_TRUE(run->dataChanged());
  ZqeCloseCursor(&other);
}


// ORDERS (Id, Customer) with LINES (Order, Line, Amount) as its one-to-many detail on the order.
class RunDetails : public orderlines_fixture::OrderLines<ReportModels> {
 protected:
  void SetUp() override {
    ReportModels::SetUp();
    orders = Table("ORDERS", {testsupport::ZqeField("Id", ZQE_FLD_LONG), testsupport::ZqeField("Customer", ZQE_FLD_ALPHA, 10)},
                   {{"1", "Ann"}, {"2", "Ann"}, {"3", "Bob"}, {"4", "Cy"}});
    MakeLines({{"1", "1", "5"}, {"1", "2", "7"}, {"2", "1", "9"}, {"4", "1", "3"}});
  }
  // The amounts of the detail's records from where it stands, walked with next.
  std::string Amounts(ReportRun* run) {
    std::string out;
    objsvc::RecordSource* d = run->source(lines);
    if (!d || d->empty()) return out;
    do out += (out.empty() ? "" : ",") + std::to_string(Long(d->link(), 3));
    while (run->recNext(lines) == 0);
    return out;
  }
};

// The detail has a source of its own at the level after the report's; it shows its master's
// record's lines, starts again on every move of the master (also one that fails), and is empty
// for an order without lines.
TEST_F(RunDetails, DetailsFollowTheirMaster) {
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::begin(SetupOf(orders), &run));
  std::unique_ptr<ReportRun> own(run);
  ASSERT_EQ(2, run->sourceCount());
  objsvc::RecordSource* d = run->source(lines);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(run->reportLevel() + 1, d->level());
  EXPECT_EQ(run->reportLevel() + 2, run->levelCount());
  EXPECT_EQ(run->master(), d->masterSource());
  EXPECT_EQ(33026, run->recNext(static_cast<TableLink*>(nullptr)));
  EXPECT_EQ("5,7", Amounts(run));
  EXPECT_EQ(2u, d->counter()) << "the detail's counter stays on its last record";
  ASSERT_EQ(0, run->recNext());
  EXPECT_EQ(1u, d->counter()) << "the master's move starts the detail again";
  EXPECT_EQ("9", Amounts(run));
  ASSERT_EQ(0, run->recNext());
  EXPECT_TRUE(d->empty()) << "an order without lines";
  EXPECT_EQ(0u, d->counter());
  ASSERT_EQ(0, run->recNext());
  EXPECT_EQ("3", Amounts(run));
  EXPECT_EQ(1u, d->counter());
  EXPECT_EQ(ZQE_EOF, run->recNext());
  EXPECT_EQ(0u, d->counter()) << "the failed move started the detail again";
  EXPECT_TRUE(d->empty());
  ASSERT_EQ(0, run->recFirst());
  EXPECT_EQ("5,7", Amounts(run));
}

// A position remembered inside a master record's lines, or a page that begins there, puts the
// lines back where they stood, not on the first line of the record.
TEST_F(RunDetails, PositionsPutTheDetailBackOnItsOwnRecord) {
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::begin(SetupOf(orders), &run));
  std::unique_ptr<ReportRun> own(run);
  objsvc::RecordSource* d = run->source(lines);
  ASSERT_NE(nullptr, d);
  ASSERT_EQ(0, run->recNext(lines));
  ASSERT_EQ(2u, d->counter());
  int position = -1;
  ASSERT_EQ(0, run->rememberPosition(&position));
  ASSERT_EQ(0, run->pageBreak(run->pageCount() - 1));  // page 1 begins on the second line
  ASSERT_EQ(0, run->recNext());
  ASSERT_EQ(0, run->recNext());
  EXPECT_TRUE(d->empty());

  struct Case {
    const char* how;
    std::function<int()> go;
  } cases[] = {{"remembered", [&] { return run->gotoPosition(position); }},
               {"page", [&] { return run->gotoPage(1, 0); }}};
  for (const Case& c : cases) {
    ASSERT_EQ(0, run->recNext()) << c.how;
    ASSERT_EQ(0, c.go()) << c.how;
    EXPECT_EQ(1u, run->master()->counter()) << c.how;
    EXPECT_EQ(2u, d->counter()) << c.how;
    ASSERT_FALSE(d->empty()) << c.how;
    EXPECT_EQ(7, Long(lines, 3)) << c.how << ": the line's record is read again";
    EXPECT_EQ(ZQE_EOF, run->recNext(lines)) << c.how << ": it was the order's last line";
  }
  ASSERT_EQ(0, run->gotoPage(0, 0));
  EXPECT_EQ(1u, d->counter()) << "the first page begins on the first line";
  EXPECT_EQ(5, Long(lines, 3));
}

// Summaries of a detail's records per master record: finished when the master moves on (the
// detail read to its end, whether or not the walk added its records), read ahead when shown
// before the lines, which are put back where they stood.
TEST_F(RunDetails, DetailSummariesPerMasterRecord) {
  for (bool showFirst : {false, true}) {
    SCOPED_TRACE(showFirst ? "shown before the lines" : "finished by the master's moves");
    ReportRun* run = nullptr;
    ASSERT_EQ(0, ReportRun::begin(SetupOf(orders), &run));
    std::unique_ptr<ReportRun> own(run);
    std::uint32_t sum = 0, count = 0;
    ASSERT_EQ(0, run->addDetailSummary(lines, 3, kRPSum, 0, &sum));
    ASSERT_EQ(0, run->addDetailSummary(lines, 3, kRPCount, 0, &count));
    EXPECT_EQ(33026, run->addDetailSummary(orders, 1, kRPSum, 0, nullptr)) << "the master is no detail";
    std::vector<double> shown;
    std::string walked;
    for (;;) {
      if (showFirst) {
        ValueSpool::Found f;
        shown.push_back(run->headerValue(sum, &f) && !f.blank ? [&] {
          double d = 0;
          std::memcpy(&d, f.value.data(), 8);
          return d;
        }() : NAN);
        // The lines are where they were: on the first.
        objsvc::RecordSource* d = run->source(lines);
        walked += d->empty() ? std::string("-") : std::to_string(Long(d->link(), 3));
        walked += ";";
        // Half the lines are added by the walk, the rest by the master's move.
        if (!d->empty()) run->aggregate(lines);
      }
      run->aggregate();
      const int b = run->groupBreak();
      if (b == run->reportLevel() || run->recNext() != 0) break;
    }
    const double sums[] = {12, 9, NAN, 3};
    for (std::uint32_t order = 1; order <= 4; ++order) {
      const double v = Value(run, sum, order);
      if (std::isnan(sums[order - 1])) EXPECT_TRUE(std::isnan(v)) << order;
      else EXPECT_EQ(sums[order - 1], v) << order;
    }
    EXPECT_EQ(2, Value(run, count, 1));
    EXPECT_EQ(1, Value(run, count, 4));
    if (showFirst) {
      ASSERT_EQ(4u, shown.size());
      EXPECT_EQ(12, shown[0]);
      EXPECT_EQ(9, shown[1]);
      EXPECT_TRUE(std::isnan(shown[2]));
      EXPECT_EQ(3, shown[3]);
      EXPECT_EQ("5;9;-;3;", walked);
    }
  }
}

// Summaries of a detail's records over a group of masters and over the report: every line of
// the group's orders once, however often the lines are walked or shown first per order, also
// when the group's header reads its total ahead; an order without lines adds nothing; a group
// without lines has a blank Sum.
TEST_F(RunDetails, DetailSummariesOfAGroupAndTheReport) {
  for (bool showFirst : {false, true}) {
    SCOPED_TRACE(showFirst ? "each order's total shown before its lines" : "the lines left to the master's moves");
    ReportRun::Setup s = SetupOf(orders);
    s.groups = {{2, GroupBreak::kValue, 0, false}};
    ReportRun* run = nullptr;
    ASSERT_EQ(0, ReportRun::begin(s, &run));
    std::unique_ptr<ReportRun> own(run);
    std::uint32_t perOrder = 0, group = 0, groupCount = 0, total = 0;
    ASSERT_EQ(0, run->addDetailSummary(lines, 3, kRPSum, 0, &perOrder));
    ASSERT_EQ(0, run->addDetailSummary(lines, 3, kRPSum, 0, &group, 1));
    ASSERT_EQ(0, run->addDetailSummary(lines, 3, kRPCount, 0, &groupCount, 1));
    ASSERT_EQ(0, run->addDetailSummary(lines, 3, kRPSum, 0, &total, run->reportLevel()));
    EXPECT_EQ(33026, run->addDetailSummary(lines, 3, kRPSum, 0, nullptr, run->reportLevel() + 1));
    ValueSpool::Found f;
    std::vector<double> headers;
    bool starts = true;
    for (;;) {
      if (starts) headers.push_back(run->headerValue(group, &f) == 1 ? Value(run, group, std::uint32_t(headers.size() + 1)) : -1);
      if (showFirst) {
        run->headerValue(perOrder, &f);
        objsvc::RecordSource* d = run->source(lines);
        while (!d->empty()) {
          run->aggregate(lines);
          run->aggregate(lines);
          if (run->recNext(lines) != 0) break;
        }
        run->headerValue(perOrder, &f);
      }
      run->aggregate();
      const int b = run->groupBreak();
      if (b == run->reportLevel() || run->recNext() != 0) break;
      starts = b != 0;
    }
    // Ann: orders 1 and 2 (5 + 7 + 9); Bob: order 3 without lines; Cy: order 4 (3).
    ASSERT_EQ(3u, headers.size());
    EXPECT_EQ(21, headers[0]) << "read ahead through both orders' lines";
    EXPECT_TRUE(std::isnan(headers[1]));
    EXPECT_EQ(3, headers[2]);
    EXPECT_EQ(21, Value(run, group, 1));
    EXPECT_EQ(3, Value(run, groupCount, 1));
    EXPECT_TRUE(std::isnan(Value(run, group, 2)));
    EXPECT_EQ(3, Value(run, group, 3));
    EXPECT_EQ(1, Value(run, groupCount, 3));
    EXPECT_EQ(24, Value(run, total, 0));
    EXPECT_EQ(12, Value(run, perOrder, 1)) << "the order's own total beside them";
  }
}

// A frame showing an order's lines goes on with them on the next page: the lines not shown yet
// go to the summaries of the pages that show them (not to the page the order's record is left
// on), and to the report's once.
TEST_F(RunDetails, APagesDetailSummariesTakeTheLinesAFrameShowsOnIt) {
  ReportRun::Setup s = SetupOf(orders);
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::begin(s, &run));
  std::unique_ptr<ReportRun> own(run);
  std::uint32_t page = 0, total = 0;
  ASSERT_EQ(0, run->addDetailSummary(lines, 3, kRPSum, 0, &page, run->pageLevel()));
  ASSERT_EQ(0, run->addDetailSummary(lines, 3, kRPSum, 0, &total, run->reportLevel()));
  // Page 0 shows order 1's first line; the frame goes on.
  run->aggregate(lines);
  run->goesOn(lines);
  run->aggregate();
  ASSERT_EQ(0, run->groupBreak());
  ASSERT_EQ(0, run->pageBreak(0));
  EXPECT_EQ(5, Value(run, page, 0)) << "the line shown on the page";
  // Page 1 shows the order's second line, then the other orders with their lines.
  ASSERT_EQ(0, run->gotoPage(1, 0));
  ASSERT_EQ(0, run->recNext(lines));
  run->aggregate(lines);
  run->aggregate(lines);
  for (;;) {
    run->aggregate();
    if (run->groupBreak() == run->reportLevel() || run->recNext() != 0) break;
  }
  ASSERT_EQ(0, run->pageBreak(1));
  EXPECT_EQ(7 + 9 + 3, Value(run, page, 1));
  EXPECT_EQ(24, Value(run, total, 0)) << "each line once";
}

// Summaries of a detail's detail (the parts of an order's lines): per order, over a group of
// orders (read ahead in its header) and over the report, each part once; an order whose lines
// have no parts, and one without lines, add nothing.
TEST_F(RunDetails, SummariesOfADetailsDetail) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "PARTS",
                                              {testsupport::ZqeField("Order", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Line", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Part", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Qty", ZQE_FLD_LONG)},
                                              {{"", {1, 2, 3}}},
                                              {{"1", "1", "1", "2"}, {"1", "1", "2", "3"}, {"1", "2", "1", "4"},
                                               {"4", "1", "1", "10"}}));
  TableLink* parts = FMcreateTableLink(session, (work + "\\PARTS").c_str());
  ASSERT_NE(nullptr, parts);
  const WORD pair[] = {1, 2};
  ASSERT_EQ(0, FMcloneFieldArray(&parts->masterFields, pair, 2));
  ASSERT_EQ(0, FMcloneFieldArray(&parts->detailFields, pair, 2));
  parts->linkFieldCount = 2;
  FMaddTableLink(parts, lines, TLO_ONE_TO_MANY);
  ASSERT_EQ(0, FMopenTable(parts, TLOPEN_DATA));
  {
    ReportRun::Setup s = SetupOf(orders);
    s.groups = {{2, GroupBreak::kValue, 0, false}};
    ReportRun* run = nullptr;
    ASSERT_EQ(0, ReportRun::begin(s, &run));
    std::unique_ptr<ReportRun> own(run);
    ASSERT_NE(nullptr, run->source(parts));
    std::uint32_t perOrder = 0, group = 0, count = 0, total = 0;
    ASSERT_EQ(0, run->addDetailSummary(parts, 4, kRPSum, 0, &perOrder));
    ASSERT_EQ(0, run->addDetailSummary(parts, 4, kRPSum, 0, &group, 1));
    ASSERT_EQ(0, run->addDetailSummary(parts, 4, kRPCount, 0, &count, 1));
    ASSERT_EQ(0, run->addDetailSummary(parts, 4, kRPSum, 0, &total, run->reportLevel()));
    ValueSpool::Found f;
    std::vector<double> headers, orderTotals;
    bool starts = true;
    for (;;) {
      if (starts) headers.push_back(run->headerValue(group, &f) == 1 ? Value(run, group, std::uint32_t(headers.size() + 1)) : -1);
      orderTotals.push_back(run->headerValue(perOrder, &f) == 1 ? Value(run, perOrder, run->master()->counter()) : -1);
      run->aggregate();
      const int b = run->groupBreak();
      if (b == run->reportLevel() || run->recNext() != 0) break;
      starts = b != 0;
    }
    ASSERT_EQ(4u, orderTotals.size());
    EXPECT_EQ(9, orderTotals[0]);
    EXPECT_TRUE(std::isnan(orderTotals[1])) << "lines without parts";
    EXPECT_TRUE(std::isnan(orderTotals[2])) << "no lines";
    EXPECT_EQ(10, orderTotals[3]);
    ASSERT_EQ(3u, headers.size());
    EXPECT_EQ(9, headers[0]) << "read ahead through the parts of both orders' lines";
    EXPECT_TRUE(std::isnan(headers[1]));
    EXPECT_EQ(10, headers[2]);
    EXPECT_EQ(9, Value(run, group, 1));
    EXPECT_EQ(3, Value(run, count, 1));
    EXPECT_EQ(1, Value(run, count, 3));
    EXPECT_EQ(19, Value(run, total, 0));
  }
  lines->firstOneToMany = nullptr;
  FMcloseTable(parts);
  FMdestroyTableLink(parts);
}

// Walks of a graph: in the report header over the whole master; in a group header over the
// group's records; in the record band over a detail, whose end moves the master on within the
// group and ends the walk where the group ends.
TEST_F(RunDetails, GraphWalksKeepToTheirRange) {
  ReportRun::Setup s = SetupOf(orders);
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::begin(s, &run));
  std::unique_ptr<ReportRun> plain(run);
  std::string walked;
  auto walk = [&](ReportRun* r, TableLink* l, int band, WORD field) {
    walked.clear();
    int rc = r->gmRecFirst(l, band, 0);
    while (rc == 0) {
      // The run's link of the table: a grouped run reads clones under its answer.
      walked += (walked.empty() ? "" : ",") + std::to_string(Long(r->source(l)->link(), field));
      rc = r->gmRecNext(l, band, 0);
    }
    return rc;
  };
  EXPECT_EQ(ZQE_EOF, walk(run, orders, run->reportLevel(), 1));
  EXPECT_EQ("1,2,3,4", walked);
  // Without groups a detail in the record band walks its master's record's lines only.
  ASSERT_EQ(0, run->recFirst());
  EXPECT_EQ(run->source(lines)->level(), run->walkRange(lines, 0, 0));
  EXPECT_EQ(0, run->walkRange(lines, 0, 1)) << "a record band of one record";
  EXPECT_EQ(ZQE_EOF, walk(run, lines, 0, 3));
  EXPECT_EQ("5,7", walked);

  s.groups = {{2, GroupBreak::kValue, 0, false}};
  ASSERT_EQ(0, ReportRun::begin(s, &run));
  std::unique_ptr<ReportRun> grouped(run);
  EXPECT_EQ(1, run->walkRange(lines, 0, 0)) << "the innermost group";
  ASSERT_NE(lines, run->runLink(lines)) << "the detail hangs under the answer";
  EXPECT_EQ(lines, run->designLink(run->runLink(lines)));
  EXPECT_EQ(run->runMaster(), run->runLink(lines)->master);
  EXPECT_EQ(ZQE_EOF, walk(run, orders, 1, 1));
  EXPECT_EQ("1,2", walked) << "Ann's orders";
  EXPECT_EQ(ZQE_EOF, walk(run, lines, 0, 3));
  EXPECT_EQ("5,7,9", walked) << "the lines of Ann's two orders";
  // On to Bob's group, as the report's walk goes: the break, then the move.
  ASSERT_EQ(0, run->gotoGroup(1));
  ASSERT_EQ(0, run->recNext());
  EXPECT_EQ(1, run->groupBreak());
  ASSERT_EQ(0, run->recNext());
  EXPECT_EQ(ZQE_EOF, walk(run, lines, 0, 3));
  EXPECT_EQ("", walked) << "Bob's order has no lines";
  EXPECT_EQ(1, run->groupBreak());
  ASSERT_EQ(0, run->recNext());
  EXPECT_EQ(ZQE_EOF, walk(run, lines, 0, 3));
  EXPECT_EQ("3", walked);
  EXPECT_EQ(33026, run->gotoGroup(2));
  // Back at the first page once the run is in a later group, a group's walk is the first
  // group's again (the page keeps where its groups started).
  ASSERT_EQ(0, run->gotoPage(0, 0));
  EXPECT_EQ(ZQE_EOF, walk(run, orders, 1, 1));
  EXPECT_EQ("1,2", walked) << "Ann's orders from the first page";
}


// A calculated field over a group's Sum and Count: its calculation (a built-in one here) gets
// them as elements 1 and 2, in their own types, and 1 as element 0, and answers in element 0;
// shown in the group's header, the values are read ahead. A calculation that asks for its own
// value gets blank.
struct Seen {
  std::vector<ValueProp> elements;
  bool selfBlank = false;
};
Seen gSeen;
ReportRun* gCalcRun = nullptr;
std::uint32_t gCalcId = 0;

double NumberOf(const ValueProp& v) {
  switch (v.type) {
    case kVTShort: return VPget<std::int16_t>(&v);
    case kVTLong: return VPget<std::int32_t>(&v);
    case kVTNumber:
    case kVTNumber5: return VPget<double>(&v);
    default: return NAN;
  }
}

ValueProp PropOf(kelDatum* d) {
  ValueProp v;
  NewValueProp(&v);
  if (d) kelSlotOf<void (*)(kelDatum*, std::uint8_t*)>(d, kelSlotToValueProp)(d, reinterpret_cast<std::uint8_t*>(&v));
  return v;
}

void SumPlusCount(UIObject*, void* result) {
  auto* array = static_cast<kelDatum*>(result);
  double total = 0;
  for (std::uint32_t i = 0; i < 3; ++i) {
    kelDatum* e = kelArrayElementAt(array, i, 0);
    ValueProp v = PropOf(e ? kelResolveOperand(e) : nullptr);
    gSeen.elements.push_back(v);
    if (i > 0) total += NumberOf(v);
  }
  ValueProp self;
  NewValueProp(&self);
  if (gCalcRun && gCalcRun->calculatedValue(gCalcId, &self) == 0) gSeen.selfBlank = (self.flags & kVPBlank) != 0;
  FreeValueProp(&self);
  alignas(8) std::uint8_t cell[64] = {};
  auto* answer = reinterpret_cast<kelDatum*>(cell);
  kelInitNumberWith(answer, total);
  kelArrayStoreAt(array, 0, answer);
  kelDestroy(answer);
}

class CalculatedFields : public ReportModels {
 protected:
  void SetUp() override {
    ReportModels::SetUp();
    ASSERT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
    static UIClassInfo cls = objtest::testClass("Calculated", 48, UICregister(), 36);
    ASSERT_EQ(0, RegisterUIClass(&cls, nullptr));
    form = CreateObjectOfClass(0, UIMregister());
    field = CreateObjectOfClass(0, &cls);
    UICinsertChild(form, field, 1, nullptr, 0);
    ASSERT_EQ(0, dsvtAddCompiled(field, 24, DsvtNativeHandlerOf(SumPlusCount)));
    gSeen = {};
  }
  void TearDown() override {
    for (ValueProp& v : gSeen.elements) FreeValueProp(&v);
    gSeen = {};
    gCalcRun = nullptr;
    if (form) UIOdestroy(form);
    DriftalEntry(desk->window(), 3, 0, 0);
    ReportModels::TearDown();
  }
  // The field's calculation with a summary table of these entries.
  void SetSummaryTable(const std::vector<AggregatorInfo::Entry>& entries) {
    auto* info = new AggregatorInfo();
    info->entries = entries;
    DVtrio e;
    e.init();
    e.id = 24;
    e.entry = DsvtNativeHandlerOf(SumPlusCount);
    e.parameters = info;
    if (field->methods) deleteDVT(field->methods);
    field->methods = createDVT();
    ASSERT_EQ(0, field->methods->add(e));
    e.fini();
  }
  UIObject* form = nullptr;
  UIObject* field = nullptr;
};

TEST_F(CalculatedFields, SummariesAreItsElements) {
  TableLink* l = Sales();
  ASSERT_NE(nullptr, l);
  ReportRun::Setup s = SetupOf(l);
  s.groups = {{2, GroupBreak::kValue, 0, false}};
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::begin(s, &run));
  std::unique_ptr<ReportRun> own(run);
  std::uint32_t sum = 0, count = 0, calc = 0;
  ASSERT_EQ(0, run->addSummary(3, kRPSum, 0, 1, &sum));
  ASSERT_EQ(0, run->addSummary(3, kRPCount, 0, 1, &count));
  EXPECT_EQ(33026, run->addCalculated(field, {sum, 99}, &calc));
  EXPECT_EQ(33026, run->addCalculated(nullptr, {sum}, &calc));
  ASSERT_EQ(0, run->addCalculated(field, {sum, count}, &calc));
  gCalcRun = run;
  gCalcId = calc;
  // East's header, before any of its records was added.
  ValueProp v;
  NewValueProp(&v);
  ASSERT_EQ(0, run->calculatedValue(calc, &v));
  ASSERT_EQ(3u, gSeen.elements.size());
  EXPECT_EQ(std::uint32_t(kVTShort), gSeen.elements[0].type);
  EXPECT_EQ(1, VPget<std::int16_t>(&gSeen.elements[0])) << "the selector";
  EXPECT_EQ(12.0, NumberOf(gSeen.elements[1])) << "East's sum";
  EXPECT_EQ(2.0, NumberOf(gSeen.elements[2])) << "East's count";
  EXPECT_TRUE(gSeen.selfBlank) << "its own value from inside its calculation";
  EXPECT_EQ(0u, v.flags & kVPBlank);
  EXPECT_EQ(14.0, NumberOf(v));
  EXPECT_EQ(33026, run->calculatedValue(calc + 1, &v));
  FreeValueProp(&v);
}


// The guessed type of a term that found no record, by the table fields of the summaries'
// terms: text before number before integer; fields outside a summary and other entries count
// for nothing.
TEST_F(CalculatedFields, AGuessedTermTypeFollowsTheSummaryFields) {
  using Entry = AggregatorInfo::Entry;
  auto group = [](std::uint16_t count) {
    Entry e;
    e.kind = 2;
    e.count = count;
    return e;
  };
  auto term = [](std::int32_t type, std::uint8_t kind = 0) {
    Entry e;
    e.kind = kind;
    e.fieldType = type;
    return e;
  };
  struct Case {
    std::vector<Entry> entries;
    std::uint32_t type;  // 0: no guess
  } cases[] = {
      {{group(2), term(6), term(2)}, kVTLong},
      {{group(2), term(6), term(7)}, kVTNumber5},
      {{group(1), term(14), group(1), term(1)}, kVTText},
      {{term(7), group(1), term(13)}, kVTLong},  // a field outside a summary
      {{group(1), term(7, 1)}, 0},                // an object's value, not a table field
      {{group(1), term(3)}, 0},                   // a memo tells nothing
      {{}, 0},
  };
  for (const Case& c : cases) {
    SetSummaryTable(c.entries);
    ValueProp v;
    NewValueProp(&v);
    v.flags |= kVPError;  // found no record
    EXPECT_EQ(c.type ? 1 : 0, objsvc::RPGuessTermType(&v, field)) << c.type;
    EXPECT_EQ(c.type, v.type);
    if (c.type) {
      EXPECT_EQ(kVPBlank, v.flags & (kVPBlank | kVPError));
      if (c.type == kVTText) EXPECT_STREQ("", VPtext(&v));
    }
    FreeValueProp(&v);
  }
  ValueProp typed;
  NewValueProp(&typed);
  typed.type = kVTShort;
  EXPECT_EQ(0, objsvc::RPGuessTermType(&typed, field)) << "a value with a type is left alone";
  EXPECT_EQ(0, objsvc::RPGuessTermType(nullptr, field));
}


// The order of a level's summaries: every value after the values it uses, whatever order the
// fields came in; a cycle gets no summary; a field that names itself waits only for what it
// used before and is still computed; items that are no dependency are not waited for.
TEST(SummaryPlans, ValuesComeAfterWhatTheyUse) {
  using objsvc::SummaryPlan;
  auto object = [](std::uint32_t n) { return SummaryPlan::Requirement{1, 0, n, 88}; };
  auto summary = [](std::uint32_t field) { return SummaryPlan::Requirement{2, 1, 1, field}; };
  auto uses = [](SummaryPlan::Requirement r) { return SummaryPlan::Item{r, SummaryPlan::kDependency}; };
  SummaryPlan plan;
  int g = 0, f = 0;
  // G = F + Sum(a), entered before F = Sum(a) + Sum(b).
  ASSERT_EQ(0, plan.addCalculated(object(7), {uses(object(8)), uses(summary(1))}, &g));
  ASSERT_EQ(0, plan.addCalculated(object(8), {uses(summary(1)), uses(summary(2))}, &f));
  EXPECT_EQ(4, plan.nodeCount()) << "Sum(a) is one node however often it is used";
  std::vector<int> order = plan.order();
  auto at = [&](int n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  ASSERT_EQ(4u, order.size());
  EXPECT_LT(at(f), at(g));
  int sa = 0, sb = 0;
  ASSERT_EQ(0, plan.node(summary(1), &sa));
  ASSERT_EQ(0, plan.node(summary(2), &sb));
  EXPECT_LT(at(sa), at(f));
  EXPECT_LT(at(sb), at(f));
  EXPECT_EQ(object(8), plan.requirement(f));
  EXPECT_EQ(object(8), SummaryPlan::Requirement({1, 0, 8, 5})) << "objects by their number";

  // A and B use each other; C uses A. None of them gets a summary; D beside them does.
  SummaryPlan cycle;
  int a = 0, b = 0, c = 0, d = 0;
  ASSERT_EQ(0, cycle.addCalculated(object(1), {uses(object(2))}, &a));
  ASSERT_EQ(0, cycle.addCalculated(object(2), {uses(object(1))}, &b));
  ASSERT_EQ(0, cycle.addCalculated(object(3), {uses(object(1))}, &c));
  ASSERT_EQ(0, cycle.addCalculated(object(4), {uses(summary(1))}, &d));
  order = cycle.order();
  EXPECT_EQ(order.end(), std::find(order.begin(), order.end(), a));
  EXPECT_EQ(order.end(), std::find(order.begin(), order.end(), b));
  EXPECT_EQ(order.end(), std::find(order.begin(), order.end(), c));
  EXPECT_NE(order.end(), std::find(order.begin(), order.end(), d));

  // H = Sum(a) + H + Sum(b) + a constant: it waits for Sum(a) only, and is computed.
  SummaryPlan self;
  int h = 0;
  ASSERT_EQ(0, self.addCalculated(object(9),
                                  {uses(summary(1)), {object(9), SummaryPlan::kSelf}, uses(summary(2)),
                                   {SummaryPlan::Requirement{2, 0, 0, 0}, SummaryPlan::kNoDependency}},
                                  &h));
  EXPECT_TRUE(self.selfReferencing(h));
  EXPECT_EQ(2, self.nodeCount()) << "nothing after the field's own item is entered";
  order = self.order();
  ASSERT_EQ(2u, order.size()) << "the self-referencing field gets its summary";
  EXPECT_EQ(h, order.back());
}

namespace {
// A term reader that finds no record at its first call, then the value 7 (a long integer).
int gTermCalls = 0;
int NoRecordThenSeven(void*, UIObject*, int, ValueProp* v) {
  NewValueProp(v);
  if (gTermCalls++ == 0) {
    v->flags |= kVPError;
    return 0;
  }
  v->type = kVTLong;
  VPset(v, std::int32_t(7));
  return 0;
}
int NothingAtAll(void*, UIObject*, int, ValueProp* v) {
  ++gTermCalls;
  NewValueProp(v);
  return 33026;
}
}  // namespace

// A summary over a calculated term makes its aggregator at the first record: a term that found
// no record takes the type its summaries' table fields give (integers: a long integer), and the
// descriptor's term comes back as it was; a term that gives nothing leaves the summary without
// an aggregator, never asked again.
TEST_F(CalculatedFields, ATermSummaryTakesItsTypeAtItsFirstRecord) {
  AggregatorInfo::Entry group, term;
  group.kind = 2, group.code = kRPMax, group.count = 1;
  term.kind = 0, term.fieldType = 6;
  SetSummaryTable({group, term});
  RPSummaryDescriptor d;
  d.kind = kRPSourceCalc;
  d.summaryKind = kRPMax;
  d.termReader = NoRecordThenSeven;
  gTermCalls = 0;
  {
    objsvc::RPLazyAggregator lazy(nullptr, field, 1, nullptr, &d);
    EXPECT_EQ(nullptr, lazy.aggregator());
    lazy.accumulate();
    ASSERT_NE(nullptr, lazy.aggregator());
    EXPECT_EQ(int(RPFieldTypeOf(kRPLongInt)), FMgetAggType(lazy.aggregator()));
    EXPECT_EQ(0u, d.term.type) << "the descriptor's term as it was";
    ValueProp v;
    NewValueProp(&v);
    ASSERT_EQ(0, FMgetAggValueProp(lazy.aggregator(), &v));
    EXPECT_EQ(std::uint32_t(kVTLong), v.type);
    EXPECT_EQ(7, VPget<std::int32_t>(&v));
    FreeValueProp(&v);
    lazy.clear();
    EXPECT_EQ(2, gTermCalls);
  }
  d.termReader = NothingAtAll;
  // Without a summary table to guess from, nothing gives the term a type.
  if (field->methods) deleteDVT(field->methods);
  field->methods = nullptr;
  gTermCalls = 0;
  objsvc::RPLazyAggregator failing(nullptr, field, 1, nullptr, &d);
  failing.accumulate();
  failing.accumulate();
  EXPECT_TRUE(failing.failed());
  EXPECT_EQ(nullptr, failing.aggregator());
  EXPECT_EQ(1, gTermCalls) << "tried once";
}
}  // namespace reportmodel_test
