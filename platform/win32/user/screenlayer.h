// What the screen's context draws: a layer over the windows. While a context of the screen is
// out, it draws into a picture of the screen as the windows show it; the pixels it changed show
// over the windows (in the screen's picture and on a presenter's display), the others show the
// windows as they are. When the last context of the screen is given back, what it left changed
// goes into the windows (or the screen's own surface) below, as drawing on a real screen stays
// until the windows paint again; a window's own painting meanwhile wipes it where it paints.
#pragma once
#include <cstdint>
#include <memory>
#include "userinternal.h"

namespace vruser {

// A context of the screen is handed out: the pixels it draws into (the screen's size, rows top
// down). The first of several takes the screen's picture as the windows show it now, unless
// nothing changed since it last did (and `always` is false).
std::shared_ptr<SurfacePixels> ScreenLayerBegin(int& width, int& height, bool always);
// A context of the screen was given back.
void ScreenLayerEnd();
// Whether a context of the screen is out.
bool ScreenLayerActive();
// What the windows show may have changed (a window drew, painted, moved or scrolled): the next
// context of the screen takes the screen's picture again.
void ScreenLayerChanged();
// The windows changed what they show in `area` (screen coordinates): the layer's picture of
// the windows there is taken again. With `wipe`, what the screen's contexts drew there goes
// too, where `painted` (a top-level window) shows: that window painted over it.
void ScreenLayerRefresh(const RECT& area, bool wipe, HWND painted = nullptr);
// Puts what the screen's contexts drew over a picture of `area` (screen coordinates, the
// picture `width` pixels a row). False when nothing drawn lies in it.
bool ScreenLayerOverlay(const RECT& area, uint32_t* pixels, int width);

}  // namespace vruser
