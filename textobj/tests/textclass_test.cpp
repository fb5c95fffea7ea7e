// The Text class: its record and the defaults of a new object, the property rules, the
// object record in documents of both versions, copies, and merging a loaded text.
#include <algorithm>
#include <cstring>
#include <vector>

#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "layoutrt/shapes.h"
#include "textfixture.h"

namespace textclass_test {
using textfixture::all;
using textfixture::TextTest;

TEST_F(TextTest, TheClassRecordAndANewObjectsDefaults) {
  UIClassInfo* c = txtClass();
  EXPECT_EQ(c, FMclassByName("Text")) << "the forms engine uses the Text library's record";
  EXPECT_EQ(c, GetUIClassInfo(7));
  EXPECT_EQ(57u, c->slotCount);
  EXPECT_EQ(3, c->version);
  EXPECT_EQ(2, c->minReader);
  TEXTOBJ* t = looseText("");
  EXPECT_EQ(0xFFFFFFFFu, t->colour);
  EXPECT_EQ(5, t->frame.style);
  EXPECT_EQ(0x1Cu, t->optionWord & 0x1C) << "FitWidth, FitHeight and Breakable";
  EXPECT_EQ(0x18, t->store.mode & 0x18) << "FieldSqueeze and LineSqueeze";
  EXPECT_EQ(0x11020u, t->textFlags);
  EXPECT_EQ(t, t->store.owner);
}

TEST_F(TextTest, PropertiesAreRefusedCheckedAndComputed) {
  TEXTOBJ* t = looseText("Hello");
  std::uint8_t sizing = 3;
  EXPECT_EQ(kTxtOutOfRange, UIOputProperty(t, 90, &sizing));
  sizing = 1;
  const std::int32_t wide = t->width;
  EXPECT_EQ(0, UIOputProperty(t, 90, &sizing));
  EXPECT_EQ(1, t->store.mode & 3);
  EXPECT_LT(t->width, wide) << "Fit Text lays the text out again and the frame fits it";
  EXPECT_GT(t->width, 0);

  std::uint16_t wrap = 1;
  EXPECT_EQ(0, UIOputProperty(t, 131, &wrap));
  wrap = 0;
  EXPECT_EQ(0, UIOgetProperty(t, 131, &wrap));
  EXPECT_EQ(16, wrap) << "WordWrap reads 16 when on";

  struct Range {
    std::uint32_t id;
    std::int32_t value;
    int width;  // bytes of the value
  };
  const Range refused[] = {{84, 4, 1}, {89, 8, 1}, {152, 0, 4}, {153, -1, 4}, {154, -1, 4}, {155, -1, 4},
                           {156, 0, 4}, {295, -1, 4}, {0x3002B, -2, 4}};
  for (const Range& r : refused) {
    std::int32_t v = r.value;
    EXPECT_EQ(kTxtOutOfRange, UIOputProperty(t, r.id, &v)) << r.id;
  }
  std::int32_t any = 0;
  for (std::uint32_t id : {0x80037u, 0x80061u, 0x8008Du, 0x80090u, 0x800BBu, 0x9008Bu})
    EXPECT_EQ(kTxtNotForText, UIOputProperty(t, id, &any)) << std::hex << id;
  EXPECT_EQ(kTxtNotForText, UIOputProperty(t, 0x80035, &any)) << "FitWidth once the wrap width is fixed";
  EXPECT_EQ(kTxtNotReadable, UIOgetProperty(t, 262, &any));

  std::uint8_t alignment = 2;
  EXPECT_EQ(0, UIOputProperty(t, 84, &alignment));
  alignment = 0;
  EXPECT_EQ(0, UIOgetProperty(t, 84, &alignment));
  EXPECT_EQ(2, alignment);

  char name[256] = "NoSuchObject";
  std::strcpy(t->hotKeyTarget, "Old");
  EXPECT_EQ(0, UIOputProperty(t, 297, name));
  EXPECT_STREQ("", t->hotKeyTarget);
}

TEST_F(TextTest, AnObjectWithAStringIdIgnoresTextSets) {
  TEXTOBJ* t = looseText("Label");
  t->stringId = 12;
  char text[256] = "Other";
  EXPECT_EQ(0, UIOputProperty(t, 65, text));
  const char* pointer = "Other";
  EXPECT_EQ(0, UIOputProperty(t, 188, &pointer));
  esMoveCaretTo(&t->store, 0, 0);
  esMoveCaretTo(&t->store, 1, 2);
  EXPECT_EQ(0, UIOputProperty(t, 157, &pointer));
  EXPECT_EQ("Label", all(&t->store));
  t->stringId = 0;
  EXPECT_EQ(0, UIOputProperty(t, 65, text));
  EXPECT_EQ("Other", all(&t->store)) << "the whole text replaced";
  char hot[256] = "&Name && more";
  EXPECT_EQ(0, UIOputProperty(t, 65, hot));
  EXPECT_EQ('N', t->hotKey);
  char read[256] = {};
  EXPECT_EQ(0, UIOgetProperty(t, 65, read));
  EXPECT_STREQ("&Name && more", read);
}

TEST_F(TextTest, TheObjectRecordKeepsTextAndBoxAndAFirstVersionFileHasNoBox) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  TEXTOBJ* t = text(page, "Dear reader");
  t->colour = 0x0000FF;
  t->frame = FormFrame{0, 0x00FF00, 30};
  UIOputName(t, "Greeting");
  UIManager* back = read(write(d));
  ASSERT_TRUE(back);
  TEXTOBJ* r = firstText(back);
  ASSERT_TRUE(r);
  EXPECT_EQ("Dear reader", all(&r->store));
  EXPECT_EQ(0x0000FFu, r->colour);
  EXPECT_EQ(30, r->frame.thickness);
  EXPECT_EQ(0u, r->editWord);

