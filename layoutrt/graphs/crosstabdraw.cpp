// The Crosstab drawn: its grid lines at the document's scale (single, double, triple or 3-D),
// the design labels of its cells and its printed pages.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fsselect.h"
#include "coresvc/tablelink.h"
#include "crosstab.h"
#include "fasttext.h"
#include "kelrun/ui/events.h"
#include "layoutrt/crosstab.h"
#include "layoutrt/field.h"
#include "layoutrt/data.h"
#include "layoutrt/records.h"
#include "layoutrt/runcodes.h"
#include "layoutrt/summary.h"
#include "designcalls.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"
#include "recordsint.h"
#include "shapeops.h"
#include "crosstabint.h"

namespace layoutrt {
namespace lrcross {
// ---- Geometry and drawing -------------------------------------------------------------------
Scale scaleOf(UIManager* m) {
  Scale sc;
  if (!m) return sc;
  LongPoint p[2] = {{0, 0}, {kGap, kGap}};
  toPixels(m, p, 2);
  sc.gapX = p[1].x - p[0].x, sc.gapY = p[1].y - p[0].y;
  LongPoint q[2] = {{0, 0}, {1, 1}};
  UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, q, q, 2);
  sc.pixelX = std::max(1, q[1].x - q[0].x), sc.pixelY = std::max(1, q[1].y - q[0].y);
  return sc;
}
// The style the grid is drawn in: below 3 pixels of room for a line every style but 3D and None
// is drawn as Single.
std::uint32_t drawnStyle(std::uint32_t style, const Scale& sc) {
  if (style == kCrossGrid3D || style == kCrossGridNone) return style;
  if (sc.gapX < 3 || sc.gapY < 3) return kCrossGridSingle;
  return style;
}
// The rectangle inside the grid's border.
void insetForGrid(UIObject* o, LongRect* r) {
  const FormCrosstab* x = asCross(o);
  const Scale sc = scaleOf(shapeForm(o));
  switch (drawnStyle(x->gridStyle, sc)) {
    case kCrossGridNone: break;
    case kCrossGrid3D:
      r->left += kStrip, r->top += kStrip, r->right -= kStrip, r->bottom -= kStrip - sc.pixelY;
      break;
    case kCrossGridSingle:
      r->left += sc.pixelX, r->top += sc.pixelY, r->right -= 2 * sc.pixelX, r->bottom -= 2 * sc.pixelY;
      break;
    case kCrossGridTriple:
    case kCrossGridDouble:
      r->top += kGap, r->left += sc.pixelX + kGap, r->bottom -= kGap, r->right -= sc.pixelX + kGap;
      if (x->gridStyle == kCrossGridTriple) r->bottom -= sc.pixelY, r->right -= sc.pixelX;
      break;
    default: break;
  }
}
void crossInnerRect(UIObject* o, LongRect* r) {
  baseOp<UICinnerRectOp>(kSlotInnerRect)(o, r);
  insetForGrid(o, r);
}

COLORREF colourOf(std::uint32_t word) {
  if ((word & 0xB0000000u) == 0x80000000u) return GetSysColor(int(word & 0xFFFFFF));
  return word & 0xFFFFFF;
}
bool transparent(std::uint32_t word) { return word == 0xFFFFFFFFu; }

// Draws in pixels of the document; x and y of the area in twips.
struct Painter {
  UIManager* m;
  HDC dc;
  LongRect area;  // the crosstab's rectangle in twips of the document
  POINT at(std::int32_t x, std::int32_t y) const {
    LongPoint p{area.left + x, area.top + y};
    toPixels(m, &p, 1);
    return POINT{p.x, p.y};
  }
  void fill(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, COLORREF colour) const {
    const POINT a = at(l, t), z = at(r, b);
    RECT px{a.x, a.y, z.x, z.y};
    if (px.right <= px.left || px.bottom <= px.top) return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &px, brush);
    DeleteObject(brush);
  }
  void line(POINT a, POINT b) const {
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
  }
  // An outline, inclusive, one pixel in from the far edges.
  void box(POINT a, POINT b) const {
    line(a, POINT{b.x - 1, a.y});
    line(POINT{b.x - 1, a.y}, POINT{b.x - 1, b.y - 1});
    line(POINT{b.x - 1, b.y - 1}, a.x < b.x ? POINT{a.x, b.y - 1} : a);
    line(POINT{a.x, b.y - 1}, a);
  }
};

