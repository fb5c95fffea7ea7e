// The text form of a query by example:
//
//   Query
//   ANSWER: :PRIV:ANSWER.DB
//   FIELDORDER: "Name", "Count of Order No"
//   SORT: "Name"
//
//   orders.db | Order No        | Cust No |
//             | Check calc count | _c      |
//
//   customer.db | Cust No | Name      |
//               | _c      | CheckPlus |
//
//   EndQuery
//
// Blocks are separated by blank lines. A table block is its header (the table's name,
// then the fields its rows use, each followed by "|") and its rows, one line each: the
// row-operator column (Insert, Delete, Set, and a check word for a row check), then one
// cell per header field: an optional check word and the criteria. Columns end at a "|"
// outside double quotes (a backslash in quotes takes the next character as it is). A
// name or criteria that cannot stand as it is is written #"..." with \" \\ \n \r \t.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "qbe.h"

namespace zqe::qbe {

// Turns the text of a query by example into a Query and back, and compares two queries part by
// part. Parse cuts the text into lines, takes option lines itself and hands table blocks to
// ReadTable, which splits header and rows into columns and passes them to ReadName, ReadRowOp and
// ReadCell. Write goes the other way and quotes what the reader would take for something else.
// SplitColumns and LeadingCheck serve both directions, so a change to either alters what Plain
// lets through as well as what is read. The readers stop at the first error and report it through
// Error.
bool Query::operator==(const Query& o) const {
  if (answer != o.answer || fieldOrder != o.fieldOrder || sort != o.sort || tables.size() != o.tables.size())
    return false;
  for (size_t i = 0; i < tables.size(); i++) {
    const TableImage &a = tables[i], &b = o.tables[i];
    // The sizes are compared before the loops, so the indexes into b stay in range. Names are
    // compared with their case here, although the reader ignores case when it looks for repeated
    // fields.
    if (a.name != b.name || a.fields != b.fields || a.rows.size() != b.rows.size()) return false;
    for (size_t r = 0; r < a.rows.size(); r++) {
      const Row &x = a.rows[r], &y = b.rows[r];
      if (x.op != y.op || x.check != y.check || x.cells.size() != y.cells.size()) return false;
      for (size_t c = 0; c < x.cells.size(); c++)
        if (x.cells[c].field != y.cells[c].field || x.cells[c].check != y.cells[c].check ||
            x.cells[c].text != y.cells[c].text)
          return false;
    }
  }
  return true;
}

namespace {

// The position of a word is the number kept in the check member of a row or cell, and position 0
// means no check. LeadingCheck, ReadRowOp and Write all index by it, so the order cannot change on
// its own.
const char* const kCheckWords[] = {"", "Check", "CheckPlus", "CheckDescending", "CheckGroup"};
const char* const kOpWords[] = {"", "Insert", "Delete", "Set"};

bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlankChar(s[b])) b++;
  while (e > b && IsBlankChar(s[e - 1])) e--;
  // A text of blanks alone leaves b equal to e and gives an empty string.
  return s.substr(b, e - b);
}

// The columns of a line: the pieces between "|" outside quotes. *open tells whether the
// line ended inside quotes.
std::vector<std::string> SplitColumns(const std::string& line, bool* open) {
  std::vector<std::string> cols;
  std::string cur;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); i++) {
    char c = line[i];
    if (quoted) {
      cur += c;
      // The backslash and the character after it are both kept, since Unescape decodes them later.
      // Taking the pair together keeps \" from ending the quoted part, so a "|" behind it is still
      // text.
      if (c == '\\' && i + 1 < line.size())
        cur += line[++i];
      else if (c == '"')
        quoted = false;
    } else if (c == '|') {
      cols.push_back(cur);
      cur.clear();
    } else {
      if (c == '"') quoted = true;
      cur += c;
    }
  }
  // The piece after the last "|" is added even when empty: "a | b |" gives "a ", " b " and "".
  // ReadTable relies on that last blank piece to see that the line was closed.
  cols.push_back(cur);
  if (open) *open = quoted;
  return cols;
}

