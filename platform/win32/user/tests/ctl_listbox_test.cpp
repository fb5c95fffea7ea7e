// The list box and the combo box: sorted insertion, selection styles, finding, the error
// answers, owner-drawn items, keyboard choice, and the combo box's field, drop-down state
// and notification order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <windows.h>

#include "testsupport/topwindow.h"
#include "win32/uiinput.h"

namespace ctl_listbox_test {

const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);
const char* const kParentClass = "VrListTestParent";

struct Note {
  UINT message;
  int code;  // the notification code, or the item id of owner-draw messages
  bool operator==(const Note& o) const { return message == o.message && code == o.code; }
};
std::ostream& operator<<(std::ostream& out, const Note& n) {
  return out << "{0x" << std::hex << n.message << std::dec << ", " << n.code << "}";
}
std::vector<Note> notes;
std::vector<DRAWITEMSTRUCT> drawn;
int measuredBase = 10;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: notes.push_back({message, HIWORD(wParam)}); return 0;
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      notes.push_back({message, static_cast<int>(measure->itemID)});
      measure->itemHeight = static_cast<UINT>(measuredBase + measure->itemData);
      return TRUE;
    }
    case WM_DRAWITEM: drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_COMPAREITEM: {
      const auto* compare = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
      notes.push_back({message, 0});
      // Items without strings sort by their data.
      return compare->itemData1 < compare->itemData2 ? -1 : compare->itemData1 > compare->itemData2 ? 1 : 0;
    }
    case WM_DELETEITEM:
      notes.push_back({message, static_cast<int>(reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->itemData)});
      return TRUE;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

class Lists : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows_.registered());
    parent_ = windows_.Make("", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
    ASSERT_NE(parent_, nullptr);
    notes.clear();
    drawn.clear();
  }
  void TearDown() override {
    windows_.DestroyAll();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    windows_.Close();
    BYTE keys[256] = {};
    SetKeyboardState(keys);
  }
  testsupport::TopWindows windows_{kParentClass, ParentProc};
  HWND Make(const char* cls, DWORD style, int height = 100) {
    HWND control = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 10, 10, 150, height, parent_,
                                   reinterpret_cast<HMENU>(50), kInstance, nullptr);
    EXPECT_NE(control, nullptr);
    notes.clear();
    return control;
  }
  static LRESULT Add(HWND list, const char* text, UINT message = LB_ADDSTRING) {
    return SendMessageA(list, message, 0, reinterpret_cast<LPARAM>(text));
  }
  static std::string Text(HWND list, int index, UINT message = LB_GETTEXT) {
    char buffer[128] = {};
    SendMessageA(list, message, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  // A click on an item, through the mouse messages.
  static void ClickItem(HWND list, int index, WPARAM keys = 0) {
    RECT rect;
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
    LPARAM at = MAKELPARAM(rect.left + 2, rect.top + 1);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    SendMessageA(list, WM_LBUTTONUP, keys, at);
  }
  static std::vector<int> Selected(HWND list) {
    int items[32];
    LRESULT n = SendMessageA(list, LB_GETSELITEMS, 32, reinterpret_cast<LPARAM>(items));
    return std::vector<int>(items, items + (n > 0 ? n : 0));
  }
  HWND parent_ = nullptr;
};

TEST_F(Lists, SortedInsertionIsWithoutCase) {
  HWND list = Make("ListBox", LBS_SORT);
  struct Case {
    const char* text;
    LRESULT index;
  };
  const Case cases[] = {{"pear", 0},    {"Apple", 0},    {"banana", 1}, {"cherry", 2},
                        {"apricot", 1}, {"Zucchini", 5}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(Add(list, c.text), c.index) << c.text;
  const char* order[] = {"", "Apple", "apricot", "banana", "cherry", "pear", "Zucchini"};
  ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Text(list, i), order[i]);
  // LB_INSERTSTRING puts it where it is told, sorted or not.
  EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("zzz")), 1);
  EXPECT_EQ(Text(list, 1), "zzz");
  EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("end")), 8);
}

