// Painting text objects on a shown form: runs drawn in pieces, the background behind the text,
// sizing a new object as it is dragged out, and pictures of a text in design and run mode.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "textfixture.h"
#include "uidriver/uidriver.h"

namespace textpaint_test {
using textfixture::all;
using textfixture::TextTest;

std::vector<int> gPieces;
void recordPiece(int n) { gPieces.push_back(n); }

class Painted : public TextTest {
 protected:
  void TearDown() override {
    txtSetRunRecorder(nullptr);
    for (HWND w : frames) DestroyWindow(w);
    TextTest::TearDown();
  }
  // A design document shown in a window of its own; its first page in *page.
  HWND shown(int width, int height, UIManager** document, UIObject** page) {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    if (!d) return nullptr;
    docs.push_back(d);
    *document = d;
    HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    frames.push_back(frame);
    HWND window = frame ? CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr) : nullptr;
    *page = FormPageNth(d, 1);
    return window;
  }
  static void repaint(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  }
  std::vector<HWND> frames;
};

TEST_F(Painted, ALongRunIsDrawnInPiecesOf255) {
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  HWND window = shown(600, 300, &d, &page);
  ASSERT_TRUE(window);
  TEXTOBJ* t = text(page, std::string(600, 'x').c_str(), {300, 300, 300 + 4000, 300 + 600});
  t->store.mode &= std::uint8_t(~(kTsWordWrap | kTsWrapFixed | kTsSizing));
  esInvalidateLayout(&t->store);
  gPieces.clear();
  txtSetRunRecorder(recordPiece);
  repaint(window);
  EXPECT_EQ((std::vector<int>{255, 255, 90}), gPieces);
}

TEST_F(Painted, TheBackgroundBehindTheText) {
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  HWND window = shown(600, 400, &d, &page);
  ASSERT_TRUE(window);
  FMrecord(d)->displayFlags &= ~kFMDispShowGrid;
  UIObject* band = CreateObjectOfClass(0, FindUIClassInfo("Band"));
  LongRect r{0, 0, 8000, 3000};
  UICinsertChild(page, band, 1, nullptr, 0);
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, band, &r);
  TEXTOBJ* onBand = text(band, "white");
  onBand->colour = 0x40FFFFFF;
  onBand->editWord |= kTeEditing;
  txtComputeBackground(onBand);
  EXPECT_TRUE(onBand->textFlags & kTxOpaque) << "translucent white on a white band paints opaque";
  EXPECT_EQ(0xFFFFFFu, onBand->background);
  onBand->editWord &= ~kTeEditing;

  UIObject* button = CreateObjectOfClass(0, FindUIClassInfo("Button"));
  LongRect b{0, 3000, 4000, 5000};
  UICinsertChild(page, button, 1, nullptr, 0);
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, button, &b);
  TEXTOBJ* onButton = text(button, "label", {100, 100, 2000, 600});
  onButton->colour = 0x40FFFFFF;
  onButton->editWord |= kTeEditing;
  txtComputeBackground(onButton);
  EXPECT_FALSE(onButton->textFlags & kTxOpaque) << "a button's face is translucent grey: the text is transparent";
  onButton->editWord &= ~kTeEditing;

  TEXTOBJ* grey = text(page, "grey", {720, 6000, 3600, 6600});
  grey->colour = 0x00C0C0C0;
  grey->editWord |= kTeEditing;
  txtComputeBackground(grey);
  EXPECT_TRUE(grey->textFlags & kTxOpaque);
  EXPECT_EQ(0xC0C0C0u, grey->background);
  grey->editWord &= ~kTeEditing;
}

