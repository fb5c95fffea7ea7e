// The pages of the designer's property sheets: the page record every page dialog keeps, the
// procedure all pages share and the two property operations of the controls.
#include <cstdio>
#include <cstring>
#include <optional>

#include "coresvc/appinfo.h"
#include "deskproto/messages.h"
#include "designundo.h"
#include "internal.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/propsheet.h"
#include "designundo.h"
#include "propint.h"

namespace layoutrt {
namespace lrproppage {
// The window property that ties a page dialog to its PropPage: the constructor sets it, pageOf
// reads it and the destructor removes it. Setting, reading and removing must all use this one
// name.
constexpr char kPageProperty[] = "pSD";
// The step GetPropertyValue hands to the object's property menu operation after the value itself
// was read. An answer other than 0 makes the property count as not available, so its control is
// not loaded.
constexpr int kStepMayEdit = 12;

// Until OnSetActive has stored the sheet's window in the sheet record, the parent of the page
// dialog stands in for it.
HWND sheetWindowOf(const PropPage* p) { return p->sheet && p->sheet->hwnd ? p->sheet->hwnd : GetParent(p->hwnd); }

// A dialog procedure's return value tells Windows just that the message was handled; the answer to
// a notification has to be left in DWLP_MSGRESULT before returning TRUE.
void setResult(HWND window, LRESULT result) { SetWindowLongPtrA(window, DWLP_MSGRESULT, result); }

// Help on a page: the desktop shows the topic of the page's dialog, when it has one.
void pageHelp(const PropPage* p) {
  PropSheet* sheet = p->sheet;
  // The index is used to address the header's page array, so a page whose procedure was not found
  // there, or an index past nPages, gets no help.
  if (!sheet || !sheet->app || !sheet->header.ppsp || p->index < 0 || UINT(p->index) >= sheet->header.nPages) return;
  // The template field is compared as a number, which fits pages described by a resource number
  // rather than by a name.
  const ULONG_PTR dialog = ULONG_PTR(sheet->header.ppsp[p->index].pszTemplate);
  const FMpageRow* rows = FMpageTable();
  for (std::uint32_t row = 0; row < kFMNoPageRow; ++row)
    if (rows[row].dialog == dialog) {
      if (rows[row].help && sheet->app->hwndDesktop)
        SendMessageA(sheet->app->hwndDesktop, WM_DOHELP, 0, LPARAM(rows[row].help));
      return;
    }
}

}  // namespace lrproppage

// The page finds its place in the sheet by its dialog procedure, and the first match wins. That is
// why pages need procedures of their own: two pages sharing one would both get the lower index.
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

// The page owns its controls and deletes them here. The sheet is told and the list of pages
// updated just when the sheet pointer is still set; OnApply and OnReset clear it before they close
// the sheet.
PropPage::~PropPage() {
  if (sheet && !(sheet->mode & kSheetClosing))
    SendMessageA(lrproppage::sheetWindowOf(this), PSM_UNCHANGED, reinterpret_cast<WPARAM>(hwnd), 0);
  for (PropControl* c : controls) delete c;
  controls.clear();
  RemovePropA(hwnd, lrproppage::kPageProperty);
  if (sheet) std::erase(sheet->pages, this);
}

// Gives the first control made for the dialog item, or null. While a page is being built it finds
// the controls added so far, which is what partner lookups depend on.
PropControl* PropPage::control(int id) const {
  for (PropControl* c : controls)
    if (c && c->id == id) return c;
  return nullptr;
}

// The first activation fills every control; later ones return at once, so edits survive switching
// pages. If a control refuses, the page is neither marked nor counted, and the next activation
// starts over.
bool PropPage::OnSetActive(HWND sheetWindow) {
  if (flags & kInitialised) return true;
  if (sheet) sheet->hwnd = sheetWindow;
  for (PropControl* c : controls)
    if (c && !c->Activate()) return false;
  if (sheet) ++sheet->activePages;
  flags |= kInitialised;
  return true;
}

// One control that does not validate keeps the user on the page. While the sheet is removing pages
// the check is skipped, so that bad input cannot hold up the removal.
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
  // What the page's controls put on a designed object is one step of the design's undo.
  std::optional<lrdesignundo::StepsAsOne> together;
  if (UIManager* owner = sheet && sheet->object ? UIOmanager(sheet->object) : nullptr)
    if (const FormMgr* f = FMrecord(owner); f && (f->documentFlags & kFMDocDesign)) together.emplace(owner);
  // The mode bit tells controls that refresh themselves during the apply, such as the typeface
  // list, that other controls may still be waiting to write. Both ways out of the loop clear it.
  if (sheet) sheet->mode |= kSheetApplying;
  for (PropControl* c : controls)
    if (c && !c->Apply()) {
      if (sheet) sheet->mode &= ~kSheetApplying;
      return PSNRET_INVALID_NOCHANGEPAGE;
    }
  if (!sheet) return PSNRET_NOERROR;
  sheet->mode &= ~kSheetApplying;
  SendMessageA(lrproppage::sheetWindowOf(this), PSM_UNCHANGED, reinterpret_cast<WPARAM>(hwnd), 0);
  // Every initialised page counts the sheet down, and the last one closes it: with three pages
  // shown the count goes 3, 2, 1, 0 and the third apply calls sheetClose. The pointer is cleared
  // first, so this record no longer refers to the closed sheet.
  if (closing && (flags & kInitialised) && --sheet->activePages <= 0) {
    PropSheet* closed = sheet;
    sheet = nullptr;
    sheetClose(closed);
  }
  return PSNRET_NOERROR;
}

