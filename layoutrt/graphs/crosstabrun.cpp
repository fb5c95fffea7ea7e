// The crosstab's run: the definition gathered from the fields of its cells, the summary answer
// it shows, the copies of its cells (a column heading per answer column, a row heading and a row
// of summaries per answer row that fits), stopping and refreshing, and the moves of the focus
// between the summaries copies.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "coresvc/tablelink.h"
#include "crosstab.h"
#include "dataint.h"
#include "kelrun/ui/events.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "designcalls.h"
#include "objsvc/props.h"
#include "objsvc/summaryanswer.h"
#include "recordsint.h"
#include "shapeops.h"

namespace layoutrt {
namespace lrcrossrun {
using objsvc::SummaryAnswer;

constexpr int kIncomplete = 33807, kTooManyFields = 33808, kNoRecords = 33917, kUnreachable = 33858,
              kCannotMove = 33878, kNotHandled = 33927, kBusyDocument = 33026;
constexpr std::size_t kMaxBindings = 255;
// Copies are the run's own: never written with the document.
constexpr std::uint32_t kCopyCloneFlags = 0x12;

// What a run keeps: the answer, the design bindings of the cells' fields, the column field set
// aside for the headings, and the source the crosstab summarises.
struct Saved {
  FormField* field;
  TableLink* link;
  std::uint16_t number;
  std::uint32_t op;
  std::uint16_t type;
  std::uint32_t formFlags, fieldFlags, marks;
};
struct CrossRun {
  SummaryAnswer* answer = nullptr;
  TableLink* source = nullptr;
  std::vector<Saved> saved;
  int categories = 0, column = 0, summaries = 0;
  int visibleRows = 1;
};

FormCrosstab* asCross(UIObject* o) { return static_cast<FormCrosstab*>(o); }
FormCell* asCell(UIObject* o) { return static_cast<FormCell*>(o); }
CrossRun* runOf(UIObject* o) { return static_cast<CrossRun*>(asCross(o)->answer); }
bool isField(const UIObject* o) { return o && o->cls && o->cls->key == kFMTypeField; }

// The table-bound Fields of a cell in enumeration order (the parts of a field are not fields).
void boundFields(UIObject* o, std::vector<FormField*>* out) {
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) {
    if (isField(c)) {
      FormField* f = static_cast<FormField*>(c);
      if (f->binding.kind == kFBTable && f->binding.tableLink) out->push_back(f);
    } else if (c->objectFlags & kUIOContainer) {
      boundFields(c, out);
    }
  }
}
std::vector<FormField*> boundFields(UIObject* o) {
  std::vector<FormField*> out;
  if (o) boundFields(o, &out);
  return out;
}

// Every table-bound field inside the copy shows answer row `row` of its link.
void showRow(UIObject* copy, std::int32_t row) {
  for (FormField* f : boundFields(copy)) f->binding.recordIndex = row;
}
// A field shows an answer field: its finished values are read, never edited; a summary's field
// takes the focus that moves between the copies.
void bindTo(FormField* f, TableLink* link, std::uint16_t number) {
  if (f->binding.summaryOp & kFBSummaryMask) f->formFlags |= kFOTabStop;
  f->fieldFlags |= kFFReadOnly;
  // A plain field of the answer now: it shows the record, not a summary the form computes.
  f->marks &= ~kFFComputed;
  f->binding.tableLink = link;
  f->binding.fieldNumber = number;
  f->binding.summaryOp &= ~kFBSummaryMask;
  f->binding.valueType = FMfieldType(link, number);
}

// A copy of a cell, placed in the crosstab after `after` (clones keep the source's size).
// Copies keep the names of what they copy: they are the run's objects, found through their
// cells, and not given names of their own.
FormCell* copyOf(UIObject* x, FormCell* source, FormCell* after, std::int32_t left, std::int32_t top) {
  // The clone joins the crosstab at its end; it is then moved to stand after `after`.
  UIObject* before = after->next;
  source->modeBits |= kUIMNamingDeferred;
  UIObject* o = UIop<UIOcloneOp>(source, kSlotClone)(source, kCopyCloneFlags, nullptr);
  source->modeBits &= ~kUIMNamingDeferred;
  if (!o) return nullptr;
  FMdesignCallsOf().afterClone(o, 1);
  FormCell* c = asCell(o);
  c->modeBits |= kUIMNotStored | kUIMNamingDeferred;
  c->left = left;
  c->top = top;
  c->nextCopy = nullptr;
  UICinsertChild(x, c, 1, before, 0);
  c->modeBits &= ~kUIMNamingDeferred;
  return c;
}
void destroyChain(UIObject* x, FormCell* first) {
  if (!first) return;
  FormCell* c = first->nextCopy;
  first->nextCopy = nullptr;
  // The copies leave the crosstab first; the document's caches then let go of all of them in
  // one walk rather than one walk for each copy and each object inside it.
  std::vector<UIObject*> going;
  while (c) {
    FormCell* next = c->nextCopy;
    UICinsertChild(x, c, 0, nullptr, 0);
    going.push_back(c);
    c = next;
  }
  if (going.empty()) return;
  const CachesGoingBatch batch(static_cast<UIContainer*>(x)->manager, going);
  for (UIObject* g : going) UIOdestroy(g);
}
// A heading shows its column's name as its own value.
void setText(UIObject* heading, const std::string& value) {
  if (!isField(heading)) return;
  FormField* f = static_cast<FormField*>(heading);
  FreeValueProp(&f->binding.value);
  PRbufferToValueProp(kVTText, &f->binding.value, value.c_str());
}
std::string heading(const std::vector<std::string>& names, const SummaryAnswer* a, int column) {
  const int found = a->foundIndex(column);
  return found >= 0 && std::size_t(found) < names.size() ? names[std::size_t(found)] : std::string();
}

// The copies of the cells are gone, the design column field is back in its cell.
void removeCopies(UIObject* o) {
  FormCrosstab* x = asCross(o);
  const std::uint32_t flags = x->scrollFlags;
  x->scrollFlags &= ~kUICExtentFromChildren;
  destroyChain(o, x->summariesCell);
  destroyChain(o, x->categoriesCell);
  destroyChain(o, x->columnCell);
  if (FormCell* c = x->columnCell; c && c->setAsideField) {
    if (c->headingField) {
      UICinsertChild(c, c->headingField, 0, nullptr, 0);
      UIOdestroy(c->headingField);
    }
    UICinsertChild(c, c->setAsideField, 1, nullptr, 0);
    c->headingField = c->setAsideField = nullptr;
  }
  for (FormCell* c : {x->summariesCell, x->categoriesCell, x->columnCell})
    if (c) {
      c->row = c->column = 0;
      showRow(c, 0);
    }
  x->scrollFlags = flags;
  FMdesignCallsOf().computeExtent(o);
}

Saved saved(FormField* field) {
  return {field, field->binding.tableLink, field->binding.fieldNumber, field->binding.summaryOp,
          field->binding.valueType, field->formFlags, field->fieldFlags, field->marks};
}
void restoreBinding(const Saved& s) {
  s.field->binding.tableLink = s.link;
  s.field->binding.fieldNumber = s.number;
  s.field->binding.summaryOp = s.op;
  s.field->binding.valueType = s.type;
  s.field->formFlags = s.formFlags;
  s.field->fieldFlags = s.fieldFlags;
  s.field->marks = s.marks;
}
// The fields of the request in its order: the categories, the column field, the summaries.
std::vector<FormField*> definitionFields(const CrosstabDefinition& def) {
  std::vector<FormField*> all = def.categories;
  if (def.column) all.push_back(def.column);
  all.insert(all.end(), def.summaries.begin(), def.summaries.end());
  return all;
}
// The answer's current record's value at that answer field as a design field shows it (its
// type and format as bound to the field): read from the record, whether the form runs or not.
std::string answerText(FormField* f, TableLink* link, std::uint16_t number) {
  const Saved before = saved(f);
  bindTo(f, link, number);
  std::uint16_t sub = 0;
  const std::uint32_t type = FFvalueType(f, 1, &sub);
  const std::uint16_t format = FFgetFormat(f);
  restoreBinding(before);
  std::string text;
  if (type == kVTMemo || type == kVTGraphic || type == kVTOle || type == kVTBinary) return text;
  const ZqeFieldDesc* column = FMfldDesc(link, number);
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(256, column ? std::size_t(column->length) + 1 : 0));
  std::uint32_t flags = 0;
  if (FMfieldGet(link, number, nullptr, buffer.data(), &flags) || (flags & kFDMReadBlank)) return text;
  ValueProp value, shown;
  NewValueProp(&value);
  NewValueProp(&shown);
  PRbufferToValueProp(type, &value, buffer.data());
  if (ConvertValueProp(&value, &shown, kVTText, format, nullptr) == 0 && !(shown.flags & kVPBlank) && VPtext(&shown))
    text = VPtext(&shown);
  FreeValueProp(&value);
  FreeValueProp(&shown);
  return text;
}

