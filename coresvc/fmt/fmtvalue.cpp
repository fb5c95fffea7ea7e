// The value formatting engine: the Windows regional settings as format bodies, numbers
// through digit strings and sign layouts, dates and times through their order strings,
// logicals, and the display word (case, width, alignment).
#include "coresvc/fmtvalue.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <charconv>
#include <string>
#include <system_error>

#include "coresvc/fmtcat.h"
#include "zqe/zqe.h"

namespace csfmtvalue {

// ---- Windows settings ----------------------------------------------------------------

struct WindowsSettings {
  DWORD read;  // bit 0 numbers and currency, bit 1 dates, bit 2 times
  FmtNumberBody currency;
  FmtNumberBody number;
  FmtDateBody shortDate;
  FmtDateBody longDate;
  FmtTimeBody time;
};
// Nothing is read at start-up: with the read bits zero, Numbers(), Dates() and Times() fill their
// own part on first use, and GetSystemFormats clears the bits so that the next use reads again.
WindowsSettings settings{};
// The formats' generation (FmtGeneration).
DWORD generation = 1;

// GetLocaleInfoA counts the terminator in its length, so a setting that exists but is empty gives
// 1 and one that cannot be read gives 0. Callers that must tell the two apart pass `available`;
// the returned text is empty in both cases.
std::string LocaleText(LCTYPE type, bool* available = nullptr) {
  char buffer[128];
  int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer);
  if (available) *available = length > 0;
  if (length <= 0) return std::string();
  return std::string(buffer);
}
// An unreadable setting becomes 0, because atoi of an empty string is 0.
int LocaleNumber(LCTYPE type) { return atoi(LocaleText(type).c_str()); }
// The fallback serves an unreadable setting alone. A setting that is present but empty yields the
// terminator, 0, which the layouts take as "no separator" for the thousands.
char LocaleChar(LCTYPE type, char fallback) {
  bool available = false;
  std::string text = LocaleText(type, &available);
  return available ? text.c_str()[0] : fallback;
}
// Cuts to capacity - 1 characters and zeroes the rest of the field, so the result is terminated
// even when cut. The capacity must be at least 1.
void CopyCut(char* field, size_t capacity, const std::string& text) {
  size_t length = text.size() < capacity ? text.size() : capacity - 1;
  memcpy(field, text.data(), length);
  memset(field + length, 0, capacity - length);
}

void ReadNumberSettings() {
  char thousand = LocaleChar(LOCALE_STHOUSAND, ',');
  char point = LocaleChar(LOCALE_SDECIMAL, '.');

  FmtNumberBody& c = settings.currency;
  memset(&c, 0, sizeof c);
  int positive = LocaleNumber(LOCALE_ICURRENCY);
  if (positive < 0 || positive > 3) positive = 0;
  // Windows numbers the positive layouts 0 to 3: an odd value puts the symbol after the digits
  // (style 6), an even one before (style 2), and 2 and 3 add a blank, which spacing 4 gives to
  // positive values.
  c.posSign = (positive & 1) ? 6 : 2;
  c.spacing = positive < 2 ? 2 : 4;
  int negative = LocaleNumber(LOCALE_INEGCURR);
  if (negative < 0 || negative > 10) negative = 0;
  // Windows layouts 0 to 7 run in the same order as sign styles 2 to 9. Layouts 8, 9 and 10 are 5,
  // 1 and 7 with a blank next to the symbol, so they fold back and the blank goes into the
  // spacing. Layout 8, "-1.1 $", becomes 5 and then style 7: sign, digits, symbol.
  int layout = negative == 8 ? 5 : negative == 9 ? 1 : negative == 10 ? 7 : negative;
  // Spacing 4 already gives positive values their blank, so adding one for negatives makes 5 (both
  // signs); otherwise it becomes 3 (negatives alone).
  if (negative >= 8) c.spacing = c.spacing == 4 ? 5 : 3;
  c.negSign = BYTE(layout + 2);
  c.leadMode = c.decMode = c.symbolMode = c.pointMode = c.thousandMode = FMT_MODE_OWN;
  c.leadDigits = 1;
  int digits = LocaleNumber(LOCALE_ICURRDIGITS);
  // The same ceiling of 15 that ResolveBody puts on a format's own decimals.
  c.decimals = BYTE(digits < 0 ? 0 : digits > 15 ? 15 : digits);
  c.trailingZeros = 1;
  c.thousandChar = thousand;
  c.pointChar = point;
  bool available = false;
  std::string symbol = LocaleText(LOCALE_SCURRENCY, &available);
  // "$" stands in when the symbol cannot be read; a symbol set to nothing stays empty, and
  // SignTokens then leaves out both it and its blank.
  CopyCut(c.symbol, sizeof c.symbol, available ? symbol : std::string("$"));

  FmtNumberBody& n = settings.number;
  memset(&n, 0, sizeof n);
  // The number body has no symbol after the memset, so style 6 is the bare digits for a positive
  // value and style 7 puts a minus in front of a negative one.
  n.posSign = 6;
  n.negSign = 7;
  n.spacing = 2;
  n.leadMode = n.decMode = n.symbolMode = n.pointMode = n.thousandMode = FMT_MODE_OWN;
  int lead = LocaleNumber(LOCALE_ILZERO);
  n.leadDigits = BYTE(lead < 0 ? 0 : lead > 1 ? 1 : lead);
  digits = LocaleNumber(LOCALE_IDIGITS);
  n.decimals = BYTE(digits < 0 ? 0 : digits > 15 ? 15 : digits);
  n.trailingZeros = 1;
  n.thousandChar = thousand;
  n.pointChar = point;
  settings.read |= 1;
}

// The shifted value is masked as well, so a value too large for its field cannot spill into the
// neighbouring ones.
void SetFlagField(WORD& flags, WORD mask, int shift, int value) {
  flags = WORD((flags & ~mask) | ((value << shift) & mask));
}

// Turns a Windows date picture ("M/d/yy") into a date body.
void DateFromPicture(FmtDateBody& body, const std::string& picture) {
  memset(&body, 0, sizeof body);
  // Starting styles for the elements a picture does not name. Styles 0 and 1 mean "from the short
  // date" and "from the long date" to FmtResolveDate, so real styles start at 2; source 2 likewise
  // marks the order as the body's own.
  WORD flags = WORD((2 << FMT_DATE_WEEKDAY_SHIFT) | (3 << FMT_DATE_DAY_SHIFT) | (3 << FMT_DATE_MONTH_SHIFT) |
                    (3 << FMT_DATE_YEAR_SHIFT) | (2 << FMT_DATE_SOURCE_SHIFT));
  std::string order;
  // "dddd, MMMM d, yyyy" comes out as the order "%W, %M %D, %Y" with weekday style 3, month 5, day
  // 2 and year 4. How often a letter repeats goes into the flags and only its place goes into the
  // order string.
  const char* p = picture.c_str();
  while (*p) {
    char c = *p;
    if (c == 'M' || c == 'd' || c == 'y') {
      int n = 0;
      while (*p == c) {
        ++n;
        ++p;
      }
      if (c == 'M') {
        // M, MM, MMM and MMMM give styles 2 to 5: the plain number, two digits, the short name and
        // the full name. Longer runs count as four.
        SetFlagField(flags, FMT_DATE_MONTH_MASK, FMT_DATE_MONTH_SHIFT, (n < 4 ? n : 4) + 1);
        order += "%M";
      } else if (c == 'd') {
        // One or two d's are the day of the month (styles 2 and 3); three or more are the
        // weekday's name, short (2) or full (3).
        if (n <= 2) {
          SetFlagField(flags, FMT_DATE_DAY_MASK, FMT_DATE_DAY_SHIFT, n + 1);
          order += "%D";
        } else {
          SetFlagField(flags, FMT_DATE_WEEKDAY_MASK, FMT_DATE_WEEKDAY_SHIFT, n == 3 ? 2 : 3);
          order += "%W";
        }
      } else {
        // y gives 2, yy gives 3, and three or more give 4, the four-digit year.
        SetFlagField(flags, FMT_DATE_YEAR_MASK, FMT_DATE_YEAR_SHIFT, n == 1 ? 2 : n == 2 ? 3 : 4);
        order += "%Y";
      }
      continue;
    }
    // Literal text up to the next unquoted M, d or y; a quoted section ends the literal.
    while (*p && *p != 'M' && *p != 'd' && *p != 'y') {
      if (*p == '\'') {
        ++p;
        while (*p && *p != '\'') {
          // A percent sign opens an element in an order string, so a literal one is doubled;
          // FormatDateBody prints "%%" as a single one.
          if (*p == '%') order += '%';
          order += *p++;
        }
        // An unclosed quote runs to the end of the picture, and the terminator must not be stepped
        // over.
        if (*p) ++p;
        break;
      }
      if (*p == '%') order += '%';
      order += *p++;
    }
  }
  // An order too long for the field is replaced instead of cut, since a cut could fall inside an
  // element and leave a lone percent sign. The styles gathered so far still apply.
  if (order.size() > sizeof body.dateOrder - 1) order = "%M/%D/%Y";
  body.dateFlags = flags;
  CopyCut(body.dateOrder, sizeof body.dateOrder, order);
}

