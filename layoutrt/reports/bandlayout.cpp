// The report band as a container in the report designer: what it takes, how it grows around
// its children, its inner rectangle and hit zones, how it clamps moves to the page's margins,
// its answers to the data model's notices, and the default design of a new report.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "coresvc/tablelink.h"
#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "designcalls.h"
#include "recordsint.h"
#include "shapeops.h"

namespace layoutrt {
namespace lrband {
constexpr std::uint32_t kTypePageBreak = 26;
ReportBand* asBand(UIObject* o);
bool isStacking(const UIManager* m);
bool labelsShown(const UIManager* m);
bool inDesign(const UIObject* o);
ReportBand* partnerOf(ReportBand* b);
UIManager* reportOf(const UIObject* o);
bool isBand(const UIObject* o);
void dropLabel(ReportBand* b);
void refresh(UIObject* o);

UICcanContainOp baseCanContain() { return baseOp<UICcanContainOp>(kSlotCanContain); }

// The page's horizontal extent inside a band (twips of the band's container).
void pageExtent(const UIObject* band, std::int32_t* left, std::int32_t* right) {
  // Without a form record the band's own width serves as the extent. A printable rectangle with no
  // width takes its right edge from the page width instead.
  const FormMgr* f = FMrecord(reportOf(band));
  std::int32_t l = 0, r = band->width;
  if (f) {
    l = f->printable.left;
    r = f->printable.right > f->printable.left ? f->printable.right : f->pageWidth;
  }
  *left = band->left + l;
  *right = band->left + r;
}

LongRect globalOf(UIObject* o) {
  LongRect r;
  GlobalObjectBounds(o, &r);
  return r;
}

int bandCanContain(UIObject* c, UIObject* child, int check) {
  // A result of 0 accepts the child, so a call with check 0 accepts it without a test.
  if (!check) return 0;
  ReportBand* b = asBand(c);
  const bool pageBreak = child->cls->key == kTypePageBreak;
  if (pageBreak && b->bandKind == kBandPage) return kBandNotInPageBand;
  // A child that shares the band's container is measured in that container's coordinates, any
  // other in global ones. The band's rectangle below follows the same choice, so the two can be
  // compared.
  LongRect r = child->container == c->container ? LongRect{} : globalOf(child);
  if (child->container == c->container) ObjectBounds(child, &r);
  const LongRect band = child->container == c->container ? LongRect{c->left, c->top, c->left + c->width,
                                                                     c->top + c->height}
                                                          : globalOf(c);
  std::int32_t left = band.left, right = band.right;
  if (pageBreak) {
    // A page break is judged at the band's width.
    r.right = r.left + c->width;
  } else {
    pageExtent(c, &left, &right);
    // The extent comes in the coordinates of the band's container, so it is shifted to those of
    // the band rectangle. With the band at 100 there and 400 globally the shift is 300; for a
    // sibling of the band it is 0.
    const std::int32_t shift = band.left - c->left;
    left += shift;
    right += shift;
  }
  // Only the child's top has to lie within the band's height. Its bottom may hang below, which
  // BandGrowToFit makes up for by enlarging the band once the child is in.
  if (r.top < band.top || r.top > band.bottom || r.left < left || r.right > right) return kBandOutside;
  if (!FMdesignCallsOf().pageBreakFits(child, c, r.top - band.top)) return kBandBreakCrosses;
  if (!FOBcheckRebindInto(c, child)) return kBandConstraints;
  return 0;
}

int bandInsertChild(UIObject* c, UIObject* child, int insert, UIObject* before, int keepPlace) {
  const int rc = baseOp<UICinsertChildOp>(kSlotInsertChild)(c, child, insert, before, keepPlace);
  UIManager* m = reportOf(c);
  // Growth follows only a real insertion that succeeded. Instances and reports in the stacking
  // state keep the height they have.
  if (rc == 0 && insert && !(static_cast<FormObj*>(c)->selectState & kFOSelInstance) && !(m && isStacking(m)))
    BandGrowToFit(asBand(c), child);
  return rc;
}

void bandSetChildBounds(UIObject* c, UIObject* child, const LongRect* r) {
  baseOp<UICsetChildBoundsOp>(kSlotSetChildBounds)(c, child, r);
  UIManager* m = reportOf(c);
  // While the manager is moving children itself, the new bounds are stored without the band
  // growing around them.
  if (!m || isStacking(m) || (m->managerFlags & kUIMgrMovingChildren)) return;
  // The question comes after the bounds are stored, because the test reads the child's place from
  // the child. A refusal does not undo the bounds; it only keeps the band from growing.
  if (UIop<UICcanContainOp>(c, kSlotCanContain)(c, child, 1) == 0) BandGrowToFit(asBand(c), child);
}

void bandInnerRect(UIObject* c, LongRect* r) {
  UIManager* m = reportOf(c);
  LongPoint pixel{1, 1};
  // One pixel is converted to document units at the current scale; without a scale the inset stays
  // one unit each way.
  if (m && m->scaleX && m->scaleY) UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, &pixel, &pixel, 1);
  r->right -= pixel.x;
  r->top += pixel.y;
  // Only the last band of the report gives up a pixel at its bottom. The search covers the
  // siblings after this one and ends at null or on coming round to the report's first object.
  bool last = true;
  for (UIObject* o = c->next; o && m && o != m->first; o = o->next)
    if (isBand(o)) last = false;
  if (last) r->bottom -= pixel.y;
  baseOp<UICinnerRectOp>(kSlotInnerRect)(c, r);
}

// Moves inside a band keep to the page's margins; a page break keeps its horizontal place.
int bandChildMove(UIObject* c, UIObject* child, LongPoint* delta, LongRect* request, int mode) {
  // An unchanged size means a plain move, where both edges must shift together. Otherwise it is a
  // resize, and only the edge that crossed the margin is put back.
  const bool pure = request->right - request->left == child->width && request->bottom - request->top == child->height;
  int flags = 0;
  if (child->cls->key == kTypePageBreak) {
    if (delta->x) {
      // The request already contains the horizontal step, so it is taken out of both: a delta of
      // 120 moves the rectangle back by 120 and becomes 0.
      OffsetLongRect(request, -delta->x, 0);
      delta->x = 0;
    }
  } else {
    std::int32_t left, right;
    pageExtent(c, &left, &right);
    // The extent is in the container's coordinates while the request is relative to the band, so
    // the band's left is taken off.
    left -= c->left;
    right -= c->left;
    // The two edges can arrive in reversed order, so the outer ones are found by value. The
    // branches below then pick whichever member holds the edge that is out of bounds.
    const std::int32_t lo = std::min(request->left, request->right), hi = std::max(request->left, request->right);
    if (lo < left) {
      const std::int32_t by = left - lo;
      // The delta is corrected by the same amount as the rectangle so that both tell of one move.
      // With the margin at 0 and the lower edge at -50, 50 is added to each.
      delta->x += by;
      if (pure) {
        request->left += by;
        request->right += by;
      } else if (request->left < request->right) {
        request->left += by;
      } else {
        request->right += by;
      }
      // This bit in the result tells that the request was held at a margin. The left margin is
      // tested first, and the right one only if the left was kept.
      flags |= 0x8;
    } else if (hi > right) {
      const std::int32_t by = hi - right;
      delta->x -= by;
      if (pure) {
        request->left -= by;
        request->right -= by;
      } else if (request->right > request->left) {
        request->right -= by;
      } else {
        request->left -= by;
      }
      flags |= 0x8;
    }
  }
  // The base operation runs last and so sees the corrected delta and rectangle; its own flags are
  // added to the answer.
  return flags | baseOp<UICchildMoveRequestOp>(kSlotChildMoveRequest)(c, child, delta, request, mode);
}

// Hit zones in design: the edges of a selected band (3 top, 7 bottom), then its children.
UIObject* bandChildAt(UIObject* o, LongPoint p, int* zone) {
  if (!inDesign(o)) return baseOp<FOchildAtOp>(kFOSlotChildAt)(o, p, zone);
  if (p.x < o->left || p.x >= o->left + o->width) return nullptr;
  const std::int32_t tolerance = 60;  // half the designer's hit tolerance, in twips
  if (static_cast<FormObj*>(o)->selectState & kFOSelSelected) {
    // The edges are tested before the band's vertical bounds, so they can be caught from just
    // outside. For a selected band at 1000 with height 500, a point at 950 gives zone 3 and one at
    // 1550 gives zone 7.
    if (std::abs(p.y - o->top) <= tolerance) {
      *zone = 3;
      return o;
    }
    if (std::abs(p.y - (o->top + o->height)) <= tolerance) {
      *zone = 7;
      return o;
    }
  }
  if (p.y < o->top || p.y >= o->top + o->height) return nullptr;
  // Children keep their places relative to the band, so they are asked with the point taken
  // relative to its corner.
  const LongPoint inner{p.x - o->left, p.y - o->top};
  UIObject* first = nullptr;
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) {
    int part = 0;
    UIObject* hit = UIop<FOchildAtOp>(c, kFOSlotChildAt)(c, inner, &part);
    if (!hit) continue;
    // A child answering with a part other than its body (1) wins at once, even over the body of a
    // child earlier in the list. Body hits are only remembered, and the first of them is used
    // after the loop.
    if (part != 1) {
      *zone = part;
      return hit;
    }
    if (!first) first = hit;
  }
  *zone = 1;
  // With no child hit the band itself is the answer, with its body as the zone.
  return first ? first : o;
}

