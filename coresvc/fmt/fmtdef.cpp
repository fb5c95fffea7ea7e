// The format specification language: compiler, checks, canonical writer, normalising and
// equality of format definitions.
#include "coresvc/fmtdef.h"

#include <string.h>
#include <strings.h>

#include <string>

namespace {

// Translates a format specification, a text of comma-separated sections that each start with a
// letter, into a FormatDef and back, and checks, normalises and compares such definitions.
// Compiling sets an optional preset kind, then reads section by section; the first section that
// implies a kind loads that kind's defaults, later ones change single settings, and a check of the
// finished definition gives the result. Writing leaves out most settings that equal those
// defaults, so defaults and writer must change together. The name lookup held here is shared by
// all compilations, and the normalising functions prepare definitions for the bytewise
// comparisons.
FmtNameLookup nameLookup = nullptr;

// Handles ASCII letters alone, so the specification language does not depend on the locale.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// capacity counts the terminator; a longer text is cut silently. The source need not be terminated
// at length.
void CopyCut(char* field, size_t capacity, const char* text, size_t length) {
  if (length > capacity - 1) length = capacity - 1;
  memcpy(field, text, length);
  field[length] = 0;
}
void SetText(char* field, size_t capacity, const char* text) { CopyCut(field, capacity, text, strlen(text)); }
// Zero-fills a text field after its terminator.
void ZeroFill(char* field, size_t capacity) {
  size_t length = strnlen(field, capacity);
  // A field without a terminator loses its last byte to one.
  if (length >= capacity) length = capacity - 1;
  memset(field + length, 0, capacity - length);
}

// The value is masked after shifting, so one that is too large cannot spill into neighbouring
// fields.
void SetDateField(FormatDef& def, WORD mask, int shift, int value) {
  def.date.dateFlags = WORD((def.date.dateFlags & ~mask) | ((value << shift) & mask));
}
void SetTimeStyle(FormatDef& def, int shift, int value) {
  def.time.timeFlags = BYTE((def.time.timeFlags & ~(FMT_TIME_STYLE_MASK << shift)) | ((value & 3) << shift));
}

const char kDefaultTimeOrder[] = "%H:%M:%S %N";
// In a timestamp's time order %D stands for the whole date; FmtCheckTime allows that letter for
// timestamps alone.
const char kStampTimeOrder[] = "%H:%M:%S %N, %D";
const char kDefaultDateOrder[] = "%M/%D/%Y";

// A parser for one run over the zero-terminated text s. Methods returning bool give false after
// recording an error, and every caller passes that false up to Run. Most section methods stop at
// the first character they do not know and leave it to Run, which accepts a comma or the end
// there.
struct Compiler {
  const char* s;
  size_t pos = 0;
  FormatDef* def;
  DWORD display = 0;
  DWORD options;
  // Once set, defaults are not loaded again, so settings made by earlier sections survive.
  bool kindEstablished = false;
  // Keeps a time order from the specification when a later date section turns the time into a
  // timestamp.
  bool timeOrderGiven = false;
  // Set after a preset; a date or time section can then no longer widen the kind to a timestamp.
  bool kindFixed = false;
  DWORD error = 0;

  char Peek(size_t ahead = 0) const {
    // Steps up to the wanted place so that no byte behind the terminator is read.
    for (size_t i = 0; i < ahead; ++i)
      if (!s[pos + i]) return 0;
    return s[pos + ahead];
  }
  void SkipBlanks() {
    while (s[pos] == ' ' || s[pos] == '\t') ++pos;
  }
  BYTE Kind() const { return FmtKindOf(*def); }
  void SetKind(BYTE kind) { def->kindFlags = BYTE((def->kindFlags & ~FMT_KIND_MASK) | kind); }
  void SetAlignRight() { display = (display & ~FMT_DISP_ALIGN_MASK) | (FMT_ALIGN_RIGHT << FMT_DISP_ALIGN_SHIFT); }

  // A run of digits; -1 when none. Five or more digits read above every limit.
  long Digits() {
    size_t start = pos;
    long value = 0;
    while (IsDigit(s[pos])) {
      // Accumulating four digits at most keeps value from overflowing on long runs. Leading zeros
      // count as digits: "0007" is 7, but "00007" becomes 99999.
      if (pos - start < 4) value = value * 10 + (s[pos] - '0');
      ++pos;
    }
    if (pos == start) return -1;
    if (pos - start >= 5) value = 99999;
    return value;
  }
  // A parenthesised text into field; false (0x8306) when "(" is missing or it is not closed.
  bool Paren(char* field, size_t capacity) {
    if (s[pos] != '(') return Fail(FMTERR_INVALID_CHAR);
    size_t start = ++pos;
    // Inner parentheses are counted, so "((a)b)" yields "(a)b".
    int depth = 1;
    while (s[pos]) {
      if (s[pos] == '(')
        ++depth;
      else if (s[pos] == ')' && --depth == 0)
        break;
      ++pos;
    }
    if (!s[pos]) return Fail(FMTERR_INVALID_CHAR);
    // A text too long for the field is cut without an error.
    CopyCut(field, capacity, s + start, pos - start);
    ++pos;
    return true;
  }
  bool Fail(DWORD code) {
    // The first error wins; later ones do not overwrite it.
    if (!error) error = code;
    return false;
  }

  // WriteNumber leaves out positive sign 2, negative sign 3, spacing 2, point '.' and kept
  // trailing zeros because they are set here. A thousandChar of 0 means no separator.
  void NumberDefaults() {
    FmtNumberBody& n = def->number;
    memset(&n, 0, sizeof n);
    n.posSign = 2;
    n.negSign = 3;
    n.spacing = 2;
    n.leadMode = FMT_MODE_OWN;
    n.decMode = FMT_MODE_OWN;
    n.symbolMode = FMT_MODE_OWN;
    n.pointMode = FMT_MODE_OWN;
    n.pointChar = '.';
    n.thousandMode = FMT_MODE_OWN;
    n.trailingZeros = 1;
  }
  void DateDefaults() {
    FmtDateBody& d = def->date;
    memset(&d, 0, sizeof d);
    // Weekday style 2, the other styles 3 and source 2 are the values WriteDate treats as default;
    // the memset above leaves case and era bits off.
    d.dateFlags = WORD((2 << FMT_DATE_WEEKDAY_SHIFT) | (3 << FMT_DATE_MONTH_SHIFT) | (3 << FMT_DATE_DAY_SHIFT) |
                       (3 << FMT_DATE_YEAR_SHIFT) | (2 << FMT_DATE_SOURCE_SHIFT));
    SetText(d.dateOrder, sizeof d.dateOrder, kDefaultDateOrder);
  }
  // Leaves timeOrder alone: the caller sets it, because a time and a timestamp start with
  // different orders.
  void TimeDefaults() {
    FmtTimeBody& t = def->time;
    t.timeFlags = BYTE((2 << FMT_TIME_HOUR_SHIFT) | (2 << FMT_TIME_MINUTE_SHIFT) | (2 << FMT_TIME_SECOND_SHIFT) |
                       FMT_TIME_OWN_AMPM | FMT_TIME_OWN_ORDER);
    SetText(t.amText, sizeof t.amText, "AM");
    SetText(t.pmText, sizeof t.pmText, "PM");
  }

