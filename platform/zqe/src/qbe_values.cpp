// The constants of a query's criteria: the cells' tokens, numbers, dates and times in the
// session's formats, and the parameter each gives for a field.
#include <strings.h>
#include <time.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "qbe_compiler.h"

namespace zqe::qbe::compiler {

// Cuts criteria texts into tokens and turns the constants in them into parameters that fit a
// field. Lex yields the tokens; ValueFor picks ParseNumber, ParseDate or ParseTime by the field's
// type and stores the result as text, integer or real. Dates, "today" and timestamps all go
// through DayNumber, so they share one day count. CatOf groups field types more coarsely, and
// HasElement scans a raw text without Lex. Failure is a false result with no message.
bool Lex(const std::string& s, std::vector<Tok>& out) {
  size_t i = 0;
  bool space = false;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      i++;
      space = true;
      continue;
    }
    Tok t;
    // Records whether blanks stood before the token, which the text alone no longer shows. The
    // positions cover the token as typed: "a b" in quotes runs from 0 to 5 while its text has
    // three characters.
    t.spaceBefore = space;
    t.pos = i;
    space = false;
    if (c == ',') {
      t.kind = Tok::Comma;
      i++;
    } else if (c == '"') {
      t.kind = Tok::Str;
      for (i++;; i++) {
        // An unclosed quote is the one failure here. The tokens found so far stay in out, without
        // an End token.
        if (i >= s.size()) return false;
        if (s[i] == '\\' && i + 1 < s.size()) {
          t.text += s[++i];
          continue;
        }
        if (s[i] == '"') break;
        t.text += s[i];
      }
      i++;
    } else if (c == '<' || c == '>' || c == '=') {
      t.kind = Tok::Op;
      t.text = c;
      i++;
      // A second character joins for "<=", ">=", "==" and "<>"; "><" stays two tokens.
      if (i < s.size() && (s[i] == '=' || (c == '<' && s[i] == '>'))) t.text += s[i++];
    } else if (c == '_' && i + 1 < s.size() &&
               (std::isalnum(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '_')) {
      t.kind = Tok::Example;
      i++;
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) t.text += s[i++];
      if (i < s.size() && s[i] == '!') {
        t.bang = true;
        i++;
      }
      // Lower case makes _C and _c the same example element.
      for (char& ch : t.text) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    } else {
      // A word runs to a blank, comma, quote or comparison sign, so signs, parentheses and inner
      // underscores stay in it: "_x+5" gives the element x and the word "+5", and "a_b" is one
      // word.
      t.kind = Tok::Word;
      while (i < s.size() && !std::strchr(" \t\r\n,\"<>=", s[i])) t.text += s[i++];
    }
    t.end = i;
    out.push_back(t);
  }
  Tok e;
  // The closing token lies at the end of the text and lets a reader look ahead without testing the
  // size.
  e.kind = Tok::End;
  e.pos = e.end = s.size();
  out.push_back(e);
  return true;
}

// Only unquoted words match, so a quoted text that spells a keyword remains a constant.
bool Is(const Tok& t, const char* word) { return t.kind == Tok::Word && strcasecmp(t.text.c_str(), word) == 0; }

// ---- Values of a field's type ------------------------------------------------------------

bool IsText(WORD type) { return type == ZQE_FLD_ALPHA; }
bool IsMemoDesc(const ZqeFieldDesc& d) {
  return d.type == ZQE_FLD_BLOB && (d.subType == ZQE_SUB_MEMO || d.subType == ZQE_SUB_FMTMEMO);
}
bool IsNumeric(WORD type) {
  switch (type) {
    case ZQE_FLD_SHORT:
    case ZQE_FLD_LONG:
    case ZQE_FLD_USHORT:
    case ZQE_FLD_ULONG:
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE:
    case ZQE_FLD_BCD: return true;
    default: return false;
  }
}

