// Pattern matching of Strings and the least pattern engine under it, formatting by a
// specification, sound codes, files and the clipboard.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include "RTL/pattern.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "RTL/strprocs.h"
#include "numeric_fixtures.h"

namespace strmatch_test {
using namespace kelnum;

// Exercises matching at two levels: the PatternEngine tests drive kelPattern directly through
// compile, exec and substitute, and the StringMatch tests pass String values to numbered
// procedures. text() fills an operand, call() builds the procedure id, and a Result receives the
// answer in a slot that starts untyped. The ignore-case setting and the error stack live outside a
// test's own values. A test that turns the setting on therefore turns it off again, and tests that
// look at warnings clear the stack first.
kelDatum* text(Slot& s, const char* t) {
  if (s.v()->table.handle) kelDestroy(s.v());  // a slot used again releases its text first
  kelInitString(s.v());
  kelAssignString(s.v(), t);
  return s.v();
}
// The id is the class id times 256 plus the number, so tests can name a String procedure by its
// number alone. Pointers are passed, not copies, which lets a match write its groups into the
// caller's slots. The array holds 32 of them, so a call may pass 32 at most.
int call(int number, std::initializer_list<kelDatum*> args, kelDatum* result) {
  kelDatum* a[32];
  int n = 0;
  for (kelDatum* v : args) a[n++] = v;
  return kelCallProcedure(std::uint16_t(kelClassString * 256 + number), n, a, result);
}
struct Result {
  Slot slot;
  Result() { kelInitAnyType(slot.v()); }
  kelDatum* v() { return slot.v(); }
};

// "simple" goes to compile as its second argument. A simple pattern has to cover the whole
// subject, while an advanced one may match anywhere inside it, as "ab" does in "xxabyy".
struct EngineCase {
  const char* pattern;
  bool simple;
  const char* subject;
  bool matches;
};
TEST(PatternEngine, StylesAndSyntax) {
  const EngineCase cases[] = {
      {"ab..", true, "abc", true},        {"ab..", true, "xabc", false},  // whole text
      {"@@@", true, "abc", true},         {"@@@", true, "abcd", false},    {"ab", false, "xxabyy", true},
      {"a.b", false, "a.b", true},                                         // "." is ordinary
      {"a.b", false, "axb", false},       {"a..c", false, "abbbc", true},  // ".." is @*
      {"[a-c]+x", false, "zzbcax", true}, {"[^a-c]", false, "abc", false}, {"x|y", false, "ay", true},
      {"^b", false, "ab", false},         {"$", false, "ab", false},       {"$", false, "", true},
      {"a(bc)?d", false, "ad", true},     {"\\(", false, "(", true},       {"3\".\"", true, "3.", true},
      {"(a)", true, "(a)", true},  // simple: ( ) literal
  };
  for (const EngineCase& c : cases) {
    // A fresh pattern for each row keeps groups and compile state from carrying over.
    kelPattern p;
    ASSERT_EQ(p.compile(c.pattern, c.simple), 0) << c.pattern;
    EXPECT_EQ(p.exec(c.subject, std::strlen(c.subject)), c.matches) << c.pattern << " on " << c.subject;
  }
}

TEST(PatternEngine, CompileErrors) {
  // Codes tell the mistakes apart: "*a" has nothing to repeat (34923), "a**" repeats a repetition
  // (34919) and "(a*)*" repeats a group that can be empty (34918). Both kinds of unbalanced
  // parenthesis share 34916.
  const std::pair<const char*, int> cases[] = {
      {"[z-a]", 34920}, {"ab\\", 34924},
      {"*a", 34923},    {"a**", 34919},
      {"(ab", 34916},   {"ab)", 34916},
      {"[abc", 34921},  {"(a*)*", 34918},
      {"", 34913},      {"(((((((((((((((((((((((((((((a)))))))))))))))))))))))))))))", 34915},
  };
  for (auto [pattern, code] : cases) {
    kelPattern p;
    EXPECT_EQ(p.compile(pattern, false), code) << pattern;
    EXPECT_FALSE(p.compiled());
  }
}

TEST(PatternEngine, GroupsAndSubstitution) {
  kelPattern p;
  ASSERT_EQ(p.compile("(ab)c", false), 0);
  ASSERT_TRUE(p.exec("xabcx", 5));
  char out[64];
  // The match in "xabcx" is "abc" with group 1 "ab". "!1" inserts the group and "&" the whole
  // match, which gives "ab-abc".
  EXPECT_EQ(p.substitute("!1-&", out, sizeof out), 1);
  EXPECT_STREQ(out, "ab-abc");
  // "!x" has no digit after the "!", so it is copied as it stands.
  EXPECT_EQ(p.substitute("!9 & !x", out, sizeof out), 1);  // an unset group inserts nothing
  EXPECT_STREQ(out, " abc !x");
  // The full expansion would be "abcabcabc". A size of 5 counts the terminator, so four characters
  // fit and the result is 0.
  EXPECT_EQ(p.substitute("&&&", out, 5), 0);  // the buffer ran out: cut, terminated
  EXPECT_STREQ(out, "abca");
  // A repeated group keeps its last repetition.
  ASSERT_EQ(p.compile("(@)+", false), 0);
  ASSERT_TRUE(p.exec("xyz", 3));
  // Offsets count from 0 and the end is one past the last character, so 2 to 3 is the "z" of
  // "xyz".
  EXPECT_EQ(p.groupStart(1), 2u);
  EXPECT_EQ(p.groupEnd(1), 3u);
  // Ignoring case: literals and set ranges.
  p.setIgnoreCase(true);
  ASSERT_EQ(p.compile("AB[x-z]", false), 0);
  EXPECT_TRUE(p.exec("abY", 3));
}

TEST(StringMatch, GroupsIntoVarArguments) {
  Slot s, pat, h, m, unused;
  Result r;
  text(s, "10:45");
  text(pat, "..:..");
  kelInitString(h.v());
  kelInitAnyType(m.v());
  // Each ".." fills the next argument in order. h is already a String, while m is untyped and
  // becomes one when its group is stored.
  ASSERT_EQ(call(23, {s.v(), pat.v(), h.v(), m.v()}, r.v()), 1);
  EXPECT_EQ(lg(r.v()), 1u);
  EXPECT_STREQ(kelTextOf(h.v()), "10");
  EXPECT_EQ(m.v()->classId, kelClassString);
  EXPECT_STREQ(kelTextOf(m.v()), "45");
  // No group arguments: only whether it matches; a group of length 0 is blank.
  text(pat, "10:45..");
  kelInitString(unused.v());
  // "10:45" uses up the whole subject, so ".." matches nothing and its group has length 0.
  call(23, {s.v(), pat.v(), unused.v()}, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  EXPECT_TRUE(kelIsBlank(unused.v()));
  text(pat, "..x");
  call(23, {s.v(), pat.v()}, r.v());
  EXPECT_EQ(lg(r.v()), 0u);
  // Case follows the setting.
  text(pat, "AB..");
  text(s, "abc");
  call(23, {s.v(), pat.v()}, r.v());
  EXPECT_EQ(lg(r.v()), 0u);
  kelSetIgnoreCase(true);
  call(23, {s.v(), pat.v()}, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  kelSetIgnoreCase(false);
  // Advanced: groups are parentheses.
  text(pat, "([0-9]+)-([0-9]+)");
  text(s, "tel 555-1234");
  // Unlike the simple form, this finds its match inside the subject and passes over "tel ".
  call(24, {s.v(), pat.v(), h.v(), m.v()}, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  EXPECT_STREQ(kelTextOf(h.v()), "555");
  EXPECT_STREQ(kelTextOf(m.v()), "1234");
  // A compile error is raised with the compiler's code.
  text(pat, "[z-a]");
  EXPECT_EQ(raisedId([&] { call(24, {s.v(), pat.v()}, r.v()); }), 34920);
}

TEST(StringMatch, ContainerArgumentIsRefused) {
  Slot s, pat, rec;
  Result r;
  text(s, "ab");
  text(pat, "@@");
  // A value whose class id is above 20 cannot take a group.
  std::memset(rec.v(), 0, 64);
  kelInitString(rec.v());
  rec.v()->classId = kelClassArray;
  kelScriptError e = kelRaised([&] { call(23, {s.v(), pat.v(), rec.v()}, r.v()); });
  // Only the class id was changed and the storage is still that of a String, so the id is put back
  // before the slot is used or released.
  rec.v()->classId = kelClassString;
  EXPECT_EQ(e.messageId, 34840);
  EXPECT_EQ(e.number, 27431);
}

TEST(StringMatch, AdvSubstitute) {
  Slot s, pat, rep;
  Result r;
  text(s, "John Smith");
  text(pat, "(@+) (@+)");
  text(rep, "!2, !1");
  // Group 1 is "John" and group 2 is "Smith", so "!2, !1" swaps them.
  call(25, {s.v(), pat.v(), rep.v()}, r.v());
  EXPECT_STREQ(kelTextOf(r.v()), "Smith, John");
  text(pat, "xyz");
  // Without a match the result is an empty String, not the source text.
  call(25, {s.v(), pat.v(), rep.v()}, r.v());
  EXPECT_STREQ(kelTextOf(r.v()), "");
  EXPECT_EQ(r.v()->classId, kelClassString);
  // An expansion beyond 32 767 bytes is cut, terminated and reported.
  kelClearErrorStack();
  std::string longText(20000, 'x');
  text(s, longText.c_str());
  text(pat, "(@+)");
  text(rep, "&&");
  call(25, {s.v(), pat.v(), rep.v()}, r.v());
  // Doubling 20000 characters asks for 40000. What is kept is 32766 characters, which with the
  // terminator make 32767 bytes.
  EXPECT_EQ(kelStringLength(r.v()), 32766u);
  ASSERT_EQ(kelWarningCount(), 1);
  EXPECT_EQ(kelWarningAt(0).messageId, 34825);
  kelClearErrorStack();
}

TEST(StringMatch, Soundex) {
  // In "Ashcraft" the h keeps s and c apart, so both count: A, 2, 2, 6. In "Pfister" the f has the
  // same digit as the P and is dropped. Two words give two codes, but the apostrophe in "O'Brien"
  // starts no new one.
  const std::pair<const char*, const char*> cases[] = {
      {"Tymczak", "T522"},           {"Pfister", "P236"}, {"Ashcraft", "A226"}, {"Lee", "L000"},
      {"Smith, John", "S530  J500"}, {"123 !", ""},       {"O'Brien", "O165"},
  };
  for (auto [in, code] : cases) {
    Slot s;
    Result r;
    text(s, in);
    call(51, {s.v()}, r.v());
    EXPECT_STREQ(kelTextOf(r.v()), code) << in;
  }
  Slot a, b;
  Result r;
  text(a, "Smith");
  text(b, "Smyth");
  call(50, {a.v(), b.v()}, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  text(a, "12");
  text(b, "12");
  call(50, {a.v(), b.v()}, r.v());
  EXPECT_EQ(lg(r.v()), 0u);  // no letters: no code, not similar
}

TEST(StringMatch, FormatByASpecification) {
  Slot spec, value, point;
  Result r;
  text(spec, "CU");
  text(value, "abc");
  call(43, {spec.v(), value.v()}, r.v());
  EXPECT_STREQ(kelTextOf(r.v()), "ABC");
  // A class without a text form logs 35057 and gives an empty text.
  kelClearErrorStack();
  kelInitBinary(point.v());
  // Marking the value assigned gets it past the check that raises 34832 for an unassigned value
  // below, so the missing text form is what gets tested.
  kelMarkAssigned(point.v());
  call(43, {spec.v(), point.v()}, r.v());
  EXPECT_STREQ(kelTextOf(r.v()), "");
  ASSERT_GE(kelWarningCount(), 1);
  EXPECT_EQ(kelWarningAt(0).messageId, 35057);
  Slot unassigned;
  kelInitNumber(unassigned.v());
  EXPECT_EQ(raisedId([&] { call(43, {spec.v(), unassigned.v()}, r.v()); }), 34832);
  kelClearErrorStack();
}

TEST(StringMatch, FilesRoundTrip) {
  const char* home = std::getenv("VANDREL_HOME");
  std::string dir = home ? home : "/tmp";
  std::string path = dir + "/strmatch_round_trip.txt";
  Slot s, name, back;
  Result r;
  text(s, "line one\r\nline two");
  text(name, path.c_str());
  call(48, {s.v(), name.v()}, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  kelInitAnyType(back.v());
  call(49, {back.v(), name.v()}, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  EXPECT_STREQ(kelTextOf(back.v()), "line one\r\nline two");
  // Removing the file also sets up the next step, which reads the same path and must find nothing
  // there.
  std::remove(path.c_str());
  // A missing file answers false without raising.
  kelClearErrorStack();
  call(49, {back.v(), name.v()}, r.v());
  EXPECT_EQ(lg(r.v()), 0u);
  // A failed read leaves the target's earlier text in place.
  EXPECT_STREQ(kelTextOf(back.v()), "line one\r\nline two");
  ASSERT_GE(kelWarningCount(), 1);
  EXPECT_EQ(kelWarningAt(0).messageId, 34825);
  // Writing into a folder that does not exist raises "Could not write to file.".
  text(name, (dir + "/no such folder/x.txt").c_str());
  kelScriptError e = kelRaised([&] { call(48, {s.v(), name.v()}, r.v()); });
  EXPECT_EQ(e.messageId, 34840);
  EXPECT_EQ(e.number, 27442);
  kelClearErrorStack();
}

TEST(StringMatch, ClipboardRoundTrip) {
  Slot s, back;
  Result r;
  text(s, "clip text");
  call(41, {s.v()}, r.v());
  // The copy must have worked first, or the read below would say nothing about this text.
  ASSERT_EQ(lg(r.v()), 1u);
  kelInitString(back.v());
  call(42, {back.v()}, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  EXPECT_STREQ(kelTextOf(back.v()), "clip text");
}
}  // namespace strmatch_test
