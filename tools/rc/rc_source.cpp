// Reading resource sources: files and #include, #define, conditional sections, and the tokens
// that the compiler reads.
#include "rc_source.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rc_expr.h"
#include "rc_tables.h"

namespace vrrc {

namespace fs = std::filesystem;

// The text of what() reads like "app.rc:12: expected ')'"; the three parts are also kept apart for
// callers that format their own message.
Error::Error(const std::string& file, int line, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + message),
      file_(file),
      line_(line),
      message_(message) {}

void TokenSource::Fail(const Token& at, const std::string& message) const {
  throw Error(at.file ? *at.file : std::string("<input>"), at.line, message);
}

// Reports that something is missing after the last token read. If the next token is already on
// another line or in another file, the error goes to the line that was left incomplete. With
// nothing read yet, last.file may be null and the next token is used.
void TokenSource::FailExpected(const std::string& message) {
  const Token& next = Peek();
  const Token& last = Last();
  if (last.file && (next.file != last.file || next.line != last.line)) Fail(last, message);
  Fail(next, message);
}

namespace {

constexpr int kMaxIncludeDepth = 32;
// Compared with Token::depth, which grows by one with each macro replacement, so a macro that
// leads back to itself ends in an error instead of a loop.
constexpr int kMaxExpansionDepth = 64;

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
// Leaves out '\n', because a line end finishes a directive and allows a new one to start. '\r' is
// a blank, so CRLF files need no conversion.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Hex(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(v));
  return buf;
}

// Scans tokens out of a text: a whole file, or the rest of a directive line.
struct Scanner {
  // Borrowed, not copied: the text must outlive the scanner.
  const std::string& text;
  // The position and line are the scanner's own. A caller that scans a File must write both back,
  // or the same text is read again.
  size_t pos;
  int line;
  const std::string* file;

  [[noreturn]] void Fail(const std::string& message) const {
    throw Error(file ? *file : std::string("<input>"), line, message);
  }
  bool AtEnd() const { return pos >= text.size(); }
  // Gives '\0' past the end, so looking ahead needs no bounds check. A NUL byte in the text looks
  // the same, which is why loops that must tell them apart ask AtEnd.
  char At(size_t i = 0) const { return pos + i < text.size() ? text[pos + i] : '\0'; }

  // Skips blanks and comments on the current line; true when something was skipped.
  // Block comments may run over several lines.
  void SkipBlanks() {
    for (;;) {
      char c = At();
      if (IsSpace(c)) {
        ++pos;
      } else if (c == '\\' && (At(1) == '\n' || (At(1) == '\r' && At(2) == '\n'))) {
        // A backslash before the line end joins the lines: two characters for LF, three for CRLF.
        // The line count still advances so that messages stay right.
        pos += At(1) == '\n' ? 2 : 3;
        ++line;
      } else if (c == '/' && At(1) == '/') {
        while (!AtEnd() && At() != '\n') ++pos;
      } else if (c == '/' && At(1) == '*') {
        // An unterminated comment runs to the end of the text, so the error names the line where
        // it was opened.
        int startLine = line;
        pos += 2;
        while (!(At() == '*' && At(1) == '/')) {
          if (AtEnd()) {
            throw Error(file ? *file : std::string("<input>"), startLine, "unterminated comment");
          }
          if (At() == '\n') ++line;
          ++pos;
        }
        pos += 2;
      } else {
        // A newline stops the skipping too; the caller has to see it.
        return;
      }
    }
  }

