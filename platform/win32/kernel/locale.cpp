// The user's locale, English (United States): locale values, character classes, the
// word sort behind CompareString and lstrcmp, case mapping and number, date and time
// formatting.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "textconv_internal.h"
#include "win32/errors.h"
#include "win32/locale.h"
#include "win32/string.h"
#include "win32/testhooks.h"
#include "win32/time.h"

using namespace vrplat;

namespace {

// Answers the locale functions from one built-in table of en-US values, over which SetLocaleValue
// can lay an override for a single value; LookUpValue joins the two for queries and formatters
// alike. Comparison and sort keys both start from BuildKey, so the order of CompareString and the
// byte order of LCMapString keys agree. The formatters build their result as a string and hand it
// to Deliver, which fixes the rules for the caller's buffer. Threads share the override map under
// one lock, while the working sort keys and the thread locale belong to each thread.
const LCID kUserLocale = 0x0409;

// ---- Locale values --------------------------------------------------------------------

struct LocaleValue {
  // The bare type, without modifier bits such as LOCALE_NOUSEROVERRIDE; LocaleQuery strips those
  // before it searches.
  LCTYPE type;
  const char* text;
  bool number;  // may be asked for with LOCALE_RETURN_NUMBER
  bool hex;     // the number is written in hexadecimal
};

// The values Windows gives for en-US.
const LocaleValue kEnglishUs[] = {
    {LOCALE_ILANGUAGE, "0409", true, true},
    {LOCALE_SLANGUAGE, "English (United States)", false, false},
    {LOCALE_SENGLANGUAGE, "English", false, false},
    {LOCALE_SABBREVLANGNAME, "ENU", false, false},
    {LOCALE_SNATIVELANGNAME, "English", false, false},
    {LOCALE_ICOUNTRY, "1", true, false},
    {LOCALE_SCOUNTRY, "United States", false, false},
    {LOCALE_SENGCOUNTRY, "United States", false, false},
    {LOCALE_SABBREVCTRYNAME, "USA", false, false},
    {LOCALE_SNATIVECTRYNAME, "United States", false, false},
    {LOCALE_IDEFAULTLANGUAGE, "0409", true, true},
    {LOCALE_IDEFAULTCOUNTRY, "1", true, false},
    {LOCALE_IDEFAULTCODEPAGE, "437", true, false},
    {LOCALE_IDEFAULTANSICODEPAGE, "1252", true, false},
    {LOCALE_IDEFAULTMACCODEPAGE, "10000", true, false},
    {LOCALE_IDEFAULTEBCDICCODEPAGE, "037", true, false},
    {LOCALE_SLIST, ",", false, false},
    {LOCALE_IMEASURE, "1", true, false},
    {LOCALE_SDECIMAL, ".", false, false},
    {LOCALE_STHOUSAND, ",", false, false},
    {LOCALE_SGROUPING, "3;0", false, false},
    {LOCALE_IDIGITS, "2", true, false},
    {LOCALE_ILZERO, "1", true, false},
    {LOCALE_INEGNUMBER, "1", true, false},
    {LOCALE_SNATIVEDIGITS, "0123456789", false, false},
    {LOCALE_SCURRENCY, "$", false, false},
    {LOCALE_SINTLSYMBOL, "USD", false, false},
    {LOCALE_SMONDECIMALSEP, ".", false, false},
    {LOCALE_SMONTHOUSANDSEP, ",", false, false},
    {LOCALE_SMONGROUPING, "3;0", false, false},
    {LOCALE_ICURRDIGITS, "2", true, false},
    {LOCALE_IINTLCURRDIGITS, "2", true, false},
    {LOCALE_ICURRENCY, "0", true, false},
    {LOCALE_INEGCURR, "0", true, false},
    {LOCALE_SDATE, "/", false, false},
    {LOCALE_STIME, ":", false, false},
    {LOCALE_SSHORTDATE, "M/d/yyyy", false, false},
    {LOCALE_SLONGDATE, "dddd, MMMM dd, yyyy", false, false},
    {LOCALE_STIMEFORMAT, "h:mm:ss tt", false, false},
    {LOCALE_SYEARMONTH, "MMMM, yyyy", false, false},
    {LOCALE_IDATE, "0", true, false},
    {LOCALE_ILDATE, "0", true, false},
    {LOCALE_ITIME, "0", true, false},
    {LOCALE_ITIMEMARKPOSN, "0", true, false},
    {LOCALE_ICENTURY, "1", true, false},
    {LOCALE_ITLZERO, "0", true, false},
    {LOCALE_IDAYLZERO, "0", true, false},
    {LOCALE_IMONLZERO, "0", true, false},
    {LOCALE_S1159, "AM", false, false},
    {LOCALE_S2359, "PM", false, false},
    {LOCALE_ICALENDARTYPE, "1", true, false},
    {LOCALE_IOPTIONALCALENDAR, "0", true, false},
    {LOCALE_IFIRSTDAYOFWEEK, "6", true, false},
    {LOCALE_IFIRSTWEEKOFYEAR, "0", true, false},
    {LOCALE_SDAYNAME1, "Monday", false, false},
    {LOCALE_SDAYNAME2, "Tuesday", false, false},
    {LOCALE_SDAYNAME3, "Wednesday", false, false},
    {LOCALE_SDAYNAME4, "Thursday", false, false},
    {LOCALE_SDAYNAME5, "Friday", false, false},
    {LOCALE_SDAYNAME6, "Saturday", false, false},
    {LOCALE_SDAYNAME7, "Sunday", false, false},
    {LOCALE_SABBREVDAYNAME1, "Mon", false, false},
    {LOCALE_SABBREVDAYNAME2, "Tue", false, false},
    {LOCALE_SABBREVDAYNAME3, "Wed", false, false},
    {LOCALE_SABBREVDAYNAME4, "Thu", false, false},
    {LOCALE_SABBREVDAYNAME5, "Fri", false, false},
    {LOCALE_SABBREVDAYNAME6, "Sat", false, false},
    {LOCALE_SABBREVDAYNAME7, "Sun", false, false},
    {LOCALE_SMONTHNAME1, "January", false, false},
    {LOCALE_SMONTHNAME2, "February", false, false},
    {LOCALE_SMONTHNAME3, "March", false, false},
    {LOCALE_SMONTHNAME4, "April", false, false},
    {LOCALE_SMONTHNAME5, "May", false, false},
    {LOCALE_SMONTHNAME6, "June", false, false},
    {LOCALE_SMONTHNAME7, "July", false, false},
    {LOCALE_SMONTHNAME8, "August", false, false},
    {LOCALE_SMONTHNAME9, "September", false, false},
    {LOCALE_SMONTHNAME10, "October", false, false},
    {LOCALE_SMONTHNAME11, "November", false, false},
    {LOCALE_SMONTHNAME12, "December", false, false},
    {LOCALE_SMONTHNAME13, "", false, false},
    {LOCALE_SABBREVMONTHNAME1, "Jan", false, false},
    {LOCALE_SABBREVMONTHNAME2, "Feb", false, false},
    {LOCALE_SABBREVMONTHNAME3, "Mar", false, false},
    {LOCALE_SABBREVMONTHNAME4, "Apr", false, false},
    {LOCALE_SABBREVMONTHNAME5, "May", false, false},
    {LOCALE_SABBREVMONTHNAME6, "Jun", false, false},
    {LOCALE_SABBREVMONTHNAME7, "Jul", false, false},
    {LOCALE_SABBREVMONTHNAME8, "Aug", false, false},
    {LOCALE_SABBREVMONTHNAME9, "Sep", false, false},
    {LOCALE_SABBREVMONTHNAME10, "Oct", false, false},
    {LOCALE_SABBREVMONTHNAME11, "Nov", false, false},
    {LOCALE_SABBREVMONTHNAME12, "Dec", false, false},
    {LOCALE_SABBREVMONTHNAME13, "", false, false},
    {LOCALE_SPOSITIVESIGN, "", false, false},
    {LOCALE_SNEGATIVESIGN, "-", false, false},
    {LOCALE_IPOSSIGNPOSN, "3", true, false},
    {LOCALE_INEGSIGNPOSN, "0", true, false},
    {LOCALE_IPOSSYMPRECEDES, "1", true, false},
    {LOCALE_IPOSSEPBYSPACE, "0", true, false},
    {LOCALE_INEGSYMPRECEDES, "1", true, false},
    {LOCALE_INEGSEPBYSPACE, "0", true, false},
    {LOCALE_SENGCURRNAME, "US Dollar", false, false},
    {LOCALE_SNATIVECURRNAME, "US Dollar", false, false},
    {LOCALE_SISO639LANGNAME, "en", false, false},
    {LOCALE_SISO3166CTRYNAME, "US", false, false},
    {LOCALE_SNAME, "en-US", false, false},
    {LOCALE_IPAPERSIZE, "1", true, false},
    {LOCALE_IDIGITSUBSTITUTION, "1", true, false},
};

// Guards the map of Overrides(). Both are statics inside functions, so they exist from their first
// use, even when that comes from another static's initialiser.
std::mutex& OverrideLock() {
  static std::mutex m;
  return m;
}

// The caller must hold OverrideLock() for as long as it uses the map or an iterator into it.
std::map<LCTYPE, std::string>& Overrides() {
  static std::map<LCTYPE, std::string> m;
  return m;
}

// A linear search; null when the table has no such type. The result points into constant static
// data, so it stays good and needs no lock.
const LocaleValue* FindValue(LCTYPE type) {
  for (const LocaleValue& v : kEnglishUs)
    if (v.type == type) return &v;
  return nullptr;
}

// Locale ids that name the one locale: en-US itself, the user and system defaults, the
// neutral locale and English without a country.
bool IsOurLocale(LCID locale) {
  // The low 16 bits are the language, the bits above them the sort order: 0x00010409 has the right
  // language but is refused for its sort order 1.
  LCID lang = locale & 0xFFFF;
  if (locale >> 16) return false;  // a sort order other than the default
  return lang == kUserLocale || lang == LOCALE_USER_DEFAULT || lang == LOCALE_SYSTEM_DEFAULT ||
         lang == LOCALE_NEUTRAL || lang == LANG_ENGLISH;
}

// The value as text, with the user's override unless it is to be ignored.
bool LookUpValue(LCTYPE type, bool useOverride, std::string& text, const LocaleValue** info) {
  *info = FindValue(type);
  // An override counts only for a type the table knows; one set for any other type is never read.
  if (!*info) return false;
  text = (*info)->text;
  if (useOverride) {
    // The override is copied out while the lock is held, so the caller's text does not change when
    // another thread sets or resets values.
    std::lock_guard<std::mutex> lock(OverrideLock());
    auto it = Overrides().find(type);
    if (it != Overrides().end()) text = it->second;
  }
  return true;
}

// Hands a finished text to the caller's buffer. Size 0 asks for the length needed, terminator
// included, and then a null buffer is allowed: "USD" answers 4. A buffer that is too small gets
// nothing at all, not a shortened text. Sizes are counted in characters of type C, not in bytes.
template <typename C>
int Deliver(const std::basic_string<C>& value, C* out, int size) {
  int needed = static_cast<int>(value.size()) + 1;
  if (size == 0) return needed;
  if (!out || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The length needed counts the terminator, which c_str() supplies, so this copy ends the
  // caller's text too.
  std::memcpy(out, value.c_str(), needed * sizeof(C));
  return needed;
}

// Shared by the A and W forms: the value's text, or the number for LOCALE_RETURN_NUMBER.
// Returns false with the last error set.
bool LocaleQuery(LCID locale, LCTYPE type, std::string& text, DWORD* number) {
  if (!IsOurLocale(locale)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The modifier bits are taken off, as the table and the override map are keyed by the bare type.
  LCTYPE base = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  const LocaleValue* info;
  if (!LookUpValue(base, !(type & LOCALE_NOUSEROVERRIDE), text, &info)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  // The number is read from the text just looked up, so it follows an override. LOCALE_ILANGUAGE
  // is hexadecimal, "0409" giving 1033; the others are read in base 10 even with a leading zero,
  // so "037" gives 37 and is not taken as octal.
  if (type & LOCALE_RETURN_NUMBER) {
    if (!info->number) {
      SetLastError(ERROR_INVALID_FLAGS);
      return false;
    }
    *number = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, info->hex ? 16 : 10));
  }
  return true;
}

// ---- Word sort ------------------------------------------------------------------------
//
// Strings compare level by level, as Windows' word sort does:
//  1. primary weights: the base characters. Symbols come before digits and digits before
//     letters; letters compare by their base letter, without accents or case (the
//     ligatures sharp s, ae and oe count as two letters);
//  2. secondary weights, the accents: a plain letter before its accented forms;
//  3. tertiary weights, the case: lower case before upper case (ignored with
//     NORM_IGNORECASE, which is what lstrcmpi asks for);
//  4. last, the hyphen and the apostrophe, which a word sort passes over on the first
//     three levels ("coop" < "co-op" < "cop"); with SORT_STRINGSORT they are ordinary
//     symbols.
// At each level the first difference decides, and a text that is a prefix of the other
// comes first. Control characters have no weight at all.

struct SortUnit {
  // The weights that one character adds to a key; a character that expands to two letters adds two
  // units. A weight the flags tell to ignore is stored as 0, so that it compares equal everywhere.
  uint32_t primary;
  uint8_t secondary;
  uint8_t tertiary;
};

// A text prepared for comparison. The units serve the first three levels; the specials are looked
// at only when all of those are equal.
struct SortKey {
  std::vector<SortUnit> units;
  std::vector<std::pair<uint32_t, uint32_t>> specials;  // position, weight
};

// The flags accepted for a comparison; any other bit is refused with ERROR_INVALID_FLAGS.
// NORM_IGNOREKANATYPE, NORM_IGNOREWIDTH and NORM_LINGUISTIC_CASING are let through but change
// nothing in BuildKey.
const DWORD kCompareFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | NORM_IGNOREKANATYPE |
                            NORM_IGNOREWIDTH | SORT_STRINGSORT | 0x10 /* LINGUISTIC_IGNORECASE */ |
                            0x20 /* LINGUISTIC_IGNOREDIACRITIC */ | 0x08000000 /* NORM_LINGUISTIC_CASING */;

// Appends the weights of n characters to the key. It does not clear the key first, so a caller
// that reuses one must empty both vectors before the call.
void BuildKey(const char16_t* s, size_t n, DWORD flags, SortKey& key) {
  bool ignoreCase = flags & (NORM_IGNORECASE | 0x10);
  bool ignoreAccents = flags & (NORM_IGNORENONSPACE | 0x20);
  for (size_t i = 0; i < n; ++i) {
    text::CharWeight w = text::WeightOf(s[i]);
    if (w.kind == text::kSortIgnore) continue;
    // Weights below that of the first digit belong to symbols. This test stands before the one for
    // specials, so with NORM_IGNORESYMBOLS a hyphen that weighs as a symbol leaves no trace, not
    // even on the last level.
    bool symbol = w.primary < text::kFirstDigitWeight;
    if (symbol && (flags & NORM_IGNORESYMBOLS)) continue;
    if (w.kind == text::kSortSpecial && !(flags & SORT_STRINGSORT)) {
      // The position is the index in the source text, counting the characters that were skipped,
      // so two texts that differ only in where a hyphen stands still compare as different.
      key.specials.emplace_back(static_cast<uint32_t>(i), (w.primary << 8) | w.secondary);
      continue;
    }
    SortUnit u{w.primary, ignoreAccents ? uint8_t(0) : w.secondary, ignoreCase ? uint8_t(0) : w.tertiary};
    key.units.push_back(u);
    // The second letter of a ligature takes the accent and case weights of the first, so both
    // levels keep one entry for each primary weight.
    if (w.expand) key.units.push_back(SortUnit{w.expand, u.secondary, u.tertiary});
  }
}

// Compares one field of two lists from the front, giving -1, 0 or 1. When one list runs out with
// no difference found, the shorter comes first.
template <typename T, typename F>
int CompareLevel(const std::vector<T>& a, const std::vector<T>& b, F field) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = field(a[i]);
    auto y = field(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

// A level is reached only when all before it are equal. "coop" and "co-op" have the same four
// units, so the specials decide: an empty list against one entry puts "coop" first. "co-op"
// against "cop" is settled on the first level, where the third letters are o and p.
int CompareKeys(const SortKey& a, const SortKey& b) {
  int r = CompareLevel(a.units, b.units, [](const SortUnit& u) { return u.primary; });
  if (!r) r = CompareLevel(a.units, b.units, [](const SortUnit& u) { return u.secondary; });
  if (!r) r = CompareLevel(a.units, b.units, [](const SortUnit& u) { return u.tertiary; });
  if (!r) r = CompareLevel(a.specials, b.specials, [](const std::pair<uint32_t, uint32_t>& p) { return p; });
  return r;
}

// The sort key as bytes whose memcmp order is the order of CompareKeys: every weight as
// digits of base 254 offset by 2, 1 between the levels, 0 at the end.
void PutDigits(std::string& out, uint32_t v, int digits) {
  // Room for four digits, the most a caller asks for. A value must be below 254 to the power of
  // the digit count, or its upper part is lost.
  char buf[4];
  // Filled from the end so that the most significant digit comes first, which makes byte order
  // equal numeric order. With three digits, 600 is 0, 2, 92 in base 254 and is written as the
  // bytes 2, 4, 94.
  for (int i = digits - 1; i >= 0; --i) {
    buf[i] = static_cast<char>(2 + v % 254);
    v /= 254;
  }
  out.append(buf, digits);
}

// Digits are 2 or more, so the 1 that ends a level is less than any digit and the shorter of two
// levels sorts first, as in CompareLevel. Each number has a fixed width within its level; without
// that, bytes of different weights would be compared with each other.
void KeyBytesInto(const SortKey& key, std::string& out) {
  out.clear();
  // The exact size: 3 + 1 + 1 bytes for a unit, 4 + 4 for a special, and three separators with the
  // final 0. An empty text still gives a key of 4 bytes.
  out.reserve(key.units.size() * 5 + key.specials.size() * 8 + 4);
  for (const SortUnit& u : key.units) PutDigits(out, u.primary, 3);
  out.push_back('\1');
  for (const SortUnit& u : key.units) PutDigits(out, u.secondary, 1);
  out.push_back('\1');
  for (const SortUnit& u : key.units) PutDigits(out, u.tertiary, 1);
  out.push_back('\1');
  for (const auto& p : key.specials) {
    PutDigits(out, p.first, 4);
    PutDigits(out, p.second, 4);
  }
  out.push_back('\0');
}

// A text's sort key into the caller's buffer, as Deliver hands a text (the key ends in its
// 0). The thread's key and bytes are kept between calls, so that the keys of a listing's
// names allocate nothing once they have grown to its longest.
int DeliverSortKey(const char16_t* s, size_t n, DWORD flags, char* dest, int destLength) {
  thread_local SortKey key;
  thread_local std::string bytes;
  // BuildKey appends, so what the last call left must go; clear() keeps the memory for reuse.
  key.units.clear();
  key.specials.clear();
  BuildKey(s, n, flags, key);
  KeyBytesInto(key, bytes);
  const int needed = static_cast<int>(bytes.size());
  // Lengths are in bytes here, for the wide form of LCMapString as well.
  if (destLength == 0) return needed;
  if (destLength < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dest, bytes.data(), bytes.size());
  return needed;
}

// Returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, or 0 for a failure with the last error
// set. A length of -1 stands for a terminated text; anything below that is refused.
int CompareWide(DWORD flags, const char16_t* a, int aLength, const char16_t* b, int bLength) {
  if (!a || !b || aLength < -1 || bLength < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags & ~kCompareFlags) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // The keys of the thread are kept between calls, so that a sort's many comparisons allocate
  // nothing once they have grown to its texts.
  thread_local SortKey ka, kb;
  for (SortKey* k : {&ka, &kb}) {
    k->units.clear();
    k->specials.clear();
  }
  BuildKey(a, text::Length(a, aLength), flags, ka);
  BuildKey(b, text::Length(b, bLength), flags, kb);
  // The order -1, 0 or 1 is moved onto the API's values 1, 2 and 3, which leaves 0 free to mean
  // failure.
  return CSTR_EQUAL + CompareKeys(ka, kb);
}

// ---- Formatting helpers -----------------------------------------------------------------

bool ValidDate(const SYSTEMTIME& t) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked here before it is used as an index below. wDayOfWeek is not looked at,
  // since GetDateFormatA works out the weekday itself.
  if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1) return false;
  int y = t.wYear;
  // Gregorian leap years: 2000 is one, being divisible by 400, and 1900 is not.
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int max = days[t.wMonth - 1] + (t.wMonth == 2 && leap ? 1 : 0);
  return t.wDay <= max;
}

bool ValidTime(const SYSTEMTIME& t) {
  return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

// 0 = Sunday, for the Gregorian calendar.
int DayOfWeek(int y, int m, int d) {
  // One entry for each month, holding its shift in weekdays. The month must be 1 to 12, which
  // ValidDate has made sure of for GetDateFormatA.
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so that a leap day falls at the end of the
  // counted year. For (2024, 2, 29) the year becomes 2023 and the sum 2023 + 505 - 20 + 5 + 3 + 29
  // = 2545, which leaves 4, a Thursday.
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + offsets[m - 1] + d) % 7;
}

// Pads with zeros on the left but never cuts: width 2 turns 7 into "07", while width 1 leaves 12
// as "12".
std::string Padded(int value, int width) {
  std::string s = std::to_string(value);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

// A picture split into literal text and runs of one picture letter.
struct PictureItem {
  // Decides which fields count: the text for a literal, the letter and count for a run.
  bool literal;
  char letter;
  int count;
  std::string text;
};

// Cuts a format picture into items, where the characters of `letters` are the picture letters and
// all others stand for themselves. Quoted text is literal even when it contains picture letters.
// From "h 'o''clock'" with the letter h come a run of one h and the single literal " o'clock".
std::vector<PictureItem> SplitPicture(const char* format, const char* letters) {
  std::vector<PictureItem> items;
  const char* p = format;
  while (*p) {
    if (*p == '\'') {
      std::string lit;
      ++p;
      // A closing quote ends this loop; a quote that is never closed takes the rest of the picture
      // as literal text.
      while (*p) {
        if (*p == '\'') {
          // Two quotes in a row inside quoted text stand for one quote and do not close it.
          if (p[1] == '\'') {
            lit.push_back('\'');
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        lit.push_back(*p++);
      }
      // Quoted and plain literals that touch are merged, so two literal items never follow each
      // other.
      if (!items.empty() && items.back().literal)
        items.back().text += lit;
      else
        items.push_back(PictureItem{true, 0, 0, lit});
    } else if (std::strchr(letters, *p)) {
      // The whole run becomes one item, because its length picks the form: "MM" is a number and
      // "MMM" a short name.
      char c = *p;
      int n = 0;
      while (*p == c) {
        ++n;
        ++p;
      }
      items.push_back(PictureItem{false, c, n, ""});
    } else {
      if (!items.empty() && items.back().literal)
        items.back().text.push_back(*p);
      else
        items.push_back(PictureItem{true, 0, 0, std::string(1, *p)});
      ++p;
    }
  }
  return items;
}

}  // namespace

namespace vrplat {

// Sets the user's override for one value. Null takes the override away again, while an empty text
// is itself an override and makes the value empty.
void SetLocaleValue(LCTYPE type, const char* text) {
  std::lock_guard<std::mutex> lock(OverrideLock());
  // The same modifier bits go as in LocaleQuery, so that both use the same key for a type.
  type &= ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  if (text)
    Overrides()[type] = text;
  else
    Overrides().erase(type);
}

// Takes away all overrides at once, so that the table's values show again.
void ResetLocaleValues() {
  std::lock_guard<std::mutex> lock(OverrideLock());
  Overrides().clear();
}

}  // namespace vrplat

namespace {
thread_local LCID threadLocale = kUserLocale;
}

WINBASEAPI LCID WINAPI GetUserDefaultLCID(void) { return kUserLocale; }
WINBASEAPI LCID WINAPI GetSystemDefaultLCID(void) { return kUserLocale; }
WINBASEAPI LANGID WINAPI GetUserDefaultLangID(void) { return static_cast<LANGID>(kUserLocale); }
WINBASEAPI LANGID WINAPI GetSystemDefaultLangID(void) { return static_cast<LANGID>(kUserLocale); }
WINBASEAPI LCID WINAPI GetThreadLocale(void) { return threadLocale; }

// Accepts any id that names the one locale and fails for the rest, leaving the thread's locale as
// it was.
WINBASEAPI BOOL WINAPI SetThreadLocale(LCID locale) {
  if (!IsOurLocale(locale)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The full id is stored, not the alias passed in, so GetThreadLocale answers 0x0409 even after
  // LOCALE_USER_DEFAULT was set.
  threadLocale = kUserLocale;
  return TRUE;
}

// Stricter than IsOurLocale: aliases such as LOCALE_USER_DEFAULT are not valid here, only 0x0409
// itself.
WINBASEAPI BOOL WINAPI IsValidLocale(LCID locale, DWORD) { return (locale & 0xFFFF) == kUserLocale && !(locale >> 16); }

// Turns an alias into 0x0409; an id that is not known comes back unchanged, with no error set.
WINBASEAPI LCID WINAPI ConvertDefaultLocale(LCID locale) { return IsOurLocale(locale) ? kUserLocale : locale; }

WINBASEAPI int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
  std::string text;
  DWORD number = 0;
  // Checked before the query, so a bad buffer gives ERROR_INVALID_PARAMETER even when the locale
  // or type is wrong too.
  if (size < 0 || (size > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!LocaleQuery(locale, type, text, &number)) return 0;
  if (type & LOCALE_RETURN_NUMBER) {
    // A number is delivered as the raw bytes of a DWORD with no terminator, so Deliver is not used
    // for it.
    if (size == 0) return sizeof(DWORD);
    if (size < static_cast<int>(sizeof(DWORD))) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    // Copied as bytes because the caller's character buffer need not be aligned for a DWORD.
    std::memcpy(data, &number, sizeof(DWORD));
    return sizeof(DWORD);
  }
  return Deliver(text, data, size);
}

WINBASEAPI int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
  std::string text;
  DWORD number = 0;
  if (size < 0 || (size > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!LocaleQuery(locale, type, text, &number)) return 0;
  // The wide form counts its buffer in WCHARs, so a DWORD takes two of them where the A form asks
  // for four characters.
  const int units = sizeof(DWORD) / sizeof(WCHAR);
  if (type & LOCALE_RETURN_NUMBER) {
    if (size == 0) return units;
    if (size < units) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(data, &number, sizeof(DWORD));
    return units;
  }
  return Deliver(text::ByteToUtf16(text::kAnsi, text.data(), static_cast<int>(text.size())), data, size);
}

// ---- Character classes ------------------------------------------------------------------

namespace {

// Takes one of the three class words out of the packed value: bits 0 to 9 for CT_CTYPE1, 12 to 15
// for CT_CTYPE2 and 16 to 31 for CT_CTYPE3. A packed 0x00481103 gives 0x103, 1 and 0x48.
WORD ClassOfType(uint32_t classes, DWORD infoType) {
  switch (infoType) {
    case CT_CTYPE1: return static_cast<WORD>(classes & 0x3FF);
    case CT_CTYPE2: return static_cast<WORD>((classes >> 12) & 0xF);
    // Only CT_CTYPE3 gets here, as ValidTypeRequest has refused every other value.
    default: return static_cast<WORD>(classes >> 16);
  }
}

// The checks shared by the A and W forms. A length of 0 passes and classifies nothing; the type is
// checked first, so its error wins over that of a null pointer.
bool ValidTypeRequest(DWORD infoType, const void* src, int length, const WORD* types) {
  if (infoType != CT_CTYPE1 && infoType != CT_CTYPE2 && infoType != CT_CTYPE3) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  if (!src || !types || length < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

// A count of -1 takes the text with its terminator.
WINBASEAPI BOOL WINAPI GetStringTypeExA(LCID, DWORD infoType, LPCSTR src, int length, LPWORD types) {
  if (!ValidTypeRequest(infoType, src, length, types)) return FALSE;
  // The caller's array needs one WORD for each character counted here, with one more for the
  // terminator when the length is -1.
  size_t n = length < 0 ? std::strlen(src) + 1 : static_cast<size_t>(length);
  for (size_t i = 0; i < n; ++i)
    types[i] = ClassOfType(text::ClassesOf(text::ToUnicode(text::kAnsi, static_cast<BYTE>(src[i]))), infoType);
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetStringTypeA(LCID locale, DWORD infoType, LPCSTR src, int length, LPWORD types) {
  return GetStringTypeExA(locale, infoType, src, length, types);
}

WINBASEAPI BOOL WINAPI GetStringTypeW(DWORD infoType, LPCWSTR src, int length, LPWORD types) {
  if (!ValidTypeRequest(infoType, src, length, types)) return FALSE;
  // text::Length leaves the terminator out, so 1 is added to classify it as well, as the A form
  // does.
  size_t n = length < 0 ? text::Length(src, -1) + 1 : static_cast<size_t>(length);
  for (size_t i = 0; i < n; ++i) types[i] = ClassOfType(text::ClassesOf(src[i]), infoType);
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetStringTypeExW(LCID, DWORD infoType, LPCWSTR src, int length, LPWORD types) {
  return GetStringTypeW(infoType, src, length, types);
}

// ---- Comparison and mapping -------------------------------------------------------------

WINBASEAPI int WINAPI CompareStringW(LCID, DWORD flags, LPCWSTR a, int aLength, LPCWSTR b, int bLength) {
  return CompareWide(flags, a, aLength, b, bLength);
}

WINBASEAPI int WINAPI CompareStringA(LCID, DWORD flags, LPCSTR a, int aLength, LPCSTR b, int bLength) {
  // Null must be caught before the conversion: the converted strings are never null, so the same
  // check in CompareWide would not see it.
  if (!a || !b || aLength < -1 || bLength < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string wa = text::ByteToUtf16(text::kAnsi, a, aLength);
  std::u16string wb = text::ByteToUtf16(text::kAnsi, b, bLength);
  return CompareWide(flags, wa.c_str(), static_cast<int>(wa.size()), wb.c_str(), static_cast<int>(wb.size()));
}

namespace {

// The comparison flags are accepted for any mapping, but only a sort key makes use of them.
const DWORD kMapFlags = LCMAP_LOWERCASE | LCMAP_UPPERCASE | LCMAP_SORTKEY | LCMAP_BYTEREV | kCompareFlags;

// Checks the flags of LCMapString: exactly one of lower, upper and sort key (byte
// reversal may stand alone in the wide form).
bool ValidMapFlags(DWORD flags, bool wide) {
  // Comparing the masked bits with each single kind, not just testing for a bit, refuses both none
  // and two at once, such as lower together with upper.
  DWORD kinds = flags & (LCMAP_LOWERCASE | LCMAP_UPPERCASE | LCMAP_SORTKEY);
  bool one = kinds == LCMAP_LOWERCASE || kinds == LCMAP_UPPERCASE || kinds == LCMAP_SORTKEY;
  // Byte reversal needs the wide form; there it may stand alone or go with a case mapping, but not
  // with a sort key.
  if ((flags & ~kMapFlags) || (!one && !(wide && kinds == 0 && (flags & LCMAP_BYTEREV))) ||
      (!wide && (flags & LCMAP_BYTEREV)) || ((flags & LCMAP_SORTKEY) && (flags & LCMAP_BYTEREV))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  return true;
}

}  // namespace

// Maps case or byte order, or makes a sort key. For a mapping, the result and destLength count
// WCHARs; for a sort key they count bytes, though dest is declared as wide text.
WINBASEAPI int WINAPI LCMapStringW(LCID, DWORD flags, LPCWSTR src, int srcLength, LPWSTR dest, int destLength) {
  if (!src || srcLength == 0 || srcLength < -1 || destLength < 0 || (destLength > 0 && !dest)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!ValidMapFlags(flags, true)) return 0;
  // A sort key is made from the text without its terminator, so this comes before the count below,
  // which takes the terminator in when srcLength is -1.
  if (flags & LCMAP_SORTKEY)
    return DeliverSortKey(src, text::Length(src, srcLength), flags, reinterpret_cast<char*>(dest), destLength);
  size_t n = srcLength < 0 ? text::Length(src, -1) + 1 : static_cast<size_t>(srcLength);
  // Worked out in a copy, so dest may be the same buffer as src, and a buffer that is too small is
  // left untouched.
  std::u16string out(src, n);
  for (char16_t& c : out) {
    if (flags & LCMAP_UPPERCASE) c = text::UpperW(c);
    if (flags & LCMAP_LOWERCASE) c = text::LowerW(c);
    // The bytes are swapped last, since the case tables need the character in its normal order:
    // 'a' with upper case and reversal goes from 0x0061 to 0x0041 to 0x4100.
    if (flags & LCMAP_BYTEREV) c = static_cast<char16_t>((c >> 8) | (c << 8));
  }
  // Each unit maps to exactly one unit, so the length needed is the source length; no terminator
  // is added to a text given by its length.
  if (destLength == 0) return static_cast<int>(n);
  if (n > static_cast<size_t>(destLength)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dest, out.data(), n * sizeof(WCHAR));
  return static_cast<int>(n);
}

WINBASEAPI int WINAPI LCMapStringA(LCID, DWORD flags, LPCSTR src, int srcLength, LPSTR dest, int destLength) {
  if (!src || srcLength == 0 || srcLength < -1 || destLength < 0 || (destLength > 0 && !dest)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!ValidMapFlags(flags, false)) return 0;
  if (flags & LCMAP_SORTKEY) {
    // Kept for the thread between calls, so that making many keys allocates nothing once it has
    // grown to the longest text.
    thread_local std::u16string w;
    const size_t n = text::Length(src, srcLength);
    w.resize(n);
    // Widened through the ANSI code page, so that the key follows the same weights as the wide
    // form. The cast to unsigned keeps bytes from 0x80 up from turning negative.
    for (size_t i = 0; i < n; ++i) w[i] = text::ToUnicode(text::kAnsi, static_cast<unsigned char>(src[i]));
    return DeliverSortKey(w.data(), n, flags, dest, destLength);
  }
  size_t n = srcLength < 0 ? std::strlen(src) + 1 : static_cast<size_t>(srcLength);
  std::string out(src, n);
  // ValidMapFlags has left either upper or lower case here, so what is not upper is lower. Each
  // byte maps to one byte, and the length stays the same.
  for (char& c : out)
    c = static_cast<char>((flags & LCMAP_UPPERCASE) ? text::Upper1252(static_cast<BYTE>(c))
                                                    : text::Lower1252(static_cast<BYTE>(c)));
  if (destLength == 0) return static_cast<int>(n);
  if (n > static_cast<size_t>(destLength)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dest, out.data(), n);
  return static_cast<int>(n);
}

// ---- Number, date and time formats ------------------------------------------------------

namespace {

// Group sizes from a picture such as "3;2;0": a final 0 repeats the size before it.
std::vector<int> GroupsFromText(const std::string& text, bool& repeat) {
  std::vector<int> sizes;
  repeat = false;
  size_t i = 0;
  while (i < text.size()) {
    int v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') v = v * 10 + (text[i++] - '0');
    // A size is pushed even when no digits were read, so an empty field counts as 0.
    sizes.push_back(v);
    // Whatever character ended the digits is skipped as a separator, not only a semicolon.
    if (i < text.size()) ++i;
  }
  // Only the last 0 is taken off and turned into `repeat`: "3;0" gives {3} with repeat, and "3"
  // gives {3} without it.
  if (!sizes.empty() && sizes.back() == 0) {
    sizes.pop_back();
    repeat = true;
  }
  return sizes;
}

// NUMBERFMT's Grouping: 3 means "3;0", 32 means "3;2;0".
std::vector<int> GroupsFromNumber(UINT grouping, bool& repeat) {
  // Each decimal digit is one group size, and a 0 is always added. So 30 becomes "3;0;0" and then
  // {3, 0} with repeat; the remaining 0 stops the grouping after the first three digits, and
  // 1234567 is written as 1234,567.
  std::string text;
  for (char c : std::to_string(grouping)) {
    text.push_back(c);
    text.push_back(';');
  }
  text += "0";
  return GroupsFromText(text, repeat);
}

// Puts the separator between groups counted from the right. With {3} and repeat "1234567" becomes
// "1,234,567"; with {3, 2} and repeat it becomes "12,34,567"; with {3} alone "1234,567".
std::string Group(const std::string& digits, const std::vector<int>& sizes, bool repeat, const std::string& sep) {
  // Must come first: sizes.back() below needs a list that is not empty.
  if (sizes.empty() || sizes[0] == 0) return digits;
  std::string out;
  size_t end = digits.size();
  size_t group = 0;
  std::vector<std::string> parts;
  while (end > 0) {
    // Past the listed sizes the last one goes on when repeating; otherwise 0 means that the rest
    // is a single group.
    int size = group < sizes.size() ? sizes[group] : (repeat ? sizes.back() : 0);
    // With >= and not >, "123" in groups of three ends as one part; going on would not add a
    // separator, but a size larger than what is left would make the subtraction wrap round.
    if (size == 0 || static_cast<size_t>(size) >= end) {
      parts.push_back(digits.substr(0, end));
      break;
    }
    parts.push_back(digits.substr(end - size, size));
    end -= size;
    ++group;
  }
  // The parts were collected from right to left, so they are joined backwards, with no separator
  // after the last one.
  for (size_t i = parts.size(); i-- > 0;) {
    out += parts[i];
    if (i) out += sep;
  }
  return out;
}

}  // namespace

// Formats a decimal text, working on its digits throughout, so that no precision is lost to a
// floating-point type. The settings come either from the caller's NUMBERFMT or from the locale
// values, never from a mix of both.
WINBASEAPI int WINAPI GetNumberFormatA(LCID locale, DWORD flags, LPCSTR value, const NUMBERFMTA* format, LPSTR out,
                                       int size) {
  if (!value || size < 0 || (size > 0 && !out) || !IsOurLocale(locale)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The flags only choose how locale values are looked up, so none may be given along with a
  // format.
  if ((format && flags) || (flags & ~LOCALE_NOUSEROVERRIDE)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // The value: an optional '-', digits, an optional '.' and digits.
  const char* p = value;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  std::string whole, fraction;
  while (*p >= '0' && *p <= '9') whole.push_back(*p++);
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') fraction.push_back(*p++);
  }
  // The whole text must have been used and must hold at least one digit: "5." and ".5" pass, while
  // "-", "1e3" and " 5" fail.
  if (*p || (whole.empty() && fraction.empty())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT digits, leadingZero, negativeOrder;
  std::vector<int> groups;
  bool repeat;
  std::string decimalSep, thousandSep;
  if (format) {
    if (format->NegativeOrder > 4 || format->LeadingZero > 1 || format->NumDigits > 99 || !format->lpDecimalSep ||
        !format->lpThousandSep) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    digits = format->NumDigits;
    leadingZero = format->LeadingZero;
    negativeOrder = format->NegativeOrder;
    groups = GroupsFromNumber(format->Grouping, repeat);
    decimalSep = format->lpDecimalSep;
    thousandSep = format->lpThousandSep;
  } else {
    // Without a format each setting is a locale value, so an override of LOCALE_IDIGITS, for one,
    // shows in the result.
    bool user = !(flags & LOCALE_NOUSEROVERRIDE);
    auto get = [user](LCTYPE t) {
      std::string s;
      const LocaleValue* info;
      // The result is not checked because every type asked for below is in the table.
      LookUpValue(t, user, s, &info);
      return s;
    };
    digits = static_cast<UINT>(std::atoi(get(LOCALE_IDIGITS).c_str()));
    leadingZero = static_cast<UINT>(std::atoi(get(LOCALE_ILZERO).c_str()));
    negativeOrder = static_cast<UINT>(std::atoi(get(LOCALE_INEGNUMBER).c_str()));
    groups = GroupsFromText(get(LOCALE_SGROUPING), repeat);
    decimalSep = get(LOCALE_SDECIMAL);
    thousandSep = get(LOCALE_STHOUSAND);
    // An override may hold any number; one that names no negative form falls back to the usual
    // "-1.1".
    if (negativeOrder > 4) negativeOrder = 1;
  }
  // Round half up to the number of decimals.
  if (fraction.size() > digits) {
    // Only the first digit dropped decides, and the sign plays no part: with no decimals "-2.5"
    // becomes "-3".
    bool up = fraction[digits] >= '5';
    fraction.resize(digits);
    if (up) {
      // Whole part and decimals are joined so that the carry can cross the point. "9.995" with two
      // decimals is cut to "999", the carry makes it "000" and then "1000", and the split gives
      // "10" and "00".
      std::string all = whole + fraction;
      int i = static_cast<int>(all.size()) - 1;
      for (; i >= 0; --i) {
        if (all[i] == '9') {
          all[i] = '0';
        } else {
          ++all[i];
          break;
        }
      }
      // The carry ran off the front. This also covers an empty string: ".5" with no decimals
      // becomes "1".
      if (i < 0) all.insert(all.begin(), '1');
      whole = all.substr(0, all.size() - digits);
      fraction = all.substr(all.size() - digits);
    }
  }
  while (fraction.size() < digits) fraction.push_back('0');
  // Leading zeros go only after rounding, so that "0007" and a whole part of zeros are treated
  // alike; the latter is empty from here on.
  size_t firstDigit = whole.find_first_not_of('0');
  whole = firstDigit == std::string::npos ? "" : whole.substr(firstDigit);
  if ((whole + fraction).find_first_not_of('0') == std::string::npos) negative = false;  // no "-0"
  // The zero is also written when there are no decimals, as the result would otherwise have no
  // digit at all. With one decimal and no leading zero, "0.5" gives ".5".
  if (whole.empty() && (leadingZero || digits == 0)) whole = "0";
  std::string body = Group(whole, groups, repeat, thousandSep);
  if (digits) body += decimalSep + fraction;
  std::string result;
  if (!negative) {
    result = body;
  } else {
    switch (negativeOrder) {
      case 0: result = "(" + body + ")"; break;
      case 2: result = "- " + body; break;
      case 3: result = body + "-"; break;
      case 4: result = body + " -"; break;
      default: result = "-" + body; break;
    }
  }
  return Deliver(result, out, size);
}

// Formats a date by the caller's picture or by one of the locale's three; null for the date takes
// the current local time.
WINBASEAPI int WINAPI GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR out,
                                     int size) {
  if (size < 0 || (size > 0 && !out) || !IsOurLocale(locale)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD kinds = flags & (DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH);
  // `kinds & (kinds - 1)` is zero only when at most one bit is set, so two picture kinds at once
  // are refused, as is a kind along with a caller's picture.
  if ((flags & ~(kinds | LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP)) || (format && kinds) || (kinds & (kinds - 1))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  SYSTEMTIME t;
  if (date)
    t = *date;
  else
    GetLocalTime(&t);
  // Checked before the weekday and the month name are worked out, as both count on a month from 1
  // to 12.
  if (!ValidDate(t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool user = !(flags & LOCALE_NOUSEROVERRIDE);
  auto get = [user](LCTYPE type) {
    std::string s;
    const LocaleValue* info;
    LookUpValue(type, user, s, &info);
    return s;
  };
  // With no picture and no kind flag the short date is used.
  std::string picture = format ? std::string(format)
                               : get(kinds == DATE_LONGDATE    ? LOCALE_SLONGDATE
                                     : kinds == DATE_YEARMONTH ? LOCALE_SYEARMONTH
                                                               : LOCALE_SSHORTDATE);
  int dow = DayOfWeek(t.wYear, t.wMonth, t.wDay);  // 0 Sunday; LOCALE_SDAYNAME1 is Monday
  std::string result;
  for (const PictureItem& item : SplitPicture(picture.c_str(), "dMyg")) {
    if (item.literal) {
      result += item.text;
      continue;
    }
    switch (item.letter) {
      case 'd':
        // One or two letters give the day of the month, three the short weekday name, four or more
        // the full one. The name types are consecutive and start on Monday, so (dow + 6) % 7 turns
        // Sunday's 0 into 6 and Monday's 1 into 0.
        if (item.count <= 2)
          result += Padded(t.wDay, item.count);
        else
          result += get((item.count == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + (dow + 6) % 7);
        break;
      case 'M':
        if (item.count <= 2)
          result += Padded(t.wMonth, item.count);
        else
          result += get((item.count == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + t.wMonth - 1);
        break;
      case 'y':
        // For the year 2005, "y" gives "5", "yy" gives "05", and three or more letters give
        // "2005".
        if (item.count <= 2)
          result += Padded(t.wYear % 100, item.count);
        else
          result += std::to_string(t.wYear);
        break;
      case 'g': result += "A.D."; break;
    }
  }
  return Deliver(result, out, size);
}

// Formats a time by the caller's picture or by LOCALE_STIMEFORMAT, leaving out the elements that
// the flags exclude. Null for the time takes the current local time.
WINBASEAPI int WINAPI GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR out,
                                     int size) {
  if (size < 0 || (size > 0 && !out) || !IsOurLocale(locale)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DWORD known = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT |
                      LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP;
  // LOCALE_NOUSEROVERRIDE is refused together with a caller's picture.
  if ((flags & ~known) || (format && (flags & LOCALE_NOUSEROVERRIDE))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  SYSTEMTIME t;
  if (time)
    t = *time;
  else
    GetLocalTime(&t);
  if (!ValidTime(t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool user = !(flags & LOCALE_NOUSEROVERRIDE);
  auto get = [user](LCTYPE type) {
    std::string s;
    const LocaleValue* info;
    LookUpValue(type, user, s, &info);
    return s;
  };
  std::string picture = format ? std::string(format) : get(LOCALE_STIMEFORMAT);
  std::string marker = get(t.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359);
  std::vector<PictureItem> items = SplitPicture(picture.c_str(), "hHmst");
  // A dropped element takes the literal text before it along (the separator).
  std::string result;
  // Literal text waits here until the next element is known to stay. With TIME_NOSECONDS "h:mm:ss
  // tt" loses the second colon along with the seconds, while the space before the marker stays:
  // "3:07 PM".
  std::string pending;
  for (const PictureItem& item : items) {
    if (item.literal) {
      pending += item.text;
      continue;
    }
    bool drop = false;
    std::string part;
    switch (item.letter) {
      case 'h':
      case 'H': {
        bool twelve = item.letter == 'h' && !(flags & TIME_FORCE24HOURFORMAT);
        int h = t.wHour;
        if (twelve) {
          // On the 12-hour clock hours 0 and 12 are both written as 12, and 15 as 3.
          h %= 12;
          if (h == 0) h = 12;
        }
        // A longer run pads no further than two digits, so "hhh" gives the same as "hh".
        part = Padded(h, std::min(item.count, 2));
        break;
      }
      case 'm':
        drop = flags & TIME_NOMINUTESORSECONDS;
        part = Padded(t.wMinute, std::min(item.count, 2));
        break;
      case 's':
        drop = flags & (TIME_NOMINUTESORSECONDS | TIME_NOSECONDS);
        part = Padded(t.wSecond, std::min(item.count, 2));
        break;
      case 't':
        drop = flags & TIME_NOTIMEMARKER;
        // A single t takes just the first character of the marker, "P" for "PM"; an override may
        // have made the marker empty, and then the part is empty too.
        part = item.count == 1 ? marker.substr(0, 1) : marker;
        break;
    }
    if (drop) {
      pending.clear();
      continue;
    }
    result += pending;
    pending.clear();
    result += part;
  }
  // Literal text after the last element has nothing that could drop it, so it is kept.
  result += pending;
  return Deliver(result, out, size);
}
