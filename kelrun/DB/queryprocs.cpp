// The script methods of Query and SQL and the query methods of Database: reading and writing
// statements, running them into answers, and the Query's model methods.
#include <strings.h>

#include <cstring>
#include <utility>

#include "DB/args.h"
#include "DB/query.h"
#include "kelrun/RTL/array.h"

namespace keldb {

namespace krqueryprocs {

using A = kelDatum* const*;
using D = kelDatum;

// Resolves the operand to the value it stands for and then to its object, which is created if this
// is the first use.
QueryObj* qOf(kelDatum* v) { return queryOf(kelResolveOperand(v)); }

// A failed method of a Query or SQL value logs its context with the method's name.
int finish(QueryObj* q, D* r, int res, const char* method) {
  // Turns a result code into the script's True or False. On failure the context goes on the error
  // stack after the more precise errors already logged. What is returned is the result of
  // setLogical and not res.
  if (res) kelWarnCode(kMsgClass, q->contextCode(), method);
  return setLogical(r, res == 0);
}

// An open Database argument; a closed one fails the method with 35133.
DatabaseObj* openDb(kelDatum* v, const char* method) {
  DatabaseObj* d = databaseOf(kelResolveOperand(v));
  if (!d->isOpen()) {
    kelWarnCode(kMsgClass, kDbNotOpen);
    kelMethodFailed(method);
  }
  return d;
}

// The name a Table value stands for as an answer; 35176 for a server's.
int tableAnswer(TableObj* t, std::string* name) {
  if (t->database && t->database->isServer()) {
    kelWarnCode(kMsgClass, 35176);
    return 35176;
  }
  *name = t->linkName();
  return 0;
}

// Runs a Query or SQL value in a Database into the answer that argument a names (none: the
// default answer).
enum class Answer { None, Name, Table, Cursor };
// Returns 0 or a code, which the callers pass on to finish. Text and Table arguments are both
// reduced to a table name, while a cursor takes the answer directly. answer is not looked at for
// Answer::None, so callers may pass null there.
int run(QueryObj* q, DatabaseObj* d, Answer kind, kelDatum* answer, const char* method) {
  switch (kind) {
    case Answer::None: return q->executeToName(d, nullptr);
    case Answer::Name: {
      std::string name = textArg(answer, method);
      return q->executeToName(d, name.c_str());
    }
    case Answer::Table: {
      TableObj* t = tableAttached(answer, method);
      std::string name;
      // A server's table is refused before the query runs, so nothing has been executed when 35176
      // comes back.
      if (int r = tableAnswer(t, &name)) return r;
      return q->executeToName(d, name.c_str());
    }
    case Answer::Cursor: return q->executeToCursor(d, cursorOf(kelResolveOperand(answer)));
  }
  return kInternal;
}

// The file name of a query file resolved in a Database; 35120 when it cannot be.
bool resolveFile(DatabaseObj* d, const std::string& name, std::string* out) {
  if (kelResolveTableNameIn(d->session, d->db, name.c_str(), out)) return true;
  kelWarnCode(kMsgClass, 35120, name.c_str());
  return false;
}

// ---- Query: text, files, runs -------------------------------------------------------------------

int qIsAssigned(int, A a, D* r) {
  QueryObj* q = qOf(a[0]);
  // An empty text does not count as assigned, even though readFromString("") leaves a buffer held.
  return setLogical(r, q->hasBuffer && !q->text.empty());
}
int qReadFromString(int, A a, D* r) {
  MethodBracket bracket;
  QueryObj* q = qOf(a[0]);
  std::string t = textArg(a[1], "readFromString");
  // The model is dropped with the old text; the next model method builds a new one from this text.
  q->setText(t.c_str(), true);
  return setLogical(r, true);
}
int qReadFromFile(int, A a, D* r) {
  MethodBracket bracket;
  QueryObj* q = qOf(a[0]);
  std::string name = textArg(a[1], "readFromFile"), full;
  // The code that stands when the name does not resolve; readFile replaces it with its own result.
  int res = 35120;
  if (resolveFile(kelGetDefaultDatabase(), name, &full)) res = q->readFile(full.c_str());
  return finish(q, r, res, "readFromFile");
}
// One body serves the four answer kinds, and the query runs in the default Database. a[1] is read
// only for the kinds that have an answer argument.
template <Answer K>
int qExecute(int, A a, D* r) {
  MethodBracket bracket;
  QueryObj* q = qOf(a[0]);
  const char* m = q->sql ? "executeSQL" : "executeQBE";
  int res = run(q, kelGetDefaultDatabase(), K, K == Answer::None ? nullptr : a[1], m);
  return finish(q, r, res, m);
}
int qWrite(int, A a, D* r) {
  MethodBracket bracket;
  QueryObj* q = qOf(a[0]);
  std::string name = textArg(a[1], "writeQBE");
  char in[VNM_PATH_MAX + 2] = {}, full[VNM_PATH_MAX + 2] = {};
  std::strncpy(in, name.c_str(), VNM_PATH_MAX);
  // The name is made a full path before the write, and a name that cannot be expanded ends the
  // method without creating a file.
  if (int e = VNMfullPathname(kelGetDefaultDatabase()->session, in, full)) {
    kelWarnResult(e);
    return finish(q, r, e, "writeQBE");
  }
  return finish(q, r, q->writeFile(full), "writeQBE");
}
// Writes a text as it is given to a file (without a terminating NUL).
int writeText(const std::string& text, const std::string& name, bool toOem) {
  char in[VNM_PATH_MAX + 2] = {}, full[VNM_PATH_MAX + 2] = {};
  std::strncpy(in, name.c_str(), VNM_PATH_MAX);
  if (int e = VNMfullPathname(kelGetDefaultDatabase()->session, in, full)) {
    kelWarnResult(e);
    return e;
  }
  std::string out = text;
  // Set for query-by-example text, which files hold in the tables' character set; SQL text is
  // written as it is.
  if (toOem) {
    std::vector<char> buf(text.size() * 2 + 2, 0);
    VNMansiToOem(text.c_str(), buf.data());
    out = buf.data();
  }
  HANDLE f = CreateFileA(full, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 33057;
  DWORD wrote = 0;
  // Here the file gets exactly the text's bytes: "ABC" takes 3, where QueryObj::writeFile writes 4
  // with its NUL. Reading copes with both, since it stops at a NUL or at the end of the file.
  BOOL ok = WriteFile(f, out.data(), DWORD(out.size()), &wrote, nullptr);
  CloseHandle(f);
  return ok && wrote == out.size() ? 0 : 33057;
}
// The form without an argument turns the wish on. The flag outlasts a change of text and is used
// when the query next runs into a TCursor. The method gives the script no result.
template <bool WithArg>
int qWantInMemory(int, A a, D*) {
  MethodBracket bracket;
  QueryObj* q = qOf(a[0]);
  bool on = WithArg ? truthArg(a[1], "wantInMemoryTCursor") : true;
  if (on)
    q->flags |= kQfInMemory;
  else
    q->flags &= ~kQfInMemory;
  return 1;
}
int qIsLocal(QueryObj* q, D* r) {
  // Neither bit is set until the present text has been run, because a new text clears both. The
  // question then has no answer: 35199 is logged and False returned, so False alone does not prove
  // a run on the server.
  if (!(q->flags & (kQfRanLocally | kQfRanOnServer))) {
    kelWarnCode(kMsgClass, 35199);
    return setLogical(r, false);
  }
  return setLogical(r, (q->flags & kQfRanLocally) != 0);
}
int qIsExecuteLocal(int, A a, D* r) {
  MethodBracket bracket;
  return qIsLocal(qOf(a[0]), r);
}
int qIsExecuteLocalDb(int, A a, D* r) {
  MethodBracket bracket;
  // In this form the Query is the second argument; the first one is not examined.
  return qIsLocal(qOf(a[1]), r);
}
// 0 means that no option was set on the Query and that prepare takes the Database's.
int qGetRestart(int, A a, D* r) { return setSmall(r, qOf(a[0])->restart); }
int qSetRestart(int, A a, D* r) {
  MethodBracket bracket;
  QueryObj* q = qOf(a[0]);
  std::int32_t v = longArg(a[1], "setRestartOptions");
  // 0 to 3 are accepted, and 0 hands the choice back to the Database. A value outside the range
  // leaves the present option unchanged.
  if (v < 0 || v > 3) {
    kelWarnCode(kMsgClass, q->contextCode(), "setRestartOptions");
    return setLogical(r, false);
  }
  q->restart = int(v);
  return setLogical(r, true);
}
int qSetLanguageDriver(int, A a, D* r) {
  MethodBracket bracket;
  QueryObj* q = qOf(a[0]);
  std::string name = textArg(a[1], "setLanguageDriver");
  // The old driver is closed before the new one is opened, and the handle is zeroed so that
  // neither reset nor a later call closes it twice.
  if (q->ld) ZqeCloseLangDriver(&q->ld);
  q->ld = 0;
  q->ldName.clear();
  // An empty name is a valid request: with no driver set, ansiToOem uses the default conversion.
  if (name.empty()) return setLogical(r, true);
  q->ldName = name;
  int res = ZqeOpenLangDriver(name.c_str(), &q->ld);
  if (res) {
    q->ld = 0;
    // The driver that did not load is on the error stack, not only in the debugger's output.
    kelWarnResult(res);
    OutputDebugStringA("Language driver load error\r\n");
  }
  return finish(q, r, res, "setLanguageDriver");
}

// ---- Database: the query methods ---------------------------------------------------------------

// executeQBE(db, query[, answer]) and the forms without a Database.
template <bool WithDb, Answer K>
int dbExecuteQuery(int, A a, D* r) {
  MethodBracket bracket;
  DatabaseObj* d = WithDb ? openDb(a[0], "executeQBE") : kelGetDefaultDatabase();
  QueryObj* q = qOf(a[WithDb ? 1 : 0]);
  int res = run(q, d, K, K == Answer::None ? nullptr : a[WithDb ? 2 : 1], "executeQBE");
  return finish(q, r, res, "executeQBE");
}
// executeQBEFile and executeQBEString through a temporary Query.
template <bool WithDb, bool File, Answer K>
int dbExecuteText(int, A a, D* r) {
  MethodBracket bracket;
  const char* m = File ? "executeQBEFile" : "executeQBEString";
  DatabaseObj* d = WithDb ? openDb(a[0], m) : kelGetDefaultDatabase();
  std::string t = textArg(a[WithDb ? 1 : 0], m);
  QueryObj q;
  int res = 0;
  if (File) {
    std::string full;
    res = resolveFile(d, t, &full) ? q.readFile(full.c_str()) : 35120;
  } else {
    q.setText(t.c_str(), true);
  }
  // Run only when the text was obtained. finish then logs the context under the name of the method
  // the script called.
  if (res == 0) res = run(&q, d, K, K == Answer::None ? nullptr : a[WithDb ? 2 : 1], m);
  return finish(&q, r, res, m);
}
template <bool WithDb>
int dbWriteQuery(int, A a, D* r) {
  MethodBracket bracket;
  // The Database argument is just checked for being open; the path is expanded in the session of
  // the default Database.
  if (WithDb) openDb(a[0], "writeQBE");
  QueryObj* q = qOf(a[WithDb ? 1 : 0]);
  std::string name = textArg(a[WithDb ? 2 : 1], "writeQBE");
  char in[VNM_PATH_MAX + 2] = {}, full[VNM_PATH_MAX + 2] = {};
  std::strncpy(in, name.c_str(), VNM_PATH_MAX);
  int res = VNMfullPathname(kelGetDefaultDatabase()->session, in, full);
  if (res)
    kelWarnResult(res);
  else
    res = q->writeFile(full);
  return finish(q, r, res, "writeQBE");
}
// Here the query is a plain text and not a Query value, so there is no object to ask for the
// context code and 35077 is given directly.
template <bool WithDb>
int dbWriteText(int, A a, D* r) {
  MethodBracket bracket;
  if (WithDb) openDb(a[0], "writeQBE");
  std::string text = textArg(a[WithDb ? 1 : 0], "writeQBE"), name = textArg(a[WithDb ? 2 : 1], "writeQBE");
  int res = writeText(text, name, true);
  if (res) kelWarnCode(kMsgClass, 35077, "writeQBE");
  return setLogical(r, res == 0);
}
template <bool WithDb>
int dbIsLocal(int, A a, D* r) {
  MethodBracket bracket;
  return qIsLocal(qOf(a[WithDb ? 1 : 0]), r);
}
// The text has no Query that could remember where it ran, so the answer is False with 35199 in
// every case. The arguments are still checked first, so a closed Database or a file name that does
// not resolve is reported as such.
template <bool WithDb, bool File>
int dbIsTextLocal(int, A a, D* r) {
  MethodBracket bracket;
  DatabaseObj* d = WithDb ? openDb(a[0], "isExecuteQBELocal") : kelGetDefaultDatabase();
  std::string t = textArg(a[WithDb ? 1 : 0], "isExecuteQBELocal"), full;
  if (File && !resolveFile(d, t, &full)) return setLogical(r, false);
  kelWarnCode(kMsgClass, 35199);
  return setLogical(r, false);
}

// ---- SQL ----------------------------------------------------------------------------------------

int sqlWrite(int, A a, D* r) {
  MethodBracket bracket;
  QueryObj* q = qOf(a[0]);
  std::string name = textArg(a[1], "writeSQL");
  char in[VNM_PATH_MAX + 2] = {}, full[VNM_PATH_MAX + 2] = {};
  std::strncpy(in, name.c_str(), VNM_PATH_MAX);
  int res = VNMfullPathname(kelGetDefaultDatabase()->session, in, full);
  // Other than in writeQBE, a failed expansion does not end the method: the error is logged and
  // the name is tried as given. The final result is that of the write.
  if (res) {
    kelWarnResult(res);
    std::strncpy(full, name.c_str(), VNM_PATH_MAX);
  }
  res = q->writeFile(full);
  return finish(q, r, res, "writeSQL");
}
int sqlWriteText(int, A a, D* r) {
  MethodBracket bracket;
  std::string text = textArg(a[0], "writeSQL"), name = textArg(a[1], "writeSQL");
  // false keeps the characters as the script gave them, without the conversion that
  // query-by-example text gets.
  int res = writeText(text, name, false);
  if (res) kelWarnCode(kMsgClass, 35084, "writeSQL");
  return setLogical(r, res == 0);
}
// executeSQL(db, sql[, answer]) and executeSQL(sql, db[, answer]).
template <bool DbFirst, Answer K>
int sqlExecute(int, A a, D* r) {
  MethodBracket bracket;
  DatabaseObj* d = openDb(a[DbFirst ? 0 : 1], "executeSQL");
  QueryObj* q = qOf(a[DbFirst ? 1 : 0]);
  // Checks the Table argument before the statement is run; run fetches it again for its name.
  if (K == Answer::Table) tableAttached(a[2], "executeSQL");
  int res = run(q, d, K, K == Answer::None ? nullptr : a[2], "executeSQL");
  return finish(q, r, res, "executeSQL");
}
// executeSQLFile and executeSQLString through a temporary SQL value; the statement's text is
// the whole statement, never part of another.
template <bool File, Answer K>
int sqlExecuteText(int, A a, D* r) {
  MethodBracket bracket;
  const char* m = File ? "executeSQLFile" : "executeSQLString";
  DatabaseObj* d = openDb(a[0], m);
  std::string t = textArg(a[1], m);
  if (K == Answer::Table) tableAttached(a[2], m);
  QueryObj q;
  // Must be set before the text is read. It keeps readFileRaw from marking the text as being in
  // the tables' character set and selects the SQL language and error codes.
  q.sql = true;
  int res = 0;
  if (File) {
    std::string full;
    if (!resolveFile(kelGetDefaultDatabase(), t, &full)) {
      res = 35077;
    } else {
      // The form without an answer adds .SQL to the name; the other forms open the resolved name
      // as it stands. readFileRaw is used because the name is final at this point, while readFile
      // would work on the extension once more.
      if (K == Answer::None) {
        char ext[VNM_PATH_MAX + 2] = {};
        if (VNMaddExtension(d->session, ext, full.c_str(), ".SQL") == 0) full = ext;
      }
      res = q.readFileRaw(full.c_str());
    }
  } else {
    q.setText(t.c_str(), true);
  }
  if (res == 0) res = run(&q, d, K, K == Answer::None ? nullptr : a[2], m);
  return finish(&q, r, res, m);
}

// ---- The model methods ----------------------------------------------------------------------------

struct Form {
  int number;
  const char* name;
  const char* kinds;
};
// The rows come from the included list, where each QF entry expands to one Form.
const Form kForms[] = {
#define QF(n, name, kinds) {n, name, kinds},
#include "DB/qbeforms.inc"
#undef QF
};
// A number without an entry is an internal error, never a null, so the reference can be used
// unchecked.
const Form& formOf(int n) {
  for (const Form& f : kForms)
    if (f.number == n) return f;
  kelValueInternalError(34818, "refqry", 186);
}

bool is(const Form& f, const char* name) { return std::strcmp(f.name, name) == 0; }

// A SmallInt argument: a SmallInt's value, or another value converted (34837 when it does not).
SHORT smallArg(kelDatum* a) {
  kelDatum* v = kelResolveOperand(a);
  if (v->classId == kelClassSmallInt && kelIsPlainAssigned(v)) return kelSmallIntValue(v);
  Temp n(kelInitSmallInt);
  bool ok = false;
  // A script error thrown by the conversion is caught, so every value that cannot be converted
  // ends in the same reported code. That code is raised and not returned, so callers need no test.
  try {
    ok = kelAssign(n.v(), v, 0) && kelIsPlainAssigned(n.v());
  } catch (const kelScriptError&) {
    ok = false;
  }
  if (!ok) {
    kelWarnConversion(v, kelClassSmallInt);
    kelRaiseCode(kMsgClass, kCannotConvert);
  }
  return kelSmallIntValue(n.v());
}

// The value an AnyType designator stands for: its text, or its number's low 16 bits.
struct Designator {
  bool none = true;
  bool isText = false;
  std::string text;
  SHORT number = 0;
};
// Sorts an argument of any type into a name or a number, so that a script can give a table or
// field either way. A blank value gives none without a warning.
Designator designate(kelDatum* a) {
  Designator d;
  kelDatum* v = kelResolve(kelResolveOperand(a));
  if (!kelIsAssigned(v) || kelIsBlank(v)) return d;
  switch (v->classId) {
    case kelClassString:
    case kelClassMemo: {
      Temp s(kelInitString);
      if (!kelAssign(s.v(), v, 0x12) || !kelIsAssigned(s.v())) return d;
      d.none = false;
      d.isText = true;
      d.text = kelTextOf(s.v()) ? kelTextOf(s.v()) : "";
      return d;
    }
    case kelClassCurrency:
    case kelClassNumber:
    case kelClassLongInt:
    case kelClassSmallInt: {
      Temp n(kelInitLongInt);
      try {
        if (!kelAssign(n.v(), v, 0) || !kelIsPlainAssigned(n.v())) break;
      } catch (const kelScriptError&) {
        break;
      }
      d.none = false;
      // The number goes through a LongInt and is cut to its low 16 bits: 5 stays 5, and 65537
      // becomes 1.
      d.number = SHORT(kelLongIntValue(n.v()) & 0xFFFF);
      return d;
    }
    default: break;
  }
  // Reached for a class that is neither text nor number and for a number that does not convert. It
  // is a warning, and the designator returned says none, so the caller ends with its failure
  // value.
  kelWarnConversion(v, kelClassSmallInt);
  return d;
}

// The table of argument i by its kind: 0 ends the method with its failure value.
SHORT tableArg(kelQBEModel* m, char kind, kelDatum* a, bool warnAny = false) {
  if (kind == 'S') {
    std::string name = textArg(a, "Query");
    SHORT id = m->tableIdOf(name.c_str());
    if (!id) kelWarnCode(kMsgClass, kQbeNoTableName, name.c_str());
    return id;
  }
  if (kind == 'I') return smallArg(a);
  Designator d = designate(a);
  if (d.none) return 0;
  if (!d.isText) return d.number;
  SHORT id = m->tableIdOf(d.text.c_str());
  // The unknown name of a String is reported; for other text, such as a Memo, this happens when
  // the caller asks for it with warnAny.
  if (!id && (warnAny || kelResolveOperand(a)->classId == kelClassString))
    kelWarnCode(kMsgClass, kQbeNoTableName, d.text.c_str());
  return id;
}
// Works like tableArg for a field of the given table, so the table must be resolved first. 0 means
// no field, because fields count from 1.
int fieldArg(kelQBEModel* m, SHORT table, char kind, kelDatum* a) {
  if (kind == 'S') {
    std::string name = textArg(a, "Query");
    int f = m->fieldNumberOf(table, name.c_str());
    if (!f) kelWarnCode(kMsgClass, kQbeNoFieldName, name.c_str());
    return f;
  }
  if (kind == 'I') return smallArg(a);
  Designator d = designate(a);
  if (d.none) return 0;
  if (!d.isText) return d.number;
  int f = m->fieldNumberOf(table, d.text.c_str());
  if (!f) kelWarnCode(kMsgClass, kQbeNoFieldName, d.text.c_str());
  return f;
}
// Used where a form accepts any type: the value is converted to text, and one that cannot be is
// raised as an error instead of becoming an empty text.
std::string textOfArg(kelDatum* a) {
  kelDatum* v = kelResolveOperand(a);
  Temp s(kelInitString);
  bool ok = false;
  try {
    ok = kelAssign(s.v(), v, 0) && kelIsAssigned(s.v());
  } catch (const kelScriptError&) {
    ok = false;
  }
  if (!ok) {
    kelWarnConversion(v, kelClassString);
    kelRaiseCode(kMsgClass, kCannotConvert);
  }
  return kelTextOf(s.v()) ? kelTextOf(s.v()) : "";
}

// A model method's result failure value and its reported code.
int modelResult(int code) {
  if (code) kelWarnCode(kMsgClass, code);
  return code;
}

// A form that is not one of a step's answers this, and the next step is tried.
constexpr int kOtherForm = -1;

// The answer's options and the statement.
int answerForm(const Form& f, QueryObj* q, kelQBEModel* m, A a, D* r) {
  auto changed = [&](bool ok) {
    if (ok) q->modelChanged = true;
  };
  if (is(f, "createQBEString")) {
    std::string t;
    m->queryText(&t);
    // The generated text becomes the Query's text, and the model is kept because the text came
    // from it. An empty result leaves the Query's text alone, and the script gets the empty text.
    if (!t.empty()) {
      q->setText(t.c_str(), false);
      q->modelChanged = false;
    }
    return setText(r, t);
  }
  if (is(f, "isQueryValid")) {
    // The test is a real build: if the engine completes the statement, the query is valid. The
    // statement is freed at once.
    hZqeStmt s = m->buildStatement();
    const bool made = s != 0;
    if (made) ZqeQryFree(&s);
    return setLogical(r, made);
  }
  if (is(f, "setAnswerName")) {
    std::string name = textOfArg(a[1]);
    bool ok = m->setAnswerName(name.c_str());
    q->modelChanged = true;
    return setLogical(r, ok);
  }
  if (is(f, "getAnswerName")) return setText(r, m->getAnswerName());
  if (is(f, "setAnswerSortOrder")) {
    bool ok = m->setAnswerSortOrder(a[1]);
    changed(ok);
    return setLogical(r, ok);
  }
  if (is(f, "getAnswerSortOrder")) return setLogical(r, m->getAnswerSortOrder(a[1]));
  if (is(f, "getAnswerFieldOrder")) return setLogical(r, m->getAnswerFieldOrder(a[1]));
  if (is(f, "getAnswerFieldList")) return setLogical(r, m->getAnswerFieldList(a[1]));
  if (is(f, "setAnswerFieldOrder")) {
    // False is stored first, so each early return below leaves the right answer behind and just
    // has to end the method.
    setLogical(r, false);
    DatabaseObj* d = kelGetDefaultDatabase();
    // The number of answer fields is known only to a prepared statement. So the model is written
    // out as text, the text is prepared, the fields are counted and the statement is freed again.
    std::string t;
    m->queryText(&t);
    if (t.empty()) return 1;
    q->setText(t.c_str(), false);
    q->modelChanged = false;
    if (q->prepare(d, nullptr)) return 1;
    int n = kelQBEModel::answerFieldCount(q->stmt);
    q->freeStatement();
    // The array must name every answer field: with 3 fields an array of 2 is refused. A count of
    // -1 from a failed query never matches and is refused too.
    if (n != int(kelArrayCount(kelResolveOperand(a[1])))) {
      kelWarnCode(kMsgClass, kQbeCountMismatch);
      return 1;
    }
    bool ok = m->setAnswerFieldOrder(a[1]);
    changed(ok);
    return setLogical(r, ok);
  }
  if (is(f, "createAuxTables")) {
    // Kept as 0 or 1 in the model; buildStatement passes it on to the statement.
    m->auxTables = truthArg(a[1], "createAuxTables") ? 1 : 0;
    q->modelChanged = true;
    return setLogical(r, true);
  }
  if (is(f, "isCreateAuxTables")) return setLogical(r, m->auxTables != 0);
  return kOtherForm;
}

// The table images.
int tableForm(const Form& f, QueryObj* q, kelQBEModel* m, A a, D* r) {
  const char* k = f.kinds;
  auto changed = [&](bool ok) {
    if (ok) q->modelChanged = true;
  };
  if (is(f, "appendTable")) {
    setSmall(r, 0);
    kelDatum* v = kelResolveOperand(a[1]);
    // Tested before the conversion to text, so an unassigned or blank name gets the message about
    // the blank name and not one about a failed conversion.
    if (!kelIsAssigned(v) || kelIsBlank(v)) {
      kelWarnCode(kMsgClass, kBlankTableName);
      return 1;
    }
    std::string name = k[0] == 'S' ? textArg(a[1], "appendTable") : textOfArg(a[1]);
    if (name.empty()) {
      kelWarnCode(kMsgClass, kBlankTableName);
      return 1;
    }
    SHORT id = 0;
    int res = modelResult(m->appendTable(name.c_str(), &id));
    changed(res == 0);
    return setSmall(r, res ? 0 : id);
  }
  if (is(f, "getTableID")) return setSmall(r, m->tableIdAt(smallArg(a[1])));
  if (is(f, "getTableNo")) return setSmall(r, m->tableNoOf(smallArg(a[1])));
  if (is(f, "removeTable")) {
    SHORT t = tableArg(m, k[0], a[1]);
    if (!t) return setLogical(r, false);
    int res = modelResult(m->removeTable(t));
    changed(res == 0);
    return setLogical(r, res == 0);
  }
  if (is(f, "insertTable")) {
    setSmall(r, 0);
    std::string name = k[0] == 'S' ? textArg(a[1], "insertTable") : textOfArg(a[1]);
    SHORT before = tableArg(m, k[1], a[2], true);
    // Without a table to insert before, the method goes on only for an empty model, where there is
    // none to name. Otherwise the preset 0 is the answer.
    if (!before && !m->isEmpty()) return 1;
    SHORT id = 0;
    int res = modelResult(m->insertTable(name.c_str(), before, &id));
    changed(res == 0);
    return setSmall(r, res ? 0 : id);
  }
  if (is(f, "getRowID")) return setSmall(r, m->rowIdAt(smallArg(a[1]), smallArg(a[2])));
  if (is(f, "getRowNo")) return setSmall(r, m->rowNoOf(smallArg(a[1]), smallArg(a[2])));
  return kOtherForm;
}

// Runs any model method by its number. It loads the model, offers the form to answerForm and
// tableForm, and then handles rows and cells itself, reading table, row, field and value in that
// order.
int runForm(int number, A a, D* r) {
  const Form& f = formOf(number);
  // Forms 96 to 137 have no row argument and work on the first row, which moves their later
  // arguments one place forward.
  const bool firstRow = number >= 96 && number <= 137;
  MethodBracket bracket;
  QueryObj* q = qOf(a[0]);
  const char* k = f.kinds;
  // isEmpty: a text that does not load leaves no error and answers true.
  if (is(f, "isEmpty")) {
    int res = q->ensureModel(false);
    if (res) {
      kelMethodEnter();
      bracket.leave();
      return setLogical(r, true);
    }
    return setLogical(r, q->model->isEmpty());
  }
  if (q->ensureModel(true)) return setLogical(r, false);
  kelQBEModel* m = q->model.get();
  auto changed = [&](bool ok) {
    if (ok) q->modelChanged = true;
  };
  // The steps are tried in order until one recognises the name. This has to come before the
  // results are preset below, since those presets belong to the row and cell methods.
  for (auto step : {answerForm, tableForm}) {
    int answered = step(f, q, m, a, r);
    if (answered != kOtherForm) return answered;
  }
  // Rows and cells: the table first, then the row (-1 in the first-row forms).
  const bool getter =
      is(f, "getCheck") || is(f, "getCriteria") || is(f, "getRowOp") || is(f, "appendRow") || is(f, "insertRow");
  const bool logical = !getter;
  // The failure value of each method is stored before its arguments are read, so a plain return 1
  // further down already leaves the right answer. For getCriteria it depends on the kind of the
  // table argument.
  if (is(f, "getCheck") || is(f, "getRowOp") || is(f, "appendRow") || is(f, "insertRow")) setSmall(r, 0);
  if (is(f, "getCriteria") && k[0] == 'S') setText(r, "0");
  if (is(f, "getCriteria") && k[0] == 'A') setText(r, "");
  if (logical) setLogical(r, false);
  // This one form raises an error for an unknown table name, where the others log a warning and
  // answer with their failure value.
  if (is(f, "getCheck") && number == 71) {
    std::string name = textArg(a[1], "getCheck");
    if (!m->tableIdOf(name.c_str())) kelRaiseCode(kMsgClass, kQbeNoTableName, name.c_str());
  }
  const SHORT t = tableArg(m, k[0], a[1], is(f, "checkRow") && number == 60);
  if (!t) return 1;
  if (is(f, "appendRow")) {
    SHORT id = 0;
    int res = modelResult(m->appendRow(t, &id));
    changed(res == 0);
    return setSmall(r, res ? 0 : id);
  }
  // argAt walks through the arguments, and k[argAt - 1] is the kind of a[argAt]. With a row, the
  // row is a[2] and the field a[3], described by k[2]. In a first-row form the field is a[2],
  // described by k[1].
  int argAt = 2;
  SHORT row = -1;
  if (!firstRow) row = smallArg(a[argAt++]);
  if (is(f, "insertRow")) {
    SHORT id = 0;
    int res = modelResult(m->insertRow(t, row, &id));
    changed(res == 0);
    return setSmall(r, res ? 0 : id);
  }
  if (is(f, "removeRow")) {
    int res = modelResult(m->removeRow(t, row));
    changed(res == 0);
    return setLogical(r, res == 0);
  }
  if (is(f, "setRowOp")) {
    int res = modelResult(m->setRowOp(t, row, smallArg(a[argAt])));
    changed(res == 0);
    return setLogical(r, res == 0);
  }
  if (is(f, "getRowOp")) {
    int op = 0;
    int res = modelResult(m->getRowOp(t, row, &op));
    changed(res == 0);
    return setSmall(r, res ? 0 : op);
  }
  if (is(f, "checkRow")) {
    int res = modelResult(m->checkRow(t, row, smallArg(a[argAt])));
    changed(res == 0);
    return setLogical(r, res == 0);
  }
  // The cell operations name a field next.
  const char fieldKind = k[argAt - 1];
  // Handled before fieldArg because the S form asks a plain question: an unknown field name gives
  // False without the warning fieldArg would log.
  if (is(f, "hasCriteria")) {
    int field = 0;
    if (fieldKind == 'S') {
      std::string name = textArg(a[argAt], "hasCriteria");
      field = m->fieldNumberOf(t, name.c_str());
    } else {
      field = fieldKind == 'I' ? smallArg(a[argAt]) : fieldArg(m, t, fieldKind, a[argAt]);
    }
    return setLogical(r, field && m->hasCriteria(t, row, field));
  }
  const int field = fieldArg(m, t, fieldKind, a[argAt]);
  // The field was not found and has been reported where needed; the preset result stands.
  if (!field) return 1;
  ++argAt;
  if (is(f, "checkField")) {
    int res = modelResult(m->checkField(t, row, field, smallArg(a[argAt])));
    changed(res == 0);
    return setLogical(r, res == 0);
  }
  if (is(f, "clearCheck")) {
    int res = modelResult(m->clearCheck(t, row, field));
    changed(res == 0);
    return setLogical(r, res == 0);
  }
  if (is(f, "getCheck")) {
    int check = 0;
    int res = modelResult(m->getCheck(t, row, field, &check));
    return setSmall(r, res ? 0 : check);
  }
  if (is(f, "setCriteria")) {
    // argAt has moved past the field, so this is the kind of the criteria argument. Text is taken
    // as it is and any other value is converted.
    std::string text = k[argAt - 1] == 'S' ? textArg(a[argAt], "setCriteria") : textOfArg(a[argAt]);
    int res = modelResult(m->setCriteria(t, row, field, text.c_str()));
    changed(res == 0);
    return setLogical(r, res == 0);
  }
  if (is(f, "getCriteria")) {
    std::string text;
    bool has = false;
    int res = modelResult(m->getCriteria(t, row, field, &text, &has));
    return setText(r, res ? std::string() : text);
  }
  if (is(f, "removeCriteria")) {
    int res = modelResult(m->removeCriteria(t, row, field));
    changed(res == 0);
    return setLogical(r, res == 0);
  }
  // Reached when the list of forms holds a name that no branch here or in the two steps handles. A
  // new form needs its branch as well as its entry.
  kelValueInternalError(34818, "refqry", 186);
}

// A binding holds a plain function and no form number, so each number gets a function of its own
// that carries it as a template argument.
template <int N>
int modelMethod(int, A a, D* r) {
  return runForm(N, a, r);
}
// dump: no result, and no bracket leave.
int qDump(int, A a, D*) {
  // A text that does not load writes no dump, and the script is not told, since the method has no
  // result.
  kelClearErrorStack();
  QueryObj* q = qOf(a[0]);
  std::string name = textArg(a[1], "dump");
  if (q->ensureModel(false) == 0) q->model->dump(name.c_str());
  return 1;
}

constexpr std::uint8_t Q = kelClassQuery, S = kelClassSQL, B = kelClassDatabase;

// Makes one binding for each number of the sequence, moved up by 21: 0 to 116 give the methods 21
// to 137. Each name comes from formOf, so every one of these numbers needs an entry in the list of
// forms.
template <int... N>
std::vector<kelRoutineBinding> modelBindings(std::integer_sequence<int, N...>) {
  std::vector<kelRoutineBinding> v;
  ((N + 21 == 138 ? void() : v.push_back({Q, std::uint8_t(N + 21), formOf(N + 21).name, modelMethod<N + 21>})), ...);
  return v;
}

// Each row gives class, method number, script name and function. Overloads repeat the name and are
// told apart by number, so the number must match the argument order that the template arguments
// stand for. A number may occur once per class, and for the Query 21 to 137 are taken by
// modelBindings.
const kelRoutineBinding kBindings[] = {
    {Q, 0, "isAssigned", qIsAssigned},
    {Q, 3, "readFromString", qReadFromString},
    {Q, 4, "readFromFile", qReadFromFile},
    {Q, 5, "executeQBE", qExecute<Answer::None>},
    {Q, 6, "executeQBE", qExecute<Answer::Name>},
    {Q, 7, "executeQBE", qExecute<Answer::Table>},
    {Q, 8, "executeQBE", qExecute<Answer::Cursor>},
    {Q, 9, "writeQBE", qWrite},
    {Q, 10, "wantInMemoryTCursor", qWantInMemory<true>},
    {Q, 11, "wantInMemoryTCursor", qWantInMemory<false>},
    {Q, 12, "isExecuteQBELocal", qIsExecuteLocal},
    {Q, 13, "isExecuteQBELocal", qIsExecuteLocalDb},
    {Q, 14, "getQueryRestartOptions", qGetRestart},
    {Q, 15, "setQueryRestartOptions", qSetRestart},
    {Q, 20, "setLanguageDriver", qSetLanguageDriver},
    {Q, 138, "dump", qDump},
    {B, 25, "executeQBE", dbExecuteQuery<true, Answer::None>},
    {B, 26, "executeQBE", dbExecuteQuery<true, Answer::Name>},
    {B, 27, "executeQBE", dbExecuteQuery<true, Answer::Table>},
    {B, 28, "executeQBE", dbExecuteQuery<true, Answer::Cursor>},
    {B, 29, "executeQBEFile", dbExecuteText<true, true, Answer::None>},
    {B, 30, "executeQBEFile", dbExecuteText<true, true, Answer::Name>},
    {B, 31, "executeQBEFile", dbExecuteText<true, true, Answer::Table>},
    {B, 32, "executeQBEFile", dbExecuteText<true, true, Answer::Cursor>},
    {B, 33, "executeQBEString", dbExecuteText<true, false, Answer::None>},
    {B, 34, "executeQBEString", dbExecuteText<true, false, Answer::Name>},
    {B, 35, "executeQBEString", dbExecuteText<true, false, Answer::Table>},
    {B, 36, "executeQBEString", dbExecuteText<true, false, Answer::Cursor>},
    {B, 37, "executeQBE", dbExecuteQuery<false, Answer::None>},
    {B, 38, "executeQBE", dbExecuteQuery<false, Answer::Name>},
    {B, 39, "executeQBE", dbExecuteQuery<false, Answer::Table>},
    {B, 40, "executeQBE", dbExecuteQuery<false, Answer::Cursor>},
    {B, 41, "executeQBEFile", dbExecuteText<false, true, Answer::None>},
    {B, 42, "executeQBEFile", dbExecuteText<false, true, Answer::Name>},
    {B, 43, "executeQBEFile", dbExecuteText<false, true, Answer::Table>},
    {B, 44, "executeQBEFile", dbExecuteText<false, true, Answer::Cursor>},
    {B, 45, "executeQBEString", dbExecuteText<false, false, Answer::None>},
    {B, 46, "executeQBEString", dbExecuteText<false, false, Answer::Name>},
    {B, 47, "executeQBEString", dbExecuteText<false, false, Answer::Table>},
    {B, 48, "executeQBEString", dbExecuteText<false, false, Answer::Cursor>},
    {B, 49, "writeQBE", dbWriteQuery<true>},
    {B, 50, "writeQBE", dbWriteQuery<false>},
    {B, 51, "writeQBE", dbWriteText<true>},
    {B, 52, "writeQBE", dbWriteText<false>},
    {B, 86, "isExecuteQBELocal", dbIsLocal<true>},
    {B, 87, "isExecuteQBEFileLocal", dbIsTextLocal<true, true>},
    {B, 88, "isExecuteQBEStringLocal", dbIsTextLocal<true, false>},
    {B, 89, "isExecuteQBELocal", dbIsLocal<false>},
    {B, 90, "isExecuteQBEFileLocal", dbIsTextLocal<false, true>},
    {B, 91, "isExecuteQBEStringLocal", dbIsTextLocal<false, false>},
    {S, 0, "writeSQL", sqlWrite},
    {S, 1, "writeSQL", sqlWriteText},
    {S, 2, "executeSQL", sqlExecute<true, Answer::None>},
    {S, 3, "executeSQL", sqlExecute<true, Answer::Name>},
    {S, 4, "executeSQL", sqlExecute<true, Answer::Table>},
    {S, 5, "executeSQL", sqlExecute<true, Answer::Cursor>},
    {S, 6, "executeSQL", sqlExecute<false, Answer::None>},
    {S, 7, "executeSQL", sqlExecute<false, Answer::Name>},
    {S, 8, "executeSQL", sqlExecute<false, Answer::Table>},
    {S, 9, "executeSQL", sqlExecute<false, Answer::Cursor>},
    {S, 10, "executeSQLFile", sqlExecuteText<true, Answer::None>},
    {S, 11, "executeSQLFile", sqlExecuteText<true, Answer::Name>},
    {S, 12, "executeSQLFile", sqlExecuteText<true, Answer::Table>},
    {S, 13, "executeSQLFile", sqlExecuteText<true, Answer::Cursor>},
    {S, 14, "executeSQLString", sqlExecuteText<false, Answer::None>},
    {S, 15, "executeSQLString", sqlExecuteText<false, Answer::Name>},
    {S, 16, "executeSQLString", sqlExecuteText<false, Answer::Table>},
    {S, 17, "executeSQLString", sqlExecuteText<false, Answer::Cursor>},
    {S, 18, "readFromString", qReadFromString},
    {S, 19, "readFromFile", qReadFromFile},
    {S, 20, "isAssigned", qIsAssigned},
    {S, 23, "wantInMemoryTCursor", qWantInMemory<true>},
    {S, 24, "wantInMemoryTCursor", qWantInMemory<false>},
    {S, 25, "getQueryRestartOptions", qGetRestart},
    {S, 26, "setQueryRestartOptions", qSetRestart},
};

}  // namespace krqueryprocs

const kelRoutineBinding* kelQueryBindings(int* count) {
  // Built once, on the first call, and never changed afterwards, so the returned pointer stays
  // valid until the program ends.
  static const std::vector<kelRoutineBinding> all = [] {
    std::vector<kelRoutineBinding> v(std::begin(krqueryprocs::kBindings), std::end(krqueryprocs::kBindings));
    // 117 numbers cover the methods 21 to 137; the count must grow with the list of forms if
    // methods are added there.
    std::vector<kelRoutineBinding> m = krqueryprocs::modelBindings(std::make_integer_sequence<int, 117>());
    v.insert(v.end(), m.begin(), m.end());
    return v;
  }();
  *count = int(all.size());
  return all.data();
}

}  // namespace keldb
