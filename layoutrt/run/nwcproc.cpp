// The window procedure of native controls in forms: the keyboard stays the form's where the
// control does not want it, design mode lets clicks through to the form, and the control's
// notifications become the events of its site.
#include <strings.h>

#include "layoutrt/runmode.h"
#include "nativectl.h"
#include "win32/commctrl.h"
#include "win32/controls.h"
#include "win32/dialogs.h"
#include "win32/gdi.h"

namespace layoutrt::nwc {
namespace {
constexpr std::uint32_t kKeysToForm = 0x80000;  // after F2 every key goes to the form
constexpr UINT kTooltipUpdate = 3072;
constexpr UINT kListKey = 46;

LRESULT CALLBACK nativeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Compares the whole class name without regard to case, since Windows registers names such as
// "Edit" and "ComboBox" in mixed case. A failed query counts as no match.
bool isClass(HWND w, const char* name) {
  char cls[64] = "";
  return GetClassNameA(w, cls, sizeof cls) && !strcasecmp(cls, name);
}
// The procedure the window had before HookNativeWindow is kept in its "WPROC" property. It goes
// through CallWindowProcA, which also converts between ANSI and Unicode procedures; a window
// without the property gets the default handling.
LRESULT passOn(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  auto proc = reinterpret_cast<WNDPROC>(GetPropA(w, "WPROC"));
  return proc ? CallWindowProcA(proc, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}
// Sent rather than posted, so the form's answer becomes the control's result; with no form the
// message ends here with 0.
LRESULT toForm(NativeSite* site, UINT m, WPARAM wp, LPARAM lp) {
  return site->form() ? SendMessageA(site->form(), m, wp, lp) : 0;
}
// TranslateMessage posts WM_CHAR before its WM_KEYDOWN is dispatched, so a waiting one tells that
// this key produces a character. PM_NOREMOVE leaves it queued for charKey.
bool pendingChar(HWND w, MSG* msg) { return PeekMessageA(msg, w, WM_CHAR, WM_CHAR, PM_NOREMOVE | PM_NOYIELD) != 0; }
void listKey(NativeSite* site, HWND w, WPARAM wp, LPARAM lp) {
  if (site->events() && isClass(w, "listbox")) site->events()->deliver(kListKey, 0, wp, lp);
}
bool mayPaint(const NativeSite* site) { return (site->state & kOwnerShown) != 0; }

LRESULT keyDown(NativeSite* site, HWND w, WPARAM wp, LPARAM lp) {
  if (wp == VK_F2) {
    MessageBeep(0);
    // A toggle: the F2 that sets the bit already goes to the form below, while the one that clears
    // it is routed like an ordinary key.
    site->modeBits ^= kKeysToForm;
  }
  if (site->modeBits & kKeysToForm) return toForm(site, WM_KEYDOWN, wp, lp);
  const LRESULT code = SendMessageA(w, WM_GETDLGCODE, 0, 0);
  if (code & DLGC_WANTMESSAGE) return passOn(w, WM_KEYDOWN, wp, lp);
  // Delete produces no WM_CHAR, so without this case the test at the end would send it to the form
  // and the edit could not delete.
  if (wp == VK_DELETE && isClass(w, "edit")) return passOn(w, WM_KEYDOWN, wp, lp);
  if (wp >= 0x21 && wp <= 0x28 && (code & DLGC_WANTARROWS)) {
    listKey(site, w, wp, lp);
    return passOn(w, WM_KEYDOWN, wp, lp);
  }
  MSG msg{};
  const bool pending = pendingChar(w, &msg);
  // Tab is recognised by its character and decided by DLGC_WANTTAB alone, before a list box
  // reports the key.
  if (pending && msg.wParam == '\t')
    return (code & DLGC_WANTTAB) ? passOn(w, WM_KEYDOWN, wp, lp) : toForm(site, WM_KEYDOWN, wp, lp);
  listKey(site, w, wp, lp);
  // A letter in a control that wants characters has its WM_CHAR waiting and stays there; F5 has
  // none and goes to the form, whatever the control wants.
  return (code & DLGC_WANTCHARS) && pending ? passOn(w, WM_KEYDOWN, wp, lp) : toForm(site, WM_KEYDOWN, wp, lp);
}
// Follows the same dialog codes as keyDown, so that the two messages of one keystroke reach the
// same window.
LRESULT charKey(NativeSite* site, HWND w, WPARAM wp, LPARAM lp) {
  if (site->modeBits & kKeysToForm) return toForm(site, WM_CHAR, wp, lp);
  const LRESULT code = SendMessageA(w, WM_GETDLGCODE, 0, 0);
  if (code & DLGC_WANTMESSAGE) return passOn(w, WM_CHAR, wp, lp);
  const LRESULT want = wp == '\t' ? (code & DLGC_WANTTAB) : (code & DLGC_WANTCHARS);
  return want ? passOn(w, WM_CHAR, wp, lp) : toForm(site, WM_CHAR, wp, lp);
}
// Empties the update region without drawing. If WM_PAINT were just dropped, Windows would keep
// sending it.
LRESULT validate(HWND w) {
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);
  EndPaint(w, &ps);
  return 0;
}

// Bit 31 set with bits 28 and 29 clear marks a system colour index in the low 24 bits: 0x80000005
// gives GetSysColor(5), while 0x000000FF is taken as plain red.
COLORREF colourOf(std::uint32_t c) {
  return (c & 0xB0000000u) == 0x80000000u ? GetSysColor(int(c & 0xFFFFFF)) : COLORREF(c & 0xFFFFFF);
}
// The device context of a control part in the object's colours; the brushes are made once a
// window and deleted with the site.
LRESULT colours(NativeSite* site, HWND w, HDC dc) {
  if (!GetPropA(w, "fb")) SetPropA(w, "fb", CreateSolidBrush(colourOf(site->textColour)));
  if (!GetPropA(w, "bb")) SetPropA(w, "bb", CreateSolidBrush(colourOf(site->backColour)));
  SelectObject(dc, static_cast<HBRUSH>(GetPropA(w, "fb")));
  SetTextColor(dc, colourOf(site->textColour));
  SetBkColor(dc, colourOf(site->backColour));
  // Windows paints the background with the returned brush but does not delete it, so the cached
  // one can be returned each time.
  return reinterpret_cast<LRESULT>(GetPropA(w, "bb"));
}

LRESULT CALLBACK nativeProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  auto* site = static_cast<NativeSite*>(GetPropA(w, "UIO_OLE"));
  if (!site) return passOn(w, m, wp, lp);
  switch (m) {
    case WM_KEYDOWN:
      return keyDown(site, w, wp, lp);
    case WM_CHAR:
      return charKey(site, w, wp, lp);
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      return (site->modeBits & kKeysToForm) ? toForm(site, m, wp, lp) : passOn(w, m, wp, lp);
    case WM_SETFOCUS:
      // Refused while the object refuses focus changes; the spin box's edit never takes it.
      if ((site->state & kOwnerNoFocus) || (isClass(w, "edit") && !isClass(GetParent(w), "combobox"))) {
        // For WM_SETFOCUS wParam is the window that just lost the focus, so this hands it back.
        SetFocus(reinterpret_cast<HWND>(wp));
        return 0;
      }
      return passOn(w, m, wp, lp);
    // The spreading starts only at a direct child of the form, so a hooked window deeper down does
    // not start it again.
    case WM_ENABLE:
      // A control's own child windows follow it.
      if (GetParent(w) == site->form()) FMenableChildWindows(w, int(wp));
      return passOn(w, m, wp, lp);
    case WM_PAINT:
      return mayPaint(site) ? passOn(w, m, wp, lp) : validate(w);
    case WM_NCPAINT:
      return mayPaint(site) ? passOn(w, m, wp, lp) : 0;
    case WM_NCHITTEST:
      // HTTRANSPARENT makes Windows try the windows beneath that belong to the same thread, which
      // is how the click gets to the form.
      return site->designMode ? LRESULT(HTTRANSPARENT) : passOn(w, m, wp, lp);
    case EM_SETSEL:
      // Selecting everything on arrival leaves no selection.
      if (wp == 0 && lp == -1) return passOn(w, m, WPARAM(-1), 0);
      return passOn(w, m, wp, lp);
    case WM_COMMAND: {
      const int code = HIWORD(wp);
      if (isClass(w, "listbox") && (code == LBN_SELCHANGE || code == LBN_DBLCLK || code == LBN_SELCANCEL)) {
        if (site->events()) site->events()->deliver(WM_COMMAND, code, wp, lp);
        return 0;
      }
      // LBN_SELCHANGE and CBN_SELCHANGE are both 1, so the handle check keeps a notification from
      // the combo box's inner list from counting as the combo's own.
      if (isClass(w, "combobox") && code == CBN_SELCHANGE && reinterpret_cast<HWND>(lp) == w && site->events())
        site->events()->deliver(WM_COMMAND, CBN_SELCHANGE, wp, lp);
      return passOn(w, m, wp, lp);
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (!isClass(w, TRACKBAR_CLASSA)) return passOn(w, m, wp, lp);
      // Upright trackbars use the same events; every scroll is followed by "changed" (9).
      if (site->events()) {
        site->events()->deliver(WM_HSCROLL, LOWORD(wp), wp, lp);
        site->events()->deliver(WM_HSCROLL, 9, wp, lp);
      }
      return 1;
    case WM_NOTIFY: {
      const auto* h = reinterpret_cast<const NMHDR*>(lp);
      // The code field is unsigned and UDN_DELTAPOS may be negative, hence both casts. The 0
      // returned afterwards lets the up-down control go on with its change.
      if (h && int(h->code) == int(UDN_DELTAPOS) && site->events()) site->events()->deliver(WM_NOTIFY, int(UDN_DELTAPOS), wp, lp);
      return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      return colours(site, w, reinterpret_cast<HDC>(wp));
    case kTooltipUpdate:
      return 0;
    default:
      return passOn(w, m, wp, lp);
  }
}
}  // namespace

void HookNativeWindow(HWND window, NativeSite* site) {
  if (!window || !IsWindow(window)) return;
  // An already hooked window only changes its site. Hooking it again would store nativeProc as its
  // own "WPROC", and passOn would call itself without end.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)) == nativeProc) {
    SetPropA(window, "UIO_OLE", site);
    return;
  }
  const LONG_PTR old = SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(nativeProc));
  SetPropA(window, "UIO_OLE", site);
  SetPropA(window, "WPROC", reinterpret_cast<HANDLE>(old));
}
void UnhookNativeWindow(HWND window, NativeSite* site) {
  if (!window || !IsWindow(window) || GetPropA(window, "UIO_OLE") != site) return;
  // If another subclass was installed on top, putting the old procedure back would cut it out of
  // the chain, so the hook and its properties stay.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)) != nativeProc) return;
  // The procedure is restored before the properties go, because nativeProc needs "WPROC" for as
  // long as it receives messages.
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetPropA(window, "WPROC")));
  RemovePropA(window, "UIO_OLE");
  RemovePropA(window, "WPROC");
}
// Gives null for a null or destroyed handle and for a window that carries no site.
NativeSite* NativeSiteOfWindow(HWND window) {
  return window && IsWindow(window) ? static_cast<NativeSite*>(GetPropA(window, "UIO_OLE")) : nullptr;
}

}  // namespace layoutrt::nwc
