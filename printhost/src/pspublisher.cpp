// The PostScript publisher: each drawing operation a line of PostScript, the colour, cap, join
// and width written only when they change, patterns tiled to a square and gradients handed to
// the prologue's procedure.
#include "printhost/pspublisher.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "printhost/support.h"
#include "win32/gdi.h"

namespace printhost {

// Sends the text through the channel when one is set, else through the device context, and fails
// when there is neither. Text of up to kBlock bytes goes in one call and longer text in pieces of
// kChunk. A call counts as good only when it reports exactly the bytes it was given.
bool CPostScriptPublisher::Write(const std::string& text) {
  auto send = [&](const char* bytes, size_t n) -> bool {
    if (channel) return channel(bytes, n) == int(n);
    if (!dc) return false;
    // The escape wants a 16-bit byte count ahead of the data, so a piece may not pass 65535 bytes.
    std::vector<char> block(2 + n);
    uint16_t count = uint16_t(n);
    std::memcpy(block.data(), &count, 2);
    std::memcpy(block.data() + 2, bytes, n);
    return Escape(dc, PASSTHROUGH, int(block.size()), block.data(), nullptr) == int(n);
  };
  if (text.size() <= kBlock) return send(text.data(), text.size());
  bool all = true;
  // send stands before && all so that a failed piece does not keep the later ones from going out;
  // the result is still false.
  for (size_t at = 0; at < text.size(); at += kChunk) all = send(text.data() + at, std::min(kChunk, text.size() - at)) && all;
  return all;
}

bool CPostScriptPublisher::Printf(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return false;
  // vsnprintf returns the length it wanted, not the length it stored: output of 600 characters is
  // cut to the 511 that fit.
  return Write(std::string(line, std::min<size_t>(size_t(n), sizeof line - 1)));
}

// No component, cap, join or width equals -1, so the next use of each is written out again even if
// its value is the one last sent.
void CPostScriptPublisher::NewJob() {
  colour_[0] = colour_[1] = colour_[2] = -1;
  cap_ = join_ = -1;
  width_ = -1;
}

// The comma drops the write's result: the path methods return 0 even when nothing reached the
// printer.
int CPostScriptPublisher::MoveTo(int32_t x, int32_t y) { return Printf("%d %d m\n", x, y), 0; }
int CPostScriptPublisher::LineTo(int32_t x, int32_t y) { return Printf("%d %d li\n", x, y), 0; }
int CPostScriptPublisher::CurveTo(const GfxPoint p[3]) {
  return Printf("%d %d %d %d %d %d cv\n", p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y), 0;
}
int CPostScriptPublisher::StrokePath() { return Write("s bzcl\n"), 0; }
int CPostScriptPublisher::NewPath() { return Write("np\n"), 0; }
int CPostScriptPublisher::ClosePath() { return Write("cp\n"), 0; }
int CPostScriptPublisher::SaveState() {
  SaveKept();
  return Write("gs\n"), 0;
}
// Must pair with SaveState. Only the kept transform is put back here; the remembered colour, cap,
// join and width stay as last written, so a caller that changed them in between has to have them
// forgotten.
int CPostScriptPublisher::RestoreState() {
  RestoreKept();
  return Write("gr\n"), 0;
}

// Starts no new path, so several rectangles can be gathered into one and painted or clipped
// together.
int CPostScriptPublisher::RectanglePath(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  MoveTo(x1, y1);
  LineTo(x2, y1);
  LineTo(x2, y2);
  LineTo(x1, y2);
  return ClosePath();
}

int CPostScriptPublisher::SetTransform() {
  GfxMatrix n;
  // PostScript multiplies a matrix onto the current one, so only the step from the transform last
  // sent is written: after a scale of 2, a scale of 6 goes out as 3. No step, no output.
  if (!NextTransform(State().transform, &n)) return 0;
  if (n.b == 0 && n.c == 0 && n.e == 0 && n.f == 0) Printf("%f %f sc\n", n.a, n.d);
  else if (n.a == 1 && n.d == 1 && n.b == 0 && n.c == 0) Printf("%f %f tr\n", n.e, n.f);
  else Printf("[%f %f %f %f %f %f] concat\n", n.a, n.b, n.c, n.d, n.e, n.f);
  return 0;
}

// Heads sized for the pen's own width, filled in the colour then current.
int CPostScriptPublisher::DrawPolyline(const GfxPoint* points, uint32_t count, uint16_t flags) {
  return PublishPolyline(points, count, flags, double(State().penWidth), [this] { FillPath(); });
}

void CPostScriptPublisher::Colour(const uint16_t rgb[3]) {
  if (colour_[0] == rgb[0] && colour_[1] == rgb[1] && colour_[2] == rgb[2]) return;
  // setrgbcolor takes 0 to 1: an 8-bit 128 becomes 0.501961.
  const double range = State().colour16 ? 65535.0 : 255.0;
  Printf("%f %f %f setrgbcolor\n", rgb[0] / range, rgb[1] / range, rgb[2] / range);
  for (int i = 0; i < 3; ++i) colour_[i] = rgb[i];
}

int CPostScriptPublisher::PaintPath(uint16_t flags) {
  const GfxState& s = State();
  // While a region is open the path is only being gathered, and painting would use it up.
  if (s.regionOpen) return 0;
  if (flags & 0x2000) {
    if (s.fillPattern) SetPatternColor();
    else Colour(s.fillRgb);
    // Filled and stroked: the fill may not change what the stroke is drawn with.
    if (flags & 0x8000) Write("gs\n");
    // The fill colour goes out before gs, so colour_ still matches the printer after gr. Filling
    // clears the current path in PostScript, and gr brings it back for the stroke.
    FillPath();
    if (flags & 0x8000) Write("gr\n");
    if (s.fillPattern) Write("unsetpat\n");
  }
  if (flags & 0x8000) {
    Colour(s.penRgb);
    SetDash();
    SetLineCap();
    SetLineJoin();
    SetLineWidth();
    StrokePath();
  }
  return 0;
}

int CPostScriptPublisher::FillPath() {
  const GfxState& s = State();
  if (s.fillGradient) return FillGradient();
  // PostScript's own fill follows the nonzero winding rule, so alternate filling needs the other
  // operator.
  Write(s.alternateFill ? "f\n" : "fill\n");
  return 0;
}

// Writes setpat's operands in order: the colour pair, the bitmap as a hexadecimal string, then the
// sizes. Black on opaque white opens with [[255 255 255][0 0 0]]; a transparent side is null in
// its place.
int CPostScriptPublisher::SetPatternColor() {
  const GfxState& s = State();
  const bool grey = s.colourModel == 3;
  std::string out;
  char text[96];
  if (s.patternColour) {
    if (grey) std::snprintf(text, sizeof text, "%d 255 div g\n", s.patternFore[0]);
    else std::snprintf(text, sizeof text, "%d %d %d c ", s.patternFore[0], s.patternFore[1], s.patternFore[2]);
    out += text;
  }
  auto rgb = [&](const uint8_t c[3]) {
    std::snprintf(text, sizeof text, "[%d %d %d]", c[0], grey ? c[0] : c[1], grey ? c[0] : c[2]);
    return std::string(text);
  };
  out += s.backTransparent ? "[null " : "[" + rgb(s.patternBack);
  out += s.foreTransparent ? " null]\n<" : rgb(s.patternFore) + "]\n<";
  Write(out);

  // The bitmap tiled to a square: whole copies across and down until both sides meet.
  const uint32_t rows = s.patternRows, columns = s.patternColumns, rowBytes = s.patternRowBytes;
  // A bitmap shorter than its rows claim is not read at all; the string is then empty and the size
  // stays untiled. Zero rows or columns would also never let the two sides meet.
  const bool whole = rows > 0 && columns > 0 && rowBytes > 0 && s.patternBits.size() >= size_t(rows) * rowBytes;
  uint64_t width = columns, height = rows;
  uint32_t across = 1, down = 1;
  if (whole) {
    // 8 columns by 12 rows grow to 16 by 12, 16 by 24, then 24 by 24: three across, two down. At
    // 4096 copies the loop gives up, and the tile may then not be square.
    while (width != height && across < 4096 && down < 4096) {
      if (width < height) width += columns, ++across;
      else height += rows, ++down;
    }
  }
  std::string bits;
  auto row = [&](uint32_t r) { bits.append(reinterpret_cast<const char*>(&s.patternBits[size_t(r) * rowBytes]), rowBytes); };
  if (whole) {
    // Each row is repeated across before the next one starts, as the string runs line by line
    // through the whole tile.
    for (uint32_t v = 0; v < down; ++v)
      for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t h = 0; h < across; ++h) row(r);
  }
  // In hexadecimal, at most 1024 bytes of bitmap at a time.
  for (size_t at = 0; at < bits.size(); at += 1024) {
    size_t n = std::min<size_t>(1024, bits.size() - at);
    // The bytes sit at the front of a buffer with room for two digits each, since they are widened
    // in place.
    std::vector<char> hex(2 * n + 1);
    std::memcpy(hex.data(), bits.data() + at, n);
    HexInPlace(hex.data(), 2 * n);
    Write(std::string(hex.data(), 2 * n));
  }
  // A tile 24 square ends in 3 3 24 24 setpat at 600 dpi and in 6 6 24 24 setpat below that.
  const uint64_t cell = dpiX >= 600 ? 8 : 4;
  Printf(">\n%llu %llu %llu %llu setpat\n", (unsigned long long)(width / cell), (unsigned long long)(height / cell),
         (unsigned long long)width, (unsigned long long)height);
  return 0;
}

