// The forms engine: its start-up (window class, clipboard formats, the object and document
// classes with their built-in handler lists, the tool table) and the style sheets that hold the
// prototype objects new objects start from.
#pragma once
#include <cstdint>

#include <windows.h>

#include "deskproto/documents.h"
#include "layoutrt/layoutrtapi.h"
#include "objsvc/methods.h"
#include "objsvc/objsvc.h"

struct APInfo;
struct BIOSTRUCT;

// Error codes of the forms engine.
constexpr int kFMOutOfMemory = 33025;
constexpr int kFMInternal = 33026;
constexpr int kFMBadExtension = 33055;
constexpr int kFMStyleSheetUnreadable = 33853;
constexpr int kFMStyleSheetUnsaved = 33854;
constexpr int kFMFileMissing = 33923;
constexpr int kFMBadFile = 33918;
constexpr int kFMUnknownSection = 33919;
constexpr int kFMMethodsUnreadable = 33920;
constexpr int kFMClassTableUnreadable = 33921;
constexpr int kFMVersionTooHigh = 33879;
constexpr int kFMContinueRead = 33050;
constexpr int kFMNotInterpretable = 33814;
constexpr int kFMInvalidAccess = 33815;
constexpr int kFMCannotWrite = 33817;
constexpr int kFMDiskReadError = 33042;

// Class type numbers of the engine's classes.
enum FMClassType : std::uint32_t {
  kFMTypeFormObj = 3,
  kFMTypeLine = 4,
  kFMTypeBox = 5,
  kFMTypeEllipse = 6,
  kFMTypeText = 7,
  kFMTypeField = 8,
  kFMTypeTableFrame = 9,
  kFMTypeGraph = 10,
  kFMTypeRecord = 11,
  kFMTypeHeader = 12,
  kFMTypeButton = 13,
  kFMTypePage = 14,
  kFMTypeForm = 17,
  kFMTypeFormData = 18,
  kFMTypeScript = 41,
  kFMTypeLibrary = 42,
  kFMTypeEditRegion = 43,
};
// What placing an object on a report page answers besides 0: no room, or never on this page.
constexpr int kFOTooLarge = 34049, kFONeverPlaced = 34128;
// The crosstab's classes (a field in a cell shows the cell's value).
constexpr std::uint32_t kFMTypeCell = 32, kFMTypeCrosstab = 33;
// The report's bands and page breaks.
constexpr std::uint32_t kFMTypeBand = 16, kFMTypePageBreak = 26;

// The placed-object base every object class of a form derives from.
constexpr std::uint32_t kFOWindowDetached = 0x1000;
constexpr std::uint32_t kFOWindowAttached = 0x2000;
// Records of an object that this build does not read yet, kept as read and written back.
struct FMkeptBytes;
struct FormObj : UIContainer {
  UIManager* form;  // the document the object belongs to, or null (prototypes)
  std::uint32_t windowState;
  std::uint32_t formFlags;  // the placed object's state bits (kFOSelectable ...)
  FMkeptBytes* kept;
  std::uint32_t selectState;
  UIObject* dataOwner;
  UIObject* owner;
  UIObject* twin;
  UIObject* nextTab;
  UIObject* prevTab;
  std::int32_t toolTipStringId;
  void* orderList;  // a cached ordering of the children: in reports an FOlayoutEntry array
};
// An entry of a report container's layout list; the last entry carries kFOLayoutEnd.
struct FOlayoutEntry {
  std::int32_t x, y;
  UIObject* object;
  void* continuation;
  std::int32_t order;
  std::uint32_t flags;
  std::int32_t work[4];
};
constexpr std::uint32_t kFOLayoutEnd = 0x4;
// State bits of placed objects (a new object has kFONew).
constexpr std::uint32_t kFODesignFrame = 0x1, kFOSelectable = 0x2, kFOEditsText = 0x4, kFOContainObjects = 0x8,
                        kFOAutoEmbed = 0x10, kFONewBit = 0x20, kFOTabTarget = 0x40, kFOTabStop = 0x80,
                        kFORemovable = 0x1000, kFONew = 0x103B;
constexpr std::uint32_t kFOHideOnAlternate = 0x100;   // Conditional: not placed while the alternate-page state is set
constexpr std::uint32_t kFOHideOnMain = 0x200;        // Conditional: not placed while it is clear
constexpr std::uint32_t kFOClassOption = 0x800;       // the class's own mark (a grouped column, a graph over summaries)
constexpr std::uint32_t kFONotCopyable = 0x2000;      // cut and copy refuse it (the parts of a field)
constexpr std::uint32_t kFOSizeToFit = 0x4000;        // SizeToFit
constexpr std::uint32_t kFOHasNextTab = 0x8000;       // nextTab is set
constexpr std::uint32_t kFOFlatLook = 0x10000;        // flat frame, redrawn when the mouse enters
constexpr std::uint32_t kFOMouseOver = 0x20000;       // the mouse is over it
constexpr std::uint32_t kFOFocusable = 0x80000;       // it can take the focus
constexpr std::uint32_t kFOOwnCommands = 0x40000000;  // alone selected, it takes the menu commands
constexpr std::uint32_t kFONeverOnReport = 0x80000000;  // never placed on report pages
// On a Button or a List, object flag 0x10 marks a copy that shares its values and items with
// the object it was copied from (the copy never frees them).
constexpr std::uint32_t kFOSharesValues = 0x10;
// The selection and editing state of a placed object (selectState; never stored). A mode change
// clears kFOSelModeBits.
constexpr std::uint32_t kFOSelSelected = 0x1;       // the property Select
constexpr std::uint32_t kFOSelSecond = 0x2;         // the second selection bit of the select operation
constexpr std::uint32_t kFOSelEditing = 0x4;        // in-place editing is active
constexpr std::uint32_t kFOSelInside = 0x10;        // a descendant is selected
constexpr std::uint32_t kFOSelNoNibs = 0x20;        // the selection nibs are not drawn
constexpr std::uint32_t kFOSelInternal = 0x800;     // made by the engine: no export, compile mark or position
constexpr std::uint32_t kFOSelHitOutside = 0x2000;  // hit tests outside the bounds are answered
constexpr std::uint32_t kFOSelInstance = 0x80;      // a repeated instance being laid out: no growth, no rebinding
constexpr std::uint32_t kFOSelCopyClears = 0x100;   // cleared on the copies of a repeated record
constexpr std::uint32_t kFOSelBlankRecord = 0x400;  // a record copy with no record of the table behind it
constexpr std::uint32_t kFOSelModeBits = 0x4F;