void freeRun(UIObject* o, bool restore) {
  FormCrosstab* x = asCross(o);
  CrossRun* run = runOf(o);
  if (!run) return;
  if (restore)
    for (const Saved& s : run->saved) restoreBinding(s);
  if (run->answer) {
    TableLink* link = run->answer->link();
    // The run state kept for the link goes with it.
    if (link) linkRun(link) = FDMlinkRun{};
    SummaryAnswer::free(run->answer);
  }
  // Without restore the crosstab goes (its document may have dropped its tables already).
  TableLink* source = restore ? run->source : nullptr;
  const FormMgr* f = restore ? FMrecord(shapeForm(o)) : nullptr;
  if (f && f->dataModel && source)
    if (TableLink* in = FMtableInDataModel(f->dataModel, source)) source = in;
  x->table = source;
  x->answer = nullptr;
  x->state &= ~kCrossRunning;
  delete run;
}

}  // namespace lrcrossrun

using namespace lrcrossrun;

int FMcrosstabDefinition(UIObject* o, CrosstabDefinition* d) {
  FormCrosstab* x = asCross(o);
  *d = CrosstabDefinition{};
  if (!x->columnCell) return kIncomplete;
  const std::vector<FormField*> column = boundFields(x->columnCell);
  if (!column.empty()) d->column = column.front();
  d->categories = boundFields(x->categoriesCell);
  if (d->categories.empty() && !d->column) return kIncomplete;
  d->summaries = boundFields(x->summariesCell);
  if (d->summaries.empty()) return kIncomplete;
  if (d->categories.size() + (d->column ? 1 : 0) + d->summaries.size() > kMaxBindings) return kTooManyFields;
  return 0;
}

