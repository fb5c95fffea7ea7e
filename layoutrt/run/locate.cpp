// Locating and replacing values in a running form's data: the prepared searches of forms and
// table views over the executor's table search, and the form's Locate, Locate Next, Locate and
// Replace and Locate Record Number.
#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "dataint.h"
#include "internal.h"
#include "kelrun/DB/tablesearch.h"
#include "layoutrt/field.h"
#include "layoutrt/runmode.h"
#include "objsvc/props.h"
#include "designwindowcalls.h"

using namespace layoutrt;

namespace lrlocate {
constexpr WORD kSubDbaseOle = 27;
constexpr int kOutOfMemory = 33025, kCancelled = 33091, kNotSearchable = 33821, kNotFound = 33822,
              kNotEditMode = 33094, kFiltered = 33894, kNotForObject = 33884;
constexpr unsigned kNotFoundText = 28730, kCannotModifyText = 28705;
constexpr int kPatternLimit = 250;

char* copyText(const char* text) {
  const std::size_t n = text ? std::strlen(text) : 0;
  char* out = static_cast<char*>(fastmalloc(DWORD(n + 1)));
  if (out && n) std::memcpy(out, text, n);
  return out;
}
}  // namespace lrlocate

struct FMsearch {
  std::uint32_t pattern = 0;  // 1 when the text is matched as a pattern
  RegTSHandle* table = nullptr;
  std::uint16_t field = 0;
  TableLink* link = nullptr;
  std::uint16_t format = 0;
  ValueProp value{};
  char* text = nullptr;
  char* replacement = nullptr;
  std::uint32_t options = 0;
};

int FMsearchableField(TableLink* link, std::uint16_t field) {
  const ZqeFieldDesc* d = link ? FMfldDesc(link, field) : nullptr;
  if (!d || FMfieldRights(link, field) == kRightsNone) return 0;
  if (d->type == ZQE_FLD_BLOB &&
      (d->subType == ZQE_SUB_GRAPHIC || d->subType == ZQE_SUB_OLE || d->subType == lrlocate::kSubDbaseOle))
    return 0;
  return VNMfieldIsBinary(link, field) ? 0 : 1;
}

// ---- Prepared searches ----------------------------------------------------------------------------

int srchPrepare(TableLink* link, std::uint16_t field, std::uint16_t format, const char* text,
                const char* replacement, std::uint32_t options, FMsearch** out) {
  if (out) *out = nullptr;
  auto* h = new (std::nothrow) FMsearch;
  if (!h) return lrlocate::kOutOfMemory;
  h->table = regTSCreate(link);
  h->text = lrlocate::copyText(text);
  if (!h->table || !h->text) {
    srchEnd(h);
    return lrlocate::kOutOfMemory;
  }
  h->link = link;
  h->options = options;
  h->pattern = (options & kFMSearchExact) ? 0 : (options & kFMSearchAdvanced) ? 1 : regTSIsRegularExpression(nullptr, text);
  h->field = field;
  h->format = format;
  if (!h->pattern) {
    ValueProp typed{};
    typed.type = kVTText;
    VPset<char*>(&typed, h->text);
    if (!h->text[0]) typed.flags |= kVPBlank;
    const ZqeFieldDesc* d = FMfldDesc(link, field);
    const std::uint32_t type = d ? DB2valType(d->type, d->subType) : kVTText;
    if (type == kVTMemo) {
      // A memo is searched by pattern only; an exact match is an anchored one.
      h->pattern = 1;
      if (options & kFMSearchExact) h->options |= kFMSearchAnchored;
    } else if (int r = ConvertValueProp(&typed, &h->value, type, format, nullptr)) {
      if (h->text[0]) {
        srchEnd(h);
        return r;
      }
      std::memset(&h->value, 0, sizeof h->value);
      h->value.type = type;
      h->value.flags |= kVPBlank;
    }
  }
  if (replacement && !(h->replacement = lrlocate::copyText(replacement))) {
    srchEnd(h);
    return lrlocate::kOutOfMemory;
  }
  if (out)
    *out = h;
  else
    srchEnd(h);
  return 0;
}

