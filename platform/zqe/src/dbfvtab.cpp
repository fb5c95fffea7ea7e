// dBASE tables in the engine: the table file exposed to SQLite as the virtual table
// "records" of a private connection, so cursors, filters and statements read and write the
// file itself (no copy of the records is kept); deleted records keep their flag and are not
// shown, and writes inside a savepoint are undone from a log of the records' former bytes.
#define _FILE_OFFSET_BITS 64
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "core.h"
#include "vtabrecords.h"
#include "dbase.h"
#include "langdrv.h"
#include "vrplat/hostpath.h"
#include "win32/textconv.h"

namespace zqe {

namespace dbfvtab {

using Undo = DbaseTable::Entry;

struct VTab {
  sqlite3_vtab base{};
  DbaseTable* owner = nullptr;
};

struct VCursor {
  sqlite3_vtab_cursor base{};
  DbaseTable* dt = nullptr;
  DWORD n = 0, last = 0;  // current record, last record of the walk
  std::vector<BYTE> rec;
  bool ordered = false;  // plan 2: the records come from 'walk'
  bool deletedToo = false;  // the statement asks for the records flagged deleted as well
  DbaseWalk walk;
};

// The hidden column telling the records flagged deleted.
int DeletedColumn(const DbaseTable& dt) { return int(dt.file.header().fields.size() + dt.sortCols.size()); }

// Plan 2: the next record of the walk that is not deleted; false at its end (n past last).
bool SeekOrdered(VCursor* c) {
  for (;;) {
    DWORD n = c->walk.Next();
    if (!n) {
      c->n = 1;
      c->last = 0;
      return true;
    }
    if (!c->dt->file.Read(n, c->rec.data())) continue;  // gone since the keys were made
    if (c->rec[0] == '*' && !c->deletedToo) continue;
    c->n = c->last = n;
    return true;
  }
}

// The record of a walk that is not deleted, from n on.
bool Seek(VCursor* c) {
  auto& f = c->dt->file;
  for (; c->n <= c->last; c->n++) {
    if (!f.Read(c->n, c->rec.data())) return false;
    if (c->rec[0] != '*' || c->deletedToo) return true;
  }
  return false;
}

std::string Trimmed(const BYTE* p, size_t n) {
  size_t b = 0;
  while (b < n && p[b] == ' ') b++;
  while (n > b && (p[n - 1] == ' ' || p[n - 1] == 0)) n--;
  return std::string(reinterpret_cast<const char*>(p + b), n - b);
}

DWORD MemoBlock(const BYTE* p) {
  std::string s = Trimmed(p, 10);
  if (s.empty()) return 0;
  DWORD v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return 0;
    v = v * 10 + DWORD(ch - '0');
    if (v > 0x7FFFFFFF) return 0;
  }
  return v;
}

int ColumnValue(DbaseTable* dt, const BYTE* rec, int i, sqlite3_context* ctx) {
  DbaseCell cell;
  if (DbaseCellOf(*dt, rec, i, cell)) {
    switch (cell.kind) {
      case SQLITE_INTEGER: sqlite3_result_int64(ctx, cell.i); break;
      case SQLITE_FLOAT: sqlite3_result_double(ctx, cell.d); break;
      case SQLITE_TEXT:
        sqlite3_result_text(ctx, cell.bytes.data(), int(cell.bytes.size()), SQLITE_TRANSIENT);
        break;
      case SQLITE_BLOB:
        sqlite3_result_blob(ctx, cell.bytes.data(), int(cell.bytes.size()), SQLITE_TRANSIENT);
        break;
      default: sqlite3_result_null(ctx); break;
    }
    return SQLITE_OK;
  }
  if (size_t(i) >= dt->file.header().fields.size()) return sqlite3_result_null(ctx), SQLITE_OK;
  const dbf::FieldDef& fd = dt->file.header().fields[size_t(i)];
  // Memo kinds: the block's contents.
  if (sqlite3_vtab_nochange(ctx)) return SQLITE_OK;
  DWORD block = MemoBlock(rec + fd.offset);
  if (!block) return sqlite3_result_null(ctx), SQLITE_OK;
  std::string m;
  if (dt->file.ReadMemo(block, m)) return SQLITE_CORRUPT;
  if (fd.type == 'M') {
    std::string u = ToUtf8(*dt->owner, m.data(), m.size());
    sqlite3_result_text(ctx, u.data(), int(u.size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_result_blob(ctx, m.data(), int(m.size()), SQLITE_TRANSIENT);
  }
  return SQLITE_OK;
}

// A number as a numeric field of that width and decimals holds it, right-aligned; false
// when it does not fit. Digits past the fifteenth significant one, which a double does not
// hold, are written as zeros rather than as the binary fraction's expansion.
bool NumberText(double x, int width, int decimals, std::string& out) {
  if (!std::isfinite(x)) return false;
  char buf[400];
  int exp10 = x == 0 ? 0 : int(std::floor(std::log10(std::fabs(x))));
  int n;
  if (decimals <= 14 - exp10) {
    n = std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
  } else {
    // Fifteen significant digits, then zeros to the field's decimals.
    char e[40];
    std::snprintf(e, sizeof e, "%.14e", x);
    const char* mark = std::strchr(e, 'e');
    if (!mark) return false;
    int ex = std::atoi(mark + 1);
    std::string digits;
    for (const char* q = e; q < mark; q++)
      if (*q >= '0' && *q <= '9') digits += *q;
    std::string whole, frac;
    for (int pos = std::max(ex, 0); pos >= -decimals; pos--) {
      int k = ex - pos;  // the digit's index in 'digits'
      char ch = k >= 0 && k < int(digits.size()) ? digits[size_t(k)] : '0';
      (pos >= 0 ? whole : frac) += ch;
    }
    std::string t = (x < 0 ? "-" : "") + whole + (decimals ? "." + frac : "");
    n = int(t.size());
    if (size_t(n) >= sizeof buf) return false;
    std::memcpy(buf, t.c_str(), t.size() + 1);
  }
  if (n < 0 || n > width) return false;
  out.assign(size_t(width - n), ' ');
  out.append(buf, size_t(n));
  return true;
}

// Puts value v into field i of a record; SQLITE_MISMATCH when it does not fit.
int PutValue(DbaseTable* dt, BYTE* rec, int i, sqlite3_value* v) {
  const dbf::FieldDef& fd = dt->file.header().fields[size_t(i)];
  BYTE* p = rec + fd.offset;
  if (sqlite3_value_nochange(v)) return SQLITE_OK;  // the stored bytes stay
  bool blank = sqlite3_value_type(v) == SQLITE_NULL;
  std::memset(p, ' ', fd.length);
  if (blank) return SQLITE_OK;
  switch (fd.type) {
    case 'C': {
      const char* u = reinterpret_cast<const char*>(sqlite3_value_text(v));
      std::vector<char> b(size_t(fd.length) + 1, 0);
      FromUtf8(*dt->owner, u ? u : "", u ? std::strlen(u) : 0, b.data(), b.size());
      size_t n = strnlen(b.data(), fd.length);
      std::memcpy(p, b.data(), n);
      return SQLITE_OK;
    }
    case 'N':
    case 'F': {
      std::string text;
      if (!NumberText(sqlite3_value_double(v), fd.length, fd.decimals, text)) return SQLITE_MISMATCH;
      std::memcpy(p, text.data(), text.size());
      return SQLITE_OK;
    }
    case 'D': {
      char t[9];
      if (!TextOfDate(LONG(sqlite3_value_int64(v)), t)) return SQLITE_MISMATCH;
      std::memcpy(p, t, 8);
      return SQLITE_OK;
    }
    case 'L': p[0] = sqlite3_value_int64(v) ? 'T' : 'F'; return SQLITE_OK;
    default: {
      std::string data;
      if (fd.type == 'M') {
        const char* u = reinterpret_cast<const char*>(sqlite3_value_text(v));
        size_t len = size_t(sqlite3_value_bytes(v));
        data = u ? Utf8ToDriver(dt->owner->ld, u, len) : std::string();
      } else {
        const char* b = static_cast<const char*>(sqlite3_value_blob(v));
        data.assign(b ? b : "", b ? size_t(sqlite3_value_bytes(v)) : 0);
      }
      DWORD block = 0;
      if (ZqeResult r = dt->file.WriteMemo(data, &block))
        return r == ZQE_NOTATABLE ? SQLITE_CORRUPT : r == ZQE_INVALIDPARAM ? SQLITE_MISMATCH : SQLITE_IOERR;
      if (block) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%10u", unsigned(block));
        std::memcpy(p, buf, 10);
      }
      return SQLITE_OK;
    }
  }
}

int xConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char** err) {
  auto* dt = static_cast<DbaseTable*>(aux);
  return DeclareRecords<VTab>(db, DbaseColumns(*dt), dt, out, err);
}
int xDisconnect(sqlite3_vtab* v) { return DropRecords<VTab>(v); }

// A condition on the hidden column of deleted records (a cursor that shows them): the plan
// delivers them too (flag 16 of the plan's number).
void DeletedToo(const DbaseTable& dt, sqlite3_index_info* info) {
  for (int i = 0; i < info->nConstraint; i++)
    if (info->aConstraint[i].iColumn == DeletedColumn(dt)) info->idxNum |= 16;
}

// Plan 1: one record by its number; plan 0: every record in file order; plan 2: the
// records an index's order holds within bounds, in that order.
int xBestIndex(sqlite3_vtab* v, sqlite3_index_info* info) {
  auto* dt = reinterpret_cast<VTab*>(v)->owner;
  if (PlanOneRow(info)) return DeletedToo(*dt, info), SQLITE_OK;
  info->idxNum = 0;
  info->estimatedRows = std::max<sqlite3_int64>(1, dt->file.header().count);
  info->estimatedCost = double(info->estimatedRows) * 2;
  // File order is record-number order.
  if (info->nOrderBy == 1 && info->aOrderBy[0].iColumn == -1 && !info->aOrderBy[0].desc) info->orderByConsumed = 1;
  // Plan 2: through the order of an index, when it gives the order or bounds asked for.
  PlanDbaseOrder(*dt, info);
  DeletedToo(*dt, info);
  return SQLITE_OK;
}

int xOpen(sqlite3_vtab* v, sqlite3_vtab_cursor** out) {
  auto* c = new VCursor;
  c->dt = reinterpret_cast<VTab*>(v)->owner;
  c->rec.resize(c->dt->file.header().recordLength);
  *out = &c->base;
  return SQLITE_OK;
}
int xClose(sqlite3_vtab_cursor* c) {
  delete reinterpret_cast<VCursor*>(c);
  return SQLITE_OK;
}

int xFilter(sqlite3_vtab_cursor* cur, int idxNum, const char* idxStr, int argc, sqlite3_value** argv) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  // Another program may have appended since the last walk.
  if (ZqeResult r = c->dt->file.Refresh()) return r == ZQE_NOTATABLE ? SQLITE_CORRUPT : SQLITE_IOERR;
  DWORD count = c->dt->file.header().count;
  c->deletedToo = (idxNum & 16) != 0;
  idxNum &= ~16;
  c->ordered = idxNum == 2;
  if (c->ordered) {
    if (!c->walk.Start(*c->dt, idxStr, argc, argv)) return SQLITE_ERROR;
    SeekOrdered(c);
    return SQLITE_OK;
  }
  if (idxNum == 1 && argc == 1) {
    sqlite3_int64 n = sqlite3_value_type(argv[0]) == SQLITE_INTEGER ? sqlite3_value_int64(argv[0]) : 0;
    if (n < 1 || n > sqlite3_int64(count)) {
      c->n = 1;
      c->last = 0;
      return SQLITE_OK;
    }
    c->n = c->last = DWORD(n);
  } else {
    c->n = 1;
    c->last = count;
  }
  if (!Seek(c) && c->n <= c->last) return SQLITE_CORRUPT;
  return SQLITE_OK;
}
int xNext(sqlite3_vtab_cursor* cur) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  if (c->ordered) return SeekOrdered(c), SQLITE_OK;
  c->n++;
  if (!Seek(c) && c->n <= c->last) return SQLITE_CORRUPT;
  return SQLITE_OK;
}
int xEof(sqlite3_vtab_cursor* cur) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  return c->n > c->last;
}
int xColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  if (i == DeletedColumn(*c->dt)) return sqlite3_result_int(ctx, c->rec[0] == '*'), SQLITE_OK;
  if (i < 0 || i > DeletedColumn(*c->dt) + kDbaseKeyColumns) return sqlite3_result_null(ctx), SQLITE_OK;
  return ColumnValue(c->dt, c->rec.data(), i, ctx);
}
int xRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* id) {
  *id = reinterpret_cast<VCursor*>(cur)->n;
  return SQLITE_OK;
}

