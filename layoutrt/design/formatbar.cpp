// The text format bar of a design window: four alignment buttons, four buttons for the kind of
// tab marker a click in the horizontal ruler makes, and five line-spacing buttons. A click sets
// the selection's Alignment or LineSpacing through the property-menu command, or tells the
// design window the tab kind; the texts being edited set the buttons quietly (1035, 1037).
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/startup.h"
#include "coresvc/fastmem.h"
#include "internal.h"
#include "layoutrt/designbars.h"
#include "layoutrt/propmenu.h"

namespace layoutrt {
namespace lrformatbar {
constexpr UINT kSetTabKind = 1035, kSetParagraph = 1037;
constexpr std::uint32_t kAlignmentProperty = 84, kLineSpacingProperty = 89;
constexpr int kButton = 15, kTop = 2;
constexpr int kAlignFirst = 100, kAlignNone = 116, kTabFirst = 200, kTabBase = 196, kSpacingFirst = 300,
              kSpacingNone = 308;

struct FormatBarState {
  PaletteButton* buttons;
  std::uint8_t alignment;  // 0 left, 1 center, 2 right, 3 justify; 16 none
  std::uint8_t spacing;    // 0 one line ... 4 three lines; 8 none
  std::uint8_t tabKind;    // 4 to 7, the ruler's kind of new tab markers
};

HWND gNotifying = nullptr;  // the bar sending its tab kind

FormatBarState* stateOf(HWND bar) { return reinterpret_cast<FormatBarState*>(GetWindowLongPtrA(bar, 0)); }

enum class Group { None, Alignment, Tab, Spacing };
Group groupOf(int id) {
  if ((id >= kAlignFirst && id <= kAlignFirst + 3) || id == kAlignNone) return Group::Alignment;
  if (id >= kTabFirst && id <= kTabFirst + 3) return Group::Tab;
  if ((id >= kSpacingFirst && id <= kSpacingFirst + 4) || id == kSpacingNone) return Group::Spacing;
  return Group::None;
}
int valueIdOf(const FormatBarState& s, Group g) {
  switch (g) {
    case Group::Alignment: return kAlignFirst + s.alignment;
    case Group::Tab: return kTabBase + s.tabKind;
    case Group::Spacing: return kSpacingFirst + s.spacing;
    default: return -1;
  }
}
void setValue(FormatBarState& s, Group g, int id) {
  switch (g) {
    case Group::Alignment: s.alignment = std::uint8_t(id - kAlignFirst); break;
    case Group::Tab: s.tabKind = std::uint8_t(id - kTabBase); break;
    case Group::Spacing: s.spacing = std::uint8_t(id - kSpacingFirst); break;
    default: break;
  }
}

// Sets a property of the design window's selection from the bar: the one-entry table on the
// menu-info stack and the property-menu command; the parent's answer (0 accepts).
LRESULT sendBarPropertyCommand(HWND bar, std::uint32_t property, int value) {
  HWND parent = GetParent(bar);
  APInfo* app = AppGetInfo();
  if (!parent || !app) return 1;
  const FMmenuInfo entry{property, kFMInfoValue, std::uintptr_t(value), 0};
  const LPARAM from = LPARAM(static_cast<std::uint32_t>(LOWORD(reinterpret_cast<std::uintptr_t>(bar))) << 16);
  return LRESULT(CTRLsendMenuCommand(app, from, parent, &entry));
}
LRESULT notifyParent(HWND bar, const FormatBarState& s, Group g) {
  switch (g) {
    case Group::Alignment: return sendBarPropertyCommand(bar, kAlignmentProperty, s.alignment);
    case Group::Spacing: return sendBarPropertyCommand(bar, kLineSpacingProperty, s.spacing);
    case Group::Tab: {
      HWND outer = gNotifying;
      gNotifying = bar;
      const LRESULT answer = SendMessageA(GetParent(bar), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(bar), 0), LPARAM(s.tabKind));
      gNotifying = outer;
      return answer;
    }
    default: return 1;
  }
}

void drawButton(HDC dc, PaletteButton* b) {
  if (!dc || !b) return;
  const RECT r = PaletteButtonRect(b);
  PaletteDrawButton(dc, &r, b);
}

void selectButton(HWND bar, FormatBarState& s, int id, bool quiet) {
  const Group g = groupOf(id);
  if (g == Group::None) return;
  const int previous = valueIdOf(s, g);
  if (id == previous) return;
  HDC dc = GetDC(bar);
  PaletteButton* now = PaletteFindButton(s.buttons, id);
  PaletteButton* before = PaletteFindButton(s.buttons, previous);
  if (now) {
    setValue(s, g, id);
    if (quiet || notifyParent(bar, s, g) == 0) {
      now->state |= kPaletteChecked;
      drawButton(dc, now);
      if (before) {
        before->state &= ~kPaletteChecked;
        drawButton(dc, before);
      }
    } else {
      MessageBeep(0);
      setValue(s, g, previous);
    }
  } else {
    if (before) {
      before->state &= ~kPaletteChecked;
      drawButton(dc, before);
    }
    setValue(s, g, id);
  }
  if (dc) ReleaseDC(bar, dc);
}

void create(HWND bar) {
  auto* s = static_cast<FormatBarState*>(fastmalloc(sizeof(FormatBarState)));
  SetWindowLongPtrA(bar, 0, reinterpret_cast<LONG_PTR>(s));
  if (!s) return;
  *s = FormatBarState{nullptr, 0, 0, 4};
  struct GroupRow {
    int first, count, image;
  };
  static const GroupRow kGroups[3] = {{kAlignFirst, 4, 0}, {kTabFirst, 4, 4}, {kSpacingFirst, 5, 8}};
  for (const GroupRow& row : kGroups)
    for (int i = 0; i < row.count; ++i) {
      const std::int32_t state = i == 0 ? kPaletteChecked : 0;
      const PaletteButton b{0, kTop, kButton, kButton, row.first + i, state, row.image + i, nullptr};
      PaletteAddButton(&s->buttons, &b);
    }
}

void size(HWND bar, FormatBarState& s, int w, int h) {
  const int b = (w - 189) / 4, y = (h - kButton) / 2;
  auto placeAt = [&](int id, int x) {
    const PaletteButton at{x, y, 0, 0, id, 0, 0, nullptr};
    PaletteSetButton(s.buttons, id, &at, kPaletteSetPlace);
  };
  for (int i = 0; i < 4; ++i) placeAt(kAlignFirst + i, b + kButton * i);
  for (int i = 0; i < 4; ++i) placeAt(kTabFirst + i, 2 * b + kButton * i + 58);
  for (int i = 0; i < 5; ++i) placeAt(kSpacingFirst + i, w + kButton * i - b - 73);
  InvalidateRect(bar, nullptr, TRUE);
}

void paint(HWND bar, FormatBarState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar, &ps);
  if (!dc) return;
  PalettePaintButtons(s.buttons, dc, &ps.rcPaint);
  RECT client{};
  GetClientRect(bar, &client);
  DrawEdge(dc, &client, BDR_RAISEDINNER, BF_MIDDLE | BF_BOTTOM);
  EndPaint(bar, &ps);
}

