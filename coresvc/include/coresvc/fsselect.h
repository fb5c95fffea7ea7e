// File selection: the record a caller fills to ask the user for a file (the owner window,
// options, the kinds of file offered, the proposed and the chosen name) and the calls that
// show the dialogs.
// Not built: the dialogs themselves, which belong to the window and dialog services; until they
// are, nothing is chosen.
#pragma once
#include <windows.h>

#include "coresvc/appinfo.h"
#include "coresvc/coresvcapi.h"

#define FS_NAME_MAX 260

// Options of FScreateFSinfo.
#define FSO_LIST_DATABASES 0x0002  // list the databases of the desktop's default session
#define FSO_NO_ALIASES 0x0020      // do not append the session's aliases

struct FSINFO {
  HWND owner;
  APInfo* app;
  DWORD options;
  DWORD lead;       // set by the caller (1 in every call of the table links)
  DWORD kindCount;  // file-kind slots the caller fills, plus one zero slot
  DWORD* kinds;     // FILEOBJ kinds offered, zero-terminated
  LPSTR* aliases;   // the aliases offered (filled by the dialog)
  DWORD aliasCount;
  LPSTR title;                 // the dialog title, or null for the dialog's own
  char fileName[FS_NAME_MAX];  // the proposed name on entry, the chosen name on return
};

// A new record with n file-kind slots (all zero), or null when memory runs out.
SRVAPI FSINFO* FScreateFSinfo(HWND owner, DWORD options, DWORD n, DWORD extraAliases, DWORD extraItems);
// Nonzero when the user chose a file, whose full name then stands in fileName; 0 when
// cancelled.
// Not built: the dialog; it answers 0 (nothing chosen).
SRVAPI int FSfileSelect(HWND owner, FSINFO* record);
SRVAPI void FSdestroyFSinfo(FSINFO* record);

// For tests until the dialog exists: a seam that stands in for the user of FSfileSelect
// (null removes it).
typedef int (*FSselectSeam)(HWND owner, FSINFO* record);
SRVAPI void FSsetSelectSeam(FSselectSeam seam);
