// Alias names and database paths: the rules for alias names, making and changing alias
// records, the project, private and experts aliases, server aliases, and full paths.
#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbconfig.h"
#include "dbengine.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "coresvc/titles.h"

using coresvc::db::CopyText;
using coresvc::db::Engine;
using coresvc::db::SameText;

namespace {

const char kExperts[] = "vdlExperts";
const char kStandard[] = "STANDARD";
const char kConfigRoot[] = "Software\\Tolvo\\Vandrel Varevur\\11.0";

bool Blank(char c) { return c == ' ' || c == '\t'; }

void Trim(LPSTR text) {
  size_t start = 0, n = std::strlen(text);
  while (start < n && Blank(text[start])) start++;
  while (n > start && Blank(text[n - 1])) n--;
  std::memmove(text, text + start, n - start);
  text[n - start] = 0;
}

// The alias part of a name: after leading blanks, tabs and colons, a colon-closed part of
// at most 31 characters; only a name that began with a colon has one.
const char* SplitAlias(LPCSTR name, char* alias) {
  alias[0] = 0;
  if (!name) return "";
  const char* p = name;
  bool colon = false;
  while (*p == ' ' || *p == '\t' || *p == ':') {
    if (*p == ':') colon = true;
    p++;
  }
  int n = 0;
  while (p[n] && p[n] != ':' && n < VNM_ALIAS_MAX) n++;
  if (!colon || p[n] != ':') return name;
  std::memcpy(alias, p, n);
  alias[n] = 0;
  return p + n + 1;
}

bool IsRelative(LPCSTR rest) { return !((rest[0] && rest[1] == ':') || rest[0] == '\\'); }

DWORD RegistryDword(LPCSTR subKey, LPCSTR value, DWORD fallback) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return fallback;
  DWORD v = 0, type = 0, size = sizeof v;
  LONG r = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_DWORD ? v : fallback;
}

std::string RegistryText(LPCSTR subKey, LPCSTR value, DWORD max) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char text[VNM_PATH_MAX + 2] = "";
  DWORD type = 0, size = max;
  LONG r = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return "";
  text[VNM_PATH_MAX] = 0;
  return text;
}

// Resolves the dot runs of a path: a backslash, n dots and a backslash go n - 1 levels up;
// above a drive root the root stays; with nothing left to remove the levels are kept.
void ResolveDots(LPSTR path) {
  std::string in = path, out;
  size_t root = 0;
  if (in.size() >= 2 && in[1] == ':') root = 2;
  size_t i = 0;
  while (i < in.size()) {
    if (in[i] == '\\') {
      size_t k = 0;
      while (i + 1 + k < in.size() && in[i + 1 + k] == '.') k++;
      if (k > 0 && i + 1 + k < in.size() && in[i + 1 + k] == '\\') {
        size_t levels = k - 1, left = 0;
        for (; levels > 0; levels--) {
          size_t slash = out.rfind('\\');
          bool kept = slash != std::string::npos && out.find_first_not_of('.', slash + 1) == std::string::npos;
          if (out.size() <= root || kept) {
            left = levels;
            break;
          }
          if (slash == std::string::npos || slash < root) {
            out.resize(root);
          } else {
            out.resize(slash);
          }
        }
        if (left && root == 0) {
          size_t slash = out.rfind('\\');
          bool kept = slash != std::string::npos && slash + 1 < out.size() &&
                      out.find_first_not_of('.', slash + 1) == std::string::npos;
          if (!kept) out += "\\.";
          out.append(left, '.');
        }
        i += 1 + k;  // the closing backslash starts the next component
        continue;
      }
    }
    out += in[i++];
  }
  CopyText(path, out.c_str(), VNM_PATH_MAX);
}

}  // namespace

namespace coresvc::db {

void SetNameFlags(VNMAlias* a) {
  if (SameText(a->desc.name, VNMprojectString()))
    a->flags |= VNMA_PROJECT | VNMA_BUILTIN;
  else if (SameText(a->desc.name, VNMprivateString()))
    a->flags |= VNMA_PRIVATE | VNMA_BUILTIN;
  else if (SameText(a->desc.name, kExperts))
    a->flags |= VNMA_BUILTIN;
}

void SortIn(VNMSession* s, VNMAlias* a) {
  for (VNMAlias** p = &s->aliases; *p; p = &(*p)->next)
    if (*p == a) {
      *p = a->next;
      break;
    }
  VNMAlias** at = &s->aliases;
  while (*at && lstrcmpA((*at)->desc.name, a->desc.name) < 0) at = &(*at)->next;
  a->next = *at;
  *at = a;
}

}  // namespace coresvc::db

