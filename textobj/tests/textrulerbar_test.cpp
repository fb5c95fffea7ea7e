// A Text object in a design window and the window's own ruler and format bar: a selected text
// shows its paragraph's marks and a dragged indent marker changes its indent; an edited text
// takes a tab dropped on the strip; the format bar centres the selected text.
#include <functional>

#include "coresvc/startup.h"
#include "deskproto/commands.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/designbars.h"
#include "layoutrt/designwin.h"
#include "layoutrt/display.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/selection.h"
#include "textfixture.h"
#include "uidriver/uidriver.h"

namespace textrulerbar_test {
using textfixture::TextTest;

HWND gDesktop = nullptr, gClient = nullptr;
LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETMDICLIENT) return reinterpret_cast<LRESULT>(gClient);
  if (message >= WM_USER && gDesktop) return SendMessageA(gDesktop, message, wParam, lParam);
  return DefFrameProcA(window, gClient, message, wParam, lParam);
}

class DesignRuler : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = frameProc;
      wc.lpszClassName = "VrTextRulerFrame";
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    gDesktop = desk->window();
    frame = CreateWindowExA(0, "VrTextRulerFrame", "Vandrel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700, nullptr,
                            nullptr, nullptr, nullptr);
    CLIENTCREATESTRUCT ccs{};
    gClient = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 880, 660, frame,
                              nullptr, nullptr, &ccs);
    d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    ASSERT_NE(nullptr, d);
    design = DSGNopenDesign(frame, d, nullptr);
    ASSERT_NE(nullptr, design);
    f = FMrecord(d);
    ruler = f->rulers[0];
    ASSERT_NE(nullptr, ruler);
    t = text(FormPageNth(d, 1), "one two", {720, 720, 720 + 4320, 720 + 720});
    // Its box keeps its size: the words wrap within its width, which is not fitted to them.
    t->optionWord &= ~(kToFitWidth | kToFitHeight);
    std::uint8_t fixed = 0;
    std::uint16_t wrap = 16;
    ASSERT_EQ(0, UIop<UIOpropertyOp>(t, kSlotPutProperty)(t, 90, &fixed));
    ASSERT_EQ(0, UIop<UIOpropertyOp>(t, kSlotPutProperty)(t, 131, &wrap));
  }
  void TearDown() override {
    if (d && f && f->activeObject) FMactivate(d, nullptr, LongPoint{});
    if (design) SendMessageA(gClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(design), 0);
    DestroyWindow(frame);
    gClient = gDesktop = nullptr;
    TextTest::TearDown();
  }
  RulerRecord paragraph() const {
    RulerRecord r;
    ruGetRuler(esRulerAt(&t->store, esCaretPos(&t->store)), &r);
    return r;
  }
  // A click on the text selects it: its marks go on the ruler.
  void select() {
    LongRect g;
    GlobalObjectBounds(t, &g);
    LongPoint in{g.left + 200 - d->scrollX, g.top + 200 - d->scrollY}, out{};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &out, &in, 1);
    SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(out.x, out.y));
    SendMessageA(d->window, WM_LBUTTONUP, 0, MAKELPARAM(out.x, out.y));
    ASSERT_EQ(static_cast<UIObject*>(t), f->currentSelection);
  }
  // A click on a button of the format bar (its release waiting in the queue for the tracking):
  // the button, or null when the bar has none of that id.
  const PaletteButton* pressBarButton(int id) const {
    const PaletteButton* b = PaletteFindButton(*reinterpret_cast<PaletteButton**>(GetWindowLongPtrA(f->formatBar, 0)), id);
    if (!b) return nullptr;
    const LPARAM at = MAKELPARAM(b->x + 3, b->y + 3);
    PostMessageA(f->formatBar, WM_LBUTTONUP, 0, at);
    SendMessageA(f->formatBar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    return b;
  }
  // The window pixel of a point of the text (twips from its top left).
  LPARAM pixelIn(std::int32_t x, std::int32_t y) const {
    LongRect g;
    GlobalObjectBounds(t, &g);
    LongPoint in{g.left + x - d->scrollX, g.top + y - d->scrollY}, out{};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &out, &in, 1);
    return MAKELPARAM(out.x, out.y);
  }
  // A double click as the window gets it: press, release, double click, release.
  void doubleClick(LPARAM at) {
    SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(d->window, WM_LBUTTONUP, 0, at);
    SendMessageA(d->window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageA(d->window, WM_LBUTTONUP, 0, at);
  }
  // The point of the text before a character, half a line down.
  LPARAM before(std::int32_t position) const {
    std::int32_t x = 0, y = 0, h = 0;
    esCaretGeometry(&t->store, position, &x, &y, &h);
    return pixelIn(x + 8, y + h / 2);
  }
  // The pixels over the characters from one place to another of the first line that are dark
  // (or, for a highlighted range, light).
  int shade(std::int32_t from, std::int32_t to, bool dark) const {
    std::int32_t x0 = 0, x1 = 0, y = 0, h = 0;
    esCaretGeometry(&t->store, from, &x0, &y, &h);
    esCaretGeometry(&t->store, to, &x1, &y, &h);
    const LPARAM a = pixelIn(x0, y), b = pixelIn(x1, y + h);
    int n = 0;
    for (int py = short(HIWORD(a)) + 1; py < short(HIWORD(b)) - 1; ++py)
      for (int px = short(LOWORD(a)) + 1; px < short(LOWORD(b)) - 1; ++px) {
        const COLORREF c = vrplat::uidriver::PixelAt(d->window, px, py);
        const int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
        if (dark ? sum < 200 : sum > 560) ++n;
      }
    return n;
  }
  void type(const char* characters) {
    for (const char* c = characters; *c; ++c) SendMessageA(d->window, WM_CHAR, WPARAM(std::uint8_t(*c)), 1);
  }
  // The text edited in place: a double click on it puts the caret where it was clicked.
  void edit() {
    doubleClick(pixelIn(200, 200));
    ASSERT_EQ(static_cast<UIObject*>(t), f->activeObject);
  }
  // The window pixel of a document position on the horizontal ruler.
  int pixelOf(std::int32_t twips) const { return RulerFixMul(d->scaleX, twips); }
  void drag(int fromX, int toX, int y) {
    SendMessageA(ruler, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromX, y));
    SendMessageA(ruler, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toX, y));
    SendMessageA(ruler, WM_LBUTTONUP, 0, MAKELPARAM(toX, y));
  }
  HWND frame = nullptr, design = nullptr, ruler = nullptr;
  UIManager* d = nullptr;
  FormMgr* f = nullptr;
  TEXTOBJ* t = nullptr;
};

