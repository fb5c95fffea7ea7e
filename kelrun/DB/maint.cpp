// Table maintenance of TCursor and Table: copy, rename, delete, empty, compact, reindex, protect,
// add and subtract (the engine's batch moves), restructure, and the indexes (drop, create,
// setIndex, usesIndexes). Each method reports its failures as warnings in the method's context
// and answers true exactly when its work succeeded.
#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DB/args.h"
#include "DB/engine.h"
#include "DB/keldb.h"
#include "coresvc/appinfo.h"
#include "coresvc/pathutil.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/common.h"
#include "kelrun/RTL/dynarray.h"
#include "vrplat/hostpath.h"
#include "win32/user.h"
#include "zqe/binding.h"
#include "deskproto/messages.h"

namespace keldb {

namespace krmaint {

// The engine operations only these methods call.
#define KELDB_MAINT_CALLS(X) \
  X(232, copyTable)          \
  X(233, renameTable)        \
  X(234, deleteTable)        \
  X(235, addIndex)           \
  X(236, deleteIndex)        \
  X(246, packTable)          \
  X(247, emptyTable)         \
  X(248, regenIndex)         \
  X(249, regenIndexes)       \
  X(845, batchMove)

struct MaintOps {
  KELDB_MAINT_CALLS(ZQE_CALL_SLOT)
};
MaintOps& Ops() {
  static MaintOps ops = ZQE_BOUND_TABLE(MaintOps, KELDB_MAINT_CALLS);
  return ops;
}

using A = kelDatum* const*;
using D = kelDatum;

constexpr int kWriteLockFailed = 35123;
constexpr int kRenameAlias = 35187;
constexpr int kRenameExtension = 35188;
constexpr int kCannotForType = 35171;
constexpr int kPrimaryDrop = 35191;
constexpr int kNeedsIndex = 35131;
constexpr int kAlreadyProtected = 35141;
constexpr int kBadArgument = 35139;

const char* tableNameOf(CursorObj* c) { return c->link && c->link->tableName ? c->link->tableName : ""; }
bool isType(const std::string& type, const char* word) { return strcasecmp(type.c_str(), word) == 0; }
bool hasRangeOrFilter(CursorObj* c) { return c->link->rangeValues || c->link->filter; }
HWND desktop() {
  APInfo* app = AppGetInfo();
  return app ? app->hwndDesktop : nullptr;
}

// The rights check of an operation: 35142 with the method and the table when the cursor lacks a
// right of the mask.
bool hasRights(CursorObj* c, DWORD mask, const char* method) {
  if ((c->link->cursorProps.rights & mask) == mask) return true;
  kelWarnCode2(kMsgClass, kNoRights, method, tableNameOf(c));
  return false;
}

// The full name of a Table's table, as the engine takes it. The engine reads table names in the
// ANSI code page (it makes them UTF-8 paths itself), which is the character set of every
// Database's driver here, so the name needs no conversion.
std::string getEngineName(TableObj* t) { return t->linkName(); }

// The batch-move descriptor of a Table.
ZqeBatTblDesc getMoveDesc(TableObj* t) {
  ZqeBatTblDesc d;
  std::memset(&d, 0, sizeof d);
  d.db = t->database ? t->database->db : 0;
  std::snprintf(d.tableName, sizeof d.tableName, "%s", getEngineName(t).c_str());
  std::snprintf(d.tableType, sizeof d.tableType, "%s", t->type.c_str());
  kelDefaultTableType(d.tableName, d.tableType, sizeof d.tableType);
  return d;
}

}  // namespace krmaint

int kelRegenerateIndex(CursorObj* c, const ZqeIndexDesc& d) {
  int res = c->tableLock(1);
  if (res) {
    kelWarnResult(res);
    return krmaint::kWriteLockFailed;
  }
  res =
      krmaint::Ops().regenIndex(c->link->database, c->cursor(), nullptr, nullptr, d.primary ? "" : d.name, d.tagName, d.indexId);
  c->tableUnlock(1);
  return res;
}

// The batch move from the records a cursor sees into a table (or a cursor) in a mode: a read-only
// clone of the source from its first record, the source's table read-locked and a destination
// cursor's write-locked for the move. An update without an index on the destination gives
// 35131 and the Database's context.
int kelBatchMove(CursorObj* src, ZqeBatTblDesc* dst, CursorObj* dstCursor, WORD mode) {
  EngineOps& e = Engine();
  ZqeBatTblDesc s;
  std::memset(&s, 0, sizeof s);
  s.db = src->link->database;
  std::snprintf(s.tableName, sizeof s.tableName, "%s", krmaint::tableNameOf(src));
  std::snprintf(s.tableType, sizeof s.tableType, "%s", src->link->tableType);
  kelDefaultTableType(s.tableName, s.tableType, sizeof s.tableType);
  if (!dst->tableType[0]) kelDefaultTableType(dst->tableName, dst->tableType, sizeof dst->tableType);
  // The side tables of the move: the records refused for their key, those that lost a value
  // on the way, and the destination's records as they were before an update changed them.
  VNMSession* session = src->database ? src->database->session : kelGetDefaultDatabase()->session;
  char keyViol[261], problemsTable[261], changedTable[261];
  kelKeyViolTableName(session, keyViol);
  kelProblemsTableName(session, problemsTable);
  kelChangedTableName(session, changedTable);
  hZqeCur clone = 0;
  int r = e.cloneCursor(src->cursor(), 1, 0, &clone);
  if (r) return r;
  e.setToBegin(clone);
  const bool srcLocked = e.acquireTableLock(clone, 2) == 0;
  const bool dstLocked = dstCursor && e.acquireTableLock(dstCursor->cursor(), 1) == 0;
  DWORD problems = 0, keyViols = 0, changed = 0;
  r = krmaint::Ops().batchMove(&s, clone, dst, dstCursor ? dstCursor->cursor() : 0, mode, 0, nullptr, nullptr, nullptr, 0,
                      keyViol, problemsTable, changedTable, &problems, &keyViols, &changed, 0, 0, nullptr, 1);
  if (r == ZQE_INVALIDPARAM && mode != ZQE_BAT_COPY) {
    kelWarnCode(kMsgClass, krmaint::kNeedsIndex);
    kelWarnContext(kCtxDatabase, mode == ZQE_BAT_SUBTRACT ? "subtract" : "add");
  }
  if (dstLocked) e.releaseTableLock(dstCursor->cursor(), 0, 1);
  if (srcLocked) e.releaseTableLock(clone, 0, 2);
  e.closeCursor(&clone);
  return r;
}

namespace krmaint {

// The members of a dBASE table's family beside its file, found in any case: its production
// index and its memo file, each with the name it takes beside `to` (in the case of to's
// extension). The engine's rename and delete act on the table file alone.
std::vector<std::pair<std::string, std::string>> dbaseMembers(const std::string& from, const std::string& to) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string hostFrom, hostTo;
  if (!vrplat::HostPathOf(from.c_str(), hostFrom)) return out;
  if (!to.empty() && !vrplat::HostPathOf(to.c_str(), hostTo)) return out;
  auto split = [](const std::string& path, std::string* folder, std::string* stem, bool* lower) {
    const std::size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    *lower = dot != std::string::npos && dot + 1 < file.size() && std::islower(static_cast<unsigned char>(file[dot + 1]));
    *stem = dot == std::string::npos ? file : file.substr(0, dot);
  };
  std::string folder, stem, toFolder, toStem;
  bool lower = false, toLower = false;
  split(hostFrom, &folder, &stem, &lower);
  if (!hostTo.empty()) split(hostTo, &toFolder, &toStem, &toLower);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return out;
  for (const char* ext : {".MDX", ".DBT"}) {
    const std::string want = stem + ext;
    rewinddir(dir);
    while (dirent* e = readdir(dir)) {
      if (strcasecmp(e->d_name, want.c_str()) != 0) continue;
      std::string target;
      if (!hostTo.empty()) {
        std::string x = ext;
        if (toLower)
          for (char& ch : x) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        target = toFolder + "/" + toStem + x;
      }
      out.emplace_back(folder + "/" + e->d_name, target);
      break;
    }
  }
  closedir(dir);
  return out;
}

// A dBASE table is its files: a copy of the whole table is a copy of the table file and of its
// family, each written beside its target first and put in place only when all are written. The
// members a table copied over had, and the copy does not, go.
int dbaseFamilyCopy(const std::string& from, const std::string& to) {
  std::string hostFrom, hostTo;
  if (!vrplat::HostPathOf(from.c_str(), hostFrom) || !vrplat::HostPathOf(to.c_str(), hostTo)) return ZQE_INVALIDPARAM;
  if (access(hostFrom.c_str(), F_OK) != 0) return ZQE_NOSUCHTABLE;
  std::vector<std::pair<std::string, std::string>> files{{hostFrom, hostTo}};
  for (const auto& m : dbaseMembers(from, to)) files.push_back(m);
  const auto old = dbaseMembers(to, std::string());
  auto copyFile = [](const std::string& a, const std::string& b) {
    FILE* in = std::fopen(a.c_str(), "rb");
    if (!in) return false;
    FILE* out = std::fopen(b.c_str(), "wb");
    bool ok = out != nullptr;
    char buf[65536];
    for (std::size_t n; ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0;) ok = std::fwrite(buf, 1, n, out) == n;
    ok = ok && !std::ferror(in);
    std::fclose(in);
    if (out && std::fclose(out) != 0) ok = false;
    return ok;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (copyFile(files[i].first, files[i].second + ".new")) continue;
    for (std::size_t k = 0; k <= i; ++k) (void)unlink((files[k].second + ".new").c_str());
    return ZQE_WRITEFAILED;
  }
  for (const auto& m : old) {
    bool kept = false;
    for (const auto& f : files) kept = kept || f.second == m.first;
    if (!kept) (void)unlink(m.first.c_str());
  }
  for (const auto& f : files)
    if (::rename((f.second + ".new").c_str(), f.second.c_str()) != 0) return ZQE_WRITEFAILED;
  return 0;
}

// A dBASE table copied over the Table's table: only when an exclusive lock on that table can be
// had, so not while another user has it open.
int dbaseCopyOnto(const std::string& from, TableObj* to) {
  const std::string dest = getEngineName(to);
  std::string host;
  if (vrplat::HostPathOf(dest.c_str(), host) && access(host.c_str(), F_OK) == 0) {
    TableCursor tc(to);
    if (tc.res) return tc.res;
    if (int r = tc.c.tableLock(ZQE_TLOCK_EXCLUSIVE)) return r;
    tc.c.tableUnlock(ZQE_TLOCK_EXCLUSIVE);
  }
  return dbaseFamilyCopy(from, dest);
}

// ---- Copy -----------------------------------------------------------------------------------------

// The cursor's records into the Table's table: the engine copies a whole table of the same type
// in one piece; the records a range or filter shows, or a table of another type, go by a batch
// move that makes the destination.
int copyToTable(CursorObj* c, TableObj* t) {
  const std::string dest = getEngineName(t);
  ZqeBatTblDesc d = getMoveDesc(t);
  int r;
  if (!hasRangeOrFilter(c) && t->database && t->database->db == c->link->database &&
      strcasecmp(d.tableType, c->link->tableType) == 0) {
    // The cursor stops reading ahead for the copy: it stands on its record by its bookmark.
    EngineOps& e = Engine();
    std::vector<BYTE> mark(std::size_t(c->link->cursorProps.bookMarkSize) + 1u, 0);
    if (e.getBookmark(c->cursor(), mark.data()) == 0) e.setToBookmark(c->cursor(), mark.data());
    r = isType(d.tableType, "DBASE") ? dbaseCopyOnto(tableNameOf(c), t)
                                     : Ops().copyTable(c->link->database, 1, tableNameOf(c), c->link->tableType, dest.c_str());
  } else {
    r = kelBatchMove(c, &d, nullptr, ZQE_BAT_COPY);
  }
  if (r == 0) FileSystemNotifyChange(desktop(), 1, 0, dest.c_str());
  return r;
}

// A Table's table copied to another Table's: the engine's copy when both are of one type, else
// through a cursor on the source.
int tableCopy(TableObj* from, TableObj* to) {
  if (from->database && to->database && from->database->db == to->database->db &&
      strcasecmp(getMoveDesc(from).tableType, getMoveDesc(to).tableType) == 0) {
    const std::string src = getEngineName(from), dest = getEngineName(to);
    int r = isType(getMoveDesc(from).tableType, "DBASE")
                ? dbaseCopyOnto(src, to)
                : Ops().copyTable(from->database->db, 1, src.c_str(), getMoveDesc(from).tableType, dest.c_str());
    if (r == 0) FileSystemNotifyChange(desktop(), 1, 0, dest.c_str());
    return r;
  }
  TableCursor tc(from);
  if (tc.res) return tc.res;
  return copyToTable(&tc.c, to);
}

int tbCopyName(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "copy");
  const std::string name = textArg(a[1], "copy");
  TableObj dest;
  int res = dest.attach(t->database, name.c_str(), "");
  if (res == 0) res = tableCopy(t, &dest);
  dest.unAttach(false);
  kelWarnMethodResult(res, kCtxTable, "copy");
  return setLogical(r, res == 0);
}
int tbCopyTable(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "copy");
  TableObj* dest = tableReady(a[1], "copy");
  const int res = tableCopy(t, dest);
  kelWarnMethodResult(res, kCtxTable, "copy");
  return setLogical(r, res == 0);
}
// The procedures on names (71: name to name, 72: name to Table).
template <bool ToTable>
int tbCopyProc(int, A a, D* r) {
  MethodBracket bracket;
  const std::string name = textArg(a[0], "copy");
  TableObj src, own;
  TableObj* dest = &own;
  int res = src.attach(nullptr, name.c_str(), "");
  if (res == 0) {
    if (ToTable)
      dest = tableReady(a[1], "copy");
    else
      res = own.attach(nullptr, textArg(a[1], "copy").c_str(), "");
  }
  if (res == 0) res = tableCopy(&src, dest);
  src.unAttach(false);
  own.unAttach(false);
  kelWarnMethodResult(res, kCtxProcedure, "copy");
  return setLogical(r, res == 0);
}

