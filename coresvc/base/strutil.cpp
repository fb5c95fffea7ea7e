// String functions on zero-terminated ANSI text and the two character tables of code page
// 1252 (alternate case and character classes). The tables are worked out by the compiler
// from the rules below, so they exist before any code of the process runs.
#include "coresvc/strutil.h"

#include <array>
#include <cstdint>
#include <windows.h>

#include "coresvc/fastmem.h"

namespace {

// ---- Alternate-case table --------------------------------------------------------------

// The other-case counterpart of a 1252 character: the ASCII letters, the accented letters
// 192..222 / 224..254 (but not the signs 215 and 247), and the three pairs of the 128..159
// range swap; everything else, the sharp s 223 included, stays as it is.
constexpr BYTE AlternateCaseOf(int c) {
  if (c >= 'A' && c <= 'Z') return static_cast<BYTE>(c + 32);
  if (c >= 'a' && c <= 'z') return static_cast<BYTE>(c - 32);
  if (c >= 192 && c <= 222 && c != 215) return static_cast<BYTE>(c + 32);
  if (c >= 224 && c <= 254 && c != 247) return static_cast<BYTE>(c - 32);
  switch (c) {
    case 138: return 154;
    case 154: return 138;
    case 140: return 156;
    case 156: return 140;
    case 159: return 255;
    case 255: return 159;
    default: return static_cast<BYTE>(c);
  }
}

constexpr std::array<BYTE, 256> MakeAlternateCaseTable() {
  std::array<BYTE, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = AlternateCaseOf(c);
  return table;
}

constinit const std::array<BYTE, 256> g_alternateCase = MakeAlternateCaseTable();

// ---- Character class table -------------------------------------------------------------

// Characters 130..140, 147..156 and 159 carry the extended mark besides their class.
constexpr bool HasExtendedMark(int c) { return (c >= 130 && c <= 140) || (c >= 147 && c <= 156) || c == 159; }

// Positions of the 128..159 range that are no printable character here: the five that code
// page 1252 leaves unassigned, and 128, classed as a control character.
constexpr bool IsUnassigned1252(int c) { return c == 128 || c == 129 || c == 141 || c == 143 || c == 144 || c == 157; }

// Letters of code page 1252 that have no counterpart in the alternate-case table:
// f with hook, z with caron (both cases), the ordinal indicators, micro sign, sharp s.
constexpr WORD UnpairedLetterClass(int c) {
  switch (c) {
    case 142: return SRV_CT_UPPER;
    case 131:
    case 158:
    case 170:
    case 181:
    case 186:
    case 223: return SRV_CT_LOWER;
    default: return 0;
  }
}

// Class bits of one 1252 character. Letters with a counterpart are upper case when the
// counterpart lies above them (A..Z, 192..222, 138, 140, 159); the superscript digits and
// fractions are signs, not decimal digits.
constexpr WORD CharacterClassOf(int c) {
  if (c >= '0' && c <= '9') return SRV_CT_DIGIT;
  if (c >= 9 && c <= 13) return SRV_CT_CONTROL | SRV_CT_SPACE;
  if (c < 32 || c == 127) return SRV_CT_CONTROL;
  if (c == 32 || c == 160) return SRV_CT_SPACE;
  if (IsUnassigned1252(c)) return SRV_CT_CONTROL;
  WORD bits = HasExtendedMark(c) ? SRV_CT_EXTENDED : 0;
  const int alternate = AlternateCaseOf(c);
  WORD letter = UnpairedLetterClass(c);
  if (alternate != c) letter = alternate > c ? SRV_CT_UPPER : SRV_CT_LOWER;
  if (letter == 0) return bits | SRV_CT_PUNCT;
  bits |= letter;
  if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) bits |= SRV_CT_HEX;
  return bits;
}

constexpr std::array<WORD, 257> MakeClassTable() {
  std::array<WORD, 257> table{};
  table[0] = 0;  // end of file
  for (int c = 0; c < 256; ++c) table[c + 1] = CharacterClassOf(c);
  return table;
}

constinit const std::array<WORD, 257> g_characterClass = MakeClassTable();

// The kept position of lstrtok.
LPSTR g_tokenPosition = nullptr;

bool IsDelimiter(char c, LPCSTR delimiters) {
  if (delimiters == nullptr) return false;
  for (LPCSTR d = delimiters; *d != 0; ++d)
    if (*d == c) return true;
  return false;
}

}  // namespace

SRVAPI LPSTR P_Strdup(LPCSTR text) {
  if (text == nullptr) return nullptr;
  DWORD length = 0;
  while (text[length] != 0) ++length;
  LPSTR copy = static_cast<LPSTR>(fastmalloc(length + 1));
  if (copy == nullptr) return nullptr;
  lmemmov(copy, text, length + 1);
  return copy;
}

SRVAPI LPSTR strncpyz(LPSTR destination, LPCSTR source, int n) {
  if (destination == nullptr || n < 1) return destination;
  int i = 0;
  if (source != nullptr)
    for (; i < n - 1 && source[i] != 0; ++i) destination[i] = source[i];
  destination[i] = 0;
  return destination;
}

