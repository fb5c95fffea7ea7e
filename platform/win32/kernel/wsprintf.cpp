// wsprintfA / wvsprintfA: the small formatter of Windows. No floating point, no '*'
// widths; an unknown type letter is copied as it stands. The output is cut at 1023
// characters and always terminated, so a 1024-byte buffer is always enough.
#include <cstdint>
#include <cstring>

#include "textconv_internal.h"
#include "win32/errors.h"
#include "win32/string.h"

namespace {

// Parses one % specification at a time into a Spec, fetches the argument its type letter calls for
// and passes the text to Emit, which pads and writes it. Numbers go through EmitNumber and strings
// through EmitNarrow or EmitWide on the way. Output::put drops what exceeds the limit, so the
// helpers write without checking space. wsprintfA only packs its arguments for wvsprintfA.
const int kMaxOutput = 1023;

// The buffer is the caller's. The count is both the next write index and the returned length; it
// stops at 1023, which leaves that index for the terminator.
struct Output {
  char* buffer;
  int count = 0;
  bool full() const { return count >= kMaxOutput; }
  void put(char c) {
    if (count < kMaxOutput) buffer[count++] = c;
  }
  void repeat(char c, int n) {
    for (int i = 0; i < n; ++i) put(c);
  }
};

struct Spec {
  bool left = false;
  bool zero = false;
  bool alternate = false;
  int width = 0;
  // -1 means no precision was given, which differs from 0: a zero value prints "0" with "%d" but
  // nothing with "%.0d".
  int precision = -1;
  char size = 0;  // 'h', 'l' or 'I' (64 bits)
};

// Writes body (with an optional prefix such as "-" or "0x") padded to the width.
void Emit(Output& out, const Spec& spec, const char* prefix, const char* body, int bodyLength, bool zeroPad) {
  int prefixLength = static_cast<int>(std::strlen(prefix));
  // Zeros go between prefix and body, spaces outside both. For -42 with "%08d" the prefix takes 1
  // and the body 2, so 5 zeros give "-0000042".
  int pad = spec.width - prefixLength - bodyLength;
  if (pad < 0) pad = 0;
  if (!spec.left && !zeroPad) out.repeat(' ', pad);
  for (int i = 0; i < prefixLength; ++i) out.put(prefix[i]);
  if (!spec.left && zeroPad) out.repeat('0', pad);
  for (int i = 0; i < bodyLength; ++i) out.put(body[i]);
  if (spec.left) out.repeat(' ', pad);
}

void EmitNumber(Output& out, const Spec& spec, uint64_t magnitude, bool negative, int base, bool upper,
                const char* prefixIfAlternate) {
  // Digits are collected lowest first and reversed below. A 64-bit value needs at most 20 of them;
  // zero yields none and relies on minDigits for its "0".
  char digits[32];
  int n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  while (magnitude) {
    digits[n++] = set[magnitude % static_cast<unsigned>(base)];
    magnitude /= static_cast<unsigned>(base);
  }
  int minDigits = spec.precision < 0 ? 1 : spec.precision;
  // The cap keeps the zero-filled number within body's 32 bytes, whatever precision the format
  // asks for.
  if (minDigits > 24) minDigits = 24;
  char body[32];
  int bodyLength = 0;
  for (int i = n; i < minDigits; ++i) body[bodyLength++] = '0';
  for (int i = n - 1; i >= 0; --i) body[bodyLength++] = digits[i];
  const char* prefix = negative ? "-" : "";
  // A zero value gets no "0x", even with '#'.
  if (spec.alternate && n > 0 && prefixIfAlternate) prefix = prefixIfAlternate;
  // The '0' flag gives way to '-' and to an explicit precision.
  Emit(out, spec, prefix, body, bodyLength, spec.zero && !spec.left && spec.precision < 0);
}

// The precision caps the characters taken: "%.3s" of "abcdef" writes "abc".
void EmitNarrow(Output& out, const Spec& spec, const char* s) {
  if (!s) s = "(null)";
  int length = 0;
  while (s[length] && (spec.precision < 0 || length < spec.precision)) ++length;
  Emit(out, spec, "", s, length, false);
}

void EmitWide(Output& out, const Spec& spec, const char16_t* s) {
  if (!s) {
    EmitNarrow(out, spec, "(null)");
    return;
  }
  int length = 0;
  while (s[length] && (spec.precision < 0 || length < spec.precision)) ++length;
  // Converting before padding makes the width count the bytes written, not UTF-16 units.
  std::string narrow = vrplat::text::Utf16ToByte(vrplat::text::kAnsi, s, length, '?', nullptr);
  Emit(out, spec, "", narrow.data(), static_cast<int>(narrow.size()), false);
}

}  // namespace

