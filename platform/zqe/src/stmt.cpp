// Statements: SQL (137, 131, 132, 136) and query by example (902-933). A statement holds
// its query (text or the model built cell by cell), compiles it against the tables it
// names, and runs it as SQLite statements over the table files attached to a connection
// of its own; an answer is a native table in the private directory (":PRIV:ANSWER.DB"
// unless the statement names another), which the engine's cursors open like any table.
// Changing queries write the table through its own connection, one write transaction.
#include "stmt_state.h"

using namespace zqe;


namespace zqe {
namespace st {


// The statements by handle; the map owns them, so erasing an entry destroys the statement. The map
// itself is allocated once and not destroyed at exit, which keeps it clear of the order in which
// statics go.
std::map<DWORD, std::unique_ptr<Stmt>>& Stmts() {
  static auto* m = new std::map<DWORD, std::unique_ptr<Stmt>>;
  return *m;
}

// A statement lives while its database is open.
Stmt* GetStmt(DWORD h) {
  auto it = Stmts().find(h);
  if (it == Stmts().end()) return nullptr;
  // A statement whose database is gone is erased on lookup, and its handle then counts as unknown.
  // Pointers obtained earlier for that handle are dead after this.
  if (!GetDb(it->second->db)) {
    Stmts().erase(it);
    return nullptr;
  }
  return it->second.get();
}

// Reports a parse or compile error under the table's name, or under the offending text if no table
// is known. Context entries 3, 4 and 1 then carry the table, the field and the text separately.
ZqeResult ReportQuery(const qbe::Error& e) {
  Report(e.code, e.table.empty() ? e.text : e.table);
  SetErrorContextEntry(3, e.table);
  SetErrorContextEntry(4, e.field);
  SetErrorContextEntry(1, e.text);
  return e.code;
}

// The host path of a table the query names: ":ALIAS:name" in the alias's folder (PRIV:
// the session's private directory), other names in the statement's database.
ZqeResult ResolveIn(const std::string& dbDir, const std::string& name, std::string& path, qbe::Error& err);

// Finds the path for a name as this statement sees it. The database is looked up by its handle at
// each call, so a closed one gives an error and not an old folder.
ZqeResult ResolveTable(const Stmt& s, const std::string& name, std::string& path, qbe::Error& err) {
  Database* db = GetDb(s.db);
  if (!db) return err.Set(ZQE_INVALIDHNDL);
  // A name without an alias on a server database is a table of its server.
  if (IsServerDatabase(*db) && !(name.size() > 1 && name[0] == ':')) {
    path = ServerTablePath(s.db, name);
    return ZQE_OK;
  }
  return ResolveIn(db->dir, name, path, err);
}

// The same with the folder of the database the name belongs to when it has no alias.
ZqeResult ResolveIn(const std::string& dbDir, const std::string& name, std::string& path, qbe::Error& err) {
  struct {
    std::string dir;
  } dbv{dbDir}, *db = &dbv;
  Database where;
  std::string rest = name;
  if (name.size() > 1 && name[0] == ':') {
    // In ":WORK:orders" the second colon is at 5, giving the alias WORK and the rest orders.
    // Without a second colon the name is invalid.
    size_t colon = name.find(':', 1);
    if (colon == std::string::npos) return err.Set(ZQE_INVALIDFILENAME, name);
    std::string alias = name.substr(1, colon - 1);
    rest = name.substr(colon + 1);
    if (strcasecmp(alias.c_str(), "PRIV") == 0) {
      // Without a session or a private directory of its own, PRIV means the folder passed in.
      Session* ses = CurrentSessionRec();
      where.dir = ses && !ses->privateDir.empty() ? ses->privateDir : db->dir;
    } else if (DWORD server = ServerDatabaseOf(alias)) {
      path = ServerTablePath(server, rest);  // a table of an open server database
      return ZQE_OK;
    } else {
      std::string type, dir;
      // An unknown alias and the alias of a server that is not open give the same result. The
      // alias travels in err.field, from where ReportResolve puts it into the error context.
      if (!ResolveAlias(alias.c_str(), type, dir)) {
        err.Set(ZQE_OPENDBFIRST, name);
        err.field = alias;  // reported as the database the query needs
        return ZQE_OPENDBFIRST;
      }
      if (IsServerDriver(type.c_str())) {  // a server alias: its database opens first
        err.Set(ZQE_OPENDBFIRST, name);
        err.field = alias;
        return ZQE_OPENDBFIRST;
      }
      if (!vrplat::HostPathOf(dir.c_str(), where.dir)) return err.Set(ZQE_OPENFAILED, name);
    }
  } else {
    where.dir = db->dir;
  }
  // (TablePath finds names whatever their case: "customer" is the file customer.db.)
  if (!TablePath(where, rest.c_str(), path)) return err.Set(TablePathError(rest.c_str()), name);
  return ZQE_OK;
}

// Reports a failed name lookup. For a database that must be opened first, entry 11 holds its alias
// with a colon, such as "WORK:".
ZqeResult ReportResolve(const qbe::Error& e) {
  Report(e.code, e.table);
  if (e.code == ZQE_OPENDBFIRST) SetErrorContextEntry(11, e.field + ":");
  SetErrorContextEntry(3, e.table);
  return e.code;
}

// The fields of the tables the query names.
// kept: the kept description each was read from (none: read from its file and not kept).
ZqeResult DescribeTables(Stmt& s, const std::vector<std::string>& names, std::vector<qbe::Source>& sources,
                         std::vector<std::shared_ptr<const Described>>* keptFrom) {
  // The lists of the statement cleared here run in parallel with names: index i in each belongs to
  // table i. They are rebuilt at every call, and after an error they cover only the tables before
  // the failing one.
  if (keptFrom) keptFrom->clear();
  s.paths.clear();
  s.rights.clear();
  s.fieldNames.clear();
  s.fieldRights.clear();
  s.tableFields.clear();
  sources.clear();
  for (const std::string& n : names) {
    qbe::Error e;
    std::string path;
    if (ResolveTable(s, n, path, e)) return ReportResolve(e);
    // Only file tables are checked for existence here; a server table's path names no file.
    if (!IsServerTablePath(path) && !FileExists(path)) return Report(ZQE_NOSUCHTABLE, n);
    // A table no cursor has open is described from the session's kept description while
    // its file is unchanged; else it is opened and read (and its description kept).
    std::shared_ptr<const Described> kept = TableInUse(path) ? nullptr : KeptDescription(path);
    // These values stand when a kept description is used; OpenRightsOf replaces them when the
    // table is opened.
    DWORD rights = 0x1F;
    std::vector<BYTE> fieldRights;
    if (!kept) {
      std::shared_ptr<Table> t;
      ZqeResult r = ShareTable(path, true, t);
      if (r) return Report(r, n);
      // A protected table takes part only with a password of the session.
      WORD fam = 0;
      if ((r = OpenRightsOf(*t, &rights, &fam, &fieldRights)) != ZQE_OK) {
        Report(r, n);
        SetErrorContextEntry(3, n);
        return r;
      }
      bool keepable = false;
      kept = DescribeTable(*t, &keepable);
      // The description is kept only if this is the sole holder of the table and DescribeTable
      // found it keepable. Otherwise the caller gets a null entry in keptFrom, which stops
      // CompileQbe from reusing its result.
      if (t.use_count() == 1 && keepable) {
        t.reset();  // closed first: the file's state as it stays
        KeepDescription(path, kept);
      } else {
        keepable = false;
      }
      if (keptFrom) keptFrom->push_back(keepable ? kept : nullptr);
    } else if (keptFrom) {
      keptFrom->push_back(kept);
    }
    s.rights.push_back(rights);
    qbe::Source src;
    src.driver = kept->driver;
    // This names hides the parameter of the same name until the end of the loop body; messages in
    // the loop use n, and the check after the loop uses the parameter again.
    std::vector<std::string> names, ansi;
    for (size_t i = 0; i < kept->fields.size(); i++) {
      const ZqeFieldDesc& d = kept->fields[i];
      src.fields.push_back(d);
      // A field the session has no right to is still listed, so that field numbers stay the same,
      // and is flagged as hidden. With no field rights on record nothing is hidden.
      src.hidden.push_back(i < fieldRights.size() && fieldRights[i] == kFieldNone);
      names.push_back(kept->namesUtf8[i]);
      ansi.push_back(d.name);
    }
    s.fieldNames.push_back(std::move(names));
    s.tableFields.push_back(std::move(ansi));
    s.fieldRights.push_back(std::move(fieldRights));
    s.paths.push_back(path);
    sources.push_back(std::move(src));
  }
  // The tables of a server run there: a statement does not join them with others.
  if (size_t off = TableOffTheServer(s.paths); off < s.paths.size()) {
    Report(ZQE_NOTSUPPORTED, names[off]);
    SetErrorContextEntry(3, names[off]);
    return ZQE_NOTSUPPORTED;
  }
  return ZQE_OK;
}

// The formats a query's text is read with: the statement's own if set, else the session's, else
// the defaults of qbe::Formats. A statement's number format without a decimal separator gives ".".
qbe::Formats FormatsOf(const Stmt& s) {
  qbe::Formats f;
  ZqeDateFormat d;
  if (s.haveDateFmt)
    f.dateOrder = s.dateFmt.order;
  else if (ZqeGetDateFormat(&d) == ZQE_OK)
    f.dateOrder = d.order;
  ZqeNumberFormat n;
  if (s.haveNumFmt)
    f.decimal = s.numFmt.decimalSeparator ? s.numFmt.decimalSeparator : '.';
  else if (ZqeGetNumberFormat(&n) == ZQE_OK && n.decimalSeparator)
    f.decimal = n.decimalSeparator;
  auto blank = s.props.find(ZQE_QPROP_BLANKASZERO);
  // The option can be stored under two keys: the plain one by ZqeQrySetProp, and the low word with
  // 0x8000 added by StatementProperty. A non-zero value under either turns it on.
  auto blank2 = s.props.find(WORD(ZQE_SPROP_BLANKASZERO & 0xFFFF) | 0x8000);
  f.blankAsZero = (blank != s.props.end() && blank->second) || (blank2 != s.props.end() && blank2->second);
  return f;
}

// Compiles a query by example, with the answer's options of 920 applied. A statement run
// again over the same tables, unchanged and described from their kept descriptions, keeps
// what it compiled.
ZqeResult CompileQbe(Stmt& s) {
  std::vector<std::string> names;
  for (auto& t : s.q.tables) names.push_back(t.name);
  std::vector<qbe::Source> sources;
  std::vector<std::shared_ptr<const Described>> from;
  // The tables are described on every call, even when the old result is kept, since only this
  // shows whether they have changed.
  if (ZqeResult r = DescribeTables(s, names, sources, &from)) return r;
  const qbe::Formats fmt = FormatsOf(s);
  // All that shapes the result besides the tables' descriptions: the query's text, the formats and
  // the paths. With decimal ",", date order 1 and blanks as zero, the middle part is ",11". A new
  // option that affects compiling has to be added here, or a stale result would be reused.
  std::string key = qbe::Write(s.q) + '\n' + fmt.decimal + char('0' + fmt.dateOrder) + (fmt.blankAsZero ? '1' : '0');
  for (const std::string& p : s.paths) key += '\n' + p;
  const bool allKept = std::all_of(from.begin(), from.end(), [](const auto& d) { return d != nullptr; });
  // The descriptions are compared by pointer. A table read again has a new description object and
  // so forces a compile; as compiledFrom holds the old objects alive, an address can't be reused
  // for a new one. A query without tables leaves compiledFrom empty and is compiled every time.
  if (allKept && !s.compiledFrom.empty() && from == s.compiledFrom && key == s.compiledKey) return ZQE_OK;
  // Cleared before compiling, so that a failure can't leave a key that a later call would match.
  s.compiledFrom.clear();
  s.compiledKey.clear();
  qbe::Error e;
  qbe::Compiled c;
  if (qbe::Compile(s.q, sources, fmt, c, e)) return ReportQuery(e);
  s.comp = std::move(c);
  s.answer.clear();
  // s.answer repeats the field descriptions of the compiled answer in the same order; the property
  // and description calls read it from here.
  for (auto& a : s.comp.answer) s.answer.push_back(a.desc);
  if (allKept) {
    s.compiledFrom = std::move(from);
    s.compiledKey = std::move(key);
  }
  return ZQE_OK;
}

// ---- Statement properties of 1071 and 1072 ----------------------------------------------------

ZqeResult Give(const void* data, WORD needed, void* buffer, WORD size, WORD* length) {
  // The needed length is given before the checks, so a call with a null or too small buffer still
  // learns the size to provide.
  if (length) *length = needed;
  if (!buffer) return ZQE_INVALIDPARAM;
  if (size < needed) return ZQE_BUFTOOSMALL;
  std::memcpy(buffer, data, needed);
  return ZQE_OK;
}

// Describes the answer as a cursor would, from the prepared field list alone, without running the
// query.
void AnswerProps(const Stmt& s, ZqeCursorProps& p) {
  std::memset(&p, 0, sizeof p);
  std::string name = AnswerName(s);
  std::strncpy(p.tableName, name.c_str(), sizeof p.tableName - 1);
  p.fileNameSize = 260;
  std::strcpy(p.tableType, DbaseAnswer(s) ? "DBASE" : "VANDREL");
  p.fields = WORD(s.answer.size());
  DWORD size = 0;
  // Sums the bytes each field takes in a record; types not named take 4. A text field of 20, a
  // short and a number give 21 + 2 + 8 = 31. The buffer size adds one byte per field and 8 more,
  // here 42. Both are capped at 0xFFFF to fit a WORD.
  for (auto& d : s.answer) {
    switch (d.type) {
      case ZQE_FLD_ALPHA: size += DWORD(d.units1) + 1; break;
      case ZQE_FLD_SHORT:
      case ZQE_FLD_USHORT:
      case ZQE_FLD_LOGICAL: size += 2; break;
      case ZQE_FLD_BCD: size += kZqeBcdSize; break;
      case ZQE_FLD_BYTES: size += DWORD(d.units1); break;
      case ZQE_FLD_VARBYTES: size += DWORD(d.units1) + 2; break;
      case ZQE_FLD_NUMBER:
      case ZQE_FLD_FLOATIEEE:
      case ZQE_FLD_TIMESTAMP:
      case ZQE_FLD_BLOB: size += 8; break;
      default: size += 4; break;
    }
  }
  p.recSize = WORD(std::min<DWORD>(size, 0xFFFF));
  p.recBufSize = WORD(std::min<DWORD>(size + s.answer.size() + 8, 0xFFFF));
  p.bookMarkSize = 16;
  p.bookMarkStable = 1;
  p.seqNums = 1;
  p.translateMode = 2;
  p.rights = 0x1F;
  p.famRights = 0x0F;
  p.tableLevel = 7;
  p.tempTable = 1;
  std::strncpy(p.langDriver, NativeLangDriverName().c_str(), sizeof p.langDriver - 1);
}

}  // namespace st

using namespace st;

// Gets or sets one property of a statement. False means that obj is no statement and result is
// untouched; true means the call was handled and result holds the reported outcome, which may be
// an error.
bool StatementProperty(DWORD obj, DWORD prop, void* buffer, WORD size, WORD* length, bool set, ULONG_PTR value,
                       ZqeResult* result) {
  Stmt* s = GetStmt(obj);
  if (!s) return false;
  auto done = [&](ZqeResult r) {
    *result = Report(r, r ? "property" : "");
    return true;
  };
  switch (prop) {
    case ZQE_SPROP_ANSWERNAME: {
      if (set) {
        const char* t = reinterpret_cast<const char*>(value);
        // Looks at no more than 261 characters, so a name without an end is not read further. The
        // limit itself is 260.
        if (t && strnlen(t, 261) > 260) return done(ZQE_INVALIDPARAM);
        if (t && *t && TablePathError(t) == ZQE_INVALIDFILENAME) return done(ZQE_INVALIDFILENAME);
        s->answerName = t ? t : "";
        return done(ZQE_OK);
      }
      std::string n = AnswerName(*s);
      // The terminator counts in the length: "ANSWER" needs 7 bytes.
      return done(Give(n.c_str(), WORD(n.size() + 1), buffer, size, length));
    }
    case ZQE_SPROP_BLANKASZERO:
    case ZQE_SPROP_ANSWERTYPE: {
      // The added bit keeps these values apart from those ZqeQrySetProp stores in the same map.
      WORD key = WORD(prop & 0xFFFF) | 0x8000;
      if (set) {
        s->props[key] = DWORD(value);
        return done(ZQE_OK);
      }
      DWORD v = s->props.count(key) ? s->props[key] : 0;
      return done(Give(&v, 4, buffer, size, length));
    }
    case ZQE_SPROP_LANGDRIVER: {
      if (set) return done(ZQE_READONLYFIELD);
      // The property has a fixed size of 32 bytes whatever the name's length, and the zeroed array
      // ends the name.
      char name[32] = {};
      std::strncpy(name, NativeLangDriverName().c_str(), 31);
      return done(Give(name, 32, buffer, size, length));
    }
    case ZQE_SPROP_FIELDDESCS: {
      if (set) return done(ZQE_READONLYFIELD);
      // The answer's fields are known only after a successful prepare or complete.
      if (!s->ready) return done(ZQE_QRYNOTPREPARED);
      WORD n = WORD(s->answer.size() * sizeof(ZqeFieldDesc));
      return done(Give(s->answer.data(), n, buffer, size, length));
    }
    case ZQE_SPROP_CURPROPS: {
      if (set) return done(ZQE_READONLYFIELD);
      if (!s->ready) return done(ZQE_QRYNOTPREPARED);
      ZqeCursorProps p;
      AnswerProps(*s, p);
      return done(Give(&p, sizeof p, buffer, size, length));
    }
    case ZQE_SPROP_ORDERFIELDS: {
      if (set) {
        const WORD* w = reinterpret_cast<const WORD*>(value);
        s->order.clear();
        // The value points to a list of field numbers that ends with a zero; at most 1024 are
        // read, and a null pointer clears the order. The numbers are only stored here:
        // ApplyAnswerOrder checks them against the answer and applies them.
        for (size_t i = 0; w && w[i] && i < 1024; i++) s->order.push_back(w[i]);
        return done(ZQE_OK);
      }
      std::vector<WORD> w = s->order;
      // The list goes back with its closing zero, so {3, 1} takes 6 bytes.
      w.push_back(0);
      return done(Give(w.data(), WORD(w.size() * 2), buffer, size, length));
    }
    default: return done(ZQE_NOTSUPPORTED);
  }
}

}  // namespace zqe

