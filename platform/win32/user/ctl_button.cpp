// The button control: push buttons, check boxes, radio buttons, group boxes and
// owner-drawn buttons, with the press and release semantics of the mouse and the space bar.
#include "ctl_common.h"
#include "dialog_internal.h"
#include "ctl_paint.h"

namespace vrctl {
namespace {

struct ButtonState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;  // drawn pressed (BM_SETSTATE)
  bool focused = false;
  bool spaceDown = false;
  bool mouseDown = false;  // the left button went down on it and capture is held
  HFONT font = nullptr;
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

DWORD Kind(HWND window) { return StyleOf(window) & BS_TYPEMASK; }

bool IsCheckKind(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE ||
         kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}
bool IsRadioKind(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
// Buttons whose face is a raised box: push buttons and the push-like check kinds.
bool IsPushLike(HWND window) {
  DWORD style = StyleOf(window), kind = style & BS_TYPEMASK;
  return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_PUSHBOX ||
         ((style & BS_PUSHLIKE) && kind != BS_GROUPBOX && kind != BS_OWNERDRAW);
}

void Redraw(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// A change of check or pushed state, and the loss of the focus, are drawn by the next
// WM_PAINT. Gaining the focus is drawn at once as well, before the parent hears of it, by the
// kinds that show it beside their face (an owner-drawn button's WM_DRAWITEM says ODA_FOCUS);
// push buttons show it with the rest of their face at the next paint.
void PaintNow(HWND window, const ButtonState& state, UINT action) {
  if (!IsWindowVisible(window)) return;
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  PaintButton(window, dc, state.check, state.pushed, state.focused, state.font, state.image, state.imageType, action);
  ReleaseDC(window, dc);
}

// An auto radio button that is clicked is checked and the others of its group unchecked.
void CheckInGroup(HWND window) {
  HWND parent = GetParent(window);
  if (parent == nullptr) return;
  HWND start = window;
  for (HWND at = window;;) {
    HWND next = GetNextDlgGroupItem(parent, at, FALSE);
    if (next == nullptr || next == start) break;
    if ((StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
        SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
      SendMessageA(next, BM_SETCHECK, BST_UNCHECKED, 0);
    at = next;
  }
  SendMessageA(window, BM_SETCHECK, BST_CHECKED, 0);
}

// What a click does before BN_CLICKED: auto kinds change their state.
void ChangeCheck(HWND window) {
  ButtonState* state = StateOf<ButtonState>(window);
  if (state == nullptr) return;
  switch (Kind(window)) {
    case BS_AUTOCHECKBOX:
      SendMessageA(window, BM_SETCHECK, state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE: {
      // Unchecked -> checked -> indeterminate -> unchecked.
      UINT next = state->check == BST_UNCHECKED ? BST_CHECKED
                  : state->check == BST_CHECKED ? BST_INDETERMINATE
                                                : BST_UNCHECKED;
      SendMessageA(window, BM_SETCHECK, next, 0);
      break;
    }
    case BS_AUTORADIOBUTTON: CheckInGroup(window); break;
    default: break;
  }
}

void Click(HWND window) {
  ChangeCheck(window);
  if (IsWindow(window)) Notify(window, BN_CLICKED);
}

void SetPushed(HWND window, ButtonState* state, bool pushed) {
  if (state->pushed == pushed) return;
  state->pushed = pushed;
  Redraw(window);
  if (StyleOf(window) & BS_NOTIFY) Notify(window, pushed ? BN_HILITE : BN_UNHILITE);
}

bool PointInClient(HWND window, LPARAM lParam) {
  RECT client;
  GetClientRect(window, &client);
  int x = static_cast<short>(LOWORD(lParam));
  int y = static_cast<short>(HIWORD(lParam));
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT kept = 0;
  if (KeepState<ButtonState>(window, message, wParam, lParam, kept)) return kept;
  ButtonState* state = StateOf<ButtonState>(window);
  if (state == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  DWORD kind = Kind(window);
  switch (message) {
    case WM_GETDLGCODE:
      switch (kind) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_PUSHBOX: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case BM_GETCHECK: return IsCheckKind(kind) ? state->check : 0;
    case BM_SETCHECK: {
      UINT check = static_cast<UINT>(wParam);
      if (!IsCheckKind(kind)) return 0;
      if (check == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE) check = BST_CHECKED;
      if (check > BST_INDETERMINATE) check = BST_CHECKED;
      if (state->check != check) {
        state->check = check;
        Redraw(window);
      }
      // A checked radio button takes the tab stop of its group.
      if (IsRadioKind(kind)) {
        DWORD style = StyleOf(window);
        DWORD wanted = check == BST_CHECKED ? (style | WS_TABSTOP) : (style & ~DWORD(WS_TABSTOP));
        if (wanted != style) SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(wanted));
      }
      return 0;
    }
    case BM_GETSTATE:
      return (IsCheckKind(kind) ? state->check : 0) | (state->pushed ? BST_PUSHED : 0) |
             (state->focused ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(window, state, wParam != 0); return 0;
    case BM_SETSTYLE: {
      DWORD style = StyleOf(window);
      // Only the button's kind changes: the other button-style bits and the window's stay.
      style = (style & ~DWORD(BS_TYPEMASK)) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(style));
      if (LOWORD(lParam)) Redraw(window);
      return 0;
    }
    case BM_CLICK: {
      if (!IsWindowEnabled(window)) return 0;
      // As a mouse click in the middle of the button.
      RECT client;
      GetClientRect(window, &client);
      LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
      SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageA(window, WM_LBUTTONUP, 0, at);
      return 0;
    }
    case BM_GETIMAGE:
      // The picture of the type asked for; null for the other type.
      if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON) return 0;
      return state->imageType == wParam ? reinterpret_cast<LRESULT>(state->image) : 0;
    case BM_SETIMAGE: {
      // The picture that BS_ICON (an icon) or BS_BITMAP (a bitmap) shows in place of the
      // text; the previous one comes back. The button does not own it.
      if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON) return 0;
      HANDLE old = state->image;
      state->image = reinterpret_cast<HANDLE>(lParam);
      state->imageType = static_cast<UINT>(wParam);
      Redraw(window);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_SETFONT:
      state->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Redraw(window);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    case WM_SETTEXT: {
      LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      Redraw(window);
      return result;
    }
    case WM_ENABLE: Redraw(window); return 0;
    case WM_SETFOCUS:
      vrdlg::ControlFocused(window);
      state->focused = true;
      if (!IsPushLike(window)) PaintNow(window, *state, ODA_FOCUS);
      if (IsWindow(window) && (StyleOf(window) & BS_NOTIFY)) Notify(window, BN_SETFOCUS);
      if (IsWindow(window)) Redraw(window);
      return 0;
    case WM_KILLFOCUS:
      // A press in progress ends, then the parent hears of it; the whole button is drawn
      // again at the next paint.
      state->focused = false;
      if (state->spaceDown || state->mouseDown) {
        state->spaceDown = false;
        if (state->mouseDown && GetCapture() == window) ReleaseCapture();
        state->mouseDown = false;
        SetPushed(window, state, false);
        if (!IsWindow(window)) return 0;
      }
      if (StyleOf(window) & BS_NOTIFY) Notify(window, BN_KILLFOCUS);
      if (IsWindow(window)) Redraw(window);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && kind != BS_GROUPBOX) {
        if (!state->spaceDown) {
          state->spaceDown = true;
          SendMessageA(window, BM_SETSTATE, TRUE, 0);
        }
        return 0;
      }
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_KEYUP:
      if (wParam == VK_SPACE && state->spaceDown) {
        state->spaceDown = false;
        bool wasPushed = state->pushed;
        SendMessageA(window, BM_SETSTATE, FALSE, 0);
        if (wasPushed && IsWindow(window)) Click(window);
        return 0;
      }
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_CHAR:
      // Keys other than the space bar do nothing; the space's character is swallowed.
      return 0;
    case WM_LBUTTONDBLCLK:
      if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON || kind == BS_OWNERDRAW ||
          (StyleOf(window) & BS_NOTIFY)) {
        Notify(window, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (kind == BS_GROUPBOX) return 0;
      SetCapture(window);
      if (GetFocus() != window) SetFocus(window);
      if (!IsWindow(window)) return 0;
      state->mouseDown = true;
      SendMessageA(window, BM_SETSTATE, TRUE, 0);
      return 0;
    case WM_MOUSEMOVE:
      if (state->mouseDown) SetPushed(window, state, PointInClient(window, lParam));
      return 0;
    case WM_LBUTTONUP: {
      // Shown released first; a click inside changes an automatic kind's check, then the
      // capture goes, and only then is the parent told.
      if (!state->mouseDown) return 0;
      state->mouseDown = false;
      bool inside = PointInClient(window, lParam);
      SendMessageA(window, BM_SETSTATE, FALSE, 0);
      if (!IsWindow(window)) return 0;
      if (inside) ChangeCheck(window);
      if (!IsWindow(window)) return 0;
      if (GetCapture() == window) ReleaseCapture();
      if (inside && IsWindow(window)) Notify(window, BN_CLICKED);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (state->mouseDown && reinterpret_cast<HWND>(lParam) != window) {
        state->mouseDown = false;
        SetPushed(window, state, false);
      }
      return 0;
    case WM_NCHITTEST:
      if (kind == BS_GROUPBOX) return -1;  // HTTRANSPARENT: clicks go through to the parent
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return PaintControlMessage(window, message, wParam, [&](HDC dc) {
        PaintButton(window, dc, state->check, state->pushed, state->focused, state->font, state->image,
                    state->imageType);
      });
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace vrctl
