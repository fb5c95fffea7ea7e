// The design tools through a design window on a desktop with a desk bar: the object and align
// toolbars shown when the window becomes active in design, a tool button choosing the tool of
// the document, a click placing the tool's object, and the toolbars gone with the last window.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "coresvc/deskbar.h"
#include "crosstab.h"
#include "designframe.h"
#include "docfixture.h"
#include "internal.h"
#include "layoutrt/designtools.h"
#include "layoutrt/designwin.h"
#include "layoutrt/display.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/band.h"
#include "layoutrt/data.h"
#include "layoutrt/objtools.h"
#include "layoutrt/runcodes.h"
#include "layoutrt/runmode.h"
#include "layoutrt/selection.h"
#include "deskproto/commands.h"
#include "deskproto/messages.h"
#include "layoutrt/commands.h"
#include "layoutrt/crosstab.h"
#include "textobj/textobj.h"

namespace designtools_test {

using designframe::pump;

class DesignTools : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    bar = designframe::MakeDeskBar(desk->window(), desk->mdiClient());
    ASSERT_NE(nullptr, bar);
    ASSERT_TRUE(frame.Open(desk->window()));
  }
  void TearDown() override {
    frame.Close();
    DestroyDeskBar(bar);
    pump();
    DocFileBase::TearDown();
  }
  HWND openDesign() { return frame.OpenDesign(desk->window()); }
  void placeTexts();
  bool has(const char* name) {
    LONG id = 0;
    return GetToolbarId(bar, name, &id) != 0;
  }
  DeskBar* bar = nullptr;
  designframe::DesignFrame frame;
};

