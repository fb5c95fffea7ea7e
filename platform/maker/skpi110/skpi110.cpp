// The printing and font library: a job's document, its device and the fonts realised for it,
// and the conversions between ANSI text and NW codes.
#include "maker/skpi110.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "maker/sklk110.h"
#include "win32/gdi.h"
#include "win32/user.h"

// Turns font requests into fonts for a device context, keeps them in their document, and answers
// metrics, widths and code maps from them. Requests of either form end in Realise, which measures
// a font once and stores it in fonts_; later calls check with Owns that a pointer is still in that
// list, then select the font for a moment into the context it belongs to. That context is the
// bound device, or the screen while there is none, so the device has to be bound before its fonts
// are requested. The sktdoc functions wrap the class with null checks, the sktATM functions give
// fixed answers, and the Utl functions need no document.
SKTConvert::SKTConvert(SKTFontMetrics* metrics) {
  if (!metrics) return;
  std::memset(metrics, 0, sizeof *metrics);
  metrics->size = sizeof *metrics;
}

namespace {

// v * to / from, rounded to the nearest.
LONG Scaled(LONG v, int to, int from) {
  // The product is formed in double, so it cannot overflow an int, and lround takes halves away
  // from zero, so negative heights scale like positive ones: 10 points at 600 dpi give 10 * 600 /
  // 72 = 83.3, hence 83.
  return from ? LONG(std::lround(double(v) * to / from)) : v;
}

}  // namespace

CActualFont::~CActualFont() {
  // A handle obtained through Handle() ends here, so callers must have selected it out of their
  // contexts before the font is released.
  if (font_) DeleteObject(font_);
}

CSKTDocument::CSKTDocument(HDC screen) : screen_(screen) {
  // ownScreen_ marks a context obtained here, which the destructor must give back; a caller's
  // context is left alone.
  if (!screen_) screen_ = GetDC(nullptr), ownScreen_ = true;
}

CSKTDocument::~CSKTDocument() {
  fonts_.clear();
  if (ownDevice_ && device_) DeleteDC(device_);
  if (ownScreen_ && screen_) ReleaseDC(nullptr, screen_);
}

// Only addresses are compared and nothing is read through the pointer, so a released font or one
// of another document can be refused without touching it.
bool CSKTDocument::Owns(const CActualFont* font) const {
  return font && std::any_of(fonts_.begin(), fonts_.end(), [&](const auto& f) { return f.get() == font; });
}

// A font is shared only when the whole request matches byte for byte, including what follows the
// zero in the face name; requests built in this file therefore start out cleared.
CActualFont* CSKTDocument::Realise(const LOGFONTA& request, bool exact, HDC dc, bool display) {
  if (!dc) return nullptr;
  // A font asked for again the same way is the one realised before.
  for (const auto& f : fonts_)
    if (f->display_ == display && std::memcmp(&f->request_, &request, sizeof request) == 0) return f.get();
  HFONT h = CreateFontIndirectA(&request);
  if (!h) return nullptr;
  auto font = std::unique_ptr<CActualFont>(new CActualFont());
  font->request_ = request;
  font->font_ = h;
  font->display_ = display;
  font->document_ = this;
  // Metrics and face name describe whatever font is selected. The old one goes back before any
  // return, because a failure destroys the new font and GDI does not delete a font that is still
  // selected.
  HGDIOBJ old = SelectObject(dc, h);
  char face[LF_FACESIZE] = {};
  bool measured = GetTextMetricsA(dc, &font->metrics_) && GetTextFaceA(dc, LF_FACESIZE, face) > 0;
  SelectObject(dc, old);
  if (!measured) return nullptr;
  font->face_ = face;
  // With a cell height of 46 and an internal leading of 6, a request for -40 passes (46 - 6) and
  // one for 40 fails (46). Height 0 leaves the size to the device, so there is nothing to compare.
  if (exact && request.lfHeight != 0) {
    LONG asked = request.lfHeight < 0 ? -request.lfHeight : request.lfHeight;
    LONG got = request.lfHeight < 0 ? font->metrics_.tmHeight - font->metrics_.tmInternalLeading : font->metrics_.tmHeight;
    if (got != asked) return nullptr;
  }
  // The list holds pointers, so a font keeps its address when the vector grows; callers keep that
  // address as their reference.
  fonts_.push_back(std::move(font));
  return fonts_.back().get();
}

