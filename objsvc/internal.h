// Shared internals of the design-object runtime: the base classes' operations that derived
// base classes call, the process-wide state, and small helpers.
#pragma once
#include <cstring>

#include "coresvc/biostream.h"
#include "objsvc/methods.h"
#include "objsvc/objsvc.h"
#include "objsvc/props.h"

struct kelDatum;

namespace objsvc {

// Assigns a script value from a value property lent to it (blank when asked), which it copies.
void StoreValuePropInto(kelDatum* target, const ValueProp& v, bool blank);

// Base operations of UIObject, UIContainer and UIManager, by slot.
UIObject* uioCreate(UIClassInfo* cls);
int uioDestroy(UIObject* o);
int uioLoad(UIObject* o, BIOSTRUCT* s, int phase);
int uioResolveIds(UIObject* o, UIObject* const* table, std::uint32_t count);
int uioSave(UIObject* o, BIOSTRUCT* s, int phase);
UIObject* uioClone(UIObject* o, std::uint32_t flags, UIObject* target);
int uioPutProperty(UIObject* o, std::uint32_t code, void* value);
int uioGetProperty(UIObject* o, std::uint32_t code, void* value);
int uioModeChange(UIObject* o, int phase);
void uioBoundsChanged(UIObject* o, const LongRect* previous);
void uioInvalidate(UIObject* o, const LongRect* area, int flags);
UIObject* uicCreate(UIClassInfo* cls);
int uicDestroy(UIObject* o);
int uicInsertChild(UIObject* c, UIObject* child, int insert, UIObject* before, int keepPlace);
// Takes an object that goes out of its container, through the container's operation unless
// that takes it out plainly.
void uicTakeOut(UIObject* o);
// Unlinks an object from the list of the container it is in.
inline void unlinkChild(UIContainer* k, UIObject* o) {
  UIObject* first = k->first;
  if (o == first) {
    k->first = o->next;
    if (k->first) k->first->prev = o->prev;
  } else {
    o->prev->next = o->next;
    if (o->next)
      o->next->prev = o->prev;
    else
      first->prev = o->prev;
  }
  o->container = nullptr;
}
// The slot of a container's number in its manager's identifier list, cleared only while it
// still holds the container.
inline void forgetNumber(UIManager* m, UIContainer* c) {
  UIDlist* l = m->ids;
  if (!l || !c->number) return;
  const std::uint32_t i = std::uint16_t(c->number - 1);
  if (i >= l->slotCount || l->slots[i] != c) return;
  l->slots[i] = nullptr;
  if (i < l->searchStart) l->searchStart = i;
}
UIObject* uicClone(UIObject* o, std::uint32_t flags, UIObject* target);
int uicSave(UIObject* o, BIOSTRUCT* s, int phase);
void uicChildOrigin(UIObject* c, UIObject* child, LongPoint* out);
int uicChildClipRect(UIObject* c, LongRect* out, LongPoint* origin);
void uicInnerRect(UIObject* c, LongRect* r);

// The UIObject base class record (UIOregister registers it).
extern UIClassInfo gUIObjectClass;
extern UIClassInfo gUIContainerClass;
extern UIClassInfo gUIManagerClass;

// Counts the changes of the classes' merged property lists (made and freed with the registry),
// so that what is remembered about a list can tell that the list was made again.
extern std::uint32_t gPropertyListGeneration;

// Handle table.
std::uint32_t handleNew(UIObject* o);
void handleFree(std::uint32_t handle);

// A read of the record stream as bioRead makes it, taken from the stream's buffer without a
// call where the buffer holds the bytes (the stream says so in the same fields).
inline int readStream(BIOSTRUCT* s, void* to, LONG count) {
  return bioReadBuffered(s, to, count) ? 0 : bioRead(s, to, count);
}
// A write as bioWrite makes it, copied into the stream's buffer without a call where it has room.
inline int writeStream(BIOSTRUCT* s, const void* from, LONG count) {
  return bioWriteBuffered(s, from, count) ? 0 : bioWrite(s, from, count);
}

// Whether an object is a container (every object the system creates is one).
inline bool isContainer(const UIObject* o) { return o && (o->objectFlags & kUIOContainer); }
inline UIContainer* asContainer(UIObject* o) { return isContainer(o) ? static_cast<UIContainer*>(o) : nullptr; }
inline const UIContainer* asContainer(const UIObject* o) {
  return isContainer(o) ? static_cast<const UIContainer*>(o) : nullptr;
}
inline bool isManager(const UIObject* o) { return o && (o->objectFlags & kUIOManager); }
// A name that opens a scope: a heap name not beginning with "#".
inline bool opensScope(const UIObject* o) { return UIOisNamed(o) && UIOnameText(o)[0] != '#'; }
// The object's own number (the container part's, else the unnamed name field).
std::uint32_t objectNumber(const UIObject* o);
// The window manager of an object, without a call for a manager or a container.
inline UIManager* managerOf(const UIObject* o) {
  if (isManager(o)) return const_cast<UIManager*>(static_cast<const UIManager*>(o));
  if (const UIContainer* c = asContainer(o)) return c->manager;
  return UIOmanager(o);
}
// Whether the object's manager keeps the names given as they are.
inline bool keepsNames(const UIObject* o) {
  const UIManager* m = managerOf(o);
  return m && (m->deferral & kUIDefKeepNames);
}
void notifyProperty(UIObject* o, std::uint32_t id);
char* heapCopy(const char* text);
int compareNoCase(const char* a, const char* b);
// Whether the object's name as UIOgetName gives it equals a text without regard to case.
bool nameIsNoCase(const UIObject* o, const char* text);
void upperAnsi(char* text);
// A resource string into a buffer (empty when missing); answers the length.
int loadString(unsigned id, char* buffer, int size);

// Per-document records (until the forms engine's document class keeps them).
void documentsRelease();
// Frees the module bound to a document's record.
// Lets go of the document's bound module and its environment; with the document given (still
// whole), the module's finaliser releases its data values first.
void releaseBound(DsvtDocumentInfo& d, UIManager* document = nullptr);
// The document whose bound module's code block holds a code cell (null: none).
DsvtDocumentInfo* documentHoldingCode(std::uint32_t cell, UIManager** document);
// The built-in names (dsvtInit).
const char* const* builtinNames();
// Timer table release (UIOexit).
void timersRelease();
// Event hooks of the script run time.
void eventsRegister(bool on);
// The forms engine's hooks (null before it is loaded), and the module entry's document codes:
// the object menu of a file (1), a command on a file (2), a document opened by name (10).
const ObjFormsEngine* formsEngine();
LRESULT designObjectMenu(const char* file);
LRESULT designFileCommand(HWND desktop, std::uint32_t command, const char* file);
LRESULT designOpenByName(HWND desktop, const void* saved);
// The Open menu (code 9 without a command), one of its commands or a kind's short name
// (code 9): the open-document dialog and the document it names; whether a file kind is served
// (code 14).
LRESULT designOpenMenu();
LRESULT designOpenCommand(HWND desktop, std::uint32_t command, const char* extension);
LRESULT designClaimsKind(const void* request);
// The icon table of code 4 (built at the first start, emptied at the last stop): its address
// when asked for the table, else its count.
void buildIconTable();
void destroyIconTable();
LRESULT iconTable(WPARAM wantTable);
// What IsAsReport answers next (the New path sets it).
void setAsReport(int on);
// An outside library from the program folder only (null when it is not there).
HMODULE loadFromProgramFolder(const char* file);

}  // namespace objsvc
