// Run mode of a document: entering and leaving it, the events its objects receive and how they
// travel (the form first, then the target), the action, menu and key events, the focus walk,
// the keys, the run-mode window messages, and the script and library documents.
#pragma once
#include <cstdint>

#include "layoutrt/data.h"
#include "layoutrt/layoutrt.h"

struct kelBasicEvent;
struct kelKeyEvent;
struct kelMenuEvent;
struct kelActionEvent;

// Built-in events.
enum FDMEvent : std::uint32_t {
  kEvOpen = 0,
  kEvClose = 1,
  kEvCanArrive = 2,
  kEvArrive = 3,
  kEvSetFocus = 4,
  kEvCanDepart = 5,
  kEvRemoveFocus = 6,
  kEvDepart = 7,
  kEvMouseEnter = 8,
  kEvMouseExit = 9,
  kEvKeyPhysical = 17,
  kEvKeyChar = 18,
  kEvAction = 19,
  kEvMenuAction = 20,
  kEvTimer = 21,
  kEvPushButton = 22,
  kEvRun = 25,
  kEvProc = 27,
  kEvError = 28,
  kEvStatus = 29,
  kEvMouseClick = 30,
  kEvInit = 31,
  kEvStringListChange = 32,
};
// Event flags.
constexpr std::uint32_t kEvfPassed = 0x1, kEvfEngine = 0x22, kEvfCommitStop = 0x10, kEvfFromMenu = 0x40,
                        kEvfFromKey = 0x80, kEvfFromScript = 0x100;

// Action codes (the high byte is the class).
enum FDMAction : std::int32_t {
  kActMoveLeft = 2048,
  kActMoveRight = 2049,
  kActMoveUp = 2050,
  kActMoveDown = 2051,
  kActMoveLeftWord = 2052,
  kActMoveRightWord = 2053,
  kActMoveBeginLine = 2054,
  kActMoveEndLine = 2055,
  kActMoveTop = 2056,
  kActMoveBottom = 2057,
  kActMoveBegin = 2058,
  kActMoveEnd = 2059,
  kActMoveTopLeft = 2060,
  kActMoveBottomLeft = 2061,
  kActMoveTopRight = 2062,
  kActMoveBottomRight = 2063,
  kActMoveScrollLeft = 2064,
  kActMoveScrollRight = 2065,
  kActMoveScrollUp = 2066,
  kActMoveScrollDown = 2067,
  kActMoveScrollScreenLeft = 2068,
  kActMoveScrollScreenRight = 2069,
  kActMoveScrollScreenUp = 2070,
  kActMoveScrollScreenDown = 2071,
  kActMoveScrollPageLeft = 2072,
  kActMoveScrollPageRight = 2073,
  kActMoveScrollPageUp = 2074,
  kActMoveScrollPageDown = 2075,
  kActSelectFirst = 2304,
  kActSelectLast = 2336,
  kActEditUndoField = 2575,
  kActEditHelp = 2581,
  kActEditToggleFieldView = 2582,
  kActEditEnterFieldView = 2583,
  kActEditExitFieldView = 2584,
  kActEditLaunchServer = 2586,
  kActEditToggleMemoView = 2587,
  kActEditEnterMemoView = 2588,
  kActEditExitMemoView = 2589,
  kActEditTogglePersistFieldView = 2590,
  kActEditEnterPersistFieldView = 2591,
  kActEditExitPersistFieldView = 2592,
  kActFieldForward = 2816,
  kActFieldBackward = 2817,
  kActFieldGroupForward = 2818,
  kActFieldGroupBackward = 2819,
  kActFieldEnter = 2820,
  kActFieldFirst = 2821,
  kActFieldLast = 2822,
  kActFieldUp = 2823,
  kActFieldDown = 2824,
  kActFieldLeft = 2825,
  kActFieldRight = 2826,
  kActFieldNextPage = 2827,
  kActFieldPriorPage = 2828,
  kActFieldRotate = 2829,
  kActDataNextRecord = 3072,
  kActDataPriorRecord = 3073,
  kActDataNextSet = 3074,
  kActDataPriorSet = 3075,
  kActDataBegin = 3076,
  kActDataEnd = 3077,
  kActDataUnlockRecord = 3081,
  kActDataCancelRecord = 3082,
  kActDataArriveRecord = 3111,
  kActDataLostLock = 3113,
};
constexpr int kFDMActionClassData = 12;
// Key-table answers.
constexpr std::uint16_t kKeyNoAction = 0xFFFF, kKeyCharacter = 0xFFFE;

