// Spawned programs and yielding to the message queue while a script runs.
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/forms.h"
#include "kelexec/kelexec.h"
#include "vrplat/hostpath.h"

extern char** environ;

namespace kelexec {

namespace {
DWORD gYieldState = 0;
int gYieldDepth = 0;

// The running form's nested-loop bit, set for the duration of a message loop.
struct NestedLoop {
  std::uint32_t* flags = nullptr;
  std::uint32_t old = 0;
  NestedLoop() {
    const kelFormServices* fs = kelGetFormServices();
    const std::uint32_t form = _get_gEnv()->form;
    flags = fs && fs->documentFlags && form ? fs->documentFlags(form) : nullptr;
    if (flags) old = *flags, *flags |= 0x20;
  }
  ~NestedLoop() {
    if (flags) *flags = (*flags & ~0x20u) | (old & 0x20u);
  }
};

// Splits a command line into words: blanks separate, double quotes group, as the system's
// programs read their command lines.
std::vector<std::string> splitCommandLine(const char* line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (const char* p = line; *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      any = true;
    } else if ((*p == ' ' || *p == '\t') && !quoted) {
      if (any) words.push_back(word), word.clear(), any = false;
    } else {
      word += *p;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}
}  // namespace

DWORD* kelYieldState() { return &gYieldState; }
int kelYieldDepth() { return gYieldDepth; }

void YieldNow(HWND window, int count) {
  if (gYieldState & (0x04 | 0x08)) return;
  ++gYieldDepth;
  {
    NestedLoop nested;
    kelSavedEnv saved;
    kelSaveEnv(&saved);
    const BOOL wasEnabled = window ? IsWindowEnabled(window) : FALSE;
    if (window) EnableWindow(window, FALSE);
    if (window) APupdateWindow(window);
    MSG msg;
    for (int i = 0; i < count; ++i) {
      if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) break;
      if (window && APhasExitMsg(window, &msg, 1)) break;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (window) EnableWindow(window, wasEnabled);
    kelRestoreEnv(&saved);
  }
  --gYieldDepth;
}

// Starts a program from an argument vector (never through a shell).
int Spawn(HWND window, const char* commandLine, int wait, int) {
  if (!commandLine || !*commandLine) return 34;
  std::vector<std::string> words = splitCommandLine(commandLine);
  if (words.empty()) return 34;
  std::string program;
  if (!vrplat::HostPathOf(words[0].c_str(), program)) return 34;
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::size_t i = 1; i < words.size(); ++i) argv.push_back(words[i].data());
  argv.push_back(nullptr);
  kelSavedEnv saved;
  kelSaveEnv(&saved);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  kelRestoreEnv(&saved);
  if (rc != 0) return 34;
  if (!wait) {
    // Reap it when it ends, so it leaves no zombie behind.
    int status;
    waitpid(pid, &status, WNOHANG);
    return 0;
  }
  const BOOL wasEnabled = window ? IsWindowEnabled(window) : FALSE;
  if (window) EnableWindow(window, FALSE);
  {
    NestedLoop nested;
    for (;;) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      MSG msg;
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (window && APhasExitMsg(window, &msg, 1)) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      } else {
        Sleep(10);
      }
    }
  }
  kelRestoreEnv(&saved);
  if (window) {
    EnableWindow(window, wasEnabled);
    SetForegroundWindow(window);
    BringWindowToTop(window);
  }
  return 0;
}

}  // namespace kelexec

// ---------------------------------------------------------------------------------------------
// Libraries of `Uses` blocks.
#include <cctype>

#include "win32/sysinfo.h"

