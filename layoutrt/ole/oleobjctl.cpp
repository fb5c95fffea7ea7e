// ActiveX controls in OLE objects: whether a control's server is installed, its creation
// through a control site, its ProgID, and the control toolbar the runtime keeps in the
// registry (tool ids, adding a control by its server file, the document's table of tools, the
// windows of controls a document keeps). No library named in the registry is ever loaded: a
// control is made only by the bridge, and a toolbox picture is not read out of a server file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dosfile.h"
#include "layoutrt/runcodes.h"
#include "layoutrt/shapes.h"
#include "objsvc/ole2store.h"
#include "objsvc/props.h"
#include "nativectl.h"
#include "oleobj.h"
#include "oleobjsite.h"
#include "shapeops.h"
#include "win32/oleauto.h"
#include "win32/registry.h"
#include "win32/textconv.h"

namespace layoutrt {

namespace lrolectl {

constexpr int kControlNotFound = 33104, kControlNotMade = 33105;
constexpr char kToolsKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Toolbars\\Objects";
constexpr std::uint32_t kFirstFreeTool = 1002;
constexpr std::uint32_t kTypeRecord = 11, kTypeCell = 32;

std::string defaultValue(HKEY root, const std::string& key, LONG max) {
  std::vector<char> buffer(std::size_t(max) + 1, 0);
  LONG size = max;
  if (RegQueryValueA(root, key.c_str(), buffer.data(), &size) != ERROR_SUCCESS) return {};
  buffer[std::size_t(max)] = 0;
  return buffer.data();
}
bool keyExists(HKEY root, const std::string& key) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

std::vector<std::string> subKeys(HKEY root, const char* key) {
  std::vector<std::string> out;
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
  char name[260];
  for (DWORD i = 0; RegEnumKeyA(k, i, name, sizeof name) == ERROR_SUCCESS; ++i) out.emplace_back(name);
  RegCloseKey(k);
  return out;
}

bool insideRecordOrCell(UIObject* o) {
  for (UIObject* c = o->container; c && c != c->container; c = c->container) {
    if (!c->cls) break;
    if (c->cls->key == kTypeRecord || c->cls->key == kTypeCell) return true;
    if (c->cls->key == kFMTypeForm || c->cls->key == kFMTypePage) break;
  }
  return false;
}

void logOn(UIManager* m, int code) {
  if (!m) return;
  FMopenErrors(m);
  FMlogError(m, code, 1);
  FMcloseErrors(m);
}

// The windows of controls each document keeps, with their objects.
std::map<const UIManager*, std::vector<std::pair<HWND, UIObject*>>> gControlWindows;

// The held control's window: a native control's, or the window a control's part shows in place.
HWND controlWindow(const OleHeld* h) {
  if (!h) return nullptr;
  HWND w = nullptr;
  if (h->native && h->native->driver()) w = h->native->driver()->window();
  else if (h->site) w = h->site->inPlaceWindow();
  return w && IsWindow(w) ? w : nullptr;
}
// setFocus: the focus goes back to the window that had it when the object lost it, while that
// is still an enabled window, else to the control's window.
void oleSetFocus(UIObject* o, void* event) {
  if (FMeventFailed(nullptr, event) || !isOle(o) || !asOle(o)->held) return;
  OleHeld* h = asOle(o)->held;
  HWND saved = h->focusWindow;
  HWND to = saved && IsWindow(saved) && IsWindowEnabled(saved) ? saved : controlWindow(h);
  if (to) SetFocus(to);
}
// removeFocus: the window inside the control that has the focus (or the control's own) is kept
// for the next setFocus, and a focus inside the form goes to the form's window.
void oleRemoveFocus(UIObject* o, void* event) {
  if (FMeventFailed(nullptr, event) || !isOle(o) || !asOle(o)->held) return;
  OleHeld* h = asOle(o)->held;
  HWND control = controlWindow(h);
  HWND focus = GetFocus();
  h->focusWindow = control && focus && (focus == control || IsChild(control, focus)) ? focus : control;
  UIManager* m = shapeForm(o);
  if (m && m->window && focus && IsChild(m->window, focus)) SetFocus(m->window);
}

}  // namespace lrolectl

void FMsetupOleFocus() {
  FMsetOwnHandler(kFMTypeOle, kEvSetFocus, lrolectl::oleSetFocus);
  FMsetOwnHandler(kFMTypeOle, kEvRemoveFocus, lrolectl::oleRemoveFocus);
}
}  // namespace layoutrt

using namespace layoutrt;

int OLE2controlInstalled(const CLSID* clsid) {
  if (!clsid) return 1;
  const std::string key = "CLSID\\" + oleClassIdText(*clsid);
  if (!lrolectl::keyExists(HKEY_CLASSES_ROOT, key)) return 1;
  const std::string server = lrolectl::defaultValue(HKEY_CLASSES_ROOT, key + "\\InprocServer32", 279);
  return !server.empty() && FileExists(server.c_str()) ? 0 : 1;
}

