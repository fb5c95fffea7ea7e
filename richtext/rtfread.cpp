// RTF reader: a buffered tokenizer over a record stream, the control-word table, and a parser
// with a stack of group states that turns fonts, colours and paragraph settings into runs of
// the text it inserts at the caret.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "internal.h"
#include "rtfwordids.h"
#include "win32/textconv.h"

namespace rt {
const TokenWord kRtfWords[71] = {
#include "rtfwords.inc"
};

int rtfWordIndex(const char* k, int n) {
  int lo = 0, hi = 70;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = std::strncmp(kRtfWords[mid].keyword, k, n);
    if (c == 0 && kRtfWords[mid].keyword[n] != 0) c = 1;
    if (c == 0) return mid;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -3;
}
}  // namespace rt

using namespace rt;

namespace {

enum : int { kText = -1, kEnd = -2, kUnknown = -3, kClose = -5, kOpen = -6 };

// Words outside the writer's table that documents of other programs carry: line breaks,
// Unicode characters with their fallback count, typographic characters, and destinations that
// hold no text of the document, and the character sets other than ANSI, which a header may
// name. Their token values follow the table's.
enum : int { kExtraBase = 71, kLine = kExtraBase, kUnicode, kUnicodeSkip, kSpecial, kDestination, kOtherCharSet };
struct ExtraWord {
  const char* keyword;
  int value;
  WCHAR character;  // kSpecial: the character it stands for
};
const ExtraWord kExtraWords[] = {
    {"bullet", kSpecial, 0x2022},
    {"colorschememapping", kDestination, 0},
    {"datastore", kDestination, 0},
    {"emdash", kSpecial, 0x2014},
    {"endash", kSpecial, 0x2013},
    {"filetbl", kDestination, 0},
    {"fldinst", kDestination, 0},
    {"generator", kDestination, 0},
    {"latentstyles", kDestination, 0},
    {"ldblquote", kSpecial, 0x201C},
    {"line", kLine, 0},
    {"listoverridetable", kDestination, 0},
    {"listtable", kDestination, 0},
    {"lquote", kSpecial, 0x2018},
    {"mac", kOtherCharSet, 0},
    {"object", kDestination, 0},
    {"pc", kOtherCharSet, 0},
    {"pca", kOtherCharSet, 0},
    {"pgdsctbl", kDestination, 0},
    {"rdblquote", kSpecial, 0x201D},
    {"revtbl", kDestination, 0},
    {"rquote", kSpecial, 0x2019},
    {"rsidtbl", kDestination, 0},
    {"themedata", kDestination, 0},
    {"u", kUnicode, 0},
    {"uc", kUnicodeSkip, 0},
    {"xmlnstbl", kDestination, 0},
};
const ExtraWord* extraWord(const char* k, int n) {
  for (const ExtraWord& w : kExtraWords)
    if (int(std::strlen(w.keyword)) == n && std::strncmp(w.keyword, k, n) == 0) return &w;
  return nullptr;
}
// The class of a token: the table's for its words, 3 for characters, 5 for skipped
// destinations, 4 for the Unicode words (the parser handles them), the character sets and words
// it does not know.
int tokenClass(int value) {
  if (value >= 0 && value < kExtraBase) return kRtfWords[value].cls;
  if (value == kLine || value == kSpecial || value == kText) return 3;
  if (value == kDestination) return 5;
  if (value == kUnicode || value == kUnicodeSkip || value == kOtherCharSet || value == kUnknown) return 4;
  return 6;
}
// The byte of a code page for a Unicode character: 0 when the page has none. ASCII is
// itself in every page, the others are looked up in single-byte pages only (page 0 for none).
int byteIn(unsigned page, long unicode) {
  if (unicode < 0) unicode += 65536;
  if (unicode <= 0 || unicode > 0xFFFF) return 0;
  if (unicode < 0x80) return int(unicode);
  if (page == 0) return 0;
  const WCHAR wide = WCHAR(unicode);
  char byte = 0;
  BOOL usedDefault = FALSE;
  if (WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, &wide, 1, &byte, 1, nullptr, &usedDefault) != 1 ||
      usedDefault)
    return 0;
  return static_cast<unsigned char>(byte);
}

