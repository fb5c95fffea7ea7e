// Runs byte-code that passed the checker in a child process with a time limit, so that code
// which escapes its areas shows up under the sanitizers of the child, while code that merely
// loops is stopped. A child that ends with a sanitizer report or a signal other than the time
// limit's makes the input a finding.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace fuzzchild {

template <class F>
void RunInChild(F&& run, unsigned seconds = 2) {
  const pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    // The fuzzer's own alarm handler, which the child inherits, would only note the time.
    signal(SIGALRM, SIG_DFL);
    alarm(seconds);
    run();
    _exit(0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {}
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  std::abort();
}

}  // namespace fuzzchild