int OLE2createControl(UIObject* o, UIManager* document) {
  if (!isOle(o) || !asOle(o)->held || !document) return lrolectl::kControlNotMade;
  FormOle* x = asOle(o);
  OleHeld* h = x->held;
  olesite::FormContainer* frame = olesite::ContainerOf(document, true);
  if (!frame) return lrolectl::kControlNotMade;
  CLSID clsid{};
  std::memcpy(&clsid, x->identity, sizeof clsid);
  if (OLE2controlInstalled(&clsid)) {
    frame->Release();
    lrolectl::logOn(document, lrolectl::kControlNotFound);
    return lrolectl::kControlNotFound;
  }
  x->kind = kOleKindControl;
  APInfo* app = AppGetInfo();
  auto* site = new (std::nothrow) olesite::ControlSite(o, static_cast<IKClassMgr*>(app->oleClassManager), frame);
  frame->Release();
  const HRESULT rc = site ? site->createControl(h->pending, clsid) : E_OUTOFMEMORY;
  if (FAILED(rc)) {
    // The object keeps what it held before.
    if (site) {
      site->close();
      site->Release();
    }
    lrolectl::logOn(document, lrolectl::kControlNotMade);
    return lrolectl::kControlNotMade;
  }
  FMoleDropSite(o);
  h->site = site;
  FMoleNameControl(o);
  x->formFlags &= ~kFOContainObjects;
  // The control's events reach the object's script methods whenever its form runs.
  FMoleFollowMode(o);
  return 0;
}

int OLE2isOLEControl(UIObject* o) {
  if (!isOle(o) || !asOle(o)->held) return 0;
  const OleHeld* h = asOle(o)->held;
  const auto* control = dynamic_cast<const olesite::ControlSite*>(h->site);
  return (control && control->hasControl()) || h->native ? 1 : 0;
}

int OLE2isOLEControlUIO(UIObject* o) {
  return isOle(o) && (asOle(o)->kind == kOleKindControl || asOle(o)->kind == kOleKindNative) ? 1 : 0;
}

std::uint32_t OLE2nextToolId() {
  std::uint32_t top = 0;
  for (const std::string& name : lrolectl::subKeys(HKEY_CURRENT_USER, lrolectl::kToolsKey)) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(name.c_str(), &end, 10);
    if (end && *end == 0 && !name.empty()) top = std::max<std::uint32_t>(top, std::uint32_t(n));
  }
  return std::max(top + 1, lrolectl::kFirstFreeTool);
}

int OLE2controlOnToolbar(const char* clsidText) {
  if (!clsidText || !*clsidText) return 0;
  const std::vector<std::string> keys = lrolectl::subKeys(HKEY_CURRENT_USER, lrolectl::kToolsKey);
  for (std::size_t i = 5; i < keys.size(); ++i) {
    const std::string value =
        lrolectl::defaultValue(HKEY_CURRENT_USER, std::string(lrolectl::kToolsKey) + "\\" + keys[i], 260);
    if (value.find(clsidText) != std::string::npos) return 1;
  }
  return 0;
}

int OLE2findControlByServer(CLSID* out, const char* server) {
  if (!out) return 0;
  *out = CLSID{};
  if (!server || !*server) return 0;
  for (const std::string& name : lrolectl::subKeys(HKEY_CLASSES_ROOT, "")) {
    if (lrolectl::keyExists(HKEY_CLASSES_ROOT, name + "\\NotInsertable") ||
        lrolectl::keyExists(HKEY_CLASSES_ROOT, name + "\\protocol\\StdFileEditing\\server"))
      continue;
    const std::string text = lrolectl::defaultValue(HKEY_CLASSES_ROOT, name + "\\CLSID", 80);
    if (text.empty()) continue;
    std::vector<WCHAR> wide(text.begin(), text.end());
    wide.push_back(0);
    CLSID id{};
    if (FAILED(CLSIDFromString(wide.data(), &id)) || id == CLSID{}) continue;
    const std::string key = "CLSID\\" + oleClassIdText(id);
    if (!lrolectl::keyExists(HKEY_CLASSES_ROOT, key + "\\Control")) continue;
    if (lrolectl::defaultValue(HKEY_CLASSES_ROOT, key, 260).empty()) continue;
    const std::string path = lrolectl::defaultValue(HKEY_CLASSES_ROOT, key + "\\InprocServer32", 260);
    if (path.empty() || compareNoCase(path.c_str(), server) != 0) continue;
    *out = id;
    return 1;
  }
  return 0;
}

// The toolbox picture would be a bitmap resource of the control's server file, which is never
// loaded here: the toolbar shows the resource library's picture instead.
HGLOBAL OLE2toolboxBitmap(const char*) { return nullptr; }

