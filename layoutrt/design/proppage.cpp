// The pages of the designer's property sheets: the page record every page dialog keeps, the
// procedure all pages share, the controls that bind a dialog item to a property of the shown
// object (texts, names and check boxes), and the page dialogs' own procedures.
#include <cstdio>
#include <cstring>

#include "coresvc/appinfo.h"
#include "deskproto/messages.h"
#include "internal.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/propsheet.h"
#include "propint.h"

namespace layoutrt {
namespace lrproppage {
constexpr char kPageProperty[] = "pSD";
constexpr int kStepMayEdit = 12;
constexpr std::uint32_t kRequestPrototype = 0x4;
constexpr int kShownText = 47;

HWND sheetWindowOf(const PropPage* p) { return p->sheet && p->sheet->hwnd ? p->sheet->hwnd : GetParent(p->hwnd); }

void setResult(HWND window, LRESULT result) { SetWindowLongPtrA(window, DWLP_MSGRESULT, result); }

// Help on a page: the desktop shows the topic of the page's dialog, when it has one.
void pageHelp(const PropPage* p) {
  PropSheet* sheet = p->sheet;
  if (!sheet || !sheet->app || !sheet->header.ppsp || p->index < 0 || UINT(p->index) >= sheet->header.nPages) return;
  const ULONG_PTR dialog = ULONG_PTR(sheet->header.ppsp[p->index].pszTemplate);
  const FMpageRow* rows = FMpageTable();
  for (std::uint32_t row = 0; row < kFMNoPageRow; ++row)
    if (rows[row].dialog == dialog) {
      if (rows[row].help && sheet->app->hwndDesktop)
        SendMessageA(sheet->app->hwndDesktop, WM_DOHELP, 0, LPARAM(rows[row].help));
      return;
    }
}

// An edit bound to a text property.
class TextControl : public PropControl {
 public:
  using PropControl::PropControl;
  bool ReadControl() override {
    std::memset(value, 0, sizeof value);
    if (window) GetWindowTextA(window, reinterpret_cast<char*>(value), 255);
    return true;
  }
  void OnCommand(int code) override {
    if (code != EN_CHANGE || (flags & kUpdating) || !window || GetFocus() != window) return;
    SetChanged(ReadControl());
    if (flags & kChanged) Changed();
  }
  bool Refresh() override {
    if (!(flags & kChanged)) return true;
    flags |= kUpdating;
    bool ok = true;
    PropSheet* sheet = page->sheet;
    if (sheet && (sheet->requestFlags & kRequestPrototype) && sheet->object) {
      // A prototype shows its class, not a name of its own, and cannot be renamed.
      const UIClassInfo* cls = sheet->object->cls;
      const char* name = cls->displayName && cls->displayName[0] ? cls->displayName : cls->className;
      char format[32] = {}, text[kShownText + 1] = {};
      loadText(4823, format, sizeof format);
      std::snprintf(text, sizeof text, format[0] ? format : "PROTO:%s", name ? name : "");
      if (window) {
        SetWindowTextA(window, text);
        EnableWindow(window, FALSE);
      }
    } else {
      char text[256] = {};
      ok = GetPropertyValue(text);
      if (ok && window) {
        text[kShownText] = 0;
        SetWindowTextA(window, text);
        EnableWindow(window, TRUE);
      }
    }
    flags &= ~(kUpdating | kChanged);
    return ok;
  }
};

// The name of an object: legal characters and unique in its container.
class NameControl : public TextControl {
 public:
  using TextControl::TextControl;
  bool Validate() override {
    const char* name = reinterpret_cast<const char*>(value);
    unsigned problem = 0;
    if (!UIOisLegalName(name)) {
      problem = 28293;
    } else if (PropSheet* sheet = page->sheet; sheet && sheet->object) {
      UIObject* o = sheet->object;
      UIObject* container = (o->objectFlags & kUIOManager) ? nullptr : o->container;
      if (container && !UICisUniqueName(container, o, name)) problem = 28266;
    }
    if (!problem) return true;
    char text[256] = {};
    loadText(problem, text, sizeof text);
    MessageBoxA(pageWindow, text, nullptr, MB_OK);
    return false;
  }
};

// A check box bound to a logical property.
class CheckControl : public PropControl {
 public:
  using PropControl::PropControl;
  bool ReadControl() override {
    if (!window || !IsWindowEnabled(window)) return false;
    const std::int32_t on = SendMessageA(window, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    std::memcpy(value, &on, sizeof on);
    return true;
  }
  void OnCommand(int code) override {
    if (code != BN_CLICKED || (flags & kUpdating)) return;
    std::int32_t current = 0;
    alignas(8) std::uint8_t property[256] = {};
    const bool read = GetPropertyValue(property) && ReadControl();
    std::memcpy(&current, property, sizeof current);
    std::int32_t shown = 0;
    std::memcpy(&shown, value, sizeof shown);
    SetChanged(read && (current != 0) != (shown != 0));
    if (flags & kChanged) Changed();
  }
  bool Refresh() override {
    if (!(flags & kChanged)) return true;
    flags |= kUpdating;
    alignas(8) std::uint8_t property[256] = {};
    const bool ok = GetPropertyValue(property);
    if (window) {
      if (ok) {
        std::int32_t on = 0;
        std::memcpy(&on, property, sizeof on);
        SendMessageA(window, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
        EnableWindow(window, TRUE);
      } else if (!(flags & kKeepEnabled)) {
        EnableWindow(window, FALSE);
      }
    }
    flags &= ~(kUpdating | kChanged);
    return ok;
  }
};

constexpr std::uint32_t kGeneralName = 35, kGeneralTranslucent = 36;

INT_PTR CALLBACK generalPage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The page record of a page dialog at its start: a bare page, or the page of its procedure.
PropPage* makePage(HWND window, LPARAM lParam, DLGPROC procedure) {
  const auto* description = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
  auto* sheet = description ? reinterpret_cast<PropSheet*>(description->lParam) : nullptr;
  return new PropPage(window, sheet, procedure);
}

INT_PTR CALLBACK generalPage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INITDIALOG) return pageProcedure(window, message, wParam, lParam);
  PropPage* p = makePage(window, lParam, generalPage);
  p->add(new NameControl(p, 3102, kGeneralName));
  p->add(new CheckControl(p, 3114, kGeneralTranslucent));
  // Not built: the colour list 3111 and its custom colours come with the colour controls.
  return TRUE;
}

INT_PTR CALLBACK undefinedPage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return pageProcedure(window, message, wParam, lParam);
}
}  // namespace lrproppage


