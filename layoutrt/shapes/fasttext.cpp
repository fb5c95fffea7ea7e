// The FastText class: its instance data, creation, copy and destruction, drawing through the
// layout routine, its properties, measuring and fitting, and the adapters that fill it from a
// simple Text object.
#include "fasttext.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

#include "coresvc/fonts.h"
#include "coresvc/printing.h"
#include "fieldcalls.h"
#include "layoutrt/data.h"
#include "layoutrt/texteditorhooks.h"
#include "richtext/richtext.h"
#include "shapeops.h"

namespace layoutrt {
namespace lrfasttext {
constexpr int kOutOfMemory = 33025;
constexpr std::int32_t kLineBuffer = 1000, kHeightStop = 32768;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define AT(member) std::uint32_t(offsetof(FormFastText, member))
PRpropEntry gProperties[] = {
    {37, AT(fill), nullptr, 0xB07},
    {36, AT(fill) + 3, nullptr, 0xB03},
    {2, AT(pattern), nullptr, 0xB07},
    {5, AT(frame), nullptr, 0xB07},
    {3, AT(font), nullptr, 0xB47},
    {131, AT(state), nullptr, 0x1307},
    {84, AT(alignment), nullptr, 0x1307},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
    {51, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {52, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {53, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {54, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {56, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {181, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {55, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {88, 0, nullptr, 0x303},
};
#undef AT
#pragma GCC diagnostic pop

FormFastText* as(UIObject* o) { return static_cast<FormFastText*>(o); }

// What the layout routine reads while it runs: the document and the object's width in twips
// (widths are compared in twips through the document's scale when there is one).
struct LayoutContext {
  UIManager* document = nullptr;
  std::int32_t twipsWidth = 0;
};
LayoutContext gLayout;
struct ScopedLayout {
  ScopedLayout(UIManager* m, std::int32_t twips) { gLayout = {m, twips}; }
  ~ScopedLayout() { gLayout = {}; }
};

bool isPrinting(const UIManager* m) { return m && (m->managerFlags & kUIMgrPrinter); }
bool screenDesigned(UIManager* m) {
  const FormMgr* f = FMrecord(m);
  return !f || (f->displayFlags & kFMDispScreen);
}
// Without a document: 15 twips to the pixel.
std::int32_t pixelsToTwips(UIManager* m, std::int32_t px) {
  if (!m) return px * 15;
  LongPoint in[2] = {{0, 0}, {px, 0}}, out[2] = {};
  UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, out, in, 2);
  return out[1].x - out[0].x;
}
std::int32_t twipsOfHeight(UIManager* m, std::int32_t px) {
  LongPoint in[2] = {{0, 0}, {0, px}}, out[2] = {};
  UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, out, in, 2);
  return out[1].y - out[0].y;
}
std::int32_t twipsToPixels(UIManager* m, std::int32_t twips, bool vertical) {
  if (!m) return twips / 15;
  LongPoint p[2] = {{0, 0}, {vertical ? 0 : twips, vertical ? twips : 0}};
  toPixels(m, p, 2);
  return vertical ? p[1].y - p[0].y : p[1].x - p[0].x;
}

// The width of n characters in the units the layout compares.
std::int32_t widthOf(HDC dc, const char* s, int n, std::int32_t* height) {
  SIZE e{};
  GetTextExtentPoint32A(dc, s, n, &e);
  if (height && e.cy > 0) *height = e.cy;
  return gLayout.document && gLayout.twipsWidth > 0 ? pixelsToTwips(gLayout.document, e.cx) : e.cx;
}
bool lineEnd(char c) { return c == '\r' || c == '\n'; }
bool breakChar(char c) {
  return c == ' ' || c == '.' || c == ',' || c == '-' || c == '?' || c == '!' || lineEnd(c);
}
bool digit(char c) { return c >= '0' && c <= '9'; }
// Past a line end (a CR LF pair counts as one).
int afterLineEnd(const char* t, int at, int n) {
  if (at < n && t[at] == '\r' && at + 1 < n && t[at + 1] == '\n') return at + 2;
  return at < n && lineEnd(t[at]) ? at + 1 : at;
}

// Word wrap as drawing sees it: the label's Text object for a FastText made from one, else the
// field it stands for; without a source, its own Word Wrap property.
bool wraps(FormFastText* t) {
  if (t->state & kFTFromText) {
    UIObject* label = FMfieldCallsOf().linked(t->source);
    return label && FTtextWordWrap(label);
  }
  if (const int wrap = FMfieldCallsOf().wordWrap(t->source); wrap >= 0) return wrap != 0;
  return (t->state & kFTWordWrap) != 0;
}

// A report laid out for the printer measures with the printer's metrics, in preview as in print,
// so that what the printer draws of a text fitted to it stays inside its box; while it is printed
// its own context is the printer's. A form keeps the screen's measure (its font context is the
// screen's).
bool measuresOnPrinter(UIManager* m, const FormMgr* f) {
  return f && (f->documentFlags & kFMDocReport) && !(f->displayFlags & kFMDispScreen) && !isPrinting(m);
}
bool measuresOnPrinter(UIManager* m) { return measuresOnPrinter(m, FMrecord(m)); }
// The printer's information context of the font service. The application's printer is set up
// on the first measure that needs it (once: without a printer the screen's context stands in),
// and fonts that have not heard of the printer yet (it was set up after them) are told of it,
// as a print run does: a page measured before a print measures as the print does.
HDC printerContext(UIManager* m) {
  static bool setUp = false;
  static HDC told = nullptr;
  HWND owner = static_cast<FormDocument*>(static_cast<UIObject*>(m))->owner;
  if (!setUp && !prnPrinterInstalled()) prnInitPrinter(owner);
  setUp = true;
  HDC ic = fonGetIC(FON_PRINTER);
  if (ic == fonGetIC(FON_SCREEN) && ic != told && prnPrinterInstalled()) {
    fonPrinterChange(owner);
    ic = fonGetIC(FON_PRINTER);
    // A printer whose context cannot be made is not asked for again.
    if (ic == fonGetIC(FON_SCREEN)) told = ic;
  }
  return ic;
}

// While a page is composed (FTmeasuringPage), single lines share one context for each device
// and the fonts opened for them, which stay selected between measures: a context of the screen
// made for the page, and the printer's information context of the font service (not ours: only
// its own font is put back at the end).
struct SharedContext {
  HDC dc = nullptr;
  HGDIOBJ first = nullptr;  // the context's own font, put back at the end
  HFONT selected = nullptr;
  void restore() {
    if (dc && first) SelectObject(dc, first);
    first = nullptr;
    selected = nullptr;
  }
};
// A font opened for the page, and the height of a line in it as one of the page's contexts
// measured it for a document at a scale (in the document's twips; -1 until measured).
struct PageFont {
  HFONT font = nullptr;
  UIManager* document = nullptr;
  HDC dc = nullptr;
  std::int32_t scaleZoom = 0, lineTwips = -1;
};
// A single line's fit to its font, as the page answered it: the height a copy of these looks,
// this box and this limit took (the copies of one column of a frame's rows ask it row by row).
struct PageFit {
  const UIManager* document = nullptr;
  const UIClassInfo* cls = nullptr;
  HDC printer = nullptr;  // the font service's printer context (a printer set up anew measures anew)
  HDC dc = nullptr;       // the document's own context and window (it measures on them when it has them)
  HWND window = nullptr;
  std::uint32_t font = 0, layout = 0, scroll = 0;
  std::uint8_t frame[sizeof(FormFrame)] = {};
  std::int32_t width = 0, height = 0, limit = 0;
  bool wrap = false;
  std::int32_t fitted = 0;
  bool same(const PageFit& o) const {
    return document == o.document && cls == o.cls && printer == o.printer && dc == o.dc && window == o.window &&
           font == o.font && layout == o.layout && scroll == o.scroll && width == o.width && height == o.height &&
           limit == o.limit && wrap == o.wrap && std::memcmp(frame, o.frame, sizeof frame) == 0;
  }
};
std::uint64_t gPagesMeasured = 0;
struct PageMeasures {
  int depth = 0;
  SharedContext screen, printer;
  // The fits of single lines answered on the page (the last few looks; the page's end or a
  // new printer forgets them).
  static constexpr std::size_t kFits = 8;
  PageFit fits[kFits];
  std::size_t fitCount = 0, fitNext = 0;
  const PageFit* fitOf(const PageFit& key) const {
    for (std::size_t i = 0; i < fitCount; ++i)
      if (fits[i].same(key)) return &fits[i];
    return nullptr;
  }
  void keepFit(const PageFit& fit) {
    fits[fitNext] = fit;
    fitNext = (fitNext + 1) % kFits;
    fitCount = std::max(fitCount, fitNext == 0 ? kFits : fitNext);
  }
  std::map<std::tuple<FontId, int, std::int32_t>, PageFont> fonts;
  // The entry of the font asked for last (consecutive lines are mostly in one font).
  std::tuple<FontId, int, std::int32_t> lastKey{};
  PageFont* last = nullptr;
  PageFont& fontFor(FontId id, int device, std::int32_t zoom) {
    const std::tuple<FontId, int, std::int32_t> key{id, device, zoom};
    if (!last || key != lastKey) {
      last = &fonts[key];
      lastKey = key;
    }
    return *last;
  }
  // The resolution of the page's contexts, asked once for each (a context keeps its device).
  struct Resolution {
    HDC dc = nullptr;
    int x = 0, y = 0;
  } screenDpi, printerDpi;
  // The printer's context as the font service now has it: a new printer leaves none of the
  // old one's fonts or state. A context found apart from the screen's stays the printer's for
  // as long as the font service keeps it (a printer set up anew makes it new contexts).
  bool printerApart = false;
  HDC printerIC(UIManager* m) {
    if (printerApart && printer.dc && fonGetIC(FON_PRINTER) == printer.dc) return printer.dc;
    HDC ic = printerContext(m);
    printerApart = ic && ic != fonGetIC(FON_SCREEN);
    if (ic != printer.dc) {
      printer = {};
      printerDpi = {};
      last = nullptr;
      fitCount = fitNext = 0;
      for (auto at = fonts.begin(); at != fonts.end();)
        if (std::get<1>(at->first) == FON_PRINTER) {
          DeleteObject(at->second.font);
          at = fonts.erase(at);
        } else {
          ++at;
        }
      printer.dc = ic;
    }
    return ic;
  }
  SharedContext* of(HDC dc) {
    if (!dc) return nullptr;
    if (dc == screen.dc) return &screen;
    return dc == printer.dc ? &printer : nullptr;
  }
  // The document's scale set for one of the page's contexts; false for any other context.
  bool scaleFor(UIManager* m, HDC dc, int zoom) {
    Resolution* r = !dc ? nullptr : dc == screen.dc ? &screenDpi : dc == printer.dc ? &printerDpi : nullptr;
    if (!r) return false;
    if (r->dc != dc) *r = {dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)};
    UIMsetScaleFactors(m, r->x, r->y, zoom);
    return true;
  }
  void end() {
    screen.restore();
    if (printer.dc == fonGetIC(FON_PRINTER)) printer.restore();
    for (auto& [key, entry] : fonts) DeleteObject(entry.font);
    fonts.clear();
    if (screen.dc) DeleteDC(screen.dc);
    *this = {};
  }
};
PageMeasures gPage;

// The font of the object opened for the device at the zoom and selected into the context.
struct SelectedFont {
  HDC dc;
  HFONT font = nullptr;
  HGDIOBJ old = nullptr;
  PageFont* entry = nullptr;  // the page's font, when it is the one selected
  SelectedFont(HDC d, FormFastText* t, int device, std::int32_t zoom) : dc(d) {
    const FontId id = FontId(t->font ? t->font : 1);
    if (SharedContext* page = gPage.depth > 0 ? gPage.of(dc) : nullptr) {
      PageFont& kept = gPage.fontFor(id, device, zoom);
      HFONT& shared = kept.font;
      if (!shared) shared = fonOpenFont(id, device, zoom);
      // What others selected into the printer's context meanwhile is not ours (the page's
      // context of the screen has no other user).
      if (page == &gPage.printer && page->selected && GetCurrentObject(dc, OBJ_FONT) != page->selected)
        page->selected = nullptr;
      if (!shared) {
        // No font: the context's own, as a fresh context measures with.
        if (page->selected) SelectObject(dc, page->first);
        page->selected = nullptr;
      } else if (shared != page->selected) {
        HGDIOBJ was = SelectObject(dc, shared);
        if (!page->first) page->first = was;
        page->selected = shared;
      }
      if (shared) entry = &kept;
      return;
    }
    font = fonOpenFont(id, device, zoom);
    if (font) old = SelectObject(dc, font);
  }
  // The font the document draws with: the printer's while printing, else the screen's.
  SelectedFont(HDC d, FormFastText* t, UIManager* m) : SelectedFont(d, t, isPrinting(m) ? FON_PRINTER : FON_SCREEN, zoomOf(m)) {}
  ~SelectedFont() {
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
  }
  static std::int32_t zoomOf(UIManager* m) {
    const FormMgr* f = FMrecord(m);
    return f && f->zoomScale > 0 ? f->zoomScale : 1024;
  }
};

// The text painted (or measured) in the pixel rectangle: the line count.
int paintText(FormFastText* t, HDC dc, RECT* px, bool measure) {
  UIManager* m = shapeForm(t);
  const bool wrap = wraps(t);
  SelectedFont font(dc, t, m);
  if (!measure) {
    std::uint32_t colour = t->fontColour;
    COLORREF shown =
        (colour & 0xB0000000u) == 0x80000000u ? GetSysColor(int(colour & 0xFFFFFF)) : COLORREF(colour & 0xFFFFFF);
    SetTextColor(dc, shown);
    SetBkMode(dc, TRANSPARENT);
    if (t->fill != 0xFFFFFFFFu) SetBkColor(dc, COLORREF(t->fill & 0xFFFFFF));
  }
  FTfetchIfNeeded(t);
  const char* text = t->text;
  int n = text ? int(std::strlen(text)) : 0;
  int from = 0;
  if ((t->state & kFTSegment) && text) {
    from = std::clamp(t->start, 0, n);
    n = std::clamp(t->end, from, n);
  }
  if (!text && !measure) return 0;
  // Printed word-wrapped fields that do not fit show whole lines only.
  if (isPrinting(m) && !measure && !(t->layoutFlags & (kFOFitWidth | kFOFitHeight)) && FTsourceWraps(t)) {
    TEXTMETRICA tm{};
    if (GetTextMetricsA(dc, &tm) && tm.tmHeight > 0)
      px->bottom = px->top + (px->bottom - px->top) / tm.tmHeight * tm.tmHeight;
  }
  const char* shown = text ? text + from : "";
  const int count = n - from;
  if (!wrap) {
    SIZE e{};
    GetTextExtentPoint32A(dc, shown, count, &e);
    if (measure) {
      px->right = px->left + e.cx;
      px->bottom = px->top + e.cy;
      return count ? 1 : 0;
    }
    int x = px->left;
    if (t->alignment == 1) x = px->left + (px->right - px->left - e.cx) / 2;
    if (t->alignment == 2 || t->alignment == 3) x = px->right - e.cx;
    ExtTextOutA(dc, x, px->top, ETO_CLIPPED, px, shown, UINT(count), nullptr);
    return 1;
  }
  std::uint32_t mode = kFTLayWrap | kFTLayPlain;
  if (t->alignment == 1) mode |= kFTLayCentre;
  if (t->alignment == 2) mode |= kFTLayRight;
  if (measure) mode |= kFTLayMeasure | kFTLayPlain;
  SetTextCharacterExtra(dc, 0);
  SetTextJustification(dc, 0, 0);
  int lines = 0, end = 0;
  const std::int32_t twips = pixelsToTwips(m, px->right - px->left);
  ScopedLayout scope(m, twips);
  FTdrawText(dc, shown, count, px, mode, &end, 0, &lines);
  if (measure) t->lineCount = lines;
  return lines;
}

// A device context for measuring and the device whose fonts measure on it: the printer's
// information context for a document laid out for the printer (its scale the printer's for
// the call, unzoomed); else the document's own context, else one borrowed for the call.
struct MeasureDC {
  UIManager* m;
  HDC dc = nullptr;
  int device = FON_SCREEN;
  std::int32_t zoom = 1024;
  bool borrowed = false, made = false, scaled = false;
  // shared: the page's context of the screen may serve (see PageMeasures).
  MeasureDC(UIManager* document, bool shared) : m(document) {
    if (measuresOnPrinter(m)) {
      dc = gPage.depth > 0 ? gPage.printerIC(m) : printerContext(m);
      if (dc) {
        device = FON_PRINTER;
        rescale(0);
        return;
      }
    }
    const FormMgr* f = FMrecord(m);
    zoom = SelectedFont::zoomOf(m);
    if (isPrinting(m)) device = FON_PRINTER;
    if (m && m->dc) {
      dc = m->dc;
    } else if (m && m->window) {
      dc = FMgetDC(m);
      borrowed = dc != nullptr;
    }
    if (!dc && shared && gPage.depth > 0) {
      if (!gPage.screen.dc) gPage.screen.dc = CreateCompatibleDC(nullptr);
      dc = gPage.screen.dc;
      made = dc != nullptr;
      kept = true;
    }
    if (!dc) {
      dc = CreateCompatibleDC(nullptr);
      made = dc != nullptr;
    }
    // A document with neither window nor device of its own measures on the screen: its
    // pixels are the screen's for the call, so the twips measured are the text's.
    if (made && m) rescale(f && f->zoomScale > 0 ? f->zoomScale : 0);
  }
  ~MeasureDC() {
    if (scaled) m->scaleX = scaleX, m->scaleY = scaleY;
    if (borrowed) FMreleaseDC(m);
    if (made && !kept) DeleteDC(dc);
  }
  void rescale(int z) {
    if (!m) return;
    scaleX = m->scaleX, scaleY = m->scaleY;
    scaled = true;
    scaleZoom = z;
    if (gPage.depth <= 0 || !gPage.scaleFor(m, dc, z)) UIMcomputeScaleFactors(m, dc, z);
  }
  bool kept = false;  // the page's context, left open
  std::int32_t scaleX = 0, scaleY = 0;
  std::int32_t scaleZoom = 0;  // the zoom of the scale set for the call
};

// The document's own conversion of pixels to twips (a pure function of its scale).
bool plainPix2Pos(const UIManager* m) {
  return m->cls->ops[kSlotPix2Pos] == reinterpret_cast<UIOpSlot>(UIM_def_pix2Pos);
}

// A single line's height is its font's whatever its text: the height in twips a line in the
// object's font measured on the context of the page that the object measures on now, for its
// document at the same scale; -1 when none was measured (or the object wraps, or no page is
// composed).
std::int32_t knownLineHeight(FormFastText* t) {
  if (gPage.depth <= 0) return -1;
  UIManager* m = static_cast<UIContainer*>(static_cast<UIObject*>(t))->manager;
  const FormMgr* f = FMrecord(m);
  if (!f || !plainPix2Pos(m) || wraps(t)) return -1;
  // The context MeasureDC takes, when it is one of the page's.
  HDC dc = measuresOnPrinter(m, f) ? gPage.printerIC(m) : nullptr;
  int device = FON_PRINTER;
  std::int32_t zoom = 1024, scaleZoom = 0;
  if (!dc) {
    if (m->dc || m->window || !gPage.screen.dc) return -1;
    dc = gPage.screen.dc;
    if (!isPrinting(m)) device = FON_SCREEN;
    if (f->zoomScale > 0) zoom = scaleZoom = f->zoomScale;
  }
  const PageFont& e = gPage.fontFor(FontId(t->font ? t->font : 1), device, zoom);
  return e.font && e.document == m && e.dc == dc && e.scaleZoom == scaleZoom ? e.lineTwips : -1;
}

// The document whose metrics measure the object: its own, else, for a copy not yet placed in
// it (a record's value copy in a frame of its own), the document of the field it copies.
UIManager* measuredIn(FormFastText* t) {
  if (UIManager* m = shapeForm(t)) return m;
  return t->source ? shapeForm(t->source) : nullptr;
}

// The twips rectangle of the object's inner box, from (0, 0).
LongRect innerSize(FormFastText* t) {
  LongRect r{0, 0, t->width, t->height};
  UIop<UICinnerRectOp>(t, kSlotInnerRect)(t, &r);
  return r;
}

// Lays out text[start, end) (or, counting, from start to the end of the text) inside the inner
// width and the size's height: the size in twips, the line height in twips.
std::int32_t measureRange(FormFastText* t, std::int32_t start, std::int32_t end, SIZE* size, int* endOffset,
                          bool counting) {
  UIManager* m = measuredIn(t);
  const bool wrap = wraps(t);
  // A single line is measured by extents alone, which no state of a context but its font sets.
  MeasureDC mdc(m, !wrap);
  if (!mdc.dc) return 0;
  SelectedFont font(mdc.dc, t, mdc.device, mdc.zoom);
  // A single line needs neither the inner width nor, unless it counts what fits its height, the
  // room in pixels.
  std::int32_t wTwips = 0;
  if (wrap) {
    const LongRect inner = innerSize(t);
    wTwips = inner.right - inner.left;
  }
  RECT px{0, 0, wrap ? twipsToPixels(m, wTwips, false) : 0, wrap || counting ? twipsToPixels(m, size->cy, true) : 0};
  const char* text = t->text ? t->text : "";
  const int n = int(std::strlen(text));
  start = std::clamp(start, 0, n);
  end = counting ? n : std::clamp(end, start, n);
  // The line height is the font's, which every extent on the context answers.
  std::int32_t lineHeight = 0;
  if (start < n && wrap) widthOf(mdc.dc, text + start, 1, &lineHeight);
  int lines = 0, last = 0;
  // A line measured in the page's font on the page's context gives the font's line height for
  // the document at this scale.
  PageFont* known = nullptr;
  if (!wrap) {
    SIZE e{};
    const bool measured = GetTextExtentPoint32A(mdc.dc, text + start, end - start, &e);
    if (start < n && e.cy > 0) lineHeight = e.cy;
    if (measured && lineHeight > 0 && font.entry && mdc.scaled && plainPix2Pos(m)) known = font.entry;
    // Counting: the one line fits the height, or nothing does.
    const bool fits = e.cy <= px.bottom - px.top;
    px.right = e.cx;
    px.bottom = end > start ? e.cy : 0;
    lines = end > start ? 1 : 0;
    last = counting && !fits ? 0 : end - start;
  } else {
    std::uint32_t mode = kFTLayWrap | kFTLayPlain | kFTLayMeasure;
    if (t->alignment == 1) mode |= kFTLayCentre;
    if (t->alignment == 2) mode |= kFTLayRight;
    if (counting) mode |= kFTLayStopAtHeight;
    ScopedLayout scope(m, wTwips);
    FTdrawText(mdc.dc, text + start, end - start, &px, mode, &last, 0, &lines);
  }
  if (endOffset) *endOffset = last;
  t->lineCount = lines;
  if (!m) {
    if (!counting) size->cx = (px.right - px.left) * 15, size->cy = (px.bottom - px.top) * 15;
    return lineHeight * 15;
  }
  // The width, the height and the line height converted in one call (a single line's height
  // is its line height).
  const std::int32_t height = px.bottom - px.top;
  const bool sameHeight = height == lineHeight;
  LongPoint in[4] = {{0, 0}, {px.right - px.left, 0}, {0, height}, {0, lineHeight}}, out[4] = {};
  UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, out, in, sameHeight ? 3 : 4);
  if (!counting) {
    size->cx = out[1].x - out[0].x;
    size->cy = out[2].y - out[0].y;
  }
  const std::int32_t lineTwips = (sameHeight ? out[2].y : out[3].y) - out[0].y;
  if (known) *known = PageFont{known->font, m, mdc.dc, mdc.scaleZoom, lineTwips};
  return lineTwips;
}

// ---- Class operations ------------------------------------------------------------------------
UIObject* ftCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  // An object's memory comes zeroed: no text, frame, pattern, font, state, value, layout or
  // source yet; the fill is none.
  FormFastText* t = as(o);
  t->fill = 0xFFFFFFFFu;
  t->formFlags &= ~kFODesignFrame;
  return o;
}
int ftDestroy(UIObject* o) {
  FormFastText* t = as(o);
  if (t->state & kFTMemo) FTreleaseMemo(t);
  // The text is kept for the next copy's.
  UIOgiveBlock(t->text);
  t->text = nullptr;
  return baseOp<UIOdestroyOp>(kSlotDestroy)(o);
}
UIObject* ftClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* c = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!c) return nullptr;
  const FormFastText* a = as(o);
  FormFastText* b = as(c);
  b->fill = a->fill;
  b->frame = a->frame;
  b->pattern = a->pattern;
  b->font = a->font;
  b->fontColour = a->fontColour;
  b->alignment = a->alignment;
  b->state = a->state;
  b->text = nullptr;
  if (!(a->state & kFTMemo) && a->text && a->text[0]) {
    b->text = static_cast<char*>(std::malloc(std::strlen(a->text) + 1));
    if (!b->text) {
      UIOdestroy(c);
      return nullptr;
    }
    std::strcpy(b->text, a->text);
  }
  NewValueProp(&b->value);
  b->start = a->start;
  b->end = a->end;
  b->source = a->source;
  b->lineHeight = a->lineHeight;
  b->lineCount = a->lineCount;
  if (b->frame.thickness == 0) b->frame.thickness = FMgetDefaultThickness(shapeForm(c));
  return c;
}

void ftInnerRect(UIObject* o, LongRect* r) {
  FormFastText* t = as(o);
  std::uint32_t first = 0, second = 0;
  std::memcpy(&first, &t->frame, 4);
  std::memcpy(&second, reinterpret_cast<const std::uint8_t*>(&t->frame) + 4, 3);
  FOBinnerBox(o, r, first, second);
  baseOp<UICinnerRectOp>(kSlotInnerRect)(o, r);
}

void ftDraw(UIObject* o, const LongRect* area) {
  FormFastText* t = as(o);
  UIManager* m = shapeForm(o);
  if (!m || !m->dc || (o->layoutFlags & kFOInvisible)) return;
  const bool widen = !(screenDesigned(m) && !isPrinting(m));
  RECT px = pixelRectOf(m, *area), saved{};
  if (widen) ++px.right, ++px.bottom;
  if (!UIMintersectClipRgn(m, &px, &saved)) {
    UIMrestoreClipRgn(m, &saved);
    return;
  }
  FOBdrawBox(o, area, t->fill, t->pattern.colour, t->pattern.style, t->frame);
  LongRect inner = *area;
  UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &inner);
  RECT in = pixelRectOf(m, inner), savedInner{};
  if (widen) ++in.right, ++in.bottom;
  if (UIMintersectClipRgn(m, &in, &savedInner)) paintText(t, m->dc, &in, false);
  UIMrestoreClipRgn(m, &savedInner);
  UIMrestoreClipRgn(m, &saved);
}

int ftPut(UIObject* o, std::uint32_t code, void* value) {
  if (plainShapeRefuses(code)) return kPRNotValid;
  if (FOBisFrameProperty(code) && !FOBputFrameProperty(o, &as(o)->frame, code, value, 3)) return kPRIllegalValue;
  return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
}
int ftGet(UIObject* o, std::uint32_t code, void* value) {
  static const std::uint16_t refused[] = {33, 97, 139, 141, 144, 187};
  if (refusedId(code, refused, 6)) return kPRNotValid;
  if ((code & 0xFFFF) == 88 && code <= 0xFFFF) {
    auto* v = static_cast<ValueProp*>(value);
    NewValueProp(v);
    v->type = kVTText;
    FormFastText* t = as(o);
    if (t->text && t->text[0]) {
      char* copy = static_cast<char*>(std::malloc(std::strlen(t->text) + 1));
      if (!copy) return kOutOfMemory;
      std::strcpy(copy, t->text);
      VPset(v, copy);
      v->flags |= kVPOwns;
    } else {
      v->flags |= kVPBlank;
      VPset(v, static_cast<char*>(nullptr));
    }
    return 0;
  }
  return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
}

void ftFreeContinuation(UIObject*, void* c) { std::free(c); }
void* ftCopyContinuation(UIObject*, void* c) {
  if (!c) return nullptr;
  void* copy = std::malloc(sizeof(FTcontinuation));
  if (copy) std::memcpy(copy, c, sizeof(FTcontinuation));
  return copy;
}
int ftExportDispatch(UIObject* o, std::uint32_t kinds, void* node, void* buffer) {
  FormFastText* t = as(o);
  FTfetchIfNeeded(t);
  if (!t->text || !t->text[0]) return 0;
  auto base = reinterpret_cast<FOexportDispatchOp>(formObjClass()->ops[kFOSlotExportDispatch]);
  return base ? base(o, kinds | 8, node, buffer) : 1;
}
int ftCompose(UIObject* o, void* continuation, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target,
              UIObject** copy, void** out);
}  // namespace lrfasttext

