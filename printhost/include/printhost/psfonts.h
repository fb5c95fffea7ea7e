// Fonts downloaded into a PostScript printer: the PostScript names of the job's fonts, the
// downloader that sends each font's characters once (as a Type 1 font built from its outlines,
// or a Type 3 font of glyph bitmaps), printer-font-binary files sent as text, and the Type 1
// format's number encoding and encryption.
#pragma once
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "printhost/phapi.h"
#include "win32/gditext.h"
#include "win32/types.h"

namespace printhost {

// A job font as the downloader sees it: kind 2 bitmap, 3 printer-resident, 4 outline, 5 a
// font of the font manager; its face, weight, italic, size (1/1200 inch) and character range.
struct PsFont {
  uint8_t kind = 4;
  std::string face;
  int weight = 400;
  bool italic = false;
  int size = 0;
  uint8_t first = 0, last = 0;
  // A resident font's name as the driver gives it (kind 3).
  std::string driverName;
};
constexpr uint32_t kPsOutlinesAsBitmaps = 0x200;
constexpr uint32_t kPsHexBitmaps = 0x800;

// The font's PostScript name (at most 63 characters; none for kinds without one). Only the
// characters a PostScript name may hold are taken from a face or driver name, so that no name
// can end the name or start anything else in the printer's stream.
PHAPI std::string PostScriptFontName(const PsFont& font, uint32_t options);
// The glyph name of a character code of a downloaded font: "uni" and the four hexadecimal digits
// of the code's character in the system's code page (uni0041 for 65).
PHAPI std::string PostScriptGlyphName(int code);
// The downloader's key of a font name: h × 33 + each lower-case character + 8 × kind.
PHAPI uint32_t PostScriptFontKey(const std::string& name, uint8_t kind);

class PHAPI FontDownloader {
 public:
  uint32_t options = 0;
  // Sends characters of a font: `define` makes the font first, `type1` chooses a Type 1 font
  // (else Type 3); false when the download failed (nothing is then counted as sent).
  std::function<bool(const PsFont& font, const std::string& name, const std::vector<uint8_t>& codes, bool define,
                     bool type1)>
      send;
  // Sends through `write` (the PostScript channel) fonts built on `dc` at its resolution
  // dpiX by dpiY, each job font's device font given by `fontOf`: Type 1 fonts from the
  // outlines, Type 3 fonts of glyph bitmaps (in hexadecimal with option 0x800, else ASCII85).
  void UseDevice(HDC dc, std::function<HFONT(const PsFont&)> fontOf, std::function<bool(const std::string&)> write,
                 int dpiX, int dpiY);
  // Makes the characters of `text` available in the printer: 1 when the text can be drawn.
  int Prepare(const PsFont& font, const std::string& text);
  // Whether the font's character was sent (space always counts).
  bool Sent(const PsFont& font, uint8_t code) const;

 private:
  struct Entry {
    uint8_t flags = 0;  // 1 the whole font, 2 defined and sent a character at a time
    std::bitset<256> sent;
  };
  std::map<uint32_t, Entry> fonts_;
};

// Sends a printer-font-binary file: text segments (type 1) in pieces of 512 bytes, binary ones
// (type 2) as hexadecimal lines of 256 bytes, each segment ended by a line feed. The whole
// file is checked first: a segment past the file's end, a segment of another type or a file
// without its end segment (0x80 0x03) is refused and nothing is sent. False also when a write
// fails.
PHAPI bool SendPrinterFontBinary(const std::vector<uint8_t>& file, const std::function<bool(const std::string&)>& write);

// A charstring number in the Type 1 encoding.
PHAPI void AppendCharstringNumber(std::string& out, int32_t value);
// The Type 1 encryption in place from key r (55665 for eexec, 4330 for charstrings).
PHAPI void Type1Encrypt(std::string& bytes, uint16_t& r);

// The em of the Type 1 fonts built from a device font's outlines, in font units, when the
// face gives no em square of its own.
constexpr int kType1Em = 1000;
// The font that a Type 1 font's outlines are taken from: `font` at its em square E (the
// outline text metrics' em, else kType1Em) in font units, selected into `dc`. The outlines
// are asked under `matrix`, which scales a font of at most 1000 pixels an em up to E, so
// that faces of large ems keep their precision. Null when the font cannot be made.
PHAPI HFONT Type1EmFont(HDC dc, HFONT font, MAT2* matrix, int* em);
// A Type 1 charstring of a glyph outline (GGO_NATIVE data at the font's em) after its side bearing
// and width: the contours' lines and quadratic splines (as cubic curves) relative to the
// current point, then endchar; not yet encrypted and without its four filler bytes.
PHAPI std::string Type1Charstring(const uint8_t* outline, size_t size, int32_t sideBearing, int32_t width);
// The .notdef charstring of the fonts built here (a box of 500 units).
PHAPI std::string Type1NotdefCharstring();
// A printer-font-binary file of a Type 1 font named `name` from the outlines of `font` on
// `dc`: when `define`, the whole font of the range first to last with the characters `codes`;
// else the characters added to the font already in the printer. Empty when a glyph has no
// outline or the font cannot be made.
PHAPI std::vector<uint8_t> BuildType1Font(HDC dc, HFONT font, const std::string& name, int first, int last,
                                          const std::vector<uint8_t>& codes, bool define);

// Downloads a Type 1 font built from the outlines through `write` (the PostScript channel):
// the whole font as its file; characters added to it between the font's begin and end
// comments. False when the font cannot be built or a write fails.
PHAPI bool DownloadType1Font(HDC dc, HFONT font, const std::string& name, int first, int last,
                             const std::vector<uint8_t>& codes, bool define,
                             const std::function<bool(const std::string&)>& write);

// A Type 3 font of glyph bitmaps of `font` as drawn on `dc` (the device's resolution
// dpiX by dpiY): when `define`, the font named `name` with the range first to last, the space
// and the characters `codes`; else those characters added to it. The glyphs' bits in ASCII85,
// or hexadecimal with `hex`. Empty when a glyph cannot be drawn.
PHAPI std::string BuildType3Font(HDC dc, HFONT font, const std::string& name, int first, int last,
                                 const std::vector<uint8_t>& codes, bool define, int dpiX, int dpiY, bool hex);

}  // namespace printhost
