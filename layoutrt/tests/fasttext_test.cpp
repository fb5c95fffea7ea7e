// The FastText: its class and properties, the layout routine's breaks and alignments, cutting it
// across pages, the memo text it reads when first needed, and its HTML, RTF and XML; fields
// composed onto report pages as FastTexts and Boxes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/fonts.h"
#include "datafixture.h"
#include "fasttext.h"
#include "fieldcompose.h"
#include "fieldcopies.h"
#include "formexport.h"
#include "layoutrt/band.h"
#include "layoutrt/calc.h"
#include "layoutrt/field.h"
#include "layoutrt/rtfdoc.h"
#include "layoutrt/shapes.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"
#include "textobj/textobj.h"

namespace fasttext_test {
using namespace layoutrt;
using docfile_test::Bytes;

class FastTexts : public data_test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, 400, 200);
    ReleaseDC(nullptr, screen);
    oldBitmap = SelectObject(dc, bitmap);
    font = fonOpenFont(1, 1, 1024);
    oldFont = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    line = tm.tmHeight;
  }
  void TearDown() override {
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DataTest::TearDown();
  }
  FormFastText* fastText(UIObject* parent, const char* text, LongRect r) {
    FormFastText* t = FTcreate(static_cast<UIContainer*>(parent)->manager);
    EXPECT_TRUE(t);
    if (!t) return nullptr;
    UICinsertChild(parent, t, 1, nullptr, 0);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, t, &r);
    EXPECT_EQ(0, FastTextSetText(t, text));
    return t;
  }
  std::int32_t width(const char* s) {
    SIZE e{};
    GetTextExtentPoint32A(dc, s, int(std::strlen(s)), &e);
    return e.cx;
  }
  // The end of the first line laid out in a rectangle of the width: the characters that fit one
  // line's height.
  int firstLine(const char* text, std::int32_t w) {
    RECT r{0, 0, w, line};
    int end = -1, lines = 0;
    FTdrawText(dc, text, -1, &r, kFTLayWrap | kFTLayMeasure | kFTLayStopAtHeight, &end, 0, &lines);
    return end;
  }
  int lineCount(const char* text, std::int32_t w = 400) {
    RECT r{0, 0, w, 0};
    int end = 0, lines = 0;
    FTdrawText(dc, text, -1, &r, kFTLayWrap | kFTLayMeasure, &end, 0, &lines);
    return lines;
  }
  void clear() {
    RECT all{0, 0, 400, 200};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // The leftmost and rightmost inked columns of a band of rows (-1 when none).
  std::pair<int, int> ink(int top, int bottom) {
    int lo = -1, hi = -1;
    for (int x = 0; x < 400; ++x)
      for (int y = top; y < bottom; ++y)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
          if (lo < 0) lo = x;
          hi = x;
          break;
        }
    return {lo, hi};
  }
  std::pair<int, int> drawn(const char* text, std::uint32_t mode, std::int32_t w, int row) {
    clear();
    RECT r{0, 0, w, 200};
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    int end = 0, lines = 0;
    FTdrawText(dc, text, -1, &r, mode, &end, 0, &lines);
    return ink(row * line, (row + 1) * line);
  }

  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HFONT font = nullptr;
  HGDIOBJ oldBitmap = nullptr, oldFont = nullptr;
  int line = 0;
};

