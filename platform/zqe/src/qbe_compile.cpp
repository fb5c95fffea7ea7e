// The compiler of a query by example into one SQLite statement. Every row of a table
// image is a tuple variable; example elements (_name) join the rows they appear in, and
// rows that no element joins ask separate questions whose answers are united. Criteria
// are comparisons with constants or elements, ranges (one comparison per comma), patterns
// (".." any text, "@" one character), LIKE, BLANK, NOT, and alternatives joined by OR; a
// checked field is an answer field (Check: no duplicates, sorted; CheckPlus: with
// duplicates; CheckDescending: sorted descending; CheckGroup: grouped, not shown), and
// CALC SUM, COUNT, AVERAGE, MIN and MAX (each with ALL or UNIQUE) summarise over the
// checked fields. "_x!" keeps the records of its row without a partner (an outer join).
// Insert and Delete rows and CHANGETO change a table. Constants are never part of the
// statement text: each is a parameter.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "qbe_compiler.h"

namespace zqe::qbe {

// The match ignores case and the first field that fits wins. The comparison stops after 32
// characters, so the length test is what keeps a longer name from matching on its first 32. A
// result of -1 means no such field, and callers must test it before using it as an index.
int Source::FieldNo(const std::string& name) const {
  for (size_t i = 0; i < fields.size(); i++)
    if (strncasecmp(fields[i].name, name.c_str(), 32) == 0 && name.size() < 32) return int(i);
  return -1;
}

namespace compiler {

// Works in two passes over the rows. The first numbers the variables and fills defs_ and uses_;
// the second reads the criteria. The split lets a cell such as "> _x" in the first row refer to an
// _x that stands alone in a later row.
ZqeResult Compiler::Collect() {
  // The variables, and the example elements that stand alone in an item (defined at their
  // first place, joining at the others); the criteria are read once all are known.
  for (size_t t = 0; t < q_.tables.size(); t++) {
    const TableImage& img = q_.tables[t];
    const Source& s = src_[t];
    for (size_t r = 0; r < img.rows.size(); r++) {
      const Row& row = img.rows[r];
      if (row.op > kRowSet) return err_.Set(ZQE_QRYSYNTAX, img.name);
      Var v;
      v.table = int(t);
      v.row = int(r);
      // Numbered across the whole query, not per table: two rows of one table followed by one row
      // of another give v0, v1 and v2, so a table joined with itself still has distinct aliases.
      v.alias = "v" + std::to_string(vars_.size());
      v.op = row.op;
      vars_.push_back(v);
      int vi = int(vars_.size() - 1);
      for (const Cell& c : row.cells) {
        int f = s.FieldNo(c.field);
        if (f < 0) return err_.Set(ZQE_QRYFIELDNOTFOUND, img.name, c.field, c.text);
        bool used = c.check || !c.text.empty();
        // A hidden field is refused once its cell is checked or has text; an empty, unchecked cell
        // on it passes. The hidden list may be shorter than the field list, and fields beyond its
        // end count as visible.
        if (used && size_t(f) < s.hidden.size() && s.hidden[size_t(f)])
          return err_.Set(ZQE_NOFIELDRIGHTS, img.name, c.field, c.text);
        if (row.op == kRowInsert) continue;  // its cells are values
        std::vector<Tok> toks;
        if (!Lex(c.text, toks)) return err_.Set(ZQE_QRYSYNTAX, img.name, c.field, c.text);
        for (size_t i = 0; i + 1 < toks.size(); i++) {
          // An element counts as standing alone when a comma or the cell's edge is on both sides.
          // In "_x, > 5" it does; in "_x or 5" or "> _x" it does not, and there it neither defines
          // nor joins anything. Reading toks[i + 1] stays in bounds because the loop stops one
          // token early.
          bool alone = toks[i].kind == Tok::Example && (i == 0 || toks[i - 1].kind == Tok::Comma) &&
                       (toks[i + 1].kind == Tok::Comma || toks[i + 1].kind == Tok::End);
          if (!alone) continue;
          Occurrence o{vi, f, toks[i].bang};
          // The mark applies to the whole row, whether this place defines the element or joins to
          // it.
          if (toks[i].bang) vars_[size_t(vi)].preserved = true;
          if (!defs_.count(toks[i].text))
            defs_[toks[i].text] = o;
          else
            uses_.push_back({toks[i].text, o});
        }
      }
    }
  }
  for (size_t vi = 0; vi < vars_.size(); vi++) {
    Var& v = vars_[vi];
    const TableImage& img = q_.tables[size_t(v.table)];
    const Row& row = img.rows[size_t(v.row)];
    const Source& s = src_[size_t(v.table)];
    if (row.op == kRowInsert) continue;
    // The cells by field; a row check checks every field of the table.
    std::map<int, const Cell*> byField;
    // Cells are looked up by field number here because a row check walks the table's fields, many
    // of which may have no cell in the row.
    for (const Cell& c : row.cells) byField[s.FieldNo(c.field)] = &c;
    std::vector<int> order;
    if (row.check) {
      // Hidden fields are passed over silently: a row check asks for what may be seen and must not
      // fail because one field may not.
      for (size_t f = 0; f < s.fields.size(); f++)
        if (f >= s.hidden.size() || !s.hidden[f]) order.push_back(int(f));
    } else {
      for (const Cell& c : row.cells) order.push_back(s.FieldNo(c.field));
    }
    if (row.check > kCheckGroup) return err_.Set(ZQE_QRYSYNTAX, img.name);
    for (int f : order) {
      CellPlan cp;
      cp.field = f;
      auto it = byField.find(f);
      // The row's check overrides the cell's own; with neither, the field is not an answer field
      // but its criteria still count.
      cp.check = row.check ? row.check : it != byField.end() ? it->second->check : WORD(kNoCheck);
      if (cp.check > kCheckGroup) return err_.Set(ZQE_QRYSYNTAX, img.name, s.fields[size_t(f)].name);
      // Needs defs_ complete, and adds to conds_ as well as to the plan: conditions that name
      // another row do not stay in the cell.
      if (it != byField.end() && ReadCell(int(vi), cp, it->second->text)) return err_.code;
      vars_[vi].cells.push_back(cp);
    }
  }
  return ZQE_OK;
}

// Gives the column where the element was defined. A name that stands alone nowhere in the query
// has no definition, so a comparison with it fails with ZQE_QRYEXAMPLE instead of becoming a
// constant.
ZqeResult Compiler::ElementRef(int var, int field, const std::string& name, const std::string& text, std::string& sql) {
  auto it = defs_.find(name);
  if (it == defs_.end()) return err_.Set(ZQE_QRYEXAMPLE, TableName(var), FieldName(var, field), text);
  sql = CmpCol(it->second.var, it->second.field);
  return ZQE_OK;
}

// ---- Expressions -----------------------------------------------------------------------

namespace {

// One token of an expression. The text is already normalised: strings without quotes and escapes,
// element names in lower case without the underscore, numbers with a point as decimal sign.
struct ETok {
  enum Kind { Num, Str, Elem, Op, LParen, RParen, Word, End } kind = End;
  std::string text;
};

// Splits an expression into tokens and closes the list with an End token, so the parser can look
// at the current token without a bounds check. Returns false for an unclosed string or a character
// that fits no token.
bool LexExpr(const std::string& s, char decimal, std::vector<ETok>& out) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    ETok t;
    if (std::isspace(c)) {
      i++;
      continue;
    }
    if (c == '"') {
      t.kind = ETok::Str;
      for (i++;; i++) {
        if (i >= s.size()) return false;
        // A backslash takes the next character as it is, so a\"b inside quotes gives a"b and does
        // not end the string.
        if (s[i] == '\\' && i + 1 < s.size()) {
          t.text += s[++i];
          continue;
        }
        if (s[i] == '"') break;
        t.text += s[i];
      }
      i++;
    } else if (std::strchr("+-*/", char(c))) {
      t.kind = ETok::Op;
      t.text = char(c);
      i++;
    } else if (c == '(' || c == ')') {
      t.kind = c == '(' ? ETok::LParen : ETok::RParen;
      i++;
    } else if (c == '_' && i + 1 < s.size() &&
               (std::isalnum(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '_')) {
      t.kind = ETok::Elem;
      for (i++; i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'); i++)
        t.text += char(std::tolower(static_cast<unsigned char>(s[i])));
    } else if (std::isdigit(c) ||
               (char(c) == decimal && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      t.kind = ETok::Num;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) t.text += s[i++];
      // The user's decimal sign becomes a point, since SQL-style numbers and the strtod call in
      // ParseExpr work with one: with a comma as the sign, "1,5" is stored as "1.5".
      if (i < s.size() && s[i] == decimal) {
        t.text += '.';
        for (i++; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));) t.text += s[i++];
      }
      if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t k = i + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) k++;
        // The exponent is taken when at least one digit follows it. "2e+3" is one number; in "2e"
        // the letter is left to become a word, which the parser then refuses.
        if (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
          t.text += s.substr(i, k - i);
          for (i = k; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));) t.text += s[i++];
        }
      }
    } else if (std::isalpha(c)) {
      t.kind = ETok::Word;
      while (i < s.size() && std::isalnum(static_cast<unsigned char>(s[i]))) t.text += s[i++];
    } else {
      return false;
    }
    out.push_back(t);
  }
  out.emplace_back();
  return true;
}

}  // namespace