void drawThreeD(const Painter& p, const FormCrosstab* x, std::int32_t w, std::int32_t h) {
  const std::uint32_t base = transparent(x->colour) ? 0xC0C0C0u : colourOf(x->colour);
  const COLORREF dark = FMshadowColor(base, 128), light = FMhighlightColor(base, 128);
  const FormCell* s = x->summariesCell;
  const int mode = SetBkMode(p.dc, TRANSPARENT);
  p.fill(0, h - kStrip, w, h, dark);
  p.fill(w - kStrip, 0, w, h, dark);
  p.fill(s->left - kGap - kStrip, 0, s->left - kGap, h, dark);
  p.fill(0, s->top - kGap - kStrip, w, s->top - kGap, dark);
  p.fill(s->left - kStrip, 0, s->left, h, light);
  p.fill(0, s->top - kStrip, w, s->top, light);
  p.fill(0, 0, w, kStrip, light);
  p.fill(0, 0, kStrip, h, light);
  SetBkMode(p.dc, mode);
}

// Where the grid draws its lines between the columns and between the rows: the right edges of
// the columns and the bottom edges of the rows, relative to the crosstab (columns as scrolled).
struct GridEdges {
  std::vector<std::int32_t> columns, rows;
};
// The edges of the crosstab's copies (in design, of its cells alone).
GridEdges copyEdges(const FormCrosstab* x) {
  GridEdges e;
  for (const FormCell* k = x->columnCell; k; k = k->nextCopy) e.columns.push_back(k->left + k->width - x->scrollX);
  for (const FormCell* k = x->categoriesCell; k; k = k->nextCopy) e.rows.push_back(k->top + k->height);
  return e;
}
// The edges of a print: a heading a column (at least the column cell's), a row a printed row.
GridEdges printEdges(const FormCrosstab* x, const CrosstabPrint& print) {
  GridEdges e;
  const FormCell* c = x->columnCell;
  const FormCell* r = x->categoriesCell;
  const std::int32_t stepX = FMcrosstabColumnStep(x), stepY = FMcrosstabRowStep(x);
  for (std::size_t k = 0; k < std::max<std::size_t>(1, print.headings.size()); ++k)
    e.columns.push_back(c->left + c->width + std::int32_t(k) * stepX);
  for (std::size_t k = 0; k < std::max<std::size_t>(1, print.rows.size()); ++k)
    e.rows.push_back(x->summariesCell->top + r->height + std::int32_t(k) * stepY);
  return e;
}

// The labels of the columns and rows the design grid goes on with: centred in a single line in
// a 200-twip sans-serif face, the font made on first use.
class DesignLabels {
 public:
  explicit DesignLabels(const Painter& p) : p_(p) {}
  ~DesignLabels() {
    if (!font_) return;
    SelectObject(p_.dc, old_);
    SetBkMode(p_.dc, mode_);
    DeleteObject(font_);
  }
  DesignLabels(const DesignLabels&) = delete;
  DesignLabels& operator=(const DesignLabels&) = delete;
  void draw(unsigned textId, const char* fallback, int n, std::int32_t l, std::int32_t t, std::int32_t r,
            std::int32_t b) {
    if (r <= l || b <= t) return;
    if (!font_ && !makeFont()) return;
    char format[64] = {};
    loadText(textId, format, sizeof format);
    char text[80];
    std::snprintf(text, sizeof text, format[0] ? format : fallback, n);
    const POINT a = p_.at(l, t), z = p_.at(r, b);
    RECT px{a.x, a.y, z.x, z.y};
    DrawTextA(p_.dc, text, -1, &px, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }

 private:
  bool makeFont() {
    const POINT a = p_.at(0, 0), z = p_.at(0, kLabelFontHeight);
    LOGFONTA lf{};
    lf.lfHeight = -std::max<LONG>(1, z.y - a.y);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = FF_SWISS;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "MS Sans Serif");
    font_ = CreateFontIndirectA(&lf);
    if (!font_) return false;
    old_ = SelectObject(p_.dc, font_);
    mode_ = SetBkMode(p_.dc, TRANSPARENT);
    return true;
  }
  static constexpr std::int32_t kLabelFontHeight = 200;
  const Painter& p_;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
  int mode_ = 0;
};