// The character sets whose single-byte pages the text can hold a character in, the system's
// own first.
const BYTE kHeldCharSets[] = {ANSI_CHARSET,   EASTEUROPE_CHARSET, RUSSIAN_CHARSET, GREEK_CHARSET,
                              TURKISH_CHARSET, BALTIC_CHARSET,     HEBREW_CHARSET,  ARABIC_CHARSET,
                              VIETNAMESE_CHARSET, THAI_CHARSET};

// The double-byte code page of a font character set of East Asia; 0 for the others.
unsigned doubleBytePage(BYTE charSet) {
  switch (charSet) {
    case SHIFTJIS_CHARSET: return 932;
    case HANGUL_CHARSET: return 949;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case JOHAB_CHARSET: return 1361;
    default: return 0;
  }
}

constexpr int kMaxStates = 20;
constexpr int kMaxColours = 40;
constexpr int kMaxFonts = 40;
// The theme fonts of word processors' documents since 2007 (major and minor faces for Latin, East Asian,
// high-ANSI and complex scripts: 31500 .. 31507; the range leaves room for more).
constexpr int kFirstThemeFont = 31500, kLastThemeFont = 31519;
constexpr int kMaxOpenGroups = 30000;
constexpr size_t kMaxNames = 64 * 1024;
constexpr size_t kMaxTabs = 64;

struct Token {
  int value = kEnd;
  int param = 0;
  bool hasParam = false;
  const char* text = nullptr;
  int length = 0;
  char chars[2] = {};
  int charCount = 0;
};

struct Reader {
  BIOSTRUCT* stream;
  int32_t left;  // bytes still to take; -1 without limit
  std::string buf;
  size_t pos = 0;
  bool eof = false;
  int error = 0;

