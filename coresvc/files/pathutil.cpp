// File and path utilities.
#include "coresvc/pathutil.h"

#include <cstdio>
#include <cstring>

#include "coresvc/dosfile.h"
#include "drives.h"
#include "coresvc/startup.h"
#include "coresvc/strutil.h"

namespace {

constexpr UINT kDriveMissing = 25200;
constexpr UINT kPathMissing = 25201;
constexpr UINT kNameTooLong = 25204;
constexpr UINT kNameInvalid = 25205;

void UseAnsiFileApis() {
  if (!AreFileApisANSI()) SetFileApisToANSI();
}

// The file layer answers its codes; callers report them through the error stack.
int Fail(int code) { return code; }

const char* const kBuiltInExtensions[] = {
    "ft",  "fp",  "ftl", "rtl", "stl", "ltl", "mtl", "vnt", "txt", "csv", "sch", "rtf", "mb",  "dbt", "mdx",
    "ndx", "tv",  "tvs", "tvf", "wb1", "wb2", "wb3", "wt1", "wkt", "wk1", "wks", "xls", "xlw", "val", "fam",
    "cfg", "net", "ini", "dm",  "bmp", "pcx", "tif", "jpg", "gif", "eps", "ocx", "exe", "com", "bat", "dll",
    "sql", "qbe", "fsl", "fdl", "rsl", "rdl", "ssl", "sdl", "lsl", "ldl", "db",  "dbf", "hlp", "htt", "tkw"};
static_assert(sizeof kBuiltInExtensions / sizeof kBuiltInExtensions[0] == 60, "60 built-in extensions");

char Upper(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
  return c;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (Upper(c) >= 'A' && Upper(c) <= 'F'); }

// The extension text after its dot.
bool IsKnownExtension(const char* extension) {
  if (!*extension) return false;
  for (const char* known : kBuiltInExtensions)
    if (!lstrcmpiA(known, extension)) return true;
  if (strlen(extension) == 3) {
    char first = Upper(extension[0]), second = Upper(extension[1]);
    if ((first == 'X' || first == 'Y') && ((second >= '0' && second <= '9') || (second >= 'A' && second <= 'V')) &&
        IsHex(extension[2]))
      return true;
  }
  if (strlen(extension) + 2 > MAX_PATH) return false;
  char key[MAX_PATH] = ".";
  strcat(key, extension);
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &handle) == ERROR_SUCCESS) {
    RegCloseKey(handle);
    return true;
  }
  return false;
}

