// The scanner link of the system: scanlink.dll keeps sessions with the Data Source Manager
// TWAIN_32.DLL (win32/twaindsm.h), lists and chooses its sources and acquires an image from one
// of them as a packed DIB, natively, to a .bmp file or through memory. Its routines are looked
// up by name; the frame checks below are those of the manager's scanner sources.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "win32/module.h"
#include "win32/types.h"
#include "win32/user.h"

// A source name fits a buffer of this many bytes, its terminator included.
constexpr int kTwainNameSize = 32;

enum : int { TWAIN_TO_NATIVE = 0, TWAIN_TO_FILE = 1, TWAIN_TO_MEMORY = 2 };

// What the scanner link hands an acquisition's completion routine, once per image: the kind
// (1 image delivered, 2 cancelled or closed by the source, 3 failed), the file written (file
// transfers), the packed DIB (the routine owns it; null when none) and the caller's value.
enum : LONG { TWAIN_DELIVERED = 1, TWAIN_CANCELLED = 2, TWAIN_FAILED = 3 };
struct TwainNotice {
  LONG kind;
  char fileName[260];
  HGLOBAL dib;
  void* user;
};
static_assert(offsetof(TwainNotice, dib) == 264, "TwainNotice layout");
typedef void(WINAPI* TwainDoneProc)(TwainNotice* notice);

typedef LONG(WINAPI* LPTWAININIT)();
typedef LONG(WINAPI* LPTWAINEXIT)();
typedef LONG(WINAPI* LPTWAINOPENSESSION)(HWND window, LPCSTR applicationName);
typedef LONG(WINAPI* LPTWAINCLOSESESSION)(LONG session);
typedef LONG(WINAPI* LPTWAINGETSOURCECOUNT)(LONG session);
typedef LONG(WINAPI* LPTWAINGETSOURCEBYINDEX)(LONG session, LPSTR buffer, int size, int index);
typedef LONG(WINAPI* LPTWAINGETSOURCEINDEX)(LONG session, LPCSTR name);
typedef LONG(WINAPI* LPTWAINGETSOURCE)(LONG session, LPSTR buffer, int size);
typedef LONG(WINAPI* LPTWAINSETSESSIONSOURCE)(LONG session, LPCSTR name);
typedef LONG(WINAPI* LPTWAINSELECTSOURCE)(LONG session);
typedef LONG(WINAPI* LPTWAINACQUIRE)(LONG session, int mode, BOOL showUI, LPCSTR fileName, TwainDoneProc done,
                                     void* user);
typedef LONG(WINAPI* LPTWAINPROCESSMESSAGE)(const MSG* message, HWND window);

// The scanner link's routines as the desktop binds them from scanlink.dll of the program folder,
// and whether a first session there found a source. Scripts use the table the desktop bound.
struct TwainLinkTable {
  HMODULE library;
  BOOL available;
  LPTWAINSELECTSOURCE selectSource;
  LPTWAINACQUIRE acquire;
  LPTWAINPROCESSMESSAGE processMessage;
  LPTWAININIT init;
  LPTWAINGETSOURCECOUNT getSourceCount;
  LPTWAINGETSOURCEBYINDEX getSourceByIndex;
  LPTWAINGETSOURCEINDEX getSourceIndex;
  LPTWAINGETSOURCE getSource;
  LPTWAINGETSOURCE getDefaultSource;
  LPTWAINSETSESSIONSOURCE setSessionSource;
  LPTWAINOPENSESSION openSession;
  LPTWAINCLOSESESSION closeSession;
  LPTWAINEXIT exit;
};

// Binds scanlink.dll at `file` (a full DOS path) into `t`: false, with `t` cleared and the
// library freed, when a routine is missing or its TwainInit fails. Then a probe session of
// `window` named "Vandrel" tells whether it has a source (`available`).
inline bool BindScanLink(const char* file, HWND window, TwainLinkTable* t) {
  *t = TwainLinkTable{};
  HMODULE library = file ? LoadLibraryA(file) : nullptr;
  if (!library) return false;
  bool complete = true;
  auto bind = [&](const char* name, auto* f) {
    *f = reinterpret_cast<std::remove_pointer_t<decltype(f)>>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    complete = complete && *f;
  };
  bind("TwainSelectSource", &t->selectSource);
  bind("TwainAcquire", &t->acquire);
  bind("TwainProcessMessage", &t->processMessage);
  bind("TwainInit", &t->init);
  bind("TwainGetSourceCount", &t->getSourceCount);
  bind("TwainGetSourceByIndex", &t->getSourceByIndex);
  bind("TwainGetSourceIndex", &t->getSourceIndex);
  bind("TwainGetSource", &t->getSource);
  bind("TwainGetDefaultSource", &t->getDefaultSource);
  bind("TwainSetSessionSource", &t->setSessionSource);
  bind("TwainOpenSession", &t->openSession);
  bind("TwainCloseSession", &t->closeSession);
  bind("TwainExit", &t->exit);
  if (!complete || t->init() == 0) {
    *t = TwainLinkTable{};
    FreeLibrary(library);
    return false;
  }
  t->library = library;
  if (const LONG probe = t->openSession(window, "Vandrel")) {
    t->available = t->getSourceCount(probe) > 0;
    t->closeSession(probe);
  }
  return true;
}

namespace vrplat {

// A frame as the scanner library describes it: grey or RGB, whether it is the page's last,
// the bytes and the pixels of a line, the bits of a sample (8, or 1 for grey), and its lines
// (-1 when the scanner does not know them in advance).
enum : int { kScanGrey = 0, kScanRgb = 1 };
struct ScanFrame {
  int format;
  bool lastFrame;
  int bytesPerLine, pixelsPerLine, depth;
  int lines = -1;
};
// A page is never larger than a picture the import takes.
constexpr std::size_t kScanPageCap = std::size_t(256) << 20;
// The most padding a scanner line may carry past its pixels.
constexpr std::size_t kScanLinePadding = 4096;
// The reads in a row that may give no bytes before a scanner is taken to have stopped.
constexpr int kScanIdleReads = 1000;
// Whether a frame can be read: grey or RGB, the last, 8 bits (or 1 for grey), and lines that
// hold their pixels (bytes per line at least pixels times bytes per pixel, (pixels + 7) / 8 at
// depth 1) with at most kScanLinePadding bytes past them.
VRPLATAPI bool FrameFits(const ScanFrame& frame);
// Reads a frame's bytes through `read` (its answer: 0 a block, 1 the end, else a failure), up
// to lines times bytes per line when the frame gives its lines. False for a frame that does
// not fit, a read that fails or gives more than asked, more than kScanIdleReads reads in a row
// that give nothing, a page beyond `cap` bytes, or fewer bytes than the lines it promised.
using ScanReader = int (*)(void* context, std::uint8_t* buffer, int size, int* got);
VRPLATAPI bool ReadFrame(const ScanFrame& frame, ScanReader read, void* context, std::vector<std::uint8_t>* raw,
                         std::size_t cap = kScanPageCap);
// The page of a frame's bytes (as many whole lines as they hold) as a packed DIB: 8-bit grey
// with a grey palette, or 24-bit colour. False for a frame that does not fit, or one without a
// whole line.
VRPLATAPI bool PageFromFrame(const ScanFrame& frame, const std::uint8_t* raw, std::size_t size,
                             std::vector<std::uint8_t>* dib);

}  // namespace vrplat
