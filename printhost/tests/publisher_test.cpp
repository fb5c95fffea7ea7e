// The publishers' common part: arrowhead sizes and the polyline points arrowheads cover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <vector>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "printhost/pdfpublisher.h"
#include "printhost/pspublisher.h"
#include "printhost/publisher.h"

namespace publisher_test {

using printhost::CPublisher;
using printhost::GfxPoint;
using namespace printhost;

TEST(Publisher, ArrowheadsAreNineToSevenHalfWidthsCappedByTheLimit) {
  struct Case {
    float width;
    int32_t limit, length, notch;
  };
  // A limit of -1 means none. With a limit of 6 the length 9 becomes 6 and the notch 6 * 7 / 9 =
  // 4.67, rounded to 5. With 3 the length stops at 5 and the notch is 3.89, rounded to 4. The last
  // row shows that the floor of 5 does not hold without a limit: 0.3 * 4.5 = 1.35 gives 1.
  const Case cases[] = {
      {2, -1, 9, 7},   // 4.5 and 3.5 widths
      {2, 6, 6, 5},    // 7/9 of 6 is 4.67
      {2, 3, 5, 4},    // never under 5
      {2, 9, 9, 7},    // a limit the length does not pass
      {1, -1, 5, 4},   // 4.5 and 3.5 rounded up
      {0.3f, -1, 1, 1},
  };
  for (const Case& c : cases) {
    // Both start at -1, which no row expects, so a result left unset shows up. The notch comes
    // before the length in the call.
    int32_t notch = -1, length = -1;
    CPublisher::ArrowheadSize(c.width, c.limit, &notch, &length);
    EXPECT_EQ(length, c.length) << c.width << " limit " << c.limit;
    EXPECT_EQ(notch, c.notch) << c.width << " limit " << c.limit;
  }
}

TEST(Publisher, TrimmingKeepsTheEndsAndDropsWhatTheHeadsCover) {
  struct Case {
    const char* what;
    std::vector<GfxPoint> points;
    int32_t start, end;
    bool trimStart, trimEnd;
    std::vector<std::pair<int, int>> kept;
  };
  // A point stays when its distance from the end is at least the head's length: (6, 8) is exactly
  // 10 away and stays, while (6, 7) is about 9.2 away and goes. In the case with three points
  // left, the first segment is 5 long and the end head 8, so the middle point goes although it is
  // past the start length of 4.
  const Case cases[] = {
      {"all within the start length: first and last", {{0, 0}, {3, 0}, {6, 0}, {8, 0}}, 10, 0, true, false,
       {{0, 0}, {8, 0}}},
      {"a long two-point line is left alone", {{0, 0}, {100, 0}}, 10, 10, true, true, {{0, 0}, {100, 0}}},
      {"start: points before the first far enough go, the first moves up",
       {{0, 0}, {3, 0}, {6, 0}, {20, 0}, {40, 0}}, 10, 0, true, false, {{0, 0}, {20, 0}, {40, 0}}},
      {"end: points after the last far enough go, the last moves in",
       {{0, 0}, {20, 0}, {34, 0}, {37, 0}, {40, 0}}, 0, 10, false, true, {{0, 0}, {20, 0}, {40, 0}}},
      {"all within the end length: first and last", {{0, 0}, {3, 0}, {6, 0}, {8, 0}}, 0, 10, false, true,
       {{0, 0}, {8, 0}}},
      {"three left whose first segment the end head covers: two", {{0, 0}, {5, 0}, {40, 0}}, 4, 8, true, true,
       {{0, 0}, {40, 0}}},
      {"three left with a long first segment stay", {{0, 0}, {20, 0}, {40, 0}}, 4, 8, true, true,
       {{0, 0}, {20, 0}, {40, 0}}},
      {"distance along a slope", {{0, 0}, {6, 8}, {30, 0}}, 10, 0, true, false, {{0, 0}, {6, 8}, {30, 0}}},
      {"just short along a slope", {{0, 0}, {6, 7}, {30, 0}}, 10, 0, true, false, {{0, 0}, {30, 0}}},
  };
  for (const Case& c : cases) {
    // The table is constant and TrimPolyline works in the array it is given, so each case gets a
    // copy.
    std::vector<GfxPoint> pts = c.points;
    GfxPoint* at = pts.data();
    uint32_t n = uint32_t(pts.size());
    // The function changes the pointer and the count instead of allocating. When points go at the
    // start, the first point is written into the slot just before the first one kept, and the
    // pointer moves there.
    CPublisher::TrimPolyline(c.start, c.end, c.trimStart, c.trimEnd, &at, &n);
    std::vector<std::pair<int, int>> kept;
    for (uint32_t i = 0; i < n; ++i) kept.push_back({at[i].x, at[i].y});
    EXPECT_EQ(kept, c.kept) << c.what;
    // The result has to be a part of the array passed in, as the caller still owns that memory.
    EXPECT_GE(at, pts.data()) << c.what;
    EXPECT_LE(at + n, pts.data() + pts.size()) << c.what;
  }
}

// An engine that writes down each call.
struct RecordingEngine : PdfEngine {
  // Not owned: the vector belongs to the test and has to outlive the engine.
  std::vector<std::string>* calls;
  // The answer of SetDash. A test sets it below zero to play an engine that refuses the dash,
  // while the other calls answer 0 through Put.
  int dashAnswer = 0;
  explicit RecordingEngine(std::vector<std::string>* out) : calls(out) {}
  // The attribute counts the hidden `this` as the first argument, so the format is the second and
  // the values start at the third. A line longer than 199 characters is cut.
  int Put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[200];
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
  int CurveTo(double a, double b, double c, double d, double e, double f) override {
    return Put("c %g %g %g %g %g %g", a, b, c, d, e, f);
  }
  int SetFillColor(uint32_t c) override { return Put("fill %06X", c); }
  int SetStrokeColor(uint32_t c) override { return Put("stroke %06X", c); }
  int SetDash(const float* p, int n, float phase) override {
    std::string t = "dash";
    // The lengths are written as whole numbers: {30, 10} with phase 5 becomes "dash 30 10 / 5",
    // and a solid line is "dash / 0".
    for (int i = 0; i < n; ++i) t += " " + std::to_string(int(p[i]));
    Put("%s / %g", t.c_str(), phase);
    return dashAnswer;
  }
  int SetLineCap(int c) override { return Put("cap %d", c); }
  int SetLineJoin(int j) override { return Put("join %d", j); }
  int SetLineWidth(int w) override { return Put("width %d", w); }
  int NewPath() override { return Put("newpath"); }
  int ClosePath() override { return Put("closepath"); }
  int Stroke() override { return Put("S"); }
  int Fill(int rule) override { return Put("f %d", rule); }
  int Concat(const PdfEngineMatrix& m) override { return Put("cm %g %g %g %g %g %g", m.a, m.b, m.c, m.d, m.e, m.f); }
  int FillGradient(const PdfGradient& g) override { return Put("gradient %d %d %zu", g.kind, g.angle, g.colours.size()); }
  int SaveState() override { return Put("q"); }
  int RestoreState() override { return Put("Q"); }
};

// A graphics object whose state the test sets.
struct StateGraphics : GraphicsLibrary {
  GfxState state;
  // Hands out the live state and not a copy, so what a test changes between two calls counts from
  // the next one on.
  const GfxState* State() const override { return &state; }
};

struct PdfPublishing : ::testing::Test {
  void SetUp() override {
    auto engine = std::make_unique<RecordingEngine>(&calls);
    // The plain pointer is taken before the engine moves into the publisher, which owns it from
    // then on.
    recorder = engine.get();
    publisher.UseEngine(std::move(engine));
    publisher.SetGraphics(&gfx);
  }
  // Returns the calls made since the last Take and empties the list, so each check covers just the
  // steps before it.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
  std::vector<std::string> calls;
  RecordingEngine* recorder = nullptr;
  StateGraphics gfx;
  // Declared last, so it is destroyed first, together with the engine that points to `calls`.
  // Moving it above them would turn the order round.
  CPDFPublisher publisher{nullptr, nullptr};
};

using Calls = std::vector<std::string>;

TEST_F(PdfPublishing, TransformsAreConcatenatedSoTheEnginesIsTheCurrentOne) {
  // The identity writes nothing.
  publisher.SetTransform();
  EXPECT_EQ(Take(), Calls{});
  // A scale of 2, then a translation of (10, 20) in its place: the second is followed by the
  // first's inverse, so that after the engine's concatenation its transform is the translation
  // alone ((0.5 x + 5) * 2 = x + 10).
  gfx.state.transform = ClassifiedMatrix(2, 0, 0, 2, 0, 0);
  publisher.SetTransform();
  gfx.state.transform = ClassifiedMatrix(1, 0, 0, 1, 10, 20);
  publisher.SetTransform();
  // For y the second line works the same way: (0.5 y + 10) * 2 = y + 20.
  EXPECT_EQ(Take(), (Calls{"cm 2 0 0 2 0 0", "cm 0.5 0 0 0.5 5 10"}));
  // The same transform again: nothing to change.
  publisher.SetTransform();
  EXPECT_EQ(Take(), Calls{});
  // The kept inverse goes with the engine's state.
  publisher.SaveState();
  gfx.state.transform = ClassifiedMatrix(1, 0, 0, 1, 0, 0);
  // Going from the translation back to the identity takes its inverse, (-10, -20).
  publisher.SetTransform();
  publisher.RestoreState();
  gfx.state.transform = ClassifiedMatrix(1, 0, 0, 1, 10, 20);
  // RestoreState has brought back the inverse that belongs to the translation, so setting it again
  // writes nothing after Q. Had the identity's inverse been kept, a second translation would be
  // added here.
  publisher.SetTransform();
  EXPECT_EQ(Take(), (Calls{"q", "cm 1 0 0 1 -10 -20", "Q"}));
}

TEST_F(PdfPublishing, PaintingWritesFillAndStrokeFromTheAttributeSet) {
  GfxState& s = gfx.state;
  s.fillColour = 0x332211, s.penColour = 0x0000FF, s.penWidth = 0, s.hasDash = true, s.dash = {30, 10},
  s.dashPhase = 5, s.startEnd = s.endEnd = 1, s.joinsEnabled = true, s.join = 3, s.alternateFill = true;
  // 0x2000 asks for the fill and 0x8000 for the stroke, and the fill comes first so that the line
  // lies on top of it.
  publisher.PaintPath(0xA000);
  // The state's values are translated on the way: the alternate rule is 0, join 3 becomes 1 and a
  // pen width of 0 is written as 10.
  EXPECT_EQ(Take(), (Calls{"fill 332211", "f 0", "stroke 0000FF", "dash 30 10 / 5", "cap 1", "join 1", "width 10", "S"}));
  // Solid, square ends, joins off, winding fill, a width of its own.
  s.hasDash = false, s.startEnd = s.endEnd = 2, s.joinsEnabled = false, s.alternateFill = false, s.penWidth = 7;
  publisher.PaintPath(0xA000);
  // The empty dash is written for a solid line too, since the dash of the stroke before would
  // otherwise go on. With joins off no join is written at all.
  EXPECT_EQ(Take(), (Calls{"fill 332211", "f 1", "stroke 0000FF", "dash / 0", "cap 2", "width 7", "S"}));
  // Mixed ends and a refused dash fail; the colour-suppressed set is black; a gradient fill
  // goes to the engine's gradient.
  s.startEnd = 1, s.endEnd = 2;
  // The engine has one cap for both ends, so differing ends cannot be expressed.
  EXPECT_EQ(publisher.SetLineCap(), kGfxFailed);
  recorder->dashAnswer = -1;
  EXPECT_EQ(publisher.SetDash(), kGfxFailed);
  s.colourSuppressed = true, s.fillGradient = true, s.gradientKind = 3, s.gradientColours = {1, 2, 3};
  // Throws away what the two failed calls recorded.
  Take();
  publisher.PaintPath(0x2000);
  // The fill colour is still 0x332211 in the state, and the suppression turns it into 000000. The
  // gradient line gives the kind, the angle and the number of colours.
  EXPECT_EQ(Take(), (Calls{"fill 000000", "gradient 3 0 3"}));
  // Inside a region nothing is painted; a rectangle is a closed path of four sides.
  s.regionOpen = true;
  // An open region stops the painting but not the building of the path, so the rectangle that
  // follows is recorded.
  publisher.PaintPath(0xA000);
  publisher.RectanglePath(1, 2, 3, 4);
  EXPECT_EQ(Take(), (Calls{"m 1 2", "l 3 2", "l 3 4", "l 1 4", "closepath"}));
}

TEST_F(PdfPublishing, PolylinesDropRepeatsAndArrowheadsSitOnTheirEnds) {
  GfxState& s = gfx.state;
  s.penColour = 0x00FF00, s.fillColour = 0xFF0000, s.penWidth = 1;
  const GfxPoint square[] = {{0, 0}, {10, 0}, {10, 0}, {10, 10}};
  // The repeated point (10, 0) yields a single line. The path is closed and filled, with no stroke
  // as 0x8000 is missing.
  publisher.DrawPolyline(square, 4, 0x4000 | 0x2000);
  EXPECT_EQ(Take(), (Calls{"newpath", "m 0 0", "l 10 0", "l 10 10", "closepath", "fill FF0000", "f 1"}));
  // A head at the end of a line 2 wide: 9 long, notched 7 deep, 3 to each side, filled in the
  // pen's colour; the line stops in the notch.
  s.endEnd = 10;
  const GfxPoint line[] = {{0, 0}, {100, 0}};
  publisher.DrawPolyline(line, 2, 0x8000);
  // The tip is at 100, the back corners at 100 - 9 = 91 and the notch at 100 - 7 = 93. The line
  // ends at 93 and not at 100, so that its blunt end does not show beside the tip. The head is
  // drawn first and as a path of its own, since it is filled and the line is stroked.
  EXPECT_EQ(Take(), (Calls{"newpath", "m 100 0", "l 91 3", "l 93 0", "l 91 -3", "closepath", "fill 00FF00", "f 0",
                           "newpath", "m 0 0", "l 93 0", "stroke 00FF00", "dash / 0", "width 1", "S"}));
  // Points that the head covers go; one point alone is a dot.
  const GfxPoint bent[] = {{0, 0}, {50, 0}, {96, 0}, {100, 0}};
  publisher.DrawPolyline(bent, 4, 0x8000);
  Calls c = Take();
  // (96, 0) is 4 from the end, under the head's length of 9, and goes. (50, 0) is far enough away
  // and stays.
  EXPECT_EQ(std::count(c.begin(), c.end(), "l 96 0"), 0);
  EXPECT_EQ(std::count(c.begin(), c.end(), "l 50 0"), 1);
  const GfxPoint dot[] = {{5, 5}};
  s.penWidth = 4;
  publisher.DrawPolyline(dot, 1, 0x8000);
  // The dot is a square as wide as the pen around the point: 5 - 2 = 3 to 5 + 2 = 7. It is filled
  // in the pen's colour, because a line without length would have nothing to stroke.
  EXPECT_EQ(Take(), (Calls{"newpath", "m 3 3", "l 7 3", "l 7 7", "l 3 7", "closepath", "fill 00FF00", "f 0"}));
}

TEST(PdfPublisher, WithoutAnEngineOpenWarnsAndTheRestDoesNothing) {
  CPDFPublisher publisher(nullptr, nullptr);
  std::vector<uint32_t> warned;
  publisher.warn = [&](uint32_t m) { warned.push_back(m); };
  // Registering a null maker removes the entry. The registry outlives a single test, so it is
  // cleared here rather than taken to be empty.
  RegisterPdfEngine(kPdfEngineClass, nullptr);
  EXPECT_EQ(publisher.Open(), 0);
  EXPECT_EQ(warned, (std::vector<uint32_t>{kErrNoPdfEngine}));
  // Close answers 1 even though nothing was opened, while a drawing call answers 0.
  EXPECT_EQ(publisher.Close(), 1);
  EXPECT_EQ(publisher.MoveTo(1, 1), 0);
  // An engine registered by its class id (in any case) is made, started and told its creator.
  std::vector<std::string> calls;
  std::string lower = kPdfEngineClass;
  // The cast is needed because tolower is undefined for negative values, which a plain char may
  // hold.
  for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  RegisterPdfEngine(lower, [&] { return std::make_unique<RecordingEngine>(&calls); });
  publisher.creator = "Vandrel";
  EXPECT_EQ(publisher.Open(), 1);
  EXPECT_EQ(publisher.Close(), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"Start", "SetCreator Vandrel", "Finish"})) << "no settings object, none applied";
  // The maker refers to `calls`, a local variable, so it must not stay registered after the test
  // ends.
  RegisterPdfEngine(kPdfEngineClass, nullptr);
}

