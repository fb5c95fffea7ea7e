// The simple objects' drawing speed: a form page holding 1 000 boxes, 1 000 ellipses, 1 000
// lines and 120 one-line texts over them painted through the form's window (each object's draw
// operation), beside the same page and shapes drawn straight with the platform's calls (a page
// fill, Rectangle, Ellipse, a polyline and a clipped text run, pens, brushes and the font made
// once). Both ways must ink about the same pixels: the inked pixels of a corner are counted after
// each (in this process, not timed).
//
// A third way is cairo drawing the same page, shapes and texts (the fill, the boxes and ellipses
// filled and framed, the lines, each text clipped to its box) without antialiasing on an image
// surface of the window's size: the whole repaint's peer (aim: the objects within 1.2 times it).
//
// The times come from the alternating-process method (peer_run.h): each way runs in processes
// of its own, in turn, `rounds` times; a process makes the page, paints it once, then times five
// batches of `paints` paints and prints the fastest batch's seconds. The ratio (aim: within 1.5)
// is the objects' time over the calls' in the same round.
//
//   formshapes_bench [paints [rounds]]
//   formshapes_bench --run objects|calls|cairo <paints>      one process of a way
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/shapes.h"
#include "peer_run.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace {
using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kEach = 1000, kColumns = 40, kBatches = 5, kTexts = 120, kTextColumns = 8;
LongRect cell(int i, int kind) {
  const std::int32_t x = 180 * (i % kColumns) + 60 * kind, y = 180 * (i / kColumns) + 60 * kind;
  return LongRect{x, y, x + 150, y + 150};
}

LongRect textCell(int i) {
  const std::int32_t x = 900 * (i % kTextColumns), y = 300 * (i / kTextColumns);
  return LongRect{x, y, x + 880, y + 280};
}

// A whole number in [least, most] from an argument, or false with a message.
bool Whole(const char* text, long least, long most, const char* what, long* out) {
  return benchpeer::wholeArgument("formshapes_bench", text, least, most, what, out);
}

// The page of shapes in the form's window, the pixel rectangles the objects cover, and the
// platform's pens and brushes for drawing them.
struct Page {
  UIManager* d = nullptr;
  HWND frame = nullptr, window = nullptr;
  std::vector<RECT> px[3];
  std::vector<std::string> texts;
  std::vector<RECT> textPx;
  RECT client{};
  HBRUSH white = nullptr, fill = nullptr;
  HPEN pen = nullptr;
  HFONT font = nullptr;

