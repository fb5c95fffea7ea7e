// The print path: a finished document's pages become a PDF through cairo, written to the
// job's output name or a new file in the documents folder ("PDF File"), or sent to a CUPS
// printer as a job with its copies, medium, orientation and sides.
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "spooler.h"
#include "win32/errors.h"

namespace vrspool {
namespace {

std::string g_documents;   // the documents folder set by SetDocumentsFolder (empty: $HOME/Documents)
std::string g_lastOutput;  // the last file written

std::string DocumentsFolder() {
  if (!g_documents.empty()) return g_documents;
  const char* home = std::getenv("HOME");
  std::string folder = std::string(home != nullptr ? home : "/tmp") + "/Documents";
  mkdir(folder.c_str(), 0700);
  return folder;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A document name made a file name: no path separators or control characters, never empty,
// and a new file beside those already there.
std::string NewFileFor(const char* document) {
  std::string base;
  for (const char* c = document; c != nullptr && *c != 0; c++) {
    unsigned char ch = static_cast<unsigned char>(*c);
    base += (ch == '/' || ch == '\\' || ch == ':' || ch < 32) ? '_' : char(ch);
  }
  while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
  if (base.empty() || base == "." || base == "..") base = "Document";
  std::string folder = DocumentsFolder();
  std::string path = folder + "/" + base + ".pdf";
  for (int n = 2; Exists(path) && n < 10000; n++) path = folder + "/" + base + " (" + std::to_string(n) + ").pdf";
  return path;
}

// A Windows-style output name on this host: drive-less backslashes become slashes.
std::string HostPath(const std::string& output) {
  std::string path = output;
  for (char& c : path) c = c == '\\' ? '/' : c;
  return path;
}

cairo_status_t WriteTo(void* closure, const unsigned char* data, unsigned int length) {
  FILE* file = static_cast<FILE*>(closure);
  return fwrite(data, 1, length, file) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// The pages as a PDF of the paper's size, each picture at its place on the paper. False
// when the file cannot be written or the abort procedure stops the job.
int WritePdf(HDC dc, int pages, const std::string& path) {
  vrplat::gdi::PrinterGeometry g;
  int pdx = 0, pdy = 0;
  if (!vrplat::gdi::PrintedGeometry(dc, g, pdx, pdy) || pdx <= 0 || pdy <= 0) return SP_ERROR;
  std::string temporary = path + ".~vr";
  FILE* file = fopen(temporary.c_str(), "wb");
  if (file == nullptr) return SP_OUTOFDISK;
  double width = g.paperWidth * 72.0 / g.dpiX, height = g.paperHeight * 72.0 / g.dpiY;
  cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(WriteTo, file, width, height);
  cairo_t* cr = cairo_create(pdf);
  int result = 1;
  for (int i = 0; i < pages && result > 0; i++) {
    vrplat::gdi::PrintedPage page;
    if (!vrplat::gdi::GetPrintedPage(dc, i, page)) {
      result = SP_ERROR;
      break;
    }
    cairo_surface_t* image =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(page.pixels)),
                                            CAIRO_FORMAT_RGB24, page.width, page.height, page.width * 4);
    cairo_save(cr);
    cairo_translate(cr, g.offsetX * 72.0 / g.dpiX, g.offsetY * 72.0 / g.dpiY);
    cairo_scale(cr, 72.0 / pdx, 72.0 / pdy);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
    cairo_show_page(cr);
    if (!vrplat::gdi::PrintingMayGoOn(dc, 0)) result = SP_APPABORT;
  }
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  bool written = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pdf);
  written = (fclose(file) == 0) && written;
  if (result > 0 && !written) result = SP_OUTOFDISK;
  if (result > 0 && rename(temporary.c_str(), path.c_str()) != 0) result = SP_OUTOFDISK;
  if (result <= 0) unlink(temporary.c_str());
  return result;
}

// The CUPS job's options from the device mode the job's context was made with.
int SendToCups(HDC dc, const Printer& p, const char* document, const std::string& pdf) {
  DEVMODEA mode;
  DefaultMode(p, mode);
  // Not built: the job's own device mode reaches the print path through the geometry only;
  // copies and sides come from the printer's defaults.
  vrplat::gdi::PrinterGeometry g;
  int pdx, pdy;
  vrplat::gdi::PrintedGeometry(dc, g, pdx, pdy);
  cups_option_t* options = nullptr;
  int count = 0;
  count = cupsAddOption("copies", std::to_string(mode.dmCopies > 0 ? mode.dmCopies : 1).c_str(), count, &options);
  const SPOOLPOINT* size = p.SizeOf(WORD(mode.dmPaperSize));
  count = cupsAddOption("media", size && size->x == 2100 ? "iso_a4_210x297mm" : "na_letter_8.5x11in", count, &options);
  count = cupsAddOption("orientation-requested", g.paperWidth > g.paperHeight ? "4" : "3", count, &options);
  count = cupsAddOption("sides",
                        mode.dmDuplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
                        : mode.dmDuplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                                            : "one-sided",
                        count, &options);
  if (!vrplat::gdi::PrintingMayGoOn(dc, 0)) {
    cupsFreeOptions(count, options);
    return SP_APPABORT;
  }
  int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, p.name.c_str(), pdf.c_str(), document, count, options);
  cupsFreeOptions(count, options);
  return job > 0 ? 1 : SP_ERROR;
}

int PrintDocument(HDC dc, const char* document, int pages) {
  std::lock_guard<std::recursive_mutex> guard(SpoolLock());
  const Printer* p = FindPrinter(vrplat::gdi::PrintedDevice(dc));
  if (p == nullptr) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return SP_ERROR;
  }
  std::string output = vrplat::gdi::PrintedOutputName(dc);
  if (p->cups && output.empty()) {
    char name[] = "/tmp/vrprintXXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return SP_OUTOFDISK;
    close(fd);
    int result = WritePdf(dc, pages, name);
    if (result > 0) result = SendToCups(dc, *p, document, name);
    unlink(name);
    return result;
  }
  if (!p->pdf && !p->cups) return 1;  // a printer that drops what it is sent
  std::string path = output.empty() ? NewFileFor(document) : HostPath(output);
  int result = WritePdf(dc, pages, path);
  if (result > 0) g_lastOutput = path;
  return result;
}

struct Registration {
  Registration() {
    vrplat::gdi::SetPrintPath(PrintDocument);
    vrplat::gdi::SetPrinterGeometryHook(GeometryOf);
  }
  ~Registration() {
    vrplat::gdi::SetPrintPath(nullptr);
    vrplat::gdi::SetPrinterGeometryHook(nullptr);
  }
} g_registration;

}  // namespace

// Not built: the printer's own properties dialog; the merged device mode is taken as it is.
bool PropertiesDialog(HWND, const Printer&, DEVMODEA&) { return true; }

}  // namespace vrspool

namespace vrplat::spool {

void SetDocumentsFolder(const char* folder) {
  std::lock_guard<std::recursive_mutex> guard(vrspool::SpoolLock());
  vrspool::g_documents = folder != nullptr ? folder : "";
}

const char* LastOutputFile() { return vrspool::g_lastOutput.c_str(); }

}  // namespace vrplat::spool
