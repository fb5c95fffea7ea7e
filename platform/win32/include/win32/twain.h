// The scanner sources of the system: the library TWAIN_32.DLL lists the scanners of the host's
// scanner access library (none when it is not installed) and acquires an image from one of
// them, to memory as a packed DIB or to a .bmp file. Its entry points are looked up by name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "win32/types.h"
#include "win32/user.h"

// A source name fits a buffer of this many bytes, its terminator included.
constexpr int kTwainNameSize = 32;

enum : int { TWAIN_TO_FILE = 1, TWAIN_TO_MEMORY = 2 };

// What an acquisition hands its completion routine: success (1) or failure (0), the packed
// DIB of a memory acquisition (the routine owns it; null for a file), and the caller's data.
struct TwainResult {
  WORD success;
  HGLOBAL dib;
  void* user;
};
typedef void(WINAPI* TwainDoneProc)(TwainResult* result);

typedef LONG(WINAPI* LPTWAININIT)();
typedef LONG(WINAPI* LPTWAINEXIT)();
typedef LONG(WINAPI* LPTWAINOPENSESSION)(HWND window, LPCSTR applicationName);
typedef LONG(WINAPI* LPTWAINCLOSESESSION)(LONG session);
typedef LONG(WINAPI* LPTWAINGETSOURCECOUNT)(LONG session);
typedef LONG(WINAPI* LPTWAINGETSOURCEBYINDEX)(LONG session, LPSTR buffer, int size, int index);
typedef LONG(WINAPI* LPTWAINGETSOURCE)(LONG session, LPSTR buffer, int size);
typedef LONG(WINAPI* LPTWAINSETSESSIONSOURCE)(LONG session, LPCSTR name);
typedef LONG(WINAPI* LPTWAINSELECTSOURCE)(LONG session);
typedef LONG(WINAPI* LPTWAINACQUIRE)(LONG session, int mode, BOOL showUI, LPCSTR fileName, TwainDoneProc done,
                                     void* user);
typedef LONG(WINAPI* LPTWAINPROCESSMESSAGE)(const MSG* message, HWND window);

namespace vrplat {

// A frame as the scanner library describes it: grey or RGB, whether it is the page's last,
// the bytes and the pixels of a line, and the bits of a sample (8, or 1 for grey).
enum : int { kScanGrey = 0, kScanRgb = 1 };
struct ScanFrame {
  int format;
  bool lastFrame;
  int bytesPerLine, pixelsPerLine, depth;
};
// The page of a frame's bytes (as many whole lines as they hold) as a packed DIB: 8-bit grey
// with a grey palette, or 24-bit colour. False for a frame of another kind, one whose lines are
// shorter than their pixels, or one without a whole line.
VRPLATAPI bool PageFromFrame(const ScanFrame& frame, const std::uint8_t* raw, std::size_t size,
                             std::vector<std::uint8_t>* dib);

}  // namespace vrplat
