// Calculated fields: a field whose binding is an expression over table fields and summaries,
// compiled as the field's calcField method. The values of the expression's references are
// handed to the compiled method in a script array; the result is kept in the binding until the
// data the expression uses changes.
#pragma once
#include <cstdint>
#include <vector>

#include "layoutrt/field.h"

struct TableLink;

// Codes of the calculations.
constexpr int kCalcSelfReference = 33914, kCalcBadExpression = 33830, kCalcCompileError = 33851,
              kCalcOtherMethodError = 35056;

// Evaluates the calculation (index 0) or one summary group of it (index: the group entry's
// position, from 1) into the binding's stored value: 0 or an error code.
LRTAPI int CallFFCalcEval(FormField* field, int index);
// 1 when the field is calculated and its expression uses a summary, else 0.
LRTAPI int FFcalcUsesSummaries(FormField* field);
// A report's run starts: a calculated field whose expression uses no summary gets a blank value
// and is evaluated on every read while the report runs, on the record its band shows (a
// summary's calculation is the run's).
LRTAPI void FFcalcReportRunStarts(FormField* field);
// Replaces the field's expression: 1 when it compiles; 0 when it does not, the previous expression
// then being put back and the compiler's first message logged (33851, or 35056).
LRTAPI int FFsetCalculation(FormField* field, const char* source);
// Registers the summaries the expression contains (the field's summary bindings).
LRTAPI int FFregisterCalcSummaries(FormField* field);
// Registers a table field's summary with sharing (the binding's entry and value type set).
LRTAPI int FFregisterSummary(FormField* field, FieldBinding* binding, TableLink* context);
// Registers the summaries of every field of a running form (its tables open).
LRTAPI void FFregisterFormSummaries(UIManager* document);
// 1 when a top-level reference is a table field; 2 when a reference uses the link (also inside a
// summary group), else 0.
LRTAPI int FFcalcHasTableReference(FormField* field);
LRTAPI int FFcalcReferencesTable(FormField* field, TableLink* link);
// The first table-field reference (also inside summary groups): 1, or 0 when none.
LRTAPI int FFcalcFirstTableReference(FormField* field, TableLink** link, std::uint16_t* fieldNumber,
                                     std::int32_t* recordIndex);
// A renumbered field: the reference at paramIndex (from 1) takes the new number; 33026 for an
// index outside the references (traced) or an entry that is no table field; 0 without references.
LRTAPI int FFcalcNewFieldNumber(FormField* field, std::int32_t paramIndex, std::uint16_t newNumber);
// The strongest dependency of a reference's table on the link, and that table.
LRTAPI int FFcalcDependency(FormField* field, TableLink* link, TableLink** deepest);
// 1 when a reference shows exactly that field of the link at that record index, or a reference's
// table depends on the link and the field is one of its linking fields.
LRTAPI int FFcalcUsesField(FormField* field, TableLink* link, std::uint16_t fieldNumber, std::int32_t recordIndex);
// The data layer's notifications, as they reach the calculated fields of a document.
LRTAPI void FFcalcHearNotice(UIManager* document, TableLink* link, int code, std::uint16_t fieldNumber);

// Each table-field reference (also inside summary groups) as a binding of its own: a table
// binding of the reference's link and field, the field's record index and the operator that
// summarises it (its own or its group's). The first non-zero answer ends the walk and is returned.
using FFcalcTableVisit = int (*)(FieldBinding* binding, void* data);
LRTAPI int FFcalcForEachTableReference(FormField* field, FFcalcTableVisit visit, void* data);
// Hands the link, field number and record index of every table-field reference to the report.
using FFcalcReferenceReport = void (*)(UIObject* field, TableLink* link, std::uint16_t fieldNumber,
                                       std::int32_t recordIndex, void* data);
LRTAPI int FFcalcReportReferences(FormField* field, FFcalcReferenceReport report, void* data);
// Adds the table of every table-field reference to the list (each once), for a copy.
LRTAPI int FFcalcCollectTables(FormField* field, std::vector<TableLink*>* tables);
// The object an object reference designates (its id in the document's object-id list).
LRTAPI UIObject* FFcalcObjectFromId(UIManager* document, FormField* field, std::uint32_t id);
// Each object reference's object; a walk started inside a walk of the same field does nothing.
// The first non-zero answer ends the walk and is returned.
using FFcalcObjectVisit = int (*)(UIObject* object, void* data);
LRTAPI int FFcalcForEachObjectReference(FormField* field, FFcalcObjectVisit visit, void* data);
// 1 when an object reference designates the object.
LRTAPI int FFcalcUsesObject(FormField* field, UIObject* object);
// A document-level walk through the table references of one calculation, resumed at `position`:
// 520 for a summarised reference, 136 for a plain one (the reference in the query), 0 at the end.
struct FFcalcSourceQuery {
  FormField* field;
  std::uint32_t position;  // references already stepped over
  TableLink* link;
  std::uint16_t fieldNumber;
  std::int32_t recordIndex;
};
LRTAPI int FFcalcNextSourceReference(UIManager* document, FFcalcSourceQuery* query);
// After a paste or load into another data model: each reference's link number (of `fromTree`)
// becomes that of the matching link of the field's form; a reference without match gets 0 and
// the answer is 33026. In a report the document is marked to be compiled again.
LRTAPI int FFcalcRemapLinks(FormField* field, TableLink* fromTree);
// Re-binds the field to the record source of its place for each table reference (mapped when
// resolving): 0, or 32 when a reference's link is refused (at once when resolving; otherwise the
// field is unbound by notice 12 after its state went to the undo stack).
LRTAPI int FFcalcRebind(FormField* field, int resolve, int final);
// Marks the summaries of the field's summary references to be recalculated.
LRTAPI void FFmarkCalcSummariesDirty(FormField* field);
