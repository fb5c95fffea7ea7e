// Printer contexts: the page the spooler works out from the printer's device mode (without a
// spooler a 600 dpi Letter page with quarter-inch margins), whose pages are kept as what is
// drawn on them, in picture pixels at about 150 dpi: fills of rectangles, lines of solid pens,
// polygons and pictures of boxes, with their texts kept aside as runs of glyphs, each in its
// place among the drawings. What depends on the pixels beneath (an inverted box, an XOR pen or
// picture) is a picture of its box at the device's own resolution over what lies beneath, the
// texts there painted in; any other drawing that needs the page's
// pixels (a page read, a shape drawn with an XOR pen) gets the page painted for it, after which
// what it changed becomes a picture and the page is its drawings again. A print path that
// streams (the spooler and the PDF writer) takes each page as it ends, and only the last is
// kept; for one that takes the document whole the pages are kept in memory in order.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include "draw.h"
#include "fontcore.h"
#include "rowpaths.h"
#include "win32/gdisurface.h"
#include "win32/testhooks.h"
#include "win32/winspool.h"

namespace vrgdi {
namespace {

constexpr int kPictureDpi = 150;

// Pages beyond these many are refused as out of memory: pages with a picture (each about
// 7.5 MB), and pages at all, of those kept (a stream keeps one page, so that these and the
// bounds below are a page's).
constexpr int kMaxPictures = 200;
constexpr size_t kMaxPages = 100000;
// A picture of a box drawn over what lies beneath it (an inverted box, an XOR pen or picture)
// is made at the device's resolution, within two bounds on the memory it holds until the
// document ends: at most 8 M pixels (32 MB) a picture, which holds the printable part of a
// Letter or A4 page at 300 dpi or a quarter of it at 600 dpi (a larger box gets the largest
// whole fraction of the device's resolution that fits), and 128 M pixels (512 MB) for all of
// a document's, after which its pictures are made at the page picture's resolution, as large
// as the page's own picture would be. A box larger than 8 M pixels even at that resolution
// is drawn on the page's pixels, and what it changed kept as a picture (Settle).
constexpr long long kMaxBoxPixels = 1LL << 23;
// Pictures of what calls that drew on a page's pixels changed: pages beyond 256 M of their
// pixels (1 GB, some 130 whole Letter pages at the page picture's resolution) are refused.
constexpr long long kMaxChangedPixels = 1LL << 28;
// A page painted for that many such calls stays its picture from the next on (later drawing
// then goes on its pixels), so that a page of many costs no more than painting it that often.
constexpr int kMaxPaintings = 32;
constexpr long long kMaxFinePixels = 1LL << 27;

int g_nextJob = 1;
vrplat::gdi::PrintPath g_printPath = nullptr;               // under the drawing lock
vrplat::gdi::PrinterGeometryHook g_geometryHook = nullptr;  // under the drawing lock
const vrplat::gdi::PrintStream* g_printStream = nullptr;      // under the drawing lock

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
  if (job != nullptr && !job->recorder && g_printPath == nullptr && g_printStream == nullptr) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);  // Not built: the print path.
    return nullptr;
  }
  return job;
}

void FillWords(BitmapImage& image, const RECT& r, uint32_t value) {
  for (LONG y = r.top; y < r.bottom; ++y) {
    BYTE* row = image.bits.data() + size_t(y) * size_t(image.widthBytes) + size_t(r.left) * 4;
    for (LONG x = r.left; x < r.right; ++x, row += 4) std::memcpy(row, &value, 4);
  }
}

// The pixel (x, y) of a picture of pw x ph pixels stretched over w x h: its first pixel, or
// all it covers combined as the stretch mode combines them, as a transfer picks them.
uint32_t StretchedPixel(const vrplat::gdi::PrintedDrawing& d, LONG pw, LONG ph, LONG x, LONG y, LONG w, LONG h) {
  long long fx = (long long)x * pw / w, tx = std::max(fx + 1, ((long long)x + 1) * pw / w);
  long long fy = (long long)y * ph / h, ty = std::max(fy + 1, ((long long)y + 1) * ph / h);
  const uint32_t* pixels = d.Pixels();
  uint32_t v = pixels[size_t(fy) * size_t(pw) + size_t(fx)];
  if (d.stretchMode != BLACKONWHITE && d.stretchMode != WHITEONBLACK) return v;
  for (long long sy = fy; sy < ty; ++sy)
    for (long long sx = fx; sx < tx; ++sx) {
      uint32_t p = pixels[size_t(sy) * size_t(pw) + size_t(sx)];
      v = d.stretchMode == BLACKONWHITE ? (v & p) : (v | p);
    }
  return v;
}

bool Meet(const RECT& a, const RECT& b);
void PaintText(BitmapImage& image, const RECT& whole, int scale, const vrplat::gdi::PrintedText& text);

