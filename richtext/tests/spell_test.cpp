// Spell-check sessions: words by the alphabet, long words, replacement checked again, restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/spell.h"

namespace spell_test {

std::vector<std::string> Words(SpellSession& s) {
  std::vector<std::string> out;
  while (const char* w = s.nextWord()) out.push_back(w);
  return out;
}

TEST(SpellSession, WordsReplacementAndRestart) {
  SpellSession none;
  EXPECT_EQ(nullptr, none.nextWord());
  EXPECT_EQ(0, none.replaceWord("x"));

  SpellSession s;
  std::string text = "Teh cat's  mat, 42x!";
  s.setText(text.data(), int32_t(text.size()));
  EXPECT_EQ(std::vector<std::string>({"Teh", "cat's", "mat", "42x"}), Words(s));
  s.restart();
  ASSERT_STREQ("Teh", s.nextWord());
  EXPECT_EQ(0, s.wordStart());
  EXPECT_EQ(3, s.wordEnd());
  ASSERT_EQ(1, s.replaceWord("The big"));
  EXPECT_STREQ("The big cat's  mat, 42x!", s.text());
  // The replacement is checked too.
  EXPECT_STREQ("The", s.nextWord());
  EXPECT_STREQ("big", s.nextWord());

  // A word of 300 letters comes in a 255-letter part and the rest.
  std::string longWord(300, 'a');
  s.setText(longWord.data(), 300);
  std::vector<std::string> parts = Words(s);
  ASSERT_EQ(2u, parts.size());
  EXPECT_EQ(255u, parts[0].size());
  EXPECT_EQ(45u, parts[1].size());

  // A given alphabet decides what a word is.
  SpellSession digits("0123456789");
  std::string t = "ab12cd345";
  digits.setText(t.data(), int32_t(t.size()));
  EXPECT_EQ(std::vector<std::string>({"12", "345"}), Words(digits));
}

}  // namespace spell_test
