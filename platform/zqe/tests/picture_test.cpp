// The picture language: syntax, matching with and without a final text, and the text the
// picture makes.
#include <gtest/gtest.h>

#include <string>

#include "../src/picture.h"

namespace picture_test {

using zqe::MatchPicture;
using zqe::PictureIsValid;

struct MatchCase {
  const char* picture;
  const char* text;
  bool complete;
  int want;
  const char* made;  // null: not compared
};

TEST(Picture, MatchesAsTheLanguageSays) {
  const MatchCase cases[] = {
      {"#*#", "123", true, 0, "123"},
      {"#*#", "123", false, -2, "123"},  // more digits may follow
      {"#*#", "12a", true, -1, nullptr},
      {"#*#", "12a", false, -1, nullptr},
      {"(###)###-####", "(555", false, -2, "(555)"},  // literals after the text are filled in
      {"(###)###-####", "555", false, -1, nullptr},   // but not before typed text
      {"(###)###-####", "(555)123-4567", true, 0, "(555)123-4567"},
      {"(###)###-####", "(555 123-4567", true, 0, "(555)123-4567"},  // a blank stands for a literal
      {"&&", "ab", true, 0, "AB"},
      {"~", "Q", true, 0, "q"},
      {"?", "7", true, -1, nullptr},
      {"@!", "x1", true, 0, "x1"},
      {"!!", "ab", true, 0, "AB"},
      {"[-]#*#", "-7", true, 0, "-7"},
      {"[-]#*#", "7", true, 0, "7"},
      {"A#[#][#],B,D,$,M,N,S", "a12", true, 0, "A12"},  // literals match without regard to case
      {"A#[#][#],B,D,$,M,N,S", "x", true, -1, nullptr},
      {"A#[#][#],B,D,$,M,N,S", "$", true, 0, "$"},
      {"A#[#][#],B,D,$,M,N,S", "A1234", true, -1, nullptr},  // only part of the text fits
      {"{Mr,Mrs}", "Mrs", true, -1, nullptr},                // the first alternative wins, no going back
      {"{Mrs,Mr}", "Mr", true, 0, "Mr"},
      {"*3#", "12", false, -2, nullptr},
      {"*3#", "12", true, -1, nullptr},
      {"*3#", "123", true, 0, "123"},
      {"[x]", "y", true, -5, nullptr},
      {"[x]", "y", false, -2, nullptr},
      {"", "", true, 0, ""},
      {"", "a", true, -5, nullptr},
      {";#;*#", "#*5", true, 0, "#*5"},  // ";" takes the next character literally
      {"*{ab}", "ababab", true, 0, "ababab"},
      {"*{ab}", "aba", true, -1, nullptr},
      {"#-", "1\x0f", true, 0, "1-"},      // character 15 stands for a literal
      {"##", "1\x0f", true, -1, nullptr},  // but never for a placeholder
      {"abc]def", "abc", true, 0, "abc"},  // the part after a stray "]" is ignored
  };
  for (auto& k : cases) {
    std::string made;
    int r = MatchPicture(nullptr, k.picture, k.text, k.complete, &made);
    EXPECT_EQ(r, k.want) << "'" << k.picture << "' with '" << k.text << "' complete " << k.complete;
    if (k.made && r >= -2) {
      EXPECT_EQ(made, k.made) << k.picture << " with " << k.text;
    }
  }
}

TEST(Picture, SyntaxIsCheckedWhenThePictureIsMade) {
  const struct {
    const char* picture;
    bool valid;
  } cases[] = {
      {"[abc", false},   {"{a,b", false}, {"*", false},     {"#*", false},      {"[", false},    {"{", false},
      {"ab;", false},    {"{a]", false},  {"*300#", false},  // a count no text can fill
      {"abc]def", true}, {"", true},      {"{a}", true},    {"*12{#,?}", true}, {"[[a]]", true}, {"&;,*!", true},
  };
  for (auto& k : cases) EXPECT_EQ(PictureIsValid(nullptr, k.picture), k.valid) << k.picture;
  // A match with a picture that does not compile does not fit.
  EXPECT_EQ(MatchPicture(nullptr, "[abc", "a", true, nullptr), -1);
  EXPECT_EQ(MatchPicture(nullptr, nullptr, "a", true, nullptr), -1);
}

TEST(Picture, LongTextsAndDeepPicturesStayBounded) {
  std::string longText(300, '1');
  EXPECT_EQ(MatchPicture(nullptr, "*#", longText.c_str(), true, nullptr), -1);
  std::string text255(255, '1');
  EXPECT_EQ(MatchPicture(nullptr, "*#", text255.c_str(), true, nullptr), 0);
  // Literals filled in past the text stop at the text limit instead of growing.
  EXPECT_EQ(MatchPicture(nullptr, "*255x*255y", "", false, nullptr), -1);
  std::string nested = std::string(80, '[') + "a" + std::string(80, ']');
  EXPECT_TRUE(PictureIsValid(nullptr, nested.c_str()));
  EXPECT_EQ(MatchPicture(nullptr, nested.c_str(), "a", true, nullptr), 0);
}

}  // namespace picture_test
