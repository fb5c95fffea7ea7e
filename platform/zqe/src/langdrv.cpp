// Language drivers: code pages 1252 (ANSI) and 437 (OEM), each with a code-value order
// and an international order, and the code-order drivers of the OEM pages 850, 852 and 866
// and the ANSI pages 1250 and 1251 that dBASE tables name; case tables and conversions.
// The characters of 1252 and 437 come from the kernel's code pages, those of the others
// from the C library's converters; the tables here are derived from them at start.
//
// International order: letters weigh by their base letter first (primary), then by their
// accent (secondary), then by case (tertiary, lower case first); æ, œ and ß weigh as two
// letters. Other characters weigh below digits, digits below letters, by code point.
#include "langdrv.h"

#include <iconv.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "win32/textconv.h"

namespace zqe {

namespace {

// Accent marks of the secondary level.
enum Accent : BYTE {
  kNone = 0,
  kGrave = 1,
  kAcute = 2,
  kCircumflex = 3,
  kTilde = 4,
  kDiaeresis = 5,
  kRing = 6,
  kCedilla = 7,
  kStroke = 8,
  kCaron = 9,
  kHook = 10,
  kOrdinal = 12,
  kLigature = 13,
  kEth = 14,
  kSuperscript = 15,
};

struct Elem {
  uint32_t p = 0;
  BYTE s = 0, t = 0;
};

// What a code point is made of in the international order.
struct Shape {
  enum Kind { Control, Symbol, Digit, Letter, Greek, Cyrillic } kind = Symbol;
  char base = 0, base2 = 0;  // 'a'..'z', or '~' for thorn (after z); base2 for ligatures
  BYTE accent = kNone;
  bool upper = false;
};

// Latin Extended-A (U+0100 to U+017F) pairs its capital and small letters: a capital at an
// even code point in the first and third runs, at an odd one in the second and fourth. The
// dotted and the dotless i, kra, n preceded by apostrophe and long s have no partner here,
// and capital Y with diaeresis pairs with the Latin-1 letter.
bool CasedExtendedA(char32_t c) {
  return c >= 0x100 && c <= 0x17E && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x178;
}
bool ExtendedACapital(char32_t c) {
  bool evenRun = c <= 0x137 || (c >= 0x14A && c <= 0x177);
  return evenRun == (c % 2 == 0);
}

char32_t UpperOf(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (CasedExtendedA(c)) return ExtendedACapital(c) ? c : c - 1;
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;  // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if (c == 0x491) return 0x490;
  return c;
}
char32_t LowerOf(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x178) return 0xFF;
  if (CasedExtendedA(c)) return ExtendedACapital(c) ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c == 0x490) return 0x491;
  return c;
}