SRVAPI void VNMdecomposeAlias(LPCSTR name, LPSTR alias, LPSTR rest) {
  char part[32];
  const char* r = SplitAlias(name, part);
  if (alias) std::strcpy(alias, part);
  if (rest) CopyText(rest, r, VNM_PATH_MAX - 1);
}

SRVAPI LONG VNMcheckAlias(LPCSTR name, LPSTR out) {
  if (out) out[0] = 0;
  if (!name || !name[0]) return 1;
  char clean[33];
  VNMstripColons(name, clean);
  Trim(clean);
  if (!clean[0]) return 0;
  char upper[33], oem[33], back[33];
  std::strcpy(upper, clean);
  CharUpperA(upper);
  CharToOemA(upper, oem);
  OemToCharA(oem, back);
  if (std::strcmp(back, upper) != 0) return 0;
  if (out) std::strcpy(out, clean);
  return 1;
}

SRVAPI VNMAlias* VNMcreateAlias(VNMSession* s, LPCSTR name, LPCSTR type, LPCSTR path, LONG validate) {
  if (!s) return nullptr;
  char clean[33];
  if (!VNMcheckAlias(name, clean)) return nullptr;
  if (VNMfindDB(s, clean)) return nullptr;
  char driver[33];
  CopyText(driver, type && type[0] ? type : kStandard, 31);
  bool standard = SameText(driver, kStandard);
  if (!standard && validate && !VNMcheckDriverName(s, driver)) return nullptr;
  char where[VNM_PATH_MAX + 1];
  CopyText(where, path, VNM_PATH_MAX);
  if (standard) {
    LegalizeFileName(where);
    if (validate && where[0] && VNMcheckPath(where) != 0) return nullptr;
  }
  VNMAlias* a = VNMnewAlias(s);
  if (!a) return nullptr;
  if (clean[0]) std::strcpy(a->desc.name, clean);
  std::strcpy(a->desc.phyName, where);
  std::strcpy(a->desc.dbType, driver);
  a->flags |= VNMA_NEW;
  coresvc::db::SetNameFlags(a);
  coresvc::db::SortIn(s, a);
  return a;
}

SRVAPI VNMAlias* VNMaddAlias(VNMSession* s, LPCSTR name, LPCSTR type, LPCSTR path) {
  VNMAlias* a = VNMcreateAlias(s, name, type, path, 1);
  if (a && VNMdbServer(a)) {
    WORD count = 0;
    VNMloadOptParams(s, &a->paramDescs, &a->paramValues, &count, a->desc.dbType, 1);
    a->paramCount = count;
  }
  return a;
}

SRVAPI WORD VNMaddAliasLike(VNMSession* s, LPCSTR name, LPCSTR model) {
  char clean[33];
  if (!s || !VNMcheckAlias(name, clean) || !clean[0]) return VNM_ILLEGAL_ALIAS_CHARS;
  if (VNMfindDB(s, clean)) return VNM_DUPLICATE_ALIAS;
  VNMAlias* m = VNMfindDB(s, model);
  if (!m) return VNM_INVALID_ALIAS;
  VNMAlias* a = VNMnewAlias(s);
  if (!a) return VNM_NO_MEMORY;
  a->desc = m->desc;
  std::memset(a->desc.name, 0, sizeof a->desc.name);
  std::strcpy(a->desc.name, clean);
  if (m->paramCount > 0) {
    a->paramDescs = static_cast<ZqeFieldDesc*>(fastmalloc(DWORD(m->paramCount * sizeof(ZqeFieldDesc))));
    a->paramValues = static_cast<BYTE*>(fastmalloc(DWORD(m->paramCount * 128)));
    if (!a->paramDescs || !a->paramValues) {
      VNMremoveAlias(s, a);
      return VNM_NO_MEMORY;
    }
    std::memcpy(a->paramDescs, m->paramDescs, m->paramCount * sizeof(ZqeFieldDesc));
    std::memcpy(a->paramValues, m->paramValues, m->paramCount * 128);
    a->paramCount = m->paramCount;
  }
  a->flags = VNMA_MANAGER_NEW | VNMA_NEW;
  coresvc::db::SortIn(s, a);
  return 0;
}

