// Application state services: the desktop's OLE-server state, two desktop settings kept
// in the application record, platform tests, a post that survives a full queue, and the
// quick-tour launcher.
#pragma once
#include <windows.h>
#include "coresvc/appinfo.h"
#include "coresvc/coresvcapi.h"

#define SRVERR_NO_QUICK_TOUR 38402

SRVAPI void APsetOleServer(APInfo* app, LONG state, HWND parent, OleServerStatusProc procedure);
SRVAPI LONG APoleServerSendStatus(APInfo* app, LONG first, LONG second);
SRVAPI HWND APgetOleServerParent(APInfo* app);
SRVAPI LONG APoleServerIsActive(APInfo* app);
SRVAPI LONG APdeskPropChange(HWND desktop);
SRVAPI LRESULT APsetExpertsOnCreate(APInfo* app, LONG flag);
SRVAPI LONG IsWin95(void);
SRVAPI LONG IsNewShell(void);
SRVAPI LONG SetNewShell(LONG value);
SRVAPI BOOL APpostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
SRVAPI DWORD APcbtLaunch(void);
SRVAPI LONG APcbtPresent(void);
SRVAPI void APcbtSetState(LONG, LONG, LONG);
SRVAPI LONG APcbtAllowMsg(LONG, LONG, LONG, LONG, LONG);
SRVAPI LONG APcbtGetProperty(void);
SRVAPI LONG APcbtSetProperty(void);

// Window-message names of the trace tools; an unknown number gives "WM_UNKNOWN=0x%04x" in
// one static buffer.
SRVAPI UINT TraceFindMsgId(LPCSTR name);
SRVAPI LPCSTR TraceFindName(UINT number, LONG ignored);

// Style-sheet files: kind 1 screen (.FT), kind 2 printer (.FP). The callback answers
// nonzero to stop the listing.
#define PROTO_SCREEN 1
#define PROTO_PRINTER 2
typedef LONG (*ProtoEnumProc)(LONG_PTR user, LPCSTR name);
SRVAPI DWORD APenumProtoObject(HWND desktop, int kind, ProtoEnumProc callback, LONG_PTR user);
SRVAPI LONG APbuildProtoList(HWND desktop, HWND combo, int kind);
SRVAPI LONG APselectCurrentProto(HWND desktop, HWND combo, int kind);
// name: a buffer of 260 bytes, normalised in place. 1 exists, 2 valid but absent, 0 rejected.
SRVAPI LONG APexistProtoFileName(HWND window, int kind, LPSTR name);
// The home and style-sheet directories, each with a final backslash; the text's length
// (0 when no style-sheet directory is registered).
namespace coresvc {
SRVCPPAPI int APgetHomeDir(LPSTR buffer, int size);
SRVCPPAPI int APgetStyleSheetDir(LPSTR buffer, int size);
}  // namespace coresvc
