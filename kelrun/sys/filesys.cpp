// The FileSystem class: the resolution of the names scripts give, the file search and the
// properties of the file found last, listings into arrays and tables, and the file, folder
// and drive operations.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/dosfile.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "kelrun/RTL/classhooks.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/DB/interpreter.h"
#include "sys/filesys.h"
#include "sys/resulttable.h"
#include "sys/sysvalues.h"
#include "win32/errtext.h"
#include "win32/file.h"
#include "win32/sysinfo.h"
#include "win32/time.h"
#include "zqe/zqe.h"

namespace kelsys {

// What one FileSystem value remembers between calls. The state owns its search handle and closes
// it when destroyed, so it must not be copied as a whole: both copies would close the same handle.
// dup copies the members one by one and opens a search of its own instead.
struct FileSystemState {
  std::string drive = ":WORK:";  // a drive letter with its colon, or an alias between colons
  std::string dir;               // within a drive letter, without the letter and trailing backslash
  std::string pattern;           // the last search pattern, resolved
  // Doubles as the sign that there is a current file: data is meaningful to the property methods
  // only while this is a real handle.
  HANDLE search = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA data{};
  bool current() const { return search != INVALID_HANDLE_VALUE; }
  // Can be called at any time and more than once, because the handle is reset after closing.
  void endSearch() {
    if (current()) FindClose(search);
    search = INVALID_HANDLE_VALUE;
  }
  ~FileSystemState() { endSearch(); }
};

namespace krfilesys {

using D = kelDatum;
using A = kelDatum* const*;
constexpr std::size_t kMaxName = 260;

// Script values hold a number from this table instead of a pointer; 0 means that the value has no
// state.
kelHandleTable<FileSystemState> gStates;

// The value's state; null once unAssign dropped it (every operation then answers False).
FileSystemState* stateOf(D* v) {
  // The argument may be a reference, so it is resolved first. The class is checked before the
  // cast, since the cast itself checks nothing.
  v = kelResolveOperand(v);
  if (!v || v->classId != kelClassFileSystem) kelValueInternalError(34818, "kelfsys", __LINE__);
  auto* f = static_cast<kelFileSystemValue*>(v);
  return f->object ? gStates.get(f->object) : nullptr;
}

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }
std::string skipBlanks(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && isBlankChar(s[i])) ++i;
  return s.substr(i);
}
// Tells the two forms of a drive apart by the first character: ":WORK:" is an alias, "C:" a drive
// letter.
bool isAlias(const std::string& drive) { return !drive.empty() && drive[0] == ':'; }

// The drive letter or alias that a name begins with ("" for none): ":WORK:" for "WORK:x" or
// ":WORK:x", "C:" for "C:\dir" and for "C".
std::string prefixOf(const std::string& name) {
  const std::string s = skipBlanks(name);
  if (s.empty()) return "";
  if (s[0] == ':') {
    // The search starts behind the leading colon, so e - 1 is the length of the alias name. A name
    // without a closing colon, or longer than 258 characters, counts as no prefix.
    const std::size_t e = s.find(':', 1);
    if (e == std::string::npos || e - 1 > 258) return "";
    return s.substr(0, e + 1);
  }
  // Without a colon only a single character is taken as a drive, so "C" gives "C:" while "data"
  // gives nothing and is left to be treated as a relative name.
  if (s.find(':') == std::string::npos) return s.size() == 1 ? s + ":" : "";
  // A colon in second place marks a drive letter; anything longer before the colon is an alias and
  // gets its leading colon here. "WORK:x" becomes ":WORK:x", and the next colon, at index 5, ends
  // the prefix ":WORK:".
  const std::string t = s.size() > 1 && s[1] != ':' ? ":" + s : s;
  const std::size_t e = t.find(':', t[0] == ':' ? 1 : 0);
  if (e == std::string::npos || e > 259) return "";
  return t.substr(0, e + 1);
}

}  // namespace krfilesys

bool kelResolvePath(FileSystemState* st, const std::string& given, std::string* out, bool convert) {
  // Cleared first, so that every failure leaves an empty name; several callers go by that and not
  // by the result. An empty or blank name fails without a warning, the other failures each log
  // one.
  out->clear();
  if (given.empty()) return false;
  if (given.size() >= krfilesys::kMaxName) {
    warn(33066);
    return false;
  }
  const std::string name = krfilesys::skipBlanks(given);
  if (name.empty()) return false;
  std::string whole;
  // One leading separator means rooted on a drive. Two backslashes begin a network name, which is
  // complete in itself and is taken by the next branch.
  if ((name[0] == '\\' && (name.size() < 2 || name[1] != '\\')) || name[0] == '/') {
    // Rooted on the drive of the current drive.
    std::string path = st->drive;
    // An alias has no letter to root the name on, so its directory is looked up and only the part
    // up to the colon is used. If the alias leads to "D:\apps", then "\x.txt" becomes "D:\x.txt".
    if (krfilesys::isAlias(st->drive)) {
      char buffer[VNM_PATH_MAX + 1] = {};
      VNMSession* s = runSession();
      const WORD rc = s ? VNMgetDBpath(s, st->drive.c_str(), buffer) : WORD(33026);
      if (rc) {
        warn(rc);
        return false;
      }
      path = buffer;
    }
    const std::size_t colon = path.find(':');
    whole = (colon == std::string::npos ? path : path.substr(0, colon + 1)) + name;
  } else if (name.find(':') != std::string::npos || name.rfind("\\\\", 0) == 0) {
    whole = name;
  } else if (krfilesys::isAlias(st->drive)) {
    // The directory is not used with an alias: ":WORK:" and "x.txt" give ":WORK:x.txt", and
    // expandName turns the alias into a path.
    whole = st->drive + name;
  } else {
    // With a drive letter the directory comes in between. Drive "C:", dir "\data" and name "x.txt"
    // give "C:\data\x.txt"; the separator is added only where dir does not end in one.
    whole = st->drive;
    if (!st->dir.empty()) {
      whole += st->dir;
      if (st->dir.back() != '\\' && st->dir.back() != '/') whole += '\\';
    }
    whole += name;
  }
  // The length is tested both before and after the expansion, because a short alias can stand for
  // a long path.
  if (whole.size() >= krfilesys::kMaxName) {
    warn(33066);
    return false;
  }
  std::string full;
  if (int rc = expandName(whole, &full)) {
    warn(rc);
    return false;
  }
  if (full.size() >= krfilesys::kMaxName) {
    warn(33066);
    return false;
  }
  // The platform's file functions take the ANSI code page: nothing to convert.
  (void)convert;
  *out = full;
  return true;
}