TEST_F(Painted, ANewObjectDraggedOutWideBecomesAFixedWrappedText) {
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  ASSERT_TRUE(shown(600, 400, &d, &page));
  FormMgr* f = FMrecord(d);
  struct Case {
    std::int32_t width;
    int sizing;
    bool wrapped;
  };
  for (const Case& c : {Case{400, 0, true}, Case{300, 1, false}}) {
    TEXTOBJ* t = text(page, "");
    f->interactionFlags = (f->interactionFlags & ~0x12u) | 0x2;
    f->currentSelection = t;
    LongRect r{720, 720, 720 + c.width, 720 + 1440};
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, t, &r);
    EXPECT_EQ(c.sizing, t->store.mode & kTsSizing) << c.width;
    EXPECT_EQ(c.wrapped, (t->store.mode & (kTsWordWrap | kTsWrapFixed)) == (kTsWordWrap | kTsWrapFixed)) << c.width;
    f->currentSelection = nullptr;
    f->interactionFlags &= ~0x2u;
  }
}

// A label with a hot-key target, in a running form: its "&"s are taken out ("&&" keeps one)
// and the letter after one is underlined; the picture is the plain text's with the underline
// under that letter only. In design the text is drawn as it stands.
TEST_F(Painted, ALabelShowsItsHotKeyUnderlined) {
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  HWND window = shown(480, 200, &d, &page);
  ASSERT_TRUE(window);
  FormMgr* f = FMrecord(d);
  TEXTOBJ* t = text(page, "", {300, 300, 300 + 4000, 300 + 600});
  t->colour = 0xFFFFFF;
  t->store.mode = std::uint8_t(t->store.mode & ~kTsSizing);  // the box keeps its size
  auto picture = [&](const char* characters, const char* target) {
    esMoveCaretTo(&t->store, 0, 0);
    esMoveCaretTo(&t->store, 1, esTextSize(&t->store));
    esInsertText(&t->store, characters, std::int32_t(std::strlen(characters)), 0);
    std::snprintf(t->hotKeyTarget, sizeof t->hotKeyTarget, "%s", target);
    gPieces.clear();
    txtSetRunRecorder(recordPiece);
    repaint(window);
    txtSetRunRecorder(nullptr);
    LongRect b;
    GlobalObjectBounds(t, &b);
    LongPoint p[2] = {{b.left, b.top}, {b.right, b.bottom}};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
    std::vector<COLORREF> px;
    for (int y = p[0].y; y < p[1].y; ++y)
      for (int x = p[0].x; x < p[1].x; ++x) px.push_back(vrplat::uidriver::PixelAt(window, x, y));
    return std::make_pair(px, p[1].x - p[0].x);
  };
  auto drawn = [] {
    int n = 0;
    for (int c : gPieces) n += c;
    return n;
  };
  f->documentFlags &= ~kFMDocDesign;
  const auto plain = picture("Name and A&B", "");
  EXPECT_EQ(12, drawn());
  const auto labelled = picture("&Name and A&&B", "Name");
  EXPECT_EQ(12, drawn()) << "the \"&\"s are taken out, one of \"&&\" stays";
  EXPECT_TRUE(vrplat::uidriver::SavePng(window, outputPath("textobj_hotkey.png")));
  ASSERT_EQ(plain.first.size(), labelled.first.size());
  int changed = 0, left = 1 << 30, right = -1;
  for (std::size_t i = 0; i < plain.first.size(); ++i)
    if (plain.first[i] != labelled.first[i]) {
      ++changed;
      const int x = int(i) % plain.second;
      left = std::min(left, x), right = std::max(right, x);
    }
  EXPECT_GT(changed, 2) << "the underline";
  EXPECT_LT(right - left, 12) << "under the first letter only";
  f->documentFlags |= kFMDocDesign;
  picture("&Name", "Name");
  EXPECT_EQ(5, drawn()) << "in design the text stands as it is";
}

