// Property sheets: a dialog with a tab control, one child dialog per page built from the
// page's template, and OK / Cancel / Apply / Help buttons. The pages hear of activation,
// validation, applying and cancelling through WM_NOTIFY with the PSN_* codes and answer
// through DWLP_MSGRESULT. A wizard (PSH_WIZARD) hides the tabs and walks the pages with
// Back / Next / Finish; each page's answer to PSN_WIZBACK / PSN_WIZNEXT / PSN_SETACTIVE may
// keep it (-1) or choose the page by its template's resource id.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "comctl_internal.h"
#include "win32/resource.h"
#include "win32/textconv.h"

struct _PSP {
  PROPSHEETPAGEA page{};
};

namespace vrcomctl {
namespace {

const char* const kSheetProp = "VrPropertySheet";

// ---- Templates ----

// Skips a menu, class or caption field of a template: 0, 0xFFFF and an ordinal, or a string.
const uint8_t* SkipField(const uint8_t* at, const uint8_t* end, std::u16string* text = nullptr) {
  if (at + 2 > end) return nullptr;
  WORD first;
  std::memcpy(&first, at, 2);
  if (first == 0) return at + 2;
  if (first == 0xFFFF) return at + 4 <= end ? at + 4 : nullptr;
  while (at + 2 <= end) {
    WORD c;
    std::memcpy(&c, at, 2);
    at += 2;
    if (c == 0) return at;
    if (text) text->push_back(static_cast<char16_t>(c));
  }
  return nullptr;
}

const uint8_t* AlignDword(const uint8_t* at, const uint8_t* base) {
  size_t offset = static_cast<size_t>(at - base);
  return base + ((offset + 3) & ~size_t{3});
}

struct TemplateInfo {
  bool extended = false;
  DWORD style = 0;
  int cx = 0, cy = 0;
  std::string caption;
  size_t size = 0;  // bytes through the last item
};

// Walks a template to learn its size, style, extent and caption; false when it is damaged.
bool ReadTemplate(const uint8_t* base, size_t limit, TemplateInfo& info) {
  const uint8_t* end = base + limit;
  if (limit < sizeof(DLGTEMPLATE)) return false;
  WORD version, signature;
  std::memcpy(&version, base, 2);
  std::memcpy(&signature, base + 2, 2);
  info.extended = version == 1 && signature == 0xFFFF;
  const uint8_t* at;
  int items;
  if (info.extended) {
    if (limit < sizeof(DLGTEMPLATEEX)) return false;
    DLGTEMPLATEEX head;
    std::memcpy(&head, base, sizeof head);
    info.style = head.style;
    info.cx = head.cx;
    info.cy = head.cy;
    items = head.cDlgItems;
    at = base + sizeof head;
  } else {
    DLGTEMPLATE head;
    std::memcpy(&head, base, sizeof head);
    info.style = head.style;
    info.cx = head.cx;
    info.cy = head.cy;
    items = head.cdit;
    at = base + sizeof head;
  }
  std::u16string caption;
  if (!(at = SkipField(at, end)) || !(at = SkipField(at, end)) || !(at = SkipField(at, end, &caption))) return false;
  info.caption = vrplat::Utf16ToAnsi(caption.c_str(), static_cast<int>(caption.size()));
  if (info.style & DS_SETFONT) {
    at += info.extended ? 6 : 2;
    std::u16string face;
    if (at > end || !(at = SkipField(at, end, &face))) return false;
  }
  for (int n = 0; n < items; ++n) {
    at = AlignDword(at, base);
    at += info.extended ? sizeof(DLGITEMTEMPLATEEX) : sizeof(DLGITEMTEMPLATE);
    if (at > end || !(at = SkipField(at, end)) || !(at = SkipField(at, end))) return false;
    if (at + 2 > end) return false;
    WORD extra;
    std::memcpy(&extra, at, 2);
    at += 2 + extra;
    if (at > end) return false;
  }
  info.size = static_cast<size_t>(at - base);
  return true;
}

// The page's template (a resource or in memory) and how far it may be read.
const uint8_t* PageTemplate(const PROPSHEETPAGEA& page, size_t& limit) {
  if (page.dwFlags & PSP_DLGINDIRECT) {
    limit = 1 << 20;  // walked, not trusted: ReadTemplate stops at its end
    return reinterpret_cast<const uint8_t*>(page.pResource);
  }
  HRSRC found = FindResourceA(page.hInstance, page.pszTemplate, RT_DIALOG);
  if (!found) return nullptr;
  limit = SizeofResource(page.hInstance, found);
  return static_cast<const uint8_t*>(LockResource(LoadResource(page.hInstance, found)));
}

std::string LoadText(HINSTANCE instance, LPCSTR text) {
  if (!text) return "";
  if (!IS_INTRESOURCE(text)) return text;
  char buffer[256] = {};
  LoadStringA(instance, static_cast<UINT>(reinterpret_cast<UINT_PTR>(text)), buffer, sizeof buffer);
  return buffer;
}

// ---- The sheet ----

struct PageSlot {
  HPROPSHEETPAGE handle = nullptr;
  HWND window = nullptr;
  bool changed = false;
  std::vector<uint8_t> templateCopy;
};

PageSlot MakeSlot(HPROPSHEETPAGE page) {
  PageSlot slot;
  slot.handle = page;
  return slot;
}

struct Sheet {
  PROPSHEETHEADERA header{};
  std::vector<PageSlot> pages;
  int current = -1;
  HWND dialog = nullptr;
  HWND tab = nullptr;
  // OK, Cancel, Apply Now and Help are found by their ids when they are used: a sheet's
  // callback may put buttons of its own in their places.
  HWND back = nullptr, next = nullptr, finish = nullptr;
  RECT pageArea{};
  bool modeless = false;
  bool wizard = false;
  bool finishAlways = false;  // PSH_WIZARDHASFINISH: Finish stands beside Next
  bool applied = false;
  bool finished = false;
  bool* started = nullptr;  // set once the sheet's dialog owns this state
};

Sheet* SheetOf(HWND dialog) { return static_cast<Sheet*>(GetPropA(dialog, kSheetProp)); }

// A window is shown by its own style: the sheet itself may not be visible yet.
bool Shown(HWND window) { return window && (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE); }
bool Usable(HWND window) { return Shown(window) && IsWindowEnabled(window); }

INT_PTR Reply(HWND dialog, LRESULT value) {
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, value);
  return TRUE;
}

LRESULT NotifyPage(Sheet& s, int index, UINT code, LPARAM lParam = 0) {
  if (index < 0 || index >= static_cast<int>(s.pages.size()) || !s.pages[index].window) return 0;
  PSHNOTIFY note{};
  note.hdr.hwndFrom = s.dialog;
  note.hdr.idFrom = 0;
  note.hdr.code = code;
  note.lParam = lParam;
  return SendMessageA(s.pages[index].window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
}

std::string PageTitle(const PROPSHEETPAGEA& page) {
  if (page.dwFlags & PSP_USETITLE) return LoadText(page.hInstance, page.pszTitle);
  size_t limit = 0;
  const uint8_t* tmpl = PageTemplate(page, limit);
  TemplateInfo info;
  if (tmpl && ReadTemplate(tmpl, limit, info)) return info.caption;
  return "";
}

bool PageCanBeMade(const PROPSHEETPAGEA& page) {
  size_t limit = 0;
  const uint8_t* tmpl = PageTemplate(page, limit);
  TemplateInfo info;
  return tmpl && ReadTemplate(tmpl, limit, info);
}

bool CreatePageWindow(Sheet& s, int index) {
  PageSlot& slot = s.pages[index];
  if (slot.window) return true;
  PROPSHEETPAGEA& page = slot.handle->page;
  size_t limit = 0;
  const uint8_t* tmpl = PageTemplate(page, limit);
  TemplateInfo info;
  if (!tmpl || !ReadTemplate(tmpl, limit, info)) return false;
  if ((page.dwFlags & PSP_USECALLBACK) && page.pfnCallback && !page.pfnCallback(nullptr, PSPCB_CREATE, &page))
    return false;
  // A page is a hidden child control of the sheet whatever its template says.
  slot.templateCopy.assign(tmpl, tmpl + info.size);
  DWORD style = info.style;
  style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE | WS_DISABLED |
             DS_SETFOREGROUND | DS_CENTER);
  style |= WS_CHILD | DS_CONTROL | DS_3DLOOK;
  std::memcpy(slot.templateCopy.data() + (info.extended ? offsetof(DLGTEMPLATEEX, style) : 0), &style, 4);
  HWND window = CreateDialogIndirectParamA(page.hInstance, reinterpret_cast<LPCDLGTEMPLATEA>(slot.templateCopy.data()),
                                           s.dialog, page.pfnDlgProc, reinterpret_cast<LPARAM>(&page));
  if (!window) return false;
  slot.window = window;
  SetWindowPos(window, HWND_TOP, s.pageArea.left, s.pageArea.top, s.pageArea.right - s.pageArea.left,
               s.pageArea.bottom - s.pageArea.top, SWP_NOACTIVATE);
  return true;
}

// Asks the current page to let go (PSN_KILLACTIVE); false when it keeps the focus.
bool Leave(Sheet& s) {
  if (s.current < 0) return true;
  if (NotifyPage(s, s.current, PSN_KILLACTIVE)) return false;
  return true;
}

// The page whose template has this resource id; -1 when none has.
int IndexOfId(const Sheet& s, LRESULT id) {
  for (size_t n = 0; n < s.pages.size(); ++n) {
    const PROPSHEETPAGEA& page = s.pages[n].handle->page;
    if (!(page.dwFlags & PSP_DLGINDIRECT) && IS_INTRESOURCE(page.pszTemplate) &&
        reinterpret_cast<UINT_PTR>(page.pszTemplate) == static_cast<UINT_PTR>(id))
      return static_cast<int>(n);
  }
  return -1;
}

// Keeps the focus out of a page that is being hidden: it goes to the new page's first tab
// stop, else to the tab control (a wizard: the default button). A focus elsewhere stays.
void MoveFocus(Sheet& s, HWND oldPage, HWND newPage) {
  HWND focus = GetFocus();
  if (!oldPage || !focus || (focus != oldPage && !IsChild(oldPage, focus))) return;
  HWND target = newPage ? GetNextDlgTabItem(newPage, nullptr, FALSE) : nullptr;
  if (target && !IsChild(newPage, target)) target = nullptr;
  if (!target) {
    if (s.wizard) {
      LRESULT def = SendMessageA(s.dialog, DM_GETDEFID, 0, 0);
      if (HIWORD(def) == DC_HASDEFID) target = GetDlgItem(s.dialog, LOWORD(def));
    } else {
      target = s.tab;
    }
  }
  if (target && Usable(target)) SendMessageA(s.dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
}

// Makes a page current. A wizard's page may refuse PSN_SETACTIVE with -1 (the walk goes on
// in `direction`, forwards when 0) or name another page by its resource id; false when no
// page took the activation.
bool Enter(Sheet& s, int index, int direction = 0) {
  int count = static_cast<int>(s.pages.size());
  for (int tries = 0; tries <= count; ++tries) {
    if (index < 0 || index >= count || !CreatePageWindow(s, index)) return false;
    LRESULT answer = NotifyPage(s, index, PSN_SETACTIVE);
    if (s.wizard && answer != 0) {
      int to = answer == -1 ? index + (direction < 0 ? -1 : 1) : IndexOfId(s, answer);
      if (to >= 0 && to != index) {
        if (answer != -1) direction = to < index ? -1 : 1;
        index = to;
        continue;
      }
      if (answer == -1) return false;
    }
    HWND old = s.current >= 0 && s.current != index ? s.pages[s.current].window : nullptr;
    if (old) ShowWindow(old, SW_HIDE);
    s.current = index;
    s.finished = false;
    SendMessageA(s.tab, TCM_SETCURSEL, index, 0);
    ShowWindow(s.pages[index].window, SW_SHOW);
    if (HWND help = GetDlgItem(s.dialog, IDHELP)) EnableWindow(help, (s.pages[index].handle->page.dwFlags & PSP_HASHELP) != 0);
    MoveFocus(s, old, s.pages[index].window);
    return true;
  }
  return false;
}

bool SelectPage(Sheet& s, int index, int direction = 0) {
  if (index < 0 || index >= static_cast<int>(s.pages.size())) return false;
  if (index == s.current) {
    s.finished = false;  // a modeless sheet that was closed takes its page back
    return true;
  }
  if (!Leave(s)) return false;
  return Enter(s, index, direction) && s.current >= 0;
}

// Ctrl+Tab and Ctrl+PgDn: the next page, round to the first; with Shift or PgUp the previous.
void CyclePage(Sheet& s, bool back) {
  int count = static_cast<int>(s.pages.size());
  if (s.wizard || count < 2 || s.current < 0) return;
  SelectPage(s, (s.current + (back ? count - 1 : 1)) % count);
}

// ---- Wizards ----

void SetWizardButtons(Sheet& s, DWORD flags) {
  if (!s.wizard) return;
  EnableWindow(s.back, (flags & PSWIZB_BACK) != 0);
  bool finishShown = s.finishAlways || (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH));
  if (s.finishAlways) {
    EnableWindow(s.next, (flags & PSWIZB_NEXT) != 0);
    EnableWindow(s.finish, !(flags & PSWIZB_DISABLEDFINISH));
  } else if (finishShown) {
    ShowWindow(s.next, SW_HIDE);
    ShowWindow(s.finish, SW_SHOWNA);
    EnableWindow(s.finish, (flags & PSWIZB_FINISH) != 0);
  } else {
    ShowWindow(s.finish, SW_HIDE);
    ShowWindow(s.next, SW_SHOWNA);
    EnableWindow(s.next, (flags & PSWIZB_NEXT) != 0);
  }
  // Enter presses Next while it can, else Finish.
  HWND def = Usable(s.next) || !Shown(s.finish) ? s.next : s.finish;
  SendMessageA(s.dialog, DM_SETDEFID, GetDlgCtrlID(def), 0);
  HWND focus = GetFocus();
  if (focus && (focus == s.back || focus == s.next || focus == s.finish) && !Usable(focus) && IsWindowEnabled(def))
    SendMessageA(s.dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(def), TRUE);
}

// Back and Next: the page answers -1 to stay, 0 for its neighbour, or the resource id of
// the page to go to; the page being left may still refuse with PSN_KILLACTIVE.
void WizardStep(Sheet& s, bool forward) {
  if (s.current < 0) return;
  LRESULT answer = NotifyPage(s, s.current, forward ? PSN_WIZNEXT : PSN_WIZBACK);
  if (answer == -1) return;
  int target = answer == 0 ? s.current + (forward ? 1 : -1) : IndexOfId(s, answer);
  if (target < 0 || target >= static_cast<int>(s.pages.size()) || target == s.current) return;
  int from = s.current;
  if (!Leave(s)) return;
  if (!Enter(s, target, forward ? 1 : -1)) {
    // No page took it: the page that was left stays.
    if (s.current == from) NotifyPage(s, from, PSN_SETACTIVE);
  }
}

int IndexOf(const Sheet& s, WPARAM index, LPARAM handle) {
  if (handle) {
    for (size_t n = 0; n < s.pages.size(); ++n)
      if (s.pages[n].handle == reinterpret_cast<HPROPSHEETPAGE>(handle)) return static_cast<int>(n);
    return -1;
  }
  return static_cast<int>(index) < static_cast<int>(s.pages.size()) ? static_cast<int>(index) : -1;
}

int IndexOfWindow(const Sheet& s, HWND window) {
  for (size_t n = 0; n < s.pages.size(); ++n)
    if (s.pages[n].window == window) return static_cast<int>(n);
  return -1;
}

void UpdateApply(Sheet& s) {
  HWND apply = GetDlgItem(s.dialog, ID_APPLY_NOW);
  if (!apply) return;
  bool any = std::any_of(s.pages.begin(), s.pages.end(), [](const PageSlot& p) { return p.changed; });
  EnableWindow(apply, any);
}

// The OK and Apply path: the current page validates, then every page made so far applies.
bool Apply(Sheet& s, bool closing) {
  if (!Leave(s)) return false;
  for (int n = 0; n < static_cast<int>(s.pages.size()); ++n) {
    LRESULT r = NotifyPage(s, n, PSN_APPLY, closing ? TRUE : FALSE);
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
    if (r == PSNRET_INVALID) {
      if (n != s.current) Enter(s, n);
      return false;
    }
  }
  s.applied = true;
  for (PageSlot& p : s.pages) p.changed = false;
  UpdateApply(s);
  return true;
}

void Finish(Sheet& s, INT_PTR result) {
  s.finished = true;
  if (s.modeless) {
    // The owner sees PSM_GETCURRENTPAGEHWND answer null and destroys the sheet; until then
    // the pages stay as they are, and PSM_SETCURSEL makes the sheet current again.
  } else {
    EndDialog(s.dialog, result);
  }
}

// `closeBox`: the sheet's close box rather than its Cancel button.
void Cancel(Sheet& s, bool closeBox) {
  if (NotifyPage(s, s.current, PSN_QUERYCANCEL)) return;
  for (int n = 0; n < static_cast<int>(s.pages.size()); ++n) NotifyPage(s, n, PSN_RESET, closeBox ? TRUE : FALSE);
  Finish(s, s.applied ? 1 : 0);
}

void SetTitle(Sheet& s, DWORD flags, LPCSTR text) {
  std::string title = LoadText(s.header.hInstance, text);
  if (flags & PSH_PROPTITLE) title = "Properties for " + title;
  SetWindowTextA(s.dialog, title.c_str());
}

// Which button PSM_PRESSBUTTON means; 0 for none.
int ButtonId(WPARAM button) {
  switch (button) {
    case PSBTN_BACK: return ID_WIZBACK;
    case PSBTN_NEXT: return ID_WIZNEXT;
    case PSBTN_FINISH: return ID_WIZFINISH;
    case PSBTN_OK: return IDOK;
    case PSBTN_CANCEL: return IDCANCEL;
    case PSBTN_APPLYNOW: return ID_APPLY_NOW;
    case PSBTN_HELP: return IDHELP;
  }
  return 0;
}

void AddTab(Sheet& s, int index) {
  std::string title = PageTitle(s.pages[index].handle->page);
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = title.data();
  SendMessageA(s.tab, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
}

HWND Button(Sheet& s, const char* text, int id, DWORD style, int x, int y, int cx, int cy) {
  HWND button = CreateWindowExA(0, "Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, cx, cy, s.dialog,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  SendMessageA(button, WM_SETFONT, SendMessageA(s.dialog, WM_GETFONT, 0, 0), FALSE);
  return button;
}

// Sizes the sheet to its largest page and lays out the tab control and the buttons. A
// wizard's tab control stays hidden; its pages sit on the face above an etched line.
void Build(Sheet& s) {
  int cx = s.wizard ? 0 : 212, cy = s.wizard ? 0 : 188;  // Windows' minimum page size in dialog units
  for (PageSlot& p : s.pages) {
    size_t limit = 0;
    const uint8_t* tmpl = PageTemplate(p.handle->page, limit);
    TemplateInfo info;
    if (tmpl && ReadTemplate(tmpl, limit, info)) {
      cx = std::max(cx, info.cx);
      cy = std::max(cy, info.cy);
    }
  }
  RECT units = {7, 7, 50, 14};  // margin x and y, button width and height
  MapDialogRect(s.dialog, &units);
  RECT page = {0, 0, cx, cy};
  MapDialogRect(s.dialog, &page);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(s.dialog, WM_GETFONT, 0, 0));
  DWORD tabStyle = WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | TCS_MULTILINE | (s.wizard ? 0 : WS_VISIBLE);
  s.tab = CreateWindowExA(0, WC_TABCONTROLA, "", tabStyle, 0, 0, 100, 100, s.dialog, reinterpret_cast<HMENU>(0x3020),
                          nullptr, nullptr);
  SendMessageA(s.tab, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (int n = 0; n < static_cast<int>(s.pages.size()); ++n) AddTab(s, n);
  RECT tabRect = page;
  int bw = units.right, bh = units.bottom, gap = units.left * 4 / 7;
  int buttonY, right;
  if (s.wizard) {
    OffsetRect(&page, units.left, units.top);
    s.pageArea = page;
    MoveWindow(s.tab, page.left, page.top, page.right - page.left, page.bottom - page.top, FALSE);
    tabRect = page;
    int lineY = page.bottom + units.top;
    CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, units.left, lineY, page.right - units.left,
                    2, s.dialog, reinterpret_cast<HMENU>(0x3026), nullptr, nullptr);
    buttonY = lineY + 2 + units.top;
    right = page.right;
  } else {
    SendMessageA(s.tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tabRect));
    int dx = units.left - tabRect.left, dy = units.top - tabRect.top;
    OffsetRect(&tabRect, dx, dy);
    s.pageArea = page;
    OffsetRect(&s.pageArea, dx, dy);
    MoveWindow(s.tab, tabRect.left, tabRect.top, tabRect.right - tabRect.left, tabRect.bottom - tabRect.top, FALSE);
    buttonY = tabRect.bottom + units.top;
    right = tabRect.right;
  }

  // Buttons from the right edge leftwards; a zero gap joins Back to Next.
  struct Spec {
    const char* text;
    int id;
    int gapBefore;
  };
  std::vector<Spec> buttons;
  if (s.wizard) {
    buttons = {{"< &Back", ID_WIZBACK, gap}, {"&Next >", ID_WIZNEXT, 0}};
    if (s.finishAlways) buttons.push_back({"Finish", ID_WIZFINISH, gap});
    buttons.push_back({"Cancel", IDCANCEL, gap});
  } else {
    buttons = {{"OK", IDOK, 0}, {"Cancel", IDCANCEL, gap}};
    if (!(s.header.dwFlags & PSH_NOAPPLYNOW)) buttons.push_back({"&Apply", ID_APPLY_NOW, gap});
  }
  if (s.header.dwFlags & PSH_HASHELP) buttons.push_back({"Help", IDHELP, gap});
  int total = 0;
  for (size_t n = 0; n < buttons.size(); ++n) total += bw + (n ? buttons[n].gapBefore : 0);
  int x = right - total;
  int nextX = 0;
  for (size_t n = 0; n < buttons.size(); ++n) {
    const Spec& spec = buttons[n];
    if (n) x += spec.gapBefore;
    bool isDefault = spec.id == IDOK || spec.id == ID_WIZNEXT;
    HWND b = Button(s, spec.text, spec.id, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, x, buttonY, bw, bh);
    switch (spec.id) {
      case ID_APPLY_NOW: EnableWindow(b, FALSE); break;
      case ID_WIZBACK: s.back = b; break;
      case ID_WIZNEXT:
        s.next = b;
        nextX = x;
        break;
      case ID_WIZFINISH: s.finish = b; break;
    }
    x += bw;
  }
  if (s.wizard && !s.finishAlways) {
    // Finish takes Next's place when a page asks for it.
    s.finish = Button(s, "Finish", ID_WIZFINISH, BS_PUSHBUTTON, nextX, buttonY, bw, bh);
    ShowWindow(s.finish, SW_HIDE);
  }
  if (s.wizard) SendMessageA(s.dialog, DM_SETDEFID, ID_WIZNEXT, 0);
  RECT outer = {0, 0, tabRect.right + units.left, buttonY + bh + units.top};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(s.dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(s.dialog, GWL_EXSTYLE)));
  RECT now;
  GetWindowRect(s.dialog, &now);
  MoveWindow(s.dialog, now.left, now.top, outer.right - outer.left, outer.bottom - outer.top, FALSE);
}