// A frame value: style (0 solid ... 5 none ... 15 flat), colour, thickness in twips.
#pragma pack(push, 1)
struct FormFrame {
  std::uint8_t style;
  std::uint32_t colour;
  std::int16_t thickness;
};
#pragma pack(pop)
static_assert(sizeof(FormFrame) == 7, "frame value");
// An item of a frame menu: its value and its state (0x20 disabled); a list ends with id -1.
struct FormMenuItem {
  std::int32_t id;
  FormFrame value;
  std::uint32_t state;
};
// Switches a document's class record and runs the new class's mode change; the objects lose
// their clone twins.
LRTAPI int FMchangeClass(UIManager* document, UIClassInfo* cls);
// A notice to a document: its own handling, then every page's; the answers OR-ed.
struct FOnotice;
LRTAPI std::uint32_t FMnotify(UIManager* document, FOnotice* n);
LRTAPI std::uint32_t FOMnotify(UIObject* o, FOnotice* n);
// Returns a document to design mode (its design class, nothing selected): 0 or an error.
LRTAPI int FMdesignMode(UIManager* document);
// Frames and boxes of placed objects (rectangles in twips of the object's form).
LRTAPI int FOBframeObject(UIObject* o, const LongRect* r);  // the grey design frame; 1 when drawn
LRTAPI int FOBinnerBox(UIObject* o, LongRect* r, std::uint32_t first, std::uint32_t second);
LRTAPI int FOBinnerBoxDrawn(UIObject* o, LongRect* r, std::uint32_t first, std::uint32_t second);
// Draws the object's box: 0 when it is invisible (which marks it for the design frame), else 1.
LRTAPI int FOBdrawBox(UIObject* o, const LongRect* r, std::uint32_t fill, std::uint32_t patternColour,
                      std::uint8_t patternStyle, FormFrame frame);
// Options 0x1 check, 0x2 apply; 1 when the change is allowed.
LRTAPI int FOBframeChanged(UIObject* o, const FormFrame* current, std::uint32_t id, const FormFrame* value,
                           int options);
LRTAPI void FOBcheckFrameValues(UIObject* o, const FormFrame* current, std::uint32_t id, FormMenuItem* items,
                                int thicknessOnly);
LRTAPI void FOBmoveChildren(UIObject* o, const LongRect* r, LongPoint offset);
// 0 without a form, 1 on a screen design, 2 on a printer design.
LRTAPI int FOBgetDevice(UIObject* o);
// The tooltip text of the object's string id from its form's string list: 0 or an error.
LRTAPI int FOBloadToolTip(FormObj* o);
// Sends the application's notification of a placed object (kind 11 a property changed, 7 a
// name, 5 a selection, 4 destroyed) unless its form holds notifications back.
LRTAPI void FOBnotify(FormObj* o, int kind, std::uint32_t detail, std::uint32_t property);
// Tells the desktop that a property of an object of a form changed (notification 11 with the
// object's class type, the object and the property).
LRTAPI void FMnotifyObjectChange(UIObject* object, std::uint32_t property);
// The notification record placed objects pass among themselves (their notify operation).
struct TableLink;
struct FMsearch;
struct FOnotice {
  TableLink* link;
  std::uint16_t field;
  std::uint32_t value;
  UIObject* object;
  std::uint32_t code;
  // The report of bindings (code 10): called with each object and the record it filled in.
  void (*report)(UIObject* object, FOnotice* n);
  void* data;
};
// Operations of placed objects beyond the container's: notify, detach, reload tooltip texts,
// the hot-key activation (int (*)(UIObject*): the focus moves to the object, 0 when it did).
constexpr int kFOSlotNotify = 54, kFOSlotDetach = 57, kFOSlotReloadToolTips = 61, kFOSlotHotKey = 67;
// The prototype operation (UIObject* (*)(UIObject*)): the prototype object this object's class
// defaults come from. The base answers the document's prototype of the object's class; a field
// part answers the matching part of its field's prototype.
constexpr int kFOSlotPrototype = 60;
// Operations of placed objects for the designer: the object and hit part at a point, the cursor
// of a hit part, in-place editing, the new bounds of a move or a nib drag, selecting.
constexpr int kFOSlotChildAt = 48, kFOSlotSetCursor = 49, kFOSlotInPlace = 50, kFOSlotNewBounds = 51,
              kFOSlotSelect = 52;
