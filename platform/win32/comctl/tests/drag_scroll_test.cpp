// Tree view and list view: drags that begin past the drag rectangle (through the real mouse
// path), drag images, drop highlight, hit-test flags, and scrolling with its scroll bars.
#include <cstring>
#include <string>
#include "comctl_fixture.h"
#include "win32/commctrl.h"
#include "win32/testhooks.h"
#include "win32/time.h"
#include "win32/uiinput.h"

namespace comctltest {
namespace drag_scroll_test {

// Drives tree views and list views through simulated mouse input and window messages, then checks
// what they report and where their rows lie. The fixture subclasses the parent made by ComctlTest:
// DragParentProc copies drag notifications into drags and passes everything on, so events still
// fills as well. Tests build a control with Tree or List, act on it through DragBy or
// SendMessageA, and compare the logs, scroll bars and item rectangles. Both logs keep growing
// within a test, so a test clears them where it counts from zero.
struct DragNote {
  int code;
  HTREEITEM item;  // tree
  int index;       // list
  LPARAM lParam;
  POINT at;
};
std::vector<DragNote> drags;
// The procedure that DragParentProc replaced; SetUp must store it before the swap, since messages
// to the parent are forwarded through it.
WNDPROC parentBase = nullptr;

LRESULT CALLBACK DragParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code == TVN_BEGINDRAGA || header->code == TVN_BEGINRDRAGA) {
      auto* note = reinterpret_cast<NMTREEVIEWA*>(lParam);
      drags.push_back({static_cast<int>(header->code), note->itemNew.hItem, -1, note->itemNew.lParam, note->ptDrag});
    } else if (header->code == LVN_BEGINDRAG || header->code == LVN_BEGINRDRAG) {
      auto* note = reinterpret_cast<NMLISTVIEW*>(lParam);
      drags.push_back({static_cast<int>(header->code), nullptr, note->iItem, note->lParam, note->ptAction});
    }
  }
  return CallWindowProcA(parentBase, window, message, wParam, lParam);
}

void Pump() {
  MSG msg;
  // The bound ends the loop even if handling a message keeps producing new ones, so the test
  // cannot hang here.
  for (int i = 0; i < 5000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Presses a button at `from` (client coordinates of `window`), moves by the offsets one after
// another, and lets go; the queue is worked after every step, as a person's input would come.
void DragBy(HWND window, POINT from, std::vector<POINT> moves, int button = vrplat::ui::kLeftButton) {
  POINT p = from;
  // Converted once: the offsets in moves count from the press point, not from the previous
  // position. With {cx, 0} then {-cx, cx} the pointer ends cx to the left of the press, not back
  // at its column.
  ClientToScreen(window, &p);
  vrplat::ui::MouseMove(p.x, p.y);
  vrplat::ui::MouseButton(p.x, p.y, button, true);
  Pump();
  for (POINT d : moves) {
    vrplat::ui::MouseMove(p.x + d.x, p.y + d.y);
    Pump();
  }
  // The button comes up where the last move left the pointer; without moves that is the press
  // point, which makes a plain click.
  POINT last = moves.empty() ? POINT{0, 0} : moves.back();
  vrplat::ui::MouseButton(p.x + last.x, p.y + last.y, button, false);
  Pump();
  vrplat::AdvanceClock(2000);  // no double click with the next press
}

int Count(int code) {
  int n = 0;
  for (const Event& e : events) n += e.code == code;
  return n;
}

class DragScroll : public ComctlTest {
 protected:
  void SetUp() override {
    ComctlTest::SetUp();
    drags.clear();
    parentBase = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC));
    SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DragParentProc));
  }
  void TearDown() override {
    Pump();
    ComctlTest::TearDown();
  }
  // Makes a flat tree and fills items with its handles. Each call discards the handles of the tree
  // before, so a test with two trees must be done with the first one's items before it builds the
  // second.
  HWND Tree(int count, DWORD style = 0) {
    HWND tree = Child(WC_TREEVIEWA, style, 10, 10, 200, 150);
    items.clear();
    for (int n = 0; n < count; ++n) {
      std::string text = "Item " + std::to_string(n);
      TVINSERTSTRUCTA insert{};
      insert.hParent = TVI_ROOT;
      insert.hInsertAfter = TVI_LAST;
      insert.item.mask = TVIF_TEXT | TVIF_PARAM;
      insert.item.pszText = text.data();
      // Distinct from the index, so a drag note proves that the item's own value came through:
      // item 1 carries 1001.
      insert.item.lParam = 1000 + n;
      items.push_back(TreeView_InsertItem(tree, &insert));
    }
    events.clear();
    return tree;
  }
  POINT LabelPoint(HWND tree, HTREEITEM item) {
    RECT r;
    // TVM_GETITEMRECT takes the item handle in the first bytes of the same RECT that receives the
    // result. memcpy puts it there whatever the handle's size, which may span left and top.
    std::memcpy(&r, &item, sizeof item);
    EXPECT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
    return {r.left + 4, (r.top + r.bottom) / 2};
  }
  // Makes a list with one column, whose width decides whether a report view overflows sideways:
  // 120 fits the 250 pixel window, 500 does not. Row n carries 2000 + n.
  HWND List(int count, DWORD style = LVS_REPORT, int width = 120) {
    HWND list = Child(WC_LISTVIEWA, style, 10, 10, 250, 150);
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = width;
    column.pszText = const_cast<char*>("Name");
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    for (int n = 0; n < count; ++n) {
      std::string text = "Row " + std::to_string(n);
      LVITEMA item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = n;
      item.pszText = text.data();
      item.lParam = 2000 + n;
      SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    events.clear();
    return list;
  }
  SCROLLINFO Bar(HWND window, int bar) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window, bar, &info);
    return info;
  }
  std::vector<HTREEITEM> items;
};

