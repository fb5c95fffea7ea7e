// Library start-up and shut-down of the runtime service library.
#include "coresvc/startup.h"
#include "coresvc/drawprim.h"

#include "ctlsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/strutil.h"

// Declared exported with C names in startup.h.
int ScreenLogPixelsX = 0;
int ScreenLogPixelsY = 0;
CurrentAliasRecord g_CurrentAlias = {};
// Exists while the count of InitSRV calls is above zero; ExitSRV deletes it.
HBITMAP hBmpOutline = nullptr;

namespace {

const char kSettingsKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0";
const DWORD kDefaultLanguage = 9;
const UINT kOldWindowsText = 25250;
const UINT kOldWindowsCaption = 25251;
const UINT kConfirmationCaption = 26330;
const int kSystemColours = 21;

HINSTANCE libraryInstance = nullptr;
HINSTANCE resourceLibrary = nullptr;
OSVERSIONINFOA windowsVersion = {};
DWORD newShell = 1;
LONG buttonImageSet = 0;
LONG drawingStartCount = 0;
COLORREF systemColours[kSystemColours] = {};
// Shared by the GetRCString calls, so each one overwrites the text of the one before.
char rcStringBuffer[512];

struct UseLibSlot {
  const char* fileName;
  HMODULE module;
  UseLibEntries* entries;
};
// UseLib's index picks the slot. A slot has a module only once its entries were obtained.
UseLibSlot useLibSlots[2] = {{"vnkelexe.dll", nullptr, nullptr}, {"vnddsgn.dll", nullptr, nullptr}};

// The resource library's language comes from the user's INIT settings; 9 (English)
// when the key or the value is missing.
DWORD ResourceLanguage() {
  char keyName[128];
  wsprintfA(keyName, "%s\\%s", kSettingsKey, "INIT");
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return kDefaultLanguage;
  DWORD language = 0, type = 0, size = sizeof(language);
  LONG rc = RegQueryValueExA(key, "LANGUAGE", nullptr, &type, (LPBYTE)&language, &size);
  RegCloseKey(key);
  // A stored value of another size than a DWORD counts as missing.
  if (rc != ERROR_SUCCESS || size != sizeof(language)) return kDefaultLanguage;
  return language;
}

bool LoadResourceLibrary() {
  char fileName[64];
  // The language is written as two hexadecimal digits: 9 gives 09, 25 gives 19.
  wsprintfA(fileName, "VR%sRES%02X.DLL", "", (UINT)ResourceLanguage());
  resourceLibrary = LoadLibraryA(fileName);
  buttonImageSet = 0;
  return resourceLibrary != nullptr;
}

// Clearing the handle makes a second call harmless, so a failed attach and a later detach may both
// come here.
void FreeResourceLibrary() {
  if (resourceLibrary) FreeLibrary(resourceLibrary);
  resourceLibrary = nullptr;
}

bool ProcessAttach(HINSTANCE instance) {
  libraryInstance = instance;
  g_CurrentAlias.aliasGeneration = 0;

  windowsVersion = {};
  // GetVersionExA fails unless the structure's size is filled in first.
  windowsVersion.dwOSVersionInfoSize = sizeof(windowsVersion);
  GetVersionExA(&windowsVersion);

  if (!LoadResourceLibrary()) return false;

  const bool nt = windowsVersion.dwPlatformId == VER_PLATFORM_WIN32_NT;
  // NT 3.51 gives 0; NT 4 and platforms other than NT give 1.
  newShell = (nt && windowsVersion.dwMajorVersion < 4) ? 0 : 1;

  // Reached by NT 3.50 and older 3.x, not by 3.51. The message only informs; start-up goes on
  // after it.
  if (nt && windowsVersion.dwMajorVersion == 3 && windowsVersion.dwMinorVersion <= 50) {
    char text[254], caption[254];
    LoadStringA(resourceLibrary, kOldWindowsText, text, sizeof(text));
    LoadStringA(resourceLibrary, kOldWindowsCaption, caption, sizeof(caption));
    MessageBoxA(nullptr, text, caption, MB_OK);
  }

  BtnRegisterControlClass(instance, nullptr);

  // The display's resolution, from an information context: the screen's own context would
  // take a picture of the whole screen first, which nothing here draws on. The window system
  // starts first, so that the screen takes the size of the display it is shown on.
  GetDesktopWindow();
  HDC screen = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  ScreenLogPixelsX = GetDeviceCaps(screen, LOGPIXELSX);
  ScreenLogPixelsY = GetDeviceCaps(screen, LOGPIXELSY);
  if (screen) DeleteDC(screen);

  if (!FSfindSelectFileTemplate(instance)) return false;
  if (!RegisterDrvTreeClass(instance)) return false;
  if (!RegisterSplashClasses(instance)) return false;
  return true;
}

}  // namespace

