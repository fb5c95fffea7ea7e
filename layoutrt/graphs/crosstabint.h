// What the files of the Crosstab and its Cells share: their stored versions and property ids,
// the casts and tests of their objects, and the handlers one file gives another.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fsselect.h"
#include "coresvc/tablelink.h"
#include "crosstab.h"
#include "fasttext.h"
#include "kelrun/ui/events.h"
#include "layoutrt/crosstab.h"
#include "layoutrt/field.h"
#include "layoutrt/data.h"
#include "layoutrt/records.h"
#include "layoutrt/runcodes.h"
#include "layoutrt/summary.h"
#include "designcalls.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"
#include "recordsint.h"
#include "shapeops.h"

namespace layoutrt {
namespace lrcross {
constexpr std::uint32_t kTypeCell = kFMTypeCell, kTypeCrosstab = kFMTypeCrosstab, kTypeOle = 37;
constexpr std::uint16_t kCrosstabVersion = 6, kCrosstabOldest = 2, kCrosstabMinReader = 6;
constexpr std::uint16_t kCellVersion = 4, kCellOldest = 3, kCellMinReader = 4;
constexpr std::uint16_t kTagCell = 39, kTagCellOld1 = 40, kTagCellOld2 = 41;
// The stored block: 19 bytes; before version 4 without the record divider's word.
constexpr LONG kBlockBytes = 19, kOldBlockBytes = 17;

// Property ids.
constexpr std::uint16_t kIdGrid = 12, kIdColor = 37, kIdHScroll = 57, kIdVScroll = 58, kIdGridStyle = 98,
                        kIdTableName = 134, kIdDefineField = 135, kIdTouched = 151, kIdRecordDivider = 162,
                        kIdCurrentColumn = 250, kIdCurrentRow = 251;
constexpr std::uint32_t kCompoundVarEvur = 8, kCompoundDesign = 9;
constexpr int kCannotMoveCode = 33878;  // "Cannot move in that direction."
constexpr std::uint32_t kBusyMark = 0x80;  // of the mode word: the crosstab or cell is being laid out

inline FormCrosstab* asCross(UIObject* o) { return static_cast<FormCrosstab*>(o); }
inline FormCell* asCell(UIObject* o) { return static_cast<FormCell*>(o); }
inline bool isCell(const UIObject* o) { return o && o->cls && o->cls->key == kTypeCell; }
inline bool isCrosstab(const UIObject* o) { return o && o->cls && o->cls->key == kTypeCrosstab; }

inline const FormMgr* formOf(UIObject* o) { return FMrecord(shapeForm(o)); }
inline bool running(UIObject* o) {
  const FormMgr* f = formOf(o);
  return f && !(f->documentFlags & kFMDocDesign) && (f->runState & kFMRunMode);
}
// A report that runs: its pages are composed, not designed.
inline bool runningReport(UIObject* o) {
  const FormMgr* f = formOf(o);
  return f && !(f->documentFlags & kFMDocDesign) && (f->documentFlags & kFMDocReport);
}
inline std::uint32_t compoundOf(std::uint32_t code) { return (code >> 16) & 31; }
inline std::int16_t value16(const void* value) {
  std::int16_t v = 0;
  std::memcpy(&v, value, sizeof v);
  return v;
}
inline std::uint32_t value32(const void* value) {
  std::uint32_t v = 0;
  std::memcpy(&v, value, sizeof v);
  return v;
}
inline void changed(UIObject* o, std::uint32_t code) {
  if (!(o->objectFlags & kUIOPrototype)) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  FMnotifyObjectChange(o, code);
}

// The first of the container's Cells of the kind, or null.
inline FormCell* firstCellOfKind(UIObject* crosstab, std::int32_t kind) {
  for (UIObject* c = static_cast<UIContainer*>(crosstab)->first; c; c = c->next)
    if (isCell(c) && asCell(c)->kind == kind) return asCell(c);
  return nullptr;
}
inline void findCells(FormCrosstab* x) {
  x->columnCell = firstCellOfKind(x, kCellColumn);
  x->categoriesCell = firstCellOfKind(x, kCellCategories);
  x->summariesCell = firstCellOfKind(x, kCellSummaries);
}

// The pixels 75 twips give across and down in the crosstab's document.
struct Scale {
  std::int32_t gapX = 5, gapY = 5;  // 75 twips in pixels
  std::int32_t pixelX = 15, pixelY = 15;  // one pixel in twips
};

// The handlers and helpers of one file that another calls.
Scale scaleOf(UIManager* m);
void insetForGrid(UIObject* o, LongRect* r);
void crossInnerRect(UIObject* o, LongRect* r);
void crossDraw(UIObject* o, const LongRect* area);
void crossSetChildBounds(UIObject* o, UIObject* child, const LongRect* given);
void crossBoundsChanged(UIObject* o, const LongRect* previous);
void crossChildOrigin(UIObject* o, UIObject* child, LongPoint* out);
int crossScrollIntoView(UIObject* o, UIScrollPoint* point, UIScrollRect* chain);
int crossScrollBar(UIObject* o, std::uint32_t code, std::int32_t px, std::int32_t py, UIScrollBarRecord* r);
int crossChildMoveRequest(UIObject* o, UIObject* child, LongPoint* delta, LongRect* request, int mode);
UIObject* crossChildAt(UIObject* o, LongPoint point, int* part);
TableLink* sourceOf(FormCrosstab* x);
void refreshWanted(UIObject* o);
int cellDefineField(UIObject* o, void* value);
UIObject* crossHitTest(UIObject* o, LongPoint point);
UIObject* correspondingObject(UIObject* source, UIObject* copy, const UIObject* object);
void setupCell(UIClassInfo* c);
}  // namespace lrcross
}  // namespace layoutrt