TableLink* FMcrosstabSource(UIObject* o) {
  const CrossRun* run = runOf(o);
  return run ? run->source : asCross(o)->table;
}

int FMcrosstabAnswer(const CrosstabDefinition& def, SummaryAnswer** answer, std::vector<std::string>* names,
                     const std::vector<objsvc::SummaryCondition>* conditions) {
  // The request: the categories, the column field, the summaries with their operators.
  std::vector<objsvc::SummaryRequestField> request;
  for (FormField* field : definitionFields(def)) {
    const bool summary = request.size() >= def.categories.size() + (def.column ? 1 : 0);
    request.push_back({field->binding.tableLink, field->binding.fieldNumber,
                       summary ? int(field->binding.summaryOp & kFBSummaryMask) : 0});
  }
  return SummaryAnswer::make(request, int(def.categories.size()), def.column ? 1 : 0, int(def.summaries.size()),
                             answer, names, nullptr, nullptr, conditions);
}

std::vector<std::string> FMcrosstabHeadings(const SummaryAnswer* a, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (int i = 0; i < a->columns(); ++i) out.push_back(heading(names, a, i));
  return out;
}

std::vector<std::string> FMcrosstabRecordTexts(const CrosstabDefinition& def, const SummaryAnswer* a) {
  std::vector<std::string> out;
  TableLink* link = a->link();
  const int C = int(def.categories.size()), S = int(def.summaries.size());
  for (int i = 0; i < C; ++i) out.push_back(answerText(def.categories[std::size_t(i)], link, std::uint16_t(i + 1)));
  for (int c = 0; c < a->columns(); ++c)
    for (int s = 0; s < S; ++s) out.push_back(answerText(def.summaries[std::size_t(s)], link, a->fieldAt(C + c * S + s)));
  return out;
}

namespace lrcrossrun {
int run(UIObject* o);
}  // namespace lrcrossrun

// The wait cursor shows while a run builds the answer and its copies.
int FMcrosstabRun(UIObject* o) {
  HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  const int rc = lrcrossrun::run(o);
  SetCursor(before);
  return rc;
}

