// The family of a table: the files that belong to it. The table file itself; the members
// entered with operation 41 (kept in the table's description, so they travel with the
// file); and the companions kept beside it whenever they are there: the view-settings
// file and the lock file. A member whose name begins with the table's
// name is kept by its ending, so it follows the table when the table is renamed.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core.h"
#include "dbase.h"
#include "valid.h"
#include "vrplat/hostpath.h"
#include "win32/textconv.h"

using namespace zqe;

namespace {

constexpr const char* kMemberKey = "family:";
constexpr char kStemMark = '=';  // a stored member name relative to the table's name

enum class Driver { Native, DBase, Unknown };

Driver DriverOf(const char* type) {
  if (!type || !*type || *type == ' ') return Driver::Native;
  if (strcasecmp(type, "VANDREL") == 0 || strcasecmp(type, "STANDARD") == 0) return Driver::Native;
  if (strcasecmp(type, "DBASE") == 0) return Driver::DBase;
  return Driver::Unknown;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

bool EndsWithNoCase(const std::string& s, const char* end) {
  size_t n = std::strlen(end);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, end) == 0;
}

std::string BaseName(const std::string& p, const char* seps) {
  size_t slash = p.find_last_of(seps);
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string Folder(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? std::string(".") : hostPath.substr(0, slash);
}

std::string Stem(const std::string& fileName) {
  size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::string RealFolder(const std::string& folder) {
  char real[4096];
  return realpath(folder.c_str(), real) ? std::string(real) : folder;
}

// The name a directory entry of the folder has when it matches name without regard to
// case; "" when there is none.
std::string FindInFolder(const std::string& folder, const std::string& name) {
  if (FileExists(folder + "/" + name)) return name;
  std::string host;  // the path layer matches names without case
  std::string dos = vrplat::DosPathOf(folder) + "\\" + vrplat::Utf8ToAnsi(name.c_str());
  if (!vrplat::HostPathOf(dos.c_str(), host) || !FileExists(host)) return "";
  return BaseName(host, "/");
}

// The table a family operation names: its host path, checked to be a table the session
// may read, and shared.
struct Target {
  std::string path, folder, fileName;  // fileName: the table file's name (UTF-8)
  std::shared_ptr<Table> table;
};

ZqeResult OpenTarget(Database& db, const char* tableName, bool forWrite, Target& out) {
  if (!TablePath(db, tableName, out.path)) return TablePathError(tableName);
  if (!FileExists(out.path)) return ZQE_NOSUCHTABLE;
  if (ZqeResult r = ShareTable(out.path, !forWrite, out.table)) return r;
  DWORD rights;
  if (ZqeResult r = OpenRights(*out.table, &rights)) return r;
  out.folder = Folder(out.path);
  out.fileName = BaseName(out.path, "/");
  return ZQE_OK;
}

// The stored form of a member's name: relative to the table's name when it begins with it.
std::string StoredName(const Target& t, const std::string& member) {
  std::string stem = Stem(t.fileName);
  if (member.size() > stem.size() && strncasecmp(member.c_str(), stem.c_str(), stem.size()) == 0)
    return std::string(1, kStemMark) + Upper(member.substr(stem.size()));
  return Upper(member);
}

std::string ResolvedName(const Target& t, const std::string& stored) {
  if (!stored.empty() && stored[0] == kStemMark) return Stem(t.fileName) + stored.substr(1);
  return stored;
}

struct Member {
  std::string fileName;  // UTF-8, without folder
  DWORD kind = ZQE_FML_UNKNOWN;
};

ZqeResult StoredMembers(Target& t, std::vector<Member>& out) {
  sqlite3_stmt* q = nullptr;
  int rc = sqlite3_prepare_v2(
      t.table->db, "SELECT key, value FROM zqe_table WHERE substr(key, 1, 7) = ?1 ORDER BY rowid", -1, &q, nullptr);
  if (rc != SQLITE_OK) return MapSqlite(rc);
  sqlite3_bind_text(q, 1, kMemberKey, -1, SQLITE_STATIC);
  while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
    const char* key = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    Member m;
    m.fileName = ResolvedName(t, key + std::strlen(kMemberKey));
    m.kind = DWORD(sqlite3_column_int64(q, 1));
    out.push_back(m);
  }
  sqlite3_finalize(q);
  return rc == SQLITE_DONE ? ZqeResult(ZQE_OK) : MapSqlite(rc);
}

// The member a caller names: a file name, or a path into the table's folder.
ZqeResult MemberName(const Target& t, const char* given, std::string& out) {
  std::string g = given;
  if (g.find_first_of("\\/:") != std::string::npos) {
    std::string host;
    if (!vrplat::HostPathOf(g.c_str(), host)) return ZQE_INVALIDPARAM;
    if (RealFolder(Folder(host)) != RealFolder(t.folder)) return ZQE_INVALIDPARAM;  // family files stay together
    out = BaseName(host, "/");
  } else {
    out = vrplat::AnsiToUtf8(g.c_str());
  }
  if (out.empty() || out == "." || out == ".." || strcasecmp(out.c_str(), t.fileName.c_str()) == 0)
    return ZQE_INVALIDPARAM;
  return ZQE_OK;
}

bool IsViewSettingsName(const std::string& name) { return EndsWithNoCase(name, ".TV") || EndsWithNoCase(name, ".TVF"); }

void PutOem(char* dest, size_t size, const std::string& utf8) {
  std::string oem = vrplat::Utf8ToOem(utf8.c_str());
  std::memset(dest, 0, size);
  std::memcpy(dest, oem.data(), std::min(oem.size(), size - 1));
}

// Shared by 41 and 42: the arguments, the table and the member's name.
struct MemberCall {
  Target target;
  std::string member;
  bool viewForm = false;  // the table was named by its view-settings file
  bool dbase = false;     // target.table stays null: the call needs only the table's path
  DWORD kind = ZQE_FML_UNKNOWN;
};

// A dBASE table's target: its path (a name without extension is a .DBF file), which must
// be there.
ZqeResult DbaseTarget(Database& db, const std::string& name, Target& out) {
  const std::string n = DbaseTableName(name.c_str());
  if (!TablePath(db, n.c_str(), out.path)) return TablePathError(n.c_str());
  if (!FileExists(out.path)) return ZQE_NOSUCHTABLE;
  out.folder = Folder(out.path);
  out.fileName = BaseName(out.path, "/");
  return ZQE_OK;
}

ZqeResult PrepareMemberCall(hZqeDb dbh, const char* tableName, const char* driverType, ZqeFamilyRec* rec,
                            MemberCall& call) {
  Database* db = GetDb(dbh);
  if (!db) return ZQE_OPENDBFIRST;
  if (!tableName || !*tableName) return ZQE_INVALIDPARAM;
  std::string name = tableName;
  call.viewForm = IsViewSettingsName(name);
  Driver drv = DriverOf(driverType);
  if (drv == Driver::Native && (!driverType || !*driverType) && EndsWithNoCase(name, ".TVF")) drv = Driver::DBase;
  if (drv == Driver::Unknown) return ZQE_UNKNOWNDRIVER;
  if (!rec) return ZQE_INVALIDPARAM;
  call.dbase = drv == Driver::DBase;
  std::string tablePart = name;
  if (call.viewForm) tablePart = name.substr(0, name.rfind('.')) + (call.dbase ? ".DBF" : ".DB");
  ZqeResult opened =
      call.dbase ? DbaseTarget(*db, tablePart, call.target) : OpenTarget(*db, tablePart.c_str(), true, call.target);
  if (opened) return opened;
  if (call.target.table && call.target.table->dbase) {  // a dBASE table named without its type
    call.dbase = true;
    call.target.table.reset();
  }
  if (call.viewForm) {
    call.member = Stem(call.target.fileName) + (call.dbase ? ".TVF" : ".TV");
    return ZQE_OK;
  }
  char given[262] = {};
  std::memcpy(given, rec->fileName, sizeof rec->fileName);
  std::string oem = given;
  std::string ansi = vrplat::OemToAnsi(oem.c_str());
  if (ZqeResult r = MemberName(call.target, ansi.c_str(), call.member)) return r;
  DWORD kind = rec->kind;
  if (kind > ZQE_FML_BLOBFILE) return ZQE_INVALIDPARAM;
  call.kind = kind;
  return ZQE_OK;
}

ZqeResult WriteMember(Table& t, const std::string& key, const DWORD* kind) {
  if (!t.writable) return ZQE_READONLYFIELD;
  ZqeResult r = BeginWrite(t);
  if (r) return r;
  sqlite3_stmt* q = nullptr;
  int rc = sqlite3_prepare_v2(
      t.db,
      kind ? "INSERT INTO zqe_table(key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"
           : "DELETE FROM zqe_table WHERE key = ?1",
      -1, &q, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (kind) sqlite3_bind_int64(q, 2, *kind);
    rc = sqlite3_step(q);
  }
  sqlite3_finalize(q);
  return EndWrite(t, rc == SQLITE_DONE ? ZqeResult(ZQE_OK) : MapSqlite(rc ? rc : SQLITE_ERROR));
}

// The member's 1-based position in the stored list (0: not stored).
WORD StoredPosition(Target& t, const std::string& member) {
  std::vector<Member> ms;
  if (StoredMembers(t, ms)) return 0;
  for (size_t i = 0; i < ms.size(); i++)
    if (strcasecmp(ms[i].fileName.c_str(), member.c_str()) == 0) return WORD(i + 2);  // the table is 1
  return 0;
}

// The list cursor of a family's members, numbered in order.
ZqeResult MemberList(const std::vector<Member>& members, hZqeCur* list) {
  std::vector<std::vector<BYTE>> recs;
  WORD id = 0;
  for (const Member& m : members) {
    ZqeFamilyRec r;
    std::memset(&r, 0, sizeof r);
    PutOem(r.name, sizeof r.name, m.fileName);
    r.id = ++id;
    r.kind = m.kind;
    PutOem(r.fileName, sizeof r.fileName, m.fileName);
    recs.emplace_back(sizeof r);
    std::memcpy(recs.back().data(), &r, sizeof r);
  }
  return MakeListCursor(WORD(sizeof(ZqeFamilyRec)), std::move(recs), list);
}

// The files beside a dBASE table that belong to it: its production index, its memo file, the
// single index of its own name (opened with the table) and its view settings.
constexpr std::pair<const char*, DWORD> kDbaseCompanions[] = {
    {".MDX", ZQE_FML_INDEX}, {".DBT", ZQE_FML_BLOBFILE}, {".NDX", ZQE_FML_INDEX}, {".TVF", ZQE_FML_UNKNOWN}};

std::vector<Member> DbaseMembers(const std::string& tablePath) {
  const std::string folder = Folder(tablePath), stem = Stem(BaseName(tablePath, "/"));
  std::vector<Member> out;
  for (const auto& [extension, kind] : kDbaseCompanions) {
    const std::string onDisk = FindInFolder(folder, stem + extension);
    if (!onDisk.empty()) out.push_back({onDisk, kind});
  }
  return out;
}

// A dBASE table's family: the table file (a name without extension is a .DBF file) and its
// companions, those that exist.
ZqeResult DbaseFamily(Database& db, const char* tableName, hZqeCur* list) {
  const std::string name = DbaseTableName(tableName);
  std::string path;
  if (!TablePath(db, name.c_str(), path)) return TablePathError(name.c_str());
  if (!FileExists(path)) return ZQE_NOSUCHTABLE;
  std::vector<Member> members{{BaseName(path, "/"), ZQE_FML_TABLE}};
  for (Member& m : DbaseMembers(path)) members.push_back(m);
  return MemberList(members, list);
}

// Operations 41 and 42 on a dBASE table, which keeps no list of members: its family is the
// files of its own name beside it. Entering one of those that is there answers its place in
// the family; another file cannot be entered, the table's files having no room for its name.
// The view settings may be taken out (they belong while they are there, as for any table);
// the other companions belong by their names and stay.
ZqeResult DbaseMemberCall(const MemberCall& call, bool add, WORD* id) {
  *id = 0;
  const std::string stem = Stem(call.target.fileName);
  bool companion = false;
  for (const auto& [extension, kind] : kDbaseCompanions)
    companion = companion || strcasecmp(call.member.c_str(), (stem + extension).c_str()) == 0;
  if (!add) {
    if (IsViewSettingsName(call.member) && companion) return ZQE_OK;
    return companion ? ZQE_NOTSUPPORTED : ZQE_FMLMEMBERNOTFOUND;
  }
  if (!companion) return ZQE_NOTSUPPORTED;
  const std::vector<Member> members = DbaseMembers(call.target.path);
  for (size_t i = 0; i < members.size(); i++)
    if (strcasecmp(members[i].fileName.c_str(), call.member.c_str()) == 0) {
      *id = WORD(i + 2);  // the table is 1
      return ZQE_OK;
    }
  return ZQE_FMLMEMBERNOTFOUND;  // a companion's name, but no such file
}

}  // namespace

ZQEAPI ZqeOpenFamilyList(hZqeDb dbh, const char* tableName, const char* driverType, hZqeCur* list) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  *list = 0;
  NEED_DATABASE(dbh);
  const char* ctx = tableName ? tableName : "";
  Driver drv = DriverOf(driverType);
  if (drv == Driver::Unknown) return Report(ZQE_UNKNOWNDRIVER, driverType);
  if (drv == Driver::DBase) return Report(DbaseFamily(*db, tableName, list), ctx);
  Target t;
  if (ZqeResult r = OpenTarget(*db, tableName, false, t)) return Report(r, ctx);
  if (t.table->dbase) return Report(DbaseFamily(*db, tableName, list), ctx);  // named without its type
  std::vector<Member> members;
  members.push_back({t.fileName, ZQE_FML_TABLE});
  std::vector<Member> stored;
  if (ZqeResult r = StoredMembers(t, stored)) return Report(r, ctx);
  for (Member& m : stored) {
    std::string onDisk = FindInFolder(t.folder, m.fileName);
    if (!onDisk.empty()) m.fileName = onDisk;
    members.push_back(m);
  }
  std::string stem = Stem(t.fileName);
  // The write-ahead log lives only while a connection is open and is part of the table file.
  const std::string companions[] = {stem + ".TV", stem + ".TVF", stem + ".LCK"};
  for (const std::string& c : companions) {
    std::string onDisk = FindInFolder(t.folder, c);
    if (onDisk.empty()) continue;
    bool listed = false;
    for (const Member& m : members) listed = listed || strcasecmp(m.fileName.c_str(), onDisk.c_str()) == 0;
    if (!listed) members.push_back({onDisk, ZQE_FML_UNKNOWN});
  }
  return Report(MemberList(members, list), "");
}

