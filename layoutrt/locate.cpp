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
#include "objsvc/props.h"

using namespace layoutrt;

namespace {
// A search is held as an FMsearch, which srchPrepare builds from the typed text, srchFind and
// srchFind2 run against the table search, and srchEnd releases. The form's dialogs keep the last
// one in the document's run record, so Locate Next can repeat it without asking again. Between
// searches srchClear drops its table handle while the text, value and options stay; srchUpdate
// must make a new handle before the next find. On a match the record in the link moves first, and
// moveForm then brings the form after it. A changed record is posted before the search, since
// moving leaves it.
constexpr int kRightsNone = 2;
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
}  // namespace

// One prepared search. It owns the table handle, both texts and the value, which srchEnd releases;
// the link is borrowed. Either the text (pattern set) or the converted value (pattern 0) drives
// the find.
struct FMsearch {
  std::uint32_t pattern = 0;  // 1 when the text is matched as a pattern
  // Null after srchClear; find then refuses with 33026 until srchUpdate makes a new one.
  RegTSHandle* table = nullptr;
  std::uint16_t field = 0;
  TableLink* link = nullptr;
  std::uint16_t format = 0;
  ValueProp value{};
  char* text = nullptr;
  char* replacement = nullptr;
  std::uint32_t options = 0;
};

// Answers 1 for a field that can be searched, 0 for a missing link or field, one without rights,
// graphic and OLE blobs, and binary fields. Blobs of other subtypes, such as memos, get past the
// subtype test.
int FMsearchableField(TableLink* link, std::uint16_t field) {
  const ZqeFieldDesc* d = link ? FMfldDesc(link, field) : nullptr;
  if (!d || FMfieldRights(link, field) == kRightsNone) return 0;
  if (d->type == ZQE_FLD_BLOB &&
      (d->subType == ZQE_SUB_GRAPHIC || d->subType == ZQE_SUB_OLE || d->subType == kSubDbaseOle))
    return 0;
  return VNMfieldIsBinary(link, field) ? 0 : 1;
}

// ---- Prepared searches ----------------------------------------------------------------------------

int srchPrepare(TableLink* link, std::uint16_t field, std::uint16_t format, const char* text,
                const char* replacement, std::uint32_t options, FMsearch** out) {
  // Cleared first, so a caller that gets an error holds null and has nothing to release.
  if (out) *out = nullptr;
  auto* h = new (std::nothrow) FMsearch;
  if (!h) return kOutOfMemory;
  h->table = regTSCreate(link);
  h->text = copyText(text);
  if (!h->table || !h->text) {
    // srchEnd copes with a half-built search because the members start null, so the failure paths
    // below can share it.
    srchEnd(h);
    return kOutOfMemory;
  }
  h->link = link;
  h->options = options;
  // Exact wins over advanced: with both options set the pattern flag is 0. With neither, the text
  // itself decides, by whether it reads as a regular expression.
  h->pattern = (options & kFMSearchExact) ? 0 : (options & kFMSearchAdvanced) ? 1 : regTSIsRegularExpression(nullptr, text);
  h->field = field;
  h->format = format;
  if (!h->pattern) {
    ValueProp typed{};
    typed.type = kVTText;
    // The typed value borrows the search's own text, so it is not freed here; the converted value
    // is the one srchEnd frees.
    VPset<char*>(&typed, h->text);
    if (!h->text[0]) typed.flags |= kVPBlank;
    const ZqeFieldDesc* d = FMfldDesc(link, field);
    const std::uint32_t type = d ? DB2valType(d->type, d->subType) : kVTText;
    if (type == kVTMemo) {
      // A memo is searched by pattern only; an exact match is an anchored one.
      h->pattern = 1;
      if (options & kFMSearchExact) h->options |= kFMSearchAnchored;
    } else if (int r = ConvertValueProp(&typed, &h->value, type, format, nullptr)) {
      // Text that does not convert to the field's type is the caller's error, but empty text that
      // does not convert becomes a search for a blank value of that type.
      if (h->text[0]) {
        srchEnd(h);
        return r;
      }
      // Drops whatever the failed conversion left behind before the blank value is set up, as
      // srchEnd will free this value later.
      std::memset(&h->value, 0, sizeof h->value);
      h->value.type = type;
      h->value.flags |= kVPBlank;
    }
  }
  // A null replacement leaves the member null, while an empty one is copied; replaceRun writes an
  // empty text in both cases.
  if (replacement && !(h->replacement = copyText(replacement))) {
    srchEnd(h);
    return kOutOfMemory;
  }
  // Without an out pointer the call merely checks that the search can be prepared, and the result
  // is released at once.
  if (out)
    *out = h;
  else
    srchEnd(h);
  return 0;
}