// The check word that begins a cell (followed by a blank or the end), its length in *len.
WORD LeadingCheck(const std::string& s, size_t* len) {
  for (WORD k = 4; k >= 1; k--) {
    size_t n = std::strlen(kCheckWords[k]);
    // The blank or end after the word is what tells the words apart: "CheckPlus" also begins with
    // "Check", but the "P" that follows rules that match out.
    if (s.size() >= n && strncasecmp(s.c_str(), kCheckWords[k], n) == 0 && (s.size() == n || IsBlankChar(s[n]))) {
      *len = n;
      return k;
    }
  }
  *len = 0;
  return kNoCheck;
}

// Whether a text stands in a column as it is (else it is written #"...").
bool Plain(const std::string& s, bool criteria) {
  if (s.empty()) return true;
  // The reader trims columns, so blanks at either end would be lost unless quoted.
  if (IsBlankChar(s.front()) || IsBlankChar(s.back())) return false;
  if (s.compare(0, 2, "#\"") == 0) return false;
  for (char c : s)
    if (c == '\r' || c == '\n' || c == '\t' || c == 0) return false;
  bool open = false;
  // Runs the reader's own split over the text: a bare "|" would give two columns, and an unclosed
  // quote would swallow the columns after it.
  if (SplitColumns(s, &open).size() != 1 || open) return false;
  if (criteria) {
    size_t n;
    // Criteria such as "Check x" would come back as a check word and the text "x", so they count
    // as not plain.
    if (LeadingCheck(s, &n)) return false;
  }
  return true;
}

std::string Escaped(const std::string& s) {
  std::string o = "#\"";
  for (char c : s) {
    switch (c) {
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      case '\n': o += "\\n"; break;
      case '\r': o += "\\r"; break;
      case '\t': o += "\\t"; break;
      default: o += c;
    }
  }
  return o + "\"";
}

// Reads a #"..." form (the whole trimmed column); false when it is not one.
bool Unescape(const std::string& s, std::string& out) {
  // At least three characters are needed, so that in #" the opening quote is not also taken for
  // the closing one. The shortest form, #"", gives an empty text.
  if (s.size() < 3 || s.compare(0, 2, "#\"") != 0 || s.back() != '"') return false;
  out.clear();
  for (size_t i = 2; i + 1 < s.size(); i++) {
    char c = s[i];
    if (c == '"') return false;
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash right before the last quote escapes that quote, which leaves the form without an
    // end: #"a\" is refused.
    if (i + 2 >= s.size()) return false;
    char n = s[++i];
    switch (n) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '"':
      case '\\': out += n; break;
      default: return false;
    }
  }
  return true;
}

// Takes a table or field name from a column. A text that does not begin with #" is the name as it
// stands, quotes included; an empty name passes here and is refused by ReadTable.
ZqeResult ReadName(const std::string& col, std::string& out, Error& err) {
  std::string t = Trim(col);
  if (t.compare(0, 2, "#\"") == 0) {
    if (!Unescape(t, out)) return err.Set(ZQE_QRYSYNTAX, "", "", t);
    return ZQE_OK;
  }
  out = t;
  return ZQE_OK;
}

// Declared ahead because NameText has to ask whether a name would be read as an option line.
int OptionOf(const std::string& line, std::string& rest);

std::string NameText(const std::string& s) {
  std::string rest;
  // A header line starts with the table's name, so a name like "Sort: x" or "EndQuery" would be
  // taken for an option or for the end of the query. Plain accepts an empty text, hence the
  // separate test that gives an empty name its #"" form.
  bool plain = Plain(s, false) && !s.empty() && OptionOf(s, rest) < 0 && strcasecmp(s.c_str(), "EndQuery") != 0;
  return plain ? s : Escaped(s);
}

