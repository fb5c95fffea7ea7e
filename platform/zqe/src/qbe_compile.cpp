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
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "qbe.h"
#include "win32/textconv.h"

namespace zqe::qbe {

int Source::FieldNo(const std::string& name) const {
  for (size_t i = 0; i < fields.size(); i++)
    if (strncasecmp(fields[i].name, name.c_str(), 32) == 0 && name.size() < 32) return int(i);
  return -1;
}

namespace {

// ---- Criteria tokens ---------------------------------------------------------------------

struct Tok {
  enum Kind { Word, Str, Op, Comma, Example, End } kind = End;
  std::string text;   // the word, the string's contents, the operator, the element's name
  bool bang = false;  // an element followed by "!"
  bool spaceBefore = false;
  size_t pos = 0, end = 0;  // where the token stands in the text
};

bool Lex(const std::string& s, std::vector<Tok>& out) {
  size_t i = 0;
  bool space = false;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      i++;
      space = true;
      continue;
    }
    Tok t;
    t.spaceBefore = space;
    t.pos = i;
    space = false;
    if (c == ',') {
      t.kind = Tok::Comma;
      i++;
    } else if (c == '"') {
      t.kind = Tok::Str;
      for (i++;; i++) {
        if (i >= s.size()) return false;
        if (s[i] == '\\' && i + 1 < s.size()) {
          t.text += s[++i];
          continue;
        }
        if (s[i] == '"') break;
        t.text += s[i];
      }
      i++;
    } else if (c == '<' || c == '>' || c == '=') {
      t.kind = Tok::Op;
      t.text = c;
      i++;
      if (i < s.size() && (s[i] == '=' || (c == '<' && s[i] == '>'))) t.text += s[i++];
    } else if (c == '_' && i + 1 < s.size() &&
               (std::isalnum(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '_')) {
      t.kind = Tok::Example;
      i++;
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) t.text += s[i++];
      if (i < s.size() && s[i] == '!') {
        t.bang = true;
        i++;
      }
      for (char& ch : t.text) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    } else {
      t.kind = Tok::Word;
      while (i < s.size() && !std::strchr(" \t\r\n,\"<>=", s[i])) t.text += s[i++];
    }
    t.end = i;
    out.push_back(t);
  }
  Tok e;
  e.kind = Tok::End;
  e.pos = e.end = s.size();
  out.push_back(e);
  return true;
}

bool Is(const Tok& t, const char* word) { return t.kind == Tok::Word && strcasecmp(t.text.c_str(), word) == 0; }

// ---- Values of a field's type ------------------------------------------------------------

bool IsText(WORD type) { return type == ZQE_FLD_ALPHA; }
bool IsMemoDesc(const ZqeFieldDesc& d) {
  return d.type == ZQE_FLD_BLOB && (d.subType == ZQE_SUB_MEMO || d.subType == ZQE_SUB_FMTMEMO);
}
bool IsNumeric(WORD type) {
  switch (type) {
    case ZQE_FLD_SHORT:
    case ZQE_FLD_LONG:
    case ZQE_FLD_USHORT:
    case ZQE_FLD_ULONG:
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE:
    case ZQE_FLD_BCD: return true;
    default: return false;
  }
}

bool ParseNumber(const std::string& s, char decimal, double& v) {
  std::string t;
  for (char c : s) t += c == decimal ? '.' : c;
  if (t.empty()) return false;
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  if (!end || *end || !std::isfinite(v)) return false;
  for (char c : t)
    if (!std::strchr("0123456789+-.eE", c)) return false;  // no hex, inf or nan
  return true;
}

bool LeapYear(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Day number with 1 January of year 1 as day 1.
bool DayNumber(long y, long m, long d, int64_t& out) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  if (d > days[m - 1] + (m == 2 && LeapYear(y) ? 1 : 0)) return false;
  long yy = y - 1;
  int64_t n = int64_t(yy) * 365 + yy / 4 - yy / 100 + yy / 400;
  for (long k = 1; k < m; k++) n += days[k - 1] + (k == 2 && LeapYear(y) ? 1 : 0);
  out = n + d;
  return true;
}

bool Today(int64_t& out) {
  time_t now = time(nullptr);
  struct tm tm;
  if (!localtime_r(&now, &tm)) return false;
  return DayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, out);
}

bool ParseDate(const std::string& s, BYTE order, int64_t& out) {
  if (strcasecmp(s.c_str(), "today") == 0) return Today(out);
  long part[3];
  size_t i = 0;
  for (int k = 0; k < 3; k++) {
    if (k) {
      if (i >= s.size() || !std::strchr("/-.", s[i])) return false;
      i++;
    }
    size_t b = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - b < 5) i++;
    if (i == b) return false;
    part[k] = std::strtol(s.substr(b, i - b).c_str(), nullptr, 10);
  }
  if (i != s.size()) return false;
  long y, m, d;
  if (order == 1)
    d = part[0], m = part[1], y = part[2];
  else if (order == 2)
    y = part[0], m = part[1], d = part[2];
  else
    m = part[0], d = part[1], y = part[2];
  return DayNumber(y, m, d, out);
}

bool ParseTime(const std::string& text, int64_t& out) {
  std::string s = text;
  int add = 0;
  if (s.size() > 2) {
    std::string tail = s.substr(s.size() - 2);
    if (strcasecmp(tail.c_str(), "am") == 0 || strcasecmp(tail.c_str(), "pm") == 0) {
      add = strcasecmp(tail.c_str(), "pm") == 0 ? 12 : 0;
      s = s.substr(0, s.size() - 2);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      add = add ? 12 : -1;
    }
  }
  long h = 0, m = 0, sec = 0, ms = 0;
  char extra = 0;
  int n = std::sscanf(s.c_str(), "%ld:%ld:%ld.%ld%c", &h, &m, &sec, &ms, &extra);
  if (n < 2 || n > 4) return false;
  if (add) {
    if (h < 1 || h > 12) return false;
    h = h % 12 + (add == 12 ? 12 : 0);
  }
  if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59 || ms < 0 || ms > 999) return false;
  out = ((h * 60 + m) * 60 + sec) * 1000 + ms;
  return true;
}

