// Application utilities: desktop look-ups from any window, the libraries' window-class
// table, the error-text formatter, help requests, menu-to-help mapping, idle functions,
// the stack-depth check, registry and text aids.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

SRVAPI LONG IsDesktop(HWND window);
SRVAPI HWND GetDesktop(HWND window);
SRVAPI HWND GetMDIClient(HWND window);
SRVAPI HWND GetTopMDIChild(HWND window);
SRVAPI int GetAppName(HWND window, LPSTR buffer);
SRVAPI void CenterWindow(HWND window);
// Registers the edit and button classes that dialog templates name (VandrelEdit, VandrelButton).
SRVAPI void APregisterDialogClasses();

// The window-class table: 39 classes named "vnw%dr32", registered on first use.
#define CLASS_TABLE_SIZE 39
SRVAPI void* StoreClassInfo2(int index, WNDPROC procedure, int windowExtra, int classExtra, HINSTANCE instance,
                             WORD iconId, WORD cursorId, int brushCode, WORD menuId);
SRVAPI void* StoreClassInfo(int index, WNDPROC procedure, int windowExtra, HINSTANCE instance, WORD iconId,
                            WORD cursorId, int brushCode, WORD menuId);
SRVAPI LPCSTR QueryClassName(int index);
SRVAPI int QueryClass(HWND window);

// Formats numbered values ("%1s: %0L") into an output of size bytes. A text that does not fit
// is cut to size - 1 characters and terminated (nothing is written for size 0). The result
// counts the whole text and its terminator, so a result above size says it was cut.
SRVAPI int ErrorPrintf(LPSTR output, int size, LPCSTR format, ...);

// The graphics I/O channel of the picture readers and writers and of BLOB files: a file
// handle (mode 0) or a tagged-record stream (mode 1), with the count of bytes moved.
struct BIOSTRUCT;
struct GioChannel {
  LONG mode;
  void* handle;  // the file handle (HFILE) or the stream
  DWORD moved;
};
static_assert(sizeof(GioChannel) == 24 && offsetof(GioChannel, moved) == 16, "GioChannel layout");
#define GIO_FILE 0
#define GIO_STREAM 1
SRVAPI int gioWrite(GioChannel* channel, const void* buffer, WORD length);
SRVAPI int gioRead(GioChannel* channel, void* buffer, WORD length);
SRVAPI int gioSeek(GioChannel* channel, LONG offset, int origin);
SRVAPI int gioWriteBlock(GioChannel* channel, const void* buffer, DWORD length);
SRVAPI int gioReadBlock(GioChannel* channel, void* buffer, DWORD length);

// Help. The context names the four help files; requests go to the help procedure.
struct HelpContext {
  HWND owner;
  LPSTR files[4];
  void* procedure;
};
static_assert(sizeof(HelpContext) == 48 && offsetof(HelpContext, procedure) == 40, "HelpContext layout");

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_FINDER 0x000B
#define HELP_KEY 0x0101
#define HELP_HELPONHELP 0x0004
#define HELP_MULTIKEY 0x0201

SRVAPI HelpContext* InitHelp(HWND owner, HINSTANCE ignored, UINT firstString);
SRVAPI LONG DoHelp(HelpContext* context, DWORD id);
SRVAPI LONG DoHelpEx(HelpContext* context, LPCSTR keyword);
SRVAPI LONG DoCallHelp(HWND owner, LPCSTR path, UINT command, ULONG_PTR data);
SRVAPI void ShutdownHelp(HelpContext* context);
SRVAPI DWORD MenuIdToHelpId(DWORD menuId);

// Idle functions: 0 nothing more to do, 1 call again soon, 2 remove me.
typedef WORD (*IdleProc)(LONG_PTR user);
SRVAPI DWORD RegisterIdleFct(HWND window, IdleProc callback, LONG_PTR user);
SRVAPI DWORD DeregisterIdleFct(HWND window, IdleProc callback, LONG_PTR user);
SRVAPI void UseIdleTime(HWND desktop);

// Stack check.
#define SRVERR_STACK_LOW 34820
// Stack positions are addresses: pointer-sized.
SRVAPI ULONG_PTR stk_MIN;
SRVAPI ULONG_PTR SetThreadStackCheckVar(void);
SRVAPI DWORD CheckStack(void);
// Whether the calling thread's stack is within its last 256 KiB, the floor at which a deep
// recursion of the libraries (a pattern's match, nested script methods) ends with its error:
// a count of rounds alone does not bound the stack, since a round's frames differ in size from
// one build to the next and a thread's stack may be smaller than the main one.
SRVCPPAPI bool StackNearItsEnd();

SRVAPI LONG ProfEnable(LPCSTR key);
SRVAPI BOOL RemoveVerbMenu(HMENU menu);
SRVAPI HMENU FindTopSubMenu(HMENU menu, LPCSTR caption, int* position);
SRVAPI BOOL EnableControl(HWND dialog, int id, BOOL enable);
SRVAPI LONG AreWeHavingFunYet(HWND desktop);
SRVAPI LONG TightLoopFix(void);

struct DateRecord {
  LONG year;
  BYTE day;
  BYTE month;
};
struct TimeRecord {
  BYTE minute;
  BYTE hour;
  BYTE hundredths;
  BYTE second;
};
// Record deletion after the user's confirmation (the desktop setting "Properties",
// "ConfirmRecordDelete"); cursor is an engine cursor.
#define SRVERR_USER_CANCEL 33091
SRVAPI LONG ConfirmDelMsg(LONG ignored, HWND desktop, DWORD cursor);
SRVAPI DWORD ConfirmDeleteRecord(HWND desktop, DWORD cursor, BYTE* record);
// Fills a desktop catalogue item (allocated when null) for a file name.
struct ProjCatItem;
SRVAPI ProjCatItem* InitCatItem(HWND window, ProjCatItem* item, LPCSTR name);

SRVAPI void GetToday(DateRecord* date);
SRVAPI void GetNow(TimeRecord* time);
SRVAPI LONG RegDeepDeleteKey(HKEY root, LPCSTR subKey, int mode, int depth);
SRVAPI LPSTR FixMissingCRLF(LPCSTR text);

// The debug print: a printf format and its values, discarded (nothing is printed in this
// system); the libraries call it at points worth printing.
SRVAPI void dfprintf(const char* format, ...);
SRVAPI void DumpRect(...);
SRVAPI void DumpBitmap(...);
SRVAPI void DoDebugBreak(...);
SRVAPI void vnAssert(...);
SRVAPI void vnNewAssert(...);

namespace coresvc {
// A help request as the help procedure received it. No help program is installed on
// this system: every request is kept here and answered as failed.
struct HelpRequest {
  HWND owner;
  char path[MAX_PATH];
  UINT command;
  ULONG_PTR data;
  // What the data pointed to while the call ran: a key's text (HELP_KEY), a multi-key record
  // (HELP_MULTIKEY), cut to the room here.
  BYTE pointed[264];
};
SRVCPPAPI int HelpRequestCount();
SRVCPPAPI HelpRequest HelpRequestAt(int i);
SRVCPPAPI void ClearHelpRequests();
}  // namespace coresvc
