// Table frames on report pages: the carry of a table that goes on on the next page, the list of
// a part's objects kept for the next page, and the operations that copy the frame and its parts
// onto a page.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layoutrt/layoutrtapi.h"
#include "layoutrt/records.h"
#include "layoutrt/pagerest.h"

namespace layoutrt {
// The objects of a part (a heading row or a record row) that go on on the next page: each with
// the place it takes there (in the part's coordinates) and its own carry, if any, as a band's
// rest holds them.
using TFpartRest = RMbandRest;

// What a table that did not end on its page hands to the next one: the height it used on earlier
// pages, its horizontal place, the rest of a row split at the page's end, the rows placed so far,
// and where its records go on (the master's record the table shows, and the record to continue
// with, as bookmarks: a page starts its details from their first records), with the run's
// record counter of its master's record then (once the run has left that record, it has counted
// the table's records).
struct LRTTESTAPI TFcarry {
  std::int32_t consumed = 0;
  std::int32_t x = 0;
  std::unique_ptr<TFpartRest> rowRest;
  std::int32_t rows = 0;
  std::vector<BYTE> masterMark, nextMark;
  std::uint32_t masterRecord = 0;
  TFcarry() = default;
  TFcarry(const TFcarry&) = delete;
  TFcarry& operator=(const TFcarry&) = delete;
};

// The column (1-based) of the frame in which a span of x (twips from the inner left) stands: the
// column of its left end, or the next when it starts in the grid band and reaches past it; 0
// outside the columns.
LRTTESTAPI std::uint32_t FormTableColumnForSpan(const FormTable* frame, std::int32_t left, std::int32_t right);
// The horizontal place of a copy of the frame or of its detached header: the place of the one
// copied, seen from the copy's containers as from the design's.
LRTTESTAPI std::int32_t FormTableCopyX(FormTable* frame, FormHeader* header, UIObject* copy);
// A part of the frame (its Header or its row Record) copied for a page into the frame's page
// copy at (x, y) with the room given: its objects placed column by column, and, for a Breakable
// part, what does not fit in *rest for the next page (handed back as `pending` there). 0, 34049
// when the part or an object must fit whole and does not, 33025, or an object's error; nothing
// stays in the target on a failure.
LRTTESTAPI int FormTableInstantiatePart(FormTable* frame, UIObject* part, std::int32_t room, std::int32_t x, std::int32_t y,
                             const TFpartRest* pending, FormTable* target, UIObject** out, TFpartRest** rest);
// The frame's report operations: its copy for a page (its carry a TFcarry), freeing and copying
// its carry; the detached header's copy for a page.
int FormTableCompose(UIObject* o, void* pending, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target,
                     UIObject** out, void** carry);
void FormTableFreeCarry(UIObject* o, void* carry);
void* FormTableCopyCarry(UIObject* o, void* carry);
int FormHeaderCompose(UIObject* o, void* pending, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target,
                      UIObject** out, void** carry);
// The objects of each column of the frame's row record and header bound into one group for a
// report run (on 1: each column that holds two or more objects gets a Group, marked as the
// run's own, holding them), so that they move and break together on pages; on 0 those groups
// are dissolved again, their objects back where they stood. 0, or 33025 when a group cannot be
// made (the columns grouped so far stay grouped until the groups are dissolved).
LRTTESTAPI int FormTableGroupColumns(FormTable* frame, int on);
// Whether an object is a group made for a report run by FormTableGroupColumns (or a page copy
// of one).
LRTTESTAPI bool FormTableIsColumnGroup(const UIObject* o);
// The lines of a frame's page copy composed only to be written: each a row copy of its own, or a
// line whose cells the copy's model row took from the line's record (`cells` the first of its
// `count` cells, one for each of the model's objects in their order: the font, colour and text
// the object had then, its text at `text` in `texts`, ended by a zero).
struct TFwrittenCell {
  std::uint32_t font;
  std::uint32_t colour;
  std::uint32_t text;
};
struct TFwrittenLine {
  FormRecord* row;
  std::int32_t cells;  // -1: the row writes itself
  std::int32_t count;
};
struct TFwrittenRows {
  std::vector<TFwrittenLine> lines;
  std::vector<TFwrittenCell> cells;
  std::string texts;
};
// The lines of the page copy of a frame whose rows are written straight, or null.
LRTTESTAPI const TFwrittenRows* FormTableWrittenRows(const FormTable* copy);
// Whether the rows of a frame in a running report are written straight from their records,
// without copies of their own: the report's pages are composed only to be written as RTF with
// none of its scripts started, and every object of the frame's row is a plain edit of a table's
// column (no summary, no group's, no word wrap, no conditional placement, no memo or picture
// column), so that no row's copy can differ but in its texts. Decided once a run for the frame's
// row; on 0 every frame composes its rows the general way (for the tests).
LRTTESTAPI bool FormTableWritesRowsStraight(FormTable* frame);
LRTTESTAPI void FormTableAllowRowsWrittenStraight(int allowed);
// The lines written straight so far, in the process (for the tests).
LRTTESTAPI std::uint64_t FormTableLinesWrittenStraight();
// A frame that goes: a page copy keeps its rows for the next page's while its frame's report run
// lasts; a frame lets go of the rows kept for its pages.
void FormTableLetGoRows(FormTable* t);
void FMsetupTableFramePageOps(UIClassInfo* c);
void FMsetupHeaderPageOps(UIClassInfo* c);
}  // namespace layoutrt
