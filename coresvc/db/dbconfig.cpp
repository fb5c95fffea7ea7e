// Optional parameters of aliases and drivers: lists of 62-byte engine descriptors with a
// value block of 128 bytes per parameter, read by name, changed by name, loaded from the
// engine and converted between ANSI and a language driver's set.
#include "coresvc/dbconfig.h"

#include <cstring>

#include "dbengine.h"
#include "coresvc/fastmem.h"

using coresvc::db::CopyText;
using coresvc::db::Engine;
using coresvc::db::SameText;

SRVAPI void VNMgetOptParam(const ZqeFieldDesc* descs, const BYTE* values, LONG index, LPSTR name, LPSTR value) {
  if (!descs || !values || index < 0) return;
  const ZqeFieldDesc& d = descs[index];
  if (name) CopyText(name, d.name, 31);
  if (value) {
    WORD length = d.length > VNM_PARAM_VALUE ? WORD(VNM_PARAM_VALUE) : d.length;
    std::memcpy(value, values + d.offset, length);
    value[length] = 0;
  }
}

SRVAPI LONG VNMfindOptParam(const ZqeFieldDesc* descs, LONG count, LPCSTR name) {
  if (!descs || !name) return -1;
  for (LONG i = 0; i < count; i++) {
    char n[33];
    CopyText(n, descs[i].name, 31);
    if (SameText(n, name)) return i;
  }
  return -1;
}

SRVAPI LONG VNMgetNamedParam(const ZqeFieldDesc* descs, const BYTE* values, LONG count, LPCSTR name, LPSTR out,
                             LONG maximum) {
  LONG i = VNMfindOptParam(descs, count, name);
  if (i < 0 || !values || !out || maximum < 0) return -1;
  const ZqeFieldDesc& d = descs[i];
  LONG length = d.length > VNM_PARAM_VALUE ? LONG(VNM_PARAM_VALUE) : LONG(d.length);
  LONG n = length < maximum ? length : maximum;
  std::memcpy(out, values + d.offset, size_t(n));
  out[n] = 0;
  return i;
}

SRVAPI LONG VNMputNamedParam(const ZqeFieldDesc* descs, BYTE* values, LONG count, LPCSTR name, LPCSTR text) {
  LONG i = VNMfindOptParam(descs, count, name);
  if (i < 0 || !values) return -1;
  const ZqeFieldDesc& d = descs[i];
  LONG length = d.length > VNM_PARAM_VALUE ? LONG(VNM_PARAM_VALUE) : LONG(d.length);
  if (length <= 0) return i;
  CopyText(reinterpret_cast<char*>(values + d.offset), text ? text : "", size_t(length - 1));
  return i;
}

SRVAPI WORD VNMsetDBparam(VNMSession* s, LPCSTR alias, LPCSTR name, LPCSTR text) {
  VNMAlias* a = VNMfindDB(s, alias);
  if (!a) return VNM_INVALID_ARGUMENT;
  if (VNMputNamedParam(a->paramDescs, a->paramValues, a->paramCount, name, text) < 0) return VNM_INVALID_ARGUMENT;
  a->flags |= VNMA_CHANGED;
  return 0;
}

SRVAPI WORD VNMsaveDBparams(void) { return VNM_INVALID_ARGUMENT; }

SRVAPI void VNMconvertOptParams(ZqeFieldDesc* descs, BYTE* values, LONG count, DWORD ld, LONG toAnsi) {
  if (!descs || !values) return;
  for (LONG i = 0; i < count; i++) {
    ZqeFieldDesc& d = descs[i];
    WORD length = d.length > VNM_PARAM_VALUE ? WORD(VNM_PARAM_VALUE) : d.length;
    if (length == 0) continue;
    char* value = reinterpret_cast<char*>(values + d.offset);
    value[length - 1] = 0;
    char name[33];
    CopyText(name, d.name, 31);
    char converted[VNM_PARAM_VALUE + 1];
    if (toAnsi) {
      VNMoemToAnsiLd(name, converted, ld);
      CopyText(d.name, converted, 31);
      VNMoemToAnsiLd(value, value, ld);
    } else {
      VNMansiToOemLd(name, converted, ld);
      CopyText(d.name, converted, 31);
      VNMansiToOemLd(value, value, ld);
    }
  }
}

