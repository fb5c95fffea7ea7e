// The record containers of forms: the Record (one record of a table link, the master of a chain
// of record copies), the Multirecord (a grid of record cells), the TableFrame (rows of records
// in columns) and its Header (the heading row). Their instance records, the column geometry and
// the operations on record copies that the other parts of the engine call.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"
#include "layoutrt/shapes.h"

struct TableLink;
struct FormHeader;
struct FormTable;
struct kelActionEvent;
struct FieldBinding;
struct FormField;

// Record flags.
constexpr std::uint32_t kFRCopy = 0x01, kFRTableRow = 0x02, kFRDeleteWhenEmpty = 0x08, kFRHoldsData = 0x10,
                        kFRDrawChildren = 0x20, kFRAllOwnLink = 0x40, kFRSameNameLink = 0x80;

struct FormRecord : FormObj {
  std::uint32_t recordFlags;
  std::uint32_t colour;  // the top byte holds Translucent
  FormFrame frame;
  FormPattern pattern;
  TableLink* link;
  std::int32_t row;  // 0 for the master, 1 ... for the copies
  FormRecord* master;
  FormRecord* nextCopy;
  // The stored ids until the document's objects are resolved; a table id that no document
  // could resolve yet (a clip) is kept and written back.
  std::uint16_t masterId;
  std::uint8_t linkId;
  // Set while the copy shows blank only because the link's locked record could not be left to
  // read its row; the copy is drawn again once the record is unlocked (run time only).
  std::uint8_t drawOwed;
};

// Multirecord layout flags.
constexpr std::uint32_t kMRByRows = 0x01, kMRColumnar = 0x02;
struct FormMultiRecord : FormObj {
  FormRecord* master;
  std::uint32_t layout;
  std::int32_t columns, rows;
  std::int32_t xSeparation, ySeparation;
  std::uint32_t colour;
  FormFrame frame;
  FormPattern pattern;
  LongRect savedChild;
  std::uint16_t masterId;  // until resolved
};

// Table frame state bits.
constexpr std::uint32_t kTFNoAutoRedraw = 0x002, kTFUndoPending = 0x004, kTFDeleteWhenEmpty = 0x008, kTFFitting = 0x020, kTFFollowsHeader = 0x040,
                        kTFBuildingRows = 0x080, kTFNoRebind = 0x100, kTFAutoFitRows = 0x200;
// Grid styles.
constexpr std::uint32_t kTFGridSingle = 0, kTFGridDouble = 1, kTFGridTriple = 2, kTFGrid3D = 3, kTFGridNone = 4;
// The band left of each column's content that holds its grid line, and the gaps of the grid.
constexpr std::int32_t kTFColumnBand = 105, kTFGap = 75;
// A new column is an inch wide; a frame holds at most 500 columns and 100 rows.
constexpr std::int32_t kTFNewColumnWidth = 1440;
constexpr std::uint32_t kTFMaxColumns = 500, kTFMaxRows = 100;

struct FormTable : FormObj {
  FormHeader* header;
  FormRecord* rowRecord;
  std::uint32_t colour;
  std::uint32_t patternColour;
  std::uint8_t patternStyle;
  std::uint32_t gridStyle;
  std::uint32_t gridColour;
  std::uint32_t recordDivider;
  std::uint32_t columnCount;
  std::int32_t* edges;  // columnCount values, twips from the inner left edge, ascending
  std::uint32_t frameState;
  std::uint8_t* marks;  // columnCount bytes: 1 a column selected in design
  std::uint32_t dragKind;
  std::uint32_t dragColumn;
  void* dragRecord;
  std::uint32_t deferredWidth;
  std::uint16_t headerId, rowId;  // until resolved
};

// Header flags.
constexpr std::uint32_t kTHDetached = 0x1, kTHNew = 0x2, kTHAligning = 0x4, kTHFollowsFrame = 0x8;
struct FormHeader : FormObj {
  FormTable* table;
  std::uint32_t colour;
  std::uint32_t headerFlags;
  std::uint16_t tableId;  // until resolved
};

// Error codes of the record containers.
constexpr int kRCReadOnly = 33855, kRCIllegalValue = 33858, kRCCannotAccess = 33859, kRCNoEmbed = 33883,
              kRCInUse = 33852;