// What the record band's objects answer to "who bears records". A repeating container answers
// through its record (a table frame's row record, a multi-record's master): the frame shows as
// many rows as fit below its first, the multi-record a grid's worth; either showing all its
// records (FitHeight of the frame, IncludeAllData of the multi-record) gives 0.
std::int32_t recordsPerCopy(ReportBand* b) {
  constexpr std::uint32_t kMultiRecordType = 38, kFitHeight = 0x8, kIncludeAllData = 0x4 | 0x8;
  // The count stays 0 unless a repeating container below supplies one. It is a second result
  // beside the return value, and bandNotify reads it for codes 5 and 13.
  b->recordCount = 0;
  std::int32_t answer = 1;
  UIManager* m = reportOf(b);
  TableLink* master = FMrecord(m) ? FMrecord(m)->dataModel : nullptr;
  for (UIObject* c = b->first; c; c = c->next) {
    // The notice goes out with no object set, so each child fills in the bearer and its link
    // itself.
    FOnotice n{};
    n.code = 5;
    const std::uint32_t flags = FOnotify(c, &n);
    UIObject* bearer = n.object;
    if (!bearer || (bearer->modeBits & 0x60) || (flags & 0x1200)) continue;
    TableLink* top = n.link;
    while (top && top->master) top = top->master;
    // Only a bearer whose chain of masters ends at the report's own master table has a say.
    if (top != master) continue;
    if (flags & 0x100) {
      // A record answers for the container that repeats it, so the type is read from the record's
      // holder. A bearer of another type has no holder and counts as one.
      UIObject* holder = bearer->cls && bearer->cls->key == kFMTypeRecord ? bearer->container : nullptr;
      const std::uint32_t type = holder && holder->cls ? holder->cls->key : 0;
      std::int32_t count = 1;
      if (type == kFMTypeTableFrame) {
        if (holder->layoutFlags & kFitHeight) return 0;
        count = rcRowsThatFit(static_cast<FormTable*>(holder));
      } else if (type == kMultiRecordType) {
        if (holder->layoutFlags & kIncludeAllData) return 0;
        const auto* grid = static_cast<FormMultiRecord*>(holder);
        count = grid->columns * grid->rows;
      }
      // The first repeating container decides and ends the search. A grid of 2 columns and 3 rows
      // gives 6, and a count below 1 is raised to 1.
      b->recordCount = std::max(1, count);
      return b->recordCount;
    }
    // This answer is final and overrides a 0 noted from an earlier child, whereas the 0 below only
    // stands if no later child decides otherwise.
    if (flags & 0x80) return 1;
    if (flags & 0x10) answer = 0;
  }
  return answer;
}

