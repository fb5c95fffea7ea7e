// Mouse and keyboard input: the input path that tests and the headless driver feed (and
// the presenter, when there is one), the key maps of the US layout, the cursor position
// and shape.
//
// Input is handled when it arrives: the window under the mouse is hit tested and
// activated at once, and the resulting mouse or key message is posted to the window's
// queue, where it waits behind what is already there.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include "userinternal.h"
#include "win32/gdi.h"
#include "win32/menus.h"
#include "win32/string.h"
#include "win32/time.h"
#include "win32/uiinput.h"
#include "heldlock.h"

namespace vruser {
namespace {

struct MouseState {
  POINT position{0, 0};
  bool clipped = false;
  RECT clip{};
  UINT doubleClickTime = 500;
  // The last button press, for double clicks.
  int lastButton = -1;
  HWND lastWindow = nullptr;
  DWORD lastTime = 0;
  POINT lastPoint{0, 0};
  UINT lastHit = HTNOWHERE;
  HCURSOR cursor = nullptr;
  int showCount = 0;
  // A press on a window's non-client area keeps the mouse with that window until the
  // button goes up, so the move and size loops that run from the queue see it all.
  HWND nonClientPress = nullptr;
  // Whether another key went down while Alt was down (then Alt's release is WM_KEYUP).
  bool altCombined = false;
};

std::recursive_mutex inputMutex;
MouseState& Mouse() {
  static MouseState state;
  return state;
}

// The keys as the hardware has them (GetAsyncKeyState): 0x80 down, 0x01 pressed since
// the last query.
BYTE asyncKeys[256];

void NoteKey(UINT vk, bool down) {
  if (vk > 255) return;
  {
    vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
    if (down) {
      asyncKeys[vk] |= 0x81;
    } else {
      asyncKeys[vk] &= static_cast<BYTE>(~0x80);
    }
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
      UINT left = vk == VK_SHIFT ? VK_LSHIFT : vk == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
      asyncKeys[left] = asyncKeys[vk];
    }
  }
  // The thread's own state (GetKeyState) follows when it takes the message.
}

bool AsyncDown(UINT vk) {
  vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
  return (asyncKeys[vk] & 0x80) != 0;
}

WPARAM MouseKeys() {
  WPARAM keys = 0;
  if (AsyncDown(VK_LBUTTON)) keys |= MK_LBUTTON;
  if (AsyncDown(VK_RBUTTON)) keys |= MK_RBUTTON;
  if (AsyncDown(VK_MBUTTON)) keys |= MK_MBUTTON;
  if (AsyncDown(VK_SHIFT)) keys |= MK_SHIFT;
  if (AsyncDown(VK_CONTROL)) keys |= MK_CONTROL;
  return keys;
}

POINT ClipPoint(POINT p) {
  vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
  MouseState& m = Mouse();
  if (m.clipped) {
    p.x = std::clamp<LONG>(p.x, m.clip.left, m.clip.right - 1);
    p.y = std::clamp<LONG>(p.y, m.clip.top, m.clip.bottom - 1);
  }
  const vrplat::gdi::DisplayFormat& display = vrplat::gdi::Display();
  p.x = std::clamp<LONG>(p.x, 0, display.width - 1);
  p.y = std::clamp<LONG>(p.y, 0, display.height - 1);
  return p;
}

// The window a point reaches through a transparent child (a group box): the first visible
// sibling below it that holds the point, down to its innermost child there (a disabled child
// leaves the point to its parent); null when there is none.
HWND SiblingBelowAt(HWND window, POINT p) {
  for (HWND s = GetWindow(window, GW_HWNDNEXT); s != nullptr; s = GetWindow(s, GW_HWNDNEXT)) {
    RECT r;
    if (!IsWindowVisible(s) || !GetWindowRect(s, &r) || !PtInRect(&r, p)) continue;
    if (!IsWindowEnabled(s)) return GetParent(s);
    for (;;) {
      POINT local = p;
      ScreenToClient(s, &local);
      HWND inner = ChildWindowFromPointEx(s, local, CWP_SKIPINVISIBLE);
      if (inner == nullptr || inner == s) return s;
      if (!IsWindowEnabled(inner)) return s;
      s = inner;
    }
  }
  return nullptr;
}

// Where the mouse is: the capture window (always its client area), or the window under
// the point with its hit-test code. HTTRANSPARENT passes the point on to the sibling below
// that holds it, else to the parent.
HWND MouseTarget(POINT p, LRESULT& hit) {
  HWND capture = GetCapture();
  if (capture != nullptr) {
    hit = HTCLIENT;
    return capture;
  }
  HWND pressed;
  {
    vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
    pressed = Mouse().nonClientPress;
  }
  if (pressed != nullptr && IsWindow(pressed)) {
    hit = SendMessageA(pressed, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    if (hit == HTCLIENT) hit = HTNOWHERE;  // still the non-client press's
    return pressed;
  }
  HWND window = WindowFromPoint(p);
  hit = HTNOWHERE;
  // Nothing inside a disabled top-level window (one that a modal dialog holds) hears the
  // mouse: the window itself takes the point as an error.
  if (window != nullptr && window != GetDesktopWindow()) {
    HWND top = GetAncestor(window, GA_ROOT);
    if (top != nullptr && !IsWindowEnabled(top)) {
      hit = HTERROR;
      return top;
    }
  }
  while (window != nullptr) {
    if (window == GetDesktopWindow()) return nullptr;
    hit = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    if (hit != HTTRANSPARENT || !(GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) break;
    HWND below = SiblingBelowAt(window, p);
    window = below != nullptr ? below : GetParent(window);
  }
  return window;
}

LPARAM ClientPoint(HWND window, POINT p) {
  ScreenToClient(window, &p);
  return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

void SetCursorFor(HWND window, LRESULT hit, UINT message) {
  if (window != nullptr) {
    SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(static_cast<WORD>(hit), message));
  }
}

// Scan codes of the US layout (set 1); keys with the extended bit share codes with the
// number pad.
struct KeyName {
  BYTE vk;
  BYTE scan;
  bool extended;
  const char* name;
};
constexpr KeyName kKeys[] = {
    {VK_ESCAPE, 0x01, false, "Esc"},
    {'1', 0x02, false, "1"},
    {'2', 0x03, false, "2"},
    {'3', 0x04, false, "3"},
    {'4', 0x05, false, "4"},
    {'5', 0x06, false, "5"},
    {'6', 0x07, false, "6"},
    {'7', 0x08, false, "7"},
    {'8', 0x09, false, "8"},
    {'9', 0x0A, false, "9"},
    {'0', 0x0B, false, "0"},
    {VK_OEM_MINUS, 0x0C, false, "-"},
    {VK_OEM_PLUS, 0x0D, false, "="},
    {VK_BACK, 0x0E, false, "Backspace"},
    {VK_TAB, 0x0F, false, "Tab"},
    {'Q', 0x10, false, "Q"},
    {'W', 0x11, false, "W"},
    {'E', 0x12, false, "E"},
    {'R', 0x13, false, "R"},
    {'T', 0x14, false, "T"},
    {'Y', 0x15, false, "Y"},
    {'U', 0x16, false, "U"},
    {'I', 0x17, false, "I"},
    {'O', 0x18, false, "O"},
    {'P', 0x19, false, "P"},
    {VK_OEM_4, 0x1A, false, "["},
    {VK_OEM_6, 0x1B, false, "]"},
    {VK_RETURN, 0x1C, false, "Enter"},
    {VK_CONTROL, 0x1D, false, "Ctrl"},
    {'A', 0x1E, false, "A"},
    {'S', 0x1F, false, "S"},
    {'D', 0x20, false, "D"},
    {'F', 0x21, false, "F"},
    {'G', 0x22, false, "G"},
    {'H', 0x23, false, "H"},
    {'J', 0x24, false, "J"},
    {'K', 0x25, false, "K"},
    {'L', 0x26, false, "L"},
    {VK_OEM_1, 0x27, false, ";"},
    {VK_OEM_7, 0x28, false, "'"},
    {VK_OEM_3, 0x29, false, "`"},
    {VK_SHIFT, 0x2A, false, "Shift"},
    {VK_OEM_5, 0x2B, false, "\\"},
    {'Z', 0x2C, false, "Z"},
    {'X', 0x2D, false, "X"},
    {'C', 0x2E, false, "C"},
    {'V', 0x2F, false, "V"},
    {'B', 0x30, false, "B"},
    {'N', 0x31, false, "N"},
    {'M', 0x32, false, "M"},
    {VK_OEM_COMMA, 0x33, false, ","},
    {VK_OEM_PERIOD, 0x34, false, "."},
    {VK_OEM_2, 0x35, false, "/"},
    {VK_RSHIFT, 0x36, false, "Right Shift"},
    {VK_MULTIPLY, 0x37, false, "Num *"},
    {VK_MENU, 0x38, false, "Alt"},
    {VK_SPACE, 0x39, false, "Space"},
    {VK_CAPITAL, 0x3A, false, "Caps Lock"},
    {VK_F1, 0x3B, false, "F1"},
    {VK_F2, 0x3C, false, "F2"},
    {VK_F3, 0x3D, false, "F3"},
    {VK_F4, 0x3E, false, "F4"},
    {VK_F5, 0x3F, false, "F5"},
    {VK_F6, 0x40, false, "F6"},
    {VK_F7, 0x41, false, "F7"},
    {VK_F8, 0x42, false, "F8"},
    {VK_F9, 0x43, false, "F9"},
    {VK_F10, 0x44, false, "F10"},
    {VK_NUMLOCK, 0x45, true, "Num Lock"},
    {VK_SCROLL, 0x46, false, "Scroll Lock"},
    {VK_HOME, 0x47, true, "Home"},
    {VK_UP, 0x48, true, "Up"},
    {VK_PRIOR, 0x49, true, "Page Up"},
    {VK_SUBTRACT, 0x4A, false, "Num -"},
    {VK_LEFT, 0x4B, true, "Left"},
    {VK_CLEAR, 0x4C, false, "Num 5"},
    {VK_RIGHT, 0x4D, true, "Right"},
    {VK_ADD, 0x4E, false, "Num +"},
    {VK_END, 0x4F, true, "End"},
    {VK_DOWN, 0x50, true, "Down"},
    {VK_NEXT, 0x51, true, "Page Down"},
    {VK_INSERT, 0x52, true, "Insert"},
    {VK_DELETE, 0x53, true, "Delete"},
    {VK_F11, 0x57, false, "F11"},
    {VK_F12, 0x58, false, "F12"},
    {VK_DIVIDE, 0x35, true, "Num /"},
    {VK_LWIN, 0x5B, true, "Left Windows"},
    {VK_RWIN, 0x5C, true, "Right Windows"},
    {VK_APPS, 0x5D, true, "Application"},
};
// The number pad keys with Num Lock on, and the names of the pad's own keys.
struct PadKey {
  BYTE vk;
  BYTE scan;
  const char* name;
};
constexpr PadKey kPad[] = {
    {VK_NUMPAD7, 0x47, "Num 7"}, {VK_NUMPAD8, 0x48, "Num 8"},   {VK_NUMPAD9, 0x49, "Num 9"},
    {VK_NUMPAD4, 0x4B, "Num 4"}, {VK_NUMPAD5, 0x4C, "Num 5"},   {VK_NUMPAD6, 0x4D, "Num 6"},
    {VK_NUMPAD1, 0x4F, "Num 1"}, {VK_NUMPAD2, 0x50, "Num 2"},   {VK_NUMPAD3, 0x51, "Num 3"},
    {VK_NUMPAD0, 0x52, "Num 0"}, {VK_DECIMAL, 0x53, "Num Del"},
};

UINT ScanOf(UINT vk, bool& extended) {
  extended = false;
  if (vk == VK_LSHIFT) vk = VK_SHIFT;
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) {
    extended = vk == VK_RCONTROL;
    return 0x1D;
  }
  if (vk == VK_LMENU || vk == VK_RMENU) {
    extended = vk == VK_RMENU;
    return 0x38;
  }
  for (const KeyName& k : kKeys) {
    if (k.vk == vk) {
      extended = k.extended;
      return k.scan;
    }
  }
  for (const PadKey& k : kPad) {
    if (k.vk == vk) return k.scan;
  }
  return 0;
}

LPARAM KeyLParam(UINT vk, bool down, bool wasDown, bool alt) {
  bool extended;
  UINT scan = ScanOf(vk, extended);
  DWORD value = 1 | (scan << 16);
  if (extended) value |= 1u << 24;
  if (alt) value |= 1u << 29;
  if (wasDown || !down) value |= 1u << 30;
  if (!down) value |= 1u << 31;
  return static_cast<LPARAM>(value);
}

// Whether the window lies in an MDI child that is not its client's active child: a press there
// activates that child (its WM_MOUSEACTIVATE default) though the frame is active already.
bool InInactiveMdiChild(HWND window) {
  for (HWND w = window; w && (GetWindowLongA(w, GWL_STYLE) & WS_CHILD); w = GetParent(w)) {
    HWND parent = GetParent(w);
    char name[16] = {};
    if (parent && GetClassNameA(parent, name, sizeof name) && lstrcmpiA(name, "MDIClient") == 0)
      return reinterpret_cast<HWND>(SendMessageA(parent, WM_MDIGETACTIVE, 0, 0)) != w;
  }
  return false;
}

// The window that holds a disabled top-level window: the frontmost visible, enabled window it
// owns (through owned windows in turn), as a modal dialog owns the window it disables.
HWND EnabledPopupOf(HWND top) {
  for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == top || !IsWindowVisible(w) || !IsWindowEnabled(w)) continue;
    for (HWND o = GetWindow(w, GW_OWNER); o != nullptr; o = GetWindow(o, GW_OWNER)) {
      if (o == top) return w;
    }
  }
  return nullptr;
}

}  // namespace
}  // namespace vruser

