// The window manager's presenter interface: a presenter shows the top-level windows on a
// real display and feeds the display's input back through the real input path. The X11
// plug-in (libwinx11.so) implements it.
//
// The window manager (libwinuser) never links X11. When VANDREL_DISPLAY is "x11" (and
// VANDREL_HEADLESS is not set) it loads libwinx11.so from its own folder and calls the one
// entry below; the presenter then runs whenever a message loop of a thread finds nothing to
// do, for that thread's windows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "win32/types.h"

namespace vrplat::presenter {

// True when the environment asks for a display (VANDREL_DISPLAY=x11, VANDREL_HEADLESS not set).
VRPLATAPI bool Requested();
// Starts the presenter if the environment asks for it; true when it runs (also when it ran
// already). The message loops call it by themselves at their first idle moment.
VRPLATAPI bool Start();
// True while a presenter shows the windows.
VRPLATAPI bool Active();
// Shows what changed and takes the display's input now, for the calling thread's windows
// (the message loops do this when idle).
VRPLATAPI void Present();
// Closes the display: the X windows go, the windows stay and the display is headless again
// until the next Start().
VRPLATAPI void Stop();

// The window manager's side that the presenter calls, on the thread that owns the windows.
struct TopLevel {
  HWND handle;
  HWND owner;
  RECT rect;  // screen coordinates
  DWORD style;
  DWORD exStyle;
  bool shown;      // visible and not minimised
  bool minimized;  // visible and minimised
};
// The top-level windows of the calling thread, top of the z-order first.
VRPLATAPI std::vector<TopLevel> TopLevelWindows();
// Brings a copy of the window's pixels (0x00RRGGBB, rows top down, its whole window area)
// up to date: `copy` gets the surface's size and pixels, and firstRow..lastRow the rows that
// differed (firstRow > lastRow when none did). False when the window has no surface yet or
// is gone.
VRPLATAPI bool UpdateSurfaceCopy(HWND window, std::vector<uint32_t>& copy, int& width, int& height, int& firstRow,
                                 int& lastRow);
// The window text in UTF-8.
VRPLATAPI std::string TitleOf(HWND window);
// Gives the screen the size of the display it is shown on (at least 640 by 480, at most 16384
// each way). Only before anything has read the screen's format: false after that, unless the
// size asked is the size it has.
VRPLATAPI bool SetScreenSize(int width, int height);
// Input from the display: the wheel at a screen point (delta as WM_MOUSEWHEEL carries it,
// 120 a notch, positive away from the user); a request of the display to close a window
// (SC_CLOSE).
VRPLATAPI void Wheel(int x, int y, int delta);
VRPLATAPI void CloseRequest(HWND window);
// A request of the display to show a minimised window again (SC_RESTORE), or to minimise one
// that the display hid (SC_MINIMIZE).
VRPLATAPI void RestoreRequest(HWND window);
VRPLATAPI void MinimizeRequest(HWND window);
// The clipboard's text for another program of the display: UTF-8 with line feeds for line
// ends; false when the clipboard holds no text.
VRPLATAPI bool ClipboardText(std::string& utf8);

}  // namespace vrplat::presenter

extern "C" {
// What the presenter library offers. `open` connects to a display (null: $DISPLAY) and
// answers false when it cannot; `sync` presents the calling thread's windows and serves the
// display's events, `settled` telling that the thread's queue is empty, its paints done and
// the thread about to wait for more (then the display's questions whether the program is idle
// are answered, when the events read meanwhile gave the thread nothing new to do); `close`
// removes every X window and disconnects.
// The display's clipboard: `clipboardChanged` tells that ours changed (with text: the display
// is offered it, which ClipboardText gives when another program asks; without: no longer);
// `foreignClipboard` answers 1 when another program of the display holds the display's
// clipboard, with its text in `utf8` when one is given (empty when it gives none), else 0.
struct VrPresenterOps {
  int version;  // kVrPresenterVersion
  bool (*open)(const char* display);
  void (*sync)(bool settled);
  void (*close)();
  void (*clipboardChanged)(bool hasText);
  int (*foreignClipboard)(std::string* utf8);
};
// The entry that libwinx11.so exports.
VRPLATAPI const VrPresenterOps* VrX11Presenter();
}

constexpr int kVrPresenterVersion = 3;