// Recursive descent over text[b, e): sum calls product, product calls factor, and factor calls sum
// again for parentheses, which gives * and / precedence over + and -. Each level writes SQL text
// into its ExprVal along with the category, display width, money flag and the rows used. Errors
// quote the full cell text, not the slice.
ZqeResult Compiler::ParseExpr(int var, int field, const std::string& text, size_t b, size_t e, ExprVal& out) {
  const std::string table = TableName(var), fname = FieldName(var, field);
  auto syntax = [&] { return err_.Set(ZQE_QRYSYNTAX, table, fname, text); };
  auto clash = [&] { return err_.Set(ZQE_QRYTYPEMISMATCH, table, fname, text); };
  std::vector<ETok> t;
  // The bounds are checked before substr, because b > e would wrap the unsigned length and read on
  // to the end of the cell.
  if (b > e || e > text.size() || !LexExpr(text.substr(b, e - b), fmt_.decimal, t)) return syntax();
  size_t i = 0;
  int depth = 0;
  std::function<ZqeResult(ExprVal&)> sum, product, factor;
  factor = [&](ExprVal& x) -> ZqeResult {
    // Signs and parentheses recurse, so their nesting is limited to keep a long run of "(" or "-"
    // from exhausting the stack. The count goes down again when a factor returns, so a long flat
    // sum is not affected.
    if (++depth > 64) return syntax();
    struct Leave {
      int& d;
      ~Leave() { d--; }
    } leave{depth};
    const ETok& k = t[i];
    switch (k.kind) {
      case ETok::Op: {
        if (k.text != "-" && k.text != "+") return syntax();
        bool minus = k.text == "-";
        i++;
        if (factor(x)) return err_.code;
        if (x.cat != Cat::Num) return clash();
        if (minus) x.sql = "(-" + x.sql + ")";
        // A signed element is a computed value and no longer stands for its field, so ExprDesc
        // describes it by category. Parentheses alone keep the link: (_x) still gives the field's
        // own description.
        x.bare = nullptr;
        return ZQE_OK;
      }
      case ETok::LParen: {
        i++;
        if (sum(x)) return err_.code;
        if (t[i].kind != ETok::RParen) return syntax();
        i++;
        x.sql = "(" + x.sql + ")";
        return ZQE_OK;
      }
      case ETok::Num: {
        Param p;
        double v = std::strtod(k.text.c_str(), nullptr);
        // A number too large for a double, such as 1e999, becomes infinity in strtod and is
        // refused as a type mismatch.
        if (!std::isfinite(v)) return clash();
        // Whole numbers are bound as integers while a double still holds them exactly, which is
        // true up to about 9.007e15. So "12" is bound as integer 12, while "12.0", "1e3" and
        // sixteen nines are bound as reals.
        if (k.text.find_first_of(".eE") == std::string::npos && v < 9.0e15) {
          p.kind = Param::Int;
          p.i = int64_t(v);
        } else {
          p.kind = Param::Real;
          p.r = v;
        }
        x = ExprVal();
        x.sql = Bind(p);
        i++;
        return ZQE_OK;
      }
      case ETok::Str: {
        Param p;
        p.kind = Param::Text;
        p.s = vrplat::AnsiToUtf8(k.text.c_str());
        x = ExprVal();
        x.sql = Bind(p);
        x.cat = Cat::Text;
        // The width counts the characters of the text before its conversion to UTF-8, where one
        // character can take several bytes.
        x.width = int(k.text.size());
        i++;
        return ZQE_OK;
      }
      case ETok::Elem: {
        auto it = defs_.find(k.text);
        // Elements of Set rows are refused here: they name a set of values, not one value per
        // record, and are used through ReadSetUse.
        if (it == defs_.end() || vars_[size_t(it->second.var)].op == kRowSet)
          return err_.Set(ZQE_QRYEXAMPLE, table, fname, text);
        const ZqeFieldDesc& d = Desc(it->second.var, it->second.field);
        x = ExprVal();
        x.cat = CatOf(d);
        x.sql = CmpCol(it->second.var, it->second.field);
        // With blanks counted as zero, a blank number would otherwise turn the whole sum or
        // product into NULL.
        if (x.cat == Cat::Num && fmt_.blankAsZero) x.sql = "COALESCE(" + x.sql + ", 0)";
        x.money = d.subType == ZQE_SUB_MONEY;
        x.width = d.type == ZQE_FLD_ALPHA ? d.units1 : 255;
        x.bare = &d;
        // Callers use these row numbers to tie the cell's row to the rows whose elements the
        // expression reads.
        x.vars.insert(it->second.var);
        i++;
        return ZQE_OK;
      }
      case ETok::Word: {
        int64_t day;
        // TODAY is the one word an expression knows. It is bound as a parameter holding the day
        // number at compile time, so a statement kept for later use still has the day it was
        // compiled.
        if (strcasecmp(k.text.c_str(), "today") != 0 || !Today(day)) return syntax();
        Param p;
        p.kind = Param::Int;
        p.i = day;
        x = ExprVal();
        x.sql = Bind(p);
        x.cat = Cat::Date;
        i++;
        return ZQE_OK;
      }
      default: return syntax();
    }
  };
  // Folds bv into a for one operator. The result is a fresh ExprVal, so it has no bare field, and
  // its SQL is bracketed or wrapped in CAST to keep its meaning inside a larger expression. Pairs
  // not listed, such as a number minus a date or two dates added, are type clashes.
  auto combine = [&](ExprVal& a, const std::string& op, ExprVal& bv) -> ZqeResult {
    ExprVal r;
    r.vars = a.vars;
    r.vars.insert(bv.vars.begin(), bv.vars.end());
    if (a.cat == Cat::Num && bv.cat == Cat::Num) {
      r.cat = Cat::Num;
      if (op == "/")
        r.sql = "(CAST(" + a.sql + " AS REAL) / " + bv.sql + ")";
      else
        r.sql = "(" + a.sql + " " + op + " " + bv.sql + ")";
      // Money stays money when added to or taken from something, or when scaled by a plain number.
      // Money times money is not money, and money divided by money is a plain ratio.
      r.money = (op == "+" || op == "-") ? (a.money || bv.money)
                : op == "*"              ? a.money != bv.money
                                         : a.money && !bv.money;
    } else if (op == "+" && a.cat == Cat::Text && bv.cat == Cat::Text) {
      r.cat = Cat::Text;
      // In SQL, NULL || 'x' is NULL, so without COALESCE one blank part would blank the whole
      // text.
      r.sql = "(COALESCE(" + a.sql + ", '') || COALESCE(" + bv.sql + ", ''))";
      r.width = std::min(255, a.width + bv.width);
    } else if ((op == "+" || op == "-") && a.cat == Cat::Date && bv.cat == Cat::Num) {
      r.cat = Cat::Date;
      // Dates are whole day numbers, so the cast drops a fraction: day 100 + 1.5 gives 101.
      r.sql = "CAST(" + a.sql + " " + op + " " + bv.sql + " AS INTEGER)";
    } else if (op == "+" && a.cat == Cat::Num && bv.cat == Cat::Date) {
      r.cat = Cat::Date;
      r.sql = "CAST(" + a.sql + " + " + bv.sql + " AS INTEGER)";
    } else if (op == "-" && a.cat == Cat::Date && bv.cat == Cat::Date) {
      r.cat = Cat::Num;
      r.sql = "(" + a.sql + " - " + bv.sql + ")";
    } else {
      return clash();
    }
    a = r;
    return ZQE_OK;
  };
  product = [&](ExprVal& x) -> ZqeResult {
    if (factor(x)) return err_.code;
    // The loop folds from the left, so 8 / 2 * 3 is (8 / 2) * 3 = 12. The loop in sum does the
    // same for + and -.
    while (t[i].kind == ETok::Op && (t[i].text == "*" || t[i].text == "/")) {
      std::string op = t[i++].text;
      ExprVal y;
      if (factor(y) || combine(x, op, y)) return err_.code;
    }
    return ZQE_OK;
  };
  sum = [&](ExprVal& x) -> ZqeResult {
    if (product(x)) return err_.code;
    while (t[i].kind == ETok::Op && (t[i].text == "+" || t[i].text == "-")) {
      std::string op = t[i++].text;
      ExprVal y;
      if (product(y) || combine(x, op, y)) return err_.code;
    }
    return ZQE_OK;
  };
  if (sum(out)) return err_.code;
  // A complete sum followed by more tokens, as in "1 2", is an error and not a shorter expression.
  if (t[i].kind != ETok::End) return syntax();
  return ZQE_OK;
}