int Fail(sqlite3_vtab* v, int rc, const std::string& what) { return VtabFail(v, rc, what); }

// Record n was written (before: its bytes before, null for an append): in a transaction
// noted for its commit, else given to the index files now.
void Written(DbaseTable& dt, DWORD n, const std::vector<BYTE>* before, const BYTE* after) {
  if (dt.inTransaction) {
    dt.written.emplace(n, before ? *before : std::vector<BYTE>());
    return;
  }
  DbaseIndexesFollow(dt, {{n, before ? before->data() : nullptr, after}});
}

int xUpdate(sqlite3_vtab* v, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
  auto* dt = reinterpret_cast<VTab*>(v)->owner;
  dbf::File& f = dt->file;
  if (!f.writable()) return Fail(v, SQLITE_READONLY, "read only");
  const dbf::Header& h = f.header();
  std::vector<BYTE> rec(h.recordLength, ' ');
  bool del = argc == 1, insert = argc > 1 && sqlite3_value_type(argv[0]) == SQLITE_NULL;
  DWORD n = 0;
  if (!insert) {
    sqlite3_int64 id = sqlite3_value_int64(argv[0]);
    // A record flagged deleted is edited only by a cursor that shows it (SQLite finds it
    // for no other), and stays deleted.
    if (id < 1 || id > sqlite3_int64(h.count) || !f.Read(DWORD(id), rec.data()) || (del && rec[0] == '*'))
      return Fail(v, SQLITE_CORRUPT, "no such record");
    n = DWORD(id);
    if (!del && sqlite3_value_int64(argv[1]) != id) return Fail(v, SQLITE_CONSTRAINT, "record numbers stay");
  }
  Undo u;
  if (insert) {
    u.count = h.count;
  } else {
    u.record = n;
    u.bytes = rec;
  }
  if (del) {
    rec[0] = '*';
  } else {
    if (insert) rec[0] = ' ';
    for (size_t i = 0; i < h.fields.size(); i++)
      if (int rc = PutValue(dt, rec.data(), int(i), argv[2 + i])) return Fail(v, rc, "value does not fit");
  }
  ZqeResult r = insert ? f.Append(rec.data(), &n) : f.Write(n, rec.data());
  if (r) return Fail(v, r == ZQE_NOTATABLE ? SQLITE_CORRUPT : SQLITE_IOERR, "write failed");
  if (insert) {
    *rowid = n;
    u.count = n - 1;  // the count it was appended to (another program may have appended meanwhile)
  }
  DbaseOrdersFollow(*dt, n, insert ? nullptr : u.bytes.data(), rec.data());
  Written(*dt, n, insert ? nullptr : &u.bytes, rec.data());
  if (dt->inTransaction) dt->undo.push_back(std::move(u));
  return SQLITE_OK;
}

