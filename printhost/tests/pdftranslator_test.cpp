// Jobs published as PDF: a recorded page's drawings and texts as engine calls, against an
// engine that writes its calls down, and whole jobs through the program's cairo engine, read
// back with poppler's tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "printhost/pdftranslator.h"
#include "printhost/server.h"
#include "qcwriter.h"
#include "spooljobs.h"
#include "testsupport/child.h"
#include "win32/gdisurface.h"
#include "win32/winspool.h"

namespace pdftranslator_test {

using namespace printhost;
using qcwriter::Bytes;
using qcwriter::Writer;
using Calls = std::vector<std::string>;

struct Folder {
  Folder() {
    char name[] = "/tmp/phpdftXXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~Folder() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string path;
};

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string Output(const std::string& command) { return testsupport::RunShell(command).output; }

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool HasPoppler() {
  return std::system("command -v pdftoppm > /dev/null 2>&1") == 0 &&
         std::system("command -v pdftotext > /dev/null 2>&1") == 0 &&
         std::system("command -v pdfinfo > /dev/null 2>&1") == 0;
}

// An engine that writes each call down.
struct Recorder : PdfEngine {
  Calls* calls;
  explicit Recorder(Calls* out) : calls(out) {}
  int Put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[300];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    calls->push_back(text);
    return 0;
  }
  int Start() override { return Put("Start"); }
  int Finish() override { return Put("Finish"); }
  int SetCreator(const std::string& n) override { return Put("SetCreator %s", n.c_str()); }
  int ApplySettings(const std::string&) override { return Put("ApplySettings"); }
  int MoveTo(double x, double y) override { return Put("m %g %g", x, y); }
  int LineTo(double x, double y) override { return Put("l %g %g", x, y); }
  int CurveTo(double, double, double, double, double, double) override { return Put("c"); }
  int SetFillColor(uint32_t c) override { return Put("fill %06X", c); }
  int SetStrokeColor(uint32_t c) override { return Put("stroke %06X", c); }
  int SetDash(const float*, int n, float) override { return Put("dash %d", n); }
  int SetLineCap(int c) override { return Put("cap %d", c); }
  int SetLineJoin(int j) override { return Put("join %d", j); }
  int SetLineWidth(int w) override { return Put("width %d", w); }
  int NewPath() override { return Put("newpath"); }
  int ClosePath() override { return Put("closepath"); }
  int Stroke() override { return Put("S"); }
  int Fill(int rule) override { return Put("f %d", rule); }
  int Concat(const PdfEngineMatrix&) override { return Put("cm"); }
  int FillGradient(const PdfGradient&) override { return Put("gradient"); }
  int SaveState() override { return Put("q"); }
  int RestoreState() override { return Put("Q"); }
  int SetPageSize(double w, double h) override { return Put("page %g %g", w, h); }
  int BeginPage() override { return Put("BeginPage"); }
  int EndPage() override { return Put("EndPage"); }
  int DrawTexts(const std::vector<PdfTextRun>& runs) override {
    std::string t = "texts";
    for (const PdfTextRun& r : runs) {
      t += " [" + std::to_string(r.sizeX) + "x" + std::to_string(r.sizeY) + " " + std::to_string(r.colour);
      for (const PdfGlyph& g : r.glyphs) t += " " + std::to_string(g.index) + "@" + std::to_string(g.x) + "," + std::to_string(g.y);
      t += "]";
    }
    return Put("%s", t.c_str());
  }
  int DrawImage(const uint32_t* pixels, int w, int h, const double box[4]) override {
    std::string t;
    for (int i = 0; i < w * h; ++i) t += " " + std::to_string(pixels[i]);
    return Put("image %dx%d [%g %g %g %g]%s", w, h, box[0], box[1], box[2], box[3], t.c_str());
  }
  int AddLink(const PdfLinkArea& l) override {
    return Put("link [%g %g %g %g] %s%s", l.left, l.bottom, l.right, l.top, l.destination.c_str(), l.uri.c_str());
  }
  int AddDestination(const std::string& name, double x, double y) override {
    return Put("dest %s %g %g", name.c_str(), x, y);
  }
};

// A recorded page on the engine: fills of rectangles, lines through their pixels' centres,
// polygons by their fill mode, pictures cut to the part that shows and texts where they lie
// among the drawings; picture pixels 8 page units each, y turned upwards from the page's
// height, colours the engine's way round.
TEST(PdfTranslator, RecordedPageReachesTheEngineInItsOrder) {
  using vrplat::gdi::PrintedDrawing;
  std::vector<PrintedDrawing> drawings(4);
  drawings[0].colour = 0x112233;
  drawings[0].rects = {RECT{10, 20, 30, 40}};
  drawings[1].colour = 0xFF0000;
  drawings[1].line = {POINT{0, 0}, POINT{10, 0}};
  drawings[1].penWidth = 2;
  drawings[1].rects = {RECT{0, 0, 100, 100}};
  drawings[2].colour = 0x0000FF;
  drawings[2].polygon = {POINT{0, 0}, POINT{10, 0}, POINT{0, 10}};
  drawings[2].counts = {3};
  drawings[2].fillMode = ALTERNATE;
  drawings[2].rects = {RECT{0, 0, 100, 100}};
  // Four by two pixels over a box of eight by four: only its middle two columns show.
  drawings[3].picture = true;
  drawings[3].box = RECT{0, 0, 8, 4};
  drawings[3].width = 4, drawings[3].height = 2;
  drawings[3].pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  drawings[3].rects = {RECT{2, 0, 6, 4}};
  std::vector<vrplat::gdi::PrintedText> texts(2);
  texts[0].ppemX = texts[0].ppemY = 20;
  texts[0].colour = 0x0000FF;
  texts[0].glyphs = {{36, U'A', 100, 50}};
  texts[0].after = 2;  // beneath the polygon
  texts[1].ppemX = 10, texts[1].ppemY = 12;
  texts[1].glyphs = {{37, U'B', 1, 2}};
  Calls calls;
  Recorder engine(&calls);
  vrplat::gdi::PrintedPage page;
  EXPECT_EQ(PublishRecordedPage(engine, page, drawings, texts, 8, 13200), 0);
  EXPECT_EQ(calls, (Calls{"newpath", "m 80 13040", "l 240 13040", "l 240 12880", "l 80 12880", "closepath",
                          "fill 332211", "f 1",
                          "newpath", "m 4 13196", "l 84 13196", "stroke 0000FF", "dash 0", "cap 1", "join 1",
                          "width 16", "S",
                          "texts [160x160 16711680 36@800,400]",
                          "newpath", "m 0 13200", "l 80 13200", "l 0 13120", "closepath", "fill FF0000", "f 0",
                          "image 2x2 [16 13168 48 13200] 2 3 6 7",
                          "texts [80x96 0 37@8,16]"}));
}

// A queue-code job of the settings that ask for PDF, with its PDF settings block (text A the
// file, B the title) when `pdf` is set.
Writer PdfJob(const std::string& file, bool pdf = true) {
  Writer w;
  if (pdf) qcwriter::PdfSettings(w, file, "Ledger");
  w.Setup("Ledger");
  return w;
}

// Two-byte characters of a link record's name.
Bytes Wide(Bytes b, const std::string& t) {
  for (char c : t) b.u16(uint8_t(c));
  return b;
}
Bytes Header(int right) {
  return Bytes().u8(0).u16(0).zeros(2).u16(uint32_t(right)).zeros(2).u16(150).u16(50);
}
Bytes Text(const std::string& t) { return Bytes().u8(3).text(t, false); }

// A text block at (600, 3000): "See totals" whose "totals" leads to the destination "totals"
// that stands before "Sum" further down, and "web" that leads to an outside address.
void LinkedText(Writer& w) {
  Bytes target = Bytes().zeros(640).text("https://example.com/", false).zeros(960 - 640 - 20);
  Bytes away = Wide(Bytes().u8(0x80).zeros(4).u16(3), "web");
  for (uint8_t b : target.b) away.u8(b);
  w.Record(148, Bytes().u16(600).zeros(2).u16(3000).zeros(2));
  w.Record(146, Bytes().u32(1));
  w.Record(139, Header(6000)).Record(169, Text("See "));
  w.Record(93, Wide(Bytes().u8(0).zeros(4).u16(6), "totals")).Record(169, Text("totals")).Record(94);
  w.Record(169, Text(" and ")).Record(93, away).Record(169, Text("web")).Record(94).Record(142);
  w.Record(148, Bytes().u16(600).zeros(2).u16(4800).zeros(2));
  w.Record(139, Header(6000)).Record(95, Wide(Bytes().zeros(6).u16(6), "totals")).Record(169, Text("Sum")).Record(142);
}

class PdfJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    spooljobs::OwnPrinters();
    // At the display's resolution, which a job for PDF is laid out for.
    spooljobs::AddPrinter("PDF File", "VRPDF", 96, true);
    vrplat::spool::SetDocumentsFolder(out.path.c_str());
  }
  void TearDown() override {
    vrplat::spool::RemoveTestPrinters();
    RegisterPdfEngine(kPdfEngineClass, MakeCairoPdfEngine);
  }
  void Run(const Writer& w) {
    file = spool.path + "/JOB.QC";
    ASSERT_TRUE(w.Save(file));
    processor = std::make_unique<CQueueCodeProcessor>(spool.path);
    processor->outputName = out.path + "/printed.pdf";
    JobRecord r = spooljobs::JobOf(file);
    processor->Run(r);
  }
  Folder spool, out;
  std::string file;
  std::unique_ptr<CQueueCodeProcessor> processor;
};