void ReadDateSettings() {
  bool available = false;
  std::string shortPicture = LocaleText(LOCALE_SSHORTDATE, &available);
  if (!available) shortPicture = "M/d/yy";
  std::string longPicture = LocaleText(LOCALE_SLONGDATE, &available);
  if (!available) longPicture = "dddd, MMMM d, yyyy";
  DateFromPicture(settings.shortDate, shortPicture);
  DateFromPicture(settings.longDate, longPicture);
  settings.read |= 2;
}

void ReadTimeSettings() {
  FmtTimeBody& t = settings.time;
  memset(&t, 0, sizeof t);
  // Style 2 is two digits and style 1 is without a leading zero. Style 0 must not be stored here,
  // because FmtResolveTime reads 0 as "take it from the settings".
  int hour = LocaleNumber(LOCALE_ITLZERO) != 0 ? 2 : 1;
  t.timeFlags = BYTE((hour << FMT_TIME_HOUR_SHIFT) | (2 << FMT_TIME_MINUTE_SHIFT) | (2 << FMT_TIME_SECOND_SHIFT) |
                     FMT_TIME_OWN_AMPM | FMT_TIME_OWN_ORDER);
  bool available = false;
  std::string separator = LocaleText(LOCALE_STIME, &available);
  if (!available) separator = ":";
  // Two characters, doubled if they are percent signs, keep the longest order at 17 characters:
  // three elements of 2, two separators of 4 and " %N".
  if (separator.size() > 2) separator.resize(2);
  std::string escaped;
  for (char c : separator) {
    if (c == '%') escaped += '%';
    escaped += c;
  }
  std::string order = "%H" + escaped + "%M" + escaped + "%S";
  // The AM/PM element does more than show its text: FormatStamp goes over to twelve-hour time when
  // it finds %N in the order.
  if (LocaleNumber(LOCALE_ITIME) == 0) order += " %N";
  CopyCut(t.timeOrder, sizeof t.timeOrder, order);
  std::string am = LocaleText(LOCALE_S1159);
  std::string pm = LocaleText(LOCALE_S2359);
  // An AM or PM text that is unreadable or blank is replaced alike, so the settings' own texts are
  // not empty.
  CopyCut(t.amText, sizeof t.amText, am.empty() ? std::string("AM") : am);
  CopyCut(t.pmText, sizeof t.pmText, pm.empty() ? std::string("PM") : pm);
  settings.read |= 4;
}

// Answers the whole settings record, but guarantees the currency and number bodies alone; the
// dates and times have getters of their own below. The reference is to the shared record, whose
// values change when the settings are read again.
const WindowsSettings& Numbers() {
  if (!(settings.read & 1)) ReadNumberSettings();
  return settings;
}
const WindowsSettings& Dates() {
  if (!(settings.read & 2)) ReadDateSettings();
  return settings;
}
const WindowsSettings& Times() {
  if (!(settings.read & 4)) ReadTimeSettings();
  return settings;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Characters that would read as part of the number itself: a sign, a digit or the exponent's mark.
// ResolveBody does not let one stand as the decimal point or the thousands mark.
bool BadResolvedChar(char c) { return c == '+' || c == '-' || IsDigit(c) || c == 'E' || c == 'e'; }

// ---- Output helpers ------------------------------------------------------------------

int Width(DWORD display) { return int(display & FMT_DISP_WIDTH_MASK); }

// Without a width it writes 30 asterisks, so out needs room for the width, or 30, plus the
// terminator.
void Asterisks(char* out, DWORD display) {
  int count = Width(display) ? Width(display) : 30;
  memset(out, '*', size_t(count));
  out[count] = 0;
}

// Text under construction with a capacity that counts the terminator.
struct Room {
  std::string text;
  size_t capacity;
  // The added 1 is the terminator: a capacity of 9 takes 8 characters. Put leaves the text as it
  // was when a piece does not fit.
  bool Fits(size_t length) const { return text.size() + length + 1 <= capacity; }
  bool Put(const std::string& piece) {
    if (!Fits(piece.size())) return false;
    text += piece;
    return true;
  }
};

// minDigits is a minimum filled up with zeros: Decimal(7, 2) is "07" and Decimal(123, 2) is "123".
std::string Decimal(long value, int minDigits) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%0*ld", minDigits, value);
  return buffer;
}

// ---- Numbers -------------------------------------------------------------------------

const int kMaxDigits[] = {6, 15, 18, 10, 10, 5};

// The value is 0.digits times ten to the exponent: 123.4 is "1234" with exponent 3, and 0.005 is
// "5" with exponent -2. Empty digits stand for zero, and trailing zeros carry no meaning.
// `inexact` is set when rounding drops a digit other than 0.
struct DigitString {
  std::string digits;  // the magnitude's digits, most significant first
  int exponent = 0;    // digits before the decimal point
  bool negative = false;
  bool inexact = false;
};

// The digits of a floating value, at most 30 significant.
void FloatDigits(double value, DigitString& d) {
  // Negative zero counts as plain zero, so it gets no sign.
  d.negative = signbit(value) && value != 0;
  double magnitude = fabs(value);
  if (magnitude == 0) {
    d.digits.clear();
    d.exponent = 0;
    return;
  }
  // A whole number below 2^53 is exact: its decimal digits, then zeros up to the 30 that
  // "%.29e" gives.
  if (magnitude < 9007199254740992.0 && magnitude == floor(magnitude)) {
    char whole[24];
    const std::to_chars_result w =
        std::to_chars(whole, whole + sizeof whole, static_cast<unsigned long long>(magnitude));
    const size_t n = size_t(w.ptr - whole);
    d.digits.assign(whole, n);
    // Below 2^53 there are at most 16 digits, so the count of zeros cannot go negative: 1234
    // becomes "1234" and 26 zeros, with exponent 4.
    d.digits.append(30 - n, '0');
    d.exponent = int(n);
    return;
  }
  // The digits printf's "%.29e" gives, without its cost.
  char buffer[64];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer - 1, magnitude, std::chars_format::scientific, 29);
  *(r.ec == std::errc() ? r.ptr : buffer) = 0;
  d.digits.clear();
  const char* p = buffer;
  for (; *p && *p != 'e'; ++p)
    if (IsDigit(*p)) d.digits += *p;
  // The printed form has one digit before its point and DigitString has none, hence the 1 added:
  // 1.5e+02 is 0.15 times 10^3.
  d.exponent = (*p == 'e') ? atoi(p + 1) + 1 : 1;
}

// Cuts the string to the wanted count plus one and rounds that last digit off.
void RoundTo(DigitString& d, int wanted) {
  // The last place kept lies more than one place above the first digit, so the value is under a
  // tenth of that place and rounds to zero: 0.004 at one decimal has exponent -2 and wanted -1.
  // With wanted 0 the first digit can still round up.
  if (wanted < 0) {
    for (char c : d.digits)
      if (c != '0') d.inexact = true;
    d.digits.clear();
    return;
  }
  if (int(d.digits.size()) <= wanted) return;
  // A half rounds away from zero, going by the one digit after the cut. The loop over the dropped
  // digits comes before the resize because it needs them for the inexact flag.
  char roundDigit = d.digits[size_t(wanted)];
  for (size_t i = size_t(wanted); i < d.digits.size(); ++i)
    if (d.digits[i] != '0') d.inexact = true;
  d.digits.resize(size_t(wanted));
  if (roundDigit < '5') return;
  d.inexact = true;
  int i = wanted - 1;
  for (; i >= 0; --i) {
    if (d.digits[size_t(i)] == '9') {
      d.digits[size_t(i)] = '0';
    } else {
      ++d.digits[size_t(i)];
      break;
    }
  }
  // The carry ran off the front, so the number gains a place. 9.96875 at one decimal keeps "99",
  // which turns to "00", then "10" with exponent 2: 10.0. With wanted 0, 0.006 at two decimals
  // becomes "1" with exponent -1, which is 0.01.
  if (i < 0) {
    d.digits = "1" + std::string(size_t(wanted > 0 ? wanted - 1 : 0), '0');
    ++d.exponent;
  }
}

// The length without trailing zeros. It is 0 for an empty string and for one of zeros alone, which
// is how the layouts recognise a zero value.
size_t SignificantLength(const std::string& digits) {
  size_t length = digits.size();
  while (length > 0 && digits[length - 1] == '0') --length;
  return length;
}

// Positions outside the string read as '0', so the layouts may ask for places that the digits do
// not reach.
char DigitAt(const std::string& digits, int index) {
  return index >= 0 && index < int(digits.size()) ? digits[size_t(index)] : '0';
}

// The fill goes directly before the number, inside its sign and symbol. A fill setting other than
// none, zeros or asterisks gives blanks.
std::string FillText(DWORD display, int count) {
  int fill = int((display & FMT_DISP_FILL_MASK) >> FMT_DISP_FILL_SHIFT);
  if (count <= 0 || fill == FMT_FILL_NONE) return std::string();
  char c = fill == FMT_FILL_ZEROS ? '0' : fill == FMT_FILL_ASTERISKS ? '*' : ' ';
  return std::string(size_t(count), c);
}

