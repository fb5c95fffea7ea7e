// Application state services.
#include "coresvc/appstate.h"


#include <string>

#include "coresvc/fastmem.h"
#include "coresvc/forms.h"
#include "coresvc/startup.h"
#include "coresvc/strutil.h"
#include "vrplat/hostpath.h"
#include "vrplat/spawn.h"


namespace {

const char kQuickTourKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Vndlwin\\Properties";
const char kQuickTourValue[] = "QuickTourLocation";
const UINT kInsertCdText = 14072;
const UINT kInsertCdCaption = 14071;

// Both caches use -1 for not asked yet; the first call of IsWin95 or IsNewShell replaces it with 0
// or 1.
LONG win95 = -1;
LONG newShellCache = -1;

// The registered quick-tour path; false when the key or value is missing or empty.
bool QuickTourLocation(char* path, DWORD size) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kQuickTourKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, length = size;
  LONG rc = RegQueryValueExA(key, kQuickTourValue, nullptr, &type, (LPBYTE)path, &length);
  RegCloseKey(key);
  // The length counts the terminating zero, so a length of 1 is an empty text.
  if (rc != ERROR_SUCCESS || length <= 1) return false;
  // Registry text may be stored without its terminating zero. This ends a value that fills the
  // buffer; a shorter one is ended by the zeros the callers fill the buffer with.
  path[size - 1] = 0;
  return true;
}

// Starts the program with its path as the only argument: no shell sees the path.
bool StartProgram(const char* dosPath) {
  std::string host;
  if (!vrplat::HostPathOf(dosPath, host)) return false;
  return vrplat::SpawnReaped({host}, false) != 0;
}

}  // namespace

SRVAPI void APsetOleServer(APInfo* app, LONG state, HWND parent, OleServerStatusProc procedure) {
  if (!app) return;
  app->oleServerState = state;
  app->hwndOleServerParent = parent;
  app->oleServerStatusProc = procedure;
}

// The stored state goes to the procedure as its first argument. 0 means that no server is active
// or no procedure is set, but it can also be the procedure's own answer.
SRVAPI LONG APoleServerSendStatus(APInfo* app, LONG first, LONG second) {
  if (!app || !app->oleServerStatusProc || !app->oleServerState) return 0;
  return app->oleServerStatusProc(app->oleServerState, first, second);
}

SRVAPI HWND APgetOleServerParent(APInfo* app) { return app ? app->hwndOleServerParent : nullptr; }

// Answers the stored state itself, so test it for nonzero and do not compare it with 1.
SRVAPI LONG APoleServerIsActive(APInfo* app) { return app ? app->oleServerState : 0; }

// Takes the flag anew from the desktop's setting. An unreadable setting leaves the flag alone and
// gives 0; a text other than True, in any case, clears it. The text is an allocation of ours and
// is freed even when there is no record.
SRVAPI LONG APdeskPropChange(HWND desktop) {
  APInfo* app = AppGetInfo();
  LPSTR value = coresvc::ReadDesktopSetting(desktop, "Properties", "AltKeypadCharacters");
  if (!value) return 0;
  if (app) {
    if (lstrcmpiA(value, "True") == 0)
      app->flags |= APF_ALTKEYPAD;
    else
      app->flags &= ~APF_ALTKEYPAD;
  }
  fastfree(value);
  return 1;
}

SRVAPI LRESULT APsetExpertsOnCreate(APInfo* app, LONG flag) {
  if (!app) return 0;
  if (flag)
    app->desktopOptions |= APO_EXPERTS_ON_CREATE;
  else
    app->desktopOptions &= ~DWORD(APO_EXPERTS_ON_CREATE);
  // The record already holds the new choice here, whatever the desktop answers to the write.
  return coresvc::WriteDesktopSetting(app->hwndDesktop, "Properties", "ExpertsOnCreate", flag ? "True" : "False");
}

SRVAPI LONG IsWin95(void) {
  if (win95 < 0) {
    OSVERSIONINFOA v = {};
    v.dwOSVersionInfoSize = sizeof v;
    GetVersionExA(&v);
    win95 = v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 1 : 0;
  }
  return win95;
}

SRVAPI LONG IsNewShell(void) {
  if (newShellCache < 0) {
    OSVERSIONINFOA v = {};
    v.dwOSVersionInfoSize = sizeof v;
    GetVersionExA(&v);
    // Only an NT platform below version 4 has the old shell: NT 3.51 gives 0, NT 4.0 and Windows
    // 95 give 1.
    newShellCache = (v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion < 4) ? 0 : 1;
  }
  return newShellCache;
}

// Only the value 1 switches the flag on; 2 or -1 switch it off. IsNewShell answers from its own
// cache and does not follow this flag.
SRVAPI LONG SetNewShell(LONG value) {
  LONG flag = value == 1 ? 1 : 0;
  coresvc::SetNewShellFlag((DWORD)flag);
  return flag;
}

SRVAPI BOOL APpostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (PostMessageA(window, message, wParam, lParam)) return TRUE;
  // A post can fail because the queue is full, so there is one yield before the second and last
  // try.
  APyield(nullptr, 2);
  return PostMessageA(window, message, wParam, lParam);
}

SRVAPI DWORD APcbtLaunch(void) {
  char path[MAX_PATH] = "";
  if (!QuickTourLocation(path, sizeof path)) return SRVERR_NO_QUICK_TOUR;
  for (;;) {
    WIN32_FIND_DATAA found;
    // The search serves only to test that the file exists. While it is missing, the user can
    // insert the disc and retry as often as needed; any other answer ends the loop.
    HANDLE search = FindFirstFileA(path, &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      return StartProgram(path) ? 0 : SRVERR_NO_QUICK_TOUR;
    }
    char text[256], caption[128];
    strncpyz(text, GetRCString(nullptr, kInsertCdText), sizeof text);
    strncpyz(caption, GetRCString(nullptr, kInsertCdCaption), sizeof caption);
    if (MessageBoxA(nullptr, text, caption, MB_RETRYCANCEL) != IDRETRY) return SRVERR_NO_QUICK_TOUR;
  }
}

// Looks only at the registration: 0 does not promise that the file can be reached now.
SRVAPI LONG APcbtPresent(void) {
  char path[MAX_PATH] = "";
  return QuickTourLocation(path, sizeof path) ? 0 : -1;
}

SRVAPI void APcbtSetState(LONG, LONG, LONG) {}
SRVAPI LONG APcbtAllowMsg(LONG, LONG, LONG, LONG, LONG) { return 1; }
SRVAPI LONG APcbtGetProperty(void) { return 0; }
SRVAPI LONG APcbtSetProperty(void) { return 0; }