TEST_F(FastTexts, TheClassRegistersWithItsPropertiesAndRefusals) {
  UIClassInfo* c = FindUIClassInfo("FastText");
  ASSERT_TRUE(c);
  EXPECT_EQ(46u, c->key);
  EXPECT_STREQ("FastText", c->displayName);
  EXPECT_STREQ("FormObj", c->parent->className);
  EXPECT_EQ(16, c->staticProperties ? c->staticPropertyCount : c->propertyCount);
  EXPECT_EQ(0x401, c->flags & 0x4FF);
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  FormFastText* t = fastText(page, "", {0, 0, 1440, 360});
  ASSERT_TRUE(t);
  EXPECT_EQ(0xFFFFFFFFu, t->fill);
  EXPECT_EQ(0u, t->layoutFlags);

  const std::uint32_t frame = 5u << 16;
  struct Case {
    std::uint32_t code;
    bool put;
    std::int32_t value;
    int answer;
  } cases[] = {
      {33, true, 0, kPRNotValid},               {33, false, 0, kPRNotValid},
      {(8u << 16) | 97, true, 1, kPRNotValid},  {(8u << 16) | 141, true, 1, kPRNotValid},
      {(8u << 16) | 144, true, 1, kPRNotValid}, {(8u << 16) | 187, true, 1, kPRNotValid},
      {(9u << 16) | 139, true, 1, kPRNotValid}, {97, false, 0, kPRNotValid},
      {139, false, 0, kPRNotValid},             {141, false, 0, kPRNotValid},
      {144, false, 0, kPRNotValid},             {187, false, 0, kPRNotValid},
      {frame | 40, true, -20, kPRIllegalValue}, {frame | 40, true, 40, 0},
      {84, true, 2, 0},                         {54, true, 1, 0},
  };
  for (const Case& k : cases) {
    std::int32_t v = k.value;
    const int rc = k.put ? UIOputProperty(t, k.code, &v) : UIOgetProperty(t, k.code, &v);
    EXPECT_EQ(k.answer, rc) << std::hex << k.code << (k.put ? " put" : " get");
  }
  const std::int16_t thickness = t->frame.thickness;
  EXPECT_EQ(40, thickness);
  EXPECT_EQ(2, t->alignment);
  EXPECT_TRUE(t->layoutFlags & kFOFitHeight);
  std::uint8_t alignment = 0;
  ASSERT_EQ(0, UIOgetProperty(t, 84, &alignment));
  EXPECT_EQ(2, alignment);

  // Value: blank without a text, the text's own copy with one.
  ValueProp v{};
  ASSERT_EQ(0, UIOgetProperty(t, 88, &v));
  EXPECT_EQ(std::uint32_t(kVTText), v.type);
  EXPECT_TRUE(v.flags & kVPBlank);
  EXPECT_EQ(nullptr, VPtext(&v));
  std::free(t->text);
  ASSERT_EQ(0, FastTextSetText(t, "Total"));
  ASSERT_EQ(0, UIOgetProperty(t, 88, &v));
  EXPECT_STREQ("Total", VPtext(&v));
  EXPECT_NE(t->text, VPtext(&v));
  FreeValueProp(&v);

  // A copy has a text of its own and the object's looks; a thickness of 0 takes the default.
  t->frame.thickness = 0;
  t->font = 3;
  t->start = 2;
  t->end = 4;
  UIObject* copy = UIop<UIOcloneOp>(t, kSlotClone)(t, 1, page);
  ASSERT_TRUE(copy);
  FormFastText* c2 = FTobject(copy);
  ASSERT_TRUE(c2);
  EXPECT_STREQ("Total", c2->text);
  EXPECT_NE(t->text, c2->text);
  EXPECT_EQ(3u, c2->font);
  EXPECT_EQ(2, c2->alignment);
  EXPECT_EQ(2, c2->start);
  EXPECT_EQ(4, c2->end);
  const std::int16_t copied = c2->frame.thickness;
  EXPECT_EQ(FMgetDefaultThickness(d), copied);
}

