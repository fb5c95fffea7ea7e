// Table maintenance inside the engine: the value conversions between field types that
// restructures and batch moves use, run as an SQL function over stored values.
#pragma once
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "core.h"

namespace zqe {

class WholeTableUse;

// Counts the values a conversion could not carry (made blank) or had to shorten. Memos
// carried between the two memo kinds go through the client's BLOB conversion, in the code
// pages of the source and target tables; with markFailed a memo that does not convert
// gives an empty SQL blob instead of a blank, so that a write can keep the value it
// would have replaced (IsBlobConversion tells which fields may carry the mark).
struct ConvCounter {
  sqlite3_int64 lost = 0;
  const LangDriver* fromLd = nullptr;
  const LangDriver* toLd = nullptr;
  bool markFailed = false;
};

// Registers zqe_conv(value, fromType, fromSub, toType, toSub, size, places) on a connection;
// the counter lives as long as the connection uses the function.
bool RegisterConversion(sqlite3* db, ConvCounter* counter);
// The SQL expression that yields the stored value of 'to' from the column expression 'col'
// of a field described by 'from' (the column itself when nothing changes).
std::string ConvExpr(const std::string& col, const ZqeFieldDesc& from, const ZqeFieldDesc& to);
// Whether a value goes from one memo kind to the other (the BLOB conversion).
bool IsBlobConversion(const ZqeFieldDesc& from, const ZqeFieldDesc& to);
// The value to write of a converted column that may carry the failure mark: 'keep' (the
// value the record holds, or NULL for a new record) in place of the mark.
std::string UnmarkedExpr(const std::string& converted, const std::string& keep);

// A new table file at 'tmp' from the create block, filled in one transaction from the
// table at srcPath (attached as zqe_src, rows "s") with one expression per new field;
// (only: those rows; order: the ORDER BY; keepRowids: the old row ids stay);
// *lost counts the values made blank or shortened; sourceLd is the source's language driver
// (null: the copy's); a server table as the source is `source` (srcPath unused). Nothing is
// left at tmp on failure.
ZqeResult BuildCopy(const std::string& tmp, const ZqeCreateBlock& block, const std::string& srcPath,
                    const std::vector<std::string>& exprs, const std::vector<sqlite3_int64>* only,
                    const std::string& order, bool keepRowids, sqlite3_int64* lost,
                    const LangDriver* sourceLd = nullptr, const std::shared_ptr<Table>& source = nullptr);
// Attaches the table at srcPath to a connection as zqe_src, its records zqe_src.records: a
// native table file itself, a dBASE table through a virtual table over its file, a server
// table (`source`, which has no path) through a read-only virtual table over it (the detach
// lets either go again).
ZqeResult AttachSource(sqlite3* db, const std::string& srcPath, const std::shared_ptr<Table>& source = nullptr);
void DetachSource(sqlite3* db);
// Fills temp.zqe_keep(id) of the connection with the row ids.
ZqeResult KeepRows(sqlite3* db, const std::vector<sqlite3_int64>& rows);
// Folds the table's write-ahead log into its file.
void Checkpoint(Table& t);
// Renames the finished file over dest.
ZqeResult MoveOver(const std::string& tmp, const std::string& dest);
// ZQE_OK when dest is absent or a table nobody, in this process or another, has open;
// 'use' then keeps it so until the caller has replaced it.
ZqeResult MayReplace(const std::string& path, WholeTableUse& use);
// Puts back the old files of a dBASE table whose replacement by a restructure was cut off
// (the process died on the way), unless a user is at work on the table.
void RecoverDbaseReplacement(const std::string& path);

}  // namespace zqe
