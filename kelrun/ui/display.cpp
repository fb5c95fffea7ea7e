// Display values: the UIObject record's binding operations that they build on, the Form value
// and its derived classes' images, constructors, clear, open check, dup and addExtension, and
// the value methods unAssign, isFixedType, isAssigned and DataType.
#include "kelrun/ui/display.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"

namespace krdisplay {

using D = kelDatum;
constexpr int kDisplaySize = int(sizeof(kelDisplay));
// The state bits that reset and clear both take away, leaving the other flags, such as the fixed
// class, in place.
constexpr std::uint8_t kStateDropped = kelFlagAssigned | kelFlagBlank | 0x08;

// Null until kelSetDisplayServices is called. The pointer is kept as given, so the record must
// outlive its use, and an entry may itself be null; callers test both before a call.
const kelDisplayServices* gServices = nullptr;
// Holds strdup copies, and values carry only the handles. Whoever releases an entry must free the
// string it gets back.
kelHandleTable<char> gNames;

// Window handles are kept as 32-bit words, which is enough because Windows handles have only 32
// significant bits. wordOf makes the word and this widens it again; 0 is never a live window.
bool windowAlive(std::uint32_t word) {
  return word && IsWindow(static_cast<HWND>(LongToHandle(LONG(word))));
}
std::uint32_t wordOf(HWND w) { return std::uint32_t(HandleToULong(w)); }

[[noreturn]] void raise(int code, const char* text = nullptr) {
  kelScriptError e{kelMsgClass, code};
  e.text = text;
  kelRaise(e);
}
void warn(int code, const char* text = nullptr) {
  kelScriptError e{kelMsgClass, code};
  e.text = text;
  kelLogWarning(e);
}

// A true answer is what permits the casts to kelDisplay in kelDisplayOf, so a class may be listed
// only if its values have that layout.
bool isDisplayClass(std::uint8_t c) {
  switch (c) {
    case kelClassForm:
    case kelClassReport:
    case kelClassMailMerge:
    case kelClassScript:
    case kelClassLibrary:
    case kelClassApplication:
    case kelClassTableView: return true;
    default: return false;
  }
}

// Slots of the display classes.
const kelClassDescription kFormDesc{kelClassForm, "Form"};
const kelClassDescription kReportDesc{kelClassReport, "Report"};
const kelClassDescription kScriptDesc{kelClassScript, "Script"};
const kelClassDescription kApplicationDesc{kelClassApplication, "Application"};
// A class without a case here, such as Library, is described as Form.
const kelClassDescription* descOf(D* v) {
  switch (v->classId) {
    case kelClassReport: return &kReportDesc;
    case kelClassScript: return &kScriptDesc;
    case kelClassApplication: return &kApplicationDesc;
    default: return &kFormDesc;
  }
}
// When the service answers true, the fields are left as the service left them and the ordinary
// clear is skipped. Destruction and unAssign come through here as well, so either can close a
// script's document.
void clearSlot(D* v) {
  auto* d = static_cast<kelDisplay*>(v);
  // A Script value closes a document that was opened for a script.
  if (v->classId == kelClassScript && d->scope && gServices && gServices->closeScriptDocument &&
      gServices->closeScriptDocument(d))
    return;
  kelDisplay::clear(d);
}
// The cache's table is emptied only after clearSlot, because reset looks at that table to decide
// whether the cache has anything to clear.
void destructor(D* v, int flags) {
  clearSlot(v);
  static_cast<kelDisplay*>(v)->valueCache.table = kelDatumTable();
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
int sizeOf(D*) { return kDisplaySize; }
// The class-id operation answers the display value's 26 except for Report and Application.
int classIdOf(D* v) {
  return v->classId == kelClassReport || v->classId == kelClassApplication ? v->classId : kelClassForm;
}
D* refuseCopy(D*, void*) { kelValueInternalError(34818, "display", __LINE__); }
int refuseProperty(D*, std::int32_t, D*) { kelValueInternalError(34818, "display", __LINE__); }
// Attach: the open check, then whether a document is designated.
int attachSlot(D* v, std::uint32_t, int) {
  auto* d = static_cast<kelDisplay*>(v);
  // A closed document raises inside checkOpen, so 0 comes back only for an open value without an
  // object. An Application value on a live desktop is such a case unless something has set its
  // object.
  return kelDisplay::checkOpen(d, 1) == 0 && d->object != 0;
}
// Declared ahead because kDisplayTable takes its address, while its body compares against
// kDisplayTable.
int displayDupSlot(D* source, D* destination);
// kel$bind: a dotted path from a document value names an object of its document.
int bindSlot(D* v, D* name, D* result) {
  auto* d = static_cast<kelDisplay*>(v);
  if (kelDisplay::checkOpen(d, 1) != 0 || !d->object) {
    // An open value without an object has nothing to search, so the result is left unassigned and
    // 0 reports that no object was found.
    kelClearAssigned(result);
    return 0;
  }
  return kelBindNamedObject(name, d->object, result);
}

// One table serves all display classes; the operations tell them apart by classId. Its address
// also serves as the mark of a display record in displayDupSlot, so a second table for one class
// would make dup refuse that class.
const kelSlotTable kDisplayTable = [] {
  kelSlotTable t{};
  kelFillHandleClassSlots(t, {kelAsSlot(&descOf), kelAsSlot(&destructor), kelAsSlot(&clearSlot), kelAsSlot(&sizeOf),
                              kelAsSlot(&refuseCopy), kelAsSlot(&classIdOf), kelAsSlot(&refuseProperty)});
  // These entries are set after the common fill, so they stand whatever the fill put there.
  t.slot[kelSlotAttach] = kelAsSlot(&attachSlot);
  t.slot[kelSlotDisplayDup] = kelAsSlot(&displayDupSlot);
  // The bound is inclusive, so five consecutive slots share bindSlot.
  for (int s = kelSlotBindAny; s <= kelSlotBindAny + 4; ++s) t.slot[s] = kelAsSlot(&bindSlot);
  return t;
}();

// kel$dup of Form, Report and Script (the class tables' entry): into another display record
// only; a value of any other class is a mismatch.
int displayDupSlot(D* source, D* destination) {
  // The table address is compared rather than the class id, so any value built by kelInitDisplay
  // is accepted, whichever display class it has. A null destination is reported as class 0.
  if (!destination || destination->table.get() != &kDisplayTable) {
    kelScriptError e{kelMsgClass, kErrClassMismatch};
    e.classA = source->classId;
    e.classB = destination ? destination->classId : 0;
    kelRaise(e);
  }
  kelDisplay::dup(static_cast<kelDisplay*>(source), static_cast<kelDisplay*>(destination));
  return 1;
}

template <std::uint8_t Id>
void* construct(void* storage, std::uintptr_t) {
  kelInitDisplay(static_cast<D*>(storage), Id);
  // An Application value stands for the desktop window of the running environment.
  if constexpr (Id == kelClassApplication) {
    // The service's desktop is preferred, with the application record as fallback. If neither
    // gives a window the word is 0, and isOpen then answers false for the value.
    HWND desktop = gServices && gServices->runDesktop ? gServices->runDesktop() : nullptr;
    if (!desktop)
      if (APInfo* app = AppGetInfo()) desktop = app->hwndDesktop;
    static_cast<kelDisplay*>(storage)->frameWindow = wordOf(desktop);
  }
  return storage;
}
// Answers the number of bytes the value takes up; the second argument is not read.
template <std::uint8_t Id>
int constructSized(void* storage, const void*) {
  construct<Id>(storage, 0);
  return kDisplaySize;
}
int noHook() { return 0; }
void release(void* storage) { kelDestroy(static_cast<D*>(storage)); }
// The order is positional: construct, sized construct, a hook that does nothing, destroy. install
// sets cConstructors to 4 to match, so the two must change together.
template <std::uint8_t Id>
const kelEntryPoint kHooks[4] = {
    reinterpret_cast<kelEntryPoint>(&construct<Id>),
    reinterpret_cast<kelEntryPoint>(&constructSized<Id>),
    reinterpret_cast<kelEntryPoint>(&noHook),
    reinterpret_cast<kelEntryPoint>(&release),
};
template <std::uint8_t Id>
void install() {
  // An absent entry, or one whose class id differs from its index, is passed over silently and
  // keeps the constructors it had.
  kelExternalClassDefinition* c = kelBuiltinClassInfo[Id];
  if (c && c->classId == int(Id)) {
    c->classConstructors = kHooks<Id>;
    c->cConstructors = 4;
  }
}
// Installs the constructors during static initialisation. A later call to kelInstallDisplayClasses
// only writes the same pointers again.
struct Installer {
  Installer() { kelInstallDisplayClasses(); }
} gInstaller;

// A null result means the caller wants no answer, which still counts as success.
int setLogical(D* r, bool b) {
  if (!r) return 1;
  kelRetype(r, kelClassLogical);
  kelAssignLong(r, b ? 1 : 0);
  return 1;
}
// a[0] is the value the method was called on. kelDisplayOf answers null for a UIObject, so such a
// receiver ends in the internal error rather than being read as a display record.
kelDisplay* receiver(D* const* a) {
  kelDisplay* d = kelDisplayOf(a[0]);
  if (!d) kelValueInternalError(34818, "display", __LINE__);
  return d;
}
int unAssign(int, D* const* a, D*) {
  kelClearErrorStack();
  clearSlot(receiver(a));
  return 1;
}
int isFixedType(int, D* const*, D* r) { return setLogical(r, true); }
int isAssigned(int, D* const* a, D* r) {
  kelClearErrorStack();
  // Passing 0 for raise turns a closed document into the answer False instead of an error.
  return setLogical(r, kelDisplay::isOpen(receiver(a), 0));
}
// The receiver is checked even when no result is wanted. The result must be a String or an
// AnyType, and an AnyType becomes a String before the name is stored. The registered class name
// comes first, with the name from descOf as fallback.
int dataType(int, D* const* a, D* r) {
  kelDisplay* d = receiver(a);
  if (!r) return 1;
  if (r->classId != kelClassString && r->classId != kelClassAnyType) {
    kelScriptError e{kelMsgClass, 34837};
    kelRaise(e);
  }
  kelRetype(r, kelClassString);
  const kelExternalClassDefinition* c = kelBuiltinClassInfo[d->classId];
  kelAssignString(r, c && c->className ? c->className : descOf(d)->name);
  return 1;
}

// kelDisplayBindings takes the count from the array's size, so adding a row needs no change there.
const kelRoutineBinding kBindings[] = {
    {kelClassForm, 107, "unAssign", unAssign},        {kelClassForm, 108, "isFixedType", isFixedType},
    {kelClassForm, 109, "DataType", dataType},        {kelClassForm, 110, "isAssigned", isAssigned},
    {kelClassScript, 0, "isAssigned", isAssigned},
    {kelClassReport, 79, "unAssign", unAssign},       {kelClassReport, 80, "isFixedType", isFixedType},
    {kelClassReport, 81, "DataType", dataType},       {kelClassReport, 82, "isAssigned", isAssigned},
};

}  // namespace krdisplay

// Strings added through this reference must come from malloc or strdup, since setName and reset
// pass them to free.
kelHandleTable<char>& kelReferenceNames() { return krdisplay::gNames; }
void kelSetDisplayServices(const kelDisplayServices* services) { krdisplay::gServices = services; }
const kelDisplayServices* kelGetDisplayServices() { return krdisplay::gServices; }

// UIObject record.
const char* kelReference::nameOf(const kelReference* v) { return v->name ? krdisplay::gNames.get(v->name) : nullptr; }

// The copy is made before the old name is freed, so text may point at the value's own name. Null
// text or a failed copy keeps the old name; a full table leaves the value without one.
void kelReference::setName(kelReference* v, const char* text) {
  if (!text) return;
  char* copy = strdup(text);
  if (!copy) return;
  if (v->name) std::free(krdisplay::gNames.release(v->name));
  v->name = krdisplay::gNames.add(copy);
  if (!v->name) std::free(copy);
}

// Does not touch window or objectId: attachTo overwrites them afterwards and kelDisplay::clear
// zeroes them itself.
void kelReference::reset(kelReference* v) {
  if (v->name) std::free(krdisplay::gNames.release(v->name));
  v->name = 0;
  // A cache whose table is empty holds no value, so there is nothing to clear.
  if (v->valueCache.table.handle) kelClear(&v->valueCache);
  v->object = v->scope = 0;
  v->bindingFlags = 0;
  v->flags = std::uint8_t(v->flags & ~krdisplay::kStateDropped);
}

// A display value keeps its class, table and flags. Any other value takes class and flags from a
// fresh UIObject, and its table from the kind when one exists. Fields beyond these three are not
// changed.
void kelReference::retypeAs(int kind, kelReference* v) {
  if (krdisplay::isDisplayClass(v->classId)) return;
  kelUIObject fresh;
  kelInitUIObject(&fresh);
  const kelSlotTable* builtin = kelBuiltinReferenceTable(kind);
  v->table = builtin ? builtin : fresh.table.get();
  v->classId = fresh.classId;
  v->flags = fresh.flags;
}

void kelReference::attachTo(kelReference* v, const char* name, std::uint32_t scope, std::uint32_t object, int kind) {
  // The old state must go before retypeAs, which replaces the flags that this test reads.
  if (kelIsAssigned(v)) {
    // The name handle is set aside so that reset does not free it. The name argument may point at
    // that very string, and when no new name turns up the old one remains.
    const std::uint32_t keep = v->name;
    v->name = 0;
    reset(v);
    v->name = keep;
  }
  retypeAs(kind, v);
  v->scope = scope;
  v->object = object;
  char full[261] = {};
  if (object) {
    // A name given by the caller wins; the object's full name is asked for only when there is
    // none.
    if (!name && krdisplay::gServices && krdisplay::gServices->fullNameOf &&
        krdisplay::gServices->fullNameOf(object, full, int(sizeof full)))
      name = full;
    const std::uint32_t document =
        krdisplay::gServices && krdisplay::gServices->documentOf ? krdisplay::gServices->documentOf(object) : 0;
    // A scope of 0 stands for the document that contains the object.
    if (!scope) v->scope = document;
    // A nonzero document can only have come from gServices, so the pointer needs no further test
    // here.
    v->window = document && krdisplay::gServices->frameWindowOf
                    ? krdisplay::wordOf(krdisplay::gServices->frameWindowOf(document))
                    : 0;
    v->objectId =
        krdisplay::gServices && krdisplay::gServices->objectIdOf ? krdisplay::gServices->objectIdOf(object) : 0;
  } else {
    v->window = 0;
    v->objectId = 0;
  }
  setName(v, name);
  v->bindingFlags = 0;
  // Comes last because retypeAs may have replaced the flags, the assigned state among them.
  kelSetPlainAssigned(v);
}

// Copies the binding, not the object, so both values then name the same one. A UIObject
// destination is retyped first, a display destination keeps its own class, and any other class
// raises before a field is written.
void kelReference::dup(kelReference* source, kelDatum* destination) {
  if (!destination) return;
  if (destination->classId == kelClassUIObject) retypeAs(kelClassUIObject, static_cast<kelReference*>(destination));
  if (destination->classId != kelClassUIObject && !krdisplay::isDisplayClass(destination->classId)) {
    kelScriptError e{kelMsgClass, kErrClassMismatch};
    e.classA = source->classId;
    e.classB = destination->classId;
    kelRaise(e);
  }
  auto* t = static_cast<kelReference*>(destination);
  t->scope = source->scope;
  t->object = source->object;
  t->window = source->window;
  t->objectId = source->objectId;
  char full[261] = {};
  // The object's present full name is preferred to the one stored in source, which is used only
  // when the service is absent or gives no answer.
  if (source->object && krdisplay::gServices && krdisplay::gServices->fullNameOf &&
      krdisplay::gServices->fullNameOf(source->object, full, int(sizeof full)))
    setName(t, full);
  else
    setName(t, nameOf(source));
}

// Display value.
void kelInitDisplay(kelDatum* storage, std::uint8_t classId) {
  kelInitHeader(storage, &krdisplay::kDisplayTable, classId, kelFlagFixedClass | kelFlagAssigned | kelFlagOwnsStorage,
                krdisplay::kDisplaySize);
  auto* d = static_cast<kelDisplay*>(storage);
  // The cache is a value with its own header inside the record, and reset tests its table, so it
  // must be initialised before the first clear.
  kelInitAnyType(&d->valueCache);
  d->style = std::int32_t(kWinStyleDefault);
  d->left = d->top = d->width = d->height = kWinNotSet;
}

// If no document is found, for example with object 0, the value is still fully constructed but has
// scope 0, so isOpen answers false for a Form.
void kelInitDisplayFrom(kelDatum* storage, std::uint8_t classId, std::uint32_t object) {
  kelInitDisplay(storage, classId);
  auto* d = static_cast<kelDisplay*>(storage);
  d->openStyle = kWinStyleDefault;
  const std::uint32_t document =
      object && krdisplay::gServices && krdisplay::gServices->documentOf ? krdisplay::gServices->documentOf(object) : 0;
  if (document) kelDisplay::bindDocument(d, document);
}

bool kelIsDisplay(const kelDatum* v) { return v && krdisplay::isDisplayClass(v->classId); }

kelDisplay* kelDisplayOf(kelDatum* v) {
  if (!v) return nullptr;
  // A UIObject value is no display value (resolving it would read its object's Value).
  if (v->classId == kelClassUIObject) return nullptr;
  // A display value is returned as it is; only other classes are resolved, and the result is
  // tested again because it may be of any class.
  if (!krdisplay::isDisplayClass(v->classId)) v = kelResolveOperand(v);
  return v && krdisplay::isDisplayClass(v->classId) ? static_cast<kelDisplay*>(v) : nullptr;
}

// A document is its own scope, so scope and object get the same number. Passing 0 unbinds the
// value: the window words and objectId become 0 too. The stored name is not changed.
void kelDisplay::bindDocument(kelDisplay* v, std::uint32_t document) {
  v->scope = v->object = document;
  HWND frame = document && krdisplay::gServices && krdisplay::gServices->frameWindowOf
                   ? krdisplay::gServices->frameWindowOf(document)
                   : nullptr;
  v->frameWindow = v->window = krdisplay::wordOf(frame);
  v->objectId = document && krdisplay::gServices && krdisplay::gServices->objectIdOf
                    ? krdisplay::gServices->objectIdOf(document)
                    : 0;
}

bool kelDisplay::isOpen(kelDisplay* v, int raise) {
  // A scope alone is not enough: once the frame window is destroyed the value counts as closed,
  // though scope is still set. Application values are let through without a scope and judged by
  // the desktop window.
  const bool open = (v->scope || v->classId == kelClassApplication) && krdisplay::windowAlive(v->frameWindow);
  if (!open && raise) krdisplay::raise(kErrDocumentNotOpen);
  return open;
}

int kelDisplay::checkOpen(kelDisplay* v, int flag) {
  if (isOpen(v, 1)) return 0;
  if (flag) krdisplay::raise(kErrDocumentNotOpenWarn);
  krdisplay::warn(kErrDocumentNotOpenWarn);
  return 1;
}

// Looks at the window alone, so unlike isOpen it can answer true for a value without a scope.
bool kelDisplay::hasDocumentWindow(const kelDisplay* v) { return krdisplay::windowAlive(v->frameWindow); }

// A closed source raises before destination is touched. Afterwards both values refer to the same
// document and frame window; no second document is opened.
void kelDisplay::dup(kelDisplay* source, kelDisplay* destination) {
  if (checkOpen(source, 1)) return;
  kelReference::dup(source, destination);
  destination->frameWindow = source->frameWindow;
  destination->style = source->style;
  destination->left = source->left;
  destination->top = source->top;
  destination->width = source->width;
  destination->height = source->height;
  destination->openStyle = source->openStyle;
}

// Forgets the document without closing it, since no service is called. With the window word at 0,
// isOpen is false afterwards for an Application value too.
void kelDisplay::clear(kelDisplay* v) {
  kelReference::reset(v);
  v->scope = v->object = 0;
  v->frameWindow = v->window = 0;
  v->objectId = 0;
  v->flags = std::uint8_t(v->flags & ~krdisplay::kStateDropped);
}

// Classes without a case, such as Application and TableView, count as forms.
int kelDisplay::documentKind(const kelDisplay* v) {
  switch (v->classId) {
    case kelClassReport: return DOCKIND_REPORT;
    case kelClassMailMerge: return DOCKIND_MAIL_MERGE;
    case kelClassScript: return DOCKIND_SCRIPT;
    case kelClassLibrary: return DOCKIND_LIBRARY;
    default: return DOCKIND_FORM;
  }
}

// Checks name and copies it to destination; a name without a dot arrives as it was. For a Form,
// "Orders.fsl" and "Orders.FDL" pass with their letter case kept, while "Orders.rsl" is refused.
char* kelDisplay::addExtension(const kelDisplay* v, const char* name, char* destination, int length) {
  OutputDebugStringA("addExtension should not be used!\r\n");
  struct Kind {
    const char *name, *source, *delivered;
  };
  static const Kind kKinds[] = {{"Form", "fsl", "fdl"},   {"Form", "fsl", "fdl"},      {"Report", "rsl", "rdl"},
                                {"MailMerge", "msl", "mdl"}, {"Script", "ssl", "sdl"}, {"Library", "lsl", "ldl"}};
  const int kind = documentKind(v);
  // The row number is the document kind. Kinds outside 2 to 5 use row 1, the Form row.
  const Kind& k = kKinds[kind >= 2 && kind <= 5 ? kind : 1];
  const char* text = name ? name : "";
  // The code after each call relies on the raise not returning, since destination may be null
  // there.
  auto refuse = [&]() {
    kelScriptError e{kelMsgClass, kErrBadDocumentName};
    e.texts[0] = k.name;
    e.texts[1] = text;
    e.text = text;
    kelRaise(e);
  };
  // The 4 asks for room for a dot and three letters even when name already has them: the ten
  // characters of "Orders.fsl" need a length of at least 14, though 11 bytes are written.
  if (!destination || int(std::strlen(text)) + 4 > length) refuse();
  // The first dot ends the stem, so in "a.b.fsl" the extension is read as "b.fsl" and refused. A
  // dot in a folder name has the same effect.
  const char* dot = std::strchr(text, '.');
  const std::size_t stem = dot ? std::size_t(dot - text) : std::strlen(text);
  if (dot && strcasecmp(dot + 1, k.source) != 0 && strcasecmp(dot + 1, k.delivered) != 0) refuse();
  std::memcpy(destination, text, stem);
  destination[stem] = 0;
  if (dot) {
    destination[stem] = '.';
    std::strcpy(destination + stem + 1, dot + 1);
  }
  return destination;
}

// The work lies with the installed service. Without one this raises, naming the operation, so a
// false result comes only from the service itself; closeDocument and waitFor follow the same
// pattern.
bool kelDisplay::openDocument(kelDisplay* v, kelOpenInfo* request) {
  if (!krdisplay::gServices || !krdisplay::gServices->openDocument) krdisplay::raise(kelErrNotAvailableYet, "open");
  return krdisplay::gServices->openDocument(v, request);
}

bool kelDisplay::closeDocument(kelDisplay* v) {
  if (!krdisplay::gServices || !krdisplay::gServices->closeDocument) krdisplay::raise(kelErrNotAvailableYet, "close");
  return krdisplay::gServices->closeDocument(v);
}

kelDatum* kelDisplay::waitFor(kelDisplay* v) {
  if (!krdisplay::gServices || !krdisplay::gServices->waitFor) krdisplay::raise(kelErrNotAvailableYet, "wait");
  return krdisplay::gServices->waitFor(v);
}

// count is written without a test, so it must not be null. The rows are static and stay valid for
// the whole run.
const kelRoutineBinding* kelDisplayBindings(int* count) {
  *count = int(sizeof krdisplay::kBindings / sizeof krdisplay::kBindings[0]);
  return krdisplay::kBindings;
}

// MailMerge, Library and TableView pass isDisplayClass but get no constructors from here.
void kelInstallDisplayClasses() {
  krdisplay::install<kelClassForm>();
  krdisplay::install<kelClassReport>();
  krdisplay::install<kelClassScript>();
  krdisplay::install<kelClassApplication>();
}