// A tool for a control: its default value "<class id> ocx <id>"; the picture is left to the
// resource library's. 0 when the key cannot be made.
std::uint32_t addTool(const std::string& clsidText) {
  const std::uint32_t id = OLE2nextToolId();
  const std::string key = std::string(lrolectl::kToolsKey) + "\\" + std::to_string(id);
  HKEY k = nullptr;
  if (RegCreateKeyA(HKEY_CURRENT_USER, key.c_str(), &k) != ERROR_SUCCESS) return 0;
  const std::string value = clsidText + " ocx " + std::to_string(id);
  RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(k);
  return id;
}

int OLE2addControlFileToToolbar(const char* server) {
  if (!server || !*server) return 0;
  CLSID id{};
  OLE2findControlByServer(&id, server);
  if (id == CLSID{}) return 0;
  const std::string text = oleClassIdText(id);
  if (OLE2controlOnToolbar(text.c_str())) return 1;
  return addTool(text) ? 1 : 0;
}

// The Insert Control dialog belongs to the bridge's application object, which lists no
// controls: the document's table is read again and nothing is added.
std::uint32_t DoInsertControlOnToolbar(UIManager* document, char* clsidOut) {
  if (clsidOut) *clsidOut = 0;
  if (document) FMloadToolbarObjects(document);
  return 0;
}

int OLE2pickControlFromTable(UIManager* document, UIObject* o, std::uint32_t tool) {
  FormMgr* f = FMrecord(document);
  if (!f || !isOle(o)) return 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::uint32_t i = 0; i < f->toolbarCount; ++i) {
      const FMtoolbarEntry& e = f->toolbarEntries[i];
      if (e.command != tool) continue;
      FormOle* x = asOle(o);
      x->kind = e.kind == 1 ? kOleKindNative : kOleKindControl;
      std::memcpy(x->identity, e.identity, sizeof x->identity);
      return 1;
    }
    if (pass == 0) FMloadToolbarObjects(document);
  }
  return 0;
}

void OLE2registerControlWindow(UIManager* document, HWND window, UIObject* o) {
  if (document && window) lrolectl::gControlWindows[document].emplace_back(window, o);
}
void OLE2unregisterControlWindow(UIManager* document, HWND window) {
  auto it = lrolectl::gControlWindows.find(document);
  if (it == lrolectl::gControlWindows.end()) return;
  auto& list = it->second;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.first == window; }), list.end());
  if (list.empty()) lrolectl::gControlWindows.erase(it);
}
int OLE2hasControlWindows(UIManager* document) { return lrolectl::gControlWindows.count(document) ? 1 : 0; }

int OLE2GetCtrlIDispatch(UIObject* o, IDispatch** out) {
  if (!out || !isOle(o) || !asOle(o)->held) return 0;
  const auto* control = dynamic_cast<const olesite::ControlSite*>(asOle(o)->held->site);
  IDispatch* d = control ? control->controlDispatch() : nullptr;
  if (!d) return 0;
  *out = d;
  return 1;
}

namespace layoutrt {
namespace lroleobj {
// The ProgID of an OLE object: a native control's window class name, else the program id of
// its control's class; empty when none.
std::string progIdOf(FormOle* x) {
  if (x->held && x->held->native) return x->held->native->className();
  if (x->kind != kOleKindControl) return {};
  CLSID clsid{};
  std::memcpy(&clsid, x->identity, sizeof clsid);
  LPOLESTR prog = nullptr;
  std::string out;
  if (SUCCEEDED(ProgIDFromCLSID(clsid, &prog)) && prog) out = vrplat::Utf8ToAnsi(vrplat::Utf16ToUtf8(prog).c_str());
  CoTaskMemFree(prog);
  return out;
}

// Setting the ProgID makes the object's control: refused for a native control and inside a
// record or cell (33859, with 33105 logged there); a name no class has changes nothing.
int putProgId(UIObject* o, const char* text) {
  FormOle* x = asOle(o);
  if (x->held->native) return kPRCannotAccess;
  UIManager* m = shapeForm(o);
  if (lrolectl::insideRecordOrCell(o)) {
    lrolectl::logOn(m, lrolectl::kControlNotMade);
    return kPRCannotAccess;
  }
  std::string t = text ? text : "";
  std::vector<WCHAR> wide(t.begin(), t.end());
  wide.push_back(0);
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(wide.data(), &clsid))) return 0;
  std::memset(x->identity, 0, sizeof x->identity);
  std::memcpy(x->identity, &clsid, sizeof clsid);
  x->oleState |= kOleStControl;
  FMoleDropSite(o);
  KillOLE2(x->held->pending);
  x->held->pending = nullptr;
  return OLE2createControl(o, m);
}
}  // namespace lroleobj
}  // namespace layoutrt