TEST_F(DesignTools, TheBoxToolOfTheObjectToolbarPlacesABoxWhereTheFormIsClicked) {
  HWND window = openDesign();
  ASSERT_NE(nullptr, window);
  UIManager* d = DSGNgetFormMgr(window);
  ASSERT_NE(nullptr, d);
  ASSERT_TRUE(FMinDesignMode(d));
  pump();
  EXPECT_TRUE(has("Object"));
  EXPECT_TRUE(has("Form"));
  EXPECT_TRUE(has("Align"));

  // The Form toolbar's Box button: the document takes the Box tool.
  EXPECT_TRUE(CallToolBarCmd(bar, kFormToolsBar, 1));
  pump();
  EXPECT_EQ(1, FMcurrentTool(d));

  const size_t before = children(FormPageNth(d, 1)).size();
  const LPARAM at = MAKELPARAM(120, 90);
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(d->window, WM_LBUTTONUP, 0, at);
  pump();
  const std::vector<UIObject*> after = children(FormPageNth(d, 1));
  ASSERT_EQ(before + 1, after.size());
  UIObject* box = after.back();
  EXPECT_EQ(std::uint32_t(kFMTypeBox), box->cls->key);
  LongPoint pixel{120, 90}, twips{};
  UIop<UIMpointsOp>(d, kSlotPix2Pos)(d, &twips, &pixel, 1);
  LongRect bounds{};
  GlobalObjectBounds(box, &bounds);
  EXPECT_NEAR(twips.x + d->scrollX, bounds.left, 30);
  EXPECT_NEAR(twips.y + d->scrollY, bounds.top, 30);
  EXPECT_EQ(0, FMcurrentTool(d));  // one object, then the selection again

  // A second press selects; it places nothing.
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
  SendMessageA(d->window, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
  EXPECT_EQ(before + 1, children(FormPageNth(d, 1)).size());

  // The last design window takes the toolbars along.
  frame.CloseWindow(window);
  pump();
  EXPECT_FALSE(has("Object"));
  EXPECT_FALSE(has("Form"));
  EXPECT_FALSE(has("Align"));
}

// The desktop's main toolbar (toolbar 0) carries the form's design definition while the window
// is active: its tool buttons choose the document's tool, and the placed object gives the
// selection back to its button; the last window gives toolbar 0 the desktop's own buttons.
TEST_F(DesignTools, TheMainToolbarHoldsTheFormsDesignToolsWhileItsWindowIsActive) {
  ASSERT_TRUE(AddToolbar(bar, 0, "Standard", 0, 0, nullptr));
  HWND window = openDesign();
  ASSERT_NE(nullptr, window);
  UIManager* d = DSGNgetFormMgr(window);
  ASSERT_NE(nullptr, d);
  pump();
  ToolbarItemDef* box = nullptr;
  ASSERT_NE(nullptr, VdlGetButtonInfo(bar, 0, 1, &box)) << "the Box tool";
  EXPECT_EQ(window, box->target);
  ToolbarItemDef* run = nullptr;
  VdlGetButtonInfoEx(bar, 0, 7520, 7200, 7279, &run);
  EXPECT_NE(nullptr, run) << "Run Form";
  // Another box on the page, away from where the new one goes: the new one lands on the page.
  UIObject* page = FormPageNth(d, 1);
  ASSERT_NE(nullptr, page);
  UIObject* other = FMcreateObjectOfClass(d, GetUIClassInfo(kFMTypeBox));
  ASSERT_NE(nullptr, other);
  other->left = 4000, other->top = 300, other->width = 3000, other->height = 1000;
  UICinsertChild(page, other, 1, nullptr, 1);
  EXPECT_TRUE(CallToolBarCmd(bar, 0, 1));
  pump();
  EXPECT_EQ(1, FMcurrentTool(d));
  EXPECT_EQ(0x8u, box->state & 0x8) << "the Box tool shows chosen";
  const LPARAM at = MAKELPARAM(120, 90);
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(d->window, WM_LBUTTONUP, 0, at);
  pump();
  EXPECT_EQ(0, FMcurrentTool(d));
  const std::vector<UIObject*> placed = children(page);
  ASSERT_EQ(2u, placed.size()) << "the new box beside the other, not inside it";
  EXPECT_EQ(page, placed.back()->container);
  LongPoint pixel{120, 90}, twips{};
  UIop<UIMpointsOp>(d, kSlotPix2Pos)(d, &twips, &pixel, 1);
  LongRect bounds{};
  GlobalObjectBounds(placed.back(), &bounds);
  EXPECT_NEAR(twips.x + d->scrollX, bounds.left, 30);
  EXPECT_NEAR(twips.y + d->scrollY, bounds.top, 30);
  ToolbarItemDef* selection = nullptr;
  ASSERT_NE(nullptr, VdlGetButtonInfo(bar, 0, 0, &selection));
  EXPECT_EQ(0x8u, selection->state & 0x8) << "the selection chosen again";
  EXPECT_EQ(0u, box->state & 0x8);
  frame.CloseWindow(window);
  pump();
  EXPECT_EQ(nullptr, VdlGetButtonInfo(bar, 0, 1, nullptr)) << "the desktop's own buttons";
  EXPECT_NE(nullptr, VdlGetButtonInfo(bar, 0, 30951, nullptr));
}

// The Run and Design buttons of toolbar 0 (command 7520, told apart by their texts) switch the
// active window's document: running, the form's run definition stands on toolbar 0 aimed at the
// window, with the Design Form button that takes it back; in design again the design definition
// returns; once the last window closes toolbar 0 has the desktop's own buttons again.
TEST_F(DesignTools, TheRunAndDesignButtonsSwitchTheFormAndToolbarZeroFollows) {
  ASSERT_TRUE(AddToolbar(bar, 0, "Standard", 0, 0, nullptr));
  HWND window = openDesign();
  ASSERT_NE(nullptr, window);
  UIManager* d = DSGNgetFormMgr(window);
  ASSERT_NE(nullptr, d);
  pump();
  ASSERT_TRUE(FMinDesignMode(d));
  auto placed = [&](UINT tooltip, UINT status) {
    ToolbarItemDef* found = nullptr;
    VdlGetButtonInfoEx(bar, 0, 7520, tooltip, status, &found);
    return found;
  };
  ToolbarItemDef* run = placed(7200, 7279);
  ASSERT_NE(nullptr, run) << "Run Form";
  EXPECT_EQ(window, run->target);
  EXPECT_EQ(nullptr, placed(7220, 7296)) << "no Design Form while designing";

  EXPECT_TRUE(CallToolBarCmdEx(bar, 0, 7520, 7200, 7279));
  pump();
  EXPECT_FALSE(FMinDesignMode(d)) << "the form runs" << lastMessage();
  EXPECT_EQ(nullptr, VdlGetButtonInfo(bar, 0, 1, nullptr)) << "no design tools while running";
  EXPECT_EQ(nullptr, placed(7200, 7279));
  ToolbarItemDef* design = placed(7220, 7296);
  ASSERT_NE(nullptr, design) << "Design Form of the run definition";
  EXPECT_EQ(window, design->target);

  EXPECT_TRUE(CallToolBarCmdEx(bar, 0, 7520, 7220, 7296));
  pump();
  EXPECT_TRUE(FMinDesignMode(d)) << "designed again";
  EXPECT_NE(nullptr, VdlGetButtonInfo(bar, 0, 1, nullptr)) << "the Box tool is back";
  EXPECT_NE(nullptr, placed(7200, 7279));

  // Closed while running: the desktop's own toolbar returns.
  EXPECT_TRUE(CallToolBarCmdEx(bar, 0, 7520, 7200, 7279));
  pump();
  ASSERT_FALSE(FMinDesignMode(d));
  frame.CloseWindow(window);
  pump();
  EXPECT_EQ(nullptr, placed(7220, 7296));
  EXPECT_NE(nullptr, VdlGetButtonInfo(bar, 0, 30951, nullptr)) << "the desktop's own buttons";
}

// A press with a tool, a drag and the release: the new object takes the dragged rectangle,
// whichever corner the drag started from; the first table frame of a page, a graph and a
// crosstab take it as well (their parts laid out for it), and nothing is placed before the
// release.
TEST_F(DesignTools, ADragWithAToolPlacesTheObjectOverTheDraggedRectangle) {
  HWND window = openDesign();
  ASSERT_NE(nullptr, window);
  UIManager* d = DSGNgetFormMgr(window);
  ASSERT_NE(nullptr, d);
  pump();
  UIObject* page = FormPageNth(d, 1);
  ASSERT_NE(nullptr, page);
  auto twipsAt = [&](int x, int y) {
    LongPoint pixel{x, y}, twips{};
    UIop<UIMpointsOp>(d, kSlotPix2Pos)(d, &twips, &pixel, 1);
    return LongPoint{twips.x + d->scrollX, twips.y + d->scrollY};
  };
  struct Case {
    std::int32_t tool;
    std::uint32_t type;
    POINT from, to;
  };
  const Case cases[] = {
      {1, kFMTypeBox, {40, 30}, {240, 110}},          // down and right
      {1, kFMTypeBox, {300, 200}, {120, 140}},        // up and left
      {8, kFMTypeField, {60, 150}, {260, 175}},
      {9, kFMTypeTableFrame, {20, 220}, {420, 330}},  // the page's first table frame
      {11, kFMTypeGraph, {440, 20}, {640, 200}},
      {12, kFMTypeCrosstab, {440, 230}, {660, 360}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    FMselectTool(d, c.tool);
    ASSERT_EQ(c.tool, FMcurrentTool(d));
    const std::size_t before = children(page).size();
    SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.from.x, c.from.y));
    SendMessageA(d->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2));
    SendMessageA(d->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.to.x, c.to.y));
    EXPECT_EQ(before, children(page).size()) << "placed only when the button is let go";
    SendMessageA(d->window, WM_LBUTTONUP, 0, MAKELPARAM(c.to.x, c.to.y));
    pump();
    const std::vector<UIObject*> after = children(page);
    ASSERT_EQ(before + 1, after.size());
    UIObject* o = after.back();
    EXPECT_EQ(c.type, o->cls->key);
    const LongPoint a = twipsAt(std::min(c.from.x, c.to.x), std::min(c.from.y, c.to.y));
    const LongPoint b = twipsAt(std::max(c.from.x, c.to.x), std::max(c.from.y, c.to.y));
    LongRect bounds{};
    GlobalObjectBounds(o, &bounds);
    EXPECT_NEAR(a.x, bounds.left, 30);
    EXPECT_NEAR(a.y, bounds.top, 30);
    EXPECT_NEAR(b.x, bounds.right, 30);
    EXPECT_NEAR(b.y, bounds.bottom, 30);
    EXPECT_EQ(0, FMcurrentTool(d));
  }
}

