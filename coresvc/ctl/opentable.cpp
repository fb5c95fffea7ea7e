// The open-table request: one table, or several, chosen through the file dialog and given
// back as text.
#include <windows.h>

#include <cstring>

#include "coresvc/apputil.h"
#include "coresvc/fastmem.h"
#include "coresvc/fsselect.h"

SRVAPI int OpenTableDialog(HWND window, LPSTR result, int multiple) {
  HWND desktop = GetDesktop(window);
  FSINFO* fs = FScreateFSinfo(desktop, FSF_DATABASES, 1, 0, 0);
  if (!fs) return 0;
  fs->types[0] = 1;
  fs->flags = FSF_BROWSESTAY | (multiple ? FSF_MULTISELECT : 0);
  fs->helpId = 263;
  auto* title = static_cast<LPSTR>(fastmalloc(256));
  if (title) std::strcpy(title, "Open Table");
  fs->title = title;
  fs->titleOwned = 0;
  if (FSfileSelect(desktop, fs) && result) {
    // The dialog gives one name in fileName, several in names.
    DWORD count = fs->nameCount ? fs->nameCount : (fs->fileName[0] ? 1 : 0);
    for (DWORD i = 0; i < count; i++) {
      LPCSTR name = fs->nameCount ? fs->names[i] : fs->fileName;
      if (!name) continue;
      if (!multiple) {
        std::strcpy(result, name);
        break;
      }
      std::strcat(std::strcat(result, name), "|");
    }
  }
  fs->title = nullptr;
  if (title) fastfree(title);
  FSdestroyFSinfo(fs);
  return 0;
}
