// The Query and SQL values: their text, files, statements and runs, and their images as script
// values (class ids 34 and 73).
#include "DB/query.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "DB/args.h"
#include "coresvc/pathutil.h"
#include "coresvc/sqlopts.h"
#include "kelrun/RTL/classhooks.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/slots.h"

namespace keldb {

namespace krquery {

// Owns the QueryObj behind each script value. A value stores just the handle number, with 0 for
// none; queryOf adds the object on first use and clearQuery takes it out and deletes it.
kelHandleTable<QueryObj> gQueries;

// Files larger than this are no query file (the engine itself takes up to 65 535 bytes of
// query-by-example text; an SQL text is the engine's to refuse).
constexpr size_t kMaxText = 16u << 20;
constexpr int kQbeStopped = 35183;  // "QBE terminated by user."

// Uses the Query's own language driver when one is set and the default conversion otherwise. The
// buffer leaves room for two bytes per character and the closing NUL.
std::string ansiToOem(const std::string& s, hZqeLd ld) {
  std::vector<char> out(s.size() * 2 + 2, 0);
  if (ld)
    VNMansiToOemLd(s.c_str(), out.data(), DWORD(ld));
  else
    VNMansiToOem(s.c_str(), out.data());
  return out.data();
}

// The client key of the databases a run opens for the query's sake.
HWND clientOf(QueryObj* q) { return reinterpret_cast<HWND>(q); }

}  // namespace krquery

// Splits the options block from the statement and leaves the bare statement in text. The caller
// passes a copy if it still needs the block, as prepare does.
std::string kelStripAnswerHeader(std::string* text) {
  SqlFileOptions options;
  std::string rest;
  SqlReadOptionsOf(*text, &options, &rest);
  *text = rest;
  // A set bit in defaulted means that the block did not give the option, so the value in
  // options.answer is not the script's and an empty text is returned.
  return (options.defaulted & SQLOPT_ANSWER) ? std::string() : std::string(options.answer);
}

std::string kelQueryTextOfBytes(const char* bytes, size_t size) {
  size_t n = 0;
  while (n < size && bytes[n]) ++n;
  return std::string(bytes, n);
}

namespace krquery {

// The callbacks of a run: Ctrl+Break stops it; the engine says where it ran.
DWORD WINAPI progressCallback(DWORD, ULONG_PTR, void*) {
  // Returns 0 to let the query go on, also when no interpreter hook is there to ask. A confirmed
  // break puts the stop code on the error stack before 2 is returned.
  const kelInterpreterHooks* h = kelInterpreter();
  if (!h || !h->confirmBreak || !h->confirmBreak()) return 0;
  kelWarnCode(kMsgClass, kQbeStopped);
  return 2;
}
DWORD WINAPI whereCallback(DWORD, ULONG_PTR client, void* buf) {
  // client is the QueryObj that setRunProperties registered, so that object must outlive the run.
  // Both location bits are cleared before one is set, which keeps them exclusive. The values 2 and
  // 3 count as the server; any other value, or a missing buffer, counts as local.
  auto* q = reinterpret_cast<QueryObj*>(client);
  DWORD where = 0;
  if (buf) std::memcpy(&where, buf, sizeof where);
  q->flags &= ~(kQfRanLocally | kQfRanOnServer);
  q->flags |= (where == 2 || where == 3) ? kQfRanOnServer : kQfRanLocally;
  return 0;
}

// Hands session settings and callbacks to a statement. It has to come after prepare, which creates
// the statement, and before the run, which uses the settings.
void setRunProperties(QueryObj* q, DatabaseObj* db, hZqeStmt s) {
  // Whether a blank number counts as zero is the session's setting, as for the desktop's queries.
  ZqeQrySetProp(s, ZQE_QPROP_BLANKASZERO, ULONG_PTR(VNMgetBlankAsZero(db->session)));
  ZqeDateFormat d{};
  if (ZqeGetDateFormat(&d) == 0) ZqeQrySetProp(s, ZQE_QPROP_DATEFMT, reinterpret_cast<ULONG_PTR>(&d));
  ZqeNumberFormat n{};
  if (ZqeGetNumberFormat(&n) == 0) ZqeQrySetProp(s, ZQE_QPROP_NUMFMT, reinterpret_cast<ULONG_PTR>(&n));
  // Static because the engine keeps its address beyond this call. All statements share it;
  // whereCallback copies the value out into the flags of its own Query.
  static DWORD whereBuf = 0;
  ZqeQryRegisterCallback(s, ZQE_QCB_PROGRESS, reinterpret_cast<ULONG_PTR>(q), 0, nullptr, progressCallback);
  ZqeQryRegisterCallback(s, ZQE_QCB_WHERE, reinterpret_cast<ULONG_PTR>(q), sizeof whereBuf, &whereBuf, whereCallback);
}

// An engine failure of a statement: its code goes on the script's error stack; what the engine
// says of it (the table, field and text) stays readable as the engine's last error.
void reportEngine(int r) { kelWarnResult(r); }

}  // namespace krquery

// ---- Text and statement ---------------------------------------------------------------------

void QueryObj::freeStatement() {
  // Can be called at any time, since without a statement it just clears the fields. Everything
  // that changes the text calls it, because a prepared statement belongs to the text it was made
  // from.
  if (stmt) kelWarnResult(ZqeQryFree(&stmt));
  stmt = 0;
  stmtDb = nullptr;
}

// A null text changes nothing. dropModel is true for text that comes from outside, which makes the
// model stale, and false for text the model itself produced.
void QueryObj::setText(const char* t, bool dropModel) {
  if (!t) return;
  freeStatement();
  if (dropModel) {
    model.reset();
    modelPresent = false;
  }
  // Keeps the wish for an in-memory answer and drops the rest, for the character set and the place
  // of the last run belong to the old text. Flags 7 (1 + 2 + 4) become 2.
  flags &= kQfInMemory;
  text = t;
  hasBuffer = true;
  modelChanged = false;
}

// Goes further than setText: flags, restart option and language driver go as well. The destructor
// relies on it to release the statement and the driver. The language choice in sql is left alone.
void QueryObj::reset() {
  freeStatement();
  text.clear();
  hasBuffer = false;
  flags = 0;
  restart = 0;
  ldName.clear();
  if (ld) ZqeCloseLangDriver(&ld);
  ld = 0;
  model.reset();
  modelPresent = false;
  modelChanged = false;
}

// Brings the text up to date before it is run, described or written. Without a model, or with one
// that has not changed, the present text stands.
bool QueryObj::regenerate() {
  if (!model || !modelChanged) return true;
  std::string t;
  // The result is judged by the text and not by the returned flag, because queryText can report
  // true with an empty text when the engine failed to deliver it. In that case the old text is
  // kept.
  model->queryText(&t);
  if (t.empty()) return false;
  setText(t.c_str(), false);
  return true;
}

int QueryObj::readFileRaw(const char* path) {
  // What belongs to the old text goes before the file is opened, so a failed read leaves neither a
  // statement nor a model that no longer fits the text.
  freeStatement();
  model.reset();
  modelPresent = false;
  modelChanged = false;
  flags &= kQfInMemory;
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    text.clear();
    kelWarnCode(kMsgClass, 35120, path);
    return contextCode();
  }
  // The text is what the file holds, as far as its size says and no further.
  DWORD high = 0;
  DWORD size = GetFileSize(f, &high);
  // The limit is 16,777,216 bytes and one more for a closing NUL. A high part means a file of 4 GB
  // or more. When GetFileSize fails it returns the largest DWORD, which this test refuses too.
  if (high || size > krquery::kMaxText + 1) {
    CloseHandle(f);
    text.clear();
    kelWarnCode(kMsgClass, TL_QUERY_TOO_LONG);
    return contextCode();
  }
  std::vector<char> bytes(size);
  DWORD got = 0;
  // An empty file is not read at all and counts as a success with an empty text.
  BOOL ok = size ? ReadFile(f, bytes.data(), size, &got, nullptr) : TRUE;
  CloseHandle(f);
  if (!ok) {
    text.clear();
    kelWarnCode(kMsgClass, TL_QUERY_READ_FAILED);
    return contextCode();
  }
  // ReadFile may deliver fewer bytes than asked for; the rest of the buffer must not become text.
  bytes.resize(got);
  text = kelQueryTextOfBytes(bytes.data(), bytes.size());
  hasBuffer = true;
  // Text from a query-by-example file is already in the tables' character set. The flag makes
  // prepare and writeFile leave out the conversion, which would otherwise be applied a second
  // time. setText clears it again.
  if (!sql) flags |= kQfTableCharset;
  return 0;
}

