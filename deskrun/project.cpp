// The project of the open working directory: its document catalogue, the document windows that
// receive the desktop's broadcasts, and the two settings stores.
#include "deskrun/project.h"

#include <cstring>

#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/forms.h"
#include "coresvc/pathutil.h"
#include "coresvc/startup.h"
#include "win32/file.h"
#include "win32/user.h"
#include "deskproto/messages.h"

namespace deskrun {

namespace {

constexpr WORD kChangeAdded = 3, kChangeRemoved = 4;

// Enumeration states.
enum {
  // An enumeration does not run in numeric order: it goes from the catalogue to the working
  // directory, then to the private directory, then to kEnd. Each start state opens a search and
  // the matching next state continues it.
  kCatalogue = 0,
  kStartPrivate = 1,
  kNextPrivate = 2,
  kStartWorking = 3,
  kNextWorking = 4,
  kEnd = 5,
  kWorkingFile = 6,
  kPrivateFile = 7
};

// Cuts the text to fit and terminates it in every case: "abcdef" into 5 bytes becomes "abcd". The
// size must be at least 1, since size - 1 would wrap round for 0.
void copyText(char* to, const std::string& from, size_t size) {
  size_t n = from.size() < size - 1 ? from.size() : size - 1;
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// Adds a backslash only if the directory does not end in one. An empty directory would give a path
// from the root of the current drive, which is why nextFile turns it away first.
std::string joined(const std::string& directory, const char* name) {
  if (!directory.empty() && directory.back() == '\\') return directory + name;
  return directory + "\\" + name;
}

}  // namespace

DesktopProject::DesktopProject(HWND desktop, StartupOptions* options, VNMSession* session,
                               const std::vector<HWND>* keep)
    : options_(options), desktop_(desktop), session_(session) {
  catalog_.reserve(kCatalogCapacity);
  // Handles in the list that no longer name a window are dropped; AddWindow drops repeated ones.
  if (keep)
    for (HWND w : *keep)
      if (IsWindow(w)) AddWindow(w);
}

DesktopProject::~DesktopProject() {
  // The windows close before the items are deleted, so a call into the project during the closing
  // still finds a whole catalogue.
  CloseWindows();
  for (ProjCatItem* item : catalog_) delete item;
}

void DesktopProject::CloseWindows() {
  if (!desktop_ || windowsClosed_) return;
  // Set before the windows are closed, so that a nested call, or the destructor after an explicit
  // call, does not close them a second time.
  windowsClosed_ = true;
  // A change of the working directory takes precedence when both flags are set; with neither, the
  // query message is 0.
  UINT query = (flags & kProjectWorkDirChanging) ? WM_WORKCHG : (flags & kProjectPrivDirChanging) ? WM_PRIVCHG : 0;
  APcloseChildWindows(desktop_, query);
}

std::string DesktopProject::fullPathOf(const char* name) const {
  char in[MAX_PATH + 2], out[MAX_PATH + 2];
  copyText(in, name ? name : "", sizeof in);
  VNMfullPathname(session_, in, out);
  return out[0] ? std::string(out) : std::string(in);  // a name the session cannot expand stays
}

// Paths are compared without case and in full, so callers expand a name with fullPathOf first. The
// index holds only until the catalogue next changes.
int DesktopProject::findIndex(const std::string& fullPath) const {
  for (size_t i = 0; i < catalog_.size(); i++)
    if (EqualNoCase(catalog_[i]->path, fullPath)) return static_cast<int>(i);
  return -1;
}

// For a path already catalogued only the position can change; the rest of the given item is
// ignored. The change is announced in both cases, and 0 is answered only when the catalogue is
// full.
int DesktopProject::AddItem(const ProjCatItem& item) {
  std::string full = fullPathOf(item.name);
  int at = findIndex(full);
  ProjCatItem* target;
  if (at >= 0) {
    target = catalog_[static_cast<size_t>(at)];
    // A known position is not overwritten by one whose x is -1, but an item without a position
    // takes even that. An incoming item with no position flag changes nothing.
    if (item.positionFlag && (!target->positionFlag || item.x != -1)) {
      target->positionFlag = item.positionFlag;
      target->x = item.x;
      target->y = item.y;
    }
  } else {
    if (catalog_.size() >= static_cast<size_t>(kCatalogCapacity)) {
      Error(GetRCString(nullptr, 14083));  // "The folder is full."
      return 0;
    }
    // The catalogue owns this copy: RemoveItem or the destructor deletes it. Its name stays as
    // given, while its path is the expanded one used for look-ups.
    target = new ProjCatItem(item);
    copyText(target->path, full, sizeof target->path);
    if (target->fileObject == 0) target->fileObject = VNMfileObjFromName(session_, nullptr, target->name, 0);
    catalog_.push_back(target);
  }
  FileSystemNotifyChange(desktop_, kChangeAdded, static_cast<WORD>(target->fileObject), target->path);
  return 1;
}

int DesktopProject::RemoveItem(const char* name) {
  int at = findIndex(fullPathOf(name));
  if (at < 0) return 0;
  ProjCatItem* item = catalog_[static_cast<size_t>(at)];
  // The item leaves the list before the notification, so a listener that looks it up no longer
  // finds it. It is deleted only afterwards, because the notification still uses its path and file
  // object.
  catalog_.erase(catalog_.begin() + at);
  FileSystemNotifyChange(desktop_, kChangeRemoved, static_cast<WORD>(item->fileObject), item->path);
  delete item;
  return 1;
}

bool DesktopProject::RenameItem(const char* oldName, const char* newName) {
  int at = findIndex(fullPathOf(oldName));
  if (at < 0 || !newName) return false;
  ProjCatItem* item = catalog_[static_cast<size_t>(at)];
  // Name and path change together, because findIndex compares the path alone. The item keeps its
  // place, position and file object, and no change is announced.
  copyText(item->name, newName, sizeof item->name);
  copyText(item->path, fullPathOf(newName), sizeof item->path);
  return true;
}

// Matches only catalogue entries, since Enumerate empties the path of files found in a directory.
// On success the caller owns the iterator and can go on with Enumerate; without a match, Enumerate
// has already freed it.
CatalogIterator* DesktopProject::FindItem(const char* name) {
  std::string full = fullPathOf(name);
  for (CatalogIterator* it = Enumerate(nullptr); it; it = Enumerate(it))
    if (it->item.path[0] && EqualNoCase(it->item.path, full)) {
      if (it->find && it->find != INVALID_HANDLE_VALUE) FindClose(it->find);
      it->find = nullptr;
      return it;
    }
  return nullptr;
}

// Steps the open search of `it` (or starts it in `directory`); true with a file in the item.
bool DesktopProject::nextFile(CatalogIterator* it, bool first, const std::string& directory) {
  WIN32_FIND_DATAA found;
  for (;;) {
    bool got;
    if (first && directory.empty()) return false;  // no directory: nothing to list
    if (first) {
      it->find = FindFirstFileA(joined(directory, "*.*").c_str(), &found);
      got = it->find != INVALID_HANDLE_VALUE;
      // A failed search is stored as null, so a non-null handle is enough to tell that a search is
      // open.
      if (!got) it->find = nullptr;
      first = false;
    } else {
      got = it->find && FindNextFileA(it->find, &found);
    }
    if (!got) {
      if (it->find) FindClose(it->find);
      it->find = nullptr;
      return false;
    }
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (std::strncmp(found.cFileName, "__", 2) == 0) continue;  // the engine's work files
    std::string path = joined(directory, found.cFileName);
    // Without this test a catalogued file would be listed twice, once from each source.
    if (findIndex(path) >= 0) continue;  // catalogued: answered from the catalogue
    copyText(it->item.path, path, sizeof it->item.path);
    return true;
  }
}

// Null starts an enumeration; each result is passed back in for the next one. At the end the
// iterator is freed and null returned, so a caller that stops early has to close the search and
// free the iterator itself.
CatalogIterator* DesktopProject::Enumerate(CatalogIterator* it) {
  if (!it) {
    it = static_cast<CatalogIterator*>(fastmalloc(sizeof(CatalogIterator)));
    if (!it) return nullptr;
    std::memset(it, 0, sizeof *it);
    it->state = kCatalogue;
  }
  const std::string work = options_ ? options_->workingDirectory : std::string();
  const std::string priv = options_ ? options_->privateDirectory : std::string();
  for (;;) {
    switch (it->state) {
      case kCatalogue:
        if (it->next >= static_cast<LONG>(catalog_.size())) {
          // Clears what the last catalogue entry left in the item, since the directory steps fill
          // in only some fields.
          std::memset(&it->item, 0, sizeof it->item);
          // Decided once, so that a private directory equal to the working one is not listed
          // again.
          it->sameDirectories = EqualNoCase(work, priv);
          it->state = kStartWorking;
          break;
        }
        it->item = *catalog_[static_cast<size_t>(it->next++)];
        return it;
      case kStartWorking:
      case kNextWorking:
        if (nextFile(it, it->state == kStartWorking, work)) {
          it->state = kNextWorking;
          // Working directory files answer the bare file name, without a full path.
          const char* slash = std::strrchr(it->item.path, '\\');
          copyText(it->item.name, slash ? slash + 1 : it->item.path, sizeof it->item.name);
          it->item.path[0] = '\0';
          return it;
        }
        it->state = kStartPrivate;
        break;
      case kStartPrivate:
        if (it->sameDirectories) {
          it->state = kEnd;
          break;
        }
        // Set once for the whole private directory: nextFile writes only the path, so both marks
        // stay in the item for each later file.
        it->item.kept = 1;
        it->item.isPrivate = 1;
        [[fallthrough]];
      case kNextPrivate:
        if (nextFile(it, it->state == kStartPrivate, priv)) {
          it->state = kNextPrivate;
          // Private files answer their full path as the name, unlike working directory files:
          // "C:\PRIV\a.db" against "a.db".
          copyText(it->item.name, it->item.path, sizeof it->item.name);
          it->item.path[0] = '\0';
          return it;
        }
        it->state = kEnd;
        break;
      default:
        if (it->find) FindClose(it->find);
        fastfree(it);
        return nullptr;
    }
  }
}

void DesktopProject::AddWindow(HWND window) {
  // Each window is listed once, so a broadcast reaches it once and RemoveWindow can stop at the
  // first match.
  for (HWND w : windows_)
    if (w == window) return;
  windows_.push_back(window);
}

void DesktopProject::RemoveWindow(HWND window) {
  for (size_t i = 0; i < windows_.size(); i++)
    if (windows_[i] == window) {
      windows_.erase(windows_.begin() + static_cast<long>(i));
      return;
    }
}

void DesktopProject::Broadcast(UINT message, WPARAM wParam, LPARAM lParam) {
  std::vector<HWND> listed = windows_;  // a window may leave the list while it is told
  for (HWND w : listed) SendMessageA(w, message, wParam, lParam);
}

}  // namespace deskrun
