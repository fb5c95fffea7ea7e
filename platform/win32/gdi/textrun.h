// Runs of characters as the text calls lay them out and draw them: one line of bytes in
// one realized font, each character at an offset from the run's start, in device pixels.
// Drawing layer only; called under the drawing lock.
#pragma once
#include <vector>
#include "fontcore.h"
#include "raster.h"

namespace vrgdi {

// Offsets of a run: offsets[i] is where character i starts, offsets[count] the run's
// width. Characters advance by their width plus the context's character extra, or by the
// caller's spacing array (logical units) when one is given. Tabs are ordinary characters.
void LayoutRun(DcObject* dc, FontRealization& font, const unsigned char* text, int count, const INT* dx,
               std::vector<int>& offsets);
// The run's width as LayoutRun finds it without a spacing array; each character's end
// through `ends` (count entries) when given.
int RunAdvance(DcObject* dc, FontRealization& font, const unsigned char* text, int count, int* ends);

// Tab expansion: tab stops in device pixels from `origin` (an offset within the run).
// No stops: every `interval` pixels; beyond the last given stop a tab advances as a space.
// A right-aligned stop ends the text that follows the tab (up to the next tab) at the stop.
struct TabStops {
  std::vector<int> stops;   // ascending positions
  std::vector<bool> right;  // per stop: right-aligned (empty: none is)
  int interval = 0;         // used when stops is empty
  int origin = 0;
  // Where the text after a tab at `position` starts, `following` pixels wide; -1 beyond
  // the last stop.
  int Next(int position, int following = 0) const;
};
void LayoutTabbedRun(DcObject* dc, FontRealization& font, const unsigned char* text, int count, const TabStops& tabs,
                     std::vector<int>& offsets);

// Drawing of a laid-out run whose cell has its top-left corner at (x, y) in device pixels.
struct RunDraw {
  int x = 0;
  int y = 0;
  const unsigned char* chars = nullptr;
  int count = 0;
  const int* offsets = nullptr;           // count + 1 offsets
  const RECT* clip = nullptr;             // device pixels outside which nothing is drawn
  bool opaqueCell = false;                // fill the cell with the background colour
  const RECT* opaqueRect = nullptr;       // a rectangle to fill with the background first
  const unsigned char* hidden = nullptr;  // per character: 1 draws no glyph (tabs)
  const unsigned char* marked = nullptr;  // per character: 1 underlines it (prefix '&')
  bool glyphs = true;                     // false draws only the marked underlines
  // A turned run (the font's escapement): the cell's top-left corner lies at (u0, v0) from
  // the reference point (refX, refY), u along the turned baseline and v across it, and the
  // run turns about the reference point; x and y are not used.
  bool turned = false;
  int refX = 0, refY = 0;
  int u0 = 0, v0 = 0;
};
void DrawRunOn(DcObject* dc, Raster& raster, FontRealization& font, const RunDraw& run);

}  // namespace vrgdi