// The part `area` of a page's picture, at `scale` pixels each way for a picture pixel: white,
// with its drawings painted in as the raster would have drawn them, and the texts of the page
// being drawn (`job`) among them where they lie.
void PaintPicture(BitmapImage& image, const RECT& area, const std::vector<vrplat::gdi::PrintedDrawing>& drawn,
                  int scale = 1, const PrintJob* job = nullptr) {
  auto up = [scale](const RECT& r) { return RECT{r.left * scale, r.top * scale, r.right * scale, r.bottom * scale}; };
  auto upRects = [&](const Rects& rects) {
    Rects scaled(rects);
    if (scale > 1)
      for (RECT& r : scaled) r = up(r);
    return scaled;
  };
  const RECT whole = up(area);
  LONG width = whole.right - whole.left, height = whole.bottom - whole.top;
  image = BitmapImage{};
  image.width = width;
  image.height = height;
  image.widthBytes = width * 4;
  image.bitsPixel = 32;
  image.bits.resize(size_t(image.widthBytes) * size_t(height));
  FillWords(image, RECT{0, 0, width, height}, 0x00FFFFFFu);
  // The texts up to the one before drawing `upTo` (all of them for -1), those that meet the area.
  size_t text = 0;
  auto textsTo = [&](int upTo) {
    if (job == nullptr) return;
    const auto& texts = job->pageTexts;
    for (; text < texts.size() && (upTo < 0 || (texts[text].after >= 0 && texts[text].after <= upTo)); ++text)
      if (Meet(job->textBoxes[text], area)) PaintText(image, whole, scale, texts[text]);
  };
  int index = -1;
  for (const auto& d : drawn) {
    textsTo(++index);
    if (!d.line.empty()) {
      RECT box = up(BoxOf(d.rects));
      Raster raster = RasterOf(image);
      raster.originX = -whole.left;
      raster.originY = -whole.top;
      raster.clip = RECT{std::max(box.left, whole.left), std::max(box.top, whole.top), std::min(box.right, whole.right),
                         std::min(box.bottom, whole.bottom)};
      if (raster.clip.left >= raster.clip.right || raster.clip.top >= raster.clip.bottom) continue;
      if (d.rects.size() > 1) raster.region = std::make_shared<const Rects>(upRects(d.rects));
      PaintPrintedLine(raster, d, scale);
      continue;
    }
    if (!d.polygon.empty()) {
      RECT near{whole.left - 1, whole.top - 1, whole.right + 1, whole.bottom + 1};
      std::vector<POINT> points(d.polygon);
      if (scale > 1)
        for (POINT& p : points) p = POINT{p.x * scale, p.y * scale};
      Rects inside = PolygonRegion(points.data(), d.counts.data(), int(d.counts.size()), d.fillMode, &near);
      for (const RECT& r : Combine(Combine(inside, upRects(d.rects), RGN_AND), Rects{whole}, RGN_AND))
        FillWords(image, RECT{r.left - whole.left, r.top - whole.top, r.right - whole.left, r.bottom - whole.top},
                  d.colour);
      continue;
    }
    const RECT b = up(d.box);
    for (const RECT& shown : d.rects) {
      RECT part = up(shown);
      RECT r{std::max(part.left, whole.left), std::max(part.top, whole.top), std::min(part.right, whole.right),
             std::min(part.bottom, whole.bottom)};
      if (r.left >= r.right || r.top >= r.bottom) continue;
      if (!d.picture) {
        FillWords(image, RECT{r.left - whole.left, r.top - whole.top, r.right - whole.left, r.bottom - whole.top},
                  d.colour);
        continue;
      }
      // A picture of its own size (or of its box's, in picture pixels) stretched over its box.
      LONG w = b.right - b.left, h = b.bottom - b.top;
      LONG pw = d.width > 0 ? d.width : d.box.right - d.box.left, ph = d.height > 0 ? d.height : d.box.bottom - d.box.top;
      for (LONG y = r.top; y < r.bottom; ++y) {
        BYTE* to = image.bits.data() + size_t(y - whole.top) * size_t(image.widthBytes);
        if (pw == w && ph == h) {
          const uint32_t* from = d.Pixels() + size_t(y - b.top) * size_t(w) + size_t(r.left - b.left);
          std::memcpy(to + size_t(r.left - whole.left) * 4, from, size_t(r.right - r.left) * 4);
          continue;
        }
        for (LONG x = r.left; x < r.right; ++x) {
          uint32_t v = StretchedPixel(d, pw, ph, x - b.left, y - b.top, w, h);
          std::memcpy(to + size_t(x - whole.left) * 4, &v, 4);
        }
      }
    }
  }
  textsTo(-1);
}

void Grow(RECT& box, const RECT& r) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (box.left >= box.right) {
    box = r;
    return;
  }
  box.left = std::min(box.left, r.left);
  box.top = std::min(box.top, r.top);
  box.right = std::max(box.right, r.right);
  box.bottom = std::max(box.bottom, r.bottom);
}

