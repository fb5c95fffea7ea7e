// Summary aggregators: Sum, Count, Min, Max, Avg, Std, Var, First, Last and Prev over the records
// an owner feeds them one at a time (form fields that show a summary, report bands, graphs and
// crosstabs). Each reads its operand (a table field of the current record, or a term of a
// calculated expression) and keeps its running state in typed report values.
#pragma once
#include <cstdint>

#include "objsvc/props.h"

struct TableLink;
struct VNMSession;
struct UIObject;
struct RPAggregator;  // opaque: the handle owners hold

// Summary kinds and modifier bits.
enum RPSummaryKind : std::uint32_t {
  kRPSum = 1,
  kRPCount = 2,
  kRPMin = 3,
  kRPMax = 4,
  kRPAvg = 5,
  kRPStd = 6,
  kRPVar = 7,
  kRPFirst = 8,
  kRPLast = 9,
  kRPPrev = 10
};
constexpr std::uint32_t kRPUnique = 0x40, kRPCumulative = 0x80;
// Source kinds of a descriptor.
constexpr std::uint8_t kRPSourceField = 1, kRPSourceCalc = 2, kRPSourceExpression = 5;

// The summary descriptor as the aggregators read it. It belongs to the caller and must outlive
// the aggregator, which keeps a pointer to it.
struct RPSummaryDescriptor {
  std::uint8_t kind = kRPSourceField;  // 1 table field, 2 calculated field; 5 while an expression aggregator is made
  std::uint32_t summaryKind = 0;       // 1 to 10
  std::uint32_t flags = 0;             // kRPUnique, kRPCumulative
  TableLink* link = nullptr;           // the summarised table
  std::uint16_t field = 0;             // table field: its number
  std::uint32_t spoolKey = 0;
  ValueProp term{};  // expression: the term's value, whose type word gives the term's type
  // The report's session: where the unique filter of a summary without a table link lives.
  VNMSession* session = nullptr;
  // An expression's term read by its owner (a report run reads the record it walks), instead of
  // the registered reader: 0 and the value, or an error code.
  int (*termReader)(void* data, UIObject* object, int term, ValueProp* value) = nullptr;
  void* termData = nullptr;
};

// How an expression's term is read: the forms engine evaluates the object's calculation for the
// term into the value (0 or an error code). Registered by the forms engine when it starts.
using RPCalcTermReader = int (*)(UIObject* object, int term, ValueProp* value);
OBJAPI void RPsetCalcTermReader(RPCalcTermReader reader);
// A term evaluated once through the registered reader: 0 and the value, 33026 without a reader,
// or the reader's code.
OBJAPI int RPreadCalcTerm(UIObject* object, int term, ValueProp* value);
// A table field of the link's current record buffer as a value property: 0, 33026 for a field
// the link does not have or one kept as a value property (memo, picture, binary), 33025.
OBJAPI int RPFieldValueProp(TableLink* link, std::uint16_t field, ValueProp* value);

constexpr int kRPOutOfMemory = 33025;

OBJAPI int FMcreateAgg(RPSummaryDescriptor* descriptor, RPAggregator** aggregator);
OBJAPI int FMcreateAggExpr(UIObject* object, RPSummaryDescriptor* descriptor, RPAggregator** aggregator, int term);
OBJAPI void FMdestroyAgg(RPAggregator* aggregator);
OBJAPI void FMclearAgg(RPAggregator* aggregator);
// Adds the current record of the summarised table (the owner has positioned it).
OBJAPI void FMaccumAgg(RPAggregator* aggregator);
// Replaces what the former record buffer contributed by what the current record contributes;
// 0 when the aggregator cannot (the owner then rebuilds the summary in a full pass).
OBJAPI int FMundoAccumAgg(RPAggregator* aggregator, std::uint8_t* formerRecord);
// The first engine error the aggregator's unique filter met (0: none); a value it could not
// test is not counted.
OBJAPI int FMgetAggError(RPAggregator* aggregator);
// The result's engine field type.
OBJAPI int FMgetAggType(RPAggregator* aggregator);
// The result: *blank 1 for a blank result; a non-blank payload copied into the buffer (2, 4 or 8
// bytes, a zero-terminated text of at most 256 bytes, a 32-byte value property). Always 0.
OBJAPI int FMgetAggValue(RPAggregator* aggregator, void* buffer, int* blank);
// The result as a value property (its type by the result's report value type).
OBJAPI int FMgetAggValueProp(RPAggregator* aggregator, ValueProp* value);