TEST_F(DesignRuler, ADraggedIndentMarkerChangesTheParagraphsIndent) {
  select();
  LongRect g;
  GlobalObjectBounds(t, &g);
  const RulerRecord before = paragraph();
  const int strip = ScreenLogPixelsY * 30 / 254;
  const int left = pixelOf(g.left + before.para.leftIndent);
  // Near the strip's top the left indent is taken; the first line follows it.
  drag(left, left + 30, 2);
  const RulerRecord after = paragraph();
  EXPECT_NE(before.para.leftIndent, after.para.leftIndent);
  EXPECT_EQ(RulerFixDiv(d->scaleX, left + 30) - g.left, after.para.leftIndent);
  EXPECT_EQ(after.para.leftIndent - before.para.leftIndent, after.para.firstLine - before.para.firstLine);
  EXPECT_NE(0u, f->state & kFMStModified) << "the design has changed";

  // Deselected, the text's marks go: a press on the strip finds none to drag.
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(d->window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_EQ(nullptr, f->currentSelection);
  drag(left + 30, left + 60, 2);
  EXPECT_EQ(after.para.leftIndent, paragraph().para.leftIndent);

  // Edited, a click on an empty place of the strip makes a tab of the ruler's new-marker kind.
  edit();
  EXPECT_EQ(4320, t->width);
  SendMessageA(ruler, kRulerSetNewKind, TAB_RIGHT, 0);
  const int tab = pixelOf(g.left + 2160);
  drag(tab, tab, strip / 2);
  const RulerRecord tabbed = paragraph();
  ASSERT_NE(nullptr, tabbed.tabs);
  ASSERT_EQ(1, tabbed.tabs->count);
  EXPECT_EQ(TAB_RIGHT, tabbed.tabs->stops[0].kind & 0x1F);
  EXPECT_EQ(RulerFixDiv(d->scaleX, tab) - g.left, +tabbed.tabs->stops[0].position);
}

TEST_F(DesignRuler, TheFormatBarCentresTheSelectedText) {
  // The bar shown; a click selects the text; the bar's second alignment button centres it.
  f->displayFlags |= kFMDispRulers;
  f->rulerFlags |= 0x40;
  SendMessageA(design, 7011, 0, 0);
  ASSERT_TRUE(IsWindowVisible(f->formatBar));
  select();
  ASSERT_EQ(0, paragraph().para.alignment);
  f->state &= ~kFMStModified;
  const PaletteButton* centre = pressBarButton(101);
  ASSERT_NE(nullptr, centre);
  EXPECT_EQ(1, paragraph().para.alignment) << "centred";
  EXPECT_NE(0u, centre->state & kPaletteChecked) << "the parent took it";
  EXPECT_NE(0u, f->state & kFMStModified) << "the design has changed";
  // A tab-kind button sets the kind of marker a click in the horizontal ruler makes.
  ASSERT_NE(nullptr, pressBarButton(203));
  EXPECT_EQ(7, SendMessageA(ruler, kRulerNewKind, 0, 0));
}

// Edited in place: a double click puts the caret where it was clicked, typed characters go in
// there, a double click on a word selects it, a font style and the format bar then change that
// word and its paragraph only, and a click outside ends the editing.
TEST_F(DesignRuler, ADoubleClickEditsTheTextInPlaceUntilAClickOutside) {
  txtRelayoutAll(t);
  f->displayFlags |= kFMDispRulers;
  f->rulerFlags |= 0x40;
  SendMessageA(design, 7011, 0, 0);
  f->state &= ~kFMStModified;
  doubleClick(before(7));
  ASSERT_EQ(static_cast<UIObject*>(t), f->activeObject);
  EXPECT_NE(0u, t->editWord & kTeEditing);
  EXPECT_NE(0u, t->selectState & 0x4) << "edited in place";
  EXPECT_NE(0u, t->selectState & 0x1) << "and selected";
  EXPECT_EQ(7, esCaretPos(&t->store)) << "the caret where the text was clicked";
  EXPECT_FALSE(esHasSelection(&t->store));

  type(" three");
  EXPECT_EQ("one two three", textfixture::all(&t->store));
  EXPECT_NE(0u, f->state & kFMStModified) << "typing changes the design";
  EXPECT_EQ(static_cast<UIObject*>(t), f->activeObject) << "still edited";

  // The arrow keys move the caret, with Shift held they select.
  auto arrow = [&](UINT key, bool shift) {
    BYTE keys[256] = {};
    if (shift) keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    SendMessageA(d->window, WM_KEYDOWN, key, 1);
    BYTE none[256] = {};
    SetKeyboardState(none);
  };
  arrow(VK_LEFT, false);
  EXPECT_EQ(12, esCaretPos(&t->store));
  EXPECT_FALSE(esHasSelection(&t->store)) << "a plain Left selects nothing";
  arrow(VK_LEFT, true);
  arrow(VK_LEFT, true);
  EXPECT_EQ(2, esSelectionLength(&t->store)) << "Shift+Left selects";
  arrow(VK_RIGHT, false);

  // A drag over characters of the edited text selects them.
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, before(0));
  SendMessageA(d->window, WM_MOUSEMOVE, MK_LBUTTON, before(2));
  SendMessageA(d->window, WM_MOUSEMOVE, MK_LBUTTON, before(3));
  SendMessageA(d->window, WM_LBUTTONUP, 0, before(3));
  EXPECT_EQ(0, std::min(esCaretPos(&t->store), esAnchorPos(&t->store)));
  EXPECT_EQ(3, esSelectionLength(&t->store)) << "\"one\" dragged over";
  EXPECT_EQ(static_cast<UIObject*>(t), f->activeObject);

  // The press of a double click on a word places the caret, the double click selects the word.
  txtRelayoutAll(t);
  doubleClick(before(10));
  EXPECT_EQ(8, std::min(esCaretPos(&t->store), esAnchorPos(&t->store)));
  EXPECT_EQ(5, esSelectionLength(&t->store)) << "\"three\" selected";

  // Bold applies to the selected word alone; the format bar centres its paragraph.
  const FontId plain = esFontAt(&t->store, 0);
  std::uint32_t style = 0x100 | 0x2;
  ASSERT_EQ(0, UIop<UIOpropertyOp>(t, kSlotPutProperty)(t, 0x30080, &style));
  ASSERT_NE(nullptr, pressBarButton(101));
  EXPECT_EQ(1, paragraph().para.alignment) << "centred";
  EXPECT_EQ(plain, esFontAt(&t->store, 2)) << "\"one\" as it was";
  EXPECT_NE(0, fonGetAttributes(esFontAt(&t->store, 9)) & 0x2) << "\"three\" bold";
  EXPECT_EQ(5, esSelectionLength(&t->store)) << "the word stays selected";
  // Painted while edited (over the box's own background): both runs of the line show, the
  // plain one black on white, the bold one inverted by the selection.
  InvalidateRect(d->window, nullptr, TRUE);
  UpdateWindow(d->window);
  EXPECT_TRUE(vrplat::uidriver::SavePng(d->window, outputPath("textobj_edited_bold.png")));
  EXPECT_GT(shade(0, 3, true), 10) << "\"one\" drawn";
  EXPECT_GT(shade(8, 13, false), 10) << "\"three\" drawn, highlighted";

  // The ruler shows the edited paragraph: its left indent dragged right moves the line at once.
  ValidateRect(d->window, nullptr);
  LongRect g;
  GlobalObjectBounds(t, &g);
  const int left = pixelOf(g.left + paragraph().para.leftIndent);
  std::int32_t x0 = 0, y0 = 0, h0 = 0;
  ASSERT_EQ(0, esCaretGeometry(&t->store, 0, &x0, &y0, &h0));
  drag(left, left + 20, 2);
  EXPECT_EQ(RulerFixDiv(d->scaleX, left + 20) - g.left, paragraph().para.leftIndent);
  std::int32_t x1 = 0, y1 = 0, h1 = 0;
  ASSERT_EQ(0, esCaretGeometry(&t->store, 0, &x1, &y1, &h1)) << "laid out again";
  EXPECT_NEAR(x0 + paragraph().para.leftIndent / 2, x1, 20) << "the centred line moved by half the indent";
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(d->window, &update, FALSE)) << "and is drawn again";
  EXPECT_EQ(static_cast<UIObject*>(t), f->activeObject);

  // A click on the page outside the text ends the editing; the text is no longer selected.
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(d->window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(nullptr, f->activeObject);
  EXPECT_EQ(0u, t->editWord & kTeEditing);
  EXPECT_EQ(0u, t->selectState & 0x5);
  // Keys go to the design again, not into the text.
  type("x");
  EXPECT_EQ("one two three", textfixture::all(&t->store));
}

