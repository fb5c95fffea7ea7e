// The keyboard's type and layout: the host's keyboard is taken as an enhanced US keyboard.
#include "win32/keyboard.h"

#include <cstring>

WINBASEAPI int WINAPI GetKeyboardType(int which) {
  switch (which) {
    case 0: return 4;
    case 1: return 0;
    case 2: return 12;
    default: return 0;
  }
}

WINBASEAPI BOOL WINAPI GetKeyboardLayoutNameA(LPSTR name) {
  if (!name) return FALSE;
  std::memcpy(name, "00000409", KL_NAMELENGTH);
  return TRUE;
}