  bool make() {
    APinit(nullptr);
    DriftalEntry(nullptr, 0, 0, 0);
    fonInitFonts(nullptr);
    FmtInit(nullptr);
    RegisterFormObjects(nullptr);
    d = CreateDesignManager(nullptr, nullptr, 0, 1, 1, nullptr, nullptr);
    frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    window = d ? CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr) : nullptr;
    UIObject* page = d ? FormPageNth(d, 1) : nullptr;
    if (!window || !page) {
      std::fprintf(stderr, "the form's window could not be made\n");
      return false;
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
    // Texts over the shapes, each a Text object of one line.
    for (int i = 0; i < kTexts; ++i) {
      UIObject* o = CreateObjectOfClass(0, FindUIClassInfo("Text"));
      if (!o) {
        std::fprintf(stderr, "no Text object\n");
        return false;
      }
      o->objectFlags |= kUIOVisible;
      UICinsertChild(page, o, 1, nullptr, 0);
      LongRect r = textCell(i);
      UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, o, &r);
      texts.push_back("Item " + std::to_string(i));
      const char* put = texts.back().c_str();
      UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, 188, &put);  // the text
    }
    for (int i = 0; i < kTexts; ++i) {
      LongRect r = textCell(i);
      LongPoint p[2] = {{r.left, r.top}, {r.right, r.bottom}};
      UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
      textPx.push_back(RECT{p[0].x, p[0].y, p[1].x, p[1].y});
    }
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < kEach; ++i) {
        LongRect r = cell(i, k);
        LongPoint p[2] = {{r.left, r.top}, {r.right, r.bottom}};
        UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
        px[k].push_back(RECT{p[0].x, p[0].y, p[1].x, p[1].y});
      }
    GetClientRect(window, &client);
    white = CreateSolidBrush(RGB(255, 255, 255));
    fill = CreateSolidBrush(RGB(200, 220, 255));
    pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    return true;
  }

  ~Page() {
    if (white) DeleteObject(white);
    if (fill) DeleteObject(fill);
    if (pen) DeleteObject(pen);
    if (font) DeleteObject(font);
    if (window) DestroyWindow(window);
    if (frame) DestroyWindow(frame);
    ClearErrorStack(AppGetInfo());
    DriftalEntry(nullptr, 3, 0, 0);
  }

  // Through the form's window: each object's draw operation.
  void paintObjects() {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  }

  // The same page, shapes and texts with the platform's calls.
  void paintCalls() {
    HDC dc = GetDC(window);
    FillRect(dc, &client, white);
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, fill);
    for (const RECT& r : px[0]) Rectangle(dc, r.left, r.top, r.right, r.bottom);
    for (const RECT& r : px[1]) Ellipse(dc, r.left, r.top, r.right, r.bottom);
    for (const RECT& r : px[2]) {
      const POINT line[2] = {{r.left, r.top}, {r.right - 1, r.bottom - 1}};
      Polyline(dc, line, 2);
    }
    HGDIOBJ oldFont = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < texts.size(); ++i)
      ExtTextOutA(dc, textPx[i].left, textPx[i].top, ETO_CLIPPED, &textPx[i], texts[i].c_str(), UINT(texts[i].size()),
                  nullptr);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    ReleaseDC(window, dc);
  }

  // The same page, shapes and texts drawn by cairo on an image surface of the window's size.
  struct Cairo {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    ~Cairo() {
      if (cr) cairo_destroy(cr);
      if (surface) cairo_surface_destroy(surface);
    }
  } cairo;
  void paintCairo() {
    if (!cairo.cr) {
      cairo.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, client.right, client.bottom);
      cairo.cr = cairo_create(cairo.surface);
      cairo_set_antialias(cairo.cr, CAIRO_ANTIALIAS_NONE);
      cairo_set_line_width(cairo.cr, 1);
      cairo_font_options_t* options = cairo_font_options_create();
      cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
      cairo_set_font_options(cairo.cr, options);
      cairo_font_options_destroy(options);
      cairo_select_font_face(cairo.cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cairo.cr, 13);
    }
    cairo_t* cr = cairo.cr;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (int k = 0; k < 2; ++k)
      for (const RECT& r : px[k]) {
        const double w = r.right - r.left, h = r.bottom - r.top;
        if (k == 0) {
          cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, w - 1, h - 1);
        } else {
          cairo_save(cr);
          cairo_translate(cr, r.left + w / 2, r.top + h / 2);
          cairo_scale(cr, (w - 1) / 2, (h - 1) / 2);
          cairo_arc(cr, 0, 0, 1, 0, 6.283185307179586);
          cairo_restore(cr);
        }
        cairo_set_source_rgb(cr, 200 / 255.0, 220 / 255.0, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_stroke(cr);
      }
    for (const RECT& r : px[2]) {
      cairo_move_to(cr, r.left + 0.5, r.top + 0.5);
      cairo_line_to(cr, r.right - 0.5, r.bottom - 0.5);
      cairo_stroke(cr);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
      const RECT& r = textPx[i];
      cairo_save(cr);
      cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
      cairo_clip(cr);
      cairo_move_to(cr, r.left, r.top + 12);
      cairo_show_text(cr, texts[i].c_str());
      cairo_restore(cr);
    }
    cairo_surface_flush(cairo.surface);
  }

  // The pixels the shapes inked in a corner.
  int inked(int fromY = 0, int toY = 200) {
    HDC dc = GetDC(window);
    int n = 0;
    for (int y = fromY; y < toY; ++y)
      for (int x = 0; x < 200; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) ++n;
    ReleaseDC(window, dc);
    return n;
  }
};