  // The first section to ask for a number fixes the kind. A repeated request changes nothing, and
  // a request against another kind fails.
  bool EstablishNumber() {
    if (!kindEstablished) {
      kindEstablished = true;
      SetKind(FMT_KIND_NUMBER);
      NumberDefaults();
      SetAlignRight();
      return true;
    }
    if (Kind() == FMT_KIND_NUMBER) return true;
    return Fail(FMTERR_INVALID_CHAR);
  }
  bool EstablishDate() {
    if (!kindEstablished) {
      kindEstablished = true;
      SetKind(FMT_KIND_DATE);
      SetAlignRight();
      DateDefaults();
      return true;
    }
    BYTE kind = Kind();
    if (kind == FMT_KIND_DATE || kind == FMT_KIND_TIMESTAMP) return true;
    // A date section after a time section makes a timestamp. The time styles read so far stay, and
    // so does the time order if the specification gave one.
    if (kind == FMT_KIND_TIME && !kindFixed) {
      SetKind(FMT_KIND_TIMESTAMP);
      if (!timeOrderGiven) SetText(def->time.timeOrder, sizeof def->time.timeOrder, kStampTimeOrder);
      DateDefaults();
      return true;
    }
    return Fail(FMTERR_INVALID_CHAR);
  }
  bool EstablishTime() {
    if (!kindEstablished) {
      kindEstablished = true;
      SetKind(FMT_KIND_TIME);
      SetAlignRight();
      SetText(def->time.timeOrder, sizeof def->time.timeOrder, kDefaultTimeOrder);
      TimeDefaults();
      return true;
    }
    BYTE kind = Kind();
    if (kind == FMT_KIND_TIME || kind == FMT_KIND_TIMESTAMP) return true;
    // The mirror case, a time section after a date. No time order can have been read yet, so the
    // timestamp order is set without a test.
    if (kind == FMT_KIND_DATE && !kindFixed) {
      SetKind(FMT_KIND_TIMESTAMP);
      SetText(def->time.timeOrder, sizeof def->time.timeOrder, kStampTimeOrder);
      TimeDefaults();
      return true;
    }
    return Fail(FMTERR_INVALID_CHAR);
  }
  bool EstablishLogical() {
    if (!kindEstablished) {
      kindEstablished = true;
      SetKind(FMT_KIND_LOGICAL);
      SetText(def->logical.trueText, sizeof def->logical.trueText, "True");
      SetText(def->logical.falseText, sizeof def->logical.falseText, "False");
      return true;
    }
    if (Kind() == FMT_KIND_LOGICAL) return true;
    return Fail(FMTERR_INVALID_CHAR);
  }

  bool SectionName() {
    // Names are cut to 14 characters before the lookup sees them.
    char name[15];
    if (!Paren(name, sizeof name)) return false;
    if ((options & FMT_OPT_LOOKUP_NAMES) && nameLookup) {
      FormatDef stored;
      memset(&stored, 0, sizeof stored);
      if (nameLookup(name, &stored)) {
        // A stored format may not change a kind that a preset or an earlier section has set.
        if (kindEstablished && FmtKindOf(stored) != Kind()) return Fail(FMTERR_INVALID_FORMAT);
        *def = stored;
        // Sections behind the name now refine the stored format; without this the next one would
        // load defaults over it.
        kindEstablished = true;
        return true;
      }
    }
    // A name that was not found, or not looked up, is kept in the definition if the options allow
    // it.
    if (!(options & FMT_OPT_ACCEPT_UNKNOWN_NAMES)) return Fail(FMTERR_INVALID_CHAR);
    SetText(def->name, sizeof def->name, name);
    return true;
  }

  // Reads "W10.2" as width 10 and 2 decimals. The width goes into the display word and needs
  // FMT_OPT_DISPLAY, while ".2" alone is accepted without it.
  bool SectionWidth() {
    long width = Digits();
    if (width >= 0) {
      if (!(options & FMT_OPT_DISPLAY)) return Fail(FMTERR_INVALID_FORMAT);
      if (width > 255) width = 255;
      display = (display & ~FMT_DISP_WIDTH_MASK) | DWORD(width);
      SkipBlanks();
    }
    // A width without a point says nothing about the kind, so no number is established.
    if (s[pos] != '.') {
      if (width < 0) return Fail(FMTERR_INVALID_CHAR);
      return true;
    }
    ++pos;
    if (!EstablishNumber()) return false;
    FmtNumberBody& n = def->number;
    long decimals = Digits();
    if (decimals >= 0) {
      // Larger counts are limited to 15 rather than refused.
      n.decimals = BYTE(decimals > 15 ? 15 : decimals);
      n.decMode = FMT_MODE_OWN;
    } else if (s[pos] == '$') {
      ++pos;
      n.decMode = FMT_MODE_CURRENCY;
    } else if (Upper(s[pos]) == 'W') {
      ++pos;
      n.decMode = FMT_MODE_NUMBER;
    } else {
      return Fail(FMTERR_INVALID_CHAR);
    }
    return true;
  }

  void SetFill(int fill) { display = (display & ~FMT_DISP_FILL_MASK) | (DWORD(fill) << FMT_DISP_FILL_SHIFT); }

