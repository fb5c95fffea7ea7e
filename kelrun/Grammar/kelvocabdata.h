// The generated tables of the built-in vocabulary (made from the files in data/ at build time).
#pragma once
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
extern kelExternalClassDefinition* const kelBuiltinClassInfo[kelClassIdSlots];
extern kelConstantEntry* const kelBuiltinConstantBuckets[kelHashBuckets];
extern const kelClassTotals kelBuiltinClassTotals[];
extern const int kelBuiltinClassTotalsCount;

// Constructors of classes whose values are not built yet: they report so and make nothing.
extern const kelEntryPoint kelNotBuiltConstructors[4];
