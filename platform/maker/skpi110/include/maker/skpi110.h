// SKPI110, the maker's printing and font library. A document (one a print job) binds a printer
// and its device context, realises font requests for that device as actual fonts and answers
// their handles, metrics, widths and code maps; two calls turn ANSI text into NW codes (the
// word processor's 16-bit document characters: the character set in the high byte, the index
// in the low byte) and back.
//
// The Type 1 services of a font manager (the sktATM calls) answer as on a machine where that
// manager is not installed: the fonts of the system are found and drawn by the device itself.
//
// Calls answer 0 or null on failure unless said otherwise.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win32/gditext.h"

#define SKPI110API __attribute__((visibility("default")))

// A font request of the library's own: face, height and width in device units (a negative
// height asks for the character height without the internal leading), weight, italic,
// underline and strike-out, character set, pitch and family, and the direction of the baseline
// (0, 1, 2, 3 for 0, 90, 180, 270 degrees).
struct SKTFontDescriptor {
  char face[32];
  int32_t height, width;
  uint16_t weight;
  uint8_t italic, underline, strikeOut, charSet, pitchAndFamily, orientation;
};

// The word processor's view of a font's metrics (device units).
struct NWFM {
  int32_t ascent, descent, internalLeading, externalLeading;
  int32_t averageWidth, maximumWidth, defaultWidth;
  int32_t underlineOffset, underlineThickness, strikeOffset, strikeThickness;
};
struct SKTFontMetrics {
  uint32_t size;   // bytes of the record, set by SKTConvert
  uint32_t flags;  // 0
  NWFM nw;
};
// Prepares a metrics record for GetFontMetrics: cleared, its size set.
class SKPI110API SKTConvert {
 public:
  explicit SKTConvert(SKTFontMetrics* metrics);
};

// The positions of the width and map tables: 0 to 255 the characters of set 0 (index = ANSI
// code), 256 to 511 those of set 12 (the symbol set, by index); a table of 835 entries has no
// characters past 511 (0 there).
constexpr int kSktWidthsShort = 512, kSktWidthsLong = 835;
constexpr size_t kSktMapBytes = 2048;  // 1024 little-endian glyph codes, 0 for none

class CSKTDocument;

// A font realised for a document's device.
class SKPI110API CActualFont {
 public:
  ~CActualFont();
  CActualFont(const CActualFont&) = delete;
  CActualFont& operator=(const CActualFont&) = delete;
  HFONT Handle() const { return font_; }
  const LOGFONTA& Request() const { return request_; }
  const TEXTMETRICA& Metrics() const { return metrics_; }
  const std::string& Face() const { return face_; }
  bool NWCNormal() const { return nwcNormal_; }
  bool Display() const { return display_; }

 private:
  friend class CSKTDocument;
  CActualFont() = default;
  LOGFONTA request_{};
  HFONT font_ = nullptr;
  TEXTMETRICA metrics_{};
  std::string face_;
  bool nwcNormal_ = false, display_ = false;
  CSKTDocument* document_ = nullptr;
};

// Both are an int as the callers pass them: any int is a value of the type, so that the setters
// can refuse one outside the list instead of its being undefined.
enum eOrientation : int { eOrientationPortrait = 0, eOrientationLandscape = 1 };
enum ePrintQuality : int { ePrintQualityDraft = 2, ePrintQualityLow = 3, ePrintQualityMedium = 4, ePrintQualityHigh = 5 };

class SKPI110API CSKTDocument {
 public:
  explicit CSKTDocument(HDC screen);
  ~CSKTDocument();
  CSKTDocument(const CSKTDocument&) = delete;
  CSKTDocument& operator=(const CSKTDocument&) = delete;

