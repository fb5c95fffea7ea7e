// The prompts of the database services: the user information of a server alias, the
// passwords of protected tables, the table-in-use message, and the window that owns
// every such dialog.
#pragma once
#include <windows.h>

#include "coresvc/coresvcapi.h"
#include "zqe/zqe.h"

struct VNMSession;
struct VNMAlias;

// Dialog templates and their controls.
#define IDD_VNM_DBINFO 24600
#define IDC_VNM_ALIAS 2001
#define IDC_VNM_ROWLABEL 2002    // + row 0 to 3
#define IDC_VNM_PASSLABEL 2011
#define IDC_VNM_ROWEDIT 2012     // + row 0 to 3
#define IDC_VNM_PASSEDIT 2021
#define IDD_VNM_PASSWORDS 24620
#define IDC_VNM_PWEDIT 2151
#define IDC_VNM_PWADD 2152
#define IDC_VNM_PWREMOVE 2153
#define IDC_VNM_PWREMOVEALL 2154
#define IDC_VNM_PWLABEL 2155
#define IDC_VNM_HELP 9

// The transfer request of a table utility: its first member names the table, its third
// the operation (0 restructure, 1 empty, 2 rename, 3 sort, 4 query, 5 save).
struct VNMTransRequest {
  LPCSTR table;
  LONG reserved;
  LONG operation;
};

SRVAPI WORD VNMlogTransError(HWND window, const VNMTransRequest* request, HWND user);
SRVAPI LONG VNMaskUser(VNMSession* session, LPCSTR alias, LONG* count, ZqeFieldDesc** descs, BYTE** values,
                       LPSTR password);
SRVAPI LONG VNMaskPassword(VNMSession* session, LPCSTR table);
SRVAPI WORD VNMaddPassword(VNMSession* session, LPCSTR text);
SRVAPI WORD VNMdropPassword(VNMSession* session, LPCSTR text);
SRVAPI WORD VNMdropAllPasswords(VNMSession* session);
SRVAPI HWND VNMgetFocusWindow(HWND window);

namespace coresvc::db {

// True when the user gave a password for the table (added to the session).
bool AskTablePassword(VNMSession* session, LPCSTR table);
// True when the user confirmed the alias's user information; the password given, if any,
// is stored in the record for the open that asked.
bool AskUser(VNMSession* session, VNMAlias* alias);

}  // namespace coresvc::db
