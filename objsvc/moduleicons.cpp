// The icon table that the module hands to the desktop (code 4): one entry per extension of the
// form, report, mail-merge, script and library lists, each with its kind's icon.
#include <cstring>

#include "coresvc/startup.h"
#include "internal.h"

namespace objsvc {
namespace {
constexpr int kMaxIcons = 12;
constexpr unsigned kFirstList = 7031, kLastList = 7035, kFirstIcon = 7000;

// The desktop reads the table as pairs of icon and extension; each entry keeps its own text.
struct IconEntry {
  HICON icon;
  const char* extension;
};
IconEntry gTable[kMaxIcons] = {};
char gTexts[kMaxIcons][4] = {};
int gCount = 0;
}  // namespace

void buildIconTable() {
  HINSTANCE resources = coresvc::ResourceLibrary();
  for (unsigned list = kFirstList; list <= kLastList && gCount < kMaxIcons; ++list) {
    char text[128] = {};
    loadString(list, text, sizeof text);
    for (char* at = text; *at && gCount < kMaxIcons;) {
      while (*at == ' ') ++at;
      char* end = at;
      while (*end && *end != ' ') ++end;
      if (end > at) {
        const std::size_t n = std::size_t(end - at) < 3 ? std::size_t(end - at) : 3;
        std::memcpy(gTexts[gCount], at, n);
        gTexts[gCount][n] = 0;
        gTable[gCount].icon = LoadIconA(resources, MAKEINTRESOURCEA(kFirstIcon + (list - kFirstList)));
        gTable[gCount].extension = gTexts[gCount];
        ++gCount;
      }
      at = end;
    }
  }
}

void destroyIconTable() {
  for (int i = gCount - 1; i >= 0; --i) {
    if (gTable[i].icon) DestroyIcon(gTable[i].icon);
    gTable[i] = IconEntry{};
    gTexts[i][0] = 0;
  }
  gCount = 0;
}

LRESULT iconTable(WPARAM wantTable) {
  return wantTable ? reinterpret_cast<LRESULT>(gTable) : LRESULT(gCount);
}
}  // namespace objsvc