SRVAPI WORD VNMloadOptParams(VNMSession* s, ZqeFieldDesc** descs, BYTE** values, WORD* count, LPCSTR name,
                             LONG driver) {
  if (!descs || !values || !count) return VNM_INVALID_ARGUMENT;
  fastfree(*descs);
  fastfree(*values);
  *descs = nullptr;
  *values = nullptr;
  *count = 0;
  ZqeFieldDesc* d = static_cast<ZqeFieldDesc*>(fastmalloc(VNM_PARAM_MAX * sizeof(ZqeFieldDesc)));
  BYTE* v = static_cast<BYTE*>(fastmalloc(VNM_PARAM_MAX * VNM_PARAM_VALUE));
  if (!d || !v) {
    fastfree(d);
    fastfree(v);
    return VNM_NO_MEMORY;
  }
  std::memset(d, 0, VNM_PARAM_MAX * sizeof(ZqeFieldDesc));
  std::memset(v, 0, VNM_PARAM_MAX * VNM_PARAM_VALUE);
  char oem[33];
  CopyText(oem, name ? name : "", 31);
  VNMansiToOem(oem, oem);
  WORD n = 0;
  WORD r = driver ? Engine().driverOptParams(ZQE_OPTPARAM_DBOPEN, oem, &n, d, v)
                  : Engine().databaseOptParams(ZQE_OPTPARAM_DBOPEN, oem, &n, d, v);
  if (r != ZQE_OK || n == 0) {
    fastfree(d);
    fastfree(v);
    return r;
  }
  if (n > VNM_PARAM_MAX) n = VNM_PARAM_MAX;
  if (driver)
    VNMconvertOptParams(d, v, n, 0, 1);
  else
    VNMconvertOptParams(d, v, n, VNMgetAliasLdObj(s, name), 1);
  ZqeFieldDesc* dd = static_cast<ZqeFieldDesc*>(fastrealloc(d, DWORD(n * sizeof(ZqeFieldDesc))));
  BYTE* vv = static_cast<BYTE*>(fastrealloc(v, DWORD(n * VNM_PARAM_VALUE)));
  *descs = dd ? dd : d;
  *values = vv ? vv : v;
  *count = n;
  return 0;
}

SRVAPI WORD VNMsetConfigMode(VNMSession* s, WORD mode) {
  auto& e = Engine();
  hZqeObj system = 0;
  if (e.objFromKind(0, ZQE_OBJ_SYSTEM, &system) != ZQE_OK) return 0;
  WORD old = 0, length = 0;
  e.getProp(system, ZQE_PROP_CFGMODE, &old, sizeof old, &length);
  e.setProp(system, ZQE_PROP_CFGMODE, mode);
  if (s) {
    if (mode & 4)
      s->flags |= VNMS_PROJECT_MODE;
    else
      s->flags &= ~DWORD(VNMS_PROJECT_MODE);
  }
  return old;
}

// ---- Aliases in the engine's configuration -----------------------------------------------------

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/fsselect.h"
#include "coresvc/resload.h"
#include "dbfiles.h"

#include <cstdio>
#include <string>

