// Printer contexts: the page the spooler works out from the printer's device mode (without a
// spooler a 600 dpi Letter page with quarter-inch margins), whose pages are drawn into pictures
// of the printable area at about 150 dpi, with their texts kept aside as runs of glyphs, and
// kept in memory in order, for the print path (the spooler and the PDF writer) that registers
// itself to take them.
#include <cctype>
#include <cstring>
#include "draw.h"
#include "win32/gdisurface.h"
#include "win32/winspool.h"

namespace vrgdi {
namespace {

constexpr int kPictureDpi = 150;

// Pages beyond this many are refused as out of memory (each picture is about 7.5 MB).
constexpr size_t kMaxPages = 200;

int g_nextJob = 1;
vrplat::gdi::PrintPath g_printPath = nullptr;               // under the drawing lock
vrplat::gdi::PrinterGeometryHook g_geometryHook = nullptr;  // under the drawing lock

int DivisorOf(const vrplat::gdi::PrinterGeometry& g) {
  int dpi = g.dpiX < g.dpiY ? g.dpiX : g.dpiY;
  int divisor = dpi / kPictureDpi;
  return divisor < 1 ? 1 : divisor;
}

PrintJob* JobOf(HDC dc, DcObject*& context) {
  context = FindDc(dc);
  if (context == nullptr) return nullptr;
  if (context->kind != DcKind::Printer || !context->print) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return context->print.get();
}

// A printer context's job, for the document and page calls: none while there is no print
// path to take what it would print.
PrintJob* PrintingJobOf(HDC dc, DcObject*& context) {
  PrintJob* job = JobOf(dc, context);
  if (job != nullptr && g_printPath == nullptr) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);  // Not built: the print path.
    return nullptr;
  }
  return job;
}

}  // namespace

// Any device name with a driver other than the display's names a printer; with a spooler
// only one it knows.
HDC NewPrinterDc(LPCSTR device, const DEVMODEA* mode, bool information) {
  if (device == nullptr || *device == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  vrplat::gdi::PrinterGeometry geometry;
  if (g_geometryHook != nullptr && !g_geometryHook(device, mode, geometry)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  HDC handle = NewDc(DcKind::Printer, nullptr);
  if (DcObject* dc = FindDc(handle)) {
    dc->print = std::make_shared<PrintJob>();
    dc->print->information = information;
    dc->print->device = device;
    dc->print->geometry = geometry;
    if (mode != nullptr && mode->dmSize >= sizeof(DEVMODEA)) {
      const BYTE* bytes = reinterpret_cast<const BYTE*>(mode);
      dc->print->mode.assign(bytes, bytes + sizeof(DEVMODEA));
    }
    dc->mapping.dpiX = geometry.dpiX;
    dc->mapping.dpiY = geometry.dpiY;
    dc->mapping.pictureDivisor = DivisorOf(geometry);
  }
  return handle;
}

bool PrinterCaps(const PrintJob& job, int index, int& value) {
  const vrplat::gdi::PrinterGeometry& g = job.geometry;
  switch (index) {
    case TECHNOLOGY: value = DT_RASPRINTER; return true;
    case HORZSIZE: value = (g.printableWidth * 254 + g.dpiX * 5) / (g.dpiX * 10); return true;
    case VERTSIZE: value = (g.printableHeight * 254 + g.dpiY * 5) / (g.dpiY * 10); return true;
    case HORZRES:
    case DESKTOPHORZRES: value = g.printableWidth; return true;
    case VERTRES:
    case DESKTOPVERTRES: value = g.printableHeight; return true;
    case BITSPIXEL: value = 24; return true;
    case LOGPIXELSX: value = g.dpiX; return true;
    case LOGPIXELSY: value = g.dpiY; return true;
    case ASPECTX: value = g.dpiY; return true;
    case ASPECTY: value = g.dpiX; return true;
    case ASPECTXY: {
      double d = __builtin_sqrt(double(g.dpiX) * g.dpiX + double(g.dpiY) * g.dpiY);
      value = int(d + 0.5);
      return true;
    }
    case PHYSICALWIDTH: value = g.paperWidth; return true;
    case PHYSICALHEIGHT: value = g.paperHeight; return true;
    case PHYSICALOFFSETX: value = g.offsetX; return true;
    case PHYSICALOFFSETY: value = g.offsetY; return true;
    case SCALINGFACTORX:
    case SCALINGFACTORY: value = 0; return true;
    case RASTERCAPS:
      value = RC_BITBLT | RC_BANDING | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
              RC_STRETCHBLT | RC_STRETCHDIB;
      return true;
    case VREFRESH: value = 0; return true;
    default: return false;
  }
}

}  // namespace vrgdi

using namespace vrgdi;

WINBASEAPI int WINAPI StartDocA(HDC dc, const DOCINFOA* info) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = PrintingJobOf(dc, context);
  if (job == nullptr) return SP_ERROR;
  if (job->inDocument || job->information) {
    SetLastError(ERROR_INVALID_PARAMETER);  // one document at a time, and none on an information context
    return SP_ERROR;
  }
  PrintJob fresh;
  fresh.device = job->device;
  fresh.geometry = job->geometry;
  fresh.abort = job->abort;
  fresh.mode = job->mode;
  *job = std::move(fresh);
  job->inDocument = true;
  job->jobId = g_nextJob++;
  if (info != nullptr && info->lpszDocName != nullptr) job->document = info->lpszDocName;
  if (info != nullptr && info->lpszOutput != nullptr) job->output = info->lpszOutput;
  return job->jobId;
}

