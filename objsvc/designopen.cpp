// Opening documents from the desktop: the object menus of form, report and script files, the
// commands on a file, a document reopened by name, and the run-mode open into a desktop child
// window (the design window's least form: a plain container whose work area is the document's
// window).
#include <cctype>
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
constexpr char kContainerClass[] = "VR-DesignRun";
constexpr int kWorkArea = 1;
constexpr UINT kViewData = 7802, kViewWith = 7804, kRunReport = 7803, kRunWith = 7805;
constexpr UINT kOpenMenu = 7850;
constexpr UINT kCloseAllQuery = WM_CLOSEALL, kRefusesClose = 7102;
// The desktop's menu commands for its active document (whether the document takes one, and the
// command itself), and the record commands among them.
constexpr UINT kMenuEvent = WM_MENUEVENT, kWantMenuEvent = WM_WANTMENUEVENT, kFirstRecord = 7420, kLastRecord = 7425;
// What the desktop sends the document's window with a command it leaves to the document.
constexpr UINT kDocumentCommand = WM_DESKMENUCOMMAND;
// The commands that switch the document between running and its design.
constexpr UINT kSwitchMode = 7400, kViewDataCommand = 7410, kDesignCommand = 7520;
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

// The desktop's commands that a report's preview takes too: File|Print, its page moves, the
// maximised preview's toggle and publishing to a file (RTF, the converted kinds, text); a running
// form publishes itself as HTML and RTF.
constexpr UINT kPrintCommand = DESKCMD_FILE_PRINT, kFirstPageCommand = 7451, kPreviousPageCommand = 7454,
               kMaximisePreview = 30646;
constexpr UINT kPublishCommands[] = {30643, 30644, 30645, 30647, 30648, 30649, 30618, 7105, DESKCMD_FILE_PUBLISH_HTML};
bool forwardedCommand(UINT id) {
  for (UINT publish : kPublishCommands)
    if (id == publish) return true;
  return id == kPrintCommand || id == kMaximisePreview || (id >= kFirstPageCommand && id <= kPreviousPageCommand);
}

LRESULT CALLBACK containerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (HWND work = GetDlgItem(window, kWorkArea)) MoveWindow(work, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      break;
    case WM_SETFOCUS:
      if (HWND work = GetDlgItem(window, kWorkArea)) SetFocus(work);
      return 0;

    case WM_DESTROY:
      // The document goes with its container.
      if (HWND work = GetDlgItem(window, kWorkArea)) SendMessageA(work, WM_COMMAND, 7522, 0);
      break;
    case WM_PARENTNOTIFY:
      // The container lives as long as its work area.
      if (LOWORD(wParam) == WM_DESTROY && HIWORD(wParam) == kWorkArea) PostMessageA(window, WM_CLOSE, 0, 0);
      break;
    case kDocumentCommand:
      // A command the desktop hands back to the document (publishing, saving, the form's own
      // commands): the document carries it out.
      if (HWND work = GetDlgItem(window, kWorkArea)) return SendMessageA(work, message, wParam, lParam);
      return 0;
    case kWantMenuEvent:
    case kMenuEvent:
      // The desktop's record commands (its record buttons, the mouse wheel) move the records of
      // the document shown, and its Design command turns the document to its design; the
      // desktop's other commands are the desktop's first, and those it does not carry out come
      // back as document commands.
      if ((LOWORD(wParam) >= kFirstRecord && LOWORD(wParam) <= kLastRecord) || LOWORD(wParam) == kSwitchMode ||
          LOWORD(wParam) == kViewDataCommand || LOWORD(wParam) == kDesignCommand || forwardedCommand(LOWORD(wParam)))
        if (HWND work = GetDlgItem(window, kWorkArea)) return SendMessageA(work, message, wParam, lParam);
      return 0;
    case WM_QUERYENDSESSION:
    case kCloseAllQuery:
      // The desktop may close only when the document agrees to close.
      // Not built: the save query of a modified document (the design window's).
      if (HWND work = GetDlgItem(window, kWorkArea))
        if (SendMessageA(work, WM_COMMAND, kRefusesClose, 0)) return 0;
      return 1;
    default: break;
  }
  return DefMDIChildProcA(window, message, wParam, lParam);
}

bool registerContainer() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSA wc{};
  wc.lpfnWndProc = containerProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = kContainerClass;
  registered = RegisterClassA(&wc) != 0;
  return registered;
}

HWND mdiClientOf(HWND desktop) {
  return desktop ? reinterpret_cast<HWND>(SendMessageA(desktop, WM_GETMDICLIENT, 0, 0)) : nullptr;
}

