// The Data Dependent Properties dialog over a bound view: new ranges in the column's look,
// bounds read from the operator buttons and edits, refused ranges, Cancel, and the painted
// column afterwards; and the font sample the dialog shows a range's look in.
#include <cstring>
#include <string>
#include <vector>

#include "tgdatadep.h"
#include "tgfixture.h"
#include "vrplat/lebytes.h"
#include "deskproto/messages.h"

namespace rangedialog_test {

using namespace tablegrid;
namespace ui = vrplat::uidriver;
namespace le = vrplat::le;

// Drives the range dialog of a bound grid column and checks the column's list and painted cells
// afterwards. TVM_ADD_RANGE with a range in lParam adds it at once, while a zero lParam opens the
// dialog and blocks until it closes, so the steps to run inside it are registered beforehand with
// AddDialogRule. Checks on the open dialog therefore sit in lambdas, and checks on the column
// follow the SendMessageA call. The answer is 1 after OK and 0 after Cancel or a refused column.
// The last test needs no table and works on the font sample control alone.
constexpr UINT kErrorDialog = 24900;
constexpr int kErrorText = 24901;

class RangeDialogTest : public ViewTest {
 protected:
  // Looks the column up by field number because positions and field numbers differ: the record
  // number takes a column of its own. Gives -1 when no column shows the field.
  LONG ColumnOf(TVWindow* v, WORD field) {
    for (LONG i = 0; i < v->columnCount; ++i)
      if (v->columns[i].fieldNumber == field) return i;
    return -1;
  }
  // A range of a long field in the given colours.
  std::vector<BYTE> LongRange(BYTE flags, LONG low, LONG high, DWORD back = RGB(255, 255, 255)) {
    // Bytes not set below stay zero, among them the text colour, the font and the font height; a
    // test that looks at the drawn text must fill those in itself.
    std::vector<BYTE> r(25, 0);
    le::Put32(r.data() + RANGE_COLOR, back);
    r[RANGE_FLAGS] = flags;
    le::Put16(r.data() + RANGE_SOLID, 1);
    // The bounds follow the head directly, low then high, four little-endian bytes each. A range 1
    // to 2 thus has 1 at RANGE_HEAD_SIZE and 2 at RANGE_HEAD_SIZE + 4.
    le::Put32(r.data() + RANGE_HEAD_SIZE, DWORD(low));
    le::Put32(r.data() + RANGE_HEAD_SIZE + 4, DWORD(high));
    return r;
  }
  // BM_CLICK acts like a user's click: the button changes state and the dialog gets BN_CLICKED. It
  // is sent, not posted, so the dialog's reaction is complete when Click returns.
  static void Click(HWND d, int id) { SendDlgItemMessageA(d, id, BM_CLICK, 0, 0); }
  static LRESULT Count(HWND d) { return SendDlgItemMessageA(d, DDC_LIST, LB_GETCOUNT, 0, 0); }
  static LRESULT Selected(HWND d) { return SendDlgItemMessageA(d, DDC_LIST, LB_GETCURSEL, 0, 0); }
  // Points into the dialog's own data for the entry, so fetch it again after a step that changes
  // the list. The index must exist: for a missing entry the list box answers LB_ERR, which is no
  // pointer.
  static const BYTE* Item(HWND d, int i) {
    return reinterpret_cast<const BYTE*>(SendDlgItemMessageA(d, DDC_LIST, LB_GETITEMDATA, WPARAM(i), 0));
  }
  static bool Checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
  static std::string Text(HWND d, int id) {
    char text[300] = "";
    GetDlgItemTextA(d, id, text, sizeof text);
    return text;
  }
  // Joins the two parts DescribeRange yields, with the bar only if there is a right part: 2 to 3
  // reads ">= 2 | <= 3", a single value reads "= 7".
  std::string Describe(TVWindow* v, LONG column, const BYTE* r) {
    RangeItemTexts t;
    DescribeRange(r, v->columns[column].desc, ViewLd(v), WORD(v->columns[column].props.format), &t);
    return t.right[0] ? std::string(t.left) + " | " + t.right : std::string(t.left);
  }
  static LONG Length(const RangeNode* n) {
    LONG k = 0;
    for (; n; n = n->next) ++k;
    return k;
  }
  // The error dialogs shown, by their texts; each is closed with OK.
  void CollectErrors(std::vector<std::string>* texts) {
    // The text is read before OK is pressed, since the control goes with its dialog. The lambda
    // keeps the pointer it was given, so the caller's vector must outlive the last error dialog.
    ui::AddDialogRule({"", kErrorDialog}, {ui::Run([texts](HWND d) {
                                             char text[512] = "";
                                             GetWindowTextA(ui::FindControl(d, kErrorText), text, sizeof text);
                                             texts->push_back(text);
                                           }),
                                           ui::PressButton(IDOK)});
  }
};

TEST_F(RangeDialogTest, NewRangesAreAppliedInTheDialogAndOkGivesThemToThePaintedColumn) {
  Create("GRID.DB", 30);
  TVWindow* v = Open("GRID.DB", TV_STYLE_WINDOW, 400, 200);
  ASSERT_NE(nullptr, v);
  LONG id = ColumnOf(v, 1);
  // Field 1 has to stand right of the record-number column; this also catches the -1 of a failed
  // lookup before it is used as an index.
  ASSERT_GT(id, 0);
  const TVColumnProps& look = v->columns[id].props;
  // Cleared so that TV_LAYOUT_CHANGED, tested after the dialog, can only come from what the dialog
  // did and not from binding the table.
  v->layoutState = 0;
  bool ran = false;
  ui::AddDialogRule({"Data Dependent Properties", DATA_DEPENDENT_DIALOG},
                    {ui::Run([&](HWND d) {
                       // An empty list: nothing to show, the focus on New Range.
                       EXPECT_EQ(0, Count(d));
                       EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, DDC_LOW)));
                       EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, DDC_VALUES_GROUP)));
                       EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, DDC_SAMPLE)));
                       EXPECT_EQ(GetDlgItem(d, DDC_NEW), GetFocus());
                       // Without a selection New Range makes a range of blank values in the column's look.
                       Click(d, DDC_NEW);
                       ASSERT_EQ(1, Count(d));
                       EXPECT_EQ(0, Selected(d));
                       const BYTE* r = Item(d, 0);
                       EXPECT_EQ(RANGE_LOW_BLANK | RANGE_NO_HIGH, r[RANGE_FLAGS]);
                       EXPECT_EQ(look.dataColor, le::Get32(r + RANGE_COLOR));
                       EXPECT_EQ(look.dataTextColor, le::Get32(r + RANGE_TEXT_COLOR));
                       EXPECT_EQ(look.dataFontId, le::Get16(r + RANGE_FONT));
                       // A blank low bound that is not included shows as ">" with an empty edit,
                       // which is how the flags RANGE_LOW_BLANK and RANGE_NO_HIGH appear in the
                       // controls.
                       EXPECT_TRUE(Checked(d, DDC_ABOVE));
                       EXPECT_EQ("", Text(d, DDC_LOW));
                       EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, DDC_SAMPLE)));
                       EXPECT_EQ(look.dataColor, DWORD(SendDlgItemMessageA(d, DDC_SAMPLE, FSM_GET_COLOR, 0, 0)));
                       // 2 to 3 in yellow.
                       Click(d, DDC_FROM);
                       SetDlgItemTextA(d, DDC_LOW, "2");
                       Click(d, DDC_UP_TO);
                       SetDlgItemTextA(d, DDC_HIGH, "3");
                       SendDlgItemMessageA(d, DDC_SAMPLE, FSM_SET_COLOR, 0, RGB(255, 255, 0));
                       Click(d, DDC_APPLY);
                       // Apply rewrites the selected entry instead of appending one, so the count
                       // stays at 1 while the text changes.
                       ASSERT_EQ(1, Count(d));
                       EXPECT_EQ(">= 2 | <= 3", Describe(v, id, Item(d, 0)));
                       // With a selection New Range copies it; "=" takes the upper bound away.
                       Click(d, DDC_NEW);
                       ASSERT_EQ(2, Count(d));
                       // The copy is appended and becomes the selection, so the edits that follow
                       // change entry 1 and leave the yellow range at entry 0 alone.
                       EXPECT_EQ(1, Selected(d));
                       EXPECT_TRUE(Checked(d, DDC_FROM) && Checked(d, DDC_UP_TO));
                       Click(d, DDC_EQUAL);
                       EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, DDC_HIGH)));
                       EXPECT_FALSE(Checked(d, DDC_UP_TO));
                       EXPECT_EQ("", Text(d, DDC_HIGH));
                       SetDlgItemTextA(d, DDC_LOW, "7");
                       SendDlgItemMessageA(d, DDC_SAMPLE, FSM_SET_COLOR, 0, RGB(0, 255, 255));
                       Click(d, DDC_APPLY);
                       ASSERT_EQ(2, Count(d));
                       EXPECT_EQ(1, Selected(d));
                       EXPECT_EQ("= 7", Describe(v, id, Item(d, 1)));
                       // The first range, selected again, shows its bounds.
                       SendDlgItemMessageA(d, DDC_LIST, LB_SETCURSEL, 0, 0);
                       // LB_SETCURSEL moves the selection without notifying the parent. The
                       // LBN_SELCHANGE a user's click would cause is sent by hand, otherwise the
                       // controls would go on showing the bounds of entry 1.
                       SendMessageA(d, WM_COMMAND, MAKEWPARAM(DDC_LIST, LBN_SELCHANGE),
                                    LPARAM(GetDlgItem(d, DDC_LIST)));
                       EXPECT_TRUE(Checked(d, DDC_FROM) && Checked(d, DDC_UP_TO));
                       EXPECT_EQ("2", Text(d, DDC_LOW));
                       EXPECT_EQ("3", Text(d, DDC_HIGH));
                       EXPECT_EQ(RGB(255, 255, 0), DWORD(SendDlgItemMessageA(d, DDC_SAMPLE, FSM_GET_COLOR, 0, 0)));
                       const char* home = getenv("VANDREL_HOME");
                       EXPECT_TRUE(ui::SavePng(d, std::string(home ? home : "/tmp") + "/data_dependent.png"));
                       // Until OK the column keeps its list.
                       EXPECT_EQ(nullptr, v->columns[id].props.ranges);
                       // Set last on purpose: a failed ASSERT leaves only the lambda, not the
                       // test, and then ran stays false and is reported after the dialog too.
                       ran = true;
                     }),
                     ui::PressButton(IDOK)},
                    true);
  // Runs the whole dialog before it returns. Without the ran check below, a dialog that never
  // opened would skip all the checks in the lambda unnoticed.
  EXPECT_EQ(1, SendMessageA(v->window, TVM_ADD_RANGE, WPARAM(id), 0));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(v->layoutState & TV_LAYOUT_CHANGED);
  const RangeNode* list = v->columns[id].props.ranges;
  ASSERT_EQ(2, Length(list));
  EXPECT_EQ(RANGE_LOW_INCLUDED | RANGE_HIGH_INCLUDED, list->range[RANGE_FLAGS]);
  EXPECT_EQ(2u, le::Get32(list->range + RANGE_HEAD_SIZE));
  EXPECT_EQ(3u, le::Get32(list->range + RANGE_HEAD_SIZE + 4));
  // "=" has no form of its own in the bounds: it is stored as a range from 7 to 7, with the value
  // written in both places.
  EXPECT_EQ(7u, le::Get32(list->next->range + RANGE_HEAD_SIZE));
  EXPECT_EQ(7u, le::Get32(list->next->range + RANGE_HEAD_SIZE + 4));
  UpdateWindow(v->window);
  // Samples a point near the cell's upper right corner, inside the grid lines, to get the
  // background and not a line.
  auto background = [&](LONG row) {
    RECT c = CellRect(v, row, id, true);
    return vrplat::ui::ReadPixel(v->window, c.right - 3, c.top + 2);
  };
  // Row n shows Id n + 1. The range 2 to 3 therefore colours rows 1 and 2, and 7 colours row 6;
  // rows 0 and 3 hold 1 and 4, the values just outside the yellow range, and keep the column's
  // colour.
  EXPECT_EQ(ResolveColor(look.dataColor), background(0));
  EXPECT_EQ(RGB(255, 255, 0), background(1));
  EXPECT_EQ(RGB(255, 255, 0), background(2));
  EXPECT_EQ(ResolveColor(look.dataColor), background(3));
  EXPECT_EQ(RGB(0, 255, 255), background(6));
}

