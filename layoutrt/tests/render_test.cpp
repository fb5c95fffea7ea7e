// The renderer family: a publishing run measured and then written, with the style sheet of
// types 0 and 1 or the attributes and tags of types 2 and 3, positions inside and outside blocks.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "docfixture.h"
#include "layoutrt/band.h"
#include "layoutrt/render.h"

namespace render_test {
using namespace layoutrt;

// Each test here drives a list of writer calls through one run of RendererBuilder, first with null
// positions to add up sizes and then, after a reset, into a real buffer. A renderer is asked for,
// its GenerateHead runs before the caller's own text and its GenerateTail after it, and a block
// stays open around later renderers until CloseBlockElement. Runs of types 0 and 1 are bracketed
// by the first director's GenerateHeader and GenerateFooter, which open and close the style sheet.
// The builder and the position counters are static state, so tests check and clear them as well as
// the text.
class Render : public docfile_test::DocFileBase {
 protected:
  // The builder's run and its default type are static and would outlive the test: one test ends
  // with a live run and a default type of 2. The run goes before the base fixture's own teardown,
  // because it was made over a document of this test.
  void TearDown() override {
    RendererBuilder::DestroyInstance();
    RendererBuilder::SetDefaultRendererType(0);
    DocFileBase::TearDown();
  }
  UIManager* report() {
    auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
    docs.push_back(d);
    RMsetDesignPreference(0x2);
    // The preference of 2 holds just while design mode starts and is put back to 0 for later
    // documents. EXPECT is used because an ASSERT macro returns without a value, which this
    // function cannot do.
    EXPECT_EQ(0, RMdesignMode(d));
    RMsetDesignPreference(0);
    // Pixels as a 96-dpi screen counts them.
    d->scaleX = d->scaleY = 96 * 65536 / 1440;
    return d;
  }
  static FontId font(const char* face, int points, BYTE attributes) {
    FontRec r{};
    // Sizes are in twentieths of a point, so 9 points become 180, which the style sheet gives back
    // as 9pt.
    r.size = SHORT(points * 20);
    r.weight = (attributes & FONATTR_BOLD) ? 700 : 400;
    r.attributes = attributes;
    r.pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    r.fontType = TRUETYPE_FONTTYPE;
    lstrcpynA(r.faceName, face, sizeof r.faceName);
    return fonPutCatFont(nullptr, &r);
  }
  // A writer's calls, given the position to write at (null while measuring); each answers the
  // bytes it wrote and whether they advance the body.
  struct Step {
    std::function<int(char*)> call;
    bool advances = true;
  };
  // Runs the steps measured, then written into a buffer of the measured size; the text written.
  std::string publish(int type, UIManager* document, const std::vector<Step>& steps, int* measured = nullptr) {
    // One instance serves both passes. The body stands right behind a finished sheet, so the
    // header's answer while writing must already cover rules that later renderers add, which it
    // can know from the measuring pass.
    EXPECT_TRUE(RendererBuilder::CreateInstance(type, document));
    int total = 0;
    for (const Step& s : steps) total += s.call(nullptr);
    if (measured) *measured = total;
    // The extra zero byte lies beyond the output limit, so the strlen below finds an end even when
    // the run fills the measured space exactly.
    std::vector<char> buffer(std::size_t(total) + 1, '\0');
    RendererBuilder::ResetInstance();
    RendererBuilder::SetOutputLimit(buffer.data() + total);
    char* p = buffer.data();
    for (const Step& s : steps) {
      const int n = s.call(p);
      // The footer's answer counts in the total but does not move p: it closes the sheet, which
      // lies in front of the body, and takes no body position at all.
      if (s.advances) p += n;
    }
    EXPECT_FALSE(RendererBuilder::Overflowed());
    const std::string out(buffer.data(), std::strlen(buffer.data()));
    RendererBuilder::DestroyInstance();
    return out;
  }
  static Step text(const char* t) {
    // The literal is captured by pointer and copied without its terminator, so the text after it
    // joins on directly.
    return {[t](char* p) {
      if (p) std::memcpy(p, t, std::strlen(t));
      return int(std::strlen(t));
    }};
  }
  // Top 100 shows in the output just where a field is positioned absolutely, and alignment 0 comes
  // out as left.
  static RenderValues field(FontId f, std::int32_t left, std::int32_t width) {
    RenderValues v;
    v.left = left;
    v.top = 100;
    v.width = width;
    v.height = 300;
    v.font = f;
    v.alignment = 0;
    return v;
  }
};

TEST_F(Render, AStyleSheetRunWritesTheSheetBeforeTheBodyInTheMeasuredSpace) {
  UIManager* d = report();
  ReportBand* band = FMrecordBand(d);
  const FontId f = font("Arial", 9, FONATTR_BOLD | FONATTR_UNDERLINE);
  Renderer* doc = nullptr;
  Renderer* b = nullptr;
  Renderer* fld = nullptr;
  // The callbacks capture by reference and ask for their renderers again in the writing pass, so
  // doc, b and fld are replaced then. The band's tail comes before the field starts, yet its DIV
  // stays open until CloseBlockElement, which is what makes the field's position relative to the
  // band.
  const std::vector<Step> steps = {
      {[&](char* p) { return RendererBuilder::directors ? RendererBuilder::directors[0]->GenerateHeader(p) : 0; }},
      {[&](char* p) { return (doc = RendererBuilder::GetInstance(d))->GenerateHead(p); }},
      text("<BODY>"),
      {[&](char* p) { return doc->GenerateTail(p); }},
      {[&](char* p) { return (b = RendererBuilder::GetInstance(band))->GenerateHead(p); }},
      {[&](char* p) { return b->GenerateTail(p); }},
      {[&](char* p) {
        return (fld = RendererBuilder::GetInstance(RendererBuilder::kField, field(f, 1440, 2880)))->GenerateHead(p);
      }},
      text("Hello"),
      {[&](char* p) { return fld->GenerateTail(p); }},
      {[&](char* p) { return b->CloseBlockElement(p); }},
      text("</BODY>"),
      {[&](char* p) { return RendererBuilder::directors[0]->GenerateFooter(); }, false},
  };
  int measured = 0;
  const std::string out = publish(0, d, steps, &measured);
  // The band's top has 270 units added and is rounded to the nearest pixel by the 720, half of
  // 1440: a top of 0 gives 26640 / 1440, so 18. The field's left of 1440 gives 96 and its width of
  // 2880 gives 192; its top is left out inside the band.
  const std::string sheet =
      "<STYLE type=\"text/css\"><!--\n"
      "BODY.id1{\nposition: absolute; top: 0; left: 0;\n}\n"
      "DIV.id2{\nposition: absolute; top: " +
      std::to_string(((band->top + 270) * 96 + 720) / 1440) +
      "; left: 0;\n}\n"
      "SPAN.id3{\nposition: relative; left: 96;\nwidth: 192;\ntext-align: left;\ncolor: #000000;\n"
      "font: bold 9pt Arial, sans serif; text-decoration: underline;\n}\n"
      "--></STYLE>\n";
  const std::string body =
      "<BODY class=\"id1\" BGCOLOR=\"#FFFFFF\"><DIV class=\"id2\"><SPAN class=\"id3\">Hello</SPAN></DIV></BODY>";
  EXPECT_EQ(sheet + body, out);
  EXPECT_EQ(0, Renderer::iNoPosition);
  EXPECT_EQ(0, Renderer::iRelativePosition) << "balanced blocks bring the counters back";
  EXPECT_GE(measured, int(out.size())) << "the measure pass answers enough for sheet and body";
}

TEST_F(Render, AttributeKindsWriteInlineTagsAndPendingAttributes) {
  UIManager* d = report();
  const FontId f = font("Arial", 9, FONATTR_BOLD | FONATTR_UNDERLINE);
  // The renderer's address and the values are captured by copy, because the parameters are gone by
  // the time publish runs the steps.
  auto fieldSteps = [&](Renderer** r, RenderValues v) {
    return std::vector<Step>{
        {[r, v](char* p) { return (*r = RendererBuilder::GetInstance(RendererBuilder::kField, v))->GenerateHead(p); }},
        text("Text"),
        {[r](char* p) { return (*r)->GenerateTail(p); }},
    };
  };
  Renderer* r = nullptr;
  // The tags close in the reverse of their opening order. Type 3 differs from type 2 here in
  // leaving out FACE.
  EXPECT_EQ("<DIV ALIGN=\"left\"><B><U><FONT SIZE=\"2\" COLOR=\"#000000\" FACE=\"Arial, sans serif\">Text</FONT></U></B></DIV>",
            publish(2, d, fieldSteps(&r, field(f, 1440, 2880))));
  EXPECT_EQ("<DIV ALIGN=\"left\"><B><U><FONT SIZE=\"2\" COLOR=\"#000000\">Text</FONT></U></B></DIV>",
            publish(3, d, fieldSteps(&r, field(f, 1440, 2880))));
  // A box's table: HEIGHT, WIDTH, BGCOLOR, BORDER in front of its own attributes; a frame of
  // width 0 keeps 0, a background of none gives no BGCOLOR.
  struct Case {
    std::uint32_t background;
    FormFrame frame;
    const char* table;
  };
  const Case cases[] = {
      {0x123456, FormFrame{0, 0x0000FF, 0}, "<TABLE HEIGHT=\"24\" WIDTH=\"96\" BGCOLOR=\"#563412\" BORDER=\"0\" CELLPADDING=0>"},
      {kRenderNone, FormFrame{5, 0x0000FF, 15}, "<TABLE HEIGHT=\"24\" WIDTH=\"96\" CELLPADDING=0>"},
  };
  for (const Case& c : cases) {
    RenderValues v;
    v.width = 1440;
    v.height = 360;
    v.element = "TABLE";
    v.background = c.background;
    v.frame = c.frame;
    // The caller writes the opening tag itself and the renderer puts its attributes in behind the
    // element name. Closing the box adds no text, so the expected string ends with the tag.
    const std::vector<Step> steps = {
        {[&](char* p) { return (r = RendererBuilder::GetInstance(RendererBuilder::kBox, v))->GenerateHead(p); }},
        text("<TABLE CELLPADDING=0>"),
        {[&](char* p) { return r->GenerateTail(p); }},
        {[&](char* p) { return r->CloseBlockElement(p); }},
    };
    EXPECT_EQ(c.table, publish(2, d, steps));
  }
}

TEST_F(Render, PositionsFollowTheEnclosingBlock) {
  UIManager* d = report();
  const FontId f = font("Arial", 10, FONATTR_REGULAR);
  struct Case {
    const char* what;
    int outer;  // -1 none
    const char* rule;
  };
  // At document level the top of 100 units is 6.67 pixels and rounds to 7. A band makes the field
  // relative and drops the top; a table frame drops the left too and keeps the width alone. The
  // field is id2 inside a block because the block has taken id1.
  const Case cases[] = {
      {"document level", -1, "SPAN.id1{\nposition: absolute; top: 7; left: 96;"},
      {"inside a band", RendererBuilder::kBand, "SPAN.id2{\nposition: relative; left: 96;"},
      {"inside a table frame", RendererBuilder::kTableFrame, "SPAN.id2{\nwidth: 192;"},
  };
  for (const Case& c : cases) {
    Renderer* outer = nullptr;
    Renderer* inner = nullptr;
    RenderValues block;
    block.width = 5000;
    // A table frame gets its tag from the caller, so the text step below is added exactly when an
    // element is named.
    block.element = c.outer == RendererBuilder::kTableFrame ? "TABLE" : nullptr;
    std::vector<Step> steps = {{[&](char* p) { return RendererBuilder::directors[0]->GenerateHeader(p); }}};
    if (c.outer >= 0) {
      steps.push_back({[&](char* p) { return (outer = RendererBuilder::GetInstance(c.outer, block))->GenerateHead(p); }});
      if (block.element) steps.push_back(text("<TABLE>"));
      steps.push_back({[&](char* p) { return outer->GenerateTail(p); }});
    }
    steps.push_back(
        {[&](char* p) { return (inner = RendererBuilder::GetInstance(RendererBuilder::kField, field(f, 1440, 2880)))->GenerateHead(p); }});
    steps.push_back({[&](char* p) { return inner->GenerateTail(p); }});
    // The block closes after the field's tail; closing it earlier would have the field placed as
    // if at document level.
    if (c.outer >= 0) steps.push_back({[&](char* p) { return outer->CloseBlockElement(p); }});
    steps.push_back({[&](char* p) { return RendererBuilder::directors[0]->GenerateFooter(); }, false});
    const std::string out = publish(0, d, steps);
    EXPECT_NE(std::string::npos, out.find(c.rule)) << c.what << "\n" << out;
    EXPECT_EQ(0, Renderer::iNoPosition + Renderer::iRelativePosition) << c.what;
  }
}

TEST_F(Render, SizeAttributesOfAHeadingCellAndPixelWidthsOfARow) {
  UIManager* d = report();
  Renderer* cell = nullptr;
  Renderer* row = nullptr;
  RenderValues th;
  th.element = "TH";
  th.width = 1000;
  // The heading's width is given as a share of this one: 1000 of 4000 makes 25%. It goes into the
  // tag as WIDTH, which leaves the cell's style rule empty, while the row's sizes become pixels in
  // its rule.
  th.referenceWidth = 4000;
  RenderValues tr;
  tr.element = "TR";
  tr.width = 1440;
  tr.height = 360;
  const std::vector<Step> steps = {
      {[&](char* p) { return RendererBuilder::directors[0]->GenerateHeader(p); }},
      {[&](char* p) { return (row = RendererBuilder::GetInstance(RendererBuilder::kRow, tr))->GenerateHead(p); }},
      text("<TR>"),
      {[&](char* p) { return row->GenerateTail(p); }},
      {[&](char* p) { return (cell = RendererBuilder::GetInstance(RendererBuilder::kHeaderCell, th))->GenerateHead(p); }},
      text("<TH>"),
      {[&](char* p) { return cell->GenerateTail(p); }},
      {[&](char* p) { return cell->CloseBlockElement(p); }},
      {[&](char* p) { return row->CloseBlockElement(p); }},
      {[&](char* p) { return RendererBuilder::directors[0]->GenerateFooter(); }, false},
  };
  const std::string out = publish(1, d, steps);
  EXPECT_NE(std::string::npos, out.find("TR.id1{\nwidth: 96;\nheight: 24;\n}\n")) << out;
  EXPECT_NE(std::string::npos, out.find("TH.id2{\n}\n")) << "a rule without items" << out;
  EXPECT_NE(std::string::npos, out.find("<TR class=\"id1\"><TH class=\"id2\" WIDTH=\"25%\">")) << out;
}

TEST_F(Render, TheBuilderChoosesTheDefaultKindAndFreesAnEarlierRun) {
  UIManager* d = report();
  RendererBuilder::SetDefaultRendererType(2);
  // Type 7 is none of 0 to 3, so the run takes the default set above.
  ASSERT_TRUE(RendererBuilder::CreateInstance(7, d));
  EXPECT_EQ(2, RendererBuilder::instance->type());
  EXPECT_EQ(0, RendererBuilder::instance->mode());
  ASSERT_TRUE(RendererBuilder::CreateInstance(1, d));  // the first run's objects go (LeakSanitizer)
  EXPECT_EQ(1, RendererBuilder::instance->type());
  RendererBuilder::DestroyInstance();
  EXPECT_EQ(nullptr, RendererBuilder::instance);
  EXPECT_EQ(nullptr, RendererBuilder::directors);
  char hex[7];
  RendererImplementation::ColorToHex(0x123456, hex);  // 0x00BBGGRR: red 56 first
  EXPECT_STREQ("563412", hex);
  // A write past the end the run was given is not made.
  std::vector<char> small(8, '\0');
  ASSERT_TRUE(RendererBuilder::CreateInstance(0, d));
  RendererBuilder::ResetInstance();
  // The sheet's opening text is 28 characters and the limit leaves 8. It is refused whole, not cut
  // short, so all eight bytes stay zero.
  RendererBuilder::SetOutputLimit(small.data() + small.size());
  RendererBuilder::directors[0]->GenerateHeader(small.data());
  EXPECT_TRUE(RendererBuilder::Overflowed());
  EXPECT_EQ(std::string(8, '\0'), std::string(small.begin(), small.end()));
}
// A writer that writes more style rules than it measured: the rules past the sheet's space are
// refused (the run marked overflowed), and nothing is written beyond it, even while the element
// itself lies in another buffer whose limit is further on.
TEST_F(Render, RulesBeyondTheMeasuredSheetAreNotWritten) {
  UIManager* d = report();
  ASSERT_TRUE(RendererBuilder::CreateInstance(0, d));
  const int measured = RendererBuilder::directors[0]->GenerateHeader(nullptr);
  RendererBuilder::ResetInstance();
  // Just the header was measured, so the sheet has no room for a rule. The limit set next includes
  // the 8 spare bytes, so it is the measured size, not the limit, that must keep them zero.
  std::vector<char> sheet(std::size_t(measured) + 8, '\0');
  RendererBuilder::SetOutputLimit(sheet.data() + sheet.size());
  ASSERT_EQ(measured, RendererBuilder::directors[0]->GenerateHeader(sheet.data()));
  std::vector<char> body(4096, '\0');
  RendererBuilder::SetOutputLimit(body.data() + body.size());
  // This field was not part of the measuring, so its rule finds no space. Its element is still
  // written to the body with its class, although the rule for id1 is missing.
  Renderer* r = RendererBuilder::GetInstance(RendererBuilder::kField, field(0, 1440, 2880));
  const int n = r->GenerateHead(body.data());
  r->GenerateTail(body.data() + n);
  EXPECT_TRUE(RendererBuilder::Overflowed());
  EXPECT_EQ("<STYLE type=\"text/css\"><!--\n", std::string(sheet.data(), std::size_t(measured)));
  EXPECT_EQ(std::string(8, '\0'), std::string(sheet.data() + measured, 8)) << "nothing past the sheet's space";
  EXPECT_EQ(0, std::strncmp(body.data(), "<SPAN class=\"id1\">", 18)) << body.data();
  RendererBuilder::DestroyInstance();
}
}  // namespace render_test
