// The engine's statements: a statement's state and what its compiling, its running and its
// writes call in each other. Only the statement sources include it.
#pragma once
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <memory>
#include <set>

#include "callbacks.h"
#include "core.h"
#include "cryptvfs.h"
#include "dbase.h"
#include "described.h"
#include "pgsql.h"
#include "filter.h"
#include "config.h"
#include "langdrv.h"
#include "lock.h"
#include "qbe.h"
#include "valid.h"
#include "vrplat/hostpath.h"
#include "win32/textconv.h"

namespace zqe {
namespace st {

constexpr const char* kDefaultAnswer = ":PRIV:ANSWER.DB";

struct Stmt {
  hZqeDb db = 0;
  WORD lang = ZQE_LANG_QBE;
  bool ready = false;              // prepared (text) or completed (cells)
  std::string text;                // the text prepared
  qbe::Query q;                    // query by example: the model
  qbe::SqlStatement sql;           // SQL: the statement
  std::vector<std::string> paths;  // host paths of the tables, in the query's order
  std::vector<DWORD> rights;       // what the session's passwords allow on each
  // The fields of each table (UTF-8 names) and what the passwords let the session do with
  // each (0 read and write, 1 read only, 2 nothing; empty: everything).
  std::vector<std::vector<std::string>> fieldNames;
  std::vector<std::vector<BYTE>> fieldRights;
  // The fields of each table by their descriptor (ANSI) names: a compiled query-by-example
  // statement numbers its cells by the table's own field numbers.
  std::vector<std::vector<std::string>> tableFields;
  qbe::Compiled comp;
  // What comp was compiled from: the kept descriptions of its tables (none: a table read
  // from its file) and the query's text, formats and paths.
  std::vector<std::shared_ptr<const Described>> compiledFrom;
  std::string compiledKey;
  std::vector<ZqeFieldDesc> answer;  // the answer's fields (a changing query has none)
  std::vector<int> answerCols;       // SQL: the result column of each answer field
  std::string answerName;            // "" the default
  bool dbaseAnswer = false;          // the answer's type given as "DBASE"
  std::vector<WORD> order, sort;
  std::map<WORD, DWORD> props;
  WORD restart = ZQE_QRESTART_DEFAULT;  // 911's restart option
  WORD answerKind = 0;                  // 902's: 1 a live answer wanted
  std::map<WORD, Callback> callbacks;   // by kind (924)
  ZqeDateFormat dateFmt{};
  ZqeNumberFormat numFmt{};
  bool haveDateFmt = false, haveNumFmt = false;
  // What the last run found out about its tables' protection where it could tell from the
  // files it read (the protected one, or "" for none); unset: it could not tell.
  mutable std::optional<std::string> protectedSource;
};

using Rows = std::vector<std::vector<sqlite3_value*>>;
struct RowsHolder {
  Rows rows;
  ~RowsHolder() {
    for (auto& r : rows)
      for (auto* v : r) sqlite3_value_free(v);
  }
};

// What a select's run hands its rows to instead of keeping them: Start sees the prepared
// statement first, Row each row as it is stepped to; either may decline the run (false), which
// then ends at once with `declined` set and nothing reported.
struct RowSink {
  virtual ~RowSink() = default;
  virtual bool Start(sqlite3* db, sqlite3_stmt* q) = 0;
  virtual bool Row(sqlite3_stmt* q) = 0;
  bool declined = false;
};

enum class WriteKind { Insert, Delete, Change };

struct WriteJob {
  WriteKind kind = WriteKind::Insert;
  std::string path, name;
  DWORD rights = 0;
  std::vector<int> fields;  // the fields the values go to (Insert, Change), 0-based
  bool atomic = true;       // the first failure undoes every write of the job
  bool aux = false;         // auxiliary tables: what was written and what could not be
};

// ---- Compiling (stmt.cpp) ------------------------------------------------------------------

Stmt* GetStmt(DWORD h);
ZqeResult ReportQuery(const qbe::Error& e);
ZqeResult ReportResolve(const qbe::Error& e);
ZqeResult ResolveTable(const Stmt& s, const std::string& name, std::string& path, qbe::Error& err);
ZqeResult DescribeTables(Stmt& s, const std::vector<std::string>& names, std::vector<qbe::Source>& sources,
                         std::vector<std::shared_ptr<const Described>>* keptFrom = nullptr);
ZqeResult CompileQbe(Stmt& s);

// ---- Running (stmt_run.cpp) ----------------------------------------------------------------

std::string StmtTableName(const Stmt& s, size_t i);
bool DbaseAnswer(const Stmt& s);
std::string AnswerName(const Stmt& s);
ZqeResult PrepareSql(Stmt& s, const std::string& text);
ZqeResult ExecuteQbe(Stmt& s, hZqeCur* cur);
ZqeResult RunSelect(const Stmt& s, const std::string& text, const std::vector<qbe::Param>& params, Rows& rows,
                    sqlite3** keep, sqlite3_stmt** keepStmt, RowSink* sink = nullptr);

// ---- Grouped answers in one pass (stmt_groups.cpp) -----------------------------------------

// The records of a grouped query's answer made in one pass over what it summarises (its
// compiled passSql), sorted; false when the query has no such pass or its values decline it
// (a group or summarised value whose comparison is not SQLite's plain one, a sum beyond whole
// numbers), so that its own statement answers it; *r the run's result otherwise.
bool GroupInOnePass(const Stmt& s, Rows& rows, ZqeResult* r);
ZqeResult ExecuteSql(Stmt& s, hZqeCur* cur);

// ---- Writes (stmt_write.cpp) ---------------------------------------------------------------

bool StoredRow(Table& t, sqlite3_int64 rowid, std::vector<sqlite3_value*>& out);
ZqeResult ApplyRows(Stmt& s, const WriteJob& job, const Rows& rows, DWORD* written);
ZqeResult ApplyChange(Stmt& s, const Rows& rows);
// Writes the answer: a new native table of the fields, holding the rows in their order.
// cols: the row's value of each field (empty: in order).
// protectFrom: the protected table the rows come from, whose protection the new table takes.
ZqeResult WriteRowsTable(const std::string& path, const std::string& name, const std::vector<ZqeFieldDesc>& fields,
                         const std::vector<int>& cols, const Rows& rows, const std::string& protectFrom = "");

}  // namespace st
}  // namespace zqe
