// File-object kinds with their display names and extension lists, path specifications
// (alias, directory and pattern), the listing of matching files and server tables, and
// the small name utilities built on them.
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "dbengine.h"
#include "coresvc/dbsvc.h"
#include "coresvc/dosfile.h"
#include "drives.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"
#include "coresvc/titles.h"

using coresvc::db::CopyText;
using coresvc::db::Engine;
using coresvc::db::SameText;

namespace {

const UINT kKindNames = 24482, kKindExtensions = 24535;
const UINT kUserTables = 24591, kAnyTable = 24636, kProjectName = 24481, kPrivateName = 24637;

bool ValidKind(LONG kind) { return kind >= 0 && kind < FILEOBJ_KINDS; }
bool IsTextKind(LONG kind) { return kind == 5 || kind == 8 || kind == 13 || kind == 32 || kind == 33 || kind == 34; }
bool IsTableKind(LONG kind) { return kind == 1 || kind == 9 || kind == 11 || kind == 12; }

std::string Load(UINT id, int max) {
  char text[128] = "";
  APloadStringA(nullptr, id, text, max + 1);
  return text;
}

// The extension of a pattern or name, without its dot ("" when there is none).
std::string ExtensionOf(LPCSTR text) {
  const char* slash = std::strrchr(text, '\\');
  const char* dot = std::strrchr(slash ? slash : text, '.');
  return dot ? dot + 1 : "";
}

// Whether one pattern of a ";"-separated list matches the name.
bool MatchList(LPCSTR name, LPCSTR list, bool longMatch) {
  std::string all = list ? list : "";
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    std::string pattern = all.substr(start, end - start);
    if (!pattern.empty()) {
      bool hit = longMatch ? WildcardMatchLong(name, pattern.c_str()) != 0
                           : WildcardMatch(GetFileName(name), pattern.c_str()) != 0;
      if (hit) return true;
    }
    start = end + 1;
  }
  return false;
}

bool StripPrefix(LPCSTR name, LPCSTR prefix, LPSTR out) {
  size_t n = std::strlen(prefix);
  if (n && std::strlen(name) >= n &&
      CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name, int(n), prefix, int(n)) == CSTR_EQUAL) {
    if (prefix[n - 1] == '\\') {
      CopyText(out, name + n, VNM_PATH_MAX - 1);
      return true;
    }
    if (name[n] == '\\') {
      CopyText(out, name + n + 1, VNM_PATH_MAX - 1);
      return true;
    }
  }
  CopyText(out, name, VNM_PATH_MAX - 1);
  return false;
}

bool DriveAbsolute(LPCSTR name) { return name[0] && name[1] == ':'; }
bool NetworkName(LPCSTR name) { return name[0] == '\\' && name[1] == '\\'; }

std::string AliasPath(VNMSession* s, LPCSTR alias) {
  VNMAlias* a = VNMfindDB(s, alias);
  return a ? a->desc.phyName : "";
}

}  // namespace

SRVAPI LPCSTR VNMprojectString(void) {
  static char name[32] = "";
  if (!name[0]) {
    CopyText(name, Load(kProjectName, 30).c_str(), 30);
    if (!name[0]) std::strcpy(name, "WORK");
  }
  return name;
}

SRVAPI LPCSTR VNMprivateString(void) {
  static char name[32] = "";
  if (!name[0]) {
    CopyText(name, Load(kPrivateName, 30).c_str(), 30);
    if (!name[0]) std::strcpy(name, "PRIV");
  }
  return name;
}

SRVAPI int VNMfileObjName(LONG kind, LPSTR out) {
  if (!out) return 0;
  out[0] = 0;
  if (!ValidKind(kind)) return 0;
  return APloadStringA(nullptr, kKindNames + UINT(kind), out, 81);
}

SRVAPI int VNMfileObjExtension(LONG kind, LPSTR out) {
  if (!out) return 0;
  out[0] = 0;
  if (!ValidKind(kind)) return 0;
  return APloadStringA(nullptr, kKindExtensions + UINT(kind), out, 91);
}

SRVAPI LONG VNMfileObjFromString(LPCSTR text) {
  if (!text || !text[0]) return 0;
  if (SameText(text, Load(kUserTables, 80).c_str())) return FILEOBJ_TABLES;
  char name[96];
  for (LONG k = 0; k < FILEOBJ_KINDS; k++)
    if (VNMfileObjName(k, name) > 0 && SameText(name, text)) return k;
  return 0;
}

