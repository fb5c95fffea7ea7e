// Second processes of the desktop's tests: this test executable started again in a role, and the
// wait for its end.
#include "roles.h"
#include "testsupport/child.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "deskrun/startopts.h"
#include "win32/file.h"


namespace deskrun_test {

namespace {

// Splits the text StartRole joined with \x1f. Empty pieces between separators are kept, so
// "a\x1f\x1fb" gives "a", "" and "b"; an unset or empty variable gives no arguments at all.
std::vector<std::string> roleArguments() {
  std::vector<std::string> out;
  const char* text = std::getenv("DESKRUN_TEST_ARGS");
  if (!text || !*text) return out;
  std::string all = text;
  size_t start = 0;
  for (;;) {
    size_t sep = all.find('\x1f', start);
    out.push_back(all.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
  return out;
}

// A second start of the desktop: parse the command line and hand over when asked to.
int handOver() {
  deskrun::CommandLine line = deskrun::ClassifyArguments(roleArguments());
  deskrun::StartupOptions options;
  std::string flags;
  bool haveFlags = deskrun::ReadFlagsValue(flags);
  // The second process reads "Flags" from the registry itself, so a "-B" a test stores there takes
  // effect without being among the arguments. No value is passed as null.
  deskrun::ParseSwitches(haveFlags ? flags.c_str() : nullptr, line, options);
  HANDLE mapping = nullptr;
  int failedVerbs = 0;
  bool handed = deskrun::HandOverToRunningDesktop(options, &mapping, &failedVerbs);
  // The mapping can be open even when nothing was handed over, so it is closed on both outcomes.
  if (mapping) CloseHandle(mapping);
  // 3 means no desktop took the start over, 4 that one did but at least one verb failed. RunRole's
  // 2 for an unknown role stays distinct from both.
  return !handed ? 3 : failedVerbs ? 4 : 0;
}

}  // namespace

int RunRole(const char* role) {
  if (std::strcmp(role, "handover") == 0) return handOver();
  return 2;
}

int StartRole(const char* role, const std::vector<std::string>& arguments) {
  std::string joined;
  for (size_t i = 0; i < arguments.size(); i++) joined += (i ? "\x1f" : "") + arguments[i];
  std::vector<std::string> env;
  // The parent's own DESKRUN_TEST_ entries are left out, so the child finds one role and one
  // argument text.
  for (char** e = environ; *e; e++)
    if (std::strncmp(*e, "DESKRUN_TEST_", 13) != 0) env.push_back(*e);
  env.push_back(std::string("DESKRUN_TEST_ROLE=") + role);
  env.push_back("DESKRUN_TEST_ARGS=" + joined);
  return testsupport::StartChild({testsupport::SelfProgram()}, env);
}

int WaitRole(int pid, int milliseconds, void (*idle)(void*), void* context) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    int answer = 0;
    if (testsupport::ChildEnded(pid, &answer)) return answer >= 128 ? -1 : answer;  // killed: no exit code
    if (idle) idle(context);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and still adds up: from 1.9 s to 2.1 s is 1000 - 800 =
    // 200 ms.
    if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 > milliseconds) {
      testsupport::StopChild(pid, SIGKILL);
      return -1;
    }
    // With an idle callback there is no sleep here; the callback has to do the waiting, as pump
    // does with its 20 ms.
    if (!idle) usleep(10000);
  }
}

}  // namespace deskrun_test
