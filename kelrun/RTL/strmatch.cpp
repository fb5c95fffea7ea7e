// The String procedures that match patterns, format a value by a specification, compute and
// compare sound codes, and move a String's text to and from files and the clipboard.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/dbsvc.h"
#include "RTL/numeric.h"
#include "RTL/pattern.h"
#include "kelrun/RTL/strings.h"
#include "RTL/strprocs.h"
#include "windows.h"

namespace krstrmatch {
using D = kelDatum;
using A = kelDatum* const*;

// False means the result could not take the class, and the callers here then return 0 without
// storing anything. A null result counts as ready.
bool begin(D* result, unsigned classId) {
  kelClearErrorStack();
  if (!result) return true;
  kelRetype(result, classId);
  return result->classId == classId;
}
// It does not return, so callers use a pointer straight after testing it for null, with no else
// branch.
[[noreturn]] void parameterError(const char* method, const char* parameter, int reason) {
  kelParameterError("String", "Method", method, parameter, reason, 0);
  kelValueInternalError(34818, __FILE__, __LINE__);  // not reached: flags 0 raise
}

// Matching ----------------------------------------------------------------------------------
// Fills a var argument with a group of the matched text.
void fillGroup(D* arg, const char* text, std::size_t start, std::size_t length) {
  // The argument may refuse the new class, which is why classId is tested again below: a String
  // takes the bytes directly, another class goes through a scratch String and its own assign.
  kelRetype(arg, kelClassString);
  // A group that took no part in the match and one that matched nothing both come here, and start
  // is not used for them.
  if (length == 0) {
    kelSetToBlankValue(arg);
    return;
  }
  if (arg->classId == kelClassString) {
    // Reserving may move the argument's buffer, so text must not point into it; match passes its
    // own copy of the source.
    kelStringReserve(arg, length);
    std::memcpy(kelStringText(arg), text + start, length);
    kelStringSetLength(arg, length);
    kelMarkAssigned(arg);
    arg->flags = std::uint8_t(arg->flags & ~kelFlagBlank);
    return;
  }
  kelScratchString part;
  kelStringSetText(&part, text + start, length, false);
  kelAssign(arg, &part, 4);
}
// Simple only picks the pattern syntax asked of the cache and the name used in errors. Group g
// goes to argument g + 1, so the first group lands in a[2]. Without a match the group arguments
// keep their old values.
template <bool Simple>
int match(int cArgs, A a, D* r) {
  const char* name = Simple ? "Match" : "advMatch";
  if (!begin(r, kelClassLogical)) return 0;
  // False is stored first, so the early returns below need only return 1.
  kelAssignLong(r, 0);
  if (cArgs < 2) return 1;
  kelScratchString s1, s2;
  D* text = kelAsString(a[0], &s1);
  if (!text) parameterError(name, "self", 27431);
  D* pattern = kelAsString(a[1], &s2);
  if (!pattern) parameterError(name, "pattern", 27431);
  const char* t = kelStringText(text);
  const char* p = kelStringText(pattern);
  if (!t || !p) kelValueError(kelMsgClass, 33026);
  int code = kelPatternCacheAsk(p, Simple);
  if (code) kelValueError(kelMsgClass, code);
  // The held pattern is the one the Ask call above has just prepared, so no other Ask may come
  // between the two calls.
  kelPattern* compiled = kelPatternCacheHeld();
  // The text is read from a copy: a group argument may be the receiver itself.
  std::string source(t, kelStringLength(text));
  if (!compiled->exec(source.data(), source.size())) return 1;
  // The loop stops at the shorter of the two: the arguments given, or 27 groups.
  for (int i = 2, g = 1; i < cArgs && g <= 27; ++i, ++g) {
    D* arg = a[i];
    // This is checked argument by argument, so when a later one is refused the earlier ones have
    // already been filled.
    if (arg->classId > kelClassUIObject) parameterError(name, "matchArg", 27431);
    // An end that is not past the start becomes length 0 and so a blank argument; without the test
    // the unsigned subtraction could wrap to a huge length.
    std::size_t start = compiled->groupStart(g), end = compiled->groupEnd(g);
    fillGroup(arg, source.data(), start, end > start ? end - start : 0);
  }
  return kelAssignLong(r, 1);
}
int advSubstitute(int, A a, D* r) {
  if (!begin(r, kelClassString)) return 0;
  // The empty string is the answer for an unassigned operand, for one that cannot be read as text,
  // and for a text the pattern does not match.
  kelAssignString(r, "");
  for (int i = 0; i < 3; ++i)
    if (!kelCheckAssigned(kelResolveOperand(a[i]))) return 1;
  kelScratchString s1, s2, s3;
  D* text = kelAsString(a[0], &s1);
  D* pattern = kelAsString(a[1], &s2);
  D* replacement = kelAsString(a[2], &s3);
  if (!text || !pattern || !replacement) return 1;
  int code = kelPatternCacheAsk(kelTextOf(pattern), false);
  if (code) kelValueError(kelMsgClass, code);
  kelPattern* compiled = kelPatternCacheHeld();
  std::string source(kelTextOf(text), kelStringLength(text));
  // substitute is given no text of its own and works from this match, so exec has to come first
  // and source has to outlive both calls.
  if (!compiled->exec(source.data(), source.size())) return 1;
  std::unique_ptr<char[]> out(new char[32767]);
  code = compiled->substitute(kelTextOf(replacement), out.get(), 32767);
  // Here 1 is the full success and 0 means the output was cut; other codes are errors and are
  // raised.
  if (code != 0 && code != 1) kelValueError(kelMsgClass, code);
  // A replacement that does not fit gives the part that did (the buffer is terminated), and
  // the cut is reported.
  if (code == 0) kelReasonError(27421, 4);
  return kelAssignString(r, out.get());
}

// Formatting --------------------------------------------------------------------------------------
int format(int, A a, D* r) {
  D* value = kelResolveOperand(a[1]);
  // The buffer starts as "*", so that is the result if the format call fails without writing to it
  // and the error report returns.
  char buffer[513] = "*";
  if (!begin(r, kelClassString)) return 0;
  D* spec = kelResolveOperand(a[0]);
  // Both operands are tested before either is converted, so an unassigned or error value gets this
  // one message whichever side it is on.
  if (!kelIsAssigned(spec) || kelIsError(spec) || !kelIsAssigned(value) || kelIsError(value)) kelValueError(kelMsgClass, 34832);
  kelScratchString s1;
  D* specText = kelAsString(spec, &s1);
  if (!specText) parameterError("Format", "formatSpec", 27431);
  int code = kelFormatValue(value, kelTextOf(specText), buffer, sizeof buffer);
  if (code) kelFormatSpecError("String", kelTextOf(specText), code, 4);
  return kelAssignString(r, buffer);
}

// Sound codes ----------------------------------------------------------------------------------
char digitOf(char c) {
  switch (c) {
    case 'B':
    case 'F':
    case 'P':
    case 'V': return '1';
    case 'C':
    case 'G':
    case 'J':
    case 'K':
    case 'Q':
    case 'S':
    case 'X':
    case 'Z': return '2';
    case 'D':
    case 'T': return '3';
    case 'L': return '4';
    case 'M':
    case 'N': return '5';
    case 'R': return '6';
    default: return 0;
  }
}
bool asciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// The range from tab to carriage return takes in line feed, vertical tab and form feed as well.
bool asciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads a value as text into a scratch String with flag 4; the parameter error on failure.
std::string textArgument(D* v, const char* method, const char* parameter) {
  // The scratch String ends with this function, so the text is handed back as a std::string of its
  // own.
  kelScratchString s;
  if (!kelAssign(&s, v, 4)) parameterError(method, parameter, 27431);
  return std::string(kelTextOf(&s), kelStringLength(&s));
}
int soundex(int, A a, D* r) {
  if (!begin(r, kelClassString)) return 0;
  std::string source = textArgument(a[0], "soundEx", "source");
  std::string code;
  // The answer is not needed: a source without letters leaves code empty, and the result is then
  // an empty string.
  kelSoundCode(source.c_str(), &code);
  return kelAssignString(r, code.c_str());
}
int isSimilar(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  std::string first = textArgument(a[0], "isSimiliar", "source");
  std::string second = textArgument(a[1], "isSimiliar", "compSource");
  std::string c1, c2;
  // Both texts must contain a letter, so two empty texts are not similar. "Smith" and "Smyth" both
  // give S530 and are. The codes keep the white space between words, so a different number of
  // blanks makes them differ.
  if (kelSoundCode(first.c_str(), &c1) && kelSoundCode(second.c_str(), &c2) && c1 == c2) kelAssignLong(r, 1);
  return 1;
}

// Files ------------------------------------------------------------------------------------------------
// The full path of a file name through the session's aliases; the name itself without a session.
std::string fullPath(const std::string& name) {
  APInfo* app = AppGetInfo();
  if (!app || !app->session) return name;
  char in[260], out[260] = "";
  // One byte of the buffer is kept for the terminator, so at most 259 characters go into the
  // lookup.
  std::size_t n = name.size() < sizeof in - 1 ? name.size() : sizeof in - 1;
  std::memcpy(in, name.data(), n);
  in[n] = '\0';
  // A nonzero return or an empty answer means the lookup gave nothing, and the name is used as it
  // was passed.
  if (VNMfullPathname(app->session, in, out) || !out[0]) return name;
  return out;
}
int writeToFile(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  std::string path = fullPath(textArgument(a[1], "writeToFile", "fileName"));
  std::string text = textArgument(a[0], "writeToFile", "sourceString");
  BIOSTRUCT* stream = nullptr;
  // A file that cannot be opened raises a parameter error, while a failed write or close further
  // down is reported and gives false.
  if (bioOpen(0, path.c_str(), &stream, BIO_WRITE) || !stream) parameterError("writeToFile", "fileName", 27442);
  // The plain-text layout of a memo is its text as it is.
  int rc = text.empty() ? 0 : bioWrite(stream, text.data(), LONG(text.size()));
  // The stream is closed even after a failed write, and a failing close counts as a failed write.
  // An empty text skips the write, but the file has been opened for writing all the same.
  int closed = bioClose(stream, nullptr);
  if (rc || closed) {
    kelReasonError(27442, 4);
    return 1;
  }
  return kelAssignLong(r, 1);
}
int readFromFile(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  std::string name = textArgument(a[1], "readFromFile", "fileName");
  std::string path = fullPath(name);
  // A receiver that is a String already keeps its text when the file cannot be read
  // (re-typing would clear it first).
  D* self = kelResolveOperand(a[0]);
  if (self->classId != kelClassString) kelRetype(self, kelClassString);
  std::string text;
  // The whole file is in memory before the receiver's text is touched.
  if (!kelReadWholeFile(path.c_str(), &text)) {
    kelReasonError(27443, 4);
    return 1;
  }
  // The file's text comes in as a memo record.
  std::uint8_t record[kelRec::Size] = {};
  if (!kelCopyTextRecord(record, text.c_str(), kelRec::Memo)) kelValueError(kelMsgClass, 34822);
  // The answer is kept in a variable because the record has to be freed on both paths before it is
  // looked at.
  const int taken = kelSlotOf<int (*)(D*, std::uint8_t*, int)>(self, kelSlotAssignValueProp)(self, record, 4);
  kelFreeValueProp(record);
  if (!taken) {
    kelReasonError(27443, 4);
    return 1;
  }
  return kelAssignLong(r, 1);
}

// Clipboard --------------------------------------------------------------------------------------------
int writeToClipboard(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  D* self = kelResolveOperand(a[0]);
  if (!kelCheckAssigned(self)) return 1;
  // A String gives its stored length; for another class the text is measured up to its terminator.
  std::string text(kelTextOf(self),
                   self->classId == kelClassString ? kelStringLength(self) : std::strlen(kelTextOf(self)));
  return kelPutClipboardText(text) ? kelAssignLong(r, 1) : 1;
}
int readFromClipboard(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  D* self = kelResolveOperand(a[0]);
  std::string text;
  // With no text to be had from the clipboard the result stays false and the receiver is not
  // changed.
  if (!kelGetClipboardText(&text)) return 1;
  kelAssignString(self, text.c_str());
  return kelAssignLong(r, 1);
}

constexpr std::uint8_t St = kelClassString;
// Each row gives class, procedure number, name and function. The numbers 23 to 25, 41 to 43 and 48
// to 51 are the ones left free by the table in krstrmethods, and together the two cover 0 to 51
// once each; a new row must not reuse a number.
const kelRoutineBinding kBindings[] = {
    {St, 23, "Match", match<true>},
    {St, 24, "AdvMatch", match<false>},
    {St, 25, "AdvSubstitute", advSubstitute},
    {St, 41, "writeToClipboard", writeToClipboard},
    {St, 42, "readFromClipboard", readFromClipboard},
    {St, 43, "format", format},
    {St, 48, "writeToFile", writeToFile},
    {St, 49, "readFromFile", readFromFile},
    {St, 50, "isSimilar", isSimilar},
    {St, 51, "soundex", soundex},
};
}  // namespace krstrmatch

