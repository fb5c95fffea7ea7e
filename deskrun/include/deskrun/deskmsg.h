// The private desktop messages: the names of the message table, the desktop-information items,
// and the answers of the messages whose routines the desktop has (directories, settings,
// catalogue, document windows, status panes, menu ids, identification and hand-over).
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "deskproto/messages.h"
#include "deskrun/modules.h"
#include "deskrun/project.h"
#include "deskrun/startopts.h"
#include "win32/types.h"

struct VNMSession;
struct HelpContext;
struct DeskBar;

namespace deskrun {

// The name of a private desktop message, or null.
const char* PrivateMessageName(UINT message);
size_t PrivateMessageCount();

constexpr LONG kStatusPaneTotal = 50;  // resource text 14066 gives it at start

// The desktop placement: two words of the settings reader, the window's last normal left, top,
// width and height, the maximised and minimised flags, and two further words.
struct DesktopPlacement {
  LONG reader[2] = {0, 0};
  LONG left = 0, top = 0, width = 0, height = 0;
  LONG maximised = 0, minimised = 0;
  LONG extra[2] = {0, 0};
};

// What the desktop window keeps (the part of it that the messages reach).
class DesktopEndpoint;

struct DesktopRecord {
  HWND window = nullptr;
  HWND mdiClient = nullptr;
  StartupOptions* options = nullptr;
  VNMSession* session = nullptr;
  std::unique_ptr<DesktopProject> project;
  ModuleTable* modules = nullptr;  // null until the deferred start made it
  ObjectMenuState objectMenu;
  MenuEntry slotTrees[kModuleSlotCount];
  MenuEntry desktopMenu;
  std::vector<std::string> deskInfo = std::vector<std::string>(DESKINFO_ITEMS);  // raw bytes
  std::vector<LONG> paneWidths;                                                  // extra panes' widths
  std::vector<std::string> paneTexts;                                            // pane 0 and the extra panes
  LONG paneTotal = kStatusPaneTotal;

  // The window's own state (that of the desktop window, the frame and the workspace).
  APInfo* app = nullptr;
  HWND splash = nullptr;
  HWND statusWindow = nullptr;
  DeskBar* deskBar = nullptr;  // the service library's toolbar manager of the frame
  LONG clientWidth = 0, clientHeight = 0;
  LONG refreshCountdown = 0, idleCountdown = 0;
  LONG statusHeight = 0, statusCharWidth = 0, statusPanesWidth = 0;
  bool inset = false;
  RECT insetMargins{};
  HFONT font = nullptr;
  bool helpQuit = false;
  bool placementFromFile = false;
  ::HelpContext* help = nullptr;
  DesktopPlacement placement;
  bool menuPrepared = false;
  bool preparingMenu = false;
  // The commands being given to document windows' own commands right now (window, command): a
  // command that a document hands back to the desktop meanwhile is the desktop's to carry out,
  // and never goes to that window again.
  std::vector<std::pair<HWND, UINT>> commandsOffered;
  bool printerInstalled = false;  // a local or connected printer: read at creation and on WM_WININICHANGE
  bool mdiSysKeys = true;
  // What another part of the program hooks into the message loop: a filter that sees every
  // message first, and a keyboard hook (with its data) that sees each key the desktop's own
  // routing leaves. A nonzero answer consumes the message.
  BOOL (*messageFilter)(MSG* message, HWND desktop) = nullptr;
  BOOL (*keyboardHook)(HWND window, UINT message, WPARAM wParam, void* data) = nullptr;
  void* keyboardHookData = nullptr;
  std::unique_ptr<ModuleTable> moduleTable;   // what `modules` points to once made
  std::shared_ptr<DesktopEndpoint> endpoint;  // the single-instance channel, once started
  std::deque<std::string> handedOver;         // documents handed over, to open when posted
  // Process-wide window state: set first thing in the shut-down; the close has begun; the
  // desktop state was saved this run; desktop menu installations.
  bool destroyed = false, closing = false, saved = false;
  int menuGeneration = 0;
  bool started = false;      // the deferred start ran
  double firstPaintMs = -1;  // milliseconds from the process's start to the first paint
  void* frame = nullptr;     // the main frame object (a CFrameWnd)
  bool twainAvailable = false;
  LONG startupMilliseconds = 0;  // from the command line's start to the shown window
  LONG appPosition[2] = {0, 0};  // WM_SETAPPPOS
  std::string helpCommand;       // the stored extended help command (WM_HELPCOMMAND 30724)
  // How the desktop's own menu was last installed (WM_CHANGEMENU mode) and at which generation.
  int ownMenuMode = -1;
  HMENU installedBar = nullptr;  // the menu bar WM_CHANGEMENU built last
  int ownMenuGeneration = -1;
};

// Answers a private message; false when the message is not one the desktop answers here (the
// caller then gives it to the frame's default procedure).
bool HandlePrivateMessage(DesktopRecord& desk, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Whether the desktop's window refuses a message because another process of the user sent it
// through the window channel and it is a private message whose parameters may be addresses
// here. Such a process may ask who the window is, the lengths of the desktop's texts and the
// menu ids, and hand documents over; every other private message of another process is
// answered 0 unread.
bool RefusedFromOtherProcess(UINT message, WPARAM wParam, LPARAM lParam);

// Private directory (item 4): clears the old directory's temporary tables and points the
// engine's private alias at the new one.
void StorePrivateDirectory(DesktopRecord& desk, const std::string& directory);

}  // namespace deskrun
