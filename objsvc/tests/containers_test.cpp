// The containers' list upkeep, bounds changes, containment and record actions, the file numbers
// of stored siblings, the event records' prototypes, and values' comparisons and texts.
#include <vector>

#include "kelrun/ui/events.h"
#include "objtest.h"

namespace containers_test {

using namespace objtest;

class Containers : public ObjTest {
 protected:
  void SetUp() override {
    ObjTest::SetUp();
    m = manager();
    m->width = 10000, m->height = 10000;
    page = child(m, UICregister(), "page");
    page->left = 1000, page->top = 1000, page->width = 2000, page->height = 2000;
    a = child(page, UICregister(), "A");
    b = child(page, UICregister(), "B");
    c = child(page, UICregister(), "C");
  }
  UIManager* m = nullptr;
  UIObject *page = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(Containers, RemovingTheLastChildKeepsTheBackLink) {
  UICinsertChild(page, c, 0, nullptr, 0);
  EXPECT_EQ(b, a->prev) << "B is the last now";
  EXPECT_EQ(nullptr, b->next);
  EXPECT_EQ(nullptr, c->container);
  UICinsertChild(page, c, 1, nullptr, 0);
}

// An insert-child operation that notes each child taken out in `heard`.
template <std::vector<UIObject*>* heard>
int notingInsertChild(UIObject* c, UIObject* child, int insert, UIObject* before, int keep) {
  if (!insert) heard->push_back(child);
  return reinterpret_cast<UICinsertChildOp>(UICregister()->ops[kSlotInsertChild])(c, child, insert, before, keep);
}

// A container class with an insert-child operation of its own hears of every child that goes;
// once its operation is declared one that takes children out plainly, a child that goes is
// unlinked without it, the list kept whole either way.
std::vector<UIObject*> gTakenOut;
constexpr UICinsertChildOp countingInsertChild = notingInsertChild<&gTakenOut>;
TEST_F(Containers, AChildThatGoesLeavesThroughItsContainersOperationUnlessThatIsPlain) {
  static UIClassInfo cls = testClass("Counting", 52, UICregister(), 36);
  cls.ops[kSlotInsertChild] = reinterpret_cast<UIOpSlot>(countingInsertChild);
  ASSERT_EQ(0, RegisterUIClass(&cls, nullptr));
  UIObject* box = child(page, &cls, "Box");
  UIObject* x = child(box, UICregister(), "X");
  UIObject* y = child(box, UICregister(), "Y");
  UIObject* z = child(box, UICregister(), "Z");
  gTakenOut.clear();
  UIOdestroy(y);
  ASSERT_EQ(1u, gTakenOut.size()) << "the container's own operation takes the child out";
  EXPECT_EQ(y, gTakenOut[0]);
  EXPECT_EQ(z, x->next);
  EXPECT_EQ(x, z->prev);
  UICdeclarePlainRemoval(countingInsertChild);
  gTakenOut.clear();
  UIOdestroy(z);
  EXPECT_TRUE(gTakenOut.empty()) << "declared plain, it is passed by";
  EXPECT_EQ(nullptr, x->next);
  EXPECT_EQ(x, x->prev) << "the last child is the first's back link again";
  UIOdestroy(x);
  EXPECT_EQ(nullptr, static_cast<UIContainer*>(box)->first);
  // Destroying the container empties it the same way, its children first.
  UIObject* w = child(box, UICregister(), "W");
  const std::uint32_t handle = UIOhandle(w);
  UIOdestroy(box);
  EXPECT_EQ(nullptr, UIOfromHandle(handle));
  EXPECT_EQ(c, static_cast<UIContainer*>(page)->first->prev) << "the page's own list is whole";
  EXPECT_EQ(nullptr, c->next);
  EXPECT_TRUE(gTakenOut.empty());
}

// Containers emptied inside one another: a plain container's children are unlinked plainly, a
// watching container inside it still hears of each of its own children going, and once the
// inner plain container is empty the watching container around it hears of the rest.
std::vector<UIObject*> gWatched;
constexpr UICinsertChildOp watchingInsertChild = notingInsertChild<&gWatched>;
TEST_F(Containers, NestedEmptyingsTakeEachChildOutTheWayItsOwnContainerDoes) {
  static UIClassInfo cls = testClass("Watching", 53, UICregister(), 36);
  cls.ops[kSlotInsertChild] = reinterpret_cast<UIOpSlot>(watchingInsertChild);
  ASSERT_EQ(0, RegisterUIClass(&cls, nullptr));
  // page (plain) > outer (watching) > [plain > [x, inner (watching) > [y, z]], w]
  UIObject* outer = child(page, &cls, "Outer");
  UIObject* plain = child(outer, UICregister(), "Plain");
  UIObject* x = child(plain, UICregister(), "X");
  UIObject* inner = child(plain, &cls, "Inner");
  UIObject* y = child(inner, UICregister(), "Y");
  UIObject* z = child(inner, UICregister(), "Z");
  UIObject* w = child(outer, UICregister(), "W");
  const std::uint32_t handles[] = {UIOhandle(outer), UIOhandle(plain), UIOhandle(x), UIOhandle(inner),
                                   UIOhandle(y),     UIOhandle(z),     UIOhandle(w)};
  gWatched.clear();
  UIOdestroy(outer);
  const std::vector<UIObject*> heard{y, z, plain, w};
  EXPECT_EQ(heard, gWatched) << "the watching containers hear of their own children only";
  for (std::uint32_t h : handles) EXPECT_EQ(nullptr, UIOfromHandle(h));
  EXPECT_EQ(a, static_cast<UIContainer*>(page)->first);
  EXPECT_EQ(c, a->prev) << "the page's list is whole";
  EXPECT_EQ(nullptr, c->next);
  // A page emptied plainly, after the watching emptying inside it, unlinks its children.
  UIObject* watcher = child(page, &cls, "Watcher");
  UIObject* v = child(watcher, UICregister(), "V");
  gWatched.clear();
  UICemptyContainer(page);
  EXPECT_EQ(std::vector<UIObject*>{v}, gWatched);
  EXPECT_EQ(nullptr, static_cast<UIContainer*>(page)->first);
  a = b = c = nullptr;
}

TEST_F(Containers, AContainerResizedAtItsLeftEdgeKeepsItsChildrenInPlace) {
  a->left = 300, a->top = 400, a->width = a->height = 100;
  LongRect before;
  GlobalObjectBounds(a, &before);
  const LongRect previous{page->left, page->top, page->left + page->width, page->top + page->height};
  page->left -= 200, page->width += 200;
  const auto changed = UIop<UIOboundsChangedOp>(page, kSlotBoundsChanged);
  changed(page, &previous);
  LongRect after;
  GlobalObjectBounds(a, &after);
  EXPECT_EQ(before.left, after.left);
  EXPECT_EQ(500, a->left);
  // Moving without a change of size carries the children along.
  const LongRect moved{page->left, page->top, page->left + page->width, page->top + page->height};
  page->left += 50;
  changed(page, &moved);
  EXPECT_EQ(500, a->left);
  // While the manager forbids child moves nothing moves.
  m->managerFlags |= kUIMgrNoChildMoves;
  const LongRect again{page->left, page->top, page->left + page->width, page->top + page->height};
  page->left -= 100, page->width += 100;
  changed(page, &again);
  EXPECT_EQ(500, a->left);
  m->managerFlags &= ~kUIMgrNoChildMoves;
}

TEST_F(Containers, AChildMustLieInsideTheInnerArea) {
  const auto canContain = UIop<UICcanContainOp>(page, kSlotCanContain);
  a->left = 100, a->top = 100, a->width = a->height = 500;
  EXPECT_EQ(0, canContain(page, a, 1));
  a->left = 0, a->top = 0, a->width = page->width, a->height = page->height;
  EXPECT_EQ(kUIDoesNotFit, canContain(page, a, 1)) << "exactly covering the inner area is not inside";
  EXPECT_EQ(0, canContain(page, a, 0)) << "without the check flag";
  a->left = 1900, a->width = 200, a->height = 100;
  EXPECT_EQ(kUIDoesNotFit, canContain(page, a, 1));
}

// A container that places its children 7 twips right of and 3 below where a container would.
void shiftedOrigin(UIObject* c, UIObject* child, LongPoint* out) {
  reinterpret_cast<UICchildOriginOp>(UICregister()->ops[kSlotChildOrigin])(c, child, out);
  out->x += 7;
  out->y += 3;
}

// An object's place in its window: its own place and each container's up to the manager, less
// each container's scrolling; a container that places its children its own way is asked, where
// it stands in the chain; a tree outside any manager counts its top's own place.
TEST_F(Containers, AnObjectsWindowPlaceAddsItsContainersPlacesLessTheirScrolling) {
  static UIClassInfo cls = testClass("Shifting", 52, UICregister(), 36);
  cls.ops[kSlotChildOrigin] = reinterpret_cast<UIOpSlot>(shiftedOrigin);
  ASSERT_EQ(0, RegisterUIClass(&cls, nullptr));
  auto scroll = [](UIObject* o, std::int32_t x, std::int32_t y) {
    static_cast<UIContainer*>(o)->scrollX = x;
    static_cast<UIContainer*>(o)->scrollY = y;
  };
  auto place = [](UIObject* o, std::int32_t x, std::int32_t y) { o->left = x, o->top = y, o->width = o->height = 10; };
  scroll(page, 50, 20);
  UIObject* inner = child(page, &cls, "inner");
  place(inner, 200, 300);
  scroll(inner, 5, 6);
  UIObject* leaf = child(inner, UICregister(), "leaf");
  place(leaf, 10, 20);
  UIObject* mid = child(inner, UICregister(), "mid");
  place(mid, 30, 40);
  UIObject* deep = child(mid, UICregister(), "deep");
  place(deep, 1, 2);
  UIObject* plain = child(page, UICregister(), "plain");
  place(plain, 100, 100);
  UIObject* loose = make(UICregister());
  place(loose, 100, 200);
  scroll(loose, 1, 1);
  UIObject* held = child(loose, UICregister(), "held");
  place(held, 5, 5);
  const struct {
    UIObject* object;
    LongPoint at;
  } cases[] = {{plain, {1050, 1080}}, {leaf, {1162, 1297}}, {deep, {1183, 1319}}, {held, {104, 204}}, {page, {1000, 1000}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(nameOf(c.object));
    LongRect r;
    GlobalObjectBounds(c.object, &r);
    EXPECT_EQ(c.at.x, r.left);
    EXPECT_EQ(c.at.y, r.top);
  }
}

// Children that handle record actions: one named "Taker" takes every action.
int takeAction(UIObject* o, UIObject*, int action) {
  return UIOnameText(o) && std::strcmp(UIOnameText(o), "Taker") == 0 ? action : kUINotHandled;
}

TEST_F(Containers, RecordActionsGoOnOrWrapAround) {
  static UIClassInfo cls = testClass("Acting", 51, UICregister(), 36);
  cls.ops[kSlotRecordAction] = reinterpret_cast<UIOpSlot>(takeAction);
  ASSERT_EQ(0, RegisterUIClass(&cls, nullptr));
  UIObject* x = child(page, &cls, "X");
  UIObject* taker = child(page, &cls, "Taker");
  const auto act = UIop<UICrecordActionOp>(page, kSlotRecordAction);
  EXPECT_EQ(2049, act(page, x, 2049)) << "forward (MoveRight) from X reaches the taker";
  EXPECT_EQ(kUINotHandled, act(page, taker, 2049)) << "from the last child the page hands it on";
  EXPECT_EQ(2050, act(page, nullptr, 2050)) << "backward from the end";
  EXPECT_EQ(kUINotHandled, act(page, x, 2050)) << "backward from X nobody takes it";
  // A manager wraps round to its first children, and stops at the start child.
  UIManager* form = manager();
  UIObject* first = child(form, &cls, "Taker");
  UIObject* last = child(form, &cls, "Z");
  const auto formAct = UIop<UICrecordActionOp>(form, kSlotRecordAction);
  EXPECT_EQ(2049, formAct(form, last, 2049));
  EXPECT_EQ(kUIWrappedAround, formAct(form, first, 2049)) << "back at the start child";
  UIManager* empty = manager();
  EXPECT_EQ(kUIWrappedAround, UIop<UICrecordActionOp>(empty, kSlotRecordAction)(empty, nullptr, 2049));
}

TEST_F(Containers, FileNumbersOfStoredSiblings) {
  a->fileNumber = 2, b->fileNumber = 3, c->fileNumber = 7;
  a->modeBits |= kUIMNotStored;
  b->modeBits |= kUIMNotStored;
  EXPECT_EQ(0, UIOid(a, 0)) << "not stored, no step";
  EXPECT_EQ(7, UIOid(a, 1)) << "the next stored sibling";
  EXPECT_EQ(7, UIOid(c, 1)) << "a stored object answers its own number";
  c->modeBits |= kUIMNotStored;
  EXPECT_EQ(0, UIOid(a, 1)) << "no later sibling is stored";
  EXPECT_EQ(0, UIOid(c, -1)) << "nor an earlier one";
  a->modeBits &= ~kUIMNotStored;
  EXPECT_EQ(2, UIOid(c, -1));
  EXPECT_EQ(0, UIOid(nullptr, 1));
}

TEST_F(ObjTest, EventRecordsFollowTheRunTimesPrototypes) {
  // Whether the run time has handed its prototypes over already: restored at the end.
  kelBasicEvent probe;
  std::memset(&probe, 0xAB, sizeof probe);
  NewBasicEvent(&probe);
  const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(&probe);
  bool handedOut = false;
  for (size_t i = 0; i < sizeof probe; ++i) handedOut |= p[i] != 0;

  RTLFini();
  std::uint8_t record[128];
  std::memset(record, 0xAB, sizeof record);
  EXPECT_EQ(record, NewKeyEvent(record));
  const std::uint32_t keySize = EventRecordSize(kEventKey);
  for (std::uint32_t i = 0; i < keySize; ++i) ASSERT_EQ(0, record[i]) << i;
  EXPECT_EQ(0xAB, record[keySize]) << "nothing beyond the record";

  // Prototypes of the run time's own: a mouse image of 40 bytes is copied exactly.
  std::uint8_t mouse[64];
  std::memset(mouse, 0x5A, sizeof mouse);
  EventImage images[8] = {};
  images[1] = {reinterpret_cast<kelBasicEvent*>(mouse), 40};
  EventInitImages(images, 8);
  std::memset(record, 0xAB, sizeof record);
  NewMouseEvent(record);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(0x5A, record[i]) << i;
  EXPECT_EQ(0xAB, record[40]);
  std::memset(record, 0xAB, sizeof record);
  NewTimerEvent(record);
  EXPECT_EQ(0, record[0]) << "a kind the run time has no prototype for is zero-filled";

  RTLInit();
  NewMouseEvent(record);
  EXPECT_NE(0x5A, record[0]) << "the run time's start hands its own table over";
  RTLFini();
  std::memset(record, 0xAB, sizeof record);
  NewMouseEvent(record);
  EXPECT_EQ(0, record[0]) << "after the run time's end the records are zero-filled again";
  if (handedOut) RTLInit();
}

TEST_F(ObjTest, ValuesCompareAndShowAsText) {
  ValueProp x, y;
  NewValueProp(&x);
  NewValueProp(&y);
  EXPECT_EQ(1, PRequalValue(&x, &y)) << "two values without a type";
  x.type = y.type = kVTGraphic;
  EXPECT_EQ(0, PRequalValue(&x, &y)) << "graphics never compare equal";
  ValueProp blank;
  NewValueProp(&blank);
  blank.type = kVTText;
  blank.flags = kVPBlank;
  PRblankToZero(&blank);
  EXPECT_EQ(std::uint32_t(kVTText), blank.type);
  EXPECT_EQ(kVPBlank, blank.flags) << "a blank text stays blank";
  ValueProp number;
  NewValueProp(&number);
  number.type = kVTNumber;
  number.flags = kVPBlank;
  PRblankToZero(&number);
  EXPECT_EQ(0u, number.flags & kVPBlank);
  EXPECT_EQ(0.0, VPget<double>(&number));
}

}  // namespace containers_test

namespace containers_test {

std::vector<WPARAM> gTooltipUpdates;
LRESULT CALLBACK tooltipWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 0x0C00) gTooltipUpdates.push_back(wParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(ObjTest, TooltipChangesReachTheObjectsChildWindow) {
  TestWindow tw("ObjsvcTooltipWindow", tooltipWindow, 10, 10);
  HWND window = tw.window;
  ASSERT_NE(nullptr, window);
  UIObject* o = make(UICregister());
  char text[256] = "Press to total";
  EXPECT_EQ(0, UIOputProperty(o, 290, text)) << "no child window: nothing is sent";
  o->childWindow = window;
  gTooltipUpdates.clear();
  ASSERT_EQ(0, UIOputProperty(o, 290, text));
  std::uint32_t on = 1;
  ASSERT_EQ(0, UIOputProperty(o, 289, &on));
  EXPECT_EQ((std::vector<WPARAM>{1, 0}), gTooltipUpdates) << "1 for the text, 0 for the switch";
  o->childWindow = nullptr;
}

}  // namespace containers_test
