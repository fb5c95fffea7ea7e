// Notebooks and their pages: a new notebook's pages and labels, the properties that bound their
// values, removing pages, rows of tabs, the single scrolling row, tabs hidden when low, and pages
// selected, resized and renamed; in a running form, a click on a tab, a page's hot key, the page
// actions, and an arrow held down.
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/biostream.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/commands.h"
#include "layoutrt/notebook.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/selection.h"
#include "layoutrt/runmode.h"
#include "runningform.h"
#include "textfixture.h"
#include "uidriver/uidriver.h"

namespace notebook_test {
using textfixture::TextTest;
namespace ui = vrplat::uidriver;

class Notebooks : public TextTest {
 protected:
  void TearDown() override {
    for (HWND w : frames) DestroyWindow(w);
    TextTest::TearDown();
  }
  // A notebook placed on a container at a rectangle (twips).
  static UIObject* notebook(UIObject* container, LongRect r = {300, 300, 300 + 4320, 300 + 2880}) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo("Notebook"));
    if (!o) return nullptr;
    UICinsertChild(container, o, 1, nullptr, 0);
    UIop<UICsetChildBoundsOp>(container, kSlotSetChildBounds)(container, o, &r);
    return o;
  }
  static std::int32_t number(UIObject* o, std::uint32_t id) {
    std::int32_t v = -1;
    EXPECT_EQ(0, UIOgetProperty(o, id, &v));
    return v;
  }
  static int put(UIObject* o, std::uint32_t id, std::int32_t v) { return UIOputProperty(o, id, &v); }
  static std::string label(UIObject* page) {
    char* text = nullptr;
    EXPECT_EQ(0, UIOgetProperty(page, 160, &text));
    std::string out = text ? text : "";
    std::free(text);
    return out;
  }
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
  // Dark pixels (the label's characters) inside a rectangle of the form (twips).
  static int dark(HWND w, UIManager* d, LongRect r) {
    LongPoint p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
    int n = 0;
    for (int y = p[0].y; y < p[1].y; ++y)
      for (int x = p[0].x; x < p[1].x; ++x) {
        const COLORREF c = ui::PixelAt(w, x, y);
        if (GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100) ++n;
      }
    return n;
  }
  std::vector<HWND> frames;
};

TEST_F(Notebooks, ANewNotebookHasTwoLabelledPagesThreeTabsAcross) {
  UIObject* page = nullptr;
  form(&page);
  UIObject* nb = notebook(page);
  ASSERT_NE(nullptr, nb);
  EXPECT_EQ(2, number(nb, 274));
  EXPECT_EQ(3, number(nb, 272));
  EXPECT_EQ(360, number(nb, 276));
  ASSERT_NE(nullptr, NotebookNthPage(nb, 2));
  EXPECT_EQ("LABEL1", label(NotebookNthPage(nb, 1)));
  EXPECT_EQ("LABEL2", label(NotebookNthPage(nb, 2)));
  EXPECT_EQ(NotebookNthPage(nb, 1), NotebookCurrentPage(nb));
  auto* label1 = static_cast<FormNotePage*>(NotebookNthPage(nb, 1))->label;
  ASSERT_NE(nullptr, label1);
  EXPECT_TRUE(DescendedFrom(label1, kFMTypeText)) << "labels are Text objects";
}

TEST_F(Notebooks, PageCountAndTabsAcrossAreBounded) {
  UIObject* page = nullptr;
  form(&page);
  UIObject* nb = notebook(page);
  ASSERT_NE(nullptr, nb);
  EXPECT_EQ(0, put(nb, 274, 60));
  EXPECT_EQ(50, number(nb, 274));
  EXPECT_EQ(0, put(nb, 272, 0));
  EXPECT_EQ(1, number(nb, 272));
  EXPECT_EQ(0, put(nb, 272, 150));
  EXPECT_EQ(100, number(nb, 272));
  EXPECT_EQ(0, put(nb, 274, 1));
  EXPECT_EQ(1, number(nb, 274));
  EXPECT_EQ(33834, NotebookRemovePage(nb, nullptr)) << "the only page";
  EXPECT_EQ(1, number(nb, 274));
}

