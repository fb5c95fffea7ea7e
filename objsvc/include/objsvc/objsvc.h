// The design-object runtime: the class registry, design objects, containers with their name
// scopes and dotted paths, window managers, object identifier lists, object timers, the long
// rectangle routines and the event records. Objects are native records; other libraries and
// script values reach them through 32-bit object handles (UIOhandle, UIOfromHandle).
#pragma once
#include <cstddef>
#include <cstdint>

#include <windows.h>

#include "kelrun/ui/events.h"
#include "objsvc/objsvcapi.h"

struct BIOSTRUCT;
struct UIClassInfo;
struct UIObject;
struct UIContainer;
struct UIManager;
struct UIDlist;
struct DStable;
struct DVtable;
struct DsvtHandler;

// Error codes of the runtime.
constexpr int kUIOutOfMemory = 33025;  // 0x8101
constexpr int kUIRefused = 33026;      // 0x8102
constexpr int kUIRegistryFull = 33027;
constexpr int kUIDoesNotFit = 33881;
constexpr int kUINotHandled = 33927;
constexpr int kUIWrappedAround = 33878;

// ---------------------------------------------------------------------------------------------
// Geometry: lengths are twips (1440 per inch).
struct LongPoint {
  std::int32_t x, y;
};
struct LongRect {
  std::int32_t left, top, right, bottom;
};

// ---------------------------------------------------------------------------------------------
// Property entries: a class's property list and the component lists of compound properties.
struct PRchoiceRow;
struct PRpropEntry {
  std::uint16_t id;
  std::uint32_t location;      // byte offset in the object (or in the compound value)
  const PRchoiceRow* choices;  // named values, or null
  std::uint32_t flags;         // entry flags (see props.h)
};

// ---------------------------------------------------------------------------------------------
// The class record. Operations are numbered by slot: the head takes slots 0 to 11, so the first
// operation is slot 12; `ops[n]` is slot n. A null slot is inherited at registration.
typedef void (*UIOpSlot)();
constexpr int kUISlotLimit = 72;

// Class flags.
constexpr std::uint16_t kUIClassRegistered = 0x100;
constexpr std::uint16_t kUIClassOwnsList = 0x200;
constexpr std::uint16_t kUIClassNoCompilerNames = 0x400;

struct UIClassInfo {
  const char* className;
  char* displayName;  // set by registration (heap copy), freed at shut-down
  std::uint32_t key;
  UIClassInfo* parent;
  std::uint32_t objectSize;
  std::uint32_t slotCount;  // number of operation slots the class has (26 for UIObject ...)
  std::int32_t propertyCount;
  const PRpropEntry* properties;
  std::uint16_t flags;
  // The class's own list while a merged list stands in for it (restored at shut-down).
  const PRpropEntry* staticProperties;
  std::int32_t staticPropertyCount;
  void* registration;        // the registering library's entry, when it attaches base methods
  DsvtHandler* baseMethods;  // 33 entries, or null
  std::uint16_t version, oldestVersion, minReader;
  UIOpSlot ops[kUISlotLimit];
};

// Slot numbers.
enum UISlot : int {
  kSlotCreate = 12,
  kSlotDestroy,
  kSlotLoad,
  kSlotResolveIds,
  kSlotSave,
  kSlotClone,
  kSlotDraw,
  kSlotHitTest,
  kSlotKeyboard,
  kSlotMouse,
  kSlotMouseMoved,
  kSlotMoved,
  kSlotBoundsChanged,
  kSlotOleCommand,
  kSlotPutProperty,
  kSlotGetProperty,
  kSlotInvalidate,
  kSlotEnumerate,
  kSlotReserved30,
  kSlotModeChange,
  kSlotMenuCommand,
  kSlotClipboardFormats,
  kSlotPropertyType,
  kSlotPropertyMenu,
  kSlotOutline,
  kSlotCallHandler,
  kSlotChildOrigin,
  kSlotCanContain,
  kSlotInsertChild,
  kSlotChildMoveRequest,
  kSlotSetChildBounds,
  kSlotInnerRect,
  kSlotScrollBar,
  kSlotScrollIntoView,
  kSlotRecordAction,
  kSlotChildClipRect,
  kSlotPos2Pix,
  kSlotPix2Pos,
  kSlotWndProc,
  kSlotInvalidateRect,
  kSlotUpdateWindow,
};

