// Clipping of a context (its clip region, and the visible region the window manager
// gives a surface context), and saving and restoring context states.
#include <algorithm>
#include "draw.h"
#include "emfrecord.h"
#include "win32/gdisurface.h"

using namespace vrgdi;

namespace {

// The whole drawable part of a context in device pixels: its bitmap, surface part or
// screen; an information context answers as the screen.
RECT Drawable(DcObject* dc) {
  Raster raster;
  DWORD error = GetLastError();
  if (RasterOf(dc, raster, false)) return raster.clip;
  SetLastError(error);
  return RECT{0, 0, vrplat::gdi::Display().width, vrplat::gdi::Display().height};
}

// What the context draws into: the drawable part within the clip and visible regions.
const Rects& Effective(DcObject* dc) { return ClipAreaOf(dc, Drawable(dc)); }

// The current clip region, or the whole drawable part when there is none.
Rects CurrentClip(DcObject* dc) {
  if (dc->hasClip) return dc->clip;
  RECT d = Drawable(dc);
  return RectRegion(d.left, d.top, d.right, d.bottom);
}

int SetClip(DcObject* dc, Rects clip) {
  dc->clip = std::move(clip);
  dc->hasClip = true;
  return KindOf(Effective(dc));
}

// A logical rectangle as a device region; false when it is out of range.
bool DeviceBox(DcObject* dc, int left, int top, int right, int bottom, Rects& out) {
  if (!BoxInRange(left, top, right, bottom)) return false;
  RECT r = ToDeviceRect(dc, RECT{left, top, right, bottom});
  out = RectRegion(r.left, r.top, r.right, r.bottom);
  return true;
}

void Hold(HGDIOBJ handle, int delta) {
  if (GdiObject* object = FindObject(handle)) object->selections = std::max(0, object->selections + delta);
}

void HoldState(const DcObject& state, int delta) {
  for (HGDIOBJ object : {state.pen, state.brush, state.font, state.bitmap, state.palette}) Hold(object, delta);
}

}  // namespace

// The region is in device pixels and is copied; null removes the clip region.
WINBASEAPI int WINAPI ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return ERROR;
  if (mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  if (region == nullptr) {
    if (mode != RGN_COPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
    }
    context->hasClip = false;
    context->clip.clear();
    return KindOf(Effective(context));
  }
  auto* found = FindAs<RegionObject>(region, OBJ_REGION);
  if (found == nullptr) return ERROR;
  // A region of one rectangle is copied in place.
  if (mode == RGN_COPY && found->rects.size() <= 1) {
    context->clip.assign(found->rects.begin(), found->rects.end());
    if (context->mapping.pictureDivisor > 1 && !context->clip.empty()) {
      DeviceRegionToPicture(context, context->clip);
      const RECT r = context->clip.front();
      AssignRectRegion(context->clip, r.left, r.top, r.right, r.bottom);
    }
    context->hasClip = true;
    return KindOf(Effective(context));
  }
  Rects rects = found->rects;
  if (context->mapping.pictureDivisor > 1) {
    DeviceRegionToPicture(context, rects);
    rects = Banded(rects);
  }
  if (mode == RGN_COPY) return SetClip(context, std::move(rects));
  return SetClip(context, Combine(CurrentClip(context), rects, mode));
}

WINBASEAPI int WINAPI SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

WINBASEAPI int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr || !BoxInRange(left, top, right, bottom)) return ERROR;
  const RECT box = ToDeviceRect(context, RECT{left, top, right, bottom});
  // A clip of one rectangle (the drawable part when there is none) is cut in place.
  if (!context->hasClip) {
    const RECT d = Drawable(context);
    AssignRectRegion(context->clip, d.left, d.top, d.right, d.bottom);
    context->hasClip = true;
  }
  if (IntersectSimple(context->clip, box, context->clip)) return KindOf(Effective(context));
  return SetClip(context, Combine(context->clip, RectRegion(box.left, box.top, box.right, box.bottom), RGN_AND));
}

WINBASEAPI int WINAPI ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  Rects box;
  if (context == nullptr || !DeviceBox(context, left, top, right, bottom, box)) return ERROR;
  return SetClip(context, Combine(CurrentClip(context), box, RGN_DIFF));
}

// Logical units; without a clip region there is nothing to move.
WINBASEAPI int WINAPI OffsetClipRgn(HDC dc, int x, int y) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return ERROR;
  if (!CoordInRange(x) || !CoordInRange(y)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  if (context->hasClip) OffsetRects(context->clip, ScaleX(context, x), ScaleY(context, y));
  return KindOf(Effective(context));
}

// The smallest rectangle around what the context draws into, in logical units.
WINBASEAPI int WINAPI GetClipBox(HDC dc, LPRECT box) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return ERROR;
  if (box == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  const Rects& area = Effective(context);
  RECT r = BoxOf(area);
  int l = r.left, t = r.top, rr = r.right, b = r.bottom;
  DeviceToLogical(context, l, t);
  DeviceToLogical(context, rr, b);
  *box = RECT{std::min(l, rr), std::min(t, b), std::max(l, rr), std::max(t, b)};
  return KindOf(area);
}

// 1 with a copy of the clip region (device pixels), 0 when there is none (the region is
// then not looked at), -1 on error.
WINBASEAPI int WINAPI GetClipRgn(HDC dc, HRGN region) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return -1;
  if (!context->hasClip) return 0;
  auto* found = FindAs<RegionObject>(region, OBJ_REGION);
  if (found == nullptr) return -1;
  found->rects = context->clip;
  PictureRegionToDevice(context, found->rects);
  return 1;
}

