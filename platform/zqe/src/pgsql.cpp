// The server driver over PostgreSQL: connections, the table list, the field types both
// ways, and the virtual table that cursors read and write a server table through.
#include "pgsql_server.h"

#include <libpq-fe.h>
#include <sodium.h>
#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "core.h"
#include "vtabrecords.h"
#include "config.h"
#include "langdrv.h"
#include "qbe.h"
#include "win32/textconv.h"

namespace zqe {

namespace pg {

std::atomic<unsigned long long>& RowsReadCounter() {
  static std::atomic<unsigned long long> n{0};
  return n;
}
void CountRowsRead(int n) { RowsReadCounter() += unsigned(n); }
std::atomic<long long> gRowsHeld{0}, gRowsHeldMost{0};

std::string& PendingMessage() {
  static std::string text;
  return text;
}

std::string QuoteId(PGconn* conn, const std::string& id) {
  char* q = PQescapeIdentifier(conn, id.c_str(), id.size());
  if (!q) return "\"\"";
  std::string s = q;
  PQfreemem(q);
  return s;
}


// The pending transaction commands and a statement in one pipeline: the statement's result,
// or the first failure of a command before it (`commandFailed` then set, when given).
// With `prepared`, the statement is the name of one prepared on the server.
PGresult* RunPiped(PgServer& s, const std::string& sql, const std::vector<const char*>& values, const int* lengths,
                   const int* formats, bool prepared, bool* commandFailed) {
  if (commandFailed) *commandFailed = false;
  std::vector<std::string> cmds = std::move(s.pending);
  s.pending.clear();
  PGconn* conn = s.conn;
  if (!PQenterPipelineMode(conn)) return nullptr;
  // A command prepared on the connection goes by its name (the server neither parses it again
  // nor describes it).
  for (auto& c : cmds) {
    auto named = s.prepared.find(c);
    if (named != s.prepared.end())
      PQsendQueryPrepared(conn, named->second.c_str(), 0, nullptr, nullptr, nullptr, 0);
    else
      PQsendQueryParams(conn, c.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
  }
  if (prepared)
    PQsendQueryPrepared(conn, sql.c_str(), int(values.size()), values.data(), lengths, formats, 0);
  else
    PQsendQueryParams(conn, sql.c_str(), int(values.size()), nullptr, values.data(), lengths, formats, 0);
  PQpipelineSync(conn);
  PGresult* failure = nullptr;
  PGresult* last = nullptr;
  for (size_t q = 0; q <= cmds.size(); q++) {
    PGresult* keep = nullptr;
    while (PGresult* r = PQgetResult(conn)) {
      if (keep) PQclear(keep);
      keep = r;
    }
    if (!keep) break;  // the connection is gone
    ExecStatusType st = PQresultStatus(keep);
    bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    if (q == cmds.size()) {
      last = keep;
    } else if (!ok && !failure) {
      failure = keep;
    } else {
      if (ok && cmds[q] == "BEGIN") s.inServerXact = true;
      PQclear(keep);
    }
  }
  while (PGresult* r = PQgetResult(conn)) {  // the sync
    bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
    PQclear(r);
    if (sync) break;
  }
  PQexitPipelineMode(conn);
  if (failure) {
    if (last) PQclear(last);
    if (commandFailed) *commandFailed = true;
    return failure;
  }
  return last;
}

// A statement with text parameters (nullptr for NULL); formats of 1 mark parameters given as bytes.
// The settings every connection of the driver runs with: times and texts as the driver
// reads them, whatever the server's own; a write to a row another user locks waits the
// session's retry period, then answers "locked" (a lock of a record never waits: it asks
// NOWAIT).
void SetLockWait(PgServer& s, int seconds) {
  std::string wait = std::to_string(std::max<int>(1, seconds) * 1000);
  const char* vals[] = {wait.c_str()};
  PQclear(PQexecParams(s.conn, "SELECT set_config('lock_timeout', $1, false)", 1, nullptr, vals, nullptr, nullptr, 0));
}
void SetUpServerSession(PgServer& s) {
  // The server's notices (a table dropped that was not there, and the like) are no output of
  // the program: libpq would write them to its standard error with the names they quote.
  PQsetNoticeProcessor(s.conn, [](void*, const char*) {}, nullptr);
  PQclear(PQexec(s.conn, "SET datestyle = 'ISO'; SET extra_float_digits = 3; SET intervalstyle = 'postgres'"));
  if (s.readOnly) PQclear(PQexec(s.conn, "SET default_transaction_read_only = on"));
  Session* ses = CurrentSessionRec();
  SetLockWait(s, ses ? ses->retry : 5);
}

// Whether the connection can take a statement. A connection that was cut (the server
// stopped or ended it) while none of its transactions ran is made again, with what libpq
// kept from the first connection; what ran in a transaction is lost with it, so inside
// one the connection stays cut and its statements fail until the transaction ends.
bool Alive(PgServer& s) {
  if (PQstatus(s.conn) == CONNECTION_OK) return true;
  if (s.inServerXact || !s.locks.empty()) return false;
  PQreset(s.conn);
  if (PQstatus(s.conn) != CONNECTION_OK) return false;
  s.prepared.clear();  // the server's prepared statements went with the old connection
  s.writeRun = 0;
  s.failed = false;
  SetUpServerSession(s);
  return true;
}

PGresult* Run(PgServer& s, const std::string& sql, const std::vector<const char*>& values,
              const std::vector<int>& lengths, const std::vector<int>& formats) {
  if (!Alive(s)) return nullptr;
  const int* l = lengths.empty() ? nullptr : lengths.data();
  const int* f = formats.empty() ? nullptr : formats.data();
  if (!s.pending.empty()) return RunPiped(s, sql, values, l, f);
  return PQexecParams(s.conn, sql.c_str(), int(values.size()), nullptr, values.data(), l, f, 0);
}

// The name of `sql` prepared on the connection, prepared now when it is not yet (null when the
// server refuses it, with its answer in `refused` when asked for).
static const std::string* Prepare(PgServer& s, const std::string& sql, int params = 0, PGresult** refused = nullptr) {
  auto it = s.prepared.find(sql);
  if (it == s.prepared.end()) {
    std::string name = "zqe_w" + std::to_string(s.prepared.size() + 1);
    PGresult* made = PQprepare(s.conn, name.c_str(), sql.c_str(), params, nullptr);
    const bool ok = made && PQresultStatus(made) == PGRES_COMMAND_OK;
    if (!ok) {
      if (refused)
        *refused = made;
      else
        PQclear(made);
      return nullptr;
    }
    PQclear(made);
    it = s.prepared.emplace(sql, name).first;
  }
  return &it->second;
}

void EndWriteRun(PgServer& s) {
  if (s.writeRun > 0) s.pending.push_back("RELEASE SAVEPOINT zqe_run");
  s.writeRun = 0;
}

// A statement through the pipeline, with a savepoint of its own before it when `savepoint`: one
// the server refuses undoes only itself, and the transaction it ran in goes on. The savepoints
// of the writes that went through stay open, each inside the one before, and are released
// together by releasing the first of them ("zqe_run"): with the next write once kWriteRun are
// open, before another savepoint of the connection, or with the transaction. So a write costs
// its savepoint and itself; the one refused is rolled back to its own savepoint, the most recent.
PGresult* RunSaved(PgServer& s, bool savepoint, const std::string& sql, const std::vector<const char*>& values,
                   const int* lengths, const int* formats, bool prepared) {
  if (!savepoint) return RunPiped(s, sql, values, lengths, formats, prepared);
  constexpr int kWriteRun = 32;
  if (s.writeRun >= kWriteRun) EndWriteRun(s);
  const char* own = s.writeRun == 0 ? "zqe_run" : "zqe_write";
  const std::string open = std::string("SAVEPOINT ") + own;
  // The commands a run sends are prepared once a connection (as its first write goes).
  if (s.writeRun == 0)
    for (const char* c : {"SAVEPOINT zqe_run", "SAVEPOINT zqe_write", "RELEASE SAVEPOINT zqe_run"}) Prepare(s, c);
  s.pending.push_back(open);
  bool commandFailed = false;
  PGresult* r = RunPiped(s, sql, values, lengths, formats, prepared, &commandFailed);
  ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
    ++s.writeRun;
    return r;
  }
  if (commandFailed || !r || PQstatus(s.conn) != CONNECTION_OK) {
    // The savepoint was not made (or went with the connection): nothing of this write is there
    // to undo, and what is open of the run is not known any more.
    s.writeRun = 0;
    return r;
  }
  PQclear(PQexec(s.conn, (std::string("ROLLBACK TO SAVEPOINT ") + own).c_str()));
  PQclear(PQexec(s.conn, (std::string("RELEASE SAVEPOINT ") + own).c_str()));
  return r;
}

// A write inside the server's transaction (every write is inside one): a savepoint around
// it, in the same round trip, so that a write the server refuses undoes only itself and the
// transaction goes on; a transaction of one statement alone needs none.
PGresult* RunWrite(PgServer& s, const std::string& sql, const std::vector<const char*>& values,
                   const std::vector<int>& lengths, const std::vector<int>& formats) {
  if (!Alive(s)) return nullptr;
  // Each statement text is prepared once per connection: the server parses and plans it once.
  PGresult* refused = nullptr;
  const std::string* name = Prepare(s, sql, int(values.size()), &refused);
  if (!name) return refused;
  const bool savepoint = !(s.statementXact && s.xactDepth == 1 && s.locks.empty());
  return RunSaved(s, savepoint, *name, values, lengths.empty() ? nullptr : lengths.data(),
                  formats.empty() ? nullptr : formats.data(), true);
}

// Ends the server's transaction: nothing to send when none reached it.
bool EndServerXact(PgServer& s, bool commit, PGresult** out) {
  if (!s.inServerXact) {
    s.pending.clear();
    s.writeRun = 0;
    return true;
  }
  if (!commit) s.pending.clear();  // savepoints of a transaction that goes
  s.inServerXact = false;
  s.writeRun = 0;  // the writes' savepoints end with it
  if (PQstatus(s.conn) != CONNECTION_OK) {
    // The transaction went with the connection: a commit fails, and is never sent to a
    // connection made again.
    s.pending.clear();
    if (out) *out = nullptr;
    return !commit;
  }
  PGresult* r = Run(s, commit ? "COMMIT" : "ROLLBACK");
  bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
  if (out)
    *out = r;
  else if (r)
    PQclear(r);
  return ok;
}

std::string ServerMessage(PgServer& s, const Res& r) {
  const char* m = r.r ? PQresultErrorMessage(r.r) : nullptr;
  std::string text = m && *m ? m : PQerrorMessage(s.conn);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The engine's code for a failed statement.
ZqeResult CodeOf(PgServer& s, const Res& r) {
  if (PQstatus(s.conn) != CONNECTION_OK) return ZQE_OPENFAILED;
  std::string st = r.state();
  if (st == "23505") return ZQE_KEYVIOL;
  if (st == "23502") return ZQE_REQUIRED;
  if (st == "55P03" || st == "40P01") return ZQE_LOCKED;
  if (st == "42P01") return ZQE_NOSUCHTABLE;
  if (st == "42P07") return ZQE_FILEEXISTS;
  if (st.size() == 5 && st.compare(0, 2, "22") == 0) return ZQE_INVALIDPARAM;
  if (st == "42501" || st == "25006") return ZQE_READONLYFIELD;
  return ZQE_WRITEFAILED;
}

namespace {
// The connection's name on the server, which other users' programs read in its activity: the
// program and the engine's user of the session, whatever role the connection logs in as (one
// role is often shared by all the users of a program). The server keeps printable ASCII there:
// other bytes, and the escape itself, go as "%XX"; the whole stays within the server's 63 bytes.
constexpr char kAppPrefix[] = "Vandrel (";
std::string ApplicationName(const std::string& userUtf8) {
  std::string out = kAppPrefix;
  for (unsigned char ch : userUtf8) {
    char piece[4] = {char(ch), 0, 0, 0};
    if (ch < 0x20 || ch > 0x7E || ch == '%' || ch == ')') std::snprintf(piece, sizeof piece, "%%%02X", ch);
    if (out.size() + std::strlen(piece) + 1 > 63) break;
    out += piece;
  }
  return out + ")";
}
// Why a connection was refused, whole within an error context's 127 characters: the server's
// reason without the client library's words about the connection ("connection to server on
// socket ... failed:") and the severity, after the host when both fit; a reason longer than
// that ends at its last whole word.
std::string ConnectFailureText(const std::string& host, const std::string& libpqMessage) {
  std::string reason = libpqMessage.substr(0, libpqMessage.find('\n'));
  const size_t failed = reason.find(" failed: ");
  if (reason.compare(0, 21, "connection to server ") == 0 && failed != std::string::npos)
    reason.erase(0, failed + 9);
  for (const char* severity : {"FATAL:  ", "ERROR:  "})
    if (reason.compare(0, std::strlen(severity), severity) == 0) reason.erase(0, std::strlen(severity));
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  constexpr size_t kRoom = 127;
  if (host.size() + 2 + reason.size() <= kRoom) return host + ": " + reason;
  if (reason.size() <= kRoom) return reason;
  const size_t space = reason.rfind(' ', kRoom - 3);
  return reason.substr(0, space == std::string::npos ? kRoom - 3 : space) + "...";
}

// The engine's user a connection's name gives (UTF-8), "" when the name is not the engine's.
std::string UserOfApplication(const std::string& app) {
  const size_t n = std::strlen(kAppPrefix);
  if (app.size() <= n || app.compare(0, n, kAppPrefix) != 0 || app.back() != ')') return "";
  std::string user;
  for (size_t i = n; i + 1 < app.size(); i++) {
    unsigned hex = 0;
    if (app[i] == '%' && i + 3 < app.size() && std::sscanf(app.c_str() + i + 1, "%2x", &hex) == 1) {
      user += char(hex);
      i += 2;
    } else {
      user += app[i];
    }
  }
  return user;
}
}  // namespace

std::string ParamText(const ZqeFieldDesc& d, const BYTE* values) {
  const char* v = reinterpret_cast<const char*>(values) + d.offset;
  size_t max = d.length ? std::min<size_t>(d.length, 128) : 128;
  return std::string(v, strnlen(v, max));
}

bool Command(PgServer& s, const std::string& sql) {
  Res r(Run(s, sql));
  return r.ok();
}

}  // namespace pg

using namespace pg;

namespace {

// The table part of a name: ":ALIAS:name" or "name".
std::string BareName(const char* name) {
  std::string n = name ? name : "";
  if (!n.empty() && n[0] == ':') {
    size_t close = n.find(':', 1);
    n = close == std::string::npos ? std::string() : n.substr(close + 1);
  }
  return n;
}


PgServer* ServerOf(Database& db) { return db.server.get(); }

}  // namespace


// ---- The driver ----------------------------------------------------------------------------

bool ServerMessagePending() { return !PendingMessage().empty(); }

std::string TakeServerMessage() {
  std::string& p = PendingMessage();
  if (p.empty()) return p;
  std::string text = std::move(p);
  p.clear();
  return text;
}

unsigned long long ServerRowsRead() { return RowsReadCounter(); }

unsigned long long ServerRowsHeldMost(bool restart) {
  long long most = restart ? gRowsHeldMost.exchange(gRowsHeld) : gRowsHeldMost.load();
  return most > 0 ? static_cast<unsigned long long>(most) : 0;
}

bool IsServerTablePath(const std::string& path) { return path.compare(0, 7, "\x01PGSQL\x01") == 0; }

std::string ServerTablePath(DWORD db, const std::string& name) {
  return "\x01PGSQL\x01" + std::to_string(db) + "\x01" + BareName(name.c_str());
}

bool SplitServerTablePath(const std::string& path, DWORD& db, std::string& name) {
  if (!IsServerTablePath(path)) return false;
  size_t at = path.find('\x01', 7);
  if (at == std::string::npos) return false;
  db = DWORD(std::strtoul(path.c_str() + 7, nullptr, 10));
  name = path.substr(at + 1);
  return true;
}

ZqeResult OpenServerTableAt(const std::string& path, bool readOnly, std::shared_ptr<Table>& out) {
  DWORD h = 0;
  std::string name;
  if (!SplitServerTablePath(path, h, name)) return ZQE_INVALIDPARAM;
  Database* db = GetDb(h);
  if (!db || !db->server) return ZQE_INVALIDHNDL;
  return OpenServerTable(*db, name.c_str(), readOnly, out);
}

DWORD ServerDatabaseOf(const std::string& alias) {
  for (auto& [h, db] : S().dbs)
    if (db && db->server && db->session == S().currentSession &&
        strcasecmp(db->server->alias.c_str(), alias.c_str()) == 0)
      return h;
  return 0;
}

size_t TableOffTheServer(const std::vector<std::string>& paths) {
  DWORD first = 0;
  std::string name;
  for (size_t i = 0; i < paths.size(); i++) {
    DWORD h = 0;
    if (!SplitServerTablePath(paths[i], h, name)) h = 0;
    if (i == 0) first = h;
    if (h != first) return i;
  }
  return paths.size();
}

ZqeResult ExposeServerTable(sqlite3* db, const std::shared_ptr<Table>& t, const std::string& name, size_t k,
                            std::vector<std::vector<sqlite3_value*>>* sink) {
  if (!t || !t->server) return ZQE_INVALIDPARAM;
  std::string module = "zqe_pg_" + std::to_string(k);
  if (sqlite3_create_module_v2(db, module.c_str(), &kExposedModule, new Exposed{t, sink},
                               [](void* p) { delete static_cast<Exposed*>(p); }) != SQLITE_OK)
    return ZQE_NOMEMORY;
  int rc;
  if (!Exec(db, "CREATE VIRTUAL TABLE " + name + " USING " + Quote(module), &rc)) return MapSqlite(rc);
  return ZQE_OK;
}

bool NamesLocalTable(const char* name) {
  if (!name) return false;
  if (strncasecmp(name, ":PRIV:", 6) == 0) return true;
  return name[0] == '\\' || name[0] == '/' ||
         (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' && (name[2] == '\\' || name[2] == '/'));
}

bool IsServerDriver(const char* type) { return type && strcasecmp(type, "PGSQL") == 0; }

void ServerDriverDesc(ZqeDriverDesc& d) {
  std::memset(&d, 0, sizeof d);
  CopyText(d.type, "PGSQL", sizeof d.type);
  CopyText(d.text, "PostgreSQL server", sizeof d.text);
  CopyText(d.dbType, "PGSQL", sizeof d.dbType);
  d.category = 1;
  // A database of its own on a server shared by its users, written in the server's
  // transactions, its tables made and deleted through the driver; a login, and no SQL of
  // the engine's sent through yet.
  d.trueDb = 1;
  d.multiUser = d.readWrite = d.transactions = 1;
  d.login = 1;
  d.createTable = d.deleteTable = 1;
}

std::vector<std::pair<std::string, std::string>> ServerDefaultParams() {
  return {{"SERVER NAME", "localhost"}, {"PORT", "5432"},          {"DATABASE NAME", ""}, {"USER NAME", ""},
          {"SSL MODE", "prefer"},       {"OPEN MODE", "READ/WRITE"}, {"SCHEMA", "public"},  {"LANGDRIVER", ""},
          {"SQLQRYMODE", ""}};
}

bool IsServerDatabase(const Database& db) { return db.server != nullptr; }
bool IsServerTable(const Table& t) { return t.server != nullptr; }

void TakeServerNumbers(Table& t, BYTE* rec) {
  if (!t.server) return;
  for (auto& [i, n] : t.server->newNumbers) {
    const ZqeFieldDesc& d = t.fields[i].desc;
    if (d.type != ZQE_FLD_LONG) continue;
    LONG v = LONG(n);
    std::memcpy(rec + d.offset, &v, 4);
    rec[d.nullOffset] = 0;
  }
  t.server->newNumbers.clear();
}

void ServerRetryChanged(DWORD session, WORD seconds) {
  for (auto& [h, d] : S().dbs)
    if (d->session == session && d->server && PQstatus(d->server->conn) == CONNECTION_OK)
      SetLockWait(*d->server, seconds);
}

std::string ServerSetting(DWORD dbh, const char* name) {
  auto it = S().dbs.find(dbh);
  if (it == S().dbs.end() || !it->second->server) return "";
  const char* vals[] = {name};
  Res r(PQexecParams(it->second->server->conn, "SELECT current_setting($1)", 1, nullptr, vals, nullptr, nullptr, 0));
  return r.status() == PGRES_TUPLES_OK && PQntuples(r.r) == 1 ? PQgetvalue(r.r, 0, 0) : "";
}

ZqeResult OpenServerDatabase(const char* alias, const char* password, WORD count, const ZqeFieldDesc* descs,
                             const void* values, Database& db, std::string& context) {
  auto params = ServerDefaultParams();
  auto set = [&](const std::string& name, const std::string& value) {
    for (auto& p : params)
      if (strcasecmp(p.first.c_str(), name.c_str()) == 0) {
        p.second = value;
        return;
      }
  };
  // The alias's own parameters in the configuration, then the caller's.
  std::string type, path;
  std::vector<std::pair<std::string, std::string>> stored;
  if (alias && *alias && ResolveAlias(alias, type, path) &&
      NodeValues((std::string("DATABASES\\") + alias + "\\DB OPEN").c_str(), stored))
    for (auto& p : stored) set(p.first, vrplat::OemToUtf8(p.second.c_str()));
  if (count > 40 || (count && (!descs || !values))) return ZQE_INVALIDPARAM;
  for (WORD i = 0; i < count; i++) {
    ZqeFieldDesc d;
    std::memcpy(&d, descs + i, sizeof d);
    d.name[31] = 0;
    if (d.offset > 40 * 128) return ZQE_INVALIDPARAM;
    set(d.name, vrplat::OemToUtf8(ParamText(d, static_cast<const BYTE*>(values)).c_str()));
  }
  auto get = [&](const char* name) {
    for (auto& p : params)
      if (p.first == name) return p.second;
    return std::string();
  };
  auto s = std::make_shared<PgServer>();
  s->alias = alias ? alias : "";
  s->host = get("SERVER NAME");
  s->schema = get("SCHEMA").empty() ? "public" : get("SCHEMA");
  std::string mode = get("OPEN MODE");
  s->readOnly = strcasecmp(mode.c_str(), "READ ONLY") == 0;
  std::string queries = get("SQLQRYMODE");
  if (!queries.empty() && strcasecmp(queries.c_str(), "SERVER") != 0 && strcasecmp(queries.c_str(), "LOCAL") != 0) {
    context = "SQLQRYMODE: " + queries;
    return ZQE_INVALIDPARAM;
  }
  s->localQueries = strcasecmp(queries.c_str(), "LOCAL") == 0;
  s->langDriver = get("LANGDRIVER");
  if (!s->langDriver.empty() && !FindDriver(s->langDriver.c_str())) {
    context = "LANGDRIVER: " + s->langDriver;
    return ZQE_LDNOTFOUND;
  }
  std::string port = get("PORT"), dbname = get("DATABASE NAME"), user = get("USER NAME"), ssl = get("SSL MODE");
  if (ssl.empty()) ssl = "prefer";
  // The password goes to libpq from a buffer that is wiped as soon as the connection is made.
  char pass[128] = "";
  if (password) std::snprintf(pass, sizeof pass, "%s", vrplat::OemToUtf8(password).c_str());
  const char* keys[] = {"host", "port", "dbname", "user", "password", "sslmode", "application_name",
                        "connect_timeout", "client_encoding", nullptr};
  const std::string app = ApplicationName(HostUserName());
  const char* vals[] = {s->host.c_str(),
                        port.c_str(),
                        dbname.empty() ? nullptr : dbname.c_str(),
                        user.empty() ? nullptr : user.c_str(),
                        pass[0] ? pass : nullptr,
                        ssl.c_str(),
                        app.c_str(),
                        "10",
                        "UTF8",
                        nullptr};
  s->conn = PQconnectdbParams(keys, vals, 0);
  sodium_memzero(pass, sizeof pass);
  if (!s->conn) return ZQE_NOMEMORY;
  if (PQstatus(s->conn) != CONNECTION_OK) {
    const std::string msg = PQerrorMessage(s->conn);
    context = ConnectFailureText(s->host, msg);
    bool login = PQconnectionNeedsPassword(s->conn) || PQconnectionUsedPassword(s->conn) ||
                 msg.find("password") != std::string::npos;
    return login ? ZqeResult(ZQE_INVALIDPASSWORD) : ZqeResult(ZQE_OPENFAILED);
  }
  SetUpServerSession(*s);
  db.server = s;
  db.type = "PGSQL";
  db.dir.clear();
  return ZQE_OK;
}

ZqeResult ServerTableList(Database& db, const char* wild, std::vector<std::vector<BYTE>>& recs) {
  PgServer& s = *ServerOf(db);
  Res r(Run(s,
            "SELECT table_name FROM information_schema.tables WHERE table_schema = $1 AND table_type IN ('BASE "
            "TABLE', 'VIEW') ORDER BY table_name",
            {s.schema.c_str()}));
  if (!r.ok()) return CodeOf(s, r);
  std::string pattern = wild && *wild && std::strcmp(wild, "*.DB") != 0 ? wild : "*";
  for (int i = 0; i < PQntuples(r.r); i++) {
    std::string ansi = vrplat::Utf8ToAnsi(PQgetvalue(r.r, i, 0));
    if (ansi.size() > 260 || !WildMatch(pattern.c_str(), ansi.c_str())) continue;
    ZqeTableListRec rec;
    std::memset(&rec, 0, sizeof rec);
    CopyText(rec.name, ansi, sizeof rec.name);
    CopyText(rec.type, "PGSQL", sizeof rec.type);
    recs.emplace_back(sizeof rec);
    std::memcpy(recs.back().data(), &rec, sizeof rec);
  }
  return ZQE_OK;
}

namespace {

// The description of a server table, read from the server's catalogue.
ZqeResult DescribeTable(PgServer& s, PgTable& pt, Table& t) {
  std::string reg = QuoteId(s.conn, s.schema) + "." + QuoteId(s.conn, pt.name);
  Res r(Run(s,
            "SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attidentity <> '', "
            "coalesce(col_description(a.attrelid, a.attnum), ''), "
            "coalesce((SELECT true FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary "
            "AND i.indnkeyatts = 1 AND i.indkey[0] = a.attnum), false), a.atttypid::regtype::text "
            "FROM pg_attribute a WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped "
            "ORDER BY a.attnum",
            {reg.c_str()}));
  if (!r.ok()) return CodeOf(s, r);
  if (PQntuples(r.r) == 0) return ZQE_NOSUCHTABLE;
  pt.qualified = reg;
  std::string keyColumn;
  for (int i = 0; i < PQntuples(r.r); i++) {
    std::string name = PQgetvalue(r.r, i, 0), type = PQgetvalue(r.r, i, 1);
    bool identity = PQgetvalue(r.r, i, 2)[0] == 't';
    bool key = PQgetvalue(r.r, i, 4)[0] == 't';
    std::string base = PQgetvalue(r.r, i, 5);
    // The driver's own identity column of the tables it creates is no field.
    if (name == "zqe_row") {
      keyColumn = name;
      continue;
    }
    if (key && (base == "integer" || base == "bigint" || base == "smallint") && keyColumn.empty()) keyColumn = name;
    PgColumn c;
    c.name = name;
    c.quoted = QuoteId(s.conn, name);
    Field f;
    f.desc.fieldNum = WORD(t.fields.size() + 1);
    std::string ansi = vrplat::Utf8ToAnsi(name.c_str());
    if (ansi.size() > 31) ansi.resize(31);
    std::memcpy(f.desc.name, ansi.c_str(), ansi.size() + 1);
    f.nameUtf8 = vrplat::AnsiToUtf8(f.desc.name);
    MapServerType(type, PQgetvalue(r.r, i, 3), identity, f.desc, c);
    t.fields.push_back(f);
    pt.cols.push_back(c);
  }
  if (t.fields.empty() || t.fields.size() > 255) return ZQE_NOTATABLE;
  pt.keyColumn = keyColumn;
  if (!keyColumn.empty()) {
    pt.rowidExpr = QuoteId(s.conn, keyColumn) + "::int8";
    pt.rowidWhere = QuoteId(s.conn, keyColumn) + " = $1::int8";
  } else {
    // The row's place: read only, since an update moves it.
    pt.ctid = true;
    pt.rowidExpr = "(((ctid::text::point)[0]::int8 << 16) | (ctid::text::point)[1]::int8)";
    pt.rowidWhere = "ctid = format('(%s,%s)', $1::int8 >> 16, $1::int8 & 65535)::tid";
  }
  pt.select = pt.rowidExpr;
  for (auto& c : pt.cols) pt.select += ", " + c.readExpr;
  return ZQE_OK;
}

// ---- Indexes ---------------------------------------------------------------------------------

// The server's name of an engine index of a table: the table's name (cut at a character's
// end to leave room) and the index's number.
std::string ServerIndexName(const std::string& table, WORD id) {
  size_t n = std::min<size_t>(table.size(), 40);
  while (n && n < table.size() && (static_cast<unsigned char>(table[n]) & 0xC0) == 0x80) n--;
  return table.substr(0, n) + "_zqe_" + std::to_string(id);
}

// Makes the server's indexes of an engine index: one on the keys its walks are read in
// (the identity last), and for a unique index one on the values themselves, where blanks
// repeat as the engine lets them. The first carries the engine's description of the index.
ZqeResult MakeServerIndex(PgServer& s, const PgTable& pt, Index& ix) {
  const Table& t = *pt.owner;
  std::string name = ServerIndexName(pt.name, ix.id);
  std::string schema = QuoteId(s.conn, s.schema);
  std::string walk, values, fields, desc;
  for (size_t k = 0; k < ix.fields.size(); k++) {
    const Field& f = t.fields[size_t(ix.fields[k])];
    const PgColumn& c = pt.cols[size_t(ix.fields[k])];
    const char* dir = ix.desc[k] ? " DESC" : "";
    std::string present = KeyPresent(f, c), key = KeyOf(f, c), value = KeyValue(f, c);
    if (ix.caseInsensitive && CompareKind(f, c) == 't') {
      value = "lower(" + value + ")";
      present = "(" + value + " IS NOT NULL)";
      key = "coalesce(" + value + ", ''::text)";
    }
    walk += (k ? ", " : "") + present + dir + ", " + key + dir;
    values += (k ? ", " : "") + value + dir;
    fields += (k ? "," : "") + std::to_string(ix.fields[k] + 1);
    desc += ix.desc[k] ? '1' : '0';
  }
  walk += ", (" + pt.rowidExpr + ")";
  std::string flags = std::string(ix.primary ? "p" : "") + (ix.unique ? "u" : "") + (ix.caseInsensitive ? "c" : "");
  std::string about = "zqe:index:" + std::to_string(ix.id) + ":" + (flags.empty() ? "-" : flags) + ":" + fields + ":" +
                      desc + ":" + vrplat::AnsiToUtf8(ix.name.c_str());
  char* literal = PQescapeLiteral(s.conn, about.c_str(), about.size());
  if (!literal) return ZQE_INVALIDPARAM;
  std::string quotedAbout = literal;
  PQfreemem(literal);
  std::vector<std::string> sql = {"CREATE INDEX " + QuoteId(s.conn, name) + " ON " + pt.qualified + " (" + walk + ")",
                                  "COMMENT ON INDEX " + schema + "." + QuoteId(s.conn, name) + " IS " + quotedAbout};
  if (ix.unique) {
    sql.push_back("CREATE UNIQUE INDEX " + QuoteId(s.conn, name + "_key") + " ON " + pt.qualified + " (" + values + ")");
    sql.push_back("COMMENT ON INDEX " + schema + "." + QuoteId(s.conn, name + "_key") + " IS 'zqe:key'");
  }
  for (auto& q : sql) {
    Res r(Run(s, q));
    if (!r.ok()) {
      PendingMessage() = s.host + ": " + ServerMessage(s, r);
      return CodeOf(s, r);
    }
  }
  ix.sqlName = name;
  return ZQE_OK;
}

// The indexes of a server table the engine can walk: those it made, by the description they
// carry, and others' indexes on plain fields (the identity's column left out of their keys).
ZqeResult ReadServerIndexes(PgServer& s, const PgTable& pt, Table& t) {
  std::string reg = pt.qualified;
  Res r(Run(s,
            "SELECT c.relname, i.indisunique, i.indisprimary, coalesce(obj_description(i.indexrelid, 'pg_class'), ''), "
            "i.indexprs IS NOT NULL OR i.indpred IS NOT NULL, "
            "(SELECT string_agg(coalesce(a.attname, ''), E'\\x01' ORDER BY k.o) FROM unnest(i.indkey::int2[]) "
            "WITH ORDINALITY k(n, o) LEFT JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.n "
            "WHERE k.o <= i.indnkeyatts), i.indoption::text "
            "FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid WHERE i.indrelid = to_regclass($1) "
            "ORDER BY c.relname",
            {reg.c_str()}));
  if (!r.ok()) return CodeOf(s, r);
  std::vector<Index> others;
  WORD nextId = 1;
  for (int row = 0; row < PQntuples(r.r); row++) {
    std::string rel = PQgetvalue(r.r, row, 0), about = PQgetvalue(r.r, row, 3);
    Index ix;
    ix.sqlName = rel;
    if (about.compare(0, 10, "zqe:index:") == 0) {
      // "zqe:index:<id>:<flags>:<fields>:<directions>:<name>"
      std::vector<std::string> part;
      size_t at = 10;
      for (int k = 0; k < 4; k++) {
        size_t colon = about.find(':', at);
        if (colon == std::string::npos) break;
        part.push_back(about.substr(at, colon - at));
        at = colon + 1;
      }
      if (part.size() != 4) continue;
      ix.id = WORD(std::atoi(part[0].c_str()));
      ix.primary = part[1].find('p') != std::string::npos;
      ix.unique = ix.primary || part[1].find('u') != std::string::npos;
      ix.caseInsensitive = part[1].find('c') != std::string::npos;
      ix.name = ix.primary ? "" : vrplat::Utf8ToAnsi(about.c_str() + at);
      bool ok = true;
      for (const char* p = part[2].c_str(); *p && ok;) {
        char* e = nullptr;
        long v = std::strtol(p, &e, 10);
        ok = e != p && v >= 1 && size_t(v) <= t.fields.size() && !IsBlobType(t.fields[size_t(v - 1)].desc.type);
        if (ok) ix.fields.push_back(int(v - 1));
        p = e && *e == ',' ? e + 1 : e;
      }
      if (!ok || ix.fields.empty() || ix.fields.size() > 16 || part[3].size() != ix.fields.size()) continue;
      for (char d : part[3]) ix.desc.push_back(d == '1');
      ix.descending = std::all_of(ix.desc.begin(), ix.desc.end(), [](bool d) { return d; });
      if (ix.primary && t.hasPrimary) continue;
      t.hasPrimary = t.hasPrimary || ix.primary;
      nextId = std::max<WORD>(nextId, WORD(ix.id + 1));
      t.indexes.push_back(ix);
      continue;
    }
    if (about == "zqe:key" || PQgetvalue(r.r, row, 4)[0] == 't') continue;
    // Another maker's index on plain columns.
    std::vector<std::string> names;
    std::string all = PQgetvalue(r.r, row, 5);
    for (size_t at = 0;;) {
      size_t sep = all.find('\x01', at);
      names.push_back(all.substr(at, sep == std::string::npos ? std::string::npos : sep - at));
      if (sep == std::string::npos) break;
      at = sep + 1;
    }
    std::vector<int> options;
    for (const char* p = PQgetvalue(r.r, row, 6); *p;) {
      char* e = nullptr;
      long v = std::strtol(p, &e, 10);
      if (e == p) break;
      options.push_back(int(v));
      p = e;
    }
    if (!names.empty() && names.back() == pt.keyColumn) names.pop_back();  // the identity's column: the walk's end
    bool ok = !names.empty() && names.size() <= 16;
    for (size_t k = 0; k < names.size() && ok; k++) {
      auto f = std::find_if(pt.cols.begin(), pt.cols.end(), [&](const PgColumn& c) { return c.name == names[k]; });
      ok = f != pt.cols.end() && !IsBlobType(t.fields[size_t(f - pt.cols.begin())].desc.type);
      if (ok) ix.fields.push_back(int(f - pt.cols.begin()));
      ix.desc.push_back(k < options.size() && (options[k] & 1));
    }
    if (!ok) continue;
    ix.unique = PQgetvalue(r.r, row, 1)[0] == 't';
    bool leading = true;
    for (size_t k = 0; k < ix.fields.size(); k++) leading = leading && ix.fields[k] == int(k) && !ix.desc[k];
    ix.primary = PQgetvalue(r.r, row, 2)[0] == 't' && leading;
    ix.name = ix.primary ? "" : vrplat::Utf8ToAnsi(rel.c_str());
    others.push_back(ix);
  }
  for (Index& ix : others) {
    if (ix.primary && t.hasPrimary) ix.primary = false, ix.name = vrplat::Utf8ToAnsi(ix.sqlName.c_str());
    t.hasPrimary = t.hasPrimary || ix.primary;
    ix.id = ix.primary ? 0 : nextId++;
    t.indexes.push_back(ix);
  }
  std::stable_sort(t.indexes.begin(), t.indexes.end(), [](const Index& a, const Index& b) {
    return a.primary != b.primary ? a.primary : a.id < b.id;
  });
  return ZQE_OK;
}

}  // namespace

ZqeResult AddServerIndex(Table& t, Index& ix) {
  PgTable& pt = *t.server;
  PgServer& s = *pt.server;
  if (s.readOnly) return ZQE_READONLYFIELD;
  bool own = s.xactDepth == 0;
  if (!Command(s, own ? "BEGIN" : "SAVEPOINT zqe_index")) return ZQE_OPENFAILED;
  ZqeResult r = MakeServerIndex(s, pt, ix);
  if (r) {
    Command(s, own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT zqe_index");
    return r;
  }
  Res done(Run(s, own ? "COMMIT" : "RELEASE SAVEPOINT zqe_index"));
  return done.ok() ? ZqeResult(ZQE_OK) : CodeOf(s, done);
}

ZqeResult DeleteServerIndex(Table& t, size_t x) {
  PgTable& pt = *t.server;
  PgServer& s = *pt.server;
  if (s.readOnly) return ZQE_READONLYFIELD;
  const Index& ix = t.indexes[x];
  std::string schema = QuoteId(s.conn, s.schema) + ".";
  // The companion of the values goes with it: an index of that name that the engine made for
  // it, never another maker's. One that is a constraint's is refused by the server.
  std::string sql = "DROP INDEX " + schema + QuoteId(s.conn, ix.sqlName);
  std::string companion = schema + QuoteId(s.conn, ix.sqlName + "_key");
  Res about(Run(s, "SELECT obj_description(to_regclass($1), 'pg_class') = 'zqe:key'", {companion.c_str()}));
  if (about.ok() && PQntuples(about.r) == 1 && PQgetvalue(about.r, 0, 0)[0] == 't') sql += ", " + companion;
  Res r(Run(s, sql));
  if (!r.ok()) {
    PendingMessage() = s.host + ": " + ServerMessage(s, r);
    return CodeOf(s, r);
  }
  return ZQE_OK;
}

ZqeResult OpenServerTable(Database& db, const char* name, bool readOnly, std::shared_ptr<Table>& out) {
  PgServer* sp = ServerOf(db);
  if (!sp) return ZQE_INVALIDHNDL;
  std::string bare = BareName(name);
  if (bare.empty() || HasControlChar(bare)) return ZQE_INVALIDPARAM;
  std::string utf8 = vrplat::AnsiToUtf8(bare.c_str());
  auto it = sp->tables.find(utf8);
  if (it != sp->tables.end())
    if (auto t = it->second.lock()) {
      out = t;
      return ZQE_OK;
    }
  auto t = std::make_shared<Table>();
  t->server = std::make_shared<PgTable>();
  PgTable& pt = *t->server;
  pt.server = db.server;
  pt.owner = t.get();
  pt.name = utf8;
  t->tableType = "PGSQL";
  t->path = "";
  if (ZqeResult r = DescribeTable(*sp, pt, *t)) return r;
  if (ZqeResult r = ReadServerIndexes(*sp, pt, *t)) return r;
  t->writable = !sp->readOnly && !readOnly && !pt.ctid;
  t->langDriver = sp->langDriver.empty() ? std::string(kAnsiDriver) : sp->langDriver;
  t->ld = FindDriver(t->langDriver.c_str());
  if (!LayoutTable(*t)) return ZQE_NOTATABLE;
  if (sqlite3_open_v2(":memory:", &t->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    return ZQE_NOMEMORY;
  SetupConnection(t->db);
  if (sqlite3_create_module_v2(t->db, "zqe_pgsql", &kModule, &pt, nullptr) != SQLITE_OK ||
      !Exec(t->db, "CREATE VIRTUAL TABLE records USING zqe_pgsql"))
    return ZQE_NOTATABLE;
  // The description the engine's other parts read: a server table has no checks, rules
  // or passwords of the engine's own (the server keeps its own).
  Exec(t->db,
       "CREATE TABLE zqe_table(key TEXT PRIMARY KEY, value);"
       "INSERT INTO zqe_table VALUES ('type', 'PGSQL');");
  std::string cols, vals;
  for (size_t i = 0; i < t->fields.size(); i++) {
    cols += (i ? ", " : "") + Quote(t->fields[i].nameUtf8);
    vals += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  t->insertSql = "INSERT INTO records(" + cols + ") VALUES (" + vals + ")";
  t->rowSql = "SELECT " + SelectList(*t) + " FROM records WHERE rowid = ?1";
  sp->tables[utf8] = t;
  out = std::move(t);
  return ZQE_OK;
}

ZqeResult CreateServerTable(Database& db, WORD overwrite, const ZqeCreateBlock* block) {
  PgServer* sp = ServerOf(db);
  if (!sp || !block) return ZQE_INVALIDPARAM;
  if (sp->readOnly) return ZQE_READONLYFIELD;
  if (block->fieldCount == 0 || block->fieldCount > 255 || !block->fields) return ZQE_INVALIDPARAM;
  std::string bare = BareName(block->tableName);
  size_t dot = bare.rfind('.');
  if (dot != std::string::npos && strcasecmp(bare.c_str() + dot, ".DB") == 0) bare.resize(dot);
  if (bare.empty() || HasControlChar(bare)) return ZQE_INVALIDPARAM;
  std::string utf8 = vrplat::AnsiToUtf8(bare.c_str());
  auto open = sp->tables.find(utf8);
  if (open != sp->tables.end() && !open->second.expired()) return ZQE_TABLEINUSE;
  std::string table = QuoteId(sp->conn, sp->schema) + "." + QuoteId(sp->conn, utf8);
  std::string sql = "CREATE TABLE " + table + " (zqe_row bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
  std::vector<std::string> comments;
  std::vector<std::string> names;
  for (WORD i = 0; i < block->fieldCount; i++) {
    ZqeFieldDesc d;
    std::memcpy(&d, block->fields + i, sizeof d);
    d.name[31] = 0;
    std::string name = vrplat::AnsiToUtf8(d.name);
    if (name.empty() || HasControlChar(name) || strcasecmp(name.c_str(), "zqe_row") == 0) return ZQE_INVALIDPARAM;
    for (auto& n : names)
      if (strcasecmp(n.c_str(), name.c_str()) == 0) return ZQE_INVALIDPARAM;
    names.push_back(name);
    std::string comment, type = ServerTypeOf(d, comment);
    if (type.empty()) return ZQE_BADFIELDTYPE;
    sql += ", " + QuoteId(sp->conn, name) + " " + type;
    // The server refuses bytes longer than the field too, from whichever program.
    if (d.type == ZQE_FLD_BYTES || d.type == ZQE_FLD_VARBYTES)
      sql += " CHECK (octet_length(" + QuoteId(sp->conn, name) + ") <= " + std::to_string(d.units1) + ")";
    if (!comment.empty())
      comments.push_back("COMMENT ON COLUMN " + table + "." + QuoteId(sp->conn, name) + " IS '" + comment + "'");
  }
  sql += ")";
  // One transaction (or a savepoint of the one that runs): the old table goes only when the
  // new one is made.
  bool own = sp->xactDepth == 0;
  if (!Command(*sp, own ? "BEGIN" : "SAVEPOINT zqe_create")) return ZQE_OPENFAILED;
  auto fail = [&](const Res& r) {
    ZqeResult code = CodeOf(*sp, r);
    Command(*sp, own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT zqe_create");
    return code;
  };
  if (overwrite) {
    Res drop(Run(*sp, "DROP TABLE IF EXISTS " + table));
    if (!drop.ok()) return fail(drop);
  }
  Res made(Run(*sp, sql));
  if (!made.ok()) return fail(made);
  for (auto& c : comments) {
    Res r(Run(*sp, c));
    if (!r.ok()) return fail(r);
  }
  // The block's indexes, on the fields as the server now describes them.
  if (block->indexCount && block->indexes) {
    Table made;
    PgTable pt;
    pt.owner = &made;
    pt.name = utf8;
    auto undo = [&](ZqeResult code) {
      Command(*sp, own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT zqe_create");
      return code;
    };
    if (ZqeResult r = DescribeTable(*sp, pt, made)) return undo(r);
    WORD nextId = 1;
    for (WORD x = 0; x < block->indexCount; x++) {
      ZqeIndexDesc d;
      std::memcpy(&d, block->indexes + x, sizeof d);
      d.name[260] = 0;
      d.tagName[31] = 0;
      Index ix;
      if (ZqeResult r = IndexFromDesc(made, d, ix)) return undo(r);
      for (const Index& o : made.indexes)
        if (!ix.primary && strcasecmp(o.name.c_str(), ix.name.c_str()) == 0) return undo(ZQE_INDEXEXISTS);
      ix.id = ix.primary ? 0 : nextId++;
      if (ZqeResult r = MakeServerIndex(*sp, pt, ix)) return undo(r);
      made.hasPrimary = made.hasPrimary || ix.primary;
      made.indexes.push_back(ix);
    }
  }
  Res done(Run(*sp, own ? "COMMIT" : "RELEASE SAVEPOINT zqe_create"));
  return done.ok() ? ZqeResult(ZQE_OK) : CodeOf(*sp, done);
}

ZqeResult CreateFilledServerTable(Database& db, const ZqeCreateBlock& block,
                                  const std::function<ZqeResult(const std::shared_ptr<Table>&)>& fill) {
  PgServer* sp = ServerOf(db);
  if (!sp) return ZQE_INVALIDHNDL;
  if (sp->readOnly) return ZQE_READONLYFIELD;
  const bool own = sp->xactDepth == 0;
  if (own) {
    sp->pending.push_back("BEGIN");
    sp->statementXact = false;
  } else {
    // The records written inside have savepoints of their own, which go with this one.
    EndWriteRun(*sp);
    sp->pending.push_back("SAVEPOINT zqe_filled");
  }
  sp->xactDepth++;
  ZqeResult r = CreateServerTable(db, 1, &block);
  std::shared_ptr<Table> t;
  if (!r) r = OpenServerTable(db, block.tableName, false, t);
  if (!r) r = fill(t);
  // Numbers given from here on come after those the records brought.
  for (size_t i = 0; !r && i < t->fields.size(); i++) {
    if (t->fields[i].desc.subType != ZQE_SUB_AUTOINC) continue;
    const PgColumn& c = t->server->cols[i];
    Res n(Run(*sp,
              "SELECT setval(pg_get_serial_sequence($1, $2), coalesce((SELECT max(" + c.quoted + ") FROM " +
                  t->server->qualified + "), 0) + 1, false)",
              {t->server->qualified.c_str(), c.name.c_str()}));
    if (!n.ok()) r = CodeOf(*sp, n);
  }
  if (t) sp->tables.erase(t->server->name);  // a table that did not stay is not kept either
  t.reset();
  sp->xactDepth--;
  if (own) {
    PGresult* out = nullptr;
    const bool ended = EndServerXact(*sp, r == ZQE_OK, &out);
    Res end(out);
    if (!r && !ended) r = CodeOf(*sp, end);
  } else if (r) {
    Command(*sp, "ROLLBACK TO SAVEPOINT zqe_filled");
    Command(*sp, "RELEASE SAVEPOINT zqe_filled");
  } else if (!Command(*sp, "RELEASE SAVEPOINT zqe_filled")) {
    r = ZQE_WRITEFAILED;
  }
  if (!own) sp->writeRun = 0;
  return r;
}

ZqeResult CountServerRecords(Table& t, DWORD* count) {
  if (!t.server || !count) return ZQE_INVALIDPARAM;
  PgServer& s = *t.server->server;
  Res r(Run(s, "SELECT count(*) FROM " + t.server->qualified));
  if (r.status() != PGRES_TUPLES_OK || PQntuples(r.r) != 1) {
    PendingMessage() = s.host + ": " + ServerMessage(s, r);
    return CodeOf(s, r);
  }
  const unsigned long long n = std::strtoull(PQgetvalue(r.r, 0, 0), nullptr, 10);
  *count = n > 0xFFFFFFFFull ? 0xFFFFFFFFu : DWORD(n);
  return ZQE_OK;
}

ZqeResult DeleteServerTable(Database& db, const char* name) {
  PgServer* sp = ServerOf(db);
  if (!sp) return ZQE_INVALIDPARAM;
  std::string utf8 = vrplat::AnsiToUtf8(BareName(name).c_str());
  if (utf8.empty()) return ZQE_INVALIDPARAM;
  auto open = sp->tables.find(utf8);
  if (open != sp->tables.end() && !open->second.expired()) return ZQE_TABLEINUSE;
  Res r(Run(*sp, "DROP TABLE " + QuoteId(sp->conn, sp->schema) + "." + QuoteId(sp->conn, utf8)));
  return r.ok() ? ZqeResult(ZQE_OK) : CodeOf(*sp, r);
}

std::vector<std::shared_ptr<Table>> OpenServerTables(Database& db) {
  std::vector<std::shared_ptr<Table>> out;
  if (PgServer* s = ServerOf(db))
    for (auto& e : s->tables)
      if (auto t = e.second.lock()) out.push_back(t);
  return out;
}

namespace {

void AfterUnlock(PgServer& s);

// The user a lock holder query found: the engine's user of that session when the session is
// the engine's, else the role it logged in as; "" when none was found.
std::string HolderOf(const Res& who) {
  if (who.status() != PGRES_TUPLES_OK || PQntuples(who.r) != 1) return "";
  std::string user = UserOfApplication(PQgetvalue(who.r, 0, 1));
  if (user.empty()) user = PQgetvalue(who.r, 0, 0);
  return vrplat::Utf8ToAnsi(user.c_str());
}

// The user of another session that holds locks on the table (its row locks, or with `anyLock`
// any lock but a plain read's), in the ANSI set: the engine's user of that session when the
// session is the engine's, else the role it logged in as.
std::string LockHolder(PgServer& s, const PgTable& pt, bool anyLock) {
  std::string sql =
      "SELECT a.usename, a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE "
      "l.locktype = 'relation' AND l.relation = to_regclass($1) AND l.granted AND l.pid <> pg_backend_pid() AND ";
  sql += anyLock ? "l.mode <> 'AccessShareLock'" : "l.mode IN ('RowShareLock', 'RowExclusiveLock')";
  Res who(Run(s, sql + " ORDER BY a.xact_start LIMIT 1", {pt.qualified.c_str()}));
  return HolderOf(who);
}

// The row lock's mark: a shared advisory lock of the transaction, keyed by the table and the
// row, taken by the statement that locks the row. A lock taken in a savepoint is the
// savepoint's own and the row does not name its transaction; the mark names the session.
// $1 is the row id, $2 the table; the keys are 32-bit integers of the same bits.
const char kRowMark[] =
    "pg_try_advisory_xact_lock_shared((to_regclass($2)::oid::int8 - CASE WHEN to_regclass($2)::oid::int8 > "
    "2147483647 THEN 4294967296 ELSE 0 END)::int4, (($1::int8 & 4294967295) - CASE WHEN ($1::int8 & 4294967295) > "
    "2147483647 THEN 4294967296 ELSE 0 END)::int4)";

// The user of the session that holds the row's lock: the engine's session that marked it, else
// the session whose transaction the row names as its locker; without either (a row shared by
// several lockers) the table's row-lock holder answers.
std::string RowHolder(PgServer& s, const PgTable& pt, const std::string& id) {
  const std::string who =
      "SELECT a.usename, a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE "
      "l.granted AND l.pid <> pg_backend_pid() AND ";
  Res marked(Run(s,
                 who + "l.locktype = 'advisory' AND l.objsubid = 2 AND l.classid = to_regclass($2)::oid AND "
                       "l.objid = ($1::int8 & 4294967295)::oid AND l.database = (SELECT oid FROM pg_database WHERE "
                       "datname = current_database()) LIMIT 1",
                 {id.c_str(), pt.qualified.c_str()}));
  std::string user = HolderOf(marked);
  if (!user.empty()) return user;
  Res locker(Run(s,
                 who + "l.locktype = 'transactionid' AND l.mode = 'ExclusiveLock' AND l.transactionid = (SELECT xmax "
                       "FROM " + pt.qualified + " WHERE " + pt.rowidWhere + ") LIMIT 1",
                 {id.c_str()}));
  user = HolderOf(locker);
  return user.empty() ? LockHolder(s, pt, false) : user;
}

// Opens the locks' transaction for the first lock the connection holds (or joins the one
// that runs); `undo` gives it up again when that first lock is not had.
struct LockXact {
  PgServer& s;
  bool counted = false, opened = false;
  explicit LockXact(PgServer& srv) : s(srv) {
    if (!s.locks.empty()) return;
    if (s.xactDepth == 0) {
      s.pending.push_back("BEGIN");
      opened = true;
    }
    s.statementXact = false;
    s.xactDepth++;
    counted = true;
  }
  void Undo() {
    if (!counted || !s.locks.empty()) return;
    s.xactDepth--;
    if (opened) EndServerXact(s, false);
  }
};

}  // namespace

ZqeResult LockServerTable(Cursor& c, WORD kind, std::string& holder) {
  PgTable& pt = *c.table->server;
  PgServer& s = *pt.server;
  // A read lock lets others read and read-lock; a write lock lets them read only; an
  // exclusive lock lets them do nothing.
  const char* mode = kind == ZQE_TLOCK_READ ? "SHARE" : kind == ZQE_TLOCK_WRITE ? "EXCLUSIVE" : "ACCESS EXCLUSIVE";
  LockXact x(s);
  s.pending.push_back("SAVEPOINT zqe_lock");
  Res r(Run(s, "LOCK TABLE " + pt.qualified + " IN " + mode + " MODE NOWAIT"));
  if (r.status() == PGRES_COMMAND_OK) {
    s.pending.push_back("RELEASE SAVEPOINT zqe_lock");
    s.locks.push_back({&c, &pt, 0, kind});
    return ZQE_OK;
  }
  ZqeResult code = CodeOf(s, r);
  std::string message = s.host + ": " + ServerMessage(s, r);
  Command(s, "ROLLBACK TO SAVEPOINT zqe_lock");
  Command(s, "RELEASE SAVEPOINT zqe_lock");
  if (code == ZQE_LOCKED)
    holder = LockHolder(s, pt, true);
  else
    PendingMessage() = message;
  x.Undo();
  return code;
}

ZqeResult UnlockServerTable(Cursor& c, WORD kind, bool all) {
  if (!all && kind == 0) return ZQE_OK;
  PgServer& s = *c.table->server->server;
  bool found = false;
  for (auto it = s.locks.begin(); it != s.locks.end();) {
    if (it->cursor == &c && it->rowid == 0 && (all || (!found && it->tableKind == kind))) {
      it = s.locks.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  if (found) AfterUnlock(s);
  return found || all ? ZqeResult(ZQE_OK) : ZqeResult(ZQE_NOTLOCKED);
}

bool ServerRecordHeld(const Cursor& c, sqlite3_int64 rowid) {
  const PgTable& pt = *c.table->server;
  for (auto& l : pt.server->locks)
    if (l.table == &pt && l.rowid == rowid) return true;
  return false;
}

ZqeResult LockServerRecord(Cursor& c, sqlite3_int64 rowid, std::string& holder) {
  PgTable& pt = *c.table->server;
  PgServer& s = *pt.server;
  if (rowid <= 0) return ZQE_INVALIDPARAM;
  for (auto& l : s.locks)
    if (l.table == &pt && l.rowid == rowid) return ZQE_LOCKEDSESSION;
  LockXact x(s);
  auto undo = [&] { x.Undo(); };
  // A failed attempt must not end the transaction: it runs inside a savepoint.
  s.pending.push_back("SAVEPOINT zqe_lock");
  std::string id = std::to_string(rowid);
  Res r(Run(s, std::string("SELECT ") + kRowMark + " FROM " + pt.qualified + " WHERE " + pt.rowidWhere + " FOR UPDATE NOWAIT",
            {id.c_str(), pt.qualified.c_str()}));
  if (r.status() == PGRES_TUPLES_OK) {
    s.pending.push_back("RELEASE SAVEPOINT zqe_lock");
    if (PQntuples(r.r) == 0) {
      undo();
      return ZQE_DELETED;
    }
    s.locks.push_back({&c, &pt, rowid});
    return ZQE_OK;
  }
  ZqeResult code = CodeOf(s, r);
  std::string message = s.host + ": " + ServerMessage(s, r);
  Command(s, "ROLLBACK TO SAVEPOINT zqe_lock");
  Command(s, "RELEASE SAVEPOINT zqe_lock");
  if (code == ZQE_LOCKED) {
    holder = RowHolder(s, pt, id);
  } else {
    PendingMessage() = message;
  }
  undo();
  return code;
}

namespace {
// Ends the locks' transaction when the last lock goes.
void AfterUnlock(PgServer& s) {
  if (!s.locks.empty() || s.xactDepth == 0) return;
  if (--s.xactDepth == 0) EndServerXact(s, true);
}
}  // namespace

void UnlockServerRecord(Cursor& c, sqlite3_int64 rowid) {
  PgServer& s = *c.table->server->server;
  size_t before = s.locks.size();
  s.locks.erase(std::remove_if(s.locks.begin(), s.locks.end(),
                               [&](const PgServer::RowLock& l) { return l.cursor == &c && l.rowid == rowid; }),
                s.locks.end());
  if (s.locks.size() != before) AfterUnlock(s);
}

void ReleaseServerLocks(Cursor& c, bool recordsOnly) {
  PgServer& s = *c.table->server->server;
  size_t before = s.locks.size();
  s.locks.erase(std::remove_if(s.locks.begin(), s.locks.end(),
                               [&](const PgServer::RowLock& l) {
                                 return l.cursor == &c && (!recordsOnly || l.rowid != 0);
                               }),
                s.locks.end());
  if (s.locks.size() != before) AfterUnlock(s);
}

}  // namespace zqe
