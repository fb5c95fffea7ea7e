// Conversions between the system's code pages (ANSI 1252, OEM 437), UTF-16 and the
// host's UTF-8. Used wherever text crosses to the host: file names, terminal, fonts.
#pragma once
#include <string>
#include "win32/types.h"

namespace vrplat {

VRPLATAPI std::string AnsiToUtf8(const char* text, int length = -1);
VRPLATAPI std::string Utf8ToAnsi(const char* text, int length = -1);  // unmappable characters become '?'
std::u16string AnsiToUtf16(const char* text, int length = -1);
VRPLATAPI std::string Utf16ToAnsi(const char16_t* text, int length = -1);
VRPLATAPI std::string Utf16ToUtf8(const char16_t* text, int length = -1);
VRPLATAPI std::u16string Utf8ToUtf16(const char* text, int length = -1);

// OEM (437) text and conversions between the two pages through Unicode; characters the
// target page lacks take their best fit (base letter) or become '?'.
VRPLATAPI std::string OemToUtf8(const char* text, int length = -1);
VRPLATAPI std::string Utf8ToOem(const char* text, int length = -1);
std::u16string OemToUtf16(const char* text, int length = -1);
std::string Utf16ToOem(const char16_t* text, int length = -1);
VRPLATAPI std::string AnsiToOem(const char* text, int length = -1);
VRPLATAPI std::string OemToAnsi(const char* text, int length = -1);

// Single characters. The byte forms return -1 when the page has no such character; with
// bestFit they first try the page's closest character (A for U+0100 and so on).
VRPLATAPI char16_t AnsiCharToUnicode(unsigned char c);
VRPLATAPI char16_t OemCharToUnicode(unsigned char c);
VRPLATAPI int UnicodeToAnsiChar(char16_t c, bool bestFit = false);
VRPLATAPI int UnicodeToOemChar(char16_t c, bool bestFit = false);
unsigned char AnsiCharToOem(unsigned char c);  // best fit, else '?'
unsigned char OemCharToAnsi(unsigned char c);  // best fit, else '?'

// The single-byte code page of a font character set: 1252 for ANSI_CHARSET and
// DEFAULT_CHARSET, 437 for OEM_CHARSET, 1250 for EASTEUROPE_CHARSET, 1251 for RUSSIAN_CHARSET
// and so on; 0 for SYMBOL_CHARSET and the sets of the double-byte pages.
VRPLATAPI unsigned CodePageOfCharSet(unsigned char charSet);
// A byte of a single-byte code page (one CodePageOfCharSet answers) as Unicode; a page not
// known reads as 1252.
VRPLATAPI char16_t CodePageCharToUnicode(unsigned page, unsigned char c);

}  // namespace vrplat
