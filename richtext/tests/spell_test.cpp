// Spell-check sessions: words by the alphabet, long words, replacement checked again, restart;
// the machine's dictionaries asked in the ANSI code page.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "richtext/spell.h"
#include "richtext/spelldict.h"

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

namespace spell_test {

// A dictionary in UTF-8 is asked and answers in the ANSI code page: an accented word is found
// and suggested with its letter; without a dictionary every word passes and none is suggested.
TEST(SpellDictionary, AnAnsiWordMeetsAUtf8Dictionary) {
  char pattern[] = "/tmp/vrdictXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  const std::string base = std::string(pattern) + "/fr_TEST";
  {
    std::ofstream aff(base + ".aff");
    aff << "SET UTF-8\nTRY esianrtolcdugmphbyfvkwzéèê\n";
    std::ofstream dic(base + ".dic");
    dic << "2\ncaf\xC3\xA9\ntable\n";  // "café" in UTF-8
  }
  SpellDictionary none;
  EXPECT_FALSE(none.isOpen());
  EXPECT_TRUE(none.check("anything"));
  EXPECT_TRUE(none.suggest("anything").empty());
  EXPECT_FALSE(none.open(base + "_missing"));

  SpellDictionary d;
  ASSERT_TRUE(d.open(base));
  EXPECT_TRUE(d.check("caf\xE9"));  // the ANSI letter
  EXPECT_FALSE(d.check("cafx"));
  const std::vector<std::string> s = d.suggest("cafe");
  EXPECT_NE(std::find(s.begin(), s.end(), std::string("caf\xE9")), s.end());
  EXPECT_FALSE(d.check("d\xE9j\xE0"));
  EXPECT_EQ(d.add("d\xE9j\xE0"), 0);
  EXPECT_TRUE(d.check("d\xE9j\xE0"));
  std::remove((base + ".aff").c_str());
  std::remove((base + ".dic").c_str());
  rmdir(pattern);
}

}  // namespace spell_test
