// The notebook writer driver: a conversion host hands it a document as tokens, one call per token;
// every table of the document becomes a sheet of a notebook, whose records it writes through the
// host's streams. All memory, file access and text handling go through the host's services.
#include <cmath>
#include <cstring>
#include <new>

#include "tabrillexport/wcvt.h"
#include "vrplat/lebytes.h"

// The token and finish handlers share one State, reached through gState from WcvtDrvrInitTo until
// OnFinish frees it. Cell tokens gather text and properties in a pending cell, which the next cell
// or the end of the row turns into a record in a scratch cell stream, row by row. EndTable reads
// that stream back column by column into a sheet stream. OnFinish writes the fonts and attributes,
// complete only by then, ahead of the sheets. The first failing stream call stays in State::error,
// turns later stream output into no-ops and becomes the finish result.
#define TABRILLAPI extern "C" __attribute__((visibility("default")))

namespace {

// Matches the 64 entries of the per-column arrays in the table token: the widths start at byte 23
// and the next array at 151, which is 23 + 2 * 64. A larger value would make BeginTable read one
// array as the next.
constexpr int kColumns = 64;
// A text record is at most kTextMost + 8 bytes long, so the copy buffer of kTextMost + 16 bytes in
// EndTable holds a cell record whole.
constexpr unsigned kTextMost = 1020, kHeaderMost = 127, kNameMost = 15;
// Records carry the sheet number in one byte; with this limit the highest number written is 254.
constexpr unsigned kSheetLimit = 255;
constexpr unsigned kNoPosition = 0xFFFFFFFFu;

struct Rgb {
  int r, g, b;
};
constexpr Rgb kPalette[16] = {{255, 255, 255}, {192, 192, 192}, {128, 128, 128}, {0, 0, 0},
                              {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {0, 255, 255},
                              {255, 0, 255},   {255, 255, 0},   {128, 0, 128},   {0, 128, 0},
                              {128, 128, 0},   {0, 0, 128},     {128, 0, 0},     {0, 128, 128}};

// The colours a cell can show: a pure palette colour or a mix of two.
struct Candidate {
  Rgb colour;
  uint16_t code;  // first colour in bits 0-3, second in bits 8-11, mix code in bits 12-14
};
// 616 is exactly what BuildCandidates produces: 16 pure colours, two uneven mixes for each of 240
// ordered pairs, and one even mix for each of 120 unordered pairs. A further mix needs a larger
// array.
Candidate gCandidates[616];
unsigned gCandidateCount = 0;

// The level counts twelfths of the way from a to b, but 12 and above mean a unmixed, not b.
// Division truncates toward zero: 255 toward 0 at level 3 gives 255 - 63 = 192.
Rgb Blend(const Rgb& a, const Rgb& b, int level) {
  if (level >= 12) return a;
  return {a.r + (b.r - a.r) * level / 12, a.g + (b.g - a.g) * level / 12, a.b + (b.b - a.b) * level / 12};
}

void BuildCandidates() {
  // The table is filled at load time and again for each conversion; restarting at 0 keeps the
  // second run inside the array.
  gCandidateCount = 0;
  auto add = [](int i, int j, int mix, int level) {
    // First colour 0, second colour 3 and mix 5 give 0 | 3 << 8 | 5 << 12 = 0x5300.
    gCandidates[gCandidateCount++] = {Blend(kPalette[i], kPalette[j], level), uint16_t(i | j << 8 | mix << 12)};
  };
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) {
      if (i == j) {
        add(i, j, 1, 12);
        continue;
      }
      // The quarter and third mixes differ with the order of the two colours, so both orders are
      // added; the half mix is added for one order only.
      add(i, j, 5, 3);
      add(i, j, 6, 4);
      if (j < i) add(i, j, 2, 6);
    }
}

struct LoadCandidates {
  LoadCandidates() { BuildCandidates(); }
} gLoadCandidates;

// Picks the smallest squared RGB distance. The search runs from the end and replaces its choice
// only for a strictly smaller distance, so the later of two equal candidates wins. Callers that
// need a plain palette index take the low four bits, the first colour of the mix.
uint16_t Nearest(const Rgb& c) {
  long best = -1;
  uint16_t code = 0;
  for (unsigned k = gCandidateCount; k-- > 0;) {
    const Rgb& o = gCandidates[k].colour;
    const long d = long(c.r - o.r) * (c.r - o.r) + long(c.g - o.g) * (c.g - o.g) + long(c.b - o.b) * (c.b - o.b);
    if (best < 0 || d < best) {
      best = d;
      code = gCandidates[k].code;
      // A distance below 4, such as one step off in all three channels (1 + 1 + 1 = 3), counts as
      // a match and ends the search.
      if (d < 4) break;
    }
  }
  return code;
}

uint16_t U16(const uint8_t* p) { return vrplat::le::Get16(p); }

// The face is borrowed: a computed entry points into its FontRecord's own buffer, an entry of
// State::fonts into pool memory.
struct FontEntry {
  const char* face;
  uint16_t points, flags;
};

struct FontRecord {
  char face[32];
  uint16_t size;        // host units
  uint16_t tokenBits;   // from the font token's style byte
  uint16_t onOffBits;   // from tokens 195 and 196
  uint16_t cellBits;    // the attribute word of the current cell
  Rgb colour;
  FontEntry entry;      // computed
  uint8_t colourIndex;
  bool computed;
};

struct LineRecord {
  uint16_t style;
  uint8_t flags;  // bit 0: the record's own colour counts
  Rgb colour;
};

struct LineStyle {
  LineStyle* next;
  uint16_t id;
  uint8_t kind;
  Rgb colour;
};

struct Column {
  uint16_t attrWord, numType;
  uint8_t justification, flags, tableFlags;
  uint16_t width;
  LineRecord lines[4];
  uint16_t defaultAttr;
  int firstRow, lastRow;
  uint8_t flagByte;
};

// In flags, bit 0 means the cell has its own justification, bit 1 its own attribute word, bits 2-3
// select the vertical position, bit 4 keeps the text from being read as a number and bit 6 marks
// protection. In colFlags, bit 0 means its own number type, bit 1 that value counts, bit 3
// shading; bits 4-7 name the sides with lines, and ComputeAttribute also sets bit 4 once a line is
// drawn.
struct Cell {
  uint8_t flags, span;
  uint16_t attrWord, numType;
  uint8_t justification, colFlags;
  double value;
  uint8_t shading[9];
};

struct RowEntry {
  uint32_t position;  // of the row's first record in the cell stream
  int column;         // of that record, -1 for none
  uint16_t height;
};

struct PoolBlock {
  PoolBlock* next;
  uint32_t size, used;
};

struct State {
  WcvtConversion* conversion;
  WcvtServices* s;
  // Cells of the current table go to cellStream, finished sheets pile up in sheetStream. out is
  // whichever stream the writing helpers use at the moment, in the one the reading helpers use.
  uint32_t cellStream, sheetStream, out, in;
  uint16_t error;
  unsigned sheets, sheetLimit;
  // One bit per kind of suppressed passage, toggled by token 218; tokens are acted on only while
  // all bits are clear.
  uint8_t suppress;
  // Depth of nested tables: 1 is a table that becomes a sheet, and deeper ones are only counted so
  // that their ends pair up.
  int level;
  bool tableBegun, protectedAny, tableProtected;
  bool flag243, flag244, flag250, flagPage;
  bool newer, numberFormats, capture;
  int headingRows;
  int16_t status;
  // Both start at -1: no row begun, and no cell pending in the row.
  int row, column;
  uint8_t span;
  char text[kTextMost];
  unsigned textLength;
  char prefix;
  Cell cell;
  Column columns[kColumns];
  int columnCount, usedColumns;
  bool ignoredCell;
  uint8_t rowFlags;
  uint16_t rowHeight;
  bool pageBreak;
  bool rowWrote;
  // Valid only while rowWrote is set: where the row's first record starts in the cell stream, with
  // rowColumn as that record's column.
  uint32_t rowPosition;
  int rowColumn;
  char header[kHeaderMost + 1], footer[kHeaderMost + 1];
  bool hasHeader, hasFooter;
  uint16_t margins[6];
  FontRecord cellFont, hfFont;
  FontRecord* font;
  LineStyle* lineStyles;
  unsigned colourCounts[16];
  uint8_t name[80];
  bool named;
  int largestRow, largestColumn;
  uint16_t attribute;  // the current cell's attribute number
  FontEntry* fonts;
  unsigned fontCount;
  uint8_t (*attributes)[10];
  unsigned attributeCount;
  RowEntry* rows;
  unsigned rowCount;
  PoolBlock* pool;
};

// The handlers look here rather than at the conversion record, so a single conversion can be under
// way at a time. Null before the start and after the finish makes both handlers answer 0.
State* gState = nullptr;

// ---- Memory from the host ----------------------------------------------------------------------

void* Carve(State& st, uint32_t size) {
  // Rounded up to 8 bytes so that the next piece stays aligned for pointers and doubles; a request
  // for 6 bytes takes 8.
  size = (size + 7) & ~7u;
  PoolBlock* b = st.pool;
  // Only the newest block is tried. Space left in older blocks is given up, and a request above
  // 512 bytes gets a block of just its size.
  if (!b || b->size - b->used < size) {
    void* block = nullptr;
    const uint32_t want = uint32_t(sizeof(PoolBlock)) + (size > 512 ? size : 512);
    if (st.s->allocate(&block, want) || !block) return nullptr;
    b = static_cast<PoolBlock*>(block);
    b->next = st.pool;
    b->size = want - uint32_t(sizeof(PoolBlock));
    b->used = 0;
    st.pool = b;
  }
  void* p = reinterpret_cast<uint8_t*>(b + 1) + b->used;
  b->used += size;
  std::memset(p, 0, size);
  return p;
}

void FreePool(State& st) {
  while (st.pool) {
    // The link lives inside the block, so it has to be read before the block goes back to the
    // host.
    PoolBlock* next = st.pool->next;
    void* block = st.pool;
    st.s->free(&block);
    st.pool = next;
  }
}

// ---- Stream output -----------------------------------------------------------------------------

void Byte(State& st, uint8_t b) {
  // After the first failure nothing more is written and the first error code is kept, so callers
  // can emit whole records without checking each step.
  if (!st.error) st.error = st.s->writeByte(st.out, b);
}
void Word(State& st, uint16_t w) {
  if (!st.error) st.error = st.s->writeWord(st.out, w);
}
// The length counts the bytes after this four-byte head; EndTable relies on that when it steps to
// the next record.
void Head(State& st, uint16_t id, uint16_t length) {
  Word(st, id);
  Word(st, length);
}
void Bytes(State& st, const void* data, unsigned n) {
  for (unsigned k = 0; k < n; ++k) Byte(st, static_cast<const uint8_t*>(data)[k]);
}
uint8_t ReadByte(State& st) {
  uint8_t b = 0;
  if (!st.error) st.error = st.s->readByte(st.in, &b);
  return b;
}
uint16_t ReadWord(State& st) {
  uint16_t w = 0;
  if (!st.error) st.error = st.s->readWord(st.in, &w);
  return w;
}
void Seek(State& st, uint32_t stream, uint32_t position, uint16_t mode) {
  if (!st.error) st.error = st.s->seek(stream, position, mode);
}

// ---- Interning ---------------------------------------------------------------------------------

constexpr unsigned kFontsMost = 255, kAttributesMost = 8191, kRowsMost = 8191;

unsigned InternFont(State& st, const FontEntry& e) {
  for (unsigned k = 0; k < st.fontCount; ++k) {
    const FontEntry& f = st.fonts[k];
    if (f.points == e.points && f.flags == e.flags && st.s->compareTexts(f.face, e.face) == 0) return k;
  }
  // Attributes store the font number plus one in a byte, so 255 entries fill it. A full list, or
  // no memory for the face, falls back to font 0, the first one interned.
  if (st.fontCount >= kFontsMost) return 0;
  const unsigned length = st.s->stringLength(e.face);
  // The caller's face usually lies in a FontRecord that the next font token overwrites, so the
  // list keeps its own copy.
  char* face = static_cast<char*>(Carve(st, length + 1));
  if (!face) return 0;
  st.s->copyText(face, e.face, uint16_t(length));
  st.fonts[st.fontCount] = {face, e.points, e.flags};
  return st.fontCount++;
}

unsigned InternAttribute(State& st, const uint8_t* bytes) {
  for (unsigned k = 0; k < st.attributeCount; ++k)
    if (st.s->compareBytes(st.attributes[k], bytes, 10) == 0) return k;
  // Cell records hold the attribute number shifted left by 3 in 16 bits. The highest number, 8191,
  // gives 65528 and still fits; a full list falls back to the first attribute.
  if (st.attributeCount >= kAttributesMost) return 0;
  std::memcpy(st.attributes[st.attributeCount], bytes, 10);
  return st.attributeCount++;
}

const LineStyle* FindLineStyle(const State& st, uint16_t id) {
  // New styles are put at the front, so the latest definition of a repeated id is the one found.
  for (const LineStyle* l = st.lineStyles; l; l = l->next)
    if (l->id == id) return l;
  return nullptr;
}

// ---- Attributes --------------------------------------------------------------------------------

void ComputeFont(FontRecord& f) {
  // The three sources of bits are combined, so a property turned on by the cell, by the font token
  // or by token 195 is enough to show it.
  const unsigned a = f.cellBits | f.onOffBits | f.tokenBits;
  f.colourIndex = (a & 0x400) ? 4 : uint8_t(Nearest(f.colour) & 15);
  uint16_t flags = 0;
  if (a & 0x1000) flags |= 1;
  if (a & 0x100) flags |= 2;
  if (a & 0x4000) flags |= 4;
  if (a & 0x2000) flags |= 32;
  static const unsigned kDivisor[7] = {25, 33, 41, 62, 83, 83, 83};
  unsigned divisor = 50;
  // The lowest set bit of the seven decides the divisor. Size 500 gives 500 / 50 = 10 points with
  // none set, 500 / 25 = 20 with bit 0 and 500 / 62 = 8 with bit 3.
  for (int bit = 0; bit < 7; ++bit)
    if (a & (1u << bit)) {
      divisor = kDivisor[bit];
      break;
    }
  f.entry = {f.face, uint16_t(f.size / divisor), flags};
  f.computed = true;
}

// The attribute of a cell (or of a column record standing for one) at column `col`.
void ComputeAttribute(State& st, Cell& c, int col) {
  static const uint8_t kStart[10] = {0x02, 0x00, 0x03, 0x30, 0x01, 0x00, 0x97, 0x01, 0x00, 0x00};
  uint8_t a[10];
  std::memcpy(a, kStart, 10);
  // Text may arrive before the first cell of a row, while the column is still -1; column 0 then
  // stands in.
  const Column& column = st.columns[col >= 0 && col < kColumns ? col : 0];
  st.font->cellBits = (c.flags & 2) ? c.attrWord : column.attrWord;
  ComputeFont(*st.font);
  // Header and footer text needs only the font computed above. Leaving here keeps the attribute
  // list and st.attribute untouched.
  if (st.capture) return;
  a[3] = uint8_t(st.font->colourIndex << 4);
  static const uint8_t kVertical[4] = {16, 0, 8, 0}, kHorizontal[8] = {1, 1, 2, 3, 3, 0, 0, 0};
  const uint8_t justification = (c.flags & 1) ? c.justification : column.justification;
  a[1] = uint8_t(kVertical[(c.flags >> 2) & 3] | kHorizontal[justification & 7]);
  // Only the older layout marks alignment by a character before the text. One that is already set
  // is kept, and callers that want another must set it after this call.
  if (!st.newer && !st.prefix) {
    static const char kPrefix[5] = {'\'', '\'', '^', '"', '\\'};
    if ((a[1] & 7) < 5) st.prefix = kPrefix[a[1] & 7];
  }
  if (c.flags & 0x40) {
    a[6] ^= 0x41;
    st.tableProtected = true;
  }
  const uint16_t n = (c.colFlags & 1) ? c.numType : column.numType;
  const unsigned kindIndex = (n >> 8) & 15;
  uint8_t format;
  if (!st.numberFormats) {
    format = 4;
  } else {
    static const uint8_t kKind[16] = {2, 16, 16, 64, 48, 48, 80, 32, 5, 3, 0, 0, 0, 0, 0, 0};
    format = kKind[kindIndex];
    if (format == 5) {
      static const uint8_t kDateTime[16] = {5, 8, 8, 8, 5, 8, 11, 5, 8, 8, 6, 9, 10, 0, 0, 0};
      format = kDateTime[n & 15];
      if (c.colFlags & 2) {
        const double whole = std::trunc(c.value);
        if (whole == 0) format = 12;
        // This changes the cell itself: 60 becomes 61 while 59 stays. Computing the attribute
        // twice for one cell would move the value twice, which is why WritePending computes it
        // only when no text has done so.
        if (whole > 59) c.value += 1;
      }
    }
    // Formats with an empty low half take the number of decimals from the type word: 0x0102 is
    // kind 1 with 2, giving 16 | 2 = 0x12. Format 2 has its low half in use and stays as it is.
    if (format && !(format & 15)) format = uint8_t(format | (n & 15));
  }
  a[0] = format;
  static const uint8_t kStyle[16] = {1, 5, 5, 4, 3, 3, 2, 1, 1, 1, 0, 0, 1, 1, 1, 1};
  a[7] = kStyle[kindIndex];
  // Lines of the four sides, from the column's flag byte and line records.
  static const int kKindShift[4] = {0, 4, 2, 6}, kColourShift[4] = {0, 8, 4, 12};
  uint16_t lineColours = 0;
  for (int side = 0; side < 4; ++side) {
    if (!(column.flagByte & (0x10 << side))) continue;
    const LineRecord& r = column.lines[side];
    const LineStyle* style = FindLineStyle(st, r.style);
    // A line whose style id was not defined is drawn as kind 1, in black unless the record brings
    // its own colour.
    const uint8_t kind = style ? style->kind : 1;
    const Rgb colour = (r.flags & 1) ? r.colour : style ? style->colour : Rgb{0, 0, 0};
    // The middle two sides change places between the column record and the attribute. Side 1 with
    // kind 1 sets 1 << 4 = 0x10 here, and its colour goes to bits 8-11 of the colour word.
    a[5] = uint8_t(a[5] | (kind & 3) << kKindShift[side]);
    lineColours = uint16_t(lineColours | (Nearest(colour) & 15) << kColourShift[side]);
  }
  if (a[5]) {
    a[6] |= 0x20;
    // Makes WritePending write a record for an empty cell too, as its lines would otherwise be
    // lost.
    c.colFlags |= 0x10;
  }
  // Lines in palette colour 0 leave the word at zero; without this test the search below for a
  // non-zero nibble would never end.
  if (lineColours) {
    a[1] |= 0x40;
    unsigned nibble = lineColours;
    while (!(nibble & 15)) nibble >>= 4;
    ++st.colourCounts[nibble & 15];
  }
  if ((st.rowFlags & 1) && c.span == 1) {
    a[1] |= 0x80;
    if ((a[1] & 24) == 16 && (st.rowFlags & 2)) a[1] &= uint8_t(~16);
  }
  if (c.colFlags & 8) {
    a[6] |= 0x08;
    static const uint8_t kShade[16] = {0, 3, 3, 3, 4, 2, 2, 2, 6, 5, 5, 1, 1, 0, 0, 0};
    const unsigned pattern = c.shading[8];
    static const uint8_t kWeight[8] = {8, 6, 4, 2, 4, 2, 4, 2};
    const unsigned weight = pattern < 8 ? kWeight[pattern] : 2;
    // Pattern 1 has weight 6; with a share of 64 the index is (6 * 64) >> 6 = 6, and kShade[6] = 2
    // blends two twelfths of the second colour into the first.
    unsigned index = (weight * c.shading[3]) >> 6;
    if (index > 15) index = 15;
    const Rgb first{c.shading[0], c.shading[1], c.shading[2]}, second{c.shading[4], c.shading[5], c.shading[6]};
    const uint16_t code = Nearest(Blend(first, second, kShade[index]));
    // A code of 0x5300 becomes 0x30 in byte 2, second colour high and first colour low, and mix 5
    // in the low three bits of byte 3. The text colour in the high half of byte 3 stays.
    a[2] = uint8_t(((code >> 8) & 15) * 16 + (code & 15));
    a[3] = uint8_t((a[3] & ~7) | ((code >> 12) & 7));
  }
  // The older layout has no room for line colours and writes eight bytes per attribute. Clearing
  // the rest before interning lets cells that differ only there share one attribute.
  if (!st.newer) {
    a[1] &= 7;
    lineColours = 0;
  }
  a[8] = uint8_t(lineColours & 0xFF);
  a[9] = uint8_t(lineColours >> 8);
  // Numbers of fonts and attributes in the file start at 1, the list indexes at 0.
  a[4] = uint8_t(1 + InternFont(st, st.font->entry));
  st.attribute = uint16_t(1 + InternAttribute(st, a));
}

// ---- Cells -------------------------------------------------------------------------------------

// The whole text as a number: optional sign, digits with ',' for decimals and '.' for groups,
// an optional exponent.
bool ParseNumber(const char* text, unsigned length, double* out) {
  unsigned p = 0;
  bool negative = false;
  if (p < length && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  // A number may begin with the decimal comma, so ",5" is 0.5, but not with a group point.
  if (p >= length || !((text[p] >= '0' && text[p] <= '9') || text[p] == ',')) return false;
  double mantissa = 0;
  int significant = 0, decimals = 0, exponent = 0;
  bool comma = false, digits = false;
  for (; p < length; ++p) {
    const char ch = text[p];
    if (ch >= '0' && ch <= '9') {
      digits = true;
      // Sixteen digits are kept, leading zeros not counted. Further whole digits raise the
      // exponent by one each, and further decimals are dropped.
      if (significant < 16) {
        mantissa = mantissa * 10 + (ch - '0');
        if (mantissa != 0) ++significant;
        if (comma) ++decimals;
      } else if (!comma) {
        ++exponent;
      }
    } else if (ch == ',') {
      if (comma) break;
      comma = true;
    } else if (ch == '.') {
      // Points before the comma are skipped wherever they stand, so "12.5" reads as 125; one after
      // the comma ends the number.
      if (comma) break;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (p < length && (text[p] == 'E' || text[p] == 'e')) {
    unsigned q = p + 1;
    bool minus = false;
    if (q < length && (text[q] == '+' || text[q] == '-')) minus = text[q++] == '-';
    int e = 0;
    bool any = false;
    for (; q < length && text[q] >= '0' && text[q] <= '9'; ++q) {
      any = true;
      if (e < 10000) e = e * 10 + (text[q] - '0');
    }
    // An E without digits after it is not consumed, so the length test below rejects a text such
    // as "12E".
    if (any) {
      exponent += minus ? -e : e;
      p = q;
    }
  }
  if (p != length) return false;
  // For "1.234,5" the mantissa is 12345 with one decimal: the shift is -1 and the result 12345 /
  // 10 = 1234.5. Shifts beyond nine places go through exp and may be off in the last digits.
  const int shift = exponent - decimals;
  static const double kPowers[10] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  double v = mantissa;
  if (shift >= 0 && shift <= 9)
    v *= kPowers[shift];
  else if (shift < 0 && shift >= -9)
    v /= kPowers[-shift];
  else
    v *= std::exp(shift * std::log(10.0));
  *out = negative ? -v : v;
  return true;
}

// These fields take 6 bytes, which every cell record's length includes: 6 for a blank, 6 + 2 = 8
// for an integer, 6 + 8 = 14 for a double.
void CellHead(State& st, uint16_t id, uint16_t length, int col) {
  Head(st, id, length);
  Byte(st, uint8_t(col));
  Byte(st, uint8_t(st.sheets));
  Word(st, uint16_t(st.row));
  Word(st, uint16_t(st.attribute << 3));
}

// Only what would make the cell count as pending content is dropped; flags, span and type stay
// until the next cell token replaces them.
void ClearCell(State& st) {
  st.textLength = 0;
  st.prefix = 0;
  st.cell.colFlags = 0;
}

void WritePending(State& st) {
  // Nothing pending, a cell past the column records, or a row past the row list (whose cells
  // would never be copied into the sheet).
  if (st.column < 0 || st.column >= kColumns || st.ignoredCell || st.rowCount >= kRowsMost) {
    ClearCell(st);
    st.ignoredCell = false;
    return;
  }
  Cell& c = st.cell;
  // For a cell with text the attribute was fixed at its first character. For an empty one it is
  // computed now, as only that shows whether lines are drawn; without a value, shading or lines no
  // record is written.
  if (!st.textLength) {
    ComputeAttribute(st, c, st.column);
    if (!(c.colFlags & (2 | 8 | 0x10))) {
      ClearCell(st);
      st.column += c.span;
      st.span = 1;
      return;
    }
  }
  if (!st.rowWrote) {
    st.rowWrote = true;
    st.rowColumn = st.column;
    // Has to come before the record's head is written, because EndTable seeks to this position and
    // expects the head there. Later cells of the row simply follow on.
    if (!st.error) st.error = st.s->tell(st.out, &st.rowPosition);
  }
  Column& column = st.columns[st.column];
  column.lastRow = st.row;
  if (column.firstRow < 0) {
    column.firstRow = st.row;
    // EndTable sizes the column block as 6 bytes times this count, so it has to equal the number
    // of columns with a first row.
    ++st.usedColumns;
  }
  double value = 0;
  bool number = false;
  if (c.colFlags & 2) {
    value = c.value, number = true;
  } else if (!(c.flags & 0x10) && st.textLength) {
    number = ParseNumber(st.text, st.textLength, &value);
  }
  if (number) {
    // The range is tested first, since converting an out-of-range double to int16_t is undefined.
    // 12 becomes the short integer record; 12.5 and 40000 become doubles.
    if (value >= -32768 && value <= 32767 && double(int16_t(value)) == value) {
      CellHead(st, 13, 8, st.column);
      Word(st, uint16_t(int16_t(value)));
    } else {
      CellHead(st, 14, 14, st.column);
      uint8_t bytes[8];
      std::memcpy(bytes, &value, 8);
      Bytes(st, bytes, 8);
    }
  } else if (st.textLength) {
    // Eight bytes besides the text: the six of the cell head, the prefix and the closing zero.
    CellHead(st, 15, uint16_t(st.textLength + 8), st.column);
    Byte(st, uint8_t(st.prefix));
    Bytes(st, st.text, st.textLength);
    Byte(st, 0);
  } else {
    CellHead(st, 12, 6, st.column);
  }
  ClearCell(st);
  st.column += c.span;
  st.span = 1;
}

// Text counts only directly inside an outermost table or while a header or footer is captured;
// text of nested tables is dropped.
void Append(State& st, uint16_t ch) {
  if (st.level != 1 && !st.capture) return;
  if (st.ignoredCell) return;
  if (!st.textLength) ComputeAttribute(st, st.cell, st.column);
  uint8_t bytes[2];
  unsigned n = 1;
  bytes[0] = uint8_t(ch);
  if (ch > 126) {
    const uint16_t converted = st.s->convertCharacter(st.conversion, ch);
    if (converted > 255)
      bytes[0] = uint8_t(converted >> 8), bytes[1] = uint8_t(converted), n = 2;
    else
      bytes[0] = uint8_t(converted);
  }
  // A character that does not fit is dropped whole, so a two-byte character is never cut in half.
  if (st.textLength + n > kTextMost) return;
  std::memcpy(st.text + st.textLength, bytes, n);
  st.textLength += n;
}

// ---- Rows and sheets ---------------------------------------------------------------------------

void AddRowEntry(State& st, uint16_t height) {
  // Every finished row gets an entry, even one without cells, so the index in the list is the row
  // number written to the sheet.
  if (st.rowCount >= kRowsMost) return;
  st.rows[st.rowCount++] = {st.rowWrote ? st.rowPosition : kNoPosition, st.rowWrote ? st.rowColumn : -1, height};
}

void NextRow(State& st) {
  st.column = -1;
  ++st.row;
  st.rowFlags = 0;
  st.rowWrote = false;
}

void EndRow(State& st) {
  if (st.row >= 0) {
    // Height 0 stands for the default and is written as 240 by EndTable.
    uint16_t height = (st.rowFlags & 2) ? 0 : st.rowHeight;
    if (st.pageBreak) {
      st.pageBreak = false;
      // The row's cells, the pending one too, stay in a row before the break's.
      WritePending(st);
      // If the row has cells, it is closed and the break takes the next row number; a row without
      // cells becomes the break's row itself.
      if (st.rowWrote) {
        AddRowEntry(st, height);
        NextRow(st);
      }
      // A row of its own with the page-break label in its first column.
      st.column = 0;
      st.ignoredCell = false;
      st.cell = Cell{};
      st.cell.span = 1;
      st.span = 1;
      st.rowHeight = height = 0;
      ClearCell(st);
      ComputeAttribute(st, st.cell, 0);
      // Set after ComputeAttribute, which in the older layout would have put an alignment mark
      // here.
      st.prefix = '|';
      std::memcpy(st.text, "::", 2);
      st.textLength = 2;
    }
    WritePending(st);
    AddRowEntry(st, height);
  }
  st.pageBreak = false;
  NextRow(st);
}

// The order of the integer steps matters: 400 gives 160 * 3 = 480, but 101 gives 202 / 5 = 40,
// then 120. Results are always multiples of 3 before the cast to 16 bits.
uint16_t Scaled(uint16_t v) { return uint16_t(v * 2 / 5 * 3); }

void EndTable(State& st) {
  --st.level;
  EndRow(st);
  // The notebook's used block reaches the last row and column that received a cell.
  for (int c = 0; c < kColumns; ++c) {
    if (st.columns[c].firstRow < 0) continue;
    if (c > st.largestColumn) st.largestColumn = c;
    if (st.columns[c].lastRow > st.largestRow) st.largestRow = st.columns[c].lastRow;
  }
  // Stands where a record's head and cell address would follow: four bytes of head, then column
  // 0xFF, a sheet byte and row 0xFFFF. The look-ahead below stops there and does not run off the
  // stream, so it must go out before st.out changes.
  static const uint8_t kEndMark[9] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  Bytes(st, kEndMark, 9);

  st.out = st.sheetStream;
  st.in = st.cellStream;
  const uint8_t sheet = uint8_t(st.sheets);
  Head(st, 202, 1);
  Byte(st, sheet);
  if (st.named) {
    uint8_t bytes[kNameMost + 1];
    unsigned n = 0;
    for (unsigned k = 0; k + 1 < sizeof st.name && n < kNameMost; k += 2) {
      const uint16_t ch = U16(st.name + k);
      if (!ch) break;
      if (ch > 126) {
        const uint16_t converted = st.s->convertCharacter(st.conversion, ch);
        if (converted > 255) {
          bytes[n++] = uint8_t(converted >> 8);
          if (n < kNameMost) bytes[n++] = uint8_t(converted);
        } else {
          bytes[n++] = uint8_t(converted);
        }
      } else {
        bytes[n++] = uint8_t(ch);
      }
    }
    bytes[n++] = 0;
    Head(st, 204, uint16_t(n));
    Bytes(st, bytes, n);
  }
  Head(st, 36, 1);
  Byte(st, st.tableProtected ? 255 : 0);
  Head(st, 210, 2);
  Word(st, 240);
  unsigned most = 0, best = 0;
  for (unsigned k = 0; k < 16; ++k)
    if (st.colourCounts[k] > most) most = st.colourCounts[k], best = k;
  if (!st.newer && most) {
    static const uint8_t kTail[36] = {0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x9C, 0x75, 0x00, 0x88, 0x3C, 0xE4, 0x37, 0x7E, 0x04, 0x03,
                                      0x05, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    Head(st, 209, 38);
    Byte(st, 1);
    Byte(st, uint8_t(best));
    Bytes(st, kTail, 36);
  }
  std::memset(st.colourCounts, 0, sizeof st.colourCounts);
  for (unsigned r = 0; r < st.rowCount; ++r) {
    Head(st, 214, 4);
    Word(st, uint16_t(r));
    const uint16_t h = st.rows[r].height;
    Word(st, h ? uint16_t(Scaled(h) | 0x8000) : 240);
  }
  for (int c = 0; c < st.columnCount; ++c) {
    Head(st, 216, 4);
    Word(st, uint16_t(c));
    Word(st, uint16_t(Scaled(st.columns[c].width) | 0x8000));
  }
  Head(st, 150, uint16_t(6 * st.usedColumns));
  for (int c = 0; c < kColumns; ++c) {
    if (st.columns[c].firstRow < 0) continue;
    Word(st, uint16_t(c));
    Word(st, uint16_t(st.columns[c].firstRow));
    Word(st, uint16_t(st.columns[c].lastRow));
  }
  for (int c = 0; c < st.columnCount; ++c) {
    Head(st, 231, 4);
    Word(st, uint16_t(c));
    Word(st, st.columns[c].defaultAttr);
  }
  // The cells, column by column: each row's run of records is read from where it stopped.
  Seek(st, st.cellStream, 0, 2);
  uint8_t data[kTextMost + 16];
  for (int c = 0; c < kColumns; ++c) {
    for (unsigned r = 0; r < st.rowCount; ++r) {
      RowEntry& e = st.rows[r];
      if (e.position == kNoPosition || e.column != c || st.error) continue;
      Seek(st, st.cellStream, e.position, 1);
      const uint16_t id = ReadWord(st), length = ReadWord(st);
      const unsigned keep = length < sizeof data ? length : unsigned(sizeof data);
      for (unsigned k = 0; k < length; ++k) {
        const uint8_t b = ReadByte(st);
        if (k < keep) data[k] = b;
      }
      const uint16_t recordRow = keep >= 4 ? U16(data + 2) : 0;
      Head(st, id, uint16_t(keep));
      Bytes(st, data, keep);
      // Past the four-byte head and the data; the eight bytes read next are only a look ahead and
      // do not move the cursor.
      const uint32_t next = e.position + 4 + length;
      ReadWord(st);
      ReadWord(st);
      const uint8_t nextColumn = ReadByte(st);
      ReadByte(st);
      const uint16_t nextRow = ReadWord(st);
      if (nextRow == recordRow && !(nextColumn == 0xFF && nextRow == 0xFFFF)) {
        e.position = next;
        e.column = nextColumn;
      } else {
        e.position = kNoPosition;
      }
    }
  }
  Head(st, 203, 1);
  Byte(st, sheet);
  ++st.sheets;
  // Empties the cell stream, so the row positions of the next table start afresh.
  Seek(st, st.cellStream, 0, 4);
  st.out = st.cellStream;
  st.row = st.column = 0;
  st.rowCount = 0;
  st.usedColumns = 0;
  // Kept over all sheets because the attributes are written once, at the end, and their protection
  // bit depends on whether any cell was protected.
  st.protectedAny = st.protectedAny || st.tableProtected;
  st.tableProtected = false;
}

// ---- Tokens ------------------------------------------------------------------------------------

void ReadLine(LineRecord& l, const uint8_t* p) {
  l.style = U16(p);
  l.flags = p[2];
  l.colour = {p[3], p[4], p[5]};
}

void BeginTable(State& st, const uint8_t* d) {
  st.tableBegun = true;
  // A nested table only raises the level; the columns and pending cell of the outer table must
  // stay as they are.
  if (st.level++ != 0) return;
  // Heading rows and alignment apply to the whole notebook and are taken from the first table
  // alone.
  if (!st.sheets) {
    st.headingRows = U16(d + 15);
    const unsigned alignment = d[0] & 7;
    if (alignment == 3) st.flag244 = true;
    if (alignment == 2) st.flag250 = true;
  }
  const unsigned count = U16(d + 1);
  st.columnCount = int(count > kColumns ? kColumns : count);
  const uint8_t tableFlags = d[537];
  for (int c = 0; c < kColumns; ++c) {
    Column& col = st.columns[c];
    col = Column{};
    if (c < st.columnCount) {
      col.width = U16(d + 23 + 2 * c);
      col.attrWord = U16(d + 151 + 2 * c);
      col.justification = d[279 + c];
      col.numType = U16(d + 345 + 2 * c);
      col.flagByte = d[473 + c];
    }
    col.flags = 3;
    col.tableFlags = tableFlags;
    col.firstRow = col.lastRow = -1;
  }
  st.named = false;
  std::memset(st.name, 0, sizeof st.name);
  if (tableFlags & 0x80) {
    st.s->copyName(st.name, d + 538, 80);
    st.named = true;
  }
  for (int c = 0; c < st.columnCount; ++c) {
    Column& col = st.columns[c];
    Cell stand{};
    stand.flags = col.flags;
    stand.attrWord = col.attrWord;
    stand.numType = col.numType;
    stand.justification = col.justification;
    stand.colFlags = col.tableFlags;
    stand.span = 1;
    // Computing the column defaults can set an alignment mark, which must not leak into the first
    // cell.
    const char prefix = st.prefix;
    ComputeAttribute(st, stand, c);
    st.prefix = prefix;
    col.defaultAttr = st.attribute;
  }
  st.span = 1;
  st.row = -1;
  st.column = -1;
  st.rowWrote = false;
  st.rowCount = 0;
  st.usedColumns = 0;
}

void BeginCell(State& st, const uint8_t* d) {
  // The previous cell has to go out first: everything below overwrites its properties and the line
  // records its attribute is computed from.
  WritePending(st);
  Cell& c = st.cell;
  c.flags = d[0];
  const unsigned index = d[1];
  const unsigned spanField = d[2] & 63;
  // A span field of 0 counts as one column, yet the loop below then leaves the line records
  // unchanged.
  c.span = uint8_t(spanField ? spanField : 1);
  c.attrWord = U16(d + 4);
  c.justification = d[6];
  c.colFlags = d[1033];
  std::memcpy(&c.value, d + 1036, 8);
  c.numType = U16(d + 1044);
  std::memcpy(c.shading, d + 1047, 9);
  st.span = c.span;
  st.textLength = 0;
  st.prefix = 0;
  // Cells at column 64 and beyond have no column record: they are passed over.
  if (index >= kColumns) {
    st.ignoredCell = true;
    st.column = int(index);
    return;
  }
  st.ignoredCell = false;
  st.column = int(index);
  for (unsigned k = 0; k < spanField && index + k < kColumns; ++k)
    for (int side = 0; side < 4; ++side) ReadLine(st.columns[index + k].lines[side], d + 1056 + 7 * side);
  st.columns[index].flagByte = c.colFlags;
}

void FontChange(State& st, const uint8_t* d) {
  FontRecord& f = *st.font;
  f.size = U16(d + 21);
  const uint8_t style = d[23];
  // The token's bits are replaced, not added to; bits set by tokens 195 and 196 live apart and
  // survive a font change.
  f.tokenBits = 0;
  if (style >= 96) f.tokenBits |= 0x1000;
  if (style & 2) f.tokenBits |= 0x200;
  if (style & 4) f.tokenBits |= 0x80;
  if (style & 8) f.tokenBits |= 0x100;
  char face[32] = "";
  std::memcpy(face, d + 156, 31);
  face[31] = 0;
  st.s->copyText(f.face, face, 31);
  f.face[31] = 0;
}

void Capture(State& st, uint8_t sub) {
  // The same token opens and closes a capture. The text collects in the cell's buffer, which
  // OnToken empties after each call, and is cut to 127 bytes here.
  st.capture = !st.capture;
  if (st.capture) {
    st.font = &st.hfFont;
  } else {
    st.font = &st.cellFont;
    char captured[kHeaderMost + 1];
    const unsigned n = st.textLength < kHeaderMost ? st.textLength : kHeaderMost;
    std::memcpy(captured, st.text, n);
    captured[n] = 0;
    if (sub == 0) {
      st.s->copyText(st.header, captured, kHeaderMost);
      st.header[kHeaderMost] = 0;
      st.hasHeader = true;
    } else {
      st.s->copyText(st.footer, captured, kHeaderMost);
      st.footer[kHeaderMost] = 0;
      st.hasFooter = true;
    }
  }
}

uint16_t OnToken(WcvtConversion* conversion) {
  State* ps = gState;
  if (!ps || !conversion || !conversion->token) return 0;
  State& st = *ps;
  const WcvtToken& tk = *conversion->token;
  const uint8_t code = tk.code, sub = tk.subCode;
  const auto* d = static_cast<const uint8_t*>(tk.data);
  // Handled before the test below, as a suppressed passage could otherwise never be ended.
  if (code == 218 && sub <= 4) st.suppress ^= uint8_t(1u << sub);
  if (st.suppress || st.sheets >= st.sheetLimit) return 0;
  // Margins and page settings count only before the first table and outside headers and footers.
  const bool pageTokens = !st.capture && !st.tableBegun;
  switch (code) {
    case 0:
      for (unsigned k = 0; k < tk.count && d; ++k) {
        const uint16_t ch = U16(d + 2 * k);
        // Codes from 0xF000 up are not text: a few of them become a blank and the rest are
        // dropped.
        if (ch < 0xF000)
          Append(st, ch);
        else if ((ch >= 0xFF03 && ch <= 0xFF07) || ch == 0xFF09)
          Append(st, ' ');
      }
      break;
    case 10: case 11: case 12: case 13: case 140: case 153: case 160: Append(st, ' '); break;
    case 169: case 170: case 171: case 172: case 173: case 174: Append(st, '-'); break;
    case 195:
      if (d[0] < 16) st.font->onOffBits = uint16_t(st.font->onOffBits | 1u << d[0]);
      break;
    case 196:
      if (d[0] < 16) st.font->onOffBits = uint16_t(st.font->onOffBits & ~(1u << d[0]));
      break;
    case 208:
      if (sub == 6) {
        st.cell.justification = d[0];
        st.cell.flags |= 1;
      } else if (sub == 1 && pageTokens) {
        if (U16(d)) st.margins[0] = U16(d), st.margins[1] = U16(d + 2);
      } else if (sub == 5 && pageTokens) {
        const uint16_t v = U16(d) / 2, w = U16(d + 2) / 2;
        if (v) st.margins[2] = st.margins[4] = v, st.margins[3] = st.margins[5] = w;
      } else if (sub == 11 && pageTokens) {
        st.flagPage = d[87] != 0;
      }
      break;
    case 209:
      if (sub == 1) FontChange(st, d);
      if (sub == 0) st.font->colour = {d[0], d[1], d[2]};
      break;
    case 210:
      if (sub == 11) BeginTable(st, d);
      break;
    case 213:
      if ((sub == 0 || sub == 2) && !st.tableBegun) Capture(st, sub);
      st.textLength = 0;
      break;
    case 220:
    case 221:
      // The end of a table inside a table closes it without a sheet of its own.
      if (st.level > 1) {
        if (sub == 2) --st.level;
        break;
      }
      if (st.level != 1) break;
      if (sub == 0) BeginCell(st, d);
      if (sub == 3 && code == 221) st.pageBreak = true;
      if (sub == 1 || (sub == 3 && code == 221)) {
        // EndRow closes the previous row and clears the row flags, so the new row's flags and
        // height can be stored only afterwards. For the first row it just moves from -1 to 0.
        EndRow(st);
        st.rowFlags = d[0] & 3;
        st.rowHeight = U16(d + 1);
      }
      if (sub == 2) EndTable(st);
      break;
    case 252:
      if (sub == 6 && (d[1] & 15) == 1) st.flag243 = true;
      if (sub == 12) FontChange(st, d + 100);
      break;
    case 253:
      if (sub == 4) st.numberFormats = d[0] != 0;
      if (sub == 22) {
        auto* l = static_cast<LineStyle*>(Carve(st, sizeof(LineStyle)));
        if (!l) break;
        l->id = U16(d);
        uint8_t kind = d[2];
        if (kind > 2) kind = 2;
        // Kinds above 2 are capped first, so 3 can arise only from a kind 1 line whose width field
        // exceeds 16.
        if (kind == 1 && U16(d + 156) > 16) kind = 3;
        l->kind = kind;
        l->colour = {d[5], d[6], d[7]};
        l->next = st.lineStyles;
        st.lineStyles = l;
      }
      break;
    default: break;
  }
  return st.error;
}

// ---- The notebook ------------------------------------------------------------------------------

void FontBody(State& st, const FontEntry& f) {
  Word(st, f.points);
  Word(st, f.flags);
  char face[32] = {};
  const unsigned n = st.s->stringLength(f.face);
  // Two words and a 32-byte name padded with zeros make the 36 bytes announced by the callers;
  // longer names are cut to 31 so that a zero remains.
  std::memcpy(face, f.face, n < 31 ? n : 31);
  Bytes(st, face, 32);
}

void WriteNotebook(State& st) {
  st.out = st.conversion->output;
  const int H = st.headingRows;
  Head(st, 0, 2);
  Word(st, st.newer ? 4098 : 4097);
  Head(st, 201, 2);
  Word(st, st.newer ? 1536 : 1);
  // OnFinish calls this only with at least one sheet, so the subtraction cannot wrap.
  const uint8_t lastSheet = uint8_t(st.sheets - 1);
  const uint8_t lastColumn = uint8_t(st.largestColumn < 0 ? 0 : st.largestColumn);
  const uint16_t lastRow = uint16_t(st.largestRow < 0 ? 0 : st.largestRow);
  Head(st, 6, 8);
  Byte(st, 0), Byte(st, 0), Word(st, 0);
  Byte(st, lastColumn), Byte(st, lastSheet), Word(st, lastRow);
  for (unsigned k = 0; k < st.fontCount; ++k) {
    Head(st, 207, 36);
    FontBody(st, st.fonts[k]);
  }
  Head(st, 230, 21);
  Word(st, 8);
  Bytes(st, "TMonth' 'D', 'YYYY", 19);
  static const char* const kStyles[11] = {"Normal",    "Comma",     "Currency", "Percent", "Fixed",    "Date",
                                          "Heading 1", "Heading 2", "Total",    "Comma0",  "Currency0"};
  for (unsigned k = 0; k < 11; ++k) {
    const unsigned n = unsigned(std::strlen(kStyles[k]));
    Head(st, 208, uint16_t(4 + n + 1));
    // Style k + 1 uses attribute k + 1. This holds because WcvtDrvrInitTo interns its eleven
    // defaults in this order before any cell is seen.
    Word(st, uint16_t(k + 1));
    Word(st, uint16_t(k + 1));
    Bytes(st, kStyles[k], n + 1);
  }
  for (unsigned k = 0; k < st.attributeCount; ++k) {
    uint8_t a[10];
    std::memcpy(a, st.attributes[k], 10);
    // With no protected cell in the notebook the bit is flipped in every attribute, the built-in
    // ones included.
    if (!st.protectedAny) a[6] ^= 1;
    if (!st.newer) {
      Head(st, 206, 8);
      Bytes(st, a, 8);
    } else {
      // The newer layout keeps the mark for coloured lines in an extra word, so it moves out of
      // byte 1; 10 + 2 bytes make the 12 announced.
      const bool lined = a[1] & 0x40;
      a[1] &= uint8_t(~0x40);
      Head(st, 206, 12);
      Bytes(st, a, 10);
      Word(st, lined ? 4 : 0);
    }
  }
  Head(st, 265, 1);
  Byte(st, 0);
  if (st.hasHeader) {
    const unsigned n = st.s->stringLength(st.header);
    Head(st, 38, uint16_t(n + 1));
    Bytes(st, st.header, n + 1);
  }
  if (st.hasFooter) {
    const unsigned n = st.s->stringLength(st.footer);
    Head(st, 37, uint16_t(n + 1));
    Bytes(st, st.footer, n + 1);
  }
  if (st.hfFont.computed) {
    Head(st, 252, 36);
    FontBody(st, st.hfFont.entry);
  }
  Head(st, 40, 12);
  for (uint16_t m : st.margins) Word(st, uint16_t(m * 6 / 5));
  if (st.flag243) Head(st, 243, 1), Byte(st, 0);
  if (st.flag244) Head(st, 244, 1), Byte(st, 1);
  if (st.flag250) Head(st, 250, 1), Byte(st, 1);
  if (st.flagPage) Head(st, 247, 1), Byte(st, 0);
  if (H > 0) {
    Head(st, 248, 10);
    // With two heading rows this block ends at row 1, and the block of record 26 below starts at
    // row 2.
    Word(st, 4097), Word(st, 0), Word(st, 0), Word(st, 0), Word(st, uint16_t(H - 1));
  }
  Head(st, 26, 10);
  Word(st, 4097);
  Byte(st, 0), Byte(st, 0), Word(st, uint16_t(H > 0 ? H : 0));
  Byte(st, lastColumn), Byte(st, lastSheet), Word(st, lastRow);
  Head(st, 240, 4);
  Word(st, 0), Word(st, 1);
  Head(st, 251, 0);
  // Flushed before the host appends to the same stream, so that the sheets land after the records
  // written so far.
  if (!st.error) st.error = st.s->flush(st.out);
  Seek(st, st.sheetStream, 0, 0);
  if (!st.error) st.error = st.s->copyStream(st.sheetStream, st.out, 0);
  Head(st, 1, 0);
  if (!st.error) st.error = st.s->flush(st.out);
}

uint16_t OnFinish(WcvtConversion* conversion) {
  State* ps = gState;
  if (!ps) return 0;
  State& st = *ps;
  if (st.sheets)
    WriteNotebook(st);
  else if (!st.error)
    st.error = kWcvtNothingToConvert;
  WcvtServices* s = st.s;
  s->status(conversion, st.status, 1);
  s->closeStream(&st.cellStream);
  s->closeStream(&st.sheetStream);
  FreePool(st);
  // The result is copied out because the state holding it is destroyed and freed before the
  // return.
  const uint16_t result = st.error;
  gState = nullptr;
  st.~State();
  s->free(&conversion->state);
  return result;
}

}  // namespace

TABRILLAPI uint16_t WcvtDrvrInitTo(WcvtConversion* conversion) {
  WcvtDriverRecord* driver = conversion->driver;
  WcvtServices* s = conversion->services;
  driver->tokenHandler = &OnToken;
  driver->finishHandler = &OnFinish;
  if (uint16_t r = s->allocate(&conversion->state, uint32_t(sizeof(State)))) return r;
  State& st = *new (conversion->state) State{};
  gState = &st;
  // Undoes what has been set up so far. State{} starts the stream handles at 0, so a stream that
  // was not opened is not closed.
  auto fail = [&](uint16_t r) {
    if (st.sheetStream) s->closeStream(&st.sheetStream);
    if (st.cellStream) s->closeStream(&st.cellStream);
    FreePool(st);
    gState = nullptr;
    s->free(&conversion->state);
    return r;
  };
  st.s = s;
  if (uint16_t r = s->openStream(&st.sheetStream, 0, 0)) return fail(r);
  if (uint16_t r = s->openStream(&st.cellStream, 0, 0)) return fail(r);
  st.conversion = conversion;
  st.status = driver->status;
  // The host's own status, saved just above, is handed back by OnFinish.
  s->status(conversion, -1, 1);
  st.newer = driver->targetRevision > 841;
  // Each list has room for one entry more than its limit. The pool zeroes them and keeps them at
  // fixed addresses until FreePool.
  st.fonts = static_cast<FontEntry*>(Carve(st, 256 * sizeof(FontEntry)));
  st.attributes = static_cast<uint8_t(*)[10]>(Carve(st, 8192 * 10));
  st.rows = static_cast<RowEntry*>(Carve(st, 8192 * sizeof(RowEntry)));
  if (!st.fonts || !st.attributes || !st.rows) return fail(st.error ? st.error : 1);
  static const uint8_t kDefaults[11][10] = {
      {0x02, 0x00, 0x03, 0x30, 0x01, 0x00, 0xFE, 0x01, 0x00, 0x00},
      {0x52, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x02, 0x00, 0x00},
      {0x32, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x03, 0x00, 0x00},
      {0x42, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x04, 0x00, 0x00},
      {0x12, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x05, 0x00, 0x00},
      {0x78, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x06, 0x00, 0x00},
      {0x02, 0x00, 0x03, 0x30, 0x02, 0x00, 0x10, 0x07, 0x00, 0x00},
      {0x02, 0x00, 0x03, 0x30, 0x03, 0x00, 0x10, 0x08, 0x00, 0x00},
      {0x02, 0x00, 0x03, 0x30, 0x01, 0x08, 0x20, 0x09, 0x00, 0x00},
      {0x50, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x0A, 0x00, 0x00},
      {0x30, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x0B, 0x00, 0x00}};
  for (const auto& a : kDefaults) InternAttribute(st, a);
  // These three must come first and in this order: byte 4 of the defaults above names them as
  // fonts 1, 2 and 3.
  InternFont(st, {"Arial", 10, 0});
  InternFont(st, {"Arial", 18, 1});
  InternFont(st, {"Arial", 12, 1});
  BuildCandidates();
  // The default font record: 10 points in host units, black.
  FontRecord font{};
  std::memcpy(font.face, "Arial", 6);
  font.size = 500;
  st.cellFont = st.hfFont = font;
  // Capture switches this pointer to the header font and back, so font tokens change whichever
  // record is current.
  st.font = &st.cellFont;
  static const uint16_t kMargins[6] = {480, 480, 400, 400, 600, 600};
  std::memcpy(st.margins, kMargins, sizeof kMargins);
  st.numberFormats = true;
  st.out = st.cellStream;
  st.sheetLimit = kSheetLimit;
  st.row = st.column = -1;
  st.largestRow = st.largestColumn = -1;
  st.headingRows = 0;
  st.span = 1;
  st.cell.span = 1;
  return st.error;
}

TABRILLAPI int32_t DllRegisterServer() { return 0; }
TABRILLAPI int32_t DllUnregisterServer() { return 0; }