void DestroySheetState(Sheet* s) {
  for (PageSlot& p : s->pages) DestroyPropertySheetPage(p.handle);
  delete s;
}

// The modal loop's messages for a modal sheet or its pages go through PSM_ISDIALOGMESSAGE,
// as a sheet's own loop would send them; the sheet's answer takes them from the loop.
LRESULT CALLBACK SheetFilter(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<LPMSG>(lParam);
  if (code == MSGF_DIALOGBOX && msg != nullptr && msg->hwnd != nullptr) {
    HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    Sheet* s = root != nullptr ? SheetOf(root) : nullptr;
    if (s != nullptr && !s->modeless && SendMessageA(root, PSM_ISDIALOGMESSAGE, 0, lParam)) return TRUE;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

INT_PTR CALLBACK SheetProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Sheet* s = message == WM_INITDIALOG ? reinterpret_cast<Sheet*>(lParam) : SheetOf(dialog);
  if (!s) return FALSE;
  switch (message) {
    case WM_INITDIALOG: {
      s->dialog = dialog;
      if (s->started) *s->started = true;
      SetPropA(dialog, kSheetProp, s);
      SetTitle(*s, s->header.dwFlags & PSH_PROPTITLE, s->header.pszCaption);
      Build(*s);
      int start = static_cast<int>(s->header.nStartPage);
      if (s->header.dwFlags & PSH_USEPSTARTPAGE) {
        start = 0;
        std::string wanted = LoadText(s->header.hInstance, s->header.pStartPage);
        for (size_t n = 0; n < s->pages.size(); ++n)
          if (PageTitle(s->pages[n].handle->page) == wanted) start = static_cast<int>(n);
      }
      if (start < 0 || start >= static_cast<int>(s->pages.size())) start = 0;
      if (s->wizard) SetWizardButtons(*s, PSWIZB_BACK | PSWIZB_NEXT);
      // A page that cannot be made gives way to the next; a sheet without any ends (-1).
      bool entered = false;
      for (size_t tries = 0; tries < s->pages.size() && !entered; ++tries)
        entered = Enter(*s, int((size_t(start) + tries) % s->pages.size()));
      if (!entered && !s->pages.empty()) {
        if (s->modeless)
          PostMessageA(dialog, WM_CLOSE, 0, 0);
        else
          EndDialog(dialog, -1);
        return TRUE;
      }
      if ((s->header.dwFlags & PSH_USECALLBACK) && s->header.pfnCallback)
        s->header.pfnCallback(dialog, PSCB_INITIALIZED, 0);
      return TRUE;
    }
    case WM_DESTROY:
      RemovePropA(dialog, kSheetProp);
      for (PageSlot& p : s->pages)
        if (p.window) DestroyWindow(p.window);
      DestroySheetState(s);
      return FALSE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->hwndFrom != s->tab) return FALSE;
      if (header->code == TCN_SELCHANGING) return Reply(dialog, Leave(*s) ? FALSE : TRUE);
      if (header->code == TCN_SELCHANGE) Enter(*s, static_cast<int>(SendMessageA(s->tab, TCM_GETCURSEL, 0, 0)));
      return Reply(dialog, 0);
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (!s->finished && Apply(*s, true)) Finish(*s, 1);
          return TRUE;
        case IDCANCEL:
          if (!s->finished) Cancel(*s, false);
          return TRUE;
        case ID_WIZBACK:
        case ID_WIZNEXT:
          if (s->wizard && !s->finished && Usable(GetDlgItem(dialog, LOWORD(wParam))))
            WizardStep(*s, LOWORD(wParam) == ID_WIZNEXT);
          return TRUE;
        case ID_WIZFINISH:
          // A page answering PSN_WIZFINISH with non-zero keeps the wizard open.
          if (s->wizard && !s->finished && Usable(s->finish) && !NotifyPage(*s, s->current, PSN_WIZFINISH))
            Finish(*s, 1);
          return TRUE;
        case ID_APPLY_NOW:
          if (!s->finished) Apply(*s, false);
          return TRUE;
        case IDHELP: NotifyPage(*s, s->current, PSN_HELP); return TRUE;
      }
      return FALSE;
    case PSM_SETCURSEL: return Reply(dialog, SelectPage(*s, IndexOf(*s, wParam, lParam)));
    case PSM_ADDPAGE: {
      // The page is made at once, hidden: one whose template cannot be read or whose window
      // cannot be made is refused, leaves nothing behind and stays its caller's to free.
      auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam);
      if (!page || !PageCanBeMade(page->page)) return Reply(dialog, FALSE);
      s->pages.push_back(MakeSlot(page));
      const int index = static_cast<int>(s->pages.size()) - 1;
      if (!CreatePageWindow(*s, index)) {
        s->pages.pop_back();
        return Reply(dialog, FALSE);
      }
      AddTab(*s, index);
      return Reply(dialog, TRUE);
    }
    case PSM_REMOVEPAGE: {
      int index = IndexOf(*s, wParam, lParam);
      if (index < 0) return Reply(dialog, FALSE);
      if (index == s->current) {
        int next = index + 1 < static_cast<int>(s->pages.size()) ? index + 1 : index - 1;
        if (next >= 0) Enter(*s, next);
      }
      if (s->pages[index].window) DestroyWindow(s->pages[index].window);
      DestroyPropertySheetPage(s->pages[index].handle);
      s->pages.erase(s->pages.begin() + index);
      if (s->current > index)
        --s->current;
      else if (s->current == index)
        s->current = -1;
      SendMessageA(s->tab, TCM_DELETEITEM, index, 0);
      if (s->current >= 0) SendMessageA(s->tab, TCM_SETCURSEL, s->current, 0);
      UpdateApply(*s);
      return Reply(dialog, TRUE);
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
      int index = IndexOfWindow(*s, reinterpret_cast<HWND>(wParam));
      if (index >= 0) s->pages[index].changed = message == PSM_CHANGED;
      UpdateApply(*s);
      return Reply(dialog, 0);
    }
    case PSM_QUERYSIBLINGS:
      for (PageSlot& p : s->pages)
        if (p.window)
          if (LRESULT r = SendMessageA(p.window, PSM_QUERYSIBLINGS, wParam, lParam)) return Reply(dialog, r);
      return Reply(dialog, 0);
    case PSM_APPLY: return Reply(dialog, Apply(*s, false));
    case PSM_SETTITLEA:
      SetTitle(*s, static_cast<DWORD>(wParam), reinterpret_cast<LPCSTR>(lParam));
      return Reply(dialog, 0);
    case PSM_PRESSBUTTON:
      if (int id = ButtonId(wParam))
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
      return Reply(dialog, 0);
    case PSM_CANCELTOCLOSE:
      if (HWND ok = GetDlgItem(dialog, IDOK)) SetWindowTextA(ok, "Close");
      if (HWND cancel = GetDlgItem(dialog, IDCANCEL)) EnableWindow(cancel, FALSE);
      return Reply(dialog, 0);
    case PSM_GETTABCONTROL: return Reply(dialog, reinterpret_cast<LRESULT>(s->tab));
    case PSM_GETCURRENTPAGEHWND:
      return Reply(dialog,
                   s->current >= 0 && !s->finished ? reinterpret_cast<LRESULT>(s->pages[s->current].window) : 0);
    case PSM_ISDIALOGMESSAGE: {
      auto* msg = reinterpret_cast<LPMSG>(lParam);
      if (!msg) return Reply(dialog, FALSE);
      if (msg->message == WM_KEYDOWN && !s->wizard && (GetKeyState(VK_CONTROL) & 0x8000) &&
          (msg->hwnd == dialog || IsChild(dialog, msg->hwnd)) &&
          (msg->wParam == VK_TAB || msg->wParam == VK_NEXT || msg->wParam == VK_PRIOR)) {
        bool back = msg->wParam == VK_PRIOR || (msg->wParam == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000));
        CyclePage(*s, back);
        return Reply(dialog, TRUE);
      }
      return Reply(dialog, IsDialogMessageA(dialog, msg));
    }
    case WM_NEXTDLGCTL:
      // Tab with Ctrl held, from the modal loop's dialog keys: the next or previous page.
      if (!LOWORD(lParam) && !s->wizard && (GetKeyState(VK_CONTROL) & 0x8000) && (GetKeyState(VK_TAB) & 0x8000)) {
        CyclePage(*s, wParam != 0);
        return Reply(dialog, 0);
      }
      return FALSE;
    case WM_CLOSE:
      if (HWND cancel = GetDlgItem(dialog, IDCANCEL); cancel && IsWindowEnabled(cancel) && !s->finished) Cancel(*s, true);
      return TRUE;
    case PSM_SETWIZBUTTONS: SetWizardButtons(*s, static_cast<DWORD>(lParam)); return Reply(dialog, 0);
    case PSM_SETFINISHTEXTA:
      if (s->wizard) {
        SetWindowTextA(s->finish, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
        ShowWindow(s->back, SW_HIDE);
        ShowWindow(s->next, SW_HIDE);
        ShowWindow(s->finish, SW_SHOWNA);
        EnableWindow(s->finish, TRUE);
        SendMessageA(dialog, DM_SETDEFID, ID_WIZFINISH, 0);
      }
      return Reply(dialog, 0);
    case PSM_SETCURSELID: {
      int index = IndexOfId(*s, lParam);
      return Reply(dialog, index >= 0 && SelectPage(*s, index));
    }
  }
  return FALSE;
}