Shape ShapeOf(char32_t c) {
  Shape s;
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
    s.kind = Shape::Control;
    return s;
  }
  if (c >= '0' && c <= '9') {
    s.kind = Shape::Digit;
    s.base = char(c);
    return s;
  }
  if (c == 0xB9 || c == 0xB2 || c == 0xB3) {
    s.kind = Shape::Digit;
    s.base = c == 0xB9 ? '1' : c == 0xB2 ? '2' : '3';
    s.accent = kSuperscript;
    return s;
  }
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    s.kind = Shape::Letter;
    s.upper = c <= 'Z';
    s.base = char(LowerOf(c));
    return s;
  }
  if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) {
    // The Latin-1 letters in code order: base letter and mark of each of the 32 positions.
    static const char bases[] = "aaaaaaaceeeeiiiidnooooo-ouuuuy~s";
    static const BYTE marks[32] = {kGrave,      kAcute,     kCircumflex, kTilde,      kDiaeresis, kRing,  kLigature,
                                   kCedilla,    kGrave,     kAcute,      kCircumflex, kDiaeresis, kGrave, kAcute,
                                   kCircumflex, kDiaeresis, kEth,        kTilde,      kGrave,     kAcute, kCircumflex,
                                   kTilde,      kDiaeresis, kNone,       kStroke,     kGrave,     kAcute, kCircumflex,
                                   kDiaeresis,  kAcute,     kNone,       kLigature};
    int i = int(c & 0x1F);
    s.kind = Shape::Letter;
    s.upper = c < 0xE0 && c != 0xDF;
    if (c == 0xFF) {
      s.base = 'y';
      s.accent = kDiaeresis;
      return s;
    }
    s.base = bases[i];
    s.accent = marks[i];
    if (i == 6) s.base2 = 'e';   // æ
    if (i == 31) s.base2 = 's';  // ß
    return s;
  }
  switch (c) {
    case 0x160:
    case 0x161: s = {Shape::Letter, 's', 0, kCaron, c == 0x160}; return s;
    case 0x17D:
    case 0x17E: s = {Shape::Letter, 'z', 0, kCaron, c == 0x17D}; return s;
    case 0x178: s = {Shape::Letter, 'y', 0, kDiaeresis, true}; return s;
    case 0x152:
    case 0x153: s = {Shape::Letter, 'o', 'e', kLigature, c == 0x152}; return s;
    case 0x192: s = {Shape::Letter, 'f', 0, kHook, false}; return s;
    case 0xAA: s = {Shape::Letter, 'a', 0, kOrdinal, false}; return s;
    case 0xBA: s = {Shape::Letter, 'o', 0, kOrdinal, false}; return s;
    default: break;
  }
  if (c >= 0x100 && c <= 0x17F) {
    // The base letter of each; the mark weighs by the letter's place.
    static const char bases[] =
        "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkkllllllllllnnnnnnnnnoooooooorrrrrrssssssss"
        "ttttttuuuuuuuuuuuuwwyyyzzzzzzs";
    s.kind = Shape::Letter;
    s.base = bases[c - 0x100];
    s.accent = BYTE(0x20 + ((c - 0x100) >> 1));
    s.upper = CasedExtendedA(c) && ExtendedACapital(c);
    if (c == 0x132 || c == 0x133) s.base2 = 'j';
    return s;
  }
  if (c >= 0x391 && c <= 0x3C9) {
    s.kind = Shape::Greek;
    s.upper = c <= 0x3A9;
    return s;
  }
  if ((c >= 0x400 && c <= 0x45F) || c == 0x490 || c == 0x491) {
    s.kind = Shape::Cyrillic;
    s.upper = c < 0x430 || c == 0x490;
    return s;
  }
  s.kind = Shape::Symbol;
  return s;
}

uint32_t LetterWeight(char base) { return base == '~' ? 0x3100 + 26 * 4 : 0x3100 + uint32_t(base - 'a') * 4; }

// The international elements of a code point (one, or two for a ligature).
int ElementsOf(char32_t c, Elem out[2]) {
  Shape s = ShapeOf(c);
  out[0] = Elem{};
  switch (s.kind) {
    case Shape::Control: out[0].p = 0x10 + c; return 1;
    case Shape::Symbol: out[0].p = 0x200 + c; return 1;
    case Shape::Digit:
      out[0].p = 0x3000 + uint32_t(s.base - '0');
      out[0].s = s.accent;
      return 1;
    case Shape::Greek:
    case Shape::Cyrillic:
      out[0].p = 0x4000 + LowerOf(c);
      out[0].t = s.upper;
      return 1;
    case Shape::Letter: break;
  }
  out[0].p = LetterWeight(s.base);
  out[0].s = s.accent;
  out[0].t = s.upper;
  if (!s.base2) return 1;
  out[1] = out[0];
  out[1].p = LetterWeight(s.base2);
  return 2;
}

}  // namespace

struct LangDriver {
  ZqeLangDriverDesc desc;
  bool oem = false;
  bool intl = false;
  WORD codePage = 0;
  BYTE dbaseCodePage = 0;
  char16_t uni[256];
  std::vector<std::pair<char32_t, BYTE>> fromUni;  // sorted, for the code points above 0xFF
  short fromLow[256];                              // code points below 0x100, -1 when absent
  BYTE upper[256], lower[256];
  bool letter[256], digit[256];
  Elem elems[256][2];
  BYTE elemCount[256];
  // Every character below 0x80 is the byte of its own number (ASCII text stands as it is).
  bool asciiSame = false;