  // The font nearest the request on the device (the screen before a device is bound); with
  // `exact`, none unless the realised character height is the one asked for. The document
  // owns the fonts it gives.
  CActualFont* GetActualFont(const LOGFONTA* request, BOOL exact);
  CActualFont* GetActualFont(const SKTFontDescriptor* request, BOOL exact);
  // The font that stands in for a face the device does not know: its face and style ("Regular",
  // "Bold", ...) written to the buffers (32 and 16 bytes).
  CActualFont* GetDefaultFont(char* name, char* style);
  // The font as realised for the screen.
  CActualFont* GetDisplayFont(CActualFont* font);
  // A font the caller is done with goes before the document does.
  BOOL ReleaseFont(CActualFont* font);
  // The font's map gives the ANSI codes of set 0 as they are.
  BOOL SetNWCtoNormal(CActualFont* font);
  BOOL GetWindowsFontMetrics(CActualFont* font, LOGFONTA* request, TEXTMETRICA* metrics, char face[LF_FACESIZE]);
  BOOL GetFontDescriptor(CActualFont* font, SKTFontDescriptor* descriptor);
  BOOL GetFontMetrics(CActualFont* font, SKTFontMetrics* metrics);
  // Advances (device units) by position; `count` is 512 or 835.
  BOOL GetFontWidths(CActualFont* font, int* widths, int count);
  BOOL GetFontMap(CActualFont* font, uint8_t map[kSktMapBytes]);
  BOOL GetFontABCWidths(CActualFont* font, UINT first, UINT last, ABC* widths);
  BOOL SetOrientation(eOrientation orientation);
  BOOL SetPrintQuality(ePrintQuality quality, int dpiX, int dpiY);
  eOrientation Orientation() const { return orientation_; }
  ePrintQuality Quality() const { return quality_; }

  BOOL AssociateDevice(const char* printer, HDC device);
  HDC DeviceDC();
  HDC ScreenDC() const { return screen_; }

 private:
  HDC Measuring() { return device_ ? device_ : screen_; }
  bool Owns(const CActualFont* font) const;
  CActualFont* Realise(const LOGFONTA& request, bool exact, HDC dc, bool display);
  HDC screen_ = nullptr;
  bool ownScreen_ = false;
  std::string printer_;
  HDC device_ = nullptr;
  bool ownDevice_ = false;
  eOrientation orientation_ = eOrientationPortrait;
  ePrintQuality quality_ = ePrintQualityHigh;
  int dpiX_ = 0, dpiY_ = 0;
  std::vector<std::unique_ptr<CActualFont>> fonts_;
};

// The document of a job on `screen` (null: the display's); null when none can be made.
SKPI110API CSKTDocument* sktNewDocument(HDC screen);
// Binds the printer (and its context, or none: it is made when first asked for).
SKPI110API BOOL sktdocAssociateDevice(CSKTDocument* document, const char* printer, HDC device);
// The device context (`which` 2: the printer's), made for the bound printer when needed.
SKPI110API HDC sktdocGetDeviceDC(CSKTDocument* document, int which);
SKPI110API void sktDeleteDocument(CSKTDocument* document);
SKPI110API HFONT sktdocGetFontHandle(CSKTDocument* document, CActualFont* font);

// The font manager's Type 1 services: not installed.
SKPI110API BOOL sktATMProperlyLoaded();
SKPI110API BOOL sktATMFontSelected(HDC dc);
SKPI110API int sktATMFontAvailable(const char* face, int weight, BOOL italic, BYTE style1, BYTE style2, BOOL* available);
SKPI110API int sktATMGetPostScriptName(const char face[32], WORD style, char name[64]);
SKPI110API int sktATMGetFontPaths(const char face[32], WORD style, char paths[1024]);
typedef int (*SKTATMPOINTPROC)(void* context, const int32_t point[2]);
typedef int (*SKTATMCLOSEPROC)(void* context);
SKPI110API int sktATMGetOutline(HDC dc, WORD code, const int32_t matrix[6], SKTATMPOINTPROC move,
                                SKTATMPOINTPROC line, SKTATMPOINTPROC curve, SKTATMCLOSEPROC close, void* context);
SKPI110API BOOL sktATMBBoxBaseXYShowText(HDC dc, int x, int y, int, int, const char* text, int count, int,
                                         const int32_t matrix[6], int, int, int);

// ANSI text into NW codes (set 0, the ANSI code as the index): `count` characters, or up to
// the text's end when negative; `codes` may be the text's own buffer. The codes written.
SKPI110API int UtlAnsiToNW(WORD* codes, int count, const char* ansi);
// Zero-ended NW codes into ANSI text of at most `size` bytes with its zero; a code without an
// ANSI character becomes '?'. The characters written.
SKPI110API int UtlNWToAnsi(char* text, int size, const WORD* codes);
