// Child processes of a test: a piece of the test run in a forked copy of this process (a second
// user of a file, a process that must die holding a lock), a program started and waited for, a
// program or a shell command line whose output the test reads. Header only, so the tests of any
// floor use it (vrchild) without the test desktop.
//
// A child's answer is its exit code; 128 + the signal when a signal ended it; -1 when no child
// could be made (or, for WaitChild with a timeout, when it is still running).
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

// The answer of a status that waitpid gave.
inline int ChildAnswer(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Starts body in a forked child, which ends with body's answer (without running this process's
// exit handlers or flushing its buffers a second time). The child's pid, or -1.
inline pid_t ForkChild(const std::function<int()>& body) {
  std::fflush(nullptr);  // what this process buffered is written once, not again by the child
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid < 0 ? -1 : pid;
}

// Where a started program's standard output and error go, and the descriptors it keeps.
struct ChildSetup {
  std::string file;          // its output appended to this file (empty: none)
  int descriptor = -1;       // else its output to this descriptor (-1: the test's own output)
  bool errors = true;        // the standard error too (else it stays the test's own)
  std::vector<int> inherit;  // descriptors it keeps open under their numbers (close-on-exec or not)
  int input = -1;            // its standard input from this descriptor (-1: the test's own)
};

// Starts a program (argv[0] its path, or a name looked up on the PATH) with env as its whole
// environment (empty: this process's). The child's pid, or -1.
inline pid_t StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                        const ChildSetup& setup = {}) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> vars;
  for (const std::string& e : env) vars.push_back(const_cast<char*>(e.c_str()));
  vars.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!setup.file.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, setup.file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (setup.errors) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else if (setup.descriptor >= 0) {
    posix_spawn_file_actions_adddup2(&actions, setup.descriptor, 1);
    if (setup.errors) posix_spawn_file_actions_adddup2(&actions, setup.descriptor, 2);
  }
  if (setup.input >= 0) posix_spawn_file_actions_adddup2(&actions, setup.input, 0);
  // A descriptor put onto itself loses its close-on-exec flag in the child alone.
  for (int fd : setup.inherit) posix_spawn_file_actions_adddup2(&actions, fd, fd);
  pid_t pid = -1;
  const int failed =
      posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.empty() ? environ : vars.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

// This environment with the variables of add ("NAME=value") set over it.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& add) {
  std::vector<std::string> env;
  auto named = [](const std::string& a, const std::string& b) {
    const size_t n = a.find('=');
    return n != std::string::npos && b.compare(0, n + 1, a, 0, n + 1) == 0;
  };
  for (char** e = environ; e && *e; ++e) {
    bool replaced = false;
    for (const std::string& a : add) replaced = replaced || named(a, *e);
    if (!replaced) env.emplace_back(*e);
  }
  env.insert(env.end(), add.begin(), add.end());
  return env;
}

// The running test program's own path.
inline std::string SelfProgram() {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return n > 0 ? std::string(self, size_t(n)) : std::string();
}

// Starts the test program again to run the tests that filter names (a test of its own that
// plays the other process), with the variables of add set over this environment.
inline pid_t StartSelf(const std::string& filter, const std::vector<std::string>& add = {},
                       const ChildSetup& setup = {}) {
  return StartChild({SelfProgram(), "--gtest_filter=" + filter}, EnvironmentWith(add), setup);
}

// A started child's standard output thrown away (its errors stay the test's own).
inline ChildSetup Quiet() { return ChildSetup{"/dev/null", -1, false, {}, -1}; }

// Waits for a started child (timeout below 0: as long as it takes). A child still running at
// the timeout answers -1 and is left running.
inline int WaitChild(pid_t pid, std::chrono::milliseconds timeout = std::chrono::milliseconds(-1)) {
  if (pid <= 0) return -1;
  int status = 0;
  if (timeout.count() < 0) {
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    return ChildAnswer(status);
  }
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return ChildAnswer(status);
    if (got < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Whether a started child has ended (its answer then in *answer), without waiting.
inline bool ChildEnded(pid_t pid, int* answer) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, WNOHANG) != pid) return false;
  *answer = ChildAnswer(status);
  return true;
}

// Runs body in a forked child to its end.
inline int RunInChild(const std::function<int()>& body) { return WaitChild(ForkChild(body)); }

// Runs body to its end on a thread of its own whose stack is `bytes` long (a caller's thread of
// a smaller stack than the main one), answering body's answer, or -1 when no thread could be
// made. With RunInChild, a body that runs out of the stack shows as the child's signal.
inline int RunOnStack(size_t bytes, const std::function<int()>& body) {
  struct Run {
    const std::function<int()>* body;
    int answer;
  } run{&body, -1};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return -1;
  pthread_t thread;
  const bool made = pthread_attr_setstacksize(&attr, bytes) == 0 &&
                    pthread_create(&thread, &attr, [](void* p) -> void* {
                      auto* r = static_cast<Run*>(p);
                      r->answer = (*r->body)();
                      return nullptr;
                    }, &run) == 0;
  pthread_attr_destroy(&attr);
  if (!made) return -1;
  pthread_join(thread, nullptr);
  return run.answer;
}

// Ends a started child that is still running (a signal, then its exit is reaped).
inline void StopChild(pid_t pid, int signal = SIGTERM) {
  if (pid <= 0) return;
  kill(pid, signal);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

struct ChildRun {
  int answer = -1;     // as above
  std::string output;  // what it wrote
};

// Runs a program to its end, taking what it writes: its standard output, with its standard
// error too when errors is set.
inline ChildRun RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                           bool errors = true) {
  ChildRun run;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return run;
  const pid_t pid = StartChild(argv, env, ChildSetup{{}, fds[1], errors, {}, -1});
  close(fds[1]);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      run.output.append(buffer, size_t(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  run.answer = WaitChild(pid);
  return run;
}

// Runs a command line of the shell to its end, taking its standard output (its errors stay the
// test's own output).
inline ChildRun RunShell(const std::string& command) { return RunProgram({"/bin/sh", "-c", command}, {}, false); }

}  // namespace testsupport
