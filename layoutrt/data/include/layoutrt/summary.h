// Summaries of running forms: fields that show Sum, Count, Min, Max, Avg, Std, Var, First, Last or
// Prev of a column. Their summaries live on the table links of the form's data model as summary
// entries, each owning an aggregator; fields that show the same summary share one entry. Entries
// are marked dirty when data changes (or patched in place when the aggregator can), recalculated
// in one pass over the records before the form repaints, and freed when the form leaves run mode.
#pragma once
#include <cstdint>
#include <vector>

#include "layoutrt/layoutrt.h"
#include "objsvc/aggregate.h"

struct TableLink;

struct SummaryEntry {
  SummaryEntry* next = nullptr;    // the next entry of the same link
  std::vector<UIObject*> fields;   // the fields that show this summary
  RPSummaryDescriptor descriptor;  // what the aggregator summarises
  void* binding = nullptr;         // the first registering field's binding
  TableLink* link = nullptr;       // the summarised link
  TableLink* context = nullptr;    // the record source the summary was registered in
  RPAggregator* aggregator = nullptr;
  std::uint32_t flags = 0;       // kSummaryDirty, kSummaryLazy
  std::int32_t paramIndex = 0;   // a calculated field's summary: its expression reference (from 1)
  // With kSummaryShown: the value a report band shows (its bytes; empty: blank), no aggregator.
  std::vector<std::uint8_t> shown;
};
constexpr std::uint32_t kSummaryDirty = 0x1, kSummaryLazy = 0x2, kSummaryShown = 0x4;
// A form field's summary with the Unique or cumulative modifier: refused (those modifiers are
// the report bands'), "Attempted to assign an illegal value to the property."
constexpr int kSummaryModifierRefused = 33858;

// 1 when the summary operator applies to a value of the engine field type.
LRTAPI int FFaggAllowsType(int type, std::uint32_t op);
// The list of entries that hangs on a link (the link found by climbing alias links to their
// masters); null when none.
LRTAPI SummaryEntry* FFsummaryList(TableLink* link);
// Registers a summary of a field: shared with an entry of the same operator, link and column
// when `share` is set, else a new entry without aggregator for a calculated field's reference.
// 0, 33025 out of memory, kSummaryModifierRefused for a modifier. *entry receives the entry.
LRTAPI int FFregisterSummaryFor(UIObject* field, void* binding, TableLink* link, std::uint16_t fieldNumber,
                                std::uint32_t op, std::uint32_t modifiers, TableLink* context, int share,
                                std::int32_t paramIndex, SummaryEntry** entry);
// The entry's current value (blank without entry or aggregator).
LRTAPI int FFgetSummaryEntryValue(SummaryEntry* entry, ValueProp* value);
// Marks or patches the summaries touched by a data change.
LRTAPI void FFinvalidateSummaries(TableLink* tree, TableLink* changedLink, std::uint16_t fieldNumber,
                                  std::uint8_t* oldRecord, int dependentsOnly);
// The data layer's notifications, as they reach the summaries of the document's tree.
LRTAPI void FFsummariesHearNotice(TableLink* tree, TableLink* link, int code, std::uint16_t fieldNumber,
                                  std::uint8_t* oldRecord);
// Recalculates the dirty summaries of a link tree in one pass over each link's records.
LRTAPI int FFrecalcSummaries(TableLink* link);
// Frees every entry of the link tree, destroying their aggregators.
LRTAPI void FFfreeSummaries(TableLink* link);
// Takes a field out of every entry of a tree; entries left without fields are freed.
LRTAPI void FFunregisterField(UIObject* field, TableLink* tree);
// Whether a link is being walked by a summary pass (its values then come without refresh).
LRTAPI int FFlinkSumming(TableLink* link);

// What the last pass did: the records it walked and the record at which it showed the wait
// cursor (0: it did not).
struct FFsummaryPass {
  int records;
  int waitCursorAt;
};
LRTTESTAPI FFsummaryPass FFlastSummaryPass();
// How a pass evaluates a calculated field's reference for a lazy entry (the calculations
// register it): 0 and the value, or an error.
using FFsummaryTermEval = int (*)(UIObject* field, int paramIndex, ValueProp* value);
LRTAPI void FFsetSummaryTermEval(FFsummaryTermEval evaluate);
// How a field is redrawn when its summary changed (the Field registers it).
using FFsummaryRedraw = void (*)(UIObject* field);
LRTAPI void FFsetSummaryRedraw(FFsummaryRedraw redraw);
