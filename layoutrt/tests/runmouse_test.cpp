// Mouse events of a running form, sent as window messages to the form's window: a release
// during a long press, entering and leaving objects, a click on a web address, and the presses
// of radio buttons and check boxes, and a press, a drag and a release on a scroll bar.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "datafixture.h"
#include "layoutrt/field.h"
#include "layoutrt/listbutton.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"
#include "uidriver/uidriver.h"
#include "win32/commctrl.h"
#include "runfixture.h"

namespace runmouse_test {
using runfixture::seen;

std::vector<std::string>& opened() {
  static std::vector<std::string> v;
  return v;
}
int recordOpen(const char* address) {
  opened().push_back(address);
  seen().push_back({"open", 0, 0, 0});
  return 1;
}
std::string gFieldText;
int fieldText(UIObject*, char* buffer, int size) {
  std::snprintf(buffer, std::size_t(size), "%s", gFieldText.c_str());
  return gFieldText.empty() ? 1 : 0;
}
const FMfieldPartHooks kHooks = {nullptr, nullptr, nullptr, fieldText};

class Mouse : public runfixture::RunForm {
 protected:
  void SetUp() override {
    RunForm::SetUp();
    // The page of a form as read: a letter page.
    page->width = 12240;
    page->height = 15840;
    for (std::uint32_t e : {8u, 9u, 10u, 11u, 12u, 30u}) handlers[e] = DsvtNativeHandlerOf(runfixture::record);
    fieldClass = FindUIClassInfo("Field");
    savedField = fieldClass->baseMethods;
    for (int i = 0; i < kDsvtBuiltIns; ++i) fieldHandlers[i] = savedField ? savedField[i] : DsvtHandler{};
    for (std::uint32_t e : {8u, 9u, 11u, 12u}) fieldHandlers[e] = DsvtNativeHandlerOf(runfixture::record);
    fieldClass->baseMethods = fieldHandlers;
    savedHooks = FMfieldPartHooksOf();
    FMsetFieldPartHooks(&kHooks);
    FDMsetAddressOpener(recordOpen);
    opened().clear();
    gFieldText.clear();
  }
  void TearDown() override {
    FDMsetAddressOpener(nullptr);
    FMsetFieldPartHooks(savedHooks);
    fieldClass->baseMethods = savedField;
    RunForm::TearDown();
  }
  UIObject* place(UIObject* in, const char* cls, const char* name, int x, int y, int w, int h) {
    UIObject* o = add(in, cls, name);
    o->left = x;
    o->top = y;
    o->width = w;
    o->height = h;
    o->objectFlags |= kUIOVisible;
    o->modeBits |= kFDMAcceptsFocus;
    return o;
  }
  // The window point of a place inside an object (twips from its corner).
  LPARAM at(UIObject* o, int dx = 100, int dy = 100) {
    LongRect r{};
    GlobalObjectBounds(o, &r);
    LongPoint p{r.left + dx, r.top + dy};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &p, &p, 1);
    return MAKELPARAM(p.x, p.y);
  }
  void send(UINT message, WPARAM keys, LPARAM where) { SendMessageA(d->window, message, keys, where); }
  void click(UIObject* o) {
    send(WM_MOUSEMOVE, 0, at(o));
    send(WM_LBUTTONDOWN, MK_LBUTTON, at(o));
    send(WM_LBUTTONUP, 0, at(o));
  }
  static std::vector<std::string> order() {
    std::vector<std::string> out;
    for (const runfixture::Seen& s : seen()) out.push_back(s.object + ":" + std::to_string(s.method));
    return out;
  }
  const FMfieldPartHooks* savedHooks = nullptr;
  UIClassInfo* fieldClass = nullptr;
  DsvtHandler* savedField = nullptr;
  DsvtHandler fieldHandlers[kDsvtBuiltIns] = {};
};

TEST_F(Mouse, ALeftReleaseDuringALongMouseDownArrivesOnceAfterIt) {
  run();
  int upsDuringDown = -1;
  runfixture::reaction() = [&](UIObject* o, kelBasicEvent* e) {
    if (e->methodId != 11) return;
    // The button comes up while the method still runs (a message loop inside it).
    send(WM_LBUTTONUP, 0, at(a));
    upsDuringDown = int(events(12).size());
  };
  send(WM_MOUSEMOVE, 0, at(a));
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(a));
  runfixture::reaction() = nullptr;
  EXPECT_EQ(0, upsDuringDown) << "not delivered inside the press";
  EXPECT_EQ(std::vector<std::string>{"A"}, events(12)) << "delivered once";
  const std::vector<std::string> all = order();
  const auto down = std::find(all.begin(), all.end(), "A:11"), up = std::find(all.begin(), all.end(), "A:12");
  ASSERT_NE(all.end(), down);
  ASSERT_NE(all.end(), up);
  EXPECT_LT(down, up);
  EXPECT_EQ(nullptr, f->run.mouseDownObject) << "the release ends the press";
  // A release on the object pressed, under the pointer, is its click.
  EXPECT_EQ(std::vector<std::string>{"A"}, events(30));
}

