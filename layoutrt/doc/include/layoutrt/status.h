// A document's texts on the desktop's status line and the errors it reports once, and the
// delivery of an event to an object of a document.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

struct kelBasicEvent;

// Error state of a document: the button-help text is on the status line (WM_BUTTONHELP).
constexpr std::uint32_t kFMErrButtonHelp = 0x10;

// Shows a text in an area of the status line (0 the main area) unless the document keeps the
// status line or the area shows it already; the fourth argument has no effect.
LRTAPI void FMsetStatusText(UIManager* document, const char* text, int area, std::uint32_t unused);
// The main area's text, unless the document leaves the status line alone.
LRTAPI void FMshowStatus(UIManager* document, const char* text);
LRTAPI void FMshowStatusId(UIManager* document, int id);
// A status text of an object (none: the active object, else the document): shown directly
// outside run mode, else handed to the object's status event, whose handler decides.
LRTAPI void FMcallStatusReason(UIManager* document, UIObject* object, const char* text, int reason);
LRTAPI void FMcallStatus(UIManager* document, UIObject* object, const char* text);
LRTAPI void FMcallStatusID(UIManager* document, UIObject* object, int id);
// Divides the status line into the areas of the document's mode.
LRTAPI void FMformatStatusLine(UIManager* document);
// Empties the main area and area 1 through the status event.
LRTAPI void FMclearStatusReasons(UIManager* document);
// The error an object's state holds, and whether it was reported.
struct FMobjectState {
  int code;
  int reported;
};
// Stores the code in the state and reports it only the first time: 1 when it reported.
LRTAPI int FMreportObjectErrorOnce(UIManager* document, UIObject* object, FMobjectState* state, int code,
                                   int errorFlag);
// Clears the error stack (a held status is released first).
LRTAPI void FDMclearErrors(UIManager* document);
// Closes a document window (none with find set: the first top-level document window): 1 when
// it is gone or closing, 0 when none was found or the document refused.
LRTAPI int KelDestroyDisplay(HWND window, int find);
// Activates the document's window, or the next suitable desktop child: 1.
LRTAPI int KelSetWindowFocus(UIManager* document);

// An event delivered to an object of a document: through the form (FMcallMethod) once its
// module runs, to the object's own method before.
LRTAPI void FMdeliverEvent(UIObject* target, std::uint32_t method, kelBasicEvent* event);