DWORD FixedLayout(std::string& out, const DigitString& d, const FmtNumberBody& n, DWORD display, int digitWidth,
                  int maxDigits) {
  bool nonFixed = display & FMT_DISP_NONFIXED;
  int e = d.exponent;
  int decimals = n.decimals;
  int fraction = decimals;
  int significant = int(SignificantLength(d.digits));
  // The decimals the digits themselves need: "125" with exponent 1 (1.25) needs 2, "5" with
  // exponent -2 (0.005) needs 3, and "12" with exponent 4 (1200) gives -2, which becomes 0.
  int stringFraction = significant ? significant - e : 0;
  if (stringFraction < 0) stringFraction = 0;
  // Without trailing zeros a value shows just the decimals it has, 1.5 instead of 1.50. With the
  // nonfixed flag the format's decimals are a minimum, and further digits are shown too.
  if (decimals > 0 && !n.trailingZeros)
    fraction = stringFraction;
  else if (decimals > 0 && nonFixed && stringFraction > fraction)
    fraction = stringFraction;
  int total = e < 0 ? fraction + 1 : fraction + e;
  // This return must come before anything is appended to out: FormatResolved answers it by calling
  // ScientificLayout on the same text. With a limit of 15, a value of 15 integer digits and two
  // decimals makes 17 and ends here.
  if (total > maxDigits) return FMTERR_OUT_OF_RANGE;
  // Leading zeros fill the integer part up to the format's count. A value below 1 in a format
  // without leading zeros shows no integer digit, ".50", unless there are no decimals either; then
  // one 0 keeps the number from being empty.
  int leading = e > 0 ? (n.leadDigits > e ? n.leadDigits - e : 0) : (n.leadDigits ? n.leadDigits : (fraction ? 0 : 1));
  int integerDigits = e > 0 ? e : 0;
  if (digitWidth) {
    int need = leading + integerDigits + fraction + (fraction > 0 ? 1 : 0);
    // One mark goes after each full group of three counted from the right: 7 digits take (7 - 1) /
    // 3 = 2. The added leading zeros are not grouped, so they are left out of the count.
    if (n.thousandChar && integerDigits > 0) need += (integerDigits - 1) / 3;
    int room = digitWidth - need;
    if (room < 0) return FMTERR_BUFFER_SMALL;
    out += FillText(display, room);
  }
  out.append(size_t(leading), '0');
  // The size of the first group, 1 to 3: 7 digits give 9 % 3 + 1 = 1 (1,234,567) and 6 give 8 % 3
  // + 1 = 3 (123,456).
  int group = (integerDigits + 2) % 3 + 1;
  for (int i = 0; i < integerDigits; ++i) {
    if (n.thousandChar && i >= group && (i - group) % 3 == 0) out += n.thousandChar;
    out += DigitAt(d.digits, i);
  }
  if (fraction > 0) {
    out += n.pointChar;
    // A negative exponent is the number of zeros between the point and the first digit, limited to
    // the decimals shown. 0.005 at three decimals writes two zeros, and then the loop takes digit
    // 0, the 5.
    int zeros = e < 0 ? (-e < fraction ? -e : fraction) : 0;
    out.append(size_t(zeros), '0');
    for (int i = zeros; i < fraction; ++i) out += DigitAt(d.digits, integerDigits + i - zeros);
  }
  return 0;
}

// Takes the digits by value because it pads them and may change the exponent, while the caller
// still needs its own copy.
DWORD ScientificLayout(std::string& out, DigitString d, const FmtNumberBody& n, DWORD display, int digitWidth) {
  bool nonFixed = display & FMT_DISP_NONFIXED;
  if (SignificantLength(d.digits) == 0) d.exponent = 1;  // zero shows as 0.00e+0
  int fraction = n.decimals;
  int further = int(SignificantLength(d.digits)) - 1;
  if (nonFixed && n.trailingZeros && further > fraction) fraction = further;
  // The code below reads digit 0 and `fraction` digits after it, so the string must hold that
  // many; a zero value arrives with no digits at all.
  if (int(d.digits.size()) < fraction + 1) d.digits.append(size_t(fraction + 1) - d.digits.size(), '0');
  if (!n.trailingZeros) {
    int kept = int(SignificantLength(d.digits.substr(0, size_t(fraction + 1)))) - 1;
    fraction = kept > 0 ? kept : 0;
  }
  // One digit stands before the point here, so the power is one less than the exponent: "1234"
  // with exponent 4 is 1.234e+3.
  int power = d.exponent - 1;
  std::string powerText = std::to_string(power < 0 ? -power : power);
  if (digitWidth) {
    // The count is the first digit, the point, the fraction, the e with its sign, and the power.
    // The point is counted, and written, even when no fraction follows.
    int room = digitWidth - (1 + 1 + fraction + 2 + int(powerText.size()));
    if (room < 0) return FMTERR_BUFFER_SMALL;
    out += FillText(display, room);
  }
  out += d.digits[0];
  out += n.pointChar;
  out.append(d.digits, 1, size_t(fraction));
  out += 'e';
  out += power >= 0 ? '+' : '-';
  out += powerText;
  return 0;
}

// Pieces of a laid-out number. A symbol and its blank form one piece, so that SignTokens never
// needs more than four.
enum Token {
  TK_SYMBOL,
  TK_BLANK,
  TK_SYMBOL_BLANK,
  TK_BLANK_SYMBOL,
  TK_DIGITS,
  TK_CR,
  TK_DB,
  TK_MINUS,
  TK_PLUS,
  TK_OPEN,
  TK_CLOSE
};

// The layout of a value of that sign in a resolved format: the pieces around its digits, in
// order (at most four). Answers their count.
int SignTokens(const FmtNumberBody& n, bool negative, Token* tokens) {
  int style = negative ? n.negSign : n.posSign;
  Token sign = negative ? TK_MINUS : TK_PLUS;
  // Style 10 is laid out as style 5 with words for signs: with "$" as the symbol, -5 becomes
  // "$5CR" and 5 becomes "$5DB".
  if (style == 10) {
    style = 5;
    sign = negative ? TK_CR : TK_DB;
  }
  bool hasSymbol = n.symbol[0] != 0;
  // Spacing 5 puts a blank beside the symbol for both signs, 3 for negatives and 4 for positives;
  // without a symbol there is no blank.
  bool blank = hasSymbol && (n.spacing == 5 || (n.spacing == 3 && negative) || (n.spacing == 4 && !negative));
  Token symbolBefore = blank ? TK_SYMBOL_BLANK : TK_SYMBOL;  // styles 2-5, 10
  Token symbolAfter = blank ? TK_BLANK_SYMBOL : TK_SYMBOL;   // styles 6-9
  int count = 0;
  auto add = [&](Token t) { tokens[count++] = t; };
  switch (style) {
    case 2:
      // Styles 2 and 6 show a negative value in parentheses and a positive one with no sign. The
      // negative form with a symbol has four pieces, the largest number, which is what callers
      // size their token arrays for.
      if (negative) add(TK_OPEN);
      if (hasSymbol) add(symbolBefore);
      add(TK_DIGITS);
      if (negative) add(TK_CLOSE);
      break;
    case 3:
      add(sign);
      if (hasSymbol) add(symbolBefore);
      add(TK_DIGITS);
      break;
    case 4:
      if (hasSymbol) add(symbolBefore);
      add(sign);
      add(TK_DIGITS);
      break;
    case 5:
      if (hasSymbol) add(symbolBefore);
      add(TK_DIGITS);
      add(sign);
      break;
    case 6:
      if (negative) add(TK_OPEN);
      add(TK_DIGITS);
      if (hasSymbol) add(symbolAfter);
      if (negative) add(TK_CLOSE);
      break;
    case 7:
      add(sign);
      add(TK_DIGITS);
      if (hasSymbol) add(symbolAfter);
      break;
    case 8:
      add(TK_DIGITS);
      add(sign);
      if (hasSymbol) add(symbolAfter);
      break;
    case 9:
    default:
      add(TK_DIGITS);
      if (hasSymbol) add(symbolAfter);
      add(sign);
      break;
  }
  return count;
}

// The text of a piece other than the digits.
void PutToken(std::string& out, Token t, const FmtNumberBody& n) {
  switch (t) {
    case TK_SYMBOL: out += n.symbol; break;
    case TK_BLANK: out += ' '; break;
    case TK_SYMBOL_BLANK:
      out += n.symbol;
      out += ' ';
      break;
    case TK_BLANK_SYMBOL:
      out += ' ';
      out += n.symbol;
      break;
    case TK_CR: out += "CR"; break;
    case TK_DB: out += "DB"; break;
    case TK_MINUS: out += '-'; break;
    case TK_PLUS: out += '+'; break;
    case TK_OPEN: out += '('; break;
    case TK_CLOSE: out += ')'; break;
    // The digits are laid out by the callers, which must handle this token themselves.
    case TK_DIGITS: break;
  }
}

