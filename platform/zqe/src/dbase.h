// The dBASE side of the engine: a table whose file is a ".dbf", its indexes (production
// ".mdx" tags and ".ndx" files) and the routines the engine's operations call for it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "dbf.h"

struct sqlite3;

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
  // A FOR condition this driver does not read: the file is left as it stands, never
  // written again, and the tag is listed as not maintained.
  bool frozen = false;
  bool current = true;  // the file's keys match the records
};

struct DbaseTable {
  dbf::File file;
  Table* owner = nullptr;
  bool inTransaction = false;
  bool changed = false;  // records written since the index files were last written
  std::vector<DbaseIndex> indexes;
  std::vector<size_t> marks;  // savepoints: the log size at each
  // The log of the running transaction: records as they were, appends by the count before.
  struct Entry {
    DWORD record = 0;
    DWORD count = 0;
    std::vector<BYTE> bytes;
  };
  std::vector<Entry> undo;
};

bool IsDbaseTable(const Table& t);
// Whether a table file is no SQLite database (so, for the engine, a dBASE table).
bool LooksLikeDbase(const std::string& path);
// Makes a statement's connection read a dBASE table as the virtual table 'name' (a quoted
// name in the temporary schema), through a module of its own numbered k.
ZqeResult ExposeDbaseTable(sqlite3* db, const std::shared_ptr<Table>& t, const std::string& name, size_t k);
ZqeResult LoadDbaseTable(const std::string& path, bool readOnly, std::shared_ptr<Table>& out);
ZqeResult CreateDbaseFile(const std::string& path, WORD overwrite, const ZqeCreateBlock* block);
// The indexes of a table just loaded: the production index's tags and the .ndx of the
// table's own name; an index file that is missing or out of date is listed as not
// maintained.
ZqeResult LoadDbaseIndexes(Table& t);
// Opens an .ndx file by name as one more index of the table (the index a cursor names).
ZqeResult OpenDbaseIndexFile(Table& t, const char* name);
ZqeResult AddDbaseIndex(Table& t, const ZqeIndexDesc& d);
ZqeResult DeleteDbaseIndex(Table& t, size_t index);
// Writes every index file again from the records (after writes, and on request).
ZqeResult WriteDbaseIndexes(Table& t);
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
