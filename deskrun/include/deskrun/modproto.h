// The protocol between the desktop and its modules: one entry routine, DriftalEntry, that the
// desktop calls with a code (deskproto/modules.h) and two arguments, and the records they pass.
#pragma once
#include "deskproto/modules.h"
#include "win32/types.h"

typedef LRESULT (*DriftalEntryProc)(HWND desktop, UINT code, WPARAM wParam, LPARAM lParam);

// What a module hands over for code 4, wParam 1.
struct ModuleIconRecord {
  HICON icon;
  const char* name;  // the first three characters count; null: skipped
};

#pragma pack(push, 1)
// The record of code 14: 1, then the kind's short name.
struct NewDocumentRequest {
  WORD one;
  const char* kind;
};
#pragma pack(pop)
