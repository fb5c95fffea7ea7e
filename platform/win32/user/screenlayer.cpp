// The layer that the screen's contexts draw into, over the windows.
#include "screenlayer.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include "win32/gdi.h"
#include "heldlock.h"

namespace vruser {

namespace {

struct Layer {
  int width = 0;
  int height = 0;
  std::shared_ptr<SurfacePixels> drawn;  // what the screen's contexts draw into
  std::vector<uint32_t> under;           // what the windows showed there when last looked at
  int holders = 0;                       // contexts of the screen that are out
  unsigned taken = 0;                    // the count of changes when the picture was taken
};

// Changes of what the windows show, counted.
std::atomic<unsigned> changes{1};

Layer& TheLayer() {
  static auto* layer = new Layer;  // lives as long as the process
  return *layer;
}

// A window's pixels as the layer sees them.
struct Shown {
  HWND handle;
  RECT rect;  // screen coordinates
  std::shared_ptr<SurfacePixels> pixels;
  int width;
  int height;
};

// The visible top-level windows that have pixels, top of the z-order first. Called with the
// window manager's lock held.
std::vector<Shown> VisibleTops() {
  std::vector<Shown> out;
  for (HWND handle : ChildList(GetDesktopWindow())) {
    std::shared_ptr<Window> w = FindWindowRecord(handle);
    if (!w || w->state == WindowState::Destroying || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) continue;
    if (!w->surface.pixels) continue;
    out.push_back({handle, w->rect, w->surface.pixels, w->surface.width, w->surface.height});
  }
  return out;
}

// The screen's own surface, as a window's pixels at (0, 0); no pixels when it has none yet.
Shown ScreenSurface() {
  Shown s{GetDesktopWindow(), RECT{0, 0, 0, 0}, nullptr, 0, 0};
  if (std::shared_ptr<Window> d = FindWindowRecord(s.handle)) {
    s.pixels = d->surface.pixels;
    s.width = d->surface.width;
    s.height = d->surface.height;
    s.rect = RECT{0, 0, s.width, s.height};
  }
  return s;
}

RECT Clipped(const Layer& layer, RECT r) {
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, layer.width);
  r.bottom = std::min<LONG>(r.bottom, layer.height);
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Copies what `from` shows of `area` into `out` (area's size, `stride` pixels a row).
void CopyShown(const Shown& from, const RECT& area, uint32_t* out, int stride) {
  if (!from.pixels) return;
  RECT part;
  if (!IntersectRect(&part, &area, &from.rect)) return;
  for (LONG y = part.top; y < part.bottom; ++y) {
    LONG sy = y - from.rect.top, sx = part.left - from.rect.left;
    if (sy < 0 || sy >= from.height || sx < 0) continue;
    LONG count = std::min<LONG>(part.right - part.left, from.width - sx);
    if (count <= 0) continue;
    std::memcpy(out + static_cast<size_t>(y - area.top) * stride + (part.left - area.left),
                from.pixels->data() + static_cast<size_t>(sy) * from.width + sx, static_cast<size_t>(count) * 4);
  }
}

// The screen as the windows show `area`, into `out` (the area's size).
void Compose(const RECT& area, std::vector<uint32_t>& out) {
  int w = area.right - area.left, h = area.bottom - area.top;
  // Cleared with memset: the whole screen is composed for every screen context, and an
  // element-wise fill of a few million pixels costs more than everything else here.
  out.resize(static_cast<size_t>(w) * h);
  if (!out.empty()) std::memset(out.data(), 0, out.size() * sizeof(uint32_t));
  CopyShown(ScreenSurface(), area, out.data(), w);
  std::vector<Shown> tops = VisibleTops();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) CopyShown(*it, area, out.data(), w);
}

// Where a top-level window shows: its rectangle less the windows above it.
RectList ShowsAt(HWND window) {
  RectList shows;
  for (const Shown& top : VisibleTops()) {
    if (top.handle == window) {
      RectList mine(top.rect);
      for (const RECT& r : shows.Rects()) mine.Subtract(r);
      return mine;
    }
    shows.Add(top.rect);
  }
  return RectList();
}

// What the screen's contexts left changed goes into the pixels that show there.
void Commit(Layer& layer) {
  std::vector<Shown> tops = VisibleTops();
  Shown screen = ScreenSurface();
  uint32_t* drawn = layer.drawn->data();
  for (int y = 0; y < layer.height; ++y) {
    size_t row = static_cast<size_t>(y) * layer.width;
    if (std::memcmp(drawn + row, layer.under.data() + row, static_cast<size_t>(layer.width) * 4) == 0) continue;
    for (int x = 0; x < layer.width; ++x) {
      if (drawn[row + x] == layer.under[row + x]) continue;
      POINT p{x, y};
      const Shown* target = &screen;
      for (const Shown& top : tops) {
        if (PtInRect(&top.rect, p)) {
          target = &top;
          break;
        }
      }
      LONG tx = x - target->rect.left, ty = y - target->rect.top;
      if (target->pixels && tx >= 0 && ty >= 0 && tx < target->width && ty < target->height)
        (*target->pixels)[static_cast<size_t>(ty) * target->width + tx] = drawn[row + x];
      else
        drawn[row + x] = layer.under[row + x];  // nothing shows there to keep it
      // The picture of the windows stays true: they show what was drawn now.
      layer.under[row + x] = drawn[row + x];
    }
  }
}

}  // namespace

void ScreenLayerChanged() { changes.fetch_add(1, std::memory_order_relaxed); }

std::shared_ptr<SurfacePixels> ScreenLayerBegin(int& width, int& height, bool always) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Layer& layer = TheLayer();
  if (!layer.drawn) {
    const vrplat::gdi::DisplayFormat& display = vrplat::gdi::Display();
    layer.width = display.width;
    layer.height = display.height;
    size_t count = static_cast<size_t>(layer.width) * layer.height;
    layer.drawn = std::make_shared<SurfacePixels>(count);
    layer.under.assign(count, 0);
  }
  unsigned now = changes.load(std::memory_order_relaxed);
  if (layer.holders == 0 && (always || layer.taken != now)) {
    Compose(RECT{0, 0, layer.width, layer.height}, layer.under);
    std::memcpy(layer.drawn->data(), layer.under.data(), layer.under.size() * 4);
    layer.taken = now;
  }
  ++layer.holders;
  width = layer.width;
  height = layer.height;
  return layer.drawn;
}

