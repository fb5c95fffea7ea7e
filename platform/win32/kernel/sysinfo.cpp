// System information, environment, command line, process and thread identity, critical
// sections and interlocked operations.
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "vrplat/hostpath.h"
#include "win32/sysinfo.h"
#include "win32/textconv.h"

// Answers questions about the machine, user, process and environment in Win32 form from the Linux
// host, and builds critical sections and interlocked calls on host primitives. Environment calls
// go through one lock and first add the variables Windows programs expect, with text converted
// between ANSI and the host's UTF-8. The command line is built once from the host's or set by
// SetCommandLineArgs, and its strings are kept so that returned pointers stay valid. A critical
// section keeps its recursive host mutex in DebugInfo, while its other fields mirror ownership and
// depth.
extern char** environ;

namespace {

const char kWindowsFolder[] = "C:\\WINDOWS";
const char kSystemFolder[] = "C:\\WINDOWS\\SYSTEM32";
// GetVersion and GetVersionExA both read these numbers, so a program that compares the two answers
// finds them equal. They describe Windows XP, matching the service pack text below.
constexpr DWORD kMajorVersion = 5;
constexpr DWORD kMinorVersion = 1;
constexpr DWORD kBuildNumber = 2600;
const char kServicePack[] = "Service Pack 3";

// Copies a text to a caller's buffer as the directory queries do: the length on success,
// the size needed (with the terminating zero) when the buffer is too small.
UINT CopyOut(const std::string& text, LPSTR buffer, UINT size) {
  // "C:\WINDOWS" has 10 characters: a size of 10 is too small and returns 11, a size of 11 fits
  // and returns 10. A short buffer is left untouched.
  if (!buffer || size <= text.size()) return static_cast<UINT>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<UINT>(text.size());
}

std::string ComputerName() {
  char host[256] = {};
  // One byte less than the array is offered, so the zero fill still ends a name the host had to
  // cut.
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) std::strcpy(host, "localhost");
  std::string name(host, std::strcspn(host, "."));  // the machine's own name, not its domain
  // The cut comes after the domain is removed, so only the machine's own label counts against the
  // limit.
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  // Only ASCII letters are raised, whatever the locale: "build-box.lan" ends as "BUILD-BOX".
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// Tries the account of the effective user id, then USER, then LOGNAME, then a fixed name, so the
// result is not empty because of a missing source. The result is ANSI text.
std::string UserName() {
  // The passwd entry's strings point into this buffer, so it has to outlive the use of pw_name.
  std::vector<char> buffer(4096);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
      *found->pw_name)
    return vrplat::Utf8ToAnsi(found->pw_name);
  for (const char* variable : {"USER", "LOGNAME"})
    if (const char* value = std::getenv(variable); value && *value) return vrplat::Utf8ToAnsi(value);
  return "user";
}

// ---- environment ----
// The host's environment is the process's environment. Names are compared without case,
// as on Windows; the host keeps each variable under the case it was first given.