TEST_F(RangeDialogTest, CancelKeepsTheColumnsListWhateverWasRemovedAndHelpAsksTheDesktop) {
  Create("GRID.DB", 10);
  TVWindow* v = Open("GRID.DB");
  ASSERT_NE(nullptr, v);
  LONG id = ColumnOf(v, 1);
  constexpr BYTE kBoth = RANGE_LOW_INCLUDED | RANGE_HIGH_INCLUDED;
  for (LONG low : {1, 4, 7}) {
    auto r = LongRange(kBoth, low, low + 1);
    // With a range in lParam the message adds it without a dialog and answers 0. The column now
    // holds 1 to 2, 4 to 5 and 7 to 8, in that order.
    ASSERT_EQ(0, SendMessageA(v->window, TVM_ADD_RANGE, WPARAM(id), (LPARAM)r.data()));
  }
  // The address of the first node is kept, not just the length: Cancel must leave the very same
  // list in place, not an equal copy built anew.
  const RangeNode* before = v->columns[id].props.ranges;
  v->layoutState = 0;
  // Empties the desktop's record of help requests, so the two counted at the end are those made
  // inside the dialog.
  desk->take(WM_DOHELP);
  bool ran = false;
  ui::AddDialogRule({"", DATA_DEPENDENT_DIALOG},
                    {ui::Run([&](HWND d) {
                       ran = true;
                       ASSERT_EQ(3, Count(d));
                       EXPECT_EQ(0, Selected(d));
                       // Remove keeps the position, or takes the last entry.
                       SendDlgItemMessageA(d, DDC_LIST, LB_SETCURSEL, 1, 0);
                       Click(d, DDC_REMOVE);
                       ASSERT_EQ(2, Count(d));
                       EXPECT_EQ(1, Selected(d));
                       // Removing position 1 from the lows 1, 4, 7 leaves 1, 7, and the selection
                       // at 1 now means 7. The next Remove takes the last entry, so the selection
                       // falls back to 0.
                       EXPECT_EQ(7u, le::Get32(Item(d, 1) + RANGE_HEAD_SIZE));
                       Click(d, DDC_REMOVE);
                       EXPECT_EQ(1, Count(d));
                       EXPECT_EQ(0, Selected(d));
                       Click(d, DDC_REMOVE);
                       EXPECT_EQ(0, Count(d));
                       EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, DDC_EQUAL)));
                       EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, DDC_SAMPLE)));
                       // Help, by the button and by the desktop's help message.
                       SendMessageA(d, WM_COMMAND, MAKEWPARAM(DDC_HELP, BN_CLICKED), 0);
                       SendMessageA(d, WM_HELPKEY, 0, 0);
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(0, SendMessageA(v->window, TVM_ADD_RANGE, WPARAM(id), 0));
  EXPECT_TRUE(ran);
  EXPECT_EQ(before, v->columns[id].props.ranges);
  // All three entries were removed in the dialog, yet the column still has three: the dialog edits
  // a list of its own and hands it over only on OK.
  EXPECT_EQ(3, Length(v->columns[id].props.ranges));
  EXPECT_FALSE(v->layoutState & TV_LAYOUT_CHANGED);
  auto help = desk->take(WM_DOHELP);
  ASSERT_EQ(2u, help.size());
  EXPECT_EQ(LPARAM(DATA_DEPENDENT_HELP), help[0].lParam);
  EXPECT_EQ(LPARAM(DATA_DEPENDENT_HELP), help[1].lParam);

  // OK with nothing selected ends at once: the column is left without ranges.
  ui::AddDialogRule({"", DATA_DEPENDENT_DIALOG},
                    {ui::Run([&](HWND d) {
                       while (Count(d)) Click(d, DDC_REMOVE);
                     }),
                     ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(1, SendMessageA(v->window, TVM_ADD_RANGE, WPARAM(id), 0));
  EXPECT_EQ(nullptr, v->columns[id].props.ranges);
}

TEST_F(RangeDialogTest, ARefusedRangeIsReportedAndLeavesTheListAndTheDialogAsTheyWere) {
  Create("GRID.DB", 10);
  TVWindow* v = Open("GRID.DB");
  ASSERT_NE(nullptr, v);
  LONG id = ColumnOf(v, 1);
  auto start = LongRange(RANGE_LOW_INCLUDED | RANGE_HIGH_INCLUDED, 1, 2);
  ASSERT_EQ(0, SendMessageA(v->window, TVM_ADD_RANGE, WPARAM(id), (LPARAM)start.data()));
  std::vector<std::string> errors;
  CollectErrors(&errors);
  // The cases turn on whether a value can lie between the bounds: above 10 and below 10, or from
  // 10 and below 10, admits none, while from 10 up to 10 admits one and is listed as "= 10". Empty
  // texts differ by side: an empty low bound means blank, an empty high bound means no upper
  // limit, so ">= 3" is all that remains of 3 up to nothing.
  struct Case {
    int low;  // the operator of the low bound, 0 none
    const char* lowText;
    int high;  // of the high bound
    const char* highText;
    const char* refusal;  // null: taken
    const char* shown;    // the list's text of the range taken
  } cases[] = {
      {DDC_ABOVE, "10", DDC_BELOW, "10", "No values are within this range.", nullptr},
      {DDC_FROM, "10", DDC_BELOW, "10", "No values are within this range.", nullptr},
      {DDC_ABOVE, "20", DDC_BELOW, "10", "Low value must be smaller than high value.", nullptr},
      {0, "5", DDC_BELOW, "9", "Must check either > or >=.", nullptr},
      {DDC_ABOVE, "5", 0, "9", "Must check either < or <=.", nullptr},
      {DDC_ABOVE, "abc", 0, "", "Low value is invalid.", nullptr},
      {DDC_EQUAL, "x1", 0, "", "Low value is invalid.", nullptr},
      {DDC_ABOVE, "5", DDC_BELOW, "9z", "High value is not valid.", nullptr},
      {DDC_FROM, "10", DDC_UP_TO, "10", nullptr, "= 10"},
      {DDC_EQUAL, "<BLANK>", 0, "", nullptr, "= <blank>"},
      {DDC_ABOVE, "", 0, "", nullptr, "> <blank>"},
      {DDC_FROM, "3", DDC_UP_TO, "", nullptr, ">= 3"},
      {DDC_ABOVE, "<Blank>", DDC_BELOW, "4", nullptr, "> <blank> | < 4"},
  };
  bool ran = false;
  ui::AddDialogRule({"", DATA_DEPENDENT_DIALOG},
                    {ui::Run([&](HWND d) {
                       ran = true;
                       for (const Case& c : cases) {
                         // Copied afresh in each round, because a case that is taken changes entry
                         // 0 and the next refusal must be measured against that new content.
                         std::vector<BYTE> kept(Item(d, 0), Item(d, 0) + 25);
                         errors.clear();
                         // The operators as a user leaves them: the upper group enabled by ">", then the
                         // buttons of the case.
                         Click(d, DDC_ABOVE);
                         // CheckDlgButton changes the marks without a BN_CLICKED, so the dialog
                         // does not react and the high edit stays enabled. That is what lets a
                         // case enter a high value with no operator chosen.
                         for (int b : {DDC_EQUAL, DDC_ABOVE, DDC_FROM, DDC_BELOW, DDC_UP_TO})
                           CheckDlgButton(d, b, BST_UNCHECKED);
                         if (c.low) Click(d, c.low);
                         SetDlgItemTextA(d, DDC_LOW, c.lowText);
                         if (c.high) Click(d, c.high);
                         // A case with "=" has just had its high edit disabled and emptied by the
                         // dialog, so there is nothing to type there.
                         if (IsWindowEnabled(GetDlgItem(d, DDC_HIGH))) SetDlgItemTextA(d, DDC_HIGH, c.highText);
                         // An error dialog opens and is closed by its rule while this click is
                         // still being handled, so the errors list is complete on return.
                         Click(d, DDC_APPLY);
                         ASSERT_EQ(1, Count(d)) << c.lowText;
                         if (c.refusal) {
                           ASSERT_EQ(1u, errors.size()) << c.lowText;
                           EXPECT_NE(std::string::npos, errors[0].find(c.refusal)) << errors[0];
                           EXPECT_EQ(0, std::memcmp(kept.data(), Item(d, 0), kept.size())) << c.lowText;
                         } else {
                           EXPECT_TRUE(errors.empty()) << c.lowText;
                           EXPECT_EQ(c.shown, Describe(v, id, Item(d, 0)));
                         }
                       }
                       // The range last taken shows in the controls as it was given.
                       EXPECT_TRUE(Checked(d, DDC_ABOVE) && Checked(d, DDC_BELOW));
                       // The case typed "<Blank>", but a blank bound is shown as an empty edit.
                       EXPECT_EQ("", Text(d, DDC_LOW));
                       EXPECT_EQ("4", Text(d, DDC_HIGH));
                       // A refused OK keeps the dialog open; Cancel then leaves the column's list.
                       SetDlgItemTextA(d, DDC_LOW, "9");
                       SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                       EXPECT_TRUE(IsWindow(d));
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(0, SendMessageA(v->window, TVM_ADD_RANGE, WPARAM(id), 0));
  EXPECT_TRUE(ran);
  ASSERT_EQ(1, Length(v->columns[id].props.ranges));
  // Several ranges were taken by Apply during the dialog; after Cancel the column still has the
  // bytes it started with.
  EXPECT_EQ(0, std::memcmp(start.data(), v->columns[id].props.ranges->range, start.size()));
}

TEST_F(RangeDialogTest, AlphaBoundsAreLimitedToTheFieldAndColumnsWithoutRangesOpenNoDialog) {
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 12),
                                      testsupport::ZqeField("Notes", ZQE_FLD_BLOB, 10, 22)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "WORDS.DB", fields, {}, {{"apple", ""}, {"pear", ""}}));
  TVWindow* v = Open("WORDS.DB");
  ASSERT_NE(nullptr, v);
  LONG name = ColumnOf(v, 1), notes = ColumnOf(v, 2);
  // Drops the dialogs logged so far, so that an empty log after the two refused calls shows that
  // neither opened one.
  ui::TakeDialogLog();
  EXPECT_EQ(TV_BAD_FIELD_TYPE, SendMessageA(v->window, TVM_ADD_RANGE, WPARAM(notes), 0));
  EXPECT_EQ(TV_BAD_COLUMN, SendMessageA(v->window, TVM_ADD_RANGE, 99, 0));
  EXPECT_TRUE(ui::TakeDialogLog().empty());
  // Read from the bound column, since the limit follows from its descriptor and not from the 12
  // given when the table was made.
  LONG length = v->columns[name].desc.length;
  bool ran = false;
  ui::AddDialogRule({"", DATA_DEPENDENT_DIALOG},
                    {ui::Run([&](HWND d) {
                       ran = true;
                       EXPECT_EQ(length - 1, SendDlgItemMessageA(d, DDC_LOW, EM_GETLIMITTEXT, 0, 0));
                       EXPECT_EQ(length - 1, SendDlgItemMessageA(d, DDC_HIGH, EM_GETLIMITTEXT, 0, 0));
                       Click(d, DDC_NEW);
                       Click(d, DDC_FROM);
                       SetDlgItemTextA(d, DDC_LOW, "b");
                       Click(d, DDC_APPLY);
                       EXPECT_EQ(">= b", Describe(v, name, Item(d, 0)));
                       SendDlgItemMessageA(d, DDC_SAMPLE, FSM_SET_COLOR, 0, RGB(0, 0, 255));
                     }),
                     ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(1, SendMessageA(v->window, TVM_ADD_RANGE, WPARAM(name), 0));
  EXPECT_TRUE(ran);
  // OK applied the colour set after the last Apply: "pear" is blue, "apple" is not.
  UpdateWindow(v->window);
  auto background = [&](LONG row) {
    RECT c = CellRect(v, row, name, true);
    return vrplat::ui::ReadPixel(v->window, c.right - 3, c.top + 2);
  };
  // "apple" sorts before "b" and so falls outside ">= b"; "pear" comes after it and falls inside.
  EXPECT_NE(RGB(0, 0, 255), background(0));
  EXPECT_EQ(RGB(0, 0, 255), background(1));
}

TEST_F(RangeDialogTest, EntriesAreDrawnInTheirRangesLookWithTheSelectionFramedVisibly) {
  Create("GRID.DB", 10);
  TVWindow* v = Open("GRID.DB");
  ASSERT_NE(nullptr, v);
  LONG id = ColumnOf(v, 1);
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  constexpr BYTE kBoth = RANGE_LOW_INCLUDED | RANGE_HIGH_INCLUDED;
  LONG height = v->columns[id].props.dataFontHeight;
  // The second range has the highlight colour as its background, the one case where a highlight
  // frame would vanish. Each range is copied into r because the elements of the braced list are
  // const.
  for (auto r : {LongRange(kBoth, 1, 2, RGB(255, 255, 0)), LongRange(kBoth, 5, 6, highlight)}) {
    le::Put32(r.data() + RANGE_TEXT_COLOR, RGB(255, 0, 0));
    le::Put16(r.data() + RANGE_FONT, v->columns[id].props.dataFontId);
    // Gives the range the column's own font height, from which the expected height of the list
    // entry is worked out below.
    le::Put16(r.data() + RANGE_FONT_HEIGHT, WORD(height));
    ASSERT_EQ(0, SendMessageA(v->window, TVM_ADD_RANGE, WPARAM(id), (LPARAM)r.data()));
  }
  bool ran = false;
  ui::AddDialogRule({"", DATA_DEPENDENT_DIALOG},
                    {ui::Run([&](HWND d) {
                       ran = true;
                       HWND list = GetDlgItem(d, DDC_LIST);
                       EXPECT_EQ(height + 6, SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
                       RECT first{}, second{};
                       SendMessageA(list, LB_GETITEMRECT, 0, (LPARAM)&first);
                       SendMessageA(list, LB_GETITEMRECT, 1, (LPARAM)&second);
                       auto frame = [&](const RECT& r) { return ui::PixelAt(list, r.left + 3, r.top + 3); };
                       // The selected entry is framed in the highlight colour, the other in its
                       // own background; the texts are in the ranges' text colour.
                       EXPECT_EQ(highlight, frame(first));
                       // The same colour as the line before, for another reason: this entry is not
                       // selected, and its frame has the colour of its background. The next line
                       // then shows that the first entry's frame does differ from its yellow.
                       EXPECT_EQ(highlight, frame(second));
                       EXPECT_EQ(RGB(255, 255, 0), ui::PixelAt(list, first.right - 8, first.top + 6));
                       int red = 0;
                       for (LONG y = first.top; y < first.bottom; ++y)
                         for (LONG x = first.left; x < first.right; ++x)
                           red += ui::PixelAt(list, x, y) == RGB(255, 0, 0);
                       EXPECT_GT(red, 10);
                       // On a background of the highlight colour the frame turns black.
                       SendMessageA(list, LB_SETCURSEL, 1, 0);
                       // Selected, this entry would be framed in its own background colour, so
                       // black is used; the first entry, no longer selected, goes back to a yellow
                       // frame.
                       EXPECT_EQ(RGB(0, 0, 0), frame(second));
                       EXPECT_EQ(RGB(255, 255, 0), frame(first));
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(0, SendMessageA(v->window, TVM_ADD_RANGE, WPARAM(id), 0));
  EXPECT_TRUE(ran);
}

TEST_F(RangeDialogTest, TheFontSampleShowsUpToTwentyCharactersInItsObjectsLook) {
  HWND host = CreateWindowExA(0, "TGTESTPARENT", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 200, nullptr,
                              nullptr, nullptr, nullptr);
  windows.push_back(host);
  auto make = [&](const char* text) {
    HWND w = CreateWindowExA(0, FONT_SAMPLE_CLASS, text, WS_CHILD | WS_VISIBLE, 0, 0, 300, 40, host, nullptr, nullptr,
                             nullptr);
    windows.push_back(w);
    return w;
  };
  // The second text is exactly the first twenty letters of the first, so equal pictures mean that
  // the other six letters are not drawn.
  HWND longer = make("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), twenty = make("ABCDEFGHIJKLMNOPQRST");
  ASSERT_NE(nullptr, longer);
  auto* o = reinterpret_cast<DataDependent*>(SendMessageA(longer, FSM_GET_OBJECT, 0, 0));
  ASSERT_NE(nullptr, o);
  char name[32] = "";
  UIOgetName(o, name);
  EXPECT_STREQ("Font_Sample", name);  // the runtime keeps names legal
  EXPECT_EQ(longer, o->sample);
  EXPECT_EQ(nullptr, o->menuWindow);
  SendMessageA(longer, FSM_SET_MENU_WINDOW, WPARAM(desk->window()), 0);
  EXPECT_EQ(desk->window(), o->menuWindow);
  // Both windows get the same colours and font, since any difference in look would spoil the pixel
  // comparison below.
  for (HWND w : {longer, twenty}) {
    SendMessageA(w, FSM_SET_COLOR, 0, RGB(255, 255, 0));
    SendMessageA(w, FSM_SET_TEXT_COLOR, 0, RGB(255, 0, 0));
    SendMessageA(w, FSM_SET_FONT, 0, 0);
    UpdateWindow(w);
  }
  EXPECT_EQ(RGB(255, 255, 0), LRESULT(SendMessageA(longer, FSM_GET_COLOR, 0, 0)));
  EXPECT_EQ(RGB(255, 0, 0), LRESULT(SendMessageA(longer, FSM_GET_TEXT_COLOR, 0, 0)));
  EXPECT_EQ(0, SendMessageA(longer, FSM_GET_FONT, 0, 0));
  int text = 0;
  bool same = true;
  // Covers the full 300 by 40 pixels of the samples, so a twenty-first letter would show up
  // wherever it was drawn.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 300; ++x) {
      COLORREF p = ui::PixelAt(longer, x, y);
      if (p == RGB(255, 0, 0)) ++text;
      if (p != ui::PixelAt(twenty, x, y)) same = false;
    }
  EXPECT_EQ(RGB(255, 255, 0), ui::PixelAt(longer, 1, 1));
  // Guards the comparison: two samples without any text would be equal as well.
  EXPECT_GT(text, 20);  // the text, in the font colour
  EXPECT_TRUE(same);    // and no more of it than twenty characters
}

}  // namespace rangedialog_test