void drawLines(const Painter& p, const FormCrosstab* x, const GridEdges& edges, std::int32_t w, std::int32_t h, bool design) {
  const Scale sc = scaleOf(p.m);
  std::uint32_t style = drawnStyle(x->gridStyle, sc);
  const std::int32_t room = std::min(sc.gapX, sc.gapY);
  if (style == kCrossGridTriple && room / 5 == 0) style = kCrossGridDouble;
  int rop = R2_COPYPEN;
  if (style == kCrossGridNone) {
    if (!design) return;
    style = kCrossGridSingle;
    rop = R2_NOT;
  } else if (x->gridColour & 0x40000000u) {
    rop = R2_MERGEPEN;
  }
  HPEN pen = CreatePen(PS_SOLID, std::max(1, room / 5 - 1), colourOf(x->gridColour & ~0x40000000u));
  HGDIOBJ oldPen = SelectObject(p.dc, pen);
  const int oldRop = SetROP2(p.dc, rop);
  const FormCell* s = x->summariesCell;
  p.box(p.at(0, 0), p.at(w, h));
  if (style == kCrossGridTriple) p.box(p.at(kStrip, kStrip), p.at(w - kStrip, h - kStrip));
  if (style == kCrossGridSingle || style == kCrossGridTriple) {
    p.line(p.at(s->left - kStrip, 0), p.at(s->left - kStrip, h));
    p.line(p.at(0, s->top - kStrip), p.at(w, s->top - kStrip));
  }
  if (style == kCrossGridDouble || style == kCrossGridTriple) {
    const std::int32_t less = style == kCrossGridTriple ? sc.pixelX : 0;
    p.box(p.at(s->left, s->top), p.at(w - kGap - less, h - kGap - less));
    p.box(p.at(kGap, s->top), p.at(s->left - kGap, h - kGap - less));
    p.box(p.at(s->left, kGap), p.at(w - kGap - less, s->top - kGap));
  }
  // Lines between the columns and between the rows: after each one that has a next one or
  // leaves room for another; in design the grid goes on in steps of the summaries cell, each
  // further column and row labelled (the cells stand for the first).
  const std::int32_t stepX = s->width + sc.pixelX, stepY = s->height + sc.pixelY;
  const auto walk = [&](const std::vector<std::int32_t>& at, std::int32_t far, std::int32_t step, auto draw,
                        auto label) {
    std::size_t i = 0;
    for (; i < at.size() && at[i] < far; ++i) {
      if (i + 1 == at.size() && at[i] + kExtraLineRoom >= far) return;
      draw(at[i]);
    }
    if (i < at.size() || !design || at.empty()) return;
    int n = 2;
    label(at.back(), std::min(far, at.back() + step), n++);
    for (std::int32_t edge = at.back() + step; edge + kExtraLineRoom < far; edge += step) {
      draw(edge);
      label(edge, std::min(far, edge + step), n++);
    }
  };
  DesignLabels labels(p);
  const FormCell* column = x->columnCell;
  const FormCell* rows = x->categoriesCell;
  walk(
      edges.columns, w, stepX,
      [&](std::int32_t edge) {
        if (edge > s->left) p.line(p.at(edge + sc.pixelX, s->top - kGap), p.at(edge + sc.pixelX, h));
      },
      [&](std::int32_t from, std::int32_t to, int n) {
        labels.draw(28309, "Col %d", n, from + sc.pixelX, column->top, to, column->top + column->height);
      });
  walk(
      edges.rows, h, stepY, [&](std::int32_t edge) { p.line(p.at(0, edge + sc.pixelY), p.at(w, edge + sc.pixelY)); },
      [&](std::int32_t from, std::int32_t to, int n) {
        labels.draw(28308, "Row %d", n, rows->left, from + sc.pixelY, rows->left + rows->width, to);
      });
  SetROP2(p.dc, oldRop);
  SelectObject(p.dc, oldPen);
  DeleteObject(pen);
}

