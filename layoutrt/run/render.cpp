// The renderer family: the four HTML implementations (a style sheet with positions, a style
// sheet with size attributes, HTML 4.0 and HTML 3.2 attributes and tags), the fourteen directors
// and the builder of a publishing run.
#include "layoutrt/render.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "layoutrt/shapes.h"

namespace layoutrt {
// Counts the open blocks that are not relatively positioned. GenerateTail raises it and
// CloseBlockElement lowers it; while it is above 0, GenerateHead writes no position, so the
// contents simply flow inside their block.
std::int32_t Renderer::iNoPosition = 0;
// Counts the open relatively positioned blocks. With one open and iNoPosition at 0, an object gets
// a relative position instead of an absolute one.
std::int32_t Renderer::iRelativePosition = 0;
RendererImplementation* RendererBuilder::instance = nullptr;
// Owned array with one director for each row of kDirectors. They all write through the single
// instance, so DestroyInstance frees both together.
Renderer** RendererBuilder::directors = nullptr;
int RendererBuilder::DefaultRendererType = 0;

namespace lrrender {
const char* const kAlignNames[4] = {"left", "center", "right", "justify"};
// A value above 3 falls back to left instead of reading past the table.
const char* alignName(std::uint8_t a) { return kAlignNames[a < 4 ? a : 0]; }
// WriteBorder drops style 5 before asking here; a number without a case of its own becomes solid.
const char* borderStyle(std::uint8_t style) {
  switch (style) {
    case 6:
    case 7:
    case 8: return "double";
    case 9:
    case 11: return "outset";
    case 10:
    case 12: return "inset";
    case 13: return "ridge";
    default: return "solid";
  }
}
std::string format(const char* f, const char* a = "", const char* b = "", const char* c = "", const char* d = "",
                   const char* e = "") {
  // A longer result is cut at 511 characters, so this suits short patterns. Arguments the pattern
  // does not use are ignored by snprintf.
  char out[512];
  std::snprintf(out, sizeof out, f, a, b, c, d, e);
  return out;
}
std::string decimal(long v) { return std::to_string(v); }

// A null position stays null, so offsets can be chained while measuring without a buffer.
char* advance(char* p, int n) { return p ? p + n : nullptr; }

// What the style-sheet kinds share for the run: where the sheet is written, its length counted
// while measuring, and the class counter.
struct Sheet {
  char* position = nullptr;
  char* end = nullptr;  // the end of the space the sheet was given: nothing is written past it
  // Grows with each piece of sheet text while measuring; in write mode GenerateHeader reserves
  // exactly this much space in front of the body.
  int length = 0;
  // Numbers the classes. GenerateHeader restarts it, so an element gets the same class name, and
  // the same length of text, in both passes.
  int counter = 0;
};
Sheet gSheet;
// Points at one of the builder's directors and owns nothing; DestroyInstance clears it because the
// director is deleted there.
Renderer* gBandRenderer = nullptr;
}  // namespace lrrender

using namespace lrrender;

// ---- The common part ----------------------------------------------------------------------------
RendererImplementation::RendererImplementation(int type, UIManager* document) : type_(type), document_(document) {
  // Without a form record the margin keeps its initial value. It is used for absolute positions,
  // not for relative ones.
  if (const FormMgr* f = FMrecord(document)) topMargin_ = f->margins.top;
}
RendererImplementation::~RendererImplementation() = default;
// These defaults write nothing and answer a length of 0, so a kind overrides just what it can
// express. The HTML attribute kinds, for example, leave position, hidden state and line height at
// these defaults.
int RendererImplementation::GenerateHeader(char*) { return 0; }
int RendererImplementation::GenerateFooter() { return 0; }
int RendererImplementation::ElementHead(char*) { return 0; }
int RendererImplementation::ElementTail(char*) { return 0; }
int RendererImplementation::CloseBlock(char*) { return 0; }
int RendererImplementation::InitHeader(char*) { return 0; }
int RendererImplementation::WriteWidth(char*, int) { return 0; }
int RendererImplementation::WriteHeight(char*) { return 0; }
int RendererImplementation::WritePosition(char*, int) { return 0; }
int RendererImplementation::WriteBorder(char*) { return 0; }
int RendererImplementation::WriteHidden(char*) { return 0; }
int RendererImplementation::WriteFont(char*) { return 0; }
int RendererImplementation::WriteColor(char*) { return 0; }
int RendererImplementation::WriteBackground(char*) { return 0; }
int RendererImplementation::WriteTextAlign(char*) { return 0; }
int RendererImplementation::WriteLineHeight(char*) { return 0; }

// Must run before anything of the element is written: InsertAttribute later finds the tag name
// from this start, and flags left by the previous element would add attributes to this one.
void RendererImplementation::BeginElement(char* buffer) {
  elementStart_ = buffer;
  pendingCellSpacing_ = pendingBackground_ = false;
}

// Writes n bytes without a terminator, and only in write mode. The answer is n even when the text
// is refused, so callers' offsets stay in step with the measured ones and the overflow shows in
// the flag alone.
int RendererImplementation::Put(char* at, const char* text, int n) {
  if (mode_ == 1 && n > 0) {
    if (!at || (limit_ && at + n > limit_)) {
      overflow_ = true;
      return n;
    }
    std::memcpy(at, text, std::size_t(n));
  }
  return n;
}
int RendererImplementation::Put(char* at, const char* text) { return Put(at, text, int(std::strlen(text))); }

// Opens a gap right behind the tag name and puts a blank and the text there, where end is the end
// of all text written since the element began. A later attribute therefore stands before an
// earlier one: inserting WIDTH and then HEIGHT gives HEIGHT first. An object without an element
// name has no tag to extend and answers 0.
int RendererImplementation::InsertAttribute(char* end, const char* text) {
  const char* name = v_.element;
  if (!name) return 0;
  const int length = int(std::strlen(text));
  // Measuring answers the blank plus the text before any pointer is looked at, so a null buffer is
  // fine here.
  if (mode_ != 1) return length + 1;
  char* at = elementStart_ ? elementStart_ + 1 + std::strlen(name) : nullptr;
  if (!at || !end || end < at || (limit_ && end + length + 1 > limit_)) {
    overflow_ = true;
    return length + 1;
  }
  const char was = *at;
  // The two ranges overlap, hence memmove. Everything up to end moves, including content and
  // closing tags already written after the opening tag.
  std::memmove(at + length + 1, at, std::size_t(end - at));
  at[0] = ' ';
  std::memcpy(at + 1, text, std::size_t(length));
  // Keeps the tag closed when nothing followed its name; otherwise a blank separates the new
  // attribute from the next one.
  at[length + 1] = was == '>' ? '>' : ' ';
  return length + 1;
}

// Writes what the director could only note in WriteAttributes, because the opening tag these
// attributes belong to has to be in the buffer first.
int RendererImplementation::WritePendingAttributes(char* end) {
  int n = 0;
  if (pendingCellSpacing_) {
    // The spacing is the mean of both directions: 120 and 60 twips give 90, which is 6 pixels at
    // 96 to the inch.
    const std::string t = "CELLSPACING=\"" + decimal(TwipsToPixel((v_.spacingX + v_.spacingY) >> 1)) + "\"";
    n += InsertAttribute(advance(end, n), t.c_str());
  }
  if (pendingBackground_) {
    char hex[7];
    // A document without a colour is written as white rather than left to the browser.
    ColorToHex(v_.background == kRenderNone ? 0xFFFFFF : v_.background, hex);
    n += InsertAttribute(advance(end, n), ("BGCOLOR=\"#" + std::string(hex) + "\"").c_str());
  }
  return n;
}

// The colour holds red in its lowest byte while HTML wants red first, so the outer pairs of digits
// change places: 0x0000FF prints as 0000FF and becomes FF0000. The buffer needs 7 bytes for six
// digits and the terminator.
void RendererImplementation::ColorToHex(std::uint32_t colour, char out[7]) {
  std::snprintf(out, 7, "%06X", unsigned(colour & 0xFFFFFF));
  std::swap(out[0], out[4]);
  std::swap(out[1], out[5]);
}

// Uses the document's own scale when it has one, otherwise 96 pixels to the inch of 1440 twips.
int RendererImplementation::TwipsToPixel(std::int32_t twips) const {
  if (document_ && document_->scaleX) {
    LongPoint p{twips, 0};
    UIM_def_pos2Pix(document_, &p, &p, 1);
    return p.x;
  }
  // 64 bits keep the product from overflowing. Halves round away from zero on both sides: 8 twips
  // give 768 + 720 = 1488, so 1 pixel, 7 twips give 0, and -8 gives -1.
  const std::int64_t t = std::int64_t(twips) * 96;
  return int(t >= 0 ? (t + 720) / 1440 : -((-t + 720) / 1440));
}

// Whole percent, cut and not rounded: 1499 of 5000 gives 29. A reference of 0 answers 0 and avoids
// the division.
int RendererImplementation::PercentValue() const { return v_.referenceWidth ? v_.width * 100 / v_.referenceWidth : 0; }

namespace lrrender {
// ---- Types 0 and 1: the style sheet -----------------------------------------------------------
class StyleSheetRenderer : public RendererImplementation {
 public:
  using RendererImplementation::RendererImplementation;
  // Starts the sheet in either pass. Measuring must come first: it leaves the total in
  // gSheet.length, and the write pass answers that total so the body begins behind the whole sheet
  // while rules are still being filled in.
  int GenerateHeader(char* buffer) override {
    static const char kOpen[] = "<STYLE type=\"text/css\"><!--\n";
    gSheet.counter = 0;
    // Forgets a rule left open by an earlier pass, which would otherwise put a stray closing brace
    // at the start of this sheet.
    ruleOpen_ = false;
    if (mode_ == 1) {
      Put(buffer, kOpen, 28);
      gSheet.position = advance(buffer, 28);
      gSheet.end = buffer ? buffer + gSheet.length : nullptr;
      // The reserved space may reach past the run's limit; the nearer of the two ends counts.
      if (limit_ && gSheet.end > limit_) gSheet.end = limit_;
      return gSheet.length;
    }
    gSheet.length = 28;
    gSheet.position = gSheet.end = nullptr;
    return 28;
  }
  int GenerateFooter() override {
    // A rule is closed by the next element's head, so the last one has to be closed here.
    const int closing = closeRule();
    sheet("--></STYLE>\n");
    return 12 + closing;
  }
  // Closes the previous rule and opens one for this element. An object with an element name gets
  // its class in ElementTail, once the tag exists; one without is wrapped here in a DIV if it is a
  // block, or else in a SPAN.
  int ElementHead(char* buffer) override {
    int n = closeRule();
    ++gSheet.counter;
    std::snprintf(className_, sizeof className_, "id%d", gSheet.counter);
    hasItems_ = false;
    ruleOpen_ = true;
    const char* element = v_.element ? v_.element : v_.block ? "DIV" : "SPAN";
    n += sheet(format("%s.%s{\n", element, className_));
    // The rule's length counts only while measuring. In write mode it went to the sheet, so the
    // answer covers just what was put into the body buffer.
    if (!v_.element) return (mode_ == 0 ? n : 0) + Put(buffer, format("<%s class=\"%s\">", element, className_).c_str());
    return mode_ == 0 ? n : 0;
  }
  // A named element receives its class attribute, a SPAN is closed at once, and a DIV stays open
  // for its contents until CloseBlock.
  int ElementTail(char* buffer) override {
    if (v_.element) return InsertAttribute(buffer, format("class=\"%s\"", className_).c_str());
    if (v_.block) return 0;
    return Put(buffer, "</SPAN>");
  }
  int CloseBlock(char* buffer) override { return v_.element ? 0 : Put(buffer, "</DIV>"); }
  int InitHeader(char* buffer) override {
    // The sheet of a single object goes at the buffer given, within the run's limit.
    if (!gSheet.position) {
      gSheet.position = buffer;
      gSheet.end = limit_;
    }
    return 0;
  }
  int WriteWidth(char*, int percent) override { return item("width: " + widthText(percent)); }
  int WriteHeight(char*) override { return item("height: " + decimal(TwipsToPixel(v_.height))); }
  int WritePosition(char*, int absolute) override {
    // The top margin is added for absolute positions only; a relative object gets just its left
    // offset and keeps its vertical place in the flow.
    if (absolute)
      return item("position: absolute; top: " + decimal(TwipsToPixel(v_.top + topMargin_)) +
                  "; left: " + decimal(TwipsToPixel(v_.left)));
    return item("position: relative; left: " + decimal(TwipsToPixel(v_.left)));
  }
  int WriteBorder(char*) override {
    // Style 5 or a missing colour means no border, so no item is written.
    if (v_.frame.style == 5 || v_.frame.colour == kRenderNone) return 0;
    std::string width = decimal(TwipsToPixel(v_.frame.thickness));
    // A thin line that rounds to 0 pixels would vanish, so it becomes 1. Only the number 0 itself
    // starts with that digit; 10 is left alone.
    if (width[0] == '0') width[0] = '1';
    char hex[7];
    ColorToHex(v_.frame.colour, hex);
    return item("border: " + width + "px " + borderStyle(v_.frame.style) + " #" + hex);
  }
  int WriteHidden(char*) override { return v_.hidden ? item("display: none") : 0; }
  // Builds the font shorthand, whose order is fixed by CSS: weight and style, then size, then
  // faces. Bold at 12 points with the face Arial gives "font: bold 12pt Arial", with the family
  // name, if there is one, as a fallback after a comma.
  int WriteFont(char*) override {
    const DWORD a = fonGetAttributes(v_.font);
    std::string words;
    if (a & 0x2) words += " bold";
    if (a & 0x4) words += " italic";
    const char* face = fonGetFaceName(v_.font);
    const char* family = fonGetFamilyName(v_.font, 0);
    std::string text = "font:" + words + " " + decimal(fonGetPointSize(v_.font)) + "pt " + (face ? face : "") +
                       (family && *family ? std::string(", ") + family : std::string());
    // Line-through and underline are not part of the shorthand and need a property of their own;
    // both can stand in it together.
    std::string decorations;
    if (a & 0x8) decorations += " line-through";
    if (a & 0x10) decorations += " underline";
    if (!decorations.empty()) text += "; text-decoration:" + decorations;
    return item(text);
  }
  int WriteColor(char*) override {
    char hex[7];
    // Text without a colour is written as black, whereas a missing background writes no item at
    // all.
    ColorToHex(v_.textColour == kRenderNone ? 0 : v_.textColour, hex);
    return item(std::string("color: #") + hex);
  }
  int WriteBackground(char*) override {
    if (v_.background == kRenderNone) return 0;
    char hex[7];
    ColorToHex(v_.background, hex);
    return item(std::string("background: #") + hex);
  }
  int WriteTextAlign(char*) override { return item(std::string("text-align: ") + alignName(v_.alignment)); }
  int WriteLineHeight(char*) override {
    // Spacing 1 gives 150%, 2 gives 200% and 7 gives 450%; anything outside 1 to 7 keeps the
    // browser's own line height.
    if (v_.lineSpacing < 1 || v_.lineSpacing > 7) return 0;
    return item("line-height: " + decimal(100 + 50 * v_.lineSpacing) + "%");
  }

