// Display values: the UIObject record that they build on (`kelReference`), the Form value
// (`kelDisplay`) that designates a whole document of the forms engine and is the base of the
// Report, Script, Library, Application and TableView values, the open request, the wait record
// hung on a form window, and the services the forms engine registers for them.
//
// The records are stored images of fixed width (see datum.h): objects and documents are 32-bit
// object handles, windows 32-bit window words (every window handle of the platform is below
// 2^31), and the owned name a handle into the names table here.
#pragma once
#include "kelrun/kelrunapi.h"
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "deskproto/documents.h"
#include "kelrun/RTL/datum.h"

// Window styles a script gives (WinStyle constants) and the two the open operation adds.
constexpr std::uint32_t kWinStyleDefault = 0x2000, kWinStyleHidden = 0x4000, kWinStyleModal = 0x2,
                        kWinStyleDialog = 0x80000000u, kWinStyleVisible = 0x10000000, kWinStyleChild = 0x40000000;
// The style of openAsDialog(name): dialog, visible, title bar, control menu, default.
constexpr std::uint32_t kWinStyleDialogDefault = 0x90C82000u;
// A coordinate that is not set.
constexpr std::int32_t kWinNotSet = std::int32_t(0x80000000u);

constexpr std::uint8_t kelClassMailMerge = 71;

// Messages of the display values (category 136).
constexpr int kErrDocumentNotOpen = 34995, kErrDocumentNotOpenWarn = 34994, kErrBadWinStyle = 34996,
              kErrBadDocumentName = 34997, kErrFormWaiting = 35000, kErrCompileErrors = 35002,
              kErrCannotOpenDesign = 35003, kErrSaveInViewMode = 35005, kErrWaitRecord = 34993,
              kErrWaitDebugDialog = 35006, kErrPlayNotFound = 34872, kErrSyntaxElsewhere = 35056,
              kErrBadRestartOption = 34074, kErrObjectNotFound = 34890, kErrClassMismatch = 34835,
              kErrPropertyNotFound = 34886;
// The attach flag of a value whose own Value is wanted (kelDisplayServices::attach).
constexpr int kAttachForValue = 0x04;
// The binding flag of a value bound by a path from a value (kel$bind) that found nothing: the
// path stands within the value's object (its scope), and using the value raises.
constexpr std::uint32_t kelBoundByPath = 0x02;

#pragma pack(push, 1)
// The UIObject value's record (class id 20, 98 bytes).
struct KELCPPAPI kelReference : kelDatum {
  std::uint32_t name;      // handle in kelReferenceNames(): the owned name, 0 for none
  std::uint32_t scope;     // object handle the name is resolved relative to (0: the current self)
  std::uint32_t object;    // object handle of the designated object, 0 for none
  std::uint32_t window;    // the window of the designated object's document when it was bound
  std::uint16_t objectId;  // the designated object's id within its document
  kelAnyType valueCache;   // the designated object's Value while it is read or converted
  std::uint32_t bindingFlags;  // 0x01: bound directly, never resolved again by name; kelBoundByPath
  std::uint32_t spare[2];      // zero

  // Frees the name, clears the cache, drops name, object and scope, zeroes the binding flags and
  // drops the assigned, blank and 0x08 state bits.
  static void reset(kelReference* v);
  // With a text, replaces the owned name with a copy of it; with none, leaves the name.
  static void setName(kelReference* v, const char* text);
  // Re-types the value in place to the class of a built-in kind code (20 or any unknown code: a
  // plain UIObject value); the record's fields stay.
  static void retypeAs(int kind, kelReference* v);
  // Binds directly to an object (none: unbound but named).
  static void attachTo(kelReference* v, const char* name, std::uint32_t scope, std::uint32_t object, int kind);
  // The owned name, or null.
  static const char* nameOf(const kelReference* v);
  // kel$dup into another UIObject value: designation and full name copied (the source must be
  // attached); another destination class raises 34835.
  static void dup(kelReference* source, kelDatum* destination);
  static HWND windowOf(const kelReference* v) { return static_cast<HWND>(LongToHandle(LONG(v->window))); }
};
// The Form value's record (class id 26, 126 bytes) and the base of the other display classes.
struct KELCPPAPI kelDisplay : kelReference {
  std::uint32_t frameWindow;  // the document's frame window, 0 when none is designated
  std::int32_t style, left, top, width, height;
  std::uint32_t openStyle;  // the document's window style word as last read

