// In-place label editing of the tree view and the list view: who is asked when, what the
// parent's answers decide, and the keys and focus changes that end an edit.
#include <cstring>
#include <string>
#include "comctl_fixture.h"
#include "win32/commctrl.h"
#include "win32/testhooks.h"
#include "win32/time.h"
#include "win32/uiinput.h"

namespace comctltest {
namespace label_edit_test {

// What the parent saw of the edits, and how it answers.
struct EditLog {
  std::vector<std::string> lines;  // "begin <text>", "end <text>" / "end <null>"
  bool refuseBegin = false;        // answer TRUE to the begin notification
  std::string onlyEditable;        // when set, only this label may be edited
  int limit = 0;                   // EM_LIMITTEXT given to the editor in the begin notification
  bool acceptEnd = true;
  bool deleteOnEnd = false;      // the parent deletes the edited tree item in its end handler
  UINT destroyOn = 0;            // a notification code on which the parent destroys the control
  int editOnEnd = -1;            // a list item the parent starts editing in its end handler
  int insertOnDispInfo = 0;      // items the parent inserts while it gives a callback label
  bool clearOnDispInfo = false;  // the parent deletes every item while it gives a callback label
};
EditLog logged;
WNDPROC parentBase = nullptr;

LRESULT CALLBACK EditParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (logged.destroyOn && header->code == logged.destroyOn) {
      logged.lines.push_back("destroyed");
      logged.destroyOn = 0;
      DestroyWindow(header->hwndFrom);
      return FALSE;
    }
    const char* text = nullptr;
    HWND editor = nullptr;
    bool begin = false, end = false;
    if (header->code == TVN_BEGINLABELEDITA || header->code == TVN_ENDLABELEDITA) {
      text = reinterpret_cast<NMTVDISPINFOA*>(lParam)->item.pszText;
      editor = reinterpret_cast<HWND>(SendMessageA(header->hwndFrom, TVM_GETEDITCONTROL, 0, 0));
      begin = header->code == TVN_BEGINLABELEDITA;
      end = !begin;
    } else if (header->code == LVN_BEGINLABELEDITA || header->code == LVN_ENDLABELEDITA) {
      text = reinterpret_cast<NMLVDISPINFOA*>(lParam)->item.pszText;
      editor = reinterpret_cast<HWND>(SendMessageA(header->hwndFrom, LVM_GETEDITCONTROL, 0, 0));
      begin = header->code == LVN_BEGINLABELEDITA;
      end = !begin;
    }
    if (header->code == LVN_GETDISPINFOA) {
      auto* info = reinterpret_cast<NMLVDISPINFOA*>(lParam);
      for (int n = logged.insertOnDispInfo; n > 0; --n) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.pszText = const_cast<char*>("Inserted");
        SendMessageA(header->hwndFrom, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      }
      logged.insertOnDispInfo = 0;
      if (logged.clearOnDispInfo) SendMessageA(header->hwndFrom, LVM_DELETEALLITEMS, 0, 0);
      logged.clearOnDispInfo = false;
      lstrcpynA(info->item.pszText, "Given", info->item.cchTextMax);
      info->item.mask |= LVIF_DI_SETITEM;  // the list keeps the text from now on
      return 0;
    }
    if (begin) {
      logged.lines.push_back(std::string("begin ") + (text ? text : "<null>"));
      CallWindowProcA(parentBase, window, message, wParam, lParam);
      bool refuse = logged.refuseBegin ||
                    (!logged.onlyEditable.empty() && (!text || lstrcmpiA(text, logged.onlyEditable.c_str()) != 0));
      if (!refuse && logged.limit) SendMessageA(editor, EM_LIMITTEXT, logged.limit, 0);
      return refuse ? TRUE : FALSE;
    }
    if (end) {
      logged.lines.push_back(std::string("end ") + (text ? text : "<null>"));
      CallWindowProcA(parentBase, window, message, wParam, lParam);
      if (logged.deleteOnEnd && header->code == TVN_ENDLABELEDITA)
        SendMessageA(header->hwndFrom, TVM_DELETEITEM, 0,
                     reinterpret_cast<LPARAM>(reinterpret_cast<NMTVDISPINFOA*>(lParam)->item.hItem));
      if (logged.editOnEnd >= 0 && header->code == LVN_ENDLABELEDITA) {
        int index = logged.editOnEnd;
        logged.editOnEnd = -1;
        HWND again = reinterpret_cast<HWND>(SendMessageA(header->hwndFrom, LVM_EDITLABELA, index, 0));
        logged.lines.push_back(again ? "edit again" : "no edit again");
      }
      return logged.acceptEnd ? TRUE : FALSE;
    }
  }
  return CallWindowProcA(parentBase, window, message, wParam, lParam);
}

