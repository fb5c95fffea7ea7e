// The designer's property sheets: a modal sheet for one object, and one modeless sheet per
// application that stays beside the design windows and is rebuilt when it is given another
// object. The pages are the ones the object's class lists through its property-sheet steps.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>

#include "coresvc/appinfo.h"
#include "coresvc/forms.h"
#include "deskproto/messages.h"
#include "designundo.h"
#include "internal.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/propsheet.h"
#include "propint.h"
#include "win32/module.h"

SRVAPI void APNregisterFct(APInfo* app, HINSTANCE instance, HWND window, int kind,
                           void (*callback)(APNotifyInfo* info, HWND listener));
SRVAPI void APNunregister(APInfo* app, HINSTANCE instance, HWND window, int kind);

namespace lrpropsheet {
namespace {
using namespace layoutrt;
constexpr char kSheetProperty[] = "vdl";
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshDelay = 500;
constexpr int kApplyButton = 12321;
constexpr LONG kTypeForm = 17, kTypeRunForm = 18, kTypeReport = 19;

void release(PropSheet* s);

// The pages alive on the sheet no longer refer to it.
void letPagesGo(PropSheet* s) {
  for (PropPage* page : s->pages) page->sheet = nullptr;
  s->pages.clear();
}

// The modeless sheet of each application record (the record's own slots are 32-bit words).
std::map<APInfo*, PropSheet*>& modeless() {
  static std::map<APInfo*, PropSheet*> sheets;
  return sheets;
}

HINSTANCE moduleInstance() { return HINSTANCE(vrplat::ModuleOfAddress(reinterpret_cast<const void*>(&PRSHTcreate))); }

int sheetStep(UIObject* o, int n, FMsheetRequest* r) {
  return UIop<UIOpropertyMenuOp>(o, kSlotPropertyMenu)(o, n, r);
}

FMsheetRequest requestFor(PropSheet* s, UIObject* object) {
  FMsheetRequest r{};
  r.object = object;
  r.header = s->header;
  r.header.hwndParent = s->app->hwndDesktop;
  r.parameter = reinterpret_cast<std::uintptr_t>(s);
  return r;
}

void takeHeader(PropSheet* s, const FMsheetRequest& r) {
  s->header = r.header;
  s->requestFlags = r.reserved;
  std::memcpy(s->caption, r.caption, sizeof s->caption);
  s->header.pszCaption = s->caption;
}

void removePages(PropSheet* s) {
  s->mode |= kSheetRemovingPages;
  if (s->hwnd) {
    SendMessageA(s->hwnd, WM_SETREDRAW, FALSE, 0);
    EnableWindow(s->hwnd, FALSE);
    HWND tabs = reinterpret_cast<HWND>(SendMessageA(s->hwnd, PSM_GETTABCONTROL, 0, 0));
    for (int i = tabs ? TabCtrl_GetItemCount(tabs) - 1 : -1; i >= 0; --i)
      SendMessageA(s->hwnd, PSM_REMOVEPAGE, WPARAM(i), 0);
  }
  s->activePages = 0;
  // The page list is the base steps' array; it is freed here rather than through the shown
  // object, which may have gone by now.
  std::free(const_cast<PROPSHEETPAGEA*>(s->header.ppsp));
  s->header.ppsp = nullptr;
  s->header.nPages = 0;
  s->mode &= ~kSheetRemovingPages;
}

// Stops the refresh timer and drops the refreshes already queued.
void stopTimer(PropSheet* s) {
  if (!s->hwnd) return;
  if (s->state & kSheetTimer) KillTimer(s->hwnd, kRefreshTimer);
  s->state &= ~kSheetTimer;
  MSG m;
  while (PeekMessageA(&m, s->hwnd, WM_TIMER, WM_TIMER, PM_REMOVE)) {}
  while (PeekMessageA(&m, s->hwnd, kSheetRefresh, kSheetRefresh, PM_REMOVE)) {}
}

// Once the sheet exists: its Cancel button is Reset, and neither the caption's help button nor
// the tabs' several rows or fixed icon and label places are used.
int CALLBACK sheetCallback(HWND sheet, UINT message, LPARAM) {
  if (message != PSCB_INITIALIZED || !sheet) return 0;
  char reset[48] = {};
  if (loadText(3128, reset, sizeof reset)) SetDlgItemTextA(sheet, IDCANCEL, reset);
  SetWindowLongA(sheet, GWL_EXSTYLE, GetWindowLongA(sheet, GWL_EXSTYLE) & ~WS_EX_CONTEXTHELP);
  if (HWND help = GetDlgItem(sheet, IDHELP))
    SetWindowLongA(help, GWL_STYLE, GetWindowLongA(help, GWL_STYLE) & ~0x20000L);
  if (HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0))) {
    const LONG style = GetWindowLongA(tabs, GWL_STYLE);
    const LONG plain = style & ~LONG(TCS_MULTILINE | TCS_FORCEICONLEFT | TCS_FORCELABELLEFT);
    if (plain != style) SetWindowLongA(tabs, GWL_STYLE, plain);
  }
  return 0;
}

