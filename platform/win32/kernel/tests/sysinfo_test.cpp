// System information, environment, command line, debug output, critical sections and
// interlocked operations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "win32/errors.h"
#include "vrplat/hostpath.h"
#include "win32/sysinfo.h"

namespace sysinfo_test {

// Each field is checked against a record first filled with a pattern, so a value passes only if
// the call really wrote it. The same call is then tried with the short record and with sizes that
// match neither layout.
TEST(Version, ReportsWindowsXpServicePack3) {
  OSVERSIONINFOEXA ex;
  std::memset(&ex, 0x5A, sizeof ex);
  // The size must be set after the fill and before the call, because it tells the call which of
  // the two record layouts it was given.
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 5u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.dwBuildNumber, 2600u);
  EXPECT_EQ(ex.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_STREQ(ex.szCSDVersion, "Service Pack 3");
  EXPECT_EQ(ex.wServicePackMajor, 3);
  EXPECT_EQ(ex.wServicePackMinor, 0);
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);

  // The short record is filled only as far as it goes.
  struct {
    OSVERSIONINFOA info;
    // These guard bytes sit directly behind the short record. A call that wrote the longer layout
    // regardless of the stated size would overwrite them, and the loop below would see something
    // other than 0x5A.
    unsigned char after[8];
  } plain;
  std::memset(&plain, 0x5A, sizeof plain);
  plain.info.dwOSVersionInfoSize = sizeof plain.info;
  ASSERT_TRUE(GetVersionExA(&plain.info));
  EXPECT_EQ(plain.info.dwBuildNumber, 2600u);
  EXPECT_STREQ(plain.info.szCSDVersion, "Service Pack 3");
  for (unsigned char b : plain.after) EXPECT_EQ(b, 0x5A);

  // The short record is 148 bytes and the extended one 156, and only these exact sizes are
  // accepted: 147 and 157 miss by one, 152 lies between them.
  for (DWORD size : {0ul, 147ul, 152ul, 157ul}) {
    plain.info.dwOSVersionInfoSize = size;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExA(&plain.info)) << size;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  }
  // Packed form of the same version: the low byte is major 5, the next byte minor 1, and the high
  // word 0x0A28 is build 2600.
  EXPECT_EQ(GetVersion(), 0x0A280105u);
}

TEST(Machine, SystemInfoNamesAndFolders) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  EXPECT_EQ(info.dwPageSize, 4096u);
  EXPECT_EQ(info.dwAllocationGranularity, 0x10000u);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  // The mask has one bit per processor, so four processors need exactly four set bits.
  EXPECT_EQ(std::bitset<32>(info.dwActiveProcessorMask).count(), info.dwNumberOfProcessors);
  // The range holds the process's addresses, heap and stack alike.
  std::unique_ptr<int> onHeap(new int(0));
  for (const void* p : {static_cast<const void*>(onHeap.get()), static_cast<const void*>(&info)}) {
    EXPECT_GE(p, info.lpMinimumApplicationAddress) << p;
    EXPECT_LE(p, info.lpMaximumApplicationAddress) << p;
  }

  // Computer name: the host's name, upper case, at most 15 characters.
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetComputerNameA(name, &size));
  EXPECT_EQ(size, std::strlen(name));
  EXPECT_GE(size, 1u);
  EXPECT_LE(size, static_cast<DWORD>(MAX_COMPUTERNAME_LENGTH));
  for (const char* c = name; *c; ++c) EXPECT_FALSE(*c >= 'a' && *c <= 'z') << name;
  // The size returned on success leaves out the terminating zero, so passing it back is one byte
  // short. A five-letter name gives 5, fails with a buffer of 5 and reports 6.
  DWORD tooSmall = size;
  SetLastError(0);
  EXPECT_FALSE(GetComputerNameA(name, &tooSmall));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(tooSmall, size + 1);

  // User name: the size counts the terminating zero.
  char user[UNLEN + 1];
  size = sizeof user;
  ASSERT_TRUE(GetUserNameA(user, &size));
  EXPECT_EQ(size, std::strlen(user) + 1);
  // One byte has room for the terminating zero alone, so a non-empty name cannot fit. The size
  // reported on failure equals the one reported on success, unlike for the computer name.
  DWORD none = 1;
  EXPECT_FALSE(GetUserNameA(user, &none));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(none, size);

  struct Folder {
    UINT(WINAPI* query)(LPSTR, UINT);
    const char* expected;
  };
  for (const Folder& f :
       {Folder{&GetWindowsDirectoryA, "C:\\WINDOWS"}, Folder{&GetSystemDirectoryA, "C:\\WINDOWS\\SYSTEM32"}}) {
    char buffer[MAX_PATH] = "untouched";
    UINT length = static_cast<UINT>(std::strlen(f.expected));
    // The return value has two meanings. For the 10 characters of C:\WINDOWS, a buffer of 10
    // yields 11, the size with the zero, while a buffer of 11 yields 10, the length without it.
    EXPECT_EQ(f.query(buffer, length), length + 1) << "too small: the size needed";
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(f.query(buffer, length + 1), length);
    EXPECT_STREQ(buffer, f.expected);
  }
}