 protected:
  // Text of the style sheet: written at its position (write mode) or counted (measure mode).
  int sheet(const std::string& text) {
    // The length is answered even when the text is refused, as in Put.
    const int n = int(text.size());
    if (mode_ == 1) {
      // Rules that would run past the sheet's space are refused (the run is marked overflowed),
      // whatever buffer the element being written lies in.
      if (!gSheet.position || !gSheet.end || gSheet.position + n > gSheet.end) {
        overflow_ = true;
        return n;
      }
      if (n > 0) std::memcpy(gSheet.position, text.data(), std::size_t(n));
      gSheet.position = advance(gSheet.position, n);
    } else {
      gSheet.length += n;
    }
    return n;
  }
  // A style item of the current rule; the answer counts only while measuring.
  int item(const std::string& text, int = 0) {
    // The separator goes before each item but the first, because it is not known at that point
    // whether another one follows.
    const int n = sheet(hasItems_ ? ";\n" + text : text);
    hasItems_ = true;
    return mode_ == 0 ? n : 0;
  }
  int closeRule() {
    if (!ruleOpen_) return 0;
    ruleOpen_ = false;
    // The last item still lacks its semicolon; a rule without items needs only the brace.
    const int n = sheet(hasItems_ ? ";\n}\n" : "}\n");
    return mode_ == 0 ? n : 0;
  }
  std::string widthText(int percent) const {
    return percent ? decimal(PercentValue()) + "%" : decimal(TwipsToPixel(v_.width));
  }
  // Set in ElementHead and read in ElementTail, so an element's tail must be generated before the
  // next head replaces the name.
  char className_[24] = {};
  bool hasItems_ = false, ruleOpen_ = false;
};

// Leaves positions out and writes some sizes as tag attributes. Those have to wait for
// ElementTail, when the opening tag is in the buffer, so the Write methods only set flags for
// them.
class StyleSizeRenderer : public StyleSheetRenderer {
 public:
  using StyleSheetRenderer::StyleSheetRenderer;
  int ElementHead(char* buffer) override {
    pendingWidth_ = pendingHeight_ = false;
    return StyleSheetRenderer::ElementHead(buffer);
  }
  int WriteWidth(char* buffer, int percent) override {
    if (percent) {
      pendingWidth_ = true;
      return 0;
    }
    // A width in twips still goes into the sheet; just the percentage is deferred.
    return StyleSheetRenderer::WriteWidth(buffer, 0);
  }
  int WriteHeight(char*) override {
    pendingHeight_ = true;
    return 0;
  }
  int WritePosition(char*, int) override { return 0; }
  int ElementTail(char* buffer) override {
    int n = 0;
    if (pendingWidth_) n += InsertAttribute(buffer, ("WIDTH=\"" + decimal(PercentValue()) + "%\"").c_str());
    // The height joins a percentage width as an attribute, and otherwise goes into the sheet. That
    // works this late because the element's rule stays open until the next head.
    if (pendingHeight_) {
      if (pendingWidth_)
        n += InsertAttribute(advance(buffer, n), ("HEIGHT=\"" + decimal(TwipsToPixel(v_.height)) + "\"").c_str());
      else
        n += item("height: " + decimal(TwipsToPixel(v_.height)));
    }
    // The insertions above moved the end of the text, so the class attribute needs the advanced
    // position.
    return n + StyleSheetRenderer::ElementTail(advance(buffer, n));
  }