// A page starts white; the context's state carries on from the page before.
WINBASEAPI int WINAPI StartPage(HDC dc) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = PrintingJobOf(dc, context);
  if (job == nullptr) return SP_ERROR;
  if (!job->inDocument || job->inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (job->pages.size() >= kMaxPages) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return SP_OUTOFMEMORY;
  }
  BitmapImage& page = job->page;
  page = BitmapImage{};
  int divisor = context->mapping.pictureDivisor;
  page.width = job->geometry.printableWidth / divisor;
  page.height = job->geometry.printableHeight / divisor;
  page.widthBytes = page.width * 4;
  page.bitsPixel = 32;
  page.bits.assign(size_t(page.widthBytes) * size_t(page.height), 0xFF);
  for (size_t i = 3; i < page.bits.size(); i += 4) page.bits[i] = 0;  // 0x00FFFFFF: white
  job->pageTexts.clear();
  job->inPage = true;
  return 1;
}

WINBASEAPI int WINAPI EndPage(HDC dc) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = PrintingJobOf(dc, context);
  if (job == nullptr) return SP_ERROR;
  if (!job->inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  job->pages.push_back(std::move(job->page));
  job->page = BitmapImage{};
  job->texts.push_back(std::move(job->pageTexts));
  job->pageTexts.clear();
  job->inPage = false;
  // The abort procedure may pump messages that reach this context: the job is held by its
  // own reference meanwhile.
  if (job->abort != nullptr && !job->abort(dc, 0)) {
    AbortDoc(dc);
    return SP_APPABORT;
  }
  return 1;
}

// A page still open at the end is finished with the document, which goes to the print
// path; its pages stay readable until the next document.
WINBASEAPI int WINAPI EndDoc(HDC dc) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = PrintingJobOf(dc, context);
  if (job == nullptr) return SP_ERROR;
  if (!job->inDocument) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (job->inPage) EndPage(dc);
  job->inDocument = false;
  std::shared_ptr<PrintJob> keep = context->print;  // the print path may ask about the context
  return g_printPath(dc, keep->document.c_str(), int(keep->pages.size()));
}

WINBASEAPI int WINAPI AbortDoc(HDC dc) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = PrintingJobOf(dc, context);
  if (job == nullptr) return SP_ERROR;
  if (!job->inDocument) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  PrintJob fresh;
  fresh.device = job->device;
  fresh.geometry = job->geometry;
  fresh.abort = job->abort;
  fresh.mode = job->mode;
  *job = std::move(fresh);
  return 1;
}

