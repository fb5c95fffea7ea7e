// Summary answers: the request's summary query run by the engine into an answer, then pivoted
// into the private cross-tab table that Graphs and Crosstabs read through an ordinary link.
#include "objsvc/summaryanswer.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "coresvc/dbsvc.h"
#include "objsvc/reportdata.h"

namespace objsvc {
namespace {

constexpr int kMaxFields = 254;
constexpr const char* kBlankName = "(Blank)";

// The top of a link's tuple: one-to-one details belong to their master's tuple.
TableLink* topOfTuple(TableLink* link) {
  while (link && link->master && (link->linkOptions & TLO_ONE_TO_ONE)) link = link->master;
  return link;
}

// A field's value read from a record: its blank flag and bytes.
struct Value {
  bool blank = true;
  std::vector<BYTE> bytes;
};

int readValue(hZqeCur cur, const ZqeFieldDesc& d, const BYTE* record, Value* v) {
  v->bytes.assign(std::max<std::size_t>(d.length, 8) + 8, 0);
  WORD blank = 0;
  if (int rc = ZqeGetField(cur, d.fieldNum, record, v->bytes.data(), &blank)) return rc;
  v->blank = blank & 1;
  return 0;
}

// The bytes a column value is compared by: 8 for a BCD, else the field's declared size.
std::size_t compareLength(const ZqeFieldDesc& d) {
  if (d.type == ZQE_FLD_BCD) return 8;
  if (d.type == ZQE_FLD_ALPHA) return std::size_t(d.units1 > 0 ? d.units1 : d.length);
  return d.length;
}

bool sameValue(const ZqeFieldDesc& d, const Value& a, const Value& b) {
  if (a.blank || b.blank) return a.blank == b.blank;
  const std::size_t n = std::min({compareLength(d), a.bytes.size(), b.bytes.size()});
  return std::memcmp(a.bytes.data(), b.bytes.data(), n) == 0;
}

// Row fields are the same row when their blank flags and first 256 bytes agree.
bool sameRow(const std::vector<Value>& a, const std::vector<Value>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].blank != b[i].blank) return false;
    if (a[i].blank) continue;
    const std::size_t n = std::min<std::size_t>({256, a[i].bytes.size(), b[i].bytes.size()});
    if (std::memcmp(a[i].bytes.data(), b[i].bytes.data(), n) != 0) return false;
  }
  return true;
}

template <typename T>
T as(const Value& v) {
  T out{};
  std::memcpy(&out, v.bytes.data(), std::min(sizeof out, v.bytes.size()));
  return out;
}

// Column values in ascending order: blanks first, texts by the language driver (or without
// case), numbers, dates and times by value, false before true.
int compareValues(const ZqeFieldDesc& d, hZqeLd ld, const Value& a, const Value& b) {
  if (a.blank || b.blank) return int(b.blank) - int(a.blank);
  switch (d.type) {
    case ZQE_FLD_ALPHA: {
      const char* x = reinterpret_cast<const char*>(a.bytes.data());
      const char* y = reinterpret_cast<const char*>(b.bytes.data());
      if (ld) return ZqeLdSortCmp(ld, x, y, WORD(std::max(std::strlen(x), std::strlen(y))));
      return strcasecmp(x, y);
    }
    case ZQE_FLD_DATE:
    case ZQE_FLD_LONG:
    case ZQE_FLD_TIME: {
      const auto x = as<std::int32_t>(a), y = as<std::int32_t>(b);
      return x < y ? -1 : x > y;
    }
    case ZQE_FLD_SHORT:
    case ZQE_FLD_LOGICAL: {
      const auto x = as<std::int16_t>(a), y = as<std::int16_t>(b);
      return x < y ? -1 : x > y;
    }
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_BCD:
    case ZQE_FLD_TIMESTAMP:
    case ZQE_FLD_FLOATIEEE: {
      const auto x = as<double>(a), y = as<double>(b);
      return x < y ? -1 : x > y;
    }
    default: return std::memcmp(a.bytes.data(), b.bytes.data(), std::min(a.bytes.size(), b.bytes.size()));
  }
}