void click(HWND bar, FormatBarState& s, POINT at) {
  PaletteButton* b = PaletteHitTest(s.buttons, at);
  if (!b) return;
  const int id = PaletteTrackButton(bar, b);
  if (id >= 0) selectButton(bar, s, id, false);
}
}  // namespace lrformatbar
}  // namespace layoutrt

using namespace layoutrt;
using namespace layoutrt::lrformatbar;

int FormatBarMinWidth() { return 240; }

HWND FormatBarNotifying() { return gNotifying; }

LRESULT CALLBACK FormatBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    create(window);
    return 0;
  }
  FormatBarState* s = stateOf(window);
  if (message == WM_DESTROY) {
    if (s) {
      PaletteFreeButtons(&s->buttons);
      fastfree(s);
    }
    SetWindowLongPtrA(window, 0, 0);
    return 0;
  }
  if (!s) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_SIZE: size(window, *s, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_PAINT: paint(window, *s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
      click(window, *s, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case kSetTabKind:
      selectButton(window, *s, kTabBase + int(wParam), true);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case kSetParagraph:
      selectButton(window, *s, kAlignFirst + LOWORD(lParam), true);
      selectButton(window, *s, kSpacingFirst + HIWORD(lParam), true);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

void DesignRegisterBarClasses() {
  HINSTANCE instance = coresvc::ResourceLibrary();
  StoreClassInfo(kRulerClass, RulerWndProc, int(sizeof(void*)), instance, 0, WORD(ULONG_PTR(IDC_ARROW)),
                 COLOR_BTNFACE + 1, 0);
  StoreClassInfo(kFormatBarClass, FormatBarProc, int(sizeof(void*)), instance, 0, WORD(ULONG_PTR(IDC_ARROW)),
                 COLOR_BTNFACE + 1, 0);
}
