// The built-in vocabulary of Kelscript: the byte-packed records that kelrun defines and the
// compiler reads, the library descriptor, and the lookups that resolve class names, calls,
// operators, copies and constants.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstddef>
#include <cstdint>

#define KELAPI extern "C" __attribute__((visibility("default")))

typedef void (*kelEntryPoint)();

// User levels of vocabulary items.
enum USERLEVEL { Undocumented = 0, Advanced = 1, Intermediate = 2, Beginner = 3 };

// Bit 7 of every class-id byte of the records marks a var parameter.
constexpr uint8_t kelVarClassBit = 0x80;
constexpr uint8_t kelClassIdMask = 0x7F;

// methodFlags bits.
constexpr int8_t kelMethodVirtual = 0x01;
constexpr int8_t kelMethodVarArgs = 0x02;

constexpr int kelHashBuckets = 2048;
constexpr int kelClassIdSlots = 82;

// Answers of kelLookupMethod.
constexpr int kelErrNotByReference = 35052;     // "Constant object or parameter cannot be modified."
constexpr int kelErrParameterMismatch = 35053;  // "Parameter mismatch."
constexpr int kelErrUnknownMethod = 35054;      // "Unknown method name."
constexpr int kelErrInternal = 34818;           // "An unexpected error occurred."

struct kelExternalClassDefinition;

// The records live in memory only: the compiler, the interpreter and the listing procedures
// reach them through these declarations, and compiled modules keep only the dispatch ids the
// lookups answer. Records with pointer fields therefore have the natural layout of the target
// (field order and the widths of the other fields as given, pointers pointer-sized); records
// without pointers stay byte-packed.

#pragma pack(push, 1)
struct kelOperatorEntry {
  int32_t operatorKind;
  uint8_t leftClass;
  uint8_t rightClass;
  uint8_t resultClass;
};
#pragma pack(pop)
static_assert(sizeof(kelOperatorEntry) == 7);
static_assert(offsetof(kelOperatorEntry, leftClass) == 4);
static_assert(offsetof(kelOperatorEntry, resultClass) == 6);

struct kelMethodEntry {
  kelMethodEntry* nextMethod;
  const kelExternalClassDefinition* methodClass;
  uint32_t nameHash;
  int32_t methodNumber;
  int8_t cArgs;
  int8_t methodFlags;
  const char* methodName;
  uint8_t resultClass;
  uint8_t argClasses[15];
};
static_assert(sizeof(kelMethodEntry) == 56);
static_assert(offsetof(kelMethodEntry, nameHash) == 16);
static_assert(offsetof(kelMethodEntry, cArgs) == 24);
static_assert(offsetof(kelMethodEntry, methodName) == 32);
static_assert(offsetof(kelMethodEntry, resultClass) == 40);
static_assert(offsetof(kelMethodEntry, argClasses) == 41);

struct kelDocumentEntry {
  int32_t docKind;  // 1 method, 0 procedure
  const char* docName;
  const char* docSignature;
  const char* docReturn;
  int32_t docLevel;
};
static_assert(sizeof(kelDocumentEntry) == 40);
static_assert(offsetof(kelDocumentEntry, docName) == 8 && offsetof(kelDocumentEntry, docLevel) == 32);

struct kelExternalClassDefinition {
  const char* className;
  int32_t classId;
  int32_t classSize;
  int32_t classVersion;
  uint32_t classAttributes;
  int32_t userlevel;
  int32_t cConstructors;
  const kelEntryPoint* classConstructors;
  int32_t cOperators;
  const kelOperatorEntry* classOperators;
  int32_t cMethods;
  kelMethodEntry* classMethods;
  int32_t cProcVector;
  const kelEntryPoint* const* classProcVector;
  int32_t cMethodVector;
  // Dispatch ids: slot number times 4 (the width of a slot cell of the stored form) on every
  // target; the interpreter turns them into slot numbers, never into byte offsets of a table.
  const int32_t* classMethodVector;
  int32_t cDocs;
  const kelDocumentEntry* classDocs;
};
static_assert(sizeof(kelExternalClassDefinition) == 120);
static_assert(offsetof(kelExternalClassDefinition, classAttributes) == 20);
static_assert(offsetof(kelExternalClassDefinition, classConstructors) == 32);
static_assert(offsetof(kelExternalClassDefinition, cOperators) == 40);
static_assert(offsetof(kelExternalClassDefinition, cMethods) == 56);
static_assert(offsetof(kelExternalClassDefinition, cMethodVector) == 88);
static_assert(offsetof(kelExternalClassDefinition, classDocs) == 112);

