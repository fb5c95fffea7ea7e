// Sessions (private directory, retry period, user name), standard databases (a folder
// and its table files), the lists of drivers, databases and field types, and callbacks.
#define _FILE_OFFSET_BITS 64  // folders and files with 64-bit inode numbers and sizes
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "config.h"
#include "core.h"
#include "lock.h"
#include "pgsql.h"
#include "vrplat/hostpath.h"
#include "win32/textconv.h"

using namespace zqe;

// An unset USER and an empty one are treated alike, so the result is never an empty string.
std::string zqe::HostUserName() {
  const char* u = std::getenv("USER");
  return u && *u ? u : "user";
}

// Cuts the text to size - 1 bytes and terminates it: a 40-byte text in a 32-byte field keeps 31
// bytes and the zero. The size must be at least 1, because size - 1 would wrap for 0 and the limit
// would vanish. Bytes after the terminator are left as they were, so code that builds records
// clears them first.
void zqe::CopyText(char* dest, const std::string& text, size_t size) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(dest, text.data(), n);
  dest[n] = 0;
}

// Matches the whole text, not a part of it, by recursion over both strings. With "*.DB" and "a.db"
// the star takes "a", then ".DB" matches ".db" because case is ignored. A '?' needs one character
// to stand for, so "a?" does not match "a".
bool zqe::WildMatch(const char* p, const char* s) {
  if (!*p) return !*s;
  // The star first tries to match nothing; if the rest then fails, it takes one character and
  // stays in the pattern. The test of *s ends this at the end of the text.
  if (*p == '*') return WildMatch(p + 1, s) || (*s && WildMatch(p, s + 1));
  if (!*s) return false;
  // The casts matter for bytes above 0x7F: toupper is undefined for negative values other than
  // EOF, and a plain char may be negative.
  if (*p != '?' && std::toupper((unsigned char)*p) != std::toupper((unsigned char)*s)) return false;
  return WildMatch(p + 1, s + 1);
}

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder. A path that can't be
// examined answers false, just like one that is missing.
bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The new session becomes the current one at once, so databases opened and settings made next
// belong to it without a call of ZqeSelectSession. A null name is kept as an empty one.
ZQEAPI ZqeNewSession(const char* name, hZqeSes* ses) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!ses) return Report(ZQE_INVALIDPARAM, "");
  DWORD h = NewHandle();
  S().sessions[h] = std::make_unique<Session>();
  S().sessions[h]->name = name ? name : "";
  S().currentSession = h;
  *ses = h;
  return Report(ZQE_OK, "");
}

// An unknown handle is refused before anything changes, so the session that was current stays
// current.
ZQEAPI ZqeSelectSession(hZqeSes ses) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!S().sessions.count(ses)) return Report(ZQE_INVALIDHNDL, "");
  S().currentSession = ses;
  return Report(ZQE_OK, "");
}

// Succeeds with handle 0 when no session is current, as after ZqeCloseSession has closed the last
// one.
ZQEAPI ZqeGetCurrentSession(hZqeSes* ses) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!ses) return Report(ZQE_INVALIDPARAM, "");
  *ses = S().currentSession;
  return Report(ZQE_OK, "");
}

// Closing a session closes its cursors and databases.
ZQEAPI ZqeCloseSession(hZqeSes ses) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!S().sessions.count(ses)) return Report(ZQE_INVALIDHNDL, "");
  // Cursors go first, while the session's databases are still in the map. The handle is copied and
  // the iterator moved on before the call, since closing the cursor may take out the entry that
  // the iterator stood on.
  for (auto it = S().cursors.begin(); it != S().cursors.end();) {
    if (it->second->session == ses) {
      hZqeCur h = it->first;
      ++it;
      ZqeCloseCursor(&h);
    } else {
      ++it;
    }
  }
  // erase returns the entry after the erased one, so the loop never steps on from an iterator that
  // is no longer valid.
  for (auto it = S().dbs.begin(); it != S().dbs.end();)
    it = it->second->session == ses ? S().dbs.erase(it) : std::next(it);
  // From here on the session record no longer exists; the cleanup calls that follow get the handle
  // only and can't rely on finding the record.
  S().sessions.erase(ses);
  DropSessionState(ses);
  DropSessionLocks(ses);
  LeavePrivateDir(ses);
  // Closing a session that isn't current leaves the choice alone. Otherwise the first remaining
  // session takes over, or 0 when none is left, and operations that need a current session then
  // answer ZQE_INVALIDHNDL.
  if (S().currentSession == ses) S().currentSession = S().sessions.empty() ? 0 : S().sessions.begin()->first;
  return Report(ZQE_OK, "");
}

