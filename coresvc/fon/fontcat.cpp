// The font catalog and the faces of the two devices: information contexts, face, size and
// script lists, the default fonts, start, end and printer change, resolving a record against
// the faces, and the derive and accessor operations of font ids.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "coresvc/appstate.h"
#include "coresvc/deskbar.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/printing.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "fonint.h"
#include "deskproto/messages.h"

namespace coresvc::fon {

namespace {

// Points offered for scalable faces. They must ascend, because SizeIndex takes the last one that
// is not above the size it looks for.
const WORD kStandardSizes[kMaxSizes] = {
#include "stdsizes.inc"
};

const char kPropertiesKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Vndlwin\\Properties";

// Takes the full capacity at once, so entries do not move while faces are added and FaceEntry
// pointers stay good until FreeList. The extra name is room for the closing null pair. Failed
// allocations leave null pointers, which EnumerateFaces, SortNames and FindFace check.
FaceList MakeList() {
  FaceList list;
  list.faces = static_cast<FaceEntry*>(fastmalloc(sizeof(FaceEntry) * kMaxFaces));
  list.names = static_cast<FontFaceName*>(fastmalloc(sizeof(FontFaceName) * (kMaxFaces + 1)));
  return list;
}

// Catalog entries, merge records and lists handed to callers point into this storage, so whatever
// outlives the call has to be resolved again.
void FreeList(FaceList& list) {
  fastfree(list.faces);
  fastfree(list.names);
  list = FaceList{};
}

// Returning 1 goes on with the enumeration and 0 ends it, here at 512 faces. A name already in the
// list, compared with case, is passed over, so the first report of a face is the one kept.
int CALLBACK AddFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM data) {
  auto* list = reinterpret_cast<FaceList*>(data);
  if (list->count >= kMaxFaces) return 0;
  for (int i = 0; i < list->count; ++i) {
    if (std::strncmp(list->faces[i].log.lfFaceName, font->lfFaceName, LF_FACESIZE) == 0) return 1;
  }
  FaceEntry& face = list->faces[list->count++];
  // Clearing the entry sets both counts to 0, the sign for BuildSizes and BuildScripts that their
  // lists are still to be made.
  face = FaceEntry{};
  face.log = *font;
  face.log.lfFaceName[LF_FACESIZE - 1] = 0;
  face.fontType = WORD(type);
  return 1;
}

// The sorted pairs borrow their names from the face entries, which keep their enumeration order.
// With a full list the closing null pair lands in the last of the 513 places.
void SortNames(FaceList& list) {
  if (!list.faces || !list.names) return;
  for (int i = 0; i < list.count; ++i) {
    list.names[i].name = list.faces[i].log.lfFaceName;
    list.names[i].fontType = BYTE(list.faces[i].fontType);
  }
  std::stable_sort(list.names, list.names + list.count,
                   [](const FontFaceName& a, const FontFaceName& b) { return lstrcmpiA(a.name, b.name) < 0; });
  list.names[list.count] = FontFaceName{nullptr, 0};
}

void EnumerateFaces(FaceList& list, HDC ic, int context) {
  if (!list.faces || !ic) return;
  int previous = S().designContext;
  S().designContext = context;
  EnumFontFamiliesA(ic, nullptr, AddFace, reinterpret_cast<LPARAM>(&list));
  S().designContext = previous;
}

// The 31 string ids fill exactly kMaxPreferred places. Empty strings and those starting with a
// blank are left out, so the names lie without gaps. Their order is the priority in which
// MakeDefault tries them.
void LoadPreferred() {
  State& s = S();
  s.preferredCount = 0;
  for (UINT id = 26600; id <= 26630 && s.preferredCount < kMaxPreferred; ++id) {
    char text[64] = {};
    if (APloadStringA(GetResourceInst(), id, text, sizeof(text)) <= 0 || text[0] == 0 || text[0] == ' ') continue;
    lstrcpynA(s.preferred[s.preferredCount++], text, 32);
  }
}

// Needs the contexts from EnsureICs. The counts go back to 0 first, as AddFace appends.
void BuildFaceLists() {
  State& s = S();
  LoadPreferred();
  s.screen.count = s.printer.count = 0;
  EnumerateFaces(s.screen, s.screenIC, FON_SCREEN);
  if (s.havePrinter) {
    EnumerateFaces(s.printer, s.printerIC, FON_PRINTER);
    if (s.printer.count == 0) {
      // A printer that offers no face: the user is told, and its context made again.
      prnNoFontsAvailable(nullptr);
      // The printer context may be the screen's own, which must survive. Setting it to null makes
      // EnsureICs try the printer again, and if that fails the screen takes over the printer side.
      if (s.printerIC != s.screenIC) DeleteDC(s.printerIC);
      s.printerIC = nullptr;
      EnsureICs();
      if (s.havePrinter) EnumerateFaces(s.printer, s.printerIC, FON_PRINTER);
    }
  }
  SortNames(s.screen);
  SortNames(s.printer);
}

// Leaves an empty string in out when the key, the value or the string type is missing, so callers
// may test the text alone.
bool ReadProperty(const char* name, char* out, DWORD size) {
  out[0] = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPropertiesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, length = size;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &length);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) {
    out[0] = 0;
    return false;
  }
  // A registry string need not end with a null, so the last byte is forced to one.
  out[size - 1] = 0;
  return true;
}

