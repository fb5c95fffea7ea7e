// Objects embedded in text: new fields at the caret, their references measured in the layout,
// a deletion refused while an object in it is in use, and objects freed once with their text.
#include "layoutrt/embed.h"
#include "layoutrt/field.h"
#include "textfixture.h"

namespace textembed_test {
using textfixture::all;
using textfixture::TextTest;

UIObject* box(std::int32_t w, std::int32_t h) {
  UIObject* b = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  b->width = w;
  b->height = h;
  return b;
}

TEST_F(TextTest, AFieldInsertedAtTheCaretIsAChildAndACharacterOfTheText) {
  UIObject* page = nullptr;
  form(&page);
  TEXTOBJ* t = text(page, "Dear , thanks");
  RichTextStore* s = &t->store;
  esMoveCaretTo(s, 0, 5);
  ASSERT_EQ(0, txtInsertFieldObject(s));
  ASSERT_TRUE(t->first);
  EXPECT_EQ(std::uint32_t(kFMTypeField), t->first->cls->key);
  EXPECT_EQ(14, esTextSize(s)) << "one character stands for the field";
  EXPECT_EQ(5, esMarkPosition(s, 0));
  EXPECT_EQ(10 * t->first->height, t->first->width) << "ten lines wide, one line high";
  EXPECT_TRUE(t->editWord & kTeChanged);
  // InsertField: the size given.
  std::int32_t size[2] = {1440, 300};
  esMoveCaretTo(s, 0, esTextSize(s));
  ASSERT_EQ(0, UIOputProperty(t, 262, size));
  ASSERT_TRUE(t->first->next);
  EXPECT_EQ(1440, t->first->next->width);
  // The layout measures the fields like characters: the line is as tall as the field.
  txtRelayoutAll(t);
  int32_t w = 0, h = 0;
  esGetExtent(s, 1, &w, &h);
  EXPECT_GE(h, 300);
}

TEST_F(TextTest, ADeletionOverAnObjectInUseIsRefusedAndOthersFreeTheirObjectsOnce) {
  UIObject* page = nullptr;
  form(&page);
  TEXTOBJ* t = text(page, "ab");
  RichTextStore* s = &t->store;
  esMoveCaretTo(s, 0, 1);
  UIObject* first = box(200, 200);
  UIObject* second = box(200, 200);
  UIObject* third = box(300, 300);
  ASSERT_EQ(0, txtInsertObject(t, first));
  ASSERT_EQ(0, txtInsertObject(t, second));
  esMoveCaretTo(s, 0, esTextSize(s));
  ASSERT_EQ(0, txtInsertObject(t, third));
  ASSERT_EQ("a**b*", all(s));
  const std::uint32_t h1 = UIOhandle(first), h2 = UIOhandle(second), h3 = UIOhandle(third);

  second->inUse = 1;
  esMoveCaretTo(s, 0, 0);
  esMoveCaretTo(s, 1, 4);
  EXPECT_EQ(kTxtObjectInText, txtDeleteSelection(s));
  EXPECT_EQ("a**b*", all(s)) << "nothing changes";
  EXPECT_EQ(4, esSelectionLength(s)) << "the selection neither";
  EXPECT_TRUE(UIOfromHandle(h1));
  EXPECT_TRUE(UIOfromHandle(h2));

  second->inUse = 0;
  esMoveCaretTo(s, 0, 0);
  esMoveCaretTo(s, 1, 4);
  EXPECT_EQ(0, txtDeleteSelection(s));
  EXPECT_EQ("*", all(s));
  EXPECT_FALSE(UIOfromHandle(h1)) << "both objects of the range are freed";
  EXPECT_FALSE(UIOfromHandle(h2));
  EXPECT_EQ(third, t->first) << "the object after the range keeps its reference";
  EXPECT_EQ(nullptr, third->next);
  EXPECT_EQ(0, esMarkPosition(s, 0));
  EXPECT_EQ(third, txtEmbeddedObject(t, 0)) << "reference 0 is the third object now";
  txtRelayoutAll(t);
  int32_t w = 0, h = 0;
  esGetExtent(s, 1, &w, &h);
  EXPECT_GE(h, 300) << "and is measured as the third";
  EXPECT_TRUE(UIOfromHandle(h3));
}

// The text coordinates of the caret place at a character, inside the text's frame.
LongPoint placeOf(TEXTOBJ* t, std::int32_t at) {
  int32_t x = 0, y = 0, h = 0;
  esMoveCaretTo(&t->store, 0, at);
  EXPECT_EQ(0, esCaretPoint(&t->store, &x, &y, &h));
  LongRect inner{0, 0, t->width, t->height};
  UIop<UICinnerRectOp>(t, kSlotInnerRect)(t, &inner);
  return {inner.left + x, inner.top + y};
}

// A text that contains objects takes an object placed on its page only where it lies inside the
// text; while the text is edited the object goes in at the caret, wherever it stands.
TEST_F(TextTest, ATextTakesOnlyTheObjectsPlacedInsideItUnlessItIsEdited) {
  UIObject* page = nullptr;
  form(&page);
  TEXTOBJ* t = text(page, "one two", {720, 720, 720 + 5000, 720 + 1500});
  t->formFlags |= kFOContainObjects;
  t->store.mode = std::uint8_t(t->store.mode & ~kTsSizing);
  ASSERT_EQ(0, txtRelayoutAll(t));
  ASSERT_EQ(1500, t->height);
  const auto canContain = UIop<UICcanContainOp>(t, kSlotCanContain);
  struct Case {
    LongRect at;  // on the page
    bool editing;
    bool taken;
  };
  for (const Case& c : {Case{{8000, 6000, 8200, 6200}, false, false}, Case{{800, 800, 1000, 1000}, false, true},
                        Case{{4000, 1500, 6500, 2500}, false, false}, Case{{8000, 6000, 8200, 6200}, true, true}}) {
    UIObject* b = box(200, 200);
    UICinsertChild(page, b, 1, nullptr, 0);
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, b, &c.at);
    if (c.editing) t->editWord |= kTeEditing;
    const int rc = canContain(t, b, 1);
    t->editWord &= ~kTeEditing;
    EXPECT_EQ(c.taken, rc == 0) << rc << " at " << c.at.left << "," << c.at.top << (c.editing ? " edited" : "");
    EXPECT_EQ(c.at.left, b->left) << "the object keeps its place";
    EXPECT_EQ(c.at.top, b->top);
    // Placed there, it stays on the page or lands in the text.
    static_cast<FormObj*>(b)->formFlags |= kFOAutoEmbed;
    if (!c.editing) EXPECT_EQ(c.taken ? static_cast<UIObject*>(t) : page, FMautoEmbedSelf(b, 2, nullptr));
  }
}

