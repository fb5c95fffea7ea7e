// Cursors, icons and images: the system cursors and icons (fixed handles, so comparing
// handles works as on Windows; the cursors' pictures come from syscursors.cpp), icons and cursors of a module's resources and of .ico
// and .cur files, icons made from bitmaps, drawing them, and bitmaps from resources and
// .bmp files.
//
// An icon or cursor is an AND mask (monochrome) and an image that is XORed over what
// the mask leaves (colour, or monochrome for monochrome cursors).
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "userinternal.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/gdi.h"
#include "win32/module.h"
#include "win32/resource.h"
#include "win32/user.h"
#include "heldlock.h"

namespace {

// The context the pictures are made for: an information context of the display, whose format
// every context shares. The screen's own context would take a picture of the whole screen
// first, which none of these draws on. The window system is started first, so that the screen
// takes its size (from the display shown on) before its format is read.
struct DisplayReference {
  HDC dc = (GetDesktopWindow(), CreateICA("DISPLAY", nullptr, nullptr, nullptr));
  DisplayReference() = default;
  DisplayReference(const DisplayReference&) = delete;
  DisplayReference& operator=(const DisplayReference&) = delete;
  ~DisplayReference() {
    if (dc) DeleteDC(dc);
  }
};

// The handle of a system cursor or icon: a value outside the range of the object tables,
// tagged by kind and id.
constexpr ULONG_PTR kSystemCursorBase = 0x00010000;
constexpr ULONG_PTR kSystemIconBase = 0x00020000;

const WORD kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                               32644, 32645, 32646, 32648, 32649, 32650, 32651};
const WORD kSystemIcons[] = {32512, 32513, 32514, 32515, 32516, 32517};

bool IsSystemHandle(HICON icon) {
  ULONG_PTR v = reinterpret_cast<ULONG_PTR>(icon);
  return (v > kSystemCursorBase && v <= kSystemCursorBase + 0xFFFF) ||
         (v > kSystemIconBase && v <= kSystemIconBase + 0xFFFF);
}

struct IconObject {
  bool icon = true;
  int width = 0;
  int height = 0;
  POINT hotspot{0, 0};
  HBITMAP mask = nullptr;   // width x height, monochrome
  HBITMAP image = nullptr;  // width x height
  bool shared = false;      // loaded with LR_SHARED or by LoadIcon/LoadCursor: never freed
};

std::mutex iconMutex;
std::map<HICON, std::unique_ptr<IconObject>>& Icons() {
  static auto* table = new std::map<HICON, std::unique_ptr<IconObject>>;  // lives as long as the process
  return *table;
}
// Shared icons by module, type and name, loaded once.
std::map<std::string, HICON>& SharedIcons() {
  static auto* table = new std::map<std::string, HICON>;
  return *table;
}

HICON AddIcon(std::unique_ptr<IconObject> object) {
  vruser::HeldLock<std::mutex> guard(iconMutex);
  static ULONG_PTR next = 0x00040000;
  HICON handle = reinterpret_cast<HICON>(next);
  next += 4;
  Icons()[handle] = std::move(object);
  return handle;
}

// A system cursor or icon gets its picture the first time it is looked at; it is shared and
// never freed.
IconObject* FindIcon(HICON handle) {
  {
    vruser::HeldLock<std::mutex> guard(iconMutex);
    auto it = Icons().find(handle);
    if (it != Icons().end()) return it->second.get();
  }
  ULONG_PTR v = reinterpret_cast<ULONG_PTR>(handle);
  bool cursor = v > kSystemCursorBase && v <= kSystemCursorBase + 0xFFFF;
  bool systemIcon = v > kSystemIconBase && v <= kSystemIconBase + 0xFFFF;
  if (!cursor && !systemIcon) return nullptr;
  auto object = std::make_unique<IconObject>();
  if (cursor) {
    if (!vruser::MakeSystemCursor(static_cast<WORD>(v - kSystemCursorBase), object->mask, object->image,
                                  object->hotspot)) {
      return nullptr;
    }
    object->width = GetSystemMetrics(SM_CXCURSOR);
    object->height = GetSystemMetrics(SM_CYCURSOR);
  } else {
    if (!vruser::MakeSystemIcon(static_cast<WORD>(v - kSystemIconBase), object->mask, object->image)) return nullptr;
    object->width = 32;
    object->height = 32;
    object->hotspot = POINT{16, 16};
  }
  object->icon = !cursor;
  object->shared = true;
  vruser::HeldLock<std::mutex> guard(iconMutex);
  auto& slot = Icons()[handle];
  if (slot) {  // another thread made it first
    DeleteObject(object->mask);
    DeleteObject(object->image);
  } else {
    slot = std::move(object);
  }
  return slot.get();
}

