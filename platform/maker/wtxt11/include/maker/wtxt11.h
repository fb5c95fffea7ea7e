// wtxt11, the maker's text library: texts of two-byte document characters (high byte the
// character set, low byte the index in it) in their ANSI form.
#pragma once
#include <windows.h>

#define WTXT11API extern "C" __attribute__((visibility("default")))

// The zero-terminated document characters `wz` as zero-terminated ANSI text in `az` (`size`
// bytes, the text cut to fit): each character as SKLK110's TpiGetAnsi gives it, a character
// without an ANSI form as '?'. The answer is the length of the whole ANSI text (without its
// terminator), also with no buffer.
WTXT11API int WINAPI W6wzToaz(const WORD* wz, LPSTR az, int size);