namespace {

const DWORD kWrittenFlags = VNMA_NEW | VNMA_CHANGED | VNMA_REMOVED | VNMA_MANAGER_NEW | VNMA_SWITCHED;
const UINT kDuplicateText = 24767, kInUseText = 24615;
const WORD kMaxChildren = 500;

struct ParamList {
  ZqeFieldDesc descs[VNM_PARAM_MAX];
  BYTE values[VNM_PARAM_MAX * VNM_PARAM_VALUE];
  WORD count = 0;
};

// The two-entry list of a new alias's DB INFO node: TYPE and PATH.
void TypePathList(ParamList& l, LPCSTR type, LPCSTR path) {
  std::memset(&l, 0, sizeof l);
  l.count = 2;
  const char* names[2] = {"TYPE", "PATH"};
  const char* texts[2] = {type, path};
  for (WORD i = 0; i < 2; i++) {
    ZqeFieldDesc& d = l.descs[i];
    d.fieldNum = WORD(i + 1);
    std::strcpy(d.name, names[i]);
    d.type = ZQE_FLD_ALPHA;
    d.units1 = 127;
    d.offset = WORD(i * VNM_PARAM_VALUE);
    d.length = VNM_PARAM_VALUE;
    CopyText(reinterpret_cast<char*>(l.values + d.offset), texts[i], 127);
  }
}

std::string NodePath(hZqeCfg cfg, LPCSTR a, LPCSTR b, LPCSTR c) {
  char path[262] = "";
  if (Engine().cfgBuildPath(cfg, a, b, c, path) != ZQE_OK) return "";
  return path;
}

std::string ToOem(LPCSTR text) {
  char out[VNM_PATH_MAX + 2];
  CopyText(out, text, VNM_PATH_MAX);
  CharToOemA(out, out);
  return out;
}

APInfo* App() { return AppGetInfo(); }

void Log(WORD code, LONG isError, LPCSTR text = nullptr) {
  APInfo* app = App();
  if (!app || !code) return;
  if (text)
    LogErrorStackString(app, code, isError, text);
  else
    LogErrorStack(app, code, isError);
}

bool IsPassword(const ZqeFieldDesc& d) {
  char name[33];
  CopyText(name, d.name, 31);
  return SameText(name, "PASSWORD");
}

// Writes the alias's optional parameters into its DB OPEN node, in the alias's driver set;
// a password parameter is never written.
WORD WriteOpenNode(VNMSession* s, hZqeCfg cfg, VNMAlias* a, LPCSTR oemName, bool add) {
  if (a->paramCount <= 0 || !a->paramDescs || !a->paramValues) return 0;
  ParamList l;
  std::memset(&l, 0, sizeof l);
  for (LONG i = 0; i < a->paramCount && l.count < VNM_PARAM_MAX; i++) {
    if (IsPassword(a->paramDescs[i])) continue;
    ZqeFieldDesc d = a->paramDescs[i];
    WORD length = d.length > VNM_PARAM_VALUE ? WORD(VNM_PARAM_VALUE) : d.length;
    std::memcpy(l.values + l.count * VNM_PARAM_VALUE, a->paramValues + d.offset, length);
    d.offset = WORD(l.count * VNM_PARAM_VALUE);
    d.length = length;
    l.descs[l.count++] = d;
  }
  if (!l.count) return 0;
  VNMconvertOptParams(l.descs, l.values, l.count, VNMdbServer(a) ? VNMgetAliasLdObj(s, a->desc.name) : 0, 0);
  std::string path = NodePath(cfg, "DATABASES", oemName, "DB OPEN");
  WORD r = add || Engine().cfgPosition(cfg, path.c_str()) != ZQE_OK
               ? Engine().cfgAddNode(cfg, path.c_str(), l.count, l.descs, l.values)
               : Engine().cfgModifyNode(cfg, path.c_str(), l.count, l.descs, l.values);
  return r;
}

// Deletes every alias under DATABASES of the handle (the project aliases in mode 4).
void DropAllAliases(hZqeCfg cfg) {
  auto& e = Engine();
  for (WORD i = 0; i < kMaxChildren; i++) {
    if (e.cfgPosition(cfg, "DATABASES") != ZQE_OK) return;
    char child[33] = "";
    if (e.cfgNextChild(cfg, child) != ZQE_OK) return;
    std::string path = NodePath(cfg, "DATABASES", child, nullptr);
    if (e.cfgDropNode(cfg, path.c_str()) != ZQE_OK) return;
  }
}

WORD WriteProjectAliases(VNMSession* s, hZqeCfg cfg) {
  DropAllAliases(cfg);
  for (VNMAlias* a = s->aliases; a; a = a->next) {
    if (!(a->flags & VNMA_PROJECT_FILE)) continue;
    std::string name = ToOem(a->desc.name), path = ToOem(a->desc.phyName), type = ToOem(a->desc.dbType);
    ParamList info;
    TypePathList(info, type.c_str(), path.c_str());
    std::string node = NodePath(cfg, "DATABASES", name.c_str(), "DB INFO");
    WORD r = Engine().cfgAddNode(cfg, node.c_str(), info.count, info.descs, info.values);
    if (r == ZQE_OK) r = WriteOpenNode(s, cfg, a, name.c_str(), true);
    if (r != ZQE_OK) {
      Log(r, 0);
      return r;
    }
    a->flags &= ~DWORD(VNMA_CHANGED | VNMA_REMOVED | VNMA_MANAGER_NEW | VNMA_SWITCHED);
  }
  return 0;
}

bool ReadList(hZqeCfg cfg, const std::string& path, ParamList& l) {
  std::memset(&l, 0, sizeof l);
  return Engine().cfgGetValues(cfg, path.c_str(), &l.count, l.descs, l.values) == ZQE_OK;
}

std::string ValueOf(const ParamList& l, LPCSTR name, size_t max) {
  char out[VNM_PARAM_VALUE + 1] = "";
  VNMgetNamedParam(l.descs, l.values, l.count, name, out, LONG(max < VNM_PARAM_VALUE ? max : VNM_PARAM_VALUE));
  return out;
}

// Takes a DB OPEN list (OEM) as the alias's parameters.
bool TakeParams(VNMAlias* a, ParamList& l) {
  fastfree(a->paramDescs);
  fastfree(a->paramValues);
  a->paramDescs = nullptr;
  a->paramValues = nullptr;
  a->paramCount = 0;
  if (!l.count) return true;
  VNMconvertOptParams(l.descs, l.values, l.count, 0, 1);
  a->paramDescs = static_cast<ZqeFieldDesc*>(fastmalloc(DWORD(l.count * sizeof(ZqeFieldDesc))));
  a->paramValues = static_cast<BYTE*>(fastmalloc(DWORD(l.count * VNM_PARAM_VALUE)));
  if (!a->paramDescs || !a->paramValues) {
    fastfree(a->paramDescs);
    fastfree(a->paramValues);
    a->paramDescs = nullptr;
    a->paramValues = nullptr;
    return false;
  }
  for (WORD i = 0; i < l.count; i++) {
    ZqeFieldDesc d = l.descs[i];
    WORD length = d.length > VNM_PARAM_VALUE ? WORD(VNM_PARAM_VALUE) : d.length;
    std::memset(a->paramValues + i * VNM_PARAM_VALUE, 0, VNM_PARAM_VALUE);
    std::memcpy(a->paramValues + i * VNM_PARAM_VALUE, l.values + d.offset, length);
    d.offset = WORD(i * VNM_PARAM_VALUE);
    d.length = length;
    a->paramDescs[i] = d;
  }
  a->paramCount = l.count;
  return true;
}

WORD ReadProjectAliases(VNMSession* s, hZqeCfg cfg) {
  auto& e = Engine();
  WORD r = e.cfgPosition(cfg, "DATABASES");
  if (r != ZQE_OK) return r == ZQE_OBJNOTFOUND ? WORD(0) : r;
  std::vector<std::string> names;
  char child[33];
  while ((r = e.cfgNextChild(cfg, child)) == ZQE_OK) names.push_back(child);
  if (r != ZQE_EOF) {
    Log(r, 0);
    return r;
  }
  bool duplicates = false;
  for (const std::string& oemName : names) {
    char name[33];
    CopyText(name, oemName.c_str(), 31);
    OemToCharA(name, name);
    if (VNMfindDB(s, name)) {
      char templ[128] = "", text[192];
      APloadStringA(nullptr, kDuplicateText, templ, sizeof templ);
      std::snprintf(text, sizeof text, templ, name);
      Log(VNM_ALIASES_DEFINED, 0, text);
      duplicates = true;
      continue;
    }
    ParamList info;
    if (!ReadList(cfg, NodePath(cfg, "DATABASES", oemName.c_str(), "DB INFO"), info)) continue;
    std::string type = ValueOf(info, "TYPE", 31), path = ValueOf(info, "PATH", VNM_PATH_MAX);
    char ansiPath[VNM_PATH_MAX + 2];
    CopyText(ansiPath, path.c_str(), VNM_PATH_MAX);
    OemToCharA(ansiPath, ansiPath);
    VNMAlias* a = VNMcreateAlias(s, name, type.c_str(), ansiPath, 0);
    if (!a) {
      Log(VNM_INVALID_ALIAS, 0);
      continue;
    }
    a->flags |= VNMA_MANAGER_NEW | VNMA_PROJECT_FILE;
    ParamList open;
    if (ReadList(cfg, NodePath(cfg, "DATABASES", oemName.c_str(), "DB OPEN"), open) && !TakeParams(a, open))
      return VNM_NO_MEMORY;
  }
  return duplicates ? WORD(VNM_ALIASES_DEFINED) : WORD(0);
}

std::string FullName(VNMSession* s, LPCSTR name) {
  char copy[VNM_PATH_MAX + 2], full[VNM_PATH_MAX + 2] = "";
  CopyText(copy, name, VNM_PATH_MAX);
  VNMfullPathname(s, copy, full);
  return full;
}

const UINT kLoadAliasesTitle = 24764, kSaveAliasesTitle = 24766;

}  // namespace