SRVAPI void VNMfileObjDBextension(VNMSession* s, LPCSTR alias, LONG kind, LPSTR out) {
  if (!out) return;
  char name[32];
  VNMstripColons(alias, name);
  bool project = !name[0] || SameText(name, VNMprojectString()) || SameText(name, "WORK");
  if (VNMisDBserver(s, name) || (project && (kind == FILEOBJ_TABLES || kind == FILEOBJ_ALL_TABLES))) {
    std::strcpy(out, Load(kAnyTable, 90).c_str());
    return;
  }
  VNMfileObjExtension(kind, out);
}

SRVAPI LONG VNMmatchFileObjExtension(LONG kind, LPCSTR extension) {
  if (!extension) return 0;
  if (*extension == '.') extension++;
  char list[96];
  if (VNMfileObjExtension(kind, list) <= 0) return 0;
  std::string all = list;
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    std::string pattern = all.substr(start, end - start);
    size_t dot = pattern.rfind('.');
    if (dot != std::string::npos && SameText(pattern.c_str() + dot + 1, extension)) return 1;
    start = end + 1;
  }
  return 0;
}

SRVAPI LONG VNMfileObjFromName(VNMSession* s, LPCSTR alias, LPCSTR name, LONG suggested) {
  if (!name) name = "";
  char part[32] = "";
  if (alias)
    VNMstripColons(alias, part);
  else
    VNMdecomposeAlias(name, part, nullptr);
  if (part[0] && VNMisDBserver(s, part)) return IsTableKind(suggested) ? suggested : FILEOBJ_TABLES;
  LPCSTR dot = GetExtensionDot(name);
  if (*dot) {
    if (ValidKind(suggested) && VNMmatchFileObjExtension(suggested, dot)) return suggested;
    for (LONG k = 0; k < FILEOBJ_KINDS; k++) {
      if (!VNMmatchFileObjExtension(k, dot)) continue;
      if (k == FILEOBJ_FILES) return suggested;
      return IsTextKind(k) ? LONG(FILEOBJ_TEXT) : k;
    }
  }
  return suggested == FILEOBJ_ALL_TABLES ? LONG(FILEOBJ_TABLES) : suggested;
}

SRVAPI LONG VNMenumFileObjects(VNMSession* s, LPCSTR alias, VNMfileObjEnumProc callback, LONG_PTR user) {
  if (!callback) return 0;
  char name[96];
  if (alias && VNMisDBserver(s, alias)) {
    LONG r = callback(user, FILEOBJ_TABLES, Load(kUserTables, 80).c_str());
    if (r) return r;
    VNMfileObjName(FILEOBJ_ALL_TABLES, name);
    return callback(user, FILEOBJ_ALL_TABLES, name);
  }
  for (LONG k = 0; k < FILEOBJ_KINDS; k++) {
    if (k == FILEOBJ_ALL_TABLES || VNMfileObjName(k, name) <= 0) continue;
    LONG r = callback(user, k, name);
    if (r) return r;
  }
  return 0;
}

SRVAPI LONG VNMhasWildCards(LPCSTR name) { return name && (std::strchr(name, '*') || std::strchr(name, '?')) ? 1 : 0; }

SRVAPI LONG VNMisDirectory(VNMSession* s, LPCSTR name) {
  if (!name || VNMhasWildCards(name)) return 0;
  char alias[32];
  VNMdecomposeAlias(name, alias, nullptr);
  return alias[0] && VNMisDBserver(s, alias) ? 0 : 1;
}

SRVAPI void VNMstripColons(LPCSTR alias, LPSTR out) {
  if (!out) return;
  out[0] = 0;
  if (!alias) return;
  if (*alias == ':') alias++;
  CopyText(out, alias, VNM_ALIAS_MAX);
  size_t n = std::strlen(out);
  if (n && out[n - 1] == ':') out[n - 1] = 0;
}

// A name of 30 or 31 characters does not fit between colons in 32 bytes: refused, the
// name left as it was, rather than cut.
SRVAPI WORD VNMaddColons(LPSTR alias) {
  if (!alias) return VNM_INVALID_ARGUMENT;
  size_t n = std::strlen(alias);
  if (n > VNM_ALIAS_MAX - 2) return VNM_NAME_TOO_LONG;
  std::memmove(alias + 1, alias, n);
  alias[0] = ':';
  alias[n + 1] = ':';
  alias[n + 2] = 0;
  return 0;
}

