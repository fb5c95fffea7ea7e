// The filter-expression compiler: a scanner that recognises values by the default formats,
// a table-driven LALR(1) parser whose grammar has error productions with their own
// messages, and a tree builder that types constants by the field they are compared with.
// The result is the engine's filter-expression block.
#include "coresvc/fltcomp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "coresvc/appinfo.h"
#include "dbengine.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include "coresvc/resload.h"
#include "coresvc/tablelink.h"
#include "vrplat/lebytes.h"

namespace coresvc::flt {
namespace {

#include "fltgram.inc"

// Resource strings.
enum : UINT {
  kStrKeywords = 26400,  // 26400-26411
  // LogFailure puts the specific message in place of this text's "%s".
  kStrNotValidWhy = 25564,
  // The texts from here to kStrAfterModulo belong to the grammar's error productions: Reduce picks
  // one by the operator after which the operand was wrong.
  kStrAfterComma = 26041,
  kStrAfterAnd = 26042,
  kStrAfterOr = 26043,
  kStrAfterNot = 26044,
  kStrAfterGt = 26045,
  kStrAfterGe = 26046,
  kStrAfterLt = 26047,
  kStrAfterLe = 26048,
  kStrAfterEq = 26049,
  kStrAfterNe = 26050,
  kStrAfterPlus = 26051,
  kStrAfterMinus = 26052,
  kStrAfterTimes = 26053,
  kStrAfterDivide = 26054,
  kStrAfterModulo = 26055,
  // This group reports a constant that does not convert to the type it is compared with;
  // FailureText chooses among them.
  kStrNoInt16 = 26056,
  kStrNoUInt16 = 26057,
  kStrNoInt32 = 26058,
  kStrNoUInt32 = 26059,
  kStrNoBool = 26060,
  kStrNoDate = 26061,
  kStrNoTime = 26062,
  kStrNoTimeStamp = 26063,
  kStrNoFloat = 26064,
  // Also FailureText's answer for a type without filter support, by which Convert knows not to try
  // the conversion.
  kStrNoFilters = 26065,
  kStrCloseParen = 26067,
};

// Token texts must stay below this size, so 1023 characters pass and 1024 give kTokBadString.
constexpr size_t kTokenArea = 1024;
constexpr size_t kMessageSize = 512;
// Limits the parser's stack and also the depth to which Retype descends.
constexpr int kStackSize = 500;

// Node classes and operators of the engine's block.
enum : DWORD { kUnary = 1, kBinary = 2, kCompare = 3, kFieldNode = 4, kConstNode = 5 };
// The numeric order matters: Retype tests the ranges kOpEq to kOpLe and kOpAdd to kOpMod, and
// Binary takes kOpAdd and above as arithmetic.
enum : DWORD {
  kOpIsBlank = 1,
  kOpNotBlank = 2,
  kOpEq = 3,
  kOpNe = 4,
  kOpGt = 5,
  kOpLt = 6,
  kOpGe = 7,
  kOpLe = 8,
  kOpNot = 9,
  kOpAnd = 10,
  kOpOr = 11,
  kOpField = 13,
  kOpConst = 14,
  kOpNegate = 15,
  kOpAdd = 16,
  kOpSub = 17,
  kOpMul = 18,
  kOpDiv = 19,
  kOpMod = 20,
};
// Unknown and text both count as undecided in Unify, where they give way to the other operand's
// type.
constexpr DWORD kTypeUnknown = 0, kTypeText = 1, kTypeLogical = 4;

// ---- The keyword table: loaded once per process ------------------------------------------------
struct Keywords {
  bool loaded = false;
  char pool[256] = {};
  // These pointers lead into pool of the same object, so the table is handed out by reference; a
  // copy would still point into the original.
  const char* entries[12] = {};
};
Keywords& KeywordTable() {
  static Keywords k;
  return k;
}
// The twelve strings are two runs of six in this order, so entry 7 has index 7 % 6 = 1 and means
// kTokOr.
constexpr int kKeywordTokens[6] = {kTokAnd, kTokOr, kTokNot, kTokToday, kTokNow, kTokBlank};

void LoadKeywords() {
  Keywords& k = KeywordTable();
  if (k.loaded) return;
  size_t used = 0;
  for (int i = 0; i < 12; i++) {
    char text[256];
    int n = APloadStringA(nullptr, kStrKeywords + i, text, sizeof text);
    // A missing string leaves its entry null, which KeywordOf skips.
    if (n <= 0) continue;
    // Stays within 255 bytes, terminators included: with 250 used, a keyword of 4 characters still
    // fits and one of 5 ends the loading.
    if (used + size_t(n) + 1 > 255) break;
    std::memcpy(k.pool + used, text, size_t(n) + 1);
    k.entries[i] = k.pool + used;
    used += size_t(n) + 1;
  }
  // If no string could be loaded the flag stays false, and the next compilation tries again.
  k.loaded = used > 0;
}

// The keyword token of a word, 0 when it is none (the last matching entry wins).
int KeywordOf(const std::string& word) {
  const Keywords& k = KeywordTable();
  int found = 0;
  for (int i = 0; i < 12; i++)
    if (k.entries[i] && k.entries[i][0] && lstrcmpiA(k.entries[i], word.c_str()) == 0) found = kKeywordTokens[i % 6];
  return found;
}

WORD Handle(const char* name) {
  WORD h = 0;
  FmtGetFormatOfName(name, 0, &h);
  return h;
}

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsControl(int c) { return c > 0 && c < 0x20 && !IsSpace(c); }
// The test for zero is needed because strchr also finds the terminator of its string.
bool IsWordStop(int c) { return c && std::strchr(",*/%()+-[]<>=\"", c) != nullptr; }

// ---- The scanner ------------------------------------------------------------------------------------
class Scanner {
 public:
  // The scanner keeps a reference to the view and a pointer into the text, so both must outlive
  // it. A null text scans as empty.
  Scanner(const TableView& view, const char* text) : view_(view), src_(text ? text : ""), len_(std::strlen(src_)) {}

  // The index of the next character to read.
  int ReadPosition() const { return int(p_ < len_ ? p_ + 1 : len_); }
  bool Stopped() const { return stop_; }
  // Makes Next answer end of input from now on, which brings the parser to its end after the first
  // message.
  void Stop() { stop_ = true; }