// The session's private directory: temporary tables and answers go there.
ZQEAPI ZqeSetPrivateDir(const char* dir) {
  LOCKED_STATE;
  NEED_STARTED;
  Session* s = CurrentSessionRec();
  if (!s) return Report(ZQE_INVALIDHNDL, "");
  // A null or empty name gives the directory back: the claim is released and the session is left
  // without a private directory, which counts as success.
  if (!dir || !*dir) {
    LeavePrivateDir(S().currentSession);
    s->privateDir.clear();
    return Report(ZQE_OK, "");
  }
  // The path is converted into a local, so a bad name or a refused claim leaves the session's
  // directory as it was. Errors carry the caller's spelling of the path, not the host's.
  std::string host;
  if (!vrplat::HostPathOf(dir, host) || !IsDir(host)) return Report(ZQE_OPENFAILED, dir);
  // Another process's private directory stays its own; the session keeps the one it had.
  if (ZqeResult r = ClaimPrivateDir(S().currentSession, host)) return Report(r, dir);
  s->privateDir = host;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSetRetryPeriod(WORD seconds) {
  LOCKED_STATE;
  NEED_STARTED;
  Session* s = CurrentSessionRec();
  if (!s) return Report(ZQE_INVALIDHNDL, "");
  // The period is kept in the session's record and also passed on for server connections; a change
  // to one without the other would leave the two with different periods.
  s->retry = seconds;
  ServerRetryChanged(S().currentSession, seconds);
  return Report(ZQE_OK, "");
}

// The caller's buffer must have room for 32 bytes: up to 31 bytes of the name, converted to the
// ANSI code page, and the terminator.
ZQEAPI ZqeGetNetUserName(char* name) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!name) return Report(ZQE_INVALIDPARAM, "");
  CopyText(name, vrplat::Utf8ToAnsi(HostUserName().c_str()), 32);
  return Report(ZQE_OK, "");
}

// ---- Databases -------------------------------------------------------------------------------

// A standard database is a folder: the name given, or the current folder when none is.
ZQEAPI ZqeOpenDatabase(const char* name, const char* type, WORD openMode, WORD shareMode, const char* password,
                       WORD paramCount, const ZqeFieldDesc* params, const void* values, hZqeDb* db) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!db) return Report(ZQE_INVALIDPARAM, "");
  *db = 0;
  // The record stays in this local until all checks have passed. An early return destroys it, uses
  // up no handle and leaves the caller's handle at the 0 already stored.
  auto d = std::make_unique<Database>();
  std::string aliasType, aliasPath;
  // Aliases are looked up before the name is tried as a path, so an alias hides a folder of the
  // same name.
  bool aliased = name && *name && ResolveAlias(name, aliasType, aliasPath);
  // A type given by the caller outranks the type of the alias. A server alias opened with no type
  // connects to the server, but the same alias opened as "STANDARD" passes this test by and is
  // refused below with ZQE_NOTBUILT.
  if (IsServerDriver(type) || (aliased && (!type || !*type) && IsServerDriver(aliasType.c_str()))) {
    // A server alias: its connection, with the parameters and password given.
    std::string context;
    ZqeResult r = OpenServerDatabase(name, password, paramCount, params, values, *d, context);
    // The error names what the connection attempt put in context, and falls back to the database
    // name when that is empty.
    if (r) return Report(r, context.empty() ? std::string(name ? name : "") : context);
    d->session = S().currentSession;
    d->openMode = openMode;
    d->shareMode = shareMode;
    DWORD h = NewHandle();
    S().dbs[h] = std::move(d);
    *db = h;
    return Report(ZQE_OK, "");
  }
  // Beyond this line the type is null, empty or "STANDARD", so what follows only has to find a
  // folder.
  if (type && *type && strcasecmp(type, "STANDARD") != 0) return Report(ZQE_NOTBUILT, type);  // other server drivers
  // An alias without a type counts as a standard one.
  if (aliased) {
    // An alias of the configuration: its folder, for a standard one.
    if (!aliasType.empty() && strcasecmp(aliasType.c_str(), "STANDARD") != 0) return Report(ZQE_NOTBUILT, name);
    if (!vrplat::HostPathOf(aliasPath.c_str(), d->dir)) return Report(ZQE_OPENFAILED, name);
  } else if (!name || !*name) {
    char cwd[4096];
    // getcwd fails when the path does not fit the buffer, so a very long current folder is an
    // error and not a cut path.
    if (!getcwd(cwd, sizeof cwd)) return Report(ZQE_OPENFAILED, "");
    d->dir = cwd;
  } else if (!vrplat::HostPathOf(name, d->dir)) {
    return Report(ZQE_OPENFAILED, name);
  }
  // One check for all three sources of the folder: alias, current folder and given path. A path
  // that converts well may still name a file or nothing at all.
  if (!IsDir(d->dir)) return Report(ZQE_OPENFAILED, name ? name : "");
  d->session = S().currentSession;
  d->openMode = openMode;
  d->shareMode = shareMode;
  DWORD h = NewHandle();
  S().dbs[h] = std::move(d);
  // Runs after the database is in the map, so that the new entry is there to be counted;
  // ZqeCloseDatabase likewise calls it only after the entry has been erased.
  SyncDirUsers();  // other users see this session in the folder
  *db = h;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCloseDatabase(hZqeDb* db) {
  LOCKED_STATE;
  NEED_STARTED;
  // erase returns the number of entries removed, so it serves as the handle check too: 0 means an
  // unknown handle, and the caller's variable then keeps its value.
  if (!db || !S().dbs.erase(*db)) return Report(ZQE_INVALIDHNDL, "");
  SyncDirUsers();
  *db = 0;
  return Report(ZQE_OK, "");
}

