// Starting host programs: an argument vector handed to posix_spawn (no shell ever sees it),
// the child reaped on a thread of its own; and CreateProcessA over it, with the command line
// split by the Windows rules.
#include "vrplat/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "vrplat/hostpath.h"
#include "win32/errors.h"
#include "win32/process.h"

extern char** environ;

namespace vrplat {

namespace {

// Starts argv[0] with the vector as its arguments, in `folder` when one is given; with `apart`
// in a process group of its own, its standard files on /dev/null. The child's id, or 0 (errno
// set).
pid_t Start(const std::vector<std::string>& argv, bool searchPath, const std::string& folder, bool apart) {
  if (argv.empty() || argv[0].empty()) {
    errno = EINVAL;
    return 0;
  }
  std::vector<std::string> copies = argv;
  std::vector<char*> pointers;
  for (std::string& a : copies) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (apart) {
    for (int fd = 0; fd <= 2; ++fd)
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const bool search = searchPath && argv[0].find('/') == std::string::npos;
  pid_t child = 0;
  const int rc = (search ? posix_spawnp : posix_spawn)(&child, copies[0].c_str(), &actions, &attributes,
                                                       pointers.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    errno = rc;
    return 0;
  }
  return child;
}

}  // namespace

pid_t SpawnReaped(const std::vector<std::string>& argv, bool searchPath, const std::string& folder) {
  const pid_t child = Start(argv, searchPath, folder, false);
  if (!child) return 0;
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  }).detach();
  return child;
}

int RunToEnd(const std::vector<std::string>& argv, int timeoutMs, const std::string& folder) {
  const pid_t child = Start(argv, true, folder, true);
  if (!child) return kRunNotStarted;
  // The wait: on the child's process descriptor where the kernel has them, else by looking.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  const int handle = int(syscall(SYS_pidfd_open, child, 0));
  int status = 0;
  bool ended = false;
  for (;;) {
    const pid_t got = waitpid(child, &status, WNOHANG);
    if (got == child) {
      ended = true;
      break;
    }
    if (got < 0 && errno != EINTR) {
      // Reaped by someone else: ended, how is not known.
      if (handle >= 0) close(handle);
      return kRunKilled;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (handle >= 0) {
      pollfd p{handle, POLLIN, 0};
      poll(&p, 1, int(left.count()));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
  }
  if (handle >= 0) close(handle);
  if (!ended) {
    kill(-child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return kRunTimedOut;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : kRunKilled;
}

std::vector<std::string> SplitCommandLine(const char* line) {
  std::vector<std::string> out;
  if (!line) return out;
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return out;
  // The program name: up to the closing quote, or the first blank.
  std::string program;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') program += *p++;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') program += *p++;
  }
  out.push_back(program);
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string argument;
    bool quoted = false;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
      if (*p == '\\') {
        size_t slashes = 0;
        while (*p == '\\') ++slashes, ++p;
        if (*p == '"') {
          argument.append(slashes / 2, '\\');
          if (slashes % 2) {
            argument += '"';
            ++p;
          }
        } else {
          argument.append(slashes, '\\');
        }
      } else if (*p == '"') {
        if (quoted && p[1] == '"') {
          argument += '"';
          p += 2;
        } else {
          quoted = !quoted;
          ++p;
        }
      } else {
        argument += *p++;
      }
    }
    out.push_back(argument);
  }
  return out;
}

}  // namespace vrplat

WINBASEAPI BOOL WINAPI CreateProcessA(LPCSTR applicationName, LPSTR commandLine, void*, void*, BOOL, DWORD, void*,
                                      LPCSTR currentDirectory, LPSTARTUPINFOA, LPPROCESS_INFORMATION information) {
  std::vector<std::string> argv = vrplat::SplitCommandLine(commandLine);
  if (applicationName && *applicationName) {
    if (argv.empty()) argv.push_back(applicationName);
    argv[0] = applicationName;
  }
  if (argv.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A name with a path is a DOS path; a bare name is looked up on the search path.
  bool bare = argv[0].find_first_of("\\/:") == std::string::npos;
  if (!bare) {
    std::string host;
    if (!vrplat::HostPathOf(argv[0].c_str(), host)) return FALSE;
    argv[0] = host;
  }
  std::string folder;
  if (currentDirectory && *currentDirectory && !vrplat::HostPathOf(currentDirectory, folder)) return FALSE;
  pid_t child = vrplat::SpawnReaped(argv, bare, folder);
  if (!child) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_BAD_FORMAT);
    return FALSE;
  }
  if (information) {
    information->hProcess = nullptr;
    information->hThread = nullptr;
    information->dwProcessId = static_cast<DWORD>(child);
    information->dwThreadId = 0;
  }
  return TRUE;
}