PropPage::PropPage(HWND window, PropSheet* owner, DLGPROC procedure) : sheet(owner), hwnd(window) {
  SetPropA(window, lrproppage::kPageProperty, this);
  if (!sheet) return;
  for (UINT i = 0; sheet->header.ppsp && i < sheet->header.nPages; ++i)
    if (sheet->header.ppsp[i].pfnDlgProc == procedure) {
      index = int(i);
      break;
    }
  sheet->pages.push_back(this);
}

PropPage::~PropPage() {
  if (sheet && !(sheet->mode & kSheetClosing))
    SendMessageA(lrproppage::sheetWindowOf(this), PSM_UNCHANGED, reinterpret_cast<WPARAM>(hwnd), 0);
  for (PropControl* c : controls) delete c;
  controls.clear();
  RemovePropA(hwnd, lrproppage::kPageProperty);
  if (sheet) std::erase(sheet->pages, this);
}

PropControl* PropPage::control(int id) const {
  for (PropControl* c : controls)
    if (c && c->id == id) return c;
  return nullptr;
}

bool PropPage::OnSetActive(HWND sheetWindow) {
  if (flags & kInitialised) return true;
  if (sheet) sheet->hwnd = sheetWindow;
  for (PropControl* c : controls)
    if (c && !c->Activate()) return false;
  if (sheet) ++sheet->activePages;
  flags |= kInitialised;
  return true;
}

bool PropPage::OnKillActive(HWND sheetWindow) {
  if (sheet) {
    sheet->hwnd = sheetWindow;
    if (sheet->mode & kSheetRemovingPages) return true;
  }
  for (PropControl* c : controls)
    if (c && !c->CheckValid()) return false;
  return true;
}

LRESULT PropPage::OnApply(bool closing) {
  if (sheet) sheet->mode |= kSheetApplying;
  for (PropControl* c : controls)
    if (c && !c->Apply()) {
      if (sheet) sheet->mode &= ~kSheetApplying;
      return PSNRET_INVALID_NOCHANGEPAGE;
    }
  if (!sheet) return PSNRET_NOERROR;
  sheet->mode &= ~kSheetApplying;
  SendMessageA(lrproppage::sheetWindowOf(this), PSM_UNCHANGED, reinterpret_cast<WPARAM>(hwnd), 0);
  if (closing && (flags & kInitialised) && --sheet->activePages <= 0) {
    PropSheet* closed = sheet;
    sheet = nullptr;
    sheetClose(closed);
  }
  return PSNRET_NOERROR;
}

void PropPage::OnReset(bool closeBox) {
  if (!sheet) return;
  if (closeBox) {
    flags |= kClosed;
    if ((flags & kInitialised) && --sheet->activePages <= 0) {
      PropSheet* closed = sheet;
      sheet = nullptr;
      sheetClose(closed);
    }
    return;
  }
  if (!(flags & kInitialised)) return;
  bool all = true;
  for (PropControl* c : controls)
    if (c && !c->Refresh()) all = false;
  if (all) SendMessageA(lrproppage::sheetWindowOf(this), PSM_UNCHANGED, reinterpret_cast<WPARAM>(hwnd), 0);
  // The sheet stays open on the page where Reset was pressed once every page has reloaded.
  if (--sheet->resetRemaining <= 0) {
    PostMessageA(lrproppage::sheetWindowOf(this), PSM_SETCURSEL, WPARAM(sheet->resetPage), 0);
    sheet->resetRemaining = 0;
  }
}

bool PropPage::OnQueryCancel() {
  if (sheet) {
    sheet->resetPage = index;
    sheet->resetRemaining = sheet->activePages;
  }
  return true;
}

