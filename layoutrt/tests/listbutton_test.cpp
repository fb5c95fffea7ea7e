// Lists and buttons: their records (texts kept within their records), measuring and scrolling
// a list, type-ahead and the page keys, the drop-down giving the focus back, the value lists of
// radio buttons and check boxes, selecting a field's value in its list, filling a list from a
// table column, and the pushButton methods of running forms with the errors they raise.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/fonts.h"
#include "datafixture.h"
#include "kelexec/module.h"
#include "kelrun/sys/compinfo.h"
#include "kelrun/ui/events.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/runmode.h"
#include "layoutrt/selection.h"
#include "objsvc/methods.h"
#include "objsvc/props.h"
#include "scriptedform.h"

extern "C" void kelFiniKelDatabase(HWND window);

namespace listbutton_test {
using docfile_test::Bytes;

ValueProp text(const char* t) {
  ValueProp v;
  NewValueProp(&v);
  v.type = kVTText;
  VPset(&v, strdup(t));
  v.flags = kVPOwns;
  return v;
}
std::string textOf(ValueProp* v) {
  if (!v || (v->flags & kVPEmpty)) return "<blank>";
  char b[256] = {};
  PRgetValueAsText(v, b, sizeof b);
  return b;
}
PRlistValue listOf(std::vector<const char*> items) {
  PRlistValue l{};
  l.count = std::uint32_t(items.size());
  l.items = static_cast<ValueProp*>(std::calloc(items.size() + 1, sizeof(ValueProp)));
  for (std::size_t i = 0; i < items.size(); ++i) l.items[i] = text(items[i]);
  NewValueProp(&l.currentCopy);
  return l;
}
void putRecord(Bytes& b, std::uint16_t tag, const Bytes& body) {
  const std::uint16_t n = std::uint16_t(body.size() + 4);
  b.insert(b.end(), {std::uint8_t(tag), std::uint8_t(tag >> 8), std::uint8_t(n), std::uint8_t(n >> 8)});
  b.insert(b.end(), body.begin(), body.end());
}

class Parts : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    d = newDocument();
    page = add(d, "Page", "Page1");
    field = add(page, "Field", "F");
    field->width = 3000;
    field->height = 1500;
  }
  UIObject* listIn(UIObject* owner, std::uint8_t kind, std::vector<const char*> items) {
    UIObject* o = add(owner, "List", nullptr);
    auto* l = static_cast<FormList*>(o);
    static_cast<FormObj*>(o)->owner = owner;
    l->listKind = kind;
    PRlistValue v = listOf(items);
    EXPECT_EQ(0, UIOputProperty(o, 4, &v));
    PRfreeListProp(&v);
    return o;
  }
  // The class's bytes after the placed-object records, written as the class version given,
  // read back into the object named X.
  static inline Bytes gTail;
  static int tailSave(UIObject* o, BIOSTRUCT* s, int phase) {
    if (int rc = reinterpret_cast<UIOsaveOp>(o->cls->parent->ops[kSlotSave])(o, s, phase)) return rc;
    return phase == 1 && !gTail.empty() ? bioWrite(s, gTail.data(), LONG(gTail.size())) : 0;
  }
  UIObject* readAs(const char* cls, std::uint16_t version, const Bytes& tail) {
    UIManager* doc = newDocument();
    UIObject* p = add(doc, "Page", "Page1");
    add(p, cls, "X");
    UIClassInfo* c = FindUIClassInfo(cls);
    const std::uint16_t was = c->version;
    const UIOpSlot save = c->ops[kSlotSave];
    gTail = tail;
    c->version = version;
    c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(tailSave);
    const Bytes bytes = write(doc);
    c->version = was;
    c->ops[kSlotSave] = save;
    UIManager* back = read(bytes);
    return back ? UICfindName(FormPageNth(back, 1), "X", 1, 0) : nullptr;
  }
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  UIObject* field = nullptr;
};

// Buttons and fields enough for their records to fall across the record stream's buffer at every
// offset, with texts and pictures short and longer than the writer's inline room: each comes
// back whole, and the form read writes the same bytes again.
TEST_F(Parts, ManyButtonsAndFieldsRoundTripAcrossTheStreamBuffer) {
  constexpr int kCount = 240;
  auto textFor = [](int i) { return std::string(std::size_t(1 + (i * 37) % 420), char('a' + i % 26)); };
  for (int i = 0; i < kCount; ++i) {
    const std::string name = "O" + std::to_string(i);
    if (i % 2 == 0) {
      auto* b = static_cast<FormButton*>(add(page, "Button", name.c_str()));
      ValueProp on = text(textFor(i).c_str()), off = text(textFor(i + 1).c_str());
      ASSERT_EQ(0, UIOputProperty(b, 263, &on));
      ASSERT_EQ(0, UIOputProperty(b, 264, &off));
      FreeValueProp(&on);
      FreeValueProp(&off);
    } else {
      auto* f = static_cast<FormField*>(add(page, "Field", name.c_str()));
      f->binding.picture = strdup(textFor(i).c_str());
    }
  }
  const Bytes bytes = write(d);
  ASSERT_GT(bytes.size(), 4u * 10240) << "the records cross the buffer several times";
  UIManager* back = read(bytes);
  ASSERT_NE(nullptr, back) << FMlastReadError();
  for (int i = 0; i < kCount; ++i) {
    const std::string name = "O" + std::to_string(i);
    UIObject* o = UICfindName(FormPageNth(back, 1), name.c_str(), 1, 0);
    ASSERT_NE(nullptr, o) << name;
    if (i % 2 == 0) {
      auto* b = static_cast<FormButton*>(o);
      ASSERT_TRUE(VPtext(&b->checkedValue) && VPtext(&b->uncheckedValue)) << name;
      EXPECT_EQ(textFor(i), VPtext(&b->checkedValue)) << name;
      EXPECT_EQ(textFor(i + 1), VPtext(&b->uncheckedValue)) << name;
    } else {
      auto* f = static_cast<FormField*>(o);
      ASSERT_NE(nullptr, f->binding.picture) << name;
      EXPECT_EQ(textFor(i), f->binding.picture) << name;
    }
  }
  const Bytes again = write(back);
  EXPECT_TRUE(bytes == again) << docfile_test::difference(bytes, again);
}