// A font made from a logical font on a context: its metrics and the face Windows chose.
bool Measure(HDC ic, const LOGFONTA& log, TEXTMETRICA* metrics, char* face) {
  // If the font cannot be made, metrics and face keep what the caller had in them.
  HFONT font = CreateFontIndirectA(&log);
  if (!font) return false;
  HGDIOBJ previous = SelectObject(ic, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(ic, &tm);
  char chosen[LF_FACESIZE] = {};
  GetTextFaceA(ic, LF_FACESIZE, chosen);
  // The font has to leave the context before it is deleted, since GDI does not delete a selected
  // font properly.
  SelectObject(ic, previous);
  DeleteObject(font);
  if (metrics) *metrics = tm;
  if (face) lstrcpynA(face, chosen, LF_FACESIZE);
  return true;
}

// Picks the largest size not above the points: with 8, 10 and 12, a request for 11 gives index 1.
// A request below the smallest size gives 0, as does an empty list.
SHORT SizeIndex(const FaceEntry* face, int points) {
  for (int i = face->sizeCount - 1; i >= 0; --i) {
    if (face->sizes[i] <= points) return SHORT(i);
  }
  return 0;
}

// The caller gives the height with its sign: positive asks Windows for a cell height, as for
// raster faces, and negative for a character height without internal leading.
LOGFONTA LogOf(const FontRec& r, LONG height, BYTE charSet, const char* face) {
  LOGFONTA log{};
  log.lfHeight = height;
  log.lfEscapement = r.escapement;
  log.lfOrientation = r.orientation;
  log.lfWeight = r.weight;
  log.lfItalic = (r.attributes & FONATTR_ITALIC) ? 1 : 0;
  log.lfUnderline = (r.attributes & FONATTR_UNDERLINE) ? 1 : 0;
  log.lfStrikeOut = (r.attributes & FONATTR_STRIKEOUT) ? 1 : 0;
  log.lfCharSet = charSet;
  log.lfQuality = DRAFT_QUALITY;
  log.lfPitchAndFamily = r.pitchAndFamily;
  lstrcpynA(log.lfFaceName, face, LF_FACESIZE);
  return log;
}

// Creates one default font (the small one when `small`): wanted size, accepted up to 12.
void MakeDefault(bool small, bool withWindow) {
  State& s = S();
  const int wanted = small ? 8 : 10;
  int previous = s.designContext;
  // The defaults are chosen from the printer's faces when there is a printer. The caller's design
  // context comes back at the end.
  s.designContext = s.havePrinter ? FON_PRINTER : FON_SCREEN;
  FaceList& list = ListFor(s.designContext);
  char systemFont[33] = {};
  BYTE script = 0;
  bool scriptSet = false;
  FaceEntry* found = nullptr;
  int sizeIndex = -1;
  // The user's own face and script are read only here. Without them systemFont stays empty and
  // scriptSet false, and the search starts with the preferred names.
  if (withWindow) {
    ReadProperty("SystemFont", systemFont, sizeof(systemFont));
    ReadScriptFont(&script, &scriptSet);
    FaceEntry* face = systemFont[0] ? FindFace(list, systemFont, true) : nullptr;
    if (face) {
      BuildSizes(face, s.designContext);
      bool qualifies = true;
      if (scriptSet) {
        BuildScripts(face);
        qualifies =
            std::find(face->scripts, face->scripts + face->scriptCount, script) != face->scripts + face->scriptCount;
      }
      if (qualifies) {
        // For the user's face the largest size up to the wanted one is taken, else its smallest,
        // so a face with any size at all is accepted.
        for (int i = face->sizeCount - 1; i >= 0 && sizeIndex < 0; --i) {
          if (face->sizes[i] <= wanted) sizeIndex = i;
        }
        if (sizeIndex < 0 && face->sizeCount > 0) sizeIndex = 0;
        if (sizeIndex >= 0) found = face;
      }
    }
  }
  // Preferred faces are judged more strictly: a size from the wanted one up to 12 must exist. For
  // 10 points, sizes 8, 11 and 14 give 11, while 8 and 14 rule the face out.
  for (int p = 0; !found && p < s.preferredCount; ++p) {
    FaceEntry* face = FindFace(list, s.preferred[p], true);
    if (!face) continue;
    BuildSizes(face, s.designContext);
    if (scriptSet) {
      BuildScripts(face);
      if (std::find(face->scripts, face->scripts + face->scriptCount, script) == face->scripts + face->scriptCount)
        continue;
    }
    for (int i = 0; i < face->sizeCount; ++i) {
      if (face->sizes[i] >= wanted && face->sizes[i] <= 12) {
        found = face;
        sizeIndex = i;
        break;
      }
    }
  }
  LOGFONTA log{};
  if (found) {
    bool raster = (found->fontType & RASTER_FONTTYPE) != 0;
    LONG height = found->heights[sizeIndex];
    // AddSize stores cell heights for raster faces, while BuildSizes works out character heights
    // for the others, which Windows expects as negative numbers.
    log.lfHeight = raster ? height : -height;
    log.lfWeight = FW_NORMAL;
    log.lfCharSet = scriptSet ? script : found->log.lfCharSet;
    log.lfQuality = PROOF_QUALITY;
    log.lfPitchAndFamily = found->log.lfPitchAndFamily;
    lstrcpynA(log.lfFaceName, found->log.lfFaceName, LF_FACESIZE);
  } else {
    // With no suitable face Windows is asked for a font without a name, and the face it picks is
    // used if the list knows it. A face built into the printer gives way to the first preferred
    // name, and the second face of the list is the last resort.
    log.lfHeight = LogPixelsY(s.designContext) * wanted / 72;
    log.lfWeight = FW_NORMAL;
    log.lfQuality = DRAFT_QUALITY;
    log.lfPitchAndFamily = 0x22;
    TEXTMETRICA tm{};
    char chosen[LF_FACESIZE] = {};
    Measure(ICFor(s.designContext), log, &tm, chosen);
    if (std::strcmp(chosen, systemFont) != 0) {
      FaceEntry* face = FindFace(list, chosen, true);
      if (!face) {
        if (list.count > 1) log = list.faces[1].log;
      } else if (s.designContext == FON_PRINTER && (tm.tmPitchAndFamily & TMPF_DEVICE)) {
        lstrcpynA(log.lfFaceName, s.preferred[0], LF_FACESIZE);
      } else {
        lstrcpynA(log.lfFaceName, chosen, LF_FACESIZE);
      }
    } else if (list.count > 1) {
      log = list.faces[1].log;
    }
  }
  // From the chosen logical font only the face, pitch and character set go into the record. The
  // size is the wanted one, 200 or 160 twips, even if the search settled on another size of the
  // face.
  FontRec r{};
  r.size = SHORT(wanted * 20);
  r.weight = FW_NORMAL;
  r.attributes = FONATTR_REGULAR;
  r.pitchAndFamily = log.lfPitchAndFamily;
  r.charSet = log.lfCharSet;
  r.fontType = found ? BYTE(found->fontType) : 0;
  lstrcpynA(r.faceName, log.lfFaceName, sizeof(r.faceName));
  FontId id = fonPutCatFont(nullptr, &r);
  if (small)
    s.smallFont = id;
  else
    s.defaultFont = id;
  s.designContext = previous;
}

// Catalog callbacks: fonts are equal by size, attributes, character set and face.
int CompareFonts(const void* a, const void* b, DWORD) {
  // Answers 1 for equal fonts. Weight, pitch, font type, escapement and orientation do not take
  // part, so a record that differs only in those gets the id of the font already there.
  const auto* x = static_cast<const FontRec*>(a);
  const auto* y = static_cast<const FontRec*>(b);
  return x->size == y->size && x->attributes == y->attributes && x->charSet == y->charSet &&
         std::strncmp(x->faceName, y->faceName, sizeof(x->faceName)) == 0;
}

// Lays the record out byte by byte, low byte first, so the document does not depend on how the
// compiler arranges FontRec. Bytes 8 to 17 stay 0, the name fills 22 to 53 and its last byte is
// forced to null. ReadFont and FontSize must keep to the same layout.
int WriteFont(CatIOFunc write, void* user, const void* data, DWORD) {
  const auto* r = static_cast<const FontRec*>(data);
  BYTE bytes[54] = {};
  auto put16 = [&](int at, SHORT v) {
    bytes[at] = BYTE(v);
    bytes[at + 1] = BYTE(WORD(v) >> 8);
  };
  put16(0, r->size);
  put16(2, r->escapement);
  put16(4, r->orientation);
  put16(6, r->weight);
  bytes[18] = r->attributes;
  bytes[19] = r->pitchAndFamily;
  bytes[20] = r->charSet;
  bytes[21] = r->fontType;
  std::memcpy(bytes + 22, r->faceName, 32);
  bytes[53] = 0;
  return write(user, bytes, sizeof(bytes));
}

// Puts each font of the document straight into the running catalog, where an equal font gives its
// existing id. The buffer therefore receives a two-byte id and not a record, which
// CAT_READ_HAVE_ID tells the catalog.
int ReadFont(CatIOFunc read, void* user, void* buffer, DWORD) {
  State& s = S();
  FontId id = 0;
  // Records of versions below 2 are 60 bytes long. They are read to keep the stream in step, but
  // their content is dropped and the default font stands in.
  if (s.loadVersion < 2) {
    BYTE old[60];
    if (int rc = read(user, old, sizeof(old))) return rc;
    id = fonGetDefaultFont(s.designContext);
  } else {
    BYTE bytes[54];
    if (int rc = read(user, bytes, sizeof(bytes))) return rc;
    FontRec r{};
    r.size = SHORT(bytes[0] | bytes[1] << 8);
    r.escapement = SHORT(bytes[2] | bytes[3] << 8);
    r.orientation = SHORT(bytes[4] | bytes[5] << 8);
    r.weight = SHORT(bytes[6] | bytes[7] << 8);
    r.attributes = bytes[18];
    r.pitchAndFamily = bytes[19];
    r.charSet = bytes[20];
    r.fontType = bytes[21];
    std::memcpy(r.faceName, bytes + 22, 32);
    r.faceName[31] = 0;
    id = fonPutCatFont(nullptr, &r);
  }
  std::memcpy(buffer, &id, 2);
  return CAT_READ_HAVE_ID;
}

DWORD FontSize(const void*) { return 54; }

CatOps g_fontOps = {nullptr, CompareFonts, ReadFont, FontSize, WriteFont};

// Maps codes 35584 to 35588 onto strings 26646 to 26650, so 35585 gives 26647. Any other code uses
// string 26648.
LONG WINAPI FontErrorCallback(ErrorCallbackInfo* info) {
  DWORD code = info->code;
  info->textModule = (LONG)(LONG_PTR)GetResourceInst();
  info->stringId = (code >= 35584 && code <= 35588) ? LONG(26646 + (code - 35584)) : 26648;
  info->text = nullptr;
  return 0;
}

// Goes through Entry and so needs the catalog alive. The handles are set to null after deletion;
// faces and metrics stay as they were.
void DeleteEntryFonts() {
  ForEachEntry([](FontEntry& e) {
    for (HFONT* f : {&e.screenFont, &e.printerFont, &e.zoomedFont, &e.rotatedFont}) {
      if (*f) DeleteObject(*f);
      *f = nullptr;
    }
  });
}

}  // namespace

