// The RTF document context: font and colour tables collected while a body is written, their
// head, the character formatting of text runs, borders, pictures, vertical space.
#include "layoutrt/rtfdoc.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "win32/metafile.h"
#include "win32/user.h"

namespace layoutrt {
namespace lrrtf {
// Empty text answers 0 without calling bioWrite, so callers may pass a piece that came out empty.
// Otherwise bioWrite's result is returned, and callers treat anything but 0 as a failure.
int emit(BIOSTRUCT* s, const std::string& text) {
  return text.empty() ? 0 : bioWrite(s, text.data(), LONG(text.size()));
}
int emit(BIOSTRUCT* s, const char* text) { return emit(s, std::string(text)); }
std::string number(long v) { return std::to_string(v); }

template <typename T>
void freeList(T* p) {
  while (p) {
    // The link is read before the entry is deleted, since it lies inside the entry.
    T* next = p->next;
    delete p;
    p = next;
  }
}
void appendNumber(std::string& out, long v) {
  // A 64-bit long needs at most 20 characters with its sign, so the conversion fits and its error
  // result needs no test.
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}
// The font part of a character style: font, size, bold/italic, underline, strike-out.
void appendFontPart(std::string& out, int index, int points, std::uint32_t attributes) {
  out += "\\f";
  appendNumber(out, index);
  out += "\\fs";
  // RTF counts \fs in half-points: 12 points become \fs24.
  appendNumber(out, 2L * points);
  // The regular bit overrides the rest: with it set, underline and strike-out are left out as well
  // as bold and italic.
  if (!(attributes & FONATTR_REGULAR)) {
    if (attributes & FONATTR_BOLDITALIC) {
      out += "\\b\\i";
    } else {
      if (attributes & FONATTR_BOLD) out += "\\b";
      if (attributes & FONATTR_ITALIC) out += "\\i";
    }
    if (attributes & 0x70) out += (attributes & 0x10) ? "\\ul" : (attributes & 0x20) ? "\\ulw" : "\\uldb";
    if (attributes & FONATTR_STRIKEOUT) out += "\\strike";
  }
}
// The words of a run's character style: the font part when the font has an index, then the
// colour's index.
void appendStyleWords(std::string& out, RtfDoc* doc, FontId font, std::uint32_t colour) {
  // Both look-ups may append to the document's tables, so the tables can be written only once the
  // body's runs have been through here.
  const int fontIndex = GetDocFontIndex(doc, font);
  const int colourIndex = GetDocColorIndex(doc, colour);
  if (fontIndex >= 0) appendFontPart(out, fontIndex, fonGetPointSize(font), fonGetAttributes(font));
  out += "\\cf";
  appendNumber(out, colourIndex);
}

// A picture's bytes as a Windows metafile in the anisotropic mapping mode, in memory the caller
// frees: 0, or BIOERR_BAD when the picture cannot be one, BIOERR_NOMEM.
int windowsMetafileOf(HENHMETAFILE picture, HDC reference, std::uint8_t** bits, std::uint32_t* size) {
  // The first call, without a buffer, answers the size needed; the second fills the buffer and
  // must report the same count. The out parameters are set only on success, so after an error the
  // caller has nothing to free.
  const UINT n = GetWinMetaFileBits(picture, 0, nullptr, MM_ANISOTROPIC, reference);
  if (n == 0) return BIOERR_BAD;
  auto* out = static_cast<std::uint8_t*>(std::malloc(n));
  if (!out) return BIOERR_NOMEM;
  if (GetWinMetaFileBits(picture, n, out, MM_ANISOTROPIC, reference) != n) {
    std::free(out);
    return BIOERR_BAD;
  }
  *bits = out;
  *size = n;
  return 0;
}
// Every byte as two lower-case hexadecimal digits, without line breaks.
int emitHex(BIOSTRUCT* s, const std::uint8_t* bits, std::uint32_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(8192);
  int rc = 0;
  for (std::uint32_t i = 0; !rc && i < n; ++i) {
    hex.push_back(kHex[bits[i] >> 4]);
    hex.push_back(kHex[bits[i] & 0xF]);
    // Two digits are added per byte, so the text reaches exactly 8192 after 4096 bytes and goes
    // out without outgrowing its reservation. A failed write ends the loop through rc.
    if (hex.size() >= 8192) {
      rc = emit(s, hex);
      hex.clear();
    }
  }
  // Writes the remainder, which is empty when n is a multiple of 4096.
  return rc ? rc : emit(s, hex);
}
}  // namespace lrrtf

using namespace lrrtf;

// Answers null when memory runs out; the functions here that take a document and look into it test
// for that.
RtfDoc* CreateRtfDoc() { return new (std::nothrow) RtfDoc{nullptr, nullptr, nullptr}; }

void FreeRtfDoc(RtfDoc* doc) {
  if (!doc) return;
  freeList(doc->fonts);
  freeList(doc->colours);
  freeList(doc->styles);
  delete doc;
}

// An entry's index is its place in the list, counted from 0. New entries go to the end, so indexes
// already written into the body stay valid. Fonts are told apart by face name alone: two sizes of
// one face share an index, and the pitch and family of the first one seen are kept. No font, a
// failed look-up or lack of memory gives -1.
int GetDocFontIndex(RtfDoc* doc, FontId font) {
  if (!doc || font == 0) return -1;
  FontRec record{};
  if (fonGetCatFont(nullptr, font, &record) != 0) return -1;
  // Guarantees an end for the strcmp calls below.
  record.faceName[sizeof record.faceName - 1] = 0;
  int index = 0;
  // Holds the address of the link to fill: the list head while the list is empty, else the last
  // entry's next.
  RtfFontEntry** tail = &doc->fonts;
  for (RtfFontEntry* e = doc->fonts; e; e = e->next, ++index) {
    if (std::strcmp(e->face, record.faceName) == 0) return index;
    tail = &e->next;
  }
  auto* e = new (std::nothrow) RtfFontEntry{};
  if (!e) return -1;
  std::memcpy(e->face, record.faceName, sizeof e->face);
  e->pitchAndFamily = record.pitchAndFamily;
  *tail = e;
  return index;
}

int GetDocColorIndex(RtfDoc* doc, std::uint32_t colour) {
  if (!doc) return -1;
  // Counting starts at 1 because the colour table is written with an empty entry 0, the reader's
  // default colour. The first colour gets 1, a repeat of it gets 1 again, and the next new one
  // gets 2.
  int index = 1;
  RtfColourEntry** tail = &doc->colours;
  for (RtfColourEntry* e = doc->colours; e; e = e->next, ++index) {
    if (e->colour == colour) return index;
    tail = &e->next;
  }
  auto* e = new (std::nothrow) RtfColourEntry{colour, nullptr};
  if (!e) return -1;
  *tail = e;
  return index;
}

// Call this after the body has been produced, since the body's look-ups fill the lists, but place
// its output ahead of the body. Both lists are walked in insertion order, which makes the written
// numbers match the indexes handed out.
int WriteRtfDocTables(RtfDoc* doc, BIOSTRUCT* stream) {
  if (!doc || !stream) return BIOERR_BAD;
  std::string out = "{\\fonttbl";
  int index = 0;
  for (RtfFontEntry* e = doc->fonts; e; e = e->next, ++index) {
    out += "{\\f" + number(index);
    // The low two bits hold the pitch and the high four the family: 0x22 gives \fprq2\fswiss.
    // Other values add no word.
    const int pitch = e->pitchAndFamily & 0x3;
    if (pitch == 2)
      out += "\\fprq2";
    else if (pitch == 1)
      out += "\\fprq1";
    switch (e->pitchAndFamily & 0xF0) {
      case 0x10: out += "\\froman"; break;
      case 0x20: out += "\\fswiss"; break;
      case 0x30: out += "\\fmodern"; break;
      case 0x40: out += "\\fscript"; break;
      case 0x50: out += "\\fdecor"; break;
      default: break;
    }
    out += " ";
    out += e->face;
    out += ";}";
  }
  // The semicolon straight after \colortbl is the empty entry 0. The entries that follow take red
  // from the lowest byte, so 0x0000FF becomes \red255\green0\blue0.
  out += "}\r\n{\\colortbl;";
  for (RtfColourEntry* e = doc->colours; e; e = e->next)
    out += "\\red" + number(e->colour & 0xFF) + "\\green" + number((e->colour >> 8) & 0xFF) + "\\blue" +
           number((e->colour >> 16) & 0xFF) + ";";
  out += "}\r\n";
  if (int rc = emit(stream, out)) return rc;
  if (int rc = WriteRtfStyleSheet(stream, doc->styles)) return rc;
  return emit(stream, "\r\n\r\n");
}

int WriteRtfStyleSheet(BIOSTRUCT* stream, RtfStyleEntry* styles) {
  if (int rc = emit(stream, "{\\stylesheet")) return rc;
  // Styles are numbered by their place in the list, from 1; reordering the list changes the
  // numbers.
  int number = 1;
  for (RtfStyleEntry* s = styles; s; s = s->next, ++number)
    if (int rc = WriteRtfStyleEntry(stream, nullptr, s, number)) return rc;
  return emit(stream, "}");
}

int WriteRtfStyleEntry(BIOSTRUCT* stream, RtfDoc*, const RtfStyleEntry* style, int n) {
  // Kind 2 is written as a paragraph style, other kinds as character styles behind \*, which lets
  // a reader that does not know them skip the group.
  std::string out = style->kind == 2 ? "{\\s" : "{\\*\\cs";
  out += number(n);
  if (style->kind != 0) {
    // The font and colour here are table indexes, not a FontId or a colour value; a negative one
    // means the style leaves that property out.
    if (style->font >= 0) appendFontPart(out, style->font, style->points, style->attributes);
    if (style->colour >= 0) out += "\\cf" + number(style->colour);
  }
  out += " ";
  out += style->name;
  out += ";}";
  return emit(stream, out);
}

int ApplyRtfStyleBegin(BIOSTRUCT* stream, RtfDoc* doc, void*, FontId font, std::uint32_t colour, int suppress) {
  // A suppressed run returns before the look-ups, so it adds nothing to the font and colour tables
  // either.
  if (suppress) return 0;
  std::string out;
  appendStyleWords(out, doc, font, colour);
  return emit(stream, out);
}

// Fills the caller's record and answers a reference into it, valid while that record lives and is
// not refilled. A line height of 276 with font index 0 at 12 points regular and colour 1 gives
// \sl276\f0\fs24\cf1. The plainHead form opens a brace that whoever writes it must close.
const std::string& RtfFindRunStyle(RtfDoc* doc, FontId font, std::uint32_t colour, RtfRunStyle& kept) {
  kept.key = RtfRunKey(font, colour);
  kept.words = "\\sl";
  appendNumber(kept.words, GetLineHeight(font));
  appendStyleWords(kept.words, doc, font, colour);
  kept.plainHead.assign("\\plain").append(kept.words).append("{");
  return kept.words;
}

int EndApplyRtfStyle(BIOSTRUCT*) { return 0; }

std::int32_t GetLineHeight(FontId font) {
  const TEXTMETRICA* tm = fonGetTextMetrics(font, 1);
  if (!tm) return 0;
  const LONG device = tm->tmHeight + tm->tmInternalLeading + tm->tmExternalLeading;
  // The display's twips for a height in its pixels: every text run of a document asks, for a
  // few heights, so the answers are kept rather than a display context made for each.
  struct Known {
    LONG device;
    std::int32_t twips;
  };
  // One list per thread, so no lock is needed.
  thread_local std::vector<Known> known;
  for (const Known& k : known)
    if (k.device == device) return k.twips;
  HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  // A failure is not remembered, so a later call tries again.
  if (!ic) return 0;
  SetMapMode(ic, MM_TWIPS);
  POINT p[2] = {{0, 0}, {0, device}};
  DPtoLP(ic, p, 2);
  DeleteDC(ic);
  // In MM_TWIPS the y axis points up, so a height in pixels comes back negative: at 96 pixels an
  // inch, 20 pixels give about -300. The distance is taken without its sign.
  const std::int32_t twips = p[1].y - p[0].y < 0 ? p[0].y - p[1].y : p[1].y - p[0].y;
  // Bounds the list by starting afresh at 64 heights; dropped answers are simply worked out again.
  if (known.size() >= 64) known.clear();
  known.push_back({device, twips});
  return twips;
}

// Fills a gap with empty paragraphs, each counted as 1.05 line heights, until no more than one
// line is left. With a line of 276 the step is 289, so a height of 1000 leaves 711, 422, then 133:
// three \par. A height of one line or less writes none.
int WriteRtfVerticalSpace(BIOSTRUCT* stream, RtfDoc* doc, std::int32_t height) {
  const std::int32_t line = GetLineHeight(1);
  std::string out = "\\sb0\\sl-" + number(line) + "\\slmult1\\f" + number(GetDocFontIndex(doc, 1)) + "\\fs24";
  // Without a line height no paragraph can fill the gap.
  for (std::int32_t left = height; line > 0 && line < left; left -= std::int32_t(double(line) * 1.05)) out += "\\par";
  return emit(stream, out);
}

int WriteRtfBorder(BIOSTRUCT* stream, RtfDoc* doc, const FormFrame* frame) {
  if (!frame) return 0;
  const std::uint8_t style = frame->style;
  // Style 5 leaves before the colour look-ups, so its colour does not enter the table.
  if (style == 5) return 0;
  std::int32_t width = frame->thickness;
  const char* keyword = "\\brdrs";
  std::uint32_t first = frame->colour, second = frame->colour;
  switch (style) {
    case 0: break;
    case 1: keyword = "\\brdrdash"; break;
    case 2: keyword = "\\brdrdot"; break;
    case 3: keyword = "\\brdrdashd"; break;
    case 4: keyword = "\\brdrdashdd"; break;
    case 6:
      keyword = "\\brdrdb";
      // The width is scaled for the borders made of several strokes: a thickness of 20 becomes 40
      // here and 60 for styles 7 and 8.
      width *= 2;
      break;
    case 7:
      keyword = "\\brdrtnthmg";
      width *= 3;
      break;
    case 8:
      keyword = "\\brdrthtnmg";
      width *= 3;
      break;
    case 9:
      keyword = "\\brdrsh";
      width *= 4;
      break;
    // Styles 10 and 11 ignore the frame's colour and use the system's button colours. Style 10
    // puts the shadow at the top and left, style 11 at the right and bottom.
    case 10:
      first = GetSysColor(COLOR_BTNSHADOW);
      second = GetSysColor(COLOR_BTNFACE);
      break;
    case 11:
      first = GetSysColor(COLOR_BTNFACE);
      second = GetSysColor(COLOR_BTNSHADOW);
      break;
    default: break;
  }
  const int a = GetDocColorIndex(doc, first), b = GetDocColorIndex(doc, second);
  if (style >= 12 && style <= 15) return 0;
  std::string out;
  // The order matters: the first two sides, top and left, take colour a, the others colour b.
  const char* sides[4] = {"\\brdrt", "\\brdrl", "\\brdrr", "\\brdrb"};
  for (int i = 0; i < 4; ++i)
    out += std::string(sides[i]) + keyword + "\\brdrw" + number(width) + "\\brdrcf" + number(i < 2 ? a : b);
  return emit(stream, out);
}

// A twip is 1/1440 inch and an inch is 2540 hundredths of a millimetre: 1440 twips give 2540. The
// fraction is cut off towards zero.
std::int32_t TwipsToHimetric(std::int32_t twips) { return std::int32_t(double(twips) * 1.76389); }

int RtfMetafileOfDib(const void* dib, std::int32_t width, std::int32_t height, std::uint8_t** bits,
                     std::uint32_t* size) {
  *bits = nullptr;
  *size = 0;
  if (!dib) return BIOERR_BAD;
  BITMAPINFOHEADER h;
  // Copied out because the caller's pointer need not be aligned for the structure.
  std::memcpy(&h, dib, sizeof h);
  if (h.biSize < sizeof h || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1 ||
      (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 24 &&
       h.biBitCount != 32))
    return BIOERR_BAD;
  // Without a stated count, a depth below 24 bits implies a full palette: 4 bits give 16 colours.
  const std::uint32_t colours = h.biClrUsed ? h.biClrUsed : (h.biBitCount < 24 ? 1u << h.biBitCount : 0);
  if (colours > 256) return BIOERR_BAD;
  // Widened before the sign is turned, since the lowest 32-bit height has no positive counterpart.
  // A negative height marks a bitmap stored top row first.
  const std::int64_t rows = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which take 16 bytes.
  const std::int64_t stride = ((std::int64_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  if (h.biSize + 4 * std::int64_t(colours) + stride * rows > 0x7FFFFFF0) return BIOERR_BAD;
  // Recorded on the screen's context in hundredths of a millimetre, the bitmap whole stretched
  // over the size, the y axis pointing up.
  HDC screen = GetDC(nullptr);
  HDC recording = CreateEnhMetaFileA(screen, nullptr, nullptr, nullptr);
  HENHMETAFILE picture = nullptr;
  if (recording) {
    SetMapMode(recording, MM_HIMETRIC);
    const auto* info = static_cast<const BITMAPINFO*>(dib);
    const auto* pixels = static_cast<const std::uint8_t*>(dib) + h.biSize + 4 * colours;
    // The negative target height draws downwards from the origin, as y grows upwards in
    // MM_HIMETRIC.
    StretchDIBits(recording, 0, 0, width < 1 ? 1 : width, -(height < 1 ? 1 : height), 0, 0, h.biWidth, int(rows),
                  pixels, info, DIB_RGB_COLORS, SRCCOPY);
    picture = CloseEnhMetaFile(recording);
  }
  // The conversion needs both the picture and the screen's context, so it comes before either is
  // released.
  int rc = picture ? lrrtf::windowsMetafileOf(picture, screen, bits, size) : BIOERR_BAD;
  if (picture) DeleteEnhMetaFile(picture);
  ReleaseDC(nullptr, screen);
  return rc;
}

// Answers non-zero only when the stream fails; a picture that cannot be made gives 0 and writes
// nothing. The draw callback works in pixels on the recording context.
int WriteRtfMetafileFigure(BIOSTRUCT* stream, HDC reference, const char* description, std::int32_t pixelWidth,
                           std::int32_t pixelHeight, std::int32_t goalWidth, std::int32_t goalHeight,
                           const std::function<void(HDC)>& draw) {
  HDC recording = CreateEnhMetaFileA(reference, nullptr, nullptr, description);
  if (!recording) return 0;  // no picture can be made: the object writes nothing
  SetMapMode(recording, MM_TEXT);
  draw(recording);
  HENHMETAFILE picture = CloseEnhMetaFile(recording);
  std::uint8_t* bits = nullptr;
  std::uint32_t n = 0;
  const int made = picture ? lrrtf::windowsMetafileOf(picture, reference, &bits, &n) : BIOERR_BAD;
  if (picture) DeleteEnhMetaFile(picture);
  if (made) return 0;
  auto atLeast1 = [](std::int64_t v) { return long(v < 1 ? 1 : v); };
  // Keeps the divisions below from dividing by zero.
  const int horzRes = std::max(1, GetDeviceCaps(reference, HORZRES)), vertRes = std::max(1, GetDeviceCaps(reference, VERTRES));
  // Pixels become hundredths of a millimetre through the device's size: 96 pixels on a device 1920
  // pixels and 508 mm wide give 2540.
  const std::int64_t picw = std::int64_t(pixelWidth) * GetDeviceCaps(reference, HORZSIZE) * 100 / horzRes;
  const std::int64_t pich = std::int64_t(pixelHeight) * GetDeviceCaps(reference, VERTSIZE) * 100 / vertRes;
  // The closing space ends the last control word; without it the first hexadecimal digits would be
  // read as part of its number.
  int rc = emit(stream, "{\\pict\\wmetafile8\\picw" + number(atLeast1(picw)) + "\\pich" + number(atLeast1(pich)) +
                            "\\picwgoal" + number(atLeast1(std::abs(std::int64_t(goalWidth)))) + "\\pichgoal" +
                            number(atLeast1(std::abs(std::int64_t(goalHeight)))) + " ");
  if (!rc) rc = lrrtf::emitHex(stream, bits, n);
  if (!rc) rc = emit(stream, "}");
  // Reached after a failed write too, as the steps above skip through rc instead of returning.
  std::free(bits);
  return rc;
}

int WriteRtfDibPicture(BIOSTRUCT* stream, RtfDoc* doc, const void* dib, const SIZE* size, const FormFrame* frame) {
  if (!dib || !size) return 0;
  const std::int32_t cx = size->cx, cy = size->cy;
  // The size arrives in twips and serves as the goal size, while the metafile's own size is in
  // hundredths of a millimetre: 1440 by 720 becomes 2540 by 1270.
  const std::int32_t mx = TwipsToHimetric(cx), my = TwipsToHimetric(cy);
  std::uint8_t* bits = nullptr;
  std::uint32_t n = 0;
  // Converting before the first write means a skipped picture leaves no half-open group in the
  // stream.
  if (RtfMetafileOfDib(dib, mx, my, &bits, &n)) return 0;  // a picture that cannot be read is skipped
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib, sizeof h);
  int rc = emit(stream, "{\\pict");
  // The border words belong inside the picture's group, ahead of its data.
  if (!rc && frame) rc = WriteRtfBorder(stream, doc, frame);
  auto atLeast1 = [](std::int32_t v) { return v < 1 ? 1 : v; };
  if (!rc)
    rc = emit(stream, "\\wmetafile8\\picw" + number(atLeast1(mx)) + "\\pich" + number(atLeast1(my)) + "\\picwgoal" +
                         number(atLeast1(cx)) + "\\pichgoal" + number(atLeast1(cy)) +
                         "\\picscalex100\\picscaley100\\picbmp\\picbpp" + number(h.biBitCount) + " ");
  if (!rc) rc = lrrtf::emitHex(stream, bits, n);
  if (!rc) rc = emit(stream, "}");
  std::free(bits);
  return rc;
}
}  // namespace layoutrt
