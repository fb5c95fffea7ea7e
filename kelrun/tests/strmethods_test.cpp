// The String class's procedures: cutting, building, trimming, measuring, searching, case,
// key names and the ignore-case setting.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "RTL/strprocs.h"
#include "numeric_fixtures.h"

namespace strmethods_test {
using namespace kelnum;

// Runs the String class's procedures by number and checks the text, number or logical they leave
// behind, or the error id they raise. Many checks separate three states that all read as empty
// text: unassigned, blank, and assigned with length 0. Operands are built by text() and the
// numeric helpers, and results go into slots that start untyped. The ignore-case setting outlasts
// a single call, so tests that switch it on switch it off before they end.
kelDatum* text(Slot& s, const char* t) {
  if (s.v()->table.handle) kelDestroy(s.v());  // a slot used again releases its text first
  kelInitString(s.v());
  kelAssignString(s.v(), t);
  return s.v();
}
// The id is the class id times 256 plus the number. The array takes at most 8 arguments, so the
// test with 65 arguments calls kelCallProcedure itself. A null result is passed for procedure 26,
// which only changes a setting.
int call(int number, std::initializer_list<kelDatum*> args, kelDatum* result) {
  kelDatum* a[8];
  int n = 0;
  for (kelDatum* v : args) a[n++] = v;
  return kelCallProcedure(std::uint16_t(kelClassString * 256 + number), n, a, result);
}
struct Result {
  Slot slot;
  Result() { kelInitAnyType(slot.v()); }
  kelDatum* v() { return slot.v(); }
  // Built from the stored length rather than up to the first zero byte, so a zero character inside
  // the text is not lost in comparisons.
  std::string str() { return std::string(kelTextOf(slot.v()), kelStringLength(slot.v())); }
};

struct SubstrCase {
  const char* text;
  int start;
  int count;  // -100: the one-argument form
  const char* want;
  int reason;  // 0: no error
};
TEST(StringMethods, Substr) {
  // Positions count from 1 and a count past the end is cut: "abc" from 2 for 5 gives "bc". A start
  // of 0 or beyond the text gives 27421, and so does 1 in an empty text. A negative start or count
  // gives 27417.
  const SubstrCase cases[] = {
      {"abc", 2, 5, "bc", 0},    {"abc", 3, -100, "c", 0},  {"abc", 1, 0, "", 0},
      {"abc", 0, 1, "", 27421},  {"abc", 4, 1, "", 27421},  {"", 1, 0, "", 27421},
      {"abc", -1, 1, "", 27417}, {"abc", 1, -2, "", 27417}, {"abcdef", 2, 3, "bcd", 0},
  };
  for (const SubstrCase& c : cases) {
    Slot s, a, b;
    text(s, c.text);
    longInt(a, c.start);
    longInt(b, c.count);
    Result r;
    kelScriptError e = kelRaised([&] {
      // The one-argument form is a procedure of its own, so -100 chooses the call and is never
      // passed on. A count of -2 is passed on, as bad input.
      if (c.count == -100)
        call(31, {s.v(), a.v()}, r.v());
      else
        call(30, {s.v(), a.v(), b.v()}, r.v());
    });
    if (c.reason) {
      EXPECT_EQ(e.messageId, 34840) << c.text << " " << c.start;
      EXPECT_EQ(e.number, c.reason) << c.text << " " << c.start;
      // After an error there is no piece to compare.
      continue;
    }
    ASSERT_EQ(e.messageId, 0) << c.text << " " << c.start;
    EXPECT_EQ(r.str(), c.want);
    EXPECT_TRUE(kelIsAssigned(r.v()));
    EXPECT_FALSE(kelIsBlank(r.v()));  // an empty piece is assigned, not blank
  }
}

TEST(StringMethods, FillSpaceAndChr) {
  Slot f, n, z;
  Result r1, r2, r3, r4, r5, r6;
  text(f, "ab");
  longInt(n, 3);
  call(28, {f.v(), n.v()}, r1.v());
  EXPECT_EQ(r1.str(), "ababab");
  text(f, "x");
  call(28, {f.v(), n.v()}, r2.v());
  EXPECT_EQ(r2.str(), "xxx");
  // A negative count is no error: it gives an assigned text of length 0.
  longInt(n, -4);
  call(28, {f.v(), n.v()}, r3.v());
  EXPECT_EQ(r3.str(), "");
  EXPECT_TRUE(kelIsAssigned(r3.v()));
  text(f, "");
  longInt(n, 3);
  call(28, {f.v(), n.v()}, r4.v());
  EXPECT_FALSE(kelIsAssigned(r4.v()));  // an empty fill text stores nothing

  longInt(n, 0);
  call(29, {n.v()}, r5.v());
  EXPECT_EQ(r5.str(), "");
  EXPECT_TRUE(kelIsAssigned(r5.v()));
  EXPECT_FALSE(kelIsBlank(r5.v()));

  smallInt(z, 0);
  call(33, {z.v()}, r6.v());
  EXPECT_EQ(kelStringLength(r6.v()), 1u);  // chr(0) is one character that reads as empty
  EXPECT_STREQ(kelTextOf(r6.v()), "");
  // 0x141 is 321; its low byte is 0x41, the code of "A".
  smallInt(z, 0x141);
  call(33, {z.v()}, r6.v());
  EXPECT_EQ(r6.str(), "A");  // the low 8 bits

  Result code;
  text(f, "");
  call(34, {f.v()}, code.v());
  EXPECT_EQ(si(code.v()), 0);
  text(f, "\xE9t\xE9");
  call(34, {f.v()}, code.v());
  // The code comes back as 233 and not as a negative number, even where char is signed.
  EXPECT_EQ(si(code.v()), 0xE9);
}

TEST(StringMethods, Trims) {
  // 19 trims the left end and 20 the right. They do not drop the same characters: 19 stops at a
  // line feed, so "\nab" stays whole, while 20 removes tabs, carriage returns and line feeds as
  // well as spaces.
  struct Case {
    int number;
    const char* in;
    const char* out;
  } cases[] = {
      {19, " \t a b ", "a b "}, {19, "\nab", "\nab"}, {20, "ab \t\r\n", "ab"},
      {20, " ab", " ab"},       {19, "   ", ""},      {20, "\n\n", ""},
  };
  for (const Case& c : cases) {
    Slot s;
    Result r;
    text(s, c.in);
    call(c.number, {s.v()}, r.v());
    EXPECT_EQ(r.str(), c.out) << c.number << " '" << c.in << "'";
    EXPECT_TRUE(kelIsAssigned(r.v()));
    EXPECT_FALSE(kelIsBlank(r.v()));  // trimmed to nothing: assigned, not blank
  }
  Slot e;
  Result r;
  text(e, "");
  // A blank source stays blank, unlike a text of spaces that is trimmed to nothing.
  call(20, {e.v()}, r.v());
  EXPECT_TRUE(kelIsBlank(r.v()));
}

TEST(StringMethods, CaseAndOrder) {
  Slot s;
  Result lo, up, flip, rev;
  text(s, "Ab\xC9z");
  call(13, {s.v()}, lo.v());
  EXPECT_EQ(lo.str(), "ab\xE9z");  // the 1252 letters follow the language driver
  call(14, {s.v()}, up.v());
  EXPECT_EQ(up.str(), "AB\xC9Z");
  call(44, {s.v()}, flip.v());
  EXPECT_EQ(flip.str(), "aB\xC9Z");  // only ASCII letters flip
  call(45, {s.v()}, rev.v());
  // The literal is split because a hex escape takes in every hex digit after it: "\xC9" followed
  // directly by "bA" would be read as one long escape.
  EXPECT_EQ(rev.str(),
            "z\xC9"
            "bA");
  // The procedures write to their results and leave the source as it was.
  EXPECT_STREQ(kelTextOf(s.v()), "Ab\xC9z");
}

TEST(StringMethods, SizesAndSearch) {
  Slot s, m, p, n;
  Result size, sizeEx, found;
  text(s, "Hello");
  call(18, {s.v()}, size.v());
  EXPECT_EQ(si(size.v()), 5);
  longInt(n, -123);
  call(17, {n.v()}, sizeEx.v());
  EXPECT_EQ(li(sizeEx.v()), 4);  // the length of its text "-123"
  kelInitMemo(m.v());
  kelAssignString(m.v(), "memo text");
  call(18, {m.v()}, size.v());
  EXPECT_EQ(si(size.v()), 9);

  text(p, "LL");
  kelSetIgnoreCase(true);
  call(21, {s.v(), p.v()}, found.v());
  // Positions count from 1, so "LL" is found at 3 in "Hello"; 0 means not found. 21 answers with a
  // SmallInt and 22 with a LongInt.
  EXPECT_EQ(si(found.v()), 3);
  call(22, {s.v(), p.v()}, found.v());
  EXPECT_EQ(li(found.v()), 3);
  kelSetIgnoreCase(false);
  call(21, {s.v(), p.v()}, found.v());
  EXPECT_EQ(si(found.v()), 0);
  text(p, "lo");
  call(21, {s.v(), p.v()}, found.v());
  EXPECT_EQ(si(found.v()), 4);

  // A length above 32767 does not fit size's SmallInt.
  Slot big, count, blank;
  // Despite its name this String is not blank: it holds one space, which the fill below repeats.
  // An empty fill text would store nothing.
  text(blank, " ");
  longInt(count, 40000);
  Result filled;
  call(28, {blank.v(), count.v()}, filled.v());
  // 40000 is over the SmallInt limit of 32767, so 18 raises an error instead of giving a wrapped
  // number. 17 answers with a LongInt and has room for it.
  EXPECT_EQ(raisedId([&] { call(18, {filled.v()}, size.v()); }), 34834);
  call(17, {filled.v()}, sizeEx.v());
  EXPECT_EQ(li(sizeEx.v()), 40000);
}

TEST(StringMethods, IsSpaceAndIgnoreCaseSetting) {
  Slot s, yes;
  Result r;
  // An empty text counts as all space.
  for (auto [in, want] : {std::pair<const char*, bool>{" \t\r\n", true}, {"", true}, {" a ", false}}) {
    text(s, in);
    call(32, {s.v()}, r.v());
    EXPECT_EQ(lg(r.v()) != 0, want) << "'" << in << "'";
  }
  logical(yes, true);
  Result none, state;
  call(26, {yes.v()}, nullptr);
  call(27, {}, state.v());
  EXPECT_EQ(lg(state.v()), 1u);
  // The setting made through procedure 26 is the same one that the direct call reads.
  EXPECT_TRUE(kelIsIgnoreCase());
  kelSetIgnoreCase(false);
}

TEST(StringMethods, KeyNames) {
  Slot s, code;
  Result r, c;
  text(s, "vk_return");
  // Key names are found whatever their case; 13 is the code of VK_RETURN.
  call(40, {s.v()}, c.v());
  EXPECT_EQ(si(c.v()), 13);
  text(s, "Q");
  call(40, {s.v()}, c.v());
  // A single character gives its own code, here 81 for "Q".
  EXPECT_EQ(si(c.v()), 81);
  text(s, "a");
  call(37, {s.v()}, r.v());
  EXPECT_EQ(std::string(kelTextOf(r.v())), "VK_NUMPAD1");  // 97 taken as a key code
  smallInt(code, 0x70);
  call(38, {code.v()}, r.v());
  EXPECT_EQ(std::string(kelTextOf(r.v())), "VK_F1");
  text(s, "VK_SPACE");
  call(39, {s.v()}, r.v());
  EXPECT_EQ(std::string(kelTextOf(r.v())), " ");
  char name[64];
  kelVirtualKeyName(name, 65);  // not in the table: the keyboard driver's name
  // The driver's name can differ between keyboards, so the test asks only that there is one.
  EXPECT_STRNE(name, "");
  EXPECT_EQ(kelKeyNameToCode(""), 0);
}

TEST(StringMethods, StrValOfValues) {
  Slot n, p, u;
  Result r, rp;
  longInt(n, 25);
  call(9, {n.v()}, r.v());
  EXPECT_EQ(r.v()->classId, kelClassString);  // held to String, not re-typed to the value's class
  EXPECT_STREQ(kelTextOf(r.v()), "25");
  kelInitPoint(p.v());
  // The Point takes its value from text here, so the check below is a round trip.
  kelAssignString(p.v(), "(3,4)");
  call(12, {p.v()}, rp.v());
  EXPECT_STREQ(kelTextOf(rp.v()), "(3,4)");
  kelInitNumber(u.v());
  EXPECT_EQ(raisedId([&] { call(9, {u.v()}, r.v()); }), 34832);
  kelClearErrorStack();
}
}  // namespace strmethods_test

