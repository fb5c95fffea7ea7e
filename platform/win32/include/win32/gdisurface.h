// The drawing layer's side of window painting, and saving pictures for tests and people.
// The window manager owns 32-bit pixel surfaces (one 0x00RRGGBB value per pixel, rows top
// down) and asks for device contexts that draw into a part of one.
#pragma once
#include <cstdint>
#include <string>
#include <memory>
#include <vector>
#include "win32/gdi.h"

// The escapes a PostScript printer's context serves beside PASSTHROUGH and QUERYESCSUPPORT
// (see vrplat::gdi::GetPrintedPostScript); DOWNLOADFACE is asked about and not served.
#define EPSPRINTING 33
#define POSTSCRIPT_DATA 37
#define GETFACENAME 513
#define DOWNLOADFACE 514

namespace vrplat::gdi {

// A packed device-independent bitmap from outside the program (a clipboard block, a file, a
// stored field): the header, then the bit-field masks of a 40-byte BI_BITFIELDS header, the
// colour table and the rows. ReadPackedDib checks that every field of the header fits the
// bytes it came in (sizes are worked out in 64 bits, so nothing wraps) and answers where the
// parts lie: 1, 4, 8, 16, 24 or 32 bits a pixel, one plane, a positive width, a height that is
// not 0, at most 2^bits colours (256 above 8 bits), rows of at most 256 MiB; uncompressed
// (BI_RGB, BI_BITFIELDS) or run-length encoded with its size in the header. With rowsFollow
// false only the header, masks and colours must fit (a file holds its rows elsewhere).
struct PackedDib {
  BITMAPINFOHEADER header;
  size_t colours = 0;       // entries of the colour table
  size_t colourOffset = 0;  // where the masks or the colour table begin (the header's size)
  size_t bitsOffset = 0;    // where the rows begin
  size_t imageBytes = 0;    // bytes of the rows
  size_t totalBytes = 0;    // bitsOffset + imageBytes
};
VRPLATAPI bool ReadPackedDib(const void* bytes, size_t size, PackedDib* out, bool rowsFollow = true);

// A context that draws into `pixels` (surfaceWidth by surfaceHeight pixels, `stride`
// pixels per row). Its point (0,0) is the surface's point (originX, originY) and it
// draws only within width by height pixels from there (and within the surface). The
// surface must outlive the context; ReleaseWindowDC(window, dc) frees it. Null when the
// arguments do not describe a surface.
VRPLATAPI HDC CreateSurfaceDC(HWND window, uint32_t* pixels, int surfaceWidth, int surfaceHeight, int stride,
                              int originX, int originY, int width, int height);

// Points a context that CreateSurfaceDC made at another part of a surface, or another
// surface, and at the window that now uses it, keeping all of its settings (selected
// objects, mapping, colours, clip region): the windows' own and class contexts. False when
// dc is not such a context.
VRPLATAPI bool RetargetSurfaceDC(HDC dc, HWND window, uint32_t* pixels, int surfaceWidth, int surfaceHeight, int stride,
                                 int originX, int originY, int width, int height);

// The part of a surface context that the window manager lets it draw into (the window's
// visible region, in the context's device pixels), on top of its own clip region; the
// region is copied. Null: all of its part of the surface.
VRPLATAPI void SetSurfaceDCVisibleRegion(HDC dc, HRGN region);

// The pages a printer context has finished (EndPage) in its document, for the spooler
// and the PDF writer: each a picture of the printable area, 32-bit 0x00RRGGBB pixels with
// rows top down, at `PrinterPictureDpi` pixels per inch (the context itself reports the
// printer's resolution). AbortDoc drops them; DeleteDC frees them. Where a PrintStream takes the
// document only its last page is kept (PrintedPageCount still counts them all).
struct PrintedPage {
  int width = 0;
  int height = 0;
  const uint32_t* pixels = nullptr;  // valid until the context's next document or deletion
};
VRPLATAPI int PrinterPictureDpi();
VRPLATAPI int PrintedPageCount(HDC printer);
// The picture of a page kept as its drawings is painted from them when it is first asked for.
VRPLATAPI bool GetPrintedPage(HDC printer, int index, PrintedPage& page);

// What a finished page was drawn as, for the print path: what lies beneath everything (a
// picture of the page, only for a test's reference page, else none), then its drawings in the order drawn, in picture pixels: rectangles filled with one
// colour, lines of solid pens, polygons, and pictures of boxes shown within their clip
// rectangles (a picture of what depended on the pixels beneath has the device's own
// resolution). Its texts lie among the drawings (PrintedText::after).
struct PrintedDrawing {
  bool picture = false;          // false: `rects` filled with `colour`
  uint32_t colour = 0;           // 0x00RRGGBB
  std::vector<RECT> rects;       // the fill, or the part of the picture that shows
  RECT box{0, 0, 0, 0};          // the picture's place
  std::vector<uint32_t> pixels;  // the picture, 0x00RRGGBB, rows top down
  // A picture copied onto pages holds its pixels here instead, shared with the drawings of
  // the document that copied the same pixels (a logo on every page is kept once).
  std::shared_ptr<const std::vector<uint32_t>> shared;
  const uint32_t* Pixels() const { return shared ? shared->data() : pixels.data(); }
  // A picture copied onto the page keeps its own pixels, stretched over its box (0: the
  // box's size), and how its pixels combine where the box has fewer (the stretch mode).
  int width = 0, height = 0;
  int stretchMode = 0;
  // A line of a solid pen (not a picture): the pixels it runs through, two or more, each
  // segment leaving out its last pixel as the raster draws it; `penWidth` pixels wide, with
  // round ends or square ones. `rects` is then its clip.
  std::vector<POINT> line;
  int penWidth = 0;
  bool squareEnds = false;
  // Polygons filled with one colour (not a picture, no line): their points, the number of
  // points of each, and the fill mode (ALTERNATE or WINDING). `rects` is then their clip.
  std::vector<POINT> polygon;
  std::vector<int> counts;
  int fillMode = 0;
};
// `page` has null pixels when the page has no picture beneath its drawings. Valid as long as
// the page.
VRPLATAPI bool GetPrintedDrawings(HDC printer, int index, PrintedPage& page,
                                  const std::vector<PrintedDrawing>*& drawings);

// The texts of a finished page, which its picture leaves out: each run of glyphs in the
// FreeType face that measured it, at the place the layout gave each glyph (picture pixels,
// the glyph's origin on the baseline), in its colour and clipped to its box, upright or turned
// with the baseline it was drawn along. A picture of
// what depended on the pixels beneath a text (an inverted box over it) holds the text as
// that drawing left it, and lies over it. Valid as long as the page's picture.
struct PrintedGlyph {
  unsigned index = 0;    // the glyph in the face
  char32_t unicode = 0;  // the character it shows
  int x = 0, y = 0;
  unsigned char code = 0;  // the byte drawn, in the font's character set
};
struct PrintedText {
  std::string facePath;
  // The logical font that drew it: its face name, weight and slant as asked for (a face
  // without a bold or italic of its own is widened or slanted; see embolden, oblique).
  std::string face;
  int weight = 0;
  bool italic = false;
  int faceIndex = 0;
  int ppemX = 0, ppemY = 0;  // picture pixels per em
  bool embolden = false;     // bold or italic made from a face that has none
  bool oblique = false;
  int escapement = 0;   // the baseline's direction: tenths of a degree counter-clockwise
  uint32_t colour = 0;  // 0x00RRGGBB
  RECT clip{};
  std::vector<PrintedGlyph> glyphs;
  // Where it lies among the page's drawings: set after the first `after` of them, beneath
  // the rest (a drawing that covers it came after it); -1: over all of them.
  int after = -1;
};
VRPLATAPI bool GetPrintedTexts(HDC printer, int index, const std::vector<PrintedText>*& texts);

// The device mode a printer context was made with (its fields as the spooler gave them), for
// the print path's job options; false when the context has none.
VRPLATAPI bool PrintedDeviceMode(HDC printer, DEVMODEA& mode);

// The print path (the spooler and the PDF writer) registers itself here (null: none).
// Until one is registered a printer context prints nothing: StartDocA, StartPage, EndPage,
// EndDoc and AbortDoc answer SP_ERROR with ERROR_CALL_NOT_IMPLEMENTED. EndDoc hands the
// finished document to it, under the drawing lock, with its name and page count (the pages
// are read with GetPrintedPage); EndDoc answers what it answers (above 0: printed).
typedef int (*PrintPath)(HDC printer, const char* document, int pages);
VRPLATAPI void SetPrintPath(PrintPath path);

// A print path that takes each page as it ends, so that no document is kept whole: `begin`
// at StartDocA, once the document's name and output name are known (null: the document does
// not start, the last error set); `page` at EndPage with the index of the page just finished,
// read with GetPrintedDrawings and GetPrintedTexts (above 0: taken, else an SP_ code that
// EndPage answers); `end` at EndDoc with the page count, answering as PrintPath does and
// freeing the stream; `abort` at AbortDoc or when the context goes with its document open,
// freeing the stream. All under the drawing lock. Once a page is taken the pages before it
// are let go: only the last page stays readable, until the context's next document. A page
// answered SP_APPABORT aborts the document. A PrintPath, where one is registered, takes the
// documents in its place.
struct PrintStream {
  void* (*begin)(HDC printer, const char* document);
  int (*page)(void* stream, HDC printer, int index);
  int (*end)(void* stream, HDC printer, int pages);
  void (*abort)(void* stream);
};
VRPLATAPI void SetPrintStream(const PrintStream* stream);

// A printer's page in its device pixels: resolution, paper, the unprintable offsets and the
// printable area. The spooler registers the function that works it out from a printer's
// name and device mode (false: no such printer, and no context is made); without one a
// printer context has a 600 dpi Letter page with quarter-inch margins.
struct PrinterGeometry {
  int dpiX = 600, dpiY = 600;
  int paperWidth = 5100, paperHeight = 6600;
  int offsetX = 150, offsetY = 150;
  int printableWidth = 4800, printableHeight = 6300;
  // A PostScript printer: its context keeps each page as PostScript (GetPrintedPostScript).
  bool postScript = false;
};
typedef bool (*PrinterGeometryHook)(const char* device, const DEVMODEA* mode, PrinterGeometry& geometry);
VRPLATAPI void SetPrinterGeometryHook(PrinterGeometryHook hook);

// A printer context of `geometry` whose documents go to no print path: its pages are kept as
// drawings and texts as a printer's are, for its owner to read with GetPrintedDrawings and
// GetPrintedTexts once each has ended (only the last page stays); EndDoc answers the page
// count. Null with ERROR_INVALID_PARAMETER for a geometry without a page. Freed by DeleteDC.
VRPLATAPI HDC CreatePageRecorderDC(const PrinterGeometry& geometry);

// A PostScript printer's context takes the PASSTHROUGH and POSTSCRIPT_DATA escapes (a 16-bit
// count, then the bytes), EPSPRINTING, GETFACENAME (the selected font's PostScript name in
// 64 bytes) and DOWNLOADFACE (4 bytes), and says so to QUERYESCSUPPORT. Each finished page is
// PostScript: its page comments and set-up (device pixels of the printable area, y downwards),
// a picture of what GDI drew on it over its drawn box, the bytes the escapes sent in their
// order, and showpage; bytes sent before the first page go to the first page's set-up. The
// document is PostScriptDocumentHead, the pages, PostScriptDocumentTail. False when the page
// is not kept or the context is no PostScript printer's.
VRPLATAPI bool GetPrintedPostScript(HDC printer, int index, std::string& page);
// The head of a PostScript document of `pages` pages (-1: counted at its end) named
// `title`: its comments and the prologue with the procedure set the print server's pages call
// (m, li, cv, np, cp, s, bzcl, f, c, g, gs, gr, sd, lc, w, tr, sc, setpat, unsetpat, gf).
VRPLATAPI std::string PostScriptDocumentHead(const char* title, const PrinterGeometry& geometry);
VRPLATAPI std::string PostScriptDocumentTail(int pages);

// The printer context's device name, document output name (empty: none), geometry and the
// resolution of its page pictures, for the print path.
VRPLATAPI const char* PrintedDevice(HDC printer);
VRPLATAPI const char* PrintedOutputName(HDC printer);
// The job id StartDoc answered for the context's document (0: none begun).
VRPLATAPI int PrintedJobId(HDC printer);
VRPLATAPI bool PrintedGeometry(HDC printer, PrinterGeometry& geometry, int& pictureDpiX, int& pictureDpiY);
// Runs the context's abort procedure (true when there is none or it lets the job go on).
VRPLATAPI bool PrintingMayGoOn(HDC printer, int code);

}  // namespace vrplat::gdi
