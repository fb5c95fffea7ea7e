// Logical fonts and their realization: the classic Windows faces mapped to the host's
// metric-compatible faces, any other face to fontconfig's closest match, metrics computed
// from the face's own tables by fixed rules so that a request gives the same figures on
// every machine with the same fonts, and glyphs rendered by FreeType.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include "fontcore.h"
#include "win32/testhooks.h"
#include "win32/textconv.h"

namespace vrgdi {

struct HostFace {
  std::string path;
  int index = 0;
  FT_Face face = nullptr;
  std::string family;
  bool bold = false;
  bool italic = false;
  bool fixed = false;
  int weightClass = FW_NORMAL;
  // Figures of the face's tables in font units.
  int upem = 2048;
  int winAscent = 0;
  int winDescent = 0;
  int hheaAscender = 0;
  int hheaDescender = 0;
  int lineGap = 0;
  int avgWidth = 0;
  int maxAdvance = 0;
  int underlinePosition = 0;
  int underlineThickness = 0;
  int strikePosition = 0;
  int strikeSize = 0;
  BYTE family_bits = FF_DONTCARE;
  DWORD codePages = 1;  // OS/2 code-page range bits (bit 0 Latin 1)
};

namespace {

// The classic faces and the host families that stand in for them; the listed ones are
// offered by the face enumeration before the host's own families.
struct ClassicFace {
  const char* name;
  const char* host;
  BYTE family;
  bool listed;
};
const ClassicFace kClassicFaces[] = {
    {"Arial", "Liberation Sans", FF_SWISS, true},
    {"Courier New", "Liberation Mono", FF_MODERN, true},
    {"MS Sans Serif", "Liberation Sans", FF_SWISS, true},
    {"Times New Roman", "Liberation Serif", FF_ROMAN, true},
    {"Helvetica", "Liberation Sans", FF_SWISS, false},
    {"MS Shell Dlg", "Liberation Sans", FF_SWISS, false},
    {"MS Shell Dlg 2", "Liberation Sans", FF_SWISS, false},
    {"Microsoft Sans Serif", "Liberation Sans", FF_SWISS, false},
    {"System", "Liberation Sans", FF_SWISS, false},
    {"Times", "Liberation Serif", FF_ROMAN, false},
    {"MS Serif", "Liberation Serif", FF_ROMAN, false},
    {"Courier", "Liberation Mono", FF_MODERN, false},
    {"Terminal", "Liberation Mono", FF_MODERN, false},
    {"Fixedsys", "Liberation Mono", FF_MODERN, false},
};

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const ClassicFace* FindClassic(const std::string& name) {
  for (const ClassicFace& face : kClassicFaces) {
    if (SameNoCase(name, face.name)) return &face;
  }
  return nullptr;
}

// a * b / c rounded half away from zero, worked in 64 bits; the figures of fonts are far
// inside the range of an int, and the answer is held there.
int RoundDiv(long long a, long long b, long long c) {
  long long n = a * b;
  if (c == 0) return 0;
  long long q = (std::llabs(n) + std::llabs(c) / 2) / std::llabs(c);
  if ((n < 0) != (c < 0)) q = -q;
  return int(std::clamp<long long>(q, INT_MIN, INT_MAX));
}

// The font libraries are opened on first use and given back when the drawing layer is
// unloaded (ReleaseFontLibraries); after that no face is opened again.
FT_Library g_library = nullptr;
bool g_libraryTried = false;
bool g_fontconfigStarted = false;
bool g_released = false;

FT_Library Library() {
  if (!g_libraryTried && !g_released) {
    g_libraryTried = true;
    if (FT_Init_FreeType(&g_library) != 0) g_library = nullptr;
  }
  return g_library;
}

bool FontconfigReady() {
  if (g_released) return false;
  static bool ready = [] {
    g_fontconfigStarted = true;
    return FcInit() == FcTrue;
  }();
  return ready;
}

// Faces are opened once and kept for the life of the process.
std::map<std::string, HostFace*>& OpenFaces() {
  static auto* faces = new std::map<std::string, HostFace*>;
  return *faces;
}

// The average character width as the OS/2 table of versions 0 to 2 defines it: the
// advances of the lowercase letters and the space, weighted by their frequency in English
// text, in font units. Later versions average all glyphs instead, which for the faces that
// stand in for the classic ones gives a figure unlike the classic face's; the weighted one
// is the classic face's own (Liberation Sans gives Arial's 904). 0 when a letter is missing.
int WeightedAverageWidth(FT_Face face) {
  static const int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                  56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};
  long long sum = 0;
  for (int i = 0; i < 27; ++i) {
    FT_UInt glyph = FT_Get_Char_Index(face, i < 26 ? FT_ULong('a' + i) : FT_ULong(' '));
    FT_Fixed units = 0;
    if (glyph == 0 || FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &units) != 0) return 0;
    sum += static_cast<long long>(units) * weights[i];
  }
  return int(sum / 1000);
}

