// Compiled modules: what a compilation produces, what a module file holds, and what the run time
// binds to a document.
//
// A compiled module holds the byte-code of one document's methods (one code block that starts with
// the 8-byte module stub), the directory that binds compiled methods to the document's objects, the
// symbol block that other scripts read when they use the document as a library, the outside
// procedures of `Uses` blocks, the name tables (late-bound property names and the texts of String
// constants) and, in a file, the design document itself.
//
// The compiler fills a kelModule through the writer kelDLLComp (NewKelDLLComp); the writer builds
// the in-memory blocks or writes the module file; LoadPDllFile reads a file back into a kelDLLFile;
// both answer the kelDLL operations, and kelBindModule hands either one to the executor (after the
// byte-code checker has passed the code).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelexec/kelexec.h"
#include "kelexec/pageblock.h"

struct kelEnvironment;

namespace kelexec {

// ---------------------------------------------------------------------------------------------
// Error codes of the module files.
constexpr int kErrModuleMemory = 33025;    // out of memory
constexpr int kErrModuleInternal = 33026;  // internal error: damaged file, failed read, missing block
constexpr int kErrModuleWrite = 33817;     // a write to the module file failed
constexpr int kErrModuleReplaced = 33888;  // the compiled file changed since this document wrote it
constexpr int kErrModuleOpen = 33889;      // the target or the source cannot be opened
constexpr int kErrModuleNotFound = 34881;  // the module file cannot be opened
// A module over the compiler's own limits is refused as the compiler refuses to make one.
constexpr int kErrModuleTooLarge = kErrModuleMemory;
// The most code one module holds: the compiler's code buffer (2 MB) less the room it keeps for
// one instruction (2 KB).
constexpr std::uint32_t kMaxModuleCode = 0x200000 - 2048;
constexpr int kErrOldDeliveredReport = 34852;
constexpr int kErrOldDeliveredForm = 35043;
constexpr int kErrImportMissing = 35042;  // "Cannot find reference '%0ds' in DLL library '%1ds'."
constexpr int kErrUnnamedDelivery = 35001;
constexpr int kErrNoUniqueName = 35014;
constexpr int kErrSyntaxElsewhere = 35056;
constexpr int kErrLibraryNotFound = 27570;
constexpr int kErrLibraryHasErrors = 27576;
constexpr int kErrLibraryVersion = 27572;
constexpr int kErrLibraryNoSymbols = 27573;

// Fixed values of the format.
constexpr std::uint16_t kModuleSignature = 0x8272;
constexpr std::uint16_t kModuleVersion = 0x1101;
constexpr std::uint32_t kModuleHeaderBytes = 220;
constexpr std::uint32_t kModuleStubBytes = 8;  // code block: 90 90 90, E9 and a 32-bit displacement
constexpr std::uint32_t kDocumentChunkBytes = 32767;
constexpr std::uint32_t kMaxMemoryBlock = 65520;  // largest block built in memory
constexpr std::uint32_t kNamesPerTable = 16;
constexpr std::size_t kMaxNameLength = 255;
constexpr std::size_t kMaxImportNameLength = 127;
constexpr std::uint32_t kAttachedCalcField = 1;  // kind of the attached calculated-field record

// Resource types (integer ids, high bit set).
enum kelModuleResource : std::uint16_t {
  kResCompat = 0x8100,
  kResMarker = 0x8101,
  kResDocument = 0x8102,
  kResImports = 0x8105,
  kResSymbols = 0x8107,
  kResDirectory = 0x8108,
  kResCode = 0x8109,
  kResNames = 0x8006,
};

// ---------------------------------------------------------------------------------------------
// What a compilation produces.

// The 220-byte module header, field by field (the rest of the header is zero).
struct kelModuleHeader {
  std::uint16_t signature = kModuleSignature;
  std::uint16_t version = kModuleVersion;
  std::uint16_t debugValid = 1;  // the debug word is valid
  std::uint8_t compiledWithErrors = 0;
  std::uint8_t sourcePresent = 1;  // 0 in delivered files
  std::uint32_t debugWord = 0;     // the document's compile flags; bit 2: debug option
  std::uint32_t codeSize = 0;
  std::uint32_t dataSize = 0;
  std::uint32_t extraCount = 0;  // extra records after the header
  std::uint32_t extraSize = 10;
  std::uint32_t datumCount = 0;   // the module datum list (module-level variables)
  std::uint32_t datumOffset = 0;  // its code-block offset (inline in the finaliser)
  std::uint32_t symbolSize = 0;   // 0 for a delivered document
};

// One method of an object: offsets are byte offsets into the code block.
struct kelModuleMethod {
  std::uint32_t id = 0;            // method id in the document's catalog
  std::uint32_t entry = 0;         // the method's native entry
  std::uint32_t second = 0;        // second code offset (same base; 0 for none)
  std::uint32_t value = 0;         // the method-table entry's value word
  std::uint32_t attachedKind = 0;  // kAttachedCalcField, else 0
  bool hasAttached = false;
  // The attached calculated-field record in its own form: w16 entry count, then 16 bytes each.
  std::vector<std::uint8_t> attached;
  bool hasList = false;
  std::vector<std::uint32_t> list;
};

// The methods of one object of the document.
struct kelModuleObject {
  std::uint16_t number = 0;  // the object's number in its document
  std::vector<kelModuleMethod> methods;
};

// An outside procedure of a `Uses` block. The code-block offset is that of the 32-bit operand of
// the opCallExt or opCallExtRet that calls it: the compiler leaves there the shape of the call
// (kelImportShape) and binding replaces it with the outside-entry index of the procedure.
struct kelModuleImport {
  std::string procedure;
  std::string library;
  std::uint16_t codeOffset = 0;
};

// The shape of an outside call: argument words (0 to 8), result kind (kExternalWord,
// kExternalDouble or kExternalExtended) and whether the arguments stay for an opPopStack that follows.
constexpr std::uint32_t kelImportShape(int words, int kind, bool callerPops) {
  return std::uint32_t(words & 0xFF) | std::uint32_t(kind & 0xFF) << 8 | (callerPops ? 0x10000u : 0u);
}

// The name list: index 0 holds the seed "0", names are at most 255 characters, equal names share
// one index. Name n lives in name table n / 16.
class KXAPI kelNameList {
 public:
  kelNameList();
  // Adds a name (cut to 255 characters); answers its index, the existing one for a duplicate.
  std::uint32_t add(const std::string& name);
  // The index of a name, 0 when it is absent (and not "0").
  std::uint32_t find(const std::string& name) const;
  const std::string* at(std::uint32_t index) const;
  std::uint32_t count() const { return std::uint32_t(names_.size()); }
  std::uint32_t tableCount() const { return (count() + kNamesPerTable - 1) / kNamesPerTable; }
  // Table t (from 0) in the file form: per name b8 length and the characters.
  std::vector<std::uint8_t> table(std::uint32_t t) const;
  void clear();

