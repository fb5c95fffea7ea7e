// Every typed operator entry of the vocabulary for the scalar classes reaches an operation of
// its class: called with operands of the entry's classes and a result of its result class, it
// computes instead of refusing.
#include <gtest/gtest.h>
#include <set>
#include "kelrun/Grammar/kellibry.h"
#include "numeric_fixtures.h"

using namespace kelnum;

namespace vocab_numeric_test {
// An assigned value of a class, or false when the test builds none of that class.
bool build(Slot& s, unsigned classId) {
  switch (classId) {
    case kelClassSmallInt: smallInt(s, 3); return true;
    case kelClassLongInt: longInt(s, 3); return true;
    case kelClassNumber: number(s, 3); return true;
    case kelClassLogical: logical(s, true); return true;
    case kelClassCurrency: currency(s, 3); return true;
    case kelClassDate:
      kelInitDate(s.v());
      kelAssignLong(s.v(), 730000);
      return true;
    case kelClassTime:
      kelInitTime(s.v());
      kelAssignLong(s.v(), 3000);
      return true;
    case kelClassDateTime:
      kelInitDateTime(s.v());
      kelAssignDouble(s.v(), 3e10);
      return true;
    case kelClassPoint:
      kelInitPoint(s.v());
      kelAssignLong(s.v(), 3000);
      return true;
    default: return false;
  }
}
// The generic slots of each operator run, which dispatch through the promotion table.
const std::set<int> kGeneric = {29,  50,  51,  61,  62,  72,  102, 134, 164, 196,
                                199, 202, 220, 238, 256, 274, 294, 314, 317};

TEST(VocabularyOperators, TypedEntriesOfTheScalarClassesCompute) {
  kelGetInitializationArray();
  kelSetBlankAsZero(false);
  const unsigned classes[] = {kelClassSmallInt, kelClassLongInt, kelClassNumber,   kelClassLogical, kelClassCurrency,
                              kelClassDate,     kelClassTime,    kelClassDateTime, kelClassPoint};
  int checked = 0;
  for (unsigned cls : classes) {
    const kelExternalClassDefinition* c = GetRtlClassInfo()[cls];
    ASSERT_NE(c, nullptr) << cls;
    for (int i = 0; i < c->cOperators; ++i) {
      const kelOperatorEntry& e = c->classOperators[i];
      int slot = c->classMethodVector[i] / 4;
      if (kGeneric.count(slot) || e.leftClass != cls) continue;
      bool binary = (e.operatorKind >= 6 && e.operatorKind <= 9) || (e.operatorKind >= 11 && e.operatorKind <= 18);
      bool step = e.operatorKind == 21 || e.operatorKind == 22;
      bool unary = e.operatorKind == 19 || e.operatorKind == 20;
      Slot l, r, z;
      ASSERT_TRUE(build(l, cls));
      if (binary || step) {
        if (!build(r, e.rightClass)) continue;
      }
      if (binary || unary) {
        if (!build(z, e.resultClass)) continue;
      }
      int error = raisedId([&] {
        if (binary)
          kelCallBinary(slot, l.v(), r.v(), z.v());
        else if (step)
          kelCallStep(slot, l.v(), r.v());
        else if (unary)
          kelCallUnary(slot, l.v(), z.v());
      });
      if (!binary && !step && !unary) continue;
      EXPECT_NE(error, 34838) << c->className << " kind " << e.operatorKind << " right " << int(e.rightClass)
                              << " slot " << slot;
      EXPECT_NE(error, 34818) << c->className << " kind " << e.operatorKind << " slot " << slot;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}
}  // namespace vocab_numeric_test
