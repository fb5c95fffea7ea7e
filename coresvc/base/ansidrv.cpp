// The ansi functions over the current language driver: the built-in driver over the
// Windows ANSI functions, or a driver over the engine's ANSI language driver.
#include "coresvc/ansidrv.h"

#include <cstring>
#include <new>

#include "dbengine.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"

using coresvc::db::Engine;

namespace {

BYTE UpperOf(BYTE c) {
  char text[2] = {static_cast<char>(c), 0};
  CharUpperBuffA(text, 1);
  return static_cast<BYTE>(text[0]);
}

// The walks of the built-in driver: character by character, at most n (n < 0: no limit).
template <typename Compare>
int WalkCompare(LPCSTR a, LPCSTR b, int n, Compare cmp) {
  if (!a) a = "";
  if (!b) b = "";
  int i = 0;
  for (; a[i] && b[i] && (n < 0 || i < n); i++) {
    int r = cmp(static_cast<BYTE>(a[i]), static_cast<BYTE>(b[i]));
    if (r) return r;
  }
  if ((n >= 0 && i == n) || (!a[i] && !b[i])) return 0;
  return a[i] ? 1 : -1;
}

template <typename Compare>
int WalkEqual(LPCSTR a, LPCSTR b, int n, Compare cmp) {
  if (!a) a = "";
  if (!b) b = "";
  int i = 0;
  for (; a[i] && b[i] && (n < 0 || i < n); i++)
    if (cmp(static_cast<BYTE>(a[i]), static_cast<BYTE>(b[i]))) return 0;
  return ((n >= 0 && i == n) || (!a[i] && !b[i])) ? 1 : 0;
}

int ByteCompare(BYTE a, BYTE b) { return int(a) - int(b); }
int UpperCompare(BYTE a, BYTE b) { return int(UpperOf(a)) - int(UpperOf(b)); }

class AnsiLanguageDriver : public LanguageDriver {
 public:
  AnsiLanguageDriver() : LanguageDriver(0) {}
  int length(LPCSTR text) override { return lstrlenA(text ? text : ""); }
  int compare(LPCSTR a, LPCSTR b) override { return lstrcmpA(a ? a : "", b ? b : ""); }
  int compareNoCase(LPCSTR a, LPCSTR b) override { return WalkCompare(a, b, -1, UpperCompare); }
  int compareN(LPCSTR a, LPCSTR b, int n) override { return WalkCompare(a, b, n < 0 ? 0 : n, ByteCompare); }
  int compareNNoCase(LPCSTR a, LPCSTR b, int n) override { return WalkCompare(a, b, n < 0 ? 0 : n, UpperCompare); }
  LPSTR upper(LPSTR text) override { return text ? CharUpperA(text) : text; }
  LPSTR lower(LPSTR text) override { return text ? CharLowerA(text) : text; }
  LPSTR upperN(LPSTR text, int n) override {
    if (text && n > 0) CharUpperBuffA(text, DWORD(n));
    return text;
  }
  LPSTR lowerN(LPSTR text, int n) override {
    if (text && n > 0) CharLowerBuffA(text, DWORD(n));
    return text;
  }
  int equal(LPCSTR a, LPCSTR b) override { return compare(a, b) == 0; }
  int equalNoCase(LPCSTR a, LPCSTR b) override { return WalkEqual(a, b, -1, UpperCompare); }
  int equalN(LPCSTR a, LPCSTR b, int n) override { return WalkEqual(a, b, n < 0 ? 0 : n, ByteCompare); }
  int equalNNoCase(LPCSTR a, LPCSTR b, int n) override { return WalkEqual(a, b, n < 0 ? 0 : n, UpperCompare); }
  int charCompare(BYTE a, BYTE b) override { return ByteCompare(a, b); }
  int charCompareNoCase(BYTE a, BYTE b) override { return UpperCompare(a, b); }
  int name(LPSTR out) override {
    if (out) std::strcpy(out, "Windows ANSI");
    return 1;
  }
  int toAnsi(LPCSTR source, LPSTR destination, int length, WORD* count) override {
    if (source && destination && length > 0) OemToCharBuffA(source, destination, DWORD(length));
    if (count) *count = 0;
    return 0;
  }
  int toOem(LPCSTR source, LPSTR destination, int length, WORD* count) override {
    if (source && destination && length > 0) CharToOemBuffA(source, destination, DWORD(length));
    if (count) *count = 0;
    return 0;
  }
};

WORD Longer(LPCSTR a, LPCSTR b) {
  size_t x = std::strlen(a), y = std::strlen(b);
  return WORD(x > y ? x : y);
}

class EngineLanguageDriver : public LanguageDriver {
 public:
  explicit EngineLanguageDriver(DWORD ld) : LanguageDriver(ld) {}
  int length(LPCSTR text) override { return lstrlenA(text ? text : ""); }
  int compare(LPCSTR a, LPCSTR b) override {
    a = a ? a : "";
    b = b ? b : "";
    return Engine().ldSortCmp(handle, a, b, Longer(a, b));
  }
  int compareNoCase(LPCSTR a, LPCSTR b) override {
    a = a ? a : "";
    b = b ? b : "";
    return Engine().ldStrnCmpi(handle, a, b, Longer(a, b));
  }
  int compareN(LPCSTR a, LPCSTR b, int n) override {
    return Engine().ldSortCmp(handle, a ? a : "", b ? b : "", WORD(n < 0 ? 0 : n));
  }
  int compareNNoCase(LPCSTR a, LPCSTR b, int n) override {
    return Engine().ldSortCmpi(handle, a ? a : "", b ? b : "", WORD(n < 0 ? 0 : n));
  }
  LPSTR upper(LPSTR text) override {
    if (text) Engine().ldStrUpr(handle, text);
    return text;
  }
  LPSTR lower(LPSTR text) override {
    if (text) Engine().ldStrLwr(handle, text);
    return text;
  }
  LPSTR upperN(LPSTR text, int n) override {
    if (text && n > 0) Engine().ldStrnUpr(handle, text, WORD(n));
    return text;
  }
  LPSTR lowerN(LPSTR text, int n) override {
    if (text && n > 0) Engine().ldStrnLwr(handle, text, WORD(n));
    return text;
  }
  int equal(LPCSTR a, LPCSTR b) override { return compare(a, b) == 0; }
  int equalNoCase(LPCSTR a, LPCSTR b) override { return compareNoCase(a, b) == 0; }
  int equalN(LPCSTR a, LPCSTR b, int n) override { return compareN(a, b, n) == 0; }
  int equalNNoCase(LPCSTR a, LPCSTR b, int n) override {
    return Engine().ldStrnCmpi(handle, a ? a : "", b ? b : "", WORD(n < 0 ? 0 : n)) == 0;
  }
  int charCompare(BYTE a, BYTE b) override { return ByteCompare(a, b); }
  int charCompareNoCase(BYTE a, BYTE b) override {
    return int(Engine().ldCharUpper(handle, a)) - int(Engine().ldCharUpper(handle, b));
  }
  int name(LPSTR out) override {
    ZqeLangDriverDesc desc;
    std::memset(&desc, 0, sizeof desc);
    Engine().ldDesc(handle, &desc);
    if (out) coresvc::db::CopyText(out, desc.description, sizeof desc.description - 1);
    return 1;
  }
  int toAnsi(LPCSTR source, LPSTR destination, int length, WORD* count) override {
    return Engine().nativeToAnsi(handle, destination, source, DWORD(length < 0 ? 0 : length), count);
  }
  int toOem(LPCSTR source, LPSTR destination, int length, WORD* count) override {
    return Engine().ansiToNative(handle, destination, source, DWORD(length < 0 ? 0 : length), count);
  }
};

union DriverStorage {
  DriverStorage() {}
  AnsiLanguageDriver ansi;
  EngineLanguageDriver engine;
};
DriverStorage storage;
LanguageDriver* current = nullptr;
int startCount = 0;
BYTE upperTable[257];

void BuildTable() {
  for (int c = 0; c < 256; c++) upperTable[c] = BYTE(c);
  upperTable[256] = 0;
  current->upper(reinterpret_cast<LPSTR>(upperTable + 1));
  upperTable[0] = 0;
}

void InstallBuiltIn() { current = new (&storage.ansi) AnsiLanguageDriver(); }

// The ansi functions are used between ansiInit and ansiFini; a call outside that span
// works with the built-in driver rather than with nothing.
LanguageDriver* D() {
  if (!current) InstallBuiltIn();
  return current;
}

}  // namespace