int QueryObj::readFile(const char* name) {
  char full[VNM_PATH_MAX + 2] = {};
  DatabaseObj* d = kelGetDefaultDatabase();
  // If the extension cannot be added, the name is tried as it was given. full starts zeroed and is
  // two bytes longer than the copy, so it stays terminated.
  if (VNMaddExtension(d->session, full, name, sql ? ".SQL" : ".QBE")) std::strncpy(full, name, VNM_PATH_MAX);
  return readFileRaw(full);
}

int QueryObj::writeFile(const char* name) {
  // A changed model is turned into text first, so the file holds the current query. An empty text
  // can be written as long as a buffer is held.
  if (!regenerate() || !hasBuffer) {
    kelWarnCode(kMsgClass, sql ? 35175 : 35097);
    return contextCode();
  }
  char full[VNM_PATH_MAX + 2] = {};
  std::string n = name;
  if (sql) {
    // "REPORT" becomes "REPORT.SQL", while a name that already has a dot is left as it is.
    if (n.find('.') == std::string::npos) n += ".SQL";
    std::strncpy(full, n.c_str(), VNM_PATH_MAX);
  } else if (VNMaddExtension(kelGetDefaultDatabase()->session, full, name, ".QBE")) {
    std::strncpy(full, name, VNM_PATH_MAX);
  }
  std::string out = (flags & kQfTableCharset) || sql ? text : krquery::ansiToOem(text, ld);
  HANDLE f = CreateFileA(full, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return sql ? 35084 : 33057;
  DWORD wrote = 0;
  // One byte more than the text is written, which puts the closing NUL into the file: "ABC" takes
  // 4 bytes. kelQueryTextOfBytes stops at that NUL when the file is read back. A short write
  // counts as a failure.
  BOOL ok = WriteFile(f, out.c_str(), DWORD(out.size() + 1), &wrote, nullptr);
  CloseHandle(f);
  return ok && wrote == out.size() + 1 ? 0 : contextCode();
}

// ---- Prepare and run ----------------------------------------------------------------------------

int QueryObj::prepare(DatabaseObj* d, const char* answerName) {
  // Makes stmt from the text, opening missing databases and asking for passwords as the engine
  // demands them. On success the object owns the statement until freeStatement. The caller must
  // also close the databases opened under clientOf(this), whether or not this succeeds.
  freeStatement();
  // Works on a copy, so stripping the options block and converting the characters leave the
  // Query's own text untouched.
  std::string t = text;
  std::string headerAnswer;
  if (sql) headerAnswer = kelStripAnswerHeader(&t);
  if (!(flags & kQfTableCharset) && !sql) t = krquery::ansiToOem(t, ld);
  // A restart option of 0 on the Query means that the Database's option applies.
  const WORD rs = WORD(restart ? restart : d->restartOption);
  int r = 0;
  // At most nine attempts, tries 0 to 8. The bound ends the loop when the engine keeps giving the
  // same error although the database was opened or the password accepted.
  for (int tries = 0;; ++tries) {
    hZqeStmt s = 0;
    r = ZqeQryPrepare(d->db, sql ? ZQE_LANG_SQL : ZQE_LANG_QBE, t.c_str(), rs, &s);
    if (r == 0) {
      stmt = s;
      stmtDb = d;
      // The caller's name comes first, then the Answer option of an SQL text's header. With
      // neither, the answer is not named here. If naming fails, r carries the code while stmt is
      // still held, and the callers free it.
      const char* a = answerName && *answerName ? answerName : headerAnswer.empty() ? nullptr : headerAnswer.c_str();
      if (a) r = ZqeQryNameAnswer(stmt, "A", a);
      break;
    }
    if (tries >= 8) break;
    // A database the query needs is opened for it; a protected table asks for its password.
    if (r == 10044) {
      char ctx[64] = {};
      ZqeGetErrorContext(11, ctx);
      if (char* colon = std::strchr(ctx, ':')) *colon = 0;
      hZqeDb other = 0;
      // Tried again only when the database was really opened; otherwise the original 10044 is what
      // gets reported.
      if (ctx[0] && VNMopenClientDB(d->session, krquery::clientOf(this), ctx, &other) == 0) continue;
    } else if (r == 10497 || r == 10498 || r == 10499 || r == 10503) {
      char table[300] = {};
      ZqeGetErrorContext(3, table);
      if (VNMaskPassword(d->session, table) == 1) continue;
    }
    break;
  }
  krquery::reportEngine(r);
  return r;
}

// Runs the text into an answer table. The statement and the helper databases are released on
// success and failure alike once prepare has been called.
int QueryObj::executeToName(DatabaseObj* d, const char* answer) {
  if (!regenerate() || text.empty()) {
    kelWarnCode(kMsgClass, contextCode(), sql ? "executeSQL" : "executeQBE");
    return contextCode();
  }
  int r = prepare(d, answer);
  if (r == 0) {
    krquery::setRunProperties(this, d, stmt);
    // Local is the assumption until the engine says otherwise. It must be set before the run,
    // because whereCallback changes it during the run.
    flags = (flags & ~kQfRanOnServer) | kQfRanLocally;
    r = ZqeQryRun(stmt);
    krquery::reportEngine(r);
  }
  freeStatement();
  VNMcloseClientDBs(d->session, krquery::clientOf(this));
  return r;
}

int QueryObj::executeToCursor(DatabaseObj* d, CursorObj* c) {
  if (!regenerate() || text.empty()) {
    kelWarnCode(kMsgClass, contextCode(), sql ? "executeSQL" : "executeQBE");
    return contextCode();
  }
  // The cursor is closed before the query is prepared, so after a failed run it no longer shows
  // its earlier table.
  c->close(false);
  int r = prepare(d, nullptr);
  hZqeCur cur = 0;
  if (r == 0) {
    krquery::setRunProperties(this, d, stmt);
    // The wish stored by wantInMemoryTCursor takes effect here: kind 2 with the flag, 1 without
    // it. A run into a named table does not look at the flag.
    ZqeQrySetProp(stmt, ZQE_QPROP_ANSWERKIND, (flags & kQfInMemory) ? 2 : 1);
    flags = (flags & ~kQfRanOnServer) | kQfRanLocally;
    r = ZqeQryExecute(stmt, &cur);
    krquery::reportEngine(r);
  }
  if (r == 0 && cur) {
    r = c->attachCursorHandle(cur);
    // This handle is closed whether the attach worked or not; from here on the cursor object has
    // to rely on what it attached.
    ZqeCloseCursor(&cur);
    if (r == 0) {
      c->firstRecord();
      // The answer's link closes the database when the TCursor closes: the database is counted
      // open once more for it, so that the Database's own use of it outlives the answer.
      if (d->session) VNMreOpenDatabase(d->session, d->db);
    }
  }
  freeStatement();
  VNMcloseClientDBs(d->session, krquery::clientOf(this));
  return r;
}

int QueryObj::describeAnswer(DatabaseObj* d, std::vector<ZqeFieldDesc>* fields) {
  fields->clear();
  freeStatement();
  if (!regenerate() || text.empty()) return contextCode();
  int r = prepare(d, nullptr);
  if (r == 0) {
    ZqeCursorProps props;
    std::memset(&props, 0, sizeof props);
    r = ZqeQryAnswerProps(stmt, 0, &props);
    if (r == 0) {
      // The array gets its size from the answer's properties before the engine writes the
      // descriptions into it. An answer without fields skips that call.
      fields->resize(props.fields);
      if (props.fields) r = ZqeQryAnswerDescs(stmt, fields->data());
    }
    krquery::reportEngine(r);
  }
  freeStatement();
  VNMcloseClientDBs(d->session, krquery::clientOf(this));
  return r;
}

// Script methods on the model come through here first. An empty text gives an empty model to build
// on; otherwise the text is prepared and the tables, rows and criteria are read from the
// statement. That statement stays held until the next freeStatement.
int QueryObj::ensureModel(bool report) {
  if (modelPresent && model) return 0;
  model = std::make_unique<kelQBEModel>();
  // Set before the load, so later calls return at once with this model. It is made anew after
  // setText with dropModel, a file read or a reset has dropped it.
  modelPresent = true;
  if (text.empty()) return 0;
  // The kept text itself changes here: an alias in its answer line is replaced by the full path,
  // so later runs of the text use that path too.
  text = kelQueryRewriteAnswer(text);
  DatabaseObj* d = kelGetDefaultDatabase();
  int r = prepare(d, nullptr);
  VNMcloseClientDBs(d->session, krquery::clientOf(this));
  if (r) {
    if (report) kelMethodLeave();
    return r;
  }
  r = model->loadFromStatement(stmt);
  if (r && report) kelMethodLeave();
  return r;
}

// ---- Values ---------------------------------------------------------------------------------------

namespace krquery {

// The handle is zeroed after the release, so a second clear does nothing and a later use of the
// value starts with a new QueryObj.
void clearQuery(kelDatum* v) {
  auto* q = static_cast<kelQueryValue*>(v);
  if (q->object) {
    if (QueryObj* o = gQueries.release(q->object)) delete o;
    q->object = 0;
  }
}
// The object goes first, then the value falls back to the plain datum table so that no Query slot
// can be called on it. Bit 0 of flags says that the storage itself is to be freed as well.
void destroyQuery(kelDatum* v, int flags) {
  clearQuery(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
// Values of these classes cannot be copied. Two images with one handle would share a QueryObj, and
// clearing the first would delete it under the second.
kelDatum* refuseCopy(kelDatum*, void*) { kelValueInternalError(34818, "refqry", 186); }
int refuseProperty(kelDatum*, std::int32_t, kelDatum*) { kelValueInternalError(34818, "refqry", 186); }
// The embedded query block's text: the model goes.
int setTextSlot(kelDatum* v, const char* text, int dropModel) {
  queryOf(v)->setText(text, dropModel != 0);
  return 0;
}
template <unsigned Id>
int classIdOf(kelDatum*) {
  return int(Id);
}
int sizeOf(kelDatum*) { return int(sizeof(kelQueryValue)); }

const kelClassDescription kQueryDesc{kelClassQuery, "Query"};
const kelClassDescription kSqlDesc{kelClassSQL, "SQL"};
template <const kelClassDescription* D>
const kelClassDescription* descOf(kelDatum*) {
  return D;
}

// Builds one class's slot table at start-up. The defaults have to be filled in first, since they
// would otherwise overwrite the class's own slots. The whole range of property slots is refused.
template <unsigned Id, const kelClassDescription* D>
kelSlotTable makeTable() {
  kelSlotTable t{};
  kelFillDatumDefaults(t);
  t.slot[kelSlotClassDescription] = kelAsSlot(&descOf<D>);
  t.slot[kelSlotDestructor] = kelAsSlot(&destroyQuery);
  t.slot[kelSlotClear] = kelAsSlot(&clearQuery);
  t.slot[kelSlotObjectSize] = kelAsSlot(&sizeOf);
  t.slot[kelSlotCopyImageTo] = kelAsSlot(&refuseCopy);
  t.slot[kelSlotGetClassId] = kelAsSlot(&classIdOf<Id>);
  t.slot[kelSlotValueClassId] = kelAsSlot(&classIdOf<Id>);
  for (int s = kelSlotPutPropertyAny; s <= kelSlotGetPropertyObject; ++s) t.slot[s] = kelAsSlot(&refuseProperty);
  t.slot[364] = kelAsSlot(&setTextSlot);
  return t;
}
// Values keep a pointer to their table, so both must live as long as the program. They stand
// before gInstaller because objects in one source file are initialised in order, and the tables
// must be filled before the classes are installed.
const kelSlotTable kQueryTable = makeTable<kelClassQuery, &kQueryDesc>();
const kelSlotTable kSqlTable = makeTable<kelClassSQL, &kSqlDesc>();

// Writes the header alone. The QueryObj is not made here but in queryOf, when the value is first
// used.
template <const kelSlotTable* T, unsigned Id>
void* construct(void* storage, std::uintptr_t) {
  kelInitHeader(static_cast<kelDatum*>(storage), T, std::uint8_t(Id),
                kelFlagFixedClass | kelFlagAssigned | kelFlagOwnsStorage, sizeof(kelQueryValue));
  return storage;
}
template <const kelSlotTable* T, unsigned Id>
int constructSized(void* storage, const void*) {
  construct<T, Id>(storage, 0);
  return int(sizeof(kelQueryValue));
}
int noHook() { return 0; }
void release(void* storage) { kelDestroy(static_cast<kelDatum*>(storage)); }

// The position gives each hook its role: construct, construct and return the size, nothing,
// destroy.
template <const kelSlotTable* T, unsigned Id>
const kelEntryPoint kHooks[4] = {
    reinterpret_cast<kelEntryPoint>(&construct<T, Id>),
    reinterpret_cast<kelEntryPoint>(&constructSized<T, Id>),
    reinterpret_cast<kelEntryPoint>(&noHook),
    reinterpret_cast<kelEntryPoint>(&release),
};

void install(unsigned id, const kelEntryPoint* hooks) { kelInstallConstructors(id, hooks); }

// Its constructor registers both classes during static initialisation, before main starts.
struct Installer {
  Installer() { kelInstallQueryClasses(); }
} gInstaller;

}  // namespace krquery

void kelInstallQueryClasses() {
  krquery::install(kelClassQuery, krquery::kHooks<&krquery::kQueryTable, kelClassQuery>);
  krquery::install(kelClassSQL, krquery::kHooks<&krquery::kSqlTable, kelClassSQL>);
}

// The way from a script value to its object. A value of another class, or a handle the table does
// not know, ends in an internal error, so callers get a usable pointer and need no null test. The
// object still belongs to the value.
QueryObj* queryOf(kelDatum* v) {
  if (!v || (v->classId != kelClassQuery && v->classId != kelClassSQL)) kelValueInternalError(34818, "refqry", 186);
  auto* image = static_cast<kelQueryValue*>(v);
  if (!image->object) {
    auto* o = new QueryObj;
    // The class of the value fixes the statement language for the object's whole life; file
    // extension, conversion and error codes follow from it.
    o->sql = v->classId == kelClassSQL;
    image->object = krquery::gQueries.add(o);
    // Handle 0 means that the table took no entry. The object is deleted here because nothing else
    // refers to it yet.
    if (!image->object) {
      delete o;
      kelValueInternalError(33025, "refqry", __LINE__);
    }
    return o;
  }
  QueryObj* o = krquery::gQueries.get(image->object);
  if (!o) kelValueInternalError(34818, "refqry", 186);
  return o;
}

}  // namespace keldb
