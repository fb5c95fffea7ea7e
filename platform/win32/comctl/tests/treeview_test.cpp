// Tree view: insertion order (first, last, sorted, after an item), navigation with every
// TVGN_* code, the notifications of selecting, expanding and deleting, keys and sorting.
#include <cstring>
#include <map>
#include <string>
#include "comctl_fixture.h"

namespace comctltest {
namespace treeview_test {

class TreeView : public ComctlTest {
 protected:
  HWND tree = nullptr;
  std::map<std::string, HTREEITEM> items;
  void SetUp() override {
    ComctlTest::SetUp();
    tree = Child(WC_TREEVIEWA, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 10, 10, 200, 200);
  }
  HTREEITEM Add(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST, LPARAM param = 0) {
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPSTR>(text);
    insert.item.lParam = param;
    HTREEITEM item = TreeView_InsertItem(tree, &insert);
    EXPECT_NE(item, nullptr) << text;
    items[text] = item;
    return item;
  }
  std::string Text(HTREEITEM item) {
    if (!item) return "(null)";
    char text[64] = {};
    TVITEMA info{};
    info.mask = TVIF_TEXT | TVIF_HANDLE;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info));
    return text;
  }
  std::vector<std::string> Children(HTREEITEM parent) {
    std::vector<std::string> out;
    for (HTREEITEM c = TreeView_GetNextItem(tree, parent == TVI_ROOT ? nullptr : parent, TVGN_CHILD); c;
         c = TreeView_GetNextItem(tree, c, TVGN_NEXT))
      out.push_back(Text(c));
    return out;
  }
  // A small tree: Tables { Orders, Customers { Addresses } }, Forms, Reports.
  void Build() {
    HTREEITEM tables = Add("Tables");
    Add("Orders", tables);
    HTREEITEM customers = Add("Customers", tables);
    Add("Addresses", customers);
    Add("Forms");
    Add("Reports");
    events.clear();
  }
};

TEST_F(TreeView, InsertionOrderAndSorting) {
  HTREEITEM root = Add("M");
  Add("C", root);
  Add("A", root, TVI_FIRST);
  Add("B", root, TVI_SORT);
  Add("Z", root, TVI_SORT);
  Add("Y", root, items["A"]);
  EXPECT_EQ(Children(root), (std::vector<std::string>{"A", "Y", "B", "C", "Z"}));
  EXPECT_TRUE(SendMessageA(tree, TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(root)));
  EXPECT_EQ(Children(root), (std::vector<std::string>{"A", "B", "C", "Y", "Z"}));
  EXPECT_EQ(TreeView_GetCount(tree), 6u);

  // By callback on the item parameters: here the reverse of the text order.
  int n = 0;
  for (HTREEITEM c = TreeView_GetNextItem(tree, root, TVGN_CHILD); c; c = TreeView_GetNextItem(tree, c, TVGN_NEXT)) {
    TVITEMA info{};
    info.mask = TVIF_PARAM | TVIF_HANDLE;
    info.hItem = c;
    info.lParam = n++;
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&info));
  }
  TVSORTCB sort{root, [](LPARAM a, LPARAM b, LPARAM) CALLBACK -> int { return static_cast<int>(b - a); }, 0};
  EXPECT_TRUE(SendMessageA(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort)));
  EXPECT_EQ(Children(root), (std::vector<std::string>{"Z", "Y", "C", "B", "A"}));
  TVINSERTSTRUCTA bad{};
  bad.hParent = reinterpret_cast<HTREEITEM>(0x1234);
  EXPECT_EQ(TreeView_InsertItem(tree, &bad), nullptr);
}

