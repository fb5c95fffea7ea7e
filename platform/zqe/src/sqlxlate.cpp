// The engine's SQL dialect for local tables, translated to SQLite: tables are named by
// their file names ("orders.db", orders.db, customer) or with an alias (":WORK:orders");
// each becomes the records table of an attached file under a correlation name, every
// other identifier is quoted, and every string constant becomes a parameter. One
// statement per call: text after it is refused.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "qbe.h"

namespace zqe::qbe {

namespace {

// A default-built token has kind End; TranslateSql appends one such token as the mark the
// translator stops at.
struct STok {
  enum Kind { Ident, QIdent, Str, Num, Punct, End } kind = End;
  std::string text;  // identifier (unquoted), string contents, number, punctuation
};

// Cuts the text into tokens up to the first semicolon or the end. It returns false with err set on
// text it can't read; on true, stop is npos when no semicolon was met, else the offset just after
// it: for "SELECT 1; -- x" that is 9. The text after stop is not looked at here, so the caller has
// to check it.
bool LexSql(const std::string& s, std::vector<STok>& out, size_t& stop, Error& err) {
  size_t i = 0;
  stop = std::string::npos;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c) || c == 0) {
      i++;
      continue;
    }
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') i++;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t e = s.find("*/", i + 2);
      // A block comment without its end is an error that quotes up to 40 characters from where the
      // comment opens.
      if (e == std::string::npos) return err.Set(ZQE_QRYSYNTAX, "", "", s.substr(i, 40)), false;
      i = e + 2;
      continue;
    }
    STok t;
    if (c == ';') {
      stop = i + 1;
      return true;
    }
    if (c == '\'' || c == '"') {
      t.kind = c == '\'' ? STok::Str : STok::QIdent;
      // A doubled quote stands for one quote in the contents: 'it''s' gives it's. The loop breaks
      // with i still on the closing quote, and running off the end of the text is a syntax error.
      for (i++;; i++) {
        if (i >= s.size()) return err.Set(ZQE_QRYSYNTAX, "", "", s.substr(0, 40)), false;
        if (s[i] == char(c)) {
          if (i + 1 < s.size() && s[i + 1] == char(c)) {
            t.text += char(c);
            i++;
            continue;
          }
          break;
        }
        t.text += s[i];
      }
      i++;
      // A name is never a control character's carrier (the translator marks with one).
      if (t.kind == STok::QIdent && HasControlChar(t.text)) return err.Set(ZQE_QRYSYNTAX, "", "", t.text), false;
    } else if (std::isdigit(c) ||
               (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      // A sign is not part of the number: -5 comes out as the punctuation "-" and the number "5".
      // The text is kept as written, so no digits are lost on the way to SQLite.
      t.kind = STok::Num;
      while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) t.text += s[i++];
      // The exponent and its sign stay in the same token, as in 1.5E-3; split up, the translator
      // would write blanks between the parts.
      if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        t.text += s[i++];
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) t.text += s[i++];
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) t.text += s[i++];
      }
    } else if (std::isalpha(c) || c == '_' || c >= 0x80) {
      // Bytes from 0x80 up count as letters, so UTF-8 names need no quotes. A "$" may stand inside
      // a name but not begin one.
      t.kind = STok::Ident;
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '$' ||
                              static_cast<unsigned char>(s[i]) >= 0x80))
        t.text += s[i++];
    } else {
      t.kind = STok::Punct;
      // Two-character operators must stay one token, because the translator writes a blank before
      // each token and SQLite does not read "< =" as "<=".
      static const char* const two[] = {"<=", ">=", "<>", "!=", "||"};
      t.text = char(c);
      for (const char* p : two)
        if (s.compare(i, 2, p) == 0) t.text = p;
      // A zero byte would match the terminator in strchr, but it was skipped as a blank above. "?"
      // is not in the set, so the statement can't bring its own parameter marks and the numbers
      // given to string constants can't clash with them.
      if (!std::strchr("(),.*+-/<>=:%!|", c)) return err.Set(ZQE_QRYSYNTAX, "", "", s.substr(i, 40)), false;
      i += t.text.size();
    }
    out.push_back(t);
  }
  return true;
}