CActualFont* CSKTDocument::GetActualFont(const LOGFONTA* request, BOOL exact) {
  if (!request) return nullptr;
  return Realise(*request, exact != 0, Measuring(), false);
}

CActualFont* CSKTDocument::GetActualFont(const SKTFontDescriptor* d, BOOL exact) {
  if (!d) return nullptr;
  LOGFONTA lf{};
  lf.lfHeight = d->height, lf.lfWidth = d->width;
  // GDI counts in tenths of a degree: direction 3 becomes 2700, and a value above 3 is taken as 0.
  lf.lfEscapement = lf.lfOrientation = LONG(d->orientation <= 3 ? d->orientation * 900 : 0);
  lf.lfWeight = d->weight;
  lf.lfItalic = d->italic, lf.lfUnderline = d->underline, lf.lfStrikeOut = d->strikeOut;
  lf.lfCharSet = d->charSet, lf.lfPitchAndFamily = d->pitchAndFamily;
  // The precision stops reading after 32 bytes, so the descriptor's face need not be zero-ended;
  // the copy is cut to 31 characters and its zero.
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%.*s", int(sizeof d->face), d->face);
  return GetActualFont(&lf, exact);
}

// The name written is the face the device chose for the request, which may not be the one asked
// for. Either buffer may be null, and both stay untouched on failure.
CActualFont* CSKTDocument::GetDefaultFont(char* name, char* style) {
  LOGFONTA lf{};
  HDC dc = Measuring();
  // Ten points on the device.
  lf.lfHeight = -Scaled(10, std::max(1, GetDeviceCaps(dc, LOGPIXELSY)), 72);
  lf.lfWeight = FW_NORMAL;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
  CActualFont* font = GetActualFont(&lf, FALSE);
  if (!font) return nullptr;
  if (name) std::snprintf(name, 32, "%s", font->face_.c_str());
  if (style) std::snprintf(style, 16, "%s", "Regular");
  return font;
}

CActualFont* CSKTDocument::GetDisplayFont(CActualFont* font) {
  if (!Owns(font)) return nullptr;
  if (font->display_ || !device_) return font;
  // The same size in points on the screen.
  LOGFONTA lf = font->request_;
  // A height of -50 at 300 dpi becomes -16 on a 96 dpi screen. The width uses the vertical ratio
  // too, which keeps the proportions of the letters.
  int from = std::max(1, GetDeviceCaps(device_, LOGPIXELSY)), to = std::max(1, GetDeviceCaps(screen_, LOGPIXELSY));
  lf.lfHeight = Scaled(lf.lfHeight, to, from), lf.lfWidth = Scaled(lf.lfWidth, to, from);
  return Realise(lf, false, screen_, true);
}

BOOL CSKTDocument::ReleaseFont(CActualFont* font) {
  auto it = std::find_if(fonts_.begin(), fonts_.end(), [&](const auto& f) { return f.get() == font; });
  if (it == fonts_.end()) return FALSE;
  fonts_.erase(it);
  return TRUE;
}

BOOL CSKTDocument::SetNWCtoNormal(CActualFont* font) {
  if (!Owns(font)) return FALSE;
  font->nwcNormal_ = true;
  return TRUE;
}

BOOL CSKTDocument::GetWindowsFontMetrics(CActualFont* font, LOGFONTA* request, TEXTMETRICA* metrics,
                                         char face[LF_FACESIZE]) {
  if (!Owns(font)) return FALSE;
  if (request) *request = font->request_;
  if (metrics) *metrics = font->metrics_;
  if (face) std::snprintf(face, LF_FACESIZE, "%s", font->face_.c_str());
  return TRUE;
}

BOOL CSKTDocument::GetFontDescriptor(CActualFont* font, SKTFontDescriptor* d) {
  if (!Owns(font) || !d) return FALSE;
  std::memset(d, 0, sizeof *d);
  std::snprintf(d->face, sizeof d->face, "%s", font->face_.c_str());
  const TEXTMETRICA& tm = font->metrics_;
  d->height = tm.tmHeight, d->width = tm.tmAveCharWidth;
  d->weight = uint16_t(tm.tmWeight);
  d->italic = tm.tmItalic, d->underline = tm.tmUnderlined, d->strikeOut = tm.tmStruckOut;
  d->charSet = tm.tmCharSet, d->pitchAndFamily = tm.tmPitchAndFamily;
  // The remainder of a negative number is negative in C++, hence the second step: -900 becomes
  // 2700 and so direction 3. An angle that is no quarter turn, such as 450, is reported as 0.
  LONG e = ((font->request_.lfEscapement % 3600) + 3600) % 3600;
  d->orientation = uint8_t(e % 900 == 0 ? e / 900 : 0);
  return TRUE;
}