  int refill() {
    if (eof) return 0;
    if (breakHit()) return ESERR_BREAK;
    buf.erase(0, pos);
    pos = 0;
    int32_t want = 2048;
    if (left >= 0) want = std::min(want, left);
    if (want <= 0) {
      eof = true;
      return 0;
    }
    size_t old = buf.size();
    buf.resize(old + want);
    int rc = bioRead(stream, &buf[old], want);
    if (rc) {
      buf.resize(old);
      return rc;
    }
    int32_t got = stream->transferCount;
    buf.resize(old + got);
    if (left >= 0) left -= got;
    if (got < want || left == 0) eof = true;
    return 0;
  }
  // The byte i places ahead, 0 past the end.
  unsigned char at(size_t i) {
    while (pos + i >= buf.size() && !eof && !error) error = refill();
    return pos + i < buf.size() ? static_cast<unsigned char>(buf[pos + i]) : 0;
  }
};

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The next token; text tokens point into the buffer until the next call.
int nextToken(Reader& r, Token& t, std::string& textBuf) {
  t = Token{};
  if (r.at(0) < 100 && !r.eof) r.at(100);  // keeps a control word with its parameter in one piece
  for (;;) {
    unsigned char c = r.at(0);
    if (r.error) return r.error;
    if (c == '\r' || c == '\n') {
      ++r.pos;
      continue;
    }
    break;
  }
  unsigned char c = r.at(0);
  if (r.error) return r.error;
  if (c == 0) {
    t.value = kEnd;
    return 0;
  }
  if (c == '{' || c == '}') {
    ++r.pos;
    t.value = c == '{' ? kOpen : kClose;
    return 0;
  }
  if (c != '\\') {
    textBuf.clear();
    for (;;) {
      unsigned char d = r.at(0);
      if (r.error) return r.error;
      if (d == 0 || d == '\r' || d == '\n' || d == '\\' || d == '{' || d == '}') break;
      textBuf += char(d);
      ++r.pos;
    }
    t.value = kText;
    t.text = textBuf.data();
    t.length = int(textBuf.size());
    return 0;
  }
  ++r.pos;
  unsigned char k = r.at(0);
  if (r.error) return r.error;
  char word[33];
  int n = 0;
  if ((k >= 'a' && k <= 'z') || (k >= 'A' && k <= 'Z')) {
    size_t i = 0;
    for (;; ++i) {
      unsigned char d = r.at(i);
      if (!((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z'))) break;
      if (n < 32) word[n++] = char(d);
    }
    word[n] = 0;
    bool neg = false;
    if (r.at(i) == '-' && i < 100) neg = true, ++i;
    int16_t value = 0;
    bool digits = false;
    while (i < 100) {
      unsigned char d = r.at(i);
      if (d < '0' || d > '9') break;
      value = int16_t(value * 10 + (d - '0'));
      digits = true;
      ++i;
    }
    // One space right after the word is its delimiter; anything else (a line break, a brace)
    // ends it too and stays what it is.
    if (r.at(i) == ' ') ++i;
    r.pos += i;
    t.hasParam = digits;
    t.param = neg ? -value : value;
    t.value = rtfWordIndex(word, n);
    if (t.value == kUnknown) {
      if (const ExtraWord* w = extraWord(word, n)) {
        t.value = w->value;
        if (w->value == kSpecial) {
          const int c = byteIn(1252, w->character);
          t.chars[0] = char(c ? c : '?');
          t.charCount = 1;
        }
      }
    }
    if (r.error) return r.error;
  } else {
    if (k == 0) {
      t.value = kUnknown;
      return 0;
    }
    if (k == '\r' || k == '\n') {
      // A backslash before a line end ends the paragraph.
      ++r.pos;
      t.value = kLine;
      t.chars[0] = '\r', t.chars[1] = '\n', t.charCount = 2;
      return r.error;
    }
    word[0] = char(k);
    word[1] = 0;
    ++r.pos;
    t.value = rtfWordIndex(word, 1);
    t.chars[0] = char(k);
    t.charCount = 1;
  }
  switch (t.value) {
    case W_QUOTE: {
      int h1 = hexValue(r.at(0)), h2 = hexValue(r.at(1));
      if (h1 >= 0 && h2 >= 0) {
        t.chars[0] = char(h1 * 16 + h2);
        r.pos += 2;
        t.charCount = 1;
      } else {
        t.charCount = 0;
      }
      break;
    }
    case 2:  // -
    case 4:  // _
      t.chars[0] = '-', t.charCount = 1;
      break;
    case 8:   // cell
    case 55:  // tab
      t.chars[0] = '\t', t.charCount = 1;
      break;
    case 40:  // par
    case 50:  // row
    case kLine:
      t.chars[0] = '\r', t.chars[1] = '\n', t.charCount = 2;
      break;
    case 70:  // ~
      t.chars[0] = ' ', t.charCount = 1;
      break;
    default: break;
  }
  return r.error;
}

struct GroupState {
  int font = 0;
  int size = 24;
  int attributes = 0x01;
  int colour = 0;
  ParagraphRecord para{};
  std::vector<TabStop> tabs;
  int openGroups = 0;
  int pending = 0;
  int unicodeSkip = 1;  // characters that stand in for a Unicode character (\uc)
};

struct FontEntry {
  uint8_t family = 0;
  std::string name;
  uint8_t charSet = 0;
  int codePage = 0;
  bool set = false;
};

struct Parser {
  RichTextStore* s;
  Reader r;
  std::string textBuf;
  std::vector<GroupState> states;
  int deff = 0;
  int32_t inserted = 0;
  int32_t lastChar = 0, lastColour = 0, lastRuler = 0;
  int appliedFont = -1, appliedSize = -1, appliedAttr = -1, appliedColour = -1;
  // The character set that a Unicode character outside the font's own set is shown in (the
  // state's font in that set), while it is inserted; -1 otherwise.
  int heldIn = -1, appliedHeldIn = -1;
  std::vector<COLORREF> colours{0};
  std::map<int, FontEntry> fonts;  // by number: 0 .. kMaxFonts - 1 and the theme fonts
  size_t nameBytes = 0;
  std::vector<Run> fontRuns, colourRuns, rulerRuns;
  std::vector<uint32_t> madeRulers;
  bool tabDef = false;
  TabStop tab{};
  char decimal = '.';
  int fallback = 0;  // stand-in characters of the last Unicode character still to drop
  bool dropTrail = false;  // the next byte is the second of a double-byte character shown as "?"
  std::string text;  // the inserted characters so far (for paragraph starts)

  GroupState& top() { return states.back(); }

  // The character of a symbol font (character set 2) for a Unicode character of the private
  // range U+F020 .. U+F0FF those fonts' characters take (a list's bullet is U+F0B7): 0 in
  // another font.
  int symbolOf(long unicode) const {
    if (unicode < 0) unicode += 65536;
    const FontEntry* f = entryOf(states.back().font);
    return f && f->charSet == SYMBOL_CHARSET && unicode >= 0xF020 && unicode <= 0xF0FF ? int(unicode & 0xFF) : 0;
  }

  // A Unicode character replaces its stand-ins where the text can hold it: as a byte of its
  // font's character set, a symbol font's character, or a byte of another single-byte set in
  // which the font then shows it. Others (those of the double-byte sets) are shown by their
  // stand-ins, or by "?" in a font of a double-byte set.
  int unicodeChar(long unicode) {
    FontEntry e;
    const bool known = entryFor(top(), e);
    const BYTE own = known ? e.charSet : BYTE(ANSI_CHARSET);
    int c = own == SYMBOL_CHARSET ? 0 : byteIn(vrplat::CodePageOfCharSet(own), unicode);  // 0: a double-byte set
    if (!c) c = symbolOf(unicode);
    if (c) {
      char ch = char(c);
      fallback = top().unicodeSkip;
      return insert(&ch, 1);
    }
    for (BYTE set : kHeldCharSets) {
      if (set == own) continue;
      c = byteIn(vrplat::CodePageOfCharSet(set), unicode);
      if (!c) continue;
      char ch = char(c);
      fallback = top().unicodeSkip;
      flushFont();
      heldIn = set;
      int rc = insert(&ch, 1);
      flushFont();
      heldIn = -1;
      return rc;
    }
    // The stand-ins in a double-byte font are that set's bytes: "?" shows the character.
    if (known && doubleBytePage(own)) {
      fallback = top().unicodeSkip;
      return insert("?", 1);
    }
    return 0;
  }

  int ownState() {
    if (top().openGroups == 0) return 0;
    if (int(states.size()) >= kMaxStates) return ESERR_INTERNAL;
    top().openGroups--;
    GroupState copy = top();
    copy.openGroups = 0;
    copy.pending = 0;
    states.push_back(copy);
    return 0;
  }

  const FontEntry* entryOf(int number) const {
    auto f = fonts.find(number);
    return f != fonts.end() && f->second.set ? &f->second : nullptr;
  }

  // The state's font; a number the table does not hold (one past the 40 kept) keeps the size
  // and attributes in the face of the default font.
  // The font entry of a state: the table's, or the default font's.
  bool entryFor(const GroupState& g, FontEntry& e) const {
    if (const FontEntry* f = entryOf(g.font)) {
      e = *f;
      return true;
    }
    FontRec rec{};
    if (fonGetCatFont(nullptr, fonGetDefaultFont(3), &rec) != 0) return false;
    e.name = rec.faceName;
    e.family = rec.pitchAndFamily;
    e.charSet = rec.charSet;
    return true;
  }

  FontId fontFor(const GroupState& g) {
    FontEntry e;
    if (!entryFor(g, e)) return fonGetDefaultFont(3);
    if (heldIn >= 0) e.charSet = BYTE(heldIn);
    FontId id = 0;
    SHORT twips = SHORT(std::clamp(g.size * 10, 0, 32767));
    if (!e.name.empty() &&
        fonPutRTFFont(nullptr, e.name.c_str(), twips, BYTE(g.attributes), e.family, e.charSet, &id) == 0 && id)
      return id;
    return fonGetDefaultFont(3);
  }

  void flushFont() {
    const GroupState& g = top();
    if (g.font == appliedFont && g.size == appliedSize && g.attributes == appliedAttr && heldIn == appliedHeldIn) {
      lastChar = inserted;
      return;
    }
    if (inserted > lastChar || fontRuns.empty()) {
      fontRuns.push_back({lastChar, fontFor(g), 0});
      appliedFont = g.font, appliedSize = g.size, appliedAttr = g.attributes, appliedHeldIn = heldIn;
    }
    lastChar = inserted;
  }
  void flushColour() {
    const GroupState& g = top();
    if (g.colour == appliedColour) {
      lastColour = inserted;
      return;
    }
    if (inserted > lastColour || colourRuns.empty()) {
      COLORREF c = g.colour >= 0 && g.colour < int(colours.size()) ? colours[g.colour] : 0;
      colourRuns.push_back({lastColour, c, 0});
      appliedColour = g.colour;
    }
    lastColour = inserted;
  }
  int flushRuler() {
    if (inserted == lastRuler && !rulerRuns.empty()) return 0;
    RulerRecord ru{};
    ru.para = top().para;
    ru.para.firstLine = ru.para.firstLine + ru.para.leftIndent;
    if (ru.para.firstLine < 0) ru.para.firstLine = 0;
    if (ru.para.leftIndent < 0) ru.para.leftIndent = 0;
    if (ru.para.rightIndent < 0) ru.para.rightIndent = 0;
    TabSet* set = nullptr;
    if (!top().tabs.empty()) {
      set = ruNewTabSet(int(top().tabs.size()));
      if (!set) return ESERR_NOMEM;
      std::copy(top().tabs.begin(), top().tabs.end(), set->stops);
    }
    ru.tabs = set;
    uint32_t h = 0;
    int rc = ruInsert(&ru, &h);
    ruFreeTabSet(set);
    if (rc) return rc;
    // The ruler covers the paragraphs of the range: its run starts where the first begins.
    int32_t st = lastRuler;
    while (st > 0 && text[st - 1] != '\n') --st;
    rulerRuns.push_back({st, h, 0});
    lastRuler = inserted;
    return 0;
  }

  // Text of the document: in a font of a double-byte set, whose characters the text cannot
  // hold, each character (a lead byte and the byte after it) is shown as "?".
  int insertText(const char* bytes, int n) {
    FontEntry e;
    const unsigned page = entryFor(top(), e) ? doubleBytePage(e.charSet) : 0;
    if (!page && !dropTrail) return insert(bytes, n);
    std::string shown;
    for (int i = 0; i < n; ++i) {
      if (dropTrail) {
        dropTrail = false;
        continue;
      }
      const BYTE b = BYTE(bytes[i]);
      if (page && IsDBCSLeadByteEx(page, b)) {
        shown += '?';
        dropTrail = true;
      } else {
        shown += char(b);
      }
    }
    return shown.empty() ? 0 : insert(shown.data(), int(shown.size()));
  }

  int insert(const char* bytes, int n) {
    int32_t got = 0;
    if (s->charLimit && s->text.count + n > s->charLimit) return ESERR_LIMIT;
    int rc = insertConverted(s, bytes, n, 0, &got);
    if (got) {
      std::string added(got, '\0');
      gsRead(&s->text, gsPos(&s->text) - got, added.data(), got);
      text += added;
    }
    inserted += got;
    return rc;
  }

  int groupClose() {
    if (top().openGroups == 0) {
      if (states.size() == 1) return ESERR_INTERNAL;
      int pend = top().pending;
      if (pend & 0x02) flushColour();
      if (pend & 0x01) flushFont();
      if (pend & 0x04) {
        int rc = flushRuler();
        if (rc) return rc;
      }
      states.pop_back();
      return 0;
    }
    top().openGroups--;
    return 0;
  }

  int skipGroup() {
    int depth = 1;
    Token t;
    while (depth > 0) {
      int rc = nextToken(r, t, textBuf);
      if (rc) return rc;
      if (t.value == kEnd) return 0;
      if (t.value == kOpen) ++depth;
      if (t.value == kClose) --depth;
    }
    return 0;
  }

  int colourTable() {
    COLORREF building = GetSysColor(COLOR_WINDOWTEXT);
    size_t next = 0;
    Token t;
    for (;;) {
      int rc = nextToken(r, t, textBuf);
      if (rc) return rc;
      if (t.value == kEnd) return 0;
      if (t.value == kClose) return groupClose();
      if (t.value == kOpen) {
        rc = skipGroup();
        if (rc) return rc;
        continue;
      }
      int v = std::clamp(t.param, 0, 255);
      if (t.value == W_RED)
        building = (building & 0xFFFF00) | v;
      else if (t.value == W_GREEN)
        building = (building & 0xFF00FF) | (v << 8);
      else if (t.value == W_BLUE)
        building = (building & 0x00FFFF) | (v << 16);
      else if (t.value == kText) {
        if (next < size_t(kMaxColours)) {
          if (next < colours.size())
            colours[next] = building;
          else
            colours.push_back(building);
          ++next;
        }
        building = GetSysColor(COLOR_WINDOWTEXT);
      }
    }
  }

  int fontEntry(int number, Token& t, int* depth) {
    FontEntry e;
    e.codePage = 819;
    for (;;) {
      int rc = nextToken(r, t, textBuf);
      if (rc) return rc;
      if (t.value == kEnd) return 0;
      if (t.value == kClose) {
        --*depth;
        break;
      }
      if (t.value == kOpen) {
        rc = skipGroup();
        if (rc) return rc;
        continue;
      }
      switch (t.value) {
        case W_CPG: e.codePage = t.param; break;
        case W_FNIL:
        case W_FBIDI:
        case W_FTECH: e.family = uint8_t(e.family & 0x0F); break;
        case W_FROMAN: e.family = uint8_t((e.family & 0x0F) | 0x10); break;
        case W_FSWISS: e.family = uint8_t((e.family & 0x0F) | 0x20); break;
        case W_FMODERN: e.family = uint8_t((e.family & 0x0F) | 0x30); break;
        case W_FSCRIPT: e.family = uint8_t((e.family & 0x0F) | 0x40); break;
        case W_FDECOR: e.family = uint8_t((e.family & 0x0F) | 0x50); break;
        case W_FPRQ: e.family = uint8_t((e.family & 0xF0) | (t.param & 0x0F)); break;
        case W_FCHARSET: e.charSet = uint8_t(t.param); break;
        default: break;
      }
      if (t.value == kText) {
        std::string name(t.text, t.length);
        size_t semi = name.find(';');
        bool ends = semi != std::string::npos;
        if (ends) name.resize(semi);
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        if (!name.empty()) e.name += name;
        if (ends) break;
      }
    }
    if (e.name.size() > 31) e.name.resize(31);
    const bool theme = number >= kFirstThemeFont && number <= kLastThemeFont;
    if (((number >= 0 && number < kMaxFonts) || theme) && nameBytes + e.name.size() <= kMaxNames) {
      nameBytes += e.name.size();
      e.set = !e.name.empty();
      if (e.set) fonts[number] = e;
    }
    return 0;
  }

  int fontTable() {
    int depth = 0;
    Token t;
    for (;;) {
      int rc = nextToken(r, t, textBuf);
      if (rc) return rc;
      if (t.value == kEnd) return 0;
      if (t.value == kOpen) {
        ++depth;
        continue;
      }
      if (t.value == kClose) {
        if (depth == 0) return groupClose();
        --depth;
        continue;
      }
      if (t.value == W_F) {
        rc = fontEntry(t.hasParam ? t.param : 0, t, &depth);
        if (rc) return rc;
        if (t.value == kEnd) return 0;
        continue;
      }
      // Words of other programs (theme fonts' \flomajor and the like) before an entry's number,
      // and a group they mark as one to skip.
      if (t.value == kUnknown || t.value >= kExtraBase) continue;
      if (t.value == W_STAR && depth > 0) {
        rc = skipGroup();
        if (rc) return rc;
        --depth;
        continue;
      }
      return ESERR_INTERNAL;
    }
  }

  int charToken(const Token& t) {
    int rc = ownState();
    if (rc) return rc;
    flushFont();
    GroupState& g = top();
    g.pending |= 0x01;
    auto flag = [&](int bit) {
      g.attributes &= ~0x01;
      if (t.hasParam && t.param == 0)
        g.attributes &= ~bit;
      else
        g.attributes |= bit;
    };
    switch (t.value) {
      case W_F: g.font = t.hasParam ? t.param : deff; break;
      case W_FS: g.size = t.hasParam ? t.param : 24; break;
      case W_PLAIN:
        if (g.colour != 0) {
          flushColour();
          g.pending |= 0x02;
        }
        g.font = deff, g.size = 24, g.attributes = 0x01, g.colour = 0;
        break;
      case W_B: flag(0x02); break;
      case W_I: flag(0x04); break;
      case W_STRIKE: flag(0x08); break;
      case W_UL:
      case W_ULDB:
      case W_ULW: flag(0x10); break;
      case W_ULNONE: g.attributes &= ~0x70; break;
      default: break;
    }
    if (g.attributes == 0) g.attributes = 0x01;
    return 0;
  }

  int paraToken(const Token& t) {
    int rc = ownState();
    if (rc) return rc;
    rc = flushRuler();
    if (rc) return rc;
    GroupState& g = top();
    g.pending |= 0x04;
    int v = t.hasParam ? t.param : 0;
    auto startTab = [&] {
      if (!tabDef) tab = {TAB_LEFT, uint8_t(decimal), 0}, tabDef = true;
    };
    switch (t.value) {
      case W_FI: g.para.firstLine = v; break;
      case W_LI: g.para.leftIndent = v; break;
      case W_RI: g.para.rightIndent = v; break;
      case W_QL: g.para.alignment = 0; break;
      case W_QC: g.para.alignment = 1; break;
      case W_QR: g.para.alignment = 2; break;
      case W_QJ: g.para.alignment = 3; break;
      case W_PARD: {
        g.tabs.clear();
        RulerRecord d{};
        uint32_t h = 0;
        ruDefaultRuler(&h);
        ruGetRuler(h, &d);
        g.para = d.para;
        g.para.alignment = 0;
        g.para.spacing = 0;
        break;
      }
      case W_SL: {
        int q = (v < 0 ? -v : v) / 120;
        g.para.spacing = uint8_t(q >= 3 ? std::min(q - 2, 7) : 0);
        break;
      }
      case W_TLDOT:
        startTab();
        tab.kind = uint8_t((tab.kind & 0x1F) | (2 << 5));
        break;
      case W_TLHYPH:
        startTab();
        tab.kind = uint8_t((tab.kind & 0x1F) | (1 << 5));
        break;
      case W_TQC:
        startTab();
        tab.kind = uint8_t((tab.kind & 0xE0) | TAB_CENTRE);
        break;
      case W_TQDEC:
        startTab();
        tab.kind = uint8_t((tab.kind & 0xE0) | TAB_DECIMAL);
        break;
      case W_TQR:
        startTab();
        tab.kind = uint8_t((tab.kind & 0xE0) | TAB_RIGHT);
        break;
      case W_TX:
        startTab();
        if (t.hasParam && g.tabs.size() < kMaxTabs) {
          tab.position = t.param;
          auto it =
              std::find_if(g.tabs.begin(), g.tabs.end(), [&](const TabStop& x) { return x.position >= tab.position; });
          g.tabs.insert(it, tab);
        }
        tabDef = false;
        break;
      default: break;
    }
    return 0;
  }

  int colourToken(const Token& t) {
    int rc = ownState();
    if (rc) return rc;
    flushColour();
    top().pending |= 0x02;
    top().colour = t.hasParam ? t.param : 0;
    return 0;
  }

  int run() {
    GroupState zero;
    zero.font = 0;
    RulerRecord d{};
    uint32_t h = 0;
    ruDefaultRuler(&h);
    ruGetRuler(h, &d);
    zero.para = d.para;
    states.push_back(zero);
    // Font 0 is the default font until the table defines it.
    FontId def = fonGetDefaultFont(2);
    FontRec rec{};
    FontEntry e0;
    if (fonGetCatFont(nullptr, def, &rec) == 0) {
      e0.name = rec.faceName;
      e0.family = rec.pitchAndFamily;
      e0.charSet = rec.charSet;
      e0.set = !e0.name.empty();
    }
    fonts[0] = e0;
    Token t;
    int rc = nextToken(r, t, textBuf);
    if (rc) return rc;
    if (t.value != kOpen) return ESERR_RTFHEADER;
    rc = nextToken(r, t, textBuf);
    if (rc) return rc;
    if (t.value != W_RTF) return ESERR_RTFHEADER;
    top().openGroups = 1;
    // The header's words up to its first group or text may name the character set, ANSI
    // also when none does; the text is read in no other.
    bool header = true;
    for (;;) {
      rc = nextToken(r, t, textBuf);
      if (rc) return rc;
      if (t.value == kEnd) break;
      int cls = tokenClass(t.value);
      if (header) {
        if (t.value == kOtherCharSet) return ESERR_RTFHEADER;
        header = (t.value >= 0 || t.value == kUnknown) && cls != 3;
      }
      if (tabDef && cls != 1) tabDef = false;
      if (cls != 3) fallback = 0, dropTrail = false;
      switch (cls) {
        case 0: rc = charToken(t); break;
        case 1: rc = paraToken(t); break;
        case 2: rc = colourToken(t); break;
        case 3:
          if (fallback > 0) {
            // The stand-ins of a Unicode character already inserted: a text token's bytes,
            // or one character token each.
            int drop = t.value == kText ? std::min(fallback, t.length) : 1;
            fallback -= drop;
            if (t.value == kText && drop < t.length) rc = insertText(t.text + drop, t.length - drop);
            break;
          }
          if (t.value == kText)
            rc = insertText(t.text, t.length);
          else if (t.charCount)
            rc = insertText(t.chars, t.charCount);
          if (t.value == 40 || t.value == 50 || t.value == kLine) tabDef = false;
          break;
        case 4:
          if (t.value == kUnicodeSkip && t.hasParam) {
            rc = ownState();
            if (!rc) top().unicodeSkip = std::max(t.param, 0);
          } else if (t.value == kUnicode && t.hasParam) {
            rc = unicodeChar(t.param);
          }
          break;
        case 5:
          rc = skipGroup();
          if (!rc) rc = groupClose();
          break;
        case 6:
          if (t.value == W_COLORTBL)
            rc = colourTable();
          else if (t.value == W_FONTTBL)
            rc = fontTable();
          else if (t.value == W_DEFF)
            deff = t.param;
          else if (t.value == kOpen) {
            if (top().openGroups >= kMaxOpenGroups)
              rc = ESERR_INTERNAL;
            else
              top().openGroups++;
          } else if (t.value == kClose)
            rc = groupClose();
          break;
      }
      if (rc) return rc;
    }
    // What was inserted last takes the values in force.
    flushColour();
    flushFont();
    return flushRuler();
  }
};

}  // namespace

int rtfRead(RichTextStore* s, BIOSTRUCT* stream, int32_t count) {
  Parser p{s, Reader{stream, count}};
  if (s->charLimit == 0 && false) return 0;
  esSetSelecting(s, 0);
  int32_t at = esCaretPos(s);
  std::vector<Run> before[4];
  for (int k = 0; k < 4; ++k) before[k] = runsOf(s, k);
  gsCheckpoint(&s->text);
  int rc = p.run();
  if (rc) {
    // Nothing of the input stays; a user break is reported as such.
    gsRevert(&s->text);
    gsCheckpoint(&s->text);
    gsCompact(&s->text);
    return rc;
  }
  int32_t m = p.inserted;
  // Paragraphs joined with the text before the caret keep its ruler.
  bool midPara = at > 0 && charAt(s, at - 1) != '\n';
  if (midPara) {
    size_t lf = p.text.find('\n');
    int32_t firstEnd = lf == std::string::npos ? m : int32_t(lf + 1);
    std::vector<Run> kept;
    uint32_t cur = before[RL_RULER][runIndexAt(before[RL_RULER], at)].value;
    kept.push_back({0, cur, 0});
    for (const Run& r : p.rulerRuns)
      if (r.start >= firstEnd) kept.push_back(r);
    p.rulerRuns = kept;
  }
  int r2 = mergeInsertedRuns(s, RL_COLOUR, before[RL_COLOUR], p.colourRuns, at, m);
  if (!r2) r2 = mergeInsertedRuns(s, RL_FONT, before[RL_FONT], p.fontRuns, at, m);
  if (!r2) r2 = mergeInsertedRuns(s, RL_RULER, before[RL_RULER], p.rulerRuns, at, m);
  if (r2) {
    gsRevert(&s->text);
    gsCheckpoint(&s->text);
    for (int k : {RL_COLOUR, RL_FONT, RL_RULER}) setRuns(s, k, before[k]);
    return r2;
  }
  esSetSelecting(s, 0);
  changeNotice(s, at, 0, m, 0);
  return 0;
}
