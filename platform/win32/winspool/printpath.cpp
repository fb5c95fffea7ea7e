// The print path: a document's pages, each as it ends (its drawings as paths and pictures,
// over a picture of the page where one was needed, with its texts set as text), become a PDF
// through cairo, written to the job's output name or a new file in the documents folder
// ("PDF File"), or sent at the end to a CUPS printer as a job with its copies, medium,
// orientation and sides. A PostScript printer's pages, kept as PostScript, are written as a
// PostScript document instead.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>
#include "vrplat/hostpath.h"
#include "vrplat/printout.h"
#include "vrplat/profilehook.h"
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
std::string NewFileFor(const char* document, const char* extension = ".pdf") {
  std::string base;
  for (const char* c = document; c != nullptr && *c != 0; c++) {
    unsigned char ch = static_cast<unsigned char>(*c);
    base += (ch == '/' || ch == '\\' || ch == ':' || ch < 32) ? '_' : char(ch);
  }
  while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
  if (base.empty() || base == "." || base == "..") base = "Document";
  std::string folder = DocumentsFolder();
  std::string path = folder + "/" + base + extension;
  for (int n = 2; Exists(path) && n < 10000; n++) path = folder + "/" + base + " (" + std::to_string(n) + ")" + extension;
  return path;
}

// The host file of a job's output name, a DOS path as the system names files; false when it
// does not map to one.
bool HostPath(const std::string& output, std::string& path) { return vrplat::HostPathOf(output.c_str(), path); }

// The output module beside this library, loaded once by its full path.
void* OutputModule() {
  static void* module = [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OutputModule), &info) == 0 || info.dli_fname == nullptr) return (void*)nullptr;
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/libvrprintout.so";
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }();
  return module;
}

struct PageSource {
  explicit PageSource(HDC printer) : dc(printer) {}
  HDC dc;
  std::vector<VrPrintOutText> texts;  // the last page's, asked for by the output module
  std::vector<VrPrintOutGlyph> glyphs;
  std::vector<VrPrintOutDrawing> drawings;
};

bool PageOf(void* context, int index, const uint32_t** pixels, int* width, int* height) {
  vrplat::gdi::PrintedPage page;
  const std::vector<vrplat::gdi::PrintedDrawing>* drawn = nullptr;
  if (!vrplat::gdi::GetPrintedDrawings(static_cast<PageSource*>(context)->dc, index, page, drawn)) return false;
  *pixels = page.pixels;
  *width = page.width;
  *height = page.height;
  return true;
}

bool DrawingsOf(void* context, int index, const VrPrintOutDrawing** drawings, int* count) {
  auto* source = static_cast<PageSource*>(context);
  vrplat::gdi::PrintedPage page;
  const std::vector<vrplat::gdi::PrintedDrawing>* drawn = nullptr;
  if (!vrplat::gdi::GetPrintedDrawings(source->dc, index, page, drawn)) return false;
  static_assert(sizeof(RECT) == 4 * sizeof(int) && sizeof(POINT) == 2 * sizeof(int), "rectangles and points are ints");
  source->drawings.clear();
  for (const auto& d : *drawn) {
    source->drawings.push_back({d.picture ? 1 : 0,
                                d.colour,
                                int(d.rects.size()),
                                reinterpret_cast<const int*>(d.rects.data()),
                                {int(d.box.left), int(d.box.top), int(d.box.right), int(d.box.bottom)},
                                d.Pixels(),
                                d.width > 0 ? d.width : int(d.box.right - d.box.left),
                                d.height > 0 ? d.height : int(d.box.bottom - d.box.top),
                                int(d.line.size()),
                                reinterpret_cast<const int*>(d.line.data()),
                                d.penWidth,
                                d.squareEnds ? 1 : 0,
                                int(d.counts.size()),
                                d.counts.data(),
                                d.fillMode == ALTERNATE ? 1 : 0});
    if (!d.polygon.empty()) {
      source->drawings.back().points = int(d.polygon.size());
      source->drawings.back().line = reinterpret_cast<const int*>(d.polygon.data());
    }
  }
  *drawings = source->drawings.data();
  *count = int(source->drawings.size());
  return true;
}