// A settings block: texts A, F, G, H, wide texts B and D, values 1 to 23 as 100 + n, and a
// list of two texts.
std::vector<uint8_t> SettingsBlock() {
  // The fixed part starts out zeroed. What is not set below therefore reads as an empty text or 0.
  std::vector<uint8_t> b(CPDFSettings::kFixed, 0);
  // These helpers look up the address afresh on each call. `wide` makes the vector grow and may
  // move it, so a pointer kept across calls could go stale.
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  // Copies the text without its ending zero, which the zeroed block supplies.
  auto narrow = [&](size_t at, const char* t) { std::memcpy(&b[at], t, std::strlen(t)); };
  // Appends a text after the fixed part as 16-bit units with the low byte first, closed by a zero
  // unit. It returns the offset where the text starts, which is what the fixed part stores.
  auto wide = [&](const std::u16string& t) {
    size_t at = b.size();
    for (char16_t c : t) b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8));
    b.push_back(0), b.push_back(0);
    return uint32_t(at);
  };
  narrow(4, "Title A");
  narrow(284, "F");
  narrow(620, "G");
  narrow(880, "H");
  put32(280, 101);
  // The values lie in four places: 1 at 280, 2 to 17 from 544 to 604, 18 at 616 and 19 to 23 from
  // 1140 to 1156.
  for (int i = 0; i < 16; ++i) put32(544 + 4 * size_t(i), uint32_t(102 + i));
  put32(616, 118);
  for (int i = 0; i < 4; ++i) put32(1140 + 4 * size_t(i), uint32_t(119 + i));
  put32(1156, 123);
  // B and D get an offset. C and E keep 0, which stands for no text and reads as empty.
  put32(264, wide(u"Bee"));
  put32(272, wide(u"Dé"));
  // The fixed part stores the offset of the first list text and the count, so the second text has
  // to follow directly behind the first.
  uint32_t list = wide(u"one");
  wide(u"two");
  put32(608, 2);
  put32(612, list);
  // Comes last, because the total size is known once the texts have been appended.
  put32(0, uint32_t(b.size()));
  return b;
}