// A group band that lost its group's table or field: in design, while it or its partner is the
// report's current band, the pair becomes a records group of one record over the master;
// otherwise the pair leaves the report. The notice reaches the band while the document walks
// its bands, so both halves are only marked as deleted here; the walk takes them out after it
// (FMnotify). A report being destroyed lets its bands go with it.
void loseGroup(ReportBand* b, UIManager* m, FormMgr* f) {
  if (!m || !f) return;
  UIObject* current = f->currentSelection;
  if ((f->documentFlags & kFMDocDesign) && (current == b || current == b->partnerBand)) {
    BandMakeRecordsGroup(b);
    return;
  }
  if (m->managerFlags & kUIMgrDestroyed) return;
  b->objectFlags |= kUIODeferred;
  // A band can be its own partner, as RMdesignMode makes the record band, and then there is no
  // second half to mark.
  if (UIObject* partner = b->partnerBand; partner && partner != b) partner->objectFlags |= kUIODeferred;
  m->deferral |= kUIDefDestroyedWait;
}

std::uint32_t bandNotify(UIObject* o, FOnotice* n) {
  ReportBand* b = asBand(o);
  // The base operation gets the same notice, so whatever a case writes into it before this call is
  // what the base sees.
  auto base = [&]() { return baseOp<std::uint32_t (*)(UIObject*, FOnotice*)>(kFOSlotNotify)(o, n); };
  UIManager* m = reportOf(o);
  FormMgr* f = FMrecord(m);
  TableLink* master = f ? f->dataModel : nullptr;
  const bool group = b->bandKind == kBandGroup;
  switch (n->code) {
    case 1: {
      std::uint32_t own = 0;
      UIObject* current = f ? f->currentSelection : nullptr;
      // The band adds its own bit when the notice names its group's table, but not while it or its
      // partner is the current selection, since loseGroup can then keep the pair as a records
      // group.
      if (group && b->groupTable && n->link == b->groupTable && current != o && current != b->partnerBand) own = 1;
      return own | base();
    }
    case 3:
      if (!group) return base();
      // A records group has no field of its own, so it answers with the master table and field 0.
      // The base is not asked for a group band.
      if (b->rangeKind == kRangeRecords) {
        n->link = master;
        n->field = 0;
      } else {
        n->link = b->groupTable;
        n->field = std::uint16_t(b->groupField);
      }
      n->value = 0;
      return 0;
    case 5:
    case 13:
      if (n->code == 5 && n->object) {
        // A code 5 notice that already names an object goes to the base, with the object cleared
        // first if it is this band. Otherwise the band names itself as the bearer below.
        if (n->object == o) n->object = nullptr;
        return base();
      }
      n->object = o;
      n->link = master;
      if (b->bandKind != kBandRecord) return 1;
      // The 0x100 bit is the one recordsPerCopy takes as the sign of a repeating bearer. It is
      // left out when the range is 1 but the count is not: range 1 with count 0 gives 0x400, range
      // 3 gives 0x500.
      return BandRangeLong(b) == 1 && b->recordCount != 1 ? 0x400 : 0x500;
    case 10:
      if (!n->report) return base();
      if (group && b->groupTable && b->rangeKind != kRangeRecords) {
        // The callback gets a copy, so the caller's notice reaches the base unchanged.
        FOnotice r = *n;
        r.link = b->groupTable;
        r.field = std::uint16_t(b->groupField);
        n->report(o, &r);
      } else if (b->bandKind == kBandRecord && b->sortList) {
        for (std::size_t i = 0; i < b->sortList->entries.size(); ++i) {
          // The index marks the entry being reported. Codes 12, 20 and 22 use it to find the entry
          // they concern, and the -1 set after the loop keeps them from touching the list at other
          // times.
          b->sortList->current = std::int32_t(i);
          FOnotice r = *n;
          r.link = b->sortList->entries[i].link;
          r.field = b->sortList->entries[i].fieldNumber;
          n->report(o, &r);
        }
        b->sortList->current = -1;
        if (m) RMtrimSortList(m, nullptr, 0);
      }
      return base();
    case 12:
      if (n->object != o) return base();
      if (group && b->rangeKind != kRangeRecords) {
        loseGroup(b, m, f);
      } else if (b->bandKind == kBandRecord && b->sortList && b->sortList->current >= 0 &&
                 std::size_t(b->sortList->current) < b->sortList->entries.size()) {
        // The link is only cleared, not erased from the list, because the loop of code 10 may be
        // walking these entries by index.
        b->sortList->entries[std::size_t(b->sortList->current)].link = nullptr;
      }
      return base();
    case 4:
    case 11:
      if (b->bandKind == kBandRecord) {
        // For a record band code 4 changes nothing; the trimming and recounting belong to code 11.
        if (n->code == 4) return base();
        if (m) RMtrimSortList(m, nullptr, 0);
        const std::uint32_t own = base();
        // Several records per copy follow the repeating container now in the band.
        const std::int32_t count = BandRecordsPerCopy(b);
        // A range of 0 is kept as it is, and any other follows the new count: a range of 1 becomes
        // 6 when a 2 by 3 grid is in the band.
        if (BandRangeLong(b) != 0) BandSetRangeLong(b, count);
        return own;
      }
      if (group && b->rangeKind != kRangeRecords) {
        // The group is lost without a master, when its table is not found in the data model, or
        // when the table's chain ends at another top. With either 0x4008 option bit on the master,
        // only the master itself will do.
        TableLink* found = master && b->groupTable ? FMtableInDataModel(master, b->groupTable) : nullptr;
        const bool lost = !master || !found || RMchainTop(found) != master ||
                          ((master->linkOptions & 0x4008) && found != master);
        if (lost) {
          // Code 4 only asks: bit 1 says that the group would be lost, and the band stays as it
          // is. Code 11 carries the loss out.
          if (n->code == 4) return 1 | base();
          loseGroup(b, m, f);
        } else {
          // The link found in the present data model replaces the stored one, and any range other
          // than by value is fitted again.
          b->groupTable = found;
          if (b->rangeKind != kRangeValue) BandFitRangeKind(b);
        }
      }
      return base();
    case 6:
      if (b->bandKind == kBandRecord && b->sortList) {
        auto& v = b->sortList->entries;
        // Walking from the end lets an entry be erased without shifting the ones still to be
        // visited.
        for (std::size_t i = v.size(); i-- > 0;) {
          TableLink* mapped = master && v[i].link ? FMtableInDataModel(master, v[i].link) : nullptr;
          if (mapped)
            v[i].link = mapped;
          else
            v.erase(v.begin() + std::ptrdiff_t(i));
        }
        // An empty list is freed and its pointer cleared, since the other cases take a non-null
        // pointer to mean that there is a list.
        if (v.empty()) {
          delete b->sortList;
          b->sortList = nullptr;
        }
      } else if (group && b->rangeKind != kRangeRecords) {
        TableLink* mapped = master && b->groupTable ? FMtableInDataModel(master, b->groupTable) : nullptr;
        if (mapped)
          b->groupTable = mapped;
        else
          loseGroup(b, m, f);
      }
      return base();
    case 17: {
      if (f && static_cast<FormDocument*>(static_cast<UIObject*>(m))->documentType == DOCKIND_MAIL_MERGE) return 0;
      if (b->bandKind == kBandRecord) {
        std::int32_t v = std::int32_t(n->value);
        // The value 1 asks for a count from the band's contents, and recordsPerCopy then sets
        // recordCount itself. Any other value is stored as both range and count, so 3 gives 3 and
        // 3.
        if (v == 1) {
          v = recordsPerCopy(b);
          BandSetRangeLong(b, v);
        } else {
          BandSetRangeLong(b, v);
          b->recordCount = v;
        }
        dropLabel(b);
        refresh(o);
      }
      return 1 | base();
    }
    case 20:
      if (b->bandKind == kBandRecord && b->sortList && b->sortList->current >= 0 &&
          std::size_t(b->sortList->current) < b->sortList->entries.size()) {
        // The field's type is read afresh for the entry under report; an entry whose link code 12
        // has cleared is passed over.
        BandSortEntry& e = b->sortList->entries[std::size_t(b->sortList->current)];
        if (e.link) e.valueType = FMfieldType(e.link, e.fieldNumber);
      } else if (group && b->rangeKind != kRangeValue && b->rangeKind != kRangeRecords) {
        BandFitRangeKind(b);
      }
      return base();
    case 22:
      if (n->object != o) return base();
      if (b->bandKind == kBandRecord && b->sortList && b->sortList->current >= 0 &&
          std::size_t(b->sortList->current) < b->sortList->entries.size())
        b->sortList->entries[std::size_t(b->sortList->current)].fieldNumber = n->field;
      else
        b->groupField = n->field;
      return 1;
    case 29:
      if (n->object != o || !group) return base();
      b->groupTable = n->link;
      b->groupField = n->field;
      dropLabel(b);
      return 1;
    default: return base();
  }
}
}  // namespace lrband