// The index of the page made from a dialog, or -1.
int pageOfDialog(const PropSheet* s, int dialog) {
  if (!dialog || !s->header.ppsp) return -1;
  for (UINT i = 0; i < s->header.nPages; ++i)
    if (s->header.ppsp[i].pszTemplate == MAKEINTRESOURCEA(dialog)) return int(i);
  return -1;
}

int build(PropSheet* s, UIObject* object, bool forced) {
  s->state &= ~kSheetStale;
  if (!s->hwnd) {
    s->object = object;
    FMsheetRequest r = requestFor(s, object);
    sheetStep(object, 7, &r);
    if (!(s->mode & kSheetModal)) r.header.dwFlags |= PSH_MODELESS;
    if (int rc = sheetStep(object, 8, &r)) {
      takeHeader(s, r);
      return rc == 0;
    }
    takeHeader(s, r);
    s->header.dwFlags |= PSH_USECALLBACK;
    s->header.pfnCallback = sheetCallback;
    // With the font page asked for and enough pages, the sheet opens on its fourth page,
    // or on its last when there are only three.
    if (b_gotofontpage && s->header.nPages >= 3) s->header.nStartPage = s->header.nPages > 3 ? 3 : 2;
    if (int at = pageOfDialog(s, s->startDialog); at >= 0) s->header.nStartPage = UINT(at);
    const INT_PTR result = PropertySheetA(&s->header);
    if (s->mode & kSheetModal) {
      // The run is over and its window gone.
      s->hwnd = nullptr;
      s->result = result;
      return result >= 0 ? 1 : 0;
    }
    if (result == -1 || result == 0) return 0;
    s->hwnd = reinterpret_cast<HWND>(result);
    return 1;
  }
  stopTimer(s);
  if (s->header.nPages) {
    if (object == s->object && !forced) {
      EnableWindow(s->hwnd, TRUE);
      return 1;
    }
    removePages(s);
  }
  s->object = object;
  FMsheetRequest r = requestFor(s, object);
  // The title names the class of the object shown, as the sheet's start step gives it.
  const UIClassInfo* cls = object->cls;
  const char* name = cls && cls->displayName && cls->displayName[0] ? cls->displayName : cls ? cls->className : nullptr;
  std::snprintf(r.caption, sizeof r.caption, "%s", name ? name : "");
  sheetStep(object, 8, &r);
  takeHeader(s, r);
  SendMessageA(s->hwnd, PSM_SETTITLEA, PSH_PROPTITLE, reinterpret_cast<LPARAM>(s->caption));
  for (UINT i = 0; i < s->header.nPages; ++i)
    if (HPROPSHEETPAGE page = CreatePropertySheetPageA(&s->header.ppsp[i]))
      if (!SendMessageA(s->hwnd, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(page))) DestroyPropertySheetPage(page);
  SendMessageA(s->hwnd, PSM_SETCURSEL, 0, 0);
  SendMessageA(s->hwnd, WM_SETREDRAW, TRUE, 0);
  EnableWindow(s->hwnd, TRUE);
  return 1;
}