FMsearch* srchPrepareBinary(TableLink* link, std::uint16_t field, const void* blob) {
  auto* h = new (std::nothrow) FMsearch;
  if (!h) return nullptr;
  h->table = regTSCreate(link);
  h->text = lrlocate::copyText("");
  if (!h->table || !h->text) {
    srchEnd(h);
    return nullptr;
  }
  h->link = link;
  h->field = field;
  h->options = kFMSearchExact | kFMSearchCase;
  const ZqeFieldDesc* d = FMfldDesc(link, field);
  const std::uint32_t type = d ? DB2valType(d->type, d->subType) : kVTBinary;
  if (blob) {
    PRbufferToValueProp(type, &h->value, blob);
  } else {
    h->value.type = type;
    h->value.flags |= kVPBlank;
  }
  return h;
}

namespace lrlocate {
// The anchored pattern of an exact match on a memo: the text with "." and "@" escaped.
std::string anchoredPattern(const char* text, bool emptyStaysEmpty) {
  if (emptyStaysEmpty && !*text) return {};
  std::string p = "^";
  for (const char* c = text; *c; ++c) {
    const bool escape = *c == '.' || *c == '@';
    if (p.size() + (escape ? 2 : 1) > std::size_t(kPatternLimit)) break;
    if (escape) p += '\\';
    p += *c;
  }
  return p + "$";
}

int find(FMsearch* h, std::uint32_t options, bool emptyStaysEmpty) {
  if (!h || !h->table) return 33026;
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  HCURSOR before = wait ? SetCursor(wait) : nullptr;
  const int ignoreCase = (h->options & kFMSearchCase) ? 0 : 1;
  const int flags = int(options & 0xFFFF);
  int r;
  if (h->pattern && (h->options & kFMSearchAnchored)) {
    const std::string p = anchoredPattern(h->text, emptyStaysEmpty);
    r = regTSSearchWithPattern(h->table, h->field, p.c_str(), 0, flags, ignoreCase, 1);
  } else if (h->pattern) {
    r = regTSSearchWithPattern(h->table, h->field, h->text, 0, flags, ignoreCase,
                               (h->options & kFMSearchAdvanced) ? 1 : 0);
  } else {
    r = regTSSearchVP(h->table, h->field, &h->value, flags, ignoreCase);
  }
  if (wait) SetCursor(before);
  return r;
}
}  // namespace lrlocate

int srchFind(FMsearch* h, int fromLinkRecord) {
  return lrlocate::find(h, kFMFindForward | (fromLinkRecord ? 0 : kFMFindFromFirst), false);
}
int srchFind2(FMsearch* h, std::uint32_t options) { return lrlocate::find(h, options, true); }

void srchEnd(FMsearch* h) {
  if (!h) return;
  if (h->table) regTSDestroy(h->table);
  FreeValueProp(&h->value);
  if (h->text) fastfree(h->text);
  if (h->replacement) fastfree(h->replacement);
  delete h;
}

int srchUpdate(FMsearch* h, TableLink* link) {
  if (!h) return lrlocate::kOutOfMemory;
  if (h->table) regTSDestroy(h->table);
  h->table = regTSCreate(link);
  h->link = link;
  return h->table ? 0 : lrlocate::kOutOfMemory;
}

void srchClear(FMsearch* h) {
  if (!h || !h->table) return;
  regTSDestroy(h->table);
  h->table = nullptr;
}

TableLink* srchLink(const FMsearch* h) { return h ? h->link : nullptr; }
std::uint16_t srchField(const FMsearch* h) { return h ? h->field : 0; }

// ---- The form's searches ------------------------------------------------------------------------------