int lrcrossrun::run(UIObject* o) {
  FormCrosstab* x = asCross(o);
  UIManager* d = shapeForm(o);
  FormMgr* f = FMrecord(d);
  if (!f || !x->summariesCell) return kIncomplete;
  if (runOf(o)) FMcrosstabStop(o, true);
  CrosstabDefinition def;
  if (int rc = FMcrosstabDefinition(o, &def)) {
    FMerror(d, o, rc, 0);
    return rc;
  }
  auto* run = new (std::nothrow) CrossRun();
  if (!run) return kFMOutOfMemory;
  std::vector<std::string> names;
  const int C = int(def.categories.size()), S = int(def.summaries.size());
  int rc = FMcrosstabAnswer(def, &run->answer, &names);
  if (rc) {
    delete run;
    if (rc != kNoRecords) FMerror(d, o, rc, 0);
    return rc;
  }
  for (FormField* field : definitionFields(def)) run->saved.push_back(saved(field));
  run->categories = C;
  run->column = def.column ? 1 : 0;
  run->summaries = S;
  run->source = x->table ? x->table : run->answer->source();
  x->answer = run;
  SummaryAnswer* a = run->answer;
  TableLink* link = a->link();
  link->owner = f;
  x->table = link;
  const std::uint32_t flags = x->scrollFlags;
  x->scrollFlags &= ~kUICExtentFromChildren;

  // Column headings: the design column field gives way to a heading of its size; each further
  // column copy stands one twip right of the one before.
  int failed = 0;
  FormCell* col = x->columnCell;
  if (def.column && col) {
    // The heading: a copy of the column field (its look kept) showing the column's name.
    UIObject* fieldObj = def.column;
    fieldObj->modeBits |= kUIMNamingDeferred;
    UIObject* text = UIop<UIOcloneOp>(fieldObj, kSlotClone)(fieldObj, kCopyCloneFlags, nullptr);
    fieldObj->modeBits &= ~kUIMNamingDeferred;
    if (!text) {
      failed = kFMOutOfMemory;
    } else {
      FMdesignCallsOf().afterClone(text, 1);
      FormField* h = static_cast<FormField*>(text);
      FieldBinding none{};
      FFdefineField(h, &none);
      // Unbound, it keeps the place and size of the field it stands for.
      text->left = fieldObj->left;
      text->top = fieldObj->top;
      text->width = fieldObj->width;
      text->height = fieldObj->height;
      h->fieldFlags |= kFFReadOnly;
      h->formFlags &= ~kFOTabStop;
      text->modeBits |= kUIMNotStored | kUIMNamingDeferred;
      UICinsertChild(col, fieldObj, 0, nullptr, 0);
      col->setAsideField = fieldObj;
      UICinsertChild(col, text, 1, nullptr, 0);
      text->modeBits &= ~kUIMNamingDeferred;
      col->headingField = text;
      setText(text, heading(names, a, 0));
    }
  }
  if (col) col->column = 0;
  for (int i = 1; col && !failed && i < a->columns(); ++i) {
    FormCell* last = col;
    while (last->nextCopy) last = last->nextCopy;
    FormCell* c = copyOf(o, last, last, last->left + last->width + 1, last->top);
    if (!c) {
      failed = kFMOutOfMemory;
      break;
    }
    c->column = i;
    last->nextCopy = c;
    setText(c->headingField, heading(names, a, i));
  }
  // The design fields show the answer: the categories its first fields, the summaries the
  // first column's group.
  for (int i = 0; i < C; ++i) bindTo(def.categories[std::size_t(i)], link, std::uint16_t(i + 1));
  for (int s = 0; s < S; ++s) bindTo(def.summaries[std::size_t(s)], link, a->fieldAt(C + s));
  FormCell* sums = x->summariesCell;
  sums->row = sums->column = 0;
  // The first row's summaries: one copy under each further column heading.
  FormCell* lastSum = sums;
  for (FormCell* c = col ? col->nextCopy : nullptr; c && !failed; c = c->nextCopy) {
    FormCell* s = copyOf(o, lastSum, lastSum, c->left, lastSum->top);
    if (!s) {
      failed = kFMOutOfMemory;
      break;
    }
    s->column = c->column;
    s->row = 0;
    const std::vector<FormField*> fields = boundFields(s);
    for (std::size_t k = 0; k < fields.size() && int(k) < S; ++k)
      bindTo(fields[k], link, a->fieldAt(C + c->column * S + int(k)));
    lastSum->nextCopy = s;
    lastSum = s;
  }
  // Further rows while they fit: a row heading and a copy of each summaries copy of the row above.
  int rows = 1;
  FormCell* cats = x->categoriesCell;
  if (C > 0 && cats && !failed) {
    const LONG records = FMnumberRecords(link);
    const std::int32_t h = std::max(sums->height, cats->height) + 1;
    FormCell* lastCat = cats;
    FormCell* rowStart = sums;
    for (LONG j = 1; j < records && !failed; ++j) {
      const std::int32_t top = cats->top + std::int32_t(j) * h;
      if (top + h > o->height) break;
      FormCell* heading = copyOf(o, lastCat, lastCat, lastCat->left, top);
      if (!heading) {
        failed = kFMOutOfMemory;
        break;
      }
      heading->row = std::int32_t(j);
      showRow(heading, std::int32_t(j));
      lastCat->nextCopy = heading;
      lastCat = heading;
      FormCell* rowEnd = lastSum;
      FormCell* nextStart = nullptr;
      for (FormCell* s = rowStart; s; s = s == rowEnd ? nullptr : s->nextCopy) {
        FormCell* c = copyOf(o, s, lastSum, s->left, sums->top + std::int32_t(j) * h);
        if (!c) {
          failed = kFMOutOfMemory;
          break;
        }
        c->row = std::int32_t(j);
        c->column = s->column;
        showRow(c, std::int32_t(j));
        lastSum->nextCopy = c;
        lastSum = c;
        if (!nextStart) nextStart = c;
      }
      rowStart = nextStart;
      ++rows;
    }
  }
  x->scrollFlags = flags;
  if (failed) {
    removeCopies(o);
    freeRun(o, true);
    FMerror(d, o, failed, 0);
    return failed;
  }
  run->visibleRows = rows;
  // The answer's window is the rows shown, the first row on the answer's first record; its
  // cursor is read inside a refresh bracket of the engine, which closing it ends.
  link->windowSize = rows;
  if (link->cursor && fmEngine().beginRefresh && fmEngine().beginRefresh(link->cursor) == 0)
    link->openState |= TLS_REFRESH;
  FMfirstRecord(link);
  rcClaimSet(link, rows);
  linkRun(link).copy = 0;
  x->state |= kCrossRunning;
  FMdesignCallsOf().computeExtent(o);
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  return 0;
}

