// X key symbols to virtual keys and characters.
#include "x11keys.h"
#include <X11/keysym.h>
#include "win32/textconv.h"
#include "win32/user.h"

namespace vrx11 {
namespace {

struct KeyOf {
  unsigned long symbol;
  BYTE vk;
};

// Keys that are the same key whatever the modifiers.
constexpr KeyOf kKeys[] = {
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},
    {XK_Pause, VK_PAUSE},
    {XK_Caps_Lock, VK_CAPITAL},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_End, VK_END},
    {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_Print, VK_SNAPSHOT},
    {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},
    {XK_Super_L, VK_LWIN},
    {XK_Super_R, VK_RWIN},
    {XK_Menu, VK_APPS},
    {XK_Num_Lock, VK_NUMLOCK},
    {XK_Scroll_Lock, VK_SCROLL},
    {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},
    {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Divide, VK_DIVIDE},
    // The keypad without Num Lock.
    {XK_KP_Home, VK_HOME},
    {XK_KP_End, VK_END},
    {XK_KP_Prior, VK_PRIOR},
    {XK_KP_Next, VK_NEXT},
    {XK_KP_Left, VK_LEFT},
    {XK_KP_Up, VK_UP},
    {XK_KP_Right, VK_RIGHT},
    {XK_KP_Down, VK_DOWN},
    {XK_KP_Insert, VK_INSERT},
    {XK_KP_Delete, VK_DELETE},
    {XK_KP_Begin, VK_CLEAR},
    // Punctuation of the US layout, by either of its symbols.
    {XK_semicolon, VK_OEM_1},
    {XK_colon, VK_OEM_1},
    {XK_equal, VK_OEM_PLUS},
    {XK_plus, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},
    {XK_less, VK_OEM_COMMA},
    {XK_minus, VK_OEM_MINUS},
    {XK_underscore, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},
    {XK_greater, VK_OEM_PERIOD},
    {XK_slash, VK_OEM_2},
    {XK_question, VK_OEM_2},
    {XK_grave, VK_OEM_3},
    {XK_asciitilde, VK_OEM_3},
    {XK_bracketleft, VK_OEM_4},
    {XK_braceleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},
    {XK_bar, VK_OEM_5},
    {XK_bracketright, VK_OEM_6},
    {XK_braceright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},
    {XK_quotedbl, VK_OEM_7},
};

UINT Lookup(unsigned long symbol) {
  if (symbol >= XK_a && symbol <= XK_z) return static_cast<UINT>('A' + (symbol - XK_a));
  if (symbol >= XK_A && symbol <= XK_Z) return static_cast<UINT>('A' + (symbol - XK_A));
  if (symbol >= XK_0 && symbol <= XK_9) return static_cast<UINT>('0' + (symbol - XK_0));
  if (symbol >= XK_F1 && symbol <= XK_F24) return static_cast<UINT>(VK_F1 + (symbol - XK_F1));
  if (symbol >= XK_KP_0 && symbol <= XK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + (symbol - XK_KP_0));
  if (symbol == XK_KP_Decimal) return VK_DECIMAL;
  for (const KeyOf& key : kKeys) {
    if (key.symbol == symbol) return key.vk;
  }
  return 0;
}

bool IsKeypadDigit(unsigned long symbol) { return (symbol >= XK_KP_0 && symbol <= XK_KP_9) || symbol == XK_KP_Decimal; }

}  // namespace

UINT VirtualKeyOf(unsigned long plain, unsigned long shifted, bool numLock) {
  if (numLock && IsKeypadDigit(shifted)) return Lookup(shifted);
  if (UINT vk = Lookup(plain)) return vk;
  // Keys whose first symbol is unknown but whose shifted one is a US key.
  return Lookup(shifted);
}

bool NamesCharacter(unsigned long symbol) {
  // Latin-1, the older sets of other scripts (Latin 2 to 4, Kana, Arabic, Cyrillic, Greek,
  // technical, Hebrew, Thai, Korean, currency), and the symbols that name a Unicode character.
  return (symbol >= 0x20 && symbol <= 0x7E) || (symbol >= 0xA0 && symbol <= 0xFF) ||
         (symbol >= 0x1A1 && symbol <= 0x20AC) || (symbol >= 0x1000100 && symbol <= 0x110FFFF);
}

int AnsiCharOf(unsigned long symbol) {
  char16_t unicode = 0;
  if ((symbol >= 0x20 && symbol <= 0x7E) || (symbol >= 0xA0 && symbol <= 0xFF)) {
    unicode = static_cast<char16_t>(symbol);  // Latin-1 symbols are their characters
  } else if (symbol >= 0x1000100 && symbol <= 0x100FFFF) {
    unicode = static_cast<char16_t>(symbol - 0x1000000);  // symbols that name a Unicode character
  } else if (symbol == XK_EuroSign) {
    unicode = 0x20AC;
  } else {
    return -1;
  }
  return vrplat::UnicodeToAnsiChar(unicode);
}

}  // namespace vrx11