bool Meet(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A drawing about to be added within `r`: the texts still over every drawing that it covers,
// and every text before them, take their place in the order drawn, beneath it. False when the
// page's last drawing may not take it as a part of its own: a text it covers came after that
// drawing began.
bool Cover(PrintJob& job, const RECT& r) {
  auto& texts = job.pageTexts;
  if (job.settledTexts >= texts.size() || !Meet(job.overBox, r)) return true;
  size_t last = texts.size();
  for (size_t i = job.settledTexts; i < texts.size(); ++i)
    if (Meet(job.textBoxes[i], r)) last = i;
  if (last == texts.size()) return true;
  bool joins = true;
  int drawn = int(job.pageDrawings.size());
  for (size_t i = job.settledTexts; i <= last; ++i) {
    texts[i].after = job.textAt[i];
    joins = joins && job.textAt[i] < drawn;
  }
  job.settledTexts = last + 1;
  job.overBox = RECT{0, 0, 0, 0};
  for (size_t i = job.settledTexts; i < texts.size(); ++i) Grow(job.overBox, job.textBoxes[i]);
  return joins;
}

// What the page's drawings cover grows by `r`, which covers the texts beneath it.
bool Touch(PrintJob& job, const RECT& r) {
  bool joins = Cover(job, r);
  Grow(job.drawnBox, r);
  return joins;
}

// A text's glyphs rendered at a scale, kept for the pictures that paint it; let go when they
// grow many.
struct GlyphKey {
  std::string face;
  int ppemX, ppemY, scale, tenths;
  unsigned index;
  bool operator<(const GlyphKey& o) const {
    if (index != o.index) return index < o.index;
    if (tenths != o.tenths) return tenths < o.tenths;
    if (ppemY != o.ppemY) return ppemY < o.ppemY;
    if (ppemX != o.ppemX) return ppemX < o.ppemX;
    if (scale != o.scale) return scale < o.scale;
    return face < o.face;
  }
};

const Glyph& PaintedGlyph(const vrplat::gdi::PrintedText& text, const std::string& face, unsigned index, int scale) {
  static auto* glyphs = new std::map<GlyphKey, Glyph>;  // under the drawing lock
  GlyphKey key{face, text.ppemX, text.ppemY, scale, text.escapement, index};
  auto found = glyphs->find(key);
  if (found != glyphs->end()) return found->second;
  if (glyphs->size() >= 8192) glyphs->clear();
  Glyph& glyph = (*glyphs)[key];
  RenderFaceGlyph(text.facePath, text.faceIndex, index, text.ppemX, text.ppemY, text.embolden, text.oblique,
                  text.escapement, scale, glyph);
  return glyph;
}

// A text painted into `image`, the part `whole` of the page at `scale`, as the text code
// draws its glyphs: their ink in its colour within its clip.
void PaintText(BitmapImage& image, const RECT& whole, int scale, const vrplat::gdi::PrintedText& text) {
  RECT c{text.clip.left * scale, text.clip.top * scale, text.clip.right * scale, text.clip.bottom * scale};
  c = RECT{std::max(c.left, whole.left), std::max(c.top, whole.top), std::min(c.right, whole.right),
           std::min(c.bottom, whole.bottom)};
  if (c.left >= c.right || c.top >= c.bottom) return;
  std::string face =
      text.facePath + "#" + std::to_string(text.faceIndex) + (text.embolden ? "b" : "") + (text.oblique ? "i" : "");
  uint32_t colour = text.colour & 0x00FFFFFFu;
  for (const auto& g : text.glyphs) {
    const Glyph& glyph = PaintedGlyph(text, face, g.index, scale);
    if (glyph.width == 0 || glyph.rows == 0) continue;
    int gx = g.x * scale + glyph.left, gy = g.y * scale - glyph.top;
    int fromY = std::max(0, int(c.top) - gy), toY = std::min(glyph.rows, int(c.bottom) - gy);
    int fromX = std::max(0, int(c.left) - gx), toX = std::min(glyph.width, int(c.right) - gx);
    for (int y = fromY; y < toY; ++y) {
      const uint8_t* row = glyph.ink.data() + size_t(y) * size_t(glyph.width);
      BYTE* to = image.bits.data() + size_t(gy + y - whole.top) * size_t(image.widthBytes);
      for (int x = fromX; x < toX; ++x)
        if (row[x]) std::memcpy(to + size_t(gx + x - whole.left) * 4, &colour, 4);
    }
  }
}

// Appends a filled rectangle to the page, joined to the one before when it continues it. White
// where nothing has been drawn or set yet changes nothing and is left out.
void AddFill(PrintJob& job, const RECT& r, uint32_t colour) {
  if (colour == 0x00FFFFFFu && !Meet(r, job.drawnBox) && !Meet(r, job.textsBox)) return;
  bool joins = Touch(job, r);
  auto& drawn = job.pageDrawings;
  if (!joins || drawn.empty() || drawn.back().picture || !drawn.back().line.empty() || !drawn.back().polygon.empty() ||
      drawn.back().colour != colour) {
    drawn.emplace_back();
    drawn.back().colour = colour;
  }
  auto& rects = drawn.back().rects;
  if (!rects.empty()) {
    RECT& last = rects.back();
    if (last.top == r.top && last.bottom == r.bottom && last.right == r.left) {
      last.right = r.right;
      return;
    }
    if (last.left == r.left && last.right == r.right && last.bottom == r.top) {
      last.bottom = r.bottom;
      return;
    }
  }
  rects.push_back(r);
}

}  // namespace

