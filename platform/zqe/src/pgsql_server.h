// The server driver's own state, shared by its connections, its field types and its virtual
// table: a connection, a server table and its columns, and what each of them calls in the
// others. Only the driver's sources include it.
#pragma once
#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core.h"
#include "pgsql.h"

namespace zqe {

// One connection per open server database; the tables opened through it share it.
struct PgServer {
  PGconn* conn = nullptr;
  std::string alias, host, schema;
  bool readOnly = false;
  // SQLQRYMODE "LOCAL": statements read the server's tables whole and filter them here;
  // otherwise ("SERVER", or none) their conditions on fields go to the server.
  bool localQueries = false;
  // LANGDRIVER: the engine's language driver of the tables' records (their texts' code page
  // and order); the server keeps its texts in UTF-8 whatever it is.
  std::string langDriver;
  int xactDepth = 0;  // virtual tables in a write transaction (BEGIN at the first, COMMIT at the last)
  // Transaction commands (BEGIN, SAVEPOINT, RELEASE) not sent yet: they go to the server with
  // the next statement, in one round trip, and a transaction in which no statement ran costs
  // nothing.
  std::vector<std::string> pending;
  bool inServerXact = false;  // a BEGIN reached the server
  // The transaction is one autocommit statement's alone (a cursor's post outside the engine's
  // transactions): a failed write rolls it back whole, so its writes need no savepoint.
  bool statementXact = false;
  std::map<std::string, std::string> prepared;  // the writes' statements prepared on the server, by text
  int writeRun = 0;  // the writes' savepoints open in the transaction (RunSaved)
  bool failed = false;  // a statement failed inside the running transaction
  std::map<std::string, std::weak_ptr<Table>> tables;  // by table name
  // Rows locked on the server by the cursors of this connection; the transaction that
  // holds them counts as one in xactDepth while any is held.
  struct RowLock {
    Cursor* cursor;
    PgTable* table;
    sqlite3_int64 rowid;  // 0: a lock of the whole table, of kind `tableKind`
    WORD tableKind = 0;
  };
  std::vector<RowLock> locks;
  ~PgServer() {
    if (conn) PQfinish(conn);
  }
};

// How a field of the engine is read from and written to its column.
struct PgColumn {
  std::string name;      // UTF-8, as the server has it
  std::string quoted;    // as a quoted identifier
  std::string readExpr;  // the column as the engine's value (text of an integer, a real, ...)
  std::string castTo;    // how a parameter becomes the column's value ("" none)
  bool binary = false;   // bytes: bound and read as bytes
  bool readOnly = false;
  // A 64-bit integer: the engine holds it as a whole decimal of 19 digits (a double would
  // round it), and reads, compares and orders it as the integer it is.
  bool int8 = false;
  // A decimal of the server's the engine holds as a double: written as the shortest decimal
  // that reads back as the double (the server's own conversion from one keeps 15 digits).
  bool decimal = false;
};

struct PgTable {
  std::shared_ptr<PgServer> server;
  Table* owner = nullptr;
  std::string name;        // UTF-8
  std::string qualified;   // "schema"."name"
  std::string rowidExpr;   // the row's identity as a 64-bit integer
  std::string rowidWhere;  // a WHERE condition on the identity with parameter $1
  std::string keyColumn;   // the column of the identity ("" the row's place)
  bool ctid = false;       // the identity is the row's place (the table has no key the driver can use)
  std::vector<PgColumn> cols;
  std::string select;      // "identity, read expressions" over the table
  // The numbers the server gave the auto-increment fields of the last row inserted, by field.
  std::vector<std::pair<size_t, sqlite3_int64>> newNumbers;
  // The statements of the writes made so far, by what they write of each column (xUpdate).
  std::map<std::string, std::string> writes;
  // A write's parameters, kept between writes so that their room is made once.
  struct WriteBuffers {
    std::vector<std::string> texts;
    std::vector<int> formats, lengths;
    std::vector<bool> blank;
    std::vector<const char*> values;
    std::vector<size_t> numbered;  // the fields whose numbers the server gives
    std::string shape;
  } buffers;
};

namespace pg {

constexpr int kPageRows = 2000;  // rows a walk reads from the server at once

// A result that frees itself.
struct Res {
  PGresult* r = nullptr;
  explicit Res(PGresult* p) : r(p) {}
  ~Res() {
    if (r) PQclear(r);
  }
  Res(const Res&) = delete;
  Res& operator=(const Res&) = delete;
  ExecStatusType status() const { return r ? PQresultStatus(r) : PGRES_FATAL_ERROR; }
  bool ok() const { return status() == PGRES_COMMAND_OK || status() == PGRES_TUPLES_OK; }
  std::string state() const {
    const char* s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return s ? s : "";
  }
};

// ---- Connections (pgsql.cpp) ---------------------------------------------------------------

std::atomic<unsigned long long>& RowsReadCounter();
void CountRowsRead(int n);
// The rows the walks hold from the server now, and the most they held at once.
extern std::atomic<long long> gRowsHeld, gRowsHeldMost;
// The server's message of the last failure, until the engine takes it.
std::string& PendingMessage();
std::string QuoteId(PGconn* conn, const std::string& id);
PGresult* RunPiped(PgServer& s, const std::string& sql, const std::vector<const char*>& values, const int* lengths,
                   const int* formats, bool prepared = false, bool* commandFailed = nullptr);
void SetLockWait(PgServer& s, int seconds);
void SetUpServerSession(PgServer& s);
bool Alive(PgServer& s);
// A statement with text parameters (nullptr for NULL); formats of 1 mark parameters given as bytes.
PGresult* Run(PgServer& s, const std::string& sql, const std::vector<const char*>& values = {},
              const std::vector<int>& lengths = {}, const std::vector<int>& formats = {});
// Releases the open savepoints of the writes (with the next statement): before a savepoint of
// another kind, whose release or rollback would end them unseen.
void EndWriteRun(PgServer& s);
PGresult* RunSaved(PgServer& s, bool savepoint, const std::string& sql, const std::vector<const char*>& values,
                   const int* lengths, const int* formats, bool prepared);
PGresult* RunWrite(PgServer& s, const std::string& sql, const std::vector<const char*>& values,
                   const std::vector<int>& lengths, const std::vector<int>& formats);
bool EndServerXact(PgServer& s, bool commit, PGresult** out = nullptr);
std::string ServerMessage(PgServer& s, const Res& r);
ZqeResult CodeOf(PgServer& s, const Res& r);
std::string ParamText(const ZqeFieldDesc& d, const BYTE* values);
// A command without parameters; whether the server took it.
bool Command(PgServer& s, const std::string& sql);

// ---- Field types (pgsql_types.cpp) ---------------------------------------------------------

void MapServerType(const std::string& type, const std::string& comment, bool identity, ZqeFieldDesc& d,
                   PgColumn& c);
std::string WriteExpr(const Field& f, const PgColumn& c, int n);
std::string ServerTypeOf(const ZqeFieldDesc& d, std::string& comment);
char CompareKind(const Field& f, const PgColumn& c);
std::string KeyValue(const Field& f, const PgColumn& c);
std::string KeyCast(const Field& f, const PgColumn& c);
const char* BlankKey(const Field& f, const PgColumn& c);
std::string KeyPresent(const Field& f, const PgColumn& c);
std::string KeyOf(const Field& f, const PgColumn& c);
bool Utf8Ok(const char* t, size_t n);

// ---- The virtual table (pgsql_vtab.cpp) ----------------------------------------------------

// The module of a server table on the table's private connection.
extern const sqlite3_module kModule;
// A server table on a statement's connection: it holds the table while the connection
// lives; its writes are a dry run (kept in `sink`) or refused.
struct Exposed {
  std::shared_ptr<Table> table;
  std::vector<std::vector<sqlite3_value*>>* sink = nullptr;
};
extern const sqlite3_module kExposedModule;

}  // namespace pg
}  // namespace zqe
