// Spelling over the grid's cells with the system's dictionary.
#include "tgfixture.h"
#include "tgselect.h"
#include "tgspell.h"

namespace spell_test {

using namespace tablegrid;
namespace ui = vrplat::uidriver;

// The spell-check dialog's controls.
constexpr UINT kSpellDialog = 7523;
// One button has two roles: it starts the check while the dialog waits and replaces the word once
// one is shown. The steps below therefore press the same control twice.
constexpr int kChangeTo = 7524, kSuggestions = 7525, kNotFound = 7526, kStartReplace = 7527, kSkip = 7528,
              kScopeList = 7596;

// Text longer than 255 characters is cut to fit the buffer.
std::string TextOf(HWND d, int id) {
  char text[256] = "";
  GetDlgItemTextA(d, id, text, sizeof text);
  return text;
}

// If the control does not answer with a count, the result is LB_ERR, which is negative, so the
// loop does not run and the list stays empty.
std::vector<std::string> Entries(HWND d, int id) {
  std::vector<std::string> out;
  HWND list = GetDlgItem(d, id);
  const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[256] = "";
    // The length leaves out the closing null, so up to 255 characters fit. A longer entry is
    // recorded as an empty string, which keeps the positions of the others.
    if (SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0) < LRESULT(sizeof text))
      SendMessageA(list, LB_GETTEXT, WPARAM(i), (LPARAM)text);
    out.push_back(text);
  }
  return out;
}

// Chooses a scope in the dialog's list as the user would.
void ChooseScope(HWND d, const char* scope) {
  // Selecting by message sends the dialog no notification, so CBN_SELCHANGE is sent by hand;
  // without it the dialog would go on with the old scope. The search matches the start of an
  // entry.
  HWND list = GetDlgItem(d, kScopeList);
  ASSERT_NE(CB_ERR, SendMessageA(list, CB_SELECTSTRING, WPARAM(-1), (LPARAM)scope)) << scope;
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(kScopeList, CBN_SELCHANGE), (LPARAM)list);
}

// Picks an entry of the suggestion list as the user would.
void Pick(HWND d, const char* entry) {
  HWND list = GetDlgItem(d, kSuggestions);
  // The exact search takes whole entries only, so a longer suggestion that merely begins with the
  // word is not picked. As with the scope, the selection has to be announced separately.
  const LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)entry);
  ASSERT_NE(LB_ERR, at) << entry;
  SendMessageA(list, LB_SETCURSEL, WPARAM(at), 0);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(kSuggestions, LBN_SELCHANGE), (LPARAM)list);
}

class SpellTest : public ViewTest {
 protected:
  void TearDown() override {
    // The dictionary setting outlives a single test. Resetting it here keeps a path set by one
    // test from reaching the next, even when that test stopped early.
    SetSpellDictionary(nullptr);
    ViewTest::TearDown();
  }
  // The ids count up from 1 and are the key, so the records stay in the order of names, which the
  // comparisons of the stored texts rely on. A name may have at most 20 characters.
  void MakeNames(const char* table, const std::vector<std::string>& names) {
    std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                        testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)};
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < names.size(); ++i) rows.push_back({std::to_string(i + 1), names[i]});
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, table, fields, {{"", {1}}}, rows));
  }
};

