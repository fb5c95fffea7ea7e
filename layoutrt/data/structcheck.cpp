// The structure check after a restructure: the form remembers the descriptors of the table
// fields its objects use; when the table changed, fields are found again by name (or, for a field
// renamed in place, by its place, type and subtype), their objects rebound to the new numbers,
// and a field that is gone is reported once, whatever the number of objects that show it, before
// those objects become undefined. A detail whose link fields are gone or no longer of one type
// is asked about, and its link broken: it stands at the root level of the data model.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "coresvc/fltstruct.h"
#include "coresvc/tablelink.h"
#include "dataint.h"
#include "internal.h"
#include "fieldcalls.h"
#include "layoutrt/data.h"
#include "layoutrt/structcheck.h"

namespace layoutrt {
namespace lrstructcheck {

constexpr unsigned kFieldMissing = 28197, kLinkBreaks = 28196, kLinkFieldMissing = 28282, kLinkTypesDiffer = 28283;
constexpr int kCancelled = 33091, kChanged = 31, kUndefined = -1;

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
  TableLink* link = nullptr;
  std::uint16_t number = 0;
  if (FMfieldCallsOf().binding(o, &link, &number) == kFBTable && link == u->link) markUsed(*u, number);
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
  const FMfieldCalls& field = FMfieldCallsOf();
  TableLink* link = nullptr;
  std::uint16_t number = 0;
  const int kind = field.binding(o, &link, &number);
  if (kind < 0 || c->answer == kCancelled) return 0;
  if (kind != kFBTable || link != c->link || !number) return 0;
  int entry = -1;
  const std::uint16_t now = FMsrMapField(c->link, number, &entry);
  if (entry < 0) return 0;  // not remembered
  TLSavedStructure* s = c->link->savedStructure;
  if (now) {
    if (now != number) field.renumber(o, now), c->answer = kChanged;
    const ZqeFieldDesc* d = FMfldDesc(c->link, now);
    if (d && (d->type != s->entries[entry].type || d->subType != s->entries[entry].subType)) {
      field.invalidate(o, 1);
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
  field.unbind(o);
  c->answer = kChanged;
  return 0;
}

// One message of the link-field check with its tail; false when the user cancels.
bool askLinkBreaks(UIManager* form, const char* text) {
  char tail[256] = {}, whole[1200] = {};
  loadText(kLinkBreaks, tail, sizeof tail);
  std::snprintf(whole, sizeof whole, "%s%s", text, tail);
  return MessageBoxA(form->window, whole, nullptr, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDCANCEL;
}

// The link fields of one side of a link, mapped to their side's present fields: 0 when all
// are there, kChanged when one is gone (asked, interactive only), kCancelled on Cancel,
// kUndefined when one was never remembered (the link cannot be trusted).
int mapLinkFields(UIManager* form, TableLink* side, WORD* numbers, DWORD count, bool messages) {
  for (DWORD i = 0; i < count; ++i) {
    int entry = -1;
    const std::uint16_t now = FMsrMapField(side, numbers[i], &entry);
    if (entry < 0) return kUndefined;
    if (now) {
      numbers[i] = now;
      continue;
    }
    if (messages) {
      char format[256] = {}, table[300] = {}, text[900] = {};
      loadText(kLinkFieldMissing, format, sizeof format);
      FMfmtTable(side, table, sizeof table, 0);
      const char* name = side->savedStructure->entries[entry].name;
      std::snprintf(text, sizeof text, format, name, name, table);
      if (!askLinkBreaks(form, text)) return kCancelled;
    }
    return kChanged;
  }
  return 0;
}

bool listed(const std::vector<TableLink*>& links, const TableLink* l) {
  for (const TableLink* k : links)
    if (k == l) return true;
  return false;
}

// The link fields of a detail or one-to-one link against both tables' present fields; kChanged
// marks the link as to be broken, or as undefined (taken out with its dependants) when a link
// field was never remembered. A link under an undefined master breaks.
int checkLinkFields(UIManager* form, TableLink* l, bool messages, std::vector<TableLink*>& broken,
                    std::vector<TableLink*>& undefined) {
  TableLink* m = l->master;
  if (!m) return 0;
  if (listed(undefined, m)) {
    broken.push_back(l);
    return kChanged;
  }
  if (!l->linkFieldCount || !l->masterFields || !l->detailFields) return 0;
  if (!m->savedStructure || !l->savedStructure) return 0;
  int rc = mapLinkFields(form, m, l->masterFields, l->linkFieldCount, messages);
  if (!rc) rc = mapLinkFields(form, l, l->detailFields, l->linkFieldCount, messages);
  if (rc == kUndefined) {
    undefined.push_back(l);
    return kChanged;
  }
  for (DWORD i = 0; !rc && i < l->linkFieldCount; ++i) {
    const ZqeFieldDesc* a = FMfldDesc(m, l->masterFields[i]);
    const ZqeFieldDesc* b = FMfldDesc(l, l->detailFields[i]);
    if (!a || !b || (a->type == b->type && a->length == b->length)) continue;
    if (messages) {
      char format[256] = {}, master[300] = {}, detail[300] = {}, text[1000] = {};
      loadText(kLinkTypesDiffer, format, sizeof format);
      FMfmtTable(m, master, sizeof master, 0);
      FMfmtTable(l, detail, sizeof detail, 0);
      std::snprintf(text, sizeof text, format, master, a->name, detail, b->name);
      if (!askLinkBreaks(form, text)) return kCancelled;
    }
    rc = kChanged;
  }
  if (rc == kChanged) broken.push_back(l);
  return rc;
}

// Takes a link out of the chain that holds it (its master's, or the root level).
void unchain(FormMgr* f, TableLink* l) {
  TableLink* m = l->master;
  TableLink** head = !m ? &f->dataModel : (l->linkOptions & TLO_ONE_TO_ONE) ? &m->firstOneToOne : &m->firstOneToMany;
  for (TableLink** at = head; *at; at = &(*at)->next)
    if (*at == l) {
      *at = l->next;
      break;
    }
  l->next = nullptr;
}

// A link that loses its master: no link kind, master or link fields.
void loseMaster(TableLink* l) {
  l->master = nullptr;
  l->linkOptions &= ~DWORD(TLO_DETAIL_KINDS);
  if (l->masterFields) fastfree(l->masterFields);
  if (l->detailFields) fastfree(l->detailFields);
  l->masterFields = l->detailFields = nullptr;
  l->linkFieldCount = 0;
}

void appendAtRoot(FormMgr* f, TableLink* l) {
  TableLink** end = &f->dataModel;
  while (*end) end = &(*end)->next;
  *end = l;
}

// A link whose link fields no longer hold leaves its master's chain and stands at the root
// level, without link kind, master or link fields.
void detachToRoot(FormMgr* f, TableLink* l) {
  if (!l->master) return;  // at the root level already: no link to break
  unchain(f, l);
  loseMaster(l);
  appendAtRoot(f, l);
}

// The objects bound to a link that goes become undefined.
std::uint16_t undefineBindings(UIObject* o, void* data) {
  TableLink* link = nullptr;
  if (FMfieldCallsOf().binding(o, &link, nullptr) == kFBTable && link == data) FMfieldCallsOf().unbind(o);
  return 0;
}

// An undefined link leaves the data model, its objects undefined; its one-to-one and detail
// links stand at the root level. When the root goes, its first one-to-one link, else its next
// link, else its first detail link takes its place. The caller frees the link once the form
// has been told.
void dropUndefined(UIManager* form, FormMgr* f, TableLink* l) {
  UIOenumerate(form, undefineBindings, l, 0, 1);
  const bool root = f->dataModel == l;
  unchain(f, l);
  std::vector<TableLink*> children;
  for (TableLink* c = l->firstOneToOne; c; c = c->next) children.push_back(c);
  const std::size_t oneToOne = children.size();
  for (TableLink* c = l->firstOneToMany; c; c = c->next) children.push_back(c);
  l->firstOneToOne = l->firstOneToMany = nullptr;
  for (TableLink* c : children) c->next = nullptr, loseMaster(c);
  std::size_t i = 0;
  if (root)
    for (; i < oneToOne; ++i) {
      children[i]->next = f->dataModel;
      f->dataModel = children[i];
    }
  for (; i < children.size(); ++i) appendAtRoot(f, children[i]);
  if (root && f->dataModel) f->dataModel->linkOptions |= 0x0001;
  l->master = nullptr;
}

// The field filters of a link, carried to the fields' new numbers with the field names inside
// them rewritten; a filter of a field that is gone is dropped.
void rewriteFilters(TableLink* l) {
  TLSavedStructure* s = l->savedStructure;
  FilterStruct* old = l->filter;
  if (!s || !old || (old->flags & FLT_RESTRUCTURED) || !l->cursorProps.fields) return;
  FilterStruct* fs = FLgetFilterStruct(l, l->cursorProps.fields);
  if (!fs) return;
  fs->flags &= ~DWORD(FLT_UNUSABLE);
  APInfo* app = HWNDtoAPInfo(l->session ? l->session->desktop : nullptr);
  int position = 0;
  // A record of the same size comes with the old texts at their old places.
  for (WORD n = 1; n <= fs->fieldCount; ++n)
    if (fs->slots[n - 1]) FLsetFldFilterExpr(fs, app, n, "", &position);
  FLRestructureRecord record{s->entries, s->count, 0, l};
  for (DWORD k = 1; k <= old->fieldCount; ++k) {
    const char* text = old->slots[k - 1] ? old->slots[k - 1]->text : nullptr;
    if (!text || !text[0]) continue;
    const std::uint16_t now = FMsrMapField(l, std::uint16_t(k), nullptr);
    if (!now) continue;
    char* renamed = FFrestructureFieldnames(&record, fs, now, text);
    FLsetFldFilterExpr(fs, app, now, renamed ? renamed : text, &position);
    if (renamed) fastfree(renamed);
  }
  fs->flags |= FLT_RESTRUCTURED;
  // The cursor takes the new filter in place (the data model's resynchronisation to another
  // cursor is not built, so the form is not passed).
  const WORD r = FLapplyFilterStruct(l, nullptr, 0, fs, &position);
  if (r) {
    if (l->filter != fs) FLfreeFilterStruct(fs);
    return;
  }
  if (l->filter) l->filter->flags &= ~DWORD(FLT_RESTRUCTURED);
}

}  // namespace lrstructcheck
}  // namespace layoutrt

using namespace layoutrt;

int FMbuildSRInfo(UIManager* form, TableLink* link) {
  if (!form || !link) return kFMInternal;
  if (link->savedStructure) return 0;
  lrstructcheck::UsedFields used{link, {}};
  UIOenumerate(form, lrstructcheck::collectUsed, &used, 0, 1);
  // The link fields of the link and of its details name fields of the table too.
  for (DWORD i = 0; link->master && i < link->linkFieldCount; ++i)
    if (link->detailFields) lrstructcheck::markUsed(used, link->detailFields[i]);
  for (TableLink* d = link->firstOneToMany; d; d = d->next)
    for (DWORD i = 0; i < d->linkFieldCount; ++i)
      if (d->masterFields) lrstructcheck::markUsed(used, d->masterFields[i]);
  for (TableLink* d = link->firstOneToOne; d; d = d->next)
    for (DWORD i = 0; i < d->linkFieldCount; ++i)
      if (d->masterFields) lrstructcheck::markUsed(used, d->masterFields[i]);
  // Fields with a field filter: the filter moves with its field.
  if (FilterStruct* fs = link->filter)
    for (DWORD k = 1; k <= fs->fieldCount; ++k)
      if (fs->slots[k - 1] && fs->slots[k - 1]->text && fs->slots[k - 1]->text[0])
        lrstructcheck::markUsed(used, std::uint16_t(k));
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

namespace layoutrt {
namespace lrstructcheck {
// The check of the form's objects and link fields against the tables: with messages each gone
// field and broken link is asked about. A change closes the tables and drops the unusable links
// (*changed set); the caller opens the tables again.
int checkStructure(UIManager* form, bool messages, bool* changed) {
  FormMgr* f = FMrecord(form);
  *changed = false;
  int answer = 0;
  eachTreeLink(f->dataModel, [&](TableLink* l) {
    if (answer == kCancelled || !l->savedStructure) return;
    TLSavedStructure* s = l->savedStructure;
    if (!s->words && s->count) s->words = static_cast<DWORD*>(fastmalloc(DWORD(sizeof(DWORD) * s->count)));
    if (!s->words) return;
    for (DWORD i = 0; i < s->count; ++i) s->words[i] = 0;
    Check c{form, l, messages};
    UIOenumerate(form, checkBinding, &c, 0, 1);
    if (c.answer) answer = c.answer;
    if (answer != kCancelled) rewriteFilters(l);
  });
  // The link fields of every link that has a master, asked about as the bindings are.
  std::vector<TableLink*> broken, undefined;
  if (answer != kCancelled)
    eachTreeLink(f->dataModel, [&](TableLink* l) {
      if (answer == kCancelled || !l->master) return;
      const int rc = checkLinkFields(form, l, messages, broken, undefined);
      if (rc) answer = rc;
    });
  eachTreeLink(f->dataModel, [](TableLink* l) { freeInfo(l); });
  if (answer == kCancelled) return kCancelled;
  if (!broken.empty() || !undefined.empty()) {
    *changed = true;
    FMcloseAllTables(form);
    for (TableLink* l : broken)
      if (!listed(undefined, l)) detachToRoot(f, l);
    for (TableLink* l : undefined) dropUndefined(form, f, l);
    FOnotice replaced{};
    replaced.code = 6;
    FMnotify(form, &replaced);
    for (TableLink* l : undefined) TLfreeTableLink(l);
  }
  return answer;
}
}  // namespace lrstructcheck
}  // namespace layoutrt

int FMsoftRestructure(UIManager* form, void*) {
  if (!FMrecord(form)) return 0;
  bool changed = false;
  const int answer = lrstructcheck::checkStructure(form, true, &changed);
  if (answer == lrstructcheck::kCancelled) return lrstructcheck::kCancelled;
  if (changed) FMopenAllTables(form);
  if (answer == lrstructcheck::kChanged) {
    FOnotice n{};
    n.code = 11;
    FMnotify(form, &n);
  }
  return 0;
}

int FMreloadDataModel(UIManager* form, UIObject*) {
  if (!FMrecord(form)) return 0;
  // Nothing is asked, and the check runs without the form's window.
  HWND window = form->window;
  form->window = nullptr;
  bool changed = false;
  const int answer = lrstructcheck::checkStructure(form, false, &changed);
  form->window = window;
  if (answer == lrstructcheck::kCancelled) return lrstructcheck::kCancelled;
  if (!changed) FMcloseAllTables(form);
  return FMopenAllTables(form);
}