TEST_F(Parts, ButtonRecordsRoundTripAndTextsStayWithinTheirRecords) {
  auto* b = static_cast<FormButton*>(add(page, "Button", "B"));
  b->buttonType = kBtnCheckBox;
  b->style = 2;
  b->buttonState = kBtnOn | kBtnCenterLabel;
  ValueProp yes = text("Yes"), no = text("No");
  ASSERT_EQ(0, UIOputProperty(b, 263, &yes));
  ASSERT_EQ(0, UIOputProperty(b, 264, &no));
  FreeValueProp(&yes);
  FreeValueProp(&no);
  const Bytes bytes = write(d);
  UIManager* back = read(bytes);
  ASSERT_NE(nullptr, back);
  auto* again = static_cast<FormButton*>(UICfindName(FormPageNth(back, 1), "B", 1, 0));
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(kBtnCheckBox, again->buttonType);
  EXPECT_EQ(2, again->style);
  EXPECT_EQ(kBtnOn | kBtnCenterLabel, again->buttonState);
  EXPECT_EQ("Yes", textOf(&again->checkedValue));
  EXPECT_EQ("No", textOf(&again->uncheckedValue));
  EXPECT_EQ(bytes, write(back)) << docfile_test::difference(bytes, write(back));

  // A label text without its zero byte, and a length past the record's end: only the record's
  // own bytes are taken.
  const Bytes noZero = {1, 0, 1, 5, 0, 'A', 'B', 'C', 'D', 'E', 0, 0, 0, 0};
  Bytes tail;
  putRecord(tail, 16, noZero);
  putRecord(tail, 0, {});
  auto* x = static_cast<FormButton*>(readAs("Button", 3, tail));
  ASSERT_NE(nullptr, x);
  EXPECT_EQ("ABCDE", textOf(&x->checkedValue));
  EXPECT_EQ("<blank>", textOf(&x->uncheckedValue));
  EXPECT_EQ(kBtnRadio, x->buttonType);
  tail.clear();
  putRecord(tail, 16, {0, 0, 2, 200, 0, 'X', 'Y', 'Z'});
  putRecord(tail, 0, {});
  x = static_cast<FormButton*>(readAs("Button", 3, tail));
  ASSERT_NE(nullptr, x);
  EXPECT_EQ("XYZ", textOf(&x->checkedValue));
  // Version 1: no style byte and no label.
  tail.clear();
  putRecord(tail, 16, {1, 0, 3, 0, 'O', 'n', 0, 0, 0});
  putRecord(tail, 0, {});
  x = static_cast<FormButton*>(readAs("Button", 1, tail));
  ASSERT_NE(nullptr, x);
  EXPECT_EQ(0, x->style);
  EXPECT_EQ(kBtnPush, x->buttonType);
  EXPECT_EQ("On", textOf(&x->checkedValue));
  EXPECT_EQ(nullptr, x->label);
}

TEST_F(Parts, ButtonPropertiesValueAndTheRefusedOnes) {
  UIObject* b = add(page, "Button", "B");
  ValueProp v;
  ASSERT_EQ(0, UIOgetProperty(b, 88, &v));
  EXPECT_EQ(kVTLogical, v.type);
  EXPECT_EQ(0, VPget<std::uint16_t>(&v));
  ValueProp on = text("True");
  ASSERT_EQ(0, UIOputProperty(b, 88, &on));
  FreeValueProp(&on);
  EXPECT_TRUE(static_cast<FormButton*>(b)->buttonState & kBtnOn);
  for (std::uint32_t id : {33u, 55u, 56u, 97u, 139u, 144u, 181u, 187u}) {
    std::uint8_t data[300] = {};
    EXPECT_EQ(kPRNotValid, UIOputProperty(b, id, data)) << id;
    EXPECT_EQ(kPRNotValid, UIOgetProperty(b, id, data)) << id;
  }
  char label[256] = "x";
  EXPECT_EQ(kPRCannotAccess, UIOputProperty(b, 160, label)) << "no label";
  static_cast<FormButton*>(b)->buttonType = kBtnRadio;
  std::uint16_t centre = 1;
  EXPECT_EQ(kPRCannotAccess, UIOputProperty(b, 161, &centre)) << "a radio button centres nothing";
}

// A button placed in design gets a "LABEL" label: centred in a push button, 250 twips in and
// centred in height in a radio button. A label moved by hand stops centring; CenterLabel
// centres it again.
TEST_F(Parts, AButtonPlacedInDesignGetsACentredLabelThatAMoveByHandUncentres) {
  FormMgr* f = FMrecord(d);
  auto place = [&](UIObject* c, UIObject* o, LongRect r) { UIop<UICsetChildBoundsOp>(c, kSlotSetChildBounds)(c, o, &r); };
  UIObject* push = add(page, "Button", "Push");
  UIObject* radio = add(page, "Button", "Radio");
  static_cast<FormButton*>(radio)->buttonType = kBtnRadio;
  f->interactionFlags |= 0x2;
  place(page, push, {0, 0, 2000, 600});
  auto* b = static_cast<FormButton*>(push);
  ASSERT_NE(nullptr, b->label);
  UIObject* l = b->label;
  EXPECT_EQ(push, l->container);
  EXPECT_EQ(push, static_cast<FormObj*>(l)->owner);
  EXPECT_TRUE(b->buttonState & kBtnCenterLabel);
  // The label's size comes from its text (the Text object's own sizing); given one here, a
  // wider button centres its label again and a second placing makes no second label.
  l->width = 800;
  l->height = 240;
  place(page, push, {0, 0, 3000, 600});
  EXPECT_EQ(l, b->label);
  EXPECT_EQ(1, [&] { int n = 0; for (UIObject* c = static_cast<UIContainer*>(push)->first; c; c = c->next) ++n; return n; }());
  EXPECT_EQ(1100, l->left);
  EXPECT_EQ(180, l->top);
  // Moved by hand: it stays where it was put and no longer centres.
  f->interactionFlags |= 0x4;
  place(push, l, {10, 20, 10 + l->width, 20 + l->height});
  f->interactionFlags &= ~0x4u;
  EXPECT_FALSE(b->buttonState & kBtnCenterLabel);
  EXPECT_EQ(10, l->left);
  EXPECT_EQ(20, l->top);
  std::uint16_t centre = 1;
  ASSERT_EQ(0, UIOputProperty(push, 161, &centre));
  EXPECT_EQ(1100, l->left);
  EXPECT_EQ(180, l->top);

  place(page, radio, {0, 1000, 1500, 1000 + 800});
  UIObject* rl = static_cast<FormButton*>(radio)->label;
  ASSERT_NE(nullptr, rl);
  EXPECT_EQ(250, rl->left);
  EXPECT_EQ(std::max(0, (800 - rl->height) / 2), rl->top);

  // Outside design placing a button makes no label.
  f->interactionFlags &= ~0x2u;
  UIObject* plain = add(page, "Button", "Plain");
  place(page, plain, {0, 2000, 1000, 2400});
  EXPECT_EQ(nullptr, static_cast<FormButton*>(plain)->label);
}

// A push button that centres its label is resized around it: the label holds no edge, yet the
// inside stays as large as the label, and the label stays the button's child.
TEST_F(Parts, APushButtonResizedByANibStaysAsLargeAsItsCentredLabel) {
  FormMgr* f = FMrecord(d);
  auto place = [&](UIObject* c, UIObject* o, LongRect r) { UIop<UICsetChildBoundsOp>(c, kSlotSetChildBounds)(c, o, &r); };
  UIObject* push = add(page, "Button", "Push");
  f->interactionFlags |= 0x2;
  place(page, push, {0, 0, 3000, 600});
  auto* b = static_cast<FormButton*>(push);
  ASSERT_NE(nullptr, b->label);
  UIObject* l = b->label;
  l->width = 800;
  l->height = 240;
  LongRect inner{0, 0, push->width, push->height};
  UIop<UICinnerRectOp>(push, kSlotInnerRect)(push, &inner);
  const std::int32_t needW = l->width + push->width - (inner.right - inner.left);
  const std::int32_t needH = l->height + push->height - (inner.bottom - inner.top);
  const auto resize = UIop<FOnewBoundsOp>(push, kFOSlotNewBounds);
  struct Case {
    int nib;
    LongPoint by;
    LongRect want;
    int mask;
  };
  const Case cases[] = {
      {9, {2500, 0}, {3000 - needW, 0, 3000, 600}, 0x1},      // the left edge stops at the label
      {5, {-2500, 0}, {0, 0, needW, 600}, 0x2},               // so does the right
      {3, {0, 500}, {0, 600 - needH, 3000, 600}, 0x4},        // and the top
      {6, {-2900, -500}, {0, 0, needW, needH}, 0x2 | 0x8},    // both at once
      {6, {400, 100}, {0, 0, 3400, 700}, 0x2 | 0x8},          // growing is free
  };
  for (const Case& c : cases) {
    LongPoint by = c.by;
    LongRect out{};
    EXPECT_EQ(c.mask, resize(push, c.nib, &by, &out)) << "nib " << c.nib;
    EXPECT_EQ(c.want.left, out.left) << "nib " << c.nib;
    EXPECT_EQ(c.want.top, out.top) << "nib " << c.nib;
    EXPECT_EQ(c.want.right, out.right) << "nib " << c.nib;
    EXPECT_EQ(c.want.bottom, out.bottom) << "nib " << c.nib;
    EXPECT_TRUE(b->buttonState & kBtnCenterLabel);
    EXPECT_EQ(push, l->container);
    EXPECT_EQ(l, static_cast<UIContainer*>(push)->first);
  }
  // At its smallest already, a nib pulled further inwards moves nothing.
  push->width = needW;
  LongPoint in{300, 0};
  LongRect out{};
  EXPECT_EQ(0, resize(push, 9, &in, &out));
  EXPECT_EQ(needW, out.right - out.left);
  // A label moved by hand no longer centres: it holds the edges like any child then.
  push->width = 3000;
  f->interactionFlags |= 0x4;
  place(push, l, {10, 20, 10 + l->width, 20 + l->height});
  f->interactionFlags &= ~0x4u;
  ASSERT_FALSE(b->buttonState & kBtnCenterLabel);
  LongPoint by{2500, 0};
  resize(push, 9, &by, &out);
  EXPECT_EQ(10, out.left);
}

