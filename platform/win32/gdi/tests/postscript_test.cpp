// PostScript printer contexts: the escapes they serve, each page as PostScript with what the
// escapes sent and a picture of what GDI drew, and the document rendered by an interpreter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include "win32/gdisurface.h"
#include "win32/gditext.h"

namespace postscript_test {

// Prints to contexts of a made-up printer and reads back the PostScript kept for each page. The
// first test compares a PostScript device with a plain one and looks for the sent blocks in the
// page's text. The second wraps a page in the document's head and tail, lets ghostscript render it
// and samples colours. Both need the hooks installed before the context is created, and both read
// the page after EndPage and before the context is deleted.
int KeepDocument(HDC, const char*, int) { return 1; }

// "PS Printer" takes PostScript: 300 dpi, a Letter page with a quarter-inch margin.
bool Geometry(const char* device, const DEVMODEA*, vrplat::gdi::PrinterGeometry& g) {
  g = vrplat::gdi::PrinterGeometry{};
  g.dpiX = g.dpiY = 300;
  // 8.5 by 11 inches at 300 dpi. Taking 75 pixels off each side leaves the 2400 by 3150 below.
  g.paperWidth = 2550, g.paperHeight = 3300;
  g.offsetX = g.offsetY = 75;
  g.printableWidth = 2400, g.printableHeight = 3150;
  // Any other name gets the same paper but no PostScript, which gives the tests their plain
  // printer.
  g.postScript = std::strcmp(device, "PS Printer") == 0;
  return true;
}

// The hooks are global to the process. The destructor takes them out again even when an ASSERT or
// a skip leaves the test early.
struct PrinterSetup {
  PrinterSetup() {
    vrplat::gdi::SetPrintPath(&KeepDocument);
    vrplat::gdi::SetPrinterGeometryHook(&Geometry);
  }
  ~PrinterSetup() {
    vrplat::gdi::SetPrintPath(nullptr);
    vrplat::gdi::SetPrinterGeometryHook(nullptr);
  }
};

// The number of the escape asked about is itself the input data.
int Query(HDC dc, int escape) { return Escape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), nullptr); }

// A PASSTHROUGH block: the count, then the text.
int Pass(HDC dc, const std::string& text, int escape = PASSTHROUGH, int count = -1) {
  std::string block(2, '\0');
  // A negative count means the text's true length. Another value is written as given, so that a
  // block can claim more bytes than it holds.
  uint16_t n = uint16_t(count < 0 ? text.size() : size_t(count));
  std::memcpy(block.data(), &n, 2);
  block += text;
  return Escape(dc, escape, int(block.size()), block.data(), nullptr);
}