// Unquoted, these words are refused as table, column and index names and are passed on to SQLite
// without quotes. A word that can follow a table's name has to be here: without WHERE in the list,
// "FROM orders WHERE" would take WHERE as the correlation name. Written in double quotes, each of
// them is an ordinary name.
const char* const kKeywords[] = {
    "ALL",       "AND",   "ANY",      "AS",       "ASC",      "BETWEEN", "BY",      "CASE",  "CAST",   "CROSS",
    "DELETE",    "DESC",  "DISTINCT", "ELSE",     "END",      "ESCAPE",  "EXISTS",  "FROM",  "FULL",   "GROUP",
    "HAVING",    "IN",    "INNER",    "INSERT",   "INTO",     "IS",      "JOIN",    "LEFT",  "LIKE",   "LIMIT",
    "NOT",       "NULL",  "OFFSET",   "ON",       "OR",       "ORDER",   "OUTER",   "RIGHT", "SELECT", "SET",
    "SOME",      "THEN",  "UNION",    "UPDATE",   "VALUES",   "WHEN",    "WHERE",   "UPPER", "LOWER",  "TRIM",
    "SUBSTRING", "CHAR",  "VARCHAR",  "INTEGER",  "SMALLINT", "NUMERIC", "DECIMAL", "FLOAT", "DATE",   "TIME",
    "TIMESTAMP", "MONEY", "BLOB",     "BOOLEAN",  "COLLATE",  "USING",   "NATURAL", "COUNT", "SUM",    "AVG",
    "MIN",       "MAX",   "EXCEPT",   "INTERSECT"};

bool IsKeyword(const std::string& w) {
  for (const char* k : kKeywords)
    if (strcasecmp(k, w.c_str()) == 0) return true;
  return false;
}

// Matches unquoted words alone, in either case, so a quoted "select" is a name and not a keyword.
bool Kw(const STok& t, const char* w) { return t.kind == STok::Ident && strcasecmp(t.text.c_str(), w) == 0; }

// The base of a table's name, for its default correlation name: "orders" of
// ":WORK:orders.db".
std::string BaseName(const std::string& name) {
  // Cuts after the last colon or slash, then at the first dot, so "C:\data\my.orders.db" gives
  // "my". If nothing is left, as with ".db", the name is "t", so the correlation name is not
  // empty.
  std::string n = name;
  size_t cut = n.find_last_of(":\\/");
  if (cut != std::string::npos) n = n.substr(cut + 1);
  size_t dot = n.find('.');
  if (dot != std::string::npos) n = n.substr(0, dot);
  return n.empty() ? "t" : n;
}

// Reads the tokens once from left to right, building sql_ and filling out_. The last token must be
// End: Cur does no bounds check, and the helpers step only over tokens they have matched, so the
// index stops at End. It holds references, so tokens, result and error must outlive it.
class Translator {
 public:
  Translator(const std::vector<STok>& t, SqlStatement& out, Error& err) : t_(t), out_(out), err_(err) {}
  ZqeResult Run();

 private:
  const std::vector<STok>& t_;
  SqlStatement& out_;
  Error& err_;
  size_t i_ = 0;
  // The SQLite text being built; Run hands it to out_ when a query or change succeeds. CREATE and
  // DROP leave it empty and describe themselves through the fields of out_.
  std::string sql_;
  int depth_ = 0;

