// Initialization (.INI) files: the Windows profile WIN.INI in C:\WINDOWS and private
// profile files. A file name without a path lives in C:\WINDOWS. Sections and keys are
// matched without case; values lose surrounding blanks and one pair of quotes; lines
// starting with ';' are comments. Writes replace the file atomically.
#pragma once
#include "win32/types.h"

// With a null section (or key) the names of all sections (or of the section's keys) are
// returned, each terminated, the list ended by a second zero. Return value: characters
// copied without the final terminator; size - 1 (size - 2 for lists) when truncated.
WINBASEAPI DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size,
                                                 LPCSTR fileName);
WINBASEAPI UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// The "key=value" lines of a section, each terminated, the list ended by a second zero.
WINBASEAPI DWORD WINAPI GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR fileName);
WINBASEAPI DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR out, DWORD size, LPCSTR fileName);
// A null key deletes the section, a null value deletes the key.
WINBASEAPI BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// Replaces the section with the given double-zero-terminated "key=value" lines; null
// lines delete it.
WINBASEAPI BOOL WINAPI WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR fileName);

WINBASEAPI DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size);
WINBASEAPI UINT WINAPI GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);
WINBASEAPI DWORD WINAPI GetProfileSectionA(LPCSTR section, LPSTR out, DWORD size);
WINBASEAPI BOOL WINAPI WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
WINBASEAPI BOOL WINAPI WriteProfileSectionA(LPCSTR section, LPCSTR lines);
