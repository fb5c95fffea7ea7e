// Exports of formatted text: HTML of the text's chunks, RTF of its laid-out lines for a
// published document, and XML elements of its lines.
#include <cstdio>
#include <cstring>
#include <string>

#include "internal.h"

using namespace rt;

namespace {

void escapeInto(std::string& out, const char* t, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    char c = t[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c; break;
    }
  }
}

std::string htmlOf(RichTextStore* s) {
  std::string out;
  ChunkIterator it;
  esChunkStart(s, &it, 0, s->text.count, 510);
  for (;;) {
    int32_t n = esNextChunk(s, &it);
    if (n <= 0) break;
    if (it.changes & 0x20) {
      escapeInto(out, it.buffer, n - 2);
      out += "<BR>\r\n";
    } else {
      escapeInto(out, it.buffer, n);
    }
    if (it.changes & 0x80) break;
  }
  return out;
}

void rtfTextInto(std::string& out, const char* t, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    char c = t[i];
    if (c == 7)
      out += "{\\field{\\*\\fldinst { PAGE  \\\\* MERGEFORMAT }}{\\fldrslt{1}}}";
    else if (c == 8)
      out += "{\\field{\\*\\fldinst { NUMPAGES  \\\\* MERGEFORMAT }}{\\fldrslt{1}}}";
    else if (c == '\\')
      out += "\\\\";
    else if (c == '{')
      out += "\\{";
    else if (c == '}')
      out += "\\}";
    else
      out += c;
  }
}

// Lays the text out over the box: the wrap width becomes the box's width when the text does
// not wrap by itself; the caller's setting comes back afterwards.
struct BoxLayout {
  RichTextStore* s;
  uint8_t mode;
  int32_t wrap;
  BoxLayout(RichTextStore* st, const ExportProps* p) : s(st), mode(st->mode), wrap(st->wrapWidth) {
    if (!p->keepLayout && (!p->wordWrap || !(s->mode & ES_MODE_WRAP))) {
      s->mode |= ES_MODE_WRAP;
      esSetWrapWidth(s, p->boxWidth);
    }
  }
  ~BoxLayout() {
    if (s->mode != mode || s->wrapWidth != wrap) {
      s->mode = mode;
      esSetWrapWidth(s, wrap);
      s->wrapWidth = wrap;
    }
  }
};

// Whether a laid-out line stands in the part of the text exported.
bool shownLine(const LineImage* im, const ExportProps* p) { return im->top >= p->firstTop && im->top < p->lowerLimit; }

}  // namespace

int32_t esExportHtml(RichTextStore* s, char* buffer, int32_t size, const char* head, const char* tail) {
  std::string h = head ? head : "", t = tail ? tail : "";
  if (!buffer) return int32_t(h.size() + htmlOf(s).size() + t.size());
  if (s->text.count == 0) return 0;
  std::string out = h + htmlOf(s) + t;
  int32_t n = std::min<int32_t>(size, int32_t(out.size()));
  std::memcpy(buffer, out.data(), n);
  return n;
}

