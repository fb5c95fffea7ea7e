// Spooler conformance: printers listed and opened, their device modes and capabilities, the
// profile kept in step, printer contexts with the device mode's page, and PDF output.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>
#include "testsupport/child.h"
#include "testsupport/cupsd.h"
#include "win32/gdisurface.h"
#include "win32/profile.h"
#include "win32/winspool.h"

namespace winspool_test {

using vrplat::spool::TestPrinter;

struct Spooler : ::testing::Test {
  void SetUp() override {
    vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
    vrplat::spool::RemoveTestPrinters();
  }
  void TearDown() override { vrplat::spool::RemoveTestPrinters(); }
};

std::string Profile(const char* section, const char* key) {
  char text[800] = "";
  GetProfileStringA(section, key, "", text, sizeof text);
  return text;
}

TEST_F(Spooler, PrintersAreListedAndTheProfileNamesTheDefault) {
  DWORD needed = 0, returned = 7;
  EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(Profile("windows", "device"), "");

  TestPrinter laser;
  laser.name = "Laser";
  laser.driver = "HPPCL5";
  laser.port = "LPT1:";
  vrplat::spool::AddTestPrinter(laser);
  TestPrinter shared;
  shared.name = "Office";
  shared.driver = "PSCRIPT";
  shared.port = "NE00:";
  shared.server = "\\\\srv";
  shared.share = "office";
  shared.isDefault = true;
  vrplat::spool::AddTestPrinter(shared);
  EXPECT_EQ(Profile("windows", "device"), "Office,PSCRIPT,NE00:");
  EXPECT_EQ(Profile("devices", "Laser"), "HPPCL5,LPT1:");

  // Too small a buffer reports the size; then both records with their strings.
  EXPECT_FALSE(
      EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 84, &needed, &returned));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed + 2);
  ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(),
                            DWORD(buffer.size()), &needed, &returned));
  ASSERT_EQ(returned, 2u);
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
  EXPECT_STREQ(info[0].pPrinterName, "Laser");
  EXPECT_EQ(info[0].pServerName, nullptr);
  EXPECT_EQ(info[0].Attributes & PRINTER_ATTRIBUTE_DEFAULT, 0u);
  EXPECT_STREQ(info[1].pServerName, "\\\\srv");
  EXPECT_STREQ(info[1].pShareName, "office");
  EXPECT_NE(info[1].Attributes & PRINTER_ATTRIBUTE_DEFAULT, 0u);
  ASSERT_NE(info[1].pDevMode, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(info[1].pDevMode->dmDeviceName), "Office");

  // Opened by name or network name; the driver path names the driver.
  HANDLE printer = nullptr;
  EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("Nobody"), &printer, nullptr));
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("\\\\srv\\office"), &printer, nullptr));
  BYTE driver[600];
  ASSERT_TRUE(GetPrinterDriverA(printer, nullptr, 2, driver, sizeof driver, &needed));
  EXPECT_NE(std::strstr(reinterpret_cast<DRIVER_INFO_2A*>(driver)->pDriverPath, "PSCRIPT"), nullptr);
  EXPECT_TRUE(ClosePrinter(printer));
  EXPECT_FALSE(ClosePrinter(printer));

  vrplat::spool::RemoveTestPrinters();
  EXPECT_EQ(Profile("windows", "device"), "");
  EXPECT_EQ(Profile("devices", "Laser"), "");
}