TEST_F(TreeView, NavigationTable) {
  Build();
  TreeView_Expand(tree, items["Tables"], TVE_EXPAND);
  struct Case {
    const char* from;  // nullptr: no item
    UINT code;
    const char* expected;
  } cases[] = {
      {nullptr, TVGN_ROOT, "Tables"},
      {nullptr, TVGN_CHILD, "Tables"},
      {"Tables", TVGN_NEXT, "Forms"},
      {"Reports", TVGN_NEXT, "(null)"},
      {"Forms", TVGN_PREVIOUS, "Tables"},
      {"Tables", TVGN_PREVIOUS, "(null)"},
      {"Customers", TVGN_PARENT, "Tables"},
      {"Tables", TVGN_PARENT, "(null)"},
      {"Tables", TVGN_CHILD, "Orders"},
      {"Orders", TVGN_CHILD, "(null)"},
      {"Tables", TVGN_NEXTVISIBLE, "Orders"},
      {"Customers", TVGN_NEXTVISIBLE, "Forms"},  // Customers collapsed
      {"Forms", TVGN_PREVIOUSVISIBLE, "Customers"},
      {"Addresses", TVGN_NEXTVISIBLE, "(null)"},  // hidden item
      {nullptr, TVGN_FIRSTVISIBLE, "Tables"},
      {nullptr, TVGN_LASTVISIBLE, "Reports"},
      {nullptr, TVGN_CARET, "(null)"},
  };
  for (const Case& c : cases) {
    HTREEITEM from = c.from ? items[c.from] : nullptr;
    EXPECT_EQ(Text(TreeView_GetNextItem(tree, from, c.code)), c.expected)
        << (c.from ? c.from : "null") << " code " << c.code;
  }
  EXPECT_EQ(TreeView_GetNextItem(tree, reinterpret_cast<HTREEITEM>(0x4321), TVGN_NEXT), nullptr);
}

TEST_F(TreeView, SelectAndExpandNotifications) {
  Build();
  const int changing = static_cast<int>(TVN_SELCHANGINGA), changed = static_cast<int>(TVN_SELCHANGEDA);
  const int expanding = static_cast<int>(TVN_ITEMEXPANDINGA), expanded = static_cast<int>(TVN_ITEMEXPANDEDA);
  // Selecting a hidden item expands its ancestors first.
  EXPECT_TRUE(TreeView_SelectItem(tree, items["Addresses"]));
  std::vector<Event> expected{{WM_NOTIFY, changing, 0},  {WM_NOTIFY, expanding, 0}, {WM_NOTIFY, expanded, 0},
                              {WM_NOTIFY, expanding, 0}, {WM_NOTIFY, expanded, 0},  {WM_NOTIFY, changed, 0}};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(TreeView_GetSelection(tree), items["Addresses"]);
  TVITEMA info{};
  info.mask = TVIF_STATE | TVIF_HANDLE;
  info.hItem = items["Tables"];
  info.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.state, static_cast<UINT>(TVIS_EXPANDED));

  // Collapsing an ancestor of the selection moves the selection to it; a second expand
  // through the message is not announced again.
  events.clear();
  TreeView_Expand(tree, items["Tables"], TVE_COLLAPSE);
  EXPECT_EQ(TreeView_GetSelection(tree), items["Tables"]);
  EXPECT_EQ(events, (std::vector<Event>{{WM_NOTIFY, changing, 0}, {WM_NOTIFY, changed, 0}}));
  events.clear();
  EXPECT_TRUE(TreeView_Expand(tree, items["Tables"], TVE_EXPAND));
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(TreeView_Expand(tree, items["Forms"], TVE_EXPAND));  // no children

  // The parent can refuse a selection change and an expansion.
  vetoCode = TVN_SELCHANGINGA;
  EXPECT_FALSE(TreeView_SelectItem(tree, items["Forms"]));
  EXPECT_EQ(TreeView_GetSelection(tree), items["Tables"]);
  vetoCode = TVN_ITEMEXPANDINGA;
  TreeView_Expand(tree, items["Customers"], TVE_COLLAPSE);
  TVINSERTSTRUCTA insert{};
  insert.hParent = items["Forms"];
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<LPSTR>("Entry");
  EXPECT_NE(TreeView_InsertItem(tree, &insert), nullptr);
  EXPECT_FALSE(TreeView_Expand(tree, items["Forms"], TVE_EXPAND));
  vetoCode = 0;
  UpdateWindow(tree);
}