// The scroll bar's steps move a text by its caret's line or by its visible height less one
// line, never above the top or below the end of the text.
TEST_F(Painted, TheScrollBarStepsGoByLinesAndPages) {
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  ASSERT_TRUE(shown(480, 300, &d, &page));
  std::string lines;
  for (int i = 1; i <= 30; ++i) lines += "Line " + std::to_string(i) + "\r\n";
  TEXTOBJ* t = text(page, lines.c_str(), {300, 300, 300 + 3000, 300 + 1200});
  t->store.mode = std::uint8_t(t->store.mode & ~kTsSizing);
  t->scrollFlags |= 0x2;  // scrolls vertically
  ASSERT_EQ(0, txtRelayoutAll(t));
  std::int32_t x = 0, y = 0, line = 0;
  esMoveCaretTo(&t->store, 0, 0);
  ASSERT_EQ(0, esCaretPoint(&t->store, &x, &y, &line));
  LongRect inner{0, 0, t->width, t->height};
  UIop<UICinnerRectOp>(t, kSlotInnerRect)(t, &inner);
  const std::int32_t pageStep = inner.bottom - inner.top - line;
  auto step = [&](std::uint32_t code) {
    UIop<int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, void*)>(t, kSlotScrollBar)(t, code, 0, 0, nullptr);
    return t->scrollY;
  };
  struct Case {
    std::uint32_t code;
    std::int32_t expected;
  };
  const Case cases[] = {{0x4001, line}, {0x4003, line + pageStep}, {0x4000, pageStep}, {0x4002, 0}, {0x4002, 0}};
  for (const Case& c : cases) EXPECT_NEAR(c.expected, step(c.code), 15) << std::hex << c.code;
  for (int i = 0; i < 40; ++i) step(0x4003);
  EXPECT_LE(t->scrollY + (inner.bottom - inner.top), t->extentH + 15) << "not past the end";
  EXPECT_GT(t->scrollY, 0);
}

// With the memo flags the scroll actions move the caret and the text together, so the caret
// keeps its place in the view: by a line, by the visible height, and sideways by a step or a
// screen; Page Up and Page Down in design go by a screen. Without the flags nothing moves.
TEST_F(Painted, TheScrollActionsMoveTheCaretAndTheTextTogether) {
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  ASSERT_TRUE(shown(480, 300, &d, &page));
  std::string lines = "Line 1 " + std::string(300, 'w') + "\r\n";
  for (int i = 2; i <= 40; ++i) lines += "Line " + std::to_string(i) + "\r\n";
  TEXTOBJ* t = text(page, lines.c_str(), {300, 300, 300 + 3000, 300 + 1200});
  RichTextStore* s = &t->store;
  t->store.mode = std::uint8_t(t->store.mode & ~kTsSizing);
  t->scrollFlags |= 0x3;  // scrolls both ways
  ASSERT_EQ(0, txtRelayoutAll(t));
  LongRect inner{0, 0, t->width, t->height};
  UIop<UICinnerRectOp>(t, kSlotInnerRect)(t, &inner);
  const std::int32_t visible = inner.bottom - inner.top;
  esMoveCaretTo(s, 0, 0);
  auto caret = [&]() {
    std::int32_t x = 0, y = 0, h = 0;
    esCaretPoint(s, &x, &y, &h);
    return std::pair<std::int32_t, std::int32_t>(y, h);
  };
  const std::int32_t line = caret().second;
  auto act = [&](int action) { return txtActionEdit(s, action, nullptr, nullptr, nullptr, 0, 1); };

  EXPECT_EQ(1, act(0x813));
  EXPECT_EQ(0, caret().first) << "without the memo flags MoveScrollDown does nothing";
  EXPECT_EQ(0, t->scrollY);
  FMrecord(d)->runState |= kFMRunFieldView | kFMRunMemoView;
  struct Case {
    int action;
    std::int32_t moved;  // how far the caret goes down
  };
  const Case cases[] = {{0x813, line}, {0x817, visible}, {0x816, -visible}, {0x812, -line}, {0x81B, visible},
                        {0x91A, -visible}};
  for (const Case& c : cases) {
    const auto [before, h] = caret();
    const std::int32_t shown = before - t->scrollY;
    EXPECT_EQ(1, act(c.action));
    EXPECT_NEAR(before + c.moved, caret().first, line) << std::hex << c.action;
    EXPECT_EQ(shown, caret().first - t->scrollY) << std::hex << c.action << ": the text scrolls with the caret";
  }
  EXPECT_EQ(0, t->scrollY);
  EXPECT_EQ(1, act(0x811));
  EXPECT_GT(t->scrollX, 0) << "MoveScrollRight";
  const std::int32_t step = t->scrollX;
  EXPECT_EQ(1, act(0x815));
  EXPECT_GT(t->scrollX - step, step) << "MoveScrollScreenRight goes further than a step";
  EXPECT_EQ(0, esCaretPos(s)) << "sideways the caret stays";

  FMrecord(d)->runState &= ~(kFMRunFieldView | kFMRunMemoView);
  const std::int32_t top = caret().first;
  EXPECT_EQ(2, txtDesignKey(t, VK_NEXT, 0, 0));
  EXPECT_NEAR(top + visible, caret().first, line) << "Page Down in design goes by a screen";
  EXPECT_NEAR(visible, t->scrollY, line);
  EXPECT_EQ(2, txtDesignKey(t, VK_PRIOR, 0, 0));
  EXPECT_EQ(top, caret().first);
  EXPECT_EQ(0, t->scrollY);
}

