// The filter dialogs driven headless over the real engine: the table list's filter mark,
// a refused field expression, scrolling the field rows, applying; the range dialog's
// setup, refusals, hints and result; the field filter dialog; the entry points' answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fltdlg.h"
#include "coresvc/fltstruct.h"
#include "coresvc/fmtcat.h"
#include "tblfixture.h"
#include "uidriver/uidriver.h"
#include "win32/headless.h"

namespace ui = vrplat::uidriver;
namespace hl = vrplat::headless;

namespace fltdlg_test {

std::string TextOf(HWND dialog, int id) {
  char text[300] = "";
  GetWindowTextA(ui::FindControl(dialog, id), text, sizeof text);
  return text;
}
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(ui::FindControl(dialog, id)) != FALSE; }
bool Visible(HWND dialog, int id) { return IsWindowVisible(ui::FindControl(dialog, id)) != FALSE; }
// LB_GETTEXT takes no buffer size, so the item must fit in 300 bytes with its terminator. An index
// out of range leaves the text empty.
std::string ListItem(HWND dialog, int id, int at) {
  char text[300] = "";
  SendMessageA(ui::FindControl(dialog, id), LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
  return text;
}
// Gives the start of the selection, which is the caret's place when nothing is selected. The
// pointers return full 32-bit positions, not the packed 16-bit ones of the message's result.
DWORD Caret(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return start;
}
// Label and edit identifiers alternate, so both advance by 2 per row. Rows count from 0 on the
// screen and stay put when the fields scroll.
int RowEdit(int row) { return IDC_FLT_ROW_EDIT + 2 * row; }
int RowLabel(int row) { return IDC_FLT_ROW_LABEL + 2 * row; }
// Empties an edit and tells the dialog of the change, without moving the focus. The tests follow
// it with a step on another control, since the dialog takes over an edit's text when the focus
// leaves it.
ui::DialogStep ClearEdit(int id) {
  return ui::Run([id](HWND d) {
    SetWindowTextA(ui::FindControl(d, id), "");
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(ui::FindControl(d, id)));
  });
}

// Global because the owner hook is a plain function pointer, and a lambda converted to one cannot
// capture a test's locals.
std::vector<int> g_ownerOps;

// Gives the tests an open CUST table of five records and a link to it. Dialogs are modal, so a
// test first registers a rule with the steps to perform and then calls the entry point, which
// returns once the steps have closed the dialog.
class FilterDialogs : public TblTest {
 protected:
  void SetUp() override {
    TblTest::SetUp();
    ASSERT_EQ(0u, FmtInit(desk->window()));
    // Rules and logs outlive a test, so leftovers are dropped here; later checks count dialogs and
    // beeps exactly.
    ui::ClearDialogRules();
    ui::TakeDialogLog();
    hl::TakeBeepLog();
    g_ownerOps.clear();
    // CUST: Name, City (text), Qty (long), Note (text); primary key Name, City, Qty.
    MakeTable("CUST",
              {Field("Name", ZQE_FLD_ALPHA, 20), Field("City", ZQE_FLD_ALPHA, 20), Field("Qty", ZQE_FLD_LONG),
               Field("Note", ZQE_FLD_ALPHA, 40)},
              3,
              {{"Adams", "Boston", "10"},
               {"Baker", "Denver", "20"},
               {"Smith", "Austin", "30"},
               {"Smith", "Boston", "40"},
               {"Young", "Denver", "50"}});
    link = Link("CUST");
    ASSERT_EQ(0, FMopenTable(link, TLOPEN_DATA));
    // The callbacks are a heap block that the fixture owns, which also lets a test replace one
    // function for its own link.
    link->callbacks = TestCallbacks();
    // Messages from the setup must not show up among the errors a dialog reports.
    ClearErrorStack(app);
  }
  void TearDown() override {
    // Rules hold lambdas that refer to locals of the finished test, and the owner hooks may be
    // such a local too, so both are dropped first.
    ui::ClearDialogRules();
    TLsetOwnerHooks(nullptr);
    // The link is still null if an assertion stopped the setup early.
    if (link) {
      fastfree(link->callbacks);
      // Cleared before the link is freed, so that no one reaches the released block through it.
      link->callbacks = nullptr;
      TLfreeTableLink(link);
    }
    FmtExit();
    TblTest::TearDown();
  }
  std::vector<std::string> Names() { return FirstFieldTexts(link); }
  // The range of a structure as its texts, with the partial flag.
  std::vector<std::string> RangeOf(FilterStruct* fs, int* partial) {
    // The range comes back as texts that each end in a zero byte, with a length that counts those
    // bytes. "Smith", "A" and "M" take 6 + 2 + 2 = 10 bytes, so the walk visits offsets 0, 6 and
    // 8. Empty texts count as values. The buffer is the caller's to free, and stays null if there
    // is no range.
    char* buffer = nullptr;
    unsigned length = 0;
    EXPECT_EQ(0, FLgetOrderRange(fs, &buffer, &length, partial));
    std::vector<std::string> texts;
    for (unsigned at = 0; buffer && at < length;) {
      texts.push_back(buffer + at);
      at += unsigned(texts.back().size()) + 1;
    }
    fastfree(buffer);
    return texts;
  }
  // Returns a new structure for the link with the given range; the caller frees it. The texts are
  // copied to the heap because the structure receives the pointer and this helper does not free
  // it. The extra zero byte at the end is not counted in the length.
  FilterStruct* WithRange(const std::string& bytes, int partial) {
    FilterStruct* fs = FLgetFilterStruct(link, -1);
    char* b = static_cast<char*>(fastmalloc(DWORD(bytes.size() + 1)));
    std::memcpy(b, bytes.data(), bytes.size());
    b[bytes.size()] = 0;
    FLsetOrderRange(fs, b, unsigned(bytes.size()), partial);
    return fs;
  }
  HWND Window() { return desk->window(); }

