// The framework's text class.
#include "mfc/string.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Implements an ANSI text class over one std::string, m_text, together with the printf-style
// formatter behind it. The formatting methods all go through VrFormatV, which handles one
// conversion at a time and builds a separate string that is then assigned or appended. UTF-16
// input is brought into the ANSI code page by FromWide, and AllocSysString makes the trip back.
// Substring and editing methods clamp positions and counts, while GetAt and SetAt throw. GetBuffer
// and GetBufferSetLength hand out a pointer straight into m_text, so ReleaseBuffer has to follow
// before the length can be relied on.
std::string FromWide(LPCWSTR text, int length) {
  if (!text || length == 0) return {};
  int need = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (need <= 0) return {};
  std::string out(static_cast<size_t>(need), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), need, nullptr, nullptr);
  // With length -1 the API counts the terminator too: L"ab" in a single-byte code page gives need
  // 3, and dropping the NUL leaves 2. An explicit length counts no terminator, so nothing is
  // dropped then.
  if (length < 0 && !out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

// The range covers the codes 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
// Bytes above 127 do not match whether char is signed or not, which isspace() would not promise.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Folds case with the platform's own mapping, so accented letters of the ANSI code page are
// covered, not just a to z.
std::string Upper(const std::string& text) {
  std::string copy = text;
  if (!copy.empty()) CharUpperBuffA(copy.data(), static_cast<DWORD>(copy.size()));
  return copy;
}

// Reduces a comparison result to -1, 0 or 1, because the C and Windows functions promise only the
// sign.
int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Formatting. Each conversion is parsed and handed to the C library alone, with its
// argument read at the width that Windows gives the length modifier.
std::string VrFormatV(LPCSTR format, va_list args) {
  std::string out;
  if (!format) return out;
  va_list ap;
  // The copy leaves the caller's list where it was. Each va_arg below must match the width the
  // caller passed, since one wrong read shifts all the conversions after it.
  va_copy(ap, args);
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    // start keeps the position of the '%', so that an incomplete or unknown conversion can be
    // copied out unchanged.
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    // spec gathers flags, width and precision for the C library. The length modifier is consumed
    // but kept out of it, and emit adds one that fits the value actually read: %I64d ends up as
    // "%" + "ll" + "d".
    std::string spec = "%";
    while (*p && std::strchr("-+ #0", *p)) spec += *p++;
    int width = 0;
    bool hasWidth = false, hasPrecision = false;
    int precision = 0;
    if (*p == '*') {
      width = va_arg(ap, int);
      hasWidth = true;
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') spec += *p++;
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        precision = va_arg(ap, int);
        hasPrecision = true;
        ++p;
      } else {
        spec += '.';
        while (*p >= '0' && *p <= '9') spec += *p++;
      }
    }
    if (hasWidth) spec.insert(1, std::to_string(width));
    if (hasPrecision) spec += "." + std::to_string(precision < 0 ? 0 : precision);
    // Length: 0 int, 1 short, 2 char, 3 64-bit, 4 pointer-sized, 5 long double; wide marks
    // text and characters as UTF-16.
    int size = 0;
    // narrow records an 'h', which turns %S and %C back to ANSI; without it those two mean UTF-16.
    bool wide = false, narrow = false;
    if (*p == 'h') {
      ++p;
      if (*p == 'h') {
        ++p;
        size = 2;
      } else {
        size = 1;
      }
      narrow = true;
    } else if (*p == 'l') {
      ++p;
      if (*p == 'l') {
        ++p;
        size = 3;
      } else {
        wide = true;  // 32 bits for integers, wide for text
      }
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      p += 3;
      size = 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
      p += 3;
    } else if (*p == 'I') {
      ++p;
      size = 4;
    } else if (*p == 'L') {
      ++p;
      size = 5;
    } else if (*p == 'z' || *p == 't') {
      ++p;
      size = 4;
    } else if (*p == 'j') {
      ++p;
      size = 3;
    } else if (*p == 'w') {
      ++p;
      wide = true;
    }
    char conv = *p;
    if (!conv) {
      // The format ended inside a conversion, as in "50%". The piece from the '%' is copied, and
      // the loop must end here because p already stands on the terminator.
      out.append(start);
      break;
    }
    ++p;
    char buffer[512];
    // Prints one value through spec. snprintf returns the full length even when it had to cut, so
    // a result too long for the buffer is printed again: %600d returns 600 and gets a vector of
    // 601 bytes.
    auto emit = [&](auto value, const char* lengthModifier) {
      std::string full = spec + lengthModifier + conv;
      int n = std::snprintf(buffer, sizeof buffer, full.c_str(), value);
      if (n < 0) return;
      if (static_cast<size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(n));
      } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::snprintf(big.data(), big.size(), full.c_str(), value);
        out.append(big.data(), static_cast<size_t>(n));
      }
    };
    switch (conv) {
      case 'd':
      case 'i':
        if (size == 3 || size == 4) {
          // Both cases are widened to long long after reading, so the one modifier "ll" is right
          // for either.
          emit(static_cast<long long>(size == 3 ? va_arg(ap, long long) : va_arg(ap, intptr_t)), "ll");
        } else {
          int v = va_arg(ap, int);
          // Short and char arguments arrive promoted to int, so they are cut back here: %hd with
          // 65537 prints 1.
          if (size == 1) v = static_cast<short>(v);
          if (size == 2) v = static_cast<signed char>(v);
          emit(v, "");
        }
        break;
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        if (size == 3 || size == 4) {
          emit(static_cast<unsigned long long>(size == 3 ? va_arg(ap, unsigned long long) : va_arg(ap, uintptr_t)),
               "ll");
        } else {
          unsigned v = va_arg(ap, unsigned);
          if (size == 1) v = static_cast<unsigned short>(v);
          if (size == 2) v = static_cast<unsigned char>(v);
          emit(v, "");
        }
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (size == 5) {
          emit(va_arg(ap, long double), "L");
        } else {
          emit(va_arg(ap, double), "");
        }
        break;
      case 'c':
      case 'C': {
        bool w = (conv == 'C' && !narrow) || (conv == 'c' && wide);
        int v = va_arg(ap, int);
        std::string one;
        if (w) {
          WCHAR wc = static_cast<WCHAR>(v);
          one = FromWide(&wc, 1);
        } else {
          one.assign(1, static_cast<char>(v));
        }
        // The character is printed as text because one UTF-16 unit can become two bytes in a
        // multibyte code page, which %c could not print.
        spec += 's';
        int n = std::snprintf(buffer, sizeof buffer, spec.c_str(), one.c_str());
        if (n > 0) out.append(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
        break;
      }
      case 's':
      case 'S': {
        bool w = (conv == 'S' && !narrow) || (conv == 's' && wide);
        std::string text;
        if (w) {
          LPCWSTR s = va_arg(ap, LPCWSTR);
          // A null pointer prints as "(null)" in both the wide and the narrow case, instead of
          // being read.
          text = s ? FromWide(s, -1) : std::string("(null)");
        } else {
          LPCSTR s = va_arg(ap, LPCSTR);
          text = s ? s : "(null)";
        }
        std::string full = spec + 's';
        // The first call only measures, so text of any length gets a buffer of the exact size plus
        // the terminator.
        int n = std::snprintf(nullptr, 0, full.c_str(), text.c_str());
        if (n > 0) {
          std::vector<char> big(static_cast<size_t>(n) + 1);
          std::snprintf(big.data(), big.size(), full.c_str(), text.c_str());
          out.append(big.data(), static_cast<size_t>(n));
        }
        break;
      }
      case 'p': {
        void* v = va_arg(ap, void*);
        // Windows prints a pointer as 16 upper-case hexadecimal digits.
        std::snprintf(buffer, sizeof buffer, "%016llX",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v)));
        out += buffer;
        break;
      }
      // The argument is still taken from the list, so that the conversions after it stay in step.
      case 'n':
        // Writing through an argument is refused, as the secure Windows runtime does.
        (void)va_arg(ap, void*);
        break;
      // No argument is consumed here, because its width cannot be known.
      default:
        // An unknown conversion is copied as it stands.
        out.append(start, static_cast<size_t>(p - start));
        break;
    }
  }
  va_end(ap);
  return out;
}