// The property menu of another object, another object selected through its Select property
// and another page shown end the editing of the text.
TEST_F(DesignRuler, AnotherObjectsMenuOrSelectionOrPageEndsTheEditing) {
  UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  ASSERT_NE(nullptr, box);
  UICinsertChild(FormPageNth(d, 1), box, 1, nullptr, 0);
  LongRect r{720, 2880, 2160, 3600};
  UIop<UICsetChildBoundsOp>(FormPageNth(d, 1), kSlotSetChildBounds)(FormPageNth(d, 1), box, &r);
  static_cast<FormObj*>(box)->formFlags |= kFOSelectable;
  struct Case {
    const char* name;
    std::function<void()> end;
    bool boxSelected;
  };
  const Case cases[] = {
      {"a property menu", [&] { FMpropertyMenu(d, box, 0, 0, nullptr, 0); }, true},
      {"Select",
       [&] {
         std::int32_t on = 1;
         UIop<UIOpropertyOp>(box, kSlotPutProperty)(box, 217, &on);
       },
       true},
      {"another page",
       [&] {
         FormPageAdd(d);
         ShowPage(d, 2);
       },
       false},
  };
  for (const Case& c : cases) {
    FOBSelect(box, 0);
    ShowPage(d, 1);
    edit();
    ASSERT_NE(0u, t->editWord & kTeEditing) << c.name;
    c.end();
    EXPECT_EQ(nullptr, f->activeObject) << c.name;
    EXPECT_EQ(0u, t->editWord & kTeEditing) << c.name << ": no longer edited";
    EXPECT_EQ(0u, t->selectState & 0x5) << c.name;
    EXPECT_EQ(c.boxSelected, (static_cast<FormObj*>(box)->selectState & 0x1) != 0) << c.name;
  }
}

