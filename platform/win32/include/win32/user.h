// The window manager of the Windows substitute: window classes, atoms, window objects
// with their words, text and properties, direct message sending, system colours and
// metrics, message boxes and the display contexts of windows.
#pragma once
#include <cstddef>
#include <vector>
#include "win32/types.h"
#include "win32/gdi.h"

// Last-error codes of the window manager that the common list does not carry.
#ifndef ERROR_TLW_WITH_WSCHILD
#define ERROR_TLW_WITH_WSCHILD 1406
#endif
#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413
#endif
#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444
#endif
#ifndef ERROR_INVALID_MSGBOX_STYLE
#define ERROR_INVALID_MSGBOX_STYLE 1438
#endif

typedef LRESULT(CALLBACK* WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------------------
// Atoms. Integer atoms are 1 to 0xBFFF (also written "#123"); string atoms are 0xC000 to
// 0xFFFF, compared without case, reference counted. These are kernel calls on Windows;
// here they live with the window manager, whose class names and window properties use
// the same tables.

#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAXINTATOM 0xC000

WINBASEAPI ATOM WINAPI GlobalAddAtomA(LPCSTR name);
WINBASEAPI ATOM WINAPI GlobalFindAtomA(LPCSTR name);
WINBASEAPI ATOM WINAPI GlobalDeleteAtom(ATOM atom);  // 0 on success, else the atom
WINBASEAPI UINT WINAPI GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size);
WINBASEAPI ATOM WINAPI AddAtomA(LPCSTR name);
WINBASEAPI ATOM WINAPI FindAtomA(LPCSTR name);
WINBASEAPI ATOM WINAPI DeleteAtom(ATOM atom);  // 0 on success, else the atom
WINBASEAPI UINT WINAPI GetAtomNameA(ATOM atom, LPSTR buffer, int size);

// ---------------------------------------------------------------------------------------
// Window classes.

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000
#define CS_IME 0x00010000
#define CS_DROPSHADOW 0x00020000

typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA, *PWNDCLASSA, *LPWNDCLASSA;

typedef struct tagWNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXA, *PWNDCLASSEXA, *LPWNDCLASSEXA;

typedef WNDCLASSA WNDCLASS;
typedef WNDCLASSEXA WNDCLASSEX;

static_assert(sizeof(WNDCLASSA) == 72 && offsetof(WNDCLASSA, cbWndExtra) == 20 &&
                  offsetof(WNDCLASSA, hbrBackground) == 48 && offsetof(WNDCLASSA, lpszClassName) == 64,
              "WNDCLASSA layout");
static_assert(sizeof(WNDCLASSEXA) == 80 && offsetof(WNDCLASSEXA, lpfnWndProc) == 8 &&
                  offsetof(WNDCLASSEXA, lpszClassName) == 64 && offsetof(WNDCLASSEXA, hIconSm) == 72,
              "WNDCLASSEXA layout");

// Class words. As on 64-bit Windows, the words that hold pointers or handles have GCLP_
// indexes and are reached only through GetClassLongPtrA / SetClassLongPtrA (GetClassLongA
// refuses them with ERROR_INVALID_INDEX); offsets from 0 up address the class's extra bytes.
#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCLP_HICONSM (-34)

WINBASEAPI ATOM WINAPI RegisterClassA(const WNDCLASSA* wndClass);
WINBASEAPI ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wndClass);
WINBASEAPI BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
// Both return the class atom (nonzero) when the class is found.
WINBASEAPI BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wndClass);
WINBASEAPI BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA wndClass);
WINBASEAPI int WINAPI GetClassNameA(HWND window, LPSTR buffer, int size);
WINBASEAPI DWORD WINAPI GetClassLongA(HWND window, int index);
WINBASEAPI DWORD WINAPI SetClassLongA(HWND window, int index, LONG value);
WINBASEAPI ULONG_PTR WINAPI GetClassLongPtrA(HWND window, int index);
WINBASEAPI ULONG_PTR WINAPI SetClassLongPtrA(HWND window, int index, LONG_PTR value);
WINBASEAPI WORD WINAPI GetClassWord(HWND window, int index);
WINBASEAPI WORD WINAPI SetClassWord(HWND window, int index, WORD value);

// ---------------------------------------------------------------------------------------
// Window styles.

#define WS_OVERLAPPED 0x00000000
#define WS_POPUP 0x80000000
#define WS_CHILD 0x40000000
#define WS_MINIMIZE 0x20000000
#define WS_VISIBLE 0x10000000
#define WS_DISABLED 0x08000000
#define WS_CLIPSIBLINGS 0x04000000
#define WS_CLIPCHILDREN 0x02000000
#define WS_MAXIMIZE 0x01000000
#define WS_CAPTION 0x00C00000
#define WS_BORDER 0x00800000
#define WS_DLGFRAME 0x00400000
#define WS_VSCROLL 0x00200000
#define WS_HSCROLL 0x00100000
#define WS_SYSMENU 0x00080000
#define WS_THICKFRAME 0x00040000
#define WS_GROUP 0x00020000
#define WS_TABSTOP 0x00010000
#define WS_MINIMIZEBOX 0x00020000
#define WS_MAXIMIZEBOX 0x00010000
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001
#define WS_EX_NOPARENTNOTIFY 0x00000004
#define WS_EX_TOPMOST 0x00000008
#define WS_EX_ACCEPTFILES 0x00000010
#define WS_EX_TRANSPARENT 0x00000020
#define WS_EX_MDICHILD 0x00000040
#define WS_EX_TOOLWINDOW 0x00000080
#define WS_EX_WINDOWEDGE 0x00000100
#define WS_EX_CLIENTEDGE 0x00000200
#define WS_EX_CONTEXTHELP 0x00000400
#define WS_EX_RIGHT 0x00001000
#define WS_EX_LEFT 0x00000000
#define WS_EX_RTLREADING 0x00002000
#define WS_EX_LTRREADING 0x00000000
#define WS_EX_LEFTSCROLLBAR 0x00004000
#define WS_EX_RIGHTSCROLLBAR 0x00000000
#define WS_EX_CONTROLPARENT 0x00010000
#define WS_EX_STATICEDGE 0x00020000
#define WS_EX_APPWINDOW 0x00040000
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
#define WS_EX_PALETTEWINDOW (WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST)