using namespace vruser;

namespace vrplat::ui {

void MouseMove(int x, int y) {
  POINT p = ClipPoint(POINT{x, y});
  {
    vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
    Mouse().position = p;
  }
  LRESULT hit;
  HWND target = MouseTarget(p, hit);
  if (target == nullptr) return;
  SetCursorFor(GetCapture() ? nullptr : target, hit, WM_MOUSEMOVE);
  if (!IsWindow(target) || hit == HTERROR) return;
  if (hit == HTCLIENT) {
    PostInput(target, WM_MOUSEMOVE, MouseKeys(), ClientPoint(target, p), p);
  } else {
    PostInput(target, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(p.x, p.y), p);
  }
}

void MouseButton(int x, int y, int button, bool down) {
  if (button < kLeftButton || button > kMiddleButton) return;
  POINT p = ClipPoint(POINT{x, y});
  bool moved;
  {
    vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
    moved = p.x != Mouse().position.x || p.y != Mouse().position.y;
  }
  if (moved) MouseMove(p.x, p.y);
  static const UINT vks[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  static const UINT clientDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT ncDown[] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN};
  NoteKey(vks[button], down);
  LRESULT hit;
  HWND target = MouseTarget(p, hit);
  if (target == nullptr) return;
  if (hit == HTERROR) {
    // A press on a window that a modal dialog holds beeps (the window's WM_SETCURSOR) and
    // brings the dialog to the front; the press itself goes nowhere.
    SetCursorFor(target, hit, clientDown[button] + (down ? 0 : 1));
    if (down) {
      HWND popup = EnabledPopupOf(target);
      if (popup != nullptr) {
        SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetActiveWindow(popup);
      }
    }
    return;
  }
  bool client = hit == HTCLIENT;
  UINT message = (client ? clientDown[button] : ncDown[button]) + (down ? 0 : 1);
  if (down && GetCapture() == nullptr) {
    // A click in an inactive window activates it unless the window says otherwise.
    HWND top = GetAncestor(target, GA_ROOT);
    if (top != nullptr && (top != GetActiveWindow() || InInactiveMdiChild(target))) {
      LRESULT answer = SendMessageA(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                    MAKELPARAM(static_cast<WORD>(hit), clientDown[button]));
      if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT || answer == 0) {
        if (IsWindow(top) && IsWindowEnabled(top)) ActivateByClick(top);
      }
      if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) {
        SetCursorFor(target, hit, clientDown[button]);
        return;
      }
    }
    if (!IsWindow(target)) return;
    SetCursorFor(target, hit, clientDown[button]);
    if (!IsWindow(target)) return;
    // A second press soon enough, near enough, on the same window and button.
    vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
    MouseState& m = Mouse();
    DWORD now = GetTickCount();
    bool classAllows = !client || (GetClassLongA(target, GCL_STYLE) & CS_DBLCLKS);
    bool near = std::abs(p.x - m.lastPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                std::abs(p.y - m.lastPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (m.lastButton == button && m.lastWindow == target && m.lastHit == static_cast<UINT>(hit) &&
        now - m.lastTime <= m.doubleClickTime && near && classAllows) {
      message += 2;  // the double-click message follows the up message
      m.lastButton = -1;
    } else {
      m.lastButton = button;
      m.lastWindow = target;
      m.lastTime = now;
      m.lastPoint = p;
      m.lastHit = static_cast<UINT>(hit);
    }
  }
  {
    vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
    MouseState& m = Mouse();
    if (down && !client && GetCapture() == nullptr) m.nonClientPress = target;
    if (!down && !AsyncDown(VK_LBUTTON) && !AsyncDown(VK_RBUTTON) && !AsyncDown(VK_MBUTTON)) m.nonClientPress = nullptr;
  }
  if (client) {
    PostInput(target, message, MouseKeys(), ClientPoint(target, p), p);
  } else {
    PostInput(target, message, static_cast<WPARAM>(hit), MAKELPARAM(p.x, p.y), p);
  }
}

void Key(UINT vk, bool down) {
  vk &= 0xFF;
  bool wasDown = AsyncDown(vk);
  NoteKey(vk, down);
  HWND target = GetFocus();
  bool noFocus = target == nullptr;
  if (noFocus) target = GetActiveWindow();
  // No key reaches a window inside a disabled top-level window (one that a modal dialog holds).
  if (target != nullptr) {
    HWND top = GetAncestor(target, GA_ROOT);
    if (!IsWindowEnabled(target) || (top != nullptr && !IsWindowEnabled(top))) return;
  }
  bool alt = AsyncDown(VK_MENU);
  bool control = AsyncDown(VK_CONTROL);
  bool altAlone;
  {
    vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
    MouseState& m = Mouse();
    if (vk == VK_MENU && down && !wasDown) m.altCombined = false;
    if (vk != VK_MENU && down && alt) m.altCombined = true;
    altAlone = !m.altCombined;
  }
  // Alt (without Ctrl) and F10 make system keys; so does any key without a focus window.
  // Alt's own release is a system key only when no other key went down with it.
  bool system = (alt && !control) || vk == VK_F10 || noFocus || (vk == VK_MENU && !down && altAlone && !control);
  UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  LPARAM lParam = KeyLParam(vk, down, wasDown, alt && !control && !(vk == VK_MENU && !down));
  POINT p;
  {
    vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
    p = Mouse().position;
  }
  PostInput(target, message, vk, lParam, p);
}

void Type(const char* text) {
  if (text == nullptr) return;
  for (const char* c = text; *c != 0; ++c) {
    char ch = *c == '\n' ? '\r' : *c;
    SHORT scan = VkKeyScanA(ch);
    if (scan == -1) {
      // No key makes it: the character alone, as an input method would give it.
      HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
      HWND top = target != nullptr ? GetAncestor(target, GA_ROOT) : nullptr;
      if (top != nullptr && !IsWindowEnabled(top)) continue;
      POINT p;
      {
        vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
        p = Mouse().position;
      }
      if (target != nullptr) PostInput(target, WM_CHAR, static_cast<BYTE>(ch), 1, p);
      continue;
    }
    UINT vk = LOBYTE(scan);
    bool shift = (HIBYTE(scan) & 1) != 0;
    // Caps Lock turns the shift of letters round.
    if (vk >= 'A' && vk <= 'Z' && (GetKeyState(VK_CAPITAL) & 1)) shift = !shift;
    bool shiftWasDown = AsyncDown(VK_SHIFT);
    if (shift != shiftWasDown) Key(VK_SHIFT, shift);
    Key(vk, true);
    Key(vk, false);
    if (shift != shiftWasDown) Key(VK_SHIFT, shiftWasDown);
  }
}

}  // namespace vrplat::ui