  const STok& Cur() const { return t_[i_]; }
  // Reports the token where reading stopped. At the end of the statement that token is End, whose
  // text is empty.
  ZqeResult Syntax() { return err_.Set(ZQE_QRYSYNTAX, "", "", i_ < t_.size() ? t_[i_].text : ""); }
  bool TableName(std::string& name);
  ZqeResult TableRef(bool target);
  ZqeResult Rest(bool inFrom);
  ZqeResult Create();
  ZqeResult Drop();
  // Moves on only when it succeeds, so after a refusal the current token is still the offending
  // one and Syntax can name it. Punct and Number work the same way.
  bool Name(std::string& out) {
    if (Cur().kind != STok::Ident && Cur().kind != STok::QIdent) return false;
    if (Cur().kind == STok::Ident && IsKeyword(Cur().text)) return false;
    out = Cur().text;
    i_++;
    return true;
  }
  bool Punct(const char* p) {
    if (Cur().kind != STok::Punct || Cur().text != p) return false;
    i_++;
    return true;
  }
  // Takes a plain whole number of at most five digits, which keeps atoi far from overflow: 99999
  // is the largest. A token such as "10.2" is refused.
  bool Number(int& v) {
    if (Cur().kind != STok::Num || Cur().text.find_first_not_of("0123456789") != std::string::npos ||
        Cur().text.size() > 5)
      return false;
    v = std::atoi(Cur().text.c_str());
    i_++;
    return true;
  }
  // (name [ASC|DESC], ...)
  ZqeResult ColumnList(std::vector<std::string>& cols, bool* desc) {
    if (!Punct("(")) return Syntax();
    for (;;) {
      std::string c;
      if (!Name(c)) return Syntax();
      cols.push_back(c);
      if (Kw(Cur(), "ASC") || Kw(Cur(), "DESC")) {
        // A null desc means the list takes no direction: PRIMARY KEY refuses both ASC and DESC.
        if (!desc) return Syntax();
        // There is one flag for the whole list, so (a, b DESC) marks the index as descending, not
        // column b alone.
        if (Kw(Cur(), "DESC")) *desc = true;
        i_++;
      }
      if (Punct(")")) return ZQE_OK;
      if (!Punct(",")) return Syntax();
    }
  }
};

// CREATE TABLE name (column type [(size [, scale])], ..., [PRIMARY KEY (columns)]) and
// CREATE [UNIQUE] INDEX name ON table (columns [DESC]).
ZqeResult Translator::Create() {
  i_++;
  if (Kw(Cur(), "TABLE")) {
    i_++;
    out_.kind = SqlStatement::CreateTable;
    SqlTableRef ref;
    if (!TableName(ref.name)) return Syntax();
    ref.alias = BaseName(ref.name);
    out_.tables.push_back(ref);
    if (!Punct("(")) return Syntax();
    for (;;) {
      if (Kw(Cur(), "PRIMARY")) {
        i_++;
        if (!Kw(Cur(), "KEY")) return Syntax();
        i_++;
        // A second PRIMARY KEY clause is refused. The test works because ColumnList succeeds only
        // with at least one column, so a clause already read leaves the list non-empty.
        if (!out_.keyColumns.empty()) return Syntax();
        if (ColumnList(out_.keyColumns, nullptr)) return err_.code;
      } else {
        SqlColumnDef c;
        if (!Name(c.name)) return Syntax();
        // The type is read directly and not with Name, since words such as DATE and VARCHAR are
        // keywords that Name refuses. Whether the type exists is not checked here.
        if (Cur().kind != STok::Ident) return Syntax();
        c.type = Cur().text;
        for (char& ch : c.type) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        i_++;
        // NUMERIC(10,2) gives size 10 and scale 2; VARCHAR(20) sets the size and leaves the scale
        // as SqlColumnDef starts it.
        if (Punct("(")) {
          if (!Number(c.size)) return Syntax();
          if (Punct(",") && !Number(c.scale)) return Syntax();
          if (!Punct(")")) return Syntax();
        }
        out_.columns.push_back(c);
      }
      if (Punct(")")) break;
      if (!Punct(",")) return Syntax();
    }
    // A list holding nothing but a PRIMARY KEY clause is no table.
    if (out_.columns.empty()) return Syntax();
    return Cur().kind == STok::End ? ZqeResult(ZQE_OK) : Syntax();
  }
  if (Kw(Cur(), "UNIQUE")) {
    // The flag is set before the next word is known, but UNIQUE TABLE gets no further than the
    // INDEX test below.
    out_.unique = true;
    i_++;
  }
  if (!Kw(Cur(), "INDEX")) return Syntax();
  i_++;
  out_.kind = SqlStatement::CreateIndex;
  if (!Name(out_.indexName) || !Kw(Cur(), "ON")) return Syntax();
  i_++;
  SqlTableRef ref;
  if (!TableName(ref.name)) return Syntax();
  ref.alias = BaseName(ref.name);
  out_.tables.push_back(ref);
  // The index's columns go into keyColumns, the same list CREATE TABLE uses for its primary key;
  // out_.kind tells which is meant.
  if (ColumnList(out_.keyColumns, &out_.descending)) return err_.code;
  return Cur().kind == STok::End ? ZqeResult(ZQE_OK) : Syntax();
}

