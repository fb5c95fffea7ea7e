// The record of one table-view window and the operations its parts share: the engine's
// call table, the column and look records, geometry, scrolling, moves and painting.
#pragma once
#include <windows.h>

#include <string>
#include <tuple>
#include <vector>

#include "coresvc/tablelink.h"
#include "tablegrid/tablegrid.h"
#include "zqe/binding.h"
#include "zqe/coed.h"
#include "zqe/zqe.h"
#include "deskproto/messages.h"

struct UIObject;
struct UIContainer;

struct APInfo;

struct FMsearch;

namespace tablegrid {

// ---- Engine ----------------------------------------------------------------------------------
#define TG_ENGINE_CALLS(X) \
  X(7, cursorProps)        \
  X(9, fieldDescs)         \
  X(12, closeCursor)       \
  X(39, openRintList)      \
  X(86, openFieldTypes)    \
  X(13, setToBegin)        \
  X(14, setToEnd)          \
  X(15, setToCursor)       \
  X(16, nextRecord)        \
  X(17, priorRecord)       \
  X(18, getRecord)         \
  X(21, recordCount)       \
  X(22, insertRecord)      \
  X(24, deleteRecord)      \
  X(25, getSeqNo)          \
  X(208, putField)         \
  X(219, compareBookMarks) \
  X(221, initRecord)       \
  X(224, verifyField)      \
  X(830, undeleteRecord)   \
  X(860, beginTran)        \
  X(100, openBlob)         \
  X(101, blobSize)         \
  X(102, getBlob)          \
  X(103, putBlob)          \
  X(104, truncateBlob)     \
  X(105, freeBlob)         \
  X(861, endTran)          \
  X(66, forceReread)       \
  X(55, isRecordLocked)    \
  X(65, endRecordEdits)    \
  X(136, sqlFreeStmt)      \
  X(206, registerCallback) \
  X(207, getField)         \
  X(217, getBookMark)      \
  X(218, setToBookMark)    \
  X(220, cloneCursor)      \
  X(222, setToSeqNo)       \
  X(239, setToRecordNo)    \
  X(330, setRefreshRange)  \
  X(331, beginReadBatch)   \
  X(332, endReadBatch)     \
  X(41, addFamilyMember)   \
  X(42, dropFamilyMember)  \
  X(790, ldStrnCmp)        \
  X(905, qryFree)          \
  X(921, qryGetAnswer)     \
  X(933, qryInstantiate)   \
  X(1071, getProp)         \
  X(1077, bcdToFloat)      \
  X(1072, setProp)

struct EngineCalls {
  TG_ENGINE_CALLS(ZQE_CALL_SLOT)
  decltype(&DbiBeginCoed) beginCoed;
  decltype(&DbiEndCoed) endCoed;
  decltype(&DbiBeginRefresh) beginRefresh;
  decltype(&DbiEndRefresh) endRefresh;
  decltype(&DbiEditCoedRecord) editCoed;
  decltype(&DbiCommitCoedRecord) commitCoed;
  decltype(&DbiUndoCoed) undoCoed;
};
// The process's table, bound at the first call; tests replace entries and put it back.
TGTESTAPI EngineCalls& Engine();

// ---- Layout records ------------------------------------------------------------------------------
struct TVGridLines {
  LONG lineWidth;  // 6 for spacing -1, 1 for 0, else 2 * spacing + 3
  LONG spacing;    // -1 .. 5
  DWORD color;
  LONG lineStyle;  // pen style 0 .. 4
  LONG headingLines, rowLines, columnLines;
  LONG queryLook;
};

struct TVRecordMarker {
  LONG show;
  DWORD color;
  LONG lineStyle;
};

// ---- Data-dependent ranges (ranges.cpp) ------------------------------------------------------------
// A range is a 17-byte head (text colour, background colour, font id, flags, the font's save
// id, font height, solid flag) and the low and high bounds in the field's native value form.
#define RANGE_TEXT_COLOR 0
#define RANGE_COLOR 4
#define RANGE_FONT 8
#define RANGE_FLAGS 10
#define RANGE_SAVE_ID 11
#define RANGE_FONT_HEIGHT 13
#define RANGE_SOLID 15
#define RANGE_HEAD_SIZE 17
#define RANGE_LOW_INCLUDED 0x01
#define RANGE_LOW_BLANK 0x02
#define RANGE_HIGH_INCLUDED 0x10
#define RANGE_NO_HIGH 0x20
#define RANGE_HIGH_BLANK 0x40  // with RANGE_LOW_BLANK: the range of blank values

struct RangeNode {
  BYTE* range;  // the node's own copy
  RangeNode* next;
};
TGTESTAPI bool FieldAllowsRanges(const ZqeFieldDesc& d);
TGTESTAPI LONG RangeValueSize(const ZqeFieldDesc& d);   // 0 for fields without ranges
TGTESTAPI LONG RangeRecordSize(const ZqeFieldDesc& d);  // head and both bounds
// Where a range's bounds lie, null for a blank bound (the high bound of an open range is no
// bound at all: RANGE_NO_HIGH tells).
const BYTE* RangeLowBound(const BYTE* range);
const BYTE* RangeHighBound(const BYTE* range, const ZqeFieldDesc& d);
// Values in native form, null for blank; null sorts before every value.
TGTESTAPI int RangeCompareValues(const void* a, const void* b, const ZqeFieldDesc& d, hZqeLd ld);
TGTESTAPI BYTE* RangeDuplicate(const BYTE* range, const ZqeFieldDesc& d);
TGTESTAPI int RangeCompare(const BYTE* a, const BYTE* b, const ZqeFieldDesc& d, hZqeLd ld);
TGTESTAPI const BYTE* RangeContains(const void* value, const BYTE* range, const ZqeFieldDesc& d, hZqeLd ld);
TGTESTAPI bool RangeEqual(const BYTE* a, const BYTE* b, const ZqeFieldDesc& d, hZqeLd ld);
// The new head; count gets the number of entries placed before the new one.
TGTESTAPI RangeNode* RangeListInsert(RangeNode* list, const BYTE* range, const ZqeFieldDesc& d, hZqeLd ld,
                                     LONG* count);
TGTESTAPI RangeNode* RangeListRemove(RangeNode* list, const BYTE* range, const ZqeFieldDesc& d, hZqeLd ld);
TGTESTAPI const BYTE* RangeListFind(const RangeNode* list, const void* value, const ZqeFieldDesc& d, hZqeLd ld);
TGTESTAPI RangeNode* RangeListCopy(const RangeNode* list, const ZqeFieldDesc& d, hZqeLd ld);
TGTESTAPI void RangeListForEach(RangeNode* list, void (*function)(BYTE* range, void* arguments), void* arguments);
TGTESTAPI RangeNode* RangeListFree(RangeNode* list);

struct TVColumnProps {
  DWORD width;
  WORD dataFontId;  // font-catalogue ids; the HFONTs are their screen fonts (ScreenFont)
  HFONT dataFont;
  DWORD dataTextColor, dataColor;
  LONG dataFontHeight, dataColorSolid;
  DWORD dataTextFlags;
  DWORD format;
  LONG completeDisplay, magnification;
  RangeNode* ranges;
  WORD headingFontId;
  HFONT headingFont;
  DWORD headingTextColor, headingColor;
  LONG headingFontHeight, headingColorSolid;
  DWORD headingTextFlags;
};

struct CellPaintRecord;
typedef void (*CellRenderer)(CellPaintRecord* cell);
// What a column's command test is asked: a message (and for 1482 the command in wParam).
struct CellCommandRecord {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  HWND view;
  const ZqeFieldDesc* field;
  HWND desktop;
};
// 1 when a cell of the column accepts the message.
typedef int (*CellCommandTest)(const CellCommandRecord* request);

struct MasterLink;
struct TVColumn {
  char heading[261];
  LONG selectable;
  LONG left, right;
  CellRenderer dataRenderer, headingRenderer;
  CellCommandTest commandTest;  // none for kinds whose cells take no commands
  WORD fieldNumber;
  ZqeFieldDesc desc;
  TVColumnProps props;
  LONG visibility;
  MasterLink* master;  // the master table this column's field links to, or none
  // The column's design objects (designobj.cpp), made while the view's container lives.
  UIObject* dataObject;
  UIObject* headingObject;
};

// What a BLOB cell's renderer reads its value through.
struct BlobCellContext {
  TableLink* link;
  BYTE* record;
  WORD fieldNumber;
  WORD subType;
  SHORT textLength;     // the length of the text a memo keeps in the record (0: none)
  LONG magnification;   // graphic cells: percent, or -1 for the best fit
  bool placeholder;     // the placeholder is shown rather than the content
};

// The bits of the view's state words (TVWindow).
// modeFlags: edit mode, and the guards of the refreshes that the engine's notices post.
constexpr DWORD TV_MODE_EDIT = 0x01;
constexpr DWORD TV_MODE_TABLE_REFRESHING = 0x04;  // a table refresh is running
constexpr DWORD TV_MODE_TABLE_REFRESH_POSTED = 0x08;
constexpr DWORD TV_MODE_NUMBERS_REFRESHING = 0x10;  // a refresh of the record numbers is running
constexpr DWORD TV_MODE_NUMBERS_REFRESH_POSTED = 0x20;
// countFlags.
constexpr DWORD TV_COUNT_KNOWN = 0x02;  // recordCount holds the record count
// quietFlags.
constexpr DWORD TV_QUIET = 0x01;  // the view tells its parent nothing (IsQuiet)
// embedFlags.
constexpr DWORD TV_EMBEDDED = 0x01;           // in another object's window: sends nothing to its parent
constexpr DWORD TV_CLOSE_REFUSED = 0x02;      // an OLE server has it open: closing is refused
constexpr DWORD TV_HIDDEN_OLE_SERVER = 0x04;  // serves as a hidden OLE server
// layoutState.
constexpr DWORD TV_LAYOUT_DEFAULT = 0x01;  // the columns are the table's default layout
constexpr DWORD TV_LAYOUT_CHANGED = 0x02;  // the settings changed since they were read
// displayFlags.
constexpr DWORD TV_DISPLAY_DRAWING = 0x01;
constexpr DWORD TV_DISPLAY_HSCROLL = 0x02;  // the horizontal scroll bar is shown
constexpr DWORD TV_DISPLAY_VSCROLL = 0x04;  // the vertical scroll bar is shown
constexpr DWORD TV_DISPLAY_PAINTED = 0x08;  // painted at least once
constexpr DWORD TV_DISPLAY_IN_PASS = 0x10;  // a paint pass is running
// dragFlags.
constexpr DWORD TV_DRAG_FEEDBACK = 0x01;  // the drag's feedback is drawn
constexpr DWORD TV_DRAG_AUTOSCROLL = 0x02;
// CellPaintRecord::textFlags: the text's place in its cell (the viewers take the four bits too).
constexpr WORD TV_TEXT_CENTRE = 0x01;
constexpr WORD TV_TEXT_RIGHT = 0x02;
constexpr WORD TV_TEXT_MIDDLE = 0x04;
constexpr WORD TV_TEXT_BOTTOM = 0x08;
constexpr WORD TV_TEXT_PLACE = 0x0F;

// The cell paint record a renderer is given.
struct CellPaintRecord {
  HDC dc;
  RECT cell;
  LPCSTR text;
  DWORD options;  // data cells: bit 0 on the window, bit 1 the background is solid
  HBRUSH brush;
  WORD textFlags;
  LONG heightOrMode;
  RECT client;
  HWND window;
  DWORD result;
  LONG placeholder;  // BLOB cells: the resource string of the placeholder
  const BlobCellContext* blob;  // BLOB cells: where the value is read
};

// ---- The window record ------------------------------------------------------------------------
struct TVWindow {
  // Window and drawing.
  HWND window, parent, desktop;
  LONG active;
  HDC dc, memoryDc;
  int savedDc;
  // Binding.
  hZqeDb database;
  VNMSession* session;
  hZqeCur cursor;
  hZqeStmt statement;
  DWORD queryWord1, queryWord2;
  char* queryText;
  char* logicalName;  // 261 bytes
  char* givenName;
  DWORD bindKind;
  char* nameBuffer2;  // 261 bytes
  DWORD recordSize, bookmarkSize;
  LONG recordCount;
  BYTE* pendingRecord;
  DWORD viewFlags;
  BYTE* record;
  BYTE* bookmarks[5];
  struct {
    DWORD seqNo, recNo;
    WORD deleted;
    BYTE rest[22];
  } recordProps;
  BYTE* work1;
  BYTE* work2;
  TableLink* link;
  ZqeFieldDesc* fields;
  DWORD fieldCount;
  DWORD modeFlags;  // bit 0 edit, bits 2-5 refresh guards
  LONG clientWidth, clientHeight;
  LONG rowsInView;
  LONG hasRecordNumberColumn;
  LONG columnCapacity, columnCount;
  // Grid state.
  LONG firstVisibleColumn, scrollOffset;
  DWORD countFlags;  // bit 1: the record count is known
  LONG dragMode;
  LONG scrollInProgress;
  LONG rowOffsetCounter;
  // Selection.
  LONG selectionMode;
  LONG* selectedColumns;
  LONG currentRow, currentColumn;
  LONG previousRow, previousColumn, targetColumn;
  LONG bookEndState, extendSelection;
  DWORD quietFlags;
  // Child windows and editing.
  HWND child;
  DWORD editorFlags;
  APInfo* app;
  DWORD embedFlags;
  // Columns and look.
  LONG frozenCount;
  char* preferred[4];  // 261 bytes each: form, report, chart, crosstab
  TVGridLines gridLines;
  TVRecordMarker marker;
  DWORD highlightColor, gridColor, backgroundColor;
  DWORD frameColor;
  DWORD headingHeight, rowHeight;
  TVColumn* columns;
  DWORD layoutState;  // bit 0 default layout, bit 1 changed
  char propertyFile[261];
  // Window options.
  DWORD displayFlags;  // bit 0 drawing enabled, 1 horizontal bar, 2 vertical bar, 3 painted, 4 in a pass
  DWORD style;
  LONG statusState;
  // The status line's texts as loaded from the resource library `statusTextsFrom` (id,
  // buffer size, text): each is loaded once while that library stays the one in use.
  HINSTANCE statusTextsFrom;
  std::vector<std::tuple<UINT, int, std::string>> statusTexts;
  LONG queryViewFlag;
  LONG markerShow, selectionShow, stripShow;
  LONG refreshes;     // refreshes run (1423), for the view's own bookkeeping
  DWORD paintNumber;  // the record number of the row being painted
  DWORD number;       // the current record's number while the view knows it, else 0
  LONG helpMode;      // menu items asked about give their help contexts
  hZqeLd languageDriver;  // given by message 1397, else the table link's
  // Editing (tgedit.h): the view's state bits, and the running drag.
  DWORD viewState;
  DWORD dragFlags;
  LONG dragStartX, dragX, dragStartY, dragY;
  LONG dragColumn, dropColumn;
  BYTE* dragBookmark;
  BYTE* dropBookmark;
  // The selection's anchors are bookmarks[0] (A) and bookmarks[1] (B).
  LONG selPosA, selPosB, selCompare;
  LONG selFirstColumn, selLastColumn;
  char locatePattern[256];  // the incremental locate's pattern, empty when none
  FMsearch* search;          // the prepared search, null when none
  char lastText[256];        // its text, replacement and options, for the next dialog
  char lastReplacement[256];
  DWORD lastOptions;
  HCURSOR cursorOverride;  // shown over the grid when no drag runs (1367), null for the hit test's
  LONG animationFrame;     // the heading animation's bitmap, 10006-10009
  LONG linkClick;          // a Ctrl+click in view mode: its release on the cell opens the cell's link
  LONG rightButtonRelay;   // a right-button press is being handed to the current cell's editor
  // A new record that is not yet written: it lives in pendingRecord and is drawn at the current
  // row. Where the cursor's record is shown against it: NEW_ROW_BEFORE_CURSOR (an insert: the
  // cursor's record follows it), NEW_ROW_AFTER_CURSOR (an append: the cursor's record precedes
  // it), NEW_ROW_ALONE (the table holds no record); 0 while there is no such row.
  LONG newRowSide;
  // Design objects (designobj.cpp): the window's container, the grid's object and the objects
  // of all columns; the object the property sheet shows, the column of the last property
  // request and whether a property menu runs.
  UIContainer* designObjects;
  UIObject* gridObject;
  UIObject* allHeadings;
  UIObject* allData;
  UIObject* sheetSite;
  LONG propertyColumn;
  LONG propertyMenuActive;
  // The window's OLE container (tgole.h), null when it has none.
  void* oleContainer;
};
#define NEW_ROW_BEFORE_CURSOR 1
#define NEW_ROW_AFTER_CURSOR 2
#define NEW_ROW_ALONE 3
inline bool HasNewRow(const TVWindow* v) { return v->pendingRecord && v->newRowSide != 0; }
// The distance from the cursor's record to the record shown at a row other than the new row's.
inline LONG CursorOffsetOfRow(const TVWindow* v, LONG row) {
  LONG d = row - v->currentRow;
  if (!HasNewRow(v)) return d;
  if (v->newRowSide == NEW_ROW_BEFORE_CURSOR) return d < 0 ? d : d - 1;
  return d < 0 ? d + 1 : d;
}

// ---- The grid's cursors and bitmaps (gridres.cpp) ------------------------------------------
// Loaded once for the process at the first binding; false when one cannot be loaded (the
// view does not bind then). Cursor entries 0-6 hover over the drag modes 0-6, 7-13 follow
// their drags, 14 is the cursor where no mode applies.
#define GRID_CURSORS 15
#define GRID_CURSOR_MOVING 7
#define GRID_CURSOR_NONE 14
// Bitmaps: 10001 and 10002 the freeze boxes, 10003 and 10004 the marks of deleted and kept
// records, 10005 the field-type icon of live query columns, 10006-10009 its animation.
#define GRID_BITMAP_FIRST 10001
#define GRID_BITMAP_DELETED 10003
#define GRID_BITMAP_KEPT 10004
#define GRID_BITMAP_FIELD_TYPE 10005
#define GRID_BITMAP_TURN_FIRST 10006
#define GRID_BITMAP_LAST 10009
struct GridBitmap {
  HBITMAP handle;
  LONG width, height;
};
TGTESTAPI bool LoadGridCursors();
void FreeGridCursors();
TGTESTAPI HCURSOR GridCursor(int entry);
TGTESTAPI bool LoadGridBitmaps();
void FreeGridBitmaps();
TGTESTAPI GridBitmap GridBitmapOf(int id);
// Draws a grid bitmap at (x, y), at most `maxWidth` by `maxHeight`, through `memory` (a
// memory context, or null for one made for the call).
void DrawGridBitmap(HDC dc, HDC memory, int id, int x, int y, int maxWidth, int maxHeight, DWORD rop);

// The two tooltip windows all views share: 0 the cells', 1 the freeze boxes'. Made at the
// first binding, made anew when a view takes the focus, destroyed when any view goes.
void EnsureTipWindows();
void DestroyTipWindows();
TGTESTAPI HWND TipWindow(int which);
// Passes a mouse message of a view to both.
void RelayToTips(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The freeze boxes' tip over both boxes; a cell's tip (tool id column | row << 16), removed
// when `text` is null.
void SetFreezeBoxTip(TVWindow* v, const RECT& boxes);
void SetCellTip(TVWindow* v, LONG row, LONG column, const RECT& cell, const char* text);

// The table link's option of strict translation: texts the table's language cannot store are
// pointed out.
#define TLO_STRICT_TRANSLATION 0x0800

// A view of a query's live answer.
inline bool IsLiveQueryView(const TVWindow* v) {
  return v->link && (v->link->linkOptions & TLO_QUERY_KINDS) && (v->link->linkState & TLL_LIVE_ANSWER);
}
// Column 0 shows each record's deletion mark (a table with soft deletes whose deleted records
// are shown); the mark takes its first 16 pixels.
inline bool ShowsDeletionMarks(const TVWindow* v) {
  return v->link && v->link->cursorProps.softDeletes && (v->link->linkOptions & TLO_SHOW_DELETED);
}
// The heading animation of live query views, while the desktop's "HavingFun" is "True": a
// frame every 60000 / (4 x 72) ms.
#define TV_ANIMATION_TIMER 8738
#define TV_ANIMATION_MS (60000 / (4 * 72))
TGTESTAPI bool HeadingsAnimate(TVWindow* v);
// The next frame over the field-type icons of the visible columns.
TGTESTAPI void AnimateHeadings(TVWindow* v);

// The language driver the view converts texts with.
inline hZqeLd ViewLd(const TVWindow* v) {
  return v->languageDriver ? v->languageDriver : v->link ? v->link->languageDriver : 0;
}

// The window's words: the open state at byte 0, the record at byte 8.
#define TV_WORD_STATE 0
#define TV_WORD_RECORD 8
#define TV_EXTRA_BYTES 16
TGTESTAPI TVWindow* ViewOf(HWND window);

// ---- Binding (open.cpp) --------------------------------------------------------------------------
int OpenBoundTable(HWND window, HWND desktop, const TableViewBind* bind);
void CloseBoundTable(HWND window);
// Tests make step n (1..16) fail as an allocation failure would; 0 turns it off.
TGTESTAPI void SetOpenFailureStep(int step);
TGTESTAPI LONG OpenState(HWND window);
LONG RecordCount(TVWindow* v);
// Whether the view's table is a server's (its Database one of a server alias).
bool IsServer(TVWindow* v);
void RefreshCount(TVWindow* v);
LRESULT RefreshFromTable(TVWindow* v);
LRESULT RefreshRecordNumbers(TVWindow* v);
extern const BYTE kTypeCharacters[18];

// ---- Errors and status (window.cpp) -------------------------------------------------------------
// WM_HELP's lParam as the window manager fills it; the view reads the kind and the item id.
struct TVHelpRequest {
  UINT size;
  int contextType;  // 2: a menu item
  int itemId;
  HANDLE item;
  DWORD_PTR contextId;
  POINT mouse;
};
#define TV_HELP_MENU_ITEM 2
int ReportViewError(TVWindow* v, int code);
// Reports a code with a text of its own: the resource string formatId filled with detail.
int ReportViewErrorWithText(TVWindow* v, int code, UINT formatId, const char* detail);
TGTESTAPI void ShowRecordStatus(TVWindow* v);
// The field-view pane: "Memo ", "Persist ", "Field " or empty.
void ShowFieldViewPane(TVWindow* v);
void ShowStatusMessage(TVWindow* v, UINT id, LONG state);
void ShowStatusText(TVWindow* v, const char* text, LONG state);
bool IsIconicChain(HWND window);
// Message 1357: 1 when the view may close for the reason.
LRESULT CloseRequest(TVWindow* v, WPARAM reason);
// The desktop's menu commands (WM_DESKMENUCOMMAND); 1 when handled.
TGTESTAPI LRESULT ExecuteTableViewCommand(TVWindow* v, WPARAM id);

// ---- Layout (layout.cpp) ------------------------------------------------------------------------
inline bool IsThreeStyle(const TVWindow* v) { return v->style & (TV_STYLE_WINDOW | TV_STYLE_DIALOG | TV_STYLE_LOOKUP); }
inline LONG Frame(const TVWindow* v) { return v->gridLines.spacing == -1 ? 1 : 0; }
inline LONG HeadingLineWidth(const TVWindow* v) { return v->gridLines.headingLines ? v->gridLines.lineWidth : 1; }
inline LONG RowLineWidth(const TVWindow* v) { return v->gridLines.rowLines ? v->gridLines.lineWidth : 1; }
inline LONG ColumnLineWidth(const TVWindow* v) { return v->gridLines.columnLines ? v->gridLines.lineWidth : 1; }
inline LONG Pitch(const TVWindow* v) { return LONG(v->rowHeight) + RowLineWidth(v); }
inline LONG Band(const TVWindow* v) { return Frame(v) + LONG(v->headingHeight) + HeadingLineWidth(v); }
inline LONG FreezeBar(const TVWindow* v) {
  return v->style & (TV_STYLE_WINDOW | TV_STYLE_DLG2 | TV_STYLE_LOOKUP) ? 8 : 0;
}
TGTESTAPI DWORD ResolveColor(DWORD color);
bool ExactColor(DWORD color);  // the screen shows the colour itself, not a dither
WORD DefaultFormat(const ZqeFieldDesc& d);
TGTESTAPI LONG AverageCharWidth(HDC dc, HFONT font);
LONG FontHeight(HDC dc, HFONT font);
TGTESTAPI DWORD MaxColumnWidth(TVWindow* v);
TGTESTAPI DWORD EstimateColumnWidth(TVWindow* v, LONG column, LONG mode);
TGTESTAPI int SetColumnWidth(TVWindow* v, LONG column, LONG width, LONG mode);
TGTESTAPI int MoveColumn(TVWindow* v, LONG from, LONG to, LONG follow);
TGTESTAPI int SetFrozenColumns(TVWindow* v, LONG n);
int SetHeadingText(TVWindow* v, LONG column, LPCSTR text);
// Sets the data or heading font (a font-catalogue id) of a column, or of all for -1.
int SetColumnFont(TVWindow* v, LONG column, WORD id, bool heading);
int SetGridSpacing(TVWindow* v, LONG spacing);
int SetGridLines(TVWindow* v, LONG kind, LONG value);
int SetHeight(TVWindow* v, bool heading, DWORD height);
int WidenCurrentColumn(TVWindow* v);
TGTESTAPI void RelayoutColumns(TVWindow* v);
void InitLookDefaults(TVWindow* v);
void BuildColumns(TVWindow* v);
void FreeColumns(TVWindow* v);
void ReorderToTable(TVWindow* v);
void InvalidateFromColumn(TVWindow* v, LONG column);

// ---- Metrics (metrics.cpp) ------------------------------------------------------------------------
RECT GridRect(TVWindow* v, bool onWindow);
TGTESTAPI RECT CellRect(TVWindow* v, LONG row, LONG column, bool onWindow);
TGTESTAPI RECT HeadingRect(TVWindow* v, LONG column, bool onWindow);
TGTESTAPI RECT RecordNumberCellRect(TVWindow* v, LONG row, bool onWindow);
RECT RowRect(TVWindow* v, LONG row, bool onWindow);
TGTESTAPI RECT ColumnSeparatorRect(TVWindow* v, LONG column, bool onWindow);
// The freeze box at the bottom left of the first scrollable column, and the area a press in
// starts the frozen-column drag from.
TGTESTAPI RECT FreezeBox(TVWindow* v);
TGTESTAPI RECT FreezeBox2(TVWindow* v);  // empty while the columns are scrolled
LONG ColumnLeftOnWindow(TVWindow* v, LONG column);  // the right end of the grid past the last
TGTESTAPI RECT FreezeHitRect(TVWindow* v);
RECT RowSeparatorRect(TVWindow* v, LONG row, bool onWindow);
RECT MarkerRect(TVWindow* v, bool onWindow);
TGTESTAPI LONG TVRowAt(TVWindow* v, LONG y, bool clamp);
TGTESTAPI LONG TVColumnAt(TVWindow* v, bool onWindow, LONG x, bool clamp);
TGTESTAPI LONG ColumnVisibility(TVWindow* v, LONG column, bool rightEdge, LONG extra);
bool ScrolledOut(TVWindow* v, LONG column);
LONG XShift(TVWindow* v, LONG column, bool onWindow);
DWORD MaxHeadingHeight(TVWindow* v);
TGTESTAPI DWORD MaxRowHeight(TVWindow* v);
TGTESTAPI SIZE BestWindowSize(TVWindow* v, LONG rows);

// ---- Scrolling and sizing (scroll.cpp) --------------------------------------------------------------
TGTESTAPI int SizeTableView(TVWindow* v, LONG width, LONG height);
int FitRows(TVWindow* v);
void TellEngineWindow(TVWindow* v);
void UpdateScrollBars(TVWindow* v);
void ScrollRecords(TVWindow* v, int code, int thumb);
void ScrollColumns(TVWindow* v, int code, int column);
void ScrollToColumn(TVWindow* v, LONG column);
void ScrollRows(TVWindow* v, LONG n);
bool CanMove(TVWindow* v, LONG n);
LONG ThumbToRecord(TVWindow* v, LONG thumb);
LONG TopRecordNumber(TVWindow* v, LONG count);

// ---- Moves (navigate.cpp) -----------------------------------------------------------------------------
int GoToRowColumn(TVWindow* v, LONG row, LONG column);
TGTESTAPI int GoToColumn(TVWindow* v, LONG column, bool check);
TGTESTAPI int NextField(TVWindow* v, DWORD skipMask, bool append, bool wrap);
int PriorField(TVWindow* v, DWORD skipMask);
// The leaving and after-move phases of every move.
int PrepareMove(TVWindow* v, bool check, LONG target);
void FinishMove(TVWindow* v);
// Leaves the current field without moving (the parent may refuse; the edit is committed and the
// editor closed): 0, or 34309.
int LeaveFieldInPlace(TVWindow* v);
int GoToFirstSelectable(TVWindow* v);
void RepaintRows(TVWindow* v);
void InvalidateCell(TVWindow* v, LONG row, LONG column);
int FirstRecord(TVWindow* v, int kind);
TGTESTAPI int LastRecord(TVWindow* v, int kind);
TGTESTAPI int PriorRecord(TVWindow* v, int kind, bool scroll);
TGTESTAPI int NextRecord(TVWindow* v, int kind, bool scroll, bool append);
int PageDown(TVWindow* v);
int PageUp(TVWindow* v);
int FirstRowInView(TVWindow* v, int kind);
int LastRowInView(TVWindow* v, int kind);
int GoToSequenceNumber(TVWindow* v, LONG n);
TGTESTAPI int GoToRecordNumber(TVWindow* v, LONG n);
LONG GetSequenceNumber(TVWindow* v);
int SyncToCursor(TVWindow* v, WORD field, hZqeCur other);
// Messages 1305 and 1306: to the record (its sequence number or position) and the column, then
// the next move extends the selection; with extendMoves these moves extend it already.
TGTESTAPI int SelectToCell(TVWindow* v, LONG column, LONG record, bool extendMoves);
int ResyncCursor(TVWindow* v);
int SkipRecords(TVWindow* v, LONG n);
void ScrollColumnIntoView(TVWindow* v, LONG column, LONG extra);
LONG FieldTextOf(TVWindow* v, LONG column, BYTE* record, char* out, LONG size);
TGTESTAPI LONG GetCurrentFieldText(TVWindow* v, LONG size, char* buffer);
LONG CopyLimited(const char* text, LONG size, char* buffer);
TGTESTAPI int TableKind(TVWindow* v);
// The sequence or physical number of the current record (by the table's kind), 0 for none.
// The engine counts the records before it, so moves never ask for it, only the status line,
// the scroll bars and the first painted row do.
TGTESTAPI DWORD CurrentNumber(TVWindow* v);
// The number of the current row: a new row not yet written takes the number of the record it
// goes before, or the one after the last.
DWORD CurrentRowNumber(TVWindow* v);
// After a move to the cursor's first record.
void NumberFirstRecord(TVWindow* v);

// ---- Painting (paint.cpp) ----------------------------------------------------------------------------
void Paint(TVWindow* v);
// The look of a data cell: the first data-dependent range holding the field's value, else the
// column's own.
struct CellLook {
  DWORD textColor, color;
  bool solid;
  HFONT font;
  LONG fontHeight;
};
TGTESTAPI CellLook ResolveCellLook(TVWindow* v, const TVColumn& c, BYTE* record);
void PaintArea(TVWindow* v, const RECT& area, HDC dc);
// The brush origin of a context on the window follows the grid's 8-pixel pattern.
void AlignBrushOrigin(TVWindow* v, HDC dc);
void RepaintDataCells(TVWindow* v);
void ChooseRenderers(TVColumn& c);
// Whether the current cell's column accepts a message (its command test; none refuses).
TGTESTAPI bool CellAccepts(TVWindow* v, UINT message, WPARAM wParam, LPARAM lParam);
void LoadViewFonts(TVWindow* v);
TGTESTAPI void ReleaseViewFonts();
// The screen font of a font-catalogue id (0 the default screen font), opened once.
HFONT ScreenFont(WORD id);
void DrawMarker(TVWindow* v, bool erase);
void HideMarker(TVWindow* v);
void ShowMarker(TVWindow* v);
bool CanPaint(TVWindow* v);
TGTESTAPI void HeadingRenderer(CellPaintRecord* cell);
TGTESTAPI void TextRenderer(CellPaintRecord* cell);
TGTESTAPI void NumberRenderer(CellPaintRecord* cell);
void PlaceholderRenderer(CellPaintRecord* cell);
// BLOB cells (blobcells.cpp): the content, or the placeholder outside complete display.
TGTESTAPI void MemoRenderer(CellPaintRecord* cell);
TGTESTAPI void BinaryRenderer(CellPaintRecord* cell);
TGTESTAPI void GraphicRenderer(CellPaintRecord* cell);
TGTESTAPI void OleRenderer(CellPaintRecord* cell);

// ---- Brush and pen caches (cache.cpp) ------------------------------------------------------------------
TGTESTAPI HBRUSH GetCachedBrush(DWORD color);
TGTESTAPI HPEN GetCachedPen(DWORD color, int style);
TGTESTAPI void FlushBrushCache();
TGTESTAPI void FlushPenCache();
TGTESTAPI int CachedBrushCount();

// ---- Settings file (settings.cpp) ---------------------------------------------------------------------
bool LoadViewProperties(TVWindow* v, LPCSTR name, bool build);
int SaveViewProperties(TVWindow* v, LPCSTR name);
// Whether the window may close: a changed look is offered for saving first.
TGTESTAPI bool QuerySaveOnClose(TVWindow* v);
// Deletes the view's settings file once the user agrees: 1 deleted, 0 none deleted, or 34319.
TGTESTAPI int DeleteViewProperties(TVWindow* v);
TGTESTAPI void MergeExtension(char* path, const char* mask);
TGTESTAPI bool ChooseSettingsName(TVWindow* v, bool writing, char* out);
TGTESTAPI bool NumberedSettingsName(const char* base, char* out);
TGTESTAPI int ReadViewSettings(TVWindow* v, const BYTE* bytes, size_t size, bool defaultFile, const char* expectName);

// ---- Messages (messages.cpp) -------------------------------------------------------------------------
LRESULT DispatchTableViewMessage(TVWindow* v, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tablegrid