TEST_F(DesignTools, AToolButtonGoesToTheDocumentOnlyForToolKeysInDesign) {
  HWND window = openDesign();
  ASSERT_NE(nullptr, window);
  UIManager* d = DSGNgetFormMgr(window);
  ASSERT_NE(nullptr, d);
  struct Case {
    WPARAM key;
    LPARAM flags;
    LRESULT answer;
    std::int32_t tool;
  };
  for (const Case& c : {Case{4, 0, 1, 4}, Case{16, 0x10, 1, 16}, Case{0, 0, 1, 0}, Case{17, 0, 0, 0},
                        Case{17, 0x4, 1, 0}, Case{1001, 0, 1, 0}, Case{2000, 0, 0, 0}}) {
    FMselectTool(d, 0);
    EXPECT_EQ(c.answer, DSGNtoolButton(d, c.key, c.flags)) << c.key;
    EXPECT_EQ(c.tool, FMcurrentTool(d)) << c.key;
  }
  // In run mode no key is the document's.
  FMselectTool(d, 0);
  FMrecord(d)->documentFlags &= ~kFMDocDesign;
  EXPECT_EQ(0, DSGNtoolButton(d, 1, 0));
  EXPECT_EQ(0, FMcurrentTool(d));
  FMrecord(d)->documentFlags |= kFMDocDesign;
}

