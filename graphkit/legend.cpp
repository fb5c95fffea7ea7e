// The legend: its layout below or beside the plot (with the room it takes from the frame),
// its box and entries, and the hit-test that retraces the entries.
#include <cstring>

#include "chartctx.h"
#include "engine.h"

namespace {

// Fetches the name of series s and expands it into `expanded`, which must hold at least 256 bytes.
// It returns false for a failed call-back, an empty name or a failed expansion, and compute() then
// leaves that series out of its count.
bool seriesName(GraphRec* g, int s, char* expanded) {
  char name[40];
  if (!g->getLabel(-1, s, name, sizeof name, 0) || !name[0]) return false;
  return g->expandString(name, expanded, 256) != 0;
}
}  // namespace

int LEGEND::textHeight() {
  const TEXTMETRICA* tm = dev()->qcGetTextMetrics();
  return tm ? tm->tmHeight : 0;
}

// Entries run down columns, each with its key above its name, so a row holds both heights. With a
// chart height of 200, marginY 4, rowHeight 30 and 10 series, one column would need 308, so it
// becomes 196 / 30 = 6 entries per column, 2 columns and a height of 188.
void LEGEND::computeRight(int count, int& width, int& height) {
  GraphRec* g = gkChart();
  int th = textHeight();
  rowHeight = symHeight + th + marginY;
  colWidth = std::max(symWidth, widestName) + 2 * gap;
  if (rowHeight == 0) rowHeight = 1;
  height = count * rowHeight + 2 * marginY;
  int chartH = g->extentRect.bottom - g->extentRect.top;
  int columns = 1;
  if (height > chartH) {
    layoutCount = (chartH - marginY) / rowHeight;
    if (layoutCount == 0) layoutCount = 1;
    columns = (g->numSeries() + layoutCount - 1) / layoutCount;
    height = layoutCount * rowHeight + 2 * marginY;
  } else {
    layoutCount = count;
  }
  width = columns * colWidth + 2 * marginX - gap;
}

// Entries run along rows, key beside name. When one row is too wide, the entries are spread evenly
// over the rows needed: 5 entries with room for 4 give 2 rows, and layoutCount becomes 3, so the
// rows hold 3 and 2 rather than 4 and 1.
void LEGEND::computeBottom(int count, int& width, int& height) {
  GraphRec* g = gkChart();
  rowHeight = std::max(symHeight, textHeight()) + marginY;
  colWidth = symWidth + 2 * gap + widestName;
  if (colWidth == 0) colWidth = 1;
  layoutCount = count;
  width = count * colWidth + 2 * marginX - gap;
  int rows = 1;
  int chartW = g->extentRect.right - g->extentRect.left;
  if (width > chartW) {
    int per = (chartW - marginX) / colWidth;
    if (per == 0) per = 1;
    rows = (count + per - 1) / per;
    layoutCount = (count + rows - 1) / rows;
    width = layoutCount * colWidth + 2 * marginX - gap;
  }
  height = rows * rowHeight + marginY;
}