using namespace lrband;

// A record band has a strip at both ends, another header band only at its top, and another band
// without the header flag only at its bottom. Where labels are off both heights are 0.
void BandLabelStrips(const ReportBand* b, std::int32_t* top, std::int32_t* bottom) {
  const bool labels = labelsShown(reportOf(b)) && !(b->bandFlags & kBandNoLabel);
  const bool record = b->bandKind == kBandRecord;
  *top = labels && ((b->bandFlags & kBandHeader) || record) ? kBandLabelHeight : 0;
  *bottom = labels && (!(b->bandFlags & kBandHeader) || record) ? kBandLabelHeight : 0;
}

void BandGrowToFit(ReportBand* b, UIObject* child) {
  UIManager* m = reportOf(b);
  const FormMgr* f = FMrecord(m);
  // Growth is for design only, and only for a band that lies directly in the report.
  if (!m || !f || !(f->documentFlags & kFMDocDesign) || b->container != m) return;
  const LongRect c = globalOf(child), band = globalOf(b);
  std::int32_t stripTop = 0, stripBottom = 0;
  BandLabelStrips(b, &stripTop, &stripBottom);
  // The label strips do not count as room for children, so a child reaching into one makes the
  // band grow.
  const std::int32_t usableTop = band.top + stripTop;
  const std::int32_t usableBottom = band.bottom - stripBottom;
  std::int32_t growTop = usableTop - c.top;
  if (growTop < 1) growTop = 0;
  std::int32_t growBottom = c.bottom - usableBottom;
  if (growBottom < 0) growBottom = 0;
  if (!growTop && !growBottom) return;
  // Without strips, a band from 0 to 500 and a child from -40 to 620 give growth of 40 and 120, so
  // the band runs from -40 to 620. The sums use the band's place in its container, as only
  // differences were taken from the global rectangles.
  const LongRect r{b->left, b->top - growTop, b->left + b->width, b->top + b->height + growBottom};
  UIop<UICsetChildBoundsOp>(m, kSlotSetChildBounds)(m, b, &r);
  // The changed height affects where the other bands belong, so the report is laid out again.
  BandRelayout(m);
}

