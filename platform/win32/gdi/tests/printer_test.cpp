// Printer contexts: the page they report, the document and page calls in order, the page
// pictures they keep, and the print path that takes their documents.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "win32/errors.h"
#include "win32/gdisurface.h"
#include "win32/winspool.h"

namespace printer_test {

// A print path for the tests: it keeps what each finished document was, reading every
// page as the spooler would.
struct Printed {
  std::string document;
  int pages;
  int pixels;  // of all of its pages
};
std::vector<Printed> printed;

int TakeDocument(HDC printer, const char* document, int pages) {
  int pixels = 0;
  for (int i = 0; i < pages; ++i) {
    vrplat::gdi::PrintedPage page;
    if (vrplat::gdi::GetPrintedPage(printer, i, page)) pixels += page.width * page.height;
  }
  printed.push_back({document, pages, pixels});
  return 1;
}

class WithPrintPath {
 public:
  WithPrintPath() {
    printed.clear();
    vrplat::gdi::SetPrintPath(&TakeDocument);
  }
  ~WithPrintPath() { vrplat::gdi::SetPrintPath(nullptr); }
};

// Without a print path nothing can be printed, and every document and page call says so.
TEST(Printer, NothingPrintsWithoutAPrintPath) {
  HDC dc = CreateDCA("WINSPOOL", "Office Printer", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "Invoices", nullptr, nullptr, 0};
  struct Call {
    const char* name;
    int (*run)(HDC, const DOCINFOA*);
  } calls[] = {
      {"StartDocA", [](HDC d, const DOCINFOA* i) { return StartDocA(d, i); }},
      {"StartPage", [](HDC d, const DOCINFOA*) { return StartPage(d); }},
      {"EndPage", [](HDC d, const DOCINFOA*) { return EndPage(d); }},
      {"EndDoc", [](HDC d, const DOCINFOA*) { return EndDoc(d); }},
      {"AbortDoc", [](HDC d, const DOCINFOA*) { return AbortDoc(d); }},
  };
  for (const Call& c : calls) {
    SetLastError(0);
    EXPECT_EQ(c.run(dc, &info), SP_ERROR) << c.name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CALL_NOT_IMPLEMENTED)) << c.name;
  }
  EXPECT_FALSE(PatBlt(dc, 0, 0, 10, 10, BLACKNESS));
  EXPECT_EQ(vrplat::gdi::PrintedPageCount(dc), 0);
  // The context still answers as the printer.
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
  // What is no printer is refused as before.
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  SetLastError(0);
  EXPECT_EQ(StartDocA(screen, &info), SP_ERROR);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  DeleteDC(screen);
  DeleteDC(dc);
}

TEST(Printer, LetterPageAtSixHundredDpi) {
  WithPrintPath path;
  HDC dc = CreateDCA("WINSPOOL", "Office Printer", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  struct Cap {
    int index, value;
  } caps[] = {{TECHNOLOGY, DT_RASPRINTER},
              {LOGPIXELSX, 600},
              {LOGPIXELSY, 600},
              {PHYSICALWIDTH, 5100},
              {PHYSICALHEIGHT, 6600},
              {PHYSICALOFFSETX, 150},
              {PHYSICALOFFSETY, 150},
              {HORZRES, 4800},
              {VERTRES, 6300},
              {HORZSIZE, 203},
              {VERTSIZE, 267}};
  for (const Cap& c : caps) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value) << c.index;
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  // The fixed mapping modes follow the printer's resolution.
  SetMapMode(dc, MM_TWIPS);
  POINT inch{1440, -1440};
  LPtoDP(dc, &inch, 1);
  EXPECT_EQ(inch.x, 600);
  EXPECT_EQ(inch.y, 600);
  DeleteDC(dc);
  // The printer's information context answers the same and cannot print.
  HDC ic = CreateICA("WINSPOOL", "Office Printer", nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 4800);
  DOCINFOA info{sizeof(DOCINFOA), "x", nullptr, nullptr, 0};
  EXPECT_EQ(StartDocA(ic, &info), SP_ERROR);
  EXPECT_FALSE(PatBlt(ic, 0, 0, 1, 1, BLACKNESS));
  DeleteDC(ic);
}