WINBASEAPI int WINAPI SetAbortProc(HDC dc, ABORTPROC procedure) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = JobOf(dc, context);
  if (job == nullptr) return SP_ERROR;
  job->abort = procedure;
  return 1;
}

namespace vrgdi {

// DRAWPATTERNRECT on a printer context: the rectangle filled black, white or grey.
int DrawPatternRect(HDC dc, LPCSTR in, int inSize) {
  if (in == nullptr || inSize < int(sizeof(DRAWPATRECT))) return -1;
  DRAWPATRECT rule;
  std::memcpy(&rule, in, sizeof rule);
  RECT box{rule.ptPosition.x, rule.ptPosition.y, rule.ptPosition.x + rule.ptSize.x, rule.ptPosition.y + rule.ptSize.y};
  int stock = BLACK_BRUSH;
  if (rule.wStyle == 1) stock = WHITE_BRUSH;
  if (rule.wStyle == 2) stock = rule.wPattern >= 50 ? DKGRAY_BRUSH : LTGRAY_BRUSH;
  FillRect(dc, &box, HBRUSH(GetStockObject(stock)));
  return 1;
}

}  // namespace vrgdi

namespace vrplat::gdi {

void SetPrinterGeometryHook(PrinterGeometryHook hook) {
  Guard guard(TableLock());
  g_geometryHook = hook;
}

const char* PrintedDevice(HDC printer) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = JobOf(printer, context);
  return job ? job->device.c_str() : "";
}

const char* PrintedOutputName(HDC printer) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = JobOf(printer, context);
  return job ? job->output.c_str() : "";
}

bool PrintedGeometry(HDC printer, PrinterGeometry& geometry, int& pictureDpiX, int& pictureDpiY) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = JobOf(printer, context);
  if (job == nullptr) return false;
  geometry = job->geometry;
  pictureDpiX = geometry.dpiX / context->mapping.pictureDivisor;
  pictureDpiY = geometry.dpiY / context->mapping.pictureDivisor;
  return true;
}

bool PrintingMayGoOn(HDC printer, int code) {
  ABORTPROC abort;
  {
    Guard guard(TableLock());
    DcObject* context;
    PrintJob* job = JobOf(printer, context);
    if (job == nullptr) return false;
    abort = job->abort;
  }
  return abort == nullptr || abort(printer, code) != 0;
}

void SetPrintPath(PrintPath path) {
  Guard guard(TableLock());
  g_printPath = path;
}

int PrinterPictureDpi() { return 600 / DivisorOf(PrinterGeometry{}); }

int PrintedPageCount(HDC printer) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = JobOf(printer, context);
  return job ? int(job->pages.size()) : 0;
}

bool GetPrintedPage(HDC printer, int index, PrintedPage& page) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = JobOf(printer, context);
  if (job == nullptr || index < 0 || size_t(index) >= job->pages.size()) {
    if (job != nullptr) SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const BitmapImage& image = job->pages[size_t(index)];
  page.width = image.width;
  page.height = image.height;
  page.pixels = reinterpret_cast<const uint32_t*>(image.bits.data());
  return true;
}

bool GetPrintedTexts(HDC printer, int index, const std::vector<PrintedText>*& texts) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = JobOf(printer, context);
  if (job == nullptr || index < 0 || size_t(index) >= job->texts.size()) {
    if (job != nullptr) SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  texts = &job->texts[size_t(index)];
  return true;
}

bool PrintedDeviceMode(HDC printer, DEVMODEA& mode) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = JobOf(printer, context);
  if (job == nullptr || job->mode.size() < sizeof(DEVMODEA)) return false;
  std::memcpy(&mode, job->mode.data(), sizeof(DEVMODEA));
  return true;
}

}  // namespace vrplat::gdi
