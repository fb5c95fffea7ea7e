// The library descriptor of the built-in vocabulary and the lookups over it.
#include "kelrun/Grammar/kellibry.h"

#include <cstdio>
#include <cstring>

#include "kelrun/Grammar/kelvocabdata.h"

namespace {

const char kSourceName[] = ".\\Grammar\\kellibry";

// The last error and its line stay until kelResetLibraryError; a successful call does not clear
// them.
int g_lastError = 0;
int g_lastErrorLine = 0;
int g_invalidKeyClassWarnings = 0;

// Internal errors of the library functions. No interpreter frame exists to unwind here, so the
// error is logged and the caller returns its failure value.
void raiseInternalError(int line) {
  g_lastError = kelErrInternal;
  g_lastErrorLine = line;
  std::fprintf(stderr, "%s(%d): error %d: An unexpected error occurred.\n", kSourceName, line, kelErrInternal);
}

// Stands in the four entries of kelNotBuiltConstructors. kelConstructObjectValue recognises that
// array by its address and returns -1 without calling this.
void constructorNotBuilt() { std::fprintf(stderr, "kelrun: the constructors of this value class are not built yet\n"); }

// Folds plain ASCII letters alone, whatever the locale: 'a' (0x61) becomes 'A' (0x41), and bytes
// from 0x80 up stay as they are. The hash and both comparisons use it, so names that compare equal
// also hash equal. Changing it in one place would make lookups search the wrong chain.
unsigned char upperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 0x20 : c; }

bool equalNoCase(const char* a, const char* b) {
  // Two null names count as equal, a null and a real name as different.
  if (!a || !b) return a == b;
  for (;; ++a, ++b) {
    unsigned char x = upperAscii(static_cast<unsigned char>(*a));
    unsigned char y = upperAscii(static_cast<unsigned char>(*b));
    if (x != y) return false;
    // x equals y here, so a zero means that both names ended together.
    if (!x) return true;
  }
}

