// The common controls: class registration, notifications, image lists, progress bar,
// trackbar, up-down, status bar and tab control.
#pragma once
#include "win32/types.h"
#include "win32/user.h"
#include "win32/gdi.h"
#include "win32/dialogs.h"

// ---- Registration ----
typedef struct tagINITCOMMONCONTROLSEX {
  // The caller sets this to sizeof(INITCOMMONCONTROLSEX), 8, before the call; dwICC then holds
  // ICC_* bits joined with |.
  DWORD dwSize;
  DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;
static_assert(sizeof(INITCOMMONCONTROLSEX) == 8, "INITCOMMONCONTROLSEX layout");

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
// The union of the eight flags above, 0x01 to 0x80. The flags below start at 0x100 and have to be
// asked for by name.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400
#define ICC_INTERNET_CLASSES 0x00000800
#define ICC_PAGESCROLLER_CLASS 0x00001000
#define ICC_NATIVEFNTCTL_CLASS 0x00002000

WINBASEAPI VOID WINAPI InitCommonControls(void);
WINBASEAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// A window gets its behaviour from these strings when it is created, so they must match the
// registered class names letter by letter. The names without the A suffix stand for the same
// strings.
#define WC_TREEVIEWA "SysTreeView32"
#define WC_LISTVIEWA "SysListView32"
#define WC_HEADERA "SysHeader32"
#define WC_TABCONTROLA "SysTabControl32"
#define TOOLTIPS_CLASSA "tooltips_class32"
#define PROGRESS_CLASSA "msctls_progress32"
#define TRACKBAR_CLASSA "msctls_trackbar32"
#define UPDOWN_CLASSA "msctls_updown32"
#define STATUSCLASSNAMEA "msctls_statusbar32"
#define WC_TREEVIEW WC_TREEVIEWA
#define WC_LISTVIEW WC_LISTVIEWA
#define WC_HEADER WC_HEADERA
#define WC_TABCONTROL WC_TABCONTROLA
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA
#define PROGRESS_CLASS PROGRESS_CLASSA
#define TRACKBAR_CLASS TRACKBAR_CLASSA
#define UPDOWN_CLASS UPDOWN_CLASSA
#define STATUSCLASSNAME STATUSCLASSNAMEA

// The answers of the message macros below, narrowed to the type each macro gives. They are
// calls, so that a macro used as a statement leaves no unused value behind.
inline int CommCtrl_Int(LRESULT answer) { return static_cast<int>(answer); }
// The cast keeps the low 32 bits, so an answer of 0x100000000 would read as FALSE. It suits
// messages that answer TRUE, FALSE or a small number; macros that answer a handle cast the LRESULT
// directly to keep its full width.
inline BOOL CommCtrl_Bool(LRESULT answer) { return static_cast<BOOL>(answer); }
inline UINT CommCtrl_Uint(LRESULT answer) { return static_cast<UINT>(answer); }

// ---- Notifications (WM_NOTIFY) ----
typedef struct tagNMHDR {
  // The notification records below all begin with this header. A WM_NOTIFY handler can therefore
  // read lParam as an NMHDR first, look at hwndFrom and code, and only then cast to the larger
  // record that belongs to that code.
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;
// Two 8-byte fields and a 4-byte code make 20; alignment to 8 adds 4 bytes at the end, so the next
// field of a larger record starts at 24.
static_assert(sizeof(NMHDR) == 24, "NMHDR layout");

// Codes count down from a base in unsigned arithmetic and wrap: NM_CLICK is 0U - 2 = 0xFFFFFFFE,
// which compares with the UINT code without a sign mismatch. Each control has a base of its own
// (list view 100, property sheet 200, tree view 400, tooltip 520, tab 550, up-down 721), so their
// codes do not meet.
#define NM_FIRST (0U - 0U)
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)
#define NM_RELEASEDCAPTURE (NM_FIRST - 16)

// Styles common to the bars.
#define CCS_TOP 0x00000001
#define CCS_NOMOVEY 0x00000002
// Has the bits of both CCS_TOP and CCS_NOMOVEY, so the low two bits are one value and not two
// flags. Compare style & 3 with it; a test for CCS_TOP alone is also true for a bar at the bottom.
#define CCS_BOTTOM 0x00000003
#define CCS_NORESIZE 0x00000004
#define CCS_NOPARENTALIGN 0x00000008
#define CCS_ADJUSTABLE 0x00000020
#define CCS_NODIVIDER 0x00000040
#define CCS_VERT 0x00000080

#define CCM_FIRST 0x2000
// One number shared by several controls: PBM_SETBKCOLOR and SB_SETBKCOLOR are both this 0x2001.
#define CCM_SETBKCOLOR (CCM_FIRST + 1)

// A plain COLORREF has the form 0x00BBGGRR with a zero top byte, so neither of these two markers
// can be mistaken for a real colour.
#define CLR_NONE 0xFFFFFFFF
#define CLR_DEFAULT 0xFF000000

// ---- Image lists ----
// An image list handle is a number from the image lists' table, below 2^31, so that it
// survives a 32-bit word; the handle of a destroyed list is refused.
struct _IMAGELIST;
// The struct is only declared, so the type keeps image list handles apart from other handles at
// compile time, and dereferencing one does not compile.
typedef struct _IMAGELIST* HIMAGELIST;

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
// The depth values equal the bits per pixel (0x18 is 24) and form one field. ILC_COLOR24 contains
// the bits of ILC_COLOR16 and ILC_COLOR8, so mask the field and compare it whole; ILC_MASK is a
// separate flag in bit 0.
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020
#define ILC_PALETTE 0x00000800

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
#define ILD_OVERLAYMASK 0x00000F00
// Moves an overlay number into bits 8 to 11, the field ILD_OVERLAYMASK covers: 1 gives 0x100 and
// 15 gives 0xF00. A number of 16 would spill into bit 12. The overlay fields of tree view and list
// view item states lie in the same bits, so it serves there too.
#define INDEXTOOVERLAYMASK(i) ((i) << 8)
// Another name for the 50 percent blend, not a bit of its own: a drawing style cannot tell a
// selected image from a blended one.
#define ILD_SELECTED ILD_BLEND50
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND ILD_BLEND50

typedef struct _IMAGEINFO {
  HBITMAP hbmImage;
  HBITMAP hbmMask;
  int Unused1;
  int Unused2;
  // The place of the one image inside hbmImage, which may hold many images of the list.
  RECT rcImage;
} IMAGEINFO, *LPIMAGEINFO;
static_assert(sizeof(IMAGEINFO) == 40, "IMAGEINFO layout");

WINBASEAPI HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
WINBASEAPI BOOL WINAPI ImageList_Destroy(HIMAGELIST list);
WINBASEAPI int WINAPI ImageList_GetImageCount(HIMAGELIST list);
WINBASEAPI BOOL WINAPI ImageList_SetImageCount(HIMAGELIST list, UINT count);
// Answers the index of the first image added, or -1 on failure. A bitmap wider than one image is
// cut into several, so one call can add more than one.
WINBASEAPI int WINAPI ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
WINBASEAPI int WINAPI ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor);
WINBASEAPI BOOL WINAPI ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// The images after the removed one move down by one, so indexes kept elsewhere must be adjusted;
// removing from the end backwards avoids that.
WINBASEAPI BOOL WINAPI ImageList_Remove(HIMAGELIST list, int index);  // -1: all
WINBASEAPI BOOL WINAPI ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
WINBASEAPI BOOL WINAPI ImageList_SetIconSize(HIMAGELIST list, int cx, int cy);  // empties the list
// Answers the colour that was set before. CLR_NONE makes the images draw with their masks, without
// a background.
WINBASEAPI COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
WINBASEAPI COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST list);
// Ties an image of the list to an overlay number counted from 1; drawing then picks it with
// INDEXTOOVERLAYMASK of that number.
WINBASEAPI BOOL WINAPI ImageList_SetOverlayImage(HIMAGELIST list, int image, int overlay);
WINBASEAPI BOOL WINAPI ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// dx and dy choose the part of the image to draw; both zero mean the whole image. The two colours
// also take CLR_NONE and CLR_DEFAULT.
WINBASEAPI BOOL WINAPI ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy,
                                        COLORREF background, COLORREF foreground, UINT style);