void FMcrosstabStop(UIObject* o, bool restore) {
  if (!runOf(o)) return;
  // The copies going ask for no update of the form: it is held pending meanwhile.
  FormMgr* f = FMrecord(shapeForm(o));
  const std::uint32_t pending = f ? f->run.windowBits & kFDMUpdatePending : 0;
  if (f) f->run.windowBits |= kFDMUpdatePending;
  removeCopies(o);
  freeRun(o, restore);
  if (f) f->run.windowBits = (f->run.windowBits & ~kFDMUpdatePending) | pending;
}

namespace lrcrossrun {
// A script of the form waits in a dialog or a wait (its busy mark, or the close deferral the
// waits hold).
bool formBusy(UIObject* o) {
  const FormMgr* f = FMrecord(shapeForm(o));
  return f && (f->run.modeFlags & (kFDMBusy | kFDMCloseDeferred));
}
}  // namespace lrcrossrun

int FMcrosstabRefresh(UIObject* o) {
  FormCrosstab* x = asCross(o);
  if (!(x->state & kCrossRefreshWanted)) return 0;
  // A script of the form waiting meanwhile may stand on a copy the refresh would destroy: the
  // refresh is left to a round after the wait (the display flag stays).
  if (formBusy(o)) return kBusyDocument;
  UIManager* d = shapeForm(o);
  const FormMgr* f = FMrecord(d);
  // The focus on a copy goes to the crosstab while the copies go, and comes back to the same
  // row and column after; a focus elsewhere on the form stays where it is.
  std::int32_t row = -1, column = -1;
  if (x->state & kCrossRunning) {
    const FormCell* at = FMcrosstabFocusedCopy(o);
    UIObject* active = f ? f->activeObject : nullptr;
    bool inside = false;
    for (UIObject* p = active; p && !inside; p = p->container == p ? nullptr : p->container) inside = p == o;
    if (at || !active || active == o) {
      row = at ? at->row : 0;
      column = at ? at->column : 0;
    }
    if (at || (inside && active != o)) FMrunCalls().moveTo(d, o, 1);
    FMcrosstabStop(o, true);
  }
  // A detail's master is brought onto the record it shows before the answer reads it.
  if (x->table && x->table->master)
    if (int rc = FDMpositionLink(d, o, x->table->master, -1, 0, kPosCopy)) return rc;
  const int rc = FMcrosstabRun(o);
  x->state &= ~kCrossRefreshWanted;
  x->state &= ~kCrossTouched;
  if (!rc && row >= 0) FMcrosstabMoveTo(o, row, column);
  return rc;
}