typedef UIObject* (*FOchildAtOp)(UIObject* o, LongPoint point, int* part);
typedef int (*FOnewBoundsOp)(UIObject* o, int kind, LongPoint* offset, LongRect* out);
typedef int (*FOselectOp)(UIObject* o, int mode);
// HTML of a placed object into a buffer (slot 63: object, context, output, flags; flags bit 0x1
// measures without writing): its length.
constexpr int kFOSlotExportHtml = 63;
LRTAPI UIObject* FOBprototype(UIObject* o);
inline std::uint32_t FOnotify(UIObject* o, FOnotice* n) {
  return UIop<std::uint32_t (*)(UIObject*, FOnotice*)>(o, kFOSlotNotify)(o, n);
}

// The document record: what belongs to the whole document (page, grid, window style, title,
// publishing settings, string list). Owned by the document object.
// The documents' own manager flags (UIManager::managerFlags, beside objsvc's kUIMgr bits).
constexpr std::uint32_t kFMMgrMemoWindow = 0x100;   // a memo editing window of the table view
constexpr std::uint32_t kFMMgrClosing = 0x800;      // the document is closing: no change notices
constexpr std::uint32_t kFMMgrConverting = 0x4000;  // a form is being converted into this report
// Document flags.
constexpr std::uint32_t kFMDocDialog = 0x4, kFMDocSizeToFit = 0x8, kFMDocRefreshBits = 0x1F0,
                        kFMDocNoMouseActivate = 0x200, kFMDocDesign = 0x400, kFMDocReport = 0x800,
                        kFMDocNoStandardMenu = 0x1000, kFMDocOld17 = 0x2000;
// The report document flag that shows band labels.
constexpr std::uint32_t kFMDocBandLabels = 0x8000;
// Document state.
constexpr std::uint32_t kFMStCompileWithDebug = 0x2, kFMStTilingHeld = 0x4, kFMStLoaded = 0x10, kFMStCachesStale = 0x20, kFMStModified = 0x40,
                        kFMStNotifyHeld = 0x200, kFMStNeedsCompile = 0x2000, kFMStOldColour = 0x20000;
// Display flags.
constexpr std::uint32_t kFMDispFrameObjects = 0x2, kFMDispShowGrid = 0x20, kFMDispSnap = 0x40,
                        kFMDispScreen = 0x80, kFMDispNoGroupRepeats = 0x100, kFMDispRulers = 0x400,
                        kFMDispStacked = 0x2000, kFMDispHorizontal = 0x4000;
// Window style.
constexpr std::uint32_t kFMWsModal = 0x2, kFMWsDialogFrame = 0x80, kFMWsMaximize = 0x10000, kFMWsMinimize = 0x20000,
                        kFMWsThickFrame = 0x40000, kFMWsControlMenu = 0x80000, kFMWsBorderKind = 0xC00000,
                        kFMWsBorder = 0x800000, kFMWsCaption = 0xC00000;
// Option flags.
constexpr std::uint32_t kFMOptToolbar = 0x1, kFMOptTitleFixed = 0x2, kFMOptMouseMove = 0x4,
                        kFMOptStringListRefresh = 0x20;
// Run state.
// Run state: 0x4000 the run was started from design (it ends by saving and closing), 0x8000
// the display closes when the run ends.
constexpr std::uint32_t kFMRunFromDesign = 0x4000, kFMRunCloseAfter = 0x8000;
constexpr std::uint32_t kFMRunMode = 0x2, kFMRunFieldView = 0x80, kFMRunMemoView = 0x100,
                        kFMRunPersistView = 0x200, kFMRunEditing = 0x800;
