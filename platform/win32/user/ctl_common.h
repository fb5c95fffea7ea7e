// What the standard controls and the dialog manager share: the per-window state slot,
// notifications to the parent, the control colours and the dialog font.
#pragma once
#include <string>
#include "win32/controls.h"
#include "win32/dialogs.h"
#include "win32/gdi.h"
#include "win32/module.h"
#include "win32/string.h"
#include "win32/errors.h"
#include "win32/sysinfo.h"
#include "win32/time.h"
#include "vrplat/ctlstate.h"

// Last-error codes of the dialog manager and the scroll bars.
#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#endif
#ifndef ERROR_NO_SCROLLBARS
#define ERROR_NO_SCROLLBARS 1447L
#endif
#ifndef ERROR_INVALID_SCROLLBAR_RANGE
#define ERROR_INVALID_SCROLLBAR_RANGE 1448L
#endif

namespace vrctl {

// The code a list inside a combo box sends its combo box (WM_COMMAND) when the left button
// comes up on it.
constexpr int kListButtonUp = 0x1000;

inline DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }
inline int IdOf(HWND window) { return static_cast<int>(GetWindowLongA(window, GWL_ID)); }

// WM_COMMAND with the control's id and a notification code, to its parent (to its owner for
// a control that is no child).
void Notify(HWND control, int code);

// The brush of the WM_CTLCOLOR* answer of the parent, or the owner of a control that is no
// child (the default colours when it has none); the context gets the text and background
// colours.
HBRUSH ControlColor(HWND control, HDC dc, UINT message);

// The window text (up to any length).
std::string TextOf(HWND window);

// The character after a single '&' in a control text, 0 when there is none.
char MnemonicOf(const std::string& text);

// Windows-1252 case folding for compares without case.
char FoldChar(char c);
int CompareNoCase(const std::string& a, const std::string& b);

// The registration of the standard control classes (their procedures) at load.
void InstallControlClass(const char* name, WNDPROC proc);

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vrctl
