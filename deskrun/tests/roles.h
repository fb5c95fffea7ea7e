// Second processes of the desktop's tests.
#pragma once
#include <string>
#include <vector>

namespace deskrun_test {

// Runs the named role in this process and answers its exit code.
int RunRole(const char* role);

// Starts this test executable in the given role with arguments (passed in the environment)
// and answers its process id, or -1.
int StartRole(const char* role, const std::vector<std::string>& arguments);

// Waits for a process started by StartRole, serving `idle` meanwhile; answers its exit code
// (-1 when it did not end normally within the time).
int WaitRole(int pid, int milliseconds, void (*idle)(void*), void* context);

}  // namespace deskrun_test