  // Reads one UTF-8 character of a text and checks that the system can show it.
  char16_t Utf8Char() {
    unsigned char b0 = static_cast<unsigned char>(At());
    uint32_t cp;
    int extra;
    if (b0 < 0x80) {
      cp = b0;
      extra = 0;
    } else if ((b0 & 0xE0) == 0xC0) {
      cp = b0 & 0x1F;
      extra = 1;
    } else if ((b0 & 0xF0) == 0xE0) {
      cp = b0 & 0x0F;
      extra = 2;
    } else if ((b0 & 0xF8) == 0xF0) {
      cp = b0 & 0x07;
      extra = 3;
    } else {
      Fail("invalid UTF-8 in text");
    }
    // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC. A sequence
    // cut off by the end of the text fails here, because At then returns 0, which is no
    // continuation byte.
    for (int i = 1; i <= extra; ++i) {
      unsigned char b = static_cast<unsigned char>(At(i));
      if ((b & 0xC0) != 0x80) Fail("invalid UTF-8 in text");
      cp = (cp << 6) | (b & 0x3F);
    }
    // The smallest code point for each count of extra bytes. It rejects overlong forms: C0 80
    // decodes to 0, below the 0x80 that two bytes require.
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      Fail("invalid UTF-8 in text");
    }
    pos += 1 + extra;
    uint8_t byte;
    if (!UnicodeToCp1252(cp, &byte)) {
      Fail("character U+" + Hex(cp, 4) + " has no Windows-1252 code");
    }
    // No character is lost in the cast, as Windows-1252 has none above U+FFFF.
    return static_cast<char16_t>(cp);
  }

  void CheckShowable(uint32_t cp) const {
    uint8_t byte;
    if (!UnicodeToCp1252(cp, &byte)) {
      Fail("character U+" + Hex(cp, 4) + " has no Windows-1252 code");
    }
  }

  // Starts at the opening quote. Lex has already consumed an L prefix and set t.wide, which
  // decides how numeric escapes are read.
  void String(Token& t) {
    t.kind = TokenKind::String;
    int startLine = line;
    ++pos;  // opening quote
    for (;;) {
      if (AtEnd()) {
        throw Error(file ? *file : std::string("<input>"), startLine, "unterminated string");
      }
      char c = At();
      if (c == '"') {
        if (At(1) == '"') {  // "" stands for one quote
          t.str.push_back(u'"');
          pos += 2;
          continue;
        }
        ++pos;
        return;
      }
      // SkipBlanks is not used inside a string, so line ends are handled here: a bare one is an
      // error, an escaped one is dropped by the switch below.
      if (c == '\n') Fail("newline in string (end the line with \\ to continue it)");
      if (c != '\\') {
        t.str.push_back(Utf8Char());
        continue;
      }
      char e = At(1);
      // Steps over the backslash and the character after it; the cases below start at what
      // follows.
      pos += 2;
      switch (e) {
        case 'n': t.str.push_back(u'\n'); break;
        case 't': t.str.push_back(u'\t'); break;
        case 'r': t.str.push_back(u'\r'); break;
        case 'a': t.str.push_back(u'\a'); break;
        case 'b': t.str.push_back(u'\b'); break;
        case 'f': t.str.push_back(u'\f'); break;
        case 'v': t.str.push_back(u'\v'); break;
        case '\\': t.str.push_back(u'\\'); break;
        case '"': t.str.push_back(u'"'); break;
        case '\'': t.str.push_back(u'\''); break;
        case '?': t.str.push_back(u'?'); break;
        case '\n': ++line; break;  // continuation
        case '\r':
          // The escape was a backslash and '\r'; it counts as a continuation if the '\n' of a CRLF
          // pair follows.
          if (At() == '\n') {
            ++pos;
            ++line;
            break;
          }
          Fail("unknown escape in string");
        case 'x': {
          // The limit decides where the escape ends: in a narrow string \x414 is 'A' followed by
          // the character 4, while in a wide string it is the single unit U+0414, which then fails
          // the Windows-1252 check.
          int maxDigits = t.wide ? 4 : 2;
          uint32_t v = 0;
          int n = 0;
          while (n < maxDigits && HexDigit(At()) >= 0) {
            v = v * 16 + static_cast<uint32_t>(HexDigit(At()));
            ++pos;
            ++n;
          }
          if (n == 0) Fail("\\x needs hexadecimal digits");
          // A narrow string's \xNN is a Windows-1252 byte; a wide one's a UTF-16 unit.
          char16_t ch = t.wide ? static_cast<char16_t>(v) : Cp1252ToUnicode(static_cast<uint8_t>(v));
          CheckShowable(ch);
          t.str.push_back(ch);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            uint32_t v = static_cast<uint32_t>(e - '0');
            // Takes up to two more octal digits after the first: \101 gives 1, 8, 65, which is
            // 'A'.
            for (int n = 1; n < 3 && At() >= '0' && At() <= '7'; ++n) {
              v = v * 8 + static_cast<uint32_t>(At() - '0');
              ++pos;
            }
            char16_t ch = t.wide ? static_cast<char16_t>(v) : Cp1252ToUnicode(static_cast<uint8_t>(v));
            CheckShowable(ch);
            t.str.push_back(ch);
            break;
          }
          --pos;
          Fail(std::string("unknown escape '\\") + (e ? std::string(1, e) : std::string()) + "' in string");
      }
    }
  }