// ---- The plans' own layout -------------------------------------------------------------

constexpr unsigned long long kPowers[19] = {1ull,
                                            10ull,
                                            100ull,
                                            1000ull,
                                            10000ull,
                                            100000ull,
                                            1000000ull,
                                            10000000ull,
                                            100000000ull,
                                            1000000000ull,
                                            10000000000ull,
                                            100000000000ull,
                                            1000000000000ull,
                                            10000000000000ull,
                                            100000000000000ull,
                                            1000000000000000ull,
                                            10000000000000000ull,
                                            100000000000000000ull,
                                            1000000000000000000ull};

// Zero counts as one digit. The test n < 19 comes first so that the table is not read past its
// last power; a value of 20 digits answers 19.
int DigitCount(unsigned long long v) {
  int n = 1;
  while (n < 19 && v >= kPowers[n]) ++n;
  return n;
}

// The digits of v, right-aligned to end at `end`; answers the first.
char* WriteDigits(char* end, unsigned long long v) {
  // Two digits a step, from a table of the pairs 00 to 99.
  static constexpr struct Pairs {
    char text[200];
    constexpr Pairs() : text() {
      for (int i = 0; i < 100; ++i) text[2 * i] = char('0' + i / 10), text[2 * i + 1] = char('0' + i % 10);
    }
  } kPairs;
  char* first = end;
  // Works from the low end towards the front: 12345 writes "45", then "23", then "1". The caller
  // must leave room before `end` for the whole number, and nothing is terminated here.
  while (v >= 100) {
    const unsigned pair = unsigned(v % 100);
    v /= 100;
    first -= 2;
    memcpy(first, kPairs.text + 2 * pair, 2);
  }
  if (v >= 10) {
    first -= 2;
    memcpy(first, kPairs.text + 2 * v, 2);
  } else {
    *--first = char('0' + v);
  }
  return first;
}

// Whether a plan's own layout serves its format: fixed decimals shown to their count, no scale,
// and leading zeros that leave room.
bool DirectFormat(const FmtNumberBody& n) {
  // The limit of 15 decimals keeps kPowers in range as an index. Scientific and scaled formats go
  // to the general layout because Units holds a plain count of the last decimal place and knows
  // neither.
  return !n.scientific && !n.scale && (n.trailingZeros || !n.decimals) && n.decimals <= 15 && n.leadDigits <= 20;
}

// The magnitude of a value in units of its last decimal, rounded as the general layout rounds
// it, when the plan's own layout can tell that rounding without the value's full expansion.
struct Units {
  unsigned long long units = 0;  // the magnitude times 10^decimals
  bool negative = false;
  bool wholeDigit = false;  // an integer value shows its integer part even when it is 0
  bool inexact = false;
};

// A floating value. False where the general layout must decide: a value whose shortest digits
// end on a half of the last decimal shown (its rounding depends on the digits past the ones that
// name it), one whose digits reach past those a double holds, and, when its flag is asked for, an
// inexact one that the shortest digits show whole.
bool FloatUnits(double x, int decimals, bool flagWanted, Units& u) {
  // NaN and infinity are left to FormatResolved, which turns them into their error codes.
  if (!isfinite(x)) return false;
  u.negative = signbit(x) && x != 0;
  const double m = fabs(x);
  if (m == 0) return true;
  // A whole number below 10^15 is exact.
  if (m < 1e15 && m == floor(m)) {
    const unsigned long long whole = static_cast<unsigned long long>(m);
    // At most 18 digits in total keeps the product below 10^18, within 64 bits.
    if (DigitCount(whole) + decimals > 18) return false;
    u.units = whole * kPowers[decimals];
    return true;
  }
  // The shortest digits that name the value: d.ddddde+x.
  char buffer[40];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, m, std::chars_format::scientific);
  if (r.ec != std::errc()) return false;
  unsigned long long digits = 0;
  int count = 0;
  const char* p = buffer;
  for (; p < r.ptr && *p != 'e'; ++p)
    if (IsDigit(*p)) {
      digits = digits * 10 + unsigned(*p - '0');
      ++count;
    }
  if (p >= r.ptr) return false;
  int power = 0;
  // from_chars accepts a minus but not a plus, so the plus in "e+05" is skipped while the minus in
  // "e-05" is left for it to read.
  if (std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, power).ec != std::errc()) return false;
  // 1234.5 prints as 1.2345e+03, which gives 4; 0.005 prints as 5e-03, which gives -2. A negative
  // result makes the fraction below longer than the count of digits: 1 + 2 = 3.
  const int integer = power + 1;  // digits before the point
  if ((integer > 1 ? integer : 1) + decimals > 14) return false;
  const int fraction = count - integer;  // decimals the shortest digits have
  if (fraction <= decimals) {
    // The shortest digits round to themselves; the value is exact when they are.
    const int zeros = decimals - fraction;
    // 1.25 at four decimals: digits 125 with two decimals, two zeros to add, 12500 units.
    u.units = zeros <= 18 ? digits * kPowers[zeros] : 0;
    if (fraction > 0) {
      unsigned long long five = 1;
      for (int i = 0; i < fraction; ++i) five *= 5;
      // A decimal fraction is exact in binary only if five to the number of its decimals divides
      // its digits. 1.25 is 125 over 100, and 25 divides 125, so it is exact; 1.1 is 11 over 10,
      // and 5 does not divide 11.
      u.inexact = digits % five != 0;
    }
    return !(u.inexact && flagWanted);
  }
  const int drop = fraction - decimals;
  u.inexact = true;
  if (drop > 18) return true;  // far below half of the last decimal
  const unsigned long long unit = kPowers[drop], rest = digits % unit;
  // On an exact half the shortest digits cannot tell which way to round. 1.005 at two decimals
  // gives digits 1005 and rest 5, yet the stored double lies slightly below 1.005; the general
  // layout sees that from its longer expansion.
  if (rest == unit / 2) return false;
  // 2.718 at two decimals: digits 2718, one to drop, 271 and a rest of 8, so 272 units.
  u.units = digits / unit + (rest >= unit / 2 ? 1 : 0);
  return true;
}

// The value's units; false for a value the general layout must lay out.
bool ValueUnits(const void* value, int valueType, int decimals, bool flagWanted, Units& u) {
  // The type indexes a table of six, so it must be 0 to 5; LaidOut and FormatPlanned check it
  // before they get this far.
  const int maxDigits = kMaxDigits[valueType];
  if (valueType == FMT_VALUE_LONG || valueType == FMT_VALUE_SHORT) {
    const long v = valueType == FMT_VALUE_LONG ? long(*static_cast<const int32_t*>(value))
                                               : long(*static_cast<const int16_t*>(value));
    const unsigned long long m = static_cast<unsigned long long>(v < 0 ? -v : v);
    // Past the type's digit limit the general layout takes over, as it may have to switch to
    // scientific form.
    if (DigitCount(m) + decimals > maxDigits) return false;
    u.negative = v < 0;
    // FormatResolved gives an integer 0 the digit "0" and a floating 0 no digits. With two
    // decimals and no leading zeros the first shows 0.00 and the second .00, and this flag keeps
    // the planned path the same.
    u.wholeDigit = true;
    u.units = m * kPowers[decimals];
    return true;
  }
  const double x =
      valueType == FMT_VALUE_FLOAT ? double(*static_cast<const float*>(value)) : *static_cast<const double*>(value);
  if (!FloatUnits(x, decimals, flagWanted, u)) return false;
  const unsigned long long whole = u.units / kPowers[decimals];
  // Tested after rounding, which can add an integer digit. The type's digit limit covers the
  // integer part, counted as at least one digit, together with the decimals.
  return (whole ? DigitCount(whole) : 1) + decimals <= maxDigits;
}