State& S() {
  static State state;
  return state;
}

// Makes only the contexts that are null, so it can be called before any use. Setting a context to
// null is how other code asks for a new one.
void EnsureICs() {
  State& s = S();
  bool made = false;
  if (!s.screenIC) {
    s.screenIC = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    made = true;
  }
  if (!s.printerIC) {
    // The current printer's information context; without printer the printer side is the screen.
    s.printerIC = prnCreatePrinterIC();
    s.havePrinter = s.printerIC != nullptr;
    if (s.havePrinter) {
      s.printerLpx = GetDeviceCaps(s.printerIC, LOGPIXELSX);
      s.printerLpy = GetDeviceCaps(s.printerIC, LOGPIXELSY);
    } else {
      // From here both handles may be the same context, which is why code that deletes them
      // compares the two first.
      s.printerIC = s.screenIC;
      s.printerLpx = ScreenLogPixelsX;
      s.printerLpy = ScreenLogPixelsY;
    }
    made = true;
  }
  // The design context is forced to the screen only when a context was just made, so a later
  // choice by the caller is not undone by each call.
  if (made && !s.havePrinter) s.designContext = FON_SCREEN;
}

bool MadeWithoutPrinter() {
  const State& s = S();
  return s.catalogMade && s.printerIC != nullptr && !s.havePrinter;
}

FaceList& ListFor(int context) {
  State& s = S();
  return (context == FON_PRINTER && s.havePrinter) ? s.printer : s.screen;
}

// Any context other than FON_SCREEN gets the printer's, which is the screen's while there is no
// printer.
HDC ICFor(int context) {
  EnsureICs();
  return context == FON_SCREEN ? S().screenIC : S().printerIC;
}

int LogPixelsY(int context) {
  int x = 0, y = 0;
  fonLogPixels(context, &x, &y);
  return y;
}

// Answers a pointer into the list itself, good until FreeList. Names are compared with or without
// case, as the caller asks.
FaceEntry* FindFace(FaceList& list, const char* name, bool matchCase) {
  if (!name || !list.faces) return nullptr;
  for (int i = 0; i < list.count; ++i) {
    const char* face = list.faces[i].log.lfFaceName;
    if (matchCase ? std::strcmp(face, name) == 0 : lstrcmpiA(face, name) == 0) return &list.faces[i];
  }
  return nullptr;
}

namespace {

int CALLBACK AddSize(const LOGFONTA*, const TEXTMETRICA* tm, DWORD, LPARAM data) {
  auto* face = reinterpret_cast<FaceEntry*>(data);
  if (face->sizeCount >= kMaxSizes) return 0;
  LONG aspect = tm->tmDigitizedAspectY > 0 ? tm->tmDigitizedAspectY : 96;
  // Works in tenths of a point to round to the nearest whole one: height 16 less leading 3 at 96
  // dpi gives 13 * 720 / 96 = 97, and (97 + 5) / 10 = 10 points.
  WORD points = WORD(((tm->tmHeight - tm->tmInternalLeading) * 720 / aspect + 5) / 10);
  int at = 0;
  while (at < face->sizeCount && face->sizes[at] < points) ++at;
  // A size already listed keeps its first height. Others are inserted in ascending order, with
  // sizes and heights moved together, as one index serves both arrays.
  if (at < face->sizeCount && face->sizes[at] == points) return 1;
  for (int i = face->sizeCount; i > at; --i) {
    face->sizes[i] = face->sizes[i - 1];
    face->heights[i] = face->heights[i - 1];
  }
  face->sizes[at] = points;
  face->heights[at] = WORD(tm->tmHeight);
  ++face->sizeCount;
  return 1;
}

// Gathers the distinct character sets of a face in the order reported, at most 20.
int CALLBACK AddScript(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data) {
  auto* face = reinterpret_cast<FaceEntry*>(data);
  if (face->scriptCount >= kMaxScripts) return 0;
  for (int i = 0; i < face->scriptCount; ++i) {
    if (face->scripts[i] == font->lfCharSet) return 1;
  }
  face->scripts[face->scriptCount++] = font->lfCharSet;
  return 1;
}

}  // namespace