  // Unlike the other section loops, this one treats an unknown letter as an error itself and
  // returns success only at a comma or the end.
  bool SectionNumberDetails() {
    if (!EstablishNumber()) return false;
    FmtNumberBody& n = def->number;
    for (;;) {
      SkipBlanks();
      char c = s[pos];
      if (!c || c == ',') return true;
      if (c == '(') {
        if (!Paren(n.symbol, sizeof n.symbol)) return false;
        n.symbolMode = FMT_MODE_OWN;
        continue;
      }
      ++pos;
      switch (Upper(c)) {
        case '$':
          // "$W" takes the symbol from the currency settings; a plain "$" is the literal sign.
          if (Upper(s[pos]) == 'W') {
            ++pos;
            n.symbolMode = FMT_MODE_CURRENCY;
          } else {
            n.symbolMode = FMT_MODE_OWN;
            SetText(n.symbol, sizeof n.symbol, "$");
          }
          break;
        case '*': SetFill(FMT_FILL_ASTERISKS); break;
        case 'B': SetFill(FMT_FILL_BLANKS); break;
        case 'Z': SetFill(FMT_FILL_ZEROS); break;
        case '+':
        case '-': {
          long value = Digits();
          if (value < 0) return Fail(FMTERR_INVALID_CHAR);
          // Limits the scale to what a signed char holds on both sides, so "-200" becomes -127.
          if (value > 127) value = 127;
          n.scale = (signed char)(c == '-' ? -value : value);
          break;
        }
        case 'C':
          // Alone, C gives point '.' and thousands ','. If the point is already ',', it switches
          // the thousands separator to '.' instead, so "CI" and "IC" end alike with ',' as point
          // and '.' for thousands.
          if (n.pointMode == FMT_MODE_OWN && n.pointChar == ',') {
            n.thousandChar = '.';
          } else {
            n.pointMode = FMT_MODE_OWN;
            n.pointChar = '.';
            n.thousandChar = ',';
          }
          n.thousandMode = FMT_MODE_OWN;
          break;
        case 'I':
          if (n.thousandMode == FMT_MODE_OWN && n.thousandChar == ',') {
            n.thousandChar = '.';
          } else {
            n.thousandMode = FMT_MODE_OWN;
            n.thousandChar = 0;
          }
          n.pointMode = FMT_MODE_OWN;
          n.pointChar = ',';
          break;
        case 'D':
        case 'N': {
          // The next character is taken as it stands, even a comma, so "N," sets a comma and does
          // not end the section. A capital W selects the number settings instead.
          char v = s[pos];
          if (!v) return Fail(FMTERR_INVALID_CHAR);
          ++pos;
          BYTE& mode = Upper(c) == 'D' ? n.pointMode : n.thousandMode;
          char& ch = Upper(c) == 'D' ? n.pointChar : n.thousandChar;
          if (v == 'W') {
            mode = FMT_MODE_NUMBER;
          } else {
            mode = FMT_MODE_OWN;
            ch = v;
          }
          break;
        }
        case 'L': {
          long value = Digits();
          if (value >= 0) {
            n.leadDigits = BYTE(value > 15 ? 15 : value);
            n.leadMode = FMT_MODE_OWN;
          } else if (s[pos] == 'W') {
            ++pos;
            n.leadMode = FMT_MODE_NUMBER;
          } else {
            return Fail(FMTERR_INVALID_CHAR);
          }
          break;
        }
        case 'P': {
          // The codes 2 to 5 and 0 correspond to the items WriteNumber writes; 2 is the default
          // and is not written.
          char v = Upper(s[pos]);
          if (v == '0')
            n.spacing = 2;
          else if (v == '-')
            n.spacing = 3;
          else if (v == '+')
            n.spacing = 4;
          else if (v == 'B')
            n.spacing = 5;
          else if (v == 'W')
            n.spacing = 0;
          else
            return Fail(FMTERR_INVALID_CHAR);
          ++pos;
          break;
        }
        case 'S': n.scientific = 1; break;
        case 'T': n.trailingZeros = 0; break;
        default: return Fail(FMTERR_INVALID_CHAR);
      }
    }
  }

  // Later items overwrite earlier ones, so their order within the section matters.
  bool SectionSigns() {
    if (!EstablishNumber()) return false;
    FmtNumberBody& n = def->number;
    for (;;) {
      SkipBlanks();
      char c = Upper(s[pos]);
      if (c == '+' || c == '-') {
        ++pos;
        long value = Digits();
        BYTE style;
        bool alone = false;
        if (value >= 0) {
          // The style is the number plus 2: "+0" gives 2, "+1" gives 3, "-8" gives 10. Numbers
          // above 8 fall back to 2.
          style = BYTE(value > 8 ? 2 : value + 2);
        } else if (Upper(s[pos]) == 'W') {
          ++pos;
          style = 0;
        } else {
          style = 3;
          alone = true;
        }
        if (c == '+') {
          n.posSign = style;
          // A bare "+" sets both signs to 3, while "+1" sets the positive one alone.
          if (alone) n.negSign = 3;
        } else {
          n.negSign = style;
        }
      } else if (c == 'C') {
        ++pos;
        n.negSign = 10;
      } else if (c == 'D') {
        ++pos;
        n.posSign = n.negSign = 10;
      } else if (c == 'P') {
        ++pos;
        n.negSign = 2;
      } else {
        return true;
      }
    }
  }

