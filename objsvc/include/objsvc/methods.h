// Script methods of design objects: the method-source and compiled-method tables of an object,
// the document's method catalog, the method records in documents, the dispatch of an event to
// the compiled method, the class's built-in handler or the container, and source editing.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kelexec/kelexec.h"
#include "objsvc/objsvc.h"

class DSTerrors;
struct BIOSTRUCT;
namespace kelexec {
struct kelBoundModule;
class kelDLL;
class kelDLLComp;
}  // namespace kelexec

constexpr std::uint32_t kDsvtNone = 0x7FFF;
constexpr int kDsvtBuiltIns = 33;

// A handler: a compiled script method or a native routine, told apart by its kind (no code
// byte is looked at). The token identifies the handler in event records.
typedef void (*DsvtNativeHandler)(UIObject* object, void* event);
enum DsvtHandlerKind : int { kHandlerNone = 0, kHandlerScript = 1, kHandlerNative = 2 };
struct DsvtHandler {
  int kind;
  std::uint32_t token;
  kelexec::kelCompiledMethod method;  // kind 1
  DsvtNativeHandler native;           // kind 2
};
OBJAPI DsvtHandler DsvtNativeHandlerOf(DsvtNativeHandler routine);
OBJAPI DsvtHandler DsvtScriptHandlerOf(const kelexec::kelCompiledMethod& method);

// ---------------------------------------------------------------------------------------------
// Compiled-method table.
struct OBJAPI DVtrio {
  std::uint32_t id;
  DsvtHandler entry;
  std::uint32_t result1, result2;
  void* parameters;          // owned; the compiler's description of the parameters (an AggregatorInfo)
  std::uint32_t* lineTable;  // owned: a count n, then n words and one more
  void init();
  void fini();
  int clone(const DVtrio& from);
};
struct OBJAPI DVtable {
  std::uint32_t count = 0;
  std::int32_t shares = 0;
  std::uint32_t hooked = 0;
  DVtrio* entries = nullptr;
  int init(std::uint32_t n);
  void fini();
  int clone(const DVtable& from);
  DVtrio* findI(std::uint32_t id, std::uint32_t* insertAt);
  DVtrio* find(std::uint32_t id) { return findI(id, nullptr); }
  int add(const DVtrio& entry);
  void setHooked(std::uint32_t id);
  int scan(int (*callback)(void* info, DVtrio* entry), void* info);
};

// Method-source table.
struct DsvtCatalog;
struct OBJAPI DStrio {
  std::uint32_t id;
  char* name;
  char* source;
  std::uint32_t prototypeToken;
  std::uint32_t flags;  // bit 0: open in an editor
  DSTerrors* messages;
  std::uint32_t sourceLength;
  void init();
  void fini();
  int setSource(std::uint32_t id, const char* name, const char* source);
  int readSource(BIOSTRUCT* stream, std::uint32_t id, std::uint32_t nameLength, std::uint32_t sourceLength);
};
struct OBJAPI DStable {
  std::uint32_t count = 0;
  std::int32_t shares = 0;
  DStrio* slots = nullptr;
  std::uint32_t scopeToken = 0;
  int init(std::uint32_t n);
  void fini();
  int findSlot(std::uint32_t id, std::uint32_t* index);
  DStrio* find(std::uint32_t id);
  const char* source(std::uint32_t id);
  const char* name(std::uint32_t id);
  char* copyOfSource(std::uint32_t id);
  int findName(std::uint32_t id, char* buffer, int size);
  int findByName(const char* name, std::uint32_t* id, int mangled);
  int add(std::uint32_t id, const char* name, const char* source);
  int replace(std::uint32_t id, const char* name, const char* source);
  int remove(std::uint32_t id);
  int removeSlot(std::uint32_t index);
  int setFlags(std::uint32_t id, std::uint32_t bits, int on);
  bool canDelete(std::uint32_t id);
  void removeEmpties();
  int clone(const DStable& from);
  int scan(int (*callback)(void* info, DStrio* slot), void* info);
  DSTerrors* errors(std::uint32_t id);
  void resetErrors();
  int catalog(UIObject* o);  // enters the user methods' names in the object's document catalog
  int rename(std::uint32_t id, const char* newName, DsvtCatalog* catalog);
  int renumber(std::uint32_t id, DsvtCatalog* catalog);
  int cleanup(DsvtCatalog* catalog);
  int readSource(BIOSTRUCT* stream, std::uint32_t n);
  int readSource32(BIOSTRUCT* stream, std::uint32_t n);
};

