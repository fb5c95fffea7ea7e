// Style-sheet ("prototype") files that the form and report designers offer: screen style
// sheets (.FT) and printer style sheets (.FP), found in the style-sheet directory, the
// home directory, the working directory and the desktop's "Designer" settings.
#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "coresvc/dosfile.h"
#include "coresvc/startup.h"
#include "coresvc/strutil.h"
#include "coresvc/titles.h"
#include "win32/registry.h"

namespace {

// The directories are stored as the default values of subkeys below this key, so a setting's name
// is a subkey and not a value name.
const char kConfigurationKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Configuration";
const char kDefaultStyleSheet[] = "VUDOZUV.AD";
// Doubles as the answer for a bad kind or null callback in APenumProtoObject and as AddToCombo's
// non-zero request to stop.
const DWORD kBadKind = 33026;
const DWORD kBadFileName = 33067;
const DWORD kShowCancel = ERRDLG_CANCEL;

// A null result marks an unknown kind, and callers use it as their argument check. The dot is part
// of the text, so comparisons with GetExtension's result start at extension + 1.
const char* ExtensionOf(int kind) { return kind == PROTO_SCREEN ? ".FT" : kind == PROTO_PRINTER ? ".FP" : nullptr; }

// The default value of a key under the configuration key, or false.
bool ReadConfigurationDir(const char* subKey, LPSTR buffer, int size) {
  std::string name = std::string(kConfigurationKey) + "\\" + subKey;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, length = static_cast<DWORD>(size);
  LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &length);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) {
    // A failed query may still have written to the buffer. Emptying it lets the caller's fallback
    // start from an empty string.
    buffer[0] = 0;
    return false;
  }
  // Registry strings may be stored without a terminator. This covers a value that fills the
  // buffer; for a shorter one the callers' memset beforehand supplies the zero.
  buffer[size - 1] = 0;
  return true;
}

// Appends a backslash when there is room; the length of the text.
int AppendBackslash(LPSTR buffer, int size) {
  // With size 10, a text of 8 characters gets its backslash and 9 is returned. A text of 9 has no
  // room beside the terminator and stays as it is.
  int length = lstrlenA(buffer);
  if (length + 1 < size) {
    buffer[length++] = '\\';
    buffer[length] = 0;
  }
  return length;
}

// The session's working directory.
// Not built: the database sessions; the desktop's working directory stands for theirs.
std::string WorkingDirectory() {
  char dir[MAX_PATH] = "";
  AppGetWorkingDir(dir, sizeof dir);
  std::string result = dir;
  while (result.size() > 3 && result.back() == '\\') result.pop_back();
  return result;
}

// A name's full path in the session: relative names lie in the working directory.
std::string FullPathInSession(LPCSTR name) {
  std::string path = name;
  if (!IsAbsPath(name)) {
    std::string dir = WorkingDirectory();
    if (!dir.empty()) path = dir + (dir.back() == '\\' ? "" : "\\") + name;
  }
  char full[MAX_PATH];
  LPSTR filePart = nullptr;
  // On a short buffer GetFullPathNameA returns the size it needs, and on failure 0. Both cases
  // fall back to the joined path, not normalised.
  DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, &filePart);
  return length && length < sizeof full ? std::string(full) : path;
}