  bool SectionDate() {
    if (!EstablishDate()) return false;
    FormatDef& d = *def;
    // Holds for this section; it saves the era texts from being emptied when an order without %E
    // follows EY.
    bool eraOnHere = false;
    for (;;) {
      SkipBlanks();
      char c = Upper(s[pos]);
      if (c == 'D') {
        char next = Upper(Peek(1));
        // A D before another item letter is a mere prefix: "DMS" at this point reads like "MS". In
        // "DS" the D is the day itself.
        if (next == 'D' || next == 'E' || next == 'M' || next == 'O' || next == 'W' || next == 'Y') {
          ++pos;
          c = next;
        }
      }
      if (IsDigit(c)) {
        long n = Digits();
        if (n < 1 || n > 11) return Fail(FMTERR_INVALID_CHAR);
        static const char* const orders[] = {"%M/%D/%Y", "%M %D,%Y", "%M/%D",    "%M/%Y",    "%D-%M-%Y", "%M %Y",
                                             "%D-%M-%Y", "%M/%D/%Y", "%D.%M.%Y", "%D/%M/%Y", "%Y-%M-%D"};
        // A numbered layout replaces styles, source and order and clears the era flag; the case
        // bits survive.
        WORD keep = d.date.dateFlags & FMT_DATE_CASE_MASK;
        d.date.dateFlags = WORD(keep | (2 << FMT_DATE_WEEKDAY_SHIFT) | (3 << FMT_DATE_MONTH_SHIFT) |
                                (3 << FMT_DATE_DAY_SHIFT) | (3 << FMT_DATE_YEAR_SHIFT) | (2 << FMT_DATE_SOURCE_SHIFT));
        SetText(d.date.dateOrder, sizeof d.date.dateOrder, orders[n - 1]);
        // Layouts 5 and 7 share the order "%D-%M-%Y" and differ in the year style, 3 against 4.
        int month = (n == 2) ? 5 : (n == 5 || n == 6 || n == 7) ? 4 : 3;
        int year = (n == 2 || n == 7 || n == 8) ? 4 : 3;
        SetDateField(d, FMT_DATE_MONTH_MASK, FMT_DATE_MONTH_SHIFT, month);
        SetDateField(d, FMT_DATE_YEAR_MASK, FMT_DATE_YEAR_SHIFT, year);
        continue;
      }
      if (c == 'D' || c == 'M' || c == 'W' || c == 'Y') {
        ++pos;
        char v = Upper(s[pos]);
        int style;
        if (v == 'S')
          style = 0;
        else if (v == 'L')
          style = 1;
        else if (IsDigit(v))
          style = v - '0' + 1;
        else
          return Fail(FMTERR_INVALID_CHAR);
        ++pos;
        int limit = (c == 'M') ? 5 : (c == 'Y') ? 4 : 3;
        if (style > limit) return Fail(FMTERR_INVALID_CHAR);
        if (c == 'D')
          SetDateField(d, FMT_DATE_DAY_MASK, FMT_DATE_DAY_SHIFT, style);
        else if (c == 'M')
          SetDateField(d, FMT_DATE_MONTH_MASK, FMT_DATE_MONTH_SHIFT, style);
        else if (c == 'W')
          SetDateField(d, FMT_DATE_WEEKDAY_MASK, FMT_DATE_WEEKDAY_SHIFT, style);
        else
          SetDateField(d, FMT_DATE_YEAR_MASK, FMT_DATE_YEAR_SHIFT, style);
        continue;
      }
      if (c == 'O') {
        ++pos;
        char v = Upper(s[pos]);
        if (v == '(') {
          if (!Paren(d.date.dateOrder, sizeof d.date.dateOrder)) return false;
          // FmtOrderHas compares letters exactly, so they must be capitals before the test below.
          FmtUpperOrderLetters(d.date.dateOrder);
          SetDateField(d, FMT_DATE_SOURCE_MASK, FMT_DATE_SOURCE_SHIFT, 2);
          // An order that shows no era drops the era texts, unless EY came earlier in this
          // section.
          if (!eraOnHere && !FmtOrderHas(d.date.dateOrder, 'E')) {
            memset(d.date.eraAD, 0, sizeof d.date.eraAD);
            memset(d.date.eraBC, 0, sizeof d.date.eraBC);
          }
        } else if (v == 'S' || v == 'L') {
          ++pos;
          SetDateField(d, FMT_DATE_SOURCE_MASK, FMT_DATE_SOURCE_SHIFT, v == 'S' ? 0 : 1);
        } else {
          return Fail(FMTERR_INVALID_CHAR);
        }
        continue;
      }
      if (c == 'E') {
        ++pos;
        // The letter is kept as typed: A and B are accepted in either case, N and Y as capitals.
        char v = s[pos];
        if (Upper(v) == 'A' || Upper(v) == 'B') {
          ++pos;
          char* field = Upper(v) == 'A' ? d.date.eraAD : d.date.eraBC;
          // One size serves both fields, so eraAD and eraBC must have the same capacity.
          if (!Paren(field, sizeof d.date.eraAD)) return false;
        } else if (v == 'N') {
          ++pos;
          d.date.dateFlags &= WORD(~FMT_DATE_ERA);
        } else if (v == 'Y') {
          ++pos;
          d.date.dateFlags |= FMT_DATE_ERA;
          eraOnHere = true;
        } else {
          return Fail(FMTERR_INVALID_CHAR);
        }
        continue;
      }
      return true;
    }
  }

  bool SectionTime() {
    if (!EstablishTime()) return false;
    FmtTimeBody& t = def->time;
    // Notes any N item of this section, so that an order read after it leaves the AM and PM texts
    // alone.
    bool ampmHere = false;
    for (;;) {
      SkipBlanks();
      char c = Upper(s[pos]);
      if (c == 'H' || c == 'M' || c == 'S') {
        ++pos;
        char v = Upper(s[pos]);
        int style;
        if (v == '1')
          style = 1;
        else if (v == '2')
          style = 2;
        else if (v == 'W')
          style = 0;
        else
          return Fail(FMTERR_INVALID_CHAR);
        ++pos;
        SetTimeStyle(*def,
                     c == 'H'   ? FMT_TIME_HOUR_SHIFT
                     : c == 'M' ? FMT_TIME_MINUTE_SHIFT
                                : FMT_TIME_SECOND_SHIFT,
                     style);
      } else if (c == 'N') {
        ++pos;
        char v = Upper(s[pos]);
        if (v == 'A' || v == 'P') {
          ++pos;
          if (!Paren(v == 'A' ? t.amText : t.pmText, sizeof t.amText)) return false;
          t.timeFlags |= FMT_TIME_OWN_AMPM;
        } else if (v == 'W') {
          ++pos;
          t.timeFlags &= BYTE(~FMT_TIME_OWN_AMPM);
        } else {
          return Fail(FMTERR_INVALID_CHAR);
        }
        ampmHere = true;
      } else if (c == 'O') {
        ++pos;
        if (s[pos] == '(') {
          if (!Paren(t.timeOrder, sizeof t.timeOrder)) return false;
          FmtUpperOrderLetters(t.timeOrder);
          t.timeFlags |= FMT_TIME_OWN_ORDER;
          // For an order such as "%H:%M" the default texts "AM" and "PM" must go, or FmtCheckTime
          // would answer FMTERR_ADD_N.
          if (!ampmHere && !FmtOrderHas(t.timeOrder, 'N')) {
            memset(t.amText, 0, sizeof t.amText);
            memset(t.pmText, 0, sizeof t.pmText);
          }
        } else if (s[pos] == 'W') {
          ++pos;
          t.timeFlags &= BYTE(~FMT_TIME_OWN_ORDER);
        } else {
          return Fail(FMTERR_INVALID_CHAR);
        }
        // Set for "OW" too, so a date section that follows does not put the timestamp order in.
        timeOrderGiven = true;
      } else if (c == 'T') {
        ++pos;
      } else {
        return true;
      }
    }
  }

