// A desktop with its database session over a working folder of its own, the run environment of
// a running script (so that reports reach the error stack), and calls of the database objects'
// procedures as the interpreter makes them.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "kelexec/kelexec.h"
#include "testsupport/child.h"
#include "testsupport/exectest.h"
#include "testsupport/hostfiles.h"
#include "testsupport/zqebatch.h"
#include "testsupport/zqetables.h"
#include "DB/keldb.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/routines.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"

namespace keldbtest {

// A script value of any class, made by its class's constructor and destroyed with the holder.
class Val {
 public:
  explicit Val(unsigned classId) {
    const kelExternalClassDefinition* c = GetRtlClassInfo()[classId];
    if (classId <= 20) {
      kelexec::kelInitDatum(int(classId), v(), 0);
    } else {
      reinterpret_cast<void (*)(void*, std::uintptr_t)>(c->classConstructors[0])(storage_, 0);
    }
  }
  ~Val() { kelDestroy(v()); }
  Val(const Val&) = delete;
  Val& operator=(const Val&) = delete;
  kelDatum* v() { return reinterpret_cast<kelDatum*>(storage_); }
  operator kelDatum*() { return v(); }

 private:
  alignas(8) unsigned char storage_[128] = {};
};

inline void SetText(Val& v, const char* t) { kelAssignString(v.v(), t); }
inline void SetLong(Val& v, long n) { kelAssignLong(v.v(), std::int32_t(n)); }

class DbObjectTest : public kxtest::ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    hostRoot = vrtest::MakeScratchFolder("keldb", {"work", "priv"});
    ASSERT_FALSE(hostRoot.empty());
    // The engine keeps its users' file in the folder it runs in: the test's own folder, so that
    // nothing is left where the tests are started.
    char cwd[4096] = {};
    if (getcwd(cwd, sizeof cwd)) startDir = cwd;
    ASSERT_EQ(0, chdir(hostRoot.c_str()));
    work = vrplat::DosPathOf(hostRoot + "/work");
    desk->setWorkingDir(work);
    desk->setPrivateDir(vrplat::DosPathOf(hostRoot + "/priv"));
    // The formats read the values of filter criteria, as in the desktop.
    ASSERT_EQ(0u, FmtInit(desk->window()));
    formats = true;
    ASSERT_EQ(0, VNMinit(&session, desk->window(), nullptr, nullptr, nullptr));
    desk->setSession(session);
    app()->session = session;
    kelexec::kelSetSelf(kField);
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
    clearStack();
  }
  void TearDown() override {
    kelFiniKelDatabase(desk->window());
    if (db) ZqeCloseDatabase(&db);
    if (session) VNMexit(session);
    if (formats) FmtExit();
    desk->setSession(nullptr);
    app()->session = nullptr;
    if (!startDir.empty() && chdir(startDir.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << startDir;
    vrtest::RemoveScratchFolder(hostRoot);
    ExecTest::TearDown();
  }

  // A table of Id (long, the key when keyed), Name (text of 20) and Amount (number), with the
  // records 1..count named "N<id>" holding the amount id * 1.5.
  void Create(const char* name, int count, bool keyed = true) {
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeItemsTable(db, name, count, keyed));
  }
  // ORD: Id (the key) 1..3 with Name C, B, A, and the secondary index ByName on Name.
  void CreateNamed() {
    using testsupport::ZqeField;
    ASSERT_EQ(ZQE_OK,
              testsupport::MakeZqeTable(db, "ORD", {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 10)},
                                        {{"", {1}}, {"ByName", {2}}}, {{"1", "C"}, {"2", "B"}, {"3", "A"}}));
  }
  // SECRET: a table of one field, Id, protected by the password "Sesame1".
  void CreateSecret() {
    ZqeFieldDesc f = testsupport::ZqeField("Id", ZQE_FLD_LONG);
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "SECRET");
    std::strcpy(b.tableType, "VANDREL");
    std::strcpy(b.password, "Sesame1");
    b.protect = 1;
    b.fieldCount = 1;
    b.fields = &f;
    ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  }
  // What isTable is asked about besides plain tables: SECRET, and JUNK.DB, a file of a table's
  // name that is no table.
  void CreateProbeTargets() {
    ASSERT_NO_FATAL_FAILURE(CreateSecret());
    std::ofstream(hostRoot + "/work/JUNK.DB") << "not a table at all";
  }
  DWORD Count(const char* name) {
    hZqeCur c = 0;
    DWORD n = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, name, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
    ZqeGetRecordCount(c, &n);
    ZqeCloseCursor(&c);
    return n;
  }

  // Calls procedure `number` of a class with the arguments; the answer's Logical, LongInt or
  // SmallInt value (or -1 when the result is not one of them).
  long Call(unsigned classId, int number, std::vector<kelDatum*> args, kelDatum* result = nullptr) {
    Val logical(kelClassAnyType);
    kelDatum* r = result ? result : logical.v();
    kelCallProcedure(std::uint16_t(classId << 8 | number), int(args.size()), args.data(), r);
    if (result) return 0;
    if (r->classId == kelClassLogical) return static_cast<kelLogical*>(r)->value;
    if (r->classId == kelClassLongInt) return kelLongIntValue(r);
    if (r->classId == kelClassSmallInt) return kelSmallIntValue(r);
    return -1;
  }
  // Whether a call unwound (raised the script failure or a value-layer fault).
  bool Fails(unsigned classId, int number, std::vector<kelDatum*> args) {
    try {
      Call(classId, number, args);
    } catch (const kelexec::kelScriptFailure&) {
      return true;
    } catch (const kelScriptError&) {
      return true;
    }
    return false;
  }
  // The codes on the error stack, oldest first.
  std::vector<DWORD> Codes() {
    std::vector<DWORD> out;
    for (LONG i = stackCount() - 1; i >= 0; --i) {
      DWORD code = 0;
      GetErrorStack(app(), i, &code, nullptr, nullptr, nullptr);
      out.push_back(code);
    }
    return out;
  }

  // Starts this test program again as the holder of the first record of ORDERS (the test
  // TCursorLockHolder.HoldsTheFirstRecord); answers its process id once it holds the lock.
  pid_t StartLockHolder() {
    const pid_t pid =
        testsupport::StartSelf("TCursorLockHolder.*", {"KELDB_LOCK_DIR=" + work, "KELDB_LOCK_HOST=" + hostRoot});
    if (pid <= 0) return 0;
    const std::string ready = hostRoot + "/ready";
    for (int i = 0; i < 400 && access(ready.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return access(ready.c_str(), F_OK) == 0 ? pid : 0;
  }
  // Lets the holder go; true when it ended well.
  bool StopLockHolder(pid_t pid) {
    std::ofstream(hostRoot + "/done") << "1";
    return testsupport::WaitChild(pid) == 0;
  }
  // The modification time (ns) and size of a table's data file in the working folder.
  std::pair<long long, long long> FileState(const char* table) {
    struct stat st {};
    for (const char* ext : {".DB", ".db"}) {
      if (stat((hostRoot + "/work/" + table + ext).c_str(), &st) == 0)
        return {static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
                static_cast<long long>(st.st_size)};
    }
    return {-1, -1};
  }

  std::string hostRoot, work, startDir;
  VNMSession* session = nullptr;
  hZqeDb db = 0;
  bool formats = false;
};

// Procedure numbers of the classes.
enum : int {
  tcOpen = 1,
  tcOpenInDb = 2,
  tcOpenTable = 0,
  tcClose = 7,
  tcHome = 8,
  tcEnd = 9,
  tcNext = 10,
  tcPrior = 11,
  tcNRecords = 13,
  tcNFields = 14,
  tcSkip = 16,
  tcDelete = 21,
  tcInsert = 22,
  tcInsertFrom = 23,
  tcInsertAfter = 26,
  tcEdit = 28,
  tcEndEdit = 29,
  tcCancelEdit = 30,
  tcAtFirst = 32,
  tcAtLast = 33,
  tcEot = 34,
  tcBot = 35,
  tcIsEmpty = 36,
  tcFieldValue = 78,
  tcSetFieldValue = 79,
  tcCopyToArray = 83,
  tcCopyFromArray = 84,
  tcCopyToDynArray = 85,
  tcCopyFromDynArray = 86,
  tcFieldNo = 87,
  tcFieldType = 88,
  tcFieldName = 89,
  tcAttachCursor = 92,
  tcAttachHandle = 93,
  tcLockRecord = 94,
  tcUnlockRecord = 95,
  tcPost = 114,
  tcRecordStatus = 118,
  tcRecNo = 119,
  tcIsAssigned = 126,
  tcLock = 134,
  tcUpdate = 142,
  tcUpdateBack = 141,
  tcHandle = 187,
  dbOpen0 = 0,
  dbOpen1 = 1,
  dbClose = 6,
  dbIsTable = 10,
  dbIsAssigned = 13,
  dbBegin = 18,
  dbCommit = 19,
  dbRollback = 20,
  dbActive = 21,
  seOpen = 0,
  seOpenDefault = 1,
  seClose = 2,
  seSetRetry = 12,
  seRetry = 11,
  seLock = 13,
  seUnlock = 14,
  seSetAliasPassword = 29,
  seAddAlias = 19,
  seGetAliasPath = 27,
  tbAttach = 3,
  tbAttachDb = 2,
  tbIsAssigned = 64,
  tbNRecords = 12,
  tbIsTable = 43,
  tbType = 55,
};

}  // namespace keldbtest
