// Journal-record hooks: a hook of kind WH_JOURNALRECORD sees every input event this process's
// window layer takes from the desktop (keys, mouse buttons and moves), as it is put into a
// thread's queue, whichever thread it is for. It never sees another program's input: the hook
// is the process's own. The hook is called with code HC_ACTION and an EVENTMSG; it answers 0
// and passes the call on with CallNextHookEx. Installed with SetWindowsHookExA (the thread id
// is not used) and removed with UnhookWindowsHookEx.
#pragma once
#include "win32/user.h"

#define WH_JOURNALRECORD 0
#ifndef HC_ACTION
#define HC_ACTION 0
#endif

// One input event: for a key message its wParam and lParam, for a mouse message the point in
// screen pixels (x, y); the tick count when it was taken; the window it went to.
typedef struct tagEVENTMSG {
  UINT message;
  UINT paramL;
  UINT paramH;
  DWORD time;
  HWND hwnd;
} EVENTMSG, *PEVENTMSG, *LPEVENTMSG;
