// The String class's procedures that build, cut, convert, measure and search text, translate
// key names and hold the ignore-case setting. Each clears the error stack, re-types its result
// to the result class (a result that cannot take it ends the procedure with nothing stored) and
// then reads its arguments; most read the receiver as text with kelAsString.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include "coresvc/blob.h"
#include "coresvc/ansidrv.h"
#include "coresvc/strutil.h"
#include "kelrun/RTL/array.h"
#include "coresvc/bitmap.h"
#include "RTL/multitext.h"
#include "RTL/numeric.h"
#include "kelrun/RTL/strings.h"
#include "RTL/strprocs.h"
#include "kelrun/ui/events.h"
#include "windows.h"

namespace krstrmethods {
using D = kelDatum;
using A = kelDatum* const*;

// Procedures that store no result, ignoreCase and breakApart, do not call this and clear the error
// stack themselves.
bool begin(D* result, unsigned classId) {
  kelClearErrorStack();
  if (!result) return true;
  kelRetype(result, classId);
  return result->classId == classId;
}
// The kind is "Proc" for strVal, strValPoint and ignoreCase; the other callers leave the default.
[[noreturn]] void parameterError(const char* method, const char* parameter, int reason, const char* kind = "Method") {
  kelParameterError("String", kind, method, parameter, reason, 0);
  kelValueInternalError(34818, __FILE__, __LINE__);  // not reached: flags 0 raise
}
// Integers and logicals are read into local values through the general conversion.
std::int32_t readLong(D* v, const char* method, const char* parameter) {
  // The conversion goes through a local datum, so the argument itself is not re-typed. A value
  // that cannot be converted raises 27427 and never reaches the return.
  kelLongInt n;
  kelInitLongInt(&n);
  if (!kelAssign(&n, v, 4)) parameterError(method, parameter, 27427);
  return n.value;
}
std::int16_t readSmall(D* v, const char* method, const char* parameter, int flags = 4) {
  kelSmallInt n;
  kelInitSmallInt(&n);
  if (!kelAssign(&n, v, flags)) parameterError(method, parameter, 27427);
  return n.value;
}
// The result takes the receiver through its assign (flag 4); a failure is the parameter error.
bool takeReceiver(D* self, D* result, const char* method) {
  if (!kelCheckSelf(self, result)) return false;
  // When the receiver is its own result the text is already in place and there is nothing to
  // assign.
  if (self == result) return true;
  if (!kelAssignHeld(result, self, 4)) parameterError(method, "self", 27431);
  return true;
}

// Conversions -------------------------------------------------------------------------------
int strVal(int, A a, D* r) {
  if (!begin(r, kelClassString)) return 0;
  if (!kelCheckSelf(a[0], r)) return 1;
  if (!kelAssignHeld(r, a[0], 4)) parameterError("String", "value", 27431, "Proc");
  return 1;
}
int strValPoint(int, A a, D* r) {
  if (!begin(r, kelClassString)) return 0;
  D* p = kelResolveOperand(a[0]);
  if (!kelCheckSelf(p, r)) return 1;
  std::uint8_t record[kelRec::Size];
  // The point's own class writes the value record and the String's slot reads it back, so the
  // wording of the text is settled by the String's assign.
  kelSlotOf<void (*)(D*, std::uint8_t*)>(p, kelSlotToValueProp)(p, record);
  int ok = kelSlotOf<int (*)(D*, std::uint8_t*, int)>(r, kelSlotAssignValueProp)(r, record, 4 | 1);
  if (!ok) parameterError("String", "point", 27431, "Proc");
  return 1;
}
enum Change { Lower, Upper, ToAnsi, ToOem };
template <Change C>
int change(int, A a, D* r) {
  // Indexed by Change, so the names must stay in the order of the enumerators.
  static const char* const kNames[] = {"lower", "upper", "toANSI", "toOEM"};
  if (!begin(r, kelClassString)) return 0;
  if (!takeReceiver(a[0], r, kNames[C])) return 1;
  char* t = kelStringText(r);
  if (!t) return 1;
  switch (C) {
    case Lower: ansiStrLower(t); break;
    case Upper: ansiStrUpper(t); break;
    // Source and target are the same buffer, which the char form of these two calls allows; the
    // wide forms need separate buffers.
    case ToAnsi: OemToCharA(t, t); break;
    case ToOem: CharToOemA(t, t); break;
  }
  return 1;
}
int flipcase(int, A a, D* r) {
  if (!begin(r, kelClassString)) return 0;
  if (!takeReceiver(a[0], r, "flipcase")) return 1;
  char* t = kelStringText(r);
  // A null text gives length 0 and the loop does not run.
  std::size_t n = t ? kelStringLength(r) : 0;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    // The C library's default classification: only the ASCII letters change.
    if (c >= 'a' && c <= 'z')
      t[i] = char(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      t[i] = char(c - 'A' + 'a');
  }
  return 1;
}
int reverse(int, A a, D* r) {
  if (!begin(r, kelClassString)) return 0;
  if (!takeReceiver(a[0], r, "reverse")) return 1;
  char* t = kelStringText(r);
  std::size_t n = t ? kelStringLength(r) : 0;
  // j is one past the last character not yet swapped, which keeps the unsigned index from going
  // below zero on an empty text. For "abc" the pair 0 and 2 is swapped, then i = 1 and j = 2 end
  // the loop and the middle stays.
  for (std::size_t i = 0, j = n; i + 1 < j; ++i, --j) {
    char c = t[i];
    t[i] = t[j - 1];
    t[j - 1] = c;
  }
  return 1;
}

// String(value, ...): the text forms of the values one after another. Values without a text
// form (Binary, Ole, Graphic and the containers and objects other than UIObject, ValueProp
// and DDE) clear the result and raise 34837 naming the value's class and String.
int stringMulti(int cArgs, A a, D* r) {
  // With no arguments it returns before begin, so neither the result nor the error stack is
  // touched.
  if (cArgs == 0) return 1;
  if (cArgs < 0 || cArgs > 64) kelValueInternalError(34818, __FILE__, __LINE__);
  if (!begin(r, kelClassString)) return 0;
  kelClear(r);
  kelStringMultiText joined(kelHostCurrentSelf());
  bool any = false;
  for (int i = 0; i < cArgs; ++i) {
    D* v = kelResolveOperand(a[i]);
    const unsigned c = v->classId;
    // Past kelClassLogical the test is a list of exceptions, so a class added above it is refused
    // until it is named here.
    const bool refused =
        c == kelClassBinary || c == kelClassOle || c == kelClassOleAuto || c == kelClassGraphic ||
        (c > kelClassLogical && c != kelClassValueProp && c != kelClassUIObject && c != kelClassDDE && c != 67);
    if (refused) {
      kelClear(r);
      kelScriptError e{kelMsgClass, 34837};
      e.classA = c;
      e.classB = kelClassString;
      kelRaise(e);
    }
    // Concatenation's rule: a blank value adds nothing; only an empty total is blank.
    if (kelIsBlank(v)) {
      any = true;
      continue;
    }
    kelScratchString scratch;
    D* t = kelAsString(v, &scratch);
    // A value that cannot be read as text clears the result and returns 0, unlike a refused class,
    // which raises.
    if (!t) {
      kelClear(r);
      return 0;
    }
    if (const char* text = kelStringText(t)) joined.append(text, kelStringLength(t));  // cut at the limit
    any = true;
  }
  // The result is stored once, after the last argument, so a failure on the way never leaves part
  // of the text in it.
  if (any) kelStringSetText(r, joined.text(), joined.length(), false);
  return 1;
}

// The validators of hyperlinks: an e-mail address has an "@" that is neither its first nor its
// last character, its first "." more than one character after the "@", and no ":"; a URL
// begins with one of the schemes (case counts).
bool validEmailAddress(const char* t) {
  const char* at = std::strchr(t, '@');
  if (!at || at == t || at[1] == '\0' || std::strchr(t, ':')) return false;
  const char* dot = std::strchr(t, '.');
  return dot && dot > at + 1;
}
// Only the beginning is compared, so "http:" alone passes, while "https:" does not, its fifth
// character being "s" and not ":".
bool validURL(const char* t) {
  static const char* const kSchemes[] = {"ftp:", "gopher:", "http:", "mailto:", "news:", "telnet:", "www."};
  for (const char* s : kSchemes)
    if (std::strncmp(t, s, std::strlen(s)) == 0) return true;
  return false;
}
template <bool (*Valid)(const char*)>
int validate(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  kelScratchString s;
  if (!kelAssignHeld(&s, a[0], 4)) parameterError(Valid == &validURL ? "isURL" : "isEmailAddress", "URLName", 27431);
  const char* t = kelStringText(&s);
  kelAssignLong(r, t && Valid(t) ? 1 : 0);
  return 1;
}

// Measures ----------------------------------------------------------------------------------
std::int64_t measure(D* self, D* r) {
  D* v = kelResolveOperand(self);
  if (v->classId == kelClassString) return std::int64_t(kelStringLength(v));
  std::int64_t own = kelOwnSize(v);
  if (own >= 0) return own;
  kelScratchString scratch;
  D* s = kelAsString(v, &scratch);
  if (!s) parameterError(r->classId == kelClassSmallInt ? "size" : "sizeEx", "self", 27431);
  return std::int64_t(kelStringLength(s));
}
template <unsigned C>
int sizeOf(int, A a, D* r) {
  if (!begin(r, C)) return 0;
  kelAssignLong(r, 0);
  if (!kelCheckSelf(a[0], r)) return 1;
  std::int64_t n = measure(a[0], r);
  // A SmallInt cannot hold more than 32767, so size raises an error for a longer value where
  // sizeEx returns the number.
  if (C == kelClassSmallInt && n > 32767) kelValueError(kelMsgClass, 34834);
  return kelAssignLong(r, std::int32_t(n));
}

// Building ----------------------------------------------------------------------------------
int space(int, A a, D* r) {
  if (!begin(r, kelClassString)) return 0;
  std::int32_t n = readLong(a[0], "Space", "numberOfSpaces");
  // A negative count is taken as 0, before the cast to an unsigned size could make it huge.
  if (n < 0) n = 0;
  kelStringReserve(r, std::size_t(n));
  std::memset(kelStringText(r), ' ', std::size_t(n));
  kelStringSetLength(r, std::size_t(n));
  kelMarkAssigned(r);
  // Clearing the blank flag makes the result an ordinary assigned String, even when the count is 0
  // and it has no characters.
  r->flags = std::uint8_t(r->flags & ~kelFlagBlank);
  return 1;
}
int fill(int, A a, D* r) {
  if (!begin(r, kelClassString)) return 0;
  std::int32_t n = readLong(a[1], "Fill", "numberOfChars");
  if (n < 0) n = 0;
  kelScratchString scratch;
  D* f = kelAsString(a[0], &scratch);
  // An empty fill text leaves the result as begin made it. It also guarantees that m is not 0 in
  // the division below.
  if (!f || kelStringLength(f) == 0) return 1;
  std::size_t m = kelStringLength(f);
  // Dividing the limit avoids multiplying first, which could overflow. With a three-character unit
  // the largest count accepted is 44739237.
  if (std::size_t(n) > 0x7FFFFFF0u / m) kelValueError(kelMsgClass, 34822);
  std::size_t total = std::size_t(n) * m;
  // The fill text is read before the result changes (they may be one value).
  std::string unit(kelStringText(f), m);
  kelStringReserve(r, total);
  char* out = kelStringText(r);
  if (m == 1)
    std::memset(out, unit[0], total);
  else
    for (std::size_t i = 0; i < std::size_t(n); ++i) std::memcpy(out + i * m, unit.data(), m);
  kelStringSetLength(r, total);
  kelMarkAssigned(r);
  r->flags = std::uint8_t(r->flags & ~kelFlagBlank);
  return 1;
}
// Sets the length itself, so character code 0 still gives a String of one character;
// kelAssignString would take it for the end of the text.
int oneChar(D* r, char c) {
  kelStringReserve(r, 1);
  char* out = kelStringText(r);
  out[0] = c;
  kelStringSetLength(r, 1);
  kelMarkAssigned(r);
  r->flags = std::uint8_t(r->flags & ~kelFlagBlank);
  return 1;
}
template <bool Oem>
int chr(int, A a, D* r) {
  if (!begin(r, kelClassString)) return 0;
  std::int16_t code = readSmall(a[0], Oem ? "ChrOEM" : "Chr", Oem ? "oemCode" : "chr");
  // Only the low byte is used: 321 gives 65, which is "A", and -1 gives 255.
  char c = char(code & 0xFF);
  if (Oem) {
    // OemToCharA works on terminated strings, so the single character travels in a two-byte
    // buffer.
    char in[2] = {c, 0}, out[2] = {c, 0};
    OemToCharA(in, out);
    c = out[0];
  }
  return oneChar(r, c);
}
template <bool Oem>
int charCode(int, A a, D* r) {
  if (!begin(r, kelClassSmallInt)) return 0;
  kelScratchString scratch;
  D* s = kelAsString(a[0], &scratch);
  // An empty text, or a value that cannot be read as text, gives 0 and no error.
  int code = 0;
  if (s && kelStringLength(s)) {
    char in[2] = {kelStringText(s)[0], 0};
    if (Oem) {
      char out[2] = {in[0], 0};
      CharToOemA(in, out);
      in[0] = out[0];
    }
    // Without the unsigned cast, characters from 128 up would come out negative where char is
    // signed: byte 0xE9 must give 233, not -23.
    code = static_cast<unsigned char>(in[0]);
  }
  return kelAssignLong(r, code);
}

// Cutting and trimming ------------------------------------------------------------------------
template <bool Count>
int substr(int, A a, D* r) {
  if (!begin(r, kelClassString)) return 0;
  kelScratchString scratch;
  D* s = kelAsString(a[0], &scratch);
  if (!s) return 1;
  std::int32_t start = readLong(a[1], "SubStr", "startIndex");
  std::int32_t count = Count ? readLong(a[2], "SubStr", "numberOfChars") : 1;
  if (start < 0) parameterError("SubStr", "startIndex", 27417);
  if (Count && count < 0) parameterError("SubStr", " numberOfChars", 27417);
  std::size_t length = kelStringLength(s);
  // A start of 0 wraps to 4294967295, so the range test below refuses it along with a start past
  // the end. An empty text has no valid start at all.
  std::uint32_t at = std::uint32_t(start) - 1u;
  if (at >= length) parameterError("SubStr", "startIndex", 27421);
  std::size_t n = std::size_t(count);
  // at is less than length here, so the subtraction cannot wrap. Start 3 and count 10 on "abcdef"
  // give at = 2 and n = 4, hence "cdef".
  if (n > length - at) n = length - at;
  // The part is copied out first, because reserving may move the buffer it is read from when the
  // result is also the receiver.
  std::string part(kelStringText(s) + at, n);
  kelStringReserve(r, n);
  if (n) std::memcpy(kelStringText(r), part.data(), n);
  kelStringSetLength(r, n);
  kelMarkAssigned(r);
  r->flags = std::uint8_t(r->flags & ~kelFlagBlank);
  return 1;
}
template <bool Left>
int trim(int, A a, D* r) {
  if (!begin(r, kelClassString)) return 0;
  if (!takeReceiver(a[0], r, Left ? "LTrim" : "RTrim")) return 1;
  // An unassigned receiver gives an empty String rather than an unassigned one.
  if (!kelIsAssigned(r)) {
    kelAssignString(r, "");
    return 1;
  }
  char* t = kelStringText(r);
  if (!t) {
    kelAssignString(r, "");
    return 1;
  }
  std::size_t n = kelStringLength(r);
  // The two sides differ: the left drops spaces and tabs only, the right also drops carriage
  // returns and line feeds.
  if (Left) {
    std::size_t i = 0;
    while (i < n && (t[i] == ' ' || t[i] == '\t')) ++i;
    if (i) {
      // The two ranges overlap, so this has to be memmove. For "  ab" i is 2 and two characters
      // move to the front.
      std::memmove(t, t + i, n - i);
      kelStringSetLength(r, n - i);
    }
  } else {
    while (n && (t[n - 1] == ' ' || t[n - 1] == '\t' || t[n - 1] == '\r' || t[n - 1] == '\n')) --n;
    kelStringSetLength(r, n);
  }
  return 1;
}
int isSpace(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  // The answer starts as true and the first other character turns it to false, so an empty text
  // counts as all space.
  kelAssignLong(r, 1);
  kelScratchString scratch;
  D* s = kelAsString(a[0], &scratch);
  if (!s) parameterError("isSpace", "self", 27431);
  const char* t = kelTextOf(s);
  std::size_t n = kelStringLength(s);
  for (std::size_t i = 0; i < n; ++i)
    if (t[i] != ' ' && t[i] != '\t' && t[i] != '\r' && t[i] != '\n') return kelAssignLong(r, 0);
  return 1;
}

// Searching -------------------------------------------------------------------------------------
template <unsigned C>
int search(int, A a, D* r) {
  if (!begin(r, C)) return 0;
  kelAssignLong(r, 0);
  kelScratchString s1, s2;
  D* text;
  D* part;
  if (kelIsIgnoreCase()) {
    // Raising the case changes the text in place, so this branch asks for copies; the receiver and
    // the argument must keep their own case.
    text = kelCopyAsString(a[0], &s1);
    part = kelCopyAsString(a[1], &s2);
    for (D* v : {text, part}) {
      // A null value is skipped here and reported by the checks at the end.
      if (!v || !kelStringText(v)) continue;
      // The two result classes raise the case by different routines, so they can treat characters
      // outside ASCII differently.
      if (C == kelClassSmallInt)
        ansiStrUpper(kelStringText(v));
      else
        CharUpperA(kelStringText(v));
    }
  } else {
    text = kelAsString(a[0], &s1);
    part = kelAsString(a[1], &s2);
  }
  if (text && part) {
    const char* t = kelTextOf(text);
    const char* found = lstrstr(t, kelTextOf(part));
    if (found) kelAssignLong(r, std::int32_t(found - t + 1));
  }
  if (!text) parameterError("Search", "self", 27431);
  if (!part) parameterError("Search", "str", 27431);
  return 1;
}

// Setting -----------------------------------------------------------------------------------------
int ignoreCase(int, A a, D*) {
  kelClearErrorStack();
  kelLogical b;
  kelInitLogical(&b);
  // The setting changes only after the conversion has succeeded, so a bad value leaves it as it
  // was. search reads it on each call.
  if (!kelAssign(&b, a[0], 4)) parameterError("ignoreCaseInStringCompares", "yes_no", 27426, "Proc");
  kelSetIgnoreCase(b.value != 0);
  return 1;
}
int isIgnoreCase(int, A, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  return kelAssignLong(r, kelIsIgnoreCase() ? 1 : 0);
}

// Key names ----------------------------------------------------------------------------------------
// The first character of an argument read through the String's assign with flag 0.
int firstCharOf(D* v) {
  kelScratchString scratch;
  // The outcome is not checked: a value that leaves the scratch String empty gives 0, and no error
  // is raised here.
  kelAssign(&scratch, v, 0);
  return kelStringLength(&scratch) ? static_cast<unsigned char>(kelStringText(&scratch)[0]) : 0;
}
int vkName(int, A a, D* r) {
  if (!begin(r, kelClassString)) return 0;
  kelSmallInt n;
  kelInitSmallInt(&n);
  // A failed conversion is not reported; the lookup then uses whatever value n holds.
  kelAssign(&n, a[0], 0);
  char name[64];
  kelVirtualKeyName(name, n.value);
  return kelAssignString(r, name);
}
int chrToKeyName(int, A a, D* r) {
  if (!begin(r, kelClassString)) return 0;
  char name[64];
  kelVirtualKeyName(name, firstCharOf(a[0]));
  return kelAssignString(r, name);
}
int keyNameText(D* v, char* out, std::size_t size) {
  kelScratchString scratch;
  kelAssign(&scratch, v, 0);
  std::size_t n = kelStringLength(&scratch);
  // A longer name is cut to size - 1 characters, 255 for both callers, to leave room for the
  // terminator.
  if (n >= size) n = size - 1;
  std::memcpy(out, kelTextOf(&scratch), n);
  out[n] = '\0';
  return kelKeyNameToCode(out);
}
int keyNameToChr(int, A a, D* r) {
  if (!begin(r, kelClassString)) return 0;
  char name[256];
  int code = keyNameText(a[0], name, sizeof name);
  // Code 0 stands for an empty name and gives an empty String, not a String holding character 0.
  if (!code) return kelAssignString(r, "");
  return oneChar(r, char(code));
}
int keyNameToCode(int, A a, D* r) {
  if (!begin(r, kelClassSmallInt)) return 0;
  char name[256];
  return kelAssignLong(r, keyNameText(a[0], name, sizeof name));
}

// Splitting ----------------------------------------------------------------------------------------
void addToken(D* tokens, const char* text, std::size_t n) {
  kelScratchString token;
  kelStringSetText(&token, text, n, false);  // an empty token is a blank String
  kelArrayAddLast(tokens, &token);
}
// Forms 0-3 and 4-7: (tokenArray), (, separators), (, delimiter), (, stripSpaces).
int breakApart(int cArgs, A a, D*) {
  kelClearErrorStack();
  kelScratchString selfScratch, sepScratch, delimScratch;
  D* self = kelAsString(a[0], &selfScratch);
  if (!self) parameterError("breakApart", "self", 27431);
  std::string separators = " \t";
  bool haveSeparators = true;
  if (cArgs >= 3) {
    D* s = kelAsString(a[2], &sepScratch);
    if (!s) parameterError("breakApart", "separators", 27431);
    separators.assign(kelTextOf(s), kelStringLength(s));
    haveSeparators = kelStringText(s) != nullptr && kelIsAssigned(s) && !separators.empty();
  }
  bool delimited = cArgs >= 4;
  char delimiter = 0;
  if (delimited) {
    D* d = kelAsString(a[3], &delimScratch);
    if (!d) parameterError("breakApart", "delimiter", 27431);
    // An empty delimiter switches quoting off, but delimited stays true, so strip and not the
    // separators still decides about spaces.
    delimiter = kelStringLength(d) ? kelStringText(d)[0] : 0;
  }
  bool strip = false;
  if (cArgs >= 5) {
    kelLogical b;
    kelInitLogical(&b);
    if (!kelAssign(&b, a[4], 4)) parameterError("breakApart", "stripBlanks", 27426);
    strip = b.value != 0;
  }
  D* tokens = kelResolveOperand(a[1]);
  if (tokens->classId != kelClassArray || !kelArrayIsResizable(tokens))
    parameterError("breakApart", "tokenArray", 27439);
  // The arguments are converted before this, so one that cannot be converted leaves the array's
  // contents alone. The two 27440 checks come after it and leave an empty array.
  kelArrayClearElements(tokens);
  if (!kelArrayIsResizable(tokens)) parameterError("breakApart", "self", 27439);
  if (!kelStringText(self)) parameterError("breakApart", "self", 27440);
  if (!haveSeparators) parameterError("breakApart", "separators", 27440);
  // The text is read from a copy: the receiver is not changed.
  std::string text(kelStringText(self), kelStringLength(self));
  auto isSeparator = [&](char c) { return separators.find(c) != std::string::npos; };
  // When the space is a separator, a run of spaces before a token is skipped as a whole. Other
  // separators are not joined: "a\t\tb" gives "a", an empty token and "b".
  const bool blankSeparates = isSeparator(' ');
  std::size_t i = 0, n = text.size();
  while (true) {
    if (delimited ? strip : blankSeparates)
      while (i < n && text[i] == ' ') ++i;
    // A separator at the very end adds no empty token: "a,b," split at "," gives "a" and "b".
    if (i >= n) break;
    std::size_t start = i;
    // The delimiters stay in the token. With "," and a double quote, "a,b",c gives "a,b" with its
    // quotes, and then c.
    if (delimited && delimiter && text[i] == delimiter) {
      // A quoted token runs to the next delimiter inclusive, and goes on while it is not
      // followed by the end or a separator.
      std::size_t close = text.find(delimiter, i + 1);
      i = close == std::string::npos ? n : close + 1;
      // Each round ends past a further delimiter or at the end of the text, so the loop always
      // finishes. In "a"x"b",c the first token is the whole of "a"x"b".
      for (;;) {
        if (!blankSeparates)
          while (i < n && text[i] == ' ') ++i;
        // Spaces passed over after a closing delimiter belong to the token unless strip removes
        // them below.
        if (i >= n || isSeparator(text[i])) break;
        close = text.find(delimiter, i);
        i = close == std::string::npos ? n : close + 1;
      }
    } else {
      while (i < n && !isSeparator(text[i])) ++i;
    }
    std::size_t end = i;
    if (delimited && strip)
      while (end > start && text[end - 1] == ' ') --end;
    addToken(tokens, text.data() + start, end - start);
    // Steps over exactly one separator, which is why two in a row produce an empty token.
    if (i < n) ++i;  // after the separator that ended the token
  }
  return 1;
}

constexpr std::uint8_t St = kelClassString;
// Several numbers share one function: 0 to 7 are the forms of breakApart, and StrVal and String
// are two names for the same conversions.
const kelRoutineBinding kBindings[] = {
    {St, 0, "BreakApart", breakApart},
    {St, 1, "BreakApart", breakApart},
    {St, 2, "BreakApart", breakApart},
    {St, 3, "BreakApart", breakApart},
    {St, 4, "BreakApart", breakApart},
    {St, 5, "BreakApart", breakApart},
    {St, 6, "BreakApart", breakApart},
    {St, 7, "BreakApart", breakApart},
    {St, 8, "StrVal", strVal},
    {St, 9, "String", strVal},
    {St, 10, "String", stringMulti},
    {St, 11, "StrVal", strValPoint},
    {St, 12, "String", strValPoint},
    {St, 13, "Lower", change<Lower>},
    {St, 14, "Upper", change<Upper>},
    {St, 15, "ToANSI", change<ToAnsi>},
    {St, 16, "ToOEM", change<ToOem>},
    {St, 17, "sizeEx", sizeOf<kelClassLongInt>},
    {St, 18, "size", sizeOf<kelClassSmallInt>},
    {St, 19, "lTrim", trim<true>},
    {St, 20, "rTrim", trim<false>},
    {St, 21, "Search", search<kelClassSmallInt>},
    {St, 22, "SearchEx", search<kelClassLongInt>},
    {St, 26, "IgnoreCaseInStringCompares", ignoreCase},
    {St, 27, "IsIgnoreCaseInStringCompares", isIgnoreCase},
    {St, 28, "fill", fill},
    {St, 29, "space", space},
    {St, 30, "substr", substr<true>},
    {St, 31, "substr", substr<false>},
    {St, 32, "isSpace", isSpace},
    {St, 33, "chr", chr<false>},
    {St, 34, "ansiCode", charCode<false>},
    {St, 35, "OEMCode", charCode<true>},
    {St, 36, "chrOEM", chr<true>},
    {St, 37, "ChrToKeyName", chrToKeyName},
    {St, 38, "vkCodeToKeyName", vkName},
    {St, 39, "KeyNameToChr", keyNameToChr},
    {St, 40, "KeyNameToVKCode", keyNameToCode},
    {St, 44, "flipcase", flipcase},
    {St, 45, "reverse", reverse},
    {St, 46, "isEmailAddress", validate<validEmailAddress>},
    {St, 47, "isURL", validate<validURL>},
};

// The code is one byte, so codes above 255 can never match a row and go to the system's key names.
struct KeyName {
  std::uint8_t code;
  const char* name;
};
// Turns each entry of the included list into a table row and is undefined right after it. Both
// lookups take the first row that fits, so the order of the entries matters if a code or a name
// occurs twice.
#define KEL_KEY_NAME(code, name) {code, name},
const KeyName kKeyNames[] = {
#include "RTL/keynames.inc"
};
#undef KEL_KEY_NAME
}  // namespace krstrmethods

