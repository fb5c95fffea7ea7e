// What the record containers' sources share: the little-endian fields of their records, the
// 16-byte look record (colour, frame, pattern), ids of the document's objects and table links,
// and each class's record set-up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "coresvc/biostream.h"

#include "layoutrt/fieldedit.h"
#include "layoutrt/records.h"

namespace objsvc {
class ReportRun;
}

struct UIScrollBarRecord;
namespace layoutrt {
constexpr std::size_t kRCLookBytes = 16;
void rcPut16(std::uint8_t* b, std::size_t at, std::uint32_t v);
void rcPut32(std::uint8_t* b, std::size_t at, std::uint32_t v);
// Fields of a record body; 0 past its end.
std::uint16_t rcGet16(std::span<const std::uint8_t> b, std::size_t at);
std::uint32_t rcGet32(std::span<const std::uint8_t> b, std::size_t at);
void rcPackLook(std::uint8_t* out, std::uint32_t colour, const FormFrame& frame, const FormPattern& pattern);
void rcUnpackLook(const std::uint8_t* in, std::uint32_t* colour, FormFrame* frame, FormPattern* pattern);
// Writes the class's record, its look record and the end record.
int rcWriteWithLook(BIOSTRUCT* s, std::uint16_t tag, const std::uint8_t* body, std::size_t n, std::uint16_t lookTag,
                    std::uint32_t colour, const FormFrame& frame, const FormPattern& pattern);
// The clone's chain of records: the clones of the source's master and its copies, in order; the
// clone of the master (null when it was not cloned).
FormRecord* rcCloneChain(UIObject* source, UIObject* copy, const FormRecord* master);
// The object of a stored id (1-based into the objects read) when it is of the class, else null.
UIObject* rcObjectFromId(UIObject* const* table, std::uint32_t count, std::uint16_t id, std::uint32_t classKey);
// Binds a stored table id to the link of the object's document: 0, or 33918 when the data model
// has no such link; without a document the id is kept.
int rcBindLinkId(UIObject* o, std::uint8_t* linkId, TableLink** link);
// While a file's objects are resolved: whether the child names the container as its own, and
// whether two objects stand in the same container (their links may still be file numbers).
bool rcInFileUnder(const UIObject* child, const UIObject* container, UIObject* const* table, std::uint32_t count);
bool rcInFileBeside(const UIObject* a, const UIObject* b, UIObject* const* table, std::uint32_t count);
// Whether the child is among the container's children (read through the container's list only).
bool rcHasChild(const UIObject* container, const UIObject* child);
// The clone's counterpart of one of the source's children.
UIObject* rcClonedChild(UIObject* source, UIObject* copy, const UIObject* child);
// The containers' handler of events they leave to their own container.
void rcPassEvent(UIObject* o, void* event);
// After the master's link moved: a cursor that left the copies' window takes the window with it;
// the copies exchange their contents so that each object stays with its record, and repaint.
// The rows the window moved by when their pixels were moved with them (only the rows that came
// in are painted), else 0.
std::int32_t rcFollowCursor(UIObject* container, FormRecord* master);
// Makes the record's row the link's current record (arriving in it): 0 or the positioning's code.
int rcMakeCurrent(FormRecord* r);
// The record properties a Record answers from its link (FRgetRecordProp), and the copy of the
// master's chain that shows the link's current record (the master without a link or copy).
bool rcIsRecordProperty(std::uint32_t id);
FormRecord* rcCurrentCopy(FormRecord* master);
// The rows of a repeating container are the set of records its link shows at once: set moves
// (DataNextSet, DataPriorSet) move by them.
void rcClaimSet(TableLink* link, LONG rows);
// The vertical scroll bar of a repeating container: its arrows and pages move through the table
// of the master's link, its thumb stands for the whole table.
int rcScrollBar(UIObject* o, FormRecord* master, std::uint32_t code, std::int32_t x, std::int32_t y,
                UIScrollBarRecord* r);
// The master of a table frame's rows or of a multi-record's cells, else null.
FormRecord* rcContainerMaster(UIObject* container);
// The action handler of table frames and multi-records: their table's record moves go with the
// focus (FRcontainerAction), other actions go on to the container.
void rcContainerAction(UIObject* o, void* event);
// The focus in a repeating container over an operation that moves its table (posting,
// inserting, deleting, refreshing): held before, and afterwards put on the same object of the
// row that shows the table's record then. Nothing is held for a focus outside such containers.
struct RCheldFocus {
  UIManager* document;
  UIObject* focus;
  FormRecord* master;
  bool editKept;         // the focused field's editing state is in `edit`
  FFeditSnapshot edit;
};
// With keepEdit (a refresh) the focused field's editing state goes with the focus: what is
// typed, the caret and the views come back in the field that has the focus afterwards.
// The built-in canArrive, arrive and mouseClick of table frames and multi-records.
void rcContainerCanArrive(UIObject* o, void* event);
void rcContainerArrive(UIObject* o, void* event);
void rcContainerMouseClick(UIObject* o, void* event);
void rcHoldFocus(UIManager* d, TableLink* link, RCheldFocus* held, bool keepEdit = false);
int rcReturnFocus(RCheldFocus* held);
// Builds a running container's copies again (after a change of its layout, columns or size):
// the current record keeps its row where it can, and a focus in the copies returns to the same
// object of the copy showing that record.
int rcRebuildKeepingFocus(UIObject* container, FormRecord* master, int (*build)(UIObject*));
// Draws a heading row of the frame (a detached one with the frame's column lines).
void rcDrawHeader(FormHeader* h, FormTable* t, const LongRect* area);
// The frame's heading labels: one the builder makes (placed at `at`, then growing only, on one
// line, centred, marked as generated: its text makes it as tall as a line of its font) and the
// text of one over a column without a field ("LABEL").
namespace lrtable {
// What the frame's layout builder (tablelayout.cpp) shares with the frame itself: the form of an
// object and whether it runs, the column edges read and replaced (0, or 33025 with the frame
// unchanged), a label's text set, the fields a link's rows can show, the heading labels' calls.
const FormMgr* formOf(UIObject* o);
bool running(UIObject* o);
std::vector<std::int32_t> edgesOf(const FormTable* t);
int setColumns(FormTable* t, const std::vector<std::int32_t>& edges, const std::vector<std::uint8_t>& marks);
void setLabelText(UIObject* l, const char* text);
std::vector<FieldBinding> readableFields(TableLink* link);
const FMheadingLabelCalls*& headingCalls();
UIObject* newLabel(UIManager* d, const char* text, const LongRect& at = {0, 0, 1, 1});
void unboundHeading(char* text, std::size_t size);
// The characters a field of the binding shows (an alpha field its length, else 10).
int bindingCharacters(const FieldBinding& b);
// The column of the frame in which an object of one of its rows stands; 0 outside them.
std::uint32_t columnOfObject(FormTable* t, UIObject* o);
}  // namespace lrtable
// When the object's table changes: what governs the objects outside it that take their data
// through it (told to bind again afterwards), or null when there are none.
UIObject* rcRebindScope(UIObject* o);
// Notice 11 (bind again, to the link) to an object, or to every object of a document.
void rcTellRebind(UIObject* target, TableLink* link);
// Notification 17: the object (a container's master or row record) shows `count` records of the
// report's master table at once (1: one, 0: all of them); sent to `to`, which passes it up to
// what holds it (a report's record band).
void rcTellRecordCount(UIObject* to, std::uint32_t count, UIObject* object);
// Whether the document is a report being run; whether the link (taken to the top of its alias
// chain) is the root table of the object's data model.
bool rcRunningReport(const UIObject* o);
bool rcIsRootLink(const UIObject* o, TableLink* link);
// The innermost shown object of a container under a point of the container's area (a contained
// object that answers itself for its area is searched further, since the designer's hit test
// answers a container whole where it selects it), or null.
UIObject* rcObjectUnder(UIObject* container, LongPoint p);
// The rows of the frame's height (its row record's height each, from the row record's top),
// at least 1.
std::int32_t rcRowsThatFit(const FormTable* t);
// In design, an object of a frame's row record or attached header that is moved or resized stays
// in its column (the one at the edge that stayed, or under the object's middle when it moves):
// 1 when the rectangle was clipped. Set there, the part grows to hold it.
int rcClipToColumn(UIObject* part, UIObject* child, LongRect* r);
void rcGrowForChild(UIObject* part, UIObject* child);
// The design-time class operations of the table frame: its parts' hit test and cursor, the
// drags of its mouse and the Insert key.
void setupTableDrags(UIClassInfo* c);
// The Multirecord's page copies in report output, the release and duplication of what it takes
// to the next page, and the mark that a field placed in the record being filled holds data (true
// when the copy is being filled).
int FMmultiRecordCompose(UIObject* o, void* state, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* band,
                         UIObject** out, void** outState);
void FMmultiRecordFreeState(UIObject* o, void* state);
void* FMmultiRecordCopyState(UIObject* o, void* state);
bool FMmultiRecordHoldsData(UIObject* instance);
// Skips what is left of a record source that a copy cannot show, its summaries still counted,
// after the clipping warning: 0, 34050 when the user cancelled, or the source's failure. With
// consumed the source's current record was placed already.
int RMskipClippedRecords(UIManager* report, objsvc::ReportRun* run, TableLink* source, bool consumed);
void setupRecord(UIClassInfo* c);
void setupMultiRecord(UIClassInfo* c);
void setupTableFrame(UIClassInfo* c);
void setupHeader(UIClassInfo* c);
// The publishing operations of the containers (HTML, RTF and the JSP page's indented HTML).
void setupRecordPublishing(UIClassInfo* c);
void setupMultiRecordPublishing(UIClassInfo* c);
void setupTableFramePublishing(UIClassInfo* c);
}  // namespace layoutrt