// DROP TABLE name, DROP INDEX table.index.
ZqeResult Translator::Drop() {
  i_++;
  SqlTableRef ref;
  if (Kw(Cur(), "TABLE")) {
    i_++;
    out_.kind = SqlStatement::DropTable;
    if (!TableName(ref.name)) return Syntax();
  } else if (Kw(Cur(), "INDEX")) {
    i_++;
    out_.kind = SqlStatement::DropIndex;
    // For orders.ByDate, TableName takes "orders" and leaves the dot, because ByDate is not an
    // extension it knows. For orders.db.ByDate it takes "orders.db". Either way the dot and the
    // index's name remain to be read.
    if (!TableName(ref.name)) return Syntax();
    // table.index: the name read as "table.db" would have taken the extension.
    if (!Punct(".") || !Name(out_.indexName)) return Syntax();
  } else {
    return Syntax();
  }
  ref.alias = BaseName(ref.name);
  out_.tables.push_back(ref);
  return Cur().kind == STok::End ? ZqeResult(ZQE_OK) : Syntax();
}

// A table's name at the current token: a quoted name, an identifier with an extension,
// or an alias and a name (:ALIAS:name).
bool Translator::TableName(std::string& name) {
  // A quoted name is complete, extension included, so this returns before the extension step
  // below; an empty one is refused.
  if (Cur().kind == STok::QIdent) {
    name = Cur().text;
    i_++;
    return !name.empty();
  }
  if (Cur().kind == STok::Punct && Cur().text == ":") {
    // The alias form takes four tokens, so all four must exist before they are looked at. The
    // alias has to be unquoted; the name after it may be quoted.
    if (i_ + 3 >= t_.size() || t_[i_ + 1].kind != STok::Ident || t_[i_ + 2].text != ":" ||
        (t_[i_ + 3].kind != STok::Ident && t_[i_ + 3].kind != STok::QIdent))
      return false;
    name = ":" + t_[i_ + 1].text + ":" + t_[i_ + 3].text;
    i_ += 4;
  } else if (Cur().kind == STok::Ident && !IsKeyword(Cur().text)) {
    name = Cur().text;
    i_++;
  } else {
    return false;
  }
  // Only .db and .dbf, in either case, are joined to the name. Any other dot is left for the
  // caller.
  if (i_ + 1 < t_.size() && Cur().kind == STok::Punct && Cur().text == "." && t_[i_ + 1].kind == STok::Ident &&
      (strcasecmp(t_[i_ + 1].text.c_str(), "db") == 0 || strcasecmp(t_[i_ + 1].text.c_str(), "dbf") == 0)) {
    name += "." + t_[i_ + 1].text;
    i_ += 2;
  }
  return true;
}

// Reads one table with its optional correlation name, records it in out_.tables and writes its
// SQLite form. target marks the table an INSERT, UPDATE or DELETE writes; a SELECT passes false
// even for its first table.
ZqeResult Translator::TableRef(bool target) {
  SqlTableRef ref;
  if (!TableName(ref.name)) return Syntax();
  if (Kw(Cur(), "AS")) {
    i_++;
    if (Cur().kind != STok::Ident && Cur().kind != STok::QIdent) return Syntax();
  }
  if ((Cur().kind == STok::Ident && !IsKeyword(Cur().text)) || Cur().kind == STok::QIdent) {
    ref.alias = Cur().text;
    i_++;
  } else {
    ref.alias = BaseName(ref.name);
  }
  size_t n = out_.tables.size();
  out_.tables.push_back(ref);
  // The number in the schema name is the table's index in out_.tables, so whoever attaches the
  // files must use the same order. As the first table of a SELECT, "orders o" becomes
  // "zqe_t0".records AS "o"; the target of an UPDATE becomes plain records.
  std::string src = target && n == 0 ? "records" : Quote("zqe_t" + std::to_string(n)) + ".records";
  // A written table keeps its own name: SQLite takes no correlation name there.
  if (target && n == 0 && out_.kind != SqlStatement::Select)
    sql_ += " records";
  else
    sql_ += " " + src + " AS " + Quote(ref.alias);
  return ZQE_OK;
}

