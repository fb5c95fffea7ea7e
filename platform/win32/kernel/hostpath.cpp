// DOS paths on the host: drive Z: is the host root, C: the system drive under
// $VANDREL_HOME/c. Components are matched without case (and by their 8.3 names) the way
// a Windows file system compares names; the process has one current DOS directory.
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64
#include "vrplat/hostpath.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "fsinternal.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/textconv.h"

namespace vrplat {

namespace {

std::string HostCwd() {
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    if (getcwd(buf.data(), buf.size())) return buf.data();
    if (errno != ERANGE) return "/";
    buf.resize(buf.size() * 2);
  }
}

// Lexical normalisation of a host path: absolute, single slashes, "." and ".." resolved.
std::string NormalHostPath(const std::string& path) {
  std::string abs = (!path.empty() && path[0] == '/') ? path : HostCwd() + "/" + path;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= abs.size()) {
    size_t j = abs.find('/', i);
    if (j == std::string::npos) j = abs.size();
    std::string part = abs.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

bool MakeDirs(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) MakeDirs(path.substr(0, slash));
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

std::mutex& StateLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// The system drives whose folders were made; guarded by StateLock.
std::vector<std::string>& PreparedRoots() {
  static std::vector<std::string>* roots = new std::vector<std::string>;
  return *roots;
}

std::string& CurrentDir() {
  static std::string* dir = new std::string;
  return *dir;
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; }

bool AllDots(const std::string& s) { return !s.empty() && s.find_first_not_of('.') == std::string::npos; }

// Splits the rest of a path into its components, resolving "." and ".." against the
// components so far and trimming as Windows does: a component ending in a single dot
// loses it, and the last component loses its trailing dots and blanks.
void AddComponents(const std::string& rest, std::vector<std::string>& parts) {
  std::vector<std::string> raw;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !IsSep(rest[j])) j++;
    raw.push_back(rest.substr(i, j - i));
    i = j + 1;
  }
  for (size_t k = 0; k < raw.size(); k++) {
    std::string c = raw[k];
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    bool last = true;
    for (size_t m = k + 1; m < raw.size(); m++)
      if (!raw[m].empty()) last = false;
    if (!AllDots(c)) {
      if (last) {
        size_t end = c.find_last_not_of(". ");
        c = end == std::string::npos ? std::string() : c.substr(0, end + 1);
      } else if (c.size() >= 2 && c.back() == '.' && c[c.size() - 2] != '.') {
        c.pop_back();
      }
      if (c.empty()) continue;
    }
    parts.push_back(c);
  }
}