#define CW_USEDEFAULT ((int)0x80000000)

#define HWND_DESKTOP ((HWND)0)
#define HWND_BROADCAST ((HWND)0xffff)
#define HWND_MESSAGE ((HWND)-3)

// The creation parameters that WM_NCCREATE and WM_CREATE carry in lParam.
typedef struct tagCREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;
typedef CREATESTRUCTA CREATESTRUCT;
typedef LPCREATESTRUCTA LPCREATESTRUCT;
static_assert(sizeof(CREATESTRUCTA) == 80 && offsetof(CREATESTRUCTA, cy) == 32 && offsetof(CREATESTRUCTA, x) == 44 &&
                  offsetof(CREATESTRUCTA, lpszName) == 56 && offsetof(CREATESTRUCTA, dwExStyle) == 72,
              "CREATESTRUCTA layout");

// Window words. As on 64-bit Windows, the words that hold pointers or handles have GWLP_
// indexes and are reached only through GetWindowLongPtrA / SetWindowLongPtrA
// (GetWindowLongA refuses them with ERROR_INVALID_INDEX); offsets from 0 up address the
// window's extra bytes, where a pointer takes 8 bytes.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWLP_ID GWL_ID
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
// The extra bytes a dialog class reserves for the dialog manager, and its words there
// (the result, the dialog procedure and the user word, each pointer-sized).
#define DLGWINDOWEXTRA 48
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16

// ---------------------------------------------------------------------------------------
// Messages.

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_WININICHANGE 0x001A
#define WM_DEVMODECHANGE 0x001B
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_TIMECHANGE 0x001E
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_DISPLAYCHANGE 0x007E
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define ICON_SMALL 0
#define ICON_BIG 1
#define ICON_SMALL2 2
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_PARENTNOTIFY 0x0210
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIACTIVATE 0x0222
#define WM_USER 0x0400
#define WM_APP 0x8000

WINBASEAPI HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                       int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                       LPVOID param);
#define CreateWindowA(className, windowName, style, x, y, width, height, parent, menu, instance, param) \
  CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menu, instance, param)
WINBASEAPI BOOL WINAPI DestroyWindow(HWND window);
WINBASEAPI BOOL WINAPI IsWindow(HWND window);
WINBASEAPI HWND WINAPI GetParent(HWND window);
WINBASEAPI HWND WINAPI GetDesktopWindow(void);
WINBASEAPI LONG WINAPI GetWindowLongA(HWND window, int index);
WINBASEAPI LONG WINAPI SetWindowLongA(HWND window, int index, LONG value);
WINBASEAPI LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
WINBASEAPI LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
WINBASEAPI WORD WINAPI GetWindowWord(HWND window, int index);
WINBASEAPI WORD WINAPI SetWindowWord(HWND window, int index, WORD value);
WINBASEAPI LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINBASEAPI LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINBASEAPI LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINBASEAPI BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
WINBASEAPI int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int size);
WINBASEAPI int WINAPI GetWindowTextLengthA(HWND window);
// A property name is a string or an atom (MAKEINTATOM); string names are kept as global
// atoms while the property exists.
WINBASEAPI BOOL WINAPI SetPropA(HWND window, LPCSTR name, HANDLE data);
WINBASEAPI HANDLE WINAPI GetPropA(HWND window, LPCSTR name);
WINBASEAPI HANDLE WINAPI RemovePropA(HWND window, LPCSTR name);

// ---------------------------------------------------------------------------------------
// Message queues. Each thread has its own queue of posted messages; sent messages are
// direct calls. WM_TIMER is made when the queue is empty and a timer is due on the
// process clock (win32/time.h), WM_QUIT when the thread asked to quit and nothing else
// is posted.

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;
static_assert(sizeof(MSG) == 48 && offsetof(MSG, time) == 32 && offsetof(MSG, pt) == 36, "MSG layout");

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define WM_NCMOUSEMOVE 0x00A0
#define WM_KEYFIRST 0x0100
#define WM_DEADCHAR 0x0103
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0109
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSELAST 0x020A
#define WM_CANCELMODE 0x001F
#define WM_CHILDACTIVATE 0x0022
#define WM_QUERYOPEN 0x0013
#define WM_CAPTURECHANGED 0x0215

typedef VOID(CALLBACK* TIMERPROC)(HWND window, UINT message, UINT_PTR id, DWORD time);
#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

