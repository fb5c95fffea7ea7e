// System colours and metrics of the headless display.
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>
#include "userinternal.h"
#include "win32/errors.h"
#include "win32/gdi.h"
#include "win32/user.h"
#include "heldlock.h"

namespace {

constexpr int kColourCount = COLOR_MENUBAR + 1;

// The "Windows Standard" colour scheme, the classic look of Windows 2000 and later, which
// the system's dialogs and controls were drawn for. Index 25 has no colour of its own.
const COLORREF kStandardScheme[kColourCount] = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // 25
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};

// The colours in force: the standard scheme until SetSysColors changes them. Atomic
// entries, so that drawing on any thread reads a whole colour.
std::atomic<COLORREF> g_colours[kColourCount];
std::atomic<bool> g_coloursChanged{false};

HBRUSH g_brushes[kColourCount];
std::once_flag g_brushesOnce;

COLORREF Current(int index) {
  return g_coloursChanged.load(std::memory_order_acquire) ? g_colours[index].load(std::memory_order_relaxed)
                                                          : kStandardScheme[index];
}

DWORD WINAPI ColourForGdi(int index);

// Drawing asks the window manager for the system colours from the moment the window
// manager is loaded.
struct RegisterColourSource {
  RegisterColourSource() { vrplat::gdi::SetSystemColourSource(&ColourForGdi); }
} g_registerColourSource;

}  // namespace

WINBASEAPI DWORD WINAPI GetSysColor(int index) {
  if (index < 0 || index >= kColourCount) return 0;
  return Current(index);
}

namespace {
DWORD WINAPI ColourForGdi(int index) { return GetSysColor(index); }
}  // namespace

WINBASEAPI HBRUSH WINAPI GetSysColorBrush(int index) {
  if (index < 0 || index >= kColourCount) return nullptr;
  std::call_once(g_brushesOnce, [] {
    for (int i = 0; i < kColourCount; ++i) g_brushes[i] = vrplat::gdi::CreateSystemBrush(Current(i));
  });
  return g_brushes[index];
}

// Unknown indexes are refused before anything changes. The system brushes keep their
// handles and take the new colours; top-level windows hear WM_SYSCOLORCHANGE and are
// painted again.
WINBASEAPI BOOL WINAPI SetSysColors(int count, const INT* indexes, const COLORREF* colours) {
  if (count < 0 || (count > 0 && (indexes == nullptr || colours == nullptr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (int i = 0; i < count; ++i) {
    if (indexes[i] < 0 || indexes[i] >= kColourCount) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  {
    static std::mutex change;
    vruser::HeldLock<std::mutex> guard(change);
    if (!g_coloursChanged.load()) {
      for (int i = 0; i < kColourCount; ++i) g_colours[i].store(kStandardScheme[i]);
      g_coloursChanged.store(true, std::memory_order_release);
    }
    for (int i = 0; i < count; ++i) g_colours[indexes[i]].store(colours[i] & 0x00FFFFFF);
  }
  GetSysColorBrush(0);  // the brushes exist, so they can be recoloured
  for (int i = 0; i < count; ++i) vrplat::gdi::RecolourSystemBrush(g_brushes[indexes[i]], colours[i] & 0x00FFFFFF);
  HWND top = GetWindow(GetDesktopWindow(), GW_CHILD);
  std::vector<HWND> windows;
  for (; top != nullptr; top = GetWindow(top, GW_HWNDNEXT)) windows.push_back(top);
  for (HWND window : windows) {
    if (!IsWindow(window)) continue;
    SendMessageA(window, WM_SYSCOLORCHANGE, 0, 0);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
  return TRUE;
}

// The metrics of the classic window look at 96 pixels per inch on the headless screen,
// which has no task bar: the work area is the whole screen. Unknown indices give 0.
WINBASEAPI int WINAPI GetSystemMetrics(int index) {
  const vrplat::gdi::DisplayFormat& display = vrplat::gdi::Display();
  const int frame = 4, caption = 19;
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN: return display.width;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return display.height;
    case SM_CYFULLSCREEN: return display.height - caption;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION:
    case SM_CYMENU: return caption;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return frame;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 14;
    case SM_CXSIZE:
    case SM_CYSIZE:
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 18;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    case SM_CXMAXTRACK: return display.width + 12;
    case SM_CYMAXTRACK: return display.height + 12;
    case SM_CXMAXIMIZED: return display.width + 2 * frame;
    case SM_CYMAXIMIZED: return display.height + 2 * frame;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXMINSPACING:
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINSPACING:
    case SM_CYMINIMIZED: return 24;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_ARRANGE: return 8;  // minimised windows are hidden
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
    case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_NETWORK: return 3;
    default: return 0;
  }
}

namespace {

LOGFONTA ClassicFont(LONG weight) {
  LOGFONTA font{};
  font.lfHeight = -11;  // 8 points at 96 pixels per inch
  font.lfWeight = weight;
  font.lfCharSet = ANSI_CHARSET;
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  std::strcpy(font.lfFaceName, "MS Sans Serif");
  return font;
}

}  // namespace

WINBASEAPI BOOL WINAPI SystemParametersInfoA(UINT action, UINT, PVOID param, UINT) {
  if (action == SPI_GETWORKAREA && param != nullptr) {
    // No bar of a desktop stands on the screen here: the work area is all of it.
    *static_cast<RECT*>(param) = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  if (action != SPI_GETNONCLIENTMETRICS || param == nullptr ||
      static_cast<NONCLIENTMETRICSA*>(param)->cbSize != sizeof(NONCLIENTMETRICSA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof(metrics);
  metrics.iBorderWidth = 1;
  metrics.iScrollWidth = metrics.iScrollHeight = GetSystemMetrics(SM_CXVSCROLL);
  metrics.iCaptionWidth = metrics.iCaptionHeight = 18;
  metrics.lfCaptionFont = ClassicFont(FW_BOLD);
  metrics.iSmCaptionWidth = metrics.iSmCaptionHeight = 15;
  metrics.lfSmCaptionFont = ClassicFont(FW_BOLD);
  metrics.iMenuWidth = metrics.iMenuHeight = 18;
  metrics.lfMenuFont = ClassicFont(FW_NORMAL);
  metrics.lfStatusFont = ClassicFont(FW_NORMAL);
  metrics.lfMessageFont = ClassicFont(FW_NORMAL);
  *static_cast<NONCLIENTMETRICSA*>(param) = metrics;
  return TRUE;
}
