// GIF picture files: the first image of a file of either layout. A walk of the blocks of
// our own finds the image and its colour tables and checks what the system asks of a file;
// giflib then decodes the image's data, fed the image alone.
#include <gif_lib.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "importint.h"
#include "vrplat/lebytes.h"

namespace coresvc::bmp {
namespace {

struct GifSource {
  ImportFile* file;
  BYTE prefix[6 + 7 + 1 + 9 + 1];
  size_t prefixSize = 0, prefixAt = 0;
};

int ReadForGiflib(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  int done = 0;
  while (done < length && source->prefixAt < source->prefixSize) out[done++] = source->prefix[source->prefixAt++];
  if (done < length && source->file->Read(out + done, DWORD(length - done))) done = length;
  return done;
}

bool ReadTable(ImportFile& in, int size, ImportPalette& palette) {
  BYTE rgb[3 * 256];
  int entries = 1 << (size + 1);
  if (!in.Read(rgb, DWORD(3 * entries))) return false;
  for (int i = 0; i < entries; ++i) palette.SetRgb(i, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  return true;
}

bool SkipSubBlocks(ImportFile& in) {
  for (;;) {
    int size = in.Byte();
    if (size < 0) return false;
    if (size == 0) return true;
    if (!in.Skip(DWORD(size))) return false;
  }
}

// The rows from the top in the order the image's data gives them.
std::vector<LONG> RowOrder(LONG height, bool interlaced) {
  std::vector<LONG> order;
  order.reserve(size_t(height));
  if (!interlaced) {
    for (LONG y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  static const LONG kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (LONG y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  return order;
}

void PackRow(const BYTE* indices, LONG width, int depth, BYTE* row) {
  if (depth == 8) {
    std::memcpy(row, indices, size_t(width));
    return;
  }
  for (LONG x = 0; x < width; ++x) {
    if (depth == 1)
      row[x / 8] |= BYTE((indices[x] & 1) << (7 - x % 8));
    else if (depth == 4)
      row[x / 2] |= BYTE((indices[x] & 15) << (x % 2 ? 0 : 4));
    else
      row[x] = indices[x];
  }
}

}  // namespace

HGLOBAL Gif_import(const char* path) {
  ImportFile in;
  if (!in.Open(path)) return nullptr;
  GifSource source;
  source.file = &in;
  BYTE* p = source.prefix;
  // Signature (any version characters) and the logical screen.
  if (!in.Read(p, 13) || std::memcmp(p, "GIF", 3) != 0) return nullptr;
  ImportPalette palette;
  bool anyTable = false;
  int bits = (p[10] & 7) + 1;
  if (p[10] & 0x80) {
    if (!ReadTable(in, p[10] & 7, palette)) return nullptr;
    anyTable = true;
  }
  p[10] &= 0x7F;  // giflib is given no table: the palette is ours
  // Blocks before the first image.
  for (;;) {
    int c = in.Byte();
    if (c < 0 || c == 0x3B) return nullptr;
    if (c == 0x2C) break;
    if (c == 0x21 && (in.Byte() < 0 || !SkipSubBlocks(in))) return nullptr;
  }
  BYTE* desc = p + 13;
  desc[0] = 0x2C;
  if (!in.Read(desc + 1, 9)) return nullptr;
  LONG width = vrplat::le::Get16(desc + 5), height = vrplat::le::Get16(desc + 7);
  bool interlaced = (desc[9] & 0x40) != 0;
  if (desc[9] & 0x80) {
    if (!ReadTable(in, desc[9] & 7, palette)) return nullptr;
    anyTable = true;
    bits = (desc[9] & 7) + 1;
  }
  desc[9] &= 0x3F;
  int root = in.Byte();
  if (root < 2 || root > 9 || width == 0 || height == 0) return nullptr;
  desc[10] = BYTE(root);
  // giflib is told of one row more, so that a pixel beyond the picture shows as the start
  // of that row instead of being passed over.
  bool extraRow = height < kMaxSide;
  if (extraRow) vrplat::le::Put16(desc + 7, WORD(height + 1));
  source.prefixSize = 6 + 7 + 1 + 9 + 1;

  if (!anyTable) {
    if (bits == 1)
      palette.DefaultTwo();
    else
      palette.SixteenRepeated();
  }
  static const int kDepth[9] = {0, 1, 4, 4, 4, 8, 8, 8, 8};
  int depth = kDepth[bits];
  ImportDib dib;
  if (!dib.Make(depth, DWORD(1) << bits, width, height, palette)) return nullptr;

  int error = 0;
  GifFileType* gif = DGifOpen(&source, ReadForGiflib, &error);
  if (!gif) return nullptr;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  bool ok =
      DGifGetRecordType(gif, &record) == GIF_OK && record == IMAGE_DESC_RECORD_TYPE && DGifGetImageDesc(gif) == GIF_OK;
  std::vector<BYTE> line(static_cast<size_t>(width));
  bool ended = false;  // the data's end code came before the last pixel
  if (ok) {
    for (LONG y : RowOrder(height, interlaced)) {
      // Rows of 8 bits are decoded straight into the picture, whose pixels are colour 0 until
      // the data reaches them; others are packed from the indices.
      BYTE* indices = depth == 8 ? dib.RowAt(y) : line.data();
      if (depth != 8) std::fill(line.begin(), line.end(), BYTE(0));
      if (DGifGetLine(gif, indices, int(width)) != GIF_OK) {
        if (gif->Error != D_GIF_ERR_EOF_TOO_SOON) {
          ok = false;
          break;
        }
        ended = true;
      }
      if (depth != 8) PackRow(line.data(), width, depth, dib.RowAt(y));
      if (ended) break;
    }
  }
  // More pixels than the picture holds refuse the file.
  if (ok && !ended && extraRow && DGifGetPixel(gif, 0) == GIF_OK) ok = false;
  DGifCloseFile(gif, &error);
  return ok ? dib.Take() : nullptr;
}

}  // namespace coresvc::bmp