void Pump() {
  MSG msg;
  for (int i = 0; i < 5000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void Press(UINT vk) {
  vrplat::ui::Key(vk, true);
  vrplat::ui::Key(vk, false);
  Pump();
}

void Click(HWND window, POINT client) {
  ClientToScreen(window, &client);
  vrplat::ui::MouseMove(client.x, client.y);
  vrplat::ui::MouseButton(client.x, client.y, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseButton(client.x, client.y, vrplat::ui::kLeftButton, false);
  Pump();
}

class LabelEdit : public ComctlTest {
 protected:
  void SetUp() override {
    ComctlTest::SetUp();
    logged = EditLog{};
    parentBase = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC));
    SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditParentProc));
  }
  void TearDown() override {
    Pump();
    ComctlTest::TearDown();
  }
  // A tree with three top-level items.
  HWND Tree(DWORD style = TVS_EDITLABELS) {
    HWND tree = Child(WC_TREEVIEWA, style, 10, 10, 200, 150);
    for (const char* text : {"Tables", "New Bar", "Forms"}) {
      TVINSERTSTRUCTA insert{};
      insert.hParent = TVI_ROOT;
      insert.hInsertAfter = TVI_LAST;
      insert.item.mask = TVIF_TEXT;
      insert.item.pszText = const_cast<char*>(text);
      items.push_back(TreeView_InsertItem(tree, &insert));
    }
    events.clear();
    return tree;
  }
  std::string TreeText(HWND tree, HTREEITEM item) {
    char buffer[64] = {};
    TVITEMA get{};
    get.mask = TVIF_TEXT;
    get.hItem = item;
    get.pszText = buffer;
    get.cchTextMax = sizeof buffer;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get));
    return buffer;
  }
  std::vector<int> Codes() {
    std::vector<int> out;
    for (const Event& e : events)
      if (e.code != static_cast<int>(NM_SETFOCUS) && e.code != static_cast<int>(NM_KILLFOCUS)) out.push_back(e.code);
    return out;
  }
  std::vector<HTREEITEM> items;
};

TEST_F(LabelEdit, TreeParentRefusesOrAcceptsAndEnterCommits) {
  HWND tree = Tree();
  logged.onlyEditable = "new bar";
  logged.limit = 20;

  // Refused: the editor made for the question goes again; the item was selected first.
  EXPECT_EQ(TreeView_EditLabel(tree, items[0]), nullptr);
  EXPECT_EQ(TreeView_GetEditControl(tree), nullptr);
  EXPECT_EQ(Codes(), (std::vector<int>{static_cast<int>(TVN_SELCHANGINGA), static_cast<int>(TVN_SELCHANGEDA),
                                       static_cast<int>(TVN_BEGINLABELEDITA)}));
  EXPECT_EQ(logged.lines, (std::vector<std::string>{"begin Tables"}));

  // Accepted: the editor holds the label, has the focus, and takes at most 20 characters.
  events.clear();
  logged.lines.clear();
  HWND edit = TreeView_EditLabel(tree, items[1]);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(TreeView_GetEditControl(tree), edit);
  EXPECT_EQ(GetParent(edit), tree);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_TRUE(IsWindowVisible(edit));
  char text[64] = {};
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "New Bar");
  vrplat::ui::Type("A very long bar name indeed");
  Pump();
  Press(VK_RETURN);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(TreeView_GetEditControl(tree), nullptr);
  EXPECT_EQ(GetFocus(), tree);
  EXPECT_EQ(logged.lines, (std::vector<std::string>{"begin New Bar", "end A very long bar name"}));
  EXPECT_EQ(TreeText(tree, items[1]), "A very long bar name");
  EXPECT_EQ(Codes(), (std::vector<int>{static_cast<int>(TVN_SELCHANGINGA), static_cast<int>(TVN_SELCHANGEDA),
                                       static_cast<int>(TVN_BEGINLABELEDITA), static_cast<int>(TVN_ENDLABELEDITA)}));
}

