// Modules over the host's dynamic loader. Libraries carry the system's file names
// (VRRES09.DLL ...) and are found the way Windows finds them; the system's own library
// names (KERNEL32.DLL ...) stand for the platform areas that replace them.
//
// A module handle is a value of the module table, not the load address of the shared
// object (which lies far above 4 GB on a 64-bit host): the program is 0x00400000, each
// library file gets 0x40000000 + n * 0x10000 the first time it is seen, below 2^31, so a
// module handle kept in a 32-bit field survives. A file keeps its handle for the life of
// the process: loaded again, it answers to the same handle; unloaded, its handle is
// refused, never taken by another file.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "win32/errors.h"
#include "vrplat/hostpath.h"
#include "win32/module.h"
#include "win32/textconv.h"

namespace {

// Windows libraries and the platform areas that stand for them.
struct SystemLibrary {
  const char* windowsName;
  const char* hostFile;
};
constexpr SystemLibrary kSystemLibraries[] = {
    {"KERNEL32.DLL", "libwinkernel.so"},   {"USER32.DLL", "libwinuser.so"},  {"GDI32.DLL", "libwingdi.so"},
    {"ADVAPI32.DLL", "libwinregistry.so"}, {"OLEAUT32.DLL", "libwinole.so"}, {"COMCTL32.DLL", "libwincomctl.so"},
    {"SHELL32.DLL", "libwinshell.so"},
};

const char kWindowsFolder[] = "C:\\WINDOWS";
const char kSystemFolder[] = "C:\\WINDOWS\\SYSTEM32";

struct LoadedModule {
  void* handle;  // from dlopen, closed when the count drops to 0
  int references;
};

// The loader's bookkeeping. Never destroyed: libraries run their detach from unload-time
// destructors, after this library's static objects are gone.
struct LoaderState {
  std::recursive_mutex lock;  // held around loads, unloads and library entries, as a loader lock
  std::map<HMODULE, LoadedModule> loaded;
  std::set<HMODULE> attached;  // modules whose entry succeeded at attach
};

LoaderState& Loader() {
  static LoaderState* state = new LoaderState;
  return *state;
}

// Set by LoadLibraryA around dlopen, so that a library's failing entry fails that load
// rather than the program. Loads nest when an entry loads another library.
struct LoadContext {
  bool failed;
};
thread_local LoadContext* currentLoad = nullptr;
// Set by FreeLibrary around dlclose: the detach is a library unload, not the process's end.
thread_local bool freeingLibrary = false;

int UpperAscii(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool SameNameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(static_cast<unsigned char>(a[i])) != UpperAscii(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* SystemLibraryFile(const std::string& fileName) {
  for (const SystemLibrary& lib : kSystemLibraries)
    if (SameNameNoCase(fileName, lib.windowsName)) return lib.hostFile;
  return nullptr;
}

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

bool IsRegularFile(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The load address of a loaded object: the start of its lowest loadable segment.
uintptr_t BaseOf(const dl_phdr_info* info) {
  ElfW(Addr) lowest = ~static_cast<ElfW(Addr)>(0);
  for (int i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
      lowest = info->dlpi_phdr[i].p_vaddr;
  if (lowest == ~static_cast<ElfW(Addr)>(0)) return 0;
  ElfW(Addr) page = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
  return static_cast<uintptr_t>(info->dlpi_addr + (lowest & ~(page - 1)));
}

uintptr_t ProgramBase() {
  static uintptr_t program = [] {
    uintptr_t base = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
          *static_cast<uintptr_t*>(data) = BaseOf(info);
          return 1;  // the first object is the program
        },
        &base);
    return base;
  }();
  return program;
}

// ---- the module table ----

constexpr ULONG_PTR kProgramHandle = 0x00400000;
constexpr ULONG_PTR kFirstLibraryHandle = 0x40000000;
constexpr ULONG_PTR kLibraryHandleStep = 0x10000;
constexpr size_t kMaxLibraries = (0x80000000u - kFirstLibraryHandle) / kLibraryHandleStep;

HMODULE ProgramModule() { return reinterpret_cast<HMODULE>(kProgramHandle); }

struct ModuleRecord {
  std::string identity;    // the file's canonical host path
  std::string loadedName;  // the loader's name of the object when last seen
  uintptr_t base = 0;      // load address when last seen; 0 once it is known to be gone
};

// Never destroyed, like the loader's state. The dynamic loader is never called with the
// table's lock held (the loader calls back into the table from library entries).
struct ModuleTable {
  std::mutex lock;
  std::vector<ModuleRecord> libraries;  // the library of handle kFirstLibraryHandle + i * step
  std::unordered_map<std::string, size_t> byIdentity;
  std::unordered_map<uintptr_t, size_t> byBase;
};

ModuleTable& Modules() {
  static ModuleTable* table = new ModuleTable;
  return *table;
}

HMODULE LibraryHandle(size_t index) {
  return reinterpret_cast<HMODULE>(kFirstLibraryHandle + index * kLibraryHandleStep);
}

std::string CanonicalPath(const char* name) {
  char* resolved = realpath(name, nullptr);
  if (!resolved) return name;
  std::string path = resolved;
  std::free(resolved);
  return path;
}

// The handle of the object loaded at base under the loader's name; null when the table is
// full or the object has no name.
HMODULE RegisterObject(uintptr_t base, const char* name) {
  if (!base) return nullptr;
  if (base == ProgramBase()) return ProgramModule();
  if (!name || !*name) return nullptr;
  ModuleTable& t = Modules();
  {
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.byBase.find(base);
    if (it != t.byBase.end() && t.libraries[it->second].loadedName == name) return LibraryHandle(it->second);
  }
  std::string identity = CanonicalPath(name);
  std::lock_guard<std::mutex> g(t.lock);
  size_t index;
  auto known = t.byIdentity.find(identity);
  if (known != t.byIdentity.end()) {
    index = known->second;
  } else {
    if (t.libraries.size() >= kMaxLibraries) return nullptr;
    index = t.libraries.size();
    t.libraries.push_back(ModuleRecord{identity, std::string(), 0});
    t.byIdentity.emplace(identity, index);
  }
  ModuleRecord& r = t.libraries[index];
  if (r.base && r.base != base) {
    auto old = t.byBase.find(r.base);
    if (old != t.byBase.end() && old->second == index) t.byBase.erase(old);
  }
  auto other = t.byBase.find(base);
  if (other != t.byBase.end() && other->second != index) t.libraries[other->second].base = 0;
  r.base = base;
  r.loadedName = name;
  t.byBase[base] = index;
  return LibraryHandle(index);
}

HMODULE ModuleOfBase(uintptr_t base) {
  if (base == ProgramBase()) return ProgramModule();
  Dl_info info;
  if (!base || !dladdr(reinterpret_cast<void*>(base), &info)) return nullptr;
  return RegisterObject(reinterpret_cast<uintptr_t>(info.dli_fbase), info.dli_fname);
}

// Records every object loaded now (and so learns which of the table's are gone or moved).
void RescanLoadedObjects() {
  std::vector<uintptr_t> bases;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        static_cast<std::vector<uintptr_t>*>(data)->push_back(BaseOf(info));
        return 0;
      },
      &bases);
  std::set<size_t> loaded;
  for (uintptr_t base : bases) {
    ULONG_PTR h = reinterpret_cast<ULONG_PTR>(ModuleOfBase(base));
    if (h >= kFirstLibraryHandle) loaded.insert((h - kFirstLibraryHandle) / kLibraryHandleStep);
  }
  // What is not loaded any more loses its address (its handle stays its own).
  ModuleTable& t = Modules();
  std::lock_guard<std::mutex> g(t.lock);
  for (size_t i = 0; i < t.libraries.size(); ++i) {
    ModuleRecord& r = t.libraries[i];
    if (!r.base || loaded.count(i)) continue;
    auto it = t.byBase.find(r.base);
    if (it != t.byBase.end() && it->second == i) t.byBase.erase(it);
    r.base = 0;
  }
}

// A loaded module of the table: its load address and the loader's name of its file.
// False for a handle that is no module or names one that is no longer loaded.
bool ResolveModule(HMODULE module, uintptr_t& base, std::string& name) {
  ULONG_PTR value = reinterpret_cast<ULONG_PTR>(module);
  if (value == kProgramHandle) {
    base = ProgramBase();
    name = ExecutablePath();
    return base != 0;
  }
  if (value < kFirstLibraryHandle || (value - kFirstLibraryHandle) % kLibraryHandleStep != 0) return false;
  size_t index = (value - kFirstLibraryHandle) / kLibraryHandleStep;
  ModuleTable& t = Modules();
  for (int attempt = 0; attempt < 2; ++attempt) {
    ModuleRecord r;
    {
      std::lock_guard<std::mutex> g(t.lock);
      if (index >= t.libraries.size()) return false;
      r = t.libraries[index];
    }
    Dl_info info;
    if (r.base && dladdr(reinterpret_cast<void*>(r.base), &info) &&
        reinterpret_cast<uintptr_t>(info.dli_fbase) == r.base && info.dli_fname && r.loadedName == info.dli_fname) {
      base = r.base;
      name = r.loadedName;
      return true;
    }
    // Unloaded, or loaded again elsewhere: look at what is loaded now.
    if (attempt == 0) RescanLoadedObjects();
  }
  return false;
}

// The module's host file, or false when the handle is no loaded module.
bool ModuleFile(HMODULE module, std::string& hostPath) {
  uintptr_t base;
  return ResolveModule(module, base, hostPath);
}

// A dlopen handle for a loaded module (closed by the caller), or null.
void* HandleOf(HMODULE module) {
  if (module == ProgramModule()) return dlopen(nullptr, RTLD_LAZY);
  std::string path;
  if (!ModuleFile(module, path)) return nullptr;
  return dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
}

// A symbol defined by the module itself (not by a library it depends on).
void* OwnSymbol(HMODULE module, void* handle, const char* name) {
  void* p = dlsym(handle, name);
  return p && vrplat::ModuleOfAddress(p) == module ? p : nullptr;
}

// The name of a module's own ordinal table: "VrOrdinals_" and the module's file name without
// "lib" and extension (libzqeldr.so: VrOrdinals_zqeldr), so that the tables of several
// modules never share one name.
std::string OrdinalTableName(HMODULE module) {
  std::string path;
  if (!ModuleFile(module, path)) return "VrOrdinals";
  std::string stem = path.substr(path.find_last_of('/') + 1);
  if (stem.compare(0, 3, "lib") == 0) stem.erase(0, 3);
  size_t dot = stem.find('.');
  if (dot != std::string::npos) stem.erase(dot);
  return "VrOrdinals_" + stem;
}

// The file that a LoadLibraryA name stands for, as a host path.
bool FindModuleFile(const char* name, std::string& hostPath) {
  std::string dosName = name;
  size_t separator = dosName.find_last_of("\\/:");
  std::string file = separator == std::string::npos ? dosName : dosName.substr(separator + 1);
  if (file.empty()) return false;
  if (file.back() == '.') {
    // A trailing dot says the name has no extension: nothing is appended.
    file.pop_back();
    dosName.pop_back();
    if (file.empty()) return false;
  } else if (file.find('.') == std::string::npos) {
    file += ".DLL";
    dosName += ".DLL";
  }

  const char* systemFile = SystemLibraryFile(file);
  std::string programFolder = vrplat::DosPathOf(vrplat::ProgramFolder());
  if (separator != std::string::npos) {
    if (vrplat::HostPathOf(dosName.c_str(), hostPath) && IsRegularFile(hostPath)) return true;
    // C:\WINDOWS\SYSTEM32\KERNEL32.DLL and the like: our area stands in for it.
    return systemFile && vrplat::HostPathOf((programFolder + "\\" + systemFile).c_str(), hostPath) &&
           IsRegularFile(hostPath);
  }
  if (systemFile) {
    return vrplat::HostPathOf((programFolder + "\\" + systemFile).c_str(), hostPath) && IsRegularFile(hostPath);
  }
  // The program's folder, then the system's own: never the current folder, where anyone may
  // have put a library of the name.
  const std::string candidates[] = {programFolder + "\\" + file, std::string(kSystemFolder) + "\\" + file,
                                    std::string(kWindowsFolder) + "\\" + file};
  for (const std::string& candidate : candidates)
    if (vrplat::HostPathOf(candidate.c_str(), hostPath) && IsRegularFile(hostPath)) return true;
  return false;
}

DWORD LoadErrorCode(const char* message) {
  if (!message) return ERROR_MOD_NOT_FOUND;
  if (std::strstr(message, "undefined symbol")) return ERROR_PROC_NOT_FOUND;
  if (std::strstr(message, "cannot open shared object")) return ERROR_MOD_NOT_FOUND;
  return ERROR_BAD_EXE_FORMAT;
}

void CloseLibrary(void* handle) {
  bool outer = freeingLibrary;
  freeingLibrary = true;
  dlclose(handle);
  freeingLibrary = outer;
}

}  // namespace

