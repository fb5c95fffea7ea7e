// UIObject values over the forms engine's objects: attaching a value (its designation kept
// while the object lives, else its name looked up again from its scope or the running self),
// binding by a dotted name, the traffic of property values between script values and the
// objects' property records, and a field's Value that a translated loop reads over and over,
// answered at the place of its read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/apputil.h"
#include "coresvc/fastmem.h"
#include "coresvc/tablelink.h"
#include "layoutrt/data.h"
#include "dataint.h"
#include "displayint.h"
#include "fieldint.h"
#include "kelcomp/kelcomp.h"
#include "kelrun/RTL/cells.h"
#include "kelrun/RTL/oledispatch.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/display.h"
#include "layoutrt/shapes.h"
#include "objsvc/props.h"
#include "zqe/zqe.h"

namespace layoutrt::display {

// Set by delayScreenUpdates(Yes): property writes then leave the document window as it is.
bool gScreenUpdatesDelayed = false;

namespace {

constexpr std::int32_t kValueProperty = 88;
constexpr int kErrInternal = 33026, kErrUnexpected = 34818;
constexpr std::uint32_t kRecordRegionBit = 0x08;  // the mode bit of objects inside a record region
// The object words of the built-in reference kinds, and the names their failures give.
const char* const kWords[] = {
    "", "SELF", "ACTIVE", "CONTAINER", "SUBJECT", "LASTMOUSECLICKED", "LASTMOUSERIGHTCLICKED"};
const char* const kWordNames[] = {
    "", "Self", "Active", "Container", "Target", "LastMouseClicked", "LastMouseRightClicked"};

std::uint32_t currentSelf() {
  kelexec::kelRunEnv* env = kelexec::_get_gEnv();
  return env ? env->self : 0;
}
std::uint32_t wordOf(HWND w) { return std::uint32_t(HandleToULong(w)); }

// 34890: the name sought, the running self and its Name.
[[noreturn]] void notFound(const char* name) {
  static char selfName[64];
  selfName[0] = 0;
  if (UIObject* self = UIOfromHandle(currentSelf())) UIOgetName(self, selfName);
  static char sought[261];  // the message is written after this frame has gone
  std::snprintf(sought, sizeof sought, "%s", name ? name : "");
  kelScriptError e{kelMsgClass, kErrObjectNotFound};
  e.text = sought;
  e.texts[0] = e.text;
  e.texts[1] = selfName;
  e.texts[2] = selfName;
  kelRaise(e);
}

// Designates a found object: its document's window and its id; the scope is its document.
void designate(kelReference* r, std::uint32_t object) {
  UIObject* o = UIOfromHandle(object);
  UIManager* document = o ? UIOmanager(o) : nullptr;
  r->object = object;
  r->window = document ? wordOf(frameOf(document) ? frameOf(document) : document->window) : 0;
  r->objectId = o ? o->fileNumber : 0;
  r->scope = document ? UIOhandle(document) : object;
  kelSetPlainAssigned(r);
}

// The designation still holds (answers its object): the object lives (a handle of a freed object, or of an object
// that took a freed one's place, answers nothing) and its document's window is still there.
UIObject* holds(const kelReference* r) {
  UIObject* o = UIOfromHandle(r->object);
  if (!o) return nullptr;
  return !r->window || IsWindow(kelReference::windowOf(r)) ? o : nullptr;
}

// An object found by a (dotted) name from a container; the forms engine's names are looked up in
// capitals.
std::uint32_t findByName(const char* name, std::uint32_t container, int walkOutward, std::uint8_t* kind) {
  if (!container || !UIOfromHandle(container)) return 0;
  char upper[261];
  std::snprintf(upper, sizeof upper, "%s", name);
  CharUpperA(upper);
  if (std::uint32_t o = kelFindObjectWithName(upper, container, 1, walkOutward, kind)) return o;
  if (!walkOutward) return 0;
  // A name below the container, as a path from its form; else the name anywhere in the form.
  UIObject* from = UIOfromHandle(container);
  UIObject* form = UIOmanager(from);
  if (!form) return 0;
  char scopePath[256] = "";
  if (from != form) UIOpathName(from, form, scopePath);
  std::string path = *scopePath ? std::string(scopePath) + "." + upper : std::string(upper);
  CharUpperA(path.data());
  UIObject* found = UICfindName(form, path.c_str(), 1, 0);
  if (!found) found = UICfindNameAbsolute(form, name);
  return found ? UIOhandle(found) : 0;
}

// A value's Value reached through a path whose last name names nothing inside the object before
// it (the object its dotted name gives, or the scope of a name bound within an object): the writer
// meant a property that the object does not have (34886, naming it, the object and its type); any
// other name that finds nothing is a missing object (34890).
[[noreturn]] void notFoundAt(const kelReference* r, const char* name, std::uint32_t scope, int flags) {
  if (!(flags & kAttachForValue)) notFound(name);
  const char* dot = std::strrchr(name, '.');
  const char* property = dot ? dot + 1 : name;
  std::uint32_t owner = 0;
  if (dot && *property)
    owner = findByName(std::string(name, dot).c_str(), scope, 1, nullptr);
  else if (!dot && (r->bindingFlags & kelBoundByPath))
    owner = scope;
  UIObject* o = owner ? UIOfromHandle(owner) : nullptr;
  if (!o) notFound(name);
  char objectName[64] = "";
  UIOgetName(o, objectName);
  const char* type = o->cls && o->cls->className ? o->cls->className : "";
  kelRaisePropertyError(kErrPropertyNotFound, property, 0, objectName, type);
}

bool attachBuiltin(kelReference* r, int kind, int flags) {
  r->object = r->scope = 0;
  kelClearAssigned(r);
  const std::uint32_t self = currentSelf();
  std::uint32_t found = 0;
  if (self) found = kind == 1 ? self : kelFindObjectWithName(kWords[kind], self, 1, 1, nullptr);
  if (!found) {
    if (flags & 2) notFound(kWordNames[kind]);
    return false;
  }
  designate(r, found);
  return true;
}

}  // namespace

bool serviceAttach(kelReference* r, int kind, int flags) {
  if (kind > 0) return attachBuiltin(r, kind, flags);
  if (r->object) {
    UIObject* o = holds(r);
    if (!o) notFound(kelReference::nameOf(r));
    if (!(o->modeBits & kRecordRegionBit) || (r->bindingFlags & 1)) return true;
  }
  r->window = 0;
  r->objectId = 0;
  const char* name = kelReference::nameOf(r);
  if (!name || !*name) {
    if (flags & 2) kelexec::kelTFInternalError(34832, "reference", __LINE__);
    return false;
  }
  const std::uint32_t scope = r->scope ? r->scope : currentSelf();
  std::uint8_t found = 0;
  const std::uint32_t object = findByName(name, scope, 1, &found);
  if (!object) {
    r->object = 0;
    if (flags & 2) notFoundAt(r, name, scope, flags);
    return false;
  }
  if (found) kelReference::retypeAs(found, r);
  if (found) return attachBuiltin(r, found, flags);
  designate(r, object);
  return true;
}

bool serviceBindByName(kelReference* r, std::uint32_t scope, const char* name) {
  if (!name || !*name) return false;
  UIObject* within = UIOfromHandle(scope);
  std::uint32_t object = findByName(name, scope, 0, nullptr);
  if (!object && within && (within->objectFlags & kUIOManager)) object = findByName(name, scope, 1, nullptr);
  if (!object) {
    kelClearAssigned(&r->valueCache);
    notFound(name);
  }
  kelReference::attachTo(r, name, scope, object, kelClassUIObject);
  designate(r, object);
  return true;
}

namespace {

// The script name of a property for its messages.
const char* propertyName(std::uint32_t id, char* buffer) {
  buffer[0] = 0;
  PRgetKELFullPropName(id, buffer);
  return buffer;
}
// 34884 or 34883 after the object's own code, naming the property, the object and its type.
[[noreturn]] void propertyFailed(int message, int code, UIObject* o, std::uint32_t id) {
  kelexec::kelTFLog(kelMsgClass, code);
  char name[64], objectName[64] = "";
  if (o) UIOgetName(o, objectName);
  const char* type = o && o->cls && o->cls->className ? o->cls->className : "";
  kelRaisePropertyError(message, propertyName(id, name), std::int32_t(id), objectName, type);
}
[[noreturn]] void readFailed(int code, UIObject* o, std::uint32_t id) { propertyFailed(34884, code, o, id); }
[[noreturn]] void writeFailed(int code, UIObject* o, std::uint32_t id) { propertyFailed(34883, code, o, id); }
bool success(int code) { return code == 0 || code == 8705 || code == 8706; }

// The record type (and sub-type) that asks an object for a property in a script class.
std::uint32_t recordTypeOf(unsigned classId, std::uint32_t* subtype) {
  *subtype = 0;
  switch (classId) {
    case kelClassLogical: return 1;
    case kelClassSmallInt: return 2;
    case kelClassLongInt: return 3;
    case kelClassNumber: return 5;
    case kelClassCurrency: *subtype = 21; return 5;
    case kelClassDate: return 6;
    case kelClassTime: return 7;
    case kelClassString: return 8;
    case kelClassMemo: return 9;
    case kelClassGraphic: return 10;
    case kelClassOle: return 11;
    case kelClassPoint: return 12;
    case kelClassDateTime: return 15;
    case kelClassBinary: return 20;
    default: return 0;
  }
}

// Reads a property into a record. The Value of a field, asked in no type of the caller's, is the
// field's own value read straight (what the object's property calls would answer, without first
// working out the property's type, which is needed only for a failed read).
// A short text may go into `*spare`, a buffer of an earlier read given over (see
// FFgetValueReusing).
int readProperty(UIObject* o, std::uint32_t id, ValueProp* v, char** spare) {
  if (id != std::uint32_t(kValueProperty) || v->type || !FFreadsOwnValue(o)) return PRgetPropValue(o, id, v);
  NewValueProp(v);
  const int rc = FFgetValueReusing(static_cast<FormField*>(o), v, spare);
  if (rc) {
    FreeValueProp(v);
    v->type = std::uint32_t(PRgetPropType(o, id));
    v->flags = kVPNA;
  }
  return rc;
}

// The text a property value owns, taken from it (it no longer frees it); null when it owns none.
char* takeOwnText(kelDatum* d) {
  if (d->classId != kelClassValueProp) return nullptr;
  auto* r = reinterpret_cast<ValueProp*>(static_cast<kelValueProp*>(d)->record);
  if (r->type != kVTText || !(r->flags & kVPOwns) || !VPtext(r)) return nullptr;
  char* text = VPtext(r);
  r->flags &= ~kVPOwns;
  VPset<char*>(r, nullptr);
  return text;
}

// Fetches a property into a record; answers whether the value is blank (a failure raises).
bool fetch(UIObject* o, std::uint32_t id, ValueProp* v, char** spare = nullptr) {
  const int rc = readProperty(o, id, v, spare);
  if (!success(rc)) readFailed(rc, o, id);
  if (!(v->flags & (kVPBlank | kVPError | kVPNA)) && (v->type == kVTText || v->type == kVTMemo) && !VPtext(v))
    kelexec::kelTFInternalError(kErrUnexpected, "reference", __LINE__);
  if (v->type == kVTText && VPtext(v) && !VPtext(v)[0]) v->flags |= kVPBlank;
  if (v->type == 0) v->flags |= kVPBlank;
  return (v->flags & (kVPBlank | kVPNA)) != 0;
}

}  // namespace

namespace {

// The last property a script read: the object (by its handle, which no other object takes), the
// class's property list it was checked in and the entry found there. A script reading one
// property over and over checks it once; a hit holds only while the class keeps that list and
// the entry there still carries the id with the flags it was checked by.
struct ReadCheck {
  std::uint32_t object = 0, id = 0, flags = 0;
  const PRpropEntry* list = nullptr;
  int count = 0;
  const PRpropEntry* entry = nullptr;
};
ReadCheck gLastRead;

// Whether a script may read the property of the object (0, or the code of PRisValidProperty);
// `entry` gets the property's entry.
int checkRead(UIObject* o, std::uint32_t object, std::uint32_t id, const PRpropEntry** entry) {
  ReadCheck& last = gLastRead;
  const PRpropEntry* list = o->cls->properties;
  const int count = o->cls->propertyCount;
  if (last.entry && last.object == object && last.id == id && last.list == list && last.count == count &&
      last.entry >= list && last.entry < list + count && last.entry->id == id && last.entry->flags == last.flags) {
    *entry = last.entry;
    return 0;
  }
  std::uint32_t access = 0;
  const int rc = PRisValidProperty(o, id, 1, &access);
  *entry = rc ? nullptr : PRpropInfo(o, id);
  // Only a plain property found in the class's own list is kept (not a component of one).
  const bool keep = *entry && id <= 0xFFFF && *entry >= list && *entry < list + count;
  last = keep ? ReadCheck{object, id, (*entry)->flags, list, count, *entry} : ReadCheck{};
  return rc;
}

// The automation object of an OLE control, with a reference for the caller; null for any other
// object.
IDispatch* controlDispatchOf(UIObject* o) {
  IDispatch* d = nullptr;
  return o && OLE2isOLEControl(o) && OLE2GetCtrlIDispatch(o, &d) ? d : nullptr;
}
IDispatch* valueControlDispatch(kelDatum* value) { return controlDispatchOf(UIOfromHandle(resolveReference(value))); }
[[gnu::constructor]] void registerControlDispatch() { kelSetControlDispatch(valueControlDispatch); }

// A property that the script names after "^" on an OLE control is the control's own, read (kind
// 2) or written (kind 4) through its automation object by the name the compiled id carries. False
// when the id is not such a name or the object is no control.
bool controlProperty(UIObject* o, std::int32_t id, int kind, kelDatum* value) {
  const std::uint32_t u = std::uint32_t(id);
  if (((u >> 26) & 0x1F) != 1 || ((u >> 21) & 0x1F) != 1) return false;
  IDispatch* d = controlDispatchOf(o);
  if (!d) return false;
  alignas(8) unsigned char storage[sizeof(kelOleAuto)] = {};
  kelDatum* control = reinterpret_cast<kelDatum*>(storage);
  kelInitOleAuto(control);
  struct Release {
    kelDatum* v;
    ~Release() { kelDestroy(v); }
  } release{control};
  kelOleAutoAttach(control, d);
  kelDatum* args[] = {value};
  kelOleCall c;
  c.object = control;
  c.kind = kind;
  c.name = kelStringConstText(u & 0x1FFFFF);
  if (kind == 4) {
    c.argCount = 1;
    c.args = args;
  } else {
    c.result = value;
  }
  kelOleInvoke(c);
  return true;
}

}  // namespace

int serviceGetProperty(std::uint32_t object, std::int32_t id, kelDatum* destination) {
  UIObject* o = UIOfromHandle(object);
  if (!o || !destination) return kErrInternal;
  if (controlProperty(o, id, 2, destination)) return 0;
  const PRpropEntry* entry = nullptr;
  if (const int rc = checkRead(o, object, std::uint32_t(id), &entry)) {
    kelClear(destination);
    readFailed(rc, o, std::uint32_t(id));
  }
  if (kelIsFixedClass(destination)) {
    ValueProp v;
    NewValueProp(&v);
    v.type = recordTypeOf(destination->classId, &v.reserved);
    struct Release {
      ValueProp* v;
      ~Release() { FreeValueProp(v); }
    } release{&v};
    if (fetch(o, std::uint32_t(id), &v)) {
      kelSetToBlankValue(destination);
    } else {
      kelSlotOf<int (*)(kelDatum*, std::uint8_t*, int)>(destination, kelSlotAssignValueProp)(
          destination, reinterpret_cast<std::uint8_t*>(&v), 0x05);
      if (!kelIsAssigned(destination)) readFailed(kErrUnexpected, o, std::uint32_t(id));
    }
    kelMarkAssigned(destination);
    return 0;
  }
  // A script reading a property into one place over and over reads each text into the
  // buffer of the text read before, which the destination owns, instead of freeing it and
  // making a new one. What the read does not take is freed, also when it raises.
  char* spare = takeOwnText(destination);
  struct Leftover {
    char** text;
    ~Leftover() { std::free(*text); }
  } leftover{&spare};
  kelRetype(destination, kelClassValueProp);
  auto* p = static_cast<kelValueProp*>(destination);
  FreeValueProp(reinterpret_cast<ValueProp*>(p->record));
  kelSetPropertyEntry(p, entry);
  p->propId = std::uint32_t(id);
  auto* v = reinterpret_cast<ValueProp*>(p->record);
  NewValueProp(v);
  const bool blank = fetch(o, std::uint32_t(id), v, &spare);
  kelSetPlainAssigned(p);
  if (blank) p->flags |= kelFlagBlank;
  return 0;
}

namespace {

// A field's Value read at one place of a loop and stored into a String variable there
// (`s = field.Value`), kept at the place after a read that went the whole way: the next read
// there gives the String the same text without reading again while everything the read went
// through is as it was. The value designates the same live object of the same window, which is
// a field of the same class and property list outside a record region, in a running form,
// bound plainly to the same column of the same table link, not being edited and with no refresh
// pending; the link stands on the same record buffer in the same state with no records pending,
// and the column's bytes and blank mark there are those the text was read from (a move, an edit,
// a post, a cancel, a refresh or another user's write that reached the form changes one of
// them); and the engine reports no failure since (a read would clear one).
struct FieldRead {
  std::uint32_t valid;
  std::int32_t id;
  std::uint64_t receiverHeader, readHeader, targetHeader;  // the values' headers (state bits aside)
  std::uint32_t object, window, bindingFlags;
  UIObject* o;
  const UIClassInfo* cls;
  const PRpropEntry* list;
  int count;
  UIOpSlot get;
  UIManager* manager;
  const UIClassInfo* managerClass;  // a form's own class, whose record the document holds
  const FormMgr* record;
  std::uint32_t fieldState, editorFlags;
  TableLink* link;
  std::uint16_t fieldNumber, offset, length, nullOffset;
  const ZqeFieldDesc* descs;  // the link's column descriptors, and the column's among them
  std::uint32_t fields;
  const ZqeFieldDesc* column;
  const std::uint8_t* buffer;
  std::uint32_t recordState, openState;
  std::uint8_t blank;
  std::uint16_t textLength;
  std::uint8_t bytes[256];  // the column's bytes as the text was read from them
  char text[256];
};
static_assert(sizeof(FieldRead) <= sizeof(kelexec::kelReadSite) && alignof(FieldRead) <= alignof(kelexec::kelReadSite));

constexpr std::uint64_t kHeaderBits = 0xFFFFFFFFFFFFull;  // table, class and flags
constexpr std::uint64_t kStateBits = std::uint64_t(kelFlagAssigned | kelFlagBlank | kelFlagError) << 40;
// (Read as its two parts: a word put together in memory from a narrower copy would wait for
// the copy's stores.)
inline std::uint64_t headerOf(const kelDatum* d) {
  std::uint32_t table;
  std::uint16_t rest;
  std::memcpy(&table, d, 4);
  std::memcpy(&rest, reinterpret_cast<const std::uint8_t*>(d) + 4, 2);
  return (table | std::uint64_t(rest) << 32) & kHeaderBits & ~kStateBits;
}
// Whether n bytes are the same, compared a word at a time; the last word of a length that is
// no multiple of one overlaps the word before it (a column is a few words; the library's
// comparison costs more in its set-up than in the comparing).
template <class W>
inline bool sameWord(const std::uint8_t* a, const std::uint8_t* b) {
  W x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x == y;
}
[[gnu::always_inline]] inline bool sameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (!sameWord<std::uint64_t>(a + i, b + i)) return false;
    return sameWord<std::uint64_t>(a + n - 8, b + n - 8);
  }
  if (n >= 4) return sameWord<std::uint32_t>(a, b) && sameWord<std::uint32_t>(a + n - 4, b + n - 4);
  if (n >= 2) return sameWord<std::uint16_t>(a, b) && sameWord<std::uint16_t>(a + n - 2, b + n - 2);
  return n == 0 || *a == *b;
}
inline FieldRead& fieldRead(kelexec::kelReadSite* site) { return *reinterpret_cast<FieldRead*>(site->bytes); }
[[gnu::always_inline]] inline bool engineReportsNoFailure() {
  WORD code = 0;
  return ZqeGetErrorEntry(1, &code, nullptr) == ZQE_OK && code == 0;
}

