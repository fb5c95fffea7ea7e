// Initialization files: WIN.INI and private profile files, read and written with
// Windows' rules. Every call reads the file afresh; a write builds the whole new text and
// puts it in place by writing a new file and renaming it over the old one, so a reader
// never sees half a file. Lines keep their bytes (Windows-1252) and the file its layout.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "textconv_internal.h"
#include "win32/errors.h"
#include "vrplat/hostpath.h"
#include "win32/profile.h"
#include "vrplat/profilehook.h"

namespace {

std::mutex& ProfileLock() {
  static std::mutex m;
  return m;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool SameName(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (vrplat::text::Upper1252(static_cast<unsigned char>(a[i])) !=
        vrplat::text::Upper1252(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

enum LineKind { kOther, kSection, kEntry };

struct Line {
  std::string raw;  // without the line end
  LineKind kind = kOther;
  std::string name;   // section name or key
  std::string value;  // value of an entry, trimmed, quotes kept
};

struct Profile {
  std::vector<Line> lines;
  bool exists = false;
};

Line ParseLine(const std::string& raw) {
  Line line;
  line.raw = raw;
  std::string t = Trim(raw);
  if (t.empty() || t[0] == ';') return line;
  if (t[0] == '[') {
    size_t close = t.find(']');
    line.kind = kSection;
    line.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return line;
  }
  line.kind = kEntry;
  size_t eq = t.find('=');
  line.name = Trim(t.substr(0, eq));
  if (eq != std::string::npos) line.value = Trim(t.substr(eq + 1));
  return line;
}

// The host path of a profile file: a name without a path lives in C:\WINDOWS.
bool ProfilePath(const char* fileName, std::string& host) {
  std::string dos = fileName ? fileName : "win.ini";
  if (dos.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  if (dos.find_first_of("\\/:") == std::string::npos) dos = "C:\\WINDOWS\\" + dos;
  return vrplat::HostPathOf(dos.c_str(), host);
}

bool Load(const std::string& host, Profile& profile) {
  FILE* f = std::fopen(host.c_str(), "rb");
  if (!f) return false;
  std::string data;
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  // A file that cannot be read to its end (a folder, a failing disk) is not taken for a
  // shorter one: a write would put the part read in place of the whole.
  bool failed = std::ferror(f) != 0;
  int error = errno;
  std::fclose(f);
  if (failed) {
    errno = error != 0 && error != ENOENT ? error : EIO;
    return false;
  }
  profile.exists = true;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string raw = data.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    profile.lines.push_back(ParseLine(raw));
    start = end + 1;
  }
  return true;
}

bool Save(const std::string& host, const Profile& profile) {
  std::string text;
  for (const Line& l : profile.lines) text += l.raw + "\r\n";
  std::string temp = host + ".vrtmp" + std::to_string(getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return false;
  }
  size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<size_t>(w);
  }
  bool ok = done == text.size() && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  struct stat st;
  if (ok && ::stat(host.c_str(), &st) == 0) ::chmod(temp.c_str(), st.st_mode & 07777);
  if (!ok || ::rename(temp.c_str(), host.c_str()) != 0) {
    ::unlink(temp.c_str());
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  return true;
}

// Index of the first header of the section, or -1.
int FindSection(const Profile& p, const char* section) {
  for (size_t i = 0; i < p.lines.size(); ++i)
    if (p.lines[i].kind == kSection && SameName(p.lines[i].name, section)) return static_cast<int>(i);
  return -1;
}

// One past the last line of the section that starts at header.
size_t SectionEnd(const Profile& p, size_t header) {
  size_t i = header + 1;
  while (i < p.lines.size() && p.lines[i].kind != kSection) ++i;
  return i;
}

int FindKey(const Profile& p, int header, const char* key) {
  if (header < 0) return -1;
  size_t end = SectionEnd(p, static_cast<size_t>(header));
  for (size_t i = header + 1; i < end; ++i)
    if (p.lines[i].kind == kEntry && SameName(p.lines[i].name, key)) return static_cast<int>(i);
  return -1;
}

// Copies a list of zero-terminated items, ended by a second zero. When it does not fit,
// the buffer ends with two zeros and the result is size - 2.
DWORD CopyList(const std::vector<std::string>& items, LPSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  if (size == 1) {
    out[0] = 0;
    return 0;
  }
  std::string all;
  for (const std::string& s : items) {
    all += s;
    all.push_back('\0');
  }
  if (all.size() + 1 <= size) {
    std::memcpy(out, all.data(), all.size());
    out[all.size()] = 0;
    if (all.empty()) out[1] = 0;
    return static_cast<DWORD>(all.empty() ? 0 : all.size());
  }
  std::memcpy(out, all.data(), size - 2);
  out[size - 2] = 0;
  out[size - 1] = 0;
  return size - 2;
}

// Copies a single text; truncated to size - 1 characters.
DWORD CopyText(const std::string& text, LPSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return static_cast<DWORD>(n);
}

std::string Unquote(const std::string& v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// Writes with the lock held: applies `change` to the file and saves it when it changed.
template <typename F>
BOOL Update(const char* fileName, F change) {
  std::string host;
  if (!ProfilePath(fileName, host)) return FALSE;
  std::lock_guard<std::mutex> g(ProfileLock());
  Profile p;
  if (!Load(host, p) && errno != ENOENT) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!change(p)) return TRUE;  // nothing to change
  return Save(host, p) ? TRUE : FALSE;
}

// Position for a new entry in a section: after its last entry or non-blank line.
size_t InsertPoint(const Profile& p, size_t header) {
  size_t end = SectionEnd(p, header);
  size_t at = header + 1;
  for (size_t i = header + 1; i < end; ++i)
    if (!Trim(p.lines[i].raw).empty()) at = i + 1;
  return at;
}

}  // namespace

WINBASEAPI DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size,
                                                 LPCSTR fileName) {
  if (!out || size == 0) return 0;
  std::string host;
  Profile p;
  if (ProfilePath(fileName, host)) {
    std::lock_guard<std::mutex> g(ProfileLock());
    Load(host, p);
  }
  if (!section) {
    std::vector<std::string> names;
    for (const Line& l : p.lines)
      if (l.kind == kSection) names.push_back(l.name);
    return CopyList(names, out, size);
  }
  int header = FindSection(p, section);
  if (!key) {
    std::vector<std::string> names;
    if (header >= 0) {
      size_t end = SectionEnd(p, static_cast<size_t>(header));
      for (size_t i = header + 1; i < end; ++i)
        if (p.lines[i].kind == kEntry) names.push_back(p.lines[i].name);
    }
    return CopyList(names, out, size);
  }
  int at = FindKey(p, header, key);
  if (at >= 0) return CopyText(Unquote(p.lines[at].value), out, size);
  // The default loses its trailing blanks, as Windows does.
  std::string def = defaultValue ? defaultValue : "";
  while (!def.empty() && (def.back() == ' ' || def.back() == '\t')) def.pop_back();
  SetLastError(ERROR_FILE_NOT_FOUND);
  return CopyText(def, out, size);
}

// The value as a decimal number with an optional sign (read as far as it goes; a value
// without digits is 0); a missing key gives the default.
WINBASEAPI UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  char buf[256];
  const char* marker = "\x01";
  DWORD n = GetPrivateProfileStringA(section, key, marker, buf, sizeof buf, fileName);
  if (n == 1 && buf[0] == '\x01') return static_cast<UINT>(defaultValue);
  const char* s = buf;
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = false;
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  long long v = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + (*s++ - '0');
    if (v > 0xFFFFFFFFLL) v = 0xFFFFFFFFLL;
  }
  return static_cast<UINT>(negative ? -v : v);
}

WINBASEAPI DWORD WINAPI GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR fileName) {
  if (!out || size == 0) return 0;
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    out[0] = 0;
    return 0;
  }
  std::string host;
  Profile p;
  if (ProfilePath(fileName, host)) {
    std::lock_guard<std::mutex> g(ProfileLock());
    Load(host, p);
  }
  std::vector<std::string> items;
  int header = FindSection(p, section);
  if (header >= 0) {
    size_t end = SectionEnd(p, static_cast<size_t>(header));
    for (size_t i = header + 1; i < end; ++i)
      if (p.lines[i].kind == kEntry) items.push_back(Trim(p.lines[i].raw));
  }
  return CopyList(items, out, size);
}

