// The module entry of the design-object runtime (a desktop module) and the hook tables it
// registers with the executor, the compiler and the event classes of the script run time.
#include <cstdio>
#include <string>

#include "internal.h"
#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "kelcomp/kelcomp.h"
#include "kelexec/module.h"
#include "kelrun/ui/display.h"
#include "kelrun/ui/events.h"
#include "win32/module.h"
#include "deskproto/modules.h"

namespace objsvc {
namespace {
// The desktop's module protocol: the codes of the entry routine and the answer to code 0.
int gStarts = 0;
const ObjFormsEngine* gEngine = nullptr;
constexpr std::uint32_t kErrorEventMethod = 28;

std::uint32_t managerOf(std::uint32_t h) { return UIOhandle(UIOmanager(UIOfromHandle(h))); }
std::uint32_t containerOf(std::uint32_t h) {
  UIObject* o = UIOfromHandle(h);
  return o ? UIOhandle(o->container) : 0;
}
std::uint32_t objectFlags(std::uint32_t h) {
  UIObject* o = UIOfromHandle(h);
  return o ? o->objectFlags : kUIOManager;
}
int classType(std::uint32_t h) {
  UIObject* o = UIOfromHandle(h);
  return o ? int(o->cls->key) : 0;
}
const char* objectName(std::uint32_t h) {
  static char name[32];
  UIObject* o = UIOfromHandle(h);
  if (!o) return nullptr;
  UIOgetName(o, name);
  return name;
}
const kelexec::kelCompiledMethod* methodOf(std::uint32_t h, int id) {
  UIObject* o = UIOfromHandle(h);
  if (!o || !o->methods || id < 0) return nullptr;
  DVtrio* e = o->methods->find(std::uint32_t(id));
  return e && e->entry.kind == kHandlerScript ? &e->entry.method : nullptr;
}
// A method by its mangled name: a document answers for the methods that the module bound to it
// lets other modules call (a library document for its methods); else the custom method of that
// name of the object, or of its nearest container, by the name's id in the document's catalog.
const kelexec::kelCompiledMethod* methodByName(std::uint32_t object, const char* mangled, std::size_t length) {
  UIObject* o = UIOfromHandle(object);
  if (!o || !mangled) return nullptr;
  const DsvtDocumentInfo* d = (o->objectFlags & kUIOManager) ? DsvtDocumentOf(o) : nullptr;
  if (const kelexec::kelCompiledMethod* m = d && d->bound ? d->bound->exportedMethod(mangled, length) : nullptr)
    return m;
  std::size_t n = 0;
  while (n < length && static_cast<unsigned char>(mangled[n]) > 32) ++n;
  if (n == 0 || n >= length) return nullptr;  // a whole mangled name has its argument count
  const std::string name(mangled, n);
  const DsvtCatalog* catalog = DsvtCatalogOf(o);
  const std::uint32_t id = catalog ? catalog->methodIdOf(name.c_str()) : kDsvtNone;
  if (id <= 32 || (id & 0x8000) || id == kDsvtNone) return nullptr;
  for (UIObject* x = o; x; x = x->container)
    if (const kelexec::kelCompiledMethod* m = methodOf(UIOhandle(x), int(id))) return m;
  return nullptr;
}
const char* methodName(std::uint32_t document, int id) {
  DsvtCatalog* c = DsvtCatalogOf(UIOfromHandle(document));
  const char* name = c ? c->nameForMethodId(std::uint32_t(id)) : nullptr;
  return name && *name ? name : nullptr;
}

// A document's script environment: the one its bound module's data lives in.
kelEnvironment* environmentOf(std::uint32_t document) {
  UIObject* o = UIOfromHandle(document);
  DsvtDocumentInfo* d = o ? DsvtDocumentOf(o) : nullptr;
  return d ? d->environment : nullptr;
}
void setEnvironment(std::uint32_t document, kelEnvironment* env) {
  UIObject* o = UIOfromHandle(document);
  if (DsvtDocumentInfo* d = o ? DsvtDocumentOf(o) : nullptr) d->environment = env;
}
// The flag word of a document's script design-information record (word 0: bit 0 the record
// is made, 0x02 script stops deferred, 0x04 debugger stops allowed), which the executor reads.
std::uint32_t* designInfoFlags(std::uint32_t document) {
  UIObject* o = UIOfromHandle(document);
  DsvtDocumentInfo* d = o ? DsvtDocumentOf(o) : nullptr;
  return d && d->designInfo ? &d->designInfo->flags : nullptr;
}

// A document's application record: the program's own, whose error stack the scripts of every
// document report on (errorCode, errorMessage and the warnings of failed methods).
APInfo* appOf(std::uint32_t document) { return UIOfromHandle(document) ? AppGetInfo() : nullptr; }
// Its database session, which the forms engine keeps.
void* sessionOf(std::uint32_t document) {
  UIManager* m = UIOmanager(UIOfromHandle(document));
  return m && gEngine && gEngine->sessionOf ? gEngine->sessionOf(m) : nullptr;
}
// Its window: the run window once it has one, else the desktop it was made on.
HWND windowOf(std::uint32_t document) {
  UIManager* m = UIOmanager(UIOfromHandle(document));
  return m ? m->window : nullptr;
}
// The error event of a failure that reached the outermost protected call: a basic event for
// the error method, delivered by the forms engine as its documents deliver their events
// (without the engine the object's own method has it).
void deliverErrorEvent(std::uint32_t target, int reason, int code) {
  UIObject* o = UIOfromHandle(target);
  if (!o) return;
  kelBasicEvent event;
  NewBasicEvent(&event);
  event.methodId = std::int32_t(kErrorEventMethod);
  event.target = target;
  event.reason = reason;
  event.errorCode = code;
  if (gEngine && gEngine->deliverEvent)
    gEngine->deliverEvent(o, kErrorEventMethod, &event);
  else
    dsvtCallMethod(o, kErrorEventMethod, &event);
  kelEventDestruct(&event);
}

// Object timers: delivery is switched for the process; a document's timers are released.
int timerEnable(HWND window, int on) { return UIOtimerEnable(window, on); }
void timerRelease(std::uint32_t document) {
  if (UIManager* m = UIOmanager(UIOfromHandle(document))) UIOtimerRelease(m);
}

// The object half of the form services, the documents' environments, application record and
// session, window, error events and object timers; the rest of the document half is the forms engine's.
// Not built: the forms engine's documents' mode, flag and menu words and their callbacks.
const kelexec::kelFormServices kServices = [] {
  kelexec::kelFormServices s{};
  s.managerOf = managerOf;
  s.containerOf = containerOf;
  s.objectFlags = objectFlags;
  s.classType = classType;
  s.objectName = objectName;
  s.methodOf = methodOf;
  s.methodByName = methodByName;
  s.designate = kelDesignatedObject;
  s.methodName = methodName;
  s.environmentOf = environmentOf;
  s.setEnvironment = setEnvironment;
  s.designInfoFlags = designInfoFlags;
  s.appOf = appOf;
  s.sessionOf = sessionOf;
  s.windowOf = windowOf;
  s.deliverErrorEvent = deliverErrorEvent;
  s.timerEnable = timerEnable;
  s.timerRelease = timerRelease;
  s.describeCode = dsvtDescribeCode;
  return s;
}();

std::uint32_t findName(std::uint32_t container, const char* name, int deep) {
  return UIOhandle(UICfindName(UIOfromHandle(container), name, deep, 0));
}
std::uint32_t findNameAbsolute(std::uint32_t document, const char* name) {
  return UIOhandle(UICfindNameAbsolute(UIOfromHandle(document), name));
}
// The document's active object and last clicked objects, which the forms engine keeps.
std::uint32_t runObject(std::uint32_t document, int which) {
  UIObject* d = UIOfromHandle(document);
  if (!d || !gEngine || !gEngine->runObject || !(d->objectFlags & kUIOManager)) return 0;
  return UIOhandle(gEngine->runObject(static_cast<UIManager*>(d), which));
}
std::uint32_t activeObject(std::uint32_t document) { return runObject(document, 0); }
std::uint32_t lastClicked(std::uint32_t document, int right) { return runObject(document, right ? 2 : 1); }
const kelObjectLookup kLookup{findName,         findNameAbsolute,     activeObject,
                              lastClicked,      PRgetPropertyCatalogCount, PRgetKELPropName,
                              PRgetCompilerPropertyNames};

// The forms engine lies beside this library in the program folder. It stands on the runtime, so
// it is loaded here rather than linked; loading it registers its start and stop. It stays loaded
// for the life of the process, since the window class it registers points into it.
constexpr char kFormsEngineFile[] = "liblayoutrt.so";

void loadFormsEngine() {
  if (gEngine) return;
  char path[MAX_PATH] = "";
  HMODULE self = vrplat::ModuleOfAddress(reinterpret_cast<const void*>(&ObjSetFormsEngine));
  const DWORD n = GetModuleFileNameA(self, path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  std::string file = path;
  const size_t cut = file.find_last_of("\\/");
  file = (cut == std::string::npos ? std::string() : file.substr(0, cut + 1)) + kFormsEngineFile;
  if (!LoadLibraryA(file.c_str()))
    std::fprintf(stderr, "objsvc: the forms engine %s could not be loaded\n", file.c_str());
}

// Starts the module: on the first start the object runtime, the method catalog, the classes,
// names and hooks of the runtime and the icon table; on every start the forms engine's start;
// then the script run time. Later starts are counted here and end with the matching stops. 0
// when it could not start: what this start began is undone, and the desktop frees the module.
LRESULT start(HWND desktop) {
  APInfo* app = AppGetInfo();
  if (!app) return 0;
  const bool first = gStarts == 0;
  if (first) {
    UIOinit(desktop);
    if (dsvtInit() != 0) {
      UIOexit();
      return 0;
    }
    UIMregister();
    kelexec::kelSetFormServices(&kServices);
    kelSetObjectLookup(&kLookup);
    eventsRegister(true);
  }
  loadFormsEngine();
  const HINSTANCE instance = vrplat::ModuleOfAddress(reinterpret_cast<const void*>(&ObjSetFormsEngine));
  if (gEngine && gEngine->start && !gEngine->start(instance, app, gStarts)) {
    if (first) {
      eventsRegister(false);
      kelSetObjectLookup(nullptr);
      kelexec::kelSetFormServices(nullptr);
      dsvtFini();
      UIOexit();
    }
    return 0;
  }
  if (first) {
    buildIconTable();
    // The script run time starts with the runtime: among its start it hands over the event
    // prototypes, so that the events raised here are working values that script methods can take.
    kelexec::kelRTLInitialize(desktop);
    kelReleasePropertyTables();  // the compiler's names now come from this catalog
  }
  ++gStarts;
  return DRIFTAL_HANDSHAKE;
}

void stop(HWND desktop) {
  if (gStarts <= 0 || --gStarts) return;
  destroyIconTable();
  if (gEngine && gEngine->stop) gEngine->stop(AppGetInfo());
  kelexec::kelRTLFinalize(desktop);
  eventsRegister(false);
  kelSetObjectLookup(nullptr);
  kelexec::kelSetFormServices(nullptr);
  kelReleasePropertyTables();
  UIOexit();
  dsvtFini();
}

// The memory report of code 8: the module's fixed share in the low half. This platform has no
// local heap to compact, so the high half (its largest free block) is 0.
constexpr LRESULT kMemoryShare = 26288;
int gAsReport = 0;
}  // namespace
}  // namespace objsvc

using namespace objsvc;

void ObjSetFormsEngine(const ObjFormsEngine* engine) { gEngine = engine; }

extern "C" OBJAPI LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM wParam, LPARAM lParam) {
  switch (code) {
    case DRIFTAL_START: return start(desktop);
    case DRIFTAL_STOP: stop(desktop); return 0;
    case DRIFTAL_OBJECT_MENU: return designObjectMenu(reinterpret_cast<const char*>(lParam));
    case DRIFTAL_RUN_COMMAND:
      return designFileCommand(desktop, std::uint32_t(wParam), reinterpret_cast<const char*>(lParam));
    case DRIFTAL_ICONS: return iconTable(wParam);
    case DRIFTAL_NEW_MENU: return 0;  // designing new documents is not offered
    case DRIFTAL_MEMORY: return kMemoryShare;
    case DRIFTAL_OPEN_MENU:
      if (wParam == 0) return designOpenMenu();
      return designOpenCommand(desktop, std::uint32_t(wParam), reinterpret_cast<const char*>(lParam));
    case DRIFTAL_RESTORE_WINDOW: return designOpenByName(desktop, reinterpret_cast<const void*>(lParam));
    case DRIFTAL_CLAIMS_KIND: return designClaimsKind(reinterpret_cast<const void*>(lParam));
    case DRIFTAL_STARTED:
      if (APInfo* app = HWNDtoAPInfo(desktop); app && (app->desktopOptions & APO_BREAK_WATCH))
        kelexec::ActivateCtrlBreak(app);
      return 0;
    default: return 0;
  }
}

void objsvc::setAsReport(int on) { gAsReport = on ? 1 : 0; }

int IsAsReport() {
  const int was = gAsReport;
  gAsReport = 0;
  return was;
}

const ObjFormsEngine* objsvc::formsEngine() { return gEngine; }
const ObjFormsEngine* ObjFormsEngineInUse() { return gEngine; }

// How many starts of the runtime are not yet matched by a stop.
extern "C" OBJAPI int ObjsvcStartCount() { return gStarts; }