// A FastText made where a used one went (its memory taken again) starts from the defaults: no
// text, frame, pattern, font, alignment, state, value, source or layout, and no fill.
TEST_F(FastTexts, ANewFastTextKeepsNothingOfOneThatWent) {
  UIManager* d = newDocument();
  for (int round = 0; round < 2; ++round) {
    FormFastText* t = FTcreate(d);
    ASSERT_TRUE(t);
    EXPECT_EQ(nullptr, t->text);
    EXPECT_EQ(0xFFFFFFFFu, t->fill);
    const std::uint8_t* frame = reinterpret_cast<const std::uint8_t*>(&t->frame);
    EXPECT_TRUE(std::all_of(frame, frame + sizeof t->frame, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(0u, t->pattern.colour | t->pattern.style);
    EXPECT_EQ(0u, t->font | t->fontColour | t->alignment | t->state | t->layoutFlags);
    EXPECT_EQ(0u, t->formFlags & 1u);
    EXPECT_EQ(0, t->value.type);
    EXPECT_EQ(0, t->start | t->end | t->lineHeight | t->lineCount);
    EXPECT_EQ(nullptr, t->source);
    EXPECT_EQ(d, static_cast<UIContainer*>(t)->manager);
    // Everything set before it goes.
    EXPECT_EQ(0, FastTextSetText(t, "Left behind"));
    t->fill = 0x123456;
    std::memset(&t->frame, 0x5A, sizeof t->frame);
    t->font = 3;
    t->fontColour = 0xFF;
    t->alignment = 2;
    t->state = kFTFromText;
    t->layoutFlags = kFOFitHeight;
    t->start = t->end = t->lineHeight = t->lineCount = 9;
    t->source = t;
    UIOdestroy(t);
  }
}

TEST_F(FastTexts, TheLayoutBreaksAtBlanksAndKeepsNumbersWhole) {
  // A break falling inside 1,234.50 moves the whole number to the next line.
  const char* total = "Total 1,234.50";
  EXPECT_EQ(5, firstLine(total, width("Total 1,23") + 1));
  EXPECT_EQ(5, firstLine(total, width("Total 1,") + 1));
  // A hyphen ends a line after itself; a word without a break point is cut where it stops fitting.
  EXPECT_EQ(5, firstLine("well-known", width("well-kn") + 1));
  EXPECT_EQ(4, firstLine("abcdefgh", width("abcd") + 1));
  // Line ends: CR LF counts once, CR or LF alone once; an empty line is a line too.
  struct Lines {
    const char* text;
    int lines;
  } ends[] = {{"a\r\nb", 2}, {"a\nb", 2}, {"a\rb", 2}, {"a\n\nb", 3}, {"one line", 1}};
  for (const Lines& k : ends) EXPECT_EQ(k.lines, lineCount(k.text)) << k.text;
  // A rectangle narrower than a character lays out nothing.
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  RECT narrow{0, 0, tm.tmAveCharWidth - 1, 100};
  int end = 0, lines = 0;
  EXPECT_EQ(0, FTdrawText(dc, "abc", -1, &narrow, kFTLayWrap, &end, 0, &lines));
  EXPECT_EQ(0, lines);
  // More than 32767 pixels of lines stop there: the measured bottom is 32766.
  std::string tall;
  for (int i = 0; i < 32768 / line + 10; ++i) tall += "x\n";
  RECT r{0, 0, 100, 0};
  FTdrawText(dc, tall.c_str(), -1, &r, kFTLayWrap | kFTLayMeasure, &end, 0, &lines);
  EXPECT_EQ(32766, r.bottom);
}

TEST_F(FastTexts, WrappedLinesSkipTheBlanksThatEndedTheLineBefore) {
  // The second line of each text, laid out in a width that holds the first word only: after a
  // word one blank goes, after sentence punctuation two, after a line end none.
  const std::int32_t w = width("abc.") + 2, blank = width(" ");
  const int plain = drawn("abc def", kFTLayWrap, w, 1).first;
  ASSERT_GE(plain, 0);
  EXPECT_EQ(plain, drawn("abc. def", kFTLayWrap, w, 1).first);
  EXPECT_EQ(plain, drawn("abc.  def", kFTLayWrap, w, 1).first);
  EXPECT_NEAR(plain + blank, drawn("abc  def", kFTLayWrap, w, 1).first, 1);
  EXPECT_NEAR(plain + blank, drawn("abc\n def", kFTLayWrap, w, 1).first, 1);
}

TEST_F(FastTexts, LinesAreCentredOrRightAligned) {
  const std::int32_t w = 300, text = width("Title");
  const auto left = drawn("Title", kFTLayWrap, w, 0);
  const auto centre = drawn("Title", kFTLayWrap | kFTLayCentre, w, 0);
  const auto right = drawn("Title", kFTLayWrap | kFTLayRight, w, 0);
  ASSERT_GE(left.first, 0);
  EXPECT_NEAR(left.first + (w - text) / 2, centre.first, 1);
  EXPECT_NEAR(left.first + (w - text), right.first, 1);
  // Justified: the line before the last reaches the right edge.
  const auto justified = drawn("aa bb cc dd ee ff gg", kFTLayWrap | kFTLayJustify, width("aa bb cc d"), 0);
  const auto ragged = drawn("aa bb cc dd ee ff gg", kFTLayWrap, width("aa bb cc d"), 0);
  EXPECT_GT(justified.second, ragged.second);
}

TEST_F(FastTexts, AFastTextTwiceTheRoomComposesAsTwoSegments) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  UIObject* target = FormPageAdd(d);
  FormFastText* t = fastText(page, "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu", {0, 0, 1500, 8000});
  ASSERT_TRUE(t);
  t->frame.style = 5;
  t->state |= kFTWordWrap;
  SIZE whole{};
  const std::int32_t lineHeight = FTmeasure(t, 100000, &whole);
  ASSERT_GT(lineHeight, 0);
  const int lines = t->lineCount;
  ASSERT_GE(lines, 3);
  // Room for the first half of the lines (the larger half), and a little more.
  const std::int32_t room = (lines + 1) / 2 * lineHeight + lineHeight / 2;
  ASSERT_LT(room, whole.cy);
  auto compose = UIop<FOcomposeOp>(t, kFOSlotCompose);
  UIObject* first = nullptr;
  void* more = nullptr;
  ASSERT_EQ(0, compose(t, nullptr, room, 100, 200, target, &first, &more));
  ASSERT_TRUE(first);
  ASSERT_TRUE(more);
  FormFastText* a = FTobject(first);
  ASSERT_TRUE(a);
  EXPECT_EQ(target, first->container);
  EXPECT_EQ(100, first->left);
  EXPECT_EQ(200, first->top);
  EXPECT_TRUE(a->state & kFTSegment);
  EXPECT_EQ(0, a->start);
  const int cut = a->end;
  ASSERT_GT(cut, 0);
  ASSERT_LT(cut, int(std::strlen(t->text)));
  EXPECT_EQ(' ', t->text[cut]) << "cut at a blank";
  EXPECT_EQ(std::string(t->text, std::size_t(cut)), a->text) << "the copy holds its segment only";
  EXPECT_LE(first->height, room);
  // The next page: from one character after the cut to the end; no continuation is left.
  UIObject* second = nullptr;
  void* last = nullptr;
  ASSERT_EQ(0, compose(t, more, room, 100, 0, target, &second, &last));
  FormFastText* b = FTobject(second);
  ASSERT_TRUE(b);
  EXPECT_EQ(nullptr, last);
  EXPECT_EQ(cut + 1, b->start);
  EXPECT_EQ(int(std::strlen(t->text)), b->end);
  EXPECT_EQ(FTshownText(b), std::string(t->text + cut + 1));
  // Continuations are copied and freed through the class.
  void* dup = UIop<FOcopyContinuationOp>(t, kFOSlotCopyContinuation)(t, more);
  ASSERT_TRUE(dup);
  EXPECT_EQ(0, std::memcmp(dup, more, sizeof(FTcontinuation)));
  UIop<FOfreeContinuationOp>(t, kFOSlotFreeContinuation)(t, dup);
  UIop<FOfreeContinuationOp>(t, kFOSlotFreeContinuation)(t, more);
  EXPECT_EQ(nullptr, UIop<FOcopyContinuationOp>(t, kFOSlotCopyContinuation)(t, nullptr));
  // A room below one line's height places nothing.
  const std::size_t before = children(target).size();
  UIObject* none = reinterpret_cast<UIObject*>(1);
  ASSERT_EQ(34049, compose(t, nullptr, lineHeight / 2, 0, 0, target, &none, &more));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(nullptr, more);
  EXPECT_EQ(before, children(target).size());
}

TEST_F(FastTexts, FittingTakesTheTextsSize) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  FormFastText* t = fastText(page, "Name", {0, 0, 5000, 2000});
  ASSERT_TRUE(t);
  t->frame.style = 5;
  t->layoutFlags |= kFOFitWidth | kFOFitHeight;
  FTfitToText(t, 2000);
  EXPECT_LT(t->width, 5000);
  EXPECT_GT(t->width, 0);
  EXPECT_LT(t->height, 2000);
  EXPECT_GT(t->height, 0);
  // No text: fitted to nothing.
  std::free(t->text);
  t->text = nullptr;
  FTfitToText(t, 2000);
  EXPECT_EQ(0, t->width);
  EXPECT_EQ(0, t->height);
}

