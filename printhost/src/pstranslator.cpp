// The PostScript output: pages drawn on a page recorder of the PostScript printer's page, then
// each finished page's drawings and texts written into the printer's stream as PostScript
// through the program's PostScript publisher, the texts' fonts sent by the job's downloader.
#include "printhost/pstranslator.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "printhost/pdftranslator.h"
#include "printhost/support.h"
#include "win32/gdi.h"
#include "win32/gditext.h"

namespace printhost {

namespace {

// A colour of the recorder (0x00RRGGBB) as the publisher's components.
void Components(uint32_t rgb, uint16_t out[3]) {
  out[0] = uint16_t(rgb >> 16 & 0xFF), out[1] = uint16_t(rgb >> 8 & 0xFF), out[2] = uint16_t(rgb & 0xFF);
}

bool Within(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

struct PageWriter : RecordedPageOutput {
  PageWriter(CPostScriptPublisher& o, GfxState& s, const PreparePostScriptFont& p, int divisor, int y)
      : out(o), state(s), prepare(p), k(divisor), dpiY(y) {}
  CPostScriptPublisher& out;
  GfxState& state;
  const PreparePostScriptFont& prepare;
  int k;  // device pixels a picture pixel
  int dpiY;
  std::string font;  // the font last set, with its matrix
  int leftOut = 0;

  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0) out.Write(std::string(line, std::min<size_t>(size_t(n), sizeof line - 1)));
  }

  void Plain() {
    state.regionOpen = false;
    state.fillPattern = state.fillGradient = false;
    state.colour16 = false;
  }
  // A shape drawn within its clip: when the clip does not hold the shape's box, the clip's
  // rectangles bound it, inside a saved state (whose restoring loses what the printer was told).
  template <typename Draw>
  void Clipped(const std::vector<RECT>& clip, const RECT& bounds, Draw draw) {
    bool held = clip.empty();
    for (const RECT& r : clip) held = held || Within(r, bounds);
    if (held) {
      draw();
      return;
    }
    out.SaveState();
    out.NewPath();
    for (const RECT& r : clip)
      if (r.right > r.left && r.bottom > r.top) out.RectanglePath(r.left * k, r.top * k, r.right * k, r.bottom * k);
    out.Write("clip np\n");
    draw();
    out.RestoreState();
    out.NewPage();
    font.clear();
  }

  void Fills(const vrplat::gdi::PrintedDrawing* d, size_t n) override {
    Plain();
    state.alternateFill = false;
    Components(d->colour, state.fillRgb);
    out.NewPath();
    for (size_t i = 0; i < n; ++i)
      for (const RECT& r : d[i].rects)
        if (r.right > r.left && r.bottom > r.top) out.RectanglePath(r.left * k, r.top * k, r.right * k, r.bottom * k);
    out.PaintPath(0x2000);
  }
  // A line through the centres of the pixels it runs through, in its pen's width, with round
  // ends and joins or square ones.
  void Line(const vrplat::gdi::PrintedDrawing& d) override {
    Plain();
    Components(d.colour, state.penRgb);
    state.penWidth = uint32_t(std::max(1, d.penWidth) * k);
    state.startEnd = state.endEnd = d.squareEnds ? 2 : 1;
    state.joinsEnabled = true;
    state.join = d.squareEnds ? 2 : 3;
    state.hasDash = false;
    std::vector<GfxPoint> points;
    points.reserve(d.line.size());
    RECT bounds{d.line[0].x, d.line[0].y, d.line[0].x, d.line[0].y};
    for (const POINT& p : d.line) {
      points.push_back({int32_t(p.x * k + k / 2), int32_t(p.y * k + k / 2)});
      bounds.left = std::min(bounds.left, p.x), bounds.top = std::min(bounds.top, p.y);
      bounds.right = std::max(bounds.right, p.x + 1), bounds.bottom = std::max(bounds.bottom, p.y + 1);
    }
    const LONG half = (std::max(1, d.penWidth) + 1) / 2;
    bounds = RECT{bounds.left - half, bounds.top - half, bounds.right + half, bounds.bottom + half};
    Clipped(d.rects, bounds, [&] { out.DrawPolyline(points.data(), uint32_t(points.size()), 0x8000); });
  }
  void Polygons(const vrplat::gdi::PrintedDrawing& d) override {
    Plain();
    state.alternateFill = d.fillMode == ALTERNATE;
    Components(d.colour, state.fillRgb);
    RECT bounds{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const POINT& p : d.polygon) {
      bounds.left = std::min(bounds.left, p.x), bounds.top = std::min(bounds.top, p.y);
      bounds.right = std::max(bounds.right, p.x), bounds.bottom = std::max(bounds.bottom, p.y);
    }
    Clipped(d.rects, bounds, [&] {
      out.NewPath();
      size_t at = 0;
      for (int count : d.counts) {
        if (count <= 0 || at + size_t(count) > d.polygon.size()) break;
        for (int i = 0; i < count; ++i) {
          const POINT& p = d.polygon[at + size_t(i)];
          if (i == 0) out.MoveTo(int32_t(p.x * k), int32_t(p.y * k));
          else out.LineTo(int32_t(p.x * k), int32_t(p.y * k));
        }
        out.ClosePath();
        at += size_t(count);
      }
      out.PaintPath(0x2000);
    });
  }
  // The picture's part as an image of its rows from the top, in ASCII85.
  void Picture(const uint32_t* pixels, int pw, int ph, const RECT& box, int x0, int y0, int x1, int y1) override {
    const double bw = double(box.right - box.left), bh = double(box.bottom - box.top);
    const size_t w = size_t(x1 - x0), h = size_t(y1 - y0), bytes = w * h * 3;
    const size_t text = bytes / 4 * 5 + 5;
    std::vector<char> buffer(std::max(bytes, text + text / 75 + 16));
    char* to = buffer.data();
    for (size_t y = size_t(y0); y < size_t(y1); ++y) {
      const uint32_t* row = pixels + y * size_t(pw) + size_t(x0);
      for (size_t x = 0; x < w; ++x)
        *to++ = char(row[x] >> 16), *to++ = char(row[x] >> 8), *to++ = char(row[x]);
    }
    size_t n = Ascii85InPlace(buffer.data(), buffer.size(), bytes);
    const double left = (box.left + x0 * bw / pw) * k, top = (box.top + y0 * bh / ph) * k;
    const double right = (box.left + x1 * bw / pw) * k, bottom = (box.top + y1 * bh / ph) * k;
    Printf("gs %f %f tr %f %f sc\n%zu %zu 8 [%zu 0 0 %zu 0 0] currentfile /ASCII85Decode filter false 3 colorimage\n",
           left, top, right - left, bottom - top, w, h, w, h);
    out.Write(std::string(buffer.data(), n) + "~>\ngr\n");
  }

