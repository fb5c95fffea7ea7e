// Menus, accelerator tables and the multiple-document interface of the window manager.
#pragma once
#include "win32/types.h"
#include "win32/user.h"

// ---------------------------------------------------------------------------------------
// Menu items: flags of AppendMenuA and its family, and of GetMenuState.

#define MF_INSERT 0x00000000
#define MF_CHANGE 0x00000080
#define MF_APPEND 0x00000100
#define MF_DELETE 0x00000200
#define MF_REMOVE 0x00001000
#define MF_BYCOMMAND 0x00000000
#define MF_BYPOSITION 0x00000400
#define MF_SEPARATOR 0x00000800
#define MF_ENABLED 0x00000000
#define MF_GRAYED 0x00000001
#define MF_DISABLED 0x00000002
#define MF_UNCHECKED 0x00000000
#define MF_CHECKED 0x00000008
#define MF_USECHECKBITMAPS 0x00000200
#define MF_STRING 0x00000000
#define MF_BITMAP 0x00000004
#define MF_OWNERDRAW 0x00000100
#define MF_POPUP 0x00000010
#define MF_MENUBARBREAK 0x00000020
#define MF_MENUBREAK 0x00000040
#define MF_UNHILITE 0x00000000
#define MF_HILITE 0x00000080
#define MF_DEFAULT 0x00001000
#define MF_SYSMENU 0x00002000
#define MF_HELP 0x00004000
#define MF_RIGHTJUSTIFY 0x00004000
#define MF_MOUSESELECT 0x00008000
#define MF_END 0x00000080  // last item of a level in a menu template

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY

#define MFS_GRAYED 0x00000003
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

// Bitmaps that the system draws in an item (MIIM_BITMAP).
#define HBMMENU_CALLBACK ((HBITMAP)-1)
#define HBMMENU_SYSTEM ((HBITMAP)1)
#define HBMMENU_MBAR_RESTORE ((HBITMAP)2)
#define HBMMENU_MBAR_MINIMIZE ((HBITMAP)3)
#define HBMMENU_MBAR_CLOSE ((HBITMAP)5)
#define HBMMENU_MBAR_CLOSE_D ((HBITMAP)6)
#define HBMMENU_MBAR_MINIMIZE_D ((HBITMAP)7)
#define HBMMENU_POPUP_CLOSE ((HBITMAP)8)
#define HBMMENU_POPUP_RESTORE ((HBITMAP)9)
#define HBMMENU_POPUP_MAXIMIZE ((HBITMAP)10)
#define HBMMENU_POPUP_MINIMIZE ((HBITMAP)11)

typedef struct tagMENUITEMINFOA {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;  // absent in the older 44-byte form
} MENUITEMINFOA, *LPMENUITEMINFOA;
typedef const MENUITEMINFOA* LPCMENUITEMINFOA;
typedef MENUITEMINFOA MENUITEMINFO;
static_assert(sizeof(MENUITEMINFOA) == 80 && offsetof(MENUITEMINFOA, wID) == 16 &&
                  offsetof(MENUITEMINFOA, dwItemData) == 48 && offsetof(MENUITEMINFOA, cch) == 64 &&
                  offsetof(MENUITEMINFOA, hbmpItem) == 72,
              "MENUITEMINFOA layout");

#define MIM_MAXHEIGHT 0x00000001
#define MIM_BACKGROUND 0x00000002
#define MIM_HELPID 0x00000004
#define MIM_MENUDATA 0x00000008
#define MIM_STYLE 0x00000010
#define MIM_APPLYTOSUBMENUS 0x80000000

#define MNS_NOCHECK 0x80000000
#define MNS_MODELESS 0x40000000
#define MNS_DRAGDROP 0x20000000
#define MNS_AUTODISMISS 0x10000000
#define MNS_NOTIFYBYPOS 0x08000000
#define MNS_CHECKORBMP 0x04000000

typedef struct tagMENUINFO {
  DWORD cbSize;
  DWORD fMask;
  DWORD dwStyle;
  UINT cyMax;
  HBRUSH hbrBack;
  DWORD dwContextHelpID;
  ULONG_PTR dwMenuData;
} MENUINFO, *LPMENUINFO;
typedef const MENUINFO* LPCMENUINFO;
static_assert(sizeof(MENUINFO) == 40 && offsetof(MENUINFO, hbrBack) == 16, "MENUINFO layout");