WINBASEAPI BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINBASEAPI BOOL WINAPI PostThreadMessageA(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam);
// 0 for WM_QUIT, -1 for an invalid window, else nonzero.
WINBASEAPI BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT first, UINT last);
WINBASEAPI BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
WINBASEAPI BOOL WINAPI TranslateMessage(const MSG* msg);
WINBASEAPI LRESULT WINAPI DispatchMessageA(const MSG* msg);
WINBASEAPI UINT WINAPI RegisterWindowMessageA(LPCSTR name);
WINBASEAPI VOID WINAPI PostQuitMessage(int exitCode);
// TRUE while a window procedure runs for a message sent from another thread.
WINBASEAPI BOOL WINAPI InSendMessage(void);
// Waits until the thread's queue has a message (a due timer counts).
WINBASEAPI BOOL WINAPI WaitMessage(void);

// Messages between processes. The top-level windows of the user's other processes on this
// system folder are reached over their process endpoints (win32/sync.h) while those
// processes take messages: FindWindowA and FindWindowExA (no parent) look there after this
// process's own windows; SendMessageA, PostMessageA, SendMessageCallbackA, GetClassNameA,
// GetWindowTextA, IsWindow and GetWindowThreadProcessId take their handles, and
// HWND_BROADCAST reaches them too. Only messages whose parameters are plain values cross:
// WM_NULL, WM_CLOSE, WM_COPYDATA (its data is copied; its wParam, the sender's window,
// becomes a handle of that window in the receiver) and WM_USER and above; registered
// messages go by their names, so each process sees its own number for the same name. Any
// other message to a window of another process fails with ERROR_INVALID_PARAMETER. A
// process waiting for the answer of another serves the messages that come in meanwhile.
#define WM_COPYDATA 0x004A
typedef struct tagCOPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  PVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;
typedef VOID(CALLBACK* SENDASYNCPROC)(HWND window, UINT message, ULONG_PTR data, LRESULT result);
// Sends without waiting: the call-back gets the answer of each window that handled the
// message (for a window of another process, in a later PeekMessageA or GetMessageA of the
// calling thread); a window of this process answers at once.
WINBASEAPI BOOL WINAPI SendMessageCallbackA(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                            SENDASYNCPROC callback, ULONG_PTR data);
#define SendMessageCallback SendMessageCallbackA

// Message filter hooks. The modal loop of a dialog hands each message it takes to
// CallMsgFilterA(msg, MSGF_DIALOGBOX) before acting on it; the thread's WH_MSGFILTER
// hooks see it newest first, and one that answers nonzero takes the message from the
// loop. Only WH_MSGFILTER is kept, for one thread or (thread id 0) for all.
VR_DECLARE_HANDLE(HHOOK);
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
#define WH_MSGFILTER (-1)
#ifndef ERROR_INVALID_HOOK_HANDLE
#define ERROR_INVALID_HOOK_HANDLE 1404
#endif
#ifndef ERROR_INVALID_HOOK_FILTER
#define ERROR_INVALID_HOOK_FILTER 1426
#endif
#ifndef ERROR_INVALID_FILTER_PROC
#define ERROR_INVALID_FILTER_PROC 1427
#endif
WINBASEAPI HHOOK WINAPI SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE module, DWORD threadId);
WINBASEAPI BOOL WINAPI UnhookWindowsHookEx(HHOOK hook);
// Passes the message on to the hook after `hook`; 0 at the end of the chain.
WINBASEAPI LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
WINBASEAPI BOOL WINAPI CallMsgFilterA(LPMSG msg, int code);
WINBASEAPI DWORD WINAPI GetMessageTime(void);
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)
#define MWMO_WAITALL 0x0001
#define MWMO_ALERTABLE 0x0002
#define MWMO_INPUTAVAILABLE 0x0004
#ifndef WAIT_OBJECT_0
#define WAIT_OBJECT_0 0x00000000
#endif
#ifndef WAIT_TIMEOUT
#define WAIT_TIMEOUT 258
#endif
#ifndef WAIT_FAILED
#define WAIT_FAILED 0xFFFFFFFFu
#endif
#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif
// High word: the QS_* kinds of message in the queue; low word: those new since the last call.
WINBASEAPI DWORD WINAPI GetQueueStatus(UINT flags);
// Whether mouse button or key input waits in the queue.
WINBASEAPI BOOL WINAPI GetInputState(void);
WINBASEAPI DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                                  DWORD wakeMask);
WINBASEAPI DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD ms, DWORD wakeMask,
                                                    DWORD flags);
WINBASEAPI UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
WINBASEAPI BOOL WINAPI KillTimer(HWND window, UINT_PTR id);

// Virtual keys and the keyboard state that TranslateMessage reads (US layout). The
// state is the thread's own: 0x80 key down, 0x01 toggled.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
WINBASEAPI SHORT WINAPI GetKeyState(int key);
WINBASEAPI BOOL WINAPI GetKeyboardState(PBYTE state);
WINBASEAPI BOOL WINAPI SetKeyboardState(PBYTE state);

// ---------------------------------------------------------------------------------------
// The caret. It is hidden when made: ShowCaret shows it; hiding and showing count. A
// bitmap of (HBITMAP)1 makes a grey caret, null a solid one.