std::mutex& EnvironmentLock() {
  // Allocated and not freed, so threads or exit handlers that still use the environment during
  // shutdown find a live mutex.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Takes lengths because a name inside an environment entry ends at '=' and not at a zero. Only
// ASCII letters are folded; bytes of longer UTF-8 characters must match exactly.
bool SameNameNoCase(const char* a, size_t aLength, const char* b, size_t bLength) {
  if (aLength != bLength) return false;
  for (size_t i = 0; i < aLength; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The host entry for a (UTF-8) name: its name as the host keeps it and its value.
bool FindVariable(const std::string& name, std::string* hostName, std::string* value) {
  // The array itself may be null when the environment has been cleared, so that is tested along
  // with its end.
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    // An entry without '=' or with an empty name is passed over. The first '=' ends the name, so
    // the value may contain more of them.
    if (!equals || equals == *entry) continue;
    if (SameNameNoCase(*entry, static_cast<size_t>(equals - *entry), name.data(), name.size())) {
      if (hostName) hostName->assign(*entry, static_cast<size_t>(equals - *entry));
      // Copied out, since a later setenv or unsetenv can invalidate the host's string.
      if (value) value->assign(equals + 1);
      return true;
    }
  }
  return false;
}

// The variables every Windows process finds, added when the host does not have them.
void AddWindowsVariables() {
  static std::once_flag once;
  // Threads that arrive during the first run wait for it to end, so they don't look up a default
  // before it is in place. The callers run this before taking the environment lock.
  std::call_once(once, [] {
    const std::string defaults[][2] = {
        {"windir", kWindowsFolder},
        {"SystemRoot", kWindowsFolder},
        {"SystemDrive", "C:"},
        {"OS", "Windows_NT"},
        {"COMPUTERNAME", ComputerName()},
        {"USERNAME", vrplat::AnsiToUtf8(UserName().c_str())},
    };
    // The lookup ignores case, which setenv does not: a host "WINDIR" keeps "windir" from being
    // added beside it.
    for (const auto& variable : defaults)
      if (!FindVariable(variable[0], nullptr, nullptr)) setenv(variable[0].c_str(), variable[1].c_str(), 0);
  });
}

bool ValueOf(const char* ansiName, std::string& ansiValue) {
  AddWindowsVariables();
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  std::string value;
  // Name and value cross the encodings in opposite directions, and the value is copied while the
  // lock is held.
  if (!FindVariable(vrplat::AnsiToUtf8(ansiName), nullptr, &value)) return false;
  ansiValue = vrplat::Utf8ToAnsi(value.c_str());
  return true;
}

// ---- command line ----

std::string QuoteArgument(const std::string& argument) {
  // An empty argument has to be quoted, or it would vanish from the joined line.
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  // Backslashes are literal except before a quote, where they are doubled.
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Each waiting backslash is doubled and one more escapes the quote: a\"b has one before its
    // quote and gets three.
    if (c == '"') backslashes = backslashes * 2 + 1;
    quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

// The last line is the one in force. Strings are held by pointer, so growth of the vector does not
// move text that a caller already points to.
struct CommandLine {
  std::mutex lock;
  std::vector<std::string*> lines;  // every line handed out stays valid for the process's life
};

CommandLine& Commands() {
  static CommandLine* commands = new CommandLine;
  return *commands;
}

// Quoting each argument before joining lets a split by the Windows rules recover the boundaries
// even when arguments hold blanks.
std::string JoinArguments(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) line += ' ';
    line += QuoteArgument(args[i]);
  }
  return line;
}

std::string HostCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  // Arguments are separated by zeros: "prog", zero, "-x", zero gives pieces at 0 and 5 and stops
  // at 8, the size. Two zeros in a row yield an empty argument, and a missing last zero is
  // tolerated.
  for (size_t start = 0; start < raw.size();) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.push_back(vrplat::Utf8ToAnsi(raw.substr(start, end - start).c_str()));
    start = end + 1;
  }
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  // The count from readlink sets the length, because it does not terminate what it writes.
  std::string program = n > 0 ? vrplat::DosPathOf(std::string(exe, static_cast<size_t>(n))) : std::string();
  // The program's DOS path replaces the host's first argument. When it cannot be found, the
  // original first argument stays.
  if (args.empty())
    args.push_back(program);
  else if (!program.empty())
    args[0] = program;
  return JoinArguments(args);
}

// ---- critical sections ----

pthread_mutex_t* NewRecursiveMutex() {
  auto* mutex = new pthread_mutex_t;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // Win32 lets a thread enter a section it already holds; a plain mutex would deadlock there.
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  return mutex;
}

// The host mutex of a critical section. A section that was zero-filled instead of
// initialised gets its mutex on first use rather than failing.
pthread_mutex_t* MutexOf(LPCRITICAL_SECTION section) {
  // The acquire pairs with the release in the exchange below, so a thread that sees the pointer
  // also sees an initialised mutex.
  void* mutex = __atomic_load_n(&section->DebugInfo, __ATOMIC_ACQUIRE);
  if (mutex) return static_cast<pthread_mutex_t*>(mutex);
  pthread_mutex_t* fresh = NewRecursiveMutex();
  void* expected = nullptr;
  // Two threads may both build a mutex, but only one pointer is installed. On failure the exchange
  // puts the winner's pointer in expected, and the loser discards its own and returns that one.
  if (__atomic_compare_exchange_n(&section->DebugInfo, &expected, static_cast<void*>(fresh), false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE))
    return fresh;
  pthread_mutex_destroy(fresh);
  delete fresh;
  return static_cast<pthread_mutex_t*>(expected);
}

