// Table monikers and display names: the short name unique within a data model by which
// forms, reports and scripts refer to a table link, and the link's table name in full,
// with its alias and for display.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "dbengine.h"
#include "coresvc/fastmem.h"
#include "coresvc/tablelink.h"
#include "tblintern.h"

using namespace coresvc::tbl;
using coresvc::db::CopyText;
using coresvc::db::SameText;

namespace coresvc::tbl {

void BaseName(TableLink* link, LPSTR out) {
  out[0] = 0;
  if (!link) return;
  LPCSTR name = link->queryFileName ? link->queryFileName : link->sqlFileName ? link->sqlFileName : link->tableName;
  if (!name) return;
  LPCSTR part = name;
  for (LPCSTR p = name; *p; p++)
    if (*p == '\\' || *p == ':' || *p == '/') part = p + 1;
  char buffer[VNM_PATH_MAX + 2];
  CopyText(buffer, part, VNM_PATH_MAX);
  if (!(link->openState & TLS_SERVER)) {
    if (LPSTR dot = std::strchr(buffer, '.')) *dot = 0;
  }
  buffer[28] = 0;
  CharLowerA(buffer);
  std::strcpy(out, buffer);
}

}  // namespace coresvc::tbl

namespace {

TableLink* DataModelRoot(TableLink* tree) {
  while (tree && tree->master) tree = tree->master;
  return tree;
}

// The monikers of every link of the data model but one, folded for case-blind lookup.
void Collect(TableLink* list, TableLink* self, std::set<std::string>& names) {
  for (TableLink* l = list; l; l = l->next) {
    if (l != self) {
      char m[TL_MONIKER_MAX + 1];
      FMgetTableMonicker(l, m);
      CharLowerA(m);
      names.insert(m);
    }
    Collect(l->firstOneToOne, self, names);
    Collect(l->firstOneToMany, self, names);
  }
}

bool SomeoneHas(TableLink* list, TableLink* self, LPCSTR name) {
  for (TableLink* l = list; l; l = l->next) {
    if (l != self) {
      char m[TL_MONIKER_MAX + 1];
      FMgetTableMonicker(l, m);
      if (SameText(m, name)) return true;
    }
    if (SomeoneHas(l->firstOneToOne, self, name) || SomeoneHas(l->firstOneToMany, self, name)) return true;
  }
  return false;
}

// The candidate of try n: the start text with n appended (none for 0), cut so that the
// whole fits a moniker.
void Candidate(LPCSTR start, DWORD n, LPSTR out) {
  char digits[12] = "";
  if (n) std::snprintf(digits, sizeof digits, "%u", n);
  size_t room = TL_MONIKER_MAX - std::strlen(digits);
  size_t len = std::strlen(start);
  if (len > room) len = room;
  std::memcpy(out, start, len);
  std::strcpy(out + len, digits);
}

}  // namespace

SRVAPI void FMgetTableMonicker(TableLink* link, LPSTR out) {
  if (!out) return;
  out[0] = 0;
  if (!link) return;
  if (IsTextMoniker(link->moniker)) {
    CopyText(out, reinterpret_cast<LPCSTR>(link->moniker), TL_MONIKER_MAX);
    return;
  }
  char base[VNM_PATH_MAX + 2];
  BaseName(link, base);
  if (link->moniker) {
    char number[12];
    std::snprintf(number, sizeof number, "%u", unsigned(link->moniker));
    std::strncat(base, number, sizeof base - std::strlen(base) - 1);
  }
  CopyText(out, base, TL_MONIKER_MAX);
}

SRVAPI int FMisUniqueMonicker(TableLink* tree, TableLink* link, LPCSTR name) {
  if (!name) return 1;
  return SomeoneHas(DataModelRoot(tree), link, name) ? 0 : 1;
}

SRVAPI int FMputTableMonicker(TableLink* tree, TableLink* link, LPCSTR text) {
  if (!link) return 0;
  if (IsTextMoniker(link->moniker)) fastfree(reinterpret_cast<void*>(link->moniker));
  link->moniker = 0;
  ULONG_PTR value = reinterpret_cast<ULONG_PTR>(text);
  if (value <= 65535) {
    link->moniker = value;
  } else if (text[0]) {
    char copy[TL_MONIKER_MAX + 1];
    CopyText(copy, text, TL_MONIKER_MAX);
    LPSTR owned = DupText(copy);
    if (!owned) return TL_NO_MEMORY;
    link->moniker = reinterpret_cast<ULONG_PTR>(owned);
  } else {
    FMsetUniqueMonicker(tree, link);
  }
  return 0;
}