TEST_F(Mouse, MovingToAnotherFieldExitsOnlyTheOldOneAndEntersOnlyTheNew) {
  UIObject* one = place(page, "Field", "One", 0, 3000, 2000, 400);
  UIObject* two = place(page, "Field", "Two", 3000, 3000, 2000, 400);
  // The fields' own release (which makes the click) and their recorded click.
  fieldHandlers[12] = savedField ? savedField[12] : DsvtHandler{};
  fieldHandlers[30] = DsvtNativeHandlerOf(runfixture::record);
  run();
  send(WM_MOUSEMOVE, 0, at(one));
  EXPECT_EQ(std::vector<std::string>{"One"}, events(8));
  seen().clear();
  send(WM_MOUSEMOVE, 0, at(two));
  EXPECT_EQ(std::vector<std::string>{"One"}, events(9)) << "only the old field is left";
  EXPECT_EQ(std::vector<std::string>{"Two"}, events(8)) << "only the new field is entered";
  EXPECT_TRUE(KELmouseWithin(two));
  EXPECT_TRUE(KELmouseWithin(page)) << "its container is under the mouse too";
  EXPECT_FALSE(KELmouseWithin(one));
  seen().clear();
  // A press makes the field and its containers the clicked chain, the right press only itself.
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(two));
  EXPECT_TRUE(KELmouseClicked(two));
  EXPECT_TRUE(KELmouseClicked(page));
  EXPECT_FALSE(KELmouseClicked(one));
  send(WM_LBUTTONUP, 0, at(two));
  EXPECT_EQ(std::vector<std::string>{"Two"}, events(30)) << "the release is the field's click, once";
  EXPECT_EQ(nullptr, f->run.mouseDownObject);
  // A release over the other field is nobody's click.
  seen().clear();
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(two));
  send(WM_MOUSEMOVE, MK_LBUTTON, at(one));
  send(WM_LBUTTONUP, 0, at(one));
  EXPECT_TRUE(events(30).empty());
  send(WM_RBUTTONDOWN, MK_RBUTTON, at(two));
  EXPECT_TRUE(KELmouseRightClicked(two));
  EXPECT_FALSE(KELmouseRightClicked(page));
  send(WM_RBUTTONUP, 0, at(two));
  EXPECT_FALSE(KELmouseRightClicked(two));
}

TEST_F(Mouse, TheIdleTickMakesTheMouseLeaveWhenTheCursorHasGoneElsewhere) {
  UIObject* one = place(page, "Field", "One", 0, 3000, 2000, 400);
  run();
  MoveWindow(d->window, 0, 0, 600, 400, FALSE);
  ASSERT_FALSE(f->windowState & 0x200) << "a form inside the desktop";
  auto cursorAt = [&](LPARAM where) {
    POINT p{std::int16_t(LOWORD(where)), std::int16_t(HIWORD(where))};
    ClientToScreen(d->window, &p);
    SetCursorPos(p.x, p.y);
  };
  RECT client{};
  GetClientRect(d->window, &client);
  // Off the field inside the window, and off the window.
  for (LPARAM away : {at(one, 4000, -2000), MAKELPARAM(client.right + 50, client.bottom + 50)}) {
    SCOPED_TRACE(away);
    SetFocus(d->window);
    send(WM_MOUSEMOVE, 0, at(one));
    ASSERT_TRUE(KELmouseWithin(one));
    seen().clear();
    cursorAt(at(one));
    FDMidleTick(d);
    EXPECT_TRUE(events(9).empty()) << "still over the field";
    cursorAt(away);
    // While the form has not the focus nobody is told.
    SetFocus(nullptr);
    FDMidleTick(d);
    EXPECT_TRUE(KELmouseWithin(one));
    SetFocus(d->window);
    FDMidleTick(d);
    EXPECT_EQ(std::vector<std::string>{"One"}, events(9)) << "the field is left";
    EXPECT_FALSE(KELmouseWithin(one));
    EXPECT_EQ(nullptr, f->run.mouseWithinObject);
    seen().clear();
    FDMidleTick(d);
    EXPECT_TRUE(events(9).empty()) << "left once";
  }
}

