// Library documents for the Library values of the script run time: a library opens as a hidden
// document of kind 5 in run mode (KelLoadDisplay), its methods answer through the document's
// bound module, its Library variables are those among the module's global variables, its close
// method is its close event, and it ends when the last reference to it goes.
#include <cstring>
#include <set>

#include "displayint.h"
#include "kelexec/module.h"
#include "kelrun/RTL/library.h"
#include "kelrun/ui/events.h"
#include "layoutrt/status.h"

namespace lrlibrarydocs {
using namespace layoutrt;
using namespace layoutrt::display;

constexpr int kCompileErrors = 35002, kCannotOpen = 35003;
constexpr std::uint32_t kLibraryStyle = 0x6000;
constexpr WPARAM kForcedClose = 7522;

// The library documents whose close event has run.
std::set<std::uint32_t> gClosed;

// A library document loaded in the mode asked, the interpreter's environment kept round the load
// (the document's own methods run while it loads).
UIManager* loadLibrary(HWND desktop, int mode, const char* name) {
  const FMplacement at{kLibraryStyle, std::int32_t(CW_USEDEFAULT), std::int32_t(CW_USEDEFAULT),
                       std::int32_t(CW_USEDEFAULT), std::int32_t(CW_USEDEFAULT)};
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  UIManager* document = nullptr;
  try {
    document = KelLoadDisplay(desktop, mode, name, DOCKIND_LIBRARY, &at, nullptr, nullptr, 0);
  } catch (...) {
    kelexec::kelRestoreEnv(&saved);
    throw;
  }
  kelexec::kelRestoreEnv(&saved);
  return document;
}

int open(const char* fullName, int, std::uint32_t* out) {
  *out = 0;
  HWND desktop = desktopWindow();
  UIManager* document = loadLibrary(desktop, kLoadDisplayRun, fullName);
  // Pending messages may close the new document: it is found again by its handle.
  const std::uint32_t opened = handleOf(document);
  kelexec::YieldNow(desktop, 50);
  document = documentOf(opened);
  if (!document) return kCannotOpen;
  FormMgr* f = FMrecord(document);
  const DsvtDocumentInfo* info = DsvtDocumentOf(document);
  const bool compileErrors = (f->run.modeFlags & kFDMCompileErrors) || !info || !info->bound ||
                             (info->state & kDocNeedsCompile);
  if (compileErrors || !document->window || !IsWindow(document->window) || !runStarted(document)) {
    if (document->window && IsWindow(document->window) && FDMdocumentOfWindow(document->window) == document)
      KelDestroyDisplay(document->window, 0);
    else
      UIOdestroy(document);
    return compileErrors ? kCompileErrors : kCannotOpen;
  }
  gClosed.erase(opened);
  *out = opened;
  return 0;
}

// A library document has no user to agree to its close: it ends at once (when its methods
// return, should one of them be running).
bool close(std::uint32_t handle) {
  UIManager* document = documentOf(handle);
  if (document) {
    kelexec::kelSavedEnv saved{};
    kelexec::kelSaveEnv(&saved);
    if (document->window && IsWindow(document->window) && FDMdocumentOfWindow(document->window) == document)
      SendMessageA(document->window, WM_COMMAND, kForcedClose, 0);
    else
      UIOdestroy(document);
    kelexec::kelRestoreEnv(&saved);
  }
  gClosed.erase(handle);
  return true;
}

// A name's library document: its file as the forms engine finds it, else the name as given
// (whose open then fails).
bool fullPath(const char* name, char* out, std::size_t room) {
  char found[300] = {};
  const int kind = FMfindDocumentFile(desktopWindow(), DOCKIND_LIBRARY, name, found);
  const char* path = kind == kFMSavedModule || kind == kFMDeliveredModule ? found : name;
  const std::size_t n = std::strlen(path);
  if (n >= room) return false;
  std::memcpy(out, path, n + 1);
  return true;
}

int variables(std::uint32_t handle, kelLibraryValue** out, int room) {
  UIManager* document = documentOf(handle);
  const DsvtDocumentInfo* info = document ? DsvtDocumentOf(document) : nullptr;
  return info ? kelexec::kelModuleLibraryVariables(info->bound, info->environment, out, room) : 0;
}

bool openCompleted(std::uint32_t handle) {
  UIManager* document = documentOf(handle);
  return document && runStarted(document) && !gClosed.count(handle);
}

// The close event: the document's close method, once.
void closeEvent(std::uint32_t handle) {
  UIManager* document = documentOf(handle);
  if (!document || !gClosed.insert(handle).second) return;
  kelBasicEvent event;
  NewBasicEvent(&event);
  event.methodId = std::int32_t(kEvClose);
  event.target = handle;
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  FMdeliverEvent(document, kEvClose, &event);
  kelexec::kelRestoreEnv(&saved);
  kelEventDestruct(&event);
}

// A script's own library documents: made, or loaded by name, in design mode.
int create(std::uint32_t* out) {
  *out = 0;
  HWND desktop = desktopWindow();
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  UIManager* document = CreateDesignManager(desktop, nullptr, 0, DOCKIND_LIBRARY, DOCKIND_LIBRARY, nullptr, nullptr);
  const std::uint32_t handle = handleOf(document);
  if (FormMgr* f = FMrecord(document)) {
    f->run.runFlags |= kFDMLoadedByScript;
    // A desktop that only runs refuses the design and closes the document.
    DSGNopenDesign(desktop, document, nullptr);
  }
  kelexec::kelRestoreEnv(&saved);
  kelexec::YieldNow(desktop, 50);
  if (!documentOf(handle)) return kCannotOpen;
  *out = handle;
  return 0;
}

int load(const char* name, std::uint32_t* out) {
  *out = 0;
  HWND desktop = desktopWindow();
  UIManager* document = loadLibrary(desktop, kLoadDisplayDesign, name);
  const std::uint32_t handle = handleOf(document);
  kelexec::YieldNow(desktop, 50);
  if (!documentOf(handle)) return kCannotOpen;
  *out = handle;
  return 0;
}

// Saving and delivering need the document in design mode, as the Form methods do.
bool designing(UIManager* document) {
  const FormMgr* f = FMrecord(document);
  return f && (f->documentFlags & kFMDocDesign) && !runStarted(document);
}

bool save(std::uint32_t handle, const char* name) {
  UIManager* document = documentOf(handle);
  if (!document) return false;
  if (!designing(document)) {
    warn(kErrSaveInViewMode);
    return false;
  }
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  if (name) FMsetDocumentPath(document, name, name);
  const bool ok = SaveDesign(document, 1) != 0;
  kelexec::kelRestoreEnv(&saved);
  return ok;
}

int deliver(std::uint32_t handle) {
  UIManager* document = documentOf(handle);
  if (!document || !designing(document)) return kFMInternal;
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  const int rc = FMdeliverToDLL(desktopWindow(), document, nullptr);
  kelexec::kelRestoreEnv(&saved);
  return rc;
}

bool isDelivered(std::uint32_t handle) {
  UIManager* document = documentOf(handle);
  return document && (static_cast<FormDocument*>(static_cast<UIObject*>(document))->documentFlags & kFMDelivered);
}

bool fileName(std::uint32_t handle, char* out, std::size_t room) {
  UIManager* document = documentOf(handle);
  const char* name = document ? static_cast<FormDocument*>(static_cast<UIObject*>(document))->fileName : nullptr;
  if (!name || !*name || std::strlen(name) >= room) return false;
  std::memcpy(out, name, std::strlen(name) + 1);
  return true;
}

bool compileWithDebug(std::uint32_t handle) { return FMcompileWithDebug(documentOf(handle)); }
void setCompileWithDebug(std::uint32_t handle, bool on) {
  if (UIManager* document = documentOf(handle)) FMsetCompileWithDebug(document, on);
}

const kelLibraryHooks kHooks{open,        close,           fullPath, kelexec::kelLibraryListHead,
                             variables,   openCompleted,   closeEvent, create,
                             load,        save,            deliver,  isDelivered,
                             fileName,    compileWithDebug, setCompileWithDebug};
}  // namespace lrlibrarydocs

void layoutrt::registerLibraryDocuments(bool on) {
  if (on)
    kelSetLibraryHooks(&lrlibrarydocs::kHooks);
  else if (kelGetLibraryHooks() == &lrlibrarydocs::kHooks)
    kelSetLibraryHooks(nullptr);
}