// ---------------------------------------------------------------------------------------
CString::CString(LPCSTR text) {
  // A resource id in place of a text (MAKEINTRESOURCE) loads that text.
  if (text && reinterpret_cast<ULONG_PTR>(text) <= 0xFFFF) {
    // The pointer value itself is the id, so a value of 101 means string resource 101. If that
    // string does not exist, the text stays empty and the constructor reports nothing.
    LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)));
  } else if (text) {
    m_text = text;
  }
}
// length is an upper limit: copying ends at the first NUL, so ("ab", 10) gives two characters. A
// null text or a length of zero or less gives an empty string.
CString::CString(LPCSTR text, int length) {
  if (text && length > 0) m_text.assign(text, strnlen(text, static_cast<size_t>(length)));
}
CString::CString(char ch, int repeat) {
  if (repeat > 0) m_text.assign(static_cast<size_t>(repeat), ch);
}
CString::CString(LPCWSTR text) : m_text(FromWide(text, -1)) {}

// Null empties the string. Unlike in the constructor, a small value is not taken as a resource id
// here; it would be read as an address.
CString& CString::operator=(LPCSTR text) {
  m_text = text ? text : "";
  return *this;
}
CString& CString::operator=(char ch) {
  m_text.assign(1, ch);
  return *this;
}
CString& CString::operator+=(const CString& text) {
  m_text += text.m_text;
  return *this;
}
CString& CString::operator+=(LPCSTR text) {
  if (text) m_text += text;
  return *this;
}
CString& CString::operator+=(char ch) {
  m_text += ch;
  return *this;
}

