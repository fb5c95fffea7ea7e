// The graphics library's line styles, fills and colour set-up: dashes, ends, joins and
// arrowheads outlined as polygons, fill modes and mixes, patterns, textures and gradients,
// palettes, correction tables, and pictures sent in chunks of rows.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "maker/gfxi110.h"
#include "win32/gdi.h"

// ---- setting the attributes ---------------------------------------------------------------------

int CGIBASE::LineSetStyle(const uint16_t* dashes, uint32_t n, uint8_t, uint8_t, uint8_t) {
  // A null pointer passes with n 0; the list is then empty, which means a solid line.
  if (n && !dashes) return GIERR_ARGUMENT;
  attrs_.dash.assign(dashes, dashes + n);
  // A style of nothing but gaps, or an odd count of zeros, draws as solid.
  bool any = false;
  for (uint16_t d : attrs_.dash) any |= d != 0;
  // With nothing but zero lengths the walk in StrokeLine would cut again and again without moving
  // along the line, so the list is emptied; {0, 5} is kept.
  if (!any) attrs_.dash.clear();
  // An odd list is repeated so that even places are dashes and odd places gaps: {6, 2, 3} becomes
  // 6 on, 2 off, 3 on, 6 off, 2 on, 3 off. The copy is needed because a vector's insert may not
  // take its range from the vector itself.
  if (attrs_.dash.size() % 2) {
    std::vector<uint16_t> twice = attrs_.dash;
    attrs_.dash.insert(attrs_.dash.end(), twice.begin(), twice.end());
  }
  return 0;
}

// Both ends are checked before either is stored, so a refused call leaves the old pair in place.
int CGIBASE::LineSetEnds(uint8_t start, uint8_t end, uint8_t) {
  auto known = [](uint8_t e) { return e <= 2 || e == 10 || e == 255; };
  if (!known(start) || !known(end)) return GIERR_ARGUMENT;
  attrs_.startEnd = start, attrs_.endEnd = end;
  return 0;
}

// Any value is taken; StrokeLine draws 0 and 3 round, 2 mitred and the rest bevelled.
int CGIBASE::LineSetJoin(uint8_t join, uint8_t) {
  attrs_.join = join;
  return 0;
}

int CGIBASE::LineSetArrowScale(float scale) {
  // Written as a negation so that a NaN, which fails every comparison, is refused too.
  if (!(scale > 0) || scale > 100) return GIERR_ARGUMENT;
  attrs_.arrowScale = scale;
  return 0;
}

// False for the defaults of Attributes, which leaves the line to the device's pen. Flat ends asked
// for by name (0) count as a style, although StrokeLine draws 0 and 255 alike once it outlines a
// line.
bool CGIBASE::LineQueryIsStyle() const {
  return !attrs_.dash.empty() || attrs_.startEnd != 255 || attrs_.endEnd != 255 || attrs_.join != 0;
}

int CGIBASE::FillMethodSet(uint8_t method, uint8_t) {
  if (method != ALTERNATE && method != WINDING) return GIERR_ARGUMENT;
  attrs_.fillMode = method;
  return 0;
}

int CGIBASE::MixSet(uint8_t mode, uint8_t) {
  if (mode < R2_BLACK || mode > R2_WHITE) return GIERR_ARGUMENT;
  attrs_.mix = mode;
  return 0;
}

// The height is not passed in but follows from the size: 12 pixels a row take 2 bytes, so 7 bytes
// make 3 rows and the last byte is dropped.
int CGIBASE::PatternSet(const uint8_t* bits, uint32_t size, uint32_t width, uint8_t, uint8_t, uint8_t) {
  if (size == 0) {
    attrs_.pattern.clear();
    attrs_.patternWidth = attrs_.patternHeight = 0;
    return 0;
  }
  uint32_t rowBytes = (width + 7) / 8;
  // The tests on width come before the division, so rowBytes is at least 1 by then and cannot have
  // wrapped round.
  if (!bits || width == 0 || width > 4096 || size < rowBytes || size / rowBytes > 4096) return GIERR_ARGUMENT;
  attrs_.patternHeight = size / rowBytes;
  attrs_.patternWidth = width;
  attrs_.pattern.assign(bits, bits + size_t(rowBytes) * attrs_.patternHeight);
  // Pattern, texture and gradient shut each other out: setting one ends the other two.
  // FillPolygons looks for the gradient first, so one left on would hide the new pattern.
  attrs_.texture.clear();
  attrs_.gradient = 0;
  return 0;
}

