// Walks over aliases, optional parameters, tables, files and drivers.
#include "dbenum.h"

#include <cstring>
#include <string>

#include "coresvc/dbconfig.h"
#include "dbengine.h"
#include "coresvc/dosfile.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"

using coresvc::db::CopyText;
using coresvc::db::Engine;

namespace {

bool MatchesOne(LPCSTR name, LPCSTR patterns) {
  std::string all = patterns ? patterns : "";
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    std::string p = all.substr(start, end - start);
    if (!p.empty() && WildcardMatch(GetFileName(name), p.c_str())) return true;
    start = end + 1;
  }
  return false;
}

struct FileWalk {
  LPCSTR patterns;
  VNMnameEnumProc callback;
  LONG_PTR user;
};

LONG TableFile(const ZqeTableListRec* t, LONG_PTR user) {
  const FileWalk& w = *reinterpret_cast<const FileWalk*>(user);
  char name[262];
  CopyText(name, t->name, 260);
  return MatchesOne(name, w.patterns) ? w.callback(w.user, name) : 0;
}

}  // namespace

SRVAPI LONG VNMenumDBs(VNMSession* s, VNMdbEnumProc callback, LONG_PTR user) {
  if (!s || !callback) return 0;
  for (VNMAlias* a = s->aliases; a;) {
    VNMAlias* next = a->next;
    if (a->desc.name[0])
      if (LONG r = callback(user, a)) return r;
    a = next;
  }
  return 0;
}

SRVAPI LONG VNMenumDBs_Ses(VNMAlias** head, VNMdbSesEnumProc callback, LONG_PTR user) {
  if (!head || !callback) return 0;
  for (VNMAlias* a = *head; a;) {
    VNMAlias* next = a->next;
    if (a->desc.name[0])
      if (LONG r = callback(head, user, a)) return r;
    a = next;
  }
  return 0;
}

SRVAPI LONG VNMenumDBparams(VNMSession* s, LPCSTR alias, LONG source, VNMparamEnumProc callback, LONG_PTR user) {
  if (!callback) return 0;
  ZqeFieldDesc* descs = nullptr;
  BYTE* values = nullptr;
  LONG count = 0;
  bool owned = source == 1;
  if (owned) {
    WORD n = 0;
    WORD r = VNMloadOptParams(s, &descs, &values, &n, alias, 0);
    if (r) return r;
    count = n;
  } else {
    VNMAlias* a = VNMfindDB(s, alias);
    if (!a) return VNM_INVALID_ALIAS;
    descs = a->paramDescs;
    values = a->paramValues;
    count = a->paramCount;
  }
  LONG r = 0;
  for (LONG i = 0; i < count && !r && descs && values; i++) {
    char name[33], value[VNM_PARAM_VALUE + 1];
    VNMgetOptParam(descs, values, i, name, value);
    r = callback(user, name, value);
  }
  if (owned) {
    fastfree(descs);
    fastfree(values);
  }
  return r;
}

SRVAPI LONG VNMenumDBtables(VNMSession* s, LPCSTR alias, LONG options, VNMtableEnumProc callback, LONG_PTR user) {
  if (!callback) return 0;
  VNMAlias* a = VNMfindDB(s, alias);
  if (!a) return VNM_INVALID_ALIAS;
  auto& e = Engine();
  hZqeDb db = a->db;
  bool opened = false;
  if (!db) {
    WORD r = VNMopenDatabase(s, a->desc.name, nullptr, 0, 0, 0, nullptr, &db);
    if (r) return r;
    opened = true;
  }
  DWORD ld = VNMdbServer(a) ? VNMgetAliasLdObj(s, a->desc.name) : 0;
  hZqeCur list = 0;
  LONG r = e.openTableList(db, (options & VNM_TABLES_EXTENDED) ? 1 : 0, (options & VNM_TABLES_SYSTEM) ? 1 : 0, nullptr,
                           &list);
  if (r == ZQE_OK) {
    ZqeTableListRec rec;
    while (e.nextRecord(list, 0, reinterpret_cast<BYTE*>(&rec), nullptr) == ZQE_OK) {
      rec.name[260] = 0;
      if ((options & VNM_TABLES_TO_ANSI) && VNMdbServer(a)) VNMoemToAnsiLd(rec.name, rec.name, ld);
      if ((r = callback(&rec, user)) != 0) break;
    }
    e.closeCursor(&list);
  }
  if (opened) VNMcloseDatabase(s, db);
  return r;
}

SRVAPI LONG VNMenumDBfiles(VNMSession* s, LPCSTR patterns, LPCSTR alias, VNMnameEnumProc callback, LONG_PTR user) {
  if (!callback) return 0;
  VNMAlias* a = VNMfindDB(s, alias);
  if (!a) return VNM_INVALID_ALIAS;
  FileWalk walk{patterns, callback, user};
  if (VNMdbServer(a)) return VNMenumDBtables(s, a->desc.name, 0, TableFile, reinterpret_cast<LONG_PTR>(&walk));
  char pattern[VNM_PATH_MAX + 8];
  CopyText(pattern, a->desc.phyName, 258);
  VNMaddSlash(pattern);
  std::strcat(pattern, "*.*");
  DosFindRecord* find = static_cast<DosFindRecord*>(fastmalloc(sizeof(DosFindRecord)));
  if (!find) return VNM_NO_MEMORY;
  std::memset(find, 0, sizeof *find);
  LONG r = 0;
  if (DosFindFirst(pattern, 128, find)) {
    do {
      if (MatchesOne(find->name, patterns) && (r = callback(user, find->name)) != 0) break;
    } while (DosFindNext(find));
  }
  DosFindClose(find);
  fastfree(find);
  return r;
}

SRVAPI LONG VNMenumDrivers(VNMSession*, VNMdriverEnumProc callback, LONG_PTR user) {
  if (!callback) return 0;
  auto& e = Engine();
  hZqeCur list = 0;
  LONG r = e.openDriverList(&list);
  if (r != ZQE_OK) return r;
  BYTE record[512];
  while (e.nextRecord(list, 0, record, nullptr) == ZQE_OK)
    if ((r = callback(user, record)) != 0) break;
  e.closeCursor(&list);
  return r;
}
