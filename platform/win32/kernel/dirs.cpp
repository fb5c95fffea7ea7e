// Folders and names: creating and removing folders, deleting, copying and moving files,
// the temporary folder and temporary file names.
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fsinternal.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "vrplat/hostpath.h"
#include "win32/textconv.h"

using namespace vrplat;

namespace {

bool ResolveArg(LPCSTR path, fs::Resolved& r) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return fs::Resolve(fs::ApiIn(path), r);
}

// The host path a new name is made under: the parent as found, the last component as
// given (so that a rename can change the letter case).
std::string LiteralHostPath(const fs::Resolved& r) {
  if (r.isRoot) return r.host;
  return (r.hostParent == "/" ? std::string() : r.hostParent) + "/" + AnsiToUtf8(r.name.c_str(), (int)r.name.size());
}

}  // namespace

WINBASEAPI BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
  fs::Resolved r;
  if (!ResolveArg(path, r)) return FALSE;
  if (r.exists || r.isRoot) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (!r.parentExists) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // A folder of the system's own (in $VANDREL_HOME) is its user's alone; others as the umask
  // says.
  if (mkdir(r.host.c_str(), vrplat::InVandrelHome(r.host) ? 0700 : 0777) != 0) {
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : fs::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI RemoveDirectoryA(LPCSTR path) {
  fs::Resolved r;
  if (!ResolveArg(path, r)) return FALSE;
  fs::HostInfo info;
  if (!fs::HostInfoOf(r.host, info)) {
    fs::SetErrorFromErrno(errno, &r);
    return FALSE;
  }
  if (!info.isDirectory) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  // The process's current directory is in use, as on Windows.
  if (r.isRoot || fs::EqualNoCase(r.dos, fs::CurrentDirectory())) {
    SetLastError(r.isRoot ? ERROR_ACCESS_DENIED : ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (!fs::SharingAllows(info.device, info.inode, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
    return FALSE;
  if (rmdir(r.host.c_str()) != 0) {
    SetLastError(errno == EEXIST || errno == ENOTEMPTY ? ERROR_DIR_NOT_EMPTY : fs::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI DeleteFileA(LPCSTR fileName) {
  fs::Resolved r;
  if (!ResolveArg(fileName, r)) return FALSE;
  fs::HostInfo info;
  if (!r.exists || !fs::HostInfoOf(r.host, info)) {
    SetLastError(fs::MissingError(r));
    return FALSE;
  }
  if (info.isDirectory || info.readOnly) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!fs::SharingAllows(info.device, info.inode, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
    return FALSE;
  if (unlink(r.host.c_str()) != 0) {
    fs::SetErrorFromErrno(errno, &r);
    return FALSE;
  }
  return TRUE;
}

namespace {

// Copies through the file functions, so that share modes and read-only files are
// respected as Windows does: the source opened for reading with read sharing, the
// destination created (or replaced) for writing without sharing.
bool CopyContents(const std::string& fromDos, const std::string& toDos, bool failIfExists) {
  HANDLE in =
      CreateFileA(fs::ApiOut(fromDos).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION srcInfo;
  GetFileInformationByHandle(in, &srcInfo);
  HANDLE out = CreateFileA(fs::ApiOut(toDos).c_str(), GENERIC_WRITE, 0, nullptr,
                           failIfExists ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    CloseHandle(in);
    SetLastError(err == ERROR_FILE_EXISTS && failIfExists ? ERROR_FILE_EXISTS : err);
    return false;
  }
  std::vector<char> buf(1 << 16);
  bool ok = true;
  DWORD err = NO_ERROR;
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(in, buf.data(), (DWORD)buf.size(), &got, nullptr)) {
      ok = false;
      err = GetLastError();
      break;
    }
    if (got == 0) break;
    if (!WriteFile(out, buf.data(), got, &put, nullptr) || put != got) {
      ok = false;
      err = GetLastError();
      break;
    }
  }
  // The copy keeps the source's last-write time, as Windows' copy does.
  if (ok) SetFileTime(out, nullptr, nullptr, &srcInfo.ftLastWriteTime);
  CloseHandle(out);
  CloseHandle(in);
  if (!ok) {
    DeleteFileA(fs::ApiOut(toDos).c_str());
    SetLastError(err);
    return false;
  }
  if (srcInfo.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    // The copy keeps the hidden state its own name gives it.
    std::string copy = fs::ApiOut(toDos);
    DWORD now = GetFileAttributesA(copy.c_str());
    if (now != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(copy.c_str(), now | FILE_ATTRIBUTE_READONLY);
  }
  return true;
}

}  // namespace

WINBASEAPI BOOL WINAPI CopyFileA(LPCSTR existingName, LPCSTR newName, BOOL failIfExists) {
  fs::Resolved from, to;
  if (!ResolveArg(existingName, from) || !ResolveArg(newName, to)) return FALSE;
  fs::HostInfo info;
  if (!fs::HostInfoOf(from.host, info)) {
    fs::SetErrorFromErrno(errno, &from);
    return FALSE;
  }
  if (info.isDirectory) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return CopyContents(from.dos, to.dos, failIfExists) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags) {
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    SetLastError(ERROR_NOT_SUPPORTED);  // there is no restart to wait for
    return FALSE;
  }
  fs::Resolved from, to;
  if (!ResolveArg(existingName, from)) return FALSE;
  if (!newName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ResolveArg(newName, to)) return FALSE;
  fs::HostInfo src;
  if (!from.exists || !fs::HostInfoOf(from.host, src)) {
    SetLastError(fs::MissingError(from));
    return FALSE;
  }
  constexpr DWORD kAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  if (!fs::SharingAllows(src.device, src.inode, DELETE, kAll)) return FALSE;
  if (!to.parentExists) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::string target = LiteralHostPath(to);
  fs::HostInfo dst;
  bool sameFile = to.exists && fs::HostInfoOf(to.host, dst) && dst.device == src.device && dst.inode == src.inode;
  if (to.exists && !sameFile) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    if (dst.isDirectory || src.isDirectory || dst.readOnly) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (!fs::SharingAllows(dst.device, dst.inode, DELETE, kAll)) return FALSE;
    // The existing entry may differ from the new name in letter case: it goes first.
    if (to.host != target && unlink(to.host.c_str()) != 0) {
      fs::SetErrorFromErrno(errno);
      return FALSE;
    }
  }
  if (rename(from.host.c_str(), target.c_str()) == 0) return TRUE;
  if (errno != EXDEV) {
    fs::SetErrorFromErrno(errno, &to);
    return FALSE;
  }
  if (!(flags & MOVEFILE_COPY_ALLOWED) || src.isDirectory) {
    SetLastError(ERROR_NOT_SAME_DEVICE);
    return FALSE;
  }
  if (!CopyContents(from.dos, to.dos, false)) return FALSE;
  if (unlink(from.host.c_str()) != 0) {
    fs::SetErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI MoveFileA(LPCSTR existingName, LPCSTR newName) {
  return MoveFileExA(existingName, newName, MOVEFILE_COPY_ALLOWED);
}

// The temporary folder is C:\WINDOWS\TEMP\ on the system drive.
WINBASEAPI DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer) {
  SystemDriveRoot();  // makes the folder
  return fs::CopyOut(fs::ApiOut("C:\\WINDOWS\\TEMP\\"), buffer, size);
}

// Names are <path>\<up to 3 characters of the prefix><unique in upper-case hex>.TMP,
// with only the low 16 bits of unique. Unique 0 picks a number from the clock and
// creates the file, trying the next numbers while the name is taken. With no path
// (null or empty) the temporary folder is used.
WINBASEAPI UINT WINAPI GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
  if (!tempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string folder = (path && *path) ? std::string(path) : fs::ApiOut("C:\\WINDOWS\\TEMP\\");
  if (!path || !*path) SystemDriveRoot();
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
  if (folder.size() + pre.size() + 4 + 4 + 1 > MAX_PATH) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  auto nameFor = [&](UINT n) {
    char hex[16];
    snprintf(hex, sizeof(hex), "%X", n);
    return folder + pre + hex + ".TMP";
  };
  unique &= 0xFFFF;
  if (unique) {
    std::string name = nameFor(unique);
    memcpy(tempFileName, name.c_str(), name.size() + 1);
    return unique;
  }
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  UINT start = (UINT)((ts.tv_sec * 1000 + ts.tv_nsec / 1000000) & 0xFFFF);
  if (!start) start = 1;
  UINT n = start;
  do {
    std::string name = nameFor(n);
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      memcpy(tempFileName, name.c_str(), name.size() + 1);
      SetLastError(NO_ERROR);
      return n;
    }
    DWORD err = GetLastError();
    if (err != ERROR_FILE_EXISTS) return 0;
    n = n == 0xFFFF ? 1 : n + 1;
  } while (n != start);
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