TEST_F(Notebooks, SevenPagesThreeAcrossMakeThreeRowsWithTheCurrentRowNextToTheBody) {
  UIObject* page = nullptr;
  form(&page);
  UIObject* nb = notebook(page);
  ASSERT_NE(nullptr, nb);
  ASSERT_EQ(0, put(nb, 274, 7));
  EXPECT_EQ(3, static_cast<FormNotebook*>(nb)->rows);
  EXPECT_EQ(0, static_cast<FormNotePage*>(NotebookCurrentPage(nb))->row);
  // Showing page 7 (third row) brings its row next to the body.
  ASSERT_EQ(0, NotebookShowPage(nb, 7));
  EXPECT_EQ(NotebookNthPage(nb, 7), NotebookCurrentPage(nb));
  EXPECT_EQ(0, static_cast<FormNotePage*>(NotebookNthPage(nb, 7))->row);
  EXPECT_NE(0, static_cast<FormNotePage*>(NotebookNthPage(nb, 1))->row);
  EXPECT_EQ("LABEL7", label(NotebookNthPage(nb, 7)));
  // Removing the current page shows the one after it.
  ASSERT_EQ(0, NotebookShowPage(nb, 3));
  ASSERT_EQ(0, NotebookRemovePage(nb, nullptr));
  EXPECT_EQ(6, number(nb, 274));
  EXPECT_EQ(3, NotePageIndex(NotebookCurrentPage(nb)));
}

TEST_F(Notebooks, OneScrollingRowOfTenPagesStopsAtTheLast) {
  UIObject* page = nullptr;
  form(&page);
  UIObject* nb = notebook(page);
  ASSERT_NE(nullptr, nb);
  ASSERT_EQ(0, put(nb, 274, 10));
  ASSERT_EQ(0, put(nb, 272, 4));
  std::uint16_t on = 1;
  ASSERT_EQ(0, UIOputProperty(nb, 57, &on));
  auto* n = static_cast<FormNotebook*>(nb);
  EXPECT_EQ(1, n->rows);
  EXPECT_EQ(33878, NotebookScrollTabs(nb, 0)) << "already at the first";
  int steps = 0;
  while (NotebookScrollTabs(nb, 1) == 0) ++steps;
  EXPECT_EQ(9, steps);
  EXPECT_EQ(9, n->firstVisible);
  EXPECT_EQ(33878, NotebookScrollTabs(nb, 1));
  EXPECT_EQ(0, NotebookScrollTabs(nb, 0));
  EXPECT_EQ(8, n->firstVisible);
}

TEST_F(Notebooks, ACopyKeepsTheTabsAndPagesButAReportTakesNone) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  UIObject* nb = notebook(page);
  ASSERT_NE(nullptr, nb);
  ASSERT_EQ(0, put(nb, 274, 4));
  ASSERT_EQ(0, put(nb, 272, 2));
  UIObject* copy = UIop<UIOcloneOp>(nb, kSlotClone)(nb, 2, page);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(4, number(copy, 274));
  EXPECT_EQ(2, number(copy, 272));
  EXPECT_EQ(2, static_cast<FormNotebook*>(copy)->rows);
  // The same notebook, or one copied onto a report's page, gives no copy.
  UIObject* reportPage = nullptr;
  UIManager* report = form(&reportPage);
  FMrecord(report)->documentFlags |= kFMDocReport;
  EXPECT_EQ(nullptr, UIop<UIOcloneOp>(nb, kSlotClone)(nb, 2, reportPage));
  FMrecord(d)->documentFlags |= kFMDocReport;
  EXPECT_EQ(nullptr, UIop<UIOcloneOp>(nb, kSlotClone)(nb, 2, page));
  FMrecord(d)->documentFlags &= ~kFMDocReport;
}

TEST_F(Notebooks, NotebookRecordsRoundTrip) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  UIObject* nb = notebook(page);
  ASSERT_NE(nullptr, nb);
  ASSERT_EQ(0, put(nb, 274, 5));
  ASSERT_EQ(0, put(nb, 272, 2));
  ASSERT_EQ(0, put(nb, 276, 500));
  ASSERT_EQ(0, NotebookShowPage(nb, 4));
  UIManager* back = read(write(d));
  ASSERT_NE(nullptr, back) << FMlastReadError();
  UIObject* p = FormPageNth(back, 1);
  UIObject* again = nullptr;
  for (UIObject* o = p ? static_cast<UIContainer*>(p)->first : nullptr; o; o = o->next)
    if (o->cls->key == kFMTypeNotebook) again = o;
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(5, number(again, 274));
  EXPECT_EQ(2, number(again, 272));
  EXPECT_EQ(500, number(again, 276));
  EXPECT_EQ(4, NotePageIndex(NotebookCurrentPage(again)));
  EXPECT_EQ("LABEL4", label(NotebookNthPage(again, 4)));
}