WINBASEAPI DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR out, DWORD size, LPCSTR fileName) {
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, out, size, fileName);
}

WINBASEAPI BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section) {
    if (!key && !value) return TRUE;  // the call that flushes a cache: nothing is cached
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Update(fileName, [&](Profile& p) {
    int header = FindSection(p, section);
    if (!key) {  // delete the section
      if (header < 0) return false;
      p.lines.erase(p.lines.begin() + header, p.lines.begin() + SectionEnd(p, static_cast<size_t>(header)));
      return true;
    }
    int at = FindKey(p, header, key);
    if (!value) {  // delete the key
      if (at < 0) return false;
      p.lines.erase(p.lines.begin() + at);
      return true;
    }
    Line entry = ParseLine(std::string(key) + "=" + value);
    if (at >= 0) {
      p.lines[at] = entry;
    } else if (header >= 0) {
      p.lines.insert(p.lines.begin() + InsertPoint(p, static_cast<size_t>(header)), entry);
    } else {
      p.lines.push_back(ParseLine("[" + std::string(section) + "]"));
      p.lines.push_back(entry);
    }
    return true;
  });
}

WINBASEAPI BOOL WINAPI WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR fileName) {
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Update(fileName, [&](Profile& p) {
    int header = FindSection(p, section);
    std::vector<Line> body;
    if (lines)
      for (const char* s = lines; *s; s += std::strlen(s) + 1) body.push_back(ParseLine(s));
    if (header < 0) {
      if (!lines) return false;
      p.lines.push_back(ParseLine("[" + std::string(section) + "]"));
      p.lines.insert(p.lines.end(), body.begin(), body.end());
      return true;
    }
    size_t end = SectionEnd(p, static_cast<size_t>(header));
    if (!lines) {
      p.lines.erase(p.lines.begin() + header, p.lines.begin() + end);
      return true;
    }
    p.lines.erase(p.lines.begin() + header + 1, p.lines.begin() + end);
    p.lines.insert(p.lines.begin() + header + 1, body.begin(), body.end());
    return true;
  });
}