WINBASEAPI BOOL WINAPI CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
WINBASEAPI BOOL WINAPI DestroyCaret(void);
WINBASEAPI BOOL WINAPI HideCaret(HWND window);
WINBASEAPI BOOL WINAPI ShowCaret(HWND window);
WINBASEAPI BOOL WINAPI SetCaretPos(int x, int y);
WINBASEAPI BOOL WINAPI GetCaretPos(LPPOINT point);
WINBASEAPI UINT WINAPI GetCaretBlinkTime(void);
WINBASEAPI BOOL WINAPI SetCaretBlinkTime(UINT ms);

// ---------------------------------------------------------------------------------------
// The clipboard, shared by the processes of the system. Data are global memory handles
// (drawing objects for CF_BITMAP and CF_PALETTE) that the clipboard owns once set.

#ifndef ERROR_NOT_FOUND
#define ERROR_NOT_FOUND 1168
#endif
#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418
#endif
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_DIBV5 17
#define CF_OWNERDISPLAY 0x0080
#define CF_DSPTEXT 0x0081
#define CF_DSPBITMAP 0x0082
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF
#define WM_RENDERFORMAT 0x0305
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307
#define WM_DRAWCLIPBOARD 0x0308
#define WM_CHANGECBCHAIN 0x030D

WINBASEAPI BOOL WINAPI OpenClipboard(HWND window);
WINBASEAPI BOOL WINAPI CloseClipboard(void);
WINBASEAPI BOOL WINAPI EmptyClipboard(void);
WINBASEAPI HANDLE WINAPI SetClipboardData(UINT format, HANDLE data);
WINBASEAPI HANDLE WINAPI GetClipboardData(UINT format);
WINBASEAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format);
WINBASEAPI int WINAPI CountClipboardFormats(void);
WINBASEAPI UINT WINAPI EnumClipboardFormats(UINT format);
WINBASEAPI UINT WINAPI RegisterClipboardFormatA(LPCSTR name);
WINBASEAPI int WINAPI GetClipboardFormatNameA(UINT format, LPSTR buffer, int size);
WINBASEAPI HWND WINAPI GetClipboardOwner(void);
WINBASEAPI HWND WINAPI GetOpenClipboardWindow(void);
WINBASEAPI DWORD WINAPI GetClipboardSequenceNumber(void);
WINBASEAPI HWND WINAPI SetClipboardViewer(HWND window);
WINBASEAPI HWND WINAPI GetClipboardViewer(void);
WINBASEAPI BOOL WINAPI ChangeClipboardChain(HWND remove, HWND next);

// ---------------------------------------------------------------------------------------
// Rectangles.

WINBASEAPI BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
WINBASEAPI BOOL WINAPI SetRectEmpty(LPRECT rect);
WINBASEAPI BOOL WINAPI CopyRect(LPRECT to, const RECT* from);
WINBASEAPI BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
WINBASEAPI BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
WINBASEAPI BOOL WINAPI IsRectEmpty(const RECT* rect);
WINBASEAPI BOOL WINAPI EqualRect(const RECT* a, const RECT* b);
WINBASEAPI BOOL WINAPI PtInRect(const RECT* rect, POINT point);
WINBASEAPI BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b);
WINBASEAPI BOOL WINAPI UnionRect(LPRECT out, const RECT* a, const RECT* b);
WINBASEAPI BOOL WINAPI SubtractRect(LPRECT out, const RECT* a, const RECT* b);

// ---------------------------------------------------------------------------------------
// Input: mouse and keyboard messages, hit testing, key maps of the US layout.

#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSEHWHEEL 0x020E
// One notch of the wheel; the delta is the signed high word of wParam.
#define WHEEL_DELTA 120
#define GET_WHEEL_DELTA_WPARAM(wParam) ((short)HIWORD(wParam))
#define GET_KEYSTATE_WPARAM(wParam) (LOWORD(wParam))
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_SIZING 0x0214
#define WM_MOVING 0x0216

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// WM_NCHITTEST answers.
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTREDUCE HTMINBUTTON
#define HTZOOM HTMAXBUTTON
#define HTCLOSE 20
#define HTHELP 21

// WM_MOUSEACTIVATE answers.
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// WM_SYSCOMMAND commands (the low four bits are the system's own).
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
#define SC_CONTEXTHELP 0xF180
#define SC_ICON SC_MINIMIZE
#define SC_ZOOM SC_MAXIMIZE

// WM_SIZING edges.
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_CLEAR 0x0C
#define VK_PAUSE 0x13
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_SEPARATOR 0x6C
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

// Bits of the high word of a key message's lParam.
#define KF_EXTENDED 0x0100
#define KF_DLGMODE 0x0800
#define KF_MENUMODE 0x1000
#define KF_ALTDOWN 0x2000
#define KF_REPEAT 0x4000
#define KF_UP 0x8000

#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3

#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
#define KEYEVENTF_UNICODE 0x0004
#define KEYEVENTF_SCANCODE 0x0008
#define MOUSEEVENTF_MOVE 0x0001
#define MOUSEEVENTF_LEFTDOWN 0x0002
#define MOUSEEVENTF_LEFTUP 0x0004
#define MOUSEEVENTF_RIGHTDOWN 0x0008
#define MOUSEEVENTF_RIGHTUP 0x0010
#define MOUSEEVENTF_MIDDLEDOWN 0x0020
#define MOUSEEVENTF_MIDDLEUP 0x0040
#define MOUSEEVENTF_WHEEL 0x0800
#define MOUSEEVENTF_ABSOLUTE 0x8000
#define INPUT_MOUSE 0
#define INPUT_KEYBOARD 1
#define INPUT_HARDWARE 2