TEST_F(Notebooks, ATabHeightUnderTwentyHidesTheTabs) {
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  HWND w = shown(500, 320, &d, &page);
  ASSERT_TRUE(w);
  ASSERT_NE(nullptr, page);
  UIObject* nb = notebook(page);
  ASSERT_NE(nullptr, nb);
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  EXPECT_TRUE(ui::SavePng(w, outputPath("form_notebook.png")));
  EXPECT_EQ(1, NotebookTabsShown(nb));
  // The second page's tab with its label, right of the first.
  const LongRect tab2{300 + 1440, 300, 300 + 2880, 300 + 400};
  EXPECT_GT(dark(w, d, tab2), 5) << "LABEL2 is drawn in its tab";
  ASSERT_EQ(0, put(nb, 276, 19));
  EXPECT_EQ(0, NotebookTabsShown(nb));
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  EXPECT_TRUE(ui::SavePng(w, outputPath("form_notebook_no_tabs.png")));
  EXPECT_EQ(0, dark(w, d, LongRect{300 + 1500, 300 + 30, 300 + 2800, 300 + 300})) << "no second tab";
  ASSERT_EQ(0, put(nb, 276, 20));
  EXPECT_EQ(1, NotebookTabsShown(nb));
}

TEST_F(Notebooks, TheDesignToolsAddRemoveAndVisitPagesByKeysCommandsAndTheMenu) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  UIObject* nb = notebook(page);
  ASSERT_NE(nullptr, nb);
  auto key = [&](int k) { return UIop<UIOkeyboardOp>(nb, kSlotKeyboard)(nb, k, 0, nullptr); };
  EXPECT_NE(0, key(VK_INSERT));
  EXPECT_NE(0, key(VK_INSERT));
  EXPECT_EQ(4, number(nb, 274));
  EXPECT_EQ("LABEL4", label(NotebookNthPage(nb, 4)));
  ASSERT_EQ(0, NotebookShowPage(nb, 2));
  EXPECT_NE(0, key(VK_DELETE));
  EXPECT_EQ(3, number(nb, 274));
  EXPECT_EQ(2, NotePageIndex(NotebookCurrentPage(nb))) << "the page after the removed one";
  // The page commands, straight and from the form for an object inside the notebook.
  auto command = [&](std::uint32_t c) { return UIop<UIOmenuCommandOp>(nb, kSlotMenuCommand)(nb, c, 0); };
  struct Case {
    std::uint32_t command;
    int page;
  } cases[] = {{2516, 1}, {2514, 2}, {2514, 3}, {2515, 2}, {2517, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(1, command(c.command)) << c.command;
    EXPECT_EQ(c.page, NotePageIndex(NotebookCurrentPage(nb))) << c.command;
  }
  FMrecord(d)->pressObject = static_cast<FormNotePage*>(NotebookNthPage(nb, 2))->label;
  FMformCommand(d, 2516, 0);
  EXPECT_EQ(1, NotePageIndex(NotebookCurrentPage(nb)));
  FMformCommand(d, 2519, 0);
  EXPECT_EQ(4, number(nb, 274));
  FMrecord(d)->pressObject = nullptr;
  // The property menu offers them: a Page submenu, then Rotate Pages.
  FMmenuRequest r{};
  ASSERT_EQ(0, UIop<UIOpropertyMenuOp>(nb, kSlotPropertyMenu)(nb, 0, &r));
  ASSERT_EQ(0, UIop<UIOpropertyMenuOp>(nb, kSlotPropertyMenu)(nb, 1, &r));
  const int count = GetMenuItemCount(r.menu);
  ASSERT_GE(count, 2);
  char text[64] = {};
  GetMenuStringA(r.menu, UINT(count - 2), text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("Pa&ge", text);
  HMENU sub = GetSubMenu(r.menu, count - 2);
  ASSERT_NE(nullptr, sub);
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(sub); ++i) ids.push_back(GetMenuItemID(sub, i));
  EXPECT_EQ((std::vector<UINT>{2514, 2515, 2516, 2517, 2519}), ids);
  EXPECT_EQ(2520u, GetMenuItemID(r.menu, count - 1));
  UIop<UIOpropertyMenuOp>(nb, kSlotPropertyMenu)(nb, 5, &r);
  // The focus or selection in a notebook enables the form's page commands.
  EXPECT_EQ(0, FMfocusInNotebook(d));
  static_cast<FormObj*>(static_cast<FormNotePage*>(NotebookNthPage(nb, 1))->label)->selectState |= 0x1;
  EXPECT_EQ(1, FMfocusInNotebook(d));
}

