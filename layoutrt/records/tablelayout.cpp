// The TableFrame's layout builder: the objects inside a frame in step with its columns, the
// heading labels and the row record's fields built from a table's fields, or an empty frame's
// sample columns; unbinding; the bindings a link's objects hold.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>
#include "coresvc/drawprim.h"
#include "coresvc/tablelink.h"
#include "layoutrt/field.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "designcalls.h"
#include "kelrun/ui/events.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"
#include "dataint.h"
#include "layoutrt/data.h"
#include "recordsint.h"
#include "shapeops.h"
#include "tableframepage.h"

namespace layoutrt {
namespace lrtable {
// Twips. Labels start 75 below the heading row's top and keep 75 free beneath, which is where the
// 150 added to label heights further down comes from. The first row height is only provisional:
// the first field put in the row replaces it through fitRowTo.
constexpr std::int32_t kLabelTop = 75, kFirstRowHeight = 100, kBoundHeadingBand = 250, kEmptyColumnWidth = 1440;
// Null when the frame stands in no form; the builders below can create no objects then.
UIManager* documentOf(FormTable* t) { return formOf(t) ? shapeForm(t) : nullptr; }
// The heading row and row record of a frame that has none, the frame referring to them.
int makeParts(FormTable* t, UIManager* d, std::int32_t headerHeight) {
  // Both parts are created before either is inserted, so running out of memory leaves the frame as
  // it was. The frame's own height is not changed here.
  UIObject* h = FMcreateObjectOfClass(d, FindUIClassInfo("Header"));
  UIObject* r = h ? FMcreateObjectOfClass(d, FindUIClassInfo("Record")) : nullptr;
  if (!h || !r) {
    if (h) UIOdestroy(h);
    return kFMOutOfMemory;
  }
  auto* header = static_cast<FormHeader*>(h);
  header->left = header->top = 0;
  header->width = t->width;
  header->height = headerHeight;
  header->headerFlags &= ~kTHDetached;
  header->formFlags = (header->formFlags & ~(kFOAutoEmbed | kFORemovable)) | kFONotCopyable;
  // Being a child of the frame is also what lets the header use its table pointer: the header's
  // code accepts that pointer only when the frame is its container or stands beside it.
  UICinsertChild(t, header, 1, nullptr, 0);
  auto* row = static_cast<FormRecord*>(r);
  row->recordFlags |= kFRTableRow;
  row->left = 0;
  row->top = headerHeight;
  row->width = t->width;
  row->height = kFirstRowHeight;
  row->layoutFlags |= kFOFitWidth | kFOFitHeight;
  row->formFlags = (row->formFlags & ~(kFODesignFrame | kFORemovable)) | kFONotCopyable;
  row->frame.thickness = std::int16_t(FMgetDefaultThickness(d));
  row->frame.style = 0;
  UICinsertChild(t, row, 1, nullptr, 0);
  t->header = header;
  header->table = t;
  t->rowRecord = row;
  return 0;
}
// The characters a new field of the binding is made wide for: an alpha field's length, else 10.
int bindingCharacters(const FieldBinding& b) {
  // The kind, link and field number are tested before the link is asked about the field, so an
  // unbound field falls through to 10. An alpha field of length 0 still counts as one character.
  if (b.kind == kFBTable && b.tableLink && b.fieldNumber && FMfieldType(b.tableLink, b.fieldNumber) == kFTAlpha)
    return std::max<int>(1, FMfieldLength(b.tableLink, b.fieldNumber));
  return 10;
}
// The row record grows (the first column sets its height) to hold a field of the height.
void fitRowTo(FormTable* t, std::int32_t fieldHeight, bool first) {
  FormRecord* row = t->rowRecord;
  // The frame's height changes by the same amount as the row's. With the row at its provisional
  // 100, a first field 240 high gives 260 and a frame 160 higher; a first field 60 high gives 80
  // and a frame 20 lower. Later fields can only raise the row.
  const std::int32_t want = fieldHeight + 20;
  if (first || row->height < want) {
    const std::int32_t dy = want - row->height;
    row->height = want;
    t->height += dy;
  }
}
}  // namespace lrtable
}  // namespace layoutrt

using namespace layoutrt;

// Only the pointer is kept, so the table of calls must live as long as headings are asked about.
// Without one no label counts as generated, and unbinding a frame then leaves all heading texts
// alone.
void FMsetHeadingLabelCalls(const FMheadingLabelCalls* calls) { lrtable::headingCalls() = calls; }
int FMisGeneratedHeading(const UIObject* text) {
  const FMheadingLabelCalls* c = lrtable::headingCalls();
  return text && c && c->generated ? c->generated(text) : 0;
}

