// TIFF picture files and the TIFF preview of EPS files: one-sample images of 1, 4 or 8 bits
// in strips, uncompressed, CCITT modified Huffman, LZW or PackBits. The first directory is
// checked here against what the system reads; libtiff then decodes the strips.
#include <tiffio.h>
#include <cstdarg>
#include <cstring>
#include <vector>
#include "importint.h"

namespace coresvc::bmp {
namespace {

// The picture as the directory describes it.
struct TifImage {
  DWORD width = 0, height = 0;
  // What holds when a tag is absent: 1 bit, uncompressed, index 0 black.
  int bits = 1, compression = 1, photometric = 1;
  bool offsets = false, colourMap = false;
  uint64_t rowsPerStrip = 32767;
};

// Walks the first directory once and settles whether the file is taken; Decode calls Read before
// libtiff sees the file. Offsets in the picture count from base_, 0 for a TIFF file and the
// preview's place for an EPS file.
class TifDirectory {
 public:
  TifDirectory(ImportFile& in, uint64_t base) : in_(in), base_(base) {}

  // The header and the first directory, checked: false refuses the file.
  bool Read(TifImage& image) {
    BYTE head[8];
    if (!in_.SeekTo(base_) || !in_.Read(head, 8)) return false;
    if (head[0] == 'I' && head[1] == 'I')
      big_ = false;
    else if (head[0] == 'M' && head[1] == 'M')
      big_ = true;
    else
      return false;
    // The byte order found above decides this read: 2A 00 after II and 00 2A after MM both give
    // 42.
    if (Get16(head + 2) != 42) return false;
    uint64_t directory = base_ + Get32(head + 4);
    BYTE countBytes[2];
    if (!in_.SeekTo(directory) || !in_.Read(countBytes, 2)) return false;
    DWORD count = Get16(countBytes);
    // Each entry is sought afresh because Entry may move the reader to a value stored elsewhere.
    // Entry 2 lies 2 + 24 bytes into the directory.
    for (DWORD i = 0; i < count; ++i) {
      BYTE e[12];
      // An entry that cannot be read ends the directory without an error.
      if (!in_.SeekTo(directory + 2 + 12 * uint64_t(i)) || !in_.Read(e, 12)) break;
      if (!Entry(Get16(e), Get16(e + 2), Get32(e + 4), e + 8, image)) return false;
    }
    if (image.width == 0 || image.height == 0) return false;
    if (image.bits != 1 && image.bits != 4 && image.bits != 8) return false;
    int c = image.compression;
    // Modified Huffman (2) codes runs of black and white, hence the 1-bit condition.
    if (!(c == 1 || c == 5 || c == 32773 || (c == 2 && image.bits == 1))) return false;
    if (!image.offsets || image.rowsPerStrip == 0) return false;
    int p = image.photometric;
    return p == 0 || p == 1 || (p == 3 && image.colourMap);
  }

 private:
  DWORD Get16(const BYTE* b) const { return big_ ? DWORD(b[0] << 8 | b[1]) : DWORD(b[1] << 8 | b[0]); }
  DWORD Get32(const BYTE* b) const {
    return big_ ? DWORD(b[0]) << 24 | DWORD(b[1]) << 16 | DWORD(b[2]) << 8 | b[3]
                : DWORD(b[3]) << 24 | DWORD(b[2]) << 16 | DWORD(b[1]) << 8 | b[0];
  }
  // A SHORT from the first two bytes of the value field, a LONG from all four.
  DWORD Value(DWORD type, const BYTE* v) const { return type == 4 ? Get32(v) : Get16(v); }
  // The bytes are read and thrown away: what counts is that the file holds them. The reader's
  // position moves.
  bool Readable(uint64_t offset, DWORD bytes) {
    std::vector<BYTE> scratch(bytes);
    return in_.SeekTo(base_ + offset) && in_.Read(scratch.data(), bytes);
  }

