// The structure check after a restructure: the form remembers the descriptors of the table
// fields its objects use; when the table changed, fields are found again by name (or, for a field
// renamed in place, by its place, type and subtype), their objects rebound to the new numbers,
// and a field that is gone is reported once, whatever the number of objects that show it, before
// those objects become undefined.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/fastmem.h"
#include "coresvc/tablelink.h"
#include "dataint.h"
#include "internal.h"
#include "layoutrt/field.h"
#include "layoutrt/structcheck.h"

namespace layoutrt {
namespace {

constexpr unsigned kFieldMissing = 28197;
constexpr int kCancelled = 33091, kChanged = 31;

struct UsedFields {
  TableLink* link;
  std::vector<std::uint16_t> numbers;
};
void markUsed(UsedFields& u, std::uint16_t n) {
  if (!n) return;
  for (std::uint16_t k : u.numbers)
    if (k == n) return;
  u.numbers.push_back(n);
}
std::uint16_t collectUsed(UIObject* o, void* data) {
  auto* u = static_cast<UsedFields*>(data);
  if (FormField* f = FFfield(o))
    if (f->binding.kind == kFBTable && f->binding.tableLink == u->link) markUsed(*u, f->binding.fieldNumber);
  return 0;
}

void freeInfo(TableLink* link) {
  TLSavedStructure*& s = link->savedStructure;
  if (!s) return;
  if (s->entries) fastfree(s->entries);
  if (s->words) fastfree(s->words);
  fastfree(s);
  s = nullptr;
}

struct Check {
  UIManager* form;
  TableLink* link;
  bool messages;
  int answer = 0;
};
std::uint16_t checkBinding(UIObject* o, void* data) {
  auto* c = static_cast<Check*>(data);
  FormField* f = FFfield(o);
  if (!f || c->answer == kCancelled) return 0;
  FieldBinding& b = f->binding;
  if (b.kind != kFBTable || b.tableLink != c->link || !b.fieldNumber) return 0;
  int entry = -1;
  const std::uint16_t now = FMsrMapField(c->link, b.fieldNumber, &entry);
  if (entry < 0) return 0;  // not remembered
  TLSavedStructure* s = c->link->savedStructure;
  if (now) {
    if (now != b.fieldNumber) b.fieldNumber = now, c->answer = kChanged;
    const ZqeFieldDesc* d = FMfldDesc(c->link, now);
    if (d && (d->type != s->entries[entry].type || d->subType != s->entries[entry].subType)) {
      FFinvalidate(f, 1);
      c->answer = kChanged;
    }
    return 0;
  }
  // Gone: asked once per field, then every object that shows it becomes undefined.
  if (c->messages && !s->words[entry]) {
    char format[256] = {}, table[300] = {}, text[700] = {};
    loadText(kFieldMissing, format, sizeof format);
    FMfmtTable(c->link, table, sizeof table, 0);
    std::snprintf(text, sizeof text, format, s->entries[entry].name, table);
    HWND owner = c->form->window ? c->form->window : nullptr;
    if (MessageBoxA(owner, text, nullptr, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) {
      c->answer = kCancelled;
      return 0xFFFF;
    }
    s->words[entry] = 1;
  }
  FieldBinding none{};
  FFdefineField(f, &none);
  c->answer = kChanged;
  return 0;
}


}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

int FMbuildSRInfo(UIManager* form, TableLink* link) {
  if (!form || !link) return kFMInternal;
  if (link->savedStructure) return 0;
  UsedFields used{link, {}};
  UIOenumerate(form, collectUsed, &used, 0, 1);
  // The link fields of the link and of its details name fields of the table too.
  for (DWORD i = 0; link->master && i < link->linkFieldCount; ++i)
    if (link->detailFields) markUsed(used, link->detailFields[i]);
  for (TableLink* d = link->firstOneToMany; d; d = d->next)
    for (DWORD i = 0; i < d->linkFieldCount; ++i)
      if (d->masterFields) markUsed(used, d->masterFields[i]);
  if (used.numbers.empty()) return 0;
  auto* s = static_cast<TLSavedStructure*>(fastmalloc(sizeof(TLSavedStructure)));
  if (!s) return kFMOutOfMemory;
  std::memset(s, 0, sizeof *s);
  s->entries = static_cast<ZqeFieldDesc*>(fastmalloc(DWORD(sizeof(ZqeFieldDesc) * used.numbers.size())));
  s->words = static_cast<DWORD*>(fastmalloc(DWORD(sizeof(DWORD) * used.numbers.size())));
  if (!s->entries || !s->words) {
    if (s->entries) fastfree(s->entries);
    if (s->words) fastfree(s->words);
    fastfree(s);
    return kFMOutOfMemory;
  }
  for (std::uint16_t n : used.numbers) {
    const ZqeFieldDesc* d = FMfldDesc(link, n);
    if (!d) continue;
    s->entries[s->count] = *d;
    s->entries[s->count].offset = n;
    s->words[s->count] = 0;
    ++s->count;
  }
  link->savedStructure = s;
  return 0;
}

int FMbuildAllSRInfo(UIManager* form) {
  FormMgr* f = FMrecord(form);
  if (!f) return kFMInternal;
  int r = 0;
  eachTreeLink(f->dataModel, [&](TableLink* l) {
    if (const int rc = FMbuildSRInfo(form, l)) r = rc;
  });
  return r;
}

std::uint16_t FMsrMapField(TableLink* link, std::uint16_t old, int* index) {
  if (index) *index = -1;
  TLSavedStructure* s = link ? link->savedStructure : nullptr;
  if (!s || !link->fieldDescs) return 0;
  for (DWORD i = 0; i < s->count; ++i) {
    const ZqeFieldDesc& e = s->entries[i];
    if (e.offset != old) continue;
    if (index) *index = int(i);
    char name[33] = {};
    std::memcpy(name, e.name, 31);
    for (WORD n = 1; n <= link->cursorProps.fields; ++n) {
      const ZqeFieldDesc& d = link->fieldDescs[n - 1];
      if (lstrcmpiA(d.name, name) == 0) return n;
    }
    // A field renamed in place keeps its place, type and subtype, and its new name is none of
    // the remembered ones.
    if (old <= link->cursorProps.fields) {
      const ZqeFieldDesc& d = link->fieldDescs[old - 1];
      bool remembered = false;
      for (DWORD k = 0; k < s->count; ++k) remembered = remembered || lstrcmpiA(d.name, s->entries[k].name) == 0;
      if (!remembered && d.type == e.type && d.subType == e.subType) return old;
    }
    return 0;
  }
  return 0;
}

int FMsoftRestructure(UIManager* form, void*) {
  FormMgr* f = FMrecord(form);
  if (!f) return 0;
  int answer = 0;
  eachTreeLink(f->dataModel, [&](TableLink* l) {
    if (answer == kCancelled || !l->savedStructure) return;
    TLSavedStructure* s = l->savedStructure;
    if (!s->words && s->count) s->words = static_cast<DWORD*>(fastmalloc(DWORD(sizeof(DWORD) * s->count)));
    if (!s->words) return;
    for (DWORD i = 0; i < s->count; ++i) s->words[i] = 0;
    Check c{form, l, true};
    UIOenumerate(form, checkBinding, &c, 0, 1);
    if (c.answer) answer = c.answer;
  });
  // Not built: the link-field check, the rewrite of field filters and dropping links that can no
  // longer be used (links keep their fields here).
  eachTreeLink(f->dataModel, [](TableLink* l) { freeInfo(l); });
  if (answer == kCancelled) return kCancelled;
  if (answer == kChanged) {
    FOnotice n{};
    n.code = 11;
    FMnotify(form, &n);
  }
  return 0;
}