bool TextsOf(void* context, int index, const VrPrintOutText** texts, int* count) {
  auto* source = static_cast<PageSource*>(context);
  const std::vector<vrplat::gdi::PrintedText>* runs = nullptr;
  if (!vrplat::gdi::GetPrintedTexts(source->dc, index, runs)) return false;
  size_t total = 0;
  for (const auto& run : *runs) total += run.glyphs.size();
  source->glyphs.clear();
  source->glyphs.reserve(total);
  source->texts.clear();
  for (const auto& run : *runs) {
    VrPrintOutText text{run.facePath.c_str(),
                        run.faceIndex,
                        run.ppemX,
                        run.ppemY,
                        run.embolden,
                        run.oblique,
                        run.colour,
                        {int(run.clip.left), int(run.clip.top), int(run.clip.right), int(run.clip.bottom)},
                        int(run.glyphs.size()),
                        source->glyphs.data() + source->glyphs.size(),
                        run.after,
                        run.escapement};
    for (const auto& g : run.glyphs) source->glyphs.push_back({g.index, uint32_t(g.unicode), g.x, g.y});
    source->texts.push_back(text);
  }
  *texts = source->texts.data();
  *count = int(source->texts.size());
  return true;
}

bool GoOn(void* context) { return vrplat::gdi::PrintingMayGoOn(static_cast<PageSource*>(context)->dc, 0); }

// A document being printed: where its PDF goes (none for a printer that drops what it is
// sent), the file it is written to meanwhile, beside it, and renamed over it when complete.
struct Stream {
  explicit Stream(HDC printer) : source(printer) {}
  PageSource source;
  const Printer* printer = nullptr;
  std::string document, path, temporary;
  bool toCups = false;  // the file is a scratch file, sent to the printer at the end
  void* writer = nullptr;
  FILE* postScript = nullptr;  // a PostScript printer's document being written
  OpenDocument open;  // what the printer's job list shows of it
};
// The documents begun and not yet ended or aborted, in the order begun.
std::vector<Stream*> g_open;

// Drops a stream's output: the writer ended, its files removed.
void Discard(Stream* s) {
  g_open.erase(std::remove(g_open.begin(), g_open.end(), s), g_open.end());
  if (s->writer != nullptr) PrintOutPdfEnd()(s->writer);
  if (s->postScript != nullptr) fclose(s->postScript);
  if (!s->temporary.empty()) unlink(s->temporary.c_str());
  if (s->toCups) unlink(s->path.c_str());
  delete s;
}

// The file the stream is written to meanwhile, beside its place. A job's copy for CUPS, in a
// folder that others may write to, is made here, new and for its user alone, before its writer
// opens it (the writer's truncation keeps that): a name that is there already, or a link put in
// its way, is not written through.
bool MakeTemporary(Stream& s) {
  s.temporary = s.path + ".~vr";
  if (!s.toCups) return true;
  const int fd = open(s.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    s.temporary.clear();  // another's: neither written nor removed
    return false;
  }
  close(fd);
  return true;
}

// A PDF of the paper's size begun for the stream, each page's picture to be put at its place
// on the paper.
bool BeginPdf(HDC dc, Stream& s) {
  vrplat::gdi::PrinterGeometry g;
  int pdx = 0, pdy = 0;
  if (!vrplat::gdi::PrintedGeometry(dc, g, pdx, pdy) || pdx <= 0 || pdy <= 0) return false;
  VrPrintOutPdfBeginProc begin = PrintOutPdfBegin();
  if (begin == nullptr || PrintOutPdfPage() == nullptr || PrintOutPdfEnd() == nullptr || !MakeTemporary(s))
    return false;
  VrPrintOutJob job{s.temporary.c_str(),
                    g.paperWidth * 72.0 / g.dpiX,
                    g.paperHeight * 72.0 / g.dpiY,
                    g.offsetX * 72.0 / g.dpiX,
                    g.offsetY * 72.0 / g.dpiY,
                    72.0 / pdx,
                    72.0 / pdy,
                    &s.source,
                    PageOf,
                    TextsOf,
                    DrawingsOf};
  s.writer = begin(&job);
  if (s.writer == nullptr) s.temporary.clear();
  return s.writer != nullptr;
}

// A PostScript document begun for the stream: its head written to the file beside its place.
bool BeginPostScript(HDC dc, Stream& s) {
  vrplat::gdi::PrinterGeometry g;
  int pdx = 0, pdy = 0;
  if (!vrplat::gdi::PrintedGeometry(dc, g, pdx, pdy) || !MakeTemporary(s)) return false;
  s.postScript = fopen(s.temporary.c_str(), "wb");
  if (s.postScript == nullptr) {
    s.temporary.clear();
    return false;
  }
  std::string head = vrplat::gdi::PostScriptDocumentHead(s.document.c_str(), g);
  return fwrite(head.data(), 1, head.size(), s.postScript) == head.size();
}

