// Speed and memory of the print path: pages of text, boxes and a picture drawn on a 300 dpi
// "PDF File" printer context and written as a PDF, against cairo drawing the same pages into a
// PDF surface, at 100, 1 000 and 10 000 pages. Each side runs in processes of its own,
// alternating (the alternating-process method of peer_run.h): a process draws and writes its
// pages once to warm up, then five times, and prints the processor time of the fastest of the
// five (above 100 pages: ten pages to warm up, then the pages once), and its peak resident
// memory. Prints the median and spread of each side and of the ratio by round (print path /
// cairo; aim: at most 1.3), and each side's peak memory (aim: the print path's within 10 %
// from 1 000 to 10 000 pages).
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


// The process's processor time in milliseconds: both sides run on this thread alone, and a
// machine shared with other work stretches their wall time unevenly.
double Now() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double PrintPath(const std::string& file, int pages) {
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
  for (int page = 0; page < pages; page++) {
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

double Cairo(const std::string& file, int pages) {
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
  for (int page = 0; page < pages; page++) {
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

// The process's peak resident memory in kilobytes.
long PeakKilobytes() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  std::fclose(status);
  return kb;
}

// One process of a side: its pages written once into `folder` to warm up (the fonts, libraries
// and modules it loads), then five times; prints the seconds of the fastest of the five. Its
// peak memory is added to the side's file of peaks in the folder.
int RunSide(const char* side, const std::string& folder, int pages) {
  const bool path = std::strcmp(side, "path") == 0;
  if (!path && std::strcmp(side, "cairo") != 0) {
    std::fprintf(stderr, "printing_bench: no side %s (path or cairo)\n", side);
    return 2;
  }
  const std::string file = folder + (path ? "/path.pdf" : "/cairo.pdf");
  double best = 1e300;
  const bool large = pages > 100;
  for (int run = 0; run < (large ? 2 : 6); run++) {
    const int n = large && run == 0 ? 10 : pages;
    const double ms = path ? PrintPath(file, n) : Cairo(file, n);
    if (run > 0) best = std::min(best, ms);
  }
  // A side that wrote no file (or an empty one) failed, however fast it was.
  struct stat written {};
  if (stat(file.c_str(), &written) != 0 || written.st_size == 0) {
    std::fprintf(stderr, "printing_bench: %s wrote no %s\n", side, file.c_str());
    return 1;
  }
  if (FILE* peaks = std::fopen((folder + "/" + side + ".peak").c_str(), "a")) {
    std::fprintf(peaks, "%ld\n", PeakKilobytes());
    std::fclose(peaks);
  }
  std::printf("%.6f %lld bytes\n", best / 1e3, static_cast<long long>(written.st_size));
  return 0;
}

// The highest peak a side's processes wrote, in megabytes; the file is removed.
double PeakMegabytes(const std::string& folder, const char* side) {
  const std::string name = folder + "/" + side + ".peak";
  long most = -1, kb;
  if (FILE* peaks = std::fopen(name.c_str(), "r")) {
    while (std::fscanf(peaks, "%ld", &kb) == 1) most = std::max(most, kb);
    std::fclose(peaks);
  }
  unlink(name.c_str());
  return most / 1024.0;
}

}  // namespace

// printing_bench [rounds [pages]]: both sides by the alternating-process method, at 100,
// 1 000 and 10 000 pages (9 rounds at 100, 3 above) or at the pages given.
// printing_bench --run path|cairo <folder> <pages>: one process of a side, writing into the folder.
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    if (argc != 5 || std::atoi(argv[4]) < 1) {
      std::fprintf(stderr, "usage: printing_bench --run path|cairo <folder> <pages>\n");
      return 2;
    }
    return RunSide(argv[2], argv[3], std::atoi(argv[4]));
  }
  int rounds = 0;
  std::vector<int> sizes{100, 1000, 10000};
  if (argc > 3 || (argc >= 2 && (rounds = benchpeer::roundsOf(argv[1])) < 1) ||
      (argc == 3 && (sizes = {std::atoi(argv[2])}, sizes[0] < 1))) {
    std::fprintf(stderr, "usage: printing_bench [rounds (at least 1) [pages]]\n");
    return 2;
  }
  char folder[] = "/tmp/vrprintbenchXXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("printing_bench: scratch folder");
    return 1;
  }
  const std::string self = benchpeer::selfPath();
  bool complete = true;
  std::printf("pages of text, boxes and a picture written as a PDF; processor time, the fastest of five runs a "
              "process after one to warm up (above 100 pages: one run after ten pages); peak resident memory\n");
  for (int pages : sizes) {
    const int n = rounds > 0 ? rounds : (pages > 100 ? 3 : 9);
    const std::string count = std::to_string(pages);
    const benchpeer::Alternation a = benchpeer::alternate(
        {{self, "--run", "path", folder, count}, {self, "--run", "cairo", folder, count}}, n);
    std::printf("%d pages, %d alternating rounds\n", pages, n);
    benchpeer::printAlternation(a, {"print path", "cairo"});
    const double path = PeakMegabytes(folder, "path"), cairo = PeakMegabytes(folder, "cairo");
    std::printf("  peak memory: print path %.1f MB, cairo %.1f MB\n", path, cairo);
    complete = complete && a.times[0].runs == n && a.times[1].runs == n;
  }
  std::printf("aim: a ratio of at most 1.3; the print path's peak memory within 10 %% from 1 000 to 10 000 pages\n");
  const std::string pathPdf = std::string(folder) + "/path.pdf", cairoPdf = std::string(folder) + "/cairo.pdf";
  unlink(pathPdf.c_str());
  unlink(cairoPdf.c_str());
  rmdir(folder);
  return complete ? 0 : 1;
}
