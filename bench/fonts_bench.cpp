// Speed of line breaking through the font services' width cache: 1 MB of words broken into
// lines of 6 inches in three fonts (fonFindBreak, the way rich-text layout measures), against
// FreeType's own advance sum over the same text at the same sizes in the same run. Prints the
// milliseconds of each and their ratio (aim: at most 1).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <fontconfig/fontconfig.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "coresvc/fonts.h"

namespace {

double Now() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::string Text() {
  static const char* words[] = {"the",    "table", "of",      "records", "shows", "a",       "form",    "with",
                                "fields", "and",   "reports", "printed", "in",    "columns", "Vandrel", "quickly"};
  std::string text;
  unsigned seed = 12345;
  while (text.size() < (1u << 20)) {
    seed = seed * 1103515245u + 12345u;
    text += words[(seed >> 16) % 16];
    text += ' ';
  }
  return text;
}

std::string FacePath(const char* family) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string path;
  FcChar8* file = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return path;
}

}  // namespace

int main() {
  const std::string text = Text();
  fonInitFonts(nullptr);
  struct Font {
    const char* face;
    const char* host;
    int points;
  } fonts[] = {{"Arial", "Liberation Sans", 10},
               {"Times New Roman", "Liberation Serif", 12},
               {"Courier New", "Liberation Mono", 9}};
  double ours = 0, peer = 0;
  volatile long sink = 0;
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  for (const Font& f : fonts) {
    FontRec r{};
    r.size = SHORT(f.points * 20);
    r.weight = 400;
    r.attributes = FONATTR_REGULAR;
    r.fontType = 4;
    std::snprintf(r.faceName, sizeof(r.faceName), "%s", f.face);
    FontId id = fonPutCatFont(nullptr, &r);
    FontBreak b{};
    fonFindBreak(id, FON_SCREEN, "warm", 4, 1440, 1, &b);  // the width cache entry is made here
    double start = Now();
    const char* p = text.data();
    int left = int(text.size());
    while (left > 0) {
      fonFindBreak(id, FON_SCREEN, p, left, 6 * 1440, 1, &b);
      int step = b.breakCount > 0 ? int(b.breakCount) : (b.fitCount > 0 ? int(b.fitCount) : 1);
      sink = sink + b.breakWidth;
      p += step;
      left -= step;
    }
    ours += Now() - start;

    FT_Face face = nullptr;
    std::string path = FacePath(f.host);
    if (library && !path.empty() && FT_New_Face(library, path.c_str(), 0, &face) == 0) {
      FT_Set_Pixel_Sizes(face, 0, FT_UInt(f.points * 96 / 72));
      start = Now();
      long sum = 0;
      for (unsigned char c : text) {
        FT_Fixed advance = 0;
        FT_Get_Advance(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT, &advance);
        sum += long(advance >> 16);
      }
      peer += Now() - start;
      sink = sink + sum;
      FT_Done_Face(face);
    }
  }
  if (library) FT_Done_FreeType(library);
  fonDeinitFonts(nullptr);
  std::printf("break 1 MB in 3 fonts: %.1f ms; FreeType advance sum: %.1f ms; ratio %.2f\n", ours, peer,
              peer > 0 ? ours / peer : 0.0);
  return 0;
}
