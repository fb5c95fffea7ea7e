// Key expressions of dBASE indexes: the subset indexes use (fields joined with "+", DTOS,
// STR, UPPER, SUBSTR, IIF), parsed against a table's fields and evaluated on its records;
// and the FOR conditions of tags (comparisons, logical fields, DELETED(), .AND., .OR.,
// .NOT. and parentheses).
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "dbase.h"
#include "dbf.h"

namespace zqe::dbf {

// One node of a parsed expression. 'kind' decides which members count: Field reads 'field' (an
// index into Header::fields), Text reads 'text', Number and Logic read 'number' (1 or 0 for
// Logic), Compare reads 'op', and the kinds with operands keep them in 'args' in written order.
// Eval trusts the shape Parser gave each kind and does not check argument counts again.
struct Expr {
  enum Kind { Field, Text, Number, Concat, Dtos, Str, Upper, Substr, Iif, Compare, And, Or, Not, Deleted, Logic } kind = Text;
  int field = -1;
  std::string text;
  double number = 0;
  std::string op;  // comparison
  std::vector<std::shared_ptr<Expr>> args;
};

namespace {

// The result of Eval. Text is in 's' under type C; the other types use 'n', as a number, a Julian
// day (0 for no date) or 1/0 for a logical.
struct Val {
  char type = 'C';  // C, N, D (Julian day), L
  std::string s;
  double n = 0;
};

constexpr long kJulianOfDayOne = 1721425;  // Julian day number of the engine's day 0

// A number of an expression (a width, a place) held within lo..hi before it becomes an
// integer, whatever an index file says (a number past an integer's range, or not a number,
// has no integer of its own).
long Bounded(double v, long lo, long hi) {
  // Written as a negated test so that a NaN, which fails every comparison, also lands on 'lo'. A
  // STR width of 200 held within 1..64 comes out as 64.
  if (!(v >= double(lo))) return lo;
  if (v >= double(hi)) return hi;
  return long(v);
}

// A recursive descent over 's', with 'at' as its cursor. Conditions go down through Either, Both,
// Negation and Condition to Sum and Term; keys start at Sum. A null result means failure and is
// passed straight up. 's' and 'h' are references, so both must outlive the parser, and callers
// fill the members by position, so their order matters.
struct Parser {
  const std::string& s;
  const Header& h;
  size_t at = 0;
  std::string error;
  // Nesting of Sum, Either and Negation at this moment. Failing paths leave it raised, which does
  // no harm because a null result ends the whole parse.
  int depth = 0;

