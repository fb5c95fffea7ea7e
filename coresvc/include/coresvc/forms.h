// The form registry and window activation: the form windows that the forms engine
// registers, the choice of the next active window, closing the desktop's documents, and
// the message pump of callers that must let the user interface breathe.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"
#include "coresvc/formwords.h"
#include "deskproto/commands.h"

struct APInfo;

// The form record of a registered form window: the fields of the forms engine's document that
// these services read, kept current by the engine in the window's word FORM_WORD_DESKTOP (the
// document itself, in FORM_WORD_RECORD, has a layout of its own).
#define FORM_STATE_RECORD_WHEEL 0x2  // the form runs over its records: the wheel moves them
#define FORM_STATE_NOT_MDI 0x200
#define FORM_STATE_CLOSING 0x2000
#define FORM_DESKTOP_ACTIVE_DOC 0x2000
#define FORM_MODAL_SHOWN 0x2
#define FORM_COMMAND_REFUSES_CLOSE 0x20
#define FORM_COMMAND_BUILDS_MENU 0x200
#define FORM_OPERATION_REPAINT 52  // repaints the form as its engine paints it
#define FORM_OPERATION_CLOSE 53    // closes the form through its engine's own close check: 0 when
                                   // the form stays open
#define FORM_OPERATION_COUNT 54    // the entries of a record's operation table

typedef LONG(WINAPI* FormOperation)(void* record);
struct FormMgrView {
  FormOperation* operations;  // the record's operation table
  HWND formWindow;
  HWND frameWindow;
  DWORD stateFlags;
  DWORD desktopFlags;
  DWORD modalFlag;
  DWORD commandFlags;
  void* document;  // the forms engine's document this record stands for
};

// Form commands used here (the desktop's own are in deskproto/commands.h).
#define FORM_CMD_REFUSES_CLOSE 7102
#define FORM_CMD_SETUP_MENU 7464
#define SCRIPT_EXIT_REQUEST 7372

typedef LONG (*APEnumProc)(HWND window, LONG_PTR user);

SRVAPI void APformRegister(HWND ignored, HWND form);
SRVAPI void APformUnregister(HWND ignored, HWND form);
SRVAPI void APformOnTop(HWND ignored, HWND form);
SRVAPI LONG APenumForms(HWND ignored, APEnumProc callback, LONG_PTR user);
SRVAPI LONG APenumChildWindows(HWND desktop, APEnumProc callback, LONG_PTR user);
SRVAPI LONG APcloseChildWindows(HWND desktop, UINT queryMessage);
SRVAPI LONG APupdateWindow(HWND window);
SRVAPI FormMgrView* APgetForm(HWND window);
SRVAPI LONG APvalidForm(HWND window, FormMgrView* record);
SRVAPI HWND APgetMDIwindow(HWND window);
SRVAPI HWND APfindBestWindow(HWND desktop, HWND leaving);
SRVAPI LONG_PTR APactivateNextWindow(HWND leaving);
SRVAPI void APactivateWindow(HWND window);
SRVAPI void APactivateWindowOrNext(HWND window);
SRVAPI HWND APgetActiveChild(HWND desktop);
SRVAPI HWND APgetDesktopForm(HWND window, LONG focusFlag);
SRVAPI LONG APcanCloseNonMDIs(void);
SRVAPI UINT APhasExitMsg(HWND window, MSG* message, LONG repost);
SRVAPI LONG APhasStatusMsg(APInfo* app, LONG slot, LPCSTR text);
SRVAPI void APyield(HWND ignored, LONG n);
SRVAPI LONG APhasFocus(HWND window);
SRVAPI LONG APfocusInside(HWND window);
SRVAPI LONG APisChildWindow(HWND ancestor, HWND window);
SRVAPI LONG APSetPeeks(LONG value);
SRVAPI LONG APAllowPeeks(void);
