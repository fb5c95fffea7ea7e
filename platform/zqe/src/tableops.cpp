// The table operations on a database's tables by name: temporary names, delete, rename,
// copy (with the family's companions and dBASE files' own) and empty.
#define _FILE_OFFSET_BITS 64  // folders and files with 64-bit inode numbers and sizes
#include <sqlite3.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include "config.h"
#include "core.h"
#include "dbase.h"
#include "described.h"
#include "pgsql.h"
#include "cryptvfs.h"
#include "langdrv.h"
#include "valid.h"
#include "lock.h"
#include "maint.h"
#include "textdrv.h"
#include "vrplat/hostpath.h"
#include "win32/textconv.h"

using namespace zqe;

namespace {

// The family's companions follow the table: each keeps its ending after the new name.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string StemOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CompanionFor(const std::string& from, const std::string& companion, const std::string& to) {
  return FolderOf(to) + "/" + StemOf(to) + companion.substr(std::min(companion.size(), StemOf(from).size()));
}

// The bytes of a file into the file 'to' beside its target (false, and nothing left, on failure).
bool WriteCopy(const std::string& from, const std::string& to) {
  FILE* in = fopen(from.c_str(), "rb");
  if (!in) return false;
  FILE* out = fopen(to.c_str(), "wb");
  bool ok = out != nullptr;
  char buf[16384];
  size_t n;
  while (ok && (n = fread(buf, 1, sizeof buf, in)) > 0) ok = fwrite(buf, 1, n, out) == n;
  ok = ok && !ferror(in);
  fclose(in);
  if (out && fclose(out) != 0) ok = false;
  if (!ok) unlink(to.c_str());
  return ok;
}

