// Image lists: the drag image over a window (drawn, moved, hidden and taken away with what
// lay under it put back) and lists loaded from a bitmap, cut into images with a mask colour.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>
#include <windows.h>
#include "win32/commctrl.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"

namespace imagelist_drag_test {

constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);

// A 32-bit bitmap of width x height filled by `colour(x, y)`.
template <typename F>
HBITMAP MakeBitmap(int width, int height, F colour) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      COLORREF c = colour(x, y);
      pixels[y * width + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  return bitmap;
}

// The window under the drag: green on the left half, white on the right.
LRESULT CALLBACK BackgroundProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH green = CreateSolidBrush(kGreen), white = CreateSolidBrush(kWhite);
    RECT left = {0, 0, client.right / 2, client.bottom}, right = {client.right / 2, 0, client.right, client.bottom};
    FillRect(dc, &left, green);
    FillRect(dc, &right, white);
    DeleteObject(green);
    DeleteObject(white);
    EndPaint(window, &ps);
    return 0;
  }
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcA(window, message, wParam, lParam);
}

class ImageDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = BackgroundProc;
    wc.hInstance = kInstance;
    wc.lpszClassName = "VrImageDragTarget";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "VrImageDragTarget", "", WS_POPUP | WS_VISIBLE, 30, 30, 100, 60, nullptr, nullptr,
                             kInstance, nullptr);
    ASSERT_NE(window, nullptr);
    UpdateWindow(window);
    // An 8x8 red image whose top-left pixel is transparent.
    list = ImageList_Create(8, 8, ILC_MASK | ILC_COLOR32, 1, 1);
    HBITMAP bitmap = MakeBitmap(8, 8, [](int x, int y) { return x == 0 && y == 0 ? kKey : kRed; });
    ASSERT_EQ(ImageList_AddMasked(list, bitmap, kKey), 0);
    DeleteObject(bitmap);
  }
  void TearDown() override {
    ImageList_EndDrag();
    ImageList_Destroy(list);
    DestroyWindow(window);
  }
  COLORREF At(int x, int y) { return vrplat::ui::ReadPixel(window, x, y, true); }
  HWND window = nullptr;
  HIMAGELIST list = nullptr;
};

TEST_F(ImageDrag, ImageIsDrawnMovedHiddenAndWhatWasUnderItRestored) {
  EXPECT_FALSE(ImageList_DragEnter(window, 10, 10));  // no drag begun
  EXPECT_FALSE(ImageList_DragMove(1, 1));
  EXPECT_FALSE(ImageList_BeginDrag(list, 1, 0, 0));  // no such image
  ASSERT_TRUE(ImageList_BeginDrag(list, 0, 2, 3));
  POINT position{}, hotspot{};
  EXPECT_NE(ImageList_GetDragImage(&position, &hotspot), nullptr);
  EXPECT_EQ(hotspot.x, 2);
  EXPECT_EQ(hotspot.y, 3);

  ASSERT_TRUE(ImageList_DragEnter(window, 20, 20));  // image at (18, 17)
  EXPECT_EQ(At(18, 17), kGreen);                     // its transparent pixel
  EXPECT_EQ(At(19, 17), kRed);
  EXPECT_EQ(At(25, 24), kRed);
  EXPECT_EQ(At(26, 25), kGreen);  // just outside
  EXPECT_EQ(At(17, 17), kGreen);

  ASSERT_TRUE(ImageList_DragMove(62, 30));  // to (60, 27), over the white half
  EXPECT_EQ(At(19, 17), kGreen);
  EXPECT_EQ(At(25, 24), kGreen);
  EXPECT_EQ(At(61, 27), kRed);
  EXPECT_EQ(At(60, 27), kWhite);
  ImageList_GetDragImage(&position, nullptr);
  EXPECT_EQ(position.x, 62);
  EXPECT_EQ(position.y, 30);

  ASSERT_TRUE(ImageList_DragMove(46, 10));  // across the edge of the halves
  EXPECT_EQ(At(61, 27), kWhite);
  EXPECT_EQ(At(45, 8), kRed);
  EXPECT_EQ(At(51, 8), kRed);

  ASSERT_TRUE(ImageList_DragShowNolock(FALSE));
  EXPECT_EQ(At(45, 8), kGreen);
  EXPECT_EQ(At(51, 8), kWhite);
  ASSERT_TRUE(ImageList_DragMove(72, 40));  // moved while hidden: nothing drawn
  EXPECT_EQ(At(71, 38), kWhite);
  ASSERT_TRUE(ImageList_DragShowNolock(TRUE));
  EXPECT_EQ(At(71, 38), kRed);

  ASSERT_TRUE(ImageList_DragLeave(window));
  EXPECT_EQ(At(71, 38), kWhite);
  EXPECT_FALSE(ImageList_DragShowNolock(TRUE));  // not over a window any more
  EXPECT_EQ(At(71, 38), kWhite);
  ImageList_EndDrag();
  EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
  EXPECT_FALSE(ImageList_DragMove(1, 1));
}