  TableLink* link = nullptr;
};

using Texts = std::vector<std::string>;

TEST_F(FilterDialogs, TableListMarksTablesWithFiltersAndOkApplies) {
  // Four snapshots of the table's list entry, taken as filters are set, cleared and set again.
  // They are compared after the dialog has closed.
  std::vector<std::string> seen;
  ui::AddDialogRule(
      {"Filter Tables", IDD_FLT_TABLES},
      {ui::Run([&](HWND d) {
         seen.push_back(ListItem(d, IDC_FLT_TABLES, 0));
         // key fields first, marked while ordered by the index; then the others
         EXPECT_EQ("Name *", TextOf(d, RowLabel(0)));
         EXPECT_EQ("Qty *", TextOf(d, RowLabel(2)));
         EXPECT_EQ("Note", TextOf(d, RowLabel(3)));
         // Four fields fill rows 0 to 3, so row 4 is hidden and no scroll bar is needed.
         EXPECT_FALSE(Visible(d, RowEdit(4)));
         EXPECT_FALSE(Visible(d, IDC_FLT_SCROLL));
         EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_FLT_ORDERBY));
         EXPECT_TRUE(Enabled(d, IDC_FLT_RANGE));
         EXPECT_FALSE(Enabled(d, IDC_FLT_XBASE_EDIT));
         EXPECT_EQ("*Name-City-Qty (Primary, Case Sensitive)", ListItem(d, IDC_FLT_INDEXES, 0));
       }),
       ui::TypeInto(RowEdit(0), "  Smith "), ui::TypeInto(RowEdit(1), ""),
       ui::Run([&](HWND d) { seen.push_back(ListItem(d, IDC_FLT_TABLES, 0)); }), ClearEdit(RowEdit(0)),
       ui::TypeInto(RowEdit(3), ""), ui::Run([&](HWND d) { seen.push_back(ListItem(d, IDC_FLT_TABLES, 0)); }),
       ui::TypeInto(RowEdit(0), "Smith"), ui::TypeInto(RowEdit(1), "Boston"),
       ui::SetCheck(IDC_FLT_ORDERBY, BST_UNCHECKED), ui::Run([&](HWND d) {
         // Clicking the check box took the focus from the City edit, so both expressions are in
         // place and the mark is back.
         seen.push_back(ListItem(d, IDC_FLT_TABLES, 0));
         EXPECT_EQ("Name", TextOf(d, RowLabel(0)));  // the key mark goes with the order
         EXPECT_FALSE(Enabled(d, IDC_FLT_RANGE));
       }),
       ui::SetCheck(IDC_FLT_ORDERBY, BST_CHECKED), ui::PressButton(IDOK)},
      true);
  EXPECT_EQ(0, FMdataFilterDlg(Window(), Window(), link, link, 1));
  ASSERT_EQ(4u, seen.size());
  char name[300] = "";
  // Formats the name with the flags the list uses, so the entries can be compared whole: a mark or
  // a blank, the name, a blank.
  FMfmtTable(link, name, sizeof name - 1, 0x821);
  EXPECT_EQ(std::string(" ") + name + " ", seen[0]);
  EXPECT_EQ(std::string("*") + name + " ", seen[1]);  // trimmed and set when the next edit took the focus
  EXPECT_EQ(seen[0], seen[2]);                        // its last filter gone
  EXPECT_EQ(seen[1], seen[3]);
  ASSERT_NE(nullptr, link->filter);
  // Field numbers count from 1 and rows from 0: the edit of row 0 filters field 1.
  EXPECT_STREQ("Smith", FLgetFldFilterExpr(link->filter, 1));
  EXPECT_STREQ("Boston", FLgetFldFilterExpr(link->filter, 2));
  // The filter outlives the dialog, so its index must be the link's own description.
  EXPECT_EQ(&link->indexDesc, link->filter->index);  // nothing points into the dialog's list
  // Two records are named Smith, but one of them is in Austin; both filters together leave one.
  EXPECT_EQ((Texts{"Smith"}), Names());
}