// The class records of the four containers are filled in here when the engine builds its classes.
LRTAPI void FMsetupRecordContainerClass(UIClassInfo* cls);

// ---- Records and their copies ----------------------------------------------------------------
// The copy of the record's chain at the row (from the record's master), or null.
LRTAPI FormRecord* FRrecordCopyAt(FormRecord* record, std::int32_t row);
// Sets the copy's row and tells it (notification 9 with its link and the row).
LRTAPI void FRsetRow(FormRecord* copy, std::int32_t row);
// Exchanges the look, the blank-record mark and the children of two records.
LRTAPI void FRswapCopyContents(FormRecord* a, FormRecord* b);
// After the link's window moved by n rows: the contents move by n rows, the copies are renumbered.
LRTAPI void FRshiftRecordCopies(FormRecord* record, std::int32_t n);
// Positions the record's link on the record's row (moving the cursor within its window): 0, or
// 8706 when the row shows no record (the record then carries the blank-record mark), 33907 when
// a locked record would be left.
LRTAPI int FRopenRecord(FormRecord* record, int arrive);
// The thumb of a repeating container's vertical bar over `records` records of which `window`
// show, the current one at `position`: its length (at least 10 pixels) and place on the track.
LRTAPI void FormTableThumb(std::int32_t track, std::int32_t window, std::int32_t records, std::int32_t position,
                           std::int32_t* length, std::int32_t* at);
// A record property read from the record's link after positioning it on the record's row:
// FlyAway, Readonly, NRecords, SeqNo, RowNo, Touched, Locked, RecNo, BlankRecord, Inserting,
// Deleted, AutoAppend (logicals as 16 bits, numbers as 32); 33857 for another id.
LRTAPI int FRgetRecordProp(FormRecord* record, std::uint32_t id, void* value);
// The Record the object lies in (the object itself when it is one), or null.
LRTAPI FormRecord* FRenclosingRecord(UIObject* object);
// The counterpart of an object of a repeated record in the copy of the row: the last copy for a
// row past them, the master for a row before them; null outside records.
LRTAPI UIObject* FRobjectInRecord(UIObject* object, std::int32_t row);
// 1 when the object lies inside a Record.
LRTAPI int FRhasRecordContainer(UIObject* object);
// The nearest TableFrame or Multirecord holding the object, or null.
LRTAPI UIObject* FRrepeatingContainer(UIObject* object);
// Moves the link by n records (to its first or last record with the position flags 0x08 and
// 0x10) and the focus with it: inside the copies' window the focus goes to the same object of
// the row reached; otherwise the table moves, the rows follow it and (arriving) the focus goes
// to the same object of the row now current. 8706 for a forward move from a copy that shows no
// record (or an untouched new one); else the move's answer.
LRTAPI int FRmoveInContainer(FormRecord* copy, TableLink* link, std::int32_t n, std::uint32_t flags, int arrive);
// The tab order past the first or last object of a copy: the neighbouring copy is entered at
// its first object going forward, at its last going back; at the rows' edge the table steps a
// record first (a step that fails turns back into the same copy, and its code is the answer).
LRTAPI int FRstepToAdjacentRecord(FormRecord* copy, int forward);
// The record moves of a repeating container's action (DataNextRecord, DataPriorRecord, the set
// moves, DataBegin, DataEnd): 1 when handled (the event carries the answer), 0 otherwise.
LRTAPI int FRcontainerAction(FormRecord* master, kelActionEvent* event);

// Builds the copies of a running table frame or multi-record again after a change of its
// layout, columns or size: the current record keeps its row where the rows allow, and a focus
// in the copies returns to the same object of the copy showing it. 0 or the build's code.
LRTAPI int FormTableRebuild(FormTable* frame);
LRTAPI int FormMultiRecRebuild(FormMultiRecord* multirecord);
// The rows of a table frame: with `fit`, or in design, as many as fit in its inner height;
// otherwise the record copies it holds (the row record one of them). 0 without a row record.
LRTAPI std::int32_t FormTableRowCount(FormTable* frame, int fit);

// ---- Table frame columns ---------------------------------------------------------------------
// The content extent of column k (1-based): from edge(k-1) (105 for column 1) to edge(k) - 105;
// an empty extent for a column the frame does not have.
LRTAPI void FormTableColumnExtent(const FormTable* frame, std::uint32_t column, std::int32_t* left,
                                  std::int32_t* right);
