// DOS-style file and disk functions over the system's file API.
#include "coresvc/dosfile.h"

#include <cstring>

namespace {

// The older callers pass ANSI names; every entry point makes sure the file functions agree.
void UseAnsiFileApis() {
  if (!AreFileApisANSI()) SetFileApisToANSI();
}

constexpr DWORD kSpecialAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;

// An entry with special attributes is wanted only when the filter names one of them.
bool Accept(DosFindRecord* record) {
  DWORD special = record->findData.dwFileAttributes & kSpecialAttributes;
  if (special && !(special & record->attributeFilter)) return false;
  record->attributes = record->findData.dwFileAttributes;
  record->lastWrite = record->findData.ftLastWriteTime;
  record->size = record->findData.nFileSizeLow;
  memcpy(record->name, record->findData.cFileName, sizeof record->name);
  record->name[MAX_PATH - 1] = 0;
  return true;
}

// Walks on from the entry in the find data until one is accepted; closes the search at the end.
int WalkToAccepted(DosFindRecord* record) {
  for (;;) {
    if (Accept(record)) return 1;
    if (!FindNextFileA(record->handle, &record->findData)) break;
  }
  FindClose(record->handle);
  record->handle = nullptr;
  return 0;
}

bool DiskSpace(int drive, ULONGLONG* freeBytes, ULONGLONG* totalBytes) {
  UseAnsiFileApis();
  if (drive < 0 || drive > 25) return false;
  char root[4] = {static_cast<char>('A' + drive), ':', '\\', 0};
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) return false;
  ULONGLONG cluster = static_cast<ULONGLONG>(sectorsPerCluster) * bytesPerSector;
  *freeBytes = cluster * freeClusters;
  *totalBytes = cluster * totalClusters;
  return true;
}

LONG Kilobytes(ULONGLONG bytes) {
  ULONGLONG k = bytes / 1024;
  return k > 0x7FFFFFFFULL ? 0x7FFFFFFF : static_cast<LONG>(k);
}

}  // namespace

SRVAPI int DosFindFirst(LPCSTR pattern, WORD attributeFilter, DosFindRecord* record) {
  UseAnsiFileApis();
  if (!record) return 0;
  record->attributeFilter = attributeFilter;
  record->handle = nullptr;
  if (!pattern) return 0;
  HANDLE handle = FindFirstFileA(pattern, &record->findData);
  if (handle == INVALID_HANDLE_VALUE || !handle) return 0;
  record->handle = handle;
  return WalkToAccepted(record);
}

SRVAPI int DosFindNext(DosFindRecord* record) {
  UseAnsiFileApis();
  if (!record || !record->handle) return 0;
  if (!FindNextFileA(record->handle, &record->findData)) {
    FindClose(record->handle);
    record->handle = nullptr;
    return 0;
  }
  return WalkToAccepted(record);
}

SRVAPI DosFindRecord* DosFindClose(DosFindRecord* record) {
  UseAnsiFileApis();
  if (record && record->handle) {
    FindClose(record->handle);
    record->handle = nullptr;
  }
  return record;
}

SRVAPI int DosSetFDate(LPCSTR path, const WORD* dateTime) {
  UseAnsiFileApis();
  if (!path || !dateTime) return 0;
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  FILETIME time{};
  // The DOS date and time are stored as they stand, without a time-zone conversion.
  if (DosDateTimeToFileTime(dateTime[0], dateTime[1], &time)) SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
  return 1;
}

SRVAPI LONG DiskFreeK(int drive) {
  ULONGLONG freeBytes, totalBytes;
  return DiskSpace(drive, &freeBytes, &totalBytes) ? Kilobytes(freeBytes) : -1;
}

SRVAPI LONG DiskMaxK(int drive) {
  ULONGLONG freeBytes, totalBytes;
  return DiskSpace(drive, &freeBytes, &totalBytes) ? Kilobytes(totalBytes) : -1;
}

// The byte forms are 64-bit so that disks beyond 4 GB report their real size.
SRVAPI LONGLONG DiskFree(int drive) {
  ULONGLONG freeBytes, totalBytes;
  return DiskSpace(drive, &freeBytes, &totalBytes) ? static_cast<LONGLONG>(freeBytes) : -1;
}

SRVAPI LONGLONG DiskMax(int drive) {
  ULONGLONG freeBytes, totalBytes;
  return DiskSpace(drive, &freeBytes, &totalBytes) ? static_cast<LONGLONG>(totalBytes) : -1;
}

SRVAPI int FileExists(LPCSTR path) {
  UseAnsiFileApis();
  if (!path) return 0;
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return 1;
  if (strlen(path) >= MAX_PATH) return 0;
  // Names written by the engine may be in the OEM code page: try once more that way.
  // Not built: the engine's own ANSI-to-OEM conversion; the code-page one stands in.
  char oem[MAX_PATH];
  CharToOemA(path, oem);
  SetFileApisToOEM();
  DWORD attributes = GetFileAttributesA(oem);
  SetFileApisToANSI();
  return attributes != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

SRVAPI int DirExistsOEM(LPCSTR path) {
  UseAnsiFileApis();
  if (!path) return 0;
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

SRVAPI int DirExists(LPCSTR path) { return DirExistsOEM(path); }

SRVAPI int GetCurrDir(int /*ignored*/, LPSTR buffer) {
  UseAnsiFileApis();
  if (!buffer) return 0;
  DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
  if (length >= MAX_PATH) {
    buffer[0] = 0;
    return 0;
  }
  return static_cast<int>(length);
}

SRVAPI int GetCurrDrive(void) {
  UseAnsiFileApis();
  char directory[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(MAX_PATH, directory);
  if (length >= 2 && length < MAX_PATH && directory[1] == ':') {
    char letter = directory[0];
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  }
  return 2;  // drive C when the current directory has no drive letter
}

SRVAPI int MakeDir(LPCSTR path) {
  UseAnsiFileApis();
  return path && CreateDirectoryA(path, nullptr) ? 1 : 0;
}

SRVAPI int srvCopyFile(LPCSTR destination, LPCSTR source) {
  UseAnsiFileApis();
  return destination && source && CopyFileA(source, destination, FALSE) ? 1 : 0;
}

SRVAPI BOOL DrawBmp(HDC dc, HBITMAP bitmap, const DrawBmpRect* rect) {
  if (!dc || !bitmap || !rect) return FALSE;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return FALSE;
  HGDIOBJ old = SelectObject(memory, bitmap);
  BOOL ok = old != nullptr && BitBlt(dc, rect->left, rect->top, rect->width, rect->height, memory, 0, 0, SRCCOPY);
  if (old) SelectObject(memory, old);
  DeleteDC(memory);
  return ok;
}
