// Fuzz target: a graphic field's stored bytes as the forms engine and the table view read them,
// in the field's layout (the entries checked against the bytes' size) or as a bare packed DIB.
// A picture taken is written in the layout and read again to the same size (a picture held top
// down reads back bottom up); bytes refused leave no picture.
//
// Input: the field's bytes.
#include <cstdint>
#include <cstdlib>

#include <windows.h>

#include "coresvc/bitmap.h"
#include "layoutrt/data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BitmapRec* picture = reinterpret_cast<BitmapRec*>(1);
  if (FBbitmapFromBytes(data, size, &picture)) {
    if (picture) std::abort();
    return 0;
  }
  if (!picture) std::abort();
  HGLOBAL memory = nullptr;
  std::uint32_t stored = 0;
  if (FBbitmapToBytes(picture, &memory, &stored) == 0 && memory) {
    BitmapRec* again = nullptr;
    const void* bytes = GlobalLock(memory);
    if (FBbitmapFromBytes(bytes, stored, &again) || !again || Bitmap_width(again) != Bitmap_width(picture) ||
        std::labs(Bitmap_height(again)) != std::labs(Bitmap_height(picture)))
      std::abort();
    GlobalUnlock(memory);
    GlobalFree(memory);
    Bitmap_free(again);
  }
  Bitmap_free(picture);
  return 0;
}