int CGIBASE::ColorSetGradient(uint8_t kind, const uint32_t* colours, uint32_t n, const uint16_t* positions, float angle,
                              uint16_t centreX, uint16_t centreY, uint8_t, const int32_t* box) {
  // Ending a gradient leaves a pattern or texture set after it in place.
  if (kind == 0) {
    attrs_.gradient = 0;
    attrs_.gradientColours.clear();
    attrs_.gradientPositions.clear();
    return 0;
  }
  if ((kind != 1 && kind != 3) || n == 0 || n > 256 || !colours || !std::isfinite(angle)) return GIERR_ARGUMENT;
  attrs_.gradient = kind;
  attrs_.gradientColours.assign(colours, colours + n);
  attrs_.gradientPositions.clear();
  // Without positions the colours are spread evenly: five of them land on 0, 16383, 32767, 49151
  // and 65535. A lone colour sits at 0, which also avoids dividing by n - 1. The search in
  // FillGradient needs positions that do not fall, hence the pass after this loop.
  for (uint32_t i = 0; i < n; ++i)
    attrs_.gradientPositions.push_back(positions ? positions[i] : uint16_t(n == 1 ? 0 : 65535u * i / (n - 1)));
  // Positions out of order are kept in order.
  for (size_t i = 1; i < n; ++i)
    attrs_.gradientPositions[i] = std::max(attrs_.gradientPositions[i], attrs_.gradientPositions[i - 1]);
  attrs_.gradientAngle = angle;
  attrs_.gradientX = std::min<uint16_t>(centreX, 100), attrs_.gradientY = std::min<uint16_t>(centreY, 100);
  attrs_.gradientBoxed = box != nullptr;
  if (box) std::copy(box, box + 4, attrs_.gradientBox);
  attrs_.pattern.clear();
  attrs_.texture.clear();
  return 0;
}

// The palette is read when a texture or a chunked picture is set up, so a change here does not
// recolour one that is already made. With n 0 the table is emptied and grey levels come back.
int CGIBASE::ColorSetPalette(uint8_t, const uint32_t* colours, uint32_t n) {
  if (n > 256 || (n && !colours)) return GIERR_ARGUMENT;
  palette_.assign(colours, colours + n);
  return 0;
}

int CGIBASE::ColorSet16Flag(uint8_t on) {
  attrs_.colour16 = on != 0;
  return 0;
}

// Each table given must hold 256 bytes, one for each component value. They are copied, so the
// caller may drop them after the call.
int CGIBASE::ColorSetDIX(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t) {
  if (!red) {
    attrs_.corrected = false;
    return 0;
  }
  const uint8_t* tables[3] = {red, green ? green : red, blue ? blue : red};
  for (int i = 0; i < 3; ++i) std::memcpy(attrs_.correction[i], tables[i], 256);
  attrs_.corrected = true;
  return 0;
}

uint32_t CGIBASE::Corrected(uint32_t colour) const {
  if (!attrs_.corrected) return colour;
  return RGB(attrs_.correction[0][GetRValue(colour)], attrs_.correction[1][GetGValue(colour)],
             attrs_.correction[2][GetBValue(colour)]);
}

namespace {

// Rows of a picture of 1 to 8 bits (through `table`) or 24 bits as 0x00RRGGBB, top down.
std::vector<uint32_t> Unpack(uint32_t width, uint32_t height, int bits, bool topDown, const uint8_t* data,
                             const std::vector<uint32_t>& table) {
  // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, so 8 words or 32
  // bytes. The caller must have checked that `data` holds stride times height bytes, as nothing is
  // checked here.
  size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
  std::vector<uint32_t> out(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = data + stride * (topDown ? y : height - 1 - y);
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t c;
      if (bits <= 8) {
        // The leftmost pixel is in the highest bits of a byte. For 4 bits and x = 3 the byte is 12
        // / 8 = 1 and the shift 8 - 4 - 4 = 0, so the low half of the second byte is taken.
        unsigned index = (row[size_t(x) * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1u << bits) - 1);
        // A table may hold fewer colours than the bits can index; an index past its end gives
        // black instead of a read beyond the table.
        c = index < table.size() ? table[index] : 0;
        // A COLORREF has red in its lowest byte; the order is turned round to 0x00RRGGBB, the
        // layout of the 32-bit picture that FillPolygons makes its brush from.
        c = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
      } else {
        const uint8_t* p = row + size_t(x) * 3;
        c = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      }
      out[size_t(y) * width + x] = c;
    }
  }
  return out;
}

// Colours (COLORREF) for the indexes of a picture, from the first source there is: the picture's
// own table, then the palette set on the object, then grey levels. Above 8 bits the pixels hold
// their colours and the result is empty. A cut-off last entry of the picture's table is left out.
std::vector<uint32_t> TableOf(const uint8_t* table, size_t size, int bits, const std::vector<uint32_t>& palette) {
  std::vector<uint32_t> out;
  if (bits > 8) return out;
  size_t colours = size_t(1) << bits;
  if (table && size >= 4)
    for (size_t i = 0; i < colours && 4 * i + 3 < size; ++i)
      out.push_back(RGB(table[4 * i + 2], table[4 * i + 1], table[4 * i]));
  else if (!palette.empty())
    out = palette;
  else
    for (size_t i = 0; i < colours; ++i) {
      // Grey levels run evenly from black to white: with 4 bits index 7 gives 7 * 255 / 15 = 119,
      // with 1 bit the two are 0 and 255.
      BYTE v = BYTE(i * 255 / (colours - 1));
      out.push_back(RGB(v, v, v));
    }
  return out;
}

}  // namespace

