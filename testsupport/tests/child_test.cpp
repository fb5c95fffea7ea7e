// The child processes of a test: answers, output and the end of a child that outlives its wait.
#include "testsupport/child.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace child_test {

using testsupport::RunInChild;

int touched = 0;

TEST(ChildTest, ForkedBodyAnswersWithItsCodeOrItsSignal) {
  EXPECT_EQ(RunInChild([] {
              touched = 1;
              return 7;
            }),
            7);
  EXPECT_EQ(touched, 0);  // the body ran in a copy of the process
  EXPECT_EQ(RunInChild([] {
              raise(SIGKILL);
              return 0;
            }),
            128 + SIGKILL);
}

TEST(ChildTest, ProgramOutputAndItsErrors) {
  const char* script = "echo out; echo err >&2; exit 3";
  testsupport::ChildRun both = testsupport::RunProgram({"/bin/sh", "-c", script});
  EXPECT_EQ(both.answer, 3);
  EXPECT_EQ(both.output, "out\nerr\n");
  // A shell command line gives its standard output alone, as popen did.
  testsupport::ChildRun shell = testsupport::RunShell(script);
  EXPECT_EQ(shell.answer, 3);
  EXPECT_EQ(shell.output, "out\n");
  // The environment given is the child's whole environment.
  testsupport::ChildRun env =
      testsupport::RunProgram({"sh", "-c", "echo \"$VR_CHILD_TEST:$HOME\""}, {"VR_CHILD_TEST=yes", "PATH=/usr/bin:/bin"});
  EXPECT_EQ(env.answer, 0);
  EXPECT_EQ(env.output, "yes:\n");
}

TEST(ChildTest, KeepsTheDescriptorsItIsGiven) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  const std::string to = std::to_string(fds[1]);
  const pid_t pid = testsupport::StartChild({"/bin/sh", "-c", "echo kept >&" + to}, {}, {{}, -1, true, {fds[1]}});
  ASSERT_GT(pid, 0);
  close(fds[1]);
  char got[16] = {};
  EXPECT_EQ(read(fds[0], got, sizeof got - 1), 5);
  EXPECT_STREQ(got, "kept\n");
  EXPECT_EQ(testsupport::WaitChild(pid), 0);
  // Without it the close-on-exec descriptor is gone in the child.
  int again[2];
  ASSERT_EQ(pipe2(again, O_CLOEXEC), 0);
  const std::string other = std::to_string(again[1]);
  EXPECT_NE(testsupport::RunProgram({"/bin/sh", "-c", "echo lost >&" + other}).answer, 0);
  close(fds[0]);
  close(again[0]);
  close(again[1]);
}

TEST(ChildTest, MissingProgramAndOverdueChild) {
  EXPECT_EQ(testsupport::StartChild({"/nonexistent/vr-no-such-program"}), -1);
  EXPECT_EQ(testsupport::RunProgram({"/nonexistent/vr-no-such-program"}).answer, -1);
  const pid_t pid = testsupport::StartChild({"sleep", "30"});
  ASSERT_GT(pid, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(testsupport::WaitChild(pid, std::chrono::milliseconds(50)), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  int answer = 0;
  EXPECT_FALSE(testsupport::ChildEnded(pid, &answer)) << "left running";
  testsupport::StopChild(pid, SIGKILL);
  // Ended and reaped: no such process is left.
  errno = 0;
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// The test program run again for one test of its own, with a variable set over its
// environment: the child test answers through its exit code.
TEST(ChildTestSelf, SeesTheVariableSetForIt) {
  const char* v = std::getenv("VR_CHILD_TEST_SELF");
  if (!v) GTEST_SKIP() << "run by ChildTest.SelfRunsOneTestWithItsVariables";
  EXPECT_STREQ(v, "second");
  EXPECT_NE(std::getenv("PATH"), nullptr);  // the rest of the environment is kept
}

TEST(ChildTest, SelfRunsOneTestWithItsVariables) {
  setenv("VR_CHILD_TEST_SELF", "first", 1);
  const pid_t pid = testsupport::StartSelf("ChildTestSelf.SeesTheVariableSetForIt", {"VR_CHILD_TEST_SELF=second"},
                                           testsupport::Quiet());
  unsetenv("VR_CHILD_TEST_SELF");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(testsupport::WaitChild(pid), 0);
  // A value the child does not have fails it.
  const pid_t wrong = testsupport::StartSelf("ChildTestSelf.SeesTheVariableSetForIt", {"VR_CHILD_TEST_SELF=third"},
                                             testsupport::Quiet());
  EXPECT_EQ(testsupport::WaitChild(wrong), 1);
}

}  // namespace child_test
