// The summary query of a tuple of a data model: the tables, their field entries with summary
// operators and join examples, the answer-field numbering, and the query-by-example cells that
// the engine completes into its query.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "objsvc/reportdata.h"

namespace objsvc {
namespace {

// Indexed by operator number less 1, the same shift that picks the bit in an entry's operators: op
// 3 sets bit value 4 and reads "calc min". Reordering the words would change what each op asks
// for.
constexpr const char* kWords[7] = {"calc sum", "calc count all", "calc min", "calc max",
                                   "calc average", "calc std", "calc var"};

void item(std::string& text, const std::string& what) {
  if (!text.empty()) text += ",";
  text += what;
}

// A master field's current value from its record buffer.
int bufferValue(TableLink* master, WORD field, std::string* text) {
  const ZqeFieldDesc* d = FMfldDesc(master, field);
  if (!d || !master->recordBuffer) return 33026;
  // Zero-filled and at least 264 bytes long, so the fixed copies of 2, 4 and 8 bytes below stay
  // inside it even when the field declares fewer.
  std::vector<char> buffer(std::size_t(d->length > 256 ? d->length : 256) + 8, 0);
  WORD blank = 0;
  if (int rc = FPgetField(master, field, master->recordBuffer, buffer.data(), &blank)) return rc;
  // The word goes out bare, while a text field that really holds BLANK passes through quoted() and
  // keeps its quotes, so the two stay distinct.
  if (blank & 1) {
    *text = "BLANK";
    return 0;
  }
  char out[64];
  switch (d->type) {
    case ZQE_FLD_ALPHA: *text = SummaryQuery::quoted(buffer.data()); return 0;
    case ZQE_FLD_SHORT:
    case ZQE_FLD_LOGICAL: {
      std::int16_t v;
      std::memcpy(&v, buffer.data(), 2);
      std::snprintf(out, sizeof out, "%d", int(v));
      break;
    }
    case ZQE_FLD_DATE: {
      LONG v;
      std::memcpy(&v, buffer.data(), 4);
      WORD m = 0, day = 0;
      SHORT y = 0;
      ZqeDateDecode(v, &m, &day, &y);
      std::snprintf(out, sizeof out, "%u/%u/%d", unsigned(m), unsigned(day), int(y));
      break;
    }
    case ZQE_FLD_LONG:
    case ZQE_FLD_TIME: {
      std::int32_t v;
      std::memcpy(&v, buffer.data(), 4);
      std::snprintf(out, sizeof out, "%ld", long(v));
      break;
    }
    case ZQE_FLD_ULONG: {
      std::uint32_t v;
      std::memcpy(&v, buffer.data(), 4);
      std::snprintf(out, sizeof out, "%lu", static_cast<unsigned long>(v));
      break;
    }
    // Types without a case above are read as an 8-byte double. Fifteen digits print 0.1 as 0.1,
    // where seventeen would give 0.10000000000000001.
    default: {
      double v;
      std::memcpy(&v, buffer.data(), 8);
      std::snprintf(out, sizeof out, "%.15g", v);
      break;
    }
  }
  *text = out;
  return 0;
}

}  // namespace

// Null gives an empty pair of quotes; the text 5" comes out as "5\"".
std::string SummaryQuery::quoted(const char* text) {
  std::string out = "\"";
  for (const char* p = text ? text : ""; *p; ++p) {
    // A backslash is escaped as well as a quote, so that a value ending in one keeps its
    // closing quote.
    if (*p == '"' || *p == '\\') out += '\\';
    out += *p;
  }
  return out + "\"";
}

// 1 gives A, 26 gives Z and 27 gives A27. cells() writes these names into the query and runQuery()
// finds the answer's fields by calling this again, so the two depend on the same scheme.
std::string SummaryQuery::answerName(int n) {
  if (n >= 1 && n <= 26) return std::string(1, char('A' + n - 1));
  return "A" + std::to_string(n);
}

// Returns the table's index, or the error code negated so that callers can test for a negative
// result. masters_ grows in step with tables_, holding -1 until join() names a master.
int SummaryQuery::addTable(TableLink* link) {
  if (tables_.size() >= 16) return -33826;
  tables_.push_back(link);
  masters_.push_back({-1, {}});
  return int(tables_.size()) - 1;
}

// Returns the entry's index, or -1 when refused. Operators on one field share an entry as bits: op
// 1 and then op 3 leave operators at 5. A summary cannot be added to a field already entered
// plain, nor a shown plain field to one already summarised, but a hidden request gets the summary
// entry's index. Adding the same operator twice is refused, and without add no entry is created.
int SummaryQuery::addEntry(WORD field, int op, bool add, std::uint8_t flags, int table) {
  if (table < 0 || std::size_t(table) >= tables_.size() || op < 0 || op > 7) return -1;
  const std::uint8_t bit = op ? std::uint8_t(1u << (op - 1)) : 0;
  // The table's entries lie together, in table order.
  std::size_t end = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].table > table) break;
    end = i + 1;
    Entry& e = entries_[i];
    if (e.table != table || e.field != field) continue;
    if (!e.operators) {
      if (op) return -1;
      // A field entered again for a join gets the join's flags too, but stays shown.
      e.flags |= std::uint8_t(flags & ~kHidden);
      return int(i);
    }
    if (add) {
      if (e.operators & bit) return -1;
      e.operators |= bit;
    }
    return (e.operators & bit) || (flags & kHidden) ? int(i) : -1;
  }
  if (!add || entries_.size() >= 256) return -1;
  Entry e;
  e.field = field;
  e.table = std::uint8_t(table);
  e.operators = bit;
  e.flags = flags;
  // Indexes handed out earlier for entries at or behind this position are stale afterwards. With
  // an insert at index 2, an example of 3 becomes 4 and an example of 2 stays.
  entries_.insert(entries_.begin() + std::ptrdiff_t(end), e);
  // Examples point at entries by their index plus 1: those behind the new one move on.
  for (Entry& other : entries_)
    if (other.example > end && &other != &entries_[end]) ++other.example;
  return int(end);
}