// ---- Rename and delete ------------------------------------------------------------------------------

// The extension of a name ("" for none; only "db" and "dbf" count as known).
std::string knownExtension(const std::string& name) {
  const std::size_t slash = name.find_last_of("\\/:");
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string ext = name.substr(dot + 1);
  if (strcasecmp(ext.c_str(), "db") == 0 || strcasecmp(ext.c_str(), "dbf") == 0) return ext;
  return std::string();
}

// 0 when the new name of a native or dBASE table keeps the table's kind of extension.
int renameAllowed(const std::string& type, const std::string& from, const std::string& to) {
  if (!isType(type, "VANDREL") && !isType(type, "DBASE")) return 0;
  const std::string oldExt = knownExtension(from), newExt = knownExtension(to);
  if (newExt.empty() || (oldExt.empty() && strcasecmp(newExt.c_str(), "db") == 0) ||
      strcasecmp(oldExt.c_str(), newExt.c_str()) == 0)
    return 0;
  kelWarnCode(kMsgClass, kRenameExtension);
  return kRenameExtension;
}

int tableRename(TableObj* t, const std::string& newName) {
  if (!t->database) return kDbNotOpen;
  std::string to = newName;
  if (t->database->isServer()) {
    if (newName[0] == ':') {
      const std::size_t colon = newName.find(':', 1);
      const std::string alias = colon == std::string::npos ? std::string() : newName.substr(1, colon - 1);
      if (strcasecmp(alias.c_str(), t->alias.c_str()) != 0) {
        kelWarnCode(kMsgClass, kRenameAlias);
        return kRenameAlias;
      }
      to = newName.substr(colon + 1);
    }
  } else if (int r = renameAllowed(getMoveDesc(t).tableType, t->name, newName)) {
    return r;
  }
  TableObj target;
  int r = target.attach(t->database, to.c_str(), t->type.c_str());
  if (r) return r;
  const std::string from = getEngineName(t), dest = getEngineName(&target);
  target.unAttach(false);
  const bool dbase = isType(getMoveDesc(t).tableType, "DBASE");
  const auto members = dbase ? dbaseMembers(from, dest) : std::vector<std::pair<std::string, std::string>>();
  for (const auto& m : members)
    if (access(m.second.c_str(), F_OK) == 0) return ZQE_FILEEXISTS;  // a member would land on a file
  r = Ops().renameTable(t->database->db, from.c_str(), getMoveDesc(t).tableType, dest.c_str());
  if (r) return r;
  // The members follow the table file, or the table goes back: never half a family.
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (::rename(members[i].first.c_str(), members[i].second.c_str()) == 0) continue;
    // A member the engine moved along already is in its place.
    if (access(members[i].first.c_str(), F_OK) != 0 && access(members[i].second.c_str(), F_OK) == 0) continue;
    for (std::size_t k = i; k-- > 0;) (void)::rename(members[k].second.c_str(), members[k].first.c_str());
    (void)Ops().renameTable(t->database->db, dest.c_str(), getMoveDesc(t).tableType, from.c_str());
    return ZQE_WRITEFAILED;
  }
  FileSystemNotifyChange(desktop(), 0, 0, nullptr);
  const char* names[2] = {from.c_str(), dest.c_str()};
  if (HWND w = desktop()) SendMessageA(w, WM_RENPROJITEM, 1, reinterpret_cast<LPARAM>(names));
  DatabaseObj* db = t->database;
  return t->attach(db, newName.c_str(), t->type.c_str());
}