// The width of a slot cell that dispatch ids count in.
constexpr int32_t kelDispatchSlotWidth = 4;

// Class attribute bits.
constexpr uint32_t kelClassExternalType = 0x01;
constexpr uint32_t kelClassAggregate = 0x02;
constexpr uint32_t kelClassUnlisted = 0x04;
constexpr uint32_t kelClassDesignObject = 0x10;

struct kelConstantEntry {
  kelConstantEntry* nextConstant;
  uint32_t nameHash;
  const char* constantName;
  uint8_t constantClass;  // 14 Number, 16 LongInt, 17 SmallInt, 18 Logical
  uint8_t nameLength;
  const void* constantValue;
  int32_t constantLevel;
};
static_assert(sizeof(kelConstantEntry) == 48);
static_assert(offsetof(kelConstantEntry, constantClass) == 24);
static_assert(offsetof(kelConstantEntry, constantValue) == 32);
static_assert(offsetof(kelConstantEntry, constantLevel) == 40);

struct kelConstantHeader {
  const char* groupName;
  int32_t groupId;
  int32_t cConstants;
  kelConstantEntry* groupConstants;
  int32_t groupLevel;
};
static_assert(sizeof(kelConstantHeader) == 32);
static_assert(offsetof(kelConstantHeader, groupConstants) == 16);

struct kelLibraryEntry {
  int32_t cClasses;
  kelExternalClassDefinition* libraryClasses;
  int32_t cConstantGroups;
  kelConstantHeader* libraryConstants;
};
static_assert(sizeof(kelLibraryEntry) == 32);

struct kelLibraryDescriptor {
  int32_t cLibraries;
  kelLibraryEntry libraries[1];
};
static_assert(sizeof(kelLibraryDescriptor) == 40 && offsetof(kelLibraryDescriptor, libraries) == 8);

// What kelGetClassDefinitions copies for the compiler; the fourth field is not written.
struct kelCompilerClassDefinition {
  const char* className;
  int32_t classId;
  int32_t classSize;
  int32_t reserved;
  uint32_t classAttributes;
};
static_assert(sizeof(kelCompilerClassDefinition) == 24);

struct kelSearchMethod {
  const char* searchName;
  uint8_t searchResultClass;
  uint8_t cSearchArgs;
  uint8_t searchArgClasses[15];
};
static_assert(offsetof(kelSearchMethod, cSearchArgs) == 9);
static_assert(offsetof(kelSearchMethod, searchArgClasses) == 10);
static_assert(sizeof(kelSearchMethod) == 32);

#pragma pack(push, 1)
struct kelSearchMethodReturn {
  uint8_t resultClass;
  int32_t dispatchId;
  int32_t methodFlags;
};
static_assert(sizeof(kelSearchMethodReturn) == 9);

struct kelSearchOperator {
  int32_t operatorKind;
  uint8_t leftClass;
  uint8_t rightClass;
};
static_assert(sizeof(kelSearchOperator) == 6);

struct kelSearchOperatorReturn {
  uint8_t resultClass;
  int32_t dispatchId;
  int32_t reserved1;
  int32_t reserved2;
};
static_assert(sizeof(kelSearchOperatorReturn) == 13);
#pragma pack(pop)

struct kelSearchConstantReturn {
  uint8_t constantClass;
  const void* constantValue;
};
static_assert(sizeof(kelSearchConstantReturn) == 16 && offsetof(kelSearchConstantReturn, constantValue) == 8);

typedef int32_t kelConstantId;

// A vocabulary to search: the built-in one, or a small one that a caller assembled.
struct kelVocabulary {
  const kelLibraryDescriptor* library;
  kelExternalClassDefinition* const* classInfo;  // kelClassIdSlots slots, null where no record
  kelMethodEntry* const* methodBuckets;          // kelHashBuckets chain heads
  kelConstantEntry* const* constantBuckets;      // kelHashBuckets chain heads
};

// Name hash: each byte upper-cased (ASCII), h = (h + b*b) << 1 in 32 bits; null gives 0.
KELCPPAPI uint32_t kelNameHash(const char* name);
KELCPPAPI uint32_t kelNameHashN(const char* name, size_t n);

