// Pointer-sized words through the common controls: item data, sort parameters, page
// parameters and tool texts that lie above 4 GiB come back whole, through the messages, the
// notifications and the callbacks; image list handles and the special tree items survive a
// 32-bit word.
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "comctl_fixture.h"
#include "testsupport/highmemory.h"

namespace comctltest {
namespace pointer_words_test {

// Records placed in memory mapped above 4 GiB; the controls carry pointers to them.
struct Record {
  int order;
  char name[12];
};

struct Seen {
  UINT code;
  LPARAM value;
};
std::vector<Seen> notes;
WNDPROC parentBase = nullptr;
LPSTR tipText = nullptr;  // what the parent answers to TTN_GETDISPINFOA

// The parent keeps the item data each notification carries.
LRESULT CALLBACK WideParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    switch (header->code) {
      case TVN_DELETEITEMA:
        notes.push_back({header->code, reinterpret_cast<NMTREEVIEWA*>(lParam)->itemOld.lParam});
        break;
      case TVN_SELCHANGEDA:
        notes.push_back({header->code, reinterpret_cast<NMTREEVIEWA*>(lParam)->itemNew.lParam});
        break;
      case LVN_DELETEITEM:
      case LVN_INSERTITEM: notes.push_back({header->code, reinterpret_cast<NMLISTVIEW*>(lParam)->lParam}); break;
      case TTN_GETDISPINFOA: {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        notes.push_back({header->code, info->lParam});
        info->lpszText = tipText;
        return 0;
      }
    }
  }
  return CallWindowProcA(parentBase, window, message, wParam, lParam);
}

// The sort callbacks compare the records their words point to and count the calls in the
// record the sort parameter points to.
int CALLBACK CompareRecords(LPARAM first, LPARAM second, LPARAM sort) {
  ++reinterpret_cast<Record*>(sort)->order;
  return reinterpret_cast<Record*>(first)->order - reinterpret_cast<Record*>(second)->order;
}

class PointerWords : public ComctlTest {
 protected:
  // Unmapped after TearDown: the controls' last notices still read it.
  vrtest::HighMemory area{1 << 16};
  Record* records = nullptr;  // five records, then a counting record at [5]
  char* text = nullptr;       // text in the same high area

  void SetUp() override {
    ComctlTest::SetUp();
    ASSERT_TRUE(area.High());
    records = reinterpret_cast<Record*>(area.data());
    const char* names[] = {"delta", "alpha", "echo", "charlie", "bravo"};
    const int orders[] = {4, 1, 5, 3, 2};
    for (int n = 0; n < 5; ++n) {
      records[n].order = orders[n];
      std::strcpy(records[n].name, names[n]);
    }
    records[5] = Record{0, "counter"};
    text = reinterpret_cast<char*>(area.data()) + 0x8000;
    std::strcpy(text, "High tip");
    notes.clear();
    tipText = nullptr;
    parentBase = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC));
    SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WideParentProc));
  }
  LPARAM Word(int n) const { return reinterpret_cast<LPARAM>(&records[n]); }
  LPARAM Counter() const { return reinterpret_cast<LPARAM>(&records[5]); }
  std::vector<LPARAM> Seen(UINT code) const {
    std::vector<LPARAM> out;
    for (const auto& s : notes)
      if (s.code == code) out.push_back(s.value);
    return out;
  }
  // The names of the records behind the words, in order.
  static std::string Names(const std::vector<LPARAM>& words) {
    std::string out;
    for (LPARAM w : words) out += std::string(out.empty() ? "" : " ") + reinterpret_cast<Record*>(w)->name;
    return out;
  }
};

// Words that a 32-bit truncation would change: one whose low half is zero, ones whose low
// half has its sign bit set, and negative ones.
const LPARAM kOddWords[] = {
    static_cast<LPARAM>(INT64_C(0x00007e1000000000)),
    static_cast<LPARAM>(INT64_C(0x0000000180000000)),
    static_cast<LPARAM>(INT64_C(-0x80000001)),  // 0xFFFFFFFF7FFFFFFF
    static_cast<LPARAM>(-2),
};