SRVAPI WORD VNMcombineAlias(LPCSTR alias, LPCSTR rest, LPSTR out) {
  if (!out) return VNM_INVALID_ARGUMENT;
  if (!rest) rest = "";
  char name[32];
  VNMstripColons(alias, name);
  if (std::strlen(name) + std::strlen(rest) >= VNM_PATH_MAX) return VNM_NAME_TOO_LONG;
  if (rest[0] == ':') {
    std::strcpy(out, rest);
    return 0;
  }
  std::string s = std::string(":") + name + ":" + rest;
  std::strcpy(out, s.c_str());
  return 0;
}

SRVAPI WORD VNMaddPaths(LPSTR path, LPCSTR rest) {
  if (!path) return VNM_INVALID_ARGUMENT;
  if (!rest) rest = "";
  size_t n = std::strlen(path);
  bool slash = n && path[n - 1] != '\\' && rest[0] != '\\';
  if (n + (slash ? 1 : 0) + std::strlen(rest) >= VNM_PATH_MAX) return VNM_NAME_TOO_LONG;
  if (slash) path[n++] = '\\';
  if (n && path[n - 1] == '\\' && rest[0] == '\\') rest++;
  std::strcpy(path + n, rest);
  return 0;
}

SRVAPI void VNMaddSlash(LPSTR path) {
  if (!path) return;
  size_t n = std::strlen(path);
  if ((n == 0 || path[n - 1] != '\\') && n + 1 < VNM_PATH_MAX) {
    path[n] = '\\';
    path[n + 1] = 0;
  }
}

SRVAPI void VNMstripSlash(LPSTR path) {
  if (!path) return;
  size_t n = std::strlen(path);
  if (n >= 3 && path[n - 1] == '\\') path[n - 1] = 0;
}

SRVAPI void VNMstripPath(LPCSTR name, LPSTR out, LPCSTR directory) {
  if (!out) return;
  if (!name) name = "";
  char alias[32];
  char rest[VNM_PATH_MAX + 1];
  VNMdecomposeAlias(name, alias, rest);
  if (alias[0] && (SameText(alias, VNMprojectString()) || SameText(alias, "WORK"))) {
    CopyText(out, rest, VNM_PATH_MAX - 1);
    return;
  }
  StripPrefix(name, directory ? directory : "", out);
}

SRVAPI WORD VNMstripAliasOrPath(VNMSession* s, LPCSTR aliasOrDirectory, LPCSTR name, LPSTR out) {
  if (!out) return VNM_INVALID_ARGUMENT;
  out[0] = 0;
  if (!name) name = "";
  if (std::strlen(name) > VNM_PATH_MAX) return VNM_NAME_TOO_LONG;
  LPCSTR what = aliasOrDirectory ? aliasOrDirectory : "";
  if (DriveAbsolute(what) || what[0] == '\\') {
    StripPrefix(name, what, out);
    return 0;
  }
  char alias[32], own[32], rest[VNM_PATH_MAX + 1];
  VNMstripColons(what, alias);
  VNMdecomposeAlias(name, own, rest);
  if (own[0]) {
    if (SameText(own, alias))
      CopyText(out, rest, VNM_PATH_MAX - 1);
    else
      CopyText(out, name, VNM_PATH_MAX - 1);
    return 0;
  }
  StripPrefix(name, AliasPath(s, alias).c_str(), out);
  return 0;
}

SRVAPI void VNMstripProject(HWND window, LPCSTR name, LPSTR out) {
  if (!out) return;
  VNMSession* s = VNMgetSession(window);
  VNMstripPath(name, out, AliasPath(s, VNMprojectString()).c_str());
}

SRVAPI void VNMstripPrivate(HWND window, LPCSTR name, LPSTR out) {
  if (!out) return;
  VNMSession* s = VNMgetSession(window);
  VNMstripAliasOrPath(s, VNMprivateString(), name, out);
}

SRVAPI WORD VNMcheckPath(LPCSTR directory) {
  if (!directory || !directory[0]) return VNM_NO_DRIVE;
  if (DriveAbsolute(directory)) {
    char root[4] = {directory[0], ':', '\\', 0};
    UINT type = GetDriveTypeA(root);
    if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR) return VNM_NO_DRIVE;
  }
  char copy[VNM_PATH_MAX + 2];
  CopyText(copy, directory, VNM_PATH_MAX);
  CharUpperA(copy);
  size_t n = std::strlen(copy);
  if (n > 4 && copy[n - 1] == '\\') copy[n - 1] = 0;
  if (VNMhasWildCards(copy) || !DirExists(copy)) return VNM_INVALID_PATH;
  return 0;
}