bool g_pagesStayPictures = false;  // under the drawing lock

// A drawing that needs the page's pixels: the page painted from its drawings, kept as it was
// painted to find what the call changes (see Settle).
void Pixels(const Raster& raster) {
  if (!Drawings(raster)) return;
  PrintJob& job = *raster.page;
  if (job.page.bits.empty()) {
    PaintPicture(job.page, RECT{0, 0, job.pageWidth, job.pageHeight}, job.pageDrawings, 1, &job);
    if (g_pagesStayPictures || ++job.paintings > kMaxPaintings) {
      // The texts so far are in the picture, where what is drawn next changes them.
      job.pageDrawings.clear();
      job.pageTexts.clear();
      job.textAt.clear();
      job.textBoxes.clear();
      job.settledTexts = 0;
      job.overBox = job.textsBox = RECT{0, 0, 0, 0};
      job.pictures++;
    } else {
      job.painted = job.page.bits;
    }
  }
  const_cast<Raster&>(raster).bits = job.page.bits.data();
}

bool PagePixel(const Raster& page, int x, int y, uint32_t& value) {
  if (g_pagesStayPictures) return false;
  BitmapImage pixel;
  PaintPicture(pixel, RECT{x, y, x + 1, y + 1}, page.page->pageDrawings, 1, page.page);
  std::memcpy(&value, pixel.bits.data(), 4);
  value &= 0x00FFFFFFu;
  return true;
}

// After a call that drew on the page's pixels: the page is its drawings again, with the pixels
// the call changed as a picture over them; what was drawn before keeps its form (paths, texts),
// and so does what is drawn after.
void Settle(PrintJob& job) {
  if (job.page.bits.empty() || job.painted.size() != job.page.bits.size()) return;
  const uint32_t* now = reinterpret_cast<const uint32_t*>(job.page.bits.data());
  const uint32_t* was = reinterpret_cast<const uint32_t*>(job.painted.data());
  LONG w = job.pageWidth, h = job.pageHeight;
  std::vector<std::vector<Span>> rows;
  LONG top = -1, left = w, right = 0;
  for (LONG y = 0; y < h; ++y) {
    const uint32_t* a = now + size_t(y) * size_t(w);
    const uint32_t* b = was + size_t(y) * size_t(w);
    std::vector<Span> spans;
    if (std::memcmp(a, b, size_t(w) * 4) != 0) {
      for (LONG x = 0; x < w;) {
        if (((a[x] ^ b[x]) & 0x00FFFFFFu) == 0) {
          ++x;
          continue;
        }
        LONG end = x + 1;
        while (end < w && ((a[end] ^ b[end]) & 0x00FFFFFFu) != 0) ++end;
        spans.push_back(Span{int(x), int(end)});
        left = std::min(left, x);
        right = std::max(right, end);
        x = end;
      }
    }
    if (spans.empty() && top < 0) continue;
    if (top < 0) top = y;
    rows.push_back(std::move(spans));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  if (top >= 0 && !rows.empty()) {
    vrplat::gdi::PrintedDrawing d;
    d.picture = true;
    d.box = RECT{left, top, right, top + LONG(rows.size())};
    LONG bw = right - left, bh = LONG(rows.size());
    d.pixels.resize(size_t(bw) * size_t(bh));
    for (LONG y = 0; y < bh; ++y)
      for (LONG x = 0; x < bw; ++x)
        d.pixels[size_t(y) * size_t(bw) + size_t(x)] = now[size_t(top + y) * size_t(w) + size_t(left + x)] & 0x00FFFFFFu;
    d.rects = RowsRegion(int(top), rows);
    job.changedPixels += (long long)bw * bh;
    Touch(job, d.box);
    job.pageDrawings.push_back(std::move(d));
  }
  job.retired = std::move(job.page.bits);
  job.page = BitmapImage{};
  job.painted.clear();
  job.painted.shrink_to_fit();
}

void PlaceText(PrintJob& job, const RECT& glyphs) {
  const RECT& c = job.pageTexts.back().clip;
  RECT box{std::max(glyphs.left, c.left), std::max(glyphs.top, c.top), std::min(glyphs.right, c.right),
           std::min(glyphs.bottom, c.bottom)};
  if (box.left >= box.right || box.top >= box.bottom) box = RECT{0, 0, 0, 0};
  job.textAt.push_back(int(job.pageDrawings.size()));
  job.textBoxes.push_back(box);
  Grow(job.overBox, box);
  Grow(job.textsBox, box);
}

void RecordFill(const Raster& raster, int left, int top, int right, int bottom, uint32_t value) {
  for (const RECT& r : ClipRects(raster, left, top, right, bottom)) AddFill(*raster.page, r, value & 0x00FFFFFFu);
}

void RecordLine(const Raster& raster, const PenDraw& pen, uint32_t value, int x0, int y0, int x1, int y1) {
  if (x0 == x1 && y0 == y1) return;  // no pixel: the last one is left out
  int reach = pen.width > 1 ? pen.width : 0;
  Rects shown = ClipRects(raster, std::min(x0, x1) - reach, std::min(y0, y1) - reach, std::max(x0, x1) + reach + 1,
                          std::max(y0, y1) + reach + 1);
  if (shown.empty()) return;
  bool joins = Touch(*raster.page, BoxOf(shown));
  // The whole clip, so that the segments of a polyline share it.
  const RECT& c = raster.clip;
  Rects clip = raster.region ? *raster.region : Rects{c};
  value &= 0x00FFFFFFu;
  int width = std::max(1, pen.width);
  auto& drawn = raster.page->pageDrawings;
  // A segment that goes on from the one before, with the same pen and clip, continues its line.
  if (joins && !drawn.empty()) {
    vrplat::gdi::PrintedDrawing& last = drawn.back();
    if (!last.line.empty() && last.colour == value && last.penWidth == width && last.squareEnds == pen.squareEnds &&
        last.line.back().x == x0 && last.line.back().y == y0 && SameRects(last.rects, clip)) {
      last.line.push_back(POINT{x1, y1});
      return;
    }
  }
  vrplat::gdi::PrintedDrawing d;
  d.colour = value;
  d.rects = std::move(clip);
  d.line = {POINT{x0, y0}, POINT{x1, y1}};
  d.penWidth = width;
  d.squareEnds = pen.squareEnds;
  drawn.push_back(std::move(d));
}

void RecordPolygons(const Raster& raster, const std::vector<POINT>& points, const std::vector<int>& counts, int mode,
                    uint32_t value) {
  if (points.empty()) return;
  RECT box{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
  for (const POINT& p : points) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x + 1);
    box.bottom = std::max(box.bottom, p.y + 1);
  }
  Rects shown = ClipRects(raster, box.left, box.top, box.right, box.bottom);
  if (shown.empty()) return;
  Touch(*raster.page, BoxOf(shown));
  vrplat::gdi::PrintedDrawing d;
  d.colour = value & 0x00FFFFFFu;
  d.rects = raster.region ? *raster.region : Rects{raster.clip};
  d.polygon = points;
  d.counts = counts;
  d.fillMode = mode;
  raster.page->pageDrawings.push_back(std::move(d));
}

