// Formats as Ostrel picture strings: date and time parts by their styles along the order
// strings (the era has no counterpart and is dropped), AM/PM pictures in the case of the
// format's texts, and number pictures from the digit part and the sign and symbol texts.
#include "coresvc/fmtostrel.h"

#include <string.h>

#include <string>
#include <vector>

#include "coresvc/fmtcat.h"
#include "coresvc/fmtvalue.h"

namespace {

struct SignRow {
  int style;
  struct {
    const char* plain;
    const char* spaced;
  } cells[4];  // positive before, positive after, negative before, negative after
};
const SignRow kSigns[] = {
#include "fmtostrel.inc"
};

std::string Fill(const char* templ, const char* symbol) {
  std::string out;
  for (const char* p = templ; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += symbol;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

struct Token {
  char code;  // 0 literal
  std::string text;
};

std::vector<Token> Tokens(const char* order, const char* codes) {
  std::vector<Token> tokens;
  for (const char* p = order; *p;) {
    if (p[0] == '%' && p[1] && strchr(codes, p[1])) {
      tokens.push_back(Token{p[1], std::string()});
      p += 2;
      continue;
    }
    char c = *p;
    if (p[0] == '%' && p[1]) c = p[1], ++p;  // "%%" and other escapes stand for the character
    ++p;
    if (tokens.empty() || tokens.back().code) tokens.push_back(Token{0, std::string()});
    tokens.back().text += c;
  }
  return tokens;
}

std::string DatePicture(const FmtDateBody& body) {
  FormatDef holder;
  memset(&holder, 0, sizeof holder);
  holder.date = body;
  int year = FmtDateField(holder, FMT_DATE_YEAR_MASK, FMT_DATE_YEAR_SHIFT);
  int month = FmtDateField(holder, FMT_DATE_MONTH_MASK, FMT_DATE_MONTH_SHIFT);
  int day = FmtDateField(holder, FMT_DATE_DAY_MASK, FMT_DATE_DAY_SHIFT);
  int weekday = FmtDateField(holder, FMT_DATE_WEEKDAY_MASK, FMT_DATE_WEEKDAY_SHIFT);
  std::vector<Token> tokens = Tokens(body.dateOrder, "WDMYE");
  // The era goes, with the literal text that only it needed.
  for (size_t e = 0; e < tokens.size(); ++e) {
    if (tokens[e].code != 'E') continue;
    long before = -1, after = -1;
    for (long k = long(e) - 1; k >= 0; --k)
      if (tokens[size_t(k)].code) {
        before = k;
        break;
      }
    for (size_t k = e + 1; k < tokens.size(); ++k)
      if (tokens[k].code && tokens[k].code != 'E') {
        after = long(k);
        break;
      }
    if (after < 0) {
      tokens.resize(size_t(before + 1));
    } else if (before >= 0 && tokens[e - 1].code) {
      tokens.erase(tokens.begin() + long(e));  // the era follows a part: the literal after it stays
    } else {
      tokens.erase(tokens.begin() + long(e), tokens.begin() + after);  // the literal before stays
    }
    e = size_t(-1);  // start again: another era may follow
  }
  std::string out;
  for (const Token& t : tokens) {
    switch (t.code) {
      case 0: out += t.text; break;
      case 'Y': out += year == 4 ? "yyyy" : "yy"; break;
      case 'M': out += month == 2 ? "m" : month == 4 ? "mmm" : month == 5 ? "mmmm" : "mm"; break;
      case 'D': out += day == 2 ? "d" : "dd"; break;
      case 'W': out += weekday == 3 ? "dddd" : "ddd"; break;
    }
  }
  return out;
}

bool Form(const char* text, char first) {
  return (text[0] == first || text[0] == first - 32) && (text[1] == 'm' || text[1] == 'M');
}

// A copy of text with its first letter turned into letter, in that letter's case.
std::string Turned(const char* text, char letter) {
  std::string out = text;
  if (out.empty()) return std::string(1, letter);
  bool upper = out[0] >= 'A' && out[0] <= 'Z';
  out[0] = upper ? char(letter - 32) : letter;
  return out;
}

std::string AmPmPicture(const FmtTimeBody& t) {
  bool am = Form(t.amText, 'a'), pm = Form(t.pmText, 'p');
  if (am && pm) return std::string(t.amText) + "/" + t.pmText;
  if (am) return std::string(t.amText) + "/" + Turned(t.amText, 'p');
  if (pm) return Turned(t.pmText, 'a') + "/" + t.pmText;
  size_t a = strlen(t.amText), p = strlen(t.pmText);
  if (a >= 2 && p >= 2) return "am/pm";
  if (a <= 1 && p <= 1) return std::string(t.amText) + "/" + t.pmText;
  const char* shorter = a <= 1 ? t.amText : t.pmText;
  return Turned(shorter, 'a') + "/" + Turned(shorter, 'p');
}

std::string TimePicture(const FormatDef& resolved, bool withDate) {
  const FmtTimeBody& t = resolved.time;
  auto style = [&](int shift) { return t.timeFlags >> shift & FMT_TIME_STYLE_MASK; };
  std::string out;
  for (const Token& token : Tokens(t.timeOrder, withDate ? "HMSND" : "HMSN")) {
    switch (token.code) {
      case 0: out += token.text; break;
      case 'H': out += style(FMT_TIME_HOUR_SHIFT) == 2 ? "hh" : "h"; break;
      case 'M': out += style(FMT_TIME_MINUTE_SHIFT) == 1 ? "n" : "nn"; break;
      case 'S': out += style(FMT_TIME_SECOND_SHIFT) == 1 ? "s" : "ss"; break;
      case 'N': out += AmPmPicture(t); break;
      case 'D': out += DatePicture(resolved.date); break;
    }
  }
  return out;
}

std::string NumberPicture(const FormatDef* def) {
  FmtNumberBody n;
  if (FmtResolveNumber(&n, def)) return std::string();
  std::string digits;
  if (n.scientific)
    digits = "0";
  else
    digits.append(n.leadDigits, '0');
  digits += '.';
  digits.append(n.decimals, n.scientific || n.trailingZeros ? '0' : '#');
  if (n.scientific) digits += "e+";
  const SignRow* pos = &kSigns[sizeof kSigns / sizeof kSigns[0] - 1];
  const SignRow* neg = pos;
  for (const SignRow& row : kSigns) {
    if (row.style && row.style == n.posSign) pos = &row;
    if (row.style && row.style == n.negSign) neg = &row;
  }
  bool posBlank = n.spacing == 4 || n.spacing == 5, negBlank = n.spacing == 3 || n.spacing == 5;
  auto text = [&](const SignRow* row, int cell, bool blank) {
    return Fill(blank ? row->cells[cell].spaced : row->cells[cell].plain, n.symbol);
  };
  return "," + text(pos, 0, posBlank) + digits + text(pos, 1, posBlank) + ";," + text(neg, 2, negBlank) + digits +
         text(neg, 3, negBlank);
}

int Out(char* buffer, const std::string& text) {
  size_t n = text.size() < 255 ? text.size() : 255;
  if (buffer) {
    memcpy(buffer, text.data(), n);
    buffer[n] = 0;
  }
  return int(n);
}

int Picture(char* buffer, WORD handle, int slot, int kind) {
  return FmtOstrelPicture(buffer, FmtResolveHandle(handle, slot), kind);
}

}  // namespace

int FmtOstrelPicture(char* buffer, const FormatDef* def, int kind) {
  if (!def || FmtKindOf(*def) != kind) return Out(buffer, std::string());
  switch (kind) {
    case FMT_KIND_DATE: {
      FmtDateBody body;
      FmtResolveDate(&body, def);
      return Out(buffer, DatePicture(body));
    }
    case FMT_KIND_TIME:
    case FMT_KIND_TIMESTAMP: {
      FormatDef resolved;
      FmtResolveTime(&resolved, def);
      return Out(buffer, TimePicture(resolved, kind == FMT_KIND_TIMESTAMP));
    }
    case FMT_KIND_LOGICAL: return Out(buffer, std::string(def->logical.trueText) + "/" + def->logical.falseText);
    case FMT_KIND_NUMBER: return Out(buffer, NumberPicture(def));
  }
  return Out(buffer, std::string());
}

SRVAPI int GetOstrelDateFormat(char* buffer, WORD handle) {
  return Picture(buffer, handle, FMT_SLOT_DATE, FMT_KIND_DATE);
}
SRVAPI int GetOstrelTimeFormat(char* buffer, WORD handle) {
  return Picture(buffer, handle, FMT_SLOT_TIME, FMT_KIND_TIME);
}
SRVAPI int GetOstrelTimeStampFormat(char* buffer, WORD handle) {
  return Picture(buffer, handle, FMT_SLOT_TIMESTAMP, FMT_KIND_TIMESTAMP);
}
SRVAPI int GetOstrelBoolFormat(char* buffer, WORD handle) {
  return Picture(buffer, handle, FMT_SLOT_LOGICAL, FMT_KIND_LOGICAL);
}
SRVAPI int GetOstrelShortIntFormat(char* buffer, WORD handle) {
  return Picture(buffer, handle, FMT_SLOT_INTEGER, FMT_KIND_NUMBER);
}
SRVAPI int GetOstrelLongIntFormat(char* buffer, WORD handle) {
  return Picture(buffer, handle, FMT_SLOT_INTEGER, FMT_KIND_NUMBER);
}
SRVAPI int GetOstrelDoubleFormat(char* buffer, WORD handle) {
  return Picture(buffer, handle, FMT_SLOT_NUMBER, FMT_KIND_NUMBER);
}
SRVAPI int GetOstrelLongDoubleFormat(char* buffer, WORD handle) {
  return Picture(buffer, handle, FMT_SLOT_NUMBER, FMT_KIND_NUMBER);
}