  // The open check: true when a document is designated and its frame window still exists (an
  // Application value, which designates no document, only needs its window); false with raise
  // set raises 34995.
  static bool isOpen(kelDisplay* v, int raise);
  // 0 when open, 1 when not; a derived class whose isOpen answers false without raising gets
  // 34994, raised (flag 1) or logged (flag 0).
  static int checkOpen(kelDisplay* v, int flag);
  static bool hasDocumentWindow(const kelDisplay* v);
  // kel$dup: the UIObject dup, then the frame window and the window state.
  static void dup(kelDisplay* source, kelDisplay* destination);
  // The clear operation: the UIObject reset, then unbound, the window state back to its default.
  static void clear(kelDisplay* v);
  // The document kind of the value's class.
  static int documentKind(const kelDisplay* v);
  // The name with the kind's extension checked (none added to a name without one); 34997 for
  // another extension or a name that does not fit. Answers destination.
  static char* addExtension(const kelDisplay* v, const char* name, char* destination, int length);
  // Binds to a document: scope and object, the frame window in frameWindow and window, its id.
  static void bindDocument(kelDisplay* v, std::uint32_t document);
  // The operations the forms engine performs (through kelDisplayServices).
  static bool openDocument(kelDisplay* v, struct kelOpenInfo* request);
  static bool closeDocument(kelDisplay* v);
  // Runs the wait; answers the calling form's return-value slot, or null (no wait).
  static kelDatum* waitFor(kelDisplay* v);
  static HWND frameOf(const kelDisplay* v) { return static_cast<HWND>(LongToHandle(LONG(v->frameWindow))); }
};
#pragma pack(pop)
// Each record adds fields to its base, so neither is standard-layout and offsetof does not
// apply. Packed, the records' fields follow one another without gaps: the base's size and the
// records' sizes fix where each field lies (valueCache at 24, bindingFlags at 86, frameWindow at
// 98, openStyle at 122), and the tests check those places on a live record.
static_assert(sizeof(kelDatum) == 6 && sizeof(kelAnyType) == 62);
static_assert(sizeof(kelReference) == 98 && sizeof(kelDisplay) == 126);

// The open request (memory only: natural layout).
struct kelOpenInfo {
  const char* name;
  const char* masterTable;
  const char* queryString;
  const char* SQLString;
  std::int32_t style, left, top, width, height;
  std::int32_t asDialog;  // 1: a pop-up dialog window
  std::int32_t mode;      // 1 open in run mode, 2 load in design mode
  std::int32_t kind;
  std::int32_t restartOptions;
  HWND desktopWindow;
  std::uint32_t document;  // object handle of the document opened, 0 for none
};

// The wait record hung on a form window (the forms engine reads it when it ends a modal dialog
// and when it closes a form).
#pragma pack(push, 1)
struct kelWaitRecord {
  std::uint32_t waiting;         // in the calling form's record: 1 while it waits
  std::uint32_t callerWindow;    // in the waited-on form's record: the caller's form window
  std::uint32_t reserved;        // 0
  std::uint32_t callerDocument;  // in the waited-on form's record: the caller's document
  std::uint32_t waitedWindow;    // in the calling form's record: the waited-on form window
};
#pragma pack(pop)
static_assert(sizeof(kelWaitRecord) == 20);