// ---- Path specifications ----------------------------------------------------------------------

namespace {
void FinishSpec(VNMSession* s, PathSpec* spec, LONG kind) {
  if (!spec->pattern[0]) VNMfileObjDBextension(s, spec->alias, kind, spec->pattern);
  spec->kind = VNMfileObjFromName(s, spec->alias, spec->pattern, kind);
  spec->hasExtension = !spec->server && *GetExtensionDot(spec->pattern) ? 1 : 0;
}
}  // namespace

SRVAPI WORD VNMdecomposePathSpec(HWND window, PathSpec* spec, LONG kind, LPCSTR name, LPCSTR base) {
  if (!spec) return VNM_INVALID_ARGUMENT;
  std::memset(spec, 0, sizeof *spec);
  if (!name) name = "";
  if (std::strlen(name) >= VNM_PATH_MAX || (base && std::strlen(base) >= VNM_PATH_MAX)) return VNM_NAME_TOO_LONG;
  VNMSession* s = VNMgetSession(window);
  std::string joined = name;
  char own[32];
  VNMdecomposeAlias(name, own, nullptr);
  if (base && base[0] && !own[0] && !DriveAbsolute(name) && !NetworkName(name)) {
    char baseAlias[32];
    VNMdecomposeAlias(base, baseAlias, nullptr);
    std::string b = base;
    const char* n = name;
    if (baseAlias[0] && VNMisDBserver(s, baseAlias)) {
      joined = b + n;
    } else {
      if (n[0] == '.' && n[1] == '.') {
        size_t slash = b.find_last_of('\\');
        if (slash != std::string::npos) b.resize(slash);
        n += 2;
      } else if (n[0] == '\\') {
        size_t root = DriveAbsolute(b.c_str()) ? 2 : 0;
        if (NetworkName(b.c_str())) {
          size_t share = b.find('\\', 2);
          share = share == std::string::npos ? b.size() : b.find('\\', share + 1);
          root = share == std::string::npos ? b.size() : share;
        }
        b.resize(root);
      }
      if (n[0] == '\\') n++;
      if (!b.empty() && b.back() != '\\' && n[0]) b += '\\';
      joined = b + n;
    }
    if (joined.size() >= VNM_PATH_MAX) return VNM_NAME_TOO_LONG;
  }
  char alias[32], rest[VNM_PATH_MAX + 1];
  VNMdecomposeAlias(joined.c_str(), alias, rest);
  CopyText(spec->alias, alias, 31);
  WORD result = 0;
  if (alias[0] && VNMisDBserver(s, alias)) {
    spec->server = 1;
    CopyText(spec->pattern, rest, VNM_PATH_MAX - 1);
  } else {
    char work[VNM_PATH_MAX + 2], full[VNM_PATH_MAX + 2] = "";
    CopyText(work, joined.c_str(), VNM_PATH_MAX);
    WORD r = VNMfullPathname(s, work, full);
    if (r && r != VNM_INVALID_ALIAS) return r;
    WORD check = VNMisDirectory(s, full) ? VNMcheckPath(full) : WORD(VNM_INVALID_PATH);
    if (check == 0) {
      CopyText(spec->directory, full, VNM_PATH_MAX - 1);
    } else if (check != VNM_INVALID_PATH) {
      return check;
    } else {
      char* slash = std::strrchr(full, '\\');
      char* cut = slash ? slash : (DriveAbsolute(full) ? full + 1 : nullptr);
      if (cut) {
        CopyText(spec->pattern, cut + 1, VNM_PATH_MAX - 1);
        std::string dir(full, size_t(cut - full) + (slash ? 0 : 1));
        if (slash && slash == full + 2 && DriveAbsolute(full)) dir = std::string(full, 3);
        bool driveOnly = dir.size() == 2 && dir[1] == ':';
        if (driveOnly || VNMisDirectory(s, dir.c_str())) {
          WORD c = VNMcheckPath(dir.c_str());
          if (c) return c;
          CopyText(spec->directory, dir.c_str(), VNM_PATH_MAX - 1);
        }
      } else {
        CopyText(spec->pattern, rest, VNM_PATH_MAX - 1);
        result = VNM_INVALID_PATH;
      }
    }
    if (spec->alias[0] && spec->directory[0]) {
      char stripped[VNM_PATH_MAX + 1];
      StripPrefix(spec->directory, AliasPath(s, spec->alias).c_str(), stripped);
      std::strcpy(spec->directory, stripped);
    }
  }
  FinishSpec(s, spec, kind);
  return result;
}