// Does its work once per face, so the heights belong to the context of the first call. Raster
// faces list the sizes the device has, scalable ones the standard sizes: 10 points at 600 dpi give
// a height of 10 * 600 / 72 = 83.
void BuildSizes(FaceEntry* face, int context) {
  if (!face || face->sizeCount > 0) return;
  EnsureICs();
  if (face->fontType & RASTER_FONTTYPE) {
    EnumFontFamiliesA(ICFor(context), face->log.lfFaceName, AddSize, reinterpret_cast<LPARAM>(face));
  } else {
    int lpy = LogPixelsY(context);
    for (int i = 0; i < kMaxSizes; ++i) {
      face->sizes[i] = kStandardSizes[i];
      face->heights[i] = WORD(unsigned(kStandardSizes[i]) * unsigned(lpy) / 72u);
    }
    face->sizeCount = kMaxSizes;
  }
}

// Asks the screen even for a printer's face. A face the screen does not know keeps a count of 0
// and is looked up again on the next call.
void BuildScripts(FaceEntry* face) {
  if (!face || face->scriptCount > 0) return;
  EnsureICs();
  LOGFONTA log{};
  log.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(log.lfFaceName, face->log.lfFaceName, LF_FACESIZE);
  EnumFontFamiliesExA(S().screenIC, &log, AddScript, reinterpret_cast<LPARAM>(face), 0);
}

void ReadScriptFont(BYTE* charSet, bool* set) {
  *charSet = 0;
  *set = false;
  // Both results are already cleared, so a caller sees no script set when the shell check or the
  // property fails.
  if (!IsNewShell()) return;
  char text[33] = {};
  if (!ReadProperty("ScriptFont", text, sizeof(text)) || !text[0]) return;
  *charSet = BYTE(std::atoi(text));
  *set = true;
}

bool IsMerge(FontId id) { return (id & 0x8000) != 0; }

FontId Real(FontId id) { return id == 0 ? fonGetDefaultFont(S().designContext) : id; }

// Null for merge ids, id 0 and ids the catalog does not hold. A deque that grows at its end leaves
// its elements in place, so the pointer stays good while fonts are added, until the entries are
// cleared.
FontEntry* Entry(FontId id) {
  State& s = S();
  if (!s.catalogMade || IsMerge(id) || id == 0) return nullptr;
  void* data = nullptr;
  if (catGetDataPtr(&s.catalog, id, &data) != 0 || id >= s.entries.size()) return nullptr;
  return &s.entries[id];
}

// Resolves a record on the screen (steps of a new font) and then on the printer side.
void ResolveEntry(FontEntry& e, bool again) {
  State& s = S();
  EnsureICs();
  const FontRec& r = e.record;
  bool raster = (r.fontType & RASTER_FONTTYPE) != 0;
  // A size of 240 twips at 96 dpi gives 240 * 96 / 1440 = 16 pixels, passed as -16 for a scalable
  // face.
  LONG h = LONG(unsigned(WORD(r.size)) * unsigned(ScreenLogPixelsY) / 1440u);
  if (!raster) h = -h;
  int previous = s.designContext;
  // fonGetFaceName answers by design context, so this must be the screen for the default face
  // fetched below to be a screen face.
  s.designContext = FON_SCREEN;
  LOGFONTA log = LogOf(r, h, r.charSet, r.faceName);
  TEXTMETRICA tm{};
  char chosen[LF_FACESIZE] = {};
  Measure(s.screenIC, log, &tm, chosen);
  FaceEntry* face = FindFace(s.screen, chosen, true);
  if (!face) {
    // The chosen face is not in the list. With an empty name Windows may pick any face that fits
    // the other properties.
    log.lfFaceName[0] = 0;
    Measure(s.screenIC, log, &tm, chosen);
    face = FindFace(s.screen, chosen, true);
  } else if (std::strcmp(chosen, r.faceName) != 0) {
    // Windows put another face in place of the requested one. If a TrueType face was chosen whose
    // name begins the requested name, the requested face's own character set is tried, else the
    // default set. If that does not help a new font, it takes the default font's face and
    // character set.
    FaceEntry* requested = FindFace(s.screen, r.faceName, true);
    if (!again && (tm.tmPitchAndFamily & TMPF_TRUETYPE) && requested &&
        std::strncmp(r.faceName, chosen, std::strlen(chosen)) == 0) {
      log.lfCharSet = requested->log.lfCharSet;
    } else {
      log.lfCharSet = DEFAULT_CHARSET;
    }
    Measure(s.screenIC, log, &tm, chosen);
    if (!again && std::strcmp(chosen, r.faceName) != 0) {
      // Both ids are 0 while fonPrinterChange makes new defaults. Looking up font 0 would reach
      // fonGetDefaultFont and start MakeDefault again from within itself, so the saved ids are put
      // back first.
      if (s.defaultFont == 0 && s.smallFont == 0) {
        s.defaultFont = s.savedDefault;
        s.smallFont = s.savedSmall;
      }
      const char* defaultFace = fonGetFaceName(s.defaultFont);
      // The very first default font is resolved before any other font exists, and then there is no
      // face name to borrow.
      lstrcpynA(log.lfFaceName, defaultFace ? defaultFace : "", LF_FACESIZE);
      log.lfCharSet = fonGetCharSet(s.defaultFont);
      Measure(s.screenIC, log, &tm, chosen);
    }
    face = FindFace(s.screen, chosen, true);
  }
  if (!face) {
    FontEntry* d = Entry(s.defaultFont);
    // The last resort is the default font's face, unless this entry is that font, and then the
    // first face of the screen.
    face = d && d != &e ? d->screenFace : (s.screen.count ? &s.screen.faces[0] : nullptr);
  }
  e.screenFace = face;
  // The handles are overwritten, not deleted; for an entry in use DeleteEntryFonts must have run
  // before.
  e.screenFont = nullptr;
  e.screenMetrics = tm;
  e.scriptIndex = 0;
  e.screenSizeIndex = 0;
  if (face) {
    BuildScripts(face);
    for (int i = face->scriptCount - 1; i >= 0; --i) {
      // Compares with the character set last asked for, which may differ from the record's after a
      // substitution. Without a match the index stays 0.
      if (face->scripts[i] == log.lfCharSet) {
        e.scriptIndex = SHORT(i);
        break;
      }
    }
    BuildSizes(face, FON_SCREEN);
    e.screenSizeIndex = SizeIndex(face, r.size / 20);
  }
  e.zoom = 1024;
  e.screenAngle = 0;
  e.zoomedFont = nullptr;
  e.zoomedMetrics = TEXTMETRICA{};

  // The printer side: the screen itself while there is no printer.
  int side = s.havePrinter ? FON_PRINTER : FON_SCREEN;
  s.designContext = side;
  HDC ic = ICFor(side);
  FaceList& list = ListFor(side);
  int lpy = s.havePrinter ? s.printerLpy : ScreenLogPixelsY;
  // The same size needs a height of its own on each device: 240 twips at 600 dpi make 100 pixels.
  LONG ph = LONG(r.size) * lpy / 1440;
  if (!raster) ph = -ph;
  LOGFONTA plog = LogOf(r, ph, r.charSet, r.faceName);
  TEXTMETRICA ptm{};
  Measure(ic, plog, &ptm, chosen);
  FaceEntry* pface = FindFace(list, chosen, true);
  if (!pface) {
    // The printer side has a shorter way than the screen: a second try without a name, then the
    // default font's printer face, and finally the face found on the screen.
    plog.lfFaceName[0] = 0;
    Measure(ic, plog, &ptm, chosen);
    pface = FindFace(list, chosen, true);
  }
  if (!pface) {
    FontEntry* d = Entry(fonGetDefaultFont(FON_PRINTER));
    pface = d && d != &e ? d->printerFace : face;
  }
  e.printerFace = pface;
  e.printerFont = nullptr;
  e.printerMetrics = ptm;
  e.printerSizeIndex = 0;
  if (pface) {
    BuildSizes(pface, side);
    e.printerSizeIndex = SizeIndex(pface, r.size / 20);
  }
  e.printerAngle = 0;
  e.rotatedFont = nullptr;
  e.rotatedMetrics = TEXTMETRICA{};
  s.designContext = previous;
}

}  // namespace coresvc::fon

