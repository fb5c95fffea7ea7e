// The statements a query compiles to: the answer's SELECT with its groups, names, order
// and sort, and the changes (CHANGETO, Delete, Insert).
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "qbe_compiler.h"

namespace zqe::qbe::compiler {

// Gives the word that SummaryCol puts before " of " in a default column name. Max has no case of
// its own and comes from the default branch, so a new kind of summary would be named "Max" until
// it gets a case here.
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

// Counts the Set rows in each component: none sends it to comps, all makes it a set, and a mixture
// fails, naming the table of its first ordinary row. It must run before Ask, SetHaving or
// SetsCompared, which find a set through setOf_ and sets_. comps is appended to, not cleared.
ZqeResult Compiler::SplitSets(const std::vector<std::vector<int>>& all, std::vector<std::vector<int>>& comps) {
  sets_.clear();
  setOf_.clear();
  for (const auto& comp : all) {
    size_t n = 0;
    for (int v : comp) n += vars_[size_t(v)].op == kRowSet;
    if (n == 0) {
      comps.push_back(comp);
    } else if (n == comp.size()) {
      // The index is taken before the push below, so sets_.size() is already the place this
      // question will have. Every row of the question maps to that one place.
      for (int v : comp) setOf_[v] = sets_.size();
      sets_.push_back(comp);
    } else {
      for (int v : comp)
        if (vars_[size_t(v)].op != kRowSet) return err_.Set(ZQE_QRYUNRELATED, TableName(v));
    }
  }
  return ZQE_OK;
}

// The set's field is read through CmpCol, the same form SetHaving uses for the column compared
// with it, so decimals meet as numbers on both sides. The row must already be in setOf_, because
// the lookup with [] would quietly enter index 0 for an unknown one.
std::string Compiler::SetValues(const SetUse& u) {
  return "SELECT zqe_x FROM (SELECT " + CmpCol(u.var, u.field) + " AS zqe_x" + FromWhere(sets_[setOf_[u.var]], {}) +
         ") WHERE zqe_x IS NOT NULL";
}

// Each comparison becomes a test over a whole group of records, not over one record. With the set
// {1, 2, 3}, a group holding 1 and 2 passes Only (no value outside) but fails Every (2 of 3
// found); a group holding 1, 2, 3 and 4 does the reverse. A blank in the group counts as outside
// the set, so it fails Only and Exactly but does not disturb No.
void Compiler::SetHaving(int var, const CellPlan& cp, std::vector<std::string>& having) {
  for (const SetUse& u : cp.sets) {
    std::string col = CmpCol(var, cp.field), in = col + " IN (" + SetValues(u) + ")";
    std::string only = "SUM(CASE WHEN " + in + " THEN 0 ELSE 1 END) = 0";
    // Both sides count distinct values, so repeated values in the group or in the set do not upset
    // the equality. An empty set gives 0 = 0, which holds for each group.
    std::string every = "COUNT(DISTINCT CASE WHEN " + in + " THEN " + col +
                        " END) = (SELECT COUNT(DISTINCT zqe_x) FROM (" + SetValues(u) + "))";
    switch (u.kind) {
      case SetKind::Only: having.push_back(only); break;
      case SetKind::No: having.push_back("SUM(CASE WHEN " + in + " THEN 1 ELSE 0 END) = 0"); break;
      case SetKind::Every: having.push_back(every); break;
      // Exactly is Only and Every together: nothing outside the set, and nothing of the set left
      // out.
      default:
        having.push_back(only);
        having.push_back(every);
        break;
    }
  }
}

// Collects the sets that the cells of the given questions refer to, then fails on the first set
// not among them. Select passes all its ordinary questions; Insert passes just the one it reads
// from, or none, in which case the check succeeds only if the query has no sets.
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

// Builds the SQL and the answer field for one summary. The default name joins the word and the
// field, as in "Sum of Qty", and is cut to 31 bytes like other answer names; Select later makes it
// unique and writes it into the descriptor.
AnswerCol Compiler::SummaryCol(int v, const CellPlan& cp, const AggItem& a) {
  const ZqeFieldDesc& d = Desc(v, cp.field);
  AnswerCol c;
  c.name = a.as.empty() ? std::string(AggWord(a.agg)) + " of " + d.name : a.as;
  if (c.name.size() > 31) c.name.resize(31);
  std::string col = CmpCol(v, cp.field);
  // With blanks as zero, the values 4, blank and 8 average 4 instead of 6, because the blank now
  // takes part in the division. Count is left out, since COALESCE would make it count the blanks
  // too.
  if (fmt_.blankAsZero && IsNumeric(d.type) && a.agg != Agg::Count) col = "COALESCE(" + col + ", 0)";
  std::string arg = (a.distinct ? "DISTINCT " : "") + col;
  c.summary = true;
  c.unique = a.distinct;
  c.agg = a.agg;
  // The argument is kept without DISTINCT, because OnePass selects it as a plain column; c.unique
  // carries the distinction separately.
  c.arg = col;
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
      // CmpCol has cast the decimal to REAL, so its smallest or largest value comes back as a
      // number and the field must say so. Other types keep the source field's whole descriptor.
      if (d.type == ZQE_FLD_BCD)
        c.desc.type = ZQE_FLD_NUMBER;
      else
        c.desc = d;
      break;
  }
  return c;
}