namespace kelexec {

namespace {
bool exists(const std::string& dosPath) {
  const DWORD a = GetFileAttributesA(dosPath.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
std::string joinDos(std::string dir, const std::string& name) {
  if (dir.empty()) return std::string();
  if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir + name;
}
std::string programFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p(path);
  const std::size_t slash = p.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}
std::string appDir(void (*get)(LPSTR, int)) {
  char dir[MAX_PATH] = {};
  get(dir, sizeof dir);
  return dir;
}
}  // namespace

int kelResolveUsesLibrary(const char* name, std::string& path) {
  path.clear();
  if (!name || !*name) return 34881;
  const std::string n(name);
  if (n.find_first_of("\\/:") != std::string::npos) {
    // A path: lower case, ".dll" added when it has none, relative to the working directory.
    std::string lower;
    for (char c : n) lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find(".dll") == std::string::npos && lower.size() < 256) lower += ".dll";
    std::string full;
    const bool absolute = lower.size() > 1 && (lower[1] == ':' || lower[0] == '\\' || lower[0] == '/');
    if (!vrplat::FullDosPath((absolute ? lower : joinDos(appDir(AppGetWorkingDir), lower)).c_str(), full)) return 34881;
    if (!exists(full)) return 34881;
    path = full;
    return 0;
  }
  // A bare name: the private directory, then the working directory, then the program folder;
  // never the current directory or a search path.
  const bool hasExtension = n.find('.') != std::string::npos;
  static const char* const kExtensions[] = {".dll", ".exe", ".fon", ".drv"};
  for (const std::string& dir : {appDir(AppGetPrivDir), appDir(AppGetWorkingDir), programFolder()}) {
    if (dir.empty()) continue;
    if (hasExtension) {
      if (exists(joinDos(dir, n))) return path = joinDos(dir, n), 0;
      continue;
    }
    for (const char* ext : kExtensions)
      if (exists(joinDos(dir, n + ext))) return path = joinDos(dir, n + ext), 0;
  }
  return 34881;
}

int kelResolveScriptLibrary(const char* name, std::string& path) {
  path.clear();
  if (!name || !*name) return 34881;
  const std::string n(name);
  if (n.find_first_of("\\/:") == std::string::npos) return kelResolveUsesLibrary(name, path);
  if (n[0] == ':') {
    // An alias: the file in the alias's folder, through the running document's session (the
    // application's default one while nothing runs).
    auto* session = static_cast<VNMSession*>(_get_gEnv()->session);
    if (!session) session = AppGetDefaultSession();
    char copy[VNM_PATH_MAX + 2], full[VNM_PATH_MAX + 2];
    if (!session || n.size() > VNM_PATH_MAX) return 34881;
    std::memcpy(copy, n.c_str(), n.size() + 1);
    if (VNMfullPathname(session, copy, full) != 0 || !full[0] || full[0] == ':' || !exists(full)) return 34881;
    path = full;
    return 0;
  }
  // A path: as written, relative to the working directory.
  const bool absolute = n.size() > 1 && (n[1] == ':' || n[0] == '\\' || n[0] == '/');
  std::string full;
  if (!vrplat::FullDosPath((absolute ? n : joinDos(appDir(AppGetWorkingDir), n)).c_str(), full) || !exists(full))
    return 34881;
  path = full;
  return 0;
}

int kelBindLibrary(std::uint32_t form, const char* name, int, HMODULE* handle, int* missing) {
  if (handle) *handle = nullptr;
  if (missing) *missing = 0;
  if (!name || !*name) {
    kelTFObjectLog(form, 35045);
    return 0;
  }
  // A library the process has loaded already is loaded again by its full name.
  if (HMODULE loaded = GetModuleHandleA(name)) {
    char file[MAX_PATH] = {};
    if (GetModuleFileNameA(loaded, file, sizeof file)) {
      if (handle) *handle = LoadLibraryA(file);
      return 0;
    }
  }
  std::string path;
  if (kelResolveUsesLibrary(name, path) != 0) {
    kelTFObjectLog(form, 35041, name);
    if (missing) *missing = 1;
    return 0;
  }
  const std::string note = "kelexec: the library " + std::string(name) + " of a Uses block is " + path + "\n";
  OutputDebugStringA(note.c_str());
  const UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  HMODULE m = LoadLibraryA(path.c_str());
  SetErrorMode(mode);
  if (!m) {
    kelTFObjectLog(form, 35046, path.c_str());
    return 0;
  }
  if (handle) *handle = m;
  return 0;
}

int KELcloseTable(std::uint32_t, void*) {
  kelScriptError e{kelMsgClass, kErrNotBuilt};
  e.text = "Closing a table of a form";
  kelRaise(e);
}

}  // namespace kelexec