  // A file of the first version: the text without the box block, create defaults kept.
  UIClassInfo* c = txtClass();
  c->version = 1;
  c->minReader = 1;
  const auto bytes = write(d);
  c->version = 3;
  c->minReader = 2;
  UIManager* old = read(bytes);
  ASSERT_TRUE(old);
  TEXTOBJ* o = firstText(old);
  ASSERT_TRUE(o);
  EXPECT_EQ("Dear reader", all(&o->store));
  EXPECT_EQ(0xFFFFFFFFu, o->colour);
  EXPECT_EQ(5, o->frame.style);
}

// A button placed as the designer places a new object gets a Text label; the document written
// and read back keeps the label tied to its button, whichever of the two is resolved first.
TEST_F(TextTest, AButtonsLabelComesBackWithItsButton) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  UIObject* button = CreateObjectOfClass(0, FindUIClassInfo("Button"));
  ASSERT_TRUE(button);
  UICinsertChild(page, button, 1, nullptr, 0);
  FormMgr* f = FMrecord(d);
  f->interactionFlags |= 0x2;  // placing a new object
  const LongRect bounds{360, 360, 360 + 1800, 360 + 420};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, button, &bounds);
  f->interactionFlags &= ~0x2u;
  ASSERT_EQ(0, UIOputProperty(button, 160, const_cast<char*>("Totals")));
  UIManager* back = read(write(d));
  ASSERT_TRUE(back) << FMlastReadError();
  UIObject* again = nullptr;
  UIObject* p = FormPageNth(back, 1);
  for (UIObject* o = p ? static_cast<UIContainer*>(p)->first : nullptr; o; o = o->next)
    if (o->cls->key == kFMTypeButton) again = o;
  ASSERT_TRUE(again);
  char label[256] = {};
  EXPECT_EQ(0, UIOgetProperty(again, 160, label));
  EXPECT_STREQ("Totals", label);
  UIObject* text = static_cast<UIContainer*>(again)->first;
  ASSERT_TRUE(text);
  EXPECT_EQ(again, static_cast<FormObj*>(text)->owner);
}