  bool Entry(DWORD tag, DWORD type, DWORD count, const BYTE* v, TifImage& image) {
    DWORD value = Value(type, v);
    switch (tag) {
      case 256:
      case 257:
        if (value > DWORD(kMaxSide)) return false;  // beyond the largest picture
        (tag == 256 ? image.width : image.height) = value;
        return true;
      case 258: image.bits = int(value); return count == 1;
      case 259: image.compression = int(value); return true;
      case 262: image.photometric = int(value); return true;
      case 266:
      case 274:
      case 277:
      case 284: return value == 1;
      // The strip offsets are not kept, as libtiff looks them up itself; here the tag has to be
      // present with 1 to 8192 of them.
      case 273: image.offsets = true; return count >= 1 && count <= 8192;
      case 278: image.rowsPerStrip = value; return true;
      case 282:
      case 283: return Readable(Get32(v), 8);
      case 320:
        // Three runs of 2^bits values: 48 at 4 bits, 768 at 8. The range test on bits comes before
        // the shift, which would be undefined for a negative amount. The bits come from tag 258,
        // which TIFF's ascending tag order puts earlier.
        if (count > 5 && count <= 768 && image.bits >= 0 && image.bits <= 8 && count == 3u << image.bits) {
          image.colourMap = true;
          return Readable(Get32(v), 2 * count);
        }
        return true;
      default: return true;
    }
  }

  ImportFile& in_;
  uint64_t base_;
  bool big_ = false;
};

// libtiff reads through the import file, its offsets counted from the TIFF header.
struct TifSource {
  ImportFile* in;
  uint64_t base, at = 0, size = 0;
};

tmsize_t TifRead(thandle_t h, void* out, tmsize_t n) {
  auto* s = static_cast<TifSource*>(h);
  // Seeks on each call, since libtiff moves at without touching the file. With base 100 and at 8
  // the read starts at offset 108.
  if (n <= 0 || !s->in->SeekTo(s->base + s->at)) return 0;
  DWORD got = s->in->ReadUpTo(out, n > 0x40000000 ? 0x40000000 : DWORD(n));
  s->at += got;
  return tmsize_t(got);
}
tmsize_t TifWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t TifSeek(thandle_t h, toff_t offset, int whence) {
  auto* s = static_cast<TifSource*>(h);
  uint64_t from = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->size : 0;
  // Moves a number only. A position past the end is accepted here and makes the next TifRead
  // return 0.
  s->at = from + offset;
  return s->at;
}
int TifClose(thandle_t) { return 0; }
toff_t TifSize(thandle_t h) { return static_cast<TifSource*>(h)->size; }
int TifMap(thandle_t, void**, toff_t*) { return 0; }
void TifUnmap(thandle_t, void*, toff_t) {}
// 1 tells libtiff the message is dealt with, so its global handlers stay silent.
int TifQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

void Palette(const TifImage& image, TIFF* tif, ImportPalette& palette) {
  int n = 1 << image.bits;
  if (image.photometric == 3) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    // Map values have 16 bits and are scaled down: 65535 gives 255, 32768 gives 127.
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue)
      for (int i = 0; i < n; ++i)
        palette.SetRgb(i, BYTE(red[i] * 255u / 65535u), BYTE(green[i] * 255u / 65535u), BYTE(blue[i] * 255u / 65535u));
    return;
  }
  for (int i = 0; i < n; ++i) {
    // An even ramp: at 4 bits index 5 gives 255 * 5 / 15 = 85. Photometric 0 turns it round, so
    // index 0 is white.
    BYTE grey = BYTE(255 * i / (n - 1));
    if (image.photometric == 0) grey = BYTE(255 - grey);
    palette.SetRgb(i, grey, grey, grey);
  }
}

