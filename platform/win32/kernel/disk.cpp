// Drives and volumes: C: (the system drive) and Z: (the host root) are the only drives,
// both fixed disks. Space comes from the host file system of the drive's folder.
// Unmapped drive letters give DRIVE_NO_ROOT_DIR and ERROR_INVALID_DRIVE.
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64
#include <sys/statvfs.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "fsinternal.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "vrplat/hostpath.h"

using namespace vrplat;

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; }
bool IsMapped(char drive) { return drive == 'C' || drive == 'Z'; }

// The drive letter of a root ("X:", "X:\" or null for the current drive); 0 when the
// text is no root.
char RootDrive(const std::string* root) {
  if (!root) return fs::CurrentDirectory()[0];
  const std::string& r = *root;
  if (r.size() < 2 || r.size() > 3 || !IsLetter(r[0]) || r[1] != ':') return 0;
  if (r.size() == 3 && r[2] != '\\' && r[2] != '/') return 0;
  return Upper(r[0]);
}

// The host folder for a disk query: a drive root or (as later Windows versions allow)
// any existing folder on a drive.
bool QueryFolder(LPCSTR path, std::string& host) {
  std::string text = path ? fs::ApiIn(path) : std::string();
  char drive = RootDrive(path ? &text : nullptr);
  if (drive) {
    if (!IsMapped(drive)) {
      SetLastError(ERROR_INVALID_DRIVE);
      return false;
    }
    host = drive == 'C' ? SystemDriveRoot() : std::string("/");
    return true;
  }
  if (text.size() >= 2 && text[1] == ':' && IsLetter(text[0]) && !IsMapped(Upper(text[0]))) {
    SetLastError(ERROR_INVALID_DRIVE);
    return false;
  }
  fs::Resolved r;
  if (!fs::Resolve(text, r)) return false;
  fs::HostInfo info;
  if (!fs::HostInfoOf(r.host, info) || !info.isDirectory) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  host = r.host;
  return true;
}

bool Space(LPCSTR path, struct statvfs& st) {
  std::string host;
  if (!QueryFolder(path, host)) return false;
  if (statvfs(host.c_str(), &st) != 0) {
    fs::SetErrorFromErrno(errno);
    return false;
  }
  return true;
}

std::atomic<UINT> errorMode{0};

}  // namespace

// Old callers get the classic geometry of 512-byte sectors, and sizes capped so that the
// product of the four values stays below 2 GB, as Windows documents for this call; the
// Ex form gives the real 64-bit sizes.
WINBASEAPI BOOL WINAPI GetDiskFreeSpaceA(LPCSTR rootPath, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                                         LPDWORD freeClusters, LPDWORD totalClusters) {
  struct statvfs st;
  if (!Space(rootPath, st)) return FALSE;
  uint64_t block = st.f_frsize ? st.f_frsize : st.f_bsize;
  uint64_t cluster = block < 512 ? 512 : (block / 512) * 512;
  uint64_t total = (uint64_t)st.f_blocks * block / cluster;
  uint64_t avail = (uint64_t)st.f_bavail * block / cluster;
  const uint64_t cap = 0x7FFFFFFFULL / cluster;
  if (total > cap) total = cap;
  if (avail > total) avail = total;
  if (sectorsPerCluster) *sectorsPerCluster = (DWORD)(cluster / 512);
  if (bytesPerSector) *bytesPerSector = 512;
  if (freeClusters) *freeClusters = (DWORD)avail;
  if (totalClusters) *totalClusters = (DWORD)total;
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER totalBytes,
                                           PULARGE_INTEGER totalFreeBytes) {
  struct statvfs st;
  if (!Space(directory, st)) return FALSE;
  uint64_t block = st.f_frsize ? st.f_frsize : st.f_bsize;
  if (freeToCaller) freeToCaller->QuadPart = (ULONGLONG)st.f_bavail * block;
  if (totalBytes) totalBytes->QuadPart = (ULONGLONG)st.f_blocks * block;
  if (totalFreeBytes) totalFreeBytes->QuadPart = (ULONGLONG)st.f_bfree * block;
  return TRUE;
}

WINBASEAPI UINT WINAPI GetDriveTypeA(LPCSTR rootPath) {
  std::string text = rootPath ? fs::ApiIn(rootPath) : std::string();
  char drive = RootDrive(rootPath ? &text : nullptr);
  if (drive) return IsMapped(drive) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
  // A drive with more than its root is no root directory; anything else is no root.
  if (text.size() > 3 && IsLetter(text[0]) && text[1] == ':') return DRIVE_NO_ROOT_DIR;
  return DRIVE_UNKNOWN;
}

WINBASEAPI DWORD WINAPI GetLogicalDrives(void) { return (1UL << ('C' - 'A')) | (1UL << ('Z' - 'A')); }

WINBASEAPI DWORD WINAPI GetLogicalDriveStringsA(DWORD size, LPSTR buffer) {
  static const char kDrives[] = "C:\\\0Z:\\\0";  // and the closing zero of the literal
  const DWORD length = sizeof(kDrives) - 1;      // without the list's final zero
  if (!buffer || size < length + 1) return length + 1;
  memcpy(buffer, kDrives, length + 1);
  return length;
}

WINBASEAPI BOOL WINAPI GetVolumeInformationA(LPCSTR rootPath, LPSTR volumeName, DWORD volumeNameSize,
                                             LPDWORD serialNumber, LPDWORD maxComponentLength, LPDWORD fileSystemFlags,
                                             LPSTR fileSystemName, DWORD fileSystemNameSize) {
  std::string text = rootPath ? fs::ApiIn(rootPath) : std::string();
  char drive = RootDrive(rootPath ? &text : nullptr);
  if (!drive) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (!IsMapped(drive)) {
    SetLastError(ERROR_INVALID_DRIVE);
    return FALSE;
  }
  const std::string name = drive == 'C' ? "VANDREL" : "HOST";
  const std::string fsName = "NTFS";
  if ((volumeName && volumeNameSize < name.size() + 1) || (fileSystemName && fileSystemNameSize < fsName.size() + 1)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  fs::HostInfo info;
  fs::HostInfoOf(drive == 'C' ? SystemDriveRoot() : std::string("/"), info);
  if (volumeName) memcpy(volumeName, name.c_str(), name.size() + 1);
  if (fileSystemName) memcpy(fileSystemName, fsName.c_str(), fsName.size() + 1);
  if (serialNumber) *serialNumber = fs::VolumeSerialOf(info.device);
  if (maxComponentLength) *maxComponentLength = 255;
  // Names keep their case but are compared without it, as the mapping does.
  if (fileSystemFlags) *fileSystemFlags = FS_CASE_IS_PRESERVED | FS_UNICODE_STORED_ON_DISK;
  return TRUE;
}

WINBASEAPI UINT WINAPI SetErrorMode(UINT mode) { return errorMode.exchange(mode); }
WINBASEAPI UINT WINAPI GetErrorMode(void) { return errorMode.load(); }
