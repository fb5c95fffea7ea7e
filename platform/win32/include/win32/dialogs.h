// The dialog manager: dialogs built from DLGTEMPLATE and DLGTEMPLATEEX templates (a
// module's RT_DIALOG resources or templates in memory), modal loops, keyboard navigation
// between a dialog's controls, and the dialog-item helpers.
#pragma once
#include "win32/types.h"
#include "win32/user.h"

typedef INT_PTR(CALLBACK* DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog styles.
#define DS_ABSALIGN 0x01
#define DS_SYSMODAL 0x02
#define DS_LOCALEDIT 0x20
#define DS_SETFONT 0x40
#define DS_MODALFRAME 0x80
#define DS_NOIDLEMSG 0x100
#define DS_SETFOREGROUND 0x200
#define DS_3DLOOK 0x0004
#define DS_FIXEDSYS 0x0008
#define DS_NOFAILCREATE 0x0010
#define DS_CONTROL 0x0400
#define DS_CENTER 0x0800
#define DS_CENTERMOUSE 0x1000
#define DS_CONTEXTHELP 0x2000
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// Messages of the dialog manager.
#ifndef WM_NEXTDLGCTL
#define WM_NEXTDLGCTL 0x0028
#endif
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
// DM_GETDEFID's answer carries this in the high word when there is a default button.
#define DC_HASDEFID 0x534B

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// WM_ENTERIDLE wParam.
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2

// Templates. The records are packed to 2 bytes as the resource compiler writes them; the
// variable parts (menu, class, caption, font; an item's class, text and creation data)
// follow as WORD arrays.
#pragma pack(push, 2)
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
} DLGTEMPLATE, *LPDLGTEMPLATEA;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;
typedef LPCDLGTEMPLATEA LPCDLGTEMPLATE;

typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
} DLGITEMTEMPLATE, *LPDLGITEMTEMPLATE;

// The extended forms: DLGTEMPLATEEX starts with dlgVer 1 and signature 0xFFFF.
typedef struct {
  WORD dlgVer;
  WORD signature;
  DWORD helpID;
  DWORD exStyle;
  DWORD style;
  WORD cDlgItems;
  short x;
  short y;
  short cx;
  short cy;
} DLGTEMPLATEEX;

typedef struct {
  DWORD helpID;
  DWORD exStyle;
  DWORD style;
  short x;
  short y;
  short cx;
  short cy;
  DWORD id;
} DLGITEMTEMPLATEEX;
#pragma pack(pop)

static_assert(sizeof(DLGTEMPLATE) == 18 && offsetof(DLGTEMPLATE, cdit) == 8 && offsetof(DLGTEMPLATE, cx) == 14,
              "DLGTEMPLATE layout");
static_assert(sizeof(DLGITEMTEMPLATE) == 18 && offsetof(DLGITEMTEMPLATE, x) == 8 && offsetof(DLGITEMTEMPLATE, id) == 16,
              "DLGITEMTEMPLATE layout");
static_assert(sizeof(DLGTEMPLATEEX) == 26 && offsetof(DLGTEMPLATEEX, style) == 12 &&
                  offsetof(DLGTEMPLATEEX, cDlgItems) == 16 && offsetof(DLGTEMPLATEEX, cy) == 24,
              "DLGTEMPLATEEX layout");
static_assert(sizeof(DLGITEMTEMPLATEEX) == 24 && offsetof(DLGITEMTEMPLATEEX, style) == 8 &&
                  offsetof(DLGITEMTEMPLATEEX, id) == 20,
              "DLGITEMTEMPLATEEX layout");

// Creation. The modal calls return the EndDialog value, or -1 when the dialog could not be
// made (0 for an invalid owner).
WINBASEAPI INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                                          LPARAM param);
WINBASEAPI INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                                  DLGPROC proc, LPARAM param);
WINBASEAPI HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                                          LPARAM param);
WINBASEAPI HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                                  DLGPROC proc, LPARAM param);
#define DialogBoxA(instance, name, owner, proc) DialogBoxParamA(instance, name, owner, proc, 0)
#define DialogBoxIndirectA(instance, tmpl, owner, proc) DialogBoxIndirectParamA(instance, tmpl, owner, proc, 0)
#define CreateDialogA(instance, name, owner, proc) CreateDialogParamA(instance, name, owner, proc, 0)
#define CreateDialogIndirectA(instance, tmpl, owner, proc) CreateDialogIndirectParamA(instance, tmpl, owner, proc, 0)

WINBASEAPI BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
WINBASEAPI LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
WINBASEAPI BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg);

// Dialog units: the low word is the average character width of the system's dialog
// font, the high word its height.
WINBASEAPI LONG WINAPI GetDialogBaseUnits(void);
WINBASEAPI BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);

// Items.
WINBASEAPI HWND WINAPI GetDlgItem(HWND dialog, int id);
WINBASEAPI int WINAPI GetDlgCtrlID(HWND window);
WINBASEAPI BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
WINBASEAPI UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
WINBASEAPI BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// *translated is FALSE for a text that is not a number or overflows; 0 is returned then.
WINBASEAPI UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
WINBASEAPI BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
WINBASEAPI UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
WINBASEAPI BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check);
WINBASEAPI LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
WINBASEAPI HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
WINBASEAPI HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

namespace vrplat::ui {

// The dialog base units of a font (null: the system font) as Windows computes them: the
// average width of the letters A-Z and a-z, rounded, and the font's cell height.
SIZE DialogBaseUnitsOf(HFONT font);

}  // namespace vrplat::ui