// The sheet's own template: an empty dialog in the dialog font, sized later.
std::vector<uint8_t> SheetTemplate(DWORD style, DWORD exStyle) {
  std::vector<uint8_t> bytes(sizeof(DLGTEMPLATE), 0);
  DLGTEMPLATE head{};
  head.style = style;
  head.dwExtendedStyle = exStyle;
  head.cx = 100;
  head.cy = 100;
  std::memcpy(bytes.data(), &head, sizeof head);
  auto word = [&](WORD w) {
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  };
  word(0);  // no menu
  word(0);  // the dialog class
  word(0);  // caption set afterwards
  word(8);
  for (const char* c = "MS Sans Serif"; *c; ++c) word(static_cast<WORD>(*c));
  word(0);
  while (bytes.size() % 4) bytes.push_back(0);
  return bytes;
}

}  // namespace
}  // namespace vrcomctl

WINBASEAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageA(LPCPROPSHEETPAGEA page) {
  if (!page || page->dwSize < PROPSHEETPAGEA_V1_SIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* handle = new _PSP;
  std::memcpy(&handle->page, page, std::min<size_t>(page->dwSize, sizeof(PROPSHEETPAGEA)));
  handle->page.dwSize = sizeof(PROPSHEETPAGEA);
  if ((page->dwFlags & PSP_USECALLBACK) && page->pfnCallback) page->pfnCallback(nullptr, PSPCB_ADDREF, &handle->page);
  if ((page->dwFlags & PSP_USEREFPARENT) && page->pcRefParent) ++*page->pcRefParent;
  return handle;
}

WINBASEAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (!page) return FALSE;
  if ((page->page.dwFlags & PSP_USECALLBACK) && page->page.pfnCallback)
    page->page.pfnCallback(nullptr, PSPCB_RELEASE, &page->page);
  if ((page->page.dwFlags & PSP_USEREFPARENT) && page->page.pcRefParent) --*page->page.pcRefParent;
  delete page;
  return TRUE;
}

