// The Kelscript compiler: compile requests, their messages and the compiled output.
//
// A caller makes one kelParser per compiled module, hands it the compile requests of a document
// one by one (kelContext) and ends the run with kelFinish, which hands the code, the data-area
// size and the module datum list to the module writer. Messages come back with line and column
// in the caller's DSTerrors lists.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#define KCAPI __attribute__((visibility("default")))
// Internal declarations that the library's own tests call: exported for them, not for users.
#define KCTESTAPI __attribute__((visibility("default")))

namespace kelcomp {
struct Compiler;
}
namespace kelexec {
class kelDLLComp;
}

// The message list of one request (caller-owned).
class KCAPI DSTerrors {
 public:
  struct Entry {
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::int32_t warning = 0;  // 0 error, 1 warning
    char text[80] = {};        // at most 79 characters
    Entry* next = nullptr;
  };
  DSTerrors() = default;
  ~DSTerrors();
  DSTerrors(const DSTerrors&) = delete;
  DSTerrors& operator=(const DSTerrors&) = delete;

  void Append(int line, int column, bool warning, const char* text);
  // The entry at the read cursor, then advances; 0x8102 past the end.
  int GetNextError(const char** text, int* line, int* column, int* warning);
  // The last error when the list holds one, else the last warning; 0x8102 when empty.
  int GetLastError(const char** text, int* line, int* column, int* warning) const;
  std::uint32_t ctErrors() const;
  std::uint32_t ctWarnings() const;
  std::uint32_t ctEntries() const;
  const Entry* first() const { return head_; }

 private:
  Entry* head_ = nullptr;
  Entry* tail_ = nullptr;
  Entry* cursor_ = nullptr;
};

// The design document a request belongs to, as far as the compiler reads it.
struct kelCompileDocument {
  std::uint16_t moduleNumber = 0;
  bool library = false;  // a library document: procedures get the hidden LIB_SELF parameter
  // The form engine's field-reference service for calculated fields: resolves (table name, field
  // name, summary code) into the table link number, the field number and the field type (type
  // in the low 16 bits, subtype in the high 16 bits); false for an invalid reference. Null: the
  // document has no data model, and every field reference is invalid.
  bool (*fieldReference)(const kelCompileDocument* document, const char* table, const char* field, int code,
                         std::int32_t* link, std::int32_t* fieldNumber, std::int32_t* fieldType) = nullptr;
  void* owner = nullptr;  // the caller's document, for the service
};

// The aggregator table of a calculated field (built by the calculated-field requests).
struct AggregatorInfo {
  struct Entry {
    std::uint8_t kind = 0;    // 0 a table field, 1 an object of the document, 2 a group
    std::uint8_t code = 0;    // group: summary position + 1 (0 for the whole expression); value: operator code
    std::uint16_t count = 0;  // group: entries that follow
    std::int32_t link = 0;    // value: table link
    std::int32_t field = 0;
    std::int32_t fieldType = 0;
  };
  virtual ~AggregatorInfo() = default;
  virtual int query() const { return 1; }
  // The stored form: the entry count (2 bytes), then 16 bytes per entry, four 32-bit words: the
  // kind, then for a group its summary position + 1 and its count, for a value its summary code,
  // table link and field number.
  std::vector<std::uint8_t> SaveMe() const {
    std::vector<std::uint8_t> out(2 + 16 * entries.size(), 0);
    const std::uint16_t n = std::uint16_t(entries.size());
    out[0] = std::uint8_t(n), out[1] = std::uint8_t(n >> 8);
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      const std::uint32_t w[4] = {e.kind, e.code, e.kind == 2 ? e.count : std::uint32_t(e.link),
                                  e.kind == 2 ? 0u : std::uint32_t(e.field)};
      for (int k = 0; k < 4; ++k)
        for (int b = 0; b < 4; ++b) out[2 + 16 * i + 4 * size_t(k) + size_t(b)] = std::uint8_t(w[k] >> (8 * b));
    }
    return out;
  }
  std::vector<Entry> entries;
  int groups = 0;
};

struct kelSymbolHandle;  // an object or method symbol of the compiler's symbol table