int tbRename(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "rename");
  const std::string name = textArg(a[1], "rename");
  const int res = tableRename(t, name);
  kelWarnMethodResult(res, kCtxTable, "rename");
  return setLogical(r, res == 0);
}
int tbRenameProc(int, A a, D* r) {
  MethodBracket bracket;
  const std::string from = textArg(a[0], "rename"), to = textArg(a[1], "rename");
  TableObj t;
  int res = t.attach(nullptr, from.c_str(), "");
  if (res == 0) res = tableRename(&t, to);
  t.unAttach(false);
  kelWarnMethodResult(res, kCtxProcedure, "rename");
  return setLogical(r, res == 0);
}

int tableDelete(TableObj* t) {
  const std::string name = getEngineName(t);
  const bool dbase = isType(getMoveDesc(t).tableType, "DBASE");
  const auto members = dbase ? dbaseMembers(name, std::string()) : std::vector<std::pair<std::string, std::string>>();
  const int r = Ops().deleteTable(t->database->db, name.c_str(), getMoveDesc(t).tableType);
  if (r == 0) {
    for (const auto& m : members) (void)unlink(m.first.c_str());
    FileSystemNotifyChange(desktop(), 2, 0, name.c_str());
    if (HWND w = desktop()) SendMessageA(w, WM_DELPROJITEM, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  return r;
}
}  // namespace krmaint
int kelDeleteTable(TableObj* t) { return t->database ? krmaint::tableDelete(t) : int(kDbNotOpen); }
namespace krmaint {
int tbDelete(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "delete");
  const int res = tableDelete(t);
  kelWarnMethodResult(res, kCtxTable, "delete");
  return setLogical(r, res == 0);
}
// 78 delete(name), 79 delete(name, type).
template <int n>
int tbDeleteProc(int, A a, D* r) {
  MethodBracket bracket;
  const std::string name = textArg(a[0], "delete");
  const std::string type = n == 79 ? textArg(a[1], "delete") : std::string();
  TableObj t;
  int res = t.attach(nullptr, name.c_str(), type.c_str());
  if (res == 0) res = tableDelete(&t);
  t.unAttach(false);
  kelWarnMethodResult(res, kCtxProcedure, "delete");
  return setLogical(r, res == 0);
}

// Database 7 delete(name), 8 delete(name, type): a table of this Database; 9 delete(Table).
template <int n>
int dbDelete(int, A a, D* r) {
  MethodBracket bracket;
  DatabaseObj* d = dbReady(a[0], "delete");
  int res;
  if (n == 9) {
    res = tableDelete(tableAttached(a[1], "delete"));
  } else {
    const std::string name = textArg(a[1], "delete");
    const std::string type = n == 8 ? textArg(a[2], "delete") : std::string();
    TableObj t;
    res = t.attach(d, name.c_str(), type.c_str());
    if (res == 0) res = tableDelete(&t);
    t.unAttach(false);
  }
  kelWarnMethodResult(res, kCtxDatabase, "delete");
  return setLogical(r, res == 0);
}

// ---- Empty ---------------------------------------------------------------------------------------

// Deletes the records the cursor sees, one by one.
int deleteAll(CursorObj* c) {
  EngineOps& e = Engine();
  std::vector<BYTE> rec(c->link->cursorProps.recBufSize);
  int r = e.setToBegin(c->cursor());
  while (r == 0) {
    r = e.nextRecord(c->cursor(), ZQE_RLOCK_WRITE, rec.data(), nullptr);
    if (r == 0) r = e.deleteRecord(c->cursor(), rec.data());
  }
  return r == ZQE_EOF || r == ZQE_BOF ? 0 : r;
}
int emptyCursor(CursorObj* c) {
  int res = c->tableLock(1);
  if (res) {
    kelWarnResult(res);
    return kWriteLockFailed;
  }
  res = ZQE_NOTBUILT;
  if (!hasRangeOrFilter(c)) res = Ops().emptyTable(c->link->database, c->cursor(), nullptr, nullptr);
  if (res == ZQE_LOCKEDSESSION) {
    // Another module of this session edits a record of the table under its lock. Deleting
    // one by one would stop at that record and leave the table half emptied: nothing is
    // deleted, and the script is told who stands in the way.
    kelWarnCode(kMsgClass, kLockedInSession);
    res = kLockedInSession;
  } else if (res) {
    res = deleteAll(c);
  }
  c->link->recordCount = -1;
  c->firstRecord();
  c->tableUnlock(1);
  return res;
}
// A Table is emptied by name; when the engine cannot, through a cursor with full rights.
int tableEmpty(TableObj* t) {
  const std::string name = getEngineName(t);
  int r = Ops().emptyTable(t->database->db, 0, name.c_str(), getMoveDesc(t).tableType);
  if (r == 0 || r == ZQE_NOSUCHTABLE) return r;
  TableCursor tc(t);
  if (tc.res) return tc.res;
  if (!hasRights(&tc.c, 15, "empty")) return kInternal;
  return emptyCursor(&tc.c);
}
int tbEmpty(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "empty");
  const int res = tableEmpty(t);
  kelWarnMethodResult(res, kCtxTable, "empty");
  return setLogical(r, res == 0);
}
int tbEmptyProc(int, A a, D* r) {
  MethodBracket bracket;
  const std::string name = textArg(a[0], "empty");
  TableObj t;
  int res = t.attach(nullptr, name.c_str(), "");
  if (res == 0) res = tableEmpty(&t);
  t.unAttach(false);
  kelWarnMethodResult(res, kCtxProcedure, "empty");
  return setLogical(r, res == 0);
}