TEST_F(Spooler, DeviceModesMergeWhatThePrinterTakesAndContextsUseTheirPage) {
  const WORD ids[] = {1, 9, 120};
  const SPOOLPOINT sizes[] = {{2159, 2794}, {2100, 2970}, {1000, 1500}};
  const LONG resolutions[] = {300, 300, 600, 600};
  TestPrinter t;
  t.name = "Plotter";
  t.paperCount = 3;
  t.paperIds = ids;
  t.paperSizes = sizes;  // no names
  t.resolutionCount = 2;
  t.resolutions = resolutions;
  t.dpi = 300;
  t.quality = 300;
  t.copies = 9;
  t.marginTop = 63;  // the left margin of the turned page
  vrplat::spool::AddTestPrinter(t);

  EXPECT_EQ(DeviceCapabilitiesA("Plotter", "LPT1:", DC_PAPERS, nullptr, nullptr), 3);
  EXPECT_EQ(DeviceCapabilitiesA("Plotter", "LPT1:", DC_PAPERNAMES, nullptr, nullptr), 0);
  EXPECT_EQ(DeviceCapabilitiesA("Plotter", "LPT1:", DC_COPIES, nullptr, nullptr), 9);
  EXPECT_EQ(DeviceCapabilitiesA("Nobody", "LPT1:", DC_COPIES, nullptr, nullptr), -1);
  LONG pairs[4] = {};
  ASSERT_EQ(DeviceCapabilitiesA("Plotter", "", DC_ENUMRESOLUTIONS, reinterpret_cast<LPSTR>(pairs), nullptr), 2);
  EXPECT_EQ(pairs[2], 600);

  HANDLE printer;
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("Plotter"), &printer, nullptr));
  EXPECT_EQ(DocumentPropertiesA(nullptr, printer, nullptr, nullptr, nullptr, 0), LONG(sizeof(DEVMODEA)));
  DEVMODEA in{}, out{};
  in.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
  in.dmOrientation = 2;
  in.dmPaperSize = 9;
  in.dmCopies = 50;  // more than the printer makes
  ASSERT_EQ(DocumentPropertiesA(nullptr, printer, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dmOrientation, 2);
  EXPECT_EQ(out.dmPaperSize, 9);
  EXPECT_EQ(out.dmPaperWidth, 2100);
  EXPECT_EQ(out.dmCopies, 9);
  in.dmOrientation = 3;  // refused: the default stays
  ASSERT_EQ(DocumentPropertiesA(nullptr, printer, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dmOrientation, 1);
  ClosePrinter(printer);

  // A4 landscape at 300 dpi: the paper turned, the offsets those of the turned page.
  in.dmOrientation = 2;
  HDC dc = CreateDCA("VRTEST", "Plotter", nullptr, &in);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2970 * 300 / 254);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 2100 * 300 / 254);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 63 * 300 / 254);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 64 * 300 / 254);
  int escape = DRAWPATTERNRECT;
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), nullptr), 1);
  DeleteDC(dc);
  EXPECT_EQ(CreateDCA("VRTEST", "Nobody", nullptr, nullptr), nullptr);
}

// The test's "PDF File" printer, before the settings a test gives it (at `dpi` when given).
TestPrinter PdfFilePrinter(int dpi = 0) {
  TestPrinter t;
  t.name = "PDF File";
  t.driver = "VRPDF";
  if (dpi > 0) t.dpi = t.quality = dpi;
  return t;
}

BOOL CALLBACK StopAfterFirstPage(HDC, int) { return FALSE; }

