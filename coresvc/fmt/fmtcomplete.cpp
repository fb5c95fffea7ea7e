// Logical texts read back, and what the user typed finished off: a unique beginning of a
// logical text becomes the whole text, and a date or time that lacks a part gets it from
// today's date, the current time or the beginning typed so far.
#include <string.h>
#include <windows.h>

#include <string>

#include "coresvc/fmtparse.h"
#include "coresvc/fmtvalue.h"

namespace {

// Finishes texts that a parse has found incomplete. For a logical text the typed characters are
// compared with both words of the format; for dates and times the caller passes in the error code
// and position, and the code names the one element that is missing or unfinished. The format is
// resolved first, then the body functions rebuild the text from that position on, and the time
// path hands date elements over to the date path. One call supplies one element and the literal
// text behind it, so a text lacking several elements needs several calls.
std::string Lower(const char* text, size_t length) {
  std::string copy(text, length);
  if (!copy.empty()) CharLowerBuffA(&copy[0], DWORD(copy.size()));
  return copy;
}

// 0 equal, 0x8306 a mismatch, 0x835A the typed text begins the word; *same the count of equal
// leading positions.
DWORD CompareWord(const std::string& typed, const char* word, int* same) {
  // At most 12 bytes of the word are read, terminated or not.
  std::string w = Lower(word, strnlen(word, 12));
  size_t n = typed.size() < w.size() ? typed.size() : w.size();
  // Eleven equal positions settle the match: 11 typed characters against a word of 12 give 0, not
  // the unfinished code.
  if (n > 11) n = 11;
  *same = 0;
  for (size_t i = 0; i < n; ++i) {
    if (typed[i] != w[i]) return FMTERR_INVALID_CHAR;
    ++*same;
  }
  if (typed.size() > w.size()) return FMTERR_INVALID_CHAR;
  // "fa" against "False" ends here with *same at 2; an empty typed text ends here for any
  // non-empty word.
  if (typed.size() < w.size() && n < 11) return FMTERR_INCOMPLETE_ELEMENT + FMT_ELEM_LOGICAL;
  return 0;
}

const DWORD kUnfinishedLogical = FMTERR_INCOMPLETE_ELEMENT + FMT_ELEM_LOGICAL;

// The buffer behind text must hold FMT_EDIT_CAPACITY bytes; a longer value is cut so that the
// terminator fits.
void CopyOut(char* text, const std::string& value) {
  size_t n = value.size() < FMT_EDIT_CAPACITY - 1 ? value.size() : FMT_EDIT_CAPACITY - 1;
  memcpy(text, value.data(), n);
  text[n] = 0;
}

// The literal text after the first %X of an order, up to the next element.
std::string TextAfter(const char* order, char letter) {
  for (const char* p = order; *p; ++p) {
    // The pair is skipped as a whole, otherwise the second percent of "%%M" would look like the
    // start of an element.
    if (p[0] == '%' && p[1] == '%') {
      ++p;
      continue;
    }
    if (p[0] == '%' && p[1] == letter) {
      std::string out;
      // In "%M/%D/%Y" the letter M gives "/" and Y gives an empty text.
      for (p += 2; *p;) {
        if (p[0] == '%' && p[1] == '%') {
          out += '%';
          p += 2;
        } else if (p[0] == '%') {
          break;
        } else {
          out += *p++;
        }
      }
      return out;
    }
  }
  return std::string();
}

// The n-th run of literal text of an order (n from 1).
std::string LiteralRun(const char* order, int n) {
  int run = 0;
  std::string out;
  bool inRun = false;
  for (const char* p = order; *p;) {
    // An element closes the run, and two adjacent elements have no run between them. In "%M %D,%Y"
    // run 1 is a blank and run 2 a comma.
    if (p[0] == '%' && p[1] && p[1] != '%') {
      if (inRun && run == n) return out;
      inRun = false;
      p += 2;
      continue;
    }
    if (!inRun) {
      inRun = true;
      ++run;
      out.clear();
    }
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      p += 2;
    } else {
      out += *p++;
    }
  }
  // Text behind the last element is closed by no further element, so it is tested here.
  return inRun && run == n ? out : std::string();
}