// With closeBox set the pages count the sheet down as a closing apply does. Otherwise the controls
// reload from the object and the countdown prepared by OnQueryCancel runs; pages that were not
// shown take no part in it.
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

// Runs before the pages get their reset: it notes the page to return to and how many initialised
// pages will each take one off resetRemaining. True becomes a FALSE message result, which lets the
// cancel go on.
bool PropPage::OnQueryCancel() {
  if (sheet) {
    sheet->resetPage = index;
    sheet->resetRemaining = sheet->activePages;
  }
  return true;
}

// Controls showing the changed property reload. They are marked changed first because Refresh does
// nothing for an unmarked control; if no control is left with a pending edit, the sheet hears that
// the page is unchanged.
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

// The changed flag has two uses: it marks a pending edit, and it asks Refresh for a reload. Here
// it is the second.
bool PropControl::Activate() {
  SetChanged(true);
  Refresh();
  return true;
}

// After writing, the control reads the property back, so it shows what the object made of the
// value, and the reload drops the changed flag.
bool PropControl::Apply() {
  if (flags & kChanged) {
    PutPropertyValue(value);
    Refresh();
  }
  return true;
}

// The buffer must hold 256 bytes. It is zeroed first, so a property shorter than the type it is
// later read as is widened with zeros. Success needs both the read and the may-edit step to answer
// 0.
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
  // In a design the change is one that undo takes back.
  UIManager* owner = UIOmanager(o);
  const FormMgr* designed = owner ? FMrecord(owner) : nullptr;
  const int rc = designed && (designed->documentFlags & kFMDocDesign)
                     ? lrdesignundo::putProperty(owner, o, key, buffer)
                     : UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, key, const_cast<void*>(buffer));
  // A design changed through the sheet is one to save, as one changed in its window.
  UIManager* document = rc == 0 ? owner : nullptr;
  if (const FormMgr* f = document ? FMrecord(document) : nullptr; f && (f->documentFlags & kFMDocDesign))
    FMsetModified(document, 1);
  // The design window applies the same value to every selected object.
  if (HWND target = PRSHTgetTargetWindow(sheet->app)) {
    // The entry carries the address of the buffer, not a copy of the value, so the buffer has to
    // stay valid during the call.
    const FMmenuInfo entry{key, kFMInfoValue | kFMInfoPointer, reinterpret_cast<std::uintptr_t>(buffer), 0};
    CTRLsendMenuCommand(sheet->app, reinterpret_cast<LPARAM>(pageWindow), target, &entry);
  }
}

PropPage* pageOf(HWND window) { return static_cast<PropPage*>(GetPropA(window, lrproppage::kPageProperty)); }

INT_PTR pageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // A page without controls of its own.
    if (!pageOf(window)) {
      const auto* description = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
      new PropPage(window, description ? reinterpret_cast<PropSheet*>(description->lParam) : nullptr,
                   DLGPROC(pageProcedure));
    }
    return TRUE;
  }
  // Owner-drawn items can be measured while the dialog is still being created, before
  // WM_INITDIALOG has made a page record, so this comes ahead of the lookup.
  if (message == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (item) measurePageItem(window, item);
    return TRUE;
  }
  PropPage* p = pageOf(window);
  if (!p) return FALSE;
  switch (message) {
    // The record dies with its window; nothing after this may use p.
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
      // The coordinates go through short so that positions left of or above the client area stay
      // negative.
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
          // Fetched before the apply, because OnApply clears the page's sheet pointer when it
          // closes the sheet.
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
