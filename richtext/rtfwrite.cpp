// RTF writer: a range of a store as RTF in lines of at most 80 bytes, with its font and colour
// tables, paragraph formats where rulers change and character groups where fonts or colours do;
// without a stream it only counts.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "rtfwordids.h"

using namespace rt;

namespace {

struct Emitter {
  BIOSTRUCT* stream;
  int32_t column = 0, total = 0;
  bool separator = false;  // the last bytes are a control word, which ends in a letter or digit
  bool group = false;
  int error = 0;

  void raw(const char* b, int32_t n) {
    if (n <= 0) return;
    column += n;
    if (stream && !error) error = bioWrite(stream, b, n);
  }
  void newLine() {
    if (stream && !error) error = bioWrite(stream, "\r\n", 2);
    total += column + 2;
    column = 0;
    separator = false;
  }
  // Bytes that the reader would take into a control word before them (a hyphen reads as the
  // sign of its parameter).
  static bool needsDelimiter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-';
  }
  // A token starts with first: the delimiter space goes first when the reader would take the
  // token's first byte into the control word before it, or that byte is a space, which the
  // reader takes as the word's delimiter.
  void delimit(char first) {
    if (separator && needsDelimiter(first)) raw(" ", 1);
    separator = false;
  }
  void literal(const char* b, int32_t n) {
    if (column + n + 1 > 80) newLine();
    if (n > 0) delimit(b[0]);
    raw(b, n);
  }
  void control(int index) {
    const char* k = kRtfWords[index].keyword;
    int32_t n = int32_t(std::strlen(k));
    if (column + n + 6 > 80) newLine();
    raw("\\", 1);
    raw(k, n);
    separator = (k[0] >= 'a' && k[0] <= 'z');
  }
  void number(long v) {
    std::string s = std::to_string(v);
    raw(s.data(), int32_t(s.size()));
  }
  void control(int index, long v) {
    control(index);
    number(v);
  }
  void text(const char* t, int32_t n) {
    if (n <= 0) return;
    if (separator && needsDelimiter(t[0]) && column + 3 >= 80) newLine();
    bool tokenStart = true;
    int32_t i = 0;
    while (i < n) {
      unsigned char c = static_cast<unsigned char>(t[i]);
      if (c == '\\' || c == '{' || c == '}') {
        control(c == '\\' ? W_BACKSLASH : c == '{' ? W_LBRACE : W_RBRACE);
        tokenStart = true;
        ++i;
        continue;
      }
      if (c >= 0x80) {
        control(W_QUOTE);
        char hex[3];
        static const char digits[] = "0123456789ABCDEF";
        hex[0] = digits[c >> 4];
        hex[1] = digits[c & 15];
        raw(hex, 2);
        separator = false;
        tokenStart = true;
        ++i;
        continue;
      }
      if (tokenStart) {
        delimit(char(c));
        tokenStart = false;
      }
      int32_t room = 80 - column;
      if (room <= 0) {
        newLine();
        tokenStart = true;
        continue;
      }
      int32_t j = i;
      while (j < n && j - i < room) {
        unsigned char d = static_cast<unsigned char>(t[j]);
        if (d >= 0x80 || d == '\\' || d == '{' || d == '}') break;
        ++j;
      }
      raw(t + i, j - i);
      i = j;
      if (column >= 80 && i < n) {
        newLine();
        tokenStart = true;
      }
    }
  }
};

struct WFont {
  uint8_t family;
  std::string face;
  uint8_t charSet;
};

}  // namespace

