// Up-down control: two arrow buttons that step a position within a range, optionally
// showing it in a buddy window (usually an edit) and taking the arrow keys there.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "comctl_internal.h"

namespace vrcomctl {
namespace {

const char* const kBuddyOwnerProp = "VrUpDownOwner";
const char* const kBuddyProcProp = "VrUpDownBuddyProc";
constexpr UINT_PTR kRepeatTimer = 1;

struct UpDown {
  int lower = 100;  // Windows' default range runs from 100 down to 0
  int upper = 0;
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
  int pressed = 0;  // +1 up arrow held, -1 down arrow held
  DWORD pressedAt = 0;
};


int Low(const UpDown& u) { return std::min(u.lower, u.upper); }
int High(const UpDown& u) { return std::max(u.lower, u.upper); }

std::string Format(HWND window, const UpDown& u, int value) {
  char buffer[40];
  if (u.base == 16) {
    wsprintfA(buffer, "0x%04X", static_cast<unsigned>(value));
    return buffer;
  }
  wsprintfA(buffer, "%d", value < 0 ? -value : value);
  std::string digits = buffer;
  if (!(Style(window) & UDS_NOTHOUSANDS))
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return value < 0 ? "-" + digits : digits;
}

// The buddy's text as a number; false when it is not one.
bool ReadBuddy(const UpDown& u, int& value) {
  char text[64] = {};
  GetWindowTextA(u.buddy, text, sizeof text);
  std::string digits;
  for (const char* c = text; *c; ++c)
    if (*c != ',' && *c != ' ') digits += *c;
  if (digits.empty()) return false;
  const char* start = digits.c_str();
  int radix = u.base;
  if (radix == 16 && (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0)) start += 2;
  char* end = nullptr;
  long parsed = std::strtol(start, &end, radix);
  if (end == start || *end != '\0') return false;
  value = static_cast<int>(parsed);
  return true;
}

bool BuddyInt(HWND window, const UpDown& u) {
  return u.buddy && IsWindow(u.buddy) && (Style(window) & UDS_SETBUDDYINT);
}

void WriteBuddy(HWND window, const UpDown& u) {
  if (BuddyInt(window, u)) SetWindowTextA(u.buddy, Format(window, u, u.pos).c_str());
}

// Places the control at the buddy's side, narrowing the buddy to make room.
void Align(HWND window, const UpDown& u) {
  DWORD style = Style(window);
  if (!u.buddy || !(style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT))) return;
  HWND parent = GetParent(window);
  RECT buddy;
  GetWindowRect(u.buddy, &buddy);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&buddy), 2);
  RECT self;
  GetWindowRect(window, &self);
  int width = self.right - self.left;
  if (width <= 0) width = GetSystemMetrics(SM_CXVSCROLL);
  const int overlap = 2;  // the control covers the buddy's border
  int height = buddy.bottom - buddy.top;
  if (style & UDS_ALIGNRIGHT) {
    int buddyRight = buddy.right - width + overlap;
    MoveWindow(u.buddy, buddy.left, buddy.top, buddyRight - buddy.left, height, TRUE);
    MoveWindow(window, buddyRight - overlap, buddy.top, width, height, TRUE);
  } else {
    int buddyLeft = buddy.left + width - overlap;
    MoveWindow(u.buddy, buddyLeft, buddy.top, buddy.right - buddyLeft, height, TRUE);
    MoveWindow(window, buddy.left, buddy.top, width, height, TRUE);
  }
}

void Step(HWND window, UpDown& u, bool up);

LRESULT CALLBACK BuddyProc(HWND buddy, UINT message, WPARAM wParam, LPARAM lParam) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(buddy, kBuddyProcProp));
  HWND owner = static_cast<HWND>(GetPropA(buddy, kBuddyOwnerProp));
  if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && owner && IsWindow(owner)) {
    if (UpDown* u = StateOf<UpDown>(owner)) {
      u->pressedAt = GetTickCount();
      Step(owner, *u, wParam == VK_UP);
      return 0;
    }
  }
  if (message == WM_KEYUP && (wParam == VK_UP || wParam == VK_DOWN) && owner && IsWindow(owner)) {
    HWND parent = vrctl::NotifyWindow(owner);
    if (parent)
      SendMessageA(parent, (Style(owner) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0),
                   reinterpret_cast<LPARAM>(owner));
    return 0;
  }
  if (message == WM_NCDESTROY) {
    RemovePropA(buddy, kBuddyOwnerProp);
    RemovePropA(buddy, kBuddyProcProp);
    if (old) SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return old ? CallWindowProcA(old, buddy, message, wParam, lParam) : DefWindowProcA(buddy, message, wParam, lParam);
}