  int ByteOf(char32_t c) const {
    if (c < 0x100) return fromLow[c];
    auto it = std::lower_bound(fromUni.begin(), fromUni.end(), std::make_pair(c, BYTE(0)));
    return it != fromUni.end() && it->first == c ? it->second : -1;
  }
};

namespace {

struct DriverSpec {
  WORD number;
  const char* name;
  const char* description;
  bool oem, intl;
  WORD codePage, partnerCodePage;
  const char* converter;  // the C library's name of the page (none: the kernel's page)
  BYTE dbaseCodePage;     // the code-page byte of a dBASE table's header it writes
};
const DriverSpec kSpecs[] = {
    {1, "ascii", "OEM code page 437, code order", true, false, 437, 1252, nullptr, 0x01},
    {2, "intl", "OEM code page 437, international order", true, true, 437, 1252, nullptr, 0x01},
    {3, "ANSI1252", "ANSI code page 1252, code order", false, false, 1252, 437, nullptr, 0x03},
    {4, "ANSIINTL", "ANSI code page 1252, international order", false, true, 1252, 437, nullptr, 0x57},
    {5, "KLLT1US0", "ANSI code page 1252, international order, US", false, true, 1252, 437, nullptr, 0x57},
    {6, "OEM850", "OEM code page 850, code order", true, false, 850, 1252, "IBM850", 0x02},
    {7, "OEM852", "OEM code page 852, code order", true, false, 852, 1250, "IBM852", 0x64},
    {8, "OEM866", "OEM code page 866, code order", true, false, 866, 1251, "IBM866", 0x26},
    {9, "ANSI1250", "ANSI code page 1250, code order", false, false, 1250, 852, "CP1250", 0xC8},
    {10, "ANSI1251", "ANSI code page 1251, code order", false, false, 1251, 866, "CP1251", 0xC9},
};
constexpr size_t kDriverCount = sizeof kSpecs / sizeof kSpecs[0];

// The code-page bytes of dBASE headers that name a driver, by the driver's number: each
// driver's own byte, and 0x65, which other programs write for code page 866 too.
struct DbaseByte {
  BYTE byte;
  WORD driver;
};
const DbaseByte kDbaseBytes[] = {{0x01, 1}, {0x02, 6}, {0x03, 3}, {0x26, 8}, {0x57, 4},
                                 {0x64, 7}, {0x65, 8}, {0xC8, 9}, {0xC9, 10}};

// The characters of a page that the kernel does not hold, through the C library's
// converter: the lower half is ASCII; a byte the page leaves undefined stands for the
// control character of its own value, as in the kernel's pages.
void ConverterChars(const char* converter, char16_t out[256]) {
  for (int b = 0; b < 256; b++) out[b] = char16_t(b);
  iconv_t cd = iconv_open("UTF-16LE", converter);
  if (cd == iconv_t(-1)) return;
  for (int b = 0x80; b < 256; b++) {
    char in = char(b);
    unsigned char u[4] = {};
    char* ip = &in;
    char* op = reinterpret_cast<char*>(u);
    size_t il = 1, ol = sizeof u;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == 2) out[b] = char16_t(u[0] | (u[1] << 8));
  }
  iconv_close(cd);
}