  // Reads hexadecimal after 0x and decimal otherwise, so 010 is ten. The sign is not part of the
  // number; the expression parser applies it.
  void Number(Token& t) {
    t.kind = TokenKind::Number;
    size_t start = pos;
    uint64_t v = 0;
    if (At() == '0' && (At(1) == 'x' || At(1) == 'X')) {
      pos += 2;
      if (HexDigit(At()) < 0) Fail("bad number");
      while (HexDigit(At()) >= 0) {
        v = v * 16 + static_cast<uint64_t>(HexDigit(At()));
        // Checked after every digit, so v is at most 32 bits wide before the next multiplication
        // and cannot overflow its 64 bits.
        if (v > 0xFFFFFFFFull) Fail("number does not fit in 32 bits");
        ++pos;
      }
    } else {
      while (At() >= '0' && At() <= '9') {
        v = v * 10 + static_cast<uint64_t>(At() - '0');
        if (v > 0xFFFFFFFFull) Fail("number does not fit in 32 bits");
        ++pos;
      }
    }
    // L and U suffixes may come in either case and any order. L is remembered, U has no effect.
    while (At() == 'L' || At() == 'l' || At() == 'U' || At() == 'u') {
      if (At() == 'L' || At() == 'l') t.isLong = true;
      ++pos;
    }
    // Catches numbers that run into a name, such as 12ab or 0x1G, instead of splitting them into
    // two tokens.
    if (IsIdentChar(At())) Fail("bad number");
    t.number = static_cast<uint32_t>(v);
    t.text = text.substr(start, pos - start);
  }

  // The next token on this text, or an End token at its end. Newlines are not skipped:
  // the caller decides what a line end means.
  void Lex(Token& t) {
    t = Token();
    t.file = file;
    // Set before scanning, so a string continued over several lines is located where it begins.
    t.line = line;
    char c = At();
    // Must come before the identifier test, which would take the L as a name and leave a narrow
    // string behind.
    if (c == 'L' && At(1) == '"') {
      t.wide = true;
      ++pos;
      String(t);
    } else if (c == '"') {
      String(t);
    } else if (IsIdentStart(c)) {
      t.kind = TokenKind::Ident;
      size_t start = pos;
      while (IsIdentChar(At())) ++pos;
      t.text = text.substr(start, pos - start);
    } else if (c >= '0' && c <= '9') {
      Number(t);
    } else {
      // Tried before the single characters, or << would come out as two < tokens.
      static const char* const kTwo[] = {"<<", ">>", "==", "!=", "<=", ">=", "&&", "||"};
      for (const char* two : kTwo) {
        if (c == two[0] && At(1) == two[1]) {
          t.kind = TokenKind::Punct;
          t.text = two;
          pos += 2;
          return;
        }
      }
      static const std::string kOne = ",|&+-*/%()~!{}^<>=?:;";
      if (kOne.find(c) == std::string::npos || c == '\0') {
        if (static_cast<unsigned char>(c) >= 0x21 && static_cast<unsigned char>(c) < 0x7F) {
          Fail(std::string("unexpected character '") + c + "'");
        }
        Fail("unexpected character 0x" + Hex(static_cast<unsigned char>(c), 2));
      }
      t.kind = TokenKind::Punct;
      t.text = std::string(1, c);
      ++pos;
    }
  }
};