using namespace lrfasttext;

// ---- The layout routine ----------------------------------------------------------------------
std::int32_t FTdrawText(HDC dc, const char* text, int length, RECT* rect, std::uint32_t mode, int* endOffset,
                        int fixedLineHeight, int* lineCount) {
  if (endOffset) *endOffset = 0;
  if (lineCount) *lineCount = 0;
  if (!dc || !text || !text[0]) return 0;
  const int whole = int(std::strlen(text));
  const int n = length < 0 ? whole : std::min(length, whole);
  TEXTMETRICA tm{};
  if (!GetTextMetricsA(dc, &tm) || tm.tmAveCharWidth <= 0 || n <= 0) return 0;
  const bool measure = (mode & kFTLayMeasure) != 0;
  const std::int32_t pxWidth = rect->right - rect->left, h = rect->bottom - rect->top;
  if (!measure && (pxWidth <= 0 || h <= 0)) return 0;
  // Widths are compared in the units widthOf gives.
  const std::int32_t w = gLayout.document && gLayout.twipsWidth > 0 ? gLayout.twipsWidth : pxWidth;
  const int perLine = std::min(pxWidth / tm.tmAveCharWidth, n);
  std::int32_t y = 0, measured = 0, widest = 0;
  int lines = 0, pos = 0, lastBreak = 0;
  SetTextJustification(dc, 0, 0);
  while (pos < n) {
    std::int32_t lh = fixedLineHeight ? fixedLineHeight : measured;
    if ((!measure || (mode & kFTLayStopAtHeight)) && std::uint32_t(y + lh) > std::uint32_t(h)) break;
    ++lines;
    // A wrapped line does not start with the blanks that ended the previous one.
    if (lines > 1 && text[pos] == ' ') {
      int back = pos - 1;
      while (back >= 0 && text[back] == ' ') --back;
      int skip = 1;
      if (back >= 0 && lineEnd(text[back])) skip = 0;
      else if (back >= 0 && std::strchr("!.,-?", text[back])) skip = 2;
      for (; skip > 0 && pos < n && text[pos] == ' '; --skip) ++pos;
    }
    if (pos < n && lineEnd(text[pos])) {
      if (!lh) {
        int probe = pos;
        while (probe < n && lineEnd(text[probe])) ++probe;
        widthOf(dc, probe < n ? text + probe : "X", 1, &measured);
        lh = fixedLineHeight ? fixedLineHeight : measured;
      }
      y += lh;
      pos = afterLineEnd(text, pos, n);
      lastBreak = pos;
      if (y >= kHeightStop) {
        y = 32766 - rect->top;
        break;
      }
      continue;
    }
    if (pos >= n) {
      --lines;
      break;
    }
    const int start = pos;
    int end = std::min(start + perLine, n);
    if (end == start) {
      --lines;
      break;
    }
    for (int i = start; i < end; ++i)
      if (lineEnd(text[i])) {
        end = std::max(i, start + 1);
        break;
      }
    // Grow while it is narrower and the text goes on (not over a line end), then shrink while
    // it is wider.
    std::int32_t width = widthOf(dc, text + start, end - start, &measured);
    while (width < w && end < n && !lineEnd(text[end])) {
      const std::int32_t wider = widthOf(dc, text + start, end + 1 - start, &measured);
      if (wider > w) break;
      ++end;
      width = wider;
    }
    while (width > w && end - start > 1) {
      --end;
      width = widthOf(dc, text + start, end - start, &measured);
    }
    // The break point: the last blank or punctuation before the candidate end, a number with
    // separators kept whole.
    int lineStop = end;
    if (end < n) {
      int i = end;
      if (end - start > 1 && (text[end] == ',' || text[end] == '.' || text[end] == '-')) i = end - 1;
      while (i >= start && !breakChar(text[i])) --i;
      if (i > start && (text[i] == ',' || text[i] == '.') && i + 1 < n && digit(text[i - 1]) && digit(text[i + 1])) {
        while (i >= start && (digit(text[i]) || text[i] == ',' || text[i] == '.')) --i;
      }
      if (i >= start && lineEnd(text[i])) {
        lineStop = i > start ? i : end;
      } else {
        while (i >= start && text[i] == ' ') --i;
        if (i >= start) lineStop = i + 1;
      }
    }
    if (lineStop <= start) lineStop = start + 1;
    lineStop = std::min(lineStop, n);
    SIZE shown{};
    GetTextExtentPoint32A(dc, text + start, lineStop - start, &shown);
    widest = std::max<std::int32_t>(widest, shown.cx);
    if (!measure) {
      std::int32_t offset = 0;
      if (mode & kFTLayRight) offset = pxWidth - shown.cx;
      else if (mode & kFTLayCentre) offset = (pxWidth - shown.cx) / 2;
      int blanks = 0;
      for (int i = start; i < lineStop; ++i) blanks += text[i] == ' ';
      const bool more = lineStop < n && !lineEnd(text[lineStop]);
      if ((mode & kFTLayJustify) && more && blanks && pxWidth > shown.cx) SetTextJustification(dc, pxWidth - shown.cx, blanks);
      if (offset < 0) offset = 0;
      char line[kLineBuffer];
      const int count = std::min(lineStop - start, int(kLineBuffer - 1));
      for (int i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[start + i]);
        line[i] = c >= 1 && c <= 31 ? ' ' : char(c);
      }
      line[count] = 0;
      ExtTextOutA(dc, rect->left + offset, rect->top + y, ETO_CLIPPED, rect, line, UINT(count), nullptr);
      SetTextJustification(dc, 0, 0);
    }
    lastBreak = lineStop;
    pos = afterLineEnd(text, lineStop, n);
    y += fixedLineHeight ? fixedLineHeight : measured;
    if (y >= kHeightStop) {
      y = 32766 - rect->top;
      break;
    }
  }
  if (measure) {
    rect->bottom = rect->top + y;
    rect->right = rect->left + widest;
  }
  if (endOffset) *endOffset = lastBreak;
  if (lineCount) *lineCount = lines;
  return y;
}