using namespace coresvc::fon;

// ---- start, end, contexts ------------------------------------------------------------------

SRVAPI int fonInitFonts(HWND desktop) {
  coresvc::fon::State& s = coresvc::fon::S();
  // Done for every caller, before the use count is looked at, since the callback is registered for
  // that caller's own application.
  RegisterErrorCallback(HWNDtoAPInfo(desktop), 139, FontErrorCallback);
  if (s.useCount++ > 0) return 0;
  s.screen = MakeList();
  s.printer = MakeList();
  s.effectNames = static_cast<char(*)[32]>(fastmalloc(2 * 32));
  MakeMergeTable();
  if (catCreate(&s.catalog, sizeof(FontRec), 20, &g_fontOps) != 0) return SRVERR_OUT_OF_MEMORY;
  s.entries.clear();
  // Must be set before the defaults are made, because fonPutCatFont and Entry refuse to work
  // without a catalog.
  s.catalogMade = true;
  s.designContext = FON_PRINTER;
  // The order matters: the face lists are enumerated on the contexts, and the defaults are
  // searched in the face lists.
  EnsureICs();
  BuildFaceLists();
  s.ready = true;
  MakeDefault(false, desktop != nullptr);
  MakeDefault(true, desktop != nullptr);
  return 0;
}

// Balances fonInitFonts: only the call that brings the use count to 0 takes things down, and
// further calls do nothing.
SRVAPI int fonDeinitFonts(HWND) {
  coresvc::fon::State& s = coresvc::fon::S();
  if (s.useCount == 0 || --s.useCount > 0) return 0;
  if (s.printerIC && s.printerIC != s.screenIC) DeleteDC(s.printerIC);
  if (s.screenIC) DeleteDC(s.screenIC);
  s.printerIC = s.screenIC = nullptr;
  s.havePrinter = false;
  FreeList(s.screen);
  FreeList(s.printer);
  fastfree(s.effectNames);
  s.effectNames = nullptr;
  FreeMergeTable();
  if (s.saving) catDestroy(&s.saveMap);
  s.saving = false;
  if (s.loadActive) catDestroy(&s.loadMap);
  s.loadActive = false;
  if (s.catalogMade) {
    // The handles are reached through the catalog, so they have to go before it is destroyed.
    DeleteEntryFonts();
    catDestroy(&s.catalog);
  }
  s.entries.clear();
  s.catalogMade = false;
  ResetWidths();
  s.defaultFont = 1;
  s.ready = false;
  s.designContext = FON_PRINTER;
  return 0;
}

SRVAPI int fonReinitFonts(void) { return 0; }

// Rebuilds all that depends on the devices while the ids of catalog fonts stay valid. Merge ids do
// not survive, and neither do contexts or face pointers a caller got earlier.
SRVAPI int fonPrinterChange(HWND desktop) {
  coresvc::fon::State& s = coresvc::fon::S();
  if (!s.catalogMade) return 0;
  int previous = s.designContext;
  FreeList(s.printer);
  s.printer = MakeList();
  fastfree(s.effectNames);
  s.effectNames = static_cast<char(*)[32]>(fastmalloc(2 * 32));
  // Merge records may point to faces of the printer list just freed, so the table starts anew.
  FreeMergeTable();
  MakeMergeTable();
  if (s.printerIC && s.printerIC != s.screenIC) DeleteDC(s.printerIC);
  if (s.screenIC) DeleteDC(s.screenIC);
  s.printerIC = s.screenIC = nullptr;
  // The ids are kept for ResolveEntry, which needs a default font to fall back on while both are
  // 0.
  s.savedDefault = s.defaultFont;
  s.savedSmall = s.smallFont;
  s.defaultFont = s.smallFont = 0;
  DropPrinterWidths();
  // The catalog keeps pointing at the old screen faces until it is resolved again below.
  FaceList old = s.screen;
  s.screen = MakeList();
  EnsureICs();
  BuildFaceLists();
  // The new defaults come before the other fonts are resolved, as those fall back on them.
  MakeDefault(false, desktop != nullptr);
  MakeDefault(true, desktop != nullptr);
  DeleteEntryFonts();
  // Passing true for again skips the step that would give a font the default font's face because
  // its own is missing.
  ForEachEntry([](FontEntry& e) { ResolveEntry(e, true); });
  FreeList(old);
  // The caller's design context returns, unless the printer it may refer to is gone.
  s.designContext = s.havePrinter ? previous : FON_SCREEN;
  fonNotifyExpertFontDialog(nullptr, WM_SETSTATUS2, 0, (QueryToolBarButtonFlag(110) & 0x02) ? 0 : 1);
  return 0;
}

// FON_QUERY_CONTEXT only asks. The former context is the answer either way, so a caller can switch
// and later switch back.
SRVAPI int fonSetDesignContext(HWND, int context) {
  coresvc::fon::State& s = coresvc::fon::S();
  int previous = s.designContext;
  if (context != FON_QUERY_CONTEXT) s.designContext = context;
  return previous;
}

// The context belongs to the font services: callers must not delete it, nor keep it over a printer
// change. Whatever they select into it they have to take out again, as the measuring code does.
SRVAPI HDC fonGetIC(int context) { return ICFor(context); }

// Either pointer may be null, and the horizontal value is also the answer. Without a printer both
// contexts report the screen's resolution.
SRVAPI int fonLogPixels(int context, int* x, int* y) {
  coresvc::fon::State& s = coresvc::fon::S();
  int px = ScreenLogPixelsX, py = ScreenLogPixelsY;
  if (context == FON_PRINTER && s.havePrinter) {
    px = s.printerLpx;
    py = s.printerLpy;
  }
  if (x) *x = px;
  if (y) *y = py;
  return px;
}

// The argument plays no part, as both devices share one default. If either default is missing both
// are made, without reading the user's font properties.
SRVAPI FontId fonGetDefaultFont(int) {
  coresvc::fon::State& s = coresvc::fon::S();
  if ((s.defaultFont == 0 || s.smallFont == 0) && s.catalogMade) {
    MakeDefault(false, false);
    MakeDefault(true, false);
  }
  return s.defaultFont;
}