TEST_F(Parts, ListRecordsRoundTripAndTheSelectionIsCheckedAgainstTheItems) {
  UIObject* o = listIn(field, kLstDropDown, {"one", "two", "three"});
  UIOputName(o, "L");
  auto* l = static_cast<FormList*>(o);
  std::uint16_t three = 3;
  ASSERT_EQ(0, UIOputProperty(o, 0x40030, &three));
  l->listFlags = kLstOpen;
  const Bytes bytes = write(d);
  EXPECT_EQ(0, l->listFlags) << "save clears the list flags";
  UIManager* back = read(bytes);
  ASSERT_NE(nullptr, back);
  auto* again = static_cast<FormList*>(UICfindName(UICfindName(FormPageNth(back, 1), "F", 1, 0), "L", 1, 0));
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(kLstDropDown, again->listKind);
  ASSERT_EQ(3u, again->items.count);
  EXPECT_EQ(3u, again->items.current);
  EXPECT_EQ("three", textOf(&again->items.currentCopy));
  EXPECT_FALSE(again->items.currentCopy.flags & kVPOwns) << "the current value is the item's, not a second owner";
  EXPECT_EQ(bytes, write(back));

  struct Case {
    const char* what;
    Bytes items;
    std::uint32_t count, selection;
    const char* current;
  } cases[] = {
      {"a selection past the count", {2, 0, 9, 0, 2, 0, 'a', 0, 2, 0, 'b', 0}, 2, 0, "<blank>"},
      {"selection 0", {2, 0, 0, 0, 2, 0, 'a', 0, 2, 0, 'b', 0}, 2, 0, "<blank>"},
      {"selection 2", {2, 0, 2, 0, 2, 0, 'a', 0, 2, 0, 'b', 0}, 2, 2, "b"},
      {"an item running past the record", {3, 0, 1, 0, 2, 0, 'a', 0, 40, 0, 'b', 'c'}, 1, 0, "<blank>"},
      {"a count above the items", {5, 0, 1, 0, 2, 0, 'a', 0}, 1, 0, "<blank>"},
      {"a blank item", {2, 0, 1, 0, 0, 0, 2, 0, 'z', 0}, 2, 1, "<blank>"},
  };
  for (const Case& c : cases) {
    Bytes tail;
    putRecord(tail, 17, {0, 0, 0, 0});
    putRecord(tail, 18, c.items);
    putRecord(tail, 0, {});
    auto* x = static_cast<FormList*>(readAs("List", 1, tail));
    ASSERT_NE(nullptr, x) << c.what;
    EXPECT_EQ(c.count, x->items.count) << c.what;
    EXPECT_EQ(c.selection, x->items.current) << c.what;
    EXPECT_EQ(c.current, textOf(&x->items.currentCopy)) << c.what;
  }
}

TEST_F(Parts, AnEmptyListBoxIsSevenHundredFiftyTwipsWideAndSevenItemsScrollByTwoRows) {
  UIObject* box = listIn(field, kLstListBox, {});
  ASSERT_EQ(1, FormListMeasure(box, nullptr));
  auto* l = static_cast<FormList*>(box);
  EXPECT_EQ(kLstEmptyWidth, l->measuredWidth);
  EXPECT_GT(l->itemHeight, 0);
  EXPECT_EQ(l->itemHeight, l->totalHeight) << "one item high";
  UIObject* drop = listIn(field, kLstDropDown, {});
  ASSERT_EQ(1, FormListMeasure(drop, nullptr));
  auto* dl = static_cast<FormList*>(drop);
  EXPECT_NEAR(2 * dl->charWidth, dl->measuredWidth, 30) << "two average characters";
  UIObject* alone = add(page, "List", nullptr);
  EXPECT_EQ(0, FormListMeasure(alone, nullptr)) << "a list without its field is not measured";

  UIObject* seven = listIn(field, kLstListBox, {"1", "2", "3", "4", "5", "6", "7"});
  auto* s = static_cast<FormList*>(seven);
  ASSERT_EQ(1, FormListMeasure(seven, nullptr));
  EXPECT_EQ(7 * s->itemHeight, s->totalHeight);
  seven->width = 2000;
  seven->height = 0;
  while (FormListVisibleRows(seven) < 5) seven->height += 15;
  ASSERT_EQ(5, FormListVisibleRows(seven));
  EXPECT_EQ(1, FormListScrollIntoView(seven, 7, 0, 0));
  EXPECT_EQ(2 * s->itemHeight, s->scrollY);
  EXPECT_EQ(0, FormListScrollIntoView(seven, 5, 0, 0)) << "already shown";
  EXPECT_EQ(1, FormListScrollIntoView(seven, 1, 0, 0));
  EXPECT_EQ(0, s->scrollY);
  EXPECT_EQ(0, FormListScrollIntoView(seven, 0, 0, 0));
  // Open, a drop-down is five rows below its field whatever the count.
  UIObject* many = listIn(field, kLstDropDown, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"});
  FormListMeasure(many, nullptr);
  static_cast<FormList*>(many)->listFlags |= kLstOpen;
  FormListLayout(many, field);
  LongRect own{0, 0, 0, 0};
  UIop<UICinnerRectOp>(many, kSlotInnerRect)(many, &own);
  EXPECT_EQ(5 * static_cast<FormList*>(many)->itemHeight + own.top - own.bottom, many->height);
  EXPECT_EQ(field->height, many->top);
  EXPECT_EQ(kLstDropIndent, many->left);
}

// Type-ahead and the keys of lists, through the List's own handlers.
void key(UIObject* o, int character) {
  kelKeyEvent e{};
  kelKeyEventConstruct(&e);
  e.methodId = kEvKeyChar;
  e.target = UIOhandle(o);
  e.charCode = character;
  ListEvent(o, &e);
  EXPECT_EQ(0, int(e.errorCode));
}
int act(UIObject* o, int action) {
  kelActionEvent e{};
  kelActionEventConstruct(&e);
  e.methodId = kEvAction;
  e.target = UIOhandle(o);
  e.actionId = action;
  ListEvent(o, &e);
  return e.errorCode;
}

TEST_F(Parts, TypeAheadWrapsRoundAndThePageKeysMoveByTheRows) {
  UIObject* o = listIn(field, kLstListBox, {"apple", "Banana", "berry"});
  auto* l = static_cast<FormList*>(o);
  FormListSetSelection(o, 2, 0);
  key(o, 'b');
  EXPECT_EQ(3u, l->items.current) << "berry";
  key(o, 'B');
  EXPECT_EQ(2u, l->items.current) << "round to Banana";
  key(o, 'a');
  EXPECT_EQ(1u, l->items.current);
  key(o, 'z');
  EXPECT_EQ(1u, l->items.current) << "nothing starts with z";
  EXPECT_EQ(2u, FormListFindText(o, "BAN", 3));
  EXPECT_EQ(0u, FormListFindText(o, "cherry", 6));

  std::vector<const char*> twenty;
  static const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j",
                                "k", "l", "m", "n", "o", "p", "q", "r", "s", "t"};
  for (const char* n : names) twenty.push_back(n);
  UIObject* drop = listIn(field, kLstDropDown, twenty);
  auto* dl = static_cast<FormList*>(drop);
  FormListMeasure(drop, nullptr);
  FormListSetSelection(drop, 2, 0);
  EXPECT_EQ(0, act(drop, kActMoveScrollPageDown));
  EXPECT_EQ(6u, dl->items.current) << "five rows: 2 + 5 - 1";
  EXPECT_EQ(0, act(drop, kActMoveScrollPageUp));
  EXPECT_EQ(2u, dl->items.current);
  EXPECT_EQ(0, act(drop, kActMoveScrollPageUp));
  EXPECT_EQ(1u, dl->items.current) << "never above the first";
  FormListSetSelection(drop, 18, 0);
  act(drop, kActMoveScrollPageDown);
  EXPECT_EQ(20u, dl->items.current) << "never past the last";
  act(drop, kActMoveDown);
  EXPECT_EQ(20u, dl->items.current);
  act(drop, kActMoveUp);
  EXPECT_EQ(19u, dl->items.current);
}

