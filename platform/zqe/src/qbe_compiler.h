// The query-by-example compiler's own model: the criteria's tokens, the rows as tuple
// variables with their cells, and the compiler, whose steps lie in qbe_compile.cpp (reading
// the cells), qbe_select.cpp (the statements) and qbe_values.cpp (the constants).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qbe.h"
#include "sqlquote.h"
#include "win32/textconv.h"

namespace zqe::qbe::compiler {

// ---- Criteria tokens ---------------------------------------------------------------------

// ---- Criteria tokens ---------------------------------------------------------------------

struct Tok {
  enum Kind { Word, Str, Op, Comma, Example, End } kind = End;
  std::string text;   // the word, the string's contents, the operator, the element's name
  bool bang = false;  // an element followed by "!"
  bool spaceBefore = false;
  size_t pos = 0, end = 0;  // where the token stands in the text
};

// ---- The criteria's words and values (qbe_values.cpp) ------------------------------------

bool Lex(const std::string& s, std::vector<Tok>& out);
bool Is(const Tok& t, const char* word);
bool IsText(WORD type);
bool IsMemoDesc(const ZqeFieldDesc& d);
bool IsNumeric(WORD type);
bool Today(int64_t& out);
// The parameter a constant gives for a field, false when the text is no value of its type.
bool ValueFor(const ZqeFieldDesc& d, const std::string& text, const Formats& fmt, Param& p);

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

Cat CatOf(const ZqeFieldDesc& d);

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
bool HasElement(const std::string& s);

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

// A column of the answer: its name, its expression and field.
struct AnswerCol {
  std::string name, expr;
  ZqeFieldDesc desc{};
  bool plain = false, descending = false;
  // A summary: its operator, whether it takes each value once, and the value it summarises.
  bool summary = false, unique = false;
  Agg agg = Agg::Count;
  std::string arg;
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
  // One item of an alternative: its tokens [i, j) of the cell's text.
  struct Item {
    const std::vector<Tok>& toks;
    size_t i, j;
    const std::string& text;
  };
  ZqeResult Syntax(int var, const CellPlan& cell, const std::string& text);
  ZqeResult Clash(int var, const CellPlan& cell, const std::string& text);
  ZqeResult ReadCalc(int var, CellPlan& cell, const Item& it);
  ZqeResult ReadChangeTo(int var, CellPlan& cell, const Item& it);
  ZqeResult ReadSetUse(int var, CellPlan& cell, const Item& it);
  ZqeResult ReadCondition(int var, CellPlan& cell, const Item& it, std::string& part);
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
  // A question's answer: its columns, whether it drops duplicates and groups, and its
  // " GROUP BY ... HAVING ..." text.
  struct Question {
    std::vector<AnswerCol> cols;
    bool distinct = false, grouped = false;
    std::string groups;
    std::vector<std::string> groupBy;  // the group's values, without what CALC computes
    bool having = false, computed = false;
  };
  Question Ask(const std::vector<int>& comp);
  AnswerCol SummaryCol(int v, const CellPlan& cp, const AggItem& a);
  ZqeResult AnswerOrder(const std::vector<AnswerCol>& first, std::vector<size_t>& order);
  ZqeResult SortClause(const std::vector<AnswerCol>& first, const std::vector<size_t>& order, bool anyDistinct,
                       std::string& by, std::vector<std::pair<int, bool>>* keys = nullptr);
  void OnePass(const Question& qn, const std::vector<int>& comp, const std::vector<size_t>& order,
               const std::vector<std::pair<int, bool>>& sort);
  ZqeResult Select(const std::vector<std::vector<int>>& comps);
  // " GROUP BY ... HAVING ..." when there are conditions on the groups, else nothing.
  static std::string GroupHaving(const std::vector<std::string>& group, const std::vector<std::string>& having);
  ZqeResult Change(const std::vector<int>& comp, int var, const std::vector<std::string>& having);
  void Live();
  ZqeResult Insert(int var);
};

// The answer field an expression gives.
ZqeFieldDesc ExprDesc(const ExprVal& x);
const char* AggWord(Agg a);

}  // namespace zqe::qbe::compiler
