// Design operations of reports: adding a group band pair and a page break, the record band's
// sort list (which fields may be sorted on, trimming it when tables or fields leave the data
// model) and the restart options a data model allows.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"

#include "coresvc/tablelink.h"
#include "dataint.h"
#include "layoutrt/band.h"
#include "layoutrt/data.h"
#include "layoutrt/embed.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/selection.h"
#include "shapeops.h"

// Changes the band structure of a report and answers which sorting and restart choices its data
// model allows. The functions start from FMrecord(report), whose dataModel is the master of a tree
// of table links, and from the record band, around which group pairs are placed in the report's
// child list. The record band owns its sort list, and a null list stands for no sorting. New
// objects are created first and inserted only once they are filled in, and an operation that fails
// destroys what it created. Pairs made for a run carry mode bits 0x6, by which RMremoveRunBands
// finds them again.
SRVAPI void APNnotifyEx(APInfo* app, int kind, LONG source, LONG detail, LONG object, LONG extra);

namespace layoutrt {
namespace lrrepdesign {
constexpr int kObjectsChanged = 7;  // notice kind: objects inserted, removed or renamed
constexpr int kNoMaster = 34072, kDbaseDetail = 34075, kBreakOutside = 34063, kNoSortTable = 34068;

// Tests the links below the master, not the master itself: a report over a single dBASE table
// passes, while one with a dBASE table as a detail is refused by RMcreateBand and RMsortPrecheck.
// A null master counts as having no such detail.
bool dbaseDetail(TableLink* master) {
  bool found = false;
  if (!master) return false;
  auto check = [&](TableLink* l) {
    if (FMisDbase(l)) found = true;
  };
  eachTreeLink(master->firstOneToOne, check);
  eachTreeLink(master->firstOneToMany, check);
  return found;
}
void logError(UIManager* report, int code) { FMerror(report, nullptr, code, 1); }
}  // namespace lrrepdesign

using namespace lrrepdesign;

// Climbs the master pointers to the link that has none. A link without a master is its own top,
// and null gives null.
TableLink* RMchainTop(TableLink* link) {
  while (link && link->master) link = link->master;
  return link;
}

BandSortList* RMsortList(UIManager* report) {
  ReportBand* record = FMrecordBand(report);
  return record ? record->sortList : nullptr;
}

// Drops entries without a link, entries whose chain no longer ends at the report's master, and the
// one field named by link and field. With a null link only the first two tests remove anything.
// The links in the entries are followed upwards, so call this while they are still allocated.
int RMtrimSortList(UIManager* report, TableLink* link, std::uint32_t field) {
  ReportBand* record = FMrecordBand(report);
  if (!record || !record->sortList) return 0;
  TableLink* master = FMrecord(report) ? FMrecord(report)->dataModel : nullptr;
  auto& v = record->sortList->entries;
  // Runs from the back, because an erase shifts the entries after it and those have been looked at
  // already.
  for (std::size_t i = v.size(); i-- > 0;) {
    const BandSortEntry& e = v[i];
    if (!e.link || RMchainTop(e.link) != master || (e.link == link && e.fieldNumber == field))
      v.erase(v.begin() + std::ptrdiff_t(i));
  }
  // An emptied list is deleted, not kept, so that a null sortList goes on meaning that there is no
  // sorting.
  if (v.empty()) {
    delete record->sortList;
    record->sortList = nullptr;
  }
  return 0;
}

// Answers 1 when the field may be offered for sorting. Field numbers start at 1, so 0 is refused
// along with a null link.
int RMfieldIsSortable(UIManager* report, TableLink* link, std::uint16_t field) {
  if (!link || !field) return 0;
  if (FMfieldRights(link, field) == 2) return 0;
  // A detail's link fields follow its master.
  if (link->master && link->detailFields &&
      FMfieldInList(field, link->detailFields, int(link->linkFieldCount)))
    return 0;
  // A field that already groups the records is refused. The walk can stop at the record band
  // because group headers stand before it. Groups by record count are passed over, since they have
  // no table or field to compare.
  for (UIObject* o = report->first; o; o = o->next) {
    ReportBand* b = FMasBand(o);
    if (!b) continue;
    if (b->bandKind == kBandRecord) break;
    if (b->bandKind == kBandGroup && b->rangeKind != kRangeRecords && b->groupTable == link &&
        b->groupField == field)
      return 0;
  }
  return 1;
}

// Gives the restart bits (within 0x1F0) that the whole link tree supports; starting from the
// chain's top makes the answer the same for each link of the tree. A dBASE table cuts 0x1F0 to
// 0xB0, losing 0x40 and 0x100. One link that neither FMisDbase nor FMisVandrel accepts cuts the
// result to 0x30, whatever the others gave.
std::uint32_t RMdataModelCaps(TableLink* link) {
  if (!link) return 0x1F0;
  std::uint32_t caps = 0x1F0;
  bool other = false;
  eachTreeLink(RMchainTop(link), [&](TableLink* l) {
    if (other || !(caps & 0x80)) return;
    if (FMisDbase(l))
      caps &= 0xB0;
    else if (!FMisVandrel(l))
      other = true;
  });
  return other ? 0x30 : caps;
}

// Makes a header and footer pair around the record band and returns the header, or null after
// logging the reason. The pair starts as a group of one record with no table or field.
ReportBand* RMcreateBand(UIManager* report) {
  FormMgr* f = FMrecord(report);
  if (!f || !f->dataModel) return nullptr;
  if (dbaseDetail(f->dataModel)) {
    logError(report, kDbaseDetail);
    return nullptr;
  }
  UIClassInfo* cls = FindUIClassInfo("Band");
  UIObject* a = cls ? FMcreateObjectOfClass(report, cls) : nullptr;
  UIObject* b = cls ? FMcreateObjectOfClass(report, cls) : nullptr;
  // Both halves or neither: a band without its partner must not reach the report, so the one that
  // was made is destroyed.
  if (!a || !b) {
    if (a) UIOdestroy(a);
    if (b) UIOdestroy(b);
    logError(report, 33025);
    return nullptr;
  }
  ReportBand* header = FMasBand(a);
  ReportBand* footer = FMasBand(b);
  BandPair(header, footer);
  const bool labels = (f->documentFlags & kFMDocBandLabels) != 0;
  ReportBand* record = FMrecordBand(report);
  // The pair is as wide as the bands it stands among: the page's printable width (a band wider
  // than that would be clipped in every run).
  const std::int32_t width =
      record ? record->width : std::max(0, f->printable.right - f->printable.left - 1);
  for (ReportBand* h : {header, footer}) {
    h->bandKind = kBandGroup;
    h->rangeKind = kRangeRecords;
    BandSetRangeLong(h, 1);
    h->groupTable = nullptr;
    h->width = width;
    h->height = labels ? 930 : 720;
  }
  header->bandFlags |= kBandHeader;
  header->top = record ? record->top : 0;
  UICinsertChild(report, header, 1, record, 0);
  // Taking the footer's place directly after the record band, as the header's is directly before
  // it, puts the new pair inside the groups already there.
  UIObject* after = record ? record->next : nullptr;
  footer->top = after ? after->top : 0;
  UICinsertChild(report, footer, 1, after, 0);
  BandRelayout(report);
  FMsetModified(report, 1);
  // The desktop's windows that list a document's objects learn of the new band; a run's own
  // bands (run state 0x200) are nobody's business.
  if (APInfo* app = AppGetInfo(); app && !(f->runState & 0x200))
    APNnotifyEx(app, kObjectsChanged, LONG(report->cls->key), 0, LONG(UIOhandle(report)), 0);
  return header;
}

// Returns 0 also when the report has no record. If RMcreateBand fails, its own log entry holds the
// exact reason, and the caller just gets 33025. The undo stack is cleared only after a pair was
// really added.
int RMaddGroupBand(UIManager* report) {
  FormMgr* f = FMrecord(report);
  if (!f) return 0;
  if (!f->dataModel) {
    logError(report, kNoMaster);
    return kNoMaster;
  }
  if (!RMcreateBand(report)) return 33025;
  FMclearUndoStack(report);
  return 0;
}

// Places a break at height y and lets embedding choose its container; the break is kept only if it
// ends up inside a band. Each refusal destroys the object, logs a code and returns null.
UIObject* RMaddPageBreak(UIManager* report, std::int32_t y) {
  UIClassInfo* cls = FindUIClassInfo("PageBreak");
  UIObject* o = cls ? FMcreateObjectOfClass(report, cls) : nullptr;
  if (!o) {
    logError(report, 33025);
    return nullptr;
  }
  ReportBand* band = nullptr;
  // The bottom edge belongs to the next band: with a top of 0 and a height of 720, y = 719 is
  // inside and y = 720 is not.
  for (UIObject* c = report->first; c; c = c->next)
    if (ReportBand* b = FMasBand(c); b && y >= c->top && y < c->top + c->height) {
      band = b;
      break;
    }
  const int refusal = !band ? kBreakOutside : band->bandKind == kBandPage ? kBandNotInPageBand : 0;
  if (refusal) {
    UIOdestroy(o);
    logError(report, refusal);
    return nullptr;
  }
  o->left = band->left;
  o->top = y;
  o->height = 1;
  o->width = std::max(0, band->width - 1);
  auto* placed = static_cast<FormObj*>(o);
  // The state bit 0x10 is set just for the insertion and the embedding, and is cleared before the
  // outcome is examined.
  placed->windowState |= 0x10;
  UICinsertChild(report, o, 1, nullptr, 0);
  FMautoEmbedSelf(o, 2, nullptr);
  placed->windowState &= ~0x10u;
  UIObject* into = o->container;
  const bool crossing = !into || into == report || (into->modeBits & 0x2) || !FMasBand(into);
  if (crossing) {
    if (into) UICinsertChild(into, o, 0, nullptr, 0);
    UIOdestroy(o);
    logError(report, kBandBreakCrosses);
    return nullptr;
  }
  FOBselectAll(report, 0, 0);
  FOBSelect(o, 1);
  return o;
}

// Returns the code without logging it, so the caller decides how to show it; RMsortDialog hands it
// on unchanged.
int RMsortPrecheck(UIManager* report) {
  FormMgr* f = FMrecord(report);
  if (!f || !f->dataModel) return kNoSortTable;
  if (dbaseDetail(f->dataModel)) return kDbaseDetail;
  return 0;
}
}  // namespace layoutrt

