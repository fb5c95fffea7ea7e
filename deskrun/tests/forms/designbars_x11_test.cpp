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
#include <vector>

#include "coresvc/fonts.h"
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
  // The desktop started with a text form of one Text opened in design, and its floating design
  // toolbars found.
  struct Opened {
    ::Window frame = 0, tools = 0, formatting = 0;
    int width = 0, height = 0;
    FloatingBar toolBar, textBar;
    std::string errors;  // the desktop's error output
  };
  const std::string wanted = "Vandrel Varevur - Form Design : BARS.FSL";
  // The form saved (its text taking no objects) and the desktop started with it: its path.
  std::string startWithToolbars(Opened* o) {
    textTakesObjects = false;
    const std::string file = saveForm();
    if (!HasFailure()) openWithToolbars(o);
    return file;
  }
  void openWithToolbars(Opened* o) {
    xdesk_fixture::Started started;
    startOnDisplay(481, 530, "", started);
    if (HasFatalFailure()) return;
    o->frame = started.xid;
    o->width = started.width, o->height = started.height;
    o->errors = started.errors;
    openDesigning(o->frame, "bars.fsl", wanted, started.errors);
    if (HasFatalFailure()) return;
    // The design toolbars show while the form is designed.
    o->tools = waitFor("Design Object", 30), o->formatting = waitFor("Text Formatting", 30);
    ASSERT_NE(0u, o->tools) << shown() << readText(started.errors);
    ASSERT_NE(0u, o->formatting) << shown();
    o->toolBar = bar(o->tools, 14);
    o->textBar = bar(o->formatting, 0);
    o->textBar.border = o->toolBar.border;
    o->textBar.caption = o->toolBar.caption;
  }
  // The saved file opened in this process: each object of its first page given to `look`.
  template <typename F>
  void eachSavedObject(const std::string& file, F&& look) {
    UIManager* d = CreateDesignManager(desk->window(), file.c_str(), 0, 1, 1, nullptr, nullptr);
    EXPECT_TRUE(d) << lastMessage();
    if (!d) return;
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
    for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o; o = o->next)
      if (o->cls) look(o);
    UIOdestroy(d);
  }
  SavedBars saved(const std::string& file) {
    SavedBars out;
    eachSavedObject(file, [&](UIObject* o) {
      if (o->cls->key == kFMTypeBox && out.box.x < 0) out.box = LongPoint{o->left, o->top};
    });
    return out;
  }
};

TEST_F(DesignToolbarsOnTheDesktop, TheDesignObjectBarPlacesABoxAndTheTextFormattingBarMakesTheTextBoldAndCentred) {
  Opened o;
  const std::string file = startWithToolbars(&o);
  if (HasFatalFailure() || HasFailure()) return;
  const ::Window frame = o.frame, tools = o.tools, formatting = o.formatting;
  const int width = o.width, height = o.height;
  const FloatingBar toolBar = o.toolBar, textBar = o.textBar;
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
  openDesigning(frame, "bars.fsl", wanted, o.errors);
  if (HasFatalFailure()) return;
  const Picture reopened = keptShot(frame, width, height, "toolbars_reopened");
  EXPECT_GT(marked(reopened, RECT{boxX + 10, boxY - 1, boxX + 80, boxY + 2}), 40) << "the box kept";
  expectCentred(reopened, "still centred");
  EXPECT_GT(ink(reopened, words), ink(selected, words) + 10) << "still bold";
  endDesktop();
}