TEST_F(Parts, ReturningTheFocusFromADropDownRaisesTheMoveSerial) {
  UIObject* drop = listIn(field, kLstDropDown, {"x", "y"});
  FormMgr* f = FMrecord(d);
  FormListOpenDropDown(drop);
  ASSERT_TRUE(static_cast<FormList*>(drop)->listFlags & kLstOpen);
  EXPECT_EQ(1u, static_cast<FormList*>(drop)->items.current) << "a blank field selects the first item";
  f->run.moveSerial = 7;
  act(drop, 2585);  // EditDropDownList closes the open drop-down
  EXPECT_FALSE(static_cast<FormList*>(drop)->listFlags & kLstOpen);
  EXPECT_GT(f->run.moveSerial, 7u);
  f->run.moveSerial = 0xFFFFFFF0u;
  FormListOpenDropDown(drop);
  act(drop, 2585);
  EXPECT_NE(0xFFFFFFEFu, f->run.moveSerial) << "never lowered";
}

// A list measures its items in its field's font: a larger font, taller rows and a wider list.
TEST_F(Parts, AListMeasuresInItsFieldsFont) {
  UIObject* o = listIn(field, kLstListBox, {"apple", "Banana", "berry"});
  auto* l = static_cast<FormList*>(o);
  FormListMeasure(o, nullptr);
  const std::int32_t height = l->itemHeight, width = l->measuredWidth;
  ASSERT_GT(height, 0);
  FFfield(field)->font = fonPutSize(fonGetDefaultFont(1), 28);
  FormListMeasure(o, nullptr);
  EXPECT_GT(l->itemHeight, height);
  EXPECT_GT(l->measuredWidth, width);
}

// Resized by its bottom-right nib, a list box takes whole characters across and whole rows
// down inside its frame; a drag that rounds to nothing leaves it as it was.
TEST_F(Parts, AResizedListKeepsWholeCharactersAndRows) {
  UIObject* o = listIn(field, kLstListBox, {"apple", "Banana", "berry"});
  auto* l = static_cast<FormList*>(o);
  FormListMeasure(o, nullptr);
  ASSERT_GT(l->charWidth, 4);
  ASSERT_GT(l->itemHeight, 4);
  o->width = 1500;
  o->height = 900;
  LongRect inner{0, 0, o->width, o->height};
  UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &inner);
  const std::int32_t marginX = o->width - (inner.right - inner.left), marginY = o->height - (inner.bottom - inner.top);
  LongPoint by{3 * l->charWidth + 7, 2 * l->itemHeight + 3};
  LongRect out{};
  const int mask = UIop<FOnewBoundsOp>(o, kFOSlotNewBounds)(o, 6, &by, &out);
  EXPECT_EQ(0x2 | 0x8, mask) << "the right and bottom edges move";
  EXPECT_EQ(0, (out.right - out.left - marginX) % l->charWidth);
  EXPECT_EQ(0, (out.bottom - out.top - marginY) % l->itemHeight);
  o->width = out.right - out.left;
  o->height = out.bottom - out.top;
  LongPoint little{l->charWidth / 4, l->itemHeight / 4};
  EXPECT_EQ(0, UIop<FOnewBoundsOp>(o, kFOSlotNewBounds)(o, 6, &little, &out)) << "nothing moves";
  EXPECT_EQ(o->width, out.right - out.left);
  EXPECT_EQ(o->height, out.bottom - out.top);
}

// The document knows its open drop-down from its opening to its closing, and not after the
// list is gone; a copy of an open list is a closed one.
TEST_F(Parts, TheOpenDropDownIsItsDocumentsUntilItClosesOrGoes) {
  UIObject* drop = listIn(field, kLstDropDown, {"x", "y"});
  EXPECT_EQ(nullptr, FMopenDropDown(d));
  FormListOpenDropDown(drop);
  EXPECT_EQ(drop, FMopenDropDown(d));
  UIObject* copy = UIop<UIOcloneOp>(drop, kSlotClone)(drop, 0, nullptr);
  ASSERT_NE(nullptr, copy);
  EXPECT_FALSE(static_cast<FormList*>(copy)->listFlags & kLstOpen);
  UIOdestroy(copy);
  EXPECT_EQ(drop, FMopenDropDown(d));
  act(drop, 2585);
  EXPECT_EQ(nullptr, FMopenDropDown(d));
  FormListOpenDropDown(drop);
  UIOdestroy(drop);
  EXPECT_EQ(nullptr, FMopenDropDown(d)) << "a list destroyed while open";
}