// Children that join or leave the text through the container take their references along: a
// child dropped in stands at the character under its place, one taken out (or taken by another
// container) leaves no character behind, and the references after it follow the child list.
TEST_F(TextTest, ChildrenJoiningAndLeavingThroughTheContainerTakeTheirReferences) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  TEXTOBJ* t = text(page, "one two three", {720, 720, 720 + 5000, 720 + 600});
  t->store.mode = std::uint8_t(t->store.mode & ~kTsSizing);
  RichTextStore* s = &t->store;
  ASSERT_EQ(0, txtRelayoutAll(t));
  auto drop = [&](UIObject* o, std::int32_t at) {
    const LongPoint p = placeOf(t, at);
    o->left = p.x + 5, o->top = p.y;
    esMoveCaretTo(s, 0, 13);
    return UICinsertChild(t, o, 1, nullptr, 0);
  };
  UIObject* a = box(100, 100);
  UIObject* b = box(200, 200);
  ASSERT_EQ(0, drop(a, 4));
  EXPECT_EQ("one *two three", all(s)) << "the reference lies under the dropped child";
  ASSERT_EQ(0, drop(b, 0));
  EXPECT_EQ("*one *two three", all(s));
  EXPECT_EQ(5, esMarkPosition(s, 0)) << "references number the children in list order";
  EXPECT_EQ(0, esMarkPosition(s, 1));
  EXPECT_EQ(b, txtEmbeddedObject(t, 1));
  // A field dropped in becomes one line of its font high.
  UIObject* f = FMcreateObjectOfClass(d, GetUIClassInfo(kFMTypeField));
  ASSERT_TRUE(f);
  FFsetDisplayType(FFfield(f), kFDEdit);
  f->width = 1000, f->height = 2000;
  LongRect line{0, 0, f->width, f->height};
  txtEmbeddedFieldBox(t, f, &line);
  ASSERT_LT(line.bottom, 2000);
  ASSERT_EQ(0, drop(f, 15));
  EXPECT_EQ("*one *two three*", all(s));
  EXPECT_EQ(line.bottom, f->height);
  EXPECT_EQ(15, esMarkPosition(s, 2));

  // Taken out through the container: the child lives on, its character goes, the references
  // after it number one lower and stand for the same objects.
  esMoveCaretTo(s, 0, 9);
  ASSERT_EQ(0, UICinsertChild(t, a, 0, nullptr, 0));
  loose.push_back(a);
  EXPECT_EQ(nullptr, a->container);
  EXPECT_EQ("*one two three*", all(s));
  EXPECT_EQ(8, esCaretPos(s)) << "the caret keeps its character";
  EXPECT_EQ(0, esMarkPosition(s, 0));
  EXPECT_EQ(14, esMarkPosition(s, 1));
  EXPECT_EQ(0x7FFFFFFF, esMarkPosition(s, 2));
  EXPECT_EQ(b, txtEmbeddedObject(t, 0));
  EXPECT_EQ(f, txtEmbeddedObject(t, 1));
  ASSERT_EQ(0, txtRelayoutAll(t));
  int32_t w = 0, h = 0;
  esGetExtent(s, 1, &w, &h);
  EXPECT_GE(h, 200) << "reference 0 is measured as the second box";

  // Taken by another container: the same.
  ASSERT_EQ(0, UICinsertChild(page, b, 1, nullptr, 0));
  EXPECT_EQ(page, b->container);
  EXPECT_EQ("one two three*", all(s));
  EXPECT_EQ(13, esMarkPosition(s, 0));
  EXPECT_EQ(f, t->first);
  EXPECT_EQ(nullptr, f->next);
  // And the one left is deleted with its character, once.
  const std::uint32_t hf = UIOhandle(f);
  esMoveCaretTo(s, 0, 13);
  esMoveCaretTo(s, 1, 14);
  EXPECT_EQ(0, txtDeleteSelection(s));
  EXPECT_EQ("one two three", all(s));
  EXPECT_FALSE(UIOfromHandle(hf));
  EXPECT_EQ(nullptr, t->first);
}