  // The field number of a name (ANSI), 0 when it is none. In restructure mode the new name
  // is written to *spelling.
  WORD FieldOf(const std::string& name, std::string* spelling) const {
    if (name.empty()) return 0;
    // In restructure mode there is no real field number: 1 merely says that the name is known, and
    // the spelling carries the result.
    if (view_.renamed) {
      std::string fresh;
      if (!view_.renamed(name.c_str(), &fresh)) return 0;
      if (spelling) *spelling = fresh;
      return 1;
    }
    std::string native = ToTable(view_.ld, name);
    for (WORD i = 0; i < view_.fieldCount; i++) {
      // A field name may fill its 32 bytes without a terminator, so a 33rd byte is added before
      // comparing.
      char own[33];
      std::memcpy(own, view_.fields[i].name, 32);
      own[32] = 0;
      if (own[0] && lstrcmpiA(own, native.c_str()) == 0) {
        if (spelling) *spelling = ToAnsi(view_.ld, own);
        return WORD(i + 1);
      }
    }
    return 0;
  }

  // The order of the tests decides the meaning. Signs are split off before Value sees the text, so
  // "-5" arrives as a minus and "5", which Reduce joins again. Kind 0 means end of input or a
  // stopped scanner.
  int Next(Token* t) {
    t->text.clear();
    while (p_ < len_ && IsSpace(Char(p_))) p_++;
    if (p_ >= len_ || stop_) return t->kind = 0;
    int c = Char(p_);
    if (c == '"') return t->kind = Quoted(t);
    if (c == '[') return t->kind = Bracketed(t);
    if (c == '<' || c == '>' || c == '=') {
      int d = p_ + 1 < len_ ? Char(p_ + 1) : 0;
      p_++;
      if (c == '<' && d == '=') return p_++, t->text = "<=", t->kind = kTokLe;
      if (c == '>' && d == '=') return p_++, t->text = ">=", t->kind = kTokGe;
      if (c == '<' && d == '>') return p_++, t->text = "<>", t->kind = kTokNe;
      t->text = std::string(1, char(c));
      return t->kind = c == '<' ? kTokLt : c == '>' ? kTokGt : kTokEq;
    }
    // These characters are tokens by themselves, with the character code as the kind.
    if (std::strchr(",*/%+()-", c) || IsControl(c)) {
      p_++;
      t->text = std::string(1, char(c));
      return t->kind = c;
    }
    // Values go before words, because Words would take the start of a date or time as plain text.
    int kind = Value(t);
    if (kind) return t->kind = kind;
    return t->kind = Words(t);
  }

 private:
  int Char(size_t i) const { return static_cast<unsigned char>(src_[i]); }

  int Quoted(Token* t) {
    p_++;
    std::string s;
    while (p_ < len_) {
      int c = Char(p_);
      // A backslash takes the next character literally, so "a\"b" between quotes yields a"b.
      if (c == '\\' && p_ + 1 < len_) {
        s += src_[p_ + 1];
        p_ += 2;
        continue;
      }
      if (c == '"') {
        p_++;
        if (s.size() >= kTokenArea) return kTokBadString;
        t->text = s;
        return kTokString;
      }
      s += char(c);
      p_++;
    }
    // Reached when the closing quote is missing. The rest of the input has been consumed by then,
    // and the parser receives the error token.
    t->text = s.size() < kTokenArea ? s : std::string();
    return kTokBadString;
  }

  int Bracketed(Token* t) {
    p_++;
    size_t start = p_;
    while (p_ < len_ && src_[p_] != ']') p_++;
    std::string name(src_ + start, p_ - start);
    if (p_ < len_) p_++;
    if (name.size() >= kTokenArea) return kTokBadString;
    std::string own;
    // A field's own spelling replaces the typed one. A bracketed name that is no field falls back
    // to an ordinary word.
    if (FieldOf(name, &own)) {
      t->text = own;
      return kTokBrField;
    }
    t->text = name;
    return kTokWord;
  }

  // A timestamp, time, date or number by the default formats; 0 when none fits.
  int Value(Token* t) {
    const char* rest = src_ + p_;
    struct Attempt {
      int kind;
      const char* format;
      int what;  // 0 timestamp, 1 time, 2 date, 3 number
    };
    // The first format that fits wins, not the longest match. Timestamps therefore go before times
    // and dates, which could match just a part of one. Numbers are returned as words, so that
    // their type can come from the field they are compared with.
    static const Attempt kAttempts[] = {{kTokTimeStamp, "Win. Timestamp", 0},
                                        {kTokTime, "Windows Time", 1},
                                        {kTokDate, "Windows Short", 2},
                                        {kTokWord, "Windows #", 3},
                                        {kTokWord, "General", 3}};
    size_t restLen = len_ - p_;
    for (const Attempt& a : kAttempts) {
      WORD h = Handle(a.format);
      int count = 0;
      DWORD r;
      if (a.what == 0) {
        double v;
        r = ParseTimeStamp2(&v, nullptr, rest, h, &count);
      } else if (a.what == 1) {
        LONG v;
        r = ParseTime2(&v, nullptr, rest, h, &count);
      } else if (a.what == 2) {
        LONG v;
        r = ParseDate2(&v, nullptr, rest, h, &count);
      } else {
        double v;
        r = ParseDouble2(&v, nullptr, rest, h, &count);
      }
      size_t used;
      // Success means that the format took the whole rest. An invalid character after count good
      // ones means that the value ends there, so that prefix is the token.
      if (r == 0)
        used = restLen;
      else if (r == FMTERR_INVALID_CHAR && count > 0)
        used = size_t(count) < restLen ? size_t(count) : restLen;
      else
        continue;
      std::string text(rest, used);
      // A number must end in a digit. If the format also accepts the comma in "12,", the text is
      // cut back to "12" and the comma is left for the next token.
      if (a.what == 3)
        while (!text.empty() && !(text.back() >= '0' && text.back() <= '9')) text.pop_back();
      size_t consumed = text.size();
      // For dates and times the accepted length is consumed in full, including spaces that are
      // then trimmed from the text.
      if (a.what != 3) consumed = used;
      while (!text.empty() && IsSpace(static_cast<unsigned char>(text.back()))) text.pop_back();
      if (text.empty()) continue;
      if (text.size() >= kTokenArea) return kTokBadString;
      p_ += consumed;
      t->text = text;
      return a.kind;
    }
    return 0;
  }