SRVAPI FontId fonGetDefaultSmallFont(int) {
  coresvc::fon::State& s = coresvc::fon::S();
  if ((s.defaultFont == 0 || s.smallFont == 0) && s.catalogMade) {
    MakeDefault(false, false);
    MakeDefault(true, false);
  }
  return s.smallFont;
}

// ---- adding and deriving -------------------------------------------------------------------

SRVAPI FontId fonPutCatFont(HWND, const FontRec* record) {
  coresvc::fon::State& s = coresvc::fon::S();
  // A null record asks for the default font; a record without a catalog to put it in gives 0.
  if (!record || !s.catalogMade) return record ? 0 : fonGetDefaultFont(s.designContext);
  FontRec r = *record;
  r.faceName[31] = 0;
  // An equal font keeps its id, so adding the same record twice is harmless and costs no second
  // resolving.
  if (DWORD id = catSearch(&s.catalog, &r)) return FontId(id);
  int previous = s.designContext;
  // This may switch the design context to the screen, so both ways out below put the caller's
  // back.
  EnsureICs();
  int restore = previous;
  FontEntry entry{};
  entry.record = r;
  ResolveEntry(entry, false);
  WORD id = 0;
  if (catInsert(&s.catalog, &entry.record, &id) != 0) {
    s.designContext = restore;
    return fonGetDefaultFont(restore);
  }
  if (id >= s.entries.size()) {  // a new font (ids only grow)
    // The entries run parallel to the catalog, with the id as index, and ids passed over get empty
    // entries. An id already within range keeps the entry it has.
    s.entries.resize(size_t(id) + 1);
    s.entries[id] = entry;
  }
  s.designContext = restore;
  return id;
}

namespace {

// The record of a catalog font with one change, as an id: an equal record's, else a new one.
FontId Derived(const FontRec& changed) {
  coresvc::fon::State& s = coresvc::fon::S();
  if (DWORD id = catSearch(&s.catalog, &changed)) return FontId(id);
  FontId id = fonPutCatFont(nullptr, &changed);
  return id ? id : fonGetDefaultFont(s.designContext);
}

// A catalog font's record for a derive operation: false (answer 0) for an unknown id.
bool Source(FontId& id, FontRec& record) {
  // The caller's id is changed too, so a derive operation that finds nothing to change returns the
  // real default font and not 0.
  id = Real(id);
  FontEntry* e = Entry(id);
  if (!e) return false;
  record = e->record;
  return true;
}

}  // namespace

// Limits the size to 72 points. A merge record is changed in place and keeps its id, while a
// catalog font stays as it is and the answer is the id of another one: 12 points become 240 twips
// in its record.
SRVAPI FontId fonPutSize(FontId id, WORD points) {
  if (points > 72) points = 72;
  if (IsMerge(id)) {
    FontMergeRec* m = nullptr;
    if (MergeRecord(id, &m) == 0) m->size = points;
    return id;
  }
  FontRec r;
  if (!Source(id, r)) return 0;
  if (r.size == SHORT(points * 20)) return id;
  r.size = SHORT(points * 20);
  return Derived(r);
}

SRVAPI FontId fonPutFaceName(FontId id, const char* face) {
  coresvc::fon::State& s = coresvc::fon::S();
  if (!face) face = "";
  if (IsMerge(id)) {
    FontMergeRec* m = nullptr;
    if (MergeRecord(id, &m) != 0) return 0;
    // For a merge record the face may come from either device, the design context's first, and
    // case does not matter. The name is stored as the list spells it. A face that neither device
    // has gives 0 and leaves the record alone.
    FaceEntry* entry = FindFace(ListFor(s.designContext), face, false);
    if (!entry) entry = FindFace(ListFor(s.designContext == FON_SCREEN ? FON_PRINTER : FON_SCREEN), face, false);
    if (!entry) return 0;
    m->face = entry;
    lstrcpynA(m->faceName, entry->log.lfFaceName, sizeof(m->faceName));
    return id;
  }
  FontRec r;
  if (!Source(id, r)) return 0;
  if (std::strncmp(r.faceName, face, sizeof(r.faceName)) == 0) return id;
  lstrcpynA(r.faceName, face, sizeof(r.faceName));
  // The first search keeps the old character set, pitch and type. Only if no such font exists are
  // these taken from the face, and a face the device lacks gives the default font.
  if (DWORD found = catSearch(&s.catalog, &r)) return FontId(found);
  FaceEntry* entry = FindFace(ListFor(s.designContext), face, true);
  if (!entry) return fonGetDefaultFont(s.designContext);
  BuildSizes(entry, s.designContext);
  r.pitchAndFamily = entry->log.lfPitchAndFamily;
  r.charSet = entry->log.lfCharSet;
  r.fontType = BYTE(entry->fontType);
  return Derived(r);
}

// Works on two bytes: a holds the attribute values and mask the bits that are known. For a catalog
// font all bits are known; for a merge record a change also makes the changed bits known, since
// they now hold for the whole selection.
SRVAPI FontId fonPutAttributes(FontId id, DWORD flags) {
  FontMergeRec* m = nullptr;
  FontRec r{};
  unsigned a = 0, mask = 0;
  if (IsMerge(id)) {
    if (MergeRecord(id, &m) != 0) return id;
    a = m->attributes & 0xFF;
    mask = m->attributes >> 8;
  } else {
    if (!Source(id, r)) return 0;
    a = r.attributes;
    mask = 255;
  }
  // The combined mark is split, so that bold or italic can be removed alone.
  if (a & FONATTR_BOLDITALIC) a = (a & ~FONATTR_BOLDITALIC) | FONATTR_BOLD | FONATTR_ITALIC;
  unsigned b = flags & 0xFF;
  if (flags & FONATTR_ADD) {
    a |= b;
    mask |= b;
  } else if (flags & FONATTR_REMOVE) {
    a &= ~b;
    mask |= b;
  } else {
    a = b;
    mask = 255;
  }
  // Once every bit but perhaps the lowest is known, the regular mark follows from the others: it
  // is set when none of them is and cleared otherwise. Removing the last attribute thus gives a
  // regular font.
  if (mask == 254 || mask == 255) {
    mask |= 1;
    a = a < 2 ? (a | FONATTR_REGULAR) : (a & ~FONATTR_REGULAR);
  }
  a &= 0xFF;
  if (m) {
    m->attributes = WORD(mask << 8 | a);
    return id;
  }
  if (a == r.attributes) return id;
  r.attributes = BYTE(a);
  if (DWORD found = catSearch(&coresvc::fon::S().catalog, &r)) return FontId(found);
  // Comes after the search because CompareFonts ignores the weight; only a new font needs it
  // brought in line with the bold bit.
  if (r.weight <= 500 && (a & FONATTR_BOLD)) r.weight = FW_BOLD;
  if (r.weight > 500 && !(a & FONATTR_BOLD)) r.weight = FW_NORMAL;
  return Derived(r);
}