// A text's inner box is given again for the same rectangle, frame and scale without being
// worked out again: a frame, a scale, an exact-edges option or scroll bars that changed since
// give the box they make now.
TEST_F(FastTexts, TheInnerBoxFollowsTheFrameTheScaleAndTheScrollBars) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  FormFastText* t = fastText(page, "Name", {0, 0, 1440, 1440});
  ASSERT_TRUE(t);
  FormMgr* f = FMrecord(d);
  ASSERT_TRUE(f);
  f->drawingOptions &= ~0x4u;
  auto inner = [&] {
    LongRect r{0, 0, 1440, 1440};
    UIop<UICinnerRectOp>(t, kSlotInnerRect)(t, &r);
    return std::vector<std::int32_t>{r.left, r.top, r.right, r.bottom};
  };
  // What the frame alone makes of the rectangle.
  auto framed = [&] {
    LongRect r{0, 0, 1440, 1440};
    std::uint32_t first = 0, second = 0;
    std::memcpy(&first, &t->frame, 4);
    std::memcpy(&second, reinterpret_cast<const std::uint8_t*>(&t->frame) + 4, 3);
    FOBinnerBox(t, &r, first, second);
    return std::vector<std::int32_t>{r.left, r.top, r.right, r.bottom};
  };
  const std::vector<std::int32_t> screen{15, 15, 1425, 1425}, printer{19, 19, 1420, 1420};
  t->frame = FormFrame{0, 0, 20};
  UIMsetScaleFactors(d, 96, 96, 0);
  EXPECT_EQ(screen, inner());
  EXPECT_EQ(screen, inner());
  // Another scale (the printer's) and back.
  UIMsetScaleFactors(d, 600, 600, 0);
  EXPECT_EQ(printer, inner());
  UIMsetScaleFactors(d, 96, 96, 0);
  EXPECT_EQ(screen, inner());
  // A thicker line, then no frame.
  t->frame.thickness = 60;
  const std::vector<std::int32_t> thick = inner();
  EXPECT_EQ(framed(), thick);
  EXPECT_GT(thick[0], screen[0]);
  t->frame.style = 5;
  EXPECT_EQ(framed(), inner());
  EXPECT_NE(thick, inner());
  // Exact edges on a rectangle off the pixel grid.
  t->frame = FormFrame{0, 0, 20};
  f->drawingOptions |= 0x4u;
  LongRect off{7, 7, 1441, 1441}, expected = off;
  FOBinnerBox(t, &expected, 0, 20u << 8);
  UIop<UICinnerRectOp>(t, kSlotInnerRect)(t, &off);
  EXPECT_EQ((std::vector<std::int32_t>{expected.left, expected.top, expected.right, expected.bottom}),
            (std::vector<std::int32_t>{off.left, off.top, off.right, off.bottom}));
  f->drawingOptions &= ~0x4u;
  // Scroll bars shown take their room off the box.
  EXPECT_EQ(screen, inner());
  auto* c = static_cast<UIContainer*>(static_cast<UIObject*>(t));
  const std::uint16_t flags = c->scrollFlags;
  c->scrollFlags |= 0x4 | 0x8 | 0x10 | 0x20;
  LongPoint bars{};
  ASSERT_TRUE(UICgetScrollBarSize(t, &bars));
  ASSERT_GT(bars.x, 0);
  EXPECT_EQ((std::vector<std::int32_t>{15, 15, 1425 - bars.x, 1425 - bars.y}), inner());
  c->scrollFlags = flags;
  EXPECT_EQ(screen, inner());
}