  // Words up to a keyword, a field name, a partial-match word or a stop character.
  int Words(Token* t) {
    // Collects several words into one token, so New York is a single constant. With "or" as a
    // keyword, "New York or Boston" gives "New York", then the keyword, then "Boston".
    std::string token;
    bool first = true;
    for (;;) {
      size_t wordStart = p_;
      std::string word;
      while (p_ < len_) {
        int c = Char(p_);
        if (IsSpace(c) || IsControl(c)) break;
        // A backslash lets a stop character or a space be part of a word.
        if (c == '\\' && p_ + 1 < len_) {
          word += src_[p_ + 1];
          p_ += 2;
          continue;
        }
        if (IsWordStop(c)) break;
        word += char(c);
        p_++;
      }
      int keyword = word.empty() ? 0 : KeywordOf(word);
      // A trailing ".." marks a partial match: "Sm.." becomes kTokDotDot with the text "Sm". Such
      // a word is not looked up as a field.
      bool dotdot = word.size() >= 2 && word.compare(word.size() - 2, 2, "..") == 0;
      std::string own;
      WORD field = keyword || dotdot ? 0 : FieldOf(word, &own);
      if (keyword || field) {
        if (first) {
          t->text = field ? own : word;
          return field ? kTokField : keyword;
        }
        // A keyword or field name after other words ends the token. Going back to its start lets
        // the next call read it as a first word.
        p_ = wordStart;
        break;
      }
      if (dotdot) {
        token += word.substr(0, word.size() - 2);
        if (token.size() >= kTokenArea) return kTokBadString;
        t->text = token;
        return kTokDotDot;
      }
      token += word;
      if (token.size() >= kTokenArea) return kTokBadString;
      first = false;
      // Spaces join the next word when one follows.
      size_t q = p_;
      while (q < len_ && IsSpace(Char(q))) q++;
      if (q >= len_ || word.empty() || IsControl(Char(q)) || IsWordStop(Char(q))) break;
      // The spaces between two words are kept as typed, since they are part of the constant.
      token.append(src_ + p_, q - p_);
      p_ = q;
    }
    while (!token.empty() && IsSpace(static_cast<unsigned char>(token.back()))) token.pop_back();
    // Nothing was collected, as with a stray "]". One character is skipped so that the scan
    // advances; otherwise the next call would stop at the same place.
    if (token.empty()) {
      // A character that starts no word (a lone backslash at the end).
      if (p_ < len_) p_++;
      t->text.clear();
      return kTokBadString;
    }
    t->text = token;
    return kTokWord;
  }

  const TableView& view_;
  const char* src_;
  size_t len_;
  size_t p_ = 0;
  bool stop_ = false;
};

// ---- The tree builder -----------------------------------------------------------------------------
struct Operand {
  DWORD type = kTypeUnknown;
  // Constants wait as text because their type depends on the operand they meet later.
  bool pending = false;  // a constant not yet turned into a node
  std::string text;      // its text
  // Offset of the node from the start of nodes_, valid once the operand is no longer pending.
  DWORD node = 0;
  // The number of the field, from 1, whose formats may convert the other side; -1 for constants
  // and results.
  SHORT field = -1;
};

// The node array is stored little-endian.
using vrplat::le::Put16;
using vrplat::le::Put32;

// Builds the block in one pass. The parser calls Reduce for each rule, which pops operands from
// operands_, appends nodes and literals to their two areas and pushes the result. Run must succeed
// before Finish is called; after a failure Message and Position describe it. Without build, the
// syntax is checked and fields are marked, but no tree arises.
class Compiler {
 public:
  Compiler(const TableView& view, APInfo* app, WORD field, const char* text, bool build, WORD* used)
      : view_(view), app_(app), field_(field), build_(build), used_(used), scan_(view, text) {
    // Reserves the first 16 bytes, the size of the largest node, for the root that Finish copies
    // there.
    nodes_.assign(16, 0);
  }

  // 0 on success; otherwise the compilation failed (message or abort).
  bool Run() {
    LoadKeywords();
    // The implicit field counts as used even when the expression does not name it.
    if (used_) Mark(field_);
    bool ok = Parse();
    // Both tests are needed: an error production lets the parse finish normally and leaves a
    // message behind.
    return ok && message_.empty();
  }
  const std::string& Message() const { return message_; }
  int Position() const { return scan_.ReadPosition(); }

  // The finished block: false when other than one operand remains.
  bool Finish(std::vector<BYTE>* out) {
    if (operands_.size() != 1 || operands_[0].pending) return false;
    // The block is a 10-byte header, the nodes and the literals. For "> 5" on a SHORT field "Age",
    // the nodes take 16 + 12 + 14 + 12 = 54 bytes and the literals 4 + 2, so the total is 70 and
    // the literals start at 64.
    size_t nodeSize = nodes_.size(), total = 10 + nodeSize + lits_.size();
    // Size and offsets are stored in 16 bits, so a larger block cannot be described.
    if (total > 0xFFFF) return false;
    out->assign(total, 0);
    BYTE* b = out->data();
    Put16(b + 0, 0);
    Put16(b + 2, WORD(total));
    Put16(b + 4, count_);
    Put16(b + 6, 10);
    Put16(b + 8, WORD(10 + nodeSize));
    std::memcpy(b + 10, nodes_.data(), nodeSize);
    DWORD root = operands_[0].node;
    // A root at the end of the area may be shorter than 16 bytes. In the "Age" example it lies at
    // 42 of 54, so 12 bytes are copied and the rest of the reserved place stays zero.
    size_t n = root + 16 <= nodeSize ? 16 : nodeSize - root;
    std::memset(b + 10, 0, 16);
    std::memcpy(b + 10, nodes_.data() + root, n);
    if (!lits_.empty()) std::memcpy(b + 10 + nodeSize, lits_.data(), lits_.size());
    return true;
  }
  bool TooLarge() const { return tooLarge_; }

 private:
  WORD Get16(DWORD off) const { return vrplat::le::Get16(nodes_.data() + off); }
  DWORD Get32(DWORD off) const { return vrplat::le::Get32(nodes_.data() + off); }

  void Mark(WORD n) {
    // Writes the zero-based number into the field's own slot, so the caller's array needs one slot
    // per field. Slots of unused fields keep what the caller put there.
    if (used_ && n >= 1) used_[n - 1] = WORD(n - 1);
  }

  void SetMessage(UINT id, const std::string& arg = std::string()) {
    // The first message wins, since later ones would be consequences of the same error.
    if (!message_.empty()) return;
    std::string text = Text(id);
    size_t at = text.find("%s");
    if (at != std::string::npos) text = text.substr(0, at) + arg + text.substr(at + 2);
    if (text.size() >= kMessageSize) text.resize(kMessageSize - 1);
    // An empty message would look like success to Run, so a missing resource becomes "?".
    message_ = text.empty() ? std::string("?") : text;
    scan_.Stop();
  }

