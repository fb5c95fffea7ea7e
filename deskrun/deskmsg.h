// The private desktop messages: the names of the message table, the desktop-information items,
// and the answers of the messages whose routines the desktop has (directories, settings,
// catalogue, document windows, status panes, menu ids, identification and hand-over).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "deskrun/modules.h"
#include "deskrun/project.h"
#include "deskrun/startopts.h"
#include "win32/types.h"

struct VNMSession;

namespace deskrun {

// The name of a private desktop message, or null.
const char* PrivateMessageName(UINT message);
size_t PrivateMessageCount();

constexpr int kDeskInfoItems = 13;
constexpr LONG kStatusPaneTotal = 50;  // resource text 14066 gives it at start

// What the desktop window keeps (the part of it that the messages reach).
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
  std::vector<std::string> deskInfo = std::vector<std::string>(kDeskInfoItems);  // raw bytes
  std::vector<LONG> paneWidths;        // extra panes' widths
  std::vector<std::string> paneTexts;  // pane 0 and the extra panes
  LONG paneTotal = kStatusPaneTotal;
};

// Answers a private message; false when the message is not one the desktop answers here (the
// caller then gives it to the frame's default procedure).
bool HandlePrivateMessage(DesktopRecord& desk, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Private directory (item 4): clears the old directory's temporary tables and points the
// engine's private alias at the new one.
void StorePrivateDirectory(DesktopRecord& desk, const std::string& directory);

}  // namespace deskrun