// The start of the last component (after the last backslash).
const char* LastComponent(const char* path) {
  const char* slash = strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

const char* kFileNameChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_^$~!#%&-{}()@'`*?";

bool FileNameChar(char c) { return (static_cast<unsigned char>(c) & 0x80) || (c && strchr(kFileNameChars, c)); }
bool LongNameChar(char c) { return FileNameChar(c) || (c && strchr("+,;=[]. ", c)); }

// Directories last used on each drive.
char g_remembered[26][MAX_PATH];

const char* Remembered(char driveLetter) {
  int index = Upper(driveLetter) - 'A';
  if (index < 0 || index > 25 || !g_remembered[index][0]) return "\\";
  return g_remembered[index];
}

void Remember(const char* drive, const char* directory) {
  if (!drive[0]) return;
  int index = Upper(drive[0]) - 'A';
  if (index >= 0 && index <= 25) strncpyz(g_remembered[index], directory, MAX_PATH);
}

// Resolves "\..\" (dropping the component before it) and "\.\" in place.
void Normalise(char* directory) {
  for (;;) {
    char* dot = strstr(directory, "\\.\\");
    if (!dot) break;
    memmove(dot, dot + 2, strlen(dot + 2) + 1);
  }
  for (;;) {
    char* up = strstr(directory, "\\..\\");
    if (!up) break;
    char* start = up;
    // Back to the start of the component before; a UNC or drive root is not left.
    while (start > directory && start[-1] != '\\') --start;
    if (start == directory)
      start = up;  // nothing above the root
    else
      --start;
    memmove(start, up + 3, strlen(up + 3) + 1);
    if (!directory[0]) strcpy(directory, "\\");
  }
}

enum class PathCheck { Valid, BadDrive, TooLong, Invalid };

PathCheck CheckJoinedPath(const char* path) {
  int m = static_cast<int>(GetMaxComponentLength(path)) - 3;
  bool shortNames = m <= 12;
  enum { Drive, Colon, Name, Extension } state = Drive;
  if (path[0] == '\\' && path[1] == '\\') state = Name;
  int allowed = m;
  bool componentStart = true;
  bool quoted = false;
  for (int i = 0; path[i]; ++i) {
    if (i >= MAX_PATH) return PathCheck::TooLong;
    char c = path[i];
    switch (state) {
      case Drive:
        if (!((Upper(c) >= 'A' && Upper(c) <= 'Z') && IsGoodDrive(c))) return PathCheck::BadDrive;
        state = Colon;
        break;
      case Colon:
        if (c != ':') return PathCheck::BadDrive;
        state = Name;
        break;
      case Name:
        if (c == '"') {
          quoted = !quoted;
          break;
        }
        if (c == '\\') {
          allowed = m;
          componentStart = true;
          break;
        }
        if (c == '.' && shortNames) {
          if (componentStart) return PathCheck::Invalid;
          state = Extension;
          allowed = 3;
          break;
        }
        if (!(m < 13 ? FileNameChar(c) : LongNameChar(c)) || allowed <= 0) return PathCheck::Invalid;
        --allowed;
        componentStart = false;
        break;
      case Extension:
        if (c == '\\') {
          state = Name;
          allowed = m;
          componentStart = true;
          break;
        }
        if (c == '.' || !FileNameChar(c) || allowed <= 0) return PathCheck::Invalid;
        --allowed;
        break;
    }
  }
  return PathCheck::Valid;
}

void ShowMessage(HWND owner, UINT id, const char* first, const char* second) {
  if (!owner) return;
  char format[512];
  strncpyz(format, GetRCString(nullptr, id), sizeof format);
  char text[1200];
  snprintf(text, sizeof text, format, first, second ? second : "");
  char caption[257] = "";
  GetWindowTextA(owner, caption, 256);
  MessageBoxA(owner, text, caption, MB_OK);
}

void JoinPath(const PathInfo& info, char* out, size_t size) {
  bool unc = info.directory[0] == '\\' && info.directory[1] == '\\';
  snprintf(out, size, "%s%s%s%s", unc ? "" : info.drive, info.directory, info.name, info.extension);
}

// Merges the parsed name into the base; 1 and the base updated when the result is valid.
int MergePathInfo(PathInfo* base, const PathInfo& name, int mask, HWND owner, char* joined) {
  PathInfo work = *base;
  joined[0] = 0;
  if (mask & PI_DRIVEDIR) {
    if (name.drive[0] && Upper(name.drive[0]) != Upper(work.drive[0])) {
      if (!IsGoodDrive(name.drive[0])) {
        ShowMessage(owner, kDriveMissing, name.drive, nullptr);
        return 0;
      }
      Remember(work.drive, work.directory);
      strcpy(work.drive, name.drive);
      strncpyz(work.directory, Remembered(name.drive[0]), MAX_PATH);
    }
    if (name.directory[0] == '\\') {
      strcpy(work.directory, name.directory);
    } else if (name.directory[0]) {
      size_t used = strlen(work.directory);
      strncpyz(work.directory + used, name.directory, static_cast<int>(MAX_PATH - used));
    }
    work.directory[MAX_PATH - 1] = 0;
    Normalise(work.directory);
    bool unc = work.directory[0] == '\\' && work.directory[1] == '\\';
    if (strcmp(work.directory, "\\") != 0) {
      char probe[MAX_PATH + 3];
      snprintf(probe, sizeof probe, "%s%s", unc ? "" : work.drive, work.directory);
      size_t length = strlen(probe);
      if (length && probe[length - 1] == '\\') probe[length - 1] = 0;
      if (!DirExists(probe)) {
        ShowMessage(owner, kPathMissing, work.drive, work.directory);
        return 0;
      }
    }
    bool hasPart = name.name[0] || name.extension[0];
    bool wild = HasWildcardChars(name.name) || HasWildcardChars(name.extension);
    if (hasPart && !wild && strlen(work.directory) + strlen(name.name) + strlen(name.extension) + 4 <= MAX_PATH) {
      char candidate[3 * MAX_PATH + 2];
      snprintf(candidate, sizeof candidate, "%s%s%s\\", work.directory, name.name, name.extension);
      Normalise(candidate);
      char probe[3 * MAX_PATH + 6];
      snprintf(probe, sizeof probe, "%s%s", unc ? "" : work.drive, candidate);
      probe[strlen(probe) - 1] = 0;
      if (strlen(candidate) < MAX_PATH && DirExists(probe)) {
        // The name named a directory.
        strcpy(work.directory, candidate);
        mask &= ~(PI_NAME | PI_EXT);
        work.name[0] = work.extension[0] = 0;
      }
    }
  }
  if (mask & PI_NAME) strcpy(work.name, name.name);
  if (mask & PI_EXT) strcpy(work.extension, name.extension);
  char path[4 * MAX_PATH];
  JoinPath(work, path, sizeof path);
  strncpyz(joined, path, MAX_PATH * 2);
  switch (CheckJoinedPath(path)) {
    case PathCheck::Valid: *base = work; return 1;
    case PathCheck::BadDrive: return 0;
    case PathCheck::TooLong: ShowMessage(owner, kNameTooLong, path, nullptr); return 0;
    case PathCheck::Invalid: ShowMessage(owner, kNameInvalid, path, nullptr); return 0;
  }
  return 0;
}

// The unique-path table: task key and directory.
struct UniqueEntry {
  WORD task;
  char directory[MAX_PATH];
};
UniqueEntry g_unique[10];
int g_uniqueCount;
constexpr WORD kTaskKey = 1;  // one task for the whole process
char g_emptyText[1];

UniqueEntry* FindUnique() {
  for (int i = 0; i < g_uniqueCount; ++i)
    if (g_unique[i].task == kTaskKey) return &g_unique[i];
  return nullptr;
}

}  // namespace

