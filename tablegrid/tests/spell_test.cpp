// Spelling over the grid's cells with the system's dictionary.
#include "tgfixture.h"
#include "tgspell.h"

namespace spell_test {

using namespace tablegrid;

class SpellTest : public ViewTest {
 protected:
  void TearDown() override {
    SetSpellDictionary(nullptr);
    ViewTest::TearDown();
  }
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
  GoToColumn(v, v->columnCount - 1, false);
  GridSpellSession session(v);
  session.setScope(SCOPE_COLUMN);
  std::vector<std::string> checked;
  std::string offered;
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
  EXPECT_EQ((std::vector<std::string>{"good day", "", offered, "fine"}), StoredTexts("WORDS.DB", 2));
  EXPECT_EQ(nullptr, v->pendingRecord);
}

TEST_F(SpellTest, AReplacementThatDoesNotFitIsRefusedAndTheWordStays) {
  MakeNames("SHORT.DB", {"teh"});
  TVWindow* v = Open("SHORT.DB");
  ASSERT_EQ(0, BeginEdit(v));
  GoToColumn(v, v->columnCount - 1, false);
  GridSpellSession session(v);
  ASSERT_STREQ("teh", session.nextWord());
  EXPECT_EQ(0, session.replaceWord(std::string(30, 'x').c_str()));
  CancelRecord(v);
  EXPECT_EQ(std::vector<std::string>{"teh"}, StoredTexts("SHORT.DB", 2));
}

TEST_F(SpellTest, WithoutADictionaryNoCellCanBeChecked) {
  MakeNames("NODICT.DB", {"word"});
  TVWindow* v = Open("NODICT.DB");
  ASSERT_EQ(0, BeginEdit(v));
  GoToColumn(v, v->columnCount - 1, false);
  EXPECT_TRUE(CellCanBeChecked(v));
  SetSpellDictionary((hostRoot + "/none/en_XX").c_str());
  EXPECT_FALSE(IsSpellCheckerAvailable());
  EXPECT_FALSE(CellCanBeChecked(v));
  GoToColumn(v, v->columnCount - 2, false);  // a number is never checked
  SetSpellDictionary(nullptr);
  EXPECT_FALSE(CellCanBeChecked(v));
}

}  // namespace spell_test