namespace layoutrt {
// Makes sure that a run has a records group at least as small as the record band's own record
// limit, adding a pair of no height if needed. It returns 0 both when nothing was needed and when
// the pair was added.
int RMaddRunRecordsGroups(UIManager* design) {
  FormMgr* f = FMrecord(design);
  if (!f || !f->dataModel) return 0;
  ReportBand* record = FMrecordBand(design);
  if (!record || record->recordCount == 0) return 0;
  // The smallest records group before the record band.
  std::int32_t smallest = -1;
  for (UIObject* o = design->first; o && o != record; o = o->next)
    if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandGroup && b->rangeKind == kRangeRecords)
      smallest = smallest < 0 ? BandRangeLong(b) : std::min(smallest, BandRangeLong(b));
  const std::int32_t each = BandRangeLong(record);
  // With a limit of 5, an existing group of 3 is enough and nothing is added; if the smallest is
  // 10, or there is none, a pair of 5 is made.
  if (smallest >= 0 && each >= smallest) return 0;
  UIClassInfo* cls = FindUIClassInfo("Band");
  UIObject* a = cls ? FMcreateObjectOfClass(design, cls) : nullptr;
  UIObject* b = cls ? FMcreateObjectOfClass(design, cls) : nullptr;
  if (!a || !b) {
    if (a) UIOdestroy(a);
    if (b) UIOdestroy(b);
    FMerror(design, nullptr, 34056, 1);
    return 33025;
  }
  ReportBand* header = FMasBand(a);
  ReportBand* footer = FMasBand(b);
  BandPair(header, footer);
  for (ReportBand* h : {header, footer}) {
    h->bandKind = kBandGroup;
    h->rangeKind = kRangeRecords;
    BandSetRangeLong(h, each);
    h->left = record->left;
    h->top = record->top;
    h->width = record->width;
    h->height = 0;
    // Made for the run only: never stored.
    h->modeBits |= 0x6;
  }
  header->bandFlags = kBandHeader | kBandHeadings | kBandNoLabel;
  footer->bandFlags = kBandNoLabel;
  UICinsertChild(design, header, 1, record, 0);
  UICinsertChild(design, footer, 1, record->next, 0);
  return 0;
}

