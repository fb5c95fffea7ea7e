// Measuring in twips: the pixel-twip conversions of each design context, the cache of
// per-font character widths, text extents, line heights, line breaking, the baseline shift
// between the screen and the printer, and the size texts of the font boxes.
#include <cctype>
#include <cstdio>
#include <cstring>
#include "fonint.h"

namespace coresvc::fon {

namespace {

// Fixed-point scales of one device, in pixels per twip times 65536, with half of each scale for
// rounding. At 96 dpi xScale is (96 * 65536 + 720) / 1440 = 4369, xHalf 2184 and xLimit 491520
// twips. An xScale of 0 means the scales are not worked out yet.
struct DeviceUnits {
  LONG xScale, xHalf, yScale, yHalf;
  DWORD xLimit;
};

// Ascent, descent and height are kept in twips, but overhang and the character widths stay in
// pixels of the context, so fonFindBreak can add them up without a rounding error for each
// character. A fontId of 0 marks a slot free for reuse.
struct FontWidthEntry {
  LONG ascent, descent, context, overhang, height, fontId;
  LONG widths[256];
};

constexpr int kWidthEntries = 30;
DeviceUnits g_units[2];
FontWidthEntry g_widths[kWidthEntries];
int g_widthsUsed = 0;
int g_replace = 0;

// Works out the scales on first use and keeps them until DropPrinterWidths or ResetWidths clears
// them. A context other than FON_PRINTER shares the screen's scales. A resolution that is not
// positive counts as 96, which keeps the divisions below from meeting a zero.
DeviceUnits& Units(int context) {
  DeviceUnits& u = g_units[context == FON_PRINTER ? 1 : 0];
  if (u.xScale == 0) {
    int lpx = 0, lpy = 0;
    fonLogPixels(context == FON_PRINTER ? FON_PRINTER : FON_SCREEN, &lpx, &lpy);
    if (lpx <= 0) lpx = 96;
    if (lpy <= 0) lpy = 96;
    lpx &= 0xFFFF;
    lpy &= 0xFFFF;
    u.xScale = ((LONG(lpx) << 16) + 720) / 1440;
    u.xHalf = u.xScale >> 1;
    u.yScale = ((LONG(lpy) << 16) + 720) / 1440;
    u.yHalf = u.yScale >> 1;
    u.xLimit = u.xScale ? 0x7FFF8000u / DWORD(u.xScale) : 0;
  }
  return u;
}

// Adding half the scale rounds to the nearest twip: at 96 dpi 16 pixels give (1048576 + 2184) /
// 4369 = 240. The product needs 64 bits, since p * 65536 leaves 32 bits from 32768 pixels on.
LONG ToTwipsX(const DeviceUnits& u, LONG p) { return LONG(((long long)p * 65536 + u.xHalf) / u.xScale); }
LONG ToTwipsY(const DeviceUnits& u, LONG p) { return LONG(((long long)p * 65536 + u.yHalf) / u.yScale); }
// The inverse of ToTwipsX: 240 twips at 96 dpi give (1048560 + 32768) >> 16 = 16 pixels. Lengths
// above xLimit answer 0x7FFF.
LONG ToPixelsX(const DeviceUnits& u, LONG t) {
  if (t > LONG(u.xLimit)) return 0x7FFF;
  return LONG(((long long)t * u.xScale + 0x8000) >> 16);
}

// Expects an id already passed through Real, as 0 is the mark of a freed slot.
int FindEntry(FontId id, int context) {
  for (int i = 0; i < g_widthsUsed; ++i) {
    if (g_widths[i].fontId == id && g_widths[i].context == context) return i;
  }
  return -1;
}

// The cache entry of a font on a context, measured when it is not cached.
FontWidthEntry* Widths(FontId id, int context) {
  // Id 0 is turned into the real default font first, so both ways of naming it share one entry.
  id = Real(id);
  if (int at = FindEntry(id, context); at >= 0) return &g_widths[at];
  // A slot freed by DropPrinterWidths is taken first, then an unused one, then the next to be
  // replaced. With all 30 in use the replacement runs 0, 29, 28 and so on down to 1, then 0 again.
  int slot = -1;
  for (int i = 0; i < g_widthsUsed && slot < 0; ++i) {
    if (g_widths[i].fontId == 0) slot = i;
  }
  if (slot < 0 && g_widthsUsed < kWidthEntries) slot = g_widthsUsed++;
  if (slot < 0) {
    slot = g_replace;
    g_replace = g_replace == 0 ? kWidthEntries - 1 : g_replace - 1;
  }
  HDC ic = fonGetIC(context);
  HFONT font = fonOpenFont(id, context, 1024);
  const TEXTMETRICA* stored = fonGetTextMetrics(id, context);
  if (!font || !stored) {
    if (font) DeleteObject(font);
    return nullptr;
  }
  FontWidthEntry& w = g_widths[slot];
  TEXTMETRICA tm = *stored;
  if (ic) {
    HGDIOBJ previous = SelectObject(ic, font);
    INT widths[256];
    // When the width table cannot be had, the characters are measured one at a time. Extra spacing
    // and justification are set to 0 before that, because Windows would add them to the extents.
    if (GetCharWidthA(ic, 0, 255, widths)) {
      for (int c = 0; c < 256; ++c) w.widths[c] = widths[c];
    } else {
      int extra = SetTextCharacterExtra(ic, 0);
      SetTextJustification(ic, 0, 0);
      for (int c = 0; c < 256; ++c) {
        char ch = char(c);
        SIZE size{};
        GetTextExtentPoint32A(ic, &ch, 1, &size);
        w.widths[c] = size.cx;
      }
      SetTextCharacterExtra(ic, extra);
    }
    SelectObject(ic, previous);
  } else {
    for (LONG& width : w.widths) width = 8;
  }
  const DeviceUnits& u = Units(context);
  // External leading counts with the ascent and the height, so a line's ascent and descent
  // together span its height, apart from rounding.
  w.ascent = ToTwipsY(u, tm.tmAscent + tm.tmExternalLeading);
  w.descent = ToTwipsY(u, tm.tmDescent);
  w.height = ToTwipsY(u, tm.tmHeight + tm.tmExternalLeading);
  w.overhang = tm.tmOverhang;
  w.fontId = id;
  w.context = context;
  if (ic) {
    // The measured widths include the overhang; it is taken out here and added back once per line
    // by fonFindBreak. The made-up width of 8 used without a context has none to remove.
    for (LONG& width : w.widths) width -= tm.tmOverhang;
  }
  DeleteObject(font);
  return &w;
}

}  // namespace

// Frees the printer's slots in place, leaving the screen's entries usable, and forgets the
// printer's scales so that the next use reads the new printer's resolution.
void DropPrinterWidths() {
  for (int i = 0; i < g_widthsUsed; ++i) {
    if (g_widths[i].context == FON_PRINTER) g_widths[i].fontId = 0;
  }
  g_units[1] = DeviceUnits{};
}

void ResetWidths() {
  g_widthsUsed = 0;
  g_replace = 0;
  g_units[0] = g_units[1] = DeviceUnits{};
}

// The slot the width cache holds a font in, or -1 (for tests of the replacement order).
int WidthCacheSlot(FontId id, int context) { return FindEntry(id, context); }

}  // namespace coresvc::fon