// Tokens of a directive's rest of line.
std::vector<Token> LexLine(const std::string& text, const std::string* file, int line) {
  // Also used for macro bodies, #if expressions and command line defines. The tokens keep the file
  // pointer, so it must come from Preprocessor::Intern.
  std::vector<Token> out;
  Scanner s{text, 0, line, file};
  for (;;) {
    s.SkipBlanks();
    // There is no next line to keep apart here, so newlines count as blanks.
    while (s.At() == '\n') {
      ++s.pos;
      s.SkipBlanks();
    }
    if (s.AtEnd()) break;
    Token t;
    s.Lex(t);
    out.push_back(std::move(t));
  }
  return out;
}

// Offers an already expanded token list as a TokenSource, so that #if lines go through the same
// expression parser as resource statements.
class VectorSource : public TokenSource {
 public:
  VectorSource(std::vector<Token> tokens, const std::string* file, int line) : tokens_(std::move(tokens)) {
    // The end token carries the directive's place, so an expression that stops too early is still
    // reported at its line.
    end_.file = file;
    end_.line = line;
  }
  const Token& Peek(size_t ahead = 0) override { return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead] : end_; }
  Token Next() override {
    if (pos_ < tokens_.size()) return tokens_[pos_++];
    return end_;
  }
  const Token& Last() const override { return pos_ ? tokens_[pos_ - 1] : end_; }

 private:
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  Token end_;
};

// Tells by extension, ignoring ASCII case, whether a file is a header. RawNext obeys the
// directives of such files but drops their other text, so C declarations do not reach the
// compiler.
bool IsHeaderName(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext == ".h" || ext == ".hh" || ext == ".hpp" || ext == ".hxx";
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  // Binary mode keeps line ends as they are; the scanner handles both LF and CRLF.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  // The state of the input stream is tested, not that of ss: inserting an empty file sets the fail
  // bit on ss, though an empty file is read successfully.
  if (in.bad()) return false;
  text = ss.str();
  return true;
}

}  // namespace

Preprocessor::Preprocessor(const Options& options) : includeDirs_(options.includeDirs) {
  const std::string* cmdline = Intern("<command line>");
  macros_["RC_INVOKED"] = LexLine("1", cmdline, 0);
  // Done after RC_INVOKED, so an option of that name replaces the built-in value. An empty
  // definition leaves a macro that is defined but expands to nothing.
  for (const auto& d : options.defines) macros_[d.first] = LexLine(d.second, cmdline, 0);
  end_.file = cmdline;
}

// Keeps one copy of each name, so equal names have equal pointers and FailExpected can compare
// files by pointer. Tokens and open files hold these pointers, so names_ must not move or drop its
// elements.
const std::string* Preprocessor::Intern(const std::string& name) {
  for (const std::string& n : names_) {
    if (n == name) return &n;
  }
  names_.push_back(name);
  return &names_.back();
}

void Preprocessor::OpenFile(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, text)) throw Error(path, 0, "cannot read the file");
  PushFile(path, std::move(text), nullptr, 0);
}

// Starts from a text in memory: nothing is recorded as a dependency, but the name still supplies
// the directory and decides whether the text counts as a header.
void Preprocessor::OpenText(const std::string& text, const std::string& name) {
  File f;
  f.name = Intern(name);
  f.dir = fs::path(name).parent_path().string();
  f.text = text;
  f.headerOnly = IsHeaderName(name);
  files_.push_back(std::move(f));
}

// Opens a file on top of the stack; RawNext reads it to its end before it returns to the file
// below. from and line are the place of the #include, or null and 0 for the main file.
void Preprocessor::PushFile(const std::string& path, std::string text, const std::string* from, int line) {
  // Also what stops a file that includes itself without a guard.
  if (static_cast<int>(files_.size()) >= kMaxIncludeDepth) {
    throw Error(from ? *from : path, line, "#include nested too deeply");
  }
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  std::string absName = ec ? path : abs.lexically_normal().string();
  dependencies_.push_back(absName);
  File f;
  f.name = Intern(path);
  f.dir = fs::path(path).parent_path().string();
  f.text = std::move(text);
  f.headerOnly = IsHeaderName(path);
  files_.push_back(std::move(f));
}