// Valid positions are 0 to length - 1; the position of the terminator throws as well.
char CString::GetAt(int index) const {
  if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
  return m_text[static_cast<size_t>(index)];
}
void CString::SetAt(int index, char ch) {
  if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
  m_text[static_cast<size_t>(index)] = ch;
}

// Compares byte by byte, with null counting as an empty text. The Collate methods use the user's
// locale order instead, so the two families can sort the same texts differently.
int CString::Compare(LPCSTR other) const { return Sign(std::strcmp(m_text.c_str(), other ? other : "")); }
int CString::CompareNoCase(LPCSTR other) const {
  return Sign(std::strcmp(Upper(m_text).c_str(), Upper(other ? other : "").c_str()));
}
int CString::Collate(LPCSTR other) const { return Sign(lstrcmpA(m_text.c_str(), other ? other : "")); }
int CString::CollateNoCase(LPCSTR other) const { return Sign(lstrcmpiA(m_text.c_str(), other ? other : "")); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }
// Out-of-range arguments are clamped, not refused. For "abcdef", Mid(4, 10) has length 6 and cuts
// count to 6 - 4 = 2, giving "ef". Subtracting avoids the overflow that first + count could cause
// with a huge count.
CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  int length = GetLength();
  if (first >= length || count == 0) return CString();
  if (count > length - first) count = length - first;
  return CString(m_text.c_str() + first, count);
}
CString CString::Left(int count) const {
  if (count <= 0) return CString();
  return CString(m_text.substr(0, static_cast<size_t>(std::min(count, GetLength()))).c_str());
}
CString CString::Right(int count) const {
  if (count <= 0) return CString();
  int n = std::min(count, GetLength());
  return CString(m_text.c_str() + (GetLength() - n));
}
CString CString::SpanIncluding(LPCSTR set) const {
  size_t n = std::strspn(m_text.c_str(), set ? set : "");
  return Left(static_cast<int>(n));
}
CString CString::SpanExcluding(LPCSTR set) const {
  size_t n = std::strcspn(m_text.c_str(), set ? set : "");
  return Left(static_cast<int>(n));
}