FormCell* FMcrosstabFocusedCopy(UIObject* o) {
  const FormMgr* f = FMrecord(shapeForm(o));
  UIObject* at = f ? f->activeObject : nullptr;
  while (at && at->container != o) at = at->container;
  return at && at->cls && at->cls->key == 32 ? asCell(at) : nullptr;
}

// The summaries copy at (row, column), or null.
FormCell* FMcrosstabCopyAt(UIObject* o, std::int32_t row, std::int32_t column) {
  for (FormCell* c = asCross(o)->summariesCell; c; c = c->nextCopy)
    if (c->row == row && c->column == column) return c;
  return nullptr;
}

int FMcrosstabMoveTo(UIObject* o, std::int32_t row, std::int32_t column) {
  FormCell* target = FMcrosstabCopyAt(o, row, column);
  if (!target) {
    // The row's last copy, when the column is past it.
    for (FormCell* c = asCross(o)->summariesCell; c; c = c->nextCopy)
      if (c->row == row) target = c;
  }
  if (!target) return kUnreachable;
  UIManager* d = shapeForm(o);
  const FormMgr* f = FMrecord(d);
  FormCell* from = FMcrosstabFocusedCopy(o);
  UIObject* active = f ? f->activeObject : nullptr;
  // The object standing where the active one stands in its copy, else the copy's first field.
  UIObject* to = nullptr;
  if (from && active && from != target) to = FMcorrespondingObject(from, target, active);
  if (!to) {
    const std::vector<FormField*> fields = boundFields(target);
    to = fields.empty() ? static_cast<UIObject*>(target) : fields.front();
  }
  const int rc = FMrunCalls().moveTo(d, to, 1);
  return rc == kNotHandled ? kPRCannotAccess : rc;
}

int FMcrosstabSetCurrent(UIObject* o, bool row, std::int32_t n) {
  if (n < 1) return kUnreachable;
  const FormCell* at = FMcrosstabFocusedCopy(o);
  const std::int32_t r = row ? n - 1 : (at ? at->row : 0), c = row ? (at ? at->column : 0) : n - 1;
  if (!FMcrosstabCopyAt(o, r, c)) return kUnreachable;
  return FMcrosstabMoveTo(o, r, c);
}

namespace lrcrossrun {
int moveBetweenCopies(UIObject* o, int action, bool* scrolled);
}  // namespace lrcrossrun

// After a move that changed the row (or scrolled the answer under the rows), the answer's
// dependents arrive on its record.
int FMcrosstabMove(UIObject* o, int action) {
  const FormCell* before = FMcrosstabFocusedCopy(o);
  const std::int32_t row = before ? before->row : -1;
  bool scrolled = false;
  const int rc = lrcrossrun::moveBetweenCopies(o, action, &scrolled);
  if (rc != 0) return rc;
  const FormCell* after = FMcrosstabFocusedCopy(o);
  if (scrolled || (after && after->row != row)) FDMarriveRecord(o, asCross(o)->table);
  return 0;
}