WINBASEAPI HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags) {
  // A data-file load maps the library like any other: our libraries' entries are cheap
  // and a library is loaded at most once.
  (void)flags;
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string hostPath;
  if (!FindModuleFile(fileName, hostPath)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }

  LoaderState& loader = Loader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  LoadContext context{false};
  LoadContext* outer = currentLoad;
  currentLoad = &context;
  dlerror();
  void* handle = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  currentLoad = outer;
  if (!handle) {
    SetLastError(LoadErrorCode(dlerror()));
    return nullptr;
  }
  if (context.failed) {
    // The entry of the library (or of one it depends on) refused: unload it again. Its
    // detach is not run, as its attach did not succeed.
    CloseLibrary(handle);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  link_map* map = nullptr;
  HMODULE module = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map) module = vrplat::ModuleOfAddress(map->l_ld);
  if (!module) {
    CloseLibrary(handle);
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  auto it = loader.loaded.find(module);
  if (it != loader.loaded.end()) {
    ++it->second.references;
    dlclose(handle);  // the module keeps the handle of its first load
  } else {
    loader.loaded[module] = LoadedModule{handle, 1};
  }
  return module;
}

WINBASEAPI HMODULE WINAPI LoadLibraryA(LPCSTR fileName) { return LoadLibraryExA(fileName, nullptr, 0); }

WINBASEAPI BOOL WINAPI FreeLibrary(HMODULE module) {
  LoaderState& loader = Loader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  auto it = loader.loaded.find(module);
  if (it == loader.loaded.end()) {
    // A module the program was linked with stays for the life of the process.
    uintptr_t base;
    std::string name;
    if (ResolveModule(module, base, name)) return TRUE;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (--it->second.references > 0) return TRUE;
  void* handle = it->second.handle;
  loader.loaded.erase(it);
  CloseLibrary(handle);
  return TRUE;
}

WINBASEAPI FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
  HMODULE target = module ? module : ProgramModule();
  void* handle = HandleOf(target);
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* proc = nullptr;
  if (IS_INTRESOURCE(procName)) {
    WORD ordinal = LOWORD(procName);
    auto* table = static_cast<const VrOrdinalEntry*>(OwnSymbol(target, handle, OrdinalTableName(target).c_str()));
    if (!table) table = static_cast<const VrOrdinalEntry*>(OwnSymbol(target, handle, "VrOrdinals"));
    for (; ordinal != 0 && table && table->ordinal != 0; ++table) {
      if (table->ordinal == ordinal) {
        proc = reinterpret_cast<void*>(table->proc);
        break;
      }
    }
  } else {
    proc = OwnSymbol(target, handle, procName);
  }
  dlclose(handle);
  if (!proc) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(proc);
}

WINBASEAPI DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  std::string hostPath;
  if (!ModuleFile(module ? module : ProgramModule(), hostPath)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!fileName && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string dosPath = vrplat::DosPathOf(hostPath);
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (dosPath.size() < size) {
    std::memcpy(fileName, dosPath.c_str(), dosPath.size() + 1);
    return static_cast<DWORD>(dosPath.size());
  }
  // Too long: as much as fits, terminated, and the buffer's size as the result.
  std::memcpy(fileName, dosPath.data(), size - 1);
  fileName[size - 1] = '\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

WINBASEAPI HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
  if (!moduleName) return ProgramModule();
  std::string name = moduleName;
  size_t separator = name.find_last_of("\\/:");
  if (separator != std::string::npos) name = name.substr(separator + 1);
  if (!name.empty() && name.back() == '.') name.pop_back();
  if (name.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }

  struct Search {
    std::string names[3];
    std::string programFile;
    uintptr_t found = 0;
    bool first = true;
  } search;
  search.names[0] = vrplat::AnsiToUtf8(name.c_str());
  if (name.find('.') == std::string::npos) search.names[1] = search.names[0] + ".DLL";
  for (const std::string& candidate : {search.names[0], search.names[1]}) {
    if (const char* systemFile = candidate.empty() ? nullptr : SystemLibraryFile(candidate))
      search.names[2] = systemFile;
  }
  search.programFile = BaseName(ExecutablePath());

  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        bool isProgram = s->first;
        s->first = false;
        std::string file = isProgram ? s->programFile : BaseName(info->dlpi_name ? info->dlpi_name : "");
        if (file.empty()) return 0;
        for (const std::string& candidate : s->names) {
          if (!candidate.empty() && SameNameNoCase(file, candidate)) {
            s->found = BaseOf(info);
            return 1;
          }
        }
        return 0;
      },
      &search);
  HMODULE module = search.found ? ModuleOfBase(search.found) : nullptr;
  if (!module) SetLastError(ERROR_MOD_NOT_FOUND);
  return module;
}