// If the character set is the same already, the search in Derived finds the font itself and its id
// comes back.
SRVAPI FontId fonPutCharSet(FontId id, BYTE charSet) {
  if (IsMerge(id)) {
    FontMergeRec* m = nullptr;
    if (MergeRecord(id, &m) == 0) m->charSet = charSet;
    return id;
  }
  FontRec r;
  if (!Source(id, r)) return 0;
  r.charSet = charSet;
  return Derived(r);
}

SRVAPI FontId fonPutLogFont(HWND, const LOGFONTA*) { return fonGetDefaultFont(coresvc::fon::S().designContext); }

// ---- accessors -----------------------------------------------------------------------------

namespace {

// The entry an accessor reads: the id's, else the default font's.
FontEntry* Readable(FontId id) {
  // Real handles id 0; the fallback covers ids the catalog does not know and merge ids, for which
  // Entry answers null.
  FontEntry* e = Entry(Real(id));
  return e ? e : Entry(fonGetDefaultFont(coresvc::fon::S().designContext));
}

}  // namespace

// Merge ids are refused, as they have no single record. An unknown id gives the default font's
// record and no error.
SRVAPI int fonGetCatFont(HWND, FontId id, FontRec* record) {
  if (IsMerge(id)) return FONERR_BAD_HANDLE;
  FontEntry* e = Readable(id);
  if (!e) return FONERR_BAD_SPEC;
  if (record) *record = e->record;
  return 0;
}

// Answers whole points, so 210 twips read as 10. For a merge record 0 means that the sizes differ.
SRVAPI int fonGetPointSize(FontId id) {
  if (IsMerge(id)) {
    FontMergeRec* m = nullptr;
    if (MergeRecord(id, &m) == 0) return m->size;
    FontEntry* e = Entry(FontId(id & 0x7FFF));
    return e ? e->record.size / 20 : 0;
  }
  FontEntry* e = Readable(id);
  return e ? e->record.size / 20 : 0;
}

// Answers the face the font resolved to on the device of the design context, so the name can
// change with fonSetDesignContext. Null for a merge id means the fonts share no face. The text
// belongs to the font services.
SRVAPI const char* fonGetFaceName(FontId id) {
  if (IsMerge(id)) {
    FontMergeRec* m = nullptr;
    return MergeRecord(id, &m) == 0 && m->faceName[0] ? m->faceName : nullptr;
  }
  FontEntry* e = Readable(id);
  if (!e) return nullptr;
  FaceEntry* face = coresvc::fon::S().designContext == FON_SCREEN ? e->screenFace : e->printerFace;
  return face ? face->log.lfFaceName : e->record.faceName;
}

// Gives the name as it was recorded, even when the devices show the font in another face.
SRVAPI const char* fonGetFullFaceName(FontId id) {
  if (IsMerge(id)) {
    FontMergeRec* m = nullptr;
    return MergeRecord(id, &m) == 0 && m->faceName[0] ? m->faceName : nullptr;
  }
  FontEntry* e = Readable(id);
  return e ? e->record.faceName : nullptr;
}

// Both kinds of id give the same word, with the known bits in the high byte. For a single font
// that byte is 0xFF, as nothing can disagree.
SRVAPI DWORD fonGetAttributes(FontId id) {
  if (IsMerge(id)) {
    FontMergeRec* m = nullptr;
    return MergeRecord(id, &m) == 0 ? m->attributes : 0;
  }
  FontEntry* e = Readable(id);
  return e ? (0xFF00u | e->record.attributes) : 0;
}

// Tests the high byte, so a style is named when the fonts agree on it, whether set or not. A
// single font gives all four names, and the caller's array needs room for four texts of 32
// characters.
SRVAPI int fonGetAttributeList(FontId id, FontNameList* list) {
  if (!list) return 0;
  DWORD word = fonGetAttributes(id);
  const struct {
    DWORD bit;
    UINT string;
  } names[] = {{0x100, 26643}, {0x200, 26640}, {0x400, 26642}, {0x8000, 26641}};
  list->count = 0;
  for (const auto& n : names) {
    if ((word & n.bit) && list->names) {
      APloadStringA(GetResourceInst(), n.string, list->names[list->count], 32);
      ++list->count;
    }
  }
  return 0;
}

// The names lie in the two buffers of the font services, so the next call overwrites them and
// fonPrinterChange frees them.
SRVAPI int fonGetEffectsList(FontId id, FontNameList* list) {
  if (!list) return 0;
  coresvc::fon::State& s = coresvc::fon::S();
  DWORD word = fonGetAttributes(id);
  list->count = 0;
  list->names = s.effectNames;
  if (!s.effectNames) return 0;
  if (word & 0x800) APloadStringA(GetResourceInst(), 26644, s.effectNames[list->count++], 32);
  if (word & 0x1000) APloadStringA(GetResourceInst(), 26645, s.effectNames[list->count++], 32);
  return 0;
}

SRVAPI DWORD fonGetValidAttributes(void) { return 255; }

SRVAPI BYTE fonGetCharSet(FontId id) {
  if (IsMerge(id)) {
    FontMergeRec* m = nullptr;
    return MergeRecord(id, &m) == 0 ? BYTE(m->charSet) : 0;
  }
  FontEntry* e = Readable(id);
  if (!e) return 0;
  // Once the scripts of the screen face are built the recorded character set is taken as it is.
  // Otherwise the face is looked up on the screen, and 0 is the answer if it does not offer that
  // set.
  if (e->screenFace && e->screenFace->scriptCount > 0) return e->record.charSet;
  FaceEntry* face = FindFace(coresvc::fon::S().screen, fonGetFaceName(id), true);
  if (!face) return 0;
  BuildScripts(face);
  for (int i = 0; i < face->scriptCount; ++i) {
    if (face->scripts[i] == e->record.charSet) return e->record.charSet;
  }
  return 0;
}

SRVAPI int fonGetFonttype(FontId id, int context, DWORD* type) {
  if (IsMerge(id)) return FONERR_BAD_HANDLE;
  FontEntry* e = Readable(id);
  if (!e) return FONERR_BAD_SPEC;
  FaceEntry* face = context == FON_SCREEN ? e->screenFace : e->printerFace;
  if (type) *type = face ? face->fontType : e->record.fontType;
  return 0;
}

SRVAPI const char* fonGetFamilyName(FontId id, int windowsNames) {
  FontEntry* e = Readable(id);
  // The two lowest bits hold the pitch and are masked off: 0x22 becomes 0x20, which reads "swiss"
  // or "sans serif".
  int family = e ? (e->record.pitchAndFamily & ~3) : 0;
  switch (family) {
    case 0x10: return windowsNames ? "roman" : "serif";
    case 0x20: return windowsNames ? "swiss" : "sans serif";
    case 0x30: return windowsNames ? "modern" : "monospace";
    case 0x40: return windowsNames ? "script" : "cursive";
    case 0x50: return windowsNames ? "decorative" : "fantasy";
    default: return windowsNames ? "dontcare" : "";
  }
}

// ---- faces, sizes and scripts --------------------------------------------------------------