// The buffer must hold the longest name in the table with its terminator, and at least the 30
// characters allowed to the system call; the callers here pass 64.
void kelVirtualKeyName(char* buffer, int code) {
  buffer[0] = '\0';
  for (const krstrmethods::KeyName& k : krstrmethods::kKeyNames) {
    if (k.code == code) {
      std::strcpy(buffer, k.name);
      return;
    }
  }
  // GetKeyNameTextA expects the scan code in bits 16 to 23, as in a key message, hence the shift:
  // scan code 0x1E is passed as 0x1E0000.
  UINT scan = MapVirtualKeyA(UINT(code), 0);
  GetKeyNameTextA(LONG(scan << 16), buffer, 30);
}

// Table names match without regard to case. Another name gives the code of its first byte with its
// case kept, and an empty name gives 0.
int kelKeyNameToCode(const char* name) {
  for (const krstrmethods::KeyName& k : krstrmethods::kKeyNames)
    if (lstrcmpiA(k.name, name) == 0) return k.code;
  return static_cast<unsigned char>(name[0]);
}

// Returns -1 for a value with no size of its own, which sends measure on to the text form; 0 is a
// real answer and stops it there.
std::int64_t kelOwnSize(kelDatum* v) {
  switch (v->classId) {
    case kelClassMemo: return std::int64_t(std::strlen(kelTextOf(v)));
    case kelClassBinary: {
      const Blob* b = static_cast<const Blob*>(kelBinaryRecordOf(static_cast<kelBinary*>(v)));
      return b ? std::int64_t(b->size) : 0;
    }
    case kelClassGraphic: {
      const auto* bitmap = static_cast<const BitmapRec*>(kelGraphicRecordOf(static_cast<kelGraphic*>(v)));
      // The header may be read only until the unlock below, so the size is worked out in between
      // and there is no return on the way.
      const BITMAPINFOHEADER* h = Bitmap_lock(bitmap);
      // The image data size: the header's, or the rows' when a stored header leaves it 0.
      const std::int64_t rows = h ? (std::int64_t(h->biWidth) * h->biBitCount + 31) / 32 * 4 : 0;
      const std::int64_t n = !h ? 0
                             : h->biSizeImage ? std::int64_t(h->biSizeImage)
                                              : rows * (h->biHeight < 0 ? -std::int64_t(h->biHeight) : h->biHeight);
      Bitmap_unlock(bitmap);
      return n;
    }
    case kelClassValueProp: {
      const std::uint8_t* r = static_cast<kelValueProp*>(v)->record;
      if (kelRec::word(r, kelRec::Type) == kelRec::Text) {
        const char* text = nullptr;
        // The record is a plain byte array, so the pointer is copied out of it instead of being
        // read in place, where it might not be aligned.
        std::memcpy(&text, r + kelRec::Data, sizeof text);
        return text ? std::int64_t(std::strlen(text)) : 0;
      }
      return -1;
    }
    default: return -1;
  }
}

const kelRoutineBinding* kelStringBindings(int* count) {
  *count = int(sizeof krstrmethods::kBindings / sizeof krstrmethods::kBindings[0]);
  return krstrmethods::kBindings;
}