bool answerRead(kelexec::kelReadSite* site, kelDatum* receiver, std::int32_t id, kelDatum* read, kelDatum* target) {
  const FieldRead& k = fieldRead(site);
  if (!k.valid || id != k.id || headerOf(receiver) != k.receiverHeader || headerOf(read) != k.readHeader ||
      headerOf(target) != k.targetHeader)
    return false;
  const auto* r = static_cast<const kelReference*>(receiver);
  if (r->object != k.object || r->window != k.window || r->bindingFlags != k.bindingFlags) return false;
  UIObject* o = UIOfromHandle(k.object);
  if (o != k.o || o->cls != k.cls || (o->modeBits & kRecordRegionBit) || k.cls->properties != k.list ||
      k.cls->propertyCount != k.count || k.cls->ops[kSlotGetProperty] != k.get)
    return false;
  auto* f = static_cast<FormField*>(o);
  const FieldBinding& b = f->binding;
  if (f->manager != k.manager || k.manager->cls != k.managerClass ||
      static_cast<FormDocument*>(static_cast<UIObject*>(k.manager))->record != k.record ||
      (k.record->documentFlags & kFMDocDesign) ||
      f->state != k.fieldState || f->editorFlags != k.editorFlags || b.kind != kFBTable || b.summaryEntry ||
      (b.summaryOp & kFBSummaryMask) || b.recordIndex || b.tableLink != k.link || b.fieldNumber != k.fieldNumber)
    return false;
  TableLink* link = k.link;
  if (link->recordBuffer != k.buffer || link->recordState != k.recordState || link->openState != k.openState ||
      link->fieldDescs != k.descs || link->cursorProps.fields != k.fields || k.column->offset != k.offset ||
      k.column->length != k.length ||
      k.column->nullOffset != k.nullOffset || k.buffer[k.nullOffset] != k.blank ||
      !sameBytes(k.buffer + k.offset, k.bytes, k.length))
    return false;
  if (k.window && !IsWindow(kelReference::windowOf(r))) return false;
  if (!engineReportsNoFailure()) return false;
  // The String given the text: one that holds it already only changes its state.
  auto* string = static_cast<kelAnnn*>(target);
  if (string->length == k.textLength && string->text) {
    const char* held = kelTextOf(string);
    if (sameBytes(reinterpret_cast<const std::uint8_t*>(held), reinterpret_cast<const std::uint8_t*>(k.text),
                  std::size_t(k.textLength) + 1)) {
      target->flags = std::uint8_t((target->flags & ~(kelFlagBlank | kelFlagError)) | kelFlagAssigned);
      return true;
    }
  }
  kelSetUnassigned(target);
  kelStringAssignText(target, k.text, k.textLength);
  return true;
}

