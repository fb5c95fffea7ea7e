// Device contexts of the headless display: display and information contexts, memory
// contexts, the contexts that GetDC hands out, the objects selected into them, and the
// display's capabilities.
#include <atomic>
#include <cctype>
#include <cstring>
#include "emfrecord.h"
#include "gdiobj.h"
#include "win32/gdisurface.h"
#include "vrplat/presenter.h"

namespace vrplat::gdi {

namespace {

// The headless screen is 1280 by 1024 pixels of 32 bits at 96 pixels per inch; a presenter
// started before anything has looked at the screen gives it the size of the screen it shows on.
DisplayFormat format{1280, 1024, 32, 96, 96};
std::atomic<bool> formatRead{false};

}  // namespace

const DisplayFormat& Display() {
  if (!formatRead.load(std::memory_order_relaxed)) formatRead.store(true, std::memory_order_release);
  return format;
}

}  // namespace vrplat::gdi

namespace vrplat::presenter {

bool SetScreenSize(int width, int height) {
  using vrplat::gdi::format;
  using vrplat::gdi::formatRead;
  if (width < 640 || height < 480 || width > 16384 || height > 16384) return false;
  if (formatRead.load(std::memory_order_acquire)) return width == format.width && height == format.height;
  format.width = width;
  format.height = height;
  return true;
}

}  // namespace vrplat::presenter

namespace vrgdi {
namespace {

bool SameNoCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  }
  return *a == 0 && *b == 0;
}

// The display is named by the driver "DISPLAY", or by the device "DISPLAY" or
// "\\.\DISPLAY1" with no driver.
bool NamesDisplay(LPCSTR driver, LPCSTR device) {
  if (driver != nullptr && *driver != 0) return SameNoCase(driver, "DISPLAY");
  if (device == nullptr) return false;
  return SameNoCase(device, "DISPLAY") || SameNoCase(device, "\\\\.\\DISPLAY1");
}

void Select(HGDIOBJ handle) {
  if (GdiObject* object = FindObject(handle)) ++object->selections;
}

void Deselect(HGDIOBJ handle) {
  if (GdiObject* object = FindObject(handle)) {
    if (object->selections > 0) --object->selections;
  }
}

}  // namespace

HDC NewDc(DcKind kind, HWND window) {
  auto dc = std::make_unique<DcObject>(kind);
  dc->window = window;
  dc->pen = GetStockObject(BLACK_PEN);
  dc->brush = GetStockObject(WHITE_BRUSH);
  dc->font = GetStockObject(SYSTEM_FONT);
  dc->palette = GetStockObject(DEFAULT_PALETTE);
  dc->bitmap = DefaultBitmap();
  HGDIOBJ defaults[] = {dc->pen, dc->brush, dc->font, dc->palette, dc->bitmap};
  HDC handle = static_cast<HDC>(AddObject(std::move(dc)));
  if (handle != nullptr) {
    for (HGDIOBJ object : defaults) Select(object);
  }
  return handle;
}

void FreeDc(HDC handle, DcObject* dc) {
  for (HGDIOBJ object : {dc->pen, dc->brush, dc->font, dc->palette, dc->bitmap}) Deselect(object);
  for (const auto& state : dc->saved) {
    for (HGDIOBJ object : {state->pen, state->brush, state->font, state->palette, state->bitmap}) Deselect(object);
  }
  RemoveObject(handle);
}

}  // namespace vrgdi

using namespace vrgdi;

// The display, or a printer named by its device (with a driver other than the display's).
WINBASEAPI HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  if (!NamesDisplay(driver, device)) {
    if (driver == nullptr || *driver == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    return NewPrinterDc(device, mode, false);
  }
  return NewDc(DcKind::Display, nullptr);
}

// A printer's information context answers as the printer and never prints.
WINBASEAPI HDC WINAPI CreateICA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  if (!NamesDisplay(driver, device)) {
    if (driver == nullptr || *driver == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    return NewPrinterDc(device, mode, true);
  }
  return NewDc(DcKind::Information, nullptr);
}