TEST_F(FilterDialogs, RefusedExpressionKeepsTheFocusAtTheErrorAndBlocksOk) {
  // Set by the step that holds the checks, and tested after the dialog. Without it the test would
  // pass even if that step had never run.
  bool checked = false;
  ui::AddDialogRule(
      {"", IDD_FLT_TABLES},
      {ui::TypeInto(RowEdit(2), "5 AND"), ui::PressButton(IDOK), ui::Run([&](HWND d) {
         HWND edit = ui::FindControl(d, RowEdit(2));
         EXPECT_EQ(edit, GetFocus());
         // The error is the missing condition after AND, reported at the end of the five
         // characters.
         EXPECT_EQ(5u, Caret(edit));
         // the error was shown on the error stack
         bool shown = false;
         // Looks for the error dialog's template among the dialogs recorded so far; taking the log
         // also empties it.
         for (const ui::DialogRecord& r : ui::TakeDialogLog()) shown = shown || r.templateId == 24900;
         EXPECT_TRUE(shown);
         checked = true;
       }),
       ui::PressButton(IDOK),  // refused again: the text is still wrong
       ui::Run([&](HWND d) { EXPECT_TRUE(IsWindow(d)); }), ui::TypeInto(RowEdit(2), "> 25"), ui::PressButton(IDOK)},
      true);
  EXPECT_EQ(0, FMdataFilterDlg(Window(), Window(), link, link, 1));
  EXPECT_TRUE(checked);
  ASSERT_NE(nullptr, link->filter);
  // The corrected text replaced the refused one, and the quantities 30, 40 and 50 pass it.
  EXPECT_STREQ("> 25", FLgetFldFilterExpr(link->filter, 3));
  EXPECT_EQ((Texts{"Smith", "Smith", "Young"}), Names());
}

TEST_F(FilterDialogs, ScrollingCommitsTheEditFirst) {
  std::vector<ZqeFieldDesc> f;
  // Thirteen filterable fields are more than the ten rows on the screen, so the dialog has to
  // scroll.
  for (int i = 1; i <= 13; i++) f.push_back(Field(("F" + std::to_string(i)).c_str(), ZQE_FLD_LONG));
  f.push_back(Field("Raw", ZQE_FLD_BYTES, 10));  // takes no filter: no row
  // No key fields, so the labels carry no key mark.
  MakeTable("WIDE", f, 0);
  TableLink* wide = Link("WIDE");
  ASSERT_EQ(0, FMopenTable(wide, TLOPEN_DATA));
  std::string before, after;
  ui::AddDialogRule(
      {"", IDD_FLT_TABLES},
      {ui::TypeInto(RowEdit(0), "> 3"), ui::Run([&](HWND d) {
         EXPECT_TRUE(Visible(d, IDC_FLT_SCROLL));
         int low = 0, high = 0;
         GetScrollRange(ui::FindControl(d, IDC_FLT_SCROLL), SB_CTL, &low, &high);
         EXPECT_EQ(1, low);
         // The position is the number of the field in the top row: with 4 on top, the ten rows
         // show fields 4 to 13.
         EXPECT_EQ(4, high);  // 13 rows: 1 to count - 9
         // The expression is typed but the focus has not moved, so the table is not marked yet.
         before = ListItem(d, IDC_FLT_TABLES, 0);
         // The message goes straight to the dialog and takes no focus from the edit. Scrolling
         // must therefore store the text itself, or the row's new field would inherit it and F1
         // would lose it.
         SendMessageA(d, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(ui::FindControl(d, IDC_FLT_SCROLL)));
         after = ListItem(d, IDC_FLT_TABLES, 0);
         EXPECT_EQ("F2", TextOf(d, RowLabel(0)));
         // The same edit control now belongs to F2, which has no expression.
         EXPECT_EQ("", TextOf(d, RowEdit(0)));
         SendMessageA(d, WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(ui::FindControl(d, IDC_FLT_SCROLL)));
         EXPECT_EQ("F4", TextOf(d, RowLabel(0)));
         EXPECT_EQ("F13", TextOf(d, RowLabel(9)));
         SendMessageA(d, WM_VSCROLL, SB_TOP, reinterpret_cast<LPARAM>(ui::FindControl(d, IDC_FLT_SCROLL)));
         // Back at the top, the text is read again from what the scroll stored.
         EXPECT_EQ("> 3", TextOf(d, RowEdit(0)));
       }),
       ui::PressButton(IDCANCEL)},
      true);
  // This entry point answers 0 on Cancel, where FMdataFilterDlg answers TL_CANCELLED.
  EXPECT_EQ(0, FMtableFilterDlg(nullptr, Window(), Window(), wide, nullptr, 1));
  EXPECT_EQ(' ', before[0]);
  EXPECT_EQ('*', after[0]);
  EXPECT_EQ(nullptr, wide->filter);  // cancelled: nothing applied
  // The fixture frees its own CUST link and knows nothing of this one.
  TLfreeTableLink(wide);
}

