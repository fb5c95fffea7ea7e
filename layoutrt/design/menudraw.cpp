// The owner-drawn items of the designer's property menus: the separator bar, bitmap items and
// colour swatches, measured for the screen and drawn from their menu-info entries (the window
// given is the desktop whose tables hold them).
#include "coresvc/drawprim.h"
#include "internal.h"
#include "layoutrt/propmenu.h"
#include "objsvc/propids.h"

namespace layoutrt {
namespace lrmenudraw {
constexpr UINT kSeparator = 10239;
constexpr std::uint32_t kBitmapItem = 0x2;
constexpr DWORD kButtonFace = 0x8000000F;

enum class Kind { None, Separator, Bitmap, Colour };

// What an item is, by its id and its entry in the current table.
Kind kindOf(HWND window, UINT id) {
  if (id == kSeparator) return Kind::Separator;
  FMmenuInfo info{};
  if (CTRLgetMenuInfo(window, id, &info) != 0) return Kind::None;
  if (info.flags & kBitmapItem) return Kind::Bitmap;
  const std::uint32_t property = info.property & 0xFFFF;
  return property == kPRidColor || property == kPRidInactiveColor ? Kind::Colour : Kind::None;
}

int screenPixels(int index) {
  HDC dc = GetDC(nullptr);
  int n = dc ? GetDeviceCaps(dc, index) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return n > 0 ? n : 96;
}

// A colour swatch: red behind a checked item, the colour inside a 3-pixel margin (an empty
// framed box for the transparent choice), a 3-D frame round the whole item.
void drawSwatch(const DRAWITEMSTRUCT* item) {
  RECT r = item->rcItem;
  UIpaintRect(item->hDC, &r, (item->itemState & ODS_CHECKED) ? 0x0000FF : kButtonFace);
  RECT inner = r;
  InflateRect(&inner, -3, -3);
  const DWORD colour = DWORD(item->itemData);
  // The transparent choice: bit 30 over white (the colour table's Transparent is 0xFFFFFFFF).
  if ((colour & 0x40000000u) && (colour & 0xFFFFFFu) == 0xFFFFFFu) {
    FrameRect(item->hDC, &inner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  } else {
    UIpaintRect(item->hDC, &inner, colour);
  }
  UIdraw3dFrame(item->hDC, (item->itemState & ODS_SELECTED) ? 0x0A : 0x0B, &r, 1);
}
}  // namespace lrmenudraw
}  // namespace layoutrt

using namespace layoutrt;
using namespace layoutrt::lrmenudraw;

int CTRLsetMenuSize(HWND window, MEASUREITEMSTRUCT* item) {
  if (!item || item->CtlType != ODT_MENU) return 0;
  const unsigned x = unsigned(screenPixels(LOGPIXELSX)), y = unsigned(screenPixels(LOGPIXELSY));
  switch (kindOf(window, item->itemID)) {
    case Kind::Separator:
    case Kind::Bitmap:
      item->itemWidth = x / 4;
      item->itemHeight = y * 3 / 16;
      return 1;
    case Kind::Colour:
      item->itemWidth = x / 4;
      item->itemHeight = y * 5 / 32;
      return 1;
    default: return 0;
  }
}

int CTRLmenuDrawItem(HWND window, const DRAWITEMSTRUCT* item) {
  if (!item || item->CtlType != ODT_MENU) return 0;
  switch (kindOf(window, item->itemID)) {
    case Kind::Separator: {
      RECT r = item->rcItem;
      r.left -= 1;
      UIpaintRect(item->hDC, &r, kButtonFace);
      return 1;
    }
    case Kind::Bitmap: {
      UIpaintRect(item->hDC, &item->rcItem, kButtonFace);
      UIdrawBitmapCenter(item->hDC, &item->rcItem, DWORD(item->itemData), 2, (item->itemState & ODS_SELECTED) ? 0 : 1);
      return 1;
    }
    case Kind::Colour:
      if (item->itemAction == ODA_DRAWENTIRE || item->itemAction == ODA_SELECT) drawSwatch(item);
      return 1;
    default: return 0;
  }
}
