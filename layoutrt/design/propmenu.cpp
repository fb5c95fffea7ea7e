// The property menus of a document's objects: the menu-info tables behind the items of the
// menus shown, the running of an object's menu in its steps, the application of a chosen item,
// and the steps that placed objects and documents add to their classes' menus and sheets.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/fastmem.h"
#include "designundo.h"
#include "internal.h"
#include "layoutrt/commands.h"
#include "layoutrt/datadefine.h"
#include "layoutrt/designwin.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/selection.h"
#include "layoutrt/propsheet.h"
#include "layoutrt/status.h"
#include "objsvc/props.h"
#include "deskproto/commands.h"
#include "graphrecords.h"

namespace layoutrt {
namespace lrpropmenu {
constexpr int kInternal = 33026, kNoAccess = 33859, kNotForObject = 33857;
constexpr int kPartMenuCancelled = 33929;  // a Graph's part menu was cancelled
constexpr std::uint32_t kFirstItem = 10240, kItems = 300;
constexpr std::uint32_t kNoProperty = kPRCount;
constexpr std::uint32_t kMenuRunning = 0x80;                   // interaction flag
constexpr std::uint32_t kBusyStates = 0x2 | 0x4 | 0x8 | 0x80;  // moving, dragging, sizing, menu
constexpr std::uint32_t kDeferDeletes = 0x410, kDeletesLocked = 0x400;
constexpr std::uint32_t kDefineCommand = 2505;  // the object's Define dialog
constexpr std::uint32_t kDataModelCommand = 7402;  // the document's Data Model dialog

// The menu-info tables of each desktop, the newest last.
std::map<HWND, std::vector<std::vector<FMmenuInfo>>>& tables() {
  static std::map<HWND, std::vector<std::vector<FMmenuInfo>>> t;
  return t;
}
std::vector<FMmenuInfo>* currentTable(HWND desktop) {
  auto it = tables().find(desktop);
  return it == tables().end() || it->second.empty() ? nullptr : &it->second.back();
}

HWND desktopOf(UIManager* d) {
  const auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(d));
  if (doc->owner) return doc->owner;
  APInfo* app = AppGetInfo();
  return app ? app->hwndDesktop : nullptr;
}
UIManager* formOf(UIObject* o) {
  UIManager* m = o ? static_cast<UIContainer*>(o)->manager : nullptr;
  return FMrecord(m) ? m : nullptr;
}
FormObj* placed(UIObject* o) {
  return o && !(o->objectFlags & kUIOManager) && DescendedFrom(o, kFMTypeFormObj) ? static_cast<FormObj*>(o) : nullptr;
}
UIObject* firstSelected(UIObject* c) {
  for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) {
    if (const FormObj* p = placed(o); p && (p->selectState & kFOSelSelected)) return o;
    if (o->objectFlags & kUIOContainer)
      if (UIObject* inner = firstSelected(o)) return inner;
  }
  return nullptr;
}
void deselectAll(UIObject* c) {
  for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) {
    if (FormObj* p = placed(o)) selectPlaced(p, 0);
    if (o->objectFlags & kUIOContainer) deselectAll(o);
  }
}
bool isReport(const UIManager* d) {
  const FormMgr* f = FMrecord(const_cast<UIManager*>(d));
  return f && (f->documentFlags & kFMDocReport);
}
int step(UIObject* o, int n, void* request) { return UIop<UIOpropertyMenuOp>(o, kSlotPropertyMenu)(o, n, request); }

