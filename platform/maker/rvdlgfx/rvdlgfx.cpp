// The outside reader of BMP and JPEG picture files: one entry that takes a path and gives a
// packed DIB (40-byte header, colour table, rows bottom-up) of depth 1, 4, 8 or 24 in a global
// memory block that belongs to the caller, or null. BMP files of every layout (1 to 32 bits,
// run-length coding, bit fields, top-down rows, the old 12-byte header) are read here; JPEG
// files through libjpeg.
#include <windows.h>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include "vrplat/lebytes.h"

#define RVDLGFXAPI extern "C" __attribute__((visibility("default")))

namespace {

using Bytes = std::vector<BYTE>;

constexpr int64_t kMaxSide = 65535;
constexpr uint64_t kMaxImage = 256u << 20;
constexpr uint64_t kMaxFile = 512u << 20;
constexpr uint64_t kMaxJpegMemory = 1024u << 20;

using vrplat::le::Get16;
using vrplat::le::Get32;
DWORD RowBytes(uint64_t width, int bits) { return DWORD((width * unsigned(bits) + 31) / 32 * 4); }

// The whole file through the platform's file calls; false when it cannot be read.
bool ReadWhole(const char* path, Bytes& out) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0 && uint64_t(size.QuadPart) <= kMaxFile;
  if (ok) {
    out.resize(size_t(size.QuadPart));
    size_t done = 0;
    while (ok && done < out.size()) {
      DWORD got = 0;
      DWORD want = DWORD(out.size() - done < (1u << 30) ? out.size() - done : (1u << 30));
      ok = ReadFile(file, out.data() + done, want, &got, nullptr) && got > 0;
      done += got;
    }
  }
  CloseHandle(file);
  return ok;
}

// A packed DIB being built: its header filled, its table and rows zero.
struct Dib {
  HGLOBAL block = nullptr;
  BYTE* p = nullptr;
  BYTE* rows = nullptr;
  DWORD rowSize = 0;
  LONG height = 0;

  bool Make(LONG width, LONG h, int bits, DWORD tableEntries, const BYTE* resolution) {
    if (width <= 0 || h <= 0 || width > kMaxSide || h > kMaxSide) return false;
    rowSize = RowBytes(uint64_t(width), bits);
    uint64_t image = uint64_t(rowSize) * uint64_t(h);
    if (image > kMaxImage) return false;
    uint64_t size = 40 + 4 * uint64_t(tableEntries) + image;
    if ((size & 0xFFFF) == 0) ++size;  // the picture record's allocation rule
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(size));
    if (!block) return false;
    p = static_cast<BYTE*>(GlobalLock(block));
    if (!p) return Fail();
    BITMAPINFOHEADER hd{};  // the block is zero-filled
    hd.biSize = 40;
    hd.biWidth = width;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = WORD(bits);
    hd.biSizeImage = DWORD(image);
    if (resolution) {
      hd.biXPelsPerMeter = LONG(Get32(resolution));
      hd.biYPelsPerMeter = LONG(Get32(resolution + 4));
    }
    std::memcpy(p, &hd, 40);
    rows = p + 40 + 4 * tableEntries;
    height = h;
    return true;
  }
  BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(p); }
  // Row y counted from the bottom, as the DIB keeps them.
  BYTE* Row(LONG y) { return rows + uint64_t(y) * rowSize; }
  bool Fail() {
    if (block) {
      if (p) GlobalUnlock(block);
      GlobalFree(block);
    }
    block = nullptr;
    p = nullptr;
    return false;
  }
  HGLOBAL Done() {
    GlobalUnlock(block);
    return block;
  }
};