// The CUPS job's options from the device mode the job's context was made with (the printer's
// defaults for the fields it does not give).
int SendToCups(HDC dc, const Printer& p, const char* document, const std::string& pdf) {
  DEVMODEA mode;
  DefaultMode(p, mode);
  DEVMODEA own;
  if (vrplat::gdi::PrintedDeviceMode(dc, own)) {
    if ((own.dmFields & DM_COPIES) && own.dmCopies > 0) mode.dmCopies = own.dmCopies;
    if ((own.dmFields & DM_DUPLEX) && own.dmDuplex > 0) mode.dmDuplex = own.dmDuplex;
    if ((own.dmFields & DM_PAPERSIZE) && own.dmPaperSize > 0) mode.dmPaperSize = own.dmPaperSize;
  }
  vrplat::gdi::PrinterGeometry g;
  int pdx, pdy;
  vrplat::gdi::PrintedGeometry(dc, g, pdx, pdy);
  std::string media = p.MediumOf(WORD(mode.dmPaperSize));
  const char* orientation = g.paperWidth > g.paperHeight ? "4" : "3";
  const char* sides = mode.dmDuplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
                      : mode.dmDuplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                                          : "one-sided";
  if (!vrplat::gdi::PrintingMayGoOn(dc, 0)) return SP_APPABORT;
  VrPrintOutSendProc send = PrintOutSend();
  if (send == nullptr) return SP_ERROR;
  PageSource source(dc);  // the abort procedure runs while the job is sent
  int id = send(p.name.c_str(), pdf.c_str(), document, mode.dmCopies, media.c_str(), orientation, sides, GoOn, &source);
  return id > 0 ? 1 : (id == -2 ? SP_APPABORT : SP_ERROR);
}

void* BeginDocument(HDC dc, const char* document) {
  std::lock_guard<std::recursive_mutex> guard(SpoolLock());
  const Printer* p = FindPrinter(vrplat::gdi::PrintedDevice(dc));
  if (p == nullptr) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  auto* s = new Stream(dc);
  s->printer = p;
  s->document = document != nullptr ? document : "";
  s->open.id = vrplat::gdi::PrintedJobId(dc);
  s->open.document = s->document;
  s->open.submitted = std::time(nullptr);
  std::string output = vrplat::gdi::PrintedOutputName(dc);
  const bool postScript = p->postScript;
  if (p->cups && output.empty()) {
    // The job's copy waits in the host's temporary folder, for its user alone (mkstemp makes
    // it 0600).
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/vrprintXXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
      delete s;
      SetLastError(ERROR_DISK_FULL);
      return nullptr;
    }
    close(fd);
    s->path = pattern;
    s->toCups = true;
  } else if (!p->pdf && !p->cups) {
    g_open.push_back(s);
    return s;  // a printer that drops what it is sent
  } else if (output.empty()) {
    s->path = NewFileFor(s->document.c_str(), postScript ? ".ps" : ".pdf");
  } else if (!HostPath(output, s->path)) {
    delete s;
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  if (!(postScript ? BeginPostScript(dc, *s) : BeginPdf(dc, *s))) {
    Discard(s);
    SetLastError(ERROR_CANNOT_MAKE);
    return nullptr;
  }
  g_open.push_back(s);
  return s;
}

int PrintPage(void* stream, HDC, int index) {
  auto* s = static_cast<Stream*>(stream);
  {
    std::lock_guard<std::recursive_mutex> guard(SpoolLock());
    s->open.pages = index + 1;
  }
  if (s->postScript != nullptr) {
    std::string page;
    if (!vrplat::gdi::GetPrintedPostScript(s->source.dc, index, page)) return SP_ERROR;
    if (fwrite(page.data(), 1, page.size(), s->postScript) != page.size()) return SP_OUTOFDISK;
    return vrplat::gdi::PrintingMayGoOn(s->source.dc, 0) ? 1 : SP_APPABORT;
  }
  if (s->writer == nullptr) return 1;
  int written = PrintOutPdfPage()(s->writer, index);
  if (written <= 0) return written == -3 ? SP_OUTOFDISK : SP_ERROR;
  // The abort procedure runs while the document is written, as well as after each page.
  return vrplat::gdi::PrintingMayGoOn(s->source.dc, 0) ? 1 : SP_APPABORT;
}