WINBASEAPI BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info);
#define ImageList_RemoveAll(list) ImageList_Remove(list, -1)

// Loads a bitmap (IMAGE_BITMAP; LR_* options as LoadImageA takes them) and cuts it into images
// `cx` wide; `mask` CLR_DEFAULT takes the top-left pixel's colour, CLR_NONE makes no mask.
WINBASEAPI HIMAGELIST WINAPI ImageList_LoadImageA(HINSTANCE instance, LPCSTR name, int cx, int grow, COLORREF mask,
                                                  UINT type, UINT flags);
#define ImageList_LoadImage ImageList_LoadImageA
// Passes no LR_* flags, so the name is looked up as a bitmap resource of the instance. To load
// from a file, call ImageList_LoadImage with LR_LOADFROMFILE.
#define ImageList_LoadBitmap(instance, name, cx, grow, mask) \
  ImageList_LoadImageA((instance), (name), (cx), (grow), (mask), IMAGE_BITMAP, 0)

// Dragging an image over a window: one drag at a time in the process. Positions are relative
// to the locked window's upper-left corner (window, not client, coordinates).
WINBASEAPI BOOL WINAPI ImageList_BeginDrag(HIMAGELIST track, int index, int dxHotspot, int dyHotspot);
// A drag runs in this order: BeginDrag, DragEnter, DragMove for each mouse move, DragLeave,
// EndDrag. DragEnter names the window the positions refer to, and DragLeave must name the same
// one.
WINBASEAPI BOOL WINAPI ImageList_DragEnter(HWND lock, int x, int y);
WINBASEAPI BOOL WINAPI ImageList_DragMove(int x, int y);
// Hides or shows the image while the drag goes on. Hide it before repainting what lies beneath and
// show it afterwards, or parts of the image may be left behind.
WINBASEAPI BOOL WINAPI ImageList_DragShowNolock(BOOL show);
WINBASEAPI BOOL WINAPI ImageList_DragLeave(HWND lock);
WINBASEAPI VOID WINAPI ImageList_EndDrag(void);
WINBASEAPI HIMAGELIST WINAPI ImageList_GetDragImage(POINT* position, POINT* hotspot);

// ---- Progress bar ----
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
// Numbers from WM_USER up belong to the class of the receiving window. WM_USER + 1 is PBM_SETRANGE
// here but TBM_GETRANGEMIN for a trackbar, SB_SETTEXTA for a status bar and TTM_ACTIVATE for a
// tooltip, so a message sent to the wrong window is taken for another.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
// Takes the low end in wParam and the high end in lParam as whole ints. PBM_SETRANGE packs both
// into lParam as 16-bit words, so a range that goes beyond 65535 needs this one.
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_SETBKCOLOR CCM_SETBKCOLOR
typedef struct {
  // Filled by PBM_GETRANGE when its lParam points here; the message's answer carries only one of
  // the two ends, chosen by wParam.
  int iLow;
  int iHigh;
} PBRANGE, *PPBRANGE;

// ---- Trackbar ----
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
// TBS_HORZ, TBS_BOTTOM and TBS_RIGHT are zero: they mean that TBS_VERT or TBS_TOP is absent and
// cannot be tested with &. TBS_TOP and TBS_LEFT are one bit, read according to the direction of
// the bar.
#define TBS_HORZ 0x0000
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
#define TBS_LEFT 0x0004
#define TBS_RIGHT 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBS_FIXEDLENGTH 0x0040
#define TBS_NOTHUMB 0x0080
#define TBS_TOOLTIPS 0x0100

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
// Packs both ends into lParam as 16-bit words, the minimum in the low word. TBM_SETRANGEMIN and
// TBM_SETRANGEMAX each take one end as the whole lParam, for larger values. In all three wParam
// says whether to redraw.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
// The number is part of the Win32 interface, so the step from + 12 to + 14 must stay and the list
// must not be renumbered.
#define TBM_GETPTICS (WM_USER + 14)
#define TBM_GETTICPOS (WM_USER + 15)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)
#define TBM_SETTHUMBLENGTH (WM_USER + 27)
#define TBM_GETTHUMBLENGTH (WM_USER + 28)

// Scroll codes a trackbar sends to its parent in WM_HSCROLL / WM_VSCROLL.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
// Only TB_THUMBPOSITION and TB_THUMBTRACK bring the position along, in the high word of wParam and
// so cut to 16 bits. For the other codes, and for large ranges, ask the bar with TBM_GETPOS.
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---- Up-down ----
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
// Takes the window before the control in the z-order as its buddy, so the buddy has to be created
// first.
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDS_HOTTRACK 0x0100

#define UD_MAXVAL 0x7fff
// -32767 and not -32768, so that the limits are symmetric. They bound the messages that carry
// 16-bit words; the ones whose names end in 32 take whole ints.
#define UD_MINVAL (-UD_MAXVAL)

#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
// The order differs from UDM_SETRANGE: here wParam is the lower limit and lParam the upper, while
// UDM_SETRANGE packs the upper limit into the low word of lParam and the lower into the high word.
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
// Answers the whole position and reports an error through the BOOL that lParam may point to.
// UDM_GETPOS instead answers the position in the low word and a nonzero high word on error.
#define UDM_GETPOS32 (WM_USER + 114)

