// Summaries of running forms: entries on the table links (shared between fields that show the
// same summary), invalidation by the data layer's notifications (patched in place when the
// aggregator can replace one record's contribution), the recalculation pass over a link's
// records before the form repaints, and freeing.
#include "layoutrt/summary.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "coresvc/fastmem.h"
#include "coresvc/tablelink.h"
#include "dataint.h"
#include "runcalls.h"

namespace layoutrt {
namespace lrsummary {

// The lists, by the link they hang on (the engine's link record has no room for a list head).
std::unordered_map<TableLink*, SummaryEntry*>& lists() {
  // A link has a key here just while it has at least one entry, as the free and unregister
  // functions erase an emptied head. That lets the notice and recalculation functions return at
  // once on an empty map.
  static std::unordered_map<TableLink*, SummaryEntry*> m;
  return m;
}
std::unordered_set<TableLink*>& summing() {
  static std::unordered_set<TableLink*> s;
  return s;
}
FFsummaryPass gLastPass{};
FFsummaryTermEval gTermEval = nullptr;
FFsummaryRedraw gRedraw = nullptr;
constexpr int kWaitCursorRecord = 50;
constexpr DWORD kAliasLink = 0x0002, kBulkState = 0x0200;

// The link a summary's list hangs on: alias links climb to their masters.
TableLink* listLink(TableLink* link) {
  while (link && (link->linkOptions & kAliasLink) && link->master) link = link->master;
  return link;
}

bool numeric(int type) { return type == 5 || type == 6 || type == 7 || type == 8 || type == 12 || type == 13 || type == 14; }

void redraw(SummaryEntry* e) {
  if (!gRedraw) return;
  for (UIObject* f : e->fields) gRedraw(f);
}

void freeEntry(SummaryEntry* e) {
  // recalcLink clears kSummaryLazy when it gives an entry its aggregator, so one made that late is
  // destroyed here too.
  if (e->aggregator && !(e->flags & kSummaryLazy)) FMdestroyAgg(e->aggregator);
  e->aggregator = nullptr;
  delete e;
}


// An entry touched by a change: patched with the former record when its aggregator can, else dirty.
void update(SummaryEntry* e, std::uint8_t* former) {
  if (former && e->aggregator && FMundoAccumAgg(e->aggregator, former)) {
    redraw(e);
    return;
  }
  redraw(e);
  e->flags |= kSummaryDirty;
  if (UIManager* d = e->link ? documentOf(e->link->owner) : nullptr) FMrunCalls().deferPaint(d);
}

// One pass over the records of a link for its entries from `start` on.
int recalcLink(TableLink* link, SummaryEntry* start) {
  // Entries before `start` keep their values; those from it on are cleared and summed again even
  // when clean. With entries clean, dirty, clean, the second and third are recomputed.
  FFsummaryPass pass{};
  const DWORD savedState = link->recordState;
  const LONG savedRow = link->windowRow, savedCurrent = link->currentRow;
  // Without a current record there is no bookmark, and the restoring below goes by the saved state
  // bits instead.
  BYTE* mark = (savedState & TLR_CURRENT) && link->cursor ? FMbookMark(link) : nullptr;
  const bool callbacks = (link->openState & TLS_REFRESH) && !(link->notifyState & TLN_NO_CALLBACKS);
  if (callbacks) FMregisterRefresh(link, 0);
  // Old totals must go before the walk, or the records would be added on top of them.
  for (SummaryEntry* e = start; e; e = e->next)
    if (e->aggregator) FMclearAgg(e->aggregator);
  const bool dependents = link->firstOneToOne || link->firstOneToMany;
  TableLink* top = tupleTop(link);
  summing().insert(top);
  HCURSOR previous = nullptr;
  bool waiting = false;
  // A link without a cursor or a record buffer skips the loop, and this code becomes the result.
  int r = link->cursor && link->recordBuffer ? FMfirstRecord(link) : kFDMNotRunMode;
  while (r == 0 && (link->recordState & TLR_CURRENT)) {
    if (dependents) {
      FMsynchDetails(link->firstOneToOne);
      FMsynchDetails(link->firstOneToMany);
    }
    if (++pass.records == kWaitCursorRecord && !waiting) {
      previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
      waiting = true;
      pass.waitCursorAt = pass.records;
    }
    for (SummaryEntry* e = start; e; e = e->next) {
      if (e->aggregator) {
        FMaccumAgg(e->aggregator);
        continue;
      }
      // A calculated field's summary gets its aggregator at its first value.
      if (!gTermEval || e->fields.empty()) continue;
      ValueProp v;
      NewValueProp(&v);
      // The aggregator needs the type of a real value. With values blank, 4, 6 the first record is
      // passed over, the second creates the aggregator and is accumulated at once, and the third
      // takes the plain branch above. If no value turns up, the entry reads as blank.
      if (gTermEval(e->fields.front(), e->paramIndex, &v) == 0 && !(v.flags & (kVPBlank | kVPError))) {
        const ValueProp held = e->descriptor.term;
        // The descriptor borrows v for the creation call alone. The held term is put back before
        // FreeValueProp(&v), so the descriptor does not refer to freed data; just the type is
        // kept.
        e->descriptor.term = v;
        RPAggregator* a = nullptr;
        if (FMcreateAggExpr(e->fields.front(), &e->descriptor, &a, e->paramIndex) == 0 && a) {
          e->aggregator = a;
          e->flags &= ~kSummaryLazy;
          FMaccumAgg(a);
        }
        e->descriptor.term = held;
        e->descriptor.term.type = v.type;
      }
      FreeValueProp(&v);
    }
    // The walk reads into the link's own record buffer, which is why the shown record has to be
    // fetched again afterwards.
    r = fmEngine().nextRecord(link->cursor, 0, link->recordBuffer, nullptr);
    if (dependents) FMmarkDependents(link, TLR_BOF, TLR_CURRENT);
  }
  // Taken out before the redraw below, so FFlinkSumming answers 0 while the fields are redrawn.
  summing().erase(top);
  for (SummaryEntry* e = start; e; e = e->next) {
    e->flags &= ~kSummaryDirty;
    redraw(e);
  }
  if (callbacks) FMregisterRefresh(link, 1);
  if (TableLink* root = link->owner ? link->owner->dataModel : nullptr; root && (root->recordState & TLR_BRACKET)) {
    FDMexitRefresh(root);
    FDMenterRefresh(root);
  }
  // The link is put back on the record it showed.
  if (mark) {
    fmEngine().setToBookMark(link->cursor, mark);
    fmEngine().getRecord(link->cursor, 0, link->recordBuffer, nullptr);
    fastfree(mark);
  } else if (link->cursor) {
    if (savedState & TLR_EOF)
      FMmoveEOF(link);
    else
      FMmoveBOF(link);
  }
  // These three come after the moves above, so whatever the moves write in them is overwritten.
  link->recordState = savedState;
  link->windowRow = savedRow;
  link->currentRow = savedCurrent;
  if (dependents) {
    FMsynchDetails(link->firstOneToOne);
    FMsynchDetails(link->firstOneToMany);
  }
  // The flag matters because SetCursor with the null initial value would remove the cursor from
  // the screen.
  if (waiting) SetCursor(previous);
  gLastPass = pass;
  return r == ZQE_EOF ? 0 : r;
}

}  // namespace lrsummary
}  // namespace layoutrt

