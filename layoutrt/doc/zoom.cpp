// Zoom: the eight zoom settings of a document window and the scale each gives, the scroll bars
// that the fitting settings hide, the smallest invalidation size and the scroll extents.
#include <algorithm>

#include "internal.h"
#include "objsvc/scroll_forms.h"

namespace layoutrt {
namespace {
constexpr std::int32_t kExtentCap = 92160;  // 64 inches

// A running report's page document shows one page of its paper at the paper's corner, as if
// the paper were its page.
bool showsPaper(UIManager* d) {
  const FormMgr* f = FMrecord(d);
  return f && (f->documentFlags & kFMDocReport) && !(f->documentFlags & kFMDocDesign);
}

// The greatest right or bottom edge over the pages (at least 5): the paper's of a running
// report, else the document's own size without pages.
std::int32_t pagesEdge(UIManager* d, bool right) {
  std::int32_t edge = 0;
  bool any = false;
  for (UIObject* o = d->first; o; o = o->next)
    if (o->cls->key == kFMTypePage) {
      any = true;
      edge = std::max(edge, right ? o->left + o->width : o->top + o->height);
    }
  if (!any && showsPaper(d)) {
    const FormMgr* f = FMrecord(d);
    edge = right ? f->pageWidth : f->pageHeight;
  } else if (!any) {
    edge = right ? d->width : d->height;
  }
  return std::max(edge, 5);
}
}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

int FMzoomScale(UIManager* document, int index) {
  if (index >= -2 && index <= 0) return 1024 >> -index;
  if (index == 1 || index == 2) return 1024 << index;
  if (index < 3 || index > 5) return 1024;
  RECT client{0, 0, 100, 100};
  if (document->window) GetClientRect(document->window, &client);
  if (client.right - client.left <= 0 || client.bottom - client.top <= 0) client = RECT{0, 0, 100, 100};
  HDC dc = document->window ? GetDC(document->window) : nullptr;
  const int dpiX = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96, dpiY = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(document->window, dc);
  const std::int64_t width = std::int64_t(client.right - client.left - GetSystemMetrics(SM_CXVSCROLL)) * 1440 / dpiX;
  const std::int64_t height = std::int64_t(client.bottom - client.top - GetSystemMetrics(SM_CYHSCROLL)) * 1440 / dpiY;
  const std::int32_t right = std::min(pagesEdge(document, true), kExtentCap);
  const std::int32_t bottom = std::min(pagesEdge(document, false), kExtentCap);
  const int fitWidth = int(std::max<std::int64_t>(width, 1) * 1024 / right);
  const int fitHeight = int(std::max<std::int64_t>(height, 1) * 1024 / bottom);
  return index == 3 ? fitWidth : index == 4 ? fitHeight : std::min(fitWidth, fitHeight);
}

void FMsetScrollBarsForZoom(UIManager* document, int index) {
  std::uint32_t flags = document->scrollFlags;
  if (flags & 0x4) flags = (index == 3 || index == 5) ? flags & ~0x10u : flags | 0x10u;
  if (flags & 0x8) flags = (index == 4 || index == 5) ? flags & ~0x20u : flags | 0x20u;
  // Not built: the frame's message 7011 (rulers and frame).
  document->scrollFlags = flags;
}

void FMsetInvalidationSize(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return;
  LongPoint px{0, 0};
  if (f->zoom < 0) {
    LongPoint in{100, 100};
    UIop<UIMpointsOp>(document, kSlotPos2Pix)(document, &px, &in, 1);
    px.x = std::max(px.x, 4);
    px.y = std::max(px.y, 4);
  } else {
    HDC dc = document->window ? GetDC(document->window) : nullptr;
    px.x = (dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96) * 100 / 1440;
    px.y = (dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96) * 100 / 1440;
    if (dc) ReleaseDC(document->window, dc);
  }
  LongPoint twips{};
  UIop<UIMpointsOp>(document, kSlotPix2Pos)(document, &twips, &px, 1);
  f->minInvalidW = twips.x;
  f->minInvalidH = twips.y;
}

void FMupdateScrollExtents(UIManager* document) {
  RECT client{};
  if (!document->window || (document->managerFlags & kUIMgrDestroyed) || !GetClientRect(document->window, &client)) return;
  if (!document->manager) document->manager = document;
  LongPoint in{client.right - client.left, client.bottom - client.top}, size{};
  UIop<UIMpointsOp>(document, kSlotPix2Pos)(document, &size, &in, 1);
  LongPoint bars{};
  UICgetScrollBarSize(document, &bars);
  std::int32_t w = size.x - bars.x, h = size.y - bars.y;
  for (UIObject* o = document->first; o; o = o->next)
    if (o->cls->key == kFMTypePage) {
      w = std::max(w, o->left + o->width + 1);
      h = std::max(h, o->top + o->height + 1);
    }
  if (showsPaper(document)) {
    const FormMgr* f = FMrecord(document);
    w = std::max(w, f->pageWidth + 1);
    h = std::max(h, f->pageHeight + 1);
  }
  document->extentW = w;
  document->extentH = h;
  document->width = size.x;
  document->height = size.y;
  // The scroll position stays inside the content.
  UICsetSize(document);
}

void FMzoom(UIManager* document, int index) {
  FormMgr* f = FMrecord(document);
  if (!f) return;
  f->zoom = index;
  if (document->managerFlags & kUIMgrPrinter) return;
  FMsetScrollBarsForZoom(document, index);
  const int scale = FMzoomScale(document, index);
  HDC dc = document->window ? GetDC(document->window) : nullptr;
  if (dc) {
    UIMcomputeScaleFactors(document, dc, scale);
    ReleaseDC(document->window, dc);
  } else {
    UIMsetScaleFactors(document, 96, 96, scale);
  }
  f->zoomScale = scale;
  FMsetInvalidationSize(document);
  // The rulers take the new scale and the zero of their numbering, and the grid's units.
  const std::int32_t scales[2] = {document->scaleX, document->scaleY};
  FMframeMessage(document, 7004, 0, reinterpret_cast<LPARAM>(scales));
  FMframeMessage(document, 7005, 0, reinterpret_cast<LPARAM>(f->rulerOrigin));
  if (f->rulers[0] && f->rulers[1])
    for (HWND ruler : f->rulers) PostMessageA(ruler, 1030, f->gridUnits, 0);
  FMupdateScrollExtents(document);
  if (document->window) InvalidateRect(document->window, nullptr, TRUE);
}

std::int32_t FMmaxPageRight(UIManager* document) { return pagesEdge(document, true); }
std::int32_t FMmaxPageBottom(UIManager* document) { return pagesEdge(document, false); }