void Build(LangDriver& d, const DriverSpec& spec) {
  std::memset(&d.desc, 0, sizeof d.desc);
  d.desc.number = spec.number;
  std::strncpy(d.desc.name, spec.name, sizeof d.desc.name - 1);
  std::strncpy(d.desc.description, spec.description, sizeof d.desc.description - 1);
  d.desc.kind = spec.oem ? ZQE_LD_OEM : ZQE_LD_ANSI;
  d.desc.codePage = spec.codePage;
  d.desc.partnerCodePage = spec.partnerCodePage;
  d.desc.collation = spec.intl ? ZQE_ORDER_INTL : ZQE_ORDER_CODE;
  d.desc.caseSensitive = 1;
  d.desc.dosTables = spec.oem ? 1 : 0;
  d.desc.locale = 0x0409;
  d.oem = spec.oem;
  d.intl = spec.intl;
  d.codePage = spec.codePage;
  d.dbaseCodePage = spec.dbaseCodePage;
  char16_t chars[256];
  if (spec.converter) ConverterChars(spec.converter, chars);
  for (int i = 0; i < 256; i++) d.fromLow[i] = -1;
  for (int b = 255; b >= 0; b--) {  // the lowest byte wins where two bytes share a character
    char16_t u = spec.converter ? chars[b]
                 : spec.oem     ? vrplat::OemCharToUnicode(BYTE(b))
                                : vrplat::AnsiCharToUnicode(BYTE(b));
    d.uni[b] = u;
    if (u < 0x100) d.fromLow[u] = short(b);
  }
  d.asciiSame = true;
  for (int c = 0; c < 0x80; c++)
    if (d.fromLow[c] != c) d.asciiSame = false;
  for (int b = 0; b < 256; b++)
    if (d.uni[b] >= 0x100) d.fromUni.push_back({d.uni[b], BYTE(b)});
  std::sort(d.fromUni.begin(), d.fromUni.end());
  d.fromUni.erase(std::unique(d.fromUni.begin(), d.fromUni.end(), [](auto& x, auto& y) { return x.first == y.first; }),
                  d.fromUni.end());
  for (int b = 0; b < 256; b++) {
    char32_t c = d.uni[b];
    int up = d.ByteOf(UpperOf(c)), lo = d.ByteOf(LowerOf(c));
    d.upper[b] = up >= 0 ? BYTE(up) : BYTE(b);
    d.lower[b] = lo >= 0 ? BYTE(lo) : BYTE(b);
    Shape s = ShapeOf(c);
    d.letter[b] = s.kind == Shape::Letter || s.kind == Shape::Greek || s.kind == Shape::Cyrillic;
    d.digit[b] = c >= '0' && c <= '9';
    d.elemCount[b] = BYTE(ElementsOf(c, d.elems[b]));
  }
}

const LangDriver* Drivers() {
  static const LangDriver* table = [] {
    auto* t = new LangDriver[kDriverCount];
    for (size_t i = 0; i < kDriverCount; i++) Build(t[i], kSpecs[i]);
    return t;
  }();
  return table;
}

bool SameNoCase(const char* a, const char* b) {
  for (; *a && *b; a++, b++) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x -= 0x20;
    if (y >= 'a' && y <= 'z') y -= 0x20;
    if (x != y) return false;
  }
  return *a == *b;
}

// Reads the characters of one side of a comparison as keys: a byte of the driver's code
// page (0-255), or 0x100 + the code point of a character the page lacks.
class KeyReader {
 public:
  KeyReader(const LangDriver* d, const BYTE* p, size_t n, bool utf8) : d_(d), p_(p), end_(p + n), utf8_(utf8) {}
  bool Next(uint32_t& key) {
    if (p_ >= end_) return false;
    if (!utf8_) {
      if (*p_ == 0) return false;
      key = *p_++;
      return true;
    }
    char32_t c = Decode();
    int b = d_->ByteOf(c);
    key = b >= 0 ? uint32_t(b) : 0x100 + c;
    return true;
  }

 private:
  char32_t Decode() {
    BYTE b = *p_++;
    if (b < 0x80) return b;
    int more = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0 || end_ - p_ < more) return 0xDC00 + b;  // not UTF-8: kept apart by its byte
    char32_t c = b & (0x3F >> more);
    for (int i = 0; i < more; i++) {
      if ((p_[i] & 0xC0) != 0x80) return 0xDC00 + b;
      c = (c << 6) | (p_[i] & 0x3F);
    }
    p_ += more;
    return c;
  }
  const LangDriver* d_;
  const BYTE* p_;
  const BYTE* end_;
  bool utf8_;
};

// The international elements of one side, one at a time.
class ElemReader {
 public:
  ElemReader(const LangDriver* d, const BYTE* p, size_t n, bool utf8) : d_(d), keys_(d, p, n, utf8) {}
  bool Next(Elem& e) {
    if (pending_ < count_) {
      e = buf_[pending_++];
      return true;
    }
    uint32_t k;
    if (!keys_.Next(k)) return false;
    if (k < 256) {
      count_ = d_->elemCount[k];
      buf_[0] = d_->elems[k][0];
      buf_[1] = d_->elems[k][1];
    } else {
      count_ = 1;
      buf_[0] = Elem{0x10000 + (k - 0x100), 0, 0};
    }
    pending_ = 1;
    e = buf_[0];
    return true;
  }