// A column value as text when the owner gives no conversion of its own.
std::string defaultText(const ZqeFieldDesc& d, const BYTE* value) {
  char out[64] = "";
  switch (d.type) {
    case ZQE_FLD_LOGICAL: {
      std::int16_t v;
      std::memcpy(&v, value, 2);
      return v ? "True" : "False";
    }
    case ZQE_FLD_SHORT: {
      std::int16_t v;
      std::memcpy(&v, value, 2);
      std::snprintf(out, sizeof out, "%d", int(v));
      break;
    }
    case ZQE_FLD_LONG: {
      std::int32_t v;
      std::memcpy(&v, value, 4);
      std::snprintf(out, sizeof out, "%ld", long(v));
      break;
    }
    case ZQE_FLD_DATE: {
      LONG v;
      std::memcpy(&v, value, 4);
      WORD m = 0, day = 0;
      SHORT y = 0;
      if (ZqeDateDecode(v, &m, &day, &y)) return "";
      std::snprintf(out, sizeof out, "%u/%u/%d", unsigned(m), unsigned(day), int(y));
      break;
    }
    case ZQE_FLD_TIME: {
      std::int32_t v;
      std::memcpy(&v, value, 4);
      v /= 1000;
      std::snprintf(out, sizeof out, "%02d:%02d:%02d", int(v / 3600), int(v / 60 % 60), int(v % 60));
      break;
    }
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_BCD:
    case ZQE_FLD_FLOATIEEE: {
      double v;
      std::memcpy(&v, value, 8);
      std::snprintf(out, sizeof out, "%.15g", v);
      break;
    }
    default: return "";
  }
  return out;
}

// A name as the engine takes a field's: within 31 characters, upper-case letters kept as given.
std::string legalName(std::string n) {
  for (char& c : n)
    if (c == '"' || c == '[' || c == ']' || c == '{' || c == '}' || c == '|' || c == '#' ||
        static_cast<unsigned char>(c) < ' ')
      c = '_';
  if (n.size() > 31) n.resize(31);
  return n;
}

void setName(ZqeFieldDesc& d, const std::string& name) {
  std::memset(d.name, 0, sizeof d.name);
  std::strncpy(d.name, name.c_str(), sizeof d.name - 1);
}

struct Build {
  std::vector<SummaryRequestField> fields;
  std::vector<SummaryCondition> conditions;
  int rows = 0, column = 0, values = 0;
  TableLink* top = nullptr;
  TableLink* copy = nullptr;  // the top's restricted records, standing for it in the query
  hZqeStmt stmt = 0;
  hZqeCur answer = 0;  // the summary answer's cursor
  std::string answerName, crossName, copyName, copyType;
  hZqeDb db = 0;
  ~Build() {
    if (answer) ZqeCloseCursor(&answer);
    if (stmt) ZqeQryFree(&stmt);
    if (copy) {
      FMcloseTable(copy);
      FMdestroyTableLink(copy);
    }
    if (db && !answerName.empty()) ZqeDeleteTable(db, answerName.c_str(), "VANDREL");
    if (top && top->database && !copyName.empty()) ZqeDeleteTable(top->database, copyName.c_str(), copyType.c_str());
  }
};

// A top whose cursor shows only some of its table's records: a detail kept to its master's
// record, or a link with a filter or a key range of its own. The query reads whole tables, so
// such a top is summarised over a copy of what its cursor shows.
bool restricted(const TableLink* top) {
  return top->master || top->filter || (top->rangeValues && top->rangeValuesSize);
}

// The records the top's cursor shows, copied into a private table ("__C") opened through a
// link of its own; a dBASE top is copied into a dBASE table.
int copyRestricted(Build& b) {
  TableLink* top = b.top;
  const bool dbase = FMisDbase(top) != 0;
  char name[VNM_PATH_MAX] = "";
  VNMuniquePrivName(top->session, "__C", dbase ? "DBF" : "DB", name, 0);
  if (!name[0]) return 33825;
  ZqeBatTblDesc to;
  std::memset(&to, 0, sizeof to);
  to.db = top->database;
  std::strncpy(to.tableName, name, sizeof to.tableName - 1);
  std::strcpy(to.tableType, dbase ? "DBASE" : "VANDREL");
  hZqeCur clone = 0;
  int rc = ZqeCloneCursor(top->cursor, 1, 0, &clone);
  if (!rc) rc = ZqeSetToBegin(clone);
  if (!rc) {
    b.copyName = name;
    b.copyType = to.tableType;
    rc = ZqeBatchMove(nullptr, clone, &to, 0, ZQE_BAT_COPY, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, 0, 0, nullptr, 0);
  }
  if (clone) ZqeCloseCursor(&clone);
  if (rc) return rc;
  b.copy = FMcreateTableLink(top->session, name);
  if (!b.copy) return 33025;
  if ((rc = FMopenTable(b.copy, TLOPEN_DATA)) != 0) {
    FMdestroyTableLink(b.copy);
    b.copy = nullptr;
  }
  return rc;
}