// Compares exactly n bytes and does not stop at a terminator, so both sides must have that many.
// kelVocabFindConstant makes sure by comparing the lengths first.
bool equalNoCaseN(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (upperAscii(static_cast<unsigned char>(a[i])) != upperAscii(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The failure record: result class 255 and dispatch id -1.
void storeNotFound(kelSearchMethodReturn* out) {
  out->resultClass = 255;
  out->dispatchId = -1;
  out->methodFlags = 0;
}

// Dispatch id of a chosen entry; -1 when the entry's class record does not hold its slot.
int32_t dispatchIdOf(const kelMethodEntry& e) {
  // methodClass is filled in by kelLinkMethodChains; an entry that was not linked gives -1.
  const kelExternalClassDefinition* c = e.methodClass;
  if (!c) return -1;
  // For a virtual method, methodNumber is an index into the class's method vector, and the id
  // stored there is the answer. A missing vector or an index outside it gives -1.
  if (e.methodFlags & kelMethodVirtual) {
    if (!c->classMethodVector || e.methodNumber < 0 || e.methodNumber >= c->cMethodVector) return -1;
    return c->classMethodVector[e.methodNumber];
  }
  // Other methods pack the class into the bits above the low eight: class 5, method 3 gives 5 *
  // 256 + 3 = 1283. The number has to stay below 256, or it would run into the class bits.
  return (c->classId << 8) | e.methodNumber;
}

void storeFound(const kelMethodEntry& e, kelSearchMethodReturn* out) {
  out->resultClass = e.resultClass;
  out->dispatchId = dispatchIdOf(e);
  out->methodFlags = e.methodFlags;
}

// Goes through kelBuiltinVocabulary and not straight to the library, so the method chains are
// linked before an export hands out an entry.
const kelLibraryDescriptor* builtinLibrary() { return kelBuiltinVocabulary().library; }

bool badLibrary(int library) { return library < 0 || library >= builtinLibrary()->cLibraries; }

// A class position outside the library is refused like a bad library rather than read past
// the class array.
bool badClass(int library, int position) {
  // The library test must come first, since the last test indexes the library array with it.
  return badLibrary(library) || position < 0 || position >= builtinLibrary()->libraries[library].cClasses;
}

const kelLibraryEntry& libraryAt(int library) { return builtinLibrary()->libraries[library]; }

kelExternalClassDefinition* classAt(int library, int position) { return &libraryAt(library).libraryClasses[position]; }

}  // namespace

static void procedureNotBound() { std::fprintf(stderr, "kelrun: this built-in procedure is not bound yet\n"); }
const kelEntryPoint kelNotBuiltProcedure = procedureNotBound;

// The address of this array matters, not just its contents: it marks a class whose constructors do
// not exist yet.
const kelEntryPoint kelNotBuiltConstructors[4] = {constructorNotBuilt, constructorNotBuilt, constructorNotBuilt,
                                                  constructorNotBuilt};

// Each byte, folded to upper case, is squared and added, and the sum is doubled, wrapping at 32
// bits. "AB" gives 65 * 65 * 2 = 8450, then (8450 + 4356) * 2 = 25612, while "BA" gives 25874, so
// order counts. Any stored hash depends on this formula, the linked constant chains from the
// generator included.
uint32_t kelNameHashN(const char* name, size_t n) {
  if (!name) return 0;
  uint32_t h = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t b = upperAscii(static_cast<unsigned char>(name[i]));
    h = (h + b * b) << 1;
  }
  return h;
}

uint32_t kelNameHash(const char* name) { return name ? kelNameHashN(name, std::strlen(name)) : 0; }

// Builds the hash chains through the nextMethod fields of the entries themselves, so the class
// arrays must outlive the buckets. Entries are appended at the tail, which keeps class and entry
// order within a chain; kelVocabLookupMethod depends on that order when several entries fit. The
// old links are overwritten, so linking the same arrays again is possible.
void kelLinkMethodChains(kelExternalClassDefinition* classes, int cClasses, kelMethodEntry** buckets) {
  kelMethodEntry* tails[kelHashBuckets] = {};
  for (int b = 0; b < kelHashBuckets; ++b) buckets[b] = nullptr;
  for (int c = 0; c < cClasses; ++c) {
    for (int m = 0; m < classes[c].cMethods; ++m) {
      kelMethodEntry& e = classes[c].classMethods[m];
      // The way back to the class, which dispatchIdOf needs.
      e.methodClass = &classes[c];
      e.nameHash = kelNameHash(e.methodName);
      e.nextMethod = nullptr;
      // The mask picks a bucket by the low bits and works as a remainder just when kelHashBuckets
      // is a power of two. The lookups use the same mask.
      unsigned b = e.nameHash & (kelHashBuckets - 1);
      if (tails[b])
        tails[b]->nextMethod = &e;
      else
        buckets[b] = &e;
      tails[b] = &e;
    }
  }
}

// The same linking for constants, in group and entry order, so that of two constants with one name
// the earlier is found first. It also fills in nameHash, which the full scan in
// kelVocabLookupConstant compares.
void kelLinkConstantChains(kelConstantHeader* groups, int cGroups, kelConstantEntry** buckets) {
  kelConstantEntry* tails[kelHashBuckets] = {};
  for (int b = 0; b < kelHashBuckets; ++b) buckets[b] = nullptr;
  for (int g = 0; g < cGroups; ++g) {
    for (int k = 0; k < groups[g].cConstants; ++k) {
      kelConstantEntry& e = groups[g].groupConstants[k];
      e.nameHash = kelNameHash(e.constantName);
      e.nextConstant = nullptr;
      unsigned b = e.nameHash & (kelHashBuckets - 1);
      if (tails[b])
        tails[b]->nextConstant = &e;
      else
        buckets[b] = &e;
      tails[b] = &e;
    }
  }
}

const kelVocabulary& kelBuiltinVocabulary() {
  // The method chains are linked once, before the first lookup; the constant chains come
  // linked from the generator.
  static kelMethodEntry* methodBuckets[kelHashBuckets];
  // The initialiser runs on the first call, and the language guarantees that it runs once even
  // with several threads. It links library 0. The buckets are static because the vocabulary keeps
  // a pointer to them.
  static const kelVocabulary vocabulary = [] {
    kelLibraryEntry& lib = kelBuiltinLibrary.libraries[0];
    kelLinkMethodChains(lib.libraryClasses, lib.cClasses, methodBuckets);
    return kelVocabulary{&kelBuiltinLibrary, kelBuiltinClassInfo, methodBuckets, kelBuiltinConstantBuckets};
  }();
  return vocabulary;
}

// Walks the name's chain for an entry that fits in argument count, name, result class if mode is
// not 0, and argument classes. The by-reference rule is checked after the choice, so it does not
// make the search move on to another overload. Returns 0 and fills out on success, otherwise an
// error code that tells an unknown name from a wrong use of a known one.
int kelVocabLookupMethod(const kelVocabulary& v, const kelSearchMethod* r, kelSearchMethodReturn* out, int mode) {
  const uint32_t h = kelNameHash(r->searchName);
  // At most 15 arguments take part in the search; a longer request is treated as one of 15.
  const int n = r->cSearchArgs < 15 ? r->cSearchArgs : 15;
  kelMethodEntry* const head = v.methodBuckets[h & (kelHashBuckets - 1)];
  const kelMethodEntry* candidate = nullptr;
  bool nameSeen = false;
  for (const kelMethodEntry* e = head; e; e = e->nextMethod) {
    // An entry with variable arguments takes a request with more than it declares: with cArgs 2 it
    // fits 2, 3 or more, and just the first 2 classes are checked below.
    const bool arityOk = e->cArgs == n || ((e->methodFlags & kelMethodVarArgs) && e->cArgs <= n);
    if (!arityOk || e->cArgs < 0) continue;
    // The stored hash rules out most other names in the bucket cheaply; the text comparison
    // settles real collisions.
    if (e->nameHash != h || !equalNoCase(e->methodName, r->searchName)) continue;
    // Set before the result and argument classes are tested, so a failure there is reported as a
    // mismatch and not as an unknown method.
    nameSeen = true;
    if (mode != 0 && e->resultClass != r->searchResultClass) continue;
    // Without declared arguments there is nothing left to compare, so the first such entry wins.
    if (e->cArgs == 0) {
      candidate = e;
      break;
    }
    bool match = true;
    bool widened = false;
    for (int i = 0; i < e->cArgs && match; ++i) {
      // The mask removes the by-reference bit, which plays no part in choosing the entry.
      const uint8_t p = e->argClasses[i] & kelClassIdMask;
      const uint8_t q = r->searchArgClasses[i] & kelClassIdMask;
      if (p == q) continue;
      // A parameter of class 1 takes argument classes up to 20; any other difference rules the
      // entry out. Widening is noted just for a first argument of class 20, so class 1 in later
      // positions still counts as a full match.
      if (p == 1 && q <= 20) {
        if (i == 0 && q == 20) widened = true;  // a UIObject receiver taken by an AnyType entry
        continue;
      }
      match = false;
    }
    if (!match) continue;
    candidate = e;
    // A widened match is kept, but the search goes on for a better one. With a first argument of
    // class 20, an entry taking class 1 becomes the candidate, and a later one taking class 20
    // replaces it and ends the loop. If there are just widened matches, the last one stays.
    if (!widened) break;
  }
  if (candidate) {
    for (int i = 0; i < candidate->cArgs; ++i) {
      // A parameter marked by reference needs an argument marked the same way. This return leaves
      // out unwritten, so a caller must look at the code before reading it.
      if ((candidate->argClasses[i] & kelVarClassBit) && !(r->searchArgClasses[i] & kelVarClassBit))
        return kelErrNotByReference;
    }
    storeFound(*candidate, out);
    return 0;
  }
  storeNotFound(out);
  if (nameSeen) return kelErrParameterMismatch;
  // The first pass skipped entries with another argument count before looking at their names. This
  // one ignores the count, so a known name called with too many or too few arguments is a
  // mismatch. Equal names share a bucket, so one chain is enough.
  for (const kelMethodEntry* e = head; e; e = e->nextMethod) {
    if (equalNoCase(e->methodName, r->searchName)) return kelErrParameterMismatch;
  }
  return kelErrUnknownMethod;
}

// A stricter search than kelVocabLookupMethod: exactly two arguments, both classes equal apart
// from the by-reference bit, and no widening to class 1. It ignores the result class and reports
// every failure as -1.
int kelVocabLookupParmPass(const kelVocabulary& v, const kelSearchMethod* r, kelSearchMethodReturn* out) {
  const uint32_t h = kelNameHash(r->searchName);
  for (const kelMethodEntry* e = v.methodBuckets[h & (kelHashBuckets - 1)]; e; e = e->nextMethod) {
    if (e->cArgs != 2 || r->cSearchArgs != 2 || e->nameHash != h || !equalNoCase(e->methodName, r->searchName))
      continue;
    if ((e->argClasses[0] & kelClassIdMask) != (r->searchArgClasses[0] & kelClassIdMask) ||
        (e->argClasses[1] & kelClassIdMask) != (r->searchArgClasses[1] & kelClassIdMask))
      continue;
    storeFound(*e, out);
    return 0;
  }
  storeNotFound(out);
  return -1;
}

int kelVocabLookupOperator(const kelVocabulary& v, const kelSearchOperator* r, kelSearchOperatorReturn* out) {
  // Operators belong to the class of the left operand, so that class is the one searched. An id
  // outside the table or without a record returns -1 with out left unwritten.
  const kelExternalClassDefinition* c = r->leftClass < kelClassIdSlots ? v.classInfo[r->leftClass] : nullptr;
  if (!c) {
    // The system shows this as a warning box owned by the focus window; here it goes to the log.
    ++g_invalidKeyClassWarnings;
    std::fprintf(stderr, "KEL* run-time :: kelLookupOperator: Invalid key class\n");
    return -1;
  }
  for (int i = 0; i < c->cOperators; ++i) {
    const kelOperatorEntry& e = c->classOperators[i];
    if (e.operatorKind == r->operatorKind && (e.leftClass & kelClassIdMask) == (r->leftClass & kelClassIdMask) &&
        (e.rightClass & kelClassIdMask) == (r->rightClass & kelClassIdMask)) {
      out->resultClass = e.resultClass;
      // The position of the operator in the class doubles as its index in the method vector, so
      // both arrays must keep the same order. An operator beyond the vector is still found, but
      // with dispatch id -1.
      out->dispatchId = (c->classMethodVector && i < c->cMethodVector) ? c->classMethodVector[i] : -1;
      out->reserved1 = 0;
      out->reserved2 = 0;
      return 0;
    }
  }
  out->resultClass = 255;
  out->dispatchId = -1;
  out->reserved1 = 0;
  out->reserved2 = 0;
  return -1;
}

// The name is given by its length and needs no terminator, so it can be part of a longer text.
kelConstantEntry* kelVocabFindConstant(const kelVocabulary& v, const char* name, int length) {
  if (!name || length <= 0) return nullptr;
  const uint32_t h = kelNameHashN(name, static_cast<size_t>(length));
  for (kelConstantEntry* e = v.constantBuckets[h & (kelHashBuckets - 1)]; e; e = e->nextConstant) {
    // The lengths must agree first; otherwise a name of 3 characters would match the start of one
    // with 5.
    if (e->nameLength == length && equalNoCaseN(e->constantName, name, static_cast<size_t>(length))) return e;
  }
  return nullptr;
}

// A null name hashes to 0 but passes neither test below, so it ends as not found with class 255
// and a null value.
int kelVocabLookupConstant(const kelVocabulary& v, const char* name, kelSearchConstantReturn* out) {
  const uint32_t h = kelNameHash(name);
  // A vocabulary of one library has its constants on the hash chains in header and entry order,
  // so the first entry of the name's chain is the one the scan below would find first.
  if (name && v.constantBuckets && v.library->cLibraries == 1) {
    for (const kelConstantEntry* e = v.constantBuckets[h & (kelHashBuckets - 1)]; e; e = e->nextConstant) {
      if (e->nameHash == h && equalNoCase(e->constantName, name)) {
        out->constantClass = e->constantClass;
        out->constantValue = e->constantValue;
        return 0;
      }
    }
    out->constantClass = 255;
    out->constantValue = nullptr;
    return -1;
  }
  // Used with several libraries or without buckets. It follows library, group and entry order and
  // takes the first match, and it relies on nameHash being filled in for every entry.
  for (int l = 0; name && l < v.library->cLibraries; ++l) {
    const kelLibraryEntry& lib = v.library->libraries[l];
    for (int g = 0; g < lib.cConstantGroups; ++g) {
      const kelConstantHeader& grp = lib.libraryConstants[g];
      for (int k = 0; k < grp.cConstants; ++k) {
        const kelConstantEntry& e = grp.groupConstants[k];
        if (e.nameHash == h && equalNoCase(e.constantName, name)) {
          out->constantClass = e.constantClass;
          out->constantValue = e.constantValue;
          return 0;
        }
      }
    }
  }
  out->constantClass = 255;
  out->constantValue = nullptr;
  return -1;
}

namespace {

// Value equality of kelLookupConstantName: narrower values widen without sign.
bool constantEquals(const kelConstantEntry& e, int valueClass, const void* value) {
  double asDouble = 0;
  uint32_t asUnsigned = 0;
  switch (valueClass) {
    case 14: {
      // A class 14 value, an 8-byte double, matches just class 14 entries, whereas an integer
      // value may also match a class 14 entry further down. The bytes are copied with memcpy, so
      // value needs no particular alignment.
      if (e.constantClass != 14) return false;
      double d, cell;
      std::memcpy(&d, value, 8);
      std::memcpy(&cell, e.constantValue, 8);
      return d == cell;
    }
    case 16: {
      uint32_t x;
      std::memcpy(&x, value, 4);
      asUnsigned = x;
      break;
    }
    case 17: {
      uint16_t x;
      std::memcpy(&x, value, 2);
      asUnsigned = x;
      break;
    }
    case 18: {
      uint8_t x;
      std::memcpy(&x, value, 1);
      asUnsigned = x;
      break;
    }
    default: return false;
  }
  // A double represents every 32-bit unsigned number exactly, so the comparison below loses
  // nothing.
  asDouble = static_cast<double>(asUnsigned);
  // The entry is widened, not the value narrowed. A class 18 byte 0xFF is 255 and equals a 16-bit
  // 255 or a double 255.0, but not a 32-bit 0xFFFFFFFF; and 65541 does not match a 16-bit 5.
  switch (e.constantClass) {
    case 14: {
      double cell;
      std::memcpy(&cell, e.constantValue, 8);
      return cell == asDouble;
    }
    case 16: {
      uint32_t cell;
      std::memcpy(&cell, e.constantValue, 4);
      return cell == asUnsigned;
    }
    case 17: {
      uint16_t cell;
      std::memcpy(&cell, e.constantValue, 2);
      return cell == asUnsigned;
    }
    case 18: {
      uint8_t cell;
      std::memcpy(&cell, e.constantValue, 1);
      return asUnsigned == cell;
    }
    default: return false;
  }
}

}  // namespace

// The reverse of the constant lookup, limited to one group. If several constants share the value,
// the first in entry order gives the name. value must point to as many bytes as its class has: 8
// for class 14, then 4, 2 and 1 for classes 16, 17 and 18.
const char* kelVocabLookupConstantName(const kelVocabulary& v, kelConstantId group, int valueClass, const void* value) {
  if (!value) return nullptr;
  for (int l = 0; l < v.library->cLibraries; ++l) {
    const kelLibraryEntry& lib = v.library->libraries[l];
    for (int g = 0; g < lib.cConstantGroups; ++g) {
      const kelConstantHeader& grp = lib.libraryConstants[g];
      if (grp.groupId != group) continue;
      for (int k = 0; k < grp.cConstants; ++k) {
        if (constantEquals(grp.groupConstants[k], valueClass, value)) return grp.groupConstants[k].constantName;
      }
    }
  }
  return nullptr;
}

// Returns 1 when the group exists and 0 otherwise, in which case out keeps its old contents.
int kelVocabLookupConstantsGroup(const kelVocabulary& v, const char* name, kelConstantId* out) {
  for (int l = 0; name && l < v.library->cLibraries; ++l) {
    const kelLibraryEntry& lib = v.library->libraries[l];
    for (int g = 0; g < lib.cConstantGroups; ++g) {
      if (equalNoCase(lib.libraryConstants[g].groupName, name)) {
        *out = lib.libraryConstants[g].groupId;
        return 1;
      }
    }
  }
  return 0;
}

// Scans the classes in order without a hash; -1 means no such class, or a null name.
int kelVocabFindClassIdOf(const kelVocabulary& v, const char* name) {
  for (int l = 0; name && l < v.library->cLibraries; ++l) {
    const kelLibraryEntry& lib = v.library->libraries[l];
    for (int c = 0; c < lib.cClasses; ++c) {
      if (equalNoCase(lib.libraryClasses[c].className, name)) return lib.libraryClasses[c].classId;
    }
  }
  return -1;
}

// line may be null if just the error code is wanted.
int kelLastLibraryError(int* line) {
  if (line) *line = g_lastErrorLine;
  return g_lastError;
}

void kelResetLibraryError() {
  g_lastError = 0;
  g_lastErrorLine = 0;
}

int kelInvalidKeyClassWarnings() { return g_invalidKeyClassWarnings; }

// ---- Exports over the built-in vocabulary ----

int kelLibraryCount() { return builtinLibrary()->cLibraries; }

// A bad library counts as having 0 classes and raises no error, unlike the getters below.
int kelLibraryClassCount(int library) { return badLibrary(library) ? 0 : libraryAt(library).cClasses; }

int kelGetClassDefinitions(int library, kelCompilerClassDefinition* array, int count) {
  if (badLibrary(library)) {
    raiseInternalError(72);
    return -1;
  }
  const kelLibraryEntry& lib = libraryAt(library);
  // Copies as many records as both sides have: room for 10 and 4 classes gives 4. A null array or
  // a count of 0 or less copies nothing and still returns 0, so the result tells just whether the
  // library exists.
  const int n = !array ? 0 : count < lib.cClasses ? count : lib.cClasses;
  for (int i = 0; i < n; ++i) {
    array[i].className = lib.libraryClasses[i].className;
    array[i].classId = lib.libraryClasses[i].classId;
    array[i].classSize = lib.libraryClasses[i].classSize;
    array[i].classAttributes = lib.libraryClasses[i].classAttributes;
  }
  return 0;
}

// The position is the index within the library, not the class id. The result points into the live
// vocabulary, so a change made through it is seen by later lookups.
kelExternalClassDefinition* kelGetClass(int library, int position) {
  if (badClass(library, position)) {
    raiseInternalError(97);
    return nullptr;
  }
  return classAt(library, position);
}

const char* kelGetClassName(int library, int position) {
  if (badClass(library, position)) {
    raiseInternalError(108);
    return nullptr;
  }
  return classAt(library, position)->className;
}

int kelGetClassId(int library, int position) {
  if (badClass(library, position)) {
    // Failure gives 0 here and not -1; the recorded library error tells the two cases apart.
    raiseInternalError(122);
    return 0;
  }
  return classAt(library, position)->classId;
}

kelMethodEntry* kelGetMethods(int library, int position) {
  if (badClass(library, position)) {
    raiseInternalError(135);
    return nullptr;
  }
  return classAt(library, position)->classMethods;
}

kelConstantHeader* kelGetConstants(int library) {
  if (badLibrary(library)) {
    raiseInternalError(148);
    return nullptr;
  }
  return libraryAt(library).libraryConstants;
}

const kelDocumentEntry* kelGetDocs(int library, int position) {
  if (badClass(library, position)) {
    raiseInternalError(160);
    return nullptr;
  }
  return classAt(library, position)->classDocs;
}

int kelGetMethodsCount(int library, int position) {
  if (badClass(library, position)) {
    raiseInternalError(173);
    return 0;
  }
  return classAt(library, position)->cMethods;
}

int kelGetDocsCount(int library, int position) {
  if (badClass(library, position)) {
    raiseInternalError(186);
    return 0;
  }
  return classAt(library, position)->cDocs;
}

int kelGetConstantsCount(int library) {
  if (badLibrary(library)) {
    raiseInternalError(199);
    return 0;
  }
  return libraryAt(library).cConstantGroups;
}

kelConstantEntry* kelFindConstant(const char* name, int length) {
  return kelVocabFindConstant(kelBuiltinVocabulary(), name, length);
}

int kelLookupConstant(const char* name, kelSearchConstantReturn* out) {
  return kelVocabLookupConstant(kelBuiltinVocabulary(), name, out);
}

const char* kelLookupConstantName(kelConstantId group, int valueClass, const void* value) {
  return kelVocabLookupConstantName(kelBuiltinVocabulary(), group, valueClass, value);
}

int kelLookupConstantsGroup(const char* name, kelConstantId* out) {
  return kelVocabLookupConstantsGroup(kelBuiltinVocabulary(), name, out);
}

int kelLookupOperator(const kelSearchOperator* request, kelSearchOperatorReturn* out) {
  return kelVocabLookupOperator(kelBuiltinVocabulary(), request, out);
}

int kelLookupMethod(const kelSearchMethod* request, kelSearchMethodReturn* out, int mode) {
  return kelVocabLookupMethod(kelBuiltinVocabulary(), request, out, mode);
}

int kelLookupParmPass(const kelSearchMethod* request, kelSearchMethodReturn* out) {
  return kelVocabLookupParmPass(kelBuiltinVocabulary(), request, out);
}

int kelFindClassIdOf(const char* name) { return kelVocabFindClassIdOf(kelBuiltinVocabulary(), name); }

int kelHasClassName(uint8_t classId) {
  return classId < kelClassIdSlots && kelBuiltinVocabulary().classInfo[classId] != nullptr;
}

// The result lives in one static buffer that the next successful call overwrites, so a caller must
// copy a name it wants to keep, and two threads must not call this at once. An id without a record
// logs an error and gives null.
char* kelGetClassNameOf(unsigned classId) {
  static char buffer[80];
  const kelExternalClassDefinition* c = classId < kelClassIdSlots ? kelBuiltinVocabulary().classInfo[classId] : nullptr;
  if (!c) {
    raiseInternalError(691);
    return nullptr;
  }
  // Names are cut to 79 characters. strncpy writes no terminator when it fills its limit, so the
  // last byte is set by hand.
  std::strncpy(buffer, c->className, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

uint32_t kelGetClassAttributes(unsigned classId) {
  const kelExternalClassDefinition* c = classId < kelClassIdSlots ? kelBuiltinVocabulary().classInfo[classId] : nullptr;
  // An unknown class answers 0 without raising an error.
  return c ? c->classAttributes : 0;
}

// The table is indexed by class id and has null entries for ids without a class.
kelExternalClassDefinition* const* GetRtlClassInfo() { return kelBuiltinVocabulary().classInfo; }

// Builds a value in the caller's storage, which must be large enough for the class. Returns 1 when
// built, 0 when the class or its first constructor does not exist, and -1 when its constructors
// are the placeholders.
int kelConstructObjectValue(int classId, void* storage, std::uintptr_t extra) {
  const kelExternalClassDefinition* c =
      classId >= 0 && classId < kelClassIdSlots ? kelBuiltinVocabulary().classInfo[classId] : nullptr;
  if (!c || c->cConstructors < 1 || !c->classConstructors[0]) return 0;
  if (c->classConstructors == kelNotBuiltConstructors) return -1;
  // Entry 0 is cast back to the signature that the construct functions have; the types must agree
  // exactly for the call to be valid.
  reinterpret_cast<void (*)(void*, std::uintptr_t)>(c->classConstructors[0])(storage, extra);
  return 1;
}

int kelDatumSize(unsigned classId) {
  // Callers pass ids with a record; any other id answers 0 rather than reading past the table.
  const kelExternalClassDefinition* c = classId < kelClassIdSlots ? kelBuiltinVocabulary().classInfo[classId] : nullptr;
  return c ? c->classSize : 0;
}