// The size a new field wants: room for its binding's characters in its font, plus its frame. The
// field must have its font and binding before the call. Without a document a fixed 1440 by 240
// stands in for the estimate.
void FormTableFieldExtent(FormTable* frame, FormField* field, LongPoint* size) {
  UIManager* d = lrtable::documentOf(frame);
  *size = d ? FMdesignCallsOf().estimateFieldSize(d, int(field->font), lrtable::bindingCharacters(field->binding)) : LongPoint{1440, 240};
  // Enlarged by the field's frame insets.
  LongRect inner{0, 0, 10000, 10000};
  // A large square is passed through the field's inner-rectangle operation and the loss on each
  // side is measured: an inner rectangle from 15 to 9985 adds 15 + 15 = 30 to that dimension.
  UIop<UICinnerRectOp>(field, kSlotInnerRect)(field, &inner);
  size->x += inner.left + (10000 - inner.right);
  size->y += inner.top + (10000 - inner.bottom);
}

// Links are compared by pointer and unbound fields never match. A null record simply holds no
// field.
int FormTableFindField(FormRecord* record, TableLink* link, std::uint16_t fieldNumber) {
  for (UIObject* c = record ? record->first : nullptr; c; c = c->next)
    if (FFisField(c)) {
      const FieldBinding& b = FFfield(c)->binding;
      if (b.kind == kFBTable && b.tableLink == link && b.fieldNumber == fieldNumber) return 1;
    }
  return 0;
}

// Adds one field to the row and, when there is a header, its label above. Label and field start at
// x, and the column ends at x + band + width; that edge is returned, also in *edge, and is the x
// for the next column. The frame's edge list is not touched: the caller gathers the edges and sets
// them. Returns -1 on failure, which always comes before anything is inserted, so the frame is
// then unchanged.
std::int32_t FormTableAddColumn(const FieldBinding* binding, FormTable* frame, std::int32_t* edge, std::int32_t x) {
  UIManager* d = lrtable::documentOf(frame);
  FormRecord* row = frame->rowRecord;
  if (!d || !row || !binding) return -1;
  FormField* f = FFfield(FMcreateObjectOfClass(d, FMclassByName("Field")));
  if (!f) return -1;
  FFsetDisplayType(f, kFDEdit);
  if (FFdefineField(f, binding)) {
    UIOdestroy(f);
    return -1;
  }
  LongPoint extent{};
  FormTableFieldExtent(frame, f, &extent);
  std::int32_t w = extent.x;
  FormHeader* h = frame->header;
  UIObject* label = nullptr;
  if (h) {
    char name[300] = {};
    if (binding->kind == kFBTable && binding->tableLink) FMfieldName(binding->tableLink, binding->fieldNumber, name);
    if (!name[0]) lrtable::unboundHeading(name, sizeof name);
    // Made one twip square so that the text grows it; the width and height read from it below are
    // what the heading needs.
    label = lrtable::newLabel(d, name, LongRect{x, lrtable::kLabelTop, x + 1, lrtable::kLabelTop + 1});
    if (!label) {
      UIOdestroy(f);
      return -1;
    }
    UICinsertChild(h, label, 1, nullptr, 0);
    label->modeBits &= ~std::uint32_t(0x4);
    // The heading row is as high as its tallest label.
    if (h->height < label->height + 150) {
      // A label 240 high in a heading row of 250 makes the row 390: everything else in the frame
      // moves down by 140 and the frame grows by 140, so the row record stays directly under the
      // heading.
      const std::int32_t dy = label->height + 150 - h->height;
      h->height += dy;
      for (UIObject* c = frame->first; c; c = c->next)
        if (c != h) c->top += dy;
      frame->height += dy;
    }
    // The wider of field and heading decides for both: a 900 wide field under a 1200 wide heading
    // becomes 1200 wide.
    w = std::max(w, label->width);
  }
  // Must run before the field is inserted, since an empty row is how the first column is
  // recognised, and before the field takes its height from the row: a 240 high field makes the row
  // 260 and is itself set to 259.
  lrtable::fitRowTo(frame, extent.y, row->first == nullptr);
  const std::int32_t next = x + kTFColumnBand + w;
  if (row->width < next) row->width = next + 1;
  if (label) {
    label->left = x;
    label->top = lrtable::kLabelTop;
    label->width = w;
    label->height = h->height - 150;
  }
  f->left = x;
  f->top = 0;
  f->width = w;
  f->height = row->height - 1;
  f->layoutFlags &= ~kFOFitWidth;
  UICinsertChild(row, f, 1, nullptr, 0);
  f->dataOwner = row;
  *edge = next;
  return next;
}