// The pixels are unpacked once, here, into full colours, so later fills need neither the caller's
// data nor its table. A refused call leaves the fill as it was.
int CGIBASE::TextureCreateAndSet(uint32_t width, uint32_t height, int bits, bool topDown, const uint8_t* data,
                                 size_t size, const uint8_t* table, size_t tableSize) {
  if (width == 0 || height == 0) {
    attrs_.texture.clear();
    attrs_.textureWidth = attrs_.textureHeight = 0;
    return 0;
  }
  if ((bits != 1 && bits != 4 && bits != 8 && bits != 24) || width > 4096 || height > 4096) return GIERR_ARGUMENT;
  size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
  // Unpack reads whole padded rows without a check of its own, so the data must cover all of them.
  if (!data || stride * height > size) return GIERR_ARGUMENT;
  attrs_.texture = Unpack(width, height, bits, topDown, data, TableOf(table, tableSize, bits, palette_));
  attrs_.textureWidth = width, attrs_.textureHeight = height;
  attrs_.pattern.clear();
  attrs_.gradient = 0;
  return 0;
}

int CGIBASE::TextureSetReference(int32_t x, int32_t y) {
  // Kept in drawing units; FillPolygons takes the point to the device at each textured fill, so it
  // follows the transform of that moment.
  attrs_.textureX = x, attrs_.textureY = y;
  return 0;
}

// ---- lines in a style ---------------------------------------------------------------------------

namespace {

// Outline points stay in doubles until Outline::Add rounds them, so offsets of half a pen width
// are not lost on thin lines.
struct Pt {
  double x, y;
};

// Polygons of the outline of a styled line, each counter-clockwise on the device so that a
// winding fill of all of them is their union.
struct Outline {
  std::vector<std::vector<POINT>> polygons;
  void Add(std::vector<Pt> p) {
    if (p.size() < 3) return;
    // Twice the signed area, whose sign tells the direction: (0,0), (10,0), (10,10) gives 100 and
    // is kept, the same points the other way give -100 and are reversed. Under a winding fill,
    // overlapping pieces of opposite directions would cancel out and leave holes.
    double area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
      const Pt &a = p[i], &b = p[(i + 1) % p.size()];
      area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(p.begin(), p.end());
    std::vector<POINT> out;
    for (const Pt& q : p) out.push_back(POINT{LONG(std::lround(q.x)), LONG(std::lround(q.y))});
    polygons.push_back(std::move(out));
  }
  void Disc(Pt c, double r) {
    // About two sides for each pixel of radius, from 8 to 64: radius 3 gets 8 sides, radius 20
    // gets 40.
    int n = std::clamp(int(r * 2), 8, 64);
    std::vector<Pt> p;
    for (int i = 0; i < n; ++i) p.push_back({c.x + r * std::cos(2 * M_PI * i / n), c.y + r * std::sin(2 * M_PI * i / n)});
    Add(p);
  }
};

// The offset of length r at right angles to the way from a to b: from (0,0) to (10,0) with r = 2
// it is (0,2). Points that coincide have no direction and give (0,0), which StrokeLine tests for.
Pt Normal(Pt a, Pt b, double r) {
  double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
  return l > 0 ? Pt{-dy / l * r, dx / l * r} : Pt{0, 0};
}

}  // namespace

