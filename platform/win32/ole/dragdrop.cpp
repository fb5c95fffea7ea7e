// Drag and drop inside the process: windows register their drop targets, and the modal drag
// follows the mouse, asking the source whether to go on and telling the target under the
// mouse what passes over it.
#include <windows.h>

#include "win32/oledrag.h"

namespace {

// Keeps each window's drop target as a window property and runs a drag as a message loop of its
// own on the calling thread. RegisterDragDrop stores the pointer with one reference, which
// RevokeDragDrop gives back, and DoDragDrop looks the target up again as the mouse moves. The
// source decides first, through QueryContinueDrag; then the target hears of the move, and the
// effect it chose goes back to the source through GiveFeedback.
constexpr char kTargetProperty[] = "VROleDropTarget";

IDropTarget* TargetOf(HWND w) { return static_cast<IDropTarget*>(GetPropA(w, kTargetProperty)); }

// The registered target of the window under a point, or of its nearest parent that has one.
IDropTarget* TargetAt(POINT pt, HWND& owner) {
  for (HWND w = WindowFromPoint(pt); w; w = GetParent(w)) {
    if (IDropTarget* t = TargetOf(w)) {
      owner = w;
      return t;
    }
  }
  owner = nullptr;
  return nullptr;
}

// For a key message wParam is a virtual key code, not a set of MK_ bits, so the last known state
// stands until the next mouse message listed here.
DWORD KeyState(const MSG& msg, DWORD previous) {
  switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return DWORD(msg.wParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL);
  }
  return previous;
}

}  // namespace

WINBASEAPI const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
WINBASEAPI const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
WINBASEAPI const IID IID_IEnumFORMATETC = {0x00000103, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
WINBASEAPI const IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
WINBASEAPI const IID IID_IDropSource = {0x00000121, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
WINBASEAPI const IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

WINBASEAPI HRESULT WINAPI RegisterDragDrop(HWND window, IDropTarget* target) {
  if (!window || !IsWindow(window)) return DRAGDROP_E_INVALIDHWND;
  if (!target) return E_INVALIDARG;
  if (TargetOf(window)) return DRAGDROP_E_ALREADYREGISTERED;
  if (!SetPropA(window, kTargetProperty, target)) return E_OUTOFMEMORY;
  // Taken only once the property holds the pointer, so a failed SetPropA leaves the count as it
  // was.
  target->AddRef();
  return S_OK;
}

WINBASEAPI HRESULT WINAPI RevokeDragDrop(HWND window) {
  if (!window || !IsWindow(window)) return DRAGDROP_E_INVALIDHWND;
  IDropTarget* target = TargetOf(window);
  if (!target) return DRAGDROP_E_NOTREGISTERED;
  RemovePropA(window, kTargetProperty);
  target->Release();
  return S_OK;
}

WINBASEAPI HRESULT WINAPI DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) {
  if (!data || !source || !effect) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  IDropTarget* target = nullptr;
  HWND targetWindow = nullptr;
  DWORD keys = MK_LBUTTON, chosen = DROPEFFECT_NONE;
  POINT pt = {};
  GetCursorPos(&pt);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0)) {
    bool escape = msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE;
    bool mouse = msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST;
    // Paint, timer and other messages still reach their windows during the drag, while mouse and
    // key messages are swallowed so that no window acts on them.
    if (!mouse && !escape && msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      continue;
    }
    keys = KeyState(msg, keys);
    if (mouse) {
      // The coordinates are signed: a low word of 0xFFF6 means -10, left of the client area, where
      // an unsigned reading would give 65526.
      pt = {LONG(short(LOWORD(msg.lParam))), LONG(short(HIWORD(msg.lParam)))};
      ClientToScreen(msg.hwnd, &pt);
    }
    HRESULT go = source->QueryContinueDrag(escape, keys);
    POINTL at = {pt.x, pt.y};
    if (go == DRAGDROP_S_DROP) {
      HWND w;
      IDropTarget* under = TargetAt(pt, w);
      // The drop can land on a window that no earlier message reported, so the old target is left
      // and the new one entered before Drop.
      if (under != target && target) target->DragLeave();
      if (under && under != target) {
        chosen = allowed;
        under->DragEnter(data, keys, at, &chosen);
      }
      if (under) {
        chosen = allowed;
        under->Drop(data, keys, at, &chosen);
        *effect = chosen & allowed;
      }
      return under ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
    }
    if (go != S_OK) {
      if (target) target->DragLeave();
      return DRAGDROP_S_CANCEL;
    }
    if (!mouse) continue;
    HWND w;
    IDropTarget* under = TargetAt(pt, w);
    chosen = allowed;
    if (under != target) {
      if (target) target->DragLeave();
      target = under;
      targetWindow = w;
      if (target) target->DragEnter(data, keys, at, &chosen);
    } else if (target) {
      target->DragOver(keys, at, &chosen);
    }
    // With no target under the mouse, chosen still holds the allowed effects, and the source would
    // show a drop as possible.
    if (!target) chosen = DROPEFFECT_NONE;
    source->GiveFeedback(chosen & allowed);
  }
  (void)targetWindow;
  if (target) target->DragLeave();
  return DRAGDROP_S_CANCEL;
}

WINBASEAPI void WINAPI ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  // A medium with pUnkForRelease is let go through that object, so its handle is not freed here as
  // well.
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
    GlobalFree(medium->hGlobal);
  }
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}