std::int32_t BandRecordsPerCopy(ReportBand* b) { return recordsPerCopy(b); }

namespace {
std::uint32_t gDesignPreference = 0;
}
void RMsetDesignPreference(std::uint32_t word) { gDesignPreference = word; }

bool RMbandLabelsWanted(UIManager* report) {
  const FormMgr* f = FMrecord(report);
  if (!f) return false;
  const auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(report));
  if (d->documentType == DOCKIND_MAIL_MERGE) return false;
  // A word of 0 counts as labels wanted. Once it is set, bit 1 decides, except that a report
  // without a data model gets labels in any case: with a data model, 2 gives false and 3 gives
  // true.
  return gDesignPreference == 0 || (gDesignPreference & 0x1) || !f->dataModel;
}

namespace {
// A special field of the report's page header in its own edit region; null without memory.
FormField* pageHeaderField(UIManager* report, std::uint32_t code) {
  UIClassInfo* cls = GetUIClassInfo(kFMTypeField);
  UIObject* o = cls ? FMcreateObjectOfClass(report, cls) : nullptr;
  FormField* f = o ? FFfield(o) : nullptr;
  if (!f) {
    // An object that was made but is not usable as a field is destroyed here, as nothing else
    // holds it yet.
    if (o) UIOdestroy(o);
    return nullptr;
  }
  FFsetDisplayType(f, kFDEdit);
  FieldBinding b{};
  b.kind = kFBSpecial;
  b.specialCode = code;
  b.valueType = code == kFSToday ? kFTDate : code == kFSTableName ? kFTAlpha : kFTShort;
  if (code == kFSTableName) b.tableLink = FMrecord(report)->dataModel;
  // A nonzero result means that the binding failed; the field is then destroyed and the caller
  // sees null.
  if (FFdefineField(f, &b)) {
    UIOdestroy(o);
    return nullptr;
  }
  return f;
}

void placeInBand(ReportBand* band, UIObject* o, std::int32_t left, std::int32_t width, std::int32_t height) {
  // The object goes in before its bounds are set, because they are relative to the band and are
  // set through the band's own operation.
  UICinsertChild(band, o, 1, nullptr, 0);
  const LongRect r{left, 0, left + width, height};
  UIop<UICsetChildBoundsOp>(band, kSlotSetChildBounds)(band, o, &r);
}

// The page header of a report made without band labels shows where each page stands: "Page "
// and the page number in a text at the right, the date at the left margin and the master
// table's name in the middle, one line of the header each. 0, or 33025 when one cannot be made.
int pageHeaderObjects(UIManager* report, ReportBand* header, std::int32_t width) {
  constexpr std::int32_t kNumberWidth = 650, kFromRight = 2000, kDateWidth = 1440, kNameWidth = 2880;
  const std::int32_t height = header->height;
  UIObject* text = FMcreateObjectOfClass(report, textClass());
  if (!text) return 33025;
  // The left edge is rounded down to a multiple of 24 and kept from going negative. A width of
  // 10800 gives 8784 and a text 2016 wide; a width of 1500 gives 0 and the minimum of 2000.
  const std::int32_t textLeft = std::max(0, (width - kFromRight) / 24 * 24);
  placeInBand(header, text, textLeft, std::max(kFromRight, width - textLeft), height);
  char caption[32] = {};
  loadText(28119, caption, sizeof caption);
  // One leading space in the loaded caption is skipped.
  const char* words = caption[0] == ' ' ? caption + 1 : caption;
  // The text reads "Page " when the Text library holds it; the stand-in class of a run without
  // that library keeps none.
  UIOputProperty(text, 65, const_cast<char*>(words[0] ? words : "Page "));
  FormField* number = pageHeaderField(report, kFSPageNumber);
  if (!number) return 33025;
  // Put past the end of "Page " (the text took the size of its words), its reference goes
  // after them.
  number->left = text->width;
  number->top = 0;
  number->width = kNumberWidth;
  number->height = height;
  // The number is a child of the text, not of the band, so it stands among the words and its place
  // is relative to the text.
  UICinsertChild(text, number, 1, nullptr, 0);
  FormField* date = pageHeaderField(report, kFSToday);
  if (!date) return 33025;
  date->formats.date = 9;
  // The date and the name take the text's height as it is now, after its words and the number were
  // put in.
  placeInBand(header, date, 0, kDateWidth, text->height);
  FormField* name = pageHeaderField(report, kFSTableName);
  if (!name) return 33025;
  placeInBand(header, name, std::max(0, (header->width - kNameWidth) / 2), kNameWidth, text->height);
  return 0;
}
}  // namespace