 private:
  const LangDriver* d_;
  KeyReader keys_;
  Elem buf_[2];
  int count_ = 0, pending_ = 0;
};

int CompareKeys(const LangDriver* d, const BYTE* a, size_t na, const BYTE* b, size_t nb, bool utf8, bool caseBlind) {
  KeyReader ra(d, a, na, utf8), rb(d, b, nb, utf8);
  for (;;) {
    uint32_t x, y;
    bool hx = ra.Next(x), hy = rb.Next(y);
    if (!hx || !hy) return hx ? 1 : hy ? -1 : 0;
    if (caseBlind) {
      if (x < 256) x = d->upper[x];
      if (y < 256) y = d->upper[y];
    }
    if (x != y) return x < y ? -1 : 1;
  }
}

// Compares the international weights in one pass: the first primary difference decides;
// when the primaries are all equal the sequences have the same length, so the first
// secondary and then the first tertiary difference found on the way decide.
int CompareWeights(const LangDriver* d, const BYTE* a, size_t na, const BYTE* b, size_t nb, bool utf8, bool caseBlind) {
  ElemReader ra(d, a, na, utf8), rb(d, b, nb, utf8);
  int secondary = 0, tertiary = 0;
  for (;;) {
    Elem x, y;
    bool hx = ra.Next(x), hy = rb.Next(y);
    if (!hx || !hy) {
      if (hx || hy) return hx ? 1 : -1;
      return secondary ? secondary : caseBlind ? 0 : tertiary;
    }
    if (x.p != y.p) return x.p < y.p ? -1 : 1;
    if (!secondary && x.s != y.s) secondary = x.s < y.s ? -1 : 1;
    if (!tertiary && x.t != y.t) tertiary = x.t < y.t ? -1 : 1;
  }
}

int CompareBytes(const BYTE* a, size_t na, const BYTE* b, size_t nb) {
  int r = std::memcmp(a, b, std::min(na, nb));
  return r ? (r < 0 ? -1 : 1) : na < nb ? -1 : na > nb ? 1 : 0;
}

int Compare(const LangDriver* d, const BYTE* a, size_t na, const BYTE* b, size_t nb, bool utf8, bool caseBlind) {
  int r = 0;
  if (!d->intl) {
    r = CompareKeys(d, a, na, b, nb, utf8, caseBlind);
  } else {
    r = CompareWeights(d, a, na, b, nb, utf8, caseBlind);
    // Texts that weigh the same at every level (a character the page lacks against
    // another) are still kept apart.
    if (!r && !caseBlind) r = CompareKeys(d, a, na, b, nb, utf8, false);
  }
  // The case-sensitive order is total on the bytes, so that a unique index never takes
  // two different texts (odd UTF-8 included) as one.
  if (!r && !caseBlind && utf8) r = CompareBytes(a, na, b, nb);
  return r;
}

int CollateCase(void* arg, int n1, const void* s1, int n2, const void* s2) {
  return Compare(static_cast<const LangDriver*>(arg), static_cast<const BYTE*>(s1), size_t(n1),
                 static_cast<const BYTE*>(s2), size_t(n2), true, false);
}
int CollateNoCase(void* arg, int n1, const void* s1, int n2, const void* s2) {
  return Compare(static_cast<const LangDriver*>(arg), static_cast<const BYTE*>(s1), size_t(n1),
                 static_cast<const BYTE*>(s2), size_t(n2), true, true);
}

char16_t ToUnicode(const LangDriver* d, BYTE b) { return d->uni[b]; }

// Sort keys: bytes whose plain order (memcmp, then length) is the order of Compare, and
// which are equal exactly when Compare finds the texts equal. Each level is a sequence of
// order-preserving codes; a level whose length varies ends with a code below all others,
// so a shorter sequence sorts first as in Compare. The code of a text's prefix is a
// prefix of the code of the text at the first level.

