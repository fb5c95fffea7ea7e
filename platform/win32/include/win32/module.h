// Modules: shared objects of the program folder loaded under the system's file names.
// A module handle is a value of the loader's module table (the program 0x00400000, the
// libraries from 0x40000000 on), below 2^31, so that it survives a 32-bit field; it is
// not the load address of the shared object.
#pragma once
#include "win32/types.h"

// A file that is not a loadable library of this machine.
#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193
#endif

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

WINBASEAPI HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
WINBASEAPI HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags);
WINBASEAPI BOOL WINAPI FreeLibrary(HMODULE module);
// The name may be an ordinal (MAKEINTRESOURCE); ordinals are looked up in the module's
// exported table VrOrdinals_<module> (the file name without "lib" and extension), else in
// its table VrOrdinals.
WINBASEAPI FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
WINBASEAPI DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
WINBASEAPI HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);

typedef BOOL(WINAPI* VrDllEntryProc)(HINSTANCE instance, DWORD reason, LPVOID reserved);

// One row of a module's ordinal table: the exported array "VrOrdinals_<module>" (or
// "VrOrdinals"), ended by a row with ordinal 0.
struct VrOrdinalEntry {
  WORD ordinal;
  FARPROC proc;
};

namespace vrplat {

// Runs a library's entry for process attach. Called from the library's load-time
// constructor (VR_DLL_ENTRY). When the entry fails inside LoadLibraryA, the load fails
// and the library is unloaded again; when it fails while the program itself starts, the
// program reports it and ends, as a program whose import fails to initialise does.
VRPLATAPI void RunDllAttach(const void* addressInLibrary, VrDllEntryProc entry);
// Runs the entry for process detach (from the library's unload-time destructor).
VRPLATAPI void RunDllDetach(const void* addressInLibrary, VrDllEntryProc entry);

// The module that holds an address (the handle of its shared object), or null.
VRPLATAPI HMODULE ModuleOfAddress(const void* address);

// The resource data of a module: the block its resource directory starts with (the
// exported symbol VrResourceData with its size VrResourceSize). False when it has none.
VRPLATAPI bool ModuleResourceData(HMODULE module, const BYTE** data, DWORD* size);

// The program folder (host path) that LoadLibraryA searches first.
VRPLATAPI const char* ProgramFolder();

}  // namespace vrplat

// Declares the library's entry; it runs at load (attach) and at unload (detach).
#define VR_DLL_ENTRY(entry)                                                                                     \
  namespace {                                                                                                   \
  __attribute__((constructor)) void vrDllAttach_() { vrplat::RunDllAttach((const void*)&vrDllAttach_, entry); } \
  __attribute__((destructor)) void vrDllDetach_() { vrplat::RunDllDetach((const void*)&vrDllAttach_, entry); }  \
  }