// The column (1-based) whose band or content holds x (twips from the inner left edge); 0 for a
// frame without columns or an x past the last edge.
LRTAPI std::uint32_t FormTableColumnAt(const FormTable* frame, std::int32_t x);
// Inserts `count` columns of the width before column `at` (1-based; count + 1 appends): 0 or an error.
LRTAPI int FormTableInsertColumns(FormTable* frame, std::uint32_t at, std::uint32_t count, std::int32_t width);
// Deletes column k (1-based): 0, or 33859 when it is the only one, 33858 for one the frame lacks.
LRTAPI int FormTableDeleteColumn(FormTable* frame, std::uint32_t column);
// The frame's SizeToFit bit (of its FormObj flags).
constexpr std::uint32_t kTFSizeToFit = 0x4000;
// Fits the frame to its columns: its children take the columns' width; with SizeToFit, or when
// it is wider, the frame takes the columns' width and its insets, growing or shrinking at its
// left (growLeft) or its right; when its container keeps it at another width SizeToFit goes off.
LRTAPI int FormTableFitWidth(FormTable* frame, int growLeft);
// Moves column `from` to the place of column `to` (1-based), the other columns keeping their widths.
LRTAPI int FormTableMoveColumn(FormTable* frame, std::uint32_t from, std::uint32_t to);
// The grid style a frame shows with gaps of gx and gy pixels: triple lines need 5 pixels, double
// and three-dimensional lines 3, else single lines.
LRTAPI std::uint32_t FormTableEffectiveGridStyle(std::uint32_t style, std::int32_t gx, std::int32_t gy);
// The dark edge colour of the three-dimensional grid: each channel times fraction / 256.
LRTAPI std::uint32_t FMshadowColor(std::uint32_t colour, std::uint32_t fraction);
// The heading row: attaching makes a header when there is none (a label per column: the name of
// the table field in the column, else "LABEL") or takes a detached one back into the frame, the
// frame growing upward by its height; detaching puts it above the frame in the frame's container
// (33859 for a frame without one, or inside a Text object). 0 or an error.
LRTAPI int FormTableAttachHeader(FormTable* frame);
LRTAPI int FormTableDetachHeader(FormTable* frame);
// ---- The layout builder -----------------------------------------------------------------------
// Builds the columns of a frame from a table's fields: one column per field, a field of the
// binding in the row record and a heading label with the field's name above it; replace 0 adds
// only the fields the row record does not show yet, after the present columns. A frame without
// a row record is given one (and a header); without a link or fields it is built empty. 0 or an
// error (33025 when an object cannot be made).
LRTAPI int FormTableSetFields(FormTable* frame, TableLink* link, const FieldBinding* fields, std::uint32_t count,
                              int replace);
// The columns, header and row record of a new unbound frame: as many columns as fit the frame
// at the width of a "LABEL" heading (at least an inch), the last taking the rest. On failure
// the frame is destroyed.
LRTAPI int FormTableBuildEmpty(FormTable* frame);
// One column for the binding starting at x: its field (and heading label); the x where the
// next column starts (its edge in *edge), or -1.
LRTAPI std::int32_t FormTableAddColumn(const FieldBinding* binding, FormTable* frame, std::int32_t* edge,
                                       std::int32_t x);
// The estimated size of a field with its frame insets.
LRTAPI void FormTableFieldExtent(FormTable* frame, FormField* field, LongPoint* size);
// 1 when the record holds a Field bound to the table field.
LRTAPI int FormTableFindField(FormRecord* record, TableLink* link, std::uint16_t fieldNumber);
// Removes the frame's table binding: the heading labels the builder made read "LABEL" again.
LRTAPI void FormTableUnbind(FormTable* frame);
// The field bindings of a link tree, for building layouts: an entry for the link and each link
// below it (the links that follow it, its one-to-one links, its details), but the one-to-one
// links, whose fields join those of the link they hang from. A link's bindings are its fields
// that may be read, without a detail's linking fields; a link without one has an empty entry.
// 0, or 33025 with an empty list. The list is freed with FMfreeLinkBindings.
struct FMlinkBindings {
  TableLink* link;
  std::uint32_t count;
  FieldBinding* bindings;
};
struct FMlinkBindingList {
  std::uint32_t count;
  FMlinkBindings* entries;
};
LRTAPI int FMcollectLinkBindings(TableLink* link, FMlinkBindingList* list);
LRTAPI void FMfreeLinkBindings(FMlinkBindingList* list);
// The Text objects' side of the builder's heading labels, registered by the text library when
// it starts: marking a label as generated, and asking whether it is.
struct FMheadingLabelCalls {
  void (*mark)(UIObject* text, int generated);
  int (*generated)(const UIObject* text);
};
LRTAPI void FMsetHeadingLabelCalls(const FMheadingLabelCalls* calls);
LRTAPI int FMisGeneratedHeading(const UIObject* text);
// The light edge colour of the three-dimensional grid: each channel times 256 / fraction, at most 255.
LRTAPI std::uint32_t FMhighlightColor(std::uint32_t colour, std::uint32_t fraction);