  // Node and literal areas; offsets are 16-bit.
  DWORD AppendNode(const BYTE* bytes, size_t size) {
    DWORD off = DWORD(nodes_.size());
    // The bytes are still appended, because the callers go on to use the offset. Parse gives up
    // after the current reduction when it sees the flag.
    if (off + size > 0xFFFF) tooLarge_ = true;
    nodes_.insert(nodes_.end(), bytes, bytes + size);
    count_++;
    return off;
  }
  WORD AppendLiteral(const void* bytes, size_t size) {
    size_t off = lits_.size();
    if (off + size > 0xFFFF) tooLarge_ = true;
    const BYTE* b = static_cast<const BYTE*>(bytes);
    lits_.insert(lits_.end(), b, b + size);
    return WORD(off);
  }

  WORD FieldType(WORD n) const { return n >= 1 && n <= view_.fieldCount ? view_.fields[n - 1].type : 0; }

  void PushField(WORD n) {
    // Marking comes before the test of build_, because a mere check must also report the fields
    // used.
    Mark(n);
    if (!build_ || n < 1 || n > view_.fieldCount) return;
    char name[33];
    std::memcpy(name, view_.fields[n - 1].name, 32);
    name[32] = 0;
    // The node carries both the field's number and the offset of its name in the literal area.
    WORD lit = AppendLiteral(name, std::strlen(name) + 1);
    BYTE node[12] = {};
    Put32(node, kFieldNode);
    Put32(node + 4, kOpField);
    Put16(node + 8, n);
    Put16(node + 10, lit);
    Operand o;
    o.type = FieldType(n);
    o.node = AppendNode(node, sizeof node);
    o.field = SHORT(n);
    operands_.push_back(o);
  }
  void PushConstant(DWORD type, const std::string& text) {
    if (!build_) return;
    Operand o;
    o.type = type;
    o.pending = true;
    o.text = text;
    // A placeholder until Convert creates the node.
    o.node = 0xFFFF;
    operands_.push_back(o);
  }
  bool Pop(Operand* o) {
    // An empty stack makes the reduction fail without a message, and Parse then aborts.
    if (operands_.empty()) return false;
    *o = operands_.back();
    operands_.pop_back();
    return true;
  }

  FieldFormats FormatsOf(SHORT field) const {
    FieldFormats f;
    if (field >= 1 && view_.formats) view_.formats(WORD(field), &f);
    return f;
  }