// A control that the desktop's control toolbar places.
struct FMtoolbarEntry {
  std::uint32_t command;
  std::uint32_t kind;          // 0 an OLE control (identity: its 16-byte class id), 1 a native control
  char identity[40];           // kind 1: the control's name, zero-terminated
};
static_assert(sizeof(FMtoolbarEntry) == 48);
// The run-mode fields of a document (zero outside run mode); the bits are in layoutrt/runmode.h.
struct FDMrunFields {
  UIObject* scrollBarObject;   // the object whose scroll bar waits to be repainted
  UIObject* mouseWithinObject;  // the innermost object under the mouse
  UIObject* mouseDownObject;
  UIObject* rightDownObject;
  void* disabledWindows;  // the windows a modal wait disabled, or null
  std::uint32_t moveSerial;
  std::uint32_t lastStatusTick;
  HCURSOR arrowCursor;
  std::uint32_t runWord, runFlags, modeFlags, deferFlags, mouseFlags;
  std::uint32_t windowBits;  // painting, repaint-all, data-ready, record-move guard ...
  HWND linkedWindow;         // a script's linked window
  std::uint32_t hitBar;      // the hit record: the scroll-bar part of the last hit (axis bits and part), or 0
  // The data layer's part: the document whose data model this is (null until its tables are
  // bound), the table of links (link number - 1 indexing it), the prepared search of Locate and
  // Locate Next, and the error an action reported last (reported once).
  UIManager* dataDocument;
  TableLink** links;
  std::uint32_t linkCount;
  FMsearch* preparedSearch;
  std::int32_t lastError;
};
// The document's window-state word (FormMgr::windowState).
constexpr std::uint32_t kFMWinDocument = 0x804;      // set for every document
constexpr std::uint32_t kFMWinPrinting = 0x3;        // the document draws its pages for a printer
constexpr std::uint32_t kFMWinMade = 0x8;            // the document's window is made
constexpr std::uint32_t kFMWinTopLevel = 0x200;      // a top-level window of its own (a dialog)
constexpr std::uint32_t kFMWinPopup = 0x1000;        // the form opens as a pop-up dialog
constexpr std::uint32_t kFMWinDestroying = 0x2000;   // the document is being destroyed
constexpr std::uint32_t kFMWinHidden = 0x4000;       // the window opens hidden
constexpr std::uint32_t kFMWinCreating = 0x8000;     // the window is being created
struct FormMgr {
  std::uint32_t documentFlags;
  std::uint32_t state;
  std::int32_t dcCount;
  char* title;  // null: the built title
  std::int32_t zoom;
  std::int32_t minInvalidW, minInvalidH;
  std::uint32_t scrollHit;
  std::int32_t pageWidth, pageHeight;
  LongRect printable;
  std::int32_t designOffset[2];
  std::int32_t orientation;  // 1 portrait, 2 landscape, 0 screen design
  std::int32_t designValue[4];  // stored design values 1 and 2 (beside the orientation), 3 and 4
  std::uint16_t gridUnits;      // 1 inches, 2 centimetres
  std::uint8_t gridByte;
  std::int32_t designValue6;
  std::int32_t gridX, gridY;  // sixteenths of a twip
  std::uint16_t gridMajor, gridSubdivisions;
  std::uint32_t displayFlags, designFlags2, rulerFlags;
  std::uint32_t pageCount;
  std::uint32_t windowStyle;
  std::uint32_t optionFlags;
  std::uint32_t interactionFlags, runState, deferredFlags;
  std::uint32_t colour, pattern;
  std::uint8_t patternStyle;
  char htmlAction[128];
  char htmlMethod[128];
  std::uint8_t* htmlParams;
  std::uint32_t htmlParamsLength, htmlParamsThird;
  char* stringListFile;
  std::uint32_t titleStringId;
  void* stringList;
  std::uint64_t stringListTime;
  std::uint32_t objectIdCount;  // as read from the settings record
  std::uint8_t legacyLayout;
  HWND frame;
  TableLink* dataModel;   // the root of the data model's table links
  TableLink* lastLoaded;  // the link read last: the records after it belong to it
  LongRect margins;
  std::uint32_t windowState;  // kFMWinDocument ...
  std::int32_t zoomScale;     // 1024: 100 %
  std::int32_t errorDepth;    // open error brackets, never below 0
  std::uint32_t errorState;   // kFMErrShowing ...
  UIObject* activeObject;     // the run-mode active object
  UIObject* mouseObject;      // the object holding the mouse while it tracks
  UIObject* menuObject;       // the object whose property menu runs
  UIObject* currentSelection;
  std::int32_t selectionCount;
  LongPoint lastMouse;        // the last mouse position, in twips of the document
  std::uint32_t drawingOptions;  // 0x4: exact frame edges
  std::uint32_t pressTick;       // when the mouse pressed a scroll bar
  std::int32_t trackDelta[2];
  std::uint32_t scrollRecord[29];  // the scroll-bar record while the mouse tracks a bar
  std::uint32_t showWord;          // 0x4000: show the dialog window once it is made
  std::uint64_t moduleStamp;       // the compiled file's time as this document last read or wrote it
  HWND rulers[2];                  // the horizontal and vertical ruler windows (none: not shown)
  HWND formatBar;                  // the design window's text format bar (none: not made)
  std::int32_t rulerOrigin[2];
  std::uint32_t toolbarCount;      // the toolbar's control entries
  FMtoolbarEntry* toolbarEntries;  // owned
  UIObject* pressObject;           // the object hit by the last press, for its property menu
  // The design cursor state: the drag kind (11-15) of a table frame's part that the last press
  // hit, while its drag runs; 0 otherwise.
  std::uint32_t designCursorState;
  std::uint32_t designTool;        // the design tool of the next click in design (0 the selection)
  std::uint32_t commandFlags;      // kFMCmdBlocked ...: what the data views hold back of the menus
  std::int32_t gridOrigin[2];      // the design grid's origin (twips)
  // The print settings kept between print jobs: reverse order (0x8), copies, page range, the
  // number printed on the first page, the two print layout words.
  std::uint32_t printFlags;
  std::uint16_t printCopies;
  std::int32_t printFirst, printLast, printFirstNumber;
  std::int32_t printWords[2];
  // The desktop's operations on tables of the data model under way in design view (their
  // cursors closed until each ends), and whether the form checks its structure after the last.
  std::int32_t tableOperations;
  std::uint32_t tableOperationState;  // kFMOpStructureCheck
  FDMrunFields run;                // run mode's own state
};
constexpr std::uint32_t kFMOpStructureCheck = 0x1;
// Command flags: 0x4 the menus' data and clipboard entries are blocked; 0x10 and 0x2000 the
// design services build the menus; 0x200 the menus are kept as they are.
constexpr std::uint32_t kFMCmdBlocked = 0x4, kFMCmdOwnMenus = 0x10, kFMCmdMenusKept = 0x200, kFMCmdDesignMenus = 0x2000;
// Deferred flags.
constexpr std::uint32_t kFMDefScrollUpdate = 0x4, kFMDefScrollReopened = 0x20, kFMDefRepeatPosted = 0x400;
// Error state of a document.
constexpr std::uint32_t kFMErrShowing = 0x1, kFMErrHolding = 0x2, kFMErrCancelPending = 0x4,
                        kFMErrStoppedByError = 0x8;