  void Space() {
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) at++;
  }
  bool Eat(char ch) {
    Space();
    if (at < s.size() && s[at] == ch) {
      at++;
      return true;
    }
    return false;
  }
  // Keeps the first message, so the innermost cause is not overwritten on the way up, and returns
  // null so that callers can write "return Fail(...)".
  std::shared_ptr<Expr> Fail(const std::string& m) {
    if (error.empty()) error = m;
    return nullptr;
  }
  // Builds a tree leaning left: A+B+C becomes Concat(Concat(A,B),C). Terms and Tuple walk left
  // before right and so meet the terms in key order.
  std::shared_ptr<Expr> Sum() {
    if (++depth > 32) return Fail("expression too deep");
    auto left = Term();
    if (!left) return nullptr;
    while (Eat('+')) {
      auto right = Term();
      if (!right) return nullptr;
      auto e = std::make_shared<Expr>();
      e->kind = Expr::Concat;
      e->args = {left, right};
      left = e;
    }
    depth--;
    return left;
  }
  // A word such as ".AND.", in any case.
  bool Word(const char* w) {
    Space();
    size_t n = std::strlen(w);
    // 'at' stays within s.size(), so the subtraction cannot wrap. On a mismatch just the white
    // space has been passed, and another word can be tried from the same place.
    if (s.size() - at < n || strncasecmp(s.c_str() + at, w, n) != 0) return false;
    at += n;
    return true;
  }
  std::shared_ptr<Expr> Join(Expr::Kind kind, std::shared_ptr<Expr> a, std::shared_ptr<Expr> b = nullptr) {
    auto e = std::make_shared<Expr>();
    e->kind = kind;
    e->args = {std::move(a)};
    if (b) e->args.push_back(std::move(b));
    return e;
  }
  // A FOR condition: alternatives of conjunctions of (negated) simple conditions.
  std::shared_ptr<Expr> Either() {
    // The loosest level: a .OR. b .AND. c becomes Or(a, And(b, c)), because Both takes in each
    // .AND. before the loop here sees the next .OR.
    if (++depth > 32) return Fail("condition too deep");
    auto left = Both();
    while (left && Word(".OR.")) {
      auto right = Both();
      left = right ? Join(Expr::Or, left, right) : nullptr;
    }
    depth--;
    return left;
  }
  std::shared_ptr<Expr> Both() {
    auto left = Negation();
    while (left && Word(".AND.")) {
      auto right = Negation();
      left = right ? Join(Expr::And, left, right) : nullptr;
    }
    return left;
  }
  std::shared_ptr<Expr> Negation() {
    // The negation covers the whole comparison after it: .NOT. A = B is Not(Compare(A, B)), since
    // Condition reads both sides. The recursion skips Either, hence its own depth count.
    if (Word(".NOT.")) {
      if (++depth > 32) return Fail("condition too deep");
      auto e = Negation();
      depth--;
      return e ? Join(Expr::Not, e) : nullptr;
    }
    if (Eat('(')) {
      auto e = Either();
      if (e && !Eat(')')) return Fail("')' expected");
      return e;
    }
    return Condition();
  }
  std::shared_ptr<Expr> Condition() {
    auto left = Sum();
    if (!left) return nullptr;
    Space();
    std::string op;
    // Operators of two characters come first; otherwise "<=" would match as "<" and leave "=" for
    // Sum to fail on.
    for (const char* o : {"<>", "<=", ">=", "=", "<", ">", "#"})
      if (s.compare(at, std::strlen(o), o) == 0) {
        op = o;
        break;
      }
    // Without an operator the sum stands by itself, as DELETED() or a logical field does;
    // ParseCondition checks afterwards that the whole is a logical.
    if (op.empty()) return left;
    at += op.size();
    auto right = Sum();
    if (!right) return nullptr;
    auto e = std::make_shared<Expr>();
    e->kind = Expr::Compare;
    // Both spellings of "not equal" are stored as one, so Eval has a single form to test.
    e->op = op == "#" ? "<>" : op;
    e->args = {left, right};
    return e;
  }
  std::shared_ptr<Expr> Term() {
    Space();
    if (at >= s.size()) return Fail("expression ends early");
    char ch = s[at];
    if (ch == '.')
      for (const char* w : {".T.", ".Y.", ".F.", ".N."})
        if (Word(w)) {
          auto e = std::make_shared<Expr>();
          e->kind = Expr::Logic;
          e->number = w[1] == 'T' || w[1] == 'Y';
          return e;
        }
    // The text runs to the next quote of the same sort, with no escapes; the other sort may stand
    // inside, as in "it's".
    if (ch == '\'' || ch == '"') {
      size_t end = s.find(ch, at + 1);
      if (end == std::string::npos) return Fail("text without its end");
      auto e = std::make_shared<Expr>();
      e->kind = Expr::Text;
      e->text = s.substr(at + 1, end - at - 1);
      at = end + 1;
      return e;
    }
    if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '-') {
      size_t b = at++;
      while (at < s.size() && (std::isdigit(static_cast<unsigned char>(s[at])) || s[at] == '.')) at++;
      auto e = std::make_shared<Expr>();
      e->kind = Expr::Number;
      e->number = std::strtod(s.substr(b, at - b).c_str(), nullptr);
      return e;
    }
    if (!std::isalpha(static_cast<unsigned char>(ch)) && ch != '_') return Fail("unexpected character");
    size_t b = at;
    while (at < s.size() && (std::isalnum(static_cast<unsigned char>(s[at])) || s[at] == '_')) at++;
    std::string name = s.substr(b, at - b);
    // The parenthesis is tested before the field lookup, so a field may share its name with a
    // function.
    if (Eat('(')) return Call(name);
    // A field, also as ALIAS->FIELD.
    Space();
    // The alias is dropped, and what follows is read against this table: CUST->NAME gives the
    // field NAME.
    if (s.compare(at, 2, "->") == 0) {
      at += 2;
      return Term();
    }
    for (size_t i = 0; i < h.fields.size(); i++)
      if (strcasecmp(h.fields[i].name.c_str(), name.c_str()) == 0) {
        auto e = std::make_shared<Expr>();
        e->kind = Expr::Field;
        e->field = int(i);
        return e;
      }
    return Fail("no field " + name);
  }
  // Entered with the opening parenthesis already eaten. The table gives each function its kind and
  // the least and most arguments it takes.
  std::shared_ptr<Expr> Call(const std::string& name) {
    auto e = std::make_shared<Expr>();
    struct F {
      const char* name;
      Expr::Kind kind;
      size_t min, max;
    };
    static const F fs[] = {{"DTOS", Expr::Dtos, 1, 1},
                           {"STR", Expr::Str, 1, 3},
                           {"UPPER", Expr::Upper, 1, 1},
                           {"SUBSTR", Expr::Substr, 2, 3},
                           {"IIF", Expr::Iif, 3, 3},
                           {"DELETED", Expr::Deleted, 0, 0}};
    const F* f = nullptr;
    for (const F& x : fs)
      if (strcasecmp(x.name, name.c_str()) == 0) f = &x;
    if (!f) return Fail("no function " + name);
    e->kind = f->kind;
    if (!Eat(')')) {
      do {
        // IIF's first argument is read by Condition, so that it may hold a comparison; every other
        // argument is a plain sum.
        auto a = e->kind == Expr::Iif && e->args.empty() ? Condition() : Sum();
        if (!a) return nullptr;
        e->args.push_back(a);
      } while (Eat(','));
      if (!Eat(')')) return Fail("')' expected");
    }
    if (e->args.size() < f->min || e->args.size() > f->max) return Fail("wrong argument count of " + name);
    // STR and SUBSTR must have literal numbers after their first argument: Eval reads
    // args[k]->number directly, and a width that varied by record would break the fixed key length
    // ParseKey measures.
    for (size_t k = 1; k < e->args.size(); k++)
      if ((e->kind == Expr::Str || e->kind == Expr::Substr) && e->args[k]->kind != Expr::Number)
        return Fail(name + " takes constant widths");
    return e;
  }
};