TEST_F(PointerWords, TreeViewItemDataNotificationsAndSortCallback) {
  HWND tree = Child(WC_TREEVIEWA, TVS_HASBUTTONS, 0, 0, 200, 200);
  std::vector<HTREEITEM> items;
  for (int n = 0; n < 5; ++n) {
    TVINSERTSTRUCTA insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = records[n].name;
    insert.item.lParam = Word(n);
    items.push_back(TreeView_InsertItem(tree, &insert));
    ASSERT_NE(items.back(), nullptr);
  }
  for (LPARAM odd : kOddWords) {
    TVITEMA set{};
    set.mask = TVIF_HANDLE | TVIF_PARAM;
    set.hItem = items[4];
    set.lParam = odd;
    ASSERT_TRUE(SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set)));
    TVITEMA get{};
    get.mask = TVIF_HANDLE | TVIF_PARAM;
    get.hItem = items[4];
    ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(get.lParam, odd);
  }
  TVITEMA restore{};
  restore.mask = TVIF_HANDLE | TVIF_PARAM;
  restore.hItem = items[4];
  restore.lParam = Word(4);
  SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&restore));

  TreeView_SelectItem(tree, items[2]);
  EXPECT_EQ(Seen(TVN_SELCHANGEDA), std::vector<LPARAM>{Word(2)});

  TVSORTCB sort{TVI_ROOT, CompareRecords, Counter()};
  ASSERT_TRUE(SendMessageA(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort)));
  EXPECT_GT(records[5].order, 0);
  std::vector<LPARAM> order;
  for (HTREEITEM c = TreeView_GetNextItem(tree, nullptr, TVGN_CHILD); c; c = TreeView_GetNextItem(tree, c, TVGN_NEXT)) {
    TVITEMA get{};
    get.mask = TVIF_HANDLE | TVIF_PARAM;
    get.hItem = c;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get));
    order.push_back(get.lParam);
  }
  EXPECT_EQ(Names(order), "alpha bravo charlie delta echo");

  TreeView_DeleteItem(tree, TVI_ROOT);
  std::vector<LPARAM> deleted = Seen(TVN_DELETEITEMA);
  std::sort(deleted.begin(), deleted.end());
  std::vector<LPARAM> all{Word(0), Word(1), Word(2), Word(3), Word(4)};
  EXPECT_EQ(deleted, all);
}

TEST_F(PointerWords, ListViewItemDataFindAndSortCallback) {
  HWND list = Child(WC_LISTVIEWA, LVS_REPORT, 0, 0, 200, 200);
  for (int n = 0; n < 5; ++n) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = n;
    item.pszText = records[n].name;
    item.lParam = Word(n);
    ASSERT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), n);
  }
  EXPECT_EQ(Seen(LVN_INSERTITEM).size(), 5u);
  for (LPARAM odd : kOddWords) {
    LVITEMA set{};
    set.mask = LVIF_PARAM;
    set.iItem = 4;
    set.lParam = odd;
    ASSERT_TRUE(SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set)));
    LVITEMA get{};
    get.mask = LVIF_PARAM;
    get.iItem = 4;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(get.lParam, odd);
    // Found by the whole word only: the same low half with other high bits is no match.
    LVFINDINFOA find{};
    find.flags = LVFI_PARAM;
    find.lParam = odd;
    EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 4);
    find.lParam = static_cast<LPARAM>(static_cast<uint32_t>(odd));
    if (find.lParam != odd) {
      EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), -1);
    }
  }
  LVITEMA restore{};
  restore.mask = LVIF_PARAM;
  restore.iItem = 4;
  restore.lParam = Word(4);
  SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&restore));

  ASSERT_TRUE(
      SendMessageA(list, LVM_SORTITEMS, static_cast<WPARAM>(Counter()), reinterpret_cast<LPARAM>(CompareRecords)));
  EXPECT_GT(records[5].order, 0);
  std::vector<LPARAM> order;
  for (int n = 0; n < 5; ++n) {
    LVITEMA get{};
    get.mask = LVIF_PARAM;
    get.iItem = n;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get));
    order.push_back(get.lParam);
  }
  EXPECT_EQ(Names(order), "alpha bravo charlie delta echo");

  ASSERT_TRUE(SendMessageA(list, LVM_DELETEITEM, 0, 0));
  EXPECT_EQ(Seen(LVN_DELETEITEM), std::vector<LPARAM>{Word(1)});
}