void Unhook(HWND window, UpDown& u) {
  if (!u.buddy || !IsWindow(u.buddy) || GetPropA(u.buddy, kBuddyOwnerProp) != window) return;
  auto old = reinterpret_cast<WNDPROC>(GetPropA(u.buddy, kBuddyProcProp));
  if (old && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(u.buddy, GWLP_WNDPROC)) == BuddyProc)
    SetWindowLongPtrA(u.buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  RemovePropA(u.buddy, kBuddyOwnerProp);
  RemovePropA(u.buddy, kBuddyProcProp);
}

HWND SetBuddy(HWND window, UpDown& u, HWND buddy) {
  HWND old = u.buddy;
  Unhook(window, u);
  u.buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
  if (u.buddy && (Style(window) & UDS_ARROWKEYS) && !GetPropA(u.buddy, kBuddyOwnerProp)) {
    SetPropA(u.buddy, kBuddyOwnerProp, window);
    LONG_PTR previous = SetWindowLongPtrA(u.buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc));
    SetPropA(u.buddy, kBuddyProcProp, reinterpret_cast<HANDLE>(previous));
  }
  Align(window, u);
  return old;
}

// The increment for how long the arrow has been held.
int Increment(const UpDown& u) {
  DWORD held = (GetTickCount() - u.pressedAt) / 1000;
  int inc = 1;
  for (const UDACCEL& a : u.accel)
    if (held >= a.nSec) inc = static_cast<int>(a.nInc);
  return inc;
}

void Step(HWND window, UpDown& u, bool up) {
  if (BuddyInt(window, u)) {
    int value;
    if (ReadBuddy(u, value)) u.pos = std::clamp(value, Low(u), High(u));
  }
  int delta = up ? Increment(u) : -Increment(u);
  if (u.lower > u.upper) delta = -delta;  // a reversed range steps the other way
  NMUPDOWN note{};
  note.iPos = u.pos;
  note.iDelta = delta;
  if (SendNotify(window, UDN_DELTAPOS, &note.hdr) == 0) {
    long long next = static_cast<long long>(u.pos) + note.iDelta;
    if (next > High(u)) next = (Style(window) & UDS_WRAP) ? Low(u) : High(u);
    if (next < Low(u)) next = (Style(window) & UDS_WRAP) ? High(u) : Low(u);
    if (next != u.pos) {
      u.pos = static_cast<int>(next);
      WriteBuddy(window, u);
    }
  }
  HWND parent = vrctl::NotifyWindow(window);
  if (parent)
    SendMessageA(parent, (Style(window) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, u.pos),
                 reinterpret_cast<LPARAM>(window));
}

// The arrow under a point: +1 the up (or right) arrow, -1 the down (or left) one.
int ArrowAt(HWND window, POINT pt) {
  RECT client;
  GetClientRect(window, &client);
  if (!PtInRect(&client, pt)) return 0;
  if (Style(window) & UDS_HORZ) return pt.x >= (client.right / 2) ? 1 : -1;
  return pt.y < (client.bottom / 2) ? 1 : -1;
}

void Paint(HWND window, UpDown& u, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  RECT first = client, second = client;
  bool horizontal = (Style(window) & UDS_HORZ) != 0;
  if (horizontal) {
    first.right = client.right / 2;
    second.left = first.right;
  } else {
    first.bottom = client.bottom / 2;
    second.top = first.bottom;
  }
  UINT disabled = IsWindowEnabled(window) ? 0 : DFCS_INACTIVE;
  // `first` is the up (left) arrow.
  DrawFrameControl(dc, &first, DFC_SCROLL,
                   (horizontal ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | disabled |
                       ((horizontal ? u.pressed < 0 : u.pressed > 0) ? DFCS_PUSHED : 0));
  DrawFrameControl(dc, &second, DFC_SCROLL,
                   (horizontal ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) | disabled |
                       ((horizontal ? u.pressed > 0 : u.pressed < 0) ? DFCS_PUSHED : 0));
}

}  // namespace