// A condition's value: a logical, or a logical field's letter (T or Y for true).
bool Truth(const Val& v) {
  // strchr also finds the terminating zero of its list, so a field starting with a zero byte would
  // pass as true without the last test.
  if (v.type == 'C') return !v.s.empty() && std::strchr("TtYy", v.s[0]) && v.s[0];
  return v.n != 0;
}
// A logical field does not count here, as FieldVal returns its letter as type C; Truth bridges the
// two forms.
bool IsLogical(const Val& v) { return v.type == 'L'; }

Val FieldVal(const Header& h, const BYTE* rec, int i) {
  const FieldDef& f = h.fields[size_t(i)];
  const BYTE* p = rec + f.offset;
  Val v;
  switch (f.type) {
    case 'N':
    case 'F': {
      v.type = 'N';
      // The copy gives strtod an end to stop at. Fields lie side by side in the record, so digits
      // of the next field would otherwise run into this number.
      std::string t(reinterpret_cast<const char*>(p), f.length);
      v.n = std::strtod(t.c_str(), nullptr);
      // Texts that strtod reads as infinity or NaN become 0, which keeps the values comparable.
      if (!std::isfinite(v.n)) v.n = 0;
      return v;
    }
    case 'D': {
      v.type = 'D';
      LONG day = 0;
      // A date that cannot be read becomes 0, which DtosOf turns into eight spaces.
      v.n = DateOfText(p, &day) ? double(day + kJulianOfDayOne) : 0;
      return v;
    }
    // Other types, logical ones included, stay raw bytes at full width with their padding, so text
    // keys keep a fixed length.
    default: v.s.assign(reinterpret_cast<const char*>(p), f.length); return v;
  }
}

// Gives eight characters in every case. Blank dates come out as spaces, which sort before digits
// and so before real dates.
std::string DtosOf(double jd) {
  if (jd <= 0) return std::string(8, ' ');
  char t[9];
  if (!TextOfDate(LONG(jd - kJulianOfDayOne), t)) return std::string(8, ' ');
  return std::string(t, 8);
}