// One element of a date in the body's style, through the date formatter with an order of
// that element alone.
std::string DateElement(const FmtDateBody& body, char letter, LONG date) {
  FormatDef holder;
  memset(&holder, 0, sizeof holder);
  holder.kindFlags = FMT_KIND_DATE;
  holder.date = body;
  // Source 2 makes the formatter follow dateOrder, which is reduced below to a single element; the
  // styles and case bits of body stay in force.
  holder.date.dateFlags = WORD((holder.date.dateFlags & ~FMT_DATE_SOURCE_MASK) | (2 << FMT_DATE_SOURCE_SHIFT));
  memset(holder.date.dateOrder, 0, sizeof holder.date.dateOrder);
  holder.date.dateOrder[0] = '%';
  holder.date.dateOrder[1] = letter;
  char out[300];
  if (FmtFormatDate(out, 0, date, &holder)) return std::string();
  return out;
}

// A typed beginning of a month or weekday name: the index, or -1.
int NameIndex(const std::string& typed, bool month) {
  if (typed.empty()) return -1;
  int count = month ? 12 : 7;
  // Months use the string kinds 0 and 1, weekdays 2 and 3; the earlier kind wins.
  for (int kind = month ? 0 : 2, last = kind + 1; kind <= last; ++kind) {
    for (int i = 0; i < count; ++i) {
      char buffer[64];
      int n = GetDateString(i, kind, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::string name = Lower(buffer, size_t(n));
      // Comparing over the shorter length lets typed text that runs on past the name match too.
      // With English names "ju" gives 5, June, because July comes later.
      size_t m = typed.size() < name.size() ? typed.size() : name.size();
      if (typed.compare(0, m, name, 0, m) == 0) return i;
    }
  }
  return -1;
}

// Accepts two bands of codes 0x20 apart, missing and unfinished, each from element 0 to
// lastElement inclusive. Callers hand any other code back unchanged.
bool Completable(DWORD code, int lastElement) {
  DWORD low = FMTERR_MISSING_ELEMENT, high = FMTERR_MISSING_ELEMENT + DWORD(lastElement);
  return (code >= low && code <= high) || (code >= low + 0x20 && code <= high + 0x20);
}

// Returns 0 once text is rewritten; otherwise the given code comes back and text is untouched.
DWORD CompleteDateBody(char* text, int position, DWORD code, const FmtDateBody& body) {
  if (!Completable(code, 20)) return code;
  size_t length = strlen(text);
  // A position outside the text counts as its end, so the element is appended.
  if (position < 0 || size_t(position) > length) position = int(length);
  bool unfinished = code >= FMTERR_INCOMPLETE_ELEMENT;
  int element = int(code - (unfinished ? FMTERR_INCOMPLETE_ELEMENT : FMTERR_MISSING_ELEMENT));
  std::string typed = Lower(text + position, strnlen(text + position, 29));
  DateStruct today{};
  LONG todayDate = FmtGetToday();
  LongDateToDateStruct(&today, todayDate);
  const char* order = body.dateOrder;
  std::string written;
  switch (element) {
    case FMT_ELEM_MONTH: {
      int month = today.month;
      if (unfinished) {
        int index = NameIndex(typed, true);
        if (index >= 0) month = index + 1;
      }
      LONG date = 0;
      // Day 1 exists in every month, whereas today's day, say 31, could not be encoded for April.
      DateStructToLongDate(&date, DateStruct{today.year, 1, BYTE(month)});
      written = DateElement(body, 'M', date) + TextAfter(order, 'M');
      break;
    }
    case FMT_ELEM_DAY: written = DateElement(body, 'D', todayDate) + TextAfter(order, 'D'); break;
    case FMT_ELEM_WEEKDAY: {
      LONG date = todayDate;
      if (unfinished) {
        int index = NameIndex(typed, false);
        // Moves to the wanted weekday within the same block of seven day numbers: 100004 has
        // remainder 2, so index 4 gives 100004 - 2 + 4 = 100006.
        if (index >= 0) date = todayDate - (todayDate % 7) + index;
      }
      written = DateElement(body, 'W', date) + TextAfter(order, 'W');
      break;
    }
    case FMT_ELEM_YEAR: {
      LONG date = 0;
      DateStructToLongDate(&date, DateStruct{today.year > 0 ? today.year : 1, 1, 1});
      written = DateElement(body, 'Y', date) + TextAfter(order, 'Y');
      break;
    }
    case FMT_ELEM_ERA: {
      std::string beginning = Lower(text + position, strnlen(text + position, 16));
      // An empty beginning matches over zero characters, so a missing era becomes eraAD, or eraBC
      // when eraAD is empty.
      for (const char* era : {body.eraAD, body.eraBC}) {
        std::string e = Lower(era, strlen(era));
        size_t m = beginning.size() < e.size() ? beginning.size() : e.size();
        if (!e.empty() && beginning.compare(0, m, e, 0, m) == 0) {
          written = era;
          break;
        }
      }
      written += TextAfter(order, 'E');
      break;
    }
    default:
      if (element >= FMT_ELEM_DATESEP + 1 && element <= FMT_ELEM_DATESEP + 5) {
        written = LiteralRun(order, element - FMT_ELEM_DATESEP);
        break;
      }
      return code;
  }
  // Whatever stood behind position is dropped. With "12/", position 3 and the day written as
  // "14/", the result is "12/14/".
  std::string result = std::string(text, size_t(position)) + written;
  CopyOut(text, result);
  return 0;
}

DWORD CompleteTimeBody(char* text, int position, DWORD code, const FormatDef& resolved) {
  if (!Completable(code, 20)) return code;
  bool unfinished = code >= FMTERR_INCOMPLETE_ELEMENT;
  int element = int(code - (unfinished ? FMTERR_INCOMPLETE_ELEMENT : FMTERR_MISSING_ELEMENT));
  // Element numbers up to the date separators belong to the date inside a timestamp; code is
  // passed on unchanged because the date path splits it again.
  if (element <= FMT_ELEM_DATESEP + 5) return CompleteDateBody(text, position, code, resolved.date);
  size_t length = strlen(text);
  if (position < 0 || size_t(position) > length) position = int(length);
  const FmtTimeBody& t = resolved.time;
  const char* order = t.timeOrder;
  bool twelve = FmtOrderHas(order, 'N') && (t.amText[0] || t.pmText[0]);
  LONG now = FmtGetNow();
  int hour = int(now / 3600000), minute = int(now / 60000 % 60), second = int(now / 1000 % 60);
  // Must be taken before the hour is folded to twelve hours. For 48000000 ms, 13:20, pm is true
  // and the hour then becomes 1; hour 0 becomes 12.
  bool pm = hour >= 12;
  if (twelve) {
    if (hour > 12) hour -= 12;
    if (hour == 0) hour = 12;
  }
  auto twoDigits = [](int value, int style) {
    char buffer[8];
    // Style 2 pads 5 to "05"; the other styles give "5".
    if (style == 2 || value >= 10)
      wsprintfA(buffer, "%02d", value);
    else
      wsprintfA(buffer, "%d", value);
    return std::string(buffer);
  };
  std::string written;
  switch (element) {
    case FMT_ELEM_HOUR:
      written = twoDigits(hour, t.timeFlags >> FMT_TIME_HOUR_SHIFT & FMT_TIME_STYLE_MASK) + TextAfter(order, 'H');
      break;
    case FMT_ELEM_MINUTE:
      written = twoDigits(minute, t.timeFlags >> FMT_TIME_MINUTE_SHIFT & FMT_TIME_STYLE_MASK) + TextAfter(order, 'M');
      break;
    case FMT_ELEM_SECONDS:
      written = twoDigits(second, t.timeFlags >> FMT_TIME_SECOND_SHIFT & FMT_TIME_STYLE_MASK) + TextAfter(order, 'S');
      break;
    case FMT_ELEM_AMPM: {
      if (unfinished) {
        std::string typed = Lower(text + position, strnlen(text + position, 8));
        std::string am = Lower(t.amText, strlen(t.amText)), pmText = Lower(t.pmText, strlen(t.pmText));
        // PM is tried first, so a beginning shared by both texts gives PM. A beginning that fits
        // neither leaves the half of the day of the current time.
        if (!typed.empty() && pmText.compare(0, typed.size(), typed) == 0)
          pm = true;
        else if (!typed.empty() && am.compare(0, typed.size(), typed) == 0)
          pm = false;
      }
      written = std::string(pm ? t.pmText : t.amText) + TextAfter(order, 'N');
      break;
    }
    default:
      if (element >= FMT_ELEM_TIMESEP + 1 && element <= FMT_ELEM_TIMESEP + 6) {
        written = LiteralRun(order, element - FMT_ELEM_TIMESEP);
        break;
      }
      return code;
  }
  std::string result = std::string(text, size_t(position)) + written;
  CopyOut(text, result);
  return 0;
}

}  // namespace