  // O and Y load ready pairs, and a T or F item behind them can still replace one of the two
  // texts.
  bool SectionLogical() {
    if (!EstablishLogical()) return false;
    FmtLogicalBody& l = def->logical;
    for (;;) {
      SkipBlanks();
      char c = Upper(s[pos]);
      if (c == 'T' || c == 'F') {
        ++pos;
        if (!Paren(c == 'T' ? l.trueText : l.falseText, sizeof l.trueText)) return false;
      } else if (c == 'O') {
        ++pos;
        SetText(l.trueText, sizeof l.trueText, "On");
        SetText(l.falseText, sizeof l.falseText, "Off");
      } else if (c == 'Y') {
        ++pos;
        SetText(l.trueText, sizeof l.trueText, "Yes");
        SetText(l.falseText, sizeof l.falseText, "No");
      } else {
        return true;
      }
    }
  }

  bool SectionAlign() {
    if (!(options & FMT_OPT_DISPLAY)) return Fail(FMTERR_INVALID_FORMAT);
    char c = Upper(s[pos]);
    int align = c == 'C' ? FMT_ALIGN_CENTRE : c == 'L' ? FMT_ALIGN_LEFT : c == 'R' ? FMT_ALIGN_RIGHT : 0;
    // 0 marks an unknown letter here, so the alignment constants must not be zero.
    if (!align) return Fail(FMTERR_INVALID_CHAR);
    ++pos;
    display = (display & ~FMT_DISP_ALIGN_MASK) | (DWORD(align) << FMT_DISP_ALIGN_SHIFT);
    return true;
  }

  bool SectionCase() {
    bool dateKind = kindEstablished && (Kind() == FMT_KIND_DATE || Kind() == FMT_KIND_TIMESTAMP);
    // Without FMT_OPT_DISPLAY a case section is accepted for dates and timestamps, or while no
    // kind is known.
    if (!(options & FMT_OPT_DISPLAY) && kindEstablished && !dateKind) return Fail(FMTERR_INVALID_FORMAT);
    char c = Upper(s[pos]);
    int kase = c == 'C' ? FMT_CASE_CAPITALISE : c == 'U' ? FMT_CASE_UPPER : c == 'L' ? FMT_CASE_LOWER : 0;
    if (!kase) return Fail(FMTERR_INVALID_CHAR);
    ++pos;
    display = (display & ~FMT_DISP_CASE_MASK) | (DWORD(kase) << FMT_DISP_CASE_SHIFT);
    // The date field counts capitalised 0, lower 1, upper 2. It is set when the kind is already a
    // date, which is why WriteDate puts its C section behind the D section.
    if (dateKind) SetDateField(*def, FMT_DATE_CASE_MASK, FMT_DATE_CASE_SHIFT, c == 'C' ? 0 : c == 'L' ? 1 : 2);
    return true;
  }

  bool Section() {
    char letter = Upper(s[pos]);
    ++pos;
    switch (letter) {
      case 'N': return SectionName();
      case 'W': return SectionWidth();
      case 'E': return SectionNumberDetails();
      case 'S': return SectionSigns();
      case 'D': return SectionDate();
      case 'T': return SectionTime();
      case 'L': return SectionLogical();
      case 'A': return SectionAlign();
      case 'C': return SectionCase();
      // An unknown section letter gives FMTERR_INVALID_FORMAT, whereas a bad character inside a
      // section mostly gives FMTERR_INVALID_CHAR.
      default: return Fail(FMTERR_INVALID_FORMAT);
    }
  }

  bool Preset(int kind) {
    switch (kind) {
      case FMT_KIND_NUMBER: EstablishNumber(); break;
      case FMT_KIND_DATE: EstablishDate(); break;
      case FMT_KIND_TIMESTAMP:
        // The date comes first and the time then widens it to a timestamp. That works because
        // kindFixed is set further down.
        EstablishDate();
        EstablishTime();
        break;
      case FMT_KIND_LOGICAL: EstablishLogical(); break;
      case FMT_KIND_TIME: EstablishTime(); break;
      case FMT_KIND_TEXT:
        kindEstablished = true;
        SetKind(FMT_KIND_TEXT);
        break;
      // Without a preset kindFixed stays false, and the sections decide the kind.
      case FMT_KIND_NONE: return true;
      default: return Fail(FMTERR_INVALID_FORMAT);
    }
    kindFixed = true;
    return true;
  }