int esExportRtf(RichTextStore* s, BIOSTRUCT* stream, const RtfDocTables* doc, const ExportProps* p, int flags) {
  BoxLayout box(s, p);
  if (esBeginLineImages(s, 0, 0) != 0) {
    esEndLineImages(s);
    return (flags & 0x40) ? 1 : 0;
  }
  if (flags & 0x40) {
    int n = 0;
    for (int32_t i = 0; i < s->imageCount; ++i) n += shownLine(s->images[i], p) ? 1 : 0;
    esEndLineImages(s);
    return n < 2 ? 1 : 0;
  }
  std::string out;
  if (flags & 0x10) {
    int a = p->alignment & 0xFF;
    out += (a == 1 || a == 9 || a == 12 || a == 15)   ? "\\qc"
           : (a == 2 || a == 8 || a == 11 || a == 14) ? "\\qr"
           : a == 3                                   ? "\\qj"
                                                      : "\\ql";
  }
  static const double factors[5] = {1.0, 1.5, 2.0, 2.5, 3.0};
  double factor = p->lineSpacing >= 0 && p->lineSpacing <= 4 ? factors[p->lineSpacing] : 1.0;
  LineImage* im = nullptr;
  bool first = true;
  while (esNextLineImage(s, &im) == 0) {
    if (!shownLine(im, p)) {
      esFreeLineImage(im);
      continue;
    }
    if (!first) out += "\\line";
    first = false;
    for (int i = 0; i < im->itemCount; ++i) {
      const LineItem& it = im->items[i];
      int32_t from = it.offset;
      if (it.kind == 0) {
        FontId f = FontId(it.value ? it.value : 1);
        out += "\\plain";
        int idx = doc && doc->fontIndex ? doc->fontIndex(doc->user, f) : -1;
        if (idx >= 0) out += "\\f" + std::to_string(idx);
        out += "\\fs" + std::to_string(fonGetPointSize(f) * 2);
        DWORD a = fonGetAttributes(f);
        if (!(a & 0x01)) {
          if (a & 0x80)
            out += "\\b\\i";
          else {
            if (a & 0x02) out += "\\b";
            if (a & 0x04) out += "\\i";
          }
        }
        if (a & 0x70) out += (a & 0x10) ? "\\ul" : (a & 0x20) ? "\\ulw" : "\\uldb";
        if (a & 0x08) out += "\\strike";
        FontHeight fh{};
        LONG lh = fonGetHeight(f, FON_PRINTER, &fh);
        out += "\\sl" + std::to_string(long(lh * factor));
      } else if (it.kind == 1) {
        out += "\\tab";
        ++from;
      } else if (it.kind == 2) {
        ++from;
      } else if (it.kind == 3) {
        int idx = doc && doc->colourIndex ? doc->colourIndex(doc->user, COLORREF(it.value)) : -1;
        if (idx >= 0) out += "\\cf" + std::to_string(idx);
      }
      int32_t to = i + 1 < im->itemCount ? im->items[i + 1].offset : im->textLength;
      if (to > from) {
        out += "{";
        rtfTextInto(out, im->text + from, to - from);
        out += "}";
      }
    }
    esFreeLineImage(im);
  }
  esEndLineImages(s);
  out += "\\sl0\\slmult0";
  if (stream) bioWrite(stream, out.data(), LONG(out.size()));
  return 0;
}

int esExportXml(RichTextStore* s, HANDLE file, const ExportProps* p, int, int) {
  auto write = [&](const std::string& t) {
    DWORD done = 0;
    return WriteFile(file, t.data(), DWORD(t.size()), &done, nullptr) && done == t.size();
  };
  char head[64];
  std::snprintf(head, sizeof head, "BackColor=\"0x%06X\">\n", unsigned(p->backColour & 0xFFFFFF));
  if (!write("\t\t<TEXTOBJECT ") || !write(head)) return -1;
  // Not built: the POSITION, SIZE, FRAME, PATTERN and FONT elements of the object come from the
  // design object (the Text object class).
  int a = p->alignment & 0xFF;
  std::string align = a == 1 ? "CENTER" : a == 2 ? "RIGHT" : "LEFT";
  if (!write("\t\t\t<TEXT Align=\"" + align + "\">\n")) return -1;
  auto element = [&](const char* text, int32_t n) {
    std::string line = "\t\t\t\t<LINE>";
    escapeInto(line, text, n);
    line += "</LINE>\n";
    return write(line) ? 0 : 1;
  };
  if (esExportLines(s, p, [](void* user, const char* text, int32_t n) { return (*static_cast<decltype(element)*>(user))(text, n); },
                    &element))
    return 0;
  if (!write("\t\t\t</TEXT>\n") || !write("\t\t</TEXTOBJECT>\n")) return 0;
  return 1;
}

int esExportLines(RichTextStore* s, const ExportProps* p, int (*line)(void*, const char*, int32_t), void* user) {
  if (!s || !p || !line || p->boxHeight <= 0) return 0;
  BoxLayout box(s, p);
  int rc = 0;
  if (esBeginLineImages(s, 0, 0) == 0) {
    LineImage* im = nullptr;
    while (!rc && esNextLineImage(s, &im) == 0) {
      if (shownLine(im, p)) rc = line(user, im->text, im->textLength);
      esFreeLineImage(im);
    }
  }
  esEndLineImages(s);
  return rc;
}
