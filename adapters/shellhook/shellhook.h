// shellhook: the system's document types in the desktop environment. Registration declares the
// sixteen types (a shared-mime-info package), their icons, the desktop's open command and the
// verbs of the report and table types (desktop entries) under the user's data folder; the
// document menu's logic tells which verbs a selection of files offers and which action of the
// desktop each one calls for each file.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "win32/oledrag.h"
#include "win32/types.h"

#ifndef E_UNEXPECTED
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#endif

#define SHELLHOOKAPI __attribute__((visibility("default")))

namespace shellhook {

struct DocumentType {
  const char* mimeType;
  const char* extension;  // upper case, with the dot
  const char* progId;
  const char* typeName;
  int icon;
  bool openCommand;
};
struct MenuEntry {
  int commandId;
  unsigned bit;
  const char* text;
};
struct VerbDispatch {
  const char* extension;
  int commandId;
  int dispatchId;
};
struct VerbMask {
  const char* extension;
  unsigned mask;
};
SHELLHOOKAPI const DocumentType* DocumentTypes(int* count);

// ---- the document menu ----------------------------------------------------------------------

constexpr std::size_t kMaxSelection = 256;

// The extension of a file name, from its last dot (none without one).
SHELLHOOKAPI std::string ExtensionOf(const std::string& file);
SHELLHOOKAPI unsigned VerbMaskOf(const std::string& file);
// The desktop's action for a file and a command id; 0 when there is none.
SHELLHOOKAPI int DispatchIdOf(const std::string& file, int commandId);

struct MenuItem {
  std::string text;
  int commandId;
};
// The menu of a selection: its first 256 files, the items offered and, by offset, their
// command ids.
struct DocumentMenu {
  std::vector<std::string> files;
  std::vector<MenuItem> items;
  std::array<int, kMaxSelection> commands{};
};
// Reads the selection and offers the items whose verbs every file allows (Run and Design never);
// the number of items offered.
SHELLHOOKAPI int QueryMenu(DocumentMenu* menu, const std::vector<std::string>& selection);
// Chooses the item at `offset`: the desktop's action is called once for each file that has one,
// in selection order. E_FAIL for a verb given as text or an offset of 256 or more (nothing is
// called); else S_OK whatever the calls answered.
using VerbCall = std::function<bool(int dispatchId, const std::string& file)>;
SHELLHOOKAPI HRESULT InvokeMenu(const DocumentMenu& menu, const char* textVerb, unsigned offset, const VerbCall& call);

// ---- registration ---------------------------------------------------------------------------

// What registration writes, under a data folder (the user's $XDG_DATA_HOME), for the module at
// `modulePath` (its folder holds deskrun). E_UNEXPECTED, with nothing written, for a path
// without a folder, too long (243 characters or more) or that a desktop entry cannot carry;
// E_FAIL when a file could not be written. Registering twice writes the same bytes.
SHELLHOOKAPI HRESULT RegisterTypes(const std::string& modulePath, const std::string& dataHome);
// Removes what registration wrote and only that: our package, entries and icons, and the
// default lines of mimeapps.list that name our entries.
SHELLHOOKAPI HRESULT UnregisterTypes(const std::string& dataHome);
// The user's data folder: $XDG_DATA_HOME, else ~/.local/share.
SHELLHOOKAPI std::string DataHome();
// Runs the environment's cache tools (update-mime-database, update-desktop-database) over the
// folder when they are installed.
SHELLHOOKAPI void RefreshCaches(const std::string& dataHome);

}  // namespace shellhook

extern "C" SHELLHOOKAPI HRESULT WINAPI DllRegisterServer();
extern "C" SHELLHOOKAPI HRESULT WINAPI DllUnregisterServer();