TEST_F(FastTexts, AMemoFieldsTextIsReadWhenFirstNeeded) {
  ASSERT_EQ(0, txtInit(0));
  // The Text library leaves with the test (a form clip copied later must paste elsewhere).
  struct TextLibrary {
    ~TextLibrary() { txtExit(0); }
  } textLibrary;
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "NOTES",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Memo", ZQE_FLD_BLOB, 10, ZQE_SUB_MEMO)},
                                              {{"", {1}}}, {{"1", ""}, {"2", ""}}));
  UIManager* d = Form("NOTES");
  UIObject* page = FormPageAdd(d);
  UIObject* o = add(page, "Field", "M");
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  FDMbeginEdit(d);
  const LONG id = 1;
  ASSERT_EQ(0, FMfieldPut(l, 1, &id));
  ValueProp memo{};
  memo.type = kVTText;
  VPset(&memo, "A <note> & more");
  ASSERT_EQ(0, FMfieldPutValueProp(l, 2, &memo));
  ASSERT_EQ(0, FDMpostRecord(d, l, 0));
  ASSERT_EQ(0, FDMendEdit(d, 0));
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = l;
  b.fieldNumber = 2;
  ASSERT_EQ(0, FFdefineField(FFfield(o), &b));
  ASSERT_EQ(0, Action(d, kActDataBegin));
  FormFastText* t = fastText(page, nullptr, {0, 0, 2880, 720});
  ASSERT_TRUE(t);
  t->source = o;
  t->state |= kFTMemo;
  ASSERT_EQ(0, FTopenMemoBlob(o, &t->value));
  EXPECT_EQ(kFTBlobValueType, t->value.type);
  EXPECT_EQ(nullptr, t->text) << "nothing read yet";
  // The first export reads it: the HTML measures and writes its references.
  const std::string html = "A &lt;note&gt; &amp; more";
  EXPECT_EQ(int(html.size()), FThtml(t, nullptr, nullptr, 0x1));
  EXPECT_TRUE(t->state & kFTMemoRead);
  EXPECT_FALSE(t->state & kFTBlobOpen);
  EXPECT_STREQ("A <note> & more", t->text);
  std::string out(html.size(), '\0');
  EXPECT_EQ(int(html.size()), FThtml(t, nullptr, out.data(), 0));
  EXPECT_EQ(html, out);

  // An empty memo gives no text.
  ASSERT_EQ(0, Action(d, kActDataNextRecord));
  FormFastText* empty = fastText(page, nullptr, {0, 0, 2880, 720});
  empty->source = o;
  empty->state |= kFTMemo;
  FTopenMemoBlob(o, &empty->value);
  EXPECT_EQ(0, FThtml(empty, nullptr, nullptr, 0x1));
  EXPECT_EQ(nullptr, empty->text);
}

TEST_F(FastTexts, PublishedFormsEscapeTheText) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  FormFastText* t = fastText(page, "a<b & \"c\"", {1440, 720, 2880, 1080});
  ASSERT_TRUE(t);
  // HTML: the reserved characters as references, measured as written.
  const std::string html = "a&lt;b &amp; &quot;c&quot;";
  EXPECT_EQ(int(html.size()), FThtml(t, nullptr, nullptr, 0x1));
  std::string out(html.size(), '\0');
  EXPECT_EQ(int(html.size()), UIop<FObandHtmlOp>(t, kFOSlotExportHtml)(t, nullptr, out.data(), 0));
  EXPECT_EQ(html, out);
  std::string indented;
  EXPECT_EQ(int(html.size()), FTindentedHtml(t, &indented, 0));
  EXPECT_EQ(html, indented);
  // XML: the FIELD element with its DATA, the value's reserved characters as references.
  t->alignment = 1;
  t->fill = 0x00FF00;
  ExportXmlScale sc(1440);
  ExportPlaced placed;
  placed.object = t;
  placed.left = 10, placed.top = 20, placed.right = 110, placed.bottom = 50;
  const std::string xml = "\t\t<FIELD BackColor=\"0x00FF00\">\n" + FOBxmlPositionSize(sc, placed) +
                          FOBxmlFrame(sc, t->frame) + FOBxmlPattern(t->pattern) +
                          "\t\t\t<DATA Align=\"CENTER\" Value=\"a&lt;b &amp; &quot;c&quot;\">\n" + FOBxmlFont(1) +
                          "\t\t\t</DATA>\n\t\t</FIELD>\n";
  EXPECT_EQ(xml, FTxmlText(sc, placed));
  // RTF: the alignment asked for, the font's line height, the text with its specials escaped.
  std::free(t->text);
  ASSERT_EQ(0, FastTextSetText(t, "a\\b{c}\td\ne"));
  t->alignment = 2;
  RtfDoc* doc = CreateRtfDoc();
  const Bytes rtf = intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, FTrtf(t, s, doc, 0x10)); });
  FreeRtfDoc(doc);
  const std::string text(rtf.begin(), rtf.end());
  const std::string head = "\\plain\\qr\\sl" + std::to_string(GetLineHeight(1));
  EXPECT_EQ(head, text.substr(0, head.size())) << text;
  EXPECT_NE(std::string::npos, text.find("{a\\\\b\\{c\\}\\tab d\\line e}")) << text;
  EXPECT_EQ("\\sl0\\slmult0", text.substr(text.size() - 12)) << text;
  // An empty text takes part in no export.
  std::free(t->text);
  t->text = nullptr;
  EXPECT_EQ(0, FThtml(t, nullptr, nullptr, 0x1));
  EXPECT_EQ(0, UIop<FOexportDispatchOp>(t, kFOSlotExportDispatch)(t, 0, nullptr, nullptr));
}

