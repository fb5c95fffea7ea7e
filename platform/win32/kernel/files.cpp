// File handles over host descriptors: CreateFileA with Windows' dispositions and share
// modes (enforced between the handles of this process), reads and writes that respect
// other handles' byte-range locks, file pointers, sizes, times and locks.
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>

#include "fileobject.h"
#include "fsinternal.h"
#include "win32/errors.h"
#include "win32/file.h"

namespace vrplat {

namespace {

constexpr DWORD kReadRights = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;

struct OpenRecord {
  bool read, write, del;
  DWORD share;
};

// Open files of the process by device and inode, for the share-mode checks.
struct SharingRegistry {
  std::mutex lock;
  std::multimap<std::pair<uint64_t, uint64_t>, std::pair<const FileObject*, OpenRecord>> open;
};

SharingRegistry& Registry() {
  static SharingRegistry* r = new SharingRegistry;
  return *r;
}

// An opening without read, write or delete access (attributes only) neither meets nor
// sets share restrictions, as on Windows.
bool Compatible(const OpenRecord& a, const OpenRecord& b) {
  if (!(a.read || a.write || a.del) || !(b.read || b.write || b.del)) return true;
  if (a.read && !(b.share & FILE_SHARE_READ)) return false;
  if (a.write && !(b.share & FILE_SHARE_WRITE)) return false;
  if (a.del && !(b.share & FILE_SHARE_DELETE)) return false;
  if (b.read && !(a.share & FILE_SHARE_READ)) return false;
  if (b.write && !(a.share & FILE_SHARE_WRITE)) return false;
  if (b.del && !(a.share & FILE_SHARE_DELETE)) return false;
  return true;
}

OpenRecord RecordOf(DWORD access, DWORD share, DWORD flags) {
  OpenRecord r;
  r.read = (access & kReadRights) != 0;
  r.write = (access & kWriteRights) != 0;
  r.del = (access & DELETE) != 0 || (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  r.share = share;
  return r;
}

// Caller holds the registry lock.
bool CompatibleWithOpen(SharingRegistry& reg, uint64_t dev, uint64_t ino, const OpenRecord& want) {
  auto range = reg.open.equal_range({dev, ino});
  for (auto it = range.first; it != range.second; ++it)
    if (!Compatible(it->second.second, want)) return false;
  return true;
}

// True when another handle holds a lock on part of the range (Windows locks are
// mandatory: they stop reads and writes through other handles).
bool LockedByOther(FileObject& f, uint64_t offset, uint64_t length, bool forWrite) {
  if (length == 0 || f.isDirectory) return false;
  constexpr uint64_t kMax = (uint64_t)LLONG_MAX;
  if (offset >= kMax) return false;
  if (length > kMax - offset) length = kMax - offset;
  struct flock fl;
  memset(&fl, 0, sizeof(fl));
  fl.l_type = forWrite ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = (off_t)offset;
  fl.l_len = (off_t)length;
  int fd;
  {
    std::lock_guard<std::mutex> g(f.lockMutex);
    fd = f.lockFd >= 0 ? f.lockFd : f.fd;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  }
  return fl.l_type != F_UNLCK;
}

// The same for a read or write at the handle's file pointer. The host takes the range from
// the descriptor's own offset, so that the pointer need not be asked for first; the handle
// whose locks sit on a second descriptor, and a range the host cannot express from there,
// go the long way.
bool LockedByOtherHere(FileObject& f, uint64_t length, bool forWrite) {
  if (length == 0 || f.isDirectory) return false;
  {
    std::lock_guard<std::mutex> g(f.lockMutex);
    if (f.lockFd < 0) {
      struct flock fl;
      memset(&fl, 0, sizeof(fl));
      fl.l_type = forWrite ? F_WRLCK : F_RDLCK;
      fl.l_whence = SEEK_CUR;
      fl.l_start = 0;
      fl.l_len = (off_t)length;
      if (fcntl(f.fd, F_OFD_GETLK, &fl) == 0) return fl.l_type != F_UNLCK;
      if (errno != EOVERFLOW) return false;  // not seekable: no locks to meet
    }
  }
  off_t p = lseek(f.fd, 0, SEEK_CUR);
  return p >= 0 && LockedByOther(f, (uint64_t)p, length, forWrite);
}

bool IsNulDevice(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  return fs::EqualNoCase(base, "NUL");
}

HANDLE Register(std::shared_ptr<FileObject> f) {
  HANDLE h = AllocKernelHandle(f);
  if (!h) {
    DWORD err = GetLastError();
    f->Close();
    SetLastError(err);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

}  // namespace

FileObject::~FileObject() {
  if (!closed_) Close();
}

bool FileObject::Close() {
  if (closed_) return true;
  closed_ = true;
  if (tracked) {
    SharingRegistry& reg = Registry();
    std::lock_guard<std::mutex> g(reg.lock);
    auto range = reg.open.equal_range({device, inode});
    for (auto it = range.first; it != range.second; ++it)
      if (it->second.first == this) {
        reg.open.erase(it);
        break;
      }
  }
  bool ok = true;
  if ((flags & FILE_FLAG_DELETE_ON_CLOSE) && !hostPath.empty()) {
    // Only when the name still refers to this file (it may have been renamed since).
    fs::HostInfo info;
    if (fs::HostInfoOf(hostPath, info) && info.device == device && info.inode == inode) {
      if ((isDirectory ? rmdir(hostPath.c_str()) : unlink(hostPath.c_str())) != 0) {
        fs::SetErrorFromErrno(errno);
        ok = false;
      }
    }
  }
  if (lockFd >= 0) close(lockFd);
  if (fd >= 0) close(fd);
  lockFd = fd = -1;
  return ok;
}

std::shared_ptr<FileObject> FileOfHandle(HANDLE handle) {
  return LookupKernelObject<FileObject>(handle, KernelObjectKind::File);
}

namespace fs {

bool SharingAllows(uint64_t device, uint64_t inode, DWORD access, DWORD share) {
  SharingRegistry& reg = Registry();
  std::lock_guard<std::mutex> g(reg.lock);
  if (CompatibleWithOpen(reg, device, inode, RecordOf(access, share, 0))) return true;
  SetLastError(ERROR_SHARING_VIOLATION);
  return false;
}

}  // namespace fs

}  // namespace vrplat

using namespace vrplat;

WINBASEAPI HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                     LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flagsAndAttributes,
                                     HANDLE templateFile) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (shareMode & ~(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  fs::Resolved r;
  if (!fs::Resolve(fs::ApiIn(fileName), r)) return INVALID_HANDLE_VALUE;

  auto f = std::make_shared<FileObject>();
  f->access = desiredAccess;
  f->share = shareMode;
  f->flags = flagsAndAttributes & 0xFFFF0000UL;
  f->canRead = (desiredAccess & kReadRights) != 0;
  f->canWrite = (desiredAccess & kWriteRights) != 0;
  if (disposition == TRUNCATE_EXISTING && !f->canWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  int mode = f->canRead && f->canWrite ? O_RDWR : f->canWrite ? O_WRONLY : O_RDONLY;

  if (!r.isRoot && IsNulDevice(r.name)) {
    f->fd = open("/dev/null", mode | O_CLOEXEC);
    if (f->fd < 0) {
      fs::SetErrorFromErrno(errno);
      return INVALID_HANDLE_VALUE;
    }
    f->flags &= ~FILE_FLAG_DELETE_ON_CLOSE;
    SetLastError(NO_ERROR);
    return Register(f);
  }

  // What resolving found out stands; a link is looked at through.
  fs::HostInfo info = r.info;
  bool exists = r.haveInfo || (r.exists && fs::HostInfoOf(r.host, info));
  if (!exists && !r.parentExists) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (exists) {
    if (disposition == CREATE_NEW) {
      SetLastError(ERROR_FILE_EXISTS);
      return INVALID_HANDLE_VALUE;
    }
    if (info.isDirectory) {
      // A folder opens only for its attributes and times, with backup semantics.
      if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || f->canWrite || disposition == CREATE_ALWAYS ||
          disposition == TRUNCATE_EXISTING) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
      f->isDirectory = true;
      mode = O_RDONLY | O_DIRECTORY;
    } else {
      bool replaces = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
      if (info.readOnly && (f->canWrite || replaces || (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
      // Windows refuses to replace a hidden file by a call that does not keep it hidden.
      if (disposition == CREATE_ALWAYS && (fs::AttributesOf(info, r.name) & FILE_ATTRIBUTE_HIDDEN) &&
          !(flagsAndAttributes & FILE_ATTRIBUTE_HIDDEN)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
    }
  } else if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }

  bool created = false;
  if (!exists) {
    mode_t perm = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    f->fd = open(r.host.c_str(), mode | O_CREAT | O_EXCL | O_CLOEXEC, perm);
    if (f->fd >= 0) {
      created = true;
    } else if (errno == EEXIST && disposition != CREATE_NEW) {
      f->fd = open(r.host.c_str(), mode | O_CLOEXEC);  // made by someone else meanwhile
      exists = f->fd >= 0;
    } else if (errno == EEXIST) {
      SetLastError(ERROR_FILE_EXISTS);
      return INVALID_HANDLE_VALUE;
    }
  } else {
    f->fd = open(r.host.c_str(), mode | O_CLOEXEC);
  }
  if (f->fd < 0) {
    fs::SetErrorFromErrno(errno, &r);
    return INVALID_HANDLE_VALUE;
  }
  if (!fs::HostInfoOfFd(f->fd, info)) {
    fs::SetErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  f->hostPath = r.host;
  f->device = info.device;
  f->inode = info.inode;

  {
    SharingRegistry& reg = Registry();
    std::lock_guard<std::mutex> g(reg.lock);
    OpenRecord want = RecordOf(desiredAccess, shareMode, flagsAndAttributes);
    if (!CompatibleWithOpen(reg, f->device, f->inode, want)) {
      if (created) unlink(r.host.c_str());
      f->flags &= ~FILE_FLAG_DELETE_ON_CLOSE;
      SetLastError(ERROR_SHARING_VIOLATION);
      return INVALID_HANDLE_VALUE;
    }
    reg.open.insert({{f->device, f->inode}, {f.get(), want}});
    f->tracked = true;
  }

  // Replacing an existing file empties it, only after the share check passed.
  if (exists && !f->isDirectory && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
    int rc = f->canWrite ? ftruncate(f->fd, 0) : truncate(r.host.c_str(), 0);
    if (rc != 0) {
      DWORD err = fs::ErrorFromErrno(errno);
      f->flags &= ~FILE_FLAG_DELETE_ON_CLOSE;
      f->Close();
      SetLastError(err);
      return INVALID_HANDLE_VALUE;
    }
    if (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) fchmod(f->fd, info.mode & 07555);
  }
  HANDLE h = Register(f);
  if (h != INVALID_HANDLE_VALUE)
    SetLastError(exists && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                        : NO_ERROR);
  return h;
}

namespace {

uint64_t OverlappedOffset(const OVERLAPPED* ov) { return ((uint64_t)ov->OffsetHigh << 32) | ov->Offset; }

}  // namespace

WINBASEAPI BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read) *read = 0;
  auto f = FileOfHandle(file);
  if (!f) return FALSE;
  if (!f->canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (toRead && !buffer) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  uint64_t pos = 0;
  bool positioned = overlapped != nullptr;
  if (positioned) pos = OverlappedOffset(overlapped);
  if (positioned ? LockedByOther(*f, pos, toRead, false) : LockedByOtherHere(*f, toRead, false)) {
    SetLastError(ERROR_LOCK_VIOLATION);
    return FALSE;
  }
  ssize_t n;
  do {
    n = positioned ? pread(f->fd, buffer, toRead, (off_t)pos) : ::read(f->fd, buffer, toRead);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    fs::SetErrorFromErrno(errno == EISDIR ? EBADF : errno);
    return FALSE;
  }
  if (positioned) {
    lseek(f->fd, (off_t)(pos + n), SEEK_SET);
    overlapped->Internal = 0;
    overlapped->InternalHigh = (ULONG_PTR)n;
  }
  if (read) *read = (DWORD)n;
  return TRUE;
}

WINBASEAPI BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  auto f = FileOfHandle(file);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (toWrite && !buffer) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  uint64_t pos = 0;
  bool positioned = overlapped != nullptr;
  if (positioned) pos = OverlappedOffset(overlapped);
  if (positioned ? LockedByOther(*f, pos, toWrite, true) : LockedByOtherHere(*f, toWrite, true)) {
    SetLastError(ERROR_LOCK_VIOLATION);
    return FALSE;
  }
  const char* p = (const char*)buffer;
  DWORD done = 0;
  while (done < toWrite) {
    ssize_t n = positioned ? pwrite(f->fd, p + done, toWrite - done, (off_t)(pos + done))
                           : ::write(f->fd, p + done, toWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (written) *written = done;
      fs::SetErrorFromErrno(n == 0 ? ENOSPC : errno);
      return FALSE;
    }
    done += (DWORD)n;
  }
  if (positioned) {
    lseek(f->fd, (off_t)(pos + done), SEEK_SET);
    overlapped->Internal = 0;
    overlapped->InternalHigh = done;
  }
  if (written) *written = done;
  return TRUE;
}

namespace {

// Moves the file pointer; false with the last error set.
bool MovePointer(HANDLE file, int64_t distance, DWORD method, uint64_t& newPosition) {
  auto f = FileOfHandle(file);
  if (!f) return false;
  int64_t base;
  switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: {
      off_t p = lseek(f->fd, 0, SEEK_CUR);
      if (p < 0) {
        fs::SetErrorFromErrno(errno);
        return false;
      }
      base = p;
      break;
    }
    case FILE_END: {
      fs::HostInfo info;
      if (!fs::HostInfoOfFd(f->fd, info)) {
        fs::SetErrorFromErrno(errno);
        return false;
      }
      base = (int64_t)info.size;
      break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return false;
  }
  if ((distance > 0 && base > LLONG_MAX - distance) || base + distance < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  int64_t target = base + distance;
  if (lseek(f->fd, (off_t)target, SEEK_SET) < 0) {
    fs::SetErrorFromErrno(errno);
    return false;
  }
  newPosition = (uint64_t)target;
  return true;
}

}  // namespace

WINBASEAPI DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  int64_t move =
      distanceHigh ? (int64_t)(((uint64_t)(uint32_t)*distanceHigh << 32) | (uint32_t)distance) : (int64_t)distance;
  if (!distanceHigh) {
    // Without the high part the new position must fit in 32 bits; check before moving.
    auto f = FileOfHandle(file);
    if (!f) return INVALID_SET_FILE_POINTER;
    int64_t base = 0;
    if (method == FILE_CURRENT) {
      base = lseek(f->fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
      fs::HostInfo info;
      base = fs::HostInfoOfFd(f->fd, info) ? (int64_t)info.size : 0;
    }
    if (method <= FILE_END && base + move > (int64_t)0xFFFFFFFFLL) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
  }
  uint64_t pos;
  if (!MovePointer(file, move, method, pos)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = (LONG)(pos >> 32);
  SetLastError(NO_ERROR);  // INVALID_SET_FILE_POINTER can be a valid low part
  return (DWORD)pos;
}

WINBASEAPI BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method) {
  uint64_t pos;
  if (!MovePointer(file, distance.QuadPart, method, pos)) return FALSE;
  if (newPosition) newPosition->QuadPart = (LONGLONG)pos;
  return TRUE;
}

WINBASEAPI BOOL WINAPI SetEndOfFile(HANDLE file) {
  auto f = FileOfHandle(file);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd, pos) != 0) {
    fs::SetErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI FlushFileBuffers(HANDLE file) {
  auto f = FileOfHandle(file);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (fsync(f->fd) != 0 && errno != EINVAL && errno != EROFS) {
    fs::SetErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  auto f = FileOfHandle(file);
  fs::HostInfo info;
  if (!f) return INVALID_FILE_SIZE;
  if (!fs::HostInfoOfFd(f->fd, info)) {
    fs::SetErrorFromErrno(errno);
    return INVALID_FILE_SIZE;
  }
  if (sizeHigh) *sizeHigh = (DWORD)(info.size >> 32);
  SetLastError(NO_ERROR);  // INVALID_FILE_SIZE can be a valid low part
  return (DWORD)info.size;
}

WINBASEAPI BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  auto f = FileOfHandle(file);
  if (!f) return FALSE;
  fs::HostInfo info;
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!fs::HostInfoOfFd(f->fd, info)) {
    fs::SetErrorFromErrno(errno);
    return FALSE;
  }
  size->QuadPart = (LONGLONG)info.size;
  return TRUE;
}

WINBASEAPI DWORD WINAPI GetFileType(HANDLE file) {
  auto f = FileOfHandle(file);
  if (!f) return FILE_TYPE_UNKNOWN;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    fs::SetErrorFromErrno(errno);
    return FILE_TYPE_UNKNOWN;
  }
  SetLastError(NO_ERROR);
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

WINBASEAPI BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  auto f = FileOfHandle(file);
  if (!f) return FALSE;
  fs::HostInfo info;
  if (!fs::HostInfoOfFd(f->fd, info)) {
    fs::SetErrorFromErrno(errno);
    return FALSE;
  }
  if (creation) fs::ToFILETIME(info.creation, creation);
  if (lastAccess) fs::ToFILETIME(info.lastAccess, lastAccess);
  if (lastWrite) fs::ToFILETIME(info.lastWrite, lastWrite);
  return TRUE;
}

namespace {

// A time that SetFileTime leaves alone: none given, zero, or all ones (Windows' "keep").
struct timespec TimeToSet(const FILETIME* ft) {
  struct timespec ts;
  ts.tv_sec = 0;
  ts.tv_nsec = UTIME_OMIT;
  if (!ft) return ts;
  uint64_t v = fs::FromFILETIME(*ft);
  if (v == 0 || v == ~0ULL) return ts;
  int64_t sec;
  long nsec;
  fs::UnixFromFileTime(v, sec, nsec);
  ts.tv_sec = (time_t)sec;
  ts.tv_nsec = nsec;
  return ts;
}

}  // namespace

// The host keeps no settable creation time; a creation time given is accepted and dropped.
WINBASEAPI BOOL WINAPI SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                                   const FILETIME* lastWrite) {
  auto f = FileOfHandle(file);
  if (!f) return FALSE;
  if (!f->canWrite && !(f->access & FILE_WRITE_ATTRIBUTES)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct timespec ts[2] = {TimeToSet(lastAccess), TimeToSet(lastWrite)};
  if (ts[0].tv_nsec == UTIME_OMIT && ts[1].tv_nsec == UTIME_OMIT) return TRUE;
  if (futimens(f->fd, ts) != 0) {
    fs::SetErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION out) {
  auto f = FileOfHandle(file);
  if (!f) return FALSE;
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  fs::HostInfo info;
  if (!fs::HostInfoOfFd(f->fd, info)) {
    fs::SetErrorFromErrno(errno);
    return FALSE;
  }
  std::string name = f->hostPath.substr(f->hostPath.rfind('/') + 1);
  out->dwFileAttributes = fs::AttributesOf(info, name);
  fs::ToFILETIME(info.creation, &out->ftCreationTime);
  fs::ToFILETIME(info.lastAccess, &out->ftLastAccessTime);
  fs::ToFILETIME(info.lastWrite, &out->ftLastWriteTime);
  out->dwVolumeSerialNumber = fs::VolumeSerialOf(info.device);
  out->nFileSizeHigh = (DWORD)(info.size >> 32);
  out->nFileSizeLow = (DWORD)info.size;
  out->nNumberOfLinks = info.links;
  out->nFileIndexHigh = (DWORD)(info.inode >> 32);
  out->nFileIndexLow = (DWORD)info.inode;
  return TRUE;
}

namespace {

// The host range of a lock; ranges past the host's largest offset are only recorded.
bool HostRange(uint64_t offset, uint64_t length, off_t& start, off_t& len) {
  constexpr uint64_t kMax = (uint64_t)LLONG_MAX;
  if (length == 0 || offset >= kMax) return false;
  if (length > kMax - offset) length = kMax - offset;
  start = (off_t)offset;
  len = (off_t)length;
  return true;
}

bool SetHostLock(int fd, short type, off_t start, off_t len) {
  struct flock fl;
  memset(&fl, 0, sizeof(fl));
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

}  // namespace

WINBASEAPI BOOL WINAPI LockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh) {
  auto f = FileOfHandle(file);
  if (!f) return FALSE;
  if ((!f->canRead && !f->canWrite) || f->isDirectory) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  uint64_t offset = ((uint64_t)offsetHigh << 32) | offsetLow;
  uint64_t length = ((uint64_t)bytesHigh << 32) | bytesLow;
  std::lock_guard<std::mutex> g(f->lockMutex);
  // Locks of one handle do not nest or overlap.
  for (const auto& l : f->locks)
    if (length && l.second && offset < l.first + l.second && l.first < offset + length) {
      SetLastError(ERROR_LOCK_VIOLATION);
      return FALSE;
    }
  off_t start, len;
  if (HostRange(offset, length, start, len)) {
    // Exclusive host locks need a descriptor with write access; a read-only handle gets
    // a second description of the same file for its locks.
    int fd = f->lockFd >= 0 ? f->lockFd : f->fd;
    short type = F_WRLCK;
    if (f->lockFd < 0 && !f->canWrite) {
      int extra = open(("/proc/self/fd/" + std::to_string(f->fd)).c_str(), O_RDWR | O_CLOEXEC);
      if (extra >= 0) {
        f->lockFd = fd = extra;
      } else {
        type = F_RDLCK;  // no write access to the file at all: a shared host lock
      }
    }
    if (!SetHostLock(fd, type, start, len)) {
      SetLastError(errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION : fs::ErrorFromErrno(errno));
      return FALSE;
    }
  }
  f->locks.push_back({offset, length});
  return TRUE;
}

WINBASEAPI BOOL WINAPI UnlockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh) {
  auto f = FileOfHandle(file);
  if (!f) return FALSE;
  uint64_t offset = ((uint64_t)offsetHigh << 32) | offsetLow;
  uint64_t length = ((uint64_t)bytesHigh << 32) | bytesLow;
  std::lock_guard<std::mutex> g(f->lockMutex);
  for (auto it = f->locks.begin(); it != f->locks.end(); ++it) {
    if (it->first != offset || it->second != length) continue;
    off_t start, len;
    if (HostRange(offset, length, start, len)) SetHostLock(f->lockFd >= 0 ? f->lockFd : f->fd, F_UNLCK, start, len);
    f->locks.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_NOT_LOCKED);
  return FALSE;
}