void UndoTo(DbaseTable* dt, size_t mark) {
  if (dt->undo.size() > mark) DropDbaseOrders(*dt);  // made again when next walked
  while (dt->undo.size() > mark) {
    Undo& u = dt->undo.back();
    if (u.record)
      dt->file.Write(u.record, u.bytes.data());
    else
      dt->file.TakeBack(u.count + 1);
    dt->undo.pop_back();
  }
}

int xBegin(sqlite3_vtab* v) {
  auto* dt = reinterpret_cast<VTab*>(v)->owner;
  dt->inTransaction = true;
  dt->undo.clear();
  dt->marks.clear();
  return SQLITE_OK;
}
int xSync(sqlite3_vtab*) { return SQLITE_OK; }
int xCommit(sqlite3_vtab* v) {
  auto* dt = reinterpret_cast<VTab*>(v)->owner;
  dt->inTransaction = false;
  dt->undo.clear();
  dt->marks.clear();
  CommitDbaseWrites(*dt);
  return SQLITE_OK;
}
int xRollback(sqlite3_vtab* v) {
  auto* dt = reinterpret_cast<VTab*>(v)->owner;
  // The records are as they were, but for one kept, flagged deleted, because another program
  // appended after it: its keys go into the index files.
  UndoTo(dt, 0);
  return xCommit(v);
}
int xSavepoint(sqlite3_vtab* v, int i) {
  auto* dt = reinterpret_cast<VTab*>(v)->owner;
  dt->marks.resize(size_t(i) + 1, dt->undo.size());
  dt->marks[size_t(i)] = dt->undo.size();
  return SQLITE_OK;
}
int xRelease(sqlite3_vtab* v, int i) {
  auto* dt = reinterpret_cast<VTab*>(v)->owner;
  if (size_t(i) < dt->marks.size()) dt->marks.resize(size_t(i));
  return SQLITE_OK;
}
int xRollbackTo(sqlite3_vtab* v, int i) {
  auto* dt = reinterpret_cast<VTab*>(v)->owner;
  // A savepoint opened before the table joined the transaction (SQLite numbers it -1):
  // every write since the table joined is undone.
  if (i < 0) {
    UndoTo(dt, 0);
    dt->marks.clear();
    return SQLITE_OK;
  }
  if (size_t(i) < dt->marks.size()) {
    UndoTo(dt, dt->marks[size_t(i)]);
    dt->marks.resize(size_t(i) + 1);
  }
  return SQLITE_OK;
}

