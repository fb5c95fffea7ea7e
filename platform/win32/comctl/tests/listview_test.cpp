// List view: report columns and sub-items, the item-changed notifications of a selection,
// sorting by callback, finding, deleting, text callbacks and column clicks.
#include <string>
#include "comctl_fixture.h"

namespace comctltest {
namespace listview_test {

// Tests call Make first, because the other helpers send their messages to the window it stores in
// list. The helpers drive the control with plain messages, and Codes reads back from the fixture's
// events what the parent was told in return.
class ListView : public ComctlTest {
 protected:
  HWND list = nullptr;
  void Make(DWORD style) {
    list = Child(WC_LISTVIEWA, LVS_REPORT | LVS_SHOWSELALWAYS | style, 10, 10, 300, 200);
    const char* titles[] = {"Name", "Size"};
    for (int n = 0; n < 2; ++n) {
      LVCOLUMNA column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
      column.pszText = const_cast<LPSTR>(titles[n]);
      column.cx = 120;
      // The two columns differ in alignment so that reading column 1 back can tell its format from
      // column 0's.
      column.fmt = n == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
      EXPECT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, n, reinterpret_cast<LPARAM>(&column)), n);
    }
  }
  // The default position, 1000, lies past the end of these short lists, so the row is appended.
  // The size text is set in a second message at the index the insertion returned, not at the one
  // asked for: in a sorted list the row may land elsewhere.
  int Add(const char* name, const char* size, LPARAM param, int at = 1000) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<LPSTR>(name);
    item.lParam = param;
    int index = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    item.iSubItem = 1;
    item.pszText = const_cast<LPSTR>(size);
    SendMessageA(list, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&item));
    return index;
  }
  // Reads at most 63 characters, as the buffer's size includes the terminating null. For a text
  // left to the parent, this read is what makes the control ask for it.
  std::string Text(int index, int sub = 0) {
    char text[64] = {};
    LVITEMA item{};
    item.iSubItem = sub;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, index, reinterpret_cast<LPARAM>(&item));
    return text;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int n = 0; n < SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); ++n) out.push_back(Text(n));
    return out;
  }
  // The parameters 3, 1, 2 make the order by parameter (Customers, Parts, Orders) differ from both
  // the insertion order and the alphabetical one, so a sort that used the wrong key would show.
  // Clearing events leaves the tests only what they cause themselves.
  void Fill() {
    Add("Orders", "12", 3);
    Add("Customers", "7", 1);
    Add("Parts", "40", 2);
    events.clear();
  }
  void ClickRow(int index) {
    RECT r{};
    // LVM_GETITEMRECT reads from left which rectangle is wanted, then overwrites it with the
    // result, so this must be set before each call.
    r.left = LVIR_BOUNDS;
    SendMessageA(list, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 20, (r.top + r.bottom) / 2));
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 20, (r.top + r.bottom) / 2));
  }
  // Keeps the order of arrival, which the tests compare exactly. With changesOnly false every
  // recorded event counts, so an unexpected one fails the comparison too.
  std::vector<int> Codes(bool changesOnly = true) {
    std::vector<int> out;
    for (const Event& e : events)
      if (!changesOnly || e.code == static_cast<int>(LVN_ITEMCHANGING) || e.code == static_cast<int>(LVN_ITEMCHANGED))
        out.push_back(e.code);
    return out;
  }
};

// The LVN_ codes are negative numbers written as unsigned constants; as ints they compare directly
// with the values Codes returns.
const int kChanging = static_cast<int>(LVN_ITEMCHANGING);
const int kChanged = static_cast<int>(LVN_ITEMCHANGED);

TEST_F(ListView, ItemsSubItemsAndColumns) {
  Make(0);
  Fill();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Orders", "Customers", "Parts"}));
  EXPECT_EQ(Text(2, 1), "40");
  // Inserting at 0 pushes the three rows down, so the parameter 9 read from row 0 below belongs to
  // the new row.
  EXPECT_EQ(Add("First", "1", 9, 0), 0);
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = 0;
  EXPECT_TRUE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.lParam, 9);
  // Four rows have indices 0 to 3: reading row 9 fails, and so does inserting at a negative index.
  item.iItem = 9;
  EXPECT_FALSE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  LVITEMA bad{};
  bad.iItem = -1;
  EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&bad)), -1);

  char text[16] = {};
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  column.pszText = text;
  column.cchTextMax = sizeof text;
  EXPECT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&column)));
  EXPECT_STREQ(text, "Size");
  EXPECT_EQ(column.fmt, LVCFMT_RIGHT);
  // Autosizing fits the column to its texts, so the width must fall below the 120 given in Make.
  // The bounds are loose because the exact width depends on the font.
  EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE, 0)));
  int auto0 = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
  EXPECT_GT(auto0, 20);
  EXPECT_LT(auto0, 120);
  // A mask of 0 in wParam means that all extended styles are replaced. The answer is the previous
  // set, here still empty.
  EXPECT_EQ(SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES), 0);
  EXPECT_EQ(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  UpdateWindow(list);
}

