// ANSI and wide string functions of the Windows substitute: lstr*, Char*, wsprintf and
// the code-page conversions. ANSI text is Windows-1252, OEM text code page 437.
#pragma once
#include <cstdarg>
#include "win32/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

#ifndef ERROR_INVALID_FLAGS
#define ERROR_INVALID_FLAGS 1004
#endif
#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113
#endif

#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2

typedef struct _cpinfo {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;
static_assert(sizeof(CPINFO) == 20, "CPINFO layout");

// Lengths, copies, concatenation. Null pointers give 0 or null, never a fault.
WINBASEAPI int WINAPI lstrlenA(LPCSTR text);
WINBASEAPI int WINAPI lstrlenW(LPCWSTR text);
WINBASEAPI LPSTR WINAPI lstrcpyA(LPSTR dest, LPCSTR src);
WINBASEAPI LPWSTR WINAPI lstrcpyW(LPWSTR dest, LPCWSTR src);
// Copies at most size - 1 characters and always terminates (size at least 1).
WINBASEAPI LPSTR WINAPI lstrcpynA(LPSTR dest, LPCSTR src, int size);
WINBASEAPI LPWSTR WINAPI lstrcpynW(LPWSTR dest, LPCWSTR src, int size);
WINBASEAPI LPSTR WINAPI lstrcatA(LPSTR dest, LPCSTR src);
WINBASEAPI LPWSTR WINAPI lstrcatW(LPWSTR dest, LPCWSTR src);

// Linguistic comparisons in the user's locale (CompareString word sort); negative, 0 or
// positive. lstrcmpA puts lower case before upper case for otherwise equal texts.
WINBASEAPI int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);
WINBASEAPI int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
WINBASEAPI int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b);
WINBASEAPI int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b);

// Case mapping in place; a pointer whose high word is 0 is a single character in the
// low word, and the mapped character is returned the same way.
WINBASEAPI LPSTR WINAPI CharUpperA(LPSTR text);
WINBASEAPI LPSTR WINAPI CharLowerA(LPSTR text);
WINBASEAPI DWORD WINAPI CharUpperBuffA(LPSTR text, DWORD length);
WINBASEAPI DWORD WINAPI CharLowerBuffA(LPSTR text, DWORD length);
WINBASEAPI LPWSTR WINAPI CharUpperW(LPWSTR text);
WINBASEAPI LPWSTR WINAPI CharLowerW(LPWSTR text);
WINBASEAPI DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD length);
WINBASEAPI DWORD WINAPI CharLowerBuffW(LPWSTR text, DWORD length);
WINBASEAPI LPSTR WINAPI CharNextA(LPCSTR current);
WINBASEAPI LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR current);
WINBASEAPI LPWSTR WINAPI CharNextW(LPCWSTR current);
WINBASEAPI LPWSTR WINAPI CharPrevW(LPCWSTR start, LPCWSTR current);

WINBASEAPI BOOL WINAPI IsCharAlphaA(CHAR c);
WINBASEAPI BOOL WINAPI IsCharAlphaNumericA(CHAR c);
WINBASEAPI BOOL WINAPI IsCharUpperA(CHAR c);
WINBASEAPI BOOL WINAPI IsCharLowerA(CHAR c);
WINBASEAPI BOOL WINAPI IsCharAlphaW(WCHAR c);
WINBASEAPI BOOL WINAPI IsCharAlphaNumericW(WCHAR c);
WINBASEAPI BOOL WINAPI IsCharUpperW(WCHAR c);
WINBASEAPI BOOL WINAPI IsCharLowerW(WCHAR c);

// ANSI <-> OEM; source and destination may be the same buffer.
WINBASEAPI BOOL WINAPI CharToOemA(LPCSTR src, LPSTR dest);
WINBASEAPI BOOL WINAPI OemToCharA(LPCSTR src, LPSTR dest);
WINBASEAPI BOOL WINAPI CharToOemBuffA(LPCSTR src, LPSTR dest, DWORD length);
WINBASEAPI BOOL WINAPI OemToCharBuffA(LPCSTR src, LPSTR dest, DWORD length);

// Single-byte code pages only: never a lead byte.
WINBASEAPI BOOL WINAPI IsDBCSLeadByte(BYTE c);
WINBASEAPI BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE c);

// Formatting as Windows' wsprintf: %c %s %d %i %u %x %X %p %% with h/l sizes, %S and
// %ls for wide text, flags - 0 #, width and precision; no floating point. The output
// is cut at 1023 characters plus the terminator (a buffer of 1024 is always enough).
// Returns the number of characters stored, without the terminator.
WINBASEAPI int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...);
WINBASEAPI int WINAPI wvsprintfA(LPSTR out, LPCSTR format, va_list args);

// Code pages CP_ACP (1252), CP_OEMCP (437), 1252, 437 and CP_UTF8. A count of -1 takes
// the text with its terminator; an output size of 0 asks for the size needed.
WINBASEAPI int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dest,
                                          int destLength);
WINBASEAPI int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dest,
                                          int destLength, LPCSTR defaultChar, LPBOOL usedDefaultChar);
WINBASEAPI UINT WINAPI GetACP(void);
WINBASEAPI UINT WINAPI GetOEMCP(void);
WINBASEAPI BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info);
WINBASEAPI BOOL WINAPI IsValidCodePage(UINT codePage);