TEST_F(LabelEdit, TreeEndingsEscFocusLossNowAndParentRefusal) {
  HWND tree = Tree();
  struct Case {
    const char* name;
    int how;  // 0 Esc, 1 focus elsewhere, 2 TVM_ENDEDITLABELNOW(FALSE), 3 TVM_ENDEDITLABELNOW(TRUE)
    bool acceptEnd;
    const char* endLine;
    const char* label;
  } cases[] = {
      {"Esc cancels", 0, true, "end <null>", "Tables"},
      {"losing the focus commits", 1, true, "end Views", "Views"},
      {"end now commits", 2, true, "end Views", "Views"},
      {"end now with cancel", 3, true, "end <null>", "Tables"},
      {"the parent keeps the old text", 2, false, "end Views", "Tables"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVITEMA set{};
    set.mask = TVIF_TEXT;
    set.hItem = items[0];
    set.pszText = const_cast<char*>("Tables");
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set));
    logged.lines.clear();
    logged.acceptEnd = c.acceptEnd;
    HWND edit = TreeView_EditLabel(tree, items[0]);
    ASSERT_NE(edit, nullptr);
    SetWindowTextA(edit, "Views");
    switch (c.how) {
      case 0: Press(VK_ESCAPE); break;
      case 1: SetFocus(parent); break;
      case 2: EXPECT_TRUE(TreeView_EndEditLabelNow(tree, FALSE)); break;
      case 3: EXPECT_TRUE(TreeView_EndEditLabelNow(tree, TRUE)); break;
    }
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(logged.lines, (std::vector<std::string>{"begin Tables", c.endLine}));
    EXPECT_EQ(TreeText(tree, items[0]), c.label);
    EXPECT_FALSE(TreeView_EndEditLabelNow(tree, FALSE));  // nothing left to end
  }
}

TEST_F(LabelEdit, TreeItemDeletedDuringEditAndInTheEndHandler) {
  HWND tree = Tree();
  HWND edit = TreeView_EditLabel(tree, items[2]);
  ASSERT_NE(edit, nullptr);
  events.clear();
  EXPECT_TRUE(TreeView_DeleteItem(tree, items[2]));
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(logged.lines, (std::vector<std::string>{"begin Forms", "end <null>"}));
  std::vector<int> codes = Codes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), static_cast<int>(TVN_ENDLABELEDITA));
  EXPECT_EQ(codes.back(), static_cast<int>(TVN_DELETEITEMA));

  // A parent that deletes the item while it answers the end does not leave a dangling edit.
  logged.lines.clear();
  logged.deleteOnEnd = true;
  edit = TreeView_EditLabel(tree, items[1]);
  ASSERT_NE(edit, nullptr);
  SetWindowTextA(edit, "Gone");
  EXPECT_TRUE(TreeView_EndEditLabelNow(tree, FALSE));
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(TreeView_GetCount(tree), 1u);
  EXPECT_EQ(TreeText(tree, items[0]), "Tables");
}

