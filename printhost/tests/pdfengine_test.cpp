// The program's PDF engine over cairo: a page published through the PDF publisher and the
// engine, read back with poppler's tools.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "printhost/pdfpublisher.h"
#include "testsupport/child.h"
#include "vrplat/hostpath.h"
#include "win32/file.h"

using namespace printhost;

namespace {

bool PopplerTool(const char* tool) { return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0; }

std::string CommandOutput(const std::string& command) { return testsupport::RunShell(command).output; }

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const char kSansFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The run of `text` in the face at `size` page units from (x, y), its glyphs at their advances.
PdfTextRun GlyphRun(const std::string& text, int32_t x, int32_t y, int32_t size) {
  PdfTextRun run;
  run.facePath = kSansFace;
  run.sizeX = run.sizeY = size;
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0) return run;
  if (FT_New_Face(library, kSansFace, 0, &face) == 0) {
    FT_Set_Pixel_Sizes(face, FT_UInt(size), FT_UInt(size));
    for (char c : text) {
      FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
      run.glyphs.push_back({index, char32_t(c), x, y});
      if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) == 0) x += int32_t(face->glyph->advance.x >> 6);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return run;
}

}  // namespace

TEST(CairoPdfEngine, WithoutItsFileItDrawsNothing) {
  std::unique_ptr<PdfEngine> engine = MakeCairoPdfEngine();
  ASSERT_TRUE(engine) << "the engine module is beside the library";
  EXPECT_LT(engine->BeginPage(), 0) << "no file to write to";
  EXPECT_LT(engine->MoveTo(1, 1), 0) << "no page open";
  EXPECT_LT(engine->Finish(), 0);
  EXPECT_LT(engine->SetPageSize(0, 100), 0);
}