TEST_F(PointerWords, TabItemData) {
  HWND tab = Child(WC_TABCONTROLA, 0, 0, 0, 200, 100);
  for (int n = 0; n < 4; ++n) {
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = records[n].name;
    item.lParam = kOddWords[n];
    ASSERT_EQ(TabCtrl_InsertItem(tab, n, &item), n);
  }
  for (int n = 0; n < 4; ++n) {
    TCITEMA get{};
    get.mask = TCIF_PARAM;
    ASSERT_TRUE(SendMessageA(tab, TCM_GETITEMA, n, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(get.lParam, kOddWords[n]) << n;
  }
}

// The page procedure keeps its record in the user word and reads its name from there.
std::vector<std::string> pageNames;
INT_PTR CALLBACK RecordPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    LPARAM word = reinterpret_cast<const PROPSHEETPAGEA*>(lParam)->lParam;
    SetWindowLongPtrA(page, GWLP_USERDATA, word);
    pageNames.push_back(reinterpret_cast<Record*>(GetWindowLongPtrA(page, GWLP_USERDATA))->name);
    return TRUE;
  }
  return FALSE;
}

TEST_F(PointerWords, PropertySheetPageParameter) {
  std::vector<WORD> tmpl(sizeof(DLGTEMPLATE) / 2 + 3, 0);  // no menu, class, caption
  DLGTEMPLATE head{};
  head.style = WS_CHILD;
  head.cx = 100;
  head.cy = 50;
  std::memcpy(tmpl.data(), &head, sizeof head);
  pageNames.clear();
  PROPSHEETPAGEA pages[2]{};
  for (int n = 0; n < 2; ++n) {
    pages[n].dwSize = sizeof(PROPSHEETPAGEA);
    pages[n].dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
    pages[n].pResource = reinterpret_cast<LPCDLGTEMPLATE>(tmpl.data());
    pages[n].pszTitle = records[n].name;
    pages[n].pfnDlgProc = RecordPageProc;
    pages[n].lParam = Word(n);
  }
  // One page given as a record, one made beforehand as a page handle.
  HPROPSHEETPAGE made = CreatePropertySheetPageA(&pages[1]);
  ASSERT_NE(made, nullptr);
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_MODELESS;
  header.hwndParent = parent;
  header.pszCaption = "Sheet";
  header.nPages = 1;
  header.phpage = &made;
  auto sheet = reinterpret_cast<HWND>(PropertySheetA(&header));
  ASSERT_NE(sheet, nullptr);
  header.dwFlags = PSH_MODELESS | PSH_PROPSHEETPAGE;
  header.ppsp = pages;
  auto second = reinterpret_cast<HWND>(PropertySheetA(&header));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(pageNames, (std::vector<std::string>{"alpha", "delta"}));
  auto page = reinterpret_cast<HWND>(SendMessageA(second, PSM_GETCURRENTPAGEHWND, 0, 0));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(GetWindowLongPtrA(page, GWLP_USERDATA), Word(0));
  DestroyWindow(second);
  DestroyWindow(sheet);
}

// A record whose size is not the 64-bit one is refused.
TEST_F(PointerWords, PropertySheetRecordsOfThe32BitSizesAreRefused) {
  PROPSHEETPAGEA page{};
  page.dwSize = 40;  // the size the record had with 32-bit pointers
  SetLastError(0);
  EXPECT_EQ(CreatePropertySheetPageA(&page), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  PROPSHEETHEADERA header{};
  header.dwSize = 40;
  EXPECT_EQ(PropertySheetA(&header), -1);
}

TEST_F(PointerWords, ToolTipTextPointerAndParameter) {
  HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  auto info = [&](UINT_PTR id, LPSTR lpszText, LPARAM lParam) {
    TOOLINFOA t{};
    t.cbSize = sizeof t;
    t.hwnd = parent;
    t.uId = id;
    t.rect = {0, 0, 10, 10};
    t.lpszText = lpszText;
    t.lParam = lParam;
    return t;
  };
  TOOLINFOA direct = info(1, text, Word(0));
  TOOLINFOA callback = info(2, LPSTR_TEXTCALLBACKA, Word(3));
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&direct)));
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&callback)));

  char buffer[80] = {};
  TOOLINFOA query = info(1, buffer, 0);
  SendMessageA(tip, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&query));
  EXPECT_STREQ(buffer, "High tip");
  query = info(1, nullptr, 0);
  ASSERT_TRUE(SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&query)));
  EXPECT_EQ(query.lParam, Word(0));

  // The callback tool: the parent hears the tool's parameter and answers with a high text.
  tipText = records[4].name;
  query = info(2, buffer, 0);
  SendMessageA(tip, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&query));
  EXPECT_STREQ(buffer, "bravo");
  EXPECT_EQ(Seen(TTN_GETDISPINFOA), std::vector<LPARAM>{Word(3)});
  query = info(2, nullptr, 0);
  ASSERT_TRUE(SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&query)));
  EXPECT_EQ(query.lpszText, LPSTR_TEXTCALLBACKA);
  EXPECT_EQ(query.lParam, Word(3));
  DestroyWindow(tip);
}