// The answer field an expression gives.
ZqeFieldDesc ExprDesc(const ExprVal& x) {
  ZqeFieldDesc d;
  std::memset(&d, 0, sizeof d);
  if (x.bare) {
    d = *x.bare;
    // A plain element passes on its field's description, except for BCD: that answer field becomes
    // a cleared NUMBER description, so no size or subtype of the BCD field remains in it.
    if (d.type == ZQE_FLD_BCD) {
      std::memset(&d, 0, sizeof d);
      d.type = ZQE_FLD_NUMBER;
    }
    return d;
  }
  switch (x.cat) {
    case Cat::Text:
      d.type = ZQE_FLD_ALPHA;
      // An alpha field needs a width of at least 1, which an empty string constant would not give;
      // the upper bound is 255.
      d.units1 = SHORT(std::max(1, std::min(255, x.width)));
      break;
    case Cat::Date: d.type = ZQE_FLD_DATE; break;
    default:
      d.type = ZQE_FLD_NUMBER;
      if (x.money) d.subType = ZQE_SUB_MONEY;
      break;
  }
  return d;
}

// A cell's criteria: items separated by commas (all must hold), alternatives by OR.
ZqeResult Compiler::ReadCell(int var, CellPlan& cell, const std::string& text) {
  std::vector<Tok> toks;
  const std::string table = TableName(var), field = FieldName(var, cell.field);
  if (!Lex(text, toks)) return err_.Set(ZQE_QRYSYNTAX, table, field, text);
  std::vector<std::string> alternatives;
  size_t n = toks.size() - 1, b = 0;  // without the end
  if (n == 0) return ZQE_OK;
  // Runs one step past the last token so that the final alternative is closed like the others. For
  // "5 or 7", n is 3 and the ranges are [0, 1) and [2, 3).
  for (size_t i = 0; i <= n; i++) {
    if (i < n && !Is(toks[i], "or")) continue;
    // An alternative without tokens, as in "or 5", "5 or" or "5 or or 7", is a syntax error.
    if (i == b) return err_.Set(ZQE_QRYSYNTAX, table, field, text);
    std::string sql;
    if (ReadAlternative(var, cell, toks, b, i, text, sql)) return err_.code;
    alternatives.push_back(sql);
    b = i + 1;
  }
  // CALC, CHANGETO, a lone element and comparisons with elements leave no SQL in the cell. The
  // last kind goes to conds_, where it holds for the whole query, so "5 or > _x" cannot be
  // expressed this way and is refused.
  if (alternatives.size() > 1)
    for (const std::string& a : alternatives)
      if (a.empty()) return err_.Set(ZQE_QRYSYNTAX, table, field, text);  // OR of no condition
  if (alternatives.size() > 1) {
    // The brackets matter because FromWhere joins the condition to others with AND, which binds
    // tighter than OR.
    for (size_t k = 0; k < alternatives.size(); k++) cell.condition += (k ? " OR " : "(") + alternatives[k];
    cell.condition += ")";
  } else {
    cell.condition = alternatives[0];
  }
  return ZQE_OK;
}