// The tool of the shared tooltip window: its text and rectangle; the number of tools.
struct Tip {
  int count = 0;
  std::string text;
  RECT rect{};
};
Tip sharedTip() {
  Tip t;
  HWND w = FindWindowA("tooltips_class32", "Vdl ToolTip Control");
  if (!w) return t;
  t.count = int(SendMessageA(w, TTM_GETTOOLCOUNT, 0, 0));
  char text[256] = {};
  TOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V1_SIZE;
  ti.lpszText = text;
  if (SendMessageA(w, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&ti))) {
    t.rect = ti.rect;
    TOOLINFOA q = ti;
    q.lpszText = text;
    SendMessageA(w, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&q));
    t.text = text;
  }
  return t;
}

TEST_F(Mouse, EnteringAnObjectWithATooltipShowsItsTextOverItsRectangle) {
  UIObject* one = place(page, "Field", "One", 0, 3000, 2000, 400);
  UIObject* two = place(page, "Field", "Two", 3000, 3000, 2000, 400);
  UIObject* plain = place(page, "Field", "Plain", 6000, 3000, 2000, 400);
  for (UIObject* o : {one, two}) o->tooltip = 1;
  one->tooltipText = strdup("First tip");
  two->tooltipText = strdup("Second tip");
  run();
  send(WM_MOUSEMOVE, 0, at(one));
  Tip t = sharedTip();
  EXPECT_EQ(1, t.count);
  EXPECT_EQ("First tip", t.text);
  LongRect r{};
  GlobalObjectBounds(one, &r);
  LongPoint corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, corners, corners, 2);
  EXPECT_EQ(corners[0].x, t.rect.left);
  EXPECT_EQ(corners[0].y, t.rect.top);
  EXPECT_EQ(corners[1].x, t.rect.right);
  EXPECT_EQ(corners[1].y, t.rect.bottom);
  // An object without a tooltip leaves the window as it is; the next with one replaces the tool.
  send(WM_MOUSEMOVE, 0, at(plain));
  EXPECT_EQ("First tip", sharedTip().text);
  send(WM_MOUSEMOVE, 0, at(two));
  t = sharedTip();
  EXPECT_EQ(1, t.count) << "one tool, of the object entered last";
  EXPECT_EQ("Second tip", t.text);
  // A new text, or the tooltip switched, takes the shown tooltip away; entering shows the new.
  char text[] = "New tip";
  ASSERT_EQ(0, UIOputProperty(two, 290, text));
  EXPECT_EQ(nullptr, FindWindowA("tooltips_class32", "Vdl ToolTip Control"));
  send(WM_MOUSEMOVE, 0, at(plain));
  send(WM_MOUSEMOVE, 0, at(two));
  EXPECT_EQ("New tip", sharedTip().text);
  std::int32_t off = 0;
  ASSERT_EQ(0, UIOputProperty(two, 289, &off));
  EXPECT_EQ(nullptr, FindWindowA("tooltips_class32", "Vdl ToolTip Control"));
  send(WM_MOUSEMOVE, 0, at(plain));
  send(WM_MOUSEMOVE, 0, at(two));
  EXPECT_EQ(nullptr, FindWindowA("tooltips_class32", "Vdl ToolTip Control")) << "no tooltip any more";
  send(WM_MOUSEMOVE, 0, at(one));
  KELdestroyToolTips();
  EXPECT_EQ(nullptr, FindWindowA("tooltips_class32", "Vdl ToolTip Control"));
}

