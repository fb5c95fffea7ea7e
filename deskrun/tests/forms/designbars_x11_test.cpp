// The desktop program under a virtual X server, the bars of a form's design window in use: the
// rulers and the format bar shown, a Text object selected, its left indent dragged on the
// horizontal ruler, the text centred with the format bar; the desktop's own design toolbars
// placing a box and making the text bold and centred, the face box showing the type of the face;
// the design saved and opened again with all of it kept. The X server's pictures are kept as PNGs.
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "designdesk.h"
#include "richtext/richtext.h"
#include "textobj/textobj.h"
#include "win32/registry.h"

namespace designbars_x11_test {
using namespace data_test;
using xdesk_fixture::Picture;
using xdesk_fixture::readText;

constexpr char kDesignerKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Vndlwin\\Designer";
// At 96 pixels per inch in the frame's picture: the design window's client area starts at
// (10, 93); the format bar is 18 pixels high, the horizontal ruler 26 below it, the vertical
// ruler's scale 14 wide; the page starts right of and below them, 15 twips a pixel.
constexpr int kClientX = 10, kClientY = 93, kBar = 18, kRuler = 26, kScale = 14;
constexpr int kPageX = kClientX + kScale, kPageY = kClientY + kBar + kRuler;
constexpr std::int32_t kTextLeft = 1500, kTextTop = 900, kTextWidth = 4320, kTextHeight = 720;

class BarsOnTheDesktop : public designdesk::DesignDeskTest {
 protected:
  // The picture shows the text centred: its left third blank (else the message `leftBlank`),
  // its words in its middle third.
  static void expectCentred(const Picture& p, const char* leftBlank) {
    const int textX = kPageX + kTextLeft / 15, textY = kPageY + kTextTop / 15, third = kTextWidth / 15 / 3;
    const RECT leftThird{textX + 5, textY + 4, textX + third, textY + kTextHeight / 15 - 4},
        middleThird{textX + third, textY + 4, textX + 2 * third, textY + kTextHeight / 15 - 4};
    EXPECT_EQ(0, ink(p, leftThird)) << leftBlank;
    EXPECT_GT(ink(p, middleThird), 10);
  }
  void SetUp() override {
    DesignDeskTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(0, esStartup());
    ASSERT_EQ(0, txtInit(0));
    ASSERT_TRUE(FormTextRegister(desk->window()));
    // The designer shows the format bar ("extended ruler") in new design windows.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, kDesignerKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    RegSetValueExA(key, "RulerExtd", 0, REG_SZ, reinterpret_cast<const BYTE*>("On"), 3);
    RegCloseKey(key);
  }
  // Whether the text embeds the objects placed over it.
  bool textTakesObjects = true;
  void TearDown() override {
    RegDeleteKeyA(HKEY_CURRENT_USER, kDesignerKey);
    if (!IsSkipped()) esShutdown();
    DesignDeskTest::TearDown();
  }
  // A form with one Text object; its path.
  std::string saveForm() {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    EXPECT_TRUE(d);
    if (!d) return {};
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
    UIObject* text = page ? CreateObjectOfClass(0, txtClass()) : nullptr;
    EXPECT_TRUE(text);
    if (!text) return {};
    UICinsertChild(page, text, 1, nullptr, 0);
    LongRect r{kTextLeft, kTextTop, kTextLeft + kTextWidth, kTextTop + kTextHeight};
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, text, &r);
    const std::string words = "one two";
    auto* t = static_cast<TEXTOBJ*>(text);
    EXPECT_EQ(0, esInsertText(&t->store, words.data(), std::int32_t(words.size()), 1));
    // Its box keeps its size: the words wrap within its width, which is not fitted to them.
    t->optionWord &= ~(kToFitWidth | kToFitHeight);
    std::uint8_t fixed = 0;
    std::uint16_t wrap = 16;
    EXPECT_EQ(0, UIop<UIOpropertyOp>(text, kSlotPutProperty)(text, 90, &fixed));
    EXPECT_EQ(0, UIop<UIOpropertyOp>(text, kSlotPutProperty)(text, 131, &wrap));
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, text, &r);
    if (!textTakesObjects) t->formFlags &= ~kFOContainObjects;
    const std::string name = work + "\\BARS";
    FMsetDocumentPath(d, name.c_str(), name.c_str());
    EXPECT_EQ(1, SaveDesign(d, 1)) << lastMessage();
    UIOdestroy(d);
    return name + ".fsl";
  }
};

