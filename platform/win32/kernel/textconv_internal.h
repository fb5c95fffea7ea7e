// Shared inside the kernel: the code-page primitives behind textconv.h, the string
// functions and the locale functions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vrplat {
namespace text {

enum Page { kAnsi = 1252, kOem = 437 };

struct CodePair {
  char16_t unicode;
  unsigned char byte;
};

// Word-sort weights of one character (see the comparison in locale.cpp).
enum SortKind { kSortIgnore = 0, kSortSpecial = 1, kSortNormal = 2 };
struct CharWeight {
  uint8_t kind;
  uint32_t primary;
  uint8_t secondary;
  uint8_t tertiary;
  uint32_t expand;  // primary of a ligature's second letter, else 0
};
extern const uint32_t kFirstDigitWeight;
extern const uint32_t kFirstLetterWeight;

unsigned char Upper1252(unsigned char c);
unsigned char Lower1252(unsigned char c);
uint16_t Ctype1252(unsigned char c);
// Bits 0-9 CT_CTYPE1, 12-15 CT_CTYPE2, 16-31 CT_CTYPE3 of a UTF-16 unit.
uint32_t ClassesOf(char16_t c);
char16_t UpperW(char16_t c);
char16_t LowerW(char16_t c);
CharWeight WeightOf(char16_t c);

// The single-byte pages: 1252, 437 and the other Windows pages of codepages.inc.
bool IsSingleBytePage(int page);
char16_t ToUnicode(int page, unsigned char c);
int FromUnicode(int page, char16_t c, bool bestFit);  // -1 when the page lacks it
size_t Length(const char* text, int length);
size_t Length(const char16_t* text, int length);
std::u16string ByteToUtf16(int page, const char* text, int length);
// A character outside the page (after best fit) becomes defaultChar and sets *usedDefault.
std::string Utf16ToByte(int page, const char16_t* text, int length, char defaultChar, bool* usedDefault,
                        bool bestFit = true);
// *invalid is set when malformed input was replaced by U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, int length, bool* invalid);
std::u16string Utf8ToUtf16(const char* text, int length, bool* invalid);

}  // namespace text
}  // namespace vrplat
