// LB_DIR and CB_DIR: a list box filled with the names of a folder's files, its sub
// folders as "[name]" and the drives as "[-c-]", chosen by the DDL_* attributes.
//
// Hidden and system entries are listed only when their bit is asked for. Without
// DDL_EXCLUSIVE every other file is listed; with it only the files having one of the
// asked attributes (read-only, hidden, system, archive). Folders come with DDL_DIRECTORY, drives with DDL_DRIVES. The
// pattern chooses folders as it chooses files; "." is never listed.
#include <cstring>
#include <string>
#include "ctl_common.h"
#include "ctl_listbox.h"
#include "win32/file.h"

namespace vrctl {
namespace {

constexpr DWORD kFileBits = DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE;

bool Wanted(UINT attributes, DWORD fileAttributes) {
  DWORD bits = fileAttributes & kFileBits;
  bool hiddenOk = !(bits & FILE_ATTRIBUTE_HIDDEN) || (attributes & DDL_HIDDEN);
  bool systemOk = !(bits & FILE_ATTRIBUTE_SYSTEM) || (attributes & DDL_SYSTEM);
  if (fileAttributes & FILE_ATTRIBUTE_DIRECTORY) return (attributes & DDL_DIRECTORY) && hiddenOk && systemOk;
  if (!hiddenOk || !systemOk) return false;
  return !(attributes & DDL_EXCLUSIVE) || (bits & attributes & kFileBits) != 0;
}

}  // namespace

LRESULT ListDirectory(HWND list, UINT attributes, const char* pattern) {
  if (pattern == nullptr || *pattern == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return LB_ERR;
  }
  LRESULT last = LB_ERR;
  auto add = [&](const std::string& text) {
    LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (at == LB_ERRSPACE) return false;
    if (at >= 0) last = at;
    return true;
  };
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // A pattern that matches nothing is no error; a folder that does not exist is.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) return LB_ERR;
  } else {
    do {
      if (std::strcmp(found.cFileName, ".") == 0) continue;
      if (!Wanted(attributes, found.dwFileAttributes)) continue;
      std::string name = found.cFileName;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) name = "[" + name + "]";
      if (!add(name)) {
        FindClose(search);
        return LB_ERRSPACE;
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  if (attributes & DDL_DRIVES) {
    DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
      if (!(drives & (1u << i))) continue;
      std::string name = "[-";
      name += static_cast<char>('a' + i);
      name += "-]";
      if (!add(name)) return LB_ERRSPACE;
    }
  }
  return last;
}

}  // namespace vrctl