// ---- Compact and reindex -------------------------------------------------------------------------

int packCursor(CursorObj* c, bool regenerate) {
  int res = c->tableLock(1);
  if (res) {
    kelWarnResult(res);
    return kWriteLockFailed;
  }
  res = Ops().packTable(c->link->database, c->cursor(), nullptr, nullptr, regenerate ? 1 : 0);
  c->tableUnlock(1);
  return res;
}
// A native table is packed by restructuring it onto itself; a dBASE table by the engine's pack.
int tableCompact(TableObj* t, bool regenerate) {
  const std::string type = getMoveDesc(t).tableType;
  if (isType(type, "VANDREL")) return kelRestructure(t, {{"PACK", "TRUE"}});
  if (isType(type, "DBASE")) {
    const std::string name = getEngineName(t);
    return Ops().packTable(t->database->db, 0, name.c_str(), type.c_str(), regenerate ? 1 : 0);
  }
  kelWarnCode2(kMsgClass, kCannotForType, "compact", type.c_str());
  return kCtxTable;
}
// 36 compact(regenerate), 37 compact().
template <int n>
int tbCompact(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "compact");
  const bool regenerate = n == 36 ? logicalArg(a[1], "compact") : true;
  const int res = tableCompact(t, regenerate);
  kelWarnMethodResult(res, kCtxTable, "compact");
  return setLogical(r, res == 0);
}
// 70 compact(regenerate), 71 compact(): a native table is compacted through its Table.
template <int n>
int tcCompact(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "compact");
  const bool regenerate = n == 70 ? logicalArg(a[1], "compact") : true;
  int res;
  if (isType(c->link->tableType, "VANDREL")) {
    kelWarnCode2(kMsgClass, kCannotForType, "compact", "VANDREL");
    res = kCtxTCursor;
  } else {
    res = packCursor(c, regenerate);
  }
  kelWarnMethodResult(res, kCtxTCursor, "compact");
  return setLogical(r, res == 0);
}

int reindexCursor(CursorObj* c, const std::string& index, const std::string& tag) {
  ZqeIndexDesc d;
  if (!c->findIndex(index.c_str(), tag.c_str(), &d)) {
    kelWarnCode2(kMsgClass, kUnknownIndex, index.c_str(), tag.c_str());
    return kInternal;
  }
  const int res = kelRegenerateIndex(c, d);
  if (res == 0) c->reread();
  return res;
}
int reindexAllCursor(CursorObj* c) {
  int res = c->tableLock(1);
  if (res) {
    kelWarnResult(res);
    return kWriteLockFailed;
  }
  res = Ops().regenIndexes(c->cursor());
  c->tableUnlock(1);
  if (res == 0) c->reread();
  return res;
}
// 72 reIndex(index, tag), 73 reIndex(index), 74 reIndexAll().
template <int n>
int tcReindex(int, A a, D* r) {
  MethodBracket bracket;
  const char* method = n == 74 ? "reIndexAll" : "reIndex";
  CursorObj* c = ready(a[0], method);
  int res;
  if (n == 74) {
    res = reindexAllCursor(c);
  } else {
    const std::string index = textArg(a[1], method), tag = n == 72 ? textArg(a[2], method) : std::string();
    res = reindexCursor(c, index, tag);
  }
  kelWarnMethodResult(res, kCtxTCursor, method);
  return setLogical(r, res == 0);
}
// 38 reIndex(index, tag), 39 reIndex(index), 40 reIndexall(): the table opened exclusively.
template <int n>
int tbReindex(int, A a, D* r) {
  MethodBracket bracket;
  const char* method = n == 40 ? "reindexall" : "reindex";
  TableObj* t = tableReady(a[0], method);
  const std::string index = n != 40 ? textArg(a[1], method) : std::string();
  const std::string tag = n == 38 ? textArg(a[2], method) : std::string();
  const bool wasExclusive = t->exclusive;
  t->exclusive = true;
  TableCursor tc(t);
  t->exclusive = wasExclusive;
  int res = tc.res;
  if (res == 0) res = n == 40 ? reindexAllCursor(&tc.c) : reindexCursor(&tc.c, index, tag);
  kelWarnMethodResult(res, kCtxTable, method);
  return setLogical(r, res == 0);
}

// ---- Protect -------------------------------------------------------------------------------------