// The buffer must hold 261 bytes: a path of up to 260 and the terminator. The stored host path is
// turned back into its DOS form for the caller.
ZQEAPI ZqeGetDirectory(hZqeDb dbh, WORD, char* dir) {
  LOCKED_STATE;
  NEED_STARTED;
  Database* db = GetDb(dbh);
  if (!db) return Report(ZQE_INVALIDHNDL, "");
  if (!dir) return Report(ZQE_INVALIDPARAM, "");
  CopyText(dir, vrplat::DosPathOf(db->dir), 261);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSetDirectory(hZqeDb dbh, const char* dir) {
  LOCKED_STATE;
  NEED_STARTED;
  Database* db = GetDb(dbh);
  if (!db) return Report(ZQE_INVALIDHNDL, "");
  // A local again, so a name that can't be converted or is not a folder leaves the database where
  // it was.
  std::string host;
  if (!dir || !vrplat::HostPathOf(dir, host) || !IsDir(host)) return Report(ZQE_OPENFAILED, dir ? dir : "");
  db->dir = host;
  return Report(ZQE_OK, "");
}

// The table files of the database's folder, matching a wildcard ("*.DB" when none).
ZQEAPI ZqeOpenTableList(hZqeDb dbh, WORD, WORD, const char* wild, hZqeCur* list) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  *list = 0;
  // The macro also brings db into scope for the rest of the function. The caller's list handle is
  // already 0 if it returns early.
  NEED_DATABASE(dbh);
  // For a server the wildcard is passed on as it came; the default "*.DB" further down applies to
  // folders only.
  if (IsServerDatabase(*db)) {
    std::vector<std::vector<BYTE>> recs;
    if (ZqeResult r = ServerTableList(*db, wild, recs)) return Report(r, "");
    return Report(MakeListCursor(sizeof(ZqeTableListRec), std::move(recs), list), "");
  }
  std::string pattern = wild && *wild ? wild : "*.DB";
  DIR* d = opendir(db->dir.c_str());
  if (!d) return Report(ZQE_OPENFAILED, "");
  // All names are read and the folder is closed before any table is opened.
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  // readdir promises no order, so the names are sorted, ignoring case, to give the list a stable
  // one.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
  std::vector<std::vector<BYTE>> recs;
  for (auto& n : names) {
    std::string ansi = vrplat::Utf8ToAnsi(n.c_str());
    // Overlong names are left out and not cut, as a cut name would point to another file or to
    // none. A '?' is reserved as a wildcard in DOS names, so a converted name that contains one
    // could not be used to open the file.
    if (ansi.size() > 260 || ansi.find('?') != std::string::npos) continue;
    if (!WildMatch(pattern.c_str(), ansi.c_str())) continue;
    std::string full = db->dir + "/" + n;
    struct stat st;
    // Folders, devices and entries that vanished since the folder was read drop out here, before
    // the costlier attempt to load them.
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Each file that passed the filters is loaded, both to prove that it is a table and to learn
    // its type, so a broad wildcard on a large folder costs a load per match.
    std::shared_ptr<Table> t;
    if (LoadTable(full, true, t) != ZQE_OK) continue;  // only tables are listed
    ZqeTableListRec r;
    std::memset(&r, 0, sizeof r);
    // The extension keeps its dot and the name keeps its extension: "orders.db" gives the name
    // "orders.db" and the extension ".db". Without a dot the extension is empty.
    size_t dot = ansi.find_last_of('.');
    CopyText(r.name, ansi, sizeof r.name);
    CopyText(r.ext, dot == std::string::npos ? "" : ansi.substr(dot), sizeof r.ext);
    CopyText(r.type, t->tableType, sizeof r.type);
    time_t mt = st.st_mtime;
    struct tm tmv;
    localtime_r(&mt, &tmv);
    LONG date = 0, tm = 0;
    // struct tm counts months from 0 and years from 1900, hence the additions. Seconds are passed
    // as milliseconds: 45 becomes 45000, and even a leap second's 60000 fits the 16-bit WORD.
    ZqeDateEncode(WORD(tmv.tm_mon + 1), WORD(tmv.tm_mday), SHORT(tmv.tm_year + 1900), &date);
    ZqeTimeEncode(WORD(tmv.tm_hour), WORD(tmv.tm_min), WORD(tmv.tm_sec * 1000), &tm);
    r.date = date;
    r.time = tm;
    r.size = DWORD(st.st_size);
    // List cursors take their rows as raw bytes, so each row must have exactly the size given to
    // MakeListCursor.
    recs.emplace_back(sizeof r);
    std::memcpy(recs.back().data(), &r, sizeof r);
  }
  return Report(MakeListCursor(sizeof(ZqeTableListRec), std::move(recs), list), "");
}

