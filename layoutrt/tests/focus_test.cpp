// The focus of a running form: the walk over the two container chains, its refusals and
// overtaking moves, Tab through the cached tab order with explicit links and the learned next
// object, and the reading order.
#include <cstdlib>

#include "runfixture.h"
#include "uidriver/uidriver.h"

namespace focus_test {
using runfixture::reaction;
using runfixture::seen;

class Focus : public runfixture::RunForm {
 protected:
  // The form shown one page at a time, its first page of the page size and two pages after it.
  void threeStackedPages(UIObject** second, UIObject** third) {
    page->width = f->pageWidth;
    page->height = f->pageHeight;
    SetPageView(d, kFMDispStacked);
    *second = FormPageAdd(d);
    *third = FormPageAdd(d);
  }
};

TEST_F(Focus, EnteringRunModeGivesTheFirstObjectTheFocus) {
  run();
  EXPECT_EQ(a, f->activeObject);
  EXPECT_TRUE(a->modeBits & kUIMArrived);
  EXPECT_TRUE(page->modeBits & kUIMArrived);
  EXPECT_TRUE(f->run.modeFlags & kFDMEventsOn);
  EXPECT_EQ(kFMTypeFormData, d->cls->key);
  EXPECT_EQ(1, FDMexitDataMode(d, 1));
  EXPECT_TRUE(f->documentFlags & kFMDocDesign);
  EXPECT_EQ(nullptr, f->activeObject);
}

TEST_F(Focus, TheChildWindowsOfAFormAreEnabledAndDisabledWithTheirDescendants) {
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, d->window, nullptr, nullptr, nullptr);
  HWND inner = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, child, nullptr, nullptr, nullptr);
  HWND stranger = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(child && inner && stranger);
  EXPECT_EQ(1, FMisChildWindow(child, d));
  EXPECT_EQ(0, FMisChildWindow(inner, d)) << "only windows directly in the form's";
  EXPECT_EQ(0, FMisChildWindow(stranger, d));
  EXPECT_EQ(0, FMisChildWindow(nullptr, d));
  FMenableChildWindows(d->window, 0);
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_FALSE(IsWindowEnabled(inner));
  EXPECT_TRUE(IsWindowEnabled(d->window)) << "the window itself stays as it was";
  EXPECT_TRUE(IsWindowEnabled(stranger));
  FMenableChildWindows(d->window, 1);
  EXPECT_TRUE(IsWindowEnabled(child));
  EXPECT_TRUE(IsWindowEnabled(inner));
  DestroyWindow(stranger);
  DestroyWindow(child);
}

TEST_F(Focus, AFormWhosePagesTakeNoFocusGivesItToTheFormItself) {
  for (UIObject* o : {a, b, c}) o->modeBits &= ~kFDMAcceptsFocus;
  page->modeBits &= ~kFDMAcceptsFocus;
  run();
  EXPECT_EQ(nullptr, f->activeObject);
  EXPECT_TRUE(f->run.windowBits & kFDMFormArrived);
}

TEST_F(Focus, AMoveToTheActiveObjectRaisesOnlySetFocus) {
  run();
  SetFocus(d->window);
  ASSERT_EQ(0, KELmoveTo(d, a, 1));
  for (const runfixture::Seen& s : seen()) EXPECT_EQ(std::uint32_t(kEvSetFocus), s.method) << s.object;
  // Between two boxes of one page only the boxes are asked and told: the page is common.
  seen().clear();
  ASSERT_EQ(0, KELmoveTo(d, b, 1));
  EXPECT_EQ(std::vector<std::string>{"A"}, events(kEvCanDepart));
  EXPECT_EQ(std::vector<std::string>{"A"}, events(kEvDepart));
  EXPECT_EQ(std::vector<std::string>{"B"}, events(kEvCanArrive));
  EXPECT_EQ(std::vector<std::string>{"B"}, events(kEvArrive));
  EXPECT_EQ(b, f->activeObject);
  EXPECT_FALSE(a->modeBits & kUIMArrived);
}

TEST_F(Focus, ACanDepartThatMovesTheFocusOvertakesTheOuterMove) {
  run();
  reaction() = [&](UIObject* o, kelBasicEvent* e) {
    if (o == a && e->methodId == std::int32_t(kEvCanDepart)) {
      reaction() = nullptr;
      EXPECT_EQ(0, KELmoveTo(d, c, 2));
    }
  };
  EXPECT_EQ(kFDMOvertaken, KELmoveTo(d, b, 1));
  EXPECT_EQ(c, f->activeObject);
  EXPECT_TRUE(events(kEvCanArrive) == std::vector<std::string>{"C"}) << "B is never asked";
  EXPECT_FALSE(b->modeBits & kUIMArrived);
}

