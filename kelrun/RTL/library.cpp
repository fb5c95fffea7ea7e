// The Library class as a script value: its image, slot table and constructors; the shared
// library objects and their scope lists; sharing, releasing and copying; the closing of groups of
// libraries that hold only each other (the reference set); and the open, close and isAssigned
// procedures.
#include "kelrun/RTL/library.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "DB/keldb.h"
#include "coresvc/ansidrv.h"
#include "coresvc/pathutil.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "RTL/classhooks.h"

namespace krlibrary {

constexpr int kLibrarySize = int(sizeof(kelLibraryValue));
constexpr int kMsgClass = kelMsgClass;
constexpr int kCompileErrors = 35002, kCannotOpen = 35003, kNotDesignating = 34995;
constexpr int kEmptyReason = 27533;
const kelLibraryHooks* gHooks = nullptr;

// A shared library object: the one document of a name in a scope, the number of Library
// variables that hold it, and its place in the scope's list.
struct Shared {
  std::uint32_t id = 0;
  std::string name;  // the full name it was opened by
  int scope = 0;
  int refCount = 0;
  std::uint32_t prev = 0, next = 0;
  std::uint32_t* head = nullptr;  // the list it stands in; null once it left it
  std::uint32_t document = 0;
  bool closing = false;  // a group it belongs to is being closed
};
std::unordered_map<std::uint32_t, std::unique_ptr<Shared>> gShared;
std::uint32_t gLastId = 0;

Shared* sharedOf(std::uint32_t id) {
  auto it = id ? gShared.find(id) : gShared.end();
  return it == gShared.end() ? nullptr : it->second.get();
}
Shared* makeShared() {
  do ++gLastId;
  while (!gLastId || gShared.count(gLastId));
  auto s = std::make_unique<Shared>();
  s->id = gLastId;
  Shared* p = s.get();
  gShared.emplace(p->id, std::move(s));
  return p;
}
void deleteShared(std::uint32_t id) { gShared.erase(id); }

// The scope lists: doubly linked through the objects' ids, new objects at the end.
void append(Shared* s, std::uint32_t* head) {
  s->head = head;
  s->prev = s->next = 0;
  if (!*head) {
    *head = s->id;
    return;
  }
  Shared* last = sharedOf(*head);
  while (last && last->next) last = sharedOf(last->next);
  if (!last) {
    *head = s->id;
    return;
  }
  last->next = s->id;
  s->prev = last->id;
}
void unlink(Shared* s) {
  if (s->head) {
    if (Shared* p = sharedOf(s->prev))
      p->next = s->next;
    else if (*s->head == s->id)
      *s->head = s->next;
    if (Shared* n = sharedOf(s->next)) n->prev = s->prev;
  }
  s->head = nullptr;
  s->prev = s->next = 0;
}

kelLibraryValue* libraryOf(kelDatum* v) {
  if (!v || v->classId != kelClassLibrary) kelValueInternalError(34818, "library", __LINE__);
  return static_cast<kelLibraryValue*>(v);
}

// The name a list entry is compared by: at most the longest name, without its extension.
std::string comparable(const std::string& name) {
  std::string cut = name.substr(0, kelLibraryNameMax);
  const char* dot = GetExtensionDot(cut.c_str());
  cut.resize(std::size_t(dot - cut.c_str()));
  return cut;
}

// Warning 35003 naming the library. The error stack formats its text at once; the value
// layer's own list keeps the pointer, so the names stay alive as long as it keeps entries.
void warnCannotOpen(const std::string& name) {
  static std::deque<std::string> names;
  if (names.size() >= 256) names.pop_front();
  names.push_back(name);
  keldb::kelWarnCode(kMsgClass, kCannotOpen, names.back().c_str());
}

bool closeCycle(kelLibraryValue* variable);
int release(Shared* s);

// Closing a shared object's document: the document goes; a document that refuses keeps it.
bool closeShared(Shared* s) {
  if (!s->document) return true;
  if (gHooks && gHooks->close && !gHooks->close(s->document)) return false;
  s->document = 0;
  return true;
}

// The clear operation: a variable gives its reference back (closing a group that only holds
// itself first); the value then designates nothing.
void clearLibrary(kelDatum* v) {
  auto* l = static_cast<kelLibraryValue*>(v);
  if (!l->document && !l->owner) {
    v->flags &= std::uint8_t(~kelFlagAssigned);
    return;
  }
  if (Shared* owner = sharedOf(l->owner)) {
    if (owner->refCount > 1) closeCycle(l);
    if (Shared* still = sharedOf(l->owner))
      if (release(still) == 0) deleteShared(still->id);
  }
  l->owner = 0;
  l->document = 0;
  l->openScope = 0;
}

// One reference less; the last one takes the object out of its list and closes its document.
int release(Shared* s) {
  if (s->refCount <= 0) return 0;
  if (--s->refCount == 0) {
    unlink(s);
    closeShared(s);
  }
  return s->refCount;
}

// The variable becomes one counted reference to the shared object; answers the new count.
int share(Shared* s, kelLibraryValue* variable) {
  if (variable->owner == s->id) return s->refCount;
  if (variable->owner) clearLibrary(variable);
  variable->document = s->document;
  variable->owner = s->id;
  variable->openScope = std::uint32_t(s->scope);
  variable->flags = std::uint8_t((variable->flags & ~(kelFlagBlank | kelFlagError)) | kelFlagAssigned);
  return ++s->refCount;
}

// The reference set: the shared objects reachable from the root through Library variables of
// their documents. Blocks of 20 entries are chained as the set grows.
struct RefSet {
  struct Entry {
    std::uint32_t library;
    std::int32_t remaining;
    std::uint32_t inCycle;
  };
  RefSet* next = nullptr;
  std::uint32_t root = 0;  // 0 once the set is abandoned
  std::uint16_t count = 0;
  Entry entries[20];