  // A run of glyphs shown in the font the downloader made available for its logical font:
  // a Type 1 font of its outlines scaled to its size, else a Type 3 font of its glyphs at the
  // device's size; each glyph at the place the layout gave it.
  void Texts(const vrplat::gdi::PrintedText* texts, size_t count) override {
    for (size_t i = 0; i < count; ++i) Text(texts[i]);
  }
  void Text(const vrplat::gdi::PrintedText& t) {
    std::string codes;
    for (const vrplat::gdi::PrintedGlyph& g : t.glyphs) codes += char(g.code);
    if (codes.empty()) return;
    PsFont f;
    f.kind = 4;
    f.face = t.face;
    f.weight = t.weight > 0 ? t.weight : 400;
    f.italic = t.italic;
    const int pixels = t.ppemY * k;  // the em in device pixels
    f.size = int(std::lround(double(pixels) * 1200 / std::max(1, dpiY)));
    std::string name;
    if (t.face.empty() || !prepare(f, codes, &name)) {
      f.kind = 2;
      if (t.face.empty() || !prepare(f, codes, &name)) {
        ++leftOut;
        return;
      }
    }
    const double angle = t.escapement * M_PI / 1800.0, cs = std::cos(angle), sn = std::sin(angle);
    char matrix[200];
    if (f.kind == 4) {
      const double sx = double(t.ppemX) * k, sy = double(pixels);
      std::snprintf(matrix, sizeof matrix, "[%f %f %f %f 0 0]", sx * cs, -sx * sn, -sy * sn, -sy * cs);
    } else {
      // The glyphs' bitmaps are the device's pixels already.
      const double s = double(std::max(1, dpiY)) / 1200;
      std::snprintf(matrix, sizeof matrix, "[%f %f %f %f 0 0]", s * cs, -s * sn, -s * sn, -s * cs);
    }
    std::string set = "/" + name + " findfont " + matrix + " makefont setfont\n";
    if (set != font) {
      out.Write(set);
      font = set;
    }
    uint16_t rgb[3];
    Components(t.colour, rgb);
    state.colour16 = false;
    out.SetColour(rgb);
    // At most 200 glyphs a line: where each starts, the codes, then each glyph's step to the next.
    static const char kDigits[] = "0123456789ABCDEF";
    for (size_t from = 0; from < t.glyphs.size(); from += 200) {
      const size_t to = std::min(t.glyphs.size(), from + 200);
      std::string line = std::to_string(t.glyphs[from].x * k) + " " + std::to_string(t.glyphs[from].y * k) + " m <";
      for (size_t i = from; i < to; ++i) line += kDigits[t.glyphs[i].code >> 4], line += kDigits[t.glyphs[i].code & 15];
      line += "> [";
      for (size_t i = from; i < to; ++i) {
        const int dx = i + 1 < to ? (t.glyphs[i + 1].x - t.glyphs[i].x) * k : 0;
        const int dy = i + 1 < to ? (t.glyphs[i + 1].y - t.glyphs[i].y) * k : 0;
        line += std::to_string(dx) + " " + std::to_string(dy) + (i + 1 < to ? " " : "");
      }
      line += "] xyshow\n";
      out.Write(line);
    }
  }
};

}  // namespace