// Answers of the engine.
constexpr int kFDMNotRunning = 33093, kFDMCancelled = 33091, kFDMStackOverflow = 34820, kFDMSyntaxErrors = 33851,
              kFDMCannotMove = 33878, kFDMNotSupported = 33884, kFDMInvalidPage = 33834, kFDMMustFieldView = 33835,
              kFDMCannotRotate = 33841, kFDMNotOleField = 33840, kFDMNoMemoEdit = 33804, kFDMOvertaken = 33905,
              kFDMNoMove = 33907, kFDMNotHandled = 33927;

// The run-mode fields' bits (FDMrunFields, FormMgr::run).
// runFlags.
constexpr std::uint32_t kFDMModuleInit = 0x1, kFDMTablesOpen = 0x2, kFDMLoadedByScript = 0x4, kFDMWindowShown = 0x8,
                        kFDMUpdating = 0x10, kFDMRunning = 0x20, kFDMTimerNotify = 0x40, kFDMChildrenOpen = 0x80,
                        kFDMSkipWait = 0x100,
                        kFDMReplaceMode = 0x200;  // the next value search is a Locate and Replace
// modeFlags.
constexpr std::uint32_t kFDMClosing = 0x1, kFDMEntering = 0x2, kFDMEventsOn = 0x4, kFDMBusy = 0x8,
                        kFDMCloseRequested = 0x10, kFDMExitRequested = 0x20, kFDMDesignRequested = 0x40,
                        kFDMUpdatePosted = 0x80, kFDMOpening = 0x100, kFDMCursorSet = 0x200, kFDMRecordMove = 0x400,
                        kFDMBusyOpening = 0x800,
                        kFDMCloseDeferred = 0x1000,  // a modal wait defers the form's close
                        kFDMCompileErrors = 0x2000;  // the last entry failed on compile errors
// runWord.
constexpr std::uint32_t kFDMModalWait = 0x1, kFDMMayDesign = 0x2, kFDMReopenTables = 0x4, kFDMCancelledRun = 0x8,
                        kFDMLayoutChanged = 0x10;
// deferFlags.
constexpr std::uint32_t kFDMKeyDownGuard = 0x100, kFDMStatusPending = 0x200, kFDMStatusHeld = 0x400;
// mouseFlags.
constexpr std::uint32_t kFDMSysKeyPass = 0x1000, kFDMActivationGuard = 0x2000, kFDMToolbarGuard = 0x4000;
// mouseFlags: a list is dragged through past its edge; a held button keeps producing moves.
constexpr std::uint32_t kFDMDragRepeat = 0x200;
// mouseFlags: the form keeps the cursor a script gave it (its arrowCursor) as persistent.
constexpr std::uint32_t kFDMPersistentCursor = 0x8000;
// windowBits.
constexpr std::uint32_t kFDMPainting = 0x1, kFDMRepaintAll = 0x2, kFDMDataReady = 0x4, kFDMMoveGuard = 0x8,
                        kFDMGroupMove = 0x10, kFDMLostFocus = 0x20, kFDMModeSwitch = 0x40, kFDMUpdatePending = 0x80,
                        kFDMReportInEvent = 0x100, kFDMFormArrived = 0x200, kFDMFormFocused = 0x400;
// Focus bits of objects: the mode bits kUIMArrived, kUIMFocus and kUIMDisabled, and these.
constexpr std::uint32_t kFDMAcceptsFocus = 0x800;  // mode bits: the object may take the focus
constexpr std::uint32_t kFDMRecordScope = 0x200;   // container scroll flags: handles record moves
// Event state: transitions of the focus walk.
constexpr std::uint32_t kFDMDeparting = 0x1000, kFDMReentered = 0x2000, kFDMInSetFocus = 0x4000,
                        kFDMInRemoveFocus = 0x8000;

// Private messages and commands of running documents.
constexpr UINT kFDMEndModalWait = 7372, kFDMModalClosed = 7373, kFDMObjectAction = 7374, kFDMLockLost = 7375,
               kFDMDeferredUpdate = 28090;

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
// An event delivered to an object of a document: through the form (FMcallMethod) once its
// module runs, to the object's own method before.
LRTAPI void FMdeliverEvent(UIObject* target, std::uint32_t method, kelBasicEvent* event);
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