using namespace coresvc::fon;

// Measures the whole string on the device instead of adding cached widths. A null text measures as
// an empty one, and the font made for the call is deselected before it is deleted, as GDI
// requires.
SRVAPI int fonGetTextExtent(FontId id, int context, const char* text, int count, FontExtent* extent) {
  HFONT font = fonOpenFont(id, context, 1024);
  if (!font) return 33026;
  HDC ic = fonGetIC(context);
  HGDIOBJ previous = SelectObject(ic, font);
  SIZE size{};
  GetTextExtentPoint32A(ic, text ? text : "", text ? count : 0, &size);
  SelectObject(ic, previous);
  DeleteObject(font);
  const DeviceUnits& u = Units(context == FON_SCREEN ? FON_SCREEN : FON_PRINTER);
  if (extent) {
    extent->width = ToTwipsX(u, size.cx);
    extent->height = ToTwipsY(u, size.cy);
  }
  return 0;
}

// Answers the line height in twips, external leading included. A font that cannot be measured
// gives 0 and a cleared result.
SRVAPI LONG fonGetHeight(FontId id, int context, FontHeight* height) {
  FontWidthEntry* w = Widths(id, context);
  if (!w) {
    if (height) *height = FontHeight{};
    return 0;
  }
  if (height) {
    height->ascent = w->ascent;
    height->descent = w->descent;
  }
  return w->height;
}

