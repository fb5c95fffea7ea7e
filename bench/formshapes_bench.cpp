// The simple objects' drawing speed: a form page holding 1 000 boxes, 1 000 ellipses and 1 000
// lines painted through the form's window (each object's draw operation), beside the same page
// and shapes drawn straight with the platform's calls (a page fill, Rectangle, Ellipse and a
// polyline, pens and brushes made once). Prints the times (the fastest of five interleaved
// batches) and the ratio (aim: within 1.5).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/shapes.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace {
using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kEach = 1000, kColumns = 40;
LongRect cell(int i, int kind) {
  const std::int32_t x = 180 * (i % kColumns) + 60 * kind, y = 180 * (i / kColumns) + 60 * kind;
  return LongRect{x, y, x + 150, y + 150};
}
}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  APinit(nullptr);
  DriftalEntry(nullptr, 0, 0, 0);
  fonInitFonts(nullptr);
  FmtInit(nullptr);
  RegisterFormObjects(nullptr);
  UIManager* d = CreateDesignManager(nullptr, nullptr, 0, 1, 1, nullptr, nullptr);
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  HWND window = d ? CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr) : nullptr;
  UIObject* page = d ? FormPageNth(d, 1) : nullptr;
  if (!window || !page) {
    std::fprintf(stderr, "the form's window could not be made\n");
    return 1;
  }
  const char* const kinds[3] = {"Box", "Ellipse", "Line"};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < kEach; ++i) {
      UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(kinds[k]));
      o->objectFlags |= kUIOVisible;
      UICinsertChild(page, o, 1, nullptr, 0);
      LongRect r = cell(i, k);
      UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, o, &r);
      if (k < 2) {
        auto* b = static_cast<FormBox*>(o);
        b->fill = RGB(200, 220, 255);
        b->frame = FormFrame{0, 0, 15};
      } else {
        static_cast<FormLine*>(o)->pen = FormFrame{0, 0, 15};
      }
    }
  // The pixel rectangles the objects cover, for the platform's drawing.
  std::vector<RECT> px[3];
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < kEach; ++i) {
      LongRect r = cell(i, k);
      LongPoint p[2] = {{r.left, r.top}, {r.right, r.bottom}};
      UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
      px[k].push_back(RECT{p[0].x, p[0].y, p[1].x, p[1].y});
    }
  RECT client{};
  GetClientRect(window, &client);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255)), fill = CreateSolidBrush(RGB(200, 220, 255));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));

  // Both ways must cover the same pixels: the shapes' pixels of a corner, counted after each.
  auto inked = [&] {
    HDC dc = GetDC(window);
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) ++n;
    ReleaseDC(window, dc);
    return n;
  };
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  const int byEngine = inked();

  constexpr int kBatches = 5;
  double engine = 1e9, platform = 1e9;
  for (int b = 0; b < kBatches; ++b) {
    auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      InvalidateRect(window, nullptr, TRUE);
      UpdateWindow(window);
    }
    auto t1 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      HDC dc = GetDC(window);
      FillRect(dc, &client, white);
      HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, fill);
      for (const RECT& r : px[0]) Rectangle(dc, r.left, r.top, r.right, r.bottom);
      for (const RECT& r : px[1]) Ellipse(dc, r.left, r.top, r.right, r.bottom);
      for (const RECT& r : px[2]) {
        const POINT line[2] = {{r.left, r.top}, {r.right - 1, r.bottom - 1}};
        Polyline(dc, line, 2);
      }
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
      ReleaseDC(window, dc);
    }
    auto t2 = Clock::now();
    engine = std::min(engine, seconds(t0, t1) / rounds);
    platform = std::min(platform, seconds(t1, t2) / rounds);
  }
  const int byPlatform = inked();
  std::printf("page of %d boxes, %d ellipses, %d lines; pixels inked in a corner: %d by the objects, %d by the calls\n",
              kEach, kEach, kEach, byEngine, byPlatform);
  std::printf("draw operations %.3f ms, platform calls %.3f ms, ratio %.2f (aim: within 1.5)\n", engine * 1e3,
              platform * 1e3, engine / platform);
  DeleteObject(white);
  DeleteObject(fill);
  DeleteObject(pen);
  DestroyWindow(window);
  DestroyWindow(frame);
  ClearErrorStack(AppGetInfo());
  DriftalEntry(nullptr, 3, 0, 0);
  return 0;
}