TEST_F(Notebooks, TheTabsSideCarriesTheBodyAndTheTabSideNibSetsTheTabHeight) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  UIObject* nb = notebook(page);
  ASSERT_NE(nullptr, nb);
  UIObject* first = NotebookNthPage(nb, 1);
  UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  UICinsertChild(first, box, 1, nullptr, 0);
  box->left = 500, box->top = 1000, box->width = 1000, box->height = 500;
  auto* n = static_cast<FormNotebook*>(nb);
  std::uint16_t off = 0, on = 1;
  ASSERT_EQ(0, UIOputProperty(nb, 273, &off));
  EXPECT_EQ(1000 - 360, box->top) << "the body moves up as the tabs go to the bottom";
  ASSERT_EQ(0, UIOputProperty(nb, 273, &on));
  EXPECT_EQ(1000, box->top);
  // The top nib dragged down makes the tabs taller and leaves the notebook's height.
  const std::int32_t height = nb->height;
  ASSERT_EQ(0, FOBdragBy(nb, 3, LongPoint{0, 200}));
  EXPECT_EQ(height, nb->height);
  EXPECT_EQ(560, n->tabHeight);
  EXPECT_EQ(1200, box->top) << "the body object moves with the tabs";
  // The right nib cannot shrink it past the objects of its pages.
  ASSERT_EQ(0, FOBdragBy(nb, 5, LongPoint{-4000, 0}));
  EXPECT_EQ(1500, nb->width) << "the box's right edge";
  // A page is not resized by its nibs.
  LongPoint by{300, 300};
  LongRect out{};
  EXPECT_EQ(0, UIop<FOnewBoundsOp>(first, kFOSlotNewBounds)(first, 6, &by, &out));
  EXPECT_EQ(first->width, out.right - out.left);
  // Field moves that find nothing cannot move; group moves are the notebook's.
  struct Case {
    UIObject* object;
    int action, rc;
  } cases[] = {{first, kActFieldLeft, 33878}, {first, kActFieldDown, 33878}, {first, kActFieldForward, 33878},
               {first, kActFieldGroupForward, 33927}, {nb, kActFieldUp, 33878}};
  for (const Case& c : cases)
    EXPECT_EQ(c.rc, UIop<UICrecordActionOp>(c.object, kSlotRecordAction)(c.object, nullptr, c.action)) << c.action;
  (void)d;
}

TEST_F(Notebooks, AnObjectDroppedOnTheNotebookLandsInTheCurrentPage) {
  UIObject* page = nullptr;
  form(&page);
  UIObject* nb = notebook(page);
  ASSERT_NE(nullptr, nb);
  auto box = [&](LongRect r) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo("Box"));
    UICinsertChild(page, o, 1, nullptr, 0);
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, o, &r);
    return o;
  };
  // From beside the notebook onto the body of its second page (current).
  ASSERT_EQ(0, NotebookShowPage(nb, 2));
  UIObject* onBody = box({6000, 2000, 6500, 2400});
  ASSERT_EQ(0, FOBdragBy(onBody, 1, LongPoint{300 + 1000 - 6000, 0}));
  EXPECT_EQ(NotebookNthPage(nb, 2), onBody->container) << onBody->container->cls->className;
  EXPECT_EQ(1000, onBody->left) << "where it was dropped, in the page's coordinates";
  // Across the tab of another page it cannot go into either page.
  UIObject* onTab = box({6000, 300, 6500, 500});
  ASSERT_EQ(0, FOBdragBy(onTab, 1, LongPoint{300 + 200 - 6000, 0}));
  EXPECT_EQ(page, onTab->container) << "the first page's tab, while the second is shown";
  // Within the shown page's own tab it goes into that page.
  UIObject* inTab = box({6000, 300 + 50, 6100, 300 + 150});
  ASSERT_EQ(0, FOBdragBy(inTab, 1, LongPoint{300 + 1500 - 6000, 0}));
  EXPECT_EQ(NotebookNthPage(nb, 2), inTab->container);
}

