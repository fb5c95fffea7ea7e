// The kernel's program starter: a host program run with an argument vector, never through a
// shell, and reaped when it ends so that no finished child lingers.
#pragma once
#include <sys/types.h>
#include <string>
#include <vector>

#include "win32/types.h"

namespace vrplat {

// Starts argv[0] with the whole vector as its arguments (argv[0] included). With searchPath a
// name without a '/' is looked up on PATH; otherwise argv[0] is a host path. The child is
// reaped on a thread of its own when it ends; the caller never waits for it. A non-empty
// folder (a host path) becomes the child's working folder. Returns the child's process id, or
// 0 (errno set) when it could not be started.
VRPLATAPI pid_t SpawnReaped(const std::vector<std::string>& argv, bool searchPath,
                            const std::string& folder = std::string());

// Runs argv[0] (looked up on PATH when it has no '/') with the whole vector as its arguments,
// never through a shell, in a process group of its own, its input, output and errors on
// /dev/null, and waits for it at most timeoutMs milliseconds. A non-empty folder becomes its
// working folder. Answers its exit status (0-255); kRunNotStarted (errno set) when it could not
// be started; kRunTimedOut when the time ran out (the whole group is killed and reaped first);
// kRunKilled when a signal ended it (or it was reaped elsewhere, its status unknown).
constexpr int kRunNotStarted = -1, kRunTimedOut = -2, kRunKilled = -3;
VRPLATAPI int RunToEnd(const std::vector<std::string>& argv, int timeoutMs,
                       const std::string& folder = std::string());

// Splits a command line by the rules of the Windows C run time: blanks and tabs separate
// arguments; quotes group; 2n backslashes before a quote give n and the quote groups, 2n + 1
// give n and a literal quote; other backslashes are literal; the program name (the first
// argument) takes no backslash rules and ends at its closing quote or the first blank.
VRPLATAPI std::vector<std::string> SplitCommandLine(const char* commandLine);

}  // namespace vrplat