// The kinds of compile request (kelContext::kind), in the order a document issues them: its
// objects, its sections Const, Type, Uses and Var, the header passes, then the bodies. Any other
// kind compiles nothing.
enum kelRequestKind : std::int32_t {
  kelRequestObject = 0,      // declares an object of the document (no source)
  kelRequestUses = 1,        // the Uses section: outside libraries and their procedures
  kelRequestType = 2,        // the Type section
  kelRequestVar = 3,         // the Var section: module variables
  kelRequestConst = 4,       // the Const section
  kelRequestHeaders = 7,     // header pass of a method or of the Proc section
  kelRequestMethodBody = 8,  // body pass of a method (its header pass's symbol handed back)
  kelRequestCalcField = 10,  // a calculated field's expression
  kelRequestProcBody = 11,   // body pass of the Proc section
};

// One compile request (built and owned by the caller).
struct KCAPI kelContext {
  kelContext();
  ~kelContext();
  kelContext(const kelContext&) = delete;
  kelContext& operator=(const kelContext&) = delete;

  std::int32_t kind;
  const kelCompileDocument* document;
  const char* source;
  std::int32_t methodId;
  std::int32_t builtIn;
  kelSymbolHandle* self;
  std::uint32_t entryOffset;  // result: the routine's entry in the code block
  std::uint32_t codeStart;    // result
  // Kind-0 input: the object's dotted path (names from the outermost inward), its class name,
  // the number of its script methods, and whether it is an OLE control (its members after "^"
  // are the control's own, bound by name at run time).
  std::vector<std::string> objectPath;
  const char* objectClassName;
  std::int32_t objectMethodCount;
  std::int32_t objectOleControl;
  DSTerrors* messages;
  std::uint32_t codeSize;                       // result
  std::unique_ptr<AggregatorInfo> aggregators;  // kind-10 result
  std::int32_t debug;
  std::int32_t callerError;
  char* prototype;                // kind-7 result for a custom method: 151 bytes, freed by the caller (delete[])
  kelSymbolHandle* methodSymbol;  // kind-7 result, kind-8 input
  std::uint32_t* debugLines;      // count, then the lines; freed by the destructor
  // Result: where each statement's code starts in the code block and the source line it
  // starts on, in code order; what a failure's report names its line from.
  struct LineMark {
    std::uint32_t code;
    std::uint32_t line;
  };
  std::vector<LineMark> lines;
};

// What kelFinish hands over: the module as the writer receives it.
struct kelModuleOutput {
  std::vector<std::uint8_t> code;
  std::vector<std::uint8_t> symbols;  // the symbol block (empty: none)
  std::uint32_t dataSize = 0;         // data-area size plus 10
  std::uint32_t datumCount = 0;       // the module datum list
  std::uint32_t datumOffset = 0;
  std::uint32_t initStart = 0, releaseStart = 0;  // the module's initialisation and release routines
  std::vector<std::string> names;                 // the name table (string constants, automation names)
  struct Import {
    std::string procedure, library;
    std::uint32_t offset;
  };
  std::vector<Import> imports;
  struct Method {
    std::string mangled;  // the mangled name (zero byte excluded)
    std::uint32_t entry;
  };
  std::vector<Method> methods;
};

// The compiler of one module. The module writer (kelexec/module.h) receives what kelFinish hands
// over; without a writer the compiler keeps the String constants' name table itself. Either way
// the finished module is also kept as a kelModuleOutput for the caller to read.
class KCAPI kelParser {
 public:
  explicit kelParser(kelexec::kelDLLComp* writer);
  ~kelParser();
  kelParser(const kelParser&) = delete;
  kelParser& operator=(const kelParser&) = delete;
  std::uint16_t compile(kelContext& request);
  int kelFinish();
  std::uint16_t runError() const;
  kelcomp::Compiler* state() { return state_.get(); }
  // The module kelFinish handed over; null before a successful finish.
  const kelModuleOutput* output() const { return output_.get(); }

 private:
  std::unique_ptr<kelcomp::Compiler> state_;
  kelexec::kelDLLComp* writer_;
  std::unique_ptr<kelModuleOutput> output_;
};