TEST_F(Parts, ListPropertiesCountSelectionAndValue) {
  UIObject* o = listIn(field, kLstListBox, {"a", "b"});
  auto* l = static_cast<FormList*>(o);
  std::uint16_t n = 4;
  ASSERT_EQ(0, UIOputProperty(o, 0x4002F, &n));
  EXPECT_EQ(4u, l->items.count);
  std::uint16_t s = 4;
  ASSERT_EQ(0, UIOputProperty(o, 0x40030, &s));
  ValueProp v = text("dd");
  ASSERT_EQ(0, UIOputProperty(o, 0x40058, &v));
  FreeValueProp(&v);
  EXPECT_EQ("dd", textOf(&l->items.items[3]));
  EXPECT_EQ("dd", textOf(&l->items.currentCopy));
  s = 9;
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(o, 0x40030, &s));
  n = 1;
  ASSERT_EQ(0, UIOputProperty(o, 0x4002F, &n));
  EXPECT_EQ(0u, l->items.current) << "the selection went with its item";
  char none[256] = "";
  ASSERT_EQ(0, UIOputProperty(o, 205, none));
  EXPECT_EQ(0u, l->items.count) << "an empty DataSource empties the list";
  char summary[256] = "Sum(Orders.Amount)";
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(o, 205, summary));
  std::uint8_t data[300] = {};
  EXPECT_EQ(kPRNotValid, UIOputProperty(o, 141, data));
  EXPECT_EQ(kPRCannotAccess, UIOputProperty(add(page, "List", nullptr), 159, data)) << "no owner";
}

// Value lists.
TEST_F(Parts, RadioValuesChangedKeepTheButtonsOfTheValuesThatStay) {
  FFfield(field)->displayType = kFDRadio;
  PRlistValue abc = listOf({"A", "B", "C"});
  ASSERT_EQ(0, FFbuildRadioButtons(field, &abc));
  PRfreeListProp(&abc);
  std::vector<UIObject*> before;
  for (UIObject* c : children(field)) before.push_back(c);
  ASSERT_EQ(3u, before.size());
  std::vector<std::int32_t> tops;
  for (UIObject* b : before) tops.push_back(b->top);
  EXPECT_LT(tops[0], tops[1]);
  EXPECT_LT(tops[1], tops[2]);
  PRlistValue bcd = listOf({"B", "C", "D"});
  ASSERT_EQ(0, FFbuildRadioButtons(field, &bcd));
  PRfreeListProp(&bcd);
  std::vector<UIObject*> after = children(field);
  ASSERT_EQ(3u, after.size());
  auto valueOf = [](UIObject* b) { return textOf(&static_cast<FormButton*>(b)->checkedValue); };
  auto find = [&](const char* v) -> UIObject* {
    for (UIObject* b : after)
      if (valueOf(b) == v) return b;
    return nullptr;
  };
  EXPECT_EQ(before[1], find("B")) << "B's button stays";
  EXPECT_EQ(before[2], find("C")) << "C's button stays";
  ASSERT_NE(nullptr, find("D"));
  EXPECT_EQ(nullptr, find("A"));
  EXPECT_EQ(tops[0], find("B")->top) << "moved to the first place";
  EXPECT_EQ(tops[1], find("C")->top);
  EXPECT_GT(find("D")->top, find("C")->top) << "the new one below the last";
  PRlistValue read{};
  ASSERT_EQ(0, FCcontrolsList(field, &read));
  ASSERT_EQ(3u, read.count);
  EXPECT_EQ("B", textOf(&read.items[0]));
  EXPECT_EQ("D", textOf(&read.items[2]));
  PRfreeListProp(&read);
  // The field's value checks the button of its value only.
  ValueProp c = text("C");
  FFsyncButtonsTo(field, &c);
  FreeValueProp(&c);
  EXPECT_TRUE(static_cast<FormButton*>(find("C"))->buttonState & kBtnOn);
  EXPECT_FALSE(static_cast<FormButton*>(find("B"))->buttonState & kBtnOn);
  ValueProp group;
  ASSERT_EQ(0, ButtonGroupValue(field, &group));
  EXPECT_EQ("C", textOf(&group));
  FreeValueProp(&group);
}

// A field's button of a kind is taken when the field has one and made otherwise, with its label
// inside; the label shows the button's value and the button grows around it; a button is found
// by its checked or its unchecked value; in design no button is on.
TEST_F(Parts, AFieldsButtonIsTakenOrMadeWithALabelThatShowsItsValue) {
  FFfield(field)->displayType = kFDCheckBox;
  LongRect inner{0, 0, field->width, field->height};
  UIop<UICinnerRectOp>(field, kSlotInnerRect)(field, &inner);
  UIObject* o = nullptr;
  ASSERT_EQ(1, FFmakeButton(field, &o, kBtnCheckBox));
  ASSERT_NE(nullptr, o);
  auto* b = static_cast<FormButton*>(o);
  EXPECT_EQ((std::vector<std::int32_t>{std::max(0, inner.left), inner.top + 100, 1440, 360}),
            (std::vector<std::int32_t>{o->left, o->top, o->width, o->height}));
  UIObject* label = b->label;
  ASSERT_NE(nullptr, label);
  EXPECT_EQ(o, label->container);
  EXPECT_EQ(o, static_cast<FormObj*>(label)->owner);
  EXPECT_EQ((std::vector<std::int32_t>{250, 50, 1140, 260}),
            (std::vector<std::int32_t>{label->left, label->top, label->width, label->height}));
  UICinsertChild(field, o, 1, nullptr, 0);
  UIObject* again = nullptr;
  EXPECT_EQ(0, FFmakeButton(field, &again, kBtnCheckBox)) << "the field has one";
  EXPECT_EQ(o, again);
  UIObject* radio = nullptr;
  ASSERT_EQ(1, FFmakeButton(field, &radio, kBtnRadio)) << "none of that kind";
  EXPECT_NE(o, radio);
  UIOdestroy(radio);

  b->checkedValue = text("A value much wider than the button that shows it");
  b->uncheckedValue = text("No");
  // The label's size comes from its text (the Text object's own sizing); given one here.
  label->width = 3000;
  label->height = 400;
  FFmakeButtonLabel(o);
  EXPECT_GT(o->width, label->left + label->width) << "the button keeps a margin after its label";
  EXPECT_EQ(label->top + label->height, o->height);

  ValueProp no = text("No"), wide = text("A value much wider than the button that shows it");
  EXPECT_EQ(o, FFfindButton(field, &wide, 0));
  EXPECT_EQ(o, FFfindButton(field, &no, 1));
  EXPECT_EQ(nullptr, FFfindButton(field, &no, 0)) << "not its checked value";
  FFsyncButtonsTo(field, &wide);
  EXPECT_TRUE(b->buttonState & kBtnOn);
  FMrecord(d)->documentFlags |= kFMDocDesign;
  FFsyncButtons(field, 0);
  EXPECT_FALSE(b->buttonState & kBtnOn) << "in design no button is on";
  FreeValueProp(&no);
  FreeValueProp(&wide);
}

// A list display's List is made with the list and later lists move into it; FFmakeList always
// makes a new one.
TEST_F(Parts, AListDisplaysListIsMadeOnceAndTakesEachNewList) {
  FFfield(field)->displayType = kFDList;
  PRlistValue abc = listOf({"a", "b", "c"});
  ASSERT_EQ(0, FFbuildList(field, &abc));
  PRfreeListProp(&abc);
  UIObject* o = FFlistOf(field);
  ASSERT_NE(nullptr, o);
  auto* l = static_cast<FormList*>(o);
  EXPECT_EQ(kLstListBox, l->listKind);
  EXPECT_EQ(3u, l->items.count);
  PRlistValue de = listOf({"d", "e"});
  ASSERT_EQ(0, FFbuildList(field, &de));
  PRfreeListProp(&de);
  EXPECT_EQ(o, FFlistOf(field)) << "the same List";
  ASSERT_EQ(2u, l->items.count);
  EXPECT_EQ("d", textOf(&l->items.items[0]));
  UIObject* made = FFmakeList(field, nullptr);
  ASSERT_NE(nullptr, made);
  EXPECT_NE(o, made) << "always a new List";
  UICinsertChild(field, made, 0, nullptr, 0);
  UIOdestroy(made);
}