// Reads the cells of one component into columns, groups and conditions. A field checked for the
// answer becomes both a column and a group value; summaries and CALC expressions are held back so
// that they follow the shown fields. Showing State, grouping by City and summing Qty gives the
// columns State and "Sum of Qty" with GROUP BY State, City. SplitSets must have run first, as
// SetHaving needs the sets.
Compiler::Question Compiler::Ask(const std::vector<int>& comp) {
  Question q;
  std::vector<AnswerCol> computed;
  std::vector<std::string> group, having, calcExprs;
  bool plus = false;
  for (int v : comp) {
    for (const CellPlan& cp : vars_[size_t(v)].cells) {
      const ZqeFieldDesc& d = Desc(v, cp.field);
      // A group check divides the records by this field without showing it, so it adds no column.
      if (cp.check == kCheckGroup) group.push_back(Col(v, cp.field));
      if (cp.check && cp.check != kCheckGroup) {
        AnswerCol c;
        c.name = cp.as.empty() ? std::string(d.name) : cp.as;
        c.expr = Col(v, cp.field);
        c.desc = d;
        c.plain = true;
        c.descending = cp.check == kCheckDesc;
        // A single CheckPlus anywhere in the question keeps the duplicates for all of it.
        if (cp.check == kCheckPlus) plus = true;
        group.push_back(c.expr);
        q.cols.push_back(c);
      }
      if (!cp.sets.empty()) q.grouped = true;
      SetHaving(v, cp, having);
      for (const CalcItem& ci : cp.calcs) {
        AnswerCol c;
        c.name = ci.as.empty() ? std::string("Calc of ") + d.name : ci.as;
        if (c.name.size() > 31) c.name.resize(31);
        c.expr = ci.expr.sql;
        c.desc = ExprDesc(ci.expr);
        calcExprs.push_back(c.expr);
        computed.push_back(c);
      }
      for (const AggItem& a : cp.aggs) {
        q.grouped = true;
        computed.push_back(SummaryCol(v, cp, a));
      }
    }
  }
  // Copied before the CALC expressions join the group below, so that OnePass sees only the fields
  // themselves.
  q.groupBy = group;
  q.having = !having.empty();
  q.computed = !calcExprs.empty();
  // The answer: the fields shown, then what CALC computes.
  q.cols.insert(q.cols.end(), computed.begin(), computed.end());
  // In a grouped question each CALC expression must be a group value too; otherwise SQLite would
  // compute it from some arbitrary record of the group.
  if (q.grouped) group.insert(group.end(), calcExprs.begin(), calcExprs.end());
  q.distinct = !plus;
  // Summaries without any group field get no GROUP BY, so they run over all the records found and
  // give one row.
  if (q.grouped && !group.empty())
    for (size_t k = 0; k < group.size(); k++) q.groups += (k ? ", " : " GROUP BY ") + group[k];
  for (size_t k = 0; k < having.size(); k++) q.groups += (k ? " AND " : " HAVING ") + having[k];
  return q;
}