SRVAPI WORD VNMcomposePathSpec(const PathSpec* spec, LPSTR out) {
  if (!spec || !out) return VNM_INVALID_ARGUMENT;
  std::string s;
  if (DriveAbsolute(spec->alias) || spec->alias[0] == '\\') {
    s = spec->alias;
    char stripped[VNM_PATH_MAX + 1];
    StripPrefix(spec->directory, spec->alias, stripped);
    if (stripped[0]) {
      if (!s.empty() && s.back() != '\\') s += '\\';
      s += stripped;
    }
  } else {
    if (spec->alias[0] && !DriveAbsolute(spec->directory)) s = std::string(":") + spec->alias + ":";
    s += spec->directory;
  }
  if (spec->pattern[0]) {
    if (!s.empty() && s.back() != '\\' && s.back() != ':') s += '\\';
    s += spec->pattern;
  }
  CopyText(out, s.c_str(), VNM_PATH_MAX - 1);
  return 0;
}

SRVAPI WORD VNMbuildFileFilter(HWND window, PathSpec* spec, LONG kind, LPCSTR location, LPCSTR subdirectory,
                               LPCSTR pattern) {
  if (!spec) return VNM_INVALID_ARGUMENT;
  std::memset(spec, 0, sizeof *spec);
  VNMSession* s = VNMgetSession(window);
  if (!location) location = "";
  char alias[32];
  VNMstripColons(location, alias);
  bool server = VNMisDBserver(s, alias) != 0;
  if (server || !(DriveAbsolute(location) || location[0] == '\\')) {
    CopyText(spec->alias, alias, 31);
    spec->server = server ? 1 : 0;
  } else {
    CopyText(spec->directory, location, VNM_PATH_MAX - 1);
  }
  if (subdirectory && subdirectory[0]) VNMaddPaths(spec->directory, subdirectory);
  CopyText(spec->pattern, pattern ? pattern : "", VNM_PATH_MAX - 1);
  FinishSpec(s, spec, kind);
  return 0;
}

SRVAPI LONG VNMmatchFilter(VNMSession* s, const PathSpec* spec, LPCSTR name) {
  if (!spec || !name) return 0;
  LONG k = spec->kind;
  if (!(k == 0 || IsTextKind(k)) && VNMfileObjFromName(s, spec->alias[0] ? spec->alias : nullptr, name, k) != k)
    return 0;
  return MatchList(name, spec->pattern, spec->server != 0) ? 1 : 0;
}

// ---- Listing files ------------------------------------------------------------------------------

