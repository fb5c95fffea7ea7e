// The designer's property sheets: a modal sheet for one object, and one modeless sheet per
// application that stays beside the design windows and is rebuilt when it is given another
// object. The pages are the ones the object's class lists through its property-sheet steps.
#include <cstdlib>
#include <cstring>
#include <map>

#include "coresvc/appinfo.h"
#include "internal.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/propsheet.h"

namespace lrpropsheet {
namespace {
constexpr std::uint32_t kStale = 0x2;
constexpr std::uint32_t kModal = 0x4, kRemovingPages = 0x8;

struct PropSheet {
  PROPSHEETHEADERA header{};
  APInfo* app = nullptr;
  UIManager* document = nullptr;
  UIObject* object = nullptr;
  HWND hwnd = nullptr;
  std::uint32_t state = kStale, mode = 0, requestFlags = 0;
  char caption[256] = {};
};

// The modeless sheet of each application record (the record's own slots are 32-bit words).
std::map<APInfo*, PropSheet*>& modeless() {
  static std::map<APInfo*, PropSheet*> sheets;
  return sheets;
}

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
  s->mode |= kRemovingPages;
  if (s->hwnd) {
    SendMessageA(s->hwnd, WM_SETREDRAW, FALSE, 0);
    EnableWindow(s->hwnd, FALSE);
    HWND tabs = reinterpret_cast<HWND>(SendMessageA(s->hwnd, PSM_GETTABCONTROL, 0, 0));
    for (int i = tabs ? TabCtrl_GetItemCount(tabs) - 1 : -1; i >= 0; --i)
      SendMessageA(s->hwnd, PSM_REMOVEPAGE, WPARAM(i), 0);
  }
  // The page list is the base steps' array; it is freed here rather than through the shown
  // object, which may have gone by now.
  std::free(const_cast<PROPSHEETPAGEA*>(s->header.ppsp));
  s->header.ppsp = nullptr;
  s->header.nPages = 0;
  s->mode &= ~kRemovingPages;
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

int build(PropSheet* s, UIObject* object, bool forced) {
  s->state &= ~kStale;
  if (!s->hwnd) {
    s->object = object;
    FMsheetRequest r = requestFor(s, object);
    sheetStep(object, 7, &r);
    if (!(s->mode & kModal)) r.header.dwFlags |= PSH_MODELESS;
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
    const INT_PTR result = PropertySheetA(&s->header);
    if (s->mode & kModal) return result >= 0 ? 1 : 0;
    if (result == -1 || result == 0) return 0;
    s->hwnd = reinterpret_cast<HWND>(result);
    return 1;
  }
  if (s->header.nPages) {
    if (object == s->object && !forced) {
      EnableWindow(s->hwnd, TRUE);
      return 1;
    }
    removePages(s);
  }
  s->object = object;
  FMsheetRequest r = requestFor(s, object);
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

int setSelection(PropSheet* s, UIObject* object, bool forced) {
  UIManager* document = object ? PRSHTfindDocument(object) : nullptr;
  if (!object || !document) {
    s->document = nullptr;
    removePages(s);
    s->object = nullptr;
    s->state |= kStale;
    if (s->hwnd) EnableWindow(s->hwnd, FALSE);
    return 0;
  }
  if (document != s->document) {
    s->document = document;
    forced = true;
  }
  return build(s, object, forced);
}

void release(PropSheet* s) {
  removePages(s);
  if (s->hwnd) SendMessageA(s->hwnd, WM_SETREDRAW, TRUE, 0);
  auto& sheets = modeless();
  if (auto it = sheets.find(s->app); it != sheets.end() && it->second == s) sheets.erase(it);
  delete s;
}

// The application's modeless sheet; one whose window the user has closed is let go first.
PropSheet* modelessOf(APInfo* app) {
  auto it = modeless().find(app);
  if (it == modeless().end()) return nullptr;
  if (!IsWindow(it->second->hwnd)) {
    release(it->second);
    return nullptr;
  }
  return it->second;
}
}  // namespace
}  // namespace lrpropsheet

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
  if (!app || !object || !PRSHTfindDocument(object)) return 0;
  if (modelessOf(app)) return 1;
  auto* s = new PropSheet;
  s->app = app;
  s->mode = kModal;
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