// An image list handle kept in a 32-bit word and widened back again (with or without sign)
// is the same handle; a destroyed list's handle is refused, also when its slot is reused.
TEST(ImageListHandles, FitA32BitWordAndGoStale) {
  std::vector<HIMAGELIST> lists;
  for (int n = 0; n < 3; ++n) lists.push_back(ImageList_Create(4 + n, 4, ILC_COLOR32, 1, 1));
  for (HIMAGELIST list : lists) {
    ASSERT_NE(list, nullptr);
    auto value = reinterpret_cast<uintptr_t>(list);
    EXPECT_LT(value, uintptr_t{0x80000000});
    auto kept = static_cast<int32_t>(value);
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(static_cast<intptr_t>(kept)), &cx, &cy));
    EXPECT_TRUE(ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(static_cast<uintptr_t>(static_cast<uint32_t>(kept))),
                                      &cx, &cy));
  }
  HIMAGELIST gone = lists[1];
  EXPECT_TRUE(ImageList_Destroy(gone));
  EXPECT_FALSE(ImageList_Destroy(gone));
  EXPECT_EQ(ImageList_GetImageCount(gone), 0);
  HIMAGELIST again = ImageList_Create(8, 8, ILC_COLOR32, 1, 1);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, gone);
  int cx = 0, cy = 0;
  EXPECT_FALSE(ImageList_GetIconSize(gone, &cx, &cy));
  EXPECT_TRUE(ImageList_GetIconSize(again, &cx, &cy));
  EXPECT_EQ(cx, 8);
  for (HIMAGELIST bad : {reinterpret_cast<HIMAGELIST>(uintptr_t{0x12345678}), reinterpret_cast<HIMAGELIST>(&cx)})
    EXPECT_FALSE(ImageList_GetIconSize(bad, &cx, &cy));
  ImageList_Destroy(again);
  ImageList_Destroy(lists[0]);
  ImageList_Destroy(lists[2]);
}

// TVI_ROOT, TVI_FIRST, TVI_LAST and TVI_SORT kept in a 32-bit word come back zero-extended.
TEST_F(PointerWords, SpecialTreeItemsFromA32BitWord) {
  HWND tree = Child(WC_TREEVIEWA, 0, 0, 0, 200, 200);
  auto narrow = [](HTREEITEM special) {
    return reinterpret_cast<HTREEITEM>(
        static_cast<uintptr_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(special))));
  };
  auto add = [&](const char* name, HTREEITEM after) {
    TVINSERTSTRUCTA insert{};
    insert.hParent = narrow(TVI_ROOT);
    insert.hInsertAfter = narrow(after);
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPSTR>(name);
    return TreeView_InsertItem(tree, &insert);
  };
  ASSERT_NE(add("m", TVI_LAST), nullptr);
  ASSERT_NE(add("z", TVI_LAST), nullptr);
  ASSERT_NE(add("a", TVI_FIRST), nullptr);
  ASSERT_NE(add("p", TVI_SORT), nullptr);
  std::string names;
  char buffer[8];
  for (HTREEITEM c = TreeView_GetNextItem(tree, narrow(TVI_ROOT), TVGN_CHILD); c;
       c = TreeView_GetNextItem(tree, c, TVGN_NEXT)) {
    TVITEMA get{};
    get.mask = TVIF_HANDLE | TVIF_TEXT;
    get.hItem = c;
    get.pszText = buffer;
    get.cchTextMax = sizeof buffer;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get));
    names += buffer;
  }
  EXPECT_EQ(names, "ampz");
  EXPECT_TRUE(TreeView_DeleteItem(tree, narrow(TVI_ROOT)));
  EXPECT_EQ(TreeView_GetCount(tree), 0u);
}

// Every common control keeps its state in one pointer-sized window word.
TEST_F(PointerWords, ControlClassesReserveAPointerWord) {
  for (const char* name : {PROGRESS_CLASSA, TRACKBAR_CLASSA, UPDOWN_CLASSA, STATUSCLASSNAMEA, WC_TABCONTROLA,
                           TOOLTIPS_CLASSA, WC_TREEVIEWA, WC_LISTVIEWA}) {
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetClassInfoExA(nullptr, name, &info)) << name;
    EXPECT_EQ(info.cbWndExtra, static_cast<int>(sizeof(LONG_PTR))) << name;
  }
}

}  // namespace pointer_words_test
}  // namespace comctltest
