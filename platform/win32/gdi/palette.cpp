// Logical palettes on a true-colour screen: they hold entries and answer questions about
// them, selecting and realizing them changes no pixel, and PALETTEINDEX colours name the
// entries of the context's palette.
#include <algorithm>
#include <cstring>
#include "draw.h"

namespace vrgdi {

COLORREF ResolveColour(const DcObject* dc, COLORREF colour) {
  if ((colour >> 24) == 0x01 && dc != nullptr) {
    auto* palette = static_cast<PaletteObject*>(FindObject(dc->palette));
    size_t index = colour & 0xFFFF;
    if (palette == nullptr || palette->type != OBJ_PAL || palette->entries.empty()) return RGB(0, 0, 0);
    if (index >= palette->entries.size()) index = 0;
    const PALETTEENTRY& e = palette->entries[index];
    return RGB(e.peRed, e.peGreen, e.peBlue);
  }
  if ((colour >> 16) == 0x10FF) return colour;  // DIBINDEX: the raster picks its table's entry
  return colour & 0x00FFFFFF;
}

}  // namespace vrgdi

using namespace vrgdi;

namespace {

constexpr size_t kMaxEntries = 65536;

PaletteObject* FindPalette(HPALETTE palette) { return FindAs<PaletteObject>(palette, OBJ_PAL); }

}  // namespace

WINBASEAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
  Guard guard(TableLock());
  if (palette == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  WORD version, count;
  std::memcpy(&version, &palette->palVersion, sizeof version);
  std::memcpy(&count, &palette->palNumEntries, sizeof count);
  if (version != 0x300 || count == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_unique<PaletteObject>();
  object->entries.resize(count);
  std::memcpy(object->entries.data(), palette->palPalEntry, count * sizeof(PALETTEENTRY));
  return static_cast<HPALETTE>(AddObject(std::move(object)));
}

// The background flag matters only on palette screens.
WINBASEAPI HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL background) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  PaletteObject* found = FindPalette(palette);
  if (context == nullptr || found == nullptr) return nullptr;
  palette = static_cast<HPALETTE>(CanonicalHandle(palette));  // the context keeps the table's form
  HGDIOBJ previous = context->palette;
  if (previous != palette) {
    ++found->selections;
    if (GdiObject* old = FindObject(previous)) old->selections = std::max(0, old->selections - 1);
    context->palette = palette;
  }
  return static_cast<HPALETTE>(previous);
}

// Nothing to map on a true-colour screen: no entry changes the system palette.
WINBASEAPI UINT WINAPI RealizePalette(HDC dc) {
  Guard guard(TableLock());
  return FindDc(dc) == nullptr ? UINT(GDI_ERROR) : 0;
}

// Null entries ask for the number of entries.
WINBASEAPI UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
  Guard guard(TableLock());
  PaletteObject* found = FindPalette(palette);
  if (found == nullptr) return 0;
  if (entries == nullptr) return UINT(found->entries.size());
  if (start >= found->entries.size()) return 0;
  UINT n = std::min<UINT>(count, UINT(found->entries.size()) - start);
  std::memcpy(entries, found->entries.data() + start, n * sizeof(PALETTEENTRY));
  return n;
}

WINBASEAPI UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  Guard guard(TableLock());
  PaletteObject* found = FindPalette(palette);
  if (found == nullptr) return 0;
  if (entries == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (found->stock) {
    SetLastError(ERROR_ACCESS_DENIED);  // the default palette is the system's
    return 0;
  }
  if (start >= found->entries.size()) return 0;
  UINT n = std::min<UINT>(count, UINT(found->entries.size()) - start);
  std::memcpy(found->entries.data() + start, entries, n * sizeof(PALETTEENTRY));
  return n;
}

// The first of the nearest entries by the sum of squared differences.
WINBASEAPI UINT WINAPI GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  Guard guard(TableLock());
  PaletteObject* found = FindPalette(palette);
  if (found == nullptr || found->entries.empty()) return UINT(CLR_INVALID);
  int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  UINT best = 0;
  int bestDistance = -1;
  for (size_t i = 0; i < found->entries.size() && i < kMaxEntries; ++i) {
    const PALETTEENTRY& e = found->entries[i];
    int dr = r - e.peRed, dg = g - e.peGreen, db = b - e.peBlue;
    int distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = UINT(i);
    }
  }
  return best;
}

// Every colour is shown as it is on a true-colour screen (a palette index as its entry).
WINBASEAPI COLORREF WINAPI GetNearestColor(HDC dc, COLORREF color) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return CLR_INVALID;
  Raster raster;
  COLORREF colour = ResolveColour(context, color);
  DWORD error = GetLastError();
  if (RasterOf(context, raster, false)) return raster.ToColour(raster.FromColour(colour));
  SetLastError(error);
  return colour;
}

// A screen without a palette has no system palette entries to report.
WINBASEAPI UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries) {
  Guard guard(TableLock());
  return 0;
}
