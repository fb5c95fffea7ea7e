// The field viewers' shared frame: the child window the table view keeps over its current
// cell to show or edit the value. Every viewer class runs its messages through
// ViewerWindowProc, which owns the creation record, the window words, the message gate, the
// edit permission handshake, the keyboard chain, the focus rectangle, the redraw flag and the
// appearance messages; a ViewerClass adds what one kind of viewer does with its value.
#pragma once
#include <cstdint>
#include <string>

#include "tgview.h"

struct RichTextStore;

namespace tablegrid {

// The control id a viewer notifies the table view with (WM_COMMAND, code in the high word,
// lParam the viewer window), and the codes.
#define VIEWER_CONTROL_ID 217
enum ViewerNotice : WORD {
  VN_CREATING = 2,      // sent first in WM_CREATE, before the state record exists
  VN_SET_FOCUS = 3,
  VN_KILL_FOCUS = 4,
  VN_BEGIN_CHANGE = 5,  // nonzero answer grants the change
  VN_FIELD_VIEW_ON = 6,
  VN_FIELD_VIEW_OFF = 7,
  VN_READ_ONLY = 8,     // a change was asked for while the viewer is read-only
};

// The messages the table view sends to its current viewer.
enum FieldViewerMessage : UINT {
  FVM_FIELD_VIEW = 1474,
  FVM_SET_EDITABLE = 1475,
  FVM_SET_FONT = 1476,
  FVM_SET_TEXT_COLOR = 1477,
  FVM_SET_COLOR = 1478,
  FVM_SET_ALIGN = 1479,
  FVM_DISPLAY_WORD = 1480,
  FVM_END_CHANGE = 1481,  // the record was posted: the edit-begun flag is cleared
  FVM_COMMAND_AVAILABLE = 1482,
  FVM_WRITE_VALUE = 1483,
  FVM_READ_VALUE = 1484,  // wParam read-only flag, lParam a ViewerRecordArgs
  FVM_CHAR = 1485,
  FVM_KEY_DOWN = 1486,
  FVM_IS_BLANK = 1487,
  FVM_TAKE_VALUE = 1488,
  FVM_OPEN_OBJECT = 1489,
  FVM_ACTION = 1490,
  FVM_SET_TEXT = 1491,
  FVM_SET_MAGNIFICATION = 1492,
  // An OLE viewer's: ending an object's activity, the drop formats it takes (count; entry at
  // wParam into the OleFormatEntry at lParam), the feedback at the POINT at lParam, the drop of
  // the OleDropRecord at lParam, and whether an object is active in place.
  FVM_DEACTIVATE = 1494,
  FVM_DROP_FORMAT_COUNT = 1495,
  FVM_DROP_FORMAT = 1496,
  FVM_DRAG_FEEDBACK = 1497,
  FVM_DROP = 1498,
  FVM_IN_PLACE_ACTIVE = 1504,
  FVM_LAST = 1508,
};

// Alignment flags of a viewer.
#define VIEWER_CENTRE 0x1
#define VIEWER_RIGHT 0x2
#define VIEWER_VCENTRE 0x4
#define VIEWER_BOTTOM 0x8

// The creation parameter of every viewer window, copied whole to the start of its state.
struct ViewerCreateInfo {
  LONG fieldView;    // 0 at creation
  LONG editable;     // the table is in edit mode and the column may be edited
  LONG inexactText;  // field editor only
  LONG fontId;       // a font-catalogue id
  DWORD textColor, color;  // viewer colour encoding (system colours as 0x80000000 | index)
  DWORD alignment;
  ZqeFieldDesc field;
  char picture[176];  // field editor only
  WORD formatId;      // field editor only
  LONG magnification; // percent, -1 best fit
  TableLink* link;
  WORD fieldNumber;
  HWND desktop;
};

// What 1483 and 1484 point at.
struct ViewerRecordArgs {
  TableLink* link;
  BYTE* record;
};

struct ViewerClass;

// The start of every viewer's state record.
struct ViewerState {
  ViewerCreateInfo info;
  const ViewerClass* cls;
  HWND window;
  HWND view;  // the table-view window, the creation parent
  LONG editBegun;
  void* value;
  LONG focusCount;
  LONG hasFocus;
  LONG redraw;
};

struct ViewerClass {
  size_t stateSize;     // at least sizeof(ViewerState); the rest is the viewer's own
  bool keepsEditBegun;  // 1475 with 0 and 1488 leave the edit-begun flag (memo viewer)
  bool keyDownOnly;     // WM_CHAR does not go through the key chain (OLE viewer)
  bool magnifies;       // answers 1492 (graphic and OLE viewers)
  // Focus notices are not sent when the other window is one of the viewer's children:
  // bit 0 for WM_SETFOCUS (3), bit 1 for WM_KILLFOCUS (4).
  DWORD childFocusQuiet;
  bool (*setUp)(ViewerState* s);       // the viewer's own set-up; false closes the window
  void (*release)(ViewerState* s);     // gives the value back (state 2 only)
  bool (*inFieldView)(ViewerState* s); // null: never; no focus rectangle while in field view
  // The viewer's own key handler: true when it used the key.
  bool (*key)(ViewerState* s, UINT message, WPARAM wParam, LPARAM lParam);
  void (*paint)(ViewerState* s, HDC dc, const RECT& client);
  // The viewer's own messages; leaving *handled false gives the frame's answer.
  LRESULT (*message)(ViewerState* s, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
  // 1484: reads the value of the record; 0 with *value set, else an error code.
  int (*read)(ViewerState* s, const ViewerRecordArgs& args, bool readOnly, void** value);
  // Takes a value read by 1484 in place of the old one.
  void (*replace)(ViewerState* s, void* value);
};

// The window words: the creation state at 0 (0 nothing yet, 1 allocated, 2 ready) and the
// state record at 8.
#define VIEWER_WORD_STATE 0
#define VIEWER_WORD_RECORD 8
#define VIEWER_EXTRA_BYTES 16

TGTESTAPI LRESULT ViewerWindowProc(const ViewerClass& c, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
TGTESTAPI ViewerState* ViewerOf(HWND window);
// Sends a notice to the table view and answers its answer.
LRESULT ViewerNotify(ViewerState* s, WORD code);
// Whether the viewer may change its value now: read-only sends notice 8 and refuses; a clear
// edit-begun flag asks the view (notice 5) and is set when it grants.
TGTESTAPI bool ViewerMayChange(ViewerState* s);
// Message 1490's gate: 0 when the action may go on, 34366 when a modifying action is refused.
TGTESTAPI int ViewerActionGate(ViewerState* s, LONG action);
void ViewerShowFocus(ViewerState* s);
void ViewerHideFocus(ViewerState* s);
// Registers a viewer class (window words of the frame) once per process.
bool RegisterViewerClass(HINSTANCE instance, LPCSTR name, WNDPROC procedure, LPCSTR cursor);
// Tests make the next state record fail to allocate.
TGTESTAPI void SetViewerAllocFailure(bool fail);

// ---- The table view's side (window.cpp) --------------------------------------------------------------
// Whether the key filter swallows a key (WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR).
TGTESTAPI bool KeyFilterSwallows(UINT message, WPARAM wParam, LPARAM lParam);
// Scripting actions that change the value: they need the edit-begun flag first.
TGTESTAPI bool IsModifyingAction(LONG action);
// A viewer used a key or took a drop: the current column comes into view (with the flag) and
// the form that hosts a table frame hears of it.
TGTESTAPI void NoteViewerActivity(TVWindow* v, bool bringIntoView);
// Keys that neither a viewer nor the grid used.
LRESULT ForwardUnhandledKey(TVWindow* v, UINT message, WPARAM wParam, LPARAM lParam);

// A memo's plain text, through the forms engine's store of it (its text kind by subtype); 0 or
// the engine's code, the text empty then.
TGTESTAPI int ReadMemoText(TableLink* link, std::uint16_t field, std::uint8_t* record, int subType, int readOnly,
                           std::string* text);
// The plain text of a memo store (empty when it cannot be had).
TGTESTAPI std::string MemoPlainText(RichTextStore* store);
// Releases a memo's store (none: nothing).
void CloseMemoStore(RichTextStore* store);

// The font and text colour a plain memo is painted in (the font opened, for painting) and
// edited in (its font-catalogue id).
struct MemoFontAttributes {
  HFONT font;
  LONG fontId;
  COLORREF colour;
};
// Paints a memo store into a rectangle of a device context (pixels): with font attributes as
// plain text in them, without as formatted text laid out at the rectangle's width. The store
// stays the caller's; its layout width becomes the rectangle's. 0, or 33026 without a store.
TGTESTAPI int TVpaintMemo(HWND window, const RECT* cell, HDC dc, RichTextStore* store,
                          const MemoFontAttributes* font, HWND desktop);
// Lays a memo store out at a width in pixels of a device context.
void LayOutMemo(RichTextStore* store, HDC dc, LONG width);

// The memo editor of memo view: a child window of a viewer that edits a memo store (which it
// owns from then on) with its formatting. Beginning gives null (the store closed) when the
// window cannot be made; a plain memo (look given, subtype 22) takes the grid's font and colour.
struct MemoEditor;
TGTESTAPI MemoEditor* TVbeginEditMemo(HWND parent, const RECT* area, RichTextStore* store, int editable,
                                      COLORREF background, const char* name, int subType,
                                      const MemoFontAttributes* look, HWND desktop);
// Another store shown (the old one closed), the caret kept where it was when asked.
TGTESTAPI void TVsetMemo(MemoEditor* editor, RichTextStore* store, int keepCaret);
TGTESTAPI int TVendEditMemo(MemoEditor* editor);
TGTESTAPI void TVallowEditMemo(MemoEditor* editor, int allow);
// An editing action of the Text library on the editor's text: its error, 34366 without a text.
TGTESTAPI int TVactionMemo(MemoEditor* editor, LONG action, LPARAM argument, LPARAM second);
TGTESTAPI HWND TVmemoEditorWindow(MemoEditor* editor);
TGTESTAPI RichTextStore* TVmemoEditorStore(MemoEditor* editor);

}  // namespace tablegrid
