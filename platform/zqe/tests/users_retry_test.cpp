// The network-user list across sessions and processes, and a lock wait that lets other
// threads of the process go on.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "lock_fixture.h"
#include "testsupport/child.h"

using namespace zqetest;

namespace users_retry_test {

constexpr const char* kUsersDirVar = "ZQE_USERS_DIR";

// The second process: opens the folder, says so, and waits to be killed.
TEST(UsersChild, HoldFolderOpen) {
  const char* d = std::getenv(kUsersDirVar);
  if (!d) GTEST_SKIP() << "runs only as the second process of a user-list test";
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  hZqeDb db = 0;
  std::string dos = vrplat::DosPathOf(d);
  ASSERT_EQ(ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  std::ofstream(std::string(d) + "/open") << "1";
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

class Users : public LockDir {
 protected:
  std::vector<ZqeUserRec> List() {
    std::vector<ZqeUserRec> out;
    hZqeCur list = 0;
    EXPECT_EQ(ZqeOpenUserList(&list), ZQE_OK);
    ZqeUserRec u;
    while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&u), nullptr) == ZQE_OK) out.push_back(u);
    ZqeCloseCursor(&list);
    return out;
  }
  pid_t StartChild() {
    return testsupport::StartSelf("UsersChild.HoldFolderOpen", {std::string(kUsersDirVar) + "=" + dir});
  }
  bool WaitFor(const char* name) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      if (access((dir + "/" + name).c_str(), F_OK) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

TEST_F(Users, EverySessionAndProcessWithTheFolderOpenIsListedUntilItGoes) {
  auto one = List();
  ASSERT_EQ(one.size(), 1u);
  hZqeSes first = 0;
  ASSERT_EQ(ZqeGetCurrentSession(&first), ZQE_OK);
  // A second session of this process opens the folder: a user of its own.
  hZqeSes second = Session(0);
  hZqeDb db2 = 0;
  ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db2), ZQE_OK);
  pid_t child = StartChild();
  ASSERT_GT(child, 0);
  struct Reaper {  // the child goes on every path out of the test
    pid_t& pid;
    ~Reaper() {
      if (pid > 0) {
        testsupport::StopChild(pid, SIGKILL);
      }
    }
  } reaper{child};
  ASSERT_TRUE(WaitFor("open"));
  auto three = List();
  ASSERT_EQ(three.size(), 3u);
  std::set<WORD> numbers;
  for (auto& u : three) {
    WORD ns = u.netSession;
    numbers.insert(ns);
    EXPECT_EQ(std::string(u.userName), std::string(one[0].userName));
  }
  EXPECT_EQ(numbers.size(), 3u);  // each session its own number
  // A killed process vanishes from the list; so does a closed session.
  ASSERT_EQ(kill(child, SIGKILL), 0);
  ASSERT_NE(testsupport::WaitChild(child), -1);
  child = 0;
  EXPECT_EQ(List().size(), 2u);
  ASSERT_EQ(ZqeCloseDatabase(&db2), ZQE_OK);
  EXPECT_EQ(List().size(), 1u);
  ASSERT_EQ(ZqeSelectSession(first), ZQE_OK);
  ASSERT_EQ(ZqeCloseSession(second), ZQE_OK);
  EXPECT_EQ(List().size(), 1u);
  WORD now = List()[0].netSession, before = one[0].netSession;
  EXPECT_EQ(now, before);
}

TEST_F(Users, ALockWaitLetsOtherThreadsGoOnAndEndsWhenTheLockIsFreed) {
  MakeTable(3);
  hZqeSes first = 0;
  ASSERT_EQ(ZqeGetCurrentSession(&first), ZQE_OK);
  ASSERT_EQ(ZqeSetRetryPeriod(20), ZQE_OK);
  hZqeCur mine = Open("ORDERS.DB");
  Session(0);
  hZqeCur theirs = Open("ORDERS.DB");
  ASSERT_EQ(GoTo(theirs, 2), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(theirs, ZQE_RLOCK_WRITE, nullptr, nullptr), ZQE_OK);
  ASSERT_EQ(GoTo(mine, 2), ZQE_OK);

  std::atomic<int> result{-1};
  std::thread waiter([&] { result = ZqeGetRecord(mine, ZQE_RLOCK_WRITE, nullptr, nullptr); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The engine answers this thread while the other one waits for the lock.
  auto t0 = std::chrono::steady_clock::now();
  DWORD n = 0;
  EXPECT_EQ(ZqeGetRecordCount(theirs, &n), ZQE_OK);
  EXPECT_EQ(n, 3u);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_EQ(result.load(), -1);  // still waiting
  ASSERT_EQ(ZqeReleaseRecordLock(theirs, 0), ZQE_OK);
  waiter.join();
  EXPECT_EQ(result.load(), ZQE_OK);  // the retry took the freed lock well inside the period
  EXPECT_EQ(GoTo(theirs, 2), ZQE_OK);
  EXPECT_EQ(ZqeGetRecord(theirs, ZQE_RLOCK_WRITE, nullptr, nullptr), ZQE_LOCKED);
}

}  // namespace users_retry_test