// The desk bar's toolbar sheet asks the active design window for its page: the object toolbars'
// page of a design, for the Object and Form toolbars and the sheet as a whole; none for another
// toolbar, another kind of request or a running form.
TEST_F(DesignTools, TheToolbarSheetGetsTheObjectToolbarsPageFromADesign) {
  HWND window = openDesign();
  ASSERT_NE(nullptr, window);
  UIManager* d = DSGNgetFormMgr(window);
  ASSERT_NE(nullptr, d);
  struct Request {
    DeskBar* bar;
    LONG kind;
    HPROPSHEETPAGE page;
  };
  struct Case {
    WPARAM context;
    LONG kind;
    bool page;
  } cases[] = {{0, 1, true}, {7100, 1, true}, {7101, 1, true}, {7103, 1, false}, {0, 0, false}};
  for (const Case& c : cases) {
    Request request{bar, c.kind, nullptr};
    SendMessageA(window, WM_TOOLBARCONTEXT, c.context, reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(c.page, request.page != nullptr) << c.context << " kind " << c.kind;
    if (request.page) DestroyPropertySheetPage(request.page);
  }
  SendMessageA(d->window, WM_COMMAND, 7400, 0);
  pump();
  ASSERT_FALSE(FMinDesignMode(d));
  Request running{bar, 1, nullptr};
  SendMessageA(window, WM_TOOLBARCONTEXT, 0, reinterpret_cast<LPARAM>(&running));
  EXPECT_EQ(nullptr, running.page) << "a running form has no design page";
}

}  // namespace designtools_test
namespace designtools_test {
// A field placed with the Field tool shows in design what it is bound to: inside its frame the
// name of its binding is written ("Undefined Field" at first), not left blank, and a special
// field's shorter name ("Now") takes less room.
TEST_F(DesignTools, AFieldPlacedWithTheFieldToolShowsItsBindingInDesign) {
  HWND window = openDesign();
  ASSERT_NE(nullptr, window);
  UIManager* d = DSGNgetFormMgr(window);
  ASSERT_NE(nullptr, d);
  pump();
  UIObject* page = FormPageNth(d, 1);
  ASSERT_NE(nullptr, page);
  FMselectTool(d, 8);
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 150));
  SendMessageA(d->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(260, 175));
  SendMessageA(d->window, WM_LBUTTONUP, 0, MAKELPARAM(260, 175));
  pump();
  ASSERT_FALSE(children(page).empty());
  UIObject* o = children(page).back();
  ASSERT_EQ(kFMTypeField, o->cls->key);
  FOBselectAll(d, 0, 0);
  // The pixels drawn inside the field's frame, a few pixels in from it on every side.
  auto ink = [&] {
    RedrawWindow(d->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    pump();
    LongRect b{};
    GlobalObjectBounds(o, &b);
    LongPoint twips[2] = {{b.left - d->scrollX, b.top - d->scrollY}, {b.right - d->scrollX, b.bottom - d->scrollY}}, px[2];
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, px, twips, 2);
    HDC dc = GetDC(d->window);
    const COLORREF paper = GetPixel(dc, px[0].x + 4, px[1].y - 3);
    int n = 0;
    for (int y = px[0].y + 3; y < px[1].y - 2; ++y)
      for (int x = px[0].x + 4; x < px[1].x - 4; ++x) n += GetPixel(dc, x, y) != paper;
    ReleaseDC(d->window, dc);
    return n;
  };
  const int undefined = ink();
  EXPECT_GT(undefined, 20) << "the field's text inside its frame";
  FormField* f = FFfield(o);
  ASSERT_NE(nullptr, f);
  f->binding.kind = kFBSpecial;
  f->binding.specialCode = kFSNow;
  const int now = ink();
  EXPECT_GT(now, 5) << "a special field's name";
  EXPECT_LT(now * 2, undefined) << "three letters against fifteen";
  f->binding.kind = kFBUnbound;
  f->binding.specialCode = 0;
}

