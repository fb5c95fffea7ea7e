// Reading resource sources: files, #include, #define, conditional sections and tokens.
#pragma once
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vrrc {

// A compile error, located at a file and line. what() is "file:line: message".
class Error : public std::runtime_error {
 public:
  Error(const std::string& file, int line, const std::string& message);
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  const std::string& message() const { return message_; }

 private:
  std::string file_;
  int line_;
  std::string message_;
};

enum class TokenKind { End, Ident, Number, String, Punct };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;     // identifier or punctuation; spelling of a number
  uint32_t number = 0;  // value of a number
  bool isLong = false;  // number written with an L suffix
  std::u16string str;   // value of a string literal
  bool wide = false;    // L"..." string
  const std::string* file = nullptr;
  int line = 0;
  int depth = 0;  // how many macro expansions produced it

  bool Is(TokenKind k, const char* t) const { return kind == k && text == t; }
  bool IsIdent(const char* t) const { return Is(TokenKind::Ident, t); }
  bool IsPunct(const char* t) const { return Is(TokenKind::Punct, t); }
};

// Where tokens come from: the preprocessor, or a fixed list (the tokens of an #if).
class TokenSource {
 public:
  virtual ~TokenSource() = default;
  virtual const Token& Peek(size_t ahead = 0) = 0;
  virtual Token Next() = 0;
  // The token Next returned last.
  virtual const Token& Last() const = 0;
  [[noreturn]] void Fail(const Token& at, const std::string& message) const;
  // "Expected ..." errors: at the next token, or at the end of the line before it when
  // the next token is on a later line.
  [[noreturn]] void FailExpected(const std::string& message);
};

struct Options {
  std::vector<std::string> includeDirs;
  std::vector<std::pair<std::string, std::string>> defines;  // NAME, value text
};

// Macro-expanded tokens of a source file and the files it includes. Files named *.h
// (*.hh, *.hpp, *.hxx) contribute only their preprocessor directives, so an id header
// can be shared with C++ code.
class Preprocessor : public TokenSource {
 public:
  explicit Preprocessor(const Options& options);

  void OpenFile(const std::string& path);
  void OpenText(const std::string& text, const std::string& name);

  const Token& Peek(size_t ahead = 0) override;
  Token Next() override;
  const Token& Last() const override { return last_; }

  // A file named in the source: searched beside the file that names it, then in the
  // include folders. Recorded as a dependency.
  std::string ResolveFile(const std::string& name, const Token& where);
  // Every file read (sources, headers, files of resources), absolute.
  const std::vector<std::string>& Dependencies() const { return dependencies_; }

 private:
  struct Conditional {
    bool active;  // this branch is taken
    bool taken;   // some branch of this #if was taken
    bool sawElse;
    int line;
  };
  struct File {
    const std::string* name;
    std::string dir;
    std::string text;
    size_t pos = 0;
    int line = 1;
    bool lineStart = true;
    bool headerOnly = false;
    std::vector<Conditional> conditionals;
  };

  Token Produce();
  Token RawNext();
  bool Skipping() const;
  void Directive(File& f);
  void Define(const std::string& rest, const std::string* file, int line);
  bool EvalCondition(const std::string& rest, const std::string* file, int line);
  void Include(const std::string& rest, const std::string* file, int line);
  void PushFile(const std::string& path, std::string text, const std::string* from, int line);
  void Expand(const Token& t, std::vector<Token>& out) const;
  const std::string* Intern(const std::string& name);

  std::vector<File> files_;
  std::deque<Token> ahead_;    // expanded tokens looked at but not taken
  std::deque<Token> pending_;  // macro bodies still to be expanded
  std::map<std::string, std::vector<Token>> macros_;
  std::set<std::string> once_;
  std::list<std::string> names_;
  std::vector<std::string> dependencies_;
  std::vector<std::string> includeDirs_;
  Token end_;
  Token last_;
};

}  // namespace vrrc
