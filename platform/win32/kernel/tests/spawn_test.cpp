// Starting programs: command lines split by the Windows rules, and CreateProcessA starting the
// program directly (no shell reads the line), in the folder asked for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fsfixture.h"
#include "vrplat/spawn.h"
#include "win32/process.h"

namespace spawn_test {

TEST(CommandLines, SplitByTheWindowsRules) {
  using V = std::vector<std::string>;
  struct Case {
    const char* line;
    V argv;
  } cases[] = {
      {"prog a b", V{"prog", "a", "b"}},
      {"  prog\t a  ", V{"prog", "a"}},
      {R"("C:\Program Files\app.exe" "x y" z)", V{R"(C:\Program Files\app.exe)", "x y", "z"}},
      {R"(p a\\b c\"d)", V{"p", R"(a\\b)", R"(c"d)"}},
      {R"(p "a\\" b)", V{"p", R"(a\)", "b"}},
      {R"(p "a\\\"b")", V{"p", R"(a\"b)"}},
      {R"(p "a""b" "")", V{"p", R"(a"b)", ""}},
      {R"(C:\dir\p.exe x)", V{R"(C:\dir\p.exe)", "x"}},
      {"", V{}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.argv, vrplat::SplitCommandLine(c.line)) << c.line;
  EXPECT_TRUE(vrplat::SplitCommandLine(nullptr).empty());
}

class ProcessTest : public vrtest::FsTest {
 protected:
  // Waits until the child has made the file (the child runs on by itself).
  bool Appears(const std::string& rel) {
    for (int i = 0; i < 2000; ++i) {
      struct stat st;
      if (stat(Host(rel).c_str(), &st) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

TEST_F(ProcessTest, TheProgramGetsItsArgumentsAsTheyStandAndNoShellSeesThem) {
  char line[] = R"(touch "a b.txt" x;y $(z) "q\"uote")";
  PROCESS_INFORMATION info = {};
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, dos_.c_str(),
                             &start, &info));
  EXPECT_NE(0u, info.dwProcessId);
  for (const char* name : {"a b.txt", "x;y", "$(z)", "q\"uote"}) EXPECT_TRUE(Appears(name)) << name;
}

TEST_F(ProcessTest, AProgramThatIsNotThereFails) {
  char line[] = "no-such-program-of-ours argument";
  PROCESS_INFORMATION info = {};
  EXPECT_FALSE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  char empty[] = "   ";
  EXPECT_FALSE(CreateProcessA(nullptr, empty, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(0, vrplat::SpawnReaped({}, true));
}

// A program run to its end: its exit status, its arguments as they stand, its folder; one that
// outruns its time is killed with what it started; one that cannot start says so.
TEST_F(ProcessTest, AProgramRunToItsEndAnswersItsStatusOrTheTimeLimit) {
  using vrplat::RunToEnd;
  EXPECT_EQ(0, RunToEnd({"true"}, 10000));
  EXPECT_EQ(3, RunToEnd({"sh", "-c", "exit 3"}, 10000));
  EXPECT_EQ(0, RunToEnd({"sh", "-c", "test \"$1\" = 'a b;$(c)' && touch here", "-", "a b;$(c)"}, 10000, Host("")));
  EXPECT_TRUE(Appears("here"));
  EXPECT_EQ(vrplat::kRunKilled, RunToEnd({"sh", "-c", "kill -9 $$"}, 10000));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(vrplat::kRunTimedOut, RunToEnd({"sh", "-c", "sleep 30 & sleep 30"}, 200));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  errno = 0;
  EXPECT_EQ(vrplat::kRunNotStarted, RunToEnd({"/nonexistent/program"}, 1000));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_EQ(vrplat::kRunNotStarted, RunToEnd({}, 1000));
}

}  // namespace spawn_test