  // Parses text as type t into the value bytes; false when it does not convert. With
  // defaultsOnly the field's formats are not used.
  bool ParseValue(DWORD t, const std::string& text, const FieldFormats& ff, SHORT field, std::vector<BYTE>* value,
                  WORD* size) {
    const char* s = text.c_str();
    // Stores the value's raw bytes and their count. The cases below use the comma operator to
    // store and return true in one statement.
    auto bytes = [&](const void* p, size_t n) {
      value->assign(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
      *size = WORD(n);
    };
    switch (t) {
      case ZQE_FLD_DATE: {
        LONG d = 0;
        // The default format goes first, because date tokens and the text made by Today are
        // written in it. The field's own format is the second choice.
        if (ParseDate(&d, nullptr, s, Handle("Windows Short")) == 0 ||
            (ff.date && ParseDate(&d, nullptr, s, ff.date) == 0))
          return bytes(&d, 4), true;
        return false;
      }
      case ZQE_FLD_LOGICAL: {
        WORD w = 0;
        if (ParseBool(&w, nullptr, s, ff.logical ? ff.logical : Handle("True/False")) != 0) return false;
        // The parsed 16-bit value is widened, since a logical constant is stored in four bytes.
        DWORD d = w;
        return bytes(&d, 4), true;
      }
      case ZQE_FLD_SHORT: {
        SHORT v = 0;
        if (ParseShortInt(&v, nullptr, s, ff.number ? ff.number : Handle("Integer")) != 0) return false;
        return bytes(&v, 2), true;
      }
      case ZQE_FLD_LONG: {
        LONG v = 0;
        if (ParseLongInt(&v, nullptr, s, ff.number ? ff.number : Handle("Integer")) != 0) return false;
        return bytes(&v, 4), true;
      }
      case ZQE_FLD_USHORT: {
        // Parsed as a signed 32-bit number and then checked: 40000 is too large for a SHORT but
        // valid here, while -1 and 70000 are refused. It is stored in four bytes.
        LONG v = 0;
        if (ParseLongInt(&v, nullptr, s, ff.number ? ff.number : Handle("Integer")) != 0 || v < 0 || v > 0xFFFF)
          return false;
        DWORD d = DWORD(v);
        return bytes(&d, 4), true;
      }
      case ZQE_FLD_ULONG: {
        // A LONG ends at 2147483647, so 3000000000 has to be read as a double. The negated
        // comparison also refuses a NaN, the range is tested before the cast, and the last test
        // refuses fractions: 1.5 becomes 1 and differs.
        double v = 0;
        if (ParseDouble(&v, nullptr, s, ff.number ? ff.number : Handle("Integer")) != 0 || !(v >= 0) ||
            v > 4294967295.0 || v != double(DWORD(v)))
          return false;
        DWORD d = DWORD(v);
        return bytes(&d, 4), true;
      }
      case ZQE_FLD_NUMBER: {
        double v = 0;
        if (ParseDouble(&v, nullptr, s, ff.number ? ff.number : Handle("Windows #")) != 0) return false;
        return bytes(&v, 8), true;
      }
      case ZQE_FLD_BCD: {
        double v = 0;
        if (ParseDouble(&v, nullptr, s, ff.number ? ff.number : Handle("Windows #")) != 0) return false;
        WORD places = 0;
        // The field's definition supplies the number of decimal places; without a field it is 0.
        if (field >= 1 && field <= view_.fieldCount) places = WORD(view_.fields[field - 1].units2);
        ZqeBcd bcd{};
        if (coresvc::db::Engine().floatToBcd(&v, 32, places, &bcd) != ZQE_OK) return false;
        return bytes(&bcd, sizeof bcd), true;
      }
      case ZQE_FLD_TIME: {
        double stamp = 0;
        LONG time = 0;
        // A full timestamp is accepted for a time field and its time part is kept, so the text
        // produced for the current moment can be compared with one.
        if (ParseTimeStamp(&stamp, nullptr, s, Handle("Win. Timestamp")) == 0) {
          LONG date = 0;
          if (TimeStampToTimeDate(&date, &time, stamp) == 0) return bytes(&time, 4), true;
        }
        if ((ff.time && ParseTime(&time, nullptr, s, ff.time) == 0) ||
            ParseTime(&time, nullptr, s, Handle("Windows Time")) == 0)
          return bytes(&time, 4), true;
        return false;
      }
      case ZQE_FLD_TIMESTAMP: {
        double stamp = 0;
        if (ParseTimeStamp(&stamp, nullptr, s, ff.timestamp ? ff.timestamp : Handle("Win. Timestamp")) != 0)
          return false;
        return bytes(&stamp, 8), true;
      }
    }
    return false;
  }

  static UINT FailureText(DWORD t) {
    switch (t) {
      case ZQE_FLD_DATE: return kStrNoDate;
      case ZQE_FLD_LOGICAL: return kStrNoBool;
      case ZQE_FLD_SHORT: return kStrNoInt16;
      case ZQE_FLD_LONG: return kStrNoInt32;
      case ZQE_FLD_NUMBER:
      case ZQE_FLD_BCD: return kStrNoFloat;
      case ZQE_FLD_TIME: return kStrNoTime;
      case ZQE_FLD_TIMESTAMP: return kStrNoTimeStamp;
      case ZQE_FLD_USHORT: return kStrNoUInt16;
      case ZQE_FLD_ULONG: return kStrNoUInt32;
    }
    return kStrNoFilters;
  }

  // Size at offset 10 and literal offset at 12 are read back by Partial and Retype, so the layout
  // must match in all three.
  void ConstNode(BYTE* node, DWORD t, WORD size, WORD lit) {
    Put32(node, kConstNode);
    Put32(node + 4, kOpConst);
    Put16(node + 8, WORD(t));
    Put16(node + 10, size);
    Put16(node + 12, lit);
  }

  // Turns a pending constant into a constant node of type t.
  bool Convert(Operand& o, DWORD t, SHORT formatsField) {
    // Operands that already have a node are left alone, so callers may pass both sides without
    // checking.
    if (!o.pending) return true;
    BYTE node[14] = {};
    if (t == kTypeText || t == kTypeUnknown) {
      std::string native = ToTable(view_.ld, o.text);
      WORD lit = AppendLiteral(native.c_str(), native.size() + 1);
      // The terminator is stored but not counted: "Oslo" takes five literal bytes and has size 4.
      // Partial relies on this size as the length to compare.
      ConstNode(node, kTypeText, WORD(native.size()), lit);
      o.type = kTypeText;
    } else {
      std::vector<BYTE> value;
      WORD size = 0;
      UINT failure = FailureText(t);
      // Unsupported types skip the parsing and go straight to their message.
      bool ok = failure != kStrNoFilters && ParseValue(t, o.text, FormatsOf(formatsField), formatsField, &value, &size);
      if (!ok) {
        SetMessage(failure, o.text);
        return false;
      }
      WORD lit = AppendLiteral(value.data(), value.size());
      ConstNode(node, t, size, lit);
      o.type = t;
    }
    o.node = AppendNode(node, sizeof node);
    o.pending = false;
    return true;
  }

  // Pushes type t into the text constants built inside the node at off.
  void Retype(DWORD off, DWORD t, int depth = 0) {
    // The depth limit and the bounds test end the descent on a very deep tree or an offset outside
    // the area.
    if (depth > kStackSize || off + 8 > nodes_.size()) return;
    DWORD cls = Get32(off), op = Get32(off + 4);
    if (cls == kConstNode) {
      // Constants that already have a type of their own keep it.
      if (Get16(off + 8) != kTypeText) return;
      WORD lit = Get16(off + 12);
      if (lit >= lits_.size()) return;
      // Copied out first, because appending the new literal may move the literal area.
      std::string native(reinterpret_cast<const char*>(lits_.data() + lit));
      std::vector<BYTE> value;
      WORD size = 0;
      // A text that does not convert stays a text constant, and no message is set.
      if (!ParseValue(t, ToAnsi(view_.ld, native), FieldFormats(), -1, &value, &size)) return;
      WORD at = AppendLiteral(value.data(), value.size());
      BYTE node[14];
      ConstNode(node, t, size, at);
      // Constant nodes have the same size for every type, so the node is replaced in place and
      // offsets to it stay valid. The new value is a new literal; the old text remains in the
      // area.
      std::memcpy(nodes_.data() + off, node, sizeof node);
      count_++;
      return;
    }
    if (cls == kUnary && (op == kOpNot || op == kOpNegate)) return Retype(Get16(off + 8), t, depth + 1);
    // Comparisons and arithmetic pass the type on to both sides. AND and OR are left out, since
    // their operands are conditions.
    if (cls == kBinary && ((op >= kOpEq && op <= kOpLe) || (op >= kOpAdd && op <= kOpMod))) {
      Retype(Get16(off + 8), t, depth + 1);
      Retype(Get16(off + 10), t, depth + 1);
    }
  }

  // The unified type of two operands; *formats the field whose formats convert them.
  DWORD Unify(Operand& l, Operand& r, SHORT* formats) {
    DWORD result;
    bool lRetyped = false, rRetyped = false;
    auto own = [](DWORD t) { return t != kTypeUnknown && t != kTypeText; };
    // A side with a definite type decides for the other. In "Price > 2 * 3" the product was built
    // from two text constants, because neither side had a type. When it meets the numeric field,
    // Retype turns both into numbers.
    if (!own(l.type)) {
      if (own(r.type)) {
        result = r.type;
        if (!l.pending) Retype(l.node, result);
        lRetyped = true;
      } else {
        result = kTypeText;
      }
    } else {
      // With two definite types the left one wins.
      result = l.type;
      if (!own(r.type)) {
        if (!r.pending) Retype(r.node, result);
        rRetyped = true;
      }
    }
    // The formats come from the side that supplied the type. Otherwise the left field is
    // preferred, then the right one, and -1 leaves the default formats.
    if (lRetyped)
      *formats = r.field;
    else if (rRetyped)
      *formats = l.field;
    else
      *formats = l.field >= 1 ? l.field : r.field;
    return result;
  }

  bool Unary(DWORD op) {
    if (!build_) return true;
    Operand a;
    if (!Pop(&a)) return false;
    if (!Convert(a, a.type, a.field)) return false;
    BYTE node[10] = {};
    Put32(node, kUnary);
    Put32(node + 4, op);
    Put16(node + 8, WORD(a.node));
    Operand o;
    // Negation keeps its operand's type, so that a later comparison can still unify it; the other
    // unary operators give a logical result.
    o.type = op == kOpNegate ? a.type : kTypeLogical;
    o.node = AppendNode(node, sizeof node);
    operands_.push_back(o);
    return true;
  }

  bool Binary(DWORD op) {
    if (!build_) return true;
    Operand l, r;
    // The right operand was pushed last and therefore comes off first.
    if (!Pop(&r) || !Pop(&l)) return false;
    SHORT formats = -1;
    DWORD t = Unify(l, r, &formats);
    if (!Convert(l, t, formats) || !Convert(r, t, formats)) return false;
    BYTE node[12] = {};
    Put32(node, kBinary);
    Put32(node + 4, op);
    Put16(node + 8, WORD(l.node));
    Put16(node + 10, WORD(r.node));
    Operand o;
    // Arithmetic passes the unified type on, while comparisons and AND or OR yield a logical
    // value.
    o.type = op >= kOpAdd ? t : kTypeLogical;
    o.node = AppendNode(node, sizeof node);
    operands_.push_back(o);
    return true;
  }

  // Partial match: the constant on top, the other operand below it.
  bool Partial() {
    if (!build_) return true;
    Operand c, other;
    if (!Pop(&c) || !Pop(&other)) return false;
    SHORT formats = -1;
    DWORD t = Unify(c, other, &formats);
    // Must be read before Convert, which clears the flag.
    bool otherConst = other.pending;
    if (!Convert(c, t, formats) || !Convert(other, t, formats)) return false;
    WORD cSize = Get16(c.node + 10);
    // When the other side is no constant, 0xFFFF makes the constant's own size the length: "Sm.."
    // compares 2 characters. Between two constants the shorter one decides.
    WORD oSize = otherConst ? Get16(other.node + 10) : WORD(0xFFFF);
    BYTE node[16] = {};
    Put32(node, kCompare);
    Put32(node + 4, kOpEq);
    Put16(node + 8, 1);
    Put16(node + 10, cSize < oSize ? cSize : oSize);
    Put16(node + 12, WORD(c.node));
    Put16(node + 14, WORD(other.node));
    Operand o;
    o.type = kTypeLogical;
    o.node = AppendNode(node, sizeof node);
    operands_.push_back(o);
    return true;
  }

  // A comparison with the implicit field, the value standing first.
  bool WithField(DWORD op) {
    // The value is already on the stack, so the field becomes the right operand. Operators must
    // therefore be mirrored by the caller.
    PushField(field_);
    return Binary(op);
  }

  static std::string Today(bool withTime) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    LONG date = 0;
    // The date is written out as text in the default format and read back by ParseValue, so it
    // takes the same way as a typed constant.
    ZqeDateEncode(now.wMonth, now.wDay, SHORT(now.wYear), &date);
    char buffer[256] = {};
    if (!withTime) {
      FormatDate(buffer, nullptr, date, Handle("Windows Short"));
      return buffer;
    }
    LONG time = 0;
    // Seconds and milliseconds together reach at most 59 * 1000 + 999 = 59999, which fits the
    // WORD.
    ZqeTimeEncode(now.wHour, now.wMinute, WORD(now.wSecond * 1000 + now.wMilliseconds), &time);
    double stamp = 0;
    ZqeTimeStampEncode(date, time, &stamp);
    FormatTimeStamp(buffer, nullptr, stamp, Handle("Win. Timestamp"));
    return buffer;
  }

