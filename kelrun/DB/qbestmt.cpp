// Query statements from the query-by-example model: the engine's cell-by-cell build, the text
// of the statement, the model read back from a prepared statement, the answer fields, answer
// names and the answer line of a query text.
#include <strings.h>

#include <cctype>
#include <cstring>

#include "DB/args.h"
#include "DB/qbemodel.h"
#include "coresvc/pathutil.h"
#include "kelrun/RTL/array.h"

namespace keldb {

namespace {

// The databases a build opens for the query's sake belong to this client.
HWND const kBuildClient = reinterpret_cast<HWND>(1);

// Each conversion gets twice the text's length plus two zeroed bytes, so there is room for every
// character to grow to two bytes and still be followed by a NUL. The result is read back as a C
// string, so it ends at the first NUL.
std::string toOem(const std::string& s, hZqeLd ld) {
  std::vector<char> out(s.size() * 2 + 2, 0);
  VNMansiToOemLd(s.c_str(), out.data(), DWORD(ld));
  return out.data();
}
std::string toAnsi(const char* s, hZqeLd ld) {
  std::vector<char> out(std::strlen(s) * 2 + 2, 0);
  VNMoemToAnsiLd(s, out.data(), DWORD(ld));
  return out.data();
}
std::string oemToAnsi(const char* s) {
  std::vector<char> out(std::strlen(s) * 2 + 2, 0);
  VNMoemToAnsi(s, out.data());
  return out.data();
}

// Opens the database the engine's last error names for the build's client.
int openErrorDatabase(VNMSession* s) {
  // The name is taken from the error context the failed call left behind, so this must run before
  // another engine call replaces it. The context is cut at its first colon: "WORK:" opens "WORK".
  // An empty context gives 37376 and opens nothing.
  char ctx[64] = {};
  if (int r = ZqeGetErrorContext(11, ctx)) return r;
  if (!ctx[0]) return 37376;
  if (char* colon = std::strchr(ctx, ':')) *colon = 0;
  hZqeDb db = 0;
  return VNMopenClientDB(s, kBuildClient, ctx, &db);
}

// Whether a failed completion is worth another try: a database the query needs was opened.
bool retryPrepare(int* code, VNMSession* s) {
  // On 10044 the code is overwritten with the result of the open. A 0 tells the caller to complete
  // the query again; anything else takes the place of 10044, so the caller reports why the open
  // failed.
  if (*code == 10044) {
    *code = openErrorDatabase(s);
    return *code == 0;
  }
  if (*code == 10498) kelWarnResult(*code);
  return false;
}

// The position is the row's operator number in the model: 1 Insert, 2 Delete, 3 Set, 0 none.
// buildStatement writes the word for the number and loadFromStatement searches the words for the
// number, so the order must stay as it is.
const char* const kOps[] = {"", "Insert", "Delete", "Set"};

}  // namespace

// Replays the model into a fresh engine statement, table by table and row by row, completes it,
// then applies the answer's name, field order, sort order and options. The caller owns the
// returned statement and must free it. 0 means failure or a model without tables.
hZqeStmt kelQBEModel::buildStatement() {
  DatabaseObj* d = kelGetDefaultDatabase();
  if (!d || !d->isOpen()) {
    kelWarnCode(kMsgClass, kDbNotOpen);
    return 0;
  }
  VNMSession* session = d->session;
  hZqeStmt stmt = 0;
  // The common way out once a session is at hand: it frees a half-built statement and closes the
  // databases opened under the build's client key. Every later failure must leave through it, or
  // the statement and those databases stay open.
  auto fail = [&]() -> hZqeStmt {
    if (stmt) kelWarnResult(ZqeQryFree(&stmt));
    VNMcloseClientDBs(session, kBuildClient);
    return 0;
  };
  if (int r = ZqeQbeCreate(d->db, "dummy", 0, &stmt)) {
    kelWarnResult(r);
    // Cleared so that fail does not try to free a statement that was never created.
    stmt = 0;
    return fail();
  }
  if (tables_.empty()) return fail();
  for (QbeTable& t : tables_) {
    if (t.rows.empty()) continue;
    const std::string name = toOem(t.name, t.dbLd);
    // Rows are numbered from 1 within each table, and the count starts again for the next one.
    // Tables without rows are left out of the statement.
    WORD number = 0;
    for (QbeRow& row : t.rows) {
      ++number;
      const std::string op = toOem(row.op >= 1 && row.op <= 3 ? kOps[row.op] : "", t.tableLd);
      // The cell named "#" stands for the row as a whole and carries its operator word and its
      // check. loadFromStatement reads the same cell back as field 0.
      if (int r = ZqeQbeSetCell(stmt, name.c_str(), 0, "#", number, WORD(row.check), op.c_str())) {
        kelWarnResult(r);
        return fail();
      }
      for (const QbeCell& c : row.cells) {
        // Field numbers count from 1. The test comes before the number is used as an index into
        // the table's fields, where field 1 is element 0.
        if (c.field < 1 || c.field > t.fieldCount()) {
          kelWarnCodeNumber(kMsgClass, kQbeNoField, c.field);
          return fail();
        }
        const std::string field = toOem(t.fields[size_t(c.field - 1)], t.tableLd);
        const std::string text = c.hasCriteria ? toOem(c.criteria, t.tableLd) : "";
        // A check on the whole row takes the place of the checks of its cells, so these are sent
        // as 0 when row.check is above 0.
        WORD check = row.check > 0 ? 0 : WORD(c.check);
        // A cell without criteria passes null rather than an empty text, which keeps "no criteria"
        // apart from criteria that happen to be empty.
        if (int r = ZqeQbeSetCell(stmt, name.c_str(), 0, field.c_str(), number, check,
                                  c.hasCriteria ? text.c_str() : nullptr)) {
          kelWarnResult(r);
          return fail();
        }
      }
    }
  }
  // Completion goes round once more for each missing database that could be opened. The loop ends
  // on success, on another error, or when an open fails, in which case r holds the code of that
  // open.
  WORD state = 0;
  int r = ZqeQbeComplete(stmt, &state);
  while (r == 10044 && retryPrepare(&r, session)) r = ZqeQbeComplete(stmt, &state);
  if (r == 10498) retryPrepare(&r, session);
  if (r) {
    kelWarnResult(r);
    return fail();
  }
  // The answer has a language driver of its own, known once the statement is complete. It has to
  // be opened before the answer's name is converted and its field names are read. The structure
  // starts zeroed, so when no driver is named answerLd_ stays 0.
  ZqeCursorProps info{};
  ZqeQryAnswerProps(stmt, 0, &info);
  if (answerLd_) ZqeCloseLangDriver(&answerLd_);
  answerLd_ = 0;
  if (info.langDriver[0]) ZqeOpenLangDriver(info.langDriver, &answerLd_);
  if (!answerName_.empty()) ZqeQryNameAnswer(stmt, "A", toOem(answerName_, answerLd_).c_str());
  int n = answerFieldCount(stmt);
  std::vector<ZqeFieldDesc> descs(n > 0 ? size_t(n) : 0);
  if (n > 0) ZqeQryAnswerDescs(stmt, descs.data());
  std::vector<std::string> answer;
  for (const ZqeFieldDesc& f : descs) answer.push_back(toAnsi(f.name, answerLd_));
  // Turns field names into their 1-based positions in the answer, ignoring case. With the answer
  // fields Name and City, the list "city" becomes 2. The search does not stop at a match, so the
  // last of two equal names wins.
  auto resolve = [&](const std::vector<std::string>& names, std::vector<WORD>* nums) {
    nums->resize(names.size(), 0);
    for (size_t i = 0; i < names.size(); i++)
      for (size_t k = 0; k < answer.size(); k++)
        if (strcasecmp(answer[k].c_str(), names[i].c_str()) == 0) (*nums)[i] = WORD(k + 1);
  };
  resolve(orderNames_, &orderNums_);
  resolve(sortNames_, &sortNums_);
  const std::string answerName = toOem(answerName_, answerLd_);
  // The model keeps the orders as names, and the engine takes them as numbers, which is why both
  // lists are resolved against this answer just before. An empty name is passed as null, which
  // leaves the answer's name to the engine.
  r = ZqeQrySetAnswer(stmt, answerName.empty() ? nullptr : answerName.c_str(), nullptr, WORD(orderNums_.size()),
                      orderNums_.data(), WORD(sortNums_.size()), sortNums_.data());
  if (r) {
    kelWarnResult(r);
    return fail();
  }
  ZqeQrySetProp(stmt, ZQE_QPROP_AUXTABLES, auxTables);
  ZqeQrySetProp(stmt, ZQE_QPROP_OPTION5, option5);
  ZqeQrySetProp(stmt, ZQE_QPROP_ANSWERKIND, option8);
  // The databases opened for completion are released on success too; the caller is left with the
  // statement alone.
  VNMcloseClientDBs(session, kBuildClient);
  return stmt;
}

// Returns -1 when the engine refuses, which keeps a failure apart from an answer with 0 fields.
// Callers must test the sign before using the count as a size.
int kelQBEModel::answerFieldCount(hZqeStmt stmt) {
  WORD n = 0;
  if (ZqeQryGetAnswer(stmt, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr)) return -1;
  return n;
}

// Builds a temporary statement and asks the engine to write it out as text. The text is emptied
// first, so a caller can recognise a failure by an empty text as well as by the result.
bool kelQBEModel::queryText(std::string* text) {
  text->clear();
  hZqeStmt stmt = buildStatement();
  if (!stmt) return false;
  WORD len = 0;
  if (int r = ZqeQryTextLength(stmt, ZQE_QPROP_TEXT, 0, &len)) {
    kelWarnResult(r);
    ZqeQryFree(&stmt);
    return false;
  }
  // The length is asked for first, and one zeroed byte is added so that the text ends in a NUL
  // even when the engine fills all len bytes.
  std::vector<char> buf(size_t(len) + 1, 0);
  if (int r = ZqeQryText(stmt, ZQE_QPROP_TEXT, 0, buf.data(), len)) {
    kelWarnResult(r);
    buf.assign(1, 0);
  }
  *text = oemToAnsi(buf.data());
  ZqeQryFree(&stmt);
  VNMcloseClientDBs(kelGetDefaultDatabase()->session, kBuildClient);
  return true;
}

// Appends the statement's tables to the model without clearing it, so it expects a freshly made
// one, as ensureModel provides. The first failing engine or model call ends the load with its
// code, and what was appended until then stays in the model.
int kelQBEModel::loadFromStatement(hZqeStmt stmt) {
  WORD tables = 0;
  int r = ZqeQbeTableCount(stmt, &tables);
  if (tables == 0) return r;
  for (WORD i = 1; i <= tables; i++) {
    char name[32] = {};
    WORD fields = 0, rows = 0;
    if ((r = ZqeQbeTableDesc(stmt, i, name, 0, &fields, &rows)) != 0) {
      kelWarnResult(r);
      return r;
    }
    if (rows == 0) return 0;
    SHORT id = 0;
    if ((r = appendTable(oemToAnsi(name).c_str(), &id)) != 0) return r;
    for (WORD j = 1; j <= rows; j++) {
      SHORT row = 0;
      if ((r = appendRow(id, &row)) != 0) return r;
      // Field 0 is the row's own cell with operator and check, and the real fields follow from 1.
      // That is why the loop runs up to and including fields: a table of 3 fields has 4 cells per
      // row.
      for (WORD k = 0; k <= fields; k++) {
        char cell[301] = {};
        WORD check = 0;
        if ((r = ZqeQbeGetCell(stmt, i, j, k, cell, &check)) != 0) {
          kelWarnResult(r);
          return r;
        }
        const std::string text = oemToAnsi(cell);
        if (k == 0) {
          // A word that matches none of the three operators leaves op at 0, a plain query row.
          int op = 0;
          for (int o = 1; o <= 3; o++)
            if (strcasecmp(text.c_str(), kOps[o]) == 0) op = o;
          setRowOp(id, row, op);
          if (check > 0) checkRow(id, row, check);
        } else {
          setCriteria(id, row, k, text.c_str());
          if (check) checkField(id, row, k, check);
        }
      }
    }
  }
  ZqeCursorProps info{};
  ZqeQryAnswerProps(stmt, 0, &info);
  if (answerLd_) ZqeCloseLangDriver(&answerLd_);
  answerLd_ = 0;
  if (info.langDriver[0]) ZqeOpenLangDriver(info.langDriver, &answerLd_);
  char answer[262] = {}, type[33] = {};
  WORD n = 0;
  ZqeQryGetAnswer(stmt, answer, type, &n, nullptr, nullptr, nullptr, nullptr);
  // The default answer is kept as none, so that the model hands the default back.
  std::string a = toAnsi(answer, answerLd_);
  answerName_ = strcasecmp(a.c_str(), ":PRIV:ANSWER.DB") == 0 ? "" : a;
  answerType_ = type;
  // The first call gave the number of answer fields, n. Both lists get room for n numbers before
  // the second call fills them, and the counts that come back are capped at n so that the lists
  // never grow past what was provided.
  WORD orderCount = n, sortCount = n;
  orderNums_.assign(n, 0);
  sortNums_.assign(n, 0);
  ZqeQryGetAnswer(stmt, nullptr, nullptr, nullptr, &orderCount, orderNums_.data(), &sortCount, sortNums_.data());
  orderNums_.resize(std::min<WORD>(orderCount, n));
  sortNums_.resize(std::min<WORD>(sortCount, n));
  orderNames_.clear();
  sortNames_.clear();
  if (!orderNums_.empty() || !sortNums_.empty()) {
    std::vector<ZqeFieldDesc> descs(n);
    if (n) ZqeQryAnswerDescs(stmt, descs.data());
    auto names = [&](const std::vector<WORD>& nums, std::vector<std::string>* out) {
      // A number outside 1 to n becomes an empty name instead of an index past the descriptions.
      // An entry is still added, so the names stay in step with the numbers.
      for (WORD k : nums) out->push_back(k >= 1 && k <= n ? toAnsi(descs[k - 1].name, answerLd_) : "");
    };
    names(orderNums_, &orderNames_);
    names(sortNums_, &sortNames_);
  }
  ZqeQryGetProp(stmt, ZQE_QPROP_AUXTABLES, &auxTables);
  ZqeQryGetProp(stmt, ZQE_QPROP_OPTION5, &option5);
  ZqeQryGetProp(stmt, ZQE_QPROP_ANSWERKIND, &option8);
  return 0;
}

// Fills a script array with the field names of the answer the model would give. The array is
// checked before the costly build and is not touched until the descriptions have been read. An
// answer without fields empties it and counts as success.
bool kelQBEModel::getAnswerFieldList(kelDatum* array) {
  kelDatum* a = kelResolveOperand(array);
  if (!kelArrayIsResizable(a)) {
    kelWarnCode2(kMsgClass, kQbeNotResizable, "Query", "GetAnswerFieldList");
    return false;
  }
  hZqeStmt stmt = buildStatement();
  if (!stmt) return false;
  bool ok = false;
  int n = answerFieldCount(stmt);
  if (n < 0) {
    kelWarnCode(kMsgClass, kQbeNoAnswerFields);
  } else {
    std::vector<ZqeFieldDesc> descs(static_cast<size_t>(n));
    ZqeCursorProps info{};
    ZqeQryAnswerProps(stmt, 0, &info);
    int r = n ? ZqeQryAnswerDescs(stmt, descs.data()) : 0;
    if (r) {
      kelWarnResult(r);
    } else {
      if (answerLd_) ZqeCloseLangDriver(&answerLd_);
      answerLd_ = 0;
      if (info.langDriver[0]) ZqeOpenLangDriver(info.langDriver, &answerLd_);
      kelArrayReSize(a, std::uint32_t(n));
      ok = true;
      for (int i = 0; i < n && ok; i++) {
        // A field without a name makes the whole list invalid: the array is emptied again, so the
        // script never sees a partly filled list together with a false result.
        if (!descs[size_t(i)].name[0]) {
          kelWarnCode(kMsgClass, kQbeNoAnswerFields);
          kelArrayReSize(a, 0);
          ok = false;
          break;
        }
        Temp s(kelInitString);
        kelAssignString(s.v(), toAnsi(descs[size_t(i)].name, answerLd_).c_str());
        kelArrayStoreAt(a, std::uint32_t(i), s.v());
      }
    }
  }
  // Reached on every path after a successful build, so the branches above must not return by
  // themselves.
  ZqeQryFree(&stmt);
  return ok;
}

// Tests whether a name can serve as an answer table and completes it on the way. A bare relative
// name is placed in the private directory, and name is overwritten with the combined form even if
// a later test refuses it.
bool kelQBEValidAnswerName(std::string* name) {
  VNMSession* s = kelGetDefaultDatabase()->session;
  char alias[40] = {}, rest[VNM_PATH_MAX + 2] = {};
  VNMparseDBname(s, name->c_str(), alias, rest);
  if (!alias[0] && !IsAbsPath(rest)) {
    char combined[VNM_PATH_MAX + 40] = {};
    if (VNMcombineAlias(VNMprivateString(), rest, combined)) return false;
    *name = combined;
  }
  VNMdecomposeAlias(name->c_str(), alias, nullptr);
  if (alias[0]) {
    // An alias must be known to the session and must not belong to a server.
    VNMAlias* a = VNMfindDB(s, alias);
    if (!a || VNMdbServer(a)) return false;
  }
  char in[VNM_PATH_MAX + 2] = {}, full[VNM_PATH_MAX + 2] = {};
  std::strncpy(in, name->c_str(), VNM_PATH_MAX);
  if (VNMfullPathname(s, in, full)) return false;
  // Only a path on a drive letter passes, such as C:\DATA\ANSWER. A network path that starts with
  // two backslashes is refused here.
  if (!(full[0] && full[1] == ':' && full[2] == '\\')) return false;
  char checked[VNM_PATH_MAX + 2] = {};
  return ValidateFileName(nullptr, full, checked) != 0;
}

// Locates the alias in the answer line, both colons included. In "Query\nANSWER: :WORK:T" the
// first colon is at 12, and the alias runs from the second at 14 to the third at 19, so from is 14
// and to is 20. The search for the word uses an upper-case copy of equal length, so its positions
// hold for the original text.
bool kelQueryAnswerAlias(const std::string& text, size_t* from, size_t* to) {
  std::string upper = text;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  const size_t first = text.find(':');
  if (first == std::string::npos) return false;
  const size_t word = upper.find("ANSWER");
  if (word == std::string::npos || word == 0 || !std::isspace(static_cast<unsigned char>(text[word - 1]))) return false;
  for (size_t i = word + 6; i < first; i++)
    if (text[i] != ' ') return false;
  const size_t second = text.find(':', first + 1);
  if (second == std::string::npos) return false;
  for (size_t i = first + 1; i < second; i++)
    if (text[i] != ' ') return false;
  const size_t third = text.find(':', second + 1);
  // The alias with its two colons must stay under 260 characters; ":WORK:" counts 6.
  if (third == std::string::npos || third - second + 1 >= 260) return false;
  *from = second;
  *to = third + 1;
  return true;
}

// Puts the full path in place of the alias and keeps the rest of the text. If :WORK: resolves to
// C:\DATA\, then ":WORK:T" becomes "C:\DATA\T". Text without such a line, or with an alias that
// does not resolve, comes back unchanged.
std::string kelQueryRewriteAnswer(const std::string& text) {
  size_t from = 0, to = 0;
  if (!kelQueryAnswerAlias(text, &from, &to)) return text;
  char in[VNM_PATH_MAX + 2] = {}, full[VNM_PATH_MAX + 2] = {};
  std::strncpy(in, text.substr(from, to - from).c_str(), VNM_PATH_MAX);
  if (VNMfullPathname(kelGetDefaultDatabase()->session, in, full)) return text;
  return text.substr(0, from) + full + text.substr(to);
}

}  // namespace keldb