// Protects the table with a password (or removes its protection) by restructuring it.
int tableProtect(TableObj* t, std::string password, bool protect) {
  if (password.size() > 31) {
    kelWarnCodeNumber(kMsgClass, kStringTooLong, 31);
    wipe(password);
    return kStringTooLong;
  }
  {
    TableCursor tc(t);
    if (tc.res && tc.res != 10024) {
      kelErrorCode(kMsgClass, kAlreadyProtected, t->name.c_str());
      wipe(password);
      return tc.res;
    }
  }
  DatabaseObj* d = t->database;
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::snprintf(b.tableName, sizeof b.tableName, "%s", getEngineName(t).c_str());
  std::snprintf(b.tableType, sizeof b.tableType, "%s", getMoveDesc(t).tableType);
  b.protect = protect ? 1 : 0;
  if (protect) std::snprintf(b.password, sizeof b.password, "%s", password.c_str());
  if (d->session) VNMsetCurrSession(d->session);
  int res = ZqeDoRestructure(d->db, 1, &b, nullptr, nullptr, nullptr, 0);
  if (res && !protect && !password.empty()) {
    VNMaddPassword(d->session, password.c_str());
    res = ZqeDoRestructure(d->db, 1, &b, nullptr, nullptr, nullptr, 0);
    VNMdropPassword(d->session, password.c_str());
  }
  explicit_bzero(b.password, sizeof b.password);
  wipe(password);
  return res;
}
// 56 protect(password), 57 protect(), 58 unProtect(password), 59 unProtect().
template <int n>
int tbProtect(int, A a, D* r) {
  MethodBracket bracket;
  const char* method = n <= 57 ? "protect" : "unprotect";
  TableObj* t = tableReady(a[0], method);
  std::string password = (n == 56 || n == 58) ? textArg(a[1], method, true) : std::string();
  int res;
  if (n == 58) {
    VNMaddPassword(t->database->session, password.c_str());
    res = tableProtect(t, std::string(), false);
    VNMdropPassword(t->database->session, password.c_str());
    wipe(password);
  } else {
    const bool on = n == 56 && !password.empty();
    res = tableProtect(t, password, on);
  }
  if (res) {
    if (res != kStringTooLong && res != kCtxTable) kelErrorCode(kelResultClass(res), res);
    kelErrorCode(kMsgClass, kCtxTable, method);
  }
  return setLogical(r, res == 0);
}
// 103 protect(name, password), 104 protect(name), 105 unProtect(name, password), 106 unProtect(name).
template <int n>
int tbProtectProc(int, A a, D* r) {
  MethodBracket bracket;
  const char* method = n <= 104 ? "protect" : "unprotect";
  const std::string name = textArg(a[0], method);
  std::string password = (n == 103 || n == 105) ? textArg(a[1], method, true) : std::string();
  TableObj t;
  int res = t.attach(nullptr, name.c_str(), "");
  if (res == 0) {
    if (n == 105) {
      VNMaddPassword(t.database->session, password.c_str());
      res = tableProtect(&t, std::string(), false);
      VNMdropPassword(t.database->session, password.c_str());
      wipe(password);
    } else {
      res = tableProtect(&t, password, n == 103 && !password.empty());
    }
  }
  t.unAttach(false);
  if (res) kelWarnMethodResult(res, kCtxProcedure, method);
  return setLogical(r, res == 0);
}

// ---- Add and subtract ----------------------------------------------------------------------------

struct Mode {
  WORD mode;
  DWORD rights;
};
Mode modeOf(bool append, bool update) {
  if (append && update) return {ZQE_BAT_APPENDUPDATE, 7};
  if (update) return {ZQE_BAT_UPDATE, 3};
  return {ZQE_BAT_APPEND, 7};
}

bool tableExists(TableObj* t) {
  bool exists = false;
  return kelProbeTable(t, &exists) == 0 && exists;
}

// The cursor's records added to a Table's table: into the existing table in the mode, or, when
// it is missing and appending is asked, copied into a new one.
int addToTable(CursorObj* c, TableObj* t, bool append, bool update) {
  const Mode m = modeOf(append, update);
  ZqeBatTblDesc d = getMoveDesc(t);
  if (tableExists(t)) {
    TableCursor dest(t);
    if (dest.res) {
      kelWarnResult(dest.res);
      return kUnknownError;
    }
    if (!hasRights(&dest.c, m.rights, "add")) return kInternal;
    return kelBatchMove(c, &d, &dest.c, m.mode);
  }
  if (!append) return kUnknownError;
  const int r = kelBatchMove(c, &d, nullptr, ZQE_BAT_COPY);
  if (r == 0) FileSystemNotifyChange(desktop(), 1, 0, d.tableName);
  return r;
}
int addToCursor(CursorObj* c, CursorObj* dest, bool append, bool update) {
  const Mode m = modeOf(append, update);
  if (!hasRights(dest, m.rights, "add")) return kInternal;
  ZqeBatTblDesc d;
  std::memset(&d, 0, sizeof d);
  d.db = dest->link->database;
  std::snprintf(d.tableName, sizeof d.tableName, "%s", tableNameOf(dest));
  std::snprintf(d.tableType, sizeof d.tableType, "%s", dest->link->tableType);
  const int r = kelBatchMove(c, &d, dest, m.mode);
  dest->link->recordCount = -1;
  if (r == 0) dest->reread();
  return r;
}

// The optional append and update flags from argument i on (both default to true).
void flagsFrom(A a, int count, int i, const char* method, bool* append, bool* update) {
  *append = count > i ? logicalArg(a[i], method) : true;
  *update = count > i + 1 ? logicalArg(a[i + 1], method) : true;
}

// TCursor 61-63 add(TCursor ...), 64-66 add(name ...), 67-69 add(Table ...).
template <int n>
int tcAdd(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "add");
  const int base = n <= 63 ? 61 : n <= 66 ? 64 : 67;
  const int extra = 2 - (n - base);  // 61: both flags, 62: append, 63: none
  bool append, update;
  flagsFrom(a, 2 + extra, 2, "add", &append, &update);
  int res;
  if (base == 61) {
    res = addToCursor(c, ready(a[1], "add"), append, update);
  } else if (base == 64) {
    TableObj t;
    res = t.attach(nullptr, textArg(a[1], "add").c_str(), "");
    if (res == 0) res = addToTable(c, &t, append, update);
    t.unAttach(false);
  } else {
    res = addToTable(c, tableReady(a[1], "add"), append, update);
  }
  kelWarnMethodResult(res, kCtxTCursor, "add");
  return setLogical(r, res == 0);
}
// Table 28-30 add(name ...), 31-33 add(Table ...): the receiver's records through a cursor.
template <int n>
int tbAdd(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "add");
  const int base = n <= 30 ? 28 : 31;
  const int given = n - base;  // 0: no flag, 1: append, 2: both
  bool append, update;
  flagsFrom(a, 2 + given, 2, "add", &append, &update);
  TableCursor src(t);
  int res = src.res;
  if (res == 0) {
    if (base == 28) {
      TableObj dest;
      res = dest.attach(t->database, textArg(a[1], "add").c_str(), "");
      if (res == 0) res = addToTable(&src.c, &dest, append, update);
      dest.unAttach(false);
    } else {
      res = addToTable(&src.c, tableReady(a[1], "add"), append, update);
    }
  }
  kelWarnMethodResult(res, kCtxTable, "add");
  return setLogical(r, res == 0);
}
// 75 add(source, destination), 76 add(source, destination, append, update).
template <int n>
int tbAddProc(int, A a, D* r) {
  MethodBracket bracket;
  TableObj src, dest;
  bool append, update;
  flagsFrom(a, n == 76 ? 4 : 2, 2, "add", &append, &update);
  int res = src.attach(nullptr, textArg(a[0], "add").c_str(), "");
  if (res == 0) res = dest.attach(nullptr, textArg(a[1], "add").c_str(), "");
  if (res == 0) {
    TableCursor c(&src);
    res = c.res ? c.res : addToTable(&c.c, &dest, append, update);
  }
  src.unAttach(false);
  dest.unAttach(false);
  kelWarnMethodResult(res, kCtxProcedure, "add");
  return setLogical(r, res == 0);
}

