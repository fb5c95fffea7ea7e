// The RTF document context of a publishing run: the fonts and colours that the body uses, in
// order of first use, written as the document's tables once the body is done; the character
// formatting of a run of text, border groups of framed objects, pictures as Windows metafiles,
// vertical space and the line height of a font.
#pragma once
#include <cstdint>

#include "coresvc/biostream.h"
#include "coresvc/fonts.h"
#include "layoutrt/layoutrt.h"

namespace layoutrt {
struct RtfFontEntry {
  char face[32];
  std::uint8_t pitchAndFamily;
  RtfFontEntry* next;
};
struct RtfColourEntry {
  std::uint32_t colour;
  RtfColourEntry* next;
};
struct RtfStyleEntry {
  char name[257];
  std::int32_t font, colour, points;
  std::uint32_t attributes;
  std::uint32_t kind;  // 0 plain, 1 character style with formatting, 2 paragraph style
  RtfStyleEntry* next;
};
struct RtfDoc {
  RtfFontEntry* fonts;
  RtfColourEntry* colours;
  RtfStyleEntry* styles;
};

LRTAPI RtfDoc* CreateRtfDoc();
LRTAPI void FreeRtfDoc(RtfDoc* doc);
// A font's 0-based index in the font table (one entry per face), -1 for font 0, a font without a
// catalogue record, or without memory.
LRTAPI int GetDocFontIndex(RtfDoc* doc, FontId font);
// A colour's 1-based index in the colour table (0 is the automatic colour), -1 without memory.
LRTAPI int GetDocColorIndex(RtfDoc* doc, std::uint32_t colour);
LRTAPI int WriteRtfDocTables(RtfDoc* doc, BIOSTRUCT* stream);
LRTAPI int WriteRtfStyleSheet(BIOSTRUCT* stream, RtfStyleEntry* styles);
LRTAPI int WriteRtfStyleEntry(BIOSTRUCT* stream, RtfDoc* doc, const RtfStyleEntry* style, int number);
// The formatting keywords of a run of text in the font and colour (nothing when suppressed).
LRTAPI int ApplyRtfStyleBegin(BIOSTRUCT* stream, RtfDoc* doc, void* ignored, FontId font, std::uint32_t colour,
                              int suppress);
LRTAPI int EndApplyRtfStyle(BIOSTRUCT* stream);
LRTAPI std::int32_t GetLineHeight(FontId font);
LRTAPI int WriteRtfVerticalSpace(BIOSTRUCT* stream, RtfDoc* doc, std::int32_t height);
LRTAPI int WriteRtfBorder(BIOSTRUCT* stream, RtfDoc* doc, const FormFrame* frame);
// A device-independent bitmap (header, colour table, bits) of the size in twips as an RTF
// picture holding a Windows metafile; the frame's border groups when one is given.
LRTAPI int WriteRtfDibPicture(BIOSTRUCT* stream, RtfDoc* doc, const void* dib, const SIZE* size,
                              const FormFrame* frame);
LRTAPI std::int32_t TwipsToHimetric(std::int32_t twips);
// The Windows metafile that a picture is written as: the bitmap stretched over the size in
// hundredths of a millimetre (anisotropic mapping).
LRTAPI int RtfMetafileOfDib(const void* dib, std::int32_t width, std::int32_t height, std::uint8_t** bits,
                            std::uint32_t* size);
}  // namespace layoutrt