TEST_F(Lists, FindByPrefixAndExactly) {
  HWND list = Make("ListBox", 0);
  for (const char* text : {"Apple", "applesauce", "Apricot", "apple"}) Add(list, text);
  struct Case {
    UINT message;
    int start;
    const char* text;
    LRESULT found;
  };
  const Case cases[] = {
      {LB_FINDSTRING, -1, "app", 0},
      {LB_FINDSTRING, 0, "APP", 1},  // after the start item
      {LB_FINDSTRING, 3, "app", 0},  // wraps round
      {LB_FINDSTRING, -1, "apr", 2},
      {LB_FINDSTRING, -1, "b", LB_ERR},
      {LB_FINDSTRINGEXACT, -1, "APPLE", 0},
      {LB_FINDSTRINGEXACT, 0, "apple", 3},
      {LB_FINDSTRINGEXACT, -1, "appl", LB_ERR},
      {LB_FINDSTRING, 99, "Apple", 0},  // a start out of range: from the top
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageA(list, c.message, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.text)), c.found)
        << c.text << " from " << c.start;
  }
  // LB_SELECTSTRING finds by prefix and selects.
  EXPECT_EQ(SendMessageA(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("apr")), 2);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
}

TEST_F(Lists, ErrorAnswers) {
  HWND single = Make("ListBox", LBS_NOTIFY);
  Add(single, "one");
  Add(single, "two");
  char buffer[16];
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  const Case errors[] = {
      {LB_GETTEXT, 2, reinterpret_cast<LPARAM>(buffer)},
      {LB_GETTEXTLEN, static_cast<WPARAM>(-1), 0},
      {LB_DELETESTRING, 5, 0},
      {LB_INSERTSTRING, 3, reinterpret_cast<LPARAM>("x")},
      {LB_GETITEMDATA, static_cast<WPARAM>(-1), 0},
      {LB_SETITEMDATA, 9, 1},
      {LB_SETCURSEL, 7, 0},
      {LB_GETSEL, 2, 0},
      {LB_SETSEL, TRUE, 0},    // single selection
      {LB_GETSELCOUNT, 0, 0},  // single selection
      {LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(buffer)},
      {LB_SETITEMHEIGHT, 0, 300},
      {LB_SETTOPINDEX, 5, 0},
  };
  for (const Case& c : errors) {
    EXPECT_EQ(SendMessageA(single, c.message, c.wParam, c.lParam), LB_ERR) << "0x" << std::hex << c.message;
  }
  // -1 clears the selection and also answers LB_ERR; no notification for any of it.
  SendMessageA(single, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(SendMessageA(single, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
  EXPECT_EQ(SendMessageA(single, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(SendMessageA(single, LB_DELETESTRING, 0, 0), 1);  // the count left
}

TEST_F(Lists, MultipleAndExtendedSelection) {
  HWND multiple = Make("ListBox", LBS_MULTIPLESEL | LBS_NOTIFY);
  for (const char* text : {"a", "b", "c", "d", "e", "f"}) Add(multiple, text);
  ClickItem(multiple, 1);
  ClickItem(multiple, 3);
  ClickItem(multiple, 1);  // a click toggles
  EXPECT_EQ(Selected(multiple), (std::vector<int>{3}));
  EXPECT_EQ(SendMessageA(multiple, LB_SELITEMRANGE, TRUE, MAKELPARAM(4, 5)), 0);
  EXPECT_EQ(Selected(multiple), (std::vector<int>{3, 4, 5}));
  SendMessageA(multiple, LB_SETSEL, FALSE, -1);
  EXPECT_EQ(SendMessageA(multiple, LB_GETSELCOUNT, 0, 0), 0);
  SendMessageA(multiple, LB_SETSEL, TRUE, 2);
  EXPECT_EQ(SendMessageA(multiple, LB_GETSEL, 2, 0), 1);
  EXPECT_EQ(SendMessageA(multiple, LB_GETCARETINDEX, 0, 0), 2);
  EXPECT_EQ(SendMessageA(multiple, LB_SETCURSEL, 1, 0), LB_ERR);

  HWND extended = Make("ListBox", LBS_EXTENDEDSEL | LBS_NOTIFY);
  for (const char* text : {"a", "b", "c", "d", "e", "f"}) Add(extended, text);
  struct Case {
    int item;
    WPARAM keys;
    std::vector<int> selected;
  };
  const std::vector<Case> cases = {
      {1, 0, {1}},
      {3, MK_SHIFT, {1, 2, 3}},       // a range from the anchor
      {5, MK_CONTROL, {1, 2, 3, 5}},  // control adds and moves the anchor
      {4, MK_SHIFT | MK_CONTROL, {1, 2, 3, 4, 5}},
      {0, 0, {0}},          // a plain click starts again
      {0, MK_CONTROL, {}},  // and control toggles
  };
  for (const Case& c : cases) {
    ClickItem(extended, c.item, c.keys);
    EXPECT_EQ(Selected(extended), c.selected) << "item " << c.item << " keys " << c.keys;
  }
  // The clicks that changed the selection told the parent.
  int changes = 0;
  for (const Note& note : notes) changes += note.code == LBN_SELCHANGE;
  EXPECT_EQ(changes, 6);
}

TEST_F(Lists, OwnerDrawnVariableItems) {
  HWND list = Make("ListBox", LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT);
  for (ULONG_PTR data : {5u, 1u, 3u}) SendMessageA(list, LB_ADDSTRING, 0, static_cast<LPARAM>(data));
  std::vector<Note> expected = {{WM_MEASUREITEM, 0}, {WM_MEASUREITEM, 1}, {WM_MEASUREITEM, 2}};
  EXPECT_EQ(notes, expected);
  // Each item is as tall as the owner said, and the rectangles stack.
  EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 1, 0), 11);
  RECT rect;
  SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(rect.top, 15 + 11);
  EXPECT_EQ(rect.bottom, 15 + 11 + 13);
  // Without LBS_HASSTRINGS the text is the item's data, a pointer-sized word.
  ULONG_PTR data = 0;
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(&data)), LRESULT(sizeof(ULONG_PTR)));
  EXPECT_EQ(data, 1u);
  EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 3), 2);
  // Painting asks the owner to draw every visible item, the selected one so marked.
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  HDC dc = GetDC(list);
  SendMessageA(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  ReleaseDC(list, dc);
  ASSERT_EQ(drawn.size(), 3u);
  for (UINT i = 0; i < 3; ++i) {
    EXPECT_EQ(drawn[i].CtlType, static_cast<UINT>(ODT_LISTBOX));
    EXPECT_EQ(drawn[i].CtlID, 50u);
    EXPECT_EQ(drawn[i].itemID, i);
    EXPECT_EQ((drawn[i].itemState & ODS_SELECTED) != 0, i == 1);
  }
  EXPECT_EQ(drawn[2].itemData, 3u);
  // Deleting tells the owner of the item's data.
  notes.clear();
  SendMessageA(list, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(notes, (std::vector<Note>{{WM_DELETEITEM, 5}}));
}

TEST_F(Lists, OwnerDrawnSortingAsksTheOwner) {
  HWND list = Make("ListBox", LBS_OWNERDRAWFIXED | LBS_SORT);
  for (ULONG_PTR data : {30u, 10u, 20u}) SendMessageA(list, LB_ADDSTRING, 0, static_cast<LPARAM>(data));
  EXPECT_GT(std::count(notes.begin(), notes.end(), Note{WM_COMPAREITEM, 0}), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 0, 0), 10);
  EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 1, 0), 20);
  EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 2, 0), 30);
}

