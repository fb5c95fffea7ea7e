// The least form of the bitmap records of the drawing services that the Graphic value calls: a
// record holds a picture as a packed device-independent bitmap (the header, its colour table
// and the rows) in global memory. BMP files are read and written.
// Not built: the decoders of the other picture formats (PCX, TIFF, GIF, EPS, JPEG), so those
// files are refused.
#pragma once
#include <cstdint>
#include "windows.h"

struct BitmapRecord {
  int kind;      // -1 blank, 0 a packed DIB
  int borrowed;  // 1 when the DIB belongs to someone else (never freed here)
  HGLOBAL dib;   // the packed DIB, null for a blank record
};

// Error codes of Bitmap_readBmpFile besides 0 (success).
constexpr int kBitmapUnknownType = 36357;  // an extension that names no picture format
constexpr int kBitmapNotBuilt = 36001;     // a picture format whose decoder is not built yet
constexpr int kBitmapBadFile = 36358;      // a file that cannot be read or is not a picture

BitmapRecord* Bitmap_new();
void Bitmap_free(BitmapRecord* record);
// A copy of the record with its own DIB; null when memory runs out.
BitmapRecord* Bitmap_clone(const BitmapRecord* record);
// The image data size of a packed DIB (from its header; computed when the header holds 0).
DWORD Bitmap_Imagesize(const BITMAPINFOHEADER* dib);
// The header of the record's DIB, locked (null for a blank record); unlock with Bitmap_unlock.
const BITMAPINFOHEADER* Bitmap_lock(const BitmapRecord* record);
void Bitmap_unlock(const BitmapRecord* record);
// Bytes of the whole packed DIB (header, colours and rows).
DWORD Bitmap_packedSize(const BITMAPINFOHEADER* dib);
// Fills the record with a copy of a packed DIB from outside (a stored field), checked by the
// drawing layer's reader: nonzero on success, 0 (the record unchanged) when the bytes do not
// hold a picture or memory runs out.
int Bitmap_fromPacked(BitmapRecord* record, const void* data, std::size_t size);
// Reads a picture file by its extension (ignoring case) into the record: 0 or an error code.
int Bitmap_readBmpFile(BitmapRecord* record, const char* path);
// Writes the record as a BMP file (file header and packed DIB): 0, or nonzero on failure.
int Bitmap_writeBmpFile(const BitmapRecord* record, const char* path);
// The clipboard: puts the picture as DIB and device-dependent bitmap (emptying the clipboard
// first when asked), answers the record or null; fills the record from the clipboard (a DIB
// when present, else a device-dependent bitmap), answers nonzero on success.
BitmapRecord* Bitmap_copy(BitmapRecord* record, HWND window, BOOL empty);
int Bitmap_paste(BitmapRecord* record, HWND window);
// Fills the record with a packed DIB (24 bits a pixel) made from a device-dependent bitmap.
int Bitmap_fromDDB(BitmapRecord* record, HBITMAP bitmap, HPALETTE palette, int flags);