WINBASEAPI int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list args) {
  if (!buffer || !format) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Output out{buffer};
  const char* f = format;
  while (*f && !out.full()) {
    if (*f != '%') {
      out.put(*f++);
      continue;
    }
    ++f;
    Spec spec;
    for (;; ++f) {
      if (*f == '-')
        spec.left = true;
      else if (*f == '0')
        spec.zero = true;
      else if (*f == '#')
        spec.alternate = true;
      else
        break;
    }
    while (*f >= '0' && *f <= '9') {
      // The guard stops growth at five digits, at most 99999, so a long run of digits cannot
      // overflow; further digits are still consumed.
      if (spec.width < 10000) spec.width = spec.width * 10 + (*f - '0');
      ++f;
    }
    if (*f == '.') {
      ++f;
      spec.precision = 0;
      while (*f >= '0' && *f <= '9') {
        if (spec.precision < 10000) spec.precision = spec.precision * 10 + (*f - '0');
        ++f;
      }
    }
    if (*f == 'h' || *f == 'l' || *f == 'w') {
      spec.size = *f == 'h' ? 'h' : 'l';
      ++f;
    } else if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
      spec.size = 'I';
      f += 3;
    }
    char type = *f;
    // A format that ends inside a specification writes nothing for it.
    if (!type) break;
    ++f;
    switch (type) {
      case 'c':
      case 'C': {
        int value = va_arg(args, int);
        // 'c' is narrow unless 'l' or 'w' precedes it; 'C' is wide unless 'h' does. 's' and 'S'
        // follow the same rule.
        bool wide = (type == 'C') ? spec.size != 'h' : spec.size == 'l';
        char c;
        if (wide) {
          int b = vrplat::text::FromUnicode(vrplat::text::kAnsi, static_cast<char16_t>(value), true);
          c = b < 0 ? '?' : static_cast<char>(b);
        } else {
          c = static_cast<char>(value);
        }
        // The explicit length of 1 means that a zero character is written and counted too.
        Emit(out, spec, "", &c, 1, false);
        break;
      }
      case 's':
      case 'S': {
        bool wide = (type == 'S') ? spec.size != 'h' : spec.size == 'l';
        if (wide)
          EmitWide(out, spec, va_arg(args, const char16_t*));
        else
          EmitNarrow(out, spec, va_arg(args, const char*));
        break;
      }
      case 'd':
      case 'i': {
        int64_t v;
        if (spec.size == 'I')
          v = va_arg(args, long long);
        else if (spec.size == 'h')
          v = static_cast<short>(va_arg(args, int));
        else
          v = va_arg(args, int);
        // Negating as unsigned keeps the lowest 64-bit value defined: its magnitude is 2^63, which
        // int64_t cannot hold.
        uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        EmitNumber(out, spec, magnitude, v < 0, 10, false, nullptr);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        uint64_t v;
        if (spec.size == 'I')
          v = va_arg(args, unsigned long long);
        else if (spec.size == 'h')
          v = static_cast<unsigned short>(va_arg(args, unsigned int));
        else
          v = va_arg(args, unsigned int);
        if (type == 'u')
          EmitNumber(out, spec, v, false, 10, false, nullptr);
        else
          EmitNumber(out, spec, v, false, 16, type == 'X', type == 'X' ? "0X" : "0x");
        break;
      }
      case 'p': {
        // A pointer in all its hexadecimal digits: 16 on a 64-bit build, as on 64-bit Windows.
        Spec p = spec;
        // The precision supplies the leading zeros: with 8-byte pointers 0x1234 prints as
        // 0000000000001234.
        p.precision = static_cast<int>(2 * sizeof(void*));
        p.alternate = false;
        EmitNumber(out, p, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false, 16, true, nullptr);
        break;
      }
      default:
        // "%%" and any letter the formatter does not know: the character itself.
        Emit(out, spec, "", &type, 1, false);
        break;
    }
  }
  buffer[out.count] = '\0';
  return out.count;
}

WINBASEAPI int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfA(buffer, format, args);
  va_end(args);
  return n;
}