// Prepares a search for a value given in the field's own binary form, with no text conversion. The
// pattern flag stays 0, so find compares values; a null blob searches for a blank. Returns null
// when memory runs out.
FMsearch* srchPrepareBinary(TableLink* link, std::uint16_t field, const void* blob) {
  auto* h = new (std::nothrow) FMsearch;
  if (!h) return nullptr;
  h->table = regTSCreate(link);
  // An empty text rather than null, because other code here reads the text without testing it.
  h->text = copyText("");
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

namespace {
// The anchored pattern of an exact match on a memo: the text with "." and "@" escaped.
std::string anchoredPattern(const char* text, bool emptyStaysEmpty) {
  // The two finds differ for empty text: srchFind passes false and gets "^$", srchFind2 passes
  // true and gets an empty pattern.
  if (emptyStaysEmpty && !*text) return {};
  std::string p = "^";
  for (const char* c = text; *c; ++c) {
    const bool escape = *c == '.' || *c == '@';
    // The size counts the leading "^" and both characters of an escape, so a cut never leaves a
    // lone backslash: at 249 characters a letter still fits, but a "." needs two and ends the
    // loop. For example, "a.b" becomes "^a\.b$".
    if (p.size() + (escape ? 2 : 1) > std::size_t(kPatternLimit)) break;
    if (escape) p += '\\';
    p += *c;
  }
  return p + "$";
}

// Runs the search in one of three ways: anchored pattern for an exact memo match, the text as a
// pattern, or a value comparison. The callers take 0 as found, 1 as no match and other answers as
// errors.
int find(FMsearch* h, std::uint32_t options, bool emptyStaysEmpty) {
  if (!h || !h->table) return 33026;
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  HCURSOR before = wait ? SetCursor(wait) : nullptr;
  const int ignoreCase = (h->options & kFMSearchCase) ? 0 : 1;
  // Just the low 16 bits of the options go on to the table search.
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
}  // namespace

// Starts at the first record unless fromLinkRecord is non-zero, in which case the search goes on
// from where the link stands.
int srchFind(FMsearch* h, int fromLinkRecord) {
  return find(h, kFMFindForward | (fromLinkRecord ? 0 : kFMFindFromFirst), false);
}
int srchFind2(FMsearch* h, std::uint32_t options) { return find(h, options, true); }

void srchEnd(FMsearch* h) {
  if (!h) return;
  if (h->table) regTSDestroy(h->table);
  FreeValueProp(&h->value);
  if (h->text) fastfree(h->text);
  if (h->replacement) fastfree(h->replacement);
  delete h;
}

// Points the search at a link with a fresh table handle, keeping text, value and options. On
// failure the handle is null, so a later find refuses rather than using the old one.
int srchUpdate(FMsearch* h, TableLink* link) {
  if (!h) return kOutOfMemory;
  if (h->table) regTSDestroy(h->table);
  h->table = regTSCreate(link);
  h->link = link;
  return h->table ? 0 : kOutOfMemory;
}

// Releases the table handle but keeps what was typed, which both the dialog's initial contents and
// Locate Next read afterwards.
void srchClear(FMsearch* h) {
  if (!h || !h->table) return;
  regTSDestroy(h->table);
  h->table = nullptr;
}

TableLink* srchLink(const FMsearch* h) { return h ? h->link : nullptr; }
std::uint16_t srchField(const FMsearch* h) { return h ? h->field : 0; }

// ---- The form's searches ------------------------------------------------------------------------------

namespace {

struct Target {
  UIObject* object = nullptr;
  TableLink* link = nullptr;
  std::uint16_t field = 0;
};

// What the search runs on. Not built: the walk over Field, Record, TableFrame and Multirecord
// objects and the form's focus field (they come with the Field object); until then the object
// answers the link it shows, with the field it reports, and else the form's data model serves.
bool searchTarget(UIManager* d, UIObject* object, Target* t) {
  FormMgr* f = FMrecord(d);
  if (!f) return false;
  t->object = object;
  t->link = nullptr;
  t->field = 0;
  // The document itself is passed over here, so a search started on it goes straight to the data
  // model.
  if (object && object != static_cast<UIObject*>(d) && DescendedFrom(object, kFMTypeFormObj)) {
    FOnotice n{};
    n.code = 3;  // the link of the object
    n.object = object;
    FOnotify(object, &n);
    t->link = n.link;
    t->field = n.field;
  }
  if (!t->link) t->link = f->dataModel;
  return t->link && t->link->cursor;
}

// The display format of the field for turning typed text into its value: the default of the
// field's type. Not built: the Field object's own formats.
std::uint16_t fieldFormat(TableLink* link, std::uint16_t field) {
  const ZqeFieldDesc* d = FMfldDesc(link, field);
  WORD handle = 0;
  if (!d || d->type == ZQE_FLD_BLOB || d->type == ZQE_FLD_BYTES) return 0;
  if (FmtGetVdlDef(d->type, d->subType, &handle)) return 0;
  return handle;
}

void logNotFound(UIManager* d, const char* text) {
  char format[128] = {}, message[400];
  loadText(kNotFoundText, format, sizeof format);
  // The loaded resource text is the format and the searched text its argument; a long result is
  // cut to the 400-byte buffer.
  std::snprintf(message, sizeof message, format, text);
  APInfo* app = AppGetInfo();
  // Tested before the errors are opened, so FMopenErrors always has its matching FMcloseErrors.
  if (!app) return;
  FMopenErrors(d);
  LogErrorStackString(app, DWORD(kNotFound), 0, message);
  FMcloseErrors(d);
}

// The form follows the record its link was moved to.
void moveForm(UIManager* d, TableLink* link) {
  FormMgr* f = FMrecord(d);
  FDMlinkRun& run = linkRun(link);
  // The guard bit is up just while the dependants are refreshed and must come down again before
  // the function goes on.
  run.runState |= kRunGuard;
  FMrefreshDependants(f, link, 1, 1, 0);
  run.runState &= ~kRunGuard;
  if (f->frame) InvalidateRect(f->frame, nullptr, FALSE);
  FDMupdateRecordStatusSoon(d, link);
}

// A changed record is posted before the search leaves it.
int postBeforeSearch(UIManager* d, TableLink* link) {
  if (!(link->recordState & (kRecEdit | kRecChanged))) return 0;
  return FDMpostRecord(d, link, 0);
}

FMsearch*& preparedOf(UIManager* d) {
  FDMdocumentRun* run = documentRun(d);
  static FMsearch* none = nullptr;
  // The shared slot stands in for a document without a run record. It is reset at each call so
  // that nothing stored through an earlier reference shows up as a prepared search.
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

// Finds, asks and writes in turn until there is no further match, the user cancels or an error
// comes. Once the user has chosen to replace all, the questions stop and running out of matches is
// success (0); before that it is reported and answers kNotFound.
int replaceRun(UIManager* d, FMsearch* h, std::uint32_t options) {
  FormMgr* f = FMrecord(d);
  TableLink* link = h->link;
  const ZqeFieldDesc* desc = FMfldDesc(link, h->field);
  const std::string fieldName = desc ? desc->name : "";
  options |= kFMFindReplaceRun;
  bool all = false;
  int choice = kFMReplaceThis;
  for (;;) {
    // Besides a record changed before the run, this posts the previous round's replacement before
    // the search moves off it.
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
    moveForm(d, link);
    if (!all) {
      if (!ReplaceThis(f->frame, &choice)) return kCancelled;
      all = choice == kFMReplaceAll;
      if (choice == kFMReplaceSkip) continue;
    }
    // Retry writes the same replacement again, Ignore leaves this record and goes on to the next
    // match, and Abort ends the run as cancelled. Replacements made earlier in the run stay.
    for (;;) {
      if (writeReplacement(link, h->field, h->format, h->replacement ? h->replacement : "") == 0) break;
      char text[128] = {};
      loadText(kCannotModifyText, text, sizeof text);
      const int answer = MessageBoxA(f->frame, text, fieldName.c_str(), MB_ABORTRETRYIGNORE);
      if (answer == IDABORT) return kCancelled;
      if (answer == IDIGNORE) break;
    }
    // Paints now what moveForm merely marked for painting, so the form shows its progress during a
    // long run.
    if (f->frame) UpdateWindow(f->frame);
  }
}

// What a search found: the form moves to the record, a miss is the warning that names the text,
// another answer is reported.
int answerFind(UIManager* d, UIObject* object, FMsearch* h, int result) {
  if (result == 0) {
    moveForm(d, h->link);
  } else if (result == 1) {
    logNotFound(d, h->text);
    result = kNotFound;
  } else {
    FMerror(d, object, result, 1);
  }
  return result;
}

// Shows the dialog, prepares the search from its answer and runs it. With again set the search
// goes on from the current record instead of starting at the first.
int searchValue(UIManager* d, UIObject* object, bool again) {
  FormMgr* f = FMrecord(d);
  FDMdocumentRun* run = documentRun(d);
  if (!f || !run) return kNotSearchable;
  std::uint32_t options = kFMFindForward | (again ? 0 : kFMFindFromFirst);
  Target t;
  if (!searchTarget(d, object, &t)) {
    FMerror(d, object, kNotSearchable, 1);
    return kNotSearchable;
  }
  bool replace = (run->runFlags & kDocReplace) != 0;
  // The replace request counts for one dialog: it is cleared as it is read, and outside edit mode
  // it falls back to a plain locate.
  run->runFlags &= ~kDocReplace;
  if (replace && !FDMinEditMode(d)) replace = false;
  FMsearchRecord r{};
  r.owner = f->frame;
  FMsearch*& prepared = preparedOf(d);
  // The previous search fills in the dialog when it was on the same top link; otherwise the dialog
  // starts on the target's field.
  if (prepared && tupleTop(prepared->link) == tupleTop(t.link)) {
    r.link = prepared->link;
    r.field = prepared->field;
    std::snprintf(r.text, sizeof r.text, "%s", prepared->text);
    if (replace && prepared->replacement) std::snprintf(r.replacement, sizeof r.replacement, "%s", prepared->replacement);
    // srchPrepare adds the anchored option itself for an exact memo match. Carried over, it would
    // stay on after the user picked another field or option.
    r.options = prepared->options & ~kFMSearchAnchored;
  } else {
    r.link = tupleTop(t.link);
    r.field = t.field ? t.field : 1;
  }
  FMsearch* h = nullptr;
  for (;;) {
    const int shown = replace ? SearchReplace(f->frame, nullptr, r.link, &r) : SearchValue(f->frame, nullptr, r.link, &r);
    if (shown) return shown;
    // The old search can go now, since the dialog record holds its own copies of the texts. This
    // happens after the dialog, so cancelling keeps the old search for Locate Next.
    srchEnd(prepared);
    prepared = nullptr;
    const int p = srchPrepare(r.link, std::uint16_t(r.field), fieldFormat(r.link, std::uint16_t(r.field)), r.text,
                              replace ? r.replacement : nullptr, r.options, &h);
    if (p == kOutOfMemory) {
      FMerror(d, object, p, 1);
      return p;
    }
    // Other failures loop back to the dialog with the record as the user left it, so the entry can
    // be corrected; running out of memory ends the search above.
    if (p == 0) break;
    FMerror(d, object, p, 1);  // the dialog comes back
  }
  // Stored before it runs, so that even a search that finds nothing can be repeated or edited.
  prepared = h;
  int result;
  if (replace) {
    result = replaceRun(d, h, options);
  } else {
    if (int e = postBeforeSearch(d, h->link)) {
      FMerror(d, object, e, 1);
      srchClear(h);
      return e;
    }
    result = answerFind(d, object, h, srchFind2(h, options));
  }
  srchClear(h);
  return result;
}

}  // namespace

int FDMsearchDialog(UIManager* document, UIObject* object, int mode) {
  return searchValue(document, object, mode != 0);
}

// Repeats the prepared search from the current record, without a dialog where it still fits.
int FDMsearchNext(UIManager* document, UIObject* object) {
  FMsearch*& prepared = preparedOf(document);
  Target t;
  if (!searchTarget(document, object, &t)) {
    FMerror(document, object, kNotSearchable, 1);
    return kNotSearchable;
  }
  // The dialog opens instead when nothing is prepared, the target is on another top link, or the
  // field number is past the table's last: a search on field 7 does not fit a table of 5 fields.
  if (!prepared || tupleTop(prepared->link) != tupleTop(t.link) ||
      prepared->field > tupleTop(t.link)->cursorProps.fields)
    return searchValue(document, object, true);
  FMsearch* h = prepared;
  // The previous run ended with srchClear, so the table handle has to be made anew before the
  // find.
  if (int r = srchUpdate(h, tupleTop(t.link))) {
    FMerror(document, object, r, 1);
    return r;
  }
  int result = postBeforeSearch(document, h->link);
  if (result == 0)
    result = answerFind(document, object, h, srchFind2(h, kFMFindForward));
  else
    FMerror(document, object, result, 1);
  srchClear(h);
  return result;
}

int FDMsearchRecordNumber(UIManager* document, UIObject* object) {
  FormMgr* f = FMrecord(document);
  Target t;
  if (!f || !searchTarget(document, object, &t)) {
    FMerror(document, object, kNotSearchable, 1);
    return kNotSearchable;
  }
  TableLink* top = tupleTop(t.link);
  // A filtered link of this kind is refused before any record is posted or dialog shown.
  if (FMisVandrel(top) && FMlinkFiltered(top)) return kFiltered;
  // The dialog moves a clone; the form follows when it moved.
  TableLink* clone = FMcreateClonedCursor(top, 8);
  if (!clone) return kNotForObject;
  int r = postBeforeSearch(document, top);
  if (r == 0) r = SearchSeq(f->frame, nullptr, clone);
  // The form's own cursor moves only after the dialog succeeded. When it did not, or the position
  // cannot be taken over, the form stays on its record; the clone is freed either way.
  if (r == 0 && fmEngine().setToCursor(top->cursor, clone->cursor) == 0) {
    FMresynchRecord(top, 0);
    moveForm(document, top);
  }
  TLfreeTableLink(clone);
  return r;
}

// Releases the search the run record owns and clears the slot, so a second call does nothing.
void layoutrt::FDMforgetSearch(FDMdocumentRun* run) {
  if (!run || !run->preparedSearch) return;
  srchEnd(run->preparedSearch);
  run->preparedSearch = nullptr;
}