// Sizes the keys first, then measures the names, lays out the entries and finally places the box.
// It can shrink the plot frame, so the frame must already have its rectangle; drawLegends() relies
// on the sizes left here.
void LEGEND::compute() {
  if (!shown) return;
  GraphRec* g = gkChart();
  const RECT& outer = gkEngine().outerBox;
  int m = 0;
  for (int s = 0; s < g->numSeries() && s < GK_SLOTS; s++) m = std::max(m, g->getMarkerSizeRelative(s));
  int w = symbolWidth * (outer.right - outer.left) / 256;
  // The key is never narrower than the largest marker. With an outer width of 2560 and symbolWidth
  // 15, w is 150; if no marker is larger, symWidth is 150 * 160 / 256 = 93 and marginX 23.
  m = std::max(m, w);
  int hs = symbolHeight;
  if (g->descriptor() && g->typeFlag(1) && g->descriptor()->legendKey == 2) hs = hs * 3 / 2;
  int h = hs * (outer.bottom - outer.top) / 256;
  symHeight = std::max(m, h) * 160 / 256;
  symWidth = m * 160 / 256;
  marginY = symHeight >> 2;
  marginX = symWidth >> 2;
  gap = marginX;
  // The legend's font must be selected before the name extents and textHeight() are taken.
  gkPrim().setText(&text);
  int count = 0;
  widestName = 0;
  char name[256];
  for (int k = 0; k < g->numSeries(); k++) {
    if (!seriesName(g, k, name)) continue;
    count++;
    widestName = std::max(widestName, int(dev()->qcGetTextExtent(name).x));  // unrotated, also in rotated charts
  }
  if (count == 0) {
    // Zero makes draw() skip the legend; the box and the plot frame stay as they were.
    layoutCount = 0;
    return;
  }
  int width, height;
  if (fixedCount != 0) {
    // The row height and column width of this layout, not of the previous one.
    int F = fixedCount;
    // The helper is called for rowHeight and colWidth only: its sizes are dropped and the
    // layoutCount it sets is replaced below.
    int ignoreW, ignoreH;
    if (placement == 1)
      computeRight(count, ignoreW, ignoreH);
    else
      computeBottom(count, ignoreW, ignoreH);
    height = F * rowHeight + marginY;
    layoutCount = (count + F - 1) / F;
    width = layoutCount * colWidth + 2 * marginX;
  } else if (placement == 1) {
    computeRight(count, width, height);
  } else {
    computeBottom(count, width, height);
  }
  if (layoutCount < 1) layoutCount = 1;
  // Negative when the text is taller than the key. With symHeight 10 and text height 16 it is -3,
  // which cancels the 3 pixels by which drawLegends() lowers the first key, so the text starts at
  // the margin.
  textOffset = (symHeight - textHeight()) >> 1;
  RECT face{500, 500, 500 + width, 500 + height}, ext;
  dev()->qcFaceToExtent(&ext, &face, boxStyle);
  width = ext.right - ext.left;
  height = ext.bottom - ext.top;
  RECT& f = g->plotFrame.rect;
  // The frame gives up room only when both legend and frame are placed automatically.
  bool autoBoth = (flags & 1) && (g->plotFrame.flags & 1);
  if (placement == 0) {
    int gg = (outer.bottom - outer.top) / 64;
    int cx, cy;
    if (flags & 1) {
      cx = (f.left + f.right) >> 1;
      cy = outer.bottom - gg - height / 2;
    } else {
      // A manually placed legend keeps its centre and takes the new size around it.
      cx = (rect.left + rect.right) >> 1;
      cy = (rect.top + rect.bottom) >> 1;
    }
    rect = {cx - width / 2, cy - height / 2, cx - width / 2 + width, cy - height / 2 + height};
    if (autoBoth && f.bottom > rect.top - gg) {
      f.bottom = rect.top - 2 * gg;
      // If the legend needs more than the whole frame height, the frame collapses to zero height
      // instead of turning inside out, and the legend gets the space down to the outer edge.
      if (f.bottom < f.top) {
        f.bottom = f.top;
        rect.top = f.top + gg;
        rect.bottom = outer.bottom;
      }
    }
  } else if (placement == 1) {
    int gg = (outer.right - outer.left) / 32;
    int cx, cy;
    if (flags & 1) {
      cx = outer.right - gg - width / 2;
      // Aligns the legend's top with the frame's when the frame is taller, otherwise centres it on
      // the frame.
      cy = (f.bottom - f.top) > height ? f.top + height / 2 : (f.top + f.bottom) >> 1;
    } else {
      cx = (rect.left + rect.right) >> 1;
      cy = (rect.top + rect.bottom) >> 1;
    }
    rect = {cx - width / 2, cy - height / 2, cx - width / 2 + width, cy - height / 2 + height};
    if (autoBoth && f.right > rect.left - gg) {
      f.right = rect.left - gg;
      if (f.right < f.left) {
        f.right = f.left;
        rect.left = f.right + gg;
        rect.right = outer.right;
      }
    }
  }
}

// Centres an automatic legend again on the frame's current rectangle, moving it only along the
// side it sits on; its size and its distance from the plot stay.
void LEGEND::autoPlace() {
  if (!(flags & 1)) return;
  GraphRec* g = gkChart();
  const RECT& f = g->plotFrame.rect;
  const RECT& o = gkEngine().outerBox;
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (placement == 1) {
    int y = (f.top + f.bottom - h) >> 1;
    if (y < 0) y = (o.top + o.bottom - h) >> 1;
    moveTo(rect.left, y);
  } else {
    // A legend at least as wide as the frame is centred on the whole chart instead.
    int x = w < f.right - f.left ? (f.left + f.right - w) / 2 : (g->extentRect.left + g->extentRect.right - w) / 2;
    moveTo(x, rect.top);
  }
}

void LEGEND::draw() {
  if (!shown || layoutCount == 0) return;
  OVDriverForQC* d = dev();
  int keep = area.pattern;
  // The pattern is changed in the chart's own attributes, so it is put back once the box is drawn.
  if (d->qcMonochrome()) area.pattern = 0;
  gkPrim().setArea(&area);
  if (!gkChart()->hitTesting) d->qcDrawBox(&rect, boxStyle);
  area.pattern = keep;
  drawLegends(0, nullptr);
}