// The text in RTF: a control word is ended by a blank before an ordinary character and at the
// end, an escape is not; carriage returns are left out.
TEST_F(FastTexts, TheRtfTextEndsItsControlWordsWhereTheyNeedIt) {
  const struct {
    const char* text;
    const char* rtf;
  } cases[] = {{"plain", "plain"},   {"a\tb", "a\\tab b"},        {"\t\t", "\\tab \\tab "},
               {"\t\\x", "\\tab\\\\x"}, {"\n{}", "\\line\\{\\}"}, {"a\r\nb\r", "a\\line b"},
               {"\t\r", "\\tab "},     {"\r", ""},                {"", ""}};
  for (const auto& c : cases) {
    const Bytes b = intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, FTwriteRtfText(s, c.text, int(std::strlen(c.text)))); });
    EXPECT_EQ(c.rtf, std::string(b.begin(), b.end())) << c.text;
  }
}

// FastTexts written in turn keep their run's words while the font and colour stay the same:
// each writes what it writes alone, in another font or colour too, and the document's tables
// come out the same.
TEST_F(FastTexts, FastTextsWrittenInTurnWriteWhatEachWritesAlone) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  const FontId bold = docfile_test::CatalogFont("Courier New", 14, FONATTR_BOLD, FIXED_PITCH | FF_MODERN);
  ASSERT_NE(0, bold);
  const struct {
    const char* text;
    std::uint32_t font, colour;
  } runs[] = {{"one", 0, 0}, {"two", 0, 0}, {"three", bold, 0}, {"four", bold, 0x0000FF}, {"five", 0, 0}};
  std::vector<FormFastText*> texts;
  for (const auto& run : runs) {
    FormFastText* t = fastText(page, run.text, {0, 0, 1440, 360});
    ASSERT_TRUE(t);
    t->font = run.font;
    t->fontColour = run.colour;
    texts.push_back(t);
  }
  RtfDoc* alone = CreateRtfDoc();
  RtfDoc* inTurn = CreateRtfDoc();
  const Bytes each = intoMemory([&](BIOSTRUCT* s) {
    for (FormFastText* t : texts) EXPECT_EQ(0, FTrtf(t, s, alone, 0));
  });
  const Bytes kept = intoMemory([&](BIOSTRUCT* s) {
    RtfOut out(s);
    RtfRunStyle style;
    for (FormFastText* t : texts) EXPECT_EQ(0, FTrtfTo(out, t, inTurn, 0, style));
  });
  EXPECT_EQ(std::string(each.begin(), each.end()), std::string(kept.begin(), kept.end()));
  const std::string bolded = "\\f1\\fs28\\b\\cf1{three}";
  EXPECT_NE(std::string::npos, std::string(kept.begin(), kept.end()).find(bolded));
  EXPECT_EQ(intoMemory([&](BIOSTRUCT* s) { WriteRtfDocTables(alone, s); }),
            intoMemory([&](BIOSTRUCT* s) { WriteRtfDocTables(inTurn, s); }));
  FreeRtfDoc(alone);
  FreeRtfDoc(inTurn);
}

// A FastText's run written straight into the stream's buffer is the one its pieces make: the
// words, the text as RTF, the run's end. So for texts whose characters RTF writes otherwise,
// no text, a segment of a text, and for runs that meet the end of the stream's buffer anywhere.
TEST_F(FastTexts, ARunWrittenIntoTheStreamsBufferIsTheRunItsPiecesMake) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  FormFastText* t = fastText(page, "x", {0, 0, 1440, 360});
  ASSERT_TRUE(t);
  const struct {
    const char* text;
    bool segment;
    int start, end;
  } cases[] = {{"plain text", false, 0, 0}, {"a{b}\\c\td", false, 0, 0}, {"one\r\ntwo", false, 0, 0},
               {"", false, 0, 0},           {nullptr, false, 0, 0},         {"a segment of it", true, 2, 9},
               {"past its end", true, 5, 40}};
  RtfDoc* doc = CreateRtfDoc();
  RtfRunStyle words;
  const std::string head = "\\plain" + RtfRunStyleOf(doc, 1, t->fontColour, words) + "{";
  std::string expected;
  const Bytes written = intoMemory([&](BIOSTRUCT* s) {
    RtfOut out(s);
    RtfRunStyle style;
    // The room left before each run from none to more than a run takes.
    for (std::size_t left = 0; left < 64; ++left) {
      for (const auto& c : cases) {
        std::free(t->text);
        t->text = c.text ? strdup(c.text) : nullptr;
        t->state = c.segment ? t->state | kFTSegment : t->state & ~kFTSegment;
        t->start = c.start;
        t->end = c.end;
        const std::string whole = c.text ? c.text : "";
        const std::size_t from = std::min<std::size_t>(std::size_t(c.start), whole.size());
        const std::string shown =
            c.segment ? whole.substr(from, std::min<std::size_t>(std::size_t(c.end), whole.size()) - from) : whole;
        const Bytes text = intoMemory([&](BIOSTRUCT* piece) { FTwriteRtfText(piece, shown.data(), int(shown.size())); });
        if (out.room() > left) {
          const std::string filler(out.room() - left, '-');
          out << filler;
          expected += filler;
        }
        EXPECT_EQ(0, FTrtfTo(out, t, doc, 0, style)) << left << " " << whole;
        expected += head + std::string(text.begin(), text.end()) + "}\\sl0\\slmult0";
      }
    }
    EXPECT_EQ(0, out.rc());
  });
  FreeRtfDoc(doc);
  const std::string got(written.begin(), written.end());
  ASSERT_EQ(expected.size(), got.size());
  for (std::size_t at = 0; at < got.size(); at += 4096)
    ASSERT_EQ(expected.substr(at, 4096), got.substr(at, 4096)) << "from byte " << at;
}
}  // namespace fasttext_test

