// Fixed facts the resource compiler knows: named constants (window, dialog and control
// styles, virtual keys, languages, menu and version flags), the control statements of
// dialogs, and the Windows-1252 code page.
#pragma once
#include <cstdint>
#include <string_view>

namespace vrrc {

// The value of a built-in constant (WS_CHILD, VK_F1, LANG_ENGLISH ...); false when the
// name is not one.
bool LookupConstant(std::string_view name, uint32_t& value);

// How the arguments of a dialog control statement are laid out.
enum class ControlForm {
  Text,     // TYPE text, id, x, y, cx, cy [, style [, exstyle [, helpid]]]
  NoText,   // TYPE id, x, y, cx, cy [, style [, exstyle [, helpid]]]
  Icon,     // ICON text, id, x, y [, cx, cy [, style [, exstyle [, helpid]]]]
  Control,  // CONTROL text, id, class, style, x, y, cx, cy [, exstyle [, helpid]]
};

struct ControlKind {
  const char* keyword;
  uint16_t classAtom;  // 0x0080..0x0085, or 0 when the statement names its class
  uint32_t style;      // default style, without WS_CHILD | WS_VISIBLE
  ControlForm form;
};

// WS_CHILD | WS_VISIBLE: added to the style of every dialog control.
uint32_t ControlBaseStyle();

// The control statement of a keyword (LTEXT, EDITTEXT, CONTROL ...), or null.
const ControlKind* LookupControl(std::string_view keyword);

// The flag of a MENUITEM or POPUP option of a MENU (CHECKED, GRAYED ...), or false.
bool LookupMenuOption(std::string_view name, uint16_t& flag);
// The flag of an ACCELERATORS option (VIRTKEY, ASCII, NOINVERT, SHIFT, CONTROL, ALT);
// ASCII has flag 0.
bool LookupAcceleratorOption(std::string_view name, uint16_t& flag);
// Load and memory options of 16-bit resources (PRELOAD, DISCARDABLE ...): accepted and
// ignored.
bool IsMemoryOption(std::string_view name);

// The atom of a standard window class name ("Button", "edit" ...), or 0.
uint16_t StandardClassAtom(std::string_view name);

// Unicode of a Windows-1252 byte (bytes the code page leaves undefined map to the C1
// control of the same value, as the system's conversion does).
char16_t Cp1252ToUnicode(uint8_t byte);
// True when a code point has a Windows-1252 byte; that byte is stored in *byte.
bool UnicodeToCp1252(uint32_t codePoint, uint8_t* byte);

}  // namespace vrrc