// The answer doesn't depend on the database or the object name, and neither is checked. The buffer
// must hold 32 bytes.
ZQEAPI ZqeGetLdName(hZqeDb, const char*, char* name) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!name) return Report(ZQE_INVALIDPARAM, "");
  CopyText(name, kAnsiDriver, 32);  // standard databases keep the tables' own drivers
  return Report(ZQE_OK, "");
}

// ---- Drivers -------------------------------------------------------------------------------

ZQEAPI ZqeOpenDriverList(hZqeCur* list) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  // Two zeroed rows of 32 bytes, the same width that MakeListCursor is given below. The copied
  // lengths include the terminators: 8 + 1 for "STANDARD" and 5 + 1 for "PGSQL".
  std::vector<std::vector<BYTE>> recs(2, std::vector<BYTE>(32, 0));
  std::memcpy(recs[0].data(), "STANDARD", 9);
  std::memcpy(recs[1].data(), "PGSQL", 6);
  return Report(MakeListCursor(32, std::move(recs), list), "");
}

// "STANDARD" and "VANDREL" are two names of the native driver and get the same description, with
// "STANDARD" as its type. The record is built in a local, so the caller's stays untouched when the
// call fails.
ZQEAPI ZqeGetDriverDesc(const char* driverType, ZqeDriverDesc* desc) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!desc || !driverType) return Report(ZQE_INVALIDPARAM, "");
  if (IsServerDriver(driverType)) {
    ZqeDriverDesc d;
    ServerDriverDesc(d);
    std::memcpy(desc, &d, sizeof d);
    return Report(ZQE_OK, "");
  }
  if (strcasecmp(driverType, "STANDARD") != 0 && strcasecmp(driverType, "VANDREL") != 0)
    return Report(ZQE_NOTBUILT, driverType);
  ZqeDriverDesc d;
  // Capabilities that are not set below stay 0, which tells the caller that the driver lacks them.
  std::memset(&d, 0, sizeof d);
  CopyText(d.type, "STANDARD", sizeof d.type);
  CopyText(d.text, "Native tables", sizeof d.text);
  CopyText(d.dbType, "STANDARD", sizeof d.dbType);
  // Tables are files of a folder, shared between processes through their locks, written in
  // transactions, reached by SQL too, with a master and auxiliary passwords; no login.
  d.multiUser = d.readWrite = d.transactions = d.passThruSql = 1;
  d.createTable = d.deleteTable = d.multiPasswords = 1;
  std::memcpy(desc, &d, sizeof d);
  return Report(ZQE_OK, "");
}

// Nothing is loaded: the call only confirms that the name is one of the built-in drivers. A null
// name is answered like an unknown driver.
ZQEAPI ZqeLoadDriver(const char* driverType) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!driverType || (strcasecmp(driverType, "STANDARD") != 0 && strcasecmp(driverType, "VANDREL") != 0 &&
                      !IsServerDriver(driverType)))
    return Report(ZQE_NOTBUILT, driverType ? driverType : "");
  return Report(ZQE_OK, "");
}

// The configured databases: the aliases of the configuration (texts in the OEM code page,
// as the configuration keeps them).
ZQEAPI ZqeOpenDatabaseList(hZqeCur* list) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  std::vector<std::vector<BYTE>> recs;
  for (const std::string& name : AliasNames()) {
    std::string type, path;
    // An alias that is listed but can't be resolved is left out; it doesn't make the whole list
    // fail.
    if (!ResolveAlias(name.c_str(), type, path)) continue;
    ZqeDbDesc d;
    std::memset(&d, 0, sizeof d);
    CopyText(d.name, name, sizeof d.name);
    CopyText(d.phyName, vrplat::AnsiToOem(path.c_str()), sizeof d.phyName);
    // An alias without a type is shown as "STANDARD", in line with how ZqeOpenDatabase treats it.
    CopyText(d.dbType, type.empty() ? "STANDARD" : type, sizeof d.dbType);
    recs.emplace_back(sizeof d);
    std::memcpy(recs.back().data(), &d, sizeof d);
  }
  return Report(MakeListCursor(sizeof(ZqeDbDesc), std::move(recs), list), "");
}

