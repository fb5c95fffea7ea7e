// The design tools of a form in design: the tool that the Object toolbar (or a script) chose,
// and the object a click with it places.
#pragma once
#include <windows.h>

#include "layoutrt/layoutrt.h"

// Whether the document is in design mode (asked, not changed).
LRTAPI bool FMinDesignMode(UIManager* document);
// Chooses the design tool of the document's next click (0 the selection): 0.
LRTAPI int FMselectTool(UIManager* document, std::int32_t tool);
LRTAPI std::int32_t FMcurrentTool(UIManager* document);
// A press in design with a tool that makes objects: the object made at the point (twips of the
// document window), selected alone, the tool back to the selection. Null when the document has
// no such tool (the press is the selection's).
LRTAPI UIObject* FMplaceWithTool(UIManager* document, LongPoint point);
// The same over a rectangle dragged with the tool (twips of the document window, any two opposite
// corners): the object takes the rectangle; one without width or height is placed at its corner
// with the tool's default size.
LRTAPI UIObject* FMplaceWithToolIn(UIManager* document, const LongRect& dragged);
// Whether the document's chosen tool makes objects (a press starts placing one).
LRTAPI bool FMtoolPlaces(UIManager* document);

// What a design window does for its document's design tools: puts its document's definition on
// the desktop's main toolbar (with the application mode it stands for) and shows the object and
// align toolbars of the desktop when it becomes the active window in design mode, and passes the
// toolbar's tool buttons to its document as the tool to use (1 when it took the key).
LRTAPI void DSGNshowDesignTools(HWND window, UIManager* document);
LRTAPI LRESULT DSGNtoolButton(UIManager* document, WPARAM key, LPARAM flags);
// The desktop's main toolbar and application mode go back to the desktop's own when a design
// window is left for a window that is not one (null: none).
LRTAPI void DSGNhideDesignTools(HWND activated);
// Takes the object and align toolbars off the desktop's bar (no design window is left).
LRTAPI void DSGNremoveDesignToolbars();

// The design window's menu: its document's (a form's 7003, a report's 7004, a library's 7006)
// installed on the desktop, its commands the window's, while the window is the active one; a
// desktop that only runs documents loses Save, Save As and the switch to the design. Null when
// the window is not active, the document is a script's or has a menu of its own script.
LRTAPI HMENU DSGNbuildMenu(UIManager* document, HWND window);
// The running document's toolbar buttons of the record editing and of run state 0x80, and the
// tear-off palette, refreshed while its window is the desktop's top document window.
LRTAPI void DSGNformRunToolBar(UIManager* document);
// The text formatting toolbar shown or hidden; hidden, the modeless property sheet closes too.
LRTAPI void DSGNshowPopup(HWND desktop, int show);
// A design or table window goes: with fewer than two such windows left (it among them) the
// floating tools close and the answer is 0, else the number of them.
LRTAPI int DSGNremovePopup(HWND window);