// Removes one run pair and returns at once, since the loop's current object has been destroyed by
// then. A null design is accepted.
void RMremoveRunBands(UIManager* design) {
  for (UIObject* o = design ? design->first : nullptr; o; o = o->next) {
    ReportBand* b = FMasBand(o);
    // Only the pair made for the run (both run-only mode bits): a user's own group band may be
    // unlabelled too.
    if (!b || !(b->bandFlags & kBandNoLabel) || b->bandKind != kBandGroup || (b->modeBits & 0x6) != 0x6) continue;
    ReportBand* partner = b->partnerBand ? FMasBand(b->partnerBand) : nullptr;
    for (ReportBand* h : {b, partner}) {
      if (!h) continue;
      // The tie is cut on both bands before they are destroyed, so neither goes while still
      // pointing at its partner.
      h->partnerBand = nullptr;
      UICinsertChild(design, h, 0, nullptr, 0);
      UIOdestroy(h);
    }
    BandRelayout(design);
    return;
  }
}
}  // namespace layoutrt

namespace layoutrt {
// Sets the bands to the page's width first, because the second pass takes the page breaks' width
// from their band. It then shifts the other objects by dx, or deals with those that would cross
// the right or bottom limit.
void RMfitBandsToPage(UIManager* report, std::int32_t dx, std::int32_t) {
  FormMgr* f = FMrecord(report);
  if (!f) return;
  const std::int32_t right = f->printable.right > 0 ? f->printable.right : f->pageWidth;
  const std::int32_t bottom = f->printable.bottom > 0 ? f->printable.bottom : f->pageHeight;
  for (UIObject* o = report->first; o; o = o->next) {
    if (!FMasBand(o)) continue;
    const LongRect r{o->left, o->top, o->left + f->pageWidth, o->top + o->height};
    UIop<UICsetChildBoundsOp>(report, kSlotSetChildBounds)(report, o, &r);
  }
  for (UIObject* band = report->first; band; band = band->next) {
    if (!FMasBand(band)) continue;
    for (UIObject* c = static_cast<UIContainer*>(band)->first; c;) {
      // Taken now, because the child may be destroyed below.
      UIObject* next = c->next;
      if (c->cls->key == kFMTypePageBreak) {
        c->width = std::max(0, band->width - 1);
      } else if (c->left + dx + c->width > right || c->top + c->height > bottom) {
        // It no longer fits: the user is told, and it goes unless the warning is cancelled.
        LONG answer = 1;
        if (report->window) {
          char format[96] = {}, name[256] = {}, text[400] = {};
          loadText(28155, format, sizeof format);
          UIOgetName(c, name);
          std::snprintf(text, sizeof text, format, name);
          MessageBeep(0);
          if (APInfo* app = AppGetInfo()) answer = ShowErrorStackDialog(app, ERRDLG_OK | ERRDLG_CANCEL, text, nullptr, nullptr, nullptr);
        }
        if (answer == 1) {
          UICinsertChild(band, c, 0, nullptr, 0);
          UIOdestroy(c);
        }
      } else if (dx) {
        const LongRect r{c->left + dx, c->top, c->left + dx + c->width, c->top + c->height};
        UIop<UICsetChildBoundsOp>(band, kSlotSetChildBounds)(band, c, &r);
      }
      c = next;
    }
  }
  FOBSelect(report, 1);
}
}  // namespace layoutrt

namespace layoutrt {
// Turns an option from 0 to 4 into restart bits, falling back where the data model lacks one. With
// caps 0xB0, option 1 gives 0x80 and option 4 gives 0x100 | 0x20 = 0x120; with caps 0x30, option 1
// falls back to 0x10. An unknown option returns before the flags are touched.
int RMsetRestartOption(UIManager* report, int option) {
  FormMgr* f = FMrecord(report);
  if (!f) return 33026;
  const std::uint32_t caps = RMdataModelCaps(f->dataModel);
  std::uint32_t bits = 0;
  switch (option) {
    case 0: bits = 0x10; break;
    case 1: bits = (caps & 0x80) ? 0x80 : 0x10; break;
    case 2: bits = 0x20; break;
    // Option 4 is option 3 plus 0x100, which is why the next case adds its bit with |= and does
    // not assign it.
    case 4: bits = 0x100; [[fallthrough]];
    case 3: bits |= (caps & 0x40) ? 0x40 : 0x20; break;
    default: return 33858;
  }
  f->documentFlags = (f->documentFlags & ~std::uint32_t(0x1F0)) | bits;
  return 0;
}
}  // namespace layoutrt