TEST(Printer, DocumentsRecordTheirPages) {
  WithPrintPath path;
  HDC dc = CreateDCA("WINSPOOL", "Office Printer", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // Pages need a document; drawing needs a page.
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_FALSE(PatBlt(dc, 0, 0, 10, 10, BLACKNESS));
  DOCINFOA info{sizeof(DOCINFOA), "Invoices", nullptr, nullptr, 0};
  int job = StartDocA(dc, &info);
  EXPECT_GT(job, 0);
  EXPECT_EQ(StartDocA(dc, &info), SP_ERROR);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  ASSERT_GT(StartPage(dc), 0);
  // One inch square at one inch from the printable area's corner, in MM_LOENGLISH.
  SetMapMode(dc, MM_LOENGLISH);
  RECT square{100, -100, 200, -200};
  EXPECT_TRUE(FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  SetMapMode(dc, MM_TEXT);
  IntersectClipRect(dc, 0, 0, 300, 300);
  EXPECT_TRUE(PatBlt(dc, 0, 0, 4800, 6300, BLACKNESS));
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetClipRgn(dc, clip), 1);
  RECT box;
  GetRgnBox(clip, &box);
  EXPECT_EQ(box.right, 300);  // in the printer's pixels
  DeleteObject(clip);
  EXPECT_GT(EndDoc(dc), 0);
  ASSERT_EQ(printed.size(), 1u);  // the finished document went to the print path
  EXPECT_EQ(printed[0].document, "Invoices");
  EXPECT_EQ(printed[0].pages, 2);
  EXPECT_EQ(printed[0].pixels, 2 * 1200 * 1575);
  ASSERT_EQ(vrplat::gdi::PrintedPageCount(dc), 2);
  EXPECT_EQ(vrplat::gdi::PrinterPictureDpi(), 150);
  vrplat::gdi::PrintedPage page;
  ASSERT_TRUE(vrplat::gdi::GetPrintedPage(dc, 0, page));
  EXPECT_EQ(page.width, 1200);
  EXPECT_EQ(page.height, 1575);
  auto at = [&](int x, int y) { return page.pixels[size_t(y) * size_t(page.width) + size_t(x)] & 0x00FFFFFF; };
  EXPECT_EQ(at(150, 150), 0u);
  EXPECT_EQ(at(299, 299), 0u);
  EXPECT_EQ(at(300, 300), 0x00FFFFFFu);
  EXPECT_EQ(at(149, 200), 0x00FFFFFFu);
  ASSERT_TRUE(vrplat::gdi::GetPrintedPage(dc, 1, page));
  EXPECT_EQ(at(74, 74), 0u);  // 300 printer pixels are 75 picture pixels
  EXPECT_EQ(at(75, 10), 0x00FFFFFFu);
  EXPECT_FALSE(vrplat::gdi::GetPrintedPage(dc, 2, page));
  // A new document starts with no pages; an aborted one keeps none.
  ASSERT_GT(StartDocA(dc, &info), job);
  EXPECT_EQ(vrplat::gdi::PrintedPageCount(dc), 0);
  StartPage(dc);
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(vrplat::gdi::PrintedPageCount(dc), 0);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_EQ(printed.size(), 1u);  // nothing more was printed
  // The display is not a printer.
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(StartDocA(screen, &info), SP_ERROR);
  DeleteDC(screen);
  DeleteDC(dc);
}

// Device-independent pictures land on the page at the printer's scale: SetDIBitsToDevice
// one picture pixel to a printer pixel, StretchDIBits to its logical rectangle.
TEST(Printer, PicturesTakeThePrintersScale) {
  WithPrintPath path;
  HDC dc = CreateDCA("WINSPOOL", "Office Printer", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "Pictures", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  // 40 by 20, top-down: red on the left half, blue on the right.
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = 40;
  header.bmiHeader.biHeight = -20;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  std::vector<uint32_t> bits(40 * 20);
  for (int i = 0; i < 40 * 20; ++i) bits[size_t(i)] = (i % 40) < 20 ? 0x00FF0000u : 0x000000FFu;
  EXPECT_EQ(SetDIBitsToDevice(dc, 600, 600, 40, 20, 0, 0, 0, 20, bits.data(), &header, DIB_RGB_COLORS), 20);
  // Half an inch square at two inches across, from 4 by 4 source pixels (the left half red).
  SetMapMode(dc, MM_LOENGLISH);
  header.bmiHeader.biWidth = 4;
  header.bmiHeader.biHeight = -4;
  std::vector<uint32_t> small(16);
  for (int i = 0; i < 16; ++i) small[size_t(i)] = (i % 4) < 2 ? 0x00FF0000u : 0x000000FFu;
  EXPECT_EQ(StretchDIBits(dc, 200, 0, 50, -50, 0, 0, 4, 4, small.data(), &header, DIB_RGB_COLORS, SRCCOPY), 4);
  ASSERT_GT(EndDoc(dc), 0);
  vrplat::gdi::PrintedPage page;
  ASSERT_TRUE(vrplat::gdi::GetPrintedPage(dc, 0, page));
  auto at = [&](int x, int y) { return page.pixels[size_t(y) * size_t(page.width) + size_t(x)] & 0x00FFFFFF; };
  // 600 printer pixels are 150 picture pixels; 40 by 20 of them are 10 by 5.
  struct Probe {
    int x, y;
    uint32_t colour;
  } probes[] = {{150, 150, 0xFF0000},
                {154, 154, 0xFF0000},
                {155, 150, 0x0000FF},
                {159, 154, 0x0000FF},
                {160, 150, 0xFFFFFF},
                {150, 155, 0xFFFFFF},
                {149, 150, 0xFFFFFF},
                // Two inches are 300 picture pixels, half an inch 75 of them.
                {300, 0, 0xFF0000},
                {337, 74, 0xFF0000},
                {338, 0, 0x0000FF},
                {374, 74, 0x0000FF},
                {375, 0, 0xFFFFFF},
                {300, 75, 0xFFFFFF},
                {299, 0, 0xFFFFFF}};
  for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << "," << p.y;
  DeleteDC(dc);
}

}  // namespace printer_test

namespace printer_test {

// A spooler of the test's own: a landscape device mode gives the page the other way round.
bool TurnedGeometry(const char*, const DEVMODEA* mode, vrplat::gdi::PrinterGeometry& g) {
  g = vrplat::gdi::PrinterGeometry{};
  if (mode && (mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE) {
    std::swap(g.paperWidth, g.paperHeight);
    std::swap(g.printableWidth, g.printableHeight);
  }
  return true;
}

TEST(Printer, ResetTakesNewSettingsBetweenPagesOnly) {
  WithPrintPath path;
  vrplat::gdi::SetPrinterGeometryHook(&TurnedGeometry);
  HDC dc = CreateDCA("WINSPOOL", "Office Printer", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DEVMODEA mode{};
  mode.dmSize = sizeof(DEVMODEA);
  mode.dmFields = DM_ORIENTATION;
  mode.dmOrientation = DMORIENT_LANDSCAPE;
  DOCINFOA info{sizeof(DOCINFOA), "Turned", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(ResetDCA(dc, &mode), nullptr) << "not inside a page";
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4800);
  ASSERT_GT(EndPage(dc), 0);
  EXPECT_EQ(ResetDCA(dc, &mode), dc);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 6300);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 4800);
  DEVMODEA kept{};
  ASSERT_TRUE(vrplat::gdi::PrintedDeviceMode(dc, kept));
  EXPECT_EQ(kept.dmOrientation, DMORIENT_LANDSCAPE);
  mode.dmSize = 4;
  EXPECT_EQ(ResetDCA(dc, &mode), nullptr);
  HDC memory = CreateCompatibleDC(nullptr);
  mode.dmSize = sizeof(DEVMODEA);
  EXPECT_EQ(ResetDCA(memory, &mode), nullptr) << "only printer contexts";
  DeleteDC(memory);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  vrplat::gdi::SetPrinterGeometryHook(nullptr);
}

}  // namespace printer_test