TEST_F(Notebooks, APageSelectedIsShownAndAPageResizedOrRenamedCarriesItsNotebookAndLabel) {
  UIObject* page = nullptr;
  form(&page);
  UIObject* nb = notebook(page);
  ASSERT_NE(nullptr, nb);
  UIObject* first = NotebookNthPage(nb, 1);
  UIObject* second = NotebookNthPage(nb, 2);
  auto select = [](UIObject* o, int mode) { return UIop<FOselectOp>(o, kFOSlotSelect)(o, mode); };
  // Selecting the page behind shows it; the notebook itself is no longer selected.
  ASSERT_EQ(0, FOBSelect(nb, 1));
  ASSERT_EQ(first, NotebookCurrentPage(nb));
  select(second, 1);
  EXPECT_EQ(second, NotebookCurrentPage(nb));
  EXPECT_EQ(0u, static_cast<FormObj*>(nb)->selectState & 1);
  EXPECT_EQ(1u, static_cast<FormObj*>(second)->selectState & 1);
  // Deselecting leaves the page shown; selecting it again while it is current changes nothing.
  select(second, 0);
  select(second, 1);
  EXPECT_EQ(second, NotebookCurrentPage(nb));
  // A page made larger than its notebook: the notebook takes its size, and so do its pages.
  LongPoint size{6000, 4000};
  ASSERT_EQ(0, UIOputProperty(second, 32, &size));
  EXPECT_EQ(6000, nb->width);
  EXPECT_EQ(4000, nb->height);
  EXPECT_EQ(6000, first->width) << "the other page follows the notebook";
  EXPECT_EQ(300, nb->left) << "the notebook keeps its place";
  // A page's name becomes its label's hot-key target, also over one the label had.
  UIObject* label = static_cast<FormNotePage*>(second)->label;
  ASSERT_NE(nullptr, label);
  ASSERT_EQ(0, UIOputProperty(label, 297, const_cast<char*>("Elsewhere")));
  ASSERT_EQ(0, UIOputProperty(second, 35, const_cast<char*>("Shipping")));
  char target[257] = {};
  ASSERT_EQ(0, UIOgetProperty(label, 297, target));
  EXPECT_STREQ("Shipping", target);
}

TEST_F(Notebooks, TheArrowsTabsAndBodyAnswerForThePointsOverThem) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  UIObject* nb = notebook(page);
  ASSERT_NE(nullptr, nb);
  ASSERT_EQ(0, put(nb, 274, 3));
  FMrecord(d)->displayFlags &= ~0x8000u;  // the objects inside are searched, not the outer first
  std::uint16_t on = 1;
  ASSERT_EQ(0, UIOputProperty(nb, 57, &on));
  UIObject* first = NotebookNthPage(nb, 1);
  UIObject* second = NotebookNthPage(nb, 2);
  UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  UICinsertChild(first, box, 1, nullptr, 0);
  LongRect br{2000, 1400, 2600, 1800};
  UIop<UICsetChildBoundsOp>(first, kSlotSetChildBounds)(first, box, &br);
  LongRect r{};
  GlobalObjectBounds(nb, &r);
  // One row of three 1200-twip tabs, then the two 360-twip arrow squares at the right end.
  struct Case {
    const char* where;
    std::int32_t x, y;
    UIObject* object;
    int part;
  };
  const Case cases[] = {
      {"the right arrow", 4100, 100, nb, 11},
      {"the left arrow", 3700, 100, nb, 11},
      {"the current page's body", 1000, 2000, first, 1},
      {"a box on the current page", 2300, 1600, box, 1},
      {"outside", -100, 1000, nullptr, 0},
  };
  for (const Case& c : cases) {
    int part = -1;
    UIObject* found = FOBchildAtPoint(page, LongPoint{r.left + c.x, r.top + c.y}, &part);
    if (!c.object) {
      EXPECT_TRUE(found != nb && (!found || !FOBisInside(nb, found))) << c.where;
      continue;
    }
    EXPECT_EQ(c.object, found) << c.where << ": " << (found ? found->cls->className : "nothing");
    EXPECT_EQ(c.part, part) << c.where;
  }
  // The second page's tab (while the first is current) gives that page or its label.
  int part = 0;
  UIObject* onTab = FOBchildAtPoint(page, LongPoint{r.left + 1800, r.top + 200}, &part);
  ASSERT_NE(nullptr, onTab);
  EXPECT_TRUE(onTab == second || onTab->container == second) << onTab->cls->className;
  // With the outer objects first, the notebook answers for its pages.
  FMrecord(d)->displayFlags |= 0x8000u;
  EXPECT_EQ(nb, UIop<FOchildAtOp>(nb, kFOSlotChildAt)(nb, LongPoint{r.left + 2300, r.top + 1600}, &part));
  EXPECT_EQ(1, part);
  // Over an arrow the notebook sets its own cursor.
  EXPECT_EQ(1, UIop<int (*)(UIObject*, int)>(nb, kFOSlotSetCursor)(nb, 11));
}

