// Table frames on report pages: the frame's copy for one page with its heading and as many record
// rows as fit, the carry that continues the table on the next page, the copies of the frame's
// parts (its heading row and its record rows) laid out into the page copy column by column, with
// what does not fit kept for the next page, and the groups that bind each column's objects
// together for a report run.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "coresvc/tablelink.h"
#include "fasttext.h"
#include "fieldcompose.h"
#include "internal.h"
#include "reportcalls.h"
#include "layoutrt/records.h"
#include "layoutrt/pagerest.h"
#include "designcalls.h"
#include "objsvc/reportdata.h"
#include "recordsint.h"
#include "shapeops.h"
#include "tableframepage.h"
#include "zqe/zqe.h"

namespace layoutrt {
namespace lrtablepage {
constexpr int kOutOfMemory = 33025, kTooBig = 34049, kCancelled = 34050, kUndefinedTables = 34052,
              kLeftOut = 34128, kNotOnThisPage = 34129;
constexpr unsigned kClippingText = 28115;
// Frame-state bits of a page copy: it continues a table begun on an earlier page, it goes on on a
// later page.
constexpr std::uint32_t kTFContinues = 0x400, kTFGoesOn = 0x800;
// The header's repeat flag (set on every new header): the heading stands on continued pages too.
constexpr std::uint32_t kTHRepeat = kTHNew;
// A part that used less than this keeps its own height.
constexpr std::int32_t kLeastUsed = 30;
// The room a column's group is laid out in: all it needs.
constexpr std::int32_t kWholeRoom = 0x3FFFFFFF;
// The Group class, and the placed-object bit of a group made for a report run.
constexpr std::uint32_t kTypeGroup = 15, kColumnGroup = 0x800;

FormTable* asTable(UIObject* o) { return static_cast<FormTable*>(o); }

struct Insets {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
Insets insetsOf(UIObject* o) {
  LongRect r{0, 0, o->width, o->height};
  if (o->objectFlags & kUIOContainer) UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &r);
  return {r.left, r.top, o->width - r.right, o->height - r.bottom};
}

FOcomposeOp composeOf(UIObject* o) {
  if (auto op = reinterpret_cast<FOcomposeOp>(o->cls->ops[kFOSlotCompose])) return op;
  const FMreportCalls& report = FMreportCallsOf();
  return report.hasPageCopy(o) ? report.placeOnPage : nullptr;
}
void releaseState(UIObject* o, void* state) {
  if (!o || !state) return;
  if (auto op = reinterpret_cast<FOfreeContinuationOp>(o->cls->ops[kFOSlotFreeContinuation])) op(o, state);
}
bool shown(const UIObject* o) { return (o->objectFlags & kUIOVisible) && !(o->objectFlags & kUIODestroyed); }

// Whether an object is a group made for a report run (or a page copy of one).
bool isColumnGroup(const UIObject* o) {
  return o && o->cls && o->cls->key == kTypeGroup && (static_cast<const FormObj*>(o)->formFlags & kColumnGroup);
}

// Whether a part's copy holds anything: a column's group counts by what it holds.
bool holdsObjects(UIObject* copy) {
  for (UIObject* c = static_cast<UIContainer*>(copy)->first; c; c = c->next)
    if (!isColumnGroup(c) || holdsObjects(c)) return true;
  return false;
}

// The run of the report whose design holds the object, or null.
objsvc::ReportRun* runOf(UIObject* o) {
  UIManager* design = shapeForm(o);
  return design ? FMreportCallsOf().reportRun(design) : nullptr;
}

// Unlinks a part copy from the frame copy's header or row chain.
void unregister(FormTable* target, UIObject* copy) {
  if (!target) return;
  if (static_cast<UIObject*>(target->header) == copy) target->header = nullptr;
  if (static_cast<UIObject*>(target->rowRecord) == copy) {
    target->rowRecord = target->rowRecord->nextCopy;
    return;
  }
  for (FormRecord* r = target->rowRecord; r; r = r->nextCopy)
    if (static_cast<UIObject*>(r->nextCopy) == copy) {
      r->nextCopy = r->nextCopy->nextCopy;
      return;
    }
}

// While a page copy is built its parts and rows keep the names of the design's objects: a page's
// copies are found by their place, never by name, and making each of the page's many rows' names
// unique would search every name of the page again for each copy.
class KeptNames {
 public:
  explicit KeptNames(UIManager* m) : m_(m), was_(m ? m->deferral : 0) {
    if (m_) m_->deferral |= kUIDefKeepNames;
  }
  ~KeptNames() {
    if (m_) m_->deferral = (m_->deferral & ~kUIDefKeepNames) | (was_ & kUIDefKeepNames);
  }
  KeptNames(const KeptNames&) = delete;
  KeptNames& operator=(const KeptNames&) = delete;