TEST_F(DragScroll, TreeDragBeginsPastTheDragRectangle) {
  HWND tree = Tree(3);
  POINT at = LabelPoint(tree, items[1]);
  int cx = GetSystemMetrics(SM_CXDRAG);
  DragBy(tree, at, {{cx, 0}, {-cx, cx}});  // within the rectangle: a click
  EXPECT_TRUE(drags.empty());
  EXPECT_EQ(Count(static_cast<int>(NM_CLICK)), 1);
  EXPECT_EQ(TreeView_GetSelection(tree), items[1]);

  events.clear();
  // The first offset stays inside, the second is one pixel past the edge and starts the drag, the
  // third must not start another.
  DragBy(tree, at, {{1, 1}, {cx + 1, 0}, {30, 20}});
  ASSERT_EQ(drags.size(), 1u);  // once, at the first move out
  EXPECT_EQ(drags[0].code, static_cast<int>(TVN_BEGINDRAGA));
  EXPECT_EQ(drags[0].item, items[1]);
  EXPECT_EQ(drags[0].lParam, 1001);
  // The note gives the press point, not the place where the pointer crossed the edge.
  EXPECT_EQ(drags[0].at.x, at.x);
  EXPECT_EQ(drags[0].at.y, at.y);
  EXPECT_EQ(Count(static_cast<int>(NM_CLICK)), 0);  // the release ends the drag, not a click
  EXPECT_EQ(GetCapture(), nullptr);

  drags.clear();
  DragBy(tree, LabelPoint(tree, items[2]), {{0, 10}}, vrplat::ui::kRightButton);
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0].code, static_cast<int>(TVN_BEGINRDRAGA));
  EXPECT_EQ(drags[0].item, items[2]);

  // Not on an item (below the last row), or with TVS_DISABLEDRAGDROP: no drag.
  drags.clear();
  DragBy(tree, {20, 140}, {{30, 0}});
  HWND fixed = Tree(2, TVS_DISABLEDRAGDROP);
  // Both trees are created at the same place; moved to x = 220 this one lies clear of the first,
  // which ends at 210, so the mouse input reaches it.
  SetWindowPos(fixed, nullptr, 220, 10, 150, 100, SWP_NOZORDER);
  DragBy(fixed, LabelPoint(fixed, items[0]), {{20, 0}});
  EXPECT_TRUE(drags.empty());
}