// Must be called with the mutex held, once for each successful entry.
void NoteEntered(LPCRITICAL_SECTION section) {
  // Only the owner writes these; they are kept for debugging and for code that reads them.
  LONG count = __atomic_add_fetch(&section->RecursionCount, 1, __ATOMIC_RELAXED);
  // Stays one below the depth: -1 when free, 0 after the first entry, 1 after a nested one.
  __atomic_store_n(&section->LockCount, count - 1, __ATOMIC_RELAXED);
  __atomic_store_n(&section->OwningThread, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId())),
                   __ATOMIC_RELAXED);
}

}  // namespace

// ---- version and machine ----

WINBASEAPI BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  // The size field tells which structure the caller supplied, and only the two exact sizes are
  // accepted, so nothing is written past the smaller one.
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  info->dwMajorVersion = kMajorVersion;
  info->dwMinorVersion = kMinorVersion;
  info->dwBuildNumber = kBuildNumber;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  // The array's size includes its terminator, and the clearing above leaves zeros behind it.
  std::memcpy(info->szCSDVersion, kServicePack, sizeof kServicePack);
  if (size == sizeof(OSVERSIONINFOEXA)) {
    // The extended structure begins with the fields of the plain one, so the cast only reaches the
    // members after them.
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
    ex->wServicePackMajor = 3;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = VER_SUITE_SINGLEUSERTS;
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wReserved = 0;
  }
  return TRUE;
}

// With version 5.1 and build 2600 (0x0A28) the result is 0x0A280105.
WINBASEAPI DWORD WINAPI GetVersion(void) {
  // Major version in the low byte, minor in the next, the build in the high word (its top
  // bit clear on Windows NT).
  return kMajorVersion | (kMinorVersion << 8) | (kBuildNumber << 16);
}

WINBASEAPI void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  long page = sysconf(_SC_PAGESIZE);
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x00010000);
  // The process's addresses lie anywhere in the 64-bit user range, as on 64-bit Windows.
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x00007FFFFFFEFFFFull);
  long processors = sysconf(_SC_NPROCESSORS_ONLN);
  if (processors < 1) processors = 1;
  if (processors > 32) processors = 32;
  info->dwNumberOfProcessors = static_cast<DWORD>(processors);
  // Sets one low bit for each processor, so 8 gives 0xFF. The full 32 is set apart because
  // shifting a 32-bit long by 32 is undefined; the cap above keeps the count within the mask.
  info->dwActiveProcessorMask = processors == 32 ? 0xFFFFFFFFul : ((1ul << processors) - 1);
  info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
  info->dwAllocationGranularity = 0x10000;
  info->wProcessorLevel = 6;  // a host without the x86 identification
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    unsigned family = (eax >> 8) & 0xF, model = (eax >> 4) & 0xF, stepping = eax & 0xF;
    // The extended family is added only when the base field is full, while the extended model
    // supplies the high four bits of the model.
    if (family == 0xF) family += (eax >> 20) & 0xFF;
    if (family == 6 || family >= 0xF) model |= ((eax >> 16) & 0xF) << 4;
    info->wProcessorLevel = static_cast<WORD>(family);
    // Model in the high byte, stepping in the low: a signature of 0x000906EA gives level 6 and
    // revision 0x9E0A.
    info->wProcessorRevision = static_cast<WORD>((model << 8) | stepping);
  }
#endif
}

WINBASEAPI BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = ComputerName();
  // For a name of 9 characters a size of 9 fails and is set to 10, terminator counted; a size of
  // 10 succeeds and is set to 9.
  if (!buffer || *size <= name.size()) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = UserName();
  // Size goes in as capacity and comes out as the space needed. The error code differs from the
  // one GetComputerNameA gives for the same case.
  if (!buffer || *size <= name.size()) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size() + 1);  // this one counts the terminating zero
  return TRUE;
}