namespace {

std::string Upper(std::string s) {
  // The cast matters: toupper is undefined for negative values, which bytes above 127 are where
  // char is signed.
  for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Names unique within the answer (a second "Name" becomes "Name_2").
void UniqueNames(std::vector<AnswerCol>& cols) {
  std::set<std::string> seen;
  for (auto& c : cols) {
    std::string base = c.name, n = base;
    // Names are compared without regard to case, so "Name" and "name" clash and the second becomes
    // "name_2". Each try starts again from the base name, shortened to leave room: a 31-byte name
    // keeps 29 bytes before "_2".
    for (int k = 2; seen.count(Upper(n)); k++) {
      std::string suffix = "_" + std::to_string(k);
      n = base.substr(0, 31 - suffix.size()) + suffix;
    }
    seen.insert(Upper(n));
    c.name = n;
  }
}

}  // namespace

// Fills order with column indexes in the sequence the answer shows them. With columns A, B, C and
// only C asked first, it gives 2, 0, 1. Names must already be unique, as the search takes the
// first match.
ZqeResult Compiler::AnswerOrder(const std::vector<AnswerCol>& first, std::vector<size_t>& order) {
  // The names asked first, then the others in their order.
  std::vector<bool> taken(first.size(), false);
  for (const std::string& n : q_.fieldOrder) {
    bool found = false;
    for (size_t i = 0; i < first.size(); i++)
      if (!taken[i] && strcasecmp(first[i].name.c_str(), n.c_str()) == 0) {
        order.push_back(i);
        // A column can be placed only once, so a name asked a second time finds nothing and ends
        // in the error below.
        taken[i] = true;
        found = true;
        break;
      }
    if (!found) return err_.Set(ZQE_QRYFIELDNOTFOUND, ":ANSWER:", n);
  }
  for (size_t i = 0; i < first.size(); i++)
    if (!taken[i]) order.push_back(i);
  return ZQE_OK;
}

// Writes the ORDER BY text and, when keys is given, the same sort as pairs of position and
// direction. Positions count from 1 in the text and from 0 in the pairs: with order 2, 0, 1,
// sorting by column 0 gives "2" in the text and 1 in keys.
ZqeResult Compiler::SortClause(const std::vector<AnswerCol>& first, const std::vector<size_t>& order, bool anyDistinct,
                               std::string& by, std::vector<std::pair<int, bool>>* keys) {
  // The names asked, else every shown field when duplicates are dropped.
  auto pos = [&](size_t i) {
    for (size_t p = 0; p < order.size(); p++)
      if (order[p] == i) return p + 1;
    return size_t(0);
  };
  auto key = [&](size_t p, bool desc) {
    if (keys) keys->emplace_back(int(p - 1), desc);
    const ZqeFieldDesc& d = first[order[p - 1]].desc;
    std::string e = std::to_string(p);
    // Decimals are kept as text, which would put "10" before "9". The cast names the column by its
    // alias, such as "c2", because inside an expression a bare 2 would be the number and not the
    // second column.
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
      by += (by.empty() ? " ORDER BY " : ", ") + key(found, first[order[found - 1]].descending);
    }
  } else if (anyDistinct) {
    // Summaries and CALC fields are passed over here; only the fields shown as they are set the
    // default order.
    for (size_t p = 1; p <= order.size(); p++)
      if (first[order[p - 1]].plain) by += (by.empty() ? " ORDER BY " : ", ") + key(p, first[order[p - 1]].descending);
  }
  return ZQE_OK;
}