// The library's entry; internal so that every library keeps its own.
static BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      if (ProcessAttach(instance)) return TRUE;
      FreeResourceLibrary();
      return FALSE;
    case DLL_PROCESS_DETACH: FreeResourceLibrary(); return TRUE;
    default: return TRUE;
  }
}

VR_DLL_ENTRY(DllMain)

SRVAPI int InitSRV(void) {
  // Only the step from 0 to 1 creates the bitmap and reads the colours. After two InitSRV calls,
  // the first ExitSRV just counts down and the second releases the images.
  if (drawingStartCount == 0 && libraryInstance) {
    // One-pixel checkerboard, one row per 16-bit word as bitmaps require.
    static const WORD outline[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    hBmpOutline = CreateBitmap(8, 8, 1, 1, outline);
    for (int i = 0; i < kSystemColours; ++i) systemColours[i] = GetSysColor(i);
  }
  ++drawingStartCount;
  return 0;
}

SRVAPI int ExitSRV(void) {
  // A surplus call changes nothing, so the count cannot go below zero.
  if (drawingStartCount == 0) return 1;
  if (--drawingStartCount == 0) {
    if (hBmpOutline) DeleteObject(hBmpOutline);
    hBmpOutline = nullptr;
    coresvc::DeleteControlImages();
    UIfreeCheckGlyphs();
  }
  return 1;
}

SRVAPI void InitSRVStoreAssertSev(void) {}

SRVAPI HINSTANCE GetInst(HWND window) { return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)); }

// The instance is ignored; the text comes from the resource library and is cut to 511 characters
// and the terminator. Copy it, or use CopyRCString, if it must outlast the next call.
SRVAPI LPSTR GetRCString(HINSTANCE, UINT id) {
  LoadStringA(resourceLibrary, id, rcStringBuffer, sizeof(rcStringBuffer));
  return rcStringBuffer;
}

SRVAPI LPSTR CopyRCString(HINSTANCE instance, UINT id) { return P_Strdup(GetRCString(instance, id)); }

SRVAPI int Error(LPCSTR text) {
  MessageBeep(0);
  // With a null caption the message box shows the system's default error title.
  return MessageBoxA(nullptr, text, nullptr, MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK);
}

// Answers IDYES or IDNO, not a truth value: both are non-zero, so compare with IDYES.
SRVAPI int Confirm(HWND owner, LPCSTR text) {
  char caption[128];
  LoadStringA(resourceLibrary, kConfirmationCaption, caption, sizeof(caption));
  return MessageBoxA(owner, text, caption, MB_TASKMODAL | MB_ICONEXCLAMATION | MB_YESNO);
}

namespace {
// The recursion writes the higher digits first: 472 calls itself with 47, which calls itself with
// 4, and the digits come out as 4, 7, 2. It writes no terminator and returns the place after the
// last digit.
char* WriteDigits(char* out, DWORD magnitude) {
  if (magnitude >= 10) out = WriteDigits(out, magnitude / 10);
  *out++ = (char)('0' + magnitude % 10);
  return out;
}
}  // namespace

// Returns the address of the terminator, not the start, so that more text can be appended there.
// The longest result, -2147483648, needs 12 bytes with its terminator.
SRVAPI LPSTR lltoa(LPSTR out, LONG value) {
  DWORD magnitude = (DWORD)value;
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;  // the magnitude of the most negative value fits unsigned
  }
  out = WriteDigits(out, magnitude);
  *out = 0;
  return out;
}

// Reads up to the first character that is no digit: "12a" gives 12. A plus sign is not accepted,
// so "+5" gives 0. The text must not be null.
SRVAPI LONG latol(LPCSTR text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  DWORD value = 0;  // accumulated in 32 bits and left to wrap
  while (*text >= '0' && *text <= '9') value = value * 10u + (DWORD)(*text++ - '0');
  return (LONG)(negative ? 0u - value : value);
}