using namespace zqe::st;

// Opens most of the calls below: takes the lock, checks that the engine is started and declares s.
// It must stay a plain run of statements, as s and the lock have to live in the caller's scope.
// Entry points call one another while holding the lock, so the lock has to allow that.
#define STMT_OR_FAIL(h) \
  LOCKED_STATE;         \
  NEED_STARTED;         \
  Stmt* s = GetStmt(h); \
  if (!s) return Report(ZQE_INVALIDHNDL, "")

namespace {

// Registers an empty statement and returns its handle. It can't run until a prepare or complete
// succeeds.
DWORD NewStmt(hZqeDb db, WORD lang) {
  auto s = std::make_unique<Stmt>();
  s->db = db;
  s->lang = lang;
  DWORD h = NewHandle();
  Stmts()[h] = std::move(s);
  return h;
}

// The answer's order fields of 920 (answer field numbers) as names of the query's answer.
ZqeResult ApplyAnswerOrder(Stmt& s) {
  // For SQL the numbers stay stored in the statement and nothing is compiled here.
  if (s.lang != ZQE_LANG_QBE) return ZQE_OK;
  std::vector<std::string> order, sort;
  // Numbers refer to the answer without an order of its own.
  qbe::Query base = s.q;
  base.fieldOrder.clear();
  base.sort.clear();
  // The query without its order is swapped in, compiled, and swapped out again before the result
  // is looked at, so the original comes back on failure too.
  std::swap(base, s.q);
  ZqeResult r = CompileQbe(s);
  std::swap(base, s.q);
  if (r) return r;
  // Field numbers start at 1. With the answer fields Name, City and Total, the order {3, 1}
  // becomes Total, Name.
  for (WORD n : s.order) {
    if (n == 0 || n > s.answer.size()) return Report(ZQE_INVALIDFIELDNO, "");
    order.push_back(s.answer[n - 1].name);
  }
  for (WORD n : s.sort) {
    if (n == 0 || n > s.answer.size()) return Report(ZQE_INVALIDFIELDNO, "");
    sort.push_back(s.answer[n - 1].name);
  }
  s.q.fieldOrder = order;
  s.q.sort = sort;
  // The second compile brings the compiled query and s.answer in line with the new order.
  return CompileQbe(s);
}

}  // namespace