namespace krfilesys {

// The directory part of a name, without the drive letter and the trailing backslash.
bool directoryOf(const std::string& name, std::string* dir) {
  std::string n = name.substr(0, kMaxName);
  // The closing backslash makes the whole name count as a directory, so the last part is not taken
  // for a file.
  if (n.empty() || (n.back() != '\\' && n.size() < kMaxName)) n += '\\';
  std::string full;
  if (expandName(n, &full)) return false;
  std::size_t at = full.find(':');
  // Cuts off everything up to the colon, then the closing backslash: "C:\data\" gives "\data". A
  // root stays "\", since a single character is not shortened.
  std::string d = at == std::string::npos ? full : full.substr(at + 1);
  if (d.size() > 1 && (d.back() == '\\' || d.back() == '/')) d.pop_back();
  *dir = d;
  return true;
}

// The letters come in the fixed order R, H, S, D, A, T whatever was set first: a read-only file
// with the archive bit gives "RA". Attributes without a letter here are passed over.
std::string attributeLetters(DWORD a) {
  if (a == FILE_ATTRIBUTE_NORMAL) return "";
  std::string s;
  if (a & FILE_ATTRIBUTE_READONLY) s += 'R';
  if (a & FILE_ATTRIBUTE_HIDDEN) s += 'H';
  if (a & FILE_ATTRIBUTE_SYSTEM) s += 'S';
  if (a & FILE_ATTRIBUTE_DIRECTORY) s += 'D';
  if (a & FILE_ATTRIBUTE_ARCHIVE) s += 'A';
  if (a & FILE_ATTRIBUTE_TEMPORARY) s += 'T';
  return s;
}

bool hasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The last system error as text, logged as 34850 (a warning, or an error that ends the method).
void systemError(bool error) {
  char text[512] = {};
  // The code is read before anything else, as later system calls may replace it. For the same
  // reason systemError has to be called directly after the call that failed.
  const DWORD e = GetLastError();
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, e, 1033, text, sizeof text,
                      nullptr))
    std::snprintf(text, sizeof text, "System error %lu.", static_cast<unsigned long>(e));
  // System messages end in a line break, which is trimmed so that the text fits into a logged
  // message.
  std::size_t n = std::strlen(text);
  while (n && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = 0;
  if (error)
    raise(34850, text);
  else
    warn(34850, text);
}

