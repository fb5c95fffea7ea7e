// Script libraries opened by Library values: each compiled library file is loaded, bound and
// initialised once per process and kept while a Library value has it open. A library is a
// document of its own (class type 42, "library document"): the form services that kelexec hands
// out answer for it, so method lookups by name find the library's methods, and its code runs
// with its own data block in its caller's context.
#include <strings.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelenv.h"
#include "kelexec/kelexec.h"
#include "kelexec/module.h"
#include "coresvc/appinfo.h"
#include "kelrun/RTL/library.h"
#include "vrplat/hostpath.h"

namespace kelexec {

namespace {

// Library documents take object handles of their own range, which no form object uses.
constexpr std::uint32_t kLibraryHandleBase = 0xFE000000u;
constexpr std::uint32_t kMaxLibraries = 4096;
constexpr int kCompileErrors = 35002;

struct OpenLibrary {
  std::string path, name;
  std::uint32_t document = 0;
  bool closeEventDone = false;  // its close event ran
  kelDLLFile* file = nullptr;
  std::unique_ptr<kelEnvironment> env;
  std::unique_ptr<kelBoundModule> bound;
  bool initialised = false;
  // The document that opened the library: the application, session and window its code sees
  // when it runs on its own.
  std::uint32_t opener = 0;
  std::uint32_t mode = 0, docFlags = 0, scripting = 0, style = 0x2000, menuFlags = 0;
};

std::vector<std::unique_ptr<OpenLibrary>> gLibraries;  // slot k holds handle base + k + 1
const kelFormServices* gUser = nullptr;

OpenLibrary* libraryOf(std::uint32_t o) {
  if (o <= kLibraryHandleBase || o > kLibraryHandleBase + gLibraries.size()) return nullptr;
  return gLibraries[o - kLibraryHandleBase - 1].get();
}

// Unloads a library: its release routine runs, then its code, data and module go.
void unload(std::uint32_t document) {
  OpenLibrary* l = libraryOf(document);
  if (!l) return;
  if (l->initialised && l->bound && l->bound->finaliser.entry) {
    const std::uint32_t self[] = {document};
    kelSavedEnv saved{};
    kelSaveEnv(&saved);
    kelCallMethodGuarded(&l->bound->finaliser, 0, self, 1);
    kelRestoreEnv(&saved);
  }
  ResetMethodCache();
  l->bound.reset();
  l->env.reset();
  if (l->file) l->file->release();
  gLibraries[document - kLibraryHandleBase - 1].reset();
}

// The compiled file of a library name: a name without an extension, or with the extension of
// library documents, names the compiled library beside it.
std::string compiledName(const std::string& name) {
  const size_t slash = name.find_last_of("\\/:");
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ".LTL";
  if (strcasecmp(name.c_str() + dot, ".LSL") == 0) return name.substr(0, dot) + ".LTL";
  return name;
}

// The file of a library name: its compiled library when there is one, else the saved library
// document of the name (a module too), found with the documents' extensions.
bool resolveLibrary(const std::string& name, std::string& path) {
  if (kelResolveScriptLibrary(compiledName(name).c_str(), path) == 0) return true;
  const size_t slash = name.find_last_of("\\/:");
  const size_t dot = name.find_last_of('.');
  const bool bare = dot == std::string::npos || (slash != std::string::npos && dot < slash);
  if (!bare) {
    const char* ext = name.c_str() + dot;
    return (strcasecmp(ext, ".LSL") == 0 || strcasecmp(ext, ".LDL") == 0) &&
           kelResolveScriptLibrary(name.c_str(), path) == 0;
  }
  for (const char* ext : {".LSL", ".LDL"})
    if (kelResolveScriptLibrary((name + ext).c_str(), path) == 0) return true;
  return false;
}

// Each open loads the library as a document of its own: sharing one between variables is the
// Library class's work.
int openLibrary(const char* name, std::uint32_t* document) {
  *document = 0;
  if (!name || !*name) return kErrModuleNotFound;
  std::string path;
  if (!resolveLibrary(name, path)) return kErrModuleNotFound;
  std::string host;
  if (!vrplat::HostPathOf(path.c_str(), host)) return kErrModuleNotFound;
  int error = 0;
  kelDLLFile* file = LoadPDllFile(host.c_str(), &error);
  if (!file) return error ? error : kErrModuleNotFound;
  // A free slot for the library's document.
  size_t slot = 0;
  while (slot < gLibraries.size() && gLibraries[slot]) ++slot;
  if (slot >= kMaxLibraries) {
    file->release();
    return kErrModuleMemory;
  }
  if (slot == gLibraries.size()) gLibraries.emplace_back();
  auto lib = std::make_unique<OpenLibrary>();
  OpenLibrary& l = *lib;
  l.path = path, l.name = name, l.file = file;
  l.document = kLibraryHandleBase + std::uint32_t(slot) + 1;
  l.env = std::make_unique<kelEnvironment>(l.document);
  l.opener = _get_gEnv()->form;
  gLibraries[slot] = std::move(lib);
  const std::uint32_t doc = l.document;
  // Binding maps the code and gives the library's environment its data block. A library file
  // whose module says its source is absent is a delivered library.
  kelModuleHeader header;
  kelBindDocument facts;
  facts.delivered = kelModuleHeaderOf(file, header) && !header.sourcePresent;
  int rc = kelBindModule(file, doc, nullptr, l.bound, facts);
  if (rc == 0 && (!l.bound || l.bound->needsCompile))
    rc = l.bound && l.bound->header.version != kModuleVersion && !l.bound->header.compiledWithErrors
             ? kErrLibraryVersion
             : kErrLibraryHasErrors;
  if (rc == 0 && !l.bound->runnable) rc = kErrImportMissing;
  if (rc == 0) {
    if (!file->symbolBlock()) rc = kErrLibraryNoSymbols;
    file->releaseBlock();
  }
  if (rc == 0 && l.bound->initialiser.entry) {
    const std::uint32_t self[] = {doc};
    kelSavedEnv saved{};
    kelSaveEnv(&saved);
    const DWORD failed = kelCallMethodGuarded(&l.bound->initialiser, 0, self, 1);
    kelRestoreEnv(&saved);
    if (failed) rc = kelTFErrorCode() ? kelTFErrorCode() : kErrBadModule;
  }
  if (rc != 0) {
    unload(doc);
    return rc;
  }
  l.initialised = true;
  *document = doc;
  return 0;
}

// The hooks of the Library class.
kelEnvironment* environmentOf(std::uint32_t d);
int openForScope(const char* fullName, int, std::uint32_t* document) {
  const int rc = openLibrary(fullName, document);
  return rc == kErrLibraryHasErrors ? kCompileErrors : rc;
}
bool closeLibrary(std::uint32_t document) {
  unload(document);
  return true;
}
// A library's full name: the path of its file when it is found, else the name as given (whose
// open then fails).
bool fullPath(const char* name, char* out, std::size_t room) {
  std::string path;
  if (!resolveLibrary(name, path)) path = name;
  if (path.size() >= room) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}
std::uint32_t* listHead(int scope) { return kelLibraryListHead(scope); }
int variables(std::uint32_t document, kelLibraryValue** out, int room) {
  OpenLibrary* l = libraryOf(document);
  return l ? kelModuleLibraryVariables(l->bound.get(), l->env.get(), out, room) : 0;
}
bool openCompleted(std::uint32_t document) {
  const OpenLibrary* l = libraryOf(document);
  return l && l->initialised && !l->closeEventDone;
}
// The close event: the library's method close(), when it has one.
void closeEvent(std::uint32_t document) {
  OpenLibrary* l = libraryOf(document);
  if (!l || l->closeEventDone) return;
  l->closeEventDone = true;
  const std::string mangled = std::string("CLOSE") + char(1);
  const kelCompiledMethod* close = l->bound ? l->bound->exportedMethod(mangled.data(), mangled.size()) : nullptr;
  if (!close) return;
  const std::uint32_t self[] = {document};
  kelSavedEnv saved{};
  kelSaveEnv(&saved);
  kelCallMethodGuarded(close, 0, self, 1);
  kelRestoreEnv(&saved);
}

const kelLibraryHooks kHooks{openForScope, closeLibrary, fullPath, listHead, variables, openCompleted, closeEvent};

// The services: a library document answers for itself, every other object as the registered
// services say.
const kelFormServices& user() {
  static const kelFormServices none{};
  return gUser ? *gUser : none;
}
std::uint32_t openerOf(std::uint32_t o) {
  const OpenLibrary* l = libraryOf(o);
  return l ? l->opener : 0;
}
std::uint32_t managerOf(std::uint32_t o) {
  if (libraryOf(o)) return o;
  return user().managerOf ? user().managerOf(o) : 0;
}
std::uint32_t containerOf(std::uint32_t o) {
  if (libraryOf(o)) return 0;
  return user().containerOf ? user().containerOf(o) : 0;
}
std::uint32_t objectFlags(std::uint32_t o) {
  if (libraryOf(o)) return 0x02;
  return user().objectFlags ? user().objectFlags(o) : 0x02;
}
int classType(std::uint32_t o) {
  if (libraryOf(o)) return kLibraryDocument;
  return user().classType ? user().classType(o) : 0;
}
const char* objectName(std::uint32_t o) {
  if (const OpenLibrary* l = libraryOf(o)) return l->name.c_str();
  return user().objectName ? user().objectName(o) : nullptr;
}
const kelCompiledMethod* methodOf(std::uint32_t o, int id) {
  if (libraryOf(o)) return nullptr;
  return user().methodOf ? user().methodOf(o, id) : nullptr;
}
std::uint32_t designate(kelDatum* v, std::uint32_t self) {
  if (v && v->classId == kelClassLibrary) {
    // The executor's own library, or a library document of the registered services.
    const std::uint32_t d = kelLibraryDocument(v);
    if (libraryOf(d)) return d;
    return d && user().classType && user().classType(d) == kLibraryDocument ? d : 0;
  }
  return user().designate ? user().designate(v, self) : 0;
}
const kelCompiledMethod* methodByName(std::uint32_t o, const char* mangled, std::size_t length) {
  if (OpenLibrary* l = libraryOf(o)) return l->bound ? l->bound->exportedMethod(mangled, length) : nullptr;
  return user().methodByName ? user().methodByName(o, mangled, length) : nullptr;
}
const char* methodName(std::uint32_t d, int id) {
  if (libraryOf(d)) return nullptr;
  return user().methodName ? user().methodName(d, id) : nullptr;
}
kelEnvironment* environmentOf(std::uint32_t d) {
  if (OpenLibrary* l = libraryOf(d)) return l->env.get();
  return user().environmentOf ? user().environmentOf(d) : nullptr;
}
void setEnvironment(std::uint32_t d, kelEnvironment* e) {
  if (libraryOf(d)) return;
  if (user().setEnvironment) user().setEnvironment(d, e);
}
APInfo* appOf(std::uint32_t d) {
  if (libraryOf(d)) d = openerOf(d);
  return user().appOf && d ? user().appOf(d) : nullptr;
}
void* sessionOf(std::uint32_t d) {
  if (libraryOf(d)) d = openerOf(d);
  return user().sessionOf && d ? user().sessionOf(d) : nullptr;
}
HWND windowOf(std::uint32_t d) {
  if (libraryOf(d)) d = openerOf(d);
  return user().windowOf && d ? user().windowOf(d) : nullptr;
}
std::uint32_t* modeWord(std::uint32_t d) {
  if (OpenLibrary* l = libraryOf(d)) return &l->mode;
  return user().modeWord ? user().modeWord(d) : nullptr;
}
std::uint32_t* documentFlags(std::uint32_t d) {
  if (OpenLibrary* l = libraryOf(d)) return &l->docFlags;
  return user().documentFlags ? user().documentFlags(d) : nullptr;
}
std::uint32_t* scriptingWord(std::uint32_t d) {
  if (OpenLibrary* l = libraryOf(d)) return &l->scripting;
  return user().scriptingWord ? user().scriptingWord(d) : nullptr;
}
std::uint32_t* designInfoFlags(std::uint32_t d) {
  if (libraryOf(d)) return nullptr;
  return user().designInfoFlags ? user().designInfoFlags(d) : nullptr;
}
void deliverErrorEvent(std::uint32_t target, int reason, int code) {
  if (libraryOf(target)) target = openerOf(target);
  if (target && user().deliverErrorEvent) user().deliverErrorEvent(target, reason, code);
}
void timerRelease(std::uint32_t o) {
  if (!libraryOf(o) && user().timerRelease) user().timerRelease(o);
}
std::uint32_t* styleWord(std::uint32_t d) {
  if (OpenLibrary* l = libraryOf(d)) return &l->style;
  return user().styleWord ? user().styleWord(d) : nullptr;
}
std::uint32_t* menuFlagWord(std::uint32_t d) {
  if (OpenLibrary* l = libraryOf(d)) return &l->menuFlags;
  return user().menuFlagWord ? user().menuFlagWord(d) : nullptr;
}

void startCallback(std::uint32_t d) {
  if (!libraryOf(d) && user().startCallback) user().startCallback(d);
}
void endCallback(std::uint32_t d) {
  if (!libraryOf(d) && user().endCallback) user().endCallback(d);
}
int timerEnable(HWND window, int on) { return user().timerEnable ? user().timerEnable(window, on) : 0; }
HMENU defaultMenu(std::uint32_t d) {
  if (libraryOf(d)) return nullptr;
  return user().defaultMenu ? user().defaultMenu(d) : nullptr;
}
void buildMenu(std::uint32_t d, HMENU menu) {
  if (!libraryOf(d) && user().buildMenu) user().buildMenu(d, menu);
}
bool describeCode(std::uint32_t cell, char* out, int size) {
  return user().describeCode && user().describeCode(cell, out, size);
}

// Every service answers through the registered services as they stand at the call.
const kelFormServices kMerged{
    .managerOf = managerOf,
    .containerOf = containerOf,
    .objectFlags = objectFlags,
    .classType = classType,
    .objectName = objectName,
    .methodOf = methodOf,
    .designate = designate,
    .methodByName = methodByName,
    .methodName = methodName,
    .environmentOf = environmentOf,
    .setEnvironment = setEnvironment,
    .appOf = appOf,
    .sessionOf = sessionOf,
    .windowOf = windowOf,
    .modeWord = modeWord,
    .documentFlags = documentFlags,
    .scriptingWord = scriptingWord,
    .startCallback = startCallback,
    .endCallback = endCallback,
    .designInfoFlags = designInfoFlags,
    .deliverErrorEvent = deliverErrorEvent,
    .timerEnable = timerEnable,
    .timerRelease = timerRelease,
    .styleWord = styleWord,
    .menuFlagWord = menuFlagWord,
    .defaultMenu = defaultMenu,
    .buildMenu = buildMenu,
    .describeCode = describeCode,
};

}  // namespace

const kelFormServices* kelServicesWithLibraries(const kelFormServices* services) {
  // Library documents of the forms engine, when it has registered hooks of its own, stay its.
  if (!kelGetLibraryHooks() || kelGetLibraryHooks() == &kHooks) kelSetLibraryHooks(&kHooks);
  gUser = services;
  if (!services) return nullptr;
  return &kMerged;
}

int kelOpenScriptLibrary(const char* name, std::uint32_t* document) { return openLibrary(name, document); }
// The module's variables come from its datum list (9-byte entries: offset in the data area,
// class, image), which stands inline in its release routine.
int kelModuleLibraryVariables(const kelBoundModule* bound, const kelEnvironment* env, kelLibraryValue** out,
                              int room) {
  if (!bound) return 0;
  const kelModuleHeader& h = bound->header;
  const kelCodeBlock& code = bound->code;
  int n = 0;
  for (std::uint32_t k = 0; k < h.datumCount; ++k) {
    const std::uint64_t at = std::uint64_t(h.datumOffset) + 9u * k;
    if (at + 9 > code.size()) break;
    std::uint32_t offset = 0;
    std::memcpy(&offset, &code[at], 4);
    if (code[at + 4] != kelClassLibrary || (env && offset >= env->dataSize)) continue;
    auto* v = static_cast<kelDatum*>(kelCellPointer(bound->dataBase + offset, sizeof(kelLibraryValue)));
    if (!v || v->classId != kelClassLibrary) continue;
    if (n < room && out) out[n] = static_cast<kelLibraryValue*>(v);
    ++n;
  }
  return n;
}
std::uint32_t* kelLibraryListHead(int scope) {
  kelRunEnv* e = _get_gEnv();
  if (scope == 1) {
    kelEnvironment* env = e->form ? kelGetFormServices() && kelGetFormServices()->environmentOf ? kelGetFormServices()->environmentOf(e->form) : nullptr : nullptr;
    if (!env) env = e->environment;
    return env ? &env->privateLibraries : nullptr;
  }
  APInfo* app = e->appInfo ? e->appInfo : AppGetInfo();
  return scope == 2 && app ? &app->globalLibraries : nullptr;
}

void kelReleaseScriptLibrary(std::uint32_t document) { unload(document); }
int kelOpenScriptLibraryCount() {
  int n = 0;
  for (auto& l : gLibraries) n += l ? 1 : 0;
  return n;
}
void kelCloseScriptLibraries() {
  if (APInfo* app = AppGetInfo()) kelDetachLibraryList(&app->globalLibraries);
  for (size_t k = 0; k < gLibraries.size(); ++k)
    if (gLibraries[k]) unload(kLibraryHandleBase + std::uint32_t(k) + 1);
  gLibraries.clear();
}

}  // namespace kelexec
