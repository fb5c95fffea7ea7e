// The position indicators of a design window's two rulers following the pointer: `moves`
// pointer positions, each handed to the horizontal and the vertical ruler as the forms engine
// hands them (the request that tracks the pointer), each ruler removing its indicator from the
// old place and copying it to the new one with the XNOR raster operation. The peer makes
// 2 x `moves` plain copies (SRCCOPY) of the indicator's bitmap to the same rectangles on the same
// windows through the same drawing layer, from one memory context made once, each copy in a
// context of its window taken for it as any drawing outside the window's paint takes one (the
// ratio aimed at, at most 1.5). A second peer makes the same copies on two contexts held for
// the whole batch, the drawing layer's own speed.
//
// Each way runs five batches in turn, in one process; the fastest batch of each is printed.
//
//   rulers_bench [moves]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "layoutrt/designbars.h"
#include "layoutrt/layoutrt.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kBatches = 5, kWidth = 800, kHeight = 600;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void pump() {
  for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
}

// The pointer's path: back and forth over the window, one pixel a move.
POINT pointAt(int i) {
  const int x = 40 + (i % 1400 < 700 ? i % 700 : 700 - i % 700), y = 40 + (i % 1000 < 500 ? i % 500 : 500 - i % 500);
  return POINT{x, y};
}
}  // namespace

int main(int argc, char** argv) {
  long moves = 10000;
  if (argc > 1) {
    char* end = nullptr;
    moves = std::strtol(argv[1], &end, 10);
    if (!end || *end || moves < 1 || moves > 10000000) {
      std::fprintf(stderr, "rulers_bench: moves must be a whole number from 1 to 10000000\n");
      return 2;
    }
  }
  APinit(nullptr);
  DriftalEntry(nullptr, 0, 0, 0);
  RegisterFormObjects(nullptr);
  UIManager* d = CreateDesignManager(nullptr, nullptr, 0, 1, 1, nullptr, nullptr);
  if (!d) {
    std::fprintf(stderr, "rulers_bench: no document\n");
    return 1;
  }
  FormMgr* f = FMrecord(d);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "RulersBenchFrame";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "RulersBenchFrame", "Form Design", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kWidth,
                               kHeight, nullptr, nullptr, nullptr, nullptr);
  DesignRegisterBarClasses();
  DesignCreateBars(frame, d);
  f->displayFlags |= kFMDispRulers;
  f->rulerFlags = 0x3F;  // both rulers with both parts
  f->documentFlags |= kFMDocDesign;
  RECT client{};
  GetClientRect(frame, &client);
  DesignLayoutBars(frame, d, client.right, client.bottom);
  HWND rulers[2] = {f->rulers[0], f->rulers[1]};
  if (!rulers[0] || !rulers[1] || !IsWindowVisible(rulers[0]) || !IsWindowVisible(rulers[1])) {
    std::fprintf(stderr, "rulers_bench: the rulers are not shown\n");
    return 1;
  }
  UpdateWindow(frame);
  for (HWND r : rulers) UpdateWindow(r);
  pump();

  // The peer's copies: the indicator's square at the places the rulers copy it to.
  auto* indicator = static_cast<HBITMAP>(APloadBitmap(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(7000)));
  BITMAP info{};
  if (!indicator || !GetObjectA(indicator, sizeof info, &info)) {
    std::fprintf(stderr, "rulers_bench: no indicator bitmap\n");
    return 1;
  }
  const int side = info.bmWidth, strip = ScreenLogPixelsY * 30 / 254;
  HDC screens[2] = {GetDC(rulers[0]), GetDC(rulers[1])};
  HDC memory = CreateCompatibleDC(screens[0]);
  HGDIOBJ old = SelectObject(memory, indicator);

  double best[3] = {1e9, 1e9, 1e9};
  for (int batch = 0; batch < kBatches; ++batch) {
    Clock::time_point t0 = Clock::now();
    for (long i = 0; i < moves; ++i) {
      const POINT p = pointAt(int(i));
      for (HWND r : rulers) RulerMessage(r, kRulerTrack, 0, MAKELPARAM(p.x, p.y));
    }
    for (HWND r : rulers) RulerMessage(r, kRulerHideIndicator, 1, 0);
    Clock::time_point t1 = Clock::now();
    for (long i = 0; i < moves; ++i) {
      const POINT p = pointAt(int(i));
      BitBlt(screens[0], p.x - 2, strip + 2, side, side, memory, 0, 0, SRCCOPY);
      BitBlt(screens[1], strip + 2, p.y - 2, side, side, memory, 0, 0, SRCCOPY);
    }
    Clock::time_point t2 = Clock::now();
    for (long i = 0; i < moves; ++i) {
      const POINT p = pointAt(int(i));
      HDC a = GetDC(rulers[0]);
      BitBlt(a, p.x - 2, strip + 2, side, side, memory, 0, 0, SRCCOPY);
      ReleaseDC(rulers[0], a);
      HDC b = GetDC(rulers[1]);
      BitBlt(b, strip + 2, p.y - 2, side, side, memory, 0, 0, SRCCOPY);
      ReleaseDC(rulers[1], b);
    }
    Clock::time_point t3 = Clock::now();
    best[0] = std::min(best[0], seconds(t0, t1));
    best[1] = std::min(best[1], seconds(t1, t2));
    best[2] = std::min(best[2], seconds(t2, t3));
    pump();
  }
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(indicator);
  ReleaseDC(rulers[0], screens[0]);
  ReleaseDC(rulers[1], screens[1]);
  std::printf("pointer moves over both rulers: %ld, two XNOR copies a ruler each\n", moves);
  std::printf("rulers %.4f s  plain copies (%ld), a context each %.4f s  ratio %.2f (aim at most 1.5)\n", best[0],
              2 * moves, best[2], best[0] / best[2]);
  std::printf("plain copies on held contexts %.4f s  ratio %.2f\n", best[1], best[0] / best[1]);
  DestroyWindow(frame);
  UIOdestroy(d);
  return 0;
}