int CPostScriptPublisher::FillGradient() {
  const GfxState& s = State();
  const bool grey = s.colourModel == 3 || s.colourModel == 255;
  std::string out = grey ? "/cml 0 def\n" : "/cml 1 def\n";
  char text[160];
  // The grey weights add up to 65537, so white, 65535 in each component, gives 4294967295, and the
  // shift by 24 leaves exactly 255.
  auto stop = [&](const std::array<uint16_t, 3>& c) {
    if (grey)
      std::snprintf(text, sizeof text, "%d ", int((19661ULL * c[0] + 38667ULL * c[1] + 7209ULL * c[2]) >> 24));
    else std::snprintf(text, sizeof text, "%d %d %d ", c[0], c[1], c[2]);
    out += text;
  };
  if (!s.gradientStops.empty()) {
    // Only the two end colours are sent; a single stop serves as both, and stops in between are
    // dropped.
    stop(s.gradientStops.front());
    stop(s.gradientStops.back());
  }
  std::snprintf(text, sizeof text, "%f %f %d %d %d [", s.gradientCentreX / 65535.0, s.gradientCentreY / 65535.0,
                s.gradientKind - 1, s.gradientAngle, s.gradientSteps);
  out += text;
  // Box values are in 65536ths, so 98304 is written as 1.5; without a box the brackets stay empty.
  if (s.gradientBox) {
    std::snprintf(text, sizeof text, "%f %f %f %f", s.gradientBoxValues[0] / 65536.0, s.gradientBoxValues[1] / 65536.0,
                  s.gradientBoxValues[2] / 65536.0, s.gradientBoxValues[3] / 65536.0);
    out += text;
  }
  out += "] gf\n";
  Write(out);
  return 0;
}