namespace {

// The summary a CALC word asks for; false when the word is none (an expression follows).
bool SummaryWord(const Tok& t, Agg& agg) {
  static const struct {
    const char* word;
    Agg agg;
  } kWords[] = {{"sum", Agg::Sum}, {"count", Agg::Count}, {"average", Agg::Average}, {"avg", Agg::Average},
                {"min", Agg::Min}, {"max", Agg::Max},     {"std", Agg::Std},         {"var", Agg::Var}};
  if (t.kind != Tok::Word) return false;
  for (const auto& w : kWords)
    if (strcasecmp(t.text.c_str(), w.word) == 0) {
      agg = w.agg;
      return true;
    }
  return false;
}

// The words toks[from, to) as one name, separated by single blanks.
std::string Words(const std::vector<Tok>& toks, size_t from, size_t to) {
  std::string s;
  for (size_t m = from; m < to; m++) s += (m > from ? " " : "") + toks[m].text;
  return s;
}

// A pattern's text as SQL's LIKE reads it: ".." any text, "@" one character (outside
// quotes); LIKE takes SQL's own % and _ too, else they stand for themselves.
std::string LikePattern(const std::string& v, bool quoted, bool like) {
  // The backslashes written here rely on the ESCAPE clause that ReadCondition adds. Outside
  // quotes, 50%.. becomes 50\%%: an escaped percent sign, then the wildcard for "..". With LIKE a
  // percent sign passes unchanged, but a backslash is still doubled.
  std::string pat;
  for (size_t m = 0; m < v.size(); m++) {
    if (v.compare(m, 2, "..") == 0 && !quoted) {
      pat += '%';
      m++;
    } else if (v[m] == '@' && !quoted) {
      pat += '_';
    } else if ((v[m] == '%' || v[m] == '_') && !like) {
      pat += '\\';
      pat += v[m];
    } else if (v[m] == '\\') {
      pat += "\\\\";
    } else {
      pat += v[m];
    }
  }
  return pat;
}

}  // namespace

ZqeResult Compiler::Syntax(int var, const CellPlan& cell, const std::string& text) {
  return err_.Set(ZQE_QRYSYNTAX, TableName(var), FieldName(var, cell.field), text);
}

