// The file calls: files opened by the library's name form of their paths, read, sought and
// measured, and given back on closing when their flags ask for it; and the ANSI character of a
// document character.
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "maker/sklk110.h"
#include "win32/file.h"

struct tagWFILE {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string path;  // the ANSI path it was opened by, for giving it back
  DWORD flags = 0;
};

namespace {

// The ANSI path of a name, false when a character has none.
bool AnsiPathOf(const WORD* name, std::string& path) {
  path.clear();
  for (const WORD* c = name; *c; ++c) {
    BYTE b = TpiGetAnsi(*c);
    if (b == 0) return false;
    path += char(b);
  }
  return !path.empty();
}

}  // namespace

SKLK110API LPNWFNAME WINAPI ByteToNWFNAME(LPCSTR path) {
  if (!path) return nullptr;
  size_t n = std::strlen(path);
  auto* name = new (std::nothrow) WORD[n + 1];
  if (!name) return nullptr;
  for (size_t i = 0; i < n; ++i) name[i] = WORD(BYTE(path[i]));
  name[n] = 0;
  return name;
}

SKLK110API void WINAPI wfreeNWFNAME(LPNWFNAME name) { delete[] name; }

SKLK110API HWFILE WINAPI wopen(LPNWFNAME name, WORD mode) {
  std::string path;
  if (!name || (mode & ~WORD(WOPEN_READ | WOPEN_WRITE | WOPEN_SHARED)) || !(mode & (WOPEN_READ | WOPEN_WRITE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!AnsiPathOf(name, path)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  DWORD access = (mode & WOPEN_READ ? GENERIC_READ : 0) | (mode & WOPEN_WRITE ? GENERIC_WRITE : 0);
  DWORD share = mode & WOPEN_SHARED ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ;
  HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  auto* file = new (std::nothrow) tagWFILE;
  if (!file) {
    CloseHandle(h);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  file->handle = h;
  file->path = std::move(path);
  return file;
}

SKLK110API LONG WINAPI wread(HWFILE file, LPVOID buffer, DWORD size) {
  if (!file || (!buffer && size)) return -1;
  // One read answers at most what a LONG counts.
  DWORD got = 0;
  if (!ReadFile(file->handle, buffer, size > 0x7FFFFFFF ? 0x7FFFFFFF : size, &got, nullptr)) return -1;
  return LONG(got);
}

SKLK110API LONGLONG WINAPI wseek(HWFILE file, LONGLONG offset, int origin) {
  if (!file || origin < 0 || origin > 2) return -1;
  LARGE_INTEGER base{}, at{};
  if (origin == 1 && !SetFilePointerEx(file->handle, base, &base, FILE_CURRENT)) return -1;
  if (origin == 2 && !GetFileSizeEx(file->handle, &base)) return -1;
  if (offset > 0 && base.QuadPart > LLONG_MAX - offset) return -1;
  LONGLONG to = base.QuadPart + offset;
  if (to < 0) return -1;
  at.QuadPart = to;
  return SetFilePointerEx(file->handle, at, nullptr, FILE_BEGIN) ? to : -1;
}

SKLK110API LONGLONG WINAPI wtell(HWFILE file) {
  LARGE_INTEGER zero{}, at{};
  if (!file || !SetFilePointerEx(file->handle, zero, &at, FILE_CURRENT)) return -1;
  return at.QuadPart;
}

SKLK110API LONGLONG WINAPI wfsize(HWFILE file) {
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file->handle, &size)) return -1;
  return size.QuadPart;
}

SKLK110API int WINAPI wclose(HWFILE file) {
  if (!file) return -1;
  CloseHandle(file->handle);
  if (file->flags & WFLAG_DELETE_ON_CLOSE) DeleteFileA(file->path.c_str());
  delete file;
  return 0;
}

SKLK110API DWORD WINAPI wflags(HWFILE file) { return file ? file->flags : 0; }

SKLK110API DWORD WINAPI wSetFlags(HWFILE file, DWORD flags) {
  if (!file) return 0;
  DWORD before = file->flags;
  file->flags = flags;
  return before;
}

SKLK110API BYTE WINAPI TpiGetAnsi(WORD character) {
  BYTE set = BYTE(character >> 8), index = BYTE(character);
  return set == 0 && index >= 32 ? index : 0;
}
