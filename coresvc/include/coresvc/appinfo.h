// The application record APInfo: the one per-process record through which the libraries
// share the desktop's state, and the services that ask the desktop window for what only
// it knows (MDI client, default session, directories) each time they need it.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"
#include "coresvc/errstack.h"
#include "coresvc/formwords.h"
#include "deskproto/messages.h"

class AppAuto;
class apnArray;
struct VNMSession;

// The desktop's window class (its private messages and information items: deskproto/messages.h).
#define DESKTOP_CLASS_NAME "VNDLRUNDESKTOP"

// The application record's state flags (APInfo::flags). One bit, one meaning: every library
// that keeps a state here takes its bit from this list.
#define APF_ALTKEYPAD 0x01               // Alt key-pad characters are enabled
#define APF_MODAL 0x02                   // a modal dialog of the desktop is up
#define APF_CLOSING 0x04                 // the desktop is closing
#define APF_CLOSE_PENDING 0x08           // a close asked during a modal dialog, carried out when it ends
#define APF_STANDARD_TRANSACTIONS 0x10   // the desktop allows standard transactions (its setting)
#define APF_CLOSING_ALL 0x20             // the desktop closes its document windows, their close query answered
#define APF_AUTOMATION_RUN 0x40          // an export is playing a script for a program outside
#define APF_BREAK_SEEN 0x80              // cleared by the script executor's Ctrl+Break prompt
#define APF_NO_SERVER_EDITING 0x0100     // editing of server tables is switched off
#define APF_BREAK_WATCHER 0x0200         // the script executor's Ctrl+Break watcher is active
#define APF_DEFERRED_STOP 0x0400         // a script stop asked by Ctrl+Break waits for its form
#define APF_TIMERS_HELD 0x0800           // object timers are not delivered
#define APF_SCRIPT_TRACER 0x1000         // the script tracer is active
static_assert((APF_ALTKEYPAD + APF_MODAL + APF_CLOSING + APF_CLOSE_PENDING + APF_STANDARD_TRANSACTIONS +
               APF_CLOSING_ALL + APF_AUTOMATION_RUN + APF_BREAK_SEEN + APF_NO_SERVER_EDITING + APF_BREAK_WATCHER +
               APF_DEFERRED_STOP + APF_TIMERS_HELD + APF_SCRIPT_TRACER) ==
                  (APF_ALTKEYPAD | APF_MODAL | APF_CLOSING | APF_CLOSE_PENDING | APF_STANDARD_TRANSACTIONS |
                   APF_CLOSING_ALL | APF_AUTOMATION_RUN | APF_BREAK_SEEN | APF_NO_SERVER_EDITING | APF_BREAK_WATCHER |
                   APF_DEFERRED_STOP | APF_TIMERS_HELD | APF_SCRIPT_TRACER),
              "each state flag has a bit of its own");

// APInfo::runFlags.
#define APR_FORMS_HOLD_CLOSE 0x08  // an open form that is not an MDI child stops the desktop's closing

// APInfo::desktopOptions.
#define APO_EXPERTS_ON_CREATE 0x02   // experts run when a new document is created
#define APO_STARTUP_EXPERT 0x04      // the start-up expert is shown
#define APO_AUTOMATION_TRAPS 0x08    // automation traps
#define APO_BREAK_WATCH 0x0200       // the script run time starts its Ctrl+Break watcher

// A desktop setting, by section and key (WM_GETPROJVAL, WM_SETPROJVAL).
struct ProjVal {
  LPCSTR section;
  LPCSTR key;
  LPSTR value;
  LONG stringFlag;
};
static_assert(sizeof(ProjVal) == 32 && offsetof(ProjVal, stringFlag) == 24, "ProjVal layout");

// WM_SETDESKINFO's argument.
struct DeskInfoText {
  LONG length;  // including the terminating zero
  LPCSTR text;
};

// The project-catalogue item of WM_ENUMPROJCAT and WM_ADDPROJITEM.
struct ProjCatItem {
  char name[260];  // the name or file text
  char path[260];  // the full path, filled in by the desktop
  LONG kept;       // the three words the desktop keeps (the first and the third are 1
  LONG mark;       // for the files of the private directory)
  LONG isPrivate;
  LONG positionFlag;  // nonzero: the item carries a position
  LONG fileObject;    // the FILEOBJ kind; 0: worked out from the name
  LONG x, y;          // the position, -1 for none
};
static_assert(sizeof(ProjCatItem) == 548 && offsetof(ProjCatItem, path) == 260 && offsetof(ProjCatItem, mark) == 524 &&
                  offsetof(ProjCatItem, isPrivate) == 528 && offsetof(ProjCatItem, positionFlag) == 532 &&
                  offsetof(ProjCatItem, fileObject) == 536 && offsetof(ProjCatItem, x) == 540,
              "catalogue item layout");