TEST_F(DragScroll, TreeDragImageDropHighlightAndHitFlags) {
  HWND tree = Tree(3);
  HIMAGELIST image = TreeView_CreateDragImage(tree, items[0]);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(image), 1);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(image, &cx, &cy);
  EXPECT_EQ(cy, static_cast<int>(SendMessageA(tree, TVM_GETITEMHEIGHT, 0, 0)));
  RECT label;
  std::memcpy(&label, &items[0], sizeof items[0]);
  SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label));
  EXPECT_EQ(cx, label.right - label.left);
  ImageList_Destroy(image);
  EXPECT_EQ(TreeView_CreateDragImage(tree, reinterpret_cast<HTREEITEM>(0x1234)), nullptr);

  EXPECT_TRUE(TreeView_SelectDropTarget(tree, items[2]));
  EXPECT_EQ(TreeView_GetDropHilight(tree), items[2]);
  TVITEMA get{};
  get.mask = TVIF_STATE;
  get.hItem = items[2];
  get.stateMask = TVIS_DROPHILITED;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get));
  EXPECT_EQ(get.state, static_cast<UINT>(TVIS_DROPHILITED));
  EXPECT_TRUE(TreeView_SelectDropTarget(tree, nullptr));
  EXPECT_EQ(TreeView_GetDropHilight(tree), nullptr);

  RECT client;
  GetClientRect(tree, &client);
  // client.right and client.bottom are the first coordinates outside, so a point on them already
  // counts as right of or below the client area. Outside both ways the flags combine; inside but
  // under the last row the answer is TVHT_NOWHERE.
  struct Case {
    POINT pt;
    UINT flags;
  } cases[] = {
      {{-3, -3}, TVHT_ABOVE | TVHT_TOLEFT},
      {{client.right + 1, 10}, TVHT_TORIGHT},
      {{10, client.bottom}, TVHT_BELOW},
      {{client.right, client.bottom + 5}, TVHT_BELOW | TVHT_TORIGHT},
      {{5, client.bottom - 2}, TVHT_NOWHERE},
      {{label.left + 2, label.top + 2}, TVHT_ONITEMLABEL},
      {{label.right + 5, label.top + 2}, TVHT_ONITEMRIGHT},
  };
  for (const Case& c : cases) {
    TVHITTESTINFO hit{c.pt, 0, nullptr};
    SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(hit.flags, c.flags) << c.pt.x << "," << c.pt.y;
  }
}

TEST_F(DragScroll, ListDragsAndHitFlags) {
  HWND list = List(3);
  RECT r{};
  // LVM_GETITEMRECT reads the wanted part of the item from left before it overwrites the
  // rectangle.
  r.left = LVIR_LABEL;
  SendMessageA(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  POINT at{r.left + 5, (r.top + r.bottom) / 2};
  DragBy(list, at, {{2, 2}});
  EXPECT_TRUE(drags.empty());
  DragBy(list, at, {{8, 0}});
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0].code, static_cast<int>(LVN_BEGINDRAG));
  EXPECT_EQ(drags[0].index, 2);
  EXPECT_EQ(drags[0].lParam, 2002);
  EXPECT_EQ(drags[0].at.x, at.x);
  DragBy(list, at, {{0, -9}}, vrplat::ui::kRightButton);
  ASSERT_EQ(drags.size(), 2u);
  EXPECT_EQ(drags[1].code, static_cast<int>(LVN_BEGINRDRAG));

  // Starts at a value the row's corner does not have, so the checks below fail if the call leaves
  // it unset.
  POINT origin{-1, -1};
  HIMAGELIST image = ListView_CreateDragImage(list, 2, &origin);
  ASSERT_NE(image, nullptr);
  RECT bounds{};
  bounds.left = LVIR_BOUNDS;
  SendMessageA(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&bounds));
  EXPECT_EQ(origin.x, bounds.left);
  EXPECT_EQ(origin.y, bounds.top);
  ImageList_Destroy(image);

  RECT client;
  GetClientRect(list, &client);
  LVHITTESTINFO hit{{-1, -1}, 0, 0, 0};
  EXPECT_EQ(ListView_HitTest(list, &hit), -1);
  EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ABOVE | LVHT_TOLEFT));
  hit = {{client.right + 2, client.bottom + 2}, 0, 0, 0};
  ListView_HitTest(list, &hit);
  EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_BELOW | LVHT_TORIGHT));
  hit = {{at.x, at.y}, 0, 0, 0};
  EXPECT_EQ(ListView_HitTest(list, &hit), 2);
  EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ONITEMLABEL));
}