// A list of quoted names: "a", "b"
ZqeResult ReadNameList(const std::string& text, std::vector<std::string>& out, Error& err) {
  out.clear();
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && IsBlankChar(text[i])) i++;
  };
  skip();
  // Nothing after the colon is a valid, empty list. After a comma a name must follow, so "a", with
  // nothing behind it fails in the loop.
  if (i == text.size()) return ZQE_OK;
  for (;;) {
    skip();
    if (i >= text.size() || text[i] != '"') return err.Set(ZQE_QRYSYNTAX, "", "", text);
    std::string name;
    // The first step passes the opening quote; the loop leaves i on the closing one, which is
    // passed below.
    for (i++;; i++) {
      if (i >= text.size()) return err.Set(ZQE_QRYSYNTAX, "", "", text);
      if (text[i] == '\\' && i + 1 < text.size()) {
        name += text[++i];
        continue;
      }
      if (text[i] == '"') break;
      name += text[i];
    }
    i++;
    out.push_back(name);
    skip();
    if (i == text.size()) return ZQE_OK;
    if (text[i] != ',') return err.Set(ZQE_QRYSYNTAX, "", "", text);
    i++;
  }
}

// Writes the list ReadNameList reads. Quotes and backslashes get a backslash, which the reader
// drops again while keeping the character behind it.
std::string NameList(const std::vector<std::string>& names) {
  std::string o;
  for (size_t i = 0; i < names.size(); i++) {
    o += i ? ", \"" : "\"";
    for (char c : names[i]) {
      if (c == '"' || c == '\\') o += '\\';
      o += c;
    }
    o += '"';
  }
  return o;
}

// An option line: ANSWER, FIELDORDER or SORT, then ':'; the word's number or -1.
int OptionOf(const std::string& line, std::string& rest) {
  static const char* const words[] = {"ANSWER", "FIELDORDER", "SORT"};
  for (int k = 0; k < 3; k++) {
    size_t n = std::strlen(words[k]);
    if (line.size() > n && strncasecmp(line.c_str(), words[k], n) == 0) {
      size_t i = n;
      while (i < line.size() && IsBlankChar(line[i])) i++;
      // The colon, with or without blanks before it, makes the line an option: "answer.db |"
      // starts with the word too, but the "." after it leaves it a table header. The rest is set
      // only on a match.
      if (i < line.size() && line[i] == ':') {
        rest = Trim(line.substr(i + 1));
        return k;
      }
    }
  }
  return -1;
}

// Reads the words of the first column in either order, at most one operator and one check word. A
// value other than zero marks a kind as already given, so row must come in with both at zero;
// "Insert Delete" fails at the second word.
ZqeResult ReadRowOp(const std::string& col, Row& row, Error& err, const std::string& table) {
  std::string t = Trim(col);
  while (!t.empty()) {
    size_t sp = 0;
    while (sp < t.size() && !IsBlankChar(t[sp])) sp++;
    std::string w = t.substr(0, sp);
    t = Trim(t.substr(sp));
    bool known = false;
    for (WORD k = 1; k <= 3 && !known; k++)
      if (strcasecmp(w.c_str(), kOpWords[k]) == 0) {
        if (row.op) return err.Set(ZQE_QRYSYNTAX, table, "", col);
        row.op = k;
        known = true;
      }
    for (WORD k = 1; k <= 4 && !known; k++)
      if (strcasecmp(w.c_str(), kCheckWords[k]) == 0) {
        if (row.check) return err.Set(ZQE_QRYSYNTAX, table, "", col);
        row.check = k;
        known = true;
      }
    if (!known) return err.Set(ZQE_QRYSYNTAX, table, "", col);
  }
  return ZQE_OK;
}

// The caller sets cell.field first, because the errors name it. One check word is taken off the
// front and the remainder is the criteria, so "Check Check x" gives the check and the text "Check
// x".
ZqeResult ReadCell(const std::string& col, Cell& cell, Error& err, const std::string& table) {
  std::string t = Trim(col);
  size_t n;
  cell.check = LeadingCheck(t, &n);
  t = Trim(t.substr(n));
  if (t.compare(0, 2, "#\"") == 0) {
    if (!Unescape(t, cell.text)) return err.Set(ZQE_QRYSYNTAX, table, cell.field, t);
  } else {
    cell.text = t;
  }
  // The limit counts the decoded text, not its escaped form.
  if (cell.text.size() > 300) return err.Set(ZQE_QRYSYNTAX, table, cell.field, cell.text.substr(0, 60));
  return ZQE_OK;
}