// Popup menus.
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
#define TPM_TOPALIGN 0x0000
#define TPM_VCENTERALIGN 0x0010
#define TPM_BOTTOMALIGN 0x0020
#define TPM_HORIZONTAL 0x0000
#define TPM_VERTICAL 0x0040
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100
#define TPM_RECURSE 0x0001

typedef struct tagTPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;
static_assert(sizeof(TPMPARAMS) == 20 && offsetof(TPMPARAMS, rcExclude) == 4, "TPMPARAMS layout");

// Menu messages.
#define WM_MENUCHAR 0x0120
#define WM_MENURBUTTONUP 0x0122
#define WM_UNINITMENUPOPUP 0x0125
#define WM_MENUCOMMAND 0x0126
#define WM_ENTERMENULOOP 0x0211
#define MN_GETHMENU 0x01E1
#define WM_EXITMENULOOP 0x0212
#define WM_NEXTMENU 0x0213

// WM_MENUCHAR answers (in the high word).
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

// WM_ENTERIDLE wParam while a menu loop waits.
#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2

// The system menu's other commands.
#define SC_ARRANGE 0xF110
#define SC_DEFAULT 0xF160
#define SC_SEPARATOR 0xF00F

// GetMenuDefaultItem flags.
#define GMDI_USEDISABLED 0x0001
#define GMDI_GOINTOPOPUPS 0x0002

// Menu templates (LoadMenuIndirectA): the standard header is two zero WORDs, each item a
// WORD of flags, a WORD id unless it opens a popup, and its UTF-16 text; the extended
// header is version 1, the offset of the items (4) and a DWORD help id.
typedef struct {
  WORD versionNumber;
  WORD offset;
} MENUITEMTEMPLATEHEADER, *PMENUITEMTEMPLATEHEADER;
typedef VOID MENUTEMPLATEA, *LPMENUTEMPLATEA;
typedef const VOID* LPCMENUTEMPLATEA;

WINBASEAPI HMENU WINAPI CreateMenu(void);
WINBASEAPI HMENU WINAPI CreatePopupMenu(void);
// Destroys the menu and its submenus.
WINBASEAPI BOOL WINAPI DestroyMenu(HMENU menu);
WINBASEAPI BOOL WINAPI IsMenu(HMENU menu);
// With MF_POPUP `idOrMenu` is the submenu; with MF_BITMAP `item` is the bitmap; with
// MF_OWNERDRAW it is the item data.
WINBASEAPI BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrMenu, LPCSTR item);
WINBASEAPI BOOL WINAPI InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrMenu, LPCSTR item);
WINBASEAPI BOOL WINAPI ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrMenu, LPCSTR item);
WINBASEAPI BOOL WINAPI InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
WINBASEAPI BOOL WINAPI SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
WINBASEAPI BOOL WINAPI GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info);
WINBASEAPI BOOL WINAPI GetMenuInfo(HMENU menu, LPMENUINFO info);
WINBASEAPI BOOL WINAPI SetMenuInfo(HMENU menu, LPCMENUINFO info);
// DeleteMenu destroys an item's submenu, RemoveMenu keeps it.
WINBASEAPI BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags);
WINBASEAPI BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags);
// -1 for an invalid menu.
WINBASEAPI int WINAPI GetMenuItemCount(HMENU menu);
// -1 for a popup item or a position out of range.
WINBASEAPI UINT WINAPI GetMenuItemID(HMENU menu, int position);
WINBASEAPI int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
WINBASEAPI HMENU WINAPI GetSubMenu(HMENU menu, int position);
// The item's MF_ flags (a popup's item count in the high byte); 0xFFFFFFFF when absent.
WINBASEAPI UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags);
// These return the item's previous state, 0xFFFFFFFF when it is absent.
WINBASEAPI DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check);
WINBASEAPI BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable);
WINBASEAPI BOOL WINAPI CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
WINBASEAPI BOOL WINAPI SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
WINBASEAPI UINT WINAPI GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);
WINBASEAPI BOOL WINAPI HiliteMenuItem(HWND window, HMENU menu, UINT item, UINT hilite);
WINBASEAPI BOOL WINAPI SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked);
// Width in the low word, height in the high word.
WINBASEAPI LONG WINAPI GetMenuCheckMarkDimensions(void);
WINBASEAPI HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name);
WINBASEAPI HMENU WINAPI LoadMenuIndirectA(const VOID* menuTemplate);
WINBASEAPI BOOL WINAPI SetMenu(HWND window, HMENU menu);
WINBASEAPI HMENU WINAPI GetMenu(HWND window);
WINBASEAPI BOOL WINAPI DrawMenuBar(HWND window);
// The window's copy of the system menu; with `revert` the copy is destroyed (null returned).
WINBASEAPI HMENU WINAPI GetSystemMenu(HWND window, BOOL revert);
// An item's rectangle in screen coordinates (the menu bar or an open popup).
WINBASEAPI BOOL WINAPI GetMenuItemRect(HWND window, HMENU menu, UINT item, LPRECT rect);
// The position of the item at a screen point, -1 when none.
WINBASEAPI int WINAPI MenuItemFromPoint(HWND window, HMENU menu, POINT point);
// A modal loop until an item is chosen or the menu is cancelled. Returns the command with
// TPM_RETURNCMD (0 for none), else nonzero for success.
WINBASEAPI BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                                      const RECT* reserved2);
WINBASEAPI BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
// Ends the menu loop that runs.
WINBASEAPI BOOL WINAPI EndMenu(void);