CString& CString::MakeUpper() {
  if (!m_text.empty()) CharUpperBuffA(m_text.data(), static_cast<DWORD>(m_text.size()));
  return *this;
}
CString& CString::MakeLower() {
  if (!m_text.empty()) CharLowerBuffA(m_text.data(), static_cast<DWORD>(m_text.size()));
  return *this;
}
CString& CString::MakeReverse() {
  std::reverse(m_text.begin(), m_text.end());
  return *this;
}
int CString::Replace(char oldChar, char newChar) {
  int count = 0;
  for (char& c : m_text) {
    if (c == oldChar) {
      c = newChar;
      ++count;
    }
  }
  return count;
}
// Searches from left to right without overlap and returns the number of replacements: "aaa" with
// "aa" replaced by "b" becomes "ba" and returns 1. An empty search text returns 0, as it would
// match everywhere.
int CString::Replace(LPCSTR oldText, LPCSTR newText) {
  if (!oldText || !*oldText) return 0;
  // Copies are taken because either argument may point into m_text, which the loop changes.
  std::string from = oldText, to = newText ? newText : "";
  int count = 0;
  size_t at = 0;
  while ((at = m_text.find(from, at)) != std::string::npos) {
    m_text.replace(at, from.size(), to);
    // Continues behind the inserted text. Otherwise replacing "a" by "aa" would find its own
    // output and never end.
    at += to.size();
    ++count;
  }
  return count;
}
int CString::Remove(char ch) {
  size_t before = m_text.size();
  m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
  return static_cast<int>(before - m_text.size());
}
// A negative index inserts at the front and one past the end appends. The return value is the new
// length.
int CString::Insert(int index, char ch) {
  index = std::clamp(index, 0, GetLength());
  m_text.insert(static_cast<size_t>(index), 1, ch);
  return GetLength();
}
int CString::Insert(int index, LPCSTR text) {
  index = std::clamp(index, 0, GetLength());
  if (text) m_text.insert(static_cast<size_t>(index), text);
  return GetLength();
}
// Returns the length afterwards, whether or not anything was removed. Capping count at the
// characters left lets a caller pass a huge count to delete to the end.
int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  if (count > 0 && index < GetLength()) {
    m_text.erase(static_cast<size_t>(index), static_cast<size_t>(std::min(count, GetLength() - index)));
  }
  return GetLength();
}
CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < m_text.size() && IsSpace(m_text[i])) ++i;
  m_text.erase(0, i);
  return *this;
}
CString& CString::TrimLeft(char ch) {
  size_t i = 0;
  while (i < m_text.size() && m_text[i] == ch) ++i;
  m_text.erase(0, i);
  return *this;
}
// strchr also matches the terminator of set, so the extra test of the character keeps an embedded
// NUL from being trimmed.
CString& CString::TrimLeft(LPCSTR set) {
  if (!set) return *this;
  size_t i = 0;
  while (i < m_text.size() && std::strchr(set, m_text[i]) && m_text[i]) ++i;
  m_text.erase(0, i);
  return *this;
}
CString& CString::TrimRight() {
  while (!m_text.empty() && IsSpace(m_text.back())) m_text.pop_back();
  return *this;
}
CString& CString::TrimRight(char ch) {
  while (!m_text.empty() && m_text.back() == ch) m_text.pop_back();
  return *this;
}
CString& CString::TrimRight(LPCSTR set) {
  if (!set) return *this;
  while (!m_text.empty() && m_text.back() && std::strchr(set, m_text.back())) m_text.pop_back();
  return *this;
}