// Accepts a full word or a beginning that fits one word alone, ignoring case. A null text reads as
// empty, and position is set to 0 on success.
SRVAPI DWORD FmtParseLogical(LONG* value, HWND window, int* position, const char* text, const FormatDef* def) {
  if (position) *position = 0;
  if (!def || FmtKindOf(*def) != FMT_KIND_LOGICAL) return FMTERR_INVALID_FORMAT;
  std::string typed = Lower(text ? text : "", text ? strlen(text) : 0);
  int sameT = 0, sameF = 0;
  DWORD t = CompareWord(typed, def->logical.trueText, &sameT);
  DWORD f = CompareWord(typed, def->logical.falseText, &sameF);
  LONG result;
  if (t == 0)
    result = 1;
  else if (f == 0)
    result = 0;
  else if (t == kUnfinishedLogical && f == FMTERR_INVALID_CHAR)
    result = 1;
  else if (f == kUnfinishedLogical && t == FMTERR_INVALID_CHAR)
    result = 0;
  else {
    // Both codes are equal here: either both words mismatch or the text begins both. With "On" and
    // "Off", "o" returns the unfinished code at position 1.
    int at = sameT > sameF ? sameT : sameF;
    if (position) *position = at;
    if (t == FMTERR_INVALID_CHAR) FmtLogInvalidCharacter(window, text, at);
    return t;
  }
  if (value) *value = result;
  return 0;
}

