// A script's View from compiled scripts, its dialogs answered by the UI driver: the edit of a
// scalar and what OK stores, a refused text that keeps the dialog open, the String's limit, the
// Point's two fields, the Array's list sorted by its heading, an untyped value asked for as a
// String, and the classes that cannot be viewed.
#include <string>
#include <vector>

#include "kelrun/RTL/slots.h"
#include "kelrun/ui/view.h"
#include "sysscript.h"
#include "uidriver/uidriver.h"
#include "win32/commctrl.h"
#include "win32/headless.h"

namespace kelsystest {
namespace view_test {

namespace hl = vrplat::headless;
namespace ui = vrplat::uidriver;

class ViewScript : public DialogScriptTest {
 protected:
  static std::string editText(HWND dialog) {
    char text[600] = {};
    GetDlgItemTextA(dialog, 1000, text, sizeof text);
    return text;
  }
  static std::string caption(HWND dialog) {
    char text[64] = {};
    GetWindowTextA(dialog, text, sizeof text);
    return text;
  }
};

const char* const kSource =
    "proc blankNumber(x String) String var n Number endVar\r\n"
    "  n.blank() n.view()\r\n"
    "  return String(n.isBlank())\r\n"
    "endProc\r\n"
    "proc typed(x String) String var n Number endVar\r\n"
    "  n = 5 n.view(\"Amount\")\r\n"
    "  return String(n)\r\n"
    "endProc\r\n"
    "proc unassigned(x String) String var l LongInt endVar\r\n"
    "  l.view()\r\n"
    "  return String(l.isAssigned())\r\n"
    "endProc\r\n"
    "proc longText(x String) String var s String endVar\r\n"
    "  s = \"a\" s.view()\r\n"
    "  return String(s.size())\r\n"
    "endProc\r\n"
    "proc aPoint(x String) String var p Point endVar\r\n"
    "  p = Point(1, 2) p.view()\r\n"
    "  return String(p.x()) + \",\" + String(p.y())\r\n"
    "endProc\r\n"
    "proc anArray(x String) String var a Array[] SmallInt endVar\r\n"
    "  a.addLast(10) a.addLast(20) a.addLast(30) a.view()\r\n"
    "  return \"shown\"\r\n"
    "endProc\r\n"
    "proc untyped(x String) String var v AnyType endVar\r\n"
    "  v.view()\r\n"
    "  if not v.isAssigned() then return \"unassigned\" endIf\r\n"
    "  return v.dataType() + \" \" + String(v)\r\n"
    "endProc\r\n"
    "proc aMemo(x String) String var m Memo endVar\r\n"
    "  m.view()\r\n"
    "  return \"done\"\r\n"
    "endProc\r\n"
    "proc titled(x String) String var b Logical endVar\r\n"
    "  b = True b.view(5)\r\n"
    "  return \"done\"\r\n"
    "endProc\r\n";

TEST_F(ViewScript, AScalarsEditShowsItsTextAndOkStoresWhatWasTyped) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  std::vector<std::string> shown;
  auto seen = [&](HWND d) { shown.push_back(caption(d) + "|" + editText(d)); };
  // A blank Number shows an empty box; OK without typing keeps it blank.
  ui::AddDialogRule({"", 1013}, {ui::Run(seen), ui::PressButton(IDOK)}, true);
  EXPECT_EQ("True", s.text("blankNumber"));
  // A title replaces the caption; the typed text is stored.
  ui::AddDialogRule({"", 1013}, {ui::Run(seen), ui::TypeInto(1000, "12.5"), ui::PressButton(IDOK)}, true);
  EXPECT_EQ("12.50", s.text("typed"));
  // Letters are refused: a beep and the dialog stays; Cancel leaves the Number as it was.
  ui::AddDialogRule({"", 1013},
                    {ui::TypeInto(1000, "abc"), ui::PressButton(IDOK), ui::Run(seen), ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ("5.00", s.text("typed"));
  // An unassigned LongInt shows N/A; N/A typed in lower case changes nothing.
  ui::AddDialogRule({"", 1013}, {ui::Run(seen), ui::TypeInto(1000, "n/a"), ui::PressButton(IDOK)}, true);
  EXPECT_EQ("False", s.text("unassigned"));
  EXPECT_EQ((std::vector<std::string>{"Number|", "Amount|5.00", "Amount|abc", "LongInt|N/A"}), shown);
  // A Logical viewed with the title value 5 is captioned 5.
  ui::AddDialogRule({"", 1013}, {ui::Run(seen), ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ("done", s.text("titled"));
  EXPECT_EQ("5|True", shown.back());
}

TEST_F(ViewScript, AStringKeepsItsFirst511CharactersAndAPointTakesTheLeadingNumbers) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  ui::AddDialogRule({"", 1014}, {ui::TypeInto(1000, std::string(600, 'x')), ui::PressButton(IDOK)}, true);
  EXPECT_EQ("511", s.text("longText"));
  ui::AddDialogRule({"", 1019}, {ui::TypeInto(1008, "12abc"), ui::TypeInto(1007, "7"), ui::PressButton(IDOK)}, true);
  EXPECT_EQ("12,7", s.text("aPoint"));
  // An empty y leaves the point as it was.
  ui::AddDialogRule({"", 1019},
                    {ui::TypeInto(1008, "9"), ui::Run([](HWND d) { SetDlgItemTextA(d, 1007, ""); }), ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ("1,2", s.text("aPoint"));
}

TEST_F(ViewScript, AnArraysListSortsByItsHeadingBothWays) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  std::vector<std::string> orders;
  auto rows = [&](HWND d) {
    HWND list = GetDlgItem(d, 1002);
    std::string order;
    const int n = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[32] = {};
      LVITEMA item{};
      item.mask = LVIF_TEXT;
      item.iSubItem = 1;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
      order += (order.empty() ? "" : " ") + std::string(text);
    }
    orders.push_back(caption(d) + ": " + order + (n == 3 ? "" : " (" + std::to_string(n) + " rows)"));
  };
  auto clickIndex = [](HWND d) {
    NMLISTVIEW n{};
    n.hdr.hwndFrom = GetDlgItem(d, 1002);
    n.hdr.idFrom = 1002;
    n.hdr.code = LVN_COLUMNCLICK;
    n.iItem = -1;
    n.iSubItem = 0;
    SendMessageA(d, WM_NOTIFY, 1002, reinterpret_cast<LPARAM>(&n));
  };
  ui::AddDialogRule({"", 1015}, {ui::Run(rows), ui::Run(clickIndex), ui::Run(rows), ui::Run(clickIndex), ui::Run(rows),
                                 ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ("shown", s.text("anArray"));
  EXPECT_EQ((std::vector<std::string>{"Array: 10 20 30", "Array: 30 20 10", "Array: 10 20 30"}), orders);
}

TEST_F(ViewScript, AnUntypedValueIsAskedForAsAStringAndRefusedClassesSaySo) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  ui::AddDialogRule({"", 1014}, {ui::TypeInto(1000, "42"), ui::PressButton(IDOK)}, true);
  EXPECT_EQ("String 42", s.text("untyped"));
  ui::AddDialogRule({"", 1014}, {ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ("unassigned", s.text("untyped"));
  hl::TakeMessageBoxLog();
  EXPECT_EQ("done", s.text("aMemo"));
  const auto boxes = hl::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Error", boxes[0].caption);
  EXPECT_EQ("The Kelscript type 'Memo' cannot be viewed.", boxes[0].text);
}

// A cursor shows its current record in a list, one row a field under its name, and a Table its
// description; neither is written, and a cursor on no table shows an empty list.
TEST_F(ViewScript, ACursorShowsItsRecordAndATableItsDescription) {
  Create("ORDERS", 2);
  std::vector<std::string> shown;
  auto rows = [&](HWND d) {
    HWND list = GetDlgItem(d, 1002);
    std::string text = caption(d) + ":";
    const int n = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
      for (int column = 0; column < 2; ++column) {
        char cell[64] = {};
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iSubItem = column;
        item.pszText = cell;
        item.cchTextMax = sizeof cell;
        SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        text += std::string(column ? "=" : " ") + cell;
      }
    shown.push_back(text);
  };
  keldbtest::Val tc(kelClassTCursor), name(kelClassString), table(kelClassTable);
  kelAssignString(name, "ORDERS");
  ui::AddDialogRule({"", 1016}, {ui::Run(rows), ui::PressButton(IDOK)}, false);
  kelViewValue(tc, kelViewPlain, nullptr, nullptr);
  ASSERT_EQ(1, Call(kelClassTCursor, keldbtest::tcOpen, {tc, name}));
  kelViewValue(tc, kelViewTitle, "Orders", nullptr);
  ASSERT_EQ(1, Call(kelClassTable, keldbtest::tbAttach, {table, name}));
  kelViewValue(table, kelViewPlain, nullptr, nullptr);
  EXPECT_EQ((std::vector<std::string>{"TCursor:", "Orders: Amount=1.50 Id=1 Name=N1",
                                      "Table: initialIndex=  initialTagName=  showDeleted=False tablename=ORDERS tableType=VANDREL"}),
            shown);
  ui::ClearDialogRules();
}

// A property holder is shown as the value it stands for, and what OK leaves is stored back:
// the holder becomes a LongInt of the typed value.
TEST_F(ViewScript, AHolderShowsWhatItStandsForAndTakesWhatTheUserLeaves) {
  // The holder takes the property record a LongInt 7 fills.
  std::uint8_t r[32] = {};
  alignas(8) unsigned char seven[64] = {}, storage[64] = {};
  kelInitLongIntWith(reinterpret_cast<kelDatum*>(seven), 7);
  auto* from = reinterpret_cast<kelDatum*>(seven);
  reinterpret_cast<void (*)(kelDatum*, std::uint8_t*)>(from->table->slot[kelSlotToValueProp])(from, r);
  auto* h = reinterpret_cast<kelDatum*>(storage);
  kelInitValueProp(h);
  ASSERT_EQ(1, reinterpret_cast<int (*)(kelDatum*, std::uint8_t*, int)>(h->table->slot[kelSlotAssignValueProp])(h, r, 0));
  ASSERT_EQ(kelClassValueProp, h->classId);
  std::string seen;
  ui::AddDialogRule({"", 1013}, {ui::Run([&](HWND d) { seen = caption(d) + "|" + editText(d); }),
                                 ui::TypeInto(1000, "12"), ui::PressButton(IDOK)},
                    true);
  kelViewValue(h, kelViewPlain, nullptr, nullptr);
  EXPECT_EQ("LongInt|7", seen);
  ASSERT_EQ(kelClassLongInt, h->classId);
  EXPECT_EQ(12, kelLongIntValue(h));
  kelDestroy(h);
}

}  // namespace view_test
}  // namespace kelsystest
