// Resources of modules: finding and loading the resources that a library's resource block
// holds, and resource strings.
#pragma once
#include "win32/types.h"
#include "win32/module.h"

#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_FONTDIR MAKEINTRESOURCEA(7)
#define RT_FONT MAKEINTRESOURCEA(8)
#define RT_ACCELERATOR MAKEINTRESOURCEA(9)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEA(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_VERSION MAKEINTRESOURCEA(16)
#define RT_DLGINCLUDE MAKEINTRESOURCEA(17)
#define RT_ANICURSOR MAKEINTRESOURCEA(21)
#define RT_ANIICON MAKEINTRESOURCEA(22)
#define RT_HTML MAKEINTRESOURCEA(23)
#define RT_MANIFEST MAKEINTRESOURCEA(24)

#ifndef ERROR_RESOURCE_ENUM_USER_STOP
#define ERROR_RESOURCE_ENUM_USER_STOP 15106
#endif

typedef BOOL(CALLBACK* ENUMRESNAMEPROCA)(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param);

// Names and types are integers (MAKEINTRESOURCE), "#123", or names compared without case.
// FindResourceA takes any language, preferring neutral, then US English, then English.
WINBASEAPI HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// A language of 0 behaves as FindResourceA; another language is matched exactly, then by
// its primary language with the neutral sublanguage, then as neutral.
WINBASEAPI HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
// The resource's bytes inside the module's block: valid while the module is loaded.
WINBASEAPI HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC info);
WINBASEAPI LPVOID WINAPI LockResource(HGLOBAL data);
WINBASEAPI DWORD WINAPI SizeofResource(HMODULE module, HRSRC info);
// Nothing to free: the bytes belong to the module. Returns FALSE, as Win32 does.
WINBASEAPI BOOL WINAPI FreeResource(HGLOBAL data);
// Calls proc once for each name of a type (numeric names as MAKEINTRESOURCE). FALSE with
// ERROR_RESOURCE_ENUM_USER_STOP when proc stopped it.
WINBASEAPI BOOL WINAPI EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param);

// Resource strings (table blocks of 16, block id = id / 16 + 1). LoadStringA converts to
// Windows-1252; both copy at most size - 1 characters, end the text with a zero and
// return its length. LoadStringW with size 0 stores a read-only pointer to the
// resource's text (not zero-terminated) in *(LPCWSTR*)buffer and returns its length.
WINBASEAPI int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
WINBASEAPI int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);

// The layout of the resource block these functions read.
#include "vrplat/resformat.h"
