// A field embedded in a text of a running form: it stands where its reference lies in the
// line, with its first line on the text's baseline, shows the current record's value and
// follows the record when the form moves to another.
#include <string>
#include <vector>

#include "runningform.h"
#include "uidriver/uidriver.h"

namespace embeddedfield_test {
namespace ui = vrplat::uidriver;
using textfixture::all;

class EmbeddedField : public runningform::RunningForm {
 protected:
  EmbeddedField() { shownWidth = 640, shownHeight = 240; }
  // An object's box on the window, in pixels.
  RECT pixels(UIObject* o) {
    LongRect b;
    GlobalObjectBounds(o, &b);
    LongPoint p[2] = {{b.left, b.top}, {b.right, b.bottom}};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
    return RECT{p[0].x, p[0].y, p[1].x, p[1].y};
  }
  static std::vector<COLORREF> grab(HWND w, const RECT& r) {
    std::vector<COLORREF> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(ui::PixelAt(w, x, y));
    return out;
  }
  static int dark(const std::vector<COLORREF>& px) {
    int n = 0;
    for (COLORREF c : px) n += (GetRValue(c) + GetGValue(c) + GetBValue(c)) < 200;
    return n;
  }
  static std::string value(FormField* f) {
    char text[256] = {};
    FFgetValueText(f, text);
    return text;
  }
};

TEST_F(EmbeddedField, AFieldInsertedInATextShowsItsValueAndFollowsTheRecord) {
  HWND w = window;
  TEXTOBJ* t = text(page, "Dear , thanks for your order.", {300, 300, 300 + 7200, 300 + 900});
  t->colour = 0xFFFFFF;
  RichTextStore* s = &t->store;
  esMoveCaretTo(s, 0, 5);
  ASSERT_EQ(0, txtInsertFieldObject(s));
  FormField* f = FFfield(t->first);
  ASSERT_TRUE(f);
  EXPECT_EQ(kFDEdit, f->displayType);
  bind(f, 2);
  f->colour = 0xFFFFFF;
  f->frame = FormFrame{5, 0, 0};
  EXPECT_EQ("Dear *, thanks for your order.", all(s));
  ASSERT_EQ(0, txtRelayoutAll(t));

  // The field stands at its reference, its first line on the line's baseline.
  std::int32_t x = 0, y = 0, h = 0;
  esMoveCaretTo(s, 0, 5);
  ASSERT_EQ(0, esCaretPoint(s, &x, &y, &h));
  LongRect inner{0, 0, t->width, t->height};
  UIop<UICinnerRectOp>(t, kSlotInnerRect)(t, &inner);
  EXPECT_EQ(inner.left + x, f->left);
  EXPECT_GE(f->top, inner.top + y);
  EXPECT_LE(f->top, inner.top + y + h);

  EXPECT_EQ("Ann", value(f));
  paint(w, true);
  EXPECT_TRUE(ui::SavePng(w, outputPath("textobj_field_first_record.png")));
  const RECT box = pixels(f);
  const std::vector<COLORREF> first = grab(w, box);
  EXPECT_GT(dark(first), 10) << "the text draws the field, which shows the first record's name";
  RECT before{pixels(t).left, box.top, box.left, box.bottom};
  const std::vector<COLORREF> dear = grab(w, before);
  EXPECT_GT(dark(dear), 10) << "\"Dear \" before it";

  // The form moves on: the field reads the second record and only its part is painted again.
  ASSERT_EQ(0, FDMdoAction(d, nullptr, kActDataNextRecord));
  EXPECT_EQ("Bob", value(f));
  paint(w, false);
  EXPECT_TRUE(ui::SavePng(w, outputPath("textobj_field_second_record.png")));
  const std::vector<COLORREF> second = grab(w, box);
  EXPECT_GT(dark(second), 10);
  EXPECT_NE(first, second) << "the field follows the record";
  EXPECT_EQ(dear, grab(w, before)) << "the text around it stays";
  ASSERT_EQ(0, FDMdoAction(d, nullptr, kActDataPriorRecord));
  paint(w, false);
  EXPECT_EQ(first, grab(w, box)) << "back on the first record";
}

// On a report page the field gives way to its value, in the field's font, on a shared copy of
// the store; the design keeps its field, and the next composition reads the record then current.
TEST_F(EmbeddedField, AComposedTextHoldsTheFieldsValueAndTheDesignKeepsItsField) {
  TEXTOBJ* t = text(page, "Dear , welcome", {300, 300, 300 + 7200, 300 + 900});
  RichTextStore* s = &t->store;
  esMoveCaretTo(s, 0, 5);
  ASSERT_EQ(0, txtInsertFieldObject(s));
  FormField* f = bind(FFfield(t->first), 2);
  const FontId bold = fonPutAttributes(esFontAt(s, 0), 0x02);
  f->font = bold;
  t->optionWord |= kToFitHeight | kToBreakable;
  auto composed = [&]() {
    UIObject* copy = nullptr;
    TextComposeState* next = nullptr;
    EXPECT_EQ(0, txtCompose(t, nullptr, 20000, 0, 0, nullptr, &copy, &next));
    EXPECT_EQ(nullptr, next);
    RichTextStore* in = copy ? txtComposedStore(copy) : nullptr;
    std::string text = in ? all(in) : "<none>";
    if (in) EXPECT_EQ(bold, esFontAt(in, 6)) << "the value in the field's font";
    if (in) EXPECT_NE(bold, esFontAt(in, 1));
    if (copy) UIOdestroy(copy);
    return text;
  };
  EXPECT_EQ("Dear Ann, welcome", composed());
  EXPECT_EQ("Dear *, welcome", all(s)) << "the design is unchanged";
  EXPECT_EQ(5, esMarkPosition(s, 0));
  EXPECT_EQ(static_cast<UIObject*>(f), t->first);
  ASSERT_EQ(0, FDMdoAction(d, nullptr, kActDataNextRecord));
  EXPECT_EQ("Dear Bob, welcome", composed());
}

// A field that shows a formatted memo gives its value with the memo's own formatting; a text
// field's value, which its open editor answers as formatted text, goes in as text in the field's
// font. The design keeps its field either way.
TEST_F(EmbeddedField, AFormattedMemoValueKeepsItsFormattingAndATextValueTakesTheFieldsFont) {
  struct Case {
    const char* name;
    std::uint32_t valueType;
    bool memoFormatting;
  };
  std::int32_t top = 300;
  for (const Case& c : {Case{"formatted memo", kVTMemo, true}, Case{"text", kVTText, false}}) {
    SCOPED_TRACE(c.name);
    TEXTOBJ* t = text(page, "Dear , welcome", {300, top, 300 + 7200, top + 900});
    top += 1200;
    RichTextStore* s = &t->store;
    esMoveCaretTo(s, 0, 5);
    ASSERT_EQ(0, txtInsertFieldObject(s));
    FormField* f = FFfield(t->first);
    f->binding.value.type = c.valueType;  // an unbound field of that type
    const FontId italic = fonPutAttributes(esFontAt(s, 0), 0x04), bold = fonPutAttributes(esFontAt(s, 0), 0x02);
    f->font = italic;
    ASSERT_EQ(0, KELopenEdit(f, nullptr));
    ASSERT_TRUE(FFhasTextEditor(f));
    RichTextStore* e = txtGetI(f->editor);
    ASSERT_EQ(0, esInsertText(e, "Ann", 3, 0));
    esMoveCaretTo(e, 0, 0);
    esMoveCaretTo(e, 1, 3);
    ASSERT_EQ(0, esSetFont(e, bold, 0));
    t->optionWord |= kToFitHeight | kToBreakable;

    UIObject* copy = nullptr;
    TextComposeState* next = nullptr;
    ASSERT_EQ(0, txtCompose(t, nullptr, 20000, 0, 0, nullptr, &copy, &next));
    RichTextStore* in = txtComposedStore(copy);
    ASSERT_TRUE(in);
    EXPECT_EQ("Dear Ann, welcome", all(in));
    EXPECT_EQ(c.memoFormatting ? bold : italic, esFontAt(in, 6));
    EXPECT_NE(esFontAt(in, 6), esFontAt(in, 1));
    UIOdestroy(copy);
    EXPECT_EQ("Dear *, welcome", all(s)) << "the design is unchanged";
    EXPECT_EQ(5, esMarkPosition(s, 0));
  }
}

// Two fields in a text each give their value: the first field's reference taken out leaves the
// second's to be found, and a formatted memo value that holds a reference of its own goes in
// without it.
TEST_F(EmbeddedField, TwoFieldsGiveTheirValuesAndAMemoBringsNoReferenceOfItsOwn) {
  TEXTOBJ* t = text(page, "From  to ", {300, 300, 300 + 7200, 300 + 900});
  RichTextStore* s = &t->store;
  esMoveCaretTo(s, 0, 5);
  ASSERT_EQ(0, txtInsertFieldObject(s));
  esMoveCaretTo(s, 0, 10);
  ASSERT_EQ(0, txtInsertFieldObject(s));
  ASSERT_EQ("From * to *", all(s));
  FormField* memo = FFfield(t->first);
  FormField* name = bind(FFfield(t->first->next), 2);
  memo->binding.value.type = kVTMemo;
  ASSERT_EQ(0, KELopenEdit(memo, nullptr));
  RichTextStore* e = txtGetI(memo->editor);
  ASSERT_EQ(0, esInsertText(e, "Eve", 3, 0));
  std::int32_t markValue = 0;
  ASSERT_EQ(0, esSetMark(e, 1, 0, &markValue));  // the memo's own reference, numbered as the second field's
  t->optionWord |= kToFitHeight | kToBreakable;
  UIObject* copy = nullptr;
  TextComposeState* next = nullptr;
  ASSERT_EQ(0, txtCompose(t, nullptr, 20000, 0, 0, nullptr, &copy, &next));
  RichTextStore* in = txtComposedStore(copy);
  ASSERT_TRUE(in);
  EXPECT_EQ("From Eve to Ann", all(in));
  EXPECT_EQ(0, esRunCount(in, RL_MARK));
  EXPECT_EQ("Ann", value(name));
  UIOdestroy(copy);
  EXPECT_EQ("From * to *", all(s)) << "the design keeps both references";
  EXPECT_EQ(10, esMarkPosition(s, 1));
}

}  // namespace embeddedfield_test