// What the forms engine does for display values; it registers these when it starts. Without
// them a display value designates nothing and the open operations say they are not available.
struct kelDisplayServices {
  std::uint32_t (*documentOf)(std::uint32_t object);  // an object's document (itself for one)
  HWND (*frameWindowOf)(std::uint32_t document);
  std::uint16_t (*objectIdOf)(std::uint32_t object);
  // The object's full name into buffer (size bytes with the zero); false when there is none.
  bool (*fullNameOf)(std::uint32_t object, char* buffer, int size);
  bool (*openDocument)(kelDisplay* v, kelOpenInfo* request);
  bool (*closeDocument)(kelDisplay* v);
  kelDatum* (*waitFor)(kelDisplay* v);
  // Clear of a Script value: closes a document opened for a script; false when it did not.
  bool (*closeScriptDocument)(kelDisplay* v);
  // The persistent cursor of the form an object belongs to: the flag into `persistent`, false
  // when the object belongs to no form; set, the flag and the cursor the form shows.
  bool (*persistentCursor)(std::uint32_t object, int* persistent);
  bool (*setPersistentCursor)(std::uint32_t object, int persistent, HCURSOR cursor);
  // The object a UIObject value designates, found as the value's own resolution does (bound
  // directly, or by its name relative to its scope or the current self); 0 for none.
  std::uint32_t (*resolve)(kelDatum* value);
  // The form window of a document (null for none) and its active object (0 for none).
  HWND (*formWindowOf)(std::uint32_t document);
  std::uint32_t (*activeObjectOf)(std::uint32_t document);
  // Runs a built-in event method of an object of a running document as a script's simulated
  // event (in design mode only the error field answers); the event's error field carries the
  // answer.
  void (*callMethodUI)(std::uint32_t object, std::uint32_t method, struct kelBasicEvent* event);
  // Posts an action for an object of a running document to its form window, which performs it
  // when it takes the message (an action method's event, as the user's would be); false when
  // the object's document has no window.
  bool (*postAction)(std::uint32_t object, int action);
  // The device the object's document is laid out for: 1 the screen, 2 the printer, 0 when the
  // object belongs to no document.
  int (*layoutDevice)(std::uint32_t object);
  // Attaches a UIObject value relative to the current self: a designation that still holds is
  // kept, else the name is looked up again (kind: 0 a plain value, 1..6 the built-in reference
  // of that kind, found afresh). Flag 0x02 raises on failure; flag kAttachForValue says that the
  // value's own Value is wanted (a dotted name whose last part finds nothing inside the object
  // before it then fails as a property that object lacks); false when nothing is designated.
  bool (*attach)(kelReference* v, int kind, int flags);
  // Reads a property of an object into a script value, and writes one from a script value
  // (already resolved); 0 or the error code, the errors raised as the script sees them.
  int (*getProperty)(std::uint32_t object, std::int32_t id, kelDatum* destination);
  int (*setProperty)(std::uint32_t object, std::int32_t id, kelDatum* source);
  // Binds a UIObject value to the object a name designates within a scope object (a dotted
  // path of the compiler); false, with 34890 raised, when there is none.
  bool (*bindByName)(kelReference* v, std::uint32_t scope, const char* name);
  // An object's width and height (twips); false when it has none.
  bool (*objectExtent)(std::uint32_t object, std::int32_t* width, std::int32_t* height);
  // Moves the focus of a running form to an object (a page is shown); 0 or the failure's code,
  // which is logged with 34891.
  int (*moveFocusTo)(std::uint32_t object);
  // The id of a property by its script name (dotted paths of compound properties), 0 for none.
  std::uint32_t (*propertyIdOf)(const char* name);
  // An object's timer: started (a period of 0 starts none), or stopped.
  void (*setTimer)(std::uint32_t object, std::uint32_t period, int repeating);
  void (*killTimer)(std::uint32_t object);
  // Runs an object's method without arguments by name (34873 raised when it has none).
  void (*execMethod)(std::uint32_t object, const char* name);
  // A method's source by name (null for none); stored (CR LF line ends) and deleted, which
  // raise 34998 naming the method on a running or closing form.
  const char* (*methodSource)(std::uint32_t object, const char* name);
  bool (*setMethodSource)(std::uint32_t object, const char* name, const char* source);
  bool (*deleteMethodSource)(std::uint32_t object, const char* name);
  // What the table link that governs an object (its own or its nearest container's) stands on,
  // its buffer brought up to date first; false when the object has none.
  bool (*linkFacts)(std::uint32_t object, struct kelLinkFacts* facts);
  // The table link that governs an object, its buffer brought up to date; null for none.
  struct TableLink* (*objectTable)(std::uint32_t object);
  // Walks an object and every object inside it, the object first, handing each one's full name
  // to `add`.
  void (*objectNames)(std::uint32_t object, void (*add)(void* context, const char* name), void* context);
  // Converts a point between twips and pixels with the scale of the form that holds the object
  // (its zoom included); false when the object belongs to no form.
  bool (*convertPoint)(std::uint32_t object, bool toPixels, std::int32_t* x, std::int32_t* y);
  // Moves the table link that governs an object, and the links depending on it, to the record
  // of another cursor over the same table (mode: how the filter, range, index and a failed move
  // are taken over); 0 or the code, logged on the form.
  int (*resyncTo)(std::uint32_t object, struct TableLink* source, std::uint32_t mode);
  // Readies the record the object's form shows for values written into its buffer, as a typed
  // value readies it (locked, or a new record at the end); 0 or the code.
  int (*beginRecordChange)(std::uint32_t object);
  // Marks that record changed and tells the objects of the running form that show it.
  void (*endRecordChange)(std::uint32_t object);
  // The desktop window of the running environment (an Application value's window), or null.
  HWND (*runDesktop)();
  // The object under a mouse event's point in the form of its target, or 0 for none.
  std::uint32_t (*objectHit)(const struct kelMouseEvent* event);
  // An object's rectangle (left, top, right, bottom) in twips of its top window; false for none.
  bool (*objectBounds)(std::uint32_t object, std::int32_t* rect);
  // An object put last (drawn over the others) or first among its container's objects; a
  // window-owning object's window to the top or the bottom.
  void (*restack)(std::uint32_t object, bool front);
  // Whether the object is under the mouse (0), on the chain of the object last pressed (1), or
  // the object last pressed with the right button (2).
  bool (*mouseOn)(std::uint32_t object, int which);
};
// The facts of an object's table link.
struct kelLinkFacts {
  std::uint32_t recordState;  // 0x01 on a record, 0x02 before the first, 0x04 after the last,
                              // 0x08 locked, 0x200 a new record, 0x800 modified
  bool editMode;              // the object's form is in edit mode
  std::int32_t records, fields, keyFields;
};
KELCPPAPI void kelSetDisplayServices(const kelDisplayServices* services);
// A TCursor value put on a clone of a table link (closed first when open; counted afresh; in
// edit mode when the link's record is locked); false when the link cannot be attached. The
// table link of a TCursor value, null when it is not open.
KELCPPAPI bool kelAttachCursorToLink(kelDatum* cursor, struct TableLink* link);
KELCPPAPI struct TableLink* kelCursorLinkOf(kelDatum* cursor);
// How a detail link joins its master, pair by pair: the master side ("<" expression ">" for a
// link to a master expression, else the master's field name) and the detail side ("<" index
// [";" tag] ">" through an expression index, else the detail's field name); none for a root.
KELCPPAPI std::vector<std::pair<std::string, std::string>> kelLinkFieldTexts(struct TableLink* link);
KELCPPAPI const kelDisplayServices* kelGetDisplayServices();

