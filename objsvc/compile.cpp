// Compiling a document's method sources into one module: the passes over the object tree, the
// record of the last compile, the busy twirl, the catalog upkeep around a compile, and the
// binding of a module's compiled methods to the document's objects.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "internal.h"
#include "kelcomp/kelcomp.h"
#include "kelexec/module.h"
#include "kelrun/sys/compinfo.h"
#include "objsvc/objectinfo.h"
#include "deskproto/messages.h"

namespace objsvc {
namespace {
// Method ids that the passes treat apart: a calculated field has its own compile kind, and a Proc
// source is compiled once for its headers and once for its bodies.
constexpr std::uint32_t kCalcField = 24, kProc = 27;
constexpr std::uint32_t kRunCompileFailed = 0x40;
constexpr int kStopped = 12345;  // a pass stopped at a source with errors
constexpr UINT kSetStatus = WM_SETSTATUS;
constexpr int kSyntaxElsewhere = 35056, kCompileError = 33851;

// A section's id is 0x8000 plus its request kind, which is how sections() finds it. User methods
// lie above 32 without that bit. kDsvtNone is ruled out of both tests, so a slot without an id is
// neither.
bool isSection(std::uint32_t id) { return (id & 0x8000) != 0 && id != kDsvtNone; }
bool isUserId(std::uint32_t id) { return id > 32 && !(id & 0x8000) && id != kDsvtNone; }
bool hasText(const DStrio& s) { return s.source && *s.source; }

// The busy twirl: "Compiling " and a turning stroke in the document's status line.
struct Twirl {
  bool on = true;
  int position = 0;
  char text[40] = {};
  bool loaded = false;
} gTwirl;

void twirlSend(UIManager* document, const char* text) {
  HWND window = document ? document->window : nullptr;
  if (window) SendMessageA(window, kSetStatus, 1, reinterpret_cast<LPARAM>(text));
}

void twirlStep(UIManager* document) {
  if (!gTwirl.on) return;
  static const char kStrokes[] = "|/-\\";
  size_t n = std::strlen(gTwirl.text);
  // The text is loaded once and gets one extra character, which each step then overwrites with the
  // next stroke. A text of 10 characters has its stroke at index 10, and n is 11 from then on. At
  // most 31 loaded characters, the stroke and the closing zero fit the 40 bytes.
  if (!gTwirl.loaded) {
    loadString(3127, gTwirl.text, 32);
    n = std::strlen(gTwirl.text);
    gTwirl.text[n] = ' ';
    gTwirl.text[n + 1] = 0;
    gTwirl.loaded = true;
    ++n;
  }
  if (n) gTwirl.text[n - 1] = kStrokes[gTwirl.position];
  gTwirl.position = (gTwirl.position + 1) % 4;
  twirlSend(document, gTwirl.text);
}

void twirlEnd(UIManager* document) {
  if (gTwirl.on) twirlSend(document, "");
  gTwirl.position = 0;
}

// Every stored object of the document in walk order (the order the document file numbers them).
std::uint16_t gatherStored(UIObject* o, void* data) {
  if (o->modeBits & kUIMNotStored) return 0xFFFF;
  static_cast<std::vector<UIObject*>*>(data)->push_back(o);
  return 0;
}
// The position in this list, counted from 1, is the object's number in a module. directoryOf
// writes these numbers, while dsvtBindModule, dsvtDescribeCode and dsvtModuleNumber read them
// back, so a change in the walk order or in what is collected breaks the match with existing
// modules.
std::vector<UIObject*> storedObjects(UIObject* document) {
  std::vector<UIObject*> out;
  if (document) UIOenumerate(document, gatherStored, &out, 0, 1);
  return out;
}

// Runs a callback over every source slot of every object of the document.
template <typename F>
int eachSlot(UIObject* document, F&& f) {
  // The first nonzero result of the callback ends the walk and is returned; callbacks that must
  // see each slot return 0.
  for (UIObject* o : storedObjects(document))
    if (DStable* t = o->sources)
      for (std::uint32_t i = 0; i < t->count; ++i)
        if (int r = f(o, t->slots[i])) return r;
  return 0;
}

std::uint32_t ticks() { return GetTickCount(); }

// How a failure names its place: the object by its name, the method as its source slot or the
// catalog names it.
std::string methodNameOf(UIObject* o, const DStrio* slot, std::uint32_t id) {
  // The slot's own name comes first, then the catalog's name for the id, then the table of
  // built-in names, so a user method is named even without its source.
  if (slot && slot->name && *slot->name) return slot->name;
  const char* name = DsvtNameForMethodId(DsvtCatalogOf(o), id);
  if (name && *name) return name;
  if (id < std::uint32_t(kDsvtBuiltIns) && builtinNames()[id]) return builtinNames()[id];
  return id == kProc ? "Proc" : "";
}
DsvtLibraryNameService gLibraryName = nullptr;

// A library is named by its own name (its file's), not by the default name of its document.
std::string placeOf(UIObject* o, const std::string& method) {
  char name[80] = {};
  if (o) UIOgetName(o, name);
  UIManager* document = o ? UIOmanager(o) : nullptr;
  if (gLibraryName && document && static_cast<UIObject*>(document) == o) {
    char own[80] = {};
    if (gLibraryName(document, own, int(sizeof own)) && own[0]) std::snprintf(name, sizeof name, "%s", own);
  }
  return "Object '" + std::string(name) + "', method '" + method + "'";
}

DsvtFieldReferenceService gFieldReference = nullptr;

// One compile of a document.
struct Run {
  UIManager* document;
  DsvtDocumentInfo* info;
  kelParser* parser = nullptr;
  kelCompileDocument unit;
  std::vector<UIObject*> objects;
  std::map<UIObject*, kelSymbolHandle*> self;
  // The key is the slot's address, so the source tables must not move their slots between
  // prototypes() and methods().
  std::map<const DStrio*, kelSymbolHandle*> header;  // the header pass's symbol of each source
  // Once set it stays set for the whole run. The passes report source errors through this flag,
  // not through their final return code.
  bool errors = false;
  bool warningsCount = true;
  // A compile that only finds where the routines and their lines lie (of a module read from its
  // file): the objects, their tables and the catalog stay as they are.
  bool placesOnly = false;
  kelCompilerTimeInfo* times;

