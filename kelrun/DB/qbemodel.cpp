// The query-by-example model: table images described from the engine, rows and cells edited by
// id, answer options, and the text dump.
#include "DB/qbemodel.h"

#include <strings.h>

#include <cstring>

#include "DB/args.h"
#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/pathutil.h"
#include "kelrun/RTL/array.h"

namespace keldb {

namespace {

VNMSession* appSession() { return kelGetDefaultDatabase()->session; }

std::string cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// The full name of a table name in the application's session; a server alias keeps the name.
int fullNameOf(const char* name, std::string* out) {
  // Each buffer has two zero bytes past the copy limit, so a name that fills all VNM_PATH_MAX
  // bytes is still terminated, which strncpy alone would not ensure.
  char in[VNM_PATH_MAX + 2] = {}, full[VNM_PATH_MAX + 2] = {};
  std::strncpy(in, name, VNM_PATH_MAX);
  WORD r = VNMfullPathname(appSession(), in, full);
  // This code counts as success here: the name as given, cut to 259 bytes, becomes the full name.
  // Any other nonzero code goes back to the caller and leaves *out untouched.
  if (r == VNM_ALIAS_IS_SERVER) {
    *out = cut(name, 259);
    return 0;
  }
  if (r) return r;
  *out = full;
  return 0;
}

std::string withExtension(const std::string& name, const char* ext) {
  char out[VNM_PATH_MAX + 2] = {};
  // A failed call gives back the name unchanged, so callers need no error path.
  if (VNMaddExtension(appSession(), out, name.c_str(), ext)) return name;
  return out;
}

void releaseLd(hZqeLd* ld) {
  // Zeroing the handle makes a second release do nothing. A failed describe() relies on this: it
  // releases the drivers itself and its callers then run freeTable() on the same table.
  if (*ld) ZqeCloseLangDriver(ld);
  *ld = 0;
}

const char* checkWord(int k) {
  static const char* const words[] = {"NONE", "CHECK", "CHECKPLUS", "CHECKDESC", "CHECKGROUP"};
  // The setters store check values without a range check, so a value such as 5 can arrive here and
  // comes out as CheckErr.
  return k >= 0 && k <= 4 ? words[k] : "CheckErr";
}

}  // namespace

// ---- Lifetime ---------------------------------------------------------------------------------

void kelQBEModel::reset() {
  releaseLd(&answerLd_);
  // The drivers are plain handles that QbeTable does not close on destruction, so they must be
  // released before the vector is cleared.
  for (QbeTable& t : tables_) freeTable(t);
  tables_.clear();
  sortNames_.clear();
  orderNames_.clear();
  sortNums_.clear();
  orderNums_.clear();
}

void kelQBEModel::freeTable(QbeTable& t) {
  releaseLd(&t.tableLd);
  releaseLd(&t.dbLd);
}

// ---- Table images -----------------------------------------------------------------------------

SHORT kelQBEModel::newTableId() {
  // Table ids count down from 32760 and 1 is the last one given out. Zero is never an id, which
  // lets tableIdOf() and tableIdAt() return it for "no such table".
  if (nextTableId_ < 1) kelRaiseCode(kMsgClass, kQbeExhausted, "Exhausted available table ID's.");
  return nextTableId_--;
}

int kelQBEModel::describe(QbeTable* t, const char* name) {
  t->name = cut(name, 260);
  int r = fullNameOf(name, &t->fullName);
  if (r) return r;
  const char* ext = GetExtension(t->fullName.c_str());
  // This refusal comes before the table is opened, so it can return directly without going through
  // the cleanup in fail.
  if (ext && strcasecmp(ext, "QBE") == 0) {
    kelWarnCode(kMsgClass, kQbeBadExtension, "QBE");
    return kQbeBadExtension;
  }
  VNMSession* s = appSession();
  hZqeDb db = 0;
  hZqeCur cur = 0;
  // The handles are captured by reference, so one cleanup serves every later failure and closes
  // just what is open at that moment, the cursor before its database.
  auto fail = [&](int code) {
    if (cur) ZqeCloseCursor(&cur);
    if (db) VNMcloseDatabase(s, db);
    releaseLd(&t->tableLd);
    releaseLd(&t->dbLd);
    t->fields.clear();
    // What the description's failure left on the application's error stack goes.
    if (APInfo* app = AppGetInfo()) {
      OpenErrorStack(app);
      ClearErrorStack(app);
      CloseErrorStackNoShow(app, nullptr);
    }
    return code;
  };
  // After a failed open both handles are set to zero, so that fail does not try to close them.
  if ((r = VNMopenDBandTable(s, t->name.c_str(), nullptr, &db, &cur, 0)) != 0) {
    cur = 0;
    db = 0;
    return fail(r);
  }
  ZqeCursorProps p{};
  if ((r = ZqeGetCursorProps(cur, &p)) != 0) return fail(r);
  t->typeName = p.tableType;
  // The full name takes the extension of the table type the engine reports, because tableIdOf()
  // searches by full names with .DB or .DBF added. Other table types keep the name as it was
  // expanded.
  if (strcasecmp(p.tableType, "VANDREL") == 0)
    t->fullName = withExtension(t->fullName, ".DB");
  else if (strcasecmp(p.tableType, "DBASE") == 0)
    t->fullName = withExtension(t->fullName, ".DBF");
  // The driver has to be open before the field names are read, since the conversion below is given
  // its handle. Without a driver name the handle stays 0.
  if (p.langDriver[0]) ZqeOpenLangDriver(p.langDriver, &t->tableLd);
  // Not built: the database language driver of a server database (engine function 991); the
  // databases this engine opens are file databases, whose tables carry their own driver.
  std::vector<ZqeFieldDesc> d(p.fields);
  if (!d.empty()) ZqeGetFieldDescs(cur, d.data());
  for (const ZqeFieldDesc& f : d) {
    char ansi[64] = {};
    // The engine's names are in the OEM character set; they are stored as ANSI, which is what
    // fieldNumberOf() compares with and the dump prints.
    VNMoemToAnsiLd(f.name, ansi, DWORD(t->tableLd));
    t->fields.push_back(ansi);
  }
  // Only the cursor and the database are closed on success. The language driver stays open and
  // belongs to the table image until freeTable().
  ZqeCloseCursor(&cur);
  VNMcloseDatabase(s, db);
  t->rows.clear();
  t->nextRowId = 32760;
  return 0;
}

int kelQBEModel::appendTable(const char* name, SHORT* id) {
  *id = 0;
  // The image is built in a local and joins the model only when describe() succeeds. A failure
  // leaves tables_ as it was, but the table id taken for it is used up.
  QbeTable t;
  t.id = newTableId();
  int r = describe(&t, name);
  if (r) {
    freeTable(t);
    // The describe() code reaches the caller only for the first table; once the model holds
    // others, a failure is reported as kQbeUnexpected. insertTable() passes the code through in
    // both cases.
    return tables_.empty() ? r : kQbeUnexpected;
  }
  *id = t.id;
  // The move copies the raw driver handles, so from here the entry in tables_ owns them. This
  // works because QbeTable has no destructor that closes them; adding one would release the
  // drivers when t goes out of scope.
  tables_.push_back(std::move(t));
  return 0;
}

int kelQBEModel::insertTable(const char* name, SHORT before, SHORT* id) {
  *id = 0;
  // With no tables there is nothing to insert before, so the given id is ignored and the table
  // becomes the first.
  if (tables_.empty()) return appendTable(name, id);
  size_t at = 0;
  while (at < tables_.size() && tables_[at].id != before) ++at;
  // An unknown id is refused before newTableId() runs, so it uses up no table id.
  if (at == tables_.size()) {
    kelWarnCodeNumber(kMsgClass, kQbeNoTableId, before);
    return kQbeNoTableId;
  }
  QbeTable t;
  t.id = newTableId();
  int r = describe(&t, name);
  if (r) {
    freeTable(t);
    return r;
  }
  *id = t.id;
  tables_.insert(tables_.begin() + long(at), std::move(t));
  return 0;
}

int kelQBEModel::removeTable(SHORT id) {
  if (tables_.empty()) return kQbeExhausted;
  for (size_t i = 0; i < tables_.size(); i++)
    if (tables_[i].id == id) {
      // The handles are released before the erase, which would otherwise drop them while still
      // open.
      freeTable(tables_[i]);
      tables_.erase(tables_.begin() + long(i));
      return 0;
    }
  kelWarnCodeNumber(kMsgClass, kQbeNoTableId, id);
  return kQbeNoTableId;
}

SHORT kelQBEModel::tableIdOf(const char* name) {
  if (tables_.empty() || !name) return 0;
  std::string full;
  if (fullNameOf(name, &full)) return 0;
  auto match = [&](const std::string& n) -> SHORT {
    // The comparison ignores case and the first match wins, so with two images of the same table
    // the earlier one's id is returned.
    for (const QbeTable& t : tables_)
      if (strcasecmp(t.fullName.c_str(), n.c_str()) == 0) return t.id;
    return 0;
  };
  // The name is tried as expanded, then with .DB, then with its own extension taken off and .DBF
  // added. A name given without extension can thus find either type, with .DB going first.
  if (SHORT id = match(full)) return id;
  if (SHORT id = match(withExtension(full, ".DB"))) return id;
  char bare[VNM_PATH_MAX + 2] = {};
  std::strncpy(bare, full.c_str(), VNM_PATH_MAX);
  RemoveExtension(bare);
  return match(withExtension(bare, ".DBF"));
}

SHORT kelQBEModel::tableIdAt(int ordinal) const {
  // Ordinals are 1-based and those below 1 mean the first table: with two tables, 0 and 1 give the
  // first, 2 the second, and 3 gives 0.
  if (tables_.empty() || ordinal > int(tables_.size())) return 0;
  return tables_[ordinal < 1 ? 0 : size_t(ordinal - 1)].id;
}

int kelQBEModel::tableNoOf(SHORT id) const {
  for (size_t i = 0; i < tables_.size(); i++)
    if (tables_[i].id == id) return int(i + 1);
  return 0;
}

int kelQBEModel::fieldNumberOf(SHORT table, const char* field) const {
  const QbeTable* t = find(table);
  if (!t || !field) return 0;
  for (size_t i = 0; i < t->fields.size(); i++)
    if (strcasecmp(t->fields[i].c_str(), field) == 0) return int(i + 1);
  return 0;
}

const QbeTable* kelQBEModel::table(SHORT id) const { return find(id); }

QbeTable* kelQBEModel::find(SHORT id) {
  for (QbeTable& t : tables_)
    if (t.id == id) return &t;
  return nullptr;
}
const QbeTable* kelQBEModel::find(SHORT id) const {
  for (const QbeTable& t : tables_)
    if (t.id == id) return &t;
  return nullptr;
}
QbeTable* kelQBEModel::findWarn(SHORT id) {
  QbeTable* t = find(id);
  if (!t) kelWarnCodeNumber(kMsgClass, kQbeNoTableId, id);
  return t;
}

// ---- Rows -------------------------------------------------------------------------------------

namespace {
SHORT newRowId(QbeTable* t) {
  // Row ids count down from 32760 separately in each table, so two tables can hold the same row id
  // and a row is identified only together with its table. They stay positive and never clash with
  // -1, the mark for the first row.
  if (t->nextRowId < 1) kelRaiseCode(kMsgClass, kQbeExhausted, "Exhausted available Row ID's.");
  return t->nextRowId--;
}
void clearCellChecks(QbeRow* r) {
  // Only the checks go; the cells and their criteria stay.
  for (QbeCell& c : r->cells) c.check = 0;
}
}  // namespace

QbeRow* kelQBEModel::rowOf(QbeTable* t, SHORT row, bool appendFirst, bool warn) {
  // The returned pointer refers into the rows vector, so it holds only until a row is added or
  // removed.
  if (row == -1) {
    if (t->rows.empty()) {
      if (!appendFirst) {
        if (warn) kelWarnCodeNumber(kMsgClass, kQbeNoRow, row);
        return nullptr;
      }
      QbeRow r;
      r.id = newRowId(t);
      t->rows.push_back(r);
    }
    return &t->rows.front();
  }
  // An id other than -1 must match an existing row; appendFirst never creates a row for an unknown
  // id.
  for (QbeRow& r : t->rows)
    if (r.id == row) return &r;
  if (warn) kelWarnCodeNumber(kMsgClass, kQbeNoRow, row);
  return nullptr;
}

int kelQBEModel::appendRow(SHORT table, SHORT* id) {
  *id = 0;
  QbeTable* t = findWarn(table);
  if (!t) return kQbeNoTableId;
  QbeRow r;
  r.id = newRowId(t);
  t->rows.push_back(r);
  *id = r.id;
  return 0;
}

int kelQBEModel::insertRow(SHORT table, SHORT before, SHORT* id) {
  *id = 0;
  QbeTable* t = findWarn(table);
  if (!t) return kQbeNoTableId;
  if (t->rows.empty()) return appendRow(table, id);
  size_t at = 0;
  while (at < t->rows.size() && t->rows[at].id != before) ++at;
  // Here an unknown row id gives the code without a warning, and no row id is used up.
  if (at == t->rows.size()) return kQbeNoRow;
  QbeRow r;
  r.id = newRowId(t);
  t->rows.insert(t->rows.begin() + long(at), r);
  *id = r.id;
  return 0;
}

int kelQBEModel::removeRow(SHORT table, SHORT row) {
  QbeTable* t = findWarn(table);
  if (!t) return kQbeNoTableId;
  for (size_t i = 0; i < t->rows.size(); i++)
    if (t->rows[i].id == row) {
      t->rows.erase(t->rows.begin() + long(i));
      return 0;
    }
  return kQbeUnexpected;
}

SHORT kelQBEModel::rowIdAt(SHORT table, int ordinal) const {
  const QbeTable* t = find(table);
  if (!t || t->rows.empty() || ordinal > int(t->rows.size())) return 0;
  return t->rows[ordinal < 1 ? 0 : size_t(ordinal - 1)].id;
}

int kelQBEModel::rowNoOf(SHORT table, SHORT row) const {
  const QbeTable* t = find(table);
  if (!t) return 0;
  for (size_t i = 0; i < t->rows.size(); i++)
    if (t->rows[i].id == row) return int(i + 1);
  return 0;
}

int kelQBEModel::setRowOp(SHORT table, SHORT row, int op) {
  QbeTable* t = findWarn(table);
  if (!t) return kQbeNoTableId;
  QbeRow* r = rowOf(t, row, true, true);
  if (!r) return kQbeNoRow;
  r->op = op;
  // Taking the operator away also clears the checks of the row's cells, while the row's own check
  // stays as it is.
  if (op == 0) clearCellChecks(r);
  return 0;
}

int kelQBEModel::getRowOp(SHORT table, SHORT row, int* op) {
  *op = 0;
  QbeTable* t = findWarn(table);
  if (!t) return kQbeNoTableId;
  QbeRow* r = rowOf(t, row, false, true);
  if (!r) return kQbeNoRow;
  *op = r->op;
  return 0;
}

int kelQBEModel::checkRow(SHORT table, SHORT row, int check) {
  QbeTable* t = findWarn(table);
  if (!t) return kQbeNoTableId;
  QbeRow* r = rowOf(t, row, true, true);
  if (!r) return kQbeNoRow;
  r->check = check;
  if (check == 0) clearCellChecks(r);
  return 0;
}

// ---- Cells ------------------------------------------------------------------------------------

bool kelQBEModel::checkFieldNumber(const QbeTable* t, int field, bool warn) const {
  if (field >= 1 && field <= t->fieldCount()) return true;
  if (warn) kelWarnCodeNumber(kMsgClass, kQbeNoField, field);
  return false;
}

QbeCell* kelQBEModel::cellOf(QbeRow* r, int field, bool create) {
  // Cells are kept in ascending field order. With cells for fields 2 and 5, asking for field 3
  // stops at index 1, inserts there, and the renumbering gives positions 1, 2, 3. The pointer
  // returned is valid only until the next cell is inserted.
  size_t at = 0;
  while (at < r->cells.size() && r->cells[at].field < field) ++at;
  if (at < r->cells.size() && r->cells[at].field == field) return &r->cells[at];
  if (!create) return nullptr;
  QbeCell c;
  c.field = field;
  r->cells.insert(r->cells.begin() + long(at), c);
  for (size_t i = 0; i < r->cells.size(); i++) r->cells[i].position = int(i + 1);
  return &r->cells[at];
}

int kelQBEModel::checkField(SHORT table, SHORT row, int field, int check) {
  QbeTable* t = findWarn(table);
  if (!t) return kQbeNoTableId;
  if (!checkFieldNumber(t, field, true)) return kQbeNoField;
  QbeRow* r = rowOf(t, row, true, true);
  if (!r) return kQbeNoRow;
  // A field check that differs from the row check breaks the row check up. With three fields, row
  // check 1 and no cells, setting field 2 to 3 creates three cells with check 1, then changes the
  // second, leaving 1, 3, 1. An equal value leaves the row check in place.
  if (r->check && r->check != check) {
    // The row check spreads over the fields that have no check of their own.
    for (int f = 1; f <= t->fieldCount(); f++)
      if (!cellOf(r, f, false)) cellOf(r, f, true)->check = r->check;
    for (QbeCell& c : r->cells) c.position = c.field;
    // The row check must go, because dumpLines() prints it for every field while it is set and
    // would hide the new field check.
    r->check = 0;
  }
  cellOf(r, field, true)->check = check;
  return 0;
}

int kelQBEModel::clearCheck(SHORT table, SHORT row, int field) {
  QbeTable* t = findWarn(table);
  if (!t) return kQbeNoTableId;
  if (!checkFieldNumber(t, field, true)) return kQbeNoField;
  QbeRow* r = rowOf(t, row, true, true);
  if (!r) return kQbeNoRow;
  cellOf(r, field, true)->check = 0;
  return 0;
}

int kelQBEModel::getCheck(SHORT table, SHORT row, int field, int* check) {
  *check = 0;
  QbeTable* t = findWarn(table);
  if (!t) return kQbeNoTableId;
  if (!checkFieldNumber(t, field, true)) return kQbeNoField;
  // Reading with row -1 appends a first row to a table that has none, so this call can change the
  // model.
  QbeRow* r = rowOf(t, row, true, false);
  if (!r) return kQbeNoRow;
  QbeCell* c = cellOf(r, field, false);
  if (!c) return kQbeNoField;
  *check = c->check;
  return 0;
}

int kelQBEModel::setCriteria(SHORT table, SHORT row, int field, const char* text) {
  QbeTable* t = findWarn(table);
  if (!t) return kQbeNoTableId;
  if (!checkFieldNumber(t, field, true)) return kQbeNoField;
  if (!text) return kQbeBlankValue;
  // Exactly 300 bytes still pass. The test stands before rowOf(), so a refused text adds neither a
  // row nor a cell.
  if (std::strlen(text) > 300) return kStringTooLong;
  QbeRow* r = rowOf(t, row, true, false);
  if (!r) return kQbeNoRow;
  QbeCell* c = cellOf(r, field, true);
  c->criteria = text;
  // The flag is kept apart from the text because an empty string can be stored: getCriteria() then
  // reports criteria as present, while hasCriteria() answers false.
  c->hasCriteria = true;
  return 0;
}

int kelQBEModel::getCriteria(SHORT table, SHORT row, int field, std::string* text, bool* has) {
  text->clear();
  *has = false;
  QbeTable* t = findWarn(table);
  if (!t) return kQbeNoTableId;
  if (!checkFieldNumber(t, field, true)) return kQbeNoField;
  QbeRow* r = rowOf(t, row, true, false);
  if (!r) return kQbeNoRow;
  QbeCell* c = cellOf(r, field, false);
  if (!c) return kQbeNoField;
  *has = c->hasCriteria;
  if (c->hasCriteria) *text = c->criteria;
  return 0;
}

bool kelQBEModel::hasCriteria(SHORT table, SHORT row, int field) {
  QbeTable* t = find(table);
  if (!t || !checkFieldNumber(t, field, false)) return false;
  QbeRow* r = rowOf(t, row, true, false);
  if (!r) return false;
  QbeCell* c = cellOf(r, field, false);
  return c && c->hasCriteria && !c->criteria.empty();
}

int kelQBEModel::removeCriteria(SHORT table, SHORT row, int field) {
  QbeTable* t = findWarn(table);
  if (!t) return kQbeNoTableId;
  if (!checkFieldNumber(t, field, true)) return kQbeNoField;
  QbeRow* r = rowOf(t, row, true, false);
  if (!r) return kQbeNoRow;
  QbeCell* c = cellOf(r, field, false);
  if (!c) return 0;
  if (!c->hasCriteria) return kQbeNoField;
  c->hasCriteria = false;
  c->criteria.clear();
  return 0;
}

// ---- Answer options ---------------------------------------------------------------------------

std::string kelQBEModel::defaultAnswerName() { return std::string(":") + VNMprivateString() + ":ANSWER"; }

bool kelQBEModel::setAnswerName(const char* name) {
  // A null or empty name drops the stored one, after which getAnswerName() falls back to the
  // default.
  if (!name || !*name) {
    answerName_.clear();
    return true;
  }
  std::string n = cut(name, 259);
  // The validation may rewrite n into the private alias, so the result is what gets stored, while
  // the warning shows the name as given.
  if (!kelQBEValidAnswerName(&n)) {
    kelWarnCode(kMsgClass, kQbeBadAnswerName, name);
    return false;
  }
  answerName_ = cut(n, 260);
  return true;
}

std::string kelQBEModel::getAnswerName() const {
  // The default is worked out at each call, not stored, so it follows the private directory in
  // force at that time.
  return cut(answerName_.empty() ? defaultAnswerName() : answerName_, 259);
}

bool kelQBEModel::setNames(kelDatum* array, std::vector<std::string>* names, std::vector<WORD>* nums) {
  // The old lists go first, so a failure further down leaves both empty instead of restoring the
  // previous order.
  names->clear();
  nums->clear();
  kelDatum* a = kelResolveOperand(array);
  const std::uint32_t n = kelArrayCount(a);
  std::vector<std::string> got;
  for (std::uint32_t i = 0; i < n; i++) {
    Temp s(kelInitString);
    try {
      // Assigning to a string temporary converts the element. An element that cannot be converted
      // raises a script error, which ends here as false; an unassigned one fails the same way
      // below.
      kelAssign(s.v(), kelArrayElementAt(a, i, 0), 0);
    } catch (const kelScriptError&) {
      return false;
    }
    if (!kelIsAssigned(s.v())) return false;
    got.push_back(kelTextOf(s.v()) ? kelTextOf(s.v()) : "");
  }
  *names = std::move(got);
  // The numbers run parallel to the names and start at zero, one for each name.
  nums->assign(names->size(), 0);
  return true;
}

bool kelQBEModel::getNames(kelDatum* array, const std::vector<std::string>& names, const char* method) const {
  kelDatum* a = kelResolveOperand(array);
  if (!kelArrayIsResizable(a)) {
    kelWarnCode2(kMsgClass, kQbeNotResizable, "Query", method);
    return false;
  }
  // The array takes exactly the length of the list, so older elements beyond it disappear and an
  // empty list leaves an empty array.
  kelArrayReSize(a, std::uint32_t(names.size()));
  for (size_t i = 0; i < names.size(); i++) {
    Temp s(kelInitString);
    kelAssignString(s.v(), names[i].c_str());
    kelArrayStoreAt(a, std::uint32_t(i), s.v());
  }
  return true;
}

// ---- The dump ---------------------------------------------------------------------------------

std::vector<std::string> kelQBEModel::dumpLines() const {
  std::vector<std::string> lines;
  for (const QbeTable& t : tables_) {
    int ordinal = 0;
    for (const QbeRow& r : t.rows) {
      ++ordinal;
      struct Item {
        int field, check;
        std::string criteria;
      };
      std::vector<Item> items;
      // A row check produces one line for each field of the table, with criteria taken from the
      // field's cell if it has any. Without a row check only fields that have a cell appear, each
      // with its own check.
      if (r.check) {
        for (int f = 1; f <= t.fieldCount(); f++) {
          Item it{f, r.check, ""};
          for (const QbeCell& c : r.cells)
            if (c.field == f && c.hasCriteria) it.criteria = c.criteria;
          items.push_back(it);
        }
      } else {
        for (const QbeCell& c : r.cells) items.push_back({c.field, c.check, c.hasCriteria ? c.criteria : ""});
      }
      for (const Item& it : items) {
        // This guards the index into the field names below.
        if (it.field < 1 || it.field > t.fieldCount()) continue;
        char head[2048];
        // The line holds table name, table id, row ordinal, row id, field, check word and quoted
        // criteria, such as CUST|32760|1|32760|Name|CHECK|"> 5". The ordinal starts again at 1 for
        // each table.
        std::snprintf(head, sizeof head, "%s|%d|%d|%d|%s|", t.name.c_str(), t.id, ordinal, r.id,
                      t.fields[size_t(it.field - 1)].c_str());
        std::string line = head;
        line += checkWord(it.check);
        line += "|\"" + it.criteria + "\"";
        lines.push_back(cut(line, 2047));
      }
    }
  }
  return lines;
}

bool kelQBEModel::dump(const char* fileName) const {
  if (!fileName) return false;
  // An existing file is replaced, and a model without rows leaves an empty one.
  HANDLE f = CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  for (const std::string& l : dumpLines()) {
    std::string out = l + "\r\n";
    DWORD wrote = 0;
    WriteFile(f, out.data(), DWORD(out.size()), &wrote, nullptr);
  }
  CloseHandle(f);
  return true;
}

}  // namespace keldb
