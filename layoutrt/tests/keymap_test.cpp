// Keys of a running form: the general and document key tables with the choice of column, keys
// without a row, and the hot key of a label text.
#include <gtest/gtest.h>

#include "layoutrt/runmode.h"

namespace keymap_test {
constexpr std::uint32_t kShift = 0x4, kCtrl = 0x8, kAlt = 0x20;

TEST(KeyMapping, TheColumnFollowsTheModifiers) {
  struct Case {
    int key, character;
    std::uint32_t modifiers;
    std::uint16_t action;
  } cases[] = {
      {VK_TAB, 9, 0, 2816},                  // FieldForward
      {VK_TAB, 9, kShift, 2817},             // FieldBackward
      {VK_TAB, 9, kShift | kAlt, 2817},      // Alt is ignored with Shift
      {VK_TAB, 9, kCtrl, 2818},              // FieldGroupForward
      {VK_TAB, 9, kShift | kCtrl | kAlt, 2819},
      {VK_F12, 0, 0, 3072},                  // DataNextRecord
      {VK_F12, 0, kShift, 3100},             // DataFastForward
      {VK_F8, 0, 0, kKeyNoAction},           // F8 alone does nothing
      {VK_F8, 0, kAlt, kKeyCharacter},       // with Alt it is a character key
      {VK_HOME, 0, kCtrl | kAlt, 3105},      // DataBeginFirstField
      {VK_LEFT, 0, kAlt, 2825},              // FieldLeft
      {'L', 'l', kShift | kCtrl, 3081},      // DataUnlockRecord
      {'L', 'l', 0, kKeyCharacter},
      {VK_UP, 0, kCtrl, 3076},               // DataBegin
      {'Q', 'q', 0, kKeyCharacter},          // no row: a character from 32 on
      {'Q', 17, 0, kKeyNoAction},            // a control character without Alt: nothing
      {'Q', 17, kAlt, kKeyCharacter},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.action, KELmapKeyToAction(c.key, c.character, c.modifiers)) << c.key << " " << c.modifiers;
}

TEST(KeyMapping, TheDocumentTableScrollsInMemoView) {
  EXPECT_EQ(2066, KELmapDocKeyToAction(VK_UP, 0, kCtrl));  // MoveScrollUp, not DataBegin
  EXPECT_EQ(2576, KELmapDocKeyToAction(VK_INSERT, 0, 0));  // EditReplace
  EXPECT_EQ(kKeyNoAction, KELmapDocKeyToAction(VK_F12, 0, 0));
  EXPECT_EQ(kKeyNoAction, KELmapDocKeyToAction(VK_TAB, 9, kAlt));
}

TEST(HotKeys, TheLastSingleAmpersandWins) {
  struct Case {
    const char* text;
    int key;
  } cases[] = {{"&&Save", 0}, {"&Name", 'N'}, {"&First and &Second", 'S'}, {"a&&b&c", 'c'},
               {"Tom & Jerry", 0}, {"", 0},   {"end&", 0},                  {"&7 days", '7'}};
  for (const Case& c : cases) EXPECT_EQ(c.key, FDMhotKeyOfText(c.text)) << c.text;
}

}  // namespace keymap_test