// A running form's toolbar 0 holds Field View and Edit Data as the two buttons of group 7, and
// they show the form's state: Edit Data pressed while the form edits its data (the menu's Edit
// Data, then View Data), Field View pressed while the form is in field view.
TEST_F(DesignTools, TheRunToolbarsEditDataAndFieldViewButtonsFollowTheForm) {
  ASSERT_TRUE(AddToolbar(bar, 0, "Standard", 0, 0, nullptr));
  HWND window = openDesign();
  ASSERT_NE(nullptr, window);
  UIManager* d = DSGNgetFormMgr(window);
  ASSERT_NE(nullptr, d);
  pump();
  // A field to take field view from inside.
  FMselectTool(d, 8);
  ASSERT_NE(nullptr, FMplaceWithToolIn(d, LongRect{1440, 1440, 4320, 1800}));
  ASSERT_TRUE(CallToolBarCmdEx(bar, 0, 7520, 7200, 7279)) << "Run Form";
  pump();
  ASSERT_FALSE(FMinDesignMode(d)) << lastMessage();
  UIObject* field = nullptr;
  for (UIObject* o : children(FormPageNth(d, 1)))
    if (o->cls && o->cls->key == kFMTypeField) field = o;
  ASSERT_NE(nullptr, field);
  auto button = [&](DWORD command) { return VdlGetButtonInfo(bar, 0, command, nullptr); };
  // The field's own edit handling of a view action, as a key or a click in it reaches it.
  auto fieldAction = [&](int action) {
    EXPECT_EQ(0, KELmoveTo(d, field, 1));
    kelActionEvent e{};
    e.actionId = std::uint32_t(action);
    EXPECT_EQ(0, KELactionEdit(FFfield(field), &e));
  };
  ToolbarItemDef* fieldView = button(7704);
  ToolbarItemDef* editData = button(7409);
  ASSERT_NE(nullptr, fieldView);
  ASSERT_NE(nullptr, editData);
  EXPECT_EQ((std::pair<int, int>{7, 0}), (std::pair<int, int>{fieldView->group, fieldView->index}));
  EXPECT_EQ((std::pair<int, int>{7, 1}), (std::pair<int, int>{editData->group, editData->index}));
  constexpr DWORD kPressed = 0x8;
  EXPECT_EQ(0u, button(7409)->state & kPressed) << "viewing";
  EXPECT_EQ(0u, button(7704)->state & kPressed);

  SetFocus(d->window);
  FormMgr* f = FMrecord(d);
  struct Step {
    const char* what;
    std::function<void()> act;
    bool editing, fieldView;
  };
  const Step steps[] = {
      {"Edit Data", [&] { FDMbeginEdit(d); }, true, false},
      {"field view", [&] { f->runState |= kFMRunFieldView; FDMmenuEvent(d, WM_COMMAND, 7704, 0); }, true, true},
      {"out of field view", [&] { f->runState &= ~kFMRunFieldView; FDMmenuEvent(d, WM_COMMAND, 7704, 0); }, true, false},
      {"field view taken inside a field", [&] { fieldAction(kActEditEnterFieldView); }, true, true},
      {"and left there", [&] { fieldAction(kActEditExitFieldView); }, true, false},
      {"View Data", [&] { FDMendEdit(d, 1); }, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    pump();
    EXPECT_EQ(s.editing, (f->runState & kFMRunEditing) != 0);
    EXPECT_EQ(s.editing, (button(7409)->state & kPressed) != 0) << "Edit Data";
    EXPECT_EQ(s.fieldView, (f->runState & kFMRunFieldView) != 0) << "the form's field view";
    EXPECT_EQ(s.fieldView, (button(7704)->state & kPressed) != 0) << "Field View";
  }
  EXPECT_TRUE(CallToolBarCmdEx(bar, 0, 7520, 7220, 7296)) << "Design Form";
  pump();
}
// The Text library started as the desktop starts it, before the forms engine's own classes, in
// a process of its own (the death test's): the class it registers stays for the process, and
// the other tests make their texts without it.
class DesignToolsWithTexts : public DesignTools {
 protected:
  void registerEarlierClasses() override {
    if (GTEST_FLAG_GET(internal_run_death_test).empty()) return;
    ASSERT_EQ(0, txtInit(0));
    ASSERT_TRUE(FormTextRegister(desk->window()));
  }
};

// A text placed with the Text tool, by a click or by a drag, is edited at once: the characters
// typed go into it, it answers the mouse over what was written, and a click elsewhere ends the
// editing. A text left without a character goes when its editing ends.
TEST_F(DesignToolsWithTexts, ATextPlacedWithTheTextToolTakesTheKeysTypedAndAnEmptyOneGoes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        placeTexts();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

void DesignTools::placeTexts() {
  HWND window = openDesign();
  ASSERT_NE(nullptr, window);
  UIManager* d = DSGNgetFormMgr(window);
  ASSERT_NE(nullptr, d);
  pump();
  UIObject* page = FormPageNth(d, 1);
  ASSERT_NE(nullptr, page);
  FormMgr* f = FMrecord(d);
  auto textOf = [](UIObject* o) {
    RichTextStore* s = &static_cast<TEXTOBJ*>(o)->store;
    std::string out(std::size_t(esTextSize(s)), '\0');
    if (!out.empty()) esGetText(s, 0, out.data(), std::int32_t(out.size()));
    return out;
  };
  auto twipsAt = [&](int x, int y) {
    LongPoint pixel{x, y}, twips{};
    UIop<UIMpointsOp>(d, kSlotPix2Pos)(d, &twips, &pixel, 1);
    return LongPoint{twips.x + d->scrollX, twips.y + d->scrollY};
  };
  auto click = [&](int x, int y) {
    SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(d->window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    pump();
  };
  auto type = [&](const char* characters) {
    for (const char* c = characters; *c; ++c) SendMessageA(d->window, WM_CHAR, WPARAM(std::uint8_t(*c)), 1);
    pump();
  };
  struct Case {
    const char* how;
    POINT from, to;
    const char* typed;
  };
  const Case cases[] = {
      {"a click", {100, 80}, {100, 80}, "Hi there"},
      {"a drag", {60, 200}, {300, 240}, "Name"},
      {"a click left empty", {420, 60}, {420, 60}, ""},
      {"a drag left empty", {400, 260}, {560, 300}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::size_t before = children(page).size();
    FMselectTool(d, 4);
    SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.from.x, c.from.y));
    SendMessageA(d->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.to.x, c.to.y));
    SendMessageA(d->window, WM_LBUTTONUP, 0, MAKELPARAM(c.to.x, c.to.y));
    pump();
    const std::vector<UIObject*> placed = children(page);
    ASSERT_EQ(before + 1, placed.size());
    UIObject* o = placed.back();
    ASSERT_EQ(std::uint32_t(kFMTypeText), o->cls->key);
    EXPECT_EQ(o, f->activeObject) << "edited at once";
    type(c.typed);
    EXPECT_EQ(c.typed, textOf(o));
    // What was written is the text's: the mouse over it finds the text (its menu), not the page.
    if (*c.typed) EXPECT_EQ(o, FMhitTest(d, twipsAt(c.from.x + 4, c.from.y + 4), nullptr));
    click(640, 380);
    EXPECT_EQ(nullptr, f->activeObject);
    const std::vector<UIObject*> after = children(page);
    if (*c.typed) {
      ASSERT_EQ(before + 1, after.size()) << "a text with characters stays";
      EXPECT_EQ(c.typed, textOf(after.back()));
    } else {
      EXPECT_EQ(before, after.size()) << "an empty text goes";
    }
  }
  EXPECT_TRUE(f->state & kFMStModified);
  // A text written before and emptied in a later editing stays: only a text just placed goes.
  UIObject* written = children(page).back();
  ASSERT_EQ(std::uint32_t(kFMTypeText), written->cls->key);
  const std::size_t before = children(page).size();
  LongRect at{};
  GlobalObjectBounds(written, &at);
  ASSERT_EQ(0, FMactivate(d, written, LongPoint{at.left + 30, at.top + 30}));
  ASSERT_EQ(written, f->activeObject);
  SendMessageA(d->window, WM_KEYDOWN, VK_END, 1);
  for (int i = 0; i < 8; ++i) SendMessageA(d->window, WM_KEYDOWN, VK_BACK, 1);
  pump();
  EXPECT_EQ("", textOf(written));
  click(640, 380);
  EXPECT_EQ(nullptr, f->activeObject);
  EXPECT_EQ(before, children(page).size()) << "kept, though empty";
}

}  // namespace designtools_test