// ---- Measuring and fitting -------------------------------------------------------------------
std::int32_t FTinsetWidth(FormFastText* t) {
  const LongRect r = innerSize(t);
  return t->width - (r.right - r.left);
}
std::int32_t FTinsetHeight(FormFastText* t) {
  const LongRect r = innerSize(t);
  return t->height - (r.bottom - r.top);
}
bool FTsourceWraps(FormFastText* t) {
  const int wrap = FMfieldCallsOf().wordWrap(t->source);
  return wrap >= 0 ? wrap != 0 : (t->state & kFTWordWrap) != 0;
}
FTmeasuringPage::FTmeasuringPage() {
  if (gPage.depth++ == 0) ++gPagesMeasured;
}
std::uint64_t FTmeasuringPageNumber() { return gPage.depth > 0 ? gPagesMeasured : 0; }
FTmeasuringPage::~FTmeasuringPage() {
  if (--gPage.depth == 0) gPage.end();
}
std::int32_t FTmeasure(FormFastText* t, std::int32_t heightLimit, SIZE* size) {
  SIZE s{0, heightLimit};
  const std::int32_t lh = measureRange(t, 0, t->text ? std::int32_t(std::strlen(t->text)) : 0, &s, nullptr, false);
  if (size) *size = s;
  return lh;
}
std::int32_t FTmeasurePiece(FormFastText* t, std::int32_t start, std::int32_t end, SIZE* size, int* endOffset) {
  return measureRange(t, start, end, size, endOffset, start == end && endOffset);
}
void FTfitToText(FormFastText* t, std::int32_t heightLimit) {
  if (!t->text || !t->text[0]) {
    if (t->layoutFlags & kFOFitHeight) t->height = 0;
    if (t->layoutFlags & kFOFitWidth) t->width = 0;
    return;
  }
  SIZE s{};
  // A copy that keeps its width needs only its height: a single line's is its font's, and the
  // page answers it again for copies of the same looks, box and limit.
  PageFit key;
  const bool keyed = !(t->layoutFlags & kFOFitWidth) && (t->layoutFlags & kFOFitHeight) && gPage.depth > 0;
  if (keyed) {
    key.document = static_cast<UIContainer*>(static_cast<UIObject*>(t))->manager;
    key.cls = t->cls;
    key.printer = fonGetIC(FON_PRINTER);
    if (key.document) key.dc = key.document->dc, key.window = key.document->window;
    key.font = t->font;
    key.layout = t->layoutFlags;
    key.scroll = static_cast<UIContainer*>(static_cast<UIObject*>(t))->scrollFlags;
    std::memcpy(key.frame, &t->frame, sizeof key.frame);
    key.width = t->width;
    key.height = t->height;
    key.limit = heightLimit;
    key.wrap = wraps(t);
    if (const PageFit* known = key.wrap ? nullptr : gPage.fitOf(key)) {
      t->lineCount = 1;
      t->height = known->fitted;
      t->extentW = t->width;
      t->extentH = t->height;
      return;
    }
  }
  const std::int32_t line = t->layoutFlags & kFOFitWidth ? -1 : knownLineHeight(t);
  if (line >= 0) {
    s.cy = line;
    t->lineCount = 1;
  } else {
    FTmeasure(t, heightLimit, &s);
  }
  if ((t->layoutFlags & kFOFitHeight) && s.cy != heightLimit) t->height = s.cy + FTinsetHeight(t);
  if (keyed && line >= 0 && !key.wrap) {
    key.fitted = t->height;
    gPage.keepFit(key);
  }
  if (t->layoutFlags & kFOFitWidth) {
    const std::int32_t inner = t->width - FTinsetWidth(t);
    if (s.cx < inner || (s.cx > inner && !FTsourceWraps(t))) t->width = s.cx + FTinsetWidth(t);
  }
  t->extentW = t->width;
  t->extentH = t->height;
}