// Writes the units by the plan into out (room for 256), answering the length.
int PlannedUnits(char* out, DWORD* flag, const FmtNumberPlan& p, const Units& u) {
  const FmtNumberBody& n = p.body;
  const int decimals = n.decimals;
  const unsigned long long whole = decimals ? u.units / kPowers[decimals] : u.units;
  // Affixes 0 and 1 stand before and after a positive value, 2 and 3 around a negative one, in the
  // order PlanAffixes fills them.
  const int side = u.negative ? 2 : 0;
  char* o = out;
  if (const int length = p.affixLength[side]) {
    memcpy(o, p.affix[side], size_t(length));
    o += length;
  }
  // The integer part: leading zeros to the format's count, then the digits with their marks.
  char digits[40];
  char* const end = digits + 24;  // room past the end for a copy of 16 from any digit
  if (whole || u.wholeDigit) {
    const char* first = WriteDigits(end, whole);
    const int e = int(end - first);
    for (int zeros = n.leadDigits - e; zeros > 0; --zeros) *o++ = '0';
    if (!n.thousandChar) {
      // Copying a fixed 16 bytes may write past the digits; o moves by e alone, so the surplus is
      // overwritten or ends up behind the terminator. This is why out needs more room than the
      // text itself. The source stays in the array: a last digit at 23 plus 16 ends at 39 of 40.
      memcpy(o, first, e <= 16 ? 16 : size_t(e));
      o += e;
    } else {
      // `mark` counts the digits left before the next separator. Seven digits start with 1, so a
      // mark comes before the second digit, and resetting it to 3 places the next one before the
      // fifth: 1,234,567.
      for (int i = 0, mark = (e + 2) % 3 + 1; i < e; ++i, --mark) {
        if (!mark) {
          *o++ = n.thousandChar;
          mark = 3;
        }
        *o++ = first[i];
      }
    }
  } else {
    // The same rule as in FixedLayout for a value below 1. The two must stay alike, because either
    // path may serve the same format.
    for (int zeros = n.leadDigits ? n.leadDigits : (decimals ? 0 : 1); zeros > 0; --zeros) *o++ = '0';
  }
  if (decimals) {
    *o++ = n.pointChar;
    const char* first = WriteDigits(end, u.units % kPowers[decimals]);
    // The remainder loses its leading zeros as a number: 1005 units at two decimals leave 5, which
    // must show as "05".
    for (int i = int(end - first); i < decimals; ++i) *o++ = '0';
    memcpy(o, first, size_t(end - first));
    o += end - first;
  }
  if (const int length = p.affixLength[side + 1]) {
    memcpy(o, p.affix[side + 1], size_t(length));
    o += length;
  }
  *o = 0;
  if (flag) *flag = u.inexact ? 1 : 0;
  return int(o - out);
}

// Writes the value by the plan into out (room for 256), answering its length; -1 for a value or
// format the general layout lays out.
int PlannedText(char* out, DWORD* flag, const FmtNumberPlan& p, const void* value, int valueType) {
  // The flag works both ways. Coming in as 0 it asks for the value's own digits beyond the
  // format's decimals, which this path cannot give; going out it tells whether the shown number is
  // inexact.
  if (!p.direct || (flag && !*flag)) return -1;
  Units u;
  if (!ValueUnits(value, valueType, p.body.decimals, flag != nullptr, u)) return -1;
  return PlannedUnits(out, flag, p, u);
}

// Lays out the pieces around the digits of both signs.
void PlanAffixes(FmtNumberPlan& p) {
  p.direct = DirectFormat(p.body) ? 1 : 0;
  p.plain = 0;
  for (int negative = 0; negative < 2; ++negative) {
    Token tokens[4];
    const int count = SignTokens(p.body, negative != 0, tokens);
    // The pieces before the digits gather in 0 and those after in 1; reaching the digits token
    // switches from one to the other.
    std::string piece[2];
    int at = 0;
    for (int i = 0; i < count; ++i) {
      if (tokens[i] == TK_DIGITS)
        at = 1;
      else
        PutToken(piece[at], tokens[i], p.body);
    }
    for (int k = 0; k < 2; ++k) {
      const int slot = 2 * negative + k;
      // An affix too long for its slot turns the direct path off for the whole plan, and its
      // length stays 0. The general layout writes the symbol from the body and has no such limit.
      if (piece[k].size() >= sizeof p.affix[slot]) {
        p.direct = 0;
        continue;
      }
      memcpy(p.affix[slot], piece[k].data(), piece[k].size());
      p.affixLength[slot] = BYTE(piece[k].size());
    }
  }
  const FmtNumberBody& n = p.body;
  // `plain` promises that a positive value is its bare digits, so the two positive affixes are the
  // ones tested. Negative values are not covered, and FmtPlanLongInt keeps them out.
  p.plain = p.direct && !n.decimals && !n.thousandChar && n.leadDigits <= 1 && !p.affixLength[0] && !p.affixLength[1];
}

// The general layout of a number in a resolved format.
DWORD FormatResolved(std::string& out, DWORD* flag, DWORD display, const void* value, const FmtNumberBody& n,
                     int valueType) {
  // No flag, or one that comes in nonzero, means round to the format's decimals. A flag of 0 means
  // keep as many digits as the value type allows.
  bool ownDecimals = !flag || *flag;
  int maxDigits = kMaxDigits[valueType];
  DigitString d;
  if (valueType <= 3) {
    double v =
        valueType == FMT_VALUE_FLOAT ? double(*static_cast<const float*>(value)) : *static_cast<const double*>(value);
    if (isnan(v)) return FMTERR_NAN;
    if (isinf(v)) return FMTERR_OUT_OF_RANGE;
    FloatDigits(v, d);
    // Scaling is just a shift of the decimal point: with scale 2, 0.25 goes from exponent 0 to 2
    // and shows as 25. Zero has no digits and must keep exponent 0.
    if (!d.digits.empty()) d.exponent += n.scale;
  } else {
    long v = valueType == FMT_VALUE_LONG ? long(*static_cast<const int32_t*>(value))
                                         : long(*static_cast<const int16_t*>(value));
    d.negative = v < 0;
    d.digits = std::to_string(v < 0 ? -v : v);
    d.exponent = int(d.digits.size()) + n.scale;
  }
  // How many leading digits to keep. In fixed form this is the integer digits plus the decimals,
  // so 123.456 at two decimals keeps 3 + 2 = 5. It is negative for values far below the last
  // decimal shown.
  int wanted;
  if (!ownDecimals)
    wanted = maxDigits;
  else if (n.scientific)
    wanted = n.decimals + 1;
  else
    wanted = d.exponent + n.decimals;
  if (wanted > maxDigits) wanted = maxDigits;
  if (valueType > 3 && wanted >= 0 && int(d.digits.size()) < wanted + 1)
    d.digits.append(size_t(wanted + 1) - d.digits.size(), '0');
  if (d.digits.empty() && valueType <= 3) {
    // Zero: nothing to round.
  } else {
    RoundTo(d, wanted);
  }

  // Layout tokens from the sign style.
  Token tokens[4];
  const int count = SignTokens(n, d.negative, tokens);

  int symbolLength = int(strlen(n.symbol));
  int digitWidth = 0;
  // The width covers sign and symbol too, so their length is taken off first and the rest goes to
  // the digits. Fill therefore lands after a leading sign: -12 in a width of 6 with asterisks is
  // "-***12".
  if (Width(display)) {
    int other = 0;
    for (int i = 0; i < count; ++i) {
      switch (tokens[i]) {
        case TK_SYMBOL: other += symbolLength; break;
        case TK_SYMBOL_BLANK:
        case TK_BLANK_SYMBOL: other += symbolLength + 1; break;
        case TK_CR:
        case TK_DB: other += 2; break;
        case TK_DIGITS: break;
        default: other += 1; break;
      }
    }
    digitWidth = Width(display) - other;
    // A remainder of 0 has to fail here, because the layouts take a digit width of 0 to mean that
    // there is no width.
    if (digitWidth < 1) return FMTERR_BUFFER_SMALL;
  }
  if (!ownDecimals) display |= FMT_DISP_NONFIXED;

  for (int i = 0; i < count; ++i) {
    switch (tokens[i]) {
      default: PutToken(out, tokens[i], n); break;
      case TK_DIGITS: {
        DWORD layout = n.scientific ? ScientificLayout(out, d, n, display, digitWidth)
                                    : FixedLayout(out, d, n, display, digitWidth, maxDigits);
        // Too many digits for fixed form is not an error: the number is shown in scientific form
        // with the digits it has. FixedLayout has written nothing at this point, so the pieces
        // already in out still fit.
        if (layout == FMTERR_OUT_OF_RANGE) {
          display |= FMT_DISP_NONFIXED;
          layout = ScientificLayout(out, d, n, display, digitWidth);
        }
        if (layout) return layout;
        break;
      }
    }
  }
  if (flag) *flag = d.inexact ? 1 : 0;
  return 0;
}

// ---- Dates and times -----------------------------------------------------------------

// The literal text of an order string after position p, up to the next element.
const char* SkipLiteral(const char* p) {
  while (*p && *p != '%') ++p;
  return p;
}

