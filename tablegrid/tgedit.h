// Editing in the grid: the edit state of a view and the operations that lock, post, insert,
// append, delete and cancel records; the in-place field editor over the current cell; the
// keys and mouse actions that call them.
#pragma once
#include "tgviewer.h"

namespace tablegrid {

// recordState (TVWindow::viewFlags).
#define RS_INSERTED 0x01
#define RS_CHANGED 0x02
#define RS_APPENDED 0x04
#define RS_POST_FAILED 0x08
// editorState (TVWindow::editorFlags).
#define ES_CHANGED 0x01
#define ES_INEXACT 0x02
#define ES_FIELD_VIEW 0x04
#define ES_COVERS 0x08
#define ES_PERSISTENT 0x10
#define ES_COMMIT_FAILED 0x20
#define ES_COMMITTING 0x40
// viewState (TVWindow::viewState); edit mode itself is modeFlags bit 0.
#define VS_MODIFIED 0x02
#define VS_READ_ONLY 0x40
// Posting flags.
#define POST_CLOSE_BLANK 0x1
#define POST_QUIET_ENDS 0x2
#define POST_KEEP_LOCK 0x4

// Codes of editing.
enum : WORD {
  TV_OUT_OF_MEMORY = 33025,
  TV_INTERNAL_ERROR = 33026,
  TV_UNABLE_TO_PASTE = 33072,
  TV_ALREADY_LOCKED = 33088,
  TV_USER_CANCELLED = 33091,
  TV_NOT_IN_EDIT = 33094,
  TV_CHARS_NOT_SUPPORTED = 33802,
  TV_CANNOT_DUPLICATE = 33842,
  TV_CANNOT_EDIT_FIELD = 34333,
  TV_PICTURE_FAILS = 34336,
  TV_TABLE_READ_ONLY = 34349,
  TV_ALL_READ_ONLY = 34352,
  TV_WONT_FIT = 34387,
  TV_LINK_WONT_FIT = 34388,
  TV_ILLEGAL_CHARACTER = 34389,
  TV_NO_ROW_MOVE_BLOB = 10137,
};

// Parent notices of editing.
#define TVN_ROW_MOVED 1730
#define TVN_CTRL_CLICK 1731
#define TVN_SHIFT_CLICK 1732
#define TVN_INSERTED 1733
#define TVN_APPENDED 1734
#define TVN_DELETED 1735
#define TVN_EDITOR_CLICK 1736
#define TVN_CAN_DELETE 1739
#define TVN_ROW_DRAG 1740

inline bool InEditMode(const TVWindow* v) { return v->modeFlags & TV_MODE_EDIT; }
inline bool IsQuiet(const TVWindow* v) {
  return (v->quietFlags & TV_QUIET) || (v->embedFlags & TV_EMBEDDED) || !v->parent;
}
bool ColumnEditable(TVWindow* v, LONG column);
bool IsMemo(const ZqeFieldDesc& d);

// ---- Edit state and posting (edit.cpp) --------------------------------------------------------------
TGTESTAPI int BeginEdit(TVWindow* v);
TGTESTAPI int EndEdit(TVWindow* v);
// F9: toggles edit mode and marks the desktop menu.
TGTESTAPI void ToggleEditMode(TVWindow* v);
TGTESTAPI int LockRecord(TVWindow* v);
TGTESTAPI int PostIfLocked(TVWindow* v);
TGTESTAPI int PostOrCancel(TVWindow* v);
// The post of leaving a record for a move to another.
int PostBeforeMove(TVWindow* v);
TGTESTAPI int PostAndUnlock(TVWindow* v);
TGTESTAPI int PostThenUnlock(TVWindow* v);
TGTESTAPI int CommitFieldEdit(TVWindow* v);
TGTESTAPI int CommitRecord(TVWindow* v, DWORD flags);
TGTESTAPI int InsertRecord(TVWindow* v);
TGTESTAPI int AppendRecord(TVWindow* v);
TGTESTAPI int DeleteRecord(TVWindow* v, bool confirm);
TGTESTAPI int CancelRecord(TVWindow* v);
TGTESTAPI int CancelFieldEdit(TVWindow* v);
TGTESTAPI int DittoField(TVWindow* v);
TGTESTAPI bool IsLoneBlankRecord(TVWindow* v);
TGTESTAPI bool IsRecordBlank(TVWindow* v);
// Parses an editor text into the column's field of the edit buffer.
TGTESTAPI int StoreFieldText(TVWindow* v, LONG column, const char* text);
// Blanks a field of the current record: the record is locked and marked changed, and posted
// when the record is left.
int BlankField(TVWindow* v, LONG column);
// A viewer's notice (WM_COMMAND from control 217); the answer of the notice.
LRESULT ViewerNotice(TVWindow* v, WORD code, HWND viewer);

// ---- Other commands (commands.cpp) ---------------------------------------------------------------
// Showing deleted records of a table with soft deletes: 0 on, 1 off, 2 toggled; 34351 without.
TGTESTAPI int ShowDeletedRecords(TVWindow* v, int mode);
// The view's settings of its table link (messages 1420 and 1421): show-deleted, range, index
// and filter; null when the snapshot cannot be made. Restoring frees it.
struct ViewSettings;
TGTESTAPI ViewSettings* TakeViewSettings(TVWindow* v);
TGTESTAPI int RestoreViewSettings(TVWindow* v, ViewSettings* s);
// Message 1384: the filter, range and index of another link; then to its record and the
// column of `field`.
TGTESTAPI int TakeOverTableLink(TVWindow* v, WORD field, TableLink* other);
// Message 1404: the answer of a live query view stored as a table, named by the user (ask)
// or as the query names its answer; `name` (at least 260 characters) receives the name.
// 34382 for a view that is not a query view, 33091 when the user chose no name.
TGTESTAPI int SaveLiveQueryView(TVWindow* v, bool ask, char* name);
// 34372 when the current record is not deleted.
TGTESTAPI int UndeleteCurrentRecord(TVWindow* v);
// The filter dialog of the view's table: 0 when the filter changed, 33091 when not. With a
// field number, the filter dialog of that field alone, which answers 0 either way.
TGTESTAPI int TableFilter(TVWindow* v, WORD field = 0);
// The preferred form (0), report (1), chart (2) or crosstab (3), chosen in the file dialog.
TGTESTAPI int ChoosePreferredDocument(TVWindow* v, int which);
// Lookup help or move help from the menu, in desktop table windows.
TGTESTAPI int HelpCommand(TVWindow* v, bool master);
// Commands the in-place editor or viewer of the current cell carries out; the answer of the
// command executor.
LRESULT PassToCellWindow(TVWindow* v, WPARAM id);

// ---- Hosting the editor (edit.cpp) ------------------------------------------------------------------
// Opens the editor or viewer on the current cell; false when none opened.
TGTESTAPI bool OpenEditor(TVWindow* v, bool draw = true);
TGTESTAPI void CloseEditor(TVWindow* v);
void PlaceEditor(TVWindow* v);
void ReloadEditor(TVWindow* v);
// The table's validity record of a field, null when it has none.
const ZqeValCheckDesc* Validity(TVWindow* v, WORD field);

// ---- Field view and the owners' editing messages (hosting.cpp) --------------------------------------
// Message 1350 (table frames only): with the record locked, each column's editor in turn is
// opened without drawing and sent 1493 with wParam, the view's own column last; 0 or the
// lock's error.
TGTESTAPI int SendToAllEditors(TVWindow* v, WPARAM wParam);
// Field view of the current cell: entering opens its editor or viewer; leaving closes it unless
// the field was changed or the cell keeps its viewer.
TGTESTAPI int EnterFieldView(TVWindow* v);
TGTESTAPI int LeaveFieldView(TVWindow* v);
// Command 7704: leaves the field, then field view off when on, else on.
TGTESTAPI int ToggleFieldView(TVWindow* v);
// Command 7392 and message 1415: persistent field view, which stays on across moves.
TGTESTAPI int TogglePersistentFieldView(TVWindow* v);
TGTESTAPI bool CellKeepsViewer(TVWindow* v);
// Messages 1364 and 1365: a field's value in its native form, through the current record.
TGTESTAPI int PutRawField(TVWindow* v, WORD field, const void* value);
TGTESTAPI int GetRawField(TVWindow* v, WORD field, void* buffer);
// Message 1322: the current field's text replaced through the editor; the record is locked.
TGTESTAPI int SetCurrentFieldText(TVWindow* v, const char* text);
// The editing messages among 1225 to 1473; *handled false for the others.
LRESULT DispatchEditMessage(TVWindow* v, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

// ---- Values as text (fieldedit.cpp) -----------------------------------------------------------------
// Parses text into a value of the field's type (a buffer of the field's length or 8 bytes).
TGTESTAPI int ParseFieldText(const ZqeFieldDesc& d, WORD format, const char* text, void* value, HWND desktop);
// Formats a value; *inexact (may be null) is set when the text is rounded.
TGTESTAPI int FormatFieldValue(const ZqeFieldDesc& d, WORD format, const void* value, char* out, LONG size, bool* inexact);

// ---- The in-place editor (fieldedit.cpp) -----------------------------------------------------------
#define FIELD_EDITOR_CLASS "VWRVIEW Field32"
TGTESTAPI bool RegisterFieldEditorClass(HINSTANCE instance);
struct FieldEditorState {
  ViewerState base;
  char text[256];
  char* work;
  char* pictureOut;
  WORD anchor, caret;
  LONG markShow;
  WORD scroll;
  WORD mouseMode;
  WORD charHeight, charWidth;
};
TGTESTAPI FieldEditorState* FieldEditorOf(HWND window);
// Inserts text as typed (kind 0), pasted (1), a pasted link (2), replaced by the view (3) or
// completed (4); 1 when inserted.
TGTESTAPI int EditorInsert(FieldEditorState* s, const char* text, int kind);
// The paste of a block's cell: codes instead of a flag, no repaint.
int EditorPasteInsert(FieldEditorState* s, const char* text);

// ---- Keys and mouse (input.cpp) ---------------------------------------------------------------------
TGTESTAPI bool TVKeyDown(TVWindow* v, WPARAM key, LPARAM data);
TGTESTAPI bool TVSysKeyDown(TVWindow* v, WPARAM key, LPARAM data);
// WM_CHAR: the characters that open the editor; true when used.
bool TVTypeAhead(TVWindow* v, WPARAM character);
void TVMouseMove(TVWindow* v, WPARAM keys, POINT p);
// The auto-scroll timer of a drag: while the pointer stays outside the data area each tick moves
// the drag on (the view scrolls one step); inside, or with the drag over, the timer ends.
#define TV_AUTOSCROLL_TIMER 4369
void AutoScrollTick(TVWindow* v);
void TVLButtonDown(TVWindow* v, WPARAM keys, POINT p);
void TVLButtonUp(TVWindow* v, WPARAM keys, POINT p);
void TVLButtonDblClk(TVWindow* v, WPARAM keys, POINT p);
// The right button in table frames and dialog controls: the cell under the mouse becomes
// current and its editor takes the press. True when the press was handled so.
bool TVRButtonDown(TVWindow* v, WPARAM keys, POINT p);
TGTESTAPI LONG TVDragHitTest(TVWindow* v, POINT p);
// The row move's end: the dragged record goes before or after the drop record.
TGTESTAPI int MoveRecord(TVWindow* v);

// ---- Links in cells (hyperlinks.cpp) ------------------------------------------------------------
// A DDE link's three names, as "@DDE:server!topic!item!@" gives them.
struct DdeLink {
  char server[256], topic[256], item[256];
};
// True when the text is a DDE link (the prefix in capitals, the last part exactly "@").
TGTESTAPI bool ParseDdeLink(const char* text, DdeLink* link);
// Shift+F2 on an alpha field: opens and ends a conversation with the link's server, starting
// the server when it does not answer; the code reported, 0 when the server answered.
TGTESTAPI int TVFollowDdeLink(TVWindow* v);
// Opens the current alpha field's text when it is a hyperlink and the view is not in edit mode;
// nonzero when it was handed on.
TGTESTAPI LONG TVOpenHyperlink(TVWindow* v);
// A Ctrl+click on the current cell: in view mode on an alpha field the view takes the mouse and
// opens the cell's link when the button comes up on the cell; false when the click is not one.
bool ArmLinkClick(TVWindow* v);
// Whether a cell's text is drawn as a hyperlink.
bool CellShowsHyperlink(const char* text);

}  // namespace tablegrid
