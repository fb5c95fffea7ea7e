// The dBASE side of the engine: a table whose file is a ".dbf", its indexes (production
// ".mdx" tags and ".ndx" files) and the routines the engine's operations call for it.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dbf.h"

struct sqlite3;
struct sqlite3_index_info;
struct sqlite3_value;

namespace zqe {

struct Table;
struct Index;

// An index of a dBASE table: where it lives and its key.
struct DbaseIndex {
  WORD id = 0;
  std::string file;  // host path of the .mdx or .ndx
  bool mdx = false;
  dbf::Tag tag;
  dbf::KeyExpr key;
  dbf::KeyExpr filter;  // the tag's FOR condition, when it has one
  // A FOR condition this driver does not read: the tag's keys are left as they stand (kept
  // when its file is written again) and it is listed as not maintained.
  bool frozen = false;
  bool current = true;  // the file's keys match the records
};

// The records in the order of some columns of the virtual table (an index's order): one
// key per record, deleted ones too, whose byte order is the order SQLite gives the columns'
// values (each column of a descending order inverted), ending in the record number. Made
// on first use, kept through this process's writes, dropped when another program wrote.
struct DbaseOrder {
  std::vector<int> cols;  // columns of the virtual table: fields, then sort-key columns
  bool descending = false;
  bool built = false;
  uint64_t version = 0;  // changes with every change of 'keys'
  std::set<std::string> keys;
};

struct DbaseTable {
  dbf::File file;
  Table* owner = nullptr;
  bool inTransaction = false;
  std::vector<DbaseIndex> indexes;
  std::vector<size_t> marks;  // savepoints: the log size at each
  // The log of the running transaction: records as they were, appends by the count before.
  struct Entry {
    DWORD record = 0;
    DWORD count = 0;
    std::vector<BYTE> bytes;
  };
  std::vector<Entry> undo;
  // The records written in the running transaction, each with its bytes before the first of
  // those writes (none: appended), for the index files when it commits.
  std::map<DWORD, std::vector<BYTE>> written;
  // The sort-key columns after the fields (field, case-blind): the order of the text fields
  // of indexes, as native tables keep them.
  std::vector<std::pair<int, bool>> sortCols;
  std::map<std::string, DbaseOrder> orders;  // by OrderSignature
  uint64_t ordersGeneration = 0;             // the file's generation the orders are of
};

// ---- Orders of the records (dbforder.cpp) ---------------------------------------------------

// A column's value, as the virtual table gives it: kind is an SQLite type (NULL, INTEGER,
// FLOAT, TEXT for text fields, BLOB for sort keys); memo columns are not read here.
struct DbaseCell {
  int kind = 5;  // SQLITE_NULL
  long long i = 0;
  double d = 0;
  std::string bytes;
};
bool DbaseCellOf(const DbaseTable& dt, const BYTE* rec, int col, DbaseCell& out);
// The columns of the virtual table's declaration, the sort-key columns hidden.
std::string DbaseColumns(const DbaseTable& dt);
// The hidden key columns after zqe_deleted: column "zqe_key<id>" holds the key of the index
// with that id (its bytes as the index orders them: text, or a number), or NULL for a record
// its FOR condition leaves out. An index computing its key is walked in that column's order.
constexpr WORD kDbaseKeyColumns = 64;
std::string DbaseKeyColumn(WORD id);
// The key column's value of a stored record (owned by the caller; null when it cannot be read).
sqlite3_value* DbaseKeyValue(Table& t, WORD id, long long rowid);
// The key that a seek by key values looks for in the key column of index 'id': the key of a
// record whose first fields of the index hold the values (the others blank), or its first
// 'prefix' bytes when those fields decide only them (prefix 0: the whole key); 'chars'
// counts only the first characters of the last field given. Null when the values decide no
// part of the key or do not fit their fields.
sqlite3_value* DbaseSoughtKey(Table& t, WORD id, const std::vector<int>& fields,
                              const std::vector<sqlite3_value*>& values, size_t chars, size_t* prefix);
// A key given as index 'id' keys its records: a text key's bytes (only its first 'chars'
// counting, 0: the given text, ended by a zero or the key's length, filled with blanks to
// that length), a numeric key's or a date key's value as the 8 bytes of a double (a date as
// the engine's day number). 'prefix' receives the bytes that count when they are fewer than
// the key's, 'used' the bytes of 'key' read. Null for an index of no computed key.
sqlite3_value* DbaseGivenKey(Table& t, WORD id, const BYTE* key, size_t chars, size_t* prefix, size_t* used);
// The engine type of the key index 'id' makes (text, number or date), 0 for none.
WORD DbaseKeyType(const Table& t, WORD id);
// Puts a value into field i of a record's bytes; SQLITE_MISMATCH when it does not fit. A
// memo field's value is written to the memo file.
int DbasePutField(DbaseTable& dt, BYTE* rec, int i, sqlite3_value* v);
// The sort-key columns a table keeps: every text field, case exact and case blind.
void SetDbaseSortColumns(Table& t);
// A record was written (before: its bytes before, null for an append; after: its bytes
// now): the orders that are made follow.
void DbaseOrdersFollow(DbaseTable& dt, DWORD n, const BYTE* before, const BYTE* after);
void DropDbaseOrders(DbaseTable& dt);
// Plans a walk through an index's order (plan 2) when one is cheaper than the plan given.
void PlanDbaseOrder(DbaseTable& dt, sqlite3_index_info* info);
// A walk of plan 2: the keys from 'lo' (inclusive) to 'hi' (exclusive, "" for the end).
struct DbaseWalk {
  DbaseOrder* order = nullptr;
  bool reverse = false, done = true;
  std::string lo, hi, at;  // at: the key of the record the walk stands on
  uint64_t version = 0;
  std::set<std::string>::iterator it;
  // Starts the walk from the plan's text and values; false when the plan is not readable.
  bool Start(DbaseTable& dt, const char* plan, int argc, sqlite3_value** argv);
  // Moves to the next key (the first after Start); answers its record number, 0 at the end.
  DWORD Next();
};

bool IsDbaseTable(const Table& t);
// The condition a cursor adds to its statements to see the records flagged deleted (the
// hidden column zqe_deleted, 1 for those records).
constexpr const char* kDbaseShowDeleted = " AND zqe_deleted >= 0";
// Whether record n is flagged deleted, and clearing the flag (undelete).
bool DbaseRecordDeleted(Table& t, long long n);
ZqeResult UndeleteDbaseRecord(Table& t, long long n);
// Whether a table file is no SQLite database (so, for the engine, a dBASE table); whether
// the first n bytes of a file (at least 16 when it has them) say so.
bool LooksLikeDbase(const std::string& path);
bool LooksLikeDbaseHead(const BYTE* head, size_t n);
// Makes a statement's connection read a dBASE table as the virtual table 'name' (a quoted
// name in the temporary schema), through a module of its own numbered k.
ZqeResult ExposeDbaseTable(sqlite3* db, const std::shared_ptr<Table>& t, const std::string& name, size_t k);
ZqeResult LoadDbaseTable(const std::string& path, bool readOnly, std::shared_ptr<Table>& out);
ZqeResult CreateDbaseFile(const std::string& path, WORD overwrite, const ZqeCreateBlock* block);
// A dBASE table's name as the engine's table operations take it: without an extension, ".DBF"
// (family.cpp).
std::string DbaseTableName(const char* name);
// After a dBASE table's family was copied or moved to tablePath: the production index and a
// dBASE IV memo file that named the table by oldStem name it by its new name.
void NameDbaseCompanions(const std::string& tablePath, const std::string& oldStem);
// The indexes of a table just loaded: the production index's tags and the .ndx of the
// table's own name; an index file that is missing or out of date is listed as not
// maintained.
ZqeResult LoadDbaseIndexes(Table& t);
// Opens an .ndx file by name as one more index of the table (the index a cursor names).
ZqeResult OpenDbaseIndexFile(Table& t, const char* name);
ZqeResult AddDbaseIndex(Table& t, const ZqeIndexDesc& d);
ZqeResult DeleteDbaseIndex(Table& t, size_t index);
// Writes every index file again from the records (on making, packing and on request).
ZqeResult WriteDbaseIndexes(Table& t);
// Records were written (before: a record's bytes before, null for an append; after: its
// bytes now, null for a record taken away): the index files follow, page by page, each
// file's pages written together; an index that cannot is listed as not maintained.
struct DbaseWrite {
  DWORD record = 0;
  const BYTE* before = nullptr;
  const BYTE* after = nullptr;
};
void DbaseIndexesFollow(DbaseTable& dt, const std::vector<DbaseWrite>& writes);
// The writes of a statement (or of the batch or transaction it is part of) reach the index
// files when it ends (dbfvtab.cpp).
void CommitDbaseWrites(DbaseTable& dt);
// Removes the records flagged deleted and writes the indexes again.
ZqeResult PackDbaseTable(Table& t);
// The engine's day number of "YYYYMMDD" and back.
bool DateOfText(const BYTE* p, LONG* day);
bool TextOfDate(LONG day, char out[9]);
const char* DbaseDefaultDriver();
// Between a dBASE field (type letter, width, decimals) and the engine's descriptor
// (translate.cpp).
ZqeResult DBaseFieldToLogical(char type, int width, int decimals, ZqeFieldDesc& d);
ZqeResult DBaseFieldOfDesc(const ZqeFieldDesc& d, char& type, BYTE& width, BYTE& decimals);

}  // namespace zqe