int rtfWrite(RichTextStore* s, BIOSTRUCT* stream, int32_t start, int32_t count, int32_t* bytes) {
  Emitter e{stream};
  int32_t end = std::min(s->text.count, start + count);
  if (start < 0) start = 0;
  std::vector<COLORREF> colours{0};
  std::vector<WFont> fonts;
  auto fontEntry = [&](FontId id) -> int {
    FontRec rec{};
    if (fonGetCatFont(nullptr, id, &rec) != 0) return 0;
    const char* full = fonGetFullFaceName(id);
    WFont f{rec.pitchAndFamily, full && *full ? full : rec.faceName, rec.charSet};
    // One face in two character sets is two entries: each entry's set says how the bytes of
    // its text read.
    for (size_t i = 0; i < fonts.size(); ++i)
      if (fonts[i].family == f.family && fonts[i].charSet == f.charSet &&
          lstrcmpiA(fonts[i].face.c_str(), f.face.c_str()) == 0)
        return int(i);
    if (fonts.size() >= 40) return 0;
    fonts.push_back(f);
    return int(fonts.size() - 1);
  };
  auto colourIndex = [&](COLORREF c) -> int {
    for (size_t i = 0; i < colours.size(); ++i)
      if (colours[i] == c) return int(i) + 1;
    if (colours.size() >= 40) return 1;
    colours.push_back(c);
    return int(colours.size());
  };
  fontEntry(fonGetDefaultFont(2));
  std::vector<Run> cr = runsOf(s, RL_COLOUR), fr = runsOf(s, RL_FONT), rr = runsOf(s, RL_RULER);
  for (int i = runIndexAt(cr, start); i < int(cr.size()) && (cr[i].start < end || i == runIndexAt(cr, start)); ++i)
    colourIndex(cr[i].value);
  for (int i = runIndexAt(fr, start); i < int(fr.size()) && (fr[i].start < end || i == runIndexAt(fr, start)); ++i)
    fontEntry(FontId(fr[i].value));

  e.literal("{", 1);
  e.control(W_RTF, 1);
  e.control(W_ANSI);
  e.control(W_DEFF, 0);
  e.literal("{", 1);
  e.control(W_FONTTBL);
  for (size_t i = 0; i < fonts.size(); ++i) {
    e.control(W_F, long(i));
    int fam = fonts[i].family & 0xF0;
    e.control(fam == 0x20   ? W_FSWISS
              : fam == 0x30 ? W_FMODERN
              : fam == 0x40 ? W_FSCRIPT
              : fam == 0x50 ? W_FDECOR
                            : W_FROMAN);
    e.control(W_FCHARSET, fonts[i].charSet);
    e.control(W_FPRQ, fonts[i].family & 0x0F);
    e.literal(fonts[i].face.data(), int32_t(fonts[i].face.size()));
    e.literal(";", 1);
  }
  e.literal("}", 1);
  e.literal("{", 1);
  e.control(W_COLORTBL);
  e.literal(";", 1);
  for (COLORREF c : colours) {
    e.control(W_RED, GetRValue(c));
    e.control(W_GREEN, GetGValue(c));
    e.control(W_BLUE, GetBValue(c));
    e.literal(";", 1);
  }
  e.literal("}", 1);

  auto paraFormat = [&](uint32_t handle) {
    RulerRecord ru{};
    ruGetRuler(handle, &ru);
    e.control(W_PARD);
    if (ru.para.alignment == 1) e.control(W_QC);
    if (ru.para.alignment == 2) e.control(W_QR);
    if (ru.para.alignment == 3) e.control(W_QJ);
    if (ru.para.firstLine != ru.para.leftIndent) e.control(W_FI, ru.para.firstLine - ru.para.leftIndent);
    if (ru.para.leftIndent) e.control(W_LI, ru.para.leftIndent);
    if (ru.para.rightIndent) e.control(W_RI, ru.para.rightIndent);
    if (ru.para.spacing) e.control(W_SL, ru.para.spacing * 120 + 240);
    for (int i = 0; ru.tabs && i < ru.tabs->count; ++i) {
      const TabStop& t = ru.tabs->stops[i];
      int kind = t.kind & 0x1F, leader = t.kind >> 5;
      if (kind == TAB_RIGHT) e.control(W_TQR);
      if (kind == TAB_CENTRE) e.control(W_TQC);
      if (kind == TAB_DECIMAL) e.control(W_TQDEC);
      if (leader == 1) e.control(W_TLHYPH);
      if (leader == 2) e.control(W_TLDOT);
      e.control(W_TX, t.position);
    }
  };
  auto charGroup = [&](FontId font, COLORREF colour) {
    if (e.group) e.literal("}", 1);
    e.literal("{", 1);
    e.group = true;
    e.control(W_F, fontEntry(font));
    int size = fonGetPointSize(font) * 2;
    if (size != 24) e.control(W_FS, size);
    DWORD a = fonGetAttributes(font);
    if (a & 0x02) e.control(W_B);
    if (a & 0x04) e.control(W_I);
    if (a & 0x08) e.control(W_STRIKE);
    if (a & 0x70) e.control((a & 0x10) ? W_UL : (a & 0x20) ? W_ULW : W_ULDB);
    int ci = colourIndex(colour);
    if (ci > 0) e.control(W_CF, ci);
  };

  ChunkIterator it;
  esChunkStart(s, &it, start, end, 256);
  int flags = 0x0D;
  while (start < end) {
    if (flags & 0x10) e.control(W_TAB);
    if (flags & 0x20) e.control(W_PAR);
    int32_t p = it.position;
    if (flags & 0x08) {
      // Paragraph settings stand outside character groups, whose end would take them back:
      // the group is closed before them and the next one opened after.
      if (e.group) e.literal("}", 1);
      e.group = false;
      paraFormat(esRulerAt(s, p));
      if (!(flags & 0x80)) flags |= 0x05;
    }
    if (flags & 0x05) charGroup(esFontAt(s, p), esColourAt(s, p));
    if (flags & 0x80) break;
    int32_t n = esNextChunk(s, &it);
    flags = it.changes;
    int32_t keep = n;
    if ((flags & 0x10) && keep > 0) --keep;
    if ((flags & 0x20) && keep >= 2) keep -= 2;
    e.text(it.buffer, keep);
    if (n == 0) break;
  }
  if (e.group) e.literal("}", 1);
  e.literal("}", 1);
  if (bytes) *bytes = e.total + e.column;
  return e.error;
}
