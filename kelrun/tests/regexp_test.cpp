// The pattern engine through its reg calls: the three styles, the compile errors, groups and
// substitution, the filter, the must text, memos read in windows and the Ctrl+Break check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelrun/DB/interpreter.h"
#include "kelrun/RTL/regexp.h"
#include "testsupport/child.h"

namespace regexp_test {

struct Handle {
  RegHandle* h = regNew();
  ~Handle() { regDelete(h); }
  int compile(const char* text, int style, int whole = 1) {
    regSetStyle(h, style);
    regSetWhole(h, whole);
    return regCompile(h, text);
  }
};

struct StyleCase {
  const char* pattern;
  int style, whole, ignoreCase;
  const char* subject;
  int matches;
};
TEST(RegEngine, StylesWildcardsAndCase) {
  const StyleCase cases[] = {
      // Simple wildcards over the whole text: letters and ".." begin the text, "@" is one character.
      {"ab..", 0, 1, 0, "abcd", 1},
      {"ab..", 0, 1, 0, "xabcd", 0},
      {"ab..", 0, 1, 0, "ab", 1},
      {"@@@", 0, 1, 0, "abc", 1},
      {"@@@", 0, 1, 0, "ab", 0},
      {"@@@", 0, 1, 0, "abcd", 0},
      {"a.b", 0, 1, 0, "a.b", 1},       // a single period is itself
      {"3\".\"5", 0, 1, 0, "3.5", 1},   // and so is one in double quotes
      {"(a)*", 0, 1, 0, "(a)*", 1},     // the pattern syntax's characters are literal
      {"a[1]", 0, 1, 0, "a1", 0},
      {"ab", 0, 0, 0, "xaby", 1},       // without the whole flag anywhere
      // Advanced: anywhere, "." only a period, ".." any run, escapes translated.
      {"ab", 1, 1, 0, "xxaby", 1},
      {"a.c", 1, 1, 0, "abc", 0},
      {"a.c", 1, 1, 0, "a.c", 1},
      {"a..c", 1, 1, 0, "aXYZc", 1},
      {"a\\tb", 1, 1, 0, "a\tb", 1},
      {"x\\065", 1, 1, 0, "xA", 1},     // a decimal code
      {"^(ab|cd)+$", 1, 1, 0, "abcdab", 1},
      {"^(ab|cd)+$", 1, 1, 0, "abcdax", 0},
      {"colou?r", 1, 1, 0, "color", 1},
      {"[^0-9]+", 1, 1, 0, "123", 0},
      {"[]x]", 1, 1, 0, "]", 1},        // "]" first in a set is literal
      {"[a-]", 1, 1, 0, "-", 1},        // and so is "-" before "]"
      {"\\(", 1, 1, 0, "(", 1},
      {"$", 1, 1, 0, "ab", 0},          // the end is not tried in a non-empty text
      {"$", 1, 1, 0, "", 1},
      // Plain text: every special character is itself, "." and "@" too.
      {"a@b..", 2, 1, 0, "a@b..", 1},
      {"a@b..", 2, 1, 0, "axbyz", 0},
      {"a@b", 2, 0, 0, "xa@by", 1},
      // Ignoring case: literals, the first character and set ranges.
      {"AB[x-z]", 1, 1, 1, "abY", 1},
      {"AB[x-z]", 1, 1, 0, "abY", 0},
      {"[A-C]+", 1, 1, 1, "zzbca", 1},
      {"HELLO..", 0, 1, 1, "hello world", 1},
  };
  for (const StyleCase& c : cases) {
    Handle p;
    ASSERT_EQ(p.compile(c.pattern, c.style, c.whole), 0) << c.pattern;
    regIgnoreCase(p.h, c.ignoreCase);
    EXPECT_EQ(regExecute(p.h, c.subject), c.matches) << c.pattern << " style " << c.style << " on " << c.subject;
  }
}

TEST(RegEngine, CompileErrors) {
  const std::string tooBig(32000, 'a');
  std::string groups29;
  for (int i = 0; i < 29; ++i) groups29 += "(";
  groups29 += "a";
  for (int i = 0; i < 29; ++i) groups29 += ")";
  const std::pair<std::string, int> cases[] = {
      {"", 34913},        {"[z-a]", 34920}, {"ab\\", 34924}, {"*a", 34923},   {"a|+", 34923}, {"a**", 34919},
      {"a+?", 34919},     {"(ab", 34916},   {"ab)", 34916},  {"[abc", 34921}, {"(a*)*", 34918},
      {"(a?)+", 34918},   {groups29, 34915}, {tooBig, 34914},
  };
  for (const auto& [pattern, code] : cases) {
    Handle p;
    EXPECT_EQ(p.compile(pattern.c_str(), 1), code) << pattern.substr(0, 40);
    EXPECT_EQ(regGetError(p.h), code);
    EXPECT_EQ(regLastCompileError(), code);
    EXPECT_EQ(regExecute(p.h, "a"), 0);  // no program: no match
  }
  // An empty text in the simple and plain styles, and none at all, is a null expression.
  Handle p;
  EXPECT_EQ(p.compile("", 0), 34913);
  EXPECT_EQ(p.compile("", 2), 34913);
  EXPECT_EQ(regCompile(p.h, nullptr), 34913);
  // A good compile resets the last compile error; 28 groups are allowed.
  std::string groups28 = groups29.substr(1, 28) + "a" + groups29.substr(30, 28);
  EXPECT_EQ(p.compile(groups28.c_str(), 1), 0);
  EXPECT_EQ(regLastCompileError(), 0);
  EXPECT_EQ(regExecute(p.h, "a"), 1);
  EXPECT_EQ(regGetGroupEnd(p.h, 28), 1);
}

TEST(RegEngine, NoHandleAnswers) {
  RegMatchRecord m;
  EXPECT_EQ(regCompile(nullptr, "a"), 33026);
  EXPECT_EQ(regSetStyle(nullptr, 1), 33026);
  EXPECT_EQ(regSetWhole(nullptr, 1), 33026);
  EXPECT_EQ(regIgnoreCase(nullptr, 1), 0);
  EXPECT_EQ(regHasFilter(nullptr), 0);
  EXPECT_EQ(regFilter(nullptr), nullptr);
  EXPECT_EQ(regExecute(nullptr, "a"), 0);
  EXPECT_EQ(regExecuteOnMemo(nullptr, nullptr, 0, nullptr, &m), -1);
  EXPECT_EQ(regGetError(nullptr), 0);
  EXPECT_EQ(regGetGroupStart(nullptr, 0), 0);
  regDelete(nullptr);
}

TEST(RegEngine, GroupsAndSubstitution) {
  Handle p;
  ASSERT_EQ(p.compile("(ab)c@", 1), 0);
  ASSERT_EQ(regExecute(p.h, "xxabcd"), 1);
  EXPECT_EQ(regGetGroupStart(p.h, 0), 2);
  EXPECT_EQ(regGetGroupEnd(p.h, 0), 6);
  EXPECT_EQ(regGetGroupStart(p.h, 1), 2);
  EXPECT_EQ(regGetGroupEnd(p.h, 1), 4);
  char out[64];
  RegularExpressionExec* x = regExecutor(p.h);
  RegularExpression* re = regPattern(p.h);
  EXPECT_EQ(x->Substitute(re, "!1-&", out, sizeof out), 1);
  EXPECT_STREQ(out, "ab-abcd");
  EXPECT_EQ(x->Substitute(re, "!5|!x|&&", out, sizeof out), 1);  // unset group nothing, "!x" as it is
  EXPECT_STREQ(out, "|!x|abcdabcd");
  EXPECT_EQ(x->Substitute(re, "&&", out, 6), 0);  // out of room: what fitted, terminated
  EXPECT_STREQ(out, "abcda");
  EXPECT_EQ(x->Substitute(re, nullptr, out, sizeof out), 34912);
  EXPECT_EQ(x->Substitute(re, "&", nullptr, 4), 34912);
  // A repeated group keeps the positions of its last repetition; the loop of a complex
  // repetition runs through BRANCH and BACK nodes.
  ASSERT_EQ(p.compile("(@@)+x", 1), 0);
  ASSERT_EQ(regExecute(p.h, "abcdefx"), 1);
  EXPECT_EQ(regGetGroupStart(p.h, 0), 0);
  EXPECT_EQ(regGetGroupStart(p.h, 1), 4);
  EXPECT_EQ(regGetGroupEnd(p.h, 1), 6);
  // The simple style's wildcards are groups.
  ASSERT_EQ(p.compile("..:@@", 0), 0);
  ASSERT_EQ(regExecute(p.h, "10:45"), 1);
  EXPECT_EQ(x->Substitute(re, "!1h!2!3", out, sizeof out), 1);
  EXPECT_STREQ(out, "10h45");
}

TEST(RegEngine, FilterIsTheFixedLeadingTextOfAnAnchoredPattern) {
  const struct {
    const char* pattern;
    int style, whole;
    const char* filter;  // null: no filter
  } cases[] = {
      {"abc..", 0, 1, "abc"},  {"abc..", 0, 0, nullptr},  // not anchored without the whole flag
      {"abc", 1, 1, nullptr},  {"^abc[de]", 1, 1, "abc"}, {"^a.b", 1, 1, "a"},
      {"^@x", 1, 1, nullptr},  {"Jo\"n", 2, 1, "Jo\"n"},
      // An optional last character is not fixed, and alternatives have no common start.
      {"^abc*", 1, 1, "ab"},   {"^abc?d", 1, 1, "ab"},  {"^ab+", 1, 1, "ab"},  {"^ab|cd", 1, 1, nullptr},
  };
  for (const auto& c : cases) {
    Handle p;
    ASSERT_EQ(p.compile(c.pattern, c.style, c.whole), 0) << c.pattern;
    EXPECT_EQ(regHasFilter(p.h), c.filter ? 1 : 0) << c.pattern;
    if (c.filter) EXPECT_STREQ(regFilter(p.h), c.filter) << c.pattern;
  }
}

TEST(RegEngine, TheMustTextAndFirstCharacterLetTheMatcherSkip) {
  Handle p;
  ASSERT_EQ(p.compile("@*needle", 1), 0);
  RegularExpression* re = regPattern(p.h);
  ASSERT_GE(re->must, 0);
  EXPECT_EQ(re->mustLength, 6);
  EXPECT_EQ(regExecute(p.h, "haystack with a needle"), 1);
  EXPECT_EQ(regExecute(p.h, "haystack with a needl"), 0);
  ASSERT_EQ(p.compile("k..", 0, 0), 0);
  EXPECT_EQ(re->firstChar, 'k');
  ASSERT_EQ(p.compile("^k", 1), 0);
  EXPECT_TRUE(re->anchored);
  EXPECT_EQ(regExecute(p.h, "ak"), 0);
  // A program without its check value is refused when it runs.
  re->program[0] = 0;
  EXPECT_EQ(regExecute(p.h, "k"), 0);
  EXPECT_EQ(regGetError(p.h), 34925);
}

TEST(RegEngine, EscapeTranslation) {
  const struct {
    const char* in;
    bool decimal;
    const char* out;
  } cases[] = {
      {"a\\tb\\T", false, "a\tb\t"}, {"\\a\\b\\f", false, "\a\b\f"}, {"x\\ny", false, "x\r\ny"},
      {"x\\r\\ny", false, "x\r\ny"}, {"x\\Ry", false, "x\r\ny"},      {"\\\\", false, "\\\\"},
      {"\\065\\66", true, "AB"},     {"\\065", false, "\\065"},       {"\\q", false, "\\q"},
      {"end\\", false, "end\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(regTranslateEscapes(c.in, c.decimal), c.out) << c.in;
}

// A memo of a long text, read through the reader in windows.
struct Memo {
  std::string text;
  int calls = 0;
  std::int32_t largest = 0;
  static int read(void* context, std::int32_t start, char* window, std::int32_t size, std::int32_t* filled) {
    auto* m = static_cast<Memo*>(context);
    ++m->calls;
    m->largest = std::max(m->largest, size);
    if (start < 0 || std::size_t(start) >= m->text.size()) return 1;
    const std::size_t n = std::min(std::size_t(size), m->text.size() - std::size_t(start));
    std::memcpy(window, m->text.data() + start, n);
    *filled = std::int32_t(n);
    return 0;
  }
};

TEST(RegEngine, AMemoIsSearchedThroughItsReaderInWindows) {
  Memo memo;
  memo.text = std::string(20000, 'x') + "need(le) at 20000" + std::string(5000, 'y');
  Handle p;
  ASSERT_EQ(p.compile("ne(ed)\\(le\\)", 1), 0);
  RegMatchRecord m;
  EXPECT_EQ(regExecuteOnMemo(p.h, &memo, 0, Memo::read, &m), 0);
  EXPECT_EQ(m.zero, 0);
  EXPECT_EQ(m.count, 2);
  EXPECT_EQ(m.pairs[0], 20000);
  EXPECT_EQ(m.pairs[1], 20008);
  EXPECT_EQ(m.pairs[2], 20002);
  EXPECT_EQ(m.pairs[3], 20004);
  EXPECT_EQ(memo.largest, 4096);  // the whole memo is never asked for at once
  EXPECT_GE(memo.calls, 5);
  // From a start position past the match there is none, and the record is all 0.
  EXPECT_EQ(regExecuteOnMemo(p.h, &memo, 20001, Memo::read, &m), 0);
  EXPECT_EQ(m.count, 0);
  EXPECT_EQ(m.pairs[0], 0);
  // "^" stands where the search began, and a repetition gives back across windows.
  ASSERT_EQ(p.compile("^x@*y", 1), 0);
  EXPECT_EQ(regExecuteOnMemo(p.h, &memo, 100, Memo::read, &m), 0);
  EXPECT_EQ(m.count, 1);
  EXPECT_EQ(m.pairs[0], 100);
  EXPECT_EQ(m.pairs[1], std::int32_t(memo.text.size()));
  // A reader that fails at once is an empty text.
  Memo none;
  ASSERT_EQ(p.compile("$", 1), 0);
  EXPECT_EQ(regExecuteOnMemo(p.h, &none, 0, Memo::read, &m), 0);
  EXPECT_EQ(m.count, 1);
}

// Interpreter hooks whose break check confirms after a number of nodes.
int gNodesBeforeBreak = 0;
int gBreakAsks = 0;
void noLog(int, int, ...) {}
void nothing() {}
void* noSession() { return nullptr; }
int noTrap() { return 0; }
int confirmAfter() { return ++gBreakAsks > gNodesBeforeBreak ? 1 : 0; }

TEST(RegEngine, AConfirmedCtrlBreakStopsTheMatch) {
  const kelInterpreterHooks hooks{noLog,        noLog,   nothing, nothing, noSession, noTrap,
                                  confirmAfter, nullptr, nullptr, nullptr};
  kelSetInterpreterHooks(&hooks);
  Handle p;
  ASSERT_EQ(p.compile("(a|b)*c", 1), 0);
  gNodesBeforeBreak = 50;
  gBreakAsks = 0;
  EXPECT_EQ(regExecute(p.h, (std::string(200, 'a') + "c").c_str()), 0);
  EXPECT_EQ(regGetError(p.h), 34864);
  EXPECT_EQ(gBreakAsks, 51);  // asked before each node, stopped at the first yes
  gNodesBeforeBreak = 1 << 30;
  EXPECT_EQ(regExecute(p.h, "abac"), 1);
  EXPECT_EQ(regGetError(p.h), 0);
  kelSetInterpreterHooks(nullptr);
}

TEST(RegEngine, ThePatternCacheCompilesOnceAndFollowsTheWholeFlag) {
  PatternCache c;
  EXPECT_EQ(c.cache(nullptr, 1), 33026);
  ASSERT_EQ(c.cache("ab..", 1), 0);
  EXPECT_EQ(c.re.style, 0);
  const std::uint8_t* program = c.re.program.data();
  ASSERT_EQ(c.cache("ab..", 1), 0);
  EXPECT_EQ(c.re.program.data(), program);  // the same text is not compiled again
  EXPECT_EQ(c.exec.Exec(&c.re, "abc"), 1);
  ASSERT_EQ(c.cache("ab..", 0), 0);  // another whole flag: advanced, anywhere
  EXPECT_EQ(c.re.style, 1);
  EXPECT_EQ(c.exec.Exec(&c.re, "xxab"), 1);
  EXPECT_EQ(c.cache("(a", 0), 34916);  // a compile error empties it
  EXPECT_FALSE(c.held());
  EXPECT_TRUE(c.text.empty());
}

TEST(RegEngine, ADeepRepetitionEndsAsABrokenProgramNotACrash) {
  Handle p;
  ASSERT_EQ(p.compile("(ab)*c", 1), 0);
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "ab";
  text += "c";
  EXPECT_EQ(regExecute(p.h, text.c_str()), 0);
  EXPECT_EQ(regGetError(p.h), 34926);
  EXPECT_EQ(regExecute(p.h, "ababc"), 1);
}

// On a thread of a smaller stack the same match stops before the stack runs out, however large
// the matcher's frames are: the child ends with the broken-program error, not a signal.
TEST(RegEngine, ADeepRepetitionOnASmallStackEndsAsABrokenProgram) {
  const int answer = testsupport::RunInChild([] {
    return testsupport::RunOnStack(1024 * 1024, [] {
      Handle p;
      if (p.compile("(ab)*c", 1) != 0) return 2;
      std::string text;
      for (int i = 0; i < 40000; ++i) text += "ab";
      text += "c";
      if (regExecute(p.h, text.c_str()) != 0 || regGetError(p.h) != 34926) return 3;
      return regExecute(p.h, "ababc") == 1 ? 0 : 4;
    });
  });
  EXPECT_EQ(0, answer);
}

}  // namespace regexp_test

namespace regexp_test {

// Nested repetitions that can share out a run of letters in exponentially many ways: the match
// gives up with the broken-program error once its steps run out, and the handle works afterwards.
TEST(RegEngine, ABacktrackingExplosionEndsAsABrokenProgram) {
  // The b at the end gives the matcher the text it must find, so every start is tried.
  const char* patterns[] = {"(a|aa)*b", "(a+)+b", "((a+)+)+b"};
  const std::string subject = std::string(127, 'a') + "cb";
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    Handle p;
    ASSERT_EQ(p.compile(pattern, 1, 0), 0);
    EXPECT_EQ(regExecute(p.h, subject.c_str()), 0);
    EXPECT_EQ(regGetError(p.h), 34926);
    EXPECT_EQ(regExecute(p.h, "aaab"), 1);
    EXPECT_EQ(regGetError(p.h), 0);
  }
}

}  // namespace regexp_test