// The menu's steps from 0 to 5 with deletions held back while it runs.
int runMenu(UIManager* d, FormMgr* f, UIObject* o, FMmenuRequest* request) {
  const std::uint32_t deferral = d->deferral;
  d->deferral |= kDeferDeletes;
  int rc = step(o, 0, request);
  if (rc) {
    // A menu that could not begin leaves deletions as they were (held, they would stay held).
    f->interactionFlags &= ~kMenuRunning;
    d->deferral = (d->deferral & ~kDeferDeletes) | (deferral & kDeferDeletes);
    return rc;
  }
  rc = step(o, 1, request);
  if (rc == kNoAccess || rc == kNotForObject) FMshowStatusId(d, 28203);
  step(o, 4, request);
  f->interactionFlags &= ~kMenuRunning;
  step(o, 5, request);
  d->deferral &= ~kDeletesLocked;
  return FMdeleteDeferred(d);
}
// A Graph's part menu picks the part of its chart first: false when the user cancels; the point
// (pixels) moves to the middle of the chart's plot frame when a part was picked. Other objects
// have no part menu.
bool partPicked(UIManager* document, UIObject* object, POINT* at) {
  if (!object->cls || object->cls->key != kFMTypeGraph) return true;
  LongPoint where{};
  std::uint32_t flags = 0;
  if (FGinspectPart(object, &where, &flags) == kPartMenuCancelled) return false;
  if (flags & 0x10) {
    LongPoint px{};
    UIop<UIMpointsOp>(document, kSlotPos2Pix)(document, &px, &where, 1);
    *at = POINT{px.x, px.y};
  }
  return true;
}
}  // namespace lrpropmenu

// The placed objects' steps: which items a menu shows, its title and the pages of its sheet.
int foPropertyMenu(UIObject* o, int n, void* request) {
  // The base steps below the engine's classes.
  auto parent = [](UIObject* object, int step, void* r) { return FMbaseMenuStep(object, step, static_cast<FMmenuRequest*>(r)); };
  UIManager* form = lrpropmenu::formOf(o);
  if (n == 6) {
    auto* r = static_cast<FMmenuRequest*>(request);
    const std::uint32_t item = r->itemCount;
    // A designed form's or report's bindable objects: Define first.
    if (item == 7225 && form && !(FMrecord(form)->runState & kFMRunMode) &&
        !(r->mode & kFMMenuModeNoDesign) && !(o->objectFlags & kUIOPrototype) && FMcanDefineObject(o)) {
      FMmenuRequest define = *r;
      define.itemCount = lrpropmenu::kDefineCommand;
      define.entryFlags = 0;
      define.itemFlags = 0;
      define.choices = nullptr;
      loadText(FMdefineItemText(o), define.text, sizeof define.text);
      if (int rc = parent(o, n, &define)) return rc;
    }
    // A report's objects keep only their Properties item, in design, for their sheet.
    const bool reportSheet = form && lrpropmenu::isReport(form) && item == 7225 &&
                             (FMrecord(form)->documentFlags & kFMDocDesign) && !(r->mode & kFMMenuModeNoDesign);
    if ((!form && (item == 7213 || item == 7342)) ||
        (form && !reportSheet && (lrpropmenu::isReport(form) || (r->mode & kFMMenuModeNoDesign))))
      r->entryFlags |= kFMEntryLeftOut;
  } else if (n == 8) {
    const int rc = parent(o, n, request);
    if (form) return rc;
    auto* r = static_cast<FMsheetRequest*>(request);
    char name[256] = {};
    const int read = UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, kPRidName, name);
    if (read == 0) {
      std::strncpy(r->caption, name, sizeof r->caption - 1);
      r->caption[sizeof r->caption - 1] = 0;
    }
    return read;
  } else if (n == 9) {
    auto* r = static_cast<FMsheetRequest*>(request);
    if (form) {
      if (r->property == kPRidVarEvur && r->row == 5 && lrpropmenu::isReport(form)) r->row = 7;
    } else {
      if (r->property == kPRidVarEvur || r->property == kPRidDesign)
        return lrpropmenu::kNoAccess;
      if (r->property == kPRidClass && !(o->objectFlags & kUIOPrototype)) r->row = 28;
    }
  }
  return parent(o, n, request);
}