// The summary query of the request over its tuple: the tables (masters before details), the
// request fields with their operators, the joins; each request field's query field number.
int composeQuery(Build& b, std::vector<int>* numbers) {
  SummaryQuery q;
  q.nameAnswerFields(true);
  std::vector<TableLink*> tables;
  auto indexOf = [&](TableLink* l) {
    auto it = std::find(tables.begin(), tables.end(), l);
    return it == tables.end() ? -1 : int(it - tables.begin());
  };
  tables.push_back(b.top);
  for (const SummaryRequestField& f : b.fields) {
    std::vector<TableLink*> chain;
    for (TableLink* l = f.link; l && indexOf(l) < 0; l = l->master) chain.push_back(l);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (tables.size() >= 16) return 33826;
      tables.push_back(*it);
    }
  }
  for (std::size_t t = 0; t < tables.size(); ++t)
    if (q.addTable(t == 0 && b.copy ? b.copy : tables[t]) < 0) return 33826;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    for (const SummaryRequestField& f : b.fields)
      if (f.link == tables[t] && q.addEntry(f.field, f.op, true, 0, int(t)) < 0) return 33847;
    for (const SummaryCondition& c : b.conditions) {
      if (c.link != tables[t]) continue;
      const int entry = q.addEntry(c.field, 0, true, SummaryQuery::kHidden, int(t));
      if (entry < 0) return 33847;
      if (int rc = q.addCondition(entry, c.text)) return rc;
    }
    TableLink* l = tables[t];
    if (t == 0 || !l->linkFieldCount || !l->detailFields || !l->masterFields) continue;
    const int master = indexOf(l->master);
    if (master < 0) return 33847;
    std::vector<std::pair<WORD, WORD>> pairs;
    for (DWORD i = 0; i < l->linkFieldCount; ++i) pairs.emplace_back(l->detailFields[i], l->masterFields[i]);
    if (q.join(int(t), master, pairs)) return 33847;
  }
  for (const SummaryCondition& c : b.conditions)
    if (std::find(tables.begin(), tables.end(), c.link) == tables.end()) return 33026;
  // Query field numbers: entries in order, a summary entry once per operator, hidden ones not.
  numbers->clear();
  for (const SummaryRequestField& f : b.fields) {
    int n = 0, found = 0;
    for (const SummaryQuery::Entry& e : q.entries()) {
      if (e.operators) {
        for (int o = 1; o <= 7; ++o) {
          if (!(e.operators & (1u << (o - 1)))) continue;
          ++n;
          if (tables[e.table] == f.link && e.field == f.field && o == f.op) found = n;
        }
      } else if (!(e.flags & SummaryQuery::kHidden)) {
        ++n;
        if (tables[e.table] == f.link && e.field == f.field && f.op == 0) found = n;
      }
    }
    if (!found) return 33847;
    numbers->push_back(found);
  }
  if (!b.top->database) return 37377;
  return q.compose(b.top->database, 0, &b.stmt);
}