TEST_F(Mouse, AnObjectsOwnTooltipTakesANewTextAndItsDestroyEndsTheTooltip) {
  UIObject* one = place(page, "Field", "One", 0, 3000, 2000, 400);
  run();
  EXPECT_EQ(0, KELcreateObjectToolTip(d->window, d->window, one)) << "no tooltip to show";
  one->tooltip = 1;
  one->tooltipText = strdup("Before");
  ASSERT_EQ(1, KELcreateObjectToolTip(d->window, d->window, one));
  HWND own = FindWindowA("tooltips_class32", "Ole ToolTip Control");
  ASSERT_NE(nullptr, own);
  EXPECT_EQ(1, int(SendMessageA(own, TTM_GETTOOLCOUNT, 0, 0))) << "an object without a control: one rectangle";
  std::free(one->tooltipText);
  one->tooltipText = strdup("After");
  EXPECT_EQ(1, KELupdateToolTip(one, d->window, d->window, 0));
  char text[64] = {};
  TOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V1_SIZE;
  ti.hwnd = d->window;
  ti.uId = 1;
  ti.lpszText = text;
  SendMessageA(own, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ("After", text);
  KELdestroyObjectToolTip(one);
  EXPECT_EQ(0u, one->tooltip) << "the show flag is cleared";
  EXPECT_EQ(nullptr, FindWindowA("tooltips_class32", "Ole ToolTip Control"));
}

TEST_F(Mouse, AWebAddressOpensInViewModeBeforeMouseUpAndNotInEditMode) {
  UIObject* web = place(page, "Field", "Web", 0, 3000, 3000, 400);
  run();
  gFieldText = "https://example.com/page";
  click(web);
  ASSERT_EQ(std::vector<std::string>{"https://example.com/page"}, opened());
  const std::vector<std::string> all = order();
  const auto open = std::find(all.begin(), all.end(), "open:0"), up = std::find(all.begin(), all.end(), "Web:12");
  ASSERT_NE(all.end(), up);
  EXPECT_LT(open, up) << "the address opens before the field's mouseUp";
  opened().clear();
  f->runState |= kFMRunEditing;
  click(web);
  EXPECT_TRUE(opened().empty()) << "not in edit mode";
  f->runState &= ~kFMRunEditing;
  gFieldText = "file:///etc/passwd";
  click(web);
  EXPECT_TRUE(opened().empty()) << "no other kind of address";
}

TEST(Addresses, OnlyWebAndMailAddressesOpenAsOneArgument) {
  FDMsetAddressOpener(recordOpen);
  struct Case {
    const char* text;
    bool opens;
  } cases[] = {
      {"http://example.com/a?b=1;c", true},  {"HTTPS://example.com", true},
      {"mailto:someone@example.com", true},  {"someone@example.com", true},
      {"ftp://example.com/file", false},     {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},        {"-http://example.com", false},
      {"http://example.com/\nrm -rf", false}, {"", false},
  };
  for (const Case& c : cases) {
    opened().clear();
    EXPECT_EQ(c.opens ? 1 : 0, FDMopenAddress(c.text)) << c.text;
    if (c.opens) EXPECT_EQ(std::vector<std::string>{c.text}, opened()) << "handed on whole";
  }
  FDMsetAddressOpener(nullptr);
}

TEST_F(Mouse, ARadioButtonThatIsOnStaysOnAndAReleaseOutsideDoesNotToggle) {
  UIObject* field = place(page, "Field", "Choice", 0, 3000, 3000, 1200);
  auto* r1 = static_cast<FormButton*>(place(field, "Button", "R1", 0, 100, 1440, 360));
  auto* r2 = static_cast<FormButton*>(place(field, "Button", "R2", 0, 600, 1440, 360));
  for (FormButton* b : {r1, r2}) {
    b->buttonType = kBtnRadio;
    b->owner = field;
    b->windowState |= kBtnRadioOfField;
  }
  auto* check = static_cast<FormButton*>(place(page, "Button", "Check", 4000, 3000, 1440, 360));
  check->buttonType = kBtnCheckBox;
  // The Field's own newValue for its parts, and the event recorded.
  static FMfieldPartHooks hooks;
  hooks = kHooks;
  ASSERT_NE(nullptr, savedHooks);
  hooks.newValue = savedHooks->newValue;
  FMsetFieldPartHooks(&hooks);
  fieldHandlers[26] = DsvtNativeHandlerOf(runfixture::record);
  run();
  click(r1);
  EXPECT_TRUE(r1->buttonState & kBtnOn);
  ASSERT_EQ(std::vector<std::string>{"Choice"}, events(26)) << "the field's newValue, once";
  for (const runfixture::Seen& s : seen())
    if (s.method == 26) EXPECT_EQ(1, s.reason) << "an edit";
  click(r1);
  EXPECT_TRUE(r1->buttonState & kBtnOn) << "a radio button that is on stays on";
  click(r2);
  EXPECT_TRUE(r2->buttonState & kBtnOn);
  EXPECT_FALSE(r1->buttonState & kBtnOn) << "the other button of the field goes off";

  // Pressed on the check box, released outside it: no toggle.
  send(WM_MOUSEMOVE, 0, at(check));
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(check));
  EXPECT_TRUE(check->buttonState & kBtnPressed);
  send(WM_MOUSEMOVE, MK_LBUTTON, at(b));
  EXPECT_FALSE(check->buttonState & kBtnPressed) << "the pointer left it";
  send(WM_LBUTTONUP, 0, at(b));
  EXPECT_FALSE(check->buttonState & kBtnOn);
  // Moved back inside before the release: pressed again, and the release toggles it.
  send(WM_MOUSEMOVE, 0, at(check));
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(check));
  send(WM_MOUSEMOVE, MK_LBUTTON, at(b));
  send(WM_MOUSEMOVE, MK_LBUTTON, at(check, 200, 150));
  EXPECT_TRUE(check->buttonState & kBtnPressed);
  send(WM_LBUTTONUP, 0, at(check, 200, 150));
  EXPECT_TRUE(check->buttonState & kBtnOn);
  EXPECT_FALSE(check->buttonState & (kBtnPressed | kBtnTracking));
  // The space bar pushes it too.
  kelKeyEvent space{};
  kelKeyEventConstruct(&space);
  space.target = UIOhandle(check);
  space.charCode = ' ';
  FMcallMethod(check, kEvKeyChar, &space);
  EXPECT_FALSE(check->buttonState & kBtnOn);
}

