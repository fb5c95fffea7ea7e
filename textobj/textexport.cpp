// The Text object written into a published document: its lines as laid out over its inner box,
// in RTF with each run's font and colour, and as the lines, alignment and font of its XML element;
// a copy composed on a report page writes the part of its text that its page shows.
#include <string>
#include <vector>

#include "internal.h"
#include "richtext/richtext.h"
#include "textobj/textobj.h"

namespace {
using textobj::asText;
using textobj::ComposedOwner;
using textobj::composedView;

// The store an export reads: a composed copy's the store it shows (laid out by the composition,
// with the part it shows on its page), any other Text object's its own.
RichTextStore* exportedStore(TEXTOBJ* t, std::int32_t* first, std::int32_t* limit) {
  *first = 0;
  *limit = 0x7FFFFFFF;
  if (!(t->textFlags & kTxComposed)) return &t->store;
  std::int32_t dy = 0;
  return composedView(t, &dy, first, limit);
}

// The object's export settings over a store: the Alignment and LineSpacing of the ruler where
// its text starts, its colour, its inner box, whether it wraps by itself, and the part of a
// composed copy's store that its page shows.
ExportProps propsOf(TEXTOBJ* t, RichTextStore* s, std::int32_t first, std::int32_t limit) {
  RulerRecord r{};
  const bool ruled = ruGetRuler(esRulerAt(s, 0), &r) == 0;
  LongRect box{};
  innerBox(t, &box);
  ExportProps p{};
  p.alignment = ruled ? r.para.alignment : 0;
  p.lineSpacing = ruled ? r.para.spacing : -1;
  p.backColour = COLORREF(t->colour & 0xFFFFFF);
  p.boxWidth = box.right - box.left;
  p.boxHeight = box.bottom - box.top;
  p.wordWrap = (s->mode & kTsWordWrap) != 0;
  if (t->textFlags & kTxComposed) {
    p.firstTop = first;
    p.lowerLimit = limit;
    p.keepLayout = 1;
  }
  return p;
}
}  // namespace

int txtExportRtf(UIObject* o, BIOSTRUCT* stream, const RtfDocTables* doc, int flags) {
  TEXTOBJ* t = asText(o);
  std::int32_t first = 0, limit = 0;
  RichTextStore* s = t ? exportedStore(t, &first, &limit) : nullptr;
  if (!s) return (flags & 0x40) ? 1 : 0;
  // A shared store is measured through the copy that shows it.
  const ComposedOwner lent(t, s);
  const ExportProps p = propsOf(t, s, first, limit);
  return esExportRtf(s, stream, doc, &p, flags);
}

int txtExportLines(UIObject* o, int* alignment, FontId* font, std::vector<std::string>* lines) {
  TEXTOBJ* t = asText(o);
  std::int32_t first = 0, limit = 0;
  RichTextStore* s = t ? exportedStore(t, &first, &limit) : nullptr;
  if (!s) return -1;
  const ComposedOwner lent(t, s);
  const ExportProps p = propsOf(t, s, first, limit);
  if (alignment) *alignment = p.alignment & 0xFF;
  // The font of the text's first character names the element's font.
  if (font) {
    const FontId at = esFontAt(s, 0);
    *font = at ? at : FontId(1);
  }
  if (!lines) return 0;
  lines->clear();
  return esExportLines(
      s, &p,
      [](void* user, const char* text, int32_t n) {
        std::string line(text, std::size_t(n > 0 ? n : 0));
        // A line ends before its paragraph's end.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        static_cast<std::vector<std::string>*>(user)->push_back(line);
        return 0;
      },
      lines);
}