// Fills a frame that has no parts yet with equal sample columns, each an unbound field under a
// sample heading. When creating the columns, parts or objects fails, the frame itself is
// destroyed, so the caller must not use it after kFMOutOfMemory.
int FormTableBuildEmpty(FormTable* frame) {
  UIManager* d = lrtable::documentOf(frame);
  if (!frame || !d) return kRCCannotAccess;
  char text[300] = {};
  lrtable::unboundHeading(text, sizeof text);
  // A throwaway label, inserted nowhere, that measures the sample heading before the columns are
  // laid out.
  UIObject* sample = lrtable::newLabel(d, text, LongRect{0, 0, 1, 100});
  if (!sample) {
    UIOdestroy(frame);
    return kFMOutOfMemory;
  }
  const std::int32_t column = std::max(lrtable::kEmptyColumnWidth, sample->width + kTFColumnBand);
  const std::int32_t labelHeight = std::max(100, sample->height);
  UIOdestroy(sample);
  const std::int32_t headerHeight = labelHeight + 150;
  LongRect inner{0, 0, frame->width, frame->height};
  UIop<UICinnerRectOp>(frame, kSlotInnerRect)(frame, &inner);
  // As many whole columns as the frame's width holds, at least one. A frame 5000 wide with 1440
  // wide columns gets three: the first two edges stand at band + 1440 and band + 2880, and the
  // last at the full inner width, taking what is left over.
  const std::uint32_t n = std::uint32_t(std::max(1, frame->width / column));
  std::vector<std::int32_t> e(n);
  for (std::uint32_t k = 1; k < n; ++k) e[k - 1] = kTFColumnBand + std::int32_t(k) * column;
  e[n - 1] = inner.right - inner.left;
  if (lrtable::setColumns(frame, e, {}) || lrtable::makeParts(frame, d, headerHeight)) {
    UIOdestroy(frame);
    return kFMOutOfMemory;
  }
  std::int32_t x = kTFColumnBand;
  for (std::uint32_t k = 0; k < n; ++k) {
    // The reverse of the sum in FormTableAddColumn: the edges are already fixed here, so the width
    // is what remains between x and the band before the column's edge.
    const std::int32_t w = e[k] - x - kTFColumnBand;
    // 100 high at first: the text grows it to the sample's height.
    UIObject* l = lrtable::newLabel(d, text, LongRect{x, lrtable::kLabelTop, x + w, lrtable::kLabelTop + 100});
    FormField* f = l ? FFfield(FMcreateObjectOfClass(d, FMclassByName("Field"))) : nullptr;
    if (!f) {
      if (l) UIOdestroy(l);
      UIOdestroy(frame);
      return kFMOutOfMemory;
    }
    UICinsertChild(frame->header, l, 1, nullptr, 0);
    l->modeBits &= ~std::uint32_t(0x4);
    FFsetDisplayType(f, kFDEdit);
    LongPoint extent{};
    FormTableFieldExtent(frame, f, &extent);
    lrtable::fitRowTo(frame, extent.y, frame->rowRecord->first == nullptr);
    f->left = x;
    f->top = 0;
    f->width = w;
    f->height = extent.y;
    UICinsertChild(frame->rowRecord, f, 1, nullptr, 0);
    x = e[k];
  }
  return 0;
}

// Takes the table away from the frame but keeps its columns. Does nothing when the row has no
// link, so a second call is harmless to the labels and sends no notices.
void FormTableUnbind(FormTable* frame) {
  FormRecord* row = frame ? frame->rowRecord : nullptr;
  if (!row || !row->link) return;
  // Kept because the link's options are still needed after the rows have let go of it.
  TableLink* old = row->link;
  // The objects outside that take their data through the rows are told afterwards.
  UIObject* scope = (frame->frameState & kTFNoRebind) ? nullptr : rcRebindScope(frame);
  // The labels the builder made speak of no field any more; those the user placed stay.
  if (FormHeader* h = frame->header) {
    char text[300] = {};
    lrtable::unboundHeading(text, sizeof text);
    for (UIObject* c = h->first; c; c = c->next)
      if (FMisGeneratedHeading(c)) lrtable::setLabelText(c, text);
    UIop<UIOinvalidateOp>(h, kSlotInvalidate)(h, nullptr, 0);
  }
  // The row's copies hold the link too and would go on referring to the table if only the row
  // record were cleared.
  for (FormRecord* r = row; r; r = r->nextCopy) r->link = nullptr;
  // A running frame that showed the form's master table shows one record of it now.
  const FormMgr* f = FMrecord(shapeForm(frame));
  if ((old->linkOptions & 0x1) && f && (f->runState & kFMRunMode)) rcTellRecordCount(frame, 1, row);
  if (scope) rcTellRebind(scope, nullptr);
  UIop<UIOinvalidateOp>(frame, kSlotInvalidate)(frame, nullptr, 0);
}