TEST_F(TextTest, ACopyHasItsOwnStore) {
  TEXTOBJ* t = looseText("Original");
  t->colour = 0x123456;
  auto* copy = static_cast<TEXTOBJ*>(UIop<UIOcloneOp>(t, kSlotClone)(t, 0, nullptr));
  ASSERT_TRUE(copy);
  loose.push_back(copy);
  EXPECT_EQ("Original", all(&copy->store));
  EXPECT_EQ(copy, copy->store.owner);
  EXPECT_EQ(0x123456u, copy->colour);
  EXPECT_TRUE(copy->textFlags & kTxCloned);
  esInsertText(&copy->store, "!", 1, 0);
  EXPECT_EQ("Original", all(&t->store));
}

// A frame of no thickness takes its document's default in a copy: a form measured on the
// printer has frames of 20 units, and without a document a frame is one screen pixel.
TEST_F(TextTest, ACopyOfAFrameWithoutThicknessTakesTheDocumentsDefault) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  TEXTOBJ* onForm = text(page, "Framed");
  TEXTOBJ* alone = looseText("Framed");
  for (TEXTOBJ* t : {onForm, alone}) {
    t->frame.thickness = 0;
    auto* copy = static_cast<TEXTOBJ*>(UIop<UIOcloneOp>(t, kSlotClone)(t, 0, nullptr));
    ASSERT_TRUE(copy);
    loose.push_back(copy);
    EXPECT_EQ(FMgetDefaultThickness(t == onForm ? d : nullptr), copy->frame.thickness);
    EXPECT_GT(copy->frame.thickness, 0);
  }
  EXPECT_EQ(20, FMgetDefaultThickness(d));
}

// The error stack finds the texts of the text objects' own errors.
TEST_F(TextTest, TheTextErrorsHaveTheirTextsOnTheErrorStack) {
  struct Case {
    DWORD code;
    const char* text;
  };
  for (const Case& c : {Case{0x9000, "No such group in search string."}, Case{0x9001, "Character limit in field exeeded."},
                        Case{0x9002, "This is not an RTF file."}, Case{0x9003, "Only ANSI RTF files are supported."},
                        Case{0x9004, "Cannot delete object in text."}}) {
    LPSTR text = ErrorToString(app, c.code);
    ASSERT_TRUE(text) << c.code;
    EXPECT_STREQ(c.text, text);
    fastfree(text);
  }
  EXPECT_EQ(nullptr, ErrorToString(app, 0x9005)) << "not a code of the category";
}

TEST_F(TextTest, AMergeIntoAnObjectWithoutEmbeddingKeepsTheTextAndDropsTheObjects) {
  UIObject* page = nullptr;
  form(&page);
  TEXTOBJ* target = text(page, "To: ");
  esMoveCaretTo(&target->store, 0, esTextSize(&target->store));
  target->formFlags &= ~kFOContainObjects;
  TEXTOBJ* loaded = text(nullptr, "ab");
  loaded->formFlags |= kFOContainObjects;
  UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  box->width = box->height = 200;
  ASSERT_EQ(0, txtInsertObject(loaded, box));
  esInsertText(&loaded->store, "c", 1, 0);
  ASSERT_EQ(4, esTextSize(&loaded->store));
  ASSERT_EQ(0, txtMergeLoadedText(target, loaded));
  EXPECT_EQ("To: abc", all(&target->store));
  EXPECT_EQ(nullptr, target->first) << "the object went with the loaded text";

  // A target that takes embedded objects takes the object as a child.
  TEXTOBJ* other = text(page, "");
  other->formFlags |= kFOContainObjects;
  TEXTOBJ* second = text(nullptr, "x");
  second->formFlags |= kFOContainObjects;
  UIObject* box2 = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  box2->width = box2->height = 200;
  ASSERT_EQ(0, txtInsertObject(second, box2));
  ASSERT_EQ(0, txtMergeLoadedText(other, second));
  EXPECT_EQ(box2, other->first);
  EXPECT_EQ(2, esTextSize(&other->store));

  // An object the target refuses (a text not marked for embedding while the target is edited)
  // loses its reference; the reference of the one after it comes first.
  TEXTOBJ* edited = text(page, "fixed");
  edited->formFlags |= kFOContainObjects;
  esMoveCaretTo(&edited->store, 0, 5);
  TEXTOBJ* third = text(nullptr, "y");
  third->formFlags |= kFOContainObjects;
  UIObject* inner = CreateObjectOfClass(0, txtClass());
  inner->width = inner->height = 200;
  UIObject* box3 = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  box3->width = box3->height = 200;
  esMoveCaretTo(&third->store, 0, 0);
  ASSERT_EQ(0, txtInsertObject(third, inner));
  esMoveCaretTo(&third->store, 0, 2);
  ASSERT_EQ(0, txtInsertObject(third, box3));
  ASSERT_EQ("*y*", all(&third->store));
  static_cast<TEXTOBJ*>(inner)->editWord &= ~kTeMayBeEmbedded;
  edited->editWord |= kTeEditing;
  ASSERT_EQ(0, txtMergeLoadedText(edited, third));
  edited->editWord &= ~kTeEditing;
  EXPECT_EQ("fixedy*", all(&edited->store));
  EXPECT_EQ(box3, edited->first);
  EXPECT_EQ(nullptr, box3->next);
  EXPECT_EQ(6, esMarkPosition(&edited->store, 0));
}