// ---- Creation and text -----------------------------------------------------------------------
namespace lrfasttext {
// The registered FastText class, looked up once while it stays registered (class records live as
// long as the library).
UIClassInfo* fastTextClass() {
  static UIClassInfo* known = nullptr;
  if (!known || !(known->flags & kUIClassRegistered)) known = FindUIClassInfo("FastText");
  return known;
}
}  // namespace lrfasttext
FormFastText* FTcreate(UIManager* document) {
  UIClassInfo* cls = fastTextClass();
  if (!cls) return nullptr;
  // Without a style-sheet slot there is no prototype to copy, and a running report's caches stay
  // as they are: its copies are made by the class straight.
  static const bool slotless = StyleSheetSlotOf(kFMTypeFastText) == 0;
  const FormMgr* f = slotless ? FMrecord(document) : nullptr;
  UIObject* o = nullptr;
  if (f && (f->documentFlags & (kFMDocReport | kFMDocDesign)) == kFMDocReport)
    o = reinterpret_cast<UIOcreateOp>(cls->ops[kSlotCreate])(cls);
  else
    o = document ? FMcreateObjectOfClass(document, cls) : CreateObjectOfClass(0, cls);
  // Made for the document: measured in its metrics before it is placed anywhere.
  if (o && document && !static_cast<UIContainer*>(o)->manager) static_cast<UIContainer*>(o)->manager = document;
  return FTobject(o);
}
int FastTextSetText(UIObject* o, const char* text) {
  FormFastText* t = FTobject(o);
  if (!t) return kPRNotValid;
  t->text = nullptr;
  if (!text) return 0;
  const std::size_t size = std::strlen(text) + 1;
  t->text = UIOtakeBlock(size);
  if (!t->text) return kOutOfMemory;
  std::memcpy(t->text, text, size);
  return 0;
}

