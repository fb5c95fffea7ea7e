// The desktop window's private messages: what documents, modules, bars and dialogs send the
// desktop (and it sends them) beyond the system's own. Every library names them from here; the
// desktop's name table (deskrun/data/messages.txt) gives each one's arguments and answer.
#pragma once

// Two names stand for 30064: the status text of the second bar and the tear-off menu's showing
// share the number, told apart by the window they are sent to.
#define WM_CUSTOMIZENOTIFY       21512
#define WM_DESKSETTINGCHANGE     27003
#define WM_STARTDESKTOP          30002
#define WM_DODEFAULT             30004
#define WM_SETSTATUS             30005
#define WM_LOADDATA              30006
#define WM_ITEMSEL               30007
#define WM_CHANGEMENU            30011
#define WM_DESKMENUCOMMAND       30012  // named WM_MENUCOMMAND in the name tables
#define WM_DROPOBJ               30014
#define WM_SAVESTATE             30015
#define WM_GETDESKINFO           30016
#define WM_GETDESKINFOLEN        30017
#define WM_SETDESKINFO           30018
#define WM_CREATEOBJ             30019
#define WM_SETTOOLBAR            30020
#define WM_TOOLBUTTON            30021
#define WM_HELPKEY               30022
#define WM_SETPROP               30023
#define WM_GETPROP               30024
#define WM_GETPROPLEN            30025
#define WM_ENUMPROJCAT           30026
#define WM_DOHELP                30027
#define WM_KEYDNEVENT            30028
#define WM_ADDPROJITEM           30029
#define WM_DELPROJITEM           30030
#define WM_ERRORREPORT           30031
#define WM_MENUEVENT             30032
#define WM_WANTMENUEVENT         30033
#define WM_FINDPROJITEM          30034
#define WM_RENPROJITEM           30035
#define WM_SETPROJVAL            30036
#define WM_GETPROJVAL            30037
#define WM_FOLDCONTROL           30038
#define WM_STATUSFORMAT          30039
#define WM_BUTTONHELP            30040
#define WM_ENUMPROJVAL           30041
#define WM_FINDPROJVAL           30042
#define WM_STATUSWARNING         30043
#define WM_CHILDNOTIFY           30044
#define WM_GETCHILDLIST          30045
#define WM_LOADPROTOOBJECT       30046
#define WM_SETWORKDIR            30047
#define WM_SETPRIVDIR            30048
#define WM_GETREALMENUID         30050
#define WM_GETFAKEMENUID         30051
#define WM_REFRESHDLG            30052
#define WM_SETREFRESH            30053
#define WM_WORKCHG               30054
#define WM_HELPCOMMAND           30055
#define WM_DOHELPEX              30056
#define WM_SAVENOW               30057
#define WM_INICHANGENOTIFY       30058
#define WM_CTL3DSUBCLASSDLG      30059
#define WM_CTL3DDLGFRAMEPAINT    30060
#define WM_CTL3DCTLCOLOREX       30061
#define WM_CTL3DCOLORCHANGE      30062
#define WM_PINCHANGED            30063
#define WM_SETSTATUS2            30064
#define WM_SHOWTEAROFF           30064
#define WM_PRIVCHG               30065
#define WM_ACCEPTTEAROFF         30066
#define WM_GETPROJVAL2           30067
#define WM_CLOSEALL              30068
#define WM_SHUTDOWN              30069
#define WM_DESTROYLATER          30070
#define WM_TOOLBARCONTEXT        30071
#define WM_DOCTABCHANGED         30072
#define WM_SETMDIACCEL           30073
#define WM_MENUEVENTEX           30074
#define WM_HELPMENUITEM          30075
#define WM_RESERVED1             30076
#define WM_RESERVED2             30077
#define WM_RESERVED3             30078
#define WM_REFRESHPROJECT        30079
#define WM_SETAPPMODE            30080
#define WM_DOCACTIVATE           30081
#define WM_UPDATEVOICE           30082
#define WM_UPDATEVOICE2          30083
#define WM_SCRIPTTOOLBAR         30084
#define WM_LAUNCHBROWSER         30085
#define WM_TASKHELPSELECT        30086
#define WM_IDENTIFY              30087
#define WM_GETMDICLIENT          30088
#define WM_SETAPPPOS             30090
#define WM_LOADADDINS            30091
#define WM_RUNEXPERT             30092
#define WM_GETDOCKMANAGER        30894
#define WM_RUNIDLE               30934
#define WM_RESERVED4             40500

// The items of WM_GETDESKINFO, WM_GETDESKINFOLEN and WM_SETDESKINFO (0 to DESKINFO_ITEMS - 1).
#define DESKINFO_MDICLIENT 1   // the MDI client's rectangle
#define DESKINFO_SESSION 2
#define DESKINFO_PRIVDIR 4     // the private directory, a text
#define DESKINFO_STARTUPDIR 5
#define DESKINFO_WORKDIR 6     // the working directory, a text
#define DESKINFO_DESIGN 8      // a LONG: 1 design allowed; another value (or none) the desktop only runs
#define DESKINFO_STATUSBAR 12  // the status bar's height; 0 when there is none
#define DESKINFO_ITEMS 13

// The desktop property of WM_SETPROP, WM_GETPROP and WM_GETPROPLEN: the working directory.
#define DESKPROP_WORKDIR 14

#ifdef __cplusplus
#include <cstdint>
// The record WM_MENUEVENTEX hands over: the sender allocates it with fastmalloc and the desktop
// frees it once it has read it.
struct DeskCommandTarget {
  std::int32_t value;  // the command's lParam
  void* window;        // the window the command concerns (an HWND), or null
};
#endif
