// RTF read into plain text and plain text written as RTF, for the least rich-text store.
#include "RTL/richtext.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Destinations whose contents are not text of the document.
const char* const kSkipped[] = {"fonttbl",  "colortbl",  "stylesheet",        "info",         "pict",
                                "object",   "header",    "headerl",           "headerr",      "headerf",
                                "footer",   "footerl",   "footerr",           "footerf",      "footnote",
                                "fldinst",  "listtable", "listoverridetable", "rsidtbl",      "generator",
                                "xmlnstbl", "themedata", "datastore",         "latentstyles", "filetbl",
                                "revtbl",   "pgdsctbl",  "colorschememapping"};
// Compares whole words, case included, so "header" does not cover "headerl"; that is why each
// variant has its own place in the list.
bool skipped(const std::string& word) {
  for (const char* s : kSkipped)
    if (word == s) return true;
  return false;
}
// Windows-1252 characters of the special-character words.
char special(const std::string& word) {
  struct Pair {
    const char* word;
    unsigned char c;
  };
  // A word outside this table gives 0, which the caller reads as no character, so an unknown
  // control word leaves no trace in the text.
  static const Pair kPairs[] = {{"emdash", 0x97}, {"endash", 0x96},    {"bullet", 0x95},   {"lquote", 0x91},
                                {"rquote", 0x92}, {"ldblquote", 0x93}, {"rdblquote", 0x94}};
  for (const Pair& p : kPairs)
    if (word == p.word) return char(p.c);
  return 0;
}
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Makes one pass over the bytes with a stack of group states. The output is gathered in a local
// string and handed over only at the end, so every false answer leaves *text empty.
bool kelRtfToText(const std::string& rtf, std::string* text) {
  text->clear();
  if (rtf.compare(0, 5, "{\\rtf") != 0) return false;
  struct Group {
    bool skip;
    int uc;  // characters that follow a \uN in its place
  };
  std::vector<Group> groups;
  std::string out;
  int pendingFallback = 0;  // fallback characters of the last \uN still to drop
  auto emit = [&](char c) {
    // Fallback characters are counted off before the skip test, so they are used up in a skipped
    // group too.
    if (pendingFallback > 0) {
      --pendingFallback;
      return;
    }
    if (!groups.empty() && groups.back().skip) return;
    out.push_back(c);
  };
  const std::size_t n = rtf.size();
  for (std::size_t i = 0; i < n;) {
    const char c = rtf[i];
    if (c == '{') {
      // An inner group starts with its parent's state. In {\fonttbl{\f0 Arial;}} the inner group
      // is therefore skipped as well, and the pop at its brace brings the parent's state back.
      groups.push_back(groups.empty() ? Group{false, 1} : groups.back());
      pendingFallback = 0;
      ++i;
      continue;
    }
    if (c == '}') {
      if (groups.empty()) return false;
      groups.pop_back();
      pendingFallback = 0;
      ++i;
      if (groups.empty()) break;  // the document's group closed
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      emit(c);
      ++i;
      continue;
    }
    // A control symbol or word.
    if (i + 1 >= n) return false;
    const char s = rtf[i + 1];
    if (s == '\\' || s == '{' || s == '}') {
      emit(s);
      i += 2;
      continue;
    }
    if (s == '\'') {
      // Both digits must lie inside the text and be hexadecimal: \'e9 gives 14 * 16 + 9 = 233.
      const int hi = i + 2 < n ? hexDigit(rtf[i + 2]) : -1, lo = i + 3 < n ? hexDigit(rtf[i + 3]) : -1;
      if (hi < 0 || lo < 0) return false;
      emit(char(hi * 16 + lo));
      i += 4;
      continue;
    }
    if (s == '*') {
      // The mark holds for the rest of this group, whatever word follows it.
      if (!groups.empty()) groups.back().skip = true;
      i += 2;
      continue;
    }
    if (s == '\r' || s == '\n') {
      emit('\r'), emit('\n');
      // With CR LF after the backslash this passes the CR only; the LF is then dropped as a raw
      // line end, so one break comes out.
      i += 2;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(s))) {
      if (s == '~') emit(char(0xA0));
      if (s == '_') emit('-');
      i += 2;  // \- optional hyphen, \: index entry and the other symbols add nothing
      continue;
    }
    std::size_t j = i + 1;
    while (j < n && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
    const std::string word = rtf.substr(i + 1, j - i - 1);
    bool hasNumber = false;
    long number = 0;
    if (j < n && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) {
      const std::size_t start = j;
      if (rtf[j] == '-') ++j;
      while (j < n && std::isdigit(static_cast<unsigned char>(rtf[j]))) ++j;
      number = std::strtol(rtf.c_str() + start, nullptr, 10);
      hasNumber = true;
    }
    // Only one space is taken; a second one is text.
    if (j < n && rtf[j] == ' ') ++j;  // the delimiting space belongs to the word
    i = j;
    if (word == "par" || word == "line") {
      emit('\r'), emit('\n');
    } else if (word == "tab") {
      emit('\t');
    } else if (word == "uc" && hasNumber && !groups.empty()) {
      groups.back().uc = int(number < 0 ? 0 : number);
    } else if (word == "u" && hasNumber) {
      // The number may be written as a signed 16-bit value: -4064 stands for 61472, which comes
      // out as "?".
      long u = number < 0 ? number + 65536 : number;
      emit(u < 256 ? char(u) : '?');
      pendingFallback = groups.empty() ? 1 : groups.back().uc;
    } else if (skipped(word)) {
      if (!groups.empty()) groups.back().skip = true;
    } else if (char sc = special(word)) {
      emit(sc);
    }
  }
  if (!groups.empty()) return false;
  *text = out;
  return true;
}

std::string kelTextToRtf(const std::string& text) {
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\f0\\fs20 ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up pass the range test below and print as two hex digits.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      // CR LF counts as one line end, as do a lone CR and a lone LF.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\\par\r\n";
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c == '\\' || c == '{' || c == '}') {
      out.push_back('\\');
      out.push_back(char(c));
    } else if (c >= 0x80 || c < 0x20) {
      char hex[8];
      // Four characters and the terminator, such as \'e9, fit the buffer.
      std::snprintf(hex, sizeof hex, "\\'%02x", c);
      out += hex;
    } else {
      out.push_back(char(c));
    }
  }
  out += "}";
  return out;
}