// Evaluates a node on one record by recursion, reading the record without changing it. ParseKey
// and ParseCondition also run it on a blank record to learn the type of the result.
Val Eval(const Expr& e, const Header& h, const BYTE* rec) {
  Val v;
  switch (e.kind) {
    case Expr::Field: return FieldVal(h, rec, e.field);
    case Expr::Text: v.s = e.text; return v;
    case Expr::Number:
      v.type = 'N';
      v.n = e.number;
      return v;
    case Expr::Concat: {
      Val a = Eval(*e.args[0], h, rec), b = Eval(*e.args[1], h, rec);
      if (a.type != 'C' || b.type != 'C') {
        // With an operand that is not text, "+" adds. A date plus 30 stays a date, 30 days later,
        // and can still go through DTOS.
        v.type = a.type == 'D' || b.type == 'D' ? 'D' : 'N';
        v.n = a.n + b.n;
        return v;
      }
      v.s = a.s + b.s;
      return v;
    }
    case Expr::Dtos: {
      Val a = Eval(*e.args[0], h, rec);
      v.s = a.type == 'D' ? DtosOf(a.n) : std::string(8, ' ');
      return v;
    }
    case Expr::Str: {
      Val a = Eval(*e.args[0], h, rec);
      int len = e.args.size() > 1 ? int(Bounded(e.args[1]->number, 1, 64)) : 10;
      int dec = e.args.size() > 2 ? int(Bounded(e.args[2]->number, 0, 15)) : 0;
      char buf[128];
      int n = std::snprintf(buf, sizeof buf, "%*.*f", len, dec, a.n);
      // snprintf returns the length it needed, even when it cut the text. STR(12345, 4) needs 5
      // and gives "****"; STR(7, 3) gives "  7". A result that is kept has at most 64 characters
      // and so fits the buffer.
      v.s = n > len ? std::string(size_t(len), '*') : std::string(buf, size_t(n));
      return v;
    }
    case Expr::Upper: {
      v = Eval(*e.args[0], h, rec);
      // Changes ASCII letters alone and leaves the length as it was; other bytes of a code page
      // pass through.
      for (char& ch : v.s)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
      return v;
    }
    case Expr::Substr: {
      Val a = Eval(*e.args[0], h, rec);
      long start = Bounded(e.args[1]->number, 1, 0x10000);
      // Places count from 1. Without a length the source's full width is used, wherever the start
      // is: SUBSTR("ABCDE", 3) gives "CDE" and two spaces.
      long len = e.args.size() > 2 ? Bounded(e.args[2]->number, 0, 0x10000) : long(a.s.size());
      std::string part = size_t(start - 1) < a.s.size() ? a.s.substr(size_t(start - 1), size_t(len)) : "";
      part.resize(size_t(len), ' ');  // a fixed width, whatever the record holds
      v.s = part;
      return v;
    }
    case Expr::Iif: {
      bool yes = Truth(Eval(*e.args[0], h, rec));
      return Eval(*e.args[yes ? 1 : 2], h, rec);
    }
    case Expr::Compare: {
      Val a = Eval(*e.args[0], h, rec), b = Eval(*e.args[1], h, rec);
      int cmp;
      // One logical side makes both sides count as truth values, so a field holding "T" equals
      // .T., and false sorts below true.
      if (IsLogical(a) || IsLogical(b)) {
        cmp = int(Truth(a)) - int(Truth(b));
      } else if (a.type == 'C' && b.type == 'C') {
        // Text compares on the shorter length, as with exact matching off.
        size_t n = std::min(a.s.size(), b.s.size());
        // "SMITH" = "SM" compares two characters and holds. An empty right side equals any text.
        cmp = b.s.empty() ? 0 : a.s.compare(0, n, b.s, 0, n);
      } else {
        cmp = a.n < b.n ? -1 : a.n > b.n ? 1 : 0;
      }
      const std::string& o = e.op;
      bool r = o == "="    ? cmp == 0
               : o == "<>" ? cmp != 0
               : o == "<"  ? cmp < 0
               : o == ">"  ? cmp > 0
               : o == "<=" ? cmp <= 0
                           : cmp >= 0;
      v.type = 'L';
      v.n = r;
      return v;
    }
    case Expr::And:
    case Expr::Or: {
      bool a = Truth(Eval(*e.args[0], h, rec));
      bool r = e.kind == Expr::And ? a && Truth(Eval(*e.args[1], h, rec)) : a || Truth(Eval(*e.args[1], h, rec));
      v.type = 'L';
      v.n = r;
      return v;
    }
    case Expr::Not:
      v.type = 'L';
      v.n = !Truth(Eval(*e.args[0], h, rec));
      return v;
    case Expr::Deleted:
      v.type = 'L';
      // The first byte of a record is its deletion mark.
      v.n = rec[0] == '*';
      return v;
    case Expr::Logic:
      v.type = 'L';
      v.n = e.number;
      return v;
  }
  return v;
}