void learnRead(kelexec::kelReadSite* site, kelDatum* receiver, std::int32_t id, kelDatum* read, kelDatum* target) {
  FieldRead& k = fieldRead(site);
  k.valid = 0;
  if (id != kValueProperty || kelReferenceKindOf(receiver) != 0 || read->classId != kelClassValueProp ||
      kelIsFixedClass(read) || !kelIsPlainAssigned(read) || target->classId != kelClassString ||
      !kelIsFixedClass(target) || !kelIsPlainAssigned(target))
    return;
  const auto* held = reinterpret_cast<const ValueProp*>(static_cast<kelValueProp*>(read)->record);
  if (held->type != kVTText || (held->flags & (kVPBlank | kVPError | kVPNA))) return;
  const auto* r = static_cast<const kelReference*>(receiver);
  UIObject* o = UIOfromHandle(r->object);
  if (!o || !o->cls || (o->modeBits & kRecordRegionBit) || !FFreadsOwnValue(o)) return;
  if (r->window && !IsWindow(kelReference::windowOf(r))) return;
  auto* f = static_cast<FormField*>(o);
  const FieldBinding& b = f->binding;
  const UIClassInfo* managerClass = f->manager ? f->manager->cls : nullptr;
  const FormMgr* record = FMrecord(f->manager);
  if (!record || !managerClass ||
      !(managerClass->key == kFMTypeForm || (managerClass->parent && managerClass->parent->key == kFMTypeForm)) || (record->documentFlags & kFMDocDesign) || (f->state & kFFStateEdited) ||
      (f->editorFlags & kFERefreshPending) || b.kind != kFBTable || b.summaryEntry || (b.summaryOp & kFBSummaryMask) ||
      b.recordIndex || !b.tableLink || !b.fieldNumber)
    return;
  TableLink* link = b.tableLink;
  const ZqeFieldDesc* column = TLfieldDesc(link, b.fieldNumber);
  if (!column || !link->fieldDescs || column != &link->fieldDescs[b.fieldNumber - 1] || column->type != ZQE_FLD_ALPHA || column->length > sizeof k.bytes || !link->recordBuffer ||
      (link->openState & TLS_RECORDS_PENDING) || !engineReportsNoFailure())
    return;
  const char* text = kelTextOf(target);
  const std::size_t n = text ? std::strlen(text) : 0;
  if (!text || !n || n >= sizeof k.text) return;
  k.id = id;
  k.receiverHeader = headerOf(receiver);
  k.readHeader = headerOf(read);
  k.targetHeader = headerOf(target);
  k.object = r->object;
  k.window = r->window;
  k.bindingFlags = r->bindingFlags;
  k.o = o;
  k.cls = o->cls;
  k.list = o->cls->properties;
  k.count = o->cls->propertyCount;
  k.get = o->cls->ops[kSlotGetProperty];
  k.manager = f->manager;
  k.managerClass = managerClass;
  k.record = record;
  k.fieldState = f->state;
  k.editorFlags = f->editorFlags;
  k.link = link;
  k.fieldNumber = b.fieldNumber;
  k.descs = link->fieldDescs;
  k.fields = link->cursorProps.fields;
  k.column = column;
  k.offset = column->offset;
  k.length = column->length;
  k.nullOffset = column->nullOffset;
  k.buffer = link->recordBuffer;
  k.recordState = link->recordState;
  k.openState = link->openState;
  k.blank = link->recordBuffer[column->nullOffset];
  std::memcpy(k.bytes, link->recordBuffer + column->offset, column->length);
  std::memcpy(k.text, text, n + 1);
  k.textLength = std::uint16_t(n);
  k.valid = 1;
}