HostFace* OpenFace(const std::string& path, int index) {
  std::string key = path + "#" + std::to_string(index);
  auto found = OpenFaces().find(key);
  if (found != OpenFaces().end()) return found->second;
  if (g_released) return nullptr;
  FT_Library library = Library();
  FT_Face face = nullptr;
  if (library == nullptr || FT_New_Face(library, path.c_str(), index, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto* host = new HostFace;
  host->path = path;
  host->index = index;
  host->face = face;
  host->family = face->family_name ? face->family_name : "";
  host->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  host->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  host->fixed = FT_IS_FIXED_WIDTH(face);
  host->upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  host->hheaAscender = face->ascender;
  host->hheaDescender = face->descender;
  host->lineGap = face->height - (face->ascender - face->descender);
  host->maxAdvance = face->max_advance_width;
  host->underlinePosition = face->underline_position;
  host->underlineThickness = face->underline_thickness;
  host->winAscent = face->ascender;
  host->winDescent = -face->descender;
  host->weightClass = host->bold ? FW_BOLD : FW_NORMAL;
  host->strikePosition = host->upem * 259 / 1000;
  host->strikeSize = host->upem / 20;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      host->winAscent = os2->usWinAscent;
      host->winDescent = os2->usWinDescent;
    }
    if (os2->xAvgCharWidth > 0) host->avgWidth = os2->xAvgCharWidth;
    if (os2->version >= 3) {
      int weighted = WeightedAverageWidth(face);
      if (weighted > 0) host->avgWidth = weighted;
    }
    if (os2->version >= 1 && os2->ulCodePageRange1 != 0) host->codePages = os2->ulCodePageRange1;
    if (os2->usWeightClass >= 100 && os2->usWeightClass <= 1000) host->weightClass = os2->usWeightClass;
    if (os2->yStrikeoutSize > 0) {
      host->strikePosition = os2->yStrikeoutPosition;
      host->strikeSize = os2->yStrikeoutSize;
    }
    // The PANOSE family kind and serif style tell the classic family.
    BYTE kind = os2->panose[0], serif = os2->panose[1];
    if (kind == 3)
      host->family_bits = FF_SCRIPT;
    else if (kind == 4)
      host->family_bits = FF_DECORATIVE;
    else if (kind == 2)
      host->family_bits = (serif >= 11 && serif <= 13) ? FF_SWISS : FF_ROMAN;
  }
  if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
    host->lineGap = hhea->Line_Gap;
  }
  if (host->fixed) host->family_bits = FF_MODERN;
  if (host->avgWidth <= 0) {
    // No OS/2 figure: the advance of 'x' stands in.
    FT_UInt glyph = FT_Get_Char_Index(face, 'x');
    FT_Fixed units = 0;
    if (glyph != 0 && FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &units) == 0) host->avgWidth = int(units);
    if (host->avgWidth <= 0) host->avgWidth = host->upem / 2;
  }
  OpenFaces()[key] = host;
  return host;
}

// Faces that tests add to the enumeration: a name, its font type, the point sizes a raster
// face lists and the character sets it offers. They draw with the Arial stand-in.
struct TestFace {
  std::string name;
  DWORD fontType = TRUETYPE_FONTTYPE;
  std::vector<int> points;
  std::vector<BYTE> charSets;
};
std::vector<TestFace>& TestFaces() {
  static auto* faces = new std::vector<TestFace>;
  return *faces;
}
const TestFace* FindTestFace(const std::string& name) {
  for (const TestFace& face : TestFaces()) {
    if (SameNoCase(face.name, name)) return &face;
  }
  return nullptr;
}

// What a logical font asks of the host: the face file and what must be synthesised.
struct Resolved {
  HostFace* face = nullptr;
  std::string reportedName;
  BYTE family = FF_DONTCARE;
  bool embolden = false;
  bool oblique = false;
};

bool FindWithFontconfig(const std::string& family, const std::string& generic, bool bold, bool italic, bool fixed,
                        std::string& path, int& index, std::string& matchedFamily) {
  if (!FontconfigReady()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!generic.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (fixed) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;
  FcChar8* file = nullptr;
  FcChar8* name = nullptr;
  int faceIndex = 0;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
  if (ok) {
    path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
    index = faceIndex;
    matchedFamily.clear();
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr) {
      matchedFamily = reinterpret_cast<const char*>(name);
    }
  }
  FcPatternDestroy(match);
  return ok;
}

// Resolutions are cached by request; fontconfig is asked once for each.
Resolved Resolve(const LOGFONTA& log) {
  static auto* cache = new std::map<std::string, Resolved>;
  char faceBuffer[LF_FACESIZE + 1] = {};
  std::memcpy(faceBuffer, log.lfFaceName, LF_FACESIZE);
  std::string requested = faceBuffer;
  bool bold = log.lfWeight >= 600;
  bool italic = log.lfItalic != 0;
  int pitch = log.lfPitchAndFamily & 3;
  int familyBits = log.lfPitchAndFamily & 0xF0;
  std::string key =
      Lower(requested) + "|" + (bold ? "b" : "") + (italic ? "i" : "") + "|" + std::to_string(log.lfPitchAndFamily);
  auto found = cache->find(key);
  if (found != cache->end() && FindTestFace(requested) == nullptr) return found->second;

  Resolved resolved;
  std::string hostFamily;
  const ClassicFace* classic = FindClassic(requested);
  const TestFace* test = FindTestFace(requested);
  if (test != nullptr) {
    classic = FindClassic("Arial");
  }
  if (requested.empty()) {
    // No face: the family bits choose among the three classic ones.
    if (pitch == FIXED_PITCH || familyBits == FF_MODERN)
      classic = FindClassic("Courier New");
    else if (familyBits == FF_ROMAN)
      classic = FindClassic("Times New Roman");
    else
      classic = FindClassic("Arial");
  }
  std::string generic;
  if (classic != nullptr) {
    hostFamily = classic->host;
    resolved.reportedName = test != nullptr ? test->name : classic->name;
    resolved.family = classic->family;
  } else {
    hostFamily = vrplat::AnsiToUtf8(requested.c_str());  // fontconfig names are UTF-8
    if (familyBits == FF_ROMAN)
      generic = "serif";
    else if (familyBits == FF_MODERN || pitch == FIXED_PITCH)
      generic = "monospace";
    else if (familyBits == FF_SWISS)
      generic = "sans-serif";
  }
  std::string path, matched;
  int index = 0;
  // A classic face is itself whatever pitch is asked for; other names may give way to a
  // face of the asked pitch.
  bool fixed = classic == nullptr && pitch == FIXED_PITCH;
  if (FindWithFontconfig(hostFamily, generic, bold, italic, fixed, path, index, matched)) {
    resolved.face = OpenFace(path, index);
  }
  if (resolved.face != nullptr) {
    if (classic == nullptr) {
      resolved.reportedName = vrplat::Utf8ToAnsi((matched.empty() ? resolved.face->family : matched).c_str());
      resolved.family = resolved.face->family_bits;
    }
    resolved.embolden = bold && !resolved.face->bold && resolved.face->weightClass < 600;
    resolved.oblique = italic && !resolved.face->italic;
  }
  if (test == nullptr) (*cache)[key] = resolved;
  return resolved;
}