TEST_F(Lists, KeyboardAndTypeAhead) {
  HWND list = Make("ListBox", LBS_NOTIFY);
  for (const char* text : {"apple", "banana", "blueberry", "cherry", "beet"}) Add(list, text);
  SetFocus(list);
  notes.clear();
  struct Case {
    UINT message;
    WPARAM key;
    int selected;
  };
  const Case cases[] = {
      {WM_KEYDOWN, VK_DOWN, 0},  // nothing selected: the first item
      {WM_KEYDOWN, VK_DOWN, 1}, {WM_KEYDOWN, VK_END, 4}, {WM_KEYDOWN, VK_HOME, 0},
      {WM_CHAR, 'b', 1},        {WM_CHAR, 'l', 2},  // "bl"
  };
  for (const Case& c : cases) {
    SendMessageA(list, c.message, c.key, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), c.selected) << c.key;
  }
  int changes = 0;
  for (const Note& note : notes) changes += note.code == LBN_SELCHANGE;
  EXPECT_EQ(changes, 6);
}

// A multicolumn list of 23 items, 20 pixels high, in a 150 x 100 client with 50-pixel
// columns: five rows a column, columns 0-4, 5-9, 10-14, 15-19 and 20-22, three in view.
HWND MakeColumns(HWND list) {
  SendMessageA(list, LB_SETITEMHEIGHT, 0, 20);
  EXPECT_EQ(SendMessageA(list, LB_SETCOLUMNWIDTH, 50, 0), LB_OKAY);
  for (int i = 0; i < 23; ++i) SendMessageA(list, LB_ADDSTRING, 0, static_cast<LPARAM>(100 + i));
  return list;
}