TEST_F(ListView, SelectionSendsItemChangingThenChanged) {
  Make(LVS_SINGLESEL);
  Fill();
  ClickRow(1);
  // Nothing was selected before, so selection and focus arrive together as one change with one
  // pair of notices.
  EXPECT_EQ(Codes(), (std::vector<int>{kChanging, kChanged}));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
  events.clear();
  // Another row: the old one loses selection and focus first.
  ClickRow(2);
  // Row 1 loses its selection, row 2 is asked for selection and focus, the focus leaves
  // row 1 on the way, and row 2 is told last.
  EXPECT_EQ(Codes(), (std::vector<int>{kChanging, kChanged, kChanging, kChanging, kChanged, kChanged}));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED), 0);
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 2, LVIS_SELECTED), LVIS_SELECTED);
  EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  int changedEvents = 0;
  for (int c : Codes()) changedEvents += c == kChanged;
  EXPECT_GE(changedEvents, 2);  // row 1 lost, row 2 gained

  // The parent can refuse a change.
  vetoCode = LVN_ITEMCHANGING;
  events.clear();
  ClickRow(0);
  // The refusal also covers row 2's loss of selection, so row 2 stays selected and focused, which
  // the key test below starts from.
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED), 0);
  for (int c : Codes()) EXPECT_NE(c, kChanged);
  // The veto must end here, or the key presses would be refused as well.
  vetoCode = 0;

  // Keys move the selection; GETNEXTITEM finds it.
  SendMessageA(list, WM_KEYDOWN, VK_UP, 0);
  // Up moves from row 2 to row 1. A search from -1 covers the whole list, while one from a given
  // row begins after it, so from row 1 no selected row is left.
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED), 1);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, -1, LVNI_FOCUSED), 1);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, 1, LVNI_SELECTED), -1);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, 0, LVNI_ALL), 1);
  SendMessageA(list, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED), 2);
}

TEST_F(ListView, SetItemStateOnAllAndMultipleSelection) {
  Make(0);
  Fill();
  LVITEMA state{};
  state.state = LVIS_SELECTED;
  state.stateMask = LVIS_SELECTED;
  // An index of -1 applies the state to every row, which a list without LVS_SINGLESEL allows. Each
  // row gets its own pair of notices, hence three pairs in row order.
  EXPECT_TRUE(SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state)));
  EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 3);
  EXPECT_EQ(Codes(), (std::vector<int>{kChanging, kChanged, kChanging, kChanged, kChanging, kChanged}));
  events.clear();
  EXPECT_TRUE(SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state)));
  EXPECT_TRUE(events.empty());  // nothing changed, nothing said
}

// The control passes the parameters of two rows, not their indices, and hands on the wParam of
// LVM_SORTITEMS as the third argument, so TRUE there reverses the order. The difference is
// narrowed to int, so parameters must lie close enough together for its sign to survive.
int CALLBACK ByParam(LPARAM a, LPARAM b, LPARAM reverse) {
  return reverse ? static_cast<int>(b - a) : static_cast<int>(a - b);
}