int WriteRecordedPostScript(CPostScriptPublisher& publisher, PostScriptGraphics& graphics,
                            const PreparePostScriptFont& prepare,
                            const vrplat::gdi::PrintedPage& page, const std::vector<vrplat::gdi::PrintedDrawing>& drawings,
                            const std::vector<vrplat::gdi::PrintedText>& texts, int divisor, int dpiY) {
  PageWriter out(publisher, graphics.state, prepare, std::max(1, divisor), dpiY);
  WalkRecordedPage(out, page, drawings, texts);
  return out.leftOut;
}

PostScriptPages::PostScriptPages(CPostScriptPublisher& publisher, HDC printer) : publisher_(publisher) {
  fontContext_ = CreateCompatibleDC(nullptr);
  // The job's graphics object is new; nothing has been told the printer in this job.
  publisher_.SetGraphics(&graphics_);
  publisher_.NewJob();
  Rebind(printer);
}

PostScriptPages::~PostScriptPages() {
  if (recorder_) {
    if (started_) AbortDoc(recorder_);
    DeleteDC(recorder_);
  }
  for (auto& [key, font] : deviceFonts_) DeleteObject(font);
  if (fontContext_) DeleteDC(fontContext_);
  if (publisher_.GetGraphics() == &graphics_) publisher_.SetGraphics(nullptr);
}

bool PostScriptPages::Rebind(HDC printer) {
  if (open_) return false;
  printer_ = printer;
  vrplat::gdi::PrinterGeometry geometry;
  int pictureX = 0, pictureY = 0;
  if (!printer || !vrplat::gdi::PrintedGeometry(printer, geometry, pictureX, pictureY)) return false;
  if (recorder_) {
    if (started_) EndDoc(recorder_);
    DeleteDC(recorder_);
    started_ = false;
  }
  geometry.postScript = false;
  recorder_ = vrplat::gdi::CreatePageRecorderDC(geometry);
  divisor_ = pictureX > 0 ? std::max(1, geometry.dpiX / pictureX) : 1;
  publisher_.dc = printer;
  publisher_.dpiX = geometry.dpiX;
  dpiY_ = geometry.dpiY;
  return recorder_ != nullptr;
}

bool PostScriptPages::StartPage() {
  if (!recorder_) return false;
  if (open_) return true;
  if (!started_) {
    DOCINFOA info{sizeof(DOCINFOA), "PostScript", nullptr, nullptr, 0};
    if (StartDocA(recorder_, &info) <= 0) return false;
    started_ = true;
  }
  if (::StartPage(recorder_) <= 0) return false;
  open_ = true;
  publisher_.NewPage();
  return true;
}

bool PostScriptPages::Flush(bool more) {
  if (!open_) return true;
  open_ = false;
  if (EndPage(recorder_) <= 0) return false;
  vrplat::gdi::PrintedPage page;
  const std::vector<vrplat::gdi::PrintedDrawing>* drawings = nullptr;
  const std::vector<vrplat::gdi::PrintedText>* texts = nullptr;
  const int index = vrplat::gdi::PrintedPageCount(recorder_) - 1;
  if (vrplat::gdi::GetPrintedDrawings(recorder_, index, page, drawings) &&
      vrplat::gdi::GetPrintedTexts(recorder_, index, texts) && drawings && texts) {
    // Fonts go into the printer's global memory, so that the page's end does not take them
    // with it: they are sent once for the job.
    auto prepare = [this](const PsFont& font, const std::string& codes, std::string* name) {
      bool global = false;
      fonts_.UseDevice(
          fontContext_, [this](const PsFont& f) { return FontOf(f); },
          [this, &global](const std::string& text) {
            if (!global) publisher_.Write("currentglobal true setglobal\n"), global = true;
            return publisher_.Write(text);
          },
          publisher_.dpiX, dpiY_);
      int ready = fonts_.Prepare(font, codes);
      if (global) publisher_.Write("\nsetglobal\n");
      *name = PostScriptFontName(font, fonts_.options);
      return ready;
    };
    textsLeftOut += WriteRecordedPostScript(publisher_, graphics_, prepare, page, *drawings, *texts, divisor_, dpiY_);
  }
  return !more || StartPage();
}

HFONT PostScriptPages::FontOf(const PsFont& font) {
  // Outlines are taken at the font's em whatever its size; bitmaps at its size on the device.
  const int height = font.kind == 4 ? 0 : std::max(1, int(std::lround(double(font.size) * dpiY_ / 1200)));
  auto key = std::make_tuple(font.face + (font.italic ? "/i" : "/r") + std::to_string(height), font.weight, font.kind == 4);
  auto it = deviceFonts_.find(key);
  if (it != deviceFonts_.end()) return it->second;
  HFONT made = CreateFontA(height ? -height : -100, 0, 0, 0, font.weight, font.italic ? TRUE : FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                           font.face.c_str());
  if (made) deviceFonts_[key] = made;
  return made;
}

}  // namespace printhost