// A list field of twelve items whose list box is five rows high, its third item selected.
UIObject* twelveItems(UIObject* field) {
  FormField* f = FFfield(field);
  f->formFlags &= ~kFOSizeToFit;  // the list keeps the size it is given
  EXPECT_EQ(0, FFsetDisplayType(f, kFDList));
  UIObject* list = FFlistOf(field);
  EXPECT_NE(nullptr, list);
  if (!list) return nullptr;
  PRlistValue v{};
    v.count = 12;
    v.items = static_cast<ValueProp*>(std::calloc(v.count + 1, sizeof(ValueProp)));
    for (std::uint32_t i = 0; i < v.count; ++i) {
      NewValueProp(&v.items[i]);
      v.items[i].type = kVTText;
      VPset(&v.items[i], strdup(("Item " + std::to_string(i + 1)).c_str()));
      v.items[i].flags = kVPOwns;
    }
  NewValueProp(&v.currentCopy);
  EXPECT_EQ(0, UIOputProperty(list, 4, &v));
  PRfreeListProp(&v);
  FormListMeasure(list, nullptr);
  LongRect r{100, 100, 2600, 100};
  while (true) {
    UIop<UICsetChildBoundsOp>(field, kSlotSetChildBounds)(field, list, &r);
    if (FormListVisibleRows(list) >= 5) break;
    r.bottom += 15;
  }
  FormListSetSelection(list, 3, 0);
  return list;
}
// The window point of a place on a list's vertical scroll bar: pixels along the bar from its
// top, or from its end when negative; or on its thumb, moved by pixels.
LPARAM onBar(UIObject* list, int along) {
  UIScrollBarRecord g{};
  UICscrollBarGeometry(list, kSBVertical, &g);
  return MAKELPARAM((g.left + g.right) / 2, along >= 0 ? g.top + along : g.bottom + along);
}
LPARAM onThumb(UIObject* list, int by = 0) {
  UIScrollBarRecord g{};
  UICscrollBarGeometry(list, kSBVertical, &g);
  return MAKELPARAM((g.left + g.right) / 2, g.top + g.arrow - 1 + g.thumbPosition + g.thumbLength / 2 + by);
}
// The left button held down for the document's tracking (which asks the button's state) and
// pressed through the window; released likewise.
void press(HWND window, LPARAM where) {
  SetCursorPos(700, 700);  // away from the windows of the test
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
}
void release(HWND window, LPARAM where) {
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  SendMessageA(window, WM_LBUTTONUP, 0, where);
}
void drain() {
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

class ListBars : public Mouse {
 protected:
  void SetUp() override {
    Mouse::SetUp();
    field = place(page, "Field", "Choice", 0, 3000, 3000, 3000);
    list = twelveItems(field);
    l = static_cast<FormList*>(list);
  }
  void TearDown() override {
    drain();
    Mouse::TearDown();
  }
  LPARAM onBar(int along) { return runmouse_test::onBar(list, along); }
  LPARAM onThumb(int by = 0) { return runmouse_test::onThumb(list, by); }
  void press(LPARAM where) { runmouse_test::press(d->window, where); }
  void release(LPARAM where) { runmouse_test::release(d->window, where); }
  bool tracking() const { return f->mouseObject || (f->deferredFlags & kFMDefScrollUpdate); }
  UIObject* field = nullptr;
  UIObject* list = nullptr;
  FormList* l = nullptr;
};

TEST_F(ListBars, AnArrowStepsARowAPageStepsFiveAndTheThumbPutsARowAtTheTop) {
  run();
  ASSERT_TRUE(l->scrollFlags & 0x20) << "the list shows its vertical bar";
  const std::int32_t row = l->itemHeight, last = l->totalHeight - 5 * row;
  // The lower arrow: one row. The press and release are the bar's, not the list's: its
  // selection stays, no object is pressed and the field sees neither.
  send(WM_MOUSEMOVE, 0, onBar(-2));
  press(onBar(-2));
  EXPECT_EQ(row, l->scrollY);
  EXPECT_EQ(list, f->mouseObject);
  EXPECT_EQ(nullptr, f->run.mouseDownObject);
  release(onBar(-2));
  EXPECT_FALSE(tracking()) << "the release ends the tracking";
  EXPECT_EQ(row, l->scrollY);
  EXPECT_EQ(3u, l->items.current);
  EXPECT_TRUE(events(11).empty());
  EXPECT_TRUE(events(12).empty());
  EXPECT_TRUE(events(30).empty()) << "no click";
  // Below the thumb: a page of five rows; the upper arrow a row back.
  UIScrollBarRecord g{};
  UICscrollBarGeometry(list, kSBVertical, &g);
  const int belowThumb = g.arrow - 1 + g.thumbPosition + g.thumbLength + 2;
  press(onBar(belowThumb));
  release(onBar(belowThumb));
  EXPECT_EQ(std::min(6 * row, last), l->scrollY);
  press(onBar(2));
  release(onBar(2));
  EXPECT_EQ(std::min(6 * row, last) - row, l->scrollY);

  // The thumb dragged to the end and back: the list follows the moves, a row at the top each
  // time, also where the pointer drifts off the narrow bar.
  l->scrollY = 0;
  press(onThumb());
  send(WM_MOUSEMOVE, MK_LBUTTON, onThumb(g.bottom - g.top));
  EXPECT_EQ(last, l->scrollY) << "at the end";
  const LPARAM halfway = onThumb(-(g.bottom - g.top) / 4);
  send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(LOWORD(halfway) - 60, HIWORD(halfway)));
  EXPECT_GT(l->scrollY, 0);
  EXPECT_LT(l->scrollY, last);
  EXPECT_EQ(0, l->scrollY % row) << "a whole row at the top";
  EXPECT_TRUE(events(10).empty()) << "the moves are the drag's";
  send(WM_MOUSEMOVE, MK_LBUTTON, onThumb(-(g.bottom - g.top)));
  EXPECT_EQ(0, l->scrollY) << "back at the top";
  release(onThumb());
  EXPECT_FALSE(tracking());
  // After the drag the mouse reaches the list as before: a press on a row selects it.
  FormListSetSelection(list, 1, 0);
  send(WM_MOUSEMOVE, 0, at(list, 300, row + row / 2));
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(list, 300, row + row / 2));
  send(WM_LBUTTONUP, 0, at(list, 300, row + row / 2));
  EXPECT_EQ(2u, l->items.current);
}