ZqeResult Compiler::Clash(int var, const CellPlan& cell, const std::string& text) {
  return err_.Set(ZQE_QRYTYPEMISMATCH, TableName(var), FieldName(var, cell.field), text);
}

// The word after CALC decides the form: a summary word gives an AggItem, anything else is read as
// an expression. Both may end with AS and a name of up to 31 characters.
ZqeResult Compiler::ReadCalc(int var, CellPlan& cell, const Item& it) {
  const std::vector<Tok>& toks = it.toks;
  const size_t i = it.i, j = it.j;
  const ZqeFieldDesc& d = Desc(var, cell.field);
  if (j - i < 2) return Syntax(var, cell, it.text);
  AggItem a;
  if (!SummaryWord(toks[i + 1], a.agg)) {
    // An expression, up to AS.
    size_t as = i + 1;
    while (as < j && !Is(toks[as], "as")) as++;
    if (as == i + 1) return Syntax(var, cell, it.text);
    CalcItem ci;
    // The expression is cut from the original text by token positions, since LexExpr has its own
    // tokens for arithmetic and must see the text as it was typed.
    if (ParseExpr(var, cell.field, it.text, toks[i + 1].pos, toks[as - 1].end, ci.expr)) return err_.code;
    if (as < j) {
      if (as + 1 >= j) return Syntax(var, cell, it.text);
      ci.as = Words(toks, as + 1, j);
      if (ci.as.size() > 31) return Syntax(var, cell, it.text);
    }
    Tie(var, ci.expr);
    cell.calcs.push_back(ci);
    return ZQE_OK;
  }
  a.distinct = a.agg == Agg::Count;  // counts count different values unless ALL is asked
  size_t k = i + 2;
  // An explicit ALL or UNIQUE replaces the default. CALC COUNT is distinct and CALC COUNT ALL is
  // not; CALC SUM is not distinct and CALC SUM UNIQUE is.
  if (k < j && (Is(toks[k], "all") || Is(toks[k], "unique"))) a.distinct = Is(toks[k++], "unique");
  if (k < j && Is(toks[k], "as")) {
    if (k + 1 >= j) return Syntax(var, cell, it.text);
    a.as = Words(toks, k + 1, j);
    k = j;
  }
  if (k != j) return Syntax(var, cell, it.text);
  // These four need a number. COUNT takes any field type, and MIN and MAX refuse just the binary
  // types tested below.
  if ((a.agg == Agg::Sum || a.agg == Agg::Average || a.agg == Agg::Std || a.agg == Agg::Var) && !IsNumeric(d.type))
    return Clash(var, cell, it.text);
  if ((a.agg == Agg::Min || a.agg == Agg::Max) &&
      (d.type == ZQE_FLD_BLOB || d.type == ZQE_FLD_BYTES || d.type == ZQE_FLD_VARBYTES))
    return Clash(var, cell, it.text);
  if (a.as.size() > 31) return Syntax(var, cell, it.text);
  cell.aggs.push_back(a);
  return ZQE_OK;
}

// Tries the forms from the most specific on: one element, an expression with elements, BLANK, then
// a constant. The result is SQL text in changeExpr; a constant is converted for the field's type
// and bound.
ZqeResult Compiler::ReadChangeTo(int var, CellPlan& cell, const Item& it) {
  const std::vector<Tok>& toks = it.toks;
  const size_t i = it.i, j = it.j;
  const ZqeFieldDesc& d = Desc(var, cell.field);
  if (j - i < 2) return Syntax(var, cell, it.text);
  // Run finds the changing row by this flag, not by changeExpr.
  cell.hasChange = true;
  if (toks[i + 1].kind == Tok::Example && j - i == 2) {
    if (ElementRef(var, cell.field, toks[i + 1].text, it.text, cell.changeExpr)) return err_.code;
    const Occurrence& o = defs_[toks[i + 1].text];
    ExprVal x;
    x.vars.insert(o.var);
    Tie(var, x);
    return ZQE_OK;
  }
  if (HasElement(it.text.substr(toks[i + 1].pos, toks[j - 1].end - toks[i + 1].pos))) {
    ExprVal x;
    if (ParseExpr(var, cell.field, it.text, toks[i + 1].pos, toks[j - 1].end, x)) return err_.code;
    // An expression must have the same category as the field it changes, so a text is not stored
    // in a number field.
    if (x.cat != CatOf(d) || x.cat == Cat::Other) return Clash(var, cell, it.text);
    cell.changeExpr = x.sql;
    Tie(var, x);
    return ZQE_OK;
  }
  std::string v;
  for (size_t m = i + 1; m < j; m++) {
    if (toks[m].kind != Tok::Word && toks[m].kind != Tok::Str) return Syntax(var, cell, it.text);
    // Words are put together again with one blank wherever the text had white space, and tokens
    // that touched stay together.
    v += (m > i + 1 && toks[m].spaceBefore ? " " : "") + toks[m].text;
  }
  if (Is(toks[i + 1], "blank") && j - i == 2) {
    cell.changeExpr = "NULL";
    return ZQE_OK;
  }
  Param p;
  if (!ValueFor(d, v, fmt_, p)) return Clash(var, cell, it.text);
  cell.changeExpr = Bind(p);
  return ZQE_OK;
}

ZqeResult Compiler::ReadSetUse(int var, CellPlan& cell, const Item& it) {
  // A set comparison: the values of this field in a group against the set.
  const Tok& t0 = it.toks[it.i];
  auto found = defs_.find(it.toks[it.i + 1].text);
  if (found == defs_.end() || vars_[size_t(found->second.var)].op != kRowSet)
    return err_.Set(ZQE_QRYEXAMPLE, TableName(var), FieldName(var, cell.field), it.text);
  const Cat cat = CatOf(Desc(var, cell.field));
  // Values of different categories cannot be compared as sets, and fields of category Other cannot
  // take part at all.
  if (CatOf(Desc(found->second.var, found->second.field)) != cat || cat == Cat::Other) return Clash(var, cell, it.text);
  SetUse u;
  // ReadAlternative lets in four words, so what is none of the first three is EXACTLY.
  u.kind = Is(t0, "only")    ? SetKind::Only
           : Is(t0, "no")    ? SetKind::No
           : Is(t0, "every") ? SetKind::Every
                             : SetKind::Exactly;
  u.var = found->second.var;
  u.field = found->second.field;
  cell.sets.push_back(u);
  return ZQE_OK;
}

