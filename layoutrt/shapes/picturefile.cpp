// An object's picture as a file: the object drawn into a bitmap as it shows on the screen, kept
// as a BMP file and converted to a JPEG file through libjpeg.
#include "picturefile.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "coresvc/bitmap.h"
#include "internal.h"
#include "layoutrt/rtfdoc.h"
#include "shapeops.h"
#include "designcalls.h"

namespace layoutrt {
namespace {

// Asks the design calls to draw one object into a bitmap handle, which the code here must delete,
// and sends it down one of two paths. For a file, the handle goes through a BitmapRec to become
// the BMP, then is read a second time as RGB rows, compressed in memory and written in one go. The
// JPEG step therefore starts only after a BMP exists to fall back on. For RTF, the BitmapRec is
// locked and its DIB goes straight to the stream, with no file made.
constexpr int kNoPicture = 33025, kWriteFailed = 33042;

// The manager must stay the first member: libjpeg hands back only a pointer to it, which
// jpegFailed casts to the whole struct to reach the jump buffer.
struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};
// libjpeg does not expect error_exit to return, and its default handler ends the process. The jump
// lands in writeJpeg, whose frame is still live.
void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1); }

// The picture's rows top-down as RGB triples.
bool rgbRows(HBITMAP picture, int* width, int* height, std::vector<std::uint8_t>* rgb) {
  BITMAP shape{};
  if (!GetObjectA(picture, sizeof shape, &shape) || shape.bmWidth <= 0 || shape.bmHeight <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = shape.bmWidth;
  // A negative height asks for the top row first; a positive one would give the picture upside
  // down.
  info.bmiHeader.biHeight = -shape.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16. The
  // RGB rows built below have no padding.
  const std::size_t stride = (std::size_t(shape.bmWidth) * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> bgr(stride * std::size_t(shape.bmHeight));
  HDC dc = GetDC(nullptr);
  const int got = GetDIBits(dc, picture, 0, UINT(shape.bmHeight), bgr.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  if (got != shape.bmHeight) return false;
  rgb->resize(std::size_t(shape.bmWidth) * 3 * std::size_t(shape.bmHeight));
  for (int y = 0; y < shape.bmHeight; ++y)
    for (int x = 0; x < shape.bmWidth; ++x) {
      const std::uint8_t* from = bgr.data() + std::size_t(y) * stride + std::size_t(x) * 3;
      std::uint8_t* to = rgb->data() + (std::size_t(y) * std::size_t(shape.bmWidth) + std::size_t(x)) * 3;
      to[0] = from[2], to[1] = from[1], to[2] = from[0];
    }
  *width = shape.bmWidth;
  *height = shape.bmHeight;
  return true;
}

bool writeWhole(const std::string& path, const void* data, std::size_t size) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, data, DWORD(size), &written, nullptr) && written == size;
  CloseHandle(file);
  if (!ok) DeleteFileA(path.c_str());
  return ok;
}

// The picture as a JPEG file of quality 90: false when it cannot be made or written.
bool writeJpeg(HBITMAP picture, const std::string& path) {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  if (!rgbRows(picture, &width, &height, &rgb)) return false;
  jpeg_compress_struct c{};
  JpegFailure failure{};
  c.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpegFailed;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Placed before the first libjpeg call, so that an error in any of them arrives here with 1 and
  // leaves as false.
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&c);
    std::free(out);
    return false;
  }
  jpeg_create_compress(&c);
  // With a null buffer and zero size, libjpeg allocates the output itself, and the caller has to
  // free it.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; they also reset the quality, so
  // that is set afterwards.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = rgb.data() + std::size_t(c.next_scanline) * std::size_t(width) * 3;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  const bool ok = out && size && writeWhole(path, out, size);
  std::free(out);
  return ok;
}

}  // namespace

std::string FMpictureBaseName(const char* name) {
  std::string base;
  for (const char* p = name ? name : ""; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // The byte is unsigned, so characters above 127 are not taken for controls. "A/B: 1" becomes
    // "AB 1".
    if (c < 32 || std::strchr("\\/:*?\"<>|", c)) continue;
    base.push_back(char(c));
  }
  return base.empty() ? std::string("picture") : base;
}

int FMwriteObjectPicture(UIObject* o, const char* folder, std::string* file) {
  UIManager* m = o ? shapeForm(o) : nullptr;
  if (!m) return kNoPicture;
  HBITMAP picture = nullptr;
  if (FMdesignCallsOf().objectsToBitmap(m, &picture, 1, &o, true) || !picture) return kNoPicture;
  std::string at = folder ? folder : "";
  if (!at.empty() && at.back() != '\\' && at.back() != '/') at.push_back('\\');
  char name[256] = "";
  UIOgetName(o, name);
  const std::string base = FMpictureBaseName(name);
  int rc = 0;
  BitmapRec* record = Bitmap_new();
  HDC dc = GetDC(nullptr);
  // The two calls report in opposite senses: zero from Bitmap_fromDDB is a failure, zero from
  // Bitmap_writeBmpFile a success.
  if (!record || !Bitmap_fromDDB(record, picture, nullptr, dc) || Bitmap_writeBmpFile(record, (at + base + ".bmp").c_str()))
    rc = kWriteFailed;
  ReleaseDC(nullptr, dc);
  if (record) Bitmap_free(record);
  if (!rc) {
    // The JPEG is the picture; the BMP goes once it exists.
    if (writeJpeg(picture, at + base + ".jpg")) {
      DeleteFileA((at + base + ".bmp").c_str());
      if (file) *file = base + ".jpg";
    } else if (file) {
      *file = base + ".bmp";
    }
  }
  DeleteObject(picture);
  return rc;
}

bool FMpublishesPicture(const UIObject* o) { return o && o->cls && o->cls->key == kFMTypeGraph; }

int FMrtfObjectPicture(BIOSTRUCT* stream, RtfDoc* doc, UIObject* o) {
  UIManager* m = o ? shapeForm(o) : nullptr;
  HBITMAP picture = nullptr;
  if (!m || FMdesignCallsOf().objectsToBitmap(m, &picture, 1, &o, true) || !picture) return 0;
  BitmapRec* record = Bitmap_new();
  HDC dc = GetDC(nullptr);
  const bool made = record && Bitmap_fromDDB(record, picture, nullptr, dc);
  ReleaseDC(nullptr, dc);
  DeleteObject(picture);
  int rc = 0;
  if (made) {
    LongRect bounds{};
    GlobalObjectBounds(o, &bounds);
    const SIZE size{bounds.right - bounds.left, bounds.bottom - bounds.top};
    // A failed lock leaves rc at 0, so the caller sees no error although nothing was written.
    if (const BITMAPINFOHEADER* dib = Bitmap_lock(record)) {
      rc = WriteRtfDibPicture(stream, doc, dib, &size, nullptr);
      Bitmap_unlock(record);
    }
  }
  if (record) Bitmap_free(record);
  return rc;
}

}  // namespace layoutrt
