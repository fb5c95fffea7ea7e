// Font files fitted to a size: the advances a printer context gives its glyphs written into
// the file, so that a PDF's widths are those the texts were laid out with.
#pragma once
#include <cstdint>
#include <vector>

namespace vrprintout {

// A copy of a TrueType or OpenType file (or collection; `face` picks its font) whose
// horizontal advances are the ones a printer context lays each glyph out with at `ppem`
// pixels to the em: its width in font units scaled to the size and rounded to whole pixels,
// given back in font units. Written where the glyphs' positions fall on those advances,
// the PDF needs no position of its own for each glyph, and a reader finds the glyphs of a
// word abutting as they were set. False, with `out` empty, for a file it cannot read as one.
bool FitAdvances(const std::vector<uint8_t>& in, int face, int ppem, std::vector<uint8_t>& out);

// The advance at `ppem` of a glyph `units` wide in a face of `upem` units to the em: rounded
// half away from zero, as the printer context's realised fonts round it.
int PixelAdvance(long long units, int ppem, int upem);

}  // namespace vrprintout