RECT RectOf(HWND list, int index) {
  RECT rect{};
  SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
  return rect;
}

bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(Lists, MulticolumnItemsRunDownThenAcross) {
  HWND list = MakeColumns(Make("ListBox", LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_MULTICOLUMN));
  EXPECT_TRUE(RectOf(list, 0) == (RECT{0, 0, 50, 20}));
  EXPECT_TRUE(RectOf(list, 7) == (RECT{50, 40, 100, 60}));
  EXPECT_TRUE(RectOf(list, 14) == (RECT{100, 80, 150, 100}));
  EXPECT_TRUE(RectOf(list, 15) == (RECT{150, 0, 200, 20}));
  struct Hit {
    int x, y;
    int index;
    bool outside;
  };
  const Hit hits[] = {
      {75, 45, 7, false}, {149, 99, 14, false}, {2, 1, 0, false},
      {-5, 10, 0, true},  // left of the first column
      {75, 120, 9, true},  // below the last row: that column's last item
  };
  for (const Hit& h : hits) {
    LRESULT at = SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(h.x, h.y));
    EXPECT_EQ(LOWORD(at), h.index) << h.x << "," << h.y;
    EXPECT_EQ(HIWORD(at), h.outside ? 1 : 0) << h.x << "," << h.y;
  }
  // A click chooses the item under it, by column and row.
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 30));
  SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(120, 30));
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 11);
  // Painting draws the columns in view only, each item in its cell.
  drawn.clear();
  HDC dc = GetDC(list);
  SendMessageA(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  ReleaseDC(list, dc);
  ASSERT_EQ(drawn.size(), 15u);
  EXPECT_TRUE(drawn[7].rcItem == (RECT{50, 40, 100, 60}));
  EXPECT_EQ(drawn[11].itemState & ODS_SELECTED, static_cast<UINT>(ODS_SELECTED));
  // A wider column moves the items with it.
  SendMessageA(list, LB_SETCOLUMNWIDTH, 75, 0);
  EXPECT_TRUE(RectOf(list, 7) == (RECT{75, 40, 150, 60}));
  EXPECT_EQ(LOWORD(SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(75, 45))), 7);
}

TEST_F(Lists, MulticolumnScrollsByColumns) {
  HWND list = MakeColumns(Make("ListBox", LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_MULTICOLUMN));
  struct Step {
    WPARAM request;
    int top;
  };
  const Step steps[] = {
      {SB_LINERIGHT, 5}, {SB_PAGERIGHT, 10},  // the last column shows at the right edge, no further
      {SB_LINERIGHT, 10}, {SB_LINELEFT, 5}, {SB_PAGELEFT, 0}, {SB_RIGHT, 10}, {SB_LEFT, 0},
      {MAKEWPARAM(SB_THUMBPOSITION, 1), 5},
  };
  for (const Step& s : steps) {
    SendMessageA(list, WM_HSCROLL, s.request, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), s.top) << s.request;
  }
  // Scrolled one column: items before the top lie to the left of the client.
  EXPECT_TRUE(RectOf(list, 7) == (RECT{0, 40, 50, 60}));
  EXPECT_TRUE(RectOf(list, 2) == (RECT{-50, 40, 0, 60}));
  EXPECT_EQ(LOWORD(SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(110, 70))), 18);
  // A top index starts its column.
  SendMessageA(list, LB_SETTOPINDEX, 13, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 10);
  EXPECT_EQ(SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(110, 70)), MAKELRESULT(22, 1));  // past the end
}

TEST_F(Lists, MulticolumnKeysMoveAcrossColumns) {
  HWND list = MakeColumns(Make("ListBox", LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_MULTICOLUMN));
  SetFocus(list);
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  struct Case {
    WPARAM key;
    int selected, top;
  };
  const Case cases[] = {
      {VK_RIGHT, 5, 0},  {VK_RIGHT, 10, 0}, {VK_RIGHT, 15, 5},  // the fourth column scrolls into view
      {VK_DOWN, 16, 5},  {VK_LEFT, 11, 5},  {VK_NEXT, 22, 10},  // a page is the three columns in view
      {VK_PRIOR, 7, 5},  {VK_LEFT, 2, 0},   {VK_LEFT, 0, 0},    {VK_END, 22, 10},
      {VK_RIGHT, 22, 10}, {VK_HOME, 0, 0},
  };
  for (const Case& c : cases) {
    SendMessageA(list, WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), c.selected) << c.key;
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), c.top) << c.key;
  }
}