namespace {

struct EnumContext {
  VNMSession* session;
  PathSpec* spec;
  VNMfileEnumProc callback;
  LONG_PTR user;
  std::string secondFilter;
  bool longNames;
  LONG answer = 0;
};

// Passes one name through the filters to the caller; true to go on.
bool Deliver(EnumContext& c, LPCSTR name) {
  if (name[0] == '_' && name[1] == '_') return true;
  PathSpec* spec = c.spec;
  bool serverName = spec->server != 0;
  if (!serverName && (spec->kind == FILEOBJ_TABLES || spec->kind == FILEOBJ_ALL_TABLES) && name[0] == ':' &&
      VNMisServerPath(c.session, name))
    serverName = true;
  if (serverName && spec->skipServerNames) return true;
  bool longMatch = serverName || c.longNames;
  if (!MatchList(name, spec->pattern, longMatch)) return true;
  if (!c.secondFilter.empty() && !MatchList(name, c.secondFilter.c_str(), longMatch)) return true;
  spec->matchCount++;
  c.answer = c.callback(&c, c.user, name);
  return c.answer == 0;
}

bool KindAccepts(LONG specKind, LONG itemKind, LPCSTR name) {
  if (!specKind) return true;
  if (itemKind) {
    if (itemKind == specKind) return true;
    if ((specKind == 5 || specKind == 13 || specKind == 32 || specKind == 33) && itemKind == FILEOBJ_TEXT) return true;
    if ((specKind == 11 || specKind == 12) && itemKind == FILEOBJ_TABLES) return true;
    return false;
  }
  return VNMmatchFileObjExtension(specKind, GetExtensionDot(name)) != 0;
}

void WalkCatalog(EnumContext& c, HWND desktop, bool privateAlias) {
  VNMSession* s = c.session;
  std::string project = AliasPath(s, VNMprojectString()), priv = AliasPath(s, VNMprivateString());
  bool shared = lstrcmpiA(project.c_str(), priv.c_str()) == 0;
  LPCSTR listed = privateAlias ? priv.c_str() : project.c_str();
  // The desktop owns the item while the walk runs and frees it at the end; a walk that
  // stops early frees it here.
  ProjCatItem* item = nullptr;
  for (;;) {
    if (item) item->fileObject = 0;
    item = reinterpret_cast<ProjCatItem*>(SendMessageA(desktop, WM_ENUMPROJCAT, 0, reinterpret_cast<LPARAM>(item)));
    if (!item) return;
    item->name[sizeof item->name - 1] = 0;
    bool isPrivate = item->isPrivate != 0;
    if (privateAlias ? (!isPrivate && !shared) : isPrivate) continue;
    if (!KindAccepts(c.spec->kind, item->fileObject, item->name)) continue;
    char stripped[VNM_PATH_MAX + 1];
    StripPrefix(item->name, isPrivate ? priv.c_str() : project.c_str(), stripped);
    std::string name = stripped;
    if (isPrivate && (!privateAlias || shared)) name = std::string(":") + VNMprivateString() + ":" + name;
    c.longNames = GetMaxComponentLength(isPrivate ? listed : project.c_str()) > 12;
    if (!Deliver(c, name.c_str())) break;
  }
  fastfree(item);
}

LONG TableCallback(const BYTE* record, LONG_PTR user) {
  EnumContext& c = *reinterpret_cast<EnumContext*>(user);
  const ZqeTableListRec* r = reinterpret_cast<const ZqeTableListRec*>(record);
  std::string name(r->name, strnlen(r->name, sizeof r->name));
  std::string ext(r->ext, strnlen(r->ext, sizeof r->ext));
  if (!ext.empty() && name.find('.') == std::string::npos) name += (ext[0] == '.' ? "" : ".") + ext;
  return Deliver(c, name.c_str()) ? 0 : 1;
}

WORD WalkTables(EnumContext& c, LPCSTR alias, LPCSTR directory) {
  VNMSession* s = c.session;
  auto& e = Engine();
  VNMAlias* a = VNMfindDB(s, alias);
  if (!a) return VNM_INVALID_ALIAS;
  hZqeDb db = 0;
  WORD r = VNMopenDatabase(s, a->desc.name, nullptr, 0, 0, 0, nullptr, &db);
  if (r) return r;
  bool server = VNMdbServer(a) != 0;
  char saved[262] = "";
  if (!server) {
    e.getDirectory(db, 0, saved);
    char target[VNM_PATH_MAX + 2];
    CopyText(target, directory, VNM_PATH_MAX);
    CharUpperA(target);
    e.setDirectory(db, target);
  } else {
    VNMholdServerDatabase(s, db);
  }
  hZqeCur list = 0;
  r = e.openTableList(db, 0, c.spec->kind == FILEOBJ_ALL_TABLES ? 1 : 0, "*", &list);
  if (r == ZQE_OK) {
    ZqeTableListRec rec;
    while (e.nextRecord(list, 0, reinterpret_cast<BYTE*>(&rec), nullptr) == ZQE_OK)
      if (TableCallback(reinterpret_cast<BYTE*>(&rec), reinterpret_cast<LONG_PTR>(&c))) break;
    e.closeCursor(&list);
  }
  if (!server && saved[0]) e.setDirectory(db, saved);
  VNMcloseDatabase(s, db);
  return r;
}

WORD WalkDirectory(EnumContext& c, LPCSTR directory) {
  char pattern[VNM_PATH_MAX + 8];
  CopyText(pattern, directory, VNM_PATH_MAX);
  LegalizeFileName(pattern);
  VNMaddSlash(pattern);
  std::strcat(pattern, "*.*");
  bool ansi = AreFileApisANSI() != 0;
  if (!ansi) SetFileApisToANSI();
  c.longNames = GetMaxComponentLength(directory) > 12;
  DosFindRecord* find = static_cast<DosFindRecord*>(fastmalloc(sizeof(DosFindRecord)));
  if (!find) return VNM_NO_MEMORY;
  std::memset(find, 0, sizeof *find);
  if (DosFindFirst(pattern, 128, find)) {
    do {
      if (!Deliver(c, find->name)) break;
    } while (DosFindNext(find));
  }
  DosFindClose(find);
  fastfree(find);
  return 0;
}

}  // namespace

