// The field viewers' shared frame (see tgviewer.h).
#include <cstdlib>
#include <cstring>

#include "tgviewer.h"

namespace tablegrid {

namespace {

// Runs the window procedure shared by the field viewers: it allocates a state record per window,
// hangs it on the window words and frees it on destruction. A message reaches the viewer's own
// hook first, once set-up has succeeded, and what the hook leaves unhandled gets the frame's
// answer. Keys, focus changes and change requests go on to the table view as synchronous messages,
// so its answer decides whether an edit may begin. The counter of the focus rectangle and the
// edit-begun flag live in the record and carry over from message to message.
bool gFailNextAlloc = false;

ViewerState* AllocState(size_t size) {
  if (gFailNextAlloc) {
    gFailNextAlloc = false;
    return nullptr;
  }
  // Zeroed memory gives the start values: no value, no edit begun, focus counter 0. A stateSize
  // below the frame's own part is raised to it.
  return static_cast<ViewerState*>(std::calloc(1, size < sizeof(ViewerState) ? sizeof(ViewerState) : size));
}

bool InFieldView(const ViewerClass& c, ViewerState* s) { return c.inFieldView && c.inFieldView(s); }

// The focus rectangle is drawn on the steps 0 -> 1 and 1 -> 0 of the counter.
void DrawFocus(const ViewerClass& c, ViewerState* s) {
  if (!s->redraw || InFieldView(c, s)) return;
  HDC dc = GetDC(s->window);
  if (!dc) return;
  RECT r;
  GetClientRect(s->window, &r);
  // DrawFocusRect XORs, so the same call draws the rectangle and, made again over unchanged
  // pixels, removes it.
  DrawFocusRect(dc, &r);
  ReleaseDC(s->window, dc);
}

void ShowFocus(const ViewerClass& c, ViewerState* s) {
  if (++s->focusCount == 1) DrawFocus(c, s);
}

void HideFocus(const ViewerClass& c, ViewerState* s) {
  // The counter stays at 0 or above, so that the next ShowFocus reaches 1 and draws.
  if (s->focusCount <= 0) return;
  if (--s->focusCount == 0) DrawFocus(c, s);
}

// The other window is null when no window of this thread loses or gains the focus; that counts as
// no child, and the notice goes out.
bool IsOwnChild(ViewerState* s, HWND other) { return other && other != s->window && IsChild(s->window, other); }

// Appearance values: stored, and repainted only when they changed.
template <typename T>
LRESULT SetLookValue(ViewerState* s, T* field, T value) {
  if (*field != value) {
    *field = value;
    InvalidateRect(s->window, nullptr, TRUE);
  }
  return 0;
}

LRESULT KeyChain(const ViewerClass& c, ViewerState* s, UINT message, WPARAM wParam, LPARAM lParam) {
  if (KeyFilterSwallows(message, wParam, lParam)) return 0;
  if (IsIconicChain(s->window)) return 0;
  if (c.key && c.key(s, message, wParam, lParam)) {
    SendMessageA(s->view, TVM_VIEWER_KEY, 0, 0);
    return 0;
  }
  // ViewProc offers a key to its child only while the child lacks the focus, so a key passed up
  // from a focused viewer is not handed straight back by it.
  return SendMessageA(s->view, message, wParam, lParam);
}

LRESULT Create(const ViewerClass& c, HWND window, const CREATESTRUCTA* cs) {
  HWND view = cs ? cs->hwndParent : GetParent(window);
  SendMessageA(view, WM_COMMAND, MAKEWPARAM(VIEWER_CONTROL_ID, VN_CREATING), (LPARAM)window);
  SetWindowLongPtrA(window, VIEWER_WORD_STATE, 0);
  ViewerState* s = AllocState(c.stateSize);
  if (!s) {
    // Creation still succeeds and the caller gets a handle; the posted close destroys the window
    // later, through the default procedure as there is no record.
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
  }
  // The record is attached before setUp, so messages sent during set-up find it; state 1 keeps
  // them from the viewer's own hook.
  SetWindowLongPtrA(window, VIEWER_WORD_RECORD, (LONG_PTR)s);
  SetWindowLongPtrA(window, VIEWER_WORD_STATE, 1);
  if (cs && cs->lpCreateParams) std::memcpy(&s->info, cs->lpCreateParams, sizeof(ViewerCreateInfo));
  // Only the address is kept: the ViewerClass must outlive the window.
  s->cls = &c;
  s->window = window;
  s->view = view;
  s->redraw = 1;
  if (c.setUp && !c.setUp(s)) {
    // Left at state 1: the destruction frees the record and releases no value.
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
  }
  SetWindowLongPtrA(window, VIEWER_WORD_STATE, 2);
  return 0;
}

void Destroy(const ViewerClass& c, HWND window) {
  LONG_PTR state = GetWindowLongPtrA(window, VIEWER_WORD_STATE);
  ViewerState* s = ViewerOf(window);
  // The release runs while the record is still attached, so the viewer can use it. The word is
  // cleared before the free, and messages that follow destruction get the default answer.
  if (state == 2 && s && c.release) c.release(s);
  if ((state == 1 || state == 2) && s) {
    SetWindowLongPtrA(window, VIEWER_WORD_RECORD, 0);
    std::free(s);
  }
  SetWindowLongPtrA(window, VIEWER_WORD_STATE, 0);
}

LRESULT ReadValue(const ViewerClass& c, ViewerState* s, WPARAM readOnly, LPARAM lParam) {
  const ViewerRecordArgs* args = reinterpret_cast<const ViewerRecordArgs*>(lParam);
  if (!c.read || !args) return 0;
  void* value = nullptr;
  int r = c.read(s, *args, readOnly != 0, &value);
  // A refused read for editing is tried again read-only; if that works no error is shown,
  // otherwise the second code is reported. The old value stays until a read succeeds.
  if (r != 0 && readOnly == 0) r = c.read(s, *args, true, &value);
  if (r != 0) {
    SendMessageA(s->view, TVM_REPORT_ERROR, WPARAM(r), 0);
    return 0;
  }
  if (c.replace)
    c.replace(s, value);
  else
    s->value = value;
  InvalidateRect(s->window, nullptr, TRUE);
  return 1;
}

}  // namespace

void SetViewerAllocFailure(bool fail) { gFailNextAlloc = fail; }

bool RegisterViewerClass(HINSTANCE instance, LPCSTR name, WNDPROC procedure, LPCSTR cursor) {
  WNDCLASSA wc{};
  // A class already registered counts as success, so repeated calls are harmless.
  if (GetClassInfoA(instance, name, &wc)) return true;
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = procedure;
  wc.cbWndExtra = VIEWER_EXTRA_BYTES;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, cursor);
  wc.lpszClassName = name;
  return RegisterClassA(&wc) != 0;
}