// The parameter for a constant compared with (or written to) a field.
bool ValueFor(const ZqeFieldDesc& d, const std::string& text, const Formats& fmt, Param& p) {
  switch (d.type) {
    case ZQE_FLD_ALPHA:
      p.kind = Param::Text;
      p.s = vrplat::AnsiToUtf8(text.c_str());
      return true;
    case ZQE_FLD_BLOB:
      if (!IsMemoDesc(d)) return false;
      p.kind = Param::Text;
      p.s = vrplat::AnsiToUtf8(text.c_str());
      return true;
    case ZQE_FLD_SHORT:
    case ZQE_FLD_LONG:
    case ZQE_FLD_USHORT:
    case ZQE_FLD_ULONG:
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE:
    case ZQE_FLD_BCD: {
      double v;
      if (!ParseNumber(text, fmt.decimal, v)) return false;
      if (v == std::floor(v) && std::fabs(v) < 9.0e15) {
        p.kind = Param::Int;
        p.i = int64_t(v);
      } else {
        p.kind = Param::Real;
        p.r = v;
      }
      return true;
    }
    case ZQE_FLD_DATE: {
      int64_t n;
      if (!ParseDate(text, fmt.dateOrder, n)) return false;
      p.kind = Param::Int;
      p.i = n;
      return true;
    }
    case ZQE_FLD_TIME: {
      int64_t n;
      if (!ParseTime(text, n)) return false;
      p.kind = Param::Int;
      p.i = n;
      return true;
    }
    case ZQE_FLD_TIMESTAMP: {
      size_t sp = text.find(' ');
      int64_t day, ms = 0;
      if (!ParseDate(text.substr(0, sp), fmt.dateOrder, day)) return false;
      if (sp != std::string::npos) {
        std::string rest = text.substr(sp + 1);
        while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (!ParseTime(rest, ms)) return false;
      }
      p.kind = Param::Real;
      p.r = double(day) * 86400000.0 + double(ms);
      return true;
    }
    case ZQE_FLD_LOGICAL: {
      static const char* const yes[] = {"true", "yes", "t", "y"};
      static const char* const no[] = {"false", "no", "f", "n"};
      for (int k = 0; k < 4; k++) {
        if (strcasecmp(text.c_str(), yes[k]) == 0) {
          p.kind = Param::Int;
          p.i = 1;
          return true;
        }
        if (strcasecmp(text.c_str(), no[k]) == 0) {
          p.kind = Param::Int;
          p.i = 0;
          return true;
        }
      }
      return false;
    }
    default: return false;
  }
}

// ---- The model as tuple variables --------------------------------------------------------

enum class Agg { Sum, Count, Average, Min, Max, Std, Var };

struct AggItem {
  Agg agg;
  bool distinct;
  std::string as;
};

// One cell, read.
// A value computed from example elements and constants.
enum class Cat { Num, Text, Date, Time, Stamp, Logical, Other };

Cat CatOf(const ZqeFieldDesc& d) {
  if (IsNumeric(d.type)) return Cat::Num;
  if (IsText(d.type) || IsMemoDesc(d)) return Cat::Text;
  switch (d.type) {
    case ZQE_FLD_DATE: return Cat::Date;
    case ZQE_FLD_TIME: return Cat::Time;
    case ZQE_FLD_TIMESTAMP: return Cat::Stamp;
    case ZQE_FLD_LOGICAL: return Cat::Logical;
    default: return Cat::Other;
  }
}

struct ExprVal {
  std::string sql;
  Cat cat = Cat::Num;
  bool money = false;
  int width = 0;                       // text: the longest text it can give
  const ZqeFieldDesc* bare = nullptr;  // the expression is one element: its field
  std::set<int> vars;                  // the rows whose fields it reads
};

// A CALC expression: an answer field of its own.
struct CalcItem {
  ExprVal expr;
  std::string as;
};

// A set comparison (ONLY, NO, EVERY, EXACTLY) with the element a Set row defines.
enum class SetKind { Only, No, Every, Exactly };
struct SetUse {
  SetKind kind;
  int var, field;  // the set row's field
};