// The pages no longer show the selection: the sheet is disabled until its next refresh.
void markStale(PropSheet* s) {
  s->state |= kSheetStale;
  if (s->hwnd) EnableWindow(s->hwnd, FALSE);
}

void postRefresh(PropSheet* s, bool forced) {
  if (s->hwnd) PostMessageA(s->hwnd, kSheetRefresh, forced ? 1 : 0, 0);
}

bool isDocument(UIObject* o) { return o && PRSHTfindDocument(o) == o; }

// What the sheet follows for an object: its document; for an object outside documents (the
// objects of a table view, a font sample's object) the top container it hangs in, or the object
// itself when it is a container of its own. Prototypes belong to none.
UIObject* ownerOf(UIObject* object) {
  if (!object) return nullptr;
  if (UIManager* document = PRSHTfindDocument(object)) return document;
  if (object->objectFlags & kUIOPrototype) return nullptr;
  UIObject* top = object;
  for (int depth = 0; top->container && depth < kUIMaxNesting; ++depth) top = top->container;
  if (top->container) return nullptr;
  return top != object || (object->objectFlags & kUIOContainer) ? top : nullptr;
}

int setSelection(PropSheet* s, UIObject* object, bool forced) {
  UIObject* document = ownerOf(object);
  if (!object || !document) {
    s->document = nullptr;
    removePages(s);
    s->object = nullptr;
    markStale(s);
    postRefresh(s, true);
    return 0;
  }
  if (document != s->document) {
    s->document = document;
    forced = true;
  }
  return build(s, object, forced);
}

// The refresh: the sheet shows the selection of its document, or the document itself; without
// a document it waits once for another to become active, and then closes.
void onTick(PropSheet* s, bool forced) {
  if (s->document && isDocument(s->document)) {
    if (!s->object || (s->state & kSheetStale))
      build(s, s->document, false);
    else
      build(s, s->object, forced);
    return;
  }
  // Outside documents there is no selection to fall back on: the object given stays shown.
  if (s->document && s->object) {
    build(s, s->object, forced || (s->state & kSheetStale));
    return;
  }
  s->document = nullptr;
  if (s->state & kSheetTimer) {
    stopTimer(s);
    removePages(s);
    sheetClose(s);
    return;
  }
  stopTimer(s);
  if (s->hwnd && SetTimer(s->hwnd, kRefreshTimer, kRefreshDelay, nullptr)) s->state |= kSheetTimer;
}

UIObject* objectOf(const APNotifyInfo* n) { return UIOfromHandle(std::uint32_t(n->object)); }

PropSheet* sheetOfWindow(HWND window) { return static_cast<PropSheet*>(GetPropA(window, kSheetProperty)); }

// A document window was activated (sub-kind 0) or a document left.
void documentNotice(PropSheet* s, LONG source, LONG subKind, UIObject* object) {
  if (s->mode & kSheetClosing) return;
  if (subKind != 0) {
    if (!object || object != s->document) return;
    // The document's objects may go with it: the sheet shows none of them any more.
    s->document = nullptr;
    s->object = nullptr;
  } else {
    const bool document = source == kTypeForm || source == kTypeRunForm || source == kTypeReport;
    s->document = document && object ? PRSHTfindDocument(object) : nullptr;
  }
  if (s->mode & kSheetApplying) {
    s->state |= kSheetHeld;
    s->pending = APNotifyInfo{source, 0, LONG(UIOhandle(s->object)), 0};
  } else {
    markStale(s);
  }
  postRefresh(s, false);
}