// Summary entries are refused. Conditions on one entry gather behind commas: >5 and then <9 give
// >5,<9.
int SummaryQuery::addCondition(int entry, const std::string& condition) {
  if (entry < 0 || std::size_t(entry) >= entries_.size() || entries_[std::size_t(entry)].operators) return 33026;
  item(entries_[std::size_t(entry)].condition, condition);
  return 0;
}

// The master must be the earlier table. Entries lie in table order, so the detail's entry goes in
// behind m and m is still valid when the example is stored. A failure partway leaves the entries
// of earlier pairs in place, and the callers then give up the whole query.
int SummaryQuery::join(int detail, int master, const std::vector<std::pair<WORD, WORD>>& fields) {
  if (detail <= 0 || master < 0 || std::size_t(detail) >= tables_.size() || master >= detail) return 33026;
  for (const auto& [detailField, masterField] : fields) {
    const int m = addEntry(masterField, 0, true, kHidden | kMasterLink, master);
    if (m < 0) return 33826;
    const int d = addEntry(detailField, 0, true, kHidden | kDetailLink, detail);
    if (d < 0) return 33826;
    entries_[std::size_t(d)].example = std::uint8_t(m + 1);
  }
  masters_[std::size_t(detail)] = {master, fields};
  return 0;
}

int SummaryQuery::answerFieldCount() const {
  int n = 0;
  for (const Entry& e : entries_) n += e.operators ? __builtin_popcount(e.operators) : (e.flags & kHidden) ? 0 : 1;
  return n;
}

// Answer fields count from 1: shown plain entries first, across all tables, then the summaries by
// entry and operator. With entries sum(x) and y, y is 1 and sum(x) is 2. In both loops ++n stands
// last in the condition, so hidden entries and unset operators are not counted.
int SummaryQuery::mapQueryFieldToSource(int answerField, TableLink** link, WORD* field, int* op) const {
  int n = 0;
  auto found = [&](const Entry& e, int o) {
    if (link) *link = tables_[e.table];
    if (field) *field = e.field;
    if (op) *op = o;
    return 0;
  };
  for (const Entry& e : entries_)
    if (!e.operators && !(e.flags & kHidden) && ++n == answerField) return found(e, 0);
  for (const Entry& e : entries_)
    for (int o = 1; o <= 7; ++o)
      if ((e.operators & (1u << (o - 1))) && ++n == answerField) return found(e, o);
  return 33026;
}