typedef struct _UDACCEL {
  // Seconds an arrow must be held before nInc becomes the step. An array of these runs in
  // ascending order of nSec: {0, 1}, {2, 5} steps by 1 at first and by 5 after two seconds.
  UINT nSec;
  UINT nInc;
} UDACCEL, *LPUDACCEL;

#define UDN_FIRST (0U - 721)
// 0U - 722, which is 0xFFFFFD2E as a UINT.
#define UDN_DELTAPOS (UDN_FIRST - 1)
typedef struct _NM_UPDOWN {
  NMHDR hdr;
  // The position before the change, with iDelta the change proposed. The parent is told first: it
  // may alter iDelta, or answer nonzero to refuse the step.
  int iPos;
  int iDelta;
} NMUPDOWN, *LPNMUPDOWN;
static_assert(sizeof(NMUPDOWN) == 32, "NMUPDOWN layout");

// The upper limit comes before the lower one in the argument list. An upper limit below the lower
// one is allowed and turns the direction round, so that the up arrow lowers the position.
WINBASEAPI HWND WINAPI CreateUpDownControl(DWORD style, int x, int y, int cx, int cy, HWND parent, int id,
                                           HINSTANCE instance, HWND buddy, int upper, int lower, int pos);

// ---- Status bar ----
#define SBARS_SIZEGRIP 0x0100
#define SBARS_TOOLTIPS 0x0800
#define SB_SETTEXTA (WM_USER + 1)
// Carries no buffer size, so ask SB_GETTEXTLENGTHA first and allow one byte more for the
// terminator. That answer holds the length in its low word and the SBT_* drawing type in its high
// word.
#define SB_GETTEXTA (WM_USER + 2)
#define SB_GETTEXTLENGTHA (WM_USER + 3)
// wParam is the number of parts and lParam an array of their right edges in client coordinates,
// not widths. {100, 250, -1} makes parts 100 and 150 pixels wide and a last one that reaches the
// border.
#define SB_SETPARTS (WM_USER + 4)
#define SB_GETPARTS (WM_USER + 6)
#define SB_GETBORDERS (WM_USER + 7)
#define SB_SETMINHEIGHT (WM_USER + 8)
#define SB_SIMPLE (WM_USER + 9)
#define SB_GETRECT (WM_USER + 10)
#define SB_ISSIMPLE (WM_USER + 14)
#define SB_SETBKCOLOR CCM_SETBKCOLOR
#define SB_SETTEXT SB_SETTEXTA
#define SB_GETTEXT SB_GETTEXTA
#define SB_GETTEXTLENGTH SB_GETTEXTLENGTHA
#define SBT_OWNERDRAW 0x1000
// The SBT_* values leave the low byte clear because SB_SETTEXTA takes them joined with the part
// number in wParam: part 2 drawn popped out is 2 | 0x0200 = 0x0202.
#define SBT_NOBORDERS 0x0100
#define SBT_POPOUT 0x0200
#define SBT_RTLREADING 0x0400
// The part number that stands for the single text of simple mode. It is the highest the low byte
// can hold, so an ordinary part must stay below it.
#define SB_SIMPLEID 0x00ff

WINBASEAPI HWND WINAPI CreateStatusWindowA(LONG style, LPCSTR text, HWND parent, UINT id);
WINBASEAPI VOID WINAPI DrawStatusTextA(HDC dc, LPCRECT rect, LPCSTR text, UINT flags);
#define CreateStatusWindow CreateStatusWindowA
#define DrawStatusText DrawStatusTextA

// ---- Tab control ----
#define TCS_SCROLLOPPOSITE 0x0001
#define TCS_BOTTOM 0x0002
// The same bit as TCS_BOTTOM; TCS_VERTICAL decides which of the two it means.
#define TCS_RIGHT 0x0002
#define TCS_MULTISELECT 0x0004
#define TCS_FLATBUTTONS 0x0008
#define TCS_FORCEICONLEFT 0x0010
#define TCS_FORCELABELLEFT 0x0020
#define TCS_HOTTRACK 0x0040
#define TCS_VERTICAL 0x0080
// TCS_TABS, TCS_SINGLELINE and TCS_RIGHTJUSTIFY are zero: they name the default and show only as
// the absence of TCS_BUTTONS, TCS_MULTILINE and TCS_RAGGEDRIGHT.
#define TCS_TABS 0x0000
#define TCS_BUTTONS 0x0100
#define TCS_SINGLELINE 0x0000
#define TCS_MULTILINE 0x0200
#define TCS_RIGHTJUSTIFY 0x0000
#define TCS_FIXEDWIDTH 0x0400
#define TCS_RAGGEDRIGHT 0x0800
#define TCS_FOCUSONBUTTONDOWN 0x1000
#define TCS_OWNERDRAWFIXED 0x2000
#define TCS_TOOLTIPS 0x4000
#define TCS_FOCUSNEVER 0x8000

#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
// Sets how many bytes of the program's own data each tab carries; send it while the control has no
// tabs yet.
#define TCM_SETITEMEXTRA (TCM_FIRST + 14)
// WM_DRAWITEM's control type for an owner-drawn tab.
#define ODT_TAB 101
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEM TCM_GETITEMA
#define TCM_SETITEM TCM_SETITEMA
#define TCM_INSERTITEM TCM_INSERTITEMA

#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_RTLREADING 0x0004
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010
#define TCIS_BUTTONPRESSED 0x0001
#define TCIS_HIGHLIGHTED 0x0002

typedef struct tagTCITEMA {
  // TCIF_* bits that say which of the fields below count. A field whose bit is clear is neither
  // read on setting nor filled on getting, so a forgotten bit loses the value without an error.
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  // The size of the buffer at pszText, needed when text is fetched; it is not used when text is
  // set.
  int cchTextMax;
  int iImage;
  LPARAM lParam;
} TCITEMA, *LPTCITEMA;
typedef TCITEMA TCITEM;
typedef TCITEMA TC_ITEM;
// Three 4-byte fields end at 12 and the pointer needs an 8-byte boundary, so pszText sits at 16
// and lParam at 32, which makes 40.
static_assert(sizeof(TCITEMA) == 40, "TCITEMA layout");

#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
// A mask of two bits, 0x0006. A hit sets one or the other, so test flags & TCHT_ONITEM for nonzero
// and do not compare for equality.
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)
typedef struct tagTCHITTESTINFO {
  // The caller gives the point in client coordinates; the control fills flags, and the index of
  // the tab is the answer of the message, -1 when there is none.
  POINT pt;
  UINT flags;
} TCHITTESTINFO, *LPTCHITTESTINFO;

#define TCN_FIRST (0U - 550)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
// Comes before the change, and an answer of TRUE keeps the old tab; TCN_SELCHANGE follows once the
// new tab is selected. TCM_SETCURSEL sends neither, so a program that selects a tab itself must
// also update its page itself.
#define TCN_SELCHANGING (TCN_FIRST - 2)