bool coresvc::db::ChooseConfigFile(VNMSession* s, bool open, UINT title, std::string& name) {
  HWND owner = VNMgetFocusWindow(s ? s->desktop : nullptr);
  FSINFO* fs = FScreateFSinfo(owner, open ? 2 : 1058, 1, 0, 0);
  if (!fs) return false;
  fs->types[0] = 21;
  char text[256] = "";
  APloadStringA(nullptr, title, text, sizeof text);
  fs->title = text;
  lstrcpynA(fs->fileName, name.c_str(), FS_NAME_MAX);
  const bool chosen = (open ? FSfileSelect(owner, fs) : FSfileSave(owner, fs)) && fs->fileName[0];
  if (chosen) name = fs->fileName;
  fs->title = nullptr;
  FSdestroyFSinfo(fs);
  return chosen;
}

namespace {

bool ChooseAliasFile(VNMSession* s, bool open, std::string& name) {
  return coresvc::db::ChooseConfigFile(s, open, open ? kLoadAliasesTitle : kSaveAliasesTitle, name);
}

}  // namespace

SRVAPI WORD VNMupdateCfgInfo(VNMSession* s, VNMAlias* a) {
  if (!s || !a) return VNM_INVALID_ARGUMENT;
  if (a->flags & VNMA_BUILTIN) return 0;
  auto& e = Engine();
  WORD old = VNMsetConfigMode(s, ZQE_CFGMODE_PERSISTENT);
  bool keep = false;
  if (a->flags & VNMA_SWITCHED) {
    bool project = (a->flags & VNMA_PROJECT_FILE) != 0, was = (a->flags & VNMA_WAS_PROJECT_FILE) != 0;
    if (project && !was) {
      a->flags |= VNMA_REMOVED;
      keep = true;
    } else if (!project && was) {
      a->flags |= VNMA_MANAGER_NEW;
    }
  }
  DWORD before = a->flags;
  bool isPublic = !(a->flags & VNMA_PROJECT_FILE) || keep;
  std::string name = ToOem(a->desc.name);
  WORD r = 0;
  if (a->flags & VNMA_REMOVED) {
    std::string node = NodePath(0, "DATABASES", name.c_str(), nullptr);
    r = e.cfgPosition(0, node.c_str());
    if (r == ZQE_OK) r = e.cfgDropNode(0, node.c_str());
    if (r == ZQE_OBJNOTFOUND) r = 0;  // never written: nothing to delete
  } else if (isPublic) {
    std::string node = NodePath(0, "DATABASES", name.c_str(), "DB INFO");
    std::string path = ToOem(a->desc.phyName);
    ParamList l;
    if (!ReadList(0, node, l)) {
      TypePathList(l, a->desc.dbType, path.c_str());
      r = e.cfgAddNode(0, node.c_str(), l.count, l.descs, l.values);
    } else {
      if (VNMputNamedParam(l.descs, l.values, l.count, "TYPE", a->desc.dbType) < 0 ||
          VNMputNamedParam(l.descs, l.values, l.count, "PATH", path.c_str()) < 0) {
        TypePathList(l, a->desc.dbType, path.c_str());
      }
      r = e.cfgModifyNode(0, node.c_str(), l.count, l.descs, l.values);
    }
    if (r == ZQE_OK) r = WriteOpenNode(s, 0, a, name.c_str(), false);
  }
  if (r == ZQE_OK) {
    a->flags &= ~DWORD(VNMA_NEW | VNMA_CHANGED | VNMA_REMOVED | VNMA_MANAGER_NEW | VNMA_SWITCHED);
    if (isPublic && (before & (VNMA_CHANGED | VNMA_REMOVED | VNMA_MANAGER_NEW | VNMA_SWITCHED)))
      s->flags |= VNMS_CFG_CHANGED;
    if (a->ld) e.closeLd(&a->ld);
    a->ld = 0;
    if ((a->flags & VNMA_PROJECT_FILE) && !(s->flags & VNMS_BULK_UPDATE)) VNMupdateSessionAliases(s);
    if ((before & VNMA_REMOVED) && !keep) {
      if (isPublic) s->flags |= VNMS_CFG_CHANGED;
      VNMremoveAlias(s, a);
    }
  }
  VNMsetConfigMode(s, old);
  return r;
}

