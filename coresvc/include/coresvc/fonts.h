// The font services: the process-wide font catalog behind the 16-bit font ids that forms,
// reports, rich text and the table view store; faces, sizes and scripts of the screen and the
// printer; fonts in documents; measuring and line breaking in twips; merge records for
// selections; device fonts at a zoom and angle; the standard fonts of the system's windows.
//
// Font ids: 0 the default font of the current design context; bit 15 set a merge record
// (numbers 1 to 255; in documents 0x8000 | k names the k-th record of the font section);
// 1 to 32767 catalog ids, never reused while the process runs. Lengths are twips, zooms
// 1/1024 (1024 is 100 %), design contexts 1 screen and 2 printer. Derive operations never
// fail: they fall back to the default font id. Device fonts belong to the caller.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

typedef WORD FontId;

// The stored description of a font, also the record of a document's font section (54 bytes).
#pragma pack(push, 1)
struct FontRec {
  SHORT size;         // height in twips (points x 20)
  SHORT escapement;   // tenths of a degree
  SHORT orientation;  // tenths of a degree
  SHORT weight;       // 400 normal, 700 bold
  BYTE reserved[10];
  BYTE attributes;  // FONATTR_* bits
  BYTE pitchAndFamily;
  BYTE charSet;
  BYTE fontType;      // bit 0 raster, bit 1 device, bit 2 TrueType
  char faceName[32];  // as requested, zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(FontRec) == 54 && offsetof(FontRec, attributes) == 18 && offsetof(FontRec, faceName) == 22,
              "FontRec layout");

// Attribute bits (the low byte of every attribute word; the high byte of a merge record's word
// says on which bits all its fonts agree).
#define FONATTR_REGULAR 0x01
#define FONATTR_BOLD 0x02
#define FONATTR_ITALIC 0x04
#define FONATTR_STRIKEOUT 0x08
#define FONATTR_UNDERLINE 0x10
#define FONATTR_BOLDITALIC 0x80

// fonPutAttributes flags: with FONATTR_ADD the given bits are set, with FONATTR_REMOVE
// cleared; with neither they replace the attributes.
#define FONATTR_ADD 0x100
#define FONATTR_REMOVE 0x200

#define FON_SCREEN 1
#define FON_PRINTER 2
#define FON_QUERY_CONTEXT 3  // fonSetDesignContext: read the context only

// Error codes (category 139).
#define FONERR_BAD_HANDLE 35587  // a catalog font was needed, a merge id was given
#define FONERR_BAD_SPEC 35588    // neither the id nor the default font is in the catalog
#define FONERR_UNKNOWN 35589     // fonPutRTFFont made no font

// Lists handed out by the face, size and script queries (the arrays belong to the library).
struct FontFaceName {
  const char* name;  // null ends the table
  BYTE fontType;
};
struct FontFaceList {
  LONG count;
  const FontFaceName* faces;  // sorted by name without case
  LONG index;                 // position of the font's face, 0 when not listed
};
struct FontSizeList {
  LONG count;
  const WORD* sizes;  // points, ascending
  LONG index;         // the font's size index
};
struct FontScriptList {
  LONG count;
  const WORD* scripts;  // Windows character sets
  LONG index;
};
struct FontListEntry {
  const char* faceName;
  BYTE fontType;
  BYTE pitch;  // pitch and family & 3
  WORD sizeCount;
  const WORD* sizes;
};
struct FontList {
  LONG count;
  FontListEntry* entries;  // fonReleaseFontList frees them
};
// Names for the font boxes: the caller's buffer of four names (attributes) or a library
// buffer (effects).
struct FontNameList {
  LONG count;
  char (*names)[32];
};
struct FontExtent {
  LONG width;
  LONG height;
};
struct FontHeight {
  LONG ascent;
  LONG descent;
};
// The answer of fonFindBreak: widths in twips, counts in characters from the text's start.
struct FontBreak {
  LONG fitWidth;
  LONG wordEndWidth;
  LONG breakWidth;
  LONG fitCount;
  LONG wordEndCount;
  LONG breakCount;
};

// Document sections: the caller's stream as callbacks; a nonzero answer ends the operation.
typedef int (*FontWriteFunc)(void* user, const void* bytes, DWORD count);
typedef int (*FontReadFunc)(void* user, void* buffer, DWORD count);

// Start and end (counted; the first call builds the face lists and the default fonts).
SRVAPI int fonInitFonts(HWND desktop);
SRVAPI int fonDeinitFonts(HWND desktop);
SRVAPI int fonReinitFonts(void);
SRVAPI int fonPrinterChange(HWND desktop);

// Design contexts and information contexts.
SRVAPI int fonSetDesignContext(HWND ignored, int context);
SRVAPI HDC fonGetIC(int context);
SRVAPI int fonLogPixels(int context, int* x, int* y);
SRVAPI FontId fonGetDefaultFont(int context);
SRVAPI FontId fonGetDefaultSmallFont(int context);

