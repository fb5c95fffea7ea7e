// X key symbols to the keys and characters of the US layout that our input path knows.
#pragma once
#include "win32/types.h"

namespace vrx11 {

// The virtual key of an X key: `plain` and `shifted` are its symbols without and with
// Shift; keypad keys give digits when Num Lock is on. 0 for keys without one.
VRPLATAPI UINT VirtualKeyOf(unsigned long plain, unsigned long shifted, bool numLock);

// The Windows-1252 character of an X key symbol, or -1 when the code page has none.
VRPLATAPI int AnsiCharOf(unsigned long symbol);

// Whether an X key symbol names a character (of any script), as against a function, modifier
// or dead key: a typed character that AnsiCharOf has no byte for is refused, not dropped.
VRPLATAPI bool NamesCharacter(unsigned long symbol);

}  // namespace vrx11
