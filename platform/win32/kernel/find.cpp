// Directory searches (FindFirstFileA and friends) and file attributes. A search lists
// its folder when it starts, matches long and 8.3 names with Windows' wildcard rules and
// hands out the entries in the order of their upper-case names ("." and ".." first in
// sub folders, as Windows file systems give them; drive roots have neither).
//
// Attributes come from the host: a folder is FILE_ATTRIBUTE_DIRECTORY, a plain file
// FILE_ATTRIBUTE_ARCHIVE, anything else (devices, pipes) FILE_ATTRIBUTE_SYSTEM; a file
// without any write permission bit is FILE_ATTRIBUTE_READONLY, and a host name starting
// with '.' is FILE_ATTRIBUTE_HIDDEN. SetFileAttributesA stores only the read-only state
// (it clears all write bits, or gives the owner write permission back); it refuses, with
// ERROR_NOT_SUPPORTED and without changing anything, a request that the host cannot keep:
// temporary, offline or not-indexed files, and a hidden or system state other than the
// one the file's name and kind give it. The archive state is what the file's kind gives
// (set for a plain file), so a request to clear it is taken; the attributes that Windows
// does not let callers set (directory, device, compressed and the like) are ignored.
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "fsinternal.h"
#include "handles.h"
#include "win32/errors.h"
#include "win32/file.h"

namespace vrplat {

namespace fs {

bool WildcardMatches(const std::string& pattern, const std::string& name) {
  // The patterns of every name, which a listing asks for most.
  if (pattern == "*" || pattern == "*.*") return true;
  enum : int { kStar = 256, kQuestion, kDosDot, kDosStar };
  std::vector<int> pat;
  if (pattern == "*.*") {
    pat.push_back(kStar);
  } else {
    for (size_t i = 0; i < pattern.size(); i++) {
      char c = pattern[i];
      char next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
      if (c == '?')
        pat.push_back(kQuestion);
      else if (c == '*')
        pat.push_back(next == '.' ? kDosStar : kStar);
      else if (c == '.' && (next == '?' || next == '*' || next == 0))
        pat.push_back(kDosDot);
      else
        pat.push_back(FoldChar((unsigned char)c));
    }
  }
  const size_t P = pat.size(), N = name.size();
  const size_t lastDot = name.rfind('.');
  std::vector<signed char> memo((P + 1) * (N + 1), -1);
  // match(pi, ni): does pattern from pi match the name from ni?
  auto match = [&](auto& self, size_t pi, size_t ni) -> bool {
    signed char& m = memo[pi * (N + 1) + ni];
    if (m >= 0) return m;
    bool r = false;
    if (pi == P) {
      r = ni == N;
    } else {
      int e = pat[pi];
      if (e == kStar) {
        for (size_t k = ni; k <= N && !r; k++) r = self(self, pi + 1, k);
      } else if (e == kDosStar) {
        // Any characters up to, but not including, the name's last dot.
        size_t limit = (lastDot != std::string::npos && lastDot >= ni) ? lastDot : N;
        for (size_t k = ni; k <= limit && !r; k++) r = self(self, pi + 1, k);
      } else if (e == kQuestion) {
        r = (ni == N || name[ni] == '.') ? self(self, pi + 1, ni) : self(self, pi + 1, ni + 1);
      } else if (e == kDosDot) {
        r = ni == N ? self(self, pi + 1, ni) : name[ni] == '.' && self(self, pi + 1, ni + 1);
      } else {
        r = ni < N && FoldChar((unsigned char)name[ni]) == e && self(self, pi + 1, ni + 1);
      }
    }
    m = r ? 1 : 0;
    return r;
  };
  return match(match, 0, 0);
}

}  // namespace fs

namespace {

class FindSearch : public KernelObject {
 public:
  FindSearch() : KernelObject(KernelObjectKind::FindSearch) {}
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
  std::mutex lock;
};

void CopyName(char* out, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  memcpy(out, text.data(), n);
  out[n] = 0;
}

void FillFindData(const fs::HostInfo& info, const std::string& hostName, const std::string& ansi,
                  const std::string& shortName, WIN32_FIND_DATAA& d) {
  memset(&d, 0, sizeof(d));
  d.dwFileAttributes = fs::AttributesOf(info, hostName);
  fs::ToFILETIME(info.creation, &d.ftCreationTime);
  fs::ToFILETIME(info.lastAccess, &d.ftLastAccessTime);
  fs::ToFILETIME(info.lastWrite, &d.ftLastWriteTime);
  d.nFileSizeHigh = (DWORD)(info.size >> 32);
  d.nFileSizeLow = (DWORD)info.size;
  CopyName(d.cFileName, sizeof(d.cFileName), fs::ApiOut(ansi));
  CopyName(d.cAlternateFileName, sizeof(d.cAlternateFileName), fs::ApiOut(shortName));
}

std::string HostChild(const std::string& dir, const std::string& name) {
  return (dir == "/" ? std::string() : dir) + "/" + name;
}

}  // namespace

}  // namespace vrplat

