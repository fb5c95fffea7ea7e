// The System procedures that fill a DynArray with named facts about the machine and its
// resources (sysInfo, resourceInfo).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "kelrun/sys/compinfo.h"
#include "kelrun/RTL/dynarray.h"
#include "sys/sysvalues.h"
#include "zqe/zqe.h"
#include "win32/file.h"
#include "win32/keyboard.h"
#include "win32/locale.h"
#include "win32/memstatus.h"
#include "win32/string.h"
#include "win32/sysinfo.h"
#include "win32/user.h"

namespace kelsys {

namespace krsysinfo {

using D = kelDatum;
using A = kelDatum* const*;

// Held as long long so that longItem compares before narrowing. The smallest LongInt is written
// from it as -kLargestLong - 1.
constexpr long long kLargestLong = 0x7FFFFFFFLL;

// The DynArray's typed items.
struct Items {
  // The array the helpers write to. It is borrowed from the script's argument and not freed here.
  D* d;
  void put(const char* key, D* v) { kelDynSetItem(d, key, v); }
  // Clamps to the LongInt range instead of wrapping: 8589934592 bytes (8 GiB) is stored as
  // 2147483647, where a bare cast would give 0.
  void longItem(const char* key, long long n) {
    Temp t(kelInitLongInt);
    kelAssignLong(t.v(), std::int32_t(n > kLargestLong ? kLargestLong : n < -kLargestLong - 1 ? -kLargestLong - 1 : n));
    put(key, t.v());
  }
  // The cast keeps the low 16 bits and does not clamp as longItem does: 40000 would be stored as
  // -25536.
  void smallItem(const char* key, int n) {
    Temp t(kelInitSmallInt);
    kelAssignLong(t.v(), std::int16_t(n));
    put(key, t.v());
  }
  void logicalItem(const char* key, bool b) {
    Temp t(kelInitLogical);
    kelAssignLong(t.v(), b ? 1 : 0);
    put(key, t.v());
  }
  void numberItem(const char* key, double x) {
    Temp t(kelInitNumber);
    kelAssignDouble(t.v(), x);
    put(key, t.v());
  }
  // The text passes as a C string, so it ends at its first zero byte.
  void textItem(const char* key, const std::string& s) {
    Temp t(kelInitString);
    kelAssignString(t.v(), s.c_str());
    put(key, t.v());
  }
};

// Needs a zero-terminated string, not null. A string of n bytes or fewer comes back whole.
std::string cut(const char* s, std::size_t n) { return std::string(s).substr(0, n); }

// Available physical memory and page file, the figure of "Memory" and "FreeSpace".
long long freeMemory(const MEMORYSTATUSEX& m) { return (long long)(m.ullAvailPhys + m.ullAvailPageFile); }

}  // namespace krsysinfo

// Types 0 to 7 index the table directly, so the order of the texts is their meaning. Any other
// number is written out: 81 gives "81 -> Unknown".
std::string keyboardTypeText(int type) {
  static const char* const kKeyboards[] = {"0 -> Unknown",
                                           "1 -> IBM PC/XT, or compatible (83-key) keyboard",
                                           "2 -> Olivetti M24 \"ICO\" (102-key) keyboard",
                                           "3 -> IBM AT (84-key) or compatible keyboard",
                                           "4 -> IBM Enhanced (101 or 102 key) keyboard",
                                           "5 -> Nokia 1050 and similar keyboards",
                                           "6 -> Nokia 9140 and similar keyboards",
                                           "7 -> Japanese keyboard"};
  // The upper bound must stay the table's last index. A text added to the table needs it raised,
  // and the lower bound keeps a negative type from indexing before the table.
  if (type >= 0 && type <= 7) return kKeyboards[type];
  return std::to_string(type) + " -> Unknown";
}

namespace krsysinfo {

// Refills the caller's array group by group. A failed engine call leaves out the items that depend
// on it, while NetDir and VandrelSystemDir are present even when empty.
int sysInfo(int, A a, D*) {
  Items it{kelResolveOperand(a[0])};
  // Emptied first, so that an item skipped below cannot survive from an earlier call.
  kelDynEmpty(it.d);
  it.longItem("ScreenWidth", GetSystemMetrics(SM_CXSCREEN));
  it.longItem("ScreenHeight", GetSystemMetrics(SM_CYSCREEN));
  it.longItem("IconWidth", GetSystemMetrics(SM_CXICON));
  it.longItem("IconHeight", GetSystemMetrics(SM_CYICON));
  it.longItem("FullWidth", GetSystemMetrics(SM_CXFULLSCREEN));
  it.longItem("FullHeight", GetSystemMetrics(SM_CYFULLSCREEN));
  it.longItem("Mouse", GetSystemMetrics(SM_MOUSEPRESENT));
  it.logicalItem("AreMouseButtonsSwapped", GetSystemMetrics(SM_SWAPBUTTON) != 0);

  it.textItem("KeyboardType", keyboardTypeText(GetKeyboardType(0)).c_str());
  // Scratch for the formatted items below. Each text is stored before the next one is formatted
  // over it.
  char text[160];
  it.smallItem("KeyboardSubType", GetKeyboardType(1));
  it.smallItem("KeyboardFNKeys", GetKeyboardType(2));
  char layout[KL_NAMELENGTH] = {};
  GetKeyboardLayoutNameA(layout);
  it.textItem("KeyboardLayoutID", layout);

  SYSTEM_INFO si{};
  GetSystemInfo(&si);
  // Just these three exact numbers have a name. A 64-bit x86 processor reports 8664 and so gives
  // "Unknown".
  it.textItem("CPU", si.dwProcessorType == 386   ? "386"
                     : si.dwProcessorType == 486 ? "486"
                     : si.dwProcessorType == 586 ? "Pentium"
                                                 : "Unknown");
  OSVERSIONINFOA v{};
  // Windows uses this size to tell which form of the structure it was given, so it must be set
  // before the call.
  v.dwOSVersionInfoSize = sizeof v;
  GetVersionExA(&v);
  it.textItem("WindowsPlatform", v.dwPlatformId == 0   ? "WIN32s"
                                 : v.dwPlatformId == 1 ? "WIN95/WIN98"
                                 : v.dwPlatformId == 2 ? "NT"
                                                       : "Unknown");
  std::snprintf(text, sizeof text, "%d.%d", int(v.dwMajorVersion), int(v.dwMinorVersion));
  it.textItem("WindowsVersion", text);
  std::snprintf(text, sizeof text, "%d", int(v.dwBuildNumber));
  it.textItem("WindowsBuild#", text);
  it.textItem("WindowsText", v.szCSDVersion);
  MEMORYSTATUSEX m{};
  // GlobalMemoryStatusEx fails unless the length is set first.
  m.dwLength = sizeof m;
  GlobalMemoryStatusEx(&m);
  it.longItem("Memory", freeMemory(m));  // clamped at the largest LongInt
  it.smallItem("CodePage", int(GetOEMCP()));
  it.smallItem("AnsiCodePage", int(GetACP()));

  // The database engine's group.
  ZqeSysVersion version{};
  // Remembered because NetProtocol and EngineLanguageID, further down, also come from the version
  // record.
  const bool versioned = ZqeGetSysVersion(&version) == ZQE_OK;
  if (versioned) {
    it.smallItem("EngineVersion", std::int16_t(version.engineVersion));
    WORD month = 0, day = 0, hour = 0, minute = 0, milliseconds = 0;
    SHORT year = 0;
    ZqeDateDecode(version.date, &month, &day, &year);
    ZqeTimeDecode(version.time, &hour, &minute, &milliseconds);
    // Month and hour are padded with a space, day and minute with a zero: 7 March 1999 at 9:05
    // gives " 3/07/1999  9:05". The milliseconds are decoded but not shown.
    std::snprintf(text, sizeof text, "%2d/%02d/%d %2d:%02d", int(month), int(day), int(year), int(hour), int(minute));
    it.textItem("EngineDate", text);
  }
  ZqeSysConfig config{};
  if (ZqeGetSysConfig(&config) == ZQE_OK) {
    it.textItem("LocalShare", config.localShare ? "TRUE" : "FALSE");
    it.textItem("NetShare", config.netShare ? "TRUE" : "FALSE");
    // This item sits among the configuration items but is read from the version record, so both
    // calls must have succeeded.
    if (versioned) it.smallItem("NetProtocol", std::int16_t(version.netProtocol));
    // The last byte of each field is forced to zero before it is read as a C string, so a field
    // filled to its end cannot be read past.
    config.netType[sizeof config.netType - 1] = 0;
    config.userName[sizeof config.userName - 1] = 0;
    config.langDriver[sizeof config.langDriver - 1] = 0;
    it.textItem("NetType", config.netType);
    it.textItem("UserName", config.userName);
    it.textItem("LanguageDriver", config.langDriver);
  }
  char netDir[262] = {};
  hZqeObj system = 0;
  WORD length = 0;
  // The property is asked for only once the system object is found. The size passed is one less
  // than the buffer, which keeps its last byte zero.
  if (ZqeGetObjFromKind(0, ZQE_OBJ_SYSTEM, &system) != ZQE_OK ||
      ZqeGetProp(system, ZQE_PROP_NETDIR, netDir, sizeof netDir - 1, &length) != ZQE_OK)
    netDir[0] = 0;  // empty when it cannot be read
  it.textItem("NetDir", netDir);
  if (versioned) {
    version.languageId[sizeof version.languageId - 1] = 0;
    it.textItem("EngineLanguageID", version.languageId);
  }

  it.textItem("Edition", "Varevur");
  char dir[MAX_PATH] = {};
  GetSystemDirectoryA(dir, sizeof dir);
  // Directories are cut to 127 characters, though the buffer holds MAX_PATH. The buffer is used
  // again for the Windows directory once this item is stored.
  it.textItem("WindowsSystemDir", cut(dir, 127));
  GetWindowsDirectoryA(dir, sizeof dir);
  it.textItem("WindowsDir", cut(dir, 127));
  char startUp[MAX_PATH] = {};
  AppGetStartUpDir(startUp, sizeof startUp);
  it.textItem("StartupDir", cut(startUp, 127));
  // Locale ids are stored as decimal text: 0x0409 gives "1033".
  std::snprintf(text, sizeof text, "%d", int(GetSystemDefaultLCID()));
  it.textItem("SystemDefaultLCID", text);
  std::snprintf(text, sizeof text, "%d", int(GetUserDefaultLCID()));
  it.textItem("UserDefaultLCID", text);
  // The desktop's system directory: item 7 of its information message (empty without a desktop).
  std::string systemDir;
  APInfo* app = AppGetInfo();
  // Without application information or a desktop window the messages are skipped and the directory
  // stays empty.
  if (HWND desktop = app ? app->hwndDesktop : nullptr) {
    // The length is asked for first, to size the buffer. Answers outside 1 to 4095 are ignored.
    LRESULT length = SendMessageA(desktop, WM_GETDESKINFOLEN, 7, 0);
    if (length > 0 && length < 4096) {
      std::string held(size_t(length) + MAX_PATH, '\0');  // the desktop may fill a whole path buffer
      SendMessageA(desktop, WM_GETDESKINFO, 7, reinterpret_cast<LPARAM>(held.data()));
      // Keeps the shorter of the text found and the length announced: with 10 announced and 14
      // written, the first 10 characters stay.
      systemDir.assign(held.c_str(), std::min<size_t>(std::strlen(held.c_str()), size_t(length)));
    }
  }
  it.textItem("VandrelSystemDir", cut(systemDir.c_str(), 127));
  return 1;
}

// Memory figures pass through longItem, so a total of 16 GiB reads 2147483647. The disk figures
// are stored as Numbers and keep their size.
int resourceInfo(int, A a, D*) {
  Items it{kelResolveOperand(a[0])};
  kelDynEmpty(it.d);
  MEMORYSTATUSEX m{};
  m.dwLength = sizeof m;
  GlobalMemoryStatusEx(&m);
  it.longItem("MemoryLoad", m.dwMemoryLoad);
  it.longItem("MemPhysicalTotal", (long long)m.ullTotalPhys);
  it.longItem("MemPhysicalFree", (long long)m.ullAvailPhys);
  it.longItem("MemPageFileTotal", (long long)m.ullTotalPageFile);
  it.longItem("MemPageFileFree", (long long)m.ullAvailPageFile);
  it.longItem("MemVirtualTotal", (long long)m.ullTotalVirtual);
  it.longItem("MemVirtualFree", (long long)m.ullAvailVirtual);
  it.longItem("FreeSpace", freeMemory(m));  // clamped at the largest LongInt
  char text[32];
  // %02d sets a least width, not a limit, so the text is "6.107A".
  std::snprintf(text, sizeof text, "%d.%02d%c", 6, 107, 'A');
  it.textItem("InternalVersion", text);
  char priv[MAX_PATH] = {};
  AppGetPrivDir(priv, sizeof priv);
  // The disk measured is the one holding the private directory: "D:\WORK" gives "D:\". A path with
  // no drive letter, such as a network path, falls back to "C:\".
  std::string root = std::strlen(priv) >= 2 && priv[1] == ':' ? std::string(priv, 2) + "\\" : std::string("C:\\");
  DWORD perCluster = 0, bytes = 0, freeClusters = 0, clusters = 0;
  // When the disk cannot be read, both disk items are absent rather than zero.
  if (GetDiskFreeSpaceA(root.c_str(), &perCluster, &bytes, &freeClusters, &clusters)) {
    // The first factor is made double so that the whole product is computed in floating point:
    // 10000000 clusters of 8 sectors of 512 bytes give 40960000000, beyond 32 bits.
    it.numberItem("DiskAvail", double(freeClusters) * perCluster * bytes);
    it.numberItem("DiskTotal", double(clusters) * perCluster * bytes);
  }
  // These three are fixed at 0 and not measured.
  it.smallItem("FreeSystemResources", 0);
  it.smallItem("FreeGdiResources", 0);
  it.smallItem("FreeUserResources", 0);
  return 1;
}

// ---- The record of the last compile -----------------------------------------------------------

kelCompilerTimeInfo gCompileTimes{};

// strnlen stops at the end of the field, so a message that fills it with no closing zero is still
// read within bounds.
std::string messageOf(const kelCompilerTimeInfo& c) {
  return std::string(c.ErrorMessage, strnlen(c.ErrorMessage, sizeof c.ErrorMessage));
}

// Copies the whole record, errors included, whereas compileInformation gives its figures only when
// there were none.
int compilerTimeInfo(int, A a, D*) {
  Items it{kelResolveOperand(a[0])};
  kelDynEmpty(it.d);
  const kelCompilerTimeInfo& c = gCompileTimes;
  const struct {
    const char* key;
    // Unsigned here and widened by longItem, so a value above 2147483647 is clamped instead of
    // turning negative.
    std::uint32_t value;
  } numbers[] = {{"BuildNodes", c.BuildNodes}, {"SymbolTable", c.SymbolTable}, {"Constants", c.Constants},
                 {"Types", c.Types}, {"Imports", c.Imports}, {"Vars", c.Vars}, {"ForwardDecls", c.ForwardDecls},
                 {"Procs", c.Procs}, {"Methods", c.Methods}, {"zTotal", c.zTotal}, {"MethodCount", c.MethodCount},
                 {"SourceSize", c.SourceSize}, {"CodeSize", c.CodeSize}, {"DataSize", c.DataSize},
                 {"SymbolSize", c.SymbolSize}, {"Warnings", c.Warnings}, {"Errors", c.Errors},
                 {"ErrorLine", c.ErrorLine}, {"ErrorColumn", c.ErrorColumn}};
  for (const auto& n : numbers) it.longItem(n.key, n.value);
  it.smallItem("ErrorIsError", c.ErrorIsError ? 1 : 0);
  it.textItem("ErrorMessage", messageOf(c));
  return 1;
}

// The sizes and the time of a compile without errors; nothing after one with errors.
int compileInformation(int, A a, D*) {
  Items it{kelResolveOperand(a[0])};
  kelDynEmpty(it.d);
  const kelCompilerTimeInfo& c = gCompileTimes;
  // The array is already empty here, so a script sees no figures from an earlier compile. A record
  // that is all zeros counts as free of errors and gives six items of 0.
  if (c.Errors != 0) return 1;
  it.longItem("SourceSize", c.SourceSize);
  it.longItem("CodeSize", c.CodeSize);
  it.longItem("DataSize", c.DataSize);
  // Filled from SymbolSize, the value compilerTimeInfo lists as "SymbolSize"; its "SymbolTable"
  // item is another field.
  it.longItem("SymbolTableSize", c.SymbolSize);
  it.longItem("MethodCount", c.MethodCount);
  it.longItem("CompileTime", c.zTotal);
  return 1;
}

// Clears the record in place, so pointers handed out by kelCompileTimes stay valid. The byte-wise
// clear relies on the record being plain data.
int resetCompileInformation(int, A, D*) {
  std::memset(&gCompileTimes, 0, sizeof gCompileTimes);
  return 1;
}

constexpr std::uint8_t Sys = kelClassSystem;
// Each row ties a class, a routine number and a script name to its function.
const kelRoutineBinding kBindings[] = {
    {Sys, 58, "sysInfo", sysInfo},
    {Sys, 59, "compilerTimeInfo", compilerTimeInfo},
    {Sys, 60, "compileInformation", compileInformation},
    {Sys, 61, "resetCompileInformation", resetCompileInformation},
    {Sys, 62, "resourceInfo", resourceInfo},
};

}  // namespace krsysinfo

// The count must not be null. The table is static, so the caller does not free it.
const kelRoutineBinding* kelSystemInfoBindings(int* count) {
  *count = int(sizeof krsysinfo::kBindings / sizeof krsysinfo::kBindings[0]);
  return krsysinfo::kBindings;
}

}  // namespace kelsys

// Gives write access to the one record that the compile procedures above read, so a change made
// through the pointer shows in their next call.
kelCompilerTimeInfo* kelCompileTimes() { return &kelsys::krsysinfo::gCompileTimes; }