using namespace layoutrt;

// Types 3, 9 and 15 can be counted but not totalled, compared or taken as first, last or previous;
// type 4 allows those last three as well as counting.
int FFaggAllowsType(int type, std::uint32_t op) {
  switch (op) {
    case 0: return 1;
    case kRPSum:
    case kRPAvg:
    case kRPStd:
    case kRPVar: return lrsummary::numeric(type) ? 1 : 0;
    case kRPCount: return type >= 1 && type <= 15 ? 1 : 0;
    case kRPMin:
    case kRPMax: return type == 1 || type == 2 || type == 10 || type == 11 || lrsummary::numeric(type) ? 1 : 0;
    case kRPFirst:
    case kRPLast:
    case kRPPrev: return type >= 1 && type <= 15 && type != 3 && type != 9 && type != 15 ? 1 : 0;
    default: return 0;
  }
}

SummaryEntry* FFsummaryList(TableLink* link) {
  // A lookup with find, unlike operator[], leaves no empty head in the map.
  auto it = lrsummary::lists().find(lrsummary::listLink(link));
  return it == lrsummary::lists().end() ? nullptr : it->second;
}

int FFregisterSummaryFor(UIObject* field, void* binding, TableLink* link, std::uint16_t fieldNumber, std::uint32_t op,
                         std::uint32_t modifiers, TableLink* context, int share, std::int32_t paramIndex,
                         SummaryEntry** entry) {
  if (entry) *entry = nullptr;
  // A null link counts as success with *entry null, so callers must check the entry as well.
  if (!link) return 0;
  // Unique and cumulative summaries are the report bands'; a form would show them as plain ones.
  if (modifiers & (kRPUnique | kRPCumulative)) return kSummaryModifierRefused;
  // The low five bits choose the operation: 0x25 becomes 0x05.
  op &= 0x1F;
  TableLink* head = lrsummary::listLink(link);
  if (share) {
    // Aliases of one master keep their entries in the same list, so the link itself is compared
    // too. An entry still without an aggregator is not shared.
    for (SummaryEntry* e = FFsummaryList(head); e; e = e->next)
      if (e->aggregator && e->descriptor.summaryKind == op && e->descriptor.flags == 0 && e->link == link &&
          e->descriptor.field == fieldNumber) {
        e->fields.push_back(field);
        if (entry) *entry = e;
        return 0;
      }
  }
  auto* e = new (std::nothrow) SummaryEntry();
  if (!e) return kRPOutOfMemory;
  e->fields.push_back(field);
  e->binding = binding;
  e->link = link;
  e->context = context;
  e->paramIndex = paramIndex;
  e->descriptor.kind = share ? kRPSourceField : kRPSourceCalc;
  e->descriptor.summaryKind = op;
  e->descriptor.link = link;
  e->descriptor.field = fieldNumber;
  e->flags = kSummaryDirty;
  int r = 0;
  if (share)
    r = FMcreateAgg(&e->descriptor, &e->aggregator);
  else
    e->flags |= kSummaryLazy;
  // The entry is listed and handed back even when FMcreateAgg failed and r is nonzero. Being dirty
  // and first, a new entry makes the next recalculation take in the whole list.
  SummaryEntry*& first = lrsummary::lists()[head];
  e->next = first;
  first = e;
  if (entry) *entry = e;
  return r;
}

