// The Crosstab (class 33) and its Cells (class 32): their instance records and the class set-up.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "internal.h"
#include "objsvc/props.h"

struct TableLink;
struct FormField;
namespace objsvc {
class SummaryAnswer;
struct SummaryCondition;
}

namespace layoutrt {
// Kinds of cells.
constexpr std::int32_t kCellSummaries = 0, kCellCategories = 1, kCellColumn = 2;
// Grid styles: Single, Double, Triple, 3D, None.
constexpr std::uint32_t kCrossGridSingle = 0, kCrossGridDouble = 1, kCrossGridTriple = 2, kCrossGrid3D = 3,
                        kCrossGridNone = 4;
// State bits: the crosstab runs (its answer and copies exist); Touched.
constexpr std::uint32_t kCrossRunning = 0x1, kCrossTouched = 0x8;

struct FormCell;
// What a crosstab printed on a report page shows: the column headings, and per printed row its
// category texts followed by each column's summaries. When rows remain past its room and it is
// Breakable, the next record is the first answer record not printed (the rows printed plus where
// it began).
struct CrosstabPrint {
  std::vector<std::string> headings;
  std::vector<std::vector<std::string>> rows;
  std::int32_t firstRecord = 0;
  std::int32_t nextRecord = 0;
  bool continues = false;
};
struct FormCrosstab : FormObj {
  TableLink* table;  // the defining table's link
  FormCell* columnCell;
  FormCell* categoriesCell;
  FormCell* summariesCell;
  std::uint32_t colour;  // the top byte is Translucent
  std::uint32_t gridStyle;
  std::uint32_t gridColour;
  std::uint32_t recordDivider;
  std::uint32_t rememberedRecord;  // the record of the last notice on the source table
  void* bindings;
  std::uint32_t state;
  void* answer;
  // While a document is read: the stored ids of the cells by kind and the table's number.
  std::uint16_t cellIds[3];
  std::uint8_t tableNumber;
  const CrosstabPrint* shownPrint;  // while a page draws it: the print shown instead of the cells
  CrosstabPrint* ownPrint;          // a report page's copy: what it prints (owned and shown)
  const UIObject* printedFrom;      // ... and the crosstab it is a copy of
};
struct FormCell : FormObj {
  std::int32_t kind;
  std::int32_t row;     // the answer row a copy shows (categories and summaries copies)
  std::int32_t column;  // the answer column a copy shows (column and summaries copies)
  std::uint32_t reserved[2];
  UIObject* headingField;   // the column cell's heading made for a run
  UIObject* setAsideField;  // the column cell's design field set aside meanwhile
  std::uint32_t colour;
  FormCell* nextCopy;
};

// The state bit that asks for a refresh once the data the crosstab summarises changed. It is the
// crosstab's own: the object's flags word keeps its repaint request at 0x400, which any
// invalidation sets.
constexpr std::uint32_t kCrossRefreshWanted = 0x400;

// The fields that define a crosstab: the column cell's first table-bound field (or none), the
// categories cell's and the summaries cell's table-bound fields in order.
struct CrosstabDefinition {
  FormField* column = nullptr;
  std::vector<FormField*> categories, summaries;
};
// 0, or 33807 (no column cell, no summary, neither category nor column field) or 33808 (more
// than 255 fields).
LRTTESTAPI int FMcrosstabDefinition(UIObject* crosstab, CrosstabDefinition* definition);
// The summary answer of a definition: 0, or the answer's code (SummaryAnswer::make); with the
// column names when asked; over the records that meet the conditions when given.
LRTTESTAPI int FMcrosstabAnswer(const CrosstabDefinition& definition, objsvc::SummaryAnswer** answer,
                                std::vector<std::string>* names,
                                const std::vector<objsvc::SummaryCondition>* conditions = nullptr);
// The answer's column headings, in ascending order of the column values.
std::vector<std::string> FMcrosstabHeadings(const objsvc::SummaryAnswer* answer, const std::vector<std::string>& names);
// What the definition's fields show of the answer's current record: the categories, then each
// column's summaries; the fields keep their design bindings.
std::vector<std::string> FMcrosstabRecordTexts(const CrosstabDefinition& definition, const objsvc::SummaryAnswer* answer);
// The run: the summary answer and the copies that show it; errors are reported on the form
// (but for 33917, no records) and answered.
LRTTESTAPI int FMcrosstabRun(UIObject* crosstab);
// The copies removed and the answer released; with restore the fields take their design
// bindings back and the crosstab its table (without, the crosstab is going).
LRTTESTAPI void FMcrosstabStop(UIObject* crosstab, bool restore);
// A run again when a refresh was asked for (the display flag), the focus back where it was; a
// detail's master is brought onto its record first. 33026 while the form is busy (a script of it
// waits in a dialog or a wait): the refresh stays asked for.
LRTTESTAPI int FMcrosstabRefresh(UIObject* crosstab);
// The table the crosstab summarises (while it runs its answer's source).
LRTTESTAPI TableLink* FMcrosstabSource(UIObject* crosstab);
// The copy (or cell) holding the document's active object, or null.
LRTTESTAPI FormCell* FMcrosstabFocusedCopy(UIObject* crosstab);
LRTTESTAPI FormCell* FMcrosstabCopyAt(UIObject* crosstab, std::int32_t row, std::int32_t column);
// The focus to the summaries copy at (row, column), or the row's last copy: 0, 33858 (no such
// row) or the focus's answer.
LRTTESTAPI int FMcrosstabMoveTo(UIObject* crosstab, std::int32_t row, std::int32_t column);
// CurrentRow (row) or CurrentColumn set to n (1-based): 33858 below 1 or past the copies.
LRTTESTAPI int FMcrosstabSetCurrent(UIObject* crosstab, bool row, std::int32_t n);
// A move action between the copies of a running crosstab: 0, an error, or -1 for an action it
// leaves to others.
LRTTESTAPI int FMcrosstabMove(UIObject* crosstab, int action);
// The answer of a running crosstab moved by records under its rows, its dependents arriving: 0,
// 33878 when it cannot move, 33927 when the crosstab does not run.
LRTTESTAPI int FMcrosstabScrollRecords(UIObject* crosstab, std::int32_t delta);
// The answer's link on the row a categories or summaries copy of a running crosstab shows (its
// fields read the record the link stands on): 0 or the move's code.
LRTTESTAPI int FMcrosstabPositionCopy(UIObject* copy);
// While a print is shown (not null), the crosstab draws it in place of its cells: a composed
// report page draws each crosstab's print so.
LRTTESTAPI void FMcrosstabShowPrint(UIObject* crosstab, const CrosstabPrint* print);
// The steps between printed rows and between printed columns (twips): a row stands a twip below
// the taller of the categories and summaries cells, a column a twip right of the column cell.
std::int32_t FMcrosstabRowStep(const FormCrosstab* crosstab);
// A report page's copy of the crosstab (slot 53): its headings and the rows of the print its band
// shows it (or, going on, of the continuation) that fit the room, a FitHeight one growing to hold
// them; a Breakable one whose rows do not all fit answers a continuation that goes on from the
// first row not printed. 0, 34129 when there is nothing to print, 34049 when not even its
// headings and a row fit, 33025 without memory. Slots 55 and 56 free and copy a continuation.
int FMcrosstabCompose(UIObject* crosstab, void* continuation, std::int32_t room, std::int32_t x, std::int32_t y,
                      UIObject* target, UIObject** copy, void** outContinuation);
void FMcrosstabFreeContinuation(UIObject* crosstab, void* continuation);
void* FMcrosstabCopyContinuation(UIObject* crosstab, void* continuation);
std::int32_t FMcrosstabColumnStep(const FormCrosstab* crosstab);
// The answer copied into a table of that name: 0, 33890 before a run, or the engine's code.
LRTTESTAPI int FMcrosstabSave(UIObject* crosstab, const char* name);
// The object of the copy standing where `object` stands among the source's descendants.
UIObject* FMcorrespondingObject(UIObject* source, UIObject* copy, const UIObject* object);

void FMsetupCrosstabClass(UIClassInfo* cls);
}  // namespace layoutrt