// Runs the query into the private answer; its fields in the request's order, its records
// ordered by the row fields and the column field.
int runQuery(Build& b, const std::vector<int>& numbers) {
  ZqeCursorProps props;
  if (int rc = ZqeQryAnswerProps(b.stmt, 0, &props)) return rc;
  std::vector<ZqeFieldDesc> descs(props.fields ? props.fields : 1);
  if (int rc = ZqeQryAnswerDescs(b.stmt, descs.data())) return rc;
  std::vector<WORD> order, sort;
  for (int n : numbers) {
    const std::string name = SummaryQuery::answerName(n);
    WORD at = 0;
    for (WORD i = 0; i < props.fields && !at; ++i)
      if (strcasecmp(descs[i].name, name.c_str()) == 0) at = WORD(i + 1);
    if (!at) return 33847;
    order.push_back(at);
  }
  sort.assign(order.begin(), order.begin() + b.rows + b.column);
  char name[VNM_PATH_MAX] = "";
  VNMuniquePrivName(b.top->session, "__A", "DB", name, 0);
  if (!name[0]) return 33825;
  b.answerName = name;
  if (int rc = ZqeQrySetAnswer(b.stmt, name, "VANDREL", WORD(order.size()), order.data(), WORD(sort.size()),
                               sort.data()))
    return rc;
  if (FMnumberRecords(b.copy ? b.copy : b.top) <= 0) return 33917;
  b.db = b.top->database;
  return ZqeQryExecute(b.stmt, &b.answer);
}

// The answer's records, read once: the row fields, the column value and the value fields, the
// records of one row together, each with the index of its column value.
struct AnswerRow {
  std::vector<Value> heads;
  std::vector<std::pair<int, std::vector<Value>>> cells;  // column value index, value fields
};

struct AnswerRecords {
  std::vector<ZqeFieldDesc> descs;  // the answer's fields
  std::vector<AnswerRow> table;
  std::vector<Value> columnValues;  // in the order found
};

int readAnswer(const Build& b, AnswerRecords* a) {
  const int rows = b.rows, values = b.values;
  ZqeCursorProps ap;
  if (int rc = ZqeGetCursorProps(b.answer, &ap)) return rc;
  a->descs.assign(ap.fields ? ap.fields : 1, ZqeFieldDesc{});
  std::vector<ZqeFieldDesc>& ad = a->descs;
  if (int rc = ZqeGetFieldDescs(b.answer, ad.data())) return rc;
  if (ap.fields < int(b.fields.size())) return 33847;
  std::vector<BYTE> record(ap.recBufSize ? ap.recBufSize : 1);
  if (int rc = ZqeSetToBegin(b.answer)) return rc;
  for (;;) {
    int rc = ZqeGetNextRecord(b.answer, 0, record.data(), nullptr);
    if (rc == ZQE_EOF) break;
    if (rc) return rc;
    std::vector<Value> heads(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i)
      if ((rc = readValue(b.answer, ad[std::size_t(i)], record.data(), &heads[std::size_t(i)])) != 0) return rc;
    int index = 0;
    if (b.column) {
      Value v;
      if ((rc = readValue(b.answer, ad[std::size_t(rows)], record.data(), &v)) != 0) return rc;
      const ZqeFieldDesc& cd = ad[std::size_t(rows)];
      std::vector<Value>& columnValues = a->columnValues;
      auto it = std::find_if(columnValues.begin(), columnValues.end(), [&](const Value& c) { return sameValue(cd, c, v); });
      index = int(it - columnValues.begin());
      if (it == columnValues.end()) {
        // More column values than the widest cross-tab table holds.
        if (int(columnValues.size()) >= (kMaxFields - rows) / values) return 33808;
        columnValues.push_back(std::move(v));
      }
    }
    std::vector<Value> cells(static_cast<std::size_t>(values));
    for (int k = 0; k < values; ++k)
      if ((rc = readValue(b.answer, ad[std::size_t(rows + b.column + k)], record.data(), &cells[std::size_t(k)])) != 0)
        return rc;
    std::vector<AnswerRow>& table = a->table;
    if (table.empty() || !sameRow(table.back().heads, heads)) table.push_back(AnswerRow{std::move(heads), {}});
    table.back().cells.emplace_back(index, std::move(cells));
  }
  return a->table.empty() ? 33917 : 0;
}