TEST_F(FilterDialogs, DetailTablesKeepTheirOrderAndHideTheirLinkFields) {
  MakeTable("ORD", {Field("Cust", ZQE_FLD_ALPHA, 20), Field("No", ZQE_FLD_LONG), Field("Item", ZQE_FLD_ALPHA, 20)}, 2);
  MakeTable("NOTE", {Field("Name", ZQE_FLD_ALPHA, 20), Field("Text", ZQE_FLD_ALPHA, 40)}, 1);
  TableLink* ord = Link("ORD");
  TableLink* note = Link("NOTE");
  // Both tables hang under CUST, one by each kind of link, as the dialog lists them differently.
  ASSERT_EQ(0, FMaddTableLink(ord, link, TLO_ONE_TO_MANY));
  ASSERT_EQ(0, FMaddTableLink(note, link, TLO_ONE_TO_ONE));
  // Links Name of CUST to Cust of ORD, both field 1. The arrays are cloned, so the temporary
  // vectors may go at the end of the statement.
  ASSERT_EQ(0, FMcloneFieldArray(&ord->masterFields, std::vector<WORD>{1}.data(), 1));
  ASSERT_EQ(0, FMcloneFieldArray(&ord->detailFields, std::vector<WORD>{1}.data(), 1));
  ord->linkFieldCount = 1;
  // Opened after the link is complete, so that the table opens as a detail of CUST.
  ASSERT_EQ(0, FMopenTable(ord, TLOPEN_DATA));
  ASSERT_EQ(0, FMopenTable(note, TLOPEN_DATA));
  bool checked = false;
  ui::AddDialogRule({"", IDD_FLT_TABLES},
                    {ui::Run([&](HWND d) {
                       HWND tables = ui::FindControl(d, IDC_FLT_TABLES);
                       EXPECT_EQ(2, SendMessageA(tables, LB_GETCOUNT, 0, 0));   // the one-to-one detail is not listed
                       // The dialog is called with NOTE as the current table. As that has no
                       // entry, the selection falls on CUST.
                       EXPECT_EQ(0, SendMessageA(tables, LB_GETCURSEL, 0, 0));  // its master is current
                       SendMessageA(tables, LB_SETCURSEL, 1, 0);
                       // LB_SETCURSEL sends no notification, so the step sends the one a user's
                       // click would cause.
                       SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_FLT_TABLES, LBN_SELCHANGE),
                                    reinterpret_cast<LPARAM>(tables));
                       // The link decides a detail's order, so the order, the index list and the
                       // range cannot be changed here.
                       EXPECT_FALSE(Enabled(d, IDC_FLT_ORDERBY));
                       EXPECT_FALSE(Enabled(d, IDC_FLT_INDEXES));
                       EXPECT_FALSE(Enabled(d, IDC_FLT_RANGE));
                       EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, IDC_FLT_ORDERBY));
                       EXPECT_EQ(1, SendMessageA(ui::FindControl(d, IDC_FLT_INDEXES), LB_GETCOUNT, 0, 0));
                       EXPECT_EQ("*Cust-No (Primary, Case Sensitive)", ListItem(d, IDC_FLT_INDEXES, 0));
                       // Rows skip fields that cannot be filtered, so a row number is not a field
                       // number less one: row 0 is field 2 and row 1 is field 3.
                       EXPECT_EQ("No", TextOf(d, RowLabel(0)));  // the link field Cust has no row; no key marks
                       EXPECT_EQ("Item", TextOf(d, RowLabel(1)));
                       EXPECT_FALSE(Visible(d, RowEdit(2)));
                       checked = true;
                     }),
                     ui::TypeInto(RowEdit(1), "Lamp"), ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(0, FMdataFilterDlg(Window(), Window(), note, link, 1));
  EXPECT_TRUE(checked);
  ASSERT_NE(nullptr, ord->filter);
  // Typed in row 1, stored for field 3, Item.
  EXPECT_STREQ("Lamp", FLgetFldFilterExpr(ord->filter, 3));
  EXPECT_EQ(nullptr, link->filter);  // not changed: not applied
}