namespace lrcrossrun {
// The answer moved by records under the rows (as far as it goes): 0, 33878 when it did not move
// at all (at its first or last record), or the engine's code.
int scrollAnswer(UIObject* o, TableLink* link, LONG delta) {
  constexpr int kAtBegin = 8705, kAtEnd = 8706;
  LONG went = 0;
  const int rc = FMmoveRecord(link, delta, &went);
  if (went == 0) return rc && rc != kAtBegin && rc != kAtEnd ? rc : kCannotMove;
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  return 0;
}

int moveBetweenCopies(UIObject* o, int action, bool* scrolled) {
  FormCrosstab* x = asCross(o);
  CrossRun* run = runOf(o);
  if (!run || !(x->state & kCrossRunning)) return kNotHandled;
  FormCell* at = FMcrosstabFocusedCopy(o);
  if (at && at->kind != kCellSummaries) at = nullptr;
  TableLink* link = x->table;
  std::int32_t lastRow = 0, lastColumn = 0;
  for (FormCell* c = x->summariesCell; c; c = c->nextCopy) lastRow = std::max(lastRow, c->row), lastColumn = std::max(lastColumn, c->column);
  // The answer scrolls under the copies: the rows keep their places and show the next records.
  const auto scroll = [&](LONG delta) {
    const int rc = scrollAnswer(o, link, delta);
    if (rc == 0) *scrolled = true;
    return rc;
  };
  const std::int32_t row = at ? at->row : 0, column = at ? at->column : 0;
  switch (action) {
    case kActMoveLeft:
    case kActMoveLeftWord:
    case kActFieldBackward:
      if (!at) return FMcrosstabMoveTo(o, 0, 0);
      if (column > 0) return FMcrosstabMoveTo(o, row, column - 1);
      if (row > 0) return FMcrosstabMoveTo(o, row - 1, lastColumn);
      if (int rc = scroll(-1)) return rc;
      return FMcrosstabMoveTo(o, 0, lastColumn);
    case kActMoveRight:
    case kActMoveRightWord:
    case kActFieldForward:
      if (!at) return FMcrosstabMoveTo(o, 0, 0);
      if (column < lastColumn) return FMcrosstabMoveTo(o, row, column + 1);
      if (row < lastRow) {
        if (action == kActMoveRight && FMnumberRecords(link) <= row + 1) return kCannotMove;
        return FMcrosstabMoveTo(o, row + 1, 0);
      }
      // On the last copy the rows scroll by one record; the focus goes to the row's first copy.
      if (int rc = scroll(1)) return rc;
      return FMcrosstabMoveTo(o, row, 0);
    case kActMoveUp:
      if (row > 0) return FMcrosstabMoveTo(o, row - 1, column);
      return scroll(-1);
    case kActMoveDown:
      if (row < lastRow) return FMcrosstabMoveTo(o, row + 1, column);
      return scroll(1);
    case kActMoveBeginLine: return FMcrosstabMoveTo(o, row, 0);
    case kActMoveEndLine: return FMcrosstabMoveTo(o, row, lastColumn);
    case kActMoveTop:
    case kActMoveTopLeft: return FMcrosstabMoveTo(o, 0, action == kActMoveTop ? column : 0);
    case kActMoveTopRight: return FMcrosstabMoveTo(o, 0, lastColumn);
    case kActMoveBottom: return FMcrosstabMoveTo(o, lastRow, column);
    case kActMoveBottomLeft: return FMcrosstabMoveTo(o, lastRow, 0);
    case kActMoveBottomRight: return FMcrosstabMoveTo(o, lastRow, lastColumn);
    case kActFieldGroupForward:
    case kActFieldGroupBackward: return kNotHandled;
    default: return -1;
  }
}
}  // namespace lrcrossrun

int FMcrosstabScrollRecords(UIObject* o, std::int32_t delta) {
  FormCrosstab* x = asCross(o);
  if (!runOf(o) || !(x->state & kCrossRunning) || !x->table) return kNotHandled;
  const int rc = lrcrossrun::scrollAnswer(o, x->table, delta);
  if (rc == 0) FDMarriveRecord(o, x->table);
  return rc;
}

int FMcrosstabPositionCopy(UIObject* copy) {
  UIObject* o = copy ? copy->container : nullptr;
  if (!o || !o->cls || o->cls->key != 33 || !runOf(o) || !(asCross(o)->state & kCrossRunning)) return 0;
  const FormCell* c = asCell(copy);
  if (c->kind == kCellColumn) return 0;
  return FDMpositionLink(shapeForm(o), copy, asCross(o)->table, c->row, 0, kPosCopy);
}

int FMcrosstabSave(UIObject* o, const char* name) {
  const CrossRun* run = runOf(o);
  if (!run || !run->answer) return 33890;
  return run->answer->save(name);
}

}  // namespace layoutrt