namespace {

// The operations are not told how large the caller's arrays are, so these limits are part of the
// contract: a caller that passes arrays without asking for the count first needs 40 descriptors
// and 40 * 128 = 5120 bytes of values.
constexpr size_t kMaxParams = 40;
constexpr size_t kParamSlot = 128;  // bytes of the value block per parameter
// One byte less than a slot, so that a full-length text still ends in a zero.
constexpr size_t kParamMaxText = 127;

// A driver type or alias name usable as one node name of the configuration.
bool ValidNodeName(const char* name) { return name && *name && strnlen(name, 32) <= 31 && !std::strchr(name, '\\'); }

// The configuration node of a driver type: the native driver answers to "STANDARD" too.
// Empty when the configuration names no such driver.
std::string DriverNode(const char* type) {
  // "STANDARD" is looked up as "DRIVERS\VANDREL"; other names are used as given. The type must not
  // be null, which CheckOptParamArgs has made sure of for both callers.
  std::string node = strcasecmp(type, "STANDARD") == 0 ? std::string("VANDREL") : std::string(type);
  std::vector<std::pair<std::string, std::string>> values;
  // The values read here are dropped; the call only tells whether the node exists.
  if (!NodeValues(("DRIVERS\\" + node).c_str(), values)) return "";
  return "DRIVERS\\" + node;
}

// Writes the values of the node's DB OPEN child (none when it has no such child) as
// parameter descriptors and 128-byte value slots.
ZqeResult GiveParamList(const std::vector<std::pair<std::string, std::string>>& params, WORD* count,
                        ZqeFieldDesc* descs, BYTE* values);
ZqeResult GiveOptParams(const std::string& node, WORD* count, ZqeFieldDesc* descs, BYTE* values) {
  std::vector<std::pair<std::string, std::string>> params;
  // Clearing drops whatever a failed read may have left, so a node without this child gives
  // success with a count of 0.
  if (!NodeValues((node + "\\DB OPEN").c_str(), params)) params.clear();
  return GiveParamList(params, count, descs, values);
}

// Writes parameters as descriptors and value slots.
ZqeResult GiveParamList(const std::vector<std::pair<std::string, std::string>>& params, WORD* count,
                        ZqeFieldDesc* descs, BYTE* values) {
  // Parameters after the fortieth are neither written nor counted.
  size_t n = std::min(params.size(), kMaxParams);
  // Without descriptors the loop is skipped and only the count is answered, so a caller can ask
  // for the count, allocate, and call again. CheckOptParamArgs guarantees that values is present
  // whenever descs is.
  for (size_t i = 0; i < n && descs; i++) {
    ZqeFieldDesc d;
    std::memset(&d, 0, sizeof d);
    d.fieldNum = WORD(i + 1);
    CopyText(d.name, params[i].first, sizeof d.name);
    d.type = ZQE_FLD_ALPHA;
    d.units1 = SHORT(kParamMaxText);
    // Offsets are relative to the start of the value block: the third parameter (i = 2) gets field
    // number 3 and offset 256. The largest, 39 * 128 = 4992, fits a WORD easily.
    d.offset = WORD(i * kParamSlot);
    d.length = WORD(kParamSlot);
    std::memcpy(&descs[i], &d, sizeof d);
    BYTE* slot = values + i * kParamSlot;
    // The slot is cleared first, so the bytes after a short text are zero and a text cut to 127
    // bytes is still terminated.
    std::memset(slot, 0, kParamSlot);
    std::memcpy(slot, params[i].second.data(), std::min(params[i].second.size(), kParamMaxText));
  }
  *count = WORD(n);
  return Report(ZQE_OK, "");
}

// The checks both operations share; ZQE_OK when the arguments can be used.
ZqeResult CheckOptParamArgs(WORD kind, const char* name, WORD* count, ZqeFieldDesc* descs, BYTE* values) {
  if (!count) return ZQE_INVALIDPARAM;
  *count = 0;
  // Both arrays or neither: one alone would have the writer use a null pointer or leave
  // descriptors without values. The count is already 0 here, so each later refusal leaves it so.
  if ((!descs) != (!values)) return ZQE_INVALIDPARAM;
  if (!ValidNodeName(name)) return ZQE_INVALIDPARAM;
  if (kind != ZQE_OPTPARAM_DBOPEN) return ZQE_NOTSUPPORTED;
  return ZQE_OK;
}

}  // namespace

ZQEAPI ZqeGetDriverOptParams(WORD kind, const char* driverType, WORD* count, ZqeFieldDesc* descs, BYTE* values) {
  LOCKED_STATE;
  NEED_STARTED;
  ZqeResult rc = CheckOptParamArgs(kind, driverType, count, descs, values);
  // CheckOptParamArgs only returns its code, so it is reported here. The Give functions report for
  // themselves and their result is passed straight on.
  if (rc != ZQE_OK) return Report(rc, driverType ? driverType : "");
  std::string node = DriverNode(driverType);
  // The server driver's own parameters when the configuration names none for it.
  if (node.empty() && IsServerDriver(driverType)) return GiveParamList(ServerDefaultParams(), count, descs, values);
  if (node.empty()) return Report(ZQE_OBJNOTFOUND, driverType);
  return GiveOptParams(node, count, descs, values);
}