SRVAPI WORD VNMsetDBPassword(VNMSession* s, LPCSTR alias, LPCSTR password) {
  VNMAlias* a = VNMfindDB(s, alias);
  if (!a || !password) return VNM_INVALID_ALIAS;
  LPSTR copy = static_cast<LPSTR>(fastmalloc(DWORD(std::strlen(password) + 1)));
  if (!copy) return VNM_INVALID_ALIAS;
  std::strcpy(copy, password);
  if (a->password) {
    coresvc::db::Wipe(a->password, std::strlen(a->password));
    fastfree(a->password);
  }
  a->password = copy;
  return 0;
}

SRVAPI WORD VNMgetDBpath(VNMSession* s, LPCSTR alias, LPSTR out) {
  VNMAlias* a = VNMfindDB(s, alias);
  if (!a) return VNM_INVALID_ALIAS;
  if (out) std::strcpy(out, a->desc.phyName);
  return 0;
}

SRVAPI WORD VNMsetDBpath(VNMSession* s, LPCSTR alias, LPCSTR path) {
  VNMAlias* a = VNMfindDB(s, alias);
  if (!a) return VNM_INVALID_ALIAS;
  CopyText(a->desc.phyName, path, VNM_PATH_MAX);
  return 0;
}

namespace {
WORD SetBuiltIn(VNMSession* s, LPCSTR name, LPCSTR directory, DWORD flags) {
  VNMAlias* a = VNMfindDB(s, name);
  if (a) {
    CopyText(a->desc.phyName, directory, VNM_PATH_MAX);
    return 0;
  }
  a = VNMcreateAlias(s, name, kStandard, directory, 0);
  if (!a) return VNM_NO_MEMORY;
  a->flags |= flags;
  return 0;
}
}  // namespace

SRVAPI WORD VNMsetProjectAlias(VNMSession* s, LPCSTR directory) {
  if (!s) return 0;
  char dir[VNM_PATH_MAX + 2] = "";
  if (directory)
    CopyText(dir, directory, VNM_PATH_MAX);
  else if (s->desktop)
    SendMessageA(s->desktop, WM_GETPROP, DESKPROP_WORKDIR, reinterpret_cast<LPARAM>(dir));
  dir[VNM_PATH_MAX] = 0;
  WORD r = SetBuiltIn(s, VNMprojectString(), dir, VNMA_PROJECT | VNMA_BUILTIN);
  if (r) return r;
  if (s->flags & VNMS_ADOPTED) {
    APInfo* app = AppGetInfo();
    if (app) app->projectAliasSet = 1;
  }
  return 0;
}

SRVAPI WORD VNMsetPrivateAlias(VNMSession* s, LPCSTR directory) {
  if (!s) return 0;
  char dir[VNM_PATH_MAX + 2] = "";
  if (directory)
    CopyText(dir, directory, VNM_PATH_MAX);
  else if (s->desktop)
    SendMessageA(s->desktop, WM_GETDESKINFO, DESKINFO_PRIVDIR, reinterpret_cast<LPARAM>(dir));
  dir[VNM_PATH_MAX] = 0;
  VNMsetCurrSession(s);
  WORD r = Engine().setPrivateDir(dir);
  if (r != ZQE_OK) return r;
  return SetBuiltIn(s, VNMprivateString(), dir, VNMA_PRIVATE | VNMA_BUILTIN);
}

SRVAPI WORD VNMaddExpertsAlias(VNMSession* s) {
  if (!s) return 0;
  char key[128];
  std::snprintf(key, sizeof key, "%s\\INIT", kConfigRoot);
  DWORD language = RegistryDword(key, "LANGUAGE", 9);
  std::snprintf(key, sizeof key, "%s\\Experts\\%02X", kConfigRoot, unsigned(language & 0xFF));
  std::string dir = RegistryText(key, "Directory", VNM_PATH_MAX);
  if (VNMfindDB(s, kExperts)) return 0;
  return VNMcreateAlias(s, kExperts, kStandard, dir.c_str(), 0) ? WORD(0) : WORD(VNM_NO_MEMORY);
}

SRVAPI LONG VNMdbServer(const VNMAlias* a) {
  return a && a->desc.dbType[0] && !SameText(a->desc.dbType, kStandard) ? 1 : 0;
}
SRVAPI LONG VNMisDBserver(VNMSession* s, LPCSTR alias) { return VNMdbServer(VNMfindDB(s, alias)); }
SRVAPI LONG VNMisServer(VNMSession* s, hZqeDb db) { return VNMdbServer(VNMfindDBbyHandle(s, db)); }
SRVAPI LONG VNMdbPureServer(const VNMAlias* a) {
  return VNMdbServer(a) && !SameText(a->desc.dbType, "xxExpress") ? 1 : 0;
}
SRVAPI LONG VNMisDBpureServer(VNMSession* s, LPCSTR alias) { return VNMdbPureServer(VNMfindDB(s, alias)); }
SRVAPI LONG VNMisPureServer(VNMSession* s, hZqeDb db) { return VNMdbPureServer(VNMfindDBbyHandle(s, db)); }

