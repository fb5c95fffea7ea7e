// The RTF document context of a publishing run: the fonts and colours that the body uses, in
// order of first use, written as the document's tables once the body is done; the character
// formatting of a run of text, border groups of framed objects, pictures as Windows metafiles,
// vertical space and the line height of a font.
#pragma once
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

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

// A writer of RTF pieces onto a write stream: a piece the stream's buffer has room for is copied
// into it in place, as bioWrite copies it, any other is written through bioWrite. The first
// failure is kept and answered by rc(); nothing is written after it.
class RtfOut {
 public:
  explicit RtfOut(BIOSTRUCT* s) : s_(s), inPlace_(s && (s->flags & BIO_WRITE)) {}
  BIOSTRUCT* stream() const { return s_; }
  int rc() const { return rc_; }
  RtfOut& put(const char* text, std::size_t n) {
    if (inPlace_ && n <= std::size_t(s_->room)) {
      std::memcpy(s_->current, text, n);
      s_->current += n;
      s_->room -= LONG(n);
    } else if (n) {
      write(text, n);
    }
    return *this;
  }
  RtfOut& operator<<(std::string_view text) { return put(text.data(), text.size()); }
  // The room left in the stream's buffer for bytes written in place (none once something
  // failed), and where they go. What is copied there is written once `commit` is given its end;
  // what is not committed is not written.
  std::size_t room() const { return inPlace_ ? std::size_t(s_->room) : 0; }
  char* at() const { return reinterpret_cast<char*>(s_->current); }
  void commit(char* end) {
    const LONG n = LONG(end - reinterpret_cast<char*>(s_->current));
    s_->current = reinterpret_cast<BYTE*>(end);
    s_->room -= n;
  }
  // A number in decimal, as a control word's parameter.
  RtfOut& num(long long v) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    return put(digits, std::size_t(end - digits));
  }

 private:
  void write(const char* text, std::size_t n) {
    if (rc_) return;
    rc_ = bioWrite(s_, text, LONG(n));
    if (rc_) inPlace_ = false;
  }
  BIOSTRUCT* s_;
  bool inPlace_;
  int rc_ = 0;
};

// What a writer of many runs of text keeps of the last font and colour it wrote a run in: the
// run's line spacing at the font's line height ("\sl" and GetLineHeight) and the words of its
// character style (ApplyRtfStyleBegin's), and those words as a run without an alignment of its
// own begins with them: "\plain" before them, the brace of the run's text group after. The
// document's indexes stay valid for its whole run, but a font's record may change between the
// objects written, so a writer keeps one while it writes one object.
struct RtfRunStyle {
  std::uint64_t key = 0;  // RtfRunKey of the font and colour kept, 0 while none is
  std::string words;
  std::string plainHead;
};
// The font and colour as one key (never 0).
inline std::uint64_t RtfRunKey(FontId font, std::uint32_t colour) {
  return (std::uint64_t(1) << 48) | (std::uint64_t(font) << 32) | colour;
}
// Finds the words of a run in the font and colour (the font and colour entered in the document's
// tables as ApplyRtfStyleBegin enters them) and keeps them.
LRTAPI const std::string& RtfFindRunStyle(RtfDoc* doc, FontId font, std::uint32_t colour, RtfRunStyle& kept);
// The words of a run in the font and colour: the kept ones when the font and colour are those
// kept, else found and kept.
inline const std::string& RtfRunStyleOf(RtfDoc* doc, FontId font, std::uint32_t colour, RtfRunStyle& kept) {
  return kept.key == RtfRunKey(font, colour) ? kept.words : RtfFindRunStyle(doc, font, colour, kept);
}
// How a run in the font and colour without an alignment of its own begins, kept the same way.
inline const std::string& RtfPlainRunHeadOf(RtfDoc* doc, FontId font, std::uint32_t colour, RtfRunStyle& kept) {
  if (kept.key != RtfRunKey(font, colour)) RtfFindRunStyle(doc, font, colour, kept);
  return kept.plainHead;
}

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
// A figure as an RTF picture: `draw` draws it into an enhanced metafile recorded on the
// reference context (pixels, MM_TEXT), written as a Windows metafile declared at the pixel size
// in hundredths of a millimetre of the reference device and at the goal size in twips (each at
// least 1). Nothing is written when no picture can be made.
LRTAPI int WriteRtfMetafileFigure(BIOSTRUCT* stream, HDC reference, const char* description, std::int32_t pixelWidth,
                                  std::int32_t pixelHeight, std::int32_t goalWidth, std::int32_t goalHeight,
                                  const std::function<void(HDC)>& draw);
}  // namespace layoutrt