namespace lrlocate {

struct Target {
  UIObject* object = nullptr;
  TableLink* link = nullptr;
  std::uint16_t field = 0;
};

constexpr std::uint32_t kClassMultirecord = 38;
constexpr std::uint32_t kNoticeLinkOfObject = 3;
constexpr int kFieldForward = 2816;

std::uint32_t classOf(const UIObject* o) { return o && o->cls ? o->cls->key : 0; }

// The link a record region or another placed object shows (notification 3), or null.
TableLink* linkShownBy(UIObject* o) {
  if (!o || !DescendedFrom(o, kFMTypeFormObj)) return nullptr;
  FOnotice n{};
  n.code = kNoticeLinkOfObject;
  n.object = o;
  FOnotify(o, &n);
  return n.link;
}

// The nearest Record around the object, or null.
UIObject* enclosingRecord(UIManager* d, UIObject* object) {
  for (UIObject* o = object ? object->container : nullptr; o && o != static_cast<UIObject*>(d); o = o->container) {
    if (classOf(o) == kFMTypeRecord) return o;
    if (o->container == o) break;
  }
  return nullptr;
}

// From the object up its containers: the Field it lies in, or the Record that holds it when
// that shows a table. The repeated record copies of table frames and multi-record regions are
// not made yet, so inside one of them nothing answers and the focus field serves.
UIObject* walkToTarget(UIManager* d, UIObject* object) {
  for (UIObject* o = object; o && o != static_cast<UIObject*>(d); o = o->container) {
    const std::uint32_t cls = classOf(o);
    if (cls == kFMTypeField) return o;
    if (cls == kFMTypeRecord) return linkShownBy(o) ? o : nullptr;
    if (cls == kFMTypeTableFrame || cls == kClassMultirecord) return nullptr;
    if (o->container == o) break;
  }
  return nullptr;
}

// A Field bound to a table field with its link, or showing the record number of a link when
// record numbers are asked for; a Record that shows a table.
bool searchable(UIObject* o, bool recordNumbers, Target* t) {
  if (!o) return false;
  if (FormField* f = FFfield(o)) {
    const FieldBinding& b = f->binding;
    const bool table = b.kind == kFBTable && b.tableLink && b.fieldNumber;
    const bool number = recordNumbers && b.kind == kFBSpecial && b.specialCode == kFSRecordNumber && b.tableLink;
    if (!table && !number) return false;
    *t = {o, b.tableLink, std::uint16_t(table ? b.fieldNumber : 0)};
    return t->link->cursor != 0;
  }
  if (classOf(o) != kFMTypeRecord) return false;
  TableLink* l = linkShownBy(o);
  if (!l || !l->cursor) return false;
  *t = {o, l, 0};
  return true;
}

// What a search runs on: the Field (or record region) the object lies in, else the form's
// focus field, which is tried once more when the first answer cannot be searched.
bool FMsearchTarget(UIManager* d, UIObject* object, Target* t, bool recordNumbers = false) {
  if (!FMrecord(d)) return false;
  UIObject* focus = FMdesignWindowCallsOf().focusField(d);
  UIObject* first = walkToTarget(d, object);
  if (!first) first = focus;
  if (searchable(first, recordNumbers, t)) return true;
  return focus && focus != first && searchable(focus, recordNumbers, t);
}

// The object shows the link: a Field through its binding, another object through the link it
// reports; one-to-one links count as their tuple.
bool FMobjectShowsLink(UIObject* o, TableLink* link) {
  TableLink* shown = nullptr;
  if (FormField* f = FFfield(o))
    shown = f->binding.tableLink;
  else
    shown = linkShownBy(o);
  return shown && link && tupleTop(shown) == tupleTop(link);
}

// The object as a Field bound to the link and field, or null.
FormField* boundTo(UIObject* o, TableLink* link, std::uint16_t field) {
  FormField* f = FFfield(o);
  return f && f->binding.kind == kFBTable && f->binding.tableLink == link && f->binding.fieldNumber == field ? f
                                                                                                            : nullptr;
}

// The Field of the target's region bound to the link and field: the target itself when it is,
// else another Field of the nearest Record around it (of the form without one).
FormField* fieldShowing(UIManager* d, UIObject* target, TableLink* link, std::uint16_t field) {
  auto bound = [&](UIObject* o) { return boundTo(o, link, field); };
  if (FormField* f = bound(target)) return f;
  UIObject* region = enclosingRecord(d, target);
  if (!region) region = static_cast<UIObject*>(d);
  FormField* found = nullptr;
  auto walk = [&](auto&& self, UIObject* c) -> void {
    if (found || !c || !(c->objectFlags & kUIOContainer)) return;
    UIObject* first = static_cast<UIContainer*>(c)->first;
    UIObject* o = first;
    while (o && !found) {
      if (FormField* f = bound(o)) found = f;
      self(self, o);
      o = o->next;
      if (o == first) break;
    }
  };
  walk(walk, region);
  return found;
}

// The display format that turns typed text into the field's value: the format of the Field that
// shows the field (it replaces the given object; null and 0 when no Field does).
std::uint16_t FMfieldFormatFor(UIManager* d, UIObject** field, TableLink* link, std::uint16_t number) {
  FormField* f = fieldShowing(d, *field, link, number);
  *field = f;
  return f ? FFgetFormat(f) : 0;
}

// The same for a search: without a Field that shows the field, the default of the field's type.
std::uint16_t searchFormat(UIManager* d, UIObject* target, TableLink* link, std::uint16_t number) {
  const ZqeFieldDesc* desc = FMfldDesc(link, number);
  if (!desc || desc->type == ZQE_FLD_BLOB || desc->type == ZQE_FLD_BYTES) return 0;
  UIObject* shown = target;
  const std::uint16_t format = FMfieldFormatFor(d, &shown, link, number);
  if (shown) return format;
  WORD handle = 0;
  if (FmtGetVdlDef(desc->type, desc->subType, &handle)) return 0;
  return handle;
}

void logNotFound(UIManager* d, const char* text) {
  char format[128] = {}, message[400];
  loadText(kNotFoundText, format, sizeof format);
  std::snprintf(message, sizeof message, format, text);
  APInfo* app = AppGetInfo();
  if (!app) return;
  FMopenErrors(d);
  LogErrorStackString(app, DWORD(kNotFound), 0, message);
  FMcloseErrors(d);
}

// The form follows the record the search found: the focus goes to the object that shows it (the
// target, or the Record around a Field of another link) and the form is brought onto the
// search's cursor, its objects told by DataArriveRecord.
void moveFormTo(UIManager* d, UIObject* target, TableLink* link, TableLink* source) {
  FormMgr* f = FMrecord(d);
  f->run.windowBits |= kFDMMoveGuard;
  UIObject* shows = target;
  if (FormField* field = FFfield(target); field && field->binding.tableLink != link)
    if (UIObject* record = enclosingRecord(d, target)) shows = record;
  if (shows && shows != FMdesignWindowCallsOf().focusField(d)) {
    if (FFfield(shows))
      KELmoveTo(d, shows, 1);
    else
      FDMdoAction(d, shows, kFieldForward);
  }
  FDMlinkRun& run = linkRun(link);
  run.runState |= kRunGuard;
  if (FMresynchToPosition(shows ? shows : static_cast<UIObject*>(d), source, 0) != 0)
    FMrefreshDependants(f, link, 1, 1, 0);
  run.runState &= ~kRunGuard;
  f->run.windowBits &= ~kFDMMoveGuard;
  if (f->frame) InvalidateRect(f->frame, nullptr, FALSE);
  Target again;
  TableLink* shown = FMsearchTarget(d, target, &again, true) ? again.link : link;
  FDMupdateRecordStatusSoon(d, shown);
}
void moveForm(UIManager* d, UIObject* target, TableLink* link) { moveFormTo(d, target, link, getpTableOfLocate(link)); }

// A changed record is posted before the search leaves it.
int postBeforeSearch(UIManager* d, TableLink* link) {
  if (!(link->recordState & (kRecEdit | kRecChanged))) return 0;
  return FDMpostRecord(d, link, 0);
}

FMsearch*& preparedOf(UIManager* d) {
  FDMrunFields* run = documentRun(d);
  static FMsearch* none = nullptr;
  none = nullptr;
  return run ? run->preparedSearch : none;
}

// Writes the replacement into the record through the field's formats; 0 or the refusal.
int writeReplacement(TableLink* link, std::uint16_t field, std::uint16_t format, const char* text) {
  ValueProp typed{}, value{};
  typed.type = kVTText;
  VPset<const char*>(&typed, text);
  if (!*text) typed.flags |= kVPBlank;
  const ZqeFieldDesc* d = FMfldDesc(link, field);
  if (!d) return kFDMInvalidField;
  if (int r = ConvertValueProp(&typed, &value, DB2valType(d->type, d->subType), format, nullptr)) return r;
  const int r = FMfieldPutValueProp(link, field, &value);
  FreeValueProp(&value);
  return r;
}

int replaceRun(UIManager* d, UIObject* target, FMsearch* h, std::uint32_t options) {
  FormMgr* f = FMrecord(d);
  TableLink* link = h->link;
  const ZqeFieldDesc* desc = FMfldDesc(link, h->field);
  const std::string fieldName = desc ? desc->name : "";
  options |= kFMFindReplaceRun;
  bool all = false;
  int choice = kFMReplaceThis;
  for (;;) {
    if (int r = postBeforeSearch(d, link)) return FMerror(d, nullptr, r, 1), r;
    const int r = srchFind2(h, options);
    // Each following search goes on from the match (skipped or changed).
    options = kFMFindForward | kFMFindReplaceRun;
    if (r == 1) {
      if (!all) logNotFound(d, h->text);
      return all ? 0 : kNotFound;
    }
    if (r) {
      FMerror(d, nullptr, r, 1);
      return r;
    }
    moveForm(d, target, link);
    Target again;
    if (!FMsearchTarget(d, target, &again)) {
      FMerror(d, nullptr, kNotSearchable, 1);
      return kNotSearchable;
    }
    target = again.object;
    if (!all) {
      if (!ReplaceThis(f->frame, &choice)) return kCancelled;
      all = choice == kFMReplaceAll;
      if (choice == kFMReplaceSkip) continue;
    }
    for (;;) {
      if (writeReplacement(link, h->field, h->format, h->replacement ? h->replacement : "") == 0) break;
      char text[128] = {};
      loadText(kCannotModifyText, text, sizeof text);
      const int answer = MessageBoxA(f->frame, text, fieldName.c_str(), MB_ABORTRETRYIGNORE);
      if (answer == IDABORT) return kCancelled;
      if (answer == IDIGNORE) break;
    }
    if (f->frame) UpdateWindow(f->frame);
  }
}

// What a search found: the form moves to the record, a miss is the warning that names the text,
// another answer is reported.
int answerFind(UIManager* d, UIObject* object, UIObject* target, FMsearch* h, int result) {
  if (result == 0) {
    moveForm(d, target, h->link);
  } else if (result == 1) {
    logNotFound(d, h->text);
    result = kNotFound;
  } else {
    FMerror(d, object, result, 1);
  }
  return result;
}

int searchValue(UIManager* d, UIObject* object, bool again) {
  FormMgr* f = FMrecord(d);
  FDMrunFields* run = documentRun(d);
  if (!f || !run) return kNotSearchable;
  std::uint32_t options = kFMFindForward | (again ? 0 : kFMFindFromFirst);
  Target t;
  if (!FMsearchTarget(d, object, &t)) {
    FMerror(d, object, kNotSearchable, 1);
    return kNotSearchable;
  }
  bool replace = (run->runFlags & kFDMReplaceMode) != 0;
  run->runFlags &= ~kFDMReplaceMode;
  if (replace && !FDMinEditMode(d)) replace = false;
  FMsearchRecord r{};
  r.owner = f->frame;
  FMsearch*& prepared = preparedOf(d);
  if (prepared && tupleTop(prepared->link) == tupleTop(t.link) && FMobjectShowsLink(t.object, prepared->link)) {
    r.link = prepared->link;
    r.field = prepared->field;
    std::snprintf(r.text, sizeof r.text, "%s", prepared->text);
    if (replace && prepared->replacement) std::snprintf(r.replacement, sizeof r.replacement, "%s", prepared->replacement);
    r.options = prepared->options & ~kFMSearchAnchored;
  } else {
    r.link = tupleTop(t.link);
    if (!FMobjectShowsLink(t.object, r.link)) {
      FMerror(d, object, kNotSearchable, 1);
      return kNotSearchable;
    }
    // The dialog offers the fields of the tuple's top link.
    r.field = t.field && t.link == r.link ? t.field : 1;
  }
  FMsearch* h = nullptr;
  for (;;) {
    const int shown = replace ? SearchReplace(f->frame, nullptr, r.link, &r) : SearchValue(f->frame, nullptr, r.link, &r);
    if (shown) return shown;
    srchEnd(prepared);
    prepared = nullptr;
    const int p = srchPrepare(r.link, std::uint16_t(r.field), searchFormat(d, t.object, r.link, std::uint16_t(r.field)), r.text,
                              replace ? r.replacement : nullptr, r.options, &h);
    if (p == kOutOfMemory) {
      FMerror(d, object, p, 1);
      return p;
    }
    if (p == 0) break;
    FMerror(d, object, p, 1);  // the dialog comes back
  }
  prepared = h;
  int result;
  if (replace) {
    // The replacement is written into the field the form shows.
    if (!boundTo(t.object, h->link, h->field)) {
      FMerror(d, object, kNotEditMode, 1);
      srchClear(h);
      return kNotEditMode;
    }
    result = replaceRun(d, t.object, h, options);
  } else {
    if (int e = postBeforeSearch(d, h->link)) {
      FMerror(d, object, e, 1);
      srchClear(h);
      return e;
    }
    result = answerFind(d, object, t.object, h, srchFind2(h, options));
  }
  srchClear(h);
  return result;
}

}  // namespace lrlocate