namespace fieldcompose_test {
using namespace layoutrt;

using fieldcopies_fixture::FieldCopies;

TEST_F(FieldCopies, AFieldsValueBecomesAFastTextOnThePage) {
  f->font = 2;
  f->fontColour = 0x0000FF;
  f->alignment = 1;
  f->colour = 0x00FFFF;
  UIObject* copy = nullptr;
  void* more = nullptr;
  ASSERT_EQ(0, place(5000, &copy, &more));
  FormFastText* t = FTobject(copy);
  ASSERT_TRUE(t) << (copy ? copy->cls->className : "nothing placed");
  EXPECT_EQ(nullptr, more);
  EXPECT_EQ(target, copy->container);
  EXPECT_EQ(200, copy->left);
  EXPECT_EQ(400, copy->top);
  EXPECT_EQ(1440, copy->width);
  EXPECT_EQ(300, copy->height);
  EXPECT_STREQ("O1", t->text);
  EXPECT_EQ(static_cast<UIObject*>(f), t->source);
  EXPECT_EQ(2u, t->font);
  EXPECT_EQ(0x0000FFu, t->fontColour);
  EXPECT_EQ(1, t->alignment);
  EXPECT_EQ(0x00FFFFu, t->fill);
  // Named after the field, with its own number.
  char name[64] = {};
  UIOgetName(copy, name);
  EXPECT_EQ(0, std::strncmp(name, "Name", 4)) << name;
  EXPECT_NE(std::string("Name"), name);
}

TEST_F(FieldCopies, EmptyAndUndefinedFieldsAreLeftOutOrPlacedAsABox) {
  UIObject* copy = nullptr;
  void* more = nullptr;
  // An undefined field that shows an edit is never copied.
  FormField* undefined = FFfield(add(page, "Field", "Free"));
  EXPECT_EQ(34129, FFcomposeOnPage(undefined, nullptr, 5000, 0, 0, target, &copy, &more));
  EXPECT_EQ(nullptr, copy);
  // An empty table field: with DeleteWhenEmpty left out, without it an empty Box of its size.
  TableLink* l = FMrecord(d)->dataModel;
  FDMbeginEdit(d);
  const char* none = "";
  ASSERT_EQ(0, FMfieldPut(l, 2, none));
  ASSERT_EQ(0, FDMpostRecord(d, l, 0));
  ASSERT_EQ(0, FDMendEdit(d, 0));
  f->fieldFlags |= kFFDeleteWhenEmpty;
  EXPECT_EQ(34129, place(5000, &copy, &more));
  EXPECT_EQ(nullptr, copy);
  f->fieldFlags &= ~kFFDeleteWhenEmpty;
  f->colour = 0x123456;
  ASSERT_EQ(0, place(5000, &copy, &more));
  ASSERT_TRUE(copy);
  EXPECT_STREQ("Box", copy->cls->className);
  EXPECT_EQ(0x123456u, static_cast<FormBox*>(copy)->fill);
  EXPECT_EQ(1440, copy->width);
  EXPECT_EQ(300, copy->height);
  EXPECT_EQ(target, copy->container);
}

TEST_F(FieldCopies, ATallFieldThatCannotBreakIsTooLargeAndOneThatCanBreaksOverPages) {
  TableLink* l = FMrecord(d)->dataModel;
  std::string words;
  for (int i = 0; i < 36; ++i) words += "word" + std::to_string(i) + " ";
  FDMbeginEdit(d);
  ASSERT_EQ(0, FMfieldPut(l, 2, "x"));
  ASSERT_EQ(0, FDMpostRecord(d, l, 0));
  ASSERT_EQ(0, FDMendEdit(d, 0));
  f->height = 2000;
  UIObject* copy = nullptr;
  void* more = nullptr;
  // Without word wrap it cannot break: 34049, nothing left behind.
  const std::size_t before = children(target).size();
  ASSERT_EQ(34049, place(1500, &copy, &more));
  EXPECT_EQ(nullptr, copy);
  EXPECT_EQ(before, children(target).size());
  // With word wrap and Breakable a text taller than the room goes on on the next page.
  UIObject* source = add(page, "Field", "Long");
  FormField* g = FFfield(source);
  g->fieldFlags |= kFFWordWrap;
  g->layoutFlags |= kFOBreakable;
  g->left = 0, g->top = 0, g->width = 100, g->height = 2000;
  g->frame = FormFrame{5, 0, 0};
  ASSERT_EQ(0, FFmakeCalculated(g, ("\"" + words + "\"").c_str(), 0));
  ASSERT_EQ(0, CallFFCalcEval(g, 0));
  g->layoutFlags &= ~(kFOFitWidth | kFOFitHeight);
  g->fieldFlags |= kFFWordWrap;
  g->layoutFlags |= kFOBreakable;
  g->left = 0, g->top = 0, g->width = 1500, g->height = 8000;
  g->frame = FormFrame{5, 0, 0};
  ASSERT_EQ(0, FFcomposeOnPage(source, nullptr, 600, 0, 0, target, &copy, &more));
  FormFastText* first = FTobject(copy);
  ASSERT_TRUE(first);
  ASSERT_TRUE(more) << "a continuation record";
  EXPECT_LE(copy->height, 600);
  EXPECT_EQ(0, first->start);
  const int cut = first->end;
  EXPECT_GT(cut, 0);
  UIObject* second = nullptr;
  void* last = more;
  int pages = 1;
  while (last && pages < 40) {
    void* next = nullptr;
    ASSERT_EQ(0, FFcomposeOnPage(source, last, 600, 0, 0, target, &second, &next));
    if (pages == 1) {
      void* dup = FFcopyContinuation(source, last);
      EXPECT_TRUE(dup);
      FFfreeContinuation(source, dup);
      ASSERT_TRUE(FTobject(second));
      EXPECT_GT(FTobject(second)->start, cut);
    }
    FFfreeContinuation(source, last);
    last = next;
    ++pages;
  }
  EXPECT_EQ(nullptr, last);
  EXPECT_GE(pages, 2);
  // The segments put together are the whole text.
  std::string shown;
  for (UIObject* o : children(target))
    if (FormFastText* t = FTobject(o)) shown += FTshownText(t) + " ";
  for (int i = 0; i < 36; ++i) EXPECT_NE(std::string::npos, shown.find("word" + std::to_string(i) + " ")) << i;
}
}  // namespace fieldcompose_test

