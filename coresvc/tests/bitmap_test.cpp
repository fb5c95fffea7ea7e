// The picture record: owned and borrowed DIBs, copies with the full colour table, zoom
// arithmetic, drawing with cropping, device-dependent bitmaps, BMP files and streams with
// their checks, the error texts, the clipboard and the DDE block.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/bitmap.h"
#include "coresvc/biostream.h"
#include "coresvc/errstack.h"
#include "coresvc/startup.h"
#include "vrplat/lebytes.h"

namespace bitmap_test {

using Bytes = std::vector<BYTE>;

// A packed DIB: header, `colours` table entries (entry i = i, i, i) and rows of `fill`.
Bytes Packed(LONG width, LONG height, WORD bits, DWORD clrUsed, DWORD colours, BYTE fill = 0x5A) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biClrUsed = clrUsed;
  DWORD row = (DWORD(width) * bits + 31) / 32 * 4;
  h.biSizeImage = row * DWORD(height);
  Bytes b(40 + 4 * colours + h.biSizeImage, fill);
  std::memcpy(b.data(), &h, 40);
  for (DWORD i = 0; i < colours; ++i) {
    b[40 + 4 * i] = b[41 + 4 * i] = b[42 + 4 * i] = BYTE(i);
    b[43 + 4 * i] = 0;
  }
  return b;
}

HGLOBAL Block(const Bytes& b) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, b.size());
  std::memcpy(GlobalLock(g), b.data(), b.size());
  GlobalUnlock(g);
  return g;
}

Bytes BytesOf(HGLOBAL g) {
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(g));
  Bytes b(p, p + GlobalSize(g));
  GlobalUnlock(g);
  return b;
}

Bytes Prefix(HGLOBAL g, size_t n) {
  Bytes b = BytesOf(g);
  b.resize(std::min(n, b.size()));
  return b;
}

// A record holding its own copy of the bytes.
void Hold(BitmapRec* r, const Bytes& b) {
  Bitmap_init(r);
  r->kind = 0;
  r->dib = Block(b);
}

TEST(PictureRecord, OwnedBorrowedAndCopied) {
  EXPECT_EQ(1, Bitmap_blank(nullptr));
  Bitmap_init(nullptr);
  EXPECT_EQ(nullptr, Bitmap_unbind(nullptr));
  BitmapRec* lender = Bitmap_new();
  ASSERT_NE(nullptr, lender);
  EXPECT_EQ(1, Bitmap_blank(lender));
  EXPECT_EQ(0, Bitmap_width(lender));
  ASSERT_EQ(1, Bitmap_fromPacked(lender, Packed(3, 2, 24, 0, 0).data(), Packed(3, 2, 24, 0, 0).size()));
  EXPECT_EQ(3, Bitmap_width(lender));
  EXPECT_EQ(2, Bitmap_height(lender));
  EXPECT_EQ(1, Bitmap_planes(lender));
  EXPECT_EQ(40u, Bitmap_size(lender));
  EXPECT_EQ(24u, Bitmap_Imagesize(lender));

  // A borrower shares the block; unbinding it leaves the lender whole, and a lender let go
  // first leaves the borrower a working picture.
  BitmapRec borrower;
  Bitmap_init(&borrower);
  ASSERT_EQ(1, Bitmap_clone(&borrower, lender, 0, 0));
  EXPECT_EQ(1, borrower.borrowed);
  EXPECT_EQ(lender->dib, borrower.dib);
  Bitmap_unbind(&borrower);
  EXPECT_EQ(1, Bitmap_blank(&borrower));
  EXPECT_EQ(3, Bitmap_width(lender));
  ASSERT_EQ(1, Bitmap_clone(&borrower, lender, 0, 0));
  HGLOBAL shared = lender->dib;
  Bitmap_free(lender);
  EXPECT_NE(0u, GlobalSize(shared));
  EXPECT_EQ(3, Bitmap_width(&borrower));
  Bitmap_unbind(&borrower);
  EXPECT_EQ(0u, GlobalSize(shared));  // the last holder freed it

  // A private copy of an 8-bit DIB with 16 colours carries all 256, the rest zero.
  Bytes sixteen = Packed(4, 2, 8, 16, 16, 0x33);
  BitmapRec src, dst;
  Hold(&src, sixteen);
  Bitmap_init(&dst);
  ASSERT_EQ(1, Bitmap_clone(&dst, &src, 1, GMEM_MOVEABLE));
  EXPECT_EQ(0, dst.borrowed);
  Bytes copy = BytesOf(dst.dib);
  ASSERT_GE(copy.size(), 40u + 1024 + 8);
  EXPECT_EQ(0u, vrplat::le::Get32(&copy[32]));  // biClrUsed
  EXPECT_EQ(15, copy[40 + 4 * 15]);
  for (int i = 16; i < 256; ++i) EXPECT_EQ(0u, vrplat::le::Get32(&copy[40 + 4 * i])) << i;
  EXPECT_EQ(Bytes(8, 0x33), Bytes(copy.begin() + 1064, copy.begin() + 1072));
  Bitmap_unbind(&dst);
  Bitmap_unbind(&src);
  // More colours than the depth's count: the whole block is copied as it stands.
  Bytes many = Packed(4, 2, 8, 300, 300);
  HGLOBAL whole = Block(many);
  HGLOBAL same = Bitmap_dupDIB(whole, GMEM_MOVEABLE);
  Bytes copied = BytesOf(same);
  EXPECT_EQ(many, Bytes(copied.begin(), copied.begin() + many.size()));
  GlobalFree(same);
  GlobalFree(whole);
  // A packed block of exactly 64 KB is made one byte larger.
  Bytes exact = Packed(4, 16118, 8, 0, 256);
  ASSERT_EQ(65536u, exact.size());
  HGLOBAL b = Block(exact);
  HGLOBAL grown = Bitmap_dupDIB(b, GMEM_MOVEABLE);
  EXPECT_EQ(65537u, GlobalSize(grown));
  GlobalFree(grown);
  GlobalFree(b);
  EXPECT_EQ(nullptr, Bitmap_dupDIB(nullptr, 0));
}