// An object was selected (sub-kind 1), deselected or destroyed (sub-kind 0).
void selectionNotice(PropSheet* s, const APNotifyInfo& n, bool destroyed = false) {
  if ((s->mode & kSheetClosing) || !s->document) return;
  UIObject* object = objectOf(&n);
  if (!object || ownerOf(object) != s->document) return;
  if (n.detail != 0) {
    if (s->mode & kSheetApplying) {
      s->state |= kSheetHeld;
      s->pending = n;
      return;
    }
    build(s, object, false);
    return;
  }
  const bool held = (s->state & kSheetHeld) && objectOf(&s->pending) == object;
  if (object != s->object && !held) return;
  // An object that goes is not shown again, nor asked anything by the pages; outside documents
  // its container may go next, so the sheet lets go of that too.
  if (destroyed && object == s->object) {
    s->object = nullptr;
    if (!isDocument(s->document)) s->document = nullptr;
  }
  if (s->mode & kSheetApplying) {
    s->state |= kSheetHeld;
    s->pending = APNotifyInfo{n.source, 0, n.object, 0};
  }
  markStale(s);
  postRefresh(s, false);
}

void onDocument(APNotifyInfo* n, HWND listener) {
  if (PropSheet* s = sheetOfWindow(listener)) documentNotice(s, n->source, n->detail, objectOf(n));
}
void onTornDown(APNotifyInfo* n, HWND listener) {
  if (PropSheet* s = sheetOfWindow(listener)) documentNotice(s, n->source, 3, objectOf(n));
}
void onSelected(APNotifyInfo* n, HWND listener) {
  if (PropSheet* s = sheetOfWindow(listener)) selectionNotice(s, *n);
}
void onDestroyed(APNotifyInfo* n, HWND listener) {
  if (PropSheet* s = sheetOfWindow(listener)) selectionNotice(s, APNotifyInfo{n->source, 0, n->object, 0}, true);
}
// A property of the shown object changed elsewhere: the pages that show it reload it.
void onChanged(APNotifyInfo* n, HWND listener) {
  PropSheet* s = sheetOfWindow(listener);
  if (!s || (s->mode & (kSheetClosing | kSheetApplying)) || (s->state & kSheetStale)) return;
  if (!s->object || objectOf(n) != s->object) return;
  SendMessageA(s->hwnd, PSM_QUERYSIBLINGS, WPARAM(std::uint32_t(n->extra)), 0);
}

struct Notice {
  int kind;
  void (*callback)(APNotifyInfo*, HWND);
};
constexpr Notice kNotices[] = {{2, onDocument}, {1, onTornDown}, {5, onSelected}, {4, onDestroyed}, {11, onChanged}};