namespace fieldcompose_test {
// A plain memo goes to a FastText in long-text mode that holds the memo's text (read through the
// engine's BLOB calls); an empty memo is an empty field.
TEST_F(FieldCopies, APlainMemoIsAFastTextHoldingItsText) {
  ASSERT_EQ(0, txtInit(0));
  struct TextLibrary {
    ~TextLibrary() { txtExit(0); }
  } textLibrary;
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "NOTES",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Memo", ZQE_FLD_BLOB, 10, ZQE_SUB_MEMO)},
                                              {{"", {1}}}, {{"1", ""}, {"2", ""}}));
  UIManager* notes = Form("NOTES");
  UIObject* on = FormPageAdd(notes);
  UIObject* into = FormPageAdd(notes);
  FormField* m = FFfield(add(on, "Field", "M"));
  Run(notes);
  TableLink* l = FMrecord(notes)->dataModel;
  const std::string note = "A note longer than the two hundred and fifty-five characters of a field's text: " +
                           std::string(300, 'n') + " and its end";
  FDMbeginEdit(notes);
  const LONG id = 1;
  ASSERT_EQ(0, FMfieldPut(l, 1, &id));
  ValueProp memo{};
  memo.type = kVTText;
  VPset(&memo, note.c_str());
  ASSERT_EQ(0, FMfieldPutValueProp(l, 2, &memo));
  ASSERT_EQ(0, FDMpostRecord(notes, l, 0));
  ASSERT_EQ(0, FDMendEdit(notes, 0));
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = l;
  b.fieldNumber = 2;
  ASSERT_EQ(0, FFdefineField(m, &b));
  ASSERT_EQ(0, Action(notes, kActDataBegin));
  m->width = 2880, m->height = 360;
  m->layoutFlags &= ~(kFOFitWidth | kFOFitHeight);
  UIObject* copy = nullptr;
  void* more = nullptr;
  ASSERT_EQ(0, FFcomposeOnPage(m, nullptr, 100000, 0, 0, into, &copy, &more));
  FormFastText* t = FTobject(copy);
  ASSERT_TRUE(t) << (copy ? copy->cls->className : "nothing placed");
  EXPECT_EQ(note, t->text ? t->text : "");
  EXPECT_EQ(nullptr, more);
  // The second record's memo is empty: with DeleteWhenEmpty the field is left out.
  ASSERT_EQ(0, Action(notes, kActDataNextRecord));
  m->fieldFlags |= kFFDeleteWhenEmpty;
  copy = nullptr;
  EXPECT_EQ(34129, FFcomposeOnPage(m, nullptr, 100000, 0, 0, into, &copy, &more));
  EXPECT_EQ(nullptr, copy);
}
}  // namespace fieldcompose_test