TEST_F(SpellTest, AMisspeltWordOfAColumnGetsTheDictionarysSuggestionWrittenIntoTheRecord) {
  ASSERT_TRUE(IsSpellCheckerAvailable());
  MakeNames("WORDS.DB", {"good day", "", "speling", "fine"});
  TVWindow* v = Open("WORDS.DB");
  ASSERT_EQ(0, BeginEdit(v));
  // The last column is Name, the field that MakeNames fills with the words.
  GoToColumn(v, v->columnCount - 1, false);
  GridSpellSession session(v);
  session.setScope(SCOPE_COLUMN);
  std::vector<std::string> checked;
  std::string offered;
  // Each word is copied into checked before anything is replaced. A replaced word is handed out
  // once more; it is a suggestion of the dictionary, so it passes the check and the loop moves on.
  while (const char* word = session.nextWord()) {
    checked.push_back(word);
    if (SpellerCheck(word)) continue;
    std::vector<std::string> offers = SpellerSuggest(word);
    ASSERT_FALSE(offers.empty()) << word;
    EXPECT_NE(offers.end(), std::find(offers.begin(), offers.end(), "spelling"));
    offered = offers[0];  // Change takes the first offer
    session.showWord();
    EXPECT_EQ(1, session.replaceWord(offered.c_str()));
  }
  // The blank cell was skipped; the check ended after the last record.
  // The replacement is checked too.
  EXPECT_EQ((std::vector<std::string>{"good", "day", "speling", offered, "fine"}), checked);
  // The first offer need not be "spelling", so the stored text is compared with whatever was
  // taken.
  EXPECT_EQ((std::vector<std::string>{"good day", "", offered, "fine"}), StoredTexts("WORDS.DB", 2));
  EXPECT_EQ(nullptr, v->pendingRecord);
}

// The spelling command opens the dialog on the current cell; the user picks the column, starts,
// is offered the dictionary's suggestion for the misspelt word and changes it.
TEST_F(SpellTest, TheDialogOffersTheSuggestionOverAColumnAndChangeWritesItIntoTheRecord) {
  ASSERT_TRUE(IsSpellCheckerAvailable());
  MakeNames("DLG.DB", {"good day", "", "speling", "fine"});
  TVWindow* v = Open("DLG.DB");
  ASSERT_EQ(0, BeginEdit(v));
  GoToColumn(v, v->columnCount - 1, false);
  std::string scope, notFound, changeTo;
  std::vector<std::string> offered;
  // The answers are set up before the command, because the command returns only after the dialog
  // and the closing message box are done.
  ui::AnswerMessageBox("Spell check completed", "Spell Checker", IDYES);
  ui::AddDialogRule({"", kSpellDialog},
                    {ui::Run([&](HWND d) {
                       // Without a block the check waits on the cell.
                       scope = TextOf(d, kScopeList);
                       EXPECT_EQ("&Start", TextOf(d, kStartReplace));
                       ChooseScope(d, "Column");
                     }),
                     ui::PressButton(kStartReplace), ui::Run([&](HWND d) {
                       // By now Start has run the check up to the first unknown word: "good" and
                       // "day" passed and the blank record was skipped.
                       notFound = TextOf(d, kNotFound);
                       offered = Entries(d, kSuggestions);
                       Pick(d, "spelling");
                       changeTo = TextOf(d, kChangeTo);
                     }),
                     ui::PressButton(kStartReplace)},
                    true);
  EXPECT_EQ(1, ExecuteTableViewCommand(v, 30767));
  EXPECT_EQ("Cell", scope);
  EXPECT_EQ("speling", notFound);
  EXPECT_NE(offered.end(), std::find(offered.begin(), offered.end(), "spelling"));
  EXPECT_EQ("spelling", changeTo);
  EXPECT_EQ((std::vector<std::string>{"good day", "", "spelling", "fine"}), StoredTexts("DLG.DB", 2));
  EXPECT_EQ(nullptr, v->pendingRecord);
}

