// A row inserted focused or selected: the parent is asked and told of the state change
// (LVN_ITEMCHANGING, LVN_ITEMCHANGED) before it hears LVN_INSERTITEM, and the one-focus
// rule holds.
#include "comctl_fixture.h"
#include "win32/commctrl.h"

namespace comctltest {
namespace insertstate {

struct Change {
  UINT code;
  int item;
  UINT newState, oldState, changed;
  bool operator==(const Change& o) const {
    return code == o.code && item == o.item && newState == o.newState && oldState == o.oldState && changed == o.changed;
  }
};
std::ostream& operator<<(std::ostream& out, const Change& c) {
  return out << "{" << static_cast<int>(c.code) << " item " << c.item << " new " << c.newState << " old " << c.oldState
             << " changed " << c.changed << "}";
}

class InsertState : public ComctlTest {};

TEST_F(InsertState, FocusedOrSelectedRowsAreChangesTheParentSees) {
  constexpr UINT kFocusSel = LVIS_FOCUSED | LVIS_SELECTED;
  struct Case {
    const char* name;
    UINT state;            // the inserted row's state (stateMask the same)
    UINT veto;             // a code the parent refuses
    UINT stateAfter;       // the row's state afterwards
    bool firstKeepsFocus;  // the row that had the focus before still has it
    std::vector<Change> changes;
  } cases[] = {
      {"plain row", 0, 0, 0, true, {{LVN_INSERTITEM, 1, 0, 0, 0}}},
      {"selected row",
       LVIS_SELECTED,
       0,
       LVIS_SELECTED,
       true,
       {{LVN_ITEMCHANGING, 1, LVIS_SELECTED, 0, LVIF_STATE},
        {LVN_ITEMCHANGED, 1, LVIS_SELECTED, 0, LVIF_STATE},
        {LVN_INSERTITEM, 1, 0, 0, 0}}},
      {"focused and selected row takes the focus",
       kFocusSel,
       0,
       kFocusSel,
       false,
       {{LVN_ITEMCHANGING, 1, kFocusSel, 0, LVIF_STATE},
        {LVN_ITEMCHANGING, 0, 0, LVIS_FOCUSED, LVIF_STATE},
        {LVN_ITEMCHANGED, 0, 0, LVIS_FOCUSED, LVIF_STATE},
        {LVN_ITEMCHANGED, 1, kFocusSel, 0, LVIF_STATE},
        {LVN_INSERTITEM, 1, 0, 0, 0}}},
      {"the parent refuses",
       kFocusSel,
       LVN_ITEMCHANGING,
       0,
       true,
       {{LVN_ITEMCHANGING, 1, kFocusSel, 0, LVIF_STATE}, {LVN_INSERTITEM, 1, 0, 0, 0}}},
  };
  // A stateMask of 0 on insertion takes the whole state, as one equal to it does.
  for (const Case& c : cases)
  for (bool zeroMask : {false, true}) {
    SCOPED_TRACE(zeroMask ? "stateMask 0" : "stateMask = state");
    HWND list = Child(WC_LISTVIEWA, LVS_REPORT, 0, 0, 200, 120);
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH;
    column.cx = 100;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    LVITEMA first{};
    first.mask = LVIF_TEXT;
    first.pszText = const_cast<char*>("First");
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&first));
    LVITEMA focus{};
    focus.state = focus.stateMask = LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&focus));

    std::vector<Change> seen;
    noticeHook = [&](const NMHDR* header) {
      if (header->code != LVN_INSERTITEM && header->code != LVN_ITEMCHANGING && header->code != LVN_ITEMCHANGED) return;
      auto* note = reinterpret_cast<const NMLISTVIEW*>(header);
      seen.push_back({header->code, note->iItem, note->uNewState, note->uOldState, note->uChanged});
    };
    vetoCode = c.veto;
    LVITEMA row{};
    row.mask = LVIF_TEXT | LVIF_STATE;
    row.iItem = 1;
    row.pszText = const_cast<char*>("Second");
    row.state = c.state;
    row.stateMask = zeroMask ? 0 : c.state;
    EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row)), 1) << c.name;
    noticeHook = nullptr;
    vetoCode = 0;
    EXPECT_EQ(seen, c.changes) << c.name;
    EXPECT_EQ(static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, 1, kFocusSel)), c.stateAfter) << c.name;
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_FOCUSED) != 0, c.firstKeepsFocus) << c.name;
    DestroyWindow(list);
  }
}

}  // namespace insertstate
}  // namespace comctltest