WINBASEAPI SHORT WINAPI GetAsyncKeyState(int key) {
  if (key < 0 || key > 255) return 0;
  vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
  BYTE state = asyncKeys[key];
  asyncKeys[key] &= static_cast<BYTE>(~0x01);
  return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

WINBASEAPI UINT WINAPI MapVirtualKeyA(UINT code, UINT type) {
  switch (type) {
    case MAPVK_VK_TO_VSC: {
      bool extended;
      return ScanOf(code, extended);
    }
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX: {
      if (code == 0) return 0;
      if (type == MAPVK_VSC_TO_VK_EX) {
        if (code == 0x2A) return VK_LSHIFT;
        if (code == 0x36) return VK_RSHIFT;
        if (code == 0x1D) return VK_LCONTROL;
        if (code == 0x38) return VK_LMENU;
      } else if (code == 0x36) {
        return VK_SHIFT;
      }
      // Codes that the number pad shares give the navigation keys, as with Num Lock off.
      for (const vruser::KeyName& k : kKeys) {
        if (k.scan == code && k.vk != VK_DIVIDE) return k.vk;
      }
      return 0;
    }
    case MAPVK_VK_TO_CHAR: {
      BYTE state[256] = {};
      int ch = CharOfKeyWith(code, state);
      if (ch < 0) return 0;
      if (code >= 'A' && code <= 'Z') return code;  // the key's own (capital) letter
      return static_cast<UINT>(ch);
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
}

// The name of the key in bits 16-24 (scan code and extended bit) of a key message's
// lParam; bit 25 set means left and right keys are not told apart.
WINBASEAPI int WINAPI GetKeyNameTextA(LONG lParam, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  UINT scan = (static_cast<DWORD>(lParam) >> 16) & 0xFF;
  bool extended = (lParam & (1L << 24)) != 0;
  bool dontCare = (lParam & (1L << 25)) != 0;
  const char* name = nullptr;
  if (scan == 0x1D) name = extended && !dontCare ? "Right Ctrl" : "Ctrl";
  if (scan == 0x38) name = extended && !dontCare ? "Right Alt" : "Alt";
  if (scan == 0x36) name = dontCare ? "Shift" : "Right Shift";
  if (scan == 0x1C && extended) name = "Num Enter";
  if (scan == 0x35 && extended) name = "Num /";
  if (name == nullptr && !extended) {
    for (const vruser::PadKey& k : kPad) {
      if (k.scan == scan) name = k.name;
    }
  }
  if (name == nullptr) {
    for (const vruser::KeyName& k : kKeys) {
      if (k.scan == scan && (k.extended == extended || k.scan < 0x47 || k.scan > 0x53) && k.vk != VK_DIVIDE) {
        name = k.name;
        break;
      }
    }
  }
  if (name == nullptr) {
    buffer[0] = 0;
    return 0;
  }
  int length = static_cast<int>(std::strlen(name));
  int count = std::min(length, size - 1);
  std::memcpy(buffer, name, static_cast<size_t>(count));
  buffer[count] = 0;
  return count;
}

WINBASEAPI SHORT WINAPI VkKeyScanA(CHAR ch) {
  // The layout is fixed, so the key of every character is worked out once: keys alone first,
  // then with Shift, then with Ctrl; the first key that makes a character is its key.
  static const std::array<SHORT, 256> keyOf = [] {
    std::array<SHORT, 256> keys;
    keys.fill(-1);
    BYTE state[256] = {};
    for (int shifts = 0; shifts < 3; ++shifts) {
      std::memset(state, 0, sizeof state);
      if (shifts == 1) state[VK_SHIFT] = 0x80;
      if (shifts == 2) state[VK_CONTROL] = 0x80;
      for (UINT vk = 1; vk < 256; ++vk) {
        if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) continue;  // the main keys are the ones named
        const int c = CharOfKeyWith(vk, state);
        if (c >= 0 && c < 256 && keys[size_t(c)] == -1) keys[size_t(c)] = static_cast<SHORT>(vk | (shifts << 8));
      }
    }
    return keys;
  }();
  return keyOf[static_cast<BYTE>(ch)];
}

WINBASEAPI int WINAPI ToAscii(UINT key, UINT scanCode, const BYTE* keyState, LPWORD chars, UINT flags) {
  if (chars == nullptr || keyState == nullptr) return 0;
  if (scanCode & 0x8000) return 0;  // a key going up
  int ch = CharOfKeyWith(key & 0xFF, keyState);
  if (ch < 0) return 0;
  *chars = static_cast<WORD>(ch);
  return 1;
}

WINBASEAPI VOID WINAPI keybd_event(BYTE key, BYTE scan, DWORD flags, ULONG_PTR extra) {
  vrplat::ui::Key(key, !(flags & KEYEVENTF_KEYUP));
}

WINBASEAPI VOID WINAPI mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra) {
  POINT p;
  GetCursorPos(&p);
  if (flags & MOUSEEVENTF_MOVE) {
    if (flags & MOUSEEVENTF_ABSOLUTE) {
      // Absolute positions are in 0..65535 over the screen.
      const vrplat::gdi::DisplayFormat& display = vrplat::gdi::Display();
      p.x = static_cast<LONG>((static_cast<unsigned long long>(dx & 0xFFFF) * display.width) / 65536);
      p.y = static_cast<LONG>((static_cast<unsigned long long>(dy & 0xFFFF) * display.height) / 65536);
    } else {
      p.x += static_cast<LONG>(dx);
      p.y += static_cast<LONG>(dy);
    }
    vrplat::ui::MouseMove(p.x, p.y);
    GetCursorPos(&p);
  }
  const struct {
    DWORD flag;
    int button;
    bool down;
  } buttons[] = {{MOUSEEVENTF_LEFTDOWN, vrplat::ui::kLeftButton, true},
                 {MOUSEEVENTF_LEFTUP, vrplat::ui::kLeftButton, false},
                 {MOUSEEVENTF_RIGHTDOWN, vrplat::ui::kRightButton, true},
                 {MOUSEEVENTF_RIGHTUP, vrplat::ui::kRightButton, false},
                 {MOUSEEVENTF_MIDDLEDOWN, vrplat::ui::kMiddleButton, true},
                 {MOUSEEVENTF_MIDDLEUP, vrplat::ui::kMiddleButton, false}};
  for (const auto& b : buttons) {
    if (flags & b.flag) vrplat::ui::MouseButton(p.x, p.y, b.button, b.down);
  }
}

// Keyboard input with KEYEVENTF_UNICODE gives the character (in the ANSI code page) as
// WM_CHAR; hardware input is not taken.
WINBASEAPI UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size) {
  if (inputs == nullptr || size != static_cast<int>(sizeof(INPUT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT done = 0;
  for (UINT i = 0; i < count; ++i) {
    INPUT in;
    std::memcpy(&in, reinterpret_cast<const BYTE*>(inputs) + i * sizeof(INPUT), sizeof in);
    if (in.type == INPUT_MOUSE) {
      mouse_event(in.mi.dwFlags, static_cast<DWORD>(in.mi.dx), static_cast<DWORD>(in.mi.dy), in.mi.mouseData,
                  in.mi.dwExtraInfo);
    } else if (in.type == INPUT_KEYBOARD) {
      if (in.ki.dwFlags & KEYEVENTF_UNICODE) {
        if (in.ki.dwFlags & KEYEVENTF_KEYUP) {
          ++done;
          continue;
        }
        char16_t wide = static_cast<char16_t>(in.ki.wScan);
        char ansi = '?';
        WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(&wide), 1, &ansi, 1, nullptr, nullptr);
        HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
        POINT p;
        GetCursorPos(&p);
        if (target != nullptr) PostInput(target, WM_CHAR, static_cast<BYTE>(ansi), 1, p);
      } else {
        vrplat::ui::Key(in.ki.wVk, !(in.ki.dwFlags & KEYEVENTF_KEYUP));
      }
    } else {
      break;
    }
    ++done;
  }
  return done;
}

WINBASEAPI BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (point == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
  *point = Mouse().position;
  return TRUE;
}

WINBASEAPI BOOL WINAPI SetCursorPos(int x, int y) {
  vrplat::ui::MouseMove(x, y);
  return TRUE;
}

WINBASEAPI BOOL WINAPI ClipCursor(const RECT* rect) {
  {
    vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
    MouseState& m = Mouse();
    if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) {
      m.clipped = false;
    } else {
      m.clipped = true;
      m.clip = *rect;
    }
  }
  POINT p;
  GetCursorPos(&p);
  POINT inside = ClipPoint(p);
  if (inside.x != p.x || inside.y != p.y) vrplat::ui::MouseMove(inside.x, inside.y);
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetClipCursor(LPRECT rect) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
  const MouseState& m = Mouse();
  if (m.clipped) {
    *rect = m.clip;
  } else {
    const vrplat::gdi::DisplayFormat& display = vrplat::gdi::Display();
    *rect = RECT{0, 0, display.width, display.height};
  }
  return TRUE;
}

WINBASEAPI UINT WINAPI GetDoubleClickTime(void) {
  vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
  return Mouse().doubleClickTime;
}

// 0 restores the default of 500 ms.
WINBASEAPI BOOL WINAPI SetDoubleClickTime(UINT ms) {
  vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
  Mouse().doubleClickTime = ms == 0 ? 500 : ms;
  return TRUE;
}

WINBASEAPI HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
  HCURSOR old = Mouse().cursor;
  Mouse().cursor = cursor;
  return old;
}

WINBASEAPI HCURSOR WINAPI GetCursor(void) {
  vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
  return Mouse().cursor;
}

WINBASEAPI int WINAPI ShowCursor(BOOL show) {
  vruser::HeldLock<std::recursive_mutex> guard(inputMutex);
  return show ? ++Mouse().showCount : --Mouse().showCount;
}

// Whether the mouse leaves the drag rectangle round `point` (screen coordinates) before the left button goes
// up, looking at the mouse messages already queued (the input path queues them all).
WINBASEAPI BOOL WINAPI DragDetect(HWND window, POINT point) {
  int cx = GetSystemMetrics(SM_CXDRAG), cy = GetSystemMetrics(SM_CYDRAG);
  RECT drag{point.x - cx, point.y - cy, point.x + cx + 1, point.y + cy + 1};
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    if (msg.message == WM_LBUTTONUP) return FALSE;
    if (msg.message == WM_MOUSEMOVE) {
      POINT p = msg.pt;
      if (p.x < drag.left || p.x >= drag.right || p.y < drag.top || p.y >= drag.bottom) return TRUE;
    }
  }
  return FALSE;
}