int FTreplaceText(FormFastText* t, const char* text) {
  const std::size_t size = std::strlen(text) + 1;
  if (t->text && malloc_usable_size(t->text) >= size) {
    std::memcpy(t->text, text, size);
    return 0;
  }
  UIOgiveBlock(t->text);
  t->text = nullptr;
  return FastTextSetText(t, text);
}

// ---- From a Text object ----------------------------------------------------------------------
namespace lrfasttext {
RichTextStore* storeOf(UIObject* text) {
  const FMtextEditorHooks* h = FMtextEditorHooksOf();
  return h && h->storeOf && text ? h->storeOf(text) : nullptr;
}
}  // namespace lrfasttext
int FTisSimpleText(UIObject* text) {
  RichTextStore* s = storeOf(text);
  return s && esIsSimpleText(s) ? 1 : 0;
}
int FTtextWordWrap(UIObject* text) {
  std::uint16_t on = 0;
  return text && UIOgetProperty(text, 131, &on) == 0 && on ? 1 : 0;
}
int FTtakeTextString(FormFastText* t, UIObject* text) {
  RichTextStore* s = storeOf(text);
  const FMtextEditorHooks* h = FMtextEditorHooksOf();
  if (!s || !h->memoToText || !h->textLength) return kPRCannotAccess;
  std::int32_t length = std::max<std::int32_t>(h->textLength(s), 0) + 1;
  std::string buffer(std::size_t(length) + 1, '\0');
  if (int rc = h->memoToText(s, buffer.data(), &length)) return rc;
  // At most 1023 characters of the label.
  buffer.resize(std::size_t(std::clamp<std::int32_t>(length, 0, 1023)));
  std::free(t->text);
  return FastTextSetText(t, buffer.c_str());
}
int FTtakeTextFont(FormFastText* t, UIObject* text) {
  RichTextStore* s = storeOf(text);
  if (!s) return kPRCannotAccess;
  FontId font = 0;
  COLORREF colour = 0;
  if (esGetFont(s, &font, 0) == 0) t->font = font;
  if (esGetColor(s, &colour) == 0) t->fontColour = colour;
  return 0;
}
int FTtakeTextAlignment(FormFastText* t, UIObject* text) {
  RichTextStore* s = storeOf(text);
  std::uint32_t handle = 0;
  RulerRecord ruler{};
  if (!s || esGetRuler(s, &handle, 0) || ruGetRuler(handle, &ruler)) return kPRCannotAccess;
  t->alignment = std::uint8_t(ruler.para.alignment & 3);
  return 0;
}
int FTtakeTextFrame(FormFastText* t, UIObject* text) {
  if (!text) return kPRCannotAccess;
  if (UIOgetProperty(text, 5, &t->frame)) return kPRCannotAccess;
  return UIOgetProperty(text, 2, &t->pattern) ? kPRCannotAccess : 0;
}
int FTtakeTextColor(FormFastText* t, UIObject* text) {
  if (!text) return kPRCannotAccess;
  return UIOgetProperty(text, 37, &t->fill) ? kPRCannotAccess : 0;
}