namespace vrplat {

void RunDllAttach(const void* addressInLibrary, VrDllEntryProc entry) {
  HMODULE module = ModuleOfAddress(addressInLibrary);
  LoaderState& loader = Loader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  // As on Windows, the reserved argument tells a load at run time (null) from one at start.
  LPVOID reserved = currentLoad ? nullptr : reinterpret_cast<LPVOID>(1);
  if (!entry || entry(module, DLL_PROCESS_ATTACH, reserved)) {
    loader.attached.insert(module);
    return;
  }
  if (currentLoad) {
    currentLoad->failed = true;
    return;
  }
  std::string path;
  std::string file = ModuleFile(module, path) ? BaseName(path) : std::string("library");
  std::fprintf(stderr, "%s: the library failed to initialise\n", file.c_str());
  std::fflush(stderr);
  _exit(1);
}

void RunDllDetach(const void* addressInLibrary, VrDllEntryProc entry) {
  HMODULE module = ModuleOfAddress(addressInLibrary);
  LoaderState& loader = Loader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  if (!loader.attached.erase(module)) return;
  // Null when FreeLibrary unloads the library, non-null when the process ends.
  LPVOID reserved = freeingLibrary ? nullptr : reinterpret_cast<LPVOID>(1);
  if (entry) entry(module, DLL_PROCESS_DETACH, reserved);
}

HMODULE ModuleOfAddress(const void* address) {
  Dl_info info;
  if (!address || !dladdr(address, &info)) return nullptr;
  return RegisterObject(reinterpret_cast<uintptr_t>(info.dli_fbase), info.dli_fname);
}

namespace {

// What a module's resource block was found to be, for the module loaded at `base` from
// `name`: every FindResource, LoadString and dialog template asks, and opening the module
// and looking up its symbols each time cost more than the lookups themselves.
struct ResourceBlockSeen {
  uintptr_t base = 0;
  std::string name;
  const BYTE* data = nullptr;  // null: the module has no block
  const DWORD* size = nullptr;  // read at each answer: the block's size word is the module's
  unsigned long long unloads = 0;  // UnloadCount() when last confirmed
};

// How many objects the dynamic loader has unloaded so far (by anyone). While it stays the
// same no module has gone, and what was seen of one still holds. Without the count, a
// number never seen before, so that every answer is confirmed.
unsigned long long UnloadCount() {
  static std::atomic<unsigned long long> unknown{1ull << 63};
  unsigned long long count = 0;
  bool known = false;
  auto first = [](dl_phdr_info* info, size_t size, void* out) -> int {
    auto* answer = static_cast<std::pair<unsigned long long*, bool*>*>(out);
    if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
      *answer->first = info->dlpi_subs;
      *answer->second = true;
    }
    return 1;  // the first object carries the count
  };
  std::pair<unsigned long long*, bool*> answer{&count, &known};
  dl_iterate_phdr(first, &answer);
  return known ? count : unknown.fetch_add(1);
}

struct ResourceBlockCache {
  std::mutex lock;
  std::unordered_map<HMODULE, ResourceBlockSeen> seen;
};

ResourceBlockCache& ResourceBlocks() {
  static ResourceBlockCache* cache = new ResourceBlockCache;  // never destroyed, as the loader's state
  return *cache;
}

bool AnswerBlock(const ResourceBlockSeen& seen, const BYTE** data, DWORD* size) {
  if (!seen.data) return false;
  if (data) *data = seen.data;
  if (size) *size = *seen.size;
  return true;
}

}  // namespace