// A page of a PDF rendered at `dpi`: its pixels, 0x00RRGGBB.
std::vector<uint32_t> Rendered(const std::string& pdf, int dpi, int* width, int* height) {
  std::string ppm = pdf + ".page";
  std::vector<uint32_t> pixels;
  if (std::system(("pdftoppm -r " + std::to_string(dpi) + " -singlefile '" + pdf + "' '" + ppm + "'").c_str()) != 0)
    return pixels;
  std::ifstream in(ppm + ".ppm", std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> *width >> *height >> maxval;
  in.get();
  pixels.resize(size_t(*width) * size_t(*height));
  for (uint32_t& p : pixels) {
    unsigned char rgb[3] = {};
    in.read(reinterpret_cast<char*>(rgb), 3);
    p = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  }
  return pixels;
}

// A job of text in three faces, rules, a box, a bitmap, a metafile and two links, published as
// PDF: the file is where its settings say, with their title, its texts and the links leading
// where the job says; and its page, rendered, is the page the same job prints on the PDF File
// printer, within the stated tolerance.
TEST_F(PdfJobs, AJobAskingForPdfIsPublishedWhereItsSettingsSay) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  const std::string pdf = out.path + "/ledger.pdf";
  auto job = [&](bool asPdf) {
    Writer w = PdfJob(pdf, asPdf);
    Writer page = qcwriter::SamplePage(w, 1, 150);
    page.data.resize(page.data.size() - 6 - 6);  // without its page and job ends
    LinkedText(page);
    page.Record(71);
    return page.Record(69);
  };
  Run(job(true));
  ASSERT_TRUE(processor->errors.empty()) << processor->errors.front();
  ASSERT_TRUE(Exists(pdf));
  EXPECT_FALSE(Exists(out.path + "/printed.pdf")) << "the settings' file, not the output file";
  EXPECT_FALSE(Exists(file)) << "the spool file is given back";
  EXPECT_EQ(processor->lastPages, 1);
  std::string info = Output("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("Ledger"), std::string::npos) << info;
  EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << "a letter page: " << info;
  std::string text;
  for (char c : Output("pdftotext '" + pdf + "' -"))
    if (c != ' ' && c != '\n') text += c;
  for (const char* word : {"Alpha", "Bravo", "Charlie", "Seetotalsandweb", "Sum"})
    EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
  EXPECT_NE(Output("pdfinfo -dests '" + pdf + "'").find("_PAGE0#totals"), std::string::npos);
  std::string bytes = FileBytes(pdf);
  EXPECT_NE(bytes.find("/Dest (_PAGE0#totals)"), std::string::npos);
  EXPECT_NE(bytes.find("/URI (https://example.com/)"), std::string::npos);

  // The same job printed, both rendered at 100 dpi: of the pixels inked on either page, at most
  // 1 % differ by more than 96 levels in their three channels together (glyph edges, which
  // the two files' fonts smooth differently).
  Run(job(false));
  ASSERT_TRUE(processor->errors.empty()) << processor->errors.front();
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  std::vector<uint32_t> published = Rendered(pdf, 100, &w1, &h1), printed = Rendered(out.path + "/printed.pdf", 100, &w2, &h2);
  ASSERT_EQ(w1, w2);
  ASSERT_EQ(h1, h2);
  ASSERT_FALSE(published.empty());
  size_t inked = 0, differing = 0;
  auto level = [](uint32_t p, int shift) { return int((p >> shift) & 255); };
  for (size_t i = 0; i < published.size(); ++i) {
    if (published[i] == 0xFFFFFF && printed[i] == 0xFFFFFF) continue;
    ++inked;
    int d = 0;
    for (int shift : {0, 8, 16}) d += std::abs(level(published[i], shift) - level(printed[i], shift));
    differing += d > 96;
  }
  EXPECT_GT(inked, 2000u);
  EXPECT_LE(differing * 100, inked) << differing << " of " << inked;
}

// Without the engine of the publisher's class the job is told so (32880) and writes nothing; a
// PDF settings block whose text lies past its size is refused (32841) before anything is
// written.
// Drawing records of the kinds the graphics library styles, published as PDF and rendered at
// the job's 96 dpi (12.5 spool units a pixel): dashes, a gradient, an exclusive-or mix and a
// pattern show as they do on a printer.
TEST_F(PdfJobs, StyledDrawingIsPublishedAsDrawn) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  const std::string pdf = out.path + "/styled.pdf";
  Writer w = PdfJob(pdf);
  const Bytes black = qcwriter::Colour(0, 0, 0, 0), blue = qcwriter::Colour(1, 0, 0, 255);
  w.Object(100, 100, {{14, black}, {32, Bytes().u8(0).u16(50).u16(50)},
                      {28, Bytes().u8(0).u16(2).u8(0).u8(0).u16(125).u16(125)},
                      {23, qcwriter::Point(0, 125)}, {21, qcwriter::Point(1250, 125)}}, 400, 400);
  Bytes gradient = Bytes().u8(0).u8(1).f32(0).u16(0).u16(0).u8(0).u16(2);
  gradient.u16(255).u16(0).u16(0).u16(0).u16(0).u16(0).u16(255).u16(0).u16(100);
  w.Object(100, 200, {{12, gradient}, {36, qcwriter::Rect(0, 0, 1249, 624)}}, 400, 400);
  w.Object(300, 100, {{14, blue}, {22, Bytes().u8(0).u8(R2_XORPEN)}, {36, qcwriter::Rect(0, 0, 624, 624)},
                      {36, qcwriter::Rect(625, 0, 1249, 624)}, {36, qcwriter::Rect(625, 0, 1249, 624)}}, 400, 400);
  Bytes stripes = Bytes().u8(0).u32(8).u32(8).u8(0).u8(0);
  for (int i = 0; i < 8; ++i) stripes.u8(0xF0);
  w.Object(300, 200, {{14, blue}, {29, stripes}, {36, qcwriter::Rect(0, 0, 1249, 624)}}, 400, 400);
  w.Record(71);
  Run(w.Record(69));
  ASSERT_TRUE(processor->errors.empty()) << processor->errors.front();
  int width = 0, height = 0;
  std::vector<uint32_t> px = Rendered(pdf, 96, &width, &height);
  ASSERT_FALSE(px.empty());
  auto at = [&](int x, int y) { return px[size_t(y) * width + size_t(x)]; };
  auto near = [&](int x, int y, uint32_t rgb, int tolerance) {
    int d = 0;
    for (int shift : {0, 8, 16}) d += std::abs(int((at(x, y) >> shift) & 255) - int((rgb >> shift) & 255));
    return d <= tolerance;
  };
  EXPECT_TRUE(near(105, 110, 0, 90)) << "a dash";
  EXPECT_TRUE(near(115, 110, 0xFFFFFF, 90)) << "a gap";
  EXPECT_TRUE(near(125, 110, 0, 90)) << "the next dash";
  EXPECT_TRUE(near(102, 225, 0xFF0000, 120)) << "the gradient's start";
  EXPECT_TRUE(near(198, 225, 0x0000FF, 120)) << "its end";
  EXPECT_TRUE(near(325, 125, 0xFFFF00, 90)) << "exclusive-or over white";
  EXPECT_TRUE(near(375, 125, 0xFFFFFF, 90)) << "twice: the paper again";
  // The pattern: four columns of the fill colour, four of white.
  int sum = 0;
  for (int x = 308; x < 388; ++x) sum += int((at(x, 225) >> 16) & 255);
  EXPECT_NEAR(sum / 80, 128, 30) << "half the columns white";
  EXPECT_EQ(at(309, 225) & 0xFF, 0xFFu);
}