SRVAPI WORD VNMupdateCfg(VNMSession* s) {
  if (!s) return VNM_INVALID_ARGUMENT;
  WORD old = VNMsetConfigMode(s, ZQE_CFGMODE_PERSISTENT);
  s->flags |= VNMS_BULK_UPDATE;
  bool projectChanged = false;
  for (VNMAlias* a = s->aliases; a;) {
    VNMAlias* next = a->next;  // the record may be dropped
    if (!(a->flags & VNMA_BUILTIN) && (a->flags & kWrittenFlags)) {
      if ((a->flags & (VNMA_PROJECT_FILE | VNMA_CHANGED)) == (VNMA_PROJECT_FILE | VNMA_CHANGED)) projectChanged = true;
      VNMupdateCfgInfo(s, a);
    }
    a = next;
  }
  s->flags &= ~DWORD(VNMS_BULK_UPDATE);
  if (projectChanged) VNMupdateSessionAliases(s);
  VNMsetConfigMode(s, old);
  return 0;
}

SRVAPI WORD VNMsaveCfg(VNMSession* s, LPCSTR fileName) {
  if (!s) return VNM_INVALID_ARGUMENT;
  std::string full = ToOem(FullName(s, fileName && fileName[0] ? fileName : s->configFile).c_str());
  VNMupdateCfg(s);
  WORD old = VNMsetConfigMode(s, ZQE_CFGMODE_PERSISTENT);
  WORD r = Engine().saveConfigFile(0, full.c_str(), 1);
  VNMsetConfigMode(s, old);
  if (r == ZQE_OK)
    s->flags &= ~DWORD(VNMS_CFG_CHANGED);
  else
    Log(r, 1);
  return r;
}