SRVAPI WORD VNMenumFiles(HWND window, VNMfileEnumProc callback, LONG_PTR user, PathSpec* spec) {
  if (!spec || !callback) return VNM_INVALID_ARGUMENT;
  EnumContext c;
  c.session = VNMgetSession(window);
  c.spec = spec;
  c.callback = callback;
  c.user = user;
  c.longNames = false;
  spec->matchCount = 0;
  VNMSession* s = c.session;
  spec->hasExtension = !spec->server && *GetExtensionDot(spec->pattern) ? 1 : 0;
  bool wild = VNMhasWildCards(spec->pattern) != 0;
  bool absolute =
      !spec->alias[0] && (DriveAbsolute(spec->directory) || NetworkName(spec->directory) || spec->directory[0] == '\\');
  bool relative = spec->directory[0] && (spec->directory[0] != '\\' || spec->directory[0] == '.') && !absolute;
  LPCSTR alias = spec->alias[0] ? spec->alias : VNMprojectString();
  bool server = VNMisDBserver(s, alias) != 0;
  if (!spec->hasExtension && !server) {
    size_t n = std::strlen(spec->pattern);
    if (!n) return 0;
    if (std::strchr(spec->pattern, ';') == nullptr && n + 3 < sizeof spec->pattern) {
      std::strcat(spec->pattern, spec->pattern[n - 1] == '.' ? "*" : ".*");
    }
    char list[96];
    VNMfileObjDBextension(s, spec->alias, spec->kind, list);
    c.secondFilter = list;
  }
  spec->singleMatch = 0;
  bool project = SameText(alias, VNMprojectString()), priv = SameText(alias, VNMprivateString());
  WORD r = 0;
  if (!absolute && !relative && (project || priv)) {
    HWND desktop = APgetDesktop(window);
    if (desktop) WalkCatalog(c, desktop, priv);
  } else {
    std::string directory;
    if (absolute) {
      directory = spec->directory;
    } else if (server) {
      directory = std::string(":") + alias + ":" + spec->directory;
    } else {
      directory = AliasPath(s, alias);
      if (spec->directory[0]) {
        if (!directory.empty() && directory.back() != '\\') directory += '\\';
        directory += spec->directory;
      }
    }
    if (!server) {
      r = VNMcheckPath(directory.c_str());
      if (r) return r;
    }
    if (IsTableKind(spec->kind))
      r = WalkTables(c, alias, directory.c_str());
    else
      r = WalkDirectory(c, directory.c_str());
  }
  LONG answer = c.answer;
  if (answer == VNM_FOUND) answer = 0;
  if (!r && answer) r = WORD(answer);
  if (r == 0 && spec->matchCount == 1 && !wild) spec->singleMatch = 1;
  return r;
}

namespace {
struct ExistsState {
  LPSTR found;
  PathSpec* spec;
  char name[VNM_PATH_MAX + 1];
};

LONG ExistsCallback(void*, LONG_PTR user, LPCSTR name) {
  ExistsState& st = *reinterpret_cast<ExistsState*>(user);
  CopyText(st.name, name, VNM_PATH_MAX - 1);
  if (SameText(name, st.spec->pattern)) {
    st.spec->matchCount = 1;
    return VNM_FOUND;
  }
  if (!st.spec->server && st.spec->matchCount >= 2) return VNM_INVALID_ARGUMENT;
  return 0;
}
}  // namespace

SRVAPI LONG VNMfileExists(VNMSession* s, LPCSTR name, LONG suggested, LPSTR found) {
  if (!name || !name[0] || VNMhasWildCards(name)) return 0;
  size_t n = std::strlen(name);
  if (name[n - 1] == '\\' || name[n - 1] == ':') return 0;
  HWND window = s ? s->desktop : nullptr;
  PathSpec* spec = static_cast<PathSpec*>(fastmalloc(sizeof(PathSpec)));
  if (!spec) return 0;
  LONG result = 0;
  VNMdecomposePathSpec(window, spec, suggested, name, nullptr);
  spec->exactRequest = 1;
  if (spec->server || !*GetExtensionDot(spec->pattern)) {
    ExistsState st{found, spec, ""};
    char pattern[VNM_PATH_MAX + 1];
    std::strcpy(pattern, spec->pattern);
    VNMenumFiles(window, ExistsCallback, reinterpret_cast<LONG_PTR>(&st), spec);
    if (st.name[0] && found) {
      PathSpec one = *spec;
      CopyText(one.pattern, st.name, VNM_PATH_MAX - 1);
      VNMcomposePathSpec(&one, found);
    }
    (void)pattern;
    result = spec->singleMatch;
  } else {
    if (found) CopyText(found, name, VNM_PATH_MAX - 1);
    char work[VNM_PATH_MAX + 2], full[VNM_PATH_MAX + 2] = "";
    CopyText(work, name, VNM_PATH_MAX);
    VNMfullPathname(s, work, full);
    result = VNMcheckPath(full) == VNM_INVALID_PATH && FileExists(full) ? 1 : 0;
  }
  fastfree(spec);
  return result;
}