// Looks beside the file that holds the where token first, then in the include directories in their
// given order. For "icons/a.ico" named in res/app.rc the first try is res/icons/a.ico. An absolute
// name is tried as it is.
std::string Preprocessor::ResolveFile(const std::string& name, const Token& where) {
  std::vector<std::string> candidates;
  if (fs::path(name).is_absolute()) {
    candidates.push_back(name);
  } else {
    std::string here = where.file ? fs::path(*where.file).parent_path().string() : std::string();
    candidates.push_back(here.empty() ? name : (fs::path(here) / name).string());
    for (const std::string& dir : includeDirs_) candidates.push_back((fs::path(dir) / name).string());
  }
  for (const std::string& c : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(c, ec)) {
      fs::path abs = fs::absolute(c, ec);
      // Recorded in absolute form, but the path is returned as it was found.
      dependencies_.push_back(ec ? c : abs.lexically_normal().string());
      return c;
    }
  }
  Fail(where, "file not found: " + name);
}

// Looking at the innermost section is enough, because Directive does not activate a section inside
// an inactive one. Sections of the including file do not matter, since an #include in skipped text
// is ignored.
bool Preprocessor::Skipping() const {
  if (files_.empty()) return false;
  const auto& conds = files_.back().conditionals;
  return !conds.empty() && !conds.back().active;
}

// Fills the queue up to the wanted token and stops at the end, so looking further ahead gives the
// End token. The reference does not survive a Next call that takes that token.
const Token& Preprocessor::Peek(size_t ahead) {
  while (ahead_.size() <= ahead) {
    Token t = Produce();
    bool end = t.kind == TokenKind::End;
    ahead_.push_back(std::move(t));
    if (end) break;
  }
  return ahead <= ahead_.size() - 1 ? ahead_[ahead] : ahead_.back();
}

Token Preprocessor::Next() {
  Token t;
  if (!ahead_.empty()) {
    t = std::move(ahead_.front());
    ahead_.pop_front();
    if (t.kind == TokenKind::End) ahead_.push_front(t);  // the end stays the end
  } else {
    t = Produce();
  }
  // End is not recorded, so FailExpected can still point at the last real token of the source.
  if (t.kind != TokenKind::End) last_ = t;
  return t;
}

// Delivers tokens with macros replaced. The body of a macro goes into pending_ and is examined
// again, so with A defined as B and B as 5, A becomes B at depth 1 and then 5 at depth 2. An empty
// body simply vanishes.
Token Preprocessor::Produce() {
  for (;;) {
    Token t;
    if (!pending_.empty()) {
      t = std::move(pending_.front());
      pending_.pop_front();
    } else {
      t = RawNext();
    }
    if (t.kind == TokenKind::Ident) {
      auto it = macros_.find(t.text);
      if (it != macros_.end()) {
        if (t.depth >= kMaxExpansionDepth) Fail(t, "macro '" + t.text + "' expands into itself");
        const std::vector<Token>& body = it->second;
        // Backwards, because each token is pushed to the front: the first token of the body must
        // end up first.
        for (auto b = body.rbegin(); b != body.rend(); ++b) {
          Token copy = *b;
          // The copies take the place where the macro is used, so errors point there and not at
          // the #define.
          copy.file = t.file;
          copy.line = t.line;
          copy.depth = t.depth + 1;
          pending_.push_front(std::move(copy));
        }
        continue;
      }
    }
    return t;
  }
}