// The error bracket of a document: errors logged inside it are shown when the outermost closes
// (design mode). FMcloseErrors answers the close result, or -1 without an open bracket.
LRTAPI void FMopenErrors(UIManager* document);
LRTAPI int FMcloseErrors(UIManager* document);
// Logs a code (error flag 1: an error, 0: a warning); "User selected Cancel." is never logged.
LRTAPI void FMlogError(UIManager* document, int code, int errorFlag);
// One error in its own bracket: what FMcloseErrors answers, 0 for no document or a cancel.
LRTAPI int FMerror(UIManager* document, UIObject* object, int code, int errorFlag);
// 33026 and the internal reasons 33902-33926 become the specific code; others stay.
LRTAPI int FMsubstituteError(int code, int specific);
// The default handling of a run-mode error event: the stack shown once (a second error while
// it shows is cleared); its stop answer cancels run mode.
LRTAPI void FMdisplayError(UIManager* document, void* errorEvent);
// Asks the document to leave run mode (the mode-switch command posted to its window).
LRTAPI void FMcancelRunMode(UIManager* document);
LRTAPI int FMeventFailed(void* reserved, void* event);  // 1 when the event's error code is set
// The document record of a document object, or null.
inline FormMgr* FMrecord(UIObject* document);
// FMrecord for a document whose class is neither the Form nor made directly from it (the walk up
// its classes).
LRTAPI FormMgr* FMrecordOfDescendant(UIObject* document);
// The caption of the document's frame window: the text given, else the Title, else the built title.
LRTAPI void FMsetTitle(UIManager* document, const char* text);
// The caption of a document's window: its own title, else "kind : name" with the kind its design
// name in design mode and its class name when it runs, the name its file name through the
// session's aliases. Its length.
LRTAPI int DSGNbuildTitle(UIManager* document, char* buffer, int size);
// A page of a form: its colour, fill and whether it is the current page.
struct FormPage : FormObj {
  std::uint32_t colour;  // RGB; 0x40000000 translucent
  std::uint32_t patternColour;
  std::uint8_t patternStyle;
  std::uint32_t pageState;  // kFPCurrentPage
  std::uint32_t objectRef;
};
constexpr std::uint32_t kFPCurrentPage = 0x1;
constexpr std::uint32_t kFMPageDisplayed = 0x8;   // window state: laid out for display
constexpr std::uint32_t kFMPageSeveral = 0x1000;  // window state: the form has more than one page
constexpr std::uint32_t kFMPageHidden = 0x21000;  // mode bits of a page not shown
// A document object: a window manager with the document record beside it.
struct FormDocument : UIManager {
  FormMgr* record;
  HWND owner;     // the desktop window the document was read or made for
  void* session;  // its database session
  FMkeptBytes* kept;
  FMkeptBytes* rulers;  // the rulers section as read
  BIOSTRUCT* stream;    // the stream being written, while a save runs
  char* fileName;       // the name and full path the document was saved as or read from
  char* filePath;
  std::uint32_t documentType;   // DOCKIND_FORM ... DOCKIND_LIBRARY
  std::uint32_t documentFlags;  // kFMDelivered ...
  std::uint16_t styleSheet;     // number in the application record's file list, 65535: none
  std::uint16_t screenLayout;   // laid out for the screen (else for the printer)
};
// Nearly every placed object asks for its document's record: the Form class itself and the
// document classes made directly from it are told apart here, before the walk up the classes.
inline FormMgr* FMrecord(UIObject* document) {
  if (!document) return nullptr;
  const UIClassInfo* c = document->cls;
  if (c && (c->key == kFMTypeForm || (c->parent && c->parent->key == kFMTypeForm)))
    return static_cast<FormDocument*>(document)->record;
  return FMrecordOfDescendant(document);
}
constexpr std::uint32_t kFMDelivered = 0x1;  // design is not allowed
LRTAPI void FMsetDocumentPath(UIManager* document, const char* name, const char* path);

// ---------------------------------------------------------------------------------------------
// Start-up and registration.
extern "C" LRTAPI LRESULT CALLBACK FormWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRTAPI int FMinitInstance(HINSTANCE instance, APInfo* app, int earlierStarts);
LRTAPI UIClassInfo* FOBregister(HWND desktop);
LRTAPI UIClassInfo* FMregister();
LRTAPI int RegisterFormObjects(HWND desktop);
LRTAPI UINT FMhNF();
// The five clipboard formats in their registration order (0 before the first start).
LRTAPI UINT FMclipboardFormat(int index);
LRTAPI int FMclassesRegistered();

// The engine's class records by class name (the object, document and base classes), or null.
LRTAPI UIClassInfo* FMclassByName(const char* name);
// The Text class's own record, given by the Text library before the classes are registered
// (until then a least record of class key 7 stands for it).
LRTAPI void FMsetTextClass(UIClassInfo* cls);

// A built-in handler list: packed entries of event number, kind (always 2), handler and flag.
#pragma pack(push, 1)
struct BaseMethodEntry {
  std::uint32_t event;
  std::uint32_t kind;
  DsvtNativeHandler handler;
  std::uint8_t flag;
};
#pragma pack(pop)
static_assert(sizeof(BaseMethodEntry) == 17, "packed handler entry");
struct BaseMethodList {
  UIClassInfo* cls;
  BaseMethodEntry* entries;
  int count;
};
// A class's own handler of a built-in event (the entries its list marks as the class's own);
// until one is given the entry only notes that the class's events are not built yet.
LRTAPI void FMsetOwnHandler(std::uint32_t classKey, int event, DsvtNativeHandler handler);
// The list a class's record points back to, or null.
LRTAPI const BaseMethodList* FMbaseMethodList(const UIClassInfo* cls);
// The handlers the lists share: children in turn (open, close) and every top-level object.
LRTAPI void FOchildrenEvent(UIObject* o, void* event);
LRTAPI void FO_ddt_stringListChange(UIObject* o, void* event);