DWORD FormatDateBody(std::string& out, size_t capacity, LONG date, const FmtDateBody& body) {
  // FmtDateField reads from a whole FormatDef, so the body is placed in an otherwise empty one.
  FormatDef holder;
  memset(&holder, 0, sizeof holder);
  holder.date = body;
  int weekdayStyle = FmtDateField(holder, FMT_DATE_WEEKDAY_MASK, FMT_DATE_WEEKDAY_SHIFT);
  int monthStyle = FmtDateField(holder, FMT_DATE_MONTH_MASK, FMT_DATE_MONTH_SHIFT);
  int dayStyle = FmtDateField(holder, FMT_DATE_DAY_MASK, FMT_DATE_DAY_SHIFT);
  int yearStyle = FmtDateField(holder, FMT_DATE_YEAR_MASK, FMT_DATE_YEAR_SHIFT);
  int kase = FmtDateField(holder, FMT_DATE_CASE_MASK, FMT_DATE_CASE_SHIFT);
  bool era = (body.dateFlags & FMT_DATE_ERA) && FmtOrderHas(body.dateOrder, 'E');
  DateStruct parts{};
  if (LongDateToDateStruct(&parts, date)) return FMTERR_BAD_DATE;
  bool bc = parts.year <= 0;
  long year = bc ? -long(parts.year) : long(parts.year);  // shown by its size
  Room room{std::string(), capacity};
  char name[64];
  for (const char* p = body.dateOrder; *p;) {
    // A lone percent sign at the end of the order is plain text.
    if (*p != '%' || !p[1]) {
      if (!room.Put(std::string(1, *p))) return FMTERR_BUFFER_SMALL;
      ++p;
      continue;
    }
    char letter = p[1];
    p += 2;
    std::string piece;
    bool isName = false;
    switch (letter) {
      case 'D': piece = Decimal(parts.day, dayStyle == 3 ? 2 : 1); break;
      case 'M':
        if (monthStyle >= 4) {
          isName = true;
          // Style 4 is the short name and 5 the full one; GetDateString counts months from 0. If
          // no name can be had, the piece stays empty.
          if (GetDateString(parts.month - 1, monthStyle == 4 ? 1 : 0, name, sizeof name) > 0) piece = name;
        } else {
          piece = Decimal(parts.month, monthStyle == 3 ? 2 : 1);
        }
        break;
      case 'W':
        // Such dates have no weekday, and the literal after it goes too: "%W, %M" must not begin
        // with a stray ", ".
        if (date <= 0) {
          p = SkipLiteral(p);
          continue;
        }
        isName = true;
        // A remainder of 0 is Sunday, as GetDateString numbers the days.
        if (GetDateString(int(date % 7), weekdayStyle == 3 ? 2 : 3, name, sizeof name) > 0) piece = name;
        break;
      case 'Y':
        // Two-digit years are used for 1950 to 2049 alone, where they are unambiguous: 2024 may
        // show as "24", but 1949 shows in full. Decimal pads, so year 5 shows as "0005".
        if (yearStyle == 4 || year < 1950 || year > 2049 || (bc && era))
          piece = Decimal(year, 4);
        else
          piece = Decimal(year % 100, yearStyle == 3 ? 2 : 1);
        break;
      case 'E':
        if (era) piece = bc ? body.eraBC : body.eraAD;
        isName = true;
        break;
      default: piece = std::string(1, letter); break;
    }
    if (!room.Fits(piece.size())) {
      // A name or era that does not fit is left out and the rest goes on, but a missing number
      // would make the date misleading, so that fails.
      if (isName) continue;
      return FMTERR_BUFFER_SMALL;
    }
    room.text += piece;
  }
  if (kase == 1 || kase == 2) {
    std::string& t = room.text;
    if (!t.empty()) {
      // The case applies to the finished text, so literals and the era change with the names.
      if (kase == 1)
        CharLowerBuffA(&t[0], DWORD(t.size()));
      else
        CharUpperBuffA(&t[0], DWORD(t.size()));
    }
  }
  out += room.text;
  return 0;
}

size_t Capacity(DWORD display) { return size_t(Width(display) ? Width(display) : 255) + 1; }

DWORD FormatStamp(std::string& out, DWORD display, double stamp, const FormatDef* def) {
  FormatDef r;
  FmtResolveTime(&r, def);
  LONG date = 0, time = 0;
  if (FmtSplitTimeStamp(&date, &time, stamp)) return FMTERR_BAD_TIME;
  const FmtTimeBody& t = r.time;
  // Twelve-hour time needs both the element in the order and a text to show; without a text,
  // morning and afternoon would look the same, so the hour stays at 0 to 23.
  bool twelve = FmtOrderHas(t.timeOrder, 'N') && (t.amText[0] || t.pmText[0]);
  // The time is in milliseconds since midnight: 45296000 is 12:34:56.
  long hour = time / 3600000, minute = time / 60000 % 60, second = time / 1000 % 60;
  bool afternoon = hour >= 12;
  if (twelve) {
    // `afternoon` was taken from the 24-hour value before this. Hours 0 and 12 both show as 12,
    // and 13 as 1.
    if (hour >= 12) hour -= 12;
    if (hour == 0) hour = 12;
  }
  size_t capacity = Capacity(display);
  Room room{std::string(), capacity};
  for (const char* p = t.timeOrder; *p;) {
    if (*p != '%' || !p[1]) {
      if (!room.Put(std::string(1, *p))) return FMTERR_BUFFER_SMALL;
      ++p;
      continue;
    }
    char letter = p[1];
    p += 2;
    std::string piece;
    int style;
    switch (letter) {
      case 'H':
        style = (t.timeFlags >> FMT_TIME_HOUR_SHIFT) & FMT_TIME_STYLE_MASK;
        piece = Decimal(hour, style == 2 ? 2 : 1);
        break;
      case 'M':
        style = (t.timeFlags >> FMT_TIME_MINUTE_SHIFT) & FMT_TIME_STYLE_MASK;
        piece = Decimal(minute, style == 2 ? 2 : 1);
        break;
      case 'S':
        style = (t.timeFlags >> FMT_TIME_SECOND_SHIFT) & FMT_TIME_STYLE_MASK;
        piece = Decimal(second, style == 2 ? 2 : 1);
        break;
      case 'N': piece = afternoon ? t.pmText : t.amText; break;
      case 'D': {
        std::string dateText;
        // The date gets what is left of the capacity, terminator included, so that it chooses for
        // itself which names to leave out.
        size_t left = capacity - room.text.size();
        DWORD code = FormatDateBody(dateText, left, date, r.date);
        if (code) return code;
        piece = dateText;
        break;
      }
      default: piece = std::string(1, letter); break;
    }
    if (!room.Put(piece)) return FMTERR_BUFFER_SMALL;
  }
  out += room.text;
  return 0;
}

DWORD Finish(char* out, DWORD display, DWORD code, const std::string& text) {
  // On failure the partial text is dropped and out gets asterisks. On success the text is copied
  // with its terminator and without a check, so callers must have limited its length already.
  if (code) {
    Asterisks(out, display);
    return code;
  }
  memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

}  // namespace csfmtvalue

// ---- Exports -------------------------------------------------------------------------

SRVAPI void GetSystemFormats(void) {
  // Clearing the bits reads nothing yet. FmtChanged must go with it, or PlanOf would go on
  // answering with plans made from the old settings.
  csfmtvalue::settings.read &= ~DWORD(7);
  FmtChanged();
}

SRVAPI DWORD FmtGeneration(void) { return csfmtvalue::generation; }
void FmtChanged(void) {
  // The wrap skips 0, so a blank plan with generation 0 cannot pass for a current one in PlanOf.
  if (++csfmtvalue::generation == 0) csfmtvalue::generation = 1;
}

// Kinds 0 and 1 are full and short month names with the index from 0 for January; 2 and 3 are full
// and short day names with 0 for Sunday. Windows numbers its days from Monday, so Sunday is its
// seventh. Answers the length without the terminator, or 0 with an emptied buffer when Windows has
// no name to give.
SRVAPI int GetDateString(int index, int kind, char* buffer, int size) {
  if (!buffer || size <= 0 || kind < 0 || kind > 3) return 0;
  LCTYPE type;
  if (kind == 0)
    type = LOCALE_SMONTHNAME1 + LCTYPE(index);
  else if (kind == 1)
    type = LOCALE_SABBREVMONTHNAME1 + LCTYPE(index);
  else
    type = (kind == 2 ? LOCALE_SDAYNAME1 : LOCALE_SABBREVDAYNAME1) + LCTYPE(index == 0 ? 6 : index - 1);
  int length = GetLocaleInfoA(GetThreadLocale(), type, buffer, size);
  if (length <= 0) {
    buffer[0] = 0;
    return 0;
  }
  return int(strlen(buffer));
}

DWORD FmtJoinTimeStamp(double* stamp, LONG date, LONG time) {
  return ZqeTimeStampEncode(date, time, stamp) == ZQE_OK ? 0 : FMTERR_BAD_TIME;
}
DWORD FmtSplitTimeStamp(LONG* date, LONG* time, double stamp) {
  return ZqeTimeStampDecode(stamp, date, time) == ZQE_OK ? 0 : FMTERR_BAD_TIME;
}