bool findFirst(FileSystemState* st, const std::string& pattern) {
  std::string full;
  kelResolvePath(st, pattern, &full, true);
  // Kept because the find data carries only a file name. fullNameM and setFileAccessRightsP take
  // the directory from this pattern, and dup uses it to start the search again.
  st->pattern = full;
  if (full.empty()) return false;
  WIN32_FIND_DATAA data{};
  HANDLE h = FindFirstFileA(full.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  // The earlier search is closed only once the new one has been opened, so a pattern without a
  // match does not end it.
  st->endSearch();
  st->search = h;
  st->data = data;
  return true;
}
bool findNext(FileSystemState* st) {
  if (!st->current()) return false;
  if (FindNextFileA(st->search, &st->data)) return true;
  // Running out of matches closes the search, after which there is no current file and the
  // property methods warn with 34851.
  st->endSearch();
  return false;
}
bool findNextMatching(FileSystemState* st, const std::string& pattern) {
  // The pattern counts only when no search is running; otherwise the running one goes on and the
  // pattern is ignored. Listings therefore call endSearch before their loop, and must stop at the
  // first false, because one more call would start over.
  return st->current() ? findNext(st) : findFirst(st, pattern);
}

bool fileExists(FileSystemState* st, const std::string& name) {
  std::string full;
  // A name with a wildcard is a pattern and not a file, so it is refused before the system is
  // asked.
  if (!kelResolvePath(st, name, &full, true) || hasWildcards(full)) return false;
  const DWORD a = GetFileAttributesA(full.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
bool isDirectory(FileSystemState* st, const std::string& name) {
  std::string full;
  if (!kelResolvePath(st, name, &full, true) || hasWildcards(full)) return false;
  while (full.size() > 3 && (full.back() == '\\' || full.back() == '/')) full.pop_back();
  const DWORD a = GetFileAttributesA(full.c_str());
  // The failure value has every bit set, the directory bit included, so it must be ruled out
  // before that bit is tested.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates every missing level of a resolved folder name.
bool makeLevels(const std::string& full) {
  // Walks the name from left to right, extending built by one part at a time. For "C:\a\b" the
  // part "C:" is only passed over, then "C:\a" and "C:\a\b" are tested and created where missing.
  // Levels made before a failure are not removed.
  std::size_t i = 0;
  std::string built;
  if (full.rfind("\\\\", 0) == 0) {
    // The server of a network name is not a folder that could be created, so the walk starts
    // behind it.
    const std::size_t server = full.find('\\', 2);
    if (server == std::string::npos) return true;
    built = full.substr(0, server + 1);
    i = server + 1;
  } else if (!full.empty() && full[0] == '\\') {
    built = "\\";
    i = 1;
  }
  while (i < full.size()) {
    const std::size_t next = full.find('\\', i);
    const std::string part = full.substr(i, next == std::string::npos ? std::string::npos : next - i);
    // An empty part comes from two separators in a row. That is accepted at the very end of the
    // name and fails anywhere else, without a warning.
    if (part.empty()) return next == std::string::npos || next + 1 >= full.size();
    built += part;
    if (part != "." && part != ".." && part.back() != ':') {
      const DWORD a = GetFileAttributesA(built.c_str());
      // A file of that name also gets here; creating the folder then fails and the reason is
      // logged.
      if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!CreateDirectoryA(built.c_str(), nullptr)) {
          systemError(false);
          return false;
        }
      }
    }
    if (next == std::string::npos) break;
    built += '\\';
    i = next + 1;
  }
  return true;
}

// ---- Methods ---------------------------------------------------------------------------------

// The bracket of every method: the error stack is cleared first and a pending error fails the
// method at its end.
#define FS_BEGIN keldb::MethodBracket bracket

int getDrive(int, A a, D* r) {
  FS_BEGIN;
  FileSystemState* st = stateOf(a[0]);
  return setText(r, st ? st->drive : std::string());
}
int getDir(int, A a, D* r) {
  FS_BEGIN;
  FileSystemState* st = stateOf(a[0]);
  return setText(r, st ? st->dir : std::string());
}
int setDrive(int, A a, D* r) {
  FS_BEGIN;
  // The answer is False from the start, so each early return leaves a valid result. The other
  // methods with a Logical answer begin the same way.
  setLogical(r, false);
  FileSystemState* st = stateOf(a[0]);
  std::string name;
  if (!st || !tryTextArg(a[1], &name)) return 1;
  const std::string p = prefixOf(name);
  bool known = !p.empty();
  // An alias must be known to the session; a drive letter is taken without looking at the drive.
  // If the name gives no usable prefix, the drive falls back to ":WORK:" and the answer is False.
  if (known && isAlias(p)) {
    VNMSession* s = runSession();
    char path[VNM_PATH_MAX + 1] = {};
    known = s && VNMgetDBpath(s, p.c_str(), path) == 0;
  }
  st->drive = known ? p : ":WORK:";
  return setLogical(r, known);
}
int setDir(int, A a, D* r) {
  FS_BEGIN;
  setLogical(r, false);
  FileSystemState* st = stateOf(a[0]);
  std::string name;
  if (!st || !tryTextArg(a[1], &name)) return 1;
  const std::string p = prefixOf(name);
  std::string dir;
  // A name with its own drive or alias replaces both the drive and the directory.
  if (!p.empty()) {
    st->drive = (p[0] == ':' || p[1] == ':') ? p : ":work:";
    if (!directoryOf(name, &dir)) return 1;
    st->dir = dir;
    return setLogical(r, true);
  }
  const std::string rest = skipBlanks(name);
  // A blank name goes back to the working alias and counts as success.
  if (rest.empty()) {
    st->drive = ":work:";
    return setLogical(r, true);
  }
  std::string full;
  // The name is resolved against the present drive and directory, then reduced to its directory
  // part. With "C:" and "\data", "sub" resolves to "C:\data\sub" and leaves "\data\sub".
  if (kelResolvePath(st, rest, &full, false) && directoryOf(full, &dir)) {
    st->dir = dir;
    return setLogical(r, true);
  }
  st->drive = ":work:";
  return 1;
}

int findFirstM(int, A a, D* r) {
  FS_BEGIN;
  setLogical(r, false);
  FileSystemState* st = stateOf(a[0]);
  const std::string pattern = textArg(a[1]);
  return setLogical(r, st && findFirst(st, pattern));
}
int findNextM(int n, A a, D* r) {
  FS_BEGIN;
  setLogical(r, false);
  FileSystemState* st = stateOf(a[0]);
  // n counts the FileSystem value too, so more than 1 means that a pattern was given. That is how
  // one routine serves both forms of findNext.
  if (n > 1) {
    const std::string pattern = textArg(a[1]);
    return setLogical(r, st && findNextMatching(st, pattern));
  }
  return setLogical(r, st && findNext(st));
}

// The properties of the current file; without one, 34851.
FileSystemState* current(D* v) {
  FileSystemState* st = stateOf(v);
  if (!st || !st->current()) {
    warn(34851);
    return nullptr;
  }
  return st;
}
int nameM(int, A a, D* r) {
  FS_BEGIN;
  FileSystemState* st = current(a[0]);
  return setText(r, st ? st->data.cFileName : "");
}
int shortNameM(int, A a, D* r) {
  FS_BEGIN;
  FileSystemState* st = current(a[0]);
  // The system leaves this name empty for a file that has no separate short name, so an empty
  // answer is normal here.
  return setText(r, st ? st->data.cAlternateFileName : "");
}
int fullNameM(int, A a, D* r) {
  FS_BEGIN;
  FileSystemState* st = current(a[0]);
  if (!st) return 1;
  std::string full;
  // The directory comes from the search pattern and the name from the find data: "c:\data\*.txt"
  // with "a.txt" found gives "C:\data\a.txt".
  if (int rc = expandName(st->pattern, &full)) {
    warn(rc);
    warn(34851);
    return 1;
  }
  const std::size_t slash = full.find_last_of('\\');
  std::string dir = slash == std::string::npos ? full : full.substr(0, slash + 1);
  if (dir.size() >= 2 && dir[1] == ':') dir[0] = char(std::toupper(static_cast<unsigned char>(dir[0])));
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  const std::string whole = dir + st->data.cFileName;
  // 259 characters and the terminating zero make up the limit of 260 that is handed to the
  // warning.
  if (whole.size() > 259) {
    std::int32_t limit = 260;
    const kelInterpreterHooks* h = keldb::kelInterpreter();
    if (h) h->warning(kelMsgClass, 35066, &limit);
    warn(34851);
    return 1;
  }
  return setText(r, whole);
}
int sizeM(int, A a, D* r) {
  FS_BEGIN;
  FileSystemState* st = current(a[0]);
  if (!st) return 1;
  // Files of 4 GB or more are given by the low 32 bits of their size.
  return setLong(r, std::int32_t(st->data.nFileSizeLow));
}
// A last-write file time as the script's DateTime; false when it does not convert.
bool timestampOf(const FILETIME& ft, double* stamp, SYSTEMTIME* fields) {
  FILETIME local{};
  SYSTEMTIME t{};
  // File times are kept in UTC, so they are turned into local time before they are split into
  // fields.
  if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &t)) return false;
  // Filled as soon as the fields are known. enumToTable formats its texts from them, while timeM
  // needs only the stamp.
  if (fields) *fields = t;
  LONG time = 0, date = 0;
  // Seconds and milliseconds travel in one number: 12 s and 345 ms become 12345. The largest
  // value, 59999, still fits into a WORD.
  if (ZqeTimeEncode(t.wHour, t.wMinute, WORD(t.wSecond * 1000 + t.wMilliseconds), &time) != ZQE_OK) return false;
  if (ZqeDateEncode(t.wMonth, t.wDay, SHORT(t.wYear), &date) != ZQE_OK) return false;
  return ZqeTimeStampEncode(date, time, stamp) == ZQE_OK;
}
int timeM(int, A a, D* r) {
  FS_BEGIN;
  FileSystemState* st = current(a[0]);
  double stamp = 0;
  // Without a current file or a usable time, the result is left as it came in.
  if (!st || !timestampOf(st->data.ftLastWriteTime, &stamp, nullptr) || !r) return 1;
  // The result must become a DateTime before its value is written, because the cast below relies
  // on that class.
  kelRetype(r, kelClassDateTime);
  static_cast<kelDateTime*>(r)->value = stamp;
  kelSetPlainAssigned(r);
  return 1;
}
int accessRightsM(int, A a, D* r) {
  FS_BEGIN;
  FileSystemState* st = current(a[0]);
  return setText(r, st ? attributeLetters(st->data.dwFileAttributes) : std::string());
}