TEST_F(LabelEdit, TreeClickOnSelectedLabelEditsAfterTheDoubleClickTime) {
  HWND tree = Tree();
  RECT label;
  std::memcpy(&label, &items[1], sizeof items[1]);
  ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
  POINT at{label.left + 4, (label.top + label.bottom) / 2};
  Click(tree, at);  // selects
  EXPECT_EQ(TreeView_GetSelection(tree), items[1]);
  vrplat::AdvanceClock(2000);
  Pump();
  EXPECT_EQ(TreeView_GetEditControl(tree), nullptr);
  Click(tree, at);  // on the selected label: an edit once the double-click time passes
  EXPECT_EQ(TreeView_GetEditControl(tree), nullptr);
  vrplat::AdvanceClock(GetDoubleClickTime() + 10);
  Pump();
  HWND edit = TreeView_GetEditControl(tree);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetFocus(), edit);
  // A click elsewhere in the tree commits.
  SetWindowTextA(edit, "Bar Two");
  RECT other;
  std::memcpy(&other, &items[0], sizeof items[0]);
  SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&other));
  vrplat::AdvanceClock(2000);
  Click(tree, {other.left + 4, (other.top + other.bottom) / 2});
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(TreeText(tree, items[1]), "Bar Two");

  // Without TVS_EDITLABELS, or with a double click, no edit starts.
  vrplat::AdvanceClock(2000);
  Pump();
  Click(tree, {other.left + 4, (other.top + other.bottom) / 2});
  vrplat::ui::MouseButton(0, 0, vrplat::ui::kLeftButton, false);
  POINT screen{other.left + 4, (other.top + other.bottom) / 2};
  ClientToScreen(tree, &screen);
  vrplat::ui::MouseButton(screen.x, screen.y, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseButton(screen.x, screen.y, vrplat::ui::kLeftButton, false);
  Pump();
  vrplat::AdvanceClock(GetDoubleClickTime() + 10);
  Pump();
  EXPECT_EQ(TreeView_GetEditControl(tree), nullptr);
}

TEST_F(LabelEdit, ControlsDestroyedDuringAnEdit) {
  HWND tree = Tree();
  HWND edit = TreeView_EditLabel(tree, items[1]);
  ASSERT_NE(edit, nullptr);
  logged.lines.clear();
  DestroyWindow(tree);  // the editor loses the focus first, which commits, as on Windows
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(logged.lines, (std::vector<std::string>{"end New Bar"}));

  HWND list = Child(WC_LISTVIEWA, LVS_REPORT | LVS_EDITLABELS, 10, 10, 200, 100);
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.pszText = const_cast<char*>("Only");
  SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  edit = ListView_EditLabel(list, 0);
  ASSERT_NE(edit, nullptr);
  logged.lines.clear();
  DestroyWindow(list);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(logged.lines, (std::vector<std::string>{"end Only"}));
}

