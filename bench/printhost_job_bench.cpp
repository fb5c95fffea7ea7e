// Speed of the print server's job run: a 100-page queue-code job of text, boxes and a bitmap
// read, laid out and printed on a 300 dpi "PDF File" printer, and the same job published as PDF
// through the PDF engine, each against cairo drawing the same pages into a PDF surface; and
// the job asking for PostScript on a 300 dpi PostScript printer, against cairo drawing the
// same pages into a PostScript surface (cairo's lines have their glyphs where the job places
// them, at its pitch). Each side runs in processes of its own, alternating (peer_run.h):
// a process runs once to warm up, then five times, and prints the processor time of the
// fastest of the five. Prints the median and spread of each side and of the ratio by round
// (job run / cairo; aim: at most 2).
#include <cairo-pdf.h>
#include <cairo-ps.h>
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

#include "peer_run.h"
#include "qcwriter.h"
#include "printhost/server.h"
#include "win32/winspool.h"

namespace {

const char kLine[] = "The table of records shows a form with fields and reports";

double Now() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The job: per page one object of 40 lines of text, 20 boxes and a 200 x 150 grey picture;
// published as PDF to `pdf` when one is given, or asking for PostScript.
void WriteJob(const std::string& path, int pages, const std::string& pdf = std::string(), bool postScript = false) {
  qcwriter::Writer w;
  if (!pdf.empty()) qcwriter::PdfSettings(w, pdf, "bench");
  if (postScript) w.Record(0xAE, qcwriter::Bytes().zeros(264).u32(1).to(2579));
  w.Setup("bench");
  w.Record(144, qcwriter::FontDefinition(1, 168, "Arial"));
  qcwriter::Bytes picture;
  picture.u8(0).u8(0).f32(4).u32(200).u32(150).u8(8).u8(0).u8(0).u8(0).u16(0).u32(200 * 150 * 3);
  picture.b.resize(picture.b.size() + 200 * 150 * 3, 128);
  for (int page = 0; page < pages; ++page) {
    std::vector<std::pair<uint8_t, qcwriter::Bytes>> body{{14, qcwriter::Colour(3, 0, 0, 0)},
                                                          {56, qcwriter::SelectFont(1, 168, 168)}};
    for (int line = 0; line < 40; ++line) body.push_back({57, qcwriter::TextRun(400, 400 + line * 240, kLine, 80)});
    body.push_back({14, qcwriter::Colour(0, 0, 0, 0)});
    for (int box = 0; box < 20; ++box) {
      int l = 6000 + box * 40, t = 400 + box * 400, r = 9200, b = t + 320;
      body.push_back({24, qcwriter::Bytes().u32(uint32_t(l)).u32(uint32_t(t)).u32(uint32_t(r)).u32(uint32_t(t + 3)).u8(1)});
      body.push_back({24, qcwriter::Bytes().u32(uint32_t(l)).u32(uint32_t(b - 3)).u32(uint32_t(r)).u32(uint32_t(b)).u8(1)});
      body.push_back({24, qcwriter::Bytes().u32(uint32_t(l)).u32(uint32_t(t)).u32(uint32_t(l + 3)).u32(uint32_t(b)).u8(0)});
      body.push_back({24, qcwriter::Bytes().u32(uint32_t(r - 3)).u32(uint32_t(t)).u32(uint32_t(r)).u32(uint32_t(b)).u8(0)});
    }
    body.push_back({23, qcwriter::Point(6000, 9600)});
    body.push_back({52, picture});
    w.Object(0, 0, body, 2550, 3300);
    w.Record(71);
  }
  w.Record(69);
  w.Save(path);
}

double JobRun(const std::string& job, const std::string& pdf, const char* printer) {
  double start = Now();
  printhost::CQueueCodeProcessor processor("/nonexistent-spool");
  processor.outputName = pdf;
  processor.defaultPrinter = printer;
  printhost::JobRecord record{};
  std::snprintf(record.path, sizeof(record.path), "%s", job.c_str());
  record.copies = 1;
  processor.Run(record);
  double took = Now() - start;
  if (!processor.errors.empty()) std::fprintf(stderr, "printhost_job_bench: %s\n", processor.errors[0].c_str());
  return took;
}

double Cairo(const std::string& file, int pages, bool postScript) {
  double start = Now();
  cairo_surface_t* pdf =
      postScript ? cairo_ps_surface_create(file.c_str(), 612, 792) : cairo_pdf_surface_create(file.c_str(), 612, 792);
  cairo_t* cr = cairo_create(pdf);
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 150);
  cairo_t* pc = cairo_create(picture);
  cairo_set_source_rgb(pc, 0.5, 0.5, 0.5);
  cairo_paint(pc);
  cairo_destroy(pc);
  cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  for (int page = 0; page < pages; page++) {
    cairo_save(cr);
    cairo_scale(cr, 72.0 / 300, 72.0 / 300);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_font_size(cr, 42);
    // The job sets its lines at a pitch of its own (80 spool units a character, 20 pixels
    // here), not the face's advances: the same glyphs at the same places.
    for (int line = 0; line < 40; line++) {
      cairo_glyph_t* glyphs = nullptr;
      cairo_text_cluster_t* clusters = nullptr;
      int glyphCount = 0, clusterCount = 0;
      cairo_text_cluster_flags_t flags;
      cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), 100, 100 + line * 60, kLine, -1, &glyphs, &glyphCount,
                                       &clusters, &clusterCount, &flags);
      for (int g = 0; g < glyphCount; g++) glyphs[g].x = 100 + g * 20;
      cairo_show_text_glyphs(cr, kLine, -1, glyphs, glyphCount, clusters, clusterCount, flags);
      cairo_glyph_free(glyphs);
      cairo_text_cluster_free(clusters);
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

int RunSide(const char* side, const std::string& folder, int pages) {
  const bool published = std::strcmp(side, "pdf") == 0, ps = std::strcmp(side, "ps") == 0;
  const bool cairoPs = std::strcmp(side, "cairops") == 0;
  const bool job = published || ps || std::strcmp(side, "job") == 0;
  if (!job && !cairoPs && std::strcmp(side, "cairo") != 0) return 2;
  const std::string jobFile = folder + (published ? "/published.qc" : ps ? "/ps.qc" : "/bench.qc");
  const char* printer = ps ? "Laser PS" : "PDF File";
  const std::string pdf = folder + (published ? "/published.pdf"
                                    : ps      ? "/job.ps"
                                    : job     ? "/job.pdf"
                                    : cairoPs ? "/cairo.ps"
                                              : "/cairo.pdf");
  if (published) {
    WriteJob(jobFile, pages, pdf);
  } else if (job) {
    vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
    vrplat::spool::TestPrinter t;
    t.name = printer;
    t.driver = ps ? "VRPS" : "VRPDF";
    t.dpi = 300;
    t.quality = 300;
    t.postScript = ps;
    t.isDefault = true;
    vrplat::spool::AddTestPrinter(t);
    WriteJob(jobFile, pages, std::string(), ps);  // before the clock
  }
  double best = 1e300;
  for (int run = 0; run < 6; run++) {
    const double ms = job ? JobRun(jobFile, pdf, printer) : Cairo(pdf, pages, cairoPs);
    if (run > 0) best = std::min(best, ms);
  }
  struct stat written {};
  if (stat(pdf.c_str(), &written) != 0 || written.st_size == 0) {
    std::fprintf(stderr, "printhost_job_bench: %s wrote no %s\n", side, pdf.c_str());
    return 1;
  }
  if (job) vrplat::spool::RemoveTestPrinters();
  std::printf("%.6f\n", best / 1e3);
  return 0;
}

}  // namespace