// The records of a destination whose key matches a record of the source are deleted. The
// destination needs full rights; when it is the source's own table it is emptied.
int subtractFrom(CursorObj* c, CursorObj* dest) {
  if (!hasRights(dest, 15, "subtract")) return kInternal;
  char a[262] = {}, b[262] = {};
  std::snprintf(a, sizeof a, "%s", tableNameOf(c));
  std::snprintf(b, sizeof b, "%s", tableNameOf(dest));
  if (c->link->database == dest->link->database && strcasecmp(a, b) == 0 && !hasRangeOrFilter(c))
    return emptyCursor(dest);
  ZqeBatTblDesc d;
  std::memset(&d, 0, sizeof d);
  d.db = dest->link->database;
  std::snprintf(d.tableName, sizeof d.tableName, "%s", b);
  std::snprintf(d.tableType, sizeof d.tableType, "%s", dest->link->tableType);
  const int r = kelBatchMove(c, &d, dest, ZQE_BAT_SUBTRACT);
  dest->link->recordCount = -1;
  if (r == 0) dest->reread();
  return r;
}
int subtractFromTable(CursorObj* c, TableObj* t) {
  TableCursor dest(t);
  if (dest.res) return dest.res;
  return subtractFrom(c, &dest.c);
}
// TCursor 75 subtract(name), 76 subtract(TCursor), 77 subtract(Table).
template <int n>
int tcSubtract(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "subtract");
  int res;
  if (n == 76) {
    res = subtractFrom(c, ready(a[1], "subtract"));
  } else if (n == 77) {
    res = subtractFromTable(c, tableReady(a[1], "subtract"));
  } else {
    TableObj t;
    res = t.attach(nullptr, textArg(a[1], "subtract").c_str(), "");
    if (res == 0) res = subtractFromTable(c, &t);
    t.unAttach(false);
  }
  kelWarnMethodResult(res, kCtxTCursor, "subtract");
  return setLogical(r, res == 0);
}
// Table 34 subtract(name), 35 subtract(Table); procedure 74 subtract(source, destination).
template <int n>
int tbSubtract(int, A a, D* r) {
  MethodBracket bracket;
  TableObj own, src;
  TableObj* t;
  int res = 0;
  if (n == 74) {
    res = src.attach(nullptr, textArg(a[0], "subtract").c_str(), "");
    t = &src;
  } else {
    t = tableReady(a[0], "subtract");
  }
  TableObj* dest = &own;
  if (res == 0) {
    if (n == 35)
      dest = tableReady(a[1], "subtract");
    else
      res = own.attach(t->database, textArg(a[1], "subtract").c_str(), "");
  }
  if (res == 0) {
    TableCursor c(t);
    res = c.res ? c.res : subtractFromTable(&c.c, dest);
  }
  own.unAttach(false);
  src.unAttach(false);
  kelWarnMethodResult(res, n == 74 ? kCtxProcedure : kCtxTable, "subtract");
  return setLogical(r, res == 0);
}

// ---- Indexes -------------------------------------------------------------------------------------

// A native table's primary index may go only while no secondary index is maintained over it.
bool primaryDropPermitted(CursorObj* c) {
  if (!isType(c->link->tableType, "VANDREL")) return true;
  for (WORD i = 1; i <= c->link->cursorProps.indexes; ++i) {
    ZqeIndexDesc d;
    std::memset(&d, 0, sizeof d);
    if (Engine().indexDescAt(c->cursor(), i, &d) == 0 && !d.primary && d.maintained) return false;
  }
  return true;
}

int dropIndexOf(CursorObj* c, const std::string& index, const std::string& tag) {
  ZqeIndexDesc d;
  if (!c->findIndex(index.c_str(), tag.c_str(), &d)) {
    kelWarnCode2(kMsgClass, kUnknownIndex, index.c_str(), tag.c_str());
    return kUnknownError;
  }
  if (d.primary && !primaryDropPermitted(c)) {
    kelWarnCode(kMsgClass, kPrimaryDrop);
    return kPrimaryDrop;
  }
  // The cursor leaves an index before it goes.
  const ZqeIndexDesc& own = c->link->indexDesc;
  const bool current = (d.primary && own.primary) || (!d.primary && strcasecmp(own.name, d.name) == 0);
  if (current && !d.primary) c->switchIndex("", "", true);
  int res = c->tableLock(1);
  if (res) {
    kelWarnResult(res);
    kelWarnCode(kMsgClass, kWriteLockFailed);
    return kUnknownError;
  }
  res = Ops().deleteIndex(c->link->database, c->cursor(), nullptr, nullptr, d.primary ? "" : d.name, d.tagName,
                          d.indexId);
  c->tableUnlock(1);
  if (res == 0) {
    Engine().cursorProps(c->cursor(), &c->link->cursorProps);
    FMnewCurProps(c->link);
  }
  return res;
}
// TCursor 103 dropIndex(), 104 dropIndex(index), 105 dropIndex(index, tag).
template <int n>
int tcDropIndex(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "dropIndex");
  const std::string index = n >= 104 ? textArg(a[1], "dropIndex") : std::string();
  const std::string tag = n == 105 ? textArg(a[2], "dropIndex") : std::string();
  const int res = dropIndexOf(c, index, tag);
  if (res == kPrimaryDrop)
    kelWarnContext(kCtxTCursor, "dropIndex");
  else if (res && res != kUnknownError)
    kelWarnMethodResult(res, kCtxTCursor, "dropIndex");
  return setLogical(r, res == 0);
}
// Table 44 dropIndex(), 45 dropIndex(index), 46 dropIndex(index, tag).
template <int n>
int tbDropIndex(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "dropIndex");
  const std::string index = n >= 45 ? textArg(a[1], "dropIndex") : std::string();
  const std::string tag = n == 46 ? textArg(a[2], "dropIndex") : std::string();
  // The index is looked up through a cursor; the engine drops it by the table's name once the
  // cursor is closed.
  ZqeIndexDesc d;
  int res;
  {
    TableCursor tc(t);
    res = tc.res;
    if (res == 0 && !tc.c.findIndex(index.c_str(), tag.c_str(), &d)) {
      kelWarnCode2(kMsgClass, kUnknownIndex, index.c_str(), tag.c_str());
      res = kUnknownError;
    } else if (res == 0 && d.primary && !primaryDropPermitted(&tc.c)) {
      kelWarnCode(kMsgClass, kPrimaryDrop);
      res = kPrimaryDrop;
    }
  }
  if (res == 0) {
    const std::string name = getEngineName(t);
    res = Ops().deleteIndex(t->database->db, 0, name.c_str(), getMoveDesc(t).tableType, d.primary ? "" : d.name, d.tagName,
                            d.indexId);
  }
  if (res == kPrimaryDrop)
    kelWarnContext(kCtxTable, "dropIndex");
  else if (res && res != kUnknownError)
    kelWarnMethodResult(res, kCtxTable, "dropIndex");
  return setLogical(r, res == 0);
}