// Lists each field once, in order of first appearance.
void CollectFields(const Expr& e, std::vector<int>& out) {
  if (e.kind == Expr::Field && std::find(out.begin(), out.end(), e.field) == out.end()) out.push_back(e.field);
  for (auto& a : e.args) CollectFields(*a, out);
}

// Whether e is a chain of plain terms whose order is the order of their fields' values;
// 'upper' counts UPPER terms, 'texts' text terms.
bool Tuple(const Expr& e, const Header& h, std::vector<int>& fields, int& upper, int& texts, bool single) {
  switch (e.kind) {
    case Expr::Concat:
      // Left goes before right so that 'fields' follows key order. The operands are no longer
      // 'single': numbers or dates joined by "+" are added, and a sum does not sort like its
      // separate fields.
      return Tuple(*e.args[0], h, fields, upper, texts, false) && Tuple(*e.args[1], h, fields, upper, texts, false);
    case Expr::Field: {
      char t = h.fields[size_t(e.field)].type;
      if (t == 'C')
        texts++;
      else if (!single || (t != 'N' && t != 'F' && t != 'D'))
        return false;
      fields.push_back(e.field);
      return true;
    }
    case Expr::Dtos:
      if (e.args[0]->kind != Expr::Field || h.fields[size_t(e.args[0]->field)].type != 'D') return false;
      fields.push_back(e.args[0]->field);
      return true;
    case Expr::Upper:
      if (e.args[0]->kind != Expr::Field || h.fields[size_t(e.args[0]->field)].type != 'C') return false;
      upper++;
      texts++;
      fields.push_back(e.args[0]->field);
      return true;
    default: return false;
  }
}

}  // namespace

// Returns true with 'out' complete. After false, 'out' may be partly filled, so callers must go by
// the result. Field indexes refer to 'h', so later evaluation needs a header with the same fields.
bool ParseKey(const std::string& text, const Header& h, KeyExpr& out, std::string* error) {
  out = KeyExpr{};
  Parser p{text, h, 0, {}, 0};
  auto root = p.Sum();
  p.Space();
  if (root && p.at != text.size()) root = p.Fail("text after the expression");
  if (!root) {
    if (error) *error = p.error;
    return false;
  }
  out.root = root;
  // Widths come from the fields and constants, so one evaluation on a record of spaces gives the
  // key's type and length. Where IIF has branches of different widths, the branch chosen for the
  // blank record sets the length.
  std::vector<BYTE> blank(h.recordLength, ' ');
  Val v = Eval(*root, h, blank.data());
  if (v.type == 'L') {
    if (error) *error = "a key is not a condition";
    return false;
  }
  out.type = v.type;
  out.length = v.type == 'C' ? int(v.s.size()) : 8;
  // A text key such as SUBSTR(NAME, 1, 0) has length 0 and is refused here.
  if (out.type == 'C' && (out.length < 1 || out.length > 100)) {
    if (error) *error = "key length out of range";
    return false;
  }
  CollectFields(*root, out.fields);
  std::vector<int> tf;
  int upper = 0, texts = 0;
  // One flag describes the case of the whole key, so either all text terms are in UPPER or none
  // is. UPPER(A)+B fails the test; UPPER(A)+DTOS(D) passes, as DTOS is not counted as text.
  if (Tuple(*root, h, tf, upper, texts, true) && (upper == 0 || upper == texts)) {
    out.fieldTuple = true;
    out.upper = upper > 0;
    out.fields = tf;
  }
  return true;
}

