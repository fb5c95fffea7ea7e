// What the picture-file decoders share: the buffered reader over a file opened with the
// platform's file calls, the builder of the zero-filled import DIB with its row cursor, the
// working palette with its three default palettes, and the decoders' entry points.
#pragma once
#include <windows.h>
#include <cstdint>
#include "bitmapint.h"
#include "coresvc/coresvcapi.h"

namespace coresvc::bmp {

// A read-only file read through an 8192-byte buffer. A read that fails or finds the end of
// the file fails; no byte beyond what the last read delivered is ever taken. All state is
// the object's own, so imports may run at the same time.
class ImportFile {
 public:
  ImportFile() = default;
  ImportFile(const ImportFile&) = delete;
  ImportFile& operator=(const ImportFile&) = delete;
  ~ImportFile() { Close(); }
  bool Open(const char* path);
  void Close();
  // The next byte, or -1 at the end of the file or on a failed read.
  int Byte() {
    if (left_ == 0 && !Fill()) return -1;
    --left_;
    return buffer_[at_++];
  }
  // The bytes buffered and not yet taken, reading more when none are left: their count (0 at
  // the end of the file or on a failed read) and where they are. Take(n) takes n of them.
  DWORD Buffered(const BYTE** bytes) {
    if (left_ == 0 && !Fill()) return 0;
    *bytes = buffer_ + at_;
    return left_;
  }
  void Take(DWORD n) {
    at_ += n;
    left_ -= n;
  }
  bool Read(void* out, DWORD count);
  // Reads what there is up to count bytes: the number read.
  DWORD ReadUpTo(void* out, DWORD count);
  bool Skip(DWORD count);
  // Moves to an offset from the start of the file; false when it cannot be reached exactly.
  bool SeekTo(uint64_t offset);
  uint64_t Tell() const { return base_ - left_; }
  // The file's size, or 0 when it is not known.
  uint64_t Size();

 private:
  bool Fill();
  HANDLE file_ = INVALID_HANDLE_VALUE;
  BYTE buffer_[8192];
  DWORD at_ = 0, left_ = 0;
  uint64_t base_ = 0;  // the file offset just past the buffered bytes
};

// The working palette: 256 entries of blue, green, red, 0.
struct ImportPalette {
  RGBQUAD entry[256] = {};
  void SetRgb(int index, BYTE red, BYTE green, BYTE blue) { entry[index] = RGBQUAD{blue, green, red, 0}; }
  void DefaultTwo();
  void DefaultFour();
  void DefaultSixteen();
  // Entry i of the sixteen-colour default at every index (i mod 16).
  void SixteenRepeated();
};

// The largest block of pixel rows a picture file may give.
constexpr uint64_t kMaxImportImage = 256u << 20;

// The import DIB: a fixed block of the 40-byte header, the full colour table of the depth
// (zero beyond the palette's colours) and zero-filled rows, handed out from the top down or
// by index from the top. The block is freed unless it was taken.
class SRVTESTAPI ImportDib {
 public:
  ImportDib() = default;
  ImportDib(const ImportDib&) = delete;
  ImportDib& operator=(const ImportDib&) = delete;
  ~ImportDib();
  // Depth 1, 4 or 8; width and height 1 to 65 535 within the size bound. False otherwise or
  // when memory is short.
  bool Make(int depth, DWORD colours, LONG width, LONG height, const ImportPalette& palette);
  BYTE* NextRow();
  BYTE* RowAt(LONG index);
  DWORD RowSize() const { return rowSize_; }
  LONG Height() const { return height_; }
  LONG Width() const { return width_; }
  HGLOBAL Take();

 private:
  HGLOBAL block_ = nullptr;
  BYTE* rows_ = nullptr;
  DWORD rowSize_ = 0;
  LONG width_ = 0, height_ = 0, next_ = 0;
};

// The decoders: a finished DIB block (unlocked), or null when the file is refused.
SRVTESTAPI HGLOBAL Pcx_import(const char* path);
SRVTESTAPI HGLOBAL Tif_import(const char* path);
HGLOBAL Eps_import(const char* path);
SRVTESTAPI HGLOBAL Gif_import(const char* path);

// The folder the outside reader library is loaded from: the program's own folder, or for
// tests another one (null goes back to the program's folder).
SRVTESTAPI void SetOutsideReaderFolder(const char* folder);

// The missing-reader message with the texts of `resources`; without them (no resource
// library) a log line instead. 1 when the message was shown.
SRVTESTAPI int ReportReaderMissing(HINSTANCE resources, const char* library, int entryMissing);

}  // namespace coresvc::bmp