TEST_F(Painted, PicturesOfATextInDesignAndRunMode) {
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  HWND window = shown(480, 260, &d, &page);
  ASSERT_TRUE(window);
  TEXTOBJ* t = text(page, "Plain\tBold and plain", {300, 300, 300 + 5400, 300 + 1800});
  t->colour = 0xFFFFFF;
  t->frame = FormFrame{0, 0, 15};
  RichTextStore* s = &t->store;
  esMoveCaretTo(s, 0, 6);
  esMoveCaretTo(s, 1, 10);
  FontId bold = fonPutSize(fonPutAttributes(esFontAt(s, 0), 0x02), 14);
  ASSERT_EQ(0, esSetFont(s, bold, 0));
  esSetColour(s, 0x0000C0);
  esInvalidateLayout(s);
  // Editing in design mode: selection "Bold" highlighted, the caret after it.
  ASSERT_EQ(0, txtActivate(s, 1, 1));
  repaint(window);
  EXPECT_TRUE(vrplat::uidriver::SavePng(window, outputPath("textobj_design.png")));
  LongRect inner;
  GlobalObjectBounds(t, &inner);
  LongPoint inside[1] = {{inner.left + 60, inner.top + 60}};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, inside, inside, 1);
  EXPECT_EQ(COLORREF(0xFFFFFF), vrplat::uidriver::PixelAt(window, inside[0].x, inside[0].y)) << "the white box";
  int32_t ax, ay, ah;
  ASSERT_EQ(0, esAnchorPoint(s, &ax, &ay, &ah));
  LongPoint sel[1] = {{inner.left + 15 + ax + 40, inner.top + 15 + ay + ah / 2}};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, sel, sel, 1);
  EXPECT_NE(COLORREF(0xFFFFFF), vrplat::uidriver::PixelAt(window, sel[0].x, sel[0].y)) << "the selection is inverted";
  txtActivate(s, 0, 1);
  // Run mode: the whole text is selected when the mode changes.
  FMrecord(d)->documentFlags &= ~kFMDocDesign;
  UIop<UIOmodeChangeOp>(t, kSlotModeChange)(t, 1);
  EXPECT_EQ(esTextSize(s), esSelectionLength(s));
  txtActivate(s, 1, 0);
  repaint(window);
  EXPECT_TRUE(vrplat::uidriver::SavePng(window, outputPath("textobj_run.png")));
  txtActivate(s, 0, 0);
}

}  // namespace textpaint_test

