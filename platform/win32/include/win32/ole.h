// OLE automation strings (BSTR): UTF-16 text preceded by a 32-bit byte count and
// followed by a zero character. A BSTR points to the text, so it reads as a plain wide
// string; its length comes from the count and may include zero characters.
#pragma once
#include "win32/types.h"

// Null when the text is null or memory runs out.
WINBASEAPI BSTR WINAPI SysAllocString(const OLECHAR* text);
// `length` characters from text, or zeros when text is null.
WINBASEAPI BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length);
// `length` bytes from text (any count, also odd), or zeros when text is null.
WINBASEAPI BSTR WINAPI SysAllocStringByteLen(LPCSTR text, UINT length);
// Replace *string by a new BSTR; the old one is freed only when the new one exists. The
// source may lie inside the old string.
WINBASEAPI INT WINAPI SysReAllocString(BSTR* string, const OLECHAR* text);
// With a null text the old contents are kept up to the new length, the rest zeros.
WINBASEAPI INT WINAPI SysReAllocStringLen(BSTR* string, const OLECHAR* text, UINT length);
WINBASEAPI void WINAPI SysFreeString(BSTR string);
// Characters (bytes / 2, rounded down) and bytes of the text; 0 for null.
WINBASEAPI UINT WINAPI SysStringLen(BSTR string);
WINBASEAPI UINT WINAPI SysStringByteLen(BSTR string);