SRVAPI VNMAlias* VNMisServerPath(VNMSession* s, LPCSTR name) {
  char alias[32];
  SplitAlias(name, alias);
  if (!alias[0]) return nullptr;
  VNMAlias* a = VNMfindDB(s, alias);
  return VNMdbServer(a) ? a : nullptr;
}

SRVAPI VNMAlias* VNMisPureServerPath(VNMSession* s, LPCSTR name) {
  VNMAlias* a = VNMisServerPath(s, name);
  return VNMdbPureServer(a) ? a : nullptr;
}

SRVAPI LONG VNMcheckDriverName(VNMSession* s, LPCSTR type) {
  if (s && (s->flags & VNMS_PROJECT_MODE)) return 1;
  if (!type || !type[0]) return 0;
  auto& e = Engine();
  hZqeCur list = 0;
  if (e.openDriverList(&list) != ZQE_OK) return 0;
  LONG found = 0;
  char record[256];
  while (!found && e.nextRecord(list, 0, reinterpret_cast<BYTE*>(record), nullptr) == ZQE_OK) {
    record[31] = 0;
    found = SameText(record, type) ? 1 : 0;
  }
  e.closeCursor(&list);
  return found;
}

SRVAPI LPCSTR VNMdbType(VNMSession* s, LPCSTR alias) {
  VNMAlias* a = VNMfindDB(s, alias);
  return a ? a->desc.dbType : nullptr;
}

SRVAPI LPCSTR VNMdriverType(VNMSession* s, hZqeDb db, LPCSTR defaultType) {
  VNMAlias* a = VNMfindDBbyHandle(s, db);
  if (!a) return "";
  return SameText(a->desc.dbType, kStandard) ? defaultType : a->desc.dbType;
}

SRVAPI LONG VNMisOracle(VNMSession* s, LPCSTR alias) {
  VNMAlias* a = VNMfindDB(s, alias);
  return a && SameText(a->desc.dbType, "ORACLE") ? 1 : 0;
}

SRVAPI LONG VNMisSyBase(VNMSession* s, LPCSTR alias) {
  VNMAlias* a = VNMfindDB(s, alias);
  return a && SameText(a->desc.dbType, "SYBASE") ? 1 : 0;
}

SRVAPI LONG VNMgetAliasTypeFromPath(LPCSTR path) {
  if (!path || !path[0] || path[1] != ':') return 0;
  char root[4] = {path[0], ':', '\\', 0};
  switch (GetDriveTypeA(root)) {
    case DRIVE_FIXED:
    case DRIVE_RAMDISK: return 1;
    case DRIVE_REMOVABLE: return 2;
    case DRIVE_REMOTE: return 3;
    case DRIVE_CDROM: return 5;
    default: return 0;
  }
}

SRVAPI LONG VNMgetAliasType(const VNMAlias* a) {
  if (!a) return 0;
  return VNMdbServer(a) ? 6 : VNMgetAliasTypeFromPath(a->desc.phyName);
}

SRVAPI LONG VNMparseDBname(VNMSession* s, LPCSTR name, LPSTR alias, LPSTR rest) {
  char part[32];
  const char* r = SplitAlias(name, part);
  if (alias) std::strcpy(alias, part);
  if (rest) CopyText(rest, r, VNM_PATH_MAX - 1);
  return part[0] && VNMfindDB(s, part) ? 1 : 0;
}

SRVAPI LONG VNMparseTableName(VNMSession* s, LPCSTR name, VNMTableName* table) {
  if (!table) return 0;
  std::memset(table, 0, sizeof *table);
  char alias[32];
  SplitAlias(name, alias);
  CopyText(table->alias, alias[0] ? alias : VNMprojectString(), 30);
  char copy[VNM_PATH_MAX + 2];
  CopyText(copy, name ? name : "", VNM_PATH_MAX);
  char full[VNM_PATH_MAX + 2] = "";
  VNMfullPathname(s, copy, full);
  CopyText(table->path, full, 260);
  return VNMfindDB(s, table->alias) ? 1 : 0;
}

