// Selection in design mode (the current selection and its count, containers and their
// children, the hit part under the mouse, the nibs) and moving, resizing and embedding.
#include <cstdlib>
#include <string>

#include "docfixture.h"
#include "layoutrt/selection.h"
#include "layoutrt/shapes.h"
#include "uidriver/uidriver.h"

namespace selection_test {
namespace ui = vrplat::uidriver;

class Selection : public docfile_test::DocFileBase {
 protected:
  UIManager* form(UIObject** page) {
    UIManager* d = newDocument();
    *page = FormPageAdd(d);
    return d;
  }
  static UIObject* placeAt(UIObject* parent, const char* cls, LongRect r, const char* name = nullptr) {
    UIObject* o = add(parent, cls, name);
    o->objectFlags |= kUIOVisible;  // as the tools make them, and shown once
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    o->modeBits &= ~0x11000u;
    return o;
  }
  static bool selected(UIObject* o) { return static_cast<FormObj*>(o)->selectState & 0x1; }
  HWND shownForm(int width, int height, UIManager** form, HWND* frame) {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    if (!d) return nullptr;
    docs.push_back(d);
    *form = d;
    *frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    HWND window = *frame ? CreateFormMgrWindow(*frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr) : nullptr;
    if (window) UpdateWindow(window);
    return window;
  }
};

TEST_F(Selection, SelectingInsideAContainerDeselectsTheContainerAndTheTopLevelObjects) {
  UIManager* d = nullptr;
  HWND frame = nullptr;
  HWND w = shownForm(640, 420, &d, &frame);
  ASSERT_NE(nullptr, w);
  UIObject* page = FormPageNth(d, 1);
  UIObject* box = placeAt(page, "Box", {300, 300, 3300, 2700}, "Outer");
  UIObject* inner = placeAt(box, "Box", {600, 600, 1800, 1500}, "Inner");
  UIObject* a = placeAt(page, "Ellipse", {4200, 300, 6000, 1800}, "A");
  UIObject* b = placeAt(page, "Line", {4200, 2400, 7200, 3600}, "B");
  static_cast<FormBox*>(box)->fill = RGB(200, 220, 255);
  FormMgr* f = FMrecord(d);
  FOBSelect(box, 1);
  FOBSelect(a, 1);
  EXPECT_TRUE(selected(box));
  EXPECT_TRUE(selected(a)) << "two objects of one container stay selected together";
  EXPECT_EQ(2, f->selectionCount);
  FOBSelect(inner, 1);
  EXPECT_TRUE(selected(inner));
  EXPECT_FALSE(selected(box)) << "the container around it";
  EXPECT_FALSE(selected(a)) << "the top-level objects";
  EXPECT_EQ(inner, f->currentSelection);
  EXPECT_EQ(1, f->selectionCount);
  EXPECT_EQ(0x10u, static_cast<FormObj*>(box)->selectState & 0x10) << "a descendant is selected";
  FOBSelect(inner, 0);
  EXPECT_EQ(0u, static_cast<FormObj*>(box)->selectState & 0x10);
  // Three selected; deselecting the current one leaves two and another current.
  FOBSelect(box, 1);
  FOBSelect(a, 1);
  FOBSelect(b, 1);
  ASSERT_EQ(3, f->selectionCount);
  ASSERT_EQ(b, f->currentSelection);
  FOBSelect(b, 0);
  EXPECT_EQ(2, f->selectionCount);
  EXPECT_TRUE(f->currentSelection == box || f->currentSelection == a);
  // Selecting again with the other second bit makes it current without counting it twice.
  FOBSelect(box, 3);
  EXPECT_EQ(2, f->selectionCount);
  EXPECT_EQ(box, f->currentSelection);
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  const char* out = std::getenv("VR_TEST_OUTPUT");
  EXPECT_TRUE(ui::SavePng(w, std::string(out ? out : ".") + "/form_selection_nibs.png"));
  // The nibs are grey squares inverted over the corners: the top-left nib of the box.
  LongPoint corner[1] = {{300, 300}};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, corner, corner, 1);
  EXPECT_NE(ui::PixelAt(w, corner[0].x, corner[0].y), ui::PixelAt(w, corner[0].x + 20, corner[0].y + 20));
  DestroyWindow(frame);
}

TEST_F(Selection, AChildsNibWinsOverAnEarlierChildsBody) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  FormMgr* f = FMrecord(d);
  f->minInvalidW = 60;
  UIObject* under = placeAt(page, "Box", {0, 0, 2000, 2000}, "Under");
  UIObject* over = placeAt(page, "Box", {1000, 1000, 3000, 3000}, "Over");
  int part = 0;
  f->displayFlags &= ~0x8000u;  // not the outer object first: the children are searched
  // The later child is topmost: a point inside both hits it.
  EXPECT_EQ(over, FOBchildAtPoint(page, LongPoint{1500, 1500}, &part));
  EXPECT_EQ(1, part);
  // The first child selected: its bottom-right nib lies inside the later child's body.
  FOBSelect(under, 1);
  EXPECT_EQ(under, FOBchildAtPoint(page, LongPoint{2010, 2010}, &part));
  EXPECT_EQ(6, part);
  EXPECT_EQ(under, FOBchildAtPoint(page, LongPoint{1000, 2000}, &part));
  EXPECT_EQ(7, part);
  EXPECT_EQ(nullptr, FOBchildAtPoint(over, LongPoint{5000, 5000}, &part));
  EXPECT_EQ(1, FOBsetCursor(under, 6));
  EXPECT_EQ(0, FOBsetCursor(under, 1)) << "a body that edits no text leaves the cursor";
}