int EndDocument(void* stream, HDC dc, int pages) {
  std::lock_guard<std::recursive_mutex> guard(SpoolLock());
  auto* s = static_cast<Stream*>(stream);
  if (s->postScript != nullptr) {
    std::string tail = vrplat::gdi::PostScriptDocumentTail(pages);
    bool written = fwrite(tail.data(), 1, tail.size(), s->postScript) == tail.size();
    written = fclose(s->postScript) == 0 && written;
    s->postScript = nullptr;
    int result = written && rename(s->temporary.c_str(), s->path.c_str()) == 0 ? 1 : SP_OUTOFDISK;
    if (result > 0) s->temporary.clear();
    if (result > 0 && s->toCups) result = SendToCups(dc, *s->printer, s->document.c_str(), s->path);
    else if (result > 0) g_lastOutput = s->path;
    Discard(s);
    return result;
  }
  if (s->writer == nullptr) {
    Discard(s);
    return 1;
  }
  int written = PrintOutPdfEnd()(s->writer);
  s->writer = nullptr;
  int result = written > 0 ? 1 : SP_OUTOFDISK;
  if (result > 0 && rename(s->temporary.c_str(), s->path.c_str()) != 0) result = SP_OUTOFDISK;
  if (result > 0) s->temporary.clear();
  if (result > 0 && s->toCups) result = SendToCups(dc, *s->printer, s->document.c_str(), s->path);
  if (result > 0 && !s->toCups) g_lastOutput = s->path;
  Discard(s);
  return result;
}

void AbortDocument(void* stream) {
  std::lock_guard<std::recursive_mutex> guard(SpoolLock());
  Discard(static_cast<Stream*>(stream));
}

const vrplat::gdi::PrintStream g_stream{BeginDocument, PrintPage, EndDocument, AbortDocument};

struct Registration {
  Registration() {
    vrplat::gdi::SetPrintStream(&g_stream);
    vrplat::gdi::SetPrinterGeometryHook(GeometryOf);
    vrplat::SetWinIniReadHook(BeforePrinterLinesRead);
  }
  ~Registration() {
    vrplat::gdi::SetPrintStream(nullptr);
    vrplat::gdi::SetPrinterGeometryHook(nullptr);
    vrplat::SetWinIniReadHook(nullptr);
  }
} g_registration;

}  // namespace

VrPrintOutDestsProc PrintOutDests() {
  void* module = OutputModule();
  return module ? reinterpret_cast<VrPrintOutDestsProc>(dlsym(module, "VrPrintOutDests")) : nullptr;
}

VrPrintOutPdfBeginProc PrintOutPdfBegin() {
  void* module = OutputModule();
  return module ? reinterpret_cast<VrPrintOutPdfBeginProc>(dlsym(module, "VrPrintOutPdfBegin")) : nullptr;
}

VrPrintOutPdfPageProc PrintOutPdfPage() {
  void* module = OutputModule();
  return module ? reinterpret_cast<VrPrintOutPdfPageProc>(dlsym(module, "VrPrintOutPdfPage")) : nullptr;
}

VrPrintOutPdfEndProc PrintOutPdfEnd() {
  void* module = OutputModule();
  return module ? reinterpret_cast<VrPrintOutPdfEndProc>(dlsym(module, "VrPrintOutPdfEnd")) : nullptr;
}

VrPrintOutSendProc PrintOutSend() {
  void* module = OutputModule();
  return module ? reinterpret_cast<VrPrintOutSendProc>(dlsym(module, "VrPrintOutSend")) : nullptr;
}

VrPrintOutJobsProc PrintOutJobs() {
  void* module = OutputModule();
  return module ? reinterpret_cast<VrPrintOutJobsProc>(dlsym(module, "VrPrintOutJobs")) : nullptr;
}

std::vector<OpenDocument> OpenDocuments(const std::string& printer) {
  std::lock_guard<std::recursive_mutex> guard(SpoolLock());
  std::vector<OpenDocument> out;
  for (const Stream* s : g_open)
    if (s->printer != nullptr && s->printer->name == printer) out.push_back(s->open);
  return out;
}

}  // namespace vrspool

namespace vrplat::spool {

void SetDocumentsFolder(const char* folder) {
  std::lock_guard<std::recursive_mutex> guard(vrspool::SpoolLock());
  vrspool::g_documents = folder != nullptr ? folder : "";
}

const char* LastOutputFile() { return vrspool::g_lastOutput.c_str(); }

}  // namespace vrplat::spool