// Whether a text holds an example element outside quotes: "_x" at the start or after a
// blank, an operator, a parenthesis or a comma.
bool HasElement(const std::string& s) {
  bool quoted = false;
  for (size_t i = 0; i < s.size(); i++) {
    char c = s[i];
    if (quoted) {
      if (c == '\\')
        i++;
      else if (c == '"')
        quoted = false;
      continue;
    }
    if (c == '"')
      quoted = true;
    else if (c == '_' && i + 1 < s.size() && (std::isalnum(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '_') &&
             (i == 0 || std::strchr(" \t\r\n+-*/(,", s[i - 1])))
      return true;
  }
  return false;
}

struct CellPlan {
  int field = -1;  // 0-based field of the source
  WORD check = kNoCheck;
  std::string as;  // a name for the checked field
  std::vector<AggItem> aggs;
  std::vector<CalcItem> calcs;
  std::vector<SetUse> sets;
  std::string condition;  // SQL over the variable's column, "" for none
  bool hasChange = false;
  std::string changeExpr;  // the new value
};

struct Var {
  int table = 0;
  int row = 0;
  std::string alias;
  WORD op = kRowNone;
  bool preserved = false;  // an element with "!" in this row: its records stay without partner
  std::vector<CellPlan> cells;
};

struct Occurrence {
  int var, field;
  bool bang;
};

class Compiler {
 public:
  Compiler(const Query& q, const std::vector<Source>& src, const Formats& fmt, Compiled& out, Error& err)
      : q_(q), src_(src), fmt_(fmt), out_(out), err_(err) {}

  ZqeResult Run();

 private:
  const Query& q_;
  const std::vector<Source>& src_;
  const Formats& fmt_;
  Compiled& out_;
  Error& err_;
  std::vector<Var> vars_;
  std::map<std::string, Occurrence> defs_;                // example element: its defining place
  std::vector<std::pair<std::string, Occurrence>> uses_;  // plain uses that join
  struct Cond {
    std::string sql;
    std::set<int> vars;
  };
  std::vector<Cond> conds_;
  std::vector<std::vector<int>> sets_;  // the questions of Set rows
  std::map<int, size_t> setOf_;         // a Set row: its question in sets_

  std::string Col(int var, int field) const {
    const Var& v = vars_[size_t(var)];
    return Quote(v.alias) + "." + Quote(vrplat::AnsiToUtf8(src_[size_t(v.table)].fields[size_t(field)].name));
  }
  // The column as a value to compare: BCD is stored as decimal text; a formatted memo
  // compares its plain text.
  std::string CmpCol(int var, int field) const {
    const ZqeFieldDesc& d = Desc(var, field);
    std::string c = Col(var, field);
    if (d.type == ZQE_FLD_BLOB && d.subType == ZQE_SUB_FMTMEMO)
      return "zqe_memotext(" + c + ", " + std::to_string(src_[size_t(vars_[size_t(var)].table)].driver) + ")";
    return d.type == ZQE_FLD_BCD ? "CAST(" + c + " AS REAL)" : c;
  }
  const ZqeFieldDesc& Desc(int var, int field) const {
    return src_[size_t(vars_[size_t(var)].table)].fields[size_t(field)];
  }
  const std::string& TableName(int var) const { return q_.tables[size_t(vars_[size_t(var)].table)].name; }
  std::string FieldName(int var, int field) const { return Desc(var, field).name; }

  std::string Bind(const Param& p) {
    out_.params.push_back(p);
    return "?" + std::to_string(out_.params.size());
  }

  ZqeResult Collect();
  // An expression over text[b, e): +, -, *, / and parentheses over elements, numbers,
  // quoted texts and TODAY.
  ZqeResult ParseExpr(int var, int field, const std::string& text, size_t b, size_t e, ExprVal& out);
  // Ties the rows an expression reads to the cell's row.
  void Tie(int var, const ExprVal& x) {
    Cond c;
    c.sql = "1";
    c.vars = x.vars;
    c.vars.insert(var);
    if (c.vars.size() > 1) conds_.push_back(c);
  }
  ZqeResult ReadCell(int var, CellPlan& cell, const std::string& text);
  ZqeResult ReadAlternative(int var, CellPlan& cell, const std::vector<Tok>& toks, size_t b, size_t e,
                            const std::string& text, std::string& sql);
  ZqeResult ElementRef(int var, int field, const std::string& name, const std::string& text, std::string& sql);
  ZqeResult Components(std::vector<std::vector<int>>& comps);
  std::string FromWhere(const std::vector<int>& comp, const std::set<int>& exclude);
  // The questions of Set rows stand apart (sets_, setOf_); the others go to comps. A
  // question that mixes both is not one the query can ask.
  ZqeResult SplitSets(const std::vector<std::vector<int>>& all, std::vector<std::vector<int>>& comps);
  // The values of a set, without blanks.
  std::string SetValues(const SetUse& u);
  // The conditions on a group that a cell's set comparisons ask.
  void SetHaving(int var, const CellPlan& cp, std::vector<std::string>& having);
  // Every set must be compared with in the given questions: a set that nothing compares
  // with asks nothing.
  ZqeResult SetsCompared(const std::vector<std::vector<int>>& comps);
  ZqeResult Select(const std::vector<std::vector<int>>& comps);
  // " GROUP BY ... HAVING ..." when there are conditions on the groups, else nothing.
  static std::string GroupHaving(const std::vector<std::string>& group, const std::vector<std::string>& having);
  ZqeResult Change(const std::vector<int>& comp, int var, const std::vector<std::string>& having);
  void Live();
  ZqeResult Insert(int var);
};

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
      v.alias = "v" + std::to_string(vars_.size());
      v.op = row.op;
      vars_.push_back(v);
      int vi = int(vars_.size() - 1);
      for (const Cell& c : row.cells) {
        int f = s.FieldNo(c.field);
        if (f < 0) return err_.Set(ZQE_QRYFIELDNOTFOUND, img.name, c.field, c.text);
        bool used = c.check || !c.text.empty();
        if (used && size_t(f) < s.hidden.size() && s.hidden[size_t(f)])
          return err_.Set(ZQE_NOFIELDRIGHTS, img.name, c.field, c.text);
        if (row.op == kRowInsert) continue;  // its cells are values
        std::vector<Tok> toks;
        if (!Lex(c.text, toks)) return err_.Set(ZQE_QRYSYNTAX, img.name, c.field, c.text);
        for (size_t i = 0; i + 1 < toks.size(); i++) {
          bool alone = toks[i].kind == Tok::Example && (i == 0 || toks[i - 1].kind == Tok::Comma) &&
                       (toks[i + 1].kind == Tok::Comma || toks[i + 1].kind == Tok::End);
          if (!alone) continue;
          Occurrence o{vi, f, toks[i].bang};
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
    for (const Cell& c : row.cells) byField[s.FieldNo(c.field)] = &c;
    std::vector<int> order;
    if (row.check) {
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
      cp.check = row.check ? row.check : it != byField.end() ? it->second->check : WORD(kNoCheck);
      if (cp.check > kCheckGroup) return err_.Set(ZQE_QRYSYNTAX, img.name, s.fields[size_t(f)].name);
      if (it != byField.end() && ReadCell(int(vi), cp, it->second->text)) return err_.code;
      vars_[vi].cells.push_back(cp);
    }
  }
  return ZQE_OK;
}

ZqeResult Compiler::ElementRef(int var, int field, const std::string& name, const std::string& text, std::string& sql) {
  auto it = defs_.find(name);
  if (it == defs_.end()) return err_.Set(ZQE_QRYEXAMPLE, TableName(var), FieldName(var, field), text);
  sql = CmpCol(it->second.var, it->second.field);
  return ZQE_OK;
}

// ---- Expressions -----------------------------------------------------------------------

namespace {

struct ETok {
  enum Kind { Num, Str, Elem, Op, LParen, RParen, Word, End } kind = End;
  std::string text;
};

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
      if (i < s.size() && s[i] == decimal) {
        t.text += '.';
        for (i++; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));) t.text += s[i++];
      }
      if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t k = i + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) k++;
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