TEST_F(Selection, MovingWithPinsTheGridAndContainers) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  FormMgr* f = FMrecord(d);
  FMsetDocumentGridUnits(d, 1);
  UIObject* o = placeAt(page, "Box", {100, 100, 1100, 1100}, "O");
  // Pinned horizontally in design: a move keeps x.
  o->objectFlags |= 0x800;
  LongPoint by{500, 300};
  LongRect r;
  EXPECT_EQ(0x4 | 0x8, FOBnewBounds(o, 1, &by, &r));
  EXPECT_EQ(100, r.left);
  EXPECT_EQ(400, r.top);
  by = {200, 0};
  FOBnewBounds(o, 5, &by, &r);
  EXPECT_EQ(1300, r.right) << "the right nib still widens it";
  o->objectFlags &= ~0x800u;
  // SnapToGrid: the top-left nib snaps both edges, the right nib only the right.
  f->displayFlags |= kFMDispSnap;
  by = {10, 10};
  EXPECT_EQ(0x1 | 0x4, FOBnewBounds(o, 2, &by, &r));
  EXPECT_EQ(90, r.left);
  EXPECT_EQ(90, r.top);
  EXPECT_EQ(1100, r.right);
  by = {30, 30};
  EXPECT_EQ(0x2, FOBnewBounds(o, 5, &by, &r));
  EXPECT_EQ(1170, r.right);
  EXPECT_EQ(100, r.top);
  f->displayFlags &= ~kFMDispSnap;
  // A container whose extent follows its inner box stops shrinking at a child.
  UIObject* c = placeAt(page, "Box", {2000, 2000, 5000, 5000}, "C");
  placeAt(c, "Box", {100, 100, 2000, 1000}, "Child");
  static_cast<UIContainer*>(c)->scrollFlags |= 0x80;
  by = {-2500, 0};
  FOBnewBounds(c, 5, &by, &r);
  EXPECT_EQ(2000 + 2000, r.right) << "held by the child's right edge";
  // Without that flag the least size holds.
  static_cast<UIContainer*>(c)->scrollFlags &= ~0x80u;
  f->minInvalidW = 60;
  by = {-4000, 0};
  FOBnewBounds(c, 5, &by, &r);
  EXPECT_EQ(60, r.right - r.left);
}

TEST_F(Selection, ContainersTakeChildrenByContainObjectsAndDroppedObjectsAreEmbedded) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  UIObject* box = placeAt(page, "Box", {1000, 1000, 5000, 5000}, "Holder");
  UIObject* loose = placeAt(page, "Ellipse", {6000, 6000, 6500, 6500}, "Loose");
  static_cast<FormObj*>(box)->formFlags &= ~kFOContainObjects;
  EXPECT_EQ(33883, UIop<UICcanContainOp>(box, kSlotCanContain)(box, loose, 1));
  static_cast<FormObj*>(box)->formFlags |= kFOContainObjects;
  EXPECT_EQ(33881, UIop<UICcanContainOp>(box, kSlotCanContain)(box, loose, 1)) << "it lies outside the box";
  // Dragged over the box: it lands in the box at the same place on the form.
  ASSERT_EQ(0, FOBdragBy(loose, 1, LongPoint{-4000, -4000}));
  EXPECT_EQ(box, loose->container);
  EXPECT_EQ(1000, loose->left);
  EXPECT_EQ(1000, loose->top);
  // Dragged out past the box's edge it leaves the box and lands on the page where it was
  // dropped (the box at 1000, the ellipse 1000 into it, then 5000 further).
  ASSERT_EQ(0, FOBdragBy(loose, 1, LongPoint{5000, 0}));
  EXPECT_EQ(page, loose->container);
  EXPECT_EQ(1000 + 1000 + 5000, loose->left);
  EXPECT_EQ(2000, loose->top);
  EXPECT_EQ(nullptr, static_cast<UIContainer*>(box)->first) << "the box is empty";
  placeAt(page, "Box", {6000, 6000, 7000, 7000}, "Other");
  EXPECT_EQ(1, FOBobjectIndex(page, page));
  EXPECT_EQ(box, FOBobjectAt(page, 2));
  LongRect both{0, 0, 10000, 10000};
  EXPECT_EQ(nullptr, FOBchildInRect(page, &both)) << "several children overlap it";
  EXPECT_EQ(3, FOBcountChildrenInRect(page, &both)) << "the box, the ellipse dragged out of it, the other box";
  (void)d;
}

TEST_F(Selection, APlainFieldInAnEightPointFontIsTenAverageCharactersWide) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  FontId eight = fonPutSize(fonGetDefaultFont(1), 8);
  const TEXTMETRICA* tm = fonGetTextMetrics(eight, 1);
  ASSERT_NE(nullptr, tm);
  int dx = 0, dy = 0;
  fonLogPixels(1, &dx, &dy);
  const LongPoint size = FMestimateFieldSize(d, eight, 8);
  EXPECT_EQ(10 * tm->tmAveCharWidth * 1440 / dx, size.x);
  EXPECT_EQ((tm->tmHeight * 1440 + dy / 2) / dy, size.y);
}
}  // namespace selection_test