// The inverse of mapQueryFieldToSource(), found by trying each number in turn; op 0 asks for a
// plain field, and 0 is returned when nothing matches.
int SummaryQuery::mapFieldToQueryField(TableLink* link, WORD field, int op) const {
  for (int n = 1; n <= answerFieldCount(); ++n) {
    TableLink* l = nullptr;
    WORD f = 0;
    int o = -1;
    if (mapQueryFieldToSource(n, &l, &f, &o) == 0 && l == link && f == field && o == op) return n;
  }
  return 0;
}

// A table as the query names it: its full name (the folder its alias stands for, or a server
// alias with the name), which the engine resolves without the session's own aliases such as
// :WORK:; the link's name when it has no full name.
std::string SummaryQuery::nameOf(TableLink* link) const {
  char full[3 * MAX_PATH] = "";
  if (FMfullTableName(link, full, 0) == 0 && full[0]) return full;
  return link->tableName ? link->tableName : "";
}

// Gives one cell per entry, in entry order. It rewrites the kJoined flags as it goes, which is why
// it is not const, and may be called again on the same query.
int SummaryQuery::cells(std::vector<Cell>* out, MasterValue masterValue) {
  out->clear();
  if (!masterValue) masterValue = bufferValue;
  for (Entry& e : entries_) {
    // Join numbers are given afresh each time.
    if (e.flags & kDetailLink) e.flags &= std::uint8_t(~kJoined);
  }
  // Runs parallel to entries_: the join number a master's entry has given to a later detail entry,
  // read when the loop reaches that detail.
  std::vector<std::uint8_t> numbers(entries_.size(), 0);
  int nextExample = 1, nextName = 1;
  // Names are handed out in entry order, operators 1 to 7 within an entry and hidden entries
  // skipped. composeQuery() counts the same way to predict them, so the two must stay in step.
  auto named = [&](const std::string& what) { return letters_ ? what + " as " + answerName(nextName++) : what; };
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.field == 0) return 33807;
    TableLink* link = tables_[e.table];
    const ZqeFieldDesc* d = FMfldDesc(link, e.field);
    if (!d) return 33026;
    Cell c;
    c.table = nameOf(link);
    // A table used twice is told apart by its occurrence: the second table of the same name,
    // compared without case, gets 2 in all its cells.
    c.occurrence = 1;
    for (std::size_t j = 0; j < e.table; ++j)
      if (strcasecmp(nameOf(tables_[j]).c_str(), c.table.c_str()) == 0) ++c.occurrence;
    c.field = d->name;
    if (e.operators) {
      for (int o = 1; o <= 7; ++o)
        if (e.operators & (1u << (o - 1))) item(c.text, named(kWords[o - 1]));
      c.check = 0;
    } else {
      // Hidden wins over descending, and descending over duplicates.
      c.check = (e.flags & kHidden) ? 0 : (e.flags & kDescending) ? 3 : (e.flags & kDuplicates) ? 2 : 1;
      // named("") gives " as B", and substr(1) drops the leading space. Without the letters_ test
      // the string would be empty and substr(1) would throw.
      if (c.check && letters_) item(c.text, named("").substr(1));
    }
    if (e.flags & (kHidden | kDetailLink | kMasterLink)) {
      if (numbers[i] && (e.flags & kJoined)) item(c.text, "_join" + std::to_string(numbers[i]));
      // Masters' entries precede their details', so looking ahead is enough. If entry 0 is the
      // master field and entry 2 has example 1, entry 0 gets "_join1!" and entry 2 later gets
      // "_join1".
      for (std::size_t k = i + 1; k < entries_.size(); ++k) {
        Entry& later = entries_[k];
        if (later.example != i + 1 || (later.flags & kJoined)) continue;
        numbers[k] = std::uint8_t(nextExample);
        later.flags |= kJoined;
        // A master keeps its records without details.
        item(c.text, "_join" + std::to_string(nextExample++) + (e.table == 0 ? "!" : ""));
      }
    }
    // The top of a detail tuple takes the master's current values.
    if (e.table == 0 && link->master && (e.flags & kDetailLink)) {
      bool any = false;
      // A detail field paired with several master fields takes each of their values, separated by
      // commas.
      for (DWORD p = 0; p < link->linkFieldCount && link->detailFields && link->masterFields; ++p) {
        if (link->detailFields[p] != e.field) continue;
        std::string value;
        if (int rc = masterValue(link->master, link->masterFields[p], &value)) return rc;
        item(c.text, value);
        any = true;
      }
      if (!any) return 33827;
    }
    if (!e.condition.empty()) item(c.text, e.condition);
    // Exactly 256 characters still pass.
    if (c.text.size() > 256) return 33808;
    out->push_back(std::move(c));
  }
  return 0;
}

