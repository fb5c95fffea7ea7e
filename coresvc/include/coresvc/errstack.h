// The error stack: 16-bit error codes collected per process in the application record,
// turned into texts by the callbacks registered per category, shown once when the
// outermost bracket closes (errors in the error-report dialog, warnings on the status bar).
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

struct APInfo;

// Codes of category 129 used by the service library itself.
#define SRVERR_OUT_OF_MEMORY 33025
#define SRVERR_INTERNAL_ERROR 33026
#define SRVERR_FIRST_FATAL 33248
#define SRVERR_STACK_OVERFLOW 33248
#define SRVERR_FLOAT_ERROR 33249
#define SRVERR_DIVIDE_BY_ZERO 33250
#define SRVERR_FLOAT_OVERFLOW 33251
#define SRVERR_PROTECTION 33252
#define SRVERR_ILLEGAL_INSTRUCTION 33253
#define SRVERR_PRIVILEGED_INSTRUCTION 33254
#define SRVERR_LAST_ABORTABLE 33254
#define SRVERR_NOT_SUPPORTED 33276

// Flags of the error-stack record.
#define ERRSTACK_LOCKED 0x01
#define ERRSTACK_GUARD_ACTIVE 0x04
#define ERRSTACK_PASS_ON 0x08
#define ERRSTACK_SILENT 0x10

// One entry; the same layout is used in the arrays that callbacks hand back.
struct ErrorEntry {
  DWORD code;
  LONG isError;     // 1 error (dialog), 0 warning (status bar)
  LONG textModule;  // nonzero while the text is a resource string still to be loaded
  LONG stringId;
  LPSTR text;       // owned by the entry (fastmalloc block), or null
  LONG nativeCode;  // the database engine's own code, or 0
};
static_assert(sizeof(ErrorEntry) == 32 && offsetof(ErrorEntry, text) == 16 && offsetof(ErrorEntry, nativeCode) == 24,
              "ErrorEntry layout");

// What a category callback is given and fills in.
struct ErrorCallbackInfo {
  DWORD code;         // in; out: the code to store
  LONG isError;       // in
  LONG composed;      // out: the callback composed the text itself
  LONG textModule;    // out
  LONG stringId;      // out
  LPSTR text;         // out: fastmalloc block handed to the stack
  LONG mergeByCode;   // out: merge with an equal code whatever the text
  APInfo* app;        // in
  LONG extraCount;    // out
  ErrorEntry* extra;  // out: fastmalloc array pushed instead of one entry
};
static_assert(sizeof(ErrorCallbackInfo) == 64 && offsetof(ErrorCallbackInfo, text) == 24 &&
                  offsetof(ErrorCallbackInfo, app) == 40 && offsetof(ErrorCallbackInfo, extra) == 56,
              "callback record");

typedef LONG(WINAPI* ErrorCallbackProc)(ErrorCallbackInfo* info);

struct ErrorCallbackRegistration {
  WORD category;
  ErrorCallbackProc procedure;
};
static_assert(sizeof(ErrorCallbackRegistration) == 16 && offsetof(ErrorCallbackRegistration, procedure) == 8,
              "registration layout");

struct ErrorStackRecord {
  LONG callbackCount;
  ErrorCallbackRegistration* callbacks;
  LONG nesting;
  LONG count;
  ErrorEntry* entries;  // oldest first
  DWORD flags;
};
static_assert(sizeof(ErrorStackRecord) == 40 && offsetof(ErrorStackRecord, entries) == 24 &&
                  offsetof(ErrorStackRecord, flags) == 32,
              "stack layout");

SRVAPI ErrorCallbackRegistration* RegisterErrorCallback(APInfo* app, WORD category, ErrorCallbackProc procedure);
SRVAPI APInfo* OpenErrorStack(APInfo* app);
SRVAPI LONG CloseErrorStack(APInfo* app);
SRVAPI LONG CloseErrorStackOptions(APInfo* app, DWORD options);
SRVAPI LONG CloseErrorStackNoShow(APInfo* app, LONG* entryCount);
SRVAPI LONG ResetErrorStackCount(APInfo* app, LONG nesting);
SRVAPI LONG ExistErrorStack(APInfo* app);
SRVAPI LONG ExistPrevErrorStack(APInfo* app);
SRVAPI LONG WINAPI LogErrorStack(APInfo* app, DWORD code, LONG isError);
SRVAPI LONG LogErrorStackString(APInfo* app, DWORD code, LONG isError, LPCSTR text);
SRVAPI LPSTR ErrorToString(APInfo* app, DWORD code);
SRVAPI LONG GetErrorStack(APInfo* app, LONG position, DWORD* code, LONG* isError, LPSTR* text, LONG* nativeCode);
SRVAPI LONG SetErrorStack(APInfo* app, LONG position, DWORD code, LONG isError, LPSTR text, LONG nativeCode);
SRVAPI LONG HasStackedError(APInfo* app, DWORD code, LONG* position);
SRVAPI LONG HasStackedNative(APInfo* app, LONG nativeCode, LONG* position);
SRVAPI LONG PopErrorStack(APInfo* app);
SRVAPI LONG ClearErrorStack(APInfo* app);
SRVAPI LONG ClearStack(APInfo* app, LONG which);
SRVAPI LONG PushErrorStackInfo(APInfo* app, DWORD* saved);
SRVAPI LONG PopErrorStackInfo(APInfo* app, DWORD* saved);
SRVAPI LONG ShowErrorStack(APInfo* app, DWORD options);
SRVAPI APInfo* HWNDtoAPInfo(HWND ignored);
SRVAPI void FillErrorTable(void);

