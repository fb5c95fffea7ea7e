// File and path utilities: a thin file layer with fixed access rules and error codes, the
// parts of a file name, known extensions, merging a name into a base directory with the
// system's validity rules, 8.3 and long wildcard matching, and unused file names.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

// Error codes of the file layer (general texts).
#define SRVERR_INTERNAL 33026
#define SRVERR_READ 33042
#define SRVERR_WRITE 33044
#define SRVERR_NOT_FOUND 33049
#define SRVERR_RENAME 33062
#define SRVERR_DELETE 33063
#define SRVERR_ACCESS 33065

// Option bits of FileOpenOption.
#define FOO_WRITE 0x0001
#define FOO_READWRITE 0x0002
#define FOO_DENY_ALL 0x0010
#define FOO_DENY_WRITE 0x0020
#define FOO_PROBE_WRITE 0x0400
#define FOO_CREATE 0x1000
#define FOO_PROBE 0x4000

// Part masks of parsing and merging.
#define PI_DRIVEDIR 1
#define PI_NAME 2
#define PI_EXT 4
#define PI_ALL 7

// A parsed file name.
struct PathInfo {
  char drive[3];
  char directory[MAX_PATH];
  char name[MAX_PATH];
  char extension[MAX_PATH];
};
static_assert(sizeof(PathInfo) == 783 && offsetof(PathInfo, directory) == 3 && offsetof(PathInfo, name) == 263 &&
                  offsetof(PathInfo, extension) == 523,
              "PathInfo layout");

// File layer.
SRVAPI int FileOpenOption(LPCSTR path, UINT options, HANDLE* handle, int ignored);
SRVAPI int FileOpenForRead(LPCSTR path, HANDLE* handle);
SRVAPI int FileOpenForWrite(LPCSTR path, HANDLE* handle);
SRVAPI int FileExistForRead(LPCSTR path, BOOL write);
SRVAPI int FileRename(LPCSTR oldPath, LPCSTR newPath);
SRVAPI int FileDelete(LPCSTR path);
SRVAPI int FileClose(HANDLE handle);
SRVAPI int FileSize(HANDLE handle, DWORD* size);
SRVAPI int FileSeek(HANDLE handle, LONG offset, int origin);
SRVAPI int FileWrite(HANDLE handle, LPCVOID buffer, DWORD count);
SRVAPI int FileRead(HANDLE handle, LPVOID buffer, LONG* count);

// Name parts.
SRVAPI int GetDrive(LPCSTR path);
SRVAPI LPSTR GetPathX(LPCSTR path);
SRVAPI LPSTR GetFileName(LPCSTR path);
SRVAPI LPSTR GetExtension(LPCSTR path);
SRVAPI LPSTR GetExtensionDot(LPCSTR path);
SRVAPI LPSTR RemoveExtension(LPSTR path);
SRVAPI LPSTR GetSQLExtensionDot(LPCSTR path);
SRVAPI int IsFileNameChar(int character);
SRVAPI int IsPathChar(int character);
SRVAPI int IsGoodDrive(int drive);
SRVAPI void GetComponents(LPCSTR path, LPSTR drive, LPSTR directory, LPSTR name, LPSTR extension);
SRVAPI void GetPathInfoFromString(LPCSTR path, PathInfo* info, int mask);
SRVAPI void GetPathInfoFromSystem(PathInfo* info);
SRVAPI int WildcardsInPathInfo(const PathInfo* info);
SRVAPI int HasWildcardChars(LPCSTR text);
SRVAPI int IsAbsPath(LPCSTR text);

// Merging and validation; the owner window, when given, receives the error messages.
SRVAPI int ValidateFileName(HWND owner, LPCSTR name, LPSTR output);
SRVAPI int ValidateDirectory(HWND owner, LPCSTR directory, LPSTR output);
SRVAPI int MergePaths(LPCSTR basePath, LPCSTR path, LPSTR output);

// Wildcards: 1 match, 0 none.
SRVAPI int WildcardMatch(LPCSTR fileName, LPCSTR pattern);
SRVAPI int WildcardMatchLong(LPCSTR fileName, LPCSTR pattern);

// Unused file names.
SRVAPI LPSTR UniquePath(LPCSTR directory);
SRVAPI void FreeUniquePath(void);
SRVAPI LPSTR UniqueFilename(LPCSTR prefix, LPCSTR extension, BOOL nameOnly);

// File-system change notification: libraries tell each other that files have changed
// (code 1 with the kind and name after creating or saving a file, 0 after other changes).
typedef void(WINAPI* FileSystemNotifyProc)(HWND window, WORD code, WORD fileObject, LPCSTR name, LONG_PTR user);
struct FileSystemNotifyRegistration {
  FileSystemNotifyProc callback;
  LONG_PTR user;
};
static_assert(sizeof(FileSystemNotifyRegistration) == 16, "registration layout");
SRVAPI int FileSystemNotifyRegister(HWND ignored, FileSystemNotifyProc callback, LONG_PTR user);
SRVAPI int FileSystemNotifyUnRegister(HWND ignored, FileSystemNotifyProc callback, LONG_PTR user);
SRVAPI void FileSystemNotifyChange(HWND window, WORD code, WORD fileObject, LPCSTR name);