const kelexec::kelReadSiteCalls kReadSiteCalls{answerRead, learnRead};
[[gnu::constructor]] void announceReadSites() { kelexec::kelSetReadSiteCalls(&kReadSiteCalls); }

}  // namespace

int serviceSetProperty(std::uint32_t object, std::int32_t id, kelDatum* source) {
  UIObject* o = UIOfromHandle(object);
  if (!o || !source) return kErrInternal;
  if (!kelCheckAssigned(source)) return kErrInternal;
  if (controlProperty(o, id, 4, source)) return 0;
  ValueProp v;
  kelSlotOf<void (*)(kelDatum*, std::uint8_t*)>(source, kelSlotToValueProp)(source,
                                                                            reinterpret_cast<std::uint8_t*>(&v));
  if (v.type == 0 && !(v.flags & kVPBlank)) return 0;
  std::uint32_t access = 0;
  if (const int rc = PRisValidProperty(o, std::uint32_t(id), 3, &access)) writeFailed(rc, o, std::uint32_t(id));
  // A value read from another property goes by the text of its choice (a colour by its name).
  char choice[260];
  ValueProp text;
  ValueProp* written = &v;
  if (source->classId == kelClassValueProp) {
    auto* p = static_cast<kelValueProp*>(source);
    const auto* entry = static_cast<const PRpropEntry*>(kelPropertyEntryOf(p));
    if (p->propId && p->propId != std::uint32_t(kValueProperty) && entry &&
        PRvalue2ChoiceFromInfo(entry, p->propId, &v, choice) == 0) {
      NewValueProp(&text);
      text.type = kVTText;
      text.flags = 0;
      VPset<char*>(&text, choice);
      written = &text;
    }
  }
  const int rc = PRputPropValue(o, std::uint32_t(id), written);
  if (!success(rc)) writeFailed(rc, o, std::uint32_t(id));
  if (!gScreenUpdatesDelayed)
    if (UIManager* document = UIOmanager(o)) UIop<UIMupdateWindowOp>(document, kSlotUpdateWindow)(document);
  return 0;
}

}  // namespace layoutrt::display

