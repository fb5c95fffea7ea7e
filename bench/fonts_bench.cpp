// Speed of line breaking through the font services' width cache: 1 MB of words broken into
// lines of 6 inches in three fonts (fonFindBreak, the way rich-text layout measures), against
// FreeType's own advance sum over the same text at the same sizes. Each side runs in processes
// of its own, alternating (peer_run.h); a process prints the milliseconds of its three fonts
// together, and the ratio is taken by round (aim: at most 1).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <fontconfig/fontconfig.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/fonts.h"
#include "peer_run.h"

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

struct Font {
  const char* face;
  const char* host;  // the host's face FreeType reads for it
  int points;
};
const Font kFonts[] = {{"Arial", "Liberation Sans", 10},
                       {"Times New Roman", "Liberation Serif", 12},
                       {"Courier New", "Liberation Mono", 9}};

// The text broken into lines through the width cache in the three fonts; answers the
// milliseconds of the breaking alone.
double BreakThroughCache(const std::string& text) {
  fonInitFonts(nullptr);
  double ours = 0;
  volatile long sink = 0;
  for (const Font& f : kFonts) {
    FontRec r{};
    r.size = SHORT(f.points * 20);
    r.weight = 400;
    r.attributes = FONATTR_REGULAR;
    r.fontType = 4;
    std::snprintf(r.faceName, sizeof(r.faceName), "%s", f.face);
    FontId id = fonPutCatFont(nullptr, &r);
    FontBreak b{};
    fonFindBreak(id, FON_SCREEN, "warm", 4, 1440, 1, &b);  // the width cache entry is made here
    const double start = Now();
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
  }
  fonDeinitFonts(nullptr);
  return ours;
}

// FreeType's advance sum over the same text at the same sizes; answers its milliseconds, or a
// negative number when FreeType or a face is missing.
double FreeTypeAdvances(const std::string& text) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return -1;
  double peer = 0;
  volatile long sink = 0;
  for (const Font& f : kFonts) {
    FT_Face face = nullptr;
    const std::string path = FacePath(f.host);
    if (path.empty() || FT_New_Face(library, path.c_str(), 0, &face) != 0) {
      std::fprintf(stderr, "fonts_bench: no face for %s\n", f.host);
      FT_Done_FreeType(library);
      return -1;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(f.points * 96 / 72));
    const double start = Now();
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
  FT_Done_FreeType(library);
  return peer;
}

// The alternation's lines, the ratio with three significant figures: the width cache is some
// hundreds of times faster, and two decimals would show it as 0.00.
void PrintAlternation(const benchpeer::Alternation& a) {
  const char* names[] = {"width cache", "FreeType advance sum"};
  for (std::size_t c = 0; c < a.times.size() && c < 2; ++c) {
    const benchpeer::Spread& t = a.times[c];
    if (t.runs == 0) {
      std::printf("  %-22s not run\n", names[c]);
      continue;
    }
    std::printf("  %-22s median %9.3f ms (%.3f to %.3f, %d runs)", names[c], t.median * 1e3, t.low * 1e3, t.high * 1e3,
                t.runs);
    const benchpeer::Spread& r = a.ratios[c];
    if (c > 0 && r.runs > 0) std::printf("  ratio %.3g (%.3g to %.3g)", r.median, r.low, r.high);
    std::printf("\n");
  }
}

}  // namespace

// fonts_bench [rounds]: the width cache beside FreeType by the alternating-process method.
// fonts_bench --run cache|freetype: one measurement in this process (its seconds first).
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    const bool cache = argc == 3 && std::strcmp(argv[2], "cache") == 0;
    if (!cache && !(argc == 3 && std::strcmp(argv[2], "freetype") == 0)) {
      std::fprintf(stderr, "fonts_bench: --run takes cache or freetype\n");
      return 2;
    }
    const std::string text = Text();
    const double ms = cache ? BreakThroughCache(text) : FreeTypeAdvances(text);
    if (ms < 0) return 1;
    std::printf("%.6f\n", ms / 1000);
    return 0;
  }
  int rounds = 7;
  if (argc > 1) {
    char* end = nullptr;
    const long n = std::strtol(argv[1], &end, 10);
    if (argc > 2 || *argv[1] == '\0' || *end != '\0' || n < 1 || n > 1000) {
      std::fprintf(stderr, "fonts_bench: usage: fonts_bench [rounds], rounds from 1 to 1000\n");
      return 2;
    }
    rounds = int(n);
  }
  const std::string self = benchpeer::selfPath();
  const benchpeer::Alternation a =
      benchpeer::alternate({{self, "--run", "cache"}, {self, "--run", "freetype"}}, rounds);
  std::printf("break 1 MB into 6-inch lines in 3 fonts, %d alternating rounds (aim: ratio at most 1)\n", rounds);
  PrintAlternation(a);
  return 0;
}