// Enumeration callback: 0 continue, 0xFFFF skip the object's contents, anything else stops.
typedef std::uint16_t (*UIOenumProc)(UIObject* object, void* data);

// The operation types, by slot.
typedef UIObject* (*UIOcreateOp)(UIClassInfo* cls);
typedef int (*UIOdestroyOp)(UIObject* o);
typedef int (*UIOloadOp)(UIObject* o, BIOSTRUCT* stream, int phase);
typedef int (*UIOresolveIdsOp)(UIObject* o, UIObject* const* table, std::uint32_t count);  // 0 or 33918
typedef int (*UIOsaveOp)(UIObject* o, BIOSTRUCT* stream, int phase);
typedef UIObject* (*UIOcloneOp)(UIObject* o, std::uint32_t flags, UIObject* target);
typedef void (*UIOdrawOp)(UIObject* o, const LongRect* area);
typedef UIObject* (*UIOhitTestOp)(UIObject* o, LongPoint point);
typedef int (*UIOkeyboardOp)(UIObject* o, int key, int flags, void* data);
typedef int (*UIOmouseOp)(UIObject* o, int kind, LongPoint point, int keys);
typedef int (*UIOmouseMovedOp)(UIObject* o, LongPoint point, int keys);
typedef void (*UIOmovedOp)(UIObject* o);
typedef void (*UIOboundsChangedOp)(UIObject* o, const LongRect* previous);
typedef int (*UIOoleCommandOp)(UIObject* o, int command, void* arguments);
typedef int (*UIOpropertyOp)(UIObject* o, std::uint32_t code, void* value);
typedef void (*UIOinvalidateOp)(UIObject* o, const LongRect* area, int flags);
typedef std::uint16_t (*UIOenumerateOp)(UIObject* o, UIOenumProc callback, void* data, int mode, int recurse);
typedef int (*UIOmodeChangeOp)(UIObject* o, int phase);
typedef int (*UIOmenuCommandOp)(UIObject* o, std::uint32_t a, std::uint32_t b);
typedef void (*UIOclipboardFormatsOp)(UIObject* o, std::uint16_t* list13, int kind);
typedef int (*UIOpropertyTypeOp)(UIObject* o, std::uint32_t code);
typedef int (*UIOpropertyMenuOp)(UIObject* o, int step, void* menu);
typedef void (*UIOoutlineOp)(UIObject* o, int on);
typedef void (*UIOcallHandlerOp)(UIObject* o, const DsvtHandler* handler, void* event, int protectedCall);
typedef void (*UICchildOriginOp)(UIObject* c, UIObject* child, LongPoint* out);
typedef int (*UICcanContainOp)(UIObject* c, UIObject* child, int check);
typedef int (*UICinsertChildOp)(UIObject* c, UIObject* child, int insert, UIObject* before, int keepPlace);
typedef int (*UICchildMoveRequestOp)(UIObject* c, UIObject* child, LongPoint* delta, LongRect* request, int mode);
typedef void (*UICsetChildBoundsOp)(UIObject* c, UIObject* child, const LongRect* r);
typedef void (*UICinnerRectOp)(UIObject* c, LongRect* r);
typedef int (*UICrecordActionOp)(UIObject* c, UIObject* start, int action);
typedef int (*UICchildClipRectOp)(UIObject* c, LongRect* out, LongPoint* origin);
typedef void (*UIMpointsOp)(UIManager* m, LongPoint* out, const LongPoint* in, int count);
typedef LRESULT (*UIMwndProcOp)(UIManager* m, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
typedef void (*UIMinvalidateRectOp)(UIManager* m, UIObject* o, const LongRect* r, int erase);
typedef void (*UIMupdateWindowOp)(UIManager* m);

// The slot of an object's class as its operation type.
template <typename Op>
inline Op UIop(const UIObject* o, int slot);

// ---------------------------------------------------------------------------------------------
// Design objects.
// The deepest a document read from a file nests: its objects lie at most this many containers
// below the document, and a method table merges at most this many parents. A deeper file is
// damaged (its tree could not be walked, or destroyed, within the stack).
constexpr int kUIMaxNesting = 64;
// Object flags.
constexpr std::uint32_t kUIOContainer = 0x1;
constexpr std::uint32_t kUIOManager = 0x2;
constexpr std::uint32_t kUIOVisible = 0x4;
constexpr std::uint32_t kUIODeferred = 0x8;
constexpr std::uint32_t kUIOKeepName = 0x10;
constexpr std::uint32_t kUIOPrototype = 0x20;
constexpr std::uint32_t kUIORepaintAsked = 0x400;
constexpr std::uint32_t kUIODestroyed = 0x2000;
constexpr std::uint32_t kUIODrawnByContainer = 0x4000;
// Object flags of placed objects in design: PinHorizontal and PinVertical. Only the low 16 bits
// of the object flags are stored.
constexpr std::uint32_t kUIOPinH = 0x800;
constexpr std::uint32_t kUIOPinV = 0x1000;
constexpr std::uint32_t kUIOStoredBits = 0xFFFF;
// Mode bits.
constexpr std::uint32_t kUIMLoading = 0x1;
constexpr std::uint32_t kUIMNotStored = 0x2;
constexpr std::uint32_t kUIMRepaintPending = 0x10;
constexpr std::uint32_t kUIMNamingDeferred = 0x100;
constexpr std::uint32_t kUIMOutline = 0x200;
constexpr std::uint32_t kUIMSkipEnum = 0x400;
constexpr std::uint32_t kUIMNotDrawn = 0x1000;
constexpr std::uint32_t kUIMArrived = 0x2000;
constexpr std::uint32_t kUIMFocus = 0x4000;
constexpr std::uint32_t kUIMHiddenByContainer = 0x8000;
constexpr std::uint32_t kUIMNotDrawn2 = 0x10000;
constexpr std::uint32_t kUIMDisabled = 0x40000;
constexpr std::uint32_t kUIMLookupMode6 = 0x100000;
// Event state flags.
constexpr std::uint32_t kUIETimerRunning = 0x400;

struct UIObject {
  UIClassInfo* cls;
  DStable* sources;
  DVtable* methods;
  std::uintptr_t name;  // a heap name (0x10000 or more) or, unnamed, the object number
  UIObject* container;  // while a document is read: the container's file number
  UIObject* next;
  UIObject* prev;  // the first child's previous sibling is the last child
  std::uint16_t fileNumber;
  std::uint32_t objectFlags;
  std::uint32_t modeBits;
  std::uint32_t layoutFlags;
  std::int32_t left, top, width, height;
  std::int32_t inUse;
  std::uint32_t eventState;
  std::uint32_t tooltip;
  char* tooltipText;
  std::uint32_t reserved1;
  HWND childWindow;
  std::uint32_t reserved2[2];
  std::uint32_t handle;  // the object's 32-bit handle
};

struct UIContainer : UIObject {
  UIManager* manager;
  UIObject* first;
  std::uint32_t scrollFlags;
  std::int32_t scrollX, scrollY;
  std::int32_t extentW, extentH;
  std::uint32_t number;
  std::uint32_t state;
};

// Scroll flags of a container (scrollFlags). The properties HorizontalScrollBar and
// VerticalScrollBar set a bar present and shown together; a new container has
// kUICExtentIsInner | kUICExtentFromChildren. Only the low 16 bits are stored.
constexpr std::uint32_t kUICScrollsH = 0x1;              // scrolls horizontally
constexpr std::uint32_t kUICScrollsV = 0x2;              // scrolls vertically
constexpr std::uint32_t kUICBarH = 0x4;                  // horizontal scroll bar present
constexpr std::uint32_t kUICBarV = 0x8;                  // vertical scroll bar present
constexpr std::uint32_t kUICBarShownH = 0x10;            // horizontal scroll bar shown
constexpr std::uint32_t kUICBarShownV = 0x20;            // vertical scroll bar shown
constexpr std::uint32_t kUICWideBars = 0x40;             // full-size scroll bars (WideScrollBar)
constexpr std::uint32_t kUICExtentIsInner = 0x80;        // the content extent equals the inner area
constexpr std::uint32_t kUICRecordScope = 0x200;         // handles record moves for what it contains
constexpr std::uint32_t kUICExtentFromChildren = 0x400;  // the content extent follows the children
constexpr std::uint32_t kUICDeferH = 0x800;              // deferred thumb tracking, horizontal
constexpr std::uint32_t kUICDeferV = 0x1000;             // deferred thumb tracking, vertical
constexpr std::uint32_t kUICClassScrollsV = 0x2000;      // vertical scrolling is the class's (record-wise)
constexpr std::uint32_t kUICStoredScrollBits = 0xFFFF;

// Manager flags.
constexpr std::uint32_t kUIMgrPrinter = 0x1;
constexpr std::uint32_t kUIMgrSuppress = 0x2;
constexpr std::uint32_t kUIMgrNoWindow = 0x4;
constexpr std::uint32_t kUIMgrDestroyed = 0x8;
constexpr std::uint32_t kUIMgrWholeContent = 0x10;
constexpr std::uint32_t kUIMgrNoChildMoves = 0x20;
constexpr std::uint32_t kUIMgrShowHidden = 0x80;
constexpr std::uint32_t kUIMgrMovingChildren = 0x400;
// Deferral flags.
constexpr std::uint32_t kUIDefPending = 0x1;
constexpr std::uint32_t kUIDefCollect = 0x2;
constexpr std::uint32_t kUIDefDestroyedWait = 0x4;
constexpr std::uint32_t kUIDefDestroy = 0x10;
constexpr std::uint32_t kUIDefKeepNames = 0x20;

struct UIFontCache {
  std::uint32_t flags;
  std::uint32_t fontId;
  HFONT savedFirst;
};

struct UIManager : UIContainer {
  std::uint32_t managerFlags;
  HWND window;
  HDC dc;
  std::int32_t scaleX, scaleY;  // 16.16 pixels per twip
  LongRect clip;
  std::uint32_t reserved3;
  UIDlist* ids;
  void* cachedObject;
  std::uint32_t deferral;
  LongRect pending;
  UIFontCache fontCache;
  std::uint32_t reserved4;
  std::uintptr_t documentWords[2];
  std::uint32_t reserved5[2];
};

template <typename Op>
inline Op UIop(const UIObject* o, int slot) {
  return reinterpret_cast<Op>(o->cls->ops[slot]);
}

// ---------------------------------------------------------------------------------------------
// Registry.
OBJAPI UIClassInfo* UIOregister();
OBJAPI UIClassInfo* UICregister();
OBJAPI UIClassInfo* UIMregister();
OBJAPI int RegisterUIClass(UIClassInfo* cls, const char* displayText);
OBJAPI void InheritVtbl(UIOpSlot* own, UIOpSlot* const parent, int ownCount, int parentCount);
OBJAPI int InheritProperties(UIClassInfo* cls, const UIClassInfo* parent);
OBJAPI int ExtendClassInfoList(UIClassInfo* cls);
OBJAPI UIClassInfo* GetUIClassInfo(std::uint32_t key);
OBJAPI UIClassInfo* FindUIClassInfo(const char* name);
OBJAPI int GetUIClassInfoCount();
OBJAPI UIClassInfo* GetUIClassInfoAtIndex(int index);
// The class's object size of memory, all zero, with a handle; null without memory.
OBJAPI UIObject* AllocateObject(UIClassInfo* cls);
OBJAPI UIObject* CreateObjectOfClass(int reserved, UIClassInfo* cls);
OBJAPI void FreeObject(UIObject* o);
// Heap blocks for objects' names and texts: a block of at least `size` bytes (null without
// memory), and a block of the heap given back, kept for the next one of its size. A block from
// UIOtakeBlock may as well be freed with free(), and any heap block may be given back.
OBJAPI char* UIOtakeBlock(std::size_t size);
OBJAPI void UIOgiveBlock(void* block);
OBJAPI int DescendedFrom(const UIObject* o, std::uint32_t key);
OBJAPI int UIOinit(HWND window);
OBJAPI int UIOexit();

// The forms engine stands on this runtime and registers its start and stop here when it is
// loaded; the module's start and stop call them (every start, with the number of earlier ones).
struct APInfo;
struct ObjFormsEngine {
  int (*start)(HINSTANCE instance, APInfo* app, int earlierStarts);
  void (*stop)(APInfo* app);
  // A document of a kind (1 form, 2 report, 4 script, 5 library) read from its file as the kind
  // wanted (a form read as a report, a report as a form), on a table (or query) that takes the
  // place of its saved master table when one is named; null when it cannot be read or the table
  // cannot be used (the document is gone then).
  UIManager* (*createDocument)(HWND desktop, const char* path, int kind, int wantedKind, const char* table);
  // The document in its design window of the desktop in an open mode (1 run, 8 a print-only
  // report viewed), made the desktop's document; a dialog form opened to run is its dialog. The
  // window, or null (the document is gone then, or it runs as a modal dialog that has ended).
  HWND (*openWindow)(HWND desktop, UIManager* document, int mode, const void* placement);
  // An event (a record of the script run time's event classes) delivered to an object as its
  // document delivers its events.
  void (*deliverEvent)(UIObject* target, std::uint32_t method, void* event);
  // The database session of a document (null: none).
  void* (*sessionOf)(UIManager* document);
  // The document in design mode in a design window of the desktop: the window, or null (the
  // document is gone then).
  HWND (*openDesign)(HWND desktop, UIManager* document, const void* placement);
  // An expert's document of a type opened in run mode (a script run to its end, a modal form
  // waited for): its window, or null.
  HWND (*runExpert)(HWND desktop, const char* file, int type);
  // 1 when the document is print-only (a report: printed at once, or shown in a report window,
  // never run as a form).
  int (*isPrintOnly)(UIManager* document);
  // Prints a print-only document without a window for the desktop, then destroys it.
  int (*printOnly)(UIManager* document, HWND desktop);
  // An object of a running document that the script words name: 0 its active object, 1 the
  // object last pressed with the left button, 2 with the right button; null for none.
  UIObject* (*runObject)(UIManager* document, int which);
  // A new form or report in design, named as given (saved under that name), laid out by default
  // over a table when one is named: null, with `exists` set, when a document file of the name is
  // there already (it is opened instead), or when none can be made.
  UIManager* (*newDocument)(HWND desktop, const char* name, int kind, const char* table, int* exists);
  // 1 when the object is an OLE control: the members its scripts name after "^" are the
  // control's own.
  int (*isOleControl)(UIObject* object);
};
OBJAPI void ObjSetFormsEngine(const ObjFormsEngine* engine);
// The engine that the runtime calls now (null before one is loaded).
OBJTESTAPI const ObjFormsEngine* ObjFormsEngineInUse();
// Opening documents from the desktop: the kind of a file by its extension (DOCKIND_..., 0 none),
// and a document in run mode in its design window (the window, or null; a print-only report is
// printed at once and gives none, a dialog form opens as its own dialog); viewed, a print-only
// report is shown in its report window instead.
OBJAPI int DesignKindOfFile(const char* fileName);
OBJAPI int DesignKindFromExtension(const char* extension);
OBJAPI HWND DSGNopenRun(HWND desktop, UIManager* document, const void* placement);
OBJAPI HWND DSGNopenView(HWND desktop, UIManager* document, const void* placement);
// The document type of an extension: the first of the types 1 to 11 whose extension list holds
// it whole (0: none).
OBJAPI int DSGNobjTypeFromExtension(const char* extension);
// The extension list of a document type (7031 + type - 1: the extensions without dots, separated
// by blanks, the first the type's default), at most 255 characters: the loader's answer.
OBJAPI int DSGNextensions(int type, char* buffer);
// The desktop's catalogue walked: each entry whose file-name part matches one of the patterns
// (separated by ";" or blanks) handed to the callback with the data; a nonzero answer stops the
// walk and is the result, else 0. DSGNenumFilenames hands on the entry's name instead (at most
// 259 characters): flag 1 without its extension, flag 2 without the working folder.
struct ProjCatItem;
typedef int (*DSGNcatalogProc)(void* data, ProjCatItem* entry);
typedef int (*DSGNfileNameProc)(void* data, const char* name);
OBJAPI int DSGNenumCatalog(HWND desktop, const char* patterns, DSGNcatalogProc callback, void* data);
OBJAPI int DSGNenumFilenames(HWND desktop, const char* patterns, DSGNfileNameProc callback, void* data, int flags);
// 1 once when the document being created was asked for as a report (the New path), else 0.
OBJAPI int IsAsReport();

// Experts and installation on demand: the feature that carries an expert (by its key with the
// language part "??", null for none), making sure that an expert's or another feature's files
// are installed (1 present, 0 not), the application manager's feature call (its answer; 19:
// the manager's library is missing, 20: its entry is), and running an expert: its document's
// window, or null. The manager's library is loaded from the program folder; tests may name
// another folder (null: the program's again).
OBJAPI const char* ExpertFeatureByKey(const char* key);
OBJAPI int EnsureExpertInstalled(const char* key);
OBJAPI int EnsureFeatureInstalled(const char* feature);
OBJAPI LONG InstallManagerCall(LONG operation, LONG argument, void* request, LONG flags);
extern "C" OBJAPI HWND RunExpert(HWND desktop, const char* key, const char* file);
extern "C" OBJAPI void ObjSetInstallManagerFolder(const char* folder);
// The experts of a kind ("Document", "Object", "CoreUI") or under a key template, under the
// current user: the callback gets each expert's key path (the kind's key, "\\" and the expert's
// key name) with the data, and a nonzero answer stops the walk; an expert key that cannot be
// opened is passed over. 1 when the walk ended with the last expert opened and accepted (or none
// was there), 0 after a stop, a last key that could not be opened, or no key of the kind.
typedef int (*ExpertNameProc)(const char* keyPath, void* data);
// The full key of an expert kind ("Document", "Object", "CoreUI", without regard to case) or of
// a key template, its first "??" the program's language code, written into the buffer (at least
// 260 bytes): the buffer. GetExpert reads the key's "File Name" into the buffer: 1 when it is
// there and not empty. IsExpert: whether the kind or key has an expert file.
OBJAPI char* NormalizeKeyToLocale(const char* kindOrKey, char* buffer);
OBJAPI int GetExpert(const char* kindOrKey, char* buffer, int size);
OBJAPI int IsExpert(const char* kindOrKey);
OBJAPI int EnumExpertNames(ExpertNameProc callback, const char* kind, void* data);

// Handles: every live object has one; a handle of a freed object is stale and gives null.
OBJAPI std::uint32_t UIOhandle(const UIObject* o);
OBJAPI UIObject* UIOfromHandle(std::uint32_t handle);

// ---------------------------------------------------------------------------------------------
// Objects.
OBJAPI void UIOgetName(const UIObject* o, char* buffer);  // at least 32 bytes
OBJAPI int UIOputName(UIObject* o, const char* name);     // a number: (const char*)(uintptr_t)n
// The name of two pieces, the first `length` characters of `name` and `tailLength` of `tail`
// after them (neither need end in a zero); an empty one gives the object its number.
OBJAPI int UIOputNameParts(UIObject* o, const char* name, std::size_t length, const char* tail,
                           std::size_t tailLength);
OBJAPI int UIOputNumber(UIObject* o, std::uint32_t number);
OBJAPI void UIOfullName(const UIObject* o, const UIObject* top, char* buffer);  // 256 bytes
OBJAPI void UIOpathName(const UIObject* o, const UIObject* top, char* buffer);  // 256 bytes
OBJAPI std::uint16_t UIOid(const UIObject* o, int step);
OBJAPI int UIOhasSource(const UIObject* o);
OBJAPI int UIOisLegalName(const char* name);
OBJAPI void UIOlegalizeName(char* name);
OBJAPI void UIOsetModeBits(UIObject* o, std::uint32_t bits);
OBJAPI void UIOresetModeBits(UIObject* o, std::uint32_t bits);
OBJAPI UIObject* UIO_def_hitTest(UIObject* o, LongPoint point);
OBJAPI int UIO_def_keyboard(UIObject* o, int key, int flags, void* data);
// Whether a name is a heap name (not an object number).
inline bool UIOisNamed(const UIObject* o) { return o && o->name >= 0x10000; }
inline const char* UIOnameText(const UIObject* o) {
  return UIOisNamed(o) ? reinterpret_cast<const char*>(o->name) : nullptr;
}
// The object's window manager (itself for a manager), or null.
OBJAPI UIManager* UIOmanager(const UIObject* o);

// ---------------------------------------------------------------------------------------------
// Containers.
OBJAPI void UICaddObject(UIObject* c, UIObject* o, int atEnd);
OBJAPI void UICinsertObject(UIObject* c, UIObject* o, UIObject* before);
OBJAPI void UICremoveObject(UIObject* c, UIObject* o);
OBJAPI void UICemptyContainer(UIObject* c);
// Declares a container class's insert-child operation one that takes a child out exactly as
// UICremoveObject does (nothing else happens on the way out), so that an object that goes is
// taken out of such a container directly.
OBJAPI void UICdeclarePlainRemoval(UICinsertChildOp op);
OBJAPI UIObject* UICfindName(UIObject* c, const char* path, int recurse, int includeSelf);
OBJAPI UIObject* UICfindNameAbsolute(UIObject* c, const char* path);
OBJAPI int UICisUniqueName(UIObject* c, UIObject* o, const char* name);
OBJAPI int UICgetUniqueName(UIObject* c, char* name);  // 256-byte buffer; 0 or 33026
OBJAPI int UICuniqueName(UIObject* c, UIObject* o);
OBJAPI int UICinUse(UIObject* c);
OBJAPI void UICsetVisibility(UIObject* c);
// Calls an object's enumerate operation.
inline std::uint16_t UIOenumerate(UIObject* o, UIOenumProc cb, void* data, int mode, int recurse) {
  return UIop<UIOenumerateOp>(o, kSlotEnumerate)(o, cb, data, mode, recurse);
}
inline int UICinsertChild(UIObject* c, UIObject* child, int insert, UIObject* before, int keepPlace) {
  return UIop<UICinsertChildOp>(c, kSlotInsertChild)(c, child, insert, before, keepPlace);
}
inline int UIOdestroy(UIObject* o) { return o ? UIop<UIOdestroyOp>(o, kSlotDestroy)(o) : 0; }

// ---------------------------------------------------------------------------------------------
// Window managers.
OBJAPI void UIMcomputeScaleFactors(UIManager* m, HDC dc, int zoom);
OBJAPI void UIMsetScaleFactors(UIManager* m, int dpiX, int dpiY, int zoom);
OBJAPI void UIMattachWindow(UIManager* m, HWND window);
OBJAPI LRESULT CALLBACK UIMWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
OBJAPI void UIM_def_pos2Pix(UIManager* m, LongPoint* out, const LongPoint* in, int count);
OBJAPI void UIM_def_pix2Pos(UIManager* m, LongPoint* out, const LongPoint* in, int count);
OBJAPI LRESULT UIM_def_wndProc(UIManager* m, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------------------------
// Identifier lists.
struct UIDlist {
  std::uint32_t reserved;
  std::uint32_t step;
  std::uint32_t slotCount;
  std::uint32_t searchStart;
  UIObject** slots;
};
OBJAPI UIDlist* UIDlistNew(std::uint32_t step);
OBJAPI void UIDlistDelete(UIDlist* list);
OBJAPI int UIDlistGrow(UIDlist* list, std::uint32_t count);
OBJAPI std::uint32_t UIDlistCountUpToMax(const UIDlist* list);
OBJAPI std::uint32_t UIDlistEnter(UIDlist* list, UIObject* container);
OBJAPI void UIDlistRemove(UIDlist* list, std::uint32_t number);
OBJAPI UIObject* UIDlistByIndex(const UIDlist* list, std::uint32_t number);
OBJAPI int uidNewList(UIManager* m, int hint);
OBJAPI void uidDeleteList(UIManager* m);
OBJAPI int uidCatalog(UIManager* m, UIObject* o);
OBJAPI void uidUncatalog(UIManager* m, UIObject* o);
OBJAPI std::uint32_t uidCountToMax(UIManager* m);
OBJAPI int uidSetListCount(UIManager* m, std::uint32_t count);
OBJAPI UIObject* UIDtoUIO(UIManager* m, std::uint32_t number);

// ---------------------------------------------------------------------------------------------
// Long rectangles and object bounds.
OBJAPI int LongPtInRect(const LongPoint* p, const LongRect* r);
OBJAPI int EqualLongRect(const LongRect* a, const LongRect* b);
OBJAPI void InflateLongRect(LongRect* r, std::int32_t dx, std::int32_t dy);
OBJAPI void OffsetLongRect(LongRect* r, std::int32_t dx, std::int32_t dy);
OBJAPI void NormalizeLongRect(LongRect* r);
OBJAPI int IntersectLongRect(LongRect* out, const LongRect* a, const LongRect* b);
OBJAPI void UnionLongRect(LongRect* out, const LongRect* a, const LongRect* b);
OBJAPI void ObjectBounds(const UIObject* o, LongRect* out);
OBJAPI void GlobalObjectBounds(UIObject* o, LongRect* out);
OBJAPI int ScrollObjectOffsets(UIObject* o, std::int32_t* dx, std::int32_t* dy);
OBJAPI int insideObj(const UIObject* outer, const UIObject* o, const UIObject* stop);
OBJAPI int GlobalContainerClipRect(UIObject* o, LongRect* out);
OBJAPI void GlobalFullSizeBounds(UIObject* c, LongRect* out);
OBJAPI int ObjectAbove(UIObject* root, UIObject* o, const LongRect* area);
OBJAPI int UICinView(UIObject* c, const LongRect* area);
// Clipping of a manager's device context (pixels).
OBJAPI int UIMintersectClipRgn(UIManager* m, const RECT* area, RECT* saved);
OBJAPI void UIMrestoreClipRgn(UIManager* m, const RECT* saved);
// The manager's font cache while objects draw (font ids of the font catalogue).
constexpr std::uint32_t kUIFontFirstSaved = 0x1, kUIFontSelected = 0x2;
OBJAPI void UIinitGDIcache(UIManager* m, UIFontCache* saved);
OBJAPI void UIselectFontDevice(UIManager* m, WORD font, int device);  // 1 screen, 2 printer
OBJAPI void UIselectFont(UIManager* m, WORD font);
OBJAPI void UIdiscardGDIcache(UIManager* m, const UIFontCache* saved);
OBJAPI void UIInvalidateFontCache(UIManager* m);
OBJAPI void DumpObjects();
OBJAPI void CheckObjects();
OBJAPI void ProfOpen();
OBJAPI void ProfEnter();
OBJAPI void ProfExit();
OBJAPI void ProfClose();

// ---------------------------------------------------------------------------------------------
// Object timers: one table per application, one system timer at the shortest period.
struct UITimerEntry {
  void* managerOrCallback;
  void* owner;  // null: free
  std::uint32_t remaining;
  std::uint32_t period;
  std::uint32_t repeating;
  std::uint32_t direct;
};
struct UITimerTable {
  UITimerEntry* entries;
  std::int32_t used;
  std::int32_t capacity;
  std::int32_t active;
  UINT_PTR systemTimer;
  std::uint32_t shortest;
  std::uint32_t lastTick;
  std::uint32_t enabled;
  TIMERPROC procedure;
};
typedef void (*UITimerCallback)(void* owner);
OBJAPI void UIOtimerSet(UIObject* o, std::uint32_t period, int repeating);
OBJAPI void UIOtimerSetDirect(HWND window, void* owner, UITimerCallback callback, std::uint32_t period, int repeating);
OBJAPI void UIOtimerKill(HWND window, void* owner, int direct);
OBJAPI void UIOtimerRelease(UIManager* m);
OBJAPI void UIOtimerFini(UITimerTable* table);
OBJAPI int UIOtimerIsEnabled();
OBJAPI int UIOtimerEnable(HWND window, int on);
// Runs one pass now (what the system timer's procedure does).
OBJAPI void UIOtimerPass();
// The timer table (null when none is set up).
OBJAPI UITimerTable* UIOtimerTable();

// ---------------------------------------------------------------------------------------------
// Event records, filled from the prototypes the script run time hands over at its start
// (kelrun/ui/events.h); zero-filled while it has handed none.
enum EventKind : int {
  kEventBasic,
  kEventMouse,
  kEventKey,
  kEventAction,
  kEventMenu,
  kEventValue,
  kEventStatus,
  kEventMove,
  kEventError,
  kEventTimer,
  kEventKinds
};
OBJAPI std::uint32_t EventRecordSize(int kind);
OBJAPI const EventImage* EventInitImages(const EventImage* images, int count);
OBJAPI void* NewBasicEvent(void* record);
OBJAPI void* NewMouseEvent(void* record);
OBJAPI void* NewKeyEvent(void* record);
OBJAPI void* NewActionEvent(void* record);
OBJAPI void* NewMenuEvent(void* record);
OBJAPI void* NewValueEvent(void* record);
OBJAPI void* NewStatusEvent(void* record);
OBJAPI void* NewMoveEvent(void* record);
OBJAPI void* NewErrorEvent(void* record);
OBJAPI void* NewTimerEvent(void* record);
