// The one list of operations: the loader's ordinal table and the table of all operations
// agree with it, binding by ordinal finds the functions, and a missing operation answers
// "not built".
#include <dlfcn.h>

#include <set>

#include "zqe/binding.h"
#include "zqe_fixture.h"

namespace binding_test {

TEST(ZqeBinding, EveryOperationIsFoundByItsOrdinal) {
  HMODULE loader = zqe::Loader();
  ASSERT_NE(loader, nullptr);
  std::set<WORD> seen;
  int built = 0, notBuilt = 0;
  for (const ZqeOperation* op = ZqeOperations; op->ordinal; op++) {
    SCOPED_TRACE(op->ordinal);
    EXPECT_TRUE(seen.insert(op->ordinal).second) << "listed twice";
    EXPECT_NE(op->role, nullptr);
    FARPROC p = GetProcAddress(loader, MAKEINTRESOURCEA(op->ordinal));
    EXPECT_EQ(p, op->proc);
    EXPECT_EQ(ZqeOperationStatus(op->ordinal), op->proc ? ZQE_OK : ZQE_NOTBUILT);
    (op->proc ? built : notBuilt)++;
  }
  EXPECT_GT(built, 180);
  EXPECT_GT(notBuilt, 0);
  EXPECT_EQ(GetProcAddress(loader, MAKEINTRESOURCEA(1)), nullptr);  // no operation 1
  // The typed binding gives the functions themselves.
  EXPECT_EQ(zqe::Bound<6>(loader), &ZqeOpenTable);
  EXPECT_EQ(zqe::Bound<1078>(loader), &ZqeFloatToBcd);
  EXPECT_EQ(zqe::Bound<811>(loader), &ZqeLdCharUpper);
  FreeLibrary(loader);
}

TEST(ZqeBinding, MissingOperationsAnswerNotBuilt) {
  auto open = zqe::Bound<6>(nullptr);
  hZqeCur cur = 7;
  EXPECT_EQ(open(0, "X", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &cur), ZQE_NOTBUILT);
  EXPECT_EQ(cur, 7u);  // nothing written
  EXPECT_EQ(zqe::Bound<791>(nullptr)(0, "a", "b"), SHORT(ZQE_NOTBUILT));
}

// The loader's table has a name of its own, so that the tables of several modules in one
// process never stand for one another.
TEST(ZqeBinding, TheOrdinalTableHasTheLoadersOwnName) {
  EXPECT_NE(dlsym(RTLD_DEFAULT, "VrOrdinals_zqeldr"), nullptr);
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "VrOrdinals"), nullptr);
}

}  // namespace binding_test