class ListLabelEdit : public LabelEdit {
 protected:
  HWND List(DWORD style = LVS_REPORT | LVS_EDITLABELS) {
    HWND list = Child(WC_LISTVIEWA, style, 10, 10, 250, 150);
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = 120;
    column.pszText = const_cast<char*>("Name");
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    for (const char* text : {"Orders", "Customers", "Parts"}) {
      LVITEMA item{};
      item.mask = LVIF_TEXT;
      item.iItem = 100;
      item.pszText = const_cast<char*>(text);
      SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    events.clear();
    return list;
  }
  std::string ListText(HWND list, int index) {
    char buffer[64] = {};
    LVITEMA get{};
    get.pszText = buffer;
    get.cchTextMax = sizeof buffer;
    SendMessageA(list, LVM_GETITEMTEXTA, index, reinterpret_cast<LPARAM>(&get));
    return buffer;
  }
};

TEST_F(ListLabelEdit, ParentDecidesAndKeysEnd) {
  HWND list = List();
  logged.refuseBegin = true;
  EXPECT_EQ(ListView_EditLabel(list, 1), nullptr);
  EXPECT_EQ(ListView_GetEditControl(list), nullptr);
  logged.refuseBegin = false;

  HWND edit = ListView_EditLabel(list, 1);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(ListView_GetEditControl(list), edit);
  EXPECT_EQ(GetFocus(), edit);
  vrplat::ui::Type("Clients");
  Pump();
  Press(VK_RETURN);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(ListText(list, 1), "Clients");

  edit = ListView_EditLabel(list, 0);
  ASSERT_NE(edit, nullptr);
  vrplat::ui::Type("Nothing");
  Pump();
  Press(VK_ESCAPE);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(ListText(list, 0), "Orders");

  logged.acceptEnd = false;
  edit = ListView_EditLabel(list, 2);
  ASSERT_NE(edit, nullptr);
  SetWindowTextA(edit, "Refused");
  SetFocus(parent);  // losing the focus ends the edit; the parent keeps the old text
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(ListText(list, 2), "Parts");
  EXPECT_EQ(logged.lines, (std::vector<std::string>{"begin Customers", "begin Customers", "end Clients", "begin Orders",
                                                    "end <null>", "begin Parts", "end Refused"}));

  // LVM_EDITLABEL with -1 cancels; an item inserted before the edited one keeps the edit on it.
  logged.acceptEnd = true;
  logged.lines.clear();
  edit = ListView_EditLabel(list, 1);
  ASSERT_NE(edit, nullptr);
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = 0;
  item.pszText = const_cast<char*>("First");
  SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  SetWindowTextA(edit, "Moved");
  EXPECT_EQ(ListView_EditLabel(list, -1), nullptr);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(ListText(list, 2), "Clients");
  EXPECT_EQ(logged.lines, (std::vector<std::string>{"begin Clients", "end <null>"}));
  edit = ListView_EditLabel(list, 2);
  ASSERT_NE(edit, nullptr);
  SetWindowTextA(edit, "Moved");
  SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  SetFocus(parent);
  EXPECT_EQ(ListText(list, 3), "Moved");
}

TEST_F(ListLabelEdit, NeedsTheStyleAndDeletionCancels) {
  HWND plain = List(LVS_REPORT);
  EXPECT_EQ(ListView_EditLabel(plain, 0), nullptr);
  EXPECT_TRUE(logged.lines.empty());
  DestroyWindow(plain);

  HWND list = List();
  HWND edit = ListView_EditLabel(list, 0);
  ASSERT_NE(edit, nullptr);
  events.clear();
  EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 0, 0));
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(logged.lines, (std::vector<std::string>{"begin Orders", "end <null>"}));
  std::vector<int> codes = Codes();
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[0], static_cast<int>(LVN_ENDLABELEDITA));
  EXPECT_EQ(codes[1], static_cast<int>(LVN_DELETEITEM));
}

TEST_F(ListLabelEdit, ClickOnTheCurrentItemEdits) {
  HWND list = List();
  RECT r{};
  r.left = LVIR_LABEL;
  SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  POINT at{r.left + 6, (r.top + r.bottom) / 2};
  Click(list, at);
  vrplat::AdvanceClock(2000);
  Pump();
  EXPECT_EQ(ListView_GetEditControl(list), nullptr);
  Click(list, at);
  vrplat::AdvanceClock(GetDoubleClickTime() + 10);
  Pump();
  HWND edit = ListView_GetEditControl(list);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(logged.lines, (std::vector<std::string>{"begin Customers"}));
  Press(VK_ESCAPE);
  EXPECT_FALSE(IsWindow(edit));
}

// An application that subclasses the editor and keeps its own word in GWLP_USERDATA (as class
// libraries do): the editor still ends on Enter and Esc and never reads that word.
struct SubclassedEditor {
  WNDPROC base = nullptr;
  int calls = 0;
};
SubclassedEditor subclassed;
void* SubclassWordSpy(HWND) {
  ++subclassed.calls;  // called only if the layer took the application's word for its own
  return nullptr;
}
LRESULT CALLBACK SubclassedEditorProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(subclassed.base, edit, message, wParam, lParam);
}