// A link that starts in one text block and ends in the next: an area on each line.
TEST_F(PdfJobs, ALinkAcrossTwoBlocksHasAnAreaOnEachLine) {
  const std::string pdf = out.path + "/across.pdf";
  Writer w = PdfJob(pdf);
  w.Record(144, qcwriter::FontDefinition(1, 200, "DejaVu Sans"));
  Bytes target = Bytes().zeros(640).text("https://example.com/", false).zeros(960 - 640 - 20);
  Bytes away = Wide(Bytes().u8(0x80).zeros(4).u16(3), "web");
  for (uint8_t b : target.b) away.u8(b);
  w.Record(148, Bytes().u16(600).zeros(2).u16(3000).zeros(2));
  w.Record(146, Bytes().u32(1));
  w.Record(139, Header(6000)).Record(169, Text("Read ")).Record(93, away).Record(169, Text("more on")).Record(142);
  w.Record(148, Bytes().u16(600).zeros(2).u16(4800).zeros(2));
  w.Record(139, Header(6000)).Record(169, Text("the web")).Record(94).Record(169, Text(" today")).Record(142);
  w.Record(71);
  Run(w.Record(69));
  ASSERT_TRUE(processor->errors.empty()) << processor->errors.front();
  std::string bytes = FileBytes(pdf);
  size_t areas = 0;
  for (size_t at = bytes.find("/URI (https://example.com/)"); at != std::string::npos;
       at = bytes.find("/URI (https://example.com/)", at + 1))
    ++areas;
  EXPECT_EQ(areas, 2u) << "one on each line";
}