namespace layoutrt::display {

bool serviceObjectExtent(std::uint32_t object, std::int32_t* width, std::int32_t* height) {
  UIObject* o = UIOfromHandle(object);
  if (!o) return false;
  *width = o->width;
  *height = o->height;
  return true;
}

int serviceMoveFocusTo(std::uint32_t object) {
  UIObject* o = UIOfromHandle(object);
  UIManager* document = o ? UIOmanager(o) : nullptr;
  int rc = 34819;
  if (document && FMrecord(document)) {
    if (const int page = o != document ? FormPageByObject(document, o) : 0) {
      rc = FormPageGoto(document, page);
    } else {
      UIObject* active = FMrecord(document)->activeObject;
      rc = active && KELcommonContainer(o, active) == o ? 0 : KELmoveTo(document, o, 2);
    }
  }
  if (rc) {
    char name[64] = {}, self[64] = {};
    if (o) UIOgetName(o, name);
    if (UIObject* s = UIOfromHandle(currentSelf())) UIOgetName(s, self);
    kelexec::kelTFLog(kelMsgClass, 34891, name, self);
  }
  return rc;
}

}  // namespace layoutrt::display

namespace layoutrt::display {

std::uint32_t servicePropertyIdOf(const char* name) { return name && *name ? kelGetFullPropertyId(name) : 0; }

void serviceSetTimer(std::uint32_t object, std::uint32_t period, int repeating) {
  if (UIObject* o = UIOfromHandle(object)) UIOtimerSet(o, period, repeating);
}

void serviceKillTimer(std::uint32_t object) {
  UIObject* o = UIOfromHandle(object);
  if (!o) return;
  UIManager* m = UIOmanager(o);
  HWND window = m && m->window ? GetAncestor(m->window, GA_ROOT) : nullptr;
  if (AppGetInfo() && AppGetInfo()->hwndDesktop) window = AppGetInfo()->hwndDesktop;
  UIOtimerKill(window, o, 0);
}

}  // namespace layoutrt::display

