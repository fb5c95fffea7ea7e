// What a report run reads: the design links of its data model, or temporary tables made for the
// run (copies of the tables, the answer of the master's query or of a query over the master
// ordered by the groups and the record sort), the map from design links to the links the run
// reads, the table locks and change call-backs of the restart option, and taking it all down at
// the run's end.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "objsvc/reportdata.h"

namespace objsvc {
namespace {

constexpr int kModelNoMemory = 33025;
constexpr int kQueryNotOnMaster = 34077;  // "Query only allowed on the master table in reports."
constexpr int kUserCancelled = 34050;     // "User canceled report."
constexpr WORD kTableLock = 2;            // the engine's write lock of a whole table
constexpr int kLockNotHeld = 0x2808;

bool IsQueryLink(const TableLink* l) { return (l->linkOptions & TLO_QUERY_KINDS) != 0; }

// The design links in the numbering of the data model: a link, its details (one-to-one, then
// one-to-many), then the next top-level link.
void NumberLinks(TableLink* l, std::vector<TableLink*>& out) {
  for (; l; l = l->next) {
    out.push_back(l);
    NumberLinks(l->firstOneToOne, out);
    NumberLinks(l->firstOneToMany, out);
  }
}

DWORD WINAPI AnswerProgress(DWORD kind, ULONG_PTR client, void*) {
  auto* run = reinterpret_cast<std::pair<int (*)(void*), void*>*>(client);
  // 1 goes on, 2 stops the query.
  return kind == ZQE_QCB_PROGRESS && run->first && run->first(run->second) ? 2 : 1;
}

}  // namespace

int ReportRun::begin(const Setup& setup, ReportRun** out) {
  *out = nullptr;
  auto* run = new (std::nothrow) ReportRun();
  if (!run) return kModelNoMemory;
  std::unique_ptr<ReportRun> own(run);
  run->restart_ = setup.restart & 0xF0 ? setup.restart : setup.restart | kIgnoreChanges;
  run->session_ = setup.session;
  run->cancelled_ = setup.cancelled;
  run->cancelData_ = setup.cancelData;
  run->changed_ = setup.changed;
  run->designMaster_ = run->runMaster_ = setup.master;
  std::vector<Group> groups = setup.groups;
  if (setup.master) {
    if (int rc = run->buildModel(setup, &groups)) return rc;
  }
  if (int rc = run->init(run->runMaster_, groups)) return rc;
  *out = own.release();
  return 0;
}

int ReportRun::buildModel(const Setup& setup, std::vector<Group>* groups) {
  TableLink* master = setup.master;
  for (TableLink* l = master->next; l; l = l->next)
    if (IsQueryLink(l)) return kQueryNotOnMaster;
  try {
    NumberLinks(master, designLinks_);
  } catch (...) {
    return kModelNoMemory;
  }
  const bool copies = restart_ & kCopyTables;
  if (groups->empty() && setup.sort.empty() && !copies && !IsQueryLink(master)) {
    // The run reads its design links.
    walkRunTables(master, true);
    return 0;
  }
  tableMap_ = std::make_shared<std::vector<TableMapEntry>>(designLinks_.size() + 1);
  for (std::size_t i = 0; i < designLinks_.size(); ++i) (*tableMap_)[i + 1] = {designLinks_[i], designLinks_[i]};

  TableLink* source = master;
  if (IsQueryLink(master)) {
    // The master's own query or SQL statement gives the answer the run reads.
    hZqeStmt stmt = master->qbeStatement ? master->qbeStatement : master->sqlStatement;
    if (!stmt && (master->linkOptions & TLO_SQL) && master->queryText && master->database) {
      // An SQL link without a statement yet: one of the run's own over its text.
      if (int rc = ZqeSqlAllocStmt(master->database, ZQE_LANG_SQL, &ownStatement_)) return rc;
      if (int rc = ZqeSqlPrepare(ownStatement_, master->queryText)) return rc;
      stmt = ownStatement_;
    }
    if (!stmt) return 33026;
    std::vector<WORD> sort;
    for (const Group& g : *groups) sort.push_back(g.field);
    for (const Sort& s : setup.sort) sort.push_back(s.field);
    if (int rc = runAnswer(stmt, FMisDbase(master) != 0, sort)) return rc;
    // An SQL answer comes in its statement's own order: a query over it orders it.
    if ((master->linkOptions & TLO_SQL) && !master->qbeStatement && !sort.empty()) source = runMaster_;
  }
  if (!IsQueryLink(master) || source != master) {
    if (copies && !IsQueryLink(master)) {
      // Locked while it is copied, so that the copy is one state of the table.
      if (master->cursor && ZqeAcquireTableLock(master->cursor, kTableLock) == 0) locked_.push_back(master->cursor);
      TableLink* copy = nullptr;
      const int rc = copyTable(master, &copy);
      for (hZqeCur c : locked_) ZqeReleaseTableLock(c, 0, kTableLock);
      locked_.clear();
      if (rc) return rc;
      source = copy;
      runMaster_ = copy;
    }
    if (!groups->empty() || !setup.sort.empty()) {
      query_.reset(new (std::nothrow) SummaryQuery());
      if (!query_) return kModelNoMemory;
      queryTable_ = source;
      if (query_->addTable(source) < 0) return 33826;
      std::vector<bool> descending(source->cursorProps.fields + 1u, false);
      for (const Group& g : *groups)
        if (g.field && g.field < descending.size()) descending[g.field] = descending[g.field] || g.descending;
      for (const Sort& s : setup.sort)
        if (s.field && s.field < descending.size()) descending[s.field] = descending[s.field] || s.descending;
      // Every field, every record: duplicates are kept; a descending group or sort field is
      // checked descending, which also orders it so.
      for (WORD f = 1; f <= source->cursorProps.fields; ++f)
        if (query_->addEntry(f, 0, true, descending[f] ? SummaryQuery::kDescending : SummaryQuery::kDuplicates, 0) < 0)
          return 33826;
      // The answer's order: the group fields, the record sort, then every other field.
      std::vector<WORD> order;
      auto add = [&](WORD design) {
        const WORD n = WORD(query_->mapFieldToQueryField(source, design, 0));
        if (n && std::find(order.begin(), order.end(), n) == order.end()) order.push_back(n);
      };
      for (const Group& g : *groups)
        if (g.kind != GroupBreak::kRecordCount) add(g.field);
      for (const Sort& s : setup.sort) add(s.field);
      for (WORD f = 1; f <= source->cursorProps.fields; ++f) add(f);
      hZqeStmt stmt = 0;
      if (int rc = query_->compose(source->database, 0, &stmt)) return rc;
      const int rc = runAnswer(stmt, FMisDbase(master) != 0, order);
      ZqeQryFree(&stmt);
      if (rc) return rc;
    }
  }
  (*tableMap_)[1].run = runMaster_;
  if (runMaster_ != master) {
    if (int rc = cloneDetails(master)) return rc;
  }
  for (Group& g : *groups) g.field = runField(master, g.field);
  walkRunTables(master, true);
  return 0;
}

// The master's details hang under the link the run reads instead, as clones linked on the run's
// field numbers; each design detail maps to its clone.
int ReportRun::cloneDetails(TableLink* master) {
  for (TableLink* chain : {master->firstOneToOne, master->firstOneToMany}) {
    if (chain && !CloneTableLink(chain, runMaster_, 0x61)) return kModelNoMemory;
  }
  struct Walk {
    ReportRun* run;
    int map(TableLink* design, TableLink* clone, bool top) {
      for (; design && clone; design = design->next, clone = clone->next) {
        if (top)
          for (DWORD i = 0; i < clone->linkFieldCount && clone->masterFields; ++i)
            clone->masterFields[i] = run->runField(run->designMaster_, clone->masterFields[i]);
        const auto at = std::find(run->designLinks_.begin(), run->designLinks_.end(), design);
        if (at != run->designLinks_.end()) (*run->tableMap_)[std::size_t(at - run->designLinks_.begin()) + 1].run = clone;
        if (!clone->cursor)
          if (int rc = FMopenTable(clone, TLOPEN_DATA)) return rc;
        if (int rc = map(design->firstOneToOne, clone->firstOneToOne, false)) return rc;
        if (int rc = map(design->firstOneToMany, clone->firstOneToMany, false)) return rc;
      }
      return 0;
    }
  } walk{this};
  if (int rc = walk.map(master->firstOneToOne, runMaster_->firstOneToOne, true)) return rc;
  return walk.map(master->firstOneToMany, runMaster_->firstOneToMany, true);
}

int ReportRun::openRunLink(const std::string& name, TableLink** out) {
  *out = nullptr;
  TableLink* l = FMcreateTableLink(session_, name.c_str());
  if (!l) return kModelNoMemory;
  if (int rc = FMopenTable(l, TLOPEN_DATA)) {
    FMdestroyTableLink(l);
    return rc;
  }
  try {
    ownedLinks_.push_back(l);
  } catch (...) {
    FMcloseTable(l);
    FMdestroyTableLink(l);
    return kModelNoMemory;
  }
  *out = l;
  return 0;
}

int ReportRun::copyTable(TableLink* link, TableLink** copy) {
  *copy = nullptr;
  if (!link->database) return 33026;
  char from[3 * MAX_PATH] = "";
  std::string to;
  if (link->openState & TLS_SERVER) {
    // A server table is copied on its server under a temporary name of its database.
    char name[261] = "";
    if (int rc = ZqeMakeTempName(link->database, "C__", name)) return rc;
    to = std::string(name) + std::to_string(std::find(designLinks_.begin(), designLinks_.end(), link) -
                                            designLinks_.begin() + 1);
    std::snprintf(from, sizeof from, "%s", link->tableName ? link->tableName : "");
  } else {
    FMfullTableName(link, from, 0);
    const char* dot = std::strrchr(from, '.');
    LPSTR name = UniqueFilename("__C", dot && !std::strpbrk(dot, "\\:") ? dot + 1 : "DB", FALSE);
    if (!name) return kModelNoMemory;
    to = name;
    fastfree(name);
  }
  if (int rc = ZqeCopyTable(link->database, 0, from, link->tableType, to.c_str())) return rc;
  try {
    temporaries_.push_back({link->database, to, link->tableType});
  } catch (...) {
    ZqeDeleteTable(link->database, to.c_str(), link->tableType);
    return kModelNoMemory;
  }
  return openRunLink(to, copy);
}

int ReportRun::runAnswer(hZqeStmt stmt, bool dbase, const std::vector<WORD>& sort) {
  LPSTR name = UniqueFilename("__R", dbase ? "DBF" : "DB", FALSE);
  if (!name) return kModelNoMemory;
  answerName_ = name;
  fastfree(name);
  const char* type = dbase ? "DBASE" : "VANDREL";
  if (int rc = ZqeQrySetAnswer(stmt, answerName_.c_str(), type, 0, nullptr, WORD(sort.size()), sort.data())) return rc;
  std::pair<int (*)(void*), void*> progress{cancelled_, cancelData_};
  if (int rc = ZqeQryRegisterCallback(stmt, ZQE_QCB_PROGRESS, reinterpret_cast<ULONG_PTR>(&progress), 0, nullptr,
                                      AnswerProgress))
    return rc;
  hZqeCur cursor = 0;
  int rc = ZqeQryExecute(stmt, &cursor);
  ZqeQryRegisterCallback(stmt, ZQE_QCB_PROGRESS, 0, 0, nullptr, nullptr);
  if (cursor) ZqeCloseCursor(&cursor);
  // The answer exists from here on, whatever follows: the run's end deletes it, through a
  // database of the run's own (the master's may be a server's).
  if (!answerDb_ && ZqeOpenDatabase(nullptr, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &answerDb_) != 0) answerDb_ = 0;
  try {
    temporaries_.push_back({0, answerName_, type});
  } catch (...) {
    if (answerDb_) ZqeDeleteTable(answerDb_, answerName_.c_str(), type);
    return kModelNoMemory;
  }
  if (rc == ZQE_QRYCANCELLED || (cancelled_ && cancelled_(cancelData_))) return kUserCancelled;
  if (rc) return rc;
  TableLink* answer = nullptr;
  if ((rc = openRunLink(answerName_, &answer)) != 0) return rc;
  runMaster_ = answer;
  return 0;
}

// The tables the run reads from the design: locked for the run (kLockTables) or watched for
// changes (kRestartOnChange); query and SQL links and a master the run reads elsewhere are not.
void ReportRun::walkRunTables(TableLink* link, bool top) {
  for (; link; link = link->next) {
    if (IsQueryLink(link)) continue;
    const bool replaced = top && link == designMaster_ && runMaster_ != designMaster_;
    if (link->cursor && !replaced) {
      if (restart_ & kLockTables) {
        if (ZqeAcquireTableLock(link->cursor, kTableLock) == 0) locked_.push_back(link->cursor);
      } else if (restart_ & kRestartOnChange) {
        if (ZqeRegisterCallback(link->cursor, ZQE_CB_RECORDSCHANGED, reinterpret_cast<ULONG_PTR>(this), 0, nullptr,
                                recordsChanged) == 0)
          watched_.push_back(link->cursor);
      }
    }
    walkRunTables(link->firstOneToOne, false);
    walkRunTables(link->firstOneToMany, false);
  }
}

// A watched table's records changed: the run is marked and its report told.
DWORD WINAPI ReportRun::recordsChanged(DWORD, ULONG_PTR client, void*) {
  auto* run = reinterpret_cast<ReportRun*>(client);
  run->dataChanged_ = true;
  if (run->changed_) run->changed_(run->cancelData_);
  return 0;
}

void ReportRun::endModel() {
  for (hZqeCur c : locked_) {
    const int rc = ZqeReleaseTableLock(c, 0, kTableLock);
    (void)(rc == kLockNotHeld);  // a lock already gone is no failure
  }
  locked_.clear();
  for (hZqeCur c : watched_) ZqeRegisterCallback(c, ZQE_CB_RECORDSCHANGED, 0, 0, nullptr, nullptr);
  watched_.clear();
  for (auto it = ownedLinks_.rbegin(); it != ownedLinks_.rend(); ++it) {
    FMcloseTable(*it);
    FMdestroyTableLink(*it);
  }
  ownedLinks_.clear();
  // Answers and copies are the report's data: none is left behind.
  for (Temporary& t : temporaries_) {
    const hZqeDb db = t.db ? t.db : answerDb_;
    if (ZqeDeleteTable(db, t.name.c_str(), t.type.c_str()) != 0 || t.name.find('\\') == std::string::npos) continue;
    // The engine keeps a table's lock file beside it; this one's table was the run's alone.
    std::string lock = t.name.substr(0, t.name.rfind('.')) + ".LCK";
    FileDelete(lock.c_str());
  }
  temporaries_.clear();
  if (answerDb_) ZqeCloseDatabase(&answerDb_);
  if (ownStatement_) ZqeSqlFreeStmt(ownStatement_);
  ownStatement_ = 0;
  query_.reset();
  runMaster_ = designMaster_;
}

TableLink* ReportRun::runLink(TableLink* design) const {
  if (!design || !tableMap_) return design;
  for (std::size_t i = 1; i < tableMap_->size(); ++i) {
    if ((*tableMap_)[i].run == design) return design;
  }
  for (std::size_t i = 1; i < tableMap_->size(); ++i)
    if ((*tableMap_)[i].design == design) return (*tableMap_)[i].run;
  return design;
}

TableLink* ReportRun::designLink(TableLink* run) const {
  if (!run || !tableMap_) return run;
  for (std::size_t i = 1; i < tableMap_->size(); ++i)
    if ((*tableMap_)[i].run == run) return (*tableMap_)[i].design;
  return run;
}

WORD ReportRun::runField(TableLink* design, WORD field) const {
  if (!query_ || design != designMaster_) return field;
  const int n = query_->mapFieldToQueryField(queryTable_, field, 0);
  return n > 0 ? WORD(n) : field;
}

}  // namespace objsvc