ViewerState* ViewerOf(HWND window) {
  return window ? reinterpret_cast<ViewerState*>(GetWindowLongPtrA(window, VIEWER_WORD_RECORD)) : nullptr;
}

LRESULT ViewerNotify(ViewerState* s, WORD code) {
  return SendMessageA(s->view, WM_COMMAND, MAKEWPARAM(VIEWER_CONTROL_ID, code), (LPARAM)s->window);
}

bool ViewerMayChange(ViewerState* s) {
  if (!s->info.editable) {
    ViewerNotify(s, VN_READ_ONLY);
    return false;
  }
  // One grant covers all changes until FVM_END_CHANGE or a loss of editability clears the flag; a
  // refusal leaves it clear, and the next attempt asks again.
  if (s->editBegun) return true;
  if (!ViewerNotify(s, VN_BEGIN_CHANGE)) return false;
  s->editBegun = 1;
  return true;
}

int ViewerActionGate(ViewerState* s, LONG action) {
  // Action 2570 is not a modifying one and passes even when read-only; 2571 has to get through
  // ViewerMayChange.
  if (!IsModifyingAction(action)) return 0;
  return ViewerMayChange(s) ? 0 : TV_ACTION_DOES_NOT_APPLY;
}

void ViewerShowFocus(ViewerState* s) { ShowFocus(*s->cls, s); }