TEST_F(TreeView, KeysAndMouse) {
  Build();
  TreeView_SelectItem(tree, items["Tables"]);
  struct Key {
    WPARAM key;
    const char* selected;
    bool tablesExpanded;
  } keys[] = {
      {VK_RIGHT, "Tables", true}, {VK_RIGHT, "Orders", true}, {VK_DOWN, "Customers", true},
      {VK_DOWN, "Forms", true},   {VK_UP, "Customers", true}, {VK_LEFT, "Tables", true},
      {VK_LEFT, "Tables", false}, {VK_END, "Reports", false}, {VK_HOME, "Tables", false},
  };
  for (const Key& k : keys) {
    SendMessageA(tree, WM_KEYDOWN, k.key, 0);
    EXPECT_EQ(Text(TreeView_GetSelection(tree)), k.selected) << "key " << k.key;
    TVITEMA info{};
    info.mask = TVIF_STATE | TVIF_HANDLE;
    info.hItem = items["Tables"];
    info.stateMask = TVIS_EXPANDED;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ((info.state & TVIS_EXPANDED) != 0, k.tablesExpanded) << "key " << k.key;
  }
  // Every key is offered to the parent first.
  int keydowns = 0;
  for (const Event& e : events) keydowns += e.code == static_cast<int>(TVN_KEYDOWN);
  EXPECT_EQ(keydowns, 9);

  // A click on a label selects by mouse; on the button it toggles.
  RECT rect;
  HTREEITEM forms = items["Forms"];
  std::memcpy(&rect, &forms, sizeof forms);
  ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)));
  SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rect.left + 3, rect.top + 3));
  EXPECT_EQ(TreeView_GetSelection(tree), forms);
  TVHITTESTINFO hit{{rect.left + 3, rect.top + 3}, 0, nullptr};
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), forms);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_ONITEMLABEL));
  HTREEITEM tables = items["Tables"];
  std::memcpy(&rect, &tables, sizeof tables);
  SendMessageA(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&rect));
  hit = {{2 + 4, (rect.top + rect.bottom) / 2}, 0, nullptr};
  SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_ONITEMBUTTON));
  SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(hit.pt.x, hit.pt.y));
  EXPECT_EQ(Text(TreeView_GetNextItem(tree, tables, TVGN_NEXTVISIBLE)), "Orders");
}

TEST_F(TreeView, DeletingAnnouncesEveryItemAndMovesTheSelection) {
  Build();
  TreeView_SelectItem(tree, items["Customers"]);
  events.clear();
  EXPECT_TRUE(TreeView_DeleteItem(tree, items["Tables"]));
  // The selection moves to the next top-level item; then Addresses, Customers, Orders, Tables go.
  std::vector<int> codes;
  for (const Event& e : events) codes.push_back(e.code);
  const int del = static_cast<int>(TVN_DELETEITEMA);
  EXPECT_EQ(codes, (std::vector<int>{static_cast<int>(TVN_SELCHANGINGA), static_cast<int>(TVN_SELCHANGEDA), del, del,
                                     del, del}));
  EXPECT_EQ(TreeView_GetSelection(tree), items["Forms"]);
  EXPECT_EQ(TreeView_GetCount(tree), 2u);
  EXPECT_FALSE(TreeView_DeleteItem(tree, items["Orders"]));  // already gone
  EXPECT_TRUE(TreeView_DeleteItem(tree, TVI_ROOT));
  EXPECT_EQ(TreeView_GetCount(tree), 0u);
  EXPECT_EQ(TreeView_GetSelection(tree), nullptr);
}

// TVN_DELETEITEM names the item by its handle and parameter (TVIF_HANDLE | TVIF_PARAM),
// for each item of a deleted branch and for TVI_ROOT alike.
TEST_F(TreeView, DeletedItemNoticeCarriesHandleAndParam) {
  HTREEITEM tables = Add("Tables", TVI_ROOT, TVI_LAST, 10);
  HTREEITEM orders = Add("Orders", tables, TVI_LAST, 11);
  HTREEITEM forms = Add("Forms", TVI_ROOT, TVI_LAST, 20);
  std::vector<TVITEMA> told;
  noticeHook = [&](const NMHDR* header) {
    if (header->code != TVN_DELETEITEMA) return;
    told.push_back(reinterpret_cast<const NMTREEVIEWA*>(header)->itemOld);
  };
  struct Case {
    HTREEITEM deleted;
    std::vector<std::pair<HTREEITEM, LPARAM>> announced;
  } cases[] = {
      {tables, {{orders, 11}, {tables, 10}}},
      {TVI_ROOT, {{forms, 20}}},
  };
  for (const Case& c : cases) {
    told.clear();
    EXPECT_TRUE(TreeView_DeleteItem(tree, c.deleted));
    ASSERT_EQ(told.size(), c.announced.size());
    for (size_t n = 0; n < told.size(); ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(told[n].mask, static_cast<UINT>(TVIF_HANDLE | TVIF_PARAM));
      EXPECT_EQ(told[n].hItem, c.announced[n].first);
      EXPECT_EQ(told[n].lParam, c.announced[n].second);
    }
  }
}

}  // namespace treeview_test
}  // namespace comctltest