TEST_F(PdfJobs, WithoutAnEngineOrWithBadSettingsNothingIsWritten) {
  const std::string pdf = out.path + "/ledger.pdf";
  RegisterPdfEngine(kPdfEngineClass, nullptr);
  Writer w = qcwriter::SamplePage(PdfJob(pdf));
  Run(w);
  ASSERT_EQ(processor->errors.size(), 1u);
  EXPECT_EQ(processor->errors[0], "32880");
  EXPECT_FALSE(Exists(pdf));
  EXPECT_FALSE(Exists(file));
  RegisterPdfEngine(kPdfEngineClass, MakeCairoPdfEngine);

  Writer bad = PdfJob(pdf);
  // The title's offset points past the block's end.
  std::vector<uint8_t>& d = bad.data;
  for (size_t at = 16; at + 6 < d.size();) {
    uint32_t n = uint32_t(d[at + 2]) | uint32_t(d[at + 3]) << 8 | uint32_t(d[at + 4]) << 16 | uint32_t(d[at + 5]) << 24;
    if (d[at] == 0xB0) d[at + 6 + 264] = 0xF0, d[at + 6 + 265] = 0x7F;
    at += 6 + n;
  }
  Run(qcwriter::SamplePage(bad));
  ASSERT_EQ(processor->errors.size(), 1u);
  EXPECT_EQ(processor->errors[0], "32841 PDF settings");
  EXPECT_FALSE(Exists(pdf));
}