// The document's steps: its own items and the pages its sheet refuses.
int fmPropertyMenu(UIObject* o, int n, void* request) {
  auto parent = [](UIObject* object, int step, void* r) { return FMbaseMenuStep(object, step, static_cast<FMmenuRequest*>(r)); };
  auto* d = static_cast<UIManager*>(o);
  const auto* doc = static_cast<FormDocument*>(o);
  const bool library = doc->documentType == DOCKIND_LIBRARY;
  if (n == 6) {
    auto* r = static_cast<FMmenuRequest*>(request);
    if (r->itemCount == 0) {
      if (!lrpropmenu::isReport(d) && library) return 0;
      FMmenuRequest item = *r;
      item.itemCount = 7328;
      loadText(4189, item.text, 48);
      if (int rc = parent(o, n, &item)) return rc;
      // A form or report in design reaches its data model from its own menu.
      if ((doc->documentType == DOCKIND_FORM || doc->documentType == DOCKIND_REPORT) && !(FMrecord(d)->runState & kFMRunMode) &&
          !(r->mode & kFMMenuModeNoDesign)) {
        item = *r;
        item.itemCount = lrpropmenu::kDataModelCommand;
        loadText(7345, item.text, 48);
        if (int rc = parent(o, n, &item)) return rc;
      }
      if (doc->documentType == DOCKIND_FORM || doc->documentType == DOCKIND_REPORT ||
          doc->documentType == DOCKIND_MAIL_MERGE) {
        item = *r;
        item.itemCount = 7312;
        loadText(28260, item.text, 48);
        item.propertyEntryFlags = 1169;
        return parent(o, n, &item);
      }
      return 0;
    }
    const std::uint32_t id = r->itemCount;
    if (library && (id == 7213 || (id >= DESKCMD_EDIT_CUT && id <= DESKCMD_EDIT_PASTE) || id == 7225))
      r->entryFlags |= kFMEntryLeftOut;
  } else if (n == 9) {
    auto* r = static_cast<FMsheetRequest*>(request);
    if ((r->property == kPRidPattern && lrpropmenu::isReport(d)) ||
        r->property == kPRidDialogForm)
      return lrpropmenu::kNoAccess;
    if (r->property == kPRidClass) r->row = lrpropmenu::isReport(d) ? 38 : 34;
  }
  return parent(o, n, request);
}
}  // namespace layoutrt

using namespace layoutrt;

int CTRLpushMenuInfo(HWND desktop) {
  lrpropmenu::tables()[desktop].emplace_back();
  return 0;
}

void CTRLpopMenuInfo(HWND desktop) {
  auto it = lrpropmenu::tables().find(desktop);
  if (it == lrpropmenu::tables().end() || it->second.empty()) return;
  // The texts that the table owns go with it.
  for (const FMmenuInfo& e : it->second.back())
    if ((e.flags & kFMInfoOwnedText) && e.value) fastfree(reinterpret_cast<void*>(e.value));
  it->second.pop_back();
  if (it->second.empty()) lrpropmenu::tables().erase(it);
}

std::intptr_t CTRLsendMenuCommand(APInfo* app, LPARAM lParam, HWND window, const FMmenuInfo* entries) {
  if (!app || !window || !entries) return 0;
  HWND desktop = app->hwndDesktop;
  CTRLpushMenuInfo(desktop);
  // The entry is the caller's: its text, if any, is not the table's to free.
  FMmenuInfo entry = entries[0];
  entry.flags &= ~kFMInfoOwnedText;
  CTRLaddMenuInfo(desktop, &entry);
  const LRESULT rc = SendMessageA(window, WM_COMMAND, WPARAM(lrpropmenu::kFirstItem), lParam);
  CTRLpopMenuInfo(desktop);
  return rc;
}

int CTRLaddMenuInfo(HWND desktop, const FMmenuInfo* entry) {
  std::vector<FMmenuInfo>* t = lrpropmenu::currentTable(desktop);
  if (!t || !entry || t->size() >= lrpropmenu::kItems) return lrpropmenu::kInternal;
  t->push_back(*entry);
  return 0;
}

int CTRLgetMenuInfo(HWND desktop, std::uint32_t command, FMmenuInfo* out) {
  const std::vector<FMmenuInfo>* t = lrpropmenu::currentTable(desktop);
  if (!t || !out || command < lrpropmenu::kFirstItem || command - lrpropmenu::kFirstItem >= t->size())
    return lrpropmenu::kInternal;
  *out = (*t)[command - lrpropmenu::kFirstItem];
  return 0;
}