TEST_F(Focus, RefusalsAndContainersThatTakeNoFocus) {
  UIObject* frame = box("Frame", 0, 4000);
  UIObject* inner = box("Inner", 100, 4100, frame);
  run();
  frame->modeBits &= ~kFDMAcceptsFocus;
  EXPECT_EQ(kFDMNoMove, KELmoveTo(d, inner, 1));
  EXPECT_EQ(kFDMNoMove, KELmoveTo(d, nullptr, 1));
  c->modeBits |= kUIMDisabled;
  EXPECT_EQ(kFDMNoMove, KELmoveTo(d, c, 1));
  EXPECT_TRUE(seen().empty());
  // A refusal of canArrive keeps the focus where it was.
  reaction() = [&](UIObject* o, kelBasicEvent* e) {
    if (o == b && e->methodId == std::int32_t(kEvCanArrive)) e->errorCode = 33855;
  };
  EXPECT_EQ(33855, KELmoveTo(d, b, 1));
  EXPECT_EQ(a, f->activeObject);
  EXPECT_TRUE(events(kEvDepart).empty());
}

TEST_F(Focus, TabFollowsReadingOrderExplicitLinksAndTheLearnedNextObject) {
  run();
  // Reading order: A, B (same row), then C.
  EXPECT_EQ(0, FOBmoveAction(page, a, kActFieldForward));
  EXPECT_EQ(b, f->activeObject);
  EXPECT_EQ(0, FOBmoveAction(page, b, kActFieldForward));
  EXPECT_EQ(c, f->activeObject);
  EXPECT_EQ(kFDMNotHandled, FOBmoveAction(page, c, kActFieldForward)) << "Tab from the last object";
  ASSERT_EQ(0, KELmoveTo(d, a, 1));
  EXPECT_EQ(kFDMNotHandled, FOBmoveAction(page, a, kActFieldBackward)) << "Shift+Tab from the first";
  // An explicit NextTab wins over reading order.
  static_cast<FormObj*>(a)->nextTab = c;
  EXPECT_EQ(0, FOBmoveAction(page, a, kActFieldForward));
  EXPECT_EQ(c, f->activeObject);
  static_cast<FormObj*>(a)->nextTab = nullptr;
  // The form's FieldForward learns the next object and goes there directly the next time.
  ASSERT_EQ(0, KELmoveTo(d, a, 1));
  EXPECT_EQ(0, FDMfieldNavigate(d, kActFieldForward, nullptr));
  EXPECT_EQ(b, f->activeObject);
  EXPECT_EQ(b, static_cast<FormObj*>(a)->nextTab);
  ASSERT_EQ(0, KELmoveTo(d, a, 1));
  seen().clear();
  EXPECT_EQ(0, FDMfieldNavigate(d, kActFieldForward, nullptr));
  EXPECT_EQ(b, f->activeObject);
  // When the learned object takes no focus any more, the container's order is used again.
  ASSERT_EQ(0, KELmoveTo(d, a, 1));
  b->modeBits |= kUIMDisabled;
  EXPECT_EQ(0, FDMfieldNavigate(d, kActFieldForward, nullptr));
  EXPECT_EQ(c, f->activeObject);
}

TEST_F(Focus, AnUnhandledActionEndsWith33878) {
  run();
  // Nothing lies to the right of C: the action goes round the containers unhandled.
  ASSERT_EQ(0, KELmoveTo(d, c, 1));
  EXPECT_EQ(kFDMCannotMove, FDMdoAction(d, c, kActMoveDown));
  EXPECT_EQ(c, f->activeObject);
  // Actions from the keys: Tab moves on, and arrives as an action with the key flag.
  seen().clear();
  ASSERT_EQ(0, KELmoveTo(d, a, 1));
  EXPECT_EQ(0, FDMkeyEvent(d, VK_TAB, 9, 0, 0));
  EXPECT_EQ(b, f->activeObject);
  bool fromKey = false;
  std::string got;
  for (const runfixture::Seen& s : seen()) {
    got += s.object + ":" + std::to_string(s.method) + ":" + std::to_string(s.action) + ":" + std::to_string(s.flags) + " ";
    if (s.method == kEvAction && s.action == kActFieldForward) fromKey = (s.flags & kEvfFromKey) != 0;
  }
  EXPECT_TRUE(fromKey) << got;
  EXPECT_EQ(0, app->errorStack.count) << "33878 and the internal answers are never shown";
}

TEST_F(Focus, ArrowKeysMoveGeometrically) {
  run();
  ASSERT_EQ(0, KELmoveTo(d, a, 1));
  EXPECT_EQ(0, FDMfieldNavigate(d, kActMoveRight, nullptr));
  EXPECT_EQ(b, f->activeObject);
  EXPECT_EQ(0, FDMfieldNavigate(d, kActMoveLeft, nullptr));
  EXPECT_EQ(a, f->activeObject);
  EXPECT_EQ(0, FDMfieldNavigate(d, kActFieldDown, nullptr)) << "FieldDown is MoveDown";
  EXPECT_EQ(c, f->activeObject);
  EXPECT_EQ(kFDMNotSupported, FDMfieldNavigate(d, kActMoveTopRight, nullptr));
}

