// Printer contexts: a 600 dpi Letter page with quarter-inch margins, whose pages are
// drawn into pictures of the printable area at 150 dpi and kept in memory in order, for
// the print path (the spooler and the PDF writer) that registers itself to take them.
#include <cctype>
#include <cstring>
#include "draw.h"
#include "win32/gdisurface.h"

namespace vrgdi {
namespace {

constexpr int kDpi = 600, kPictureDivisor = 4;
constexpr int kPaperWidth = 8 * kDpi + kDpi / 2, kPaperHeight = 11 * kDpi;  // Letter
constexpr int kMargin = kDpi / 4;
constexpr int kPrintableWidth = kPaperWidth - 2 * kMargin, kPrintableHeight = kPaperHeight - 2 * kMargin;

// Pages beyond this many are refused as out of memory (each picture is about 7.5 MB).
constexpr size_t kMaxPages = 200;

int g_nextJob = 1;
vrplat::gdi::PrintPath g_printPath = nullptr;  // under the drawing lock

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

// Any device name with a driver other than the display's names a printer.
// Not built: the spooler, which knows the printers themselves.
HDC NewPrinterDc(LPCSTR device, bool information) {
  if (device == nullptr || *device == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HDC handle = NewDc(DcKind::Printer, nullptr);
  if (DcObject* dc = FindDc(handle)) {
    dc->print = std::make_shared<PrintJob>();
    dc->print->information = information;
    dc->mapping.dpiX = dc->mapping.dpiY = kDpi;
    dc->mapping.pictureDivisor = kPictureDivisor;
  }
  return handle;
}

bool PrinterCaps(int index, int& value) {
  switch (index) {
    case TECHNOLOGY: value = DT_RASPRINTER; return true;
    case HORZSIZE: value = (kPrintableWidth * 254 + kDpi * 5) / (kDpi * 10); return true;
    case VERTSIZE: value = (kPrintableHeight * 254 + kDpi * 5) / (kDpi * 10); return true;
    case HORZRES:
    case DESKTOPHORZRES: value = kPrintableWidth; return true;
    case VERTRES:
    case DESKTOPVERTRES: value = kPrintableHeight; return true;
    case BITSPIXEL: value = 24; return true;
    case LOGPIXELSX:
    case LOGPIXELSY: value = kDpi; return true;
    case ASPECTX:
    case ASPECTY: value = kDpi; return true;
    case ASPECTXY: value = 849; return true;  // the diagonal of a pixel
    case PHYSICALWIDTH: value = kPaperWidth; return true;
    case PHYSICALHEIGHT: value = kPaperHeight; return true;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: value = kMargin; return true;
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
  *job = PrintJob{};
  job->inDocument = true;
  job->jobId = g_nextJob++;
  if (info != nullptr && info->lpszDocName != nullptr) job->document = info->lpszDocName;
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
  page.width = kPrintableWidth / kPictureDivisor;
  page.height = kPrintableHeight / kPictureDivisor;
  page.widthBytes = page.width * 4;
  page.bitsPixel = 32;
  page.bits.assign(size_t(page.widthBytes) * size_t(page.height), 0xFF);
  for (size_t i = 3; i < page.bits.size(); i += 4) page.bits[i] = 0;  // 0x00FFFFFF: white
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
  job->inPage = false;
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
  *job = PrintJob{};
  return 1;
}

namespace vrplat::gdi {

void SetPrintPath(PrintPath path) {
  Guard guard(TableLock());
  g_printPath = path;
}

int PrinterPictureDpi() { return kDpi / kPictureDivisor; }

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

}  // namespace vrplat::gdi
