// Texts of document characters in ANSI.
#include "maker/wtxt11.h"

#include "maker/sklk110.h"

WTXT11API int WINAPI W6wzToaz(const WORD* wz, LPSTR az, int size) {
  int n = 0;
  for (const WORD* c = wz; c && *c; ++c, ++n) {
    BYTE b = TpiGetAnsi(*c);
    // A full buffer stops the writing but not the count, and its last byte stays free for the
    // terminator.
    if (az && n + 1 < size) az[n] = b ? char(b) : '?';
  }
  if (az && size > 0) az[n < size ? n : size - 1] = 0;
  return n;
}