typedef struct tagMOUSEINPUT {
  LONG dx;
  LONG dy;
  DWORD mouseData;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
} MOUSEINPUT;
typedef struct tagKEYBDINPUT {
  WORD wVk;
  WORD wScan;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
} KEYBDINPUT;
typedef struct tagHARDWAREINPUT {
  DWORD uMsg;
  WORD wParamL;
  WORD wParamH;
} HARDWAREINPUT;
typedef struct tagINPUT {
  DWORD type;
  union {
    MOUSEINPUT mi;
    KEYBDINPUT ki;
    HARDWAREINPUT hi;
  };
} INPUT, *PINPUT, *LPINPUT;
static_assert(sizeof(MOUSEINPUT) == 32 && sizeof(KEYBDINPUT) == 24 && sizeof(INPUT) == 40 && offsetof(INPUT, ki) == 8,
              "INPUT layout");

WINBASEAPI SHORT WINAPI GetAsyncKeyState(int key);
WINBASEAPI UINT WINAPI MapVirtualKeyA(UINT code, UINT type);
WINBASEAPI int WINAPI GetKeyNameTextA(LONG lParam, LPSTR buffer, int size);
// Low byte: the virtual key; high byte: 1 shift, 2 control, 4 alt. -1 for none.
WINBASEAPI SHORT WINAPI VkKeyScanA(CHAR ch);
WINBASEAPI int WINAPI ToAscii(UINT key, UINT scanCode, const BYTE* keyState, LPWORD chars, UINT flags);
WINBASEAPI VOID WINAPI keybd_event(BYTE key, BYTE scan, DWORD flags, ULONG_PTR extra);
WINBASEAPI VOID WINAPI mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra);
WINBASEAPI UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size);
WINBASEAPI BOOL WINAPI GetCursorPos(LPPOINT point);
WINBASEAPI BOOL WINAPI SetCursorPos(int x, int y);
// A null rectangle frees the cursor.
WINBASEAPI BOOL WINAPI ClipCursor(const RECT* rect);
WINBASEAPI BOOL WINAPI GetClipCursor(LPRECT rect);
WINBASEAPI UINT WINAPI GetDoubleClickTime(void);
WINBASEAPI BOOL WINAPI SetDoubleClickTime(UINT ms);
// The screen position of the last message retrieved (x low word, y high word).
WINBASEAPI DWORD WINAPI GetMessagePos(void);
WINBASEAPI HCURSOR WINAPI SetCursor(HCURSOR cursor);
WINBASEAPI HCURSOR WINAPI GetCursor(void);
// The display counter: the cursor shows while it is >= 0.
WINBASEAPI int WINAPI ShowCursor(BOOL show);
WINBASEAPI BOOL WINAPI DragDetect(HWND window, POINT point);

// ---------------------------------------------------------------------------------------
// Window position, size, state and z-order.

typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;
static_assert(sizeof(WINDOWPOS) == 40 && offsetof(WINDOWPOS, flags) == 32, "WINDOWPOS layout");

typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;
static_assert(sizeof(MINMAXINFO) == 40 && offsetof(MINMAXINFO, ptMaxTrackSize) == 32, "MINMAXINFO layout");

typedef struct tagNCCALCSIZE_PARAMS {
  RECT rgrc[3];
  PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;
static_assert(sizeof(NCCALCSIZE_PARAMS) == 56, "NCCALCSIZE_PARAMS layout");

typedef struct tagWINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
} WINDOWPLACEMENT, *PWINDOWPLACEMENT, *LPWINDOWPLACEMENT;
static_assert(sizeof(WINDOWPLACEMENT) == 44 && offsetof(WINDOWPLACEMENT, rcNormalPosition) == 28,
              "WINDOWPLACEMENT layout");

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000
// Set by the window manager in WM_WINDOWPOSCHANGED when the client area did not move or
// change size.
#define SWP_NOCLIENTSIZE 0x0800
#define SWP_NOCLIENTMOVE 0x1000
#define SWP_STATECHANGED 0x8000

#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002

// WM_SIZE wParam.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4

// WM_ACTIVATE wParam.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6

#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004

typedef BOOL(CALLBACK* WNDENUMPROC)(HWND window, LPARAM lParam);

WINBASEAPI BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
WINBASEAPI BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Positions collected and applied together by EndDeferWindowPos.
typedef HANDLE HDWP;
WINBASEAPI HDWP WINAPI BeginDeferWindowPos(int count);
WINBASEAPI HDWP WINAPI DeferWindowPos(HDWP positions, HWND window, HWND insertAfter, int x, int y, int cx, int cy,
                                      UINT flags);
