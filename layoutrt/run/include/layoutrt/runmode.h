// Run mode of a document: entering and leaving it, the events its objects receive and how they
// travel (the form first, then the target), the action, menu and key events, the focus walk,
// the keys, the run-mode window messages, and the script and library documents.
#pragma once
#include <cstdint>

#include "layoutrt/data.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/runcodes.h"
#include "layoutrt/status.h"

struct kelBasicEvent;
struct kelKeyEvent;
struct kelMenuEvent;
struct kelActionEvent;

// ---------------------------------------------------------------------------------------------
// Entering and leaving run mode.
LRTAPI int FDMdataMode(UIManager* document);
LRTAPI int FDMexitDataMode(UIManager* document, int force);  // 1: left (or was not running)
LRTAPI void FDMmodalDialogWait(UIManager* document, int keepOnMessage);
LRTAPI void FDMdisableOtherWindows(UIManager* document, int enable);
LRTAPI int FMcheckClose(UIManager* document);
LRTAPI void FDMdeferPaint(UIManager* document);
LRTAPI void FDMdeferredUpdate(UIManager* document, int keepBracket);
LRTAPI int FDMopenForRun(UIManager* document);
LRTAPI int FDMcanDepartAll(UIManager* document);
// The idle tick of a running form (what its one-second timer does).
LRTAPI void FDMidleTick(UIManager* document);
// The document whose window this is, or null.
LRTAPI UIManager* FDMdocumentOfWindow(HWND window);

// ---------------------------------------------------------------------------------------------
// Events and how they travel.
LRTAPI void FMcallMethod(UIObject* object, std::uint32_t method, kelBasicEvent* event);
LRTAPI int FMcallMethodDirect(UIManager* document, std::uint32_t method, kelBasicEvent* event);
LRTAPI void FMcallMethodUI(UIObject* object, std::uint32_t method, kelBasicEvent* event);
LRTAPI int FMrunScript(UIManager* document);
// Passes an event once from the form to its target (the default of most form events).
LRTAPI void FDMpassToTarget(kelBasicEvent* event);
LRTAPI int FDMdoAction(UIManager* document, UIObject* object, int code);
LRTAPI int FDMdoActionEx(UIManager* document, UIObject* object, int code, int reason, std::uint32_t value);
LRTAPI int FDMdoActionFlags(UIManager* document, UIObject* object, int code, std::uint32_t flags);
LRTAPI int FDMmenuEvent(UIManager* document, UINT source, std::uint32_t command, LPARAM parameter);
LRTAPI int FDMkeyEvent(UIManager* document, int virtualKey, int character, std::uint32_t modifiers, LPARAM parameter);
LRTAPI int FDMcommandAction(UIManager* document, kelMenuEvent* event);
// The action a run-mode menu command becomes, or 0.
LRTAPI int FDMcommandToAction(std::uint32_t command);
// 1 when an error event of this code and reason is never shown.
LRTAPI int FDMerrorIsSilent(int code, int reason);
// The form's handling of an action that reached it (steps before the data actions).
LRTAPI int FDMformAction(UIManager* document, kelActionEvent* event);

// ---------------------------------------------------------------------------------------------
// Focus.
LRTAPI int KELmoveTo(UIManager* document, UIObject* target, int mode);
LRTAPI UIObject* KELcommonContainer(UIObject* a, UIObject* b);
LRTAPI int FOBisInside(UIObject* container, UIObject* object);
LRTAPI int KELcanDepart(UIObject* from, UIObject* stop, UIObject* to, int mode);
LRTAPI int KELcanArrive(UIObject* target, UIObject* stop, int mode);
LRTAPI int KELdepart(UIObject* from, UIObject* stop, UIObject* to, int mode);
LRTAPI int KELarrive(UIObject* target, UIObject* stop, int mode);
LRTAPI int KELsetFocus(UIObject* object, UIObject* stop);
LRTAPI void KELremoveFocus(UIObject* object, UIObject* stop);
LRTAPI int KELopenAll(UIManager* document);
LRTAPI int KELcloseAll(UIManager* document);
LRTAPI int FMsendStringListChange(UIManager* document, int value);
LRTAPI int FDMfieldNavigate(UIManager* document, int action, UIObject* object);
// Record-action routing and the tab order of placed objects.
LRTAPI int FMmapMoveAction(int action);
LRTAPI UIObject* FOBfindRecordScope(UIObject* object);
LRTAPI int FDMbubbleAction(UIObject* object, UIObject* fromChild, int action);
LRTAPI int FOBfollows(UIObject* a, UIObject* b);
// Whether the window stands directly in the document's window; enabling or disabling every
// window below a window.
LRTAPI int FMisChildWindow(HWND window, UIManager* document);
LRTAPI void FMenableChildWindows(HWND window, int enable);
// A placed object's move action (its record/field action operation).
LRTAPI int FOBmoveAction(UIObject* object, UIObject* current, int action);
struct FOBnextTabRequest {
  UIObject** list;
  int length;
  int current;  // the index of the object's next tab stop, -1 when it is not listed
  UIObject* object;
};
LRTAPI int FOBgetNextTabList(FOBnextTabRequest* request);  // the list is freed with std::free

// ---------------------------------------------------------------------------------------------
// Keys.
LRTAPI std::uint16_t KELmapKeyToAction(int virtualKey, int character, std::uint32_t modifiers);
LRTAPI std::uint16_t KELmapDocKeyToAction(int virtualKey, int character, std::uint32_t modifiers);
LRTAPI void KELdispatchKeyPhysical(UIObject* object, kelKeyEvent* event);
LRTAPI void FDMtranslateKey(UIManager* document, int virtualKey, LPARAM parameter);
LRTAPI void FDMcollectHotKeys(UIObject* object);
// The form's default for keyChar: label hot keys with Alt, else the menu keys.
LRTAPI void FDMformKeyChar(UIManager* document, kelKeyEvent* event);
// The hot key of a text (0 for none): the character after the last single ampersand.
LRTAPI int FDMhotKeyOfText(const char* text);

// ---------------------------------------------------------------------------------------------
// Run-mode window messages (the FormData class's window operation).
LRTAPI LRESULT FDMwndProc(UIManager* m, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------------------------
// Script and library documents.
LRTAPI int FMmakeScript(HWND desktop, const char* title, const char* sourcePath);
LRTAPI int FMscrOpenForm(UIManager* document, int kind);
LRTAPI int FMscrSysCommand(UIManager* document, int command);

// Tooltips. The pointer entering an object that shows a tooltip builds the engine's shared
// tooltip window again with one tool for the object's rectangle. Objects that hold a control
// window (OLE objects, native controls) have a tooltip window of their own: created, its text
// updated, the pointer's messages relayed to it, and destroyed; KELdestroyToolTips ends the
// shared window.
LRTAPI void FDMshowObjectToolTip(UIObject* object);
LRTAPI int KELcreateObjectToolTip(HWND owner, HWND parent, UIObject* object);
LRTAPI void KELdestroyObjectToolTip(UIObject* object);
LRTAPI void KELrelayToolTipEvent(UIObject* object, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRTAPI int KELupdateToolTip(UIObject* object, HWND parent, HWND owner, int create);
LRTAPI void KELdestroyToolTips();
