// The 16-bit file functions over the Win32 ones. An HFILE is the file handle's value.
#include <cstring>
#include <string>

#include "fsinternal.h"
#include "win32/errors.h"
#include "win32/file.h"

namespace {

HANDLE HandleOf(HFILE file) { return (HANDLE)(INT_PTR)file; }

DWORD AccessOf(int mode) {
  switch (mode & 3) {
    case OF_WRITE: return GENERIC_WRITE;
    case OF_READWRITE: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
  }
}

DWORD ShareOf(int mode) {
  switch (mode & 0x70) {
    case OF_SHARE_EXCLUSIVE: return 0;
    case OF_SHARE_DENY_WRITE: return FILE_SHARE_READ;
    case OF_SHARE_DENY_READ: return FILE_SHARE_WRITE;
    default: return FILE_SHARE_READ | FILE_SHARE_WRITE;  // compatibility and deny-none
  }
}

HFILE ToHfile(HANDLE h) { return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : (HFILE)(INT_PTR)h; }

}  // namespace

WINBASEAPI HFILE WINAPI _lopen(LPCSTR path, int mode) {
  return ToHfile(
      CreateFileA(path, AccessOf(mode), ShareOf(mode), nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// attribute: 0 normal, 1 read-only, 2 hidden, 4 system.
WINBASEAPI HFILE WINAPI _lcreat(LPCSTR path, int attribute) {
  DWORD attrs = (DWORD)attribute & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  return ToHfile(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             CREATE_ALWAYS, attrs ? attrs : FILE_ATTRIBUTE_NORMAL, nullptr));
}

WINBASEAPI UINT WINAPI _lread(HFILE file, LPVOID buffer, UINT count) { return (UINT)_hread(file, buffer, (LONG)count); }

WINBASEAPI UINT WINAPI _lwrite(HFILE file, LPCSTR buffer, UINT count) {
  return (UINT)_hwrite(file, buffer, (LONG)count);
}

WINBASEAPI LONG WINAPI _hread(HFILE file, LPVOID buffer, LONG count) {
  DWORD got = 0;
  if (count < 0 || !ReadFile(HandleOf(file), buffer, (DWORD)count, &got, nullptr)) return HFILE_ERROR;
  return (LONG)got;
}

// Writing no bytes sets the end of the file at the file pointer, as DOS does.
WINBASEAPI LONG WINAPI _hwrite(HFILE file, LPCSTR buffer, LONG count) {
  if (count == 0) return SetEndOfFile(HandleOf(file)) ? 0 : HFILE_ERROR;
  DWORD put = 0;
  if (count < 0 || !WriteFile(HandleOf(file), buffer, (DWORD)count, &put, nullptr)) return HFILE_ERROR;
  return (LONG)put;
}

WINBASEAPI LONG WINAPI _llseek(HFILE file, LONG offset, int origin) {
  DWORD pos = SetFilePointer(HandleOf(file), offset, nullptr, (DWORD)origin);
  if (pos == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return HFILE_ERROR;
  return (LONG)pos;
}

WINBASEAPI HFILE WINAPI _lclose(HFILE file) { return CloseHandle(HandleOf(file)) ? 0 : HFILE_ERROR; }

// OpenFile: the full name goes into the record (at most 127 characters); a bare name is
// searched for as SearchPathA does unless the file is being created. OF_EXIST and
// OF_DELETE answer 1 on success; OF_PARSE only fills the record. The record keeps the
// file's DOS date and time (Reserved1, Reserved2) for OF_VERIFY.
WINBASEAPI HFILE WINAPI OpenFile(LPCSTR fileName, LPOFSTRUCT info, UINT style) {
  if (!info || (!fileName && !(style & OF_REOPEN))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return HFILE_ERROR;
  }
  info->cBytes = sizeof(OFSTRUCT);
  info->fFixedDisk = 1;
  info->nErrCode = 0;
  std::string name = (style & OF_REOPEN) ? std::string(info->szPathName) : std::string(fileName);
  auto fail = [&]() {
    info->nErrCode = (WORD)GetLastError();
    return HFILE_ERROR;
  };
  char full[MAX_PATH + 1];
  bool bare = name.find_first_of("\\/:") == std::string::npos;
  DWORD n = 0;
  if (bare && !(style & (OF_CREATE | OF_PARSE)))
    n = SearchPathA(nullptr, name.c_str(), nullptr, sizeof(full), full, nullptr);
  if (n == 0 || n >= sizeof(full)) n = GetFullPathNameA(name.c_str(), sizeof(full), full, nullptr);
  if (n == 0 || n >= sizeof(full)) return fail();
  size_t keep = std::min<size_t>(n, OFS_MAXPATHNAME - 1);
  memcpy(info->szPathName, full, keep);
  info->szPathName[keep] = 0;
  if (style & OF_PARSE) return 0;
  if (style & OF_DELETE) return DeleteFileA(full) ? 1 : fail();

  HANDLE h = CreateFileA(full, AccessOf((int)style), ShareOf((int)style), nullptr,
                         (style & OF_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail();
  FILETIME written;
  WORD date = 0, time = 0;
  if (GetFileTime(h, nullptr, nullptr, &written)) FileTimeToDosDateTime(&written, &date, &time);
  if ((style & OF_VERIFY) && (info->Reserved1 != date || info->Reserved2 != time)) {
    CloseHandle(h);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return fail();
  }
  info->Reserved1 = date;
  info->Reserved2 = time;
  if (style & OF_EXIST) {
    CloseHandle(h);
    return 1;
  }
  return (HFILE)(INT_PTR)h;
}