SRVAPI void FMsetUniqueMonicker(TableLink* tree, TableLink* link) {
  if (!link || (link->openState & TLS_BORROWED)) return;
  if (!tree) tree = link;
  char start[TL_MONIKER_MAX + 1];
  bool text = IsTextMoniker(link->moniker);
  if (text) {
    CopyText(start, reinterpret_cast<LPCSTR>(link->moniker), TL_MONIKER_MAX);
    if (start[0] && FMisUniqueMonicker(tree, link, start)) return;
    // Cut the last run of digits.
    size_t end = std::strlen(start);
    size_t p = end;
    while (p > 0 && !std::isdigit(static_cast<unsigned char>(start[p - 1]))) p--;
    if (p > 0) {
      size_t runEnd = p;
      while (p > 0 && std::isdigit(static_cast<unsigned char>(start[p - 1]))) p--;
      (void)runEnd;
      start[p] = 0;
    }
  } else {
    BaseName(link, start);
  }
  // The search goes on until a free name is found: a data model never holds two links of
  // one moniker.
  std::set<std::string> taken;
  Collect(DataModelRoot(tree), link, taken);
  char candidate[TL_MONIKER_MAX + 1];
  DWORD n = 0;
  for (;; n++) {
    Candidate(start, n, candidate);
    char folded[TL_MONIKER_MAX + 1];
    std::strcpy(folded, candidate);
    CharLowerA(folded);
    if (!taken.count(folded)) break;
    if (n >= 0xFFFFFFF0u) break;
  }
  char digits[12] = "";
  if (n) std::snprintf(digits, sizeof digits, "%u", n);
  // A number whose moniker would not fit whole is kept as the text it gives.
  if (text || n > 65535 || std::strlen(start) + std::strlen(digits) > TL_MONIKER_MAX) {
    LPSTR owned = DupText(candidate);
    if (!owned) return;
    if (IsTextMoniker(link->moniker)) fastfree(reinterpret_cast<void*>(link->moniker));
    link->moniker = reinterpret_cast<ULONG_PTR>(owned);
  } else {
    link->moniker = n;
  }
}

SRVAPI int FMfullTableName(TableLink* link, LPSTR out, LONG toOem) {
  if (!link || !out) return TL_INVALID_TABLE;
  if (out != link->fullName) out[0] = 0;
  int r = 0;
  if (link->fullName) {
    if (out != link->fullName) CopyText(out, link->fullName, VNM_PATH_MAX);
  } else if ((link->openState & TLS_BORROWED) && link->source && link->source->fullName) {
    link->fullName = link->source->fullName;
    CopyText(out, link->fullName, VNM_PATH_MAX);
  } else if (link->tableName) {
    char name[VNM_PATH_MAX + 2];
    CopyText(name, link->tableName, VNM_PATH_MAX);
    char full[VNM_PATH_MAX + 2];
    const TableLinkOwnerHooks& hooks = OwnerHooks();
    LPCSTR second = link->owner && hooks.secondDirectory ? hooks.secondDirectory(link->owner) : nullptr;
    if (second && second[0])
      r = VNMfullNameOf2nd(link->session, second, name, full);
    else
      r = VNMfullPathname(link->session, name, full);
    if (r == TL_NAME_TOO_LONG) return r;
    CopyText(out, full, VNM_PATH_MAX);
    if (r == 0 && !(link->openState & TLS_BORROWED)) {
      link->fullName = DupText(full);
      if (!link->fullName) return TL_NO_MEMORY;
    }
  }
  if (toOem) {
    if (link->openState & TLS_SERVER)
      VNMansiToOemLd(out, out, link->languageDriver);
    else
      VNMansiToOem(out, out);
  }
  return r;
}

SRVAPI int FMfullTableNameWithAlias(TableLink* link, LPSTR out, LONG toOem) {
  if (!link || !out) return TL_INVALID_TABLE;
  if (!(link->openState & TLS_SERVER)) return FMfullTableName(link, out, toOem);
  CopyText(out, link->tableName ? link->tableName : "", TL_NAME_MAX);
  if (toOem) VNMansiToOemLd(out, out, link->languageDriver);
  return 0;
}

SRVAPI void FMfmtTable(TableLink* link, LPSTR out, LONG size, DWORD flags) {
  if (!out || size <= 0) return;
  out[0] = 0;
  if (!(flags & 0x20) || reinterpret_cast<ULONG_PTR>(link) <= 65535) return;
  if ((flags & 0x800) && IsTextMoniker(link->moniker)) {
    CopyText(out, reinterpret_cast<LPCSTR>(link->moniker), size_t(size - 1));
    return;
  }
  LPCSTR name = link->queryFileName ? link->queryFileName : link->sqlFileName ? link->sqlFileName : link->tableName;
  if (!name) return;
  char text[VNM_PATH_MAX + 2];
  if (flags & 0x80) {
    CopyText(text, VNMbaseName(link->session, name), VNM_PATH_MAX);
  } else {
    CopyText(text, name, VNM_PATH_MAX);
    if (!(flags & 0x400)) VNMabrevPathName(LinkWindow(link), text, 20);
  }
  if (!(flags & 0x01) && !(link->openState & TLS_SERVER)) {
    LPSTR dot = std::strrchr(text, '.');
    LPSTR slash = std::strrchr(text, '\\');
    if (dot && (!slash || dot > slash)) *dot = 0;
  }
  CopyText(out, text, size_t(size - 1));
}