// Does for a #if line what Produce does for the main text, but by recursion into a list, because
// pending_ may hold tokens of the surrounding source. The depth limit bounds the recursion as
// well.
void Preprocessor::Expand(const Token& t, std::vector<Token>& out) const {
  if (t.kind == TokenKind::Ident) {
    auto it = macros_.find(t.text);
    if (it != macros_.end()) {
      if (t.depth >= kMaxExpansionDepth) Fail(t, "macro '" + t.text + "' expands into itself");
      for (const Token& b : it->second) {
        Token copy = b;
        copy.file = t.file;
        copy.line = t.line;
        copy.depth = t.depth + 1;
        Expand(copy, out);
      }
      return;
    }
  }
  out.push_back(t);
}

Token Preprocessor::RawNext() {
  for (;;) {
    if (files_.empty()) return end_;
    File& f = files_.back();
    Scanner s{f.text, f.pos, f.line, f.name};
    s.SkipBlanks();
    f.pos = s.pos;
    f.line = s.line;
    // A section must be closed in the file that opened it; the check runs before the file is left.
    if (s.AtEnd()) {
      if (!f.conditionals.empty()) {
        throw Error(*f.name, f.conditionals.back().line, "#if without #endif");
      }
      // Copied before pop_back destroys f. Files are popped up to the main one, so the final End
      // token is located at the end of the main file.
      end_.file = f.name;
      end_.line = f.line;
      files_.pop_back();
      continue;
    }
    char c = s.At();
    if (c == '\n') {
      ++f.pos;
      ++f.line;
      f.lineStart = true;
      continue;
    }
    // Blanks and comments before the '#' are allowed, as skipping them leaves lineStart set.
    if (c == '#' && f.lineStart) {
      ++f.pos;
      Directive(f);  // may push a file: f is not used after this
      continue;
    }
    if (Skipping() || f.headerOnly) {
      // Text that does not count: passed over up to the line end, minding comments and
      // quotes so that a '#' inside them does not start a directive.
      while (!s.AtEnd() && s.At() != '\n') {
        char d = s.At();
        if (d == '/' && (s.At(1) == '*' || s.At(1) == '/')) {
          s.SkipBlanks();
        } else if (d == '"' || d == '\'') {
          // Runs to the matching quote or the line end, whichever is first, so a lone apostrophe
          // in skipped text does not swallow the following lines.
          ++s.pos;
          while (!s.AtEnd() && s.At() != d && s.At() != '\n') {
            // Steps over an escaped character so that \" does not end the string. A newline is
            // left for the loop to stop at.
            if (s.At() == '\\' && s.At(1) != '\n') ++s.pos;
            ++s.pos;
          }
          if (s.At() == d) ++s.pos;
        } else {
          ++s.pos;
        }
      }
      f.pos = s.pos;
      f.line = s.line;
      f.lineStart = false;
      continue;
    }
    Token t;
    s.Lex(t);
    f.pos = s.pos;
    f.line = s.line;
    f.lineStart = false;
    return t;
  }
}