TEST_F(Lists, AMulticolumnListsBarCountsColumns) {
  HWND list = MakeColumns(
      Make("ListBox", LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_MULTICOLUMN | WS_HSCROLL, 117));
  RECT client;
  GetClientRect(list, &client);
  const int rows = client.bottom / 20, columns = (23 + rows - 1) / rows;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(list, SB_HORZ, &info));
  EXPECT_EQ(info.nMax, columns - 1);
  EXPECT_EQ(info.nPage, 3u);
  SendMessageA(list, WM_HSCROLL, SB_LINERIGHT, 0);
  info.fMask = SIF_POS;
  GetScrollInfo(list, SB_HORZ, &info);
  EXPECT_EQ(info.nPos, 1);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), rows);
  // A single-column list never scrolls sideways by columns.
  HWND single = Make("ListBox", LBS_NOINTEGRALHEIGHT);
  for (int i = 0; i < 30; ++i) Add(single, "x");
  SendMessageA(single, WM_HSCROLL, SB_LINERIGHT, 0);
  SendMessageA(single, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(SendMessageA(single, LB_GETTOPINDEX, 0, 0), 0);
  EXPECT_EQ(SendMessageA(single, LB_GETCURSEL, 0, 0), LB_ERR);
}

// ---------------------------------------------------------------------------------------
// Combo boxes.

std::vector<int> ComboCodes() {
  std::vector<int> codes;
  for (const Note& note : notes) {
    if (note.message == WM_COMMAND && note.code != CBN_SETFOCUS && note.code != CBN_KILLFOCUS)
      codes.push_back(note.code);
  }
  return codes;
}

TEST_F(Lists, ComboSelectionFillsTheField) {
  HWND combo = Make("ComboBox", CBS_DROPDOWN | CBS_SORT, 120);
  for (const char* text : {"pear", "apple", "fig"}) Add(combo, text, CB_ADDSTRING);
  EXPECT_EQ(Text(combo, 0, CB_GETLBTEXT), "apple");
  EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 2, 0), 4);
  EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 3, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 1, 0), 1);
  char text[32];
  GetWindowTextA(combo, text, sizeof text);
  EXPECT_STREQ(text, "fig");
  // The field is selected; CB_SETCURSEL itself tells nobody.
  DWORD from = 0, to = 0;
  SendMessageA(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 3u);
  EXPECT_TRUE(ComboCodes().empty());
  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
  GetWindowTextA(combo, text, sizeof text);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("PEAR")), 2);
  // A drop-down list's text is its selected item; setting a text selects the item.
  HWND list = Make("ComboBox", CBS_DROPDOWNLIST, 120);
  for (const char* text2 : {"one", "two"}) Add(list, text2, CB_ADDSTRING);
  EXPECT_EQ(SendMessageA(list, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("two")), TRUE);
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 1);
  GetWindowTextA(list, text, sizeof text);
  EXPECT_STREQ(text, "two");
  EXPECT_EQ(SendMessageA(list, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("three")), CB_ERR);
  EXPECT_EQ(SendMessageA(list, CB_GETEDITSEL, 0, 0), CB_ERR);
  // The drop-down kinds are as tall as their field.
  RECT rect;
  GetWindowRect(list, &rect);
  EXPECT_LT(rect.bottom - rect.top, 40);
}