WINBASEAPI UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) { return CopyOut(kWindowsFolder, buffer, size); }
WINBASEAPI UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) { return CopyOut(kSystemFolder, buffer, size); }

// ---- command line and environment ----

WINBASEAPI LPSTR WINAPI GetCommandLineA(void) {
  CommandLine& c = Commands();
  std::lock_guard<std::mutex> guard(c.lock);
  // The host is asked only if no line exists yet, so one set earlier by SetCommandLineArgs takes
  // its place. Repeated calls return the same pointer until another line is set.
  if (c.lines.empty()) c.lines.push_back(new std::string(HostCommandLine()));
  return c.lines.back()->data();
}

WINBASEAPI DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string value;
  if (!ValueOf(name, value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // For the value "C:" a size of 2 returns 3 and writes nothing, while a size of 3 stores it and
  // returns 2.
  if (!buffer || size <= value.size()) return static_cast<DWORD>(value.size() + 1);
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  if (value.empty()) SetLastError(ERROR_SUCCESS);  // tells an empty value from a missing one
  return static_cast<DWORD>(value.size());
}

WINBASEAPI BOOL WINAPI SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  // A name holding '=' is refused because the host would split the entry at the wrong place.
  if (!name || !*name || std::strchr(name, '=')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  AddWindowsVariables();
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  std::string hostName = vrplat::AnsiToUtf8(name);
  std::string existing;
  // Taking over the host's spelling makes "Path" replace an existing "PATH" instead of adding a
  // second variable that lookups might not reach.
  if (FindVariable(hostName, &existing, nullptr)) hostName = existing;
  // A null value removes the variable, and removing one that does not exist succeeds. An empty
  // value stores an empty variable.
  int result = value ? setenv(hostName.c_str(), vrplat::AnsiToUtf8(value).c_str(), 1) : unsetenv(hostName.c_str());
  if (result != 0) {
    SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // %NAME% becomes the variable's value; a name that is not defined stays as written.
  std::string result;
  for (const char* p = source; *p;) {
    // A '%' with no partner after it is ordinary text and is copied by itself.
    const char* close = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
    if (!close) {
      result += *p++;
      continue;
    }
    std::string name(p + 1, close);
    std::string value;
    // Values are appended without being scanned again, so a '%' inside one is not expanded. An
    // empty name, as in "%%", stays as written.
    if (!name.empty() && ValueOf(name.c_str(), value))
      result += value;
    else
      result.append(p, close + 1);
    p = close + 1;
  }
  DWORD needed = static_cast<DWORD>(result.size() + 1);
  if (destination && size > 0) {
    // A short buffer gets what fits and a terminator: "Windows_NT" into 5 bytes stores "Wind", and
    // the result is still 11, the size needed.
    size_t copied = needed <= size ? result.size() : size - 1;
    std::memcpy(destination, result.data(), copied);
    destination[copied] = '\0';
  }
  return needed;
}

// ---- process and thread ----

namespace {
// The ids of the calling thread and its process, asked of the host once per thread; a forked
// child (which goes on in the thread that forked) asks again.
std::atomic<unsigned> forkGeneration{0};
// The starting generation differs from the counter's initial 0, so a thread's first call fetches
// its ids.
struct OwnIds {
  DWORD process = 0, thread = 0;
  unsigned generation = ~0u;
};
thread_local OwnIds ownIds;
const OwnIds& Own() {
  // Registered once for the process. The handler runs in the child after a fork, and raising the
  // counter there makes the ids inherited from the parent out of date.
  static const bool watched = pthread_atfork(nullptr, nullptr, [] { ++forkGeneration; }) == 0;
  (void)watched;
  unsigned generation = forkGeneration.load(std::memory_order_relaxed);
  if (ownIds.generation != generation)
    ownIds = OwnIds{static_cast<DWORD>(getpid()), static_cast<DWORD>(gettid()), generation};
  return ownIds;
}
}  // namespace

WINBASEAPI DWORD WINAPI GetCurrentProcessId(void) { return Own().process; }
WINBASEAPI DWORD WINAPI GetCurrentThreadId(void) { return Own().thread; }
// This and the next are the fixed pseudo handles of Win32; they name whoever uses them and no
// table entry stands behind them.
WINBASEAPI HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
WINBASEAPI HANDLE WINAPI GetCurrentThread(void) { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }

WINBASEAPI void WINAPI Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    // Pause returns after each handled signal, so the loop is needed to sleep without end.
    for (;;) pause();
  }
  timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // An interrupted sleep writes the time left back into wait, so the next turn sleeps only the
  // rest and signals don't lengthen the total.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {}
}