namespace designtools_test {
// A drag inside a report's band, with the arrow or with a tool, leaves every band where it was
// (and so do the arrow keys with a band selected); with a tool it places the tool's object in the
// band pressed.
TEST_F(DesignTools, ADragInsideAReportBandMovesNoBand) {
  HWND window = frame.OpenDesign(desk->window(), nullptr, 2);
  ASSERT_NE(nullptr, window);
  UIManager* d = DSGNgetFormMgr(window);
  ASSERT_NE(nullptr, d);
  pump();
  auto bandsNow = [&]() {
    std::vector<LongRect> out;
    for (UIObject* o : children(d))
      if (layoutrt::FMasBand(o)) {
        LongRect r{};
        GlobalObjectBounds(o, &r);
        out.push_back(r);
      }
    return out;
  };
  auto pixelAt = [&](LongPoint twips) {
    LongPoint in{twips.x - d->scrollX, twips.y - d->scrollY}, out{};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &out, &in, 1);
    return POINT{out.x, out.y};
  };
  const std::vector<LongRect> before = bandsNow();
  ASSERT_GE(before.size(), 2u);
  const std::int32_t margin = FMrecord(d)->printable.left;
  struct Case {
    std::int32_t tool;  // 0 the selection arrow
    std::size_t band;   // 0 the report header, 1 the page header
  };
  for (const Case c : {Case{0, 0}, Case{0, 1}, Case{8, 0}, Case{8, 1}}) {
    SCOPED_TRACE(std::to_string(c.tool) + " in band " + std::to_string(c.band));
    const LongRect& b = before[c.band];
    ASSERT_GT(b.bottom - b.top, 200);
    const POINT from = pixelAt(LongPoint{margin + 300, b.top + (b.bottom - b.top) / 2});
    const POINT to{from.x + 96, from.y + 2};  // an inch to the right
    UIObject* band = nullptr;
    for (UIObject* o : children(d))
      if (layoutrt::FMasBand(o) && !band && o->top == b.top) band = o;
    ASSERT_NE(nullptr, band);
    const std::size_t held = children(band).size();
    FMselectTool(d, c.tool);
    SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    SendMessageA(d->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, to.y));
    SendMessageA(d->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    SendMessageA(d->window, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    pump();
    const std::vector<LongRect> after = bandsNow();
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(before[i].left, after[i].left) << "band " << i;
      EXPECT_EQ(before[i].top, after[i].top) << "band " << i;
      EXPECT_EQ(before[i].right, after[i].right) << "band " << i;
    }
    if (!c.tool) {
      // The band pressed is selected; the arrow keys do not move it either.
      EXPECT_NE(0u, static_cast<FormObj*>(band)->selectState & kFOSelSelected);
      SendMessageA(d->window, WM_KEYDOWN, VK_RIGHT, 0);
      SendMessageA(d->window, WM_KEYDOWN, VK_DOWN, 0);
      pump();
      LongRect r{};
      GlobalObjectBounds(band, &r);
      EXPECT_EQ(b.left, r.left);
      EXPECT_EQ(b.top, r.top);
    }
    if (c.tool) {
      const std::vector<UIObject*> now = children(band);
      ASSERT_EQ(held + 1, now.size()) << "the field goes into the band pressed";
      EXPECT_EQ(kFMTypeField, now.back()->cls->key);
      UIOdestroy(now.back());
      pump();
    }
  }
}
}  // namespace designtools_test