void ScreenLayerEnd() {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Layer& layer = TheLayer();
  if (layer.holders == 0 || --layer.holders > 0) return;
  Commit(layer);
}

bool ScreenLayerActive() {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  return TheLayer().holders > 0;
}

void ScreenLayerRefresh(const RECT& given, bool wipe, HWND painted) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Layer& layer = TheLayer();
  if (layer.holders == 0) return;
  RECT area = Clipped(layer, given);
  if (IsRectEmpty(&area)) return;
  std::vector<uint32_t> fresh;
  Compose(area, fresh);
  RectList wiped;
  if (wipe && painted != nullptr) {
    wiped = ShowsAt(painted);
    wiped.Intersect(area);
  }
  uint32_t* drawn = layer.drawn->data();
  int w = area.right - area.left;
  auto take = [&](LONG x, LONG y) {
    size_t i = static_cast<size_t>(y) * layer.width + x;
    drawn[i] = layer.under[i] = fresh[static_cast<size_t>(y - area.top) * w + (x - area.left)];
  };
  for (LONG y = area.top; y < area.bottom; ++y)
    for (LONG x = area.left; x < area.right; ++x) {
      size_t i = static_cast<size_t>(y) * layer.width + x;
      // What was drawn keeps the picture it was drawn over, so that drawing it again (an
      // inverted frame) brings back what lies below now.
      if (drawn[i] == layer.under[i]) take(x, y);
    }
  for (const RECT& r : wiped.Rects())
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) take(x, y);
}

bool ScreenLayerOverlay(const RECT& given, uint32_t* pixels, int stride) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Layer& layer = TheLayer();
  if (layer.holders == 0) return false;
  RECT area = Clipped(layer, given);
  bool any = false;
  const uint32_t* drawn = layer.drawn->data();
  for (LONG y = area.top; y < area.bottom; ++y) {
    size_t row = static_cast<size_t>(y) * layer.width;
    size_t count = static_cast<size_t>(area.right - area.left);
    if (count == 0 || std::memcmp(drawn + row + area.left, layer.under.data() + row + area.left, count * 4) == 0)
      continue;
    for (LONG x = area.left; x < area.right; ++x) {
      if (drawn[row + x] == layer.under[row + x]) continue;
      pixels[static_cast<size_t>(y - given.top) * stride + (x - given.left)] = drawn[row + x];
      any = true;
    }
  }
  return any;
}

}  // namespace vruser
