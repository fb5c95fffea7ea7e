// Status bar: a strip along the parent's bottom (or top) edge divided into parts, each
// with a text drawn in a sunken frame, or one simple part; a size grip at the corner.
#include <algorithm>
#include <string>
#include <vector>
#include "comctl_internal.h"

namespace vrcomctl {

struct Part {
  std::string text;
  UINT type = 0;    // SBT_* bits
  LPARAM data = 0;  // an owner-drawn part's value (SBT_OWNERDRAW)
};
void DrawPart(HDC dc, RECT rect, const Part& part);

namespace {

constexpr int kBorderX = 0;    // SB_GETBORDERS: left and right margin
constexpr int kBorderY = 2;    // top and bottom margin
constexpr int kBorderGap = 2;  // between parts
constexpr int kMaxParts = 256;

struct StatusBar {
  std::vector<int> rights{-1};  // right edge of each part, -1: to the end
  std::vector<Part> parts{Part{}};
  Part simplePart;
  bool simple = false;
  int minHeight = 0;
  HFONT font = nullptr;
};


int BarHeight(const StatusBar& s) {
  int text = FontHeight(s.font) + 2 * kBorderY + 3;
  return std::max(text, s.minHeight + 2 * kBorderY);
}

// Fits the bar to its parent's client width, at its bottom (or top) edge.
void Fit(HWND window, const StatusBar& s) {
  DWORD style = Style(window);
  HWND parent = GetParent(window);
  if (!parent || (style & CCS_NORESIZE)) return;
  RECT client;
  GetClientRect(parent, &client);
  int height = BarHeight(s);
  RECT self;
  GetWindowRect(window, &self);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&self), 2);
  int x = 0, width = client.right;
  int y = self.top;
  if (!(style & CCS_NOPARENTALIGN)) y = (style & 3) == CCS_TOP ? 0 : client.bottom - height;
  MoveWindow(window, x, y, width, height, TRUE);
}

bool PartRect(HWND window, const StatusBar& s, int index, RECT& rect) {
  RECT client;
  GetClientRect(window, &client);
  if (s.simple) {
    if (index != 0 && index != SB_SIMPLEID) return false;
    rect = {client.left + kBorderX, client.top + kBorderY, client.right - kBorderX, client.bottom};
    return true;
  }
  if (index < 0 || index >= static_cast<int>(s.rights.size())) return false;
  int left = index == 0 ? kBorderX : s.rights[index - 1] + kBorderGap;
  int right = s.rights[index] == -1 ? client.right - kBorderX : s.rights[index];
  rect = {left, client.top + kBorderY, right, client.bottom};
  return true;
}

Part* PartAt(StatusBar& s, int index) {
  if (index == SB_SIMPLEID) return &s.simplePart;
  if (index < 0 || index >= static_cast<int>(s.parts.size())) return nullptr;
  return &s.parts[index];
}