// A statement's connection holds the table it reads for as long as the virtual table lives.
struct Held {
  std::shared_ptr<Table> t;
};
int xConnectHeld(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
  return xConnect(db, static_cast<Held*>(aux)->t->dbase.get(), argc, argv, out, err);
}

const sqlite3_module kModule = {
    2,       xConnect,  xConnect, xBestIndex, xDisconnect, xDisconnect, xOpen,       xClose,
    xFilter, xNext,     xEof,     xColumn,    xRowid,      xUpdate,     xBegin,      xSync,
    xCommit, xRollback, nullptr,  nullptr,    xSavepoint,  xRelease,    xRollbackTo,
};

}  // namespace dbfvtab

int DbasePutField(DbaseTable& dt, BYTE* rec, int i, sqlite3_value* v) { return dbfvtab::PutValue(&dt, rec, i, v); }

void CommitDbaseWrites(DbaseTable& dt) {
  // Some thousands of records at a time, so that a long batch holds no more of them (nor
  // of the index pages they change) than that.
  constexpr size_t kChunk = 8192;
  const dbf::Header& h = dt.file.header();
  std::vector<BYTE> now;
  std::vector<DbaseWrite> writes;
  for (auto at = dt.written.begin(); at != dt.written.end();) {
    writes.clear();
    now.assign(kChunk * h.recordLength, 0);
    for (size_t k = 0; k < kChunk && at != dt.written.end(); k++, ++at) {
      BYTE* bytes = now.data() + k * h.recordLength;
      // A record appended and taken back again has no bytes now.
      bool there = at->first <= h.count && dt.file.Read(at->first, bytes);
      writes.push_back({at->first, at->second.empty() ? nullptr : at->second.data(), there ? bytes : nullptr});
    }
    DbaseIndexesFollow(dt, writes);
  }
  dt.written.clear();
}

