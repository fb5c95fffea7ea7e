// The bars of a design window: the horizontal and vertical rulers, the text format bar above the
// horizontal ruler, their layout around the document view, and the small button-list toolkit
// with which the format bar draws and tracks its buttons.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

// Child ids of a design window's bars, and their window classes.
constexpr int kDesignHorzRulerId = 2000, kDesignVertRulerId = 2001, kDesignFormatBarId = 2002;
constexpr int kRulerClass = 25, kFormatBarClass = 26;

// Creates the horizontal ruler, the format bar and the vertical ruler (in that order) as
// children of the design window and keeps their handles in the document record.
LRTAPI void DesignCreateBars(HWND window, UIManager* document);
// Places the bars and the document view (child 1) for the client size given.
LRTAPI void DesignLayoutBars(HWND window, UIManager* document, int cx, int cy);
// Paints the corner boxes that the bars leave free, inside the design window's paint.
LRTAPI void DesignPaintBarCorners(HWND window, UIManager* document, HDC dc);
// The least width of the design window while the format bar shows, in pixels.
LRTAPI int DesignMinTrackWidth(UIManager* document);

// One button of a custom-drawn palette. A palette keeps the head of its list; a new button goes
// to the head, so the list runs in reverse order of adding.
struct PaletteButton {
  std::int32_t x, y, width, height;
  std::int32_t id;
  std::int32_t state;  // kPaletteDown, kPaletteChecked
  std::int32_t image;  // cell of the palette bitmap
  PaletteButton* next;
};
constexpr std::int32_t kPaletteDown = 0x01, kPaletteChecked = 0x04;
// What PaletteSetButton copies from its template.
constexpr int kPaletteSetPlace = 1, kPaletteSetSize = 2, kPaletteSetState = 4;

LRTAPI int PaletteAddButton(PaletteButton** list, const PaletteButton* from);  // 1, or 0 without memory
LRTAPI RECT PaletteButtonRect(const PaletteButton* button);
LRTAPI PaletteButton* PaletteFindButton(PaletteButton* list, int id);
LRTAPI void PaletteSetButton(PaletteButton* list, int id, const PaletteButton* from, int what);
LRTAPI PaletteButton* PaletteHitTest(PaletteButton* list, POINT point);
LRTAPI int PalettePaintButtons(PaletteButton* list, HDC dc, const RECT* update);
LRTAPI void PaletteDrawButton(HDC dc, const RECT* rect, const PaletteButton* button);
LRTAPI BOOL PaletteBlitImage(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, int sourceX, int sourceY,
                             DWORD rop);
// Tracks a press on the button until the release: its id when released inside, else -1.
LRTAPI int PaletteTrackButton(HWND window, const PaletteButton* button);
LRTAPI void PaletteFreeButtons(PaletteButton** list);

// Rulers. Positions are twips; scale factors are 16.16 pixels per twip.
#pragma pack(push, 1)
struct RulerMarker {
  std::uint8_t kind;   // 1-13, 14 for no marker in a notification
  std::uint8_t flags;  // kRulerMarkerInside, kRulerMarkerFixed
  std::int32_t position;
};
struct RulerNotify {
  std::int32_t code;
  RulerMarker before, after;
};
#pragma pack(pop)
static_assert(sizeof(RulerMarker) == 6 && sizeof(RulerNotify) == 16, "ruler records");
constexpr std::uint8_t kRulerMarkerInside = 0x01, kRulerMarkerFixed = 0x04, kRulerNoMarker = 14;
// Notification codes a ruler sends its parent (WM_COMMAND, lParam the record).
enum RulerCode : std::int32_t {
  kRulerDragStart = 0,
  kRulerAdded = 1,
  kRulerMoved = 2,
  kRulerDeleted = 3,
  kRulerMenu = 4,
  kRulerDragging = 5,
  kRulerDropped = 6
};
// Requests through RulerMessage, and window messages of a ruler.
constexpr UINT kRulerTrack = 1024, kRulerHideIndicator = 1025, kRulerBand = 1026, kRulerScroll = 1027,
               kRulerScale = 1028, kRulerZero = 1029;
constexpr UINT kRulerUnits = 1030, kRulerSetMarkers = 1031, kRulerInsert = 1033, kRulerDelete = 1034,
               kRulerSetNewKind = 1035, kRulerNewKind = 1036, kRulerParts = 1038;

// Rounded twips to pixels, and pixels to twips; both in 64 bits, so that positions of a large
// zoom stay right.
LRTAPI std::int32_t RulerFixMul(std::int32_t factor, std::int32_t value);
LRTAPI std::int32_t RulerFixDiv(std::int32_t factor, std::int32_t value);
// A request to a ruler window: 0 when the window is not a live ruler, else 1.
LRTAPI LRESULT RulerMessage(HWND ruler, UINT request, WPARAM wParam, LPARAM lParam);
LRTAPI LRESULT CALLBACK RulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRTAPI void RulerFreeBitmap();
// The record of the notification a ruler is sending, or null: the parent tells by it whether a
// WM_COMMAND is a ruler's.
LRTAPI const RulerNotify* RulerNotifying();

// The format bar's values and window procedure.
LRTAPI LRESULT CALLBACK FormatBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRTAPI int FormatBarMinWidth();
// The format bar that is telling its parent a tab kind (WM_COMMAND 2002), or null.
LRTAPI HWND FormatBarNotifying();
// Registers the classes of the rulers and the format bar.
LRTAPI void DesignRegisterBarClasses();
