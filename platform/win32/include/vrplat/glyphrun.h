// Where the glyphs of a run laid out in its face's own advances are set. Such a layout places
// each glyph on whole pixels, the one before it plus that one's advance rounded to whole
// pixels; a PDF writes a run as one string of glyphs that advance by the face's exact widths,
// and a number for every glyph that stands elsewhere. A glyph placed by the rounded advance of
// the glyph before it (and of a space between them, which the run does not hold as a glyph) is
// set where the exact advances lead, as long as that lies within half a pixel of where the
// layout put it: the run then goes as one string, as the face spaces it, its spaces in it.
// Glyphs placed otherwise (after a tab, two spaces) keep their places, and no glyph moves by
// more than half a pixel.
#pragma once
#include <cmath>
#include <cstddef>

namespace vrprintout {

struct GlyphPlace {
  double x = 0, y = 0;
};

// `laid` and `set` hold the run's n glyphs where the layout put them (whole pixels, along a
// horizontal baseline); `set` comes back where they are set. `advances` are the glyphs' exact
// advances across, `space` the space's (0: none). `spaceBefore[i]` comes back 1 where a space
// stands between glyph i and the one before it, set where the glyph before it ends.
inline void FollowAdvances(const GlyphPlace* laid, GlyphPlace* set, const double* advances, size_t n, double space,
                           unsigned char* spaceBefore) {
  if (n > 0) set[0] = laid[0], spaceBefore[0] = 0;
  for (size_t i = 1; i < n; ++i) {
    set[i] = laid[i];
    spaceBefore[i] = 0;
    if (laid[i].y != laid[i - 1].y) continue;
    const double step = laid[i].x - laid[i - 1].x;
    const bool spaced = space > 0 && step == std::round(advances[i - 1]) + std::round(space);
    if (step != std::round(advances[i - 1]) && !spaced) continue;
    const double x = set[i - 1].x + advances[i - 1] + (spaced ? space : 0);
    if (std::fabs(x - laid[i].x) > 0.5) continue;
    set[i].x = x;
    spaceBefore[i] = spaced ? 1 : 0;
  }
}

}  // namespace vrprintout