  DWORD Run(int presetKind) {
    // Clears the caller's definition first, so after an error it holds what was read up to that
    // point and nothing older.
    memset(def, 0, sizeof *def);
    if (!Preset(presetKind)) return error;
    for (;;) {
      SkipBlanks();
      if (!s[pos]) break;
      if (!Section()) return error;
      // A comma may also end the text, so "W.2," compiles like "W.2".
      if (s[pos] == ',') {
        ++pos;
        continue;
      }
      if (s[pos]) {
        Fail(FMTERR_INVALID_CHAR);
        return error;
      }
      break;
    }
    // An empty specification, or one with nothing but sections such as A or C, describes text.
    if (!kindEstablished) {
      SetKind(FMT_KIND_TEXT);
      return 0;
    }
    switch (Kind()) {
      case FMT_KIND_NUMBER: return FmtCheckNumber(def);
      case FMT_KIND_DATE: return FmtCheckDate(def);
      case FMT_KIND_TIMESTAMP: return FmtCheckTimeStamp(def);
      case FMT_KIND_LOGICAL: return FmtCheckLogical(def);
      case FMT_KIND_TIME: return FmtCheckTime(def);
      default: return 0;
    }
  }
};

// Refuses characters that could be read as part of the number itself: signs, digits, the exponent
// letter and the first character of the currency symbol.
bool BadSeparator(char c, char symbolFirst) {
  return c == '+' || c == '-' || IsDigit(c) || c == 'E' || c == 'e' || c == symbolFirst;
}

// The writer's text, bounded by the caller's buffer.
struct Writer {
  std::string out;
  // False until the current section has an item; Item then writes the comma and the letter first.
  bool sectionOpen = false;
  char letter = 0;
  // Writes nothing yet, so a section without items leaves no trace: W with ".2", E without items
  // and S with "-2" give "W.2,S-2".
  void Begin(char sectionLetter) {
    letter = sectionLetter;
    sectionOpen = false;
  }
  void Item(const std::string& text) {
    if (!sectionOpen) {
      if (!out.empty()) out += ',';
      out += letter;
      sectionOpen = true;
    }
    out += text;
  }
  static std::string Paren(const char* text) { return "(" + std::string(text) + ")"; }
};

std::string StyleItem(int style) {
  if (style == 0) return "S";
  if (style == 1) return "L";
  // The reverse of the reading in SectionDate: style 2 gives "1" and style 5 gives "4".
  return std::string(1, char('0' + style - 1));
}

void WriteNumber(Writer& w, const FmtNumberBody& n) {
  w.Begin('W');
  // The decimals are written even at their default, so the text has a section that marks it as a
  // number.
  if (n.decMode == FMT_MODE_OWN)
    w.Item("." + std::to_string(n.decimals));
  else
    w.Item(n.decMode == FMT_MODE_CURRENCY ? ".$" : ".W");
  w.Begin('E');
  if (n.symbolMode == FMT_MODE_OWN) {
    if (n.symbol[0]) w.Item(Writer::Paren(n.symbol));
  } else {
    w.Item("$W");
  }
  if (n.thousandMode == FMT_MODE_OWN) {
    if (n.thousandChar) w.Item(std::string("N") + n.thousandChar);
  } else {
    w.Item("NW");
  }
  if (n.pointMode == FMT_MODE_OWN) {
    if (n.pointChar != '.') w.Item(std::string("D") + n.pointChar);
  } else {
    w.Item("DW");
  }
  if (n.leadMode == FMT_MODE_OWN) {
    if (n.leadDigits) w.Item("L" + std::to_string(n.leadDigits));
  } else {
    w.Item("LW");
  }
  if (n.spacing == 3)
    w.Item("P-");
  else if (n.spacing == 4)
    w.Item("P+");
  else if (n.spacing == 5)
    w.Item("PB");
  else if (n.spacing < 2)
    w.Item("PW");
  if (n.scientific) w.Item("S");
  if (!n.trailingZeros) w.Item("T");
  if (n.scale > 0)
    w.Item("+" + std::to_string(n.scale));
  else if (n.scale < 0)
    w.Item("-" + std::to_string(-int(n.scale)));
  w.Begin('S');
  // The number is the style less 2, so 3 is written as "+1". A bare "+" would also reset the
  // negative sign when read back.
  if (n.posSign < 2)
    w.Item("+W");
  else if (n.posSign != 2)
    w.Item("+" + std::to_string(n.posSign - 2));
  if (n.negSign < 2)
    w.Item("-W");
  else if (n.negSign != 3)
    w.Item("-" + std::to_string(n.negSign - 2));
}

void WriteDate(Writer& w, const FormatDef& def) {
  const FmtDateBody& d = def.date;
  w.Begin('D');
  int weekday = FmtDateField(def, FMT_DATE_WEEKDAY_MASK, FMT_DATE_WEEKDAY_SHIFT);
  int month = FmtDateField(def, FMT_DATE_MONTH_MASK, FMT_DATE_MONTH_SHIFT);
  int day = FmtDateField(def, FMT_DATE_DAY_MASK, FMT_DATE_DAY_SHIFT);
  int year = FmtDateField(def, FMT_DATE_YEAR_MASK, FMT_DATE_YEAR_SHIFT);
  if (weekday != 2) w.Item("W" + StyleItem(weekday));
  if (month != 3) w.Item("M" + StyleItem(month));
  if (day != 3) w.Item("D" + StyleItem(day));
  if (year != 3) w.Item("Y" + StyleItem(year));
  if (d.dateFlags & FMT_DATE_ERA) {
    // EY has to stand before the order: SectionDate empties the era texts on an order without %E
    // unless EY came first.
    w.Item("EY");
    if (FmtOrderHas(d.dateOrder, 'E')) {
      w.Item("EA" + Writer::Paren(d.eraAD));
      w.Item("EB" + Writer::Paren(d.eraBC));
    }
  }
  int source = FmtDateField(def, FMT_DATE_SOURCE_MASK, FMT_DATE_SOURCE_SHIFT);
  if (source == 2) {
    if (strcmp(d.dateOrder, kDefaultDateOrder) != 0) w.Item("O" + Writer::Paren(d.dateOrder));
  } else {
    w.Item(source == 0 ? "OS" : "OL");
  }
  // With every setting at its default no D section would appear and the kind would be lost; "M2"
  // repeats the default month style 3.
  if (!w.sectionOpen) w.Item("M2");
  int kase = FmtDateField(def, FMT_DATE_CASE_MASK, FMT_DATE_CASE_SHIFT);
  w.Begin('C');
  if (kase == 1)
    w.Item("L");
  else if (kase == 2)
    w.Item("U");
}

void WriteTime(Writer& w, const FormatDef& def) {
  const FmtTimeBody& t = def.time;
  w.Begin('T');
  static const int shifts[] = {FMT_TIME_HOUR_SHIFT, FMT_TIME_MINUTE_SHIFT, FMT_TIME_SECOND_SHIFT};
  static const char letters[] = "HMS";
  for (int i = 0; i < 3; ++i) {
    // Style 2 is the default and is not written; 1 gives for example "H1" and 0 gives "HW".
    int style = (t.timeFlags >> shifts[i]) & FMT_TIME_STYLE_MASK;
    if (style == 1)
      w.Item(std::string(1, letters[i]) + "1");
    else if (style == 0)
      w.Item(std::string(1, letters[i]) + "W");
  }
  if (!(t.timeFlags & FMT_TIME_OWN_AMPM)) {
    // Without %N in the order the texts are left out, since SectionTime empties them itself when
    // it reads such an order.
    w.Item("NW");
  } else if (FmtOrderHas(t.timeOrder, 'N')) {
    if (strcmp(t.amText, "AM") != 0) w.Item("NA" + Writer::Paren(t.amText));
    if (strcmp(t.pmText, "PM") != 0) w.Item("NP" + Writer::Paren(t.pmText));
  }
  if (t.timeFlags & FMT_TIME_OWN_ORDER) {
    if (strcmp(t.timeOrder, kDefaultTimeOrder) != 0) w.Item("O" + Writer::Paren(t.timeOrder));
  } else {
    w.Item("OW");
  }
  // "H2" repeats a default so that the T section, and with it the kind, is present.
  if (!w.sectionOpen) w.Item("H2");
}

}  // namespace

SRVAPI void FmtSetNameLookup(FmtNameLookup lookup) { nameLookup = lookup; }

// A null spec counts as empty. The display word is stored even when compiling fails, and the
// result is either the first error or that of the final check.
SRVAPI DWORD FmtCompile(const char* spec, int presetKind, FormatDef* out, DWORD* display, DWORD options) {
  if (!out) return FMTERR_INVALID_FORMAT;
  Compiler compiler;
  compiler.s = spec ? spec : "";
  compiler.def = out;
  compiler.options = options;
  DWORD result = compiler.Run(presetKind);
  if (display) *display = compiler.display;
  return result;
}