int FDMsearchDialog(UIManager* document, UIObject* object, int mode) {
  return lrlocate::searchValue(document, object, mode != 0);
}

int FDMsearchNext(UIManager* document, UIObject* object) {
  FMsearch*& prepared = lrlocate::preparedOf(document);
  lrlocate::Target t;
  if (!lrlocate::FMsearchTarget(document, object, &t)) {
    FMerror(document, object, lrlocate::kNotSearchable, 1);
    return lrlocate::kNotSearchable;
  }
  if (!prepared || !lrlocate::FMobjectShowsLink(t.object, prepared->link) ||
      prepared->field > tupleTop(t.link)->cursorProps.fields)
    return lrlocate::searchValue(document, object, true);
  FMsearch* h = prepared;
  if (int r = srchUpdate(h, tupleTop(t.link))) {
    FMerror(document, object, r, 1);
    return r;
  }
  int result = lrlocate::postBeforeSearch(document, h->link);
  if (result == 0)
    result = lrlocate::answerFind(document, object, t.object, h, srchFind2(h, kFMFindForward));
  else
    FMerror(document, object, result, 1);
  srchClear(h);
  return result;
}

int FDMsearchRecordNumber(UIManager* document, UIObject* object) {
  FormMgr* f = FMrecord(document);
  lrlocate::Target t;
  if (!f || !lrlocate::FMsearchTarget(document, object, &t, true)) {
    FMerror(document, object, lrlocate::kNotSearchable, 1);
    return lrlocate::kNotSearchable;
  }
  TableLink* top = tupleTop(t.link);
  if (t.link != top) {
    // A Field of a one-to-one link: the Record around it shows the tuple.
    UIObject* record = lrlocate::enclosingRecord(document, t.object);
    if (!record) {
      FMerror(document, object, lrlocate::kNotSearchable, 1);
      return lrlocate::kNotSearchable;
    }
    t.object = record;
  }
  if (FMisVandrel(top) && FMlinkFiltered(top)) return lrlocate::kFiltered;
  // The dialog moves a clone; the form follows when it moved.
  TableLink* clone = FMcreateClonedCursor(top, 8);
  if (!clone) return lrlocate::kNotForObject;
  int r = lrlocate::postBeforeSearch(document, top);
  if (r == 0) r = SearchSeq(f->frame, nullptr, clone);
  if (r == 0) lrlocate::moveFormTo(document, t.object, top, clone);
  FMdeleteClonedCursor(clone);
  return r;
}

void layoutrt::FDMforgetSearch(FDMrunFields* run) {
  if (!run || !run->preparedSearch) return;
  srchEnd(run->preparedSearch);
  run->preparedSearch = nullptr;
}
