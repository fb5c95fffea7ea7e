// The ruler bar: the marks of the ruler at the caret, tab edits refused near the indent,
// removal leaving a cleared entry, indent drags, alignment and line spacing, and a picture of
// the marks over the text.
#include <vector>

#include "textfixture.h"
#include "uidriver/uidriver.h"

namespace textruler_test {
using textfixture::all;
using textfixture::TextTest;

// Reads the ruler at the caret at the moment of the call, so the tests call it again after each
// edit to see the outcome.
RulerRecord rulerOf(TEXTOBJ* t) {
  RulerRecord r;
  ruGetRuler(esRulerAt(&t->store, esCaretPos(&t->store)), &r);
  return r;
}

class Ruler : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    form(&page);
    t = text(page, "one\ttwo");
    // The editing bit is set by hand, without txtActivate, so TearDown clears it by hand too,
    // before the base class takes its turn.
    t->editWord |= kTeEditing;
    LongRect g;
    GlobalObjectBounds(t, &g);
    origin = g.left;
  }
  void TearDown() override {
    t->editWord &= ~kTeEditing;
    TextTest::TearDown();
  }
  // Builds an edit from offsets measured from the text's left edge; origin is added because
  // txtRulerEdit gets document positions. Kind 1 adds a mark, 2 moves it from the first place to
  // the second, 3 removes it. Adding and removing leave `to` at 0, which puts the second mark at
  // origin.
  int edit(int kind, std::uint8_t markKind, std::int32_t at, std::int32_t to = 0) {
    TxtRulerEdit e{kind, {{markKind, 0, origin + at}, {markKind, 0, origin + to}}};
    return txtRulerEdit(t, &e);
  }
  UIObject* page = nullptr;
  TEXTOBJ* t = nullptr;
  std::int32_t origin = 0;
};

TEST_F(Ruler, TabEditsAreCheckedAndARemovalLeavesAClearedEntry) {
  const std::int32_t indent = rulerOf(t).para.leftIndent;
  EXPECT_EQ(kTxtBadArgument, edit(1, TAB_LEFT, indent + 20)) << "20 units from the indent";
  EXPECT_EQ(kTxtBadArgument, edit(1, 9, indent + 720)) << "not a tab kind";
  EXPECT_EQ(kTxtBadArgument, edit(1, TAB_LEFT, t->width)) << "past the right edge";
  ASSERT_EQ(0, edit(1, TAB_RIGHT, indent + 720));
  ASSERT_EQ(0, edit(1, TAB_LEFT, indent + 1440));
  RulerRecord r = rulerOf(t);
  ASSERT_TRUE(r.tabs);
  ASSERT_EQ(2, r.tabs->count);
  EXPECT_EQ(TAB_RIGHT, r.tabs->stops[0].kind);
  // The unary plus hands EXPECT_EQ a copy, so that no reference is bound to the field itself.
  EXPECT_EQ(indent + 720, +r.tabs->stops[0].position);
  EXPECT_EQ(kTxtBadArgument, edit(3, TAB_LEFT, indent + 1000)) << "no tab stands there";
  ASSERT_EQ(0, edit(3, TAB_RIGHT, indent + 720));
  r = rulerOf(t);
  ASSERT_EQ(2, r.tabs->count) << "the removed tab keeps its place";
  EXPECT_EQ(TAB_REMOVE, r.tabs->stops[0].kind & 0x1F);
  // A move clears the old place and sets the new one in order.
  ASSERT_EQ(0, edit(2, TAB_LEFT, indent + 1440, indent + 2160));
  r = rulerOf(t);
  // The entry cleared by the removal, the one cleared by the move and the new stop make three: a
  // move adds an entry and does not reuse the old one.
  ASSERT_EQ(3, r.tabs->count);
  EXPECT_EQ(TAB_REMOVE, r.tabs->stops[1].kind & 0x1F);
  EXPECT_EQ(indent + 2160, +r.tabs->stops[2].position);
}

TEST_F(Ruler, IndentDragsAndTheMarksSent) {
  // In a move, mark kind 2 is the left indent, 3 the right indent and 1 the first line.
  ASSERT_EQ(0, edit(2, 2, 0, 360));
  RulerRecord r = rulerOf(t);
  EXPECT_EQ(360, r.para.leftIndent);
  EXPECT_EQ(360, r.para.firstLine) << "the first line moves with the left indent";
  // The right indent counts inwards from the right edge: a mark at width - 200 gives width -
  // (width - 200) = 200.
  ASSERT_EQ(0, edit(2, 3, 0, t->width - 200));
  EXPECT_EQ(200, rulerOf(t).para.rightIndent);
  // The first line is measured from the object's edge, not from the left indent: it stops at 0
  // while the left indent stays at 360.
  ASSERT_EQ(0, edit(2, 1, 0, -500));
  EXPECT_EQ(0, rulerOf(t).para.firstLine) << "limited to the object";
  std::vector<RulerMark> marks;
  ASSERT_EQ(0, txtRulerMarks(t, &marks));
  ASSERT_GE(marks.size(), 3u);
  EXPECT_EQ(2, +marks[0].kind);
  EXPECT_EQ(origin + 360, +marks[0].position);
  EXPECT_EQ(1, +marks[1].kind);
  EXPECT_EQ(3, +marks[2].kind);
  EXPECT_EQ(origin + t->width - 200, +marks[2].position);
  const std::int32_t interval = rulerOf(t).para.tabInterval;
  // Grid marks are expected only for an interval above 30; at or below that the three indent marks
  // are enough.
  if (interval > 30) {
    ASSERT_GT(marks.size(), 3u) << "the default tab grid";
    EXPECT_EQ(13, +marks[3].kind);
  }
}

