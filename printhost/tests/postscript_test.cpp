// Jobs on a PostScript printer: the raw device data a job carries goes into the page through
// PASSTHROUGH, and the document is written as PostScript, which ghostscript renders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "printhost/pstranslator.h"
#include "printhost/server.h"
#include "qcwriter.h"
#include "spooljobs.h"
#include "testsupport/child.h"
#include "win32/winspool.h"

namespace postscript_test {

using namespace printhost;
using qcwriter::Bytes;
using qcwriter::Writer;

// The job saved and run by the queue-code processor into `output`, the test printers removed:
// the output's bytes.
std::string Printed(Writer& w, const std::string& folder, const std::string& job, const std::string& output) {
  EXPECT_TRUE(w.Save(job));
  CQueueCodeProcessor processor(folder);
  processor.outputName = output;
  JobRecord r = spooljobs::JobOf(job);
  processor.Run(r);
  vrplat::spool::RemoveTestPrinters();
  EXPECT_TRUE(processor.errors.empty()) << processor.errors.front();
  std::ifstream in(output, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pixels of a PostScript file's page rendered at `dpi`, 0x00RRGGBB.
std::vector<uint32_t> Rendered(const std::string& ps, int dpi, int* width, int* height) {
  std::vector<uint32_t> pixels;
  const std::string ppm = ps + ".ppm";
  if (std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + std::to_string(dpi) + " -sOutputFile='" + ppm +
                   "' '" + ps + "' > /dev/null 2>&1")
                      .c_str()) != 0)
    return pixels;
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic;
  while (in >> std::ws && in.peek() == '#') in.ignore(1 << 10, '\n');
  in >> *width >> *height >> maxval;
  in.get();
  pixels.resize(size_t(*width) * size_t(*height));
  for (uint32_t& p : pixels) {
    unsigned char rgb[3] = {};
    in.read(reinterpret_cast<char*>(rgb), 3);
    p = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  }
  return pixels;
}

// A job printed on a PostScript printer to a file: what the job draws is in the page and its raw data record's PostScript is sent into the page as it stands, in
// the printer's coordinates (device pixels of the printable area, y downwards).
TEST(PostScriptPrinting, RawDataReachesThePageAndTheDocumentIsPostScript) {
  if (std::system("command -v gs > /dev/null 2>&1") != 0) GTEST_SKIP() << "ghostscript is not installed";
  char name[] = "/tmp/phpsXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string folder = name, job = folder + "/JOB.QC", ps = folder + "/job.ps";
  spooljobs::OwnPrinters();
  spooljobs::AddPrinter("Laser PS", "VRPS", 300, true, true);
  Writer w;
  w.Setup("Raw", "Laser PS");
  // A blue inch from (300, 300) device pixels, and raw PostScript: a green box beside it.
  w.Object(300, 300,
           {{14, qcwriter::Colour(1, 0, 0, 255)},
            {36, qcwriter::Rect(0, 0, 1199, 1199)},
            {61, Bytes().u8(1).text("0 255 0 c np 900 300 m 1200 300 li 1200 600 li 900 600 li cp fill\n", false)}});
  w.Record(71).Record(69);
  const std::string text = Printed(w, folder, job, ps);
  EXPECT_EQ(text.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  EXPECT_NE(text.find("%%Title: (Raw)"), std::string::npos);
  EXPECT_NE(text.find("0 255 0 c np 900 300 m"), std::string::npos);
  EXPECT_NE(text.find("%%Pages: 1\n%%EOF"), std::string::npos);
  int width = 0, height = 0;
  std::vector<uint32_t> page = Rendered(ps, 30, &width, &height);
  ASSERT_EQ(width, 255);
  ASSERT_EQ(height, 330);
  // At 30 dpi a device pixel is a tenth of a pixel; the printable area starts 64 tenths of a
  // millimetre in (7.6 device pixels).
  auto at = [&](int deviceX, int deviceY) {
    return page[size_t((deviceY + 76) / 10) * size_t(width) + size_t((deviceX + 76) / 10)];
  };
  EXPECT_EQ(at(450, 450), 0x0000FFu) << "the job's blue inch";
  EXPECT_EQ(at(1050, 450), 0x00FF00u) << "the raw data's green box";
  EXPECT_EQ(at(1400, 450), 0xFFFFFFu);
  std::system(("rm -rf '" + folder + "'").c_str());
}

// Styled drawing on the PostScript printer, rendered by ghostscript at the printer's 300 dpi
// (objects in the page's pixels): dashes, a gradient and an exclusive-or mix as drawn.
TEST(PostScriptPrinting, StyledDrawingReachesThePage) {
  if (std::system("command -v gs > /dev/null 2>&1") != 0) GTEST_SKIP() << "ghostscript is not installed";
  char name[] = "/tmp/phpsXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string folder = name, job = folder + "/JOB.QC", ps = folder + "/job.ps";
  spooljobs::OwnPrinters();
  spooljobs::AddPrinter("Laser PS", "VRPS", 300, true, true);
  Writer w;
  w.Setup("Styled", "Laser PS");
  const Bytes black = qcwriter::Colour(0, 0, 0, 0), blue = qcwriter::Colour(1, 0, 0, 255);
  // Dashes of 100 pixels on and off, 10 pixels wide.
  w.Object(300, 300, {{14, black}, {32, Bytes().u8(0).u16(40).u16(40)},
                      {28, Bytes().u8(0).u16(2).u8(0).u8(0).u16(400).u16(400)},
                      {23, qcwriter::Point(0, 100)}, {21, qcwriter::Point(1600, 100)}});
  Bytes gradient = Bytes().u8(0).u8(1).f32(0).u16(0).u16(0).u8(0).u16(2);
  gradient.u16(255).u16(0).u16(0).u16(0).u16(0).u16(0).u16(255).u16(0).u16(100);
  w.Object(300, 600, {{12, gradient}, {36, qcwriter::Rect(0, 0, 1199, 599)}});
  w.Object(800, 900, {{14, blue}, {22, Bytes().u8(0).u8(R2_XORPEN)}, {36, qcwriter::Rect(0, 0, 399, 399)},
                      {36, qcwriter::Rect(400, 0, 799, 399)}, {36, qcwriter::Rect(400, 0, 799, 399)}});
  w.Record(71).Record(69);
  Printed(w, folder, job, ps);
  int width = 0, height = 0;
  std::vector<uint32_t> page = Rendered(ps, 300, &width, &height);
  ASSERT_FALSE(page.empty());
  auto near = [&](int x, int y, uint32_t rgb, int tolerance = 90) {
    uint32_t p = page[size_t(y) * size_t(width) + size_t(x)];
    int d = 0;
    for (int shift : {0, 8, 16}) d += std::abs(int((p >> shift) & 255) - int((rgb >> shift) & 255));
    return d <= tolerance;
  };
  EXPECT_TRUE(near(350, 325, 0)) << "a dash";
  EXPECT_TRUE(near(450, 325, 0xFFFFFF)) << "a gap";
  EXPECT_TRUE(near(550, 325, 0)) << "the next dash";
  EXPECT_TRUE(near(305, 675, 0xFF0000, 120)) << "the gradient's start";
  EXPECT_TRUE(near(595, 675, 0x0000FF, 120)) << "its end";
  EXPECT_TRUE(near(850, 950, 0xFFFF00)) << "exclusive-or over white";
  EXPECT_TRUE(near(950, 950, 0xFFFFFF)) << "twice: the paper again";
  std::system(("rm -rf '" + folder + "'").c_str());
}

// A job whose settings ask for PostScript, on a 300 dpi PostScript printer, against the same
// job published as PDF (laid out for the display's 96 dpi: its object an inch in either way):
// both rendered at 100 dpi and averaged over cells of 8 by 8 pixels, at most 1 % of the cells
// inked on either page differ by more than 96 levels in their three channels together. (Pixel
// by pixel they differ at glyph edges, the two being laid out at different resolutions.)
TEST(PostScriptPrinting, APostScriptJobsPageIsThePdfPageOfTheSameJob) {
  if (std::system("command -v gs > /dev/null 2>&1") != 0 || std::system("command -v pdftoppm > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ghostscript or poppler-utils is not installed";
  char name[] = "/tmp/phpsXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string folder = name, job = folder + "/JOB.QC", ps = folder + "/job.ps", pdf = folder + "/job.pdf";
  spooljobs::OwnPrinters();
  spooljobs::AddPrinter("Laser PS", "VRPS", 300, true, true);
  auto run = [&](bool asPdf) {
    Writer w;
    if (asPdf) {
      qcwriter::PdfSettings(w, pdf, "Same");
    } else {
      Bytes block;
      block.zeros(264).u32(1).to(2579);
      w.Record(0xAE, block);
    }
    w.Setup("Same", "Laser PS");
    ASSERT_TRUE(qcwriter::SamplePage(w, 1, asPdf ? 96 : 300).Save(job));
    CQueueCodeProcessor processor(folder);
    processor.outputName = ps;
    JobRecord r = spooljobs::JobOf(job);
    processor.Run(r);
    EXPECT_TRUE(processor.errors.empty()) << processor.errors.front();
  };
  run(false);
  run(true);
  vrplat::spool::RemoveTestPrinters();
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  std::vector<uint32_t> printed = Rendered(ps, 100, &w1, &h1);
  ASSERT_EQ(std::system(("pdftoppm -r 100 -singlefile '" + pdf + "' '" + pdf + "' > /dev/null 2>&1").c_str()), 0);
  std::vector<uint32_t> published;
  {
    std::ifstream in(pdf + ".ppm", std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> w2 >> h2 >> maxval;
    in.get();
    published.resize(size_t(w2) * size_t(h2));
    for (uint32_t& p : published) {
      unsigned char rgb[3] = {};
      in.read(reinterpret_cast<char*>(rgb), 3);
      p = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
  }
  ASSERT_EQ(w1, w2);
  ASSERT_EQ(h1, h2);
  ASSERT_FALSE(printed.empty());
  constexpr int kCell = 8;
  size_t inked = 0, differing = 0;
  for (int cy = 0; cy + kCell <= h1; cy += kCell)
    for (int cx = 0; cx + kCell <= w1; cx += kCell) {
      int sum[2][3] = {};
      bool ink = false;
      for (int y = cy; y < cy + kCell; ++y)
        for (int x = cx; x < cx + kCell; ++x) {
          size_t i = size_t(y) * size_t(w1) + size_t(x);
          ink = ink || printed[i] != 0xFFFFFF || published[i] != 0xFFFFFF;
          for (int k = 0; k < 3; ++k) {
            sum[0][k] += int((printed[i] >> (8 * k)) & 255);
            sum[1][k] += int((published[i] >> (8 * k)) & 255);
          }
        }
      if (!ink) continue;
      ++inked;
      int d = 0;
      for (int k = 0; k < 3; ++k) d += std::abs(sum[0][k] - sum[1][k]);
      differing += d > 96 * kCell * kCell;
    }
  EXPECT_GT(inked, 100u);
  EXPECT_LE(differing * 100, inked) << differing << " of " << inked << " cells";
  std::system(("rm -rf '" + folder + "'").c_str());
}

// A PostScript job that follows a printer job and a PDF job in the same processor starts from
// nothing they left: its document is the one the job gives on its own.
TEST(PostScriptPrinting, APostScriptJobAfterOtherJobsIsAsOnItsOwn) {
  char name[] = "/tmp/phpsXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string folder = name;
  spooljobs::OwnPrinters();
  spooljobs::AddPrinter("Laser PS", "VRPS", 300, true, true);
  spooljobs::AddPrinter("PDF File", "VRPDF", 600, false);
  // kind 0 printed on the PDF File printer, 1 asking for PostScript, 2 asking for PDF.
  auto run = [&](CQueueCodeProcessor& processor, int kind, const std::string& output) {
    Writer w;
    if (kind == 2) qcwriter::PdfSettings(w, output, "Other");
    if (kind == 1) w.Record(0xAE, Bytes().zeros(264).u32(1).to(2579));
    w.Setup(kind == 1 ? "Same" : "Other", kind == 0 ? "PDF File" : "Laser PS");
    const std::string job = folder + "/JOB.QC";
    ASSERT_TRUE(qcwriter::SamplePage(w, 1, 300).Save(job));
    processor.outputName = output;
    JobRecord r = spooljobs::JobOf(job);
    processor.Run(r);
    EXPECT_TRUE(processor.errors.empty()) << kind << " " << processor.errors.front();
  };
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  CQueueCodeProcessor alone(folder), after(folder);
  run(alone, 1, folder + "/alone.ps");
  run(after, 0, folder + "/printed.pdf");
  run(after, 2, folder + "/published.pdf");
  run(after, 1, folder + "/after.ps");
  vrplat::spool::RemoveTestPrinters();
  std::string first = bytes(folder + "/alone.ps"), second = bytes(folder + "/after.ps");
  EXPECT_GT(first.size(), 1000u);
  EXPECT_TRUE(first == second) << "the documents differ";
  std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace postscript_test

namespace postscript_test {

// A PostScript job's page is PostScript drawing, not a picture: its texts are shown in Type 1
// fonts built from their faces' outlines and sent once for the job (in the printer's global
// memory, so that a page's end keeps them), its fills and rules are paths, and only the job's
// own bitmap and metafile picture are images. The text comes back out of the interpreter.
TEST(PostScriptPrinting, PagesAreDrawnInDownloadedFontsAndPaths) {
  char name[] = "/tmp/phpsXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string folder = name, job = folder + "/JOB.QC", ps = folder + "/job.ps";
  spooljobs::OwnPrinters();
  spooljobs::AddPrinter("Laser PS", "VRPS", 300, true, true);
  Writer w;
  w.Record(0xAE, Bytes().zeros(264).u32(1).to(2579));
  w.Setup("Drawn", "Laser PS");
  Writer sample = qcwriter::SamplePage(w, 2, 300);
  const std::string text = Printed(sample, folder, job, ps);
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // Three faces, each defined once for the two pages.
  EXPECT_EQ(count("/FontType 1 def"), 3u);
  EXPECT_EQ(count("/FontName /DejaVuSans def"), 1u);
  EXPECT_EQ(count("/DejaVuSans findfont"), 2u);
  EXPECT_EQ(count("currentglobal true setglobal"), 3u);
  EXPECT_EQ(count(" xyshow\n"), 6u);
  EXPECT_GE(count(" li\n"), 8u) << "the rule and the blue box as paths";
  EXPECT_EQ(count("%%Page: "), 2u);
  if (std::system("command -v gs > /dev/null 2>&1") == 0) {
    const std::string out = folder + "/job.txt";
    ASSERT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile='" + out + "' '" + ps +
                           "' > /dev/null 2>&1")
                              .c_str()),
              0);
    std::ifstream words(out);
    std::string all((std::istreambuf_iterator<char>(words)), std::istreambuf_iterator<char>());
    for (const char* word : {"Alpha", "Bravo", "Charlie"}) EXPECT_NE(all.find(word), std::string::npos) << word << "\n" << all;
  }
  std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace postscript_test

namespace postscript_test {

// A recorded page written as PostScript, in device pixels (two a picture pixel): two fills of
// one colour after each other are one path, a round-ended line writes its colour, cap, join and
// width, a polygon its clip cuts is drawn inside a saved clip in the colour already set, and a
// text without a face to send is left out and counted.
TEST(PostScriptPages, ARecordedPageIsWrittenAsPaths) {
  CPrintHostSettings settings;
  CPostScriptPublisher publisher(&settings, nullptr);
  std::string written;
  publisher.channel = [&](const char* bytes, size_t n) {
    written.append(bytes, n);
    return int(n);
  };
  PostScriptGraphics graphics;
  publisher.SetGraphics(&graphics);
  publisher.NewPage();
  using vrplat::gdi::PrintedDrawing;
  std::vector<PrintedDrawing> drawings(4);
  drawings[0].colour = drawings[1].colour = 0x0000FF;
  drawings[0].rects = {RECT{0, 0, 10, 5}};
  drawings[1].rects = {RECT{0, 5, 10, 6}};
  drawings[2].colour = 0xFF0000;
  drawings[2].line = {POINT{10, 20}, POINT{30, 20}};
  drawings[2].penWidth = 2;
  drawings[2].rects = {RECT{0, 0, 100, 100}};
  drawings[3].colour = 0xFF0000;
  drawings[3].polygon = {POINT{0, 0}, POINT{50, 0}, POINT{0, 50}};
  drawings[3].counts = {3};
  drawings[3].fillMode = ALTERNATE;
  drawings[3].rects = {RECT{0, 0, 20, 20}};
  std::vector<vrplat::gdi::PrintedText> texts(1);
  texts[0].glyphs = {{36, u'A', 5, 5, 'A'}};
  int asked = 0;
  auto prepare = [&](const PsFont&, const std::string& codes, std::string*) {
    EXPECT_EQ(codes, "A");
    ++asked;
    return 0;
  };
  vrplat::gdi::PrintedPage page;
  EXPECT_EQ(WriteRecordedPostScript(publisher, graphics, prepare, page, drawings, texts, 2, 300), 1);
  EXPECT_EQ(asked, 0) << "a text without a face is no font's";
  EXPECT_EQ(written,
            "np\n0 0 m\n20 0 li\n20 10 li\n0 10 li\ncp\n0 10 m\n20 10 li\n20 12 li\n0 12 li\ncp\n"
            "0.000000 0.000000 1.000000 setrgbcolor\nfill\n"
            "np\n21 41 m\n61 41 li\n1.000000 0.000000 0.000000 setrgbcolor\n[] 0 sd\n1 lc\n1 setlinejoin\n4 w\ns bzcl\n"
            "gs\nnp\n0 0 m\n40 0 li\n40 40 li\n0 40 li\ncp\nclip np\nnp\n0 0 m\n100 0 li\n0 100 li\ncp\n"
            "f\ngr\n");
}

}  // namespace postscript_test

namespace postscript_test {

// Ninety rows of words on three pages of a PostScript job, through the interpreter into a PDF:
// every row's text comes back whole, its words in order with the spaces between them and its
// letters beyond ASCII as they were (the fonts' glyphs carry names that say their characters,
// and the spaces are shown as glyphs).
TEST(PostScriptPrinting, TheTextOfThePagesIsFoundWholeAfterTheInterpreter) {
  if (std::system("command -v ps2pdf > /dev/null 2>&1 && command -v pdftotext > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ps2pdf or pdftotext is not installed";
  char name[] = "/tmp/phpsXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string folder = name, job = folder + "/JOB.QC", ps = folder + "/job.ps", pdf = folder + "/job.pdf";
  spooljobs::OwnPrinters();
  spooljobs::AddPrinter("Laser PS", "VRPS", 300, true, true);
  Writer w;
  w.Record(0xAE, Bytes().zeros(264).u32(1).to(2579));
  w.Setup("Rows", "Laser PS");
  constexpr int kSize = 120;  // spool units, as the runs' places and steps
  w.Record(144, qcwriter::FontDefinition(1, kSize, "DejaVu Sans"));
  // Each character's step is the face's own advance at the size.
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT face = CreateFontA(-kSize, 0, 0, 0, 400, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
  HGDIOBJ old = SelectObject(dc, face);
  // A run of a row's characters as the job carries them, in their Unicode.
  auto run = [&](int y, const std::string& text) {
    Bytes b;
    b.u8(0).u16(0).u16(uint32_t(y)).u32(1).u32(0).u32(0).u32(1);
    for (char c : text) b.u16(uint8_t(c));
    for (char c : text) {
      INT advance = 0;
      GetCharWidth32A(dc, uint8_t(c), uint8_t(c), &advance);
      b.u16(uint32_t(advance));
    }
    return b;
  };
  // The row as pdftotext gives it (UTF-8).
  auto utf8 = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      const unsigned u = uint8_t(c);
      if (u < 0x80) out += char(u);
      else out += char(0xC0 | u >> 6), out += char(0x80 | (u & 0x3F));
    }
    return out;
  };
  std::vector<std::string> rows;
  for (int page = 0; page < 3; ++page) {
    std::vector<std::pair<uint8_t, Bytes>> body{{14, qcwriter::Colour(0, 0, 0, 0)},
                                                {56, qcwriter::SelectFont(1, kSize, kSize)}};
    for (int row = 0; row < 30; ++row) {
      rows.push_back("Row " + std::to_string(page * 30 + row + 1) + " ships " + std::to_string(7 * row + page) +
                     " boxes to M\xfcller & S\xf6hne, 5 m\xb2 at " + std::to_string(row + 10));
      body.push_back({57, run(150 * row, rows.back())});
    }
    w.Object(300, 300, body, 6000, 4600);
    w.Record(71);
  }
  SelectObject(dc, old);
  DeleteObject(face);
  DeleteDC(dc);
  w.Record(69);
  const std::string written = Printed(w, folder, job, ps);
  // The spaces are shown: "Row " starts each row's codes.
  EXPECT_NE(written.find(" m <526F7720"), std::string::npos);
  ASSERT_EQ(std::system(("ps2pdf '" + ps + "' '" + pdf + "' > /dev/null 2>&1").c_str()), 0);
  const std::string text = testsupport::RunShell("pdftotext -layout '" + pdf + "' - 2>/dev/null").output;
  int found = 0;
  for (const std::string& row : rows) found += text.find(utf8(row) + "\n") != std::string::npos ? 1 : 0;
  EXPECT_EQ(found, 90) << text;
  std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace postscript_test