// Where an object inside a cell stands relative to the crosstab.
LongPoint offsetInCrosstab(const UIObject* o, const UIObject* crosstab) {
  LongPoint at{0, 0};
  for (; o && o != crosstab; o = o->container) at.x += o->left, at.y += o->top;
  return at;
}
// A printed text drawn as the design field shows its texts, moved by (dx, dy) from the field's
// own place in the crosstab.
void drawPrintedText(const Painter& p, UIObject* crosstab, FormField* f, const std::string& text, std::int32_t dx,
                     std::int32_t dy) {
  if (text.empty() || (f->fieldFlags & kFFNoEcho)) return;
  const LongPoint at = offsetInCrosstab(f, crosstab);
  LongRect r{p.area.left + at.x + dx, p.area.top + at.y + dy, 0, 0};
  r.right = r.left + f->width;
  r.bottom = r.top + f->height;
  std::uint32_t first = 0, second = 0;
  first = f->frame.style | (f->frame.colour & 0xFFFFFF) << 8;
  second = (f->frame.colour >> 24) | std::uint32_t(std::uint16_t(f->frame.thickness)) << 8;
  FOBinnerBox(f, &r, first, second);
  RECT px = pixelRectOf(p.m, r);
  KELdrawText(f, p.dc, text.c_str(), &px);
}
// A print in place of the cells: the headings side by side from the column cell, each printed
// row under the one before from the summaries cell's top, its summaries under their headings.
void drawPrint(const Painter& p, UIObject* o, const CrosstabPrint& print) {
  FormCrosstab* x = asCross(o);
  CrosstabDefinition def;
  if (FMcrosstabDefinition(o, &def)) return;
  const std::int32_t stepX = FMcrosstabColumnStep(x), stepY = FMcrosstabRowStep(x);
  if (def.column)
    for (std::size_t k = 0; k < print.headings.size(); ++k)
      drawPrintedText(p, o, def.column, print.headings[k], std::int32_t(k) * stepX, 0);
  const std::size_t C = def.categories.size(), S = def.summaries.size();
  for (std::size_t r = 0; r < print.rows.size(); ++r) {
    const std::vector<std::string>& texts = print.rows[r];
    const std::int32_t dy = std::int32_t(r) * stepY;
    for (std::size_t i = 0; i < C && i < texts.size(); ++i) drawPrintedText(p, o, def.categories[i], texts[i], 0, dy);
    for (std::size_t k = C, column = 0; k < texts.size(); ++column)
      for (std::size_t s = 0; s < S && k < texts.size(); ++s, ++k)
        drawPrintedText(p, o, def.summaries[s], texts[k], std::int32_t(column) * stepX, dy);
  }
}

void crossDraw(UIObject* o, const LongRect* area) {
  FormCrosstab* x = asCross(o);
  UIManager* m = shapeForm(o);
  if (!m || !m->dc) {
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
    return;
  }
  RECT px = pixelRectOf(m, *area), saved{};
  if (UIMintersectClipRgn(m, &px, &saved)) {
    FOBdrawBox(o, area, x->colour, x->colour, 0, FormFrame{5, 0, 0});
    const Painter p{m, m->dc, *area};
    const std::int32_t w = area->right - area->left, h = area->bottom - area->top;
    // A cell coloured otherwise than the crosstab colours its band.
    for (const FormCell* c : {x->columnCell, x->categoriesCell, x->summariesCell}) {
      if (!c || transparent(c->colour) || c->colour == x->colour) continue;
      const COLORREF colour = colourOf(c->colour);
      if (c->kind == kCellColumn) p.fill(c->left, c->top, w, c->top + c->height, colour);
      else if (c->kind == kCellCategories) p.fill(c->left, c->top, c->left + c->width, h, colour);
      else p.fill(c->left, c->top, w, h, colour);
    }
    const FormMgr* f = FMrecord(m);
    const bool cells = x->columnCell && x->categoriesCell && x->summariesCell;
    // A page shows the crosstab's print; a form its cells and their copies.
    const CrosstabPrint* print = cells ? x->shownPrint : nullptr;
    if (print) drawPrint(p, o, *print);
    else baseOp<UIOdrawOp>(kSlotDraw)(o, area);
    const bool design = !print && f && (f->documentFlags & kFMDocDesign);
    if (cells) {
      if (x->gridStyle == kCrossGrid3D) drawThreeD(p, x, w, h);
      else drawLines(p, x, print ? printEdges(x, *print) : copyEdges(x), w, h, design);
    }
    if (transparent(x->colour) && x->gridStyle == kCrossGridNone) FOBframeObject(o, area);
  }
  UIMrestoreClipRgn(m, &saved);
}
}  // namespace lrcross
}  // namespace layoutrt
