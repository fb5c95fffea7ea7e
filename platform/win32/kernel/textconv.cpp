// Conversions between the code pages of the system (ANSI 1252, OEM 437), UTF-16 and the
// host's UTF-8. Malformed UTF-8 and lone surrogates become U+FFFD; characters a code
// page lacks take their best fit, else '?'.
#include "win32/textconv.h"

#include <algorithm>
#include <cstring>

#include "textconv_internal.h"

namespace vrplat {
namespace text {

#include "codepages.inc"

namespace {

// Binary search, so each table passed in must be sorted by its unicode field. lower_bound can
// return end or the next larger entry, hence both tests before the byte is used.
int LookUp(const CodePair* begin, const CodePair* end, char16_t c) {
  const CodePair* it = std::lower_bound(begin, end, c, [](const CodePair& p, char16_t v) { return p.unicode < v; });
  if (it != end && it->unicode == c) return it->byte;
  return -1;
}

}  // namespace

const SingleBytePage* OtherPage(int page) {
  for (const SingleBytePage& p : kSingleBytePages)
    if (p.page == page) return &p;
  return nullptr;
}

bool IsSingleBytePage(int page) { return page == kAnsi || page == kOem || OtherPage(page) != nullptr; }

char16_t ToUnicode(int page, unsigned char c) {
  if (page == kOem) return kCp437ToUnicode[c];
  // The table of such a page covers only bytes from 0x80 up, as the lower half is ASCII: byte 0xCF
  // of 1251 reads high[0x4F]. For a page without a table OtherPage returns null and the byte is
  // read as 1252.
  if (const SingleBytePage* other = page == kAnsi ? nullptr : OtherPage(page))
    return c < 0x80 ? char16_t(c) : other->high[c - 0x80];
  return kCp1252ToUnicode[c];
}

int FromUnicode(int page, char16_t c, bool bestFit) {
  int b;
  if (const SingleBytePage* other = page == kAnsi || page == kOem ? nullptr : OtherPage(page)) {
    // These pages have no best fits of their own.
    if (c < 0x80) return c;
    for (int i = 0; i < 128; ++i)
      if (other->high[i] == c) return 0x80 + i;
    return -1;
  }
  if (page == kOem) {
    b = LookUp(std::begin(kUnicodeToCp437), std::end(kUnicodeToCp437), c);
    if (b < 0 && bestFit) b = LookUp(std::begin(kBestFitCp437), std::end(kBestFitCp437), c);
  } else {
    // 1252 agrees with Unicode except for bytes 0x80 to 0x9F, so only characters outside these
    // ranges need the table. U+00E9 returns 0xE9 directly; U+20AC is looked up and gives 0x80.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    b = LookUp(std::begin(kUnicodeToCp1252), std::end(kUnicodeToCp1252), c);
    if (b < 0 && bestFit) b = LookUp(std::begin(kBestFitCp1252), std::end(kBestFitCp1252), c);
  }
  return b;
}

// A negative length means the text ends at its NUL, which is not counted; an explicit length is
// taken as it is and may cover NULs. Null text has length 0 whatever the argument says, so the
// loops that use this never read it.
size_t Length(const char* text, int length) {
  if (!text) return 0;
  return length < 0 ? std::strlen(text) : static_cast<size_t>(length);
}

size_t Length(const char16_t* text, int length) {
  if (!text) return 0;
  if (length >= 0) return static_cast<size_t>(length);
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

std::u16string ByteToUtf16(int page, const char* text, int length) {
  size_t n = Length(text, length);
  std::u16string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(ToUnicode(page, static_cast<unsigned char>(text[i])));
  return out;
}

std::string Utf16ToByte(int page, const char16_t* text, int length, char defaultChar, bool* usedDefault, bool bestFit) {
  size_t n = Length(text, length);
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char16_t c = text[i];
    int b = -1;
    // The bound is tested before the next unit is read, so a high surrogate at the end of the text
    // is not paired. For a whole pair b stays -1, and the two units together give one default
    // character.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;  // one character outside the plane: one default character
    } else {
      b = FromUnicode(page, c, bestFit);
    }
    if (b < 0) {
      out.push_back(defaultChar);
      // Only ever set to true, so the caller has to clear it before the call. A best fit has b >=
      // 0 and does not set it.
      if (usedDefault) *usedDefault = true;
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

const uint32_t kFirstDigitWeight = kSortFirstDigit;
const uint32_t kFirstLetterWeight = kSortFirstLetter;

}  // namespace text

unsigned CodePageOfCharSet(unsigned char charSet) {
  if (charSet == 0 || charSet == 1) return text::kAnsi;  // ANSI_CHARSET, DEFAULT_CHARSET
  if (charSet == 255) return text::kOem;                  // OEM_CHARSET
  for (const text::SingleBytePage& p : text::kSingleBytePages)
    if (p.charSet == charSet) return p.page;
  return 0;
}

char16_t CodePageCharToUnicode(unsigned page, unsigned char c) {
  return text::ToUnicode(text::IsSingleBytePage(int(page)) ? int(page) : text::kAnsi, c);
}

namespace text {

unsigned char Upper1252(unsigned char c) { return kUpper1252[c]; }
unsigned char Lower1252(unsigned char c) { return kLower1252[c]; }
uint16_t Ctype1252(unsigned char c) { return kCtype1252[c]; }

uint32_t ClassesOf(char16_t c) {
  // Runs are sorted by their first character. upper_bound finds the first run that starts after c,
  // so the run before it holds c: with starts at 0x00, 0x20 and 0x30, looking for 0x25 finds 0x30
  // and steps back to 0x20.
  const ClassRun* it = std::upper_bound(std::begin(kClassRuns), std::end(kClassRuns), c,
                                        [](char16_t v, const ClassRun& r) { return v < r.first; });
  return (it - 1)->classes;  // the first run starts at U+0000
}

namespace {
char16_t MapCase(const CasePair* begin, const CasePair* end, char16_t c) {
  const CasePair* it = std::lower_bound(begin, end, c, [](const CasePair& p, char16_t v) { return p.from < v; });
  return (it != end && it->from == c) ? it->to : c;
}
}  // namespace

char16_t UpperW(char16_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 32) : c;
  return MapCase(std::begin(kUpperPairs), std::end(kUpperPairs), c);
}

char16_t LowerW(char16_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c;
  return MapCase(std::begin(kLowerPairs), std::end(kLowerPairs), c);
}

// Characters of 1252 take the page's weights. Others take the weights of their best fit
// in 1252 when that is a letter (U+0101 sorts with a, after the accents of 1252), else a
// primary weight after every character of 1252 in Unicode order; controls and format
// characters have no weight.
CharWeight WeightOf(char16_t c) {
  CharWeight w{};
  // Best fits are left out here. With them U+0101 would take the weights of a itself and compare
  // equal to it instead of after it.
  int b = FromUnicode(kAnsi, c, false);
  if (b >= 0) {
    const SortWeight& s = kSort1252[b];
    w.kind = s.kind;
    w.primary = s.primary;
    w.secondary = s.secondary;
    w.tertiary = s.tertiary;
    w.expand = s.expand;
    return w;
  }
  uint32_t classes = ClassesOf(c);
  if ((classes & 0x20) || !(classes & 0x200)) {  // C1_CNTRL, or not C1_DEFINED
    w.kind = kSortIgnore;
    return w;
  }
  w.kind = kSortNormal;
  int fit = FromUnicode(kAnsi, c, true);
  if (fit >= 0 && kSort1252[fit].kind == kSortNormal && kSort1252[fit].primary >= kSortFirstLetter) {
    w.primary = kSort1252[fit].primary;
    w.expand = kSort1252[fit].expand;
    w.secondary = 0x40;
    w.tertiary = (classes & 0x1) ? 1 : 0;
    return w;
  }
  char16_t lower = LowerW(c);
  // Both cases share the primary weight of the lower case form and differ only in tertiary: if
  // U+0416 and U+0436 get here, both have 0x1436, with tertiary 1 for the capital and 0 for the
  // small letter.
  w.primary = 0x1000u + lower;
  w.tertiary = lower != c ? 1 : 0;
  return w;
}

// Expects a code point of at most 0x10FFFF that is no surrogate, and does not check this;
// Utf16ToUtf8 replaces lone surrogates first. The lead byte takes the top bits and each byte after
// it six more: U+20AC gives 0xE2, 0x82, 0xAC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Utf16ToUtf8(const char16_t* text, int length, bool* invalid) {
  size_t n = Length(text, length);
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
      // extra step of i then skips the low half, which would otherwise be taken for a lone
      // surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
      if (invalid) *invalid = true;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToUtf16(const char* text, int length, bool* invalid) {
  size_t n = Length(text, length);
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  std::u16string out;
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    char32_t c;
    size_t need;
    char32_t min;
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      // Leads start at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms; they fall to
      // the last branch with stray continuation bytes and 0xF5 and above.
      c = b & 0x1F;
      need = 1;
      min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      c = b & 0x0F;
      need = 2;
      // The smallest value that needs three bytes. E0 80 80 decodes to 0, below this, and is
      // refused as overlong.
      min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      c = b & 0x07;
      need = 3;
      min = 0x10000;
    } else {
      out.push_back(0xFFFD);
      if (invalid) *invalid = true;
      ++i;
      continue;
    }
    size_t j = 1;
    // j ends as the number of bytes that belong to the sequence, the lead included. The test
    // against n keeps the loop inside a text that is cut off.
    for (; j <= need && i + j < n && (s[i + j] & 0xC0) == 0x80; ++j) c = (c << 6) | (s[i + j] & 0x3F);
    if (j <= need || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      // A broken sequence yields one replacement and resumes at the first byte that is
      // not part of it.
      out.push_back(0xFFFD);
      if (invalid) *invalid = true;
      // A cut sequence skips the j bytes it has, so E2 followed by A drops E2 and still reads the
      // A. A complete one with a bad value is skipped whole: ED A0 80 gives 0xD800 and moves on by
      // three bytes.
      i += (j <= need) ? j : need + 1;
      continue;
    }
    i += need + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace text

std::string AnsiToUtf8(const char* t, int n) {
  std::u16string w = text::ByteToUtf16(text::kAnsi, t, n);
  // The size is passed because the text may hold NULs, where a length of -1 would stop.
  return text::Utf16ToUtf8(w.data(), static_cast<int>(w.size()), nullptr);
}
std::string Utf8ToAnsi(const char* t, int n) {
  std::u16string w = text::Utf8ToUtf16(t, n, nullptr);
  return text::Utf16ToByte(text::kAnsi, w.data(), static_cast<int>(w.size()), '?', nullptr);
}
std::u16string AnsiToUtf16(const char* t, int n) { return text::ByteToUtf16(text::kAnsi, t, n); }
std::string Utf16ToAnsi(const char16_t* t, int n) { return text::Utf16ToByte(text::kAnsi, t, n, '?', nullptr); }
std::string Utf16ToUtf8(const char16_t* t, int n) { return text::Utf16ToUtf8(t, n, nullptr); }
std::u16string Utf8ToUtf16(const char* t, int n) { return text::Utf8ToUtf16(t, n, nullptr); }

std::string OemToUtf8(const char* t, int n) {
  std::u16string w = text::ByteToUtf16(text::kOem, t, n);
  return text::Utf16ToUtf8(w.data(), static_cast<int>(w.size()), nullptr);
}
std::string Utf8ToOem(const char* t, int n) {
  std::u16string w = text::Utf8ToUtf16(t, n, nullptr);
  return text::Utf16ToByte(text::kOem, w.data(), static_cast<int>(w.size()), '?', nullptr);
}
std::u16string OemToUtf16(const char* t, int n) { return text::ByteToUtf16(text::kOem, t, n); }
std::string Utf16ToOem(const char16_t* t, int n) { return text::Utf16ToByte(text::kOem, t, n, '?', nullptr); }

std::string AnsiToOem(const char* t, int n) {
  size_t len = text::Length(t, n);
  std::string out(len, '\0');
  for (size_t i = 0; i < len; ++i) out[i] = static_cast<char>(AnsiCharToOem(static_cast<unsigned char>(t[i])));
  return out;
}
std::string OemToAnsi(const char* t, int n) {
  size_t len = text::Length(t, n);
  std::string out(len, '\0');
  for (size_t i = 0; i < len; ++i) out[i] = static_cast<char>(OemCharToAnsi(static_cast<unsigned char>(t[i])));
  return out;
}

char16_t AnsiCharToUnicode(unsigned char c) { return text::ToUnicode(text::kAnsi, c); }
char16_t OemCharToUnicode(unsigned char c) { return text::ToUnicode(text::kOem, c); }
int UnicodeToAnsiChar(char16_t c, bool bestFit) { return text::FromUnicode(text::kAnsi, c, bestFit); }
int UnicodeToOemChar(char16_t c, bool bestFit) { return text::FromUnicode(text::kOem, c, bestFit); }

unsigned char AnsiCharToOem(unsigned char c) {
  // Goes through Unicode with best fits on: 0xC4 is U+00C4 and gives 0x8E, while 0x81 is U+0081,
  // which 437 lacks, and gives ?. Such characters are lost, so OemCharToAnsi does not always undo
  // this.
  int b = text::FromUnicode(text::kOem, text::ToUnicode(text::kAnsi, c), true);
  return b < 0 ? '?' : static_cast<unsigned char>(b);
}
unsigned char OemCharToAnsi(unsigned char c) {
  int b = text::FromUnicode(text::kAnsi, text::ToUnicode(text::kOem, c), true);
  return b < 0 ? '?' : static_cast<unsigned char>(b);
}

}  // namespace vrplat