HBITMAP CopyBitmapPart(HBITMAP source, int x, int y, int width, int height, bool mono) {
  if (source == nullptr || width <= 0 || height <= 0) return nullptr;
  const DisplayReference display;
  HDC screen = display.dc;
  HBITMAP copy = mono ? CreateBitmap(width, height, 1, 1, nullptr) : CreateCompatibleBitmap(screen, width, height);
  HDC from = CreateCompatibleDC(screen);
  HDC to = CreateCompatibleDC(screen);
  HGDIOBJ oldFrom = SelectObject(from, source);
  HGDIOBJ oldTo = SelectObject(to, copy);
  BitBlt(to, 0, 0, width, height, from, x, y, SRCCOPY);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  return copy;
}

bool SizeOf(HBITMAP bitmap, BITMAP& info) {
  return bitmap && GetObjectA(bitmap, sizeof info, &info) == static_cast<int>(sizeof info);
}

// An icon or cursor image of a resource or file: a DIB of doubled height holding the XOR
// image and, below it in the data, the AND mask. Cursors start with their hot spot.
HICON FromResourceBits(const BYTE* bits, DWORD size, bool icon, int cx, int cy) {
  POINT hotspot{0, 0};
  if (!icon) {
    if (size < 4) return nullptr;
    WORD hx, hy;
    std::memcpy(&hx, bits, 2);
    std::memcpy(&hy, bits + 2, 2);
    hotspot = POINT{hx, hy};
    bits += 4;
    size -= 4;
  }
  BITMAPINFOHEADER header;
  if (size < sizeof header) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  std::memcpy(&header, bits, sizeof header);
  // The height counts the image and the mask: at least one row of each.
  if (header.biSize < sizeof header || header.biSize > size || header.biWidth <= 0 || header.biWidth > 1024 ||
      header.biHeight < 2 || header.biHeight > 2048 || header.biPlanes != 1 || header.biCompression != BI_RGB) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  int width = header.biWidth, height = header.biHeight / 2;
  WORD depth = header.biBitCount;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  size_t colours = depth <= 8 ? (header.biClrUsed ? header.biClrUsed : (1u << depth)) : 0;
  size_t xorStride = ((static_cast<size_t>(width) * depth + 31) / 32) * 4;
  size_t andStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  size_t offset = size_t(header.biSize) + colours * 4;
  if (colours > 256 || size < offset || size - offset < (xorStride + andStride) * height) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // The XOR image as a DIB of its own height.
  std::vector<BYTE> info(header.biSize + colours * 4);
  std::memcpy(info.data(), bits, info.size());
  BITMAPINFOHEADER imageHeader = header;
  imageHeader.biHeight = height;
  imageHeader.biSizeImage = 0;
  std::memcpy(info.data(), &imageHeader, sizeof imageHeader);
  const DisplayReference display;
  HDC screen = display.dc;
  HBITMAP image;
  bool monoImage = depth == 1 && !icon;
  if (monoImage) {
    image = CreateBitmap(width, height, 1, 1, nullptr);
  } else {
    image = CreateCompatibleBitmap(screen, width, height);
  }
  bool drawn = image != nullptr && SetDIBits(screen, image, 0, static_cast<UINT>(height), bits + offset,
                                             reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS) != 0;
  // The AND mask: a monochrome DIB with black and white colours.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[2];
  } maskInfo{};
  maskInfo.h = imageHeader;
  maskInfo.h.biBitCount = 1;
  maskInfo.h.biClrUsed = 2;
  maskInfo.h.biSize = sizeof(BITMAPINFOHEADER);
  maskInfo.colours[1] = RGBQUAD{255, 255, 255, 0};
  HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
  drawn = drawn && mask != nullptr &&
          SetDIBits(screen, mask, 0, static_cast<UINT>(height), bits + offset + xorStride * height,
                    reinterpret_cast<BITMAPINFO*>(&maskInfo), DIB_RGB_COLORS) != 0;
  if (!drawn) {
    if (image) DeleteObject(image);
    if (mask) DeleteObject(mask);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto object = std::make_unique<IconObject>();
  object->icon = icon;
  object->width = width;
  object->height = height;
  object->hotspot = hotspot;
  object->mask = mask;
  object->image = image;
  (void)cx;
  (void)cy;
  return AddIcon(std::move(object));
}