// The document of a file, in an error bracket of its own: what the reader found wrong with the
// file is shown when it opens nothing.
UIManager* createDocument(HWND desktop, const char* file, int kind) {
  const ObjFormsEngine* engine = objsvc::formsEngine();
  if (!engine || !engine->createDocument) return nullptr;
  APInfo* app = HWNDtoAPInfo(desktop);
  if (app) OpenErrorStack(app);
  UIManager* document = engine->createDocument(desktop, file, kind);
  if (app) CloseErrorStack(app);
  return document;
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

// The document's window in run mode (a print-only report's: its report window) in a container
// that is a child of the desktop's document area.
HWND openWindow(HWND desktop, UIManager* document) {
  const ObjFormsEngine* engine = objsvc::formsEngine();
  if (!document || !engine || !engine->openRunWindow) return nullptr;
  HWND client = mdiClientOf(desktop);
  if (!client || !registerContainer()) {
    UIOdestroy(document);
    return nullptr;
  }
  // Not built: the design window (its record, rulers, tools, title and saved state); the
  // document runs in a plain child window of the desktop.
  MDICREATESTRUCTA create{};
  create.szClass = kContainerClass;
  create.szTitle = "";
  create.x = create.y = create.cx = create.cy = CW_USEDEFAULT;
  create.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  HWND container = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
  if (!container) {
    UIOdestroy(document);
    return nullptr;
  }
  HWND work = engine->openRunWindow(container, document);
  if (!work) {
    SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(container), 0);
    return nullptr;
  }
  // The container is still hidden here: the run window's own style says whether it shows.
  if (IsWindow(work) && (GetWindowLongA(work, GWL_STYLE) & WS_VISIBLE)) {
    ShowWindow(container, SW_SHOW);
    RECT r{};
    GetClientRect(container, &r);
    MoveWindow(work, 0, 0, r.right, r.bottom, TRUE);
    // Shown after its creation, the container is made the active child here, which gives the
    // document's window the keyboard focus.
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(container), 0);
  }
  return container;
}
}  // namespace

HWND DSGNopenRun(HWND desktop, UIManager* document, const void*) {
  const ObjFormsEngine* engine = objsvc::formsEngine();
  if (!document || !engine || !engine->openRunWindow) return nullptr;
  // A print-only report is printed at once, without a window.
  if (printOnly(engine, document)) {
    if (engine->printOnly) engine->printOnly(document, desktop);
    return nullptr;
  }
  if (engine->isDialog && engine->isDialog(document)) return engine->openAsDialog ? engine->openAsDialog(document) : nullptr;
  // Not built: the desktop's menu flags of 7410 and 7394 (the design windows' menu-flag store).
  return openWindow(desktop, document);
}

HWND DSGNopenView(HWND desktop, UIManager* document, const void* placement) {
  // A print-only report is shown in its report window, its run previewed there.
  if (printOnly(objsvc::formsEngine(), document)) return openWindow(desktop, document);
  return DSGNopenRun(desktop, document, placement);
}

LRESULT objsvc::designObjectMenu(const char* file) {
  const int kind = DesignKindOfFile(file);
  const unsigned id = kind == DOCKIND_FORM ? 7800 : kind == DOCKIND_REPORT ? 7820 : kind == DOCKIND_SCRIPT ? 7830 : 0;
  if (!id) return 0;
  HMENU loaded = LoadMenuA(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(id));
  if (!loaded) return 0;
  // The popup of the resource, without the design entry 7801.
  HMENU popup = GetSubMenu(loaded, 0);
  if (popup) RemoveMenu(loaded, 0, MF_BYPOSITION);
  DestroyMenu(loaded);
  if (popup) RemoveMenu(popup, 7801, MF_BYCOMMAND);
  return reinterpret_cast<LRESULT>(popup);
}

LRESULT objsvc::designFileCommand(HWND desktop, std::uint32_t command, const char* file) {
  const int kind = DesignKindOfFile(file);
  if (!kind) return 0;
  if (command == kViewWith || command == kRunWith) {
    // Not built: choosing the table to open the document with (the file-selection dialog).
    return 0;
  }
  if (command != kViewData && command != kRunReport) return 0;
  UIManager* document = createDocument(desktop, file, kind);
  if (!document) return 0;
  HWND opened = command == kRunReport ? DSGNopenView(desktop, document, nullptr) : DSGNopenRun(desktop, document, nullptr);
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
  // A print-only report saved as run is shown in its report window, when saved so, rather than
  // printed.
  HWND opened = nullptr;
  if ((record->openMode & 0x1) && !printOnly(objsvc::formsEngine(), document))
    opened = DSGNopenRun(desktop, document, nullptr);
  else if (record->openMode & 0x8)
    opened = DSGNopenView(desktop, document, nullptr);
  else
    UIOdestroy(document);
  return reinterpret_cast<LRESULT>(opened);
}

LRESULT objsvc::designOpenMenu() {
  HMENU loaded = LoadMenuA(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(kOpenMenu));
  if (!loaded) return 0;
  HMENU popup = GetSubMenu(loaded, 0);
  if (popup) RemoveMenu(loaded, 0, MF_BYPOSITION);
  DestroyMenu(loaded);
  return reinterpret_cast<LRESULT>(popup);
}

LRESULT objsvc::designOpenCommand(HWND desktop, std::uint32_t command, const char* extension) {
  int kind = extension ? DesignKindFromExtension(extension) : int(command) - int(kOpenMenu);
  if (kind != DOCKIND_FORM && kind != DOCKIND_REPORT && kind != DOCKIND_SCRIPT && kind != DOCKIND_LIBRARY) return 0;
  char file[FS_NAME_MAX] = {}, table[FS_NAME_MAX] = {};
  const int way = fcOpenDocumentDialog(desktop, file, table, &kind);
  if (way == 0 || !file[0]) return 0;
  // Not built: the table chosen with "Change Table" (the engine's document creation takes no
  // table yet).
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  setAsReport(kind == DOCKIND_REPORT);
  const int fileKind = DesignKindOfFile(file);
  UIManager* document = createDocument(desktop, file, fileKind ? fileKind : kind);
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