using namespace vrplat;

WINBASEAPI HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = fs::ApiIn(pattern);
  size_t sep = path.find_last_of("\\/");
  std::string folder, name;
  if (sep != std::string::npos) {
    folder = path.substr(0, sep + 1);
    name = path.substr(sep + 1);
  } else if (path.size() >= 2 && path[1] == ':') {
    folder = path.substr(0, 2);
    name = path.substr(2);
  } else {
    folder.assign(1, '.');  // the current directory
    name = path;
  }
  if (name.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  for (unsigned char c : name)
    if (c != '*' && c != '?' && fs::IsBadNameChar(c)) {
      SetLastError(ERROR_INVALID_NAME);
      return INVALID_HANDLE_VALUE;
    }
  fs::Resolved dir;
  if (!fs::Resolve(folder, dir)) return INVALID_HANDLE_VALUE;
  fs::HostInfo dirInfo;
  if (!fs::HostInfoOf(dir.host, dirInfo) || !dirInfo.isDirectory) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<fs::DirEntry> listing;
  if (!fs::ListDirectory(dir.host, listing)) {
    fs::SetErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  // In the order of the upper-case names, each folded once.
  std::vector<std::pair<std::string, size_t>> order(listing.size());
  for (size_t i = 0; i < listing.size(); i++) order[i] = {fs::Fold(listing[i].ansi), i};
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  auto search = std::make_shared<FindSearch>();
  if (!dir.isRoot) {
    for (const char* dot : {".", ".."}) {
      fs::HostInfo info;
      if (fs::WildcardMatches(name, dot) && fs::HostInfoOf(dir.host + "/" + dot, info)) {
        WIN32_FIND_DATAA d;
        FillFindData(info, dot, dot, std::string(), d);
        search->entries.push_back(d);
      }
    }
  }
  // The entries the pattern takes, in order, then their facts, each a system call of its own:
  // a large folder's are asked for by a few threads at once.
  std::vector<const fs::DirEntry*> taken;
  taken.reserve(listing.size());
  for (const auto& [folded, index] : order) {
    const fs::DirEntry& e = listing[index];
    if (fs::WildcardMatches(name, e.ansi) || (!e.shortName.empty() && fs::WildcardMatches(name, e.shortName)))
      taken.push_back(&e);
  }
  std::vector<fs::HostInfo> infos(taken.size());
  std::vector<char> found(taken.size(), 0);
  // The entries are looked up in the folder itself, not from the root each time.
  const int folderFd = open(dir.host.empty() ? "/" : dir.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  auto lookUp = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; i++)
      found[i] = folderFd >= 0 ? fs::HostInfoAt(folderFd, taken[i]->host, infos[i])
                               : fs::HostInfoOf(HostChild(dir.host, taken[i]->host), infos[i]);
  };
  constexpr size_t kPerThread = 4096;
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t parts = std::min({size_t(4), cores, std::max(size_t(1), taken.size() / kPerThread)});
  const size_t part = (taken.size() + parts - 1) / parts;
  std::vector<std::thread> helpers;
  size_t rest = 0;
  for (size_t k = 1; k < parts; k++) {
    try {
      helpers.emplace_back(lookUp, k * part, std::min(taken.size(), (k + 1) * part));
    } catch (const std::system_error&) {
      rest = k * part;  // no thread to be had: the rest is looked up here
      break;
    }
  }
  lookUp(0, std::min(taken.size(), part));
  if (rest) lookUp(rest, taken.size());
  for (std::thread& t : helpers) t.join();
  if (folderFd >= 0) close(folderFd);
  search->entries.reserve(search->entries.size() + taken.size());
  for (size_t i = 0; i < taken.size(); i++) {
    if (!found[i]) continue;  // gone meanwhile
    WIN32_FIND_DATAA d;
    FillFindData(infos[i], taken[i]->host, taken[i]->ansi, taken[i]->shortName, d);
    search->entries.push_back(d);
  }
  if (search->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = search->entries[0];
  search->next = 1;
  HANDLE h = AllocKernelHandle(search);
  if (!h) return INVALID_HANDLE_VALUE;
  SetLastError(NO_ERROR);
  return h;
}

WINBASEAPI BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
  auto search = LookupKernelObject<FindSearch>(find, KernelObjectKind::FindSearch);
  if (!search) return FALSE;
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(search->lock);
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = search->entries[search->next++];
  return TRUE;
}

