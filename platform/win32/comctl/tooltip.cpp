// Tooltips: tools (a window, or a rectangle of one) with a text or a text callback. The
// mouse messages of the tools, relayed or caught by subclassing, start a delay after which
// the tip shows below the cursor; it hides after a while, on a click, or when the mouse
// leaves. Tracking tools are shown and placed by their owner.
#include <algorithm>
#include <string>
#include <vector>
#include "comctl_internal.h"

namespace vrcomctl {
namespace {

// Keeps a ToolTip state per tip window and turns mouse messages into one visible tip. ToolTipProc
// takes tool definitions and TTM_RELAYEVENT, which SubclassProc sends for hooked windows. Relay
// finds the tool under the cursor and starts the show and leave timers, Show measures and places
// the tip, and Hide takes it down and notes the time, so that a tip following soon comes faster.
// `current` and `tracking` are indexes into `tools`: a removal must shift them, and Hide must run
// while they still name the tool that is to hear TTN_POP.
const char* const kOwnerProp = "VrToolTipOwner";
// Holds the window procedure that SubclassProc replaced, while kOwnerProp holds the tip that
// hooked the window. Both live on the tool's window, not on the tip.
const char* const kProcProp = "VrToolTipProc";
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kHideTimer = 2;
// Repeats every kLeaveCheckMs while a tool is current, because a mouse that leaves for an
// unrelated window produces no relayed message.
constexpr UINT_PTR kLeaveTimer = 3;
constexpr UINT kLeaveCheckMs = 100;
constexpr size_t kTextMax = 80;  // what a tool's text buffer is assumed to hold

// A tool is identified by the pair hwnd and id. With TTF_IDISHWND the id is itself a window handle
// and that whole window is the tool; otherwise the tool is `rect` in client coordinates of hwnd.
// hwnd is also the window that gets the notifications.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  // When set, `text` is empty and the text is requested through TTN_GETDISPINFOA whenever it is
  // needed.
  bool callback = false;
  std::string text;
  LPARAM lParam = 0;
};

struct ToolTip {
  std::vector<Tool> tools;
  bool active = true;
  // Stays set after a click or a timeout has hidden the tip, which keeps the tip from returning
  // while the mouse remains on the same tool. -1 means no tool.
  int current = -1;  // tool under the mouse
  bool showing = false;
  // While this is 0 or more, relayed mouse messages are ignored.
  int tracking = -1;  // tool shown by TTM_TRACKACTIVATE
  POINT trackPos{};
  int initial = -1, autopop = -1, reshow = -1;  // -1: derived from the double-click time
  // Zero or less means a single line without a width limit; a positive width turns on word
  // wrapping.
  int maxWidth = -1;
  COLORREF back = CLR_DEFAULT, fore = CLR_DEFAULT;
  // The text as measured by Show, kept so that Paint draws exactly that without asking a callback
  // again.
  std::string shownText;
  DWORD hiddenAt = 0;
  bool hiddenOnce = false;       // hiddenAt is a time a tip went
  HWND currentWindow = nullptr;  // the window of the relayed move that found `current`
  POINT cursorAtRelay{};         // where the cursor was then
};


// Explicit settings of 0 or more win, and negative ones fall back to the double-click time. With a
// double-click time of 500 ms the defaults are 500 ms before the first tip, 5000 ms of display and
// 100 ms for a tip that follows another.
int Delay(const ToolTip& t, int which) {
  int base = static_cast<int>(GetDoubleClickTime());
  switch (which) {
    case TTDT_INITIAL: return t.initial >= 0 ? t.initial : base;
    case TTDT_AUTOPOP: return t.autopop >= 0 ? t.autopop : base * 10;
    case TTDT_RESHOW: return t.reshow >= 0 ? t.reshow : base / 5;
  }
  return base;
}

int Find(const ToolTip& t, HWND hwnd, UINT_PTR id) {
  for (size_t n = 0; n < t.tools.size(); ++n)
    if (t.tools[n].hwnd == hwnd && t.tools[n].id == id) return static_cast<int>(n);
  return -1;
}

// The first match in insertion order wins when rectangles overlap. Tracking tools are skipped
// because their owner, not the mouse, shows them. `pt` must be in client coordinates of `window`.
int ToolAt(const ToolTip& t, HWND window, POINT pt) {
  for (size_t n = 0; n < t.tools.size(); ++n) {
    const Tool& tool = t.tools[n];
    if (tool.flags & TTF_TRACK) continue;
    if (tool.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(tool.id) == window) return static_cast<int>(n);
    } else if (tool.hwnd == window && PtInRect(&tool.rect, pt)) {
      return static_cast<int>(n);
    }
  }
  return -1;
}