TEST_F(BarsOnTheDesktop, ARulerDragAndTheFormatBarChangeATextAndSurviveSavingAndReopening) {
  saveForm();
  if (HasFailure()) return;
  xdesk_fixture::Started started;
  startOnDisplay(431, 480, "", started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;
  const int width = started.width, height = started.height;
  const std::string wanted = "Vandrel Varevur - Form Design : BARS.FSL";
  openDesigning(frame, "bars.fsl", wanted, started.errors);
  if (HasFatalFailure()) return;
  const Picture opened = keptShot(frame, width, height, "bars_opened");
  // The text's frame on the page, under the rulers.
  const int textX = kPageX + kTextLeft / 15, textY = kPageY + kTextTop / 15;
  EXPECT_GT(ink(opened, RECT{textX + 2, textY + 4, textX + kTextWidth / 15 - 2, textY + kTextHeight / 15 - 2}), 10)
      << "the text's words";
  // The horizontal ruler's scale: its unit numbers and ticks are drawn.
  const int rulerY = kClientY + kBar;
  EXPECT_GT(ink(opened, RECT{kPageX, rulerY + 12, kPageX + 300, rulerY + kRuler}), 50) << "the ruler's scale";
  // The format bar's width: the horizontal ruler below it is one pixel wider and ends in a
  // black line along its bottom.
  int rulerRight = kPageX;
  for (int x = kPageX; x < width; ++x) {
    const std::uint8_t* q = &opened.rgb[(std::size_t(rulerY + kRuler - 1) * width + x) * 3];
    if (q[0] < 48 && q[1] < 48 && q[2] < 48) rulerRight = x + 1;
  }
  const int barWidth = rulerRight - kPageX - 1;
  ASSERT_GT(barWidth, 240) << "the format bar's least width";

  // A click selects the text: the ruler shows its indents.
  click(frame, textX + 10, textY + 7);
  const Picture selected = keptShot(frame, width, height, "bars_selected");
  EXPECT_GT(differing(opened, selected, RECT{textX - 6, rulerY, textX + 6, rulerY + 11}), 10) << "the left indent marker";
  // The left indent dragged 30 pixels right near the strip's top (the first line follows).
  drag(frame, textX, rulerY + 2, textX + 30, rulerY + 2);
  const Picture dragged = keptShot(frame, width, height, "bars_indented");
  // The words moved right with the indent.
  EXPECT_EQ(0, ink(dragged, RECT{textX + 5, textY + 4, textX + 28, textY + kTextHeight / 15 - 4})) << "left of the indent";
  EXPECT_GT(ink(dragged, RECT{textX + 30, textY + 4, textX + 80, textY + kTextHeight / 15 - 4}), 10);

  // The format bar's second alignment button centres the paragraph.
  const int b = (barWidth - 189) / 4;
  click(frame, kPageX + b + 15 + 7, kClientY + (kBar - 15) / 2 + 7);
  const Picture centred = keptShot(frame, width, height, "bars_centred");
  // Centred: nothing in the text's left third any more, the words in its middle third.
  expectCentred(centred, "the words moved to the middle");

  // Closed, the design asks to be saved; Yes saves it.
  closeSaving(frame);
  if (HasFatalFailure()) return;

  // Opened in design again: the words stand where they were put.
  openDesigning(frame, "bars.fsl", wanted, started.errors);
  if (HasFatalFailure()) return;
  const Picture reopened = keptShot(frame, width, height, "bars_reopened");
  expectCentred(reopened, "still centred");
  // Selected again, the text shows its left indent where it was dragged, none where it was.
  click(frame, textX + kTextWidth / 15 / 2, textY + 7);
  const Picture reselected = keptShot(frame, width, height, "bars_reselected");
  EXPECT_GT(differing(reopened, reselected, RECT{textX + 27, rulerY, textX + 33, rulerY + 11}), 4) << "the indent kept";
  EXPECT_EQ(0, differing(reopened, reselected, RECT{textX - 3, rulerY, textX + 3, rulerY + 11}));
  endDesktop();
}

// The desktop's floating design toolbars: a button's centre in the toolbar's picture. The bars'
// items stand in a row after a pad of 2 pixels, buttons 23 pixels wide; the floating window's
// frame is as wide at the sides as at the bottom, and the row is centred in its client area.
struct FloatingBar {
  int width = 0, height = 0, border = 0, caption = 0;
  POINT button(int fromLeft) const {
    return {border + 2 + 23 * fromLeft + 11, caption + (height - caption - border) / 2};
  }
  // Counted from the right end: 1 the last button.
  POINT buttonFromRight(int n, int gaps) const {
    return {width - border - 2 - 23 * n - 8 * gaps + 11, caption + (height - caption - border) / 2};
  }
};

// The first Box of the page as the saved file holds it.
struct SavedBars {
  LongPoint box{-1, -1};
};

class DesignToolbarsOnTheDesktop : public BarsOnTheDesktop {
 protected:
  // The pixels of a rectangle that are not white: a box's grey frame.
  static long marked(const Picture& p, const RECT& r) {
    long n = 0;
    for (int y = r.top; y < r.bottom && y < p.height; ++y)
      for (int x = r.left; x < r.right && x < p.width; ++x) {
        const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
        if (q[0] < 224 || q[1] < 224 || q[2] < 224) ++n;
      }
    return n;
  }
  FloatingBar bar(::Window xid, int buttons) {
    XWindowAttributes a{};
    FloatingBar b;
    if (!xid || !XGetWindowAttributes(display, xid, &a)) return b;
    b.width = a.width;
    b.height = a.height;
    b.border = (a.width - (4 + 23 * buttons)) / 2;
    b.caption = a.height - b.border - 26;
    return b;
  }
  // The navy pixels of the type image at the start of the face box's field (the field is the
  // first white on the bar's middle row; its text alone is black and grey): 0 when the field
  // shows no image or is highlighted.
  static long faceTypeImage(const Picture& p, const FloatingBar& b) {
    const int middle = b.caption + (b.height - b.caption - b.border) / 2;
    auto at = [&](int x, int y) { return &p.rgb[(std::size_t(y) * p.width + x) * 3]; };
    auto white = [&](int x, int y) { return at(x, y)[0] == 255 && at(x, y)[1] == 255 && at(x, y)[2] == 255; };
    int left = b.border;
    while (left < p.width - 160 && !white(left, middle)) ++left;
    if (left >= p.width - 160 || !white(left + 150, middle)) return 0;
    long n = 0;
    for (int y = middle - 6; y <= middle + 6 && y < p.height; ++y)
      for (int x = left; x < left + 20; ++x)
        if (at(x, y)[2] > at(x, y)[0] + 60) ++n;
    return n;
  }
  bool viewable(::Window xid) {
    XWindowAttributes a{};
    return xid && XGetWindowAttributes(display, xid, &a) && a.map_state == IsViewable;
  }
  SavedBars saved(const std::string& file) {
    SavedBars out;
    UIManager* d = CreateDesignManager(desk->window(), file.c_str(), 0, 1, 1, nullptr, nullptr);
    EXPECT_TRUE(d) << lastMessage();
    if (!d) return out;
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
    for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o; o = o->next) {
      if (!o->cls) continue;
      if (o->cls->key == kFMTypeBox && out.box.x < 0) {
        out.box = LongPoint{o->left, o->top};
      }
    }
    UIOdestroy(d);
    return out;
  }
};