#pragma pack(push, 1)
typedef struct tagTCKEYDOWN {
  // Packed to one byte: the key follows the 24-byte header and flags starts at 26, where natural
  // alignment would put it at 28 and make the record 32 bytes. flags is therefore misaligned; read
  // it through the record and not through a plain UINT pointer.
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
} NMTCKEYDOWN, *LPNMTCKEYDOWN;
#pragma pack(pop)
static_assert(sizeof(NMTCKEYDOWN) == 30 && offsetof(NMTCKEYDOWN, flags) == 26, "NMTCKEYDOWN layout");

#define TabCtrl_GetItemCount(w) (CommCtrl_Int(SendMessageA((w), TCM_GETITEMCOUNT, 0, 0)))
#define TabCtrl_GetCurSel(w) (CommCtrl_Int(SendMessageA((w), TCM_GETCURSEL, 0, 0)))
// Answers the index selected before, or -1, and not whether the call succeeded.
#define TabCtrl_SetCurSel(w, i) (CommCtrl_Int(SendMessageA((w), TCM_SETCURSEL, (WPARAM)(i), 0)))
#define TabCtrl_InsertItem(w, i, item) (CommCtrl_Int(SendMessageA((w), TCM_INSERTITEMA, (WPARAM)(i), (LPARAM)(item))))
// With larger TRUE the rectangle goes in as the display area and comes back as the window that
// surrounds it; with FALSE a window rectangle comes back as the area left for the page. The
// rectangle is changed in place.
#define TabCtrl_AdjustRect(w, larger, rect) ((void)SendMessageA((w), TCM_ADJUSTRECT, (WPARAM)(larger), (LPARAM)(rect)))
#define TabCtrl_GetRowCount(w) (CommCtrl_Int(SendMessageA((w), TCM_GETROWCOUNT, 0, 0)))
#define TabCtrl_GetItemRect(w, i, rect) (CommCtrl_Bool(SendMessageA((w), TCM_GETITEMRECT, (WPARAM)(i), (LPARAM)(rect))))
#define TabCtrl_HitTest(w, info) (CommCtrl_Int(SendMessageA((w), TCM_HITTEST, 0, (LPARAM)(info))))

// ---- Property sheets ----
struct _PSP;
typedef struct _PSP* HPROPSHEETPAGE;
// Declared ahead of its definition because the callback type below takes a pointer to it, while
// the record itself holds a field of that callback type.
struct _PROPSHEETPAGEA;
typedef UINT(CALLBACK* LPFNPSPCALLBACKA)(HWND window, UINT message, struct _PROPSHEETPAGEA* page);
typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND sheet, UINT message, LPARAM lParam);

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400
#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
// Asks whether the page may be created: the callback answers nonzero to allow it and 0 to prevent
// it.
#define PSPCB_CREATE 2

typedef struct _PROPSHEETPAGEA {
  // Tells which form of the record the caller has. With the shorter 72 the record ends after
  // pcRefParent, and pszHeaderTitle, at offset 72, already lies outside it.
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  // PSP_DLGINDIRECT in dwFlags selects pResource, a template in memory; without it pszTemplate
  // names a resource of hInstance.
  union {
    LPCSTR pszTemplate;
    LPCDLGTEMPLATE pResource;
  };
  // PSP_USEHICON selects hIcon and PSP_USEICONID selects pszIcon; with neither flag the union is
  // not used.
  union {
    HICON hIcon;
    LPCSTR pszIcon;
  };
  LPCSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKA pfnCallback;
  // Used with PSP_USEREFPARENT: the count goes up when the page is created and down when it is
  // destroyed, so the variable must outlive the page.
  UINT* pcRefParent;
  LPCSTR pszHeaderTitle;
  LPCSTR pszHeaderSubTitle;
} PROPSHEETPAGEA, *LPPROPSHEETPAGEA;
typedef const PROPSHEETPAGEA* LPCPROPSHEETPAGEA;
typedef PROPSHEETPAGEA PROPSHEETPAGE;
#define PROPSHEETPAGEA_V1_SIZE 72  // up to and with pcRefParent
static_assert(sizeof(PROPSHEETPAGEA) == 88 && offsetof(PROPSHEETPAGEA, pfnDlgProc) == 40 &&
                  offsetof(PROPSHEETPAGEA, lParam) == 48 && offsetof(PROPSHEETPAGEA, pszHeaderTitle) == 72,
              "PROPSHEETPAGEA layout");
static_assert(PROPSHEETPAGEA_V1_SIZE == offsetof(PROPSHEETPAGEA, pcRefParent) + sizeof(UINT*),
              "PROPSHEETPAGEA_V1_SIZE");

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARDHASFINISH 0x00000010
#define PSH_WIZARD 0x00000020
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSH_RTLREADING 0x00000800
#define PSH_WIZARDCONTEXTHELP 0x00001000
#define PSCB_INITIALIZED 1
// Comes before the sheet has a window: the callback gets NULL for it, and lParam points to the
// dialog template. PSCB_INITIALIZED comes later, with a valid window.
#define PSCB_PRECREATE 2

typedef struct _PROPSHEETHEADERA {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCSTR pszIcon;
  };
  LPCSTR pszCaption;
  UINT nPages;
  // PSH_USEPSTARTPAGE selects pStartPage, a page's title; otherwise nStartPage is the index,
  // counted from 0.
  union {
    UINT nStartPage;
    LPCSTR pStartPage;
  };
  // PSH_PROPSHEETPAGE selects ppsp, an array of nPages page records; without it phpage is an array
  // of nPages handles made by CreatePropertySheetPageA. A wrong flag makes one kind of array be
  // read as the other.
  union {
    LPCPROPSHEETPAGEA ppsp;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
  union {
    HBITMAP hbmWatermark;
    LPCSTR pszbmWatermark;
  };
  HPALETTE hplWatermark;
  union {
    HBITMAP hbmHeader;
    LPCSTR pszbmHeader;
  };
} PROPSHEETHEADERA, *LPPROPSHEETHEADERA;
typedef const PROPSHEETHEADERA* LPCPROPSHEETHEADERA;
typedef PROPSHEETHEADERA PROPSHEETHEADER;
#define PROPSHEETHEADERA_V1_SIZE 72  // up to and with pfnCallback
static_assert(sizeof(PROPSHEETHEADERA) == 96 && offsetof(PROPSHEETHEADERA, nPages) == 40 &&
                  offsetof(PROPSHEETHEADERA, ppsp) == 56 && offsetof(PROPSHEETHEADERA, pfnCallback) == 64,
              "PROPSHEETHEADERA layout");
static_assert(PROPSHEETHEADERA_V1_SIZE == offsetof(PROPSHEETHEADERA, pfnCallback) + sizeof(PFNPROPSHEETCALLBACK),
              "PROPSHEETHEADERA_V1_SIZE");

