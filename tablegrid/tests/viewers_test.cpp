// The binary and graphic field viewers over blob fields of real tables.
#include <cstring>

#include "coresvc/bitmap.h"
#include "layoutrt/data.h"
#include "tgedit.h"
#include "tgfixture.h"
#include "tgviewers.h"

namespace viewers_test {

using namespace tablegrid;

class BlobViewerTest : public ViewTest {
 protected:
  // A table of Id and one blob field of the subtype; the record with Id 2 holds the bytes.
  void MakeBlobTable(const char* name, WORD subType, const std::vector<BYTE>& bytes) {
    std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                        testsupport::ZqeField("Data", ZQE_FLD_BLOB, 10, subType)};
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, name, fields, {{"", {1}}}, {{"1", ""}, {"2", ""}}));
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, name, "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, 0, rec.data(), nullptr));
    ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, rec.data(), nullptr));
    ASSERT_EQ(ZQE_OK, ZqeOpenBlob(c, rec.data(), 2, ZQE_BLOB_READWRITE));
    ASSERT_EQ(ZQE_OK, ZqePutBlob(c, rec.data(), 2, 0, DWORD(bytes.size()), bytes.data()));
    ASSERT_EQ(ZQE_OK, ZqeModifyRecord(c, rec.data(), 1));
    ZqeCloseCursor(&c);
  }

  // A 24-bit packed picture of one colour.
  static std::vector<BYTE> Picture(LONG width, LONG height, BYTE r, BYTE g, BYTE b) {
    LONG stride = (width * 3 + 3) & ~3;
    std::vector<BYTE> out(sizeof(BITMAPINFOHEADER) + size_t(stride * height));
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = DWORD(stride * height);
    std::memcpy(out.data(), &h, sizeof h);
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) {
        BYTE* px = out.data() + sizeof h + y * stride + x * 3;
        px[0] = b;
        px[1] = g;
        px[2] = r;
      }
    return out;
  }

  // The viewer on the Data cell of the record with Id id.
  HWND ViewerOn(TVWindow* v, LONG id) {
    v->currentColumn = v->columnCount - 1;
    if (id == 2) NextRecord(v, 1, false, false);
    EXPECT_TRUE(OpenEditor(v));
    if (v->child) {
      SendMessageA(v->child, WM_SETREDRAW, 1, 0);
      InvalidateRect(v->child, nullptr, TRUE);
      UpdateWindow(v->child);
    }
    return v->child;
  }

  // The leftmost and rightmost columns where the viewer's picture differs from its background.
  static std::pair<LONG, LONG> InkSpan(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    HDC screen = GetDC(w);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    ViewerState* s = ViewerOf(w);
    s->cls->paint(s, memory, r);
    COLORREF back = GetPixel(memory, 0, 0);
    LONG first = -1, last = -1;
    for (LONG x = 0; x < r.right; ++x)
      for (LONG y = 0; y < r.bottom; ++y)
        if (GetPixel(memory, x, y) != back) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(w, screen);
    return {first, last};
  }
};

TEST_F(BlobViewerTest, TheBinaryViewerTellsBlankFromValue) {
  MakeBlobTable("BIN.DB", 23, {1, 2, 3, 4});
  TVWindow* v = Open("BIN.DB", TV_STYLE_WINDOW, 500, 200);
  v->columns[v->columnCount - 1].props.width = 300;
  RelayoutColumns(v);
  HWND blank = ViewerOn(v, 1);
  ASSERT_NE(nullptr, blank);
  EXPECT_EQ(1, SendMessageA(blank, FVM_IS_BLANK, 0, 0));
  // Copying a blank value to a file is not offered and does nothing.
  EXPECT_EQ(0, SendMessageA(blank, FVM_COMMAND_AVAILABLE, 30660, 0));
  EXPECT_EQ(0, SendMessageA(blank, TV_MENU_COMMAND, 30660, 0));
  CloseEditor(v);
  HWND value = ViewerOn(v, 2);
  ASSERT_NE(nullptr, value);
  EXPECT_EQ(0, SendMessageA(value, FVM_IS_BLANK, 0, 0));
  EXPECT_EQ(1, SendMessageA(value, FVM_COMMAND_AVAILABLE, 30660, 0));
  // The placeholder follows the alignment: left, centred, right.
  ViewerState* s = ViewerOf(value);
  std::pair<LONG, LONG> spans[3];
  DWORD aligns[3] = {0, VIEWER_CENTRE, VIEWER_RIGHT};
  for (int i = 0; i < 3; ++i) {
    s->info.alignment = aligns[i];
    spans[i] = InkSpan(value);
    ASSERT_GE(spans[i].first, 0) << i;
  }
  RECT r;
  GetClientRect(value, &r);
  EXPECT_LT(spans[0].first, 3);
  EXPECT_GT(spans[2].second, r.right - 4);
  EXPECT_LT(std::abs((spans[1].first + spans[1].second) / 2 - r.right / 2), 3);
}