int FFgetSummaryEntryValue(SummaryEntry* entry, ValueProp* value) {
  if (!value) return 0;
  if (!entry || !entry->aggregator) {
    FreeValueProp(value);
    value->flags |= kVPBlank;
    return 0;
  }
  return FMgetAggValueProp(entry->aggregator, value);
}

void FFinvalidateSummaries(TableLink* tree, TableLink* changedLink, std::uint16_t fieldNumber, std::uint8_t* oldRecord,
                           int dependentsOnly) {
  if (!changedLink) return;
  // In bulk state the former record is withheld, so entries become dirty instead of being patched.
  std::uint8_t* former = (changedLink->recordState & lrsummary::kBulkState) ? nullptr : oldRecord;
  eachTreeLink(tree, [&](TableLink* l) {
    auto it = lrsummary::lists().find(l);
    if (it == lrsummary::lists().end()) return;
    for (SummaryEntry* e = it->second; e; e = e->next) {
      if (e->flags & kSummaryDirty) continue;
      if (e->link == changedLink) {
        // Field number 0 stands for the whole record; a change of field 4 touches entries on field
        // 4 and not those on field 7.
        if (!dependentsOnly && (fieldNumber == 0 || fieldNumber == e->descriptor.field)) lrsummary::update(e, former);
      } else if (FMdependsOnTable(e->link, changedLink)) {
        // oldRecord belongs to the changed link, not to this entry's, so it cannot serve for a
        // patch.
        lrsummary::update(e, nullptr);
      }
    }
  });
}