void Preprocessor::Directive(File& f) {
  const std::string* file = f.name;
  // Errors name the line where the directive begins, even if it is continued over several lines.
  int line = f.line;
  // The directive's logical line: continued by a backslash at the line end; comments
  // become blanks.
  std::string rest;
  Scanner s{f.text, f.pos, f.line, f.name};
  for (;;) {
    if (s.AtEnd() || s.At() == '\n') break;
    char c = s.At();
    if (c == '\\' && (s.At(1) == '\n' || (s.At(1) == '\r' && s.At(2) == '\n'))) {
      s.pos += s.At(1) == '\n' ? 2 : 3;
      ++s.line;
      // A blank takes the place of the join, which keeps the words on both sides apart.
      rest.push_back(' ');
    } else if (c == '/' && (s.At(1) == '/' || s.At(1) == '*')) {
      s.SkipBlanks();
      rest.push_back(' ');
    } else if (c == '"') {
      // Copied as it stands so that #include "a\b.h" keeps its backslash.
      rest.push_back(c);
      ++s.pos;
      while (!s.AtEnd() && s.At() != '"' && s.At() != '\n') {
        // Copies the backslash here and the quote below, so an escaped quote does not end the
        // string.
        if (s.At() == '\\' && s.At(1) == '"') rest.push_back(s.At()), ++s.pos;
        rest.push_back(s.At());
        ++s.pos;
      }
      if (s.At() == '"') rest.push_back('"'), ++s.pos;
    } else {
      rest.push_back(c);
      ++s.pos;
    }
  }
  // Stored before the directive runs, because Include may push a file and make f invalid. Reading
  // later resumes at the line end after the directive.
  f.pos = s.pos;
  f.line = s.line;
  f.lineStart = true;

  size_t p = 0;
  while (p < rest.size() && IsSpace(rest[p])) ++p;
  size_t nameStart = p;
  while (p < rest.size() && IsIdentChar(rest[p])) ++p;
  std::string name = rest.substr(nameStart, p - nameStart);
  // Begins right after the name, with its blank: Define needs that to tell "A(" from "A (", and
  // #error prints it as it stands.
  std::string args = rest.substr(p);

  auto& conds = f.conditionals;
  bool parentActive = conds.empty() || conds.back().active;
  auto fail = [&](const std::string& m) -> void { throw Error(*file, line, m); };

  if (name == "if" || name == "ifdef" || name == "ifndef") {
    // Starts inactive and not taken. The line is kept for the error about a missing #endif.
    Conditional c{false, false, false, line};
    if (parentActive) {
      if (name == "if") {
        // Evaluated in active text only, so a faulty expression in a skipped section does no harm.
        c.active = EvalCondition(args, file, line);
      } else {
        std::vector<Token> toks = LexLine(args, file, line);
        if (toks.size() != 1 || toks[0].kind != TokenKind::Ident) fail("#" + name + " needs one name");
        bool defined = macros_.count(toks[0].text) != 0;
        c.active = name == "ifdef" ? defined : !defined;
      }
      // taken records that some branch of this #if has been used. With #if 0, #elif 1, #else the
      // flag is set at the #elif, so the #else stays inactive.
      c.taken = c.active;
    } else {
      c.taken = true;  // nothing inside an inactive section is taken
    }
    conds.push_back(c);
    return;
  }
  if (name == "elif" || name == "else" || name == "endif") {
    if (conds.empty()) fail("#" + name + " without #if");
    Conditional& c = conds.back();
    if (name == "endif") {
      conds.pop_back();
      return;
    }
    if (c.sawElse) fail("#" + name + " after #else");
    // The section around this #if is one below the top; c itself may be inactive just because its
    // branch was not chosen.
    bool outerActive = conds.size() < 2 || conds[conds.size() - 2].active;
    if (name == "else") {
      c.sawElse = true;
      c.active = outerActive && !c.taken;
    } else {
      // The order matters: after a taken branch, or in skipped text, the condition is not
      // evaluated and cannot fail.
      c.active = outerActive && !c.taken && EvalCondition(args, file, line);
    }
    if (c.active) c.taken = true;
    return;
  }
  // Comes after the conditionals, which must be counted in skipped text too so that each #endif
  // closes the right #if.
  if (!parentActive) return;  // other directives in skipped text do nothing

  if (name == "define") {
    Define(args, file, line);
  } else if (name == "undef") {
    std::vector<Token> toks = LexLine(args, file, line);
    if (toks.size() != 1 || toks[0].kind != TokenKind::Ident) fail("#undef needs one name");
    macros_.erase(toks[0].text);
  } else if (name == "include") {
    Include(args, file, line);
  } else if (name == "pragma") {
    std::vector<Token> toks = LexLine(args, file, line);
    if (!toks.empty() && toks[0].IsIdent("once")) {
      std::error_code ec;
      fs::path abs = fs::absolute(*file, ec);
      // The key must be built as in Include, which looks the file up by its absolute, normalized
      // name.
      once_.insert(ec ? *file : abs.lexically_normal().string());
    }
    // Other pragmas (code pages and the like) mean nothing here: sources are UTF-8.
  } else if (name == "error") {
    fail("#error" + args);
  } else if (name.empty() && args.find_first_not_of(" \t\r") == std::string::npos) {
    // A lone '#' is allowed.
  } else {
    fail("unknown directive #" + name);
  }
}