  kelSymbolHandle* selfOf(UIObject* o) {
    auto it = self.find(o);
    return it == self.end() ? nullptr : it->second;
  }
  // The request's messages decide whether the pass goes on.
  bool failed(const DSTerrors* list) {
    // The flag is returned rather than the state of this one list, so after a first error each
    // later check fails too. Warnings count as errors here while warningsCount is set.
    if (list && (list->ctErrors() || (warningsCount && list->ctWarnings()))) errors = true;
    return errors;
  }
  int compile(UIObject* o, DStrio& slot, int kind, kelContext& c) {
    // The compiler's messages go into the slot's own list, so a slot without one cannot be
    // compiled. dsvtCleanupDVTS or resetErrors must have run before the passes.
    if (!slot.messages) return kUIRefused;
    c.kind = kind;
    c.document = &unit;
    c.source = slot.source;
    c.methodId = std::int32_t(slot.id);
    c.builtIn = isUserId(slot.id) ? 0 : 1;
    c.self = selfOf(o);
    c.messages = slot.messages;
    c.debug = 0;
    auto it = header.find(&slot);
    // A body is tied to the symbol its header produced in prototypes(), so that calls compiled
    // against the header and the body meet in one routine.
    if (kind == kelRequestMethodBody && it != header.end()) c.methodSymbol = it->second;
    const int rc = parser->compile(c);
    if (rc) return rc;
    return failed(slot.messages) ? kStopped : 0;
  }
  // Enters a compiled routine in the object's compiled-method table.
  int enter(UIObject* o, std::uint32_t id, kelContext& c) {
    if (placesOnly) {
      note(o, id, c);
      return 0;
    }
    DsvtHandler h{};
    h.kind = kHandlerNone;  // an entry point only once the module is bound
    h.method.nativeEntry = c.entryOffset;
    // The new handler has no usable entry point yet; dsvtBindModule puts the real one in. Until
    // then nativeEntry carries the offset that directoryOf passes on to the writer.
    if (int rc = dsvtAddCompiled(o, id, h)) {
      // A second compile of the same id replaces the entry.
      DVtrio* e = o->methods ? o->methods->find(id) : nullptr;
      if (!e) return rc;
      e->entry = h;
    }
    DVtrio* e = o->methods->find(id);
    e->result1 = c.codeStart;
    e->result2 = c.codeSize;
    note(o, id, c);
    // The entry owns its aggregator information and its line table. Both are replaced here,
    // because a second compile of the same id may have left older ones.
    delete static_cast<AggregatorInfo*>(e->parameters);
    e->parameters = c.aggregators.release();
    std::free(e->lineTable);
    e->lineTable = nullptr;
    if (c.debugLines) {
      // The first word holds the number of lines and the copy takes two words more: a count of 5
      // copies 7 words, 28 bytes. If the allocation fails the routine simply has no line table and
      // the compile goes on.
      const std::size_t bytes = sizeof(std::uint32_t) * (std::size_t(c.debugLines[0]) + 2);
      e->lineTable = static_cast<std::uint32_t*>(std::malloc(bytes));
      if (e->lineTable) std::memcpy(e->lineTable, c.debugLines, bytes);
    }
    return 0;
  }
  // Where the routine lies and where its statements start.
  void note(UIObject* o, std::uint32_t id, const kelContext& c) {
    DsvtDocumentInfo::Routine r;
    // The object is kept as a handle, not as a pointer, and looked up again when a code address is
    // described.
    r.object = UIOhandle(o);
    r.id = id;
    r.start = c.codeStart;
    r.size = c.codeSize;
    for (const kelContext::LineMark& m : c.lines) r.lines.emplace_back(m.code, m.line);
    info->routines.push_back(std::move(r));
  }
  void count(const DStrio& slot) {
    ++times->MethodCount;
    times->SourceSize += std::uint32_t(std::strlen(slot.source));
  }