// A line in no style goes to the device's pen. Any other is cut into dashes, and its segments,
// joins and ends become overlapping polygons that are filled in one call, so that overlaps do not
// show.
int CGIWINPRINTER::StrokeLine(const std::vector<POINT>& devicePoints, bool closed) {
  if (devicePoints.size() < 2) return 0;
  if (!LineQueryIsStyle()) {
    HPEN pen = CreatePen(PS_SOLID, DevicePenWidth(), Corrected(attrs_.line));
    HGDIOBJ old = SelectObject(dc_, pen);
    int oldMix = SetROP2(dc_, attrs_.mix);
    std::vector<POINT> p = devicePoints;
    // Polyline does not close a figure, so the first point is repeated.
    if (closed) p.push_back(p.front());
    BOOL ok = ::Polyline(dc_, p.data(), int(p.size()));
    SetROP2(dc_, oldMix);
    // The old pen goes back before the delete, since GDI objects must not be deleted while
    // selected.
    SelectObject(dc_, old);
    DeleteObject(pen);
    return ok ? 0 : GIERR_ARGUMENT;
  }
  const double r = std::max(0.5, DevicePenWidth() / 2.0);
  std::vector<Pt> line;
  for (const POINT& p : devicePoints)
    if (line.empty() || line.back().x != p.x || line.back().y != p.y) line.push_back({double(p.x), double(p.y)});
  // From here a closed line ends on a copy of its first point, which the closing join further down
  // relies on.
  if (closed && line.size() > 2) line.push_back(line.front());
  if (line.size() < 2) return 0;

  Outline outline;
  // 6 r is three pen widths: a pen of 10 pixels (r = 5) at scale 1 gets an arrowhead 30 long and
  // 30 wide.
  const double arrowLength = std::max(3.0, 6 * r * attrs_.arrowScale), arrowHalf = arrowLength / 2;
  auto end = [&](Pt at, Pt towards, uint8_t kind) {
    // `towards` is the direction the line leaves the end in.
    double dx = towards.x - at.x, dy = towards.y - at.y, l = std::hypot(dx, dy);
    if (l == 0) return;
    dx /= l, dy /= l;
    Pt n{-dy * r, dx * r};
    if (kind == 1) outline.Disc(at, r);
    // A square end is a box reaching r past the end point, against the direction the line leaves
    // in. Kind 0, flat, adds nothing.
    if (kind == 2) outline.Add({{at.x + n.x, at.y + n.y}, {at.x + n.x - dx * r, at.y + n.y - dy * r},
                                {at.x - n.x - dx * r, at.y - n.y - dy * r}, {at.x - n.x, at.y - n.y}});
    if (kind == 10) {
      // The tip is on the end point itself and the base lies back along the line.
      Pt base{at.x + dx * arrowLength, at.y + dy * arrowLength};
      outline.Add({at, {base.x - dy * arrowHalf, base.y + dx * arrowHalf}, {base.x + dy * arrowHalf, base.y - dx * arrowHalf}});
    }
  };
  auto join = [&](Pt a, Pt v, Pt b) {
    Pt n1 = Normal(a, v, r), n2 = Normal(v, b, r);
    uint8_t kind = attrs_.join == 0 ? 3 : attrs_.join;
    if (kind == 3) return outline.Disc(v, r);
    // The gap at a corner is on its outer side, but both sides are made: the inner piece falls on
    // the segments already there and the winding fill swallows it.
    for (int side : {1, -1}) {
      Pt p1{v.x + side * n1.x, v.y + side * n1.y}, p2{v.x + side * n2.x, v.y + side * n2.y};
      Pt bis{n1.x + n2.x, n1.y + n2.y};
      double along = bis.x * n1.x + bis.y * n1.y;
      // `along` is r squared times one plus the cosine of the turn, close to zero where the line
      // doubles back; 0.02 is where the mitre reaches 10 r, so the division stays tame. For a
      // right turn with r = 2, n1 = (0,2) and n2 = (-2,0) give along = 4 and k = 1, and the tip is
      // (-2,2) from the corner.
      if (kind == 2 && along > r * r * 0.02) {
        // Mitred up to ten times the half width, else bevelled.
        double k = r * r / along;
        if (std::hypot(bis.x * k, bis.y * k) <= 10 * r) {
          outline.Add({v, p1, {v.x + side * bis.x * k, v.y + side * bis.y * k}, p2});
          continue;
        }
      }
      // The bevel, which a mitre that is too long also falls through to.
      outline.Add({v, p1, p2});
    }
  };
  // The line cut into its dashes (device lengths), each a polyline of its own.
  std::vector<std::vector<Pt>> pieces;
  if (attrs_.dash.empty()) {
    pieces.push_back(line);
  } else {
    // Dash lengths are in drawing units, the line in device units, so they grow with the
    // transform.
    double scale = current_.Scale();
    std::vector<double> dash;
    for (uint16_t d : attrs_.dash) dash.push_back(std::max(0.0, d * scale));
    size_t index = 0;
    double left = dash[0];
    bool on = true;
    std::vector<Pt> piece{line[0]};
    // `left` is what remains of the current dash or gap and `done` how far this segment is used
    // up; `left` carries over corners. With {6, 4} at scale 1, a segment of 25 is cut at 6, 10, 16
    // and 20; the last dash takes the remaining 5 and goes on for 1 into the next segment.
    for (size_t i = 1; i < line.size(); ++i) {
      Pt a = line[i - 1], b = line[i];
      double l = std::hypot(b.x - a.x, b.y - a.y), done = 0;
      int guard = 0;
      // Zero lengths do not move `done`, and tiny ones move it little, so the guard bounds the
      // cuts on one segment.
      while (l - done > left && ++guard < 100000) {
        done += left;
        Pt cut{a.x + (b.x - a.x) * done / l, a.y + (b.y - a.y) * done / l};
        if (on) {
          piece.push_back(cut);
          pieces.push_back(piece);
        }
        piece = {cut};
        on = !on;
        index = (index + 1) % dash.size();
        left = dash[index];
      }
      left -= l - done;
      // A dash that runs over a corner keeps the corner as a point and so gets a join there.
      if (on) piece.push_back(b);
    }
    if (on && piece.size() > 1) pieces.push_back(piece);
  }
  for (size_t k = 0; k < pieces.size(); ++k) {
    std::vector<Pt>& p = pieces[k];
    // A closed line in one piece has no ends and gets a join where it closes. Otherwise the chosen
    // ends go to the start of the first piece and the end of the last, and the ends between dashes
    // are flat.
    bool whole = pieces.size() == 1 && closed;
    bool first = k == 0, last = k + 1 == pieces.size();
    uint8_t startKind = whole ? 0 : attrs_.dash.empty() || first ? attrs_.startEnd : 0;
    uint8_t endKind = whole ? 0 : attrs_.dash.empty() || last ? attrs_.endEnd : 0;
    if (startKind == 255) startKind = 0;
    if (endKind == 255) endKind = 0;
    // The line stops at an arrowhead's base, so that its width does not show past the sides.
    if (startKind == 10 && p.size() >= 2) {
      Pt a = p[0], b = p[1];
      double l = std::hypot(b.x - a.x, b.y - a.y);
      // The arrowhead is added before the point moves, so its tip stays on the line's true end.
      // The kind is then cleared, or the general call after the segments would add a second one.
      end(a, b, 10);
      if (l > arrowLength) p[0] = {a.x + (b.x - a.x) * arrowLength / l, a.y + (b.y - a.y) * arrowLength / l};
      startKind = 0;
    }
    if (endKind == 10 && p.size() >= 2) {
      // Works on what the start's arrowhead left: a segment of 100 with arrowheads of 30 at both
      // ends keeps its line from 30 to 70.
      Pt a = p.back(), b = p[p.size() - 2];
      double l = std::hypot(b.x - a.x, b.y - a.y);
      end(a, b, 10);
      if (l > arrowLength) p.back() = {a.x + (b.x - a.x) * arrowLength / l, a.y + (b.y - a.y) * arrowLength / l};
      endKind = 0;
    }
    for (size_t i = 1; i < p.size(); ++i) {
      Pt n = Normal(p[i - 1], p[i], r);
      if (n.x == 0 && n.y == 0) continue;
      outline.Add({{p[i - 1].x + n.x, p[i - 1].y + n.y}, {p[i].x + n.x, p[i].y + n.y}, {p[i].x - n.x, p[i].y - n.y},
                   {p[i - 1].x - n.x, p[i - 1].y - n.y}});
      if (i + 1 < p.size()) join(p[i - 1], p[i], p[i + 1]);
    }
    // The last point equals the first, so the corner's neighbours are the last but one and the
    // second.
    if (whole && p.size() > 2) join(p[p.size() - 2], p[0], p[1]);
    if (startKind) end(p[0], p[1], startKind);
    if (endKind) end(p.back(), p[p.size() - 2], endKind);
  }
  if (outline.polygons.empty()) return 0;
  // The outline in the line colour, its pieces together.
  int oldMode = SetPolyFillMode(dc_, WINDING);
  // `solid` passes over pattern, texture and gradient and leaves the polygon mode alone, so the
  // winding mode set here holds. The colour is corrected already and is used as it is.
  int result = FillPolygons(outline.polygons, true, Corrected(attrs_.line));
  SetPolyFillMode(dc_, oldMode);
  return result;
}

