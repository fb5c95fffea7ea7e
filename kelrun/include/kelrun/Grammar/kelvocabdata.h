// The generated tables of the built-in vocabulary (made from the files in data/ at build time).
#pragma once
#include "kelrun/kelrunapi.h"
#include "kelrun/Grammar/kellibry.h"

// Full counts of each class's tables; the records carry the counts of the tables present.
struct kelClassTotals {
  int32_t cOperators;
  int32_t cMethods;
  int32_t cProcVector;
  int32_t cMethodVector;
  int32_t cDocs;
};

extern kelLibraryDescriptor kelBuiltinLibrary;
extern KELCPPAPI kelExternalClassDefinition* const kelBuiltinClassInfo[kelClassIdSlots];
extern kelConstantEntry* const kelBuiltinConstantBuckets[kelHashBuckets];
extern KELCPPAPI const kelClassTotals kelBuiltinClassTotals[];
extern KELCPPAPI const int kelBuiltinClassTotalsCount;

// Not built: the values of some classes; their constructors report so and make nothing.
extern KELCPPAPI const kelEntryPoint kelNotBuiltConstructors[4];
// Constructor pairs of the value classes by class id (0 to 20): build the default value in
// given storage (answer the storage), and build one from an initial value in the class's
// constant form (answer the image size).
extern const kelEntryPoint kelValueClassConstructors[21][2];
// Constructor pairs of the containers (Array 21, DynArray 22, Record 23, the DynArray iterator
// 66): the default value, and one from the compiler's image of a declaration (answer the image
// size).
extern const kelEntryPoint kelArrayConstructors[2];
extern const kelEntryPoint kelRecordConstructors[2];
extern const kelEntryPoint kelDynArrayConstructors[2];
extern const kelEntryPoint kelDynIteratorConstructors[2];
// The procedure cell of every built-in procedure whose implementation is not bound yet: it
// reports so and does nothing.
extern const kelEntryPoint kelNotBuiltProcedure;

// The class in which an operator computes a pair of operand classes, indexed [left][right];
// 0 when the pair does not combine.
extern const uint8_t kelPromotionTable[32][32];