namespace strmethods_test {
using namespace kelnum;

// The hyperlink validators of isEmailAddress (46) and isURL (47).
TEST(StringMethods, EmailAddressesAndURLs) {
  struct Case {
    const char* text;
    bool email, url;
  } cases[] = {
      {"anna@example.org", true, false},
      {"a@b.c", true, false},
      {"a@.bc", false, false},                   // the first "." right after the "@"
      {"@example.org", false, false},            // "@" first
      {"anna@", false, false},                   // "@" last
      {"an.na@example.org", false, false},       // the first "." before the "@"
      {"mailto:anna@example.org", false, true},  // a ":" is no address, but a URL
      {"http://example.org", false, true},
      {"www.example.org", false, true},
      {"HTTP://example.org", false, false},  // schemes are compared with case
      {"gopher:x", false, true},
      {"telnet:", false, true},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Slot s;
    kelInitString(s.v());
    kelAssignString(s.v(), c.text);
    kelTestStorage<64> r;
    kelInitAnyType(r.v());
    kelDatum* a[1] = {s.v()};
    ASSERT_EQ(kelCallProcedure(kelClassString * 256 + 46, 1, a, r.v()), 1);
    EXPECT_EQ(lg(r.v()), c.email ? 1u : 0u);
    ASSERT_EQ(kelCallProcedure(kelClassString * 256 + 47, 1, a, r.v()), 1);
    EXPECT_EQ(lg(r.v()), c.url ? 1u : 0u);
  }
  // A receiver without a text form: its conversion error.
  Slot array, r;
  // An array has no text form, so the call raises the conversion error instead of answering false.
  kelInitArrayOf(array.v(), kelClassLongInt, 2);
  kelInitAnyType(r.v());
  kelDatum* a[1] = {array.v()};
  kelScriptError e = kelRaised([&] { kelCallProcedure(kelClassString * 256 + 47, 1, a, r.v()); });
  EXPECT_EQ(e.messageId, 34837);
  kelClearErrorStack();
}

// String(value, ...) (procedure 10): the text forms one after another, blank values adding
// nothing; values without a text form raise 34837; no arguments do nothing.
TEST(StringMethods, VariadicString) {
  Slot a, n, blank, point, r, bin;
  kelInitString(a.v());
  kelAssignString(a.v(), "x=");
  kelInitLongIntWith(n.v(), 42);
  kelInitString(blank.v());
  kelSetToBlankValue(blank.v());
  kelInitAnyType(r.v());
  kelDatum* args[3] = {a.v(), blank.v(), n.v()};
  // The blank value adds nothing and 42 adds its text, so "x=", blank and 42 give "x=42".
  ASSERT_EQ(kelCallProcedure(kelClassString * 256 + 10, 3, args, r.v()), 1);
  ASSERT_EQ(r.v()->classId, kelClassString);
  EXPECT_STREQ(kelTextOf(r.v()), "x=42");
  // Only blank values: a blank String.
  kelDatum* blanks[2] = {blank.v(), blank.v()};
  ASSERT_EQ(kelCallProcedure(kelClassString * 256 + 10, 2, blanks, r.v()), 1);
  EXPECT_TRUE(kelIsAssigned(r.v()) && kelIsBlank(r.v()));
  kelInitBinary(bin.v());
  // The Binary is blank too, yet it is refused: a value's class must have a text form even when
  // the value would add nothing.
  kelSetToBlankValue(bin.v());
  kelDatum* refused[2] = {a.v(), bin.v()};
  kelScriptError e = kelRaised([&] { kelCallProcedure(kelClassString * 256 + 10, 2, refused, r.v()); });
  EXPECT_EQ(e.messageId, 34837);
  // classA is the class that could not be converted and classB the class wanted.
  EXPECT_EQ(e.classA, unsigned(kelClassBinary));
  EXPECT_EQ(e.classB, unsigned(kelClassString));
  // The first argument was fine, but no partial "x=" is left as an assigned result.
  EXPECT_FALSE(kelIsAssigned(r.v()));
  EXPECT_EQ(kelCallProcedure(kelClassString * 256 + 10, 0, nullptr, r.v()), 1);
  kelDatum* many[65];
  // Every entry points to a valid String, so the number of arguments is the only thing left to
  // refuse.
  for (kelDatum*& m : many) m = a.v();
  EXPECT_EQ(raisedId([&] { kelCallProcedure(kelClassString * 256 + 10, 65, many, r.v()); }), 34818);
  kelClearErrorStack();
}
}  // namespace strmethods_test