// The directory part of a path without its final backslash.
std::string DirectoryOf(const std::string& path) {
  // GetFileName's result points into the path, so the pointer difference is the directory's
  // length. The loop below stops at three characters, which keeps the backslash of a root such as
  // "C:\".
  LPCSTR file = GetFileName(path.c_str());
  std::string dir(path.c_str(), file - path.c_str());
  while (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  return dir;
}

// A name with the project (working) directory taken off its front.
std::string StripProject(const std::string& name) {
  std::string dir = WorkingDirectory();
  // For the directory "C:\Work", the name "C:\Work\A.FT" has its backslash at index 7 and becomes
  // "A.FT". The test at that index keeps "C:\Workshop\A.FT" whole, and case is ignored.
  if (!dir.empty() && name.size() > dir.size() + 1 && name[dir.size()] == '\\' &&
      lstrcmpiA(name.substr(0, dir.size()).c_str(), dir.c_str()) == 0)
    return name.substr(dir.size() + 1);
  return name;
}

// Lists pattern's matches; full: the callback gets directory + name, else the name alone.
// True when the callback asked to stop.
bool ListMatches(const std::string& dir, const char* extension, bool full, ProtoEnumProc callback, LONG_PTR user) {
  std::string prefix = dir;
  if (!prefix.empty() && prefix.back() != '\\') prefix += '\\';
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((prefix + "*" + extension).c_str(), &found);
  // A directory that is absent or has no match counts as listed, so the enumeration goes on to the
  // next place.
  if (search == INVALID_HANDLE_VALUE) return false;
  bool stop = false;
  do {
    // In a do-while loop, continue goes to the condition, so the next entry is still fetched after
    // a directory is skipped.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string name = full ? prefix + found.cFileName : std::string(found.cFileName);
    // The name lives until the callback returns, so a callback that wants to keep it must copy it.
    stop = callback(user, name.c_str()) != 0;
  } while (!stop && FindNextFileA(search, &found));
  FindClose(search);
  return stop;
}

// Passed through the enumeration as its user value; count covers the names that the combo box
// accepted.
struct ComboFill {
  HWND combo;
  LONG count;
};

// A full or failing combo box ends the enumeration by a non-zero answer. The caller sees this as a
// smaller count, not as an error code.
LONG AddToCombo(LONG_PTR user, LPCSTR name) {
  auto* fill = reinterpret_cast<ComboFill*>(user);
  LRESULT index = SendMessageA(fill->combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  if (index == CB_ERR || index == CB_ERRSPACE) return static_cast<LONG>(kBadKind);
  ++fill->count;
  return 0;
}

// A start index of -1 searches the whole list. The comparison covers the entire string and ignores
// case.
LRESULT FindExact(HWND combo, LPCSTR text) {
  return SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
}

void ShowNameError(DWORD code, LPCSTR text) {
  // Logged inside a bracket so that it is shown once, with the name and Cancel.
  APInfo* app = AppGetInfo();
  OpenErrorStack(app);
  LogErrorStack(app, code, 1);
  CloseErrorStackNoShow(app, nullptr);
  ShowErrorStackDialog(app, kShowCancel, text, nullptr, nullptr, nullptr);
}

}  // namespace

// Without a configured directory, the home is a subdirectory beside the library: a module
// "C:\APP\X.DLL" gives "C:\APP\VNDLHOME\". The result is cut to size, and the returned length
// includes the added backslash.
int coresvc::APgetHomeDir(LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::memset(buffer, 0, size);
  if (!ReadConfigurationDir("HomeDir", buffer, size)) {
    char module[MAX_PATH] = "";
    GetModuleFileNameA(coresvc::LibraryInstance(), module, sizeof module);
    char* cut = strrchr(module, '\\');
    if (cut)
      cut[1] = 0;
    else
      module[0] = 0;
    lstrcpynA(buffer, module, size);
    int length = lstrlenA(buffer);
    lstrcpynA(buffer + length, "VNDLHOME", size - length);
  }
  return AppendBackslash(buffer, size);
}

// Unlike the home directory this one has no fallback: 0 means that none is configured, and the
// enumeration then skips it.
int coresvc::APgetStyleSheetDir(LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::memset(buffer, 0, size);
  if (!ReadConfigurationDir("StyleSheetDir", buffer, size)) return 0;
  return AppendBackslash(buffer, size);
}

// A stop requested by the callback also returns 0, so a caller that must know about it has to
// record it through user.
SRVAPI DWORD APenumProtoObject(HWND desktop, int kind, ProtoEnumProc callback, LONG_PTR user) {
  const char* extension = ExtensionOf(kind);
  if (!extension || !callback) return kBadKind;
  char dir[MAX_PATH];
  std::string lastListed;
  if (coresvc::APgetStyleSheetDir(dir, sizeof dir) > 0) {
    lastListed = DirectoryOf(dir);
    if (ListMatches(lastListed, extension, true, callback, user)) return 0;
  }
  coresvc::APgetHomeDir(dir, sizeof dir);
  lastListed = DirectoryOf(dir);
  if (ListMatches(lastListed, extension, true, callback, user)) return 0;
  std::string working = WorkingDirectory();
  // Files of the working directory are passed as bare names, the form that StripProject gives to a
  // stored setting. That lets APselectCurrentProto find them in the combo box by exact text.
  if (!working.empty() && lstrcmpiA(working.c_str(), lastListed.c_str()) != 0)
    if (ListMatches(working, extension, false, callback, user)) return 0;
  // The numbering must have no gaps: if ProtoList3 is missing, ProtoList4 is not read.
  for (int n = 1; n <= 20; ++n) {
    char key[16];
    snprintf(key, sizeof key, "ProtoList%d", n);
    LPSTR value = coresvc::ReadDesktopSetting(desktop, "Designer", key);
    if (!value) break;
    LPCSTR known = GetExtension(value);
    // Entries of the other kind are passed over, and so are files in the working directory, which
    // were listed above by bare name.
    bool take = *known && lstrcmpiA(known, extension + 1) == 0 &&
                lstrcmpiA(DirectoryOf(FullPathInSession(value)).c_str(), working.c_str()) != 0;
    bool stop = take && callback(user, value) != 0;
    // The setting's text belongs to this loop and is released after the callback has used it.
    fastfree(value);
    if (stop) break;
  }
  return 0;
}

SRVAPI LONG APbuildProtoList(HWND desktop, HWND combo, int kind) {
  ComboFill fill{combo, 0};
  APenumProtoObject(desktop, kind, AddToCombo, reinterpret_cast<LONG_PTR>(&fill));
  return fill.count;
}

// Returns 1 for an existing file, 2 for a valid name that does not exist yet and 0 for a rejected
// one. The name is rewritten in place with its extension and in capitals, so its buffer must hold
// MAX_PATH bytes.
SRVAPI LONG APexistProtoFileName(HWND window, int kind, LPSTR name) {
  const char* extension = ExtensionOf(kind);
  if (!extension || !name) return 0;
  if (LPSTR known = GetExtension(name); *known) {
    // GetExtension points behind the dot, so the dot is cut off together with the extension. A
    // different extension is refused without a message.
    LPSTR dot = known > name && known[-1] == '.' ? known - 1 : nullptr;
    if (dot && lstrcmpiA(dot, extension) != 0) return 0;
    *(dot ? dot : known) = 0;
  }
  // A stem of 256 characters plus ".FT" makes 259 and leaves room for the terminator; one of 257
  // is refused before anything is appended.
  if (lstrlenA(name) + lstrlenA(extension) >= MAX_PATH) {
    ShowNameError(kBadFileName, name);
    return 0;
  }
  lstrcatA(name, extension);
  CharUpperA(name);
  std::string full = FullPathInSession(name);
  char valid[MAX_PATH];
  if (ValidateFileName(nullptr, full.c_str(), valid)) {
    if (FileExists(full.c_str())) return 1;
    if (!HasWildcardChars(full.c_str())) return 2;
    char ansi[MAX_PATH], shortened[MAX_PATH];
    OemToCharA(full.c_str(), ansi);
    // A limit of 21 counts the terminator, so the dialog shows at most 20 characters.
    coresvc::AbbreviateName(ansi, 21, shortened);
    ShowNameError(kBadFileName, shortened);
    return 0;
  }
  ShowNameError(kBadFileName, full.c_str());
  return 0;
}

// The answer tells whether the stored setting could be selected. On 0 the default style sheet is
// selected instead, after being added if the list lacked it.
SRVAPI LONG APselectCurrentProto(HWND desktop, HWND combo, int kind) {
  if (!ExtensionOf(kind)) return 0;
  LRESULT index = CB_ERR;
  bool selected = false;
  if (LPSTR value =
          coresvc::ReadDesktopSetting(desktop, "Designer", kind == PROTO_SCREEN ? "ProtoFile" : "ProtoFilePrt")) {
    char name[MAX_PATH];
    lstrcpynA(name, StripProject(value).c_str(), sizeof name);
    fastfree(value);
    index = FindExact(combo, name);
    if (index != CB_ERR) {
      selected = true;
    } else if (APexistProtoFileName(GetParent(combo), kind, name) == 1) {
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      index = FindExact(combo, name);
      selected = true;
    }
  }
  if (!selected) {
    index = FindExact(combo, kDefaultStyleSheet);
    if (index == CB_ERR) {
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kDefaultStyleSheet));
      index = FindExact(combo, kDefaultStyleSheet);
    }
  }
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  return selected ? 1 : 0;
}