namespace textpaint_test {
// Mouse input: a press puts the caret at the point, Shift extends, a drag selects, a double
// click selects the word, and a release without a press in the text places the caret.
TEST_F(Painted, TheMouseSetsCaretAndSelection) {
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  ASSERT_TRUE(shown(600, 300, &d, &page));
  TEXTOBJ* t = text(page, "alpha beta gamma", {720, 720, 720 + 5000, 720 + 600});
  RichTextStore* s = &t->store;
  txtRelayoutAll(t);
  // The mouse operations get their points relative to the object, which stands well inside
  // the page here.
  auto pointAt = [&](std::int32_t position) {
    std::int32_t x = 0, y = 0, h = 0;
    esCaretGeometry(s, position, &x, &y, &h);
    return LongPoint{x + 2, y + h / 2};
  };
  txtMouseClick(s, 0x8002, pointAt(6), 0);
  EXPECT_EQ(6, esCaretPos(s));
  txtMouseMove(s, pointAt(10), 0x1);
  txtMouseClick(s, 0x4002, pointAt(10), 0);
  EXPECT_EQ(4, esSelectionLength(s)) << "dragged over \"beta\"";
  txtMouseClick(s, 0x8002, pointAt(16), 0x4);
  EXPECT_EQ(10, esSelectionLength(s)) << "Shift extends from the anchor";
  txtMouseClick(s, 0x4002, pointAt(16), 0);
  txtMouseClick(s, 0xC002, pointAt(13), 0);
  EXPECT_EQ(11, std::min(esCaretPos(s), esAnchorPos(s)));
  EXPECT_EQ(5, esSelectionLength(s)) << "the word \"gamma\"";
  txtMouseClick(s, 0x4002, pointAt(13), 0);
  txtMouseClick(s, 0x4002, pointAt(2), 0);
  EXPECT_EQ(2, esCaretPos(s)) << "an up without a down places the caret";
  EXPECT_FALSE(esHasSelection(s));
}

// A large text is laid out a portion per idle call after an edit: registered once, never for a
// composed text, held back while a selection is dragged, and off the list when destroyed.
TEST_F(Painted, ALargeTextIsLaidOutInIdleTime) {
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  ASSERT_NE(nullptr, shown(600, 400, &d, &page));
  const int portions = 3;
  const std::string body(std::size_t(portions * kTxIdleLayoutLength), 'w');
  TEXTOBJ* t = text(page, body.c_str(), LongRect{720, 720, 720 + 4320, 720 + 2880});
  ASSERT_EQ(0, txtIdleRelayoutCount());
  esMoveCaretTo(&t->store, 0, 0);
  ASSERT_EQ(0, txtRelayout(t, -1));
  EXPECT_NE(0u, t->textFlags & kTxIdleRelayout) << "the rest waits";
  EXPECT_EQ(1, txtIdleRelayoutCount());
  ASSERT_EQ(0, txtRelayout(t, -1));
  EXPECT_EQ(1, txtIdleRelayoutCount()) << "registered once";
  // While the user drags a selection nothing is laid out.
  t->editWord |= kTeSelecting;
  EXPECT_EQ(1, txtIdleRelayout(t));
  t->editWord &= ~kTeSelecting;
  int calls = 0;
  while (txtIdleRelayout(t) == 1 && calls < 100) ++calls;
  EXPECT_LE(calls + 1, portions) << "a portion of 4096 characters per call";
  EXPECT_EQ(0u, t->textFlags & kTxIdleRelayout);
  EXPECT_EQ(0, txtIdleRelayoutCount());

  // A composed text is never registered; a destroyed one leaves the list.
  t->textFlags |= kTxComposed;
  txtRequestIdleRelayout(t, kTxIdleRelayout);
  EXPECT_EQ(0, txtIdleRelayoutCount());
  t->textFlags &= ~(kTxComposed | kTxRelayoutDue);
  txtRequestIdleRelayout(t, kTxIdleRelayout | kTxRelayoutDue);
  EXPECT_EQ(1, txtIdleRelayoutCount());
  EXPECT_EQ(0u, t->textFlags & kTxRelayoutDue) << "only the pending bit is kept";
  UIOdestroy(t);
  EXPECT_EQ(0, txtIdleRelayoutCount());
}
}  // namespace textpaint_test