namespace {
bool FindLastWrite(LPCSTR path, FILETIME* lastWrite) {
  // This switch holds for the whole process; without it the path could be read in the OEM code
  // page.
  if (!AreFileApisANSI()) SetFileApisToANSI();
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  *lastWrite = found.ftLastWriteTime;
  return true;
}
}  // namespace

// The result only tells whether the file was found: a time that DOS format cannot hold gives zero
// date and time but still 1. The time is not converted to local time.
SRVAPI int DosGetFDate(LPCSTR path, WORD* date, WORD* time) {
  FILETIME lastWrite;
  if (!FindLastWrite(path, &lastWrite)) {
    *date = 0;
    *time = 0;
    return 0;
  }
  if (!FileTimeToDosDateTime(&lastWrite, date, time)) *date = *time = 0;
  return 1;
}

SRVAPI int DosGetFILETIME(LPCSTR path, FILETIME* time) {
  // Cleared before the search, so a file that is not found leaves a zero time.
  time->dwLowDateTime = 0;
  time->dwHighDateTime = 0;
  FILETIME lastWrite;
  if (!FindLastWrite(path, &lastWrite)) return 0;
  time->dwLowDateTime = lastWrite.dwLowDateTime;
  time->dwHighDateTime = lastWrite.dwHighDateTime;
  return 1;
}

SRVAPI UseLibEntries* UseLib(LPVOID startArgument, int index) {
  if (index < 0 || index > 1) return nullptr;
  UseLibSlot& slot = useLibSlots[index];
  if (slot.module) return slot.entries;

  HMODULE module = LoadLibraryA(slot.fileName);
  // Handles below 32 count as load errors, null among them.
  if ((ULONG_PTR)module < 32) return nullptr;
  typedef UseLibEntries*(WINAPI * GetEntriesProc)();
  GetEntriesProc getEntries =
      reinterpret_cast<GetEntriesProc>(reinterpret_cast<void*>(GetProcAddress(module, "GetEntries")));
  UseLibEntries* entries = getEntries ? getEntries() : nullptr;
  // The slot is still empty here, so the next call tries to load the library again.
  if (!entries) {
    FreeLibrary(module);
    return nullptr;
  }
  // The slot is filled before start runs, so a UseLib call made from within start gets these
  // entries instead of loading again. Later calls return early and their startArgument is not
  // used.
  slot.module = module;
  slot.entries = entries;
  if (entries->start) entries->start(startArgument);
  return entries;
}

SRVAPI void DeleteUseLibs(LPVOID stopArgument) {
  for (UseLibSlot& slot : useLibSlots) {
    if (!slot.module) continue;
    // Must run before FreeLibrary, because the stop routine lies in the library being unloaded.
    if (slot.entries && slot.entries->stop) slot.entries->stop(stopArgument);
    FreeLibrary(slot.module);
    slot.module = nullptr;
    slot.entries = nullptr;
  }
}

namespace coresvc {

HINSTANCE LibraryInstance() { return libraryInstance; }
HINSTANCE ResourceLibrary() { return resourceLibrary; }
HMENU ResourcePopupMenu(UINT id) {
  HMENU loaded = LoadMenuA(resourceLibrary, MAKEINTRESOURCEA(id));
  if (!loaded) return nullptr;
  HMENU popup = GetSubMenu(loaded, 0);
  // DestroyMenu also destroys submenus, so the popup is detached first. The caller then owns it
  // and must destroy it.
  if (popup) RemoveMenu(loaded, 0, MF_BYPOSITION);
  DestroyMenu(loaded);
  return popup;
}
DWORD NewShellFlag() { return newShell; }
// Replaces the value that ProcessAttach derived from the Windows version.
void SetNewShellFlag(DWORD flag) { newShell = flag; }
LONG ButtonImageSet() { return buttonImageSet; }
void SetButtonImageSet(LONG set) { buttonImageSet = set; }
// An index outside 0 to 20 gives 0, which is black; so does each colour before the first InitSRV
// or refresh.
COLORREF SystemColour(int index) { return (index >= 0 && index < kSystemColours) ? systemColours[index] : 0; }
// InitSRV reads the colours only when its count leaves zero, so a later change of the system
// colours is seen only after this call.
void RefreshSystemColours() {
  for (int i = 0; i < kSystemColours; ++i) systemColours[i] = GetSysColor(i);
}

}  // namespace coresvc
