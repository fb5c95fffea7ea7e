// The crash-recovery library's stand-in: the entries the print server binds. The two it calls
// log that they ran; recovery itself does nothing here.
#include "win32/sysinfo.h"

#define RCVAPI extern "C" __attribute__((visibility("default")))

RCVAPI int _RCV_Initialize() { return 0; }
RCVAPI int _RCV_InitHandler() { return 0; }
RCVAPI int _RCV_UnInitHandler() { return 0; }
RCVAPI void _RCV_InitThreadHandler() { OutputDebugStringA("TlvRcvy110: thread handler ready\n"); }
RCVAPI void _RCV_ProcessWndProcException(void*, const void*) {
  OutputDebugStringA("TlvRcvy110: window-procedure exception recorded\n");
}
RCVAPI int _RCV_ExceptionHandler() { return 0; }
RCVAPI int _RCV_SetNotificationProc() { return 0; }
RCVAPI int _RCV_SafeLoadLib() { return 0; }
RCVAPI int _RCV_SetThresholdTime() { return 0; }
