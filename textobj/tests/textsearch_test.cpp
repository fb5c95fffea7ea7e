// Find and replace: the memo replace loop and its limit, the find run inside a selection and
// what closing gives back, Replace All, the remembered settings and the word alphabet.
#include <cstring>

#include "textfixture.h"

namespace textsearch_test {
using textfixture::all;
using textfixture::TextTest;

// Each case gets a fresh store, and the count starts at -1 to show that the call itself writes it.
// With "a-a-a", a limit of 2 leaves the third "a" standing, a limit of 0 means no limit, and a
// limit of 5 stops at the three matches there are.
TEST_F(TextTest, MemoReplaceStopsAtTheLimit) {
  struct Case {
    std::int32_t most;
    const char* text;
    std::int32_t count;
  };
  for (const Case& c : {Case{2, "b-b-a", 2}, Case{0, "b-b-b", 3}, Case{5, "b-b-b", 3}}) {
    RichTextStore* s = txtLoad(nullptr, 7, 0, nullptr, nullptr);
    txtText2Memo(s, "a-a-a", -1);
    esMoveCaretTo(s, 0, 0);
    std::int32_t replaced = -1;
    EXPECT_EQ(0, txtMemoReplace(s, "a", "b", 0x40, c.most, &replaced));
    EXPECT_EQ(c.count, replaced) << c.most;
    EXPECT_EQ(c.text, all(s)) << c.most;
    txtClose(s);
  }
  RichTextStore* s = txtLoad(nullptr, 7, 0, nullptr, nullptr);
  txtText2Memo(s, "Abc abc", -1);
  esMoveCaretTo(s, 0, 0);
  std::int32_t replaced = 0;
  txtMemoReplace(s, "abc", "x", 0x40, 0, &replaced);
  EXPECT_EQ("Abc x", all(s)) << "case sensitive without 0x8";
  esMoveCaretTo(s, 0, 0);
  // Adding 0x8 makes the search ignore case, so this time "Abc" at the start is found, which the
  // call before had passed over.
  txtMemoReplace(s, "abc", "y", 0x48, 0, &replaced);
  EXPECT_EQ("y x", all(s));
  txtClose(s);
}

// In "one two one two" the selection runs from 4 to 11, so the first "two" at 4 lies inside it and
// the second at 12 lies outside.
TEST_F(TextTest, FindInsideASelectionOnlyAndClosingGivesItBack) {
  TEXTOBJ* t = looseText("one two one two");
  RichTextStore* s = &t->store;
  // The editing bit is set by hand, with no editing begun, because the selection limits the search
  // only in a text being edited. It is taken off by hand at the end.
  t->editWord |= kTeEditing;
  esMoveCaretTo(s, 0, 4);
  // A second argument of 1 leaves the anchor where it was and moves the caret alone, which makes
  // the selection.
  esMoveCaretTo(s, 1, 11);  // "two one"
  TxtFindRun run;
  ASSERT_EQ(0, txtFindOpen(&run, t));
  EXPECT_TRUE(run.options & 0x80) << "an edited text with a selection searches inside it";
  std::strcpy(run.find, "two");
  EXPECT_EQ(0, txtFindNext(&run));
  EXPECT_TRUE(run.found);
  EXPECT_EQ(4, std::min(esCaretPos(s), esAnchorPos(s)));
  EXPECT_EQ(7523, txtFindStatus(&run)) << "Match found.";
  EXPECT_EQ(0, txtFindNext(&run));
  EXPECT_FALSE(run.found) << "the second \"two\" lies after the selection";
  EXPECT_EQ(7524, txtFindStatus(&run)) << "No match found.";
  txtFindClose(&run);
  EXPECT_EQ(4, esAnchorPos(s));
  EXPECT_EQ(11, esCaretPos(s)) << "the selection at the start is back";
  t->editWord &= ~kTeEditing;
}

// The matches lie at 4 and 12. With no selection at the start there is none to give back, so
// closing leaves a bare caret at 12 + 3 = 15.
TEST_F(TextTest, FindTwiceWithoutASelectionLeavesTheCaretAfterTheSecondMatch) {
  TEXTOBJ* t = looseText("cat dog cat dog");
  RichTextStore* s = &t->store;
  esMoveCaretTo(s, 0, 0);
  TxtFindRun run;
  ASSERT_EQ(0, txtFindOpen(&run, t));
  std::strcpy(run.find, "dog");
  txtFindNext(&run);
  txtFindNext(&run);
  EXPECT_TRUE(run.found);
  txtFindClose(&run);
  EXPECT_FALSE(esHasSelection(s));
  EXPECT_EQ(15, esCaretPos(s)) << "after the second match";
}

TEST_F(TextTest, ReplaceAllCountsAndChangesNothingWithoutAMatch) {
  TEXTOBJ* t = looseText("a1 a2 a3");
  RichTextStore* s = &t->store;
  esMoveCaretTo(s, 0, 0);
  TxtFindRun run;
  txtFindOpen(&run, t);
  std::strcpy(run.find, "zz");
  std::strcpy(run.replace, "b");
  EXPECT_EQ(0, txtFindReplaceAll(&run));
  EXPECT_EQ(0, run.count);
  EXPECT_EQ(7524, txtFindStatus(&run)) << "No match found.";
  EXPECT_EQ("a1 a2 a3", all(s));
  // The same run is used again after a search that found nothing, so the first failure must not
  // stop the second one from working through the text from its start.
  std::strcpy(run.find, "a");
  EXPECT_EQ(0, txtFindReplaceAll(&run));
  EXPECT_EQ(3, run.count);
  EXPECT_EQ(7527, txtFindStatus(&run)) << "Replaced %d occurrences.";
  EXPECT_EQ("b1 b2 b3", all(s));
  EXPECT_TRUE(t->editWord & kTeChanged);
  txtFindClose(&run);
}

// Closing stores the options and both strings, and the next open reads them back, even into a new
// run object. In the options a set 0x8 means that case is ignored.
TEST_F(TextTest, TheRememberedCaseSettingSurvivesTheDialog) {
  TEXTOBJ* t = looseText("Word word");
  TxtFindRun run;
  txtFindOpen(&run, t);
  EXPECT_EQ(8u, run.options & 0x8) << "a first run ignores case";
  run.options &= ~0x8u;  // "Case sensitive" checked
  std::strcpy(run.find, "word");
  std::strcpy(run.replace, "term");
  txtFindClose(&run);
  TxtFindRun again;
  txtFindOpen(&again, t);
  EXPECT_EQ(0u, again.options & 0x8) << "case sensitive again";
  EXPECT_STREQ("word", again.find);
  EXPECT_STREQ("term", again.replace);
  // The search starts before "Word" at 0, so landing on 5 shows that the capitalised word was
  // passed over.
  esMoveCaretTo(&t->store, 0, 0);
  txtFindNext(&again);
  EXPECT_EQ(5, std::min(esCaretPos(&t->store), esAnchorPos(&t->store))) << "\"Word\" does not match";
  // Closing remembers the options, so the bit is put back first. Otherwise later tests would open
  // their runs case sensitive.
  again.options |= 0x8;
  txtFindClose(&again);
}

// Digits and both letter cases must each stand as one unbroken run in order. Space and hyphen are
// absent, so they end a word.
TEST_F(TextTest, TheWordAlphabetEndsWithAnApostrophe) {
  txtBuildAlphabet(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT));
  const std::string alphabet = GetSzValidAlphabet();
  ASSERT_FALSE(alphabet.empty());
  EXPECT_EQ('\'', alphabet.back());
  EXPECT_NE(std::string::npos, alphabet.find("0123456789"));
  EXPECT_NE(std::string::npos, alphabet.find("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  EXPECT_NE(std::string::npos, alphabet.find("abcdefghijklmnopqrstuvwxyz"));
  EXPECT_EQ(std::string::npos, alphabet.find(' '));
  EXPECT_EQ(std::string::npos, alphabet.find('-'));
}

}  // namespace textsearch_test