TEST_F(ListView, SortFindAndDelete) {
  Make(0);
  Fill();
  EXPECT_TRUE(SendMessageA(list, LVM_SORTITEMS, FALSE, reinterpret_cast<LPARAM>(ByParam)));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Customers", "Parts", "Orders"}));
  EXPECT_TRUE(SendMessageA(list, LVM_SORTITEMS, TRUE, reinterpret_cast<LPARAM>(ByParam)));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Orders", "Parts", "Customers"}));
  EXPECT_EQ(Text(0, 1), "12");  // sub-items travel with their item

  LVFINDINFOA find{};
  find.flags = LVFI_PARAM;
  find.lParam = 1;
  // After the reversed sort, Customers with parameter 1 is the last row, index 2.
  EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 2);
  find.flags = LVFI_STRING;
  // The lower-case text must still find "Parts": the search ignores case.
  find.psz = "parts";
  EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);
  EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, 1, reinterpret_cast<LPARAM>(&find)), -1);  // starts after item 1
  find.flags = LVFI_STRING | LVFI_WRAP;
  // With wrapping, the search goes on from row 2 to row 0 and then reaches the starting row 1
  // itself.
  EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, 1, reinterpret_cast<LPARAM>(&find)), 1);
  find.flags = LVFI_PARTIAL | LVFI_STRING;
  find.psz = "CUST";
  EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 2);

  EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 1, 0));
  // Events were last cleared in Fill, so this also shows that sorting and finding told the parent
  // nothing.
  EXPECT_EQ(Codes(false), (std::vector<int>{static_cast<int>(LVN_DELETEITEM)}));
  EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, 5, 0));
  events.clear();
  EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
  const int del = static_cast<int>(LVN_DELETEITEM);
  // The parent first hears once that all rows go, then once for each of the two rows left.
  EXPECT_EQ(Codes(false), (std::vector<int>{static_cast<int>(LVN_DELETEALLITEMS), del, del}));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListView, SortedStyleCallbackTextAndColumnClick) {
  Make(LVS_SORTASCENDING);
  Add("b", "", 0);
  Add("C", "", 0);
  Add("a", "", 0);
  // The sort ignores case: by character code "C" would come before "a" and "b". The position Add
  // asks for has no effect in a sorted list.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "C"}));

  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = 0;
  item.iSubItem = 1;
  // This marker in place of a text makes the control ask the parent whenever the text is needed.
  item.pszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  events.clear();
  // The text itself does not matter here; reading it must cause exactly one LVN_GETDISPINFOA.
  Text(0, 1);
  EXPECT_EQ(Codes(false), (std::vector<int>{static_cast<int>(LVN_GETDISPINFOA)}));

  events.clear();
  SetFocus(list);
  // Taking the focus can send notices of its own, which must not be counted with the click.
  events.clear();
  // Column 0 is 120 wide, so x = 150 falls in column 1.
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 5));  // the header of column 1
  EXPECT_EQ(Codes(false), (std::vector<int>{static_cast<int>(LVN_COLUMNCLICK)}));
  // The list is 200 high, so y = 200 is just below its last pixel line and hits no row.
  LVHITTESTINFO hit{{30, 200}, 0, 0, 0};
  EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
}

// A new parameter alone is asked for (LVN_ITEMCHANGING, with the old one) and told about
// (LVN_ITEMCHANGED, with the new one), uChanged LVIF_PARAM; the parent may refuse it.
TEST_F(ListView, NewParameterIsAskedForAndToldAbout) {
  Make(0);
  Fill();  // Orders 3, Customers 1, Parts 2
  struct Told {
    int code, item;
    UINT changed;
    LPARAM param;
    bool operator==(const Told& o) const {
      return code == o.code && item == o.item && changed == o.changed && param == o.param;
    }
  };
  std::vector<Told> told;
  // NMLISTVIEW begins with an NMHDR, so the cast holds for these two codes; others are dropped
  // before it, as they may carry another structure.
  noticeHook = [&](const NMHDR* header) {
    if (header->code != LVN_ITEMCHANGING && header->code != LVN_ITEMCHANGED) return;
    auto* note = reinterpret_cast<const NMLISTVIEW*>(header);
    told.push_back({static_cast<int>(header->code), note->iItem, note->uChanged, note->lParam});
  };
  // The cases share row 1 and depend on their order: its parameter goes from 1 to 77, stays 77
  // through the repeat and the refusal, and ends at 8. In the last case the state notices already
  // carry 8, because the parameter is changed first.
  struct Case {
    const char* name;
    UINT mask;
    LPARAM param;
    UINT veto;
    BOOL answer;
    LPARAM after;
    std::vector<Told> expected;
  } cases[] = {
      {"a new parameter", LVIF_PARAM, 77, 0, TRUE, 77, {{kChanging, 1, LVIF_PARAM, 1}, {kChanged, 1, LVIF_PARAM, 77}}},
      {"the same parameter again", LVIF_PARAM, 77, 0, TRUE, 77, {}},
      {"refused by the parent",
       LVIF_PARAM | LVIF_TEXT,
       5,
       LVN_ITEMCHANGING,
       FALSE,
       77,
       {{kChanging, 1, LVIF_PARAM, 77}}},
      {"with a state change",
       LVIF_PARAM | LVIF_STATE,
       8,
       0,
       TRUE,
       8,
       {{kChanging, 1, LVIF_PARAM, 77},
        {kChanged, 1, LVIF_PARAM, 8},
        {kChanging, 1, LVIF_STATE, 8},
        {kChanged, 1, LVIF_STATE, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    told.clear();
    vetoCode = c.veto;
    LVITEMA item{};
    item.mask = c.mask;
    item.iItem = 1;
    item.lParam = c.param;
    // Text and state are filled in for every case, but the control uses only the fields named in
    // the mask.
    item.pszText = const_cast<LPSTR>("Clients");
    item.state = item.stateMask = LVIS_SELECTED;
    EXPECT_EQ(SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)), c.answer);
    EXPECT_EQ(told, c.expected);
    LVITEMA get{};
    get.mask = LVIF_PARAM;
    get.iItem = 1;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get));
    EXPECT_EQ(get.lParam, c.after);
    EXPECT_EQ(Text(1), c.answer ? Text(1) : "Customers");  // a refusal keeps the text as well
  }
}

}  // namespace listview_test
}  // namespace comctltest
