// The shell's file-drop lists: the CF_HDROP block that a drag or the clipboard carries, and
// the reading of its names.
#pragma once
#include "win32/types.h"

VR_DECLARE_HANDLE(HDROP);

typedef struct {
  DWORD pFiles;  // offset of the name list from the start of the block
  POINT pt;
  BOOL fNC;
  BOOL fWide;
} DROPFILES;

// With index 0xFFFFFFFF the number of names; else the length of name `index` (without its
// zero), copied into the buffer when one is given (at most size - 1 characters).
WINBASEAPI UINT WINAPI DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size);
WINBASEAPI BOOL WINAPI DragQueryPoint(HDROP drop, POINT* point);
WINBASEAPI void WINAPI DragFinish(HDROP drop);