OBJAPI DVtable* createDVT();
OBJAPI void deleteDVT(DVtable* t);
OBJAPI void dsvtRemove(UIObject* o);
OBJAPI std::uint16_t dsvtRemoveDVTNode(UIObject* o, void* data);
OBJAPI std::uint16_t dsvtRemoveDSTNode(UIObject* o, void* data);
OBJAPI int dsvtClone(UIObject* from, UIObject* to, std::uint32_t flags);
OBJAPI int dsvtCopySource(UIObject* from, UIObject* to);
OBJAPI void dsvtCount(UIObject* o, std::uint32_t* sources, std::uint32_t* compiled);
OBJAPI std::uint32_t dsvtGetMethodCount(UIObject* o);
OBJAPI int dsvtHasKelMethods(UIObject* o);

// ---------------------------------------------------------------------------------------------
// Method catalog of a document.
struct OBJAPI DsvtCatalog {
  std::uint32_t* hashes = nullptr;
  std::uint32_t* uses = nullptr;
  std::uint32_t* ids = nullptr;
  char** names = nullptr;
  std::uint32_t count = 0;
  std::uint32_t capacity = 0;
  std::uint8_t builtIns = 0;
  explicit DsvtCatalog(std::uint32_t n);
  ~DsvtCatalog();
  DsvtCatalog(const DsvtCatalog&) = delete;
  DsvtCatalog& operator=(const DsvtCatalog&) = delete;
  void release();
  int reserve(std::uint32_t n);
  int addDefaults();
  void reset();
  int indexOf(const char* name) const;
  bool hasName(const char* name) const { return indexOf(name) != -1; }
  std::uint32_t methodIdOf(const char* name) const;
  const char* nameForMethodId(std::uint32_t id) const;
  bool isBuiltIn(const char* name, std::uint32_t* id) const;
  int addName(const char* name, std::uint32_t* id, bool builtIn);
  int rebuildId(const char* name, std::uint32_t* id);
  bool findNameFor(std::uint32_t id, char* buffer, int size) const;
  bool findNameAt(std::uint32_t position, char* buffer, int size) const;
  int removeByName(const char* name);
  int removeById(std::uint32_t id);
  DsvtCatalog* clone() const;
};
OBJAPI std::uint32_t DsvtNameHash(const char* name);
OBJAPI std::uint32_t DsvtSectionId(const char* name);
OBJAPI int dsvtInit();
OBJAPI void dsvtFini();
OBJAPI const char* dsvtBuiltinName(int id);
OBJAPI DsvtCatalog* DsvtNewCatalog();
OBJAPI void DsvtDeleteCatalog(DsvtCatalog* c);
OBJAPI DsvtCatalog* DsvtCloneCatalog(const DsvtCatalog* c);
OBJAPI const char* DsvtNameForMethodId(const DsvtCatalog* c, std::uint32_t id);
OBJAPI void DsvtUnMangledNameForMethodId(const DsvtCatalog* c, std::uint32_t id, char* buffer);

// The document side that the catalog, dispatch and editing need. A document is a window
// manager; its document record is kept beside it by the runtime until the forms engine's
// document class takes it over.
struct DsvtDocumentInfo {
  DsvtDocumentInfo();
  ~DsvtDocumentInfo();
  DsvtDocumentInfo(const DsvtDocumentInfo&) = delete;
  DsvtDocumentInfo& operator=(const DsvtDocumentInfo&) = delete;
  DsvtCatalog* catalog = nullptr;
  std::uint32_t runFlags = 0;  // bits 0 and 2: base methods only; 0x40: the last compile failed
  std::uint32_t state = 0;     // 0x2000: methods need compiling
  std::int32_t zoom = 0;       // in 1/1024 units; 0 is 100 %
  // The script design-information record, made with the record and freed with it (null when it
  // could not be made: the document then compiles nothing).
  kelexec::kelDesignInfo* designInfo = nullptr;
  // The module initialiser and finaliser offsets of the last compile (0: none).
  std::uint32_t formInit = 0, formCleanup = 0;
  // The module bound to the document's objects (owned), and the module it came from.
  kelexec::kelBoundModule* bound = nullptr;
  // The document's script environment while a module is bound (owned): it holds the module's
  // data, which the executor reaches through the form services.
  kelEnvironment* environment = nullptr;
  // How many protected handler calls of the document's objects are running, nested ones each.
  std::int32_t protectedDepth = 0;
  // The routines of the last compile: where each lies in the module's code block, whose object
  // (handle) and method it is, and where its statements start (code offset, source line).
  struct Routine {
    std::uint32_t object = 0, id = 0, start = 0, size = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;
  };
  std::vector<Routine> routines;
  // The last compile's first error, naming its object, method, line and column (empty: none).
  std::string compileError;
};
constexpr std::uint32_t kDocNeedsCompile = 0x2000;
OBJAPI DsvtDocumentInfo* DsvtDocumentOf(UIObject* o);  // the record of the object's document
OBJAPI void DsvtForgetDocument(UIManager* m);
OBJAPI DsvtCatalog* DsvtCatalogOf(UIObject* o);