SRVAPI int ansiInit(void) {
  if (startCount++ == 0) {
    DWORD ld = VNMansiLD();
    if (ld)
      current = new (&storage.engine) EngineLanguageDriver(ld);
    else
      InstallBuiltIn();
    BuildTable();
  }
  return startCount;
}

SRVAPI int ansiFini(void) {
  if (startCount > 0 && --startCount == 0) current = nullptr;
  return startCount;
}

SRVAPI DWORD ansiSetDriver(DWORD engineDriver) {
  LanguageDriver* d = D();
  DWORD old = d->handle;
  d->handle = engineDriver;
  return old;
}

SRVAPI const BYTE* ansiUpperTable(void) { return upperTable; }

SRVAPI LPSTR ExpandTabs(LPCSTR text, int width) {
  if (!text || width < 1) return nullptr;
  DWORD tabs = 0;
  for (LPCSTR p = text; *p; p = CharNextA(p))
    if (*p == '\t') tabs++;
  unsigned long long need = std::strlen(text) + 1ull + static_cast<unsigned long long>(width) * tabs;
  DWORD size = need > EXPANDTABS_MAX ? DWORD(EXPANDTABS_MAX) : DWORD(need);
  LPSTR out = static_cast<LPSTR>(fastmalloc(size));
  if (!out) return nullptr;
  DWORD at = 0;
  int column = 0;
  for (LPCSTR p = text;; p++) {
    BYTE c = static_cast<BYTE>(*p);
    if (c == '\t') {
      int spaces = width - column % width;
      if (at + DWORD(spaces) >= size) break;
      for (int i = 0; i < spaces; i++) out[at++] = ' ';
      column = 0;
      continue;
    }
    if (at >= size) break;
    out[at++] = static_cast<char>(c);
    if (!c) return out;
    if (c >= 33)
      column++;
    else if (c == '\n')
      column = 0;
  }
  fastfree(out);
  return nullptr;
}