// enumFileList(fileSpec, var fileNames Array): the long names of every match.
int enumToArray(int, A a, D*) {
  FS_BEGIN;
  FileSystemState* st = stateOf(a[0]);
  std::string pattern;
  if (!st || !tryTextArg(a[1], &pattern)) return 1;
  D* arr = kelResolveOperand(a[2]);
  if (arr->classId != kelClassArray) kelValueInternalError(34818, "kelfsys", __LINE__);
  // Emptied before the search, so a pattern without matches gives an empty array and not the names
  // from an earlier call.
  kelArrayClearElements(arr);
  // Without this a search still running would be continued and the new pattern ignored. After the
  // listing the value has no current file.
  st->endSearch();
  Temp t(kelInitString);
  while (findNextMatching(st, pattern)) {
    kelAssignString(t.v(), st->data.cFileName);
    kelArrayAddLast(arr, t.v());
  }
  return 1;
}

struct FileListRow {
  std::string name, attributes, date, time;
  // A double because sizes can exceed 32 bits; whole numbers up to 2 to the power of 53 are held
  // exactly.
  double size = 0;
};
// Creates the listing's table in the standard database and writes its rows.
void writeFileListTable(const std::string& table, const std::vector<FileListRow>& rows) {
  const std::vector<ResultField> fields = {
      {"Name", 'A', 255}, {"Size", 'N'}, {"Attributes", 'A', 10}, {"Date", 'A', 10}, {"Time", 'A', 10}};
  std::vector<ResultRow> texts;
  for (const FileListRow& row : rows) {
    char size[40];
    // Seventeen digits bring a double out without loss, and whole sizes appear as plain digits.
    std::snprintf(size, sizeof size, "%.17g", row.size);
    texts.push_back({row.name, size, row.attributes, row.date, row.time});
  }
  writeResultTable(table, fields, 0, texts);
}

// enumFileList(fileSpec, tableName): a table of the matches with their name, size,
// attributes, date and time.
int enumToTable(int, A a, D*) {
  FS_BEGIN;
  FileSystemState* st = stateOf(a[0]);
  std::string pattern, table;
  if (!st || !tryTextArg(a[1], &pattern) || !tryTextArg(a[2], &table)) return 1;
  // All matches are gathered before the table is written, so the search is over by the time the
  // database is used. With no match the table is written without rows.
  std::vector<FileListRow> rows;
  st->endSearch();
  while (findNextMatching(st, pattern)) {
    FileListRow row;
    row.name = st->data.cFileName;
    // The system gives the size in two 32-bit halves. A high half of 1 and a low half of 5 make
    // 4294967296 + 5 = 4294967301.
    row.size = double(st->data.nFileSizeHigh) * 4294967296.0 + double(st->data.nFileSizeLow);
    row.attributes = attributeLetters(st->data.dwFileAttributes);
    SYSTEMTIME t{};
    double stamp = 0;
    // A time that does not convert leaves the date and time columns empty, but the file keeps its
    // row.
    if (timestampOf(st->data.ftLastWriteTime, &stamp, &t)) {
      char text[32];
      // Month first, with only the day padded: 7 March 2024 gives "3/07/2024". The longest such
      // text, "12/31/2024", just fills the 10 characters of its column.
      std::snprintf(text, sizeof text, "%d/%02d/%4d", t.wMonth, t.wDay, t.wYear);
      row.date = text;
      std::snprintf(text, sizeof text, "%d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
      row.time = text;
    }
    rows.push_back(row);
  }
  writeFileListTable(table, rows);
  return 1;
}

// ---- File and folder operations ------------------------------------------------------------------

template <bool Convert>
bool resolvedArg(FileSystemState* st, D* arg, std::string* out) {
  // Failure shows only in out, which is then empty, after kelResolvePath has logged a warning
  // where it has one. The callers leave it to the system call to refuse an empty name, except
  // makeDirM, which tests for it.
  const std::string name = textArg(arg);
  kelResolvePath(st, name, out, Convert);
  return true;
}
int renameM(int, A a, D* r) {
  FS_BEGIN;
  setLogical(r, false);
  FileSystemState* st = stateOf(a[0]);
  if (!st) return 1;
  std::string from, to;
  resolvedArg<false>(st, a[1], &from);
  resolvedArg<false>(st, a[2], &to);
  // The system refuses the move when the new name already exists, so nothing is overwritten.
  if (!MoveFileA(from.c_str(), to.c_str())) {
    systemError(false);
    return 1;
  }
  return setLogical(r, true);
}
int copyM(int, A a, D* r) {
  FS_BEGIN;
  setLogical(r, false);
  FileSystemState* st = stateOf(a[0]);
  if (!st) return 1;
  std::string from, to;
  resolvedArg<false>(st, a[1], &from);
  resolvedArg<false>(st, a[2], &to);
  // FALSE lets the copy replace an existing target. Unlike rename and delete, a failure here is
  // raised as an error that ends the method, so the True below is reached only after a successful
  // copy.
  if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) systemError(true);
  return setLogical(r, true);
}
int deleteM(int, A a, D* r) {
  FS_BEGIN;
  setLogical(r, false);
  FileSystemState* st = stateOf(a[0]);
  if (!st) return 1;
  std::string name;
  resolvedArg<false>(st, a[1], &name);
  if (!DeleteFileA(name.c_str())) {
    systemError(false);
    return 1;
  }
  return setLogical(r, true);
}
int makeDirM(int, A a, D* r) {
  FS_BEGIN;
  setLogical(r, false);
  FileSystemState* st = stateOf(a[0]);
  if (!st) return 1;
  std::string name;
  resolvedArg<true>(st, a[1], &name);
  // No system call has failed at this point, so the error code is set by hand; systemError would
  // otherwise report whatever an earlier call left behind.
  if (name.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    systemError(false);
    return 1;
  }
  // makeLevels logs its own system errors, so nothing is added here when it answers false.
  return setLogical(r, makeLevels(name));
}
int deleteDirM(int, A a, D* r) {
  FS_BEGIN;
  setLogical(r, false);
  FileSystemState* st = stateOf(a[0]);
  if (!st) return 1;
  std::string name;
  resolvedArg<true>(st, a[1], &name);
  // The system removes only an empty folder; one with contents is left alone and reported as a
  // warning.
  if (!RemoveDirectoryA(name.c_str())) {
    systemError(false);
    return 1;
  }
  return setLogical(r, true);
}

// ---- Procedures on a temporary value (names resolved against :WORK:) --------------------------