// Sizes are kept to what a glyph bitmap can sensibly hold (a glyph of 1024 pixels per em
// is about a megabyte of coverage).
constexpr int kMaxPixelsPerEm = 1024;

int ClampPpem(long long value) { return int(std::clamp<long long>(value, 1, kMaxPixelsPerEm)); }

// Builds the realization of a logical font at a height and width in device pixels.
//
// The rules, from the face's own tables (font units, upem units per em):
// - height < 0 asks for the em in pixels (ppem = -height); height > 0 for the cell
//   (usWinAscent + usWinDescent scaled to it, ppem = round(height * upem / (winAscent +
//   winDescent))); height 0 for the default cell of 16 pixels.
// - tmAscent and tmDescent are usWinAscent and usWinDescent scaled by ppem / upem and
//   rounded (for a cell request the descent is what remains of the cell); tmHeight is their
//   sum and tmInternalLeading tmHeight - ppem; tmExternalLeading is hhea's line gap less the
//   part of the win extent beyond the hhea extent, never below 0, scaled and rounded.
// - tmAveCharWidth is the OS/2 table's xAvgCharWidth (in its classic, weighted definition,
//   see WeightedAverageWidth) scaled by the horizontal ppem and rounded; tmMaxCharWidth is hhea's advanceWidthMax scaled and rounded. A width
//   request scales the face across so that the average width becomes that width.
// - The escapement turns the baseline on the device (counter-clockwise, tenths of a
//   degree); the orientation follows it, as in the compatible graphics mode. Metrics,
//   advances and extents are those of the upright text.
// - Advances are the glyphs' advances in font units scaled and rounded to whole pixels;
//   a widened (synthetic) bold adds one pixel to every advance and to both widths.
std::shared_ptr<FontRealization> Build(const LOGFONTA& log, int height, int width, const std::string& key) {
  Resolved resolved = Resolve(log);
  if (resolved.face == nullptr) return nullptr;
  HostFace& face = *resolved.face;
  auto font = std::make_shared<FontRealization>();
  font->key = key;
  font->requestHeight = height;
  font->requestWidth = width;
  font->face = resolved.face;
  font->faceName = resolved.reportedName;
  font->embolden = resolved.embolden;
  font->oblique = resolved.oblique;
  font->underline = log.lfUnderline != 0;
  font->strikeOut = log.lfStrikeOut != 0;
  font->escapement = int(((log.lfEscapement % 3600) + 3600) % 3600);
  bool bold = face.bold || resolved.embolden || face.weightClass >= 600;
  bool italic = face.italic || resolved.oblique;
  font->styleName = bold ? (italic ? "Bold Italic" : "Bold") : (italic ? "Italic" : "Regular");

  int winExtent = std::max(1, face.winAscent + face.winDescent);
  if (height == 0) height = 16;
  TEXTMETRICA& tm = font->metrics;
  if (height < 0) {
    font->ppemY = ClampPpem(-static_cast<long long>(height));
    tm.tmAscent = RoundDiv(face.winAscent, font->ppemY, face.upem);
    tm.tmDescent = RoundDiv(face.winDescent, font->ppemY, face.upem);
  } else {
    int cell = int(std::min<long long>(height, static_cast<long long>(kMaxPixelsPerEm) * winExtent / face.upem));
    font->ppemY = ClampPpem(RoundDiv(cell, face.upem, winExtent));
    tm.tmAscent = RoundDiv(face.winAscent, cell, winExtent);
    tm.tmDescent = cell - tm.tmAscent;
  }
  font->ppemX = width == 0 ? font->ppemY : ClampPpem(RoundDiv(std::llabs(width), face.upem, face.avgWidth));
  int extra = resolved.embolden ? 1 : 0;
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = tm.tmHeight - font->ppemY;
  int gap = face.lineGap - (winExtent - (face.hheaAscender - face.hheaDescender));
  tm.tmExternalLeading = gap > 0 ? RoundDiv(gap, font->ppemY, face.upem) : 0;
  tm.tmAveCharWidth = RoundDiv(face.avgWidth, font->ppemX, face.upem) + extra;
  tm.tmMaxCharWidth = RoundDiv(face.maxAdvance, font->ppemX, face.upem) + extra;
  tm.tmWeight = resolved.embolden ? std::max<LONG>(log.lfWeight, FW_BOLD) : face.weightClass;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = vrplat::gdi::Display().dpiX;
  tm.tmDigitizedAspectY = vrplat::gdi::Display().dpiY;
  tm.tmFirstChar = 0x1E;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = italic ? 255 : 0;
  tm.tmUnderlined = font->underline ? 255 : 0;
  tm.tmStruckOut = font->strikeOut ? 255 : 0;
  // The low bits as Windows sets them: TMPF_FIXED_PITCH means variable pitch.
  tm.tmPitchAndFamily = BYTE(resolved.family | TMPF_TRUETYPE | TMPF_VECTOR | (face.fixed ? 0 : TMPF_FIXED_PITCH));
  // Bytes are read in the code page of the character set asked for: OEM, ANSI, or another
  // single-byte Windows page (Cyrillic, Greek, Central European ...); any other set reads as
  // ANSI and says so.
  unsigned page = vrplat::CodePageOfCharSet(log.lfCharSet);
  if (page == 0) page = 1252;
  tm.tmCharSet = log.lfCharSet == SYMBOL_CHARSET ? SYMBOL_CHARSET
                 : page == 1252                   ? ANSI_CHARSET
                                                  : log.lfCharSet;

  // Lines below and through the text.
  font->underlineSize = std::max<int>(1, RoundDiv(face.underlineThickness, font->ppemY, face.upem));
  font->underlineOffset =
      std::max<int>(0, RoundDiv(-face.underlinePosition, font->ppemY, face.upem) - font->underlineSize / 2);
  if (font->underlineOffset + font->underlineSize > tm.tmDescent) {
    font->underlineOffset = std::max<int>(0, tm.tmDescent - font->underlineSize);
  }
  font->strikeSize = std::max<int>(1, RoundDiv(face.strikeSize, font->ppemY, face.upem));
  font->strikeOffset = std::max<int>(font->strikeSize, RoundDiv(face.strikePosition, font->ppemY, face.upem));

  // Each byte's character in the font's code page, and its advance.
  for (int c = 0; c < 256; ++c) {
    char16_t u = vrplat::CodePageCharToUnicode(page, BYTE(c));
    font->unicode[c] = u;
    FT_UInt glyph = FT_Get_Char_Index(face.face, u);
    font->glyphIndex[c] = glyph;
    FT_Fixed units = 0;
    if (FT_Get_Advance(face.face, glyph, FT_LOAD_NO_SCALE, &units) != 0) units = 0;
    font->advance[c] = RoundDiv(units, font->ppemX, face.upem) + extra;
  }
  return font;
}