// ---- fills --------------------------------------------------------------------------------------

int CGIWINPRINTER::FillPolygons(const std::vector<std::vector<POINT>>& polygons, bool solid, uint32_t colour) {
  // PolyPolygon wants one run of points and a count for each polygon. Taking all polygons in one
  // call lets the fill mode work across them, which makes holes and unions come out.
  std::vector<POINT> all;
  std::vector<INT> counts;
  for (const auto& p : polygons)
    if (p.size() >= 3) all.insert(all.end(), p.begin(), p.end()), counts.push_back(INT(p.size()));
  if (counts.empty()) return 0;
  if (!solid && attrs_.gradient) return FillGradient(polygons);
  HBRUSH brush = nullptr;
  if (!solid && !attrs_.pattern.empty()) {
    // A two-colour picture: the fill colour where a bit is set, white where not.
    uint32_t w = attrs_.patternWidth, h = attrs_.patternHeight, rowBytes = (w + 7) / 8, stride = ((w + 31) / 32) * 4;
    // A packed picture: the header, two colours of 4 bytes, then the rows padded to 4 bytes. The
    // pattern's rows are padded to whole bytes only, so they are copied one by one: 12 pixels are
    // 2 bytes in a row of 4.
    std::vector<uint8_t> packed(sizeof(BITMAPINFOHEADER) + 8 + size_t(stride) * h);
    BITMAPINFOHEADER head{};
    head.biSize = sizeof head;
    // A negative height marks the rows as top down, the order in which the pattern is held.
    head.biWidth = LONG(w), head.biHeight = -LONG(h), head.biPlanes = 1, head.biBitCount = 1;
    std::memcpy(packed.data(), &head, sizeof head);
    uint32_t fill = Corrected(attrs_.fill);
    RGBQUAD table[2] = {{255, 255, 255, 0}, {BYTE(GetBValue(fill)), BYTE(GetGValue(fill)), BYTE(GetRValue(fill)), 0}};
    std::memcpy(packed.data() + sizeof head, table, 8);
    for (uint32_t y = 0; y < h; ++y)
      std::memcpy(packed.data() + sizeof head + 8 + size_t(y) * stride, attrs_.pattern.data() + size_t(y) * rowBytes,
                  rowBytes);
    brush = CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS);
  } else if (!solid && !attrs_.texture.empty()) {
    BITMAPINFOHEADER head{};
    head.biSize = sizeof head;
    head.biWidth = LONG(attrs_.textureWidth), head.biHeight = -LONG(attrs_.textureHeight), head.biPlanes = 1;
    head.biBitCount = 32;
    std::vector<uint8_t> packed(sizeof head + attrs_.texture.size() * 4);
    std::memcpy(packed.data(), &head, sizeof head);
    // At 32 bits a pixel the rows need no padding, so the pixels go over in one copy.
    std::memcpy(packed.data() + sizeof head, attrs_.texture.data(), attrs_.texture.size() * 4);
    brush = CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS);
    WTFMPOINT origin = PointToDevice(attrs_.textureX, attrs_.textureY);
    // Set before the brush is selected, because GDI gives the origin to the next brush selected.
    SetBrushOrgEx(dc_, origin.x, origin.y, nullptr);
  } else {
    brush = CreateSolidBrush(solid ? colour : Corrected(attrs_.fill));
  }
  if (!brush) return GIERR_ARGUMENT;
  // The null pen keeps PolyPolygon from drawing an outline round the fill.
  HPEN pen = CreatePen(PS_NULL, 0, 0);
  HGDIOBJ oldBrush = SelectObject(dc_, brush), oldPen = SelectObject(dc_, pen);
  int oldMix = SetROP2(dc_, attrs_.mix);
  int oldMode = solid ? 0 : SetPolyFillMode(dc_, attrs_.fillMode);
  BOOL ok = PolyPolygon(dc_, all.data(), counts.data(), int(counts.size()));
  if (!solid) SetPolyFillMode(dc_, oldMode);
  SetROP2(dc_, oldMix);
  SelectObject(dc_, oldBrush);
  SelectObject(dc_, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
  return ok ? 0 : GIERR_ARGUMENT;
}