int RMdesignMode(UIManager* report) {
  FormMgr* f = FMrecord(report);
  if (!f) return 33025;
  f->documentFlags |= kFMDocDesign | kFMDocReport;
  f->runState |= 0x4;
  // Whatever the report held is removed and destroyed, so the default design starts from an empty
  // document.
  while (UIObject* o = report->first) {
    UICremoveObject(report, o);
    UIOdestroy(o);
  }
  f->documentFlags &= ~kFMDocBandLabels;
  // The flag is settled before any band is made, since it chooses the heights below and whether
  // the page header gets its objects.
  if (RMbandLabelsWanted(report)) f->documentFlags |= kFMDocBandLabels;
  const bool labels = (f->documentFlags & kFMDocBandLabels) != 0;
  const std::int32_t printableW = f->printable.right - f->printable.left;
  const std::int32_t printableH = f->printable.bottom - f->printable.top;
  struct Row {
    std::uint32_t kind;
    bool header;
    std::int32_t height, labelled;
    unsigned suffix;
  };
  // The rows run down the page. Without labels the heights add up to the printable height less
  // 250; with labels they come to 6810.
  const Row rows[5] = {{kBandReport, true, 0, 930, 28342},
                       {kBandPage, true, 250, 930, 28342},
                       {kBandRecord, true, printableH - 500, 3090, 28348},
                       {kBandPage, false, 0, 930, 28343},
                       {kBandReport, false, 0, 930, 28343}};
  ReportBand* made[5] = {};
  std::int32_t y = 0;
  // A band or object that cannot be made leaves the document empty.
  auto failed = [report]() {
    while (UIObject* c = report->first) {
      UICremoveObject(report, c);
      UIOdestroy(c);
    }
    FMerror(report, nullptr, 33025, 1);
    return 33025;
  };
  UIClassInfo* cls = FindUIClassInfo("Band");
  for (int i = 0; i < 5; ++i) {
    UIObject* o = cls ? FMcreateObjectOfClass(report, cls) : nullptr;
    if (!o) return failed();
    ReportBand* b = asBand(o);
    b->bandKind = rows[i].kind;
    b->rangeKind = kRangeValue;
    if (rows[i].header) b->bandFlags |= kBandHeader;
    if (b->bandKind == kBandRecord) BandSetRangeLong(b, 1);
    if (b->bandKind == kBandPage) {
      b->bandFlags |= kBandHeadings;
      o->layoutFlags &= ~(kFOFitHeight | kFOBreakable);
    }
    if (b->bandKind == kBandReport) b->bandFlags |= 0xC;
    o->left = 0;
    o->top = y;
    o->width = std::max(0, printableW - 1);
    // A printable height under 500 would make the record band negative, so it is held at 0.
    o->height = std::max(0, labels ? rows[i].labelled : rows[i].height);
    y += o->height;
    UICinsertChild(report, o, 1, nullptr, 0);
    made[i] = b;
  }
  // The record band has no second half and is its own partner; the page and report bands are
  // joined header to footer.
  made[2]->partnerBand = made[2];
  BandPair(made[1], made[3]);
  BandPair(made[0], made[4]);
  for (int i = 0; i < 5; ++i) {
    char label[96] = {};
    std::snprintf(label, sizeof label, "%s", BandLabel(made[i]));
    char suffix[32] = {};
    loadText(rows[i].suffix, suffix, sizeof suffix);
    char name[160] = {};
    std::snprintf(name, sizeof name, "%s%s", label, suffix);
    // A name must not begin with a space here, so a leading one is replaced by a number sign.
    if (name[0] == ' ') name[0] = '#';
    UIOputName(made[i], name);
  }
  // The running top has passed all five bands by now, so it is the height of the whole stack.
  report->extentH = y;
  // Objects already placed in the header need no cleaning up of their own on failure, because
  // emptying the report takes the header away with them.
  if (!labels && pageHeaderObjects(report, made[1], printableW)) return failed();
  FMdesignCallsOf().select(report, 1);
  f->runState &= ~0x4u;
  f->runState |= 0x10;
  // Only the restart options the data model can give stay; without any the report runs without
  // locking its tables.
  const std::uint32_t kept = f->documentFlags & kFMDocRefreshBits & RMdataModelCaps(f->dataModel);
  f->documentFlags = (f->documentFlags & ~kFMDocRefreshBits) | (kept ? kept : 0x20u);
  return 0;
}
}  // namespace layoutrt