std::map<std::string, std::shared_ptr<FontRealization>>& Realizations() {
  static auto* realizations = new std::map<std::string, std::shared_ptr<FontRealization>>;
  return *realizations;
}

}  // namespace

// Glyphs are rendered with light hinting as 8-bit coverage; a pixel is ink where its
// coverage is at least half, so text is drawn in one solid colour without smoothing, as
// classic Windows text is.
namespace {

// A stroke thinner than half a pixel leaves no pixel at half coverage: at the interface's sizes
// the tail of a comma vanished that way (the comma read as a period), and at the smallest sizes
// whole stems ("l", the left side of "C"). The pixels the scan converter sets are ink too: those
// whose centre the outline covers, and those its drop-out control sets for a stroke that falls
// between the centres. A pixel at half coverage or more stays ink.
void KeepThinStrokes(FT_Library library, FT_Outline& outline, Glyph& glyph) {
  const int w = glyph.width, h = glyph.rows;
  if (w <= 0 || h <= 0) return;
  const int pitch = (w + 7) / 8;
  std::vector<unsigned char> bits(size_t(pitch) * size_t(h), 0);
  FT_Bitmap mono{};
  mono.rows = unsigned(h);
  mono.width = unsigned(w);
  mono.pitch = pitch;
  mono.buffer = bits.data();
  mono.num_grays = 2;
  mono.pixel_mode = FT_PIXEL_MODE_MONO;
  // The bitmap's lower left corner is the outline's origin.
  FT_Outline_Translate(&outline, -FT_Pos(glyph.left) * 64, -FT_Pos(glyph.top - h) * 64);
  outline.flags &= ~FT_OUTLINE_IGNORE_DROPOUTS;
  outline.flags |= FT_OUTLINE_SMART_DROPOUTS | FT_OUTLINE_INCLUDE_STUBS;
  if (FT_Outline_Get_Bitmap(library, &outline, &mono) != 0) return;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((bits[size_t(y) * size_t(pitch) + size_t(x / 8)] >> (7 - x % 8)) & 1)
        glyph.ink[size_t(y) * size_t(w) + size_t(x)] = 1;
}

// Renders glyph `index` of the face at ppemX x ppemY pixels into glyph, widened by
// `embolden` 64ths of a pixel, slanted when `oblique`, turned by `tenths` of a degree.
void RenderIndex(FT_Face ft, FT_UInt index, int ppemX, int ppemY, int embolden, bool oblique, int tenths,
                 Glyph& glyph) {
  glyph.ready = true;
  if (ft == nullptr) return;  // the font libraries are gone (unload)
  if (FT_Set_Pixel_Sizes(ft, FT_UInt(ppemX), FT_UInt(ppemY)) != 0) return;
  if (FT_Load_Glyph(ft, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return;
  FT_GlyphSlot slot = ft->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
  if (embolden > 0) FT_Outline_EmboldenXY(&slot->outline, embolden, 0);
  if (oblique) {
    FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // x += 0.2126 y
    FT_Outline_Transform(&slot->outline, &shear);
  }
  if (tenths != 0) {
    double a = tenths * M_PI / 1800.0;
    FT_Fixed cs = FT_Fixed(std::lround(std::cos(a) * 65536.0)), sn = FT_Fixed(std::lround(std::sin(a) * 65536.0));
    FT_Matrix turn{cs, -sn, sn, cs};  // the outline's y axis points up
    FT_Outline_Transform(&slot->outline, &turn);
  }
  // The outline is kept for the scan-line pass below: rendering replaces it with the bitmap.
  FT_Outline outline{};
  const bool kept = FT_Outline_New(slot->library, FT_UInt(slot->outline.n_points), slot->outline.n_contours,
                                   &outline) == 0;
  if (kept) FT_Outline_Copy(&slot->outline, &outline);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
    if (kept) FT_Outline_Done(slot->library, &outline);
    return;
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = int(bitmap.width);
  glyph.rows = int(bitmap.rows);
  glyph.ink.assign(size_t(glyph.width) * size_t(glyph.rows), 0);
  for (int y = 0; y < glyph.rows; ++y) {
    const unsigned char* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
    for (int x = 0; x < glyph.width; ++x) glyph.ink[size_t(y) * size_t(glyph.width) + size_t(x)] = row[x] >= 128;
  }
  if (kept) {
    KeepThinStrokes(slot->library, outline, glyph);
    FT_Outline_Done(slot->library, &outline);
  }
}

// Renders byte c of the font into glyph, turned by `tenths` of a degree.
void Render(FontRealization& font, unsigned char c, int tenths, Glyph& glyph) {
  FT_Face ft = font.face->face;
  FT_UInt index = ft != nullptr ? FT_Get_Char_Index(ft, font.unicode[c]) : 0;
  RenderIndex(ft, index, font.ppemX, font.ppemY, font.embolden ? 64 : 0, font.oblique, tenths, glyph);
}

}  // namespace

bool RenderFaceGlyph(const std::string& path, int faceIndex, unsigned index, int ppemX, int ppemY, bool embolden,
                     bool oblique, int tenths, int scale, Glyph& glyph) {
  HostFace* face = OpenFace(path, faceIndex);
  glyph = Glyph{};
  if (face == nullptr || face->face == nullptr) return false;
  RenderIndex(face->face, FT_UInt(index), ClampPpem((long long)ppemX * scale), ClampPpem((long long)ppemY * scale),
              embolden ? 64 * scale : 0, oblique, tenths, glyph);
  return true;
}

// Glyphs are rendered with light hinting as 8-bit coverage; a pixel is ink where its
// coverage is at least half, so text is drawn in one solid colour without smoothing, as
// classic Windows text is.
const Glyph& FontRealization::GlyphOf(unsigned char c) {
  Glyph& glyph = glyphs[c];
  if (!glyph.ready) Render(*this, c, 0, glyph);
  return glyph;
}

const Glyph& FontRealization::DrawnGlyphOf(unsigned char c) {
  if (escapement == 0) return GlyphOf(c);
  Glyph& glyph = turned[c];
  if (!glyph.ready) Render(*this, c, escapement, glyph);
  return glyph;
}

bool FontRealization::FaceFile(std::string& path, int& index) const {
  if (face == nullptr || face->face == nullptr) return false;
  path = face->path;
  index = face->index;
  return true;
}

unsigned FontRealization::GlyphIndexOf(unsigned char c) const {
  if (face == nullptr || face->face == nullptr) return 0;
  return glyphIndex[c];
}

ABC FontRealization::AbcOf(unsigned char c) {
  const Glyph& glyph = GlyphOf(c);
  int first = glyph.width, last = -1;
  for (int y = 0; y < glyph.rows; ++y) {
    for (int x = 0; x < glyph.width; ++x) {
      if (glyph.ink[size_t(y) * size_t(glyph.width) + size_t(x)]) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  ABC abc{};
  if (last < 0) {  // no ink: all of the advance is the black box
    abc.abcA = 0;
    abc.abcB = UINT(std::max(0, advance[c]));
    abc.abcC = 0;
    return abc;
  }
  abc.abcA = glyph.left + first;
  abc.abcB = UINT(last - first + 1);
  abc.abcC = advance[c] - abc.abcA - int(abc.abcB);
  return abc;
}

FontRealization* RealizeFont(DcObject* dc) {
  auto* font = FindAs<FontObject>(dc->font, OBJ_FONT);
  if (font == nullptr) font = FindAs<FontObject>(GetStockObject(SYSTEM_FONT), OBJ_FONT);
  if (font == nullptr) return nullptr;
  const LOGFONTA& log = font->log;
  // A font's record never changes, so its last realization serves while the mapping
  // gives the same size (as it does when it scales as the one the realization was sized for).
  const auto& last = font->state.realized;
  const Mapping& map = dc->mapping;
  const int sized[5] = {map.viewportExt.cx, map.windowExt.cx, map.viewportExt.cy, map.windowExt.cy,
                        map.pictureDivisor};
  if (last && std::equal(sized, sized + 5, font->state.sized)) return last.get();
  int height = FontHeightToDevice(dc, log.lfHeight);
  int width = log.lfWidth == 0 ? 0 : std::max(1, std::abs(LengthToDeviceX(dc, log.lfWidth)));
  if (last && last->requestHeight == height && last->requestWidth == width) {
    std::copy(sized, sized + 5, font->state.sized);
    return last.get();
  }
  // The key: "face|height|width|weight|IUS|charset|pitch|escapement", the face in lower case
  // and I, U, S 0 or 1; put together by hand, as every new font object of a size asks for it.
  std::string key;
  key.reserve(64);
  for (int i = 0; i < LF_FACESIZE && log.lfFaceName[i]; ++i)
    key += char(std::tolower(static_cast<unsigned char>(log.lfFaceName[i])));
  auto number = [&key](long value) {
    char digits[24];
    size_t n = sizeof digits;
    unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do digits[--n] = char('0' + magnitude % 10); while ((magnitude /= 10) != 0);
    if (value < 0) digits[--n] = '-';
    key += '|';
    key.append(digits + n, sizeof digits - n);
  };
  number(height);
  number(width);
  number(log.lfWeight);
  key += '|';
  key += log.lfItalic != 0 ? '1' : '0';
  key += log.lfUnderline != 0 ? '1' : '0';
  key += log.lfStrikeOut != 0 ? '1' : '0';
  number(log.lfCharSet);
  number(log.lfPitchAndFamily);
  number(((log.lfEscapement % 3600) + 3600) % 3600);
  auto& realizations = Realizations();
  auto found = realizations.find(key);
  std::shared_ptr<FontRealization> made;
  if (found != realizations.end()) {
    made = found->second;
  } else {
    made = Build(log, height, width, key);
    if (!made) {
      SetLastError(ERROR_FILE_NOT_FOUND);  // the host has no face at all
      return nullptr;
    }
    // Realizations in use stay alive with their fonts; the shared list is only a cache.
    if (realizations.size() >= 512) realizations.clear();
    realizations[key] = made;
  }
  font->state.realized = made;
  std::copy(sized, sized + 5, font->state.sized);
  return made.get();
}

// Gives the font libraries back what the drawing layer made them hold: the open faces,
// the FreeType library, and fontconfig's configuration, which fontconfig itself frees only
// in FcFini. It runs when the drawing layer is unloaded, after every library that uses it
// (those are unloaded first), so no text is measured or drawn after it; realizations that
// outlive it keep their metrics and draw no glyphs.
__attribute__((destructor)) void ReleaseFontLibraries() {
  if (!g_libraryTried && !g_fontconfigStarted) return;  // never used: nothing to give back
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  g_released = true;
  for (auto& entry : OpenFaces()) {
    if (entry.second->face != nullptr) FT_Done_Face(entry.second->face);
    entry.second->face = nullptr;
  }
  if (g_library != nullptr) FT_Done_FreeType(g_library);
  g_library = nullptr;
  if (g_fontconfigStarted) FcFini();
}

}  // namespace vrgdi

using namespace vrgdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The family names the enumeration offers: the classic ones first, then the host's.
std::vector<std::string> FamilyNames() {
  std::vector<std::string> names;
  for (const ClassicFace& face : kClassicFaces) {
    if (face.listed) names.push_back(face.name);
  }
  for (const TestFace& face : TestFaces()) names.push_back(face.name);
  if (!FontconfigReady()) return names;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SCALABLE, nullptr);
  FcFontSet* set = (pattern && objects) ? FcFontList(nullptr, pattern, objects) : nullptr;
  std::vector<std::string> host;
  if (set != nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      FcBool scalable = FcFalse;
      if (FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr) continue;
      std::string name = vrplat::Utf8ToAnsi(reinterpret_cast<const char*>(family));
      if (name.size() >= LF_FACESIZE) continue;  // cannot be named in a font record
      bool known = false;
      for (const std::string& n : names) known = known || SameNoCase(n, name);
      for (const std::string& n : host) known = known || SameNoCase(n, name);
      if (!known) host.push_back(name);
    }
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  std::sort(host.begin(), host.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  names.insert(names.end(), host.begin(), host.end());
  return names;
}

// The character sets of the code pages a face covers, with the script names the
// enumeration gives them.
struct Script {
  int codePageBit;
  BYTE charSet;
  const char* name;
};
const Script kScripts[] = {
    {0, ANSI_CHARSET, "Western"},          {1, EASTEUROPE_CHARSET, "Central European"},
    {2, RUSSIAN_CHARSET, "Cyrillic"},      {3, GREEK_CHARSET, "Greek"},
    {4, TURKISH_CHARSET, "Turkish"},       {5, HEBREW_CHARSET, "Hebrew"},
    {6, ARABIC_CHARSET, "Arabic"},         {7, BALTIC_CHARSET, "Baltic"},
    {8, VIETNAMESE_CHARSET, "Vietnamese"}, {31, SYMBOL_CHARSET, "Symbol"},
};
const char* ScriptName(BYTE charSet) {
  for (const Script& script : kScripts) {
    if (script.charSet == charSet) return script.name;
  }
  return charSet == OEM_CHARSET ? "OEM/DOS" : "";
}
std::vector<BYTE> CharSetsOf(DWORD codePages) {
  std::vector<BYTE> sets;
  for (const Script& script : kScripts) {
    if (codePages & (DWORD(1) << script.codePageBit)) sets.push_back(script.charSet);
  }
  if (sets.empty()) sets.push_back(ANSI_CHARSET);
  return sets;
}

// One face of a family in one style, as the enumeration callbacks receive it; a raster
// test face is described at one of its sizes (`pixels`, its character height).
bool Describe(HDC dc, const std::string& family, bool bold, bool italic, int pixels, ENUMLOGFONTEXA& record,
              NEWTEXTMETRICEXA& metrics, std::vector<BYTE>& charSets) {
  LOGFONTA log{};
  log.lfHeight = -pixels;
  log.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  log.lfItalic = italic ? 1 : 0;
  log.lfCharSet = ANSI_CHARSET;
  std::strncpy(log.lfFaceName, family.c_str(), LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectA(&log);
  if (font == nullptr) return false;
  HGDIOBJ previous = SelectObject(dc, font);
  bool ok = false;
  if (previous != nullptr) {
    DcObject* context = FindDc(dc);
    FontRealization* real = context ? RealizeFont(context) : nullptr;
    if (real != nullptr) {
      ok = true;
      const TestFace* test = FindTestFace(family);
      charSets = test != nullptr && !test->charSets.empty() ? test->charSets : CharSetsOf(real->face->codePages);
      record = ENUMLOGFONTEXA{};
      record.elfLogFont = log;
      record.elfLogFont.lfHeight = real->metrics.tmHeight;
      record.elfLogFont.lfWidth = real->metrics.tmAveCharWidth;
      record.elfLogFont.lfWeight = real->metrics.tmWeight;
      record.elfLogFont.lfOutPrecision = OUT_STROKE_PRECIS;
      record.elfLogFont.lfClipPrecision = CLIP_STROKE_PRECIS;
      record.elfLogFont.lfQuality = DRAFT_QUALITY;
      record.elfLogFont.lfPitchAndFamily =
          BYTE((real->metrics.tmPitchAndFamily & 0xF0) |
               ((real->metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH));
      std::string full = family + (real->styleName == "Regular" ? "" : " " + real->styleName);
      std::strncpy(reinterpret_cast<char*>(record.elfFullName), full.c_str(), LF_FULLFACESIZE - 1);
      std::strncpy(reinterpret_cast<char*>(record.elfStyle), real->styleName.c_str(), LF_FACESIZE - 1);
      metrics = NEWTEXTMETRICEXA{};
      std::memcpy(&metrics.ntmTm, &real->metrics, sizeof(TEXTMETRICA));
      metrics.ntmTm.ntmFlags = (italic ? NTM_ITALIC : 0) | (bold ? NTM_BOLD : 0) | (!bold && !italic ? NTM_REGULAR : 0);
      metrics.ntmTm.ntmSizeEM = UINT(real->face->upem);
      metrics.ntmTm.ntmCellHeight = UINT(real->face->winAscent + real->face->winDescent);
      metrics.ntmTm.ntmAvgWidth = UINT(real->face->avgWidth);
      metrics.ntmFontSig.fsCsb[0] = test != nullptr ? 1 : real->face->codePages;
      if (test != nullptr && (test->fontType & RASTER_FONTTYPE)) {
        metrics.ntmTm.tmPitchAndFamily &= BYTE(~(TMPF_TRUETYPE | TMPF_VECTOR));
        metrics.ntmTm.tmDigitizedAspectX = metrics.ntmTm.tmDigitizedAspectY = 96;
      }
    }
    SelectObject(dc, previous);
  }
  DeleteObject(font);
  return ok;
}

// What to enumerate for each face: -1 one record in the face's first character set,
// DEFAULT_CHARSET one record for each set it offers, any other set that one alone.
constexpr int kFirstCharSet = -1;

// Enumerates one face per family (family empty), the styles of one family (the sizes of a
// raster test face), or the face a full name names.
int Enumerate(HDC dc, const std::string& family, FONTENUMPROCA proc, LPARAM data, int charSet = kFirstCharSet) {
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HDC own = nullptr;
  if (FindDc(dc) == nullptr) {
    if (dc != nullptr) return 0;
    own = CreateCompatibleDC(nullptr);  // a null context asks about the display
    dc = own;
  }
  int answer = 1;
  struct Wanted {
    std::string family;
    int style;   // bit 0 bold, bit 1 italic
    int pixels;  // character height, 0 for the default cell
  };
  std::vector<Wanted> faces;
  std::vector<std::string> names = FamilyNames();
  if (family.empty()) {
    for (const std::string& name : names) faces.push_back({name, 0, 0});
  } else {
    std::string name;
    for (const std::string& known : names) {
      if (SameNoCase(known, family)) name = known;
    }
    const TestFace* test = FindTestFace(name);
    if (test != nullptr && (test->fontType & RASTER_FONTTYPE)) {
      // A raster face offers its sizes: the character height of each at 96 dots an inch.
      for (int points : test->points) faces.push_back({name, 0, (points * 96 + 36) / 72});
    } else if (!name.empty()) {
      for (int style = 0; style < 4; ++style) faces.push_back({name, style, 0});
    } else {
      // A face's full name ("Arial Bold") names that one style of its family.
      for (const std::string& known : names) {
        if (family.size() <= known.size() + 1 || family[known.size()] != ' ' ||
            !SameNoCase(family.substr(0, known.size()), known)) {
          continue;
        }
        for (int style = 0; style < 4; ++style) {
          ENUMLOGFONTEXA record;
          NEWTEXTMETRICEXA metrics;
          std::vector<BYTE> sets;
          if (Describe(dc, known, (style & 1) != 0, (style & 2) != 0, 0, record, metrics, sets) &&
              SameNoCase(reinterpret_cast<const char*>(record.elfFullName), family)) {
            faces.push_back({known, style, 0});
            break;
          }
        }
      }
    }
  }
  for (const Wanted& face : faces) {
    ENUMLOGFONTEXA record;
    NEWTEXTMETRICEXA metrics;
    std::vector<BYTE> sets;
    if (!Describe(dc, face.family, (face.style & 1) != 0, (face.style & 2) != 0, face.pixels, record, metrics, sets))
      continue;
    const TestFace* test = FindTestFace(face.family);
    DWORD type = test != nullptr ? test->fontType : TRUETYPE_FONTTYPE;
    for (BYTE set : sets) {
      if (charSet != kFirstCharSet && charSet != DEFAULT_CHARSET && set != charSet) continue;
      record.elfLogFont.lfCharSet = set;
      std::memset(record.elfScript, 0, sizeof(record.elfScript));
      std::strncpy(reinterpret_cast<char*>(record.elfScript), ScriptName(set), LF_FACESIZE - 1);
      metrics.ntmTm.tmCharSet = set;
      answer = proc(&record.elfLogFont, reinterpret_cast<const TEXTMETRICA*>(&metrics), type, data);
      if (answer == 0 || charSet == kFirstCharSet) break;
    }
    if (answer == 0) break;
  }
  if (own != nullptr) DeleteDC(own);
  return answer;
}

std::string FaceOf(LPCSTR name) {
  if (name == nullptr) return {};
  char buffer[LF_FACESIZE + 1] = {};
  std::strncpy(buffer, name, LF_FACESIZE);
  return buffer;
}

}  // namespace

WINBASEAPI HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font) {
  if (font == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Guard guard(TableLock());
  auto object = std::make_unique<FontObject>();
  object->log = *font;
  object->log.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(AddObject(std::move(object)));
}

WINBASEAPI HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                    DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                    DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA log{};
  log.lfHeight = height;
  log.lfWidth = width;
  log.lfEscapement = escapement;
  log.lfOrientation = orientation;
  log.lfWeight = weight;
  log.lfItalic = BYTE(italic);
  log.lfUnderline = BYTE(underline);
  log.lfStrikeOut = BYTE(strikeOut);
  log.lfCharSet = BYTE(charSet);
  log.lfOutPrecision = BYTE(outPrecision);
  log.lfClipPrecision = BYTE(clipPrecision);
  log.lfQuality = BYTE(quality);
  log.lfPitchAndFamily = BYTE(pitchAndFamily);
  if (face != nullptr) std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&log);
}

// Metrics are in the context's logical units.
WINBASEAPI BOOL WINAPI GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return FALSE;
  if (metrics == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FontRealization* font = RealizeFont(context);
  if (font == nullptr) return FALSE;
  TEXTMETRICA tm = font->metrics;
  tm.tmHeight = LengthToLogicalY(context, tm.tmHeight);
  tm.tmAscent = LengthToLogicalY(context, tm.tmAscent);
  tm.tmDescent = LengthToLogicalY(context, tm.tmDescent);
  tm.tmInternalLeading = LengthToLogicalY(context, tm.tmInternalLeading);
  tm.tmExternalLeading = LengthToLogicalY(context, tm.tmExternalLeading);
  tm.tmAveCharWidth = LengthToLogicalX(context, tm.tmAveCharWidth);
  tm.tmMaxCharWidth = LengthToLogicalX(context, tm.tmMaxCharWidth);
  *metrics = tm;
  return TRUE;
}

// The answer counts the terminating null; with no buffer it is the size one needs.
WINBASEAPI int WINAPI GetTextFaceA(HDC dc, int count, LPSTR face) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return 0;
  FontRealization* font = RealizeFont(context);
  if (font == nullptr) return 0;
  const std::string& name = font->faceName;
  if (face == nullptr) return int(name.size()) + 1;
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t copied = std::min(name.size(), size_t(count - 1));
  std::memcpy(face, name.data(), copied);
  face[copied] = 0;
  return int(copied) + 1;
}

WINBASEAPI UINT WINAPI GetTextCharset(HDC dc) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return DEFAULT_CHARSET;
  FontRealization* font = RealizeFont(context);
  return font ? font->metrics.tmCharSet : DEFAULT_CHARSET;
}