// Run-length rows (8 or 4 bits), bottom-up. Writes stay inside the picture; coded data that
// ends early keeps the pixels it gave, the rest stays colour 0.
void DecodeRle(const BYTE* data, size_t size, int bits, LONG width, Dib& dib) {
  size_t at = 0;
  int64_t x = 0, y = 0;
  auto put = [&](int value) {
    if (x < width && y < dib.height) {
      BYTE* row = dib.Row(LONG(y));
      if (bits == 8)
        row[x] = BYTE(value);
      else
        row[x / 2] |= BYTE((value & 15) << (x % 2 ? 0 : 4));
    }
    ++x;
  };
  while (at + 1 < size) {
    int count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(bits == 8 ? value : (i % 2 ? value & 15 : value >> 4));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of the picture
      return;
    } else if (value == 2) {  // a move right and up
      if (at + 1 >= size) return;
      x += data[at];
      y += data[at + 1];
      at += 2;
    } else {  // value bytes (or nibbles) as they stand, padded to a word
      size_t bytes = bits == 8 ? size_t(value) : size_t(value + 1) / 2;
      if (at + bytes > size) return;
      for (int i = 0; i < value; ++i)
        put(bits == 8 ? data[at + i] : (i % 2 ? data[at + i / 2] & 15 : data[at + i / 2] >> 4));
      at += (bytes + 1) & ~size_t(1);
    }
    if (y >= dib.height) return;
  }
}

int Shift(DWORD mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}
int Width(DWORD mask) {
  int w = 0;
  mask >>= Shift(mask);
  while (mask & 1) mask >>= 1, ++w;
  return w;
}
BYTE Component(DWORD value, DWORD mask) {
  if (!mask) return 0;
  int w = Width(mask);
  DWORD c = (value & mask) >> Shift(mask);
  if (w >= 8) return BYTE(c >> (w - 8));
  return BYTE(c * 255 / ((1u << w) - 1));
}

HGLOBAL ReadBmp(const Bytes& f) {
  if (f.size() < 14 + 12 || Get16(&f[0]) != 0x4D42) return nullptr;
  const uint64_t bitsAt = Get32(&f[10]);
  const BYTE* h = &f[14];
  DWORD headerSize = Get32(h);
  if (headerSize != 12 && (headerSize < 40 || headerSize > 124)) return nullptr;
  if (14 + uint64_t(headerSize) > f.size()) return nullptr;
  int64_t width, height;
  int planes, bits;
  DWORD compression = 0, clrUsed = 0, clrImportant = 0;
  const BYTE* resolution = nullptr;
  if (headerSize == 12) {
    width = Get16(h + 4);
    height = Get16(h + 6);
    planes = int(Get16(h + 8));
    bits = int(Get16(h + 10));
  } else {
    width = int32_t(Get32(h + 4));
    height = int32_t(Get32(h + 8));
    planes = int(Get16(h + 12));
    bits = int(Get16(h + 14));
    compression = Get32(h + 16);
    resolution = h + 24;
    clrUsed = Get32(h + 32);
    clrImportant = Get32(h + 36);
  }
  bool topDown = height < 0;
  if (topDown) height = -height;
  if (planes != 1 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  if (compression == 1   ? bits != 8
      : compression == 2 ? bits != 4
      : compression == 3 ? (bits != 16 && bits != 32)
                         : compression != 0)
    return nullptr;
  if (topDown && (compression == 1 || compression == 2)) return nullptr;
  const bool indexed = bits <= 8;
  const DWORD full = indexed ? 1u << bits : 0;
  if (indexed && clrUsed > full) return nullptr;
  DWORD entries = indexed ? (clrUsed ? clrUsed : full) : 0;
  uint64_t tableAt = 14 + uint64_t(headerSize);
  DWORD masks[3] = {0, 0, 0};
  if (compression == 3) {
    const BYTE* m = nullptr;
    if (headerSize >= 52) {
      m = h + 40;
    } else {
      if (tableAt + 12 > f.size()) return nullptr;
      m = &f[tableAt];
      tableAt += 12;
    }
    for (int i = 0; i < 3; ++i) masks[i] = Get32(m + 4 * i);
  } else if (bits == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bits == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  const int entrySize = headerSize == 12 ? 3 : 4;
  if (tableAt + uint64_t(entries) * entrySize > f.size()) return nullptr;
  // A table that a picture of more bits names is not used, but must lie in the file.
  if (!indexed && tableAt + uint64_t(clrUsed) * 4 > f.size()) return nullptr;
  if (bitsAt >= f.size()) return nullptr;

  const int outBits = indexed ? bits : 24;
  Dib dib;
  if (!dib.Make(LONG(width), LONG(height), outBits, entries, resolution)) return nullptr;
  if (indexed) {
    dib.Header()->biClrUsed = clrUsed;
    dib.Header()->biClrImportant = clrImportant <= entries ? clrImportant : 0;
    for (DWORD i = 0; i < entries; ++i) std::memcpy(dib.p + 40 + 4 * i, &f[tableAt + i * entrySize], 3);
  }
  const BYTE* data = &f[bitsAt];
  const size_t available = f.size() - bitsAt;
  if (compression == 1 || compression == 2) {
    DecodeRle(data, available, bits, LONG(width), dib);
    return dib.Done();
  }
  const DWORD inRow = RowBytes(uint64_t(width), bits);
  if (uint64_t(inRow) * uint64_t(height) > available) return dib.Fail(), nullptr;
  for (int64_t y = 0; y < height; ++y) {
    const BYTE* in = data + uint64_t(topDown ? height - 1 - y : y) * inRow;
    BYTE* out = dib.Row(LONG(y));
    if (bits <= 8 || bits == 24) {
      std::memcpy(out, in, inRow);
      continue;
    }
    for (int64_t x = 0; x < width; ++x) {
      DWORD v = bits == 16 ? Get16(in + 2 * x) : Get32(in + 4 * x);
      out[3 * x] = Component(v, masks[2]);
      out[3 * x + 1] = Component(v, masks[1]);
      out[3 * x + 2] = Component(v, masks[0]);
    }
  }
  return dib.Done();
}

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf back;
};

void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1); }
void JpegQuiet(j_common_ptr, int) {}
void JpegNoMessage(j_common_ptr) {}

