// The drawing layer's own view of its objects: the handle table and the records behind
// each kind of handle. Shared by the files of the drawing layer only.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "win32/errors.h"
#include "win32/gdi.h"
#include "textstate.h"
#include "win32/gdisurface.h"

namespace vrgdi {

// Pixels of a device-dependent bitmap: `height` rows of `widthBytes` bytes, top row first,
// each row padded to a 16-bit boundary.
struct BitmapImage {
  LONG width = 0;
  LONG height = 0;
  LONG widthBytes = 0;
  WORD bitsPixel = 1;
  std::vector<BYTE> bits;
  // A device-independent section: rows padded to 32 bits, bottom row first unless
  // topDown, and its own colour table for depths up to 8.
  bool dib = false;
  bool topDown = false;
  std::vector<RGBQUAD> colours;
};

struct GdiObject {
  explicit GdiObject(DWORD objectType) : type(objectType) {}
  virtual ~GdiObject() = default;
  DWORD type;          // OBJ_*
  bool stock = false;  // stock and system objects outlive every DeleteObject
  int selections = 0;  // device contexts that have it selected
};

struct BitmapObject : GdiObject {
  BitmapObject() : GdiObject(OBJ_BITMAP) {}
  BitmapImage image;
};

struct BrushObject : GdiObject {
  BrushObject() : GdiObject(OBJ_BRUSH) {}
  LOGBRUSH log{};
  BitmapImage pattern;  // a pattern brush's own copy of its bitmap
};

struct PenObject : GdiObject {
  PenObject() : GdiObject(OBJ_PEN) {}
  LOGPEN log{};
  bool squareEnds = false;  // a geometric pen with square or flat ends
};

struct FontObject : GdiObject {
  FontObject() : GdiObject(OBJ_FONT) {}
  LOGFONTA log{};
  FontState state;
};

struct PaletteObject : GdiObject {
  PaletteObject() : GdiObject(OBJ_PAL) {}
  std::vector<PALETTEENTRY> entries;
};

// A region: y-bands of x-spans, top to bottom and left to right within a band; bands
// with the same spans that touch are merged, so two equal areas have equal lists.
struct RegionObject : GdiObject {
  RegionObject() : GdiObject(OBJ_REGION) {}
  std::vector<RECT> rects;
};

enum class DcKind {
  Display,      // CreateDCA("DISPLAY")
  Information,  // CreateICA("DISPLAY"): asks, never draws
  Memory,       // CreateCompatibleDC
  Window,       // GetDC of a window or of the screen
  Printer,      // CreateDCA of a printer: records pages
  Metafile,     // CreateEnhMetaFileA: its calls become records, it draws no pixels
};

// The logical-to-device mapping of a context (MM_TEXT: the identity plus origins).
struct Mapping {
  int mode = 1;   // MM_TEXT
  int dpiX = 96;  // the device's pixels per inch, for the fixed modes
  int dpiY = 96;
  // A printer's page picture is kept at a lower resolution than the device reports:
  // device pixels are divided by this to reach the picture's pixels (1: the same).
  int pictureDivisor = 1;
  POINT windowOrg{0, 0};
  SIZE windowExt{1, 1};
  POINT viewportOrg{0, 0};
  SIZE viewportExt{1, 1};
};

struct DcObject : GdiObject {
  explicit DcObject(DcKind dcKind)
      : GdiObject(dcKind == DcKind::Memory ? OBJ_MEMDC : dcKind == DcKind::Metafile ? OBJ_ENHMETADC : OBJ_DC),
        kind(dcKind) {}
  DcKind kind;
  HWND window = nullptr;  // the window of a Window context (null: the screen)
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ bitmap = nullptr;
  HGDIOBJ palette = nullptr;
  // Drawing state.
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF textColor = RGB(0, 0, 0);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  POINT brushOrg{0, 0};
  POINT position{0, 0};
  int arcDirection = 1;  // AD_COUNTERCLOCKWISE
  TextState text;
  Mapping mapping;
  // The clip region in device pixels (none: the whole drawable part).
  bool hasClip = false;
  std::vector<RECT> clip;
  // The visible region the window manager gives a surface context, in device pixels.
  bool hasVisible = false;
  std::vector<RECT> visible;
  // What the context draws into: its drawable box within the clip and visible regions, kept
  // with the box and the regions it was made from so that drawing does not combine them
  // again while they stay as they were (raster.cpp, ClipAreaOf).
  struct ClipArea {
    bool made = false;
    RECT drawable{0, 0, 0, 0};
    bool hasClip = false;
    bool hasVisible = false;
    std::vector<RECT> clip;
    std::vector<RECT> visible;
    std::shared_ptr<const std::vector<RECT>> area;
  } clipArea;
  // A printer context's document: the page being drawn and the pages done.
  std::shared_ptr<struct PrintJob> print;
  // A metafile context's picture being recorded (emfrecord.cpp).
  std::shared_ptr<struct EmfRecorder> emf;
  // SaveDC: the states saved, oldest first.
  std::vector<std::shared_ptr<DcObject>> saved;
  // The window surface part that a surface context draws into (null pixels: none).
  uint32_t* surface = nullptr;
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  int surfaceStride = 0;
  int originX = 0;
  int originY = 0;
  int width = 0;
  int height = 0;
};

// A printer context's pages, each kept as its drawings (fills, lines, polygons and pictures of
// boxes); while a call draws on its pixels (and for tests' reference pages, from then on) also
// as a picture of the printable area at the page picture's resolution, 32 bits per pixel, top
// row first, with the drawings before it painted in.
// The print path's stream of a document (see vrplat::gdi::PrintStream), aborted when the job
// lets it go unended.
struct StreamCloser {
  const vrplat::gdi::PrintStream* path = nullptr;
  void operator()(void* stream) const {
    if (path != nullptr && stream != nullptr) path->abort(stream);
  }
};
using PrintStreamHandle = std::unique_ptr<void, StreamCloser>;

struct PrintJob {
  bool information = false;  // CreateICA of a printer: asks, never prints
  bool recorder = false;     // CreatePageRecorderDC: its pages go to no print path
  bool inDocument = false;
  bool inPage = false;
  int jobId = 0;
  std::string device;
  std::string document;
  std::string output;  // the document's output name (empty: the printer's own)
  vrplat::gdi::PrinterGeometry geometry;
  ABORTPROC abort = nullptr;
  std::vector<BYTE> mode;              // the device mode the context was made with (empty: none)
  LONG pageWidth = 0, pageHeight = 0;  // the page picture's size
  BitmapImage page;                    // no bits: the page is its drawings only
  // While a call draws on the page's pixels: the picture as painted from the drawings, to
  // find what the call changed; and the pixels of the page's last picture, kept until the
  // next so that nothing still pointing into them is left dangling.
  std::vector<BYTE> painted, retired;
  long long changedPixels = 0;  // pixels of the document's pictures of what such calls changed
  int paintings = 0;            // times the page being drawn was painted for such a call
  // The pages finished and still kept, from page `pagesGone` of the document on: a stream
  // keeps only the last page it took.
  std::vector<BitmapImage> pages;
  int pagesGone = 0;
  PrintStreamHandle stream;
  int streamFailed = 0;  // the SP_ code of the first page the stream did not take (0: none)
  int pictures = 0;  // pages of the document that have a picture
  long long finePixels = 0;  // pixels of the document's pictures of boxes at the device's resolution
  std::vector<vrplat::gdi::PrintedDrawing> pageDrawings;
  std::shared_ptr<const std::vector<uint32_t>> lastCopied;  // the last picture copied onto a page
  RECT drawnBox{0, 0, 0, 0};  // what the page's drawings cover so far (empty: none)
  std::vector<std::vector<vrplat::gdi::PrintedDrawing>> drawings;
  // The texts of the page being drawn and of the pages done, which the pictures leave out.
  std::vector<vrplat::gdi::PrintedText> pageTexts;
  std::vector<std::vector<vrplat::gdi::PrintedText>> texts;
  // For each text of the page being drawn: how many drawings came before it, and a box that
  // holds its glyphs. Texts from `settledTexts` on still lie over every drawing; `overBox`
  // holds their boxes, `textsBox` those of all of them.
  std::vector<int> textAt;
  std::vector<RECT> textBoxes;
  size_t settledTexts = 0;
  RECT overBox{0, 0, 0, 0}, textsBox{0, 0, 0, 0};
  // A PostScript printer's (geometry.postScript): the bytes its escapes sent for the page being
  // drawn and, before the first page, for the document's set-up; whether EPS printing is on;
  // the finished pages' PostScript, beside `pages`.
  std::string psPage, psPending;
  bool epsPrinting = false;
  std::vector<std::string> psPages;
};

// A PostScript printer's escapes (see vrplat::gdi::GetPrintedPostScript): true when `escape`
// is one of them, with its answer.
bool PostScriptEscape(DcObject* dc, int escape, int inSize, LPCSTR in, void* out, int& answer);
// The finished page's PostScript, with a picture of `picture` (its pixels, 0x00RRGGBB, top row
// first, `scale` of them each way a picture pixel) over `box` of the page's picture pixels, at
// `divisor` device pixels a picture pixel.
std::string PostScriptPage(const PrintJob& job, int number, const uint32_t* picture, const RECT& box, int divisor,
                           int scale);

// Every call of the drawing layer holds this lock while it works on the table.
std::recursive_mutex& TableLock();

// Enters an object into the table and returns its new handle; null (with
// ERROR_NOT_ENOUGH_MEMORY) when the table is full.
HGDIOBJ AddObject(std::unique_ptr<GdiObject> object);
// The object of a live handle, or null with ERROR_INVALID_HANDLE.
GdiObject* FindObject(HGDIOBJ handle);
// A handle in the form the table gives it (its low 32 bits are what names the object).
HGDIOBJ CanonicalHandle(HGDIOBJ handle);
// Removes an object from the table and frees it.
void RemoveObject(HGDIOBJ handle);

template <class T>
T* FindAs(HGDIOBJ handle, DWORD type) {
  GdiObject* object = FindObject(handle);
  if (object == nullptr) return nullptr;
  if (object->type != type) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<T*>(object);
}
DcObject* FindDc(HDC dc);

// The 1 by 1 monochrome bitmap that a new memory context holds.
HBITMAP DefaultBitmap();

// Fills an image of the given size and depth from rows padded to 16 bits (null: zeros).
// False with the last error set when the size or depth is not acceptable.
bool MakeImage(BitmapImage& image, int width, int height, UINT bitsPerPixel, const void* bits);

// A context's new default objects and their release (dc.cpp).
HDC NewDc(DcKind kind, HWND window);
// Releases what a context holds selected and removes it from the table.
void FreeDc(HDC handle, DcObject* dc);
// A printer context for the named device, and the capabilities it answers (printer.cpp).
HDC NewPrinterDc(LPCSTR device, const DEVMODEA* mode, bool information);
bool PrinterCaps(const PrintJob& job, int index, int& value);
// DRAWPATTERNRECT on a printer context (printer.cpp).
int DrawPatternRect(HDC dc, LPCSTR in, int inSize);

}  // namespace vrgdi