  // 1. Counting.
  int counting(bool* empty) {
    std::uint32_t slots = 0;
    for (UIObject* o : objects)
      if (o->sources) slots += o->sources->count;
    *empty = slots == 0;
    // A document without a single source slot compiles to nothing: its objects are cleaned of
    // method data here and passes() skips all the later steps.
    if (*empty)
      for (UIObject* o : objects) dsvtRemove(o);
    return 0;
  }
  // 2. Declarations: the object words of the document, then every object, from the document
  // inwards.
  int declarations() {
    static const char* const kWords[] = {"CONTAINER", "ACTIVE", "LASTMOUSECLICKED",
                                         "SUBJECT",   "LASTMOUSERIGHTCLICKED", "SELF"};
    // All six words are declared with the document itself as their object and with no methods,
    // before any object of the document is declared.
    for (const char* word : kWords) {
      kelContext c;
      c.kind = kelRequestObject;
      c.document = &unit;
      UIObjectInfo info;
      info.setUIObject(document, document);
      info.setConstName(word);
      c.objectPath = info.path();
      c.objectClassName = word;
      c.objectMethodCount = 0;
      if (const int rc = parser->compile(c)) return rc;
    }
    for (UIObject* o : objects) {
      if (!o->sources && o == static_cast<UIObject*>(document) && !placesOnly)
        o->sources = new (std::nothrow) DStable();
      kelContext c;
      c.kind = kelRequestObject;
      c.document = &unit;
      UIObjectInfo info;
      info.setUIObject(o, document);
      c.objectPath = info.path();
      c.objectClassName = "UIOBJECT";
      c.objectMethodCount = o->sources ? std::int32_t(o->sources->count) : 0;
      const ObjFormsEngine* engine = objsvc::formsEngine();
      c.objectOleControl = engine && engine->isOleControl ? engine->isOleControl(o) : 0;
      if (const int rc = parser->compile(c)) return rc;
      // The symbol kept here becomes the self of each source compiled for this object, so
      // declarations() has to run before the other passes.
      self[o] = c.self;
      if (o->sources && !placesOnly) o->sources->scopeToken = std::uint32_t(self.size());
    }
    return 0;
  }
  // 3. The sections Const, Type, Uses and Var.
  int sections() {
    static const int kKinds[4] = {kelRequestConst, kelRequestType, kelRequestUses, kelRequestVar};
    std::uint32_t* slotTimes[4] = {&times->Constants, &times->Types, &times->Imports, &times->Vars};
    // One kind is finished for all objects before the next begins. A Type section can therefore
    // rely on the Const sections of objects that come later in the walk, and a Var section on all
    // types.
    for (int k = 0; k < 4; ++k) {
      twirlStep(document);
      const std::uint32_t started = ticks();
      for (UIObject* o : objects) {
        DStrio* slot = o->sources ? o->sources->find(0x8000u + std::uint32_t(kKinds[k])) : nullptr;
        if (!slot || !hasText(*slot)) continue;
        count(*slot);
        kelContext c;
        if (const int rc = compile(o, *slot, kKinds[k], c)) return rc;
        // A section yields a routine only if it produced code; an entry offset of 0 means there is
        // nothing to enter.
        if (c.entryOffset)
          if (const int rc = enter(o, slot->id, c)) return rc;
      }
      *slotTimes[k] = ticks() - started;
    }
    return 0;
  }
  // 4. Prototypes: the procedures first, then every method's header.
  int prototypes() {
    twirlStep(document);
    for (UIObject* o : objects) {
      DStrio* slot = o->sources ? o->sources->find(kProc) : nullptr;
      if (!slot || !hasText(*slot)) continue;
      kelContext c;
      if (const int rc = compile(o, *slot, kelRequestHeaders, c)) return rc;
      header[slot] = c.methodSymbol;
      delete[] c.prototype;
    }
    DsvtCatalog* catalog = info->catalog;
    for (UIObject* o : objects) {
      DStable* t = o->sources;
      for (std::uint32_t i = 0; t && i < t->count; ++i) {
        DStrio& slot = t->slots[i];
        if (slot.id == kProc || slot.id == kDsvtNone || isSection(slot.id) || !hasText(slot)) continue;
        if (slot.id == kCalcField) {
          // A calculated field gets no header. Outside a places-only run the table may renumber it
          // in the catalog instead.
          if (!placesOnly) t->renumber(slot.id, catalog);
          continue;
        }
        kelContext c;
        if (const int rc = compile(o, slot, kelRequestHeaders, c)) {
          delete[] c.prototype;
          return rc;
        }
        header[&slot] = c.methodSymbol;
        if (placesOnly) {
          delete[] c.prototype;
          continue;
        }
        slot.prototypeToken = std::uint32_t(header.size());
        // The name declared in the source wins over the name stored with the slot. If they differ
        // by more than case, the slot is renamed in the table and the catalog, so that later
        // lookups by name find what the source says.
        if (c.prototype && isUserId(slot.id)) {
          char declared[160];
          dsvtUnMangleName(c.prototype, declared);
          if (declared[0] && (!slot.name || compareNoCase(declared, slot.name) != 0))
            if (const int rc = t->rename(slot.id, declared, catalog)) {
              delete[] c.prototype;
              return rc;
            }
        }
        delete[] c.prototype;
      }
    }
    return 0;
  }
  // 5. Procedures.
  int procedures() {
    twirlStep(document);
    for (UIObject* o : objects) {
      DStrio* slot = o->sources ? o->sources->find(kProc) : nullptr;
      if (!slot || !hasText(*slot)) continue;
      count(*slot);
      kelContext c;
      // This is the second compile of the same Proc text. By now the headers of all objects are
      // known, so a procedure can call one that is declared further on or in another object.
      if (const int rc = compile(o, *slot, kelRequestProcBody, c)) return rc;
      if (const int rc = enter(o, kProc, c)) return rc;
    }
    return 0;
  }
  // 6. Method bodies; a calculated field as its own kind.
  int methods() {
    for (UIObject* o : objects) {
      DStable* t = o->sources;
      for (std::uint32_t i = 0; t && i < t->count; ++i) {
        DStrio& slot = t->slots[i];
        if (slot.id == kProc || slot.id == kDsvtNone || isSection(slot.id) || !hasText(slot)) continue;
        twirlStep(document);
        count(slot);
        kelContext c;
        const int kind = slot.id == kCalcField ? kelRequestCalcField : kelRequestMethodBody;
        if (const int rc = compile(o, slot, kind, c)) return rc;
        if (const int rc = enter(o, slot.id, c)) return rc;
      }
    }
    return 0;
  }
  // 7. The summary of the messages.
  void summary(std::uint32_t started) {
    twirlStep(document);
    times->zTotal = ticks() - started;
    bool haveError = false;
    // The totals cover all slots, but only one message is reported. A warning may be replaced by
    // one from a later slot; the first slot whose last message is an error settles it. With a
    // warning, an error and another error in three slots, the second slot is reported.
    eachSlot(document, [&](UIObject* o, DStrio& slot) {
      const DSTerrors* list = slot.messages;
      if (!list) return 0;
      times->Warnings += list->ctWarnings();
      times->Errors += list->ctErrors();
      if (haveError) return 0;
      const char* text = nullptr;
      int line = 0, column = 0, warning = 0;
      if (list->GetLastError(&text, &line, &column, &warning) != 0) return 0;
      times->ErrorLine = std::uint32_t(line);
      times->ErrorColumn = std::uint32_t(column);
      times->ErrorIsError = warning ? 0 : 1;
      std::snprintf(times->ErrorMessage, sizeof times->ErrorMessage, "%s", text ? text : "");
      haveError = !warning;
      if (haveError && !placesOnly)
        info->compileError = placeOf(o, methodNameOf(o, &slot, slot.id)) + ", line " + std::to_string(line) +
                             ", column " + std::to_string(column) + ": " + (text ? text : "");
      return 0;
    });
  }

