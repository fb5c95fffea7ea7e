// ANSI and wide string functions: lengths, copies, case, classes, OEM conversion and the
// code-page conversions MultiByteToWideChar / WideCharToMultiByte.
#include <cstring>
#include <string>

#include "textconv_internal.h"
#include "win32/errors.h"
#include "win32/locale.h"
#include "win32/string.h"
#include "win32/textconv.h"

using namespace vrplat;

namespace {

// Implements the Win32 string calls on zero-terminated or counted buffers, in a byte form and a
// wide form that share the templates below. The byte case and class calls work on code page 1252
// and take their tables from the text helpers. The two code-page conversions each resolve the
// page, check arguments and then flags, convert into a temporary string, and let DeliverCount
// apply the size rules. Failures there are reported through the last error. A pointer whose value
// is below 65536 is taken by the case calls as a character rather than an address, which is what
// this test decides.
bool IsCharArgument(const void* p) { return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0; }

// A null text has length 0, so the lstrlen calls return 0 for it instead of faulting. The count is
// in units of C, not bytes.
template <typename C>
int Length(const C* s) {
  if (!s) return 0;
  int n = 0;
  while (s[n]) ++n;
  return n;
}

// Copies up to and including the terminator, with no bound: dest must have room for Length(src) +
// 1 units.
template <typename C>
C* Copy(C* dest, const C* src) {
  if (!dest || !src) return nullptr;
  int i = 0;
  // The test comes after the store, so the terminator is copied too and an empty source still
  // writes one zero.
  do {
    dest[i] = src[i];
  } while (src[i++]);
  return dest;
}

// Size counts the terminator: "hello" with size 4 stores "hel" and a zero. A short source ends the
// copy early and the rest of dest is left as it was.
template <typename C>
C* CopyN(C* dest, const C* src, int size) {
  if (!dest || !src) return nullptr;
  // With no room even for a terminator nothing is written, yet dest is returned as on success.
  if (size <= 0) return dest;
  int i = 0;
  for (; i < size - 1 && src[i]; ++i) dest[i] = src[i];
  dest[i] = 0;
  return dest;
}

// Dest must already be terminated, since its length gives the place to append, and must have room
// for both texts and one terminator.
template <typename C>
C* Cat(C* dest, const C* src) {
  if (!dest || !src) return nullptr;
  Copy(dest + Length(dest), src);
  return dest;
}

// Null texts compare before any text, as Windows' lstrcmp does.
int NullOrder(const void* a, const void* b) {
  // Two nulls are equal; otherwise the null side is the smaller, so a null a gives -1 and a null b
  // gives 1.
  if (!a && !b) return 0;
  return a ? 1 : -1;
}

// The code pages the conversions accept: 1252 and 437 (also as CP_ACP, CP_OEMCP and
// CP_THREAD_ACP), the other single-byte Windows pages, and UTF-8. 0 for any other.
UINT ResolvePage(UINT codePage) {
  // The aliases are turned into real page numbers here, so the callers need only tell UTF-8 from a
  // single-byte page.
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case 1252: return 1252;
    case CP_OEMCP:
    case 437: return 437;
    case CP_UTF8: return CP_UTF8;
    default: return text::IsSingleBytePage(int(codePage)) ? codePage : 0;
  }
}

// Ends both conversions. Count is in units of C and includes a terminator only if the source
// length did, so none is added here.
template <typename C>
int DeliverCount(const C* out, size_t count, C* dest, int destLength) {
  // A zero length is a size query: dest is not touched and may be null.
  if (destLength == 0) return static_cast<int>(count);
  if (count > static_cast<size_t>(destLength)) {
    // Windows fills the buffer as far as it goes before it fails.
    std::memcpy(dest, out, static_cast<size_t>(destLength) * sizeof(C));
    // Six units for a buffer of four leave the first four in place, without a terminator, and
    // return 0.
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dest, out, count * sizeof(C));
  return static_cast<int>(count);
}

}  // namespace