namespace layoutrt::display {

// execMethod: a method without arguments found by name on the object and run with the object as
// its self; 34873 when the name is empty or the object has no such method.
void serviceExecMethod(std::uint32_t object, const char* name) {
  UIObject* o = UIOfromHandle(object);
  const kelexec::kelCompiledMethod* m = nullptr;
  const kelexec::kelFormServices* fs = kelexec::kelGetFormServices();
  if (!o && name && *name && fs && fs->methodByName) {
    // A library that the executor opened: its methods by their names.
    std::string mangled;
    kelcomp::MangleMethodName(&mangled, name, nullptr, nullptr, 0, 0);
    m = fs->methodByName(object, mangled.data(), mangled.size());
  }
  if (o && name && *name && fs) {
    // The object's own method of that name, else the nearest container's; a document also
    // answers for the methods its module exports.
    const DsvtCatalog* catalog = DsvtCatalogOf(o);
    const std::uint32_t id = catalog ? catalog->methodIdOf(name) : 0x7FFF;
    if (id != 0x7FFF && fs->methodOf)
      for (UIObject* x = o; x && !m; x = x->container) m = fs->methodOf(UIOhandle(x), int(id));
    std::string mangled;
    kelcomp::MangleMethodName(&mangled, name, nullptr, nullptr, 0, 0);
    if (!m && fs->methodByName && (o->objectFlags & kUIOManager))
      m = fs->methodByName(object, mangled.data(), mangled.size());
  }
  if (!m) {
    static char sought[261], owner[64];
    std::snprintf(sought, sizeof sought, "%s", name ? name : "");
    owner[0] = 0;
    if (o) UIOgetName(o, owner);
    kelScriptError e{kelMsgClass, 34873};
    e.text = sought;
    e.texts[0] = sought;
    e.texts[1] = owner;
    kelRaise(e);
  }
  kelexec::kelSavedEnv saved;
  kelexec::kelSaveEnv(&saved);
  struct Restore {
    kelexec::kelSavedEnv* saved;
    ~Restore() { kelexec::kelRestoreEnv(saved); }
  } restore{&saved};
  kelexec::ExecuteSetSelf(object);
  const std::uint32_t args[1] = {object};
  kelexec::kelCallCompiledMethod(m, 0, args, 1);
}

// The source of a method by name: read (null for none), stored with CR LF line ends, deleted.
// Storing and deleting need a document that is not running or closing (34998 naming the method).
const char* serviceMethodSource(std::uint32_t object, const char* name) {
  UIObject* o = UIOfromHandle(object);
  const char* source = nullptr;
  if (!o || !name || dsvtGetMethodByName(o, name, &source) != 0) return nullptr;
  return source;
}
namespace {
void checkEditable(UIObject* o, const char* method) {
  UIManager* document = o ? UIOmanager(o) : nullptr;
  FormMgr* f = document ? FMrecord(document) : nullptr;
  const bool running = f && ((f->runState & kFMRunMode) || runStarted(document));
  if (!document || running || closeDeferred(document)) {
    kelScriptError e{kelMsgClass, 34998};
    e.text = method;
    e.texts[0] = method;
    kelRaise(e);
  }
}
}  // namespace
bool serviceSetMethodSource(std::uint32_t object, const char* name, const char* source) {
  UIObject* o = UIOfromHandle(object);
  checkEditable(o, "MethodSet");
  LPSTR fixed = FixMissingCRLF(source ? source : "");
  const int rc = fixed ? dsvtSetMethodByName(o, name, fixed) : -1;
  if (fixed) fastfree(fixed);
  return rc == 0;
}
bool serviceDeleteMethodSource(std::uint32_t object, const char* name) {
  UIObject* o = UIOfromHandle(object);
  checkEditable(o, "MethodDelete");
  return dsvtDeleteMethodByName(o, name) == 0;
}

}  // namespace layoutrt::display