  // Each pass builds on the symbols of the one before, so it starts only if nothing has failed so
  // far. The summary still runs after a failed pass, since that is when its message is wanted, and
  // is left out only when counting failed or found no sources.
  int passes() {
    const std::uint32_t started = ticks();
    twirlStep(document);
    std::uint32_t at = ticks();
    bool empty = false;
    int rc = counting(&empty);
    times->BuildNodes = ticks() - at;
    if (!rc && !empty) {
      at = ticks();
      rc = declarations();
      times->SymbolTable = ticks() - at;
      if (!rc && !errors) rc = sections();
      if (!rc && !errors) {
        at = ticks();
        rc = prototypes();
        times->ForwardDecls = ticks() - at;
      }
      if (!rc && !errors) {
        at = ticks();
        rc = procedures();
        times->Procs = ticks() - at;
      }
      if (!rc && !errors) {
        at = ticks();
        rc = methods();
        times->Methods = ticks() - at;
      }
      summary(started);
    }
    twirlEnd(document);
    // A stop caused by errors in a source is not a failure of the compiler, so it becomes 0.
    // Callers have to test errors as well as the return code.
    return rc == kStopped ? 0 : rc;
  }
};

// The module's directory: each object's compiled routines under its number.
std::vector<kelexec::kelModuleObject> directoryOf(const std::vector<UIObject*>& objects) {
  std::vector<kelexec::kelModuleObject> out;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Objects without compiled methods are left out but still use up their number: if only the
    // first and third of three objects have methods, the directory holds 1 and 3.
    const DVtable* t = objects[i]->methods;
    if (!t || !t->count) continue;
    kelexec::kelModuleObject o;
    o.number = std::uint16_t(i + 1);
    for (std::uint32_t k = 0; k < t->count; ++k) {
      const DVtrio& e = t->entries[k];
      if (e.id == kDsvtNone) continue;
      kelexec::kelModuleMethod m;
      m.id = e.id;
      m.entry = e.entry.method.nativeEntry;
      if (const auto* a = static_cast<const AggregatorInfo*>(e.parameters)) {
        m.hasAttached = true;
        m.attachedKind = kelexec::kAttachedCalcField;
        m.attached = a->SaveMe();
      }
      o.methods.push_back(std::move(m));
    }
    out.push_back(std::move(o));
  }
  return out;
}

// Every compiled method loses its entry point (the module that held it is gone).
void dropEntries(UIObject* document) {
  // The tables and their ids stay; only the handlers are switched off, so no call can enter code
  // that is about to be released.
  for (UIObject* o : storedObjects(document))
    if (DVtable* t = o->methods)
      for (std::uint32_t i = 0; i < t->count; ++i) t->entries[i].entry.kind = kHandlerNone;
}

// The routines of a module read from its file, found by compiling the document's sources once
// more into a writer that is then dropped (the same sources give the same code).
void findPlaces(UIManager* document, DsvtDocumentInfo* info) {
  static bool busy = false;
  // A call that arrives while a search is running returns at once, since both would use the same
  // list of routines.
  if (busy || !dsvtHasAnyKel(document)) return;
  busy = true;
  kelexec::kelDLLComp* writer = nullptr;
  if (kelexec::NewKelDLLComp(1, 0, 1, &writer) == 0 && writer) {
    kelCompilerTimeInfo scratch{};
    const bool twirl = gTwirl.on;
    gTwirl.on = false;
    {
      // The inner block ends the parser's life before the writer it was built on is released.
      kelParser parser(writer);
      Run run{document, info};
      run.placesOnly = true;
      run.times = &scratch;
      // The sources are compiled only to locate their routines, so a warning must not cut the run
      // short. The scratch times likewise leave the figures of the last real compile alone.
      run.warningsCount = false;
      run.parser = &parser;
      run.unit.owner = document;
      run.unit.fieldReference = gFieldReference;
      run.objects = storedObjects(document);
      // The requests need message lists; a module read from its file left none.
      for (UIObject* o : run.objects)
        if (o->sources) o->sources->resetErrors();
      // A partial list would give wrong places. An empty one makes dsvtDescribeCode fall back on
      // the entry points of the bound methods.
      if (run.passes() != 0 || run.errors) info->routines.clear();
      parser.kelFinish();
    }
    gTwirl.on = twirl;
    writer->release();
  }
  busy = false;
}

int bindCompiled(UIManager* document, kelexec::kelDLLComp* writer, const std::vector<UIObject*>& objects) {
  writer->setObjects(directoryOf(objects));
  if (const int rc = writer->build()) return rc;
  // The routines this compile found stay the bound module's.
  DsvtDocumentInfo* info = DsvtDocumentOf(document);
  // dsvtBindModule clears info->routines, so the list is moved aside for the call and put back
  // afterwards, whatever the result.
  std::vector<DsvtDocumentInfo::Routine> routines = std::move(info->routines);
  const int rc = dsvtBindModule(document, writer, 0, 0);
  info->routines = std::move(routines);
  return rc;
}
}  // namespace