// ---- File layer ----

SRVAPI int FileOpenOption(LPCSTR path, UINT options, HANDLE* handle, int /*ignored*/) {
  UseAnsiFileApis();
  if (handle) *handle = INVALID_HANDLE_VALUE;
  if (!path) return Fail(SRVERR_INTERNAL);
  if (options & FOO_PROBE) {
    DWORD access = GENERIC_READ | ((options & FOO_PROBE_WRITE) ? GENERIC_WRITE : 0);
    HANDLE probe = CreateFileA(path, access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return Fail(SRVERR_INTERNAL);
    CloseHandle(probe);
    return 0;
  }
  DWORD access = (options & (FOO_WRITE | FOO_READWRITE)) ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if (options & FOO_CREATE) {
    access |= GENERIC_WRITE;
    disposition = CREATE_ALWAYS;
  }
  DWORD share = (options & (FOO_DENY_ALL | FOO_DENY_WRITE)) ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE file = CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(SRVERR_INTERNAL);
  if (handle)
    *handle = file;
  else
    CloseHandle(file);
  return 0;
}

SRVAPI int FileOpenForRead(LPCSTR path, HANDLE* handle) { return FileOpenOption(path, 0, handle, 0); }

SRVAPI int FileOpenForWrite(LPCSTR path, HANDLE* handle) {
  return FileOpenOption(path, FOO_CREATE | FOO_WRITE, handle, 0);
}

SRVAPI int FileExistForRead(LPCSTR path, BOOL write) {
  return FileOpenOption(path, FOO_PROBE | (write ? FOO_PROBE_WRITE : 0), nullptr, 0) == 0 ? 1 : 0;
}

SRVAPI int FileRename(LPCSTR oldPath, LPCSTR newPath) {
  UseAnsiFileApis();
  return oldPath && newPath && MoveFileA(oldPath, newPath) ? 0 : Fail(SRVERR_RENAME);
}

SRVAPI int FileDelete(LPCSTR path) {
  UseAnsiFileApis();
  if (!path) return Fail(SRVERR_NOT_FOUND);
  const DWORD access = GENERIC_READ | GENERIC_WRITE, share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE file = CreateFileA(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(SRVERR_NOT_FOUND);
  CloseHandle(file);
  file = CreateFileA(path, access, share, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(SRVERR_DELETE);
  CloseHandle(file);
  return 0;
}

SRVAPI int FileClose(HANDLE handle) {
  if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  return 0;
}

SRVAPI int FileSize(HANDLE handle, DWORD* size) {
  DWORD value = GetFileSize(handle, nullptr);
  if (value == INVALID_FILE_SIZE) return Fail(SRVERR_ACCESS);
  if (size) *size = value;
  return 0;
}

SRVAPI int FileSeek(HANDLE handle, LONG offset, int origin) {
  if (origin < FILE_BEGIN || origin > FILE_END) return Fail(SRVERR_ACCESS);
  SetLastError(0);
  DWORD position = SetFilePointer(handle, offset, nullptr, static_cast<DWORD>(origin));
  if (position == INVALID_SET_FILE_POINTER && GetLastError() != 0) return Fail(SRVERR_ACCESS);
  return 0;
}

SRVAPI int FileWrite(HANDLE handle, LPCVOID buffer, DWORD count) {
  DWORD written = 0;
  if (!WriteFile(handle, buffer, count, &written, nullptr) || written != count) return Fail(SRVERR_WRITE);
  return 0;
}

SRVAPI int FileRead(HANDLE handle, LPVOID buffer, LONG* count) {
  if (!count) return Fail(SRVERR_READ);
  DWORD read = 0;
  if (*count < 0 || !ReadFile(handle, buffer, static_cast<DWORD>(*count), &read, nullptr)) {
    *count = -static_cast<LONG>(GetLastError());
    return Fail(SRVERR_READ);
  }
  *count = static_cast<LONG>(read);
  return 0;
}

// ---- Name parts ----

SRVAPI int GetDrive(LPCSTR path) {
  if (!path || !path[0] || path[1] != ':') return -65;
  return Upper(path[0]) - 'A';
}

SRVAPI LPSTR GetPathX(LPCSTR path) {
  if (!path) return g_emptyText;
  const char* colon = strchr(path, ':');
  return const_cast<LPSTR>(colon ? colon + 1 : path);
}

SRVAPI LPSTR GetFileName(LPCSTR path) {
  if (!path) return g_emptyText;
  const char* slash = strrchr(path, '\\');
  if (slash) return const_cast<LPSTR>(slash + 1);
  const char* colon = strrchr(path, ':');
  return const_cast<LPSTR>(colon ? colon + 1 : path);
}

SRVAPI LPSTR GetExtension(LPCSTR path) {
  if (!path) return g_emptyText;
  size_t length = strlen(path);
  const char* end = path + length;
  const char* dot = strrchr(LastComponent(path), '.');
  if (dot && dot >= end - 4 && IsKnownExtension(dot + 1)) return const_cast<LPSTR>(dot + 1);
  return const_cast<LPSTR>(end);
}

SRVAPI LPSTR GetExtensionDot(LPCSTR path) {
  if (!path) return g_emptyText;
  const char* dot = strrchr(LastComponent(path), '.');
  if (dot && IsKnownExtension(dot + 1)) return const_cast<LPSTR>(dot);
  return const_cast<LPSTR>(path + strlen(path));
}

SRVAPI LPSTR RemoveExtension(LPSTR path) {
  if (!path) return nullptr;
  LPSTR dot = GetExtensionDot(path);
  *dot = 0;
  return dot;
}

SRVAPI LPSTR GetSQLExtensionDot(LPCSTR path) {
  if (!path) return g_emptyText;
  const char* dot = strrchr(LastComponent(path), '.');
  return const_cast<LPSTR>(dot ? dot : path + strlen(path));
}

SRVAPI int IsFileNameChar(int character) { return FileNameChar(static_cast<char>(character)) ? 1 : 0; }

SRVAPI int IsPathChar(int character) {
  char c = static_cast<char>(character);
  return FileNameChar(c) || c == '\\' || c == '.' || c == ':' ? 1 : 0;
}

SRVAPI int IsGoodDrive(int drive) {
  char letter;
  if (drive >= 0 && drive <= 25)
    letter = static_cast<char>('A' + drive);
  else if (drive >= 'a' && drive <= 'z')
    letter = static_cast<char>(drive - 'a' + 'A');
  else if (drive >= 'A' && drive <= 'Z')
    letter = static_cast<char>(drive);
  else
    return 1;
  char root[4] = {letter, ':', '\\', 0};
  return GetDriveTypeCached(root) != DRIVE_NO_ROOT_DIR ? 1 : 0;
}

SRVAPI void GetPathInfoFromString(LPCSTR path, PathInfo* info, int mask) {
  if (!info) return;
  if (!path) path = "";
  const char* rest = path;
  char drive[3] = "";
  if (path[0] && path[1] == ':') {
    drive[0] = Upper(path[0]);
    drive[1] = ':';
    drive[2] = 0;
    rest = path + 2;
  }
  char directory[MAX_PATH] = "";
  const char* last = LastComponent(rest);
  strncpyz(directory, rest, static_cast<int>(last - rest + 1 < MAX_PATH ? last - rest + 1 : MAX_PATH));
  if (GetMaxComponentLength(path) <= 12) {
    // On 8.3 volumes a final "." or ".." names a directory.
    int dots = 0;
    if (!strcmp(last, "."))
      dots = 1;
    else if (!strncmp(last, "..", 2))
      dots = 2;
    if (dots && static_cast<int>(strlen(directory)) <= MAX_PATH - 3 - dots) {
      strncat(directory, last, dots);
      strcat(directory, "\\");
      last += dots;
    }
  }
  const char* dot = GetExtensionDot(last);
  if (mask & PI_DRIVEDIR) {
    strcpy(info->drive, drive);
    strcpy(info->directory, directory);
  }
  if (mask & PI_NAME)
    strncpyz(info->name, last, static_cast<int>(dot - last + 1 < MAX_PATH ? dot - last + 1 : MAX_PATH));
  if (mask & PI_EXT) strncpyz(info->extension, dot, MAX_PATH);
}

SRVAPI void GetComponents(LPCSTR path, LPSTR drive, LPSTR directory, LPSTR name, LPSTR extension) {
  PathInfo info;
  GetPathInfoFromString(path, &info, PI_ALL);
  if (drive) strcpy(drive, info.drive);
  if (directory) strcpy(directory, info.directory);
  if (name) strcpy(name, info.name);
  if (extension) strcpy(extension, info.extension);
}

SRVAPI void GetPathInfoFromSystem(PathInfo* info) {
  if (!info) return;
  char current[MAX_PATH] = "";
  GetCurrDir(0, current);
  int drive = GetCurrDrive();
  info->drive[0] = static_cast<char>('A' + drive);
  info->drive[1] = ':';
  info->drive[2] = 0;
  const char* directory = current[0] && current[1] == ':' ? current + 2 : current;
  strncpyz(info->directory, directory, MAX_PATH - 1);
  if (LastChar(info->directory) != '\\') charcat(info->directory, '\\');
  info->name[0] = info->extension[0] = 0;
}

SRVAPI int WildcardsInPathInfo(const PathInfo* info) {
  return info && (HasWildcardChars(info->name) || HasWildcardChars(info->extension)) ? 1 : 0;
}

SRVAPI int HasWildcardChars(LPCSTR text) { return text && strpbrk(text, "*?") ? 1 : 0; }

SRVAPI int IsAbsPath(LPCSTR text) { return text && (text[0] == '\\' || (text[0] && text[1] == ':')) ? 1 : 0; }

// ---- Merging and validation ----

SRVAPI int ValidateFileName(HWND owner, LPCSTR name, LPSTR output) {
  PathInfo base, parsed;
  GetPathInfoFromSystem(&base);
  GetPathInfoFromString(name, &parsed, PI_ALL);
  char joined[2 * MAX_PATH];
  int valid = MergePathInfo(&base, parsed, PI_ALL, owner, joined);
  if (valid && output) strncpyz(output, joined, MAX_PATH);
  return valid;
}

SRVAPI int ValidateDirectory(HWND owner, LPCSTR directory, LPSTR output) {
  PathInfo base, parsed;
  GetPathInfoFromSystem(&base);
  memset(&parsed, 0, sizeof parsed);
  GetPathInfoFromString(directory, &parsed, PI_DRIVEDIR);
  char joined[2 * MAX_PATH];
  int valid = MergePathInfo(&base, parsed, PI_DRIVEDIR, owner, joined);
  if (valid && output) {
    bool unc = base.directory[0] == '\\' && base.directory[1] == '\\';
    char path[2 * MAX_PATH];
    snprintf(path, sizeof path, "%s%s", unc ? "" : base.drive, base.directory);
    strncpyz(output, path, MAX_PATH);
  }
  return valid;
}

SRVAPI int MergePaths(LPCSTR basePath, LPCSTR path, LPSTR output) {
  PathInfo base, parsed;
  GetPathInfoFromString(basePath, &base, PI_ALL);
  GetPathInfoFromString(path, &parsed, PI_ALL);
  char joined[2 * MAX_PATH];
  int valid = MergePathInfo(&base, parsed, PI_ALL, nullptr, joined);
  if (output) strncpyz(output, joined, MAX_PATH);
  return valid;
}

// ---- Wildcards ----

SRVAPI int WildcardMatch(LPCSTR fileName, LPCSTR pattern) {
  if (!fileName || !pattern) return 0;
  char name[11], mask[11];
  memset(name, ' ', sizeof name);
  memset(mask, ' ', sizeof mask);
  const char* dot = strchr(fileName, '.');
  for (int i = 0; i < 8 && fileName[i] && fileName + i != dot; ++i) name[i] = Upper(fileName[i]);
  if (dot)
    for (int i = 0; i < 3 && dot[1 + i]; ++i) name[8 + i] = Upper(dot[1 + i]);
  int position = 0;
  bool seenDot = false;
  for (const char* p = pattern; *p; ++p) {
    if (*p == '*') {
      for (int i = position; i < 11; ++i) mask[i] = '?';
      position = seenDot ? 11 : 8;
    } else if (*p == '.') {
      for (int i = position; i < 11; ++i) mask[i] = ' ';
      position = 8;
      seenDot = true;
    } else if (position < (seenDot ? 11 : 8)) {
      mask[position++] = Upper(*p);
    }
  }
  for (int i = 0; i < 11; ++i)
    if (mask[i] != '?' && mask[i] != name[i]) return 0;
  return 1;
}

SRVAPI int WildcardMatchLong(LPCSTR fileName, LPCSTR pattern) {
  if (!fileName || !pattern) return 0;
  if (!*pattern) return 1;
  const char* n = fileName;
  const char* p = pattern;
  const char* starPattern = nullptr;  // the last "*" and where its match ends
  const char* starName = nullptr;
  for (;;) {
    if (!*p) {
      if (!*n) return 1;
    } else if (*p == '*') {
      if (!p[1]) return 1;
      const char* q = n;
      while (*q && *q != p[1]) ++q;
      starPattern = p;
      starName = q;
      n = q;
      ++p;
      continue;
    } else if (*p == '?') {
      if (!*n || *n == '.') return 0;
      ++n;
      ++p;
      continue;
    } else if (*p == '.') {
      if (*n == '.') {
        ++n;
        ++p;
        continue;
      }
      if (!*n) return !p[1] || (p[1] == '*' && !p[2]) ? 1 : 0;
      return 0;
    } else if (*n && Upper(*n) == Upper(*p)) {
      ++n;
      ++p;
      continue;
    }
    // Back to the last "*", which takes one more character.
    if (!starPattern || !*starName) return 0;
    ++starName;
    n = starName;
    p = starPattern + 1;
  }
}

// ---- Unique names ----

SRVAPI LPSTR UniquePath(LPCSTR directory) {
  UniqueEntry* entry = FindUnique();
  if (!directory) return entry ? entry->directory : g_emptyText;
  if (!entry) {
    if (g_uniqueCount >= 10) return nullptr;
    entry = &g_unique[g_uniqueCount++];
    entry->task = kTaskKey;
  }
  strncpyz(entry->directory, directory, MAX_PATH - 1);
  charcat(entry->directory, '\\');
  return entry->directory;
}

SRVAPI void FreeUniquePath(void) {
  UniqueEntry* entry = FindUnique();
  if (!entry) return;
  int index = static_cast<int>(entry - g_unique);
  memmove(&g_unique[index], &g_unique[index + 1], sizeof(UniqueEntry) * (g_uniqueCount - index - 1));
  --g_uniqueCount;
}

SRVAPI LPSTR UniqueFilename(LPCSTR prefix, LPCSTR extension, BOOL nameOnly) {
  if (!prefix) prefix = "";
  if (!extension) extension = "";
  char directory[MAX_PATH] = "";
  if (!nameOnly) {
    strncpyz(directory, UniquePath(nullptr), MAX_PATH);
    if (!directory[0]) {
      // No unique path: the system's folder for temporary files.
      DWORD length = GetTempPathA(MAX_PATH, directory);
      if (length == 0 || length >= MAX_PATH)
        directory[0] = 0;
      else if (LastChar(directory) != '\\')
        charcat(directory, '\\');
    }
  }
  // The tick count gives the digits; an unchanged tick moves on by one so the search ends.
  DWORD tick = GetTickCount();
  for (DWORD attempt = 0; attempt <= 0xFFFFF; ++attempt) {
    char digits[16];
    snprintf(digits, sizeof digits, "%05lX", static_cast<unsigned long>((tick + attempt) & 0xFFFFF));
    char name[3 * MAX_PATH];
    snprintf(name, sizeof name, "%s%s%s.%s", directory, prefix, digits, extension);
    if (strlen(name) >= MAX_PATH) return nullptr;
    if (!FileExists(name)) return P_Strdup(name);
  }
  return nullptr;
}