TEST_F(Notebooks, ALabelStaysOnItsTabAndTheTabsGrowToHoldIt) {
  UIObject* page = nullptr;
  form(&page);
  UIObject* nb = notebook(page);
  ASSERT_NE(nullptr, nb);
  UIObject* first = NotebookNthPage(nb, 1);
  UIObject* label = static_cast<FormNotePage*>(first)->label;
  ASSERT_NE(nullptr, label);
  auto place = [&](LongRect r) { UIop<UICsetChildBoundsOp>(first, kSlotSetChildBounds)(first, label, &r); };
  auto centred = [&] {
    std::uint16_t on = 0;
    EXPECT_EQ(0, UIOgetProperty(first, 161, &on));
    return on != 0;
  };
  auto wraps = [&] {
    std::uint16_t on = 0;
    EXPECT_EQ(0, UIOgetProperty(label, 131, &on));
    return on != 0;
  };
  // The first of three 1440-twip tabs, 360 high; a 600-twip label placed in it is centred.
  place({0, 0, 600, 270});
  EXPECT_EQ(720 - 300, label->left);
  EXPECT_TRUE(centred());
  // Dragged within the tab it moves and no longer centres; past the tab's side or below the tab
  // it is held on that side.
  ASSERT_EQ(0, FOBdragBy(label, 1, LongPoint{200, 0}));
  EXPECT_EQ(620, label->left);
  EXPECT_FALSE(centred());
  ASSERT_EQ(0, FOBdragBy(label, 1, LongPoint{500, 0}));
  EXPECT_EQ(620, label->left) << "its right side would pass 1440 - 45";
  const std::int32_t top = label->top;
  ASSERT_EQ(0, FOBdragBy(label, 1, LongPoint{-100, 200}));
  EXPECT_EQ(520, label->left) << "the side that fits still moves";
  EXPECT_EQ(top, label->top) << "below the tab";
  EXPECT_EQ(first, label->container);
  // A move asked outside a drag that leaves the tab is refused, unless the label wraps.
  auto ask = [&](LongPoint d) {
    LongRect r{label->left + d.x, label->top + d.y, label->left + label->width + d.x, label->top + label->height + d.y};
    return UIop<UICchildMoveRequestOp>(first, kSlotChildMoveRequest)(first, label, &d, &r, 0);
  };
  EXPECT_EQ(0x4, ask(LongPoint{2000, 0}));
  EXPECT_EQ(0, ask(LongPoint{100, 0}));
  EXPECT_FALSE(wraps());
  // Wider than the tab less 90: it wraps its words (and then may leave).
  place({0, 0, 1400, 270});
  EXPECT_TRUE(wraps());
  EXPECT_EQ(0, ask(LongPoint{2000, 0}));
  // Taller than the tabs: a label of several wrapped lines; the tabs grow to its height and 45.
  const char* words = "Shipping and handling of the parcels";
  ASSERT_EQ(0, UIOputProperty(first, 160, &words));
  place({45, 45, 600, 45 + 270});
  ASSERT_GT(label->height, 360);
  EXPECT_EQ(label->height + 45, number(nb, 276));
}

TEST_F(Notebooks, APageDeletedOrPastedFromOutsideIsCountedLabelledAndShown) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  UIObject* nb = notebook(page);
  ASSERT_NE(nullptr, nb);
  ASSERT_EQ(0, put(nb, 274, 3));
  ASSERT_EQ(0, NotebookShowPage(nb, 2));
  UIObject* third = NotebookNthPage(nb, 3);
  // The document's delete of the current page: the page after it takes its place and is shown.
  ASSERT_EQ(0, FMdeleteToUndoStack(d, NotebookNthPage(nb, 2)));
  EXPECT_EQ(2, number(nb, 274));
  EXPECT_EQ(third, NotebookCurrentPage(nb));
  // A copied page pasted on a page of the notebook goes into the notebook, behind the shown one.
  BIOMEMSOURCE out{nullptr};
  BIOSTRUCT* w = nullptr;
  ASSERT_EQ(0, bioOpen(7, &out, &w, BIO_WRITE | BIO_SRC_MEMORY));
  UIObject* first = NotebookNthPage(nb, 1);
  ASSERT_EQ(0, FMsaveClipboardFile(d, w, 1, &first));
  const LONG size = bioGetPosition(w);
  HGLOBAL memory = nullptr;
  bioClose(w, &memory);
  ASSERT_TRUE(memory);
  BIOMEMSOURCE in{memory};
  BIOSTRUCT* r = nullptr;
  ASSERT_EQ(0, bioOpen(0, &in, &r, BIO_READ | BIO_SRC_MEMORY));
  r->sourceSize = size;
  UIObject* pasted = nullptr;
  EXPECT_EQ(0, FMLoadNativeObject(d, r, third, &pasted));
  bioClose(r, nullptr);
  GlobalFree(memory);
  EXPECT_EQ(3, number(nb, 274));
  UIObject* added = NotebookNthPage(nb, 3);
  ASSERT_NE(nullptr, added);
  EXPECT_NE(first, added);
  EXPECT_NE(nullptr, static_cast<FormNotePage*>(added)->label) << "the pasted page has its label";
  EXPECT_EQ("LABEL1", label(added)) << "the copied label's text, read back with its rulers";
  EXPECT_EQ(third, NotebookCurrentPage(nb)) << "the shown page stays shown";
  EXPECT_EQ(2, static_cast<FormNotePage*>(added)->column);
}