void setupFastText(UIClassInfo* c) {
  lrfasttext::gProperties[0].choices = PRchoiceTable("PRcolorValue");
  lrfasttext::gProperties[6].choices = PRchoiceTable("PRtextAlignValue");
  c->objectSize = sizeof(FormFastText);
  c->flags = 0x401;
  c->version = c->oldestVersion = c->minReader = 1;
  c->properties = lrfasttext::gProperties;
  c->propertyCount = int(std::size(lrfasttext::gProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(ftCreate);
  c->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(ftDestroy);
  // No records of its own: a document holding one (the system writes none) reads and writes it
  // as the placed-object base, as before the class had operations of its own.
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(ftClone);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(ftDraw);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(ftPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(ftGet);
  c->ops[kSlotInnerRect] = reinterpret_cast<UIOpSlot>(ftInnerRect);
  c->ops[kFOSlotCompose] = reinterpret_cast<UIOpSlot>(ftCompose);
  c->ops[kFOSlotFreeContinuation] = reinterpret_cast<UIOpSlot>(ftFreeContinuation);
  c->ops[kFOSlotCopyContinuation] = reinterpret_cast<UIOpSlot>(ftCopyContinuation);
  c->ops[kFOSlotExportDispatch] = reinterpret_cast<UIOpSlot>(ftExportDispatch);
  c->ops[kFOSlotExportHtml] = reinterpret_cast<UIOpSlot>(FThtml);
  c->ops[kFOSlotExportRtf] = reinterpret_cast<UIOpSlot>(FTrtf);
  c->ops[kFOSlotExportXml] = reinterpret_cast<UIOpSlot>(FTxmlElement);
  c->ops[kFOSlotExportIndented] = reinterpret_cast<UIOpSlot>(FTindentedHtml);
}
}  // namespace layoutrt
