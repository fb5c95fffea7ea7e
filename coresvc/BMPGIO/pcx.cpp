// PCX picture files (run-length coded rows) in the four classic layouts: 1 bit in 1 plane,
// 2 bits in 1 plane, 1 bit in 4 planes and 8 bits in 1 plane with the palette at the end.
#include <cstring>
#include <vector>
#include "importint.h"
#include "vrplat/lebytes.h"

namespace coresvc::bmp {
namespace {

struct PcxHeader {
  int version = 0, bits = 0, planes = 0, bytesPerLine = 0;
  LONG width = 0, height = 0;
  BYTE palette[48] = {};
  int depth = 0;
  DWORD colours = 0;
};

bool ReadHeader(ImportFile& in, PcxHeader& h) {
  BYTE b[128];
  if (!in.Read(b, sizeof b)) return false;
  if (b[0] != 10 || b[2] != 1) return false;
  h.version = b[1];
  h.bits = b[3];
  h.planes = b[65];
  auto s16 = [&b](int at) { return int(int16_t(vrplat::le::Get16(b + at))); };
  h.width = LONG(s16(8)) - s16(4) + 1;
  h.height = LONG(s16(10)) - s16(6) + 1;
  h.bytesPerLine = s16(66);
  std::memcpy(h.palette, b + 16, 48);
  if (h.bits == 1 && h.planes == 1) {
    h.depth = 1, h.colours = 2;
  } else if (h.bits == 2 && h.planes == 1) {
    h.depth = 4, h.colours = 4;
  } else if (h.bits == 1 && h.planes == 4) {
    h.depth = 4, h.colours = 16;
  } else if (h.bits == 8 && h.planes == 1) {
    h.depth = 8, h.colours = 256;
  } else {
    return false;
  }
  bool noPalette = h.version == 0 || h.version == 3;
  if (h.colours == 256 && noPalette) return false;
  if (h.width <= 0 || h.height <= 0 || h.width > kMaxSide || h.height > kMaxSide) return false;
  // A line of each plane must hold the picture's pixels.
  if (h.bytesPerLine <= 0 || int64_t(h.bytesPerLine) * 8 < int64_t(h.width) * h.bits) return false;
  return true;
}

bool LoadPalette(ImportFile& in, const PcxHeader& h, ImportPalette& palette) {
  bool noPalette = h.version == 0 || h.version == 3;
  if (h.colours < 256) {
    // Two equal colours, as some writers leave a monochrome header palette, show nothing:
    // such a file is black and white.
    bool sameTwo = h.colours == 2 && std::memcmp(h.palette, h.palette + 3, 3) == 0;
    if (noPalette || sameTwo) {
      if (h.colours == 2) palette.DefaultTwo();
      if (h.colours == 4) palette.DefaultFour();
      if (h.colours == 16) palette.DefaultSixteen();
    } else {
      for (DWORD i = 0; i < h.colours; ++i)
        palette.SetRgb(int(i), h.palette[3 * i], h.palette[3 * i + 1], h.palette[3 * i + 2]);
    }
    return true;
  }
  uint64_t back = in.Tell(), size = in.Size();
  if (size < 769 || !in.SeekTo(size - 769)) return false;
  BYTE table[769];
  if (!in.Read(table, sizeof table) || table[0] != 12) return false;
  for (int i = 0; i < 256; ++i) palette.SetRgb(i, table[1 + 3 * i], table[2 + 3 * i], table[3 + 3 * i]);
  return in.SeekTo(back);
}

// One scan line of run-length data; runs never cross into the next line. The codes are taken
// straight from the read buffer; a run whose value byte is not yet read is taken byte by byte.
bool UnpackLine(ImportFile& in, BYTE* line, size_t length) {
  size_t at = 0;
  while (at < length) {
    const BYTE* p = nullptr;
    DWORD n = in.Buffered(&p), used = 0;
    if (n == 0) return false;
    while (at < length && used < n) {
      BYTE c = p[used];
      if (c < 0xC0) {
        line[at++] = c;
        ++used;
      } else if (used + 1 < n) {
        size_t count = size_t(c & 0x3F);
        if (count > length - at) return false;
        std::memset(line + at, p[used + 1], count);
        at += count;
        used += 2;
      } else {
        break;
      }
    }
    in.Take(used);
    if (at < length && used < n) {
      size_t count = size_t(in.Byte() & 0x3F);
      int value = in.Byte();
      if (value < 0 || count > length - at) return false;
      std::memset(line + at, value, count);
      at += count;
    }
  }
  return true;
}

bool Decode(ImportFile& in, const PcxHeader& h, ImportDib& dib) {
  const size_t perPlane = size_t(h.bytesPerLine);
  std::vector<BYTE> line(perPlane * size_t(h.planes)), expanded(perPlane * 2);
  const size_t packed = size_t(h.width + 1) / 2;  // bytes of a 4-bit row's pixels
  for (LONG y = 0; y < h.height; ++y) {
    BYTE* row = dib.NextRow();
    if (!row) return false;
    if (h.planes == 1 && h.bits != 2 && line.size() <= dib.RowSize()) {
      if (!UnpackLine(in, row, line.size())) return false;  // straight into the row
      continue;
    }
    if (!UnpackLine(in, line.data(), line.size())) return false;
    if (h.planes == 1 && h.bits != 2) {
      std::memcpy(row, line.data(), line.size() < dib.RowSize() ? line.size() : dib.RowSize());
    } else if (h.planes == 4) {
      for (LONG x = 0; x < h.width; ++x) {
        size_t byte = size_t(x) / 8;
        int bit = 7 - int(x % 8), nibble = 0;
        for (int plane = 3; plane >= 0; --plane) nibble = (nibble << 1) | ((line[plane * perPlane + byte] >> bit) & 1);
        row[x / 2] |= BYTE(x % 2 ? nibble : nibble << 4);
      }
    } else {
      for (size_t i = 0; i < perPlane; ++i) {
        BYTE b = line[i];
        expanded[2 * i] = BYTE(((b >> 6) & 3) << 4 | ((b >> 4) & 3));
        expanded[2 * i + 1] = BYTE(((b >> 2) & 3) << 4 | (b & 3));
      }
      std::memcpy(row, expanded.data(), packed);
    }
  }
  return true;
}

}  // namespace

HGLOBAL Pcx_import(const char* path) {
  ImportFile in;
  if (!in.Open(path)) return nullptr;
  PcxHeader h;
  ImportPalette palette;
  ImportDib dib;
  if (!ReadHeader(in, h) || !LoadPalette(in, h, palette)) return nullptr;
  if (!dib.Make(h.depth, h.colours, h.width, h.height, palette) || !Decode(in, h, dib)) return nullptr;
  return dib.Take();
}

}  // namespace coresvc::bmp
