// Image lists: rows of equally sized images with an optional transparency mask, drawn
// normally, transparently, as their mask, or blended with a highlight colour.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>
#include "comctl_internal.h"

namespace {

// Holds the images as plain pixel arrays, and the functions below reach it only through a handle
// that the table resolves under its lock. Bitmaps are cut into these arrays on the way in; drawing
// reads the target, composes image and overlay in memory and copies the result back. GDI bitmaps
// are made from the arrays only on request and are dropped when the images change. Both vectors
// keep the same length, and their inner arrays hold cx*cy entries. Dragging works on a one-image
// list of its own and shares one state, so the order is begin, enter, move, leave, end.
struct ImageList {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  int grow = 4;
  COLORREF background = CLR_NONE;
  // Per image: cx*cy pixels 0x00RRGGBB, and per pixel 1 where the mask is transparent.
  std::vector<std::vector<uint32_t>> pixels;
  std::vector<std::vector<uint8_t>> transparent;
  // Entry 0 stays unused so that the overlay number taken from a draw style can index the array
  // directly; -1 means no image.
  int overlays[5] = {-1, -1, -1, -1, -1};  // overlay 1..4 -> image index
  // Both strips belong to the list and are raw handles that its destructor does not free;
  // DropStrips has to run before the list goes away.
  HBITMAP imageStrip = nullptr;            // made for ImageList_GetImageInfo
  HBITMAP maskStrip = nullptr;
};

// Image list handles come from a table of the process, so that a handle fits a 32-bit word
// and a destroyed list's handle is refused: the low 16 bits are the slot number plus one,
// bits 16 to 30 the slot's generation (1 to 0x7FFF), which changes each time the slot is
// freed. Handles thus stay below 2^31.
class ImageListTable {
 public:
  // Takes ownership of the list. Freed slots are reused before the table grows; when all slots are
  // taken the call returns null and the list is destroyed with the parameter.
  HIMAGELIST Add(std::unique_ptr<ImageList> list) {
    std::lock_guard<std::mutex> hold(lock_);
    size_t slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else if (slots_.size() < kSlots) {
      slot = slots_.size();
      slots_.emplace_back();
    } else {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    Slot& s = slots_[slot];
    s.list = std::move(list);
    // Slot 0 in its first generation gives 0x00010001; once freed and reused it gives 0x00020001,
    // so the old handle no longer matches.
    uintptr_t value = (static_cast<uintptr_t>(s.generation) << 16) | (slot + 1);
    return reinterpret_cast<HIMAGELIST>(value);
  }

  // The list behind a handle, or null for null, a stale or a foreign value.
  ImageList* Find(HIMAGELIST handle) {
    // The lock covers the lookup only. The pointer is used after it is released, so the caller
    // must not let the list be destroyed meanwhile. Growth of the table does not move the list,
    // which has its own heap block.
    std::lock_guard<std::mutex> hold(lock_);
    Slot* s = SlotOf(handle);
    return s ? s->list.get() : nullptr;
  }

  // Takes the list out of the table; null when the handle is not live.
  std::unique_ptr<ImageList> Remove(HIMAGELIST handle) {
    std::lock_guard<std::mutex> hold(lock_);
    Slot* s = SlotOf(handle);
    if (!s) return nullptr;
    std::unique_ptr<ImageList> list = std::move(s->list);
    // The generation wraps from 0x7FFF to 1, skipping 0, and so stays within the 15 bits the
    // handle has for it.
    s->generation = s->generation == kMaxGeneration ? 1 : s->generation + 1;
    free_.push_back(static_cast<size_t>(s - slots_.data()));
    return list;
  }

 private:
  // The largest slot number plus one is 0xFFFF, which just fits the handle's low 16 bits.
  static constexpr size_t kSlots = 0xFFFF;
  static constexpr uint32_t kMaxGeneration = 0x7FFF;
  struct Slot {
    std::unique_ptr<ImageList> list;
    uint32_t generation = 1;
  };

  // Expects lock_ to be held by the caller. The range checks come before the slot is touched,
  // because a handle can be an arbitrary number.
  Slot* SlotOf(HIMAGELIST handle) {
    auto value = reinterpret_cast<uintptr_t>(handle);
    if (value == 0 || value > 0x7FFFFFFF) return nullptr;
    size_t slot = value & 0xFFFF;
    if (slot == 0 || slot > slots_.size()) return nullptr;
    Slot& s = slots_[slot - 1];
    // An empty slot is refused even if the generation matches, as it would for a guess at the next
    // handle of a freed slot.
    if (!s.list || s.generation != (value >> 16)) return nullptr;
    return &s;
  }

  std::mutex lock_;
  std::vector<Slot> slots_;
  std::vector<size_t> free_;
};

ImageListTable& Table() {
  // Never deleted, so that image list calls made while static objects are being destroyed still
  // find a table.
  static ImageListTable* table = new ImageListTable;  // lives as long as the process
  return *table;
}

ImageList* Find(HIMAGELIST handle) { return Table().Find(handle); }

bool ValidIndex(const ImageList* list, int index) {
  return list && index >= 0 && index < static_cast<int>(list->pixels.size());
}

// A COLORREF has red in its low byte while the pixels here have blue there: RGB(255, 0, 0) is
// 0x0000FF and becomes 0xFF0000. CLR_NONE would turn into white, so callers test for it before
// they use the result.
uint32_t FromColorRef(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Reads a bitmap as top-down 0x00RRGGBB rows; false when it is no bitmap.
bool ReadBitmap(HBITMAP bitmap, int& width, int& height, std::vector<uint32_t>& out) {
  BITMAP info{};
  if (!bitmap || GetObjectA(bitmap, sizeof info, &info) != sizeof info) return false;
  width = info.bmWidth;
  height = info.bmHeight;
  if (width <= 0 || height <= 0) return false;
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = width;
  // A negative height asks for top-down rows, so that out[0] is the top left pixel.
  header.bmiHeader.biHeight = -height;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  out.assign(static_cast<size_t>(width) * height, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, bitmap, 0, height, out.data(), &header, DIB_RGB_COLORS);
  DeleteDC(dc);
  // The unused high byte is cleared so that pixels can be compared directly with a colour key or
  // with zero.
  for (uint32_t& p : out) p &= 0x00FFFFFF;
  return lines == height;
}

// Has to be called after a change to the images or their size: ImageList_GetImageInfo reuses
// existing strips and would otherwise hand out the old pictures. Bitmaps it returned earlier
// become invalid here.
void DropStrips(ImageList* list) {
  if (list->imageStrip) DeleteObject(list->imageStrip);
  if (list->maskStrip) DeleteObject(list->maskStrip);
  list->imageStrip = list->maskStrip = nullptr;
}

// Cuts a bitmap into images of the list's width; `maskColor` (when not CLR_NONE) or the
// mask bitmap marks the transparent pixels.
int AddImages(ImageList* list, HBITMAP image, HBITMAP mask, COLORREF maskColor, int replaceAt) {
  int width = 0, height = 0;
  std::vector<uint32_t> source;
  if (!ReadBitmap(image, width, height, source)) return -1;
  std::vector<uint32_t> maskBits;
  int maskWidth = 0, maskHeight = 0;
  // A mask that cannot be read counts as no mask, and the images are then opaque wherever the
  // source covers them.
  bool haveMask = mask && ReadBitmap(mask, maskWidth, maskHeight, maskBits);
  uint32_t key = FromColorRef(maskColor);
  // A bitmap 50 pixels wide with cx 16 gives 3 images and its last 2 columns are ignored. One 10
  // pixels wide still gives 1 image. A replacement takes only the first image of the bitmap.
  int count = replaceAt >= 0 ? 1 : std::max(1, width / list->cx);
  int first = replaceAt >= 0 ? replaceAt : static_cast<int>(list->pixels.size());
  for (int n = 0; n < count; ++n) {
    std::vector<uint32_t> pixels(static_cast<size_t>(list->cx) * list->cy, 0);
    std::vector<uint8_t> clear(pixels.size(), 0);
    for (int y = 0; y < list->cy; ++y) {
      for (int x = 0; x < list->cx; ++x) {
        int sx = n * list->cx + x;
        size_t at = static_cast<size_t>(y) * list->cx + x;
        if (sx >= width || y >= height) {
          // Past the edge of the source the pixel stays 0 and is marked clear. With a 10 pixel
          // source and cx 16 this covers columns 10 to 15. In a list without ILC_MASK the mark is
          // ignored when drawing, so these pixels come out black.
          clear[at] = 1;
          continue;
        }
        uint32_t p = source[static_cast<size_t>(y) * width + sx];
        bool isClear = false;
        // A colour key takes precedence over a mask bitmap. In the mask, a pixel that is not black
        // means transparent.
        if (maskColor != CLR_NONE) {
          isClear = p == key;
        } else if (haveMask && sx < maskWidth && y < maskHeight) {
          isClear = maskBits[static_cast<size_t>(y) * maskWidth + sx] != 0;
        }
        // Windows blackens the transparent pixels of the image, so that a plain
        // copy of the image over the mask shows the background.
        if (isClear && (list->flags & ILC_MASK)) p = 0;
        pixels[at] = p;
        clear[at] = (list->flags & ILC_MASK) && isClear ? 1 : 0;
      }
    }
    if (replaceAt >= 0) {
      list->pixels[replaceAt] = std::move(pixels);
      list->transparent[replaceAt] = std::move(clear);
    } else {
      list->pixels.push_back(std::move(pixels));
      list->transparent.push_back(std::move(clear));
    }
  }
  DropStrips(list);
  return first;
}

// Mixes each channel separately with integer division: 200 against 0 at 25 percent gives 200 * 75
// / 100 = 150. The high byte of the result is 0.
uint32_t Blend(uint32_t a, uint32_t b, int percentB) {
  auto channel = [&](int shift) {
    int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    return static_cast<uint32_t>((ca * (100 - percentB) + cb * percentB) / 100) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

// Composes image `index` over `area` (width*height pixels read from the target).
void Compose(const ImageList* list, int index, int width, int height, uint32_t* area, COLORREF background,
             COLORREF foreground, UINT style, bool overlayPass) {
  const auto& pixels = list->pixels[index];
  const auto& clear = list->transparent[index];
  bool masked = (list->flags & ILC_MASK) != 0;
  // CLR_DEFAULT stands for the list's own background. If that is CLR_NONE, the image is drawn
  // transparently even without ILD_TRANSPARENT.
  COLORREF bk = background == CLR_DEFAULT ? list->background : background;
  bool transparent = overlayPass || (style & ILD_TRANSPARENT) || bk == CLR_NONE;
  // ILD_BLEND50 wins when both blend bits are set.
  int blend = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
  COLORREF fg = foreground == CLR_DEFAULT || foreground == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : foreground;
  uint32_t fgPixel = FromColorRef(fg);
  uint32_t bkPixel = FromColorRef(bk);
  for (int y = 0; y < height && y < list->cy; ++y) {
    for (int x = 0; x < width && x < list->cx; ++x) {
      size_t at = static_cast<size_t>(y) * list->cx + x;
      uint32_t& out = area[static_cast<size_t>(y) * width + x];
      bool isClear = masked && clear[at];
      // For ILD_MASK the first pass writes white where the image is clear and black elsewhere. The
      // overlay pass only adds black, so the result is the combined shape of both images.
      if (style & ILD_MASK) {
        if (!overlayPass)
          out = masked ? (isClear ? 0xFFFFFF : 0) : 0;
        else if (!isClear)
          out = 0;
        continue;
      }
      if (isClear) {
        // When drawing transparently, the pixel read from the target stays as it is. The overlay
        // pass takes this path too, otherwise its clear parts would paint the background over the
        // image below.
        if (!transparent) out = bkPixel;
        continue;
      }
      uint32_t p = pixels[at];
      // Overlays keep their own colours, and a foreground of CLR_NONE switches blending off.
      if (blend && !overlayPass && foreground != CLR_NONE) p = Blend(p, fgPixel, blend);
      out = p;
    }
  }
}

}  // namespace

WINBASEAPI HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
  if (cx <= 0 || cy <= 0 || initial < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto list = std::make_unique<ImageList>();
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  list->grow = std::max(grow, 1);
  // `initial` only reserves room; the new list has no images. The reservation is capped so that a
  // huge value does not allocate much up front.
  list->pixels.reserve(static_cast<size_t>(std::min(initial, 1024)));
  return Table().Add(std::move(list));
}

WINBASEAPI BOOL WINAPI ImageList_Destroy(HIMAGELIST handle) {
  std::unique_ptr<ImageList> list = Table().Remove(handle);
  if (!list) return FALSE;
  // The list is already out of the table, so its handle is refused from here on and a second
  // destroy returns FALSE.
  DropStrips(list.get());
  return TRUE;
}

WINBASEAPI int WINAPI ImageList_GetImageCount(HIMAGELIST handle) {
  ImageList* list = Find(handle);
  return list ? static_cast<int>(list->pixels.size()) : 0;
}

WINBASEAPI BOOL WINAPI ImageList_SetImageCount(HIMAGELIST handle, UINT count) {
  ImageList* list = Find(handle);
  if (!list || count > 0x100000) return FALSE;
  size_t area = static_cast<size_t>(list->cx) * list->cy;
  // Added images are black and opaque until they are replaced; a smaller count drops images from
  // the end.
  list->pixels.resize(count, std::vector<uint32_t>(area, 0));
  list->transparent.resize(count, std::vector<uint8_t>(area, 0));
  DropStrips(list);
  return TRUE;
}

WINBASEAPI int WINAPI ImageList_Add(HIMAGELIST handle, HBITMAP image, HBITMAP mask) {
  ImageList* list = Find(handle);
  if (!list) return -1;
  return AddImages(list, image, mask, CLR_NONE, -1);
}

WINBASEAPI int WINAPI ImageList_AddMasked(HIMAGELIST handle, HBITMAP image, COLORREF maskColor) {
  ImageList* list = Find(handle);
  if (!list) return -1;
  return AddImages(list, image, nullptr, maskColor, -1);
}

WINBASEAPI BOOL WINAPI ImageList_Replace(HIMAGELIST handle, int index, HBITMAP image, HBITMAP mask) {
  ImageList* list = Find(handle);
  if (!ValidIndex(list, index)) return FALSE;
  return AddImages(list, image, mask, CLR_NONE, index) >= 0;
}

WINBASEAPI BOOL WINAPI ImageList_Remove(HIMAGELIST handle, int index) {
  ImageList* list = Find(handle);
  if (!list) return FALSE;
  if (index == -1) {
    list->pixels.clear();
    list->transparent.clear();
  } else {
    if (!ValidIndex(list, index)) return FALSE;
    // Later images move down by one: after removing image 1, the former image 3 is image 2. Both
    // vectors must be erased at the same position to stay in step.
    list->pixels.erase(list->pixels.begin() + index);
    list->transparent.erase(list->transparent.begin() + index);
  }
  DropStrips(list);
  return TRUE;
}

WINBASEAPI BOOL WINAPI ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy) {
  ImageList* list = Find(handle);
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

WINBASEAPI BOOL WINAPI ImageList_SetIconSize(HIMAGELIST handle, int cx, int cy) {
  ImageList* list = Find(handle);
  if (!list || cx <= 0 || cy <= 0) return FALSE;
  list->cx = cx;
  list->cy = cy;
  // The stored arrays are laid out for the old cx and cy and would be read out of step with the
  // new ones, so the images are dropped, even when the size is unchanged.
  list->pixels.clear();
  list->transparent.clear();
  DropStrips(list);
  return TRUE;
}

WINBASEAPI COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST handle, COLORREF color) {
  ImageList* list = Find(handle);
  if (!list) return CLR_NONE;
  COLORREF old = list->background;
  list->background = color;
  return old;
}

WINBASEAPI COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST handle) {
  ImageList* list = Find(handle);
  return list ? list->background : CLR_NONE;
}

WINBASEAPI BOOL WINAPI ImageList_SetOverlayImage(HIMAGELIST handle, int image, int overlay) {
  ImageList* list = Find(handle);
  if (!list || overlay < 1 || overlay > 4) return FALSE;
  // -1 is accepted and clears the overlay.
  if (image != -1 && !ValidIndex(list, image)) return FALSE;
  list->overlays[overlay] = image;
  return TRUE;
}

WINBASEAPI BOOL WINAPI ImageList_DrawEx(HIMAGELIST handle, int index, HDC dc, int x, int y, int dx, int dy,
                                        COLORREF background, COLORREF foreground, UINT style) {
  ImageList* list = Find(handle);
  if (!ValidIndex(list, index) || !dc) return FALSE;
  // Zero or a negative extent means the full size, and a larger one is cut to the image. A smaller
  // one draws the top left part without scaling.
  int width = dx > 0 ? std::min(dx, list->cx) : list->cx;
  int height = dy > 0 ? std::min(dy, list->cy) : list->cy;
  // Read what lies under the image, compose it, and put it back.
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = width;
  header.bmiHeader.biHeight = -height;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP work = CreateDIBSection(dc, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!work || !bits) return FALSE;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, work);
  BitBlt(memory, 0, 0, width, height, dc, x, y, SRCCOPY);
  auto* area = static_cast<uint32_t*>(bits);
  Compose(list, index, width, height, area, background, foreground, style, false);
  // The overlay number sits in bits 8 to 11 of the style: 0x0200 gives 2. The field can hold up to
  // 15, hence the range check that follows.
  int overlay = static_cast<int>((style & ILD_OVERLAYMASK) >> 8);
  // The overlay's image index is checked again at this point because images may have been removed
  // since it was set.
  if (overlay >= 1 && overlay <= 4 && ValidIndex(list, list->overlays[overlay]))
    Compose(list, list->overlays[overlay], width, height, area, background, foreground, style, true);
  // Image and overlay reach the target in one copy, so the steps in between are not seen on the
  // screen.
  BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(work);
  return TRUE;
}

WINBASEAPI BOOL WINAPI ImageList_Draw(HIMAGELIST handle, int index, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(handle, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

WINBASEAPI BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST handle, int index, IMAGEINFO* info) {
  ImageList* list = Find(handle);
  // The bitmaps handed out remain the list's property and last until its images change or it is
  // destroyed; the caller must not delete them.
  if (!ValidIndex(list, index) || !info) return FALSE;
  // The images side by side in one bitmap, and the mask (white = transparent) beside it.
  if (!list->imageStrip) {
    int count = static_cast<int>(list->pixels.size());
    int width = list->cx * count;
    std::vector<uint32_t> image(static_cast<size_t>(width) * list->cy);
    std::vector<uint32_t> mask(image.size());
    for (int n = 0; n < count; ++n)
      for (int y = 0; y < list->cy; ++y)
        for (int x = 0; x < list->cx; ++x) {
          size_t from = static_cast<size_t>(y) * list->cx + x;
          size_t to = static_cast<size_t>(y) * width + n * list->cx + x;
          image[to] = list->pixels[n][from];
          mask[to] = list->transparent[n][from] ? 0xFFFFFF : 0;
        }
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = width;
    header.bmiHeader.biHeight = -list->cy;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    list->imageStrip = CreateDIBSection(dc, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Rows of 32-bit pixels need no padding, so the whole strip can be copied at once.
    if (bits) std::memcpy(bits, image.data(), image.size() * 4);
    // Without ILC_MASK the mask strip stays null, and the caller gets a null hbmMask.
    if (list->flags & ILC_MASK) {
      bits = nullptr;
      list->maskStrip = CreateDIBSection(dc, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
      if (bits) std::memcpy(bits, mask.data(), mask.size() * 4);
    }
    DeleteDC(dc);
  }
  info->hbmImage = list->imageStrip;
  info->hbmMask = list->maskStrip;
  info->Unused1 = info->Unused2 = 0;
  // With cx 16, image 2 lies at x from 32 up to but not including 48.
  info->rcImage = {index * list->cx, 0, (index + 1) * list->cx, list->cy};
  return TRUE;
}

// ---- Loading from a bitmap ----

WINBASEAPI HIMAGELIST WINAPI ImageList_LoadImageA(HINSTANCE instance, LPCSTR name, int cx, int grow, COLORREF mask,
                                                  UINT type, UINT flags) {
  if (type != IMAGE_BITMAP || cx <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bitmap = static_cast<HBITMAP>(LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, flags));
  if (!bitmap) return nullptr;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  HIMAGELIST list = nullptr;
  if (ReadBitmap(bitmap, width, height, pixels)) {
    COLORREF key = mask;
    // CLR_DEFAULT takes the top left pixel as the transparent colour. It is turned back into a
    // COLORREF because AddImages expects one and converts it again.
    if (mask == CLR_DEFAULT) key = RGB((pixels[0] >> 16) & 0xFF, (pixels[0] >> 8) & 0xFF, pixels[0] & 0xFF);
    int count = std::max(1, width / cx);
    list = ImageList_Create(cx, height, (mask == CLR_NONE ? 0 : ILC_MASK) | ILC_COLOR32, count, grow);
    if (list && AddImages(Find(list), bitmap, nullptr, mask == CLR_NONE ? CLR_NONE : key, -1) < 0) {
      ImageList_Destroy(list);
      list = nullptr;
    }
  }
  // AddImages has copied the pixels, so the bitmap is no longer needed. A shared one belongs to
  // the system and must not be deleted.
  if (!(flags & LR_SHARED)) DeleteObject(bitmap);
  return list;
}

// ---- Dragging an image ----
// The image is drawn straight onto the locked window's surface; what lay under it is kept
// and put back when the image moves or hides.

namespace {

// There is one such state for the process and no lock guards it, so the drag calls have to come
// from one thread at a time.
struct DragImage {
  HIMAGELIST image = nullptr;  // a copy of the dragged image
  SIZE size{};                 // the image's size
  POINT hotspot{};
  HWND lock = nullptr;
  bool entered = false;
  bool shown = false;
  POINT at{};  // the image's top-left corner in the lock window
  HBITMAP saved = nullptr;
  POINT savedAt{};
};

DragImage& Drag() {
  static DragImage drag;
  return drag;
}

// Window coordinates start at the corner of the whole window including its frame, not at the
// client area; the positions given to the drag calls are relative to that corner.
HDC LockDC(HWND lock) { return lock ? GetWindowDC(lock) : nullptr; }

void HideDragImage() {
  DragImage& d = Drag();
  if (!d.shown) return;
  d.shown = false;
  if (!d.saved) return;
  // The window may have been destroyed during the drag. There is then nothing to restore, but the
  // saved bitmap is still freed below.
  if (IsWindow(d.lock)) {
    HDC dc = LockDC(d.lock);
    if (dc) {
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, d.saved);
      BitBlt(dc, d.savedAt.x, d.savedAt.y, d.size.cx, d.size.cy, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
      ReleaseDC(d.lock, dc);
    }
  }
  DeleteObject(d.saved);
  d.saved = nullptr;
}

void ShowDragImage() {
  DragImage& d = Drag();
  if (d.shown || !d.image || !IsWindow(d.lock)) return;
  HDC dc = LockDC(d.lock);
  if (!dc) return;
  d.saved = CreateCompatibleBitmap(dc, d.size.cx, d.size.cy);
  if (d.saved) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, d.saved);
    // The background must be saved before the image is drawn, or hiding would put the image itself
    // back.
    BitBlt(memory, 0, 0, d.size.cx, d.size.cy, dc, d.at.x, d.at.y, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    d.savedAt = d.at;
    ImageList_Draw(d.image, 0, dc, d.at.x, d.at.y, ILD_TRANSPARENT);
    d.shown = true;
  }
  ReleaseDC(d.lock, dc);
}

}  // namespace

WINBASEAPI BOOL WINAPI ImageList_BeginDrag(HIMAGELIST handle, int index, int dxHotspot, int dyHotspot) {
  ImageList* track = Find(handle);
  if (!ValidIndex(track, index)) return FALSE;
  // Only one drag can run; an unfinished one is taken off the screen and its copy freed before the
  // state is overwritten.
  if (Drag().image) ImageList_EndDrag();
  // The drag owns a one-image copy, so later changes to the source list do not affect it. The
  // image is always index 0 there.
  HIMAGELIST copy = ImageList_Create(track->cx, track->cy, track->flags, 1, 1);
  ImageList* image = Find(copy);
  if (!image) return FALSE;
  image->pixels.push_back(track->pixels[index]);
  image->transparent.push_back(track->transparent[index]);
  image->background = track->background;
  DragImage& d = Drag();
  d = DragImage{};
  d.image = copy;
  d.size = {track->cx, track->cy};
  d.hotspot = {dxHotspot, dyHotspot};
  return TRUE;
}

WINBASEAPI BOOL WINAPI ImageList_DragEnter(HWND lock, int x, int y) {
  DragImage& d = Drag();
  if (!d.image) return FALSE;
  if (!lock) lock = GetDesktopWindow();
  if (!IsWindow(lock)) return FALSE;
  // Must come before the lock window and position change, because it restores the pixels in the
  // window where the image is now.
  HideDragImage();
  d.lock = lock;
  d.entered = true;
  d.at = {x - d.hotspot.x, y - d.hotspot.y};
  ShowDragImage();
  return TRUE;
}

WINBASEAPI BOOL WINAPI ImageList_DragMove(int x, int y) {
  DragImage& d = Drag();
  if (!d.image) return FALSE;
  POINT at{x - d.hotspot.x, y - d.hotspot.y};
  // An unchanged position is skipped, which avoids a needless restore and redraw that would
  // flicker.
  if (at.x == d.at.x && at.y == d.at.y) return TRUE;
  // An image hidden by ImageList_DragShowNolock stays hidden while its position is still updated,
  // so it reappears in the right place.
  bool shown = d.shown;
  HideDragImage();
  d.at = at;
  if (shown) ShowDragImage();
  return TRUE;
}

// Lets the owner hide the image while it repaints the window; otherwise the next hide would put
// back pixels saved before the repaint. Repeated calls with the same value do nothing, as they are
// not counted.
WINBASEAPI BOOL WINAPI ImageList_DragShowNolock(BOOL show) {
  DragImage& d = Drag();
  if (!d.image || !d.entered) return FALSE;
  if (show)
    ShowDragImage();
  else
    HideDragImage();
  return TRUE;
}

WINBASEAPI BOOL WINAPI ImageList_DragLeave(HWND lock) {
  DragImage& d = Drag();
  if (!d.image) return FALSE;
  (void)lock;  // the window entered is the one left
  HideDragImage();
  // The image copy is kept, so the same drag can go on with ImageList_DragEnter on another window.
  d.entered = false;
  d.lock = nullptr;
  return TRUE;
}

WINBASEAPI VOID WINAPI ImageList_EndDrag(void) {
  DragImage& d = Drag();
  // An image still on the screen is taken away, so that no stale picture stays behind.
  HideDragImage();
  // Hiding comes first because it needs the lock window and saved pixels that the reset below
  // clears. Without a running drag the whole call has no effect.
  if (d.image) ImageList_Destroy(d.image);
  d = DragImage{};
}

WINBASEAPI HIMAGELIST WINAPI ImageList_GetDragImage(POINT* position, POINT* hotspot) {
  DragImage& d = Drag();
  if (!d.image) return nullptr;
  // Adding the hotspot back gives the point last passed in: with hotspot (4, 4), a move to (100,
  // 50) puts the corner at (96, 46) and reports (100, 50).
  if (position) *position = {d.at.x + d.hotspot.x, d.at.y + d.hotspot.y};
  if (hotspot) *hotspot = d.hotspot;
  // This is the drag's own list and not a copy; ImageList_EndDrag destroys it, so the caller must
  // not.
  return d.image;
}