ZQEAPI ZqeGetDatabaseOptParams(WORD kind, const char* dbName, WORD* count, ZqeFieldDesc* descs, BYTE* values) {
  LOCKED_STATE;
  NEED_STARTED;
  ZqeResult rc = CheckOptParamArgs(kind, dbName, count, descs, values);
  if (rc != ZQE_OK) return Report(rc, dbName ? dbName : "");
  std::string type, path;
  // Only whether the alias resolves matters; its type and path are not used. The name has passed
  // ValidNodeName, so it holds no backslash and can't reach deeper than one node below DATABASES.
  // An alias wins over a driver type of the same name.
  if (ResolveAlias(dbName, type, path)) return GiveOptParams(std::string("DATABASES\\") + dbName, count, descs, values);
  // Callers that create tables ask with a driver type for its parameters.
  std::string node = DriverNode(dbName);
  if (node.empty() && IsServerDriver(dbName)) return GiveParamList(ServerDefaultParams(), count, descs, values);
  if (node.empty()) return Report(ZQE_OBJNOTFOUND, dbName);
  return GiveOptParams(node, count, descs, values);
}

namespace {

// The driver's table types: the native driver answers to "STANDARD" with the dBASE tables it
// also opens; "VANDREL" and "DBASE" each with their own. Empty for any other driver.
std::vector<const char*> TableTypesOf(const char* driverType) {
  // A null type gives the empty list too, so callers may treat empty as "not a driver with
  // tables". The pointers are to string literals and stay valid after the return.
  if (!driverType) return {};
  if (strcasecmp(driverType, "STANDARD") == 0) return {"VANDREL", "DBASE"};
  if (strcasecmp(driverType, "VANDREL") == 0) return {"VANDREL"};
  if (strcasecmp(driverType, "DBASE") == 0) return {"DBASE"};
  return {};
}
// Null counts as not dBASE, so optional names can be passed on unchecked.
bool IsDbase(const char* type) { return type && strcasecmp(type, "DBASE") == 0; }

}  // namespace

ZQEAPI ZqeOpenTableTypesList(const char* driverType, hZqeCur* list) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list || !driverType) return Report(ZQE_INVALIDPARAM, "");
  const std::vector<const char*> types = TableTypesOf(driverType);
  if (types.empty()) return Report(ZQE_NOTBUILT, driverType);
  std::vector<std::vector<BYTE>> recs;
  // Ids are positions in this answer and not fixed numbers of the types: "STANDARD" lists DBASE as
  // 2, while "DBASE" asked alone lists it as 1.
  WORD id = 1;
  for (const char* type : types) {
    ZqeTableTypeRec r;
    std::memset(&r, 0, sizeof r);
    r.id = id++;
    CopyText(r.name, type, sizeof r.name);
    const bool dbase = IsDbase(type);
    CopyText(r.text, dbase ? "dBASE tables" : "Native tables", sizeof r.text);
    CopyText(r.format, dbase ? "DBF" : kFormat, sizeof r.format);
    r.readWrite = r.create = r.restructure = r.indexing = 1;
    // Validity checks, passwords, referential integrity and primary keys are the native
    // tables' alone.
    r.valChecks = r.security = r.refIntegrity = r.primaryKey = dbase ? 0 : 1;
    hZqeCur fields = 0;
    DWORD count = 0;
    // The number of field types is taken from the list operation itself, so it follows that
    // function's tables: 8 for dBASE and 18 for native. The call enters LOCKED_STATE a second time
    // on the same thread, so the macro has to allow nesting. If the list can't be opened the count
    // stays 0.
    if (ZqeOpenFieldTypesList(type, type, &fields) == ZQE_OK) {
      ZqeGetRecordCount(fields, &count);
      ZqeCloseCursor(&fields);
    }
    r.fieldTypes = WORD(count);
    r.maxRecSize = 0xFFFF;  // the record buffer's length is a 16-bit number
    r.maxFields = dbase ? 255 : 1024;
    recs.emplace_back(sizeof r);
    std::memcpy(recs.back().data(), &r, sizeof r);
  }
  return Report(MakeListCursor(sizeof(ZqeTableTypeRec), std::move(recs), list), "");
}