TEST(Environment, NamesWithoutCaseValuesAndExpansion) {
  ASSERT_TRUE(SetEnvironmentVariableA("VrTestVar", "abc"));
  char buffer[64];
  EXPECT_EQ(GetEnvironmentVariableA("VRTESTVAR", buffer, sizeof buffer), 3u);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(GetEnvironmentVariableA("vrtestvar", buffer, 3), 4u) << "too small: the size needed";

  // Setting under another case changes the same variable.
  ASSERT_TRUE(SetEnvironmentVariableA("VRTESTVAR", "xyz"));
  // getenv on the host tells case apart, so this shows that the new value went into the entry with
  // its first spelling and that no second entry was made.
  EXPECT_STREQ(std::getenv("VrTestVar"), "xyz");
  EXPECT_EQ(std::getenv("VRTESTVAR"), nullptr);

  char expanded[128];
  // A known name is replaced whatever its case; an unknown name keeps its percent signs, and stray
  // or doubled percent signs pass through unchanged.
  const char* source = "%vrtestvar%\\x %VRNOSUCHVAR% 100% %%";
  const char* expected = "xyz\\x %VRNOSUCHVAR% 100% %%";
  // The full size is 27 characters plus the zero, 28, and it is returned alike for a large buffer,
  // a short one and none at all.
  DWORD needed = static_cast<DWORD>(std::strlen(expected) + 1);
  EXPECT_EQ(ExpandEnvironmentStringsA(source, expanded, sizeof expanded), needed);
  EXPECT_STREQ(expanded, expected);
  EXPECT_EQ(ExpandEnvironmentStringsA(source, expanded, 4), needed);
  EXPECT_EQ(ExpandEnvironmentStringsA(source, nullptr, 0), needed);

  // An empty value is there, with no error; a deleted one is not.
  ASSERT_TRUE(SetEnvironmentVariableA("VRTESTVAR", ""));
  // A nonzero error is planted first, since a result of 0 is ambiguous: only the last error tells
  // an empty value from a missing variable, so the call has to clear it.
  SetLastError(1234);
  EXPECT_EQ(GetEnvironmentVariableA("VRTESTVAR", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_TRUE(SetEnvironmentVariableA("vrTestVar", nullptr));
  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableA("VRTESTVAR", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));

  for (const char* bad : {"", "A=B"}) {
    SetLastError(0);
    EXPECT_FALSE(SetEnvironmentVariableA(bad, "1")) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }

  // Every Windows process has these.
  EXPECT_GT(GetEnvironmentVariableA("windir", buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "C:\\WINDOWS");
  EXPECT_GT(GetEnvironmentVariableA("OS", buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "Windows_NT");
}

TEST(CommandLine, FromTheHostAndAsSetByTheProgram) {
  char exe[4096];
  // readlink adds no terminating zero, so the string below is built from the returned count.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string program = vrplat::DosPathOf(std::string(exe, static_cast<size_t>(n)));
  const char* first = GetCommandLineA();
  std::string hostLine = first;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(hostLine.rfind(program, 0), 0u) << hostLine;

  vrplat::SetCommandLineArgs({"Z:\\bin\\prog", "a b", "say \"hi\"", "c:\\dir\\", "c:\\my dir\\", ""});
  EXPECT_STREQ(GetCommandLineA(), "Z:\\bin\\prog \"a b\" \"say \\\"hi\\\"\" c:\\dir\\ \"c:\\my dir\\\\\" \"\"");
  EXPECT_EQ(std::string(first), hostLine) << "an earlier line stays valid";
}

TEST(DebugOutput, IsRecordedAndShownWhenAsked) {
  // Taking the texts also empties the store, so this discards anything recorded earlier in the
  // process.
  vrplat::TakeDebugOutput();
  OutputDebugStringA("one");
  OutputDebugStringA(nullptr);
  OutputDebugStringA("two\n");
  EXPECT_EQ(vrplat::TakeDebugOutput(), (std::vector<std::string>{"one", "two\n"}));
  EXPECT_TRUE(vrplat::TakeDebugOutput().empty());

  // Only the newest texts are kept when nobody reads them.
  for (int i = 0; i < 5000; ++i) OutputDebugStringA(std::to_string(i).c_str());
  std::vector<std::string> kept = vrplat::TakeDebugOutput();
  // Of the texts 0 to 4999 the oldest 904 are dropped.
  ASSERT_EQ(kept.size(), 4096u);
  EXPECT_EQ(kept.back(), "4999");

  testing::internal::CaptureStderr();
  OutputDebugStringA("hidden\n");
  // Setting the variable between two calls shows that it takes effect without a restart. Both
  // texts are recorded either way; only the second reaches stderr.
  setenv("VANDREL_DEBUG_OUTPUT", "1", 1);
  OutputDebugStringA("caf\xE9\n");  // Windows-1252 text shows as UTF-8
  unsetenv("VANDREL_DEBUG_OUTPUT");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "caf\xC3\xA9\n");
  EXPECT_EQ(vrplat::TakeDebugOutput().size(), 2u);
}

TEST(ProcessAndThread, IdentitySleepAndExit) {
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  DWORD main = GetCurrentThreadId();
  DWORD other = 0;
  // The join comes before the comparison, so the id is fully written when it is read.
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(main, other);
  EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(-1));

  auto start = std::chrono::steady_clock::now();
  Sleep(20);
  // Only the lower bound is checked, as a busy machine may sleep longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));

  // The exit happens in a child process, so the test program itself carries on.
  EXPECT_EXIT(ExitProcess(3), ::testing::ExitedWithCode(3), "");
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  // The attempt needs a thread of its own, because the owning thread would simply enter again. It
  // never blocks, and it leaves at once if it got in, so the probe does not change the section's
  // state.
  auto otherThreadEnters = [&] {
    bool entered = false;
    std::thread([&] {
      entered = TryEnterCriticalSection(&section);
      if (entered) LeaveCriticalSection(&section);
    }).join();
    return entered;
  };

  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  EXPECT_EQ(section.RecursionCount, 2);
  EXPECT_FALSE(otherThreadEnters());
  // Another thread's leave does not release it.
  std::thread([&] { LeaveCriticalSection(&section); }).join();
  EXPECT_FALSE(otherThreadEnters());
  // Two enters need two leaves: after this one the count is 1 and other threads are still kept
  // out.
  LeaveCriticalSection(&section);
  EXPECT_FALSE(otherThreadEnters());
  LeaveCriticalSection(&section);
  EXPECT_TRUE(otherThreadEnters());
  DeleteCriticalSection(&section);

  // Guarded counting from several threads, through a section that was only zero-filled.
  CRITICAL_SECTION zeroed;
  std::memset(&zeroed, 0, sizeof zeroed);
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        EnterCriticalSection(&zeroed);
        // A plain read, add and write: without the section two threads could read the same value
        // and lose a count, leaving less than 4 times 10000.
        counter = counter + 1;
        LeaveCriticalSection(&zeroed);
      }
    });
  // All threads must have finished before the counter is read and the section deleted.
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
  DeleteCriticalSection(&zeroed);
}

TEST(Interlocked, ResultsAndAtomicity) {
  LONG value = 5;
  // Increment and decrement return the new value, while the exchange calls return the old one. The
  // value runs 5, 6, 5, 9, 12.
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
  EXPECT_EQ(value, 12);
  // The new value comes before the one compared with: 12 is not 7, so 1 is not stored.
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 12);  // no match: unchanged
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
  EXPECT_EQ(value, 1);
  LONG top = 0x7FFFFFFF;
  EXPECT_EQ(InterlockedIncrement(&top), static_cast<LONG>(0x80000000u));  // wraps

  LONG shared = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        InterlockedIncrement(&shared);
        InterlockedIncrement(&shared);
        // Each round adds a net 1 while mixing both directions, so a single lost update would
        // shift the total from 40000.
        InterlockedDecrement(&shared);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared, 40000);
}

}  // namespace sysinfo_test
