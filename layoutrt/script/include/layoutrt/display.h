// The forms engine's side of the script run time's display values: opening design documents for
// scripts (KelLoadDisplay), the services the display values call (opening, closing, waiting),
// the close deferral of a waiting form, and the script-running exports.
#pragma once
#include <windows.h>

#include <cstdint>

#include "kelrun/ui/display.h"
#include "layoutrt/docwindow.h"
#include "layoutrt/layoutrt.h"

struct APInfo;
typedef struct tagVARIANT VARIANT;

// Open modes of KelLoadDisplay: 1 run (a library opens hidden, a print-only report in its report
// window), 2 design, 3 run (a print-only report is printed at once, without a window).
constexpr int kLoadDisplayRun = 1, kLoadDisplayDesign = 2, kLoadDisplayRunDirect = 3;
// The default placement of KelLoadDisplay: style 0x50302000, position and size from the document.
constexpr std::int32_t kLoadDisplayDefaultStyle = 0x50302000;

// Creates a document of a kind from its file and opens it for the script run time: the document
// (for a report that runs, its page document), or null when it could not be created or is gone
// (a report printed at once). tableName is the master table (ignored with an extra
// text; empty counts as none); extraText is a query or SQL text kept by the main form object
// (extraFlag set: SQL).
LRTAPI UIManager* KelLoadDisplay(HWND desktop, int mode, const char* fileName, int kind, const FMplacement* placement,
                                 const char* tableName, const char* extraText, int extraFlag);
// Opens a design document whose design may be edited (design mode): the window, or null after
// the "cannot be edited" message (the document is closed then).
LRTAPI HWND DSGNopenDesign(HWND desktop, UIManager* document, const FMplacement* placement);
// The message "The design for this %s cannot be edited." for a document kind.
LRTAPI void CantEditMessage(HWND window, int kind);
// Creates a form from a file and opens it in run mode: 1 when both succeed.
LRTAPI int LoadFormFromEXE(HWND desktop, const char* name);

// Close deferral around modal waits: sets the deferral and answers whether it was set before;
// clearing it puts the earlier state back and performs a close requested meanwhile.
LRTAPI int kelBlockFormClose(UIManager* document);
LRTAPI void kelUnblockFormClose(UIManager* document, int previous);
// Drawing contexts held by a document across a wait: released (the count answered) and retaken.
LRTAPI int kelReleaseDrawing(UIManager* document);
LRTAPI void kelRetakeDrawing(UIManager* document, int count);
// The frame window's enabled state across a wait.
LRTAPI int kelDisableFrame(UIManager* document);
LRTAPI void kelEnableFrame(UIManager* document, int state);

// A forced close of a document (its window goes without the close check: its frame destroyed,
// the desktop ending) while a method of it runs, or while it waits on another form: the document
// is not freed under the method; its wait ends and the document goes once nothing of it is in
// use. 1 when the close was deferred so, 0 when the document may go at once.
LRTAPI int FDMdeferForcedClose(UIManager* document);

// The wait record of a form window (null for none) and making it.
LRTAPI kelWaitRecord* kelWaitRecordOf(HWND formWindow);
LRTAPI kelWaitRecord* kelMakeWaitRecord(HWND formWindow);
LRTAPI void kelFreeWaitRecord(HWND formWindow);

// Script-running exports: a script file or a text of method statements played for a program
// outside the run time, the result converted into the caller's VARIANT (0, or 33025 when no
// script document could be made); the result of a text as a 32-bit integer; a new SQL document.
extern "C" LRTAPI unsigned RunScriptEx(APInfo* info, const char* scriptName, VARIANT* result);
extern "C" LRTAPI unsigned PlayStringEx(APInfo* info, const char* text, const char* declarations, VARIANT* result);
extern "C" LRTAPI long ExecuteStringInternal(const char* text, const char* declarations);
extern "C" LRTAPI long InsertNewSQL(const char* text);

// Playing scripts (the System procedures play and executeString): 0 or the code logged.
LRTAPI int kelScriptPlay(kelDatum* result, const char* name);
LRTAPI int kelScriptCompileText(HWND frameWindow, const char* fileName, const char* text, const char* declarations);
LRTAPI int kelScriptExecuteString(kelDatum* result, const char* text, const char* declarations);