ZQEAPI ZqeOpenIndexTypesList(const char* driverType, hZqeCur* list) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list || !driverType) return Report(ZQE_INVALIDPARAM, "");
  const std::vector<const char*> types = TableTypesOf(driverType);
  if (types.empty()) return Report(ZQE_NOTBUILT, driverType);
  // The rows below are filled by position, so the order of these nine flags must match them.
  // "PRIMARY" with 1, 1, 1, 0, 0, 1, 0, 0, 0 reads as composite, primary, unique and maintained.
  struct Row {
    const char* name;
    const char* text;
    const char* format;
    WORD composite, primary, unique, keyDescending, fieldDescending, maintained, subset, keyExpression,
        caseInsensitive;
  };
  static const Row native[] = {
      {"PRIMARY", "Primary key", "PRIMARY", 1, 1, 1, 0, 0, 1, 0, 0, 0},
      {"SECONDARY", "Secondary index", "SECONDARY", 1, 0, 1, 1, 1, 1, 0, 0, 1},
  };
  static const Row dbase[] = {
      {"MDX", "Production index tag", "MDX", 0, 0, 1, 1, 0, 1, 1, 1, 0},
      {"NDX", "Single index file", "NDX", 0, 0, 1, 0, 0, 0, 0, 1, 0},
  };
  std::vector<std::vector<BYTE>> recs;
  WORD id = 1;
  for (const char* type : types) {
    // The chosen rows are copied to a temporary vector, which the range-for keeps alive for the
    // whole loop; the two arrays may thus differ in length. Ids run on across types: for
    // "STANDARD", MDX is 3 and NDX is 4.
    for (const Row& row : IsDbase(type) ? std::vector<Row>(std::begin(dbase), std::end(dbase))
                                        : std::vector<Row>(std::begin(native), std::end(native))) {
      ZqeIndexTypeRec r;
      std::memset(&r, 0, sizeof r);
      r.id = id++;
      CopyText(r.name, row.name, sizeof r.name);
      CopyText(r.text, row.text, sizeof r.text);
      CopyText(r.format, row.format, sizeof r.format);
      r.composite = row.composite;
      r.primary = row.primary;
      r.unique = row.unique;
      r.keyDescending = row.keyDescending;
      r.fieldDescending = row.fieldDescending;
      r.maintained = row.maintained;
      r.subset = row.subset;
      r.keyExpression = row.keyExpression;
      r.caseInsensitive = row.caseInsensitive;
      recs.emplace_back(sizeof r);
      std::memcpy(recs.back().data(), &r, sizeof r);
    }
  }
  return Report(MakeListCursor(sizeof(ZqeIndexTypeRec), std::move(recs), list), "");
}

// The field types of native tables, or of dBASE tables when the driver or the table type is
// dBASE.
ZQEAPI ZqeOpenFieldTypesList(const char* driverType, const char* tableType, hZqeCur* list) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  struct Row {
    const char* name;
    const char* text;
    WORD type, sub, max1, max2, size, keyable;
  };
  // One of the two names is enough to choose dBASE. No other name is checked: null or any other
  // driver gets the native list.
  if (IsDbase(driverType) || IsDbase(tableType)) {
    // dBASE's types, with ids 0x200 + the create statement's codes of them.
    struct DRow {
      WORD id;
      Row row;
    };
    // There is no row for 0x207, so the ids are stored with the rows and not counted up as they
    // are for native types.
    static const DRow drows[] = {
        {0x201, {"C", "Character", ZQE_FLD_ALPHA, 0, 254, 0, 0, 1}},
        {0x202, {"N", "Number", ZQE_FLD_NUMBER, 0, 20, 18, 8, 1}},
        {0x203, {"M", "Memo", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 0, 0, 8, 0}},
        {0x204, {"L", "Logical", ZQE_FLD_LOGICAL, 0, 0, 0, 2, 1}},
        {0x205, {"D", "Date", ZQE_FLD_DATE, 0, 0, 0, 4, 1}},
        {0x206, {"F", "Float", ZQE_FLD_FLOATIEEE, 0, 20, 18, 8, 1}},
        {0x208, {"G", "OLE", ZQE_FLD_BLOB, ZQE_SUB_OLE, 0, 0, 8, 0}},
        {0x209, {"B", "Binary", ZQE_FLD_BLOB, ZQE_SUB_BINARY, 0, 0, 8, 0}},
    };
    std::vector<std::vector<BYTE>> recs;
    for (const DRow& d : drows) {
      ZqeFieldTypeRec r;
      std::memset(&r, 0, sizeof r);
      r.id = d.id;
      CopyText(r.name, d.row.name, sizeof r.name);
      CopyText(r.text, d.row.text, sizeof r.text);
      r.type = d.row.type;
      r.subType = d.row.sub;
      r.maxUnits1 = d.row.max1;
      r.maxUnits2 = d.row.max2;
      r.size = d.row.size;
      r.keyable = d.row.keyable;
      r.bookmarks = 1;
      recs.emplace_back(sizeof r);
      std::memcpy(recs.back().data(), &r, sizeof r);
    }
    return Report(MakeListCursor(sizeof(ZqeFieldTypeRec), std::move(recs), list), "");
  }
  // Ids follow the position of the rows, from 1 for ALPHA to 18 for VARBYTES, so a row inserted in
  // the middle would renumber all after it. A size of 0 marks the text and byte types, which have
  // a maximum length instead.
  static const Row rows[] = {
      {"ALPHA", "Alpha", ZQE_FLD_ALPHA, 0, 255, 0, 0, 1},
      {"NUMBER", "Number", ZQE_FLD_NUMBER, 0, 0, 0, 8, 1},
      {"MONEY", "Money", ZQE_FLD_NUMBER, ZQE_SUB_MONEY, 0, 0, 8, 1},
      {"DATE", "Date", ZQE_FLD_DATE, 0, 0, 0, 4, 1},
      {"SHORT", "Short", ZQE_FLD_SHORT, 0, 0, 0, 2, 1},
      {"MEMO", "Memo", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 240, 0, 8, 0},
      {"BINARY", "Binary", ZQE_FLD_BLOB, ZQE_SUB_BINARY, 240, 0, 8, 0},
      {"FMTMEMO", "Formatted memo", ZQE_FLD_BLOB, ZQE_SUB_FMTMEMO, 240, 0, 8, 0},
      {"OLE", "OLE", ZQE_FLD_BLOB, ZQE_SUB_OLE, 240, 0, 8, 0},
      {"GRAPHIC", "Graphic", ZQE_FLD_BLOB, ZQE_SUB_GRAPHIC, 240, 0, 8, 0},
      {"LONG", "Long integer", ZQE_FLD_LONG, 0, 0, 0, 4, 1},
      {"TIME", "Time", ZQE_FLD_TIME, 0, 0, 0, 4, 1},
      {"TIMESTAMP", "Timestamp", ZQE_FLD_TIMESTAMP, 0, 0, 0, 8, 1},
      {"LOGICAL", "Logical", ZQE_FLD_LOGICAL, 0, 0, 0, 2, 1},
      {"AUTOINC", "Autoincrement", ZQE_FLD_LONG, ZQE_SUB_AUTOINC, 0, 0, 4, 1},
      {"BCD", "BCD", ZQE_FLD_BCD, 0, 32, 32, kZqeBcdSize, 1},
      {"BYTES", "Bytes", ZQE_FLD_BYTES, 0, 255, 0, 0, 1},
      {"VARBYTES", "Varbytes", ZQE_FLD_VARBYTES, 0, 4096, 0, 0, 0},
  };
  std::vector<std::vector<BYTE>> recs;
  WORD id = 1;
  for (const Row& row : rows) {
    ZqeFieldTypeRec r;
    std::memset(&r, 0, sizeof r);
    r.id = id++;
    CopyText(r.name, row.name, sizeof r.name);
    CopyText(r.text, row.text, sizeof r.text);
    r.type = row.type;
    r.subType = row.sub;
    r.maxUnits1 = row.max1;
    r.maxUnits2 = row.max2;
    r.size = row.size;
    r.keyable = row.keyable;
    r.bookmarks = 1;
    recs.emplace_back(sizeof r);
    std::memcpy(recs.back().data(), &r, sizeof r);
  }
  return Report(MakeListCursor(sizeof(ZqeFieldTypeRec), std::move(recs), list), "");
}