void FFsummariesHearNotice(TableLink* tree, TableLink* link, int code, std::uint16_t fieldNumber,
                           std::uint8_t* oldRecord) {
  if (lrsummary::lists().empty() || !tree || !link) return;
  switch (code) {
    case 21: FFinvalidateSummaries(tree, link, fieldNumber, oldRecord, 0); break;
    case 24:
    case 25:
    case 36: FFinvalidateSummaries(tree, link, 0, nullptr, 1); break;
    case 26:
    case 28:
    case 31:
    case 38:
    case 40:
    case 41:
    case 42: FFinvalidateSummaries(tree, link, 0, nullptr, 0); break;
    default: break;
  }
}

int FFrecalcSummaries(TableLink* link) {
  if (lrsummary::lists().empty()) return 0;
  int r = 0;
  eachTreeLink(link, [&](TableLink* l) {
    // The callback cannot stop the walk, so after a failure the remaining links return here, their
    // entries still dirty.
    if (r) return;
    auto it = lrsummary::lists().find(l);
    if (it == lrsummary::lists().end()) return;
    SummaryEntry* first = it->second;
    while (first && !(first->flags & kSummaryDirty)) first = first->next;
    if (!first) return;
    // Entries over another link of an alias chain are walked on their own link.
    r = lrsummary::recalcLink(first->link ? first->link : l, first);
  });
  return r;
}

void FFfreeSummaries(TableLink* link) {
  eachTreeLink(link, [](TableLink* l) {
    auto it = lrsummary::lists().find(l);
    if (it == lrsummary::lists().end()) return;
    for (SummaryEntry* e = it->second; e;) {
      SummaryEntry* next = e->next;
      lrsummary::freeEntry(e);
      e = next;
    }
    lrsummary::lists().erase(it);
  });
}

void FFunregisterField(UIObject* field, TableLink* tree) {
  eachTreeLink(tree, [&](TableLink* l) {
    auto it = lrsummary::lists().find(l);
    if (it == lrsummary::lists().end()) return;
    // `at` is the address of the pointer that leads to the current entry, the map's head or a
    // `next`, so unlinking the first needs no separate case.
    SummaryEntry** at = &it->second;
    while (SummaryEntry* e = *at) {
      e->fields.erase(std::remove(e->fields.begin(), e->fields.end(), field), e->fields.end());
      // An entry shared by two fields survives the loss of one and is freed with the second.
      if (e->fields.empty()) {
        *at = e->next;
        lrsummary::freeEntry(e);
      } else {
        at = &e->next;
      }
    }
    if (!it->second) lrsummary::lists().erase(it);
  });
}

// Asked by the tuple's top, so any link under the same top answers 1 during the pass.
int FFlinkSumming(TableLink* link) { return link && lrsummary::summing().count(tupleTop(link)) ? 1 : 0; }

FFsummaryPass FFlastSummaryPass() { return lrsummary::gLastPass; }

void FFsetSummaryTermEval(FFsummaryTermEval evaluate) {
  lrsummary::gTermEval = evaluate;
  RPsetCalcTermReader(evaluate);
}

void FFsetSummaryRedraw(FFsummaryRedraw redraw) { lrsummary::gRedraw = redraw; }