ZqeResult ReadTable(const std::vector<std::string>& lines, Query& q, Error& err) {
  bool open = false;
  std::vector<std::string> head = SplitColumns(lines[0], &open);
  // The header needs a name, at least one "|" and nothing after the last one. The blank last piece
  // is then dropped, leaving the name at 0 and the fields from 1.
  if (open || head.size() < 2 || !Trim(head.back()).empty()) return err.Set(ZQE_QRYSYNTAX, "", "", lines[0]);
  head.pop_back();
  TableImage t;
  if (ReadName(head[0], t.name, err)) return err.code;
  if (t.name.empty() || t.name.size() > 260) return err.Set(ZQE_QRYSYNTAX, "", "", lines[0]);
  for (size_t i = 1; i < head.size(); i++) {
    std::string f;
    if (ReadName(head[i], f, err)) return err.code;
    if (f.empty() || f.size() > 31) return err.Set(ZQE_QRYSYNTAX, t.name, f, lines[0]);
    // Fields may not differ by case alone, since Write finds the cell of a field by its name
    // without regard to case.
    for (const std::string& g : t.fields)
      if (strcasecmp(g.c_str(), f.c_str()) == 0) return err.Set(ZQE_QRYSYNTAX, t.name, f, lines[0]);
    t.fields.push_back(f);
  }
  for (size_t l = 1; l < lines.size(); l++) {
    std::vector<std::string> cols = SplitColumns(lines[l], &open);
    // A row must have as many columns as the header, plus the blank piece after its last "|". For
    // "orders.db | Order No | Cust No |" head holds 3 entries, so a row splits into 4.
    if (open || cols.size() != head.size() + 1 || !Trim(cols.back()).empty())
      return err.Set(ZQE_QRYSYNTAX, t.name, "", lines[l]);
    Row row;
    if (ReadRowOp(cols[0], row, err, t.name)) return err.code;
    for (size_t i = 1; i < head.size(); i++) {
      Cell cell;
      cell.field = t.fields[i - 1];
      if (ReadCell(cols[i], cell, err, t.name)) return err.code;
      row.cells.push_back(cell);
    }
    t.rows.push_back(std::move(row));
  }
  // The table joins the query once all its rows are read, so a failing block adds nothing to q.
  q.tables.push_back(std::move(t));
  return ZQE_OK;
}

}  // namespace

const char* CheckWord(WORD check) { return check <= 4 ? kCheckWords[check] : ""; }

ZqeResult Parse(const std::string& text, Query& q, Error& err) {
  // Both results start afresh. After an error q still holds the options and tables read before it,
  // so callers have to go by the result code.
  q = Query();
  err = Error();
  // Lines, without their ends; the zero bytes that end a text read from a file end it.
  std::vector<std::string> lines;
  std::string cur;
  size_t end = text.find('\0');
  if (end == std::string::npos) end = text.size();
  for (size_t i = 0; i < end; i++) {
    char c = text[i];
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty() && cur.back() == '\r') cur.pop_back();
  // The last line counts without a line end too. A text that does end in one gives an extra empty
  // line, which the loops below skip.
  lines.push_back(cur);
  size_t l = 0;
  while (l < lines.size() && Trim(lines[l]).empty()) l++;
  if (l == lines.size() || strcasecmp(Trim(lines[l]).c_str(), "Query") != 0)
    return err.Set(ZQE_QRYSYNTAX, "", "", l < lines.size() ? lines[l].substr(0, 60) : "");
  l++;
  bool ended = false, haveAnswer = false, haveOrder = false, haveSort = false;
  while (l < lines.size()) {
    if (Trim(lines[l]).empty()) {
      l++;
      continue;
    }
    std::string first = Trim(lines[l]);
    if (strcasecmp(first.c_str(), "EndQuery") == 0) {
      ended = true;
      l++;
      break;
    }
    std::string rest;
    int opt = OptionOf(first, rest);
    if (opt >= 0) {
      if (opt == 0) {
        if (haveAnswer || rest.empty() || rest.size() > 260) return err.Set(ZQE_QRYSYNTAX, "", "", first);
        q.answer = rest;
        haveAnswer = true;
      } else {
        // The flag, not the list, records that the option was given, so an empty SORT: followed by
        // another SORT: is still refused.
        bool& have = opt == 1 ? haveOrder : haveSort;
        if (have) return err.Set(ZQE_QRYSYNTAX, "", "", first);
        if (ReadNameList(rest, opt == 1 ? q.fieldOrder : q.sort, err)) return err.code;
        have = true;
      }
      l++;
      continue;
    }
    // The line at l is neither blank nor EndQuery, so the block has at least its header and
    // block[0] exists. Options are looked for only where a block may start: one directly under a
    // table's rows is read as a row and fails.
    std::vector<std::string> block;
    while (l < lines.size() && !Trim(lines[l]).empty() && strcasecmp(Trim(lines[l]).c_str(), "EndQuery") != 0)
      block.push_back(lines[l++]);
    if (q.tables.size() >= 64) return err.Set(ZQE_QRYSYNTAX, "", "", block[0].substr(0, 60));
    if (ReadTable(block, q, err)) return err.code;
  }
  // Without EndQuery the text is refused, which catches one that was cut short.
  if (!ended) return err.Set(ZQE_QRYSYNTAX, "", "", "EndQuery");
  for (; l < lines.size(); l++)
    if (!Trim(lines[l]).empty()) return err.Set(ZQE_QRYSYNTAX, "", "", lines[l].substr(0, 60));
  return ZQE_OK;
}