void PropPage::OnSiblingQuery(std::uint32_t key) {
  bool any = false;
  for (PropControl* c : controls)
    if (c && c->key == key) {
      c->SetChanged(true);
      c->Refresh();
    }
  for (PropControl* c : controls)
    if (c && (c->flags & PropControl::kChanged)) any = true;
  if (!any && sheet) SendMessageA(lrproppage::sheetWindowOf(this), PSM_UNCHANGED, reinterpret_cast<WPARAM>(hwnd), 0);
}

PropControl::PropControl(PropPage* owner, int control, std::uint32_t propertyKey)
    : pageWindow(owner->hwnd), page(owner), id(control), key(propertyKey), window(GetDlgItem(owner->hwnd, control)) {}

bool PropControl::Activate() {
  SetChanged(true);
  Refresh();
  return true;
}

bool PropControl::Apply() {
  if (flags & kChanged) {
    PutPropertyValue(value);
    Refresh();
  }
  return true;
}

bool PropControl::GetPropertyValue(void* buffer) {
  std::memset(buffer, 0, 256);
  PropSheet* sheet = page ? page->sheet : nullptr;
  UIObject* o = sheet ? sheet->object : nullptr;
  if (!o) return false;
  FMsheetRequest r{};
  r.object = o;
  r.page = page->index;
  r.property = key;
  r.header.hwndParent = pageWindow;
  if (UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, key, buffer) != 0) return false;
  return UIop<UIOpropertyMenuOp>(o, kSlotPropertyMenu)(o, lrproppage::kStepMayEdit, &r) == 0;
}

void PropControl::PutPropertyValue(const void* buffer) {
  PropSheet* sheet = page ? page->sheet : nullptr;
  UIObject* o = sheet ? sheet->object : nullptr;
  if (!o) return;
  UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, key, const_cast<void*>(buffer));
  // The design window applies the same value to every selected object.
  if (HWND target = PRSHTgetTargetWindow(sheet->app)) {
    const FMmenuInfo entry{key, kFMInfoValue | kFMInfoPointer, reinterpret_cast<std::uintptr_t>(buffer), 0};
    CTRLsendMenuCommand(sheet->app, reinterpret_cast<LPARAM>(pageWindow), target, &entry);
  }
}

PropPage* pageOf(HWND window) { return static_cast<PropPage*>(GetPropA(window, lrproppage::kPageProperty)); }

DLGPROC pageProcedureOfRow(std::uint32_t row) {
  // Not built: the pages of the other rows come with their controls; until then they are
  // bare pages.
  return row == 1 ? lrproppage::generalPage : lrproppage::undefinedPage;
}

INT_PTR pageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    if (!pageOf(window)) lrproppage::makePage(window, lParam, lrproppage::undefinedPage);
    return TRUE;
  }
  PropPage* p = pageOf(window);
  if (!p) return FALSE;
  switch (message) {
    case WM_DESTROY: delete p; return FALSE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (PropControl* c = item ? p->control(int(item->CtlID)) : nullptr) c->DrawItem(item);
      return TRUE;
    }
    case WM_COMMAND:
      if (PropControl* c = p->control(LOWORD(wParam))) c->OnCommand(HIWORD(wParam));
      return FALSE;
    case WM_MOUSEMOVE:
      if (PropControl* c = p->control(3111)) c->OnMouseMove(wParam, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
      return FALSE;
    case PSM_CHANGED:
      SendMessageA(lrproppage::sheetWindowOf(p), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
      return TRUE;
    case PSM_QUERYSIBLINGS: p->OnSiblingQuery(std::uint32_t(wParam)); return FALSE;
    case WM_HELP: lrproppage::pageHelp(p); return TRUE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const PSHNOTIFY*>(lParam);
      if (!note) return FALSE;
      HWND sheetWindow = note->hdr.hwndFrom;
      switch (note->hdr.code) {
        case PSN_SETACTIVE: lrproppage::setResult(window, p->OnSetActive(sheetWindow) ? 0 : 1); return TRUE;
        case PSN_KILLACTIVE: lrproppage::setResult(window, p->OnKillActive(sheetWindow) ? FALSE : TRUE); return TRUE;
        case PSN_APPLY: {
          HWND sheetOf = lrproppage::sheetWindowOf(p);
          lrproppage::setResult(window, p->OnApply(note->lParam != 0));
          // What the writes of the apply told the sheet is handled once they are over.
          PostMessageA(sheetOf, kSheetHeldNotice, 0, 0);
          return TRUE;
        }
        case PSN_RESET: p->OnReset(note->lParam != 0); lrproppage::setResult(window, 0); return TRUE;
        case PSN_QUERYCANCEL: lrproppage::setResult(window, p->OnQueryCancel() ? FALSE : TRUE); return TRUE;
        case PSN_HELP: lrproppage::pageHelp(p); lrproppage::setResult(window, 0); return TRUE;
      }
      lrproppage::setResult(window, 0);
      return FALSE;
    }
  }
  return FALSE;
}
}  // namespace layoutrt