// Text with tabs: the segment after one tab is centred, after two right-aligned.
void DrawPartText(HDC dc, const RECT& area, const std::string& text) {
  std::string segments[3];
  int which = 0;
  for (char c : text) {
    if (c == '\t' && which < 2)
      ++which;
    else
      segments[which] += c;
  }
  const UINT formats[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  for (int n = 0; n < 3; ++n) {
    if (segments[n].empty()) continue;
    RECT r = area;
    DrawTextA(dc, segments[n].c_str(), static_cast<int>(segments[n].size()), &r,
              formats[n] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
}

}  // namespace
void DrawPart(HDC dc, RECT rect, const Part& part) {
  if (!(part.type & SBT_NOBORDERS))
    DrawEdge(dc, &rect, (part.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  rect.left += 2;
  rect.right -= 1;
  DrawPartText(dc, rect, part.text);
}

namespace {

// An owner-drawn part: the frame is the bar's, the inside is drawn by the parent.
void DrawOwnerPart(HWND window, HDC dc, RECT rect, int index, const Part& part) {
  if (!(part.type & SBT_NOBORDERS))
    DrawEdge(dc, &rect, (part.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_STATIC;
  draw.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
  draw.itemID = static_cast<UINT>(index);
  draw.itemAction = ODA_DRAWENTIRE;
  draw.hwndItem = window;
  draw.hDC = dc;
  draw.rcItem = rect;
  draw.itemData = static_cast<ULONG_PTR>(part.data);
  HWND parent = vrctl::NotifyWindow(window);
  if (parent) SendMessageA(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
}

void Paint(HWND window, StatusBar& s, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(s.font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // A parent that draws a part may change the bar, or destroy it, meanwhile.
  bool simple = s.simple;
  size_t count = s.parts.size();
  auto unchanged = [&] { return StateOf<StatusBar>(window) == &s && s.simple == simple && s.parts.size() == count; };
  for (int n = 0; n < (simple ? 1 : static_cast<int>(count)) && unchanged(); ++n) {
    int index = simple ? SB_SIMPLEID : n;
    RECT rect;
    if (!PartRect(window, s, index, rect) || rect.right <= rect.left) continue;
    const Part& part = simple ? s.simplePart : s.parts[n];
    if (part.type & SBT_OWNERDRAW)
      DrawOwnerPart(window, dc, rect, index, part);
    else
      DrawPart(dc, rect, part);
  }
  if (!unchanged()) {
    SelectObject(dc, oldFont);
    return;
  }
  if (Style(window) & SBARS_SIZEGRIP) {
    // A square in the bottom right corner, no larger than the bar.
    int size = std::min({static_cast<int>(GetSystemMetrics(SM_CXVSCROLL)), static_cast<int>(client.right),
                         static_cast<int>(client.bottom)});
    RECT grip = {client.right - size, client.bottom - size, client.right, client.bottom};
    if (size > 0) DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  }
  SelectObject(dc, oldFont);
}

LRESULT TextResult(const Part& part) { return MAKELONG(std::min<size_t>(part.text.size(), 0xFFFF), part.type); }

}  // namespace

LRESULT CALLBACK StatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  StatusBar* s = StateOf<StatusBar>(window);
  if (!s && message != WM_NCCREATE) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_NCCREATE: {
      auto* state = new StatusBar;
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName)) state->parts[0].text = create->lpszName;
      SetState(window, state);
      return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_CREATE:
      // The window stays where its creation record puts it until the WM_SIZE that follows
      // WM_CREATE: a class built on this one finds the record and the window agreeing.
      return 0;
    case WM_NCDESTROY:
      SetState<StatusBar>(window, nullptr);
      delete s;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_SIZE:
      // The parent passes its own WM_SIZE on; the bar then fits itself to the parent.
      Fit(window, *s);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(window, wParam, [&](HDC dc) { Paint(window, *s, dc); });
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      Fit(window, *s);
      if (lParam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_NCHITTEST: {
      if (Style(window) & SBARS_SIZEGRIP) {
        POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        ScreenToClient(window, &pt);
        RECT client;
        GetClientRect(window, &client);
        int size = GetSystemMetrics(SM_CXVSCROLL);
        // The grip's zone is the bar's whole height at its right end, not only the drawn square.
        if (pt.x >= client.right - size && pt.x < client.right && pt.y >= client.top && pt.y < client.bottom)
          return HTBOTTOMRIGHT;
      }
      return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_SETTEXT:
      DefWindowProcA(window, message, wParam, lParam);
      (s->simple ? s->simplePart : s->parts[0]).text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      InvalidateRect(window, nullptr, FALSE);
      return TRUE;
    case SB_SETTEXTA: {
      int index = static_cast<int>(wParam & 0xFF);
      Part* part = PartAt(*s, index);
      if (!part) return FALSE;
      part->type = static_cast<UINT>(wParam & 0xFF00);
      // An owner-drawn part keeps lParam as its value, not as a text.
      bool owner = (part->type & SBT_OWNERDRAW) != 0;
      part->data = owner ? lParam : 0;
      part->text = (lParam && !owner) ? reinterpret_cast<LPCSTR>(lParam) : "";
      InvalidateRect(window, nullptr, FALSE);
      return TRUE;
    }
    case SB_GETTEXTA:
    case SB_GETTEXTLENGTHA: {
      Part* part = PartAt(*s, static_cast<int>(wParam & 0xFF));
      if (!part) return 0;
      if (message == SB_GETTEXTA && (part->type & SBT_OWNERDRAW)) return part->data;  // no text to copy
      if (message == SB_GETTEXTA && lParam) lstrcpyA(reinterpret_cast<LPSTR>(lParam), part->text.c_str());
      return TextResult(*part);
    }
    case SB_SETPARTS: {
      auto* rights = reinterpret_cast<const int*>(lParam);
      if (!rights || wParam == 0 || wParam > kMaxParts) return FALSE;
      s->rights.assign(rights, rights + wParam);
      s->parts.resize(wParam);
      InvalidateRect(window, nullptr, FALSE);
      return TRUE;
    }
    case SB_GETPARTS: {
      auto* rights = reinterpret_cast<int*>(lParam);
      if (rights)
        for (size_t n = 0; n < wParam && n < s->rights.size(); ++n) rights[n] = s->rights[n];
      return s->simple ? 1 : static_cast<LRESULT>(s->rights.size());
    }
    case SB_GETBORDERS: {
      auto* borders = reinterpret_cast<int*>(lParam);
      if (!borders) return FALSE;
      borders[0] = kBorderX;
      borders[1] = kBorderY;
      borders[2] = kBorderGap;
      return TRUE;
    }
    case SB_SETMINHEIGHT:
      s->minHeight = static_cast<int>(wParam);
      Fit(window, *s);
      return 0;
    case SB_SIMPLE:
      s->simple = wParam != 0;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case SB_ISSIMPLE: return s->simple;
    case SB_GETRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return FALSE;
      return PartRect(window, *s, static_cast<int>(wParam), *rect);
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace vrcomctl

WINBASEAPI HWND WINAPI CreateStatusWindowA(LONG style, LPCSTR text, HWND parent, UINT id) {
  vrcomctl::EnsureRegistered();
  return CreateWindowExA(0, STATUSCLASSNAMEA, text, static_cast<DWORD>(style), 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

WINBASEAPI VOID WINAPI DrawStatusTextA(HDC dc, LPCRECT rect, LPCSTR text, UINT flags) {
  if (!dc || !rect) return;
  vrcomctl::Part part;
  part.text = text ? text : "";
  part.type = flags;
  RECT r = *rect;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  vrcomctl::DrawPart(dc, r, part);
  SetBkMode(dc, oldMode);
}