ZqeResult Compiler::ParseExpr(int var, int field, const std::string& text, size_t b, size_t e, ExprVal& out) {
  const std::string table = TableName(var), fname = FieldName(var, field);
  auto syntax = [&] { return err_.Set(ZQE_QRYSYNTAX, table, fname, text); };
  auto clash = [&] { return err_.Set(ZQE_QRYTYPEMISMATCH, table, fname, text); };
  std::vector<ETok> t;
  if (b > e || e > text.size() || !LexExpr(text.substr(b, e - b), fmt_.decimal, t)) return syntax();
  size_t i = 0;
  int depth = 0;
  std::function<ZqeResult(ExprVal&)> sum, product, factor;
  factor = [&](ExprVal& x) -> ZqeResult {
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
        if (!std::isfinite(v)) return clash();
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
        x.width = int(k.text.size());
        i++;
        return ZQE_OK;
      }
      case ETok::Elem: {
        auto it = defs_.find(k.text);
        if (it == defs_.end() || vars_[size_t(it->second.var)].op == kRowSet)
          return err_.Set(ZQE_QRYEXAMPLE, table, fname, text);
        const ZqeFieldDesc& d = Desc(it->second.var, it->second.field);
        x = ExprVal();
        x.cat = CatOf(d);
        x.sql = CmpCol(it->second.var, it->second.field);
        if (x.cat == Cat::Num && fmt_.blankAsZero) x.sql = "COALESCE(" + x.sql + ", 0)";
        x.money = d.subType == ZQE_SUB_MONEY;
        x.width = d.type == ZQE_FLD_ALPHA ? d.units1 : 255;
        x.bare = &d;
        x.vars.insert(it->second.var);
        i++;
        return ZQE_OK;
      }
      case ETok::Word: {
        int64_t day;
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
      r.money = (op == "+" || op == "-") ? (a.money || bv.money)
                : op == "*"              ? a.money != bv.money
                                         : a.money && !bv.money;
    } else if (op == "+" && a.cat == Cat::Text && bv.cat == Cat::Text) {
      r.cat = Cat::Text;
      r.sql = "(COALESCE(" + a.sql + ", '') || COALESCE(" + bv.sql + ", ''))";
      r.width = std::min(255, a.width + bv.width);
    } else if ((op == "+" || op == "-") && a.cat == Cat::Date && bv.cat == Cat::Num) {
      r.cat = Cat::Date;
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
  if (t[i].kind != ETok::End) return syntax();
  return ZQE_OK;
}

// The answer field an expression gives.
ZqeFieldDesc ExprDesc(const ExprVal& x) {
  ZqeFieldDesc d;
  std::memset(&d, 0, sizeof d);
  if (x.bare) {
    d = *x.bare;
    if (d.type == ZQE_FLD_BCD) {
      std::memset(&d, 0, sizeof d);
      d.type = ZQE_FLD_NUMBER;
    }
    return d;
  }
  switch (x.cat) {
    case Cat::Text:
      d.type = ZQE_FLD_ALPHA;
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
  for (size_t i = 0; i <= n; i++) {
    if (i < n && !Is(toks[i], "or")) continue;
    if (i == b) return err_.Set(ZQE_QRYSYNTAX, table, field, text);
    std::string sql;
    if (ReadAlternative(var, cell, toks, b, i, text, sql)) return err_.code;
    alternatives.push_back(sql);
    b = i + 1;
  }
  if (alternatives.size() > 1)
    for (const std::string& a : alternatives)
      if (a.empty()) return err_.Set(ZQE_QRYSYNTAX, table, field, text);  // OR of no condition
  if (alternatives.size() > 1) {
    for (size_t k = 0; k < alternatives.size(); k++) cell.condition += (k ? " OR " : "(") + alternatives[k];
    cell.condition += ")";
  } else {
    cell.condition = alternatives[0];
  }
  return ZQE_OK;
}

ZqeResult Compiler::ReadAlternative(int var, CellPlan& cell, const std::vector<Tok>& toks, size_t b, size_t e,
                                    const std::string& text, std::string& sql) {
  const std::string table = TableName(var), field = FieldName(var, cell.field);
  const ZqeFieldDesc& d = Desc(var, cell.field);
  auto syntax = [&] { return err_.Set(ZQE_QRYSYNTAX, table, field, text); };
  auto clash = [&] { return err_.Set(ZQE_QRYTYPEMISMATCH, table, field, text); };
  std::vector<std::string> parts;
  size_t i = b;
  while (i < e) {
    size_t j = i;
    while (j < e && toks[j].kind != Tok::Comma) j++;
    if (j == i) return syntax();
    // Item toks[i, j).
    const Tok& t0 = toks[i];
    if (Is(t0, "calc")) {
      if (j - i < 2) return syntax();
      AggItem a;
      const std::string& w = toks[i + 1].text;
      bool summary = toks[i + 1].kind == Tok::Word;
      if (!summary) {
      } else if (strcasecmp(w.c_str(), "sum") == 0)
        a.agg = Agg::Sum;
      else if (strcasecmp(w.c_str(), "count") == 0)
        a.agg = Agg::Count;
      else if (strcasecmp(w.c_str(), "average") == 0 || strcasecmp(w.c_str(), "avg") == 0)
        a.agg = Agg::Average;
      else if (strcasecmp(w.c_str(), "min") == 0)
        a.agg = Agg::Min;
      else if (strcasecmp(w.c_str(), "max") == 0)
        a.agg = Agg::Max;
      else if (strcasecmp(w.c_str(), "std") == 0)
        a.agg = Agg::Std;
      else if (strcasecmp(w.c_str(), "var") == 0)
        a.agg = Agg::Var;
      else
        summary = false;
      if (!summary) {
        // An expression, up to AS.
        size_t as = i + 1;
        while (as < j && !Is(toks[as], "as")) as++;
        if (as == i + 1) return syntax();
        CalcItem ci;
        if (ParseExpr(var, cell.field, text, toks[i + 1].pos, toks[as - 1].end, ci.expr)) return err_.code;
        if (as < j) {
          if (as + 1 >= j) return syntax();
          for (size_t m = as + 1; m < j; m++) ci.as += (m > as + 1 ? " " : "") + toks[m].text;
          if (ci.as.size() > 31) return syntax();
        }
        Tie(var, ci.expr);
        cell.calcs.push_back(ci);
        i = j + 1;
        continue;
      }
      a.distinct = a.agg == Agg::Count;  // counts count different values unless ALL is asked
      size_t k = i + 2;
      if (k < j && (Is(toks[k], "all") || Is(toks[k], "unique"))) a.distinct = Is(toks[k++], "unique");
      if (k < j && Is(toks[k], "as")) {
        if (k + 1 >= j) return syntax();
        for (size_t m = k + 1; m < j; m++) a.as += (m > k + 1 ? " " : "") + toks[m].text;
        k = j;
      }
      if (k != j) return syntax();
      if ((a.agg == Agg::Sum || a.agg == Agg::Average || a.agg == Agg::Std || a.agg == Agg::Var) && !IsNumeric(d.type))
        return clash();
      if ((a.agg == Agg::Min || a.agg == Agg::Max) &&
          (d.type == ZQE_FLD_BLOB || d.type == ZQE_FLD_BYTES || d.type == ZQE_FLD_VARBYTES))
        return clash();
      if (a.as.size() > 31) return syntax();
      cell.aggs.push_back(a);
    } else if (Is(t0, "as")) {
      if (j - i < 2) return syntax();
      cell.as.clear();
      for (size_t m = i + 1; m < j; m++) cell.as += (m > i + 1 ? " " : "") + toks[m].text;
      if (cell.as.size() > 31) return syntax();
    } else if (Is(t0, "changeto")) {
      if (j - i < 2) return syntax();
      cell.hasChange = true;
      if (toks[i + 1].kind == Tok::Example && j - i == 2) {
        if (ElementRef(var, cell.field, toks[i + 1].text, text, cell.changeExpr)) return err_.code;
        const Occurrence& o = defs_[toks[i + 1].text];
        ExprVal x;
        x.vars.insert(o.var);
        Tie(var, x);
      } else if (HasElement(text.substr(toks[i + 1].pos, toks[j - 1].end - toks[i + 1].pos))) {
        ExprVal x;
        if (ParseExpr(var, cell.field, text, toks[i + 1].pos, toks[j - 1].end, x)) return err_.code;
        if (x.cat != CatOf(d) || x.cat == Cat::Other) return clash();
        cell.changeExpr = x.sql;
        Tie(var, x);
      } else {
        std::string v;
        for (size_t m = i + 1; m < j; m++) {
          if (toks[m].kind != Tok::Word && toks[m].kind != Tok::Str) return syntax();
          v += (m > i + 1 && toks[m].spaceBefore ? " " : "") + toks[m].text;
        }
        Param p;
        if (Is(toks[i + 1], "blank") && j - i == 2) {
          cell.changeExpr = "NULL";
        } else {
          if (!ValueFor(d, v, fmt_, p)) return clash();
          cell.changeExpr = Bind(p);
        }
      }
    } else if ((Is(t0, "only") || Is(t0, "no") || Is(t0, "every") || Is(t0, "exactly")) && j - i == 2 &&
               toks[i + 1].kind == Tok::Example) {
      // A set comparison: the values of this field in a group against the set.
      auto it = defs_.find(toks[i + 1].text);
      if (it == defs_.end() || vars_[size_t(it->second.var)].op != kRowSet)
        return err_.Set(ZQE_QRYEXAMPLE, table, field, text);
      if (CatOf(Desc(it->second.var, it->second.field)) != CatOf(d) || CatOf(d) == Cat::Other) return clash();
      SetUse u;
      u.kind = Is(t0, "only")    ? SetKind::Only
               : Is(t0, "no")    ? SetKind::No
               : Is(t0, "every") ? SetKind::Every
                                 : SetKind::Exactly;
      u.var = it->second.var;
      u.field = it->second.field;
      cell.sets.push_back(u);
    } else if (t0.kind == Tok::Example && j - i == 1) {
      // A plain element: read with the variables (Collect).
    } else {
      // A condition: [NOT] BLANK, [NOT] [op] value, LIKE pattern.
      std::string col = CmpCol(var, cell.field);
      size_t k = i;
      bool neg = false;
      if (Is(toks[k], "not")) {
        neg = true;
        k++;
      }
      if (k >= j) return syntax();
      std::string cond;
      if (Is(toks[k], "blank") && k + 1 == j) {
        cond = col + (IsText(d.type) || IsMemoDesc(d) ? " IS NULL OR " + col + " = ''" : " IS NULL");
        cond = "(" + cond + ")";
      } else {
        std::string op = "=";
        bool like = false;
        if (toks[k].kind == Tok::Op)
          op = toks[k++].text;
        else if (Is(toks[k], "like")) {
          like = true;
          k++;
        }
        if (k >= j) return syntax();
        if (toks[k].kind == Tok::Example && k + 1 == j && !like) {
          std::string other;
          if (ElementRef(var, cell.field, toks[k].text, text, other)) return err_.code;
          cond = col + " " + op + " " + other;
          // The condition ties this row to the element's row.
          Cond c;
          c.sql = neg ? "NOT (" + cond + ")" : cond;
          c.vars = {var, defs_[toks[k].text].var};
          conds_.push_back(c);
          i = j + 1;
          continue;
        }
        if (!like && HasElement(text.substr(toks[k].pos, toks[j - 1].end - toks[k].pos))) {
          // A comparison with an expression of elements.
          ExprVal x;
          if (ParseExpr(var, cell.field, text, toks[k].pos, toks[j - 1].end, x)) return err_.code;
          if (x.cat != CatOf(d) || x.cat == Cat::Other) return clash();
          cond = col + " " + op + " " + x.sql;
          Cond c;
          c.sql = neg ? "NOT (" + cond + ")" : cond;
          c.vars = x.vars;
          c.vars.insert(var);
          conds_.push_back(c);
          i = j + 1;
          continue;
        }
        if (toks[k].kind == Tok::Example) return syntax();
        std::string v;
        bool quoted = false, pattern = false;
        for (size_t m = k; m < j; m++) {
          if (toks[m].kind == Tok::Str)
            quoted = true;
          else if (toks[m].kind != Tok::Word)
            return syntax();
          else if (toks[m].text.find("..") != std::string::npos || toks[m].text.find('@') != std::string::npos)
            pattern = true;
          v += (m > k && toks[m].spaceBefore ? " " : "") + toks[m].text;
        }
        if ((like || (pattern && !quoted)) && (IsText(d.type) || IsMemoDesc(d))) {
          if (op != "=") return syntax();
          // Patterns: ".." any text, "@" one character; LIKE takes SQL's own % and _ too.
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
          Param p;
          p.kind = Param::Text;
          p.s = vrplat::AnsiToUtf8(pat.c_str());
          cond = col + " LIKE " + Bind(p) + " ESCAPE '\\'";
        } else {
          if (like) return clash();
          Param p;
          if (!ValueFor(d, v, fmt_, p)) return clash();
          if (d.type == ZQE_FLD_ALPHA || IsMemoDesc(d))
            cond = col + " " + op + " " + Bind(p);
          else
            cond = col + " " + op + " " + Bind(p);
        }
      }
      parts.push_back(neg ? "NOT (" + cond + ")" : cond);
    }
    i = j + 1;
  }
  for (size_t k = 0; k < parts.size(); k++) sql += (k ? " AND " : "") + parts[k];
  if (parts.size() > 1) sql = "(" + sql + ")";
  return ZQE_OK;
}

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
  for (auto& c : conds_)
    for (int v : c.vars) join(*c.vars.begin(), v);
  std::map<int, size_t> at;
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
  bool outer = !order.empty();
  if (!outer)
    for (int v : comp)
      if (!exclude.count(v)) order.push_back(v);
  std::set<int> placed;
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
        bool ready = true;
        for (int o : conds_[ci].vars)
          if (o != v && !placed.count(o)) ready = false;
        if (!ready) continue;
        used[ci] = true;
        on += (on.empty() ? "" : " AND ") + conds_[ci].sql;
      }
      for (auto& c : local(v)) on += (on.empty() ? "" : " AND ") + c;
      from += " LEFT JOIN " + source(v) + " ON " + (on.empty() ? "1" : on);
      placed.insert(v);
    }
  }
  for (size_t ci = 0; ci < conds_.size(); ci++) {
    if (used[ci]) continue;
    bool inside = true;
    for (int o : conds_[ci].vars)
      if (!placed.count(o)) inside = false;
    if (inside) addWhere(conds_[ci].sql);
  }
  return from + where;
}