// A character key of KeyReader (0 to 0x10FFFF + 0x100): one byte for the common ones,
// else 0xFF and three bytes; the end of the sequence is 0x00.
void PutCharKey(std::string& out, uint32_t k) {
  if (k < 0xFE) {
    out += char(k + 1);
    return;
  }
  out += char(0xFF);
  out += char((k >> 16) & 0xFF);
  out += char((k >> 8) & 0xFF);
  out += char(k & 0xFF);
}

// A primary weight (0x10 and up): two bytes below 0x8000, else three with the first at
// 0x80 or above; the end of the sequence is 0x00 0x00.
void PutPrimary(std::string& out, uint32_t p) {
  if (p < 0x8000) {
    out += char(p >> 8);
    out += char(p & 0xFF);
    return;
  }
  out += char(0x80 | ((p >> 16) & 0x7F));
  out += char((p >> 8) & 0xFF);
  out += char(p & 0xFF);
}

std::string SortKey(const LangDriver* d, const BYTE* a, size_t n, bool utf8, bool caseBlind) {
  std::string out;
  out.reserve(n * (d->intl ? 4 : 2) + 8);
  auto charKeys = [&](bool fold) {
    KeyReader r(d, a, n, utf8);
    uint32_t k;
    while (r.Next(k)) PutCharKey(out, fold && k < 256 ? d->upper[k] : k);
    out += char(0);
  };
  if (!d->intl) {
    charKeys(caseBlind);
  } else {
    std::string secondary, tertiary;
    ElemReader r(d, a, n, utf8);
    Elem e;
    while (r.Next(e)) {
      PutPrimary(out, e.p);
      secondary += char(e.s);
      tertiary += char(e.t);
    }
    out += char(0);
    out += char(0);
    // Equal primaries mean sequences of the same length: these levels need no end.
    out += secondary;
    if (caseBlind) return out;
    out += tertiary;
    charKeys(false);
  }
  if (!caseBlind && utf8) out.append(reinterpret_cast<const char*>(a), n);
  return out;
}