// The rest of a statement: identifiers quoted, table names after FROM, JOIN and commas in
// a FROM list translated, string constants bound.
ZqeResult Translator::Rest(bool inFrom) {
  // A comma introduces a table only while the innermost parenthesis is in a FROM list. In FROM a,
  // (SELECT x, y FROM b) z, the "(" pushes false, so "x, y" stays plain; the ")" brings back the
  // outer true for any comma that follows.
  std::vector<bool> fromAt;  // per parenthesis depth: inside a FROM list
  fromAt.push_back(inFrom);
  bool expectTable = false;
  while (Cur().kind != STok::End) {
    const STok& t = Cur();
    if (expectTable) {
      expectTable = false;
      if (t.kind == STok::Punct && t.text == "(") {
        // a subquery as a table
      } else {
        // TableRef has consumed its tokens and written its text, so the common step at the loop's
        // end must be skipped.
        if (TableRef(false)) return err_.code;
        continue;
      }
    }
    switch (t.kind) {
      // Parameters are numbered from 1 in the order of the text: name = 'Smith' becomes "name" =
      // ?1, with Smith in params[0]. The constant's text never enters the SQL.
      case STok::Str: {
        Param p;
        p.kind = Param::Text;
        p.s = t.text;
        out_.params.push_back(p);
        sql_ += " ?" + std::to_string(out_.params.size());
        break;
      }
      case STok::Num: sql_ += " " + t.text; break;
      case STok::QIdent: {
        // "orders.db"."Cust No": a table written by its name stands for its correlation name.
        bool qualifier = i_ + 1 < t_.size() && t_[i_ + 1].kind == STok::Punct && t_[i_ + 1].text == ".";
        // The tables are known at the end: a qualifier is marked and resolved then.
        if (qualifier)
          sql_ += " \x01" + t.text + "\x01";
        else
          sql_ += " " + Quote(t.text);
        break;
      }
      case STok::Ident:
        if (Kw(t, "FROM") || Kw(t, "JOIN")) {
          fromAt.back() = true;
          sql_ += " " + t.text;
          expectTable = true;
        } else if (IsKeyword(t.text) || (i_ + 1 < t_.size() && t_[i_ + 1].text == "(")) {
          // These words end the FROM list at this depth, so the comma in ORDER BY a, b is not
          // followed by a table.
          if (Kw(t, "WHERE") || Kw(t, "GROUP") || Kw(t, "ORDER") || Kw(t, "HAVING") || Kw(t, "UNION") ||
              Kw(t, "LIMIT") || Kw(t, "ON") || Kw(t, "EXCEPT") || Kw(t, "INTERSECT"))
            fromAt.back() = false;
          // Keywords, and names directly before "(", are written unquoted; SUBSTRING becomes
          // SQLite's substr.
          std::string w = t.text;
          if (Kw(t, "SUBSTRING")) w = "substr";
          sql_ += " " + w;
        } else {
          // Quoting keeps SQLite from reading a name as one of its own reserved words: a column
          // called Index is not in kKeywords, yet works as "Index".
          sql_ += " " + Quote(t.text);
        }
        break;
      case STok::Punct:
        if (t.text == "(") {
          fromAt.push_back(false);
          depth_++;
        } else if (t.text == ")") {
          // The bottom entry is never popped, so fromAt.back() stays valid; a ")" without its "("
          // ends here.
          if (fromAt.size() == 1) return Syntax();
          fromAt.pop_back();
          depth_--;
        } else if (t.text == "," && fromAt.back()) {
          sql_ += " ,";
          expectTable = true;
          i_++;
          continue;
        } else if (t.text == ":") {
          // A colon belongs to an alias in a table's name, which TableRef consumes. Anywhere else,
          // as in a host variable, it is refused.
          return Syntax();
        }
        sql_ += " " + t.text;
        break;
      default: break;
    }
    i_++;
  }
  // Catches "SELECT * FROM" with nothing after it, and a parenthesis left open.
  if (expectTable || fromAt.size() != 1) return Syntax();
  return ZQE_OK;
}

