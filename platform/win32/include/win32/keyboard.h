// The keyboard's type and layout as the system reports them.
#pragma once
#include "win32/types.h"

#define KL_NAMELENGTH 9

// Type 0: the keyboard type (4, the enhanced 101/102-key keyboard); 1: its subtype (0); 2: the
// number of function keys (12).
WINBASEAPI int WINAPI GetKeyboardType(int which);
// The active layout's name, eight hexadecimal digits ("00000409", US English).
WINBASEAPI BOOL WINAPI GetKeyboardLayoutNameA(LPSTR name);