TEST_F(ListBars, DraggedPastItsEdgeTheListGoesOnScrollingWhileTheButtonIsHeld) {
  run();
  const std::int32_t row = l->itemHeight, last = l->totalHeight - 5 * row;
  const LPARAM second = at(list, 300, row + row / 2);
  send(WM_MOUSEMOVE, 0, second);
  press(second);
  EXPECT_EQ(2u, l->items.current) << "the press chooses the row under it";
  // Below the list, the button held: the moves come again by themselves.
  LongRect r{};
  GlobalObjectBounds(list, &r);
  const LPARAM below = at(list, 300, r.bottom - r.top + row / 2);
  send(WM_MOUSEMOVE, MK_LBUTTON, below);
  MSG m;
  for (int i = 0; i < 40 && PeekMessageA(&m, d->window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE); ++i)
    DispatchMessageA(&m);
  EXPECT_EQ(last, l->scrollY) << "scrolled on to the end";
  EXPECT_EQ(12u, l->items.current) << "the last row reached";
  // Released: no more moves.
  release(below);
  EXPECT_FALSE(PeekMessageA(&m, d->window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE) &&
               PeekMessageA(&m, d->window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE))
      << "at most the one waiting";
  EXPECT_FALSE(f->run.mouseFlags & kFDMDragRepeat);
}

TEST_F(ListBars, AMoveWithoutTheButtonEndsADragWhoseReleaseWasLost) {
  run();
  press(onThumb());
  ASSERT_TRUE(tracking());
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  send(WM_MOUSEMOVE, 0, at(field, 100, 100));
  EXPECT_FALSE(tracking());
  seen().clear();
  send(WM_MOUSEMOVE, 0, at(field, 200, 100));
  EXPECT_EQ(std::vector<std::string>{"Choice"}, events(8)) << "moves reach the objects again";
}