// Runs the module's initialiser or finaliser for the document (its one argument).
void runModuleRoutine(const kelexec::kelCompiledMethod& routine, std::uint32_t document) {
  const std::uint32_t self[] = {document};
  kelexec::kelSavedEnv saved{};
  // The executor's environment is saved around the call because a module can be bound or released
  // while other compiled code is running.
  kelexec::kelSaveEnv(&saved);
  kelexec::kelCallMethodGuarded(&routine, 0, self, 1);
  kelexec::kelRestoreEnv(&saved);
}

void releaseBound(DsvtDocumentInfo& d, UIManager* document) {
  // The module's data values are released by its finaliser before the data block goes with the
  // environment.
  if (document && d.bound && d.bound->finaliser.entry && d.bound->dataBase)
    runModuleRoutine(d.bound->finaliser, UIOhandle(document));
  delete d.bound;
  d.bound = nullptr;
  kelexec::kelDeleteEnvironment(d.environment);
  d.environment = nullptr;
}
}  // namespace objsvc

using namespace objsvc;

kelCompilerTimeInfo* getCompileTimes() { return kelCompileTimes(); }

// Returns the previous setting, so a caller can switch the twirl off for a while and then restore
// it.
int CompSetTwirl(int on) {
  const int old = gTwirl.on ? 1 : 0;
  gTwirl.on = on != 0;
  return old;
}

int bGetDebugOption(UIManager*) { return 0; }

int bKelDebugMode(UIManager*) {
  APInfo* app = AppGetInfo();
  return app && (app->traceOptions & 0x8) ? 1 : 0;
}

int bCareAboutWarnings(UIManager* document) {
  DsvtDocumentInfo* d = document ? DsvtDocumentOf(document) : nullptr;
  return d && d->designInfo && (d->designInfo->compileOptions & 1) ? 1 : 0;
}

int dsvtCompileErrors(UIManager* document) {
  APInfo* app = AppGetInfo();
  if (!document || !app) return 0;
  OpenErrorStack(app);
  // The method and line that did not compile lie under the report (its ">>" entry).
  dsvtLogCompileError(document, 1);
  LogErrorStack(app, kSyntaxElsewhere, 1);
  return int(CloseErrorStack(app));
}

int dsvtPostErrorReport(UIManager*) { return 0; }

// The pointer leads into the document's own record and holds only until the next compile clears
// that text. Null means no error is recorded.
const char* dsvtCompileErrorText(UIManager* document) {
  DsvtDocumentInfo* d = document ? DsvtDocumentOf(document) : nullptr;
  return d && !d->compileError.empty() ? d->compileError.c_str() : nullptr;
}

bool dsvtLogCompileError(UIManager* document, int severity) {
  const char* text = dsvtCompileErrorText(document);
  APInfo* app = AppGetInfo();
  if (!text || !app) return false;
  LogErrorStackString(app, kCompileError, severity, text);
  return true;
}

