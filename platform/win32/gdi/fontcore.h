// Realized fonts for the text code of the drawing layer: the host face a logical font maps
// to, its metrics at the requested size, per-character advances and rendered glyphs.
// Drawing layer only; every call is made under the drawing lock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "gdiobj.h"
#include "win32/gditext.h"

namespace vrgdi {

// A rendered character: the pixels that are ink, as 0/1 bytes, `width` by `rows`, placed
// `left` pixels right of the pen position and `top` pixels above the baseline.
struct Glyph {
  bool ready = false;
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  std::vector<uint8_t> ink;
};

struct HostFace;

struct FontRealization {
  std::string key;        // what the realization was made for (see font.cpp)
  int requestHeight = 0;  // the logical font's height and width in device pixels
  int requestWidth = 0;
  std::string faceName;   // the name GetTextFaceA reports
  std::string styleName;  // "Regular", "Bold", "Italic", "Bold Italic"
  TEXTMETRICA metrics{};
  int ppemX = 0;  // pixels per em across and up
  int ppemY = 0;
  bool embolden = false;  // bold drawn by widening a face that has none
  bool oblique = false;   // italic drawn by slanting a face that has none
  bool underline = false;
  bool strikeOut = false;
  int underlineOffset = 0;  // pixels below the baseline of the underline's top row
  int underlineSize = 1;
  int strikeOffset = 0;  // pixels above the baseline of the strike-out's top row
  int strikeSize = 1;
  char16_t unicode[256] = {};     // the character each byte stands for
  unsigned glyphIndex[256] = {};  // the face's glyph of each byte (0: none)
  int advance[256] = {};          // integer advance of each byte, in pixels
  Glyph glyphs[256];
  // Escapement in tenths of a degree, 0 to 3599, counter-clockwise on the device: the
  // baseline's direction; turned[] holds the glyphs rendered along it.
  int escapement = 0;
  Glyph turned[256];
  HostFace* face = nullptr;

  // The rendered glyph of a byte (rendered on first use), upright.
  const Glyph& GlyphOf(unsigned char c);
  // The glyph as it is drawn: turned by the escapement ('left' and 'top' from the pen
  // position on the turned baseline, in device pixels).
  const Glyph& DrawnGlyphOf(unsigned char c);
  // A, B and C spacing of a byte: A + B + C is its advance.
  ABC AbcOf(unsigned char c);
  // The host face's file and index, and the face's glyph of a byte (0: none), for the print
  // path, which sets the same glyphs as text. False when the face is gone.
  bool FaceFile(std::string& path, int& index) const;
  unsigned GlyphIndexOf(unsigned char c) const;
};

// Glyph `index` of a face file rendered as the text code renders it, at `scale` times the
// size (and bold widening) given, turned by `tenths` of a degree: for texts of a printer's
// page painted into a picture at a finer resolution than their own. False when the face does
// not open.
bool RenderFaceGlyph(const std::string& path, int faceIndex, unsigned index, int ppemX, int ppemY, bool embolden,
                     bool oblique, int tenths, int scale, Glyph& glyph);

// The realization of the context's selected font at the context's mapping; null (with
// the last error set) when the font cannot be realized.
FontRealization* RealizeFont(DcObject* dc);

// Logical and device units of the context: heights of fonts, lengths along x and y,
// and points.
int FontHeightToDevice(DcObject* dc, LONG height);
int LengthToDeviceX(DcObject* dc, int length);
int LengthToLogicalX(DcObject* dc, int length);
int LengthToLogicalY(DcObject* dc, int length);
POINT PointToDevice(DcObject* dc, POINT point);
POINT PointToLogical(DcObject* dc, POINT point);
RECT RectToDevice(DcObject* dc, const RECT& rect);

}  // namespace vrgdi