void RecordPicture(const Raster& raster, const RECT& box, std::vector<uint32_t>& pixels, int width, int height,
                   int stretchMode) {
  vrplat::gdi::PrintedDrawing d;
  d.picture = true;
  d.box = box;
  PrintJob& job = *raster.page;
  if (job.lastCopied && *job.lastCopied == pixels)
    d.shared = job.lastCopied;
  else
    d.shared = job.lastCopied = std::make_shared<const std::vector<uint32_t>>(std::move(pixels));
  d.width = width;
  d.height = height;
  d.stretchMode = stretchMode;
  d.rects = ClipRects(raster, box.left, box.top, box.right, box.bottom);
  if (d.rects.empty()) return;
  Touch(*raster.page, BoxOf(d.rects));
  raster.page->pageDrawings.push_back(std::move(d));
}

int DeviceScale(const Raster& page) { return page.page != nullptr ? DivisorOf(page.page->geometry) : 1; }

bool BeginOver(const Raster& page, RECT& box, int& scale, BitmapImage& image, Raster& part) {
  box.left = std::max(box.left, page.clip.left);
  box.top = std::max(box.top, page.clip.top);
  box.right = std::min(box.right, page.clip.right);
  box.bottom = std::min(box.bottom, page.clip.bottom);
  if (box.left >= box.right || box.top >= box.bottom) return true;
  const PrintJob& job = *page.page;
  long long area = (long long)(box.right - box.left) * (box.bottom - box.top);
  if (area > kMaxBoxPixels) return false;
  // The device's resolution while the document's pictures at it stay within their budget.
  if (job.finePixels + area * scale * scale > kMaxFinePixels) scale = 1;
  while (scale > 1 && area * scale * scale > kMaxBoxPixels) --scale;
  scale = std::max(1, scale);
  PaintPicture(image, box, job.pageDrawings, scale, &job);
  part = RasterOf(image);
  part.originX = -box.left * scale;
  part.originY = -box.top * scale;
  part.clip = RECT{box.left * scale, box.top * scale, box.right * scale, box.bottom * scale};
  if (page.region) {
    Rects region(*page.region);
    for (RECT& r : region) r = RECT{r.left * scale, r.top * scale, r.right * scale, r.bottom * scale};
    part.region = std::make_shared<const Rects>(std::move(region));
  }
  return true;
}

void EndOver(const Raster& page, const RECT& box, int scale, const BitmapImage& image) {
  vrplat::gdi::PrintedDrawing d;
  d.picture = true;
  d.box = box;
  d.rects = ClipRects(page, box.left, box.top, box.right, box.bottom);
  if (d.rects.empty()) return;
  size_t n = size_t(image.width) * size_t(image.height);
  d.pixels.resize(n);
  std::memcpy(d.pixels.data(), image.bits.data(), n * 4);
  for (uint32_t& v : d.pixels) v &= 0x00FFFFFFu;
  if (scale > 1) {  // its own pixels, finer than the page's
    d.width = image.width;
    d.height = image.height;
    page.page->finePixels += (long long)n;
  }
  Touch(*page.page, BoxOf(d.rects));
  page.page->pageDrawings.push_back(std::move(d));
}