TEST(CairoPdfEngine, PublishedPageHasItsPathsTextPictureLinksAndDestination) {
  if (!PopplerTool("pdftoppm") || !PopplerTool("pdftotext") || !PopplerTool("pdfinfo"))
    GTEST_SKIP() << "poppler-utils is not installed";
  if (!std::ifstream(kSansFace)) GTEST_SKIP() << "the DejaVu fonts are not installed";
  char folder[] = "/tmp/phpdfXXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  const std::string pdf = std::string(folder) + "/out.pdf";

  CPDFSettings settings;
  settings.narrow[0] = pdf;
  settings.wide[0] = u"Quarterly report";
  settings.wide[1] = u"Accounts";
  RegisterPdfEngine(kPdfEngineClass, MakeCairoPdfEngine);
  CPDFPublisher publisher(nullptr, &settings);
  publisher.creator = "Vandrel print server";
  ASSERT_EQ(publisher.Open(), 1);
  PdfEngine* engine = publisher.Engine();
  // A page two inches square; page space runs up from its lower left corner.
  ASSERT_EQ(engine->SetPageSize(2400, 2400), 0);
  ASSERT_EQ(engine->BeginPage(), 0);
  // Through the publisher: a black square in the lower left.
  EXPECT_EQ(publisher.RectanglePath(200, 200, 1000, 1000), 0);
  EXPECT_EQ(publisher.PaintPath(0x2000), 0);
  // A red dashed rule across the top, 100 on and 100 off.
  engine->SetStrokeColor(0x0000FF);
  engine->SetLineWidth(40);
  const float dash[] = {100, 100};
  engine->SetDash(dash, 2, 0);
  engine->MoveTo(200, 2000);
  engine->LineTo(2200, 2000);
  EXPECT_EQ(engine->Stroke(), 0);
  // A green picture of 2 x 2 pixels over a box in the lower right.
  const uint32_t green[] = {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00};
  const double box[] = {1400, 200, 2200, 1000};
  EXPECT_EQ(engine->DrawImage(green, 2, 2, box), 0);
  EXPECT_EQ(engine->DrawTexts({GlyphRun("Hello", 300, 1300, 200)}), 0);
  PdfLinkArea inside{200, 200, 1000, 1000, "_PAGE0#totals", ""};
  PdfLinkArea outside{1400, 200, 2200, 1000, "", "https://example.com/report"};
  EXPECT_EQ(engine->AddLink(inside), 0);
  EXPECT_EQ(engine->AddLink(outside), 0);
  EXPECT_EQ(engine->AddDestination("_PAGE0#totals", 0, 2400), 0);
  EXPECT_EQ(engine->EndPage(), 0);
  EXPECT_EQ(publisher.Close(), 1);

  // At 60 dpi a page unit is 1/20 pixel; rows count down from the top.
  ASSERT_EQ(std::system(("pdftoppm -r 60 -singlefile '" + pdf + "' '" + folder + "/page'").c_str()), 0);
  std::ifstream in(std::string(folder) + "/page.ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();
  ASSERT_EQ(width, 120);
  ASSERT_EQ(height, 120);
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
  auto at = [&](int x, int y) {
    const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  EXPECT_EQ(at(30, 90), 0x000000u) << "the square";
  EXPECT_EQ(at(90, 90), 0x00FF00u) << "the picture";
  EXPECT_EQ(at(12, 20), 0xFF0000u) << "a dash";
  EXPECT_EQ(at(17, 20), 0xFFFFFFu) << "a gap";
  EXPECT_EQ(at(60, 40), 0xFFFFFFu);

  EXPECT_NE(CommandOutput("pdftotext '" + pdf + "' -").find("Hello"), std::string::npos);
  std::string info = CommandOutput("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("Quarterly report"), std::string::npos) << info;
  EXPECT_NE(info.find("Accounts"), std::string::npos) << info;
  EXPECT_NE(info.find("Vandrel print server"), std::string::npos) << info;
  EXPECT_NE(CommandOutput("pdfinfo -dests '" + pdf + "'").find("_PAGE0#totals"), std::string::npos);
  std::string file = FileBytes(pdf);
  EXPECT_NE(file.find("https://example.com/report"), std::string::npos) << "the outside link";
  // Areas in points up from the page's lower left corner; the inside link leads to the name.
  EXPECT_NE(file.find("/Rect [ 12 12 60 60 ]"), std::string::npos);
  EXPECT_NE(file.find("/Rect [ 84 12 132 60 ]"), std::string::npos);
  EXPECT_NE(file.find("/Dest (_PAGE0#totals)"), std::string::npos);
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

TEST(CairoPdfEngine, TextLinksLeadToTheirDestinationsAndAddresses) {
  if (!PopplerTool("pdfinfo")) GTEST_SKIP() << "poppler-utils is not installed";
  char folder[] = "/tmp/phpdfXXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  const std::string pdf = std::string(folder) + "/links.pdf";
  std::unique_ptr<PdfEngine> engine = MakeCairoPdfEngine();
  ASSERT_TRUE(engine);
  ASSERT_EQ(engine->ApplySettings("A=" + pdf + "\n"), 0);
  ASSERT_EQ(engine->SetPageSize(4800, 4800), 0);
  ASSERT_EQ(engine->BeginPage(), 0);
  // A page of links alone: they are kept although nothing is drawn.
  PdfLinkWriter links(engine.get(), 4800);
  EXPECT_LT(links.End(100), 0) << "no link open";
  TextLink start, away, destination;
  start.kind = 1, start.name = u"totals";
  away.kind = 1, away.target.assign(kLinkTargetBytes, 0);
  const std::string address = "https://example.com/";
  std::copy(address.begin(), address.end(), away.target.begin() + 640);
  destination.kind = 3, destination.name = u"totals";
  // A link from x 1200 to 2400 on a line at 2400 down, in a font 600 high.
  links.Start(start, 1200, 2400, 600);
  EXPECT_TRUE(links.Open());
  EXPECT_EQ(links.End(2400), 0);
  EXPECT_FALSE(links.Open());
  links.Start(away, 0, 4800, 600);
  EXPECT_EQ(links.End(1200), 0);
  EXPECT_EQ(links.Destination(destination, 0, 1320), 0);
  EXPECT_EQ(engine->EndPage(), 0);
  EXPECT_EQ(engine->Finish(), 0);
  std::string file = FileBytes(pdf);
  EXPECT_NE(file.find("/Rect [ 72 144 144 180 ]"), std::string::npos) << "the area in points up from the bottom";
  EXPECT_NE(file.find("/Dest (_PAGE0#totals)"), std::string::npos);
  EXPECT_NE(file.find("/URI (https://example.com/)"), std::string::npos);
  EXPECT_NE(CommandOutput("pdfinfo -dests '" + pdf + "'").find("_PAGE0#totals"), std::string::npos);
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}
