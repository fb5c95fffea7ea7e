// Drawing records: their fields decoded and checked, the calls they make, and those calls
// drawn on a device context through the system's drawing functions.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include "printhost/records.h"

#include "maker/sklk110.h"
#include "maker/skpi110.h"
#include "printhost/support.h"
#include "printhost/translator.h"
#include "win32/gdi.h"
#include "win32/gditext.h"
#include "win32/user.h"

namespace printhost {

// Gives a matrix the kind that later code branches on: 4 in general, 6 when the translation is
// within a millionth of zero, and the default GfxMatrix when the rest is the identity as well.
// Small residues in e and f are set to exactly 0. An identity with a real translation stays kind
// 4.
GfxMatrix ClassifiedMatrix(double a, double b, double c, double d, double e, double f) {
  auto near = [](double v, double to) { return v > to - 0.000001 && v < to + 0.000001; };
  GfxMatrix m{4, a, b, c, d, e, f};
  if (near(e, 0) && near(f, 0)) {
    m.e = m.f = 0;
    m.kind = 6;
    if (near(a, 1) && near(d, 1) && near(b, 0) && near(c, 0)) m = GfxMatrix{};
  }
  return m;
}

// ---- the operations an output does not draw yet ---------------------------------------------

int GraphicsLibrary::Arc(uint16_t, int32_t, int32_t, uint32_t, uint32_t, float, float, float, uint16_t) {
  // The base class answers kGfxNotBuilt for drawing it does not do, so an output overrides just
  // the operations it supports and the caller can still tell that something was left out.
  return kGfxNotBuilt;
}
int GraphicsLibrary::BitmapContinueChunk(uint32_t, uint32_t, uint8_t, const uint8_t*, size_t, const uint8_t*, size_t) {
  return kGfxNotBuilt;
}
int GraphicsLibrary::BitmapCreateChunk(const uint8_t*, const uint8_t*, size_t, const uint8_t*, size_t, const uint8_t*,
                                       size_t) {
  return kGfxNotBuilt;
}
int GraphicsLibrary::BitmapSet(uint8_t, float, uint32_t, uint32_t, uint8_t, uint8_t, const uint8_t*, size_t, uint8_t,
                               uint8_t) {
  return kGfxNotBuilt;
}
// Colour, pen size, push and pop answer 0 instead: an output that ignores them does not report
// each such record as not drawn.
int GraphicsLibrary::ColorSetRgbt(uint16_t, uint16_t, uint16_t, uint16_t, uint8_t, uint8_t, int) { return 0; }
int GraphicsLibrary::LineTo(int32_t, int32_t) { return kGfxNotBuilt; }
int GraphicsLibrary::MoveTo(int32_t, int32_t) { return kGfxNotBuilt; }
int GraphicsLibrary::LineRect(int32_t, int32_t, int32_t, int32_t, uint8_t) { return kGfxNotBuilt; }
int GraphicsLibrary::RectSqr(uint16_t, int32_t, int32_t, int32_t, int32_t) { return kGfxNotBuilt; }
int GraphicsLibrary::RectRnd(uint16_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t) { return kGfxNotBuilt; }
int GraphicsLibrary::Polyline(uint16_t, const GfxPoint*, uint32_t) { return kGfxNotBuilt; }
int GraphicsLibrary::Curve(uint16_t, const GfxPoint*, uint32_t) { return kGfxNotBuilt; }
int GraphicsLibrary::PenSetSize(uint16_t, uint16_t, uint8_t) { return 0; }
int GraphicsLibrary::TfmPush() { return 0; }
int GraphicsLibrary::TfmPop() { return 0; }
int GraphicsLibrary::TfmTranslate(uint8_t, uint8_t, double, double) { return kGfxNotBuilt; }
int GraphicsLibrary::TfmScale(uint8_t, uint8_t, double, double) { return kGfxNotBuilt; }
int GraphicsLibrary::TfmRotateAngle(uint8_t, uint8_t, double) { return kGfxNotBuilt; }
int GraphicsLibrary::TfmSet(uint8_t, uint8_t, const GfxMatrix&) { return kGfxNotBuilt; }

// ---- the record decoder ----------------------------------------------------------------------

namespace {

float GetFloat(const uint8_t* p) {
  // The bits are assembled from bytes and copied over, which needs no alignment of the payload: 00
  // 00 20 42 gives 40.0. Infinities and NaN become 0, so the later arithmetic and comparisons see
  // finite numbers.
  uint32_t bits = Get32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return std::isfinite(f) ? f : 0.0f;
}
double GetDouble(const uint8_t* p) {
  // The low dword comes first, and the result is kept finite as in GetFloat.
  uint64_t bits = uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32;
  double d;
  std::memcpy(&d, &bits, 8);
  return std::isfinite(d) ? d : 0.0;
}
int32_t GetLong(const uint8_t* p) { return int32_t(Get32(p)); }
// A value held in the low half of a dword, as a signed 16-bit value.
int32_t Low16(const uint8_t* p) { return int16_t(Get16(p)); }

}  // namespace

void BlackOrWhite(uint16_t* red, uint16_t* green, uint16_t* blue) {
  // Just the low byte of each colour counts. The weights add up to 257, so a grey of 128 gives 128
  // and turns white, while 127 gives 127 and turns black. Pure red gives 76 and turns black; pure
  // green gives 151 and turns white.
  unsigned r = *red & 0xFF, g = *green & 0xFF, b = *blue & 0xFF;
  // Black and white return untouched, with whatever their high bytes hold, so a 16-bit white of
  // 0xFFFF is not reduced to 255.
  if (r == g && g == b && (r == 0 || r == 255)) return;
  uint16_t v = (77 * r + 152 * g + 28 * b) / 256 > 127 ? 255 : 0;
  *red = *green = *blue = v;
}

namespace {

// A record's payload read by the record's own offsets (the payload starts at 6).
struct RecordFields {
  const uint8_t* payload;
  size_t length;
  // Offsets count from the start of the record, so at(6) is the first payload byte. Nothing is
  // checked here: has() must have accepted the end of the field first.
  const uint8_t* at(size_t offset) const { return payload + offset - kRecordHead; }
  // Whether the record holds its fields up to `end`.
  bool has(size_t end) const { return length + kRecordHead >= end; }
  // A count at 8 and that many points after it.
  bool points(std::vector<GfxPoint>* out) const {
    // This also keeps the subtraction two lines down from wrapping below zero.
    if (!has(12)) return false;
    uint64_t n = Get32(at(8));
    // The count is compared by division, so a huge count can neither overflow a product nor cause
    // a huge allocation. A payload of 22 bytes leaves 22 + 6 - 12 = 16 bytes, room for two points.
    if (n > (length + kRecordHead - 12) / 8) return false;
    out->resize(size_t(n));
    for (size_t i = 0; i < n; ++i) (*out)[i] = {GetLong(at(12 + 8 * i)), GetLong(at(16 + 8 * i))};
    return true;
  }
};

// The records that draw: lines, curves, points, rectangles and arcs.
std::optional<int> DrawShapeRecord(GraphicsLibrary& gfx, uint8_t code, const RecordFields& rec) {
  // The decoders below share one contract: nullopt means that the code belongs to another group,
  // kErrRead that the record is too short for its fields, and anything else is the output's own
  // answer. The length is checked before the output is called, so a short record changes nothing
  // there.
  std::vector<GfxPoint> list;
  switch (code) {
    case kQcArc:
      if (!rec.has(38)) return int(kErrRead);
      return gfx.Arc(Get16(rec.at(6)), GetLong(rec.at(8)), GetLong(rec.at(12)), Get32(rec.at(16)), Get32(rec.at(20)),
                     GetFloat(rec.at(24)), GetFloat(rec.at(28)), GetFloat(rec.at(32)), Get16(rec.at(36)));
    case kQcCurve:
    case kQcPolyline:
      if (!rec.points(&list)) return int(kErrRead);
      // Bit 0 of the flags is set whatever the record holds; the spline and point records below do
      // the same.
      return code == kQcCurve ? gfx.Curve(Get16(rec.at(6)) | 1, list.data(), uint32_t(list.size()))
                              : gfx.Polyline(Get16(rec.at(6)) | 1, list.data(), uint32_t(list.size()));
    case kQcBSpline:
      if (!rec.points(&list)) return int(kErrRead);
      return gfx.BSpline(Get16(rec.at(6)) | 1, list.data(), uint32_t(list.size()));
    case kQcPoints:
      if (!rec.points(&list)) return int(kErrRead);
      return gfx.Points(Get16(rec.at(6)) | 1, list.data(), uint32_t(list.size()));
    case kQcMarks: {
      // Read to its end and dropped: it draws nothing.
      if (!rec.has(8)) return int(kErrRead);
      // Entries start at 8 and take 9 bytes each, the last of them the kind. What follows depends
      // on that kind, so the entries can only be walked in order, with `o` as the running offset.
      size_t n = Get16(rec.at(6)), o = 8;
      for (size_t i = 0; i < n; ++i) {
        if (!rec.has(o + 9)) return int(kErrRead);
        uint8_t kind = *rec.at(o + 8);
        o += 9;
        if (kind == 1) {
          if (!rec.has(o + 2)) return int(kErrRead);
          // Two size bytes and then their product in data bytes: 3 and 4 move on by 2 + 12 = 14.
          // The offset may now lie past the record, hence the check after it.
          o += 2 + size_t(*rec.at(o)) * *rec.at(o + 1);
          if (!rec.has(o)) return int(kErrRead);
        } else if (kind == 2 || kind == 3) {
          // Kinds 2 and 3 carry 16-bit words up to a zero word. The length check in each round
          // ends the loop when that zero is missing.
          for (;; o += 2) {
            if (!rec.has(o + 2)) return int(kErrRead);
            if (Get16(rec.at(o)) == 0) break;
          }
          o += 2;
        }
      }
      return 0;
    }
    case kQcLineTo:
    case kQcMoveTo:
      if (!rec.has(14)) return int(kErrRead);
      return code == kQcLineTo ? gfx.LineTo(GetLong(rec.at(6)), GetLong(rec.at(10)))
                               : gfx.MoveTo(GetLong(rec.at(6)), GetLong(rec.at(10)));
    case kQcLineRect:
      if (!rec.has(23)) return int(kErrRead);
      return gfx.LineRect(GetLong(rec.at(6)), GetLong(rec.at(10)), GetLong(rec.at(14)), GetLong(rec.at(18)),
                          *rec.at(22));
    case kQcRectSqr:
      if (!rec.has(24)) return int(kErrRead);
      return gfx.RectSqr(Get16(rec.at(6)), GetLong(rec.at(8)), GetLong(rec.at(12)), GetLong(rec.at(16)),
                         GetLong(rec.at(20)));
    case kQcRectRnd:
      if (!rec.has(32)) return int(kErrRead);
      return gfx.RectRnd(Get16(rec.at(6)), GetLong(rec.at(8)), GetLong(rec.at(12)), GetLong(rec.at(16)),
                         GetLong(rec.at(20)), Get32(rec.at(24)), Get32(rec.at(28)));
    case kQcFillRect: {
      if (!rec.has(26)) return int(kErrRead);
      // Each field takes four bytes but just its low half is used, as a signed value. Position and
      // size become inclusive corners: left 10 and width 5 give right 14.
      int32_t left = Low16(rec.at(6)), top = Low16(rec.at(10)), width = Low16(rec.at(14)), height = Low16(rec.at(18));
      int32_t right = left + width - 1, bottom = top + height - 1;
      return Get32(rec.at(22)) ? gfx.RectSqr(8192, left, top, right, bottom)
                               : gfx.LineRect(left, top, right, bottom, 0);
    }
    default: return std::nullopt;
  }
}

// The records that set the colour of what follows.
std::optional<int> SetColourRecord(GraphicsLibrary& gfx, uint8_t code, const RecordFields& rec,
                                   const DrawRules& rules) {
  switch (code) {
    case kQcColorSet16Flag:
      if (!rec.has(7)) return int(kErrRead);
      return gfx.ColorSet16Flag(*rec.at(6));
    case kQcColorSetDIX: {
      if (!rec.has(8)) return int(kErrRead);
      uint8_t kind = *rec.at(6);
      // Kind 0 has no table, kind 3 has three, and every other kind has one. Three tables of 256
      // bytes need a record of 8 + 768 = 776 bytes.
      int count = kind == 0 ? 0 : kind == 3 ? 3 : 1;
      if (!rec.has(8 + 256 * size_t(count))) return int(kErrRead);
      std::array<std::array<uint8_t, 256>, 3> tables{};
      for (int i = 0; i < count; ++i) std::memcpy(tables[size_t(i)].data(), rec.at(8 + 256 * size_t(i)), 256);
      if (rules.blackAndWhite && count) {
        // The first entries are the table's red, green and blue.
        uint16_t r = tables[0][0], g = count == 3 ? tables[1][0] : r, b = count == 3 ? tables[2][0] : r;
        // With one table its first entry serves as all three colours, so 128 becomes 255 and 127
        // becomes 0. The other 255 entries of each table stay as they are.
        BlackOrWhite(&r, &g, &b);
        tables[0][0] = uint8_t(r);
        if (count == 3) tables[1][0] = uint8_t(g), tables[2][0] = uint8_t(b);
      }
      return gfx.ColorSetDIX(count ? tables[0].data() : nullptr, count == 3 ? tables[1].data() : nullptr,
                             count == 3 ? tables[2].data() : nullptr, *rec.at(7));
    }
    case kQcColorSetGradient: {
      if (!rec.has(19)) return int(kErrRead);
      uint8_t kind = *rec.at(7), flags = *rec.at(16);
      // Kind 0 carries no stops, so the count and what follows it are not looked at.
      if (kind == 0) return gfx.ColorSetGradient(0, {}, {}, 0, 0, 0, 0, nullptr, *rec.at(6));
      size_t n = Get16(rec.at(17));
      // Each stop takes 8 bytes, and there is one 2-byte position fewer than stops; the inner test
      // keeps n - 1 from wrapping when there are none. Three stops end at 19 + 24 + 4 = 47, where
      // the optional 16-byte box begins.
      size_t end = 19 + 8 * n + 2 * (n ? n - 1 : 0);
      if (!rec.has(end + ((flags & 0x80) ? 16 : 0))) return int(kErrRead);
      std::vector<std::array<uint16_t, 3>> stops(n);
      for (size_t i = 0; i < n; ++i) {
        // Three words of the stop's 8 bytes are read; the fourth is skipped.
        uint16_t r = Get16(rec.at(19 + 8 * i)), g = Get16(rec.at(21 + 8 * i)), b = Get16(rec.at(23 + 8 * i));
        if (rules.blackAndWhite) BlackOrWhite(&r, &g, &b);
        stops[i] = {r, g, b};
      }
      std::vector<uint16_t> positions;
      for (size_t i = 0; i + 1 < n; ++i) positions.push_back(Get16(rec.at(19 + 8 * n + 2 * i)));
      int32_t box[4];
      // The box is filled and passed under the same flag bit; without the bit the output gets a
      // null pointer, not the unset array.
      if (flags & 0x80)
        for (int i = 0; i < 4; ++i) box[i] = GetLong(rec.at(end + 4 * size_t(i)));
      // plainGradients replaces the kind with 0 but still hands over the stops. GdiGraphics takes
      // kind 0 as no gradient at all.
      return gfx.ColorSetGradient(rules.plainGradients ? 0 : kind, stops, positions, GetFloat(rec.at(8)),
                                  Get16(rec.at(12)), Get16(rec.at(14)), flags, (flags & 0x80) ? box : nullptr,
                                  *rec.at(6));
    }
    case kQcColorSetPalette: {
      if (!rec.has(9)) return int(kErrRead);
      size_t n = Get16(rec.at(7));
      if (!rec.has(9 + 4 * n)) return int(kErrRead);
      std::vector<uint32_t> entries(n);
      for (size_t i = 0; i < n; ++i) {
        const uint8_t* e = rec.at(9 + 4 * i);
        uint8_t mark = e[3];
        // A mark with its top bit set is cleared whole, not just in that bit, when the rules ask
        // for it.
        if (rules.unmarkPalette && (mark & 0x80)) mark = 0;
        // The first byte lands lowest: 10 20 30 00 in hex becomes 0x00302010.
        entries[i] = uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16 | uint32_t(mark) << 24;
      }
      return gfx.ColorSetPalette(*rec.at(6), entries);
    }
    case kQcColorSetTran:
      if (!rec.has(10)) return int(kErrRead);
      return gfx.ColorSetTran(Get16(rec.at(8)), *rec.at(7), *rec.at(6));
    case kQcColorSetRgbt: {
      if (!rec.has(16)) return int(kErrRead);
      // The record holds the target at 6 and the flag at 7, while the call takes the flag before
      // the target.
      uint16_t r = Get16(rec.at(8)), g = Get16(rec.at(10)), b = Get16(rec.at(12));
      if (rules.blackAndWhite) BlackOrWhite(&r, &g, &b);
      return gfx.ColorSetRgbt(r, g, b, Get16(rec.at(14)), *rec.at(7), *rec.at(6), 0);
    }
    default: return std::nullopt;
  }
}

// The records that carry a bitmap, texture or pattern.
std::optional<int> SetImageRecord(GraphicsLibrary& gfx, uint8_t code, const RecordFields& rec) {
  switch (code) {
    case kQcBitmapContinueChunk: {
      if (!rec.has(24)) return int(kErrRead);
      uint64_t a = Get32(rec.at(16)), b = Get32(rec.at(20));
      // has(24) guarantees at least 18 payload bytes, so the subtraction cannot wrap. The sum is
      // 64 bits wide, so two large 32-bit sizes cannot wrap round to a small one. The image
      // decoders below check their block sizes in the same way.
      if (rec.length - 18 < a + b) return int(kErrRead);
      return gfx.BitmapContinueChunk(Get32(rec.at(6)), Get32(rec.at(10)), *rec.at(14), rec.at(24), size_t(a),
                                     b ? rec.at(24) + a : nullptr, size_t(b));
    }
    case kQcBitmapCreateChunk: {
      if (!rec.has(52)) return int(kErrRead);
      // Three blocks follow each other from 52 on, in the order of these sizes. An empty second or
      // third block is passed as a null pointer.
      uint64_t a = Get32(rec.at(42)), b = Get16(rec.at(46)), c = Get32(rec.at(48));
      if (rec.length - 46 < a + b + c) return int(kErrRead);
      const uint8_t* data = rec.at(52);
      return gfx.BitmapCreateChunk(rec.at(6), data, size_t(a), b ? data + a : nullptr, size_t(b),
                                   c ? data + a + b : nullptr, size_t(c));
    }
    case kQcPatternSet: {
      if (!rec.has(17)) return int(kErrRead);
      uint64_t size = Get32(rec.at(7));
      if (size > rec.length + kRecordHead - 17) return int(kErrRead);
      return gfx.PatternSet(size ? rec.at(17) : nullptr, uint32_t(size), Get32(rec.at(11)), *rec.at(15), *rec.at(16),
                            *rec.at(6));
    }
    case kQcTextureCreateAndSet: {
      if (!rec.has(28)) return int(kErrRead);
      // The sizes stand in the reverse order of the data: the block whose size is at 24 comes
      // first, and the one whose size is at 20 follows it.
      uint64_t b = Get32(rec.at(20)), a = Get32(rec.at(24));
      if (rec.length - 22 < a + b) return int(kErrRead);
      // The bit count is stored high byte first, unlike the other words of the record: bytes 0 and
      // 24 give 24.
      return gfx.TextureCreateAndSet(*rec.at(7), uint16_t(*rec.at(8) * 256 + *rec.at(9)), Get32(rec.at(10)),
                                     Get32(rec.at(14)), *rec.at(18), *rec.at(19), rec.at(28), size_t(a),
                                     b ? rec.at(28) + a : nullptr, size_t(b), *rec.at(6));
    }
    case kQcTextureSetReference:
      if (!rec.has(16)) return int(kErrRead);
      return gfx.TextureSetReference(*rec.at(7), Get16(rec.at(8)), Get16(rec.at(10)), Get16(rec.at(12)),
                                     Get16(rec.at(14)), *rec.at(6));
    case kQcBitmapSet: {
      if (!rec.has(30)) return int(kErrRead);
      uint64_t s = Get32(rec.at(26));
      if (rec.length - 24 < s) return int(kErrRead);
      return gfx.BitmapSet(*rec.at(7), GetFloat(rec.at(8)), Get32(rec.at(12)), Get32(rec.at(16)), *rec.at(20),
                           *rec.at(21), rec.at(30), size_t(s), *rec.at(22), *rec.at(6));
    }
    default: return std::nullopt;
  }
}

// The records that set the pen, the line and the fill, and push or pop them.
std::optional<int> SetPenRecord(GraphicsLibrary& gfx, uint8_t code, const RecordFields& rec) {
  std::vector<GfxPoint> list;
  switch (code) {
    case kQcAttrsPop: return gfx.AttrsPop();
    case kQcAttrsPush: return gfx.AttrsPush();
    case kQcAttrsSetCur:
      if (!rec.has(8)) return int(kErrRead);
      return gfx.AttrsSetCur(*rec.at(6), *rec.at(7));
    case kQcFillMethodSet:
    case kQcMixSet:
    case kQcLineSetJoin:
    case kQcPenSetHotSpot:
      // These four records share one layout, the value at 7 and a further byte at 6, so one length
      // check serves them all.
      if (!rec.has(8)) return int(kErrRead);
      return code == kQcFillMethodSet ? gfx.FillMethodSet(*rec.at(7), *rec.at(6))
             : code == kQcMixSet      ? gfx.MixSet(*rec.at(7), *rec.at(6))
             : code == kQcLineSetJoin ? gfx.LineSetJoin(*rec.at(7), *rec.at(6))
                                      : gfx.PenSetHotSpot(*rec.at(7), *rec.at(6));
    case kQcLineSetArrowScale:
      if (!rec.has(10)) return int(kErrRead);
      return gfx.LineSetArrowScale(GetFloat(rec.at(6)));
    case kQcLineSetEnds:
      if (!rec.has(9)) return int(kErrRead);
      return gfx.LineSetEnds(*rec.at(7), *rec.at(8), *rec.at(6));
    case kQcLineSetStyle: {
      if (!rec.has(11)) return int(kErrRead);
      size_t n = Get16(rec.at(7));
      if (!rec.has(11 + 2 * n)) return int(kErrRead);
      std::vector<uint16_t> dashes(n);
      for (size_t i = 0; i < n; ++i) dashes[i] = Get16(rec.at(11 + 2 * i));
      return gfx.LineSetStyle(dashes, *rec.at(9), *rec.at(10), *rec.at(6));
    }
    case kQcPenSetAngle:
      if (!rec.has(11)) return int(kErrRead);
      return gfx.PenSetAngle(GetFloat(rec.at(7)), *rec.at(6));
    case kQcPenSetShape: {
      if (!rec.has(8)) return int(kErrRead);
      uint8_t kind = *rec.at(7);
      // Just kind 5 carries a polygon. The other kinds may end at 8, so the check for the point
      // count comes after this line.
      if (kind != 5) return gfx.PenSetShape(kind, nullptr, 0, *rec.at(6));
      if (!rec.has(12)) return int(kErrRead);
      uint64_t n = Get32(rec.at(8));
      // The count is bounded by the bytes present before any point is added to the list.
      if (n > (rec.length + kRecordHead - 12) / 8) return int(kErrRead);
      for (size_t i = 0; i < n; ++i) list.push_back({GetLong(rec.at(12 + 8 * i)), GetLong(rec.at(16 + 8 * i))});
      return gfx.PenSetShape(kind, list.data(), uint32_t(n), *rec.at(6));
    }
    case kQcPenSetSize:
      if (!rec.has(11)) return int(kErrRead);
      return gfx.PenSetSize(Get16(rec.at(7)), Get16(rec.at(9)), *rec.at(6));
    default: return std::nullopt;
  }
}

// The records that set the drawing space: extents, transforms, the page and the clip.
std::optional<int> SetSpaceRecord(GraphicsLibrary& gfx, uint8_t code, const RecordFields& rec) {
  switch (code) {
    case kQcExtentSetDevice:
    case kQcViewPortSet: {
      // The viewport record has one more leading byte, so its box of four values starts one byte
      // later.
      size_t from = code == kQcExtentSetDevice ? 7 : 8;
      if (!rec.has(from + 16)) return int(kErrRead);
      int32_t box[4];
      for (int i = 0; i < 4; ++i) box[i] = GetLong(rec.at(from + 4 * size_t(i)));
      return code == kQcExtentSetDevice ? gfx.ExtentSetDevice(*rec.at(6), box)
                                        : gfx.ViewPortSet(*rec.at(6), *rec.at(7), box);
    }
    case kQcRefPointSet:
      if (!rec.has(14)) return int(kErrRead);
      return gfx.RefPointSet(GetLong(rec.at(6)), GetLong(rec.at(10)));
    case kQcTfmRotate:
      if (!rec.has(16)) return int(kErrRead);
      return gfx.TfmRotate(*rec.at(6), *rec.at(7), GetFloat(rec.at(8)), GetFloat(rec.at(12)));
    case kQcTfmSkew:
      if (!rec.has(24)) return int(kErrRead);
      return gfx.TfmSkew(*rec.at(6), *rec.at(7), GetFloat(rec.at(8)), GetFloat(rec.at(12)), GetFloat(rec.at(16)),
                         GetFloat(rec.at(20)));
    case kQcTfmSetPage:
      if (!rec.has(23)) return int(kErrRead);
      return gfx.TfmSetPage(GetLong(rec.at(6)), GetLong(rec.at(10)), GetLong(rec.at(14)), GetLong(rec.at(18)),
                            *rec.at(22));
    case kQcClipPush: return gfx.ClipPush();
    case kQcClipPop: return gfx.ClipPop();
    case kQcRgnOpen: return gfx.RgnOpen();
    case kQcRgnDraw:
      if (!rec.has(8)) return int(kErrRead);
      return gfx.RgnDraw(Get16(rec.at(6)));
    case kQcRgnSetClip: return gfx.RgnSetClip();
    case kQcTfmPop: return gfx.TfmPop();
    case kQcTfmPush: return gfx.TfmPush();
    case kQcTfmScale:
      if (!rec.has(16)) return int(kErrRead);
      return gfx.TfmScale(*rec.at(6), *rec.at(7), GetFloat(rec.at(8)), GetFloat(rec.at(12)));
    case kQcTfmTranslate:
      if (!rec.has(24)) return int(kErrRead);
      return gfx.TfmTranslate(*rec.at(6), *rec.at(7), GetDouble(rec.at(8)), GetDouble(rec.at(16)));
    case kQcTfmSet: {
      if (!rec.has(56)) return int(kErrRead);
      // Four floats make up the linear part and two doubles the translation. The bytes at 16 to 19
      // and 28 to 39 are passed over. The classification lets an output take short cuts for plain
      // matrices.
      GfxMatrix m = ClassifiedMatrix(GetFloat(rec.at(8)), GetFloat(rec.at(12)), GetFloat(rec.at(20)),
                                     GetFloat(rec.at(24)), GetDouble(rec.at(40)), GetDouble(rec.at(48)));
      return gfx.TfmSet(*rec.at(6), *rec.at(7), m);
    }
    default: return std::nullopt;
  }
}

}  // namespace

// Offers the record to each group of decoders in turn and returns the first answer. A record that
// was recognised but too short ends here with kErrRead and is not offered further.
int DrawRecord(GraphicsLibrary& gfx, uint8_t code, const uint8_t* payload, size_t length, const DrawRules& rules) {
  RecordFields rec{payload, length};
  // These four have the same signature and can share a list; the colour decoder also needs the
  // rules and is called on its own.
  for (auto draw : {DrawShapeRecord, SetPenRecord, SetSpaceRecord, SetImageRecord})
    if (std::optional<int> result = draw(gfx, code, rec)) return *result;
  if (std::optional<int> result = SetColourRecord(gfx, code, rec, rules)) return *result;
  // The other calls of codes 1 to 52 and 98 are taken by their code.
  return gfx.Other(code);
}

// ---- fonts -----------------------------------------------------------------------------------

bool ParseFontDefinition(const uint8_t* payload, size_t length, JobFont* font) {
  auto at = [&](size_t offset) { return payload + offset - kRecordHead; };
  // The fixed fields end at 33. On false the caller's font is left unchanged, since the result is
  // built in a local and moved out at the end.
  if (length + kRecordHead < 33) return false;
  JobFont f;
  f.number = Get32(at(6));
  // The record holds three times the size: 600 gives 200. The division drops a remainder.
  f.size = Get16(at(10)) / 3;
  uint8_t s = *at(28);
  // The record's style bits are rearranged into the order that Realise reads: 8 bold, 4 italic, 2
  // underlined, 1 struck out. A style of 0x41 becomes 12, bold italic.
  f.style = uint8_t((s & 0x01 ? 8 : 0) | (s & 0x40 ? 4 : 0) | (s & 0x10 ? 2 : 0) | (s & 0x04 ? 1 : 0));
  // The face name: two-byte characters from 33, within the record and its 256-byte slot.
  for (size_t o = 33; o + 2 <= 289 && o + 2 <= length + kRecordHead; o += 2) {
    // At most (289 - 33) / 2 = 128 characters are taken. A record that ends at 33 gives an empty
    // name and still succeeds.
    char16_t c = char16_t(Get16(at(o)));
    if (c == 0) break;
    f.face += c;
  }
  *font = std::move(f);
  return true;
}

void JobFontTable::Add(const JobFont& font) {
  // Keeps the list sorted by number, as the binary search in Find requires. A repeated number goes
  // behind the earlier ones, so Find goes on returning the first definition.
  auto behind = std::upper_bound(fonts_.begin(), fonts_.end(), font.number,
                                 [](uint32_t n, const JobFont& f) { return n < f.number; });
  fonts_.insert(behind, font);
}

const JobFont* JobFontTable::Find(uint32_t number) const {
  // Returns the first font with the number, or null. The pointer refers into the table, so it
  // should not be kept across an Add.
  auto it = std::lower_bound(fonts_.begin(), fonts_.end(), number,
                             [](const JobFont& f, uint32_t n) { return f.number < n; });
  return it != fonts_.end() && it->number == number ? &*it : nullptr;
}

bool KerningTable::Load(HDC printer, HFONT font) {
  // Old pairs go first, so a failed load leaves an empty table, from which Amount answers 0.
  pairs_.clear();
  if (!font) return false;
  HDC display = GetDC(nullptr);
  if (!display) return false;
  // The display context measures as the printer does: its mapping mode and the font.
  if (printer) SetMapMode(display, GetMapMode(printer));
  HGDIOBJ old = SelectObject(display, font);
  // The first call asks for the number of pairs and the second fetches them. The list is then cut
  // to the number really copied, which may be smaller.
  std::vector<KERNINGPAIR> got(GetKerningPairsA(display, 0, nullptr));
  if (!got.empty()) got.resize(GetKerningPairsA(display, DWORD(got.size()), got.data()));
  // The old font is selected back before the context is released, so the caller's font is not left
  // selected in it.
  SelectObject(display, old);
  SetMapMode(display, MM_TEXT);
  ReleaseDC(nullptr, display);
  for (const KERNINGPAIR& k : got)
    if (k.wFirst < 256 && k.wSecond < 256) pairs_.push_back({k.wSecond, k.wFirst, k.iKernAmount});
  // Sorted by the second character and then by the first. Amount searches with the same
  // comparison; changing one without the other breaks the search.
  std::sort(pairs_.begin(), pairs_.end(), [](const Pair& a, const Pair& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  // The cut comes after the sort, so the pairs lost are those with the highest second characters.
  if (pairs_.size() > kMost) pairs_.resize(kMost);
  return !pairs_.empty();
}

int32_t KerningTable::Amount(uint16_t first, uint16_t second) const {
  if (first > 255 || second > 255) return 0;
  // The key holds the second character first: for "AV" it is {86, 65}. A pair that is not in the
  // table gives 0.
  auto it = std::lower_bound(pairs_.begin(), pairs_.end(), Pair{second, first, 0}, [](const Pair& a, const Pair& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  return it != pairs_.end() && it->second == second && it->first == first ? it->amount : 0;
}

// ---- drawing on a device context -------------------------------------------------------------

GdiGraphics::GdiGraphics(HDC dc) : CGIWINPRINTER(0) {
  // A null context is allowed: the document is made without a device, and SetContext associates
  // one later. The document belongs to this object and is deleted in the destructor.
  DCSet(dc);
  document_ = sktNewDocument(nullptr);
  if (dc) sktdocAssociateDevice(document_, "device", dc);
}

GdiGraphics::~GdiGraphics() { sktDeleteDocument(document_); }

void GdiGraphics::SetContext(HDC dc) {
  // The document stays the same, and so do the fonts already held in realised_.
  DCSet(dc);
  if (dc) sktdocAssociateDevice(document_, "device", dc);
}

HFONT GdiGraphics::Realise(const JobFont& font, long height, int escapement) {
  // Size, style, face and angle together identify a font, so a repeated request returns the same
  // handle without asking the library again.
  for (const RealisedFont& f : realised_)
    if (f.height == height && f.style == font.style && f.face == font.face && f.escapement == escapement) return f.font;
  LOGFONTA lf{};
  // A negative height asks Windows for the character height without the internal leading; a
  // positive one would mean the height of the cell.
  lf.lfHeight = -height;
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfWeight = (font.style & 8) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (font.style & 4) ? 1 : 0;
  lf.lfUnderline = (font.style & 2) ? 1 : 0;
  lf.lfStrikeOut = (font.style & 1) ? 1 : 0;
  std::string face = AnsiOf(font.face);
  // A face name longer than the field is cut to fit, with its closing zero.
  std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "%s", face.c_str());
  if (!document_) return nullptr;
  CActualFont* actual = document_->GetActualFont(&lf, FALSE);
  if (!actual) {
    // The library's own font stands in, its map the ANSI codes as they are.
    char name[32] = {}, kind[16] = {};
    actual = document_->GetDefaultFont(name, kind);
    if (actual) document_->SetNWCtoNormal(actual);
  }
  HFONT f = sktdocGetFontHandle(document_, actual);
  // A failure is not remembered, so the next request tries again.
  if (!f) return nullptr;
  // A job's fonts at a few sizes each: the oldest goes past a bound.
  if (realised_.size() >= 64) {
    // The front entry is the one added first, not the one used least recently, as a hit does not
    // move an entry. Callers should not keep a handle across later calls, because the font behind
    // it may be released here.
    CActualFont* oldest = realised_.front().actual;
    // The entry is erased before the search below, which therefore sees just the other users of
    // the same font. The comparison with `actual` protects the font that is about to be added.
    realised_.erase(realised_.begin());
    // A stand-in font may serve more than one request: it goes with its last.
    if (oldest != actual &&
        std::none_of(realised_.begin(), realised_.end(), [&](const RealisedFont& r) { return r.actual == oldest; }))
      document_->ReleaseFont(oldest);
  }
  realised_.push_back({font.face, font.style, height, escapement, actual, f, nullptr});
  ++fontsRealised;
  return f;
}

std::shared_ptr<const FontCharacterMap> GdiGraphics::CharactersOf(const JobFont& font, long height, int escapement) {
  // Goes through Realise to make sure that the font is in the list, then finds its entry by the
  // handle. The character map is built on first use and kept with the entry. It is shared, so a
  // caller may hold it after the entry has been dropped.
  HFONT f = Realise(font, height, escapement);
  if (!f) return nullptr;
  for (RealisedFont& r : realised_) {
    if (r.font != f) continue;
    if (!r.characters) {
      auto map = std::make_shared<FontCharacterMap>();
      if (!map->Build(document_, r.actual)) return nullptr;
      r.characters = std::move(map);
    }
    return r.characters;
  }
  return nullptr;
}

// ---- a realised font's characters ------------------------------------------------------------

bool FontCharacterMap::Place(uint16_t character, int* set, int* position) {
  // Splits a character into the set in its high byte and the index in its low byte, and maps both
  // to table places. Set 0 starts at code 32, so 0x0041 gives set 0, position 33. Sets 36 to 38
  // follow set 14 as 15 to 17, so 0x2410 gives set 15, position 16. On a refusal the outputs are
  // left alone.
  int s = character >> 8, index = character & 0xFF;
  if (s == 0) {
    if (index < 32) return false;
    index -= 32;
  } else if (s == 38) {
    if (index > 85) return false;
  }
  if (s <= 14) *set = s;
  else if (s >= 36 && s <= 38) *set = s - 36 + 15;
  else return false;
  *position = index;
  return true;
}

bool FontCharacterMap::Build(CSKTDocument* document, CActualFont* font) {
  // Works in two passes: the first collects the characters that have glyphs and finds how long
  // each set must be, the second lays the sets end to end and fills them. The members are not
  // touched until all four queries below have succeeded, so a failed build changes nothing.
  if (!document || !font) return false;
  std::vector<int> widths(static_cast<size_t>(kSktWidthsLong));
  uint8_t map[kSktMapBytes];
  LOGFONTA lf{};
  TEXTMETRICA tm{};
  SKTFontMetrics metrics;
  SKTConvert prepare(&metrics);
  if (!document->GetFontWidths(font, widths.data(), kSktWidthsLong) || !document->GetFontMap(font, map) ||
      !document->GetWindowsFontMetrics(font, &lf, &tm, nullptr) || !document->GetFontMetrics(font, &metrics))
    return false;
  // The font's glyph range, all single-byte codes when it names none.
  int low = std::min<int>(tm.tmFirstChar, tm.tmLastChar), high = std::max<int>(tm.tmFirstChar, tm.tmLastChar);
  if (low == 0 && high == 0) high = 255;
  // The library's positions: 0 to 255 set 0 by its index, 256 to 511 set 12 by its index.
  struct Entry {
    uint16_t character;
    uint8_t glyph;
    int32_t width;
  };
  // A character takes no room but has ink when its ABC widths are not all 0; only a glyph
  // without room is measured (each once), as measuring is slow beside the tables.
  ABC abc[256] = {};
  std::array<int8_t, 256> measured{};  // 0 not yet, 1 measured, -1 refused
  auto inked = [&](int glyph, int32_t width) {
    // A glyph with a width gives 0 here, so the presence tables mark just the characters that have
    // ink but no width.
    if (width != 0) return uint8_t(0);
    const int g = glyph & 0xFF;
    if (measured[size_t(g)] == 0)
      measured[size_t(g)] = document->GetFontABCWidths(font, UINT(g), UINT(g), &abc[g]) ? 1 : -1;
    const ABC& a = abc[g];
    return uint8_t(measured[size_t(g)] > 0 && (a.abcA != 0 || a.abcB != 0 || a.abcC != 0));
  };
  plain_ = font->NWCNormal();
  std::vector<Entry> entries;
  // The tables are cleared so that a second Build does not keep values from an earlier font.
  counts_.fill(0);
  symbolWidths_.fill(0);
  symbolPresent_.fill(0);
  for (int p = 0; p < 512; ++p) {
    // Two bytes for each position, low byte first. Glyph 0 means no glyph, and one above 255 would
    // not fit the single byte stored for it.
    int glyph = map[2 * p] | map[2 * p + 1] << 8;
    if (glyph == 0 || glyph < low || glyph > high || glyph > 255) continue;
    // Position 300 becomes 0x0C2C, set 12 with index 44. Set 12 has direct tables of its own and
    // skips the packed ones.
    uint16_t character = uint16_t(p < 256 ? p : (12 << 8) | (p - 256));
    if (p >= 256) {
      symbolWidths_[size_t(p - 256)] = widths[size_t(p)];
      symbolPresent_[size_t(p - 256)] = inked(glyph, widths[size_t(p)]);
      continue;
    }
    int set = 0, position = 0;
    if (!Place(character, &set, &position)) continue;
    entries.push_back({character, uint8_t(glyph), widths[size_t(p)]});
    // The length reaches to the highest position in use; gaps below it keep glyph 0 and width 0.
    counts_[size_t(set)] = std::max(counts_[size_t(set)], position + 1);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.character < b.character; });
  int total = 0;
  // Each set starts where the one before it ends, so an empty set takes no room and shares its
  // offset with the next.
  for (int s = 0; s < kSets; ++s) offsets_[size_t(s)] = total, total += counts_[size_t(s)];
  glyphs_.assign(size_t(total), 0);
  widths_.assign(size_t(total), 0);
  present_.assign(size_t(total), 0);
  for (const Entry& e : entries) {
    int set = 0, position = 0;
    // The result needs no check: just characters that Place accepted in the first pass were
    // collected.
    Place(e.character, &set, &position);
    size_t at = size_t(offsets_[size_t(set)] + position);
    glyphs_[at] = e.glyph, widths_[at] = e.width, present_[at] = inked(e.glyph, e.width);
  }
  // Position 0 of set 0 is the space, whose width is the default when it has a glyph; otherwise
  // the font's metrics supply it.
  defaultWidth_ = counts_[0] > 0 && glyphs_[0] ? widths_[0] : metrics.nw.defaultWidth;
  const size_t question = size_t('?' - 32);
  // The question mark is at 63 - 32 = 31. The count is tested first because a short table has no
  // such position.
  replacementWidth_ = counts_[0] > int(question) && glyphs_[question] ? widths_[question] : defaultWidth_;
  return true;
}

int32_t FontCharacterMap::Width(uint16_t character, bool extendedCharacters) const {
  int s = character >> 8;
  // A plain font ignores the tables: the answer is one of two fixed widths, whatever the
  // character.
  if (plain_) return extendedCharacters && s < 36 ? replacementWidth_ : defaultWidth_;
  if (s == 12) return symbolWidths_[character & 0xFF];
  int set = 0, position = 0;
  // Within the known sets a refused code takes no room: 0x000A and 0x2656 give 0. Sets outside
  // them take the default width.
  if (!Place(character, &set, &position)) return (s <= 14 || (s >= 36 && s <= 38)) ? 0 : defaultWidth_;
  if (position >= counts_[size_t(set)]) return 0;
  return widths_[size_t(offsets_[size_t(set)] + position)];
}

bool FontCharacterMap::Present(uint16_t character) const {
  // True means a character without width that still has ink. A character with a width gives false,
  // as does one that is not in the tables.
  if (plain_) return false;
  if ((character >> 8) == 12) return symbolPresent_[character & 0xFF] != 0;
  int set = 0, position = 0;
  if (!Place(character, &set, &position) || position >= counts_[size_t(set)]) return false;
  return present_[size_t(offsets_[size_t(set)] + position)] != 0;
}

uint8_t FontCharacterMap::Glyph(uint16_t character) const {
  // 0 means that there is no glyph to use. Sets above 35 are converted by the library and do not
  // read the tables, although Place has positions for 36 to 38.
  int s = character >> 8;
  if (s == 12) return uint8_t(character);
  if (s >= 15 && s <= 35) return 0;
  if (s > 35) return TpiGetAnsi(character);
  int set = 0, position = 0;
  if (!Place(character, &set, &position) || position >= counts_[size_t(set)]) return 0;
  return glyphs_[size_t(offsets_[size_t(set)] + position)];
}

void GdiGraphics::BeginBlock(int dpiX, int dpiY, double x, double y, double angle) {
  // The state is saved before the units and transforms change it, so EndBlock can bring back
  // exactly what was there. Blocks may be nested.
  blocks_.push_back({current_, tfmStack_.size(), attrs_});
  PageSetUnits(dpiX, dpiY);
  CGIBASE::TfmTranslate(1, x, y);
  if (angle != 0) CGIBASE::TfmRotateAngle(1, angle);
  // The block's base is kept on the stack: a record's pop stops at it and a set is over it.
  tfmStack_.push_back(current_);
  // The base counts the copy just pushed. Starting from an empty stack it is 1, so a pop at size 1
  // is refused, while one after a record's own push, at size 2, goes through.
  base_ = tfmStack_.size();
}

void GdiGraphics::EndBlock() {
  // An end without a beginning does nothing.
  if (blocks_.empty()) return;
  // The block's clips and an open region end with it.
  RgnClose();
  ClipReset();
  // Taken as a copy, since pop_back destroys the element.
  Block b = blocks_.back();
  blocks_.pop_back();
  current_ = b.current;
  // This drops the block's base together with any pushes that its records left open.
  tfmStack_.resize(b.depth);
  attrs_ = b.attrs;
  // An outer block's base lies one above the depth saved for it, because of the copy that
  // BeginBlock pushed.
  base_ = blocks_.empty() ? 0 : blocks_.back().depth + 1;
}

int GdiGraphics::TfmPop() {
  // A block's own base is not popped by its records.
  if (tfmStack_.size() <= base_) return kGfxBadArgument;
  return CGIBASE::TfmPop(1);
}

int GdiGraphics::BitmapCreateChunk(const uint8_t head[46], const uint8_t* a, size_t na, const uint8_t* b, size_t nb,
                                   const uint8_t* c, size_t nc) {
  // The head (from offset 6): the picture's box, its width and height in pixels, its bits per
  // pixel, whether its rows run top down, a word not used; the data: its first rows, its
  // palette (RGBQUAD); a third block is a mask that this output does not draw.
  int32_t box[4];
  // The box fills bytes 0 to 15 of the head, which follows the record's own six bytes: head + 16
  // is offset 22 of the record.
  for (int i = 0; i < 4; ++i) box[i] = int32_t(Get32(head + 4 * i));
  uint32_t width = Get32(head + 16), height = Get32(head + 20), bits = Get32(head + 24);
  int result = CGIWINPRINTER::BitmapCreateChunk(box, width, height, int(bits), head[28] != 0, a, na, b, nb);
  (void)c;
  // The picture itself has been handled by now. Its own error takes precedence, and a mask is
  // reported just when there is none.
  return result ? result : nc ? kGfxNotBuilt : 0;
}

int GdiGraphics::BitmapContinueChunk(uint32_t firstRow, uint32_t rows, uint8_t, const uint8_t* a, size_t na,
                                     const uint8_t*, size_t nb) {
  // `rows` rows from `firstRow`; a second block is a mask that this output does not draw.
  int result = rows == 0 ? 0 : CGIWINPRINTER::BitmapContinueChunk(firstRow, a, na);
  return result ? result : nb ? kGfxNotBuilt : 0;
}

int GdiGraphics::ColorSetGradient(uint8_t kind, const std::vector<std::array<uint16_t, 3>>& colours,
                                  const std::vector<uint16_t>& positions, float angle, uint16_t word12,
                                  uint16_t word14, uint8_t, const int32_t* box, uint8_t) {
  if (kind == 0) return CGIBASE::ColorSetGradient(0, nullptr, 0, nullptr, 0, 0, 0, 0);
  // Kinds other than along a direction (1) and round a centre (3) are not drawn here.
  if (kind != 1 && kind != 3) return kGfxNotBuilt;
  std::vector<uint32_t> packed;
  // Colours arrive in 8 or 16 bits depending on the current attributes. Dividing by 257 takes
  // 65535 to 255 exactly; 8-bit values are merely capped.
  bool wide = AttrsQuery().colour16;
  for (const auto& c : colours) {
    auto v = [&](uint16_t x) { return std::min<int>(wide ? x / 257 : x, 255); };
    packed.push_back(RGB(v(c[0]), v(c[1]), v(c[2])));
  }
  // The stops after the first at their positions, on the scale of the last; the first at 0.
  std::vector<uint16_t> at;
  // Positions are stretched so that the largest becomes 65535: 50 and 200 give 0, 16383 and 65535.
  // The product fits 32 bits even at its largest. With no positions, or all of them 0, a null list
  // is passed.
  uint16_t most = positions.empty() ? 0 : *std::max_element(positions.begin(), positions.end());
  if (most) {
    at.push_back(0);
    for (uint16_t p : positions) at.push_back(uint16_t(uint32_t(p) * 65535 / most));
  }
  return CGIBASE::ColorSetGradient(kind, packed.data(), uint32_t(packed.size()), at.empty() ? nullptr : at.data(), angle,
                                   word12, word14, 0, box);
}

int GdiGraphics::ColorSetPalette(uint8_t, const std::vector<uint32_t>& colours) {
  std::vector<uint32_t> table;
  // This drops the mark in the top byte and leaves the three colours in place.
  for (uint32_t e : colours) table.push_back(RGB(e & 0xFF, (e >> 8) & 0xFF, (e >> 16) & 0xFF));
  return CGIBASE::ColorSetPalette(0, table.data(), uint32_t(table.size()));
}

int GdiGraphics::ColorSetTran(uint16_t value, uint8_t, uint8_t) {
  // The device draws opaque only: a transparency is reported, not drawn.
  return value == 0 ? 0 : kGfxNotBuilt;
}

int GdiGraphics::PenSetAngle(float angle, uint8_t) {
  // A turned pen shape shows only on a pen of two sizes.
  const Attributes& a = AttrsQuery();
  return angle == 0 || a.penWidth == a.penHeight ? 0 : kGfxNotBuilt;
}

int GdiGraphics::PenSetHotSpot(uint8_t spot, uint8_t) { return spot == 0 ? 0 : kGfxNotBuilt; }

int GdiGraphics::PenSetShape(uint8_t kind, const GfxPoint*, uint32_t, uint8_t) {
  // The device's pen is round; a shape of its own (a polygon, kind 5) is not drawn.
  return kind == 0 ? 0 : kGfxNotBuilt;
}

int GdiGraphics::Points(uint16_t, const GfxPoint* points, uint32_t n) {
  // Each point a dot of the pen's size in the line colour.
  const Attributes& a = AttrsQuery();
  // A pen size of 0 still gives a dot one unit across.
  int32_t w = int32_t(std::max<uint32_t>(a.penWidth, 1)), h = int32_t(std::max<uint32_t>(a.penHeight, 1));
  for (uint32_t i = 0; i < n; ++i) {
    // The far corner is inclusive: a width of 5 at x = 10 covers 8 to 12.
    int32_t l = points[i].x - w / 2, t = points[i].y - h / 2;
    int result = CGIWINPRINTER::LineRect(l, t, l + w - 1, t + h - 1);
    if (result) return result;
  }
  // The current position ends on the last point. After a failed dot this is not reached and the
  // position is not moved here.
  if (n) MoveTo(points[n - 1].x, points[n - 1].y);
  return 0;
}

int GdiGraphics::TfmRotate(uint8_t, uint8_t, double cosine, double sine) {
  // The pair is a direction; its length does not scale.
  double l = std::hypot(cosine, sine);
  // The negated test also refuses NaN. The direction (3, 4) has length 5 and passes on 0.6 and
  // 0.8; (0, 0) has no direction.
  if (!(l > 0) || !std::isfinite(l)) return kGfxBadArgument;
  return CGIBASE::TfmRotate(1, cosine / l, sine / l);
}

int GdiGraphics::TfmSkew(uint8_t, uint8_t, double x1, double y1, double x2, double y2) {
  // The pairs are the directions the x and the y axis take: how far the x axis leans towards
  // y, and the y axis towards x, in degrees.
  if ((x1 == 0 && y1 == 0) || (x2 == 0 && y2 == 0)) return kGfxBadArgument;
  // The arguments are swapped for the y axis because its lean is measured from the vertical. Axes
  // (1, 0) and (0, 1) give 0 and 0, while a y axis of (1, 1) leans 45 degrees towards x.
  double towardsY = std::atan2(y1, x1) * 180 / M_PI, towardsX = std::atan2(x2, y2) * 180 / M_PI;
  // Besides leans close to a right angle this refuses axes that point backwards: an x axis of (-1,
  // 0) comes out as 180.
  if (std::fabs(towardsY) >= 89 || std::fabs(towardsX) >= 89) return kGfxBadArgument;
  return CGIBASE::TfmSkew(1, towardsX, towardsY);
}

int GdiGraphics::TextureCreateAndSet(uint8_t kind, uint16_t bits, uint32_t width, uint32_t height, uint8_t byte18,
                                     uint8_t, const uint8_t* a, size_t na, const uint8_t* b, size_t nb, uint8_t) {
  // Kind 0 ends the texture; else `bits` per pixel, rows top down when byte 18 is set, the
  // pixels first and the palette (RGBQUAD) after them.
  if (kind == 0) return CGIBASE::TextureCreateAndSet(0, 0, 24, false, nullptr, 0, nullptr, 0);
  int result = CGIBASE::TextureCreateAndSet(width, height, bits, byte18 != 0, a, na, b, nb);
  // The library's argument error is translated into the code that this interface uses; other
  // results pass through.
  return result == GIERR_ARGUMENT ? kGfxBadArgument : result;
}

int GdiGraphics::ColorSetRgbt(uint16_t r, uint16_t g, uint16_t b, uint16_t t, uint8_t flag, uint8_t target, int) {
  // Targets beyond text set nothing. The device draws opaque only: a colour with a
  // transparency is set as it is and the transparency reported.
  if (target > 3) return 0;
  // The colour is set before the transparency is reported, so later drawing uses it in spite of
  // the kGfxNotBuilt result.
  int result = CGIBASE::ColorSetRgbt(r, g, b, t, flag, target);
  return result ? result : t ? kGfxNotBuilt : 0;
}

int GdiGraphics::Arc(uint16_t flags, int32_t cx, int32_t cy, uint32_t rx, uint32_t ry, float start, float end, float,
                     uint16_t) {
  int result = CGIWINPRINTER::Arc(flags, cx, cy, rx, ry, start, end);
  return result == GIERR_CURVE ? kGfxBadArgument : result;
}

int GdiGraphics::Polyline(uint16_t flags, const GfxPoint* points, uint32_t n) {
  // The cast here and those in Curve and BSpline treat one point type as the other. This stops the
  // build when their sizes differ, but it does not check the order of the fields.
  static_assert(sizeof(GfxPoint) == sizeof(WTFMPOINT));
  return CGIWINPRINTER::Polyline(flags, reinterpret_cast<const WTFMPOINT*>(points), n);
}

int GdiGraphics::Curve(uint16_t flags, const GfxPoint* points, uint32_t n) {
  return CGIWINPRINTER::Curve(flags, reinterpret_cast<const WTFMPOINT*>(points), n);
}

int GdiGraphics::BSpline(uint16_t flags, const GfxPoint* points, uint32_t n) {
  return CGIWINPRINTER::BSpline(flags, reinterpret_cast<const WTFMPOINT*>(points), n);
}

int GdiGraphics::BitmapSet(uint8_t, float scale, uint32_t width, uint32_t height, uint8_t kind, uint8_t topDown,
                           const uint8_t* data, size_t size, uint8_t, uint8_t) {
  // Kinds that are not listed give 0 bits and are refused in the next line.
  int bits = kind == 1 ? 1 : kind == 3 ? 4 : kind == 4 ? 8 : (kind == 8 || kind == 12) ? 24 : 0;
  if (bits == 0 || width == 0 || height == 0 || width > 65535 || height > 65535) return kGfxBadArgument;
  // Rows are padded to whole groups of four bytes: 5 pixels of 24 bits are 120 bits and take 16
  // bytes.
  size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
  if (stride * height > size) return int(kErrRead);
  return CGIWINPRINTER::BitmapSet(scale, width, height, bits, topDown != 0, data, size);
}

int GdiGraphics::TextRun(const JobFont& font, int32_t x, int32_t y, const GfxMatrix& m, const std::u16string& text,
                         const std::vector<int32_t>& advances) {
  if (text.empty()) return 0;
  // The font at the device's size under the run's vertical scale; faces come by name.
  double scale = current_.Scale() * (m.kind == 7 ? 1.0 : std::fabs(m.d));
  // At least 1, because a height of 0 would make Windows choose a default size.
  HFONT f = Realise(font, std::max(1L, std::lround(font.size * scale)));
  if (!f) return kGfxBadArgument;
  HGDIOBJ old = SelectObject(dc_, f);
  std::string bytes;
  // One byte for each character, so positions in `bytes` and in `advances` correspond. A character
  // without a glyph becomes a question mark and keeps its advance.
  for (char16_t c : text) bytes += char(GlyphOf(c) ? GlyphOf(c) : '?');
  std::vector<INT> dx(bytes.size());
  double sum = 0;
  GfxPoint start = DeviceOf(x, y);
  int placed = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The sum is kept unrounded and each device step is the difference between two placed
    // positions, so rounding errors do not build up along the line. Steps of 10.4 units, placed to
    // the nearest unit, come out as 10, 11 and 10. A missing advance counts as 0.
    sum += i < advances.size() ? advances[i] * (m.kind == 7 ? 1.0 : m.a) : 0;
    GfxPoint next = DeviceOf(x + sum, y);
    int at = next.x - start.x;
    dx[i] = at - placed;
    placed = at;
  }
  // Colour, alignment, background mode and font are put back after the call, also when it fails,
  // so a text run leaves the context as it found it.
  COLORREF oldColour = SetTextColor(dc_, attrs_.text);
  UINT oldAlign = SetTextAlign(dc_, TA_BASELINE | TA_LEFT);
  int oldMode = SetBkMode(dc_, TRANSPARENT);
  BOOL ok = ExtTextOutA(dc_, start.x, start.y, 0, nullptr, bytes.data(), UINT(bytes.size()), dx.data());
  SetBkMode(dc_, oldMode);
  SetTextAlign(dc_, oldAlign);
  SetTextColor(dc_, oldColour);
  SelectObject(dc_, old);
  return ok ? 0 : kGfxBadArgument;
}

}  // namespace printhost
