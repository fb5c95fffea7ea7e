// Input masks: the picture language, checking and matching typed text, the built-in
// pictures and the number picture of the user's separators.
#include "coresvc/pix.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "win32/testhooks.h"

namespace pix_test {

// Fixture for the picture tests. It holds the language driver that the check and match calls need,
// and starts from the default separators, because the built-in pictures are globals whose text
// depends on them.
class Pix : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ZQE_OK, ZqeInit(nullptr));
    ASSERT_EQ(ZQE_OK, ZqeGetDefaultLangDriver(&driver));
    vrplat::ResetLocaleValues();
  }
  // The separators are reset before pixInit so that the global pictures are built again from the
  // defaults; a test that stops early would otherwise leave its own number picture to the next
  // one.
  void TearDown() override {
    vrplat::ResetLocaleValues();
    pixInit();
    ZqeExit();
  }
  // The buffer starts as "unchanged", so an expected output cannot match by luck when the call
  // writes nothing. It has one byte more than the text limit for the terminator, and is copied to
  // out whatever the result.
  int Match(const char* picture, const char* text, bool complete, std::string* out = nullptr) {
    char buffer[PIX_TEXT_LIMIT + 1] = "unchanged";
    int r = pixMatchPicture(driver, picture, buffer, text, 0, complete);
    if (out) *out = buffer;
    return r;
  }
  hZqeLd driver = 0;
};

TEST_F(Pix, Matching) {
  struct Case {
    const char* picture;
    const char* text;
    // True asks whether the text is a finished entry, false whether it can be the start of one:
    // "12" against "*3#" is PIX_NO_FIT when finished but PIX_BEGINNING while typing.
    bool complete;
    int result;
    const char* output;  // null: not compared
  } cases[] = {
      {"#*#", "123", true, PIX_FITS, "123"},
      {"#*#", "123", false, PIX_BEGINNING, "123"},
      {"#*#", "12a", true, PIX_NO_FIT, nullptr},
      {"#*#", "12a", false, PIX_NO_FIT, nullptr},
      {"(###)###-####", "(555", false, PIX_BEGINNING, "(555)"},
      {"(###)###-####", "555", false, PIX_NO_FIT, nullptr},
      {"(###)###-####", "(555)123-4567", true, PIX_FITS, "(555)123-4567"},
      {"(###)###-####", " 555 123 4567", true, PIX_FITS, "(555)123-4567"},  // blanks stand for literals
      {"&&", "ab", true, PIX_FITS, "AB"},
      {"~", "Q", true, PIX_FITS, "q"},
      {"!@", "xy", true, PIX_FITS, "Xy"},
      {"?", "5", true, PIX_NO_FIT, nullptr},
      {"[-]#*#", "-7", true, PIX_FITS, "-7"},
      {"[-]#*#", "7", true, PIX_FITS, "7"},
      {"A#[#][#],B,D,$,M,N,S", "a12", true, PIX_FITS, "A12"},
      {"A#[#][#],B,D,$,M,N,S", "x", true, PIX_NO_FIT, nullptr},
      {"A#[#][#],B,D,$,M,N,S", "$", true, PIX_FITS, "$"},
      {"{Mr,Mrs}", "Mrs", true, PIX_NO_FIT, nullptr},
      {"{Mrs,Mr}", "mr", true, PIX_FITS, "Mr"},
      {"*3#", "12", false, PIX_BEGINNING, nullptr},
      {"*3#", "12", true, PIX_NO_FIT, nullptr},
      {"*3#", "123", true, PIX_FITS, "123"},
      {"[x]", "y", true, PIX_INCOMPLETE, nullptr},
      {"[x]", "y", false, PIX_BEGINNING, nullptr},
      {"", "", true, PIX_FITS, ""},
      {"", "a", true, PIX_INCOMPLETE, nullptr},
      {";#;*", "#*", true, PIX_FITS, "#*"},
      {"#\x0f", "1\x0f", true, PIX_FITS, "1\x0f"},  // character 15 stands for a literal
      {"#", "\x0f", true, PIX_NO_FIT, nullptr},     // never for a placeholder
      {"abc]def", "abc", true, PIX_FITS, "abc"},
      {"*{ab,c}", "abcab", true, PIX_FITS, "abcab"},
  };
  // Alternatives are taken in order and the first that fits is kept: in {Mr,Mrs} the text "Mrs"
  // uses up Mr and leaves an s over, so the longer word has to stand first.
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Match(c.picture, c.text, c.complete, &out), c.result) << c.picture << " " << c.text;
    if (c.output) EXPECT_EQ(out, c.output) << c.picture << " " << c.text;
  }
  // Syntax errors: 1 for a check, -1 for a match.
  EXPECT_EQ(pixCheckPicture(driver, "[abc"), PIX_SYNTAX_ERROR);
  EXPECT_EQ(pixCheckPicture(driver, "{a,b"), PIX_SYNTAX_ERROR);
  // A repetition needs something after it to repeat, just as the ; in the next picture needs a
  // character to make literal.
  EXPECT_EQ(pixCheckPicture(driver, "#*"), PIX_SYNTAX_ERROR);
  EXPECT_EQ(pixCheckPicture(driver, "a;"), PIX_SYNTAX_ERROR);
  // A closing bracket without an opening one is no error but ends the picture, which is why "abc"
  // alone fits it in the table above.
  EXPECT_EQ(pixCheckPicture(driver, "abc]def"), 0);
  EXPECT_EQ(pixCheckPicture(driver, _numberpix), 0);
  // A match gives a malformed picture the same result as text that does not fit; only
  // pixCheckPicture tells the two apart.
  EXPECT_EQ(Match("[abc", "a", true), PIX_NO_FIT);
  EXPECT_EQ(pixCheckPicture(0, "#"), PIX_NO_DRIVER);
  EXPECT_EQ(pixMatchPicture(0, "#", nullptr, "1", 0, TRUE), PIX_NO_DRIVER);
}