ZQEAPI ZqeSqlAllocStmt(hZqeDb db, WORD language, hZqeStmt* stmt) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!stmt) return Report(ZQE_INVALIDPARAM, "");
  *stmt = 0;
  if (!GetDb(db)) return Report(ZQE_INVALIDHNDL, "");
  if (language != ZQE_LANG_SQL && language != ZQE_LANG_QBE) return Report(ZQE_INVALIDPARAM, "language");
  *stmt = NewStmt(db, language);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSqlPrepare(hZqeStmt stmt, const char* text) {
  STMT_OR_FAIL(stmt);
  if (!text) return Report(ZQE_INVALIDPARAM, "");
  // Cleared first, so that a statement whose new text fails can't be run with what the old text
  // left behind.
  s->ready = false;
  if (s->lang == ZQE_LANG_SQL) {
    TraceSql(s->db, text);
    return PrepareSql(*s, text);
  }
  qbe::Error e;
  qbe::Query q;
  if (qbe::Parse(text, q, e)) return ReportQuery(e);
  s->q = std::move(q);
  // The answer's name in the query's text replaces any name given to the statement before.
  s->answerName = s->q.answer;
  if (ZqeResult r = CompileQbe(*s)) return r;
  s->text = text;
  s->ready = true;
  return Report(ZQE_OK, "");
}