  explicit RefSet(std::uint32_t r) : root(r) {}
  ~RefSet() { delete next; }
  RefSet(const RefSet&) = delete;
  RefSet& operator=(const RefSet&) = delete;

  Entry* find(std::uint32_t id) {
    for (RefSet* b = this; b; b = b->next)
      for (int i = 0; i < b->count; ++i)
        if (b->entries[i].library == id) return &b->entries[i];
    return nullptr;
  }
  bool add(Shared* x);
  bool scan(Shared* x);
  bool isClosable() const {
    for (const RefSet* b = this; b; b = b->next) {
      if (!b->root) return false;
      for (int i = 0; i < b->count; ++i)
        if (b->entries[i].inCycle && b->entries[i].remaining > 0) return false;
    }
    return true;
  }
  template <typename F>
  void eachInCycle(F f) {
    for (RefSet* b = this; b; b = b->next)
      for (int i = 0; i < b->count; ++i)
        if (b->entries[i].inCycle) f(b->entries[i].library);
  }
};

// Whether the library leads back to the root.
bool RefSet::add(Shared* x) {
  if (Entry* e = find(x->id)) {
    --e->remaining;
    return x->id == root || e->inCycle;
  }
  RefSet* block = this;
  while (block->count == 20) {
    if (!block->next) {
      block->next = new (std::nothrow) RefSet(root);
      if (!block->next) {
        for (RefSet* b = this; b; b = b->next) b->root = 0;
        return false;
      }
    }
    block = block->next;
  }
  Entry& e = block->entries[block->count++];
  e = Entry{x->id, x->refCount - 1, x->id == root};
  const bool leads = scan(x);
  if (!root) return false;
  if (Entry* again = find(x->id)) again->inCycle = leads || x->id == root;
  return leads || x->id == root;
}

// The Library variables among a library's global variables: each that is assigned and designates
// a document adds its shared object.
bool RefSet::scan(Shared* x) {
  if (!gHooks || !gHooks->variables || !x->document) return false;
  kelLibraryValue* vars[256];
  const int n = gHooks->variables(x->document, vars, 256);
  bool any = false;
  for (int i = 0; i < n && i < 256; ++i) {
    kelLibraryValue* v = vars[i];
    if (!v || v->classId != kelClassLibrary || !(v->flags & kelFlagAssigned) || !v->document) continue;
    Shared* s = sharedOf(v->owner);
    if (!s) continue;
    if (add(s)) any = true;
    if (!root) return false;
  }
  return any;
}

bool openCompleted(std::uint32_t document) {
  return document && gHooks && gHooks->openCompleted && gHooks->openCompleted(document);
}

// A variable lets go of a library that others still hold: when every remaining reference to
// every library on a cycle through it comes from inside the group, the group closes at once.
bool closeCycle(kelLibraryValue* variable) {
  Shared* l = sharedOf(variable->owner);
  if (!l || !openCompleted(variable->document) || l->closing) return true;
  variable->flags &= std::uint8_t(~kelFlagAssigned);
  RefSet set(l->id);
  set.add(l);
  const bool closable = set.isClosable();
  if (closable) {
    // Held once more and marked, so that nothing below deletes a member early.
    set.eachInCycle([](std::uint32_t id) {
      if (Shared* s = sharedOf(id)) ++s->refCount, s->closing = true;
    });
    set.eachInCycle([](std::uint32_t id) {
      Shared* s = sharedOf(id);
      if (s && openCompleted(s->document) && gHooks->closeEvent) gHooks->closeEvent(s->document);
    });
    set.eachInCycle([](std::uint32_t id) {
      Shared* s = sharedOf(id);
      if (!s || !s->document || !gHooks->variables) return;
      kelLibraryValue* vars[256];
      const int n = gHooks->variables(s->document, vars, 256);
      for (int i = 0; i < n && i < 256; ++i)
        if (vars[i] && vars[i]->classId == kelClassLibrary && (vars[i]->flags & kelFlagAssigned) && vars[i]->document)
          kelClear(vars[i]);
    });
    set.eachInCycle([](std::uint32_t id) {
      if (Shared* s = sharedOf(id))
        if (release(s) == 0) deleteShared(id);
    });
  }
  variable->flags = std::uint8_t((variable->flags & ~(kelFlagBlank | kelFlagError)) | kelFlagAssigned);
  return closable;
}

// Opening in a scope: the illegal scope is raised; a document with compile errors or one that
// did not open is logged and answers false.
bool openWithScope(Shared* s, const std::string& name, int scope) {
  if (scope != kelLibraryPrivateToForm && scope != kelLibraryGlobalToDesktop)
    kelParameterError("Library", "Method", "open", "scope", kEmptyReason, 0);
  s->scope = scope;
  if (!gHooks || !gHooks->open) {
    kelScriptError e{kMsgClass, kelErrNotAvailableYet};
    e.text = "open";
    kelRaise(e);
  }
  std::uint32_t document = 0;
  const int rc = gHooks->open(name.c_str(), scope, &document);
  if (rc == kCompileErrors) {
    keldb::kelWarnCode(kMsgClass, kCompileErrors);
    return false;
  }
  if (rc != 0 || !document) {
    // The loader's own reason, then that the library could not be opened.
    if (rc && rc != kCannotOpen) keldb::kelWarnCode(keldb::kelResultClass(rc), rc);
    warnCannotOpen(name);
    return false;
  }
  s->document = document;
  return true;
}

// The shared object of a name in a scope: the listed one, or a new one opened and listed.
Shared* openShared(const std::string& given, int scope) {
  // Names and paths that do not fit the longest name are refused, never cut.
  char full[kelLibraryNameMax + 1] = {};
  if (given.size() > kelLibraryNameMax ||
      (gHooks && gHooks->fullPath ? !gHooks->fullPath(given.c_str(), full, sizeof full)
                                  : (std::memcpy(full, given.c_str(), given.size() + 1), false)) ||
      std::strlen(full) > kelLibraryNameMax) {
    warnCannotOpen(given);
    return nullptr;
  }
  const std::string name(full);
  std::uint32_t* head = (scope == kelLibraryPrivateToForm || scope == kelLibraryGlobalToDesktop) && gHooks &&
                                gHooks->listHead
                            ? gHooks->listHead(scope)
                            : nullptr;
  if (head) {
    const std::string key = comparable(name);
    for (Shared* s = sharedOf(*head); s; s = sharedOf(s->next))
      if (ansiEqi(comparable(s->name).c_str(), key.c_str())) return s;
  }
  Shared* s = makeShared();
  s->name = name;
  const std::uint32_t id = s->id;
  bool opened = false;
  try {
    opened = openWithScope(s, name, scope);
  } catch (...) {
    deleteShared(id);
    throw;
  }
  if (!opened) {
    deleteShared(id);
    return nullptr;
  }
  if (!head) {
    // No list to keep it in: the document goes again.
    closeShared(s);
    deleteShared(id);
    warnCannotOpen(given);
    return nullptr;
  }
  append(s, head);
  return s;
}

void destructor(kelDatum* v, int flags) {
  clearLibrary(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
kelDatum* refuseCopy(kelDatum*, void*) { kelValueInternalError(34818, "library", __LINE__); }
int refuseProperty(kelDatum*, std::int32_t, kelDatum*) { kelValueInternalError(34818, "library", __LINE__); }
int classIdOf(kelDatum*) { return kelClassLibrary; }
int sizeOf(kelDatum*) { return kLibrarySize; }
int hasLinks(kelDatum*) { return 0; }
void getLinks(kelDatum*, std::uint32_t* x, std::uint32_t* y) {
  if (x) *x = 0;
  if (y) *y = 0;
}
void setLinks(kelDatum*, std::uint32_t, std::uint32_t) {}
const kelClassDescription kLibraryDesc{kelClassLibrary, "Library"};
const kelClassDescription* descOf(kelDatum*) { return &kLibraryDesc; }

int libraryDupSlot(kelDatum* source, kelDatum* destination);

const kelSlotTable kLibraryTable = [] {
  kelSlotTable t{};
  kelFillHandleClassSlots(t, {kelAsSlot(&descOf), kelAsSlot(&destructor), kelAsSlot(&clearLibrary), kelAsSlot(&sizeOf),
                              kelAsSlot(&refuseCopy), kelAsSlot(&classIdOf), kelAsSlot(&refuseProperty),
                              kelAsSlot(&hasLinks), kelAsSlot(&getLinks), kelAsSlot(&setLinks),
                              kelAsSlot(&kelLibraryDup)});
  // The class table's kel$dup.
  t.slot[kelSlotLibraryDup] = kelAsSlot(&libraryDupSlot);
  return t;
}();

// kel$dup into another Library value only; a value of another class is a mismatch.
int libraryDupSlot(kelDatum* source, kelDatum* destination) {
  if (!destination || destination->table.get() != &kLibraryTable) {
    kelScriptError e{kelMsgClass, 34835};
    e.classA = source->classId;
    e.classB = destination ? destination->classId : 0;
    kelRaise(e);
  }
  return kelLibraryDup(source, destination);
}

// Construction: fixed class, assigned, owns its storage; no library open.
void* construct(void* storage, std::uintptr_t) {
  kelInitHeader(static_cast<kelDatum*>(storage), &kLibraryTable, kelClassLibrary,
                kelFlagFixedClass | kelFlagAssigned | kelFlagOwnsStorage, kLibrarySize);
  return storage;
}
using Constructors = kelClassConstructors<&construct, kLibrarySize>;
struct Installer {
  Installer() { kelInstallLibraryClass(); }
} gInstaller;

int setLogical(kelDatum* r, bool b) {
  if (!r) return 1;
  kelRetype(r, kelClassLogical);
  kelAssignLong(r, b ? 1 : 0);
  return 1;
}

// open(name[, scope]): opens or shares the library in the scope (GlobalToDesktop unless given).
// A name or scope that does not convert leaves the result False.
int open(int n, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelLibraryValue* l = libraryOf(a[0]);
  setLogical(r, false);
  kelDatum* nameValue = n > 1 ? kelResolveOperand(a[1]) : nullptr;
  if (!nameValue || !kelIsAssigned(nameValue) || nameValue->classId != kelClassString) return 1;
  int scope = kelLibraryGlobalToDesktop;
  if (n > 2) {
    kelDatum* scopeValue = kelResolveOperand(a[2]);
    double d = 0;
    if (!scopeValue || !kelIsAssigned(scopeValue) || !kelNumericPayload(scopeValue, &d) || d < -32768 || d > 32767)
      return 1;
    scope = int(d);
  }
  Shared* s = openShared(kelTextOf(nameValue), scope);
  if (!s) return 1;
  share(s, l);
  return setLogical(r, true);
}

// close(): the document the value designates is let go; a value that designates none warns.
int close(int, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelLibraryValue* l = libraryOf(a[0]);
  if (!l->document) {
    keldb::kelWarnCode(kMsgClass, kNotDesignating);
    return setLogical(r, false);
  }
  const std::uint32_t document = l->document;
  clearLibrary(l);
  // Closed when no shared object keeps the document any more.
  return setLogical(r, kelLibraryReferences(document) == 0);
}

// isAssigned(): whether the value designates a library.
int isAssigned(int, kelDatum* const* a, kelDatum* r) { return setLogical(r, libraryOf(a[0])->document != 0); }

// The hook a method needs; without it the method is not available yet.
template <typename Hook>
Hook needHook(Hook hook, const char* method) {
  if (!gHooks || !hook) {
    kelScriptError e{kMsgClass, kelErrNotAvailableYet};
    e.text = method;
    kelRaise(e);
  }
  return hook;
}

// A document of the script's own (made or loaded, not shared by name): held by the variable
// alone, outside every scope list; it closes when the variable lets it go.
void holdOwn(kelLibraryValue* l, std::uint32_t document) {
  Shared* s = makeShared();
  s->document = document;
  share(s, l);
}

// create(): a new library document in design mode.
int create(int, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelLibraryValue* l = libraryOf(a[0]);
  clearLibrary(l);
  setLogical(r, false);
  std::uint32_t document = 0;
  const int rc = needHook(gHooks ? gHooks->create : nullptr, "create")(&document);
  if (rc || !document) {
    if (rc) keldb::kelWarnCode(keldb::kelResultClass(rc), rc);
    return 1;
  }
  holdOwn(l, document);
  return setLogical(r, true);
}

// load(name[, style[, x, y, w, h]]): the library of the name opened in design mode. The window
// arguments must convert to numbers; a library has no window of its own to place.
int load(int n, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelLibraryValue* l = libraryOf(a[0]);
  setLogical(r, false);
  char name[kelLibraryNameMax + 1] = {};
  kelDatum* nameValue = n > 1 ? kelResolveOperand(a[1]) : nullptr;
  if (!nameValue || !kelArgToString(nameValue, name, int(sizeof name))) return 1;
  for (int i = 2; i < n; ++i) {
    kelDatum* v = kelResolveOperand(a[i]);
    double d = 0;
    if (!v || !kelIsAssigned(v) || !kelNumericPayload(v, &d) || d < -2147483648.0 || d > 2147483647.0) return 1;
  }
  auto loader = needHook(gHooks ? gHooks->load : nullptr, "load");
  clearLibrary(l);
  std::uint32_t document = 0;
  const int rc = loader(name, &document);
  if (rc || !document) {
    if (rc && rc != kCannotOpen) keldb::kelWarnCode(keldb::kelResultClass(rc), rc);
    warnCannotOpen(name);
    return 1;
  }
  holdOwn(l, document);
  return setLogical(r, true);
}

// The document a method acts on; a value that designates none warns and answers null.
std::uint32_t designated(kelLibraryValue* l) {
  if (!l->document) keldb::kelWarnCode(kMsgClass, kNotDesignating);
  return l->document;
}

// save([name]): under its own name, or under the new one.
int save(int n, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelLibraryValue* l = libraryOf(a[0]);
  setLogical(r, false);
  char name[kelLibraryNameMax + 1] = {};
  if (n > 1) {
    kelDatum* v = kelResolveOperand(a[1]);
    if (!v || !kelArgToString(v, name, int(sizeof name))) return 1;
  }
  const std::uint32_t document = designated(l);
  if (!document) return 1;
  return setLogical(r, needHook(gHooks ? gHooks->save : nullptr, "save")(document, n > 1 ? name : nullptr));
}

int deliver(int, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelLibraryValue* l = libraryOf(a[0]);
  setLogical(r, false);
  const std::uint32_t document = designated(l);
  if (!document) return 1;
  const int rc = needHook(gHooks ? gHooks->deliver : nullptr, "deliver")(document);
  if (rc) keldb::kelWarnCode(keldb::kelResultClass(rc), rc);
  return setLogical(r, rc == 0);
}

int isDelivered(int, kelDatum* const* a, kelDatum* r) {
  kelLibraryValue* l = libraryOf(a[0]);
  return setLogical(r, l->document && gHooks && gHooks->isDelivered && gHooks->isDelivered(l->document));
}

// getFileName(): the document's file name; blank without a document or a name.
int getFileName(int, kelDatum* const* a, kelDatum* r) {
  kelLibraryValue* l = libraryOf(a[0]);
  char name[kelLibraryNameMax + 1] = {};
  if (!l->document || !gHooks || !gHooks->fileName || !gHooks->fileName(l->document, name, sizeof name)) name[0] = 0;
  if (!r) return 1;
  kelRetype(r, kelClassString);
  kelAssignString(r, name);
  return 1;
}

int unAssign(int, kelDatum* const* a, kelDatum*) {
  kelClearErrorStack();
  clearLibrary(libraryOf(a[0]));
  return 1;
}
int isFixedType(int, kelDatum* const*, kelDatum* r) { return setLogical(r, true); }
// DataType(): the class's name; a result that cannot hold a String is refused.
int dataType(int, kelDatum* const* a, kelDatum* r) {
  libraryOf(a[0]);
  if (!r) return 1;
  if (r->classId != kelClassString && r->classId != kelClassAnyType) {
    kelScriptError e{kMsgClass, 34837};
    kelRaise(e);
  }
  kelRetype(r, kelClassString);
  kelAssignString(r, kLibraryDesc.name);
  return 1;
}

// isCompileWithDebug() and setCompileWithDebug(yes): the document's compile-with-debug option;
// setting it needs a document, and a value that does not convert to Logical changes nothing.
int isCompileWithDebug(int, kelDatum* const* a, kelDatum* r) {
  kelLibraryValue* l = libraryOf(a[0]);
  return setLogical(r, l->document && gHooks && gHooks->compileWithDebug && gHooks->compileWithDebug(l->document));
}
int setCompileWithDebug(int n, kelDatum* const* a, kelDatum* r) {
  kelLibraryValue* l = libraryOf(a[0]);
  if (!l->document) {
    kelScriptError e{kMsgClass, kNotDesignating};
    kelRaise(e);
  }
  kelLogical on;
  kelInitLogical(&on);
  if (n > 1 && a[1] && kelAssign(&on, a[1], 4))
    needHook(gHooks ? gHooks->setCompileWithDebug : nullptr, "setCompileWithDebug")(l->document, on.value != 0);
  return setLogical(r, true);
}

constexpr std::uint8_t Lib = kelClassLibrary;
const kelRoutineBinding kBindings[] = {
    {Lib, 0, "create", create},
    {Lib, 1, "open", open},
    {Lib, 2, "open", open},
    {Lib, 3, "close", close},
    {Lib, 4, "load", load},
    {Lib, 5, "load", load},
    {Lib, 6, "load", load},
    {Lib, 7, "save", save},
    {Lib, 8, "save", save},
    {Lib, 9, "deliver", deliver},
    {Lib, 10, "isDelivered", isDelivered},
    {Lib, 19, "getFileName", getFileName},
    {Lib, 20, "unAssign", unAssign},
    {Lib, 21, "isFixedType", isFixedType},
    {Lib, 22, "DataType", dataType},
    {Lib, 23, "isAssigned", isAssigned},
    {Lib, 24, "isCompileWithDebug", isCompileWithDebug},
    {Lib, 25, "setCompileWithDebug", setCompileWithDebug},
};

}  // namespace krlibrary

void kelSetLibraryHooks(const kelLibraryHooks* hooks) { krlibrary::gHooks = hooks; }
const kelLibraryHooks* kelGetLibraryHooks() { return krlibrary::gHooks; }

std::uint32_t kelLibraryDocument(const kelDatum* v) {
  return v && v->classId == kelClassLibrary ? static_cast<const kelLibraryValue*>(v)->document : 0;
}

void kelInitLibrary(kelDatum* storage) { krlibrary::construct(storage, 0); }

int kelLibraryDup(kelDatum* source, kelDatum* destination) {
  kelLibraryValue* s = krlibrary::libraryOf(source);
  kelLibraryValue* d = krlibrary::libraryOf(destination);
  if (s == d) return 1;
  krlibrary::clearLibrary(d);
  d->openScope = s->openScope;
  if (krlibrary::Shared* owner = krlibrary::sharedOf(s->owner)) krlibrary::share(owner, d);
  return 1;
}

int kelLibraryListDocuments(const std::uint32_t* head, std::uint32_t* out, int room) {
  int n = 0;
  for (krlibrary::Shared* s = head ? krlibrary::sharedOf(*head) : nullptr; s; s = krlibrary::sharedOf(s->next)) {
    if (n < room && out) out[n] = s->document;
    ++n;
  }
  return n;
}

int kelLibraryReferences(std::uint32_t document) {
  if (!document) return 0;
  for (auto& [id, s] : krlibrary::gShared)
    if (s->document == document) return s->refCount;
  return 0;
}

void kelDetachLibraryList(std::uint32_t* head) {
  if (!head) return;
  for (auto& [id, s] : krlibrary::gShared)
    if (s->head == head) s->head = nullptr, s->prev = s->next = 0;
  *head = 0;
}

const kelRoutineBinding* kelLibraryBindings(int* count) {
  *count = int(sizeof krlibrary::kBindings / sizeof krlibrary::kBindings[0]);
  return krlibrary::kBindings;
}

void kelInstallLibraryClass() { krlibrary::Constructors::install(kelClassLibrary); }