// Codes each word separately as its first letter and three digits, and copies the white space
// between words. "Robert" gives R163: R, then 1 for b, 6 for r and 3 for t. It returns false, with
// out empty, when the text has no letter.
bool kelSoundCode(const char* text, std::string* out) {
  out->clear();
  std::string work;
  bool letters = false;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    // An apostrophe is dropped rather than turned into a blank, so "O'Brien" stays one word and
    // gives O165.
    if (c == '\'') continue;
    if (krstrmatch::asciiLetter(c)) {
      work += char(c >= 'a' ? c - 'a' + 'A' : c);
      letters = true;
    } else if (krstrmatch::asciiSpace(c)) {
      work += c;
    } else {
      // Other characters, digits included, become a blank and so split a word in two.
      work += ' ';
    }
  }
  if (!letters) return false;
  std::size_t i = 0;
  while (i < work.size()) {
    if (krstrmatch::asciiSpace(work[i])) {
      *out += work[i++];
      continue;
    }
    std::string code(1, work[i]);
    // The first letter's own digit counts as the previous one, so in "Pfister" the f adds nothing
    // after P and the code is P236.
    char previous = krstrmatch::digitOf(work[i]);
    ++i;
    for (; i < work.size() && !krstrmatch::asciiSpace(work[i]) && code.size() < 4; ++i) {
      char d = krstrmatch::digitOf(work[i]);
      // A letter without a digit resets the previous one, so an equal digit after it is added
      // again. H does this too: "Ashcraft" gives A226.
      if (!d)
        previous = 0;
      else if (d != previous) {
        code += d;
        previous = d;
      }
    }
    while (code.size() < 4) code += '0';
    while (i < work.size() && !krstrmatch::asciiSpace(work[i])) ++i;
    *out += code;
  }
  return !out->empty();
}

// An empty file, or a size reported as zero or less, gives an empty text and true. After a failed
// read text already has the file's size, so the caller must go by the return value.
bool kelReadWholeFile(const char* path, std::string* text) {
  BIOSTRUCT* stream = nullptr;
  if (bioOpen(0, path, &stream, BIO_READ) || !stream) return false;
  LONG size = bioGetSize(stream);
  text->assign(std::size_t(size > 0 ? size : 0), '\0');
  int rc = size > 0 ? bioRead(stream, text->data(), size) : 0;
  bioClose(stream, nullptr);
  return rc == 0;
}

// The count is computed from the table, so adding a row needs no change here.
const kelRoutineBinding* kelStringMatchBindings(int* count) {
  *count = int(sizeof krstrmatch::kBindings / sizeof krstrmatch::kBindings[0]);
  return krstrmatch::kBindings;
}