// Turns the components into one SELECT or a union of several, and describes the answer's fields.
// The order of steps matters: sets are split off before Ask builds conditions on them, and names
// are made unique before the field order and the sort look columns up by name.
ZqeResult Compiler::Select(const std::vector<std::vector<int>>& all) {
  // The rows of Set rows stand apart: each such question gives a set, which other rows
  // compare with.
  std::vector<std::vector<int>> comps;
  if (SplitSets(all, comps)) return err_.code;
  std::vector<Question> questions;
  for (const auto& comp : comps) questions.push_back(Ask(comp));
  if (comps.empty()) return err_.Set(ZQE_QRYEMPTY, q_.tables.empty() ? "" : q_.tables[0].name);
  if (SetsCompared(comps)) return err_.code;
  // Components that ask nothing stand only when no other asks something.
  std::vector<size_t> asking;
  // A question without columns fails the query either way: with ZQE_QRYEMPTY when none has any, or
  // as unrelated when others do. Past these checks, asking holds every question.
  for (size_t k = 0; k < questions.size(); k++)
    if (!questions[k].cols.empty()) asking.push_back(k);
  if (asking.empty()) return err_.Set(ZQE_QRYEMPTY, q_.tables.empty() ? "" : q_.tables[0].name);
  if (asking.size() != questions.size()) {
    for (size_t k = 0; k < questions.size(); k++)
      if (questions[k].cols.empty()) return err_.Set(ZQE_QRYUNRELATED, TableName(comps[k][0]));
  }
  auto& first = questions[asking[0]].cols;
  // first refers into questions, so the new names stay there. Only the first question names the
  // answer; the names of the others are not used.
  UniqueNames(first);
  // Other questions must give answers of the same shape.
  for (size_t k : asking) {
    // Columns are matched by place, in the order Ask gave them, so the one order worked out from
    // the first question can be applied to all of them.
    if (questions[k].cols.size() != first.size()) return err_.Set(ZQE_QRYUNRELATED, TableName(comps[k][0]));
    for (size_t i = 0; i < first.size(); i++)
      if (questions[k].cols[i].desc.type != first[i].desc.type)
        return err_.Set(ZQE_QRYUNRELATED, TableName(comps[k][0]));
  }
  std::vector<size_t> order;
  if (AnswerOrder(first, order)) return err_.code;
  bool anyDistinct = false;
  // One question that drops duplicates or groups is enough to join them all with UNION, which
  // removes equal rows across the whole answer, even those from a question with CheckPlus.
  for (size_t k : asking) anyDistinct = anyDistinct || questions[k].distinct || questions[k].grouped;
  std::string sql;
  for (size_t n = 0; n < asking.size(); n++) {
    const Question& qn = questions[asking[n]];
    std::string s = std::string("SELECT ") + (qn.distinct && !qn.grouped ? "DISTINCT " : "");
    // Columns are called c1, c2 and so on by their place in the answer; the cast in SortClause
    // relies on these names.
    for (size_t i = 0; i < order.size(); i++)
      s += (i ? ", " : "") + qn.cols[order[i]].expr + " AS " + Quote("c" + std::to_string(i + 1));
    s += FromWhere(comps[asking[n]], {}) + qn.groups;
    sql += (n ? (anyDistinct ? " UNION " : " UNION ALL ") : "") + s;
  }
  std::string by;
  std::vector<std::pair<int, bool>> sortKeys;
  if (SortClause(first, order, anyDistinct, by, &sortKeys)) return err_.code;
  if (asking.size() == 1) OnePass(questions[asking[0]], comps[asking[0]], order, sortKeys);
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
    // The descriptor is a copy of the source field's, so its name is wiped in full before the
    // answer's name goes in, and nothing of a longer old name stays behind it.
    std::memset(a.desc.name, 0, sizeof a.desc.name);
    std::strncpy(a.desc.name, first[order[p]].name.c_str(), 31);
    a.desc.fieldNum = WORD(p + 1);
    a.desc.offset = a.desc.length = a.desc.nullOffset = 0;
    std::memset(a.desc.reserved, 0, sizeof a.desc.reserved);
    out_.answer.push_back(a);
  }
  return ZQE_OK;
}