TEST_F(Lists, ComboDropDownStateAndNotificationOrder) {
  HWND combo = Make("ComboBox", CBS_DROPDOWNLIST, 120);
  for (const char* text : {"one", "two", "three"}) Add(combo, text, CB_ADDSTRING);
  SetFocus(combo);
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  notes.clear();
  // F4 drops the list, Down moves in it, Enter takes the choice.
  SendMessageA(combo, WM_KEYDOWN, VK_F4, 0);
  EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  SendMessageA(combo, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(combo, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(ComboCodes(), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  // Esc closes it as a cancel; the closed list moves with the arrows.
  notes.clear();
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageA(combo, WM_KEYDOWN, VK_ESCAPE, 0);
  SendMessageA(combo, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(ComboCodes(), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_SELCHANGE}));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  // A mouse choice in the dropped list: the list is a popup below the field.
  notes.clear();
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  RECT dropped;
  SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  RECT field;
  GetWindowRect(combo, &field);
  EXPECT_EQ(dropped.top, field.top);
  EXPECT_GT(dropped.bottom, field.bottom);
  HWND popup = nullptr;
  for (HWND top = GetWindow(GetDesktopWindow(), GW_CHILD); top != nullptr; top = GetWindow(top, GW_HWNDNEXT)) {
    char name[16];
    GetClassNameA(top, name, sizeof name);
    if (lstrcmpiA(name, "ComboLBox") == 0 && IsWindowVisible(top)) popup = top;
  }
  ASSERT_NE(popup, nullptr);
  RECT item;
  SendMessageA(popup, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  SendMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.left + 2, item.top + 1));
  SendMessageA(popup, WM_LBUTTONUP, 0, MAKELPARAM(item.left + 2, item.top + 1));
  EXPECT_EQ(ComboCodes(), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_FALSE(IsWindowVisible(popup));
}

// The open drop-down list of a combo box: the visible ComboLBox pop-up.
HWND OpenList() {
  for (HWND top = GetWindow(GetDesktopWindow(), GW_CHILD); top != nullptr; top = GetWindow(top, GW_HWNDNEXT)) {
    char name[16];
    GetClassNameA(top, name, sizeof name);
    if (lstrcmpiA(name, "ComboLBox") == 0 && IsWindowVisible(top)) return top;
  }
  return nullptr;
}

TEST_F(Lists, ComboItemHeightsAndDroppedWidth) {
  for (DWORD kind : {CBS_SIMPLE, CBS_DROPDOWN, CBS_DROPDOWNLIST}) {
    SCOPED_TRACE(testing::Message() << "kind " << kind);
    HWND combo = Make("ComboBox", kind, 120);
    Add(combo, "one", CB_ADDSTRING);
    // -1 is the selection field: a drop-down combo box is as tall as the field in its
    // frame (3 pixels above and below); a simple one keeps its height.
    for (int height : {10, 20, 29}) {
      EXPECT_EQ(SendMessageA(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height), CB_OKAY);
      EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), height);
      RECT client;
      GetClientRect(combo, &client);
      EXPECT_EQ(client.bottom, kind == CBS_SIMPLE ? 120 : height + 6) << height;
    }
    EXPECT_EQ(SendMessageA(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 29);
    // 0 is the list's items.
    EXPECT_EQ(SendMessageA(combo, CB_SETITEMHEIGHT, 0, 25), CB_OKAY);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0), 25);
    EXPECT_EQ(SendMessageA(combo, CB_SETITEMHEIGHT, 0, 300), CB_ERR);
    if (kind == CBS_SIMPLE) {
      DestroyWindow(combo);
      continue;
    }
    // The drop-down list is at least as wide as the combo box, and as wide as asked; an
    // open list takes a new width at once.
    EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDWIDTH, 0, 0), 150);
    EXPECT_EQ(SendMessageA(combo, CB_SETDROPPEDWIDTH, 100, 0), 150);
    EXPECT_EQ(SendMessageA(combo, CB_SETDROPPEDWIDTH, 240, 0), 240);
    EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDWIDTH, 0, 0), 240);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = OpenList();
    ASSERT_NE(list, nullptr);
    RECT rect;
    GetWindowRect(list, &rect);
    EXPECT_EQ(rect.right - rect.left, 240);
    EXPECT_EQ(SendMessageA(combo, CB_SETDROPPEDWIDTH, 300, 0), 300);
    GetWindowRect(list, &rect);
    EXPECT_EQ(rect.right - rect.left, 300);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    DestroyWindow(combo);
  }
}