namespace kelcomp {

constexpr int kErrGeneral = 0x8102;   // "Internal error."
constexpr int kErrNoMemory = 0x8101;  // "Out of memory."
constexpr int kErrObjectName = 35055;

// Mangled method name: the name, the argument count plus one, a passing-mode byte (0 value,
// 1 var, 2 const) and a class-id byte per argument, the result class when there is one (0 for
// none), a zero byte. Answers the length without the zero byte.
KCAPI int MangleMethodName(std::string* out, const char* name, const std::uint8_t* argClasses,
                           const std::uint8_t* argModes, int argCount, int resultClass);
// The declaration text of a mangled name, with an optional prefix.
KCAPI std::string PrototypeFromMangled(const std::string& mangled, const char* prefix = nullptr);
// The built-in header of an event method (method ids 0 to 32); false when there is none.
KCAPI bool LoadMethodPrototype(int methodId, char* buffer, int size);

// Where the property part of a dotted name starts for a value of the class: the index of the
// first name of the part, -1 for none; *takesNames tells whether the class takes dotted names.
KCAPI int PropertyPartStart(const std::vector<std::string>& names, int classId, bool* takesNames);
// Test hook: stands for the design-object runtime's property catalog (simple names by index)
// and the full names its classes expose; null restores the catalog lookup.
KCAPI void SetPropertyCatalogForTest(const std::vector<std::string>* names,
                                     const std::vector<std::pair<std::string, std::uint32_t>>* full);

}  // namespace kelcomp

// Property names and ids (the run time's table over the property catalog).
extern "C" {
// The simple name of a property index.
KCAPI char* kelGetPropertyName(int index, char* buffer);
// The dotted name of a full property id ("" for 0).
KCAPI char* kelGetFullPropertyName(std::uint32_t id, char* buffer);
// The full property id of a dotted name, without regard to case; 0 when unknown.
KCAPI std::uint32_t kelGetFullPropertyId(const char* name);
KCAPI void kelReleasePropertyTables();
}

// ---------------------------------------------------------------------------------------------
// Objects by name and the scripting environment of an object.
struct kelEnvironment;

// What the design-object runtime supplies for object lookups by name: the name search of a
// container (deep: the whole subtree), the absolute search of a document, the document's active
// object and the objects last clicked (right: with the right button). Until it registers one,
// only the object words designate objects. It also gives the property catalog the compiler
// names properties from: the count of simple properties, the script name of one (into a 48-byte
// buffer) and the full dotted names the registered classes expose, handed one by one to add.
struct kelObjectLookup {
  std::uint32_t (*findName)(std::uint32_t container, const char* name, int deep);
  std::uint32_t (*findNameAbsolute)(std::uint32_t document, const char* name);
  std::uint32_t (*activeObject)(std::uint32_t document);
  std::uint32_t (*lastClicked)(std::uint32_t document, int right);
  int (*propertyCount)();
  char* (*propertyName)(int index, char* buffer);
  int (*propertyNames)(void (*add)(const char* name, std::uint32_t id, void* data), void* data);
};
// Registers the lookups (null withdraws them).
KCAPI void kelSetObjectLookup(const kelObjectLookup* lookup);
// The scripting environment of the document an object belongs to; null when it has none.
KCAPI kelEnvironment* kelGetEnvironment(std::uint32_t object);
// The object a (dotted) name designates relative to a container, or 0. *kind tells which
// object word matched the whole name (1 self, 2 active, 3 container, 4 subject,
// 5 LastMouseClicked, 6 LastMouseRightClicked), 0 for none. Containers are walked outward when
// `walkOutward` is set, up to a page or form level, then the whole document is searched.
KCAPI std::uint32_t kelFindObjectWithName(const char* name, std::uint32_t container, int deep, int walkOutward,
                                          std::uint8_t* kind);

// ---------------------------------------------------------------------------------------------
// The symbol block of a compiled module, read by the debugger.
//
// The scope of a routine's parameters and locals (by routine name), 0 when the block has none.
KCAPI std::uint32_t symRoutineScope(const std::uint8_t* symbols, std::uint32_t size, const char* name);
// The address of a variable's or constant's value: the name is searched from `scope` (the
// routine's scope, or 86 for the module scope) outward. A local lies at the frame's cell +
// offset (held by reference: at the cell stored there), a module variable at the data area's
// cell + offset, a constant of a class of the class library in the block itself. *classId gets
// the value's class. Null for anything else, and for an address outside the mapped areas.
KCAPI void* symGetDataPtr(const std::uint8_t* symbols, std::uint32_t size, std::uint32_t dataCell,
                          std::uint32_t frameCell, std::uint32_t scope, const char* name, std::uint8_t* classId);