WINBASEAPI BOOL WINAPI EndDeferWindowPos(HDWP positions);
// Returns whether the window was visible before.
WINBASEAPI BOOL WINAPI ShowWindow(HWND window, int command);
WINBASEAPI BOOL WINAPI GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
WINBASEAPI BOOL WINAPI SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);
WINBASEAPI BOOL WINAPI IsIconic(HWND window);
WINBASEAPI BOOL WINAPI IsZoomed(HWND window);
// The window rectangle in screen coordinates; the client rectangle from (0, 0).
WINBASEAPI BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
WINBASEAPI BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
WINBASEAPI BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
WINBASEAPI BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
WINBASEAPI BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
WINBASEAPI BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
// Returns the x offset in the low word and the y offset in the high word.
WINBASEAPI int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
WINBASEAPI HWND WINAPI WindowFromPoint(POINT point);
WINBASEAPI HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point);
WINBASEAPI HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
WINBASEAPI BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam);
WINBASEAPI BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
WINBASEAPI BOOL WINAPI EnumThreadWindows(DWORD thread, WNDENUMPROC proc, LPARAM lParam);
WINBASEAPI HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName);
WINBASEAPI HWND WINAPI FindWindowExA(HWND parent, HWND after, LPCSTR className, LPCSTR windowName);
WINBASEAPI HWND WINAPI GetWindow(HWND window, UINT command);
WINBASEAPI HWND WINAPI GetTopWindow(HWND window);
WINBASEAPI HWND WINAPI GetAncestor(HWND window, UINT kind);
WINBASEAPI BOOL WINAPI IsWindowVisible(HWND window);
WINBASEAPI BOOL WINAPI IsWindowEnabled(HWND window);
WINBASEAPI BOOL WINAPI IsChild(HWND parent, HWND window);
// Returns whether the window was disabled before.
WINBASEAPI BOOL WINAPI EnableWindow(HWND window, BOOL enable);
WINBASEAPI HWND WINAPI SetParent(HWND window, HWND parent);
WINBASEAPI BOOL WINAPI BringWindowToTop(HWND window);
WINBASEAPI DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD process);

// ---------------------------------------------------------------------------------------
// Focus, activation and capture.

WINBASEAPI HWND WINAPI SetFocus(HWND window);
WINBASEAPI HWND WINAPI GetFocus(void);
WINBASEAPI HWND WINAPI SetActiveWindow(HWND window);
WINBASEAPI HWND WINAPI GetActiveWindow(void);
WINBASEAPI BOOL WINAPI SetForegroundWindow(HWND window);
WINBASEAPI HWND WINAPI GetForegroundWindow(void);
WINBASEAPI HWND WINAPI SetCapture(HWND window);
WINBASEAPI BOOL WINAPI ReleaseCapture(void);
WINBASEAPI HWND WINAPI GetCapture(void);

// ---------------------------------------------------------------------------------------
// System colours and metrics.

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT

WINBASEAPI DWORD WINAPI GetSysColor(int index);
// The system's brush of a colour index; it belongs to the system and is never deleted.
WINBASEAPI HBRUSH WINAPI GetSysColorBrush(int index);
// Changes system colours for the process at once: drawing and the system brushes follow.
WINBASEAPI BOOL WINAPI SetSysColors(int count, const INT* indexes, const COLORREF* colours);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_PENWINDOWS 41
#define SM_DBCSENABLED 42
#define SM_CMOUSEBUTTONS 43
#define SM_SECURE 44
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXMINSPACING 47
#define SM_CYMINSPACING 48
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXSMSIZE 52
#define SM_CYSMSIZE 53
#define SM_CXMENUSIZE 54
#define SM_CYMENUSIZE 55
#define SM_ARRANGE 56
#define SM_CXMINIMIZED 57
#define SM_CYMINIMIZED 58
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_NETWORK 63
#define SM_CLEANBOOT 67
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_SHOWSOUNDS 70
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_SLOWMACHINE 73
#define SM_MIDEASTENABLED 74
#define SM_MOUSEWHEELPRESENT 75
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_SAMEDISPLAYFORMAT 81
#define SM_CXFOCUSBORDER 83
#define SM_CYFOCUSBORDER 84
#define SM_REMOTESESSION 0x1000

WINBASEAPI int WINAPI GetSystemMetrics(int index);

// System parameters: only the non-client metrics are kept (the classic look's fonts and sizes).
#define SPI_GETNONCLIENTMETRICS 0x0029
#define SPI_GETWORKAREA 0x0030
typedef struct tagNONCLIENTMETRICSA {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTA lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTA lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTA lfMenuFont;
  LOGFONTA lfStatusFont;
  LOGFONTA lfMessageFont;
} NONCLIENTMETRICSA, *LPNONCLIENTMETRICSA;
typedef NONCLIENTMETRICSA NONCLIENTMETRICS;
static_assert(sizeof(NONCLIENTMETRICSA) == 340 && offsetof(NONCLIENTMETRICSA, lfStatusFont) == 220 &&
                  offsetof(NONCLIENTMETRICSA, lfMessageFont) == 280,
              "NONCLIENTMETRICSA layout");
// SPI_GETNONCLIENTMETRICS fills the record at `param` (its cbSize set to 340), SPI_GETWORKAREA
// the RECT at `param` with the screen's area that no bar of the desktop covers; other actions
// and a wrong size fail with ERROR_INVALID_PARAMETER.
WINBASEAPI BOOL WINAPI SystemParametersInfoA(UINT action, UINT uiParam, PVOID param, UINT winIni);
#define SystemParametersInfo SystemParametersInfoA

// ---------------------------------------------------------------------------------------
// Message boxes and beeps.