int CPostScriptPublisher::SetDash() {
  const GfxState& s = State();
  if (!s.hasDash && !HaveKept()) {
    Write("[] 0 sd\n");
  } else if (s.hasDash && HaveKept()) {
    std::string out = "[";
    char text[32];
    // Lengths lose their fractions: dashes of 6.8 and 3 with phase 0 give [6 3 ] 0 sd.
    for (float d : s.dash) std::snprintf(text, sizeof text, "%d ", int(d)), out += text;
    std::snprintf(text, sizeof text, "] %d sd\n", int(s.dashPhase));
    Write(out + text);
  }
  return 0;
}

int CPostScriptPublisher::SetLineCap() {
  const GfxState& s = State();
  // One stroke has one cap, so ends that differ write nothing and the last cap stays. PaintPath
  // ignores this result and strokes anyway.
  if (s.startEnd != s.endEnd) return kGfxFailed;
  int cap = s.startEnd == 1 ? 1 : s.startEnd == 2 ? 2 : 0;
  if (cap != cap_) Printf("%d lc\n", cap), cap_ = cap;
  return 0;
}

int CPostScriptPublisher::SetLineJoin() {
  const GfxState& s = State();
  if (!s.joinsEnabled) return 0;
  // PostScript's joins are 0 mitred, 1 round and 2 bevelled; values other than 2 and 3 come out
  // bevelled.
  int join = s.join == 2 ? 0 : s.join == 3 ? 1 : 2;
  if (join != join_) Printf("%d setlinejoin\n", join), join_ = join;
  return 0;
}

int CPostScriptPublisher::SetLineWidth() {
  const GfxState& s = State();
  // Compared in 64 bits so that no unsigned width can be mistaken for the -1 of a new job.
  if (int64_t(s.penWidth) != width_) Printf("%u w\n", s.penWidth), width_ = s.penWidth;
  return 0;
}

}  // namespace printhost