// On success the caller owns the statement and frees it with ZqeQryFree; on failure *stmt stays 0.
int SummaryQuery::compose(hZqeDb db, WORD answerKind, hZqeStmt* stmt, MasterValue masterValue) {
  *stmt = 0;
  std::vector<Cell> all;
  if (int rc = cells(&all, masterValue)) return rc;
  if (all.empty()) return 33807;
  hZqeStmt s = 0;
  if (int rc = ZqeQbeCreate(db, "temp.qbe", answerKind, &s)) return rc;
  int rc = 0;
  for (const Cell& c : all)
    if ((rc = ZqeQbeSetCell(s, c.table.c_str(), 0, c.field.c_str(), c.occurrence, c.check, c.text.c_str())) != 0) break;
  WORD state = 0;
  if (!rc) rc = ZqeQbeComplete(s, &state);
  // A failed cell skips completion and arrives here too, so the half-built statement is freed in
  // either case.
  if (rc) {
    ZqeQryFree(&s);
    // The engine's category 46, code 40: a query text it refuses.
    return rc == ((46 << 8) | 40) ? 33847 : rc;
  }
  *stmt = s;
  return 0;
}

// A masterTable of -1 marks the top; otherwise it is the master's index. Each table is added
// before its details are visited, which gives join() the order it requires.
int SummaryQuery::collectTree(TableLink* link, int masterTable, bool showLinks) {
  for (; link; link = link->next) {
    if (masterTable >= 0 && link->rangeValues && link->rangeValuesSize) return 33886;
    const int table = addTable(link);
    // addTable() returns its error negated, so this turns -33826 back into 33826.
    if (table < 0) return -table;
    if (masterTable < 0) {
      // The top's first field stands for its records.
      if (addEntry(1, 0, true, 0, table) < 0) return 33808;
    } else if (link->linkFieldCount && link->detailFields && link->masterFields) {
      std::vector<std::pair<WORD, WORD>> pairs;
      for (DWORD i = 0; i < link->linkFieldCount; ++i) pairs.emplace_back(link->detailFields[i], link->masterFields[i]);
      // The code is changed so that 33826 keeps meaning too many tables, while a refused entry
      // reports 33808, as for the top's field.
      if (int rc = join(table, masterTable, pairs)) return rc == 33826 ? 33808 : rc;
      if (showLinks) {
        // Shown link fields: the join's entries lose their hidden flag.
        for (Entry& e : entries_)
          if ((e.table == table || e.table == masterTable) && (e.flags & (kDetailLink | kMasterLink)))
            e.flags &= std::uint8_t(~kHidden);
      }
    }
    if (int rc = collectTree(link->firstOneToOne, table, showLinks)) return rc;
    if (int rc = collectTree(link->firstOneToMany, table, showLinks)) return rc;
    if (masterTable < 0) break;  // the top's own tree only
  }
  return 0;
}

// Both outputs are optional and are emptied first, so they stay empty on every error return.
int SummaryQuery::makeTreeQuery(TableLink* top, bool showLinks, hZqeStmt* stmt, std::string* text) {
  if (stmt) *stmt = 0;
  if (text) text->clear();
  if (!top) return 33090;
  if (top->linkOptions & TLO_QUERY_KINDS) return 33875;
  SummaryQuery q;
  if (int rc = q.collectTree(top, -1, showLinks)) return rc;
  if (q.entries_.empty()) return 33870;
  if (!top->database) return 37377;
  hZqeStmt s = 0;
  if (int rc = q.compose(top->database, 0, &s)) return rc;
  if (text) {
    WORD length = 0;
    int rc = ZqeQryTextLength(s, ZQE_QPROP_TEXT, 0, &length);
    std::string t(length, '\0');
    if (!rc && length) rc = ZqeQryText(s, ZQE_QPROP_TEXT, 0, t.data(), length);
    if (rc) {
      ZqeQryFree(&s);
      return rc;
    }
    // Cuts the text at its first zero byte, should the reported length reach past it.
    t.resize(std::strlen(t.c_str()));
    *text = std::move(t);
  }
  // The statement passes to the caller, or is freed here when just the text was wanted.
  if (stmt) *stmt = s;
  else ZqeQryFree(&s);
  return 0;
}

}  // namespace objsvc