TEST_F(DesignToolbarsOnTheDesktop, TheDesignObjectBarPlacesABoxAndTheTextFormattingBarMakesTheTextBoldAndCentred) {
  textTakesObjects = false;
  const std::string file = saveForm();
  if (HasFailure()) return;
  xdesk_fixture::Started started;
  startOnDisplay(481, 530, "", started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;
  const int width = started.width, height = started.height;
  const std::string wanted = "Vandrel Varevur - Form Design : BARS.FSL";
  openDesigning(frame, "bars.fsl", wanted, started.errors);
  if (HasFatalFailure()) return;
  // The design toolbars show while the form is designed.
  const ::Window tools = waitFor("Design Object", 30), formatting = waitFor("Text Formatting", 30);
  ASSERT_NE(0u, tools) << shown() << readText(started.errors);
  ASSERT_NE(0u, formatting) << shown();
  const FloatingBar toolBar = bar(tools, 14);
  FloatingBar textBar = bar(formatting, 0);
  textBar.border = toolBar.border;
  textBar.caption = toolBar.caption;
  keptShot(tools, toolBar.width, toolBar.height, "toolbars_object");
  const Picture opened = keptShot(frame, width, height, "toolbars_opened");

  // The box tool, then a click on the empty page below the text: a box stands there.
  const POINT boxTool = toolBar.button(1);
  click(tools, boxTool.x, boxTool.y);
  // The first click on the frame's caption brings it back to the front.
  click(frame, width / 2, 8);
  const int boxX = kPageX + 60, boxY = kPageY + 150;
  click(frame, boxX, boxY);
  const Picture boxed = keptShot(frame, width, height, "toolbars_boxed");
  EXPECT_GT(differing(opened, boxed, RECT{boxX - 2, boxY - 2, boxX + 96, boxY + 50}), 100) << "the box";
  EXPECT_GT(marked(boxed, RECT{boxX + 10, boxY - 1, boxX + 80, boxY + 2}), 40) << "its top edge";
  EXPECT_EQ("Vandrel Varevur - Form Design : BARS.FSL *", titleSaying(frame, wanted + " *")) << "a changed design";

  // The text selected, Bold on the formatting toolbar: its words grow heavier.
  const int textX = kPageX + kTextLeft / 15, textY = kPageY + kTextTop / 15;
  const RECT words{textX + 2, textY + 2, textX + kTextWidth / 15 - 2, textY + kTextHeight / 15 - 2};
  click(frame, textX + 10, textY + 7);
  const Picture selected = settledShot(frame, width, height);
  const POINT bold = textBar.buttonFromRight(8, 1);
  click(formatting, bold.x, bold.y);
  const Picture bolded = keptShot(frame, width, height, "toolbars_bold");
  const Picture formattingBar = keptShot(formatting, textBar.width, textBar.height, "toolbars_formatting");
  // The face box shows the text's face with the image of its font type before the name.
  EXPECT_GT(faceTypeImage(formattingBar, textBar), 4) << "the face's type image";
  EXPECT_GT(ink(bolded, words), ink(selected, words) + 10) << "bold words";
  // Center Text: nothing in the text's left third any more, the words in its middle third.
  const POINT centre = textBar.buttonFromRight(3, 0);
  click(formatting, centre.x, centre.y);
  const Picture centred = keptShot(frame, width, height, "toolbars_centred");
  expectCentred(centred, "the words moved to the middle");

  // Closed, the design asks to be saved; Yes saves it.
  closeSaving(frame);
  if (HasFatalFailure()) return;
  for (int tries = 0; tries < 100 && viewable(findWindow("Design Object")); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(viewable(findWindow("Design Object"))) << "no design toolbars without a design";
  const SavedBars kept = saved(file);
  EXPECT_EQ(60 * 15, kept.box.x);
  EXPECT_EQ(150 * 15, kept.box.y);

  // Opened in design again: the box and the centred bold words as they were left.
  openDesigning(frame, "bars.fsl", wanted, started.errors);
  if (HasFatalFailure()) return;
  const Picture reopened = keptShot(frame, width, height, "toolbars_reopened");
  EXPECT_GT(marked(reopened, RECT{boxX + 10, boxY - 1, boxX + 80, boxY + 2}), 40) << "the box kept";
  expectCentred(reopened, "still centred");
  EXPECT_GT(ink(reopened, words), ink(selected, words) + 10) << "still bold";
  endDesktop();
}

}  // namespace designbars_x11_test
