// The prompts of the database services: the user information of a server alias, the
// passwords of protected tables, the table-in-use message, and the window that owns
// every such dialog.
#pragma once
#include <windows.h>

#include <string>

#include "coresvc/coresvcapi.h"
#include "coresvc/dbsvc.h"
#include "zqe/zqe.h"

struct VNMSession;
struct VNMAlias;

// Dialog templates and their controls.
#define IDD_VNM_DBINFO 24600
#define IDC_VNM_ALIAS 2001
#define IDC_VNM_ROWLABEL 2002  // + row 0 to 3
#define IDC_VNM_PASSLABEL 2011
#define IDC_VNM_ROWEDIT 2012  // + row 0 to 3
#define IDC_VNM_PASSEDIT 2021
#define IDD_VNM_PASSWORDS 24620
#define IDC_VNM_PWEDIT 2151
#define IDC_VNM_PWADD 2152
#define IDC_VNM_PWREMOVE 2153
#define IDC_VNM_PWREMOVEALL 2154
#define IDC_VNM_PWLABEL 2155
#define IDC_VNM_HELP 9

// The alias manager.
#define IDD_VNM_ALIASMANAGER 24610
#define IDC_VNM_AMPUBLIC 2022
#define IDC_VNM_AMSHOWPUBLIC 2023
#define IDC_VNM_AMSHOWPROJECT 2024
#define IDC_VNM_AMSHOWALL 2025
#define IDC_VNM_AMBROWSE 2027
#define IDC_VNM_AMALIAS 2101
#define IDC_VNM_AMDRIVER 2102
#define IDC_VNM_AMROWLABEL 2103  // + row 0 to 8
#define IDC_VNM_AMROWEDIT 2112   // + row 0 to 8
#define IDC_VNM_AMCONNECT 2130
#define IDC_VNM_AMDISCONNECT 2131
#define IDC_VNM_AMNEW 2132
#define IDC_VNM_AMREMOVE 2133
#define IDC_VNM_AMSAVEAS 2134
#define IDC_VNM_AMGROUP 2135
#define IDC_VNM_AMSTATUS 2140
#define IDC_VNM_AMPASSLABEL 2141
#define IDC_VNM_AMPASSEDIT 2142

// The database property pages and the menus of the network and engine commands.
#define IDD_VNM_ENGINEPAGE 25200
#define IDD_VNM_DATABASEPAGE 25201
#define IDC_VNM_PPPRIVDIR 51
#define IDC_VNM_PPBROWSE 52
#define IDC_VNM_PPUSERNAME 202
#define IDC_VNM_PPDRIVERS 203
#define IDC_VNM_PPUSERS 204
#define IDC_VNM_PPNETDIR 210
#define IDC_VNM_PPSYSLD 211
#define IDC_VNM_PPNATIVELD 212
#define IDC_VNM_PPDBASELD 213
#define IDC_VNM_PPMINBUF 214
#define IDC_VNM_PPMAXBUF 215
#define IDC_VNM_PPSHARE 216
#define IDM_VNM_NETMENU 24100
#define IDM_VNM_INFOMENU 24200

SRVAPI LONG VNMaskUser(VNMSession* session, LPCSTR alias, LONG* count, ZqeFieldDesc** descs, BYTE** values,
                       LPSTR password);
SRVAPI LONG VNMaskPassword(VNMSession* session, LPCSTR table);
SRVAPI HWND VNMgetFocusWindow(HWND window);

namespace coresvc::db {

// True when the user gave a password for the table (added to the session).
bool AskTablePassword(VNMSession* session, LPCSTR table);
// True when the user confirmed the alias's user information; the password given, if any,
// is stored in the record for the open that asked.
bool AskUser(VNMSession* session, VNMAlias* alias);
// Checks a text as a private directory: 0 unusable, 1 usable as it is, 2 usable after being
// rewritten into the text.
SRVTESTAPI int CheckPrivateDirectory(VNMSession* session, std::string& text);

}  // namespace coresvc::db