void Preprocessor::Define(const std::string& rest, const std::string* file, int line) {
  size_t p = 0;
  while (p < rest.size() && IsSpace(rest[p])) ++p;
  size_t start = p;
  if (p >= rest.size() || !IsIdentStart(rest[p])) throw Error(*file, line, "#define needs a name");
  while (p < rest.size() && IsIdentChar(rest[p])) ++p;
  std::string name = rest.substr(start, p - start);
  // Only a parenthesis directly after the name means arguments; #define A (1) has a blank and is
  // an ordinary body.
  if (p < rest.size() && rest[p] == '(') {
    throw Error(*file, line, "macros with arguments are not supported (#define " + name + ")");
  }
  // The body is split into tokens now but expanded at each use, so it may name macros that are
  // defined later. A second #define replaces the first.
  macros_[name] = LexLine(rest.substr(p), file, line);
}

bool Preprocessor::EvalCondition(const std::string& rest, const std::string* file, int line) {
  std::vector<Token> raw = LexLine(rest, file, line);
  std::vector<Token> expanded;
  for (size_t i = 0; i < raw.size(); ++i) {
    // Handled before expansion, which would replace the name by its body. With A defined as 3,
    // "defined(A) && A > 2" becomes "1 && 3 > 2" and is true.
    if (raw[i].IsIdent("defined")) {
      bool paren = i + 1 < raw.size() && raw[i + 1].IsPunct("(");
      size_t n = paren ? i + 2 : i + 1;
      if (n >= raw.size() || raw[n].kind != TokenKind::Ident ||
          (paren && (n + 1 >= raw.size() || !raw[n + 1].IsPunct(")")))) {
        throw Error(*file, line, "bad use of 'defined'");
      }
      Token v = raw[i];
      v.kind = TokenKind::Number;
      v.number = macros_.count(raw[n].text) ? 1 : 0;
      v.text = v.number ? "1" : "0";
      expanded.push_back(v);
      // Stops on the last token used; the loop's ++i moves past it.
      i = paren ? n + 1 : n;
      continue;
    }
    Expand(raw[i], expanded);
  }
  // Also reached when the line has just a macro with an empty body.
  if (expanded.empty()) throw Error(*file, line, "#if needs an expression");
  VectorSource src(std::move(expanded), file, line);
  Value v = ParseExpression(src, ExprMode::Condition);
  if (src.Peek().kind != TokenKind::End) src.Fail(src.Peek(), "unexpected text after the #if expression");
  return v.value != 0;
}

void Preprocessor::Include(const std::string& rest, const std::string* file, int line) {
  size_t p = rest.find_first_not_of(" \t\r");
  if (p == std::string::npos) throw Error(*file, line, "#include needs a file name");
  char open = rest[p];
  // Both forms are searched in the same way; the opening character just decides which one ends the
  // name. The name is taken literally, without macro expansion.
  char close = open == '"' ? '"' : open == '<' ? '>' : '\0';
  size_t end = close ? rest.find(close, p + 1) : std::string::npos;
  if (!close || end == std::string::npos) throw Error(*file, line, "#include needs \"file\" or <file>");
  std::string name = rest.substr(p + 1, end - p - 1);
  // Comments are blanks by now, so one after the file name is accepted.
  if (rest.find_first_not_of(" \t\r", end + 1) != std::string::npos) {
    throw Error(*file, line, "unexpected text after the #include file name");
  }
  Token where;
  where.file = file;
  where.line = line;
  std::string path = ResolveFile(name, where);
  dependencies_.pop_back();  // recorded again when the file is read below
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  if (once_.count(ec ? path : abs.lexically_normal().string())) return;
  std::string text;
  if (!ReadWholeFile(path, text)) throw Error(*file, line, "cannot read " + path);
  PushFile(path, std::move(text), file, line);
}

}  // namespace vrrc