const char* AggWord(Agg a) {
  switch (a) {
    case Agg::Sum: return "Sum";
    case Agg::Count: return "Count";
    case Agg::Average: return "Average";
    case Agg::Min: return "Min";
    case Agg::Std: return "Std";
    case Agg::Var: return "Var";
    default: return "Max";
  }
}

ZqeResult Compiler::SplitSets(const std::vector<std::vector<int>>& all, std::vector<std::vector<int>>& comps) {
  sets_.clear();
  setOf_.clear();
  for (const auto& comp : all) {
    size_t n = 0;
    for (int v : comp) n += vars_[size_t(v)].op == kRowSet;
    if (n == 0) {
      comps.push_back(comp);
    } else if (n == comp.size()) {
      for (int v : comp) setOf_[v] = sets_.size();
      sets_.push_back(comp);
    } else {
      for (int v : comp)
        if (vars_[size_t(v)].op != kRowSet) return err_.Set(ZQE_QRYUNRELATED, TableName(v));
    }
  }
  return ZQE_OK;
}

std::string Compiler::SetValues(const SetUse& u) {
  return "SELECT zqe_x FROM (SELECT " + CmpCol(u.var, u.field) + " AS zqe_x" + FromWhere(sets_[setOf_[u.var]], {}) +
         ") WHERE zqe_x IS NOT NULL";
}