// Each face is offered in each character set of the code pages it covers (DEFAULT_CHARSET),
// or in the one set asked for when it covers it; the script name tells the set.
WINBASEAPI int WINAPI EnumFontFamiliesExA(HDC dc, LPLOGFONTA font, FONTENUMPROCA proc, LPARAM data, DWORD flags) {
  Guard guard(TableLock());
  if (font == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  char buffer[LF_FACESIZE + 1] = {};
  std::memcpy(buffer, font->lfFaceName, LF_FACESIZE);
  return Enumerate(dc, buffer, proc, data, font->lfCharSet);
}

WINBASEAPI int WINAPI EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA proc, LPARAM data) {
  Guard guard(TableLock());
  return Enumerate(dc, FaceOf(family), proc, data);
}

WINBASEAPI int WINAPI EnumFontsA(HDC dc, LPCSTR face, FONTENUMPROCA proc, LPARAM data) {
  Guard guard(TableLock());
  return Enumerate(dc, FaceOf(face), proc, data);
}

namespace vrplat {

void AddTestFace(const char* name, DWORD fontType, const int* points, int pointCount, const BYTE* charSets,
                 int charSetCount) {
  Guard guard(TableLock());
  TestFace face;
  face.name = name ? name : "";
  face.fontType = fontType;
  for (int i = 0; i < pointCount; ++i) face.points.push_back(points[i]);
  for (int i = 0; i < charSetCount; ++i) face.charSets.push_back(charSets[i]);
  TestFaces().push_back(face);
  Realizations().clear();
}

void RemoveTestFaces() {
  Guard guard(TableLock());
  TestFaces().clear();
  Realizations().clear();
}

}  // namespace vrplat