TEST_F(DragScroll, TreeScrollsRowsAndKeepsTheSelectionInView) {
  HWND few = Tree(3);
  EXPECT_FALSE(GetWindowLongA(few, GWL_STYLE) & WS_VSCROLL);
  DestroyWindow(few);

  HWND tree = Tree(30);
  EXPECT_TRUE(GetWindowLongA(tree, GWL_STYLE) & WS_VSCROLL);
  int page = static_cast<int>(TreeView_GetVisibleCount(tree));
  RECT client;
  GetClientRect(tree, &client);
  // A row cut off at the bottom does not count: 150 pixels with 16 pixel rows would give a page of
  // 9.
  EXPECT_EQ(page, client.bottom / static_cast<int>(SendMessageA(tree, TVM_GETITEMHEIGHT, 0, 0)));
  ASSERT_GT(page, 2);
  ASSERT_LT(page, 30);
  SCROLLINFO bar = Bar(tree, SB_VERT);
  EXPECT_EQ(bar.nMin, 0);
  // nMax is the index of the last row, not the row count, so the furthest position is nMax + 1 -
  // nPage, that is 30 - page.
  EXPECT_EQ(bar.nMax, 29);
  EXPECT_EQ(bar.nPage, static_cast<UINT>(page));
  EXPECT_EQ(bar.nPos, 0);

  auto top = [&] { return TreeView_GetFirstVisible(tree); };
  // Each step starts from the top row the one before it left, so their order matters. With a page
  // of 9 the tops run 1, 10, 9, 21, 21, 0, 0, 7, 10, 4. The wheel moves three rows for a delta of
  // 120, so -120 goes from 7 to 10 and 240 goes back six rows to 4.
  struct Step {
    UINT message;
    WPARAM wParam;
    int top;
  } steps[] = {
      {WM_VSCROLL, SB_LINEDOWN, 1},
      {WM_VSCROLL, SB_PAGEDOWN, 1 + page},
      {WM_VSCROLL, SB_LINEUP, page},
      {WM_VSCROLL, SB_BOTTOM, 30 - page},
      {WM_VSCROLL, SB_LINEDOWN, 30 - page},  // no further than the last row
      {WM_VSCROLL, SB_TOP, 0},
      {WM_VSCROLL, SB_LINEUP, 0},
      {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 7), 7},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 10},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 4},
  };
  for (const Step& s : steps) {
    SendMessageA(tree, s.message, s.wParam, 0);
    EXPECT_EQ(top(), items[s.top]) << s.message << " " << s.wParam;
    EXPECT_EQ(Bar(tree, SB_VERT).nPos, s.top);
  }
  // Rows and hit tests follow the scrolled position.
  TVHITTESTINFO hit{{20, 2}, 0, nullptr};
  EXPECT_EQ(TreeView_HitTest(tree, &hit), items[4]);
  RECT rect;
  std::memcpy(&rect, &items[4], sizeof items[4]);
  SendMessageA(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(rect.top, 0);

  // Selection by keys, TVM_ENSUREVISIBLE and TVGN_FIRSTVISIBLE scroll as needed.
  SetFocus(tree);
  TreeView_SelectItem(tree, items[4]);
  SendMessageA(tree, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(TreeView_GetSelection(tree), items[29]);
  EXPECT_EQ(top(), items[30 - page]);
  SendMessageA(tree, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(top(), items[0]);
  // Page Down from row 0 selects the last whole row in view and scrolls nothing; the Down key
  // after it needs one more row, so the top moves by one.
  SendMessageA(tree, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(TreeView_GetSelection(tree), items[page - 1]);
  EXPECT_EQ(top(), items[0]);
  SendMessageA(tree, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(top(), items[1]);
  // An item below the view scrolls in as the last row, an item above it as the first. With a page
  // of 9, item 20 puts row 12 on top, while item 2 itself becomes the top row.
  EXPECT_TRUE(TreeView_EnsureVisible(tree, items[20]));
  EXPECT_EQ(top(), items[20 - page + 1]);
  EXPECT_TRUE(TreeView_EnsureVisible(tree, items[2]));
  EXPECT_EQ(top(), items[2]);
  EXPECT_TRUE(TreeView_SelectSetFirstVisible(tree, items[12]));
  EXPECT_EQ(top(), items[12]);
  EXPECT_TRUE(TreeView_SelectSetFirstVisible(tree, items[29]));
  EXPECT_EQ(top(), items[30 - page]);

  // The rows are drawn where they now lie: the selection on the first row.
  TreeView_SelectItem(tree, items[12]);
  EXPECT_EQ(top(), items[12]);
  RECT label;
  std::memcpy(&label, &items[12], sizeof items[12]);
  SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label));
  EXPECT_EQ(label.top, 0);
  EXPECT_EQ(vrplat::ui::ReadPixel(tree, label.left + 1, label.top + 1), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(vrplat::ui::ReadPixel(tree, label.left + 1, label.bottom + 1), GetSysColor(COLOR_WINDOW));

  // Deleting rows pulls the view back; with few rows left the bar goes.
  for (int n = 29; n >= 3; --n) TreeView_DeleteItem(tree, items[n]);
  EXPECT_EQ(top(), items[0]);
  EXPECT_FALSE(GetWindowLongA(tree, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(DragScroll, TreeHorizontalScrollForWideLabels) {
  HWND tree = Tree(2);
  TVINSERTSTRUCTA insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<char*>("A label far wider than the tree view that shows it, and then some more");
  HTREEITEM wide = TreeView_InsertItem(tree, &insert);
  EXPECT_TRUE(GetWindowLongA(tree, GWL_STYLE) & WS_HSCROLL);
  RECT before;
  std::memcpy(&before, &wide, sizeof wide);
  SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&before));
  // The size of a line step is left open: the test asks that the label moved left and that the bar
  // position equals the shift in pixels.
  SendMessageA(tree, WM_HSCROLL, SB_LINERIGHT, 0);
  SendMessageA(tree, WM_HSCROLL, SB_LINERIGHT, 0);
  RECT after;
  std::memcpy(&after, &wide, sizeof wide);
  SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&after));
  int moved = before.left - after.left;
  EXPECT_GT(moved, 0);
  EXPECT_EQ(Bar(tree, SB_HORZ).nPos, moved);
  SendMessageA(tree, WM_HSCROLL, SB_RIGHT, 0);
  SCROLLINFO bar = Bar(tree, SB_HORZ);
  // Fully right, the last page ends at nMax: with nMax 399 and nPage 200 the position would be
  // 200.
  EXPECT_EQ(bar.nPos, bar.nMax + 1 - static_cast<int>(bar.nPage));
  SendMessageA(tree, WM_HSCROLL, SB_LEFT, 0);
  EXPECT_EQ(Bar(tree, SB_HORZ).nPos, 0);
  TreeView_DeleteItem(tree, wide);
  EXPECT_FALSE(GetWindowLongA(tree, GWL_STYLE) & WS_HSCROLL);
}

TEST_F(DragScroll, ListReportScrollsRows) {
  HWND list = List(40);
  EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
  EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL);
  int page = ListView_GetCountPerPage(list);
  ASSERT_GT(page, 2);
  SCROLLINFO bar = Bar(list, SB_VERT);
  EXPECT_EQ(bar.nMax, 39);
  EXPECT_EQ(bar.nPage, static_cast<UINT>(page));
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  int row = r.bottom - r.top;

  // In report view the vertical distance is given in pixels, so three row heights move the top
  // index by 3.
  EXPECT_TRUE(ListView_Scroll(list, 0, 3 * row));
  EXPECT_EQ(ListView_GetTopIndex(list), 3);
  // With 16 pixel rows this is -9, a little over half a row, which rounds to one whole row up: 3
  // becomes 2.
  EXPECT_TRUE(ListView_Scroll(list, 0, -row / 2 - 1));  // rounded to whole rows
  EXPECT_EQ(ListView_GetTopIndex(list), 2);
  SendMessageA(list, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(ListView_GetTopIndex(list), 2 + page);
  SendMessageA(list, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(ListView_GetTopIndex(list), 40 - page);
  EXPECT_EQ(Bar(list, SB_VERT).nPos, 40 - page);
  SendMessageA(list, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(ListView_GetTopIndex(list), 40 - page - 3);
  EXPECT_TRUE(ListView_EnsureVisible(list, 1, FALSE));
  EXPECT_EQ(ListView_GetTopIndex(list), 1);
  EXPECT_FALSE(ListView_EnsureVisible(list, 40, FALSE));

  SetFocus(list);
  SendMessageA(list, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(ListView_GetTopIndex(list), 40 - page);
  SendMessageA(list, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(ListView_GetTopIndex(list), 0);

  // A hit test and item rectangles follow the top row.
  SendMessageA(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5), 0);
  EXPECT_EQ(ListView_GetTopIndex(list), 5);
  r = {};
  r.left = LVIR_BOUNDS;
  SendMessageA(list, LVM_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&r));
  LVHITTESTINFO hit{{10, r.top + 2}, 0, 0, 0};
  EXPECT_EQ(ListView_HitTest(list, &hit), 5);

  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(ListView_GetTopIndex(list), 0);
  EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(DragScroll, ListReportScrollsAcrossAndListViewByColumns) {
  HWND wide = List(3, LVS_REPORT, 500);
  EXPECT_TRUE(GetWindowLongA(wide, GWL_STYLE) & WS_HSCROLL);
  // Sideways a report view scrolls by pixels, so the row's left edge goes to -50 and the bar
  // stands at 50.
  EXPECT_TRUE(ListView_Scroll(wide, 50, 0));
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageA(wide, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, -50);
  EXPECT_EQ(Bar(wide, SB_HORZ).nPos, 50);
  SendMessageA(wide, WM_HSCROLL, SB_LEFT, 0);
  EXPECT_EQ(Bar(wide, SB_HORZ).nPos, 0);
  DestroyWindow(wide);

  HWND list = List(60, LVS_LIST);
  EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL);
  RECT first{};
  first.left = LVIR_BOUNDS;
  SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  RECT client;
  GetClientRect(list, &client);
  // Items run down a column and then on to the next, so this is also the index that heads the
  // second column: a 130 pixel client with 16 pixel rows would give 8.
  int perColumn = client.bottom / (first.bottom - first.top);
  ASSERT_GT(perColumn, 0);
  // List view scrolls by whole columns: 100 pixels come to one column here, and the bar counts
  // columns, not pixels.
  EXPECT_TRUE(ListView_Scroll(list, 100, 0));
  EXPECT_EQ(ListView_GetTopIndex(list), perColumn);
  EXPECT_EQ(Bar(list, SB_HORZ).nPos, 1);
  SendMessageA(list, WM_HSCROLL, SB_LINELEFT, 0);
  EXPECT_EQ(ListView_GetTopIndex(list), 0);
  EXPECT_TRUE(ListView_EnsureVisible(list, 59, FALSE));
  RECT last{};
  last.left = LVIR_BOUNDS;
  SendMessageA(list, LVM_GETITEMRECT, 59, reinterpret_cast<LPARAM>(&last));
  EXPECT_GE(last.left, 0);
  EXPECT_LE(last.right, client.right);
}

}  // namespace drag_scroll_test
}  // namespace comctltest
