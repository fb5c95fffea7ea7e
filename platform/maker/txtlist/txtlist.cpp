// The string-list library: numbered lists of texts behind 32-bit handles, and string-list
// files whose texts are found by id.
#include "maker/txtlist.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct State {
  std::mutex lock;
  int opens = 0;
  DWORD next = 1;
  std::map<DWORD, std::vector<std::string>> lists;
  std::map<DWORD, std::map<DWORD, std::string>> files;  // lists loaded from string-list files
};
State& S() {
  static State* state = new State;  // outlives the users' unload-time destructors
  return *state;
}

}  // namespace

BOOL TxtListInit() {
  std::lock_guard<std::mutex> guard(S().lock);
  ++S().opens;
  return TRUE;
}

void TxtListClose() {
  std::lock_guard<std::mutex> guard(S().lock);
  if (S().opens == 0) return;
  if (--S().opens == 0) S().lists.clear();
}

BOOL TxtListIsOpen() {
  std::lock_guard<std::mutex> guard(S().lock);
  return S().opens > 0;
}

HTXTLIST TxtListCreate() {
  std::lock_guard<std::mutex> guard(S().lock);
  if (S().opens == 0) return 0;
  DWORD id = S().next++;
  if (S().next == 0) S().next = 1;
  S().lists[id];
  return id;
}

BOOL TxtListFree(HTXTLIST list) {
  std::lock_guard<std::mutex> guard(S().lock);
  return S().lists.erase(list) ? TRUE : FALSE;
}

int TxtListAdd(HTXTLIST list, LPCSTR text) {
  std::lock_guard<std::mutex> guard(S().lock);
  auto it = S().lists.find(list);
  if (it == S().lists.end()) return -1;
  it->second.emplace_back(text ? text : "");
  return static_cast<int>(it->second.size()) - 1;
}

int TxtListCount(HTXTLIST list) {
  std::lock_guard<std::mutex> guard(S().lock);
  auto it = S().lists.find(list);
  return it == S().lists.end() ? -1 : static_cast<int>(it->second.size());
}

int TxtListGet(HTXTLIST list, int index, LPSTR buffer, int size) {
  std::lock_guard<std::mutex> guard(S().lock);
  auto it = S().lists.find(list);
  if (it == S().lists.end() || index < 0 || index >= static_cast<int>(it->second.size())) return -1;
  const std::string& text = it->second[static_cast<size_t>(index)];
  if (buffer && size > 0) {
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(text.size());
}

namespace {
constexpr size_t kMaxText = 65535;

// One entry line "<id>=<text>" with its escapes; false for a bad line.
bool parseLine(const char* p, const char* end, DWORD* id, std::string* text) {
  unsigned long long n = 0;
  const char* digits = p;
  while (p < end && *p >= '0' && *p <= '9') {
    n = n * 10 + unsigned(*p++ - '0');
    if (n > 0xFFFFFFFFull) return false;
  }
  if (p == digits || n == 0 || p >= end || *p != '=') return false;
  ++p;
  text->clear();
  while (p < end) {
    char c = *p++;
    if (c == '\\') {
      if (p >= end) return false;
      const char e = *p++;
      c = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == '\\' ? '\\' : 0;
      if (!c) return false;
    }
    if (text->size() >= kMaxText) return false;
    text->push_back(c);
  }
  *id = DWORD(n);
  return true;
}
}  // namespace

int SLparseStrList(const char* data, size_t size, HTXTLIST* list) {
  if (!list) return SL_ERR_ARGUMENT;
  *list = 0;
  if (!data && size) return SL_ERR_ARGUMENT;
  std::map<DWORD, std::string> entries;
  const char* p = data;
  const char* end = data + size;
  bool first = true;
  while (p < end) {
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    const char* lineEnd = eol ? eol : end;
    const char* stop = (lineEnd > p && lineEnd[-1] == '\r') ? lineEnd - 1 : lineEnd;
    if (first) {
      if (size_t(stop - p) != 4 || std::memcmp(p, "VNR1", 4) != 0) return SL_ERR_FORMAT;
      first = false;
    } else if (stop > p && *p != ';') {
      DWORD id = 0;
      std::string text;
      if (!parseLine(p, stop, &id, &text) || entries.count(id)) return SL_ERR_FORMAT;
      entries.emplace(id, std::move(text));
    }
    p = eol ? eol + 1 : end;
  }
  if (first) return SL_ERR_FORMAT;
  std::lock_guard<std::mutex> guard(S().lock);
  DWORD handle = S().next++;
  if (S().next == 0) S().next = 1;
  S().files[handle] = std::move(entries);
  *list = handle;
  return SL_OK;
}

int SLloadStrList(LPCSTR path, HTXTLIST* list, int, int, int) {
  if (!list) return SL_ERR_ARGUMENT;
  *list = 0;
  if (!path) return SL_ERR_ARGUMENT;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SL_ERR_NO_FILE;
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    bytes.append(chunk, got);
    if (bytes.size() > 64u * 1024 * 1024) {  // far beyond any list: refused, not read whole
      CloseHandle(file);
      return SL_ERR_FORMAT;
    }
  }
  CloseHandle(file);
  return SLparseStrList(bytes.data(), bytes.size(), list);
}

int SLfreeStrList(HTXTLIST list) {
  std::lock_guard<std::mutex> guard(S().lock);
  return S().files.erase(list) ? SL_OK : SL_ERR_BAD_LIST;
}

int SLgetStrLen(HTXTLIST list, DWORD id, DWORD* length) {
  if (!length) return SL_ERR_ARGUMENT;
  *length = 0;
  std::lock_guard<std::mutex> guard(S().lock);
  auto it = S().files.find(list);
  if (it == S().files.end()) return SL_ERR_BAD_LIST;
  auto e = it->second.find(id);
  if (e == it->second.end()) return SL_ERR_NO_STRING;
  *length = DWORD(e->second.size());
  return SL_OK;
}

int SLgetStr(HTXTLIST list, DWORD id, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return SL_ERR_ARGUMENT;
  buffer[0] = 0;
  std::lock_guard<std::mutex> guard(S().lock);
  auto it = S().files.find(list);
  if (it == S().files.end()) return SL_ERR_BAD_LIST;
  auto e = it->second.find(id);
  if (e == it->second.end()) return SL_ERR_NO_STRING;
  const size_t n = std::min(e->second.size(), size_t(size - 1));
  std::memcpy(buffer, e->second.data(), n);
  buffer[n] = 0;
  return SL_OK;
}