// ---------------------------------------------------------------------------------------------
// Method records in documents.
struct DsvtReadResult {
  DsvtCatalog* catalog;
  std::uint16_t* idTable;
};
OBJAPI int dsvtBeginWrite(UIManager* document, BIOSTRUCT* stream, std::uint32_t sources, std::uint32_t compiled);
OBJAPI int dsvtSaveDSVT(UIObject* o, BIOSTRUCT* stream);
OBJAPI int dsvtCloseWrite(UIManager* document);
OBJAPI DsvtCatalog* dsvtLoadInit(UIManager* document, BIOSTRUCT* stream);
OBJAPI int dsvtBeginRead(int mode, UIManager* document, BIOSTRUCT* stream, DsvtReadResult* result);
OBJAPI int dsvtLoadDSVT(UIObject* o, BIOSTRUCT* stream);
OBJAPI int dsvtCloseRead(UIManager* document, DsvtCatalog** catalog);

// ---------------------------------------------------------------------------------------------
// Dispatch.
OBJAPI int dsvtBaseMethods(UIClassInfo* cls, const DsvtHandler* entries, const std::uint32_t* ids, int count);
OBJAPI void dsvtFreeBaseMethod(UIClassInfo* cls);
OBJAPI const DsvtHandler* dsvtGetMethodPtr(UIObject* o, std::uint32_t id, int* fromScript);
OBJAPI const DsvtHandler* dsvtFindMethod(UIObject* o, std::uint32_t id, kelBasicEvent* event, int* fromScript);
OBJAPI void dsvtCallMethod(UIObject* o, std::uint32_t id, kelBasicEvent* event);
OBJAPI void dsvtCallTarget(kelBasicEvent* event);
OBJAPI const DsvtHandler* dsvtFindPassMethod(UIObject* o, kelBasicEvent* event, UIObject** handler, int* fromScript);
OBJAPI void dsvtPass(UIObject* o, kelBasicEvent* event);
OBJAPI const DsvtHandler* dsvtFindBaseMethod(UIObject* o, std::uint32_t id, kelBasicEvent* event);
OBJAPI const DsvtHandler* dsvtDefault(UIObject* o, kelBasicEvent* event);
OBJAPI int dsvtIsDefault(UIObject* o, std::uint32_t id);
OBJAPI void dsvtNOP(UIObject* o, void* event);
OBJAPI void* dsvtGetMethodParam(UIObject* o, std::uint32_t id);
OBJAPI std::uint32_t* dsvtGetLineNumberTable(UIObject* o, std::uint32_t id);
// Runs the object's calcField method (24) into a result value; answers the event's error code.
OBJAPI int dsvtCallCalculation(UIObject* o, void* result);
// Puts a compiled method into an object's compiled-method table (what the compile does).
OBJAPI int dsvtAddCompiled(UIObject* o, std::uint32_t id, const DsvtHandler& handler);

// ---------------------------------------------------------------------------------------------
// Source editing and lookup.
OBJAPI char* dsvtUnMangleName(const char* name, char* buffer);
OBJAPI std::uint32_t dsvtGetIndex(UIObject* o, const char* name);
OBJAPI int dsvtLookupName(UIObject* o, std::uint32_t id, char* buffer, int size);
OBJAPI int dsvtLookupUnMangledName(UIObject* o, std::uint32_t id, char* buffer, int size);
OBJAPI int dsvtIsBuiltinIndex(const char* name, std::uint32_t* id, int mangled);
OBJAPI int dsvtFindDsvtIndexOf(UIObject* o, const char* name, std::uint32_t* id, int mangled);
OBJAPI int dsvtCatalogMethod(UIObject* o, const char* name, std::uint32_t* id);
OBJAPI int dsvtForgetMethod(UIObject* o, std::uint32_t id);
OBJAPI int dsvtLookupDetails(UIObject* o, std::uint32_t id, const char** source);
OBJAPI int dsvtNewSource(UIObject* o, std::uint32_t id, const char* name, const char* source);
OBJAPI int dsvtReserveName(UIObject* o, const char* name, std::uint32_t* id);
OBJAPI int dsvtReplaceSource(UIObject* o, std::uint32_t id, const char* source);
OBJAPI int dsvtRemoveSource(UIObject* o, std::uint32_t id);
OBJAPI int dsvtDeleteMethod(UIObject* o, std::uint32_t id);
OBJAPI int dsvtDeleteCalcField(UIObject* o);
OBJAPI int dsvtGetSource(UIObject* o, std::uint32_t id, const char** source);
OBJAPI void dsvtGetSourceLine(UIObject* o, std::uint32_t id, int line, char* buffer, int size);
OBJAPI void dsvtRemoveAllMethods(UIObject* document);
OBJAPI int dsvtGetMethodByName(UIObject* o, const char* name, const char** source);
OBJAPI int dsvtSetMethodByName(UIObject* o, const char* name, const char* source);
OBJAPI int dsvtDeleteMethodByName(UIObject* o, const char* name);
OBJAPI int dsvtHideSource(UIObject* document);
// What a scan callback of dsvtScanSource is handed as its info.
struct DsvtScanInfo {
  void* data;
  UIObject* object;
  DStable* table;
};
OBJAPI int dsvtScanSource(UIObject* o, void* data, int (*callback)(void* info, DStrio* slot));
OBJAPI int dsvtRestoreSource(UIObject* document);