// Kept apart from C++ objects with destructors: the error exit jumps back into it.
HGLOBAL ReadJpeg(const BYTE* data, size_t size, Dib& dib, std::vector<BYTE>& line) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegQuiet;
  error.manager.output_message = JpegNoMessage;
  if (setjmp(error.back)) {
    jpeg_destroy_decompress(&info);
    dib.Fail();
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  const int bits = grey ? 8 : 24;
  // A picture beyond the bound is refused before libjpeg sets up its buffers, and libjpeg's
  // own buffers (the whole picture's coefficients for progressive files) are bounded too.
  const uint64_t image = uint64_t(RowBytes(info.image_width, bits)) * info.image_height;
  if (info.image_width == 0 || info.image_width > kMaxSide || info.image_height > kMaxSide || image > kMaxImage) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  info.mem->max_memory_to_use = long(kMaxJpegMemory);
  info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  if (!dib.Make(LONG(info.output_width), LONG(info.output_height), bits, grey ? 256 : 0, nullptr)) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  if (grey) {
    for (int i = 0; i < 256; ++i) std::memset(dib.p + 40 + 4 * i, i, 3);
    dib.Header()->biClrUsed = 256;
  }
  line.resize(size_t(info.output_width) * size_t(info.output_components));
  while (info.output_scanline < info.output_height) {
    LONG y = LONG(info.output_height - 1 - info.output_scanline);
    BYTE* out = dib.Row(y);
    JSAMPROW row = cmyk ? line.data() : out;  // grey and colour rows go straight into the picture
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    if (!cmyk) continue;
    // Four inks, stored inverted by the writers that make such files.
    for (JDIMENSION x = 0; x < info.output_width; ++x) {
      const BYTE* k = &line[4 * x];
      out[3 * x] = BYTE(k[2] * k[3] / 255);
      out[3 * x + 1] = BYTE(k[1] * k[3] / 255);
      out[3 * x + 2] = BYTE(k[0] * k[3] / 255);
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return dib.Done();
}

}  // namespace

RVDLGFXAPI HGLOBAL WINAPI VdlGfxRdr_ReadFileFromServer(const char* path) {
  if (!path || !*path) return nullptr;
  Bytes file;
  if (!ReadWhole(path, file)) return nullptr;
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return ReadBmp(file);
  if (file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF) {
    Dib dib;
    std::vector<BYTE> line;
    return ReadJpeg(file.data(), file.size(), dib, line);
  }
  return nullptr;
}