// zqe_sortkey(text, driver number, case-blind): the sort key of a text, NULL for NULL.
void SortKeyFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const LangDriver* d = FindDriverByNumber(WORD(sqlite3_value_int(argv[1])));
  if (!d) {
    sqlite3_result_error(ctx, "unknown language driver", -1);
    return;
  }
  const BYTE* text = sqlite3_value_text(argv[0]);
  size_t n = size_t(sqlite3_value_bytes(argv[0]));
  std::string key =
      SortKey(d, text ? text : reinterpret_cast<const BYTE*>(""), n, true, sqlite3_value_int(argv[2]) != 0);
  sqlite3_result_blob(ctx, key.data(), int(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

const LangDriver* DriverAt(size_t index) { return index < kDriverCount ? &Drivers()[index] : nullptr; }

const LangDriver* FindDriver(const char* name) {
  if (!name || !*name) return nullptr;
  for (size_t i = 0; i < kDriverCount; i++)
    if (SameNoCase(Drivers()[i].desc.name, name)) return &Drivers()[i];
  for (size_t i = 0; i < kDriverCount; i++)
    if (SameNoCase(Drivers()[i].desc.description, name)) return &Drivers()[i];
  return nullptr;
}

const LangDriver* FindDriverByNumber(WORD number) {
  for (size_t i = 0; i < kDriverCount; i++)
    if (Drivers()[i].desc.number == number) return &Drivers()[i];
  return nullptr;
}

// A driver's handle is its place in the list above a base of its own (just below the
// handles of the driver lists), so it is a 32-bit value below 2^31 and the drivers, which
// never go away, keep theirs for the life of the process.
constexpr hZqeLd kDriverHandleBase = 0x4C430001;

const LangDriver* DriverOfHandle(hZqeLd handle) {
  if (handle < kDriverHandleBase) return nullptr;
  return DriverAt(handle - kDriverHandleBase);
}

hZqeLd HandleOf(const LangDriver* driver) {
  if (!driver) return 0;
  return kDriverHandleBase + hZqeLd(driver - Drivers());
}

const ZqeLangDriverDesc& DescriptionOf(const LangDriver* driver) { return driver->desc; }

const LangDriver* DriverOfDbaseCodePage(BYTE codePage) {
  for (const DbaseByte& b : kDbaseBytes)
    if (b.byte == codePage) return FindDriverByNumber(b.driver);
  return nullptr;
}

BYTE DbaseCodePageOf(const LangDriver* driver) { return driver ? driver->dbaseCodePage : 0; }

BYTE DriverUpper(const LangDriver* d, BYTE c) { return d->upper[c]; }
BYTE DriverLower(const LangDriver* d, BYTE c) { return d->lower[c]; }
bool DriverIsLetter(const LangDriver* d, BYTE c) { return d->letter[c]; }
bool DriverIsDigit(const LangDriver* d, BYTE c) { return d->digit[c]; }

int DriverCompare(const LangDriver* d, const char* a, const char* b, size_t n, bool caseBlind) {
  size_t na = strnlen(a, n), nb = strnlen(b, n);
  return Compare(d, reinterpret_cast<const BYTE*>(a), na, reinterpret_cast<const BYTE*>(b), nb, false, caseBlind);
}

std::u16string DriverToUtf16(const LangDriver* d, const char* text, size_t length) {
  std::u16string out;
  out.reserve(length);
  for (size_t i = 0; i < length; i++) out += ToUnicode(d, BYTE(text[i]));
  return out;
}

namespace {
// The driver's byte of a character: its own, else its closest form or '?' (*loss set).
char DriverByteOf(const LangDriver* d, char32_t c, bool* loss) {
  int b = d->ByteOf(c);
  if (b < 0) {
    *loss = true;
    if (c < 0x10000 && (d->codePage == 437 || d->codePage == 1252))
      b = d->oem ? vrplat::UnicodeToOemChar(char16_t(c), true) : vrplat::UnicodeToAnsiChar(char16_t(c), true);
    if (b < 0) b = '?';
  }
  return char(b);
}
}  // namespace

std::string Utf16ToDriver(const LangDriver* d, const char16_t* text, size_t length, bool* lost) {
  std::string out;
  out.reserve(length);
  bool loss = false;
  for (size_t i = 0; i < length; i++) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      i++;
    }
    out += DriverByteOf(d, c, &loss);
  }
  if (lost) *lost = loss;
  return out;
}

std::string DriverToUtf8(const LangDriver* d, const char* text, size_t length) {
  std::u16string u = DriverToUtf16(d, text, length);
  return vrplat::Utf16ToUtf8(u.data(), int(u.size()));
}