TEST_F(BlobViewerTest, TheGraphicViewerDrawsABmpFieldAndScrollsByTheExcess) {
  MakeBlobTable("PIC.DB", 26, Picture(300, 200, 255, 0, 0));
  TVWindow* v = Open("PIC.DB", TV_STYLE_WINDOW, 400, 200);
  HWND w = ViewerOn(v, 2);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(0, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  // The picture fills the cell from the top left at full size.
  HDC screen = GetDC(w);
  HDC memory = CreateCompatibleDC(screen);
  RECT r;
  GetClientRect(w, &r);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  ViewerOf(w)->cls->paint(ViewerOf(w), memory, r);
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(memory, 1, 1));
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(w, screen);
  // Outside field view there are no scroll ranges; in field view they are the excess.
  int low = -1, high = -1;
  GetScrollRange(w, SB_HORZ, &low, &high);
  EXPECT_EQ(0, high);
  // A window narrower than the picture but taller: one bar, whose range is the excess.
  MoveWindow(w, 0, 0, 120, 260, TRUE);
  SendMessageA(w, FVM_FIELD_VIEW, 1, 0);
  GetClientRect(w, &r);
  GetScrollRange(w, SB_HORZ, &low, &high);
  EXPECT_EQ(0, low);
  EXPECT_EQ(300 - r.right, high);
  GetScrollRange(w, SB_VERT, &low, &high);
  EXPECT_EQ(0, high);
  SendMessageA(w, WM_HSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(300 - r.right, GetScrollPos(w, SB_HORZ));
  // A picture smaller than the window has none.
  MoveWindow(w, 0, 0, 350, 250, TRUE);
  GetScrollRange(w, SB_HORZ, &low, &high);
  EXPECT_EQ(0, high);
  GetScrollRange(w, SB_VERT, &low, &high);
  EXPECT_EQ(0, high);
}

// A picture stored as forms store it (its entries before the BMP data) shows as one stored bare.
TEST_F(BlobViewerTest, TheGraphicViewerReadsThePictureAFormStored) {
  const std::vector<BYTE> packed = Picture(30, 20, 0, 0, 255);
  BitmapRec* p = Bitmap_new();
  ASSERT_NE(0, Bitmap_fromPacked(p, packed.data(), packed.size()));
  HGLOBAL memory = nullptr;
  std::uint32_t size = 0;
  ASSERT_EQ(0, FBbitmapToBytes(p, &memory, &size));
  Bitmap_free(p);
  std::vector<BYTE> stored(size);
  std::memcpy(stored.data(), GlobalLock(memory), size);
  GlobalUnlock(memory);
  GlobalFree(memory);
  MakeBlobTable("FORMPIC.DB", 26, stored);
  TVWindow* v = Open("FORMPIC.DB", TV_STYLE_WINDOW, 400, 200);
  HWND w = ViewerOn(v, 2);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(0, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  auto* picture = static_cast<BitmapRec*>(ViewerOf(w)->value);
  ASSERT_NE(nullptr, picture);
  EXPECT_EQ(30, Bitmap_width(picture));
  EXPECT_EQ(20, Bitmap_height(picture));
}

}  // namespace viewers_test