LRESULT CALLBACK UpDownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  UpDown* u = StateOf<UpDown>(window);
  if (!u && message != WM_NCCREATE) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_NCCREATE: SetState(window, new UpDown); return DefWindowProcA(window, message, wParam, lParam);
    case WM_CREATE:
      if (Style(window) & UDS_AUTOBUDDY) SetBuddy(window, *u, GetWindow(window, GW_HWNDPREV));
      return 0;
    case WM_DESTROY: Unhook(window, *u); return 0;
    case WM_NCDESTROY:
      SetState<UpDown>(window, nullptr);
      delete u;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(window, wParam, [&](HDC dc) { Paint(window, *u, dc); });
    case UDM_SETRANGE:
      u->upper = static_cast<SHORT>(LOWORD(lParam));
      u->lower = static_cast<SHORT>(HIWORD(lParam));
      return 0;
    case UDM_GETRANGE: return MAKELONG(u->upper, u->lower);
    case UDM_SETRANGE32:
      u->lower = static_cast<int>(wParam);
      u->upper = static_cast<int>(lParam);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = u->lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = u->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = u->pos;
      int value = message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<int>(lParam);
      u->pos = std::clamp(value, Low(*u), High(*u));
      WriteBuddy(window, *u);
      return message == UDM_SETPOS ? static_cast<LRESULT>(static_cast<WORD>(old)) : old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      bool failed = false;
      if (BuddyInt(window, *u)) {
        int value;
        if (ReadBuddy(*u, value) && value >= Low(*u) && value <= High(*u))
          u->pos = value;
        else
          failed = true;
      }
      if (message == UDM_GETPOS32) {
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = failed;
        return u->pos;
      }
      return MAKELONG(u->pos, failed ? 1 : 0);
    }
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(window, *u, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETBASE: {
      if (wParam != 10 && wParam != 16) return 0;
      int old = u->base;
      u->base = static_cast<int>(wParam);
      WriteBuddy(window, *u);
      return old;
    }
    case UDM_GETBASE: return u->base;
    case UDM_SETACCEL: {
      auto* table = reinterpret_cast<const UDACCEL*>(lParam);
      if (!table || wParam == 0) return FALSE;
      u->accel.assign(table, table + wParam);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* table = reinterpret_cast<UDACCEL*>(lParam);
      UINT count = static_cast<UINT>(u->accel.size());
      if (table && wParam) {
        UINT asked = *reinterpret_cast<UINT*>(wParam);
        for (UINT n = 0; n < asked && n < count; ++n) table[n] = u->accel[n];
        *reinterpret_cast<UINT*>(wParam) = std::min(asked, count);
      }
      return count;
    }
    case WM_LBUTTONDOWN: {
      POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      int arrow = ArrowAt(window, pt);
      if (!arrow || !IsWindowEnabled(window)) return 0;
      if (u->buddy && IsWindow(u->buddy)) SetFocus(u->buddy);
      u->pressed = arrow;
      u->pressedAt = GetTickCount();
      SetCapture(window);
      InvalidateRect(window, nullptr, FALSE);
      Step(window, *u, arrow > 0);
      SetTimer(window, kRepeatTimer, 500, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kRepeatTimer && u->pressed) {
        SetTimer(window, kRepeatTimer, 100, nullptr);
        Step(window, *u, u->pressed > 0);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      if (!u->pressed) return 0;
      u->pressed = 0;
      KillTimer(window, kRepeatTimer);
      if (message == WM_LBUTTONUP && GetCapture() == window) ReleaseCapture();
      InvalidateRect(window, nullptr, FALSE);
      HWND parent = vrctl::NotifyWindow(window);
      if (parent)
        SendMessageA(parent, (Style(window) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0),
                     reinterpret_cast<LPARAM>(window));
      return 0;
    }
    case WM_GETDLGCODE:
      // With arrow keys the control takes the arrows from dialog navigation.
      return (Style(window) & UDS_ARROWKEYS) ? DLGC_WANTARROWS : 0;
    case WM_KEYDOWN:
      if ((Style(window) & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN)) {
        u->pressedAt = GetTickCount();
        Step(window, *u, wParam == VK_UP);
        return 0;
      }
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace vrcomctl

WINBASEAPI HWND WINAPI CreateUpDownControl(DWORD style, int x, int y, int cx, int cy, HWND parent, int id,
                                           HINSTANCE instance, HWND buddy, int upper, int lower, int pos) {
  vrcomctl::EnsureRegistered();
  HWND window = CreateWindowExA(0, UPDOWN_CLASSA, nullptr, style, x, y, cx, cy, parent,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance, nullptr);
  if (!window) return nullptr;
  if (buddy) SendMessageA(window, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  SendMessageA(window, UDM_SETRANGE, 0, MAKELONG(upper, lower));
  SendMessageA(window, UDM_SETPOS, 0, MAKELONG(pos, 0));
  return window;
}