TEST_F(ListLabelEdit, SubclassedEditorWithTheApplicationsUserWord) {
  HWND list = List();
  for (UINT key : {VK_RETURN, VK_ESCAPE}) {
    subclassed = SubclassedEditor{};
    HWND edit = ListView_EditLabel(list, 1);
    ASSERT_NE(edit, nullptr);
    subclassed.base = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassedEditorProc)));
    SetWindowLongPtrA(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&SubclassWordSpy));
    SetWindowTextA(edit, key == VK_RETURN ? "Clients" : "Dropped");
    Press(key);
    EXPECT_FALSE(IsWindow(edit)) << key;
    EXPECT_EQ(subclassed.calls, 0) << key;
    EXPECT_EQ(ListText(list, 1), "Clients") << key;
  }
}

// Every way an edit ends, with a parent that destroys the list view or starts another edit
// while it is told: the list view, its editor and the texts stay sound (run under ASan).
TEST_F(ListLabelEdit, EveryEndingWithAParentThatDestroysOrEditsAgain) {
  enum How { Enter, Escape, FocusLoss, EditAgain, CancelMessage, DestroyList };
  struct Case {
    const char* name;
    How how;
    UINT destroyOn;  // once the edit runs, the parent destroys the list view on this notification
    bool acceptEnd;
    int editOnEnd;  // the parent starts editing this item in its end handler
    std::vector<std::string> lines;
    const char* label;  // item 0's label afterwards (null: the list view is gone)
  } cases[] = {
      {"Enter, the list view destroyed at the end",
       Enter,
       LVN_ENDLABELEDITA,
       true,
       -1,
       {"begin Orders", "destroyed"},
       nullptr},
      {"Escape, the list view destroyed at the end",
       Escape,
       LVN_ENDLABELEDITA,
       true,
       -1,
       {"begin Orders", "destroyed"},
       nullptr},
      {"focus loss, the list view destroyed at the end",
       FocusLoss,
       LVN_ENDLABELEDITA,
       true,
       -1,
       {"begin Orders", "destroyed"},
       nullptr},
      {"Enter, the list view destroyed when it takes the focus back",
       Enter,
       NM_SETFOCUS,
       true,
       -1,
       {"begin Orders", "destroyed"},
       nullptr},
      {"another edit, the list view destroyed at the first one's end",
       EditAgain,
       LVN_ENDLABELEDITA,
       true,
       -1,
       {"begin Orders", "destroyed"},
       nullptr},
      {"cancelled, the list view destroyed at the end",
       CancelMessage,
       LVN_ENDLABELEDITA,
       true,
       -1,
       {"begin Orders", "destroyed"},
       nullptr},
      {"the list view destroyed when the edit begins", Enter, LVN_BEGINLABELEDITA, true, -1, {"destroyed"}, nullptr},
      {"the list view destroyed when it takes the focus for the edit",
       Enter,
       NM_SETFOCUS,
       true,
       -1,
       {"destroyed"},
       nullptr},
      {"the parent refuses the new text", Enter, 0, false, -1, {"begin Orders", "end Renamed"}, "Orders"},
      {"another edit while editing",
       EditAgain,
       0,
       true,
       -1,
       {"begin Orders", "end Renamed", "begin Customers", "end <null>"},
       "Renamed"},
      {"the parent edits again in the end handler",
       Enter,
       0,
       true,
       1,
       {"begin Orders", "end Renamed", "no edit again"},
       "Renamed"},
      {"the list view destroyed while editing", DestroyList, 0, true, -1, {"begin Orders", "end Renamed"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND list = List();
    logged = EditLog{};
    logged.acceptEnd = c.acceptEnd;
    logged.editOnEnd = c.editOnEnd;
    bool atStart = c.lines.size() == 1;  // destroyed before the edit could begin
    if (atStart) logged.destroyOn = c.destroyOn;
    HWND edit = ListView_EditLabel(list, 0);
    if (atStart) {
      EXPECT_EQ(edit, nullptr);
    } else {
      ASSERT_NE(edit, nullptr);
      logged.destroyOn = c.destroyOn;
      SetWindowTextA(edit, "Renamed");
      switch (c.how) {
        case Enter: Press(VK_RETURN); break;
        case Escape: Press(VK_ESCAPE); break;
        case FocusLoss: SetFocus(parent); break;
        case EditAgain: {
          HWND second = ListView_EditLabel(list, 1);
          if (IsWindow(list)) {
            ASSERT_NE(second, nullptr);
            Press(VK_ESCAPE);
          } else {
            EXPECT_EQ(second, nullptr);
          }
          break;
        }
        case CancelMessage: SendMessageA(list, LVM_CANCELEDITLABEL, 0, 0); break;
        case DestroyList: DestroyWindow(list); break;
      }
      EXPECT_FALSE(IsWindow(edit));
    }
    Pump();
    EXPECT_EQ(logged.lines, c.lines);
    EXPECT_EQ(IsWindow(list) != FALSE, c.label != nullptr);
    if (c.label && IsWindow(list)) {
      EXPECT_EQ(ListText(list, 0), c.label);
      EXPECT_EQ(ListView_GetEditControl(list), nullptr);
      // The list view still edits.
      HWND next = ListView_EditLabel(list, 2);
      ASSERT_NE(next, nullptr);
      Press(VK_ESCAPE);
      EXPECT_FALSE(IsWindow(next));
      DestroyWindow(list);
    }
  }
}

// The tree view's editor ends the same ways: a parent that destroys the tree while it is
// told leaves nothing that is used afterwards.
TEST_F(LabelEdit, TreeDestroyedByTheParentWhileTold) {
  for (UINT code : {TVN_BEGINLABELEDITA, TVN_ENDLABELEDITA, NM_SETFOCUS}) {
    SCOPED_TRACE(code);
    items.clear();
    HWND tree = Tree();
    logged = EditLog{};
    if (code == TVN_BEGINLABELEDITA) logged.destroyOn = code;
    HWND edit = TreeView_EditLabel(tree, items[1]);
    if (code == TVN_BEGINLABELEDITA) {
      EXPECT_EQ(edit, nullptr);
    } else {
      ASSERT_NE(edit, nullptr);
      logged.destroyOn = code;
      Press(VK_RETURN);
      EXPECT_FALSE(IsWindow(edit));
    }
    EXPECT_FALSE(IsWindow(tree));
    EXPECT_EQ(logged.lines.back(), "destroyed");
  }
}

// A label given by the parent, which changes the items while it answers and asks the list
// to keep the text: inserted items move the labelled one, which keeps the text; when every
// item goes, no edit begins and nothing is kept.
TEST_F(ListLabelEdit, CallbackLabelWhoseParentChangesTheItemsWhileAnswering) {
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "all items deleted" : "items inserted");
    HWND list = List();
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = 1;
    item.pszText = LPSTR_TEXTCALLBACKA;
    ASSERT_TRUE(SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    logged = EditLog{};
    logged.insertOnDispInfo = clear ? 0 : 40;
    logged.clearOnDispInfo = clear;
    HWND edit = ListView_EditLabel(list, 1);
    if (clear) {
      EXPECT_EQ(edit, nullptr);
      EXPECT_TRUE(logged.lines.empty());
      EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
    } else {
      ASSERT_NE(edit, nullptr);
      char text[32] = {};
      GetWindowTextA(edit, text, sizeof text);
      EXPECT_STREQ(text, "Given");
      Press(VK_ESCAPE);
      EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 43);
      EXPECT_EQ(ListText(list, 40), "Orders");
      EXPECT_EQ(ListText(list, 41), "Given");  // kept on the labelled item, which moved
    }
    DestroyWindow(list);
  }
}
}  // namespace label_edit_test
}  // namespace comctltest