// Every context is one of the display's, so a memory context is always compatible with
// the display; a null dc asks for exactly that.
WINBASEAPI HDC WINAPI CreateCompatibleDC(HDC dc) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  if (dc != nullptr && FindDc(dc) == nullptr) return nullptr;
  return NewDc(DcKind::Memory, nullptr);
}

namespace {
std::atomic<vrplat::gdi::WindowDcRelease> g_windowDcRelease{nullptr};
}  // namespace

// A context from GetDC is given back to the window manager, as ReleaseDC would: what the
// program asked for is done, and the window manager's record of it stays right.
WINBASEAPI BOOL WINAPI DeleteDC(HDC dc) {
  vrplat::gdi::WindowDcRelease release = nullptr;
  HWND window = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(TableLock());
    DcObject* context = FindDc(dc);
    if (context == nullptr) return FALSE;
    if (context->kind == DcKind::Window) {
      release = g_windowDcRelease.load();
      window = context->window;
    }
    if (release == nullptr) {
      FreeDc(dc, context);
      return TRUE;
    }
  }
  // The window manager takes its own lock before the drawing layer's, so it is called
  // without the drawing lock held.
  return release(window, dc) != 0;
}

// Pens, brushes, fonts and (into memory contexts only) bitmaps; palettes are selected with
// SelectPalette. A bitmap can be selected into one context at a time.
WINBASEAPI HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return nullptr;
  GdiObject* found = FindObject(object);
  if (found == nullptr) return nullptr;
  object = CanonicalHandle(object);  // the context keeps the table's form
  HGDIOBJ* slot = nullptr;
  switch (found->type) {
    case OBJ_PEN: slot = &context->pen; break;
    case OBJ_BRUSH: slot = &context->brush; break;
    case OBJ_FONT: slot = &context->font; break;
    case OBJ_BITMAP:
      if (context->kind != DcKind::Memory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      if (found->selections > 0 && !found->stock && context->bitmap != object) {
        SetLastError(ERROR_BUSY);
        return nullptr;
      }
      slot = &context->bitmap;
      break;
    case OBJ_REGION: {
      // Selecting a region sets a copy of it as the clip region; the answer is its kind.
      int kind = SelectClipRgn(dc, static_cast<HRGN>(object));
      return kind == ERROR ? nullptr : reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(kind));
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
  HGDIOBJ previous = *slot;
  if (previous != object) {
    Select(object);
    Deselect(previous);
    *slot = object;
  }
  EmfSelected(context, object);
  return previous;
}

WINBASEAPI HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return nullptr;
  switch (type) {
    case OBJ_PEN: return context->pen;
    case OBJ_BRUSH: return context->brush;
    case OBJ_FONT: return context->font;
    case OBJ_PAL: return context->palette;
    case OBJ_BITMAP: return context->bitmap;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

// A printer's pattern rectangles, and a PostScript printer's escapes; QUERYESCSUPPORT says
// which are served.
WINBASEAPI int WINAPI Escape(HDC dc, int escape, int inSize, LPCSTR in, void* out) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  if (FindDc(dc) == nullptr) return -1;
  DcObject* context = FindDc(dc);
  bool printer = context->kind == DcKind::Printer && context->print;
  if (int answer = 0; printer && PostScriptEscape(context, escape, inSize, in, out, answer)) return answer;
  if (escape == QUERYESCSUPPORT) {
    if (in == nullptr || inSize < int(sizeof(int))) return -1;
    int asked;
    std::memcpy(&asked, in, sizeof asked);
    return (printer && asked == DRAWPATTERNRECT) ? 1 : 0;
  }
  if (escape == DRAWPATTERNRECT && printer) return DrawPatternRect(dc, in, inSize);
  return 0;
}

// Every context belongs to the headless display and reports its capabilities: a
// true-colour raster display without a palette. The physical size follows from the
// resolution (1280 pixels at 96 per inch are 339 mm).
WINBASEAPI int WINAPI GetDeviceCaps(HDC dc, int index) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return 0;
  int value = 0;
  if (context->kind == DcKind::Printer && context->print && PrinterCaps(*context->print, index, value)) return value;
  if (EmfDeviceCaps(context, index, value)) return value;
  const vrplat::gdi::DisplayFormat& display = vrplat::gdi::Display();
  auto millimetres = [](int pixels, int dpi) { return (pixels * 254 + dpi * 5) / (dpi * 10); };
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZSIZE: return millimetres(display.width, display.dpiX);
    case VERTSIZE: return millimetres(display.height, display.dpiY);
    case HORZRES:
    case DESKTOPHORZRES: return display.width;
    case VERTRES:
    case DESKTOPVERTRES: return display.height;
    case BITSPIXEL: return display.bitsPerPixel;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
             RC_FLOODFILL | RC_STRETCHDIB | RC_OP_DX_OUTPUT;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: return display.dpiX;
    case LOGPIXELSY: return display.dpiY;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case VREFRESH: return 60;
    case CLIPCAPS: return CP_RECTANGLE;
    case TEXTCAPS: return TC_CR_90 | TC_CR_ANY;  // text turns by any escapement
    case CURVECAPS:
      return CC_CIRCLES | CC_PIE | CC_CHORD | CC_ELLIPSES | CC_WIDE | CC_STYLED | CC_WIDESTYLED | CC_INTERIORS |
             CC_ROUNDRECT;
    case LINECAPS: return LC_POLYLINE | LC_MARKER | LC_POLYMARKER | LC_WIDE | LC_STYLED | LC_WIDESTYLED | LC_INTERIORS;
    case POLYGONALCAPS:
      return PC_POLYGON | PC_RECTANGLE | PC_WINDPOLYGON | PC_SCANLINE | PC_WIDE | PC_STYLED | PC_WIDESTYLED |
             PC_INTERIORS;
    default: return 0;
  }
}