WINBASEAPI int WINAPI lstrlenA(LPCSTR text) { return Length(text); }
WINBASEAPI int WINAPI lstrlenW(LPCWSTR text) { return Length(text); }
WINBASEAPI LPSTR WINAPI lstrcpyA(LPSTR dest, LPCSTR src) { return Copy(dest, src); }
WINBASEAPI LPWSTR WINAPI lstrcpyW(LPWSTR dest, LPCWSTR src) { return Copy(dest, src); }
WINBASEAPI LPSTR WINAPI lstrcpynA(LPSTR dest, LPCSTR src, int size) { return CopyN(dest, src, size); }
WINBASEAPI LPWSTR WINAPI lstrcpynW(LPWSTR dest, LPCWSTR src, int size) { return CopyN(dest, src, size); }
WINBASEAPI LPSTR WINAPI lstrcatA(LPSTR dest, LPCSTR src) { return Cat(dest, src); }
WINBASEAPI LPWSTR WINAPI lstrcatW(LPWSTR dest, LPCWSTR src) { return Cat(dest, src); }

// CompareString answers 1, 2 or 3 for less, equal or greater, and taking off CSTR_EQUAL (2) gives
// the -1, 0 or 1 expected here. The -1 lengths mark both texts as zero-terminated.
WINBASEAPI int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return NullOrder(a, b);
  return CompareStringA(LOCALE_USER_DEFAULT, 0, a, -1, b, -1) - CSTR_EQUAL;
}
WINBASEAPI int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
  // Nulls are settled first because CompareString treats a null text as an invalid argument
  // instead of ordering it.
  if (!a || !b) return NullOrder(a, b);
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) - CSTR_EQUAL;
}
WINBASEAPI int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return NullOrder(a, b);
  return CompareStringW(LOCALE_USER_DEFAULT, 0, a, -1, b, -1) - CSTR_EQUAL;
}
WINBASEAPI int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return NullOrder(a, b);
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) - CSTR_EQUAL;
}

// ---- Case -------------------------------------------------------------------------------

WINBASEAPI LPSTR WINAPI CharUpperA(LPSTR text) {
  // The character is in the low byte of the pointer value, and its mapped form goes back the same
  // way. Null lands here as character 0, so the loop below does not read through it.
  if (IsCharArgument(text)) {
    return reinterpret_cast<LPSTR>(
        static_cast<ULONG_PTR>(text::Upper1252(static_cast<BYTE>(reinterpret_cast<ULONG_PTR>(text)))));
  }
  // The BYTE cast matters where char is signed: 0xE9 would otherwise reach the table as a negative
  // number.
  for (LPSTR p = text; *p; ++p) *p = static_cast<char>(text::Upper1252(static_cast<BYTE>(*p)));
  return text;
}

WINBASEAPI LPSTR WINAPI CharLowerA(LPSTR text) {
  if (IsCharArgument(text)) {
    return reinterpret_cast<LPSTR>(
        static_cast<ULONG_PTR>(text::Lower1252(static_cast<BYTE>(reinterpret_cast<ULONG_PTR>(text)))));
  }
  for (LPSTR p = text; *p; ++p) *p = static_cast<char>(text::Lower1252(static_cast<BYTE>(*p)));
  return text;
}

// Works by count, not terminator: zeros inside the range are passed over like other characters,
// and exactly length bytes are rewritten in place.
WINBASEAPI DWORD WINAPI CharUpperBuffA(LPSTR text, DWORD length) {
  if (!text) return 0;
  for (DWORD i = 0; i < length; ++i) text[i] = static_cast<char>(text::Upper1252(static_cast<BYTE>(text[i])));
  return length;
}

WINBASEAPI DWORD WINAPI CharLowerBuffA(LPSTR text, DWORD length) {
  if (!text) return 0;
  for (DWORD i = 0; i < length; ++i) text[i] = static_cast<char>(text::Lower1252(static_cast<BYTE>(text[i])));
  return length;
}

WINBASEAPI LPWSTR WINAPI CharUpperW(LPWSTR text) {
  // As in CharUpperA, but the low 16 bits carry the character, so a whole WCHAR fits below the
  // 65536 limit.
  if (IsCharArgument(text)) {
    return reinterpret_cast<LPWSTR>(
        static_cast<ULONG_PTR>(text::UpperW(static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(text)))));
  }
  for (LPWSTR p = text; *p; ++p) *p = text::UpperW(*p);
  return text;
}

WINBASEAPI LPWSTR WINAPI CharLowerW(LPWSTR text) {
  if (IsCharArgument(text)) {
    return reinterpret_cast<LPWSTR>(
        static_cast<ULONG_PTR>(text::LowerW(static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(text)))));
  }
  for (LPWSTR p = text; *p; ++p) *p = text::LowerW(*p);
  return text;
}