 private:
  std::vector<std::string> names_;
  std::uint32_t buckets_[256];
  std::vector<std::uint32_t> chain_;
};

// A whole compiled module.
struct kelModule {
  std::string name;                   // module name: the document's file name without its extension
  kelModuleHeader header;             // codeSize, symbolSize are kept equal to the blocks below
  bool delivered = false;             // the attached document is a delivered document (no symbols, no lists)
  std::vector<std::uint8_t> code;     // begins with the module stub
  std::vector<std::uint8_t> symbols;  // the compiler's symbol table
  std::uint32_t initialiser = 0;      // code offset of the module initialiser, 0 for none
  std::uint32_t finaliser = 0;        // code offset of the module finaliser, 0 for none
  std::vector<kelModuleObject> objects;
  std::vector<kelModuleImport> imports;
  kelNameList names;
};

// Appends the module stub to an empty code block (the compiler's first emission).
KXAPI void kelEmitModuleStub(std::vector<std::uint8_t>& code);
// Appends the 5-byte native entry of a method that starts at the end of the code (a relative call
// to offset 3, the stub's jump).
KXAPI void kelEmitNativeEntry(std::vector<std::uint8_t>& code);

// ---------------------------------------------------------------------------------------------
// Module objects (the operations of the class tree, in slot order).

// A block handed out by the module: its bytes (valid until the module goes).
struct kelModuleBlock {
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  explicit operator bool() const { return data != nullptr; }
};

class KXAPI kelDLL {
 public:
  virtual ~kelDLL();
  kelDLL(const kelDLL&) = delete;
  kelDLL& operator=(const kelDLL&) = delete;

