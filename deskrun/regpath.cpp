// Registry and path services of the desktop.
#include "regpath.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "win32/errors.h"
#include "win32/file.h"
#include "win32/module.h"
#include "win32/sysinfo.h"

namespace deskrun {

namespace {

std::string upperCopy(std::string s) {
  // The cast to unsigned char matters: std::toupper is undefined for the negative values a plain
  // char can have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Where `part` starts in `text`, exact or without case.
size_t findText(const std::string& text, const std::string& part, bool exact, size_t from = 0) {
  // Upper-casing works byte by byte and keeps the length, so a position found in the upper-case
  // copy also holds in the original text.
  return exact ? text.find(part, from) : upperCopy(text).find(upperCopy(part), from);
}

// A token as it is written in texts, with the id that SpecialFolders::GetFolder turns into a
// folder.
struct Token {
  const char* name;
  int folderId;
};
// The folder tokens in the order they are replaced, each with the shell folder id it stands for.
const Token kTokens[] = {
#include "data/pathtokens.inc"
};

constexpr char kTokenListKey[] = "Software\\Tolvo\\Stowage\\9\\PathTokens";
constexpr char kShellFoldersTail[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kUserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The "Shell Folders" texts of the default user (the system's form of the key).
std::string shellFolder(const char* value) {
  // RegGetString takes the part after the last backslash as the value name, so the folder's name
  // is simply appended to the key path.
  return RegGetString(HKEY_USERS, std::string(".Default\\") + kShellFoldersTail + "\\" + value);
}
// Whether the key can be opened decides, throughout SpecialFolders, between the registry's folders
// and paths built from the Windows folder.
bool shellFoldersOpen() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_USERS, (std::string(".Default\\") + kShellFoldersTail).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// One probe file: made, closed and deleted.
bool probe(const std::string& path) {
  // CREATE_ALWAYS empties a file that already has this name, and the file is deleted afterwards,
  // so the path must be one that nobody needs.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  DeleteFileA(path.c_str());
  return true;
}

// Asks for the size first and then reads the bytes; the final resize keeps only what the second
// query reports. Without a value the answer is false.
bool readBinary(HKEY key, const char* name, std::string& data, DWORD& type) {
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  data.assign(size, '\0');
  return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS &&
         (data.resize(size), true);
}

}  // namespace

// ---- registry ------------------------------------------------------------------------------

bool ParseRootKey(const std::string& name, HKEY* root) {
  static const struct {
    const char* name;
    HKEY key;
  } kRoots[] = {{"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_USERS", HKEY_USERS},
                {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA}, {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
                {"HKEY_DYN_DATA", HKEY_DYN_DATA}};
  // Surrounding blanks are allowed, but the name must match in exact case and in its long form. On
  // failure the caller's root is left null.
  const std::string trimmed = TrimText(name);
  if (root) *root = nullptr;
  for (const auto& r : kRoots)
    if (trimmed == r.name) {
      if (root) *root = r.key;
      return true;
    }
  return false;
}

std::string QueryValueText(HKEY key, const char* name) {
  char buffer[256] = {};
  // One byte of the buffer is kept for the terminator. A value of more than 255 bytes makes the
  // query fail, and the answer is an empty text.
  DWORD size = 255, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) return "";
  buffer[size < 256 ? size : 255] = '\0';
  return TrimText(buffer);
}

std::string RegGetString(HKEY root, const std::string& valuePath) {
  // The last backslash separates key and value: "Software\A\Dir" opens "Software\A" and reads
  // "Dir". Without a backslash the value is read from the root key itself.
  const size_t cut = valuePath.rfind('\\');
  const std::string keyPath = cut == std::string::npos ? "" : valuePath.substr(0, cut);
  const std::string value = cut == std::string::npos ? valuePath : valuePath.substr(cut + 1);
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  std::string text = QueryValueText(key, value.c_str());
  RegCloseKey(key);
  return text;
}

// Answers 0 or a sum of bits: 1 the destination cannot be created, 2 the source cannot be opened,
// 4 a bad source name, 8 a bad destination name, 0x10 a folder named by a value could not be made.
// The bits of subkeys are added to those of their parent.
long CopyRegistryTree(const char* source, const char* destination, int recurse, int checkPaths, bool overwrite) {
  const std::string from = TrimText(source ? source : ""), to = TrimText(destination ? destination : "");
  long bits = 0;
  // Refuses a destination whose text occurs within the source's, such as copying a key onto itself
  // or onto its own parent. An empty destination is caught here as well.
  if (ContainsText(from, to, false)) bits |= 8;
  HKEY fromRoot = nullptr, toRoot = nullptr;
  const size_t fs = from.find('\\'), ts = to.find('\\');
  const std::string fromPath = fs == std::string::npos ? "" : from.substr(fs + 1);
  const std::string toPath = ts == std::string::npos ? "" : to.substr(ts + 1);
  // A root key alone is not accepted; a path must follow it.
  if (!ParseRootKey(TextBefore(from, "\\"), &fromRoot) || fromPath.empty()) bits |= 4;
  if (!ParseRootKey(TextBefore(to, "\\"), &toRoot) || toPath.empty()) bits |= 8;
  if (bits) return bits;
  HKEY in = nullptr, out = nullptr;
  if (RegOpenKeyExA(fromRoot, fromPath.c_str(), 0, KEY_READ, &in) != ERROR_SUCCESS) return 2;
  if (RegCreateKeyExA(toRoot, toPath.c_str(), 0, nullptr, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr,
                      &out, nullptr) != ERROR_SUCCESS) {
    RegCloseKey(in);
    return 1;
  }
  DWORD subKeys = 0;
  RegQueryInfoKeyA(in, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  const bool destinationAsked = RegQueryInfoKeyA(out, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  for (DWORD i = 0; destinationAsked; i++) {
    char name[256];
    DWORD nameSize = sizeof name, type = 0, size = 0;
    // The first call fetches only the name, type and size, and the second fetches the data. An
    // error, including the normal end of the list, ends the loop.
    if (RegEnumValueA(in, i, name, &nameSize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    std::string data(size, '\0');
    // The first call replaced this with the length of the name; it must again be the buffer's
    // size, or the second call would find the buffer too small.
    nameSize = sizeof name;
    if (RegEnumValueA(in, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
      break;
    data.resize(size);
    std::string mine;
    DWORD mineType = 0;
    const bool present = readBinary(out, name, mine, mineType);
    // A value of no bytes, or of a lone terminator, counts as missing and is filled in even
    // without `overwrite`; other existing values are kept.
    const bool empty = !present || mine.empty() || (mine.size() == 1 && mine[0] == '\0');
    if (!empty && !overwrite) continue;
    const bool textual = type == REG_NONE || type == REG_SZ || type == REG_EXPAND_SZ || type == REG_BINARY ||
                         type == REG_MULTI_SZ;
    std::string expanded;
    // Only a value in which a token was really replaced takes this branch; the others are copied
    // byte for byte below.
    if (textual && data.size() >= 6 && ExpandPathTokens(std::string(data.c_str()), nullptr, true, &expanded)) {
      // The size includes the terminator, which c_str() supplies.
      RegSetValueExA(out, name, 0, type, reinterpret_cast<const BYTE*>(expanded.c_str()),
                     static_cast<DWORD>(expanded.size() + 1));
      // An expanded value is taken for a folder path, and the folder is created if need be. A
      // failure is only recorded; the value stays written.
      if (checkPaths && !CreateDirectoryPath(expanded)) bits |= 0x10;
    } else {
      RegSetValueExA(out, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    }
  }
  if (recurse && subKeys)
    for (DWORD i = 0;; i++) {
      char name[256];
      DWORD nameSize = sizeof name;
      if (RegEnumKeyExA(in, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      // Each level opens its own pair of keys from the full path texts. A failing subkey adds its
      // bits, but its neighbours are still copied.
      bits |= CopyRegistryTree(JoinPath(from, name, true).c_str(), JoinPath(to, name, true).c_str(), recurse,
                               checkPaths, overwrite);
    }
  RegCloseKey(in);
  RegCloseKey(out);
  return bits;
}

// ---- texts ---------------------------------------------------------------------------------

bool ContainsText(const std::string& text, const std::string& part, bool exact) {
  return findText(text, part, exact) != std::string::npos;
}
bool EqualsText(const std::string& a, const std::string& b, bool exact) {
  return exact ? a == b : upperCopy(a) == upperCopy(b);
}
std::string TextBefore(const std::string& text, const std::string& separator, bool exact) {
  // Without the separator the whole text is answered, so "HKEY_USERS" alone still gives a root
  // name.
  const size_t at = findText(text, separator, exact);
  return at == std::string::npos ? text : text.substr(0, at);
}
std::string TextAfter(const std::string& text, const std::string& separator, bool exact) {
  // Without the separator the answer is empty, unlike in TextBefore: for "A\B" the two give "A"
  // and "B", for "A" they give "A" and an empty text.
  const size_t at = findText(text, separator, exact);
  return at == std::string::npos ? "" : text.substr(at + separator.size());
}
std::string TrimText(const std::string& text) {
  const size_t b = text.find_first_not_of(" \t\r\n"), e = text.find_last_not_of(" \t\r\n");
  // A text of blanks only has no first character to keep and becomes empty.
  return b == std::string::npos ? "" : text.substr(b, e - b + 1);
}
std::string StripLeading(const std::string& text, const std::string& separator) {
  // Removes the separator once at most, in exact case; an empty separator changes nothing.
  return !separator.empty() && text.compare(0, separator.size(), separator) == 0 ? text.substr(separator.size()) : text;
}
std::string StripTrailing(const std::string& text, const std::string& separator) {
  return !separator.empty() && text.size() >= separator.size() &&
                 text.compare(text.size() - separator.size(), separator.size(), separator) == 0
             ? text.substr(0, text.size() - separator.size())
             : text;
}
std::string ReplaceText(const std::string& text, const std::string& from, const std::string& to, bool exact) {
  // An empty search text would be found at position 0 forever.
  if (from.empty()) return text;
  std::string out, rest = text;
  for (size_t at; (at = findText(rest, from, exact)) != std::string::npos;) {
    // What has been replaced moves to `out` and is not searched again, so a replacement that
    // contains the search text cannot loop. It also means a single pass: halving double
    // backslashes turns four into two, not one.
    out += rest.substr(0, at) + to;
    rest.erase(0, at + from.size());
  }
  return out + rest;
}
int SplitText(const std::string& text, const std::string& separator, std::vector<std::string>& parts) {
  // The list is replaced, not extended. Empty text gives 0 parts, yet "a;;b" gives three with an
  // empty middle one, and a trailing separator gives an empty last part; callers have to skip
  // these.
  parts.clear();
  if (text.empty()) return 0;
  size_t start = 0;
  for (size_t at; !separator.empty() && (at = text.find(separator, start)) != std::string::npos;) {
    parts.push_back(TrimText(text.substr(start, at - start)));
    start = at + separator.size();
  }
  parts.push_back(TrimText(text.substr(start)));
  return static_cast<int>(parts.size());
}

// ---- paths ---------------------------------------------------------------------------------

std::string JoinPath(const std::string& folder, const std::string& name, bool normalise) {
  const std::string f = TrimText(folder), n = TrimText(name);
  // A folder that ends in a backslash gives a doubled one here: "C:\" and "x" become "C:\\x",
  // which only the normalised form reduces to "C:\x".
  const std::string joined = f.empty() ? n : f + "\\" + n;
  return normalise ? NormalisePath(joined, false) : joined;
}

std::string NormalisePath(const std::string& path, bool trimParts) {
  std::string p = path;
  if (trimParts) {
    std::vector<std::string> parts;
    SplitText(path, "\\", parts);
    p.clear();
    // Each part gets a backslash, the last one included; the surplus one is removed further down.
    for (const std::string& part : parts) p += part + "\\";
  }
  // Noted before the doubled backslashes are reduced, since that would also shorten a UNC prefix:
  // "\\srv\share" becomes "\srv\share" and then gets its first backslash back.
  const bool unc = TrimText(p).compare(0, 2, "\\\\") == 0;
  p = ReplaceText(p, "\\\\", "\\", true);
  if (unc) p = "\\" + p;
  if (!p.empty() && p.back() == '\\') p.pop_back();
  p = TrimText(p);
  // Restores the backslash after a drive: "C:Temp" becomes "C:\Temp", and "C:\", which has just
  // lost its last character, becomes "C:\" again. Texts containing '>' are left alone.
  if (p.find(':') != std::string::npos && p.find(":\\") == std::string::npos && p.find('>') == std::string::npos)
    p = ReplaceText(p, ":", ":\\", true);
  return p;
}

std::string ParentPath(const std::string& path) {
  // "C:\A\B" gives "C:\A", and "C:\A" gives "C:" without a backslash. A path without any backslash
  // has no parent, which is what ends the recursion in CreateDirectoryPath.
  const size_t at = path.rfind('\\');
  return at == std::string::npos ? "" : path.substr(0, at);
}
std::string LastComponent(const std::string& path) {
  const size_t at = path.rfind('\\');
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string PathRoot(const std::string& path) {
  std::string p = TrimText(path);
  if (!p.empty() && p.back() == '\\') p.pop_back();
  const size_t colon = p.find(':');
  // A drive is accepted only with its colon in second place: "C:\A" gives "C:", "AB:\x" gives
  // nothing. The root carries no backslash at its end.
  if (colon != std::string::npos) return colon == 1 ? p.substr(0, 2) : "";
  if (p.find("\\\\") != std::string::npos) {
    // A UNC path: \\server\share. This platform connects no network drives, so the share named
    // by the path is its root.
    std::vector<std::string> parts;
    // "\\server\share\x" splits into two empty parts, "server", "share" and "x", so at least four
    // parts are needed for a share to be there.
    if (SplitText(p, "\\", parts) > 3 && !parts[2].empty()) return "\\\\" + parts[2] + "\\" + parts[3];
  }
  return "";
}

bool PathIsFolder(const std::string& path) {
  std::string p = TrimText(path);
  // A path without a drive or share is never taken for a folder, whatever the current directory
  // holds.
  if (p.empty() || PathRoot(p).empty()) return false;
  // "C:" alone means the current directory of that drive; the backslash makes it the root.
  if (p.size() == 2 && p[1] == ':') p += "\\";
  const DWORD a = GetFileAttributesA(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathHasFile(const std::string& path) {
  if (path.empty()) return false;
  const DWORD a = GetFileAttributesA(path.substr(0, 260).c_str());
  // A folder of this name does not count as a file.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDirectoryPath(const std::string& path) {
  if (path.empty()) return false;
  if (PathIsFolder(path)) return true;
  const std::string parent = ParentPath(path);
  // Missing parents are made first: for "C:\A\B" the recursion makes "C:\A" and stops at "C:",
  // which is already a folder. The comparison with `path` guards against a parent that does not
  // get shorter.
  if (!parent.empty() && parent != path && !PathIsFolder(parent)) CreateDirectoryPath(parent);
  CreateDirectoryA(path.c_str(), nullptr);
  // The result is judged by what exists now and not by the call above, so a folder made by another
  // program in the meantime also counts as success.
  return PathIsFolder(path);
}

std::string MakeUniqueName(const std::string& folder) {
  // The seed changes once a second, so calls within the same second try the same numbers; it is
  // the PathHasFile test that keeps the name from clashing with an existing file.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  for (int i = 0; i < 100; i++) {
    char name[16];
    // Five digits with leading zeros: 42 gives "00042".
    std::snprintf(name, sizeof name, "%05d", std::rand() % 100000);
    const std::string candidate = JoinPath(folder, name, false);
    if (!PathHasFile(candidate)) return candidate;
  }
  // After 100 names in use the answer is empty, which CanCreateIn takes as a failure.
  return "";
}

// Answers by trying. In an existing folder a file is made and deleted; for a missing one the
// absent folders are made along the path and removed again, with a probe file only when
// `fixedProbeName` is set.
bool CanCreateIn(const std::string& path, bool fixedProbeName) {
  if (PathIsFolder(path)) {
    const std::string probeName = fixedProbeName ? JoinPath(path, "1234567890.tmp", false) : MakeUniqueName(path);
    return !probeName.empty() && probe(probeName);
  }
  const std::string root = PathRoot(path);
  if (root.empty()) return false;
  std::vector<std::string> parts;
  // For "C:\A\B" the root is "C:", the rest "\A\B", and without its leading backslash it splits
  // into "A" and "B".
  SplitText(StripLeading(TextAfter(path, root, false), "\\"), "\\", parts);
  std::string at = root;
  int created = 0;
  bool ok = true;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    at = JoinPath(at, part, true);
    if (PathIsFolder(at)) continue;
    if (!CreateDirectoryPath(at)) {
      ok = false;
      break;
    }
    // The levels above already exist at this point, so one step makes exactly one folder. With
    // "C:\A" in place, a successful run for "C:\A\B\C" counts 2 and removes C, then B.
    created++;
  }
  if (ok && fixedProbeName) ok = probe(JoinPath(at, "1234567890.tmp", false));
  // Take back exactly the folders made here, deepest first.
  std::string remove = ok ? at : ParentPath(at);
  for (int i = 0; i < created; i++) {
    // A folder that cannot be removed again also makes the answer false.
    if (!RemoveDirectoryA(remove.c_str())) ok = false;
    remove = ParentPath(remove);
  }
  return ok;
}

std::string FirstFreeDriveLetter() {
  const DWORD used = GetLogicalDrives();
  // Bit 0 of the mask is drive A, so F is bit 5. Letters before F are not offered, and the answer
  // is empty when F to Z are all taken.
  for (char c = 'F'; c <= 'Z'; c++)
    if (!(used & (1u << (c - 'A')))) return std::string(1, c);
  return "";
}

bool DriveExists(char letter) {
  const int c = std::toupper(static_cast<unsigned char>(letter));
  // The range is checked before the shift, which keeps the bit number between 0 and 25; lower-case
  // letters are accepted.
  return c >= 'A' && c <= 'Z' && (GetLogicalDrives() & (1u << (c - 'A')));
}

// ---- special folders -----------------------------------------------------------------------

std::string SpecialFolders::startMenuFor(bool) const {
  // The parameter has no effect: both values give the same folder. The fallback needs windows_, so
  // the constructor has to set that first.
  return shellFoldersOpen() ? shellFolder("Start Menu") : JoinPath(windows_, "Start Menu", false);
}
std::string SpecialFolders::programsFor(bool) const {
  // The fallback builds on commonStartMenu_, as the one in desktopFor does, so the constructor
  // calls both only after setting it.
  return shellFoldersOpen() ? shellFolder("Programs") : JoinPath(commonStartMenu_, "Programs", false);
}
std::string SpecialFolders::desktopFor(bool) const {
  return shellFoldersOpen() ? shellFolder("Desktop") : JoinPath(commonStartMenu_, "Desktop", false);
}

// The order of the steps matters, since later folders are built from earlier ones: windows_ gives
// the system root, programFiles_ the engine and shared folders, and commonStartMenu_ the programs
// and desktop folders. CanCreateIn makes and removes files here, so constructing an object touches
// the disk.
SpecialFolders::SpecialFolders() {
  char buffer[MAX_PATH + 1] = {};
  GetWindowsDirectoryA(buffer, MAX_PATH);
  windows_ = buffer;
  const std::string systemRoot = PathRoot(windows_);
  // The program-files folder: the registry's, else the default beside the system.
  programFiles_ = RegGetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesDir");
  // The first registry value is used only if files can be made there; otherwise the second is
  // taken, with its drive variable replaced by the root of the Windows folder.
  if (programFiles_.empty() || !CanCreateIn(programFiles_, true))
    programFiles_ = ReplaceText(
        RegGetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesPath"),
        "%SystemDrive%", systemRoot, false);
  const std::string fallback = JoinPath(systemRoot, "\\Program Files", true);
  // Tested again because the second value may be missing or unusable too. The fallback itself is
  // taken without a test.
  if (programFiles_.empty() || !CanCreateIn(programFiles_, true) || PathRoot(programFiles_).empty())
    programFiles_ = fallback;
  // The database engine's folder: the first of DLLPATH's folders that holds its library.
  const std::string dllPath = RegGetString(HKEY_LOCAL_MACHINE, "Software\\Kaldorn\\Database Engine\\DLLPATH");
  std::vector<std::string> folders;
  SplitText(dllPath, ";", folders);
  for (const std::string& f : folders)
    if (!f.empty() && PathHasFile(JoinPath(f, "ZQLIB32.DLL", true)) && CanCreateIn(f, true)) {
      engine_ = f;
      break;
    }
  // Stays empty if nothing can be created in the common folder either.
  if (engine_.empty()) {
    const std::string common = JoinPath(programFiles_, "\\Kaldorn\\Common Files\\Zqe\\", true);
    if (CanCreateIn(common, true)) engine_ = common;
  }
  const std::string commonFiles =
      RegGetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CommonFilesDir");
  const std::string shared = commonFiles.empty() ? JoinPath(programFiles_, "Common Files", true) : commonFiles;
  dao_ = JoinPath(shared, "\\Microsoft Shared\\DAO", true);
  odbc_ = JoinPath(shared, "\\Microsoft Shared\\ODBC", true);
  GetSystemDirectoryA(buffer, MAX_PATH);
  // The Windows folder stands in when files cannot be made in the system folder.
  system_ = CanCreateIn(buffer, true) ? std::string(buffer) : windows_;
  // Without the key these three stay empty, and GetFolder then has no answer for the send-to
  // folder.
  if (shellFoldersOpen()) {
    sendTo_ = shellFolder("SendTo");
    templates_ = shellFolder("Templates");
    fonts_ = shellFolder("Fonts");
  }
  commonStartMenu_ = startMenuFor(true);
  commonPrograms_ = programsFor(true);
  if (shellFoldersOpen())
    startup_ = commonStartup_ = shellFolder("StartUp");
  else
    startup_ = commonStartup_ = JoinPath(commonPrograms_, "Startup", false);
  commonDesktop_ = desktopFor(true);
  GetTempPathA(MAX_PATH, buffer);
  temp_ = buffer;
  GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  // The buffer holds the full path of the running program; cutting off its last component leaves
  // the folder.
  program_ = ParentPath(buffer);
  // The documents folder: the user's shell folder, else the profile's, else beside the system.
  personal_ = RegGetString(HKEY_CURRENT_USER, std::string(kUserShellFolders) + "\\Personal");
  if (personal_.empty()) {
    char user[81] = {};
    DWORD size = 80;
    if (GetUserNameA(user, &size)) {
      // The user name is a subkey of the profile list, and the value name is appended last because
      // RegGetString splits there.
      const std::string profile = RegGetString(
          HKEY_LOCAL_MACHINE, JoinPath("Software\\Microsoft\\Windows\\CurrentVersion\\ProfileList", user, false) +
                                  "\\ProfileImagePath");
      if (!profile.empty()) personal_ = JoinPath(profile, "Personal", false);
    }
  }
  if (personal_.empty()) personal_ = JoinPath(systemRoot, "My Documents", false);
  suite_ = RegGetString(HKEY_LOCAL_MACHINE, "Software\\Tolvo\\Inkwright Suite\\9\\Destination");
}

std::string SpecialFolders::GetFolder(int id, bool) const {
  // The ids are those of the token table. An id without a case answers an empty text, which
  // ExpandPathTokens takes as leaving the token in place.
  switch (id) {
    case 2: return programsFor(false);
    case 5: return personal_;
    case 7: return startup_;
    case 9: return sendTo_;
    case 11: return commonStartMenu_;
    case 16: return desktopFor(false);
    case 22: return startMenuFor(true);
    case 23: return programsFor(true);
    case 24: return commonStartup_;
    case 25: return desktopFor(true);
    case 36: return windows_;
    case 37: return system_;
    case 38:
    case 43: return programFiles_;
    case 39: return pictures_;
    default: return "";  // folders only the shell folder library knows
  }
}

// Replaces tokens in two passes: first from the registry's list, if asked for, then from the
// special folders for the tokens still in the text. Answers whether anything was replaced.
bool ExpandPathTokens(const std::string& text, const SpecialFolders* resolver, bool useRegistryList, std::string* out) {
  std::string t = text;
  bool changed = false;
  HKEY list = nullptr;
  if (useRegistryList && RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTokenListKey, 0, KEY_READ, &list) == ERROR_SUCCESS) {
    // Table order matters: a folder put in for one token may itself contain a later token, which
    // is then replaced in the same pass.
    for (const Token& token : kTokens) {
      if (t.find(token.name) == std::string::npos) continue;
      const std::string folder = QueryValueText(list, token.name);
      // A token without an entry in the list stays in the text for the second pass.
      if (folder.empty()) continue;
      t = ReplaceText(t, token.name, folder, true);
      changed = true;
    }
    RegCloseKey(list);
  }
  const SpecialFolders* folders = resolver;
  SpecialFolders* made = nullptr;
  for (const Token& token : kTokens) {
    if (t.find(token.name) == std::string::npos) continue;
    // Made only when a token is really left, because the constructor queries the registry and
    // probes the disk. The object is then used for the remaining tokens.
    if (!folders) folders = made = new SpecialFolders;
    const std::string folder = folders->GetFolder(token.folderId, true);
    if (folder.empty()) continue;
    t = ReplaceText(t, token.name, folder, true);
    changed = true;
  }
  // Deletes only the object made here, or nothing; a resolver passed in stays the caller's.
  delete made;
  // `out` is left untouched when nothing was replaced, so callers must check the result before
  // using it, as CopyRegistryTree does.
  if (changed && out) *out = t;
  return changed;
}

}  // namespace deskrun