SRVAPI int fonGetFaces(FontId id, int context, FontFaceList* list) {
  coresvc::fon::State& s = coresvc::fon::S();
  if (!list) return 0;
  if (context == 0) context = s.designContext;
  const char* stored = nullptr;
  if (IsMerge(id)) {
    FontMergeRec* m = nullptr;
    if (MergeRecord(id, &m) != 0) return 11;
    stored = m->faceName;
  } else {
    if (id == 0 && !Entry(fonGetDefaultFont(s.designContext))) return 1;
    FontEntry* e = Readable(id);
    stored = e ? e->record.faceName : nullptr;
  }
  FaceList& faces = ListFor(context);
  list->count = faces.count;
  list->faces = faces.names;
  // The index refers to the sorted names and stays 0 when the font's face is not among them, so 0
  // alone does not prove a match.
  list->index = 0;
  for (int i = 0; stored && faces.names && i < faces.count; ++i) {
    if (std::strcmp(faces.names[i].name, stored) == 0) {
      list->index = i;
      break;
    }
  }
  return 0;
}

SRVAPI int fonGetFontList(int context, int pitchMask, FontList* list) {
  if (!list) return 0;
  // The design context stays changed after the call, which affects later calls such as
  // fonGetFaceName.
  coresvc::fon::S().designContext = context;
  if (pitchMask == 0) pitchMask = 3;
  FaceList& faces = ListFor(context);
  list->count = 0;
  // One entry more than needed is allocated, so a device without faces does not ask for zero
  // bytes. The caller returns the array through fonReleaseFontList.
  list->entries = static_cast<FontListEntry*>(fastmalloc(sizeof(FontListEntry) * (faces.count + 1)));
  if (!list->entries) return SRVERR_OUT_OF_MEMORY;
  for (int i = 0; i < faces.count; ++i) {
    FaceEntry& face = faces.faces[i];
    if (!(face.log.lfPitchAndFamily & pitchMask)) continue;
    BuildSizes(&face, context);
    FontListEntry& entry = list->entries[list->count++];
    // Names and sizes are borrowed from the face list and end with it, at a printer change for
    // example.
    entry.faceName = face.log.lfFaceName;
    entry.fontType = BYTE(face.fontType);
    entry.pitch = BYTE(face.log.lfPitchAndFamily & 3);
    entry.sizeCount = WORD(face.sizeCount);
    entry.sizes = face.sizes;
  }
  return 0;
}

// Frees only the array; the names and sizes in it belong to the face lists.
SRVAPI void fonReleaseFontList(FontList* list) {
  if (!list) return;
  fastfree(list->entries);
  list->entries = nullptr;
  list->count = 0;
}

SRVAPI int fonGetSizes(FontId id, int context, FontSizeList* list) {
  if (!list) return 0;
  if (context == 0) context = coresvc::fon::S().designContext;
  FontEntry* e = Readable(id);
  list->count = 0;
  list->sizes = nullptr;
  list->index = 0;
  if (!e) return 0;
  FaceEntry* face = context == FON_SCREEN ? e->screenFace : e->printerFace;
  if (!face) return 0;
  // The sizes may still be unbuilt if the face was resolved for the other device. The index was
  // set when the font was resolved and refers to the same ascending list.
  BuildSizes(face, context);
  list->count = face->sizeCount;
  list->sizes = face->sizes;
  list->index = context == FON_SCREEN ? e->screenSizeIndex : e->printerSizeIndex;
  return 0;
}

SRVAPI int fonGetScripts(FontId id, int, FontScriptList* list) {
  if (!list) return 0;
  // Only screen faces are searched. A printer face unknown to the screen, or a merge id without a
  // shared face, gives 1 and leaves the list untouched.
  FaceEntry* face = FindFace(coresvc::fon::S().screen, fonGetFaceName(id), true);
  if (!face) return 1;
  BuildScripts(face);
  list->count = face->scriptCount;
  list->scripts = face->scripts;
  list->index = 1;
  return 0;
}

namespace {

// Carries the search through the enumeration callback: charSet goes in, found and done come out.
struct ScriptSearch {
  BYTE charSet;
  int seen;
  char found[LF_FACESIZE];
  bool done;
};

int CALLBACK FindScript(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data) {
  auto* search = reinterpret_cast<ScriptSearch*>(data);
  // Stops after 20 reports, the number of scripts a face entry can hold.
  if (++search->seen > kMaxScripts) return 0;
  if (font->lfCharSet == search->charSet) {
    // EnumFontFamiliesExA passes the longer record behind the LOGFONTA pointer, and the script's
    // name is in that part.
    const auto* record = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
    lstrcpynA(search->found, reinterpret_cast<const char*>(record->elfScript), LF_FACESIZE);
    search->done = true;
    return 0;
  }
  return 1;
}

}  // namespace

// The buffer must hold LF_FACESIZE characters. It is emptied first, so a face or character set
// that is not found leaves an empty name.
SRVAPI int fonGetScriptName(const char* face, BYTE charSet, char* out) {
  if (!out) return 0;
  out[0] = 0;
  if (!face) return 0;
  LOGFONTA log{};
  log.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(log.lfFaceName, face, LF_FACESIZE);
  ScriptSearch search{charSet, 0, {}, false};
  EnumFontFamiliesExA(ICFor(FON_SCREEN), &log, FindScript, reinterpret_cast<LPARAM>(&search), 0);
  if (search.done) lstrcpyA(out, search.found);
  return 0;
}

// Answers the configured script if the face offers it or is not on the screen, and the face's own
// character set otherwise. Without a configured script the answer is 0.
SRVAPI BYTE fonFindDefaultScript(const char* face) {
  BYTE script = 0;
  bool set = false;
  ReadScriptFont(&script, &set);
  if (!set) return 0;
  FaceEntry* entry = FindFace(coresvc::fon::S().screen, face, true);
  if (!entry) return script;
  BuildScripts(entry);
  for (int i = 0; i < entry->scriptCount; ++i) {
    if (entry->scripts[i] == script) return script;
  }
  return entry->log.lfCharSet;
}

// The optional notice library is taken from the program's own folder only, never from the
// current directory or a search path.
SRVAPI void fonNotifyExpertFontDialog(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
  // A length that reaches the buffer size means the path was cut off, and a cut path must not be
  // used to find the library.
  if (n == 0 || n >= sizeof(path)) return;
  char* slash = std::strrchr(path, '\\');
  if (!slash) return;
  // The size of the literal counts its closing null, so the whole new path fits when this test
  // passes.
  if (size_t(slash - path) + sizeof("\\vndsrv32.dll") > sizeof(path)) return;
  std::strcpy(slash, "\\vndsrv32.dll");
  // The library is optional, so its absence ends the call quietly.
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return;
  HMODULE library = LoadLibraryA(path);
  if (!library) return;
  typedef LRESULT(CALLBACK * NoticeProc)(HWND, UINT, WPARAM, LPARAM);
  if (auto proc = reinterpret_cast<NoticeProc>(GetProcAddress(library, "ExpFontDlgProc")))
    proc(nullptr, message, wParam, lParam);
  // Loaded and released for each notice, which is harmless for something as rare as a printer
  // change.
  FreeLibrary(library);
}