int CString::Find(char ch, int start) const {
  if (start < 0) start = 0;
  if (start >= GetLength()) return -1;
  size_t at = m_text.find(ch, static_cast<size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}
// start may equal the length here, unlike in the single-character search, because an empty text is
// found at the very end.
int CString::Find(LPCSTR text, int start) const {
  if (!text) return -1;
  if (start < 0) start = 0;
  if (start > GetLength()) return -1;
  size_t at = m_text.find(text, static_cast<size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}
int CString::ReverseFind(char ch) const {
  size_t at = m_text.rfind(ch);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}
int CString::FindOneOf(LPCSTR set) const {
  if (!set || !*set) return -1;
  size_t at = m_text.find_first_of(set);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

void CString::Format(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  // The result is complete before it is assigned, so the arguments may point to this string's own
  // text.
  m_text = VrFormatV(format, args);
  va_end(args);
}
void CString::FormatV(LPCSTR format, va_list args) { m_text = VrFormatV(format, args); }
void CString::AppendFormat(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  m_text += VrFormatV(format, args);
  va_end(args);
}
void CString::Format(UINT formatId, ...) {
  CString format;
  // If the resource is missing, format stays empty and so does the result.
  format.LoadString(formatId);
  va_list args;
  va_start(args, formatId);
  m_text = VrFormatV(format, args);
  va_end(args);
}

BOOL CString::LoadString(UINT id) { return LoadString(AfxGetResourceHandle(), id); }
BOOL CString::LoadString(HINSTANCE instance, UINT id) {
  // A resource text holds at most 65535 characters; try a small buffer first.
  for (int size = 256; size <= 65536; size *= 16) {
    std::vector<char> buffer(static_cast<size_t>(size));
    int n = LoadStringA(instance, id, buffer.data(), size);
    if (n <= 0) {
      m_text.clear();
      return FALSE;
    }
    // LoadStringA cuts to size - 1 characters, so a result of exactly that length may be
    // incomplete. A text of 300 characters returns 255 at size 256, and the next round with 4096
    // returns 300.
    if (n < size - 1) {
      m_text.assign(buffer.data(), static_cast<size_t>(n));
      return TRUE;
    }
  }
  std::vector<char> buffer(65537);
  int n = LoadStringA(instance, id, buffer.data(), 65537);
  m_text.assign(buffer.data(), static_cast<size_t>(std::max(n, 0)));
  return n > 0;
}

// Growing pads the string with NULs that count towards its length until ReleaseBuffer. The pointer
// is valid only until the string is next changed.
LPSTR CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) m_text.resize(static_cast<size_t>(minLength));
  return m_text.data();
}
LPSTR CString::GetBufferSetLength(int length) {
  m_text.resize(static_cast<size_t>(std::max(length, 0)));
  return m_text.data();
}
// A negative length means up to the first NUL. Any other length can shorten the text but not
// extend it.
void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    m_text.resize(std::strlen(m_text.c_str()));
  } else {
    m_text.resize(std::min(static_cast<size_t>(newLength), m_text.size()));
  }
}

// The caller owns the result and frees it with SysFreeString. An empty text gives an empty BSTR,
// not null.
BSTR CString::AllocSysString() const {
  int need = MultiByteToWideChar(CP_ACP, 0, m_text.data(), GetLength(), nullptr, 0);
  std::vector<WCHAR> wide(static_cast<size_t>(std::max(need, 0)) + 1);
  if (need > 0) MultiByteToWideChar(CP_ACP, 0, m_text.data(), GetLength(), wide.data(), need);
  BSTR result = SysAllocStringLen(wide.data(), static_cast<UINT>(std::max(need, 0)));
  if (!result) AfxThrowMemoryException();
  return result;
}

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, LPCSTR b) {
  CString r(a);
  r += b;
  return r;
}
// The left text goes through the constructor, so a resource id is accepted there; on the right
// side it is not.
CString operator+(LPCSTR a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, char b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(char a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
