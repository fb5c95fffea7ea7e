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

// A list of texts by id, loaded from a string-list file or made by a program.
struct FileList {
  std::map<DWORD, std::string> entries;
  std::string name;  // the file it was loaded from or last saved to
  bool positioned = false;
  DWORD position = 0;  // the id the last walk stopped on
};

struct State {
  std::mutex lock;
  int opens = 0;
  DWORD next = 1;
  std::map<DWORD, std::vector<std::string>> lists;
  std::map<DWORD, FileList> files;  // lists loaded from string-list files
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

// A new handle for a string-list file's list (the state's lock is held).
DWORD newFileList() {
  DWORD handle = S().next++;
  if (S().next == 0) S().next = 1;
  S().files[handle];
  return handle;
}
FileList* fileList(HTXTLIST list) {
  auto it = S().files.find(list);
  return it == S().files.end() ? nullptr : &it->second;
}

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
  *list = newFileList();
  S().files[*list].entries = std::move(entries);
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
  const int rc = SLparseStrList(bytes.data(), bytes.size(), list);
  if (rc == SL_OK) {
    std::lock_guard<std::mutex> guard(S().lock);
    if (FileList* l = fileList(*list)) l->name = path;
  }
  return rc;
}

int SLfreeStrList(HTXTLIST list) {
  std::lock_guard<std::mutex> guard(S().lock);
  return S().files.erase(list) ? SL_OK : SL_ERR_BAD_LIST;
}

int SLgetStrLen(HTXTLIST list, DWORD id, DWORD* length) {
  if (!length) return SL_ERR_ARGUMENT;
  *length = 0;
  std::lock_guard<std::mutex> guard(S().lock);
  FileList* l = fileList(list);
  if (!l) return SL_ERR_BAD_LIST;
  auto e = l->entries.find(id);
  if (e == l->entries.end()) return SL_ERR_NO_STRING;
  *length = DWORD(e->second.size());
  return SL_OK;
}

int SLgetStr(HTXTLIST list, DWORD id, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return SL_ERR_ARGUMENT;
  buffer[0] = 0;
  std::lock_guard<std::mutex> guard(S().lock);
  FileList* l = fileList(list);
  if (!l) return SL_ERR_BAD_LIST;
  auto e = l->entries.find(id);
  if (e == l->entries.end()) return SL_ERR_NO_STRING;
  const size_t n = std::min(e->second.size(), size_t(size - 1));
  std::memcpy(buffer, e->second.data(), n);
  buffer[n] = 0;
  return SL_OK;
}

int SLcreateStrList(HTXTLIST* list, int) {
  if (!list) return SL_ERR_ARGUMENT;
  std::lock_guard<std::mutex> guard(S().lock);
  *list = newFileList();
  return SL_OK;
}

namespace {
// A text the files can hold: at most kMaxText characters.
int checkText(LPCSTR text) {
  if (!text) return SL_ERR_ARGUMENT;
  return std::strlen(text) > kMaxText ? SL_ERR_ARGUMENT : SL_OK;
}
}  // namespace

int SLaddStr(HTXTLIST list, LPCSTR text, DWORD* id) {
  if (!id) return SL_ERR_ARGUMENT;
  *id = 0;
  if (int rc = checkText(text)) return rc;
  std::lock_guard<std::mutex> guard(S().lock);
  FileList* l = fileList(list);
  if (!l) return SL_ERR_BAD_LIST;
  DWORD free = 1;
  if (!l->entries.empty() && l->entries.rbegin()->first == l->entries.size()) {
    free = DWORD(l->entries.size()) + 1;  // ids 1 to n without a gap: the next one
    if (free == 0) return SL_ERR_NO_MEMORY;
  } else {
    for (const auto& entry : l->entries) {  // the ids in order: the first gap
      if (entry.first != free) break;
      ++free;
    }
  }
  l->entries.emplace(free, text);
  *id = free;
  return SL_OK;
}

int SLaddStrByID(HTXTLIST list, LPCSTR text, DWORD id) {
  if (int rc = checkText(text)) return rc;
  if (id == 0) return SL_ERR_NO_STRING;
  std::lock_guard<std::mutex> guard(S().lock);
  FileList* l = fileList(list);
  if (!l) return SL_ERR_BAD_LIST;
  return l->entries.emplace(id, text).second ? SL_OK : SL_ERR_ID_USED;
}

int SLsetStr(HTXTLIST list, DWORD id, LPCSTR text) {
  if (int rc = checkText(text)) return rc;
  std::lock_guard<std::mutex> guard(S().lock);
  FileList* l = fileList(list);
  if (!l) return SL_ERR_BAD_LIST;
  auto e = l->entries.find(id);
  if (e == l->entries.end()) return SL_ERR_NO_STRING;
  e->second = text;
  return SL_OK;
}

int SLremoveStr(HTXTLIST list, DWORD id) {
  std::lock_guard<std::mutex> guard(S().lock);
  FileList* l = fileList(list);
  if (!l) return SL_ERR_BAD_LIST;
  return l->entries.erase(id) ? SL_OK : SL_ERR_NO_STRING;  // a walk standing on it goes on from its place
}

