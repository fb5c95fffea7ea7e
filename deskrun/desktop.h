// The desktop window's own routines: the desktop-information items it fills, the timer tick,
// the desktop properties, placement tracking, the close and the shut-down, the deferred start
// and the command dispatcher. The main frame's message map calls them.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "deskrun/deskmsg.h"
#include "win32/types.h"
#include "deskproto/messages.h"
#include "deskproto/commands.h"

class DSDesignServices;

namespace deskrun {

// Messages of the desktop window that the frame routes here.
enum : UINT {
  kMsgStartDesktop = WM_STARTDESKTOP,
  kMsgSetStatus = WM_SETSTATUS,
  kMsgSetToolbar = WM_SETTOOLBAR,
  kMsgToolButton = WM_TOOLBUTTON,
  kMsgSetProp = WM_SETPROP,
  kMsgDoHelp = WM_DOHELP,
  kMsgSetWorkDir = WM_SETWORKDIR,
  kMsgSetPrivDir = WM_SETPRIVDIR,
  kMsgWorkChanged = WM_WORKCHG,
  kMsgHelpCommand = WM_HELPCOMMAND,
  kMsgDoHelpEx = WM_DOHELPEX,
  kMsgIniChangeNotify = WM_INICHANGENOTIFY,
  kMsgPrivChanged = WM_PRIVCHG,
  kMsgHelpMenuItem = WM_HELPMENUITEM,
  kMsgChildNotify = WM_CHILDNOTIFY,
  kMsgSetAppMode = WM_SETAPPMODE,
  kMsgLaunchBrowser = WM_LAUNCHBROWSER,
  kMsgTaskHelpSelect = WM_TASKHELPSELECT,
  kMsgSetAppPos = WM_SETAPPPOS,
  kMsgLoadAddins = WM_LOADADDINS,
  kMsgRunExpert = WM_RUNEXPERT,
  kMsgGetDockManager = 30894,
  kMsgRunIdle = 30934,
  kMsgDeskSettingChange = 27003,
  kMsgLoadData = WM_LOADDATA,
  kMsgChangeMenu = WM_CHANGEMENU,
  kMsgMenuCommand = WM_DESKMENUCOMMAND,
  kMsgHelpKey = WM_HELPKEY,
  kMsgKeyDownEvent = WM_KEYDNEVENT,
  kMsgMenuEvent = WM_MENUEVENT,
  kMsgWantMenuEvent = WM_WANTMENUEVENT,
  kMsgSetRefresh = WM_SETREFRESH,
  kMsgSaveNow = WM_SAVENOW,
  kMsgShutdown = WM_SHUTDOWN,
  kMsgSetMdiAccel = WM_SETMDIACCEL,
  kMsgMenuEventEx = WM_MENUEVENTEX,
  kMsgRefreshProject = WM_REFRESHPROJECT,
};

#ifndef WM_QUERYNEWPALETTE
#define WM_QUERYNEWPALETTE 0x030F
#endif
#ifndef WM_PALETTECHANGED
#define WM_PALETTECHANGED 0x0311
#endif
#ifndef WM_DEVMODECHANGE
#define WM_DEVMODECHANGE 0x001B
#endif
#ifndef WM_FONTCHANGE
#define WM_FONTCHANGE 0x001D
#endif
#ifndef WM_TIMECHANGE
#define WM_TIMECHANGE 0x001E
#endif
#ifndef WM_SPOOLERSTATUS
#define WM_SPOOLERSTATUS 0x002A
#endif
#ifndef WM_COMPACTING
#define WM_COMPACTING 0x0041
#endif
#ifndef WM_DISPLAYCHANGE
#define WM_DISPLAYCHANGE 0x007E
#endif

// Desktop commands of the dispatcher and the frame.
enum : UINT {
  kCmdExit = DESKCMD_FILE_EXIT,
  kCmdCloseWindow = DESKCMD_FILE_CLOSE,
  kCmdWorkingDirectory = DESKCMD_FILE_WORKING_DIR,
  kCmdPrivateDirectory = DESKCMD_FILE_PRIVATE_DIR,
  kCmdPrinterSetup = DESKCMD_FILE_PRINTER_SETUP,
  kCmdPrint = DESKCMD_FILE_PRINT,
  kCmdPreferences = 30636,
  kCmdPropertiesDesigner = 7329,  // a design window's Properties|Designer, handed on as kCmdPreferences' value
  kCmdAliasManager = 30637,
  kCmdSendMail = DESKCMD_FILE_SEND,
  kCmdTileVertical = DESKCMD_WINDOW_TILE_VERTICAL,
  kCmdCascade = DESKCMD_WINDOW_CASCADE,
  kCmdArrangeIcons = DESKCMD_WINDOW_ARRANGE_ICONS,
  kCmdCloseAll = DESKCMD_WINDOW_CLOSE_ALL,
  kCmdTileHorizontal = DESKCMD_WINDOW_TILE_HORIZONTAL,
  kCmdAbout = 30721,
  kCmdQuickTour = 30722,
};

// The idle interval of item 10, in timer ticks, and the timer the desktop starts for it.
constexpr LONG kIdleTicks = 5;
constexpr UINT kDesktopTimerId = 1;
constexpr UINT kDesktopTimerMilliseconds = 1000;

// Fills the desktop-information items at the window's creation, as the window record is made.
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
enum class CloseDecision { SaveAndStay, Ignore, Deferred, Refused, Held, Proceed };
CloseDecision DecideClose(DesktopRecord& desk, bool shiftHeld);
// The close query: false when something refuses.
bool CloseQuery(DesktopRecord& desk);

// The deferred start (kMsgStartDesktop).
void DeferredStart(DesktopRecord& desk);
// Serves the requests of later starts waiting on the single-instance channel.
void ServeHandOver(DesktopRecord& desk);
// Opens a document by name: a table in a table window, anything else by its default action.
LRESULT OpenByName(DesktopRecord& desk, const std::string& names);
// Opens the first document that a later start handed over (kMsgOpenHandedOver).
void OpenHandedOver(DesktopRecord& desk);
// Opens documents by name (WM_DODEFAULT and the drop of files).
LRESULT OpenDocuments(DesktopRecord& desk, const std::string& names);
// The command dispatcher: the answer, -1 for ids the default frame procedure takes, -2 when no
// window took the command.
LRESULT DispatchCommand(DesktopRecord& desk, UINT id, LPARAM lParam, HWND target);
// Whether the command is the own id of a module's menu entry (the Open slot's Table, Form,
// Report ...), which the dispatcher runs as that entry's number.
bool IsModuleEntryCommand(DesktopRecord& desk, UINT id);
// Gives a command to a document window's own commands (WM_DESKMENUCOMMAND, the command in the
// low word of `wParam`): the window's answer, or -1 without sending when that window is being
// given the same command already and has handed it back to the desktop on the way (the frame's
// own handlers take it). A document that hands back a command offered to it as WM_MENUEVENT gets
// it once this way.
LRESULT OfferCommandToDocument(DesktopRecord& desk, HWND window, WPARAM wParam, LPARAM lParam);
// Whether the window is being given the command at the moment.
bool CommandOfferedTo(const DesktopRecord& desk, HWND window, UINT id);
// The commands that the main frame's own handlers carry out (the About box, the status bar's,
// the customisation sheet, the task-help panel, the voice commands ...).
bool IsMainFrameCommand(UINT id);
// A command that a document window hands back (WM_MENUEVENTEX, its record freed here) run by the
// dispatcher for the record's window: the answer, -1 for ids the default frame procedure takes
// with `value` (never offered to the document again, which handed it back).
LRESULT DispatchHandedBackCommand(DesktopRecord& desk, WPARAM id, LPARAM record, LPARAM* value);
// Whether a command reaches a routine that does something: one of the dispatcher's or the main
// frame's own, a module's menu entry, or a document window (which takes the commands the desktop
// does not). A command without one is disabled by the command updates. `mode` is the current
// application mode (it chooses the command behind the mode's Open button).
bool CommandHasHandler(DesktopRecord& desk, UINT id, UINT mode);
// Menu preparation before a menu opens and before each command.
void PrepareMenu(DesktopRecord& desk, HMENU menu);
// Whether a local or connected printer is installed.
bool AnyPrinterInstalled();
// The shut-down of the desktop window (WM_DESTROY).
void DestroyDesktop(DesktopRecord& desk);

// WM_DEVICECHANGE: a removal query of a drive that the desktop works on (a volume or network
// device of media or network kind, its lowest drive letter, not a CD-ROM drive) asks whether to
// go on and shut the desktop down: Cancel answers 0 (the removal is refused), OK posts WM_CLOSE
// and answers 1. Every other event answers 1.
constexpr UINT kMsgDeviceChange = 0x0219;
LRESULT DeviceChange(DesktopRecord& desk, WPARAM event, LPARAM record);

// WM_CHANGEMENU: the mode in the low 28 bits, this bit to force a redraw.
constexpr WPARAM kChangeMenuRedraw = 0x10000000;
LRESULT ChangeMenu(DesktopRecord& desk, WPARAM modeAndRedraw, LPARAM change);
// WM_SETTOOLBAR 0: application mode 14000 and the status panes reset.
void ResetDesktopToolbar(DesktopRecord& desk);
// The messages of the desktop routines (menus, toolbar requests, help, directories, command
// events, settings changes and the other services); false when the message is not one of them.
bool HandleDesktopMessage(DesktopRecord& desk, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// The working-directory change shared by the start (null: the current directory), the command
// and the messages: the project is rebuilt with the windows that stay.
void ChangeWorkingDirectory(DesktopRecord& desk, const char* directory, bool restoreWindows);
// WM_SETPRIVDIR: 0, or the engine's error.
LRESULT ChangePrivateDirectory(DesktopRecord& desk, const std::string& directory);

// The scanner link: true when "scanlink.dll" of the program folder has every routine and a
// source (it is then the TWAIN block scripts use); EndTwain calls its "TwainExit" when it was
// bound and frees it.
bool BindTwain(HWND desktop);
void EndTwain(bool available);

// The design-services object of the desktop window: the workspace as a drop target for
// documents, whose names open with their default action.
DSDesignServices* DesignServicesOf(HWND desktop);
bool CreateDesignServices(DesktopRecord& desk);
void ReleaseDesignServices(DesktopRecord& desk);

// The frame's system messages: the message to every document window of the list; the settings
// change (formats marked for reloading, the printer re-read, the built-in pictures, then
// WM_DESKSETTINGCHANGE to the document windows); low memory (the engine loader's entry 292 with the value 32).
void ForwardToDocuments(DesktopRecord& desk, UINT message, WPARAM wParam, LPARAM lParam);
void SettingsChanged(DesktopRecord& desk, UINT message, WPARAM wParam, LPARAM lParam);
void CompactEngineMemory();

// The status window's error recall: over it the cursor is the resource library's cursor 14001
// while the application record holds a previous error stack (and no modal dialog is up); a
// click brings the desktop to the top and shows that stack again.
void InstallErrorRecall(HWND statusWindow);
// What the recall does for a message of the status window: true when it answered it.
bool ErrorRecallMessage(HWND statusWindow, UINT message, WPARAM wParam, LPARAM lParam);

// WM_MOUSEWHEEL of the frame: Ctrl zooms a form (commands 7301 to 7305, the step kept within
// 1 to 5), a form of the run mode pages (7422, 7423), another form is scrolled by a click on its
// scroll arrow, any other document window's first visible child scrolls a line.
void TranslateWheel(DesktopRecord& desk, HWND frame, WPARAM wParam, LPARAM lParam);
int WheelZoomStep();
void SetWheelZoomStep(int step);
// WM_ENTERIDLE: F1 alone while a dialog idles posts WM_HELPKEY to that dialog; while no help
// can be shown, the dialog's Help button is disabled instead.
void EnterIdle(WPARAM idleCode, LPARAM window);

// The record of a desktop window (its user data), or null.
DesktopRecord* RecordOf(HWND desktop);
// The number that the Table entry of the File|Open menu has in the menu's slot, 0 while the
// menu holds none. The Open Table button runs that entry.
LONG OpenTableNumber(DesktopRecord& desk);
// Fills the File|Open menu's slot from the modules when it is still empty (a desktop that has not
// shown its menu yet), so that the slot's entries have their numbers; the deferred start does so
// once the modules are there.
void FillOpenSlot(DesktopRecord& desk);

}  // namespace deskrun