// Fill nameHash, methodClass and the chains of every method entry, in class-array order and
// method-array order within a class. buckets must hold kelHashBuckets heads.
KELCPPAPI void kelLinkMethodChains(kelExternalClassDefinition* classes, int cClasses, kelMethodEntry** buckets);
// Likewise for constants, in header order and entry order within a group.
void kelLinkConstantChains(kelConstantHeader* groups, int cGroups, kelConstantEntry** buckets);

// The built-in vocabulary, complete before first use.
KELCPPAPI const kelVocabulary& kelBuiltinVocabulary();

// The lookups over any vocabulary; the exports below apply them to the built-in one.
KELCPPAPI int kelVocabLookupMethod(const kelVocabulary& v, const kelSearchMethod* r, kelSearchMethodReturn* out,
                                   int mode);
KELCPPAPI int kelVocabLookupParmPass(const kelVocabulary& v, const kelSearchMethod* r, kelSearchMethodReturn* out);
KELCPPAPI int kelVocabLookupOperator(const kelVocabulary& v, const kelSearchOperator* r, kelSearchOperatorReturn* out);
kelConstantEntry* kelVocabFindConstant(const kelVocabulary& v, const char* name, int length);
int kelVocabLookupConstant(const kelVocabulary& v, const char* name, kelSearchConstantReturn* out);
const char* kelVocabLookupConstantName(const kelVocabulary& v, kelConstantId group, int valueClass, const void* value);
int kelVocabLookupConstantsGroup(const kelVocabulary& v, const char* name, kelConstantId* out);
KELCPPAPI int kelVocabFindClassIdOf(const kelVocabulary& v, const char* name);

// The last internal error that a library function reported (code, line of the check); 0 when
// none was reported since the last reset. No script runs while these are read.
KELCPPAPI int kelLastLibraryError(int* line);
KELCPPAPI void kelResetLibraryError();
// How many operator lookups met a left class without a record (each one warned once).
KELCPPAPI int kelInvalidKeyClassWarnings();

KELAPI int kelLibraryCount();
KELAPI int kelLibraryClassCount(int library);
KELAPI int kelGetClassDefinitions(int library, kelCompilerClassDefinition* array, int count);
KELAPI kelExternalClassDefinition* kelGetClass(int library, int position);
KELAPI const char* kelGetClassName(int library, int position);
KELAPI int kelGetClassId(int library, int position);
KELAPI kelMethodEntry* kelGetMethods(int library, int position);
KELAPI int kelGetMethodsCount(int library, int position);
KELAPI const kelDocumentEntry* kelGetDocs(int library, int position);
KELAPI int kelGetDocsCount(int library, int position);
KELAPI kelConstantHeader* kelGetConstants(int library);
KELAPI int kelGetConstantsCount(int library);
KELAPI kelConstantEntry* kelFindConstant(const char* name, int length);
KELAPI int kelLookupConstant(const char* name, kelSearchConstantReturn* out);
KELAPI const char* kelLookupConstantName(kelConstantId group, int valueClass, const void* value);
KELAPI int kelLookupConstantsGroup(const char* name, kelConstantId* out);
KELAPI int kelLookupOperator(const kelSearchOperator* request, kelSearchOperatorReturn* out);
KELAPI int kelLookupMethod(const kelSearchMethod* request, kelSearchMethodReturn* out, int mode);
KELAPI int kelLookupParmPass(const kelSearchMethod* request, kelSearchMethodReturn* out);
KELAPI int kelFindClassIdOf(const char* name);
KELAPI int kelHasClassName(uint8_t classId);
KELAPI uint32_t kelGetClassAttributes(unsigned classId);
KELAPI kelExternalClassDefinition* const* GetRtlClassInfo();
// Builds a value of a class above the value classes in caller storage (of the class's size) with
// the class's first constructor: 1 built, 0 the id has no record or no constructor, -1 the
// class's constructors are not built.
KELAPI int kelConstructObjectValue(int classId, void* storage, std::uintptr_t extra);

// The class name of a class id in one static 80-byte buffer (overwritten by every call); null
// and the internal error when the id has no record.
KELAPI char* kelGetClassNameOf(unsigned classId);
// classSize of the id's record; 0 for an id without one.
KELAPI int kelDatumSize(unsigned classId);
