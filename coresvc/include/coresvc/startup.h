// Start-up and shut-down of the runtime service library, and the small services that
// nearly every library uses: resource strings, the two standard message boxes, decimal
// conversion of long integers and the last-write date of a file.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

// The current alias of the desktop's combo boxes and alias manager.
struct CurrentAliasRecord {
  LONG aliasGeneration;
  LONG secondCounter;
  LONG tableGeneration;
  char currentAlias[MAX_PATH];
};
static_assert(sizeof(CurrentAliasRecord) == 12 + MAX_PATH, "g_CurrentAlias layout");

// Entries record of an optional module library: the words are the library's own except
// the start procedure (sixth word) and the stop procedure (seventh word).
typedef void(WINAPI* UseLibProc)(LPVOID argument);
struct UseLibEntries {
  LPVOID words[5];
  UseLibProc start;
  UseLibProc stop;
};
static_assert(offsetof(UseLibEntries, start) == 40 && offsetof(UseLibEntries, stop) == 48 &&
                  sizeof(UseLibEntries) == 56,
              "entries");

SRVAPI int ScreenLogPixelsX;
SRVAPI int ScreenLogPixelsY;
SRVAPI CurrentAliasRecord g_CurrentAlias;
SRVAPI HBITMAP hBmpOutline;

SRVAPI int InitSRV(void);
SRVAPI int ExitSRV(void);
SRVAPI void InitSRVStoreAssertSev(void);
SRVAPI HINSTANCE GetInst(HWND window);
SRVAPI LPSTR GetRCString(HINSTANCE ignored, UINT id);
SRVAPI LPSTR CopyRCString(HINSTANCE ignored, UINT id);
SRVAPI int Error(LPCSTR text);
SRVAPI int Confirm(HWND owner, LPCSTR text);
SRVAPI LPSTR lltoa(LPSTR out, LONG value);
SRVAPI LONG latol(LPCSTR text);
SRVAPI int DosGetFDate(LPCSTR path, WORD* date, WORD* time);
SRVAPI int DosGetFILETIME(LPCSTR path, FILETIME* time);
SRVAPI UseLibEntries* UseLib(LPVOID startArgument, int index);
SRVAPI void DeleteUseLibs(LPVOID stopArgument);

namespace coresvc {

// Library-wide state kept by start-up.
SRVCPPAPI HINSTANCE LibraryInstance();
SRVCPPAPI HINSTANCE ResourceLibrary();
// The popup of a menu of the resource library, taken out of the loaded menu: a new menu that the
// caller destroys; null when the menu or its popup is missing.
SRVCPPAPI HMENU ResourcePopupMenu(UINT id);
SRVCPPAPI DWORD NewShellFlag();
void SetNewShellFlag(DWORD flag);
LONG ButtonImageSet();
void SetButtonImageSet(LONG set);
// The 21 system colours captured when the shared drawing objects were made.
SRVCPPAPI COLORREF SystemColour(int index);
// Reads the 21 cached system colours again (a system colour change).
void RefreshSystemColours();

}  // namespace coresvc
