// Processes: CreateProcessA over the kernel's program starter (vrplat/spawn.h). The command
// line is split into an argument vector by the Windows rules and the program is started
// directly, never through a shell; the process information carries the child's id, with no
// process or thread handles. Callers include this header by its name.
#pragma once
#include "win32/types.h"

#define CREATE_NEW_CONSOLE 0x00000010
#define NORMAL_PRIORITY_CLASS 0x00000020

typedef struct _STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// The application name, when given, is the program (a DOS path); otherwise the command line's
// first argument is, looked up on the search path when it holds no path separator. Attributes,
// inheritance, environment and creation flags are accepted and not used; a current directory
// (a DOS path) becomes the child's working folder. FALSE with the last error set when it
// cannot start.
WINBASEAPI BOOL WINAPI CreateProcessA(LPCSTR applicationName, LPSTR commandLine, void* processAttributes,
                                      void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                                      void* environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                                      LPPROCESS_INFORMATION processInformation);