// The cross-tab table's fields: the row fields, then a group of the value fields for each
// column value, with room for 30 column values, doubled while more were found.
std::vector<ZqeFieldDesc> crossTabFields(const Build& b, const std::vector<ZqeFieldDesc>& ad, int found) {
  const int rows = b.rows, values = b.values;
  int groups = 1;
  if (b.column) {
    int c = values * 30 + rows;
    for (;;) {
      c = std::min(c, kMaxFields);
      groups = (c - rows) / values;
      if (groups >= found || c >= kMaxFields) break;
      c *= 2;
    }
  }
  const int width = groups * values + rows;
  std::vector<ZqeFieldDesc> xd(static_cast<std::size_t>(width));
  for (int i = 0; i < width; ++i) {
    const bool head = i < rows;
    const ZqeFieldDesc& from = ad[std::size_t(head ? i : rows + b.column + (i - rows) % values)];
    ZqeFieldDesc& d = xd[std::size_t(i)];
    std::memset(&d, 0, sizeof d);
    d.fieldNum = WORD(i + 1);
    d.type = from.type;
    d.subType = from.subType;
    d.units1 = from.units1;
    d.units2 = from.units2;
    if (head) {
      // A row field keeps its source field's name until the owner's names are given.
      const ZqeFieldDesc* source = FMfldDesc(b.fields[std::size_t(i)].link, b.fields[std::size_t(i)].field);
      setName(d, source ? source->name : from.name);
    } else {
      char n[32];
      std::snprintf(n, sizeof n, "Val%d(%d)", (i - rows) / values + 1, (i - rows) % values + 1);
      setName(d, n);
    }
  }
  return xd;
}

// The rows written into the cross-tab table `cross`, in one transaction of the engine.
int writeCrossTab(hZqeDb db, const char* cross, const std::vector<AnswerRow>& table, int rows, int values) {
  hZqeCur xc = 0;
  int rc = ZqeOpenTable(db, cross, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &xc);
  ZqeCursorProps xp;
  if (!rc) rc = ZqeGetCursorProps(xc, &xp);
  std::vector<BYTE> xr(rc ? 1 : xp.recBufSize);
  const bool batch = !rc && ZqeBeginBatch(xc) == 0;
  for (std::size_t r = 0; !rc && r < table.size(); ++r) {
    rc = ZqeInitRecord(xc, xr.data());
    for (int i = 0; !rc && i < rows; ++i)
      if (!table[r].heads[std::size_t(i)].blank) rc = ZqePutField(xc, WORD(i + 1), xr.data(), table[r].heads[std::size_t(i)].bytes.data());
    for (const auto& [index, cells] : table[r].cells)
      for (int k = 0; !rc && k < values; ++k)
        if (!cells[std::size_t(k)].blank)
          rc = ZqePutField(xc, WORD(index * values + rows + k + 1), xr.data(), cells[std::size_t(k)].bytes.data());
    if (!rc) rc = ZqeInsertRecord(xc, 0, xr.data());
  }
  if (batch) {
    const int ended = ZqeEndBatch(xc);
    if (!rc) rc = ended;
  }
  if (xc) ZqeCloseCursor(&xc);
  return rc;
}

// The answer order: the row fields, then each column value's group in ascending order.
std::vector<WORD> answerOrder(const Build& b, const AnswerRecords& a, int found) {
  const int rows = b.rows, values = b.values;
  std::vector<int> ascending(static_cast<std::size_t>(found));
  for (int i = 0; i < found; ++i) ascending[std::size_t(i)] = i;
  if (b.column) {
    const ZqeFieldDesc& cd = a.descs[std::size_t(rows)];
    TableLink* columnLink = b.fields[std::size_t(rows)].link;
    const hZqeLd ld = columnLink ? columnLink->languageDriver : 0;
    std::stable_sort(ascending.begin(), ascending.end(), [&](int x, int y) {
      return compareValues(cd, ld, a.columnValues[std::size_t(x)], a.columnValues[std::size_t(y)]) < 0;
    });
  }
  std::vector<WORD> order;
  for (int i = 0; i < rows; ++i) order.push_back(WORD(i + 1));
  for (int index : ascending)
    for (int k = 0; k < values; ++k) order.push_back(WORD(rows + index * values + k + 1));
  return order;
}

// The column names, in the order found.
std::vector<std::string> columnNames(const Build& b, const AnswerRecords& a, SummaryValueText text, void* textData) {
  std::vector<std::string> headings;
  if (!b.column) {
    headings.push_back("Value");
    return headings;
  }
  const ZqeFieldDesc& cd = a.descs[std::size_t(b.rows)];
  for (const Value& v : a.columnValues) {
    if (v.blank) {
      headings.push_back(kBlankName);
    } else if (cd.type == ZQE_FLD_ALPHA) {
      const char* s = reinterpret_cast<const char*>(v.bytes.data());
      const std::size_t n = std::min<std::size_t>({std::max<std::size_t>(48, std::strlen(s) + 1), 256, v.bytes.size()});
      headings.emplace_back(s, strnlen(s, n));
    } else {
      headings.push_back(text ? text(cd, v.bytes.data(), textData) : defaultText(cd, v.bytes.data()));
    }
  }
  return headings;
}