TEST(PostScriptPrinter, ServesItsEscapesAndTakesBlocksWithinTheirCount) {
  PrinterSetup setup;
  HDC plain = CreateDCA("VRTEST", "Plain Printer", nullptr, nullptr);
  HDC ps = CreateDCA("VRTEST", "PS Printer", nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(ps, nullptr);
  struct Case {
    int escape, plain, ps;
  };
  // The columns are the escape, then the answers expected from the plain and the PostScript
  // printer.
  for (Case c : {Case{PASSTHROUGH, 0, 1}, Case{POSTSCRIPT_DATA, 0, 1}, Case{EPSPRINTING, 0, 1}, Case{GETFACENAME, 0, 1},
                 Case{DOWNLOADFACE, 0, 0}, Case{DRAWPATTERNRECT, 1, 1}, Case{12345, 0, 0}}) {
    EXPECT_EQ(Query(plain, c.escape), c.plain) << c.escape;
    EXPECT_EQ(Query(ps, c.escape), c.ps) << c.escape;
  }
  EXPECT_EQ(Pass(ps, "0 0 m\n"), -1) << "no document";
  DOCINFOA info{sizeof(DOCINFOA), "Escapes", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(ps, &info), 0);
  // Success returns the number of text bytes taken, without the two of the count: "%set-up" and
  // its newline are 8.
  EXPECT_EQ(Pass(ps, "%set-up\n"), 8) << "before the first page: the page's start";
  ASSERT_GT(StartPage(ps), 0);
  EXPECT_EQ(Pass(ps, "1 w\n"), 4);
  EXPECT_EQ(Pass(ps, "2 w\n", POSTSCRIPT_DATA), 4);
  // The block holds four bytes of text but claims nine.
  EXPECT_EQ(Pass(ps, "3 w\n", PASSTHROUGH, 9), -1) << "a count past the block: nothing taken";
  // One byte is too short to hold even the count.
  EXPECT_EQ(Escape(ps, PASSTHROUGH, 1, "x", nullptr), -1);
  uint16_t on = 1;
  EXPECT_EQ(Escape(ps, EPSPRINTING, 2, reinterpret_cast<LPCSTR>(&on), nullptr), 1);
  LOGFONTA lf{};
  lf.lfHeight = -40;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  std::strcpy(lf.lfFaceName, "DejaVu Sans (x)");
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(ps, font);
  char face[64];
  // The filler makes a missing terminating zero show up in the comparison below.
  std::memset(face, 'z', sizeof face);
  EXPECT_EQ(Escape(ps, GETFACENAME, 0, nullptr, face), 1);
  EXPECT_STREQ(face, "DejaVuSansx-BoldItalic") << "no blanks or delimiters in the name";
  SelectObject(ps, old);
  DeleteObject(font);
  ASSERT_GT(EndPage(ps), 0);
  std::string page;
  ASSERT_TRUE(vrplat::gdi::GetPrintedPostScript(ps, 0, page));
  // Searching backwards from position 0 can match only at the start, so this tests how the page
  // begins.
  EXPECT_EQ(page.rfind("%%Page: 1 1\n", 0), 0u) << page;
  size_t setUp = page.find("%set-up\n"), one = page.find("1 w\n"), two = page.find("2 w\n");
  ASSERT_NE(setUp, std::string::npos);
  // What was sent before StartPage must come after the page's own set-up and ahead of what the
  // page itself sent.
  EXPECT_LT(page.find("%%EndPageSetup"), setUp);
  EXPECT_LT(setUp, one);
  EXPECT_LT(one, two);
  EXPECT_EQ(page.find("3 w"), std::string::npos);
  EXPECT_EQ(page.find("colorimage"), std::string::npos) << "GDI drew nothing";
  EXPECT_FALSE(vrplat::gdi::GetPrintedPostScript(plain, 0, page));
  EXPECT_GT(EndDoc(ps), 0);
  DeleteDC(ps);
  DeleteDC(plain);
}

// The shell's exit status is 0 when it finds the program.
bool HasGhostscript() { return std::system("command -v gs > /dev/null 2>&1") == 0; }

// A page of PostScript written with the procedure set (a thick black line, a blue box), under
// what GDI drew (a red box), rendered by ghostscript at 30 dpi: each in its place on the paper.
TEST(PostScriptPrinter, PagesRenderWithTheProcedureSetAndGdisDrawingAsAPicture) {
  if (!HasGhostscript()) GTEST_SKIP() << "ghostscript is not installed";
  PrinterSetup setup;
  HDC ps = CreateDCA("VRTEST", "PS Printer", nullptr, nullptr);
  ASSERT_NE(ps, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "Rendered (doc)", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(ps, &info), 0);
  ASSERT_GT(StartPage(ps), 0);
  // Device pixels of the printable area, y downwards: from a quarter inch in.
  RECT red{600, 300, 900, 600};
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(ps, &red, brush);
  DeleteObject(brush);
  EXPECT_GT(Pass(ps, "0 0 0 c 30 w 0 lc np 0 1200 m 2400 1200 li s bzcl\n"), 0);
  // The same height as the red box, but further right, leaving white between 900 and 1500.
  EXPECT_GT(Pass(ps, "0 0 255 c np 1500 300 m 1800 300 li 1800 600 li 1500 600 li cp fill\n"), 0);
  ASSERT_GT(EndPage(ps), 0);
  std::string page;
  ASSERT_TRUE(vrplat::gdi::GetPrintedPostScript(ps, 0, page));
  vrplat::gdi::PrinterGeometry g;
  int pdx = 0, pdy = 0;
  ASSERT_TRUE(vrplat::gdi::PrintedGeometry(ps, g, pdx, pdy));
  EXPECT_GT(EndDoc(ps), 0);
  DeleteDC(ps);
  // The kept page is no document by itself; the head needs the printer's geometry, the tail the
  // number of pages.
  std::string document = vrplat::gdi::PostScriptDocumentHead("Rendered (doc)", g) + page + vrplat::gdi::PostScriptDocumentTail(1);
  // Parentheses delimit PostScript strings, so those within the title are dropped.
  EXPECT_NE(document.find("%%Title: (Rendered doc)"), std::string::npos);
  EXPECT_NE(document.find("%%Pages: 1\n%%EOF"), std::string::npos);

  // A writable array, since mkdtemp puts the folder's real name over the X's.
  char folder[] = "/tmp/vrpsXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string psFile = std::string(folder) + "/page.ps", ppm = std::string(folder) + "/page.ppm";
  // The temporary stream closes at the end of the statement, so the file is complete before
  // ghostscript opens it.
  std::ofstream(psFile, std::ios::binary) << document;
  ASSERT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r30 -sOutputFile='" + ppm + "' '" + psFile +
                         "'")
                            .c_str()),
            0);
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic;
  // The interpreter's comment line after the magic number.
  while (in >> std::ws && in.peek() == '#') in.ignore(1 << 10, '\n');
  in >> width >> height >> maxval;
  // Exactly one whitespace byte separates the header from the binary pixels. Skipping more could
  // swallow pixel bytes, skipping none would shift every colour.
  in.get();
  // Letter paper at 30 dpi: 8.5 * 30 = 255 and 11 * 30 = 330.
  ASSERT_EQ(width, 255);
  ASSERT_EQ(height, 330);
  std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
  // At 30 dpi a device pixel is a tenth of a pixel; the printable area starts at 7.5.
  auto at = [&](double deviceX, double deviceY) {
    // The margin of 75 is added before scaling down. The red box's centre (750, 450) becomes 82.5
    // and 52.5, so pixel (82, 52).
    int x = int((deviceX + 75) / 10), y = int((deviceY + 75) / 10);
    const unsigned char* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  EXPECT_EQ(at(750, 450), 0xFF0000u) << "GDI's red box, as a picture";
  EXPECT_EQ(at(1650, 450), 0x0000FFu) << "the blue box";
  EXPECT_EQ(at(1200, 1200), 0x000000u) << "the line";
  EXPECT_EQ(at(1200, 1260), 0xFFFFFFu) << "beside the line";
  EXPECT_EQ(at(1200, 450), 0xFFFFFFu) << "between the boxes";
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

}  // namespace postscript_test