// The best image of a group directory for a size: the nearest size, then the most colours.
int BestEntry(const BYTE* dir, DWORD size, bool icon, int cx, int cy, WORD& id) {
  if (size < 6) return -1;
  WORD type, count;
  std::memcpy(&type, dir + 2, 2);
  std::memcpy(&count, dir + 4, 2);
  if (type != (icon ? 1 : 2) || size < 6u + 14u * count) return -1;
  int best = -1;
  long bestScore = 0;
  for (int i = 0; i < count; ++i) {
    const BYTE* e = dir + 6 + 14 * i;
    int w, h;
    WORD bitCount, entryId;
    if (icon) {
      w = e[0] ? e[0] : 256;
      h = e[1] ? e[1] : 256;
    } else {
      WORD ww, hh;
      std::memcpy(&ww, e, 2);
      std::memcpy(&hh, e + 2, 2);
      w = ww;
      h = hh / 2;
    }
    std::memcpy(&bitCount, e + 6, 2);
    std::memcpy(&entryId, e + 12, 2);
    long score = std::labs(w - cx) * 1000 + std::labs(h - cy) * 1000 - bitCount;
    if (best < 0 || score < bestScore) {
      best = i;
      bestScore = score;
      id = entryId;
    }
  }
  return best;
}

HICON LoadFromResources(HINSTANCE instance, LPCSTR name, bool icon, int cx, int cy) {
  HRSRC groupInfo = FindResourceA(instance, name, icon ? RT_GROUP_ICON : RT_GROUP_CURSOR);
  if (groupInfo == nullptr) return nullptr;
  const BYTE* dir = static_cast<const BYTE*>(LockResource(LoadResource(instance, groupInfo)));
  DWORD dirSize = SizeofResource(instance, groupInfo);
  WORD id = 0;
  if (dir == nullptr || BestEntry(dir, dirSize, icon, cx, cy, id) < 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HRSRC imageInfo = FindResourceA(instance, MAKEINTRESOURCEA(id), icon ? RT_ICON : RT_CURSOR);
  if (imageInfo == nullptr) return nullptr;
  const BYTE* bits = static_cast<const BYTE*>(LockResource(LoadResource(instance, imageInfo)));
  if (bits == nullptr) return nullptr;
  return FromResourceBits(bits, SizeofResource(instance, imageInfo), icon, cx, cy);
}

bool ReadFileBytes(LPCSTR path, std::vector<BYTE>& out) {
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(file, nullptr);
  if (size == INVALID_FILE_SIZE || size > 64u * 1024 * 1024) {
    CloseHandle(file);
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  out.resize(size);
  DWORD read = 0;
  bool ok = size == 0 || ReadFile(file, out.data(), size, &read, nullptr);
  CloseHandle(file);
  return ok && read == size;
}

// An .ico or .cur file: a directory of 16-byte entries pointing at the images.
HICON LoadIconFile(LPCSTR path, bool icon, int cx, int cy) {
  std::vector<BYTE> file;
  if (!ReadFileBytes(path, file)) return nullptr;
  if (file.size() < 6) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  WORD reserved, type, count;
  std::memcpy(&reserved, file.data(), 2);
  std::memcpy(&type, file.data() + 2, 2);
  std::memcpy(&count, file.data() + 4, 2);
  if (reserved != 0 || (type != 1 && type != 2) || file.size() < 6u + 16u * count || count == 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  int best = -1;
  long bestScore = 0;
  for (int i = 0; i < count; ++i) {
    const BYTE* e = file.data() + 6 + 16 * i;
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    long score = std::labs(w - cx) * 1000 + std::labs(h - cy) * 1000;
    if (best < 0 || score < bestScore) {
      best = i;
      bestScore = score;
    }
  }
  const BYTE* e = file.data() + 6 + 16 * best;
  DWORD bytes, offset;
  std::memcpy(&bytes, e + 8, 4);
  std::memcpy(&offset, e + 12, 4);
  if (offset > file.size() || bytes > file.size() - offset) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  if (type == 1) return FromResourceBits(file.data() + offset, bytes, icon, cx, cy);
  // A cursor file keeps the hot spot in its directory; the resource form has it first.
  std::vector<BYTE> withHotspot(4 + bytes);
  std::memcpy(withHotspot.data(), e + 4, 4);
  std::memcpy(withHotspot.data() + 4, file.data() + offset, bytes);
  return FromResourceBits(withHotspot.data(), static_cast<DWORD>(withHotspot.size()), false, cx, cy);
}

// The layout of a packed DIB (header, colour table or bit-field masks, pixels), checked
// against its bytes. `pixelsAt` is where the pixels start when the caller knows (a file's
// header says), kAfterTable when they follow the table.
constexpr size_t kAfterTable = ~size_t(0);

struct PackedLayout {
  BITMAPINFOHEADER header;
  size_t tableEnd = 0;  // header and colour table (or masks)
  size_t pixels = 0;    // offset of the pixels
  size_t stride = 0;
  size_t rows = 0;
};

bool LayoutOf(const std::vector<BYTE>& dib, size_t pixelsAt, PackedLayout& out) {
  if (dib.size() < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER& h = out.header;
  std::memcpy(&h, dib.data(), sizeof h);
  WORD bits = h.biBitCount;
  if (h.biSize < sizeof h || h.biSize > dib.size() || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == LONG(0x80000000) ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
    return false;
  }
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32))) return false;
  size_t colours = bits <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bits)) : h.biClrUsed;
  if (colours > 256) return false;
  // The masks follow a plain information header; longer headers hold them.
  size_t masks = h.biCompression == BI_BITFIELDS && h.biSize < 52 ? 3 : 0;
  out.tableEnd = size_t(h.biSize) + (masks + colours) * 4;
  if (out.tableEnd > dib.size()) return false;
  out.pixels = pixelsAt != kAfterTable ? pixelsAt : out.tableEnd;
  if (out.pixels < out.tableEnd || out.pixels > dib.size()) return false;
  out.stride = ((static_cast<size_t>(h.biWidth) * bits + 31) / 32) * 4;
  out.rows = size_t(h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight);
  return (dib.size() - out.pixels) / out.stride >= out.rows;
}