bool ParseNumber(const std::string& s, char decimal, double& v) {
  std::string t;
  // With a comma as the decimal sign "1,5" becomes "1.5" for strtod; a point is accepted as well.
  for (char c : s) t += c == decimal ? '.' : c;
  if (t.empty()) return false;
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  // The whole text must be used up, and a number too large for a double, such as 1e999, is refused
  // as infinite.
  if (!end || *end || !std::isfinite(v)) return false;
  for (char c : t)
    if (!std::strchr("0123456789+-.eE", c)) return false;  // no hex, inf or nan
  return true;
}

bool LeapYear(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Day number with 1 January of year 1 as day 1.
bool DayNumber(long y, long m, long d, int64_t& out) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  if (d > days[m - 1] + (m == 2 && LeapYear(y) ? 1 : 0)) return false;
  long yy = y - 1;
  // Days of the full years before y, with their leap days. For 1 March 2024, yy is 2023 and n is
  // 738395 + 505 - 20 + 5 = 738885; January and February add 60 and the day 1, giving 738946.
  int64_t n = int64_t(yy) * 365 + yy / 4 - yy / 100 + yy / 400;
  for (long k = 1; k < m; k++) n += days[k - 1] + (k == 2 && LeapYear(y) ? 1 : 0);
  out = n + d;
  return true;
}

bool Today(int64_t& out) {
  time_t now = time(nullptr);
  // Uses the local date. tm counts years from 1900 and months from 0, hence the two corrections.
  struct tm tm;
  if (!localtime_r(&now, &tm)) return false;
  return DayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, out);
}

bool ParseDate(const std::string& s, BYTE order, int64_t& out) {
  if (strcasecmp(s.c_str(), "today") == 0) return Today(out);
  long part[3];
  size_t i = 0;
  for (int k = 0; k < 3; k++) {
    if (k) {
      if (i >= s.size() || !std::strchr("/-.", s[i])) return false;
      i++;
    }
    size_t b = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - b < 5) i++;
    if (i == b) return false;
    part[k] = std::strtol(s.substr(b, i - b).c_str(), nullptr, 10);
  }
  if (i != s.size()) return false;
  long y, m, d;
  // The session's order decides what the parts mean: "3/4/2024" is 3 April with order 1 and 4
  // March with the default; order 2 expects the year first.
  if (order == 1)
    d = part[0], m = part[1], y = part[2];
  else if (order == 2)
    y = part[0], m = part[1], d = part[2];
  else
    m = part[0], d = part[1], y = part[2];
  return DayNumber(y, m, d, out);
}

bool ParseTime(const std::string& text, int64_t& out) {
  std::string s = text;
  int add = 0;
  if (s.size() > 2) {
    std::string tail = s.substr(s.size() - 2);
    if (strcasecmp(tail.c_str(), "am") == 0 || strcasecmp(tail.c_str(), "pm") == 0) {
      add = strcasecmp(tail.c_str(), "pm") == 0 ? 12 : 0;
      s = s.substr(0, s.size() - 2);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      // From here 12 means pm, -1 am and 0 a time without either, so that am also gets the 1 to 12
      // check below.
      add = add ? 12 : -1;
    }
  }
  long h = 0, m = 0, sec = 0, ms = 0;
  char extra = 0;
  int n = std::sscanf(s.c_str(), "%ld:%ld:%ld.%ld%c", &h, &m, &sec, &ms, &extra);
  // Hours and minutes are required; seconds and milliseconds may be left out and count as zero.
  if (n < 2 || n > 4) return false;
  if (add) {
    if (h < 1 || h > 12) return false;
    // The remainder turns 12 into 0 first: 12 am gives 0, 12 pm gives 12 and 1 pm gives 13. "1:30
    // pm" ends as 48600000 milliseconds.
    h = h % 12 + (add == 12 ? 12 : 0);
  }
  if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59 || ms < 0 || ms > 999) return false;
  out = ((h * 60 + m) * 60 + sec) * 1000 + ms;
  return true;
}