// ---- Design editing of a table frame -------------------------------------------------------------
// The drag kinds of a frame's parts in design: the heading line, the row line, a column's right
// edge (its width), a column moved, a column clicked (selected; a move unless Shift is held).
constexpr int kTFDragHeading = 11, kTFDragRow = 12, kTFDragWidth = 13, kTFDragMove = 14, kTFDragSelect = 15;
// The part of the frame under a point (twips from the frame's top left, before its scroll
// offsets): a drag kind, with the column it concerns in *column; 0 elsewhere.
LRTAPI int FormTableDragPartAt(const FormTable* frame, LongPoint point, std::uint32_t* column);
// The drag steps, the point as for FormTableDragPartAt. Start: 1 when a drag of the frame's
// drag kind began. Track: 1 when the shown line or target changed. End: applies the drag (a
// column widened or, at its least width, deleted; a column moved; the header or the row record
// made higher or lower) and ends it.
LRTAPI int FormTableStartDrag(FormTable* frame, LongPoint point);
LRTAPI int FormTableTrackDrag(FormTable* frame, LongPoint point);
LRTAPI void FormTableEndDrag(FormTable* frame);
// With width > 0 inserts a column of that width after the first `position` columns (a heading
// label reading "LABEL" and an unbound field in it, the objects right of it moving right); with
// width 0 deletes column `position` (1-based) with its objects, those right of it moving left.
// 0, 33025, or 33858/33859 for a column the frame cannot lose or does not have.
LRTAPI int FormTableChangeColumn(FormTable* frame, std::uint32_t position, std::int32_t width);
// Widens the drag column by dx (column 1 for drag column 0): the later columns and their objects
// move, the column's objects that reached its right end follow it, those that would stick out
// are narrowed.
LRTAPI void FormTableWidenColumn(FormTable* frame, std::int32_t dx);
// Makes the header or the row record higher by dh (lower for dh < 0): what lies below moves
// with it, the part's objects that would stick out are made lower.
LRTAPI void FormTableGrowPart(FormTable* frame, UIObject* part, std::int32_t dh);
// After the frame's bounds changed in design: a frame without SizeToFit is fitted to its columns
// again; with SizeToFit the outer column on the side that moved takes the change (keeping at
// least 240 twips of content).
LRTAPI void FormTableAdjustToBounds(FormTable* frame, const LongRect* previous);
// ColumnWidth: the width of the first marked column in design, of the focused object's column in
// run mode, from the previous edge to the column's edge (gaps included); 33859 for none.
LRTAPI int FormTableGetColumnWidth(FormTable* frame, std::int32_t* width);
// Sets a column's width (column 0: the current one, as ColumnWidth reads it): 0, 33858 for a
// width of 0 or less, 33859 with a detached header or without a current column.
LRTAPI int FormTableSetColumnWidth(FormTable* frame, std::uint32_t column, std::int32_t width);
// CurrentColumn in run mode: each object of the current record's copy standing in column n is
// entered (a field that takes the focus gets it, another object is sent FieldForward): 0 when the
// focus is in that column already, else the last answer; 33858 without a copy or such an object.
LRTAPI int FormTableMoveToColumn(FormTable* frame, std::uint32_t n);
// CurrentRow in run mode: the focus goes to the same object of the copy of row n (the row record
// being row 1), or into the copy's first field: 0, 33858 for a row or table the frame lacks, 33859.
LRTAPI int FormTableMoveToRow(FormTable* frame, std::int32_t n);
// The first marked column (0-based), or the column count when none is marked.
LRTAPI std::uint32_t FormTableSelectedColumn(FormTable* frame);
// With only: the column (1-based; none for 0) becomes the only marked one; else its mark toggles.
LRTAPI void FormTableSelectColumn(FormTable* frame, std::uint32_t column, int only);
// Changes the height of the header (kind 11) or the row record (kind 12) by dh through the drag
// of its line, as a press, a move and a release of the frame's mouse: 0.
LRTAPI int FormTableDragHeight(FormTable* frame, int kind, std::int32_t dh);

