// Starting the desktop program of the build from a test: its folder, and the program started
// with the test's environment changed by some settings, its error output going to a file.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace deskrun_fixture {

// What a program prints (output and errors) for its arguments.
inline std::string RunProgram(const std::vector<std::string>& args) {
  int fd[2];
  if (pipe(fd) != 0) return "no pipe";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    dup2(fd[1], 2);
    close(fd[0]);
    close(fd[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fd[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(fd[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  close(fd[0]);
  waitpid(pid, nullptr, 0);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

inline std::string programFolder() {
  char path[4096] = {0};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string s(path, n > 0 ? std::size_t(n) : 0);
  return s.substr(0, s.find_last_of('/'));
}

// Not headless; the settings replace the environment's own. -1 when the program cannot start.
inline pid_t startDesktop(const std::map<std::string, std::string>& settings, const std::string& errors,
                          std::vector<std::string> arguments) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    const std::size_t eq = s.find('=');
    if (eq != std::string::npos) env[s.substr(0, eq)] = s.substr(eq + 1);
  }
  env.erase("VANDREL_HEADLESS");
  for (const auto& [k, v] : settings) env[k] = v;
  std::vector<std::string> lines;
  for (const auto& [k, v] : env) lines.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (std::string& l : lines) envp.push_back(l.data());
  envp.push_back(nullptr);
  std::string program = programFolder() + "/deskrun_selftest";  // the desktop program with the self-test
  std::vector<char*> argv = {program.data()};
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int r = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? pid : -1;
}

// Another program started with the test's environment changed by some settings, its output
// and errors going nowhere; -1 when it cannot start.
inline pid_t startProgram(std::vector<std::string> arguments, const std::map<std::string, std::string>& settings) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    const std::size_t eq = s.find('=');
    if (eq != std::string::npos) env[s.substr(0, eq)] = s.substr(eq + 1);
  }
  for (const auto& [k, v] : settings) env[k] = v;
  std::vector<std::string> lines;
  for (const auto& [k, v] : env) lines.push_back(k + "=" + v);
  std::vector<char*> envp, argv;
  for (std::string& l : lines) envp.push_back(l.data());
  envp.push_back(nullptr);
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? pid : -1;
}

}  // namespace deskrun_fixture