int isFileP(int, A a, D* r) {
  FS_BEGIN;
  setLogical(r, false);
  // The temporary state starts at ":WORK:" with no directory, so the result does not depend on the
  // drive or directory set in any FileSystem value.
  FileSystemState st;
  return setLogical(r, fileExists(&st, textArg(a[0])));
}
int isDirP(int, A a, D* r) {
  FS_BEGIN;
  setLogical(r, false);
  FileSystemState st;
  return setLogical(r, isDirectory(&st, textArg(a[0])));
}
int getFileAccessRightsP(int, A a, D* r) {
  FS_BEGIN;
  std::string name, full;
  if (!tryTextArg(a[0], &name)) return setText(r, "");
  // If the name does not expand, it is searched for as it was given.
  if (expandName(name, &full)) full = name;
  FileSystemState st;
  // Going through a search means that a pattern is accepted too: the rights of its first match are
  // returned. The destructor of st closes the search.
  if (!findFirst(&st, full)) {
    systemError(false);
    return setText(r, "");
  }
  return setText(r, attributeLetters(st.data.dwFileAttributes));
}
int setFileAccessRightsP(int, A a, D* r) {
  FS_BEGIN;
  setLogical(r, false);
  const std::string name = textArg(a[0]);
  const std::string rights = textArg(a[1]);
  DWORD word = 0;
  bool known = false;
  for (char c : rights) {
    // Case does not matter, and unknown letters are skipped as long as one is known: "rx" sets
    // read-only.
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'R': word |= FILE_ATTRIBUTE_READONLY, known = true; break;
      case 'H': word |= FILE_ATTRIBUTE_HIDDEN, known = true; break;
      case 'S': word |= FILE_ATTRIBUTE_SYSTEM, known = true; break;
      case 'D': word |= FILE_ATTRIBUTE_DIRECTORY, known = true; break;
      case 'A': word |= FILE_ATTRIBUTE_ARCHIVE, known = true; break;
      case 'T': word |= FILE_ATTRIBUTE_TEMPORARY, known = true; break;
      default: break;
    }
  }
  // Only a text that has something in it but no known letter is refused. A blank text is valid and
  // clears the attributes.
  if (!known && !skipBlanks(rights).empty()) {
    warn(35067, rights.c_str());
    return 1;
  }
  std::string full;
  if (int rc = expandName(name, &full)) {
    warn(rc);
    return 1;
  }
  FileSystemState st;
  if (!findFirst(&st, full)) {
    systemError(false);
    return 1;
  }
  // The change is made on the file found, not on the pattern: the directory part of the pattern is
  // joined to the found name. With wildcards only the first match is changed.
  const std::size_t slash = st.pattern.find_last_of('\\');
  const std::string target =
      (slash == std::string::npos ? std::string() : st.pattern.substr(0, slash + 1)) + st.data.cFileName;
  // The letters replace the attributes rather than add to them, so "R" on a hidden file leaves it
  // read-only and no longer hidden.
  if (!SetFileAttributesA(target.c_str(), word ? word : FILE_ATTRIBUTE_NORMAL)) {
    systemError(false);
    return 1;
  }
  return setLogical(r, true);
}
int fullNameP(int, A a, D* r) {
  FS_BEGIN;
  const std::string name = textArg(a[0]);
  std::string full;
  if (int rc = expandName(name, &full)) {
    warn(rc);
    return setText(r, "");
  }
  return setText(r, full);
}

// ---- Directories of the desktop and the engine's directory locks -------------------------------

// An unassigned argument raises 34832.
void assignedOrRaise(D* arg) {
  D* v = kelResolveOperand(arg);
  // An error value is let through; only a value that is simply not assigned raises.
  if (!kelIsAssigned(v) && !kelIsError(v)) {
    kelScriptError e{kelMsgClass, 34832};
    kelRaise(e);
  }
}

// Whether the drive of a path can be used: a removable drive or a CD-ROM only when its free
// space can be read, every other drive always.
bool driveReady(const std::string& path) {
  // Names without a drive letter, such as network names, are not tested and count as ready.
  if (path.size() < 2 || path[1] != ':') return true;
  const std::string root = path.substr(0, 2) + "\\";
  // Keeps the system from showing its own message box when a drive has no disk in it. The old mode
  // is put back before the return, since the setting reaches beyond this function.
  const UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  const UINT type = GetDriveTypeA(root.c_str());
  bool ready = true;
  if (type == DRIVE_REMOVABLE || type == DRIVE_CDROM) {
    DWORD a, b, c, d;
    ready = GetDiskFreeSpaceA(root.c_str(), &a, &b, &c, &d) != 0;
  }
  SetErrorMode(old);
  return ready;
}

// setWorkingDir and setPrivDir: the directory checked, then handed to the desktop window, which
// frees the copy and makes the change.
template <UINT Message, int Missing>
int setDesktopDirP(int, A a, D* r) {
  FS_BEGIN;
  setLogical(r, false);
  assignedOrRaise(a[0]);
  const std::string given = textArg(a[0]);
  // A blank name answers False without a warning.
  if (skipBlanks(given).empty()) return 1;
  std::string full;
  if (int rc = expandName(given, &full)) {
    warn(rc);
    return 1;
  }
  // Three characters are the root of a drive, such as "C:\", which needs its backslash; from
  // longer names it is removed.
  if (full.size() > 3 && full.back() == '\\') full.pop_back();
  if (!driveReady(full)) {
    warn(35065, full.c_str());
    return 1;
  }
  FileSystemState st;
  if (!isDirectory(&st, full)) {
    warn(Missing, full.c_str());
    return 1;
  }
  APInfo* app = AppGetInfo();
  HWND desktop = app ? app->hwndDesktop : nullptr;
  // The message is handled after this method has returned, so the name has to outlive it in a
  // block of its own.
  char* copy = static_cast<char*>(fastmalloc(full.size() + 1));
  if (!copy) raise(34822);
  std::memcpy(copy, full.c_str(), full.size() + 1);
  // A successful post hands the copy over to the window. If it was not posted, nobody else will
  // free it, so that happens here.
  if (!desktop || !PostMessageA(desktop, Message, 1, reinterpret_cast<LPARAM>(copy))) {
    fastfree(copy);
    return 1;
  }
  // True means that the request was posted; the directory itself may still be the old one when the
  // script goes on.
  return setLogical(r, true);
}