typedef struct _PSHNOTIFY {
  NMHDR hdr;
  // For PSN_APPLY it is TRUE when the sheet is closing through OK and FALSE when the user pressed
  // Apply and the sheet stays open.
  LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;
static_assert(sizeof(PSHNOTIFY) == 32, "PSHNOTIFY layout");

#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
// A page's dialog procedure hands these over as its message result (DWLP_MSGRESULT) and returns
// TRUE; returning the value itself does not deliver it. After PSN_APPLY, PSNRET_INVALID keeps the
// sheet open and moves the focus to the page that refused.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

// The same number as UDM_SETRANGE, so it has this meaning only for a property sheet window.
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETTITLEA (WM_USER + 111)
#define PSM_SETWIZBUTTONS (WM_USER + 112)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_SETFINISHTEXTA (WM_USER + 115)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_SETTITLE PSM_SETTITLEA
#define PSM_SETFINISHTEXT PSM_SETFINISHTEXTA

#define PSWIZB_BACK 0x00000001
#define PSWIZB_NEXT 0x00000002
#define PSWIZB_FINISH 0x00000004
#define PSWIZB_DISABLEDFINISH 0x00000008

// The PSBTN_* values are plain numbers for PSM_PRESSBUTTON, unlike the PSWIZB_* bits above: Finish
// is 2 here and 4 there, and the compiler does not notice a mix-up.
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

// The sheet's own buttons.
#define ID_APPLY_NOW 0x3021
#define ID_WIZBACK 0x3023
#define ID_WIZNEXT 0x3024
#define ID_WIZFINISH 0x3025

// Posted and not sent, as is PropSheet_PressButton: it takes effect when the sheet next handles
// its messages, after the current handler has returned, and the answer says only whether the
// message was queued.
#define PropSheet_SetWizButtons(sheet, flags) PostMessageA((sheet), PSM_SETWIZBUTTONS, 0, (LPARAM)(flags))
#define PropSheet_PressButton(sheet, button) PostMessageA((sheet), PSM_PRESSBUTTON, (WPARAM)(button), 0)
// The macro takes the page before the index, but the message has the index in wParam and the page
// handle in lParam.
#define PropSheet_SetCurSel(sheet, page, index) SendMessageA((sheet), PSM_SETCURSEL, (WPARAM)(index), (LPARAM)(page))
#define PropSheet_SetCurSelByID(sheet, id) SendMessageA((sheet), PSM_SETCURSELID, 0, (LPARAM)(id))
#define PropSheet_SetFinishText(sheet, text) SendMessageA((sheet), PSM_SETFINISHTEXTA, 0, (LPARAM)(text))
// Also tells when a modeless sheet is done: it answers NULL after OK or Cancel, and the owner then
// destroys the sheet's window.
#define PropSheet_GetCurrentPageHwnd(sheet) ((HWND)SendMessageA((sheet), PSM_GETCURRENTPAGEHWND, 0, 0))
// The message loop of a modeless sheet calls this for each message and skips the usual translate
// and dispatch when it answers TRUE; otherwise the keyboard does not work as in a dialog.
#define PropSheet_IsDialogMessage(sheet, msg) \
  (CommCtrl_Bool(SendMessageA((sheet), PSM_ISDIALOGMESSAGE, 0, (LPARAM)(msg))))
#define PropSheet_Changed(sheet, page) SendMessageA((sheet), PSM_CHANGED, (WPARAM)(page), 0)
#define PropSheet_UnChanged(sheet, page) SendMessageA((sheet), PSM_UNCHANGED, (WPARAM)(page), 0)

WINBASEAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageA(LPCPROPSHEETPAGEA page);
// For a page that was never handed to a sheet. The sheet destroys the pages it was given, so
// calling this for one of those would free it twice.
WINBASEAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Modal: 1 when changes were applied (OK or Apply), 0 when none, -1 on error.
// PSH_MODELESS: the sheet's window.
WINBASEAPI INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA header);
#define CreatePropertySheetPage CreatePropertySheetPageA
#define PropertySheet PropertySheetA

// ---- Tooltips ----
#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_NOANIMATE 0x10
#define TTS_NOFADE 0x20
#define TTS_BALLOON 0x40

// Makes uId a window handle: the whole window is the tool and rect is ignored.
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
// The tooltip watches the mouse messages of the tool's window itself. Without it the program has
// to pass them on with TTM_RELAYEVENT, or no tip appears.
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100
// Set by the handler of TTN_GETDISPINFOA to have the tooltip keep the text it was given and not
// ask again.
#define TTF_DI_SETITEM 0x8000

// Sets the three other times together, in their usual proportion; the others each set one. Times
// are in milliseconds.
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

// A marker and not a string: test for it before reading through the pointer. It makes the control
// ask its parent for the text when it needs it. The cast to LONG_PTR widens -1 to pointer size
// first.
#define LPSTR_TEXTCALLBACKA ((LPSTR)(LONG_PTR)-1)
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA

typedef struct tagTOOLINFOA {
  UINT cbSize;
  UINT uFlags;
  // hwnd and uId together identify a tool, so messages that look for one need both set as they
  // were when it was added.
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
} TTTOOLINFOA, *LPTTTOOLINFOA, TOOLINFOA, *LPTOOLINFOA;
typedef TOOLINFOA TOOLINFO;
// The shorter sizes a caller may put in cbSize. With 56 the record ends before lParam, and with 64
// before lpReserved, so fields past the given size are not the caller's memory.
#define TTTOOLINFOA_V1_SIZE 56  // up to and with lpszText
#define TTTOOLINFOA_V2_SIZE 64  // up to and with lParam
static_assert(sizeof(TOOLINFOA) == 72 && offsetof(TOOLINFOA, rect) == 24 && offsetof(TOOLINFOA, lpszText) == 48,
              "TOOLINFOA layout");
static_assert(TTTOOLINFOA_V1_SIZE == offsetof(TOOLINFOA, lpszText) + sizeof(LPSTR) &&
                  TTTOOLINFOA_V2_SIZE == offsetof(TOOLINFOA, lParam) + sizeof(LPARAM),
              "TTTOOLINFOA_V1_SIZE, TTTOOLINFOA_V2_SIZE");

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOLA (WM_USER + 4)
#define TTM_DELTOOLA (WM_USER + 5)
#define TTM_NEWTOOLRECTA (WM_USER + 6)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLINFOA (WM_USER + 8)
#define TTM_SETTOOLINFOA (WM_USER + 9)
#define TTM_HITTESTA (WM_USER + 10)
#define TTM_GETTEXTA (WM_USER + 11)
#define TTM_UPDATETIPTEXTA (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_ENUMTOOLSA (WM_USER + 14)
#define TTM_GETCURRENTTOOLA (WM_USER + 15)
#define TTM_WINDOWFROMPOINT (WM_USER + 16)
#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)
#define TTM_SETTIPBKCOLOR (WM_USER + 19)
#define TTM_SETTIPTEXTCOLOR (WM_USER + 20)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_GETTIPBKCOLOR (WM_USER + 22)
#define TTM_GETTIPTEXTCOLOR (WM_USER + 23)
// Setting a width also lets a tip run over several lines; -1, the default, means no limit.
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_UPDATE (WM_USER + 29)
#define TTM_ADDTOOL TTM_ADDTOOLA
#define TTM_DELTOOL TTM_DELTOOLA
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTA
#define TTM_GETTOOLINFO TTM_GETTOOLINFOA
#define TTM_SETTOOLINFO TTM_SETTOOLINFOA
#define TTM_GETTEXT TTM_GETTEXTA
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTA
#define TTM_ENUMTOOLS TTM_ENUMTOOLSA
#define TTM_GETCURRENTTOOL TTM_GETCURRENTTOOLA