void Compiler::SetHaving(int var, const CellPlan& cp, std::vector<std::string>& having) {
  for (const SetUse& u : cp.sets) {
    std::string col = CmpCol(var, cp.field), in = col + " IN (" + SetValues(u) + ")";
    std::string only = "SUM(CASE WHEN " + in + " THEN 0 ELSE 1 END) = 0";
    std::string every = "COUNT(DISTINCT CASE WHEN " + in + " THEN " + col +
                        " END) = (SELECT COUNT(DISTINCT zqe_x) FROM (" + SetValues(u) + "))";
    switch (u.kind) {
      case SetKind::Only: having.push_back(only); break;
      case SetKind::No: having.push_back("SUM(CASE WHEN " + in + " THEN 1 ELSE 0 END) = 0"); break;
      case SetKind::Every: having.push_back(every); break;
      default:
        having.push_back(only);
        having.push_back(every);
        break;
    }
  }
}

ZqeResult Compiler::SetsCompared(const std::vector<std::vector<int>>& comps) {
  std::set<size_t> compared;
  for (const auto& comp : comps)
    for (int v : comp)
      for (const CellPlan& cp : vars_[size_t(v)].cells)
        for (const SetUse& u : cp.sets) compared.insert(setOf_[u.var]);
  for (size_t k = 0; k < sets_.size(); k++)
    if (!compared.count(k)) return err_.Set(ZQE_QRYSYNTAX, TableName(sets_[k][0]), "", "Set");
  return ZQE_OK;
}

ZqeResult Compiler::Select(const std::vector<std::vector<int>>& all) {
  struct AnsCol {
    std::string name, expr;
    ZqeFieldDesc desc{};
    bool plain = false, desc_ = false;
  };
  // The rows of Set rows stand apart: each such question gives a set, which other rows
  // compare with.
  std::vector<std::vector<int>> comps;
  if (SplitSets(all, comps)) return err_.code;
  std::vector<std::vector<AnsCol>> perComp;
  std::vector<std::string> groups;
  std::vector<bool> distinct, grouped;
  for (const auto& comp : comps) {
    std::vector<AnsCol> cols, computed;
    std::vector<std::string> group, having, calcExprs;
    bool plus = false, agg = false;
    for (int v : comp) {
      for (const CellPlan& cp : vars_[size_t(v)].cells) {
        const ZqeFieldDesc& d = Desc(v, cp.field);
        if (cp.check == kCheckGroup) group.push_back(Col(v, cp.field));
        if (cp.check && cp.check != kCheckGroup) {
          AnsCol c;
          c.name = cp.as.empty() ? std::string(d.name) : cp.as;
          c.expr = Col(v, cp.field);
          c.desc = d;
          c.plain = true;
          c.desc_ = cp.check == kCheckDesc;
          if (cp.check == kCheckPlus) plus = true;
          group.push_back(c.expr);
          cols.push_back(c);
        }
        if (!cp.sets.empty()) agg = true;
        SetHaving(v, cp, having);
        for (const CalcItem& ci : cp.calcs) {
          AnsCol c;
          c.name = ci.as.empty() ? std::string("Calc of ") + d.name : ci.as;
          if (c.name.size() > 31) c.name.resize(31);
          c.expr = ci.expr.sql;
          c.desc = ExprDesc(ci.expr);
          calcExprs.push_back(c.expr);
          computed.push_back(c);
        }
        for (const AggItem& a : cp.aggs) {
          agg = true;
          AnsCol c;
          c.name = a.as.empty() ? std::string(AggWord(a.agg)) + " of " + d.name : a.as;
          if (c.name.size() > 31) c.name.resize(31);
          std::string col = CmpCol(v, cp.field);
          if (fmt_.blankAsZero && IsNumeric(d.type) && a.agg != Agg::Count) col = "COALESCE(" + col + ", 0)";
          std::string arg = (a.distinct ? "DISTINCT " : "") + col;
          std::memset(&c.desc, 0, sizeof c.desc);
          switch (a.agg) {
            case Agg::Count:
              c.expr = "COUNT(" + arg + ")";
              c.desc.type = ZQE_FLD_LONG;
              break;
            case Agg::Sum:
            case Agg::Average:
              c.expr = std::string(a.agg == Agg::Sum ? "SUM(" : "AVG(") + arg + ")";
              c.desc.type = ZQE_FLD_NUMBER;
              if (d.subType == ZQE_SUB_MONEY) c.desc.subType = ZQE_SUB_MONEY;
              break;
            case Agg::Std:
            case Agg::Var:
              c.expr = std::string(a.agg == Agg::Std ? "zqe_std(" : "zqe_var(") + arg + ")";
              c.desc.type = ZQE_FLD_NUMBER;
              break;
            default:
              c.expr = std::string(a.agg == Agg::Min ? "MIN(" : "MAX(") + arg + ")";
              if (d.type == ZQE_FLD_BCD)
                c.desc.type = ZQE_FLD_NUMBER;
              else
                c.desc = d;
              break;
          }
          computed.push_back(c);
        }
      }
    }
    // The answer: the fields shown, then what CALC computes.
    cols.insert(cols.end(), computed.begin(), computed.end());
    if (agg) group.insert(group.end(), calcExprs.begin(), calcExprs.end());
    perComp.push_back(cols);
    distinct.push_back(!plus);
    grouped.push_back(agg);
    std::string g;
    if (agg && !group.empty())
      for (size_t k = 0; k < group.size(); k++) g += (k ? ", " : " GROUP BY ") + group[k];
    for (size_t k = 0; k < having.size(); k++) g += (k ? " AND " : " HAVING ") + having[k];
    groups.push_back(g);
  }
  if (comps.empty()) return err_.Set(ZQE_QRYEMPTY, q_.tables.empty() ? "" : q_.tables[0].name);
  if (SetsCompared(comps)) return err_.code;
  // Components that ask nothing stand only when no other asks something.
  std::vector<size_t> asking;
  for (size_t k = 0; k < perComp.size(); k++)
    if (!perComp[k].empty()) asking.push_back(k);
  if (asking.empty()) return err_.Set(ZQE_QRYEMPTY, q_.tables.empty() ? "" : q_.tables[0].name);
  if (asking.size() != perComp.size()) {
    for (size_t k = 0; k < perComp.size(); k++)
      if (perComp[k].empty()) return err_.Set(ZQE_QRYUNRELATED, TableName(comps[k][0]));
  }
  // Names: unique within the answer (a second "Name" becomes "Name_2").
  auto& first = perComp[asking[0]];
  std::set<std::string> seen;
  for (auto& c : first) {
    std::string base = c.name, n = base;
    for (int k = 2; seen.count([&] {
           std::string u = n;
           for (char& ch : u) ch = char(std::toupper(static_cast<unsigned char>(ch)));
           return u;
         }());
         k++) {
      std::string suffix = "_" + std::to_string(k);
      n = base.substr(0, 31 - suffix.size()) + suffix;
    }
    std::string u = n;
    for (char& ch : u) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    seen.insert(u);
    c.name = n;
  }
  // Other questions must give answers of the same shape.
  for (size_t k : asking) {
    if (perComp[k].size() != first.size()) return err_.Set(ZQE_QRYUNRELATED, TableName(comps[k][0]));
    for (size_t i = 0; i < first.size(); i++)
      if (perComp[k][i].desc.type != first[i].desc.type) return err_.Set(ZQE_QRYUNRELATED, TableName(comps[k][0]));
  }
  // The answer's field order: the names asked first, then the others in their order.
  std::vector<size_t> order;
  std::vector<bool> taken(first.size(), false);
  for (const std::string& n : q_.fieldOrder) {
    bool found = false;
    for (size_t i = 0; i < first.size(); i++)
      if (!taken[i] && strcasecmp(first[i].name.c_str(), n.c_str()) == 0) {
        order.push_back(i);
        taken[i] = true;
        found = true;
        break;
      }
    if (!found) return err_.Set(ZQE_QRYFIELDNOTFOUND, ":ANSWER:", n);
  }
  for (size_t i = 0; i < first.size(); i++)
    if (!taken[i]) order.push_back(i);
  bool anyDistinct = false;
  for (size_t k : asking) anyDistinct = anyDistinct || distinct[k] || grouped[k];
  std::string sql;
  for (size_t n = 0; n < asking.size(); n++) {
    size_t k = asking[n];
    const auto& cols = perComp[k];
    std::string s = std::string("SELECT ") + (distinct[k] && !grouped[k] ? "DISTINCT " : "");
    for (size_t i = 0; i < order.size(); i++)
      s += (i ? ", " : "") + cols[order[i]].expr + " AS " + Quote("c" + std::to_string(i + 1));
    s += FromWhere(comps[k], {}) + groups[k];
    sql += (n ? (anyDistinct ? " UNION " : " UNION ALL ") : "") + s;
  }
  // The sort: the names asked, else every shown field when duplicates are dropped.
  std::string by;
  auto pos = [&](size_t i) {
    for (size_t p = 0; p < order.size(); p++)
      if (order[p] == i) return p + 1;
    return size_t(0);
  };
  auto key = [&](size_t p, bool desc) {
    const ZqeFieldDesc& d = first[order[p - 1]].desc;
    std::string e = std::to_string(p);
    if (d.type == ZQE_FLD_BCD) e = "CAST(" + Quote("c" + e) + " AS REAL)";
    return e + (desc ? " DESC" : "");
  };
  if (!q_.sort.empty()) {
    for (const std::string& n : q_.sort) {
      size_t found = 0;
      for (size_t i = 0; i < first.size() && !found; i++)
        if (strcasecmp(first[i].name.c_str(), n.c_str()) == 0) found = pos(i);
      if (!found) return err_.Set(ZQE_QRYFIELDNOTFOUND, ":ANSWER:", n);
      // A field checked descending sorts descending here too.
      by += (by.empty() ? " ORDER BY " : ", ") + key(found, first[order[found - 1]].desc_);
    }
  } else if (anyDistinct) {
    for (size_t p = 1; p <= order.size(); p++)
      if (first[order[p - 1]].plain) by += (by.empty() ? " ORDER BY " : ", ") + key(p, first[order[p - 1]].desc_);
  }
  if (asking.size() > 1 && by.find("CAST(") != std::string::npos) {
    // A compound select sorts by its columns only: wrap it.
    sql = "SELECT * FROM (" + sql + ")" + by;
  } else {
    sql += by;
  }
  out_.kind = Compiled::Select;
  out_.sql = sql;
  for (size_t p = 0; p < order.size(); p++) {
    AnswerField a;
    a.desc = first[order[p]].desc;
    std::memset(a.desc.name, 0, sizeof a.desc.name);
    std::strncpy(a.desc.name, first[order[p]].name.c_str(), 31);
    a.desc.fieldNum = WORD(p + 1);
    a.desc.offset = a.desc.length = a.desc.nullOffset = 0;
    std::memset(a.desc.reserved, 0, sizeof a.desc.reserved);
    out_.answer.push_back(a);
  }
  return ZQE_OK;
}