bool DateOfText(const BYTE* p, LONG* day) {
  int v[3] = {0, 0, 0};
  const int w[3] = {4, 2, 2};
  const BYTE* q = p;
  for (int k = 0; k < 3; k++)
    for (int j = 0; j < w[k]; j++, q++) {
      if (*q < '0' || *q > '9') return false;
      v[k] = v[k] * 10 + (*q - '0');
    }
  return ZqeDateEncode(WORD(v[1]), WORD(v[2]), SHORT(v[0]), day) == ZQE_OK;
}

bool TextOfDate(LONG day, char out[9]) {
  WORD m, d;
  SHORT y;
  if (ZqeDateDecode(day, &m, &d, &y) != ZQE_OK) return false;
  std::snprintf(out, 9, "%04d%02d%02d", int(y), int(m), int(d));
  return true;
}

bool IsDbaseTable(const Table& t) { return t.dbase != nullptr; }

bool DbaseRecordDeleted(Table& t, long long n) {
  if (!t.dbase || n < 1 || n > sqlite3_int64(t.dbase->file.header().count)) return false;
  std::vector<BYTE> rec(t.dbase->file.header().recordLength);
  return t.dbase->file.Read(DWORD(n), rec.data()) && rec[0] == '*';
}

ZqeResult UndeleteDbaseRecord(Table& t, long long n) {
  if (!t.dbase) return ZQE_INVALIDPARAM;
  DbaseTable& dt = *t.dbase;
  dbf::File& f = dt.file;
  if (!f.writable()) return ZQE_READONLYFIELD;
  if (ZqeResult r = f.Refresh()) return r;
  if (n < 1 || n > sqlite3_int64(f.header().count)) return ZQE_NOCURRREC;
  dbfvtab::Undo u;
  u.record = DWORD(n);
  u.bytes.resize(f.header().recordLength);
  if (!f.Read(u.record, u.bytes.data())) return ZQE_NOTATABLE;
  if (u.bytes[0] != '*') return ZQE_NOTSUPPORTED;  // not deleted: nothing to bring back
  std::vector<BYTE> rec = u.bytes;
  rec[0] = ' ';
  if (ZqeResult r = f.Write(u.record, rec.data())) return r;
  DbaseOrdersFollow(dt, u.record, u.bytes.data(), rec.data());
  dbfvtab::Written(dt, u.record, &u.bytes, rec.data());
  if (dt.inTransaction) dt.undo.push_back(std::move(u));
  return ZQE_OK;
}