void ViewerHideFocus(ViewerState* s) { HideFocus(*s->cls, s); }

LRESULT ViewerWindowProc(const ViewerClass& c, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return Create(c, window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
  ViewerState* s = ViewerOf(window);
  if (!s) return DefWindowProcA(window, message, wParam, lParam);
  // Handled ahead of the viewer's hook, which therefore cannot keep the record from being freed.
  if (message == WM_DESTROY) {
    Destroy(c, window);
    return 0;
  }
  if (GetWindowLongPtrA(window, VIEWER_WORD_STATE) == 2 && c.message) {
    bool handled = false;
    LRESULT r = c.message(s, message, wParam, lParam, &handled);
    if (handled) return r;
  }
  switch (message) {
    case WM_SETREDRAW: s->redraw = LONG(wParam); return 0;
    case WM_PAINT: {
      HideFocus(c, s);
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      // BeginPaint and EndPaint run even with drawing off: without them the update region would
      // stay and WM_PAINT keep coming.
      if (dc && s->redraw && c.paint) {
        RECT client;
        GetClientRect(window, &client);
        c.paint(s, dc, client);
      }
      EndPaint(window, &ps);
      ShowFocus(c, s);
      return 0;
    }
    case WM_SETFOCUS:
      ShowFocus(c, s);
      s->hasFocus = 1;
      if (!((c.childFocusQuiet & 1) && IsOwnChild(s, (HWND)wParam))) ViewerNotify(s, VN_SET_FOCUS);
      return 0;
    case WM_KILLFOCUS:
      HideFocus(c, s);
      s->hasFocus = 0;
      if (!((c.childFocusQuiet & 2) && IsOwnChild(s, (HWND)wParam))) ViewerNotify(s, VN_KILL_FOCUS);
      return 0;
    case WM_KEYDOWN: return KeyChain(c, s, message, wParam, lParam);
    case WM_CHAR:
      if (c.keyDownOnly) return SendMessageA(s->view, message, wParam, lParam);
      return KeyChain(c, s, message, wParam, lParam);
    case WM_GETDLGCODE:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR: return SendMessageA(s->view, message, wParam, lParam);
    case WM_RBUTTONDOWN:
      if (!InFieldView(c, s)) {
        // The view reads the point in its own client coordinates.
        POINT p{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))};
        // With the viewer at (100, 40) in the view, a press at (5, 6) is passed on as (105, 46).
        MapWindowPoints(window, s->view, &p, 1);
        return SendMessageA(s->view, message, wParam, MAKELPARAM(p.x, p.y));
      }
      return DefWindowProcA(window, message, wParam, lParam);
    case FVM_SET_EDITABLE:
      s->info.editable = LONG(wParam);
      if (!wParam && !c.keepsEditBegun) s->editBegun = 0;
      return 0;
    case FVM_SET_FONT: return SetLookValue(s, &s->info.fontId, LONG(wParam));
    // The colours come in lParam, the other appearance values in wParam.
    case FVM_SET_TEXT_COLOR: return SetLookValue(s, &s->info.textColor, DWORD(lParam));
    case FVM_SET_COLOR: return SetLookValue(s, &s->info.color, DWORD(lParam));
    case FVM_SET_ALIGN: return SetLookValue(s, &s->info.alignment, DWORD(wParam));
    case FVM_SET_MAGNIFICATION: return c.magnifies ? SetLookValue(s, &s->info.magnification, LONG(wParam)) : 0;
    case FVM_END_CHANGE: s->editBegun = 0; return 0;
    case FVM_READ_VALUE: return ReadValue(c, s, wParam, lParam);
    default: break;
  }
  // A viewer without an answer of its own to FVM_COMMAND_AVAILABLE thus says 0, and
  // ClipboardCommand does not send it the command.
  if ((message >= FVM_FIELD_VIEW && message <= FVM_LAST) || message == TV_MENU_COMMAND) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace tablegrid
