// Opening documents from the desktop: the object menus of form, report and script files, the
// commands on a file, a document reopened by name, and the run-mode open into the document's
// design window.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/fsselect.h"
#include "coresvc/startup.h"
#include "internal.h"
#include "deskproto/messages.h"
#include "deskproto/commands.h"
#include "deskproto/documents.h"

namespace {
constexpr UINT kViewData = 7802, kViewWith = 7804, kRunReport = 7803, kRunWith = 7805;
constexpr UINT kOpenMenu = 7850;
// The open modes of a design window: running, and a print-only report's view.
constexpr int kModeRun = 1, kModeView = 8;
// The window placement handed to the open operations: style, left, top, width, height; a
// reopened document's window is a visible child of the document area.
struct Placement {
  std::int32_t style, left, top, width, height;
};
constexpr std::int32_t kReopenStyle = 0x50302000, kUseDefault = std::int32_t(0x80000000u);
// The ways of opening that the open-document dialog answers.
constexpr int kWayView = 1, kWayDesign = 2, kWayPrint = 3;

// The extension lists of the kinds, in the order of testing.
struct KindList {
  unsigned textId;
  int kind;
};
constexpr KindList kKindLists[] = {
    {7031, DOCKIND_FORM}, {7032, DOCKIND_REPORT}, {7034, DOCKIND_SCRIPT}, {7035, DOCKIND_LIBRARY}};

bool equalNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The document of a file (on the table chosen for it, when one is), in an error bracket of its
// own: what the reader found wrong with the file or the table is shown when it opens nothing.
// A document of one kind may be asked for as another (a form as a report).
UIManager* createDocument(HWND desktop, const char* file, int kind, const char* table = nullptr, int wantedKind = 0) {
  const ObjFormsEngine* engine = objsvc::formsEngine();
  if (!engine || !engine->createDocument) return nullptr;
  APInfo* app = HWNDtoAPInfo(desktop);
  if (app) OpenErrorStack(app);
  UIManager* document =
      engine->createDocument(desktop, file, kind, wantedKind ? wantedKind : kind, table && *table ? table : nullptr);
  if (app) CloseErrorStack(app);
  return document;
}

// A new form or report of the name for design, over the table chosen for it when one is: null,
// with `exists` set, when the name's file is there to be opened instead.
UIManager* newDocument(HWND desktop, const char* file, int kind, const char* table, bool& exists) {
  exists = true;
  const ObjFormsEngine* engine = objsvc::formsEngine();
  if (!engine || !engine->newDocument || (kind != DOCKIND_FORM && kind != DOCKIND_REPORT)) return nullptr;
  APInfo* app = HWNDtoAPInfo(desktop);
  if (app) OpenErrorStack(app);
  int there = 0;
  UIManager* document = engine->newDocument(desktop, file, kind, table && *table ? table : nullptr, &there);
  if (app) CloseErrorStack(app);
  exists = there != 0;
  return document;
}

// The table (or query) a document is to be opened with, chosen in the file-selection dialog:
// false when the choice is cancelled.
bool chooseTable(HWND desktop, char* table) {
  table[0] = 0;
  FSINFO* fs = FScreateFSinfo(desktop, FSF_DATABASES, 2, 0, 0);
  if (!fs) return false;
  fs->types[0] = 1;
  fs->types[1] = 2;
  fs->curKind = 1;
  fs->fileName[0] = 0;
  const bool chosen = FSfileSelect(desktop, fs) && fs->fileName[0];
  if (chosen) std::snprintf(table, FS_NAME_MAX, "%s", fs->fileName);
  FSdestroyFSinfo(fs);
  return chosen;
}

// The document in design mode in the forms engine's design window (the document is gone when
// none opens).
HWND openDesign(HWND desktop, UIManager* document) {
  const ObjFormsEngine* engine = objsvc::formsEngine();
  if (!engine || !engine->openDesign) {
    UIOdestroy(document);
    return nullptr;
  }
  return engine->openDesign(desktop, document, nullptr);
}
}  // namespace

