// The protocol between the desktop and its modules: one entry routine, DriftalEntry, that the
// desktop calls with a code and two arguments. Modules include this header.
#pragma once
#include "win32/types.h"

typedef LRESULT (*DriftalEntryProc)(HWND desktop, UINT code, WPARAM wParam, LPARAM lParam);

#define DRIFTAL_ENTRY_NAME "DriftalEntry"

// Codes of the entry routine.
#define DRIFTAL_START 0
#define DRIFTAL_OBJECT_MENU 1
#define DRIFTAL_RUN_COMMAND 2
#define DRIFTAL_STOP 3
#define DRIFTAL_ICONS 4
#define DRIFTAL_NEW_MENU 6
#define DRIFTAL_OPEN_MENU 9  // with wParam 1 and a kind's short name: create a document
#define DRIFTAL_RESTORE_WINDOW 10
#define DRIFTAL_UTILITIES_MENU 11
#define DRIFTAL_NETWORK_MENU 12
#define DRIFTAL_SETTINGS_MENU 13
#define DRIFTAL_CLAIMS_KIND 14
#define DRIFTAL_FILE_MENU 15
#define DRIFTAL_PROPERTIES_MENU 16
#define DRIFTAL_TOOLS_MENU 17
#define DRIFTAL_HELP_MENU 18
#define DRIFTAL_STARTED 20

// The answer to code 0 that proves a module is the desktop's own (also the answer of document
// windows to WM_ACCEPTTEAROFF).
#define DRIFTAL_HANDSHAKE 0x4D4F4455L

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