// Dispatches on the first word. INSERT, UPDATE and DELETE read their target table first, so it is
// out_.tables[0]; Rest then handles what follows. The passes at the end rewrite qualifiers, which
// is possible only once the list of tables is complete.
ZqeResult Translator::Run() {
  if (t_.size() < 2) return err_.Set(ZQE_QRYEMPTY);
  const STok& first = Cur();
  if (Kw(first, "SELECT")) {
    out_.kind = SqlStatement::Select;
    if (Rest(false)) return err_.code;
  } else if (Kw(first, "INSERT")) {
    out_.kind = SqlStatement::Insert;
    i_++;
    if (!Kw(Cur(), "INTO")) return Syntax();
    i_++;
    sql_ = "INSERT INTO";
    if (TableRef(true)) return err_.code;
    if (Rest(false)) return err_.code;
  } else if (Kw(first, "UPDATE")) {
    out_.kind = SqlStatement::Update;
    i_++;
    sql_ = "UPDATE";
    if (TableRef(true)) return err_.code;
    // SET is tested but not consumed: Rest writes it out with the remaining text.
    if (!Kw(Cur(), "SET")) return Syntax();
    if (Rest(false)) return err_.code;
  } else if (Kw(first, "DELETE")) {
    out_.kind = SqlStatement::Delete;
    i_++;
    if (!Kw(Cur(), "FROM")) return Syntax();
    i_++;
    sql_ = "DELETE FROM";
    if (TableRef(true)) return err_.code;
    if (Rest(false)) return err_.code;
  } else if (Kw(first, "CREATE")) {
    return Create();
  } else if (Kw(first, "DROP")) {
    return Drop();
  } else {
    return Syntax();
  }
  // A written table referred to by its name or correlation name keeps working: the
  // connection's own table is "records"; other tables were attached.
  if (out_.kind != SqlStatement::Select && !out_.tables.empty()) {
    const SqlTableRef& w = out_.tables[0];
    // The pattern is exactly how Rest writes a qualifier, blanks included: orders.total became
    // "orders" . "total" and now becomes records . "total". The replacement holds no quote, so the
    // search can't find it again.
    std::string from = " " + Quote(w.alias) + " .";
    for (size_t p = sql_.find(from); p != std::string::npos; p = sql_.find(from, p))
      sql_.replace(p, from.size(), " records .");
  }
  // Resolves each marked qualifier. In UPDATE "orders.db" SET a = 1 WHERE "orders.db"."Cust No" =
  // 5, the marked name matches the table's name, turns into its correlation name orders, and then
  // into records as it is the target. In a SELECT it would end as "orders". A qualifier that
  // matches no table's name is quoted as it stands.
  for (size_t p = sql_.find('\x01'); p != std::string::npos; p = sql_.find('\x01', p)) {
    size_t e = sql_.find('\x01', p + 1);
    std::string id = sql_.substr(p + 1, e - p - 1);
    for (const SqlTableRef& r : out_.tables)
      if (strcasecmp(r.name.c_str(), id.c_str()) == 0) id = r.alias;
    if (out_.kind != SqlStatement::Select && !out_.tables.empty() &&
        strcasecmp(id.c_str(), out_.tables[0].alias.c_str()) == 0)
      id = "records";
    std::string q = id == "records" ? id : Quote(id);
    sql_.replace(p, e - p + 1, q);
    // The search goes on after the new text, as both marks of this pair are gone.
    p += q.size();
  }
  out_.sql = sql_;
  return ZQE_OK;
}

}  // namespace

// Translates one statement. Both out and err are reset first, so a caller may reuse them; on
// failure the result's code is also in err and out is empty.
ZqeResult TranslateSql(const std::string& text, SqlStatement& out, Error& err) {
  out = SqlStatement();
  err = Error();
  std::vector<STok> toks;
  size_t stop;
  if (!LexSql(text, toks, stop, err)) return err.code;
  if (stop != std::string::npos) {
    // Only blanks and comments may follow the statement's end.
    std::vector<STok> after;
    size_t again;
    // A separate error keeps a failure to read the tail from showing through: whatever follows the
    // semicolon, be it unreadable text or a second semicolon as in "SELECT 1;;", is reported as a
    // second statement.
    Error e2;
    if (!LexSql(text.substr(stop), after, again, e2) || !after.empty() || again != std::string::npos)
      return err.Set(ZQE_QRYMULTISTMT, "", "", text.substr(stop, 60));
  }
  toks.emplace_back();  // the end
  Translator tr(toks, out, err);
  ZqeResult r = tr.Run();
  if (r) {
    // The translator may have filled in tables and parameters before it failed; they are dropped
    // so that no half-built statement is used.
    SqlStatement empty;
    std::swap(out, empty);
  }
  return r;
}

}  // namespace zqe::qbe