namespace {

// Runs a prepared statement: the callback of kind 22 hears that it runs here, and with
// QueryLock each table it reads is read-locked for the run.
ZqeResult Execute(Stmt& s, hZqeCur* cur) {
  // The callback hears of the run before anything is read or locked. Its buffer gets the value 1
  // if it can hold a DWORD; otherwise the function is called with the buffer as it is.
  auto where = s.callbacks.find(ZQE_QCB_WHERE);
  if (where != s.callbacks.end() && where->second.fn) {
    DWORD here = 1;
    if (where->second.buf && where->second.bufLen >= sizeof here) std::memcpy(where->second.buf, &here, sizeof here);
    where->second.fn(ZQE_QCB_WHERE, where->second.client, where->second.buf);
  }
  std::vector<std::string> held;
  DWORD session = S().currentSession;
  auto tableName = [&s](size_t i) { return StmtTableName(s, i); };
  // A table deleted since the statement was prepared is not found (a definition checks
  // its own table when it runs).
  if (s.lang == ZQE_LANG_QBE || s.sql.kind < qbe::SqlStatement::CreateTable)
    for (size_t i = 0; i < s.paths.size(); i++)
      if (!IsServerTablePath(s.paths[i]) && !FileExists(s.paths[i])) {
        Report(ZQE_NOSUCHTABLE, tableName(i));
        SetErrorContextEntry(3, tableName(i));
        return ZQE_NOSUCHTABLE;
      }
  if (s.restart == ZQE_QRESTART_LOCK) {
    if (s.lang == ZQE_LANG_QBE)
      if (ZqeResult r = CompileQbe(s)) return r;  // the tables as they are now
    // Copied after the compile above, which rebuilds s.paths. Each path is locked and later
    // released from this copy and the list held.
    std::vector<std::string> paths = s.paths;
    for (size_t i = 0; i < paths.size(); i++) {
      // A table named twice in the query is locked once, so that the single release per entry in
      // held balances it.
      if (std::find(held.begin(), held.end(), paths[i]) != held.end()) continue;
      if (ZqeResult r = HoldTable(session, paths[i], ZQE_TLOCK_READ)) {
        // If one table can't be locked, those already held are let go, and the statement does not
        // run.
        for (auto& p : held) ReleaseTable(session, p, ZQE_TLOCK_READ);
        return ReportLock(r, tableName(i));
      }
      held.push_back(paths[i]);
    }
  }
  ZqeResult r = s.lang == ZQE_LANG_SQL ? ExecuteSql(s, cur) : ExecuteQbe(s, cur);
  // The run's error is read out before the locks go and put back after, since releasing them may
  // change what was last reported. A result of ZQE_LOCKED is left as the run reported it.
  if (!held.empty()) {
    std::string ctx = LastErrorContext();
    std::map<WORD, std::string> entries;
    for (WORD k : {1, 3, 4, 11})
      if (const std::string* e = ErrorContextEntry(k)) entries[k] = *e;
    for (auto& p : held) ReleaseTable(session, p, ZQE_TLOCK_READ);
    if (r && r != ZQE_LOCKED) {
      Report(r, ctx);
      for (auto& e : entries) SetErrorContextEntry(e.first, e.second);
    }
  }
  return r;
}

}  // namespace

// Runs a prepared statement. cur may be null, as in ZqeQryRun; if given, it is zeroed first, so it
// holds no stale handle when the call fails.
ZQEAPI ZqeSqlExecute(hZqeStmt stmt, hZqeCur* cur) {
  STMT_OR_FAIL(stmt);
  if (cur) *cur = 0;
  if (!s->ready) return Report(ZQE_QRYNOTPREPARED, "");
  return Execute(*s, cur);
}

ZQEAPI ZqeQryRun(hZqeStmt stmt) { return ZqeSqlExecute(stmt, nullptr); }