namespace csfmtvalue {
// A number format resolved against the settings: its body and its plan.
void ResolveBody(FmtNumberBody& n, const WindowsSettings& w) {
  auto from = [&](BYTE mode) -> const FmtNumberBody& { return mode == FMT_MODE_CURRENCY ? w.currency : w.number; };
  // The sign and spacing fields serve as their own modes: 0 and 1 name the settings to borrow
  // from, and real styles start at 2. The other fields have a separate mode beside them.
  if (n.posSign < 2) n.posSign = from(n.posSign).posSign;
  if (n.negSign < 2) n.negSign = from(n.negSign).negSign;
  if (n.spacing < 2) n.spacing = from(n.spacing).spacing;
  if (n.leadMode < 2) n.leadDigits = from(n.leadMode).leadDigits;
  if (n.decMode < 2) n.decimals = from(n.decMode).decimals;
  if (n.pointMode < 2) n.pointChar = w.number.pointChar;
  if (n.thousandMode < 2) n.thousandChar = w.number.thousandChar;
  if (n.symbolMode == FMT_MODE_CURRENCY)
    memcpy(n.symbol, w.currency.symbol, sizeof n.symbol);
  else if (n.symbolMode == FMT_MODE_NUMBER)
    memset(n.symbol, 0, sizeof n.symbol);
  if (BadResolvedChar(n.pointChar)) n.pointChar = '.';
  // A thousands mark equal to the decimal point would make the number ambiguous, so grouping is
  // dropped. This must come after the point has its final value.
  if (BadResolvedChar(n.thousandChar) || n.thousandChar == n.pointChar) n.thousandChar = 0;
  n.symbol[sizeof n.symbol - 1] = 0;
  size_t length = strlen(n.symbol);
  // A symbol that starts with a digit would run into the number, and blanks around the symbol
  // belong to the spacing style, so such a symbol is dropped whole.
  if (length && (IsDigit(n.symbol[0]) || n.symbol[0] == ' ' || n.symbol[length - 1] == ' '))
    memset(n.symbol, 0, sizeof n.symbol);
  if (n.decimals > 15) n.decimals = 15;
}

// The plan of a number format. A report formats column after column in the same few formats: the
// plan last made answers again while the format's settings and the generation are the same.
const FmtNumberPlan* PlanOf(const FormatDef* def, DWORD* code) {
  if (!def || FmtKindOf(*def) != FMT_KIND_NUMBER) {
    *code = FMTERR_INVALID_FORMAT;
    return nullptr;
  }
  *code = 0;
  // Called before the remembered plan is looked at, so the settings are read whichever way the
  // function leaves.
  const WindowsSettings& w = Numbers();
  struct Resolved {
    FmtNumberBody given;
    FmtNumberPlan plan;
  };
  // One plan for each thread, so no lock is needed for it. The pointer returned is good until the
  // thread's next call with another format; callers copy the plan or use it at once.
  thread_local Resolved last{};
  // The bytes are compared as given, before resolving. Two formats that mean the same but differ
  // in unused bytes merely cause the plan to be made again.
  if (last.plan.generation == generation && memcmp(&last.given, &def->number, sizeof last.given) == 0)
    return &last.plan;
  last.given = def->number;
  // The plan is cleared first because PlanAffixes leaves the length of an oversized affix alone,
  // and a length from the previous format would otherwise remain.
  last.plan = FmtNumberPlan{};
  last.plan.body = def->number;
  ResolveBody(last.plan.body, w);
  PlanAffixes(last.plan);
  last.plan.generation = generation;
  return &last.plan;
}

// A number by the general layout into out (room for 256, or the display word's width).
DWORD LaidOut(char* out, DWORD* flag, DWORD display, const void* value, const FmtNumberBody& n, int valueType) {
  if (valueType < 0 || valueType > 5 || !value) return Finish(out, display, FMTERR_INVALID_FORMAT, std::string());
  std::string text;
  DWORD code = FormatResolved(text, flag, display, value, n, valueType);
  if (!code && Width(display) && int(text.size()) > Width(display)) code = FMTERR_BUFFER_SMALL;
  // 255 characters and the terminator are the 256 that callers provide.
  if (!code && text.size() > 255) code = FMTERR_BUFFER_SMALL;
  return Finish(out, display, code, text);
}

// A number by a plan: its own layout where it serves, the general one otherwise.
DWORD FormatPlanned(char* out, DWORD* flag, DWORD display, const void* value, const FmtNumberPlan& p, int valueType) {
  // A display word other than 0 may ask for width or fill, which the plan's layout does not know,
  // so those go the general way.
  if (!display && value && valueType >= 0 && valueType <= 5 && PlannedText(out, flag, p, value, valueType) >= 0)
    return 0;
  return LaidOut(out, flag, display, value, p.body, valueType);
}
}  // namespace csfmtvalue

// On failure out is left as it was, so the code must be checked before the body is used.
SRVAPI DWORD FmtResolveNumber(FmtNumberBody* out, const FormatDef* def) {
  DWORD code = 0;
  const FmtNumberPlan* p = csfmtvalue::PlanOf(def, &code);
  if (p) *out = p->body;
  return code;
}

// A failure is kept in the plan's code and reported when FmtPlanFormat uses it. The generation,
// handle and slot are filled in either way, so a holder can compare them with FmtGeneration and
// with the format wanted, and plan again when they differ.
SRVAPI void FmtPlanNumber(FmtNumberPlan* plan, WORD handle, int slot) {
  *plan = FmtNumberPlan{};
  const FmtNumberPlan* p = csfmtvalue::PlanOf(FmtResolveHandle(handle, slot), &plan->code);
  if (p) *plan = *p;
  plan->generation = csfmtvalue::generation;
  plan->handle = handle;
  plan->slot = short(slot);
}

SRVAPI DWORD FmtPlanFormat(char* out, DWORD* flag, const FmtNumberPlan* plan, const void* value, int valueType) {
  if (!plan || plan->code) return csfmtvalue::Finish(out, 0, plan ? plan->code : FMTERR_INVALID_FORMAT, std::string());
  return csfmtvalue::FormatPlanned(out, flag, 0, value, *plan, valueType);
}

SRVAPI DWORD FmtPlanLongInt(char* out, DWORD* flag, const FmtNumberPlan* plan, LONG value) {
  // Zero is kept out because a format without a leading digit treats it separately, and negatives
  // because `plain` says nothing of their affixes. A flag that comes in as 0 needs the general
  // path.
  if (plan && plan->plain && !plan->code && value > 0 && (!flag || *flag)) {
    // Its digits alone, copied whole from the end of a buffer with room past it.
    char digits[40];
    char* const end = digits + 24;
    const char* first = csfmtvalue::WriteDigits(end, static_cast<unsigned long long>(value));
    // A LONG has at most ten digits, but 16 bytes are written regardless, so out must have that
    // room even for a short number.
    memcpy(out, first, 16);
    out[end - first] = 0;
    if (flag) *flag = 0;
    return 0;
  }
  if (plan && plan->direct && !plan->code && (!flag || *flag)) {
    // A whole number is its digits: those that go the double path show up to 15, the others 10
    // (their own count, and a zero shows no integer digit on the double path).
    const int decimals = plan->body.decimals;
    const bool asDouble = FmtLongAsDouble(value);
    const unsigned long long m = static_cast<unsigned long long>(value < 0 ? -(long long)value : value);
    // The limits are those of the double and long types in the general layout. Past them the
    // number may need scientific form, so the call goes on to the general route below.
    if (!decimals || (m ? csfmtvalue::DigitCount(m) : 1) + decimals <= (asDouble ? 15 : 10)) {
      csfmtvalue::Units u;
      u.negative = value < 0;
      u.wholeDigit = !asDouble;
      u.units = m * csfmtvalue::kPowers[decimals];
      csfmtvalue::PlannedUnits(out, flag, *plan, u);
      return 0;
    }
  }
  if (FmtLongAsDouble(value)) {
    const double d = double(value);
    return FmtPlanFormat(out, flag, plan, &d, FMT_VALUE_DOUBLE);
  }
  // The formatting code reads a long through an int32_t pointer, so the value is handed over in a
  // variable of that type.
  const int32_t v = value;
  return FmtPlanFormat(out, flag, plan, &v, FMT_VALUE_LONG);
}

SRVAPI void FmtResolveDate(FmtDateBody* out, const FormatDef* def) {
  const csfmtvalue::WindowsSettings& w = csfmtvalue::Dates();
  FmtDateBody d = def->date;
  static const struct {
    WORD mask;
    int shift;
  } fields[] = {{FMT_DATE_WEEKDAY_MASK, FMT_DATE_WEEKDAY_SHIFT},
                {FMT_DATE_MONTH_MASK, FMT_DATE_MONTH_SHIFT},
                {FMT_DATE_DAY_MASK, FMT_DATE_DAY_SHIFT},
                {FMT_DATE_YEAR_MASK, FMT_DATE_YEAR_SHIFT}};
  for (const auto& f : fields) {
    int style = (d.dateFlags & f.mask) >> f.shift;
    // Style 0 takes the field from the short date and 1 from the long one, field by field, so one
    // format may mix the two with styles of its own.
    if (style < 2) {
      const FmtDateBody& from = style == 0 ? w.shortDate : w.longDate;
      d.dateFlags = WORD((d.dateFlags & ~f.mask) | (from.dateFlags & f.mask));
    }
  }
  int source = (d.dateFlags & FMT_DATE_SOURCE_MASK) >> FMT_DATE_SOURCE_SHIFT;
  // The order string is borrowed whole, apart from the styles: a long-date order can go with a
  // format's own month style.
  if (source < 2) memcpy(d.dateOrder, (source == 0 ? w.shortDate : w.longDate).dateOrder, sizeof d.dateOrder);
  d.dateOrder[sizeof d.dateOrder - 1] = 0;
  *out = d;
}

