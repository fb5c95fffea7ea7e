// Conversions between the system's code pages (ANSI 1252, OEM 437), UTF-16 and the
// host's UTF-8. Used wherever text crosses to the host: file names, terminal, fonts.
#pragma once
#include <string>
#include "win32/types.h"

namespace vrplat {

std::string AnsiToUtf8(const char* text, int length = -1);
std::string Utf8ToAnsi(const char* text, int length = -1);   // unmappable characters become '?'
std::u16string AnsiToUtf16(const char* text, int length = -1);
std::string Utf16ToAnsi(const char16_t* text, int length = -1);
std::string Utf16ToUtf8(const char16_t* text, int length = -1);
std::u16string Utf8ToUtf16(const char* text, int length = -1);

}  // namespace vrplat