// A grouped question whose groups are the fields it shows, each summary one of count, sum,
// average, min or max of a value (not its unique values), with no conditions on the groups
// or computed fields, and sorted by all of its groups' fields: its answer can be summed up
// in one pass over the records, group by group as each record comes, and the groups then
// sorted, rather than sorting every record by its group first.
void Compiler::OnePass(const Question& qn, const std::vector<int>& comp, const std::vector<size_t>& order,
                       const std::vector<std::pair<int, bool>>& sort) {
  // Cleared first, so each early return below leaves passSql empty, and the fields are filled only
  // once every check has passed.
  out_.passSql.clear();
  out_.passFields.clear();
  out_.passSort.clear();
  if (!qn.grouped || qn.having || qn.computed || qn.groupBy.empty()) return;
  std::vector<std::string> keys, values;
  // The same column can be listed twice among the groups; it is selected once here.
  for (const std::string& g : qn.groupBy)
    if (std::find(keys.begin(), keys.end(), g) == keys.end()) keys.push_back(g);
  std::vector<Compiled::PassField> fields;
  std::vector<bool> sorted(keys.size(), false);
  for (size_t p = 0; p < order.size(); p++) {
    const AnswerCol& c = qn.cols[order[p]];
    Compiled::PassField f;
    if (c.plain) {
      // A decimal's group sorts by its number, not by the text kept.
      if (c.desc.type == ZQE_FLD_BCD) return;
      f.column = int(std::find(keys.begin(), keys.end(), c.expr) - keys.begin());
      if (size_t(f.column) == keys.size()) return;
    } else if (c.summary && !c.unique &&
               (c.agg == Agg::Count || c.agg == Agg::Sum || c.agg == Agg::Average || c.agg == Agg::Min ||
                c.agg == Agg::Max)) {
      f.kind = c.agg == Agg::Count     ? Compiled::PassField::Count
               : c.agg == Agg::Sum     ? Compiled::PassField::Sum
               : c.agg == Agg::Average ? Compiled::PassField::Average
               : c.agg == Agg::Min     ? Compiled::PassField::Min
                                       : Compiled::PassField::Max;
      // Summaries of the same value share one selected column. With key a, then Sum of b, Average
      // of b and Count of c, the pass selects a, b, c and the summaries read columns 1, 1 and 2.
      auto at = std::find(values.begin(), values.end(), c.arg);
      if (at == values.end()) at = values.insert(values.end(), c.arg);
      f.column = int(keys.size() + size_t(at - values.begin()));
    } else {
      return;
    }
    fields.push_back(f);
  }
  // Sort positions are answer positions, and fields was filled in answer order, so they index it
  // directly. A group field that is not shown is never marked as sorted, so a question with one
  // stops at the test below.
  for (const auto& k : sort)
    if (fields[size_t(k.first)].kind == Compiled::PassField::Key) sorted[size_t(fields[size_t(k.first)].column)] = true;
  if (std::find(sorted.begin(), sorted.end(), false) != sorted.end()) return;
  std::string sql = "SELECT ";
  for (size_t i = 0; i < keys.size() + values.size(); i++)
    sql += (i ? ", " : "") + (i < keys.size() ? keys[i] : values[i - keys.size()]);
  out_.passSql = sql + FromWhere(comp, {});
  out_.passKeys = int(keys.size());
  out_.passFields = std::move(fields);
  out_.passSort = sort;
}