// Length is in WCHARs, not bytes, and each one is mapped by itself, so the text keeps its length.
WINBASEAPI DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD length) {
  if (!text) return 0;
  for (DWORD i = 0; i < length; ++i) text[i] = text::UpperW(text[i]);
  return length;
}

WINBASEAPI DWORD WINAPI CharLowerBuffW(LPWSTR text, DWORD length) {
  if (!text) return 0;
  for (DWORD i = 0; i < length; ++i) text[i] = text::LowerW(text[i]);
  return length;
}

// Single-byte pages: every character is one byte; a terminator is never passed.
WINBASEAPI LPSTR WINAPI CharNextA(LPCSTR current) {
  if (!current) return nullptr;
  return const_cast<LPSTR>(*current ? current + 1 : current);
}
// Stepping back stops at start, and a current at or before start also gives start. A null current
// gives start as well.
WINBASEAPI LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR current) {
  if (!start || !current) return const_cast<LPSTR>(start);
  return const_cast<LPSTR>(current > start ? current - 1 : start);
}
// Steps by one 16-bit unit, so a surrogate pair takes two calls.
WINBASEAPI LPWSTR WINAPI CharNextW(LPCWSTR current) {
  if (!current) return nullptr;
  return const_cast<LPWSTR>(*current ? current + 1 : current);
}
WINBASEAPI LPWSTR WINAPI CharPrevW(LPCWSTR start, LPCWSTR current) {
  if (!start || !current) return const_cast<LPWSTR>(start);
  return const_cast<LPWSTR>(current > start ? current - 1 : start);
}

// ---- Classes ----------------------------------------------------------------------------

WINBASEAPI BOOL WINAPI IsCharAlphaA(CHAR c) { return (text::Ctype1252(static_cast<BYTE>(c)) & C1_ALPHA) != 0; }
// The mask holds two class bits and either one is enough. Comparing with zero turns the masked
// bits into a plain TRUE or FALSE.
WINBASEAPI BOOL WINAPI IsCharAlphaNumericA(CHAR c) {
  return (text::Ctype1252(static_cast<BYTE>(c)) & (C1_ALPHA | C1_DIGIT)) != 0;
}
WINBASEAPI BOOL WINAPI IsCharUpperA(CHAR c) { return (text::Ctype1252(static_cast<BYTE>(c)) & C1_UPPER) != 0; }
WINBASEAPI BOOL WINAPI IsCharLowerA(CHAR c) { return (text::Ctype1252(static_cast<BYTE>(c)) & C1_LOWER) != 0; }
WINBASEAPI BOOL WINAPI IsCharAlphaW(WCHAR c) { return (text::ClassesOf(c) & C1_ALPHA) != 0; }
WINBASEAPI BOOL WINAPI IsCharAlphaNumericW(WCHAR c) { return (text::ClassesOf(c) & (C1_ALPHA | C1_DIGIT)) != 0; }
WINBASEAPI BOOL WINAPI IsCharUpperW(WCHAR c) { return (text::ClassesOf(c) & C1_UPPER) != 0; }
WINBASEAPI BOOL WINAPI IsCharLowerW(WCHAR c) { return (text::ClassesOf(c) & C1_LOWER) != 0; }

// ---- OEM --------------------------------------------------------------------------------

