// System information, environment, process and thread identity, debug output, critical
// sections and interlocked operations of the Windows substitute. The system reports itself
// as Windows NT 5.1 (build 2600, Service Pack 3).
#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include "win32/types.h"

#ifndef ERROR_ENVVAR_NOT_FOUND
#define ERROR_ENVVAR_NOT_FOUND 203
#endif

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003
#define VER_SUITE_SINGLEUSERTS 0x00000100
#define VER_SUITE_PERSONAL 0x00000200

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;

typedef struct _OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;

typedef OSVERSIONINFOA OSVERSIONINFO;
typedef LPOSVERSIONINFOA LPOSVERSIONINFO;
typedef OSVERSIONINFOEXA OSVERSIONINFOEX;

static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA layout");
static_assert(offsetof(OSVERSIONINFOA, dwPlatformId) == 16 && offsetof(OSVERSIONINFOA, szCSDVersion) == 20,
              "OSVERSIONINFOA layout");
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "OSVERSIONINFOEXA layout");
static_assert(offsetof(OSVERSIONINFOEXA, wServicePackMajor) == 148 && offsetof(OSVERSIONINFOEXA, wSuiteMask) == 152 &&
                  offsetof(OSVERSIONINFOEXA, wProductType) == 154,
              "OSVERSIONINFOEXA layout");

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_INTEL_386 386
#define PROCESSOR_INTEL_486 486
#define PROCESSOR_INTEL_PENTIUM 586

typedef struct _SYSTEM_INFO {
  union {
    DWORD dwOemId;
    struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    };
  };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

static_assert(sizeof(SYSTEM_INFO) == 48, "SYSTEM_INFO layout");
static_assert(offsetof(SYSTEM_INFO, dwPageSize) == 4 && offsetof(SYSTEM_INFO, dwNumberOfProcessors) == 32 &&
                  offsetof(SYSTEM_INFO, wProcessorLevel) == 44,
              "SYSTEM_INFO layout");

#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256
#ifndef INFINITE
#define INFINITE 0xFFFFFFFF
#endif

WINBASEAPI BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info);
WINBASEAPI DWORD WINAPI GetVersion(void);
WINBASEAPI void WINAPI GetSystemInfo(LPSYSTEM_INFO info);
WINBASEAPI BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD size);
WINBASEAPI BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD size);
WINBASEAPI UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size);
WINBASEAPI UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size);
#define GetVersionEx GetVersionExA
#define GetComputerName GetComputerNameA
#define GetUserName GetUserNameA
#define GetWindowsDirectory GetWindowsDirectoryA
#define GetSystemDirectory GetSystemDirectoryA

WINBASEAPI LPSTR WINAPI GetCommandLineA(void);
WINBASEAPI DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
WINBASEAPI BOOL WINAPI SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
WINBASEAPI DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size);
#define GetCommandLine GetCommandLineA
#define GetEnvironmentVariable GetEnvironmentVariableA
#define SetEnvironmentVariable SetEnvironmentVariableA
#define ExpandEnvironmentStrings ExpandEnvironmentStringsA

WINBASEAPI DWORD WINAPI GetCurrentProcessId(void);
WINBASEAPI DWORD WINAPI GetCurrentThreadId(void);
// Pseudo handles that stand for the calling process and thread.
WINBASEAPI HANDLE WINAPI GetCurrentProcess(void);
WINBASEAPI HANDLE WINAPI GetCurrentThread(void);
WINBASEAPI void WINAPI Sleep(DWORD milliseconds);
// Ends the process; libraries get their process-detach call as on Windows.
WINBASEAPI __attribute__((noreturn)) void WINAPI ExitProcess(UINT exitCode);

WINBASEAPI void WINAPI OutputDebugStringA(LPCSTR text);
#define OutputDebugString OutputDebugStringA

// The layout of a critical section is 40 bytes, as on 64-bit Windows; the host mutex is kept behind the
// first word.
typedef struct _RTL_CRITICAL_SECTION {
  void* DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
} CRITICAL_SECTION, *LPCRITICAL_SECTION, *PCRITICAL_SECTION;
static_assert(sizeof(CRITICAL_SECTION) == 40, "CRITICAL_SECTION layout");

WINBASEAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
WINBASEAPI BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
WINBASEAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);
WINBASEAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section);
WINBASEAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section);
WINBASEAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section);

WINBASEAPI LONG WINAPI InterlockedIncrement(LONG volatile* target);
WINBASEAPI LONG WINAPI InterlockedDecrement(LONG volatile* target);
WINBASEAPI LONG WINAPI InterlockedExchange(LONG volatile* target, LONG value);
WINBASEAPI LONG WINAPI InterlockedExchangeAdd(LONG volatile* target, LONG value);
WINBASEAPI LONG WINAPI InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);

namespace vrplat {

// Every text given to OutputDebugStringA since the last call, oldest first; the record is
// emptied. The record keeps the newest texts only (a few thousand) when nobody takes them.
VRPLATAPI std::vector<std::string> TakeDebugOutput();

// Sets the command line GetCommandLineA reports, from the program's arguments (Windows-1252,
// the first the program's DOS path); arguments with blanks or quotes are quoted as Windows
// programs expect. Without it the line is built from the host's arguments.
VRPLATAPI void SetCommandLineArgs(const std::vector<std::string>& args);

}  // namespace vrplat
