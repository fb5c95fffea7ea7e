// The menu flag words of mfcsvc, the maker's framework service library: one word per command
// id that windows share (a script's menu sets them, the desktop's menu refresh reads them).
// Apart from the library's other header, so that users of the flags alone (the interpreter)
// do not see the application framework.
#pragma once
#include "win32/types.h"

#ifndef MFCSVCAPI
// What the library exports; everything else in it is its own.
#define MFCSVCAPI __attribute__((visibility("default")))
#endif

// Flag bits (also those of the text-format toolbar's button words).
#define MFLAG_DISABLED 0x00000002
#define MFLAG_GRAYED 0x00000003
#define MFLAG_CHECKED 0x00000008
#define MFLAG_GROUPCHECKED 0x00010000

// One word per command id; a word never written reads 0.
MFCSVCAPI void SetMenuFlag(UINT commandId, DWORD flags);
MFCSVCAPI void SetMenuFlagList(const UINT* commandIds, const DWORD* flags, int count);
MFCSVCAPI DWORD GetMenuFlag(UINT commandId);
MFCSVCAPI void CleanupMenuFlags();