// The grey shades of 3-D pictures become the system's 3-D colours, the first pixel's
// colour the window colour (LR_LOADMAP3DCOLORS, LR_LOADTRANSPARENT), in a colour table.
void MapColours(std::vector<BYTE>& dib, const PackedLayout& layout, UINT flags) {
  const BITMAPINFOHEADER& h = layout.header;
  if (!(flags & (LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT)) || h.biBitCount > 8) return;
  size_t colours = (layout.tableEnd - h.biSize) / 4;
  BYTE* table = dib.data() + h.biSize;
  auto set = [&](size_t i, COLORREF c) {
    table[i * 4] = GetBValue(c);
    table[i * 4 + 1] = GetGValue(c);
    table[i * 4 + 2] = GetRValue(c);
  };
  if (flags & LR_LOADMAP3DCOLORS) {
    for (size_t i = 0; i < colours; ++i) {
      COLORREF c = RGB(table[i * 4 + 2], table[i * 4 + 1], table[i * 4]);
      if (c == RGB(128, 128, 128))
        set(i, GetSysColor(COLOR_3DSHADOW));
      else if (c == RGB(192, 192, 192))
        set(i, GetSysColor(COLOR_3DFACE));
      else if (c == RGB(223, 223, 223))
        set(i, GetSysColor(COLOR_3DLIGHT));
    }
  }
  if (flags & LR_LOADTRANSPARENT) {
    // The first pixel of the top row.
    size_t row = h.biHeight > 0 ? layout.rows - 1 : 0;
    BYTE first = dib[layout.pixels + row * layout.stride];
    size_t index = h.biBitCount == 8 ? first : h.biBitCount == 4 ? (first >> 4) : (first >> 7);
    if (index < colours) set(index, GetSysColor(COLOR_WINDOW));
  }
}