// The Text tool on the Design Object bar: a click on the page places a text that is edited at
// once, so the keys typed write it; a text dragged out and left without a character is gone when
// the next click ends its editing. Saved, the form holds the written text and no empty one.
TEST_F(DesignToolbarsOnTheDesktop, TheTextToolPlacesATextThatTakesTheKeysTypedAndDropsAnEmptyOne) {
  Opened o;
  const std::string file = startWithToolbars(&o);
  if (HasFatalFailure() || HasFailure()) return;
  const ::Window frame = o.frame, tools = o.tools;
  const int width = o.width, height = o.height;
  const FloatingBar toolBar = o.toolBar;
  const Picture opened = keptShot(frame, width, height, "texttool_opened");
  const POINT textTool = toolBar.button(4);
  auto chooseTool = [&] {
    click(tools, textTool.x, textTool.y);
    // The first click on the frame's caption brings it back to the front.
    click(frame, width / 2, 8);
  };
  // A click places the text; the letters typed appear in it.
  chooseTool();
  const int x = kPageX + 60, y = kPageY + 150;
  click(frame, x, y);
  for (KeySym k : {KeySym(XK_h), KeySym(XK_e), KeySym(XK_l), KeySym(XK_l), KeySym(XK_o)}) key(frame, k);
  const Picture typed = keptShot(frame, width, height, "texttool_typed");
  EXPECT_GT(ink(typed, RECT{x, y, x + 60, y + 18}), ink(opened, RECT{x, y, x + 60, y + 18}) + 20) << "the letters typed";
  EXPECT_EQ(wanted + " *", titleSaying(frame, wanted + " *")) << "typing changed the design";
  // A text dragged out below it and left empty; the next click on the page ends its editing.
  chooseTool();
  drag(frame, x, y + 60, x + 150, y + 90);
  click(frame, x + 300, y + 200);
  settledShot(frame, width, height);
  closeSaving(frame);
  if (HasFatalFailure()) return;
  std::vector<std::string> texts;
  eachSavedObject(file, [&](UIObject* object) {
    if (object->cls != txtClass()) return;
    RichTextStore* s = &static_cast<TEXTOBJ*>(object)->store;
    std::string characters(std::size_t(esTextSize(s)), '\0');
    if (!characters.empty()) esGetText(s, 0, characters.data(), esTextSize(s));
    texts.push_back(characters);
  });
  EXPECT_EQ((std::vector<std::string>{"one two", "hello"}), texts) << "the form's text, the one written, no empty one";
  endDesktop();
}

// The columns of a rectangle that hold ink, as the first and last (-1, -1 for none).
struct InkSpan {
  int first = -1, last = -1;
};

// What the saved file holds of its first Text: its characters, whether the characters at two
// places are bold, and the paragraph's alignment and left indent.
struct SavedText {
  std::string characters;
  bool boldAtStart = false, boldAtEnd = false;
  int alignment = -1;
  std::int32_t leftIndent = -1;
};

class TextEditedOnTheDesktop : public DesignToolbarsOnTheDesktop {
 protected:
  // A double click after a click at the same place has settled: the click's own work (a text
  // selected, its caret placed and its format shown) is done before the double click's first
  // press, which then follows the second one soon enough.
  void settledDoubleClick(::Window frame, int x, int y, int width, int height) {
    click(frame, x, y);
    settledShot(frame, width, height);
    doubleClick(frame, x, y);
  }
  static InkSpan inkSpan(const Picture& p, const RECT& r) {
    InkSpan s;
    for (int x = r.left; x < r.right && x < p.width; ++x)
      if (ink(p, RECT{x, r.top, x + 1, r.bottom}) > 0) {
        if (s.first < 0) s.first = x;
        s.last = x;
      }
    return s;
  }
  SavedText savedText(const std::string& file) {
    SavedText out;
    bool found = false;
    eachSavedObject(file, [&](UIObject* o) {
      if (o->cls != txtClass() || found) return;
      found = true;
      RichTextStore* s = &static_cast<TEXTOBJ*>(o)->store;
      out.characters.assign(std::size_t(esTextSize(s)), '\0');
      if (!out.characters.empty()) esGetText(s, 0, out.characters.data(), esTextSize(s));
      out.boldAtStart = (fonGetAttributes(esFontAt(s, 1)) & 0x2) != 0;
      out.boldAtEnd = (fonGetAttributes(esFontAt(s, esTextSize(s) - 2)) & 0x2) != 0;
      RulerRecord r;
      ruGetRuler(esRulerAt(s, 0), &r);
      out.alignment = r.para.alignment;
      out.leftIndent = r.para.leftIndent;
    });
    return out;
  }
};

