// Query by example and the engine's SQL dialect, apart from the engine's tables: the model
// of a query (table images, rows, cells), its text form, the compiler that turns a model
// into one SQLite statement with every constant a bound parameter, and the translator of
// the SQL dialect. The statement operations (stmt.cpp) give them the tables' field
// descriptions and run what they produce.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sqlquote.h"
#include "zqe/zqe.h"

struct sqlite3;

namespace zqe::qbe {

// Check kinds of a cell (and of a whole row).
enum : WORD { kNoCheck = 0, kCheck = 1, kCheckPlus = 2, kCheckDesc = 3, kCheckGroup = 4 };
// Row operators.
enum : WORD { kRowNone = 0, kRowInsert = 1, kRowDelete = 2, kRowSet = 3 };

struct Cell {
  std::string field;  // the field's name as the table has it (ANSI)
  WORD check = kNoCheck;
  std::string text;  // the criteria text (ANSI)
};

struct Row {
  WORD op = kRowNone;
  WORD check = kNoCheck;    // a row check stands for the same check on every field
  std::vector<Cell> cells;  // one per field the row uses, in the order of the table's header
};

struct TableImage {
  std::string name;                 // as the query names it ("orders.db", ":WORK:orders")
  std::vector<std::string> fields;  // the header: the fields the rows use, in order
  std::vector<Row> rows;
};

struct Query {
  std::vector<TableImage> tables;
  std::string answer;                   // empty: the default answer
  std::vector<std::string> fieldOrder;  // answer field names, in the order wanted
  std::vector<std::string> sort;        // answer field names to sort by
  ZQETESTAPI bool operator==(const Query&) const;
};

// A failure with what the error context tells: the table, the field and the text.
struct Error {
  ZqeResult code = ZQE_OK;
  std::string table, field, text;
  ZqeResult Set(ZqeResult c, std::string t = "", std::string f = "", std::string x = "") {
    code = c;
    table = std::move(t);
    field = std::move(f);
    text = std::move(x);
    return c;
  }
};

// Text form. Parse answers ZQE_QRYSYNTAX for text it cannot read; Write gives text that
// Parse reads back into the same query.
ZQETESTAPI ZqeResult Parse(const std::string& text, Query& q, Error& err);
ZQETESTAPI std::string Write(const Query& q);
// The check word of a cell ("Check", "CheckPlus", ...); "" for none.
const char* CheckWord(WORD check);

// A value bound to a statement parameter.
struct Param {
  enum Kind { Null, Int, Real, Text, Blob } kind = Null;
  int64_t i = 0;
  double r = 0;
  std::string s;  // UTF-8 text or blob bytes
};

// A table of the query as the engine describes it: its fields (logical types, ANSI names).
struct Source {
  std::vector<ZqeFieldDesc> fields;
  WORD driver = 0;                             // the number of the table's language driver
  std::vector<bool> hidden;                    // fields the session may not read (a row check leaves them out)
  int FieldNo(const std::string& name) const;  // 0-based, -1 when none (case-blind)
};

// One field of the answer: its name and type, and which expression of the select list
// gives it.
struct AnswerField {
  ZqeFieldDesc desc{};  // name, type, subtype, units
};

// Formats that read literal values.
struct Formats {
  BYTE dateOrder = 0;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  char decimal = '.';
  bool blankAsZero = false;  // blank numbers count as zero in calculations and summaries
};

// What the compiler produces: one SQLite statement over the attached tables, where table
// image i is the schema "zqe_t<i>" (its records table "zqe_t<i>".records), and its
// parameters in order (?1, ?2, ...). For a query that changes a table the statement is a
// SELECT of the row ids to change (and the new values); `target` names the table image.
struct Compiled {
  enum Kind { Select, Delete, Insert, Change } kind = Select;
  std::string sql;
  std::vector<Param> params;
  std::vector<AnswerField> answer;  // Select: the answer's fields, in the select list's order
  int target = -1;                  // Delete, Insert, Change: the table image written
  std::vector<int> targetFields;    // Insert, Change: the target's fields the values go to
  // A query that shows every field of one table's records that meet its criteria, as the
  // table has them, can be answered live (a cursor on the table itself): the condition
  // over the table's own columns, with "?" for each of liveParams in order.
  bool live = false;
  std::string liveWhere;
  std::vector<Param> liveParams;
  // A grouped answer that can be made in one pass over the records it summarises, instead of
  // SQLite sorting them by their groups: passSql selects for each record its group's values
  // (the first passKeys columns) and the values summarised (the columns after them), with
  // the statement's parameters; each answer field, in the select list's order, is a group
  // value or a summary of one column; the answer's records are in the order of passSort
  // (answer fields from 0, descending when marked), which takes in every group value, so
  // no two records tie. Empty passSql: the answer has no such pass.
  struct PassField {
    enum Kind { Key, Count, Sum, Average, Min, Max } kind = Key;
    int column = 0;
  };
  std::string passSql;
  int passKeys = 0;
  std::vector<PassField> passFields;
  std::vector<std::pair<int, bool>> passSort;
};

// Compiles a query. sources[i] describes q.tables[i]. The answer's field order and sort
// are applied (by answer field name). Errors: ZQE_QRYSYNTAX, ZQE_QRYFIELDNOTFOUND,
// ZQE_QRYTYPEMISMATCH, ZQE_QRYEXAMPLE, ZQE_QRYUNRELATED, ZQE_QRYEMPTY, ZQE_NOTBUILT. The
// summaries CALC STD and CALC VAR call the functions zqe_std and zqe_var, which the running
// connection defines (RegisterQueryFunctions).
// Not built: set comparisons in changing queries; they answer ZQE_NOTBUILT.
ZQETESTAPI ZqeResult Compile(const Query& q, const std::vector<Source>& sources, const Formats& fmt, Compiled& out,
                             Error& err);

// The functions a compiled query may call (zqe_std, zqe_var: the sample standard deviation
// and variance of the values that are not blank).
void RegisterQueryFunctions(::sqlite3* db);

// ---- The SQL dialect -------------------------------------------------------------------

struct SqlTableRef {
  std::string name;   // as written: "orders.db", ":WORK:orders", customer
  std::string alias;  // the correlation name the statement uses for it
};

struct SqlColumnDef {
  std::string name;
  std::string type;  // upper case: CHAR, VARCHAR, INTEGER, SMALLINT, ...
  int size = 0, scale = 0;
};

struct SqlStatement {
  enum Kind { Select, Insert, Update, Delete, CreateTable, CreateIndex, DropTable, DropIndex } kind = Select;
  std::vector<SqlTableRef> tables;  // every table the statement names, in order of appearance
  // The SQLite text: table i is "zqe_t<i>".records (for Insert, Update and Delete table 0,
  // the one written, is the connection's own "records"), every identifier quoted, every
  // string constant a parameter.
  std::string sql;
  std::vector<Param> params;
  // CREATE TABLE: the columns and the primary key; CREATE INDEX: the index's name, its
  // columns, unique and descending; DROP INDEX: the index's name.
  std::vector<SqlColumnDef> columns;
  std::vector<std::string> keyColumns;
  std::string indexName;
  bool unique = false, descending = false;
};

// Translates one statement. Text after the first statement (other than blanks, comments
// and one ';') answers ZQE_QRYMULTISTMT; what the dialect does not read, ZQE_QRYSYNTAX.
ZQETESTAPI ZqeResult TranslateSql(const std::string& text, SqlStatement& out, Error& err);

}  // namespace zqe::qbe