WINBASEAPI BOOL WINAPI FindClose(HANDLE find) {
  if (!LookupKernelHandle(find, KernelObjectKind::FindSearch)) return FALSE;
  return CloseKernelHandle(find) ? TRUE : FALSE;
}

namespace {

bool AttributeFacts(LPCSTR fileName, fs::Resolved& r, fs::HostInfo& info) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!fs::Resolve(fs::ApiIn(fileName), r)) return false;
  if (!fs::HostInfoOf(r.host, info)) {
    fs::SetErrorFromErrno(errno, &r);
    return false;
  }
  return true;
}

std::string HostNameOf(const fs::Resolved& r) {
  return r.isRoot ? std::string() : r.host.substr(r.host.rfind('/') + 1);
}

}  // namespace

WINBASEAPI DWORD WINAPI GetFileAttributesA(LPCSTR fileName) {
  fs::Resolved r;
  fs::HostInfo info;
  if (!AttributeFacts(fileName, r, info)) return INVALID_FILE_ATTRIBUTES;
  return fs::AttributesOf(info, HostNameOf(r));
}

WINBASEAPI BOOL WINAPI GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID out) {
  if (level != GetFileExInfoStandard || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  fs::Resolved r;
  fs::HostInfo info;
  if (!AttributeFacts(fileName, r, info)) return FALSE;
  WIN32_FILE_ATTRIBUTE_DATA d;
  d.dwFileAttributes = fs::AttributesOf(info, HostNameOf(r));
  fs::ToFILETIME(info.creation, &d.ftCreationTime);
  fs::ToFILETIME(info.lastAccess, &d.ftLastAccessTime);
  fs::ToFILETIME(info.lastWrite, &d.ftLastWriteTime);
  d.nFileSizeHigh = (DWORD)(info.size >> 32);
  d.nFileSizeLow = (DWORD)info.size;
  memcpy(out, &d, sizeof(d));
  return TRUE;
}

WINBASEAPI BOOL WINAPI SetFileAttributesA(LPCSTR fileName, DWORD attributes) {
  fs::Resolved r;
  fs::HostInfo info;
  if (!AttributeFacts(fileName, r, info)) return FALSE;
  // The hidden and system states follow from the host file's name and kind and cannot be
  // changed here; temporary, offline and not-indexed cannot be stored at all.
  constexpr DWORD kNotContentIndexed = 0x00002000u;
  constexpr DWORD kFixed = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  constexpr DWORD kNeverKept = FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE | kNotContentIndexed;
  DWORD now = fs::AttributesOf(info, HostNameOf(r));
  if ((attributes & kNeverKept) != 0 || (attributes & kFixed) != (now & kFixed)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  mode_t mode = info.mode & 07777;
  mode_t wanted =
      (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~(mode_t)0222) : (info.readOnly ? (mode | S_IWUSR) : mode);
  if (wanted != mode && chmod(r.host.c_str(), wanted) != 0) {
    fs::SetErrorFromErrno(errno, &r);
    return FALSE;
  }
  return TRUE;
}