// A notebook in a running form shown in a window.
class RunningNotebook : public runningform::RunningForm {
 protected:
  void SetUp() override {
    shownWidth = 520;
    shownHeight = 300;
    RunningForm::SetUp();
    if (HasFatalFailure()) return;
    nb = CreateObjectOfClass(0, FindUIClassInfo("Notebook"));
    ASSERT_NE(nullptr, nb);
    UICinsertChild(page, nb, 1, nullptr, 0);
    LongRect r{300, 300, 300 + 4320, 300 + 2880};
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, nb, &r);
  }
  // The pixel of the window at a point of the notebook (twips, the notebook's coordinates).
  LPARAM at(std::int32_t x, std::int32_t y) {
    LongRect r{};
    GlobalObjectBounds(nb, &r);
    LongPoint p{r.left + x, r.top + y};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &p, &p, 1);
    return MAKELPARAM(p.x, p.y);
  }
  void pointTo(LPARAM where) {
    POINT s{std::int16_t(LOWORD(where)), std::int16_t(HIWORD(where))};
    ClientToScreen(window, &s);
    SetCursorPos(s.x, s.y);
  }
  // Messages handled for a time; the number of the held arrow's repeat commands among them.
  int pump(DWORD ms) {
    int repeats = 0;
    const DWORD end = GetTickCount() + ms;
    while (GetTickCount() < end) {
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_COMMAND && LOWORD(m.wParam) == kNotebookRepeatCommand) ++repeats;
        DispatchMessageA(&m);
      }
      UpdateWindow(window);
      Sleep(5);
    }
    return repeats;
  }
  void click(LPARAM where) {
    SendMessageA(window, WM_MOUSEMOVE, 0, where);
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    SendMessageA(window, WM_LBUTTONUP, 0, where);
  }
  FormNotebook* book() { return static_cast<FormNotebook*>(nb); }
  UIObject* nb = nullptr;
};

TEST_F(RunningNotebook, AClickOnATabShowsItsPageAndTheFocusGoesIntoIt) {
  std::int32_t three = 3;
  ASSERT_EQ(0, UIOputProperty(nb, 274, &three));
  UIObject* second = NotebookNthPage(nb, 2);
  // A field on the second page, bound to the table's names.
  UIObject* o = CreateObjectOfClass(0, FindUIClassInfo("Field"));
  UICinsertChild(second, o, 1, nullptr, 0);
  LongRect fr{300, 800, 300 + 2880, 800 + 400};
  UIop<UICsetChildBoundsOp>(second, kSlotSetChildBounds)(second, o, &fr);
  bind(FFfield(o), 2);
  paint(window, true);
  EXPECT_EQ(NotebookNthPage(nb, 1), NotebookCurrentPage(nb));
  // The middle of the second tab (right of the first, 45 twips down for a page behind).
  click(at(1440 + 720, 45 + 150));
  EXPECT_EQ(second, NotebookCurrentPage(nb));
  UIObject* active = FMrecord(d)->activeObject;
  ASSERT_NE(nullptr, active);
  EXPECT_TRUE(active == second || FOBisInside(second, active)) << active->cls->className;
  EXPECT_EQ(o, active) << "the focus went on into the page's field, not " << active->cls->className;
}

TEST_F(RunningNotebook, APagesHotKeyShowsItAndTakesTheFocusIntoItsFirstFieldPastTheLabel) {
  UIObject* second = NotebookNthPage(nb, 2);
  UIObject* o = CreateObjectOfClass(0, FindUIClassInfo("Field"));
  UICinsertChild(second, o, 1, nullptr, 0);
  LongRect fr{300, 800, 300 + 2880, 800 + 400};
  UIop<UICsetChildBoundsOp>(second, kSlotSetChildBounds)(second, o, &fr);
  bind(FFfield(o), 2);
  paint(window, true);
  ASSERT_EQ(NotebookNthPage(nb, 1), NotebookCurrentPage(nb));
  ASSERT_EQ(0, UIop<int (*)(UIObject*)>(second, kFOSlotHotKey)(second));
  EXPECT_EQ(second, NotebookCurrentPage(nb));
  EXPECT_EQ(o, FMrecord(d)->activeObject);
}

