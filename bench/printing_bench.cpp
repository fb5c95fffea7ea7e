// Speed of the print path: 100 pages of text, boxes and a picture drawn on a 300 dpi "PDF File"
// printer context and written as a PDF, against cairo drawing the same pages into a PDF surface.
// Each side runs in processes of its own, alternating (the alternating-process method of
// peer_run.h): a process draws and writes its 100 pages once to warm up, then five times, and
// prints the processor time of the fastest of the five. Prints the median and spread of each
// side and of the ratio by round (print path / cairo; aim: at most 2).
#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "win32/gdi.h"
#include "win32/winspool.h"

#include "peer_run.h"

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

// One process of a side: its pages written once into `folder` to warm up (the fonts, libraries
// and modules it loads), then five times; prints the seconds of the fastest of the five.
int RunSide(const char* side, const std::string& folder) {
  const bool path = std::strcmp(side, "path") == 0;
  if (!path && std::strcmp(side, "cairo") != 0) {
    std::fprintf(stderr, "printing_bench: no side %s (path or cairo)\n", side);
    return 2;
  }
  const std::string file = folder + (path ? "/path.pdf" : "/cairo.pdf");
  double best = 1e300;
  for (int run = 0; run < 6; run++) {
    const double ms = path ? PrintPath(file) : Cairo(file);
    if (run > 0) best = std::min(best, ms);
  }
  // A side that wrote no file (or an empty one) failed, however fast it was.
  struct stat written {};
  if (stat(file.c_str(), &written) != 0 || written.st_size == 0) {
    std::fprintf(stderr, "printing_bench: %s wrote no %s\n", side, file.c_str());
    return 1;
  }
  std::printf("%.6f %lld bytes\n", best / 1e3, static_cast<long long>(written.st_size));
  return 0;
}

}  // namespace

// printing_bench [rounds]: both sides by the alternating-process method.
// printing_bench --run path|cairo <folder>: one process of a side, writing into the folder.
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    if (argc != 4) {
      std::fprintf(stderr, "usage: printing_bench --run path|cairo <folder>\n");
      return 2;
    }
    return RunSide(argv[2], argv[3]);
  }
  int rounds = 9;
  if (argc > 2 || (argc == 2 && (rounds = benchpeer::roundsOf(argv[1])) < 1)) {
    std::fprintf(stderr, "usage: printing_bench [rounds (at least 1, default 9)]\n");
    return 2;
  }
  char folder[] = "/tmp/vrprintbenchXXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("printing_bench: scratch folder");
    return 1;
  }
  const std::string self = benchpeer::selfPath();
  const benchpeer::Alternation a =
      benchpeer::alternate({{self, "--run", "path", folder}, {self, "--run", "cairo", folder}}, rounds);
  std::printf(
      "%d pages of text, boxes and a picture written as a PDF; processor time, the fastest of five runs a process "
      "after one to warm up, %d alternating rounds\n",
      kPages, rounds);
  benchpeer::printAlternation(a, {"print path", "cairo"});
  std::printf("aim: a ratio of at most 2\n");
  const std::string pathPdf = std::string(folder) + "/path.pdf", cairoPdf = std::string(folder) + "/cairo.pdf";
  unlink(pathPdf.c_str());
  unlink(cairoPdf.c_str());
  rmdir(folder);
  return a.times[0].runs == rounds && a.times[1].runs == rounds ? 0 : 1;
}