// The tool table: entries 1 to 15 are used.
struct FormTool {
  UIClassInfo* cls;
  std::uint32_t cursorId;
  HINSTANCE cursorModule;
};
LRTAPI FormTool* FMformTool(int tool);

// ---------------------------------------------------------------------------------------------
// Style sheets: 21 prototype slots and a flags word (bit 0: needs saving).
constexpr int kStyleSlots = 21;
constexpr std::uint32_t kStyleNeedsSaving = 0x1;
struct StyleSheet {
  UIObject* slots[kStyleSlots];
  std::uint32_t flags;
};
struct StyleSheetEntry {
  std::int32_t cacheSlot;  // -1 while the file is not loaded
  char path[260];
};
// The style-sheet slot of a class type, or 0 when the class has none.
LRTAPI int StyleSheetSlotOf(std::uint32_t classType);
LRTAPI int StyleSheetFindFile(APInfo* app, const char* name, int* number);
LRTAPI StyleSheet* StyleSheetFetch(HWND desktop, APInfo* app, int number);
LRTAPI int StyleSheetLoadSlot(HWND desktop, APInfo* app, int number);
LRTAPI int StyleSheetFileName(HWND desktop, int number, char* buffer);
LRTAPI StyleSheet* StyleSheetCacheSlot(APInfo* app, int slot);
// Makes a detached prototype of an object (a clone; without children when asked).
LRTAPI UIObject* FMmakePrototype(UIObject* o, int withoutChildren);
// A fresh detached object of a class, for an empty slot.
LRTAPI UIObject* FMfreshPrototype(UIClassInfo* cls);
// Stores a prototype in its class's slot (the old one is destroyed); 0 or 33026 (no slot).
LRTAPI int StyleSheetStore(StyleSheet* sheet, UIObject* prototype);
LRTAPI void StyleSheetGiveDefault(StyleSheet* sheet, UIClassInfo* cls);
LRTAPI void FMdestroyStyleSheet(StyleSheet* sheet);
// A document's style sheets: the prototype of a class, attaching and saving a sheet file.
LRTAPI UIObject* FMgetProto(UIManager* document, const UIClassInfo* cls);
// The object (a copy of it, its contents included) becomes its class's prototype in the style sheet
// of its document; 0, or kFMInternal when its class has no prototype or it belongs to no form.
LRTAPI int FMcopyObjectToProto(UIObject* object);
LRTAPI int FMloadTools(UIManager* document, const char* path);
LRTAPI int FMsaveTools(UIManager* document, char* path);  // path: a buffer of 260 characters
// Frees the style sheets of an application record (at the engine's shut-down).
LRTAPI void FMreleaseStyleSheets(APInfo* app);

// ---------------------------------------------------------------------------------------------
// Document files: the header, directory, class table, object tree and the sections around them.
struct FMclassTable {
  HWND owner;
  std::uint16_t classCount;
  std::uint16_t objectCount;
  std::uint16_t sourceTotal;
  std::uint16_t compiledTotal;
  BIOSTRUCT* stream;
  UIClassInfo* classes[50];
};
constexpr int kFMMaxClasses = 50;
// Writes a document to a stream; 0, 33026 for fifty classes or more, or the first error.
LRTAPI int FMwriteStandardFile(UIManager* document, BIOSTRUCT* stream);
// Writes a document to a file: 1, or 0 with 33817 logged on the error stack.
LRTAPI int SaveForm(UIManager* document, const char* fileName, int adoptName);
// Reads a document from a stream positioned at its header and closes the stream: the document
// or null, with one message logged for a failed read.
LRTAPI UIManager* FMreadStandardFile(HWND owner, BIOSTRUCT* stream, const char* tableName);
// The first error of the last read (before it was mapped to its message), 0 when it succeeded.
LRTAPI int FMlastReadError();
LRTAPI std::uint16_t FMgetLoadVersion(std::uint32_t classKey);
// The unread rest of the object record being loaded (for object load operations).
LRTAPI LONG FMrecordBytesLeft(BIOSTRUCT* stream);
// The records kept for an object or document that this build does not read yet (tests).
LRTTESTAPI void FMsetKeptBytes(UIObject* o, const std::uint8_t* data, std::size_t n);
LRTTESTAPI std::size_t FMgetKeptBytes(const UIObject* o, const std::uint8_t** data);

// ---------------------------------------------------------------------------------------------
// Opening documents by name. File kinds: 0 detect, 1 saved module, 2 delivered module, 3 refused,
// 4 plain document file, 5 no file found.
enum FMFileKind : int {
  kFMDetect = 0,
  kFMSavedModule = 1,
  kFMDeliveredModule = 2,
  kFMRefused = 3,
  kFMPlainFile = 4,
  kFMNoFile = 5
};
LRTAPI UIManager* LoadForm(HWND owner, const char* name, int kind, int documentType, const char* tableName);
// A data-model table given when a document opens takes the place of the saved one: a document
// without a data model gets a master link on it (a query or an SQL file by its extension), one
// with a data model has its master link pointed at it. 0, or the failure.
LRTAPI int FMuseDataModelTable(UIManager* document, const char* tableName);
// A query (isSql 0) or SQL text given when a document opens feeds its master link in place of
// the saved table: the link keeps a copy of the text and runs it when the tables open. Nothing
// for an empty text or a document without a data model; 0, or 33025.
LRTAPI int FMuseDataModelQuery(UIManager* document, const char* text, int isSql);
LRTAPI int FMfindDocumentFile(HWND owner, int documentType, const char* name, char* fullPath);
LRTAPI void FMextensionFromType(int documentType, int kind, char* text);
LRTAPI int FMtypeFromExtension(const char* extension);
LRTAPI int FMgetObjectClassNameFromType(int documentType, char* text, int size);
// A document from a saved (kind 1) or delivered (kind 2) module: its design block read and the
// module's compiled methods bound to its objects; null with the reason logged.
LRTAPI UIManager* FMloadFromModule(HWND owner, const char* name, const char* path, int documentType,
                                   const char* tableName, int kind);
