// The desktop window's own routines: the desktop-information items it fills, the timer tick,
// the desktop properties, placement tracking, the close and the shut-down, the deferred start
// and the command dispatcher. The main frame's message map calls them.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "deskrun/deskmsg.h"
#include "win32/types.h"

namespace deskrun {

// Messages of the desktop window that the frame routes here.
enum : UINT {
  kMsgStartDesktop = 30002,
  kMsgLoadData = 30006,
  kMsgChangeMenu = 30011,
  kMsgMenuCommand = 30012,
  kMsgHelpKey = 30022,
  kMsgKeyDownEvent = 30028,
  kMsgMenuEvent = 30032,
  kMsgWantMenuEvent = 30033,
  kMsgSetRefresh = 30053,
  kMsgSaveNow = 30057,
  kMsgShutdown = 30069,
  kMsgSetMdiAccel = 30073,
  kMsgMenuEventEx = 30074,
  kMsgRefreshProject = 30079,
};

#ifndef WM_QUERYNEWPALETTE
#define WM_QUERYNEWPALETTE 0x030F
#endif

// Desktop commands of the dispatcher and the frame.
enum : UINT {
  kCmdExit = 30622,
  kCmdCloseWindow = 30623,
  kCmdWorkingDirectory = 30625,
  kCmdPrivateDirectory = 30626,
  kCmdPrinterSetup = 30633,
  kCmdPrint = 30638,
  kCmdPreferences = 30636,
  kCmdAliasManager = 30637,
  kCmdSendMail = 30641,
  kCmdTileVertical = 30670,
  kCmdCascade = 30671,
  kCmdArrangeIcons = 30672,
  kCmdCloseAll = 30673,
  kCmdTileHorizontal = 30675,
  kCmdAbout = 30721,
  kCmdQuickTour = 30722,
};

// The idle interval of item 10, in timer ticks, and the timer the desktop starts for it.
constexpr LONG kIdleTicks = 5;
constexpr UINT kDesktopTimerId = 1;
constexpr UINT kDesktopTimerMilliseconds = 1000;

// Fills the desktop-information items at the window's creation (Part of the window record).
void FillDeskInfo(DesktopRecord& desk, const std::string& programFolder);
// A number item (8, 9, 10, 12) as the number it holds; 0 when unset.
LONG DeskInfoNumber(const DesktopRecord& desk, int item);
void SetDeskInfoNumber(DesktopRecord& desk, int item, LONG value);

// One count of a countdown: answers true when it was 0 before the count (the caller then runs
// the action and reloads it with ReloadCountdown).
bool CountDown(LONG& countdown);
// The reload value: 0 becomes -1 (never reaching 0 again).
LONG ReloadCountdown(LONG ticks);

// The timer tick: refresh and idle countdowns. `refresh` and `idle` run the actions.
void TimerTick(DesktopRecord& desk, const std::function<void()>& refresh, const std::function<void()>& idle);

// The engine's lock retry period for the property "RetryPeriod" (3 without it, and for 0 to 3).
SHORT RetryPeriodFor(const std::optional<std::string>& value);
// Applies section "Properties" of the settings store (title, background, flags, retry period).
void ApplyDesktopProperties(DesktopRecord& desk);

// Placement tracking.
void TrackSysCommand(DesktopRecord& desk, WPARAM command);
void TrackMove(DesktopRecord& desk, HWND window);
void TrackSize(DesktopRecord& desk, HWND window, UINT type, int width, int height);

// What WM_CLOSE decides.
enum class CloseDecision { SaveAndStay, Ignore, Deferred, Refused, Proceed };
CloseDecision DecideClose(DesktopRecord& desk, bool shiftHeld);
// The close query: false when something refuses.
bool CloseQuery(DesktopRecord& desk);

// The deferred start (kMsgStartDesktop).
void DeferredStart(DesktopRecord& desk);
// Opens documents by name (WM_DODEFAULT and the drop of files).
LRESULT OpenDocuments(DesktopRecord& desk, const std::string& names);
// The command dispatcher: the answer, -1 for ids the default frame procedure takes, -2 when no
// window took the command.
LRESULT DispatchCommand(DesktopRecord& desk, UINT id, LPARAM lParam, HWND target);
// Menu preparation before a menu opens and before each command.
void PrepareMenu(DesktopRecord& desk, HMENU menu);
// The shut-down of the desktop window (WM_DESTROY).
void DestroyDesktop(DesktopRecord& desk);

// WM_DEVICECHANGE: a removal query of a drive that the desktop works on (a volume or network
// device of media or network kind, its lowest drive letter, not a CD-ROM drive) asks whether to
// go on and shut the desktop down: Cancel answers 0 (the removal is refused), OK posts WM_CLOSE
// and answers 1. Every other event answers 1.
constexpr UINT kMsgDeviceChange = 0x0219;
LRESULT DeviceChange(DesktopRecord& desk, WPARAM event, LPARAM record);

// The record of a desktop window (its user data), or null.
DesktopRecord* RecordOf(HWND desktop);

// Shows the plain message that a command needs a part of the system not built yet.
void NotBuiltYet(HWND owner, const char* what);

}  // namespace deskrun