// Prepares, runs and frees a statement in one call. If preparing fails, ZqeQryPrepare has already
// erased the statement and left its error in place.
ZQEAPI ZqeSqlExecDirect(hZqeDb db, WORD language, const char* text, hZqeCur* cur) {
  LOCKED_STATE;
  NEED_STARTED;
  if (cur) *cur = 0;
  hZqeStmt s = 0;
  ZqeResult r = ZqeQryPrepare(db, language, text, 0, &s);
  if (r) return r;
  r = ZqeSqlExecute(s, cur);
  // The statement goes; the error of its run stays.
  std::string ctx = LastErrorContext();
  std::map<WORD, std::string> entries;
  for (WORD k : {1, 3, 4, 11})
    if (const std::string* e = ErrorContextEntry(k)) entries[k] = *e;
  // A conflict carries a table and a user besides the context. Both are copied before the
  // statement is erased, then given to ReportConflict, which takes the place of the plain report.
  bool conflict = r == ZQE_LOCKED || r == ZQE_TABLEINUSE;
  std::string table = conflict ? ConflictTable() : "", user = conflict ? ConflictUser() : "";
  Stmts().erase(s);
  if (conflict) return ReportConflict(r, table, user);
  Report(r, ctx);
  for (auto& e : entries) SetErrorContextEntry(e.first, e.second);
  return r;
}

// Sets the callback of one kind, replacing an earlier one; a null function removes it. Only the
// pointer to the buffer is stored and Execute writes through it, so the buffer must stay valid
// until the callback is removed or the statement freed.
ZQEAPI ZqeQryRegisterCallback(hZqeStmt stmt, WORD kind, ULONG_PTR client, WORD bufLen, void* buf, ZqeCallbackFn fn) {
  STMT_OR_FAIL(stmt);
  if (kind != ZQE_QCB_PROGRESS && kind != ZQE_QCB_WHERE) return Report(ZQE_INVALIDPARAM, "callback");
  if (!fn) {
    s->callbacks.erase(kind);
    return Report(ZQE_OK, "");
  }
  Callback cb;
  cb.client = client;
  cb.bufLen = bufLen;
  cb.buf = buf;
  cb.fn = fn;
  s->callbacks[kind] = cb;
  return Report(ZQE_OK, "");
}

// The records of a cursor (as its filters and range show them, in its order) written as
// a native table: the answer a live cursor stands for, made a table of its own.
ZQEAPI ZqeQryInstantiateAnswer(hZqeStmt stmt, hZqeCur cur, const char* name, const char*, WORD overwrite,
                               hZqeCur* answer) {
  LOCKED_STATE;
  NEED_STARTED;
  if (answer) *answer = 0;
  // The statement is optional: handle 0 means none, while any other handle must be known.
  Stmt* s = stmt ? GetStmt(stmt) : nullptr;
  if (stmt && !s) return Report(ZQE_INVALIDHNDL, "");
  Cursor* c = GetCursor(cur);
  if (!c) return Report(ZQE_INVALIDHNDL, "");
  if (c->isList) return Report(ZQE_NOTSUPPORTED, "");
  std::string n = name && *name ? name : kDefaultAnswer;
  if (n.size() > 260) return Report(ZQE_INVALIDPARAM, "");
  if (TablePathError(n.c_str()) == ZQE_INVALIDFILENAME) return Report(ZQE_INVALIDFILENAME, n);
  // A name without alias lies in the statement's database, else beside the cursor's table.
  std::string folder = c->table->path.substr(0, c->table->path.rfind('/'));
  if (s)
    if (Database* d = GetDb(s->db)) folder = d->dir;
  std::string path;
  qbe::Error e;
  if (ResolveIn(folder, n, path, e)) return ReportResolve(e);
  // The cursor's own table can't be the target, whatever overwrite says, because its records are
  // still to be read.
  if (path == c->table->path) return Report(ZQE_TABLEINUSE, n);
  if (!overwrite && FileExists(path)) return Report(ZQE_FILEEXISTS, n);
  std::shared_ptr<Table> t = c->table;
  hZqeCur walk = 0;
  // The records are walked with a clone, so the caller's cursor keeps its place.
  if (ZqeResult r = ZqeCloneCursor(cur, 1, 0, &walk)) return r;
  RowsHolder rows;
  std::vector<BYTE> rec(t->recBufSize);
  ZqeResult r = ZqeSetToBegin(walk);
  // Each record supplies only its row id; the row itself is then fetched from the table by that
  // id, and one that StoredRow can't deliver is left out. The loop's normal end is ZQE_EOF.
  while (!r && (r = ZqeGetNextRecord(walk, 0, rec.data(), nullptr)) == ZQE_OK) {
    sqlite3_int64 rowid;
    std::memcpy(&rowid, rec.data() + t->rowIdOffset, 8);
    std::vector<sqlite3_value*> row;
    if (StoredRow(*t, rowid, row)) rows.rows.push_back(std::move(row));
  }
  // Closed before the result is tested, so the clone goes on the error path too.
  ZqeCloseCursor(&walk);
  if (r != ZQE_EOF) return Report(r, n);
  std::vector<ZqeFieldDesc> descs;
  for (const Field& f : t->fields) descs.push_back(f.desc);
  if ((r = WriteRowsTable(path, n, descs, {}, rows.rows, ProtectedSource({t->path}))) != ZQE_OK) return r;
  if (answer) {
    // The new table is opened under the statement's database, else under the first open one, else
    // under handle 0.
    hZqeDb dbh = s ? s->db : S().dbs.empty() ? 0 : S().dbs.begin()->first;
    std::string dos = vrplat::DosPathOf(path);
    r = ZqeOpenTable(dbh, dos.c_str(), "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, answer);
    // If the first open answers ZQE_READONLYFIELD, a second is tried that differs in one argument,
    // 1 in place of 0. The table is already written by then, so an error here leaves it on disk.
    if (r == ZQE_READONLYFIELD) r = ZqeOpenTable(dbh, dos.c_str(), "VANDREL", nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, answer);
    if (r != ZQE_OK) return r;
  }
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSqlFreeStmt(hZqeStmt stmt) {
  LOCKED_STATE;
  NEED_STARTED;
  // Erases by handle without GetStmt, so a statement whose database has been closed can still be
  // freed.
  if (!Stmts().erase(stmt)) return Report(ZQE_INVALIDHNDL, "");
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryPrepare(hZqeDb db, WORD language, const char* text, WORD restart, hZqeStmt* stmt) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!stmt || !text) return Report(ZQE_INVALIDPARAM, "");
  *stmt = 0;
  if (!GetDb(db)) return Report(ZQE_INVALIDHNDL, "");
  if (language != ZQE_LANG_SQL && language != ZQE_LANG_QBE) return Report(ZQE_INVALIDPARAM, "language");
  if (restart > ZQE_QRESTART_RESTART) return Report(ZQE_INVALIDPARAM, "restart");
  DWORD h = NewStmt(db, language);
  // Set before the text is prepared; Execute reads it at each run to decide whether the tables are
  // locked.
  Stmts()[h]->restart = restart;
  ZqeResult r = ZqeSqlPrepare(h, text);
  if (r) {
    // The error has to outlast the statement: context and entries are copied, the statement is
    // erased, and the error is reported again. The caller's handle stays 0.
    std::string ctx = LastErrorContext();
    std::map<WORD, std::string> entries;
    for (WORD k : {1, 3, 4, 11})
      if (const std::string* e = ErrorContextEntry(k)) entries[k] = *e;
    Stmts().erase(h);
    Report(r, ctx);
    for (auto& e : entries) SetErrorContextEntry(e.first, e.second);
    return r;
  }
  *stmt = h;
  return Report(ZQE_OK, "");
}

// Starts a query by example with no tables. Its cells come from ZqeQbeSetCell, and ZqeQbeComplete
// has to succeed before it can run.
ZQEAPI ZqeQbeCreate(hZqeDb db, const char*, WORD answerKind, hZqeStmt* stmt) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!stmt) return Report(ZQE_INVALIDPARAM, "");
  *stmt = 0;
  if (!GetDb(db)) return Report(ZQE_INVALIDHNDL, "");
  *stmt = NewStmt(db, ZQE_LANG_QBE);
  Stmts()[*stmt]->answerKind = answerKind;
  return Report(ZQE_OK, "");
}