BOOL CSKTDocument::GetFontMetrics(CActualFont* font, SKTFontMetrics* m) {
  if (!Owns(font) || !m || m->size != sizeof *m) return FALSE;
  const TEXTMETRICA& tm = font->metrics_;
  NWFM& n = m->nw;
  n.ascent = tm.tmAscent, n.descent = tm.tmDescent;
  n.internalLeading = tm.tmInternalLeading, n.externalLeading = tm.tmExternalLeading;
  n.averageWidth = tm.tmAveCharWidth, n.maximumWidth = tm.tmMaxCharWidth;
  // The average width stands in for the width of the space if the device cannot give it.
  int space[1] = {tm.tmAveCharWidth};
  HDC dc = font->display_ ? screen_ : Measuring();
  HGDIOBJ old = SelectObject(dc, font->font_);
  GetCharWidth32A(dc, ' ', ' ', space);
  SelectObject(dc, old);
  n.defaultWidth = space[0];
  // Rules a fourteenth of the height thick, the underline a third of the descent down, the
  // strike-through a third of the ascent up.
  n.underlineThickness = n.strikeThickness = std::max<int32_t>(1, tm.tmHeight / 14);
  n.underlineOffset = tm.tmDescent / 3;
  n.strikeOffset = tm.tmAscent / 3;
  m->flags = 0;
  return TRUE;
}

namespace {

// The glyph (ANSI code) of a table position, 0 for none.
WORD GlyphAt(int position) {
  // Position 261 gives code 5. Position 256 gives 0 as well, though it is a real position, so
  // GetFontWidths has to treat it apart.
  if (position < 256) return position >= 32 ? WORD(position) : 0;
  if (position < 512) return WORD(position - 256);
  return 0;
}

}  // namespace

BOOL CSKTDocument::GetFontWidths(CActualFont* font, int* widths, int count) {
  if (!Owns(font) || !widths || (count != kSktWidthsShort && count != kSktWidthsLong)) return FALSE;
  HDC dc = font->display_ ? screen_ : Measuring();
  HGDIOBJ old = SelectObject(dc, font->font_);
  INT all[256] = {};
  // All 256 widths are fetched before anything is written, so a failure leaves the caller's table
  // as it was.
  BOOL ok = GetCharWidth32A(dc, 0, 255, all);
  SelectObject(dc, old);
  if (!ok) return FALSE;
  for (int i = 0; i < count; ++i) {
    WORD g = GlyphAt(i);
    widths[i] = g || i == 256 ? all[g] : 0;
  }
  return TRUE;
}

BOOL CSKTDocument::GetFontMap(CActualFont* font, uint8_t map[kSktMapBytes]) {
  if (!Owns(font) || !map) return FALSE;
  std::memset(map, 0, kSktMapBytes);
  for (int i = 0; i < int(kSktMapBytes / 2); ++i) {
    WORD g = GlyphAt(i);
    map[2 * i] = uint8_t(g), map[2 * i + 1] = uint8_t(g >> 8);
  }
  return TRUE;
}

BOOL CSKTDocument::GetFontABCWidths(CActualFont* font, UINT first, UINT last, ABC* widths) {
  if (!Owns(font) || !widths || first > last || last > 255) return FALSE;
  HDC dc = font->display_ ? screen_ : Measuring();
  HGDIOBJ old = SelectObject(dc, font->font_);
  // GDI gives these widths for TrueType faces only, so FALSE can be the normal answer for a raster
  // font. The caller's array needs last - first + 1 entries.
  BOOL ok = GetCharABCWidthsA(dc, first, last, widths);
  SelectObject(dc, old);
  return ok;
}

BOOL CSKTDocument::SetOrientation(eOrientation orientation) {
  if (orientation != eOrientationPortrait && orientation != eOrientationLandscape) return FALSE;
  orientation_ = orientation;
  return TRUE;
}

