// Drive types and volume name limits.
#include "drives.h"

#include <cstring>

namespace {

// Drive types above DRIVE_NO_ROOT_DIR, per letter, for the life of the process.
UINT g_driveTypes[26];

}  // namespace

SRVAPI UINT GetDriveTypeCached(LPCSTR path) {
  if (!path) return 0;
  char letter = path[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return 0;
  UINT& cached = g_driveTypes[letter - 'A'];
  if (cached) return cached;
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  UINT type = GetDriveTypeA(path);
  SetErrorMode(previous);
  if (type > DRIVE_NO_ROOT_DIR) cached = type;
  return type;
}

SRVAPI DWORD GetMaxComponentLength(LPCSTR path) {
  if (!path) return 12;
  char root[MAX_PATH];
  size_t length = strlen(path);
  if (length >= 2 && path[0] == '\\' && path[1] == '\\') {
    // \\server\share\ (only \\server\ when there is no share).
    const char* server = path + 2;
    const char* end = strchr(server, '\\');
    if (end) {
      const char* shareEnd = strchr(end + 1, '\\');
      end = shareEnd ? shareEnd : path + length;
    } else {
      end = path + length;
    }
    size_t n = static_cast<size_t>(end - path);
    if (n + 2 > sizeof root) return 12;
    memcpy(root, path, n);
    root[n++] = '\\';
    root[n] = 0;
  } else {
    size_t n = length < 3 ? length : 3;
    memcpy(root, path, n);
    root[n] = 0;
  }
  DWORD maxComponent = 0;
  if (!GetVolumeInformationA(root, nullptr, 0, nullptr, &maxComponent, nullptr, nullptr, 0)) return 12;
  return maxComponent;
}