 private:
  bool pendingWidth_ = false, pendingHeight_ = false;
};

// ---- Types 2 and 3: attributes and inline tags ------------------------------------------------
class Html40Renderer : public RendererImplementation {
 public:
  using RendererImplementation::RendererImplementation;
  // Writes nothing itself, but clears what the previous element noted, since ElementTail decides
  // from these flags which tags to close and which attributes to insert.
  int ElementHead(char*) override {
    divAlign_ = fontTags_ = border_ = background_ = width_ = percent_ = height_ = false;
    bold_ = italic_ = underline_ = strike_ = false;
    return 0;
  }
  int WriteWidth(char*, int percent) override {
    width_ = true;
    percent_ = percent != 0;
    return 0;
  }
  int WriteHeight(char*) override {
    height_ = true;
    return 0;
  }
  int WriteBorder(char*) override {
    border_ = true;
    return 0;
  }
  int WriteBackground(char*) override {
    background_ = true;
    return 0;
  }
  // Opens a DIV at once; divAlign_ makes ElementTail close it.
  int WriteTextAlign(char* buffer) override {
    divAlign_ = true;
    return Put(buffer, format("<DIV ALIGN=\"%s\">", alignName(v_.alignment)).c_str());
  }
  // Opens the tags around the text and notes each one for ElementTail. The text colour goes into
  // the FONT tag as well, because WriteColor writes nothing in this kind.
  int WriteFont(char* buffer) override {
    const DWORD a = fonGetAttributes(v_.font);
    std::string out;
    if (a & 0x2) out += "<B>", bold_ = true;
    if (a & 0x4) out += "<I>", italic_ = true;
    if (a & 0x10) out += "<U>", underline_ = true;
    if (a & 0x8) out += "<STRIKE>", strike_ = true;
    const int points = fonGetPointSize(v_.font);
    // Maps points to the seven HTML sizes by upper bound: 8 points are size 1, 12 are size 3, 16
    // are size 4, and 30 or more are size 7.
    const int size = points <= 8 ? 1 : points <= 10 ? 2 : points <= 13 ? 3 : points <= 16 ? 4 : points <= 21 ? 5
                     : points <= 29 ? 6 : 7;
    char hex[7];
    ColorToHex(v_.textColour == kRenderNone ? 0 : v_.textColour, hex);
    out += "<FONT SIZE=\"" + decimal(size) + "\" COLOR=\"#" + hex + "\"";
    // Type 3 leaves the FACE attribute out; this test is what sets it apart from type 2.
    if (type_ == 2) {
      const char* face = fonGetFaceName(v_.font);
      const char* family = fonGetFamilyName(v_.font, 0);
      // Face names come from the font catalogue, which holds any name a document gave.
      out += std::string(" FACE=\"") + RMattributeText(face ? face : "") +
             (family && *family ? ", " + RMattributeText(family) : std::string()) + "\"";
    }
    out += ">";
    fontTags_ = true;
    return Put(buffer, out.c_str());
  }
  int ElementTail(char* buffer) override {
    std::string closing;
    // Closes in the reverse of the order in which WriteTextAlign and WriteFont opened, so the tags
    // nest properly.
    if (fontTags_) closing += "</FONT>";
    if (strike_) closing += "</STRIKE>";
    if (underline_) closing += "</U>";
    if (italic_) closing += "</I>";
    if (bold_) closing += "</B>";
    if (divAlign_) closing += "</DIV>";
    // The closing tags go first: each attribute inserted afterwards shifts everything from the tag
    // name up to the end, and that end has to include them.
    int n = Put(buffer, closing.c_str());
    if (border_ && v_.frame.style != 5 && v_.frame.colour != kRenderNone)
      n += InsertAttribute(advance(buffer, n), ("BORDER=\"" + decimal(TwipsToPixel(v_.frame.thickness)) + "\"").c_str());
    if (background_ && v_.background != kRenderNone) {
      char hex[7];
      ColorToHex(v_.background, hex);
      n += InsertAttribute(advance(buffer, n), ("BGCOLOR=\"#" + std::string(hex) + "\"").c_str());
    }
    if (width_) {
      const std::string w = percent_ ? decimal(PercentValue()) + "%" : decimal(TwipsToPixel(v_.width));
      n += InsertAttribute(advance(buffer, n), ("WIDTH=\"" + w + "\"").c_str());
    }
    if (height_) n += InsertAttribute(advance(buffer, n), ("HEIGHT=\"" + decimal(TwipsToPixel(v_.height)) + "\"").c_str());
    return n;
  }