 private:
  UIManager* m_;
  std::uint32_t was_;
};

// The bookmark of the record a cursor stands on (empty when it stands on none).
std::vector<BYTE> markOf(TableLink* link) {
  if (!link || !link->cursor) return {};
  std::vector<BYTE> mark(link->cursorProps.bookMarkSize ? link->cursorProps.bookMarkSize : 1);
  if (ZqeGetBookMark(link->cursor, mark.data()) != ZQE_OK) return {};
  return mark;
}
}  // namespace lrtablepage

using namespace lrtablepage;

std::uint32_t FormTableColumnForSpan(const FormTable* frame, std::int32_t left, std::int32_t right) {
  if (!frame || !frame->columnCount || !frame->edges || left >= frame->edges[frame->columnCount - 1]) return 0;
  // The column under the span's left end; a span that starts in a column's grid band belongs to
  // the column it reaches into.
  std::uint32_t k = FormTableColumnAt(frame, left);
  if (k == 0) return 0;
  std::int32_t l = 0, r = 0;
  FormTableColumnExtent(frame, k, &l, &r);
  if (left >= r && right > r && k < frame->columnCount) ++k;
  return k;
}

namespace lrtablepage {
// How an object of a part keeps its column in the frame's copy: how far its x moves with the
// column's place there, and, for one that ends at its column's right end, how much wider the
// copy's column is (a copy narrower than that is widened to fill it).
struct ColumnShift {
  std::int32_t dx = 0, widen = 0;
  bool endsAtRight = false;
};
ColumnShift columnShift(const FormTable* frame, const FormTable* target, const UIObject* o) {
  ColumnShift s;
  const std::uint32_t k = FormTableColumnForSpan(frame, o->left, o->left + o->width);
  if (!k || !target) return s;
  std::int32_t fl = 0, fr = 0, tl = 0, tr = 0;
  FormTableColumnExtent(frame, k, &fl, &fr);
  FormTableColumnExtent(target, k, &tl, &tr);
  s.dx = tl - fl;
  s.endsAtRight = o->left + o->width == fr;
  s.widen = (tr - tl) - (fr - fl);
  return s;
}

// The row copies of a frame's pages that went, kept while the frame's report run lasts for the
// rows of the pages after (whose copies are the same objects with other values): only rows whose
// objects are all a field's value as a FastText; the page copies of the frame made while it keeps
// them, with their frame.
constexpr std::size_t kKeptRows = 1024;
struct RowStock {
  bool open = false;
  std::vector<UIObject*> rows;
  // Whether the frame's row is of the fixed layout that may be written straight (-1: not asked
  // yet this run).
  int fixedLayout = -1;
};
std::unordered_map<const FormTable*, RowStock>& stocks() {
  static std::unordered_map<const FormTable*, RowStock> kept;
  return kept;
}
std::unordered_map<const FormTable*, const FormTable*>& pageCopies() {
  static std::unordered_map<const FormTable*, const FormTable*> copies;
  return copies;
}
// The frame's kept rows destroyed, its page copies no longer keeping theirs.
void dropStock(const FormTable* frame) {
  auto& all = stocks();
  const auto it = all.find(frame);
  if (it == all.end()) return;
  std::vector<UIObject*> rows = std::move(it->second.rows);
  all.erase(it);
  auto& copies = pageCopies();
  for (auto c = copies.begin(); c != copies.end();) c = c->second == frame ? copies.erase(c) : std::next(c);
  for (UIObject* r : rows) UIOdestroy(r);
}
// Whether a row of a page copy can be kept for the next page's: a table-frame row of the copy
// whose objects are all plain FastTexts.
bool keepable(const FormTable* copy, FormRecord* r) {
  const UIObject* o = r;
  if (o->container != static_cast<const UIObject*>(copy) || (r->recordFlags & (kFRCopy | kFRTableRow)) != (kFRCopy | kFRTableRow) ||
      (o->objectFlags & (kUIODestroyed | kUIODeferred)) || !(o->objectFlags & kUIOContainer))
    return false;
  const UIObject* first = static_cast<const UIContainer*>(o)->first;
  if (!first) return false;
  for (const UIObject* c = first; c; c = c->next) {
    const FormFastText* t = FTobject(const_cast<UIObject*>(c));
    if (!t || (c->objectFlags & (kUIODestroyed | kUIODeferred)) || (t->state & (kFTMemo | kFTBlobOpen | kFTSegment)) ||
        ((c->objectFlags & kUIOContainer) && static_cast<const UIContainer*>(c)->first))
      return false;
  }
  return true;
}

// The page copies of frames whose rows are written straight: their lines, and the model row that
// takes each line's record while it can (none once it could not on this page).
struct Straight {
  TFwrittenRows rows;
  FormRecord* model = nullptr;
  // What the model's lines read, for the next line's texts (a std::unique_ptr keeps the map's
  // entries movable).
  std::unique_ptr<FFlineReads> reads = std::make_unique<FFlineReads>();
  std::vector<std::uint32_t> starts;
  bool retired = false;
  // The room a line read straight needs (the model's height as it laid out whole, and its part's
  // own), or none while the model may have been cut to its room.
  std::int32_t lineRoom = INT_MAX;
  // The row that became the model, and its place and size as its own record laid it out: the
  // frame's copy keeps them as the general way would (its rows take the height of its first),
  // whatever records the model took since.
  UIObject* first = nullptr;
  std::int32_t left = 0, top = 0, width = 0, height = 0, extentW = 0, extentH = 0;
  std::uint32_t layout = 0;
  void keepFirst(UIObject* row) {
    first = row;
    left = row->left, top = row->top, width = row->width, height = row->height, layout = row->layoutFlags;
    extentW = static_cast<UIContainer*>(row)->extentW, extentH = static_cast<UIContainer*>(row)->extentH;
  }
  void restoreFirst() const {
    if (!first) return;
    first->left = left, first->top = top, first->width = width, first->height = height, first->layoutFlags = layout;
    static_cast<UIContainer*>(first)->extentW = extentW, static_cast<UIContainer*>(first)->extentH = extentH;
  }
  // The model laid out for a record in the room given.
  void laidOut(const UIObject* part, std::int32_t room) {
    const UIObject* m = model;
    lineRoom = m && m->height < room ? std::max(m->height, part->height) : INT_MAX;
  }
};
std::unordered_map<const FormTable*, Straight>& straights() {
  static std::unordered_map<const FormTable*, Straight> copies;
  return copies;
}
bool& straightAllowed() {
  static bool allowed = true;
  return allowed;
}
std::uint64_t& straightLines() {
  static std::uint64_t lines = 0;
  return lines;
}

// Whether every object a row of the frame shows is a plain edit of a table's column whose copy
// is a FastText of one line in the field's own font and colour.
bool fixedLayout(FormTable* frame) {
  UIObject* row = frame->rowRecord;
  if (!row || !(row->objectFlags & kUIOContainer) || !static_cast<UIContainer*>(row)->first) return false;
  for (UIObject* o = static_cast<UIContainer*>(row)->first; o; o = o->next) {
    if (!shown(o)) continue;
    FormField* f = FFfield(o);
    if (!f || composeOf(o) != FFcomposeOnPage || isColumnGroup(o) || f->displayType != kFDEdit) return false;
    if (f->binding.kind != kFBTable || (f->binding.summaryOp & kFBSummaryMask) || f->group ||
        f->binding.valueType == kFTBlob)
      return false;
    if ((f->fieldFlags & kFFWordWrap) || (f->formFlags & (kFOHideOnAlternate | kFOHideOnMain))) return false;
  }
  return true;
}

// The cells of a row's copy as a written line: 0 when one of its objects writes otherwise than as a
// whole FastText's plain run.
bool takeLine(Straight& straight, FormRecord* model) {
  TFwrittenRows& w = straight.rows;
  const std::size_t firstCell = w.cells.size(), firstText = w.texts.size();
  std::int32_t count = 0;
  for (UIObject* o = static_cast<UIContainer*>(static_cast<UIObject*>(model))->first; o; o = o->next, ++count) {
    const FormFastText* t = FTobject(o);
    if (!t || FFfield(o) || o->cls->ops[kFOSlotExportRtf] != reinterpret_cast<UIOpSlot>(FTrtf) ||
        (t->state & (kFTMemo | kFTBlobOpen | kFTSegment)) ||
        ((o->objectFlags & kUIOContainer) && static_cast<UIContainer*>(o)->first)) {
      w.cells.resize(firstCell);
      w.texts.resize(firstText);
      return false;
    }
    w.cells.push_back({t->font ? t->font : 1, t->fontColour, std::uint32_t(w.texts.size())});
    if (t->text) w.texts.append(t->text);
    w.texts.push_back('\0');
  }
  w.lines.push_back({model, std::int32_t(firstCell), count});
  ++straightLines();
  return true;
}

// Whether a row's copy holds a copy of each object its part shows (one for each, a field's left
// out for a blank value makes none), so that its objects read the line of each.
bool copiesEveryObject(const UIObject* part, const UIObject* copy) {
  std::size_t shows = 0, holds = 0;
  for (const UIObject* o = static_cast<const UIContainer*>(part)->first; o; o = o->next) shows += shown(o) ? 1 : 0;
  for (const UIObject* o = static_cast<const UIContainer*>(copy)->first; o; o = o->next) ++holds;
  return shows == holds;
}

// A line of the model row read straight from the record the run stands on: each cell the text
// its object's field reads now, in the object's font and colour. False (nothing taken) when one
// of them would not show as the model's object shows its own text (the row is refilled then).
bool readLine(Straight& straight) {
  TFwrittenRows& w = straight.rows;
  UIObject* model = straight.model;
  const std::size_t firstCell = w.cells.size(), firstText = w.texts.size();
  std::int32_t count = 0;
  // The line's texts read straight as the last line's were, where all of that stands.
  std::size_t objects = 0;
  for (const UIObject* o = static_cast<UIContainer*>(model)->first; o; o = o->next) ++objects;
  straight.starts.resize(objects);
  if (objects && FFlineTextsAgain(*straight.reads, model, &w.texts, straight.starts.data(), objects) == 0) {
    std::size_t i = 0;
    for (UIObject* o = static_cast<UIContainer*>(model)->first; o; o = o->next, ++i) {
      const FormFastText* t = FTobject(o);
      w.cells.push_back({t->font ? t->font : 1, t->fontColour, straight.starts[i]});
    }
    w.lines.push_back({straight.model, std::int32_t(firstCell), std::int32_t(objects)});
    ++straightLines();
    return true;
  }
  for (UIObject* o = static_cast<UIContainer*>(model)->first; o; o = o->next, ++count) {
    const FormFastText* t = FTobject(o);
    const std::uint32_t text = std::uint32_t(w.texts.size());
    if (!t || !t->source || FFlineTextOnPage(t->source, o, model, &w.texts)) {
      w.cells.resize(firstCell);
      w.texts.resize(firstText);
      return false;
    }
    w.cells.push_back({t->font ? t->font : 1, t->fontColour, text});
    w.texts.push_back('\0');
  }
  w.lines.push_back({straight.model, std::int32_t(firstCell), count});
  ++straightLines();
  return true;
}
}  // namespace lrtablepage

const TFwrittenRows* FormTableWrittenRows(const FormTable* copy) {
  auto& all = lrtablepage::straights();
  if (all.empty()) return nullptr;
  const auto it = all.find(copy);
  return it == all.end() ? nullptr : &it->second.rows;
}

bool FormTableWritesRowsStraight(FormTable* frame) {
  using namespace lrtablepage;
  if (!frame || !straightAllowed()) return false;
  auto& all = stocks();
  const auto it = all.empty() ? all.end() : all.find(frame);
  if (it == all.end() || !it->second.open) return false;
  if (it->second.fixedLayout < 0) it->second.fixedLayout = fixedLayout(frame) ? 1 : 0;
  return it->second.fixedLayout == 1 && FMreportCallsOf().pagesOnlyWritten(shapeForm(frame));
}

void FormTableAllowRowsWrittenStraight(int allowed) { lrtablepage::straightAllowed() = allowed != 0; }
std::uint64_t FormTableLinesWrittenStraight() { return lrtablepage::straightLines(); }

namespace lrtablepage {
// What the rows of one page copy of a frame share: the column shift of each object of the row
// record (in the order placed, kept while the frame's and the copy's columns and the object's
// span stay as they were), the list of objects to place, the last row registered in the copy,
// and the rows kept from earlier pages.
class RowPlan {
 public:
  RowPlan(const FormTable* frame, FormTable* target) : frame_(frame), target_(target) {
    auto& all = stocks();
    if (all.empty()) return;
    const auto it = all.find(frame);
    if (it != all.end() && it->second.open) stock_ = &it->second;
  }
  // A row kept from an earlier page for the part, or null.
  UIObject* keptRow(const UIObject* part) {
    while (stock_ && !stock_->rows.empty()) {
      UIObject* r = stock_->rows.back();
      stock_->rows.pop_back();
      if (r->layoutFlags == part->layoutFlags) return r;
      UIOdestroy(r);
    }
    return nullptr;
  }
  bool keepsRows() const { return stock_ && !stock_->rows.empty(); }
  RowPlan(const RowPlan&) = delete;
  RowPlan& operator=(const RowPlan&) = delete;

