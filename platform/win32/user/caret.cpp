// The caret: one for the process (Windows has one per queue). It is drawn by inverting
// its rectangle on the window's surface (solid, grey or through a bitmap) and blinks on
// the process clock by a thread timer of the owner's thread.
#include <mutex>
#include "userinternal.h"
#include "win32/gdi.h"
#include "win32/sysinfo.h"
#include "heldlock.h"

namespace vruser {
namespace {

// Keeps one shared caret record behind caretMutex and changes the screen by inverting a rectangle,
// so a second inversion in the same place restores what was there. The exported functions take the
// lock, check who owns the caret, and change the picture through Draw, which keeps the drawn flag
// in step with the inversions. A thread timer toggles the caret, while a hide count and a separate
// paint flag can each hold it off. Position and size may only change while it is not drawn.
struct Caret {
  HWND owner = nullptr;
  HBITMAP bitmap = nullptr;  // null: solid, 1: grey, else the bitmap
  int width = 0;
  int height = 0;
  POINT position{0, 0};
  int hideCount = 0;   // drawn while 0
  bool drawn = false;  // the inverted rectangle is on the surface now
  // Kept apart from hideCount, so painting never disturbs the program's own count of HideCaret and
  // ShowCaret calls.
  bool hiddenForPaint = false;
  UINT_PTR timer = 0;
  UINT blinkTime = 530;
};

// The exported functions, the paint hooks and Blink take this lock; Draw, RestartBlink, Destroy
// and Owns rely on their caller holding it.
std::recursive_mutex caretMutex;
Caret& TheCaret() {
  static Caret caret;
  return caret;
}

// Inverts the caret's rectangle: drawing it and taking it away are the same.
void Invert(const Caret& c) {
  HDC dc = GetDC(c.owner);
  if (dc == nullptr) return;
  if (c.bitmap == nullptr) {
    PatBlt(dc, c.position.x, c.position.y, c.width, c.height, DSTINVERT);
  } else if (c.bitmap == reinterpret_cast<HBITMAP>(1)) {
    static const WORD grey[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, grey);
    HBRUSH brush = CreatePatternBrush(pattern);
    HGDIOBJ old = SelectObject(dc, brush);
    SetTextColor(dc, RGB(0, 0, 0));
    // The pattern is XORed with the surface: white bits invert a pixel and black ones leave it, so
    // the colours must be exactly these two.
    SetBkColor(dc, RGB(255, 255, 255));
    PatBlt(dc, c.position.x, c.position.y, c.width, c.height, PATINVERT);
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteObject(pattern);
  } else {
    HDC memory = CreateCompatibleDC(dc);
    // The bitmap remains the program's: it is selected out again afterwards and not deleted.
    HGDIOBJ old = SelectObject(memory, c.bitmap);
    BitBlt(dc, c.position.x, c.position.y, c.width, c.height, memory, 0, 0, SRCINVERT);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  ReleaseDC(c.owner, dc);
}

// Does nothing when the state already matches, because a repeated inversion would flip the picture
// the wrong way.
void Draw(Caret& c, bool on) {
  if (c.owner == nullptr || c.drawn == on) return;
  c.drawn = on;
  Invert(c);
}

VOID CALLBACK Blink(HWND, UINT, UINT_PTR, DWORD) {
  vruser::HeldLock<std::recursive_mutex> guard(caretMutex);
  Caret& c = TheCaret();
  // Hiding does not stop the timer, so ticks still arrive then and must leave the surface alone.
  if (c.owner == nullptr || c.hideCount > 0 || c.hiddenForPaint) return;
  Draw(c, !c.drawn);
}

void RestartBlink(Caret& c) {
  // A timer without a window gets a new id each time, so the old one has to go first or both would
  // toggle the caret.
  if (c.timer != 0) KillTimer(nullptr, c.timer);
  c.timer = c.owner ? SetTimer(nullptr, 0, c.blinkTime, Blink) : 0;
}

void Destroy(Caret& c) {
  Draw(c, false);
  if (c.timer != 0) KillTimer(nullptr, c.timer);
  // Everything returns to its default except the blink time, which outlives the caret.
  c = Caret{nullptr, nullptr, 0, 0, {0, 0}, 0, false, false, 0, c.blinkTime};
}

bool Owns(const Caret& c, HWND window) {
  if (c.owner == nullptr) return false;
  // A null window stands for whichever window has the caret, provided it belongs to the calling
  // thread.
  if (window == nullptr) return GetWindowThreadProcessId(c.owner, nullptr) == GetCurrentThreadId();
  return window == c.owner;
}

}  // namespace

void HideCaretForPaint(HWND handle) {
  vruser::HeldLock<std::recursive_mutex> guard(caretMutex);
  Caret& c = TheCaret();
  if (c.owner != handle || c.hiddenForPaint) return;
  // Taken away before the window's pixels change; inverting over fresh pixels later would leave a
  // mark instead of erasing one.
  Draw(c, false);
  c.hiddenForPaint = true;
}

void ShowCaretAfterPaint(HWND handle) {
  vruser::HeldLock<std::recursive_mutex> guard(caretMutex);
  Caret& c = TheCaret();
  if (c.owner != handle || !c.hiddenForPaint) return;
  c.hiddenForPaint = false;
  // The program may have called HideCaret or ShowCaret during the paint, so the count decides now.
  if (c.hideCount == 0) Draw(c, true);
}

void ForgetCaretOf(HWND handle) {
  vruser::HeldLock<std::recursive_mutex> guard(caretMutex);
  Caret& c = TheCaret();
  if (c.owner == handle) {
    c.drawn = false;  // the window's pixels go with it
    Destroy(c);
  }
}

}  // namespace vruser

using namespace vruser;

// A width or height of 0 is the system's border size. The new caret is hidden.
WINBASEAPI BOOL WINAPI CreateCaret(HWND window, HBITMAP bitmap, int width, int height) {
  if (!FindWindowRecord(window)) return FALSE;
  if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (bitmap != nullptr && bitmap != reinterpret_cast<HBITMAP>(1)) {
    BITMAP info;
    // Checked before the old caret is destroyed, so a bad handle leaves that one in place.
    if (GetObjectA(bitmap, sizeof info, &info) != static_cast<int>(sizeof info)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    width = info.bmWidth;
    height = info.bmHeight;
  }
  vruser::HeldLock<std::recursive_mutex> guard(caretMutex);
  Caret& c = TheCaret();
  Destroy(c);
  c.owner = window;
  c.bitmap = bitmap;
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  // The timer already runs, but nothing appears until one ShowCaret brings this to 0.
  c.hideCount = 1;
  RestartBlink(c);
  return TRUE;
}

WINBASEAPI BOOL WINAPI DestroyCaret(void) {
  vruser::HeldLock<std::recursive_mutex> guard(caretMutex);
  Caret& c = TheCaret();
  if (!Owns(c, nullptr)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  Destroy(c);
  return TRUE;
}

// Hiding counts: it takes as many ShowCaret calls to show it again.
WINBASEAPI BOOL WINAPI HideCaret(HWND window) {
  vruser::HeldLock<std::recursive_mutex> guard(caretMutex);
  Caret& c = TheCaret();
  if (!Owns(c, window)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  ++c.hideCount;
  Draw(c, false);
  return TRUE;
}

WINBASEAPI BOOL WINAPI ShowCaret(HWND window) {
  vruser::HeldLock<std::recursive_mutex> guard(caretMutex);
  Caret& c = TheCaret();
  if (!Owns(c, window) || c.hideCount == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // After CreateCaret and one HideCaret the count is 2: the first ShowCaret makes it 1 and draws
  // nothing, the second makes it 0 and draws. During a paint the drawing is left to
  // ShowCaretAfterPaint.
  if (--c.hideCount == 0 && !c.hiddenForPaint) {
    Draw(c, true);
    RestartBlink(c);
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI SetCaretPos(int x, int y) {
  vruser::HeldLock<std::recursive_mutex> guard(caretMutex);
  Caret& c = TheCaret();
  if (!Owns(c, nullptr)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (c.position.x == x && c.position.y == y) return TRUE;
  bool wasDrawn = c.drawn;
  // Erased while position still holds the old place, since Invert works from it.
  Draw(c, false);
  c.position = POINT{x, y};
  // A caret in the dark half of its blink is also drawn at once, and the restarted timer keeps it
  // visible for a full period after the move.
  if (wasDrawn || (c.hideCount == 0 && !c.hiddenForPaint)) {
    Draw(c, true);
    RestartBlink(c);
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetCaretPos(LPPOINT point) {
  if (point == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vruser::HeldLock<std::recursive_mutex> guard(caretMutex);
  Caret& c = TheCaret();
  // Any thread may read the position; only the existence of a caret is checked.
  if (c.owner == nullptr) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  *point = c.position;
  return TRUE;
}

WINBASEAPI UINT WINAPI GetCaretBlinkTime(void) {
  vruser::HeldLock<std::recursive_mutex> guard(caretMutex);
  return TheCaret().blinkTime;
}

WINBASEAPI BOOL WINAPI SetCaretBlinkTime(UINT ms) {
  if (ms == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vruser::HeldLock<std::recursive_mutex> guard(caretMutex);
  Caret& c = TheCaret();
  c.blinkTime = ms;
  // Without a running timer the new time is just stored, and the next CreateCaret uses it.
  if (c.timer != 0) RestartBlink(c);
  return TRUE;
}