  // 1. Drops one reference; destroys the object when no reference and no keep-alive remain.
  virtual void release();
  // 2. Writes the module file (writer only; else 33026).
  virtual int writeFile(const char* sourcePath, const char* targetPath);
  // 3. Builds the in-memory blocks (writer only; else 33026).
  virtual int build();
  // 4. Finishes loading (the file-loaded module closes its file).
  virtual void finishLoading();
  // 5. Copies name n into buffer (at most length - 1 characters and a zero); answers the count,
  //    0 when the name does not exist.
  virtual int copyName(std::uint32_t n, char* buffer, int length);
  // 6. Name n (the length byte stands just before it), or null.
  virtual const char* name(std::uint32_t n, std::uint8_t* length = nullptr);
  // Name n whole and ending in a zero, or null: what name() answers, from an index made once
  // whenever the name tables are set, so that a running module finds its constants in one step.
  const char* nameText(std::uint32_t n);
  // 7. to 10. The module directory (in-memory form: no size word), the symbol block, library
  //    import table i (from 1) and the release of the current block.
  virtual kelModuleBlock directory();
  virtual kelModuleBlock symbolBlock();
  virtual kelModuleBlock importTable(std::uint32_t i);
  virtual void releaseBlock();

  // The code block, its header (read from the directory) and the name tables.
  kelModuleBlock codeBlock() const { return {code_.empty() ? nullptr : code_.data(), std::uint32_t(code_.size())}; }
  std::uint32_t importTableCount() const { return std::uint32_t(imports_.size()); }
  std::uint32_t nameTableCount() const { return std::uint32_t(nameTables_.size()); }

  void addRef() { ++refs_; }
  void makeLongLived() { ++keepAlive_; }
  void destroyLongLived();
  int references() const { return refs_; }
  bool built() const { return built_; }

 protected:
  kelDLL() = default;
  int refs_ = 1;
  int keepAlive_ = 0;
  bool built_ = false;
  std::vector<std::uint8_t> directory_;  // in-memory form, no size word
  std::vector<std::uint8_t> symbols_;
  std::vector<std::vector<std::uint8_t>> imports_;     // file form of each import table
  std::vector<std::vector<std::uint8_t>> nameTables_;  // file form of each name table
  // The names of nameTables_, each ending in a zero, and where name n starts (kNoName: none).
  static constexpr std::uint32_t kNoName = 0xFFFFFFFFu;
  std::vector<char> nameTexts_;
  std::vector<std::uint32_t> nameStarts_;
  void indexNames();
  std::vector<std::uint8_t> code_;
  int current_ = 0;  // the block handed out last (7, 8, 9)
};

// The writer. The compiler's calling order: NewKelDLLComp; setCompileStarted; addName and
// addImport while compiling; at the end setCode, setSymbols, setDataSize (data size plus 10) and
// setDatumList; then build() or writeFile().
class KXAPI kelDLLComp : public kelDLL {
 public:
  kelDLLComp(bool complete, std::uint32_t firstName, std::uint16_t resourceId);
  int writeFile(const char* sourcePath, const char* targetPath) override;
  int build() override;
  int copyName(std::uint32_t n, char* buffer, int length) override;
  const char* name(std::uint32_t n, std::uint8_t* length = nullptr) override;

  // 11. Adds a name; answers its index (duplicates: the existing one).
  std::uint32_t addName(const std::string& name);
  // 12. The module name from a document path: its file-name part without the extension.
  void setModuleName(const char* documentPath);
  // 13. A resident name with a 16-bit value.
  int addResidentName(const std::string& name, std::uint16_t value);
  // 14. A library import: procedure, library, code-block offset of the procedure's entry word.
  int addImport(const std::string& procedure, const std::string& library, std::uint16_t codeOffset);
  // 15. to 18. Code block, data-area size, symbol block, module datum list.
  void setCode(std::vector<std::uint8_t> code);
  void setDataSize(std::uint32_t size) { module.header.dataSize = size; }
  void setSymbols(std::vector<std::uint8_t> symbols);
  void setDatumList(std::uint32_t count, std::uint32_t codeOffset) {
    module.header.datumCount = count, module.header.datumOffset = codeOffset;
  }
  // 19. The document's objects and their methods (what the directory describes).
  void setObjects(std::vector<kelModuleObject> objects) { module.objects = std::move(objects); }
  // 20. to 22.
  std::uint32_t codeSize() const { return std::uint32_t(module.code.size()); }
  std::uint32_t dataSize() const { return module.header.dataSize; }
  std::uint32_t symbolEnd() const { return std::uint32_t(module.symbols.size()); }
  // 23., 24.
  bool compileStarted() const { return compileStarted_; }
  void setCompileStarted() { compileStarted_ = true; }
  void setCompiledWithErrors(bool errors) { module.header.compiledWithErrors = errors ? 1 : 0; }
  void setSourcePresent(bool present) { module.header.sourcePresent = present ? 1 : 0; }