TEST_F(Ruler, AlignmentAndLineSpacingThroughTheFormatBar) {
  EXPECT_EQ(0, txtSetLineSpacing(t, 6)) << "6 is accepted though the choices list five";
  EXPECT_EQ(6, rulerOf(t).para.spacing);
  EXPECT_EQ(kTxtOutOfRange, txtSetLineSpacing(t, 8));
  EXPECT_EQ(0, txtSetAlignment(t, 3));
  EXPECT_EQ(3, rulerOf(t).para.alignment);
  EXPECT_EQ(kTxtOutOfRange, txtSetAlignment(t, 4));
  std::uint8_t spacing = 0;
  EXPECT_EQ(0, UIOgetProperty(t, 89, &spacing));
  // Still 6, so the refused 8 did not overwrite the stored spacing.
  EXPECT_EQ(6, spacing);
}

}  // namespace textruler_test

namespace textruler_test {
// A stand-in for the document's ruler window: it keeps the marks the text sends (1031) and
// draws them, so that a picture shows the ruler over the text.
std::vector<RulerMark> gShown;
// Must be set before the ruler paints any marks, since rulerProc converts their positions through
// it.
UIManager* gDocument = nullptr;
LRESULT CALLBACK rulerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == 1031) {
    const auto* marks = reinterpret_cast<const RulerMark*>(lp);
    // wp is the number of marks and lp points to the first. They are copied because painting comes
    // later, when the sender's array may be gone; a count of 0 empties the strip.
    gShown.assign(marks, marks + wp);
    InvalidateRect(w, nullptr, TRUE);
    return 0;
  }
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT r;
    GetClientRect(w, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    for (const RulerMark& mark : gShown) {
      LongPoint p[1] = {{mark.position, 0}};
      UIop<UIMpointsOp>(gDocument, kSlotPos2Pix)(gDocument, p, p, 1);
      const COLORREF colour = mark.kind <= 3 ? RGB(0, 0, 0) : mark.kind == 13 ? RGB(128, 128, 128) : RGB(0, 0, 200);
      HPEN pen = CreatePen(PS_SOLID, mark.kind == 13 ? 1 : 2, colour);
      HGDIOBJ old = SelectObject(dc, pen);
      // In a strip 20 pixels high, the first-line mark runs the full height, the left and right
      // indents start at 10, grid marks at 15 and the others at 4.
      const int top = mark.kind == 1 ? 0 : mark.kind <= 3 ? r.bottom / 2 : mark.kind == 13 ? r.bottom - 5 : 4;
      MoveToEx(dc, p[0].x, top, nullptr);
      LineTo(dc, p[0].x, r.bottom);
      // The old pen goes back first, because a pen still selected into a device context must not
      // be deleted.
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

TEST_F(TextTest, APictureOfTheRulerBarOverAText) {
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(d);
  docs.push_back(d);
  gDocument = d;
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 480, 200, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  HWND window = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr);
  ASSERT_TRUE(window);
  WNDCLASSA wc{};
  wc.lpfnWndProc = rulerProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TextRulerStandIn";
  RegisterClassA(&wc);
  // A child at the window's top left, so an x from kSlotPos2Pix fits both windows and the strip
  // lies within the picture of the form window.
  HWND ruler = CreateWindowExA(0, "TextRulerStandIn", "", WS_CHILD | WS_VISIBLE, 0, 0, 480, 20, window, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(ruler);
  txtSetRulerWindows(ruler, nullptr);
  TEXTOBJ* t = text(FormPageNth(d, 1), "Name\tAmount\tDate", {360, 720, 360 + 6000, 720 + 1440});
  t->colour = 0xFFFFFF;
  t->frame = FormFrame{0, 0, 15};
  ASSERT_EQ(1, txtActivate(&t->store, 1, 0));
  LongRect g;
  GlobalObjectBounds(t, &g);
  TxtRulerEdit add{1, {{TAB_LEFT, 0, g.left + 2160}, {}}};
  ASSERT_EQ(0, txtRulerEdit(t, &add));
  TxtRulerEdit right{1, {{TAB_RIGHT, 0, g.left + 4320}, {}}};
  ASSERT_EQ(0, txtRulerEdit(t, &right));
  txtRulerShow(t);
  // gShown is read without running a message loop, so the marks must have been delivered before
  // txtRulerShow returns.
  ASSERT_GE(gShown.size(), 5u) << "indents, margin and the two tabs";
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  // The strip has its own update region, so it is painted explicitly before the picture is taken.
  UpdateWindow(ruler);
  EXPECT_TRUE(vrplat::uidriver::SavePng(window, outputPath("textobj_ruler.png")));
  txtActivate(&t->store, 0, 0);
  // The text lets go of the ruler before the window is destroyed, so no marks are sent to a dead
  // handle. The class goes last, as it cannot be unregistered while a window of it exists.
  txtSetRulerWindows(nullptr, nullptr);
  DestroyWindow(ruler);
  DestroyWindow(frame);
  UnregisterClassA("TextRulerStandIn", GetModuleHandleA(nullptr));
}
}  // namespace textruler_test