// Replaces the text source of a tool. The callback marker is a special pointer value, so it must
// be recognised before the pointer is read as a string. A null text leaves the tool with an empty
// text, which Show refuses to display.
void StoreText(Tool& tool, HINSTANCE hinst, LPSTR text) {
  tool.hinst = hinst;
  tool.callback = text == LPSTR_TEXTCALLBACKA;
  tool.text.clear();
  if (tool.callback || !text) return;
  if (IS_INTRESOURCE(text)) {
    char buffer[256] = {};
    LoadStringA(hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(text)), buffer, sizeof buffer);
    tool.text = buffer;
  } else {
    tool.text = text;
  }
}

// Fills the common header and sends it to the tool's window synchronously. A tool without a window
// yields 0, and the caller's structure then keeps its initial contents.
LRESULT NotifyTool(HWND tip, const Tool& tool, UINT code, NMHDR* header) {
  header->hwndFrom = tip;
  header->idFrom = tool.id;
  header->code = code;
  if (!tool.hwnd) return 0;
  return SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(header));
}

// The tool's text, asking its window for it when it is a callback.
std::string TextOf(HWND tip, Tool& tool) {
  if (!tool.callback) return tool.text;
  // Zeroed, so a window that does not answer leaves a null lpszText and an empty szText, and the
  // result is an empty text.
  NMTTDISPINFOA info{};
  info.hinst = tool.hinst;
  info.uFlags = tool.flags;
  info.lParam = tool.lParam;
  NotifyTool(tip, tool, TTN_GETDISPINFOA, &info.hdr);
  std::string text;
  // The answering window may have filled the buffer to the last byte, so the terminator is forced
  // before it is read as a string.
  info.szText[sizeof info.szText - 1] = '\0';
  // The answer can come in three forms: text in szText, a string resource of info.hinst, or a
  // pointer to the window's own string.
  if (info.lpszText == nullptr || info.lpszText == LPSTR_TEXTCALLBACKA) {
    text = info.szText;
  } else if (IS_INTRESOURCE(info.lpszText)) {
    char buffer[256] = {};
    LoadStringA(info.hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(info.lpszText)), buffer, sizeof buffer);
    text = buffer;
  } else {
    text = info.lpszText;
  }
  // The window asks for its answer to be kept: the tool becomes a plain text tool and is not asked
  // again.
  if (info.uFlags & TTF_DI_SETITEM) {
    tool.callback = false;
    tool.text = text;
  }
  return text;
}

// Turns "&Save && Close" into "Save & Close": the first ampersand is dropped, and of the pair one
// is written while the extra ++n skips the other. A lone ampersand at the end is dropped too.
std::string Shown(HWND tip, const std::string& text) {
  if (Style(tip) & TTS_NOPREFIX) return text;
  // Without TTS_NOPREFIX a single ampersand is dropped and a double one stays single.
  std::string out;
  for (size_t n = 0; n < text.size(); ++n) {
    if (text[n] == '&') {
      if (n + 1 < text.size() && text[n + 1] == '&') out += '&', ++n;
      continue;
    }
    out += text[n];
  }
  return out;
}