#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFOA (TTN_FIRST - 0)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_NEEDTEXTA TTN_GETDISPINFOA
#define TTN_GETDISPINFO TTN_GETDISPINFOA
#define TTN_NEEDTEXT TTN_NEEDTEXTA

typedef struct tagNMTTDISPINFOA {
  NMHDR hdr;
  // The handler may point this at a string of its own, which must stay valid after the handler
  // returns, or copy at most 79 characters and a terminator into szText.
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
} NMTTDISPINFOA, *LPNMTTDISPINFOA, TOOLTIPTEXTA, *LPTOOLTIPTEXTA;
typedef NMTTDISPINFOA NMTTDISPINFO;
typedef NMTTDISPINFOA TOOLTIPTEXT;
// The header takes 24 bytes, the pointer 8 and the text 80, so hinst falls on 112 with no gap.
static_assert(sizeof(NMTTDISPINFOA) == 136 && offsetof(NMTTDISPINFOA, hinst) == 112, "NMTTDISPINFOA layout");

// ---- Tree view ----
struct _TREEITEM;
typedef struct _TREEITEM* HTREEITEM;

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_NOSCROLL 0x2000

// The special items are the sign-extended 32-bit values 0xFFFF0000 ... 0xFFFF0003; the tree
// view also takes them zero-extended, as a caller that kept one in a 32-bit word gives it.
#define TVI_ROOT ((HTREEITEM)(LONG_PTR)-0x10000)
// -0xFFFF has the low 32 bits 0x100000000 - 0xFFFF = 0xFFFF0001, one above TVI_ROOT. TVI_FIRST,
// TVI_LAST and TVI_SORT go into hInsertAfter to choose the place among the children.
#define TVI_FIRST ((HTREEITEM)(LONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(LONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(LONG_PTR)-0x0FFFD)

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040

#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_OVERLAYMASK 0x0F00
// Bits 12 to 15 hold the number of a state image counted from 1, shifted left by 12: image 2 is
// 0x2000, and 0 means none.
#define TVIS_STATEIMAGEMASK 0xF000
#define TVIS_USERMASK 0xF000
// In cChildren, as I_IMAGECALLBACK in an image field, -1 makes the control ask for the value with
// TVN_GETDISPINFOA whenever it needs it.
#define I_CHILDRENCALLBACK (-1)
#define I_IMAGECALLBACK (-1)

#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
// Has the bits of both TVE_COLLAPSE and TVE_EXPAND, so compare the low two bits as a whole.
#define TVE_TOGGLE 0x0003
// Added to TVE_COLLAPSE, it also removes the child items, so handles to them are no longer valid.
#define TVE_COLLAPSERESET 0x8000

#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
// Equals 0x0046. The button, the indent and the space to the right of the label are left out, so a
// click there does not count as one on the item.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100
#define TVHT_BELOW 0x0200
#define TVHT_TORIGHT 0x0400
#define TVHT_TOLEFT 0x0800

#define TV_FIRST 0x1100
#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
// The item goes in through the rectangle itself: the caller writes the HTREEITEM over the first 8
// bytes of the RECT that lParam points to, and the control then overwrites them.
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)
#define TVM_SETITEMA (TV_FIRST + 13)
#define TVM_EDITLABELA (TV_FIRST + 14)
#define TVM_GETEDITCONTROL (TV_FIRST + 15)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_CREATEDRAGIMAGE (TV_FIRST + 18)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SORTCHILDRENCB (TV_FIRST + 21)
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22)
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_INSERTITEM TVM_INSERTITEMA
#define TVM_GETITEM TVM_GETITEMA
#define TVM_EDITLABEL TVM_EDITLABELA
#define TVM_SETITEM TVM_SETITEMA

typedef struct tagTVITEMA {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  // Only the state bits set here are changed. To clear the selection, give state 0 with stateMask
  // TVIS_SELECTED; with stateMask 0 nothing changes.
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
} TVITEMA, *LPTVITEMA, TV_ITEMA;
typedef TVITEMA TVITEM;
typedef TVITEMA TV_ITEM;
static_assert(sizeof(TVITEMA) == 56 && offsetof(TVITEMA, pszText) == 24 && offsetof(TVITEMA, lParam) == 48,
              "TVITEMA layout");

// Only the TVITEMA part of the insertion record is read.
typedef struct tagTVINSERTSTRUCTA {
  // NULL or TVI_ROOT puts the new item at the top level.
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  TVITEMA item;
} TVINSERTSTRUCTA, *LPTVINSERTSTRUCTA, TV_INSERTSTRUCTA;
typedef TVINSERTSTRUCTA TVINSERTSTRUCT;
typedef TVINSERTSTRUCTA TV_INSERTSTRUCT;
static_assert(offsetof(TVINSERTSTRUCTA, item) == 16, "TVINSERTSTRUCTA layout");

typedef struct tagTVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
} TVHITTESTINFO, *LPTVHITTESTINFO;

// Answers negative, zero or positive for the order. It gets the lParam values of two items and not
// their handles, so the items need a telling lParam.
typedef int(CALLBACK* PFNTVCOMPARE)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
typedef struct tagTVSORTCB {
  // Only the direct children of this item are sorted; deeper levels need calls of their own.
  HTREEITEM hParent;
  PFNTVCOMPARE lpfnCompare;
  LPARAM lParam;
} TVSORTCB, *LPTVSORTCB;

#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGINGA (TVN_FIRST - 1)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_GETDISPINFOA (TVN_FIRST - 3)
#define TVN_SETDISPINFOA (TVN_FIRST - 4)
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)
#define TVN_BEGINDRAGA (TVN_FIRST - 7)
#define TVN_BEGINRDRAGA (TVN_FIRST - 8)
// The last chance to free what an item's lParam points to; the item is described in itemOld.
#define TVN_DELETEITEMA (TVN_FIRST - 9)
#define TVN_BEGINLABELEDITA (TVN_FIRST - 10)
#define TVN_ENDLABELEDITA (TVN_FIRST - 11)
#define TVN_KEYDOWN (TVN_FIRST - 12)
#define TVN_SELCHANGING TVN_SELCHANGINGA
#define TVN_SELCHANGED TVN_SELCHANGEDA
#define TVN_GETDISPINFO TVN_GETDISPINFOA
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDA
#define TVN_BEGINDRAG TVN_BEGINDRAGA
#define TVN_BEGINRDRAG TVN_BEGINRDRAGA
#define TVN_DELETEITEM TVN_DELETEITEMA
#define TVN_BEGINLABELEDIT TVN_BEGINLABELEDITA
#define TVN_ENDLABELEDIT TVN_ENDLABELEDITA