// The job's pages reach the engine with their page size, set-up record 102 turning the pages
// after it, and every page begun and ended in turn.
TEST_F(PdfJobs, PagesReachTheEngineWithTheirSize) {
  Calls calls;
  RegisterPdfEngine(kPdfEngineClass, [&calls] { return std::make_unique<Recorder>(&calls); });
  Writer w = PdfJob(out.path + "/any.pdf");
  w.Object(600, 600, {{14, qcwriter::Colour(1, 0, 0, 255)}, {36, qcwriter::Rect(0, 0, 1199, 1199)}});
  w.Record(71);
  Bytes setup;
  setup.zeros(260).u32(12000).u32(9000).zeros(20).u32(2).to(340);
  w.Record(102, setup);
  w.Object(600, 600, {{14, qcwriter::Colour(1, 0, 0, 255)}, {36, qcwriter::Rect(0, 0, 1199, 1199)}});
  w.Record(71).Record(69);
  Run(w);
  EXPECT_TRUE(processor->errors.empty()) << processor->errors.front();
  Calls pages;
  for (const std::string& c : calls)
    if (c.rfind("page", 0) == 0 || c == "BeginPage" || c == "EndPage" || c == "Start" || c == "Finish" ||
        c.rfind("fill", 0) == 0)
      pages.push_back(c);
  EXPECT_EQ(pages, (Calls{"Start", "page 10200 13200", "BeginPage", "fill FF0000", "EndPage", "page 12000 9000",
                          "BeginPage", "fill FF0000", "EndPage", "Finish"}));
  EXPECT_EQ(processor->lastPages, 2);
}