// 49 setIndex(index), 50 setIndex(index, tag): kept for the next TCursor open.
template <int n>
int tbSetIndex(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "setIndex");
  const std::string index = textArg(a[1], "setIndex");
  const std::string tag = n == 50 ? textArg(a[2], "setIndex") : std::string();
  bool found = false;
  if (index.size() <= 260 && tag.size() <= 31) {
    TableCursor tc(t);
    ZqeIndexDesc d;
    found = tc.res == 0 && tc.c.findIndex(index.c_str(), tag.c_str(), &d);
  }
  if (!found) {
    kelWarnCode2(kMsgClass, kUnknownIndex, index.c_str(), tag.c_str());
    kelWarnContext(kCtxTable, "setIndex");
    return setLogical(r, false);
  }
  t->indexName = index;
  if (n == 50) t->tagName = tag;
  return setLogical(r, true);
}

// 41 usesIndexes(names ...): the index files a dBASE table opens with.
int tbUsesIndexes(int count, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "usesIndexes");
  for (int i = 1; i < count; ++i) {
    D* v = kelResolveOperand(a[i]);
    const bool scalar = v->classId <= kelClassLogical || v->classId == kelClassValueProp || v->classId == 67;
    if (!scalar || !kelIsAssigned(v)) {
      kelWarnCodeTextNumber(kMsgClass, kBadArgument, "usesIndexes", i + 1);
      kelErrorCode(kMsgClass, kCtxTable, "usesIndexes");
      return setLogical(r, false);
    }
  }
  if (!isType(getMoveDesc(t).tableType, "DBASE")) return setLogical(r, false);
  std::vector<std::string> names;
  for (int i = 1; i < count; ++i) {
    const std::string name = textArg(a[i], "usesIndexes");
    std::string full;
    if (!kelResolveTableNameIn(t->database->session, t->database->db, name.c_str(), &full)) full = name;
    std::string host;
    if (!vrplat::HostPathOf(full.c_str(), host) || access(host.c_str(), F_OK) != 0) {
      kelWarnCode2(kMsgClass, kUnknownIndex, name.c_str(), "");
      return setLogical(r, false);
    }
    names.push_back(name);
  }
  t->dbaseIndexes = names;
  return setLogical(r, true);
}

// createIndex(options, fields): the options' words in key order, the fields by name or number.
// The entries of an options DynArray, each value as text (at most 260 characters; a value
// that does not convert to text counts as blank).
std::vector<std::pair<std::string, std::string>> optionTexts(D* opts) {
  std::vector<std::pair<std::string, std::string>> options;
  Temp it(kelInitDynIterator);
  kelDynIteratorAttach(it.v(), opts);
  const char* key = nullptr;
  D* value = nullptr;
  while (kelDynIteratorNext(it.v(), &key, &value)) {
    std::string text;
    Temp s(kelInitString);
    try {
      kelAssign(s.v(), value, 0);
      text = kelTextOf(s.v());
    } catch (const kelScriptError&) {
      text.clear();
    }
    if (text.size() > 260) text.resize(260);
    options.emplace_back(key ? key : "", text);
  }
  return options;
}

int createIndexOn(CursorObj* c, D* options, D* fields, int context) {
  D* opts = kelResolveOperand(options);
  D* list = kelResolveOperand(fields);
  if (kelDynCount(opts) > 19 || kelArrayCount(list) > 19) {
    kelWarnCode(kMsgClass, kArrayMismatch);
    kelErrorCode(kMsgClass, context, "CreateIndex");
    return kArrayMismatch;
  }
  ZqeIndexDesc d;
  std::memset(&d, 0, sizeof d);
  d.maintained = 1;
  for (const auto& [k, text] : optionTexts(opts)) {
    const bool on = strcasecmp(text.c_str(), "TRUE") == 0;
    if (isType(k, "MAINTAINED"))
      d.maintained = on;
    else if (isType(k, "CASEINSENSITIVE"))
      d.caseInsensitive = on;
    else if (isType(k, "CASESENSITIVE"))
      d.caseInsensitive = !on;
    else if (isType(k, "UNIQUE"))
      d.unique = on;
    else if (isType(k, "PRIMARY"))
      d.primary = on;
    else if (isType(k, "DESCENDING"))
      d.descending = on;
    else if (isType(k, "ASCENDING"))
      d.descending = !on;
    else if (isType(k, "IndexName"))
      std::snprintf(d.name, sizeof d.name, "%s", text.c_str());
    else if (isType(k, "TagName"))
      std::snprintf(d.tagName, sizeof d.tagName, "%s", text.c_str());
  }
  for (std::uint32_t i = 0; i < kelArrayCount(list) && d.keyFieldCount < 16; ++i) {
    D* f = kelResolveOperand(kelArrayElementAt(list, i, 0));
    if (!kelIsAssigned(f)) continue;
    WORD n = 0;
    if (f->classId == kelClassString) {
      n = c->fieldNumber(f, true);
    } else if (f->classId == kelClassSmallInt) {
      n = WORD(kelSmallIntValue(f));
    } else if (f->classId == kelClassAnyType || f->classId == kelClassValueProp) {
      // An element of an untyped Array: a text names the field, a whole number numbers it.
      std::string text;
      try {
        Temp s(kelInitString);
        kelAssign(s.v(), f, 0);
        text = kelTextOf(s.v());
      } catch (const kelScriptError&) {
        continue;
      }
      char* end = nullptr;
      const long number = std::strtol(text.c_str(), &end, 10);
      if (!text.empty() && end && !*end) {
        n = WORD(number);
      } else {
        n = FMfieldNumber(c->link, text.c_str(), 1);
        if (!n) kelWarnCode2(kMsgClass, kNoFieldName, text.c_str(), tableNameOf(c));
      }
    } else {
      continue;
    }
    if (n < 1 || n > c->fieldCount()) return kNoFieldName;
    d.keyFields[d.keyFieldCount++] = n;
  }
  if (d.primary) d.unique = 1;
  // A native secondary index on one case-sensitive field carries the field's name.
  if (isType(c->link->tableType, "VANDREL") && !d.primary && d.keyFieldCount == 1) {
    const char* field = FMnameOfField(c->link, d.keyFields[0]);
    if (!d.caseInsensitive && !d.name[0] && field) std::snprintf(d.name, sizeof d.name, "%s", field);
  }
  int res = c->tableLock(1);
  if (res) {
    kelWarnResult(res);
    return kWriteLockFailed;
  }
  res = Ops().addIndex(c->link->database, c->cursor(), nullptr, nullptr, &d, nullptr);
  c->tableUnlock(1);
  if (res == 0) {
    Engine().cursorProps(c->cursor(), &c->link->cursorProps);
    FMnewCurProps(c->link);
  }
  return res;
}
int tcCreateIndex(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "CreateIndex");
  const int res = createIndexOn(c, a[1], a[2], kCtxTCursor);
  if (res != kArrayMismatch) kelWarnMethodResult(res, kCtxTCursor, "CreateIndex");
  return setLogical(r, res == 0);
}
int tbCreateIndex(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "CreateIndex");
  TableCursor tc(t);
  int res = tc.res;
  if (res == 0) res = createIndexOn(&tc.c, a[1], a[2], kCtxTable);
  if (res != kArrayMismatch) kelWarnMethodResult(res, kCtxTable, "CreateIndex");
  return setLogical(r, res == 0);
}