// Sets one cell of the model, adding table, row and column as needed. Names match in either case.
// Rows count from 1, and the field "#" stands for the row's own operator and check.
ZQEAPI ZqeQbeSetCell(hZqeStmt stmt, const char* table, WORD, const char* field, WORD row, WORD check,
                     const char* text) {
  STMT_OR_FAIL(stmt);
  if (s->lang != ZQE_LANG_QBE || !table || !*table || !field || !*field || row == 0 || row > 1024 || check > 4)
    return Report(ZQE_INVALIDPARAM, table ? table : "");
  if (strnlen(table, 261) > 260 || std::strlen(field) > 31 || (text && strnlen(text, 301) > 300))
    return Report(ZQE_INVALIDPARAM, table);
  // Any accepted change makes the statement unprepared until it is completed again; until then
  // cells are numbered by the image's header.
  s->ready = false;
  qbe::TableImage* img = nullptr;
  for (auto& t : s->q.tables)
    if (strcasecmp(t.name.c_str(), table) == 0) img = &t;
  if (!img) {
    if (s->q.tables.size() >= 64) return Report(ZQE_INVALIDPARAM, table);
    s->q.tables.emplace_back();
    img = &s->q.tables.back();
    img->name = table;
  }
  while (img->rows.size() < row) img->rows.emplace_back();
  // Taken after the rows have been added, since growing the vector could move them. Setting row 3
  // of a new table also creates rows 1 and 2, which ZqeQbeComplete drops if they stay empty.
  qbe::Row& r = img->rows[row - 1];
  if (std::strcmp(field, "#") == 0) {
    std::string op = text ? text : "";
    r.check = check;
    r.op = qbe::kRowNone;
    if (!op.empty()) {
      if (strcasecmp(op.c_str(), "Insert") == 0)
        r.op = qbe::kRowInsert;
      else if (strcasecmp(op.c_str(), "Delete") == 0)
        r.op = qbe::kRowDelete;
      else if (strcasecmp(op.c_str(), "Set") == 0)
        r.op = qbe::kRowSet;
      else
        return Report(ZQE_INVALIDPARAM, op);
    }
    return Report(ZQE_OK, "");
  }
  bool inHeader = false;
  for (auto& f : img->fields)
    if (strcasecmp(f.c_str(), field) == 0) inHeader = true;
  // The header lists the columns in the order they were first set, spelled as they were then.
  if (!inHeader) img->fields.push_back(field);
  // Every row gets a cell for the column, so that all rows of an image have the same columns; only
  // the row asked for receives the text and check.
  for (auto& row2 : img->rows) {
    qbe::Cell* cell = nullptr;
    for (auto& c : row2.cells)
      if (strcasecmp(c.field.c_str(), field) == 0) cell = &c;
    if (!cell) {
      row2.cells.emplace_back();
      cell = &row2.cells.back();
      cell->field = field;
    }
    if (&row2 == &r) {
      cell->check = check;
      cell->text = text ? text : "";
    }
  }
  // Cells stay in the header's order.
  for (auto& row2 : img->rows) {
    std::vector<qbe::Cell> sorted;
    for (auto& f : img->fields)
      for (auto& c : row2.cells)
        if (strcasecmp(c.field.c_str(), f.c_str()) == 0) sorted.push_back(c);
    row2.cells = std::move(sorted);
  }
  return Report(ZQE_OK, "");
}

// Turns the cells set so far into a runnable query: leaves out what says nothing, compiles, and
// keeps the reduced model. Rows may be renumbered by this: if only row 3 was used, it is row 1
// afterwards.
ZQEAPI ZqeQbeComplete(hZqeStmt stmt, WORD* state) {
  STMT_OR_FAIL(stmt);
  if (state) *state = 0;
  if (s->lang != ZQE_LANG_QBE) return Report(ZQE_INVALIDPARAM, "");
  // Rows whose every cell is empty are no part of the query.
  qbe::Query q = s->q;
  for (auto& t : q.tables) {
    std::vector<qbe::Row> kept;
    for (auto& r : t.rows) {
      // An operator or a check on the row itself is enough to keep it, even if all its cells are
      // empty.
      bool used = r.op || r.check;
      for (auto& c : r.cells) used = used || c.check || !c.text.empty();
      if (used) kept.push_back(r);
    }
    t.rows = std::move(kept);
  }
  std::vector<qbe::TableImage> tables;
  for (auto& t : q.tables)
    if (!t.rows.empty()) tables.push_back(t);
  q.tables = std::move(tables);
  // A column that no row uses (no check, no text) says nothing: a statement built from a
  // model that holds a cell for every field reads as the text that named only the used ones.
  // A row check stands for every field, so its image keeps all its columns.
  for (auto& t : q.tables) {
    bool rowCheck = false;
    for (auto& r : t.rows) rowCheck = rowCheck || r.check;
    if (rowCheck) continue;
    std::vector<std::string> used;
    for (auto& f : t.fields) {
      bool inUse = false;
      for (auto& r : t.rows)
        for (auto& c : r.cells)
          if (strcasecmp(c.field.c_str(), f.c_str()) == 0 && (c.check || !c.text.empty())) inUse = true;
      if (inUse) used.push_back(f);
    }
    // With no column in use, as in a row that has only an operator, the header stays whole so that
    // the image doesn't lose all its columns. With all in use there is nothing to remove.
    if (used.empty() || used.size() == t.fields.size()) continue;
    for (auto& r : t.rows) {
      std::vector<qbe::Cell> kept;
      for (auto& c : r.cells)
        for (auto& f : used)
          if (strcasecmp(c.field.c_str(), f.c_str()) == 0) kept.push_back(c);
      r.cells = std::move(kept);
    }
    t.fields = std::move(used);
  }
  // The reduced model is compiled in place of the original. On failure the second swap brings back
  // the cells as the caller set them, so they can be corrected and completed again.
  std::swap(q, s->q);
  ZqeResult r = CompileQbe(*s);
  if (r) {
    std::swap(q, s->q);
    return r;
  }
  s->text = qbe::Write(s->q);
  s->ready = true;
  // Answer options given before the statement was complete.
  if ((!s->order.empty() || !s->sort.empty()) && (r = ApplyAnswerOrder(*s)) != ZQE_OK) return r;
  return Report(ZQE_OK, "");
}