// Names the object, method and, if known, the line for an address in compiled code. The routine
// list of the last compile is used if there is one; otherwise the sources are compiled again to
// rebuild it, so the first call on a loaded module can take as long as a compile.
bool dsvtDescribeCode(std::uint32_t cell, char* out, int size) {
  if (!out || size <= 0) return false;
  out[0] = 0;
  UIManager* document = nullptr;
  DsvtDocumentInfo* d = documentHoldingCode(cell, &document);
  if (!d) return false;
  const std::uint32_t offset = cell - d->bound->codeBase;
  if (d->routines.empty()) findPlaces(document, d);
  UIObject* object = nullptr;
  std::uint32_t id = kDsvtNone, line = 0;
  if (!d->routines.empty()) {
    // A cell in no routine of the document's (the module's initialiser or finaliser) has no place.
    for (const DsvtDocumentInfo::Routine& r : d->routines) {
      // The range excludes its end: a routine with start 100 and size 40 covers offsets 100 to
      // 139. Subtracting after the first test avoids an overflow that start plus size could have.
      if (offset < r.start || offset - r.start >= r.size) continue;
      object = UIOfromHandle(r.object);
      id = r.id;
      for (const auto& [code, at] : r.lines)
        if (code <= offset) line = at;
      break;
    }
  } else {
    // Without sources: the method whose entry lies last at or before the cell, short of the
    // initialiser and finaliser, which the module holds after its methods.
    const kelexec::kelBoundModule& b = *d->bound;
    for (const kelexec::kelCompiledMethod* routine : {&b.initialiser, &b.finaliser})
      if (routine->entry && cell >= routine->nativeEntry) return false;
    const std::vector<UIObject*> objects = storedObjects(document);
    std::uint32_t best = 0;
    for (const kelexec::kelBoundMethod& m : b.methods) {
      const std::uint32_t entry = m.method.nativeEntry;
      // Keeps the highest entry that does not pass the cell: with entries at 100, 160 and 240,
      // cell 200 belongs to the one at 160. These are full addresses, unlike the offsets compared
      // above.
      if (entry > cell || entry < best || m.object == 0 || m.object > objects.size()) continue;
      best = entry;
      object = objects[m.object - 1];
      id = m.id;
    }
  }
  if (!object) return false;
  std::string text = placeOf(object, methodNameOf(object, object->sources ? object->sources->find(id) : nullptr, id));
  if (line) text += ", line " + std::to_string(line);
  std::snprintf(out, std::size_t(size), "%s", text.c_str());
  return true;
}

std::uint16_t dsvtResetErrorsAndDVT(UIObject* o, void*) {
  if (o->methods) {
    deleteDVT(o->methods);
    o->methods = nullptr;
  }
  if (o->sources) o->sources->resetErrors();
  return 0;
}

int dsvtCleanupDVTS(UIManager* document) {
  if (!document) return 0;
  return UIOenumerate(document, dsvtResetErrorsAndDVT, nullptr, 0, 1);
}

int dsvtScrubAllButCalc(UIManager* document) {
  if (!document) return 0;
  if (DsvtDocumentInfo* d = DsvtDocumentOf(document)) d->state |= kDocNeedsCompile;
  for (UIObject* o : storedObjects(document)) {
    if (o->methods) deleteDVT(o->methods), o->methods = nullptr;
    DStable* t = o->sources;
    // The index moves on only past a slot that is kept, because after a removal the next slot
    // stands at the same index.
    for (std::uint32_t i = 0; t && i < t->count;) {
      if (t->slots[i].id != kCalcField)
        t->removeSlot(i);
      else
        ++i;
    }
  }
  return 0;
}

int dsvtRebuildDictionary(UIManager* document) {
  DsvtDocumentInfo* d = document ? DsvtDocumentOf(document) : nullptr;
  if (!d) return 0;
  // The new catalog is made before the old one is deleted, so running out of memory here leaves
  // the document with the catalog it had. Afterwards named slots get fresh ids, and user methods
  // without a name lose theirs.
  DsvtCatalog* fresh = DsvtNewCatalog();
  if (!fresh) return kUIOutOfMemory;
  DsvtDeleteCatalog(d->catalog);
  d->catalog = fresh;
  return eachSlot(document, [&](UIObject*, DStrio& slot) {
    if (slot.name && *slot.name) return fresh->rebuildId(slot.name, &slot.id) ? 0 : kUIOutOfMemory;
    if (isUserId(slot.id)) slot.id = kDsvtNone;
    return 0;
  });
}

// Only user methods are touched, as the ids of built-in ones are fixed. Names are looked up before
// they are added, so methods of the same name in several objects share one id.
int dsvtRebuildIndexes(UIManager* document, DsvtCatalog* catalog) {
  if (!document || !catalog) return 0;
  return eachSlot(document, [&](UIObject*, DStrio& slot) {
    if (!isUserId(slot.id)) return 0;
    if (!slot.name || !*slot.name) {
      slot.id = kDsvtNone;
      return 0;
    }
    std::uint32_t id = catalog->methodIdOf(slot.name);
    if (id == kDsvtNone && !catalog->addName(slot.name, &id, false)) return kUIOutOfMemory;
    slot.id = id;
    return 0;
  });
}

