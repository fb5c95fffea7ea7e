// The codes of a module's entry routine (DriftalEntry): the desktop calls it with one of these
// and two arguments; the modules (the forms runtime, the transfer library, the program's own
// modules) answer them. The records they hand over are in deskrun/modproto.h.
#pragma once

#define DRIFTAL_ENTRY_NAME "DriftalEntry"

#define DRIFTAL_START 0
#define DRIFTAL_OBJECT_MENU 1
#define DRIFTAL_RUN_COMMAND 2
#define DRIFTAL_STOP 3
#define DRIFTAL_ICONS 4
#define DRIFTAL_NEW_MENU 6
#define DRIFTAL_CLAIMS_KIND_TOO 7  // answered as DRIFTAL_CLAIMS_KIND; the desktop does not send it
#define DRIFTAL_MEMORY 8           // a memory report; the desktop does not send it
#define DRIFTAL_OPEN_MENU 9        // with wParam 1 and a kind's short name: create a document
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

// The answer to DRIFTAL_START that proves a module is the desktop's own (also the answer of
// document windows to WM_ACCEPTTEAROFF).
#define DRIFTAL_HANDSHAKE 0x4D4F4455L