// A Text edited in place: a double click after its words puts the caret there, a typed word
// goes in, a double click on it selects it, the formatting toolbar makes that word bold and the
// paragraph centred, and the ruler's left indent, dragged, moves the paragraph; saved and opened
// again, the word alone is bold and the paragraph centred and indented.
TEST_F(TextEditedOnTheDesktop, ATypedWordIsMadeBoldAndCentredAndIndentedAndKeptWhenSavedAndReopened) {
  Opened o;
  const std::string file = startWithToolbars(&o);
  if (HasFatalFailure() || HasFailure()) return;
  const ::Window frame = o.frame, formatting = o.formatting;
  const int width = o.width, height = o.height;
  const FloatingBar textBar = o.textBar;
  const int textX = kPageX + kTextLeft / 15, textY = kPageY + kTextTop / 15;
  // The words' band: the first line of the text.
  const RECT line{textX + 1, textY + 1, textX + kTextWidth / 15 - 1, textY + 18};
  const Picture opened = keptShot(frame, width, height, "edited_opened");
  const InkSpan words = inkSpan(opened, line);
  ASSERT_GT(words.last, words.first) << "the text's words";

  // A double click right of the words: editing, the caret at their end; a word typed.
  settledDoubleClick(frame, words.last + 60, textY + 8, width, height);
  for (KeySym k : {KeySym(XK_space), KeySym(XK_t), KeySym(XK_h), KeySym(XK_r), KeySym(XK_e), KeySym(XK_e)}) key(frame, k);
  const Picture typed = keptShot(frame, width, height, "edited_typed");
  const InkSpan word = inkSpan(typed, RECT{words.last + 3, line.top, line.right, line.bottom});
  ASSERT_GT(word.last - word.first, 15) << "the typed word after the others";
  EXPECT_EQ(wanted + " *", titleSaying(frame, wanted + " *")) << "typing changed the design";

  // A double click on the typed word selects it; Bold on the toolbar makes it, and it alone, bold.
  const int wordMiddle = (word.first + word.last) / 2;
  settledDoubleClick(frame, wordMiddle, textY + 8, width, height);
  const Picture chosen = keptShot(frame, width, height, "edited_word_selected");
  EXPECT_GT(differing(typed, chosen, RECT{word.first, line.top, word.last, line.bottom}), 60) << "the word highlighted";
  const POINT bold = textBar.buttonFromRight(8, 1);
  click(formatting, bold.x, bold.y);
  const Picture bolded = keptShot(frame, width, height, "edited_bold");
  EXPECT_EQ(0, differing(chosen, bolded, RECT{line.left, line.top, words.last + 1, line.bottom})) << "the others as they were";
  EXPECT_GT(differing(chosen, bolded, RECT{word.first, line.top, line.right, line.bottom}), 20) << "the word bold";
  // The toolbar shows the format of what is selected: Bold raised over "one", down over "three".
  const RECT boldButton{bold.x - 9, bold.y - 9, bold.x + 10, bold.y + 10};
  const Picture boldBar = settledShot(formatting, textBar.width, textBar.height);
  settledDoubleClick(frame, words.first + 5, textY + 8, width, height);
  const Picture plainBar = keptShot(formatting, textBar.width, textBar.height, "edited_plain_bar");
  EXPECT_GT(differing(boldBar, plainBar, boldButton), 10) << "Bold raised";
  settledDoubleClick(frame, wordMiddle, textY + 8, width, height);
  EXPECT_EQ(0, differing(boldBar, settledShot(formatting, textBar.width, textBar.height), boldButton)) << "Bold down";

  // Center Text on the toolbar: the paragraph moves to the middle of the text.
  const POINT centre = textBar.buttonFromRight(3, 0);
  click(formatting, centre.x, centre.y);
  const Picture centred = keptShot(frame, width, height, "edited_centred");
  const InkSpan middle = inkSpan(centred, line);
  EXPECT_GT(middle.first, words.first + 40) << "centred";
  EXPECT_LT(std::abs((middle.first - line.left) - (line.right - middle.last)), 12) << "as far from both sides";

  // The left indent dragged 30 pixels right on the ruler: the centred paragraph moves 15 right.
  const int rulerY = kClientY + kBar;
  drag(frame, textX, rulerY + 2, textX + 30, rulerY + 2);
  const Picture indented = keptShot(frame, width, height, "edited_indented");
  const InkSpan moved = inkSpan(indented, line);
  EXPECT_NEAR(middle.first + 15, moved.first, 3) << "indented";

  // A click on the page below the text ends the editing; the design is closed saving.
  click(frame, textX + 20, textY + 150);
  closeSaving(frame);
  if (HasFatalFailure()) return;
  EXPECT_EQ("Vandrel Varevur", titleSaying(frame, "Vandrel Varevur")) << "the design window closed";
  const SavedText kept = savedText(file);
  EXPECT_EQ("one two three", kept.characters);
  EXPECT_FALSE(kept.boldAtStart);
  EXPECT_TRUE(kept.boldAtEnd);
  EXPECT_EQ(1, kept.alignment);
  EXPECT_NEAR(450, kept.leftIndent, 30);

  // Opened in design again: the bold word in the centred, indented paragraph.
  openInDesign(frame, "bars.fsl");
  if (HasFatalFailure()) return;
  ASSERT_EQ(wanted, titleSaying(frame, wanted)) << shown();
  const Picture reopened = keptShot(frame, width, height, "edited_reopened");
  const InkSpan again = inkSpan(reopened, line);
  EXPECT_NEAR(moved.first, again.first, 1);
  EXPECT_NEAR(moved.last, again.last, 2);
  endDesktop();
}