// The shape becomes the clip and the gradient is painted through it as solid bands or discs, at
// most 64 of them. The clip that was there is put back at the end, so no step between may return
// early.
int CGIWINPRINTER::FillGradient(const std::vector<std::vector<POINT>>& polygons) {
  std::vector<POINT> all;
  std::vector<INT> counts;
  for (const auto& p : polygons)
    if (p.size() >= 3) all.insert(all.end(), p.begin(), p.end()), counts.push_back(INT(p.size()));
  HRGN shape = CreatePolyPolygonRgn(all.data(), counts.data(), int(counts.size()), attrs_.fillMode);
  if (!shape) return GIERR_REGION;
  RECT box, shapeBox;
  GetRgnBox(shape, &box);
  shapeBox = box;
  if (attrs_.gradientBoxed) {
    // The gradient's own box on the device, whatever shape it shows through.
    const int32_t* g = attrs_.gradientBox;
    // The box includes its far edges, hence the 1 added: 0 to 99 is 100 units wide. All four
    // corners are taken because under a rotation two opposite ones would not bound it.
    WTFMPOINT corners[4] = {PointToDevice(g[0], g[1]), PointToDevice(double(g[2]) + 1, g[1]),
                            PointToDevice(g[0], double(g[3]) + 1), PointToDevice(double(g[2]) + 1, double(g[3]) + 1)};
    box = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const WTFMPOINT& c : corners) {
      box.left = std::min<LONG>(box.left, c.x), box.right = std::max<LONG>(box.right, c.x);
      box.top = std::min<LONG>(box.top, c.y), box.bottom = std::max<LONG>(box.bottom, c.y);
    }
  }
  // The shape is made the clip for the bands (in the device's own pixels), within the clip
  // there is, which comes back after.
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn answers 1 only when there is a clip. Otherwise null is kept, and selecting null at
  // the end removes the shape's clip again.
  if (GetClipRgn(dc_, saved) != 1) {
    DeleteObject(saved);
    saved = nullptr;
  }
  std::vector<POINT> dp = all;
  // Clip regions are in the device's own pixels, so the points are converted for this second
  // region; the first one served to find the box in the polygons' own units.
  LPtoDP(dc_, dp.data(), int(dp.size()));
  HRGN clip = CreatePolyPolygonRgn(dp.data(), counts.data(), int(counts.size()), attrs_.fillMode);
  ExtSelectClipRgn(dc_, clip, RGN_AND);
  DeleteObject(clip);
  DeleteObject(shape);

  const auto& colours = attrs_.gradientColours;
  const auto& at = attrs_.gradientPositions;
  // The colour at t, 0 to 1 along the gradient, mixed between its two neighbours and corrected
  // after the mixing. From black at 0 to white at 65535, t = 0.5 gives 128 for each component.
  auto colourAt = [&](double t) {
    double p = std::clamp(t, 0.0, 1.0) * 65535;
    if (p <= at.front()) return Corrected(colours.front());
    for (size_t i = 1; i < colours.size(); ++i)
      if (p <= at[i]) {
        // Equal positions make a sudden change of colour and must not become a divisor of zero.
        double f = at[i] == at[i - 1] ? 1 : (p - at[i - 1]) / (at[i] - at[i - 1]);
        auto mix = [&](int a, int b) { return BYTE(std::lround(a + (b - a) * f)); };
        uint32_t a = colours[i - 1], b = colours[i];
        return Corrected(RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
                             mix(GetBValue(a), GetBValue(b))));
      }
    return Corrected(colours.back());
  };
  std::vector<std::vector<POINT>> band(1);
  int result = 0;
  auto paint = [&](const std::vector<POINT>& p, uint32_t colour) {
    band[0] = p;
    // Each band is solid: the attributes' fill is not asked for again.
    std::vector<uint32_t> keep;
    // `colours` refers to the vector swapped out here and is empty until the swap back, so
    // colourAt must not be called in between; the callers work out the colour as an argument,
    // before paint begins.
    keep.swap(attrs_.gradientColours);
    uint8_t kind = attrs_.gradient;
    attrs_.gradient = 0;
    // A band that fails is remembered and the others are still painted.
    if (FillPolygons(band, true, colour) != 0) result = GIERR_ARGUMENT;
    attrs_.gradient = kind;
    keep.swap(attrs_.gradientColours);
  };
  constexpr int kBands = 64;
  double w = box.right - box.left, h = box.bottom - box.top;
  if (attrs_.gradient == 1) {
    // Along the direction (counter-clockwise from the x axis, y up), first colour first.
    double a = attrs_.gradientAngle * M_PI / 180, ux = std::cos(a), uy = -std::sin(a);
    // `half` is half the box's extent along the direction: a box of 200 by 100 gives 100 at 0
    // degrees and 50 at 90.
    double cx = box.left + w / 2, cy = box.top + h / 2, half = (std::fabs(ux) * w + std::fabs(uy) * h) / 2;
    // The bands reach over the shape too where the gradient's box is smaller; the first and
    // the last go on in their colours past its ends.
    double reach = 2;
    // The distance from the centre to the farthest corner of shape or box, and a little more, so
    // bands of this reach cover both at any angle.
    for (double x : {double(shapeBox.left), double(shapeBox.right), double(box.left), double(box.right)})
      for (double y : {double(shapeBox.top), double(shapeBox.bottom), double(box.top), double(box.bottom)})
        reach = std::max(reach, std::hypot(x - cx, y - cy) + 2);
    int bands = std::clamp(int(2 * half), 1, kBands);
    for (int i = 0; i < bands; ++i) {
      // Bands before the last run 1 further, under the next one, so that rounding leaves no gaps.
      // With half = 100 and 64 bands the second band starts at -96.875 and ends at -92.75.
      double s0 = -half + 2 * half * i / bands, s1 = -half + 2 * half * (i + 1) / bands + (i + 1 < bands ? 1 : 0);
      if (i == 0) s0 = -reach;
      if (i + 1 == bands) s1 = reach;
      // The point s along the direction and t across it.
      auto P = [&](double s, double t) {
        return POINT{LONG(std::lround(cx + ux * s - uy * t)), LONG(std::lround(cy + uy * s + ux * t))};
      };
      paint({P(s0, -reach), P(s1, -reach), P(s1, reach), P(s0, reach)}, colourAt((i + 0.5) / bands));
    }
  } else {
    // Round a centre, the first colour at it: the widest ring first, the smaller over it.
    double cx = box.left + w * attrs_.gradientX / 100, cy = box.top + h * attrs_.gradientY / 100;
    double R = 0, beyond = 0;
    for (double x : {double(box.left), double(box.right)})
      for (double y : {double(box.top), double(box.bottom)}) R = std::max(R, std::hypot(x - cx, y - cy));
    // The widest ring, in the last colour, reaches over the shape where it passes the box.
    for (double x : {double(shapeBox.left), double(shapeBox.right)})
      for (double y : {double(shapeBox.top), double(shapeBox.bottom)}) beyond = std::max(beyond, std::hypot(x - cx, y - cy));
    // About one ring for each pixel of radius, up to 64.
    int bands = std::clamp(int(R), 1, kBands);
    // These are full discs, not rings: the order from large to small is what leaves the inner
    // colours showing.
    for (int i = bands; i >= 1; --i) {
      double r = i == bands ? std::max(R, beyond) + 2 : R * i / bands;
      int n = std::clamp(int(r), 8, 128);
      std::vector<POINT> ring;
      for (int k = 0; k < n; ++k)
        ring.push_back(POINT{LONG(std::lround(cx + r * std::cos(2 * M_PI * k / n))),
                             LONG(std::lround(cy + r * std::sin(2 * M_PI * k / n)))});
      paint(ring, colourAt((i - 0.5) / bands));
    }
  }
  // Puts back the clip from before. SelectClipRgn works on a copy, so the saved region can be
  // deleted after it.
  SelectClipRgn(dc_, saved);
  if (saved) DeleteObject(saved);
  return result;
}