SRVAPI WORD VNMfullPathname(VNMSession* s, LPSTR name, LPSTR out) {
  if (!out) return VNM_INVALID_ARGUMENT;
  out[0] = 0;
  if (!name) return VNM_NO_NAME;
  Trim(name);
  size_t n = std::strlen(name);
  if (n >= 2 && name[0] == '"' && name[n - 1] == '"' && !std::memchr(name + 1, '"', n - 2)) {
    std::memmove(name, name + 1, n - 2);
    name[n - 2] = 0;
  }
  char alias[32];
  char rest[VNM_PATH_MAX + 2];
  CopyText(rest, SplitAlias(name, alias), VNM_PATH_MAX);
  Trim(rest);
  VNMAlias* a = nullptr;
  WORD result = 0;
  std::string full;
  if (IsRelative(rest) || alias[0]) {
    a = VNMfindDB(s, alias[0] ? alias : VNMprojectString());
    if (a && !VNMdbServer(a)) {
      full = a->desc.phyName;
      if (rest[0]) {
        if (!full.empty() && full.back() != '\\') full += '\\';
        full += rest;
      }
      if (full.size() >= VNM_PATH_MAX) {
        CopyText(out, full.c_str(), VNM_PATH_MAX - 1);
        return VNM_NAME_TOO_LONG;
      }
    } else if (a) {
      full = std::string(":") + a->desc.name + ":" + rest;
    } else {
      full = rest;
    }
  } else {
    full = rest;
  }
  CopyText(out, full.c_str(), VNM_PATH_MAX);
  ResolveDots(out);
  if (alias[0]) {
    if (!a)
      result = VNM_INVALID_ALIAS;
    else if (VNMdbServer(a))
      result = VNM_ALIAS_IS_SERVER;
  }
  return result;
}

SRVAPI WORD VNMfullDBpathname(VNMSession* s, LPSTR name, LPSTR out) {
  WORD r = VNMfullPathname(s, name, out);
  if (r == 0 && out && std::strlen(out) >= VNM_PATH_MAX) r = VNM_NAME_TOO_LONG;
  return r;
}

SRVAPI void VNMlogicalName(VNMSession* s, LPCSTR name, LPSTR out) {
  if (!out) return;
  char alias[32];
  SplitAlias(name, alias);
  if (alias[0] || !name) {
    CopyText(out, name, VNM_PATH_MAX - 1);
    return;
  }
  char stripped[VNM_PATH_MAX + 2] = "";
  VNMAlias* project = VNMfindDB(s, VNMprojectString());
  if (project && project->desc.phyName[0])
    VNMstripPath(name, stripped, project->desc.phyName);
  else
    CopyText(stripped, name, VNM_PATH_MAX - 1);
  if (!IsRelative(stripped)) {
    std::strcpy(out, stripped);
    return;
  }
  if (VNMcombineAlias(VNMprojectString(), stripped, out) != 0) CopyText(out, stripped, VNM_PATH_MAX - 1);
}

SRVAPI LPCSTR VNMbaseName(VNMSession* s, LPCSTR name) {
  if (!name) return "";
  char alias[32];
  const char* rest = SplitAlias(name, alias);
  if (alias[0] && VNMisDBserver(s, alias)) return rest;
  return GetFileName(name);
}

SRVAPI LPCSTR VNMtableName(LPCSTR name) {
  if (!name) return "";
  const char* colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

namespace {
WORD SwapAlias(LPCSTR name, LPSTR out, bool internalize) {
  if (!out) return VNM_INVALID_ARGUMENT;
  char alias[32];
  const char* rest = SplitAlias(name, alias);
  if (!alias[0]) {
    CopyText(out, name, VNM_PATH_MAX - 1);
    return 0;
  }
  LPCSTR swapped = alias;
  if (internalize) {
    if (SameText(alias, VNMprivateString()))
      swapped = "PRIV";
    else if (SameText(alias, VNMprojectString()))
      swapped = "WORK";
  } else {
    if (SameText(alias, "PRIV"))
      swapped = VNMprivateString();
    else if (SameText(alias, "WORK"))
      swapped = VNMprojectString();
  }
  return VNMcombineAlias(swapped, rest, out);
}
}  // namespace

SRVAPI WORD VNMinternalizeAlias(LPCSTR name, LPSTR out) { return SwapAlias(name, out, true); }
SRVAPI WORD VNMexternalizeAlias(LPCSTR name, LPSTR out) { return SwapAlias(name, out, false); }