  FormTable* target() const { return target_; }
  // The shifts are dropped when the frame or its copy has other columns than those they were
  // worked out for (columns are changed by replacing a frame's edges).
  void checkColumns() {
    if (frame_->edges == frameEdges_ && frame_->columnCount == frameCount_ && target_->edges == targetEdges_ &&
        target_->columnCount == targetCount_)
      return;
    frameEdges_ = frame_->edges, frameCount_ = frame_->columnCount;
    targetEdges_ = target_->edges, targetCount_ = target_->columnCount;
    shifts_.clear();
  }
  // The shift of the i-th object placed.
  ColumnShift shift(std::size_t i, const UIObject* o) {
    if (i >= shifts_.size()) shifts_.resize(i + 1);
    Shift& s = shifts_[i];
    if (s.object != o || s.left != o->left || s.width != o->width) {
      s.object = o;
      s.left = o->left;
      s.width = o->width;
      s.shift = columnShift(frame_, target_, o);
    }
    return s.shift;
  }
  std::vector<TFpartRest::Entry>& work() { return work_; }
  FormRecord* lastRow = nullptr;

 private:
  struct Shift {
    const UIObject* object = nullptr;
    std::int32_t left = 0, width = 0;
    ColumnShift shift;
  };
  const FormTable* frame_;
  FormTable* target_;
  const std::int32_t* frameEdges_ = nullptr;
  const std::int32_t* targetEdges_ = nullptr;
  std::uint32_t frameCount_ = 0, targetCount_ = 0;
  std::vector<Shift> shifts_;
  std::vector<TFpartRest::Entry> work_;
  RowStock* stock_ = nullptr;
};

int instantiatePart(FormTable* frame, UIObject* part, std::int32_t room, std::int32_t x, std::int32_t y,
                    const TFpartRest* pending, FormTable* target, RowPlan* plan, UIObject** out, TFpartRest** outRest,
                    bool mayRefill = true, UIObject* inPlace = nullptr);
// What a row refilled in place answers when it cannot take its record's values so.
constexpr int kNotRefilled = -1;
}  // namespace lrtablepage

std::int32_t FormTableCopyX(FormTable* frame, FormHeader* header, UIObject* copy) {
  UIObject* a = copy && copy->cls && copy->cls->key == kFMTypeHeader ? static_cast<UIObject*>(header)
                                                                     : static_cast<UIObject*>(frame);
  UIObject* b = a == static_cast<UIObject*>(header) ? static_cast<UIObject*>(frame) : static_cast<UIObject*>(header);
  LongRect ga{};
  GlobalObjectBounds(a, &ga);
  const auto scrollOf = [](UIObject* o) {
    UIManager* m = o ? static_cast<UIContainer*>(o)->manager : nullptr;
    return m ? static_cast<UIContainer*>(static_cast<UIObject*>(m))->scrollX : 0;
  };
  const std::int32_t plain = ga.left + scrollOf(a) - scrollOf(copy);
  // The common container of the two, counted in levels above A.
  int levels = 0;
  UIObject* common = nullptr;
  for (UIObject* c = a ? a->container : nullptr; c && !common; c = c->container) {
    ++levels;
    for (UIObject* d = b; d; d = d->container)
      if (d == c) {
        common = c;
        break;
      }
  }
  // A document places its objects in its own coordinates: there the plain position holds.
  const auto isDocument = [](UIObject* o) { return static_cast<UIObject*>(static_cast<UIContainer*>(o)->manager) == o; };
  if (!common || isDocument(common)) return plain;
  LongRect gc{};
  GlobalObjectBounds(common, &gc);
  const std::int32_t d = ga.left - gc.left;
  UIObject* up = copy ? copy->container : nullptr;
  for (int i = 1; i < levels && up; ++i) up = up->container;
  if (!up || isDocument(up)) return plain;
  LongRect gu{};
  GlobalObjectBounds(up, &gu);
  return gu.left + d;
}

int FormTableInstantiatePart(FormTable* frame, UIObject* part, std::int32_t room, std::int32_t x, std::int32_t y,
                             const TFpartRest* pending, FormTable* target, UIObject** out, TFpartRest** outRest) {
  return instantiatePart(frame, part, room, x, y, pending, target, nullptr, out, outRest);
}

namespace lrtablepage {
// A part's copy made: its width (a row and an attached heading span the copy's columns), its
// height, and its place in the frame copy. 0, or kTooBig when it does not fit the room.
int finishPartCopy(UIObject* part, UIObject* copy, FormTable* target, RowPlan* plan, std::int32_t room, bool cut,
                   bool isHeader, bool detachedHeader, std::int32_t usedWidth, std::int32_t usedHeight,
                   bool registers) {
  const std::uint32_t flags = part->layoutFlags;
  const bool breakable = (flags & kFOBreakable) != 0;
  const bool detachedPart = isHeader && detachedHeader;
  const Insets in = insetsOf(part);
  auto* box = static_cast<UIContainer*>(copy);
  if (target && ((flags & kFOFitWidth) || !isHeader || !detachedHeader) && !detachedPart && target->columnCount &&
      target->edges) {
    copy->width = target->edges[target->columnCount - 1];
    if (flags & kFOFitWidth) static_cast<UIContainer*>(part)->extentW = copy->width;
  } else if (detachedPart) {
    copy->width = usedWidth + in.right;
  }
  // Height.
  if (!(flags & kFOFitHeight)) {
    copy->height = cut ? room : part->height;
  } else {
    std::int32_t height = (usedHeight < kLeastUsed ? part->height : usedHeight) + in.bottom;
    if (height > room) {
      const bool shrinks = target && (static_cast<UIObject*>(target)->layoutFlags & kFOShrinkable);
      if (!shrinks && !breakable) return kTooBig;
      height = room;
    }
    copy->height = height;
  }
  box->extentW = copy->width;
  box->extentH = copy->height;
  // The copy is registered in the frame copy: the heading as its header, a row after its rows (a
  // row refilled in place is registered already).
  if (target && !detachedPart && registers) {
    if (isHeader) {
      target->header = static_cast<FormHeader*>(copy);
      static_cast<FormHeader*>(copy)->table = target;
    } else {
      auto* r = static_cast<FormRecord*>(copy);
      r->nextCopy = nullptr;
      if (!target->rowRecord) {
        target->rowRecord = r;
      } else {
        // A page's rows go on from the last one registered.
        FormRecord* last = plan && plan->lastRow ? plan->lastRow : target->rowRecord;
        while (last->nextCopy) last = last->nextCopy;
        last->nextCopy = r;
      }
      if (plan) plan->lastRow = r;
    }
  }
  return 0;
}

}  // namespace lrtablepage

namespace lrtablepage {
int instantiatePart(FormTable* frame, UIObject* part, std::int32_t room, std::int32_t x, std::int32_t y,
                    const TFpartRest* pending, FormTable* target, RowPlan* plan, UIObject** out, TFpartRest** outRest,
                    bool mayRefill, UIObject* inPlace) {
  if (plan && plan->target() != target) plan = nullptr;
  *out = nullptr;
  *outRest = nullptr;
  const bool isHeader = part->cls && part->cls->key == kFMTypeHeader;
  const bool detachedHeader = frame->header && (frame->header->headerFlags & kTHDetached);
  const bool detachedPart = isHeader && detachedHeader;
  UIObject* into = detachedPart || !target ? part->container : static_cast<UIObject*>(target);
  const bool row = !isHeader && target && part->cls && part->cls->key == kFMTypeRecord;
  // A row that starts on this page and is not cut takes a row kept from an earlier page when
  // there is one: its objects are given the values of this row's record in place.
  // A row refilled in place (a page copy's model row) stays where it stands whatever it answers.
  UIObject* copy = inPlace;
  if (inPlace && !static_cast<UIContainer*>(inPlace)->first) return kNotRefilled;
  if (!copy && row && mayRefill && plan && plan->keepsRows() && !((part->layoutFlags & kFOBreakable) && pending) &&
      ((part->layoutFlags & kFOFitHeight) || room >= part->height)) {
    copy = plan->keptRow(part);
    if (copy) {
      FOBinsertEmptyCopy(into, copy);
      if (copy->container != into) {
        UIOdestroy(copy);
        copy = nullptr;
      }
    }
  }
  UIObject* kept = copy ? static_cast<UIContainer*>(copy)->first : nullptr;
  const bool refill = kept != nullptr;
  // A row's copy is made on its own (0x4) and then put into the frame's copy, where it holds
  // nothing yet.
  const bool fromStock = copy != nullptr;
  if (!copy) copy = UIop<UIOcloneOp>(part, kSlotClone)(part, row ? 0x5 : 0x1, into);
  if (!copy) return kOutOfMemory;
  if (row && !fromStock) {
    // As a clone's own insert, the copy stands in the frame's copy whatever the binding check
    // answers.
    FOBinsertEmptyCopy(into, copy);
    if (copy->container != into) {
      UIOdestroy(copy);
      return kOutOfMemory;
    }
  }
  // A kept row whose objects do not all take this record's values as they stand goes, and the
  // row is made anew.
  const auto anew = [&] {
    if (inPlace) return kNotRefilled;
    UIOdestroy(copy);
    return instantiatePart(frame, part, room, x, y, pending, target, plan, out, outRest, false);
  };
  auto* box = static_cast<UIContainer*>(copy);
  const auto fail = [&](int rc) {
    if (inPlace) return kNotRefilled;
    UIOdestroy(copy);
    return rc;
  };
  copy->left = x;
  copy->top = y;
  copy->width = part->width;
  copy->height = part->height;
  box->extentW = static_cast<UIContainer*>(part)->extentW;
  box->extentH = static_cast<UIContainer*>(part)->extentH;
  const std::uint32_t flags = part->layoutFlags;
  const bool breakable = (flags & kFOBreakable) != 0;
  bool fitHeight = (flags & kFOFitHeight) != 0;
  bool cut = false;
  // The height the part's objects may take.
  std::int32_t h = part->height;
  if (!fitHeight) {
    if (room < part->height) {
      if (!breakable) return fail(kTooBig);
      h = room;
      cut = true;
      fitHeight = true;
      copy->layoutFlags |= kFOFitHeight;
    }
  } else {
    h = room;
  }
  const Insets in = insetsOf(part);
  h -= in.bottom;
  // The objects to place, at their places in the part (or where the last page left them); a
  // page's rows share one list.
  std::vector<TFpartRest::Entry> ownWork;
  std::vector<TFpartRest::Entry>& work = plan ? plan->work() : ownWork;
  work.clear();
  if (breakable && pending) {
    work = pending->entries;
  } else if (part->objectFlags & kUIOContainer) {
    for (UIObject* c = static_cast<UIContainer*>(part)->first; c; c = c->next)
      if (shown(c)) work.push_back({c, c->left, c->top, nullptr});
  }
  if (plan) plan->checkColumns();
  // What goes on on the next page, made when the first object does.
  std::unique_ptr<TFpartRest> rest;
  const auto keep = [&](const TFpartRest::Entry& e) {
    if (!rest) rest.reset(new (std::nothrow) TFpartRest);
    if (!rest) return false;
    rest->entries.push_back(e);
    return true;
  };
  std::int32_t usedHeight = 0, usedWidth = 0;
  for (std::size_t i = 0; i < work.size(); ++i) {
    const TFpartRest::Entry& e = work[i];
    UIObject* o = e.object;
    std::int32_t px = e.x;
    const std::int32_t py = e.y;
    // The object keeps its column: its x moves with the column's place in the page copy.
    const ColumnShift shift =
        detachedHeader ? ColumnShift{} : plan ? plan->shift(i, o) : columnShift(frame, target, o);
    px += shift.dx;
    UIObject* made = nullptr;
    void* carry = nullptr;
    int rc = 0;
    if (refill) {
      if (!kept || composeOf(o) != FFcomposeOnPage || FFrefillOnPage(o, kept, h - py, px, py, copy)) return anew();
      made = kept;
      kept = kept->next;
    } else if (FOcomposeOp compose = composeOf(o)) {
      if (detachedHeader) o->layoutFlags &= ~kFOFitWidth;
      // In a part that takes the room's height a column's group goes on the page whole or not
      // at all: laid out at the height its objects need, it does not fit when that passes the
      // room (and goes on the next page with its part).
      const bool whole = fitHeight && isColumnGroup(o);
      rc = compose(o, e.state, whole ? kWholeRoom : h - py, px, py, copy, &made, &carry);
      if (rc == 0 && whole && made && made->height > h - py) {
        releaseState(o, carry);
        carry = nullptr;
        UIOdestroy(made);
        made = nullptr;
        rc = kTooBig;
      }
    } else if (py + o->height > h) {
      rc = kTooBig;
    } else {
      // An object without a page copy of its own stands on the page as a copy of itself.
      made = UIop<UIOcloneOp>(o, kSlotClone)(o, 0x0, copy);
      if (!made) rc = kOutOfMemory;
      else made->left = px, made->top = py;
    }
    if (rc == 0 && made && made->container != copy) {
      const std::int32_t l = made->left, t = made->top;
      UICinsertChild(copy, made, 1, nullptr, 0);
      made->left = l;
      made->top = t;
    }
    if (rc == 0) {
      if (carry) {
        if (breakable) {
          if (!keep({o, made ? made->left : px, 0, carry})) {
            releaseState(o, carry);
            return fail(kOutOfMemory);
          }
        } else if (fitHeight) {
          releaseState(o, carry);
          return fail(kTooBig);
        } else {
          releaseState(o, carry);
        }
      }
      if (made) {
        if (shift.endsAtRight) {
          // A field that ended at its column's right end fills a wider column of the copy.
          const std::int32_t grew = made->width - o->width;
          if (shift.widen > grew) made->width += shift.widen - grew;
        }
        const std::int32_t below = std::max(0, part->height - in.bottom - (o->top + o->height));
        usedHeight = std::max(usedHeight, made->top + made->height + below);
        usedWidth = std::max(usedWidth, made->left + made->width);
      }
      if (!(flags & kFOFitHeight)) copy->height = cut ? h + in.bottom : part->height;
      continue;
    }
    if (carry) releaseState(o, carry);
    if (rc == kLeftOut || rc == kNotOnThisPage) continue;
    if (rc == kTooBig) {
      if (!fitHeight) continue;
      if (!breakable) return fail(kTooBig);
      // The object starts on the next page, as far below the cut as it stood.
      if (!keep({o, o->left, std::max(0, py - h), nullptr})) return fail(kOutOfMemory);
      continue;
    }
    return fail(rc);
  }
  if (refill && kept) return anew();
  if (int rc = finishPartCopy(part, copy, target, plan, room, cut, isHeader, detachedHeader, usedWidth, usedHeight,
                              !inPlace))
    return fail(rc);
  *out = copy;
  if (breakable && rest && !rest->entries.empty()) *outRest = rest.release();
  return 0;
}
}  // namespace lrtablepage

namespace lrtablepage {
// One record row of the frame for the page: the row record's copy (a table-frame row), dropped
// when it shows nothing and the row record has DeleteWhenEmpty.
int instantiateRow(FormTable* frame, std::int32_t room, std::int32_t y, const TFpartRest* pending, FormTable* target,
                   RowPlan* plan, std::int32_t row, bool keepEmpty, FormRecord** out, TFpartRest** outRest) {
  FormRecord* source = frame->rowRecord;
  UIObject* made = nullptr;
  TFpartRest* rest = nullptr;
  const int rc = instantiatePart(frame, source, room, source->left, y, pending, target, plan, &made, &rest);
  *out = nullptr;
  *outRest = nullptr;
  if (rc) return rc;
  auto* copy = static_cast<FormRecord*>(made);
  const bool empty = !holdsObjects(made);
  if (!keepEmpty && (source->recordFlags & kFRDeleteWhenEmpty) && empty) {
    unregister(target, made);
    if (plan && plan->lastRow == copy) plan->lastRow = nullptr;
    UIOdestroy(made);
    const bool carried = rest != nullptr;
    delete rest;
    return carried ? kTooBig : kNotOnThisPage;
  }
  // The copy shows its record as it stood when it was made: it reads no link any more.
  copy->recordFlags |= kFRCopy | kFRTableRow;
  copy->link = nullptr;
  copy->master = copy;
  copy->row = row;
  copy->modeBits |= kUIMNotStored;
  *out = copy;
  *outRest = rest;
  return 0;
}

// The run's record counter of its master's record (0: none).
std::uint32_t masterRecordOf(objsvc::ReportRun* run) { return run && run->master() ? run->master()->counter() : 0; }

// Whether the summaries follow a table's records on this page: on a page composed for the first
// time (one composed again from its cached start shows what was counted then), while the run
// stands on the master's record the table began with (having left it, the run counted the
// rest of the table's records).
bool keepsSummaries(objsvc::ReportRun* run, const TFcarry* carry) {
  if (!run || run->currentPage() != run->pageCount() - 1) return false;
  return !carry || carry->masterRecord == masterRecordOf(run);
}

// Whether a table going on from a master's record the run has left adds the records it shows
// to the summaries of the page, on a page composed for the first time.
bool keepsPageSummaries(objsvc::ReportRun* run, const TFcarry* carry) {
  if (!run || !carry || run->currentPage() != run->pageCount() - 1) return false;
  return carry->masterRecord != masterRecordOf(run);
}

// The records of a detail that its height-limited frame does not show are passed over with the
// clipping warning, their summaries counted when the page keeps them.
int skipRest(UIManager* design, objsvc::ReportRun* run, TableLink* link, bool consumed, bool sums) {
  if (sums) return RMskipClippedRecords(design, run, link, consumed);
  if (!FMreportCallsOf().printError(design, 0, 0, kClippingText)) return kCancelled;
  for (;;) {
    const int rc = run->recNext(link);
    if (rc) return rc == ZQE_EOF ? 0 : rc;
  }
}

// The detail's source stands on its master's records again, and on the record the table goes on
// with: the master's cursor is put on the master's record of the table for the time it takes.
// With `ranged` the source's range was just set for its master's current record: when that is
// still the table's, the range stands as it is.
int resume(TableLink* link, const TFcarry* carry, bool ranged) {
  TableLink* master = link->master;
  const std::vector<BYTE> masterNow = markOf(master);
  if (ranged && master && master->cursor && !masterNow.empty() && masterNow == carry->masterMark &&
      !carry->nextMark.empty()) {
    const int rc = ZqeSetToBookMark(link->cursor, carry->nextMark.data());
    return rc ? rc : ZqeGetRecord(link->cursor, 0, link->recordBuffer, nullptr);
  }
  if (master && master->cursor && !carry->masterMark.empty()) ZqeSetToBookMark(master->cursor, carry->masterMark.data());
  int rc = FMsetRangeCursor(link);
  if (!rc && !carry->nextMark.empty()) {
    rc = ZqeSetToBookMark(link->cursor, carry->nextMark.data());
    if (!rc) rc = ZqeGetRecord(link->cursor, 0, link->recordBuffer, nullptr);
  }
  if (master && master->cursor) {
    if (!masterNow.empty()) ZqeSetToBookMark(master->cursor, masterNow.data());
    else ZqeSetToEnd(master->cursor);
  }
  return rc;
}
}  // namespace lrtablepage

namespace lrtablepage {
// One page's copy of a table frame being composed: what the frame's design and the run give it,
// the copy, and where its rows stand. Each step answers 0 to go on, else the composition's answer
// (the copy destroyed).
struct FrameCompose {
  FrameCompose(UIObject* frame, const TFcarry* pending, std::int32_t room);
  int fail(int rc) {
    UIOdestroy(copyObj);
    return rc;
  }
  // The page copy: the frame without its parts, which are laid out into it below.
  int makeCopy(std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target);
  int placeHeading();
  // The source brought to the first row's record; a frame with no records and no heading is left
  // off the page.
  int startRows();
  // The rows placed, a record each, until the room or the allowed rows are used.
  int placeRows();
  void findMore();
  int sizeCopy();
  // What becomes of the records not placed: passed over, left out, or carried to the next page.
  int settle(void** outCarry);
  // The copy's height from what its rows used.
  void fitHeight();