// The buffer must hold FMT_SPEC_CAPACITY bytes; a longer specification is cut and still returns 0.
// Kinds up to text without a section of their own give an empty text or just the name.
SRVAPI DWORD FmtWriteSpec(const FormatDef* def, char* buffer, BOOL withName) {
  if (!def || !buffer) return FMTERR_INTERNAL;
  BYTE kind = FmtKindOf(*def);
  if (kind > FMT_KIND_TIME) {
    buffer[0] = 0;
    return FMTERR_INTERNAL;
  }
  Writer w;
  if (withName) {
    char name[15];
    CopyCut(name, sizeof name, def->name, strnlen(def->name, sizeof def->name));
    w.Begin('N');
    w.Item(Writer::Paren(name));
  }
  switch (kind) {
    case FMT_KIND_NUMBER: WriteNumber(w, def->number); break;
    case FMT_KIND_DATE: WriteDate(w, *def); break;
    case FMT_KIND_TIMESTAMP:
      // D goes before T: read back, the date section sets the kind and the time section widens it
      // to a timestamp.
      WriteDate(w, *def);
      WriteTime(w, *def);
      break;
    case FMT_KIND_TIME: WriteTime(w, *def); break;
    case FMT_KIND_LOGICAL: {
      const FmtLogicalBody& l = def->logical;
      w.Begin('L');
      if (strcmp(l.trueText, "True") != 0) w.Item("T" + Writer::Paren(l.trueText));
      if (strcmp(l.falseText, "False") != 0) w.Item("F" + Writer::Paren(l.falseText));
      // Repeats the default true text so that an L section marks the kind.
      if (!w.sectionOpen) w.Item("T(True)");
      break;
    }
  }
  CopyCut(buffer, FMT_SPEC_CAPACITY, w.out.c_str(), w.out.size());
  return 0;
}

SRVAPI void FmtNormalizeNumber(FormatDef* def) {
  def->kindFlags &= BYTE(~0x78);
  FmtNumberBody& n = def->number;
  // Values that their mode leaves unused are cleared, because the comparison takes in every byte
  // and leftovers would make equal formats differ.
  if (n.leadMode != FMT_MODE_OWN) n.leadDigits = 0;
  if (n.decMode != FMT_MODE_OWN) n.decimals = 0;
  if (n.symbolMode != FMT_MODE_OWN) n.symbol[0] = 0;
  if (n.pointMode != FMT_MODE_OWN) n.pointChar = 0;
  if (n.thousandMode != FMT_MODE_OWN) n.thousandChar = 0;
  if (n.symbolMode == FMT_MODE_OWN && !n.symbol[0]) {
    // Without a symbol several sign styles amount to the same, so each group is folded into one: 4
    // and 7 become 3, 5 and 8 become 9, 6 becomes 2. A negative sign 7 thus compares equal to 3.
    n.spacing = 2;
    for (BYTE* sign : {&n.posSign, &n.negSign}) {
      if (*sign == 4 || *sign == 7)
        *sign = 3;
      else if (*sign == 5 || *sign == 8)
        *sign = 9;
      else if (*sign == 6)
        *sign = 2;
    }
  }
  ZeroFill(def->name, sizeof def->name);
  // Clears the bytes behind the terminator; for a symbol emptied above that is the whole field.
  ZeroFill(n.symbol, sizeof n.symbol);
}

SRVAPI void FmtNormalizeDate(FormatDef* def) {
  def->kindFlags &= BYTE(~0x78);
  FmtDateBody& d = def->date;
  d.dateFlags &= WORD(~FMT_DATE_RESERVED);
  // With the era off its texts have no effect. Zeroing the first byte is enough, as ZeroFill below
  // clears the rest.
  if (!(d.dateFlags & FMT_DATE_ERA)) {
    d.eraAD[0] = 0;
    d.eraBC[0] = 0;
  }
  if (FmtDateField(*def, FMT_DATE_SOURCE_MASK, FMT_DATE_SOURCE_SHIFT) != 2) d.dateOrder[0] = 0;
  ZeroFill(def->name, sizeof def->name);
  ZeroFill(d.eraAD, sizeof d.eraAD);
  ZeroFill(d.eraBC, sizeof d.eraBC);
  ZeroFill(d.dateOrder, sizeof d.dateOrder);
}

SRVAPI void FmtNormalizeTime(FormatDef* def) {
  // Serves plain times and timestamps alike, so the date body is normalised in both cases.
  FmtNormalizeDate(def);
  FmtTimeBody& t = def->time;
  if (!(t.timeFlags & FMT_TIME_OWN_AMPM)) {
    t.amText[0] = 0;
    t.pmText[0] = 0;
  }
  if (!(t.timeFlags & FMT_TIME_OWN_ORDER)) t.timeOrder[0] = 0;
  ZeroFill(t.amText, sizeof t.amText);
  ZeroFill(t.pmText, sizeof t.pmText);
  ZeroFill(t.timeOrder, sizeof t.timeOrder);
}

SRVAPI void FmtNormalizeLogical(FormatDef* def) {
  def->kindFlags &= BYTE(~0x78);
  ZeroFill(def->name, sizeof def->name);
  ZeroFill(def->logical.trueText, sizeof def->logical.trueText);
  ZeroFill(def->logical.falseText, sizeof def->logical.falseText);
}

SRVAPI DWORD FmtCheckNumber(const FormatDef* def) {
  const FmtNumberBody& n = def->number;
  // The '0' in place of a missing symbol adds no restriction, since BadSeparator refuses digits
  // anyway.
  char first = (n.symbolMode == FMT_MODE_OWN && n.symbol[0]) ? n.symbol[0] : '0';
  // A point is required, so 0 is refused with the control characters; for the thousands separator
  // below, 0 is allowed and means none.
  if (n.pointMode == FMT_MODE_OWN && (BadSeparator(n.pointChar, first) || (unsigned char)n.pointChar < 32))
    return FMTERR_BAD_POINT;
  if (n.thousandMode == FMT_MODE_OWN &&
      (BadSeparator(n.thousandChar, first) || (n.thousandChar >= 1 && n.thousandChar <= 31)))
    return FMTERR_BAD_THOUSAND;
  if (n.pointMode == FMT_MODE_OWN && n.thousandMode == FMT_MODE_OWN && n.pointChar == n.thousandChar)
    return FMTERR_POINT_IS_THOUSAND;
  return 0;
}