SRVAPI void VNMuniquePrivName(VNMSession* s, LPCSTR prefix, LPCSTR extension, LPSTR out, LONG asAlias) {
  if (!out) return;
  out[0] = 0;
  std::string dir = AliasPath(s, VNMprivateString());
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  std::string base = dir + (prefix ? prefix : "");
  LPSTR name = UniqueFilename(base.c_str(), extension ? extension : "", TRUE);
  if (!name) return;
  if (asAlias) {
    if (VNMcombineAlias(VNMprivateString(), GetFileName(name), out) != 0) out[0] = 0;
  } else {
    CopyText(out, name, VNM_PATH_MAX - 1);
  }
  fastfree(name);
}

SRVAPI void VNMabrevPathName(HWND window, LPSTR name, LONG maximum) {
  if (!name || maximum <= 0) return;
  char stripped[VNM_PATH_MAX + 1];
  VNMstripProject(window, name, stripped);
  if (LONG(std::strlen(stripped)) <= maximum) {
    std::strcpy(name, stripped);
    return;
  }
  PathSpec* spec = static_cast<PathSpec*>(fastmalloc(sizeof(PathSpec)));
  if (!spec) return;
  VNMdecomposePathSpec(window, spec, 0, stripped, nullptr);
  if (spec->server) {
    std::strcpy(spec->alias, "...");
    if (LONG(std::strlen(spec->pattern)) + 4 > maximum) {
      char* dot = std::strchr(spec->pattern, '.');
      if (dot) std::memmove(spec->pattern, dot, std::strlen(dot) + 1);
    }
    std::string s = std::string(spec->alias) + ":" + spec->pattern;
    CopyText(name, s.c_str(), VNM_PATH_MAX - 1);
  } else {
    LONG room = maximum - LONG(std::strlen(spec->alias)) - LONG(std::strlen(spec->pattern)) - 3;
    if (std::strchr(spec->directory, '\\')) {
      bool cut = false;
      while (LONG(std::strlen(spec->directory)) > room) {
        char* slash = std::strrchr(spec->directory, '\\');
        if (!slash) break;
        *slash = 0;
        cut = true;
      }
      if (cut) std::strcat(spec->directory, "\\...");
    }
    VNMcomposePathSpec(spec, name);
  }
  fastfree(spec);
}

SRVAPI WORD VNMaddExtension(VNMSession* s, LPSTR out, LPCSTR name, LPCSTR extension) {
  if (!out || !name) return VNM_INVALID_ARGUMENT;
  LPCSTR base = VNMbaseName(s, name);
  if (!base[0]) return VNM_INVALID_ARGUMENT;
  if (*GetExtensionDot(base)) {
    CopyText(out, name, VNM_PATH_MAX - 1);
    return 0;
  }
  std::string full =
      std::string(name) + (extension && extension[0] && extension[0] != '.' ? "." : "") + (extension ? extension : "");
  CopyText(out, full.c_str(), VNM_PATH_MAX - 1);
  return 0;
}

SRVAPI WORD VNMaddTableToCatalog(HWND window, LPCSTR table, LONG flag) {
  char stripped[VNM_PATH_MAX + 1];
  VNMstripProject(window, table ? table : "", stripped);
  ProjCatItem* item = static_cast<ProjCatItem*>(fastmalloc(sizeof(ProjCatItem)));
  if (!item) return VNM_NO_MEMORY;
  InitCatItem(window, item, stripped);
  item->fileObject = FILEOBJ_TABLES;
  if (flag == 0) item->mark = 1;
  HWND desktop = APgetDesktop(window);
  if (desktop) SendMessageA(desktop, WM_ADDPROJITEM, 1, reinterpret_cast<LPARAM>(item));
  fastfree(item);
  return 0;
}
