// The Text object written into a published document: its lines as laid out over its inner box,
// in RTF with each run's font and colour, and as the lines, alignment and font of its XML element.
#include <string>
#include <vector>

#include "internal.h"
#include "textobj/textobj.h"

namespace {
using textobj::asText;

// The object's export settings: the Alignment and LineSpacing of the ruler where its text
// starts, its colour, its inner box and whether it wraps by itself.
ExportProps propsOf(TEXTOBJ* t) {
  RichTextStore* s = &t->store;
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
  return p;
}
}  // namespace

int txtExportRtf(UIObject* o, BIOSTRUCT* stream, const RtfDocTables* doc, int flags) {
  TEXTOBJ* t = asText(o);
  if (!t) return (flags & 0x40) ? 1 : 0;
  const ExportProps p = propsOf(t);
  return esExportRtf(&t->store, stream, doc, &p, flags);
}

int txtExportLines(UIObject* o, int* alignment, FontId* font, std::vector<std::string>* lines) {
  TEXTOBJ* t = asText(o);
  if (!t) return -1;
  const ExportProps p = propsOf(t);
  if (alignment) *alignment = p.alignment & 0xFF;
  // The font of the text's first character names the element's font.
  if (font) {
    const FontId first = esFontAt(&t->store, 0);
    *font = first ? first : FontId(1);
  }
  if (!lines) return 0;
  lines->clear();
  return esExportLines(
      &t->store, &p,
      [](void* user, const char* text, int32_t n) {
        std::string line(text, std::size_t(n > 0 ? n : 0));
        // A line ends before its paragraph's end.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        static_cast<std::vector<std::string>*>(user)->push_back(line);
        return 0;
      },
      lines);
}