// ---------------------------------------------------------------------------------------
// Accelerators.

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

typedef struct tagACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
} ACCEL, *LPACCEL;
static_assert(sizeof(ACCEL) == 6 && offsetof(ACCEL, key) == 2 && offsetof(ACCEL, cmd) == 4, "ACCEL layout");

WINBASEAPI HACCEL WINAPI LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
WINBASEAPI HACCEL WINAPI CreateAcceleratorTableA(LPACCEL entries, int count);
WINBASEAPI BOOL WINAPI DestroyAcceleratorTable(HACCEL table);
// With null `entries` the entry count; else copies up to `count` entries.
WINBASEAPI int WINAPI CopyAcceleratorTableA(HACCEL table, LPACCEL entries, int count);
// Sends WM_COMMAND (WM_SYSCOMMAND for a system menu item) when the key message matches an
// entry; nonzero then.
WINBASEAPI int WINAPI TranslateAcceleratorA(HWND window, HACCEL table, LPMSG msg);

// ---------------------------------------------------------------------------------------
// The multiple-document interface.

#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#define WM_MDISETMENU 0x0230
#define WM_MDIREFRESHMENU 0x0234

#define MDIS_ALLCHILDSTYLES 0x0001
#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002
#define MDITILE_ZORDER 0x0004

typedef struct tagMDICREATESTRUCTA {
  LPCSTR szClass;
  LPCSTR szTitle;
  HANDLE hOwner;
  int x;
  int y;
  int cx;
  int cy;
  DWORD style;
  LPARAM lParam;
} MDICREATESTRUCTA, *LPMDICREATESTRUCTA;
typedef MDICREATESTRUCTA MDICREATESTRUCT;
static_assert(sizeof(MDICREATESTRUCTA) == 56 && offsetof(MDICREATESTRUCTA, x) == 24 &&
                  offsetof(MDICREATESTRUCTA, style) == 40 && offsetof(MDICREATESTRUCTA, lParam) == 48,
              "MDICREATESTRUCTA layout");

typedef struct tagCLIENTCREATESTRUCT {
  HANDLE hWindowMenu;
  UINT idFirstChild;
} CLIENTCREATESTRUCT, *LPCLIENTCREATESTRUCT;
static_assert(sizeof(CLIENTCREATESTRUCT) == 16 && offsetof(CLIENTCREATESTRUCT, idFirstChild) == 8,
              "CLIENTCREATESTRUCT layout");

WINBASEAPI HWND WINAPI CreateMDIWindowA(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                                        int height, HWND client, HINSTANCE instance, LPARAM lParam);
WINBASEAPI LRESULT WINAPI DefFrameProcA(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
WINBASEAPI LRESULT WINAPI DefMDIChildProcA(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
WINBASEAPI BOOL WINAPI TranslateMDISysAccel(HWND client, LPMSG msg);
WINBASEAPI UINT WINAPI ArrangeIconicWindows(HWND parent);
WINBASEAPI WORD WINAPI TileWindows(HWND parent, UINT how, const RECT* rect, UINT count, const HWND* windows);
WINBASEAPI WORD WINAPI CascadeWindows(HWND parent, UINT how, const RECT* rect, UINT count, const HWND* windows);
