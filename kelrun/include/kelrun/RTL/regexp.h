// The pattern engine of searches: a pattern is translated from its style (simple wildcards,
// advanced pattern or plain text), compiled into a small node program and run by a
// backtracking matcher over a text source, which is a plain text or a reader that delivers a
// long text (a memo) in windows. "@" stands for any one character and "." is ordinary; groups
// are marked in replacements with "!" and a digit. The matcher honours Ctrl+Break.
//
// The engine lies in the class library, below the interpreter, because the String methods and
// the TCursor's locate call it as well as the forms, the table view and the rich-text search;
// the interpreter's break check reaches it through the class library's interpreter hooks.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define KELREG_API __attribute__((visibility("default")))

// The reader of a long text: fills `window` (room `size` bytes) with the text from absolute
// position `start` and reports the bytes filled; non-zero when there is no more text there.
typedef int (*RegTextReader)(void* context, std::int32_t start, char* window, std::int32_t size,
                             std::int32_t* filled);

// The 88-byte match record of a search over a reader: a word 0, the count of leading groups
// (from group 0) whose end is set, at most 10, and their start and end positions. All 0 when
// nothing matched.
struct RegMatchRecord {
  std::int32_t zero;
  std::int32_t count;
  std::int32_t pairs[20];
};
static_assert(sizeof(RegMatchRecord) == 88, "match record layout");

class KELREG_API RegularExpression {
 public:
  static constexpr int kGroups = 29;  // entry 0 the whole match, 1 to 28 the groups
  static constexpr std::uint8_t kCheck = 156;

  std::string working;              // the pattern after style translation
  std::int32_t groupStart[kGroups] = {};
  std::int32_t groupEnd[kGroups] = {};
  std::uint32_t groupSet = 0;       // bit n: group n's start was recorded by the last match
  std::uint32_t groupEndSet = 0;    // bit n: its end was
  std::int32_t must = -1;           // program offset of the must text, -1 when none
  std::int32_t mustLength = 0;
  std::vector<std::uint8_t> program;
  std::uint8_t firstChar = 0;       // the literal a match begins with, or 0
  bool anchored = false;
  int style = 0;                    // 0 simple wildcards, 1 advanced, other plain text
  bool whole = true;                // match the whole text (simple and plain styles)
  bool hasFilter = false;
  char filter[255] = {};            // the fixed leading text of an anchored pattern
  int groups = 0;                   // groups the pattern has

  bool compiled() const { return !program.empty(); }
  void clear();
  void clearGroups();
};

class KELREG_API RegularExpressionCompiler {
 public:
  // Translates the text by the pattern's style and compiles it: 0 or a compile error.
  int compile(RegularExpression* re, const char* text);
  int error = 0;

 private:
  int atomNode(int* flags);
  int piece(int* flags);
  int branch(int* flags);
  int group(bool paren, int* flags);
  int node(std::uint8_t op);
  void byte(std::uint8_t b);
  void insert(std::uint8_t op, int at);
  void tail(int at, int value);
  void opTail(int at, int value);
  int fail(int code);

  const std::string* text_ = nullptr;
  std::size_t at_ = 0;  // parse position
  int groups_ = 0;
  bool sizing_ = true;  // the first pass only counts
  int size_ = 0;
  std::vector<std::uint8_t>* out_ = nullptr;
};

// The characters a match reads: a copy of a plain text, or a reader's windows.
class KELREG_API RegTextSource {
 public:
  void setText(const char* text, std::size_t n);
  void setReader(void* context, RegTextReader reader, std::int32_t windowSize = 4096);
  void clear();
  bool empty() const { return !reader_ && !hasText_; }
  // The character at an absolute position, or -1 at (or past) the end of the text.
  int at(std::int32_t pos);
  bool same(int a, int b) const;  // compares by the ignore-case copy
  bool ignoreCase = false;

 private:
  std::string text_;
  bool hasText_ = false;
  RegTextReader reader_ = nullptr;
  void* context_ = nullptr;
  std::vector<char> window_;
  std::int32_t windowStart_ = 0, windowFilled_ = 0;
  std::int32_t endAt_ = -1;  // where the reader said the text ends, -1 while not known
};

class KELREG_API RegularExpressionExec {
 public:
  // Sets the text as the source and matches from position 0; non-zero on a match.
  int Exec(RegularExpression* re, const char* text);
  int Exec(RegularExpression* re, const char* text, std::size_t n);
  // Matches over the source as it stands from a start position.
  int ExecFrom(RegularExpression* re, std::int32_t start);
  // Builds the replacement of the last match: 1 done, 0 the buffer ran out (what fitted is
  // terminated), 34912 without pattern, template or buffer, 34926 when a group ends in NUL.
  int Substitute(RegularExpression* re, const char* templ, char* out, std::size_t length);

  RegTextSource source;
  bool ignoreCase = false;
  int error = 0;
  // The steps one search may take over all its start positions before it ends with 34926.
  std::int64_t stepLimit = 4000000;

 private:
  bool tryAt(RegularExpression* re, std::int32_t pos);
  bool match(RegularExpression* re, int scan);
  std::int32_t repeat(RegularExpression* re, int node);
  bool inSet(const std::uint8_t* set, int c) const;
  bool findMust(RegularExpression* re, std::int32_t from);
  bool broken();
  bool step();

  std::int32_t searchStart_ = 0;
  std::int32_t pos_ = 0;
  int depth_ = 0;
  std::int64_t steps_ = 0;
};

// The last pattern compiled by a script environment, compiled once and reused.
class KELREG_API PatternCache {
 public:
  // Holds the text compiled: advanced and unanchored when whole is 0, simple wildcards over the
  // whole text when 1. 0, the compile error, or 33026 without text.
  int cache(const char* text, int whole);
  void empty();
  bool held() const { return held_; }

  int style = 0;
  int whole = -1;
  std::string text;
  RegularExpression re;
  RegularExpressionCompiler compiler;
  RegularExpressionExec exec;

 private:
  bool held_ = false;
};

// Translates escapes: \a \b \f \t, \n and \r as carriage return and line feed (\r\n one pair),
// "\\" kept as an escaped backslash, \ddd a decimal code when asked for.
KELCPPAPI KELREG_API std::string regTranslateEscapes(const char* text, bool decimalCodes);

// The last compile error of any compile, reset as each compile begins.
KELCPPAPI KELREG_API int regLastCompileError();

struct RegHandle;
extern "C" {
KELREG_API RegHandle* regNew();
KELREG_API void regDelete(RegHandle* h);
KELREG_API int regCompile(RegHandle* h, const char* text);
KELREG_API int regSetStyle(RegHandle* h, int style);
KELREG_API int regSetWhole(RegHandle* h, int whole);
KELREG_API int regIgnoreCase(RegHandle* h, int flag);
KELREG_API int regHasFilter(RegHandle* h);
KELREG_API const char* regFilter(RegHandle* h);
KELREG_API int regExecute(RegHandle* h, const char* text);
KELREG_API int regExecuteOnMemo(RegHandle* h, void* context, std::int32_t start, RegTextReader reader,
                                RegMatchRecord* match);
KELREG_API int regGetError(RegHandle* h);
KELREG_API std::int32_t regGetGroupStart(RegHandle* h, int group);
KELREG_API std::int32_t regGetGroupEnd(RegHandle* h, int group);
}
// The handle's three objects, for callers that need the groups or the substitution.
KELCPPAPI KELREG_API RegularExpression* regPattern(RegHandle* h);
KELCPPAPI KELREG_API RegularExpressionExec* regExecutor(RegHandle* h);