// printhost_job_bench [rounds [pages]]: the printed job and cairo alternating, then the
// published job and cairo, then the PostScript job and cairo's PostScript (9 rounds of 100
// pages each).
// printhost_job_bench --run job|pdf|ps|cairo|cairops <folder> <pages>: one process of a side.
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    if (argc != 5 || std::atoi(argv[4]) < 1) return 2;
    return RunSide(argv[2], argv[3], std::atoi(argv[4]));
  }
  int rounds = 9, pages = 100;
  if (argc > 3 || (argc >= 2 && (rounds = benchpeer::roundsOf(argv[1])) < 1) ||
      (argc == 3 && (pages = std::atoi(argv[2])) < 1)) {
    std::fprintf(stderr, "usage: printhost_job_bench [rounds [pages]]\n");
    return 2;
  }
  char folder[] = "/tmp/vrphjobbenchXXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string self = benchpeer::selfPath(), count = std::to_string(pages);
  const benchpeer::Alternation a =
      benchpeer::alternate({{self, "--run", "job", folder, count}, {self, "--run", "cairo", folder, count}}, rounds);
  std::printf("%d pages of text, boxes and a bitmap as a queue-code job on the PDF File printer / cairo, %d rounds\n",
              pages, rounds);
  benchpeer::printAlternation(a, {"job run", "cairo"});
  const benchpeer::Alternation p =
      benchpeer::alternate({{self, "--run", "pdf", folder, count}, {self, "--run", "cairo", folder, count}}, rounds);
  std::printf("the same job published as PDF through the PDF engine / cairo, %d rounds\n", rounds);
  benchpeer::printAlternation(p, {"published", "cairo"});
  const benchpeer::Alternation s =
      benchpeer::alternate({{self, "--run", "ps", folder, count}, {self, "--run", "cairops", folder, count}}, rounds);
  std::printf("the job asking for PostScript on a PostScript printer / cairo's PostScript surface, %d rounds\n", rounds);
  benchpeer::printAlternation(s, {"PostScript", "cairo ps"});
  std::printf("aim: ratios of at most 2\n");
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());
  bool all = true;
  for (const benchpeer::Alternation* x : {&a, &p, &s}) all = all && x->times[0].runs == rounds && x->times[1].runs == rounds;
  return all ? 0 : 1;
}