// Three cases: a frame without parts is built first, `replace` empties the present columns, and
// otherwise the fields are appended. Missing fields give sample columns in a new frame, change
// nothing when appending, and unbind the frame when replacing with a count of 0. As the sample
// builder destroys the frame when memory runs out, a caller that gets kFMOutOfMemory for a new
// frame without fields no longer has it.
int FormTableSetFields(FormTable* frame, TableLink* link, const FieldBinding* fields, std::uint32_t count, int replace) {
  if (!frame) return kRCCannotAccess;
  UIManager* d = lrtable::documentOf(frame);
  if (!frame->rowRecord) {
    if (!link || !fields || count == 0) {
      if (int rc = FormTableBuildEmpty(frame)) return rc;
      frame->rowRecord->link = link;
      return 0;
    }
    if (!d) return kRCCannotAccess;
    if (int rc = lrtable::makeParts(frame, d, lrtable::kBoundHeadingBand)) return rc;
  } else if (!replace) {
    if (!link || !fields) return 0;
  } else {
    if (!link || count == 0) {
      FormTableUnbind(frame);
      if (link) frame->rowRecord->link = link;
      return 0;
    }
    // Emptying the row makes the next field count as the first again, so the row's height is set
    // afresh. The heading row is only ever raised by added columns and does not shrink to lower
    // labels.
    if (frame->header) UICemptyContainer(frame->header);
    UICemptyContainer(frame->rowRecord);
  }
  while (link->source) link = link->source;
  // The row takes the link at the end of the source chain, not the one passed in.
  frame->rowRecord->link = link;
  // Appending shows only the fields the row does not show yet, after the present columns.
  std::vector<std::int32_t> e = replace ? std::vector<std::int32_t>{} : lrtable::edgesOf(frame);
  // Fields are checked against the row as it was before this call, so one listed twice in the
  // request gets two columns when appended.
  std::vector<const FieldBinding*> shown;
  for (std::uint32_t i = 0; i < count; ++i)
    if (replace || !FormTableFindField(frame->rowRecord, fields[i].tableLink, fields[i].fieldNumber))
      shown.push_back(&fields[i]);
  std::int32_t x = e.empty() ? kTFColumnBand : e.back();
  for (const FieldBinding* b : shown) {
    std::int32_t edge = 0;
    x = FormTableAddColumn(b, frame, &edge, x);
    if (x < 0) {
      // Columns added before the failing one stay, and the edges are set to match them.
      lrtable::setColumns(frame, e, {});
      return kFMOutOfMemory;
    }
    e.push_back(edge);
  }
  // Without SizeToFit the last column takes the frame's spare width.
  const bool sizeToFit = (frame->layoutFlags & kFOFitWidth) != 0;
  // This only widens: a last edge already beyond that point stays, and the columns are then wider
  // than the frame.
  if (!sizeToFit && !e.empty() && e.back() < frame->width - kTFColumnBand) {
    e.back() = frame->width - kTFColumnBand;
    frame->rowRecord->width = e.back();
  }
  if (int rc = lrtable::setColumns(frame, e, {})) return rc;
  if (frame->header && !e.empty()) {
    frame->rowRecord->width = e.back();
    frame->header->width = e.back();
  }
  UIop<UIOinvalidateOp>(frame, kSlotInvalidate)(frame, nullptr, 0);
  return 0;
}

namespace {
// One entry per link of the walk that is not shown in another's records; a link without a
// field to show gets an empty entry and the walk goes on.
int collectBindings(TableLink* link, std::vector<FMlinkBindings>* out) {
  // Goes through a link, its one-to-one links, its one-to-many links, then the next link beside
  // it. A one-to-one link gets no entry of its own, but the links below it are still visited.
  for (; link; link = link->next) {
    if (!(link->linkOptions & TLO_ONE_TO_ONE)) {
      const std::vector<FieldBinding> fields = lrtable::readableFields(link);
      FMlinkBindings e{link, std::uint32_t(fields.size()), nullptr};
      if (!fields.empty()) {
        // Allocated with malloc because the finished list is released with free. The entry is
        // added only once its array exists, so on a failure the caller finds every earlier array
        // in `out` and can free it.
        e.bindings = static_cast<FieldBinding*>(std::malloc(fields.size() * sizeof(FieldBinding)));
        if (!e.bindings) return kFMOutOfMemory;
        std::memcpy(static_cast<void*>(e.bindings), fields.data(), fields.size() * sizeof(FieldBinding));
      }
      out->push_back(e);
    }
    if (int rc = collectBindings(link->firstOneToOne, out)) return rc;
    if (int rc = collectBindings(link->firstOneToMany, out)) return rc;
  }
  return 0;
}
}  // namespace