// A running form of three pages shown one at a time: the next-page command takes the focus to
// the first tab stop of page 2, and the form shows page 2 in its window. Going to a page past
// the last reaches the last page; going there again is refused.
TEST_F(Focus, TheNextPageCommandTakesTheFocusAndTheViewToTheNextPage) {
  UIObject *second = nullptr, *third = nullptr;
  threeStackedPages(&second, &third);
  ASSERT_TRUE(second && third);
  UIOputName(second, "Page2");
  UIOputName(third, "Page3");
  static_cast<FormPage*>(second)->colour = RGB(255, 0, 0);
  UIObject* late = box("D2", 3000, 3000, second);
  UIObject* early = box("D1", 600, 600, second);
  UIObject* last = box("E", 600, 600, third);
  ASSERT_EQ(0, FormPageGoto(d, 1));
  // The form's window in a frame of its own on the screen, so that it paints.
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                               nullptr);
  ASSERT_TRUE(frame);
  SetParent(d->window, frame);
  MoveWindow(d->window, 0, 0, 400, 300, TRUE);
  ShowWindow(d->window, SW_SHOW);
  run();
  // The user starts on page 1; the page the focus reaches is the one shown.
  ASSERT_EQ(0, KELmoveTo(d, a, 1));
  ASSERT_EQ(1, FormPageCurrent(d));
  EXPECT_EQ(0, FDMmenuEvent(d, WM_COMMAND, 7453, 0)) << lastMessage();
  EXPECT_EQ(early, f->activeObject) << "the first tab stop in reading order, not the first made";
  EXPECT_NE(late, f->activeObject);
  EXPECT_EQ(2, FormPageCurrent(d));
  EXPECT_TRUE(page->modeBits & kFMPageHidden);
  EXPECT_FALSE(second->modeBits & kFMPageHidden);
  namespace ui = vrplat::uidriver;
  InvalidateRect(d->window, nullptr, TRUE);
  MSG m;
  for (int i = 0; i < 50 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&m);
  UpdateWindow(d->window);
  const char* out = std::getenv("VR_TEST_OUTPUT");
  EXPECT_TRUE(ui::SavePng(d->window, std::string(out ? out : ".") + "/form_run_next_page.png"));
  LongPoint corner{early->left + early->width + 200, early->top};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &corner, &corner, 1);
  EXPECT_EQ(RGB(255, 0, 0), ui::PixelAt(d->window, corner.x, corner.y)) << "page 2 is shown";
  // A page past the last is the last page; the page already current is not a move.
  EXPECT_EQ(0, FormPageGoto(d, 7));
  EXPECT_EQ(last, f->activeObject);
  EXPECT_EQ(3, FormPageCurrent(d));
  EXPECT_EQ(kFDMInvalidPage, FormPageGoto(d, 7));
  EXPECT_EQ(0, FormPageGoto(d, 0)) << "below the first: the first page";
  EXPECT_EQ(a, f->activeObject);
  SetParent(d->window, desk->window());
  DestroyWindow(frame);
}

// A form shown one page at a time lays its pages on one another, so in reading order they tie:
// the pages that are not shown are out of reach, and entering run mode and Tab keep to the page
// shown, even where a hidden page has a tab stop ahead of all of the shown page's.
TEST_F(Focus, OnAFormShownOnePageAtATimeTheFocusStaysOnThePageShown) {
  UIObject *second = nullptr, *third = nullptr;
  threeStackedPages(&second, &third);
  ASSERT_TRUE(second && third);
  box("Early2", 0, 0, second);
  box("Early3", 0, 0, third);
  ASSERT_EQ(0, FormPageGoto(d, 1));
  run();
  EXPECT_EQ(a, f->activeObject);
  EXPECT_EQ(1, FormPageCurrent(d));
  for (UIObject* next : {b, c, a}) {
    EXPECT_EQ(0, FDMfieldNavigate(d, kActFieldForward, nullptr));
    EXPECT_EQ(next, f->activeObject);
  }
  EXPECT_EQ(1, FormPageCurrent(d));
}

TEST(ReadingOrder, RowsCompareByOverlapAndRightEdges) {
  UIObject x{}, y{};
  auto place = [](UIObject& o, int l, int t, int w, int h) { o.left = l, o.top = t, o.width = w, o.height = h; };
  place(x, 0, 0, 100, 100);
  place(y, 200, 40, 100, 100);  // overlaps x by 60 of 100: the same row, right of x
  EXPECT_EQ(1, FOBfollows(&y, &x));
  EXPECT_EQ(0, FOBfollows(&x, &y));
  place(y, 200, 60, 100, 100);  // overlaps by 40, less than half: the next row
  EXPECT_EQ(1, FOBfollows(&y, &x));
  place(y, 0, 200, 100, 100);
  EXPECT_EQ(1, FOBfollows(&y, &x));
  EXPECT_EQ(kActMoveUp, FMmapMoveAction(kActFieldUp));
  EXPECT_EQ(kActFieldForward, FMmapMoveAction(kActFieldForward));
}

}  // namespace focus_test