int SLemptyStrList(HTXTLIST list) {
  std::lock_guard<std::mutex> guard(S().lock);
  FileList* l = fileList(list);
  if (!l) return SL_ERR_BAD_LIST;
  l->entries.clear();
  l->positioned = false;
  return SL_OK;
}

int SLgetStrCount(HTXTLIST list, DWORD* count) {
  if (!count) return SL_ERR_ARGUMENT;
  *count = 0;
  std::lock_guard<std::mutex> guard(S().lock);
  FileList* l = fileList(list);
  if (!l) return SL_ERR_BAD_LIST;
  *count = DWORD(l->entries.size());
  return SL_OK;
}

int SLgetStrName(HTXTLIST list, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return SL_ERR_ARGUMENT;
  buffer[0] = 0;
  std::lock_guard<std::mutex> guard(S().lock);
  FileList* l = fileList(list);
  if (!l) return SL_ERR_BAD_LIST;
  const size_t n = std::min(l->name.size(), size_t(size - 1));
  std::memcpy(buffer, l->name.data(), n);
  buffer[n] = 0;
  return SL_OK;
}

namespace {
// One step of a walk: 0 the first, 1 the next, -1 the one before.
int walk(HTXTLIST list, int step, DWORD* length, DWORD* id) {
  if (!length || !id) return SL_ERR_ARGUMENT;
  *length = 0;
  *id = 0;
  std::lock_guard<std::mutex> guard(S().lock);
  FileList* l = fileList(list);
  if (!l) return SL_ERR_BAD_LIST;
  auto& m = l->entries;
  std::map<DWORD, std::string>::iterator it;
  if (step == 0 || (!l->positioned && step > 0)) {
    it = m.begin();
  } else if (!l->positioned) {
    if (m.empty()) return SL_END;
    it = std::prev(m.end());
  } else if (step > 0) {
    it = m.upper_bound(l->position);
  } else {
    it = m.lower_bound(l->position);
    if (it == m.begin()) return SL_END;
    --it;
  }
  if (it == m.end()) return SL_END;
  l->positioned = true;
  l->position = it->first;
  *length = DWORD(it->second.size());
  *id = it->first;
  return SL_OK;
}

std::string formatted(const FileList& l) {
  std::string out = "VNR1\r\n";
  for (const auto& [id, text] : l.entries) {
    out += std::to_string(id);
    out += '=';
    for (char c : text) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
      }
    }
    out += "\r\n";
  }
  return out;
}

// Writes the text to a new file in the target's folder, then moves it over the target.
int writeFile(const std::string& path, const std::string& bytes) {
  std::string folder = path;
  const size_t cut = folder.find_last_of("\\/:");
  folder = cut == std::string::npos ? std::string(".") : folder.substr(0, cut + 1);
  if (path.empty() || cut + 1 == path.size()) return SL_ERR_NAME;
  char temp[MAX_PATH + 16] = "";
  if (folder.size() > MAX_PATH || !GetTempFileNameA(folder.c_str(), "vnr", 0, temp)) return SL_ERR_TEMP_FILE;
  HANDLE file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteFileA(temp);
    return SL_ERR_TEMP_FILE;
  }
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  if (!ok || !MoveFileExA(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temp);
    return SL_ERR_SAVE;
  }
  return SL_OK;
}

int save(HTXTLIST list, const char* path) {
  std::string name;
  std::string bytes;
  {
    std::lock_guard<std::mutex> guard(S().lock);
    FileList* l = fileList(list);
    if (!l) return SL_ERR_BAD_LIST;
    name = path ? std::string(path) : l->name;
    if (name.empty()) return SL_ERR_NAME;
    bytes = formatted(*l);
  }
  if (int rc = writeFile(name, bytes)) return rc;
  std::lock_guard<std::mutex> guard(S().lock);
  if (FileList* l = fileList(list)) l->name = name;
  return SL_OK;
}
}  // namespace

int SLgetFirstStrID(HTXTLIST list, DWORD* length, DWORD* id) { return walk(list, 0, length, id); }
int SLgetNextStrID(HTXTLIST list, DWORD* length, DWORD* id) { return walk(list, 1, length, id); }
int SLgetPrevStrID(HTXTLIST list, DWORD* length, DWORD* id) { return walk(list, -1, length, id); }

int SLsaveStrList(HTXTLIST list, int) { return save(list, nullptr); }
int SLsaveStrListAs(LPCSTR path, HTXTLIST list, int) {
  if (!path) return SL_ERR_ARGUMENT;
  return save(list, path);
}

int SLformatStrList(HTXTLIST list, char* buffer, size_t* size) {
  if (!size) return SL_ERR_ARGUMENT;
  std::lock_guard<std::mutex> guard(S().lock);
  FileList* l = fileList(list);
  if (!l) return SL_ERR_BAD_LIST;
  const std::string text = formatted(*l);
  if (buffer && *size < text.size()) {
    *size = text.size();
    return SL_ERR_ARGUMENT;
  }
  *size = text.size();
  if (buffer) std::memcpy(buffer, text.data(), text.size());
  return SL_OK;
}