 private:
  bool divAlign_ = false, fontTags_ = false, border_ = false, background_ = false, width_ = false, percent_ = false,
       height_ = false, bold_ = false, italic_ = false, underline_ = false, strike_ = false;
};
// Adds no code of its own; the type number 3 given to the base class makes the difference.
class Html32Renderer : public Html40Renderer {
 public:
  using Html40Renderer::Html40Renderer;
};

// ---- The directors --------------------------------------------------------------------------
enum Item { kWidth, kWidthPercent, kHeight, kBackground, kBorder, kHidden, kAlign, kColour, kFont, kLineHeight,
            kCellSpacing, kDocBackground };
// Describes one kind of object: its tag, whether it holds others as a block, whether that block is
// relatively positioned, and which properties are written, in order.
struct DirectorRow {
  const char* element;
  bool block, relative;
  std::vector<Item> items;
};
// One class serves every kind of object: the row says what to write and the implementation says
// how.
class TableDirector : public Renderer {
 public:
  TableDirector(RendererImplementation* impl, const DirectorRow* row) : Renderer(impl), row_(row) {}
  int WriteAttributes(char* buffer) override {
    int n = 0;
    // The order of the items matters. Alignment stands before font in the rows that have both, and
    // the HTML kinds close FONT before DIV; swapping the items would cross the tags.
    for (Item i : row_->items) {
      char* at = advance(buffer, n);
      switch (i) {
        case kWidth: n += impl_->WriteWidth(at, 0); break;
        case kWidthPercent: n += impl_->WriteWidth(at, 1); break;
        case kHeight: n += impl_->WriteHeight(at); break;
        case kBackground: n += impl_->WriteBackground(at); break;
        case kBorder: n += impl_->WriteBorder(at); break;
        case kHidden: n += impl_->WriteHidden(at); break;
        case kAlign: n += impl_->WriteTextAlign(at); break;
        case kColour: n += impl_->WriteColor(at); break;
        case kFont: n += impl_->WriteFont(at); break;
        case kLineHeight: n += impl_->WriteLineHeight(at); break;
        // This item and the next add no text here; WritePendingAttributes writes them at the tail.
        case kCellSpacing: impl_->SetPendingCellSpacing(); break;
        case kDocBackground: impl_->SetPendingBackground(); break;
      }
    }
    return n;
  }
  bool IsBlockElement() const override { return row_->block; }
  bool IsRelativelyPositioned() const override { return row_->relative; }
  const char* ElementName() const override { return row_->element; }