ZqeResult Compiler::ReadCondition(int var, CellPlan& cell, const Item& it, std::string& part) {
  // A condition: [NOT] BLANK, [NOT] [op] value, LIKE pattern. One that ties this row to
  // other rows goes to the conditions of the query, the others to part.
  const std::vector<Tok>& toks = it.toks;
  const size_t j = it.j;
  const ZqeFieldDesc& d = Desc(var, cell.field);
  std::string col = CmpCol(var, cell.field);
  size_t k = it.i;
  bool neg = false;
  if (Is(toks[k], "not")) {
    neg = true;
    k++;
  }
  if (k >= j) return Syntax(var, cell, it.text);
  std::string cond;
  if (Is(toks[k], "blank") && k + 1 == j) {
    // A text or memo field counts as blank when it is NULL or holds an empty string; for other
    // types NULL is the only blank. NOT must enclose the whole OR, hence the brackets.
    cond = col + (IsText(d.type) || IsMemoDesc(d) ? " IS NULL OR " + col + " = ''" : " IS NULL");
    part = "(" + cond + ")";
    if (neg) part = "NOT (" + part + ")";
    return ZQE_OK;
  }
  std::string op = "=";
  bool like = false;
  if (toks[k].kind == Tok::Op)
    op = toks[k++].text;
  else if (Is(toks[k], "like")) {
    like = true;
    k++;
  }
  if (k >= j) return Syntax(var, cell, it.text);
  if (toks[k].kind == Tok::Example && k + 1 == j && !like) {
    std::string other;
    if (ElementRef(var, cell.field, toks[k].text, it.text, other)) return err_.code;
    cond = col + " " + op + " " + other;
    // The condition ties this row to the element's row.
    Cond c;
    // NOT of a comparison with NULL is NULL in SQL, so records with a blank value do not satisfy
    // "not _x" either.
    c.sql = neg ? "NOT (" + cond + ")" : cond;
    c.vars = {var, defs_[toks[k].text].var};
    conds_.push_back(c);
    return ZQE_OK;
  }
  if (!like && HasElement(it.text.substr(toks[k].pos, toks[j - 1].end - toks[k].pos))) {
    // A comparison with an expression of elements.
    ExprVal x;
    if (ParseExpr(var, cell.field, it.text, toks[k].pos, toks[j - 1].end, x)) return err_.code;
    if (x.cat != CatOf(d) || x.cat == Cat::Other) return Clash(var, cell, it.text);
    cond = col + " " + op + " " + x.sql;
    Cond c;
    c.sql = neg ? "NOT (" + cond + ")" : cond;
    // Names the rows of the elements and this one, so that Components puts them into one question
    // and FromWhere waits until they are placed.
    c.vars = x.vars;
    c.vars.insert(var);
    conds_.push_back(c);
    return ZQE_OK;
  }
  // What still starts with an element here cannot be a value, as in "like _x".
  if (toks[k].kind == Tok::Example) return Syntax(var, cell, it.text);
  std::string v;
  bool quoted = false, pattern = false;
  for (size_t m = k; m < j; m++) {
    if (toks[m].kind == Tok::Str)
      quoted = true;
    else if (toks[m].kind != Tok::Word)
      return Syntax(var, cell, it.text);
    else if (toks[m].text.find("..") != std::string::npos || toks[m].text.find('@') != std::string::npos)
      pattern = true;
    v += (m > k && toks[m].spaceBefore ? " " : "") + toks[m].text;
  }
  // LIKE makes a pattern even of a quoted value; ".." and "@" do so only when nothing is quoted.
  // On fields that are neither text nor memo they have no special meaning, and the value goes
  // through ValueFor.
  if ((like || (pattern && !quoted)) && (IsText(d.type) || IsMemoDesc(d))) {
    // A pattern can be matched or negated, but not ordered: "> A.." is a syntax error, while "=
    // A.." is the same as "A..".
    if (op != "=") return Syntax(var, cell, it.text);
    Param p;
    p.kind = Param::Text;
    p.s = vrplat::AnsiToUtf8(LikePattern(v, quoted, like).c_str());
    // SQLite's LIKE has no escape character by default, so the clause is needed for the
    // backslashes of LikePattern to work.
    cond = col + " LIKE " + Bind(p) + " ESCAPE '\\'";
  } else {
    if (like) return Clash(var, cell, it.text);
    Param p;
    if (!ValueFor(d, v, fmt_, p)) return Clash(var, cell, it.text);
    cond = col + " " + op + " " + Bind(p);
  }
  part = neg ? "NOT (" + cond + ")" : cond;
  return ZQE_OK;
}

