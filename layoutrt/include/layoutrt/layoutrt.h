// The forms engine: its start-up (window class, clipboard formats, the object and document
// classes with their built-in handler lists, the tool table) and the style sheets that hold the
// prototype objects new objects start from.
#pragma once
#include <cstdint>

#include <windows.h>

#include "layoutrt/layoutrtapi.h"
#include "objsvc/methods.h"
#include "objsvc/objsvc.h"

struct APInfo;

// Error codes of the forms engine.
constexpr int kFMOutOfMemory = 33025;
constexpr int kFMInternal = 33026;
constexpr int kFMBadExtension = 33055;
constexpr int kFMStyleSheetUnreadable = 33853;
constexpr int kFMStyleSheetUnsaved = 33854;
constexpr int kFMFileMissing = 33923;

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

// The placed-object base every object class of a form derives from.
constexpr std::uint32_t kFOWindowDetached = 0x1000;
constexpr std::uint32_t kFOWindowAttached = 0x2000;
struct FormObj : UIContainer {
  UIManager* form;  // the document the object belongs to, or null (prototypes)
  std::uint32_t windowState;
  std::uint32_t formFlags;
};

// A document object: a window manager with the document record beside it.
struct FormMgr;
struct FormDocument : UIManager {
  FormMgr* record;
};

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
// Frees the style sheets of an application record (at the engine's shut-down).
LRTAPI void FMreleaseStyleSheets(APInfo* app);