// setDirLock and clearDirLock: the engine's lock file "VANDREL.DRO" of a directory, through the
// default Database's handle.
template <bool Set>
int dirLockP(int, A a, D* r) {
  FS_BEGIN;
  setLogical(r, false);
  std::string given;
  if (Set) {
    if (!tryTextArg(a[0], &given)) raise(34835);
  } else {
    assignedOrRaise(a[0]);
    given = textArg(a[0]);
  }
  keldb::DatabaseObj* db = keldb::kelGetDefaultDatabase();
  std::string full;
  if (int rc = expandName(given, &full)) {
    warn(rc);
    return 1;
  }
  // Only clearing the lock tests the drive first; setting it goes straight to the directory test.
  if (!Set && !driveReady(full)) {
    warn(35065, full.c_str());
    return 1;
  }
  FileSystemState st;
  // The limit leaves room for what is appended: 247 characters, a backslash and the 11 of
  // "VANDREL.DRO" make 259, and the terminating zero 260.
  if (full.size() > 247 || !isDirectory(&st, full)) {
    warn(35144, full.c_str());
    return 1;
  }
  if (full.back() != '\\') full += '\\';
  full += "VANDREL.DRO";
  const ZqeResult rc =
      Set ? ZqeAcquireNameLock(db->db, full.c_str(), "VANDREL") : ZqeReleaseNameLock(db->db, full.c_str(), "VANDREL");
  if (rc != ZQE_OK) {
    warn(int(rc));
    return 1;
  }
  return setLogical(r, true);
}

int isValidFileP(int, A a, D* r) {
  FS_BEGIN;
  setLogical(r, false);
  std::string given;
  if (!tryTextArg(a[0], &given) || given.empty() || given.size() > kMaxName) return 1;
  std::string full;
  if (expandName(given, &full)) full = given;  // errors are not reported
  // A question mark is refused only in the file name itself; one in the directory part is left for
  // ValidateFileName to judge.
  if (full.find('?') != std::string::npos) {
    const std::size_t slash = full.find_last_of("\\:");
    const std::string file = slash == std::string::npos ? full : full.substr(slash + 1);
    if (file.find('?') != std::string::npos) return 1;
  }
  char merged[MAX_PATH + 1] = {};
  return setLogical(r, ValidateFileName(nullptr, full.c_str(), merged) != 0);
}

int isValidDirP(int, A a, D* r) {
  FS_BEGIN;
  setLogical(r, false);
  std::string given;
  if (!tryTextArg(a[0], &given)) return 1;
  char merged[MAX_PATH + 1] = {};
  return setLogical(r, ValidateDirectory(nullptr, given.c_str(), merged) != 0);
}

template <LONG (*Len)(), void (*Get)(LPSTR, int)>
int folderP(int, A, D* r) {
  FS_BEGIN;
  // The length is asked first so that a directory that was not set stays unassigned and does not
  // become an empty text.
  if (Len() == 0) return 1;  // left unassigned
  char buffer[VNM_PATH_MAX + 1] = {};
  Get(buffer, sizeof buffer);
  return setText(r, buffer);
}
template <UINT (*Get)(LPSTR, UINT)>
int systemFolderP(int, A, D* r) {
  FS_BEGIN;
  char buffer[VNM_PATH_MAX + 1] = {};
  // On failure the zeroed buffer gives an empty text along with the warning.
  if (!Get(buffer, sizeof buffer)) systemError(false);
  return setText(r, buffer);
}
// Wrapped in plain functions so that their type fits the template parameter of systemFolderP,
// whatever calling convention the platform's header gives the system calls.
UINT windowsDirectory(LPSTR b, UINT n) { return GetWindowsDirectoryA(b, n); }
UINT systemDirectory(LPSTR b, UINT n) { return GetSystemDirectoryA(b, n); }

// SplitFullFileName(name, var drive, var path, var file, var extension) and the DynArray form.
struct Parts {
  std::string drive, path, name, ext;
};
bool splitName(const std::string& given, Parts* p) {
  std::string full;
  if (int rc = expandName(given, &full)) {
    warn(rc);
    return false;
  }
  const std::size_t colon = full.find(':');
  std::string rest = full;
  // Only a colon in second place marks a drive. A network name leaves the drive empty, and its
  // server stays in the path.
  if (colon == 1) {
    p->drive = std::string(1, char(std::toupper(static_cast<unsigned char>(full[0])))) + ":";
    rest = full.substr(2);
  }
  const std::size_t slash = rest.find_last_of('\\');
  p->path = slash == std::string::npos ? "" : rest.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? rest : rest.substr(slash + 1);
  // The last dot decides: "c:\data\a.b.txt" gives "C:", "\data\", "a.b" and ".txt".
  const std::size_t dot = file.find_last_of('.');
  p->name = dot == std::string::npos ? file : file.substr(0, dot);
  p->ext = dot == std::string::npos ? "" : file.substr(dot);
  char alias[VNM_PATH_MAX + 1] = {}, aliasRest[VNM_PATH_MAX + 1] = {};
  // The expansion has replaced any alias, so the name as given is looked at again. If it has an
  // alias, that becomes the drive and the path is what stands behind it; name and extension are
  // kept from the expanded name.
  VNMdecomposeAlias(given.c_str(), alias, aliasRest);
  if (alias[0]) {
    p->drive = std::string(":") + alias + ":";
    const std::string r = aliasRest;
    const std::size_t last = r.find_last_of('\\');
    p->path = last == std::string::npos ? "" : r.substr(0, last + 1);
  }
  return true;
}
int splitP(int, A a, D*) {
  FS_BEGIN;
  std::string name;
  if (!tryTextArg(a[0], &name)) return 1;
  Parts p;
  // The result is not needed: if the name does not expand, the parts are still empty and the four
  // variables are set to empty texts.
  splitName(name, &p);
  const std::string* parts[] = {&p.drive, &p.path, &p.name, &p.ext};
  Temp t(kelInitString);
  for (int i = 0; i < 4; ++i) {
    kelAssignString(t.v(), parts[i]->c_str());
    kelAssign(kelResolveOperand(a[i + 1]), t.v(), 0);
  }
  return 1;
}
int splitDynP(int, A a, D*) {
  FS_BEGIN;
  std::string name;
  if (!tryTextArg(a[0], &name)) return 1;
  D* d = kelResolveOperand(a[1]);
  // Whatever the array held is dropped. Afterwards it has exactly the four keys below, with empty
  // texts if the name did not expand.
  kelDynEmpty(d);
  Parts p;
  splitName(name, &p);
  const std::pair<const char*, std::string*> parts[] = {
      {"DRIVE", &p.drive}, {"PATH", &p.path}, {"NAME", &p.name}, {"EXT", &p.ext}};
  Temp t(kelInitString);
  for (const auto& [key, value] : parts) {
    kelAssignString(t.v(), value->c_str());
    kelDynSetItem(d, key, t.v());
  }
  return 1;
}