TEST_F(FilterDialogs, EntryPointAnswers) {
  // A local that the hooks call points to; it is valid until the test ends, and TearDown clears
  // the pointer.
  TableLinkOwnerHooks hooks = {};
  hooks.operation = [](FormMgr*, int entry, LONG_PTR a, LONG_PTR b, LONG_PTR c) -> LONG_PTR {
    g_ownerOps.push_back(entry);
    EXPECT_EQ(0, a);
    EXPECT_EQ(0, b);
    EXPECT_EQ(1, c);
    return 0;
  };
  TLsetOwnerHooks(&hooks);
  ui::AddDialogRule({"", IDD_FLT_TABLES}, {ui::PressButton(IDCANCEL)}, true);
  // Called without an owner to notify, and the cancelled dialog is reported to the caller.
  EXPECT_EQ(TL_CANCELLED, FMdataFilterDlg(Window(), Window(), link, link, 1));
  ui::AddDialogRule({"", IDD_FLT_TABLES}, {ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(0, FMtableFilterDlg(TestOwner(), Window(), Window(), link, nullptr, 1));
  // One notification from the two calls: the second passed an owner, which is told even though the
  // dialog was cancelled.
  EXPECT_EQ((std::vector<int>{TL_OWNER_OP_FILTERS_CHANGED}), g_ownerOps);
  // No table to show: an excluded link.
  link->linkOptions |= 0x0020;
  // With its one table excluded the list would be empty, so no dialog opens. The two entry points
  // answer this differently: an error here, 0 below.
  EXPECT_EQ(TL_INVALID_TABLE, FMdataFilterDlg(Window(), Window(), link, link, 1));
  EXPECT_EQ(0, FMtableFilterDlg(nullptr, Window(), Window(), link, nullptr, 1));
  link->linkOptions &= ~DWORD(0x0020);
  // Two dialogs in all, from the cancelled calls above; the excluded link opened none.
  EXPECT_EQ(2u, ui::TakeDialogLog().size());
  FilterStruct* none = nullptr;
  // A pointer to no structure and no pointer at all get the same answer.
  EXPECT_EQ(TL_INVALID_TABLE, FMsetRangeDialog(&none, Window(), Window()));
  EXPECT_EQ(TL_INVALID_TABLE, FMsetRangeDialog(nullptr, Window(), Window()));
}

TEST_F(FilterDialogs, RangeDialogShowsTheStructuresRange) {
  // One exact value for Name, then start and end for City. The explicit length of 10 is needed
  // because the literal contains zero bytes.
  FilterStruct* fs = WithRange(std::string("Smith\0A\0M\0", 10), 0);
  bool checked = false;
  ui::AddDialogRule({"Set Range for Index", IDD_FLT_RANGE},
                    {ui::Run([&](HWND d) {
                       EXPECT_EQ("*Name-City-Qty (Primary, Case Sensitive)", TextOf(d, IDC_RNG_INDEX));
                       EXPECT_EQ("Name", TextOf(d, IDC_RNG_LABEL));
                       EXPECT_EQ("City", TextOf(d, IDC_RNG_LABEL + 1));
                       EXPECT_EQ("Smith", TextOf(d, IDC_RNG_EXACT));
                       EXPECT_EQ("A", TextOf(d, IDC_RNG_START));
                       EXPECT_EQ("M", TextOf(d, IDC_RNG_END));
                       EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_RNG_SETRANGE));
                       EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, IDC_RNG_PARTIAL));
                       EXPECT_TRUE(Visible(d, IDC_RNG_PARTIAL));  // the range field City is alpha
                       // City is the range field, so the start and end edits take the place of its
                       // exact edit.
                       EXPECT_FALSE(Visible(d, IDC_RNG_EXACT + 1));
                       // The key has three fields; the fourth row stays hidden.
                       EXPECT_FALSE(Visible(d, IDC_RNG_LABEL + 3));
                       // the range edits sit in the row of the range field
                       RECT start, exact;
                       GetWindowRect(ui::FindControl(d, IDC_RNG_START), &start);
                       // A hidden window still has a rectangle, so the replaced exact edit gives
                       // the row's position.
                       GetWindowRect(ui::FindControl(d, IDC_RNG_EXACT + 1), &exact);
                       EXPECT_EQ(exact.top, start.top);
                       EXPECT_EQ(ui::FindControl(d, IDC_RNG_EXACT), GetFocus());
                       checked = true;
                     }),
                     ui::TypeInto(IDC_RNG_START, "B"), ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(TL_CANCELLED, FMsetRangeDialog(&fs, Window(), Window()));
  EXPECT_TRUE(checked);
  int partial = -1;
  // The typed "B" is discarded; Cancel leaves the caller's range untouched.
  EXPECT_EQ((Texts{"Smith", "A", "M"}), RangeOf(fs, &partial));  // as it was
  FLfreeFilterStruct(fs);
}