BOOL CSKTDocument::SetPrintQuality(ePrintQuality quality, int dpiX, int dpiY) {
  if (quality < ePrintQualityDraft || quality > ePrintQualityHigh || dpiX < 0 || dpiY < 0) return FALSE;
  quality_ = quality, dpiX_ = dpiX, dpiY_ = dpiY;
  return TRUE;
}

BOOL CSKTDocument::AssociateDevice(const char* printer, HDC device) {
  if ((!printer || !*printer) && !device) return FALSE;
  // If the caller passes back the context the document made, it stays alive, and clearing
  // ownDevice_ below leaves its deletion to the caller.
  if (ownDevice_ && device_ && device_ != device) DeleteDC(device_);
  printer_ = printer ? printer : "";
  device_ = device, ownDevice_ = false;
  return TRUE;
}

HDC CSKTDocument::DeviceDC() {
  // Font requests do not come through here: with only a printer name bound, they are measured on
  // the screen until this call has made the context. A failed attempt leaves device_ null, so the
  // next call tries again.
  if (!device_ && !printer_.empty()) {
    device_ = CreateDCA(nullptr, printer_.c_str(), nullptr, nullptr);
    ownDevice_ = device_ != nullptr;
  }
  return device_;
}

CSKTDocument* sktNewDocument(HDC screen) {
  auto* d = new (std::nothrow) CSKTDocument(screen);
  if (d && !d->ScreenDC()) {
    delete d;
    return nullptr;
  }
  return d;
}

BOOL sktdocAssociateDevice(CSKTDocument* document, const char* printer, HDC device) {
  return document ? document->AssociateDevice(printer, device) : FALSE;
}

HDC sktdocGetDeviceDC(CSKTDocument* document, int which) {
  return document && which == 2 ? document->DeviceDC() : nullptr;
}

void sktDeleteDocument(CSKTDocument* document) { delete document; }

HFONT sktdocGetFontHandle(CSKTDocument* document, CActualFont* font) {
  LOGFONTA lf;
  // This call serves as the ownership test; font->Handle() is reached only for a font still in the
  // document's list.
  if (!document || !document->GetWindowsFontMetrics(font, &lf, nullptr, nullptr)) return nullptr;
  return font->Handle();
}

BOOL sktATMProperlyLoaded() { return FALSE; }
BOOL sktATMFontSelected(HDC) { return FALSE; }

int sktATMFontAvailable(const char*, int, BOOL, BYTE, BYTE, BOOL* available) {
  if (available) *available = FALSE;
  return 0;
}

int sktATMGetPostScriptName(const char*, WORD, char name[64]) {
  if (name) name[0] = 0;
  return -1;
}

int sktATMGetFontPaths(const char*, WORD, char paths[1024]) {
  if (paths) paths[0] = 0;
  return -1;
}

int sktATMGetOutline(HDC, WORD, const int32_t*, SKTATMPOINTPROC, SKTATMPOINTPROC, SKTATMPOINTPROC, SKTATMCLOSEPROC,
                     void*) {
  return -1;
}

BOOL sktATMBBoxBaseXYShowText(HDC, int, int, int, int, const char*, int, int, const int32_t*, int, int, int) {
  return FALSE;
}

// The buffer needs two bytes a character, and no closing zero is written. In place, code i covers
// bytes 2i and 2i + 1, which going backwards have already been read. The BYTE cast keeps 0xE9 from
// becoming 0xFFE9 where char is signed.
int UtlAnsiToNW(WORD* codes, int count, const char* ansi) {
  if (!codes || !ansi) return 0;
  if (count < 0) count = int(std::strlen(ansi));
  // From the end, so that the codes may take the text's own place.
  for (int i = count - 1; i >= 0; --i) codes[i] = WORD(BYTE(ansi[i]));
  return count;
}

int UtlNWToAnsi(char* text, int size, const WORD* codes) {
  if (!text || size <= 0) return 0;
  int n = 0;
  // The test on n + 1 keeps room for the zero: a size of 3 takes two characters. Null codes give
  // an empty text.
  for (; codes && codes[n] && n + 1 < size; ++n) {
    BYTE b = TpiGetAnsi(codes[n]);
    text[n] = char(b ? b : '?');
  }
  text[n] = 0;
  return n;
}