TEST_F(Pix, Bounds) {
  // A picture whose tree does not fit the scratch area, and texts beyond 255 characters.
  std::string huge(2000, '#');
  EXPECT_EQ(pixCheckPicture(driver, huge.c_str()), PIX_NO_MEMORY);
  EXPECT_EQ(Match(huge.c_str(), "1", true), PIX_NO_MEMORY);
  std::string deep(3000, '[');
  // The brackets are never closed either, but the scratch area runs out before the end is reached,
  // so memory is reported and not syntax.
  EXPECT_EQ(pixCheckPicture(driver, deep.c_str()), PIX_NO_MEMORY);
  std::string digits(300, '5');
  // The picture itself sets no limit on digits; the refusal comes from the text's length. The next
  // case shows that 255 is still accepted and returned whole.
  EXPECT_EQ(Match("#*#", digits.c_str(), true), PIX_NO_FIT);
  std::string out;
  EXPECT_EQ(Match("#*#", std::string(255, '5').c_str(), true, &out), PIX_FITS);
  EXPECT_EQ(out.size(), 255u);
  // Literals filled in beyond the limit do not fit.
  EXPECT_EQ(Match("#*300x", "1", false), PIX_NO_FIT);
  // One digit and 200 filled-in letters make 201 characters, within the limit of 255; the 300 of
  // the case before would make 301.
  EXPECT_EQ(Match("#*200x", "1", false), PIX_FITS);  // literals after the text are filled in
}

TEST_F(Pix, NumberPicture) {
  // SetUp resets the separators but does not rebuild the pictures, so the test does that before it
  // relies on them.
  pixInit();
  struct Case {
    const char* text;
    int result;
  } standard[] = {{"1,234.50", PIX_FITS}, {"(1,234.50)", PIX_FITS}, {"-.5", PIX_FITS},  {"1234", PIX_FITS},
                  {"1.5E-3", PIX_FITS},   {"1,23", PIX_NO_FIT},     {"12x", PIX_NO_FIT}};
  // "1,23" is refused because a thousands separator must be followed by three digits.
  for (const Case& c : standard) EXPECT_EQ(Match(_numberpix, c.text, true), c.result) << c.text;
  EXPECT_EQ(Match(_intpix, "-12", true), PIX_FITS);
  EXPECT_EQ(Match(_unsignedpix, "-12", true), PIX_NO_FIT);
  EXPECT_EQ(Match(_dBaseIntPix, "12E+3", true), PIX_FITS);
  // The number after the letter runs from 1 to 255; 255, 256 and 0 test both ends of that range.
  EXPECT_EQ(Match(_arangepix, "A255", true), PIX_FITS);
  EXPECT_EQ(Match(_arangepix, "A256", true), PIX_NO_FIT);
  EXPECT_EQ(Match(_arangepix, "A0", true), PIX_NO_FIT);

  // A copy of the text is needed, since the global picture is rewritten below and has to be
  // compared with its earlier content.
  std::string standardPicture = _numberpix;
  vrplat::SetLocaleValue(LOCALE_SDECIMAL, ",");
  vrplat::SetLocaleValue(LOCALE_STHOUSAND, ".");
  // The separators have already changed here, yet a notice for another section must leave the
  // picture alone.
  pixMsg(nullptr, WM_WININICHANGE, 0, (LPARAM) "[other]");
  EXPECT_EQ(std::string(_numberpix), standardPicture);
  pixMsg(nullptr, WM_WININICHANGE, 0, (LPARAM) "[intl]");
  std::string changed = _numberpix;
  // The separators appear behind a ; because a bare comma would divide alternatives. The point now
  // groups the thousands and the comma starts the decimals.
  EXPECT_NE(changed.find("{{;.###*[;.###]},*#}[;,*#]"), std::string::npos) << changed;
  EXPECT_EQ(changed.find(";,###"), std::string::npos);
  EXPECT_EQ(Match(_numberpix, "1.234,5", true), PIX_FITS);
  EXPECT_EQ(Match(_numberpix, "1,234.5", true), PIX_NO_FIT);
  vrplat::ResetLocaleValues();
  // A notice that names no section also rebuilds the pictures, here back to the standard one.
  pixMsg(nullptr, WM_WININICHANGE, 0, 0);
  EXPECT_EQ(std::string(_numberpix), standardPicture);
}

}  // namespace pix_test