// The clipboard formats offered for cut, copy and paste: while edited the text's own formats
// (objects first on paste into a text that contains objects, plain text alone in a text of
// uniform format), otherwise the object itself on cut and copy and nothing on paste.
TEST_F(TextTest, TheClipboardFormatsFollowEditingAndFormat) {
  TEXTOBJ* t = looseText("abc");
  struct Case {
    bool editing, uniform, objects;
    int kind;
    std::vector<std::uint16_t> formats;
  };
  const Case cases[] = {
      {true, false, false, 0, {4, 5, 3}},       {true, false, false, 1, {4, 5, 3}},
      {true, true, false, 1, {3}},              {true, false, false, 2, {4, 5, 3}},
      {true, false, true, 2, {1, 4, 5, 3}},     {true, true, true, 2, {1, 4, 3}},
      {false, false, false, 0, {12, 5, 3, 1}},  {false, true, false, 1, {12, 5, 3, 1}},
      {false, false, true, 2, {}},
  };
  for (const Case& c : cases) {
    t->editWord = c.editing ? t->editWord | kTeEditing : t->editWord & ~kTeEditing;
    t->textFlags = c.uniform ? t->textFlags | kTxUniform : t->textFlags & ~kTxUniform;
    t->formFlags = c.objects ? t->formFlags | kFOContainObjects : t->formFlags & ~kFOContainObjects;
    std::uint16_t list[13];
    std::fill(std::begin(list), std::end(list), 0xFFFF);
    UIop<UIOclipboardFormatsOp>(t, kSlotClipboardFormats)(t, list, c.kind);
    std::vector<std::uint16_t> got;
    for (int i = 0; i < 13 && list[i]; ++i) got.push_back(list[i]);
    EXPECT_EQ(c.formats, got) << "editing " << c.editing << ", uniform " << c.uniform << ", objects " << c.objects
                              << ", kind " << c.kind;
  }
  t->editWord &= ~kTeEditing;
}

}  // namespace textclass_test

namespace textclass_test {
using namespace textfixture;

// A text that another object owns (a label's) keeps its owner as a file number until the read
// resolves it: a read that fails before then takes the objects apart without following it,
// whichever point of the file it stops at.
TEST_F(TextTest, AFailedReadNeverFollowsAnOwnerNotResolved) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  UICinsertChild(page, box, 1, nullptr, 0);
  TEXTOBJ* t = text(box, "Owned");
  t->owner = box;  // as a label's owner is the object that holds it
  const auto bytes = write(d);
  UIManager* whole = read(bytes);
  ASSERT_TRUE(whole);
  UIObject* readBox = static_cast<UIContainer*>(FormPageNth(whole, 1))->first;
  ASSERT_TRUE(readBox && static_cast<UIContainer*>(readBox)->first);
  EXPECT_EQ(readBox, static_cast<FormObj*>(static_cast<UIContainer*>(readBox)->first)->owner);
  for (std::size_t n = 0; n < bytes.size(); n += 3) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
    EXPECT_EQ(nullptr, read(cut)) << n;
  }
}

}  // namespace textclass_test