// Used for both measuring and painting; different flags in the two places would make the text
// overflow or wrap differently from its window. DT_NOPREFIX is needed because Shown has already
// dealt with the ampersands.
UINT DrawFormat(const ToolTip& t) {
  return DT_NOPREFIX | DT_EXPANDTABS | (t.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
}

// Can be called at any time: if nothing is showing it merely stops the hide timer, and no second
// TTN_POP is sent.
void Hide(HWND tip, ToolTip& t) {
  KillTimer(tip, kHideTimer);
  if (!t.showing) return;
  // Cleared before the notification, so a window that calls back into the tip from TTN_POP finds
  // it already hidden.
  t.showing = false;
  t.hiddenAt = GetTickCount();
  t.hiddenOnce = true;
  ShowWindow(tip, SW_HIDE);
  // The tracked tool takes precedence, as in TTM_GETCURRENTTOOLA. Callers therefore change
  // `current` or `tracking` after calling Hide.
  int index = t.tracking >= 0 ? t.tracking : t.current;
  if (index >= 0 && index < static_cast<int>(t.tools.size())) {
    NMHDR header{};
    NotifyTool(tip, t.tools[index], TTN_POP, &header);
  }
}

// Fetches, measures, places and announces the tip. It also serves a tip already on screen, which
// is then resized for its new text. An empty text returns early and leaves the window as it was.
void Show(HWND tip, ToolTip& t, int index, bool track) {
  if (index < 0 || index >= static_cast<int>(t.tools.size())) return;
  Tool& tool = t.tools[index];
  std::string text = Shown(tip, TextOf(tip, tool));
  if (text.empty()) return;
  t.shownText = text;
  HDC dc = GetDC(tip);
  HGDIOBJ old = SelectObject(dc, ControlFont(reinterpret_cast<HFONT>(SendMessageA(tip, WM_GETFONT, 0, 0))));
  // DT_CALCRECT needs a width to start from: the wrapping width if there is one, otherwise a
  // generous 4096 for the single line.
  RECT area = {0, 0, t.maxWidth > 0 ? t.maxWidth : 4096, 0};
  DrawTextA(dc, text.c_str(), -1, &area, DrawFormat(t) | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(tip, dc);
  // Room for the frame and margins that Paint leaves: 3 pixels left and right, 2 above and below.
  // A text of 100 by 13 gives a window of 106 by 17.
  int width = area.right - area.left + 6, height = area.bottom - area.top + 4;
  POINT at;
  if (track) {
    at = t.trackPos;
  } else {
    GetCursorPos(&at);
    at.y += 20;  // below the arrow cursor
  }
  // SWP_NOACTIVATE keeps the focus and the active window where they are; taking activation would
  // also defeat the test in MayShow.
  SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(tip, nullptr, TRUE);
  t.showing = true;
  NMHDR header{};
  NotifyTool(tip, tool, TTN_SHOW, &header);
  // A tracked tip gets no hide timer and stays until its owner ends it. For the others, setting
  // the same timer again restarts the full display time.
  if (!track) SetTimer(tip, kHideTimer, static_cast<UINT>(Delay(t, TTDT_AUTOPOP)), nullptr);
}

// Without TTS_ALWAYSTIP a tip appears only if the tool's top-level window is the active window of
// this thread. A tool without a window has no root and is refused.
bool MayShow(HWND tip, const Tool& tool) {
  if (Style(tip) & TTS_ALWAYSTIP) return true;
  HWND root = GetAncestor(tool.hwnd, GA_ROOT);
  return root && GetActiveWindow() == root;
}

// Handles one mouse message of a tool's window. It does nothing while the tip is deactivated or a
// tool is tracked.
void Relay(HWND tip, ToolTip& t, const MSG& msg) {
  if (!t.active || t.tracking >= 0) return;
  switch (msg.message) {
    case WM_MOUSEMOVE: {
      // The words are signed: with the mouse captured, a position left of or above the client area
      // is negative and would otherwise read as about 65000.
      POINT pt{static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam))};
      int tool = ToolAt(t, msg.hwnd, pt);
      // Recorded before the early return below, so that moves within the same tool also refresh
      // the point that LeaveCheck compares with.
      GetCursorPos(&t.cursorAtRelay);
      t.currentWindow = msg.hwnd;
      // Further moves in the same tool change nothing, so the show delay runs from entering the
      // tool and is not restarted by each move.
      if (tool == t.current) return;
      // Saved before Hide clears it: going straight from a visible tip to another tool earns the
      // short delay.
      bool wasShowing = t.showing;
      // Must precede the change of `current`, since the old tool is the one to be told that its
      // tip went.
      Hide(tip, t);
      t.current = tool;
      KillTimer(tip, kShowTimer);
      KillTimer(tip, kLeaveTimer);
      if (tool >= 0 && MayShow(tip, t.tools[tool])) {
        // The unsigned subtraction stays right when the tick count wraps. hiddenOnce is needed
        // because the initial hiddenAt of 0 would look like a recent tip shortly after the system
        // starts.
        bool recent = wasShowing ||
                      (t.hiddenOnce && GetTickCount() - t.hiddenAt < static_cast<DWORD>(Delay(t, TTDT_RESHOW)));
        SetTimer(tip, kShowTimer, static_cast<UINT>(Delay(t, recent ? TTDT_RESHOW : TTDT_INITIAL)), nullptr);
        // The mouse may leave for a window whose moves are not relayed here: it is watched.
        SetTimer(tip, kLeaveTimer, kLeaveCheckMs, nullptr);
      }
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
      // A click ends the tip; it comes back only after the mouse leaves the tool.
      KillTimer(tip, kShowTimer);
      Hide(tip, t);
      return;
  }
}

// While a tool is current: a cursor that has moved since the last relayed move and is no longer
// over that tool (it went to another window, whose moves this tip does not hear) ends the tip.
void LeaveCheck(HWND tip, ToolTip& t) {
  // With no current tool, a tracked tool or a destroyed window there is nothing left to watch, and
  // the polling stops.
  if (t.current < 0 || t.tracking >= 0 || !IsWindow(t.currentWindow)) {
    KillTimer(tip, kLeaveTimer);
    return;
  }
  POINT now{};
  GetCursorPos(&now);
  // A cursor that has not moved since the relay counts as still on the tool, even if another
  // window has come under it.
  if (now.x == t.cursorAtRelay.x && now.y == t.cursorAtRelay.y) return;
  POINT local = now;
  ScreenToClient(t.currentWindow, &local);
  // Both tests are needed: the cursor may be over another window that covers the tool, or in the
  // same window but outside the tool's rectangle.
  if (WindowFromPoint(now) == t.currentWindow && ToolAt(t, t.currentWindow, local) == t.current) return;
  KillTimer(tip, kLeaveTimer);
  KillTimer(tip, kShowTimer);
  Hide(tip, t);
  // After Hide, for the sake of TTN_POP. With -1 here, coming back to the tool counts as entering
  // it and starts a new delay.
  t.current = -1;
}

// Passes a copy of each mouse message to the tip and then lets the original procedure handle it,
// so the window behaves as before.
LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read before the message is relayed and before WM_NCDESTROY removes the properties, because the
  // final call still needs it.
  auto old = reinterpret_cast<WNDPROC>(GetPropA(window, kProcProp));
  HWND tip = static_cast<HWND>(GetPropA(window, kOwnerProp));
  // The tip may have been destroyed before the tool's window, so the stored handle is checked
  // first.
  if (tip && IsWindow(tip) && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
  }
  // The last message of the window: the properties go and the old procedure is put back before it
  // gets this message itself.
  if (message == WM_NCDESTROY) {
    RemovePropA(window, kOwnerProp);
    RemovePropA(window, kProcProp);
    if (old) SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return old ? CallWindowProcA(old, window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

// The window whose mouse messages matter: the tool itself with TTF_IDISHWND, otherwise the window
// containing the rectangle.
HWND SubclassTarget(const Tool& tool) {
  return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
}

// A window is hooked once, however many tools it contains. A window that already has an owner is
// left alone; hooking it again would store SubclassProc as its own predecessor and make it call
// itself without end.
void Hook(HWND tip, const Tool& tool) {
  HWND target = SubclassTarget(tool);
  if (!(tool.flags & TTF_SUBCLASS) || !target || !IsWindow(target) || GetPropA(target, kOwnerProp)) return;
  SetPropA(target, kOwnerProp, tip);
  LONG_PTR previous = SetWindowLongPtrA(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc));
  SetPropA(target, kProcProp, reinterpret_cast<HANDLE>(previous));
}

// Expects `tool` to be the element inside t.tools, not a copy: the loop tells it from the others
// by address, and a copy would find its own original and keep the hook.
void Unhook(HWND tip, const ToolTip& t, const Tool& tool) {
  HWND target = SubclassTarget(tool);
  if (!(tool.flags & TTF_SUBCLASS) || !target || !IsWindow(target) || GetPropA(target, kOwnerProp) != tip) return;
  // Another tool still depends on this window's hook, so it stays until the last one is removed.
  for (const Tool& other : t.tools)
    if (&other != &tool && (other.flags & TTF_SUBCLASS) && SubclassTarget(other) == target) return;
  auto old = reinterpret_cast<WNDPROC>(GetPropA(target, kProcProp));
  // The procedure is put back only while SubclassProc is the current one; otherwise this would cut
  // out a subclass installed later.
  if (old && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(target, GWLP_WNDPROC)) == SubclassProc)
    SetWindowLongPtrA(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  RemovePropA(target, kOwnerProp);
  RemovePropA(target, kProcProp);
}

// Fills the caller's structure. The text is copied only if the caller supplied a real buffer; its
// size is not passed along, so at most kTextMax characters are written, terminator included.
void Describe(const Tool& tool, TOOLINFOA& info) {
  info.uFlags = tool.flags;
  info.hwnd = tool.hwnd;
  info.uId = tool.id;
  info.rect = tool.rect;
  info.hinst = tool.hinst;
  if (tool.callback) {
    info.lpszText = LPSTR_TEXTCALLBACKA;
  } else if (info.lpszText && !IS_INTRESOURCE(info.lpszText) && info.lpszText != LPSTR_TEXTCALLBACKA) {
    lstrcpynA(info.lpszText, tool.text.c_str(), static_cast<int>(kTextMax));
  }
  // Older callers pass a shorter structure without lParam, and writing it would go past its end.
  if (info.cbSize >= TTTOOLINFOA_V2_SIZE) info.lParam = tool.lParam;
}

// Accepts the shortest known layout; fields added later are guarded by their own size checks.
bool ValidInfo(const TOOLINFOA* info) { return info && info->cbSize >= TTTOOLINFOA_V1_SIZE; }

// Draws the text that Show stored. CLR_DEFAULT is resolved here at each paint, so a change of the
// system colours is picked up.
void Paint(HWND tip, ToolTip& t, HDC dc) {
  RECT client;
  GetClientRect(tip, &client);
  COLORREF back = t.back == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : t.back;
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(dc, &client, frame);
  DeleteObject(frame);
  HGDIOBJ old = SelectObject(dc, ControlFont(reinterpret_cast<HFONT>(SendMessageA(tip, WM_GETFONT, 0, 0))));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, t.fore == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : t.fore);
  // These margins must match the 6 and 4 pixels that Show adds to the measured size.
  RECT text = {client.left + 3, client.top + 2, client.right - 3, client.bottom - 2};
  DrawTextA(dc, t.shownText.c_str(), -1, &text, DrawFormat(t));
  SelectObject(dc, old);
}

}  // namespace