int CTRLsetMenuInfo(HWND desktop, int index, const FMmenuInfo* entry) {
  std::vector<FMmenuInfo>* t = lrpropmenu::currentTable(desktop);
  if (!t || !entry || index < 0 || std::uint32_t(index) >= lrpropmenu::kItems) return lrpropmenu::kInternal;
  if (std::size_t(index) >= t->size()) t->resize(std::size_t(index) + 1);
  (*t)[std::size_t(index)] = *entry;
  return 0;
}

bool FMmenuEntryValue(const FMmenuInfo* entry, void* value) {
  if (!entry || !(entry->flags & kFMInfoValue)) return false;
  std::memset(value, 0, 256);
  if (entry->flags & kFMInfoPointer) {
    if (entry->value) std::memcpy(value, reinterpret_cast<const void*>(entry->value), 256);
  } else {
    const auto v = std::uint32_t(entry->value);
    std::memcpy(value, &v, sizeof v);
  }
  return true;
}

int FMapplyMenuProperty(UIManager* document, UIObject* object, std::uint32_t command) {
  if (!FMrecord(document)) return lrpropmenu::kInternal;
  UIObject* o = object ? object : document;
  FMmenuInfo info{};
  if (int rc = CTRLgetMenuInfo(lrpropmenu::desktopOf(document), command, &info)) return rc;
  if (info.flags & kFMInfoNothing) return 0;
  alignas(8) std::uint8_t value[256] = {};
  if (!FMmenuEntryValue(&info, value)) {
    if (!(info.flags & kFMInfoChooser)) return lrpropmenu::kInternal;
    UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, info.property, value);
    auto chooser = reinterpret_cast<FMmenuChooser>(info.value);
    if (!chooser || !chooser(lrpropmenu::desktopOf(document), value, info.property, o)) return 0;
    // The chooser's page applied what was chosen: the palette shows it.
    if (info.flags & kFMInfoPage) return FOBrefreshTearOff(o, 0, 1), 0;
  }
  if ((info.property & 0xFFFF) == lrpropmenu::kNoProperty) return 0;
  return lrdesignundo::putProperty(document, o, info.property, value);
}

int FMpropertyMenu(UIManager* document, UIObject* object, int kind, int, const POINT* point, std::uint32_t extra) {
  FormMgr* f = FMrecord(document);
  ShowCursor(TRUE);
  if (!f || !object) return 0;
  if ((f->runState & kFMRunMode) || (f->interactionFlags & lrpropmenu::kBusyStates))
    return int(f->interactionFlags & lrpropmenu::kBusyStates);
  // The menu of another object ends the active object's editing in place.
  if (object != f->activeObject && f->activeObject) FMactivate(document, nullptr, LongPoint{});
  f->pressObject = object;
  f->interactionFlags |= lrpropmenu::kMenuRunning;
  if (FormObj* p = lrpropmenu::placed(object);
      p && !(p->selectState & kFOSelSelected) && (p->formFlags & kFOSelectable) && !(kind & 0x4)) {
    lrpropmenu::deselectAll(document);
    selectPlaced(p, 3);
  }
  POINT picked = point ? *point : POINT{};
  if (!lrpropmenu::partPicked(document, object, &picked)) {
    f->interactionFlags &= ~lrpropmenu::kMenuRunning;
    return 0;
  }
  if (point || picked.x || picked.y) point = &picked;
  // The clipboard items take the command states: those of the selection the menu is for, not of
  // the one the states were last worked out for.
  FMupdateMenus(document, nullptr);
  FMmenuRequest request{};
  request.window = document->window;
  if (point) request.point[0] = point->x, request.point[1] = point->y;
  request.extra = extra;
  return lrpropmenu::runMenu(document, f, object, &request);
}

int FMpropertyMenuAt(UIManager* document, UIObject* object, const POINT* screen) {
  FormMgr* f = FMrecord(document);
  if (!f) return lrpropmenu::kInternal;
  if (!object) {
    if ((f->runState & kFMRunMemoView) && f->activeObject)
      object = f->activeObject;
    else if (UIObject* s = lrpropmenu::firstSelected(document))
      object = s;
    else
      object = document;
  }
  POINT at{};
  if (screen) {
    at = *screen;
    if (document->window) ScreenToClient(document->window, &at);
  } else {
    // The top right corner of the object, inside the document less 1.5 inches at the bottom.
    LongRect r{}, all{0, 0, document->width, document->height};
    GlobalObjectBounds(object, &r);
    all.bottom -= 2160;
    LongPoint corner{std::min(r.right, all.right), std::max(std::min(r.top, all.bottom), all.top)};
    LongPoint px{};
    UIop<UIMpointsOp>(document, kSlotPos2Pix)(document, &px, &corner, 1);
    at = POINT{px.x, px.y};
  }
  return FMpropertyMenu(document, object, 0, 0, &at, 0);
}