// Frees the statement and zeroes the caller's handle; a handle that is not known is left as it is.
ZQEAPI ZqeQryFree(hZqeStmt* stmt) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!stmt || !Stmts().erase(*stmt)) return Report(ZQE_INVALIDHNDL, "");
  *stmt = 0;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryAnswerProps(hZqeStmt stmt, WORD, ZqeCursorProps* props) {
  STMT_OR_FAIL(stmt);
  if (!props) return Report(ZQE_INVALIDPARAM, "");
  if (!s->ready) return Report(ZQE_QRYNOTPREPARED, "");
  AnswerProps(*s, *props);
  return Report(ZQE_OK, "");
}

// Copies all the field descriptions without a size check: the caller provides room for as many as
// the fields count of ZqeQryAnswerProps.
ZQEAPI ZqeQryAnswerDescs(hZqeStmt stmt, ZqeFieldDesc* descs) {
  STMT_OR_FAIL(stmt);
  if (!descs) return Report(ZQE_INVALIDPARAM, "");
  if (!s->ready) return Report(ZQE_QRYNOTPREPARED, "");
  if (!s->answer.empty()) std::memcpy(descs, s->answer.data(), s->answer.size() * sizeof(ZqeFieldDesc));
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQbeTableCount(hZqeStmt stmt, WORD* count) {
  STMT_OR_FAIL(stmt);
  if (!count) return Report(ZQE_INVALIDPARAM, "");
  *count = s->lang == ZQE_LANG_QBE ? WORD(s->q.tables.size()) : 0;
  return Report(ZQE_OK, "");
}

// The fields of table image k as its cells are numbered: the table's own fields once the
// statement is compiled (prepared or completed), else the image's header.
const std::vector<std::string>& CellFields(const Stmt& s, size_t k) {
  // tableFields has the order of q.tables, because CompileQbe describes the tables in that order.
  // The reference is valid until the statement is changed or compiled again.
  if (s.ready && k < s.tableFields.size()) return s.tableFields[k];
  return s.q.tables[k].fields;
}

ZQEAPI ZqeQbeTableDesc(hZqeStmt stmt, WORD table, char* name, WORD, WORD* fieldCount, WORD* rowCount) {
  STMT_OR_FAIL(stmt);
  if (s->lang != ZQE_LANG_QBE || table == 0 || table > s->q.tables.size()) return Report(ZQE_INVALIDPARAM, "");
  const qbe::TableImage& t = s->q.tables[table - 1];
  if (name) {
    // The name buffer must hold 32 bytes; all are cleared, and a longer name is cut to 31
    // characters.
    std::memset(name, 0, 32);
    std::strncpy(name, t.name.c_str(), 31);
  }
  if (fieldCount) *fieldCount = WORD(CellFields(*s, table - 1).size());
  if (rowCount) *rowCount = WORD(t.rows.size());
  return Report(ZQE_OK, "");
}

// Reads one cell. Tables and rows count from 1, and field 0 gives the row's operator and check. A
// field of the table that the query has no cell for gives an empty text and check 0.
ZQEAPI ZqeQbeGetCell(hZqeStmt stmt, WORD table, WORD row, WORD field, char* text, WORD* check) {
  STMT_OR_FAIL(stmt);
  if (s->lang != ZQE_LANG_QBE || table == 0 || table > s->q.tables.size()) return Report(ZQE_INVALIDPARAM, "");
  const qbe::TableImage& t = s->q.tables[table - 1];
  const std::vector<std::string>& fields = CellFields(*s, table - 1);
  if (row == 0 || row > t.rows.size() || field > fields.size()) return Report(ZQE_INVALIDPARAM, t.name);
  const qbe::Row& r = t.rows[row - 1];
  std::string out;
  WORD k = 0;
  if (field == 0) {
    static const char* const ops[] = {"", "Insert", "Delete", "Set"};
    out = r.op <= 3 ? ops[r.op] : "";
    k = r.check;
  } else {
    for (auto& c : r.cells)
      if (strcasecmp(c.field.c_str(), fields[field - 1].c_str()) == 0) {
        out = c.text;
        k = c.check;
      }
  }
  if (text) {
    // The text buffer must hold 301 bytes, as all of them are cleared whatever the text's length.
    std::memset(text, 0, 301);
    std::strncpy(text, out.c_str(), 300);
  }
  if (check) *check = k;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryTextLength(hZqeStmt stmt, WORD prop, WORD, WORD* length) {
  STMT_OR_FAIL(stmt);
  if (!length || prop != ZQE_QPROP_TEXT) return Report(ZQE_INVALIDPARAM, "");
  // A query by example is written anew from its model, so cells set since the last prepare show
  // up; SQL gives back the text as prepared. ZqeQryText builds its text the same way.
  std::string t = s->lang == ZQE_LANG_QBE && !s->q.tables.empty() ? qbe::Write(s->q) : s->text;
  // The length leaves out the terminator; with this limit, length plus one still fits a WORD.
  if (t.size() > 0xFFFE) return Report(ZQE_BUFTOOSMALL, "");
  *length = WORD(t.size());
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryText(hZqeStmt stmt, WORD prop, WORD, char* buffer, WORD length) {
  STMT_OR_FAIL(stmt);
  if (!buffer || prop != ZQE_QPROP_TEXT) return Report(ZQE_INVALIDPARAM, "");
  std::string t = s->lang == ZQE_LANG_QBE && !s->q.tables.empty() ? qbe::Write(s->q) : s->text;
  if (length < t.size()) return Report(ZQE_BUFTOOSMALL, "");
  std::memcpy(buffer, t.data(), t.size());
  // A buffer exactly as long as the text is accepted but gets no terminator: for 10 characters,
  // length 10 copies just the text and length 11 adds the zero.
  if (length > t.size()) buffer[t.size()] = 0;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQrySetAnswer(hZqeStmt stmt, const char* name, const char* type, WORD orderCount, const WORD* order,
                       WORD sortCount, const WORD* sort) {
  STMT_OR_FAIL(stmt);
  if ((orderCount && !order) || (sortCount && !sort) || (name && strnlen(name, 261) > 260))
    return Report(ZQE_INVALIDPARAM, "");
  if (name && *name && TablePathError(name) == ZQE_INVALIDFILENAME) return Report(ZQE_INVALIDFILENAME, name);
  // The old values are kept because the field numbers can be checked only by compiling, after the
  // new ones are in place.
  std::string oldName = s->answerName;
  auto oldOrder = s->order, oldSort = s->sort;
  auto oldQ = s->q;
  s->answerName = name ? name : "";
  s->dbaseAnswer = type && strcasecmp(type, "DBASE") == 0;
  s->order.assign(order, order + orderCount);
  s->sort.assign(sort, sort + sortCount);
  if (s->lang == ZQE_LANG_QBE) s->q.answer = s->answerName;
  // For a statement not yet ready the numbers are only stored; ZqeQbeComplete applies them later.
  if (s->ready && s->lang == ZQE_LANG_QBE) {
    if (ZqeResult r = ApplyAnswerOrder(*s)) {
      s->answerName = oldName;
      s->order = oldOrder;
      s->sort = oldSort;
      s->q = oldQ;
      // ApplyAnswerOrder may have left the result of its compile without an order; compiling the
      // old query again makes the compiled form and the answer's fields match it.
      CompileQbe(*s);
      return Report(r, LastErrorContext());
    }
  }
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryGetAnswer(hZqeStmt stmt, char* name, char* type, WORD* fieldCount, WORD* orderCount, WORD* order,
                       WORD* sortCount, WORD* sort) {
  STMT_OR_FAIL(stmt);
  if (name) {
    std::string n = AnswerName(*s);
    std::memset(name, 0, 261);
    std::strncpy(name, n.c_str(), 260);
  }
  if (type) {
    std::memset(type, 0, 32);
    std::strcpy(type, DbaseAnswer(*s) ? "DBASE" : "VANDREL");
  }
  if (fieldCount) *fieldCount = WORD(s->answer.size());
  if (orderCount) {
    // The count is the room in the array on entry and the full number on return. With the order
    // {3, 1, 2} and room for 2, the call stores 3 and 1 and returns 3. The sort fields work alike.
    WORD cap = *orderCount;
    *orderCount = WORD(s->order.size());
    if (order)
      for (size_t i = 0; i < s->order.size() && i < cap; i++) order[i] = s->order[i];
  }
  if (sortCount) {
    WORD cap = *sortCount;
    *sortCount = WORD(s->sort.size());
    if (sort)
      for (size_t i = 0; i < s->sort.size() && i < cap; i++) sort[i] = s->sort[i];
  }
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryNameAnswer(hZqeStmt stmt, const char* what, const char* name) {
  STMT_OR_FAIL(stmt);
  if (!what || strcasecmp(what, "A") != 0 || !name || strnlen(name, 261) > 260) return Report(ZQE_INVALIDPARAM, "");
  if (*name && TablePathError(name) == ZQE_INVALIDFILENAME) return Report(ZQE_INVALIDFILENAME, name);
  s->answerName = name;
  // The model's answer name follows, so that the text written from the model carries it too.
  if (s->lang == ZQE_LANG_QBE) s->q.answer = name;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryExecute(hZqeStmt stmt, hZqeCur* cur) { return ZqeSqlExecute(stmt, cur); }

// Sets a property. For the two formats the value is a pointer to a structure that is copied at
// once; for the others it is the value itself. FormatsOf picks up the formats and blanks as zero,
// so they take effect the next time the query is compiled.
ZQEAPI ZqeQrySetProp(hZqeStmt stmt, WORD prop, ULONG_PTR value) {
  STMT_OR_FAIL(stmt);
  switch (prop) {
    case ZQE_QPROP_DATEFMT:
      if (!value) return Report(ZQE_INVALIDPARAM, "");
      std::memcpy(&s->dateFmt, reinterpret_cast<const void*>(value), sizeof s->dateFmt);
      // Date orders run from 0 to 2. The flag below is set after this test, so a refused value
      // does not switch the statement to its own format.
      if (s->dateFmt.order > 2) return Report(ZQE_INVALIDPARAM, "");
      s->haveDateFmt = true;
      return Report(ZQE_OK, "");
    case ZQE_QPROP_NUMFMT:
      if (!value) return Report(ZQE_INVALIDPARAM, "");
      std::memcpy(&s->numFmt, reinterpret_cast<const void*>(value), sizeof s->numFmt);
      s->haveNumFmt = true;
      return Report(ZQE_OK, "");
    case ZQE_QPROP_BLANKASZERO:
    case ZQE_QPROP_AUXTABLES:
    case ZQE_QPROP_OPTION5:
    case ZQE_QPROP_ANSWERKIND: s->props[prop] = DWORD(value); return Report(ZQE_OK, "");
    default: return Report(ZQE_NOTSUPPORTED, "property");
  }
}

ZQEAPI ZqeQryGetProp(hZqeStmt stmt, WORD prop, DWORD* value) {
  STMT_OR_FAIL(stmt);
  if (!value) return Report(ZQE_INVALIDPARAM, "");
  switch (prop) {
    case ZQE_QPROP_BLANKASZERO:
    case ZQE_QPROP_OPTION5:
    case ZQE_QPROP_ANSWERKIND: *value = s->props.count(prop) ? s->props[prop] : 0; return Report(ZQE_OK, "");
    // This property reads as 1 until it is set, while the three above read as 0. The formats can
    // be set but not read back here.
    case ZQE_QPROP_AUXTABLES: *value = s->props.count(prop) ? s->props[prop] : 1; return Report(ZQE_OK, "");
    default: return Report(ZQE_NOTSUPPORTED, "property");
  }
}