// ---- Restructure -----------------------------------------------------------------------------------

int tbRestructure(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableOf(kelResolveOperand(a[0]));
  if (!t->attached()) {
    kelWarnCode(kMsgClass, kTableNotAttached);
    kelMethodFailed("Restructure");
  }
  D* opts = kelResolveOperand(a[1]);
  if (static_cast<kelDynArray*>(opts)->elementClass > 19) {
    kelWarnCode(kMsgClass, kArrayMismatch);
    kelErrorCode(kMsgClass, kCtxTable, "Restructure");
    return setLogical(r, false);
  }
  const int res = kelRestructure(t, optionTexts(opts));
  if (res) kelWarnResult(res);
  return setLogical(r, res == 0);
}

// 111 addRefInt(name), 112 addValCheck(name), 113 addRefInt(TCursor), 114 addValCheck(TCursor):
// the rules or checks of a structure table added to the table.
template <int n>
int tbAddRules(int, A a, D* r) {
  MethodBracket bracket;
  const bool checks = n == 112 || n == 114;
  const char* method = checks ? "addValCheck" : "addRefInt";
  TableObj* t = tableReady(a[0], method);
  if (n >= 113) ready(a[1], method);
  const int res = kelAddStructureRules(t, a[1], n <= 112, checks);
  kelWarnMethodResult(res, kCtxTable, method);
  return setLogical(r, res == 0);
}

int tcEmpty(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "empty");
  int res = hasRights(c, 15, "empty") ? c->post(true) : int(kInternal);
  if (res == 0) res = emptyCursor(c);
  kelWarnMethodResult(res, kCtxTCursor, "empty");
  return setLogical(r, res == 0);
}
int tcCopyName(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "copy");
  const std::string name = textArg(a[1], "copy");
  TableObj t;
  int res = t.attach(nullptr, name.c_str(), "");
  if (res == 0) res = copyToTable(c, &t);
  t.unAttach(false);
  kelWarnMethodResult(res, kCtxTCursor, "copy");
  return setLogical(r, res == 0);
}
int tcCopyTable(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "copy");
  TableObj* t = tableReady(a[1], "copy");
  const int res = copyToTable(c, t);
  kelWarnMethodResult(res, kCtxTCursor, "copy");
  return setLogical(r, res == 0);
}

constexpr std::uint8_t T = kelClassTCursor, Tb = kelClassTable;
const kelRoutineBinding kBindings[] = {
    {T, 5, "copy", tcCopyName},
    {T, 6, "copy", tcCopyTable},
    {T, 20, "empty", tcEmpty},
    {T, 61, "add", tcAdd<61>},
    {T, 62, "add", tcAdd<62>},
    {T, 63, "add", tcAdd<63>},
    {T, 64, "add", tcAdd<64>},
    {T, 65, "add", tcAdd<65>},
    {T, 66, "add", tcAdd<66>},
    {T, 67, "add", tcAdd<67>},
    {T, 68, "add", tcAdd<68>},
    {T, 69, "add", tcAdd<69>},
    {T, 70, "compact", tcCompact<70>},
    {T, 71, "compact", tcCompact<71>},
    {T, 72, "reIndex", tcReindex<72>},
    {T, 73, "reIndex", tcReindex<73>},
    {T, 74, "reIndexAll", tcReindex<74>},
    {T, 75, "subtract", tcSubtract<75>},
    {T, 76, "subtract", tcSubtract<76>},
    {T, 77, "subtract", tcSubtract<77>},
    {T, 103, "dropIndex", tcDropIndex<103>},
    {T, 104, "dropIndex", tcDropIndex<104>},
    {T, 105, "dropIndex", tcDropIndex<105>},
    {T, 176, "createIndex", tcCreateIndex},
    {Tb, 5, "empty", tbEmpty},
    {Tb, 6, "copy", tbCopyName},
    {Tb, 7, "copy", tbCopyTable},
    {Tb, 8, "rename", tbRename},
    {Tb, 28, "add", tbAdd<28>},
    {Tb, 29, "add", tbAdd<29>},
    {Tb, 30, "add", tbAdd<30>},
    {Tb, 31, "add", tbAdd<31>},
    {Tb, 32, "add", tbAdd<32>},
    {Tb, 33, "add", tbAdd<33>},
    {Tb, 34, "subtract", tbSubtract<34>},
    {Tb, 35, "subtract", tbSubtract<35>},
    {Tb, 36, "compact", tbCompact<36>},
    {Tb, 37, "compact", tbCompact<37>},
    {Tb, 38, "reIndex", tbReindex<38>},
    {Tb, 39, "reIndex", tbReindex<39>},
    {Tb, 40, "reIndexall", tbReindex<40>},
    {Tb, 41, "usesIndexes", tbUsesIndexes},
    {Tb, 42, "delete", tbDelete},
    {Tb, 44, "dropIndex", tbDropIndex<44>},
    {Tb, 45, "dropIndex", tbDropIndex<45>},
    {Tb, 46, "dropIndex", tbDropIndex<46>},
    {Tb, 49, "setIndex", tbSetIndex<49>},
    {Tb, 50, "setIndex", tbSetIndex<50>},
    {Tb, 56, "protect", tbProtect<56>},
    {Tb, 57, "protect", tbProtect<57>},
    {Tb, 58, "unProtect", tbProtect<58>},
    {Tb, 59, "unProtect", tbProtect<59>},
    {Tb, 70, "restructure", tbRestructure},
    {Tb, 71, "copy", tbCopyProc<false>},
    {Tb, 72, "copy", tbCopyProc<true>},
    {Tb, 73, "rename", tbRenameProc},
    {Tb, 74, "subtract", tbSubtract<74>},
    {Tb, 75, "add", tbAddProc<75>},
    {Tb, 76, "add", tbAddProc<76>},
    {Tb, 77, "empty", tbEmptyProc},
    {Tb, 78, "delete", tbDeleteProc<78>},
    {Tb, 79, "delete", tbDeleteProc<79>},
    {Tb, 80, "delete", tbDelete},
    {kelClassDatabase, 7, "delete", dbDelete<7>},
    {kelClassDatabase, 8, "delete", dbDelete<8>},
    {kelClassDatabase, 9, "delete", dbDelete<9>},
    {Tb, 103, "protect", tbProtectProc<103>},
    {Tb, 104, "protect", tbProtectProc<104>},
    {Tb, 105, "unProtect", tbProtectProc<105>},
    {Tb, 106, "unProtect", tbProtectProc<106>},
    {Tb, 111, "addRefInt", tbAddRules<111>},
    {Tb, 112, "addValCheck", tbAddRules<112>},
    {Tb, 113, "addRefInt", tbAddRules<113>},
    {Tb, 114, "addValCheck", tbAddRules<114>},
    {Tb, 131, "createIndex", tbCreateIndex},
};

}  // namespace krmaint

const kelRoutineBinding* kelMaintenanceBindings(int* count) {
  *count = int(std::size(krmaint::kBindings));
  return krmaint::kBindings;
}

}  // namespace keldb