// The property menu of an object of a running form, at a point of the form (twips), else at the
// mouse, else at the object's top right corner. The object is remembered while the menu runs: one
// destroyed meanwhile leaves the document to end the menu.
int FDMinspectObject(UIManager* document, UIObject* object, const LongPoint* point, int keyboard) {
  FormMgr* f = FMrecord(document);
  if (!f || !object) return lrpropmenu::kInternal;
  FMmenuRequest request{};
  POINT at{};
  if (point) {
    LongPoint px{};
    UIop<UIMpointsOp>(document, kSlotPos2Pix)(document, &px, point, 1);
    at = POINT{px.x, px.y};
  } else if (GetCursorPos(&at)) {
    if (document->window) ScreenToClient(document->window, &at);
  } else {
    LongRect r{};
    GlobalObjectBounds(object, &r);
    LongPoint corner{r.right, r.top}, px{};
    UIop<UIMpointsOp>(document, kSlotPos2Pix)(document, &px, &corner, 1);
    at = POINT{px.x, px.y};
  }
  ShowCursor(TRUE);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  if (!lrpropmenu::partPicked(document, object, &at)) return 0;
  request.window = document->window;
  request.point[0] = at.x, request.point[1] = at.y;
  if (keyboard) request.mode |= 0x40;
  f->interactionFlags |= lrpropmenu::kMenuRunning;
  f->menuObject = object;
  int rc = lrpropmenu::step(object, 0, &request);
  if (rc == 0) {
    rc = lrpropmenu::step(object, 1, &request);
    if (rc == lrpropmenu::kNoAccess || rc == lrpropmenu::kNotForObject) FMshowStatusId(document, 28203);
    lrpropmenu::step(object, 4, &request);
  }
  f->interactionFlags &= ~lrpropmenu::kMenuRunning;
  UIObject* ending = f->menuObject ? f->menuObject : document;
  f->menuObject = nullptr;
  lrpropmenu::step(ending, 5, &request);
  return rc;
}

int FMpropertySheet(UIManager* document, UIObject* object) {
  FormMgr* f = FMrecord(document);
  if (!f || (f->runState & kFMRunMode)) return 0;
  return PRSHTcreateModeless(AppGetInfo(), object ? object : document);
}

void FMpropertyDialogForObject(UIManager* document, UIObject* object) {
  FormMgr* f = FMrecord(document);
  if (!f || !object || object == document) return;
  f->menuObject = object;
  f->interactionFlags |= lrpropmenu::kMenuRunning;
  const std::uint32_t deferral = document->deferral;
  document->deferral |= lrpropmenu::kDeferDeletes;
  FMmenuRequest request{};
  request.window = document->window;
  LongRect r{};
  GlobalObjectBounds(object, &r);
  LongPoint at{r.left, r.top}, px{};
  UIop<UIMpointsOp>(document, kSlotPos2Pix)(document, &px, &at, 1);
  request.point[0] = px.x, request.point[1] = px.y;
  if (lrpropmenu::step(object, 0, &request) == 0) {
    lrpropmenu::step(object, 1, &request);
    lrpropmenu::step(object, 4, &request);
    f->interactionFlags &= ~lrpropmenu::kMenuRunning;
    lrpropmenu::step(object, 5, &request);
  }
  f->interactionFlags &= ~lrpropmenu::kMenuRunning;
  if (!(deferral & lrpropmenu::kDeletesLocked)) {
    // Deletions held while the menu ran are carried out (held, they would wait for ever).
    document->deferral &= ~lrpropmenu::kDeletesLocked;
    FMdeleteDeferred(document);
  }
  lrpropmenu::deselectAll(document);
}