// ---- pictures in chunks -------------------------------------------------------------------------

int CGIWINPRINTER::DrawRows(int bits, const uint8_t* rows, size_t size, uint32_t first, uint32_t count) {
  (void)size;
  const Chunked& c = chunked_;
  // A BITMAPINFO has room for one colour, so this lays out the same header with 256 behind it,
  // enough for 8 bits.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD palette[256];
  } info{};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.h.biWidth = LONG(c.width);
  // The height is that of this chunk alone, as the rows are handed over as a small picture of
  // their own.
  info.h.biHeight = c.topDown ? -LONG(count) : LONG(count);
  info.h.biPlanes = 1;
  info.h.biBitCount = WORD(bits);
  for (size_t i = 0; i < c.table.size() && i < 256; ++i) info.palette[i] = c.table[i];
  // The strip of the box these rows fill, top down on the page.
  uint32_t top = c.topDown ? first : c.height - first - count;
  // Bottom-up rows fill the box from below: with 100 rows and a box from 0 to 199, the first 25
  // rows have top = 75 and go to 150 up to 200. A strip's edge comes from its row number by the
  // same formula as its neighbour's, so they meet without a gap.
  double l = c.box[0], r = double(c.box[2]) + 1, t = c.box[1], b = double(c.box[3]) + 1;
  double y0 = t + (b - t) * top / c.height, y1 = t + (b - t) * (top + count) / c.height;
  WTFMPOINT p = PointToDevice(l, y0), q = PointToDevice(r, y1);
  int w = q.x - p.x, h = q.y - p.y;
  // A strip too thin to show on the device counts as drawn, so the picture can go on.
  if (w == 0 || h == 0) return 0;
  int oldMix = SetROP2(dc_, attrs_.mix);
  // The least corner and positive sizes are passed, so a transform that swaps the corners still
  // gives a proper box.
  int lines = StretchDIBits(dc_, std::min(p.x, q.x), std::min(p.y, q.y), std::abs(w), std::abs(h), 0, 0, int(c.width),
                            int(count), rows, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
  SetROP2(dc_, oldMix);
  return lines > 0 ? 0 : GIERR_ARGUMENT;
}

