// The font sample: a control that shows its text in a background colour, font colour and font
// of its object, which the Data Dependent dialog reads a range's look from.
#include <cstdlib>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/resload.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/propsheet.h"
#include "tgdatadep.h"

namespace tablegrid {

namespace {

// A new sample shows window text on the window colour.
constexpr DWORD kSystemColor = 0x80000000;

// Null until WM_CREATE has stored the object and again once WM_DESTROY has cleared the slot, so
// callers must check the result.
DataDependent* ObjectOf(HWND window) { return reinterpret_cast<DataDependent*>(GetWindowLongPtrA(window, 0)); }

DataDependent* CreateSampleObject(HWND window) {
  DataDependent* o = NewDataDependentObject(window);
  if (!o) return nullptr;
  // The high bit marks a system colour index rather than an RGB value: COLOR_WINDOW is 5, so the
  // field holds 0x80000005.
  o->color = kSystemColor | COLOR_WINDOW;
  o->textColor = kSystemColor | COLOR_WINDOWTEXT;
  o->font = 0;  // the default screen font
  return o;
}

void PaintSample(HWND window, DataDependent* o) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT r;
  GetClientRect(window, &r);
  FillRect(dc, &r, GetCachedBrush(o->color));
  char text[FONT_SAMPLE_TEXT_MAX + 1] = "";
  GetWindowTextA(window, text, sizeof text);
  // The transparent mode keeps the fill visible behind the letters; the old mode, colour and font
  // go back into the DC before EndPaint.
  int mode = SetBkMode(dc, TRANSPARENT);
  COLORREF color = SetTextColor(dc, ResolveColor(o->textColor));
  HGDIOBJ font = SelectObject(dc, ScreenFont(WORD(o->font)));
  // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX draws an ampersand as
  // itself instead of underlining the next letter.
  DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, font);
  SetTextColor(dc, color);
  SetBkMode(dc, mode);
  EndPaint(window, &ps);
}

void Set(HWND window, DWORD& field, DWORD value) {
  field = value;
  InvalidateRect(window, nullptr, TRUE);
}

LRESULT WINAPI FontSampleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DataDependent* o = ObjectOf(window);
  switch (message) {
    case WM_CREATE:
      o = CreateSampleObject(window);
      // Returning -1 makes the window's creation fail; the slot is still null then, which the
      // WM_DESTROY case allows for.
      if (!o) return -1;
      SetWindowLongPtrA(window, 0, LONG_PTR(o));
      return 0;
    case WM_DESTROY:
      // The slot is cleared before the object goes, so a message sent while UIOdestroy runs finds
      // null and gets default handling.
      SetWindowLongPtrA(window, 0, 0);
      if (o) UIOdestroy(o);
      return 0;
    default: break;
  }
  if (!o) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: PaintSample(window, o); return 0;
    case FSM_SET_COLOR: Set(window, o->color, DWORD(lParam)); return 0;
    case FSM_SET_TEXT_COLOR: Set(window, o->textColor, DWORD(lParam)); return 0;
    case FSM_SET_FONT:
      // Only the low 16 bits are kept: 0x12345 would be stored as 0x2345.
      o->font = WORD(wParam);
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case FSM_GET_COLOR: return LRESULT(o->color);
    case FSM_GET_TEXT_COLOR: return LRESULT(o->textColor);
    case FSM_GET_FONT: return LRESULT(o->font);
    case FSM_SET_MENU_WINDOW: o->menuWindow = HWND(wParam); return 0;
    // The window keeps ownership; the pointer is good only until WM_DESTROY.
    case FSM_GET_OBJECT: return LRESULT(o);
    case FSM_PROPERTIES:
    case WM_RBUTTONUP:
      if (APInfo* app = AppGetInfo()) PRSHTcreate(app, o);
      return 0;
    // Without a menu window set by FSM_SET_MENU_WINDOW, the sample itself serves as the menu's
    // window.
    case WM_MEASUREITEM: return CTRLsetMenuSize(o->menuWindow ? o->menuWindow : window, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    case WM_DRAWITEM:
      return CTRLmenuDrawItem(o->menuWindow ? o->menuWindow : window, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_COMMAND:
      // A chosen property-menu item: the object applies it and the sample is repainted.
      UIop<UIOmenuCommandOp>(o, kSlotMenuCommand)(o, LOWORD(wParam), std::uint32_t(lParam));
      return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

bool RegisterFontSampleClass(HINSTANCE instance) {
  WNDCLASSA wc{};
  // The text is centred, so a change of either dimension must repaint the whole client area.
  wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = FontSampleProc;
  // Windows zeroes these extra bytes, which is why ObjectOf gives null for messages that precede
  // WM_CREATE.
  wc.cbWndExtra = sizeof(LONG_PTR);  // the object
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = FONT_SAMPLE_CLASS;
  return RegisterClassA(&wc) != 0;
}

}  // namespace tablegrid
