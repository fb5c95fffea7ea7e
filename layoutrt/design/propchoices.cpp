// The list controls of the designer's property pages: lists of a choice table's rows, the style
// lists drawn as the objects draw them (lines, patterns, frames), line widths, the format kinds
// with their list and a new format, and the colour swatches with their tooltips and custom colours.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/colour.h"
#include "coresvc/drawprim.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include "coresvc/fonts.h"
#include "coresvc/startup.h"
#include "internal.h"
#include "layoutrt/field.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/propsheet.h"
#include "layoutrt/runmode.h"
#include "objsvc/props.h"
#include "propint.h"
#include "layoutrt/textfmt.h"
#include "propcontrols.h"

namespace layoutrt {
namespace lrproppages {
// The rows of a choice table that a list shows, in its order: every row to the end mark but the
// special ones.
int listedRows(const PRchoiceRow* table, const PRchoiceRow** out, int room) {
  int n = 0;
  for (const PRchoiceRow* row = table; row && row->textId >= 0; ++row)
    if (!(row->flags & kPRRowHidden)) {
      if (out && n < room) out[n] = row;
      ++n;
    }
  return n;
}

// The pictures of the style lists: each item shows its line style, pattern, frame style or line
// width as the objects draw them, in the window's colours (the highlight's while chosen).
enum class Sample { kLine, kPattern, kFrame, kWidth };
void drawSample(const DRAWITEMSTRUCT* item, Sample kind, std::int32_t v) {
  if (int(item->itemID) < 0 || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const DWORD back = COLOUR_SYSTEM(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const DWORD ink = COLOUR_SYSTEM(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  RECT r = item->rcItem;
  HBRUSH fill = CreateSolidBrush(UIresolveColour(back));
  FillRect(item->hDC, &r, fill);
  DeleteObject(fill);
  InflateRect(&r, -4, -4);
  if (r.right <= r.left || r.bottom <= r.top) return;
  const int middle = (r.top + r.bottom) / 2;
  const POINT across[2] = {{r.left, middle}, {r.right, middle}};
  switch (kind) {
    case Sample::kLine: DrawPolyLine(item->hDC, across, 2, FrameRec{BYTE(v), ink, 1}); break;
    case Sample::kWidth: DrawPolyLine(item->hDC, across, 2, FrameRec{0, ink, SHORT(v)}); break;
    case Sample::kPattern: DrawBox(item->hDC, &r, back, ink, BYTE(v), FrameRec{0, ink, 1}); break;
    case Sample::kFrame: DrawBox(item->hDC, &r, back, 0, 0, FrameRec{BYTE(v), ink, 1}); break;
  }
}

// A list of the choices of a table, selected by the property's value.
class ChoiceListControl : public PropControl {
 public:
  ChoiceListControl(PropPage* p, int id, std::uint32_t key, const PRchoiceRow* rows) : PropControl(p, id, key), table(rows) {}
  bool Activate() override {
    PRfillChoiceList(pageWindow, id, table);
    return PropControl::Activate();
  }
  bool ReadControl() override {
    const PRchoiceRow* row = selectedRow();
    if (!row) return false;
    std::memset(value, 0, sizeof value);
    const std::int32_t v = std::int32_t(row->value);
    std::memcpy(value, &v, sizeof v);
    return true;
  }
  void OnCommand(int code) override {
    if (code != LBN_SELCHANGE || (flags & kUpdating)) return;
    compare(this, [&](const std::uint8_t* p) { return !same(p, std::int32_t(int32Of(value))); });
  }
  bool Refresh() override {
    return reload(this, true, [&](const std::uint8_t* p) {
      const PRchoiceRow* rows[64];
      const int n = listedRows(table, rows, 64);
      for (int i = 0; i < n && i < 64; ++i)
        if (same(p, std::int32_t(rows[i]->value))) {
          if (SendMessageA(window, LB_GETCURSEL, 0, 0) != i) SendMessageA(window, LB_SETCURSEL, WPARAM(i), 0);
          break;
        }
    });
  }
  void DrawItem(const DRAWITEMSTRUCT* item) override {
    if (sample && int(item->itemID) >= 0) drawSample(item, *sample, std::int32_t(item->itemData));
    if (!gridFocus || item->itemAction != ODA_FOCUS || int(item->itemID) < 0) return;
    RECT r = item->rcItem;
    InflateRect(&r, -3, -3);
    DrawFocusRect(item->hDC, &r);
  }
  // The property's value compared over its size with a row's value.
  bool same(const std::uint8_t* property, std::int32_t rowValue) const {
    std::uint32_t size = catalogSize(key & 0xFFFF);
    if (size == 0 || size > 4) size = 4;
    return std::memcmp(property, &rowValue, size) == 0;
  }
  const PRchoiceRow* selectedRow() const {
    if (!window) return nullptr;
    const LRESULT at = SendMessageA(window, LB_GETCURSEL, 0, 0);
    const PRchoiceRow* rows[64];
    const int n = listedRows(table, rows, 64);
    return at >= 0 && at < n && at < 64 ? rows[at] : nullptr;
  }
  const PRchoiceRow* table;
  bool gridFocus = false;
  // The picture its items show, for the owner-drawn style lists.
  std::optional<Sample> sample;
};

// Fits an owner-drawn list to whole items: rows high and columns wide.
void sizeListToGrid(HWND list, int rows, int columns) {
  if (!list || rows <= 0 || columns <= 0) return;
  RECT client{}, frame{};
  GetClientRect(list, &client);
  GetWindowRect(list, &frame);
  const int frameX = (frame.right - frame.left) - client.right, frameY = (frame.bottom - frame.top) - client.bottom;
  int width = client.right;
  if (columns > 1) {
    const int column = client.right / columns;
    SendMessageA(list, LB_SETCOLUMNWIDTH, WPARAM(column), 0);
    width = columns * column;
  }
  const int height = rows * (client.bottom / rows);
  if (width < client.right || height < client.bottom)
    SetWindowPos(list, nullptr, 0, 0, width + frameX, height + frameY, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The owner-drawn lists of line styles, patterns and frame styles, laid out as grids.
class GridListControl : public ChoiceListControl {
 public:
  GridListControl(PropPage* p, int id, std::uint32_t key, const PRchoiceRow* rows, int down, int across, bool focus,
                  Sample picture)
      : ChoiceListControl(p, id, key, rows), gridRows(down), gridColumns(across) {
    gridFocus = focus;
    sample = picture;
  }
  bool Activate() override {
    sizeListToGrid(window, gridRows, gridColumns);
    return ChoiceListControl::Activate();
  }
  int gridRows, gridColumns;
};

// The frame styles: the dashed and dotted styles are drawn one pixel wide, so the thickness is
// locked at its first choice while one of them is chosen, and given back when another is.
class FrameStyleListControl : public GridListControl {
 public:
  FrameStyleListControl(PropPage* p, int id, std::uint32_t key, const PRchoiceRow* rows)
      : GridListControl(p, id, key, rows, 7, 2, true, Sample::kFrame) {}
  void OnCommand(int code) override {
    if (code != LBN_SELCHANGE) return;
    // The width chosen before the style changed is the one given back.
    HWND thickness = GetDlgItem(pageWindow, 3122);
    if (!(flags & kChanged) && thickness) saved = std::int32_t(SendMessageA(thickness, CB_GETCURSEL, 0, 0));
    GridListControl::OnCommand(code);
    if (thickness) EnableWindow(thickness, TRUE);
    const std::int32_t style = int32Of(value);
    if (!(flags & kUpdating) && (flags & kChanged) && style >= 1 && style <= 4 && thickness) {
      if (saved != 0) SendMessageA(thickness, CB_SETCURSEL, 0, 0);
      EnableWindow(thickness, FALSE);
    }
  }
  bool Apply() override {
    if (HWND thickness = GetDlgItem(pageWindow, 3122); thickness && saved > 0) {
      SendMessageA(thickness, CB_SETCURSEL, WPARAM(saved), 0);
      EnableWindow(thickness, TRUE);
    }
    return GridListControl::Apply();
  }
  std::int32_t saved = 0;
};

// The seven line widths: printer points on a printer design, one to seven pixels on the screen.
class ThicknessControl : public PropControl {
 public:
  ThicknessControl(PropPage* p, int id, std::uint32_t key) : PropControl(p, id, key) {
    UIObject* o = p->sheet ? p->sheet->object : nullptr;
    device = o ? FOBgetDevice(o) : 0;
  }
  std::int16_t widthOf(int i) const {
    static const std::int16_t kPrinter[7] = {5, 10, 20, 40, 60, 120, 200};
    if (device == 2) return kPrinter[i];
    const int dpi = ScreenLogPixelsX ? ScreenLogPixelsX : 96;
    return std::int16_t((i + 1) * 1440 / dpi);
  }
  bool Activate() override {
    if (window) {
      SendMessageA(window, CB_RESETCONTENT, 0, 0);
      for (int i = 0; i < 7; ++i)
        SendMessageA(window, CB_ADDSTRING, 0, device == 2 ? LPARAM(4320 + i) : LPARAM(std::uint16_t(widthOf(i))));
    }
    return PropControl::Activate();
  }
  bool ReadControl() override {
    const LRESULT at = window ? SendMessageA(window, CB_GETCURSEL, 0, 0) : -1;
    if (at < 0 || at > 6) return false;
    std::memset(value, 0, sizeof value);
    const std::int16_t w = widthOf(int(at));
    std::memcpy(value, &w, sizeof w);
    return true;
  }
  void OnCommand(int code) override {
    if (code != CBN_SELCHANGE || (flags & kUpdating)) return;
    compare(this, [&](const std::uint8_t* p) { return std::memcmp(p, value, 2) != 0; });
  }
  bool Refresh() override {
    return reload(this, true, [&](const std::uint8_t* p) {
      std::int16_t now = 0;
      std::memcpy(&now, p, sizeof now);
      for (int i = 0; i < 7; ++i)
        if (widthOf(i) == now) {
          SendMessageA(window, CB_SETCURSEL, WPARAM(i), 0);
          break;
        }
    });
  }
  void DrawItem(const DRAWITEMSTRUCT* item) override {
    if (int(item->itemID) < 0) return;
    if (device == 2 && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
      char text[48] = {};
      loadText(unsigned(item->itemData), text, sizeof text);
      const bool selected = (item->itemState & ODS_SELECTED) != 0;
      const COLORREF oldText = SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      const COLORREF oldBack = SetBkColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      ExtTextOutA(item->hDC, item->rcItem.left + 2, item->rcItem.top, ETO_CLIPPED | ETO_OPAQUE, &item->rcItem, text,
                  UINT(std::strlen(text)), nullptr);
      SetTextColor(item->hDC, oldText);
      SetBkColor(item->hDC, oldBack);
    }
    // On the screen each width shows as a line of its pixels.
    if (device != 2) drawSample(item, Sample::kWidth, std::int32_t(item->itemID) + 1);
    if (item->itemAction & ODA_FOCUS) {
      RECT r = item->rcItem;
      if (device != 2) InflateRect(&r, -3, -3);
      DrawFocusRect(item->hDC, &r);
    }
  }
  int device;
};

// A data-type radio of the Format page: it carries the format kind of its property; the list
// of format names fills its value.
class FormatKindControl : public PropControl {
 public:
  FormatKindControl(PropPage* p, int id, std::uint32_t key, int formatKind) : PropControl(p, id, key), kind(formatKind) {}
  void OnCommand(int code) override;
  bool Refresh() override {
    if (!(flags & kChanged)) return true;
    flags |= kUpdating;
    alignas(8) std::uint8_t property[256] = {};
    const bool ok = GetPropertyValue(property);
    if (window) {
      if (ok) {
        // The first kind the shown object has is the one chosen.
        bool any = false;
        for (std::size_t i = 0; i < page->controls.size() && i < 5; ++i)
          if (page->controls[i] && isChecked(page->controls[i]->window)) any = true;
        if (!any) SendMessageA(window, BM_SETCHECK, BST_CHECKED, 0);
      } else {
        ShowWindow(window, SW_HIDE);
        EnableWindow(window, FALSE);
      }
    }
    flags &= ~(kUpdating | kChanged);
    return ok;
  }
  int kind;
};

// The names of the formats of the chosen kind.
class FormatListControl : public PropControl {
 public:
  using PropControl::PropControl;
  FormatKindControl* chosen() const {
    for (std::size_t i = 0; i < page->controls.size() && i < 5; ++i)
      if (auto* k = dynamic_cast<FormatKindControl*>(page->controls[i]); k && isChecked(k->window)) return k;
    return nullptr;
  }
  bool Activate() override {
    if (window) SendMessageA(window, LB_RESETCONTENT, 0, 0);
    radio = chosen();
    if (!radio) return false;
    LONG position = 0, next = 0;
    listed = 1;
    for (;;) {
      char name[256] = {};
      FmtEnumPickList(&position, radio->kind, name, &next);
      if (!name[0]) break;
      if (window) SendMessageA(window, LB_ADDSTRING, 0, LPARAM(name));
      ++listed;
      position = next;
    }
    return PropControl::Activate();
  }
  bool Refresh() override {
    if (!(flags & kChanged) || !radio) return true;
    flags |= kUpdating;
    alignas(8) std::uint8_t property[256] = {};
    const bool ok = radio->GetPropertyValue(property);
    if (ok && window) {
      std::uint16_t now = 0;
      std::memcpy(&now, property, sizeof now);
      const LRESULT n = SendMessageA(window, LB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < n; ++i) {
        char name[256] = {};
        SendMessageA(window, LB_GETTEXT, WPARAM(i), LPARAM(name));
        WORD handle = 0;
        if (FmtGetFormatOfName(name, radio->kind, &handle) && handle == now) {
          SendMessageA(window, LB_SETCURSEL, WPARAM(i), 0);
          break;
        }
      }
    }
    flags &= ~(kUpdating | kChanged);
    return ok;
  }
  bool ReadControl() override {
    const LRESULT at = window ? SendMessageA(window, LB_GETCURSEL, 0, 0) : -1;
    if (at < 0 || !radio) return false;
    char name[256] = {};
    if (SendMessageA(window, LB_GETTEXTLEN, WPARAM(at), 0) >= LRESULT(sizeof name)) return false;
    SendMessageA(window, LB_GETTEXT, WPARAM(at), LPARAM(name));
    std::memset(radio->value, 0, sizeof radio->value);
    WORD handle = 0;
    const bool isFormat = FmtGetFormatOfName(name, radio->kind, &handle) != 0;
    std::memcpy(radio->value, &handle, sizeof handle);
    return isFormat;
  }
  void OnCommand(int code) override {
    if (code != LBN_SELCHANGE || (flags & kUpdating) || !radio) return;
    alignas(8) std::uint8_t property[256] = {};
    const bool read = radio->GetPropertyValue(property) && ReadControl();
    SetChanged(read && std::memcmp(property, radio->value, 2) != 0);
    radio->SetChanged((flags & kChanged) != 0);
    if (flags & kChanged) Changed();
  }
  // The chosen kind writes the format at Apply.
  bool Apply() override { return true; }
  FormatKindControl* radio = nullptr;
  int listed = 0;
};

void FormatKindControl::OnCommand(int code) {
  if (code != BN_CLICKED || (flags & kUpdating)) return;
  if (PropControl* list = page->control(3256)) list->Activate();
}

// The colours of the colour lists: the 16 named colours of the colour table and its 8 custom
// slots, which every colour list and property menu of the process shares.
constexpr int kNamedColours = 16, kColourItems = 24;
const PRchoiceRow* colourRows() {
  // Item i is row i of the table after its special head.
  const PRchoiceRow* rows = PRchoiceTable("PRcolorValue");
  return rows ? rows + 1 : nullptr;
}
std::uint32_t colourAt(int item) {
  const PRchoiceRow* rows = colourRows();
  return rows ? std::uint32_t(rows[item].value) : 0;
}
// A system colour: bit 31 with bits 28 and 29 clear, its index in the low bits.
bool isSystemColour(std::uint32_t c) { return (c & 0x80000000u) && !(c & 0x30000000u); }
COLORREF shownColour(std::uint32_t c) {
  return isSystemColour(c) ? GetSysColor(int(c & 0xFFFF)) : COLORREF(c & 0xFFFFFF);
}

constexpr char kDialogProperty[] = "DIALOGHWND", kResourceProperty[] = "RESOURCEID";
LRESULT CALLBACK tooltipRelay(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

// A grid of 24 colour swatches, 8 rows by 3 columns, with a tooltip naming the colour under
// the mouse and one naming the colour just chosen; choosing a colour clears the partner
// "Transparent" box.
class ColorControl : public PropControl {
 public:
  ColorControl(PropPage* p, int id, std::uint32_t key, PropControl* transparent)
      : PropControl(p, id, key), partner(transparent) {}
  // The tooltips are made when the page is first shown: a sheet makes all its pages, and most
  // are never looked at.
  void makeTooltips() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    for (HWND* tip : {&hover, &tracking}) {
      *tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, pageWindow, nullptr, instance, nullptr);
      if (*tip) SetWindowPos(*tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (hover && tracking && window) {
      SetWindowLongPtrA(window, GWLP_USERDATA, SetWindowLongPtrA(window, GWLP_WNDPROC, LONG_PTR(tooltipRelay)));
      SetPropA(window, kDialogProperty, pageWindow);
      SetPropA(window, kResourceProperty, reinterpret_cast<HANDLE>(std::intptr_t(id)));
    }
  }
  ~ColorControl() override {
    if (hover) DestroyWindow(hover);
    if (tracking) DestroyWindow(tracking);
  }
  // The name of a colour item: its own for the named colours, the system colour's, or its red,
  // green and blue.
  static void tipText(int item, char* text, int size) {
    const std::uint32_t c = colourAt(item);
    text[0] = 0;
    if (item < kNamedColours) {
      const PRchoiceRow* rows = colourRows();
      if (rows && rows[item].label) std::snprintf(text, std::size_t(size), "%s", rows[item].label);
      else if (rows) loadText(unsigned(rows[item].textId), text, size);
    } else if (isSystemColour(c)) {
      std::snprintf(text, std::size_t(size), "%s", GetSysColorString(int(c & 0x7FFFFFFF)));
    } else {
      std::snprintf(text, std::size_t(size), "%u, %u, %u", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF),
                    unsigned((c >> 16) & 0xFF));
    }
  }
  void tool(HWND tip, UINT message, int item, UINT toolFlags) {
    if (!tip || !window) return;
    char text[32] = {};
    tipText(item, text, sizeof text);
    TTTOOLINFOA info{};
    info.cbSize = sizeof info;
    info.uFlags = toolFlags;
    info.hwnd = window;
    info.uId = UINT_PTR(item + 1);
    info.hinst = GetModuleHandleA(nullptr);
    info.lpszText = text;
    SendMessageA(window, LB_GETITEMRECT, WPARAM(item), LPARAM(&info.rect));
    SendMessageA(tip, message, 0, LPARAM(&info));
  }
  bool Activate() override {
    if (!hover && !tracking) makeTooltips();
    if (window) {
      sizeListToGrid(window, 8, 3);
      SendMessageA(window, WM_SETREDRAW, FALSE, 0);
      SendMessageA(window, LB_RESETCONTENT, 0, 0);
      for (int i = 0; i < kColourItems; ++i) SendMessageA(window, LB_ADDSTRING, 0, LPARAM(colourAt(i)));
      toolsAdded = false;
      SendMessageA(window, WM_SETREDRAW, TRUE, 0);
      InvalidateRect(window, nullptr, TRUE);
    }
    return PropControl::Activate();
  }
  bool ReadControl() override {
    const LRESULT at = window ? SendMessageA(window, LB_GETCURSEL, 0, 0) : -1;
    if (at < 0) return false;
    std::memset(value, 0, sizeof value);
    const std::uint32_t c = std::uint32_t(SendMessageA(window, LB_GETITEMDATA, WPARAM(at), 0)) & 0x80FFFFFFu;
    std::memcpy(value, &c, sizeof c);
    return true;
  }
  bool Refresh() override {
    return reload(this, false, [&](const std::uint8_t* p) {
      const std::uint32_t c = std::uint32_t(int32Of(p));
      for (int i = 0; i < kColourItems; ++i)
        if (colourAt(i) == (c & 0x80FFFFFFu) || colourAt(i) == (c & 0xFFFFFFu)) {
          selectIndex(i, false);
          break;
        }
    });
  }
  // The tooltips' tools, one for each swatch, are added when the mouse or a choice first needs
  // them.
  void addTools() {
    if (toolsAdded || !window) return;
    toolsAdded = true;
    for (int i = 0; i < kColourItems && i < SendMessageA(window, LB_GETCOUNT, 0, 0); ++i) {
      tool(hover, TTM_ADDTOOLA, i, TTF_SUBCLASS);
      tool(tracking, TTM_ADDTOOLA, i, TTF_TRACK);
    }
  }
  void selectIndex(int item, bool force) {
    if (force || SendMessageA(window, LB_GETCURSEL, 0, 0) != item) SendMessageA(window, LB_SETCURSEL, WPARAM(item), 0);
    updateCustomButton();
  }
  // "Add Custom Color..." applies to the custom slots only.
  void updateCustomButton() {
    const LRESULT at = window ? SendMessageA(window, LB_GETCURSEL, 0, 0) : -1;
    enableItem(pageWindow, 3112, at > 15);
  }
  void stopTracking() {
    TTTOOLINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = window;
    info.uId = UINT_PTR(tracked + 1);
    SendMessageA(tracking, TTM_TRACKACTIVATE, FALSE, LPARAM(&info));
    SendMessageA(tracking, TTM_ACTIVATE, FALSE, 0);
    tracked = -1;
    SendMessageA(hover, TTM_ACTIVATE, TRUE, 0);
  }
  void OnCommand(int code) override {
    if (flags & kUpdating) return;
    if (code == LBN_KILLFOCUS) {
      if (tracked >= 0) stopTracking();
      return;
    }
    if (code != LBN_SELCHANGE) return;
    alignas(8) std::uint8_t property[256] = {};
    SetChanged(GetPropertyValue(property) && ReadControl());
    updateCustomButton();
    const LRESULT at = SendMessageA(window, LB_GETCURSEL, 0, 0);
    if (at >= 0 && hover && tracking) {
      addTools();
      RECT r{};
      SendMessageA(window, LB_GETITEMRECT, WPARAM(at), LPARAM(&r));
      POINT corner{r.right - 4, r.bottom - 4};
      ClientToScreen(window, &corner);
      TTTOOLINFOA info{};
      info.cbSize = sizeof info;
      info.hwnd = window;
      if (tracked >= 0) {
        info.uId = UINT_PTR(tracked + 1);
        SendMessageA(tracking, TTM_TRACKACTIVATE, FALSE, LPARAM(&info));
      } else {
        SendMessageA(hover, TTM_ACTIVATE, FALSE, 0);
        SendMessageA(tracking, TTM_ACTIVATE, TRUE, 0);
      }
      tracked = int(at);
      info.uId = UINT_PTR(tracked + 1);
      SendMessageA(tracking, TTM_TRACKPOSITION, 0, MAKELPARAM(corner.x, corner.y));
      SendMessageA(tracking, TTM_TRACKACTIVATE, TRUE, LPARAM(&info));
    }
    if (flags & kChanged) {
      // A colour chosen is no longer transparent.
      if (partner && partner->window) {
        SendMessageA(partner->window, BM_SETCHECK, BST_UNCHECKED, 0);
        partner->OnCommand(BN_CLICKED);
      }
      Changed();
    }
  }
  void OnMouseMove(WPARAM, POINT at) override {
    addTools();
    if (tracked >= 0 && !(flags & kUpdating) && (at.x != last.x || at.y != last.y)) stopTracking();
    last = at;
  }
  bool Apply() override {
    if ((flags & kChanged) && partner) {
      std::uint32_t c = std::uint32_t(int32Of(value));
      c = isChecked(partner->window) ? c | 0xFF000000u : c & 0x80FFFFFFu;
      std::memcpy(value, &c, sizeof c);
    }
    return PropControl::Apply();
  }
  void DrawItem(const DRAWITEMSTRUCT* item) override {
    if (int(item->itemID) < 0 || int(item->itemID) >= kColourItems || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
      return;
    RECT r = item->rcItem;
    UIdraw3dFrame(item->hDC, 10, &r, 1);
    const int at = int(item->itemID);
    std::uint32_t c = std::uint32_t(item->itemData);
    if (c != colourAt(at)) {
      // Another list changed this custom slot.
      c = colourAt(at);
      SendMessageA(window, LB_SETITEMDATA, WPARAM(at), LPARAM(c));
      if (toolsAdded) {
        tool(hover, TTM_UPDATETIPTEXTA, at, TTF_SUBCLASS);
        tool(tracking, TTM_UPDATETIPTEXTA, at, TTF_TRACK);
      }
    }
    if (item->itemState & ODS_SELECTED) {
      RECT mark = r;
      InflateRect(&mark, -1, -1);
      HBRUSH brush = CreateSolidBrush(shownColour(c) == 0x0000FF ? 0xFFFF00 : 0x0000FF);
      FrameRect(item->hDC, &mark, brush);
      DeleteObject(brush);
    }
    InflateRect(&r, -2, -2);
    UIpaintRect(item->hDC, &r, shownColour(c));
  }
  // A colour of the colour dialog for the chosen custom slot, shared with every colour list.
  void addCustomColour() {
    HWND sheetWindow = page->sheet ? page->sheet->hwnd : nullptr;
    if (sheetWindow) EnableWindow(sheetWindow, FALSE);
    DWORD c = DWORD(std::uint32_t(int32Of(value)));
    const BOOL chosen = DLGrgbDialog(pageWindow, &c);
    if (sheetWindow) EnableWindow(sheetWindow, TRUE);
    const LRESULT at = window ? SendMessageA(window, LB_GETCURSEL, 0, 0) : -1;
    if (!chosen || at < 0) return;
    SendMessageA(window, LB_SETITEMDATA, WPARAM(at), LPARAM(c));
    const std::uint32_t v = std::uint32_t(c);
    std::memcpy(value, &v, sizeof v);
    // Every colour list shows it, and the desktop settings keep it.
    if (at >= kNamedColours) {
      PRsetCustomColor(int(at) - kNamedColours, v);
      DLGsaveCustomColor(GetParent(window), GetDlgCtrlID(window));
    }
    if (toolsAdded) {
      tool(hover, TTM_UPDATETIPTEXTA, int(at), TTF_SUBCLASS);
      tool(tracking, TTM_UPDATETIPTEXTA, int(at), TTF_TRACK);
    }
    InvalidateRect(window, nullptr, TRUE);
  }
  PropControl* partner;
  HWND hover = nullptr, tracking = nullptr;
  int tracked = -1;
  POINT last{-1, -1};
  bool toolsAdded = false;
};

// The colour list's window procedure while it has tooltips: its mouse moves go to the control.
LRESULT CALLBACK tooltipRelay(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(list, GWLP_USERDATA));
  if (message == WM_MOUSEMOVE) {
    HWND dialog = static_cast<HWND>(GetPropA(list, kDialogProperty));
    PropPage* p = dialog ? pageOf(dialog) : nullptr;
    const int id = int(reinterpret_cast<std::intptr_t>(GetPropA(list, kResourceProperty)));
    if (PropControl* c = p ? p->control(id) : nullptr) c->OnMouseMove(wParam, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
    return 1;
  }
  if (message == WM_DESTROY) {
    SetWindowLongPtrA(list, GWLP_WNDPROC, LONG_PTR(old));
    RemovePropA(list, kDialogProperty);
    RemovePropA(list, kResourceProperty);
  }
  return old ? CallWindowProcA(old, list, message, wParam, lParam) : DefWindowProcA(list, message, wParam, lParam);
}

PropControl* makeChoiceControl(PropPage* p, const PageItem& item, PropControl* partner) {
  auto table = [&](const char* name) { return PRchoiceTable(name); };
  switch (item.kind) {
    case kFormatKind: return new FormatKindControl(p, item.id, item.key, int(item.value));
    case kChoiceList: return new ChoiceListControl(p, item.id, item.key, table(item.table));
    case kLineStyleList: return new GridListControl(p, item.id, item.key, table("PRlineStyleValue"), 6, 1, false, Sample::kLine);
    case kPatternList: return new GridListControl(p, item.id, item.key, table("PRpatternStyleValue"), 6, 4, true, Sample::kPattern);
    case kFrameStyleList: return new FrameStyleListControl(p, item.id, item.key, table("PRframeStyleValue"));
    case kThickness: return new ThicknessControl(p, item.id, item.key);
    case kFormatList: return new FormatListControl(p, item.id, item.key);
    case kColor: return new ColorControl(p, item.id, item.key, partner);
    default: return nullptr;
  }
}

bool addCustomColour(PropControl* c) {
  auto* colours = dynamic_cast<ColorControl*>(c);
  if (!colours) return false;
  colours->addCustomColour();
  return true;
}

void addNewFormat(HWND window, PropPage* p) {
  FormatKindControl* radio = nullptr;
  for (std::size_t i = 0; i < p->controls.size() && i < 5 && !radio; ++i)
    if (auto* k = dynamic_cast<FormatKindControl*>(p->controls[i]); k && isChecked(k->window)) radio = k;
  if (!radio) return;
  WORD handle = 0;
  std::memcpy(&handle, radio->value, sizeof handle);
  APInfo* app = p->sheet ? p->sheet->app : nullptr;
  HWND desktop = app ? app->hwndDesktop : nullptr;
  if (desktop) EnableWindow(desktop, FALSE);
  const DWORD rc = FmtAddFormat(window, radio->kind, &handle);
  if (desktop) EnableWindow(desktop, TRUE);
  if (rc != 0) return;
  std::memset(radio->value, 0, sizeof radio->value);
  std::memcpy(radio->value, &handle, sizeof handle);
  if (PropControl* list = p->control(3256)) list->Activate();
  radio->SetChanged(true);
  radio->Changed();
}
}  // namespace lrproppages
}  // namespace layoutrt