TEST(PictureRecord, ZoomArithmetic) {
  BitmapRec r;
  Hold(&r, Packed(301, 201, 24, 0, 0));
  DWORD half = Bitmap_dimensions(&r, 50, 50);
  EXPECT_EQ(150, LOWORD(half));
  EXPECT_EQ(100, HIWORD(half));
  EXPECT_EQ(50, Bitmap_bestFit(&r, 151, 400));
  Bitmap_unbind(&r);
  Hold(&r, Packed(0, 5, 24, 0, 0));
  EXPECT_EQ(100, Bitmap_bestFit(&r, 10, 10));
  Bitmap_unbind(&r);
  EXPECT_EQ(0u, Bitmap_dimensions(nullptr, 100, 100));
}

// A picture of 20 columns, column c red c * 10, drawn into a white 15-pixel box.
struct Strip {
  HDC dc;
  HBITMAP section;
  DWORD* pixels;
  Strip() {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {40, 15, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels = static_cast<DWORD*>(bits);
    SelectObject(dc, section);
    for (int i = 0; i < 15; ++i) pixels[i] = 0xFFFFFF;
  }
  ~Strip() {
    DeleteDC(dc);
    DeleteObject(section);
  }
  int column(int x) const { return pixels[x] == 0xFFFFFF ? -1 : int(((pixels[x] >> 16) & 0xFF) / 10); }
};

TEST(PictureRecord, DrawingCropsAtTheBox) {
  Bytes picture = Packed(20, 1, 24, 0, 0);
  for (int c = 0; c < 20; ++c) {
    picture[40 + 3 * c] = 0;
    picture[41 + 3 * c] = 0;
    picture[42 + 3 * c] = BYTE(c * 10);
  }
  BitmapRec r;
  Hold(&r, picture);
  RECT box{0, 0, 15, 1};
  {
    Strip s;  // scrolled: from the eleventh column at the box's left edge
    ASSERT_EQ(1, Bitmap_draw(&r, s.dc, &box, POINT{-10, 0}, 100, 100, SRCCOPY));
    for (int x = 0; x < 10; ++x) EXPECT_EQ(10 + x, s.column(x)) << x;
    for (int x = 10; x < 15; ++x) EXPECT_EQ(-1, s.column(x)) << x;
  }
  {
    Strip s;  // ten pixels inside the box, cut at its right edge
    ASSERT_EQ(1, Bitmap_draw(&r, s.dc, &box, POINT{10, 0}, 100, 100, SRCCOPY));
    for (int x = 0; x < 10; ++x) EXPECT_EQ(-1, s.column(x)) << x;
    for (int x = 10; x < 15; ++x) EXPECT_EQ(x - 10, s.column(x)) << x;
  }
  {
    Strip s;  // wholly outside: nothing drawn, still 1
    EXPECT_EQ(1, Bitmap_draw(&r, s.dc, &box, POINT{40, 0}, 100, 100, SRCCOPY));
    for (int x = 0; x < 15; ++x) EXPECT_EQ(-1, s.column(x));
  }
  BitmapRec blank;
  Bitmap_init(&blank);
  EXPECT_EQ(1, Bitmap_draw(&blank, nullptr, &box, POINT{0, 0}, 100, 100, SRCCOPY));
  EXPECT_EQ(0, Bitmap_draw(nullptr, nullptr, &box, POINT{0, 0}, 100, 100, SRCCOPY));
  Bitmap_unbind(&r);
}

TEST(PictureRecord, DeviceDependentBitmaps) {
  struct Case {
    UINT planes, bits;
    WORD depth;
  } cases[] = {{1, 16, 24}, {1, 2, 4}, {1, 1, 1}, {1, 8, 8}, {1, 32, 24}};
  for (const Case& c : cases) {
    HBITMAP ddb = CreateBitmap(5, 3, c.planes, c.bits, nullptr);
    ASSERT_NE(nullptr, ddb);
    BitmapRec r;
    Bitmap_init(&r);
    ASSERT_EQ(1, Bitmap_fromDDB(&r, ddb, nullptr, nullptr)) << c.bits;
    const BITMAPINFOHEADER* h = Bitmap_lock(&r);
    EXPECT_EQ(c.depth, h->biBitCount) << c.bits;
    EXPECT_EQ(5, h->biWidth);
    Bitmap_unlock(&r);
    HBITMAP back = nullptr;
    HPALETTE palette = nullptr;
    EXPECT_EQ(1, Bitmap_toDDB(&r, &back, &palette, nullptr));
    DeleteObject(back);
    if (palette) DeleteObject(palette);
    EXPECT_GT(Bitmap_GetDDBEquivalentDIBSize(ddb), 40u);
    HBITMAP clone = Bitmap_Clone(ddb);
    EXPECT_NE(nullptr, clone);
    DeleteObject(clone);
    Bitmap_unbind(&r);
    DeleteObject(ddb);
  }
  BitmapRec r;
  Bitmap_init(&r);
  EXPECT_EQ(0, Bitmap_fromDDB(&r, nullptr, nullptr, nullptr));
  EXPECT_EQ(1, Bitmap_blank(&r));
}

// ---- BMP data ------------------------------------------------------------------------------

Bytes FileOf(const Bytes& packed, DWORD colours, DWORD gap = 0) {
  Bytes file(14, 0);
  vrplat::le::Put16(&file[0], 0x4D42);
  vrplat::le::Put32(&file[2], DWORD(14 + packed.size() + gap));
  vrplat::le::Put32(&file[10], 14 + 40 + 4 * colours + gap);
  file.insert(file.end(), packed.begin(), packed.begin() + 40 + 4 * colours);
  file.insert(file.end(), gap, 0xEE);
  file.insert(file.end(), packed.begin() + 40 + 4 * colours, packed.end());
  return file;
}

std::string Scratch(const char* name) {
  const char* home = std::getenv("VANDREL_HOME");
  return std::string(home ? home : "/tmp") + "/" + name;
}

void WriteFile(const std::string& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

Bytes ReadFile(const std::string& path) {
  Bytes b;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return b;
  int c;
  while ((c = std::fgetc(f)) != EOF) b.push_back(BYTE(c));
  std::fclose(f);
  return b;
}

// Reads BMP data from a tagged-record stream over memory.
int ReadFromStream(BitmapRec* r, const Bytes& data) {
  HGLOBAL memory = Block(data);
  BIOMEMSOURCE source{memory};
  BIOSTRUCT* s = nullptr;
  EXPECT_EQ(0, bioOpen(0, &source, &s, BIO_READ | BIO_SRC_MEMORY));
  s->sourceSize = LONG(data.size());
  int rc = Bitmap_readBmpBio(r, s);
  bioClose(s, nullptr);
  GlobalFree(memory);
  return rc;
}

Bytes WriteToStream(const BitmapRec* r, int* rc) {
  BIOMEMSOURCE none{nullptr};
  BIOSTRUCT* s = nullptr;
  EXPECT_EQ(0, bioOpen(0, &none, &s, BIO_WRITE | BIO_SRC_MEMORY));
  *rc = Bitmap_writeBmpBio(r, s);
  HGLOBAL memory = nullptr;
  bioClose(s, &memory);
  Bytes b = memory ? BytesOf(memory) : Bytes();
  if (memory) GlobalFree(memory);
  return b;
}

TEST(BmpData, WrittenAndReadBack) {
  Bytes packed = Packed(3, 2, 8, 0, 256, 0x21);
  BitmapRec r, back;
  Hold(&r, packed);
  Bitmap_init(&back);
  const std::string path = Scratch("eight.bmp");
  ASSERT_EQ(0, Bitmap_writeBmpFile(&r, path.c_str()));
  Bytes file = ReadFile(path);
  ASSERT_EQ(14 + packed.size(), file.size());
  EXPECT_EQ(1078u, vrplat::le::Get32(&file[10]));
  EXPECT_EQ(DWORD(file.size()), vrplat::le::Get32(&file[2]));
  ASSERT_EQ(0, Bitmap_readBmpFile(&back, path.c_str()));
  EXPECT_EQ(packed, Prefix(back.dib, packed.size()));
  Bitmap_unbind(&back);

  // Through a stream and back.
  int rc = -1;
  Bytes streamed = WriteToStream(&r, &rc);
  ASSERT_EQ(0, rc);
  ASSERT_GE(streamed.size(), 14 + packed.size());
  ASSERT_EQ(0, ReadFromStream(&back, streamed));
  EXPECT_EQ(packed, Prefix(back.dib, packed.size()));
  Bitmap_unbind(&back);
  // A picture held top down is written bottom up, its rows in the other order, and reads back.
  Bytes topDown = Packed(3, 2, 8, 0, 256, 0);
  vrplat::le::Put32(&topDown[8], DWORD(-2));
  vrplat::le::Put32(&topDown[20], 0);  // image size left 0, as uncompressed pictures may
  const std::size_t bitsAt = 40 + 4 * 256;
  for (std::size_t i = 0; i < 4; ++i) topDown[bitsAt + i] = 0x11, topDown[bitsAt + 4 + i] = 0x22;  // top, bottom row
  BitmapRec held;
  Hold(&held, topDown);
  Bytes flipped = WriteToStream(&held, &rc);
  ASSERT_EQ(0, rc);
  ASSERT_EQ(0, ReadFromStream(&back, flipped));
  EXPECT_EQ(2, Bitmap_height(&back));
  const Bytes rows = Prefix(back.dib, bitsAt + 8);
  EXPECT_EQ(0x22, rows[bitsAt]) << "the bottom row first";
  EXPECT_EQ(0x11, rows[bitsAt + 4]);
  Bitmap_unbind(&back);
  Bitmap_unbind(&held);
  // A 24-bit picture with a colour table its pixels do not use is written without it; one the
  // reader would refuse (32 bits a pixel, run-length coding at another depth) is not written.
  const struct {
    Bytes picture;
    int rc;
  } deep[] = {{Packed(2, 2, 24, 8, 8, 0x33), 0}, {Packed(2, 2, 32, 0, 0), BMPERR_USING}};
  for (const auto& c : deep) {
    BitmapRec d;
    Hold(&d, c.picture);
    Bytes out = WriteToStream(&d, &rc);
    EXPECT_EQ(c.rc, rc);
    if (rc == 0) {
      ASSERT_EQ(0, ReadFromStream(&back, out));
      EXPECT_EQ(0u, Prefix(back.dib, 40)[32]) << "no colour table";
      EXPECT_EQ(0x33, Prefix(back.dib, 41)[40]) << "the pixels follow the header";
      Bitmap_unbind(&back);
    }
    Bitmap_unbind(&d);
  }
  // A blank record writes nothing and succeeds.
  BitmapRec blank;
  Bitmap_init(&blank);
  EXPECT_TRUE(WriteToStream(&blank, &rc).empty());
  EXPECT_EQ(0, rc);
  EXPECT_EQ(BMPERR_NO_RECORD, Bitmap_writeBmp(nullptr, nullptr));

  // A failed save keeps the picture the file held.
  BitmapRec damaged;
  Hold(&damaged, Bytes(packed.begin(), packed.begin() + 100));  // a header that claims more
  EXPECT_NE(0, Bitmap_writeBmpFile(&damaged, path.c_str()));
  EXPECT_EQ(file, ReadFile(path));
  EXPECT_EQ(BMPERR_OPEN, Bitmap_writeBmpFile(&r, Scratch("no-such-folder/x.bmp").c_str()));
  Bitmap_unbind(&damaged);
  Bitmap_unbind(&r);
}

TEST(BmpData, HeadersTheReaderWidensOrSkips) {
  // A 12-byte core header with 16 three-byte colours.
  Bytes core(14, 0);
  vrplat::le::Put16(&core[0], 0x4D42);
  vrplat::le::Put32(&core[10], 14 + 12 + 48);
  BYTE head[12] = {12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 4, 0};
  core.insert(core.end(), head, head + 12);
  for (int i = 0; i < 16; ++i) core.insert(core.end(), {BYTE(i), BYTE(i + 1), BYTE(i + 2)});
  core.insert(core.end(), 8, 0x12);  // two rows of 4 bytes
  BitmapRec r;
  Bitmap_init(&r);
  ASSERT_EQ(0, ReadFromStream(&r, core));
  Bytes dib = BytesOf(r.dib);
  EXPECT_EQ(40u, vrplat::le::Get32(&dib[0]));
  EXPECT_EQ(0u, vrplat::le::Get32(&dib[32]));  // biClrUsed
  EXPECT_EQ(8u, vrplat::le::Get32(&dib[20]));  // biSizeImage computed
  EXPECT_EQ((Bytes{15, 16, 17, 0}), Bytes(dib.begin() + 40 + 60, dib.begin() + 40 + 64));
  EXPECT_EQ(0x12, dib[40 + 64]);
  Bitmap_unbind(&r);
  // Rows placed beyond the colour table are reached by skipping, from a stream as from a file.
  Bytes packed = Packed(2, 2, 4, 0, 16, 0x77);
  Bytes gapped = FileOf(packed, 16, 10);
  ASSERT_EQ(0, ReadFromStream(&r, gapped));
  EXPECT_EQ(0x77, BytesOf(r.dib)[40 + 64]);
  Bitmap_unbind(&r);
  // biSizeImage 0 with compression 0 is computed.
  Bytes zero = FileOf(Packed(3, 2, 24, 0, 0), 0);
  vrplat::le::Put32(&zero[14 + 20], 0);
  ASSERT_EQ(0, ReadFromStream(&r, zero));
  EXPECT_EQ(24u, Bitmap_Imagesize(&r));
  Bitmap_unbind(&r);
}

TEST(BmpData, RefusedHeadersLeaveThePicture) {
  Bytes good = FileOf(Packed(3, 2, 8, 0, 256), 256);
  struct Case {
    const char* what;
    size_t at;
    int width;
    DWORD value;
    int code;
  } cases[] = {
      {"not BM", 0, 2, 0x5858, BMPERR_HEADER},
      {"header of 64 bytes", 14, 4, 64, BMPERR_HEADER},
      {"run-length without a size", 14 + 16, 4, 1, BMPERR_HEADER},
      {"16 bits", 14 + 14, 2, 16, BMPERR_HEADER},
      {"32 bits", 14 + 14, 2, 32, BMPERR_HEADER},
      {"two planes", 14 + 12, 2, 2, BMPERR_HEADER},
      {"compression 3", 14 + 16, 4, 3, BMPERR_HEADER},
      {"width 0", 14 + 4, 4, 0, BMPERR_HEADER},
      {"negative height", 14 + 8, 4, 0xFFFFFFFE, BMPERR_HEADER},
      {"width beyond the bound", 14 + 4, 4, 70000, BMPERR_HEADER},
      {"300 colours at 8 bits", 14 + 32, 4, 300, BMPERR_PALETTE},
      {"rows shorter than the picture", 14 + 20, 4, 4, BMPERR_HEADER},
      {"rows beyond the data", 10, 4, 5000, BMPERR_READ},
      {"rows placed below the start", 10, 4, 0x80000001, BMPERR_READ},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    if (std::string(c.what) == "run-length without a size") vrplat::le::Put32(&bad[14 + 20], 0);
    if (c.width == 2)
      vrplat::le::Put16(&bad[c.at], WORD(c.value));
    else
      vrplat::le::Put32(&bad[c.at], c.value);
    BitmapRec r;
    Hold(&r, Packed(1, 1, 24, 0, 0, 0x44));
    HGLOBAL before = r.dib;
    EXPECT_EQ(c.code, ReadFromStream(&r, bad)) << c.what;
    EXPECT_EQ(before, r.dib) << c.what;
    EXPECT_EQ(1, Bitmap_width(&r)) << c.what;
    Bitmap_unbind(&r);
  }
  BitmapRec r;
  Bitmap_init(&r);
  EXPECT_EQ(BMPERR_READ, ReadFromStream(&r, Bytes(good.begin(), good.begin() + good.size() - 1)));
  EXPECT_EQ(BMPERR_READ, ReadFromStream(&r, Bytes(good.begin(), good.begin() + 20)));
  EXPECT_EQ(BMPERR_NO_RECORD, Bitmap_readBmp(nullptr, nullptr));
  // BMP files are read by the outside reader, which has no picture for a missing file.
  EXPECT_EQ(BMPERR_READ, Bitmap_readBmpFile(&r, Scratch("missing.bmp").c_str()));
}

TEST(BmpData, ErrorTexts) {
  ErrorCallbackInfo info{};
  info.code = 36359;
  EXPECT_EQ(0, BitmapErrorCB(&info));
  EXPECT_EQ(2907, info.stringId);
  EXPECT_NE(0, info.textModule);
  for (DWORD code : {36352u, 36366u}) {
    ErrorCallbackInfo other{};
    other.code = code;
    EXPECT_EQ(33026, BitmapErrorCB(&other)) << code;
    EXPECT_EQ(0, other.stringId);
  }
  char text[128] = {};
  LoadStringA(coresvc::ResourceLibrary(), 2907, text, sizeof(text));
  EXPECT_STREQ("The graphic file contains an invalid header.", text);
}

// ---- clipboard and DDE ---------------------------------------------------------------------

TEST(PictureTransfer, ClipboardFormatsAndPaste) {
  BitmapRec eight, full, back;
  Hold(&eight, Packed(4, 2, 8, 0, 256, 3));
  Hold(&full, Packed(4, 2, 24, 0, 0, 0x80));
  Bitmap_init(&back);
  ASSERT_EQ(1, Bitmap_copy(&eight, nullptr, 1));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_PALETTE));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  CloseClipboard();
  EXPECT_EQ(1, Bitmap_canPaste(nullptr));
  ASSERT_EQ(1, Bitmap_paste(&back, nullptr));
  EXPECT_EQ(8, Bitmap_lock(&back)->biBitCount);
  Bitmap_unlock(&back);
  ASSERT_EQ(1, Bitmap_copy(&full, nullptr, 1));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_PALETTE));  // a 24-bit picture has no palette
  // Only a bitmap: pasted with the default palette.
  HBITMAP ddb = CreateBitmap(6, 5, 1, 32, nullptr);
  EmptyClipboard();
  SetClipboardData(CF_BITMAP, ddb);
  CloseClipboard();
  ASSERT_EQ(1, Bitmap_paste(&back, nullptr));
  EXPECT_EQ(6, Bitmap_width(&back));
  // Nothing to paste, or a DIB that holds no picture: 0, and the picture stays.
  Bytes junk(60, 0xFF);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_DIB, Block(junk));
  CloseClipboard();
  EXPECT_EQ(0, Bitmap_paste(&back, nullptr));
  EXPECT_EQ(6, Bitmap_width(&back));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(0, Bitmap_canPaste(nullptr));
  EXPECT_EQ(0, Bitmap_paste(&back, nullptr));
  EXPECT_EQ(6, Bitmap_width(&back));
  BitmapRec blank;
  Bitmap_init(&blank);
  EXPECT_EQ(0, Bitmap_copy(&blank, nullptr, 1));
  EXPECT_EQ(nullptr, Bitmap_dibForClip(&blank));
  HGLOBAL clip = Bitmap_dibForClip(&full);
  ASSERT_NE(nullptr, clip);
  GlobalFree(clip);

  for (int ack : {1, 0}) {
    HGLOBAL dde = Bitmap_dibForDDE(&eight, ack);
    ASSERT_NE(nullptr, dde);
    Bytes block = BytesOf(dde);
    ASSERT_GE(block.size(), 9u);
    WORD flags = vrplat::le::Get16(&block[0]);
    EXPECT_EQ(ack ? 0xA000 : 0x2000, flags);
    EXPECT_EQ(CF_DIB, vrplat::le::Get16(&block[2]));
    HGLOBAL shared = LongToHandle(LONG(vrplat::le::Get32(&block[4])));
    EXPECT_EQ(4, static_cast<const BITMAPINFOHEADER*>(GlobalLock(shared))->biWidth);
    GlobalUnlock(shared);
    GlobalFree(shared);
    GlobalFree(dde);
  }
  EXPECT_EQ(nullptr, Bitmap_dibForDDE(&blank, 1));
  Bitmap_unbind(&eight);
  Bitmap_unbind(&full);
  Bitmap_unbind(&back);
}

}  // namespace bitmap_test