// Reads the comma-separated items of toks[b, e) and hands each to the reader its first word calls
// for. Results other than plain criteria are stored in the cell or in conds_; sql receives just
// the criteria on this row, and stays empty when there are none.
ZqeResult Compiler::ReadAlternative(int var, CellPlan& cell, const std::vector<Tok>& toks, size_t b, size_t e,
                                    const std::string& text, std::string& sql) {
  std::vector<std::string> parts;
  size_t i = b;
  while (i < e) {
    size_t j = i;
    while (j < e && toks[j].kind != Tok::Comma) j++;
    if (j == i) return Syntax(var, cell, text);
    const Item it{toks, i, j, text};
    const Tok& t0 = toks[i];
    ZqeResult r = ZQE_OK;
    if (Is(t0, "calc")) {
      r = ReadCalc(var, cell, it);
    } else if (Is(t0, "as")) {
      if (j - i < 2) return Syntax(var, cell, text);
      cell.as = Words(toks, i + 1, j);
      if (cell.as.size() > 31) return Syntax(var, cell, text);
    } else if (Is(t0, "changeto")) {
      r = ReadChangeTo(var, cell, it);
    } else if ((Is(t0, "only") || Is(t0, "no") || Is(t0, "every") || Is(t0, "exactly")) && j - i == 2 &&
               toks[i + 1].kind == Tok::Example) {
      r = ReadSetUse(var, cell, it);
    } else if (t0.kind == Tok::Example && j - i == 1) {
      // A plain element: read with the variables (Collect).
    } else {
      std::string part;
      r = ReadCondition(var, cell, it, part);
      // An empty part means that the condition went to conds_.
      if (!part.empty()) parts.push_back(part);
    }
    if (r) return r;
    i = j + 1;
  }
  // A range such as "> 5, < 10" becomes two comparisons on the same column joined by AND.
  for (size_t k = 0; k < parts.size(); k++) sql += (k ? " AND " : "") + parts[k];
  if (parts.size() > 1) sql = "(" + sql + ")";
  return ZQE_OK;
}

// Splits the variables into groups tied by conditions, with a union-find forest. It first turns
// each joining element into an equality in conds_, so it must run before FromWhere, and a second
// call would add the same equalities again.
ZqeResult Compiler::Components(std::vector<std::vector<int>>& comps) {
  std::vector<int> parent(vars_.size());
  for (size_t i = 0; i < parent.size(); i++) parent[i] = int(i);
  auto find = [&](int x) {
    while (parent[size_t(x)] != x) x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
    return x;
  };
  auto join = [&](int a, int b) { parent[size_t(find(a))] = find(b); };
  for (auto& u : uses_) {
    const Occurrence& d = defs_[u.first];
    Cond c;
    c.sql = CmpCol(u.second.var, u.second.field) + " = " + CmpCol(d.var, d.field);
    c.vars = {u.second.var, d.var};
    conds_.push_back(c);
  }
  // Joining each row to the first one of its condition is enough, even when an expression uses
  // three or more rows.
  for (auto& c : conds_)
    for (int v : c.vars) join(*c.vars.begin(), v);
  std::map<int, size_t> at;
  // Walking the variables in ascending order keeps the groups, and the rows within them, in the
  // order of the query. If v0 and v2 share an element and v1 is alone, the result is {v0, v2},
  // {v1}.
  for (size_t v = 0; v < vars_.size(); v++) {
    int r = find(int(v));
    if (!at.count(r)) {
      at[r] = comps.size();
      comps.emplace_back();
    }
    comps[at[r]].push_back(int(v));
  }
  return ZQE_OK;
}


// FROM and WHERE of a component's variables (those in exclude are left out). Rows marked
// with "!" come first; the others are joined to them with LEFT JOIN, each with the
// conditions that tie it to the rows before it and its own criteria.
std::string Compiler::FromWhere(const std::vector<int>& comp, const std::set<int>& exclude) {
  std::vector<int> order;
  for (int v : comp)
    if (!exclude.count(v) && vars_[size_t(v)].preserved) order.push_back(v);
  // With no marked row this is an inner join: the rows are listed in FROM, the loop over rest is
  // skipped, and the conditions go into WHERE.
  bool outer = !order.empty();
  if (!outer)
    for (int v : comp)
      if (!exclude.count(v)) order.push_back(v);
  std::set<int> placed;
  // One flag per condition for this call, so that a condition placed in an ON clause is not
  // repeated in WHERE.
  std::vector<bool> used(conds_.size(), false);
  auto local = [&](int v) {
    std::vector<std::string> c;
    for (const CellPlan& cp : vars_[size_t(v)].cells)
      if (!cp.condition.empty()) c.push_back(cp.condition);
    return c;
  };
  std::string from, where;
  auto addWhere = [&](const std::string& c) { where += (where.empty() ? " WHERE " : " AND ") + c; };
  auto source = [&](int v) {
    return Quote("zqe_t" + std::to_string(vars_[size_t(v)].table)) + ".records AS " + Quote(vars_[size_t(v)].alias);
  };
  for (int v : order) {
    from += (from.empty() ? " FROM " : ", ") + source(v);
    placed.insert(v);
    for (auto& c : local(v)) addWhere(c);
  }
  if (outer) {
    // The rest, in an order where each is tied to a row placed before it.
    std::vector<int> rest;
    for (int v : comp)
      if (!exclude.count(v) && !placed.count(v)) rest.push_back(v);
    while (!rest.empty()) {
      // If no remaining row is tied to a placed one, the first is taken, so the loop shrinks rest
      // on each turn and ends.
      size_t pick = 0;
      for (size_t k = 0; k < rest.size(); k++) {
        bool tied = false;
        for (auto& c : conds_)
          if (c.vars.count(rest[k]))
            for (int o : c.vars)
              if (placed.count(o)) tied = true;
        if (tied) {
          pick = k;
          break;
        }
      }
      int v = rest[pick];
      rest.erase(rest.begin() + long(pick));
      std::string on;
      for (size_t ci = 0; ci < conds_.size(); ci++) {
        if (used[ci] || !conds_[ci].vars.count(v)) continue;
        // A condition is ready once its other rows are placed. One over v0, v1 and v2 therefore
        // goes into the ON clause of whichever is placed last, since an ON clause cannot name a
        // table that comes after it.
        bool ready = true;
        for (int o : conds_[ci].vars)
          if (o != v && !placed.count(o)) ready = false;
        if (!ready) continue;
        used[ci] = true;
        on += (on.empty() ? "" : " AND ") + conds_[ci].sql;
      }
      // The criteria of a joined row belong in ON. In WHERE they would reject the NULLs of a
      // record without a partner and undo the outer join.
      for (auto& c : local(v)) on += (on.empty() ? "" : " AND ") + c;
      // LEFT JOIN gets an ON clause that is true for each pair when nothing restricts the row.
      from += " LEFT JOIN " + source(v) + " ON " + (on.empty() ? "1" : on);
      placed.insert(v);
    }
  }
  // What remains links rows placed in the first loop, or names a row that is not part of this
  // FROM, such as an excluded one; the latter is left out.
  for (size_t ci = 0; ci < conds_.size(); ci++) {
    if (used[ci]) continue;
    bool inside = true;
    for (int o : conds_[ci].vars)
      if (!placed.count(o)) inside = false;
    if (inside) addWhere(conds_[ci].sql);
  }
  return from + where;
}