#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
#define MB_CANCELTRYCONTINUE 0x00000006
#define MB_ICONHAND 0x00000010
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONASTERISK 0x00000040
#define MB_USERICON 0x00000080
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000
#define MB_DEFBUTTON2 0x00000100
#define MB_DEFBUTTON3 0x00000200
#define MB_DEFBUTTON4 0x00000300
#define MB_APPLMODAL 0x00000000
#define MB_SYSTEMMODAL 0x00001000
#define MB_TASKMODAL 0x00002000
#define MB_HELP 0x00004000
#define MB_NOFOCUS 0x00008000
#define MB_SETFOREGROUND 0x00010000
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000
#define MB_TOPMOST 0x00040000
#define MB_RIGHT 0x00080000
#define MB_RTLREADING 0x00100000
#define MB_SERVICE_NOTIFICATION 0x00200000
#define MB_TYPEMASK 0x0000000F
#define MB_ICONMASK 0x000000F0
#define MB_DEFMASK 0x00000F00
#define MB_MODEMASK 0x00003000
#define MB_MISCMASK 0x0000C000

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// Returns the button pressed, 0 on failure (invalid owner or style).
WINBASEAPI int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// type: 0xFFFFFFFF (simple beep), MB_OK or one of the MB_ICON* values.
WINBASEAPI BOOL WINAPI MessageBeep(UINT type);
// A tone of a frequency (hertz) and duration (milliseconds).
WINBASEAPI BOOL WINAPI Beep(DWORD frequency, DWORD duration);

// ---------------------------------------------------------------------------------------
// Painting. Every top-level window (and the screen) has a 32-bit surface of its size;
// child windows draw into their top-level window's surface, clipped to themselves. Each
// window has an update region; WM_PAINT comes from the queue when nothing else is there.

#define WM_SYNCPAINT 0x0088
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // the background still needs erasing (WM_ERASEBKGND answered 0)
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;
static_assert(sizeof(PAINTSTRUCT) == 72 && offsetof(PAINTSTRUCT, rcPaint) == 12 &&
                  offsetof(PAINTSTRUCT, fRestore) == 28,
              "PAINTSTRUCT layout");

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

#define DCX_WINDOW 0x00000001
#define DCX_CACHE 0x00000002
#define DCX_NORESETATTRS 0x00000004
#define DCX_CLIPCHILDREN 0x00000008
#define DCX_CLIPSIBLINGS 0x00000010
#define DCX_PARENTCLIP 0x00000020
#define DCX_EXCLUDERGN 0x00000040
#define DCX_INTERSECTRGN 0x00000080
#define DCX_EXCLUDEUPDATE 0x00000100
#define DCX_INTERSECTUPDATE 0x00000200
#define DCX_LOCKWINDOWUPDATE 0x00000400
#define DCX_VALIDATE 0x00200000

#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004
#define SW_SMOOTHSCROLL 0x0010

// Region kinds that ScrollWindowEx answers (the drawing layer's region calls use them too).
#ifndef ERROR
#define ERROR 0
#endif
#ifndef NULLREGION
#define NULLREGION 1
#endif
#ifndef SIMPLEREGION
#define SIMPLEREGION 2
#endif
#ifndef COMPLEXREGION
#define COMPLEXREGION 3
#endif

// GetDC(NULL) is the whole screen. A window's context draws into its client area, minus
// its children with WS_CLIPCHILDREN and minus the siblings above it with WS_CLIPSIBLINGS.
WINBASEAPI HDC WINAPI GetDC(HWND window);
WINBASEAPI HDC WINAPI GetDCEx(HWND window, HRGN clip, DWORD flags);
WINBASEAPI HDC WINAPI GetWindowDC(HWND window);
WINBASEAPI int WINAPI ReleaseDC(HWND window, HDC dc);
WINBASEAPI HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
WINBASEAPI BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
// Rectangles are in client coordinates; null stands for the whole client area.
WINBASEAPI BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
WINBASEAPI BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
WINBASEAPI BOOL WINAPI InvalidateRgn(HWND window, HRGN region, BOOL erase);
WINBASEAPI BOOL WINAPI ValidateRgn(HWND window, HRGN region);
// Whether the update region is not empty; with `erase` a pending erase is done first.
WINBASEAPI BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
WINBASEAPI int WINAPI GetUpdateRgn(HWND window, HRGN region, BOOL erase);
WINBASEAPI BOOL WINAPI UpdateWindow(HWND window);
WINBASEAPI BOOL WINAPI RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
WINBASEAPI int WINAPI ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                                     LPRECT updateRect, UINT flags);
WINBASEAPI BOOL WINAPI ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip);
WINBASEAPI HWND WINAPI WindowFromDC(HDC dc);

// ---------------------------------------------------------------------------------------
// Cursors and icons. The system cursors and icons have fixed handles.
// Not built: the cursor and icon support of the window manager, with which cursors and icons
// from a module's resources come.

// The predefined system bitmaps (LoadBitmapA with a null instance).
#define OBM_CLOSE 32754
#define OBM_UPARROW 32753
#define OBM_DNARROW 32752
#define OBM_RGARROW 32751
#define OBM_LFARROW 32750
#define OBM_REDUCE 32749
#define OBM_ZOOM 32748
#define OBM_RESTORE 32747
#define OBM_REDUCED 32746
#define OBM_ZOOMD 32745
#define OBM_RESTORED 32744
#define OBM_UPARROWD 32743
#define OBM_DNARROWD 32742
#define OBM_RGARROWD 32741
#define OBM_LFARROWD 32740
#define OBM_MNARROW 32739
#define OBM_COMBO 32738
#define OBM_UPARROWI 32737
#define OBM_DNARROWI 32736
#define OBM_RGARROWI 32735
#define OBM_LFARROWI 32734
#define OBM_OLD_CLOSE 32767
#define OBM_SIZE 32766
#define OBM_OLD_UPARROW 32765
#define OBM_OLD_DNARROW 32764
#define OBM_OLD_RGARROW 32763
#define OBM_OLD_LFARROW 32762
#define OBM_BTSIZE 32761
#define OBM_CHECK 32760
#define OBM_CHECKBOXES 32759
#define OBM_BTNCORNERS 32758
#define OBM_OLD_REDUCE 32757
#define OBM_OLD_ZOOM 32756
#define OBM_OLD_RESTORE 32755
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_WINLOGO MAKEINTRESOURCEA(32517)
#define IDI_ERROR IDI_HAND
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_INFORMATION IDI_ASTERISK

