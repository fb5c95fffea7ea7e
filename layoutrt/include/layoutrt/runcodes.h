// The codes of running documents that every kind of placed object speaks: the built-in events
// and their flags, the action codes, the engine's answers, the run-mode bits of a document and of
// its objects, and the private messages of running documents.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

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
// Event state: transitions of the focus walk.
constexpr std::uint32_t kFDMDeparting = 0x1000, kFDMReentered = 0x2000, kFDMInSetFocus = 0x4000,
                        kFDMInRemoveFocus = 0x8000;

// Private messages and commands of running documents.
constexpr UINT kFDMEndModalWait = 7372, kFDMModalClosed = 7373, kFDMObjectAction = 7374, kFDMLockLost = 7375,
               kFDMDeferredUpdate = 28090;