TEST_F(FilterDialogs, RangeDialogRefusalsAndResults) {
  // The value check refuses a Qty of "bad" through the owner's put operation.
  link->callbacks->putField = [](TableLink* l, BYTE* record, WORD field, TLValueRecord* value) -> int {
    LPSTR text;
    // The text pointer sits at byte 22 of the record, which is no multiple of a pointer's size, so
    // it is copied out bytewise.
    std::memcpy(&text, reinterpret_cast<BYTE*>(value) + 22, sizeof text);
    if (field == 3 && std::string(text) == "bad") return TL_INVALID_FIELD;
    return TestPutField(l, record, field, value);
  };
  // The message is fetched at run time, copied and freed. The copy is declared before the cases
  // because one of them keeps a pointer into it.
  LPSTR invalid = ErrorToString(app, TL_INVALID_FIELD);
  std::string invalidText = invalid ? invalid : "";
  fastfree(invalid);
  // One run of the range dialog: what is typed, then either the refusal's text or the range and
  // partial flag that OK must leave in the structure.
  struct Case {
    const char* what;
    std::vector<ui::DialogStep> steps;
    const char* status;  // refused with this text; null: accepted
    // The exact values in key order, then the start and end. Two exact values without a range give
    // {"Smith", "Boston", "", ""}; no value at all gives an empty list, not empty texts.
    Texts range;
    int partial;
  };
  std::vector<Case> cases = {
      {"rows 1 and 3 without row 2",
       {ui::TypeInto(IDC_RNG_EXACT, "Smith"), ui::TypeInto(IDC_RNG_EXACT + 2, "30")},
       "Empty value specified for Field 2 is not allowed.",
       {},
       0},
      {"a start without end",
       {ui::TypeInto(IDC_RNG_EXACT, "Smith"), ui::TypeInto(IDC_RNG_EXACT + 1, "B"),
        ui::SetCheck(IDC_RNG_SETRANGE, BST_CHECKED)},
       "Enter ending value for the range field.",
       {},
       0},
      {"an end without start",
       {ui::SetCheck(IDC_RNG_SETRANGE, BST_CHECKED), ui::TypeInto(IDC_RNG_END, "M")},
       "Empty value specified for Field 1 is not allowed.",
       {},
       0},
      {"a value the field refuses",
       {ui::TypeInto(IDC_RNG_EXACT, "Smith"), ui::TypeInto(IDC_RNG_EXACT + 1, "Boston"),
        ui::TypeInto(IDC_RNG_EXACT + 2, "bad")},
       invalidText.c_str(),
       {},
       0},
      {"exact values",
       {ui::TypeInto(IDC_RNG_EXACT, "Smith"), ui::TypeInto(IDC_RNG_EXACT + 1, "Boston")},
       nullptr,
       {"Smith", "Boston", "", ""},
       0},
      {"an exact value and a partial range",
       {ui::TypeInto(IDC_RNG_EXACT, "Smith"), ui::TypeInto(IDC_RNG_EXACT + 1, "A"),
        ui::SetCheck(IDC_RNG_SETRANGE, BST_CHECKED), ui::Run([](HWND d) {
          // the edited row became the range row, its value the start
          EXPECT_EQ("A", TextOf(d, IDC_RNG_START));
          // Switching the range on moved the text out of the exact edit, so that it is not counted
          // twice.
          EXPECT_EQ("", TextOf(d, IDC_RNG_EXACT + 1));
          // Checked by the dialog without a click, since City is a text field; this is why the
          // case ends with a partial flag of 1.
          EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_RNG_PARTIAL));
          EXPECT_EQ(ui::FindControl(d, IDC_RNG_START), GetFocus());
          EXPECT_EQ("Enter the starting value of the range in the edit box. Enter the ending value in the box below.",
                    TextOf(d, IDC_RNG_STATUS));
        }),
        ui::TypeInto(IDC_RNG_END, "C")},
       nullptr,
       {"Smith", "A", "C"},
       1},
      {"a range switched on and off again",
       {ui::TypeInto(IDC_RNG_EXACT, "Young"), ui::SetCheck(IDC_RNG_SETRANGE, BST_CHECKED),
        ui::SetCheck(IDC_RNG_SETRANGE, BST_UNCHECKED), ui::Run([](HWND d) {
          // Switching the range off carries the start value back, so nothing typed is lost.
          EXPECT_EQ("Young", TextOf(d, IDC_RNG_EXACT));
          EXPECT_EQ(ui::FindControl(d, IDC_RNG_EXACT), GetFocus());
          EXPECT_EQ("Enter a value for this field.  Only records matching this value are displayed.",
                    TextOf(d, IDC_RNG_STATUS));
        })},
       nullptr,
       {"Young", "", ""},
       0},
      {"no value at all", {}, nullptr, {}, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilterStruct* fs = FLgetFilterStruct(link, -1);
    std::string status;
    std::vector<ui::DialogStep> steps = c.steps;
    steps.push_back(ui::PressButton(IDOK));
    // A refusal leaves the dialog open. The status is read while it still exists, and Cancel then
    // ends the modal loop, which is why these cases return TL_CANCELLED.
    if (c.status) {
      steps.push_back(ui::Run([&](HWND d) { status = TextOf(d, IDC_RNG_STATUS); }));
      steps.push_back(ui::PressButton(IDCANCEL));
    }
    ui::AddDialogRule({"", IDD_FLT_RANGE}, steps, true);
    // Emptied for each case, so that the one beep expected of a refusal, or none on success,
    // belongs to this case.
    hl::TakeBeepLog();
    int r = FMsetRangeDialog(&fs, Window(), Window());
    int partial = -1;
    if (c.status) {
      EXPECT_EQ(TL_CANCELLED, r);
      EXPECT_EQ(c.status, status);
      EXPECT_EQ(1u, hl::TakeBeepLog().size());
      // A refused range must not reach the structure, not even in part.
      EXPECT_EQ(Texts{}, RangeOf(fs, &partial));
    } else {
      EXPECT_EQ(0, r);
      EXPECT_EQ(c.range, RangeOf(fs, &partial));
      EXPECT_EQ(c.partial, partial);
      EXPECT_TRUE(hl::TakeBeepLog().empty());
    }
    FLfreeFilterStruct(fs);
  }
}

