// Error texts: the positional format of the error messages (%0S, %1L, ...).
#include "coresvc/apputil.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// Writes into an output of a given size and counts everything offered, kept or not.
struct CutWriter {
  LPSTR output;
  size_t size;
  size_t length = 0;
  void put(const char* text, size_t n) {
    if (output && length + 1 < size) {
      size_t room = size - 1 - length;
      memcpy(output + length, text, n < room ? n : room);
    }
    length += n;
  }
  void put(char c) { put(&c, 1); }
  void finish() {
    if (output && size > 0) output[length < size ? length : size - 1] = 0;
  }
};
}  // namespace

SRVAPI int ErrorPrintf(LPSTR output, int size, LPCSTR format, ...) {
  if (!format) format = "";
  // Every value is one argument: a text pointer where the format first reads it with "S"
  // or "s", a long (a 32-bit LONG) where it reads it with another letter, a pointer-sized
  // word where it does not read it. Only as many are read as the format names.
  int used = 0;
  bool isText[10] = {};
  bool typed[10] = {};
  for (const char* p = format; *p; ++p) {
    if (*p != '%' || !p[1]) continue;
    ++p;
    if (*p < '0' || *p > '9') continue;
    int n = *p - '0';
    if (n + 1 > used) used = n + 1;
    if (p[1] && !typed[n]) {
      typed[n] = true;
      isText[n] = p[1] == 'S' || p[1] == 's';
    }
  }
  ULONG_PTR values[10] = {};
  va_list args;
  va_start(args, format);
  for (int i = 0; i < used; ++i) {
    if (typed[i] && !isText[i])
      values[i] = static_cast<ULONG_PTR>(static_cast<LONG_PTR>(va_arg(args, LONG)));
    else
      values[i] = reinterpret_cast<ULONG_PTR>(va_arg(args, const void*));
  }
  va_end(args);
  CutWriter out{output, size > 0 ? static_cast<size_t>(size) : 0};
  for (const char* p = format; *p;) {
    if (*p != '%') {
      out.put(*p++);
      continue;
    }
    ++p;
    if (!*p) break;
    if (*p < '0' || *p > '9') {
      out.put(*p++);
      continue;
    }
    int n = *p++ - '0';
    if (!*p) break;
    char type = *p++;
    if (type == 'L' || type == 'l') {
      char number[16];
      int digits = snprintf(number, sizeof number, "%ld", static_cast<long>(static_cast<LONG>(values[n])));
      out.put(number, static_cast<size_t>(digits));
    } else if (type == 'S' || type == 's') {
      const char* text = reinterpret_cast<const char*>(values[n]);
      if (text) out.put(text, strlen(text));
    }
  }
  out.finish();
  size_t whole = out.length + 1;  // the terminator counts
  return whole > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(whole);
}