  const std::string& Tok(int v) const {
    // Static because a reference is returned. The empty text answers for symbols without a token,
    // whose value is -1.
    static const std::string empty;
    return v >= 0 && size_t(v) < tokens_.size() ? tokens_[size_t(v)] : empty;
  }

  // The action of rule n; vals points at the values of its right side.
  bool Reduce(int rule, const int* vals) {
    // Message cases return true so that the parse can run to its end on the stopped scanner; Run
    // fails later because of the message. Rules without a case need no action.
    switch (rule) {
      // Conditions separated by a comma are combined exactly as with AND.
      case 3: return Binary(kOpAnd);
      case 4: return SetMessage(kStrAfterComma), true;
      case 6: return Binary(kOpOr);
      case 7: return SetMessage(kStrAfterOr), true;
      case 9: return Binary(kOpAnd);
      case 10: return SetMessage(kStrAfterAnd), true;
      case 12: return Unary(kOpNot);
      case 13: return SetMessage(kStrAfterNot), true;
      case 15: return SetMessage(kStrCloseParen), true;
      case 16: return WithField(kOpEq);
      case 17: return WithField(kOpEq);
      // Mirrored, because WithField puts the value first: "> 5" becomes 5 < field. The three cases
      // below are mirrored likewise, while equality and inequality need no change.
      case 19: return WithField(kOpLt);
      case 21: return WithField(kOpLe);
      case 23: return WithField(kOpGt);
      case 25: return WithField(kOpGe);
      case 27: return WithField(kOpNe);
      case 18:
      case 38: return SetMessage(kStrAfterEq), true;
      case 20:
      case 30: return SetMessage(kStrAfterGt), true;
      case 22:
      case 32: return SetMessage(kStrAfterGe), true;
      case 24:
      case 34: return SetMessage(kStrAfterLt), true;
      case 26:
      case 36: return SetMessage(kStrAfterLe), true;
      case 28:
      case 40: return SetMessage(kStrAfterNe), true;
      case 29: return Binary(kOpGt);
      case 31: return Binary(kOpGe);
      case 33: return Binary(kOpLt);
      case 35: return Binary(kOpLe);
      case 37: return Binary(kOpEq);
      case 39: return Binary(kOpNe);
      case 41: return Unary(kOpIsBlank);
      case 42: return Unary(kOpNotBlank);
      // A blank test standing alone applies to the implicit field, which is pushed here as its
      // operand.
      case 43: PushField(field_); return Unary(kOpIsBlank);
      // The compared operand is already on the stack and the text goes on top, the order that
      // Partial expects.
      case 44: PushConstant(kTypeText, Tok(vals[2])); return Partial();
      case 45:
        PushField(field_);
        PushConstant(kTypeText, Tok(vals[0]));
        return Partial();
      case 47: return Binary(kOpAdd);
      case 48: return SetMessage(kStrAfterPlus), true;
      case 49: return Binary(kOpSub);
      case 50: return SetMessage(kStrAfterMinus), true;
      case 52: return Binary(kOpMul);
      case 53: return SetMessage(kStrAfterTimes), true;
      case 54: return Binary(kOpDiv);
      case 55: return SetMessage(kStrAfterDivide), true;
      case 56: return Binary(kOpMod);
      case 57: return SetMessage(kStrAfterModulo), true;
      case 59:
      // The sign is joined to the text before the type is known, so "-" and "5" convert later as
      // "-5".
      case 61: PushConstant(kTypeText, "-" + Tok(vals[1])); return true;
      case 60:
      case 62: PushConstant(kTypeText, Tok(vals[0])); return true;
      case 63: PushConstant(ZQE_FLD_TIMESTAMP, Tok(vals[0])); return true;
      case 64: PushConstant(ZQE_FLD_TIME, Tok(vals[0])); return true;
      case 65: PushConstant(ZQE_FLD_DATE, Tok(vals[0])); return true;
      case 66: PushConstant(ZQE_FLD_DATE, Today(false)); return true;
      // Pushed as text rather than as a timestamp, so that the other operand decides the type. A
      // time field can then take just the time part.
      case 67: PushConstant(kTypeText, Today(true)); return true;
      case 68:
      case 70: PushField(WORD(fieldOfToken_[size_t(vals[0])])); return true;
      case 69:
      case 71: PushField(WORD(fieldOfToken_[size_t(vals[1])])); return Unary(kOpNegate);
    }
    return true;
  }