DrawnBox::DrawnBox(const Raster& page, const RECT& box, int scale) : page_(page), box_(box) {
  // Finer than the page while the document's finer pictures stay within their budget.
  long long area = (long long)(box.right - box.left) * (box.bottom - box.top);
  if (scale > 1 && (page.page == nullptr || page.page->finePixels + area * scale * scale > kMaxFinePixels)) scale = 1;
  while (scale > 1 && area * scale * scale > kMaxBoxPixels) --scale;
  scale_ = std::max(1, scale);
}

Raster DrawnBox::Begin(uint32_t fill) {
  BitmapImage& image = first_.bits.empty() ? first_ : image_;
  const int s = scale_;
  image.width = (box_.right - box_.left) * s;
  image.height = (box_.bottom - box_.top) * s;
  image.widthBytes = image.width * 4;
  image.bitsPixel = 32;
  image.bits.assign(size_t(image.widthBytes) * size_t(image.height), 0);
  if (fill != 0) FillWords(image, RECT{0, 0, image.width, image.height}, fill);
  Raster raster = RasterOf(image);
  raster.originX = -box_.left * s;
  raster.originY = -box_.top * s;
  raster.clip = RECT{box_.left * s, box_.top * s, box_.right * s, box_.bottom * s};
  raster.region = page_.region;
  if (page_.region && s > 1) {
    Rects region(*page_.region);
    for (RECT& r : region) r = RECT{r.left * s, r.top * s, r.right * s, r.bottom * s};
    raster.region = std::make_shared<const Rects>(std::move(region));
  }
  return raster;
}

// Pixels still 0 after the first drawing may be drawn black or left alone: a second drawing
// over white tells.
void DrawnBox::Keep() {
  const BYTE* p = first_.bits.data();
  for (size_t i = 0; i < first_.bits.size() && !second_; i += 4) second_ = (p[i] | p[i + 1] | p[i + 2] | p[i + 3]) == 0;
}

void DrawnBox::Record() {
  vrplat::gdi::PrintedDrawing d;
  d.picture = true;
  d.box = box_;
  size_t n = size_t(first_.width) * size_t(first_.height);
  d.pixels.resize(n);
  std::memcpy(d.pixels.data(), first_.bits.data(), n * 4);
  for (uint32_t& v : d.pixels) v &= 0x00FFFFFFu;
  if (scale_ > 1) {  // its own pixels, finer than the page's
    d.width = first_.width;
    d.height = first_.height;
    page_.page->finePixels += (long long)n;
  }
  d.rects = ClipRects(page_, box_.left, box_.top, box_.right, box_.bottom);
  if (second_) {
    const uint32_t* a = reinterpret_cast<const uint32_t*>(first_.bits.data());
    const uint32_t* b = reinterpret_cast<const uint32_t*>(image_.bits.data());
    const LONG s = scale_, w = box_.right - box_.left, h = box_.bottom - box_.top;
    // A page pixel is left alone when each of its pixels in the picture is.
    auto alone = [&](LONG x, LONG y) {
      for (LONG j = y * s; j < (y + 1) * s; ++j)
        for (LONG i = x * s; i < (x + 1) * s; ++i) {
          size_t k = size_t(j) * size_t(first_.width) + size_t(i);
          if (a[k] != 0 || b[k] != 0xFFFFFFFFu) return false;
        }
      return true;
    };
    std::vector<std::vector<Span>> rows(static_cast<size_t>(h));
    for (LONG y = 0; y < h; ++y) {
      for (LONG x = 0; x < w;) {
        if (alone(x, y)) {
          ++x;
          continue;
        }
        LONG end = x + 1;
        while (end < w && !alone(end, y)) ++end;
        rows[size_t(y)].push_back(Span{int(box_.left + x), int(box_.left + end)});
        x = end;
      }
    }
    d.rects = Combine(d.rects, RowsRegion(box_.top, rows), RGN_AND);
  }
  if (d.rects.empty()) return;
  Touch(*page_.page, BoxOf(d.rects));
  page_.page->pageDrawings.push_back(std::move(d));
}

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
  fresh.recorder = job->recorder;
  *job = std::move(fresh);
  job->inDocument = true;
  job->jobId = g_nextJob++;
  if (info != nullptr && info->lpszDocName != nullptr) job->document = info->lpszDocName;
  if (info != nullptr && info->lpszOutput != nullptr) job->output = info->lpszOutput;
  if (g_printStream != nullptr && g_printPath == nullptr && !job->recorder) {
    const vrplat::gdi::PrintStream* path = g_printStream;
    void* stream = path->begin(dc, job->document.c_str());
    if (stream == nullptr) {
      job->inDocument = false;
      return SP_ERROR;
    }
    job->stream = PrintStreamHandle(stream, StreamCloser{path});
  }
  return job->jobId;
}