// The error-report dialog and the exception filter.
#define ERRDLG_FORCE 0x01
#define ERRDLG_DESIGN 0x02
#define ERRDLG_OK 0x04
#define ERRDLG_CANCEL 0x08
#define ERRDLG_YES 0x10
#define ERRDLG_NO 0x20
#define ERRDLG_ABORT 0x40
#define ERRDLG_OWN_BUTTON_ANSWER 101
#define ERRDLG_DESIGN_ANSWER 102

SRVAPI LONG ShowErrorStackDialog(APInfo* app, DWORD options, LPCSTR firstText, LPCSTR secondText, LPCSTR ownLabel,
                                 LPCSTR designLabel);
SRVAPI LONG ShowPreviousErrorStack(APInfo* app, DWORD options, LPCSTR firstText, LPCSTR secondText, LPCSTR ownLabel,
                                   LPCSTR designLabel);

// The parts of a structured exception record that the filter reads.
struct VrExceptionRecord {
  DWORD code;
  DWORD flags;
  VrExceptionRecord* next;
  LPVOID address;
  DWORD parameterCount;
  ULONG_PTR parameters[15];
};
static_assert(sizeof(VrExceptionRecord) == 152 && offsetof(VrExceptionRecord, address) == 16 &&
                  offsetof(VrExceptionRecord, parameterCount) == 24 && offsetof(VrExceptionRecord, parameters) == 32,
              "exception record");
// The processor state: only the instruction pointer is used (breakpoints step over it).
struct VrExceptionContext {
  ULONG_PTR instructionPointer;
};
struct VrExceptionPointers {
  VrExceptionRecord* record;
  VrExceptionContext* context;
};

#define VR_EXCEPTION_BREAKPOINT 0x80000003u
#define VR_EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define VR_EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define VR_EXCEPTION_FLT_DENORMAL 0xC000008Du
#define VR_EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eu
#define VR_EXCEPTION_FLT_INVALID 0xC0000090u
#define VR_EXCEPTION_FLT_OVERFLOW 0xC0000091u
#define VR_EXCEPTION_FLT_STACK_CHECK 0xC0000092u
#define VR_EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define VR_EXCEPTION_PRIVILEGED 0xC0000096u
#define VR_EXCEPTION_STACK_OVERFLOW 0xC00000FDu
#define VR_EXCEPTION_CONTROL_C 0xC000013Au
#define VR_EXCEPTION_SCRIPT 181161u
#define VR_EXCEPTION_DESIGN_SERVICES 0x0EEDFACEu

// Filter answers.
#define VR_FILTER_EXECUTE_HANDLER 1
#define VR_FILTER_CONTINUE_SEARCH 0
#define VR_FILTER_CONTINUE_EXECUTION (-1)

SRVAPI LONG GenericExceptionFilter(VrExceptionPointers* pointers, APInfo* app);

// Guarded calls: runs procedure(argument). A processor fault inside it (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL) or a VrRaisedException thrown by it is turned into an exception record,
// passed to GenericExceptionFilter with the guard bit set, and the call ends there: it
// never continues past the fault. The answer is 0 when the procedure returned normally,
// else the exception code; *result gets the procedure's result.
typedef LONG (*GuardedProc)(void* argument);
SRVAPI DWORD RunGuarded(APInfo* app, GuardedProc procedure, void* argument, LONG* result);

// The exception our own code raises inside a guarded call (RaiseException's stand-in).
struct SRVCLASS VrRaisedException {
  DWORD code;
  DWORD parameterCount;
  ULONG_PTR parameters[15];
};

namespace coresvc {
// The answer and the button set of the error-report dialog for a stack whose newest entry
// has the given code: fatal codes get OK and Abort, a set without a main button gets OK.
SRVCPPAPI DWORD ErrorDialogOptions(DWORD newestCode, DWORD options);
// The category callback of application start-up for 129, 130 and 150, and the mail one.
LONG WINAPI GeneralErrorCallback(ErrorCallbackInfo* info);
LONG WINAPI MailErrorCallback(ErrorCallbackInfo* info);
// Runs the error-report dialog over a stack (the current or the previous one).
LONG RunErrorDialog(APInfo* app, ErrorStackRecord* stack, DWORD options, LPCSTR firstText, LPCSTR secondText,
                    LPCSTR ownLabel, LPCSTR designLabel);
// Moves the current entries to the previous stack.
void MoveToPreviousStack(APInfo* app);
// The text of entry n counted from the newest, loaded on demand.
LPCSTR EntryText(ErrorStackRecord* stack, LONG position);
// Runs the automatic refresh that the default session held back while the engine was blocked
// or a dialog showed the stack.
void RunPendingRefresh(APInfo* app);
}  // namespace coresvc