// Gives text in the layout Parse reads, with empty options left out. Check and operator numbers
// beyond the word tables are written as no word.
std::string Write(const Query& q) {
  const char* nl = "\r\n";
  std::string o = std::string("Query") + nl + nl;
  if (!q.answer.empty()) o += "ANSWER: " + q.answer + nl;
  if (!q.fieldOrder.empty()) o += "FIELDORDER: " + NameList(q.fieldOrder) + nl;
  if (!q.sort.empty()) o += "SORT: " + NameList(q.sort) + nl;
  if (!q.answer.empty() || !q.fieldOrder.empty() || !q.sort.empty()) o += nl;
  for (const TableImage& t : q.tables) {
    // The columns as text, then padded to the widest of each column.
    std::vector<std::vector<std::string>> grid;
    grid.emplace_back();
    grid[0].push_back(NameText(t.name));
    for (const std::string& f : t.fields) grid[0].push_back(NameText(f));
    for (const Row& r : t.rows) {
      std::vector<std::string> line;
      std::string op = kOpWords[r.op <= 3 ? r.op : 0];
      if (r.check && r.check <= 4) op += std::string(op.empty() ? "" : " ") + kCheckWords[r.check];
      line.push_back(op);
      for (size_t i = 0; i < t.fields.size(); i++) {
        // Cells are matched by field name, not by position, and the last match wins. A field
        // without a cell gets an empty column, and a cell whose field is not in the header is not
        // written.
        const Cell* cell = nullptr;
        for (const Cell& c : r.cells)
          if (strcasecmp(c.field.c_str(), t.fields[i].c_str()) == 0) cell = &c;
        std::string s;
        if (cell) {
          s = cell->check && cell->check <= 4 ? kCheckWords[cell->check] : "";
          // A leading check word in the criteria matters only when the cell has none of its own,
          // as the reader takes off just one. "Check x" is written #"Check x" in a bare cell but
          // stays as it is after CheckPlus.
          std::string crit = Plain(cell->text, !s.empty() ? false : true) ? cell->text : Escaped(cell->text);
          if (!crit.empty()) s += (s.empty() ? "" : " ") + crit;
        }
        line.push_back(s);
      }
      grid.push_back(line);
    }
    // Header and rows all have one entry per field plus the first, so the header's size fits every
    // line. The padding is for the eye; the reader trims it.
    std::vector<size_t> width(grid[0].size(), 0);
    for (auto& line : grid)
      for (size_t i = 0; i < line.size(); i++) width[i] = std::max(width[i], line[i].size());
    for (auto& line : grid) {
      std::string s;
      for (size_t i = 0; i < line.size(); i++) {
        s += line[i] + std::string(width[i] - line[i].size(), ' ') + " |";
        if (i + 1 < line.size()) s += ' ';
      }
      o += s + nl;
    }
    o += nl;
  }
  return o + "EndQuery" + nl;
}

}  // namespace zqe::qbe