int DesignKindFromExtension(const char* extension) {
  if (!extension || !*extension) return 0;
  const std::string wanted = extension[0] == '.' ? extension + 1 : extension;
  for (const KindList& k : kKindLists) {
    char list[128] = {};
    objsvc::loadString(k.textId, list, sizeof list);
    std::string rest = list;
    for (std::size_t at = 0; at < rest.size();) {
      const std::size_t end = rest.find(' ', at);
      const std::string one = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (!one.empty() && equalNoCase(one, wanted)) return k.kind;
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  return 0;
}

int DesignKindOfFile(const char* fileName) {
  if (!fileName) return 0;
  const char* dot = std::strrchr(fileName, '.');
  const char* slash = std::strpbrk(fileName, "\\/") ? std::strrchr(fileName, '/') : nullptr;
  if (const char* back = std::strrchr(fileName, '\\'); back && (!slash || back > slash)) slash = back;
  if (!dot || (slash && dot < slash)) return 0;
  return DesignKindFromExtension(dot + 1);
}

namespace {
bool printOnly(const ObjFormsEngine* engine, UIManager* document) {
  return engine && engine->isPrintOnly && engine->isPrintOnly(document);
}

// The document in its design window, in run mode or as a print-only report's view (the document
// is gone when none opens).
HWND openWindow(HWND desktop, UIManager* document, int mode, const void* placement) {
  const ObjFormsEngine* engine = objsvc::formsEngine();
  if (!document) return nullptr;
  if (!engine || !engine->openWindow) {
    UIOdestroy(document);
    return nullptr;
  }
  return engine->openWindow(desktop, document, mode, placement);
}
}  // namespace

HWND DSGNopenRun(HWND desktop, UIManager* document, const void* placement) {
  // A print-only report is printed at once, without a window.
  if (printOnly(objsvc::formsEngine(), document)) {
    if (const ObjFormsEngine* engine = objsvc::formsEngine(); engine->printOnly) engine->printOnly(document, desktop);
    return nullptr;
  }
  // The design window in run mode (a dialog form: its dialog) marks the desktop's run commands.
  return openWindow(desktop, document, kModeRun, placement);
}

HWND DSGNopenView(HWND desktop, UIManager* document, const void* placement) {
  // A print-only report is shown in its report window, its run previewed there.
  if (printOnly(objsvc::formsEngine(), document)) return openWindow(desktop, document, kModeView, placement);
  return DSGNopenRun(desktop, document, placement);
}

LRESULT objsvc::designObjectMenu(const char* file) {
  const int kind = DesignKindOfFile(file);
  const unsigned id = kind == DOCKIND_FORM ? 7800 : kind == DOCKIND_REPORT ? 7820 : kind == DOCKIND_SCRIPT ? 7830 : 0;
  if (!id) return 0;
  // The popup of the resource, without the design entry 7801.
  HMENU popup = coresvc::ResourcePopupMenu(id);
  if (popup) RemoveMenu(popup, 7801, MF_BYCOMMAND);
  return reinterpret_cast<LRESULT>(popup);
}

LRESULT objsvc::designFileCommand(HWND desktop, std::uint32_t command, const char* file) {
  const int kind = DesignKindOfFile(file);
  if (!kind) return 0;
  if (command != kViewData && command != kRunReport && command != kViewWith && command != kRunWith) return 0;
  // The "With" commands first ask for the table the document shows instead of its own.
  char table[FS_NAME_MAX] = {};
  if ((command == kViewWith || command == kRunWith) && !chooseTable(desktop, table)) return 0;
  UIManager* document = createDocument(desktop, file, kind, table);
  if (!document) return 0;
  const bool view = command == kRunReport || command == kRunWith;
  HWND opened = view ? DSGNopenView(desktop, document, nullptr) : DSGNopenRun(desktop, document, nullptr);
  return reinterpret_cast<LRESULT>(opened);
}

LRESULT objsvc::designOpenByName(HWND desktop, const void* saved) {
  // The saved-document record: name, module path, six placement words, the open mode.
  struct Saved {
    const char* name;
    const char* modulePath;
    std::int32_t placement[6];
    std::int32_t openMode;
  };
  const auto* record = static_cast<const Saved*>(saved);
  if (!record || !record->name || !*record->name) return 0;
  if (!(record->openMode & 0x1) && !(record->openMode & 0x8)) return 0;
  int kind = DesignKindOfFile(record->name);
  if (!kind) kind = DOCKIND_FORM;
  UIManager* document = createDocument(desktop, record->name, kind);
  if (!document) return 0;
  // The window comes back where it was; a record without a size leaves the placement to the
  // desktop's document area.
  const std::int32_t* was = record->placement;
  const bool sized = was[2] > 0 && was[3] > 0;
  const Placement at{kReopenStyle, sized ? was[0] : kUseDefault, sized ? was[1] : kUseDefault,
                     sized ? was[2] : kUseDefault, sized ? was[3] : kUseDefault};
  // A print-only report saved as run is shown in its report window, when saved so, rather than
  // printed.
  HWND opened = nullptr;
  if ((record->openMode & 0x1) && !printOnly(objsvc::formsEngine(), document))
    opened = DSGNopenRun(desktop, document, &at);
  else if (record->openMode & 0x8)
    opened = DSGNopenView(desktop, document, &at);
  else
    UIOdestroy(document);
  return reinterpret_cast<LRESULT>(opened);
}

LRESULT objsvc::designOpenMenu() {
  return reinterpret_cast<LRESULT>(coresvc::ResourcePopupMenu(kOpenMenu));
}

LRESULT objsvc::designOpenCommand(HWND desktop, std::uint32_t command, const char* extension) {
  int kind = extension ? DesignKindFromExtension(extension) : int(command) - int(kOpenMenu);
  if (kind != DOCKIND_FORM && kind != DOCKIND_REPORT && kind != DOCKIND_SCRIPT && kind != DOCKIND_LIBRARY) return 0;
  char file[FS_NAME_MAX] = {}, table[FS_NAME_MAX] = {};
  const int way = fcOpenDocumentDialog(desktop, file, table, &kind);
  if (way == 0 || !file[0]) return 0;
  const int fileKind = DesignKindOfFile(file);
  if (way == kWayDesign && (fileKind ? fileKind : kind) == DOCKIND_SCRIPT) {
    // This edition has no script editor: the way opens nothing, and says so.
    MessageBoxA(desktop, "This edition runs scripts but cannot edit them. Choose \"Run the script\" to run it.",
                "Edit Script", MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // A name that no document file has yet, for design: a new document of the kind asked for,
  // saved under the name.
  bool exists = true;
  UIManager* document = nullptr;
  if (way == kWayDesign) document = newDocument(desktop, file, fileKind ? fileKind : kind, table, exists);
  // The file as the kind the dialog asked for ("Open as a report" of a form gives a report); the
  // forms engine asks whether it is wanted as a report while it reads it.
  setAsReport(kind == DOCKIND_REPORT);
  if (exists) document = createDocument(desktop, file, fileKind ? fileKind : kind, table, kind);
  setAsReport(0);
  HWND opened = nullptr;
  if (document) {
    // A print-only report is viewed in its report window and printed without one.
    if (way == kWayDesign)
      opened = openDesign(desktop, document);
    else if (way == kWayView && printOnly(objsvc::formsEngine(), document))
      opened = DSGNopenView(desktop, document, nullptr);
    else if (way == kWayView || way == kWayPrint)
      opened = DSGNopenRun(desktop, document, nullptr);
  }
  SetCursor(previous);
  return opened ? 1 : 0;
}

LRESULT objsvc::designClaimsKind(const void* request) {
  if (!request) return 0;
  std::uint16_t kind = 0;
  const char* extension = nullptr;
  std::memcpy(&kind, request, sizeof kind);
  std::memcpy(&extension, static_cast<const char*>(request) + sizeof kind, sizeof extension);
  return kind == 1 && DesignKindFromExtension(extension) ? 1 : 0;
}