// Compiles the document and writes its module to its path with the extension given (".fsl"),
// embedding its design: 0, 33888 when the file changed since this document read or wrote it
// (unless forced), or another error code.
LRTAPI int FMwriteModule(UIManager* document, const char* extension, int force);
// Saves the document as its saved module under its name: 1 when saved, 0 otherwise.
LRTAPI int SaveDesign(UIManager* document, int force);
// Delivers a document: compiled afresh and written, with its method sources hidden, to its path
// with the extension given; the compile's errors set *compileErrors and write nothing. 0, 35001
// for a document without a name, the compile's code, or 33026 when the file was not written.
LRTAPI int dllDeliverForm(UIManager* document, const char* extension, int* compileErrors);
// Delivers a document (or the one of the name, loaded for it) to its delivered-module file: 0,
// 33871 outside design mode, 35002 when its methods have compile errors, or another code, which
// is also logged as a warning of the document.
LRTAPI int FMdeliverToDLL(HWND owner, UIManager* document, const char* name);

// ---------------------------------------------------------------------------------------------
// Pages: numbered from 1 in the order of the form's top-level objects.
LRTAPI UIObject* FormPageAdd(UIManager* form);
LRTAPI int FormPageByObject(UIManager* form, UIObject* page);  // 0: not a page of the form
LRTAPI UIObject* FormPageNth(UIManager* form, int n);           // the last page for an n past it
LRTAPI int FormPageCurrent(UIManager* form);                    // 0: none
LRTAPI int FormPageGoto(UIManager* form, int n);
LRTAPI void ShowPage(UIManager* form, int n);
// Switches between one page at a time (display flag 0x2000) and the tiled views (0x4000 across).
LRTAPI void SetPageView(UIManager* form, std::uint32_t view);
// Gives the first page the form's page size and lays the later pages out after it.
LRTAPI void ResizeFirstPage(UIManager* form);
// Moves the current page to the end of the page order and shows the page that takes its number.
LRTAPI void MoveCurrentPageLast(UIManager* form);

// ---------------------------------------------------------------------------------------------
// New documents. Kinds: 1 form, 2 and 3 report, 4 script, 5 library.
struct FMpageLayout {
  std::int32_t kind;  // 2: laid out for the printer
  std::int32_t pageWidth, pageHeight;
  std::int32_t reserved[2];
  LongRect margins;
  LongRect printable;
};
struct TableLink;
struct FMnewDesignSpec {
  TableLink* dataModel;
  std::int32_t fieldCount;
  void* fieldList;
  std::uint32_t layoutFlags;
  std::int32_t reserved[2];
  FMpageLayout layout;
  std::int32_t printWords[2];
  std::int32_t gridUnits;
  std::int32_t reserved2[2];
  std::uint16_t styleSheet;
};
LRTAPI UIManager* CreateDesignManager(HWND desktop, const char* path, int loadOption, int kind, int wantedKind,
                                      const FMnewDesignSpec* spec, const char* defaultName);
// The screen page: the desktop's client area less two scroll bars, at least two inches each way.
LRTAPI void FMscreenDimensions(HWND desktop, FMpageLayout* layout);
// The paper of a language without a printer: letter for US and Canadian English, else A4.
LRTAPI void FMpaperOfLanguage(LANGID language, std::int32_t* width, std::int32_t* height);
LRTAPI int FMdesignToFileType(int documentType);
// Clears the field filters of a link whose table is open, of its next links and of their
// one-to-one links, applying what changed; details and dropped links lose their whole filter
// and the range made from it.
LRTAPI void FMclearFieldFilters(UIManager* document, TableLink* link, int drop);
LRTAPI int FMtoolBarResId(UIManager* document, int mode);
LRTAPI int FMctnClass(UIManager* document);
LRTAPI void FMsetNeedsCompile(UIManager* document, int on);
// The document's compile-with-debug option: read it, or set it (the document then needs a compile
// and the desktop's Compile With Debug item shows the setting's check).
LRTAPI bool FMcompileWithDebug(UIManager* document);
LRTAPI void FMsetCompileWithDebug(UIManager* document, bool on);