// Returns 1 only if all user methods already agreed with the catalog. A slot whose name the
// catalog knows under another id is corrected on the way, but the result is still 0, so a second
// call may return 1.
int dsvtSanityCheck(UIManager* document, DsvtCatalog* catalog) {
  if (!document || !catalog) return 0;
  bool agree = true;
  eachSlot(document, [&](UIObject*, DStrio& slot) {
    if (!isUserId(slot.id)) return 0;
    if (!slot.name || !*slot.name) {
      agree = false;
      return 0;
    }
    const std::uint32_t id = catalog->methodIdOf(slot.name);
    if (id != slot.id) {
      if (id != kDsvtNone) slot.id = id;
      agree = false;
    }
    return 0;
  });
  return agree ? 1 : 0;
}

int dsvtShowDictionary(UIManager* document) {
  return eachSlot(document, [](UIObject*, DStrio&) { return 0; });
}

// Takes ids from the catalog by name without adding anything: a name the catalog does not hold
// leaves its slot as it was.
int dsvtRemapIndexes(UIManager* document) {
  DsvtCatalog* catalog = DsvtCatalogOf(document);
  if (!catalog) return 0;
  return eachSlot(document, [&](UIObject*, DStrio& slot) {
    if (isUserId(slot.id) && slot.name) {
      const int at = catalog->indexOf(slot.name);
      if (at >= 0) slot.id = catalog->ids[at];
    }
    return 0;
  });
}

namespace {
std::uint16_t stopAtSource(UIObject* o, void*) { return o->sources && o->sources->count ? 1 : 0; }
}  // namespace

// The callback's 1 ends the walk at the first object that has a source slot. An empty source
// table, such as declarations() may create for the document, does not count.
int dsvtHasAnyKel(UIObject* container) {
  return container && UIOenumerate(container, stopAtSource, nullptr, 0, 1) != 0 ? 1 : 0;
}

int dsvtHasFormKel(UIObject* o) {
  UIManager* m = o ? UIOmanager(o) : nullptr;
  return m ? dsvtHasAnyKel(m) : 0;
}

// Gives the number under which a module's directory lists the object, counted from 1; 0 means it
// has no document or is not stored.
std::uint32_t dsvtModuleNumber(UIObject* o) {
  UIManager* m = o ? UIOmanager(o) : nullptr;
  if (!m) return 0;
  const std::vector<UIObject*> all = storedObjects(m);
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == o) return std::uint32_t(i + 1);
  return 0;
}

void dsvtSetFieldReferenceService(DsvtFieldReferenceService service) { gFieldReference = service; }
void dsvtSetLibraryNameService(DsvtLibraryNameService service) { gLibraryName = service; }

// Compiles the document if it is marked as needing it and binds the result. A source with errors
// can still give a return value of 0, so callers must also look at errorsFound. The writer in
// holder is reused or created; with releaseWriter set it is released and holder nulled once the
// compile is done or found unnecessary, otherwise it stays with the caller.
int dsvtCompile(UIManager* document, int doNotKeep, int* errorsFound, int releaseWriter,
                kelexec::kelDLLComp** holder) {
  kelCompilerTimeInfo* times = getCompileTimes();
  std::memset(times, 0, sizeof *times);
  if (errorsFound) *errorsFound = 0;
  DsvtDocumentInfo* info = document ? DsvtDocumentOf(document) : nullptr;
  if (!info || !holder) return kUIRefused;
  if (!info->designInfo || info->designInfo->flags == 0) return 0;
  const bool debug = bGetDebugOption(document) != 0;
  std::uint32_t& options = info->designInfo->compileOptions;
  options = debug ? options | 0x4 : options & ~0x4u;
  if (debug) doNotKeep = 0;
  if (!*holder)
    if (const int rc = kelexec::NewKelDLLComp(1, 0, 1, holder)) return rc;
  kelexec::kelDLLComp* writer = *holder;
  auto finishWriter = [&] {
    if (releaseWriter && *holder) {
      (*holder)->release();
      *holder = nullptr;
    }
  };
  // Not built: the window manager's cached object (nothing keeps one in this edition).
  if (!(info->state & kDocNeedsCompile)) {
    finishWriter();
    return 0;
  }
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  if (!wait) {
    finishWriter();
    return kUIRefused;
  }
  HCURSOR previous = SetCursor(wait);
  info->routines.clear();
  info->compileError.clear();
  DsvtCatalog* old = info->catalog;
  info->catalog = DsvtNewCatalog();
  // Unbinding comes before the cleanup: it runs the old module's finaliser and switches off the
  // handlers in the method tables that the cleanup then deletes.
  dsvtUnbindModule(document);
  int rc = info->catalog ? dsvtCleanupDVTS(document) : kUIOutOfMemory;
  // The methods take their ids in the new catalog before they are compiled, so that the
  // compiled entries and the sources agree on them (the catalog numbers names in object order,
  // which need not be the order they were named in).
  if (!rc) rc = dsvtRebuildIndexes(document, info->catalog);
  Run run{document, info};
  run.times = times;
  // The test is against zero: with the low bit of compileOptions set, warnings alone no longer
  // stop the passes.
  run.warningsCount = bCareAboutWarnings(document) == 0;
  std::unique_ptr<kelParser> parser;
  if (!rc) {
    kelexec::ResetMethodCache();
    parser = std::make_unique<kelParser>(writer);
    run.parser = parser.get();
    run.unit.owner = document;
    run.unit.fieldReference = gFieldReference;
    run.objects = storedObjects(document);
    rc = run.passes();
    // The parser is finished even after a failed pass. The first failure is the one kept, and the
    // parser's run error counts only when no source was at fault.
    const int finished = parser->kelFinish();
    if (!rc) rc = finished;
    if (!rc && parser->runError() && !run.errors) rc = parser->runError();
  }
  const bool failed = run.errors || rc != 0;
  if (failed) {
    info->formInit = info->formCleanup = 0;
    for (UIObject* o : storedObjects(document))
      if (o->methods) deleteDVT(o->methods), o->methods = nullptr;
  } else if (parser) {
    if (!doNotKeep) {
      times->CodeSize = writer->codeSize();
      times->DataSize = writer->dataSize();
      times->SymbolSize = writer->symbolEnd();
    }
    info->formInit = writer->module.initialiser;
    info->formCleanup = writer->module.finaliser;
  }
  // The parser was built on the writer and has to be gone before the writer is built into a module
  // or released.
  parser.reset();
  if (!failed) {
    writer->setCompiledWithErrors(false);
    // The objects are the very list the passes used, so the numbers in the directory fit the
    // methods just compiled.
    rc = bindCompiled(document, writer, run.objects);
  }
  DsvtDeleteCatalog(old);
  // A failed bind is treated like a failed compile: the catalog is rebuilt from the slot names and
  // the document stays marked, so the next call tries again.
  if (failed || rc) {
    dsvtRebuildDictionary(document);
    info->state |= kDocNeedsCompile;
    info->runFlags |= kRunCompileFailed;
  } else {
    info->runFlags &= ~kRunCompileFailed;
    info->state &= ~kDocNeedsCompile;
    // The slots are matched with the catalog once more, because prototypes() may have renamed
    // methods since the first time.
    dsvtRebuildIndexes(document, info->catalog);
  }
  if (doNotKeep) std::memset(times, 0, sizeof *times);
  if (errorsFound) *errorsFound = run.errors ? 1 : 0;
  SetCursor(previous);
  finishWriter();
  return rc;
}