// The fields named for the owner: "Category n", then each group by its column name (cut to
// 23 characters, 20 with several value fields), counted where earlier names begin alike.
void nameCrossTabFields(TableLink* link, const std::vector<std::string>& headings, int rows, int values, int found) {
  for (int i = 0; i < rows && i < int(link->cursorProps.fields); ++i) {
    char n[32];
    std::snprintf(n, sizeof n, "Category %d", i + 1);
    setName(link->fieldDescs[i], n);
  }
  for (int j = 0; j < found; ++j) {
    std::string base = legalName(headings[std::size_t(j)].substr(0, values > 1 ? 20 : 23));
    if (base.empty()) base = kBlankName;
    int alike = 0;
    for (int e = 0; e < rows + j * values; ++e)
      if (strncasecmp(link->fieldDescs[e].name, base.c_str(), base.size()) == 0) ++alike;
    if (alike) base += std::to_string(alike);
    for (int k = 0; k < values; ++k) {
      const int at = rows + j * values + k;
      if (at >= int(link->cursorProps.fields)) break;
      setName(link->fieldDescs[at], values > 1 ? base + "(" + std::to_string(k + 1) + ")" : base);
    }
  }
}

}  // namespace

SummaryAnswer::~SummaryAnswer() = default;

int SummaryAnswer::make(const std::vector<SummaryRequestField>& fields, int rows, int column, int values,
                        SummaryAnswer** out, std::vector<std::string>* names, SummaryValueText text, void* textData,
                        const std::vector<SummaryCondition>* conditions) {
  *out = nullptr;
  if (names) names->clear();
  const int total = rows + column + values;
  if (values <= 0 || rows < 0 || (rows == 0 && !column) || std::size_t(total) > fields.size()) return 33807;
  Build b;
  b.fields.assign(fields.begin(), fields.begin() + total);
  b.rows = rows;
  b.column = column ? 1 : 0;
  b.values = values;
  if (conditions) b.conditions = *conditions;
  b.top = topOfTuple(fields[0].link);
  if (!b.top || !b.top->cursor) return 33824;
  for (const SummaryRequestField& f : b.fields)
    if (!f.link || !FMfldDesc(f.link, f.field) || f.op < 0 || f.op > 7) return 33847;
  if (restricted(b.top))
    if (int rc = copyRestricted(b)) return rc;
  std::vector<int> numbers;
  if (int rc = composeQuery(b, &numbers)) return rc;
  if (int rc = runQuery(b, numbers)) return rc;
  AnswerRecords records;
  if (int rc = readAnswer(b, &records)) return rc;

  const int found = b.column ? int(records.columnValues.size()) : 1;
  std::vector<ZqeFieldDesc> xd = crossTabFields(b, records.descs, found);
  auto answer = std::unique_ptr<SummaryAnswer>(new (std::nothrow) SummaryAnswer());
  if (!answer) return 33025;
  char cross[VNM_PATH_MAX] = "";
  VNMuniquePrivName(b.top->session, "__X", "DB", cross, 0);
  if (!cross[0]) return 33825;
  ZqeCreateBlock block;
  std::memset(&block, 0, sizeof block);
  std::strncpy(block.tableName, cross, sizeof block.tableName - 1);
  std::strcpy(block.tableType, "VANDREL");
  block.fieldCount = WORD(xd.size());
  block.fields = xd.data();
  if (int rc = ZqeCreateTable(b.db, 1, &block)) return rc;
  answer->name_ = cross;
  answer->source_ = b.top;
  answer->rows_ = rows;
  answer->column_ = b.column;
  answer->values_ = values;
  answer->columns_ = found;
  auto dropTable = [&] { ZqeDeleteTable(b.db, cross, "VANDREL"); };
  // A failure to write the rows drops the table.
  if (int rc = writeCrossTab(b.db, cross, records.table, rows, values)) {
    dropTable();
    return rc;
  }
  answer->order_ = answerOrder(b, records, found);
  std::vector<std::string> headings = columnNames(b, records, text, textData);

  TableLink* link = FMcreateTableLink(b.top->session, cross);
  if (!link) {
    dropTable();
    return 33025;
  }
  if (int rc = FMopenTable(link, TLOPEN_DATA)) {
    FMdestroyTableLink(link);
    dropTable();
    return rc;
  }
  answer->link_ = link;
  if (names && link->fieldDescs) nameCrossTabFields(link, headings, rows, values, found);
  ZqeSetToBegin(link->cursor);
  if (names) *names = std::move(headings);
  *out = answer.release();
  return 0;
}