bool ModuleResourceData(HMODULE module, const BYTE** data, DWORD* size) {
  HMODULE target = module ? module : ProgramModule();
  // A library is taken to be the one seen before only while it is still loaded where it
  // was, from the same file; the program never goes away.
  const bool program = target == ProgramModule();
  const unsigned long long unloads = UnloadCount();
  ResourceBlockCache& cache = ResourceBlocks();
  {
    std::lock_guard<std::mutex> g(cache.lock);
    auto it = cache.seen.find(target);
    if (it != cache.seen.end() && (program || it->second.unloads == unloads)) return AnswerBlock(it->second, data, size);
  }
  uintptr_t base = 0;
  std::string name;
  if (!program && !ResolveModule(target, base, name)) return false;
  {
    std::lock_guard<std::mutex> g(cache.lock);
    auto it = cache.seen.find(target);
    if (it != cache.seen.end() && it->second.base == base && it->second.name == name) {
      it->second.unloads = unloads;
      return AnswerBlock(it->second, data, size);
    }
  }
  void* handle = program ? dlopen(nullptr, RTLD_LAZY) : dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return false;
  auto* block = static_cast<const BYTE*>(OwnSymbol(target, handle, "VrResourceData"));
  auto* blockSize = static_cast<const DWORD*>(OwnSymbol(target, handle, "VrResourceSize"));
  dlclose(handle);
  ResourceBlockSeen seen{base, name, block && blockSize ? block : nullptr, blockSize, unloads};
  {
    std::lock_guard<std::mutex> g(cache.lock);
    cache.seen[target] = seen;
  }
  return AnswerBlock(seen, data, size);
}

const char* ProgramFolder() {
  static const std::string* folder = [] {
    std::string path = ExecutablePath();
    size_t slash = path.find_last_of('/');
    return new std::string(slash == std::string::npos ? std::string(".")
                           : slash == 0               ? std::string("/")
                                                      : path.substr(0, slash));
  }();
  return folder->c_str();
}

}  // namespace vrplat