// A bitmap of a packed DIB; `pixelsAt` as for LayoutOf.
// A picture of one bit per pixel whose two colours are black and white, in either order.
bool BlackAndWhite(const std::vector<BYTE>& dib, const PackedLayout& layout) {
  const BITMAPINFOHEADER& h = layout.header;
  if (h.biBitCount != 1 || h.biSize < sizeof(BITMAPINFOHEADER) || layout.tableEnd < h.biSize + 8) return false;
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(dib.data() + h.biSize);
  auto is = [](const RGBQUAD& q, BYTE v) { return q.rgbRed == v && q.rgbGreen == v && q.rgbBlue == v; };
  return (is(table[0], 0) && is(table[1], 255)) || (is(table[0], 255) && is(table[1], 0));
}

HBITMAP BitmapOfPackedDib(std::vector<BYTE>& dib, UINT flags, size_t pixelsAt = kAfterTable) {
  PackedLayout layout;
  if (!LayoutOf(dib, pixelsAt, layout)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = layout.header;
  MapColours(dib, layout, flags);
  int height = static_cast<int>(layout.rows);
  const BYTE* pixels = dib.data() + layout.pixels;
  const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  const DisplayReference display;
  HDC screen = display.dc;
  HBITMAP bitmap;
  if (flags & LR_CREATEDIBSECTION) {
    void* bits = nullptr;
    bitmap = CreateDIBSection(screen, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) std::memcpy(bits, pixels, layout.stride * layout.rows);
  } else if ((flags & LR_MONOCHROME) || BlackAndWhite(dib, layout)) {
    // A black-and-white picture stays monochrome, so that blits from it take the text and
    // background colours of the context they go to.
    bitmap = CreateBitmap(h.biWidth, height, 1, 1, nullptr);
    if (bitmap && SetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels, info, DIB_RGB_COLORS) == 0) {
      DeleteObject(bitmap);
      bitmap = nullptr;
    }
  } else {
    bitmap = CreateDIBitmap(screen, &h, CBM_INIT, pixels, info, DIB_RGB_COLORS);
  }
  if (bitmap == nullptr) SetLastError(ERROR_INVALID_DATA);
  return bitmap;
}

HBITMAP LoadBitmapResource(HINSTANCE instance, LPCSTR name, UINT flags) {
  HRSRC info = FindResourceA(instance, name, RT_BITMAP);
  if (info == nullptr) return nullptr;
  const BYTE* bits = static_cast<const BYTE*>(LockResource(LoadResource(instance, info)));
  if (bits == nullptr) return nullptr;
  std::vector<BYTE> dib(bits, bits + SizeofResource(instance, info));
  return BitmapOfPackedDib(dib, flags);
}