// Ctrl+X on a word of the edited text: the word goes to the clipboard and off the text, the Text
// and its other word stay; Ctrl+V puts the word back at the caret. Once the editing has ended,
// Ctrl+X on the selected Text cuts the object itself, and the design is saved without it.
TEST_F(TextEditedOnTheDesktop, CtrlXCutsTheSelectedWordOfAnEditedTextAndCtrlVPutsItBack) {
  Opened o;
  const std::string file = startWithToolbars(&o);
  if (HasFatalFailure() || HasFailure()) return;
  const ::Window frame = o.frame;
  const int width = o.width, height = o.height;
  const int textX = kPageX + kTextLeft / 15, textY = kPageY + kTextTop / 15;
  const RECT line{textX + 1, textY + 1, textX + kTextWidth / 15 - 1, textY + 18};
  const InkSpan words = inkSpan(settledShot(frame, width, height), line);
  ASSERT_GT(words.last, words.first) << "the text's words";
  auto withControl = [&](KeySym k) {
    press(frame, XK_Control_L, true, 0);
    key(frame, k, ControlMask);
    press(frame, XK_Control_L, false, ControlMask);
  };

  // The first double click edits the text, the second selects the word "two".
  settledDoubleClick(frame, words.last - 6, textY + 8, width, height);
  settledDoubleClick(frame, words.last - 6, textY + 8, width, height);
  withControl(XK_x);
  const Picture cut = keptShot(frame, width, height, "edited_word_cut");
  const InkSpan left = inkSpan(cut, line);
  EXPECT_EQ(words.first, left.first) << "\"one\" stays on the form";
  EXPECT_LT(left.last, words.last - 15) << "\"two\" cut";
  EXPECT_EQ(wanted + " *", titleSaying(frame, wanted + " *")) << "the cut changed the design";

  withControl(XK_v);
  const Picture pasted = keptShot(frame, width, height, "edited_word_pasted");
  const InkSpan back = inkSpan(pasted, line);
  EXPECT_EQ(words.first, back.first);
  EXPECT_NEAR(words.last, back.last, 2) << "\"two\" put back";

  // A click below the text ends the editing, a click on it selects the Text: Ctrl+X cuts it.
  click(frame, textX + 20, textY + 150);
  click(frame, words.first + 5, textY + 8);
  settledShot(frame, width, height);
  withControl(XK_x);
  const Picture gone = keptShot(frame, width, height, "edited_object_cut");
  EXPECT_EQ(0, ink(gone, line)) << "the Text cut off the form";
  closeSaving(frame);
  if (HasFatalFailure()) return;
  EXPECT_EQ("Vandrel Varevur", titleSaying(frame, "Vandrel Varevur")) << "the design window closed";
  EXPECT_EQ("", savedText(file).characters) << "saved without the Text";
  endDesktop();
}

// The floating design toolbars show side by side along the top of the screen the first time: the
// Text Formatting, Design Object and Design Align bars, none covering another.
TEST_F(DesignToolbarsOnTheDesktop, TheFloatingDesignToolbarsDoNotCoverEachOther) {
  Opened o;
  startWithToolbars(&o);
  if (HasFatalFailure() || HasFailure()) return;
  const ::Window align = waitFor("Design Align", 30);
  ASSERT_NE(0u, align) << shown();
  const char* names[] = {"Text Formatting", "Design Object", "Design Align"};
  const ::Window bars[] = {o.formatting, o.tools, align};
  RECT on[3] = {};
  for (int i = 0; i < 3; ++i) {
    testsupport::WaitXIdle(display, bars[i]);
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(display, bars[i], &a)) << names[i];
    EXPECT_EQ(IsViewable, a.map_state) << names[i];
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, bars[i], DefaultRootWindow(display), 0, 0, &x, &y, &child);
    on[i] = RECT{x, y, x + a.width, y + a.height};
  }
  keptShot(DefaultRootWindow(display), 1280, 1024, "toolbars_side_by_side");
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      const RECT &a = on[i], &b = on[j];
      EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
          << names[i] << " " << a.left << ".." << a.right << " covers " << names[j] << " " << b.left << ".." << b.right;
    }
}

}  // namespace designbars_x11_test