// Underlined and struck-through text reaches the engine as its text and two rules more than the
// same text plain; marked text its red.
TEST_F(PdfJobs, DecoratedTextReachesTheEngineWithItsRules) {
  auto published = [&](uint32_t attributes) {
    Calls calls;
    RegisterPdfEngine(kPdfEngineClass, [&calls] { return std::make_unique<Recorder>(&calls); });
    Writer w = PdfJob(out.path + "/any.pdf");
    w.Record(144, qcwriter::FontDefinition(1, 200, "DejaVu Sans"));
    w.Record(148, Bytes().u16(600).zeros(2).u16(1200).zeros(2));
    w.Record(146, Bytes().u32(1));
    w.Record(87, Bytes().u32(attributes));
    w.Record(139, Header(6000)).Record(169, Text("Ruled")).Record(142);
    w.Record(71).Record(69);
    Run(w);
    EXPECT_TRUE(processor->errors.empty()) << processor->errors.front();
    int fills = 0, texts = 0, red = 0;  // shapes filled, text calls, red text calls
    for (const std::string& c : calls) {
      fills += c == "closepath";  // a rectangle or polygon each
      texts += c.rfind("texts", 0) == 0;
      red += c.rfind("texts", 0) == 0 && c.find(" 255 ") != std::string::npos;
    }
    return std::vector<int>{fills, texts, red};
  };
  std::vector<int> plain = published(0), ruled = published(0x4000 | 0x2000), marked = published(0x400);
  EXPECT_EQ(plain[1], 1);
  EXPECT_EQ(ruled[1], 1);
  EXPECT_EQ(ruled[0], plain[0] + 2) << "an underline and a strike-through";
  EXPECT_EQ(plain[2], 0);
  EXPECT_EQ(marked[2], 1) << "marked text in red";
}

}  // namespace pdftranslator_test