ZqeResult ExposeDbaseTable(sqlite3* db, const std::shared_ptr<Table>& t, const std::string& name, size_t k) {
  if (!t || !t->dbase) return ZQE_INVALIDPARAM;
  static const sqlite3_module kHeld = [] {
    sqlite3_module m = dbfvtab::kModule;
    m.xCreate = m.xConnect = dbfvtab::xConnectHeld;
    return m;
  }();
  std::string module = "zqe_dbf_" + std::to_string(k);
  if (sqlite3_create_module_v2(db, module.c_str(), &kHeld, new dbfvtab::Held{t},
                               [](void* p) { delete static_cast<dbfvtab::Held*>(p); }) != SQLITE_OK)
    return ZQE_NOMEMORY;
  int rc;
  if (!Exec(db, "CREATE VIRTUAL TABLE " + name + " USING " + Quote(module), &rc)) return MapSqlite(rc);
  return ZQE_OK;
}

bool LooksLikeDbase(const std::string& path) {
  BYTE head[16] = {};
  return LooksLikeDbaseHead(head, ReadFileHead(path, head, sizeof head));
}

bool LooksLikeDbaseHead(const BYTE* head, size_t n) {
  return n >= 1 &&
         (n < 15 || (std::memcmp(head, "SQLite format 3", 15) != 0 && std::memcmp(head, "VRZQE-ENCRYPTED", 15) != 0));
}