LRESULT CALLBACK ToolTipProc(HWND tip, UINT message, WPARAM wParam, LPARAM lParam) {
  ToolTip* t = StateOf<ToolTip>(tip);
  // Some messages arrive before WM_NCCREATE has made the state, and they get default handling.
  if (!t && message != WM_NCCREATE) return DefWindowProcA(tip, message, wParam, lParam);
  // Meaningful just for the messages that carry a TOOLINFOA; those cases check it with ValidInfo
  // before use.
  auto* info = reinterpret_cast<TOOLINFOA*>(lParam);
  switch (message) {
    case WM_NCCREATE: SetState(tip, new ToolTip); return DefWindowProcA(tip, message, wParam, lParam);
    case WM_DESTROY:
      for (const Tool& tool : t->tools) Unhook(tip, *t, tool);
      return 0;
    case WM_NCDESTROY:
      // Detached before the deletion, so that a later message finds no state instead of a freed
      // one.
      SetState<ToolTip>(tip, nullptr);
      delete t;
      return DefWindowProcA(tip, message, wParam, lParam);
    // Mouse input passes through to the window below, so a tip lying over its own tool does not
    // take the moves away from it.
    case WM_NCHITTEST: return HTTRANSPARENT;
    // Paint fills the whole client area, so erasing first would just flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(tip, wParam, [&](HDC dc) { Paint(tip, *t, dc); });
    case WM_TIMER:
      if (wParam == kShowTimer) {
        // Window timers repeat until killed, while the show delay is to run out once.
        KillTimer(tip, kShowTimer);
        if (t->current >= 0 && t->active) Show(tip, *t, t->current, false);
      } else if (wParam == kHideTimer) {
        Hide(tip, *t);
      } else if (wParam == kLeaveTimer) {
        LeaveCheck(tip, *t);
      }
      return 0;
    case TTM_ACTIVATE:
      t->active = wParam != 0;
      if (!t->active) {
        KillTimer(tip, kShowTimer);
        Hide(tip, *t);
      }
      return 0;
    case TTM_ADDTOOLA: {
      if (!ValidInfo(info)) return FALSE;
      Tool tool;
      tool.flags = info->uFlags;
      tool.hwnd = info->hwnd;
      tool.id = info->uId;
      tool.rect = info->rect;
      if (info->cbSize >= TTTOOLINFOA_V2_SIZE) tool.lParam = info->lParam;
      StoreText(tool, info->hinst, info->lpszText);
      // Adding the same hwnd and id again replaces the tool in place, which keeps the indexes of
      // the others valid.
      int existing = Find(*t, tool.hwnd, tool.id);
      if (existing >= 0)
        t->tools[existing] = tool;
      else
        t->tools.push_back(tool);
      Hook(tip, tool);
      return TRUE;
    }
    case TTM_DELTOOLA: {
      if (!ValidInfo(info)) return 0;
      int index = Find(*t, info->hwnd, info->uId);
      if (index < 0) return 0;
      // Done while the tool still exists, because Hide sends it TTN_POP and looks it up by index.
      if (index == t->current || index == t->tracking) {
        Hide(tip, *t);
        KillTimer(tip, kShowTimer);
      }
      // Before the erase, since Unhook needs the element itself in the list.
      Unhook(tip, *t, t->tools[index]);
      t->tools.erase(t->tools.begin() + index);
      // Keeps the indexes on their tools: after removing tool 1, a current 3 becomes 2, a current
      // 0 stays, and a current 1 becomes -1.
      auto shift = [&](int& i) { i = i == index ? -1 : i > index ? i - 1 : i; };
      shift(t->current);
      shift(t->tracking);
      return 0;
    }
    case TTM_NEWTOOLRECTA: {
      if (!ValidInfo(info)) return 0;
      int index = Find(*t, info->hwnd, info->uId);
      if (index >= 0) t->tools[index].rect = info->rect;
      return 0;
    }
    case TTM_GETTOOLINFOA:
    case TTM_SETTOOLINFOA: {
      if (!ValidInfo(info)) return FALSE;
      int index = Find(*t, info->hwnd, info->uId);
      if (index < 0) return FALSE;
      Tool& tool = t->tools[index];
      if (message == TTM_GETTOOLINFOA) {
        Describe(tool, *info);
      } else {
        tool.flags = info->uFlags;
        tool.rect = info->rect;
        if (info->cbSize >= TTTOOLINFOA_V2_SIZE) tool.lParam = info->lParam;
        StoreText(tool, info->hinst, info->lpszText);
      }
      return TRUE;
    }
    case TTM_ENUMTOOLSA:
      if (!ValidInfo(info) || wParam >= t->tools.size()) return FALSE;
      Describe(t->tools[wParam], *info);
      return TRUE;
    case TTM_GETCURRENTTOOLA: {
      int index = t->showing ? (t->tracking >= 0 ? t->tracking : t->current) : -1;
      if (index < 0) return FALSE;
      // A caller may pass no structure and use the return value just to learn whether a tip is
      // showing.
      if (ValidInfo(info)) Describe(t->tools[index], *info);
      return TRUE;
    }
    case TTM_GETTEXTA: {
      if (!ValidInfo(info) || !info->lpszText) return 0;
      int index = Find(*t, info->hwnd, info->uId);
      // wParam is the buffer's size in characters; a caller that gives none has the
      // 80-character buffer of older callers.
      size_t size = wParam != 0 ? static_cast<size_t>(wParam) : kTextMax;
      // An unknown tool leaves the caller with an empty string and not with old buffer contents.
      info->lpszText[0] = '\0';
      if (index >= 0) {
        int count = static_cast<int>(std::min<size_t>(size, 0x7FFFFFFF));
        lstrcpynA(info->lpszText, TextOf(tip, t->tools[index]).c_str(), count);
      }
      return 0;
    }
    case TTM_UPDATETIPTEXTA: {
      if (!ValidInfo(info)) return 0;
      int index = Find(*t, info->hwnd, info->uId);
      if (index < 0) return 0;
      StoreText(t->tools[index], info->hinst, info->lpszText);
      // A visible tip is shown again at once, because its size depends on the new text.
      if (t->showing && (index == t->current || index == t->tracking)) Show(tip, *t, index, index == t->tracking);
      return 0;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(t->tools.size());
    case TTM_RELAYEVENT:
      if (lParam) Relay(tip, *t, *reinterpret_cast<const MSG*>(lParam));
      return 0;
    case TTM_TRACKACTIVATE: {
      if (!wParam) {
        // `tracking` is cleared after Hide, so that TTN_POP goes to the tracked tool.
        Hide(tip, *t);
        t->tracking = -1;
        return 0;
      }
      if (!ValidInfo(info)) return 0;
      int index = Find(*t, info->hwnd, info->uId);
      if (index < 0 || !(t->tools[index].flags & TTF_TRACK)) return 0;
      // A pending mouse tip would otherwise appear over the tracked one when its delay ran out.
      KillTimer(tip, kShowTimer);
      Hide(tip, *t);
      t->tracking = index;
      Show(tip, *t, index, true);
      return 0;
    }
    case TTM_TRACKPOSITION:
      // Screen coordinates, read as signed because monitors left of or above the primary one have
      // negative positions. The point is stored even when nothing is shown, so an owner can set it
      // before activating.
      t->trackPos = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      if (t->showing && t->tracking >= 0)
        SetWindowPos(tip, HWND_TOPMOST, t->trackPos.x, t->trackPos.y, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE);
      return 0;
    case TTM_SETDELAYTIME: {
      // Read as a signed word, so that -1 restores the default.
      int ms = static_cast<SHORT>(LOWORD(lParam));
      switch (wParam) {
        // Sets all three in the same proportions as the defaults: 400 gives 400 ms initial, 4000
        // ms display and 80 ms for a following tip.
        case TTDT_AUTOMATIC:
          t->initial = ms;
          t->autopop = ms < 0 ? -1 : ms * 10;
          t->reshow = ms < 0 ? -1 : ms / 5;
          break;
        case TTDT_INITIAL: t->initial = ms; break;
        case TTDT_AUTOPOP: t->autopop = ms; break;
        case TTDT_RESHOW: t->reshow = ms; break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME: return Delay(*t, static_cast<int>(wParam));
    case TTM_SETMAXTIPWIDTH: {
      // The previous width is returned, and the new one takes effect when a tip is next measured
      // in Show.
      int old = t->maxWidth;
      t->maxWidth = static_cast<int>(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH: return t->maxWidth;
    case TTM_SETTIPBKCOLOR: t->back = static_cast<COLORREF>(wParam); return 0;
    case TTM_SETTIPTEXTCOLOR: t->fore = static_cast<COLORREF>(wParam); return 0;
    case TTM_GETTIPBKCOLOR: return static_cast<LRESULT>(t->back == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : t->back);
    case TTM_GETTIPTEXTCOLOR:
      return static_cast<LRESULT>(t->fore == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : t->fore);
    case TTM_POP:
      KillTimer(tip, kShowTimer);
      Hide(tip, *t);
      return 0;
    case TTM_UPDATE:
      if (t->showing) InvalidateRect(tip, nullptr, TRUE);
      return 0;
  }
  return DefWindowProcA(tip, message, wParam, lParam);
}

}  // namespace vrcomctl