typedef struct tagNMTREEVIEWA {
  NMHDR hdr;
  UINT action;
  // The code decides which record counts: a selection change fills both, a deletion itemOld, and
  // an expansion or a drag itemNew, the drag with ptDrag as well.
  TVITEMA itemOld;
  TVITEMA itemNew;
  POINT ptDrag;
} NMTREEVIEWA, *LPNMTREEVIEWA, NM_TREEVIEWA;
typedef NMTREEVIEWA NMTREEVIEW;
typedef NMTREEVIEWA NM_TREEVIEW;
static_assert(sizeof(NMTREEVIEWA) == 152 && offsetof(NMTREEVIEWA, itemNew) == 88, "NMTREEVIEWA layout");

typedef struct tagTVDISPINFOA {
  NMHDR hdr;
  // For TVN_GETDISPINFOA item.mask names the values wanted, and text goes to pszText within
  // cchTextMax. After a label edit pszText is NULL when the user cancelled.
  TVITEMA item;
} NMTVDISPINFOA, *LPNMTVDISPINFOA, TV_DISPINFOA;
typedef NMTVDISPINFOA NMTVDISPINFO;
typedef NMTVDISPINFOA TV_DISPINFO;

#pragma pack(push, 1)
typedef struct tagTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
} NMTVKEYDOWN, *LPNMTVKEYDOWN, TV_KEYDOWN;
#pragma pack(pop)
// Fails if the one-byte packing is lost, since flags would then move from 26 to 28.
static_assert(sizeof(NMTVKEYDOWN) == 30 && offsetof(NMTVKEYDOWN, flags) == 26, "NMTVKEYDOWN layout");

#define TreeView_InsertItem(w, is) ((HTREEITEM)SendMessageA((w), TVM_INSERTITEMA, 0, (LPARAM)(is)))
#define TreeView_DeleteItem(w, i) (CommCtrl_Bool(SendMessageA((w), TVM_DELETEITEM, 0, (LPARAM)(i))))
// The macro takes the item before the code, while the message has the code in wParam and the item
// in lParam; TreeView_GetNextItem swaps them in the same way.
#define TreeView_Expand(w, i, code) (CommCtrl_Bool(SendMessageA((w), TVM_EXPAND, (WPARAM)(code), (LPARAM)(i))))
#define TreeView_GetNextItem(w, i, code) ((HTREEITEM)SendMessageA((w), TVM_GETNEXTITEM, (WPARAM)(code), (LPARAM)(i)))
#define TreeView_SelectItem(w, i) (CommCtrl_Bool(SendMessageA((w), TVM_SELECTITEM, TVGN_CARET, (LPARAM)(i))))
#define TreeView_GetSelection(w) TreeView_GetNextItem(w, NULL, TVGN_CARET)
#define TreeView_GetCount(w) (CommCtrl_Uint(SendMessageA((w), TVM_GETCOUNT, 0, 0)))
#define TreeView_EditLabel(w, i) ((HWND)SendMessageA((w), TVM_EDITLABELA, 0, (LPARAM)(i)))
#define TreeView_GetEditControl(w) ((HWND)SendMessageA((w), TVM_GETEDITCONTROL, 0, 0))
#define TreeView_EndEditLabelNow(w, cancel) (CommCtrl_Bool(SendMessageA((w), TVM_ENDEDITLABELNOW, (WPARAM)(cancel), 0)))
// The answered image list belongs to the caller, who destroys it with ImageList_Destroy when the
// drag is over.
#define TreeView_CreateDragImage(w, i) ((HIMAGELIST)SendMessageA((w), TVM_CREATEDRAGIMAGE, 0, (LPARAM)(i)))
// The same message as TreeView_SelectItem with another code: it only highlights the item and
// leaves the selection alone. A NULL item takes the highlight away.
#define TreeView_SelectDropTarget(w, i) (CommCtrl_Bool(SendMessageA((w), TVM_SELECTITEM, TVGN_DROPHILITE, (LPARAM)(i))))
#define TreeView_SelectSetFirstVisible(w, i) \
  (CommCtrl_Bool(SendMessageA((w), TVM_SELECTITEM, TVGN_FIRSTVISIBLE, (LPARAM)(i))))
#define TreeView_GetFirstVisible(w) TreeView_GetNextItem(w, NULL, TVGN_FIRSTVISIBLE)
#define TreeView_GetDropHilight(w) TreeView_GetNextItem(w, NULL, TVGN_DROPHILITE)
#define TreeView_HitTest(w, info) ((HTREEITEM)SendMessageA((w), TVM_HITTEST, 0, (LPARAM)(info)))
#define TreeView_EnsureVisible(w, i) (CommCtrl_Bool(SendMessageA((w), TVM_ENSUREVISIBLE, 0, (LPARAM)(i))))
// The number of items that fit into the window, which may be more than the tree holds.
#define TreeView_GetVisibleCount(w) (CommCtrl_Uint(SendMessageA((w), TVM_GETVISIBLECOUNT, 0, 0)))

// ---- List view ----
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The view is one value from 0 to 3 and not two flags: LVS_LIST has the bits of both LVS_REPORT
// and LVS_SMALLICON, so compare style & LVS_TYPEMASK.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
#define LVS_OWNERDRAWFIXED 0x0400
#define LVS_ALIGNLEFT 0x0800
// The list keeps no items of its own: the program gives their number with LVM_SETITEMCOUNT and
// answers LVN_GETDISPINFOA for what is to be shown.
#define LVS_OWNERDATA 0x1000
#define LVS_NOSCROLL 0x2000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000

// The LVS_EX_* values overlap the LVS_* styles (this one equals LVS_REPORT), so they go through
// LVM_SETEXTENDEDLISTVIEWSTYLE and not into the window style.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_SUBITEMIMAGES 0x00000002
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_TRACKSELECT 0x00000008
#define LVS_EX_HEADERDRAGDROP 0x00000010
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_ONECLICKACTIVATE 0x00000040
#define LVS_EX_TWOCLICKACTIVATE 0x00000080

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIF_INDENT 0x0010
#define LVIF_NORECOMPUTE 0x0800
#define LVIF_DI_SETITEM 0x1000

#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
#define LVIS_OVERLAYMASK 0x0F00
#define LVIS_STATEIMAGEMASK 0xF000