HGLOBAL Decode(ImportFile& in, uint64_t base) {
  TifImage image;
  TifDirectory directory(in, base);
  if (!directory.Read(image)) return nullptr;
  TifSource source{&in, base, 0, in.Size() - base};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, TifQuiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TifQuiet, nullptr);
  // A damaged size cannot make libtiff ask for more than 256 MB in one piece.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxImportImage));
  TIFF* tif = TIFFClientOpenExt("picture", "rm", &source, TifRead, TifWrite, TifSeek, TifClose, TifSize, TifMap,
                                TifUnmap, options);
  TIFFOpenOptionsFree(options);
  if (!tif) return nullptr;
  HGLOBAL result = nullptr;
  uint32_t rowsPerStrip = 0, width = 0, height = 0;
  uint16_t bits = 0;
  // Without the tag libtiff gives its default, a huge number that makes the picture one strip; the
  // clamp in the loop brings it down to the height.
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  // libtiff reads the directory again; where it sees another picture than the walk above
  // (a tag given twice, say) the file is refused, so that no table is taken at another size.
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) ||
      !TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits) || width != image.width || height != image.height ||
      bits != image.bits) {
    TIFFClose(tif);
    return nullptr;
  }
  // Bytes of a row without padding: a width of 10 gives 2, 5 or 10 at 1, 4 or 8 bits.
  const uint64_t rowBytes = image.bits == 1   ? (image.width + 7) / 8
                            : image.bits == 4 ? (image.width + 1) / 2
                                              : image.width;
  ImportPalette palette;
  Palette(image, tif, palette);
  ImportDib dib;
  int depth = image.bits;
  // The scan line test ensures that strip rows are spaced by rowBytes, which the copy below relies
  // on. Make comes last, so a file refused by the other tests allocates no picture.
  bool ok = !TIFFIsTiled(tif) && rowsPerStrip > 0 && uint64_t(TIFFScanlineSize64(tif)) == rowBytes &&
            dib.Make(depth, DWORD(1) << depth, LONG(image.width), LONG(image.height), palette);
  std::vector<BYTE> strip;
  uint64_t done = 0;
  uint32_t strips = ok ? TIFFNumberOfStrips(tif) : 0;
  for (uint32_t s = 0; ok && s < strips && done < image.height; ++s) {
    // The last strip may be shorter: 100 rows at 32 per strip come as 32, 32, 32 and 4.
    uint64_t rows = rowsPerStrip < image.height - done ? rowsPerStrip : image.height - done;
    strip.assign(size_t(rows * rowBytes), 0);  // bits a decoder leaves are colour 0
    tmsize_t want = tmsize_t(strip.size());
    if (TIFFReadEncodedStrip(tif, s, strip.data(), want) != want) {
      ok = false;
      break;
    }
    for (uint64_t r = 0; r < rows; ++r) {
      BYTE* row = dib.NextRow();
      if (!row) {
        ok = false;
        break;
      }
      std::memcpy(row, strip.data() + r * rowBytes, size_t(rowBytes));
    }
    done += rows;
  }
  // Too few strips leave done below the height; the result is then null and dib frees its block.
  if (ok && done == image.height) result = dib.Take();
  TIFFClose(tif);
  return result;
}

}  // namespace

HGLOBAL Tif_import(const char* path) {
  ImportFile in;
  if (!in.Open(path)) return nullptr;
  return Decode(in, 0);
}

HGLOBAL Eps_import(const char* path) {
  ImportFile in;
  if (!in.Open(path)) return nullptr;
  BYTE head[30];
  static const BYTE kSignature[4] = {0xC5, 0xD0, 0xD3, 0xC6};
  if (!in.Read(head, sizeof head) || std::memcmp(head, kSignature, 4) != 0) return nullptr;
  // Four bytes, lowest first, say where the TIFF preview starts: 1E 00 00 00 gives 30.
  uint64_t preview = DWORD(head[20]) | DWORD(head[21]) << 8 | DWORD(head[22]) << 16 | DWORD(head[23]) << 24;
  if (preview == 0 || !in.SeekTo(preview)) return nullptr;
  return Decode(in, preview);
}

}  // namespace coresvc::bmp