bool IsUtf8Text(const char* text, size_t length) {
  const auto* u = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    const unsigned b = u[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The lead byte gives the length and the range the second byte may take.
    size_t n;
    unsigned lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b == 0xE0) n = 3, lo = 0xA0;
    else if (b == 0xED) n = 3, hi = 0x9F;
    else if (b >= 0xE1 && b <= 0xEF) n = 3;
    else if (b == 0xF0) n = 4, lo = 0x90;
    else if (b == 0xF4) n = 4, hi = 0x8F;
    else if (b >= 0xF1 && b <= 0xF3) n = 4;
    else return false;
    if (i + n > length || u[i + 1] < lo || u[i + 1] > hi) return false;
    for (size_t k = 2; k < n; ++k)
      if ((u[i + k] & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

std::string Utf8ToDriver(const LangDriver* d, const char* text, size_t length, bool* lost) {
  if (!text || length > size_t(INT_MAX)) {
    std::u16string u = vrplat::Utf8ToUtf16(text, int(length));
    return Utf16ToDriver(d, u.data(), u.size(), lost);
  }
  // Plain ASCII is the same bytes in a driver that keeps it as it is.
  const auto* u = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  if (d->asciiSame) {
    while (i < length && u[i] < 0x80) ++i;
    if (i == length) {
      if (lost) *lost = false;
      return std::string(text, length);
    }
  }
  // Characters of up to three bytes (every character of a code page) straight to the driver's
  // bytes; from the first longer or broken sequence on, the text goes through UTF-16 (each
  // sequence is read on its own, so the rest converts as it would have in the whole).
  if (!d->asciiSame) i = 0;
  // Never more bytes than the text has.
  std::string out(length, '\0');
  std::memcpy(out.data(), text, i);
  size_t n = i;
  bool loss = false;
  while (i < length) {
    const unsigned b = u[i];
    char32_t c;
    if (b < 0x80) {
      c = b;
      ++i;
    } else if (b >= 0xC2 && b <= 0xDF && i + 1 < length && (u[i + 1] & 0xC0) == 0x80) {
      c = ((b & 0x1F) << 6) | (u[i + 1] & 0x3F);
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF && i + 2 < length && (u[i + 1] & 0xC0) == 0x80 && (u[i + 2] & 0xC0) == 0x80) {
      c = ((b & 0x0F) << 12) | ((u[i + 1] & 0x3F) << 6) | (u[i + 2] & 0x3F);
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) break;
      i += 3;
    } else {
      break;
    }
    const int own = c < 0x100 ? d->fromLow[c] : -1;
    out[n++] = own >= 0 ? char(own) : DriverByteOf(d, c, &loss);
  }
  out.resize(n);
  if (i < length) {
    const std::u16string rest = vrplat::Utf8ToUtf16(text + i, int(length - i));
    bool more = false;
    out += Utf16ToDriver(d, rest.data(), rest.size(), &more);
    loss = loss || more;
  }
  if (lost) *lost = loss;
  return out;
}

std::string DriverToAnsi(const LangDriver* d, const char* text, size_t length, bool* lost) {
  if (d->codePage == 1252) {
    if (lost) *lost = false;
    return std::string(text, length);
  }
  std::u16string u = DriverToUtf16(d, text, length);
  return Utf16ToDriver(FindDriver("ANSI1252"), u.data(), u.size(), lost);
}

std::string AnsiToDriver(const LangDriver* d, const char* text, size_t length, bool* lost) {
  if (d->codePage == 1252) {
    if (lost) *lost = false;
    return std::string(text, length);
  }
  std::u16string u = DriverToUtf16(FindDriver("ANSI1252"), text, length);
  return Utf16ToDriver(d, u.data(), u.size(), lost);
}

std::string DriverToOem(const LangDriver* d, const char* text, size_t length, bool* lost) {
  if (d->codePage == 437) {
    if (lost) *lost = false;
    return std::string(text, length);
  }
  std::u16string u = DriverToUtf16(d, text, length);
  return Utf16ToDriver(FindDriver("ascii"), u.data(), u.size(), lost);
}

std::string OemToDriver(const LangDriver* d, const char* text, size_t length, bool* lost) {
  if (d->codePage == 437) {
    if (lost) *lost = false;
    return std::string(text, length);
  }
  std::u16string u = DriverToUtf16(FindDriver("ascii"), text, length);
  return Utf16ToDriver(d, u.data(), u.size(), lost);
}

std::string CollationName(const LangDriver* d, bool caseBlind) {
  return std::string(d->desc.name) + (caseBlind ? "_NOCASE" : "");
}

std::string DriverSortKey(const LangDriver* d, const char* utf8, size_t length, bool caseBlind) {
  return SortKey(d, reinterpret_cast<const BYTE*>(utf8), length, true, caseBlind);
}

const char* const kSortKeyFunction = "zqe_sortkey";

bool RegisterDriverCollations(sqlite3* db) {
  if (!db) return false;
  if (sqlite3_create_function_v2(db, kSortKeyFunction, 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                 nullptr, SortKeyFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
    return false;
  for (size_t i = 0; i < kDriverCount; i++) {
    const LangDriver* d = &Drivers()[i];
    void* arg = const_cast<LangDriver*>(d);
    if (sqlite3_create_collation_v2(db, CollationName(d, false).c_str(), SQLITE_UTF8, arg, CollateCase, nullptr) !=
            SQLITE_OK ||
        sqlite3_create_collation_v2(db, CollationName(d, true).c_str(), SQLITE_UTF8, arg, CollateNoCase, nullptr) !=
            SQLITE_OK)
      return false;
  }
  return true;
}

}  // namespace zqe
