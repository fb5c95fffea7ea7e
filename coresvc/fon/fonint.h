// What the files of the font services share: the face lists of the two devices, the catalog
// entry with its per-device part, the merge records and the process-wide state.
#pragma once
#include <windows.h>
#include <deque>
#include "catalog.h"
#include "coresvc/fonts.h"

namespace coresvc::fon {

constexpr int kMaxFaces = 512;
constexpr int kMaxSizes = 20;
constexpr int kMaxScripts = 20;
constexpr int kMaxPreferred = 31;
constexpr int kMergeSlots = 256;

// One face a device offers, with its sizes and scripts (built on first need).
struct FaceEntry {
  LOGFONTA log;
  WORD fontType;
  SHORT sizeCount;
  SHORT scriptCount;
  WORD heights[kMaxSizes];
  WORD sizes[kMaxSizes];
  WORD scripts[kMaxScripts];
};

struct FaceList {
  FaceEntry* faces = nullptr;  // kMaxFaces entries, in enumeration order
  int count = 0;
  FontFaceName* names = nullptr;  // kMaxFaces + 1 pairs, sorted, ended by a null name
};

// An item of the font catalog: the record as given and what it resolved to on each device.
struct FontEntry {
  FontRec record;
  FaceEntry* screenFace;
  HFONT screenFont;
  TEXTMETRICA screenMetrics;
  SHORT screenSizeIndex;
  SHORT scriptIndex;
  FaceEntry* printerFace;
  HFONT printerFont;
  TEXTMETRICA printerMetrics;
  SHORT printerSizeIndex;
  LONG zoom;
  SHORT screenAngle;
  HFONT zoomedFont;
  TEXTMETRICA zoomedMetrics;
  SHORT printerAngle;
  HFONT rotatedFont;
  TEXTMETRICA rotatedMetrics;
};

// The properties that all fonts of a selection share.
struct FontMergeRec {
  FaceEntry* face;
  char faceName[32];
  WORD size;
  WORD attributes;  // low byte the common bits, high byte the bits all agree on
  WORD charSet;
};

struct State {
  Catalog catalog{};  // items: the FontRec of each font, compared and saved
  // The resolved part of each font, by its catalog id (kept apart from the catalog's packed
  // item storage, which cannot hold aligned handles and pointers).
  std::deque<FontEntry> entries;
  bool catalogMade = false;
  int useCount = 0;
  bool ready = false;
  FaceList screen;
  FaceList printer;
  HDC screenIC = nullptr;
  HDC printerIC = nullptr;  // the screen's own context when there is no printer
  bool havePrinter = false;
  int printerLpx = 0, printerLpy = 0;
  FontId defaultFont = 1;  // the screen and printer default ids always agree
  FontId smallFont = 2;
  FontId savedDefault = 0, savedSmall = 0;
  int designContext = FON_PRINTER;
  char preferred[kMaxPreferred][32] = {};
  int preferredCount = 0;
  char (*effectNames)[32] = nullptr;  // two library buffers of fonGetEffectsList
  FontMergeRec** merges = nullptr;    // kMergeSlots slots, slot 0 never used
  Catalog saveMap{};
  bool saving = false;
  Catalog loadMap{};
  bool loadActive = false;
  int loadVersion = 2;
};
SRVTESTAPI State& S();

// Face lists and information contexts.
void EnsureICs();
FaceList& ListFor(int context);  // the printer's, or the screen's without a printer
HDC ICFor(int context);
int LogPixelsY(int context);
FaceEntry* FindFace(FaceList& list, const char* name, bool matchCase);
void BuildSizes(FaceEntry* face, int context);
void BuildScripts(FaceEntry* face);

// The catalog.
FontId Real(FontId id);  // 0 becomes the default font of the current design context
SRVTESTAPI FontEntry* Entry(FontId id);
// Calls `visit` for every live catalog font.
template <class F>
void ForEachEntry(F visit) {
  State& s = S();
  for (size_t id = 1; id < s.entries.size(); ++id) {
    if (FontEntry* e = Entry(FontId(id))) visit(*e);
  }
}
bool IsMerge(FontId id);
void ResolveEntry(FontEntry& entry, bool again);
void ReadScriptFont(BYTE* charSet, bool* set);

// Merge records and their result codes.
int MergeRecord(FontId id, FontMergeRec** record);
void MakeMergeTable();
void FreeMergeTable();

// Width cache.
void DropPrinterWidths();
SRVTESTAPI void ResetWidths();

// Made and measured fonts.
HFONT MakeScreenFont(FontEntry& entry, LONG zoom, int angle);
HFONT MakePrinterFont(FontEntry& entry, int angle);

}  // namespace coresvc::fon

namespace coresvc::fon {
// The width-cache slot that holds a font, or -1.
SRVTESTAPI int WidthCacheSlot(FontId id, int context);
}  // namespace coresvc::fon