WINBASEAPI INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA header) {
  using namespace vrcomctl;
  EnsureRegistered();
  if (!header || header->dwSize < PROPSHEETHEADERA_V1_SIZE || (header->nPages && !header->ppsp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto* s = new Sheet;
  std::memcpy(&s->header, header, std::min<size_t>(header->dwSize, sizeof(PROPSHEETHEADERA)));
  s->modeless = (header->dwFlags & PSH_MODELESS) != 0;
  s->wizard = (header->dwFlags & PSH_WIZARD) != 0;
  s->finishAlways = s->wizard && (header->dwFlags & PSH_WIZARDHASFINISH);
  for (UINT n = 0; n < header->nPages; ++n) {
    HPROPSHEETPAGE page;
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      // The records lie dwSize bytes apart, as each page says.
      const auto* base = reinterpret_cast<const uint8_t*>(header->ppsp);
      size_t offset = 0;
      for (UINT k = 0; k < n; ++k) {
        PROPSHEETPAGEA probe;
        std::memcpy(&probe, base + offset, PROPSHEETPAGEA_V1_SIZE);
        offset += probe.dwSize;
      }
      page = CreatePropertySheetPageA(reinterpret_cast<LPCPROPSHEETPAGEA>(base + offset));
    } else {
      page = header->phpage[n];
    }
    if (page) s->pages.push_back(MakeSlot(page));
  }
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_SETFONT | WS_CLIPCHILDREN;
  if (s->modeless) style |= WS_VISIBLE;
  // Property sheets carry the caption's help button; wizards only when they ask for it.
  bool contextHelp = !s->wizard || (header->dwFlags & PSH_WIZARDCONTEXTHELP);
  std::vector<uint8_t> tmpl = SheetTemplate(style, contextHelp ? WS_EX_CONTEXTHELP : 0);
  if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback)
    header->pfnCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(tmpl.data()));
  auto* dlg = reinterpret_cast<LPCDLGTEMPLATEA>(tmpl.data());
  // Until its dialog exists the state is ours to free; afterwards the dialog frees it.
  bool started = false;
  s->started = &started;
  if (s->modeless) {
    HWND sheet =
        CreateDialogIndirectParamA(header->hInstance, dlg, header->hwndParent, SheetProc, reinterpret_cast<LPARAM>(s));
    if (!started)
      DestroySheetState(s);
    else if (sheet)
      s->started = nullptr;
    return sheet ? reinterpret_cast<INT_PTR>(sheet) : -1;
  }
  // While the modal sheet runs, its filter sees the messages of the dialog loop first, so
  // that Ctrl+PgDn and the like turn the page wherever the focus is.
  HHOOK filter = SetWindowsHookExA(WH_MSGFILTER, SheetFilter, nullptr, GetCurrentThreadId());
  INT_PTR result =
      DialogBoxIndirectParamA(header->hInstance, dlg, header->hwndParent, SheetProc, reinterpret_cast<LPARAM>(s));
  if (filter != nullptr) UnhookWindowsHookEx(filter);
  if (!started) DestroySheetState(s);
  return result;
}