ZQEAPI ZqeAddFamilyMember(hZqeDb dbh, const char* tableName, const char* driverType, ZqeFamilyRec* member) {
  LOCKED_STATE;
  NEED_STARTED;
  const char* ctx = tableName ? tableName : "";
  MemberCall call;
  if (ZqeResult r = PrepareMemberCall(dbh, tableName, driverType, member, call)) return Report(r, ctx);
  WORD pos = 0;
  if (call.dbase) {
    if (ZqeResult r = DbaseMemberCall(call, true, &pos)) return Report(r, call.member);
  } else {
    std::string key = std::string(kMemberKey) + StoredName(call.target, call.member);
    if (ZqeResult r = WriteMember(*call.target.table, key, &call.kind)) return Report(r, ctx);
    pos = StoredPosition(call.target, call.member);
  }
  if (call.viewForm) {
    std::memcpy(member, &pos, sizeof pos);  // the caller's output word
  } else {
    member->id = pos;
  }
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeDropFamilyMember(hZqeDb dbh, const char* tableName, const char* driverType, ZqeFamilyRec* member) {
  LOCKED_STATE;
  NEED_STARTED;
  const char* ctx = tableName ? tableName : "";
  MemberCall call;
  if (ZqeResult r = PrepareMemberCall(dbh, tableName, driverType, member, call)) return Report(r, ctx);
  WORD none = 0;
  if (call.viewForm) std::memcpy(member, &none, sizeof none);
  if (call.dbase) {
    ZqeResult r = DbaseMemberCall(call, false, &none);
    return Report(r, r ? call.member : std::string());
  }
  if (!StoredPosition(call.target, call.member)) {
    // The view-settings file belongs to the family while it is there, entered or not.
    if (IsViewSettingsName(call.member) &&
        strcasecmp(Stem(call.member).c_str(), Stem(call.target.fileName).c_str()) == 0)
      return Report(ZQE_OK, "");
    return Report(ZQE_FMLMEMBERNOTFOUND, call.member);
  }
  std::string key = std::string(kMemberKey) + StoredName(call.target, call.member);
  if (ZqeResult r = WriteMember(*call.target.table, key, nullptr)) return Report(r, ctx);
  return Report(ZQE_OK, "");
}

namespace zqe {

std::string DbaseTableName(const char* name) {
  std::string n = name ? name : "";
  const std::string given = BaseName(n, "\\/:");
  if (!given.empty() && given.find('.') == std::string::npos) n += ".DBF";
  return n;
}

void NameDbaseCompanions(const std::string& tablePath, const std::string& oldStem) {
  const std::string folder = Folder(tablePath), stem = Upper(Stem(BaseName(tablePath, "/")));
  // The production index names its table in 16 bytes at 4; a dBASE IV memo file in 8 at 8.
  const std::pair<const char*, std::pair<off_t, size_t>> fields[] = {{".MDX", {4, 16}}, {".DBT", {8, 8}}};
  for (const auto& [extension, field] : fields) {
    const std::string onDisk = FindInFolder(folder, stem + extension);
    if (onDisk.empty()) continue;
    int fd = open((folder + "/" + onDisk).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    std::string held(field.second, '\0');
    if (pread(fd, held.data(), held.size(), field.first) == ssize_t(held.size()) &&
        strncasecmp(held.c_str(), oldStem.c_str(), held.size()) == 0 &&
        std::strlen(held.c_str()) == std::min(oldStem.size(), held.size()) && stem.size() <= held.size()) {
      std::string now(field.second, '\0');
      std::memcpy(now.data(), stem.data(), stem.size());
      (void)!pwrite(fd, now.data(), now.size(), field.first);
    }
    close(fd);
  }
}

std::vector<std::string> FamilyCompanions(Table& table, const std::string& tablePath) {
  std::vector<std::string> out;
  if (table.dbase) {
    for (const Member& m : DbaseMembers(tablePath)) out.push_back(m.fileName);
    return out;
  }
  Target t;
  t.path = tablePath;
  t.folder = Folder(tablePath);
  t.fileName = BaseName(tablePath, "/");
  std::string stem = Stem(t.fileName);
  std::vector<std::string> names = {stem + ".TV", stem + ".TVF"};
  // The members stored by their ending; their list is read from the table's description.
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(table.db, "SELECT key FROM zqe_table WHERE substr(key, 1, 7) = ?1 ORDER BY rowid", -1, &q,
                         nullptr) == SQLITE_OK) {
    sqlite3_bind_text(q, 1, kMemberKey, -1, SQLITE_STATIC);
    while (sqlite3_step(q) == SQLITE_ROW) {
      const char* key = reinterpret_cast<const char*>(sqlite3_column_text(q, 0)) + std::strlen(kMemberKey);
      if (*key == kStemMark) names.push_back(ResolvedName(t, key));
    }
  }
  sqlite3_finalize(q);
  for (const std::string& n : names) {
    if (EndsWithNoCase(n, ".LCK")) continue;  // the lock code owns the lock file
    std::string onDisk = FindInFolder(t.folder, n);
    if (onDisk.empty() || strcasecmp(onDisk.c_str(), t.fileName.c_str()) == 0) continue;
    bool listed = false;
    for (const std::string& o : out) listed = listed || o == onDisk;
    if (!listed) out.push_back(onDisk);
  }
  return out;
}

}  // namespace zqe