// With a null instance: the system cursor or icon of that id, or null with
// ERROR_RESOURCE_NAME_NOT_FOUND for an unknown id.
WINBASEAPI HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
WINBASEAPI HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);

#ifndef ERROR_INVALID_CURSOR_HANDLE
#define ERROR_INVALID_CURSOR_HANDLE 1402
#endif
#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13
#endif

typedef struct _ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;
static_assert(sizeof(ICONINFO) == 32 && offsetof(ICONINFO, hbmMask) == 16, "ICONINFO layout");

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_COLOR 0x00000002
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_VGACOLOR 0x00000080
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008

// Icons and cursors of a module are its RT_GROUP_ICON / RT_GROUP_CURSOR resources (the
// image nearest the system size); those loaded by LoadIconA, LoadCursorA and LR_SHARED are
// shared and never freed. Files are .ico, .cur and .bmp (LR_LOADFROMFILE, DOS paths).
WINBASEAPI HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name);
WINBASEAPI HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
WINBASEAPI HICON WINAPI CreateIconFromResource(PBYTE bits, DWORD size, BOOL icon, DWORD version);
WINBASEAPI HICON WINAPI CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version, int cx, int cy,
                                                 UINT flags);
WINBASEAPI int WINAPI LookupIconIdFromDirectoryEx(PBYTE dir, BOOL icon, int cx, int cy, UINT flags);
WINBASEAPI HICON WINAPI CreateIconIndirect(PICONINFO info);
WINBASEAPI HICON WINAPI CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPerPixel,
                                   const BYTE* andBits, const BYTE* xorBits);
WINBASEAPI HCURSOR WINAPI CreateCursor(HINSTANCE instance, int xHotspot, int yHotspot, int width, int height,
                                       const void* andPlane, const void* xorPlane);
// The bitmaps returned are the caller's to delete.
WINBASEAPI BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info);
WINBASEAPI HICON WINAPI CopyIcon(HICON icon);
WINBASEAPI BOOL WINAPI DestroyIcon(HICON icon);
WINBASEAPI BOOL WINAPI DestroyCursor(HCURSOR cursor);
WINBASEAPI BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon);
WINBASEAPI BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH brush,
                                  UINT flags);

// Drawing an image in a state: text (DST_TEXT, DST_PREFIXTEXT with '&' underlining), a
// bitmap, an icon, or the caller's procedure (DST_COMPLEX), normal, disabled (embossed in the
// highlight and shadow colours), or mono (in the brush's colour).
typedef BOOL(CALLBACK* DRAWSTATEPROC)(HDC dc, LPARAM data, WPARAM wData, int cx, int cy);
typedef BOOL(CALLBACK* GRAYSTRINGPROC)(HDC dc, LPARAM data, int count);
#define DST_COMPLEX 0x0000
#define DST_TEXT 0x0001
#define DST_PREFIXTEXT 0x0002
#define DST_ICON 0x0003
#define DST_BITMAP 0x0004
#define DSS_NORMAL 0x0000
#define DSS_UNION 0x0010
#define DSS_DISABLED 0x0020
#define DSS_MONO 0x0080
#define DSS_RIGHT 0x8000
WINBASEAPI BOOL WINAPI DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wData, int x, int y,
                                  int cx, int cy, UINT flags);
// Grey text: the text (or what the procedure draws) in the brush's colour, COLOR_GRAYTEXT
// without a brush.
WINBASEAPI BOOL WINAPI GrayStringA(HDC dc, HBRUSH brush, GRAYSTRINGPROC proc, LPARAM data, int count, int x, int y,
                                   int cx, int cy);
#define DrawState DrawStateA
#define GrayString GrayStringA

namespace vrplat {

// The process that sent the message the calling thread handles: another process of the user
// while its message is being handled here, else this process.
VRPLATAPI DWORD MessageSenderProcess();

// With the clipboard open: whether its text holds characters that the ANSI code page lacks, so
// that its CF_TEXT form shows stand-ins ("?" or a nearest letter) in their place.
VRPLATAPI bool ClipboardTextLosesLetters();

// The number of window-layer locks the calling thread holds: the mark a guarded call takes
// before it runs.
VRPLATAPI size_t HeldWindowLayerLocks();
// Gives back, newest first, the window-layer locks the calling thread took after the mark and
// still holds: the recovery of a guarded call that a fault ended inside the window layer,
// whose lock guards never ran their ends.
VRPLATAPI void ReleaseWindowLayerLocks(size_t mark);

}  // namespace vrplat

namespace vrplat::headless {

// Every MessageBeep since the last call (its type argument), oldest first; the log is
// emptied.
VRPLATAPI std::vector<UINT> TakeBeepLog();

}  // namespace vrplat::headless