  // The module as compiled (the compiler may fill it directly).
  kelModule module;

 private:
  struct Resident {
    std::string name;
    std::uint16_t value;
  };
  bool complete_;
  std::uint16_t resourceId_;
  bool compileStarted_ = false;
  std::vector<Resident> residents_;
};

// A module read from a file.
class KXAPI kelDLLFile : public kelDLL {
 public:
  explicit kelDLLFile(const char* path);
  ~kelDLLFile() override;
  void finishLoading() override;
  // 11. Document chunk i (from 1): its bytes (without the length word), or none.
  kelModuleBlock documentChunk(std::uint32_t i);
  // 12. Length of document chunk i; 0 with error() 33026 when it does not exist.
  std::uint32_t documentChunkLength(std::uint32_t i);
  std::uint32_t documentChunkCount() const;
  // The whole embedded document (all chunks in order).
  std::vector<std::uint8_t> document();
  int error() const { return error_; }

 private:
  struct Resource {
    std::uint16_t type;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;  // (byte offset, byte length)
  };
  const Resource* find(std::uint16_t type) const;
  bool readAt(std::uint64_t offset, void* out, std::uint32_t bytes);
  bool readSized(std::uint16_t type, std::vector<std::uint8_t>& out, bool& present);
  std::FILE* file_ = nullptr;
  std::uint64_t fileSize_ = 0;
  std::vector<Resource> resources_;
  std::uint16_t shift_ = 0;
  std::vector<std::uint8_t> chunk_;
  int error_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Entry points.

// Creates a writer; every caller passes (1, 0, 1). Answers 0 or 33025.
KXAPI int NewKelDLLComp(int complete, std::uint32_t firstName, std::uint16_t resourceId, kelDLLComp** out);
// Loads a module file; null on any error (the error is in *error when given).
KXAPI kelDLLFile* LoadPDllFile(const char* path, int* error = nullptr);
KXAPI void LoadPDllFileDone(kelDLL* module);
KXAPI void FreePDllFile(kelDLL* module);
KXAPI void dllMakeLongLived(kelDLL* module);
KXAPI void dllDestroyLongLivedDLL(kelDLL* module);
KXAPI int LoadPDllString(kelDLL* module, std::uint32_t index, char* buffer, int length);
// The header of a module directory (in-memory form); false when it is too short or not signed.
KXAPI bool kelReadModuleHeader(kelModuleBlock directory, kelModuleHeader& header);
// Checks a module's header for its document (whether the document has script methods, whether it
// is a report): 34852 (report) or 35043 (form) for a delivered module of another version; else 0,
// and the debug word goes to *debugWord when the header says it is valid (*debugWord unchanged
// otherwise). A module without a readable header answers 33026.
KXAPI int dllLoadDebugInfo(kelDLL* module, bool hasScriptMethods, bool isReport, std::uint32_t* debugWord);
// The symbol block of a library file, taken over by the caller: 0, 27570, 27576, 27572 or 27573.
KXAPI int kelLibrarySymbols(const char* path, std::vector<std::uint8_t>& symbols);

// ---------------------------------------------------------------------------------------------
// Binding a module for the executor.

// A bound method: its object, id and the descriptor the executor enters.
struct kelBoundMethod {
  std::uint16_t object = 0;
  std::uint32_t id = 0;
  std::uint32_t value = 0;
  kelCompiledMethod method{};
  std::uint32_t second = 0;  // cell address of the second code offset, 0 for none
  std::vector<std::uint8_t> attached;
  std::vector<std::uint32_t> list;
};

// What the executor runs: the code block and the data area mapped into the cell address space,
// the method descriptors, the module initialiser and finaliser, the outside entries of the
// imports. Unmaps and frees everything when it goes.
struct KXAPI kelBoundModule {
  kelBoundModule() = default;
  kelBoundModule(const kelBoundModule&) = delete;
  kelBoundModule& operator=(const kelBoundModule&) = delete;
  ~kelBoundModule();