struct RecordingSettings : PdfEngineSettings {
  std::vector<std::string> calls;
  int SetNarrow(char w, const std::string& t) override {
    calls.push_back(std::string(1, w) + "=" + t);
    return 0;
  }
  int SetWide(char w, const std::u16string& t) override {
    // Records the length of a wide text in 16-bit units, not the text itself.
    calls.push_back(std::string(1, w) + "=" + std::to_string(t.size()));
    return 0;
  }
  int SetValue(int w, int32_t v) override {
    calls.push_back(std::to_string(w) + "=" + std::to_string(v));
    // Value 23 is the last one set, so its answer of 5 shows whose result Apply returns.
    return w == 23 ? 5 : 0;
  }
  int SetList(const std::vector<std::u16string>& t) override {
    calls.push_back("list " + std::to_string(t.size()));
    return 0;
  }
  // The count taken at the moment of the call tells how many setters had run before the text was
  // asked for.
  std::string Text() const override { return "settings of " + std::to_string(calls.size()); }
};

TEST(PdfSettings, TheBlockIsReadWithinItsSizeAndSetInTheEnginesOrder) {
  std::vector<uint8_t> block = SettingsBlock();
  CPDFSettings settings;
  ASSERT_EQ(settings.Read(block.data(), block.size()), 0u);
  EXPECT_EQ(settings.narrow[0], "Title A");
  EXPECT_EQ(settings.wide[0], u"Bee");
  EXPECT_EQ(settings.wide[1], u"");
  EXPECT_EQ(settings.wide[2], u"Dé");
  EXPECT_EQ(settings.list, (std::vector<std::u16string>{u"one", u"two"}));
  RecordingSettings target;
  // The order is not that of the numbers or of the offsets: value 1 comes between E and F, the
  // list follows value 18, and G and H go in before value 19.
  EXPECT_EQ(settings.Apply(target), 5) << "the last setter's answer";
  std::vector<std::string> expected{"A=Title A", "B=3", "C=0", "D=2", "E=0", "1=101", "F=F"};
  for (int i = 2; i <= 18; ++i) expected.push_back(std::to_string(i) + "=" + std::to_string(100 + i));
  for (const char* c : {"list 2", "G=G", "H=H"}) expected.push_back(c);
  for (int i = 19; i <= 23; ++i) expected.push_back(std::to_string(i) + "=" + std::to_string(100 + i));
  EXPECT_EQ(target.calls, expected);

  // Without a list value 18 is cleared.
  std::vector<uint8_t> noList = block;
  std::memset(&noList[608], 0, 4);
  // The same object is read into again, so the list from the first block has to go. The block
  // still holds 118 for value 18, and it is the missing list that makes it 0.
  ASSERT_EQ(settings.Read(noList.data(), noList.size()), 0u);
  EXPECT_EQ(settings.values[18], 0);
  EXPECT_TRUE(settings.list.empty());

  // What lies outside the block's size, or does not end within it, is refused whole.
  struct Bad {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  // Each entry spoils one thing in a sound block. Setting byte 265 to 0x7F, for instance, makes
  // the offset of text B at least 32512, and the two 0xFF bytes ask for 65535 list texts.
  const Bad bad[] = {
      {"shorter than the fixed part", [](std::vector<uint8_t>& b) { b.resize(CPDFSettings::kFixed - 1); }},
      {"a total size below the fixed part", [](std::vector<uint8_t>& b) { b[0] = 10, b[1] = b[2] = b[3] = 0; }},
      {"a text offset past the end", [](std::vector<uint8_t>& b) { b[265] = 0x7F; }},
      {"a text offset inside the fixed part", [](std::vector<uint8_t>& b) { b[264] = 8, b[265] = 0; }},
      {"the last text not ended", [](std::vector<uint8_t>& b) { b.resize(b.size() - 2); }},
      {"a total size cutting the list", [](std::vector<uint8_t>& b) { b[0] = uint8_t(b[0] - 4); }},
      {"more list texts than the block holds", [](std::vector<uint8_t>& b) { b[608] = 0xFF, b[609] = 0xFF; }},
  };
  for (const Bad& c : bad) {
    std::vector<uint8_t> b = SettingsBlock();
    c.spoil(b);
    CPDFSettings kept;
    // A mark to see whether a refused block leaves the object as it was. Read must therefore
    // finish its checks before it stores anything.
    kept.narrow[0] = "kept";
    EXPECT_EQ(kept.Read(b.data(), b.size()), 32841u) << c.what;
    EXPECT_EQ(kept.narrow[0], "kept") << c.what;
  }
}

TEST(PdfSettings, OpeningTheEngineAppliesTheJobsSettings) {
  std::vector<uint8_t> block = SettingsBlock();
  CPDFSettings settings;
  ASSERT_EQ(settings.Read(block.data(), block.size()), 0u);
  std::vector<std::string> calls;
  struct WithSettings : RecordingEngine {
    using RecordingEngine::RecordingEngine;
    RecordingSettings settings;
    // The recording engine has no settings object to offer. Returning one here is what makes the
    // publisher apply the job's settings.
    PdfEngineSettings* Settings() override { return &settings; }
    int ApplySettings(const std::string& text) override { return Put("ApplySettings %s", text.c_str()); }
  };
  auto engine = std::make_unique<WithSettings>(&calls);
  WithSettings* e = engine.get();
  // The publisher holds a pointer to the settings, so they are declared before it and live longer.
  CPDFPublisher publisher(nullptr, &settings);
  publisher.UseEngine(std::move(engine));
  ASSERT_EQ(publisher.Open(), 1);
  // Five texts A to E, value 1, F, values 2 to 18, the list, G, H and values 19 to 23 make 5 + 1 +
  // 1 + 17 + 1 + 2 + 5 = 32.
  EXPECT_EQ(e->settings.calls.size(), 32u);
  // "settings of 32" shows that the text was asked for after the last setter, so nothing set is
  // missing from it.
  EXPECT_EQ(calls.back(), "ApplySettings settings of 32");
}

// The PostScript a publisher writes, block by block.
struct PostScriptPublishing : ::testing::Test {
  void SetUp() override {
    // Plays the printer: it keeps each block apart and answers with the number of bytes taken,
    // which is how Write learns whether a block went through whole.
    publisher.channel = [this](const char* bytes, size_t n) {
      blocks.emplace_back(bytes, n);
      return int(n);
    };
    publisher.SetGraphics(&gfx);
  }
  // Joins the blocks, since most tests compare the text and not where it was divided.
  std::string Take() {
    std::string all;
    for (const std::string& b : blocks) all += b;
    blocks.clear();
    return all;
  }
  std::vector<std::string> blocks;
  StateGraphics gfx;
  CPostScriptPublisher publisher{nullptr, nullptr};
};

TEST_F(PostScriptPublishing, StrokesWriteWhatChangedAndFillsAreKeptApart) {
  GfxState& s = gfx.state;
  s.penRgb[0] = 255, s.penWidth = 3, s.startEnd = s.endEnd = 2, s.joinsEnabled = true, s.join = 3;
  const GfxPoint line[] = {{0, 0}, {10, 5}};
  publisher.DrawPolyline(line, 2, 0x8000);
  // The second stroke repeats the path, the dash and the stroke operator. Colour, cap, join and
  // width are remembered by the publisher and left out while they stay the same.
  publisher.DrawPolyline(line, 2, 0x8000);
  EXPECT_EQ(Take(),
            "np\n0 0 m\n10 5 li\n1.000000 0.000000 0.000000 setrgbcolor\n[] 0 sd\n2 lc\n1 setlinejoin\n3 w\ns bzcl\n"
            "np\n0 0 m\n10 5 li\n[] 0 sd\ns bzcl\n");
  // Fill and stroke of one path: the fill between gs and gr, then the stroke.
  s.fillRgb[2] = 65535, s.colour16 = true, s.alternateFill = true;
  // Filling uses up the path, so gs and gr around it keep the path for the stroke. The fill colour
  // is set before gs and is still in force after gr, hence the pen's colour has to be written
  // again.
  publisher.PaintPath(0xA000);
  EXPECT_EQ(Take(),
            "0.000000 0.000000 1.000000 setrgbcolor\ngs\nf\ngr\n0.003891 0.000000 0.000000 setrgbcolor\n[] 0 sd\n"
            "s bzcl\n");
  s.alternateFill = false;
  publisher.FillPath();
  EXPECT_EQ(Take(), "fill\n");
  // A new job tells the printer everything again; mixed ends write no cap.
  publisher.NewJob();
  s.endEnd = 1;
  EXPECT_EQ(publisher.SetLineCap(), kGfxFailed);
  publisher.SetLineWidth();
  publisher.RectanglePath(1, 2, 3, 4);
  EXPECT_EQ(Take(), "3 w\n1 2 m\n3 2 li\n3 4 li\n1 4 li\ncp\n");
}

TEST_F(PostScriptPublishing, TransformsAsScaleTranslationOrMatrix) {
  GfxState& s = gfx.state;
  publisher.SetTransform();
  EXPECT_EQ(Take(), "") << "the identity";
  s.transform = ClassifiedMatrix(2, 0, 0, 3, 0, 0);
  publisher.SetTransform();
  EXPECT_EQ(Take(), "2.000000 3.000000 sc\n");
  publisher.SaveState();
  s.transform = ClassifiedMatrix(2, 0, 0, 3, 10, 30);
  publisher.SetTransform();
  // The difference to the transform in force is written: 10 / 2 = 5 and 30 / 3 = 10. As the scale
  // is the same, a translation is enough.
  EXPECT_EQ(Take(), "gs\n5.000000 10.000000 tr\n") << "the translation in the scaled space";
  s.transform = ClassifiedMatrix(0, 1, -1, 0, 0, 0);
  publisher.SetTransform();
  // The new matrix times the inverse of the one in force, which is (0.5, 0, 0, 0.333333, -5, -10).
  // Neither a scale nor a translation can express the result, so it goes out as a full matrix.
  EXPECT_EQ(Take(), "[0.000000 0.333333 -0.500000 0.000000 -5.000000 -10.000000] concat\n");
  // Dashes are written while a transform is kept.
  s.hasDash = true, s.dash = {12, 4}, s.dashPhase = 2;
  publisher.SetDash();
  EXPECT_EQ(Take(), "[12 4 ] 2 sd\n");
}

TEST_F(PostScriptPublishing, PatternsAreTiledToASquare) {
  GfxState& s = gfx.state;
  s.fillPattern = true, s.patternColour = true;
  s.patternFore[0] = 10, s.patternFore[1] = 20, s.patternFore[2] = 30, s.backTransparent = true;
  // Two columns, three rows, a byte a row: three copies across, two down.
  s.patternColumns = 2, s.patternRows = 3, s.patternRowBytes = 1, s.patternBits = {0xA1, 0xB2, 0xC3};
  publisher.PaintPath(0x2000);
  // 2 * 3 and 3 * 2 give a square of 6. Each row byte appears three times for the copies across,
  // and the three rows then repeat for the second copy down. A transparent background is written
  // as null, and unsetpat ends the pattern after the fill.
  EXPECT_EQ(Take(), "10 20 30 c [null [10 20 30]]\n<A1A1A1B2B2B2C3C3C3A1A1A1B2B2B2C3C3C3>\n0 0 6 6 setpat\nfill\nunsetpat\n");
  // A square bitmap is written once; cells are a quarter below 600 dots per inch.
  s.patternColumns = 8, s.patternRows = 2, s.patternRowBytes = 1, s.patternBits = {0x0F, 0xF0};
  s.patternColour = false, s.backTransparent = false, s.colourModel = 3;
  publisher.dpiX = 300;
  // Called on its own it sets the pattern and paints nothing, so the text ends with setpat.
  publisher.SetPatternColor();
  std::string text = Take();
  EXPECT_EQ(text.substr(0, text.find('<')), "[[0 0 0][10 10 10]]\n") << "grey: the first component three times";
  EXPECT_EQ(text.substr(text.find('>')), ">\n2 2 8 8 setpat\n");
  // Eight columns and two rows need one copy across and four down, so the two bytes 0F F0 stand
  // four times in the string.
  EXPECT_EQ(text.substr(text.find('<') + 1, 16), "0FF00FF00FF00FF0") << "the whole bitmap once a copy down";
}

TEST_F(PostScriptPublishing, LongTextsGoInChunksAndGradientsToTheirProcedure) {
  EXPECT_TRUE(publisher.Write(std::string(1021, 'x')));
  ASSERT_EQ(blocks.size(), 1u) << "1021 characters in one block";
  blocks.clear();
  EXPECT_TRUE(publisher.Write(std::string(2100, 'y')));
  ASSERT_EQ(blocks.size(), 3u);
  // The text that is too long is cut into pieces of 1019, less than the 1021 that go in one block:
  // 1019 + 1019 + 62 = 2100.
  EXPECT_EQ(blocks[0].size(), 1019u);
  EXPECT_EQ(blocks[1].size(), 1019u);
  EXPECT_EQ(blocks[2].size(), 62u);
  blocks.clear();
  // A channel that takes one byte less than offered.
  publisher.channel = [](const char*, size_t n) { return int(n) - 1; };
  EXPECT_FALSE(publisher.Write("np\n")) << "a block not taken whole";

  std::vector<std::string> got;
  publisher.channel = [&](const char* b, size_t n) {
    got.emplace_back(b, n);
    return int(n);
  };
  GfxState& s = gfx.state;
  s.fillGradient = true, s.gradientKind = 3, s.gradientAngle = 45, s.gradientSteps = 64;
  s.gradientCentreX = 32768, s.gradientCentreY = 0, s.gradientStops = {{255, 0, 0}, {1, 2, 3}, {0, 0, 255}};
  publisher.FillPath();
  ASSERT_EQ(got.size(), 1u);
  // The first and the last stop are written and the middle one is left out. Kind 3 goes out as 2,
  // the centre is 32768 / 65535 = 0.500008, and the empty brackets mean that there is no box.
  EXPECT_EQ(got[0], "/cml 1 def\n255 0 0 0 0 255 0.500008 0.000000 2 45 64 [] gf\n");
  s.colourModel = 255, s.gradientBox = true, s.gradientBoxValues[2] = 65536 * 2;
  s.gradientStops = {{65535, 65535, 65535}, {0, 0, 0}};
  got.clear();
  publisher.FillGradient();
  // In this colour model a stop is one number instead of three, and cml is 0. The box values are
  // fixed point with 65536 as one, so 65536 * 2 is written as 2.000000.
  EXPECT_EQ(got[0], "/cml 0 def\n255 0 0.500008 0.000000 2 45 64 [0.000000 0.000000 2.000000 0.000000] gf\n");
}

}  // namespace publisher_test
