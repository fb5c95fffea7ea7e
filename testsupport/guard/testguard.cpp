// The test guard: a listener of the test framework, registered when the program starts.
#include "testsupport/testguard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "uidriver/uidriver.h"

namespace vrtest {
namespace {

// The running test's name, kept where the watch's signal handler can read it.
char running[512] = "a test";
size_t runningLength = std::strlen(running);

void Say(const char* text, size_t length) {
  ssize_t written = write(2, text, length);
  (void)written;
}

void WatchExpired(int) {
  static const char head[] = "\nFAILED: ";
  static const char tail[] = " was still running when its watch expired (a dialog that nobody answers?)\n";
  Say(head, sizeof head - 1);
  Say(running, runningLength);
  Say(tail, sizeof tail - 1);
  _exit(1);
}

class Guard : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override { StartTestGuard(); }
  void OnTestEnd(const testing::TestInfo&) override { alarm(0); }
};

// Appended before main runs: the library is linked whole, since nothing refers to it.
[[maybe_unused]] const bool registered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new Guard);
  return true;
}();

}  // namespace

void StartTestGuard(unsigned seconds) {
  // A watch still armed must not expire while the name is rewritten.
  alarm(0);
  if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info()) {
    int length = std::snprintf(running, sizeof running, "%s.%s", test->test_suite_name(), test->name());
    runningLength = length < 0 ? 0 : std::min(static_cast<size_t>(length), sizeof running - 1);
  }
  vrplat::uidriver::SetUnansweredDialogs(vrplat::uidriver::Unanswered::Cancel);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = WatchExpired;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  alarm(seconds);
}

}  // namespace vrtest