// A page starts white, with nothing drawn; the context's state carries on from the page before.
WINBASEAPI HDC WINAPI ResetDCA(HDC dc, const DEVMODEA* mode) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = JobOf(dc, context);
  if (job == nullptr) return nullptr;
  if (mode == nullptr || mode->dmSize < sizeof(DEVMODEA) || job->inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  vrplat::gdi::PrinterGeometry geometry = job->geometry;
  if (g_geometryHook != nullptr && !g_geometryHook(job->device.c_str(), mode, geometry)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  job->geometry = geometry;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(mode);
  job->mode.assign(bytes, bytes + sizeof(DEVMODEA));
  context->mapping.dpiX = geometry.dpiX;
  context->mapping.dpiY = geometry.dpiY;
  context->mapping.pictureDivisor = DivisorOf(geometry);
  return dc;
}

WINBASEAPI int WINAPI StartPage(HDC dc) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = PrintingJobOf(dc, context);
  if (job == nullptr) return SP_ERROR;
  if (!job->inDocument || job->inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (job->stream || job->recorder) {  // the pages taken are let go, and what they held with them
    job->pictures = 0;
    job->changedPixels = job->finePixels = 0;
  }
  if (job->pages.size() >= kMaxPages || job->pictures >= kMaxPictures || job->changedPixels >= kMaxChangedPixels) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return SP_OUTOFMEMORY;
  }
  job->page = BitmapImage{};
  int divisor = context->mapping.pictureDivisor;
  job->pageWidth = job->geometry.printableWidth / divisor;
  job->pageHeight = job->geometry.printableHeight / divisor;
  job->pageDrawings.clear();
  job->drawnBox = RECT{0, 0, 0, 0};
  job->pageTexts.clear();
  job->textAt.clear();
  job->textBoxes.clear();
  job->settledTexts = 0;
  job->overBox = job->textsBox = RECT{0, 0, 0, 0};
  job->paintings = 0;
  job->psPage = std::move(job->psPending);
  job->psPending.clear();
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
  Settle(*job);
  if (job->geometry.postScript) {
    // What GDI drew goes out as a picture of the box it drew in, its texts painted in, at the
    // device's resolution (or the largest whole fraction of it within a picture's bound).
    RECT box = job->drawnBox;
    Grow(box, job->textsBox);
    BitmapImage picture;
    const uint32_t* pixels = nullptr;
    int scale = context->mapping.pictureDivisor;
    if (!job->page.bits.empty()) {
      box = RECT{0, 0, job->pageWidth, job->pageHeight};
      pixels = reinterpret_cast<const uint32_t*>(job->page.bits.data());
      scale = 1;
    } else if (box.right > box.left && box.bottom > box.top) {
      const long long area = (long long)(box.right - box.left) * (box.bottom - box.top);
      while (scale > 1 && area * scale * scale > kMaxBoxPixels) --scale;
      PaintPicture(picture, box, job->pageDrawings, scale, job);
      pixels = reinterpret_cast<const uint32_t*>(picture.bits.data());
    }
    job->psPages.push_back(PostScriptPage(*job, job->pagesGone + int(job->pages.size()) + 1, pixels, box,
                                          context->mapping.pictureDivisor, scale));
    job->psPage.clear();
  }
  job->retired.clear();
  job->retired.shrink_to_fit();
  job->pages.push_back(std::move(job->page));
  job->page = BitmapImage{};
  job->drawings.push_back(std::move(job->pageDrawings));
  job->pageDrawings.clear();
  job->texts.push_back(std::move(job->pageTexts));
  job->pageTexts.clear();
  job->textAt.clear();
  job->textBoxes.clear();
  job->settledTexts = 0;
  job->inPage = false;
  int taken = 1;
  if (job->stream || job->recorder) {
    // The page goes to the stream (or its recorder's owner reads it); those before it were
    // taken already.
    if (job->pages.size() > 1) {
      int gone = int(job->pages.size()) - 1;
      job->pages.erase(job->pages.begin(), job->pages.begin() + gone);
      job->drawings.erase(job->drawings.begin(), job->drawings.begin() + gone);
      job->texts.erase(job->texts.begin(), job->texts.begin() + gone);
      if (job->psPages.size() > 1) job->psPages.erase(job->psPages.begin(), job->psPages.end() - 1);
      job->pagesGone += gone;
    }
    if (job->recorder) {
      // Nothing takes the page: its owner reads it before the next.
    } else if (job->streamFailed == 0) {
      taken = job->stream.get_deleter().path->page(job->stream.get(), dc, job->pagesGone + int(job->pages.size()) - 1);
      if (taken == SP_APPABORT) {  // the abort procedure stopped it while the page was written
        AbortDoc(dc);
        return SP_APPABORT;
      }
      if (taken <= 0) job->streamFailed = taken < 0 ? taken : SP_ERROR;
    } else {
      taken = job->streamFailed;
    }
  }
  // The abort procedure may pump messages that reach this context: the job is held by its
  // own reference meanwhile.
  if (job->abort != nullptr && !job->abort(dc, 0)) {
    AbortDoc(dc);
    return SP_APPABORT;
  }
  return taken;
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
  int pages = keep->pagesGone + int(keep->pages.size());
  if (keep->recorder) return pages > 0 ? pages : 1;
  if (keep->stream) {
    // A page the stream did not take: the document is dropped, with what was written of it.
    if (keep->streamFailed != 0) {
      keep->stream.reset();
      return keep->streamFailed;
    }
    const vrplat::gdi::PrintStream* path = keep->stream.get_deleter().path;
    return path->end(keep->stream.release(), dc, pages);
  }
  if (g_printPath == nullptr) return SP_ERROR;  // a stream's document, whose stream is gone
  return g_printPath(dc, keep->document.c_str(), pages);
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
  fresh.recorder = job->recorder;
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

HDC CreatePageRecorderDC(const PrinterGeometry& geometry) {
  Guard guard(TableLock());
  if (geometry.dpiX <= 0 || geometry.dpiY <= 0 || geometry.printableWidth <= 0 || geometry.printableHeight <= 0 ||
      geometry.dpiX > 4800 || geometry.dpiY > 4800 || geometry.printableWidth > 1000000 ||
      geometry.printableHeight > 1000000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HDC handle = NewDc(DcKind::Printer, nullptr);
  if (DcObject* dc = FindDc(handle)) {
    dc->print = std::make_shared<PrintJob>();
    dc->print->recorder = true;
    dc->print->device = "page recorder";
    dc->print->geometry = geometry;
    dc->mapping.dpiX = geometry.dpiX;
    dc->mapping.dpiY = geometry.dpiY;
    dc->mapping.pictureDivisor = DivisorOf(geometry);
  }
  return handle;
}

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

int PrintedJobId(HDC printer) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = JobOf(printer, context);
  return job ? job->jobId : 0;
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

void SetPrintStream(const PrintStream* stream) {
  Guard guard(TableLock());
  g_printStream = stream;
}

int PrinterPictureDpi() { return 600 / DivisorOf(PrinterGeometry{}); }

// The job of a printer context that has finished page `index`; null (the last error set when
// the context is a printer's) when it has not.
static PrintJob* FinishedPageJob(HDC printer, int index) {
  DcObject* context;
  PrintJob* job = JobOf(printer, context);
  if (job == nullptr || index < job->pagesGone || size_t(index - job->pagesGone) >= job->pages.size()) {
    if (job != nullptr) SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return job;
}

int PrintedPageCount(HDC printer) {
  Guard guard(TableLock());
  DcObject* context;
  PrintJob* job = JobOf(printer, context);
  return job ? job->pagesGone + int(job->pages.size()) : 0;
}

bool GetPrintedPage(HDC printer, int index, PrintedPage& page) {
  Guard guard(TableLock());
  PrintJob* job = FinishedPageJob(printer, index);
  if (job == nullptr) return false;
  size_t kept = size_t(index - job->pagesGone);
  BitmapImage& image = job->pages[kept];
  if (image.bits.empty()) PaintPicture(image, RECT{0, 0, job->pageWidth, job->pageHeight}, job->drawings[kept]);
  page.width = image.width;
  page.height = image.height;
  page.pixels = reinterpret_cast<const uint32_t*>(image.bits.data());
  return true;
}

bool GetPrintedDrawings(HDC printer, int index, PrintedPage& page, const std::vector<PrintedDrawing>*& drawings) {
  Guard guard(TableLock());
  PrintJob* job = FinishedPageJob(printer, index);
  if (job == nullptr) return false;
  size_t kept = size_t(index - job->pagesGone);
  const BitmapImage& image = job->pages[kept];
  page.width = job->pageWidth;
  page.height = job->pageHeight;
  drawings = &job->drawings[kept];
  // A page turned into its picture while drawn has no drawings left; one that has them was
  // painted only when asked for (GetPrintedPage), and its drawings are what it is.
  bool picture = !image.bits.empty() && drawings->empty();
  page.pixels = picture ? reinterpret_cast<const uint32_t*>(image.bits.data()) : nullptr;
  return true;
}

bool GetPrintedTexts(HDC printer, int index, const std::vector<PrintedText>*& texts) {
  Guard guard(TableLock());
  PrintJob* job = FinishedPageJob(printer, index);
  if (job == nullptr) return false;
  texts = &job->texts[size_t(index - job->pagesGone)];
  return true;
}

bool GetPrintedPostScript(HDC printer, int index, std::string& page) {
  Guard guard(TableLock());
  PrintJob* job = FinishedPageJob(printer, index);
  if (job == nullptr || !job->geometry.postScript) return false;
  size_t kept = size_t(index - job->pagesGone);
  // The PostScript pages are kept beside the pages, the last ones of each.
  size_t fromEnd = job->pages.size() - kept;
  if (fromEnd > job->psPages.size()) return false;
  page = job->psPages[job->psPages.size() - fromEnd];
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

namespace vrplat {

bool SetPrinterPagesStayPictures(bool on) {
  Guard guard(TableLock());
  bool was = g_pagesStayPictures;
  g_pagesStayPictures = on;
  return was;
}

}  // namespace vrplat