// The parameter for a constant compared with (or written to) a field.
bool ValueFor(const ZqeFieldDesc& d, const std::string& text, const Formats& fmt, Param& p) {
  switch (d.type) {
    case ZQE_FLD_ALPHA:
      p.kind = Param::Text;
      p.s = vrplat::AnsiToUtf8(text.c_str());
      return true;
    case ZQE_FLD_BLOB:
      if (!IsMemoDesc(d)) return false;
      p.kind = Param::Text;
      p.s = vrplat::AnsiToUtf8(text.c_str());
      return true;
    case ZQE_FLD_SHORT:
    case ZQE_FLD_LONG:
    case ZQE_FLD_USHORT:
    case ZQE_FLD_ULONG:
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE:
    case ZQE_FLD_BCD: {
      double v;
      if (!ParseNumber(text, fmt.decimal, v)) return false;
      // Below this bound a double holds whole numbers exactly, so the cast loses nothing: "5.0"
      // becomes the integer 5, while 2.5 and larger numbers stay real.
      if (v == std::floor(v) && std::fabs(v) < 9.0e15) {
        p.kind = Param::Int;
        p.i = int64_t(v);
      } else {
        p.kind = Param::Real;
        p.r = v;
      }
      return true;
    }
    case ZQE_FLD_DATE: {
      int64_t n;
      if (!ParseDate(text, fmt.dateOrder, n)) return false;
      p.kind = Param::Int;
      p.i = n;
      return true;
    }
    case ZQE_FLD_TIME: {
      int64_t n;
      if (!ParseTime(text, n)) return false;
      p.kind = Param::Int;
      p.i = n;
      return true;
    }
    case ZQE_FLD_TIMESTAMP: {
      size_t sp = text.find(' ');
      int64_t day, ms = 0;
      // Without a space sp is npos and the whole text is the date, with the time left at midnight.
      if (!ParseDate(text.substr(0, sp), fmt.dateOrder, day)) return false;
      if (sp != std::string::npos) {
        std::string rest = text.substr(sp + 1);
        while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (!ParseTime(rest, ms)) return false;
      }
      p.kind = Param::Real;
      // Milliseconds on the scale of DayNumber: 6:00 on day 1 is 86400000 + 21600000 = 108000000.
      p.r = double(day) * 86400000.0 + double(ms);
      return true;
    }
    case ZQE_FLD_LOGICAL: {
      static const char* const yes[] = {"true", "yes", "t", "y"};
      static const char* const no[] = {"false", "no", "f", "n"};
      for (int k = 0; k < 4; k++) {
        if (strcasecmp(text.c_str(), yes[k]) == 0) {
          p.kind = Param::Int;
          p.i = 1;
          return true;
        }
        if (strcasecmp(text.c_str(), no[k]) == 0) {
          p.kind = Param::Int;
          p.i = 0;
          return true;
        }
      }
      return false;
    }
    default: return false;
  }
}

// Memos fall in with text fields; other blobs end up as Other.
Cat CatOf(const ZqeFieldDesc& d) {
  if (IsNumeric(d.type)) return Cat::Num;
  if (IsText(d.type) || IsMemoDesc(d)) return Cat::Text;
  switch (d.type) {
    case ZQE_FLD_DATE: return Cat::Date;
    case ZQE_FLD_TIME: return Cat::Time;
    case ZQE_FLD_TIMESTAMP: return Cat::Stamp;
    case ZQE_FLD_LOGICAL: return Cat::Logical;
    default: return Cat::Other;
  }
}

// Whether a text holds an example element outside quotes: "_x" at the start or after a
// blank, an operator, a parenthesis or a comma.
bool HasElement(const std::string& s) {
  bool quoted = false;
  for (size_t i = 0; i < s.size(); i++) {
    char c = s[i];
    if (quoted) {
      // Skips the character after a backslash, so an escaped quote does not end the quoted part.
      if (c == '\\')
        i++;
      else if (c == '"')
        quoted = false;
      continue;
    }
    if (c == '"')
      quoted = true;
    else if (c == '_' && i + 1 < s.size() && (std::isalnum(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '_') &&
             (i == 0 || std::strchr(" \t\r\n+-*/(,", s[i - 1])))
      return true;
  }
  return false;
}

}  // namespace zqe::qbe::compiler