class AppPropertyMap;

// The add-in and property services record.
struct AppExtInfo {
  void* addinNames;
  void* addins;
  void* addinExtensions;
  void* addinSettings;
  AppPropertyMap* properties;
  void* addinManagerList;  // the add-in manager's list of texts (the desktop's)
};
static_assert(sizeof(AppExtInfo) == 48, "AppExtInfo layout");

typedef LONG(WINAPI* OleServerStatusProc)(LONG state, LONG first, LONG second);

#define AP_NOTIFY_KINDS 15
#define AP_FILEOBJ_KINDS 53
#define AP_RUN_SETTINGS_WORDS 6

struct APInfo {
  HWND hwndDesktop;
  VNMSession* session;
  void* scriptDatabase[3];
  LONG projectAliasSet;
  void* scriptVarevurHook;
  LONG formCount;
  HWND* forms;
  apnArray* notifyRegistries[AP_NOTIFY_KINDS];
  DWORD runFlags;
  DWORD traceOptions;
  DWORD runSettings[AP_RUN_SETTINGS_WORDS];
  ErrorStackRecord errorStack;
  DWORD designFrameChain;
  LONG metricMeasure;
  LONG measureUnit;
  void* editorSettings;
  LONG caretHideCount;
  LONG styleSheetCount;
  LONG styleSheetSlots[5];
  void* styleSheets;
  LONG desktopCount;
  LONG reportTableEnds;
  LONG statusSlotCount;
  char (*statusSlots)[140];
  void* oleApplication;
  ErrorStackRecord prevErrorStack;
  LONG projectViewerPresent;
  HWND hwndProjectViewer;
  void* projectViewerProc;
  LONG desktopState;
  LONG oleServerState;
  HWND hwndOleServerParent;
  OleServerStatusProc oleServerStatusProc;
  void* designContext;
  LONG fsNotifyCount;
  void* fsNotify;
  DWORD flags;
  void* oleBridge;
  void* oleClassManager;
  LONG tableViewDepth;
  AppAuto* autoObjects[AP_FILEOBJ_KINDS];
  LONG modalDepth;
  DWORD modelessSheets[2];
  DWORD desktopOptions;
  DWORD desktopValue;
  HWND hwndNoActivate;
  AppExtInfo* extInfo;
  HWND hwndFloatingPalette;
  void* scriptDebugHook;
  LONG tableViewFlag;
  DWORD globalLibraries;  // head of the list of libraries opened GlobalToDesktop
};
static_assert(offsetof(APInfo, notifyRegistries) == 72 && offsetof(APInfo, errorStack) == 224 &&
                  offsetof(APInfo, prevErrorStack) == 360 && offsetof(APInfo, flags) == 472 &&
                  offsetof(APInfo, autoObjects) == 504 && sizeof(APInfo) == 992,
              "APInfo layout");

// The operation table of the OLE application object: entry 24 is told when a modal
// dialog begins (1) and ends (0).
typedef LONG(WINAPI* OleModalStateProc)(void* self, LONG begins);
struct OleApplicationObject {
  void** operations;
};

SRVAPI void APinit(HWND desktop);
SRVAPI void APfini(HWND desktop);
SRVAPI APInfo* AppGetInfo(void);
SRVAPI HWND AppGetDesktop(void);
SRVAPI HWND AppGetDesktopClient(void);
SRVAPI AppExtInfo* AppGetCPPInfo(void);
SRVAPI VNMSession* AppGetDefaultSession(void);
SRVAPI LONG AppSetProp(LONG key, LONG value);
SRVAPI LONG AppGetProp(LONG key);
SRVAPI LONG AppRemoveProp(LONG key);
SRVAPI LONG AppGetPrivDirLen(void);
SRVAPI void AppGetPrivDir(LPSTR buffer, int size);
SRVAPI LRESULT AppSetPrivDir(LPCSTR directory);
SRVAPI LONG AppGetWorkingDirLen(void);
SRVAPI void AppGetWorkingDir(LPSTR buffer, int size);
SRVAPI LRESULT AppSetWorkingDir(LPCSTR directory);
SRVAPI LONG AppGetStartUpDirLen(void);
SRVAPI void AppGetStartUpDir(LPSTR buffer, int size);
SRVAPI HWND APgetDesktop(HWND window);

namespace coresvc {
// Reads a desktop setting: a fastmalloc copy of the value, or null when it is missing.
SRVCPPAPI LPSTR ReadDesktopSetting(HWND desktop, LPCSTR section, LPCSTR key);
// Writes one desktop setting (a null value removes it); the desktop's answer.
SRVCPPAPI LRESULT WriteDesktopSetting(HWND desktop, LPCSTR section, LPCSTR key, LPCSTR value);
}  // namespace coresvc