 private:
  const DirectorRow* row_;
};
// Indexed by the director constants passed to GetInstance, so a row may not move without its
// constant. Directors keep pointers into this table, which lives as long as the program.
const DirectorRow kDirectors[RendererBuilder::NUM_TYPES_OF_UIOBJECTS] = {
    {nullptr, false, false, {}},
    {"IMG", false, false, {kWidth, kBorder, kHidden}},
    {"TABLE", true, false, {kWidth, kHeight, kBackground, kBorder, kHidden}},
    {"IMG", false, false, {kWidth, kBackground, kBorder, kHidden}},
    {nullptr, false, false, {kWidth, kAlign, kColour, kBackground, kFont, kBorder, kHidden}},
    {"BODY", false, false, {kDocBackground}},
    {"TABLE", true, false, {kWidth, kBackground, kBorder, kHidden}},
    {"TABLE", true, false, {kWidth, kBackground, kBorder, kCellSpacing, kHidden}},
    {"TABLE", true, false, {kWidth, kBackground, kBorder, kHidden}},
    {nullptr, true, true, {}},
    {"TABLE", true, false, {kWidth, kBackground, kHidden}},
    {"TH", true, false, {kWidthPercent, kHidden}},
    {"TR", true, false, {kWidth, kHeight, kBackground, kHidden}},
    {nullptr, false, false, {kWidth, kHeight, kAlign, kColour, kBackground, kFont, kLineHeight, kBorder, kHidden}},
};

// Fills in the place, size and hidden state shared by all objects; the callers add the element
// name, colours and frame they need.
RenderValues rectOf(const UIObject* o) {
  RenderValues v;
  v.left = o->left;
  v.top = o->top;
  v.width = o->width;
  v.height = o->height;
  v.hidden = (o->modeBits & kUIMHiddenByContainer) != 0;
  return v;
}
}  // namespace lrrender

// ---- Renderer ----------------------------------------------------------------------------------
int Renderer::GenerateHead(char* buffer) {
  // Has to come before ElementHead, as it records where the element starts and drops the previous
  // element's pending attributes.
  impl_->BeginElement(buffer);
  int n = impl_->ElementHead(buffer);
  // The counters describe the blocks around this object. Outside every block it is placed
  // absolutely, directly inside a band relatively, and inside a table not at all.
  if (iNoPosition < 1) n += impl_->WritePosition(buffer, iRelativePosition < 1 ? 1 : 0);
  return n + WriteAttributes(advance(buffer, n));
}
int Renderer::GenerateTail(char* buffer) {
  int n = impl_->WritePendingAttributes(buffer);
  n += impl_->ElementTail(advance(buffer, n));
  // Raised only after the block's own head and tail, so a block is placed by its surroundings and
  // the change reaches just the objects inside it.
  if (IsBlockElement()) ++(IsRelativelyPositioned() ? iRelativePosition : iNoPosition);
  return n;
}
// Each block whose tail was generated needs exactly one call here, or the count stays up and later
// objects lose their position.
int Renderer::CloseBlockElement(char* buffer) {
  if (IsBlockElement()) --(IsRelativelyPositioned() ? iRelativePosition : iNoPosition);
  return impl_->CloseBlock(buffer);
}

// ---- RendererBuilder ---------------------------------------------------------------------------
Renderer* RendererBuilder::CreateInstance(int type, UIManager* document) {
  // There is one run at a time; starting another ends the previous one and makes its directors
  // invalid.
  DestroyInstance();
  if (type < 0 || type > 3) type = DefaultRendererType;
  switch (type) {
    case 0: instance = new (std::nothrow) StyleSheetRenderer(0, document); break;
    case 1: instance = new (std::nothrow) StyleSizeRenderer(1, document); break;
    case 2: instance = new (std::nothrow) Html40Renderer(2, document); break;
    default: instance = new (std::nothrow) Html32Renderer(3, document); break;
  }
  if (!instance) return nullptr;
  // The empty parentheses set every slot to null, so a director that cannot be allocated is
  // recognised by GetInstance, which answers null for it.
  directors = new (std::nothrow) Renderer*[NUM_TYPES_OF_UIOBJECTS]();
  if (!directors) {
    DestroyInstance();
    return nullptr;
  }
  for (int i = 0; i < NUM_TYPES_OF_UIOBJECTS; ++i) directors[i] = new (std::nothrow) TableDirector(instance, &kDirectors[i]);
  gSheet = Sheet{};
  // A run starts outside every block, even after one that ended without closing its blocks.
  Renderer::iNoPosition = Renderer::iRelativePosition = 0;
  return directors[0];
}

// Changes the run over to writing. The sheet is not reset here, because GenerateHeader still needs
// the length counted while measuring.
void RendererBuilder::ResetInstance() {
  Renderer::ResetInstance();
  if (instance) instance->SetWriteMode();
}

void RendererBuilder::DestroyInstance() {
  if (!instance && !directors) return;
  delete instance;
  instance = nullptr;
  if (directors) {
    for (int i = 0; i < NUM_TYPES_OF_UIOBJECTS; ++i) {
      // Should one director stand in several slots, the later ones are cleared so that it is
      // deleted once.
      for (int j = 0; j < i; ++j)
        if (directors[j] == directors[i]) directors[i] = nullptr;
      delete directors[i];
    }
    delete[] directors;
    directors = nullptr;
  }
  gBandRenderer = nullptr;
}

// Does nothing without a run, so the limit has to be set after CreateInstance.
void RendererBuilder::SetOutputLimit(char* end) {
  if (instance) instance->SetLimit(end);
}
char* RendererBuilder::OutputLimit() { return instance ? instance->limit() : nullptr; }
bool RendererBuilder::Overflowed() { return instance && instance->overflowed(); }
// Without a run there is no limit to compare with, and any non-null position is accepted.
bool RendererBuilder::Fits(char* at, int n) { return instance ? instance->Fits(at, n) : at != nullptr; }

Renderer* RendererBuilder::GetInstance(int director, const RenderValues& values) {
  if (!instance || !directors || director < 0 || director >= NUM_TYPES_OF_UIOBJECTS) return nullptr;
  Renderer* r = directors[director];
  if (!r) return nullptr;
  // All directors share this one set of values. Selecting a renderer overwrites those of the
  // previous object, so an object's head and tail should be generated before the next is selected.
  RenderValues& v = instance->values();
  v = values;
  // Taken from the director's row, whatever the caller filled in; without an element name it
  // decides between DIV and SPAN.
  v.block = r->IsBlockElement();
  return r;
}

Renderer* RendererBuilder::GetInstance(ReportBand* band) {
  RenderValues v = rectOf(band);
  v.top += 270;
  // A band is written visible even if its object carries the hidden bit.
  v.hidden = false;
  return GetInstance(kBand, v);
}
Renderer* RendererBuilder::GetInstance(FormBox* box) {
  RenderValues v = rectOf(box);
  v.element = "TABLE";
  v.background = box->fill;
  v.frame = box->frame;
  return GetInstance(kBox, v);
}
Renderer* RendererBuilder::GetInstance(FormField* field, int asTable) {
  RenderValues v = rectOf(field);
  // Left unset otherwise, which tells the style-sheet kinds to write a tag of their own around the
  // field.
  if (asTable) v.element = "TABLE";
  v.textColour = field->fontColour;
  v.background = field->colour;
  v.frame = field->frame;
  v.font = field->font;
  v.alignment = field->alignment;
  return GetInstance(asTable ? kFieldTable : kField, v);
}
Renderer* RendererBuilder::GetInstance(FormBitmap* bitmap) {
  RenderValues v = rectOf(bitmap);
  v.element = "IMG";
  v.frame = bitmap->frame;
  return GetInstance(kBitmap, v);
}
Renderer* RendererBuilder::GetInstance(FormRecord* record, int asTable) {
  RenderValues v = rectOf(record);
  v.element = asTable ? "TABLE" : "TR";
  v.background = record->colour;
  v.frame = record->frame;
  return GetInstance(asTable ? kRecordTable : kRow, v);
}
Renderer* RendererBuilder::GetInstance(FormTable* table) {
  RenderValues v = rectOf(table);
  v.element = "TABLE";
  v.background = table->colour;
  // The header's width, when there is one, replaces that of the table object.
  if (table->header) v.width = table->header->width;
  return GetInstance(kTableFrame, v);
}
Renderer* RendererBuilder::GetInstance(FormHeader* header) {
  RenderValues v = rectOf(header);
  v.element = "TR";
  v.background = header->colour;
  return GetInstance(kRow, v);
}
Renderer* RendererBuilder::GetInstance(FormHeader* header, int column) {
  RenderValues v = rectOf(header);
  v.element = "TH";
  v.background = header->colour;
  FormTable* t = header->table;
  // The cell's width is written as a percentage of this: the whole table, or the header if it has
  // no table.
  v.referenceWidth = t ? t->width : header->width;
  // The column's right edge less the previous one's (none before the first), less 1.
  std::int32_t right = 0, previous = 0;
  if (t && t->edges && column >= 0 && std::uint32_t(column) < t->columnCount) {
    right = t->edges[column];
    previous = column > 0 ? t->edges[column - 1] : 0;
  }
  // With edges at 1000 and 2500, column 1 is 2500 - 1000 - 1 = 1499 twips wide, which is 29
  // percent of a table of 5000; column 0 is 999 wide, or 19 percent.
  v.width = right - previous - 1;
  return GetInstance(kHeaderCell, v);
}
Renderer* RendererBuilder::GetInstance(FormMultiRecord* multi) {
  RenderValues v = rectOf(multi);
  v.element = "TABLE";
  v.background = multi->colour;
  v.frame = multi->frame;
  // Both separations end up in the one CELLSPACING attribute, as their mean.
  v.spacingX = multi->xSeparation;
  v.spacingY = multi->ySeparation;
  return GetInstance(kMultiRecord, v);
}
Renderer* RendererBuilder::GetInstance(UIManager* document) {
  RenderValues v;
  v.element = "BODY";
  const FormMgr* f = FMrecord(document);
  v.left = document ? document->left : 0;
  v.top = document ? document->top : 0;
  // Without a form record the colour is missing, and the pending background then comes out as
  // white.
  v.background = f ? f->colour : kRenderNone;
  Renderer* r = GetInstance(kDocument, v);
  return r;
}

// Selects the band for the three calls below, which answer 0 while no band renderer is selected.
Renderer* RMselectBandRenderer(ReportBand* band) {
  gBandRenderer = RendererBuilder::GetInstance(band);
  return gBandRenderer;
}
int RMbandGenerateHead(char* buffer) { return gBandRenderer ? gBandRenderer->GenerateHead(buffer) : 0; }
int RMbandGenerateTail(char* buffer) { return gBandRenderer ? gBandRenderer->GenerateTail(buffer) : 0; }
int RMbandCloseBlockElement(char* buffer) { return gBandRenderer ? gBandRenderer->CloseBlockElement(buffer) : 0; }
// Replaces the characters that could end a quoted attribute or start a tag or an entity. Going
// through the source once, character by character, keeps the ampersands it adds from being
// replaced again. Null gives an empty string.
std::string RMattributeText(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) switch (*p) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += *p;
    }
  return out;
}
}  // namespace layoutrt