TEST_F(Mouse, APressOnTheBarOfAFieldThatCannotTakeTheFocusIsAnOrdinaryPress) {
  UIObject* memo = place(page, "Field", "Memo", 0, 3000, 3000, 1500);
  auto* c = static_cast<UIContainer*>(memo);
  c->scrollFlags |= 0x2 | 0x8 | 0x20;  // scrolls down, has and shows a vertical bar
  c->extentH = 3 * memo->height;
  memo->modeBits &= ~kFDMAcceptsFocus;
  run();
  UIScrollBarRecord g{};
  UICscrollBarGeometry(memo, kSBVertical, &g);
  const LPARAM arrow = MAKELPARAM((g.left + g.right) / 2, g.bottom - 2);
  send(WM_MOUSEMOVE, 0, arrow);
  send(WM_LBUTTONDOWN, MK_LBUTTON, arrow);
  EXPECT_EQ(0, c->scrollY) << "nothing scrolled";
  EXPECT_EQ(nullptr, f->mouseObject);
  EXPECT_EQ(std::vector<std::string>{"Memo"}, events(11)) << "the field has the press";
  send(WM_LBUTTONUP, 0, arrow);
  EXPECT_EQ(std::vector<std::string>{"Memo"}, events(12));
}

TEST_F(Mouse, AClickOnARowOfAnOpenDropDownChoosesItAndItsBarScrollsIt) {
  UIObject* field = place(page, "Field", "Pick", 0, 3000, 3000, 400);
  FormField* f2 = FFfield(field);
  f2->formFlags &= ~kFOSizeToFit;
  ASSERT_EQ(0, FFsetDisplayType(f2, kFDCombo));
  UIObject* list = FFlistOf(field);
  ASSERT_NE(nullptr, list);
  PRlistValue v{};
  v.count = 12;
  v.items = static_cast<ValueProp*>(std::calloc(v.count + 1, sizeof(ValueProp)));
  for (std::uint32_t i = 0; i < v.count; ++i) {
    NewValueProp(&v.items[i]);
    v.items[i].type = kVTText;
    VPset(&v.items[i], strdup(("Item " + std::to_string(i + 1)).c_str()));
    v.items[i].flags = kVPOwns;
  }
  NewValueProp(&v.currentCopy);
  ASSERT_EQ(0, UIOputProperty(list, 4, &v));
  PRfreeListProp(&v);
  run();
  LongRect closedClip{}, listBounds{};
  const int closedShown = GlobalContainerClipRect(list, &closedClip);
  FormListOpenDropDown(list);
  auto* l = static_cast<FormList*>(list);
  ASSERT_EQ(list, FMopenDropDown(d));
  ASSERT_TRUE(l->scrollFlags & 0x20) << "twelve items in five rows: the bar is shown";
  // The open list hangs below the field and may draw there, which the field's box alone (here
  // below the window's visible part) would not let it.
  LongRect openClip{}, meet{};
  ASSERT_TRUE(GlobalContainerClipRect(list, &openClip));
  GlobalObjectBounds(list, &listBounds);
  ASSERT_TRUE(IntersectLongRect(&meet, &openClip, &listBounds));
  EXPECT_TRUE(EqualLongRect(&meet, &listBounds)) << "the whole list is inside the clip";
  EXPECT_FALSE(closedShown && IntersectLongRect(&meet, &closedClip, &listBounds) && EqualLongRect(&meet, &listBounds))
      << "closed, the list's room is not the field's";
  // Its bar scrolls it a row, and it stays open.
  UIScrollBarRecord g{};
  UICscrollBarGeometry(list, kSBVertical, &g);
  const LPARAM arrow = MAKELPARAM((g.left + g.right) / 2, g.bottom - 2);
  const std::int32_t was = l->scrollY;
  press(d->window, arrow);
  release(d->window, arrow);
  EXPECT_EQ(was + l->itemHeight, l->scrollY);
  EXPECT_EQ(list, FMopenDropDown(d)) << "still open";
  // A click on its second row below the field chooses that item.
  const std::uint32_t row = std::uint32_t(l->scrollY / l->itemHeight) + 2;
  LongRect r{};
  GlobalObjectBounds(list, &r);
  LongPoint p{r.left + 300, r.top + l->itemHeight + l->itemHeight / 2};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &p, &p, 1);
  send(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  send(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(row, l->items.current);
  EXPECT_EQ(nullptr, FMopenDropDown(d)) << "the choice closes it";
  drain();
}

// The list on a running form over a table, in a window of its own (a form paints once its
// tables are open).
class ListBarPictures : public data_test::DataTest {
 protected:
  void TearDown() override {
    drain();
    if (frame) DestroyWindow(frame);
    DataTest::TearDown();
  }
  // The list's pixels with its bar, once what waits is painted.
  std::vector<COLORREF> picture() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    UpdateWindow(window);
    LongRect r{};
    GlobalObjectBounds(list, &r);
    LongPoint corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, corners, corners, 2);
    std::vector<COLORREF> out;
    for (int y = corners[0].y; y < corners[1].y; ++y)
      for (int x = corners[0].x; x < corners[1].x; ++x) out.push_back(vrplat::uidriver::PixelAt(window, x, y));
    return out;
  }
  UIManager* d = nullptr;
  UIObject* list = nullptr;
  HWND frame = nullptr, window = nullptr;
};