// ---- Rebinding and record layouts ------------------------------------------------------------
// Whether objects outside the object take their data through a record inside it (their data
// owner lies inside it): 0 when none do (or the object holds no Record), 1 when such objects
// exist and all of them can still find their data, 2 when one of them cannot.
LRTAPI int FOBrebindMovedFields(UIObject* object);
// ---- Default layouts from the data model -----------------------------------------------------
// The style word of a default layout: a blank document; the master's fields straight into the
// container; details as table frames; the master's fields before its details (and a master's
// column may split); multi-records of two records down, two across; fields flowing down then
// across (labels left of them); labeled fields; what the container holds ignored; the master's
// details too; with those, every table that depends on the master; the master as a table frame.
constexpr std::uint32_t kFMLayoutBlank = 0x0001, kFMLayoutRecordStyle = 0x0002, kFMLayoutDetailFrames = 0x0004,
                        kFMLayoutFieldsFirst = 0x0008, kFMLayoutTwoDown = 0x0010, kFMLayoutTwoAcross = 0x0020,
                        kFMLayoutFlowDown = 0x0040, kFMLayoutLabeled = 0x0080, kFMLayoutIgnoreHeld = 0x0100,
                        kFMLayoutDetails = 0x0200, kFMLayoutDependents = 0x2000, kFMLayoutMasterFrame = 0x8000;
// Fills a new document's container (a form's first page, a report's record band) with fields
// for the list's tables in the style asked for; failures go to the document's error stack.
LRTAPI void FMbuildDefaultLayout(TableLink* master, UIObject* container, std::uint32_t style,
                                 const FMlinkBindingList* list);
// Wraps an extent into lines of at most `limit` (at least 1) twips: at most six lines, each
// limit or width / lines + 1 wide, the height times the lines. The number of lines.
LRTAPI int FMwrapExtent(LongPoint* size, std::int32_t limit);
// Where a layout starts in a container after the objects it holds (below or to their right).
LRTAPI LongPoint FMlayoutStart(UIObject* container, LongPoint gaps, LongPoint at, TableLink* link);
// 0 without a link, 1 without details, 2 with details that have none, 3 with deeper nesting.
LRTAPI int FMlinkTreeDepth(TableLink* link);
// The first Field of the style sheet's prototype of the record's class, or null.
LRTAPI UIObject* FMrecordProtoField(UIObject* record);
// A new Multirecord at (x, y) in the container with its master record: by rows, one record (two
// down, two across by the style), the gaps as separations, width - gapX by height - gapY.
LRTAPI FormMultiRecord* FormMultiRecCreate(UIObject* container, std::uint32_t style, std::int32_t x, std::int32_t y,
                                           std::int32_t height, std::int32_t width, std::int32_t gapX,
                                           std::int32_t gapY);
// Shrinks a multi-record's master to its objects (and with the style's two-across and two-down
// adds the records that fit the room freed); the Multirecord fits its grid. Its bottom.
LRTAPI std::int32_t FMfitMultiRec(FormMultiRecord* multirecord, std::uint32_t style, std::int32_t heightLimit);
// Places a field for each binding of the link's entry inside the container, flowing from the
// container's margins (after what it holds unless kFMLayoutIgnoreHeld), with the link's details
// by the style; a field that does not fit is left out with 33810 logged. 0, 33026 without a
// link, 33025.
LRTAPI int FMlayoutRecord(TableLink* link, UIObject* container, std::uint32_t style, const FMlinkBindingList* list);

// Whether the chain of an object's containers reaches the container: 1 or 0. A record copy on the
// way (a repeated record) leads on to the template record it repeats, and crossed, when given, is
// set; a container inside that copy is not reached.
LRTAPI int FOBreachesContainer(UIObject* object, UIObject* container, int* crossed);
