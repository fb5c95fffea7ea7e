// The label of a button a script makes, with the Text class registered as the desktop registers
// it (before the forms engine's classes, whose prototypes then hold real Texts): the text a
// script gives it, and its box laid out anew to that text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formscripts.h"
#include "layoutrt/listbutton.h"
#include "objsvc/propids.h"
#include "textobj/textobj.h"

namespace buttonlabel_test {

class ButtonLabels : public formscripts_fixture::FormScripts {
 protected:
  void registerEarlierClasses() override {
    ASSERT_EQ(0, txtInit(0));
    ASSERT_TRUE(FormTextRegister(desk->window()));
  }
  // The form's page shown and as large as its objects need, as a form's pages are.
  static void showPage(UIManager* d) {
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
    page->objectFlags |= kUIOVisible;
    page->width = 6000, page->height = 5000;
  }
  UIObject* child(const char* name) {
    for (UIObject* c : children(static_cast<UIContainer*>(static_cast<UIObject*>(d))->first))
      if (nameOf(c) == name) return c;
    return nullptr;
  }
};

// The Go button's method makes a button on the page and gives it the text of the Spare field as
// its label: the button made and its label's text, as the script reads them back.
constexpr const char* kMakeAndLabel =
    "  var b UIObject endVar\r\n"
    "  b.create(ButtonTool, 3000, 4000, 1000, 400, Page1)\r\n"
    "  b.Name = \"Made\"\r\n"
    "  msgInfo(\"made\", b.LabelText)\r\n"
    "  b.LabelText = \"Renamed button\"\r\n"
    "  msgInfo(\"renamed\", b.LabelText)\r\n";

// A script gives a button it made a label text of its own: the text is the label's, and the
// label's box is what the text needs.
TEST_F(ButtonLabels, AButtonAScriptMadeTakesTheLabelTextTheScriptGivesIt) {
  UIObject* go = runForm(kMakeAndLabel, {}, "", showPage);
  EXPECT_EQ((std::vector<std::string>{"made=LABEL", "renamed=Renamed button"}), push(go));
  UIObject* made = child("Made");
  ASSERT_TRUE(made);
  UIObject* label = static_cast<FormButton*>(made)->label;
  ASSERT_TRUE(label);
  ASSERT_EQ(txtClass(), label->cls) << "the label is a Text of the Text library";
  LongPoint needed{};
  txtComputeExtent(static_cast<TEXTOBJ*>(label), &needed);
  EXPECT_EQ(needed.x, label->width);
  EXPECT_EQ(needed.y, label->height);
}

// A new label text lays the label's box out again: longer and shorter texts each give the box
// the text needs, centred in the button, and the window is to be drawn again wherever the label
// stood or now stands (not only where the last text stood).
TEST_F(ButtonLabels, ANewLabelTextLaysTheLabelOutAgainAndIsDrawnWhole) {
  UIObject* go = runForm(
      "  var b UIObject endVar\r\n"
      "  b.create(ButtonTool, 1500, 4000, 4000, 400, Page1)\r\n"
      "  b.Name = \"Made\"\r\n",
      {}, "", showPage);
  push(go);
  UIObject* made = child("Made");
  ASSERT_TRUE(made);
  UIObject* label = static_cast<FormButton*>(made)->label;
  ASSERT_TRUE(label);
  for (HWND w = d->window; w; w = GetParent(w)) ShowWindow(w, SW_SHOW);
  // The label's box in the window's pixels.
  auto pixels = [&] {
    LongRect g{};
    GlobalObjectBounds(label, &g);
    LongPoint p[2] = {{g.left, g.top}, {g.right, g.bottom}};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
    return RECT{LONG(p[0].x), LONG(p[0].y), LONG(p[1].x), LONG(p[1].y)};
  };
  std::int32_t lastWidth = label->width;
  for (const char* text : {"A much longer label", "Short", "Renamed button"}) {
    UpdateWindow(d->window);
    ValidateRect(d->window, nullptr);
    const RECT before = pixels();
    ASSERT_EQ(0, UIOputProperty(made, kPRidLabelText, const_cast<char*>(text))) << text;
    char back[256] = {};
    ASSERT_EQ(0, UIOgetProperty(made, kPRidLabelText, back));
    EXPECT_STREQ(text, back);
    LongPoint needed{};
    txtComputeExtent(static_cast<TEXTOBJ*>(label), &needed);
    EXPECT_EQ(needed.x, label->width) << text;
    EXPECT_NE(lastWidth, label->width) << text;
    lastWidth = label->width;
    EXPECT_EQ((made->width - label->width) / 2, label->left) << text << ": centred";
    EXPECT_EQ((made->height - label->height) / 2, label->top) << text << ": centred";
    const RECT after = pixels();
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetUpdateRgn(d->window, update, FALSE));
    for (const RECT& r : {before, after}) {
      // Both ends of the box, inside it by a pixel.
      EXPECT_TRUE(PtInRegion(update, r.left + 1, (r.top + r.bottom) / 2)) << text << " from " << r.left;
      EXPECT_TRUE(PtInRegion(update, r.right - 2, (r.top + r.bottom) / 2)) << text << " to " << r.right;
    }
    DeleteObject(update);
  }
}

}  // namespace buttonlabel_test