namespace {
std::atomic<vrplat::WinIniReadHook> g_winIniReadHook{nullptr};
void BeforeWinIniRead(LPCSTR section, LPCSTR key) {
  if (vrplat::WinIniReadHook hook = g_winIniReadHook.load()) hook(section, key);
}
}  // namespace

void vrplat::SetWinIniReadHook(WinIniReadHook hook) { g_winIniReadHook.store(hook); }

WINBASEAPI DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size) {
  BeforeWinIniRead(section, key);
  return GetPrivateProfileStringA(section, key, defaultValue, out, size, "win.ini");
}
WINBASEAPI UINT WINAPI GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue) {
  BeforeWinIniRead(section, key);
  return GetPrivateProfileIntA(section, key, defaultValue, "win.ini");
}
WINBASEAPI DWORD WINAPI GetProfileSectionA(LPCSTR section, LPSTR out, DWORD size) {
  BeforeWinIniRead(section, nullptr);
  return GetPrivateProfileSectionA(section, out, size, "win.ini");
}
WINBASEAPI BOOL WINAPI WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileStringA(section, key, value, "win.ini");
}
WINBASEAPI BOOL WINAPI WriteProfileSectionA(LPCSTR section, LPCSTR lines) {
  return WritePrivateProfileSectionA(section, lines, "win.ini");
}