// ---- Callbacks -------------------------------------------------------------------------------

// Registers, replaces or (with no function) clears the callback of a kind, for a cursor
// or, with no cursor, for the current session.
ZQEAPI ZqeRegisterCallback(hZqeCur cur, WORD kind, ULONG_PTR client, WORD bufLen, void* buf, ZqeCallbackFn fn) {
  LOCKED_STATE;
  NEED_STARTED;
  // Only the pointer to the buffer is kept, not its contents, so the caller's memory must stay
  // valid for as long as the callback is registered.
  Callback cb{client, bufLen, buf, fn};
  // Cursor callbacks are kept in one map under the pair of cursor and kind, session callbacks in
  // the session's own record. The same kind can be registered in both places without one replacing
  // the other.
  if (cur) {
    if (!GetCursor(cur)) return Report(ZQE_INVALIDHNDL, "");
    if (fn)
      S().cursorCallbacks[{cur, kind}] = cb;
    else
      S().cursorCallbacks.erase({cur, kind});
    return Report(ZQE_OK, "");
  }
  // These registrations are part of the session record and go with it when ZqeCloseSession erases
  // it.
  Session* s = CurrentSessionRec();
  if (!s) return Report(ZQE_INVALIDHNDL, "");
  if (fn)
    s->callbacks[kind] = cb;
  else
    s->callbacks.erase(kind);
  return Report(ZQE_OK, "");
}

// The callback registered for a kind, of a cursor or, with no cursor, of the current session,
// so that a caller may replace it for a while and put it back. No registration answers a null
// function, a zero client and no buffer.
ZQEAPI ZqeGetCallback(hZqeCur cur, WORD kind, ULONG_PTR* client, WORD* bufLen, void** buf, ZqeCallbackFn* fn) {
  LOCKED_STATE;
  NEED_STARTED;
  // These zeros are the answer when nothing is found, which is a success and not an error. Passing
  // the four values back to ZqeRegisterCallback then clears the callback, which restores the
  // earlier state.
  Callback cb{0, 0, nullptr, nullptr};
  if (cur) {
    if (!GetCursor(cur)) return Report(ZQE_INVALIDHNDL, "");
    auto it = S().cursorCallbacks.find({cur, kind});
    if (it != S().cursorCallbacks.end()) cb = it->second;
  } else {
    Session* s = CurrentSessionRec();
    if (!s) return Report(ZQE_INVALIDHNDL, "");
    auto it = s->callbacks.find(kind);
    if (it != s->callbacks.end()) cb = it->second;
  }
  // Each output is optional, so a caller can ask for the function alone.
  if (client) *client = cb.client;
  if (bufLen) *bufLen = cb.bufLen;
  if (buf) *buf = cb.buf;
  if (fn) *fn = cb.fn;
  return Report(ZQE_OK, "");
}