  kelModuleHeader header;
  kelCodeBlock code;           // execute-read once bound
  std::uint32_t codeBase = 0;  // cell address of code[0]
  std::vector<std::uint8_t> data;
  std::uint32_t dataBase = 0;  // cell address of the data area
  std::vector<kelBoundMethod> methods;
  kelCompiledMethod initialiser{};  // entry null for none
  kelCompiledMethod finaliser{};
  std::vector<std::uint32_t> externals;  // outside-entry indexes registered for the imports
  std::vector<HMODULE> libraries;        // libraries loaded for the imports, in load order
  bool importMissing = false;
  bool runnable = false;
  bool needsCompile = false;  // no code, compiled with errors, or of another version
  kelDLL* module = nullptr;   // one reference while bound
  // The methods that other modules may call (a library's), by their whole mangled name without
  // the terminating zero; read from the module's symbol block.
  std::map<std::string, kelCompiledMethod> exported;

  // The descriptor of an object's method, or null.
  const kelCompiledMethod* method(std::uint16_t object, std::uint32_t id) const;
  // The descriptor of a method other modules may call, by its mangled name, or null.
  const kelCompiledMethod* exportedMethod(const char* mangled, std::size_t length) const;
};

// How outside procedures of imports are found: answers the procedure's address or null (the
// library's own error, when it cannot be loaded, goes to *error). Null: kelBindLibrary and
// GetProcAddress for the form.
typedef void* (*kelImportResolver)(const char* library, const char* procedure, int* error);

// What the binding asks of the document the module is bound to: whether it is a delivered
// document, whether it is a report, and whether it has script methods.
struct kelBindDocument {
  bool delivered = false;
  bool report = false;
  bool hasScriptMethods = true;
};

// Binds a module: reads the header and the directory, checks the code with the byte-code checker
// (a refused module gives 35049 and binds nothing), maps the code and a zeroed data area, builds
// the descriptors and resolves the imports (a missing procedure logs 35042 for the form, flags
// importMissing and ends that table). A module compiled with errors or without code binds
// nothing: for a delivered document it answers 34852 (a report) or 35043, for any other it
// answers 0 with needsCompile set. A module of another version binds nothing either when the
// document has script methods (0 with needsCompile when the module says its source is present,
// else 34852 or 35043), and binds normally when it has none. Answers 0 or an error code.
KXAPI int kelBindModule(kelDLL* module, std::uint32_t form, kelImportResolver resolver,
                        std::unique_ptr<kelBoundModule>& out, const kelBindDocument& document = {});
// The header of a module's directory; false when the module has none that reads.
KXAPI bool kelModuleHeaderOf(kelDLL* module, kelModuleHeader& header);

// ---------------------------------------------------------------------------------------------
// Replacing compiled files (atomic: a new file under a unique name in the target's folder,
// renamed over the target; on failure the target keeps its old contents).
struct kelReplaceState {
  // The time stamp of the compiled file as last written by this document (0: none recorded).
  std::uint64_t recordedStamp = 0;
  // The extension the unique file carries while it is written (the kind's, "FTL" ...); the
  // target's own when none is given.
  const char* uniqueExtension = nullptr;
};
// Writes the module to target through a unique file in the target's folder, embedding the
// document file `documentPath`. With force off and a recorded stamp that differs from the
// target's, 33888. Answers 0 or an error code; the new stamp is recorded on success.
KXAPI int kelReplaceCompiledFile(kelDLL* module, const char* documentPath, const char* targetPath, bool force,
                                 kelReplaceState& state);
// The extension of compiled files by document kind (deskproto/documents.h): report "RTL", mail merge
// "MTL", script "STL", library "LTL", else "FTL".
KXAPI const char* kelCompiledExtension(int documentKind);

}  // namespace kelexec
