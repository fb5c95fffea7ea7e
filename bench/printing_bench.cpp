// Speed of the print path: 100 pages of text, boxes and a picture drawn on a 300 dpi "PDF File"
// printer context and written as a PDF, against cairo drawing the same pages into a PDF surface
// in the same run. Prints the milliseconds of each and their ratio (aim: at most 2).
#include <cairo-pdf.h>
#include <cairo.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "win32/gdi.h"
#include "win32/winspool.h"

namespace {

constexpr int kPages = 100;

// The process's processor time in milliseconds: both sides run on this thread alone, and a
// machine shared with other work stretches their wall time unevenly.
double Now() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double PrintPath(const std::string& file) {
  vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
  vrplat::spool::TestPrinter t;
  t.name = "PDF File";
  t.driver = "VRPDF";
  t.dpi = 300;
  t.quality = 300;
  vrplat::spool::AddTestPrinter(t);
  double start = Now();
  HDC dc = CreateDCA("VRPDF", "PDF File", nullptr, nullptr);
  HBITMAP picture = CreateCompatibleBitmap(dc, 200, 150);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, picture);
  RECT all{0, 0, 200, 150};
  FillRect(memory, &all, HBRUSH(GetStockObject(GRAY_BRUSH)));
  DOCINFOA info{sizeof(DOCINFOA), "bench", file.c_str(), nullptr, 0};
  StartDocA(dc, &info);
  HFONT font = CreateFontA(-42, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  for (int page = 0; page < kPages; page++) {
    StartPage(dc);
    for (int line = 0; line < 40; line++) {
      TextOutA(dc, 100, 100 + line * 60, "The table of records shows a form with fields and reports", 57);
    }
    for (int box = 0; box < 20; box++) Rectangle(dc, 1500 + box * 10, 100 + box * 100, 2300, 180 + box * 100);
    BitBlt(dc, 1500, 2400, 200, 150, memory, 0, 0, SRCCOPY);
    EndPage(dc);
  }
  EndDoc(dc);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(picture);
  DeleteDC(dc);
  double took = Now() - start;
  vrplat::spool::RemoveTestPrinters();  // the profile's printer lines as they were
  return took;
}

double Cairo(const std::string& file) {
  double start = Now();
  cairo_surface_t* pdf = cairo_pdf_surface_create(file.c_str(), 612, 792);
  cairo_t* cr = cairo_create(pdf);
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 150);
  cairo_t* pc = cairo_create(picture);
  cairo_set_source_rgb(pc, 0.5, 0.5, 0.5);
  cairo_paint(pc);
  cairo_destroy(pc);
  cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 10);
  for (int page = 0; page < kPages; page++) {
    cairo_save(cr);
    cairo_scale(cr, 72.0 / 300, 72.0 / 300);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_font_size(cr, 42);
    for (int line = 0; line < 40; line++) {
      cairo_move_to(cr, 100, 140 + line * 60);
      cairo_show_text(cr, "The table of records shows a form with fields and reports");
    }
    cairo_set_line_width(cr, 1);
    for (int box = 0; box < 20; box++) {
      cairo_rectangle(cr, 1500 + box * 10, 100 + box * 100, 800 - box * 10, 80);
      cairo_stroke(cr);
    }
    cairo_set_source_surface(cr, picture, 1500, 2400);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  cairo_surface_destroy(picture);
  cairo_destroy(cr);
  cairo_surface_destroy(pdf);
  return Now() - start;
}

}  // namespace

int main() {
  std::string a = "/tmp/vrprintbench-" + std::to_string(getpid()) + "-a.pdf";
  std::string b = "/tmp/vrprintbench-" + std::to_string(getpid()) + "-b.pdf";
  // One run of each first, so that both find the fonts, libraries and modules they load
  // already there; then the fastest of five rounds of each, taken in turn.
  PrintPath(a);
  Cairo(b);
  double path = 1e300, cairo = 1e300;
  for (int round = 0; round < 5; round++) {
    path = std::min(path, PrintPath(a));
    cairo = std::min(cairo, Cairo(b));
  }
  std::printf(
      "print path: %d pages in %.1f ms\ncairo:      %d pages in %.1f ms\n(processor time, the fastest of 5 "
      "rounds)\nratio: %.2f (aim: at most 2)\n",
      kPages, path, kPages, cairo, path / cairo);
  unlink(a.c_str());
  unlink(b.c_str());
  return 0;
}