WINBASEAPI BOOL WINAPI CharToOemBuffA(LPCSTR src, LPSTR dest, DWORD length) {
  if (!src || !dest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (DWORD i = 0; i < length; ++i) dest[i] = static_cast<char>(AnsiCharToOem(static_cast<BYTE>(src[i])));
  return TRUE;
}

WINBASEAPI BOOL WINAPI OemToCharBuffA(LPCSTR src, LPSTR dest, DWORD length) {
  if (!src || !dest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (DWORD i = 0; i < length; ++i) dest[i] = static_cast<char>(OemCharToAnsi(static_cast<BYTE>(src[i])));
  return TRUE;
}

WINBASEAPI BOOL WINAPI CharToOemA(LPCSTR src, LPSTR dest) {
  if (!src || !dest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The extra one takes the terminator through the conversion, so dest needs as many bytes as src,
  // terminator included.
  return CharToOemBuffA(src, dest, static_cast<DWORD>(std::strlen(src)) + 1);
}

WINBASEAPI BOOL WINAPI OemToCharA(LPCSTR src, LPSTR dest) {
  if (!src || !dest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return OemToCharBuffA(src, dest, static_cast<DWORD>(std::strlen(src)) + 1);
}

// The system's own pages have no lead bytes; the double-byte pages of East Asia have theirs.
WINBASEAPI BOOL WINAPI IsDBCSLeadByte(BYTE) { return FALSE; }
// Asks about the page given, even one that ResolvePage refuses: 932 has lead bytes here though the
// conversions may not accept it. In page 932, 0x9F is a lead byte and 0xA0 is not.
WINBASEAPI BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE c) {
  switch (codePage) {
    case 932: return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950: return c >= 0x81 && c <= 0xFE;
    case 1361: return (c >= 0x84 && c <= 0xD3) || (c >= 0xD8 && c <= 0xDE) || (c >= 0xE0 && c <= 0xF9);
    default: return FALSE;
  }
}

// ---- Code pages -------------------------------------------------------------------------

WINBASEAPI UINT WINAPI GetACP(void) { return 1252; }
WINBASEAPI UINT WINAPI GetOEMCP(void) { return 437; }
// The aliases are turned away first because ResolvePage would accept them: 1252 is valid, CP_ACP
// is not, although both name the same page.
WINBASEAPI BOOL WINAPI IsValidCodePage(UINT codePage) {
  return codePage != CP_ACP && codePage != CP_OEMCP && codePage != CP_THREAD_ACP && ResolvePage(codePage) != 0;
}

WINBASEAPI BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info) {
  UINT page = ResolvePage(codePage);
  if (!info || page == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Clearing the whole structure also leaves the lead-byte ranges empty, which tells the caller
  // that the page has none.
  std::memset(info, 0, sizeof(*info));
  info->MaxCharSize = page == CP_UTF8 ? 4 : 1;
  info->DefaultChar[0] = '?';
  return TRUE;
}

WINBASEAPI int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dest,
                                          int destLength) {
  UINT page = ResolvePage(codePage);
  // A length of -1 means zero-terminated, while 0 and other negatives are errors. Dest may be null
  // only when destLength is 0.
  if (page == 0 || !src || srcLength == 0 || srcLength < -1 || destLength < 0 || (destLength > 0 && !dest)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DWORD known = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
  // UTF-8 takes no flag but MB_ERR_INVALID_CHARS, and precomposed and composite exclude each
  // other.
  if ((flags & ~known) || (page == CP_UTF8 && (flags & ~MB_ERR_INVALID_CHARS)) ||
      ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // With -1 the terminator is part of the source: "abc" is converted as four bytes and the result
  // is terminated. An explicit length of 3 gives three characters and no terminator.
  int length = srcLength < 0 ? static_cast<int>(std::strlen(src)) + 1 : srcLength;
  std::u16string out;
  if (page == CP_UTF8) {
    bool invalid = false;
    out = text::Utf8ToUtf16(src, length, &invalid);
    // Malformed UTF-8 fails the call only when the caller asked for that; otherwise the helper's
    // output is delivered as it is.
    if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    out = text::ByteToUtf16(int(page), src, length);
  }
  return DeliverCount(out.data(), out.size(), dest, destLength);
}

WINBASEAPI int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dest,
                                          int destLength, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  UINT page = ResolvePage(codePage);
  // UTF-8 can express every valid character, so asking for a default character, or whether one was
  // used, is an error for that page.
  if (page == 0 || !src || srcLength == 0 || srcLength < -1 || destLength < 0 || (destLength > 0 && !dest) ||
      (page == CP_UTF8 && (defaultChar || usedDefaultChar))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DWORD known =
      WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS | WC_ERR_INVALID_CHARS;
  if ((flags & ~known) || (page == CP_UTF8 && (flags & ~WC_ERR_INVALID_CHARS))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  int length = srcLength < 0 ? lstrlenW(src) + 1 : srcLength;
  std::string out;
  if (page == CP_UTF8) {
    bool invalid = false;
    out = text::Utf16ToUtf8(src, length, &invalid);
    if (invalid && (flags & WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    bool used = false;
    // Best-fit mapping is on unless the flag forbids it, hence the negation. A character the page
    // lacks becomes the caller's default, or '?' when none is given.
    out = text::Utf16ToByte(int(page), src, length, defaultChar ? *defaultChar : '?',
                            &used, !(flags & WC_NO_BEST_FIT_CHARS));
    // Set before the size is checked, so a size query or a buffer that is too small still tells
    // whether the default was used.
    if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  }
  return DeliverCount(out.data(), out.size(), dest, destLength);
}
