// X key symbols to the virtual keys and characters of the US layout.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <windows.h>
#include "x11keys.h"

namespace x11keys_test {

TEST(X11Keys, SymbolsMapToVirtualKeys) {
  const struct {
    unsigned long plain, shifted;
    bool numLock;
    UINT vk;
  } cases[] = {
      {XK_a, XK_A, false, 'A'},
      {XK_z, XK_Z, false, 'Z'},
      {XK_0, XK_parenright, false, '0'},
      {XK_9, XK_parenleft, false, '9'},
      {XK_F1, XK_F1, false, VK_F1},
      {XK_F12, XK_F12, false, VK_F1 + 11},
      {XK_semicolon, XK_colon, false, VK_OEM_1},
      {XK_apostrophe, XK_quotedbl, false, VK_OEM_7},
      {XK_bracketleft, XK_braceleft, false, VK_OEM_4},
      {XK_grave, XK_asciitilde, false, VK_OEM_3},
      {XK_Left, XK_Left, false, VK_LEFT},
      {XK_Next, XK_Next, false, VK_NEXT},
      {XK_Home, XK_Home, false, VK_HOME},
      {XK_End, XK_End, false, VK_END},
      {XK_Insert, XK_Insert, false, VK_INSERT},
      {XK_Delete, XK_Delete, false, VK_DELETE},
      {XK_Tab, XK_ISO_Left_Tab, false, VK_TAB},
      {XK_Return, XK_Return, false, VK_RETURN},
      {XK_Escape, XK_Escape, false, VK_ESCAPE},
      {XK_BackSpace, XK_BackSpace, false, VK_BACK},
      {XK_Shift_R, XK_Shift_R, false, VK_SHIFT},
      {XK_Control_L, XK_Control_L, false, VK_CONTROL},
      {XK_Alt_L, XK_Meta_L, false, VK_MENU},
      // The keypad: navigation without Num Lock, digits with it.
      {XK_KP_Home, XK_KP_7, false, VK_HOME},
      {XK_KP_Home, XK_KP_7, true, VK_NUMPAD0 + 7},
      {XK_KP_Delete, XK_KP_Decimal, true, VK_DECIMAL},
      {XK_KP_Add, XK_KP_Add, true, VK_ADD},
      // No key of the US layout.
      {XK_eacute, XK_Eacute, false, 0},
      {XK_ISO_Level3_Shift, XK_ISO_Level3_Shift, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vrx11::VirtualKeyOf(c.plain, c.shifted, c.numLock), c.vk) << std::hex << c.plain << " " << c.shifted;
  }
}

TEST(X11Keys, SymbolsMapToAnsiCharacters) {
  const struct {
    unsigned long symbol;
    int ansi;
  } cases[] = {
      {XK_eacute, 0xE9},   {XK_ssharp, 0xDF}, {XK_EuroSign, 0x80},
      {XK_exclam, '!'},    {0x1000153, 0x9C},  // U+0153 (oe) is in the code page above 0x80
      {XK_Cyrillic_a, -1}, {0x1000416, -1},   {XK_F1, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(vrx11::AnsiCharOf(c.symbol), c.ansi) << std::hex << c.symbol;
}

// Characters of every script are characters, whether the code page has them or not; function,
// modifier and dead keys are not.
TEST(X11Keys, SymbolsThatNameCharacters) {
  const struct {
    unsigned long symbol;
    bool character;
  } cases[] = {
      {XK_a, true},         {XK_eacute, true},   {XK_Cyrillic_a, true},      {XK_Greek_alpha, true},
      {XK_EuroSign, true},  {0x1000416, true},   {XK_F1, false},             {XK_Shift_L, false},
      {XK_dead_acute, false}, {XK_Return, false}, {XK_ISO_Level3_Shift, false}, {XK_BackSpace, false},
  };
  for (const auto& c : cases) EXPECT_EQ(vrx11::NamesCharacter(c.symbol), c.character) << std::hex << c.symbol;
}

}  // namespace x11keys_test