TEST_F(FilterDialogs, RangeFromTheDialogNarrowsTheTable) {
  // The Range button opens the second dialog while the first is still running, so both rules are
  // registered before the call. They are told apart by template.
  ui::AddDialogRule({"", IDD_FLT_TABLES}, {ui::PressButton(IDC_FLT_RANGE), ui::PressButton(IDOK)}, true);
  ui::AddDialogRule({"", IDD_FLT_RANGE}, {ui::TypeInto(IDC_RNG_EXACT, "Smith"), ui::PressButton(IDOK)}, true);
  EXPECT_EQ(0, FMdataFilterDlg(Window(), Window(), link, link, 1));
  // Both Smith records stay: the range fixes the first key field and leaves City and Qty open.
  EXPECT_EQ((Texts{"Smith", "Smith"}), Names());
  EXPECT_EQ(0u, link->linkState & TLL_DERIVED_RANGE);  // a user range
}

TEST_F(FilterDialogs, FieldFilterDialog) {
  bool checked = false;
  ui::AddDialogRule({"Field Filter", IDD_FLT_FIELD},
                    {ui::Run([&](HWND d) {
                       EXPECT_EQ("Filter for City:", TextOf(d, IDC_FLT_FIELD_LABEL));
                       EXPECT_EQ("", TextOf(d, IDC_FLT_FIELD_EDIT));
                     }),
                     ui::TypeInto(IDC_FLT_FIELD_EDIT, "Boston or (Denver"), ui::PressButton(IDOK), ui::Run([&](HWND d) {
                       HWND edit = ui::FindControl(d, IDC_FLT_FIELD_EDIT);
                       EXPECT_EQ(edit, GetFocus());
                       // The parenthesis is never closed, which is noticed at the end of the text:
                       // "Boston or (Denver" has 17 characters.
                       EXPECT_EQ(17u, Caret(edit));
                       checked = true;
                     }),
                     ui::TypeInto(IDC_FLT_FIELD_EDIT, "Boston or Denver"), ui::PressButton(IDOK)},
                    true);
  // The answer is 1 when a filter was applied and 0 when the dialog was cancelled or not shown.
  // City is field 2.
  EXPECT_EQ(1, FMfieldFilterDialog(nullptr, link, 2, Window(), nullptr));
  EXPECT_TRUE(checked);
  ASSERT_NE(nullptr, link->filter);
  EXPECT_STREQ("Boston or Denver", FLgetFldFilterExpr(link->filter, 2));
  // The Smith in Austin is the one record left out.
  EXPECT_EQ((Texts{"Adams", "Baker", "Smith", "Young"}), Names());
  // Cancel leaves the link's filter as it is; a linked detail gets no dialog.
  FilterStruct* before = link->filter;
  ui::AddDialogRule({"", IDD_FLT_FIELD}, {ui::TypeInto(IDC_FLT_FIELD_EDIT, "Austin"), ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(0, FMfieldFilterDialog(nullptr, link, 2, Window(), nullptr));
  // The same pointer: Cancel does not even replace the structure by an equal one.
  EXPECT_EQ(before, link->filter);
  EXPECT_STREQ("Boston or Denver", FLgetFldFilterExpr(link->filter, 2));
  // Emptied here so that the last check sees a dialog opened for the linked detail, if there is
  // one.
  ui::TakeDialogLog();
  TableLink master{};
  link->master = &master;
  link->linkOptions |= TLO_ONE_TO_ONE;
  EXPECT_EQ(0, FMfieldFilterDialog(nullptr, link, 2, Window(), nullptr));
  // The master is a local of this test, so the link must let go of it before TearDown frees the
  // link.
  link->master = nullptr;
  link->linkOptions &= ~DWORD(TLO_ONE_TO_ONE);
  EXPECT_TRUE(ui::TakeDialogLog().empty());
}

TEST_F(FilterDialogs, HelpGoesToTheCallersWindow) {
  struct Seen {
    std::vector<LPARAM> help;
  };
  // Static because the window procedure cannot capture; reset on the next line so that a repeated
  // run starts empty.
  static Seen seen;
  seen = {};
  WNDCLASSA wc = {};
  // Records the parameter of the help messages, which tells which dialog asked, and leaves all
  // handling to Windows.
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_DOHELP) seen.help.push_back(lp);
    return DefWindowProcA(w, m, wp, lp);
  };
  wc.lpszClassName = "FltHelpTarget";
  RegisterClassA(&wc);
  HWND target =
      CreateWindowExA(0, "FltHelpTarget", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, target);
  ui::AddDialogRule({"", IDD_FLT_TABLES}, {ui::PressButton(IDHELP), ui::PressButton(IDCANCEL)}, true);
  // The target is the second argument, next to the desk's window, so help sent to the wrong one
  // would not be recorded.
  EXPECT_EQ(TL_CANCELLED, FMdataFilterDlg(Window(), target, link, link, 1));
  // The range dialog's help goes to the parent its caller gave.
  FilterStruct* fs = FLgetFilterStruct(link, -1);
  ui::AddDialogRule({"", IDD_FLT_RANGE}, {ui::PressButton(IDHELP), ui::PressButton(IDCANCEL)}, true);
  // Here the arguments after the structure are swapped in role: the target comes first.
  EXPECT_EQ(TL_CANCELLED, FMsetRangeDialog(&fs, target, Window()));
  FLfreeFilterStruct(fs);
  // One entry per dialog, in the order they ran: the table dialog's help, then the range dialog's.
  EXPECT_EQ((std::vector<LPARAM>{52, 143}), seen.help);
  DestroyWindow(target);
}

}  // namespace fltdlg_test