TEST_F(Spooler, DocumentsBecomePdfFilesAndTheAbortProcedureStopsThem) {
  vrplat::spool::AddTestPrinter(PdfFilePrinter(300));
  char folder[] = "/tmp/vrspoolXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  vrplat::spool::SetDocumentsFolder(folder);

  HDC dc = CreateDCA("VRPDF", "PDF File", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "a/b: report", nullptr, nullptr, 0};
  for (int round = 0; round < 2; round++) {
    ASSERT_GT(StartDocA(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    RECT box{100, 100, 400, 300};
    FillRect(dc, &box, HBRUSH(GetStockObject(BLACK_BRUSH)));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
  }
  // The document name lost its separators; the second file did not replace the first.
  std::string second = vrplat::spool::LastOutputFile();
  EXPECT_EQ(second, std::string(folder) + "/a_b_ report (2).pdf");
  std::ifstream first(std::string(folder) + "/a_b_ report.pdf", std::ios::binary);
  std::string head(4, 0);
  first.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");

  // An abort procedure that stops after the first page: the page call fails and no file.
  std::string named = std::string(folder) + "/named.pdf";
  DOCINFOA toFile{sizeof(DOCINFOA), "x", named.c_str(), nullptr, 0};
  ASSERT_GT(SetAbortProc(dc, StopAfterFirstPage), 0);
  ASSERT_GT(StartDocA(dc, &toFile), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_LT(EndPage(dc), 0);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_NE(access(named.c_str(), F_OK), 0);
  DeleteDC(dc);
  std::string clean = std::string("rm -rf '") + folder + "'";
  EXPECT_EQ(std::system(clean.c_str()), 0);
}

// The pages of a PDF cairo wrote: its page objects.
int PdfPages(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
    pages += pdf.compare(at, 12, "/Type /Pages") != 0;
  return pages;
}

long long SizeOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  return in ? (long long)in.tellg() : -1;
}

// Each page goes to the PDF as it ends and is let go, the last one kept until the next
// document; a document aborted, or left open when its context goes, leaves no file.
TEST_F(Spooler, PagesGoToThePdfAsTheyEnd) {
  vrplat::spool::AddTestPrinter(PdfFilePrinter(300));
  char folder[] = "/tmp/vrspoolXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string named = std::string(folder) + "/long.pdf", partial = named + ".~vr";

  HDC dc = CreateDCA("VRPDF", "PDF File", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP picture = CreateCompatibleBitmap(dc, 60, 40);
  HGDIOBJ old = SelectObject(memory, picture);
  DOCINFOA info{sizeof(DOCINFOA), "long", named.c_str(), nullptr, 0};
  ASSERT_GT(StartDocA(dc, &info), 0);
  const int kPages = 5;
  long long written = 0;
  for (int i = 0; i < kPages; i++) {
    ASSERT_GT(StartPage(dc), 0);
    // A picture of its own on every page, and one over what lies beneath it.
    RECT all{0, 0, 60, 40};
    HBRUSH brush = CreateSolidBrush(RGB(40 * i, 255 - 40 * i, 90));
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    BitBlt(dc, 100, 100 + 50 * i, 60, 40, memory, 0, 0, SRCCOPY);
    RECT box{300, 300, 600, 500};
    InvertRect(dc, &box);
    TextOutA(dc, 100, 700, "page", 4);
    ASSERT_GT(EndPage(dc), 0);
    SCOPED_TRACE(i);
    EXPECT_EQ(vrplat::gdi::PrintedPageCount(dc), i + 1);
    vrplat::gdi::PrintedPage page;
    const std::vector<vrplat::gdi::PrintedDrawing>* drawn = nullptr;
    EXPECT_TRUE(vrplat::gdi::GetPrintedDrawings(dc, i, page, drawn));
    if (i > 0) EXPECT_FALSE(vrplat::gdi::GetPrintedDrawings(dc, i - 1, page, drawn));
    // The page is in the file being written, which nothing else names yet.
    long long now = SizeOf(partial);
    EXPECT_GT(now, written);
    written = now;
    EXPECT_EQ(SizeOf(named), -1);
  }
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(PdfPages(named), kPages);
  EXPECT_EQ(SizeOf(partial), -1);
  EXPECT_EQ(vrplat::gdi::PrintedPageCount(dc), kPages);
  vrplat::gdi::PrintedPage last;
  EXPECT_TRUE(vrplat::gdi::GetPrintedPage(dc, kPages - 1, last));
  EXPECT_FALSE(vrplat::gdi::GetPrintedPage(dc, 0, last));

  // Aborted after a page, and left open when the context is deleted: no file, and none
  // half written.
  const std::string dropped = std::string(folder) + "/dropped.pdf";
  DOCINFOA other{sizeof(DOCINFOA), "dropped", dropped.c_str(), nullptr, 0};
  for (bool deleted : {false, true}) {
    SCOPED_TRACE(deleted);
    HDC printer = deleted ? CreateDCA("VRPDF", "PDF File", nullptr, nullptr) : dc;
    ASSERT_GT(StartDocA(printer, &other), 0);
    ASSERT_GT(StartPage(printer), 0);
    TextOutA(printer, 100, 100, "gone", 4);
    ASSERT_GT(EndPage(printer), 0);
    ASSERT_GT(StartPage(printer), 0);
    EXPECT_GT(SizeOf(dropped + ".~vr"), 0);
    if (deleted)
      DeleteDC(printer);
    else
      EXPECT_GT(AbortDoc(printer), 0);
    EXPECT_EQ(SizeOf(dropped), -1);
    EXPECT_EQ(SizeOf(dropped + ".~vr"), -1);
  }
  // An output file that cannot be made: the document does not start.
  const std::string nowhere = std::string(folder) + "/missing/out.pdf";
  DOCINFOA lost{sizeof(DOCINFOA), "lost", nowhere.c_str(), nullptr, 0};
  EXPECT_EQ(StartDocA(dc, &lost), SP_ERROR);
  EXPECT_EQ(StartPage(dc), SP_ERROR);

  SelectObject(memory, old);
  DeleteObject(picture);
  DeleteDC(memory);
  DeleteDC(dc);
  std::string clean = std::string("rm -rf '") + folder + "'";
  EXPECT_EQ(std::system(clean.c_str()), 0);
}

// The pixels of a 32-bit bitmap, 0x00RRGGBB, rows top down.
std::vector<uint32_t> BitsOf(HBITMAP bitmap, int width, int height) {
  std::vector<uint32_t> bits(size_t(width) * size_t(height));
  GetBitmapBits(bitmap, LONG(bits.size() * 4), bits.data());
  for (uint32_t& v : bits) v &= 0xFFFFFF;
  return bits;
}

HBITMAP Gradient() {
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(40, 30, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) SetPixel(memory, x, y, RGB(x * 6, y * 8, (x + y) * 3));
  SelectObject(memory, old);
  DeleteDC(memory);
  return bitmap;
}

// A black box, an inch inverted across it at device pixels that are not the page picture's,
// an XOR-ed picture over both and an XOR pen: the first `steps` of them.
void OverWhatIsBeneath(HDC dc, int dpi, HBITMAP picture, int steps = 4) {
  RECT black{dpi / 2, dpi / 2, dpi, 2 * dpi};
  FillRect(dc, &black, HBRUSH(GetStockObject(BLACK_BRUSH)));
  RECT inch{dpi / 4 + 1, dpi / 4 + 1, dpi / 4 + 1 + dpi, dpi / 4 + 1 + dpi};
  InvertRect(dc, &inch);
  if (steps < 3) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, picture);
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, dpi / 2 + 4 * (dpi / 150), dpi, dpi, dpi / 2, memory, 0, 0, 40, 30, SRCINVERT);
  SelectObject(memory, old);
  DeleteDC(memory);
  if (steps < 4) return;
  SetROP2(dc, R2_XORPEN);
  HGDIOBJ pen = SelectObject(dc, CreatePen(PS_SOLID, 1, RGB(255, 255, 0)));
  MoveToEx(dc, 0, dpi / 3, nullptr);
  LineTo(dc, 2 * dpi, dpi);
  DeleteObject(SelectObject(dc, pen));
  SetROP2(dc, R2_COPYPEN);
}

// What depends on the pixels beneath is a picture of its box at the resolution the device
// mode asks for, painted as the same drawing on a bitmap of the device's pixels gives it, and
// the PDF holds it so.
TEST_F(Spooler, PicturesOverWhatIsBeneathHaveTheDeviceModesResolution) {
  const LONG resolutions[] = {300, 300, 600, 600};
  TestPrinter t = PdfFilePrinter();
  t.resolutionCount = 2;
  t.resolutions = resolutions;
  t.dpi = 300;
  t.quality = 300;
  vrplat::spool::AddTestPrinter(t);
  char folder[] = "/tmp/vrspoolXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  vrplat::spool::SetDocumentsFolder(folder);
  HBITMAP picture = Gradient();
  for (int dpi : {300, 600}) {
    SCOPED_TRACE(dpi);
    DEVMODEA in{};
    in.dmSize = sizeof in;
    in.dmFields = DM_PRINTQUALITY | DM_YRESOLUTION;
    in.dmPrintQuality = short(dpi);
    in.dmYResolution = short(dpi);
    HDC dc = CreateDCA("VRPDF", "PDF File", nullptr, &in);
    ASSERT_NE(dc, nullptr);
    ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSY), dpi);
    DOCINFOA info{sizeof(DOCINFOA), "over", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    OverWhatIsBeneath(dc, dpi, picture);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);

    // The same drawing, up to each picture, on two inches of the device's pixels.
    auto drawnUpTo = [&](int steps) {
      HDC reference = CreateCompatibleDC(nullptr);
      HBITMAP bitmap = CreateBitmap(2 * dpi, 2 * dpi, 1, 32, nullptr);
      HGDIOBJ old = SelectObject(reference, bitmap);
      RECT all{0, 0, 2 * dpi, 2 * dpi};
      FillRect(reference, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
      OverWhatIsBeneath(reference, dpi, picture, steps);
      SelectObject(reference, old);
      DeleteDC(reference);
      std::vector<uint32_t> bits = BitsOf(bitmap, 2 * dpi, 2 * dpi);
      DeleteObject(bitmap);
      return bits;
    };

    vrplat::gdi::PrintedPage page;
    const std::vector<vrplat::gdi::PrintedDrawing>* drawn = nullptr;
    ASSERT_TRUE(vrplat::gdi::GetPrintedDrawings(dc, 0, page, drawn));
    ASSERT_EQ(drawn->size(), 4u);
    int scale = dpi / vrplat::gdi::PrinterPictureDpi();
    for (size_t i = 1; i < 4; i++) {
      SCOPED_TRACE(i);
      const vrplat::gdi::PrintedDrawing& d = (*drawn)[i];
      ASSERT_TRUE(d.picture);
      EXPECT_EQ(d.width, (d.box.right - d.box.left) * scale);
      EXPECT_EQ(d.height, (d.box.bottom - d.box.top) * scale);
      if (i == 3) continue;  // the pen: its points are the page picture's
      std::vector<uint32_t> expected = drawnUpTo(int(i) + 1);
      size_t off = 0;
      for (int y = 0; y < d.height; y++)
        for (int x = 0; x < d.width; x++)
          off += d.Pixels()[size_t(y) * size_t(d.width) + size_t(x)] !=
                 expected[size_t(d.box.top * scale + y) * size_t(2 * dpi) + size_t(d.box.left * scale + x)];
      EXPECT_EQ(off, 0u);
    }
    EXPECT_GE((*drawn)[1].width, dpi) << "the inch inverted";

    // The PDF's pictures: the three, each at its own size.
    std::string list = std::string("pdfimages -list '") + vrplat::spool::LastOutputFile() + "'";
    testsupport::ChildRun listed = testsupport::RunShell(list);
    ASSERT_NE(listed.answer, -1);
    std::istringstream lines(listed.output);
    std::string line;
    std::vector<int> widths;
    while (std::getline(lines, line)) {
      int pageNo = 0, number = 0, width = 0;
      char type[40];
      if (std::sscanf(line.c_str(), "%d %d %39s %d", &pageNo, &number, type, &width) == 4) widths.push_back(width);
    }
    std::vector<int> expectedWidths{(*drawn)[1].width, (*drawn)[2].width, (*drawn)[3].width};
    EXPECT_EQ(widths, expectedWidths);
    DeleteDC(dc);
  }
  DeleteObject(picture);
  std::string clean = std::string("rm -rf '") + folder + "'";
  EXPECT_EQ(std::system(clean.c_str()), 0);
}