bool ParseCondition(const std::string& text, const Header& h, KeyExpr& out, std::string* error) {
  out = KeyExpr{};
  Parser p{text, h, 0, {}, 0};
  auto root = p.Either();
  p.Space();
  if (root && p.at != text.size()) root = p.Fail("text after the condition");
  if (root) {
    // A condition is a logical: a comparison, a connective or a logical field alone.
    std::vector<BYTE> blank(h.recordLength, ' ');
    Val v = Eval(*root, h, blank.data());
    // A logical field alone evaluates to type C, so its declared type has to be looked at as well.
    bool logicalField = root->kind == Expr::Field && h.fields[size_t(root->field)].type == 'L';
    if (v.type != 'L' && !logicalField) root = p.Fail("not a condition");
  }
  if (!root) {
    if (error) *error = p.error;
    return false;
  }
  out.root = root;
  out.type = 'L';
  CollectFields(*root, out.fields);
  return true;
}

// An expression without a root yields false.
bool EvalCondition(const KeyExpr& e, const Header& h, const BYTE* record) {
  return e.root && Truth(Eval(*e.root, h, record));
}

KeyValue EvalKey(const KeyExpr& e, const Header& h, const BYTE* record) {
  KeyValue k;
  if (!e.root) return k;
  Val v = Eval(*e.root, h, record);
  if (e.type == 'C') {
    k.text = v.s;
    // Brings the text to the length ParseKey measured, since an IIF branch may be wider or
    // narrower than that.
    k.text.resize(size_t(e.length), ' ');
  } else {
    k.number = v.n;
  }
  return k;
}

namespace {

// Flattens a "+" chain from left to right. The pointers belong to the tree and hold while its root
// lives.
void Terms(const std::shared_ptr<Expr>& e, std::vector<const Expr*>& out) {
  if (e->kind == Expr::Concat) {
    Terms(e->args[0], out);
    Terms(e->args[1], out);
  } else {
    out.push_back(e.get());
  }
}

}  // namespace

// Tells how many leading characters of the key are settled by the 'given' fields; a nonzero
// 'chars' says that just that many characters of the last one are known. For UPPER(NAME)+DTOS(D)
// with NAME 20 wide, NAME given yields 20, or 3 when 'chars' is 3; both fields given in full yield
// 28.
size_t KeyPrefix(const KeyExpr& e, const Header& h, const BYTE* record, const std::vector<int>& given, size_t chars) {
  if (!e.root) return 0;
  auto isGiven = [&](int f) { return std::find(given.begin(), given.end(), f) != given.end(); };
  bool all = true;
  for (int f : e.fields) all = all && isGiven(f);
  if (all && !chars) return size_t(e.type == 'C' ? e.length : 8);
  if (e.type != 'C') return all ? 8 : 0;  // a number or a date has no leading part
  std::vector<const Expr*> terms;
  Terms(e.root, terms);
  size_t n = 0;
  for (const Expr* t : terms) {
    std::vector<int> reads;
    CollectFields(*t, reads);
    bool own = true;
    for (int f : reads) own = own && isGiven(f);
    // Stops at the first term that reads a field not given, because later terms no longer continue
    // the prefix. A constant reads no field and counts in full.
    if (!own) break;
    size_t len = Eval(*t, h, record).s.size();
    // The last field given counts only its first characters: so does its own term.
    const Expr* plain = t->kind == Expr::Upper ? t->args[0].get() : t;
    if (chars && !given.empty() && plain->kind == Expr::Field && plain->field == given.back()) {
      n += std::min(len, chars);
      break;
    }
    n += len;
  }
  return std::min(n, size_t(e.length));
}

// 'type' must be that of the expression both keys came from, as it picks the member compared.
// memcmp takes bytes as unsigned, so characters above 127 sort after ASCII. If the shared length
// is equal, the shorter text comes first.
int CompareKeys(char type, const KeyValue& a, const KeyValue& b) {
  if (type == 'C') {
    int c = std::memcmp(a.text.data(), b.text.data(), std::min(a.text.size(), b.text.size()));
    if (c) return c < 0 ? -1 : 1;
    return a.text.size() < b.text.size() ? -1 : a.text.size() > b.text.size() ? 1 : 0;
  }
  return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
}

}  // namespace zqe::dbf