  UIObject* o;
  FormTable* t;
  FormRecord* row;
  const TFcarry* carry;
  bool continued;
  UIManager* design;
  objsvc::ReportRun* run;
  TableLink* link;
  bool detail = false;
  objsvc::RecordSource* source = nullptr;
  // The link whose cursor the run reads for the table.
  TableLink* read = nullptr;
  FormHeader* header;
  bool attached = false, heading = false;
  bool all = false;  // IncludeAllData
  std::int32_t placedBefore = 0;
  std::int32_t limit = 0;
  bool clipped = false;
  std::int32_t allowed = INT_MAX;
  UIObject* copyObj = nullptr;
  FormTable* c = nullptr;
  UIContainer* cbox = nullptr;
  Insets in{};
  // The room of the copy, in its own coordinates.
  std::int32_t local = 0;
  bool fills = false;
  std::int32_t at = 0;
  bool atEnd = false, noData = false, splitGoesOn = false;
  int position = -1;
  bool sums = false, pageSums = false;
  bool consumed = false;  // the source's current record was taken on this page
  std::int32_t placed = 0;
  TFpartRest* split = nullptr;
  std::vector<BYTE> nextMark;
  bool more = false;
  // The lines of a copy whose rows are written straight, or null.
  Straight* straight = nullptr;
};

FrameCompose::FrameCompose(UIObject* frame, const TFcarry* pending, std::int32_t room)
    : o(frame), t(asTable(frame)), row(t->rowRecord), carry(pending), continued(pending != nullptr),
      design(shapeForm(frame)), run(runOf(frame)), link(row->link), header(t->header) {
  while (link && link->source) link = link->source;
  detail = !link || !rcIsRootLink(o, link);
  source = run && link ? run->source(link) : nullptr;
  read = source ? source->link() : link;
  attached = header && !(header->headerFlags & kTHDetached);
  heading = attached && (!continued || (header->headerFlags & kTHRepeat));
  all = (o->layoutFlags & kFOFitHeight) != 0;
  placedBefore = carry ? carry->rows : 0;
  limit = room;
  if (!all) {
    if (detail) {
      const std::int32_t space = o->height - (carry ? carry->consumed : 0) + (continued && heading ? header->height : 0);
      if (space < limit) limit = std::max(0, space), clipped = true;
    }
    allowed = std::max(1, FormTableRowCount(t, 1)) - placedBefore;
  }
}

int FrameCompose::makeCopy(std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target) {
  copyObj = UIop<UIOcloneOp>(o, kSlotClone)(o, 0x3, target);
  if (!copyObj) return kOutOfMemory;
  c = asTable(copyObj);
  cbox = static_cast<UIContainer*>(copyObj);
  // The copy's rows are kept for the next page's when it goes, while the frame keeps rows.
  if (!stocks().empty()) {
    const auto kept = stocks().find(t);
    if (kept != stocks().end() && kept->second.open) pageCopies()[c] = t;
  }
  // Composed only to be written, rows of a fixed layout are lines of the copy, each read from its
  // record into cells of one model row (a copy made where a gone one stood begins without lines).
  if (!straights().empty()) straights().erase(c);
  if (FormTableWritesRowsStraight(t)) straight = &straights()[c];
  c->frameState |= kTFBuildingRows;
  c->frameState &= ~(kTFContinues | kTFGoesOn);
  cbox->scrollFlags &= ~(kUICBarShownH | kUICBarShownV);
  cbox->scrollX = cbox->scrollY = 0;
  c->header = attached ? nullptr : header;
  c->rowRecord = nullptr;
  in = insetsOf(o);
  // A continuation starts at the band's top: its top border stands above it.
  copyObj->left = x;
  copyObj->top = continued ? y - in.top : y;
  // The room of the copy, in its own coordinates.
  local = limit + (continued ? in.top : 0);
  if (target && !(target->layoutFlags & kFOFitWidth) && o->width > target->width - x && target->width > x) {
    copyObj->width = target->width - x;
    if (!FMreportCallsOf().printError(design, 0, 1, kClippingText)) return fail(kCancelled);
  }
  // In a target that keeps its height, a frame whose room reaches the target's end takes that
  // room as its height (with IncludeAllData, only when its rows need it all).
  fills = clipped;
  if (target && !(target->layoutFlags & kFOFitHeight) && y + room >= target->height - insetsOf(target).bottom)
    fills = true;
  return 0;
}

int FrameCompose::placeHeading() {
  at = in.top;
  if (heading) {
    UIObject* made = nullptr;
    TFpartRest* rest = nullptr;
    const std::int32_t top = continued ? in.top : header->top;
    const int rc = FormTableInstantiatePart(t, header, std::min(header->height, local - top), header->left, top, nullptr,
                                            c, &made, &rest);
    delete rest;
    if (rc) return fail(rc == kTooBig && clipped ? kNotOnThisPage : rc);
    at = made->top + made->height + std::max(0, row->top - (header->top + header->height));
  } else {
    at = in.top + (continued ? 0 : kTFGap);
  }
  if (continued) c->frameState |= kTFContinues;
  return 0;
}

int FrameCompose::startRows() {
  splitGoesOn = carry && carry->rowRest;
  if (detail) {
    int rc = source ? 0 : 33026;
    if (!rc) rc = run->recFirst(link);
    // The run's first record of a linked detail sets its range for the master's current record.
    const bool ranged = source && source->masterSource() && source->masterSource()->link() == read->master &&
                        (read->openState & TLS_LINKED);
    if (!rc && continued) rc = resume(read, carry, ranged);
    if (rc) atEnd = noData = true;
  }
  if (noData && !continued) {
    if (!heading || (t->frameState & kTFDeleteWhenEmpty)) return fail(kNotOnThisPage);
  }
  if (run) run->rememberPosition(&position);
  sums = detail && source && keepsSummaries(run, carry);
  pageSums = detail && source && keepsPageSummaries(run, carry);
  return 0;
}

int FrameCompose::placeRows() {
  const std::uint32_t savedFlags = row->recordFlags;
  const TFpartRest* rowPending = splitGoesOn ? carry->rowRest.get() : nullptr;
  const Insets rowIn = insetsOf(row);
  const std::int32_t minRow = std::max(1, row->height - rowIn.top - rowIn.bottom);
  const std::int32_t bottomRoom = local - in.bottom;
  RowPlan plan(t, c);
  // Over the report's master table the run stands on the last record placed on the page before
  // (or the split one): the table goes on with the next.
  bool first = detail || !continued || splitGoesOn;
  int failed = 0;
  while (!noData && bottomRoom - at >= minRow && (all ? !atEnd : placed < allowed)) {
    if (!first) {
      const int rc = detail ? (source ? run->recNext(link) : ZQE_EOF) : (run ? run->recNext() : ZQE_EOF);
      if (rc == ZQE_EOF) {
        atEnd = true;
        break;
      }
      if (rc) {
        failed = rc;
        break;
      }
      consumed = false;
    }
    first = false;
    const bool continuesSplit = rowPending != nullptr;
    FormRecord* made = nullptr;
    TFpartRest* rest = nullptr;
    // The first row holds where the run stood before the rows (its position + 1).
    const std::int32_t mark = placed == 0 && position >= 0 ? position + 1 : 0;
    int rc = kNotRefilled;
    // A line written straight is read from its record into cells of the page's model row, with
    // room for the model whole; else it takes its record's values into the model where it stands,
    // when the row fits as a whole; the first that does neither ends the model's lines on the page.
    bool lineRead = false;
    const bool fitsWhole = (row->layoutFlags & kFOFitHeight) || bottomRoom - at >= row->height;
    if (straight && straight->model && !rowPending && fitsWhole) {
      if (bottomRoom - at >= straight->lineRoom && readLine(*straight)) {
        lineRead = true;
        rc = 0;
      } else {
        UIObject* refilled = nullptr;
        rc = instantiatePart(t, row, bottomRoom - at, row->left, at, nullptr, c, &plan, &refilled, &rest, true,
                             straight->model);
        straight->laidOut(row, bottomRoom - at);
        if (rc != 0 || rest || !takeLine(*straight, straight->model)) {
          delete rest;
          rest = nullptr;
          straight->model = nullptr;
          straight->retired = true;
          rc = kNotRefilled;
        }
      }
      if (rc == 0) made = straight->model;
    }
    if (rc == kNotRefilled) {
      rc = instantiateRow(t, bottomRoom - at, at, rowPending, c, &plan, mark, false, &made, &rest);
      if (rc == 0 && straight) {
        // The page's first row whole becomes its model when its objects write as lines.
        if (!straight->model && !straight->retired && !rest && !rowPending && copiesEveryObject(row, made) &&
            takeLine(*straight, made)) {
          straight->model = made;
          straight->keepFirst(made);
          straight->laidOut(row, bottomRoom - at);
        } else {
          straight->rows.lines.push_back({made, -1, 0});
        }
      }
    }
    rowPending = nullptr;
    if (rc == kTooBig) {
      // The record goes on the next page.
      nextMark = markOf(read);
      if (placed > 0 && run && source) run->recPrev(link), consumed = true;
      break;
    }
    if (rc && rc != kNotOnThisPage) {
      failed = rc;
      break;
    }
    consumed = true;
    // The record's summaries follow it; a row split at the page before was counted there.
    if (sums && !continuesSplit) run->aggregate(link);
    else if (pageSums && !continuesSplit) run->aggregateShown(link);
    if (rc == kNotOnThisPage) continue;
    ++placed;
    // A line read straight stands below the one before, as high as its model.
    at = lineRead ? at + made->height : made->top + made->height;
    if (rest) {
      split = rest;
      nextMark = markOf(read);
      break;
    }
  }
  row->recordFlags = savedFlags;
  if (straight) straight->restoreFirst();
  if (failed) {
    if (run && position >= 0) run->gotoPosition(position);
    return fail(failed);
  }
  if (run && !FMreportCallsOf().checkForCancel(design)) {
    delete split;
    return fail(kCancelled);
  }
  return 0;
}

void FrameCompose::findMore() {
  // More records after the last one placed?
  more = split != nullptr;
  if (!more && !atEnd && !noData) {
    if (!nextMark.empty()) {
      more = true;
    } else if (detail && source) {
      const int rc = run->recNext(link);
      if (rc == 0) {
        more = true;
        nextMark = markOf(read);
        run->recPrev(link);
      }
    }
    // A frame over the master leaves the master's next record to the record band's walk.
  }
}

int FrameCompose::sizeCopy() {
  if (o->layoutFlags & kFOFitWidth) {
    std::int32_t widest = c->header && attached ? static_cast<UIObject*>(c->header)->width : 0;
    if (c->rowRecord) widest = std::max(widest, static_cast<UIObject*>(c->rowRecord)->width);
    if (widest > 0) copyObj->width = std::max(copyObj->width, widest + in.left + in.right);
  } else {
    FMdesignCallsOf().computeExtent(copyObj);
    // The extent reaches a twip past the objects.
    if (cbox->extentW > copyObj->width + 1 && !FMreportCallsOf().printError(design, 0, 1, kClippingText)) {
      delete split;
      return fail(kCancelled);
    }
  }
  return 0;
}

int FrameCompose::settle(void** outCarry) {
  const bool empty = placed == 0;
  if (!more) {
    if (empty && (!heading || (t->frameState & kTFDeleteWhenEmpty))) return fail(kNotOnThisPage);
  } else if (clipped && detail && source) {
    // The frame's height shows no more of its table: the rest of its records are passed over.
    delete split;
    split = nullptr;
    if (const int rc = skipRest(design, run, link, consumed, sums)) return fail(rc);
    if (empty) return fail(kNotOnThisPage);
    more = false;
  } else if (clipped || (!all && placed >= allowed)) {
    // The frame shows no more of its table: the rest is left out.
    delete split;
    split = nullptr;
    if (!FMreportCallsOf().printError(design, 0, 1, kClippingText)) return fail(kCancelled);
    if (empty) return fail(kNotOnThisPage);
    more = false;
  } else if ((o->layoutFlags & kFOBreakable) && placed > 0) {
    auto* next = new (std::nothrow) TFcarry;
    if (!next) {
      delete split;
      return fail(kOutOfMemory);
    }
    next->consumed = (carry ? carry->consumed : 0) + (at - in.top);
    next->x = copyObj->left;
    next->rowRest.reset(split);
    next->rows = placedBefore + placed;
    next->masterMark = detail ? (carry ? carry->masterMark : markOf(read ? read->master : nullptr)) : std::vector<BYTE>{};
    next->nextMark = std::move(nextMark);
    next->masterRecord = carry ? carry->masterRecord : masterRecordOf(run);
    // The records still to come are counted on the pages that show them.
    if (sums) run->goesOn(link);
    *outCarry = next;
    c->frameState |= kTFGoesOn;
  } else {
    delete split;
    if (run && position >= 0) run->gotoPosition(position);
    return fail(!continued || all ? kTooBig : kNotOnThisPage);
  }
  return 0;
}

void FrameCompose::fitHeight() {
  // Height: what the rows used, with the gap and the bottom inset below them; a frame whose
  // height limits its table keeps the limit.
  const std::int32_t used = at + kTFGap + in.bottom;
  const bool keepsLimit = fills && !(all && used < local);
  copyObj->height = std::max(0, keepsLimit ? local : std::min(used, local));
  cbox->extentH = copyObj->height;
  c->frameState &= ~kTFBuildingRows;
}
}  // namespace lrtablepage

int FormTableCompose(UIObject* o, void* pending, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target,
                     UIObject** out, void** outCarry) {
  *out = nullptr;
  *outCarry = nullptr;
  if (!asTable(o)->rowRecord) return kUndefinedTables;
  if (FMreportCallsOf().canInstantiate(o, target, room) == kLeftOut) return kLeftOut;
  FrameCompose frame(o, static_cast<const TFcarry*>(pending), room);
  const KeptNames kept(frame.design);
  if (int rc = frame.makeCopy(room, x, y, target)) return rc;
  if (int rc = frame.placeHeading()) return rc;
  if (int rc = frame.startRows()) return rc;
  if (int rc = frame.placeRows()) return rc;
  frame.findMore();
  if (int rc = frame.sizeCopy()) return rc;
  if (int rc = frame.settle(outCarry)) return rc;
  frame.fitHeight();
  *out = frame.copyObj;
  return 0;
}

void FormTableFreeCarry(UIObject*, void* carry) { delete static_cast<TFcarry*>(carry); }

void* FormTableCopyCarry(UIObject*, void* carry) {
  const auto* from = static_cast<const TFcarry*>(carry);
  if (!from) return nullptr;
  auto* copy = new (std::nothrow) TFcarry;
  if (!copy) return nullptr;
  copy->consumed = from->consumed;
  copy->x = from->x;
  copy->rows = from->rows;
  copy->masterMark = from->masterMark;
  copy->nextMark = from->nextMark;
  copy->masterRecord = from->masterRecord;
  if (from->rowRest) {
    copy->rowRest = from->rowRest->duplicate();
    if (!copy->rowRest) {
      delete copy;
      return nullptr;
    }
  }
  return copy;
}

int FormHeaderCompose(UIObject* o, void*, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target,
                      UIObject** out, void** outCarry) {
  *out = nullptr;
  *outCarry = nullptr;
  auto* h = static_cast<FormHeader*>(o);
  // An attached heading is laid out by its frame; a detached one stands in the band by itself.
  if (!(h->headerFlags & kTHDetached) || !h->table) return kLeftOut;
  if (FMreportCallsOf().canInstantiate(o, target, room) == kLeftOut) return kLeftOut;
  UIObject* made = nullptr;
  TFpartRest* rest = nullptr;
  const int rc = FormTableInstantiatePart(h->table, o, room, x, y, nullptr, nullptr, &made, &rest);
  delete rest;
  if (rc) return rc;
  if (made->container != target) {
    UICinsertChild(target, made, 1, nullptr, 0);
    made->left = x;
    made->top = y;
  }
  static_cast<FormHeader*>(made)->table = nullptr;
  *out = made;
  return 0;
}

bool FormTableIsColumnGroup(const UIObject* o) { return isColumnGroup(o); }

namespace lrtablepage {
// The objects of a part standing in each column of the frame, two or more of them bound into a
// group of the run at the place of the column's first object.
int groupPart(FormTable* frame, UIObject* part, UIManager* design) {
  for (std::uint32_t k = 1; k <= frame->columnCount; ++k) {
    std::vector<UIObject*> column;
    for (UIObject* c = static_cast<UIContainer*>(part)->first; c; c = c->next)
      if (!FormTableIsColumnGroup(c) && FormTableColumnForSpan(frame, c->left, c->left + c->width) == k) column.push_back(c);
    if (column.size() < 2) continue;
    LongRect u{column[0]->left, column[0]->top, column[0]->left + column[0]->width, column[0]->top + column[0]->height};
    for (const UIObject* c : column) {
      u.left = std::min(u.left, c->left);
      u.top = std::min(u.top, c->top);
      u.right = std::max(u.right, c->left + c->width);
      u.bottom = std::max(u.bottom, c->top + c->height);
    }
    UIObject* group = FMcreateObjectOfClass(design, FMclassByName("Group"));
    if (!group) return kOutOfMemory;
    static_cast<FormObj*>(group)->formFlags |= kColumnGroup;
    group->left = u.left;
    group->top = u.top;
    group->width = u.right - u.left;
    group->height = u.bottom - u.top;
    UICinsertChild(part, group, 1, column[0], 0);
    for (UIObject* c : column) {
      UICinsertChild(part, c, 0, nullptr, 0);
      c->left -= u.left;
      c->top -= u.top;
      UICinsertChild(group, c, 1, nullptr, 0);
    }
  }
  return 0;
}

// Each group of the run in a part gives its objects back to the part, in their order and at
// their places, and goes.
void dissolvePart(UIObject* part) {
  for (UIObject* c = static_cast<UIContainer*>(part)->first; c;) {
    UIObject* next = c->next;
    if (FormTableIsColumnGroup(c)) {
      while (UIObject* o = static_cast<UIContainer*>(c)->first) {
        UICinsertChild(c, o, 0, nullptr, 0);
        o->left += c->left;
        o->top += c->top;
        UICinsertChild(part, o, 1, c, 0);
      }
      UICremoveObject(part, c);
      UIOdestroy(c);
    }
    c = next;
  }
}
}  // namespace lrtablepage

void FormTableLetGoRows(FormTable* t) {
  if (!straights().empty()) straights().erase(t);
  auto& copies = pageCopies();
  const auto copy = copies.empty() ? copies.end() : copies.find(t);
  if (copy == copies.end()) {
    if (!stocks().empty()) dropStock(t);
    return;
  }
  const FormTable* frame = copy->second;
  copies.erase(copy);
  const auto kept = stocks().find(frame);
  UIManager* m = static_cast<UIContainer*>(static_cast<UIObject*>(t))->manager;
  if (kept == stocks().end() || !kept->second.open || !m || (m->managerFlags & kUIMgrDestroyed)) return;
  std::vector<UIObject*>& rows = kept->second.rows;
  for (FormRecord** at = &t->rowRecord; *at;) {
    FormRecord* r = *at;
    if (rows.size() >= kKeptRows || !keepable(t, r)) {
      at = &r->nextCopy;
      continue;
    }
    *at = r->nextCopy;
    r->nextCopy = nullptr;
    UICremoveObject(t, r);
    rows.push_back(r);
  }
}

int FormTableGroupColumns(FormTable* frame, int on) {
  // A run keeps the rows of its pages from its start to its end.
  if (frame) {
    dropStock(frame);
    if (on) stocks()[frame].open = true;
  }
  UIManager* design = frame ? shapeForm(frame) : nullptr;
  FormMgr* f = FMrecord(design);
  if (!f) return 0;
  UIObject* parts[] = {frame->rowRecord, frame->header};
  // The objects keep their names (and the groups have none): they are found by them as before.
  const KeptNames kept(design);
  if (on) {
    for (UIObject* part : parts)
      if (part)
        if (int rc = groupPart(frame, part, design)) return rc;
    return 0;
  }
  // The objects go back with the document's band-label flag held on.
  const std::uint32_t labels = f->documentFlags & kFMDocBandLabels;
  f->documentFlags |= kFMDocBandLabels;
  for (UIObject* part : parts)
    if (part) dissolvePart(part);
  f->documentFlags = (f->documentFlags & ~kFMDocBandLabels) | labels;
  return 0;
}

void FMsetupTableFramePageOps(UIClassInfo* c) {
  c->ops[kFOSlotCompose] = reinterpret_cast<UIOpSlot>(FormTableCompose);
  c->ops[kFOSlotFreeContinuation] = reinterpret_cast<UIOpSlot>(FormTableFreeCarry);
  c->ops[kFOSlotCopyContinuation] = reinterpret_cast<UIOpSlot>(FormTableCopyCarry);
}
void FMsetupHeaderPageOps(UIClassInfo* c) { c->ops[kFOSlotCompose] = reinterpret_cast<UIOpSlot>(FormHeaderCompose); }
}  // namespace layoutrt