#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVNI_CUT 0x0004
#define LVNI_DROPHILITED 0x0008
#define LVNI_ABOVE 0x0100
#define LVNI_BELOW 0x0200
#define LVNI_TOLEFT 0x0400
#define LVNI_TORIGHT 0x0800

#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_PARTIAL 0x0008
#define LVFI_WRAP 0x0020
#define LVFI_NEARESTXY 0x0040

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCF_IMAGE 0x0010
#define LVCF_ORDER 0x0020
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVCFMT_JUSTIFYMASK 0x0003

// The caller writes one of these into the left field of the RECT before LVM_GETITEMRECT, which
// then overwrites it with the result.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEMSTATEICON 0x0008
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
// Shares 0x0008 with LVHT_ONITEMSTATEICON, so the bit alone does not tell a state icon from a
// point above the list; iItem does, being -1 off the items.
#define LVHT_ABOVE 0x0008
#define LVHT_BELOW 0x0010
#define LVHT_TORIGHT 0x0020
#define LVHT_TOLEFT 0x0040

#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEMA (LVM_FIRST + 5)
#define LVM_SETITEMA (LVM_FIRST + 6)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
// Starts after the index in wParam, with -1 to begin at the first item. Passing each answer back
// in, until -1 comes, visits for example all selected items.
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_FINDITEMA (LVM_FIRST + 13)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_EDITLABELA (LVM_FIRST + 23)
#define LVM_GETEDITCONTROL (LVM_FIRST + 24)
#define LVM_GETCOLUMNA (LVM_FIRST + 25)
#define LVM_SETCOLUMNA (LVM_FIRST + 26)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_CREATEDRAGIMAGE (LVM_FIRST + 33)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
// wParam is a mask of the styles to change and lParam their new values; a mask of 0 replaces them
// all.
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETITEM LVM_GETITEMA
#define LVM_EDITLABEL LVM_EDITLABELA
#define LVM_CANCELEDITLABEL (LVM_FIRST + 179)
#define LVM_SETITEM LVM_SETITEMA
#define LVM_INSERTITEM LVM_INSERTITEMA
#define LVM_FINDITEM LVM_FINDITEMA
#define LVM_GETCOLUMN LVM_GETCOLUMNA
#define LVM_SETCOLUMN LVM_SETCOLUMNA
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNA
#define LVM_GETITEMTEXT LVM_GETITEMTEXTA
#define LVM_SETITEMTEXT LVM_SETITEMTEXTA

typedef struct tagLVITEMA {
  UINT mask;
  int iItem;
  // 0 is the item itself, and 1 and up are the further columns of the report view.
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
} LVITEMA, *LPLVITEMA, LV_ITEMA;
typedef LVITEMA LVITEM;
typedef LVITEMA LV_ITEM;
// The record has no size field, so LVIF_INDENT in mask is what says that iIndent, at offset 48
// just past this size, is there.
#define LVITEMA_V1_SIZE 48  // up to and with lParam
static_assert(sizeof(LVITEMA) == 56 && offsetof(LVITEMA, pszText) == 24 && offsetof(LVITEMA, lParam) == 40,
              "LVITEMA layout");
static_assert(LVITEMA_V1_SIZE == offsetof(LVITEMA, lParam) + sizeof(LPARAM), "LVITEMA_V1_SIZE");

typedef struct tagLVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
} LVCOLUMNA, *LPLVCOLUMNA, LV_COLUMNA;
typedef LVCOLUMNA LVCOLUMN;
typedef LVCOLUMNA LV_COLUMN;
static_assert(sizeof(LVCOLUMNA) == 40 && offsetof(LVCOLUMNA, iSubItem) == 28, "LVCOLUMNA layout");

typedef struct tagLVFINDINFOA {
  UINT flags;
  LPCSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
} LVFINDINFOA, *LPFINDINFOA, LV_FINDINFOA;
typedef LVFINDINFOA LVFINDINFO;
static_assert(sizeof(LVFINDINFOA) == 40, "LVFINDINFOA layout");

typedef struct tagLVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
} LVHITTESTINFO, *LPLVHITTESTINFO;

typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_BEGINLABELEDITA (LVN_FIRST - 5)
#define LVN_ENDLABELEDITA (LVN_FIRST - 6)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_BEGINDRAG (LVN_FIRST - 9)
#define LVN_BEGINRDRAG (LVN_FIRST - 11)
#define LVN_GETDISPINFOA (LVN_FIRST - 50)
#define LVN_SETDISPINFOA (LVN_FIRST - 51)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_GETDISPINFO LVN_GETDISPINFOA
#define LVN_BEGINLABELEDIT LVN_BEGINLABELEDITA
#define LVN_ENDLABELEDIT LVN_ENDLABELEDITA

typedef struct tagNMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  // Compare with uOldState to see what changed: LVIS_SELECTED set here and clear there means that
  // the item was just selected.
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW, NM_LISTVIEW;
static_assert(sizeof(NMLISTVIEW) == 64, "NMLISTVIEW layout");

typedef struct tagLVDISPINFOA {
  NMHDR hdr;
  LVITEMA item;
} NMLVDISPINFOA, *LPNMLVDISPINFOA, LV_DISPINFOA;
typedef NMLVDISPINFOA NMLVDISPINFO;
typedef NMLVDISPINFOA LV_DISPINFO;

#define ListView_EditLabel(w, i) ((HWND)SendMessageA((w), LVM_EDITLABELA, (WPARAM)(i), 0))
#define ListView_GetEditControl(w) ((HWND)SendMessageA((w), LVM_GETEDITCONTROL, 0, 0))
// pt is filled with the upper-left corner of the image; the answered list is the caller's to
// destroy.
#define ListView_CreateDragImage(w, i, pt) \
  ((HIMAGELIST)SendMessageA((w), LVM_CREATEDRAGIMAGE, (WPARAM)(i), (LPARAM)(pt)))
#define ListView_Scroll(w, dx, dy) (CommCtrl_Bool(SendMessageA((w), LVM_SCROLL, (WPARAM)(dx), (LPARAM)(dy))))
#define ListView_GetTopIndex(w) (CommCtrl_Int(SendMessageA((w), LVM_GETTOPINDEX, 0, 0)))
#define ListView_GetCountPerPage(w) (CommCtrl_Int(SendMessageA((w), LVM_GETCOUNTPERPAGE, 0, 0)))
// With partial TRUE an item that is already partly visible is not scrolled further.
#define ListView_EnsureVisible(w, i, partial) \
  (CommCtrl_Bool(SendMessageA((w), LVM_ENSUREVISIBLE, (WPARAM)(i), (LPARAM)(partial))))
#define ListView_HitTest(w, info) (CommCtrl_Int(SendMessageA((w), LVM_HITTEST, 0, (LPARAM)(info))))