bool CopyFileBytes(const std::string& from, const std::string& to) {
  std::string tmp = to + ".new";
  bool ok = WriteCopy(from, tmp) && rename(tmp.c_str(), to.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

bool IsDbaseType(const char* type) { return type && strcasecmp(type, "DBASE") == 0; }

std::string UpperStemOf(const std::string& path) {
  std::string stem = StemOf(path);
  for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
  return stem;
}

// A dBASE table is its files: the copy is the table file and its companions, each written
// beside its target and put in place only when all are written; the companions of the table
// copied over that the copy does not bring go.
ZqeResult CopyDbaseFamily(Table& t, const std::string& from, const std::string& to,
                          const std::vector<std::string>& oldCompanions) {
  std::vector<std::pair<std::string, std::string>> files{{from, to}};
  for (const std::string& c : FamilyCompanions(t, from))
    files.emplace_back(FolderOf(from) + "/" + c, CompanionFor(from, c, to));
  for (size_t i = 0; i < files.size(); i++) {
    if (WriteCopy(files[i].first, files[i].second + ".new")) continue;
    for (size_t k = 0; k < i; k++) unlink((files[k].second + ".new").c_str());
    return ZQE_WRITEFAILED;
  }
  for (const std::string& c : oldCompanions) {
    const std::string old = FolderOf(to) + "/" + c;
    bool replaced = false;
    for (const auto& f : files) replaced = replaced || strcasecmp(f.second.c_str(), old.c_str()) == 0;
    if (!replaced) unlink(old.c_str());
  }
  for (const auto& f : files)
    if (rename((f.second + ".new").c_str(), f.second.c_str()) != 0) return ZQE_WRITEFAILED;
  NameDbaseCompanions(to, UpperStemOf(from));
  return ZQE_OK;
}

}  // namespace

// A temporary table's name: the prefix and five hexadecimal digits that no table of the
// database has, in either local format or on the server.
ZQEAPI ZqeMakeTempName(hZqeDb dbh, const char* prefix, char* name) {
  DATABASE_OR_FAIL(dbh);
  if (!name) return Report(ZQE_INVALIDPARAM, "");
  *name = 0;
  if (!prefix) prefix = "";
  if (strnlen(prefix, 9) > 8 || std::strpbrk(prefix, "\\/:.*?")) return Report(ZQE_INVALIDPARAM, prefix);
  static DWORD serial = 0;
  const DWORD start = (DWORD(time(nullptr)) ^ (DWORD(getpid()) << 8)) + serial++;
  for (DWORD attempt = 0; attempt <= 0xFFFFF; ++attempt) {
    char candidate[32];
    std::snprintf(candidate, sizeof candidate, "%s%05lX", prefix, static_cast<unsigned long>((start + attempt) & 0xFFFFF));
    bool taken = false;
    if (IsServerDatabase(*db)) {
      std::vector<std::vector<BYTE>> recs;
      if (ZqeResult r = ServerTableList(*db, candidate, recs)) return Report(r, candidate);
      taken = !recs.empty();
    } else {
      std::string path;
      if (!TablePath(*db, candidate, path)) return Report(ZQE_INVALIDPARAM, prefix);
      std::string dbf;
      taken = FileExists(path) || (TablePath(*db, (std::string(candidate) + ".DBF").c_str(), dbf) && FileExists(dbf));
    }
    if (!taken) {
      std::strcpy(name, candidate);
      return Report(ZQE_OK, "");
    }
  }
  return Report(ZQE_INVALIDPARAM, prefix);
}

ZQEAPI ZqeDeleteTable(hZqeDb dbh, const char* tableName, const char* type) {
  DATABASE_OR_FAIL(dbh);
  std::string path;
  const char* ctx = tableName ? tableName : "";
  if (IsServerDatabase(*db)) return Report(DeleteServerTable(*db, tableName), ctx);
  const std::string dbaseName = IsDbaseType(type) ? DbaseTableName(tableName) : std::string();
  if (!dbaseName.empty()) tableName = dbaseName.c_str();
  if (!TablePath(*db, tableName, path)) return Report(TablePathError(tableName), ctx);
  if (!FileExists(path)) return Report(ZQE_NOSUCHTABLE, ctx);
  if (TableInUse(path)) return Report(ZQE_TABLEINUSE, ctx);
  WholeTableUse use;
  if (ZqeResult r = use.Take(db->session, path)) return ReportLock(r, ctx);
  std::vector<std::string> companions;
  {
    std::shared_ptr<Table> t;
    ZqeResult r = LoadTable(path, true, t);
    if (r) return Report(r, ctx);  // never delete a file that is not a table
    companions = FamilyCompanions(*t, path);
  }
  // The whole family goes or none of it: every member is first moved aside (a rename), and
  // only when all have moved are they removed; a member that cannot move brings the others back.
  std::vector<std::string> members{path};
  for (const std::string& c : companions) members.push_back(FolderOf(path) + "/" + c);
  std::vector<std::string> moved;
  for (const std::string& m : members) {
    if (rename(m.c_str(), (m + ".del~").c_str()) != 0) {
      for (const std::string& back : moved) rename((back + ".del~").c_str(), back.c_str());
      return Report(ZQE_WRITEFAILED, m == path ? ctx : m.c_str());
    }
    moved.push_back(m);
  }
  for (const std::string& m : moved) unlink((m + ".del~").c_str());
  unlink((path + "-wal").c_str());
  unlink((path + "-shm").c_str());
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeRenameTable(hZqeDb dbh, const char* oldName, const char* type, const char* newName) {
  DATABASE_OR_FAIL(dbh);
  const char* ctx = oldName ? oldName : "";
  std::string from, to;
  const std::string dbaseOld = DbaseTableName(oldName), dbaseNew = DbaseTableName(newName);
  if (IsDbaseType(type) && oldName && newName) {
    oldName = dbaseOld.c_str();
    newName = dbaseNew.c_str();
  }
  if (!TablePath(*db, oldName, from)) return Report(TablePathError(oldName), ctx);
  if (!TablePath(*db, newName, to)) return Report(TablePathError(newName), newName ? newName : "");
  if (!FileExists(from)) return Report(ZQE_NOSUCHTABLE, ctx);
  if (FileExists(to)) return Report(ZQE_FILEEXISTS, newName);
  if (TableInUse(from)) return Report(ZQE_TABLEINUSE, ctx);
  WholeTableUse use;
  if (ZqeResult r = use.Take(db->session, from)) return ReportLock(r, ctx);
  std::vector<std::string> companions;
  bool dbase = false;
  {
    std::shared_ptr<Table> t;
    ZqeResult r = LoadTable(from, false, t);
    if (r) return Report(r, ctx);
    // Fold the write-ahead log into the file so that it moves in one piece.
    if (t->writable && !t->dbase) sqlite3_wal_checkpoint_v2(t->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    companions = FamilyCompanions(*t, from);
    dbase = t->dbase != nullptr;
  }
  // The whole family moves or none of it: no member may land on a file that exists, and a
  // member that cannot move brings back those that moved before it.
  std::vector<std::pair<std::string, std::string>> members{{from, to}};
  for (const std::string& c : companions) {
    members.emplace_back(FolderOf(from) + "/" + c, CompanionFor(from, c, to));
    if (FileExists(members.back().second)) return Report(ZQE_FILEEXISTS, members.back().second.c_str());
  }
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (rename(members[i].first.c_str(), members[i].second.c_str()) != 0) {
      for (std::size_t k = i; k-- > 0;) rename(members[k].second.c_str(), members[k].first.c_str());
      return Report(ZQE_WRITEFAILED, i == 0 ? ctx : members[i].first.c_str());
    }
  }
  if (dbase) NameDbaseCompanions(to, UpperStemOf(from));
  unlink((from + "-wal").c_str());
  unlink((from + "-shm").c_str());
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCopyTable(hZqeDb dbh, WORD overwrite, const char* srcName, const char* type, const char* destName) {
  DATABASE_OR_FAIL(dbh);
  const char* ctx = srcName ? srcName : "";
  if (db->server) {
    // A server's table is copied on the server: a new table of its fields and indexes,
    // filled with its records.
    if (!srcName || !destName) return Report(ZQE_INVALIDPARAM, ctx);
    std::shared_ptr<Table> there;
    if (!overwrite && OpenServerTable(*db, destName, true, there) == ZQE_OK) return Report(ZQE_FILEEXISTS, destName);
    there.reset();
    ZqeBatTblDesc from, to;
    std::memset(&from, 0, sizeof from);
    std::memset(&to, 0, sizeof to);
    from.db = to.db = dbh;
    CopyText(from.tableName, srcName, sizeof from.tableName);
    CopyText(to.tableName, destName, sizeof to.tableName);
    return ZqeBatchMove(&from, 0, &to, 0, ZQE_BAT_COPY, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, 0, 0, nullptr, 0);
  }
  std::string from, to;
  const std::string dbaseSrc = DbaseTableName(srcName);
  if (IsDbaseType(type) && srcName) srcName = dbaseSrc.c_str();
  if (!TablePath(*db, srcName, from)) return Report(TablePathError(srcName), ctx);
  if (!FileExists(from)) return Report(ZQE_NOSUCHTABLE, ctx);
  // A dBASE table's copy named without an extension is a .DBF file too.
  const std::string dbaseDest = DbaseTableName(destName);
  if (destName && IsDbaseType(type)) destName = dbaseDest.c_str();
  if (!TablePath(*db, destName, to)) return Report(TablePathError(destName), destName ? destName : "");
  WholeTableUse use;  // the table copied over, until the copy is in place
  std::vector<std::string> oldCompanions;
  if (FileExists(to)) {
    if (!overwrite) return Report(ZQE_FILEEXISTS, destName);
    if (TableInUse(to)) return Report(ZQE_TABLEINUSE, destName);
    if (ZqeResult r = use.Take(db->session, to)) return ReportLock(r, destName);
    std::shared_ptr<Table> old;
    ZqeResult r = LoadTable(to, false, old);
    if (r) return Report(r, destName);  // only a table is replaced
    if (old->dbase) oldCompanions = FamilyCompanions(*old, to);
  }
  std::shared_ptr<Table> t;
  ZqeResult r = ShareTable(from, true, t);
  if (r) return Report(r, ctx);
  if (t->dbase) return Report(CopyDbaseFamily(*t, from, to, oldCompanions), destName);
  {  // a copy reads every record: the session's passwords must open the table, as for an open
    DWORD rights = 0;
    if ((r = OpenRights(*t, &rights))) return Report(r, ctx);
  }
  std::string tmp = to + ".new";
  unlink(tmp.c_str());
  // The copy of an encrypted table is encrypted with its key and its passwords' slots.
  KeyLikeSource(from, tmp, false);
  sqlite3_stmt* q = nullptr;
  int rc = sqlite3_prepare_v2(t->db, "VACUUM INTO ?1", -1, &q, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(q, 1, tmp.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(q);
  }
  sqlite3_finalize(q);
  if (rc != SQLITE_DONE) {
    unlink(tmp.c_str());
    ForgetFileKey(tmp);
    return Report(MapSqlite(rc ? rc : SQLITE_ERROR), ctx);
  }
  unlink(to.c_str());
  unlink((to + "-wal").c_str());
  unlink((to + "-shm").c_str());
  if (rename(tmp.c_str(), to.c_str()) != 0) {
    unlink(tmp.c_str());
    ForgetFileKey(tmp);
    return Report(ZQE_WRITEFAILED, destName);
  }
  MoveFileKey(tmp, to);
  for (const std::string& c : FamilyCompanions(*t, from))
    if (!CopyFileBytes(FolderOf(from) + "/" + c, CompanionFor(from, c, to))) return Report(ZQE_WRITEFAILED, c);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeEmptyTable(hZqeDb dbh, hZqeCur curh, const char* tableName, const char*) {
  LOCKED_STATE;
  NEED_STARTED;
  const char* ctx = tableName ? tableName : "";
  std::shared_ptr<Table> t;
  std::string path;
  ZqeResult r = TableFor(GetDb(dbh), curh, tableName, t, path);
  if (r) return Report(r, ctx);
  for (Cursor* c : t->cursors)
    if (c->openMode == 1 && c->handle == curh) return Report(ZQE_READONLYFIELD, ctx);
  {  // emptying deletes every record: the passwords must allow deleting
    DWORD rights = 0x1F;
    Cursor* own = curh ? GetCursor(curh) : nullptr;
    if (own) {
      rights = own->rights;
    } else if ((r = OpenRights(*t, &rights))) {
      return Report(r, ctx);
    }
    if (!(rights & kRightDelete)) return Report(ZQE_NOTABLERIGHTS, ctx);
  }
  {  // nobody else may have the table open, as for deleting it; by name not even a cursor here
    Cursor* own = curh ? GetCursor(curh) : nullptr;
    Database* db = GetDb(dbh);
    DWORD ses = own ? own->session : db ? db->session : S().currentSession;
    if (OtherUsersOf(ses, path) || (!own && !t->cursors.empty()))
      return ReportLock(ZQE_TABLEINUSE, own ? own->name : std::string(ctx));
    // Emptying deletes every record, the one another cursor of this session is editing under
    // its lock among them: refused as that record's delete would be.
    if (!t->server && RecordLockedInSession(ses, path, own))
      return Report(ZQE_LOCKEDSESSION, own ? own->name : std::string(ctx));
  }
  BeforeWrite(*t, nullptr);
  if ((r = BeginWrite(*t))) return Report(r, ctx);
  int rc;
  r = Exec(t->db, "DELETE FROM records", &rc) ? ZqeResult(ZQE_OK) : MapSqlite(rc);
  r = EndWrite(*t, r);
  if (r) return Report(r, ctx);
  for (Cursor* c : t->cursors) {
    c->ClearAt();
    c->pos = Pos::Bof;
    c->blobs.clear();
  }
  NotifyChanged(*t, nullptr);
  return Report(ZQE_OK, "");
}