namespace layoutrt::display {

namespace {
void walkNames(UIObject* o, void (*add)(void*, const char*), void* context) {
  char name[256] = {};
  UIOfullName(o, nullptr, name);
  add(context, name);
  if (!(o->objectFlags & kUIOContainer)) return;
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) walkNames(c, add, context);
}
}  // namespace
void serviceObjectNames(std::uint32_t object, void (*add)(void*, const char*), void* context) {
  if (UIObject* o = UIOfromHandle(object)) walkNames(o, add, context);
}

bool serviceConvertPoint(std::uint32_t object, bool toPixels, std::int32_t* x, std::int32_t* y) {
  UIObject* o = UIOfromHandle(object);
  UIManager* m = o ? UIOmanager(o) : nullptr;
  if (!m) return false;
  const LongPoint in{*x, *y};
  LongPoint out{};
  if (toPixels)
    UIM_def_pos2Pix(m, &out, &in, 1);
  else
    UIM_def_pix2Pos(m, &out, &in, 1);
  *x = out.x;
  *y = out.y;
  return true;
}

TableLink* serviceObjectTable(std::uint32_t object) {
  UIObject* o = UIOfromHandle(object);
  TableLink* link = o ? FMgetObjectTable(o) : nullptr;
  if (link) FMvalidBuffer(link, 0);
  return link;
}