// The content streams of a PDF cairo wrote that set text, inflated.
std::vector<std::string> TextStreams(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> streams;
  for (size_t at = pdf.find("stream\n"); at != std::string::npos; at = pdf.find("stream\n", at + 1)) {
    if (at >= 3 && pdf.compare(at - 3, 3, "end") == 0) continue;
    size_t from = at + 7, to = pdf.find("endstream", from);
    if (to == std::string::npos) break;
    std::string out(1 << 20, '\0');
    uLongf length = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(pdf.data() + from),
                   uLong(to - from)) != Z_OK)
      continue;
    out.resize(length);
    if (out.find("BT") != std::string::npos) streams.push_back(out);
  }
  return streams;
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The pixels a text in 50-pixel Arial inks when drawn at (x, y) on a bitmap: their bounds.
RECT InkOf(const char* text, int x, int y) {
  const int width = 1200, height = 800;
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  RECT all{0, 0, width, height};
  FillRect(memory, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ oldFont =
      SelectObject(memory, CreateFontA(-50, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
  SetBkMode(memory, TRANSPARENT);
  TextOutA(memory, x, y, text, int(std::strlen(text)));
  DeleteObject(SelectObject(memory, oldFont));
  SelectObject(memory, oldBitmap);
  DeleteDC(memory);
  std::vector<uint32_t> bits = BitsOf(bitmap, width, height);
  DeleteObject(bitmap);
  RECT ink{width, height, 0, 0};
  for (int row = 0; row < height; row++)
    for (int column = 0; column < width; column++)
      if (bits[size_t(row) * width + size_t(column)] != 0xFFFFFF) {
        ink.left = std::min<LONG>(ink.left, column);
        ink.top = std::min<LONG>(ink.top, row);
        ink.right = std::max<LONG>(ink.right, column + 1);
        ink.bottom = std::max<LONG>(ink.bottom, row + 1);
      }
  return ink;
}

// Texts clipped to boxes that hold their glyphs' ink are set without a clip, one after
// another in one text object; a text whose box cuts through its last glyph keeps its clip,
// and the PDF shows that glyph cut at the box.
TEST_F(Spooler, ClipsThatCutNoInkAreLeftOut) {
  vrplat::spool::AddTestPrinter(PdfFilePrinter(300));
  char folder[] = "/tmp/vrspoolXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string named = std::string(folder) + "/clips.pdf";
  HDC dc = CreateDCA("VRPDF", "PDF File", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "clips", named.c_str(), nullptr, 0};
  ASSERT_GT(StartDocA(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  HGDIOBJ old = SelectObject(dc, CreateFontA(-50, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
  SetBkMode(dc, TRANSPARENT);
  // Words in boxes three pixels beyond their ink: nearer than the whole points the PDF's
  // clips are kept to, so only the glyphs' own boxes show that the clip cuts nothing.
  const char* fitting[] = {"Fits one", "Fits two", "Fits three"};
  for (int i = 0; i < 3; i++) {
    const int left = 200, top = 200 + 100 * i;
    RECT ink = InkOf(fitting[i], left, top);
    ASSERT_LT(ink.left, ink.right);
    RECT box{ink.left - 3, ink.top - 3, ink.right + 3, ink.bottom + 3};
    ExtTextOutA(dc, left, top, ETO_CLIPPED, &box, fitting[i], UINT(std::strlen(fitting[i])), nullptr);
  }
  // The box ends halfway through the last 8.
  SIZE before{}, whole{};
  ASSERT_TRUE(GetTextExtentPoint32A(dc, "Cut 888", 7, &before));
  ASSERT_TRUE(GetTextExtentPoint32A(dc, "Cut 8888", 8, &whole));
  const int x = 200, y = 600, edge = x + (before.cx + whole.cx) / 2;
  RECT cut{150, 570, edge, 700};
  ExtTextOutA(dc, x, y, ETO_CLIPPED, &cut, "Cut 8888", 8, nullptr);
  const int offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX), offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  DeleteObject(SelectObject(dc, old));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);

  std::vector<std::string> streams = TextStreams(named);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(Occurrences(streams[0], " re W n"), 1) << streams[0];
  EXPECT_EQ(Occurrences(streams[0], "BT"), 2) << streams[0];
  const std::string words = testsupport::RunShell("pdftotext '" + named + "' - 2>/dev/null").output;
  for (const char* w : fitting) EXPECT_NE(words.find(w), std::string::npos) << w << " in " << words;

  // Rendered at the printer's resolution: the last 8 has ink up to the box and none beyond it.
  if (system("command -v pdftoppm > /dev/null 2>&1") == 0) {
    const std::string ppm = std::string(folder) + "/clips";
    ASSERT_EQ(std::system(("pdftoppm -r 300 -gray -singlefile '" + named + "' '" + ppm + "'").c_str()), 0);
    std::ifstream in(ppm + ".pgm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    ASSERT_EQ(magic, "P5");
    std::vector<unsigned char> grey(size_t(width) * size_t(height));
    in.read(reinterpret_cast<char*>(grey.data()), std::streamsize(grey.size()));
    ASSERT_GT(height, offsetY + y + 60);
    ASSERT_GT(width, offsetX + x + whole.cx);
    auto inked = [&](int left, int right) {
      int dark = 0;
      for (int row = y; row < y + 60; row++)
        for (int column = left; column < right; column++)
          dark += grey[size_t(row + offsetY) * size_t(width) + size_t(column + offsetX)] < 128;
      return dark;
    };
    EXPECT_GT(inked(edge - 8, edge), 0);
    EXPECT_EQ(inked(edge + 1, x + whole.cx + 4), 0);
  }
  std::string clean = std::string("rm -rf '") + folder + "'";
  EXPECT_EQ(std::system(clean.c_str()), 0);
}

// Lines laid out on the printer context's whole-pixel advances are written without a position
// for each glyph: the PDF's fonts advance as the layout did. A reader finds each word whole and
// where it was set, in faces and sizes whose rounded advances differ most from their own.
TEST_F(Spooler, TextsKeepTheirPlacesWithoutAPositionForEachGlyph) {
  vrplat::spool::AddTestPrinter(PdfFilePrinter(300));
  char folder[] = "/tmp/vrspoolXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string named = std::string(folder) + "/advances.pdf";
  HDC dc = CreateDCA("VRPDF", "PDF File", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "advances", named.c_str(), nullptr, 0};
  ASSERT_GT(StartDocA(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  SetBkMode(dc, TRANSPARENT);
  const char* line = "11118 333 Rope, 50 m totals 4000 7007";
  struct Set {
    const char* face;
    int height;
    int y;
    int second;  // where the line's second word starts
  };
  std::vector<Set> sets = {{"Arial", -33, 150, 0},           {"Arial", -37, 250, 0},
                           {"Times New Roman", -42, 350, 0}, {"Courier New", -29, 450, 0},
                           {"Arial", -50, 550, 0},           {"Times New Roman", -25, 650, 0}};
  int glyphs = 0;
  for (Set& set : sets) {
    HGDIOBJ old =
        SelectObject(dc, CreateFontA(set.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, set.face));
    TextOutA(dc, 200, set.y, line, int(std::strlen(line)));
    SIZE first{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "11118 ", 6, &first));
    set.second = 200 + first.cx;
    glyphs += int(std::strlen(line));
    DeleteObject(SelectObject(dc, old));
  }
  const int offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);

  std::vector<std::string> streams = TextStreams(named);
  ASSERT_EQ(streams.size(), 1u);
  // A glyph given a place of its own shows as a number after a string of a TJ array.
  int placed = 0;
  const std::string& page = streams[0];
  for (size_t at = page.find_first_of(")>"); at != std::string::npos; at = page.find_first_of(")>", at + 1)) {
    const size_t next = page.find_first_not_of(' ', at + 1);
    if (next != std::string::npos && (page[next] == '-' || std::isdigit(static_cast<unsigned char>(page[next]))))
      placed++;
  }
  EXPECT_LE(placed, glyphs / 20) << page;

  // Each word whole, and the second word of each line where the layout put it (to a pixel).
  const std::string boxes = testsupport::RunShell("pdftotext -bbox '" + named + "' - 2>/dev/null").output;
  std::vector<std::pair<double, std::string>> words;
  for (size_t at = boxes.find("<word xMin=\""); at != std::string::npos; at = boxes.find("<word xMin=\"", at + 1)) {
    const double x = std::atof(boxes.c_str() + at + 12);
    const size_t from = boxes.find('>', at) + 1, to = boxes.find("</word>", from);
    words.push_back({x, boxes.substr(from, to - from)});
  }
  ASSERT_EQ(words.size(), 8 * sets.size()) << boxes;
  const std::vector<std::string> expected = {"11118", "333", "Rope,", "50", "m", "totals", "4000", "7007"};
  for (size_t i = 0; i < sets.size(); i++) {
    for (size_t w = 0; w < expected.size(); w++) EXPECT_EQ(words[8 * i + w].second, expected[w]) << sets[i].face;
    const double second = (sets[i].second + offsetX) * 72.0 / 300.0;
    EXPECT_NEAR(words[8 * i + 1].first, second, 72.0 / 300.0) << sets[i].face << " " << sets[i].height;
  }
  std::string clean = std::string("rm -rf '") + folder + "'";
  EXPECT_EQ(std::system(clean.c_str()), 0);
}

// A printer's jobs: the documents of its contexts while they are open, from a position and up
// to a count, in records whose strings follow them.
std::vector<JOB_INFO_1A> Jobs(HANDLE printer, std::vector<BYTE>& buffer, DWORD first = 0, DWORD count = 100) {
  DWORD needed = 0, returned = 0;
  if (!EnumJobsA(printer, first, count, 1, nullptr, 0, &needed, &returned)) {
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    buffer.assign(needed - 1, 0);
    EXPECT_FALSE(EnumJobsA(printer, first, count, 1, buffer.data(), needed - 1, &needed, &returned)) << "one byte short";
    buffer.assign(needed, 0);
    EXPECT_TRUE(EnumJobsA(printer, first, count, 1, buffer.data(), needed, &needed, &returned));
  }
  auto* records = reinterpret_cast<JOB_INFO_1A*>(buffer.data());
  return std::vector<JOB_INFO_1A>(records, records + returned);
}

TEST_F(Spooler, OpenDocumentsAreThePrintersSpoolingJobs) {
  vrplat::spool::AddTestPrinter(PdfFilePrinter());
  TestPrinter laser;
  laser.name = "Laser";
  vrplat::spool::AddTestPrinter(laser);
  char folder[] = "/tmp/vrspoolXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  vrplat::spool::SetDocumentsFolder(folder);
  HANDLE pdf = nullptr, other = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("PDF File"), &pdf, nullptr));
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("Laser"), &other, nullptr));
  std::vector<BYTE> buffer;
  EXPECT_TRUE(Jobs(pdf, buffer).empty());

  HDC first = CreateDCA("VRPDF", "PDF File", nullptr, nullptr), second = CreateDCA("VRPDF", "PDF File", nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  DOCINFOA one{sizeof(DOCINFOA), "Invoices", nullptr, nullptr, 0}, two{sizeof(DOCINFOA), "Labels", nullptr, nullptr, 0};
  int id1 = StartDocA(first, &one), id2 = StartDocA(second, &two);
  ASSERT_GT(id1, 0);
  ASSERT_GT(id2, id1);
  ASSERT_GT(StartPage(first), 0);
  ASSERT_GT(EndPage(first), 0);
  std::vector<JOB_INFO_1A> jobs = Jobs(pdf, buffer);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].JobId, DWORD(id1)) << "the id StartDoc answered";
  EXPECT_STREQ(jobs[0].pDocument, "Invoices");
  EXPECT_STREQ(jobs[0].pPrinterName, "PDF File");
  EXPECT_EQ(jobs[0].Status, DWORD(JOB_STATUS_SPOOLING));
  EXPECT_EQ(jobs[0].TotalPages, 1u);
  EXPECT_EQ(jobs[0].Position, 1u);
  EXPECT_GE(jobs[0].Submitted.wYear, 2024);
  EXPECT_EQ(jobs[1].JobId, DWORD(id2));
  EXPECT_STREQ(jobs[1].pDocument, "Labels");
  EXPECT_EQ(jobs[1].Position, 2u);
  EXPECT_TRUE(Jobs(other, buffer).empty()) << "another printer's documents are not its jobs";
  // From a position, and at most a count.
  jobs = Jobs(pdf, buffer, 1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_STREQ(jobs[0].pDocument, "Labels");
  EXPECT_EQ(Jobs(pdf, buffer, 0, 1).size(), 1u);
  EXPECT_TRUE(Jobs(pdf, buffer, 5).empty());
  DWORD needed = 0, returned = 0;
  EXPECT_FALSE(EnumJobsA(pdf, 0, 10, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
  EXPECT_FALSE(EnumJobsA(reinterpret_cast<HANDLE>(&needed), 0, 10, 1, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  // Ended or aborted, a document leaves the list.
  ASSERT_GT(EndDoc(first), 0);
  jobs = Jobs(pdf, buffer);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].JobId, DWORD(id2));
  ASSERT_GT(AbortDoc(second), 0);
  EXPECT_TRUE(Jobs(pdf, buffer).empty());
  DeleteDC(first);
  DeleteDC(second);
  ClosePrinter(pdf);
  ClosePrinter(other);
  EXPECT_EQ(std::system((std::string("rm -rf '") + folder + "'").c_str()), 0);
}

TEST_F(Spooler, ACupsPrintersJobsComeFromItsQueue) {
  if (!cupstest::Installed("/usr/sbin/cupsd") || !cupstest::Installed("ipptool"))
    GTEST_SKIP() << "cupsd or ipptool is not installed";
  cupstest::Scheduler cups;
  ASSERT_TRUE(cups.Start()) << "the test's scheduler did not start";
  setenv("CUPS_SERVER", cups.Server().c_str(), 1);
  const std::string out = cups.folder + "/out";
  cupstest::Write(out + "/vrq.ppd",
                  "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
                  "*LanguageEncoding: ISOLatin1\n*PCFileName: \"VRQ.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Test)\"\n"
                  "*ModelName: \"Test\"\n*ShortNickName: \"Test\"\n*NickName: \"Test\"\n*cupsFilter: \"application/pdf 0 -\"\n"
                  "*OpenUI *PageSize/Media Size: PickOne\n*DefaultPageSize: A4\n"
                  "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
                  "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 36 577 806\"\n"
                  "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n");
  ASSERT_TRUE(cups.Ipp("VRQ", std::string("{\n  NAME \"add\"\n  OPERATION CUPS-Add-Modify-Printer\n") + cupstest::kHead +
                                  "  GROUP printer-attributes-tag\n  ATTR uri device-uri vrout:" + out +
                                  "/job.pdf\n  ATTR boolean printer-is-accepting-jobs true\n  ATTR enum printer-state 3\n"
                                  "  FILE " + out + "/vrq.ppd\n  STATUS successful-ok\n}\n"))
      << cupstest::Read(cups.folder + "/ipp.out");
  // A job held on the queue, so that it stays there.
  cupstest::Write(out + "/held.pdf", "%PDF-1.4\n%%EOF\n");
  ASSERT_TRUE(cups.Ipp("VRQ", std::string("{\n  NAME \"held\"\n  OPERATION Print-Job\n") + cupstest::kHead +
                                  "  ATTR name job-name \"Held report\"\n  ATTR mimeMediaType document-format application/pdf\n"
                                  "  GROUP job-attributes-tag\n  ATTR keyword job-hold-until indefinite\n"
                                  "  FILE " + out + "/held.pdf\n  STATUS successful-ok\n}\n"))
      << cupstest::Read(cups.folder + "/ipp.out");
  vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::Host);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("VRQ"), &printer, nullptr));
  std::vector<BYTE> buffer;
  std::vector<JOB_INFO_1A> jobs = Jobs(printer, buffer);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_STREQ(jobs[0].pDocument, "Held report");
  EXPECT_EQ(jobs[0].Status, DWORD(JOB_STATUS_PAUSED)) << "held";
  EXPECT_GT(jobs[0].JobId, 0u);
  EXPECT_GE(jobs[0].Submitted.wYear, 2024);

  // A document open on the printer's context comes first, spooling. Its copy waits in the
  // host's temporary folder for its user alone, whatever the umask, and goes with the job.
  const std::string spool = cups.folder + "/copies";
  mkdir(spool.c_str(), 0755);
  setenv("TMPDIR", spool.c_str(), 1);
  const mode_t umaskBefore = umask(022);
  HDC dc = CreateDCA("VRCUPS", "VRQ", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "Open one", nullptr, nullptr, 0};
  int id = StartDocA(dc, &info);
  umask(umaskBefore);
  unsetenv("TMPDIR");
  ASSERT_GT(id, 0);
  int copies = 0;
  if (DIR* d = opendir(spool.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      struct stat st {};
      ASSERT_EQ(0, stat((spool + "/" + e->d_name).c_str(), &st)) << e->d_name;
      EXPECT_EQ(0600u, st.st_mode & 0777) << e->d_name;
      ++copies;
    }
    closedir(d);
  }
  EXPECT_EQ(2, copies) << "the job's place and the copy being written";
  jobs = Jobs(printer, buffer);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].JobId, DWORD(id));
  EXPECT_EQ(jobs[0].Status, DWORD(JOB_STATUS_SPOOLING));
  EXPECT_STREQ(jobs[1].pDocument, "Held report");
  ASSERT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(0, rmdir(spool.c_str())) << "nothing of the job is left";
  DeleteDC(dc);
  ClosePrinter(printer);
  vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
  unsetenv("CUPS_SERVER");
}

}  // namespace winspool_test