TEST_F(ListBarPictures, WhatAStepOfTheBarRepaintsIsWhatAWholePaintShows) {
  Orders("ORDERS", 3);
  d = Form("ORDERS");
  UIObject* page = FormPageAdd(d);
  UIObject* field = add(page, "Field", "Choice");
  LongRect r{300, 300, 3300, 3300};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, field, &r);
  frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
  window = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr);
  ASSERT_TRUE(window);
  Run(d);
  // The items given while the form runs, as a script gives them.
  list = twelveItems(field);
  ASSERT_TRUE(list);
  auto* l = static_cast<FormList*>(list);
  InvalidateRect(window, nullptr, TRUE);
  const std::vector<COLORREF> before = picture();
  // The list is drawn where it stands: its selected row's highlight is inside its rectangle.
  const std::int32_t rowPixels = std::int32_t(std::count(before.begin(), before.end(), GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_GT(rowPixels, 100 * 8) << "the selected row in the list's rectangle";
  press(window, onBar(list, -2));
  release(window, onBar(list, -2));
  ASSERT_EQ(l->itemHeight, l->scrollY);
  const std::vector<COLORREF> stepped = picture();
  EXPECT_NE(before, stepped) << "the rows and the thumb moved";
  InvalidateRect(window, nullptr, TRUE);
  EXPECT_EQ(picture(), stepped) << "the moved pixels and the repainted rest are the whole picture";
  ASSERT_EQ(0, FMdesignMode(d));
}

}  // namespace runmouse_test

namespace runmouse_test {
// An open drop-down reaches below its field: what shows there is the list, its chosen row
// highlighted, and closing it gives the place back to the form.
TEST_F(ListBarPictures, AnOpenDropDownIsDrawnBelowItsFieldAndClosedItLeavesNothingThere) {
  Orders("ORDERS", 3);
  d = Form("ORDERS");
  UIObject* page = FormPageAdd(d);
  UIObject* field = add(page, "Field", "Pick");
  LongRect r{300, 300, 3300, 660};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, field, &r);
  FormField* f = FFfield(field);
  f->formFlags &= ~kFOSizeToFit;
  field->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, FFsetDisplayType(f, kFDCombo));
  list = FFlistOf(field);
  ASSERT_NE(nullptr, list);
  PRlistValue v{};
  v.count = 12;
  v.items = static_cast<ValueProp*>(std::calloc(v.count + 1, sizeof(ValueProp)));
  for (std::uint32_t i = 0; i < v.count; ++i) {
    NewValueProp(&v.items[i]);
    v.items[i].type = kVTText;
    VPset(&v.items[i], strdup(("Item " + std::to_string(i + 1)).c_str()));
    v.items[i].flags = kVPOwns;
  }
  NewValueProp(&v.currentCopy);
  ASSERT_EQ(0, UIOputProperty(list, 4, &v));
  PRfreeListProp(&v);
  frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
  window = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr);
  ASSERT_TRUE(window);
  Run(d);
  FormListMeasure(list, nullptr);  // the rows measured on the window's context
  // The pixels of the form below the field, as far down as the open list reaches.
  auto below = [&](LongRect open) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    UpdateWindow(window);
    LongPoint c[2] = {{open.left, r.bottom + 30}, {open.right, open.bottom}};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, c, c, 2);
    int highlighted = 0;
    for (int y = c[0].y; y < c[1].y; ++y)
      for (int x = c[0].x; x < c[1].x; ++x) highlighted += vrplat::uidriver::PixelAt(window, x, y) == GetSysColor(COLOR_HIGHLIGHT);
    return highlighted;
  };
  ASSERT_EQ(0, KELmoveTo(d, field, 1));
  FormListOpenDropDown(list);
  ASSERT_EQ(list, FMopenDropDown(d));
  LongRect open{};
  GlobalObjectBounds(list, &open);
  ASSERT_GE(open.bottom, r.bottom + 5 * static_cast<FormList*>(list)->itemHeight) << "five rows below the field";
  InvalidateRect(window, nullptr, TRUE);
  EXPECT_GT(below(open), 100 * 8) << "the chosen row below the field";
  FormListEndDropDown(list);
  EXPECT_EQ(0, below(open)) << "nothing is left of it";
  ASSERT_EQ(0, FMdesignMode(d));
}
}  // namespace runmouse_test