int CGIWINPRINTER::BitmapCreateChunk(const int32_t box[4], uint32_t width, uint32_t height, int bits, bool topDown,
                                     const uint8_t* rows, size_t size, const uint8_t* table, size_t tableSize) {
  // A picture not yet finished is dropped first, so after a refused call there is none to
  // continue.
  chunked_ = Chunked{};
  if (!box || (bits != 1 && bits != 4 && bits != 8 && bits != 24) || width == 0 || height == 0 || width > 65535 ||
      height > 65535)
    return GIERR_ARGUMENT;
  std::copy(box, box + 4, chunked_.box);
  chunked_.width = width, chunked_.height = height, chunked_.bits = bits, chunked_.topDown = topDown;
  // The colours are fixed here for the whole picture; a palette set between chunks does not change
  // it.
  for (uint32_t c : TableOf(table, tableSize, bits, palette_))
    chunked_.table.push_back(RGBQUAD{BYTE(GetBValue(c)), BYTE(GetGValue(c)), BYTE(GetRValue(c)), 0});
  chunked_.open = true;
  // Without rows the call just opens the picture, and the first continuation must then start at
  // row 0.
  return size ? BitmapContinueChunk(0, rows, size) : 0;
}

int CGIWINPRINTER::BitmapContinueChunk(uint32_t firstRow, const uint8_t* rows, size_t size) {
  Chunked& c = chunked_;
  // Rows are counted in the order they are sent, so for a bottom-up picture row 0 is the lowest.
  if (!c.open || firstRow != c.next || !rows) return GIERR_ARGUMENT;
  size_t stride = ((size_t(c.width) * c.bits + 31) / 32) * 4;
  // Whole rows count and bytes over are dropped: 100 pixels of 1 bit make rows of 16 bytes, so 50
  // bytes are 3 rows.
  size_t count = size / stride;
  // `next` does not pass the height, so the subtraction cannot wrap, as adding a large count to
  // `next` might.
  if (count == 0 || count > c.height - c.next) return GIERR_ARGUMENT;
  int result = DrawRows(c.bits, rows, size, c.next, uint32_t(count));
  // The rows count as sent even if drawing them failed: the caller gets the error and the next
  // chunk still has to follow on.
  c.next += uint32_t(count);
  if (c.next == c.height) c.open = false;
  return result;
}