WINBASEAPI BOOL WINAPI PtVisible(HDC dc, int x, int y) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return FALSE;
  LogicalToDevice(context, x, y);
  return RegionContains(Effective(context), x, y);
}

WINBASEAPI BOOL WINAPI RectVisible(HDC dc, const RECT* rect) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr || rect == nullptr) return FALSE;
  return RegionTouches(Effective(context), ToDeviceRect(context, *rect));
}

// The saved state holds the objects it names, so that they outlive their deselection.
WINBASEAPI int WINAPI SaveDC(HDC dc) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return 0;
  if (context->saved.size() >= 4096) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto copy = std::make_shared<DcObject>(*context);
  copy->saved.clear();
  HoldState(*copy, +1);
  context->saved.push_back(std::move(copy));
  EmfPlain(context, EMR_SAVEDC);
  return int(context->saved.size());
}

// A positive level names the state SaveDC answered with; a negative one counts back from
// the latest (-1). The states saved after it are dropped.
WINBASEAPI BOOL WINAPI RestoreDC(HDC dc, int saved) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return FALSE;
  int depth = int(context->saved.size());
  int level = saved < 0 ? depth + 1 + saved : saved;
  if (saved == 0 || level < 1 || level > depth) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  EmfValue(context, EMR_RESTOREDC, DWORD(saved));
  std::shared_ptr<DcObject> state = context->saved[size_t(level - 1)];
  for (int i = depth - 1; i >= level; --i) HoldState(*context->saved[size_t(i)], -1);
  HoldState(*context, -1);
  std::vector<std::shared_ptr<DcObject>> remaining(context->saved.begin(), context->saved.begin() + (level - 1));
  DcObject keep = *context;
  *context = *state;
  // What identifies the context and what the window manager gave it is not state.
  context->type = keep.type;
  context->stock = keep.stock;
  context->selections = keep.selections;
  context->kind = keep.kind;
  context->window = keep.window;
  context->surface = keep.surface;
  context->surfaceWidth = keep.surfaceWidth;
  context->surfaceHeight = keep.surfaceHeight;
  context->surfaceStride = keep.surfaceStride;
  context->originX = keep.originX;
  context->originY = keep.originY;
  context->width = keep.width;
  context->height = keep.height;
  context->hasVisible = keep.hasVisible;
  context->visible = keep.visible;
  context->print = keep.print;
  context->mapping.pictureDivisor = keep.mapping.pictureDivisor;
  context->saved = std::move(remaining);
  return TRUE;
}

namespace vrplat::gdi {

void SetSurfaceDCVisibleRegion(HDC dc, HRGN region) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return;
  if (region == nullptr) {
    context->hasVisible = false;
    context->visible.clear();
    return;
  }
  auto* found = FindAs<RegionObject>(region, OBJ_REGION);
  if (found == nullptr) return;
  context->hasVisible = true;
  context->visible = found->rects;
}

}  // namespace vrplat::gdi

// Moves the pixels of the scroll rectangle (all of the context without one) by dx, dy,
// changing nothing outside the clip rectangle (the scroll rectangle without one). The
// update region and rectangle name what the move did not fill with shown pixels: what it
// uncovered, and what it brought in from hidden parts.
WINBASEAPI BOOL WINAPI ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                                LPRECT updateRect) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return FALSE;
  RegionObject* updateRegion = nullptr;
  if (update != nullptr && (updateRegion = FindAs<RegionObject>(update, OBJ_REGION)) == nullptr) return FALSE;
  Raster raster;
  if (!RasterOf(context, raster, false)) return FALSE;
  if (!CoordInRange(dx) || !CoordInRange(dy) ||
      (scroll && !BoxInRange(scroll->left, scroll->top, scroll->right, scroll->bottom)) ||
      (clip && !BoxInRange(clip->left, clip->top, clip->right, clip->bottom))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int ddx = ScaleX(context, dx), ddy = ScaleY(context, dy);
  Rects shown = Effective(context);
  auto regionOf = [&](const RECT& logical) {
    RECT r = ToDeviceRect(context, logical);
    return RectRegion(r.left, r.top, r.right, r.bottom);
  };
  RECT whole = BoxOf(shown);
  Rects source = scroll ? regionOf(*scroll) : RectRegion(whole.left, whole.top, whole.right, whole.bottom);
  Rects limit = clip ? regionOf(*clip) : source;
  Rects valid = Combine(source, shown, RGN_AND);
  Rects moved = valid;
  OffsetRects(moved, ddx, ddy);
  Rects target = Combine(Combine(moved, limit, RGN_AND), shown, RGN_AND);
  // Source pixels are read before any is written.
  std::vector<uint32_t> values;
  for (const RECT& r : target) {
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) values.push_back(raster.Get(x - ddx, y - ddy));
    }
  }
  size_t at = 0;
  for (const RECT& r : target) {
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) raster.Put(x, y, values[at++]);
    }
  }
  Rects movedSource = source;
  OffsetRects(movedSource, ddx, ddy);
  Rects affected = Combine(Combine(Combine(source, movedSource, RGN_OR), limit, RGN_AND), shown, RGN_AND);
  Rects invalid = Combine(affected, target, RGN_DIFF);
  if (updateRegion != nullptr) updateRegion->rects = invalid;
  if (updateRect != nullptr) {
    RECT box = BoxOf(invalid);
    int l = box.left, t = box.top, r = box.right, b = box.bottom;
    DeviceToLogical(context, l, t);
    DeviceToLogical(context, r, b);
    *updateRect = RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
  }
  return TRUE;
}