// ---- Drives ---------------------------------------------------------------------------------------

std::string rootOf(int drive) { return std::string(1, char('A' + drive)) + ":\\"; }
// The drive an argument names (0 is A): a number as it is, a text by its first letter.
int driveArg(D* arg, bool checked) {
  D* v = kelResolveOperand(arg);
  if (!kelIsAssigned(v) && !kelIsError(v)) {
    kelScriptError e{kelMsgClass, 34832};
    kelRaise(e);
  }
  int drive = 0;
  if (v->classId == kelClassNumber) {
    // Numbers count from 0 for A and lose their fraction, so 2.9 means C.
    drive = int(static_cast<kelNumber*>(v)->value);
  } else if (v->classId == kelClassLongInt || v->classId == kelClassSmallInt) {
    drive = int(longArg(v));
  } else {
    std::string t;
    // Only the first character is used: "c:\x" gives 2. An empty text leaves 0, which is A.
    if (tryTextArg(v, &t) && !t.empty()) drive = std::toupper(static_cast<unsigned char>(t[0])) - 'A';
  }
  if (checked) {
    // The range is tested first because rootOf would make a meaningless letter out of a number
    // beyond 25. Types 0 and 1 are the system's answers for an unknown drive and for one that has
    // no root.
    const UINT type = drive >= 0 && drive < 26 ? GetDriveTypeA(rootOf(drive).c_str()) : 0;
    if (type <= 1) raise(37381);
  }
  return drive;
}
UINT driveType(int drive) { return drive >= 0 && drive < 26 ? GetDriveTypeA(rootOf(drive).c_str()) : 0; }
int drivesM(int, A a, D* r) {
  FS_BEGIN;
  std::string letters;
  for (int d = 0; d < 26; ++d)
    if (driveType(d) > 1) letters += char('A' + d);
  return setText(r, letters);
}
int existDriveM(int, A a, D* r) {
  FS_BEGIN;
  // The drive is taken unchecked, because here a missing one must answer False and not raise
  // 37381.
  return setLogical(r, driveType(driveArg(a[1], false)) > 1);
}
template <UINT T1, UINT T2>
int driveIsM(int, A a, D* r) {
  FS_BEGIN;
  // The test takes two types because isRemovable accepts CD-ROM drives as well; isRemote and
  // isFixed pass the same type twice.
  const UINT t = driveType(driveArg(a[1], true));
  return setLogical(r, t == T1 || t == T2);
}
// Sizes as 32-bit counts, clamped at the largest LongInt.
template <bool Total, bool Kilo>
int diskM(int, A a, D* r) {
  FS_BEGIN;
  // driveArg counts A as 0, while the disk services are given 1 for A.
  const int drive = driveArg(a[1], true) + 1;
  long long n = Kilo ? (Total ? DiskMaxK(drive) : DiskFreeK(drive)) : (Total ? DiskMax(drive) : DiskFree(drive));
  // Without the clamp a larger count would lose its upper bits in the cast: 5 GB in bytes is
  // answered as 2147483647.
  if (n > 0x7FFFFFFFLL) n = 0x7FFFFFFFLL;
  return setLong(r, std::int32_t(n));
}

int unAssignM(int, A a, D*) {
  D* v = kelResolveOperand(a[0]);
  auto* f = static_cast<kelFileSystemValue*>(v);
  // Taking the state out of the table hands it back for deletion, and its destructor closes a
  // search that is still open.
  if (f->object) delete gStates.release(f->object);
  // With the number at 0, stateOf returns null from now on and a second unAssign has nothing left
  // to delete.
  f->object = 0;
  v->flags = std::uint8_t(v->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError));
  return 1;
}
int isFixedTypeM(int, A, D* r) { return setLogical(r, true); }
int dataTypeM(int, A, D* r) { return setText(r, "FileSystem"); }
int isAssignedM(int, A a, D* r) { return setLogical(r, kelIsAssigned(kelResolveOperand(a[0]))); }

// ---- The value ------------------------------------------------------------------------------------