SRVAPI int ansiStrLen(LPCSTR text) { return D()->length(text); }
SRVAPI int ansiStrCmp(LPCSTR a, LPCSTR b) { return D()->compare(a, b); }
SRVAPI int ansiStrCmpi(LPCSTR a, LPCSTR b) { return D()->compareNoCase(a, b); }
SRVAPI int ansiStrnCmp(LPCSTR a, LPCSTR b, int n) { return D()->compareN(a, b, n); }
SRVAPI int ansiStrnCmpi(LPCSTR a, LPCSTR b, int n) { return D()->compareNNoCase(a, b, n); }
SRVAPI LPSTR ansiStrUpper(LPSTR text) { return D()->upper(text); }
SRVAPI LPSTR ansiStrLower(LPSTR text) { return D()->lower(text); }
SRVAPI LPSTR ansiStrnUpper(LPSTR text, int n) { return D()->upperN(text, n); }
SRVAPI LPSTR ansiStrnLower(LPSTR text, int n) { return D()->lowerN(text, n); }
SRVAPI int ansiEq(LPCSTR a, LPCSTR b) { return D()->equal(a, b); }
SRVAPI int ansiEqi(LPCSTR a, LPCSTR b) { return D()->equalNoCase(a, b); }
SRVAPI int ansiEqn(LPCSTR a, LPCSTR b, int n) { return D()->equalN(a, b, n); }
SRVAPI int ansiEqni(LPCSTR a, LPCSTR b, int n) { return D()->equalNNoCase(a, b, n); }
SRVAPI int ansiChrCmp(int a, int b) { return D()->charCompare(BYTE(a), BYTE(b)); }
SRVAPI int ansiChrCmpi(int a, int b) { return D()->charCompareNoCase(BYTE(a), BYTE(b)); }
SRVAPI int ansiGetName(LPSTR out) { return D()->name(out); }
SRVAPI int ansiStrToAnsi(LPCSTR source, LPSTR destination, int length, WORD* count) {
  return D()->toAnsi(source, destination, length, count);
}
SRVAPI int ansiStrToOem(LPCSTR source, LPSTR destination, int length, WORD* count) {
  return D()->toOem(source, destination, length, count);
}