// Whether the answer can be the table itself, seen through a filter: one row, every
// field shown as it is (Check or CheckPlus alike, no names, summaries or computations),
// no options of the answer's own, and criteria over the row's own fields only.
void Compiler::Live() {
  if (vars_.size() != 1 || !q_.fieldOrder.empty() || !q_.sort.empty()) return;
  const Var& v = vars_[0];
  const Source& s = src_[size_t(v.table)];
  if (v.op != kRowNone || v.preserved || v.cells.size() != s.fields.size()) return;
  std::vector<std::string> parts;
  for (size_t i = 0; i < v.cells.size(); i++) {
    const CellPlan& cp = v.cells[i];
    if (cp.field != int(i) || (cp.check != kCheck && cp.check != kCheckPlus) || !cp.as.empty() || !cp.aggs.empty() ||
        !cp.calcs.empty() || !cp.sets.empty() || cp.hasChange)
      return;
    if (!cp.condition.empty()) parts.push_back(cp.condition);
  }
  for (const Cond& c : conds_) {
    if (c.vars.size() != 1 || !c.vars.count(0)) return;
    if (c.sql != "1") parts.push_back(c.sql);
  }
  std::string where;
  for (size_t k = 0; k < parts.size(); k++) where += (k ? " AND " : "") + parts[k];
  // The row's columns are the table's own; each "?n" becomes "?" with its value in order.
  std::string own = Quote(v.alias) + ".", out;
  std::vector<Param> params;
  for (size_t i = 0; i < where.size();) {
    char ch = where[i];
    if (where.compare(i, own.size(), own) == 0) {
      i += own.size();
    } else if (ch == '"' || ch == '\'') {
      size_t e = i + 1;
      while (e < where.size() && !(where[e] == ch && (e + 1 >= where.size() || where[e + 1] != ch)))
        e += where[e] == ch ? 2 : 1;
      out += where.substr(i, e + 1 - i);
      i = e + 1;
    } else if (ch == '?') {
      size_t e = i + 1;
      while (e < where.size() && std::isdigit(static_cast<unsigned char>(where[e]))) e++;
      size_t n = size_t(std::strtoul(where.substr(i + 1, e - i - 1).c_str(), nullptr, 10));
      if (n < 1 || n > out_.params.size()) return;
      params.push_back(out_.params[n - 1]);
      out += '?';
      i = e;
    } else {
      out += ch;
      i++;
    }
  }
  out_.live = true;
  out_.liveWhere = out;
  out_.liveParams = std::move(params);
}

