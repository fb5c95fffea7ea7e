// Locating in the grid: the incremental pattern of the lookup list and the "not found" text.
#include "tgfixture.h"
#include "tgsearch.h"

namespace search_test {

using namespace tablegrid;

TEST(LocatePattern, TypedCharactersAreAnchoredAndEscapedAndBackspaceTakesPairs) {
  struct Step {
    char typed;  // 0: Backspace
    const char* pattern;
  } steps[] = {
      {'a', "^a"}, {'.', "^a\\."}, {'b', "^a\\.b"}, {0, "^a\\."}, {0, "^a"}, {'*', "^a\\*"},
      {0, "^a"},   {0, ""},        {0, ""},       {'^', "^\\^"},  {0, ""},
  };
  std::string pattern;
  for (const Step& s : steps) {
    if (s.typed)
      EXPECT_TRUE(PatternAppend(pattern, s.typed));
    else
      PatternBackspace(pattern);
    EXPECT_EQ(s.pattern, pattern) << (s.typed ? s.typed : '<');
  }
  // The pattern stays under 256 bytes.
  pattern = "^" + std::string(254, 'x');
  EXPECT_FALSE(PatternAppend(pattern, 'y'));
  EXPECT_EQ(255u, pattern.size());
}

TEST_F(ViewTest, TheLookupListLocatesAsTheUserTypes) {
  Create("LIST.DB", 5);
  TVWindow* v = Open("LIST.DB", TV_STYLE_LOOKUP);
  SetFocus(v->window);
  vrplat::uidriver::TypeText("a.b");
  EXPECT_STREQ("^a\\.b", v->locatePattern);
  EXPECT_EQ(nullptr, v->child);  // typing in the list opens no editor
  vrplat::uidriver::PressKey(VK_BACK);
  EXPECT_STREQ("^a\\.", v->locatePattern);
  vrplat::uidriver::PressKey(VK_BACK);
  vrplat::uidriver::PressKey(VK_BACK);
  EXPECT_STREQ("", v->locatePattern);
  EXPECT_EQ(1, CurrentId(v));
}

TEST_F(ViewTest, ANotFoundTextStaysInTheRecordPane) {
  Create("FIND.DB", 2);
  HWND frame = desk->addChild("table");
  desk->setActiveChild(frame);
  TVWindow* v = BindChild(frame, "FIND.DB");
  desk->take(WM_SETSTATUS);
  ShowNotFound(v, "Zed");
  auto shown = desk->take(WM_SETSTATUS);
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ("\"Zed\" was not found.", shown[0].text);
  // The record status does not overwrite the pinned text.
  ShowRecordStatus(v);
  for (const auto& m : desk->take(WM_SETSTATUS)) EXPECT_NE(WPARAM(1), m.wParam) << m.text;
}

}  // namespace search_test