namespace designtools_test {
std::vector<UIObject*> inside(UIObject* c) {
  std::vector<UIObject*> out;
  for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) out.push_back(o);
  return out;
}
// The cells of a crosstab in their order, with what they hold: its three cells as placed (the
// column cell at the top right, the categories cell under it at the left, the summaries cell
// under the column cell), each holding one unbound Field 75 twips in.
void expectPlacedCells(UIObject* x) {
  struct Want {
    std::int32_t kind, left, top;
    const char* name;
  };
  const Want wants[] = {{layoutrt::kCellColumn, 1740, 75, "Column"},
                        {layoutrt::kCellCategories, 75, 540, "Categories"},
                        {layoutrt::kCellSummaries, 1740, 540, "Summaries"}};
  const std::vector<UIObject*> cells = inside(x);
  ASSERT_EQ(3u, cells.size());
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(wants[i].name);
    ASSERT_EQ(std::uint32_t(kFMTypeCell), cells[i]->cls->key);
    EXPECT_EQ(wants[i].kind, static_cast<layoutrt::FormCell*>(cells[i])->kind);
    EXPECT_EQ(wants[i].left, cells[i]->left);
    EXPECT_EQ(wants[i].top, cells[i]->top);
    EXPECT_EQ(1590, cells[i]->width);
    EXPECT_EQ(390, cells[i]->height);
    char name[64] = "";
    UIOgetName(cells[i], name);
    // Named after its part (a number added when the form has the name already).
    EXPECT_EQ(0, std::strncmp(wants[i].name, name, std::strlen(wants[i].name))) << name;
    const std::vector<UIObject*> fields = inside(cells[i]);
    ASSERT_EQ(1u, fields.size());
    ASSERT_EQ(std::uint32_t(kFMTypeField), fields[0]->cls->key);
    EXPECT_EQ(75, fields[0]->left);
    EXPECT_EQ(75, fields[0]->top);
    EXPECT_EQ(kFBUnbound, FFfield(fields[0])->binding.kind);
  }
  EXPECT_FALSE(layoutrt::FMcrosstabLacksCells(x));
}