// Whether the answer can be the table itself, seen through a filter: one row, every
// field shown as it is (Check or CheckPlus alike, no names, summaries or computations),
// no options of the answer's own, and criteria over the row's own fields only.
void Compiler::Live() {
  // Nothing in out_ changes until the end, so each early return leaves the answer as an ordinary
  // SELECT.
  if (vars_.size() != 1 || !q_.fieldOrder.empty() || !q_.sort.empty()) return;
  const Var& v = vars_[0];
  const Source& s = src_[size_t(v.table)];
  // Together with the test that each cell's field equals its index, the equal counts prove that
  // every field is shown once and in the table's order.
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
  // Copies the condition piece by piece. With alias "a" and values 7 and 9, "a"."Qty" > ?2 AND
  // "a"."No" = ?1 becomes "Qty" > ? AND "No" = ? with the values 9 and 7. The alias is tried
  // before the quote test, or a quoted alias would be copied like any other name.
  for (size_t i = 0; i < where.size();) {
    char ch = where[i];
    if (where.compare(i, own.size(), own) == 0) {
      i += own.size();
    } else if (ch == '"' || ch == '\'') {
      // Finds the closing quote, stepping over doubled ones, so 'it''s' is copied whole. A
      // question mark or the alias inside quoted text is thus left as it is.
      size_t e = i + 1;
      while (e < where.size() && !(where[e] == ch && (e + 1 >= where.size() || where[e + 1] != ch)))
        e += where[e] == ch ? 2 : 1;
      out += where.substr(i, e + 1 - i);
      i = e + 1;
    } else if (ch == '?') {
      size_t e = i + 1;
      while (e < where.size() && std::isdigit(static_cast<unsigned char>(where[e]))) e++;
      // A "?" without digits reads as 0 and gives up the live view. A number used twice has its
      // value pushed twice, as plain "?" marks cannot share one.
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

// Without conditions it gives nothing at all, not even the GROUP BY, so the statement keeps its
// separate rows. Group r with conditions x and y gives " GROUP BY r HAVING x AND y".
std::string Compiler::GroupHaving(const std::vector<std::string>& group, const std::vector<std::string>& having) {
  if (having.empty()) return "";
  std::string g;
  for (size_t k = 0; k < group.size(); k++) g += (k ? ", " : " GROUP BY ") + group[k];
  for (size_t k = 0; k < having.size(); k++) g += (k ? " AND " : " HAVING ") + having[k];
  return g;
}

// Selects the rowid of each record to change, then one new value for each changed cell, in the
// order of targetFields. DISTINCT matters because a join can find the same record through several
// partners; equal results then count once.
ZqeResult Compiler::Change(const std::vector<int>& comp, int var, const std::vector<std::string>& having) {
  std::string rowid = Quote(vars_[size_t(var)].alias) + ".rowid";
  std::string s = "SELECT DISTINCT " + rowid + " AS zqe_r";
  for (const CellPlan& cp : vars_[size_t(var)].cells)
    if (cp.hasChange) {
      s += ", " + cp.changeExpr;
      out_.targetFields.push_back(cp.field);
    }
  // A change gives no answer, so checks, summaries and CALC are refused in all the joined rows,
  // and so is a CHANGETO in any row but the target.
  for (int v : comp)
    for (const CellPlan& cp : vars_[size_t(v)].cells)
      if ((cp.check || !cp.aggs.empty() || !cp.calcs.empty()) || (v != var && cp.hasChange))
        return err_.Set(ZQE_QRYUNRELATED, TableName(v), FieldName(v, cp.field));
  out_.kind = Compiled::Change;
  out_.target = vars_[size_t(var)].table;
  out_.sql = s + FromWhere(comp, {});
  // Grouping by the target's rowid makes each comparison judge the partners joined to that one
  // record. FromWhere's text can stand twice because Bind numbers its parameters, and both copies
  // share the same values.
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
    // The token list ends with an End token, so two tokens mean a lone element. Its column is
    // taken through Col and not CmpCol, so the value goes over as stored, decimals included. An
    // element defined by this row itself or by a Set row cannot supply a value.
    if (toks[0].kind == Tok::Example && toks.size() == 2) {
      auto it = defs_.find(toks[0].text);
      if (it == defs_.end() || it->second.var == var || vars_[size_t(it->second.var)].op == kRowSet)
        return err_.Set(ZQE_QRYEXAMPLE, q_.tables[size_t(v.table)].name, c.field, c.text);
      e = Col(it->second.var, it->second.field);
      from.insert(it->second.var);
    } else if (HasElement(c.text)) {
      ExprVal x;
      if (ParseExpr(var, f, c.text, 0, c.text.size(), x)) return err_.code;
      // The expression must give the same category as the field, and it may not read the row being
      // inserted, which has no record yet.
      if (x.cat != CatOf(s.fields[size_t(f)]) || x.cat == Cat::Other || x.vars.count(var))
        return err_.Set(ZQE_QRYTYPEMISMATCH, q_.tables[size_t(v.table)].name, c.field, c.text);
      e = x.sql;
      from.insert(x.vars.begin(), x.vars.end());
    } else {
      // A constant may be several words: they are joined with one blank wherever the text had
      // space between them, and any operator or comma is an error.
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
    // The select list, values and targetFields grow together, so the n-th selected value belongs
    // to the n-th target field; blank cells are in none of them.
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
  // Constants alone need no table: the statement is a bare SELECT that gives exactly one record.
  // No question remains that could compare with a set, so any Set row is an error here.
  if (from.empty()) {
    if (SetsCompared({})) return err_.code;
    out_.sql = sel;
    return ZQE_OK;
  }
  // The rows that define the elements, with every row joined to them. Their set
  // comparisons group by the new record's values.
  for (const auto& comp : plain)
    if (std::find(comp.begin(), comp.end(), *from.begin()) != comp.end()) {
      // All the rows that supply values must lie in the component of the first one; values from
      // rows that are not joined are refused instead of being combined freely.
      for (int o : from)
        if (std::find(comp.begin(), comp.end(), o) == comp.end())
          return err_.Set(ZQE_QRYUNRELATED, q_.tables[size_t(v.table)].name);
      if (SetsCompared({comp})) return err_.code;
      std::vector<std::string> having;
      for (int o : comp)
        if (o != var)
          for (const CellPlan& cp : vars_[size_t(o)].cells) SetHaving(o, cp, having);
      // The Insert row is kept out of FROM, since it stands for the record to be made and not for
      // one to be found.
      out_.sql = sel + FromWhere(comp, {var}) + GroupHaving(values, having);
      return ZQE_OK;
    }
  return err_.Set(ZQE_QRYUNRELATED, q_.tables[size_t(v.table)].name);
}

}  // namespace zqe::qbe::compiler
