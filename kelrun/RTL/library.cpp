// The Library class as a script value: its image, slot table and constructors, and its open,
// close and isAssigned procedures.
#include "kelrun/RTL/library.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/slots.h"

namespace {

constexpr int kLibrarySize = int(sizeof(kelLibraryValue));
const kelLibraryHooks* gHooks = nullptr;

kelLibraryValue* libraryOf(kelDatum* v) {
  if (!v || v->classId != kelClassLibrary) kelTFError1(34818, "library", __LINE__);
  return static_cast<kelLibraryValue*>(v);
}

// Closing: the value gives its reference to the library back.
void clearLibrary(kelDatum* v) {
  auto* l = static_cast<kelLibraryValue*>(v);
  const std::uint32_t d = l->document;
  l->document = 0;
  if (d && gHooks && gHooks->release) gHooks->release(d);
}
void destructor(kelDatum* v, int flags) {
  clearLibrary(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
// A Library value is not copied by image: each value holds its own reference.
kelDatum* refuseCopy(kelDatum*, void*) { kelTFError1(34818, "library", __LINE__); }
int refuseProperty(kelDatum*, std::int32_t, kelDatum*) { kelTFError1(34818, "library", __LINE__); }
int classIdOf(kelDatum*) { return kelClassLibrary; }
int sizeOf(kelDatum*) { return kLibrarySize; }
const kelClassDescription kLibraryDesc{kelClassLibrary, "Library"};
const kelClassDescription* descOf(kelDatum*) { return &kLibraryDesc; }

const kelSlotTable kLibraryTable = [] {
  kelSlotTable t{};
  kelFillHandleClassSlots(t, {kelAsSlot(&descOf), kelAsSlot(&destructor), kelAsSlot(&clearLibrary), kelAsSlot(&sizeOf),
                              kelAsSlot(&refuseCopy), kelAsSlot(&classIdOf), kelAsSlot(&refuseProperty)});
  return t;
}();

// Construction: fixed class, assigned, owns its storage; no library open.
void* construct(void* storage, std::uintptr_t) {
  kelInitHeader(static_cast<kelDatum*>(storage), &kLibraryTable, kelClassLibrary,
                kelFlagFixedClass | kelFlagAssigned | kelFlagOwnsStorage, kLibrarySize);
  return storage;
}
int constructSized(void* storage, const void*) {
  construct(storage, 0);
  return kLibrarySize;
}
int noHook() { return 0; }
void release(void* storage) { kelDestroy(static_cast<kelDatum*>(storage)); }
const kelEntryPoint kHooks[4] = {
    reinterpret_cast<kelEntryPoint>(&construct),
    reinterpret_cast<kelEntryPoint>(&constructSized),
    reinterpret_cast<kelEntryPoint>(&noHook),
    reinterpret_cast<kelEntryPoint>(&release),
};
struct Installer {
  Installer() { kelInstallLibraryClass(); }
} gInstaller;

int setLogical(kelDatum* r, bool b) {
  if (!r) return 1;
  kelRetype(r, kelClassLogical);
  kelAssignLong(r, b ? 1 : 0);
  return 1;
}

// open(name[, scope]): the library's compiled file is loaded once per process and opened for
// this value; a value that had another library open gives it back first. A library that cannot
// be opened fails the method with its code.
int open(int n, kelDatum* const* a, kelDatum* r) {
  kelLibraryValue* l = libraryOf(a[0]);
  kelDatum* nameValue = n > 1 ? kelResolveOperand(a[1]) : nullptr;
  if (!nameValue || !kelIsAssigned(nameValue) || nameValue->classId != kelClassString) {
    kelScriptError e{136, 34832};
    kelRaise(e);
  }
  const std::string name = kelTextOf(nameValue);
  if (!gHooks || !gHooks->open) {
    kelScriptError e{136, kelErrNotAvailableYet};
    e.text = "open";
    kelRaise(e);
  }
  std::uint32_t document = 0;
  const int rc = gHooks->open(name.c_str(), &document);
  if (rc != 0 || !document) {
    // The message names the library; its text outlives the unwinding.
    static std::string failed;
    failed = name;
    kelScriptError e{136, rc ? rc : 34818};
    e.text = failed.c_str();
    kelRaise(e);
  }
  clearLibrary(l);
  l->document = document;
  return setLogical(r, true);
}

// close(): gives the library back; answers whether one was open.
int close(int, kelDatum* const* a, kelDatum* r) {
  kelLibraryValue* l = libraryOf(a[0]);
  const bool was = l->document != 0;
  clearLibrary(l);
  return setLogical(r, was);
}

// isAssigned(): whether a library is open.
int isAssigned(int, kelDatum* const* a, kelDatum* r) { return setLogical(r, libraryOf(a[0])->document != 0); }

constexpr std::uint8_t Lib = kelClassLibrary;
const kelRoutineBinding kBindings[] = {
    {Lib, 1, "open", open},
    {Lib, 2, "open", open},
    {Lib, 3, "close", close},
    {Lib, 23, "isAssigned", isAssigned},
};

}  // namespace

void kelSetLibraryHooks(const kelLibraryHooks* hooks) { gHooks = hooks; }

std::uint32_t kelLibraryDocument(const kelDatum* v) {
  return v && v->classId == kelClassLibrary ? static_cast<const kelLibraryValue*>(v)->document : 0;
}

const kelRoutineBinding* kelLibraryBindings(int* count) {
  *count = int(sizeof kBindings / sizeof kBindings[0]);
  return kBindings;
}

void kelInstallLibraryClass() {
  kelExternalClassDefinition* c = kelBuiltinClassInfo[kelClassLibrary];
  if (c && c->classId == kelClassLibrary) {
    c->classConstructors = kHooks;
    c->cConstructors = 4;
  }
}
