// The desktop program under a virtual X server, the bars of a form's design window in use: the
// rulers and the format bar shown, a Text object selected, its left indent dragged on the
// horizontal ruler, the text centred with the format bar; the design saved and opened again with
// both kept. The X server's pictures are kept as PNGs.
#include <X11/keysym.h>

#include <cstring>
#include <string>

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
  openInDesign(frame, "bars.fsl");
  if (HasFatalFailure()) return;
  ASSERT_EQ(wanted, titleSaying(frame, wanted)) << shown() << readText(started.errors);
  const Picture opened = settledShot(frame, width, height);
  EXPECT_TRUE(savePng(opened, "bars_opened"));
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
  const Picture selected = settledShot(frame, width, height);
  EXPECT_TRUE(savePng(selected, "bars_selected"));
  EXPECT_GT(differing(opened, selected, RECT{textX - 6, rulerY, textX + 6, rulerY + 11}), 10) << "the left indent marker";
  // The left indent dragged 30 pixels right near the strip's top (the first line follows).
  drag(frame, textX, rulerY + 2, textX + 30, rulerY + 2);
  const Picture dragged = settledShot(frame, width, height);
  EXPECT_TRUE(savePng(dragged, "bars_indented"));
  // The words moved right with the indent.
  EXPECT_EQ(0, ink(dragged, RECT{textX + 5, textY + 4, textX + 28, textY + kTextHeight / 15 - 4})) << "left of the indent";
  EXPECT_GT(ink(dragged, RECT{textX + 30, textY + 4, textX + 80, textY + kTextHeight / 15 - 4}), 10);

  // The format bar's second alignment button centres the paragraph.
  const int b = (barWidth - 189) / 4;
  click(frame, kPageX + b + 15 + 7, kClientY + (kBar - 15) / 2 + 7);
  const Picture centred = settledShot(frame, width, height);
  EXPECT_TRUE(savePng(centred, "bars_centred"));
  // Centred: nothing in the text's left third any more, the words in its middle third.
  const int third = kTextWidth / 15 / 3;
  const RECT leftThird{textX + 5, textY + 4, textX + third, textY + kTextHeight / 15 - 4},
      middleThird{textX + third, textY + 4, textX + 2 * third, textY + kTextHeight / 15 - 4};
  EXPECT_EQ(0, ink(centred, leftThird)) << "the words moved to the middle";
  EXPECT_GT(ink(centred, middleThird), 10);

  // Closed, the design asks to be saved; Yes saves it.
  closeSaving(frame);
  if (HasFatalFailure()) return;
  EXPECT_EQ("Vandrel Varevur", titleSaying(frame, "Vandrel Varevur")) << "the design window closed";

  // Opened in design again: the words stand where they were put.
  openInDesign(frame, "bars.fsl");
  if (HasFatalFailure()) return;
  ASSERT_EQ(wanted, titleSaying(frame, wanted)) << shown();
  const Picture reopened = settledShot(frame, width, height);
  EXPECT_TRUE(savePng(reopened, "bars_reopened"));
  EXPECT_EQ(0, ink(reopened, leftThird)) << "still centred";
  EXPECT_GT(ink(reopened, middleThird), 10);
  // Selected again, the text shows its left indent where it was dragged, none where it was.
  click(frame, textX + kTextWidth / 15 / 2, textY + 7);
  const Picture reselected = settledShot(frame, width, height);
  EXPECT_TRUE(savePng(reselected, "bars_reselected"));
  EXPECT_GT(differing(reopened, reselected, RECT{textX + 27, rulerY, textX + 33, rulerY + 11}), 4) << "the indent kept";
  EXPECT_EQ(0, differing(reopened, reselected, RECT{textX - 3, rulerY, textX + 3, rulerY + 11}));
  endDesktop();
}

}  // namespace designbars_x11_test