int serviceResyncTo(std::uint32_t object, TableLink* source, std::uint32_t mode) {
  UIObject* o = UIOfromHandle(object);
  return o ? FMresynchToPosition(o, source, mode) : kFDMInvalidTable;
}

// Values written into the record buffer behind the form's back: the record is readied as a typed
// value readies it, and afterwards marked changed so that the form posts it, and the objects of
// the running form that show it are redrawn.
constexpr std::uint32_t kNoticeRecordRewritten = 26;  // the record shown was found changed
int serviceBeginRecordChange(std::uint32_t object) {
  UIObject* o = UIOfromHandle(object);
  UIManager* document = o ? UIOmanager(o) : nullptr;
  TableLink* link = o ? FMgetObjectTable(o) : nullptr;
  if (!document || !link) return kFDMInvalidTable;
  int r = FMcanModifyTable(link);
  if (r == 0 && !(link->recordState & kRecEdit) && (link->openState & TLS_COEDIT))
    r = (link->recordState & kRecEof) ? FMaddRecord(document, link) : FDMlockRecord(document, link);
  return r;
}

void serviceEndRecordChange(std::uint32_t object) {
  UIObject* o = UIOfromHandle(object);
  TableLink* link = o ? FMgetObjectTable(o) : nullptr;
  if (!link) return;
  link->recordState |= kRecChanged;
  UIManager* form = runningForm();
  if (!form) form = UIOmanager(o);
  FOnotice n{};
  n.link = link;
  n.value = std::uint32_t(link->currentRow);
  n.code = kNoticeRecordRewritten;
  FMnotify(form, &n);
}

bool serviceLinkFacts(std::uint32_t object, kelLinkFacts* facts) {
  UIObject* o = UIOfromHandle(object);
  UIManager* document = o ? UIOmanager(o) : nullptr;
  if (document && FMrecord(document)) facts->editMode = FDMinEditMode(document) != 0;
  TableLink* link = o ? FMgetObjectTable(o) : nullptr;
  if (!link) return false;
  FMvalidBuffer(link, 0);
  facts->recordState = link->recordState;
  facts->records = FMnumberRecords(link);
  facts->fields = link->cursor ? std::int32_t(link->cursorProps.fields) : 0;
  facts->keyFields = std::int32_t(link->keyFieldCount);
  return true;
}

}  // namespace layoutrt::display

namespace layoutrt::display {
namespace {

// delayScreenUpdates(yes): while set, property writes do not update their document's window;
// cleared, the running form's window is updated at once.
int delayScreenUpdates(int, kelDatum* const* a, kelDatum*) {
  kelDatum* v = kelResolveOperand(a[0]);
  if (!kelCheckAssigned(v)) return 1;
  kelLogical yes;
  kelInitLogical(&yes);
  kelAssign(&yes, v, 0);
  gScreenUpdatesDelayed = yes.value != 0;
  if (!gScreenUpdatesDelayed)
    if (UIManager* m = realSelfForm()) UIop<UIMupdateWindowOp>(m, kSlotUpdateWindow)(m);
  return 1;
}

const kelRoutineBinding kDelayBindings[] = {{kelClassForm, 45, "delayScreenUpdates", delayScreenUpdates}};
[[gnu::constructor]] void bindDelay() { kelAddRoutineBindings(kDelayBindings, 1); }

}  // namespace
}  // namespace layoutrt::display