LRESULT CALLBACK sheetWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  PropSheet* s = sheetOfWindow(window);
  if (!s) return DefWindowProcA(window, message, wParam, lParam);
  const WNDPROC previous = s->oldWndProc;
  switch (message) {
    case WM_TIMER:
      if (wParam != kRefreshTimer) break;
      onTick(s, false);
      return 0;
    case kSheetRefresh: onTick(s, wParam == 1); return 0;
    case kSheetHeldNotice:
      if (s->state & kSheetHeld) {
        s->state &= ~kSheetHeld;
        const APNotifyInfo held = s->pending;
        selectionNotice(s, held);
      }
      return 0;
    case WM_COMMAND: {
      // OK and Apply put what every page holds: one step of the design's undo.
      if (LOWORD(wParam) != IDOK && LOWORD(wParam) != kApplyButton) break;
      UIManager* owner = s->object ? PRSHTfindDocument(s->object) : nullptr;
      const FormMgr* f = owner ? FMrecord(owner) : nullptr;
      if (!f || !(f->documentFlags & kFMDocDesign)) break;
      lrdesignundo::StepsAsOne together(owner);
      return CallWindowProcA(previous, window, message, wParam, lParam);
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
      const LRESULT r = CallWindowProcA(previous, window, message, wParam, lParam);
      // Reset goes with Apply: both are there exactly while a page holds a change.
      HWND apply = GetDlgItem(window, kApplyButton);
      EnableWindow(GetDlgItem(window, IDCANCEL), apply && IsWindowEnabled(apply));
      return r;
    }
    case WM_CLOSE: {
      // The close box closes the sheet also while Reset is disabled (nothing to reset), which
      // the sheet itself would take as a Cancel that cannot be pressed.
      HWND reset = GetDlgItem(window, IDCANCEL);
      if (!reset || IsWindowEnabled(reset)) break;
      EnableWindow(reset, TRUE);
      const LRESULT r = CallWindowProcA(previous, window, message, wParam, lParam);
      if (IsWindow(reset) && sheetOfWindow(window)) EnableWindow(reset, FALSE);  // still open
      return r;
    }
    case PSM_ISDIALOGMESSAGE: {
      // Escape presses Reset while there is something to reset, else it closes the sheet as
      // the close box does.
      const auto* m = reinterpret_cast<const MSG*>(lParam);
      HWND reset = GetDlgItem(window, IDCANCEL);
      if (m && m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE && reset && !IsWindowEnabled(reset) &&
          (m->hwnd == window || IsChild(window, m->hwnd))) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        return TRUE;
      }
      break;
    }
    case WM_DESTROY: {
      // The window goes before the sheet was let go (the desktop ending): the sheet follows it.
      s->mode |= kSheetClosing;
      s->hwnd = nullptr;
      const LRESULT r = CallWindowProcA(previous, window, message, wParam, lParam);
      if (PropSheet* still = sheetOfWindow(window)) {
        still->hwnd = window;
        release(still);
      }
      return r;
    }
  }
  return CallWindowProcA(previous, window, message, wParam, lParam);
}

// Lets go of the sheet: its pages, and for a modeless sheet its timer, window property,
// notifications and window procedure; the window itself stays.
void detach(PropSheet* s) {
  const bool modal = (s->mode & kSheetModal) != 0;
  if (!(s->mode & kSheetClosing)) removePages(s);
  std::free(const_cast<PROPSHEETPAGEA*>(s->header.ppsp));
  s->header.ppsp = nullptr;
  s->header.nPages = 0;
  letPagesGo(s);
  if (s->hwnd && !(s->mode & kSheetClosing)) SendMessageA(s->hwnd, WM_SETREDRAW, TRUE, 0);
  if (!modal && s->oldWndProc) {
    stopTimer(s);
    for (const Notice& n : kNotices) APNunregister(s->app, moduleInstance(), s->hwnd, n.kind);
    if (GetPropA(s->hwnd, kSheetProperty) == s) {
      RemovePropA(s->hwnd, kSheetProperty);
      SetWindowLongPtrA(s->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s->oldWndProc));
    }
    s->oldWndProc = nullptr;
  }
  auto& sheets = modeless();
  if (auto it = sheets.find(s->app); it != sheets.end() && it->second == s) {
    sheets.erase(it);
    if (s->app) s->app->modelessSheets[1] = 0;
  }
}

void release(PropSheet* s) {
  detach(s);
  delete s;
}

// The application's modeless sheet; one whose window has gone is let go first.
PropSheet* modelessOf(APInfo* app) {
  auto it = modeless().find(app);
  if (it == modeless().end()) return nullptr;
  if (!IsWindow(it->second->hwnd)) {
    it->second->mode |= kSheetClosing;
    release(it->second);
    return nullptr;
  }
  return it->second;
}

// A modeless sheet that shows its window follows the application's notifications through its
// own window procedure.
void attach(PropSheet* s) {
  SetPropA(s->hwnd, kSheetProperty, s);
  for (const Notice& n : kNotices) APNregisterFct(s->app, moduleInstance(), s->hwnd, n.kind, n.callback);
  s->oldWndProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(s->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sheetWindowProc)));
  SendMessageA(s->hwnd, PSM_UNCHANGED, reinterpret_cast<WPARAM>(s->hwnd), 0);
}
}  // namespace
}  // namespace lrpropsheet