// A crosstab placed with the Crosstab tool, by a click or a drag, starts with its three cells;
// Undo takes it out with them and Redo puts the same crosstab back, its cells not made again.
TEST_F(DesignTools, ACrosstabPlacedWithItsToolStartsWithItsThreeCellsAndUndoTakesThemAlong) {
  HWND window = openDesign();
  ASSERT_NE(nullptr, window);
  UIManager* d = DSGNgetFormMgr(window);
  ASSERT_NE(nullptr, d);
  pump();
  UIObject* page = FormPageNth(d, 1);
  ASSERT_NE(nullptr, page);
  struct Case {
    const char* how;
    POINT from, to;
  };
  const Case cases[] = {{"click", {40, 30}, {40, 30}}, {"drag", {40, 200}, {300, 330}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    FMselectTool(d, 12);
    const std::size_t before = children(page).size();
    SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.from.x, c.from.y));
    if (c.to.x != c.from.x) SendMessageA(d->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.to.x, c.to.y));
    SendMessageA(d->window, WM_LBUTTONUP, 0, MAKELPARAM(c.to.x, c.to.y));
    pump();
    std::vector<UIObject*> after = children(page);
    ASSERT_EQ(before + 1, after.size());
    UIObject* x = after.back();
    ASSERT_EQ(std::uint32_t(kFMTypeCrosstab), x->cls->key);
    expectPlacedCells(x);
    if (HasFatalFailure()) return;

    ASSERT_EQ(0, FMformCommand(d, DESKCMD_EDIT_UNDO, 0));
    pump();
    after = children(page);
    EXPECT_EQ(before, after.size());
    EXPECT_TRUE(std::find(after.begin(), after.end(), x) == after.end()) << "the crosstab is taken out";
    ASSERT_EQ(0, FMformCommand(d, DESKCMD_EDIT_REDO, 0));
    pump();
    after = children(page);
    ASSERT_EQ(before + 1, after.size());
    ASSERT_EQ(x, after.back());
    expectPlacedCells(x);
  }
}

// A crosstab read from a saved form keeps the cells it was saved with, where they were: new
// bounds while the document places an object make it no others.
TEST_F(DesignTools, ACrosstabReadFromASavedFormKeepsItsOwnCells) {
  UIManager* d = newDocument();
  FMrecord(d)->documentFlags |= kFMDocDesign;
  UIObject* page = add(d, "Page", "Page1");
  UIObject* x = add(page, "Crosstab", "Sales");
  x->width = 6000;
  x->height = 3000;
  ASSERT_EQ(0, layoutrt::FMcrosstabDefaultLayout(x));
  // The categories cell made wider: the summaries and column cells move right with it.
  UIObject* categories = children(x)[1];
  const LongRect wider{categories->left, categories->top, categories->left + 2400, categories->top + categories->height};
  UIop<UICsetChildBoundsOp>(x, kSlotSetChildBounds)(x, categories, &wider);
  ASSERT_EQ(2475 + 75, children(x)[2]->left);

  UIManager* back = read(write(d));
  ASSERT_NE(nullptr, back);
  UIObject* backPage = FormPageNth(back, 1);
  ASSERT_NE(nullptr, backPage);
  ASSERT_EQ(1u, children(backPage).size());
  UIObject* y = children(backPage)[0];
  ASSERT_EQ(std::uint32_t(kFMTypeCrosstab), y->cls->key);
  auto expectSaved = [&] {
    const std::vector<UIObject*> cells = children(y);
    ASSERT_EQ(3u, cells.size());
    const std::int32_t lefts[] = {2550, 75, 2550};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(lefts[i], cells[i]->left) << i;
    EXPECT_EQ(2400, cells[1]->width);
    EXPECT_FALSE(layoutrt::FMcrosstabLacksCells(y));
  };
  expectSaved();
  FormMgr* f = FMrecord(back);
  f->documentFlags |= kFMDocDesign;
  f->interactionFlags |= 0x2;
  const LongRect moved{y->left + 300, y->top + 300, y->left + 6300, y->top + 3300};
  UIop<UICsetChildBoundsOp>(backPage, kSlotSetChildBounds)(backPage, y, &moved);
  f->interactionFlags &= ~0x2u;
  expectSaved();
}
}  // namespace designtools_test
