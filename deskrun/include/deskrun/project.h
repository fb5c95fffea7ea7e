// The project of the open working directory: its catalogue of documents, the list of
// document windows that take the desktop's broadcasts, and the two settings stores.
#pragma once
#include <vector>

#include "coresvc/appinfo.h"
#include "deskrun/settings.h"
#include "deskrun/startopts.h"
#include "win32/types.h"

struct VNMSession;

namespace deskrun {

constexpr int kCatalogCapacity = 2048;

// Project flags.
constexpr DWORD kProjectWorkDirChanging = 2;
constexpr DWORD kProjectPrivDirChanging = 4;
constexpr DWORD kProjectForceSave = 8;

// The enumeration block handed to callers of WM_ENUMPROJCAT and WM_FINDPROJITEM (allocated
// with fastmalloc; the caller frees a found one with fastfree).
struct CatalogIterator {
  ProjCatItem item;
  LONG state;
  LONG next;
  HANDLE find;
  LONG sameDirectories;
};

class DesktopProject {
 public:
  // Every window of `keep` that is still a window joins the document-window list.
  DesktopProject(HWND desktop, StartupOptions* options, VNMSession* session, const std::vector<HWND>* keep);
  // Closes the document windows (keeping those that agree to stay through a directory change)
  // and frees the catalogue and the settings.
  ~DesktopProject();
  // The closing of the destructor, done while the desktop still answers for this project: the
  // windows to close are those of its document-window list, which the desktop hands out only
  // for its current project. Once.
  void CloseWindows();
  DesktopProject(const DesktopProject&) = delete;
  DesktopProject& operator=(const DesktopProject&) = delete;

  int AddItem(const ProjCatItem& item);
  int RemoveItem(const char* name);
  CatalogIterator* FindItem(const char* name);
  bool RenameItem(const char* oldName, const char* newName);
  // A null iterator starts a new enumeration; null at the end (the iterator is then freed).
  CatalogIterator* Enumerate(CatalogIterator* iterator);
  int catalogCount() const { return static_cast<int>(catalog_.size()); }
  const ProjCatItem& catalogItem(int index) const { return *catalog_[static_cast<size_t>(index)]; }

  void AddWindow(HWND window);
  void RemoveWindow(HWND window);
  const std::vector<HWND>& windows() const { return windows_; }
  void Broadcast(UINT message, WPARAM wParam, LPARAM lParam);

  SettingsStore& settings() { return settings_; }
  DWORD flags = 0;

 private:
  bool windowsClosed_ = false;
  std::string fullPathOf(const char* name) const;
  int findIndex(const std::string& fullPath) const;
  bool nextFile(CatalogIterator* it, bool first, const std::string& directory);

  StartupOptions* options_;
  HWND desktop_;
  VNMSession* session_;
  std::vector<ProjCatItem*> catalog_;
  std::vector<HWND> windows_;
  SettingsStore settings_;
};

}  // namespace deskrun