TEST_F(RunningNotebook, AnArrowIsTheNotebooksBodyToTheMouse) {
  std::uint16_t on = 1;
  ASSERT_EQ(0, UIOputProperty(nb, 57, &on));
  LongRect r{};
  GlobalObjectBounds(nb, &r);
  int part = -1;
  EXPECT_EQ(nb, UIop<FOchildAtOp>(nb, kFOSlotChildAt)(nb, LongPoint{r.left + 4100, r.top + 100}, &part));
  EXPECT_EQ(1, part) << "no design cursor in a running form";
}

TEST_F(RunningNotebook, PageActionsMoveInTabOrderAndStopOrWrapAtTheEnds) {
  std::int32_t three = 3;
  ASSERT_EQ(0, UIOputProperty(nb, 274, &three));
  struct Case {
    int from, action, rc, to;
  };
  const Case cases[] = {
      {1, kActFieldNextPage, 0, 2},      {3, kActFieldNextPage, 33878, 3},   {1, kActFieldPriorPage, 33878, 1},
      {3, kActFieldPriorPage, 0, 2},     {3, kActFieldGroupForward, 0, 1},   {1, kActFieldGroupBackward, 0, 3},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0, NotebookShowPage(nb, c.from));
    ASSERT_EQ(0, KELmoveTo(d, NotebookCurrentPage(nb), 0));
    EXPECT_EQ(c.rc, FDMdoAction(d, nb, c.action)) << c.action << " from " << c.from;
    EXPECT_EQ(c.to, NotePageIndex(NotebookCurrentPage(nb))) << c.action << " from " << c.from;
  }
  // Rotating sends the current page to the end and shows the one after it.
  ASSERT_EQ(0, NotebookShowPage(nb, 1));
  UIObject* first = NotebookNthPage(nb, 1);
  UIObject* next = NotebookNthPage(nb, 2);
  EXPECT_EQ(0, FDMdoAction(d, nb, kActFieldRotate));
  EXPECT_EQ(first, NotebookNthPage(nb, 3));
  EXPECT_EQ(next, NotebookCurrentPage(nb));
  // A page that does not exist.
  EXPECT_EQ(33834, NotebookGoToPage(nb, 9, 1));
}

TEST_F(RunningNotebook, AHeldArrowRepeatsEveryThreeHundredMillisecondsOnlyWhileThePointerIsOnIt) {
  std::int32_t ten = 10, four = 4;
  std::uint16_t on = 1;
  ASSERT_EQ(0, UIOputProperty(nb, 274, &ten));
  ASSERT_EQ(0, UIOputProperty(nb, 272, &four));
  ASSERT_EQ(0, UIOputProperty(nb, 57, &on));
  paint(window, true);
  EXPECT_TRUE(ui::SavePng(window, outputPath("form_notebook_arrows.png")));
  const std::int32_t h = book()->tabHeight;
  const LPARAM right = at(4320 - h / 2, h / 2), away = at(1000, 1500);
  ASSERT_EQ(kNBRightArrow, NotebookArrowAt(nb, LongPoint{4320 - h / 2, h / 2}));
  ASSERT_EQ(kNBLeftArrow, NotebookArrowAt(nb, LongPoint{4320 - 3 * h / 2, h / 2}));
  // The button goes down with the pointer away from the test's windows (the press they see is
  // the one sent), then the pointer is put on the arrow.
  SetCursorPos(700, 700);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  pointTo(right);
  SendMessageA(window, WM_MOUSEMOVE, 0, right);
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, right);
  EXPECT_EQ(1, book()->firstVisible) << "the press scrolls once";
  EXPECT_TRUE(book()->notebookFlags & kNBArrowHeld);
  pump(150);
  EXPECT_EQ(1, book()->firstVisible) << "no repeat before 300 ms";
  pump(900);
  const int reached = book()->firstVisible;
  EXPECT_GE(reached, 2) << "the held arrow repeats";
  EXPECT_LE(reached, 4) << "at most every 300 ms";
  // Off the arrow the strip stays still and the command comes only now and then.
  pointTo(away);
  const int repeats = pump(900);
  EXPECT_EQ(reached, book()->firstVisible);
  EXPECT_LE(repeats, 5) << "the repeat waits instead of chasing itself";
  EXPECT_TRUE(book()->notebookFlags & kNBArrowHeld);
  pointTo(right);
  pump(700);
  EXPECT_GT(book()->firstVisible, reached) << "back on the arrow it goes on";
  // The release ends it.
  SetCursorPos(700, 700);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  SendMessageA(window, WM_LBUTTONUP, 0, right);
  EXPECT_FALSE(book()->notebookFlags & (kNBArrowHeld | kNBRightArrow | kNBLeftArrow));
  const int released = book()->firstVisible;
  pump(500);
  EXPECT_EQ(released, book()->firstVisible);
}

}  // namespace notebook_test
