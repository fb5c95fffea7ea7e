// The PostScript names of job fonts, the font downloader's bookkeeping, printer-font-binary
// files and the Type 1 format's numbers and encryption.
#include "printhost/psfonts.h"

#include "printhost/support.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "maker/gfxi110.h"
#include "vrplat/lebytes.h"
#include "win32/gdi.h"
#include "win32/gditext.h"
#include "win32/textconv.h"

namespace printhost {

namespace {

// The characters a PostScript name may hold: printable, not white space, not a delimiter.
bool NameCharacter(char c) {
  // Working on the unsigned value keeps bytes from 0x80 up from turning negative. The test against
  // 0x20 must come before strchr, which would otherwise match a zero byte to the terminator of its
  // own list.
  unsigned char u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && !std::strchr("()<>[]{}/%", c);
}

// Drops unfit characters instead of replacing them, so "My Face (1)" becomes "MyFace1". Text with
// no fit character gives an empty name.
std::string NameOf(const std::string& text) {
  std::string out;
  for (char c : text)
    if (NameCharacter(c)) out += c;
  return out;
}

}  // namespace

// A code's glyph name: the name of its character in the system's code page as Unicode
// ("uni0041" for A), which readers of the page turn back into its text.
std::string PostScriptGlyphName(int code) {
  // A character that converts to zero falls back to the code itself, so the name still carries a
  // usable number.
  const char16_t u = vrplat::AnsiCharToUnicode(static_cast<unsigned char>(code));
  char name[16];
  std::snprintf(name, sizeof name, "uni%04X", unsigned(u ? u : code));
  return name;
}

// Kind 3 uses the driver's name as it is. Kinds 2, 4 and 5 join face, weight, slant and, where it
// matters, size: "My Face" at weight 700, italic, size 12 gives "MyFace-BoldItalic-12". Other
// kinds get an empty name. FontDownloader derives its keys from this result, so a change to the
// spelling also changes which fonts count as the same download.
std::string PostScriptFontName(const PsFont& font, uint32_t options) {
  std::string name;
  if (font.kind == 3) {
    name = NameOf(font.driverName);
  } else if (font.kind == 2 || font.kind == 4 || font.kind == 5) {
    name = NameOf(font.face);
    switch (font.weight) {
      case 100: name += "-Thin"; break;
      case 200: name += "-ExtraLight"; break;
      case 300: name += "-Light"; break;
      // Weight 400 has no word of its own, so its italic form is spelled whole here and left out
      // of the general "Italic" suffix below.
      case 400: if (font.italic) name += "-NormalItalic"; break;
      case 500: name += "-Medium"; break;
      case 600: name += "-SemiBold"; break;
      case 700: name += "-Bold"; break;
      case 800: name += "-ExtraBold"; break;
      case 900: name += "-Black"; break;
      default: break;
    }
    if (font.italic && font.weight != 400) name += "Italic";
    // A font sent as bitmaps is tied to one size and carries it in its name. A kind 4 font sent as
    // outlines scales, so one download serves all sizes and the size is left out.
    if (font.kind != 4 || (options & kPsOutlinesAsBitmaps)) name += "-" + std::to_string(font.size);
  }
  if (name.size() > 63) name.resize(63);
  return name;
}

// Hash over the lowercased name with the kind mixed in at each character, wrapping at 32 bits. For
// "Ab" and kind 4: 97 + 32 = 129, then 129 * 33 + 98 + 32 = 4387. Names that differ only in case
// share a key, and an empty name gives 0 whatever the kind.
uint32_t PostScriptFontKey(const std::string& name, uint8_t kind) {
  uint32_t h = 0;
  for (char c : name) h = h * 33 + uint32_t(std::tolower(static_cast<unsigned char>(c))) + 8u * kind;
  return h;
}

// Spaces count as sent because both font builders define the space along with the font itself.
// Flag 1 means the font's range went out as a whole, so single codes are no longer looked up.
bool FontDownloader::Sent(const PsFont& font, uint8_t code) const {
  if (code == 32 || font.kind == 3) return true;
  auto it = fonts_.find(PostScriptFontKey(PostScriptFontName(font, options), font.kind));
  return it != fonts_.end() && ((it->second.flags & 1) || it->second.sent.test(code));
}

// Returns 1 when the text can be printed with what the printer holds after the call, 0 when
// sending failed. The record changes only after send succeeds, so a failed download is tried again
// on the next call.
int FontDownloader::Prepare(const PsFont& font, const std::string& text) {
  // A resident font is the printer's own.
  if (font.kind == 3) return 1;
  const std::string name = PostScriptFontName(font, options);
  const uint32_t key = PostScriptFontKey(name, font.kind);
  auto it = fonts_.find(key);
  if (it != fonts_.end() && (it->second.flags & 1)) return 1;
  const bool type1 = font.kind == 4 && !(options & kPsOutlinesAsBitmaps);
  const bool type3 = font.kind == 2 || font.kind == 5 || (font.kind == 4 && (options & kPsOutlinesAsBitmaps));
  // The characters to send: the text's not sent yet, without spaces; without a text the range.
  std::vector<uint8_t> codes;
  // Catches repeats within this text, while the entry's own set catches codes sent by earlier
  // calls. The text "abba" on a new font therefore sends just a and b, in that order.
  std::bitset<256> wanted;
  if (!text.empty()) {
    for (char c : text) {
      uint8_t code = static_cast<uint8_t>(c);
      if (code == 32 || wanted.test(code) || (it != fonts_.end() && it->second.sent.test(code))) continue;
      wanted.set(code);
      codes.push_back(code);
    }
    if (codes.empty()) return 1;
  } else {
    // The range 0 to 0 stands for all 256 codes, and a reversed range is put in order. The counter
    // is an int because a byte could never pass 255 and the loop would not end.
    int first = font.first, last = font.last;
    if (first == 0 && last == 0) last = 255;
    if (first > last) std::swap(first, last);
    for (int c = first; c <= last; ++c) codes.push_back(uint8_t(c));
  }
  if (!type1 && !type3) return it == fonts_.end() ? 1 : 0;
  // The fourth argument is true when the font has no entry yet: the callback must then define the
  // font, and otherwise add characters to the one already defined.
  if (!send || !send(font, name, codes, it == fonts_.end(), type1)) return 0;
  Entry& entry = fonts_[key];
  // Bit 1 marks a whole range and ends further sending for this font. Bit 2 marks single
  // characters, which later texts may add to.
  entry.flags |= text.empty() ? 1 : 2;
  for (uint8_t c : codes) entry.sent.set(c);
  return 1;
}

// Walks the segment headers first and writes only when the whole chain is sound up to its end
// marker, so a malformed file returns false with nothing written. A failing write stops the output
// at once, with the earlier pieces already gone.
bool SendPrinterFontBinary(const std::vector<uint8_t>& file, const std::function<bool(const std::string&)>& write) {
  struct Segment {
    uint8_t type;
    size_t at, length;
  };
  std::vector<Segment> segments;
  size_t at = 0;
  for (;;) {
    // The offset never passes the file's size, so these subtractions cannot wrap. The end marker
    // has just two bytes and no length, which is why six are asked for only after type 3 is ruled
    // out.
    if (file.size() - at < 2 || file[at] != 0x80) return false;
    uint8_t type = file[at + 1];
    if (type == 3) break;
    if ((type != 1 && type != 2) || file.size() - at < 6) return false;
    size_t length = vrplat::le::Get32(&file[at + 2]);
    // Compared by subtraction, so that a huge stored length cannot overflow a sum and slip
    // through.
    if (length > file.size() - at - 6) return false;
    segments.push_back({type, at + 6, length});
    at += 6 + length;
  }
  static const char kHex[] = "0123456789ABCDEF";
  for (const Segment& s : segments) {
    if (s.type == 1) {
      for (size_t from = 0; from < s.length; from += 512)
        if (!write(std::string(reinterpret_cast<const char*>(&file[s.at + from]), std::min<size_t>(512, s.length - from))))
          return false;
    } else {
      // Type 2 segments go out as hexadecimal digits, a form that eexec reads as well as binary.
      // Each full run of 256 bytes makes a line of 512 digits, and a shorter last run gets its
      // line end from the write after the segment.
      for (size_t from = 0; from < s.length; from += 256) {
        size_t n = std::min<size_t>(256, s.length - from);
        std::string line;
        for (size_t i = 0; i < n; ++i) line += kHex[file[s.at + from + i] >> 4], line += kHex[file[s.at + from + i] & 15];
        if (n == 256) line += '\n';
        if (!write(line)) return false;
      }
    }
    if (!write("\n")) return false;
  }
  return true;
}

// Picks the shortest of the Type 1 number forms. One byte holds -107 to 107, two bytes hold
// magnitudes up to 1131, and the rest take 255 followed by four bytes, highest first. For 520: 520
// - 108 = 412, giving 248 and 156. For -500: 500 - 108 = 392, giving 252 and 136.
void AppendCharstringNumber(std::string& out, int32_t v) {
  if (v >= -107 && v <= 107) {
    out += char(v + 139);
  } else if (v >= 108 && v <= 1131) {
    out += char(((v - 108) >> 8) + 247), out += char((v - 108) & 0xFF);
  } else if (v >= -1131 && v <= -108) {
    out += char(((-v - 108) >> 8) + 251), out += char((-v - 108) & 0xFF);
  } else {
    uint32_t u = uint32_t(v);
    out += char(255), out += char(u >> 24), out += char(u >> 16), out += char(u >> 8), out += char(u);
  }
}

// Encrypts in place. The state advances by the encrypted byte, not the plain one, and is handed
// back through r so that a caller could continue the stream. Starting from 4330, a zero byte
// becomes 4330 >> 8 = 16 and the state moves on to 48945.
void Type1Encrypt(std::string& bytes, uint16_t& r) {
  for (char& ch : bytes) {
    uint8_t c = uint8_t(static_cast<uint8_t>(ch) ^ (r >> 8));
    r = uint16_t((c + r) * 52845u + 22719u);
    ch = char(c);
  }
}

namespace {

// Charstring commands.
enum : uint8_t { kVlineto = 7, kRlineto = 5, kHlineto = 6, kRrcurveto = 8, kClosepath = 9, kHsbw = 13, kEndchar = 14,
                 kRmoveto = 21, kHmoveto = 22, kVmoveto = 4, kVhcurveto = 30, kHvcurveto = 31 };

// Numbers past the encoding's ordinary reach are left out.
void Num(std::string& out, int32_t v) {
  if (v > 31999) return;
  AppendCharstringNumber(out, v);
}

// Turns absolute points into the relative commands of a charstring. Its position must match the
// interpreter's current point after each command, or all that follows is displaced.
struct Pen {
  std::string& out;
  int32_t x = 0, y = 0;
  void Move(int32_t nx, int32_t ny, bool line) {
    int32_t dx = nx - x, dy = ny - y;
    x = nx, y = ny;
    // No command for a zero step. Type1Charstring relies on this when it closes a contour that
    // already ended at its start.
    if (dx == 0 && dy == 0) return;
    // A step along one axis needs one number instead of two, through the horizontal or vertical
    // form of the command.
    if (dy == 0) Num(out, dx), out += char(line ? kHlineto : kHmoveto);
    else if (dx == 0) Num(out, dy), out += char(line ? kVlineto : kVmoveto);
    else Num(out, dx), Num(out, dy), out += char(line ? kRlineto : kRmoveto);
  }
  void Curve(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
    // Each pair is relative to the point before it, not to the curve's start. From (0,0), the
    // points (10,0), (20,5), (20,15) start level and end upright, so four numbers suffice: 10 10 5
    // 10 and the horizontal-vertical command.
    int32_t d1x = x1 - x, d1y = y1 - y, d2x = x2 - x1, d2y = y2 - y1, d3x = x3 - x2, d3y = y3 - y2;
    x = x3, y = y3;
    if (d1y == 0 && d3x == 0) {
      Num(out, d1x), Num(out, d2x), Num(out, d2y), Num(out, d3y), out += char(kHvcurveto);
    } else if (d1x == 0 && d3y == 0) {
      Num(out, d1y), Num(out, d2x), Num(out, d2y), Num(out, d3x), out += char(kVhcurveto);
    } else {
      Num(out, d1x), Num(out, d1y), Num(out, d2x), Num(out, d2y), Num(out, d3x), Num(out, d3y), out += char(kRrcurveto);
    }
  }
};

// Joins the signed whole part and the unsigned fraction, then rounds to the nearest unit, halves
// away from zero. A value of -1 with a fraction of 32768 is -0.5 and gives -1.
int32_t Whole(const POINTFX& p, bool y) {
  const FIXED& f = y ? p.y : p.x;
  return int32_t(std::lround(f.value + f.fract / 65536.0));
}

}  // namespace

// Translates the native outline buffer of GetGlyphOutline, a chain of contours that each hold runs
// of lines or quadratic splines. An empty buffer gives a glyph with a width and no shape. A record
// that does not fit its bounds ends the reading of its level, and the result still closes with the
// end command.
std::string Type1Charstring(const uint8_t* outline, size_t size, int32_t sideBearing, int32_t width) {
  std::string out;
  Num(out, sideBearing), Num(out, width), out += char(kHsbw);
  Pen pen{out};
  // The width command also sets the current point to the side bearing on the baseline, so the pen
  // has to start there for the first move to be right.
  pen.x = sideBearing;
  size_t pos = 0;
  while (pos + sizeof(TTPOLYGONHEADER) <= size) {
    TTPOLYGONHEADER head;
    std::memcpy(&head, outline + pos, sizeof head);
    // A size below the header's own would stop the walk from advancing, and one beyond the rest
    // would read past the buffer.
    if (head.cb < sizeof head || head.cb > size - pos) break;
    const size_t end = pos + head.cb;
    const int32_t sx = Whole(head.pfxStart, false), sy = Whole(head.pfxStart, true);
    pen.Move(sx, sy, false);
    // A run is a type, a point count and the points: 4 bytes plus 8 for each point, so a run of
    // three takes 28. The count is checked against the contour's end before anything is copied.
    for (size_t c = pos + sizeof head; c + 4 <= end;) {
      WORD type, n;
      std::memcpy(&type, outline + c, 2);
      std::memcpy(&n, outline + c + 2, 2);
      if (c + 4 + size_t(n) * sizeof(POINTFX) > end) break;
      std::vector<POINTFX> pts(n);
      std::memcpy(pts.data(), outline + c + 4, size_t(n) * sizeof(POINTFX));
      c += 4 + size_t(n) * sizeof(POINTFX);
      if (type != TT_PRIM_QSPLINE || n < 2) {
        for (const POINTFX& p : pts) pen.Move(Whole(p, false), Whole(p, true), true);
        continue;
      }
      // The spline's cubic curves as the graphics library makes them, at whole units.
      std::vector<double> spline(size_t(n) * 2), curves;
      for (WORD i = 0; i < n; ++i) spline[2 * i] = Whole(pts[i], false), spline[2 * i + 1] = Whole(pts[i], true);
      // The spline starts where the pen stands, at the end of the previous run, so the runs have
      // to be handled in order. The result holds six coordinates for each cubic curve. Rounding
      // absolute points and leaving the differences to the pen keeps rounding errors from adding
      // up.
      giBSplineToCurve(pen.x, pen.y, spline.data(), n, &curves);
      for (size_t i = 0; i + 5 < curves.size(); i += 6)
        pen.Curve(int32_t(std::lround(curves[i])), int32_t(std::lround(curves[i + 1])),
                  int32_t(std::lround(curves[i + 2])), int32_t(std::lround(curves[i + 3])),
                  int32_t(std::lround(curves[i + 4])), int32_t(std::lround(curves[i + 5])));
    }
    // The contour's last run ends at its start.
    pen.Move(sx, sy, true);
    pos = end;
  }
  out += char(kEndchar);
  return out;
}

// The shape for undefined characters, 520 units wide with its left edge at 10. It traces a 500
// unit square from (10,0) and back, then the same square in the opposite direction, so under the
// nonzero winding rule the two cancel and nothing is filled.
std::string Type1NotdefCharstring() {
  std::string out;
  Num(out, 10), Num(out, 520), out += char(kHsbw);
  Num(out, 0), out += char(kHmoveto);
  Num(out, 500), out += char(kHlineto), Num(out, 500), out += char(kVlineto);
  Num(out, -500), out += char(kHlineto), Num(out, -500), out += char(kVlineto);
  Num(out, 500), out += char(kVlineto), Num(out, 500), out += char(kHlineto);
  Num(out, -500), out += char(kVlineto), Num(out, -500), out += char(kHlineto);
  out += char(kEndchar);
  return out;
}

// Makes a copy of the font at a moderate pixel size plus a matrix that scales its outlines back to
// em units. On success the new font is left selected in the device context, and the caller must
// select another and delete it. On failure nothing is selected and neither output is written.
HFONT Type1EmFont(HDC dc, HFONT font, MAT2* matrix, int* em) {
  LOGFONTA lf{};
  if (!dc || !font || !GetObjectA(font, sizeof lf, &lf)) return nullptr;
  HGDIOBJ was = SelectObject(dc, font);
  OUTLINETEXTMETRICA otm{};
  int e = GetOutlineTextMetricsA(dc, sizeof otm, &otm) && otm.otmEMSquare > 0 && otm.otmEMSquare <= 16384
              ? int(otm.otmEMSquare)
              : kType1Em;
  SelectObject(dc, was);
  // The font at E / k pixels an em (k a power of two) and the outlines scaled by k.
  int k = 1;
  while (e / k > 1000) k *= 2;
  // For an em of 2048, k ends at 4, since 2048 / 4 = 512 is the first result not above 1000, and
  // the height becomes -512. The negative sign asks for an em height instead of a cell height.
  // Zero width keeps the natural proportions, and rotation is removed because the outlines must be
  // upright.
  lf.lfHeight = -((e + k / 2) / k), lf.lfWidth = 0, lf.lfEscapement = lf.lfOrientation = 0;
  HFONT made = CreateFontIndirectA(&lf);
  if (!made) return nullptr;
  // Taken from the rounded height and not from k, so it also makes up for an em that k does not
  // divide evenly. The example gives 2048 / 512 = 4, or 262144 in 16.16 form, split into a
  // fraction of 0 and a whole part of 4.
  int32_t scale = int32_t(std::lround(double(e) / -lf.lfHeight * 65536.0));
  FIXED f{WORD(scale & 0xFFFF), short(scale >> 16)};
  *matrix = MAT2{f, {0, 0}, {0, 0}, f};
  *em = e;
  SelectObject(dc, made);
  return made;
}

// Builds the file in memory: clear text, one encrypted segment, then the closing zeros. With
// define it holds a complete font, otherwise code that adds glyphs to a font the printer already
// has. An empty result means failure.
std::vector<uint8_t> BuildType1Font(HDC dc, HFONT font, const std::string& name, int first, int last,
                                    const std::vector<uint8_t>& codes, bool define) {
  std::vector<uint8_t> file;
  // Remembered before Type1EmFont runs, because that call leaves its own font selected.
  HGDIOBJ old = dc ? GetCurrentObject(dc, OBJ_FONT) : nullptr;
  MAT2 matrix{};
  int emSquare = kType1Em;
  HFONT em = Type1EmFont(dc, font, &matrix, &emSquare);
  if (!em) return file;
  // Wraps bytes in a segment header with the length lowest byte first, as SendPrinterFontBinary
  // reads it: 300 bytes give 2C 01 00 00.
  auto segment = [&](uint8_t type, const std::string& bytes) {
    uint32_t n = uint32_t(bytes.size());
    file.insert(file.end(), {0x80, type, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    file.insert(file.end(), bytes.begin(), bytes.end());
  };
  char line[256];
  int low = std::min(first, last), high = std::max(first, last);
  if (first == 0 && last == 0) low = 0, high = 255;
  const int entries = first != last ? 256 - low : first != 0 ? first : 255;
  uint16_t key = 4330;
  // Each charstring is encrypted on its own, starting again from the same key after four filler
  // bytes, which matches the lenIV value in the private dictionary. The length in front of RD
  // counts those four bytes too, because RD reads exactly that many.
  auto charstring = [&](const std::string& label, const std::string& body, std::string& to) {
    std::string cs = std::string(4, '\0') + body;
    key = 4330;
    Type1Encrypt(cs, key);
    std::snprintf(line, sizeof line, "%s %zu RD ", label.c_str(), cs.size());
    to += line + cs + " ND\n";
  };
  // Four filler bytes also open the encrypted segment. With the key 55665 the first one becomes
  // 0xD9, neither white space nor a hexadecimal digit, so a reader of the raw bytes cannot take
  // the data for hexadecimal text.
  std::string body = std::string(4, '\0');
  bool ok = true;
  if (define) {
    std::string head;
    std::snprintf(line, sizeof line, "%%!PS-Adobe-3.0 Resource-Font: %s 001.001\r", name.c_str());
    head += line;
    head += "%%Creator: Tolvo VU-ZOD PostScript Engine\r8 dict begin\r";
    std::snprintf(line, sizeof line, "/FontName /%s def\r/PaintType 0 def\r/FontType 1 def\r", name.c_str());
    head += line;
    std::snprintf(line, sizeof line, "/FontMatrix [1 %d div 0 0 1 %d div 0 0] readonly def\r", emSquare, emSquare);
    head += line;
    head += "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for\r";
    for (int c = low; c <= high; ++c)
      std::snprintf(line, sizeof line, "dup %d /%s put\r", c, PostScriptGlyphName(c).c_str()), head += line;
    head += "readonly def\r/FontBBox {0 0 0 0} readonly def\rcurrentdict end\rcurrentfile eexec\r";
    segment(1, head);
    body += "dup /Private 9 dict dup begin\r/RD {string currentfile exch readstring pop} executeonly def\r"
            "/ND {noaccess def} executeonly def\r/NP {noaccess put} executeonly def\r/BlueValues [] def\r"
            "/MinFeature {16 16} def\r/password 5839 def\r/lenIV 4 def\r/BlueFuzz 0 def\r";
    // Here "2 index" reaches past the private dictionary and its key to the font dictionary. The
    // closing "end end put readonly put" depends on this stack order: it stores CharStrings first
    // and Private second.
    std::snprintf(line, sizeof line, "2 index /CharStrings %d dict dup begin\r", entries + 1);
    body += line;
    charstring("/.notdef", Type1NotdefCharstring(), body);
    GLYPHMETRICS space{};
    // The space needs only its advance, which the matrix has already brought to em units. It is
    // written with every new font, so the loop over the codes skips it.
    GetGlyphOutlineA(dc, 32, GGO_METRICS, &space, 0, nullptr, &matrix);
    std::string sp;
    Num(sp, 0), Num(sp, space.gmCellIncX), sp += char(kHsbw), sp += char(kEndchar);
    charstring("/" + PostScriptGlyphName(32), sp, body);
  } else {
    segment(1, "currentfile eexec\r");
    // Opens Private so that RD and ND are known, then CharStrings on top of it, so that the new
    // definitions land there.
    std::snprintf(line, sizeof line, "/%s findfont dup\r/Private get begin /CharStrings get begin\r", name.c_str());
    body += line;
  }
  for (uint8_t c : codes) {
    if (c == 32) continue;
    GLYPHMETRICS gm{};
    // The first call returns the needed size and the second fills the buffer. Zero is no error but
    // a glyph without a shape. Failures leave by break, so that the device context and the font
    // are still put in order below.
    DWORD size = GetGlyphOutlineA(dc, c, GGO_NATIVE, &gm, 0, nullptr, &matrix);
    if (size == GDI_ERROR) {
      ok = false;
      break;
    }
    std::vector<uint8_t> outline(size);
    if (size && GetGlyphOutlineA(dc, c, GGO_NATIVE, &gm, size, outline.data(), &matrix) == GDI_ERROR) {
      ok = false;
      break;
    }
    charstring("/" + PostScriptGlyphName(c), Type1Charstring(outline.data(), outline.size(), gm.gmptGlyphOrigin.x, gm.gmCellIncX),
               body);
  }
  // The old font goes back first, because a font must not be deleted while it is selected.
  SelectObject(dc, old);
  DeleteObject(em);
  if (!ok) return {};
  body += define ? "end end put readonly put\rdup /FontName get exch definefont pop\rmark currentfile closefile\r"
                 : "end end\rmark currentfile closefile\r";
  uint16_t eexec = 55665;
  // The second layer of encryption, over the whole body with the charstrings already encrypted
  // inside it. It has to come after the last addition to the body.
  Type1Encrypt(body, eexec);
  segment(2, body);
  std::string trailer;
  // The customary 512 zeros after the encrypted part, which cleartomark then removes together with
  // anything left above the mark.
  for (int i = 0; i < 8; ++i) trailer += std::string(64, '0') + "\r";
  segment(1, trailer + "cleartomark\r");
  file.insert(file.end(), {0x80, 0x03});
  return file;
}

namespace {

// The character's glyph on the font's device: a W x H bitmap of its pixels (1) from the bottom
// row up, rows of (W + 7) / 8 bytes padded to four; false when it cannot be drawn.
bool GlyphBits(HDC dc, HFONT font, uint8_t code, int advance, const TEXTMETRICA& tm, int* width,
               std::vector<uint8_t>* bits) {
  // The overhang is added so that pixels a synthesized slant or weight pushes past the advance are
  // not cut off. Both sides are at least 1, as a zero sized bitmap could not hold a glyph.
  const int w = std::max(1, advance + int(tm.tmOverhang)), h = std::max(1, int(tm.tmHeight));
  if (w > 4096 || h > 4096) return false;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = memory ? CreateBitmap(w, h, 1, 1, nullptr) : nullptr;
  if (!bitmap) {
    if (memory) DeleteDC(memory);
    return false;
  }
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap), oldFont = SelectObject(memory, font);
  RECT all{0, 0, w, h};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(memory, OPAQUE);
  SetBkColor(memory, RGB(255, 255, 255));
  SetTextColor(memory, RGB(0, 0, 0));
  SetTextAlign(memory, TA_TOP | TA_LEFT);
  char ch = char(code);
  INT dx = advance;
  bool ok = ExtTextOutA(memory, 0, 0, 0, nullptr, &ch, 1, &dx) != 0;
  // Text is drawn black on white, which a monochrome bitmap stores as 0 on 1. Inverting turns the
  // glyph's pixels into the ones.
  PatBlt(memory, 0, 0, w, h, DSTINVERT);
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  info.header = {sizeof(BITMAPINFOHEADER), w, h, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
  // GetDIBits fills rows padded to 32 bits: a width of 33 pixels takes 8 bytes a row.
  const size_t stride = (size_t(w) + 31) / 32 * 4;
  bits->assign(stride * size_t(h), 0);
  // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
  // before the read.
  SelectObject(memory, oldBitmap);
  ok = ok && GetDIBits(memory, bitmap, 0, UINT(h), bits->data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == h;
  // The colour table says which index is black: glyph pixels are the inverted black ones.
  if (ok && info.colours[1].rgbRed == 0 && info.colours[0].rgbRed == 255)
    for (uint8_t& b : *bits) b = uint8_t(~b);
  SelectObject(memory, oldFont);
  DeleteObject(bitmap);
  DeleteDC(memory);
  *width = w;
  return ok;
}

}  // namespace

// Returns PostScript text that defines a bitmap font, or adds glyphs to an existing one when
// define is false. A missing handle or a glyph that cannot be drawn gives an empty string, never a
// partial font.
std::string BuildType3Font(HDC dc, HFONT font, const std::string& name, int first, int last,
                           const std::vector<uint8_t>& codes, bool define, int dpiX, int dpiY, bool hex) {
  if (!dc || !font) return std::string();
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  char line[512];
  std::string out = "%%BeginFont: " + name + "\r";
  int low = std::min(first, last), high = std::max(first, last);
  if (first == 0 && last == 0) low = 0, high = 255;
  const int entries = first != last ? 256 - low : first != 0 ? first : 255;
  bool ok = true;
  // Appends one glyph as two entries: a drawing procedure in CharProcs and its metrics in Widths.
  // Both dictionaries must be reachable by name at that point, through the font being defined or
  // through "findfont begin".
  auto glyph = [&](uint8_t c) {
    INT advance = 0;
    GetCharWidth32A(dc, c, c, &advance);
    int w = 0;
    std::vector<uint8_t> bits;
    if (!GlyphBits(dc, font, c, advance, tm, &w, &bits)) return false;
    const std::string glyphName = PostScriptGlyphName(c);
    std::snprintf(line, sizeof line, "CharProcs begin /%s {%d %d true [1 0 0 1 0 0]", glyphName.c_str(), w,
                  int(tm.tmHeight));
    out += line;
    // Room to encode in place: hexadecimal takes two characters a byte and base 85 takes five for
    // four bytes. For 100 bytes this reserves 314.
    std::vector<char> text(bits.size() * 2 + bits.size() / 2 + 64);
    std::memcpy(text.data(), bits.data(), bits.size());
    if (hex) {
      HexInPlace(text.data(), bits.size() * 2);
      out += " {<" + std::string(text.data()) + ">} ";
    } else {
      size_t n = Ascii85InPlace(text.data(), text.size(), bits.size());
      out += " {<~\n" + std::string(text.data(), n) + "\n~>} ";
    }
    out += "imagemask} def end\r";
    // The six numbers follow the operand order of setcachedevice: the advance in x and y, then the
    // lower left and upper right corners of the box.
    std::snprintf(line, sizeof line, "Widths begin /%s [%d 0 %d %d %d %d] def end\r", glyphName.c_str(), int(advance),
                  -int(tm.tmOverhang),
                  -int(tm.tmDescent), w, int(tm.tmHeight));
    out += line;
    return true;
  };
  if (define) {
    out += "%%Creator: Tolvo VU-ZOD PostScript Engine\r9 dict begin\r/FontType 3 def\r";
    std::snprintf(line, sizeof line, "/FontMatrix [1200 %d div 0 0 1200 %d div 0 0] readonly def\r", dpiX, dpiY);
    out += line;
    out += "/FontBBox {0 0 0 0} readonly def\r/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for\r";
    for (int c = low; c <= high; ++c)
      std::snprintf(line, sizeof line, "dup %d /%s put\r", c, PostScriptGlyphName(c).c_str()), out += line;
    std::snprintf(line, sizeof line, "readonly def\r/Widths %d dict def\r/CharProcs %d dict def\r", entries, entries + 1);
    out += line;
    out += "CharProcs begin /.notdef {} def end\r";
    ok = glyph(32);
  } else {
    out += "/" + name + " findfont begin\r";
  }
  for (uint8_t c : codes)
    if (ok && c != 32) ok = glyph(c);
  SelectObject(dc, old);
  if (!ok) return std::string();
  // These procedures close the definition. BuildChar looks the code up in Encoding and passes the
  // name to BuildGlyph, which sets the metrics from Widths and then runs the drawing procedure, or
  // .notdef for an unknown name.
  if (define)
    out += "/BuildGlyph {\r2 copy exch /Widths get exch\r2 copy known not\r{pop pop [0 0 0 0 0 0] setcachedevice}\r"
           "{get {} forall setcachedevice} ifelse\rexch /CharProcs get exch\r2 copy known not {pop /.notdef} if\r"
           "get exec\r} bind def\r/BuildChar {\r1 index /Encoding get exch get\r1 index /BuildGlyph get exec\r"
           "} bind def\rcurrentdict end\r/" + name + " exch definefont pop\r";
  else
    out += "end\r";
  return out + "%%EndFont: " + name + "\r";
}

// Connects Prepare to the font builders. The callback keeps this object's address and the device
// context, so both must stay valid, and the object in place, for as long as send may be called.
// Options are read at each call, so later changes take effect. Fonts returned by fontOf are not
// deleted here.
void FontDownloader::UseDevice(HDC dc, std::function<HFONT(const PsFont&)> fontOf,
                               std::function<bool(const std::string&)> write, int dpiX, int dpiY) {
  send = [this, dc, fontOf = std::move(fontOf), write = std::move(write), dpiX, dpiY](
             const PsFont& font, const std::string& name, const std::vector<uint8_t>& codes, bool define, bool type1) {
    HFONT device = fontOf ? fontOf(font) : nullptr;
    if (!device) return false;
    if (type1) return DownloadType1Font(dc, device, name, font.first, font.last, codes, define, write);
    std::string text = BuildType3Font(dc, device, name, font.first, font.last, codes, define, dpiX, dpiY,
                                      (options & kPsHexBitmaps) != 0);
    return !text.empty() && write(text);
  };
}

// The file is complete before the first write, so a glyph that fails to build sends nothing. A new
// font goes out as it is, while additions are enclosed in font comments. The chained conditions
// stop at the first write that fails.
bool DownloadType1Font(HDC dc, HFONT font, const std::string& name, int first, int last,
                       const std::vector<uint8_t>& codes, bool define,
                       const std::function<bool(const std::string&)>& write) {
  std::vector<uint8_t> file = BuildType1Font(dc, font, name, first, last, codes, define);
  if (file.empty()) return false;
  if (define) return SendPrinterFontBinary(file, write);
  return write("%%BeginFont: " + name + "\r") && SendPrinterFontBinary(file, write) && write("%%EndFont: " + name + "\r");
}

}  // namespace printhost