TEST_F(Parts, ACheckBoxFromAListNotOfTwoValuesGetsFalseAndTrue) {
  // Through the field's display type: the list is the field's, the check box built from it.
  FormField* ff = FFfield(field);
  ASSERT_NE(nullptr, ff);
  PRlistValue three = listOf({"one", "two", "three"});
  ASSERT_EQ(0, FFbuildDisplayChildren(field, kFDRadio, &three));
  PRfreeListProp(&three);
  ff->displayType = kFDRadio;
  ASSERT_EQ(0, FFsetDisplayType(ff, kFDCheckBox));
  PRlistValue values{};
  ASSERT_EQ(0, FCcontrolsList(field, &values));
  ASSERT_EQ(2u, values.count);
  EXPECT_EQ("FALSE", textOf(&values.items[0]));
  EXPECT_EQ("TRUE", textOf(&values.items[1]));
  PRfreeListProp(&values);
  for (UIObject* c : children(field)) {
    UICinsertChild(field, c, 0, nullptr, 0);
    UIOdestroy(c);
  }
  ff->displayType = kFDCheckBox;
  // A check box's value: its checked value when on, else its unchecked one.
  auto* b = static_cast<FormButton*>(add(field, "Button", nullptr));
  b->owner = field;
  b->buttonType = kBtnCheckBox;
  b->checkedValue = text("Yes");
  b->uncheckedValue = text("No");
  ValueProp v;
  ASSERT_EQ(0, ButtonGroupValue(field, &v));
  EXPECT_EQ("No", textOf(&v));
  FreeValueProp(&v);
  b->buttonState |= kBtnOn;
  ASSERT_EQ(0, ButtonGroupValue(field, &v));
  EXPECT_EQ("Yes", textOf(&v));
  FreeValueProp(&v);
  PRlistValue two{};
  ASSERT_EQ(0, FCcontrolsList(field, &two));
  ASSERT_EQ(2u, two.count);
  EXPECT_EQ("No", textOf(&two.items[0]));
  EXPECT_EQ("Yes", textOf(&two.items[1]));
  PRfreeListProp(&two);
}

TEST_F(Parts, TextOnAListSelectsTheEntryAndAFailedComparisonKeepsTheStack) {
  // A list display made through the field's display type, its items given to its List.
  FormField* ff = FFfield(field);
  ASSERT_NE(nullptr, ff);
  ASSERT_EQ(0, FFsetDisplayType(ff, kFDList));
  UIObject* o = FFlistOf(field);
  ASSERT_NE(nullptr, o);
  EXPECT_EQ(o, ff->linked);
  EXPECT_EQ(kLstListBox, static_cast<FormList*>(o)->listKind);
  PRlistValue items = listOf({"10", "apple", "Banana"});
  ASSERT_EQ(0, UIOputProperty(o, 4, &items));
  PRfreeListProp(&items);
  auto* l = static_cast<FormList*>(o);
  char banana[256] = "Banana";
  ASSERT_EQ(0, UIOputProperty(field, 65, banana));
  EXPECT_EQ(3u, l->items.current) << "Text on a list selects the entry";
  // A number against the texts: the comparisons that fail leave the stack as they found it.
  APInfo* app = AppGetInfo();
  ClearErrorStack(app);
  LogErrorStack(app, 33026, 1);
  const LONG before = app->errorStack.count;
  ValueProp number;
  NewValueProp(&number);
  number.type = kVTNumber;
  VPset<double>(&number, 99.0);
  EXPECT_EQ(0, FFselectListValue(field, &number));
  EXPECT_EQ(0u, l->items.current) << "nothing matches";
  EXPECT_EQ(before, app->errorStack.count) << "the earlier entry is kept, none added";
  VPset<double>(&number, 10.0);
  EXPECT_EQ(1, FFselectListValue(field, &number));
  EXPECT_EQ(1u, l->items.current);
  ClearErrorStack(app);
}

class ListData : public data_test::DataTest {
 protected:
  UIObject* field(UIManager* d, const char* name, std::uint16_t number, std::int32_t top) {
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
    if (!page) page = FormPageAdd(d);
    UIObject* o = add(page, "Field", name);
    o->top = top;
    o->width = 3000;
    o->height = 1500;
    o->objectFlags |= kUIOVisible;
    o->modeBits |= kFDMAcceptsFocus;
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = FMrecord(d)->dataModel;
    b.fieldNumber = number;
    EXPECT_EQ(0, FFdefineField(FFfield(o), &b));
    return o;
  }
  // The names of the table's records, read through a cursor of the engine's own.
  std::vector<std::string> Names(const char* table) {
    std::vector<std::string> out;
    hZqeCur cur = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, Path(table).c_str(), "", "", "", 0, 1, 0, 0, 0, nullptr, &cur));
    ZqeCursorProps props{};
    ZqeGetCursorProps(cur, &props);
    std::vector<BYTE> rec(props.recBufSize);
    while (ZqeGetNextRecord(cur, 0, rec.data(), nullptr) == ZQE_OK) {
      char t[64] = {};
      WORD blank = 0;
      ZqeGetField(cur, 2, rec.data(), t, &blank);
      out.push_back(t);
    }
    ZqeCloseCursor(&cur);
    return out;
  }
};

// A radio display and a list box over the names: the choice made while the field has the focus
// is the field's value once it is left, the table's once the record is posted, and the next
// record shows its own name.
TEST_F(ListData, AChoiceIsWrittenWhenTheFieldIsLeftAndTheNextRecordShowsItsOwnValue) {
  for (const int type : {kFDRadio, kFDList}) {
    SCOPED_TRACE(type);
    const char* table = type == kFDList ? "LISTED" : "RADIO";
    Orders(table, 3);
    UIManager* d = Form(table);
    UIObject* pick = field(d, "Pick", 2, 0);
    UIObject* id = field(d, "Id", 1, 2000);
    FormField* f = FFfield(pick);
    PRlistValue names = listOf({"O1", "O2", "O3", "Z"});
    ASSERT_EQ(0, FFbuildDisplayChildren(pick, type, &names));
    PRfreeListProp(&names);
    f->displayType = std::uint8_t(type);
    Run(d);
    TableLink* l = FMrecord(d)->dataModel;
    std::vector<UIObject*> buttons = children(pick);
    UIObject* list = FFlistOf(pick);
    // What the display shows: the button that is on, or the list's selection.
    auto shown = [&]() -> std::uint32_t {
      if (type == kFDList) {
        FFinvalidate(f, 1);
        FFrefreshDisplay(f);
        return static_cast<FormList*>(list)->items.current;
      }
      FFinvalidate(f, 1);  // the record changed under the buttons
      for (std::size_t i = 0; i < buttons.size(); ++i) {
        ValueProp on;
        EXPECT_EQ(0, UIOgetProperty(buttons[i], 88, &on));
        const bool checked = VPget<std::uint16_t>(&on) != 0;
        FreeValueProp(&on);
        if (checked) return std::uint32_t(i + 1);
      }
      return 0;
    };
    ASSERT_EQ(1u, shown()) << "the first record's name";
    ASSERT_EQ(0, Action(d, 3078));  // DataBeginEdit
    ASSERT_EQ(0, KELmoveTo(d, id, 1));
    ASSERT_EQ(0, KELmoveTo(d, pick, 1));
    EXPECT_EQ(type == kFDList ? list : buttons[0], FMrecord(d)->activeObject) << "the focus goes on to the part";
    if (type == kFDList)
      ASSERT_EQ(0, FormListChoose(list, 4));
    else
      ASSERT_EQ(0, ButtonPush(buttons[3]));
    EXPECT_EQ("O1", TextOf(l, 2)) << "chosen, not yet written";
    ASSERT_EQ(0, KELmoveTo(d, id, 1));
    EXPECT_EQ("Z", TextOf(l, 2)) << "written when the field is left";
    ASSERT_EQ(0, Action(d, 3079));  // DataEndEdit posts the record
    EXPECT_EQ((std::vector<std::string>{"Z", "O2", "O3"}), Names(table));
    ASSERT_EQ(0, Action(d, kActDataNextRecord));
    EXPECT_EQ(2u, shown()) << "the second record's name";
    // Coming back, the focus goes to the button of the record's value; a list box's key steps
    // its choice, written when the field is left.
    ASSERT_EQ(0, KELmoveTo(d, id, 1));
    ASSERT_EQ(0, KELmoveTo(d, pick, 1));
    EXPECT_EQ(type == kFDList ? list : buttons[1], FMrecord(d)->activeObject);
    if (type == kFDList) {
      ASSERT_EQ(0, Action(d, 3078));
      ASSERT_EQ(0, Action(d, kActMoveDown, list));
      ASSERT_EQ(0, KELmoveTo(d, id, 1));
      EXPECT_EQ("O3", TextOf(l, 2));
    }
  }
}