SRVAPI void charcat(LPSTR text, char character) {
  if (text == nullptr) return;
  while (*text != 0) ++text;
  text[0] = character;
  text[1] = 0;
}

SRVAPI char LastChar(LPCSTR text) {
  if (text == nullptr || *text == 0) return 0;
  while (text[1] != 0) ++text;
  return *text;
}

SRVAPI void strrcc(LPSTR text) {
  if (text == nullptr) return;
  LPSTR out = text;
  for (LPCSTR in = text; *in != 0; ++in)
    if (static_cast<BYTE>(*in) >= 32) *out++ = *in;
  *out = 0;
}

SRVAPI LPSTR lstrchr(LPCSTR text, int character) {
  if (text == nullptr) return nullptr;
  const char c = static_cast<char>(character);
  for (; *text != 0; ++text)
    if (*text == c) return const_cast<LPSTR>(text);
  return nullptr;
}

SRVAPI LPSTR lstrrchr(LPCSTR text, int character) {
  if (text == nullptr) return nullptr;
  const char c = static_cast<char>(character);
  LPCSTR found = nullptr;
  for (; *text != 0; ++text)
    if (*text == c) found = text;
  return const_cast<LPSTR>(found);
}

SRVAPI LPSTR lstrstr(LPCSTR text, LPCSTR part) {
  if (text == nullptr || part == nullptr) return nullptr;
  for (;; ++text) {
    int i = 0;
    while (part[i] != 0 && text[i] == part[i]) ++i;
    if (part[i] == 0) return const_cast<LPSTR>(text);
    if (*text == 0) return nullptr;
  }
}

SRVAPI int lstrncmp(LPCSTR first, LPCSTR second, int n) {
  if (first == nullptr) first = "";
  if (second == nullptr) second = "";
  for (int i = 0; i < n; ++i) {
    const int a = static_cast<BYTE>(first[i]);
    const int b = static_cast<BYTE>(second[i]);
    if (a != b) return a - b;
    if (a == 0) break;
  }
  return 0;
}

SRVAPI LPSTR lstrtok(LPSTR text, LPCSTR delimiters) {
  LPSTR p = text != nullptr ? text : g_tokenPosition;
  if (p == nullptr) return nullptr;
  while (*p != 0 && IsDelimiter(*p, delimiters)) ++p;
  if (*p == 0) {
    g_tokenPosition = p;
    return nullptr;
  }
  LPSTR token = p;
  while (*p != 0 && !IsDelimiter(*p, delimiters)) ++p;
  if (*p != 0) *p++ = 0;
  g_tokenPosition = p;
  return token;
}

SRVAPI int stcd_i(LPCSTR text, int* value) {
  if (value != nullptr) *value = 0;
  if (text == nullptr) return 0;
  int used = 0;
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    used = 1;
  } else if (text[0] == '+') {
    used = 1;
  }
  // Accumulated in 32 bits without overflow check; the value wraps.
  uint32_t accumulated = 0;
  int digits = 0;
  while (text[used] != 0 && CharIsType(static_cast<BYTE>(text[used]), SRV_CT_DIGIT) != 0) {
    accumulated = accumulated * 10u + static_cast<uint32_t>(static_cast<BYTE>(text[used]) - 48);
    ++used;
    ++digits;
  }
  if (digits == 0) return 0;  // a lone sign reads nothing
  if (negative) accumulated = 0u - accumulated;
  if (value != nullptr) *value = static_cast<int>(accumulated);
  return used;
}

SRVAPI WORD CharIsType(int character, WORD mask) {
  const CHAR c = static_cast<CHAR>(character);
  WORD type = 0;
  if (!GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE1, &c, 1, &type)) return 0;
  return static_cast<WORD>(type & mask);
}

SRVAPI WORD InsensitiveHash(LPCSTR text) {
  if (text == nullptr) return 0;
  CHAR upper[32];
  DWORD length = 0;
  while (length < 31 && text[length] != 0) {
    upper[length] = text[length];
    ++length;
  }
  if (length == 0) return 0;
  CharUpperBuffA(upper, length);
  uint32_t h = 0;
  for (DWORD i = 0; i < length; ++i) {
    h = ((h << 5) | (h >> 11)) & 0xFFFFu;
    h ^= static_cast<BYTE>(upper[i]);
  }
  return static_cast<WORD>(h);
}

SRVAPI BYTE __get_aalt(int character) { return g_alternateCase[static_cast<BYTE>(character)]; }

SRVAPI WORD __get_atype(int index) {
  if (index < 0 || index > 256) return 0;
  return g_characterClass[index];
}

SRVAPI BOOL GetButtonImageEx(UINT commandId, HIMAGELIST* imageList, int* imageIndex) {
  ButtonImageRef found = {nullptr, 0};
  if (!FindButtonImage(commandId, &found)) return 0;
  if (imageList != nullptr) *imageList = found.imageList;
  if (imageIndex != nullptr) *imageIndex = found.imageIndex;
  return 1;
}