// The format bar follows the caret of an edited text from paragraph to paragraph, by the mouse
// and by the keys.
TEST_F(DesignRuler, TheFormatBarShowsTheParagraphThatTheCaretOfAnEditedTextMovesInto) {
  RichTextStore* s = &t->store;
  esMoveCaretTo(s, 0, esTextSize(s));
  ASSERT_EQ(0, esInsertText(s, "\rthree", 6, 0));
  esMoveCaretTo(s, 0, 8);
  ASSERT_EQ(0, txtSetAlignment(t, 1));
  esMoveCaretTo(s, 0, 0);
  txtRelayoutAll(t);
  f->displayFlags |= kFMDispRulers;
  f->rulerFlags |= 0x40;
  SendMessageA(design, 7011, 0, 0);
  PaletteButton* buttons = *reinterpret_cast<PaletteButton**>(GetWindowLongPtrA(f->formatBar, 0));
  auto shown = [&](int id) { return (PaletteFindButton(buttons, id)->state & kPaletteChecked) != 0; };
  doubleClick(before(2));
  ASSERT_EQ(static_cast<UIObject*>(t), f->activeObject);
  EXPECT_TRUE(shown(100)) << "the first paragraph is left-aligned";
  // A click in the second line: the centred paragraph.
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, before(10));
  SendMessageA(d->window, WM_LBUTTONUP, 0, before(10));
  EXPECT_GE(esCaretPos(s), 8);
  EXPECT_TRUE(shown(101));
  EXPECT_FALSE(shown(100));
  // Up goes back into the first paragraph.
  SendMessageA(d->window, WM_KEYDOWN, VK_UP, 1);
  EXPECT_LT(esCaretPos(s), 8);
  EXPECT_TRUE(shown(100));
}