std::string Join(const std::string& prefix, const std::vector<std::string>& parts) {
  std::string out = prefix;
  for (size_t i = 0; i < parts.size(); i++) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

std::string HostChild(const std::string& dir, const std::string& name) {
  return (dir == "/" ? std::string() : dir) + "/" + name;
}

// The other host entries of a folder that answer to a DOS name without case (the exact
// name left out), in host byte order; a name with a '~' also answers as an entry's 8.3 name
// when no entry has it as its long name.
void OtherSpellings(const std::string& hostDir, const std::string& dosName, const std::string& exact,
                    std::vector<std::string>& names) {
  names.clear();
  if (dosName.find('~') == std::string::npos) {
    fs::FindNoCase(hostDir, dosName, names);
  } else {
    // Short names are worked out only for a name that can be one of them.
    std::vector<fs::DirEntry> entries;
    if (!fs::ListDirectory(hostDir, entries, true)) return;
    for (const fs::DirEntry& e : entries)
      if (fs::EqualNoCase(e.ansi, dosName)) names.push_back(e.host);
    if (names.empty())
      for (const fs::DirEntry& e : entries)
        if (!e.shortName.empty() && fs::EqualNoCase(e.shortName, dosName)) {
          names.push_back(e.host);
          break;
        }
  }
  names.erase(std::remove(names.begin(), names.end(), exact), names.end());
}

// The host entries that a DOS path's parts from `from` on answer to under the existing host
// folder `dir`, as far as they exist: `hosts` gets one host name a part found, and the walk
// stops at the first part that is not there. `kind` gets the type of the last part when its
// exact name was there (else 0).
// Where several entries of a folder answer to a part without case, the one under which the
// rest of the path exists furthest is taken (a file being made goes to the folder that holds
// its parent), among equals the exact spelling and then the first in byte order. A part whose
// exact name holds the whole rest of the path costs no look through its folder.
// With `exactTried` the caller has already found no entry of the exact name for the first part.
size_t WalkParts(const std::string& dir, const std::vector<std::string>& parts, size_t from,
                 std::vector<std::string>& hosts, mode_t& kind, bool exactTried = false) {
  kind = 0;
  if (from >= parts.size()) return 0;
  const size_t left = parts.size() - from;
  const std::string& dosName = parts[from];
  std::string exact = AnsiToUtf8(dosName.c_str(), (int)dosName.size());
  // The best entry so far: how many parts it answers, with the host names below it.
  size_t bestFound = 0;
  std::vector<std::string> best;
  mode_t bestKind = 0;
  // Tries `name` (of type `own` when known, else 0) as the part's entry; true when it answers
  // the whole rest of the path. Earlier names keep their place among equals.
  auto consider = [&](const std::string& name, mode_t own) {
    std::vector<std::string> found{name};
    size_t count = 1;
    mode_t below = own;
    if (left > 1) count += WalkParts(HostChild(dir, name), parts, from + 1, found, below);
    if (count > bestFound) {
      bestFound = count;
      best.swap(found);
      bestKind = count == left ? below : 0;
    }
    return bestFound == left;
  };
  bool whole = false;
  struct stat st;
  if (!exactTried && lstat(HostChild(dir, exact).c_str(), &st) == 0) whole = consider(exact, st.st_mode & S_IFMT);
  if (!whole) {
    std::vector<std::string> others;
    OtherSpellings(dir, dosName, exact, others);
    for (const std::string& name : others)
      if (consider(name, 0)) break;  // nothing answers more
  }
  hosts.insert(hosts.end(), best.begin(), best.end());
  kind = bestKind;
  return bestFound;
}

// Adds a DOS name as the next part of a host path; a name of plain ASCII is the same in UTF-8.
void AppendHostPart(std::string& dir, const std::string& ansi) {
  if (dir == "/") dir.clear();
  dir += '/';
  bool ascii = true;
  for (unsigned char c : ansi) ascii = ascii && c < 0x80;
  if (ascii)
    dir += ansi;
  else
    dir += AnsiToUtf8(ansi.c_str(), (int)ansi.size());
}

}  // namespace

namespace {
// The system folder's path, not made.
std::string HomePath() {
  const char* env = getenv("VANDREL_HOME");
  if (env && *env) {
    // Every path on the system drive asks for it: an absolute setting is normalised once
    // while it stays the same (tests change it between cases). Never destroyed: exit
    // handlers look up paths too.
    struct Last {
      std::mutex lock;
      std::string setting, home;
    };
    static Last* last = new Last;
    if (env[0] != '/') return NormalHostPath(env);
    std::lock_guard<std::mutex> g(last->lock);
    if (last->home.empty() || last->setting != env) {
      last->setting = env;
      last->home = NormalHostPath(env);
    }
    return last->home;
  }
  const char* h = getenv("HOME");
  std::string user = (h && *h) ? h : std::string();
  if (user.empty()) {
    struct passwd* pw = getpwuid(getuid());
    user = (pw && pw->pw_dir) ? pw->pw_dir : "/tmp";
  }
  return NormalHostPath(user + "/.local/share/vandrel");
}
}  // namespace

std::string VandrelHome() {
  std::string home = HomePath();
  MakeDirs(home);
  return home;
}

bool InVandrelHome(const std::string& hostPath) {
  const std::string home = HomePath(), path = NormalHostPath(hostPath);
  return path == home || (path.size() > home.size() && path.compare(0, home.size(), home) == 0 &&
                          (home == "/" || path[home.size()] == '/'));
}