SRVAPI void FmtResolveTime(FormatDef* out, const FormatDef* def) {
  // Works on a copy and assigns at the end, so out may be the same object as def.
  FormatDef r = *def;
  if (FmtKindOf(r) == FMT_KIND_TIMESTAMP) FmtResolveDate(&r.date, def);
  const FmtTimeBody& w = csfmtvalue::Times().time;
  FmtTimeBody& t = r.time;
  for (int shift : {FMT_TIME_HOUR_SHIFT, FMT_TIME_MINUTE_SHIFT, FMT_TIME_SECOND_SHIFT}) {
    if (((t.timeFlags >> shift) & FMT_TIME_STYLE_MASK) == 0)
      t.timeFlags = BYTE(t.timeFlags | (w.timeFlags & (FMT_TIME_STYLE_MASK << shift)));
  }
  if (!(t.timeFlags & FMT_TIME_OWN_AMPM)) {
    memcpy(t.amText, w.amText, sizeof t.amText);
    memcpy(t.pmText, w.pmText, sizeof t.pmText);
    // With the flags set, the result counts as having its own texts and order. Resolving it again
    // therefore changes nothing and does not append the date a second time.
    t.timeFlags |= FMT_TIME_OWN_AMPM;
  }
  if (!(t.timeFlags & FMT_TIME_OWN_ORDER)) {
    memcpy(t.timeOrder, w.timeOrder, sizeof t.timeOrder);
    t.timeFlags |= FMT_TIME_OWN_ORDER;
    // The Windows order has no date, so a time stamp gets one after the time: "%H:%M:%S, %D". The
    // addition is four characters, hence the limit of 23, which leaves 27 and the terminator.
    if (FmtKindOf(r) == FMT_KIND_TIMESTAMP && strlen(t.timeOrder) <= 23) strcat(t.timeOrder, ", %D");
  }
  t.amText[sizeof t.amText - 1] = 0;
  t.pmText[sizeof t.pmText - 1] = 0;
  t.timeOrder[sizeof t.timeOrder - 1] = 0;
  *out = r;
}

// Either pointer may be null when that character is not wanted. A thousands mark of 0 means no
// grouping.
SRVAPI DWORD FmtGetSeparators(const FormatDef* def, char* point, char* thousand) {
  FmtNumberBody n;
  DWORD code = FmtResolveNumber(&n, def);
  if (code) return code;
  if (point) *point = n.pointChar;
  if (thousand) *thousand = n.thousandChar;
  return 0;
}

// The number of digits before the point, negative or 0 for small values: 250 prints as 2.5e+02 and
// answers 3, 0.05 as 5.0e-02 and answers -1. Zero, NaN and infinity answer 0. The value is rounded
// to two significant digits first.
SRVAPI int FmtGetExponent(double value) {
  if (value == 0 || !isfinite(value)) return 0;
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%.1e", fabs(value));
  const char* e = strchr(buffer, 'e');
  return e ? atoi(e + 1) + 1 : 0;
}

SRVAPI DWORD FmtFormatNumber(char* out, DWORD* flag, DWORD display, const void* value, const FormatDef* def,
                             int valueType) {
  DWORD code = 0;
  const FmtNumberPlan* p = csfmtvalue::PlanOf(def, &code);
  if (!p) return csfmtvalue::Finish(out, display, code, std::string());
  return csfmtvalue::FormatPlanned(out, flag, display, value, *p, valueType);
}

// Takes the general layout even where the plan could serve; otherwise it behaves like
// FmtFormatNumber.
SRVCPPAPI DWORD FmtFormatNumberLaidOut(char* out, DWORD* flag, DWORD display, const void* value, const FormatDef* def,
                                       int valueType) {
  DWORD code = 0;
  const FmtNumberPlan* p = csfmtvalue::PlanOf(def, &code);
  if (!p) return csfmtvalue::Finish(out, display, code, std::string());
  return csfmtvalue::LaidOut(out, flag, display, value, p->body, valueType);
}

SRVAPI DWORD FmtFormatDate(char* out, DWORD display, LONG date, const FormatDef* def) {
  if (!def || FmtKindOf(*def) != FMT_KIND_DATE) return csfmtvalue::Finish(out, display, FMTERR_INVALID_FORMAT, "");
  FmtDateBody body;
  FmtResolveDate(&body, def);
  std::string text;
  DWORD code = csfmtvalue::FormatDateBody(text, csfmtvalue::Capacity(display), date, body);
  return csfmtvalue::Finish(out, display, code, text);
}

SRVAPI DWORD FmtFormatTimeStamp(char* out, DWORD display, double stamp, const FormatDef* def) {
  if (!def || FmtKindOf(*def) != FMT_KIND_TIMESTAMP) return csfmtvalue::Finish(out, display, FMTERR_INVALID_FORMAT, "");
  std::string text;
  DWORD code = csfmtvalue::FormatStamp(text, display, stamp, def);
  return csfmtvalue::Finish(out, display, code, text);
}

SRVAPI DWORD FmtFormatTime(char* out, DWORD display, LONG time, const FormatDef* def) {
  if (!def || FmtKindOf(*def) != FMT_KIND_TIME) return csfmtvalue::Finish(out, display, FMTERR_INVALID_FORMAT, "");
  const LONG day = 86400000;
  time %= day;
  // The remainder keeps the sign of the time, so a negative one is moved up by a day: -1 becomes
  // 86399999, the last millisecond before midnight.
  if (time < 0) time += day;
  double stamp = 0;
  std::string text;
  // FormatStamp works on time stamps alone, so the time is joined to today's date.
  DWORD code = FmtJoinTimeStamp(&stamp, FmtGetToday(), time);
  if (!code) code = csfmtvalue::FormatStamp(text, display, stamp, def);
  return csfmtvalue::Finish(out, display, code, text);
}

SRVAPI DWORD FmtFormatLogical(char* out, DWORD display, LONG value, const FormatDef* def) {
  if (!def || FmtKindOf(*def) != FMT_KIND_LOGICAL) {
    // Unlike the other formatters, a wrong format leaves an empty text here instead of asterisks.
    if (out) out[0] = 0;
    return FMTERR_INVALID_FORMAT;
  }
  const char* text = value ? def->logical.trueText : def->logical.falseText;
  size_t limit = size_t(csfmtvalue::Width(display) ? csfmtvalue::Width(display) : 255);
  // Bounded by the field's size, so a text that fills the field without a terminator is not read
  // beyond it. Longer texts are cut to the width instead of failing.
  size_t length = strnlen(text, sizeof def->logical.trueText - 1);
  if (length > limit) length = limit;
  memcpy(out, text, length);
  out[length] = 0;
  int kase = int((display & FMT_DISP_CASE_MASK) >> FMT_DISP_CASE_SHIFT);
  if (kase == FMT_CASE_UPPER && length)
    CharUpperBuffA(out, DWORD(length));
  else if (kase == FMT_CASE_LOWER && length)
    CharLowerBuffA(out, DWORD(length));
  return 0;
}

// Changes the text in place, so the buffer must hold the display width and the terminator, or 30
// asterisks and the terminator for a failed value without a width.
SRVAPI void FmtApplyDisplay(char* text, DWORD display, BOOL failed) {
  if (!text) return;
  if (failed) {
    csfmtvalue::Asterisks(text, display);
    return;
  }
  size_t length = strlen(text);
  int kase = int((display & FMT_DISP_CASE_MASK) >> FMT_DISP_CASE_SHIFT);
  if (length && kase == FMT_CASE_CAPITALISE) {
    // The whole text is lowered first, then the first letter of each run of letters is raised:
    // "NEW YORK" becomes "New York". Anything that is not a letter ends a word.
    CharLowerBuffA(text, DWORD(length));
    bool inWord = false;
    for (size_t i = 0; i < length; ++i) {
      bool alpha = IsCharAlphaA(text[i]);
      if (alpha && !inWord) CharUpperBuffA(text + i, 1);
      inWord = alpha;
    }
  } else if (length && kase == FMT_CASE_UPPER) {
    CharUpperBuffA(text, DWORD(length));
  } else if (length && kase == FMT_CASE_LOWER) {
    CharLowerBuffA(text, DWORD(length));
  }
  size_t width = size_t(csfmtvalue::Width(display));
  if (!width) return;
  if (length >= width) {
    text[width] = 0;
    return;
  }
  size_t pad = width - length;
  int align = int((display & FMT_DISP_ALIGN_MASK) >> FMT_DISP_ALIGN_SHIFT);
  // When centring leaves an odd number of blanks, the extra one goes behind: 5 blanks split into 2
  // and 3.
  size_t front = align == FMT_ALIGN_RIGHT ? pad : align == FMT_ALIGN_CENTRE ? pad / 2 : 0;
  // The text has to move before the front is blanked, or its first characters would be lost;
  // memmove because the two ranges can overlap.
  memmove(text + front, text, length);
  memset(text, ' ', front);
  memset(text + front + length, ' ', pad - front);
  text[width] = 0;
}