// The text on the clipboard as plain text.
std::string clipboardText() {
  std::string out;
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(data))) out = p;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return out;
}
int objectsOn(UIObject* page) {
  int n = 0;
  for (UIObject* o = static_cast<UIContainer*>(page)->first; o; o = o->next) ++n;
  return n;
}

// While the text is edited in place the editing keys and the Edit menu's commands work on its
// characters: cut takes the selected word (the object and the rest of its text stay), paste puts
// it back at the caret, Select All and Delete select and delete characters, and each change
// marks the design changed.
TEST_F(DesignRuler, TheEditCommandsOfAnEditedTextWorkOnItsSelectedCharacters) {
  UIObject* page = FormPageNth(d, 1);
  txtRelayoutAll(t);
  SetFocus(d->window);
  doubleClick(before(5));
  ASSERT_EQ(static_cast<UIObject*>(t), f->activeObject);
  doubleClick(before(5));
  ASSERT_EQ(3, esSelectionLength(&t->store)) << "\"two\" selected";
  f->state &= ~kFMStModified;

  vrplat::uidriver::PressKey('X', vrplat::uidriver::kControl);
  ASSERT_EQ(1, objectsOn(page)) << "the Text stays on the form";
  EXPECT_EQ("one ", textfixture::all(&t->store));
  EXPECT_EQ("two", clipboardText());
  EXPECT_EQ(static_cast<UIObject*>(t), f->activeObject) << "and is still edited";
  EXPECT_NE(0u, f->state & kFMStModified);

  f->state &= ~kFMStModified;
  vrplat::uidriver::PressKey('V', vrplat::uidriver::kControl);
  EXPECT_EQ("one two", textfixture::all(&t->store)) << "pasted at the caret";
  EXPECT_EQ(7, esCaretPos(&t->store)) << "the caret after what was pasted";
  EXPECT_NE(0u, f->state & kFMStModified);

  // The Edit menu's commands reach the edited text first.
  SendMessageA(d->window, WM_COMMAND, DESKCMD_EDIT_SELECT_ALL, 0);
  EXPECT_EQ(7, esSelectionLength(&t->store)) << "all of the text, not every object";
  SendMessageA(d->window, WM_COMMAND, DESKCMD_EDIT_COPY, 0);
  EXPECT_EQ("one two", clipboardText());
  f->state &= ~kFMStModified;
  SendMessageA(d->window, WM_COMMAND, DESKCMD_EDIT_DELETE, 0);
  EXPECT_EQ("", textfixture::all(&t->store)) << "the characters deleted";
  EXPECT_EQ(1, objectsOn(page)) << "not the object";
  EXPECT_NE(0u, f->state & kFMStModified);
  SendMessageA(d->window, WM_COMMAND, DESKCMD_EDIT_PASTE, 0);
  EXPECT_EQ("one two", textfixture::all(&t->store));
  EXPECT_EQ(static_cast<UIObject*>(t), f->activeObject);
}

// Without editing, Ctrl+X cuts the selected Text object itself off the form.
TEST_F(DesignRuler, CtrlXCutsTheSelectedTextObjectWhenItIsNotEdited) {
  UIObject* page = FormPageNth(d, 1);
  select();
  ASSERT_EQ(nullptr, f->activeObject);
  SetFocus(d->window);
  vrplat::uidriver::PressKey('X', vrplat::uidriver::kControl);
  EXPECT_EQ(0, objectsOn(page)) << "the object is cut";
  EXPECT_TRUE(IsClipboardFormatAvailable(FMclipboardFormat(1))) << "as a form object";
  t = nullptr;
}

}  // namespace textrulerbar_test