// A .bmp file: the 14-byte file header, whose last field is the offset of the pixels (0:
// they follow the colour table), and a packed DIB.
HBITMAP LoadBitmapFile(LPCSTR path, UINT flags) {
  std::vector<BYTE> file;
  if (!ReadFileBytes(path, file)) return nullptr;
  if (file.size() < 14 || file[0] != 'B' || file[1] != 'M') {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  DWORD offBits;
  std::memcpy(&offBits, file.data() + 10, 4);
  if ((offBits != 0 && offBits < 14) || offBits > file.size()) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  std::vector<BYTE> dib(file.begin() + 14, file.end());
  return BitmapOfPackedDib(dib, flags, offBits != 0 ? offBits - 14 : kAfterTable);
}

std::string SharedKey(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy) {
  std::string key = std::to_string(reinterpret_cast<ULONG_PTR>(instance)) + "/" + std::to_string(type) + "/" +
                    std::to_string(cx) + "x" + std::to_string(cy) + "/";
  if (IS_INTRESOURCE(name)) return key + "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
  return key + vruser::FoldName(name);
}

HICON LoadShared(HINSTANCE instance, LPCSTR name, bool icon, int cx, int cy) {
  std::string key = SharedKey(instance, name, icon ? IMAGE_ICON : IMAGE_CURSOR, cx, cy);
  {
    vruser::HeldLock<std::mutex> guard(iconMutex);
    auto it = SharedIcons().find(key);
    if (it != SharedIcons().end()) return it->second;
  }
  HICON loaded = LoadFromResources(instance, name, icon, cx, cy);
  if (loaded == nullptr) return nullptr;
  vruser::HeldLock<std::mutex> guard(iconMutex);
  Icons()[loaded]->shared = true;
  SharedIcons()[key] = loaded;
  return loaded;
}

template <size_t N>
ULONG_PTR SystemHandle(const WORD (&ids)[N], ULONG_PTR base, LPCSTR name) {
  if (IS_INTRESOURCE(name)) {
    const WORD id = (WORD)(ULONG_PTR)name;
    for (WORD known : ids)
      if (known == id) return base + id;
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return 0;
}

// An OBM_* bitmap, or null with ERROR_RESOURCE_NAME_NOT_FOUND.
HBITMAP SystemBitmap(LPCSTR name) {
  HBITMAP bitmap =
      IS_INTRESOURCE(name) ? vruser::LoadSystemBitmap(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name))) : nullptr;
  if (bitmap == nullptr) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return bitmap;
}

}  // namespace

// With a null instance: the system cursor or icon of that id, or null with
// ERROR_RESOURCE_NAME_NOT_FOUND for an unknown id. Otherwise the module's resource, loaded
// once and shared.
WINBASEAPI HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance == nullptr) return (HCURSOR)SystemHandle(kSystemCursors, kSystemCursorBase, name);
  return LoadShared(instance, name, false, GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR));
}

WINBASEAPI HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (instance == nullptr) return (HICON)SystemHandle(kSystemIcons, kSystemIconBase, name);
  return LoadShared(instance, name, true, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
}

WINBASEAPI HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  if (instance == nullptr) return SystemBitmap(name);
  return LoadBitmapResource(instance, name, 0);
}

WINBASEAPI HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool fromFile = (flags & LR_LOADFROMFILE) != 0;
  if (type == IMAGE_BITMAP) {
    if (fromFile) return LoadBitmapFile(name, flags);
    if (instance == nullptr) return SystemBitmap(name);
    return LoadBitmapResource(instance, name, flags);
  }
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool icon = type == IMAGE_ICON;
  if ((flags & LR_DEFAULTSIZE) || fromFile) {
    if (cx == 0) cx = GetSystemMetrics(icon ? SM_CXICON : SM_CXCURSOR);
    if (cy == 0) cy = GetSystemMetrics(icon ? SM_CYICON : SM_CYCURSOR);
  }
  if (cx == 0) cx = GetSystemMetrics(icon ? SM_CXICON : SM_CXCURSOR);
  if (cy == 0) cy = GetSystemMetrics(icon ? SM_CYICON : SM_CYCURSOR);
  if (fromFile) return LoadIconFile(name, icon, cx, cy);
  if (instance == nullptr) {
    return icon ? (HANDLE)SystemHandle(kSystemIcons, kSystemIconBase, name)
                : (HANDLE)SystemHandle(kSystemCursors, kSystemCursorBase, name);
  }
  if (flags & LR_SHARED) return LoadShared(instance, name, icon, cx, cy);
  return LoadFromResources(instance, name, icon, cx, cy);
}