// Derive operations.
SRVAPI FontId fonPutSize(FontId id, WORD points);
SRVAPI FontId fonPutFaceName(FontId id, const char* face);
SRVAPI FontId fonPutAttributes(FontId id, DWORD flags);
SRVAPI FontId fonPutCharSet(FontId id, BYTE charSet);
SRVAPI FontId fonPutLogFont(HWND ignored, const LOGFONTA* font);
SRVAPI FontId fonPutCatFont(HWND ignored, const FontRec* record);

// Accessors (an id not in the catalog reads as the default font).
SRVAPI int fonGetCatFont(HWND ignored, FontId id, FontRec* record);
SRVAPI int fonGetPointSize(FontId id);
SRVAPI const char* fonGetFaceName(FontId id);
SRVAPI const char* fonGetFullFaceName(FontId id);
SRVAPI DWORD fonGetAttributes(FontId id);
SRVAPI int fonGetAttributeList(FontId id, FontNameList* list);
SRVAPI int fonGetEffectsList(FontId id, FontNameList* list);
SRVAPI DWORD fonGetValidAttributes(void);
SRVAPI BYTE fonGetCharSet(FontId id);
SRVAPI int fonGetFonttype(FontId id, int context, DWORD* type);
SRVAPI const char* fonGetFamilyName(FontId id, int windowsNames);

// Faces, sizes and scripts.
SRVAPI int fonGetFaces(FontId id, int context, FontFaceList* list);
SRVAPI int fonGetFontList(int context, int pitchMask, FontList* list);
SRVAPI void fonReleaseFontList(FontList* list);
SRVAPI int fonGetSizes(FontId id, int context, FontSizeList* list);
SRVAPI int fonGetScripts(FontId id, int context, FontScriptList* list);
SRVAPI int fonGetScriptName(const char* face, BYTE charSet, char* out);
SRVAPI BYTE fonFindDefaultScript(const char* face);
SRVAPI void fonNotifyExpertFontDialog(HWND ignored, UINT message, WPARAM wParam, LPARAM lParam);

// Fonts in documents.
SRVAPI int fonPreSave(void);
SRVAPI int fonGetSaveID(FontId* id);
SRVAPI DWORD fonQuerySize(void);
SRVAPI int fonSave(FontWriteFunc write, void* user);
SRVAPI int fonSaveDone(void);
SRVAPI int fonLoad(FontReadFunc read, void* user, int version);
SRVAPI int fonGetLoadID(FontId* id);
SRVAPI int fonLoadDone(void);
SRVAPI int fonReUse(FontId id);
SRVAPI int fonRemove(FontId id);

// Measuring and line breaking.
SRVAPI int fonGetTextExtent(FontId id, int context, const char* text, int count, FontExtent* extent);
SRVAPI LONG fonGetHeight(FontId id, int context, FontHeight* height);
SRVAPI LONG fonFindBreak(FontId id, int context, const char* text, int length, LONG width, int noOverhang,
                         FontBreak* result);
SRVAPI LONG fonRoundDownx(int context, LONG twips);
SRVAPI LONG fonDeviceTop(FontId id, int placedFor, int shownOn, LONG zoom);
SRVAPI int fonSize2String(char* buffer, DWORD value);
SRVAPI int fonString2Size(DWORD* value, const char* text);
SRVAPI int fonTwips2Points(char* buffer, LONG twips, int isSigned);
SRVAPI int fonPoints2Twips(LONG* value, const char* text, int isSigned);

// Merge records.
SRVAPI int fonMerge(FontId* selection, FontId font);
SRVAPI int fonApply(FontId* font, FontId merge);
SRVAPI int fonDestroyMerge(FontId merge);
SRVAPI int fonPutRTFFont(HWND ignored, const char* face, SHORT twips, BYTE attributes, BYTE pitchAndFamily,
                         BYTE charSet, FontId* id);

// Device fonts (the caller deletes them).
SRVAPI HFONT fonOpenFont(FontId id, int context, LONG zoom);
SRVAPI HFONT fonOpenRotFont(FontId id, int context, LONG zoom, int angle);
SRVAPI int fonCloseFont(HWND ignored, FontId id);
SRVAPI const TEXTMETRICA* fonGetTextMetrics(FontId id, int context);
SRVAPI const LOGFONTA* fonGetLogFont(HWND ignored, FontId id);

// Standard fonts of the system's windows (outside the catalog; the caller deletes them).
SRVAPI HFONT GetFont(LOGFONTA* font, BOOL bold);
SRVAPI HFONT GetSystemStatusFont(LOGFONTA* font, BOOL bold);
SRVAPI HFONT GetSystemMessageFont(LOGFONTA* font, BOOL bold);
SRVAPI BOOL GetSystemNonClientLogFont(LOGFONTA* font, int status);
SRVAPI int CALLBACK GetSmallestFont(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data);
SRVAPI HFONT QueryFonts(const char* face, int height, int style);
