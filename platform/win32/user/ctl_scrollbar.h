// The numbers of a scroll bar (a control's or a window's) and the geometry of its thumb.
#pragma once
#include "win32/controls.h"

namespace vrctl {

struct ScrollBarData {
  int min = 0;
  int max = 0;
  UINT page = 0;
  int pos = 0;
  UINT disabledArrows = 0;  // ESB_* bits
  bool tracking = false;
  int trackPos = 0;
  int trackOffset = 0;
};

struct ScrollGeometry {
  int thumbStart;  // from the start of the bar, in pixels
  int thumbLength;
};

// The thumb of a bar `length` pixels long with arrow buttons of `arrow` pixels.
ScrollGeometry GeometryOf(const ScrollBarData& data, int length, int arrow);
// The position whose thumb starts at `thumbStart`.
int PositionAt(const ScrollBarData& data, int length, int arrow, int thumbStart);

// A copy of a bar's numbers; false when the window has no such bar.
bool GetBar(HWND window, int bar, ScrollBarData& out);
void ForgetWindowBars(HWND window);
// Whether a window's bar can scroll: the window is enabled and the range exceeds the page.
bool WindowBarScrolls(HWND window, const ScrollBarData& data);
// Thumb tracking of a window's bar (what GetScrollInfo answers for SIF_TRACKPOS).
void SetWindowBarTracking(HWND window, int bar, bool tracking, int trackPos);

}  // namespace vrctl
