// Pictures of contexts and bitmaps as PNG files, for tests and for a person to look at.
#include <png.h>
#include <vector>
#include "raster.h"
#include "win32/gdisurface.h"
#include "win32/testhooks.h"

using namespace vrgdi;

namespace {

// Writes the pixels inside the raster's clip rectangle, top row first; a clip from (10, 5) to (30,
// 15) gives a file 20 pixels wide and 10 high.
bool WritePng(const Raster& raster, const char* path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  int left = raster.clip.left, top = raster.clip.top;
  int width = raster.clip.right - left, height = raster.clip.bottom - top;
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Widened before multiplying, so that a large picture's byte count does not overflow int.
  std::vector<png_byte> rgb(size_t(width) * size_t(height) * 3);
  size_t at = 0;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      COLORREF colour = raster.ToColour(raster.Get(x, y));
      rgb[at++] = GetRValue(colour);
      rgb[at++] = GetGValue(colour);
      rgb[at++] = GetBValue(colour);
    }
  }
  // Zeroed because libpng requires the opaque pointer to be null before the write.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  // The stride is positive and exactly three bytes a pixel, matching the unpadded top-down rows
  // filled above.
  if (png_image_write_to_file(&image, path, 0, rgb.data(), width * 3, nullptr) == 0) {
    png_image_free(&image);
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  return true;
}

}  // namespace

namespace vrplat {

// The table lock is held until the file is written, so other holders cannot change the context
// midway.
bool SaveSurfacePng(HDC dc, const char* path) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  DcObject* context = FindDc(dc);
  Raster raster;
  if (context == nullptr || !RasterOf(context, raster, false)) return false;
  return WritePng(raster, path);
}

// Reads the bitmap's own image, so no context need have it selected.
bool SaveBitmapPng(HBITMAP bitmap, const char* path) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  auto* found = FindAs<BitmapObject>(bitmap, OBJ_BITMAP);
  if (found == nullptr) return false;
  return WritePng(RasterOf(found->image), path);
}

}  // namespace vrplat