bool KeepPrivate(const char* dosPath) {
  std::string host;
  struct stat st;
  if (!dosPath || !HostPathOf(dosPath, host) || stat(host.c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (chmod(host.c_str(), S_ISDIR(st.st_mode) ? 0700 : 0600) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

// Made when first asked for, and again when its temporary folder is gone (which also tells
// that the system folder itself is there).
std::string SystemDriveRoot() {
  std::string root = HomePath() + "/c";
  std::lock_guard<std::mutex> g(StateLock());
  std::vector<std::string>& prepared = PreparedRoots();
  bool known = false;
  for (const std::string& r : prepared)
    if (r == root) known = true;
  struct stat st;
  if (!known || stat((root + "/WINDOWS/TEMP").c_str(), &st) != 0) {
    MakeDirs(VandrelHome());
    // The folders that Windows programs expect on the system drive.
    MakeDirs(root + "/WINDOWS/SYSTEM32");
    MakeDirs(root + "/WINDOWS/TEMP");
    MakeDirs(root + "/My Documents");
    if (!known) prepared.push_back(root);
  }
  return root;
}

namespace {
// The system drive's folder when it was made before in this process, without looking
// whether its temporary folder is still there; else empty.
std::string PreparedSystemDriveRoot() {
  std::string root = HomePath() + "/c";
  std::lock_guard<std::mutex> g(StateLock());
  for (const std::string& r : PreparedRoots())
    if (r == root) return root;
  return std::string();
}
}  // namespace

std::string DosPathOf(const std::string& hostPath) {
  std::string path = NormalHostPath(hostPath);
  std::string root = SystemDriveRoot();
  std::vector<std::string> roots{root};
  char real[PATH_MAX];
  if (realpath(root.c_str(), real) && root != real) roots.push_back(real);
  std::string dos;
  for (const std::string& r : roots) {
    if (path == r || (path.size() > r.size() && path.compare(0, r.size(), r) == 0 && path[r.size()] == '/')) {
      dos = "C:\\" + path.substr(std::min(path.size(), r.size() + 1));
      break;
    }
  }
  if (dos.empty()) dos = "Z:\\" + path.substr(1);
  for (char& c : dos)
    if (c == '/') c = '\\';
  return Utf8ToAnsi(dos.c_str(), (int)dos.size());
}

namespace fs {

std::string CurrentDirectory() {
  {
    std::lock_guard<std::mutex> g(StateLock());
    if (!CurrentDir().empty()) return CurrentDir();
  }
  std::string initial = DosPathOf(HostCwd());
  std::lock_guard<std::mutex> g(StateLock());
  if (CurrentDir().empty()) CurrentDir() = initial;
  return CurrentDir();
}

static void SetCurrent(const std::string& dos) {
  std::lock_guard<std::mutex> g(StateLock());
  CurrentDir() = dos;
}

namespace {
// Most paths the programs pass already are canonical ("X:\a\b" with backslashes, no empty,
// "." or ".." part, no part ending in a dot or blank): then only the drive letter changes.
bool AlreadyCanonical(const std::string& path) {
  if (path.size() < 3 || !IsLetter(path[0]) || path[1] != ':' || path[2] != '\\') return false;
  if (path.size() == 3) return true;
  size_t start = 3;
  for (size_t i = 3; i <= path.size(); i++) {
    if (i < path.size() && path[i] == '/') return false;
    if (i < path.size() && path[i] != '\\') continue;
    // the part from start to i
    if (i == start) return false;
    char last = path[i - 1];
    if (last == '.' || last == ' ') return false;
    start = i + 1;
  }
  return true;
}
}  // namespace

bool Canonicalize(const std::string& input, bool keepTrailing, std::string& full) {
  if (AlreadyCanonical(input)) {
    full = input;
    full[0] = Upper(full[0]);
    return true;
  }
  std::string path = input;
  if (path.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // The "\\?\X:\..." form names a drive path without further parsing.
  if (path.size() >= 6 && IsSep(path[0]) && IsSep(path[1]) && path[2] == '?' && IsSep(path[3]) && IsLetter(path[4]) &&
      path[5] == ':')
    path = path.substr(4);
  bool trailing = IsSep(path.back());
  std::vector<std::string> parts;
  std::string prefix;
  if (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) {
    // UNC: \\server\share stays as the root.
    size_t i = 2;
    size_t j = i;
    while (j < path.size() && !IsSep(path[j])) j++;
    std::string server = path.substr(i, j - i);
    i = j < path.size() ? j + 1 : j;
    j = i;
    while (j < path.size() && !IsSep(path[j])) j++;
    std::string share = path.substr(i, j - i);
    prefix = "\\\\" + server + (share.empty() ? std::string() : "\\" + share);
    AddComponents(j < path.size() ? path.substr(j + 1) : std::string(), parts);
    full = parts.empty() ? prefix : prefix + "\\" + Join("", parts);
    if (keepTrailing && trailing && !parts.empty()) full += '\\';
    return true;
  }
  std::string base;  // canonical folder the rest is relative to
  std::string rest;
  if (path.size() >= 2 && path[1] == ':') {
    if (!IsLetter(path[0])) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    char drive = Upper(path[0]);
    rest = path.substr(2);
    if (!rest.empty() && IsSep(rest[0])) {
      base = std::string(1, drive) + ":\\";
    } else {
      // Drive-relative: the current directory when it is on that drive, else its root.
      std::string cur = CurrentDirectory();
      base = (Upper(cur[0]) == drive) ? cur : std::string(1, drive) + ":\\";
    }
  } else if (IsSep(path[0])) {
    std::string cur = CurrentDirectory();
    base = cur.substr(0, 2) + "\\";
    rest = path;
  } else {
    base = CurrentDirectory();
    rest = path;
  }
  // base is "X:\" or "X:\a\b"
  AddComponents(base.substr(3), parts);
  AddComponents(rest, parts);
  full = base.substr(0, 3) + Join("", parts);
  if (keepTrailing && trailing && !parts.empty()) full += '\\';
  return true;
}

bool Resolve(const std::string& ansiPath, Resolved& out) {
  out = Resolved();
  if (ansiPath.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (!Canonicalize(ansiPath, false, out.dos)) return false;
  if (out.dos.size() >= 2 && out.dos[0] == '\\' && out.dos[1] == '\\') {
    SetLastError(ERROR_BAD_NETPATH);  // network names are not mapped
    return false;
  }
  out.drive = out.dos[0];
  std::string root;
  // An entry found on the system drive shows that its folder is there; only a path that is
  // not found looks whether the drive's folders must be made again.
  bool rootChecked = true;
  if (out.drive == 'C') {
    root = PreparedSystemDriveRoot();
    rootChecked = root.empty();
    if (rootChecked) root = SystemDriveRoot();
  } else if (out.drive == 'Z')
    root = "/";
  else {
    SetLastError(ERROR_PATH_NOT_FOUND);  // no such drive
    return false;
  }
  std::vector<std::string> parts;
  if (AlreadyCanonical(out.dos)) {
    // nothing to trim or fold away: the parts are what lies between the separators
    for (size_t i = 3, j; i < out.dos.size(); i = j + 1) {
      j = out.dos.find('\\', i);
      if (j == std::string::npos) j = out.dos.size();
      parts.emplace_back(out.dos, i, j - i);
    }
  } else {
    AddComponents(out.dos.substr(3), parts);
  }
  for (const std::string& p : parts)
    for (unsigned char c : p)
      if (IsBadNameChar(c)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
      }
  if (!parts.empty()) {
    std::string parent = root;
    parent.reserve(root.size() + out.dos.size() + 1);
    for (size_t i = 0; i + 1 < parts.size(); i++) AppendHostPart(parent, parts[i]);
    std::string exact = parent;
    AppendHostPart(exact, parts.back());
    // Most paths spell every part as its folder holds it: one look at the whole path then
    // answers what the walk below finds part by part.
    bool isLink = false;
    if (fs::EntryInfoOf(exact, out.info, isLink)) {
      out.hostParent = parent;
      out.name = parts.back();
      out.host = exact;
      out.parentExists = out.exists = true;
      out.haveInfo = !isLink;
      return true;
    }
    struct stat st;
    if (errno == ENOENT && stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      // The folder is there under the exact names: the last part found in it under another
      // spelling ends the search. A part not there at all may still lie under another
      // spelling of a folder on the way: the walk below looks.
      std::vector<std::string> hosts;
      mode_t kind = 0;
      if (WalkParts(parent, parts, parts.size() - 1, hosts, kind, true)) {
        out.hostParent = parent;
        out.name = parts.back();
        out.parentExists = true;
        out.host = HostChild(parent, hosts.front());
        out.exists = lstat(out.host.c_str(), &st) == 0;
        return true;
      }
    }
  }
  if (!rootChecked) root = SystemDriveRoot();
  out.isRoot = parts.empty();
  std::vector<std::string> hosts;
  mode_t kind = 0;
  const size_t found = WalkParts(root, parts, 0, hosts, kind);
  std::string host = root;
  for (size_t i = 0; i < parts.size(); i++) {
    if (i + 1 == parts.size()) out.hostParent = host;
    host = HostChild(host, i < found ? hosts[i] : AnsiToUtf8(parts[i].c_str(), (int)parts[i].size()));
  }
  out.host = host;
  struct stat st;
  if (!parts.empty()) {
    out.name = parts.back();
    // Entries found inside the parent show it is a folder; else it is asked.
    out.parentExists = found == parts.size() ||
                       (found + 1 == parts.size() && stat(out.hostParent.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  } else {
    out.parentExists = true;
  }
  out.exists = found == parts.size() && (kind != 0 || lstat(host.c_str(), &st) == 0);
  return true;
}

}  // namespace fs

bool HostPathOf(const char* dosPath, std::string& hostPath) {
  if (!dosPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  fs::Resolved r;
  if (!fs::Resolve(dosPath, r)) return false;
  hostPath = r.host;
  return true;
}

bool FullDosPath(const char* dosPath, std::string& fullPath) {
  if (!dosPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return fs::Canonicalize(dosPath, false, fullPath);
}

}  // namespace vrplat

using namespace vrplat;

WINBASEAPI DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  return fs::CopyOut(fs::ApiOut(fs::CurrentDirectory()), buffer, size);
}

WINBASEAPI BOOL WINAPI SetCurrentDirectoryA(LPCSTR path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  fs::Resolved r;
  if (!fs::Resolve(fs::ApiIn(path), r)) return FALSE;
  fs::HostInfo info;
  if (!fs::HostInfoOf(r.host, info)) {
    SetLastError(fs::MissingError(r));
    return FALSE;
  }
  if (!info.isDirectory) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  fs::SetCurrent(r.dos);
  return TRUE;
}

WINBASEAPI DWORD WINAPI GetFullPathNameA(LPCSTR fileName, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string full;
  if (!fs::Canonicalize(fs::ApiIn(fileName), true, full)) return 0;
  full = fs::ApiOut(full);
  DWORD n = fs::CopyOut(full, buffer, size);
  if (filePart) {
    *filePart = nullptr;
    if (n == full.size() && !full.empty() && full.back() != '\\') {
      size_t slash = full.rfind('\\');
      *filePart = buffer + (slash == std::string::npos ? 0 : slash + 1);
    }
  }
  return n;
}

namespace {

// Walks a path that must exist and rewrites each component below its root with `pick`,
// which receives the folder listing entry of the component. The path keeps its form
// (relative stays relative); separators become backslashes.
template <class Pick>
DWORD RewriteExisting(LPCSTR input, LPSTR out, DWORD size, Pick pick) {
  if (!input) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path = fs::ApiIn(input);
  fs::Resolved r;
  if (!fs::Resolve(path, r)) return 0;
  if (!r.exists) {
    SetLastError(fs::MissingError(r));
    return 0;
  }
  // The part that is kept as given: a drive, the leading separators.
  size_t pos = 0;
  std::string result;
  if (path.size() >= 2 && path[1] == ':') pos = 2;
  while (pos < path.size() && IsSep(path[pos])) pos++;
  result = path.substr(0, pos);
  for (char& c : result)
    if (c == '/') c = '\\';
  // The folder the first rewritten component lives in, as a DOS path.
  std::string dir;
  if (!fs::Canonicalize(pos ? path.substr(0, pos) : std::string("."), false, dir)) return 0;
  size_t i = pos;
  while (i < path.size()) {
    size_t j = i;
    while (j < path.size() && !IsSep(path[j])) j++;
    std::string comp = path.substr(i, j - i);
    std::string next;
    if (!comp.empty()) {
      std::string joined = dir + (dir.back() == '\\' ? "" : "\\") + comp;
      fs::Canonicalize(joined, false, dir);
    }
    if (comp == "." || comp == "..") {
      next = comp;
    } else if (!comp.empty()) {
      // The entry the whole path goes through where the part leads on to it; a part that a
      // later ".." leaves answers as a path of its own.
      std::string entryHost;
      if (r.dos.compare(0, dir.size(), dir) == 0 && (r.dos.size() == dir.size() || r.dos[dir.size()] == '\\')) {
        size_t below = 0;
        for (size_t k = dir.size(); k < r.dos.size(); k++) below += r.dos[k] == '\\';
        entryHost = r.host;
        for (size_t k = 0; k < below; k++) entryHost.erase(entryHost.rfind('/'));
      } else {
        fs::Resolved alone;
        if (fs::Resolve(dir, alone) && alone.exists) entryHost = alone.host;
      }
      size_t slash = entryHost.rfind('/');
      std::vector<fs::DirEntry> entries;
      if (slash == std::string::npos ||
          !fs::ListDirectory(slash == 0 ? std::string("/") : entryHost.substr(0, slash), entries)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
      }
      const std::string hostName = entryHost.substr(slash + 1);
      next = comp;
      for (const fs::DirEntry& e : entries)
        if (e.host == hostName) next = pick(comp, e);
    }
    result += next;
    if (j < path.size()) result += '\\';
    i = j + 1;
  }
  return fs::CopyOut(fs::ApiOut(result), out, size);
}

}  // namespace

// Short names: a component that already is an 8.3 name stays as given; a long one gets
// its generated "~n" name (fsutil.cpp).
WINBASEAPI DWORD WINAPI GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size) {
  return RewriteExisting(longPath, shortPath, size, [](const std::string& given, const fs::DirEntry& e) {
    return e.shortName.empty() ? given : e.shortName;
  });
}

// Long names: every component becomes the name of its entry as the folder holds it.
WINBASEAPI DWORD WINAPI GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD size) {
  return RewriteExisting(shortPath, longPath, size, [](const std::string&, const fs::DirEntry& e) { return e.ansi; });
}

namespace {

std::string ProgramFolderDos() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return std::string();
  exe[n] = 0;
  std::string p(exe);
  size_t slash = p.rfind('/');
  return DosPathOf(slash == 0 ? std::string("/") : p.substr(0, slash));
}

bool IsExistingFile(const std::string& dos, std::string& full) {
  fs::Resolved r;
  if (!fs::Resolve(dos, r) || !r.exists) return false;
  full = r.dos;
  return true;
}

}  // namespace

WINBASEAPI DWORD WINAPI SearchPathA(LPCSTR path, LPCSTR fileName, LPCSTR extension, DWORD size, LPSTR buffer,
                                    LPSTR* filePart) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name = fs::ApiIn(fileName);
  size_t lastSep = name.find_last_of("\\/");
  std::string lastComp = lastSep == std::string::npos ? name : name.substr(lastSep + 1);
  if (extension && *extension && lastComp.find('.') == std::string::npos) name += fs::ApiIn(extension);
  bool hasDir = lastSep != std::string::npos || (name.size() >= 2 && name[1] == ':');
  std::vector<std::string> folders;
  if (hasDir) {
    folders.push_back(std::string());
  } else if (path) {
    std::string list = fs::ApiIn(path);
    size_t i = 0;
    while (i <= list.size()) {
      size_t j = list.find(';', i);
      if (j == std::string::npos) j = list.size();
      if (j > i) folders.push_back(list.substr(i, j - i));
      i = j + 1;
    }
  } else {
    folders.push_back(ProgramFolderDos());
    folders.push_back(fs::CurrentDirectory());
    folders.push_back("C:\\WINDOWS\\SYSTEM32");
    folders.push_back("C:\\WINDOWS");
    if (const char* env = getenv("PATH")) {
      std::string list = env;
      size_t i = 0;
      while (i <= list.size()) {
        size_t j = list.find(':', i);
        if (j == std::string::npos) j = list.size();
        if (j > i) folders.push_back(DosPathOf(list.substr(i, j - i)));
        i = j + 1;
      }
    }
  }
  for (const std::string& folder : folders) {
    if (!hasDir && folder.empty()) continue;
    std::string candidate = folder.empty() ? name : folder + (folder.back() == '\\' ? "" : "\\") + name;
    std::string full;
    if (!IsExistingFile(candidate, full)) continue;
    full = fs::ApiOut(full);
    DWORD n = fs::CopyOut(full, buffer, size);
    if (filePart && n == full.size()) {
      size_t slash = full.rfind('\\');
      *filePart = buffer + (slash == std::string::npos ? 0 : slash + 1);
    }
    return n;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return 0;
}