void clearFs(D* v) {
  auto* f = static_cast<kelFileSystemValue*>(v);
  if (f->object) delete gStates.release(f->object);
  f->object = 0;
  v->flags = std::uint8_t(v->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError));
}
void destructor(D* v, int flags) {
  // The state goes first, while the value is still a FileSystem. Then the value falls back to the
  // base table, and bit 0 of flags asks for the storage to be freed too.
  clearFs(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
// Duplicating copies the whole state, the running search included (it gets its own search,
// started again at the same file).
int dup(D* source, D* target) {
  auto* t = static_cast<kelFileSystemValue*>(kelResolveOperand(target));
  FileSystemState* s = stateOf(source);
  target->flags = source->flags;
  if (!s) return 1;
  // A state the target already has is reused; a new one is made only where there is none.
  FileSystemState* d = t->object ? gStates.get(t->object) : nullptr;
  if (!d) {
    d = new FileSystemState;
    t->object = gStates.add(d);
  }
  // Must come before the members are overwritten, or the target's own search handle would be lost
  // unclosed.
  d->endSearch();
  d->drive = s->drive, d->dir = s->dir, d->pattern = s->pattern, d->data = s->data;
  if (s->current()) {
    WIN32_FIND_DATAA data{};
    // A search handle cannot be shared, since each state closes its own. A second search with the
    // same pattern is run forward until it meets the same file name. If that file has gone, the
    // search is closed and the copy has no current file.
    HANDLE h = FindFirstFileA(s->pattern.c_str(), &data);
    while (h != INVALID_HANDLE_VALUE && std::strcmp(data.cFileName, s->data.cFileName) != 0)
      if (!FindNextFileA(h, &data)) FindClose(h), h = INVALID_HANDLE_VALUE;
    d->search = h;
  }
  return 1;
}
// These two fill slots that must not be used for a FileSystem, so reaching one is an internal
// error.
kelDatum* refuseCopy(D*, void*) { kelValueInternalError(34818, "kelfsys", __LINE__); }
int refuseProperty(D*, std::int32_t, D*) { kelValueInternalError(34818, "kelfsys", __LINE__); }
int classIdOf(D*) { return kelClassFileSystem; }
int sizeOf(D*) { return int(sizeof(kelFileSystemValue)); }
int hasLinks(D*) { return 1; }
void getLinks(D* v, std::uint32_t* x, std::uint32_t* y) {
  auto* f = static_cast<kelFileSystemValue*>(v);
  // Either pointer may be null when the caller wants only one of the two numbers.
  if (x) *x = f->pair1;
  if (y) *y = f->pair2;
}
void setLinks(D* v, std::uint32_t x, std::uint32_t y) {
  auto* f = static_cast<kelFileSystemValue*>(v);
  f->pair1 = x, f->pair2 = y;
}
const kelClassDescription kDesc{kelClassFileSystem, "FileSystem"};
const kelClassDescription* descOf(D*) { return &kDesc; }

const kelSlotTable kTable = [] {
  kelSlotTable t{};
  // The functions are given by position, so their order has to stay the one that
  // kelFillHandleClassSlots expects.
  kelFillHandleClassSlots(t, {kelAsSlot(&descOf), kelAsSlot(&destructor), kelAsSlot(&clearFs), kelAsSlot(&sizeOf),
                              kelAsSlot(&refuseCopy), kelAsSlot(&classIdOf), kelAsSlot(&refuseProperty),
                              kelAsSlot(&hasLinks), kelAsSlot(&getLinks), kelAsSlot(&setLinks), kelAsSlot(&dup)});
  return t;
}();

// Construction makes the state record; only unAssign drops it.
void* construct(void* storage, std::uintptr_t) {
  auto* v = static_cast<kelFileSystemValue*>(storage);
  // The header is set up first, marking the value as assigned, so that it is usable at once.
  kelInitHeader(v, &kTable, kelClassFileSystem, kelFlagFixedClass | kelFlagAssigned | kelFlagOwnsStorage,
                sizeof(kelFileSystemValue));
  auto* st = new FileSystemState;
  v->object = gStates.add(st);
  // If the table gave no number, the state could not be reached again, so it is deleted here and
  // the value is left without one.
  if (!v->object) delete st;
  return storage;
}
// Objects in one source file are initialised in the order they are defined, so kTable is filled
// before this installer makes construct available.
const kelConstructorHooks<kelClassFileSystem, sizeof(kelFileSystemValue), &construct> gInstaller;

constexpr std::uint8_t FS = kelClassFileSystem;
// Four names appear twice: SplitFullFileName, fullName, enumFileList and findNext. The number
// tells the forms apart. Routines that take a FileSystem value find it in a[0] and their arguments
// from a[1]; the others have their first argument in a[0].
const kelRoutineBinding kBindings[] = {
    {FS, 0, "drives", drivesM},
    {FS, 1, "totalDiskSpace", diskM<true, false>},
    {FS, 2, "freeDiskSpace", diskM<false, false>},
    {FS, 3, "totalDiskSpaceEx", diskM<true, true>},
    {FS, 4, "freeDiskSpaceEx", diskM<false, true>},
    {FS, 5, "existDrive", existDriveM},
    {FS, 6, "isRemote", driveIsM<DRIVE_REMOTE, DRIVE_REMOTE>},
    {FS, 7, "isFixed", driveIsM<DRIVE_FIXED, DRIVE_FIXED>},
    {FS, 8, "isRemovable", driveIsM<DRIVE_REMOVABLE, DRIVE_CDROM>},
    {FS, 9, "rename", renameM},
    {FS, 10, "copy", copyM},
    {FS, 11, "delete", deleteM},
    {FS, 12, "makeDir", makeDirM},
    {FS, 13, "deleteDir", deleteDirM},
    {FS, 14, "getDrive", getDrive},
    {FS, 15, "setDrive", setDrive},
    {FS, 16, "getDir", getDir},
    {FS, 17, "setDir", setDir},
    {FS, 18, "windowsDir", systemFolderP<windowsDirectory>},
    {FS, 19, "windowsSystemDir", systemFolderP<systemDirectory>},
    {FS, 20, "WorkingDir", folderP<AppGetWorkingDirLen, AppGetWorkingDir>},
    {FS, 21, "PrivDir", folderP<AppGetPrivDirLen, AppGetPrivDir>},
    {FS, 22, "StartUpDir", folderP<AppGetStartUpDirLen, AppGetStartUpDir>},
    {FS, 23, "SplitFullFileName", splitP},
    {FS, 24, "SplitFullFileName", splitDynP},
    {FS, 25, "fullName", fullNameP},
    {FS, 26, "enumFileList", enumToTable},
    {FS, 27, "enumFileList", enumToArray},
    {FS, 28, "findFirst", findFirstM},
    {FS, 29, "findNext", findNextM},
    {FS, 30, "findNext", findNextM},
    {FS, 31, "name", nameM},
    {FS, 32, "shortName", shortNameM},
    {FS, 33, "fullName", fullNameM},
    {FS, 34, "size", sizeM},
    {FS, 35, "time", timeM},
    {FS, 36, "accessRights", accessRightsM},
    {FS, 37, "getFileAccessRights", getFileAccessRightsP},
    {FS, 38, "setFileAccessRights", setFileAccessRightsP},
    {FS, 39, "isFile", isFileP},
    {FS, 40, "isDir", isDirP},
    {FS, 41, "unAssign", unAssignM},
    {FS, 42, "isFixedType", isFixedTypeM},
    {FS, 43, "DataType", dataTypeM},
    {FS, 44, "isAssigned", isAssignedM},
    {FS, 45, "setPrivDir", setDesktopDirP<WM_SETPRIVDIR, 35144>},
    {FS, 46, "setWorkingDir", setDesktopDirP<WM_SETWORKDIR, 35064>},
    {FS, 47, "setDirLock", dirLockP<true>},
    {FS, 48, "clearDirLock", dirLockP<false>},
    {FS, 49, "isValidFile", isValidFileP},
    {FS, 50, "isValidDir", isValidDirP},
};

}  // namespace krfilesys

bool kelFileSystemResolvePath(kelDatum* fileSystem, const std::string& name, std::string* out, bool convert) {
  FileSystemState* st = krfilesys::stateOf(fileSystem);
  // Cleared here as well, because kelResolvePath is not called when the value has no state.
  out->clear();
  return st && kelResolvePath(st, name, out, convert);
}
bool kelFileSystemFileExists(kelDatum* fileSystem, const std::string& name) {
  // A value of another class is an internal error raised by stateOf; one that was unassigned
  // simply answers false.
  FileSystemState* st = krfilesys::stateOf(fileSystem);
  return st && krfilesys::fileExists(st, name);
}

const kelRoutineBinding* kelFileSystemBindings(int* count) {
  *count = int(sizeof krfilesys::kBindings / sizeof krfilesys::kBindings[0]);
  return krfilesys::kBindings;
}

}  // namespace kelsys