// Replaces whatever module was bound before. A return of 0 does not prove that one is bound now: a
// module that needs compiling also gives 0 and leaves kDocNeedsCompile set.
int dsvtBindModule(UIManager* document, kelexec::kelDLL* module, int delivered, int report) {
  DsvtDocumentInfo* info = document ? DsvtDocumentOf(document) : nullptr;
  if (!info || !module) return kUIRefused;
  dsvtUnbindModule(document);
  info->routines.clear();
  kelexec::kelBindDocument facts;
  facts.delivered = delivered != 0;
  facts.report = report != 0;
  facts.hasScriptMethods = dsvtHasAnyKel(document) != 0;
  std::unique_ptr<kelexec::kelBoundModule> bound;
  // The module's data goes into the document's environment, where the executor looks for it.
  if (!info->environment) info->environment = kelexec::kelNewEnvironment(UIOhandle(document));
  if (!info->environment) return kUIOutOfMemory;
  const int rc = kelexec::kelBindModule(module, UIOhandle(document), nullptr, bound, facts);
  // The environment was made for this module's data. Without a usable module it is taken down
  // again, because dsvtUnbindModule does nothing while info->bound is null.
  if (rc || !bound || bound->needsCompile) {
    kelexec::kelDeleteEnvironment(info->environment);
    info->environment = nullptr;
  }
  if (rc) return rc;
  if (!bound) return kUIRefused;
  if (bound->needsCompile) {
    info->state |= kDocNeedsCompile;
    return 0;
  }
  const std::vector<UIObject*> objects = storedObjects(document);
  for (const kelexec::kelBoundMethod& m : bound->methods) {
    if (m.object == 0 || m.object > objects.size()) {
      // A method of an object the document no longer holds: the module is out of date.
      info->state |= kDocNeedsCompile;
      continue;
    }
    UIObject* o = objects[m.object - 1];
    const DsvtHandler h = DsvtScriptHandlerOf(m.method);
    DVtrio* e = o->methods ? o->methods->find(m.id) : nullptr;
    // After a compile the entries already exist and only receive their real handler; for a module
    // read from its file the tables are filled here.
    if (e)
      e->entry = h;
    else if (const int added = dsvtAddCompiled(o, m.id, h))
      return added;
  }
  if (info->designInfo) {
    info->designInfo->unresolved = bound->importMissing ? 1 : 0;
    info->designInfo->libraryLoaded = 1;
  }
  // Ownership passes to the document, and releaseBound deletes the module later. The initialiser
  // runs only after this, with the module in place and its methods entered.
  info->bound = bound.release();
  // The module's data (its constants, the variables of its Var sections) is set up once.
  if (info->bound->initialiser.entry && info->bound->dataBase)
    runModuleRoutine(info->bound->initialiser, UIOhandle(document));
  return 0;
}

void dsvtUnbindModule(UIManager* document) {
  DsvtDocumentInfo* info = document ? DsvtDocumentOf(document) : nullptr;
  if (!info || !info->bound) return;
  // The handlers are dropped while the module still exists; after releaseBound they would point
  // into released code. With nothing bound the call has no effect, so it can be made before each
  // bind or compile.
  dropEntries(document);
  releaseBound(*info, document);
  if (info->designInfo) info->designInfo->libraryLoaded = 0;
}
