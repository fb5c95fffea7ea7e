// Shared inside the kernel's file functions: name folding, path resolution, directory
// listings with 8.3 names, host file facts and the mapping of host errors.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "win32/types.h"

namespace vrplat {
namespace fs {

// Windows-1252 case folding (to upper case), as the file system compares names.
unsigned char FoldChar(unsigned char c);
std::string Fold(const std::string& ansi);
bool EqualNoCase(const std::string& a, const std::string& b);

// True when a character may not appear in a DOS file name (< > : " | ? * and controls).
bool IsBadNameChar(unsigned char c);

// Makes a DOS path absolute and canonical ("X:\a\b" or "\\server\share\a"). With
// keepTrailing a separator at the end of the input stays. False with the last error set.
bool Canonicalize(const std::string& ansiPath, bool keepTrailing, std::string& full);

// Facts about a host file.
struct HostInfo {
  bool isDirectory = false;
  bool isRegular = false;
  bool isOther = false;   // device, pipe, socket
  bool readOnly = false;  // no write permission bit at all
  uint64_t size = 0;
  uint64_t creation = 0, lastAccess = 0, lastWrite = 0;  // FILETIME values
  uint64_t device = 0, inode = 0;
  uint32_t links = 0;
  uint32_t mode = 0;
};

// What resolving a DOS path found out.
struct Resolved {
  std::string dos;         // canonical full DOS path
  std::string host;        // host path
  std::string hostParent;  // host path of the parent folder (empty for a drive root)
  std::string name;        // last component as given (ANSI); empty for a drive root
  char drive = 0;          // 'C' or 'Z'
  bool isRoot = false;
  bool parentExists = false;  // every component before the last is an existing folder
  bool exists = false;        // the path itself exists
  // The entry's facts when resolving already read them and it is no link (else look).
  bool haveInfo = false;
  HostInfo info;
};

// Resolves an ANSI DOS path; false with the last error when it cannot be mapped.
bool Resolve(const std::string& ansiPath, Resolved& out);

// ERROR_FILE_NOT_FOUND when the parent folder exists, else ERROR_PATH_NOT_FOUND.
DWORD MissingError(const Resolved& r);

// The Windows error for a host errno value.
DWORD ErrorFromErrno(int err);
// Sets the last error from errno (or from MissingError for ENOENT when r is given).
void SetErrorFromErrno(int err, const Resolved* r = nullptr);

// One entry of a host folder with its ANSI name and (for names that are not 8.3) its
// generated short name; names that Windows could not show are left out.
struct DirEntry {
  std::string host;       // host name (UTF-8)
  std::string ansi;       // Windows-1252 name
  std::string shortName;  // empty when the name already is an 8.3 name
};
// Lists a host folder without "." and "..", in host byte order, with short names unless
// they are not wanted.
bool ListDirectory(const std::string& hostDir, std::vector<DirEntry>& entries, bool withShortNames = true);

// The entries of a host folder whose Windows names equal `ansi` without case, in host byte
// order as ListDirectory lists them (a host folder may hold several spellings of one name);
// false when there is none or the folder cannot be read. One pass over the folder, keeping no
// listing: a name that is not there (a file about to be made) costs no list of the folder's
// names.
bool FindNoCase(const std::string& hostDir, const std::string& ansi, std::vector<std::string>& hostNames);

// True when the name is a valid 8.3 name as it stands (any letter case).
bool FitsShortName(const std::string& ansi);

bool HostInfoOf(const std::string& hostPath, HostInfo& info);  // follows links; errno on failure
bool HostInfoOfFd(int fd, HostInfo& info);
bool HostInfoAt(int folder, const std::string& name, HostInfo& info);  // of a name in an open folder
// The facts of the entry itself, a link not followed; errno on failure.
bool EntryInfoOf(const std::string& hostPath, HostInfo& info, bool& isLink);

// The Windows attributes of a host file; hostName is its last component.
DWORD AttributesOf(const HostInfo& info, const std::string& hostName);

// The volume serial number of a drive's host folder device.
DWORD VolumeSerialOf(uint64_t device);

// FILETIME values and host times.
uint64_t FileTimeFromUnix(int64_t seconds, long nanoseconds);
void UnixFromFileTime(uint64_t fileTime, int64_t& seconds, long& nanoseconds);
inline uint64_t FromFILETIME(const FILETIME& ft) { return ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime; }
inline void ToFILETIME(uint64_t v, FILETIME* ft) {
  ft->dwLowDateTime = (DWORD)v;
  ft->dwHighDateTime = (DWORD)(v >> 32);
}

// Names crossing the exported A functions: OEM text after SetFileApisToOEM, else ANSI.
bool FileApisAreOem();
std::string ApiIn(const char* text);
std::string ApiOut(const std::string& ansi);

// Copies a result into a caller's buffer the Windows way: the length without the
// terminating zero when it fits, else the size needed with it (buffer untouched).
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size);

// The current directory (canonical DOS form).
std::string CurrentDirectory();

// Whether every open handle of the file allows a new opening with this access and
// sharing (files.cpp); false sets ERROR_SHARING_VIOLATION.
bool SharingAllows(uint64_t device, uint64_t inode, DWORD access, DWORD share);

}  // namespace fs
}  // namespace vrplat

namespace vrplat {
namespace fs {

// Windows' wildcard rules for a search pattern against one name (without case): "*"
// and "?" as the find functions treat them, "*.*" matching every name, "*." and a
// trailing "." matching names without an extension, "?" matching nothing at a dot or
// at the end of the name.
VRPLATTESTAPI bool WildcardMatches(const std::string& pattern, const std::string& name);

}  // namespace fs
}  // namespace vrplat