namespace vrplat::gdi {

namespace {

bool SurfaceFits(const uint32_t* pixels, int surfaceWidth, int surfaceHeight, int stride, int width, int height) {
  if (pixels != nullptr && surfaceWidth > 0 && surfaceHeight > 0 && stride >= surfaceWidth && width >= 0 && height >= 0)
    return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// A window DC draws into `pixels`, its origin and size being the window's part of them.
void PointAtSurface(DcObject& context, HWND window, uint32_t* pixels, int surfaceWidth, int surfaceHeight, int stride,
                    int originX, int originY, int width, int height) {
  context.window = window;
  context.surface = pixels;
  context.surfaceWidth = surfaceWidth;
  context.surfaceHeight = surfaceHeight;
  context.surfaceStride = stride;
  context.originX = originX;
  context.originY = originY;
  context.width = width;
  context.height = height;
}

}  // namespace

HDC CreateWindowDC(HWND window) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  return NewDc(DcKind::Window, window);
}

HDC CreateSurfaceDC(HWND window, uint32_t* pixels, int surfaceWidth, int surfaceHeight, int stride, int originX,
                    int originY, int width, int height) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  if (!SurfaceFits(pixels, surfaceWidth, surfaceHeight, stride, width, height)) return nullptr;
  HDC dc = NewDc(DcKind::Window, window);
  if (DcObject* context = FindDc(dc))
    PointAtSurface(*context, window, pixels, surfaceWidth, surfaceHeight, stride, originX, originY, width, height);
  return dc;
}

bool RetargetSurfaceDC(HDC dc, HWND window, uint32_t* pixels, int surfaceWidth, int surfaceHeight, int stride,
                       int originX, int originY, int width, int height) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  GdiObject* found = FindObject(dc);
  if (found == nullptr || found->type != OBJ_DC) return false;
  auto* context = static_cast<DcObject*>(found);
  if (context->kind != DcKind::Window || context->surface == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!SurfaceFits(pixels, surfaceWidth, surfaceHeight, stride, width, height)) return false;
  PointAtSurface(*context, window, pixels, surfaceWidth, surfaceHeight, stride, originX, originY, width, height);
  return true;
}

void SetWindowDcRelease(WindowDcRelease release) { g_windowDcRelease.store(release); }

bool ReleaseWindowDC(HWND window, HDC dc) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  GdiObject* found = FindObject(dc);
  if (found == nullptr || found->type != OBJ_DC) return false;
  auto* context = static_cast<DcObject*>(found);
  if (context->kind != DcKind::Window || context->window != window) return false;
  FreeDc(dc, context);
  return true;
}

}  // namespace vrplat::gdi