std::string Compiler::GroupHaving(const std::vector<std::string>& group, const std::vector<std::string>& having) {
  if (having.empty()) return "";
  std::string g;
  for (size_t k = 0; k < group.size(); k++) g += (k ? ", " : " GROUP BY ") + group[k];
  for (size_t k = 0; k < having.size(); k++) g += (k ? " AND " : " HAVING ") + having[k];
  return g;
}

ZqeResult Compiler::Change(const std::vector<int>& comp, int var, const std::vector<std::string>& having) {
  std::string rowid = Quote(vars_[size_t(var)].alias) + ".rowid";
  std::string s = "SELECT DISTINCT " + rowid + " AS zqe_r";
  for (const CellPlan& cp : vars_[size_t(var)].cells)
    if (cp.hasChange) {
      s += ", " + cp.changeExpr;
      out_.targetFields.push_back(cp.field);
    }
  for (int v : comp)
    for (const CellPlan& cp : vars_[size_t(v)].cells)
      if ((cp.check || !cp.aggs.empty() || !cp.calcs.empty()) || (v != var && cp.hasChange))
        return err_.Set(ZQE_QRYUNRELATED, TableName(v), FieldName(v, cp.field));
  out_.kind = Compiled::Change;
  out_.target = vars_[size_t(var)].table;
  out_.sql = s + FromWhere(comp, {});
  if (!having.empty()) {
    // The records whose group meets the set comparisons; the new values as without them.
    out_.sql = "SELECT * FROM (" + out_.sql + ") WHERE zqe_r IN (SELECT " + rowid + FromWhere(comp, {}) +
               GroupHaving({rowid}, having) + ")";
  }
  return ZQE_OK;
}

// An Insert row: its cells give the new record's values, constants or elements that
// other rows define; one record for each combination those rows find.
ZqeResult Compiler::Insert(int var) {
  const Var& v = vars_[size_t(var)];
  const Row& row = q_.tables[size_t(v.table)].rows[size_t(v.row)];
  const Source& s = src_[size_t(v.table)];
  std::string sel;
  std::vector<std::string> values;  // the new record's values, in the select list's order
  std::set<int> from;
  for (const Cell& c : row.cells) {
    int f = s.FieldNo(c.field);
    std::vector<Tok> toks;
    if (!Lex(c.text, toks)) return err_.Set(ZQE_QRYSYNTAX, q_.tables[size_t(v.table)].name, c.field, c.text);
    if (toks.size() == 1) continue;  // blank
    std::string e;
    if (toks[0].kind == Tok::Example && toks.size() == 2) {
      auto it = defs_.find(toks[0].text);
      if (it == defs_.end() || it->second.var == var || vars_[size_t(it->second.var)].op == kRowSet)
        return err_.Set(ZQE_QRYEXAMPLE, q_.tables[size_t(v.table)].name, c.field, c.text);
      e = Col(it->second.var, it->second.field);
      from.insert(it->second.var);
    } else if (HasElement(c.text)) {
      ExprVal x;
      if (ParseExpr(var, f, c.text, 0, c.text.size(), x)) return err_.code;
      if (x.cat != CatOf(s.fields[size_t(f)]) || x.cat == Cat::Other || x.vars.count(var))
        return err_.Set(ZQE_QRYTYPEMISMATCH, q_.tables[size_t(v.table)].name, c.field, c.text);
      e = x.sql;
      from.insert(x.vars.begin(), x.vars.end());
    } else {
      std::string text;
      for (size_t m = 0; m + 1 < toks.size(); m++) {
        if (toks[m].kind != Tok::Word && toks[m].kind != Tok::Str)
          return err_.Set(ZQE_QRYSYNTAX, q_.tables[size_t(v.table)].name, c.field, c.text);
        text += (m && toks[m].spaceBefore ? " " : "") + toks[m].text;
      }
      Param p;
      if (!ValueFor(s.fields[size_t(f)], text, fmt_, p))
        return err_.Set(ZQE_QRYTYPEMISMATCH, q_.tables[size_t(v.table)].name, c.field, c.text);
      e = Bind(p);
    }
    sel += (sel.empty() ? "SELECT " : ", ") + e;
    values.push_back(e);
    out_.targetFields.push_back(f);
  }
  if (sel.empty()) return err_.Set(ZQE_QRYEMPTY, q_.tables[size_t(v.table)].name);
  out_.kind = Compiled::Insert;
  out_.target = v.table;
  std::vector<std::vector<int>> comps, plain;
  Components(comps);
  if (SplitSets(comps, plain)) return err_.code;
  if (from.empty()) {
    if (SetsCompared({})) return err_.code;
    out_.sql = sel;
    return ZQE_OK;
  }
  // The rows that define the elements, with every row joined to them. Their set
  // comparisons group by the new record's values.
  for (const auto& comp : plain)
    if (std::find(comp.begin(), comp.end(), *from.begin()) != comp.end()) {
      for (int o : from)
        if (std::find(comp.begin(), comp.end(), o) == comp.end())
          return err_.Set(ZQE_QRYUNRELATED, q_.tables[size_t(v.table)].name);
      if (SetsCompared({comp})) return err_.code;
      std::vector<std::string> having;
      for (int o : comp)
        if (o != var)
          for (const CellPlan& cp : vars_[size_t(o)].cells) SetHaving(o, cp, having);
      out_.sql = sel + FromWhere(comp, {var}) + GroupHaving(values, having);
      return ZQE_OK;
    }
  return err_.Set(ZQE_QRYUNRELATED, q_.tables[size_t(v.table)].name);
}

ZqeResult Compiler::Run() {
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
    if (changing >= 0) return err_.Set(ZQE_QRYUNRELATED, TableName(int(v)));
    changing = int(v);
  }
  if (changing >= 0 && vars_[size_t(changing)].op == kRowInsert) {
    // The insert row's cells are values, not criteria: it joins nothing itself.
    return Insert(changing);
  }
  std::vector<std::vector<int>> comps;
  if (Components(comps)) return err_.code;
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
    if (SetsCompared({comp})) return err_.code;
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
      std::string rowid = Quote(vars_[size_t(changing)].alias) + ".rowid";
      out_.sql = "SELECT DISTINCT " + rowid + FromWhere(comp, {}) + GroupHaving({rowid}, having);
      return ZQE_OK;
    }
    return Change(comp, changing, having);
  }
  if (SetsCompared({})) return err_.code;
  return err_.Set(ZQE_QRYEMPTY);
}

}  // namespace

ZqeResult Compile(const Query& q, const std::vector<Source>& sources, const Formats& fmt, Compiled& out, Error& err) {
  out = Compiled();
  err = Error();
  Compiler c(q, sources, fmt, out, err);
  ZqeResult r = c.Run();
  if (r) out = Compiled();
  return r;
}

}  // namespace zqe::qbe
