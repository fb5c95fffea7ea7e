// What the drivers whose tables are SQLite virtual tables ("records" of a private
// connection: dBASE files, server tables) share: declaring the table, the plan of one row
// by its row id, and an error message for SQLite.
#pragma once
#include <sqlite3.h>

#include <string>
#include <vector>

#include "core.h"

namespace zqe {

// The columns of the virtual table: the table's fields with the affinities of their values;
// fields marked in `integers` hold integers whatever their type (a server's 64-bit integers,
// which the engine keeps as whole decimals).
inline std::string RecordsColumns(const Table& t, const std::vector<bool>& integers = {}) {
  std::string s = "CREATE TABLE x(";
  for (size_t i = 0; i < t.fields.size(); i++) {
    const ZqeFieldDesc& d = t.fields[i].desc;
    const char* aff = i < integers.size() && integers[i]                              ? "INTEGER"
                      : d.type == ZQE_FLD_ALPHA || d.type == ZQE_FLD_BCD || IsMemo(d) ? "TEXT"
                      : d.type == ZQE_FLD_NUMBER || d.type == ZQE_FLD_TIMESTAMP    ? "REAL"
                      : d.type == ZQE_FLD_BLOB || d.type == ZQE_FLD_BYTES ||
                              d.type == ZQE_FLD_VARBYTES                           ? "BLOB"
                                                                                   : "INTEGER";
    s += (i ? ", " : "") + Quote(t.fields[i].nameUtf8) + " " + aff;
  }
  return s + ")";
}

template <class V>
int DropRecords(sqlite3_vtab* v) {
  delete reinterpret_cast<V*>(v);
  return SQLITE_OK;
}

// Declares the virtual table with its columns (`ddl`) and makes its record of type V, whose
// member `owner` is set to the driver's table state `aux`.
template <class V, class A>
int DeclareRecords(sqlite3* db, const std::string& ddl, A* aux, sqlite3_vtab** out, char** err) {
  int rc = sqlite3_declare_vtab(db, ddl.c_str());
  if (rc != SQLITE_OK) {
    *err = sqlite3_mprintf("%s", sqlite3_errmsg(db));
    return rc;
  }
  sqlite3_vtab_config(db, SQLITE_VTAB_CONSTRAINT_SUPPORT, 1);
  auto* v = new V;
  v->owner = aux;
  *out = &v->base;
  return SQLITE_OK;
}

// Plan 1, one row by its id, when the statement gives an equality on the row id.
inline bool PlanOneRow(sqlite3_index_info* info) {
  for (int i = 0; i < info->nConstraint; i++) {
    const auto& c = info->aConstraint[i];
    if (c.usable && c.iColumn == -1 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
      info->aConstraintUsage[i].argvIndex = 1;
      info->aConstraintUsage[i].omit = 1;
      info->idxNum = 1;
      info->estimatedCost = 1;
      info->estimatedRows = 1;
      info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
      return true;
    }
  }
  return false;
}

inline int VtabFail(sqlite3_vtab* v, int rc, const std::string& what) {
  sqlite3_free(v->zErrMsg);
  v->zErrMsg = sqlite3_mprintf("%s", what.c_str());
  return rc;
}

}  // namespace zqe