// Finds how much of a line fits, where its last whole word ends and where the next line starts.
// With 10-pixel characters, no overhang and a limit of 25 pixels, "ab cd" gives a fit of 2, a word
// end of 2 and a break of 3. A first word that is too long gives a break of 0.
SRVAPI LONG fonFindBreak(FontId id, int context, const char* text, int length, LONG width, int noOverhang,
                         FontBreak* result) {
  FontBreak b{};
  FontWidthEntry* w = Widths(id, context);
  if (!w || !text || length < 0) {
    if (result) *result = b;
    return 0;
  }
  int units = context == FON_PRINTER && Units(FON_PRINTER).xScale ? FON_PRINTER : FON_SCREEN;
  const DeviceUnits& u = Units(units);
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  LONG limit = ToPixelsX(u, width);
  LONG x = noOverhang ? 0 : w->overhang;
  LONG wordEndX = 0, breakX = 0;
  // These count the characters still to come, not positions, so a larger value lies earlier in the
  // text. Hence rw <= rb below means that no word has ended since the last word began.
  int r = length, rw = length, rb = length;
  bool inSpaces = true;
  while (r > 0 && x <= limit) {
    unsigned char ch = t[length - r];
    bool space = ch == 32;
    if (inSpaces && !space) {
      breakX = x;
      rb = r;
    } else if (!inSpaces && space) {
      wordEndX = x;
      rw = r;
    }
    inSpaces = space;
    x += w->widths[ch];
    --r;
  }
  // Takes back the character that crossed the limit. If the overhang alone exceeds the limit,
  // nothing was read and there is nothing to take back.
  if (x > limit && r < length) {
    x -= w->widths[t[length - r - 1]];
    ++r;
  }
  // The line stops inside a word, or right before a space: the break moves to the last word end
  // and then past the spaces that follow. Those spaces count in the break width even beyond the
  // limit.
  if (rw <= rb || (r > 0 && t[length - r] == 32)) {
    breakX = wordEndX;
    rb = rw;
    while (rb > 0 && t[length - rb] == 32) {
      breakX += w->widths[32];
      --rb;
    }
  }
  b.fitCount = length - r;
  b.wordEndCount = length - rw;
  b.breakCount = length - rb;
  b.fitWidth = ToTwipsX(u, x);
  b.wordEndWidth = ToTwipsX(u, wordEndX);
  b.breakWidth = ToTwipsX(u, breakX);
  if (result) *result = b;
  return b.breakWidth;
}

// Rounds to the nearest pixel and steps one back if that went past the value. At 96 dpi 235 twips
// round to 16 pixels or 240 twips, so the answer is that of 15 pixels, 225.
SRVAPI LONG fonRoundDownx(int context, LONG twips) {
  const DeviceUnits& u = Units(context);
  LONG p = ToPixelsX(u, twips);
  LONG t = ToTwipsX(u, p);
  return twips >= t ? t : ToTwipsX(u, p - 1);
}

// Scales the ascent of the placing device to the showing one, with 1024 as zoom 1:1, and subtracts
// the ascent found there. An ascent of 100 at 600 dpi, shown at 96 dpi with an ascent of 16, gives
// (9600 + 600) / 600 - 16 = 1.
SRVAPI LONG fonDeviceTop(FontId id, int placedFor, int shownOn, LONG zoom) {
  if (placedFor == shownOn) return 0;
  const TEXTMETRICA* b = fonGetTextMetrics(id, placedFor);
  LONG ab = b ? b->tmAscent : 0;
  const TEXTMETRICA* c = fonGetTextMetrics(id, shownOn);
  LONG ac = c ? c->tmAscent : 0;
  LONG db = LogPixelsY(placedFor == FON_SCREEN ? FON_SCREEN : FON_PRINTER);
  LONG dc = LogPixelsY(shownOn == FON_SCREEN ? FON_SCREEN : FON_PRINTER);
  if (db <= 0) return 0;
  long long v = (long long)ab * dc * zoom;
  v = v / 256;
  v = v / 4;
  return LONG((v + db) / db - ac);
}