// One process of a way: the page made and painted once, then five batches of paints; prints
// the fastest batch's seconds.
int RunWay(int way, long paints) {
  Page page;
  if (!page.make()) return 1;
  auto paint = [&] { way == 0 ? page.paintObjects() : way == 1 ? page.paintCalls() : page.paintCairo(); };
  paint();
  double best = 1e9;
  for (int b = 0; b < kBatches; ++b) {
    const auto t0 = Clock::now();
    for (long i = 0; i < paints; ++i) paint();
    best = std::min(best, seconds(t0, Clock::now()));
  }
  std::printf("%.9f\n", best);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    long paints = 0;
    const int way = argc < 3                              ? -1
                    : std::strcmp(argv[2], "objects") == 0 ? 0
                    : std::strcmp(argv[2], "calls") == 0   ? 1
                    : std::strcmp(argv[2], "cairo") == 0   ? 2
                                                           : -1;
    if (argc == 4 && way >= 0 && Whole(argv[3], 1, 100000, "paints", &paints)) return RunWay(way, paints);
    std::fprintf(stderr, "usage: formshapes_bench --run objects|calls|cairo <paints>\n");
    return 2;
  }
  long paints = 20, rounds = 11;
  if (argc > 3 || (argc > 1 && !Whole(argv[1], 1, 100000, "paints", &paints)) ||
      (argc > 2 && !Whole(argv[2], 1, 1000, "rounds", &rounds))) {
    std::fprintf(stderr, "usage: formshapes_bench [paints [rounds]]\n");
    return 2;
  }
  int byObjects = 0, byCalls = 0, textsByObjects = 0, textsByCalls = 0;
  {
    Page page;
    if (!page.make()) return 1;
    page.paintObjects();
    byObjects = page.inked();
    textsByObjects = page.inked(320, 480);
    page.paintCalls();
    byCalls = page.inked();
    textsByCalls = page.inked(320, 480);
  }
  std::printf("page of %d boxes, %d ellipses, %d lines and %d texts; pixels inked in a corner: %d by the objects, %d by "
              "the calls; in a part with texts alone: %d and %d\n",
              kEach, kEach, kEach, kTexts, byObjects, byCalls, textsByObjects, textsByCalls);
  const std::string self = benchpeer::selfPath(), count = std::to_string(paints);
  const benchpeer::Alternation a =
      benchpeer::alternate({{self, "--run", "objects", count}, {self, "--run", "calls", count},
                            {self, "--run", "cairo", count}},
                           int(rounds));
  if (a.times[0].runs == 0 || a.times[1].runs == 0 || a.times[2].runs == 0) {
    std::fprintf(stderr, "formshapes_bench: a way did not run\n");
    return 1;
  }
  std::printf("fastest of %d batches of %ld paints a process, %ld alternating rounds\n", kBatches, paints, rounds);
  benchpeer::printAlternation(a, {"draw operations", "platform calls", "cairo"});
  std::printf("a paint: draw operations %.3f ms, platform calls %.3f ms; ratio %.2f (%.2f to %.2f; aim: within 1.5, %s)\n",
              a.times[0].median / double(paints) * 1e3, a.times[1].median / double(paints) * 1e3, a.ratios[1].median,
              a.ratios[1].low, a.ratios[1].high, a.ratios[1].median <= 1.5 ? "met" : "not met");
  std::printf("against cairo %.3f ms: ratio %.2f (%.2f to %.2f; aim: within 1.2, %s)\n",
              a.times[2].median / double(paints) * 1e3, a.ratios[2].median, a.ratios[2].low, a.ratios[2].high,
              a.ratios[2].median <= 1.2 ? "met" : "not met");
  return 0;
}
