// Font files fitted to a size (see fitfont.h). Only the metrics tables change: the long
// horizontal metrics are written for every glyph in a table added at the end of the file,
// and the horizontal header counts them; the outlines, their side bearings and every other
// table stay as they were.
#include "fitfont.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vrprintout {
namespace {

uint32_t Get32(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}
uint16_t Get16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] << 8 | d[at + 1]); }
void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  d[at] = uint8_t(v >> 24);
  d[at + 1] = uint8_t(v >> 16);
  d[at + 2] = uint8_t(v >> 8);
  d[at + 3] = uint8_t(v);
}
void Put16(std::vector<uint8_t>& d, size_t at, uint16_t v) {
  d[at] = uint8_t(v >> 8);
  d[at + 1] = uint8_t(v);
}

uint32_t Checksum(const std::vector<uint8_t>& d, size_t at, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < length; i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < length ? d[at + i + k] : 0);
    sum += word;
  }
  return sum;
}

// A table of the font's directory: where its record lies, and the table's place.
struct Table {
  size_t record = 0;
  size_t offset = 0, length = 0;
  bool found = false;
};

}  // namespace

int PixelAdvance(long long units, int ppem, int upem) {
  if (upem == 0) return 0;
  const long long n = units * ppem;
  long long q = (std::llabs(n) + std::abs(upem) / 2) / std::abs(upem);
  if ((n < 0) != (upem < 0)) q = -q;
  return int(q);
}

bool FitAdvances(const std::vector<uint8_t>& in, int face, int ppem, std::vector<uint8_t>& out) {
  out.clear();
  if (ppem <= 0 || in.size() < 12) return false;
  size_t directory = 0;
  if (Get32(in, 0) == 0x74746366) {  // 'ttcf': a collection, whose fonts' directories it lists
    const uint32_t fonts = in.size() >= 12 ? Get32(in, 8) : 0;
    if (face < 0 || uint32_t(face) >= fonts || 12 + 4 * size_t(fonts) > in.size()) return false;
    directory = Get32(in, 12 + 4 * size_t(face));
  } else if (face != 0) {
    return false;
  }
  if (directory + 12 > in.size()) return false;
  const uint32_t version = Get32(in, directory);
  if (version != 0x00010000 && version != 0x4F54544F && version != 0x74727565) return false;
  const size_t tables = Get16(in, directory + 4);
  if (directory + 12 + 16 * tables > in.size()) return false;
  Table head, hhea, maxp, hmtx;
  for (size_t i = 0; i < tables; ++i) {
    const size_t record = directory + 12 + 16 * i;
    Table t{record, Get32(in, record + 8), Get32(in, record + 12), true};
    if (t.offset > in.size() || t.length > in.size() - t.offset) return false;
    switch (Get32(in, record)) {
      case 0x68656164: head = t; break;  // 'head'
      case 0x68686561: hhea = t; break;  // 'hhea'
      case 0x6D617870: maxp = t; break;  // 'maxp'
      case 0x686D7478: hmtx = t; break;  // 'hmtx'
      default: break;
    }
  }
  if (!head.found || head.length < 54 || !hhea.found || hhea.length < 36 || !maxp.found || maxp.length < 6 ||
      !hmtx.found)
    return false;
  const int upem = Get16(in, head.offset + 18);
  const size_t glyphs = Get16(in, maxp.offset + 4);
  const size_t metrics = Get16(in, hhea.offset + 34);
  if (upem < 16 || glyphs == 0 || metrics == 0 || metrics > glyphs ||
      4 * metrics + 2 * (glyphs - metrics) > hmtx.length)
    return false;

  out = in;
  // The new metrics: an advance and a left side bearing for every glyph, 4-aligned at the end.
  while (out.size() % 4) out.push_back(0);
  const size_t at = out.size();
  out.resize(at + 4 * glyphs);
  uint16_t widest = 0;
  for (size_t g = 0; g < glyphs; ++g) {
    const size_t m = std::min(g, metrics - 1);
    const uint16_t units = Get16(in, hmtx.offset + 4 * m);
    const uint16_t bearing =
        g < metrics ? Get16(in, hmtx.offset + 4 * g + 2) : Get16(in, hmtx.offset + 4 * metrics + 2 * (g - metrics));
    const int pixels = PixelAdvance(units, ppem, upem);
    const int fitted = std::clamp(PixelAdvance(pixels, upem, ppem), 0, 0xFFFF);
    widest = std::max(widest, uint16_t(fitted));
    Put16(out, at + 4 * g, uint16_t(fitted));
    Put16(out, at + 4 * g + 2, bearing);
  }
  Put32(out, hmtx.record + 4, Checksum(out, at, 4 * glyphs));
  Put32(out, hmtx.record + 8, uint32_t(at));
  Put32(out, hmtx.record + 12, uint32_t(4 * glyphs));
  Put16(out, hhea.offset + 10, widest);
  Put16(out, hhea.offset + 34, uint16_t(glyphs));
  Put32(out, hhea.record + 4, Checksum(out, hhea.offset, hhea.length));
  return true;
}

}  // namespace vrprintout
