// The forms engine's entry: the document window class, the clipboard formats, the error-message
// callback, the start and stop that the design-object runtime's module hands on, and what the
// runtime asks of the engine's documents.
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/startup.h"
#include "internal.h"
#include "designwindowcalls.h"
#include "displaycalls.h"
#include "shapecalls.h"
#include "reportcalls.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "layoutrt/status.h"

namespace layoutrt {
namespace lrmodule {
constexpr const char* kFormClass = "RT-FormMgr32";
const char* const kFormatNames[5] = {"Kaldorn Rich Text", "Kaldorn Form Object", "Rich Text Format", "Link Source",
                                     "Embed Source"};
UINT gFormats[5] = {};
bool gClassRegistered = false;  // once per process

// Codes of categories 132, 133 and 154 show their texts from three runs of the string table.
LONG WINAPI errorCallback(ErrorCallbackInfo* info) {
  if (!info) return kFMInternal;
  const DWORD code = info->code;
  LONG id = 0;
  if (code >= 33792 && code <= 33901)
    id = LONG(code) - 5092;
  else if (code >= 34049 && code <= 34081)
    id = LONG(code) - 5147;
  else if (code >= 39425 && code <= 39430)
    id = LONG(code) - 10224;
  else
    return kFMInternal;
  info->composed = 0;
  info->textModule = LONG(LONG_PTR(coresvc::ResourceLibrary()));
  info->stringId = id;
  info->text = nullptr;
  return 0;
}

struct StartHooks {
  static int start(HINSTANCE instance, APInfo* app, int earlier) {
    const int rc = FMinitInstance(instance, app, earlier);
    if (!rc) return rc;
    registerLibraryDocuments(true);
    registerDesignHandlers(app);
    return rc;
  }
  static void stop(APInfo* app) {
    registerLibraryDocuments(false);
    FMshapeCallsOf().expertsFini(app);
    FMreleaseStyleSheets(app);
    resetRegistration();
  }
};
// Opening documents from the desktop: objsvc reads and opens them through these.
struct OpenHooks {
  static UIManager* create(HWND desktop, const char* path, int kind, int wantedKind, const char* table) {
    UIManager* document = CreateDesignManager(desktop, path, 0, kind, wantedKind, nullptr, nullptr);
    if (document && table && *table && FMuseDataModelTable(document, table) != 0) {
      UIOdestroy(document);
      return nullptr;
    }
    return document;
  }
  // Run mode and a report's view open in the document's design window; the document belongs to
  // the desktop it is opened in.
  static HWND window(HWND desktop, UIManager* document, int mode, const void* placement) {
    if (FMrecord(document) && desktop) static_cast<FormDocument*>(static_cast<UIObject*>(document))->owner = desktop;
    return FMdesignWindowCallsOf().openWindow(desktop, document, mode, static_cast<const FMplacement*>(placement));
  }
  // A new form or report in design under a name no document file has yet.
  static UIManager* newNamed(HWND desktop, const char* name, int kind, const char* table, int* exists) {
    return FMdesignWindowCallsOf().newNamedDocument(desktop, name, kind, table, exists);
  }
  static HWND design(HWND desktop, UIManager* document, const void* placement) {
    return FMdisplayCallsOf().openDesign(desktop, document, static_cast<const FMplacement*>(placement));
  }
  static HWND expert(HWND desktop, const char* file, int type) {
    HWND window = nullptr;
    FMrunExpertDocument(desktop, file, type, &window);
    return window;
  }
};
// What the scripts of a document reach through the runtime: its events and its session.
struct ScriptHooks {
  // The runtime delivers a script's run-time failure as the error event; its form is busy
  // meanwhile (its crosstabs put their refreshes off, a close asked for waits), and a close
  // asked for then follows once it is not.
  static void deliver(UIObject* target, std::uint32_t method, void* event) {
    UIManager* document = FMrecord(target) ? static_cast<UIManager*>(target) : target ? UIOmanager(target) : nullptr;
    FormMgr* f = FMrecord(document);
    const std::uint32_t handle = document ? UIOhandle(document) : 0;
    const std::uint32_t held = f ? f->run.modeFlags & kFDMBusy : 0;
    if (f && method == kEvError) f->run.modeFlags |= kFDMBusy;
    FMdeliverEvent(target, method, static_cast<kelBasicEvent*>(event));
    if (!f || method != kEvError || UIOfromHandle(handle) != document) return;
    f->run.modeFlags = (f->run.modeFlags & ~kFDMBusy) | held;
    if (!held) FMrunCalls().checkClose(document);
  }
  static void* session(UIManager* document) {
    return FMrecord(document) ? static_cast<FormDocument*>(static_cast<UIObject*>(document))->session : nullptr;
  }
  // What the words active, LastMouseClicked and LastMouseRightClicked name in a running form.
  static UIObject* runObject(UIManager* document, int which) {
    FormMgr* f = FMrecord(document);
    if (!f) return nullptr;
    return which == 0 ? f->activeObject : which == 1 ? f->run.mouseDownObject : f->run.rightDownObject;
  }
  // Whether an object is an OLE control, for the compiler's view of the document's objects.
  static int isOleControl(UIObject* object) { return object ? FMshapeCallsOf().isOleControl(object) : 0; }
};
// A report opened only to print, through the report run.
struct ReportHooks {
  static int isPrintOnly(UIManager* document) { return FMreportCallsOf().isPrintOnly(document); }
  static int iconPrint(UIManager* document, HWND owner) { return FMreportCallsOf().iconPrint(document, owner); }
};
const ObjFormsEngine kEngine{StartHooks::start,      StartHooks::stop,       OpenHooks::create,
                             OpenHooks::window,      ScriptHooks::deliver,   ScriptHooks::session,
                             OpenHooks::design,      OpenHooks::expert,      ReportHooks::isPrintOnly,
                             ReportHooks::iconPrint, ScriptHooks::runObject, OpenHooks::newNamed,
                             ScriptHooks::isOleControl};
// The engine makes itself known to the design-object runtime when it is loaded.
[[gnu::constructor]] void announce() { ObjSetFormsEngine(&kEngine); }
[[gnu::destructor]] void withdraw() { ObjSetFormsEngine(nullptr); }
}  // namespace lrmodule

UIManager* FMrunExpertDocument(HWND desktop, const char* file, int type, HWND* window) {
  if (window) *window = nullptr;
  UIManager* document = FMdisplayCallsOf().loadDisplay(desktop, 1, file, type, nullptr, nullptr, nullptr, 0);
  if (!document) return nullptr;
  if (window) *window = document->window;
  const std::uint32_t handle = UIOhandle(document);
  if (type == 4) {
    FMrunCalls().runScript(document);
    if (UIOfromHandle(handle) && document->window) KelDestroyDisplay(document->window, 0);
  } else {
    const FormMgr* f = FMrecord(document);
    if (f && (f->windowState & kFMWinPopup) && (f->windowStyle & 0x2) && !(f->windowState & kFMWinDestroying))
      FMrunCalls().modalDialogWait(document, 0);
  }
  return UIOfromHandle(handle) ? document : nullptr;
}

int loadText(unsigned id, char* buffer, int size) {
  if (size <= 0) return 0;
  buffer[0] = 0;
  const int n = LoadStringA(coresvc::ResourceLibrary(), id, buffer, size);
  return n > 0 ? n : 0;
}

std::string loadedText(int id, int max) {
  char t[256] = {};
  loadText(unsigned(id), t, max + 1 < int(sizeof t) ? max + 1 : int(sizeof t));
  return t;
}

int compareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int x = (*a >= 'a' && *a <= 'z') ? *a - 32 : *a;
    const int y = (*b >= 'a' && *b <= 'z') ? *b - 32 : *b;
    if (x != y || !x) return x - y;
  }
}
}  // namespace layoutrt

using namespace layoutrt;

LRESULT CALLBACK FormWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcA(window, message, wParam, lParam);
}

int FMinitInstance(HINSTANCE instance, APInfo* app, int earlierStarts) {
  if (earlierStarts == 0 && !lrmodule::gClassRegistered) {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FormWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = FORM_WINDOW_EXTRA;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(7000));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = lrmodule::kFormClass;
    if (!RegisterClassA(&wc)) return 0;
    for (int i = 0; i < 5; ++i) lrmodule::gFormats[i] = RegisterClipboardFormatA(lrmodule::kFormatNames[i]);
    lrmodule::gClassRegistered = true;
    FMdesignWindowCallsOf().registerWindowClasses();
  }
  if (app) {
    RegisterErrorCallback(app, 132, lrmodule::errorCallback);
    RegisterErrorCallback(app, 133, lrmodule::errorCallback);
    RegisterErrorCallback(app, 154, lrmodule::errorCallback);
  }
  return 1;
}

UINT FMhNF() { return lrmodule::gFormats[1]; }
UINT FMclipboardFormat(int index) { return index >= 0 && index < 5 ? lrmodule::gFormats[index] : 0; }
