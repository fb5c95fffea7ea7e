// The geometry of a container's own scroll bars, the thumb and the part under a point, which the
// forms engine's document windows need before the whole scrolling machine stands.
#pragma once
#include <cstdint>

#include "objsvc/objsvc.h"

// Axis bits and parts of a scroll-bar code.
constexpr std::uint32_t kSBHorizontal = 0x8000, kSBVertical = 0x4000;
enum SBPart : std::uint32_t { kSBFirstArrow = 0, kSBSecondArrow = 1, kSBPageBefore = 2, kSBPageAfter = 3, kSBThumb = 5 };

// The scroll-bar record: 29 words.
struct UIScrollBarRecord {
  std::uint32_t code;
  std::int32_t pressed;
  std::int32_t left, top, right, bottom;  // the bar, in pixels
  std::int32_t arrow;
  std::int32_t thumbLength, thumbPosition, dragOffset;
  std::int32_t page, range;
  std::uint32_t state;
  std::int32_t framePosition;
  std::int32_t cornerWidth, cornerHeight;
  std::uint32_t resources[13];
};
static_assert(sizeof(UIScrollBarRecord) == 116, "scroll-bar record layout");

// Thumb length (page x track / range, at least 16 pixels, at most the track) and position.
OBJAPI void UICcalculateThumb(UIObject* c, UIScrollBarRecord* r);
// Fills the record for the axis of the code (kSBHorizontal or kSBVertical).
OBJAPI void UICscrollBarGeometry(UIObject* c, std::uint32_t code, UIScrollBarRecord* r);
// The part under a point (window position units) with its axis bits, or 0: the vertical bar
// first (when the code asks for it), then the horizontal bar.
OBJAPI std::uint32_t UICscrollBarHit(UIObject* c, std::uint32_t code, std::int32_t x, std::int32_t y);

// The scroll-bar operation of containers: the sub-operation in the low 4 bits of the code (0 and
// 1 a line, 2 and 3 a page, 4 and 5 the thumb, 6 start, 7 end, 8 release, 9 press, 10 scroll by,
// 11 scroll to, 12 hit test, 13 paint, 14 move, 15 geometry) with the axis bits.
OBJAPI int UIScrollBar(UIObject* c, std::uint32_t code, std::int32_t x, std::int32_t y, UIScrollBarRecord* r);
// Scrolls the content and the window's pixels by a change, limited to the extent.
OBJAPI void UICscrollBits(UIObject* c, std::uint32_t code, std::int32_t dx, std::int32_t dy, UIScrollBarRecord* r,
                          LongPoint extent, const LongRect* area, const LongRect* clip);
// Repaints the shown bars of the axes in the code.
OBJAPI void UICneedPaintScrollBar(UIObject* c, std::uint32_t code, UIScrollBarRecord* r);
// The width of a vertical and the height of a horizontal bar in position units; 1 when the
// container has a bar.
OBJAPI int UICgetScrollBarSize(UIObject* c, LongPoint* size);
// Keeps the scroll position inside the content; 1 when it had to change.
OBJAPI int UICsetSize(UIObject* c);

// Scrolling into view: a point with the fractions of the visible size (1/1024) where it is put
// when nothing fits, and a chain of rectangles, widest first; both in the container's
// coordinates less its scroll position (its visible area is its inner rectangle). The
// container scrolls what it can and hands the rest to its own container; 1 when anything
// scrolled.
struct UIScrollPoint {
  std::int32_t x, y, fx, fy;
};
struct UIScrollRect {
  LongRect rect;
  UIScrollRect* next;
};
OBJAPI int UICscrollIntoView(UIObject* c, UIScrollPoint* point, UIScrollRect* chain);