SRVAPI DWORD FmtCheckDate(const FormatDef* def) {
  // A date that takes its order from elsewhere has no order text to check.
  if (FmtDateField(*def, FMT_DATE_SOURCE_MASK, FMT_DATE_SOURCE_SHIFT) != 2) return 0;
  char order[sizeof def->date.dateOrder];
  CopyCut(order, sizeof order, def->date.dateOrder, strnlen(def->date.dateOrder, sizeof order));
  return FmtCheckOrder(order, "WDMYE");
}

SRVAPI DWORD FmtCheckTime(const FormatDef* def) {
  const FmtTimeBody& t = def->time;
  if (!(t.timeFlags & FMT_TIME_OWN_ORDER)) return 0;
  char order[sizeof t.timeOrder];
  CopyCut(order, sizeof order, t.timeOrder, strnlen(t.timeOrder, sizeof order));
  // The kind decides whether %D is allowed, so it must be set before this check runs.
  DWORD code = FmtCheckOrder(order, FmtKindOf(*def) == FMT_KIND_TIMESTAMP ? "HMSND" : "HMSN");
  if (code) return code;
  // Own AM and PM texts and %N belong together: one without the other is an error, and one
  // non-empty text is enough.
  if (t.timeFlags & FMT_TIME_OWN_AMPM) {
    bool hasN = FmtOrderHas(order, 'N');
    bool anyText = t.amText[0] || t.pmText[0];
    if (hasN && !anyText) return FMTERR_REMOVE_N;
    if (!hasN && anyText) return FMTERR_ADD_N;
  }
  return 0;
}

SRVAPI DWORD FmtCheckTimeStamp(const FormatDef* def) {
  // The time is checked first, so its error is the one reported when both parts are wrong.
  DWORD code = FmtCheckTime(def);
  return code ? code : FmtCheckDate(def);
}

SRVAPI DWORD FmtCheckLogical(const FormatDef* def) {
  const FmtLogicalBody& l = def->logical;
  if (!l.trueText[0] || !l.falseText[0]) return FMTERR_LOGICAL_MISSING;
  // Case is ignored because FmtParseLogical ignores it too; with "yes" and "YES" typed text could
  // not be told apart.
  if (strncasecmp(l.trueText, l.falseText, sizeof l.trueText) == 0) return FMTERR_LOGICAL_EQUAL;
  return 0;
}

// Compares raw bytes, so both definitions should go through FmtNormalizeNumber first. Names do not
// count.
SRVAPI int FmtEqualNumber(const FormatDef* a, const FormatDef* b) {
  return FmtKindOf(*a) == FmtKindOf(*b) && memcmp(&a->number, &b->number, sizeof a->number) == 0;
}
SRVAPI int FmtEqualDate(const FormatDef* a, const FormatDef* b) {
  return FmtKindOf(*a) == FmtKindOf(*b) && memcmp(&a->date, &b->date, sizeof a->date) == 0;
}
// FmtEqualDate has already compared the kinds, so the time body is all that remains.
SRVAPI int FmtEqualTimeStamp(const FormatDef* a, const FormatDef* b) {
  return FmtEqualDate(a, b) && memcmp(&a->time, &b->time, sizeof a->time) == 0;
}
SRVAPI int FmtEqualTime(const FormatDef* a, const FormatDef* b) {
  return FmtKindOf(*a) == FmtKindOf(*b) && memcmp(&a->time, &b->time, sizeof a->time) == 0;
}
// Compares up to the terminator, so bytes behind it do not matter and no normalising is needed;
// case does count.
SRVAPI int FmtEqualLogical(const FormatDef* a, const FormatDef* b) {
  return FmtKindOf(*a) == FmtKindOf(*b) &&
         strncmp(a->logical.trueText, b->logical.trueText, sizeof a->logical.trueText) == 0 &&
         strncmp(a->logical.falseText, b->logical.falseText, sizeof a->logical.falseText) == 0;
}

// Each letter may occur once and must be among letters, in either case; an order without any
// element is refused too.
SRVAPI DWORD FmtCheckOrder(const char* order, const char* letters) {
  bool seen[256] = {};
  bool any = false;
  for (const char* p = order; *p; ++p) {
    if (*p != '%' || !p[1]) continue;
    ++p;
    if (*p == '%') break;
    char letter = Upper(*p);
    if (!strchr(letters, letter)) return FMTERR_ORDER_BAD_SYMBOL;
    if (seen[(unsigned char)letter]) return FMTERR_ORDER_TWICE;
    seen[(unsigned char)letter] = true;
    any = true;
  }
  return any ? 0 : FMTERR_ORDER_NO_SYMBOL;
}

SRVAPI int FmtOrderHas(const char* order, char letter) {
  for (const char* p = order; *p; ++p) {
    if (*p != '%' || !p[1]) continue;
    // Stepping over the character behind the percent keeps "%%D" from counting as an element D.
    // Letters must already be capitals.
    ++p;
    if (*p == letter) return 1;
  }
  return 0;
}

// Changes element letters and leaves literal text alone: "%d de %m" becomes "%D de %M".
SRVAPI void FmtUpperOrderLetters(char* order) {
  for (char* p = order; *p; ++p) {
    if (*p != '%' || !p[1]) continue;
    ++p;
    if (*p != '%') *p = Upper(*p);
  }
}

// Turns a plain pattern into an order in place: with the letters "DMY", "D/M/Y" becomes
// "%D/%M/%Y". A backslash keeps the next character literal. The result is built separately because
// it can outgrow the text still being read.
SRVAPI void FmtOrderFromLetters(char* text, const char* letters, int capacity) {
  if (!text || capacity <= 0) return;
  std::string result;
  for (const char* p = text; *p; ++p) {
    if (*p == '\\') {
      // A backslash at the very end has nothing to protect and is dropped.
      if (!p[1]) break;
      ++p;
      if (*p == '%') result += '%';
      result += *p;
      continue;
    }
    // A literal percent is doubled, since a single one would start an element.
    if (*p == '%' || strchr(letters, *p)) result += '%';
    result += *p;
  }
  // A result that does not fit is cut, and the rest of the buffer is filled with zeros, terminator
  // included.
  size_t length = result.size() < size_t(capacity) ? result.size() : size_t(capacity) - 1;
  memcpy(text, result.data(), length);
  memset(text + length, 0, size_t(capacity) - length);
}