// On success the list owns the entry array and each entry's bindings until FMfreeLinkBindings. On
// failure the bindings gathered so far are freed and the list stays empty; a null link gives an
// empty list and 0.
int FMcollectLinkBindings(TableLink* link, FMlinkBindingList* list) {
  *list = FMlinkBindingList{};
  std::vector<FMlinkBindings> entries;
  int rc = collectBindings(link, &entries);
  if (!rc && !entries.empty()) {
    list->entries = static_cast<FMlinkBindings*>(std::malloc(entries.size() * sizeof(FMlinkBindings)));
    if (list->entries) {
      std::memcpy(list->entries, entries.data(), entries.size() * sizeof(FMlinkBindings));
      list->count = std::uint32_t(entries.size());
      return 0;
    }
    rc = kFMOutOfMemory;
  }
  for (FMlinkBindings& e : entries) std::free(e.bindings);
  return rc;
}

// Takes an empty list as well, and leaves the list empty so that a second call frees nothing.
void FMfreeLinkBindings(FMlinkBindingList* list) {
  for (std::uint32_t i = 0; list->entries && i < list->count; ++i) std::free(list->entries[i].bindings);
  std::free(list->entries);
  *list = FMlinkBindingList{};
}

// Brings the children and the frame's width in line with the column edges. `growLeft` keeps the
// frame's right side in place, otherwise its left side stays. A call made while a fitting of the
// same frame is under way returns at once, as changing the bounds through the container could lead
// back here.
int FormTableFitWidth(FormTable* frame, int growLeft) {
  if (!frame || (frame->frameState & kTFFitting)) return 0;
  frame->frameState |= kTFFitting;
  LongRect inner{0, 0, 0, 0};
  UIop<UICinnerRectOp>(frame, kSlotInnerRect)(frame, &inner);
  // The insets: a zero rectangle's inner rectangle gives the left and top, and the negated right
  // and bottom.
  const std::int32_t insets = inner.left - inner.right;
  const std::int32_t columns = frame->columnCount && frame->edges ? frame->edges[frame->columnCount - 1] : 0;
  auto* c = static_cast<UIContainer*>(static_cast<UIObject*>(frame));
  c->extentW = columns;
  for (UIObject* child = c->first; child; child = child->next) {
    // A detached header is not laid out across the frame's inside, so its width is left alone.
    if (child == frame->header && (frame->header->headerFlags & kTHDetached)) continue;
    if (child->objectFlags & kUIOContainer) static_cast<UIContainer*>(child)->extentW = columns - 1;
    child->width = columns - 1;
  }
  const std::int32_t want = columns + insets;
  // With columns 4000 and insets 40, `want` is 4040. A frame 3000 wide without SizeToFit keeps its
  // width; if scrolled to 1500 it shows only 2500 of its 2960 inner width, so the scroll goes back
  // to 1040 and the last column ends at the inner right. A frame 5000 wide is narrowed to 4040
  // even without SizeToFit.
  if (!(frame->formFlags & kTFSizeToFit) && frame->width <= want) {
    if (c->scrollX > 0 && columns - c->scrollX < frame->width - insets)
      c->scrollX = std::max(0, columns - frame->width + insets);
  } else if (frame->width != want && columns > 0) {
    LongRect b{frame->left, frame->top, frame->left + frame->width, frame->top + frame->height};
    if (growLeft)
      b.left = b.right - want;
    else
      b.right = b.left + want;
    UIObject* parent = frame->container;
    UIop<UIOinvalidateOp>(frame, kSlotInvalidate)(frame, nullptr, 0);
    // The container sets the bounds and may settle on others, so the frame's width is read again
    // afterwards instead of taking `want` as reached.
    if (parent) UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, frame, &b);
    UIop<UIOinvalidateOp>(frame, kSlotInvalidate)(frame, nullptr, 0);
    // A container that keeps the frame narrower ends its fitting to the columns.
    if (frame->width != want) frame->formFlags &= ~kTFSizeToFit;
    c->scrollX = std::clamp(c->scrollX, 0, std::max(0, columns - (frame->width - insets)));
  }
  // Every path from where the mark was set must come through here; a return in between would leave
  // the frame refusing all later fittings.
  frame->frameState &= ~kTFFitting;
  return 0;
}