// Moved out of the text onto the page, an embedded object goes to the page and leaves no
// reference behind; the one after it is numbered first.
TEST_F(TextTest, AnObjectMovedOutOfTheTextLeavesItsReference) {
  UIObject* page = nullptr;
  form(&page);
  TEXTOBJ* t = text(page, "one two", {720, 720, 720 + 5000, 720 + 600});
  RichTextStore* s = &t->store;
  esMoveCaretTo(s, 0, 4);
  UIObject* a = box(100, 100);
  UIObject* b = box(150, 150);
  ASSERT_EQ(0, txtInsertObject(t, a));
  ASSERT_EQ(0, txtInsertObject(t, b));
  ASSERT_EQ(0, txtRelayoutAll(t));
  ASSERT_EQ("one **two", all(s));
  ASSERT_TRUE(static_cast<FormObj*>(a)->formFlags & kFOAutoEmbed);
  LongRect below{a->left, t->height + 2000, a->left + 100, t->height + 2100};
  UIop<UICsetChildBoundsOp>(t, kSlotSetChildBounds)(t, a, &below);
  EXPECT_EQ(page, a->container);
  EXPECT_EQ("one *two", all(s));
  EXPECT_EQ(4, esMarkPosition(s, 0));
  EXPECT_EQ(b, txtEmbeddedObject(t, 0));
  EXPECT_EQ(b, t->first);
}

// An embedded object moved to a new place takes its reference to the character there and stands
// at that reference; resized in place, it keeps its reference and the line takes its height.
TEST_F(TextTest, AnEmbeddedObjectMovedTakesItsReferenceAlong) {
  UIObject* page = nullptr;
  form(&page);
  TEXTOBJ* t = text(page, "one two three", {720, 720, 720 + 5000, 720 + 600});
  t->store.mode = std::uint8_t(t->store.mode & ~kTsSizing);
  RichTextStore* s = &t->store;
  esMoveCaretTo(s, 0, 0);
  UIObject* b = box(100, 100);
  ASSERT_EQ(0, txtInsertObject(t, b));
  ASSERT_EQ(0, txtRelayoutAll(t));
  ASSERT_EQ("*one two three", all(s));
  const LongPoint start{b->left, b->top};
  // Moved to just before "three": the caret position at that point of the line.
  int32_t x = 0, y = 0, h = 0;
  esMoveCaretTo(s, 0, 9);
  ASSERT_EQ(0, esCaretPoint(s, &x, &y, &h));
  LongRect inner{0, 0, t->width, t->height};
  UIop<UICinnerRectOp>(t, kSlotInnerRect)(t, &inner);
  LongRect to{inner.left + x + 5, b->top, inner.left + x + 5 + 100, b->top + 100};
  UIop<UICsetChildBoundsOp>(t, kSlotSetChildBounds)(t, b, &to);
  EXPECT_EQ("one two *three", all(s));
  EXPECT_EQ(8, esMarkPosition(s, 0));
  esMoveCaretTo(s, 0, 8);
  ASSERT_EQ(0, esCaretPoint(s, &x, &y, &h));
  EXPECT_EQ(inner.left + x, b->left) << "it stands at its reference";
  EXPECT_NE(start.x, b->left);
  EXPECT_EQ(b, t->first) << "the same child";
  // Resized where it stands: the same reference, a taller line.
  int32_t w = 0, before = 0, after = 0;
  esGetExtent(s, 1, &w, &before);
  LongRect taller{b->left, b->top, b->left + 100, b->top + 900};
  UIop<UICsetChildBoundsOp>(t, kSlotSetChildBounds)(t, b, &taller);
  EXPECT_EQ(8, esMarkPosition(s, 0));
  esGetExtent(s, 1, &w, &after);
  EXPECT_GE(after, before + 700);
  // With a second object after it, each moved reference keeps its own number.
  esMoveCaretTo(s, 0, esTextSize(s));
  UIObject* c = box(100, 300);
  ASSERT_EQ(0, txtInsertObject(t, c));
  ASSERT_EQ("one two *three*", all(s));
  const LongPoint p = placeOf(t, 4);
  LongRect back{p.x + 5, b->top, p.x + 5 + 100, b->top + 100};
  UIop<UICsetChildBoundsOp>(t, kSlotSetChildBounds)(t, b, &back);
  EXPECT_EQ("one *two three*", all(s));
  EXPECT_EQ(4, esMarkPosition(s, 0));
  EXPECT_EQ(14, esMarkPosition(s, 1));
  EXPECT_EQ(c, txtEmbeddedObject(t, 1));
}

}  // namespace textembed_test