// A mismatch leaves text as typed; an empty text becomes the true text when both words are
// non-empty.
SRVAPI DWORD FmtCompleteLogical(char* text, const FormatDef* def) {
  if (!text) return FMTERR_INVALID_CHAR;
  LONG value = 1;
  int position = 0;
  DWORD rc = FmtParseLogical(&value, nullptr, &position, text, def);
  if (rc == FMTERR_INVALID_CHAR || rc == FMTERR_INVALID_FORMAT) return rc;
  if (rc) value = 1;  // a beginning of both texts
  CopyOut(text, value ? def->logical.trueText : def->logical.falseText);
  return 0;
}

// A returned code equal to the one passed in means nothing was completed.
SRVAPI DWORD FmtCompleteDate(char* text, int position, DWORD code, const FormatDef* def) {
  if (!text || !def) return code;
  if (!Completable(code, 20)) return code;
  FmtDateBody body;
  FmtResolveDate(&body, def);
  return CompleteDateBody(text, position, code, body);
}

SRVAPI DWORD FmtCompleteTime(char* text, int position, DWORD code, const FormatDef* def) {
  if (!def || FmtKindOf(*def) != FMT_KIND_TIME) return FMTERR_INVALID_FORMAT;
  if (!text || !Completable(code, 20)) return code;
  FormatDef resolved;
  FmtResolveTime(&resolved, def);
  return CompleteTimeBody(text, position, code, resolved);
}

// The time path serves timestamps as well, since it sorts out the date elements itself.
SRVAPI DWORD FmtCompleteTimeStamp(char* text, int position, DWORD code, const FormatDef* def) {
  if (!def || FmtKindOf(*def) != FMT_KIND_TIMESTAMP) return FMTERR_INVALID_FORMAT;
  if (!text || !Completable(code, 20)) return code;
  FormatDef resolved;
  FmtResolveTime(&resolved, def);
  return CompleteTimeBody(text, position, code, resolved);
}