TEST_F(ImageDrag, EndingOrRestartingTakesAShownImageAway) {
  ASSERT_TRUE(ImageList_BeginDrag(list, 0, 0, 0));
  ASSERT_TRUE(ImageList_DragEnter(window, 10, 10));
  EXPECT_EQ(At(12, 12), kRed);
  ImageList_EndDrag();
  EXPECT_EQ(At(12, 12), kGreen);

  ASSERT_TRUE(ImageList_BeginDrag(list, 0, 0, 0));
  ASSERT_TRUE(ImageList_DragEnter(window, 70, 10));
  EXPECT_EQ(At(72, 12), kRed);
  ASSERT_TRUE(ImageList_BeginDrag(list, 0, 0, 0));  // a new drag ends the old one
  EXPECT_EQ(At(72, 12), kWhite);
  // The dragged image is a copy: the list may change or go while the drag goes on.
  ImageList_Remove(list, 0);
  ASSERT_TRUE(ImageList_DragEnter(window, 70, 10));
  EXPECT_EQ(At(72, 12), kRed);
  DestroyWindow(window);  // the window goes with the image on it
  window = nullptr;
  EXPECT_TRUE(ImageList_DragLeave(nullptr));
}

// Writes a 24-bit bottom-up BMP file of the pixels; the DOS path of the file.
std::string WriteBmp(const std::string& name, int width, int height, const std::vector<COLORREF>& pixels) {
  const char* home = std::getenv("VANDREL_HOME");
  std::string host = std::string(home && *home ? home : "/tmp") + "/" + name;
  FILE* file = std::fopen(host.c_str(), "wb");
  if (!file) {
    // The test home may not be made yet.
    host = "/tmp/vr-comctl-" + std::to_string(static_cast<long>(getpid())) + "-" + name;
    file = std::fopen(host.c_str(), "wb");
  }
  if (!file) return "";
  int stride = (width * 3 + 3) & ~3;
  auto u16 = [&](unsigned v) { std::fputc(v & 0xFF, file), std::fputc((v >> 8) & 0xFF, file); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
  std::fputc('B', file);
  std::fputc('M', file);
  u32(54 + stride * height);
  u32(0);
  u32(54);
  u32(40);
  u32(width);
  u32(height);
  u16(1);
  u16(24);
  u32(0);
  u32(stride * height);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      COLORREF c = pixels[y * width + x];
      std::fputc(GetBValue(c), file);
      std::fputc(GetGValue(c), file);
      std::fputc(GetRValue(c), file);
    }
    for (int pad = width * 3; pad < stride; ++pad) std::fputc(0, file);
  }
  std::fclose(file);
  std::string dos = "Z:" + host;
  for (char& c : dos)
    if (c == '/') c = '\\';
  return dos;
}

// Draws image `index` transparently over a blue 8x8 canvas; the canvas's pixels.
std::vector<COLORREF> DrawOverBlue(HIMAGELIST list, int index) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = MakeBitmap(8, 8, [](int, int) { return kBlue; });
  HGDIOBJ old = SelectObject(dc, canvas);
  EXPECT_TRUE(ImageList_Draw(list, index, dc, 0, 0, ILD_TRANSPARENT));
  std::vector<COLORREF> out;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) out.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  return out;
}

TEST(ImageListLoad, CutsTheBitmapAndMasksByColour) {
  // Four 8x8 images (red, green, white, red) with a magenta top-left corner each.
  const COLORREF fills[] = {kRed, kGreen, kWhite, kRed};
  std::vector<COLORREF> pixels(32 * 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) pixels[y * 32 + x] = (x % 8 == 0 && y == 0) ? kKey : fills[x / 8];
  std::string path = WriteBmp("strip.bmp", 32, 8, pixels);
  ASSERT_FALSE(path.empty());

  struct Case {
    const char* name;
    COLORREF mask;
    COLORREF corner0;  // what image 0 leaves at its corner over blue
    COLORREF middle0;
  } cases[] = {
      {"CLR_DEFAULT takes the top-left pixel", CLR_DEFAULT, kBlue, kRed},
      {"an explicit mask colour", kRed, kKey, kBlue},
      {"CLR_NONE: no mask", CLR_NONE, kKey, kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HIMAGELIST list = ImageList_LoadImageA(nullptr, path.c_str(), 8, 2, c.mask, IMAGE_BITMAP, LR_LOADFROMFILE);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 4);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(list, &cx, &cy);
    EXPECT_EQ(cx, 8);
    EXPECT_EQ(cy, 8);
    std::vector<COLORREF> drawn = DrawOverBlue(list, 0);
    EXPECT_EQ(drawn[0], c.corner0);
    EXPECT_EQ(drawn[3 * 8 + 3], c.middle0);
    drawn = DrawOverBlue(list, 1);
    EXPECT_EQ(drawn[3 * 8 + 3], kGreen);
    ImageList_Destroy(list);
  }

  // A width that leaves a rest: the whole images only.
  HIMAGELIST list = ImageList_LoadImageA(nullptr, path.c_str(), 10, 0, CLR_DEFAULT, IMAGE_BITMAP, LR_LOADFROMFILE);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(list), 3);
  ImageList_Destroy(list);

  EXPECT_EQ(ImageList_LoadImageA(nullptr, "Z:\\no\\such\\file.bmp", 8, 0, CLR_DEFAULT, IMAGE_BITMAP, LR_LOADFROMFILE),
            nullptr);
  EXPECT_EQ(ImageList_LoadImageA(nullptr, path.c_str(), 0, 0, CLR_DEFAULT, IMAGE_BITMAP, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(ImageList_LoadImageA(nullptr, path.c_str(), 8, 0, CLR_DEFAULT, IMAGE_ICON, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(ImageList_LoadImageA(kInstance, MAKEINTRESOURCEA(24660), 8, 0, CLR_DEFAULT, IMAGE_BITMAP, 0), nullptr);
  std::string host = path.substr(2);
  for (char& c : host)
    if (c == '\\') c = '/';
  std::remove(host.c_str());
}

}  // namespace imagelist_drag_test