namespace {

// One "NAME:value" pair of an alias's parameter text; a name is two characters at least, so
// "C:\\DATA" alone is a folder, read as the PATH.
bool SplitParam(const std::string& pair, std::string& name, std::string& value) {
  size_t colon = pair.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  name = pair.substr(0, colon);
  value = pair.substr(colon + 1);
  return true;
}

void AddParam(ParamList& l, const std::string& name, const std::string& value) {
  if (l.count >= VNM_PARAM_MAX) return;
  ZqeFieldDesc& d = l.descs[l.count];
  d.fieldNum = WORD(l.count + 1);
  CopyText(d.name, name.c_str(), 31);
  d.type = ZQE_FLD_ALPHA;
  d.units1 = 127;
  d.offset = WORD(l.count * VNM_PARAM_VALUE);
  d.length = VNM_PARAM_VALUE;
  CopyText(reinterpret_cast<char*>(l.values + d.offset), value.c_str(), 127);
  l.count++;
}

bool EngineHasDriver(LPCSTR type) {
  auto& e = Engine();
  hZqeCur list = 0;
  if (e.openDriverList(&list) != ZQE_OK) return false;
  bool found = false;
  char record[256];
  for (int n = 0; !found && n < 20 && e.nextRecord(list, 0, reinterpret_cast<BYTE*>(record), nullptr) == ZQE_OK;
       n++) {
    record[31] = 0;
    found = SameText(record, type);
  }
  e.closeCursor(&list);
  return found;
}

WORD AddConfiguredAlias(LPCSTR name, LPCSTR parameters, LPCSTR driverType) {
  char clean[33];
  if (!VNMcheckAlias(name, clean) || !clean[0]) return VNM_ILLEGAL_ALIAS_CHARS;
  bool standard = SameText(driverType, "VANDREL") || SameText(driverType, "DBASE");
  if (!standard && !EngineHasDriver(driverType)) return VNM_INVALID_ARGUMENT;
  std::string oemName = ToOem(clean);
  std::string info = NodePath(0, "DATABASES", oemName.c_str(), "DB INFO");
  if (info.empty()) return VNM_ILLEGAL_ALIAS_CHARS;
  if (Engine().cfgPosition(0, NodePath(0, "DATABASES", oemName.c_str(), nullptr).c_str()) == ZQE_OK)
    return VNM_DUPLICATE_ALIAS;
  std::string path;
  ParamList open;
  std::memset(&open, 0, sizeof open);
  std::string text = parameters ? parameters : "";
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    std::string pair = text.substr(at, end - at), key, value;
    if (SplitParam(pair, key, value)) {
      if (SameText(key.c_str(), "PATH"))
        path = value;
      else
        AddParam(open, key, value);
    } else if (!pair.empty() && path.empty()) {
      path = pair;
    }
    at = end + 1;
  }
  std::string type = standard ? "STANDARD" : ToOem(driverType);
  CharUpperA(type.data());
  ParamList l;
  TypePathList(l, type.c_str(), ToOem(path.c_str()).c_str());
  WORD r = Engine().cfgAddNode(0, info.c_str(), l.count, l.descs, l.values);
  if (r == ZQE_OK && open.count) {
    std::string node = NodePath(0, "DATABASES", oemName.c_str(), "DB OPEN");
    r = Engine().cfgAddNode(0, node.c_str(), open.count, open.descs, open.values);
  }
  if (r == ZQE_OK) r = Engine().saveConfigFile(0, nullptr, 1);
  return r;
}

}  // namespace

