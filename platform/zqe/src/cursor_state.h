// The engine's cursors: the walk machinery and the helpers the cursor operations share.
// Only the cursor sources include it.
#pragma once
#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "callbacks.h"
#include "config.h"
#include "core.h"
#include "dbase.h"
#include "described.h"
#include "pgsql.h"
#include "langdrv.h"
#include "lock.h"
#include "textdrv.h"
#include "valid.h"
#include "vrplat/hostpath.h"
#include "win32/textconv.h"

namespace zqe {
namespace cw {

// A statement's text and the values bound to its parameters, in order.
struct Binder {
  std::vector<sqlite3_value*> values;  // not owned
  std::string sql;
};

// An order column and the expression its values are compared with ("?" standing for the
// bound value): the sort-key column and the key of the value for an indexed text field.
struct Col {
  std::string e, p = "?";
};

// A bookmark: this mark, then the table's path tag, the row id and the position.
constexpr DWORD kBookmarkMagic = 0x4D42515A;  // "ZQBM"
constexpr WORD kBookmarkSize = 16;

// ---- The walk (cursor.cpp) -----------------------------------------------------------------

const Index* ActiveIndex(const Cursor& c);
bool KeyedByColumn(const Cursor& c);
// A prepared statement of the cursor's own, reset and bound.
sqlite3_stmt* Prepare(Cursor& c, StmtCache& cache, const Binder& b, int* rc);
std::string OrderBy(const Cursor& c, bool forward);
bool IsNull(sqlite3_value* v);
// Whether two values are the same value (type and bytes).
bool SameValue(sqlite3_value* a, sqlite3_value* b);
std::string Equal(Binder& b, const Col& e, sqlite3_value* v);
Col KeyExpr(const Cursor& c, size_t k, size_t partial);
std::string KeyBound(Cursor& c, Binder& b, const std::vector<sqlite3_value*>& vals, size_t partial, bool greater,
                     bool inclusive, bool byValue = false);
const std::string& RangeWhere(Cursor& c, Binder& b);
void Materialize(Cursor& c);
void TakeRow(Cursor& c, sqlite3_stmt* s, BYTE* rec, bool fromStream);
sqlite3_value* FieldValue(Table& t, size_t i, const BYTE* rec);
int CompareValues(Cursor& c, size_t k, sqlite3_value* a, sqlite3_value* b);

// ---- Shared by the cursor operations (cursor.cpp) ------------------------------------------

void FreeValues(std::vector<sqlite3_value*>& v);
void KeyToRecord(const Table& t, const Index& ix, const BYTE* key, std::vector<BYTE>& rec);
WORD KeySize(const Table& t, const Index* ix);
bool SoughtValues(Cursor& c, WORD directKey, WORD fields, WORD len, const BYTE* key, std::vector<sqlite3_value*>& out,
                  size_t* partial);
ZqeResult ReadCurrent(Cursor& c, BYTE* rec);
ZqeResult ValuesOfRow(Cursor& c, sqlite3_int64 rowid, std::vector<sqlite3_value*>& out);
ZqeResult UnwalkableIndex(const Table& t, int x);
DWORD PathTag(const std::string& p);

}  // namespace cw
}  // namespace zqe

// Whether the row the walk of c stands on is the stored record of c's position.
bool WalkReadIsNewest(zqe::Cursor& c);
ZqeResult ListMove(zqe::Cursor& c, long delta, BYTE* rec);
ZqeResult WithProps(zqe::Cursor& c, ZqeResult r, void* props, bool physical = true);

#define ANY_CURSOR(h)       \
  LOCKED_STATE;             \
  NEED_STARTED;             \
  Cursor* c = GetCursor(h); \
  if (!c) return Report(ZQE_INVALIDHNDL, "")

