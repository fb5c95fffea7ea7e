// DOS-style file and disk functions: attribute-filtered searches, DOS file dates, disk
// space, existence tests, the current directory and drive, directories and copies.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

// The caller's search record.
struct DosFindRecord {
  HANDLE handle;  // null when no search is open
  WIN32_FIND_DATAA findData;
  DWORD attributeFilter;  // of which hidden, system and directory count
  DWORD attributes;
  FILETIME lastWrite;
  DWORD size;  // low 32 bits
  char name[MAX_PATH];
};
static_assert(offsetof(DosFindRecord, findData) == 8 && offsetof(DosFindRecord, attributeFilter) == 328 &&
                  offsetof(DosFindRecord, attributes) == 332 && offsetof(DosFindRecord, lastWrite) == 336 &&
                  offsetof(DosFindRecord, size) == 344 && offsetof(DosFindRecord, name) == 348 &&
                  sizeof(DosFindRecord) == 608,
              "DosFindRecord layout");

SRVAPI int DosFindFirst(LPCSTR pattern, WORD attributeFilter, DosFindRecord* record);
SRVAPI int DosFindNext(DosFindRecord* record);
SRVAPI DosFindRecord* DosFindClose(DosFindRecord* record);
// dateTime: the DOS date, then the DOS time.
SRVAPI int DosSetFDate(LPCSTR path, const WORD* dateTime);
// Disk space of drive number (0 = A); -1 when the drive cannot be queried.
SRVAPI LONG DiskFreeK(int drive);
SRVAPI LONG DiskMaxK(int drive);
SRVAPI LONGLONG DiskFree(int drive);
SRVAPI LONGLONG DiskMax(int drive);
SRVAPI int FileExists(LPCSTR path);
SRVAPI int DirExists(LPCSTR path);
SRVAPI int DirExistsOEM(LPCSTR path);
SRVAPI int GetCurrDir(int ignored, LPSTR buffer);
// The drive number (0 = A) of the current directory.
SRVAPI int GetCurrDrive(void);
SRVAPI int MakeDir(LPCSTR path);
SRVAPI int srvCopyFile(LPCSTR destination, LPCSTR source);

// Copies the bitmap's top-left width x height pixels to the device context at (left, top).
struct DrawBmpRect {
  LONG left, top, width, height;
};
SRVAPI BOOL DrawBmp(HDC dc, HBITMAP bitmap, const DrawBmpRect* rect);