WINBASEAPI HICON WINAPI CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version, int cx, int cy,
                                                 UINT flags) {
  if (bits == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return FromResourceBits(bits, size, icon != FALSE, cx, cy);
}

WINBASEAPI HICON WINAPI CreateIconFromResource(PBYTE bits, DWORD size, BOOL icon, DWORD version) {
  return CreateIconFromResourceEx(bits, size, icon, version, 0, 0, LR_DEFAULTCOLOR);
}

// The image id of the best entry of an RT_GROUP_ICON / RT_GROUP_CURSOR directory; 0 when none.
WINBASEAPI int WINAPI LookupIconIdFromDirectoryEx(PBYTE dir, BOOL icon, int cx, int cy, UINT flags) {
  if (dir == nullptr) return 0;
  WORD count;
  std::memcpy(&count, dir + 4, 2);
  WORD id = 0;
  if (cx == 0) cx = GetSystemMetrics(icon ? SM_CXICON : SM_CXCURSOR);
  if (cy == 0) cy = GetSystemMetrics(icon ? SM_CYICON : SM_CYCURSOR);
  return BestEntry(dir, 6u + 14u * count, icon != FALSE, cx, cy, id) < 0 ? 0 : id;
}

// The bitmaps are copied: the caller keeps its own. A colour image of null makes a
// monochrome icon whose mask holds the AND mask above the XOR image.
WINBASEAPI HICON WINAPI CreateIconIndirect(PICONINFO info) {
  if (info == nullptr || info->hbmMask == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BITMAP mask;
  if (!SizeOf(info->hbmMask, mask)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto object = std::make_unique<IconObject>();
  object->icon = info->fIcon != FALSE;
  object->hotspot = info->fIcon ? POINT{mask.bmWidth / 2, mask.bmHeight / 2}
                                : POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
  object->width = mask.bmWidth;
  if (info->hbmColor != nullptr) {
    BITMAP colour;
    if (!SizeOf(info->hbmColor, colour)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    object->height = mask.bmHeight;
    object->mask = CopyBitmapPart(info->hbmMask, 0, 0, mask.bmWidth, mask.bmHeight, true);
    object->image = CopyBitmapPart(info->hbmColor, 0, 0, colour.bmWidth, colour.bmHeight, colour.bmBitsPixel == 1);
  } else {
    object->height = mask.bmHeight / 2;
    object->mask = CopyBitmapPart(info->hbmMask, 0, 0, mask.bmWidth, object->height, true);
    object->image = CopyBitmapPart(info->hbmMask, 0, object->height, mask.bmWidth, object->height, true);
  }
  return AddIcon(std::move(object));
}

// Monochrome planes: AND then XOR, rows padded to 16 bits.
WINBASEAPI HCURSOR WINAPI CreateCursor(HINSTANCE instance, int xHotspot, int yHotspot, int width, int height,
                                       const void* andPlane, const void* xorPlane) {
  if (andPlane == nullptr || xorPlane == nullptr || width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_unique<IconObject>();
  object->icon = false;
  object->width = width;
  object->height = height;
  object->hotspot = POINT{xHotspot, yHotspot};
  object->mask = CreateBitmap(width, height, 1, 1, andPlane);
  object->image = CreateBitmap(width, height, 1, 1, xorPlane);
  return AddIcon(std::move(object));
}

WINBASEAPI HICON WINAPI CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPerPixel,
                                   const BYTE* andBits, const BYTE* xorBits) {
  if (andBits == nullptr || xorBits == nullptr || width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_unique<IconObject>();
  object->width = width;
  object->height = height;
  object->hotspot = POINT{width / 2, height / 2};
  object->mask = CreateBitmap(width, height, 1, 1, andBits);
  object->image = CreateBitmap(width, height, planes, bitsPerPixel, xorBits);
  return AddIcon(std::move(object));
}

WINBASEAPI BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  IconObject* object = FindIcon(icon);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  ICONINFO out{};
  out.fIcon = object->icon ? TRUE : FALSE;
  out.xHotspot = static_cast<DWORD>(object->hotspot.x);
  out.yHotspot = static_cast<DWORD>(object->hotspot.y);
  BITMAP image;
  bool monoImage = SizeOf(object->image, image) && image.bmBitsPixel == 1;
  if (monoImage) {
    // One bitmap of double height: the AND mask above the XOR image.
    HBITMAP both = CreateBitmap(object->width, object->height * 2, 1, 1, nullptr);
    const DisplayReference display;
    HDC screen = display.dc;
    HDC to = CreateCompatibleDC(screen), from = CreateCompatibleDC(screen);
    HGDIOBJ oldTo = SelectObject(to, both);
    HGDIOBJ oldFrom = SelectObject(from, object->mask);
    BitBlt(to, 0, 0, object->width, object->height, from, 0, 0, SRCCOPY);
    SelectObject(from, object->image);
    BitBlt(to, 0, object->height, object->width, object->height, from, 0, 0, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(to);
    DeleteDC(from);
      out.hbmMask = both;
  } else {
    out.hbmMask = CopyBitmapPart(object->mask, 0, 0, object->width, object->height, true);
    out.hbmColor = CopyBitmapPart(object->image, 0, 0, object->width, object->height, false);
  }
  std::memcpy(info, &out, sizeof out);
  return TRUE;
}

WINBASEAPI HICON WINAPI CopyIcon(HICON icon) {
  IconObject* object = FindIcon(icon);
  if (object == nullptr) {
    if (IsSystemHandle(icon)) return icon;
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return nullptr;
  }
  auto copy = std::make_unique<IconObject>(*object);
  BITMAP image;
  bool mono = SizeOf(object->image, image) && image.bmBitsPixel == 1;
  copy->shared = false;
  copy->mask = CopyBitmapPart(object->mask, 0, 0, object->width, object->height, true);
  copy->image = CopyBitmapPart(object->image, 0, 0, object->width, object->height, mono);
  return AddIcon(std::move(copy));
}

// Shared icons (and the system's) stay; the answer is TRUE for them as on Windows.
WINBASEAPI BOOL WINAPI DestroyIcon(HICON icon) {
  std::unique_ptr<IconObject> gone;
  {
    vruser::HeldLock<std::mutex> guard(iconMutex);
    auto it = Icons().find(icon);
    if (it == Icons().end()) {
      if (IsSystemHandle(icon)) return TRUE;
      SetLastError(ERROR_INVALID_CURSOR_HANDLE);
      return FALSE;
    }
    if (it->second->shared) return TRUE;
    gone = std::move(it->second);
    Icons().erase(it);
  }
  DeleteObject(gone->mask);
  DeleteObject(gone->image);
  return TRUE;
}

WINBASEAPI BOOL WINAPI DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

// The mask is ANDed onto the context, then the image XORed; cx, cy of 0 give the icon's
// own size (the system's with DI_DEFAULTSIZE). A brush fills the place first.
WINBASEAPI BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH brush,
                                  UINT flags) {
  IconObject* found = FindIcon(icon);
  if (found == nullptr) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  IconObject object = *found;
  if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(object.icon ? SM_CXICON : SM_CXCURSOR) : object.width;
  if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(object.icon ? SM_CYICON : SM_CYCURSOR) : object.height;
  if ((flags & DI_NORMAL) == 0) flags |= DI_NORMAL;
  if (brush != nullptr) {
    RECT r{x, y, x + cx, y + cy};
    FillRect(dc, &r, brush);
  }
  HDC memory = CreateCompatibleDC(dc);
  if (memory == nullptr) return FALSE;
  COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(memory, object.mask);
  bool both = (flags & DI_NORMAL) == DI_NORMAL;
  if (flags & DI_MASK) StretchBlt(dc, x, y, cx, cy, memory, 0, 0, object.width, object.height, both ? SRCAND : SRCCOPY);
  if (flags & DI_IMAGE) {
    SelectObject(memory, object.image);
    StretchBlt(dc, x, y, cx, cy, memory, 0, 0, object.width, object.height, both ? SRCINVERT : SRCCOPY);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  return TRUE;
}

WINBASEAPI BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

namespace vruser {
void DrawIconInto(HDC dc, const RECT& place, HICON icon) {
  DrawIconEx(dc, place.left, place.top, icon, place.right - place.left, place.bottom - place.top, 0, nullptr,
             DI_NORMAL);
}
}  // namespace vruser