// Runs exit handlers and static destructors before ending. The parent on the host sees only the
// low 8 bits of the code.
WINBASEAPI void WINAPI ExitProcess(UINT exitCode) { std::exit(static_cast<int>(exitCode)); }

// ---- critical sections ----

WINBASEAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
  InitializeCriticalSectionAndSpinCount(section, 0);
}

WINBASEAPI BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  section->DebugInfo = NewRecursiveMutex();
  // The free state: LockCount is one below a depth of 0, and no thread is recorded as owner.
  section->LockCount = -1;
  section->RecursionCount = 0;
  section->OwningThread = nullptr;
  section->LockSemaphore = nullptr;
  // Kept only for code that reads the field; entering blocks on the mutex without consulting it.
  section->SpinCount = spinCount;
  return TRUE;
}

WINBASEAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  // The exchange hands the mutex to one caller only, so two deletes cannot both free it.
  auto* mutex = static_cast<pthread_mutex_t*>(__atomic_exchange_n(&section->DebugInfo, nullptr, __ATOMIC_ACQ_REL));
  // A section still held by a thread keeps its mutex, so that thread's leave stays harmless.
  if (mutex && pthread_mutex_destroy(mutex) == 0) delete mutex;
  section->LockCount = -1;
  section->RecursionCount = 0;
  // With the owner cleared, a late leave by a thread that was inside returns at its ownership
  // check.
  section->OwningThread = nullptr;
}

WINBASEAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  pthread_mutex_lock(MutexOf(section));
  // The fields are updated only after the lock is held, which keeps two threads from changing them
  // together.
  NoteEntered(section);
}

WINBASEAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  // The mutex is recursive, so a thread already inside succeeds again and must leave once more.
  if (!section || pthread_mutex_trylock(MutexOf(section)) != 0) return FALSE;
  NoteEntered(section);
  return TRUE;
}

WINBASEAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  // The owner field can be compared without the lock, because a thread's id is stored there only
  // by that thread.
  HANDLE self = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
  // Leaving a section the thread does not hold is ignored.
  if (__atomic_load_n(&section->OwningThread, __ATOMIC_RELAXED) != self) return;
  LONG count = __atomic_sub_fetch(&section->RecursionCount, 1, __ATOMIC_RELAXED);
  __atomic_store_n(&section->LockCount, count - 1, __ATOMIC_RELAXED);
  // The fields are settled before the unlock; done afterwards, this could erase the owner that
  // another thread had just recorded.
  if (count == 0) __atomic_store_n(&section->OwningThread, static_cast<HANDLE>(nullptr), __ATOMIC_RELAXED);
  pthread_mutex_unlock(MutexOf(section));
}

// ---- interlocked operations ----

WINBASEAPI LONG WINAPI InterlockedIncrement(LONG volatile* target) {
  return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
WINBASEAPI LONG WINAPI InterlockedDecrement(LONG volatile* target) {
  return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
WINBASEAPI LONG WINAPI InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// Returns the value from before the addition, unlike the increment and decrement above: 5 plus 3
// leaves 8 and returns 5.
WINBASEAPI LONG WINAPI InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
WINBASEAPI LONG WINAPI InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  // On a mismatch the builtin writes the value found into comparand, and on a match comparand
  // already equals it. Either way the return below is the earlier value of the target.
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

namespace vrplat {

// Puts a new line in force for later GetCommandLineA calls. Earlier lines are kept, so pointers
// already handed out go on showing the old text.
void SetCommandLineArgs(const std::vector<std::string>& args) {
  CommandLine& c = Commands();
  std::lock_guard<std::mutex> guard(c.lock);
  c.lines.push_back(new std::string(JoinArguments(args)));
}

}  // namespace vrplat