// The UIObject value's slots (the value class's table is built from them), its constant form
// (a name as the compiler writes it: the text with its zero; answers the image size) and the
// built-in reference kind of a value (0 for a plain UIObject value).
void kelFillUIObjectSlots(kelSlotTable& t);
int kelUIObjectConstant(void* storage, const void* image);
KELCPPAPI int kelReferenceKindOf(const kelDatum* v);  // -1: not a UIObject value's table
// The table of a built-in reference kind (1 self ... 6 lastMouseRightClicked), or null.
const kelSlotTable* kelBuiltinReferenceTable(int kind);
// Attaches a UIObject value relative to the current self (flag 0x02: raise on failure).
KELCPPAPI bool kelAttachReference(kelDatum* v, int flags);
// The object a name designates relative to the current self (a built-in word included), and the
// reference kind it came as (0 for a plain name); 0 when the name finds no object.
std::uint32_t kelObjectNamed(const char* name, int* kind = nullptr);
// The object a UIObject value or a document value designates, attached relative to `self` and
// raising the script's error when its name finds none; 0 for a value of another class.
KELCPPAPI std::uint32_t kelDesignatedObject(kelDatum* v, std::uint32_t self);
// kel$bind into a UIObject value: `result` bound to the object that the name (a String datum)
// designates within the object `within`; the script's errors when the name is no String or no
// such object is there.
int kelBindNamedObject(kelDatum* name, std::uint32_t within, kelDatum* result);

// The owned names of UIObject values.
kelHandleTable<char>& kelReferenceNames();

// Builds a display value of a class (Form, Report, MailMerge, Script, Library, Application,
// TableView) in caller storage (126 bytes): unbound, default window state.
KELCPPAPI void kelInitDisplay(kelDatum* storage, std::uint8_t classId);
// The same bound to the document of a UI object (the running form of the procedure forms).
KELCPPAPI void kelInitDisplayFrom(kelDatum* storage, std::uint8_t classId, std::uint32_t object);
// Whether a value is a display value (of any display class).
bool kelIsDisplay(const kelDatum* v);
// The display value of an argument (resolved), or null.
KELCPPAPI kelDisplay* kelDisplayOf(kelDatum* v);

// The registry's bindings of the display value's own methods (unAssign, isFixedType,
// isAssigned, DataType, kel$dup of Form, Script and Library).
const struct kelRoutineBinding* kelDisplayBindings(int* count);
// The UIObject methods that act on an object as an object (attach, properties by name,
// position, timers, colours, validity of the built-in references).
const struct kelRoutineBinding* kelObjectMethodBindings(int* count);
// The record navigation of bound objects that goes through the form's actions and link facts.
const struct kelRoutineBinding* kelRecordMoveBindings(int* count);
// Writes a listing into a new table of the standard database: alphanumeric fields (resource
// text ids of their names and their sizes), the first keyFields of them its key, and the rows;
// 0 or the code of the create or open that failed (warned). With append the table must exist and
// the rows are added to it.
struct kelEnumField {
  int nameId;
  int size;
};
KELCPPAPI int kelWriteEnumTable(const char* tableName, const std::vector<kelEnumField>& fields, int keyFields,
                                const std::vector<std::vector<std::string>>& rows, bool append = false);
// The listings of a form's data model (enumTableLinks, enumDataModel) and of a table's field
// names (EnumFieldNames).
const struct kelRoutineBinding* kelModelListingBindings(int* count);
// The UIObject methods that simulate input (action, menu, key and mouse events, moveTo, run).
const struct kelRoutineBinding* kelSimulateBindings(int* count);
// Installs the display classes' constructors into the class records (done at start-up).
void kelInstallDisplayClasses();
