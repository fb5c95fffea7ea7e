// Helpers of the kernel's file functions: name folding, host facts, listings with 8.3
// names, error mapping and the ANSI/OEM switch of the file functions.
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>

#include "fsinternal.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/textconv.h"

namespace vrplat {
namespace fs {

unsigned char FoldChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return (unsigned char)(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (unsigned char)(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: return c;
  }
}

std::string Fold(const std::string& ansi) {
  std::string out(ansi);
  for (char& c : out) c = (char)FoldChar((unsigned char)c);
  return out;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (FoldChar((unsigned char)a[i]) != FoldChar((unsigned char)b[i])) return false;
  return true;
}

bool IsBadNameChar(unsigned char c) {
  return c < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0: return NO_ERROR;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EFBIG: return ERROR_DISK_FULL;
    case ESPIPE: return ERROR_SEEK;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

DWORD MissingError(const Resolved& r) { return r.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND; }

void SetErrorFromErrno(int err, const Resolved* r) {
  if ((err == ENOENT || err == ENOTDIR) && r) {
    SetLastError(MissingError(*r));
    return;
  }
  SetLastError(ErrorFromErrno(err));
}

uint64_t FileTimeFromUnix(int64_t seconds, long nanoseconds) {
  constexpr int64_t kEpochDelta = 11644473600LL;  // seconds from 1601 to 1970
  int64_t s = seconds + kEpochDelta;
  if (s < 0) return 0;
  return (uint64_t)s * 10000000ULL + (uint64_t)(nanoseconds / 100);
}

void UnixFromFileTime(uint64_t fileTime, int64_t& seconds, long& nanoseconds) {
  constexpr int64_t kEpochDelta = 11644473600LL;
  seconds = (int64_t)(fileTime / 10000000ULL) - kEpochDelta;
  nanoseconds = (long)(fileTime % 10000000ULL) * 100;
}

namespace {

void FillInfo(const struct statx& sx, HostInfo& info) {
  info.mode = sx.stx_mode;
  info.isDirectory = S_ISDIR(sx.stx_mode);
  info.isRegular = S_ISREG(sx.stx_mode);
  info.isOther = !info.isDirectory && !info.isRegular;
  info.readOnly = (sx.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  info.size = info.isRegular ? sx.stx_size : 0;
  info.lastAccess = FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  info.lastWrite = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  // Not every host file system keeps a birth time; the last write stands in for it.
  info.creation =
      (sx.stx_mask & STATX_BTIME) ? FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : info.lastWrite;
  info.device = ((uint64_t)sx.stx_dev_major << 32) | sx.stx_dev_minor;
  info.inode = sx.stx_ino;
  info.links = sx.stx_nlink;
}

}  // namespace

bool HostInfoOf(const std::string& hostPath, HostInfo& info) {
  struct statx sx;
  if (statx(AT_FDCWD, hostPath.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    // A dangling link is still an entry of its folder.
    if (errno != ENOENT || statx(AT_FDCWD, hostPath.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) != 0)
      return false;
  }
  FillInfo(sx, info);
  return true;
}

bool HostInfoAt(int folder, const std::string& name, HostInfo& info) {
  struct statx sx;
  if (statx(folder, name.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    if (errno != ENOENT || statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) != 0) return false;
  }
  FillInfo(sx, info);
  return true;
}

bool EntryInfoOf(const std::string& hostPath, HostInfo& info, bool& isLink) {
  struct statx sx;
  if (statx(AT_FDCWD, hostPath.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  isLink = S_ISLNK(sx.stx_mode);
  FillInfo(sx, info);
  return true;
}

bool HostInfoOfFd(int fd, HostInfo& info) {
  struct statx sx;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  FillInfo(sx, info);
  return true;
}

DWORD AttributesOf(const HostInfo& info, const std::string& hostName) {
  DWORD a = 0;
  if (info.isDirectory)
    a |= FILE_ATTRIBUTE_DIRECTORY;
  else if (info.isRegular)
    a |= FILE_ATTRIBUTE_ARCHIVE;
  else
    a |= FILE_ATTRIBUTE_SYSTEM;  // devices, pipes and sockets are no documents
  if (info.readOnly) a |= FILE_ATTRIBUTE_READONLY;
  if (!hostName.empty() && hostName[0] == '.' && hostName != "." && hostName != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  return a;
}

DWORD VolumeSerialOf(uint64_t device) {
  uint32_t v = (uint32_t)(device >> 32) * 0x9E3779B1u ^ (uint32_t)device * 0x85EBCA77u;
  v ^= v >> 15;
  return v ? v : 0x56524456u;
}

// 8.3 names ---------------------------------------------------------------------------

namespace {

bool IsShortChar(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// The characters of a long name part as they go into a short name: upper case, blanks
// and dots dropped, characters a short name cannot hold replaced by '_'.
std::string ShortPart(const std::string& part, size_t maxLength) {
  std::string out;
  for (unsigned char c : part) {
    if (out.size() >= maxLength) break;
    if (c == ' ' || c == '.') continue;
    out += IsShortChar(c) ? (char)FoldChar(c) : '_';
  }
  return out;
}

}  // namespace

bool FitsShortName(const std::string& ansi) {
  if (ansi.empty() || ansi == "." || ansi == "..") return false;
  size_t dot = ansi.find('.');
  std::string base = ansi.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : ansi.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (unsigned char c : base)
    if (!IsShortChar(c)) return false;
  for (unsigned char c : ext)
    if (!IsShortChar(c)) return false;
  return true;
}

// Short names follow the Windows pattern: up to six characters of the name, "~" and a
// number, and up to three characters of the last extension. Names that share the same
// first characters are numbered in the order they were made (birth time, then inode),
// skipping numbers that an existing 8.3 name already uses; so a new file never changes
// the short names of the files before it.
static void AssignShortNames(const std::string& hostDir, std::vector<DirEntry>& entries) {
  std::map<std::string, int> taken;  // folded short names already in the folder
  for (const DirEntry& e : entries)
    if (FitsShortName(e.ansi)) taken[Fold(e.ansi)] = 1;
  struct Pending {
    size_t index;
    std::string base, ext;
    uint64_t born = 0, inode = 0;
  };
  std::map<std::string, std::vector<Pending>> groups;  // by first characters and extension
  for (size_t i = 0; i < entries.size(); i++) {
    const DirEntry& e = entries[i];
    if (FitsShortName(e.ansi)) continue;
    std::string name = e.ansi;
    size_t lead = name.find_first_not_of('.');
    name = lead == std::string::npos ? std::string() : name.substr(lead);
    size_t dot = name.rfind('.');
    Pending p;
    p.index = i;
    p.base = ShortPart(name.substr(0, dot), 8);
    p.ext = dot == std::string::npos ? std::string() : ShortPart(name.substr(dot + 1), 3);
    if (p.base.empty()) p.base = "_";
    groups[p.base.substr(0, 6) + "." + p.ext].push_back(p);
  }
  const int folder = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (auto& [key, group] : groups) {
    if (group.size() > 1) {
      for (Pending& p : group) {
        struct statx sx;
        if (folder >= 0 &&
            statx(folder, entries[p.index].host.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &sx) == 0) {
          p.born =
              (sx.stx_mask & STATX_BTIME) ? (uint64_t)sx.stx_btime.tv_sec * 1000000000ULL + sx.stx_btime.tv_nsec : 0;
          p.inode = sx.stx_ino;
        }
      }
      std::stable_sort(group.begin(), group.end(), [](const Pending& a, const Pending& b) {
        return a.born != b.born ? a.born < b.born : a.inode < b.inode;
      });
    }
    int n = 0;
    for (const Pending& p : group) {
      std::string candidate;
      for (;;) {
        ++n;
        std::string number = "~" + std::to_string(n);
        candidate = p.base.substr(0, 8 - number.size()) + number;
        if (!p.ext.empty()) candidate += "." + p.ext;
        if (!taken.count(candidate)) break;
      }
      taken[candidate] = 1;
      entries[p.index].shortName = candidate;
    }
  }
  if (folder >= 0) close(folder);
}

bool ListDirectory(const std::string& hostDir, std::vector<DirEntry>& entries, bool withShortNames) {
  entries.clear();
  DIR* d = opendir(hostDir.empty() ? "/" : hostDir.c_str());
  if (!d) return false;
  while (struct dirent* de = readdir(d)) {
    std::string host = de->d_name;
    if (host == "." || host == "..") continue;
    bool ascii = true;
    for (unsigned char c : host) ascii = ascii && c < 0x80;
    // An ASCII name is the same in Windows-1252; any other takes the trip there and back.
    std::string ansi = ascii ? host : Utf8ToAnsi(host.c_str(), (int)host.size());
    // A name that does not survive the trip to Windows-1252, or that holds a character
    // no DOS name can hold, could not be opened again; Windows would not show it.
    if (!ascii && AnsiToUtf8(ansi.c_str(), (int)ansi.size()) != host) continue;
    bool bad = false;
    for (unsigned char c : ansi)
      if (IsBadNameChar(c) || c == '\\') bad = true;
    if (bad) continue;
    entries.push_back(DirEntry{host, ansi, std::string()});
  }
  closedir(d);
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.host < b.host; });
  if (withShortNames) AssignShortNames(hostDir.empty() ? std::string("/") : hostDir, entries);
  return true;
}

bool FindNoCase(const std::string& hostDir, const std::string& ansi, std::vector<std::string>& hostNames) {
  hostNames.clear();
  DIR* d = opendir(hostDir.empty() ? "/" : hostDir.c_str());
  if (!d) return false;
  while (struct dirent* de = readdir(d)) {
    const char* name = de->d_name;
    size_t length = std::strlen(name);
    if (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))) continue;
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; i++) ascii = (unsigned char)name[i] < 0x80;
    std::string converted;
    const char* windowsName = name;
    if (ascii) {
      // the same in Windows-1252: compared as it stands
      if (length != ansi.size()) continue;
    } else {
      converted = Utf8ToAnsi(name, (int)length);
      if (converted.size() != ansi.size()) continue;
      windowsName = converted.c_str();
    }
    bool equal = true;
    for (size_t i = 0; i < ansi.size() && equal; i++)
      equal = FoldChar((unsigned char)windowsName[i]) == FoldChar((unsigned char)ansi[i]);
    if (!equal) continue;
    // What a listing leaves out is not found here either.
    if (!ascii && AnsiToUtf8(converted.c_str(), (int)converted.size()) != name) continue;
    bool bad = false;
    for (size_t i = 0; i < ansi.size(); i++)
      if (IsBadNameChar((unsigned char)windowsName[i]) || windowsName[i] == '\\') bad = true;
    if (bad) continue;
    hostNames.emplace_back(name);
  }
  closedir(d);
  if (hostNames.size() > 1) std::sort(hostNames.begin(), hostNames.end());
  return !hostNames.empty();
}

// The ANSI/OEM switch ------------------------------------------------------------------

namespace {
std::atomic<bool> oemApis{false};
}

bool FileApisAreOem() { return oemApis.load(std::memory_order_relaxed); }

std::string ApiIn(const char* text) {
  if (!text) return std::string();
  return FileApisAreOem() ? OemToAnsi(text) : std::string(text);
}

std::string ApiOut(const std::string& ansi) {
  return FileApisAreOem() ? AnsiToOem(ansi.c_str(), (int)ansi.size()) : ansi;
}

DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
  if (!buffer || size < text.size() + 1) return (DWORD)text.size() + 1;
  memcpy(buffer, text.c_str(), text.size() + 1);
  return (DWORD)text.size();
}

}  // namespace fs
}  // namespace vrplat

WINBASEAPI void WINAPI SetFileApisToANSI(void) { vrplat::fs::oemApis.store(false); }
WINBASEAPI void WINAPI SetFileApisToOEM(void) { vrplat::fs::oemApis.store(true); }
WINBASEAPI BOOL WINAPI AreFileApisANSI(void) { return vrplat::fs::FileApisAreOem() ? FALSE : TRUE; }