TEST_F(ListData, AListFillsFromTwentyFiveHundredRecordsAndRefusesOneMore) {
  Orders("FULL", 2500);
  Orders("OVER", 2501);
  UIManager* full = Form("FULL");
  ASSERT_EQ(0, FMopenAllTables(full));
  PRlistValue list{};
  ASSERT_EQ(0, FFfillListFromTable(FMrecord(full)->dataModel, 2, &list, 0));
  ASSERT_EQ(2500u, list.count);
  EXPECT_EQ("O1", textOf(&list.items[0]));
  EXPECT_EQ("O2500", textOf(&list.items[2499]));
  PRfreeListProp(&list);
  ASSERT_EQ(0, FFfillListFromTable(FMrecord(full)->dataModel, 1, &list, 0));
  EXPECT_EQ("1", textOf(&list.items[0])) << "a number is converted to text";
  PRfreeListProp(&list);
  UIManager* over = Form("OVER");
  ASSERT_EQ(0, FMopenAllTables(over));
  EXPECT_EQ(kLstTooManyItems, FFfillListFromTable(FMrecord(over)->dataModel, 2, &list, 0));
  EXPECT_EQ(0u, list.count);
  EXPECT_EQ(33096, FFfillListFromTable(nullptr, 1, &list, 0));
}

class ButtonScripts : public data_test::DataTest {
 protected:
  // A running form over the table with a free push button whose pushButton method is the body
  // given.
  UIObject* runButton(const char* table, const std::string& body) {
    UIManager* d = Form(table);
    UIObject* button = add(add(d, "Page", "Page1"), "Button", "Go");
    button->width = 1000;
    button->height = 400;
    button->objectFlags |= kUIOVisible;
    data_test::SetPushButtonMethod(button, body);
    data_test::OpenCompiled(desk->window(), d, &writer);
    Run(d);
    return button;
  }
  void TearDown() override {
    // The scripts' own session and database, which the desktop ends at its close.
    kelFiniKelDatabase(desk->window());
    DataTest::TearDown();
    if (writer) writer->release();
  }
  // A path as a Kelscript string literal.
  static std::string literal(const std::string& path) {
    std::string out = "\"";
    for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out + "\"";
  }
  kelexec::kelDLLComp* writer = nullptr;
};

TEST_F(ButtonScripts, APushWhoseMethodAppendsThroughATCursorWritesTheRecordAndAnswersSuccess) {
  Orders("ORDERS", 2);
  UIObject* button = runButton("ORDERS",
                               "  var tc TCursor endVar\r\n"
                               "  if tc.open(" +
                                   literal(Path("ORDERS")) +
                                   ") then\r\n"
                                   "    tc.edit()\r\n"
                                   "    tc.insertRecord()\r\n"
                                   "    tc.Id = 3\r\n"
                                   "    tc.Name = \"Pushed\"\r\n"
                                   "    tc.postRecord()\r\n"
                                   "    tc.endEdit()\r\n"
                                   "    tc.close()\r\n"
                                   "  endIf");
  EXPECT_EQ(0, ButtonPush(button)) << lastMessage();
  EXPECT_EQ(std::vector<LONG>({1, 2, 3}), Ids("ORDERS")) << "the record is in the table";
  EXPECT_EQ(0u, static_cast<FormButton*>(button)->buttonState & (kBtnPressed | kBtnTracking)) << "the button is let up";
}

// The event record a push raises is the one its method reads and writes, with the default run
// before or after the method.
TEST_F(ButtonScripts, APushAnswersTheCodeItsMethodLeavesOnTheEvent) {
  struct Case {
    const char* body;
    int answer;
  } cases[] = {
      {"", 0},
      {"  doDefault", 0},
      {"  eventInfo.setErrorCode(77)", 77},
      {"  doDefault\r\n  if eventInfo.errorCode() = 0 then eventInfo.setErrorCode(78) endIf", 78},
  };
  Orders("ORDERS", 1);
  for (const Case& c : cases) {
    UIObject* button = runButton("ORDERS", c.body);
    EXPECT_EQ(c.answer, ButtonPush(button)) << c.body << ": " << lastMessage();
    EXPECT_EQ(c.answer, ButtonPush(button)) << c.body << ", pushed again";
    ClearErrorStack(app);
  }
}

namespace ui = vrplat::uidriver;

// The errors of a pushButton method: gathered on the error stack while its call runs and shown
// once, when the outermost protected call ends.
class ButtonErrors : public ButtonScripts {
 protected:
  void SetUp() override {
    ButtonScripts::SetUp();
    ui::TakeDialogLog();
    ui::AddDialogRule({"", kErrorReport}, {ui::Run([this](HWND) { reports.push_back(stack()); }), ui::PressButton(IDOK)});
  }
  void TearDown() override {
    ui::ClearDialogRules();
    ButtonScripts::TearDown();
  }
  // The entries of the error stack, oldest first, as code and kind (E error, W warning).
  std::vector<std::string> stack() const {
    std::vector<std::string> out;
    for (LONG i = 0; i < app->errorStack.count; ++i) {
      const ErrorEntry& e = app->errorStack.entries[i];
      out.push_back(std::to_string(e.code) + (e.isError ? "E " : "W ") + (e.text ? e.text : ""));
    }
    return out;
  }
  // The stack is empty and closed after the call, the document outside any protected call, and
  // no object in use.
  void expectClosed(UIObject* button) {
    EXPECT_EQ(0, app->errorStack.count);
    EXPECT_EQ(0, app->errorStack.nesting);
    EXPECT_EQ(0, DsvtDocumentOf(button)->protectedDepth);
    EXPECT_EQ(0u, button->inUse);
    EXPECT_EQ(0u, UIOmanager(button)->inUse);
  }
  // The code and kind of an entry as stack() gives it.
  static std::string codeOf(const std::string& entry) { return entry.substr(0, entry.find(' ')); }
  static constexpr UINT kErrorReport = 24900;
  // "An error was triggered in the '...' method on an object of TCursor type."
  static constexpr int kMethodFailed = 35073;
  std::vector<std::vector<std::string>> reports;  // the stacks of the error reports shown
};