// Walks the entries for both drawing and hit-testing, so the two cannot disagree on positions.
// Mode 0 draws keys and names; mode 1 stops at the first key hit, stores its series in `index` and
// returns 1.
int LEGEND::drawLegends(unsigned mode, int* index) {
  GraphRec* g = gkChart();
  OVDriverForQC* d = dev();
  RECT face;
  d->qcExtentToFace(&face, &rect, boxStyle);
  gkPrim().setText(&text);
  UINT oldAlign = d->qcSetTextAlign(TA_LEFT);
  int th = textHeight();
  int x = face.left + marginX, y = face.top + marginY;
  if (th > symHeight) y += (th - symHeight) / 2;
  int inLine = 0;
  int n = g->numSeries();
  int legendClass = g->typeFlag(1) && g->descriptor() ? g->descriptor()->legendKey : 0;
  char name[40], expanded[256];
  for (int i = 0; i < n; i++) {
    // At the right the series are listed last to first unless type flag 9 is set: with 3 series,
    // the first entry is series 2.
    int s = (placement == 1 && !g->typeFlag(9)) ? n - 1 - i : i;
    // Reversal affects only which name is asked for; the attributes and the reported index still
    // use s.
    int asked = g->reverseSeries ? n - 1 - s : s;
    if (!g->getLabel(-1, asked, name, 39, 0) || !name[0]) continue;
    // Wrapping happens just before an entry is placed, after unnamed series are skipped, so these
    // leave no gap and no empty line is begun.
    if (layoutCount > 0 && inLine >= layoutCount) {
      if (placement == 1) {
        x += colWidth;
        y = face.top + marginY;
      } else {
        x = face.left + marginX;
        y += rowHeight;
      }
      inLine = 0;
    }
    // Attributes repeat every 16 series: series 17 uses slot 1.
    int slot = s & 15;
    // Selects the key: 1 and 3 give a filled box, 2 a line, a marker or both, and 4 a high-low
    // figure.
    int kind;
    if (legendClass == 1)
      kind = g->seriesStyleOf(s);
    else if (legendClass == 2)
      kind = s < 4 ? (g->bar.hiloStyle == 3 ? 2 : 4) : g->seriesStyleOf(s);
    else if (legendClass == 4)
      kind = 3;
    else
      kind = 2;
    bool hit = false;
    if (kind == 1 || kind == 3) {
      gkPrim().setArea(&g->seriesArea[slot]);
      RECT box{x, y, x + symWidth, y + symHeight};
      hit = gkPrim().box(&box) != 0;
    } else if (kind == 2) {
      int sym = g->legendSymbol[slot];
      if (sym == 1 || sym == 3) {
        gkPrim().setLine(&g->seriesLine[slot]);
        gkPrim().moveTo(x, y + symHeight / 2);
        hit = gkPrim().lineTo(x + symWidth, y + symHeight / 2) != 0;
      }
      if (sym == 2 || sym == 3) {
        // Works on a copy, so the marker can take the line's colour as its border without changing
        // the series' own area.
        SD_ATTRAREA a = g->seriesArea[slot];
        a.borderColor = g->seriesLine[slot].color;
        gkPrim().setArea(&a);
        int size = g->getMarkerSizeRelative(slot);
        if (gkPrim().marker(g->markers[slot].shape, x + (symWidth - size) / 2, y + (symHeight - size) / 2, size))
          hit = true;
      }
    } else if (kind == 4) {
      // The high-low figure of the chart's style across the key box.
      gkPrim().setArea(&g->seriesArea[0]);
      GKHighLowFigure f{1,
                        1,
                        1,
                        1,
                        x + symWidth / 2,
                        y + symHeight,
                        y,
                        y + symHeight * 2 / 3,
                        y + symHeight / 3,
                        g->bar.hiloStyle == 2 ? 1 : symWidth / 4,
                        g->seriesArea[0].color,
                        g->seriesArea[0].bkColor,
                        0};
      // This setting is shared beyond the legend, so it is narrowed to a quarter of the key width
      // for one figure and then restored.
      int tick = gkHighLowTick;
      gkHighLowTick = symWidth / 4;
      int style = g->bar.hiloStyle;
      if (style == 0 || style == 1 || style == 2 || style == 4 || style == 6) hit = gkHighLowFigureOf(style, f, n) != 0;
      gkHighLowTick = tick;
    }
    // Tested before the name is handled, so only the key responds to a hit, not the text. The
    // alignment must be restored on this early exit too.
    if (mode == 1 && hit) {
      if (index) *index = s;
      d->qcSetTextAlign(oldAlign);
      return 1;
    }
    if (mode == 0 && g->expandString(name, expanded, 256)) {
      if (placement == 0)
        gkPrim().text(x + symWidth + gap, y + textOffset, expanded, int(strlen(expanded)));
      else
        gkPrim().text(x, y + symHeight + marginY, expanded, int(strlen(expanded)));
    }
    if (placement == 1)
      y += rowHeight;
    else
      x += colWidth;
    inLine++;
  }
  d->qcSetTextAlign(oldAlign);
  return 0;
}

// The coordinates are unused here; a hit is known from what the drawing primitives return. The
// result is 6 for a hidden legend, 22 for a key, with its series stored, and 5 otherwise.
int LEGEND::hittest(int, int, int* series) {
  if (!shown) return 6;
  if (drawLegends(1, series)) return 22;
  return 5;
}
