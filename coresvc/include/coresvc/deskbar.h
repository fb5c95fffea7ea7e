// The desk bar: the toolbar manager of one frame window, with its toolbars, their items and
// button states, the toolbar definitions of the resource library, the bar states in the
// registry, the button image table, and the two toolbars of the script tracer that get windows
// of their own.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"
#include "coresvc/strutil.h"
#include "deskproto/messages.h"

struct DeskBar;  // opaque to callers

// One toolbar item's definition (a record of a definition list).
struct ToolbarItemDef {
  LONG page;
  LONG width;
  BYTE group;
  BYTE index;
  DWORD commandId;
  DWORD style;
  DWORD state;
  DWORD windowStyle;
  ULONG_PTR image;
  ULONG_PTR tooltipText;
  ULONG_PTR statusText;
  HWND target;
  HINSTANCE module;
  WORD reserved;
};

// What EnumToolbars hands its callback for each toolbar.
struct ToolbarInfo {
  HWND window;
  char name[260];
  DWORD id;
  DWORD position;
  DWORD flags;
};

typedef LRESULT(CALLBACK* ToolbarCallback)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL(CALLBACK* ToolbarEnumProc)(ToolbarInfo* info, LPARAM user);
typedef void(CALLBACK* ToolbarLoadProc)(void* app, DWORD definitionId);

// Toolbar flags.
#define TBF_HIDDEN 0x1
#define TBF_FLOATING 0x2
#define TBF_CAPTURE 0x4
#define TBF_DISABLED 0x8
#define TBF_MAINBAR 0x10
#define TBF_TABGROUP 0x20
#define TBF_NOSTATUS 0x40
#define TBF_IGNORESTATE 0x80
#define TBF_HORZONLY 0x100

// Private messages of the desk bar.

SRVAPI DeskBar* CreateDeskBar(HWND owner, HWND commandWindow, HWND client, DWORD flags);
SRVAPI void DestroyDeskBar(DeskBar* bar);
// The desk bar whose owner the window is, or null (libraries that put toolbars on the desktop's
// bar find it through the desktop window).
SRVAPI DeskBar* DeskBarOfWindow(HWND owner);
SRVAPI DeskBar* SBcreateOLEdeskBar(HWND owner, HWND commandWindow, HWND client);
SRVAPI BOOL RegisterDeskBar(HINSTANCE module);
SRVAPI BOOL AddToolbar(DeskBar* bar, LONG id, LPCSTR name, DWORD flags, LONG parentId, ToolbarCallback callback);
SRVAPI BOOL RemoveToolbar(DeskBar* bar, LONG id);
SRVAPI void EnumToolbars(DeskBar* bar, ToolbarEnumProc callback, LPARAM user);
SRVAPI HWND GetToolbarHwnd(DeskBar* bar, LONG id);
SRVAPI BOOL GetToolbarId(DeskBar* bar, LPCSTR name, LONG* id);
SRVAPI BOOL GetToolbarSelected(DeskBar* bar, LPCSTR name, LONG* id);
SRVAPI void EnableToolbar(DeskBar* bar, BOOL enable);
SRVAPI void ShowToolbar(DeskBar* bar, BOOL show);
SRVAPI LONG SizeToolbar(DeskBar* bar, const RECT* frame);
SRVAPI BOOL GetDeskBarSpace(DeskBar* bar, RECT* space);
// Gives the edge dock areas the part of the command window's client area they line (client
// coordinates: what the frame's own bars leave) and places them there: the top and bottom docks
// across it, the left and right docks between them. Null gives them the whole client area back.
SRVAPI void SetDeskBarArea(DeskBar* bar, const RECT* area);
SRVAPI BOOL GetOcxButtonImage(DeskBar* bar, DWORD key, HIMAGELIST* list, int* index, HWND* window);
SRVAPI BOOL AddButtonImageInList(DeskBar* bar, HBITMAP bitmap, DWORD key);
SRVAPI LONG RemoveToolBarButtonDlg(DeskBar* bar);
SRVAPI void DeskBarInitMenu(DeskBar* bar, HMENU menu);

// Definitions.
SRVAPI int LoadToolBar(HINSTANCE module, DWORD definitionId, HWND target, ToolbarItemDef*** list);
SRVAPI ToolbarItemDef** GetToolbarDefinition(DeskBar* bar, DWORD definitionId, ToolbarLoadProc callback);
SRVAPI BOOL SetToolbarDefinition(DeskBar* bar, DWORD definitionId, ToolbarItemDef** list);
SRVAPI BOOL FreeToolbarDefinition(ToolbarItemDef** list);
SRVAPI BOOL AddToolbarControlInList(DeskBar* bar, DWORD definitionId, const ToolbarItemDef* record);

// Commands and button states.
SRVAPI LRESULT SetToolbarMsg(DeskBar* bar, LONG id, UINT operation, LPARAM message, LPARAM extra);
SRVAPI BOOL CallToolBarCmd(DeskBar* bar, LONG id, DWORD commandId);
SRVAPI LRESULT CallToolBarCmdEx(DeskBar* bar, LONG id, DWORD commandId, DWORD tooltip, DWORD status);
SRVAPI ToolbarItemDef* VdlGetButtonInfo(DeskBar* bar, LONG id, DWORD commandId, ToolbarItemDef** out);
SRVAPI void VdlGetButtonInfoEx(DeskBar* bar, LONG id, DWORD commandId, DWORD tooltip, DWORD status,
                               ToolbarItemDef** out);
SRVAPI void* SetComboState(DeskBar* bar, DWORD state);
SRVAPI HWND GetToolBarComboHwnd(DeskBar* bar, LONG id, DWORD commandId);
SRVAPI HWND SBgetButtonCoords(DeskBar* bar, DWORD commandId, RECT* rect);
// Fills toolbar id from the cached definition (the target window put into its records): 1 when
// the toolbar was filled and has its window. 0 when there is no such toolbar, when there is no
// definition (the toolbar is emptied), and when the toolbar keeps the items but could get no
// window to lay them out in. With drop the cached definition is freed and the answer is 0.
SRVAPI BOOL SetToolbarWithId(DeskBar* bar, LONG id, DWORD definitionId, ToolbarLoadProc callback, HWND target,
                             BOOL drop);
SRVAPI BOOL AddToolbarControl(DeskBar* bar, LONG id, const ToolbarItemDef* record);
SRVAPI LONG RemoveToolbarControl(DeskBar* bar, LONG id, const ToolbarItemDef* record, DWORD mode);
SRVAPI DWORD QueryToolBarButtonFlag(DWORD commandId);
SRVAPI void StoreToolBarButtonFlag(DWORD commandId, DWORD flags);

// Bar state.
SRVAPI BOOL ReadBarState(LONG id, LONG* position, DWORD* flags, POINT* point);
SRVAPI BOOL saveBarProperty(LONG id, LONG position, DWORD flags, POINT point);
SRVAPI void GetToolBarPropPage(DeskBar* bar, PROPSHEETPAGEA* page);
SRVAPI LRESULT IsAppBarVisible(void);
SRVAPI BOOL IsToolBar(HWND window);