SRVAPI WORD VNMaddConfiguredAlias(LPCSTR name, LPCSTR parameters, LPCSTR driverType) {
  if (!name || !driverType) return VNM_INVALID_ARGUMENT;
  ZqeStartRecord start;
  std::memset(&start, 0, sizeof start);
  start.version = 451;
  WORD r = Engine().init(&start);
  if (r != ZQE_OK) return r;
  r = AddConfiguredAlias(name, parameters, driverType);
  Engine().exit();
  return r;
}

SRVAPI WORD VNMGetLdNameByType(LPCSTR type, LPSTR out) {
  if (!out) return VNM_INVALID_ARGUMENT;
  out[0] = 0;
  ParamList l;
  std::string node = NodePath(0, "DRIVERS", ToOem(type ? type : "").c_str(), "INIT");
  if (node.empty() || !ReadList(0, node, l)) return VNM_INVALID_ARGUMENT;
  if (VNMgetNamedParam(l.descs, l.values, l.count, "LANGDRIVER", out, 31) < 0) return VNM_INVALID_ARGUMENT;
  return 0;
}

SRVAPI WORD VNMreloadAlias(VNMSession* s, VNMAlias* a) {
  if (!s || !a) return VNM_INVALID_ARGUMENT;
  if (a->flags & VNMA_SWITCHED) {
    a->flags &= ~DWORD(VNMA_PROJECT_FILE);
    if (a->flags & VNMA_WAS_PROJECT_FILE) a->flags |= VNMA_PROJECT_FILE;
  }
  if (a->flags & VNMA_PROJECT_FILE) return 0;
  ParamList* l = static_cast<ParamList*>(fastmalloc(sizeof(ParamList)));
  if (!l) return VNM_NO_MEMORY;
  WORD old = VNMsetConfigMode(s, ZQE_CFGMODE_PERSISTENT);
  std::string name = ToOem(a->desc.name);
  if (ReadList(0, NodePath(0, "DATABASES", name.c_str(), "DB INFO"), *l)) {
    CopyText(a->desc.dbType, ValueOf(*l, "TYPE", 31).c_str(), 31);
    std::string path = ValueOf(*l, "PATH", VNM_PATH_MAX);
    CopyText(a->desc.phyName, path.c_str(), VNM_PATH_MAX);
    OemToCharA(a->desc.phyName, a->desc.phyName);
  }
  WORD r = 0;
  if (ReadList(0, NodePath(0, "DATABASES", name.c_str(), "DB OPEN"), *l)) {
    if (!TakeParams(a, *l)) r = VNM_NO_MEMORY;
  } else {
    fastfree(a->paramDescs);
    fastfree(a->paramValues);
    a->paramDescs = nullptr;
    a->paramValues = nullptr;
    a->paramCount = 0;
  }
  if (r == 0) a->flags &= ~DWORD(VNMA_NEW | VNMA_CHANGED | VNMA_REMOVED);
  VNMsetConfigMode(s, old);
  fastfree(l);
  return r;
}

SRVAPI void VNMdiscardAliasChanges(VNMSession* s) {
  if (!s) return;
  for (VNMAlias* a = s->aliases; a;) {
    VNMAlias* next = a->next;
    if (a->flags & VNMA_MANAGER_NEW) {
      VNMremoveAlias(s, a);
    } else {
      if ((a->flags & VNMA_CHANGED) && !(a->flags & VNMA_BUILTIN) && !a->db) VNMreloadAlias(s, a);
      a->flags &= ~DWORD(VNMA_CHANGED | VNMA_REMOVED | VNMA_SWITCHED);
    }
    a = next;
  }
}