TEST_F(Lists, ComboEditNotifications) {
  HWND combo = Make("ComboBox", CBS_DROPDOWN, 120);
  Add(combo, "alpha", CB_ADDSTRING);
  HWND edit = GetWindow(combo, GW_CHILD);
  while (edit != nullptr) {
    char name[16];
    GetClassNameA(edit, name, sizeof name);
    if (lstrcmpiA(name, "Edit") == 0) break;
    edit = GetWindow(edit, GW_HWNDNEXT);
  }
  ASSERT_NE(edit, nullptr);
  SetFocus(edit);
  notes.clear();
  SendMessageA(edit, WM_CHAR, 'x', 0);
  EXPECT_EQ(ComboCodes(), (std::vector<int>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
  // The arrow keys of the field move the selection, which replaces the text.
  notes.clear();
  SendMessageA(edit, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(ComboCodes(), (std::vector<int>{CBN_SELCHANGE}));
  char text[32];
  GetWindowTextA(combo, text, sizeof text);
  EXPECT_STREQ(text, "alpha");
  EXPECT_EQ(SendMessageA(combo, CB_SETEXTENDEDUI, TRUE, 0), CB_OKAY);
  EXPECT_TRUE(SendMessageA(combo, CB_GETEXTENDEDUI, 0, 0));
}

// A combo box asked for with scroll bars gives them to its list: the box's own field keeps its
// whole width.
TEST_F(Lists, AComboBoxsScrollBarsAreItsLists) {
  for (DWORD kind : {DWORD(CBS_DROPDOWN), DWORD(CBS_DROPDOWNLIST)}) {
    HWND combo = Make("ComboBox", kind | WS_VSCROLL | WS_HSCROLL, 120);
    EXPECT_EQ(0, GetWindowLongA(combo, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL)) << kind;
    RECT window, client;
    GetWindowRect(combo, &window);
    GetClientRect(combo, &client);
    EXPECT_EQ(window.right - window.left, client.right) << kind;
    DestroyWindow(combo);
  }
}

TEST_F(Lists, AVerticalBarShowsWhenTheItemsOutgrowTheList) {
  // With a border and WS_VSCROLL, as a dialog's list; few items: no bar, the whole width is
  // the items'. More than fit: the bar takes its place at the right.
  HWND list = Make("LISTBOX", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 100);
  RECT client;
  GetClientRect(list, &client);
  const LONG full = client.right;
  Add(list, "one");
  GetClientRect(list, &client);
  EXPECT_EQ(full, client.right);
  for (int i = 0; i < 40; ++i) Add(list, "item");
  GetClientRect(list, &client);
  EXPECT_EQ(full - GetSystemMetrics(SM_CXVSCROLL), client.right);
  SCROLLINFO info{sizeof info, SIF_ALL};
  ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
  EXPECT_EQ(40, info.nMax);
  EXPECT_GT(info.nPage, 0u);
  EXPECT_LT(info.nPage, 41u);
}

// A choice made with the mouse in a dropped list leaves the window that holds the combo box
// active: the next click on another control of it focuses that control and reaches it.
TEST_F(Lists, AClickAfterAMouseChoiceFocusesTheControlClicked) {
  SetActiveWindow(parent_);
  HWND combo = Make("ComboBox", CBS_DROPDOWNLIST, 120);
  for (const char* text : {"one", "two", "three"}) Add(combo, text, CB_ADDSTRING);
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 200, 150, 20, parent_,
                              reinterpret_cast<HMENU>(51), kInstance, nullptr);
  ASSERT_NE(edit, nullptr);
  auto pump = [] {
    MSG msg;
    for (int i = 0; i < 2000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  };
  auto click = [&](POINT p) {
    vrplat::ui::MouseButton(p.x, p.y, vrplat::ui::kLeftButton, true);
    pump();
    vrplat::ui::MouseButton(p.x, p.y, vrplat::ui::kLeftButton, false);
    pump();
  };
  RECT field;
  GetWindowRect(combo, &field);
  click({field.right - 4, field.top + 4});
  HWND popup = OpenList();
  ASSERT_NE(popup, nullptr);
  RECT item;
  SendMessageA(popup, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  POINT at{item.left + 4, item.top + 2};
  ClientToScreen(popup, &at);
  click(at);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(nullptr, OpenList());
  EXPECT_EQ(parent_, GetActiveWindow());
  EXPECT_EQ(combo, GetFocus());
  RECT box;
  GetWindowRect(edit, &box);
  click({box.left + 10, box.top + 5});
  EXPECT_EQ(edit, GetFocus());
  vrplat::ui::Type("q");
  pump();
  char text[16] = {};
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ("q", text);
}

}  // namespace ctl_listbox_test