ZqeResult LoadDbaseTable(const std::string& path, bool readOnly, std::shared_ptr<Table>& out) {
  auto t = std::make_shared<Table>();
  t->path = path;
  t->tableType = "DBASE";
  t->dbase = std::make_shared<DbaseTable>();
  DbaseTable& dt = *t->dbase;
  dt.owner = t.get();
  if (ZqeResult r = dt.file.Open(path, !readOnly)) return r;
  t->writable = dt.file.writable();
  const dbf::Header& h = dt.file.header();
  const char* drv = dbf::DriverOfCodePage(h.codePage);
  t->langDriver = drv ? drv : DbaseDefaultDriver();
  t->ld = FindDriver(t->langDriver.c_str());
  if (!t->ld) t->ld = FindDriver(kAnsiDriver);
  for (size_t i = 0; i < h.fields.size(); i++) {
    const dbf::FieldDef& fd = h.fields[i];
    Field f;
    f.desc.fieldNum = WORD(i + 1);
    std::memcpy(f.desc.name, fd.name.c_str(), fd.name.size() + 1);
    if (ZqeResult r = DBaseFieldToLogical(fd.type, fd.length, fd.decimals, f.desc)) return r ? ZQE_NOTATABLE : r;
    f.nameUtf8 = vrplat::AnsiToUtf8(f.desc.name);
    t->fields.push_back(f);
  }
  if (!LayoutTable(*t)) return ZQE_NOTATABLE;
  SetDbaseSortColumns(*t);
  if (sqlite3_open_v2(":memory:", &t->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    return ZQE_NOMEMORY;
  SetupConnection(t->db);
  if (sqlite3_create_module_v2(t->db, "zqe_dbf", &dbfvtab::kModule, &dt, nullptr) != SQLITE_OK ||
      !Exec(t->db, "CREATE VIRTUAL TABLE records USING zqe_dbf"))
    return ZQE_NOTATABLE;
  // The description the engine's other parts read: a dBASE table has no checks, rules or
  // passwords of its own.
  std::string meta =
      "CREATE TABLE zqe_table(key TEXT PRIMARY KEY, value);"
      "INSERT INTO zqe_table VALUES ('type', 'DBASE');";
  Exec(t->db, meta);
  if (ZqeResult r = LoadDbaseIndexes(*t)) return r;
  std::string cols, vals;
  for (size_t i = 0; i < t->fields.size(); i++) {
    cols += (i ? ", " : "") + Quote(t->fields[i].nameUtf8);
    vals += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  t->insertSql = "INSERT INTO records(" + cols + ") VALUES (" + vals + ")";
  t->rowSql = "SELECT " + SelectList(*t) + " FROM records WHERE rowid = ?1";
  out = std::move(t);
  return ZQE_OK;
}

ZqeResult CreateDbaseFile(const std::string& path, WORD overwrite, const ZqeCreateBlock* block) {
  if (block->fieldCount == 0 || !block->fields || block->fieldCount > 255) return ZQE_INVALIDPARAM;
  dbf::Header h;
  std::string driver = DbaseDefaultDriver();
  if (block->optParamCount && block->optParamDescs && block->optParamValues && block->optParamCount <= 64) {
    for (WORD i = 0; i < block->optParamCount; i++) {
      ZqeFieldDesc p;
      std::memcpy(&p, block->optParamDescs + i, sizeof p);
      p.name[31] = 0;
      if (strcasecmp(p.name, "LANGDRIVER") != 0) continue;
      char name[32] = {};
      const char* v = static_cast<const char*>(block->optParamValues) + p.offset;
      std::memcpy(name, v, strnlen(v, std::min<size_t>(p.length ? p.length : 31, 31)));
      if (name[0]) {
        if (!FindDriver(name) || !dbf::CodePageOfDriver(name)) return ZQE_LDNOTFOUND;
        driver = name;
      }
    }
  }
  h.codePage = dbf::CodePageOfDriver(driver.c_str());
  for (WORD i = 0; i < block->fieldCount; i++) {
    ZqeFieldDesc d;
    std::memcpy(&d, block->fields + i, sizeof d);
    d.name[31] = 0;
    dbf::FieldDef f;
    f.name = d.name;
    if (f.name.empty() || f.name.size() > 10) return ZQE_INVALIDPARAM;
    for (char ch : f.name)
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return ZQE_INVALIDPARAM;
    for (auto& o : h.fields)
      if (strcasecmp(o.name.c_str(), f.name.c_str()) == 0) return ZQE_INVALIDPARAM;
    if (ZqeResult r = DBaseFieldOfDesc(d, f.type, f.length, f.decimals)) return r;
    h.fields.push_back(f);
  }
  bool memo = h.HasMemo();
  bool binary = false;
  for (auto& f : h.fields) binary = binary || f.type == 'B' || f.type == 'G';
  h.version = binary ? 0x8B : memo ? 0x83 : 0x03;
  // A requested table level: 4 and above write the dBASE IV form.
  for (WORD i = 0; i < block->optParamCount && block->optParamDescs && block->optParamValues; i++) {
    ZqeFieldDesc p;
    std::memcpy(&p, block->optParamDescs + i, sizeof p);
    p.name[31] = 0;
    if (strcasecmp(p.name, "LEVEL") != 0) continue;
    const char* v = static_cast<const char*>(block->optParamValues) + p.offset;
    int level = std::atoi(std::string(v, strnlen(v, 8)).c_str());
    if (level >= 4) h.version = memo ? 0x8B : 0x03;
  }
  if (block->indexCount) h.mdx = 1;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!overwrite) return ZQE_FILEEXISTS;
    if (TableInUse(path)) return ZQE_TABLEINUSE;
  }
  if (ZqeResult r = dbf::File::Create(path, h)) return r;
  if (block->indexCount && block->indexes) {
    std::shared_ptr<Table> t;
    if (ZqeResult r = LoadDbaseTable(path, false, t)) return r;
    for (WORD x = 0; x < block->indexCount; x++) {
      ZqeIndexDesc d;
      std::memcpy(&d, block->indexes + x, sizeof d);
      if (ZqeResult r = AddDbaseIndex(*t, d)) return r;
    }
  }
  return ZQE_OK;
}

}  // namespace zqe