SRVAPI WORD VNMloadSessionAliases(VNMSession* s, LPCSTR fileName) {
  if (!s) return VNM_INVALID_ARGUMENT;
  std::string chosen = fileName ? fileName : "";
  if (!fileName && !ChooseAliasFile(s, true, chosen)) return VNM_DIALOG_CANCELLED;
  WORD old = VNMsetConfigMode(s, ZQE_CFGMODE_SESSION);
  (void)old;
  WORD r = 0;
  for (VNMAlias* a = s->aliases; a; a = a->next)
    if ((a->flags & VNMA_PROJECT_FILE) && a->db) {
      char text[128] = "";
      APloadStringA(nullptr, kInUseText, text, sizeof text);
      Log(VNM_ALIAS_IN_USE, 1, text);
      r = VNM_ALIAS_IN_USE;
      break;
    }
  if (r == 0) {
    for (VNMAlias* a = s->aliases; a;) {
      VNMAlias* next = a->next;
      if (a->flags & VNMA_PROJECT_FILE) VNMremoveAlias(s, a);
      a = next;
    }
    DropAllAliases(0);
    std::string full = FullName(s, chosen.c_str());
    hZqeCfg cfg = 0;
    WORD read = Engine().openConfigFile(ToOem(full.c_str()).c_str(), ZQE_CFG_READ, &cfg);
    if (read == ZQE_OK) {
      read = ReadProjectAliases(s, cfg);
      Engine().closeConfigFile(&cfg, 0);
    }
    fastfree(s->projectAliasFile);
    s->projectAliasFile = static_cast<LPSTR>(fastmalloc(DWORD(full.size() + 1)));
    if (s->projectAliasFile) std::strcpy(s->projectAliasFile, full.c_str());
    r = WriteProjectAliases(s, 0);
    if (r == 0) r = read;
    if (r && r != VNM_ALIASES_DEFINED) Log(r, 0);
  }
  VNMsetConfigMode(s, ZQE_CFGMODE_ALL);
  return r;
}

SRVAPI WORD VNMupdateSessionAliases(VNMSession* s) {
  if (!s) return VNM_INVALID_ARGUMENT;
  WORD old = VNMsetConfigMode(s, ZQE_CFGMODE_SESSION);
  WORD r = WriteProjectAliases(s, 0);
  VNMsetConfigMode(s, old);
  return r;
}

SRVAPI WORD VNMsaveSessionAliases(VNMSession* s, LPCSTR fileName) {
  if (!s) return VNM_INVALID_ARGUMENT;
  LPCSTR name = fileName && fileName[0]                         ? fileName
                : s->projectAliasFile && s->projectAliasFile[0] ? s->projectAliasFile
                                                                : VNM_PROJECT_ALIAS_FILE;
  std::string full = FullName(s, name);
  WORD r = VNMupdateSessionAliases(s);
  if (r) return r;
  hZqeCfg cfg = 0;
  r = Engine().openConfigFile(ToOem(full.c_str()).c_str(), ZQE_CFG_WRITE, &cfg);
  if (r == ZQE_OK) {
    r = WriteProjectAliases(s, cfg);
    WORD closed = Engine().closeConfigFile(&cfg, 1);
    if (r == ZQE_OK) r = closed;
  }
  if (r == ZQE_OK) {
    LPSTR copy = static_cast<LPSTR>(fastmalloc(DWORD(full.size() + 1)));
    if (copy) {
      std::strcpy(copy, full.c_str());
      fastfree(s->projectAliasFile);
      s->projectAliasFile = copy;
    }
    s->flags &= ~DWORD(VNMS_PROJECT_CHANGED);
  }
  return r;
}

SRVAPI WORD VNMsaveAsSessionAliases(VNMSession* s, LPCSTR fileName) {
  if (!s) return VNM_INVALID_ARGUMENT;
  std::string chosen = fileName && fileName[0]                         ? fileName
                       : s->projectAliasFile && s->projectAliasFile[0] ? s->projectAliasFile
                                                                       : VNM_PROJECT_ALIAS_FILE;
  if (!ChooseAliasFile(s, false, chosen)) return VNM_DIALOG_CANCELLED;
  WORD r = VNMsaveSessionAliases(s, chosen.c_str());
  if (r) Log(r, 1);
  return r;
}