// ---------------------------------------------------------------------------------------------
// Compiling a document's methods into one module, and binding a module to the document.
//
// Compiles every method source of the document. The holder keeps the module writer across
// calls (made when empty; released and cleared when releaseWriter is set). errorsFound is set
// when a source had errors (or warnings while they count). Answers 0 or the first error code;
// compile errors are not a failing answer. A successful compile is bound to the document's
// objects at once.
OBJAPI int dsvtCompile(UIManager* document, int doNotKeep, int* errorsFound, int releaseWriter,
                       kelexec::kelDLLComp** holder);
// The forms engine's field-reference service for calculated fields (the document's data model
// resolves "[table.field]"); registered by the forms engine when it starts.
struct kelCompileDocument;
using DsvtFieldReferenceService = bool (*)(const kelCompileDocument* document, const char* table, const char* field,
                                           int code, std::int32_t* link, std::int32_t* fieldNumber,
                                           std::int32_t* fieldType);
OBJAPI void dsvtSetFieldReferenceService(DsvtFieldReferenceService service);
// The forms engine's name of a library document for the places that failures name (the file's
// name without folder and extension); false for other documents and for a library without a
// file. Registered when the engine starts.
using DsvtLibraryNameService = bool (*)(UIManager* document, char* name, int size);
OBJAPI void dsvtSetLibraryNameService(DsvtLibraryNameService service);
struct kelCompilerTimeInfo;
OBJAPI kelCompilerTimeInfo* getCompileTimes();
OBJAPI int CompSetTwirl(int on);  // answers the old setting
OBJAPI int bGetDebugOption(UIManager* document);
OBJAPI int bKelDebugMode(UIManager* document);
OBJAPI int bCareAboutWarnings(UIManager* document);
OBJAPI int dsvtCompileErrors(UIManager* document);
// The first error of the document's last compile, as "Object 'a', method 'b', line n, column
// m: text", or null when it compiled.
OBJAPI const char* dsvtCompileErrorText(UIManager* document);
// Logs that error (33851 with its text) on the application's error stack; answers whether it did.
OBJAPI bool dsvtLogCompileError(UIManager* document, int severity);
// Where a code cell of a bound module lies: "Object 'a', method 'b', line n" (no line when the
// module was not compiled in this session); false when no bound module holds the cell.
OBJAPI bool dsvtDescribeCode(std::uint32_t codeCell, char* out, int size);  // logs 35056 in its own bracket
OBJAPI int dsvtPostErrorReport(UIManager* document);
OBJAPI std::uint16_t dsvtResetErrorsAndDVT(UIObject* o, void* data);
OBJAPI int dsvtCleanupDVTS(UIManager* document);
OBJAPI int dsvtScrubAllButCalc(UIManager* document);
OBJAPI int dsvtRebuildDictionary(UIManager* document);
OBJAPI int dsvtRebuildIndexes(UIManager* document, DsvtCatalog* catalog);
OBJAPI int dsvtSanityCheck(UIManager* document, DsvtCatalog* catalog);  // 1: every id agrees
OBJAPI int dsvtShowDictionary(UIManager* document);
OBJAPI int dsvtRemapIndexes(UIManager* document);
OBJAPI int dsvtHasAnyKel(UIObject* container);
OBJAPI int dsvtHasFormKel(UIObject* o);
// The number a module's directory gives an object: its place (from 1) in the walk of the
// document's stored objects, as the document file numbers them; 0 for none.
OBJAPI std::uint32_t dsvtModuleNumber(UIObject* o);
// Binds a module to the document: its code mapped, and each object's compiled methods entered
// from the module's directory by object number. Answers 0 or the binding's error code; on an
// error nothing of the module stays bound.
OBJAPI int dsvtBindModule(UIManager* document, kelexec::kelDLL* module, int delivered, int report);
// Releases the module bound to the document (its compiled methods lose their entries).
OBJAPI void dsvtUnbindModule(UIManager* document);