// ---------------------------------------------------------------------------------------------
// Object creation, the undo stack and the string list.
// A new object of a class: a copy of the document's prototype of it, else a fresh one.
LRTAPI UIObject* FMcreateObjectOfClass(UIManager* document, UIClassInfo* cls);
// A copy (clone flags 7) for the document of a prototype or of an object inside one; null when
// the copy fails.
LRTAPI UIObject* FMcopyPrototype(UIManager* document, UIObject* prototype);
LRTAPI void FMdiscardObjectCaches(UIManager* document, UIObject* kept);
LRTAPI void FMclearUndoStack(UIManager* document);
// A design change that can be taken back and done again: the designer records the moves,
// resizes, property changes and deletions it makes.
struct FMundoStep {
  virtual ~FMundoStep() = default;
  virtual void undo(UIManager* document) = 0;
  virtual void redo(UIManager* document) = 0;
};
// Keeps a step done just now (the stack owns it); the steps undone before it are forgotten.
LRTAPI void FMpushUndoStep(UIManager* document, FMundoStep* step);
// Takes the last step back (redo 0) or does the last one taken back again (redo 1): 1 when
// there was one.
LRTAPI int FMundoOrRedo(UIManager* document, int redo);
LRTAPI int FMundoAvailable(UIManager* document, int redo);
// What a change that is recorded does first: the objects lose their clone twins, the steps stay.
LRTAPI void FMbeforeUndoableChange(UIManager* document);
LRTAPI int FMdeleteToUndoStack(UIManager* document, UIObject* o);
LRTAPI int FMcloneToUndoStack(UIManager* document, UIObject* o);
// String-list errors as the system's codes; *fatal 0 only for an unknown id.
LRTAPI int FMcategorizeSLErr(int error, int* fatal);
LRTAPI int FMCheckStringList(UIManager* document);  // 1: the list must be read
LRTAPI int FMLoadStringList(UIManager* document);
LRTAPI int FMapplyStringListText(UIManager* document);
LRTAPI int FMSetSLIDTextAll(UIManager* document);

// ---------------------------------------------------------------------------------------------
// The document's window. Placement: style (0x2000 from the document, 0x4000 hidden), left, top,
// width, height (CW_USEDEFAULT when not given).
struct FMplacement {
  std::int32_t style, left, top, width, height;
};
LRTAPI HWND CreateFormMgrWindow(HWND parent, HINSTANCE instance, int id, UIManager* document, int modeFlags,
                                const FMplacement* placement);

// The placement's style, size and position (the coordinates that are CW_USEDEFAULT) from the
// document's properties and contents, within the screen or the desktop's client area.
LRTAPI FMplacement* FMwinSizeAndStyle(UIManager* document, FMplacement* placement, HWND parent, int useScreen);
// Pop-up dialog windows: made for the document, their system menu trimmed to the style, opened.
LRTAPI HWND CreateDialogWindow(UIManager* document, const FMplacement* placement, FMplacement* copy);
LRTAPI void TrimDialogSystemMenu(UIManager* document, std::uint32_t style);
LRTAPI HWND FMopenAsDialog(UIManager* document, const FMplacement* placement);  // null for a modal dialog
// The record of a modal wait, kept (heap-allocated) in the third extra word of the dialog's window.
struct FMmodalRecord {
  HWND opener;               // the opener's window
  UIManager* openerDocument;  // set when the opener must be reactivated
  HWND waiting;              // receives the end message (7372)
};
// Ends the modal wait of a document opened as a dialog (nothing without a modal record).
LRTAPI void KelExitModal(UIManager* document);
// Loads a form file as a dialog of the script run time and opens it: the document or null.
LRTAPI UIManager* KelLoadDialog(HWND desktop, const char* file, const FMplacement* placement,
                                const char* defaultName, const char* tableText, int linkFlag);
// Resizes the open frame window from the document's properties, keeping its position.
LRTAPI void ResizeDocumentWindow(UIManager* document);

// Zoom indexes -2 to 2 (25 % to 400 %), 3 fit width, 4 fit height, 5 best fit.
LRTAPI int FMzoomScale(UIManager* document, int index);  // 1024 = 100 %
LRTAPI void FMzoom(UIManager* document, int index);
LRTAPI void FMsetScrollBarsForZoom(UIManager* document, int index);
LRTAPI void FMsetInvalidationSize(UIManager* document);
LRTAPI void FMupdateScrollExtents(UIManager* document);
// The rulers: a new origin (1 when it changed) and the messages of the document's frame
// (7000-7005 go to both rulers as their requests 1024-1029; others to the frame window).
LRTAPI int FMsetRulerOrigin(UIManager* document, std::int32_t x, std::int32_t y, int invalidate);
LRTAPI LRESULT FMframeMessage(UIManager* document, UINT message, WPARAM wParam, LPARAM lParam);
// Reads the controls that the desktop's control toolbar offers from the settings.
LRTAPI void FMloadToolbarObjects(UIManager* document);

// Tracks a press on a scroll bar of the document's mouse object (its scroll hit code names the
// part): phase 0 press, 1 and 3 repeat (the repeat command 7360 posts itself while the part is
// held), 2 release. The point is in the document window's position units.
LRTAPI void FMscrolling(UIManager* document, LongPoint point, int phase);
// The deferred scroll-bar update: opening it while open marks it reopened.
LRTAPI void FMbeginScrollUpdate(UIManager* document, std::uint32_t bits);
LRTAPI void FMendScrollUpdate(UIManager* document, std::uint32_t bits);

// Copying to the clipboard (operation 0 cut, 1 copy): 0 or the code reported.
LRTAPI int FMcopyToClipboard(UIManager* document, int operation, UIObject* object);
// The document window's device context, counted: released at the outermost release.
LRTAPI HDC FMgetDC(UIManager* document);
LRTAPI int FMreleaseDC(UIManager* document);  // 1 when released (or none held), 0 while nested
// The window style of a document (style bit 0x2000: from its properties, 0x4000: hidden); a style
// chosen by the caller gives the document its scroll bars.
LRTAPI std::uint32_t FMwinStyle(UIManager* document, std::uint32_t style);