  int Lex() {
    Token t;
    int kind = scan_.Next(&t);
    // Texts and field numbers are kept in parallel, with one entry in both for each token, the end
    // of input included. The parser's value for a token is its index here.
    tokens_.push_back(t.text);
    WORD n = 0;
    if (kind == kTokField || kind == kTokBrField) n = scan_.FieldOf(t.text, nullptr);
    fieldOfToken_.push_back(n);
    return kind;
  }

  // The parser of the tables; false when the parse aborts.
  bool Parse() {
    short states[kStackSize];
    int values[kStackSize];
    int sp = 0;
    states[0] = 0;
    values[0] = -1;
    // A lookahead of -2 means that no token has been read yet; 0 is the end of input. errStatus
    // counts the shifts still needed after an error before the parser counts as recovered.
    int state = 0, errStatus = 0, lookahead = -2, lookValue = -1;
    constexpr int kEmpty = -2, kErrorSymbol = 1;
    for (;;) {
      if (state == kFinal) return true;
      int n = kPact[state];
      int rule = 0;
      // A state with a default reduction alone is handled without reading a token, so the scanner
      // runs no further ahead than needed.
      if (n != kPactNinf) {
        if (lookahead == kEmpty) {
          lookahead = Lex();
          lookValue = int(tokens_.size()) - 1;
        }
        // Kinds beyond the table's range become symbol 2, the grammar's undefined token, and end
        // in the error handling.
        int symbol = lookahead <= 0 ? 0 : lookahead <= kMaxutok ? kTranslate[lookahead] : 2;
        n += symbol;
        // The tables are packed, so kCheck confirms that the entry really belongs to this symbol
        // before it is used.
        if (n >= 0 && n <= kLast && kCheck[n] == symbol) {
          n = kTable[n];
          if (n > 0) {  // shift
            if (errStatus) errStatus--;
            if (sp + 1 >= kStackSize) return false;  // yacc stack overflow
            states[++sp] = short(n);
            values[sp] = lookValue;
            lookahead = kEmpty;
            state = n;
            continue;
          }
          if (n == 0 || n == kTableNinf) goto error;
          rule = -n;
        } else {
          rule = kDefact[state];
          if (rule == 0) goto error;
        }
      } else {
        rule = kDefact[state];
        if (rule == 0) goto error;
      }
      {
        // The values of the right side lie on top of the stack: with sp 5 and a length of 3 they
        // are at 3 to 5, and Reduce receives the address of the first.
        int len = kR2[rule];
        // The tables number the rules from 1 ($accept); the grammar above from 0.
        if (!Reduce(rule - 1, values + sp - len + 1)) {
          // A failed conversion has left a message and the parse may go on to its end. Without one
          // an operand was missing, and nothing can be built.
          if (message_.empty()) return false;
        }
        // Checked after each reduction, before offsets that no longer fit 16 bits are used in
        // further nodes.
        if (tooLarge_) return false;
        sp -= len;
        int lhs = kR1[rule] - kNtokens;
        // The state uncovered by the pop and the rule's left side select the next state, through
        // the packed table or the default.
        int g = kPgoto[lhs] + states[sp];
        int next = (g >= 0 && g <= kLast && kCheck[g] == states[sp]) ? kTable[g] : kDefgoto[lhs];
        if (sp + 1 >= kStackSize) return false;
        states[++sp] = short(next);
        values[sp] = -1;
        state = next;
        continue;
      }
    error:
      // An error before three tokens were shifted discards the token that caused it. At the end of
      // input there is nothing left to discard and the parse aborts, which keeps this from
      // looping.
      if (errStatus == 3) {
        if (lookahead <= 0) {
          if (lookahead == 0) return false;
        } else {
          lookahead = kEmpty;
        }
      }
      errStatus = 3;
      // Drops states until one can shift the error symbol, that is, until an error production
      // applies. If the bottom is reached the expression has no specific message.
      for (;;) {
        int m = kPact[state];
        if (m != kPactNinf) {
          m += kErrorSymbol;
          if (m >= 0 && m <= kLast && kCheck[m] == kErrorSymbol) {
            m = kTable[m];
            if (m > 0) {
              n = m;
              break;
            }
          }
        }
        if (sp == 0) return false;
        state = states[--sp];
      }
      if (sp + 1 >= kStackSize) return false;
      states[++sp] = short(n);
      values[sp] = -1;
      state = n;
    }
  }