// Decides the kind of statement. After Collect it looks for a changing row: Insert is handled at
// once, a query without a change goes to Select, and for Delete and CHANGETO the component with
// the changing row becomes the statement. Helpers return nonzero on failure, with the details
// already in err_.
ZqeResult Compiler::Run() {
  // Tables and sources are matched by position, so their counts must agree before src_ is indexed.
  if (q_.tables.size() != src_.size()) return err_.Set(ZQE_INVALIDPARAM);
  if (Collect()) return err_.code;
  if (vars_.empty()) return err_.Set(ZQE_QRYEMPTY, q_.tables.empty() ? "" : q_.tables[0].name);
  // One changing row at most: Insert, Delete, or a row with CHANGETO.
  int changing = -1;
  for (size_t v = 0; v < vars_.size(); v++) {
    bool change = vars_[v].op == kRowInsert || vars_[v].op == kRowDelete;
    for (const CellPlan& cp : vars_[v].cells) change = change || cp.hasChange;
    if (vars_[v].op == kRowSet) {
      // A Set row defines a set: it shows, summarises and changes nothing.
      for (const CellPlan& cp : vars_[v].cells)
        if (cp.check || !cp.aggs.empty() || !cp.calcs.empty() || !cp.calcs.empty() || !cp.sets.empty() || cp.hasChange)
          return err_.Set(ZQE_QRYSYNTAX, TableName(int(v)), FieldName(int(v), cp.field));
      continue;
    }
    if (!change) continue;
    // A second changing row is refused, since a compiled statement has one target table.
    if (changing >= 0) return err_.Set(ZQE_QRYUNRELATED, TableName(int(v)));
    changing = int(v);
  }
  if (changing >= 0 && vars_[size_t(changing)].op == kRowInsert) {
    // The insert row's cells are values, not criteria: it joins nothing itself.
    return Insert(changing);
  }
  std::vector<std::vector<int>> comps;
  if (Components(comps)) return err_.code;
  // Live comes after a successful Select and is not called for changes.
  if (changing < 0) {
    if (Select(comps)) return err_.code;
    Live();
    return ZQE_OK;
  }
  // Set rows give sets that the change's rows compare with; the group compared is each
  // record the change applies to.
  std::vector<std::vector<int>> plain;
  if (SplitSets(comps, plain)) return err_.code;
  // Other questions beside the change ask nothing.
  for (const auto& comp : plain)
    if (std::find(comp.begin(), comp.end(), changing) == comp.end())
      for (int v : comp)
        for (const CellPlan& cp : vars_[size_t(v)].cells)
          if (cp.check || !cp.aggs.empty() || !cp.calcs.empty() || !cp.sets.empty())
            return err_.Set(ZQE_QRYUNRELATED, TableName(v));
  for (const auto& comp : plain) {
    if (std::find(comp.begin(), comp.end(), changing) == comp.end()) continue;
    // The sets are checked against this component alone, as the other components take no part in
    // the change.
    if (SetsCompared({comp})) return err_.code;
    // Set comparisons hold for a group of records, so they are collected for HAVING and not for
    // WHERE.
    std::vector<std::string> having;
    for (int v : comp)
      for (const CellPlan& cp : vars_[size_t(v)].cells) SetHaving(v, cp, having);
    if (vars_[size_t(changing)].op == kRowDelete) {
      for (int v : comp)
        for (const CellPlan& cp : vars_[size_t(v)].cells)
          if (cp.check || !cp.aggs.empty() || !cp.calcs.empty())
            return err_.Set(ZQE_QRYUNRELATED, TableName(v), FieldName(v, cp.field));
      out_.kind = Compiled::Delete;
      out_.target = vars_[size_t(changing)].table;
      // The statement selects the rowids of the records to delete and does not delete them itself.
      // Out_.target tells which table they belong to.
      std::string rowid = Quote(vars_[size_t(changing)].alias) + ".rowid";
      // DISTINCT is needed because a join repeats a record for each partner: one with three
      // matching partners would be listed three times.
      out_.sql = "SELECT DISTINCT " + rowid + FromWhere(comp, {}) + GroupHaving({rowid}, having);
      return ZQE_OK;
    }
    return Change(comp, changing, having);
  }
  // Reached when no component in plain holds the changing row. An error found by SetsCompared
  // takes precedence over the general ZQE_QRYEMPTY.
  if (SetsCompared({})) return err_.code;
  return err_.Set(ZQE_QRYEMPTY);
}

}  // namespace compiler

// Both outputs are reset first, so the caller may reuse them. On failure out is cleared again and
// holds no half-built statement or parameters, while err keeps the code and the place.
ZqeResult Compile(const Query& q, const std::vector<Source>& sources, const Formats& fmt, Compiled& out, Error& err) {
  out = Compiled();
  err = Error();
  compiler::Compiler c(q, sources, fmt, out, err);
  ZqeResult r = c.Run();
  if (r) out = Compiled();
  return r;
}

}  // namespace zqe::qbe