SRVAPI int fonSize2String(char* buffer, DWORD value) {
  if (!buffer) return 33;
  std::snprintf(buffer, 12, "%u", unsigned(value));
  return 0;
}

namespace {

// The digits of a size text after control blanks and a sign: 31 a character that is no digit,
// 32 a value above the limit.
int ParseDigits(const char*& p, DWORD limit, DWORD* value, bool* negative) {
  while (*p == 8 || *p == 9 || *p == 10 || *p == 12 || *p == 13) ++p;
  *negative = false;
  if (*p == '-' || *p == '+') *negative = *p++ == '-';
  DWORD v = 0;
  bool any = false;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + DWORD(*p++ - '0');
    any = true;
    // Testing after every digit keeps v from wrapping, however long the text is.
    if (v > limit) return 32;
  }
  // Text that ends without a digit, such as a lone sign, passes as 0.
  if (!any && *p) return 31;
  *value = v;
  return 0;
}

}  // namespace

SRVAPI int fonString2Size(DWORD* value, const char* text) {
  if (!value || !text) return 33;
  if (!*text) return 0;
  const char* p = text;
  DWORD v = 0;
  bool negative = false;
  if (int rc = ParseDigits(p, 65535, &v, &negative)) return rc;
  if (*p) return 31;
  *value = v;
  return 0;
}

namespace {

char DecimalSeparator() {
  char text[8] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, sizeof(text)) > 0 && text[0]) return text[0];
  return '.';
}

}  // namespace

// Points as text: whole points and, for a remainder of twips, two decimals (a twip is 0.05).
SRVAPI int fonTwips2Points(char* buffer, LONG twips, int isSigned) {
  if (!buffer) return 33;
  // Just the low 16 bits count: 65535 reads as -1 twip when signed and as 3276.75 points
  // otherwise.
  long long t = isSigned ? (long long)SHORT(twips) : (long long)WORD(twips);
  bool negative = t < 0;
  if (negative) t = -t;
  long long whole = t / 20, hundredths = (t % 20) * 5;
  if (hundredths)
    std::snprintf(buffer, 16, "%s%lld%c%02lld", negative ? "-" : "", whole, DecimalSeparator(), hundredths);
  else
    std::snprintf(buffer, 16, "%s%lld", negative ? "-" : "", whole);
  return 0;
}

// Reads what fonTwips2Points writes, with the same decimal separator. "12.5" in a locale with a
// point gives 12 * 20 + (50 + 2) / 5 = 250 twips. The value is stored only after the rest of the
// text and the range have passed.
SRVAPI int fonPoints2Twips(LONG* value, const char* text, int isSigned) {
  if (!value || !text) return 33;
  const char* p = text;
  DWORD whole = 0;
  bool negative = false;
  if (int rc = ParseDigits(p, 65535, &whole, &negative)) return rc;
  long long twips = (long long)whole * 20;
  if (*p == DecimalSeparator()) {
    ++p;
    int scale = 10;
    long long fraction = 0;  // in hundredths of a point
    // Digits after the second decimal are read over without effect, so they do not count as stray
    // text.
    for (int n = 0; *p >= '0' && *p <= '9'; ++n, ++p) {
      if (n < 2) {
        fraction += (*p - '0') * scale;
        scale /= 10;
      }
    }
    twips += (fraction + 2) / 5;
  }
  if (*p) return 31;
  if (negative) twips = -twips;
  if (isSigned ? (twips < -32768 || twips > 32767) : (twips < 0 || twips > 65535)) return 32;
  *value = LONG(twips);
  return 0;
}