TableLink* SummaryAnswer::free(SummaryAnswer* answer) {
  if (!answer) return nullptr;
  // The top table may be gone already (its document closed first): it is answered, not read.
  TableLink* top = answer->source_;
  if (answer->link_) {
    FMcloseTable(answer->link_);
    FMdestroyTableLink(answer->link_);
  }
  // The cross-tab table goes with its summary, like the answer it was made from; its name is a
  // full path, deleted through a database of its own.
  hZqeDb db = 0;
  if (!answer->name_.empty() && ZqeOpenDatabase(nullptr, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db) == 0) {
    ZqeDeleteTable(db, answer->name_.c_str(), "VANDREL");
    ZqeCloseDatabase(&db);
  }
  delete answer;
  return top;
}

int SummaryAnswer::save(const char* tableName) const {
  if (!tableName || !*tableName || !link_ || !link_->fieldDescs || !source_ || !source_->database) return 33026;
  // The row fields as they are, then the value fields in the answer order, with readable names.
  std::vector<ZqeFieldDesc> d;
  for (WORD n : order_) {
    if (!n || n > link_->cursorProps.fields) return 33026;
    ZqeFieldDesc f = link_->fieldDescs[n - 1];
    std::string name = f.name;
    if (name.empty()) name = kBlankName;
    if (name[0] == ' ') name[0] = '_';
    setName(f, name);
    f.fieldNum = WORD(d.size() + 1);
    f.offset = f.length = f.nullOffset = 0;
    d.push_back(f);
  }
  ZqeCreateBlock block;
  std::memset(&block, 0, sizeof block);
  std::strncpy(block.tableName, tableName, sizeof block.tableName - 1);
  std::strncpy(block.tableType, link_->tableType[0] ? link_->tableType : "VANDREL", 31);
  block.fieldCount = WORD(d.size());
  block.fields = d.data();
  hZqeDb db = source_->database;
  if (int rc = ZqeCreateTable(db, 1, &block)) return rc;
  hZqeCur from = 0, to = 0;
  int rc = ZqeOpenTable(db, name_.c_str(), "VANDREL", nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, &from);
  if (!rc) rc = ZqeOpenTable(db, tableName, block.tableType, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &to);
  ZqeCursorProps fp{}, tp{};
  if (!rc) rc = ZqeGetCursorProps(from, &fp);
  if (!rc) rc = ZqeGetCursorProps(to, &tp);
  std::vector<BYTE> fr(rc ? 1 : fp.recBufSize), tr(rc ? 1 : tp.recBufSize);
  std::vector<ZqeFieldDesc> fd(rc ? 1 : fp.fields);
  if (!rc) rc = ZqeGetFieldDescs(from, fd.data());
  if (!rc) rc = ZqeSetToBegin(from);
  while (!rc) {
    int r = ZqeGetNextRecord(from, 0, fr.data(), nullptr);
    if (r == ZQE_EOF) break;
    if ((rc = r) != 0 || (rc = ZqeInitRecord(to, tr.data())) != 0) break;
    for (std::size_t i = 0; !rc && i < order_.size(); ++i) {
      Value v;
      if ((rc = readValue(from, fd[order_[i] - 1], fr.data(), &v)) == 0 && !v.blank)
        rc = ZqePutField(to, WORD(i + 1), tr.data(), v.bytes.data());
    }
    if (!rc) rc = ZqeInsertRecord(to, 0, tr.data());
  }
  if (from) ZqeCloseCursor(&from);
  if (to) ZqeCloseCursor(&to);
  return rc;
}

}  // namespace objsvc
