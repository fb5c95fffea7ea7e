// What the picture files share: colour counts, row sizes, the packed-DIB allocation rule and
// the checked copy of a packed DIB from outside.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

namespace coresvc::bmp {

// The largest width and height a picture may have.
constexpr LONG kMaxSide = 65535;

DWORD FullCount(int bits);
DWORD TableLength(const BITMAPINFOHEADER* h);
DWORD RowBytes(LONG width, int bits);
HGLOBAL AllocPacked(UINT flags, uint64_t size);
int DdbDepth(int planesTimesBits);
HGLOBAL PackedBlock(const void* data, size_t size);

}  // namespace coresvc::bmp