  const TableView& view_;
  // Held for the compilation, but messages are logged by Compile through LogFailure and not by
  // this class.
  APInfo* app_;
  WORD field_;
  bool build_;
  WORD* used_;
  Scanner scan_;
  std::vector<Operand> operands_;
  std::vector<BYTE> nodes_, lits_;
  WORD count_ = 0;
  bool tooLarge_ = false;
  std::string message_;
  // The token texts for the whole run; entries are not removed, so indexes on the parser's stack
  // stay valid.
  std::vector<std::string> tokens_;
  std::vector<WORD> fieldOfToken_;
};

void LogFailure(APInfo* app, const std::string& message) {
  // Without an application object the failure is reported by the return code alone.
  if (!app) return;
  OpenErrorStack(app);
  if (!message.empty()) {
    std::string fmt = Text(kStrNotValidWhy);
    size_t at = fmt.find("%s");
    std::string text = at == std::string::npos ? fmt : fmt.substr(0, at) + message + fmt.substr(at + 2);
    LogErrorStackString(app, FLTERR_INVALID_WHY, 0, text.c_str());
  } else {
    // Used when the parse aborted without an error production of its own.
    LogErrorStack(app, FLTERR_INVALID, 0);
  }
  CloseErrorStack(app);
}

}  // namespace

std::string Text(UINT id) {
  char buffer[512] = {};
  // A missing string gives an empty result; callers that need some text must provide for it, as
  // SetMessage does.
  int n = APloadStringA(nullptr, id, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

std::string ToTable(hZqeLd ld, const std::string& ansi) {
  // Without a language driver, or when the conversion fails, the text is used unchanged. The
  // output has room for as many bytes as came in, plus the terminator.
  if (!ld || ansi.empty()) return ansi;
  std::vector<char> out(ansi.size() + 1);
  if (VNMansiToOemLd(ansi.c_str(), out.data(), ld) != 0) return ansi;
  return std::string(out.data());
}

std::string ToAnsi(hZqeLd ld, const std::string& native) {
  if (!ld || native.empty()) return native;
  std::vector<char> out(native.size() + 1);
  if (VNMoemToAnsiLd(native.c_str(), out.data(), ld) != 0) return native;
  return std::string(out.data());
}

WORD Compile(const TableView& view, APInfo* app, WORD field, const char* text, bool build, std::vector<BYTE>* out,
             int* errorPosition, WORD* used) {
  // An empty expression is valid and means no condition: 0 is returned and out stays untouched.
  if (!text || !text[0]) return 0;
  // Building needs a real implicit field, because a bare value is compared with it. A mere check
  // may run without one.
  if (build && (field < 1 || field > view.fieldCount)) {
    if (errorPosition) *errorPosition = 0;
    LogFailure(app, std::string());
    return FLTERR_INVALID;
  }
  try {
    Compiler c(view, app, field, text, build, used);
    bool ok = c.Run();
    if (!ok || c.TooLarge()) {
      // Written on failure only, so callers should set a starting value themselves.
      if (errorPosition) *errorPosition = c.Position();
      LogFailure(app, c.Message());
      return FLTERR_INVALID;
    }
    // The syntax was accepted but did not leave exactly one finished operand, which is reported as
    // an internal error and not as the user's mistake.
    if (build && !c.Finish(out)) return SRVERR_INTERNAL_ERROR;
    return 0;
  } catch (const std::bad_alloc&) {
    return SRVERR_OUT_OF_MEMORY;
  }
}

std::vector<Token> ScanAll(const TableView& view, const char* text) {
  // The scanner does not load the keywords itself; without this call they would be read as
  // ordinary words.
  LoadKeywords();
  std::vector<Token> all;
  Scanner s(view, text);
  for (;;) {
    Token t;
    // The end of input is not part of the list.
    if (s.Next(&t) == 0) break;
    all.push_back(t);
  }
  return all;
}

TableView ViewOf(FilterStruct* fs) {
  TableView v;
  TableLink* link = fs ? fs->link : nullptr;
  // Without a link or field descriptions the view stays empty, with no fields to find.
  if (!link || !link->fieldDescs) return v;
  v.fieldCount = link->cursorProps.fields;
  v.fields = link->fieldDescs;
  v.ld = link->languageDriver;
  // The function holds plain pointers to the filter structure and its link, so the view must not
  // be used after either is gone.
  v.formats = [fs, link](WORD n, FieldFormats* out) {
    if (fs->formats) {
      if (n > fs->fieldCount) return false;
      WORD h = fs->formats[n - 1];
      // The structure has one format per field. It is entered for all five kinds, and ParseValue
      // picks the one that fits the type.
      out->date = out->number = out->time = out->timestamp = out->logical = h;
      return true;
    }
    TableLinkCallbacks* cb = link->callbacks;
    // Without the structure's own formats the link's owner is asked. If it cannot be asked or
    // declines, the handles stay as they were and the default formats apply.
    if (!link->owner || !cb || !cb->notify || !cb->findFieldObject) return false;
    TLNotifyRecord r{};
    r.link = link;
    r.kind = TL_NOTIFY_FORMATS;
    r.field = n;
    r.fieldObject = reinterpret_cast<void*>(cb->findFieldObject);
    if (!cb->notify(link->owner, &r)) return false;
    out->date = r.formats[0];
    out->number = r.formats[1];
    out->time = r.formats[2];
    out->timestamp = r.formats[3];
    out->logical = r.formats[4];
    return true;
  };
  return v;
}

}  // namespace coresvc::flt

using namespace coresvc::flt;

SRVAPI WORD FLcompileFilterExpr(FilterSlot* target, FilterStruct* fs, APInfo* app, WORD field, const char* text,
                                int build, int* errorPosition) {
  // An empty expression leaves a block that the target already holds in place.
  if (!text || !text[0]) return 0;
  TableView view = ViewOf(fs);
  std::vector<BYTE> block;
  WORD r = Compile(view, app, field, text, build != 0, &block, errorPosition, nullptr);
  if (r || !build || !target) return r;
  // The copy is made before the old block is released, so when memory runs out the target keeps
  // its previous filter.
  BYTE* copy = static_cast<BYTE*>(fastmalloc(DWORD(block.size())));
  if (!copy) return SRVERR_OUT_OF_MEMORY;
  std::memcpy(copy, block.data(), block.size());
  fastfree(target->compiled);
  // The target owns the block from here on; it comes from fastmalloc and must be released with
  // fastfree.
  target->compiled = copy;
  return 0;
}

// Checks without building: constants are not converted, so a value of the wrong type is not
// reported here. The fields that the expression refers to are entered in used, which may be null.
SRVAPI WORD FLcheckFilterExpr(FilterStruct* fs, APInfo* app, WORD field, const char* text, WORD* used) {
  if (!text || !text[0]) return 0;
  TableView view = ViewOf(fs);
  int position = 0;
  return Compile(view, app, field, text, false, nullptr, &position, used);
}