// With a block selected the check starts at once and walks the block's cells only, row by row.
TEST_F(SpellTest, ASelectedBlockIsCheckedAtOnceCellByCell) {
  ASSERT_TRUE(IsSpellCheckerAvailable());
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                      testsupport::ZqeField("A", ZQE_FLD_ALPHA, 20),
                                      testsupport::ZqeField("B", ZQE_FLD_ALPHA, 20),
                                      testsupport::ZqeField("C", ZQE_FLD_ALPHA, 20)};
  // No cell holds a real word and no two are alike, so each cell visited makes a stop and the text
  // tells which cell it was.
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "BLOCK.DB", fields, {{"", {1}}},
                                              {{"1", "aaz", "bbz", "ccz"},
                                               {"2", "ddz", "eez", "ffz"},
                                               {"3", "ggz", "hhz", "iiz"},
                                               {"4", "jjz", "kkz", "llz"}}));
  TVWindow* v = Open("BLOCK.DB");
  ASSERT_EQ(0, BeginEdit(v));
  // Looks a column up by its field number, counted from 1: B is 3 and C is 4.
  auto columnOf = [&](int field) {
    for (LONG i = 0; i < v->columnCount; ++i)
      if (v->columns[i].fieldNumber == field) return i;
    return LONG(-1);
  };
  // Columns B and C of records 2 and 3, selected from the bottom right corner up.
  ASSERT_EQ(0, GoToRecordNumber(v, 3));
  GoToColumn(v, columnOf(4), false);
  ExtendSelection(v, true);
  // The moves extend the selection, as with Shift held.
  v->extendSelection = 1;
  // The flag is set again before the second move, so the selection grows whether or not the first
  // move cleared it.
  ASSERT_EQ(0, GoToRecordNumber(v, 2));
  v->extendSelection = 1;
  GoToColumn(v, columnOf(3), false);
  ASSERT_EQ(1, v->selectionMode);
  std::vector<std::string> stops;
  std::string scope;
  ui::AnswerMessageBox("Spell check completed", "Spell Checker", IDYES);
  // The first step only reads the scope and presses nothing, since the check is already running
  // when the dialog appears.
  std::vector<ui::DialogStep> steps = {ui::Run([&](HWND d) { scope = TextOf(d, kScopeList); })};
  // One pair of steps for each of the four cells. The word is read before Skip is pressed, because
  // afterwards the dialog shows the next one.
  for (int i = 0; i < 4; ++i) {
    steps.push_back(ui::Run([&](HWND d) { stops.push_back(TextOf(d, kNotFound)); }));
    steps.push_back(ui::PressButton(kSkip));
  }
  ui::AddDialogRule({"", kSpellDialog}, steps, true);
  EXPECT_EQ(1, ExecuteTableViewCommand(v, 30767));
  EXPECT_EQ("Selection", scope);
  EXPECT_EQ((std::vector<std::string>{"eez", "ffz", "hhz", "iiz"}), stops);
}

TEST_F(SpellTest, AReplacementThatDoesNotFitIsRefusedAndTheWordStays) {
  MakeNames("SHORT.DB", {"teh"});
  TVWindow* v = Open("SHORT.DB");
  ASSERT_EQ(0, BeginEdit(v));
  GoToColumn(v, v->columnCount - 1, false);
  GridSpellSession session(v);
  ASSERT_STREQ("teh", session.nextWord());
  // Thirty characters do not fit the field's 20, so the call reports 0 replacements.
  EXPECT_EQ(0, session.replaceWord(std::string(30, 'x').c_str()));
  // Ends the edit without storing, so the text read next is what the table holds.
  CancelRecord(v);
  EXPECT_EQ(std::vector<std::string>{"teh"}, StoredTexts("SHORT.DB", 2));
}

TEST_F(SpellTest, WithoutADictionaryNoCellCanBeChecked) {
  MakeNames("NODICT.DB", {"word"});
  TVWindow* v = Open("NODICT.DB");
  ASSERT_EQ(0, BeginEdit(v));
  GoToColumn(v, v->columnCount - 1, false);
  EXPECT_TRUE(CellCanBeChecked(v));
  // A path without dictionary files makes the checker unavailable, and the same text cell that
  // could be checked a moment ago is now refused.
  SetSpellDictionary((hostRoot + "/none/en_XX").c_str());
  EXPECT_FALSE(IsSpellCheckerAvailable());
  EXPECT_FALSE(CellCanBeChecked(v));
  GoToColumn(v, v->columnCount - 2, false);  // a number is never checked
  // The dictionary is back before the last check, so the refusal there comes from the number
  // column alone.
  SetSpellDictionary(nullptr);
  EXPECT_FALSE(CellCanBeChecked(v));
}

}  // namespace spell_test