void layoutrt::sheetClose(PropSheet* s) {
  s->mode |= kSheetClosing;
  // The page that closes the sheet has let go of it already and would not take itself off the
  // list when it goes: every page lets go here, while all of them are still there.
  lrpropsheet::letPagesGo(s);
  if (s->mode & kSheetModal) return;
  // The desktop destroys the window once the page that closed the sheet has returned.
  if (s->hwnd && s->app && s->app->hwndDesktop)
    PostMessageA(s->app->hwndDesktop, WM_DESTROYLATER, reinterpret_cast<WPARAM>(s->hwnd), 0);
  lrpropsheet::release(s);
}

int layoutrt::sheetOnPage(APInfo* app, UIObject* object, int dialog) {
  if (!app || !object || !lrpropsheet::ownerOf(object)) return 0;
  if (PropSheet* open = lrpropsheet::modelessOf(app)) {
    if (lrpropsheet::setSelection(open, object, false) && open->hwnd)
      if (int at = lrpropsheet::pageOfDialog(open, dialog); at >= 0)
        SendMessageA(open->hwnd, PSM_SETCURSEL, WPARAM(at), 0);
    return 0;
  }
  auto* s = new PropSheet;
  s->app = app;
  s->mode = kSheetModal;
  s->startDialog = dialog;
  lrpropsheet::setSelection(s, object, false);
  const int ok = s->result > 0 ? 1 : 0;
  lrpropsheet::release(s);
  return ok;
}

int b_gotofontpage = 0;

using namespace lrpropsheet;

UIManager* PRSHTfindDocument(UIObject* object) {
  if (!object) return nullptr;
  if (object->objectFlags & kUIOManager) {
    auto* m = static_cast<UIManager*>(object);
    return FMrecord(m) ? m : nullptr;
  }
  UIManager* m = static_cast<UIContainer*>(object)->manager;
  return FMrecord(m) ? m : nullptr;
}

int PRSHTcreate(APInfo* app, UIObject* object) {
  if (!app || !object || !ownerOf(object)) return 0;
  if (modelessOf(app)) return 1;
  auto* s = new PropSheet;
  s->app = app;
  s->mode = kSheetModal;
  setSelection(s, object, false);
  release(s);
  return 1;
}

int PRSHTcreateModeless(APInfo* app, UIObject* object) {
  if (!app) return 0;
  if (PropSheet* s = modelessOf(app)) return setSelection(s, object, false);
  auto* s = new PropSheet;
  s->app = app;
  setSelection(s, object, false);
  if (!s->hwnd) {
    release(s);
    return 0;
  }
  modeless()[app] = s;
  // The application record keeps the sheet's window for the desktop's key routing.
  app->modelessSheets[1] = DWORD(reinterpret_cast<std::uintptr_t>(s->hwnd));
  attach(s);
  return 1;
}

int PRSHTupdateModeless(APInfo* app, UIObject* object) {
  PropSheet* s = modelessOf(app);
  return s ? setSelection(s, object, true) : 0;
}

int PRSHTdestroyModeless(APInfo* app) {
  PropSheet* s = modelessOf(app);
  if (!s) return 0;
  HWND window = s->hwnd;
  release(s);
  DestroyWindow(window);
  return 1;
}

HWND PRSHTmodelessWindow(APInfo* app) {
  PropSheet* s = modelessOf(app);
  return s ? s->hwnd : nullptr;
}

HWND PRSHTgetTargetWindow(APInfo* app) {
  if (!app || !app->hwndDesktop) return nullptr;
  HWND active = APgetActiveChild(app->hwndDesktop);
  if (active && IsWindow(active) && IsWindowVisible(active)) return active;
  if (FormMgrView* form = APgetForm(app->hwndDesktop)) return form->frameWindow ? form->frameWindow : form->formWindow;
  return active;
}
