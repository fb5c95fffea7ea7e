// The server driver "PGSQL": a database of the engine that is a schema on a PostgreSQL
// server, reached through libpq (no file of the engine outside the driver sees libpq). A
// server table is exposed to SQLite as the virtual table "records" of a private connection,
// as a dBASE table is, so cursors, filters, ranges and statements run over it unchanged;
// the virtual table reads the server in keyed pages and writes with statements whose values
// are all bound parameters and whose names are all quoted identifiers.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "zqe/zqe.h"

namespace zqe {

struct Database;
struct Table;
struct Index;
struct PgServer;
struct Cursor;
namespace qbe {
struct Param;
}

// A value of a server row as the server table hands it on: bytes of a binary column, a text,
// a number (numbers and timestamps) or a whole number (the other types).
struct ServerValue {
  enum Kind { Bytes, Text, Real, Integer } kind = Integer;
  std::string bytes;
  double real = 0;
  sqlite3_int64 integer = 0;
};
enum class ServerValueRead { Ok, NoMemory, TooLong };
// Reads the text of a result value as the server gives it (`length` bytes and a terminating
// zero) for a field of the engine. A binary column's escaped bytes are unescaped; more bytes than
// a bytes field holds answer TooLong (with the bytes read), and are never cut.
ServerValueRead ReadServerValue(const ZqeFieldDesc& d, bool binary, const char* text, size_t length, ServerValue& out);

// Whether a driver type names the server driver.
bool IsServerDriver(const char* type);
// The driver's description: a server driver whose databases ask for a login.
void ServerDriverDesc(ZqeDriverDesc& d);
// The parameters a database of the driver takes, with their defaults, in order.
std::vector<std::pair<std::string, std::string>> ServerDefaultParams();

// Connects to the server an alias names: its parameters (descriptors and 128-byte value
// slots, as the engine gives them out) over the driver's defaults, the password given.
// On failure, `context` names the host and carries the server's message (never the
// password).
ZqeResult OpenServerDatabase(const char* alias, const char* password, WORD count, const ZqeFieldDesc* descs,
                             const void* values, Database& db, std::string& context);
// Whether a database is a server database.
bool IsServerDatabase(const Database& db);
// The tables of the database's schema whose names match the wildcard, as table-list records.
ZqeResult ServerTableList(Database& db, const char* wild, std::vector<std::vector<BYTE>>& recs);
// Whether a table name on a server database names a table of the machine instead: one of
// the private directory (":PRIV:name", where the answers of statements go) or a full path.
bool NamesLocalTable(const char* name);
// A server table by its name (bare, or ":ALIAS:name"), shared by every cursor of the
// database on it.
ZqeResult OpenServerTable(Database& db, const char* name, bool readOnly, std::shared_ptr<Table>& out);
// Creates a table on the server from a create block.
ZqeResult CreateServerTable(Database& db, WORD overwrite, const ZqeCreateBlock* block);
// Makes an index of a server table on the server, in the order walks in it read (the
// engine's index `ix`, its id given); deletes one.
ZqeResult AddServerIndex(Table& t, Index& ix);
ZqeResult DeleteServerIndex(Table& t, size_t x);
// The number of rows of a server table, as the server counts them.
ZqeResult CountServerRecords(Table& t, DWORD* count);
// Deletes a table on the server.
ZqeResult DeleteServerTable(Database& db, const char* name);
// Makes a server table from a create block, in place of a table of its name, and `fill`s it
// (the new table open for writing), all in one transaction of the server (a savepoint of the
// one that runs): when either fails, the server keeps what it had. The new table's
// auto-increment numbers then go on after the highest it was filled with.
ZqeResult CreateFilledServerTable(Database& db, const ZqeCreateBlock& block,
                                  const std::function<ZqeResult(const std::shared_ptr<Table>&)>& fill);

// Record locks on server rows: the row is locked on the server (FOR UPDATE NOWAIT) inside
// a transaction the lock opens when none runs; another user's lock answers ZQE_LOCKED with
// the user the server names.
ZqeResult LockServerRecord(Cursor& c, sqlite3_int64 rowid, std::string& holder);
void UnlockServerRecord(Cursor& c, sqlite3_int64 rowid);
// Whether a cursor of the session holds the row's lock on the server.
bool ServerRecordHeld(const Cursor& c, sqlite3_int64 rowid);
// Table locks on a server table: LOCK TABLE ... NOWAIT in the same transaction, which ends
// (and gives them up on the server) when the connection's last lock goes. Another user's
// lock answers ZQE_LOCKED with the user the server names.
ZqeResult LockServerTable(Cursor& c, WORD kind, std::string& holder);
ZqeResult UnlockServerTable(Cursor& c, WORD kind, bool all);
// Gives up every lock of a cursor (closed), or every record lock (asked to).
void ReleaseServerLocks(Cursor& c, bool recordsOnly = false);
bool IsServerTable(const Table& t);
// The server tables the database has open (they join a transaction begun on it).
std::vector<std::shared_ptr<Table>> OpenServerTables(Database& db);

// Statements over server tables. A table a statement names on a server database has the
// path "\x01PGSQL\x01<database handle>\x01<name>", which no host path is.
bool IsServerTablePath(const std::string& path);
std::string ServerTablePath(DWORD db, const std::string& name);
bool SplitServerTablePath(const std::string& path, DWORD& db, std::string& name);
// The table a server path names, shared as OpenServerTable shares it.
ZqeResult OpenServerTableAt(const std::string& path, bool readOnly, std::shared_ptr<Table>& out);
// The open server database of an alias in the current session (0 none).
DWORD ServerDatabaseOf(const std::string& alias);
// A statement reads tables of one server database, or none: the first of `paths` that is
// elsewhere than the first (paths.size() when all are together).
size_t TableOffTheServer(const std::vector<std::string>& paths);
// Makes a server table the virtual table `name` (k numbers its module) of a statement's
// connection. Its conditions go to the server as its walks' WHERE clauses. With `sink`,
// what the statement writes is kept there and reaches no server (the row id first, but
// for an insert, then every field's value); without, writes are refused.
ZqeResult ExposeServerTable(sqlite3* db, const std::shared_ptr<Table>& t, const std::string& name, size_t k,
                            std::vector<std::vector<sqlite3_value*>>* sink);
// Runs a statement's SELECT on the server of its tables (`paths`, all on one) when every
// construct of its text (table k named "zqe_t<k>".records, as the statement compiles it)
// means there what it means here (pgsql.cpp lists them); `needOrder`: only when it orders
// its answer itself. ZQE_OK: its rows, `columns` values each, made as SQLite gives them on
// `db`; ZQE_NOTSUPPORTED: it runs here (the server kept nothing of it).
ZqeResult RunSelectOnServer(sqlite3* db, const std::vector<std::string>& paths, const std::string& text,
                            const std::vector<qbe::Param>& params, bool needOrder, int columns,
                            std::vector<std::vector<sqlite3_value*>>& rows);
// The statements that ran on servers as one, in all.
ZQETESTAPI unsigned long long ServerStatementsRun();
// The rows the walks of server tables have read from servers, in all.
ZQETESTAPI unsigned long long ServerRowsRead();
// The most rows the walks of server tables held from servers at once (restart: counted
// again from what they hold now, the count before given).
ZQETESTAPI unsigned long long ServerRowsHeldMost(bool restart = false);

// Puts the numbers the server gave the auto-increment fields of the row just inserted
// into the record inserted.
void TakeServerNumbers(Table& t, BYTE* rec);
// The session's lock retry period changed: writes on its open server connections wait that
// long for another user's lock.
void ServerRetryChanged(DWORD session, WORD seconds);
// A setting of a server database's connection as the server has it ("" no such database).
ZQETESTAPI std::string ServerSetting(DWORD db, const char* name);

// The message of the server's last failure within the running operation ("" none), given
// once: the engine's error context carries it.
std::string TakeServerMessage();
// Whether a server's message waits to be taken.
bool ServerMessagePending();

}  // namespace zqe