// The method's first open fails with warnings; with warnings trapped, the second one fails
// the method (each call starts the stack afresh). Nothing shows while the method runs: the
// failure's entries, the engine's under the method's and the place the method failed at between
// them, show together in one report when its call ends, and the push answers the newest code.
TEST_F(ButtonErrors, AFailedTCursorCallShowsItsEntriesOnceWhenTheCallEnds) {
  Orders("ORDERS", 1);
  UIObject* button = runButton("ORDERS",
                               "  var tc TCursor endVar\r\n"
                               "  tc.open(" + literal(Path("NOSUCH1")) + ")\r\n"
                               "  errorTrapOnWarnings(true)\r\n"
                               "  tc.open(" + literal(Path("NOSUCH2")) + ")\r\n"
                               "  tc.close()");
  desk->take(WM_SETSTATUS);
  const int rc = ButtonPush(button);
  EXPECT_EQ(kMethodFailed, rc) << "the newest entry's code";
  ASSERT_EQ(1u, reports.size()) << "one report";
  const std::vector<std::string>& shown = reports[0];
  ASSERT_EQ(3u, shown.size()) << ::testing::PrintToString(shown);
  EXPECT_NE(std::to_string(kMethodFailed), codeOf(shown[0]).substr(0, 5)) << "the engine's entry first";
  EXPECT_EQ(std::to_string(kMethodFailed) + "E Object 'Go', method 'pushButton', line 5", shown[1]);
  EXPECT_EQ(std::to_string(kMethodFailed) + "E", codeOf(shown[2])) << "the method's failure is the newest, an error";
  EXPECT_TRUE(desk->take(WM_SETSTATUS).empty()) << "no warning went to the status line on its own";
  expectClosed(button);
  // An error outside any script is shown at once, by itself.
  LogErrorStack(app, SRVERR_INTERNAL_ERROR, 1);
  ASSERT_EQ(2u, reports.size());
  ASSERT_EQ(1u, reports[1].size());
  EXPECT_EQ(std::to_string(SRVERR_INTERNAL_ERROR) + "E", codeOf(reports[1][0]));
  EXPECT_EQ(0, app->errorStack.count);
}

// A method whose open only warns goes on to its end: the close of its call shows the warning
// once, on the status line, and the place of the open and the engine's entry under it go with
// it to the previous stack.
TEST_F(ButtonErrors, AMethodThatOnlyWarnsShowsTheWarningOnceOnTheStatusLine) {
  Orders("ORDERS", 1);
  UIObject* button = runButton("ORDERS",
                               "  var tc TCursor endVar\r\n"
                               "  tc.open(" + literal(Path("NOSUCH")) + ")\r\n"
                               "  eventInfo.setErrorCode(0)");
  desk->take(WM_SETSTATUS);
  EXPECT_EQ(0, ButtonPush(button));
  EXPECT_TRUE(reports.empty());
  std::vector<std::string> said;
  for (const auto& m : desk->take(WM_SETSTATUS)) said.push_back(m.text);
  ASSERT_EQ(1u, said.size()) << ::testing::PrintToString(said);
  EXPECT_NE(std::string::npos, said[0].find("'open' method")) << said[0];
  ASSERT_EQ(3, app->prevErrorStack.count);
  EXPECT_EQ(DWORD(kMethodFailed), app->prevErrorStack.entries[2].code);
  EXPECT_EQ(0, app->prevErrorStack.entries[2].isError);
  ASSERT_NE(nullptr, app->prevErrorStack.entries[1].text);
  EXPECT_STREQ("Object 'Go', method 'pushButton', line 3", app->prevErrorStack.entries[1].text);
  expectClosed(button);
}

// A method that fails inside a protected call of the same document keeps its entries for the
// outer call: the event carries the newest code, nothing shows until the outer call ends, and
// then the entries show once.
TEST_F(ButtonErrors, ANestedProtectedCallShowsNothingUntilTheOuterCallEnds) {
  Orders("ORDERS", 1);
  UIObject* button = runButton("ORDERS",
                               "  var tc TCursor endVar\r\n"
                               "  errorTrapOnWarnings(true)\r\n"
                               "  tc.open(" + literal(Path("NOSUCH")) + ")");
  UIManager* form = UIOmanager(button);
  static std::vector<std::vector<std::string>>* shown;
  static UIObject* inner;
  shown = &reports;
  inner = button;
  struct Inside {
    int rc = -1, reports = -1, entries = -1, nesting = -1, depth = -1;
  };
  static Inside inside;
  inside = Inside{};
  const DsvtHandler outer = DsvtNativeHandlerOf([](UIObject*, void*) {
    inside.rc = ButtonPush(inner);
    inside.reports = int(shown->size());
    inside.entries = int(AppGetInfo()->errorStack.count);
    inside.nesting = int(AppGetInfo()->errorStack.nesting);
    inside.depth = DsvtDocumentOf(inner)->protectedDepth;
  });
  kelBasicEvent event;
  NewBasicEvent(&event);
  event.target = UIOhandle(form);
  UIop<UIOcallHandlerOp>(form, kSlotCallHandler)(form, &outer, &event, 1);
  kelEventDestruct(&event);
  EXPECT_EQ(kMethodFailed, inside.rc) << "the inner event has the newest entry's code";
  EXPECT_EQ(0, inside.reports) << "nothing shown inside the outer call";
  EXPECT_EQ(3, inside.entries) << "the entries, and where the method failed, wait for the outer call";
  EXPECT_EQ(1, inside.nesting);
  EXPECT_EQ(1, inside.depth);
  ASSERT_EQ(1u, reports.size()) << "shown once the outer call ended";
  ASSERT_EQ(3u, reports[0].size());
  EXPECT_EQ(std::to_string(kMethodFailed) + "E Object 'Go', method 'pushButton', line 4", reports[0][1]);
  EXPECT_EQ(std::to_string(kMethodFailed) + "E", codeOf(reports[0][2]));
  expectClosed(button);
}
// The failure (an edit of a cursor that is not open) reaches the button's own error method as
// an error event that the method reads; a method that handles it without the default shows no
// report, and the stack is left empty.
TEST_F(ButtonErrors, TheFailureIsAnErrorEventThatTheButtonsErrorMethodHandles) {
  Orders("ORDERS", 1);
  UIObject* button = runButton("ORDERS",
                               "  var tc TCursor endVar\r\n"
                               "  tc.edit()");
  ASSERT_EQ(0, dsvtNewSource(button, kEvError, "error",
                             "method error(var eventInfo ErrorEvent)\r\n"
                             "  msgInfo(\"Seen\", String(eventInfo.reason()))\r\n"
                             "  disableDefault\r\n"
                             "endMethod\r\n"));
  FDMexitDataMode(UIOmanager(button), 1);
  int errors = 0;
  DsvtDocumentOf(button)->state |= kDocNeedsCompile;
  ASSERT_EQ(0, dsvtCompile(UIOmanager(button), 0, &errors, 0, &writer));
  ASSERT_EQ(0, errors) << getCompileTimes()->ErrorMessage;
  Run(UIOmanager(button));
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(kMethodFailed, ButtonPush(button)) << "the push answers the failure";
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Seen", boxes[0].caption);
  EXPECT_EQ("1", boxes[0].text) << "the reason of an error, read from the event";
  EXPECT_TRUE(reports.empty());
  expectClosed(button);
}

}  // namespace listbutton_test
