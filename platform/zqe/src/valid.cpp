// Validity checks (required, minimum, maximum, default, picture, lookup table) and
// referential integrity between a master and a detail table. Both are kept in the table file
// (zqe_valchecks, zqe_refints) and checked on every write before the table changes.
#include <sys/time.h>

#include <cstring>
#include <ctime>
#include <functional>

#include "callbacks.h"
#include "picture.h"
#include "rowcodec.h"
#include "valid.h"
#include "vrplat/hostpath.h"

namespace zqe {

// Rules are read from the table file once, cached in Table::rules, and run against record buffers
// before a write. CheckInsertRules, CheckModifyRules and CheckDeleteRules are the entry points for
// cursors; they test rights first, then values, masters and details as the operation needs, with
// HasMatch doing the searches in other tables. A referential rule is stored twice, as kind 1 in
// the detail's file and as kind 0 in the master's. StoreCreateRules, ApplyRestructureRules and
// ApplyRuleChanges write the stored rules, and a loaded table whose rules they change has its
// cache reset so that the next check reads them again.
struct RefRule {
  ZqeRefIntDesc desc;
  std::string otherPath;  // host path of the other table
};

// checks and lookupPaths run in parallel: entry i of one belongs to entry i of the other, so both
// must grow together.
struct Rules {
  std::vector<ZqeValCheckDesc> checks;
  std::vector<std::string> lookupPaths;  // host paths, "" without a lookup table
  std::vector<RefRule> refs;
};

namespace {

// The reference points into the table's cache and ends with it, so it must not be kept across a
// reset of t.rules.
Rules& RulesOf(Table& t) {
  if (t.rules) return *t.rules;
  auto r = std::make_shared<Rules>();
  sqlite3_stmt* q = nullptr;
  // The prepare fails when the file has no such table, which simply means no checks; the same
  // holds for the rules below.
  if (sqlite3_prepare_v2(t.db, "SELECT desc, lookup FROM zqe_valchecks ORDER BY field", -1, &q, nullptr) == SQLITE_OK) {
    while (sqlite3_step(q) == SQLITE_ROW) {
      ZqeValCheckDesc d = rowcodec::DecodeValCheck(sqlite3_column_blob(q, 0), size_t(sqlite3_column_bytes(q, 0)));
      // Skipped before either list grows, which keeps them parallel. Later code indexes t.fields
      // with fieldNum - 1 and relies on this test.
      if (d.fieldNum < 1 || d.fieldNum > t.fields.size()) continue;
      r->checks.push_back(d);
      const unsigned char* l = sqlite3_column_text(q, 1);
      r->lookupPaths.push_back(l ? reinterpret_cast<const char*>(l) : "");
    }
  }
  sqlite3_finalize(q);
  q = nullptr;
  if (sqlite3_prepare_v2(t.db, "SELECT desc, other FROM zqe_refints ORDER BY num", -1, &q, nullptr) == SQLITE_OK) {
    while (sqlite3_step(q) == SQLITE_ROW) {
      RefRule rr;
      rr.desc = rowcodec::DecodeRefInt(sqlite3_column_blob(q, 0), size_t(sqlite3_column_bytes(q, 0)));
      const unsigned char* o = sqlite3_column_text(q, 1);
      rr.otherPath = o ? reinterpret_cast<const char*>(o) : "";
      r->refs.push_back(rr);
    }
  }
  sqlite3_finalize(q);
  // Cached even when empty, so a table without rules is not queried again on each write.
  t.rules = r;
  return *r;
}

// Gives the local day number and, if ms is not null, the milliseconds since local midnight.
LONG Today(LONG* ms) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t now = tv.tv_sec;
  struct tm lt;
  localtime_r(&now, &lt);
  // 1 January 1970 is day 719163.
  time_t local = now + lt.tm_gmtoff;
  // The UTC offset is already added, so plain division splits day and time. At 01:00 UTC on 1
  // January 1970 in a zone two hours ahead, local is 10800, giving 10800000 ms and day 719163.
  if (ms) *ms = LONG((local % 86400) * 1000 + tv.tv_usec / 1000);
  return LONG(719163 + local / 86400);
}

// The special values as the field's record form.
void SpecialValue(const ZqeFieldDesc& d, WORD kind, BYTE* out) {
  // Types other than date, time and timestamp leave out as it was. The kind matters just for a
  // timestamp, where TODAY means midnight.
  LONG ms = 0;
  LONG day = Today(&ms);
  if (d.type == ZQE_FLD_DATE) {
    std::memcpy(out, &day, 4);
  } else if (d.type == ZQE_FLD_TIME) {
    std::memcpy(out, &ms, 4);
  } else if (d.type == ZQE_FLD_TIMESTAMP) {
    // A timestamp counts milliseconds in a double: day 719163 at midnight is 62135683200000.
    double v = double(day) * 86400000.0 + (kind == ZQE_VCHK_TODAY ? 0 : ms);
    std::memcpy(out, &v, 8);
  }
}

// Compares a field value with a check value of the same form: <0, 0, >0.
int Compare(const ZqeFieldDesc& d, const BYTE* a, const BYTE* b) {
  // Reads through memcpy because a field may start at any offset in the record. Types without a
  // case of their own are read as an 8-byte double, so Comparable must have kept out blobs and
  // byte fields.
  auto num = [&](const BYTE* p) -> double {
    switch (d.type) {
      case ZQE_FLD_SHORT: {
        SHORT v;
        std::memcpy(&v, p, 2);
        return v;
      }
      case ZQE_FLD_LOGICAL:
      case ZQE_FLD_USHORT: {
        WORD v;
        std::memcpy(&v, p, 2);
        return v;
      }
      case ZQE_FLD_LONG:
      case ZQE_FLD_DATE:
      case ZQE_FLD_TIME: {
        LONG v;
        std::memcpy(&v, p, 4);
        return v;
      }
      case ZQE_FLD_ULONG: {
        DWORD v;
        std::memcpy(&v, p, 4);
        return v;
      }
      case ZQE_FLD_BCD: {
        ZqeBcd v;
        std::memcpy(&v, p, sizeof v);
        double x = 0;
        ZqeBcdToFloat(&v, &x);
        return x;
      }
      default: {
        double v;
        std::memcpy(&v, p, 8);
        return v;
      }
    }
  };
  if (d.type == ZQE_FLD_ALPHA) {
    // Text is compared by byte value, not by the language driver's sort order, so a lower-case a
    // comes after an upper-case Z. The length limit covers text that fills its field without a
    // closing zero.
    return std::strncmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), d.length);
  }
  double x = num(a), y = num(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// The limit of 256 is the size of the buffer in which CheckOne builds special values; raising one
// means raising the other.
bool Comparable(const ZqeFieldDesc& d) {
  return !IsBlobType(d.type) && d.type != ZQE_FLD_BYTES && d.type != ZQE_FLD_VARBYTES && d.length <= 256;
}

// Whether a table holds a record whose fields equal the given fields of rec.
ZqeResult HasMatch(const std::string& path, const std::vector<WORD>& otherFields, Table& src,
                   const std::vector<WORD>& srcFields, const BYTE* rec, bool* found) {
  // A lookup or master table that is missing: the client may have it put back.
  while (!FileExists(path))
    if (!AskRetryTableNotFound(vrplat::DosPathOf(path))) return ZQE_NOSUCHTABLE;
  // Reached only once the file exists; a client that declines to retry gets the missing-table
  // error instead.
  std::shared_ptr<Table> o;
  if (ZqeResult r = ShareTable(path, true, o)) return r;
  // Field names go into the text quoted and values are bound. Link fields 1 and 2 named A and B
  // give a condition of the form A = ?1 AND B = ?2.
  std::string sql = "SELECT 1 FROM records WHERE ";
  for (size_t k = 0; k < otherFields.size(); k++) {
    // The numbers come from a stored rule, while the other table may have been restructured since,
    // so they are tested before they index its fields.
    if (otherFields[k] < 1 || otherFields[k] > o->fields.size()) return ZQE_INVALIDFIELDNO;
    sql += (k ? " AND " : "") + Quote(o->fields[otherFields[k] - 1].nameUtf8) + " = ?" + std::to_string(k + 1);
  }
  sql += " LIMIT 1";
  int rc;
  // The statement comes from the other table's own cache, as it runs on that table's connection.
  sqlite3_stmt* q = o->stmts.Get(o->db, sql, &rc);
  if (!q) return MapSqlite(rc);
  // Both field lists must have the same length and order, since the k-th source value is compared
  // with the k-th field of the other table.
  for (size_t k = 0; k < srcFields.size(); k++) BindField(src, q, int(k) + 1, srcFields[k] - 1, rec);
  rc = sqlite3_step(q);
  *found = rc == SQLITE_ROW;
  // The cached statement is reset after use, or it would keep its read of the other table open;
  // clearing the bindings drops the values of this record.
  sqlite3_reset(q);
  sqlite3_clear_bindings(q);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? ZqeResult(ZQE_OK) : MapSqlite(rc);
}

// The cap keeps a stored count over 16 from reading past the array: a count of 20 yields 16
// numbers.
std::vector<WORD> Fields(const WORD* f, WORD n) { return std::vector<WORD>(f, f + std::min<WORD>(n, 16)); }

// A field number out of range counts as blank, so callers skip the rule. SameLink and the cascade
// rely on this to index t.fields without a test of their own.
bool AnyBlank(Table& t, const std::vector<WORD>& f, const BYTE* rec) {
  for (WORD n : f)
    if (n < 1 || n > t.fields.size() || rec[t.fields[n - 1].desc.nullOffset]) return true;
  return false;
}

// The text a picture is matched against: text fields as they stand, whole numbers in
// decimal; false for the types whose text depends on the user's formats.
bool PictureText(const ZqeFieldDesc& d, const BYTE* p, std::string& out) {
  char buf[32];
  switch (d.type) {
    case ZQE_FLD_ALPHA:
      // Text that fills its whole field need not end in a zero, so the length is bounded.
      out.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), d.length));
      return true;
    case ZQE_FLD_SHORT: {
      SHORT v;
      std::memcpy(&v, p, 2);
      std::snprintf(buf, sizeof buf, "%d", int(v));
      break;
    }
    case ZQE_FLD_USHORT: {
      WORD v;
      std::memcpy(&v, p, 2);
      std::snprintf(buf, sizeof buf, "%u", unsigned(v));
      break;
    }
    case ZQE_FLD_LONG: {
      LONG v;
      std::memcpy(&v, p, 4);
      std::snprintf(buf, sizeof buf, "%ld", long(v));
      break;
    }
    case ZQE_FLD_ULONG: {
      DWORD v;
      std::memcpy(&v, p, 4);
      std::snprintf(buf, sizeof buf, "%lu", (unsigned long)v);
      break;
    }
    // CheckOne then leaves the picture unchecked, so a picture on a date or floating field never
    // refuses a value.
    default: return false;
  }
  out = buf;
  return true;
}

// The checks of one field (index i of the rules) for a value of a record.
ZqeResult CheckOne(Table& t, size_t i, const BYTE* rec) {
  // rec is a whole record buffer, not a bare value. The tests run in a fixed order, required,
  // minimum, maximum, picture, lookup, and the first failure is the one reported.
  Rules& rs = RulesOf(t);
  const ZqeValCheckDesc& v = rs.checks[i];
  const ZqeFieldDesc& d = t.fields[v.fieldNum - 1].desc;
  if (rec[d.nullOffset]) return v.required ? ZqeResult(ZQE_REQUIRED) : ZqeResult(ZQE_OK);  // a blank passes the others
  if (Comparable(d)) {
    // Shared by both bounds; that works because each comparison is finished before the next call
    // fills the buffer again.
    BYTE special[256];
    auto bound = [&](WORD kind, const BYTE* value) -> const BYTE* {
      // A plain value is used straight from the stored check. Other kinds are worked out at the
      // moment of the check, so a minimum of today moves on with the calendar.
      if (kind == ZQE_VCHK_VALUE) return value;
      std::memset(special, 0, sizeof special);
      SpecialValue(d, kind, special);
      return special;
    };
    // Both bounds are inclusive: with a minimum of 10, the value 10 passes and 9 is refused.
    if (v.hasMin && Compare(d, rec + d.offset, bound(v.hasMin, v.minValue)) < 0) return ZQE_MINVALERR;
    if (v.hasMax && Compare(d, rec + d.offset, bound(v.hasMax, v.maxValue)) > 0) return ZQE_MAXVALERR;
  }
  // Anything short of a full fit is refused, including text that would fit if more were typed.
  std::string text;
  if (v.picture[0] && PictureText(d, rec + d.offset, text) &&
      MatchPicture(t.ld, v.picture, text.c_str(), true, nullptr) != kPicFits)
    return kPictureMismatch;
  // The value is searched for in the first field of the lookup table. An empty path means the
  // check names no table.
  if (v.lookupType && !rs.lookupPaths[i].empty()) {
    bool found = false;
    if (ZqeResult r = HasMatch(rs.lookupPaths[i], {1}, t, {v.fieldNum}, rec, &found)) return r;
    if (!found) return ZQE_NOTINLOOKUP;
  }
  return ZQE_OK;
}

// Checks run in field order, as RulesOf loads them, so of several bad fields the lowest numbered
// is reported.
ZqeResult CheckValues(Table& t, const BYTE* rec) {
  Rules& rs = RulesOf(t);
  for (size_t i = 0; i < rs.checks.size(); i++)
    if (ZqeResult r = CheckOne(t, i, rec)) return r;
  return ZQE_OK;
}

// A detail record needs its master record.
ZqeResult CheckMasters(Table& t, const BYTE* rec) {
  for (auto& rr : RulesOf(t).refs) {
    // Kind 1 marks a rule in which this table is the detail; the kind 0 entries are for
    // CheckDetails.
    if (rr.desc.kind != 1) continue;
    auto mine = Fields(rr.desc.thisFields, rr.desc.fieldCount);
    if (AnyBlank(t, mine, rec)) continue;  // a blank link has no master to need
    bool found = false;
    if (ZqeResult r = HasMatch(rr.otherPath, Fields(rr.desc.otherFields, rr.desc.fieldCount), t, mine, rec, &found))
      return r;
    if (!found) return ZQE_FOREIGNKEYERR;
  }
  return ZQE_OK;
}

// Reads the record as it stands in the file, for comparison with a changed one. A row that has
// gone in the meantime gives ZQE_DELETED.
ZqeResult ReadStored(Table& t, sqlite3_int64 rowid, std::vector<BYTE>& rec) {
  int rc;
  sqlite3_stmt* q = t.stmts.Get(t.db, t.rowSql, &rc);
  if (!q) return MapSqlite(rc);
  sqlite3_bind_int64(q, 1, rowid);
  rc = sqlite3_step(q);
  ZqeResult r = ZQE_OK;
  if (rc == SQLITE_ROW) {
    // The buffer starts as zeros, so bytes that the row does not fill have a known value.
    rec.assign(t.recBufSize, 0);
    RowToBuffer(t, q, rec.data());
  } else {
    r = rc == SQLITE_DONE ? ZqeResult(ZQE_DELETED) : MapSqlite(rc);
  }
  // Needed on the failure path too, as the statement is cached and will be used again.
  sqlite3_reset(q);
  return r;
}

// Two blanks are equal whatever bytes lie under them; a blank and a value are not. The field
// numbers must be in range, which AnyBlank has settled before the call.
bool SameLink(Table& t, const std::vector<WORD>& f, const BYTE* a, const BYTE* b) {
  for (WORD n : f) {
    const ZqeFieldDesc& d = t.fields[n - 1].desc;
    if (a[d.nullOffset] != b[d.nullOffset]) return false;
    if (!a[d.nullOffset] && std::memcmp(a + d.offset, b + d.offset, d.length) != 0) return false;
  }
  return true;
}

// The master side: details of the stored record stop its change or delete, or follow a
// changed link when the rule cascades.
ZqeResult CheckDetails(Table& t, sqlite3_int64 rowid, const BYTE* newRec) {
  // newRec is null for a delete. Details are searched by the old link values, because those are
  // what the detail records still hold.
  Rules& rs = RulesOf(t);
  // Spares the read of the stored record for a table that is master of nothing.
  bool any = false;
  for (auto& rr : rs.refs) any = any || rr.desc.kind == 0;
  if (!any) return ZQE_OK;
  std::vector<BYTE> old;
  if (ZqeResult r = ReadStored(t, rowid, old)) return r;
  for (auto& rr : rs.refs) {
    if (rr.desc.kind != 0) continue;
    auto mine = Fields(rr.desc.thisFields, rr.desc.fieldCount);
    if (AnyBlank(t, mine, old.data())) continue;
    // A change that leaves the link fields alone cannot orphan a detail, so the detail table is
    // not even opened.
    if (newRec && SameLink(t, mine, old.data(), newRec)) continue;
    if (!FileExists(rr.otherPath)) continue;  // a detail table that is gone holds no details
    auto theirs = Fields(rr.desc.otherFields, rr.desc.fieldCount);
    bool found = false;
    if (ZqeResult r = HasMatch(rr.otherPath, theirs, t, mine, old.data(), &found)) return r;
    if (!found) continue;
    // With details present a delete always ends here, and a change goes on only when modifyRule is
    // 1.
    if (!newRec || rr.desc.modifyRule != 1) return ZQE_DETAILRECORDSEXIST;
    // Cascade: the details take the new link values.
    std::shared_ptr<Table> o;
    if (ZqeResult r = ShareTable(rr.otherPath, false, o)) return r;
    if (!o->writable) return ZQE_READONLYFIELD;
    size_t n = theirs.size();
    std::string sql = "UPDATE records SET ";
    // New values take the first n parameters and old values the next n. With two link fields the
    // SET part uses ?1 and ?2, and the WHERE part ?3 and ?4.
    for (size_t k = 0; k < n; k++)
      sql += (k ? ", " : "") + Quote(o->fields[theirs[k] - 1].nameUtf8) + " = ?" + std::to_string(k + 1);
    sql += " WHERE ";
    for (size_t k = 0; k < n; k++)
      sql += (k ? " AND " : "") + Quote(o->fields[theirs[k] - 1].nameUtf8) + " = ?" + std::to_string(n + k + 1);
    BeforeWrite(*o, nullptr);
    ZqeResult r = BeginWrite(*o);
    if (r) return r;
    int rc;
    sqlite3_stmt* q = o->stmts.Get(o->db, sql, &rc);
    if (!q) {
      r = MapSqlite(rc);
    } else {
      // Both sets of values are read through this table's descriptors, since newRec and old are
      // its record buffers; only the column names come from the detail table.
      for (size_t k = 0; k < n; k++) {
        BindField(t, q, int(k) + 1, mine[k] - 1, newRec);
        BindField(t, q, int(n + k) + 1, mine[k] - 1, old.data());
      }
      rc = sqlite3_step(q);
      sqlite3_reset(q);
      sqlite3_clear_bindings(q);
      if (rc != SQLITE_DONE) r = MapSqlite(rc);
    }
    // Called after a failed update as well, with its result, so that the write begun above is
    // always ended.
    r = EndWrite(*o, r);
    if (r) return r;
    NotifyChanged(*o, nullptr);
  }
  return ZQE_OK;
}

}  // namespace

WORD ValCheckCount(Table& t) { return WORD(RulesOf(t).checks.size()); }
WORD RefIntCount(Table& t) { return WORD(RulesOf(t).refs.size()); }

// Touches just the fields that have a default and clears their blank flag; the caller must have
// prepared the rest of the record.
void ApplyDefaults(Table& t, BYTE* rec) {
  for (auto& v : RulesOf(t).checks) {
    if (!v.hasDefault) continue;
    const ZqeFieldDesc& d = t.fields[v.fieldNum - 1].desc;
    if (!Comparable(d)) continue;
    if (v.hasDefault == ZQE_VCHK_VALUE) {
      std::memcpy(rec + d.offset, v.defaultValue, d.length);
      // The stored value may fill the field, so the last byte is forced to zero to keep the text
      // ended.
      if (d.type == ZQE_FLD_ALPHA) rec[d.offset + d.length - 1] = 0;
    } else {
      SpecialValue(d, v.hasDefault, rec + d.offset);
    }
    rec[d.nullOffset] = 0;
  }
}

namespace {

// A blank flag set on both sides makes the fields equal, whatever value bytes are left under it.
bool SameField(const ZqeFieldDesc& d, const BYTE* a, const BYTE* b) {
  if (a[d.nullOffset] != b[d.nullOffset]) return false;
  return a[d.nullOffset] || std::memcmp(a + d.offset, b + d.offset, d.length) == 0;
}

// The code for a field the cursor's passwords do not let it write.
ZqeResult FieldRefusal(BYTE code) {
  return code == kFieldNone ? ZqeResult(ZQE_NOFIELDRIGHTS) : ZqeResult(ZQE_READONLYFLD);
}

// A new record leaves the fields it may not write blank or at their defaults; the engine
// numbers auto-increment fields itself.
ZqeResult CheckInsertFieldRights(Cursor& c, const BYTE* rec) {
  // No field rights recorded means no field is restricted, so the comparison is skipped.
  if (c.fieldRights.empty()) return ZQE_OK;
  Table& t = *c.table;
  // Builds the record as it would be if the client had filled in nothing: all fields blank, then
  // the defaults. A difference from it in a restricted field means the client wrote there.
  std::vector<BYTE> fresh(t.recBufSize, 0);
  for (auto& f : t.fields) fresh[f.desc.nullOffset] = 1;
  ApplyDefaults(t, fresh.data());
  for (size_t i = 0; i < t.fields.size(); i++) {
    const ZqeFieldDesc& d = t.fields[i].desc;
    BYTE code = FieldRightsOf(c, WORD(i + 1));
    // Blob fields are passed over, so this function does not guard their contents.
    if (code == kFieldReadWrite || d.subType == ZQE_SUB_AUTOINC || IsBlobType(d.type)) continue;
    if (!SameField(d, rec, fresh.data())) return FieldRefusal(code);
  }
  return ZQE_OK;
}

// A changed record keeps the stored values of the fields it may not write.
ZqeResult CheckModifyFieldRights(Cursor& c, const BYTE* rec, sqlite3_int64 rowid) {
  if (c.fieldRights.empty()) return ZQE_OK;
  Table& t = *c.table;
  std::vector<BYTE> old;
  // The comparison is with the file and not with what the client last read, so a restricted field
  // must match the value stored now.
  if (ZqeResult r = ReadStored(t, rowid, old)) return r;
  for (size_t i = 0; i < t.fields.size(); i++) {
    const ZqeFieldDesc& d = t.fields[i].desc;
    BYTE code = FieldRightsOf(c, WORD(i + 1));
    // Auto-increment fields get no exemption here, unlike on insert: their number exists already
    // and has to stay.
    if (code == kFieldReadWrite || IsBlobType(d.type)) continue;
    if (!SameField(d, rec, old.data())) return FieldRefusal(code);
  }
  return ZQE_OK;
}

}  // namespace

// Writes beyond what the cursor's passwords allow ask for a password with more rights.
ZqeResult CheckInsertRules(Cursor& c, const BYTE* rec) {
  // The order decides which error the client sees when several apply: table rights, field rights,
  // values, and last the missing master.
  Table& t = *c.table;
  if (!(c.rights & kRightInsert)) return ZQE_NOTABLERIGHTS;
  if (ZqeResult r = CheckInsertFieldRights(c, rec)) return r;
  if (ZqeResult r = CheckValues(t, rec)) return r;
  return CheckMasters(t, rec);
}

// CheckDetails must stay last. It can cascade the new link into the detail tables, which must not
// happen for a record that a later test would refuse.
ZqeResult CheckModifyRules(Cursor& c, const BYTE* rec, sqlite3_int64 rowid) {
  Table& t = *c.table;
  if (!(c.rights & kRightModify)) return ZQE_NOTABLERIGHTS;
  if (ZqeResult r = CheckModifyFieldRights(c, rec, rowid)) return r;
  if (ZqeResult r = CheckValues(t, rec)) return r;
  if (ZqeResult r = CheckMasters(t, rec)) return r;
  return CheckDetails(t, rowid, rec);
}

// No values are checked, as nothing new is stored; the null record tells CheckDetails that this is
// a delete.
ZqeResult CheckDeleteRules(Cursor& c, sqlite3_int64 rowid) {
  if (!(c.rights & kRightDelete)) return ZQE_NOTABLERIGHTS;
  return CheckDetails(*c.table, rowid, nullptr);
}

// Tests one value before it is part of a record. field counts from 1, and a field without a check
// passes.
ZqeResult CheckFieldValue(Table& t, WORD field, const BYTE* value) {
  Rules& rs = RulesOf(t);
  for (size_t i = 0; i < rs.checks.size(); i++) {
    if (rs.checks[i].fieldNum != field) continue;
    const ZqeFieldDesc& d = t.fields[field - 1].desc;
    // CheckOne wants a whole record, so a blank one is built with just this field set. The other
    // fields are never looked at, since a check concerns its own field alone.
    std::vector<BYTE> rec(t.recBufSize, 0);
    for (auto& f : t.fields) rec[f.desc.nullOffset] = 1;
    size_t n = d.length;
    // Text is cut one byte short of the field so that the zero already in the buffer ends it: a
    // field of length 21 takes at most 20 bytes.
    if (d.type == ZQE_FLD_ALPHA) n = strnlen(reinterpret_cast<const char*>(value), d.length - 1u);
    std::memcpy(rec.data() + d.offset, value, n);
    rec[d.nullOffset] = 0;
    // Returning at the first hit is enough, because the field number is the primary key of the
    // stored checks.
    return CheckOne(t, i, rec.data());
  }
  return ZQE_OK;
}

// descs must have room for as many entries as the table has fields, in table order.
void MarkFieldDescs(Cursor& c, ZqeFieldDesc* descs) {
  Table& t = *c.table;
  Rules& rs = RulesOf(t);
  for (size_t i = 0; i < t.fields.size(); i++) {
    DWORD hasCheck = 0;
    for (auto& v : rs.checks)
      if (v.fieldNum == i + 1) hasCheck = 1;
    DWORD rights = FieldRightsOf(c, WORD(i + 1));
    BYTE* p = reinterpret_cast<BYTE*>(&descs[i]);
    // Both values are written at fixed byte positions, 48 and 52, so a change to the layout of
    // ZqeFieldDesc has to be matched here.
    std::memcpy(p + 48, &hasCheck, 4);
    std::memcpy(p + 52, &rights, 4);
  }
}

// Works on the new table's file through a connection of its own, in one transaction: checks,
// detail rules and security are stored together or not at all. The counterpart of each detail rule
// goes to the master's file over the master's connection and is not part of that transaction.
ZqeResult StoreCreateRules(Database& db, const std::string& path, const ZqeCreateBlock* block) {
  if (!block->valCheckCount && !block->refIntCount && !block->secCount && !block->protect && !block->password[0])
    return ZQE_OK;
  const BYTE* vals = reinterpret_cast<const BYTE*>(block->valChecks);
  const BYTE* refs = reinterpret_cast<const BYTE*>(block->refInts);
  if ((block->valCheckCount && !vals) || (block->refIntCount && !refs)) return ZQE_INVALIDPARAM;
  sqlite3* s = nullptr;
  if (sqlite3_open_v2(path.c_str(), &s, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // SQLite can hand back a connection even when the open fails, and it has to be closed all the
    // same.
    sqlite3_close_v2(s);
    return ZQE_OPENFAILED;
  }
  SetupConnection(s);
  // Closes the connection on each return below; closing it also rolls back a transaction still
  // open.
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(s, sqlite3_close_v2);
  if (!Exec(s,
            "BEGIN; CREATE TABLE IF NOT EXISTS zqe_valchecks(field INTEGER PRIMARY KEY, desc BLOB, lookup TEXT);"
            "CREATE TABLE IF NOT EXISTS zqe_refints(num INTEGER PRIMARY KEY, desc BLOB, other TEXT);"))
    return ZQE_WRITEFAILED;
  ZqeResult r = ZQE_OK;
  // Taken from the stored field list, as the table is not loaded here. If it cannot be read the
  // count stays 0 and any field number is refused.
  WORD fieldCount = 0;
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(s, "SELECT count(*) FROM zqe_fields", -1, &q, nullptr);
    if (q && sqlite3_step(q) == SQLITE_ROW) fieldCount = WORD(sqlite3_column_int(q, 0));
    sqlite3_finalize(q);
  }
  for (WORD i = 0; !r && i < block->valCheckCount; i++) {
    ZqeValCheckDesc d;
    std::memcpy(&d, vals + size_t(i) * sizeof d, sizeof d);
    if (d.fieldNum < 1 || d.fieldNum > fieldCount || d.hasMin > 4 || d.hasMax > 4 || d.hasDefault > 4) {
      r = ZQE_INVALIDPARAM;
      break;
    }
    // The first test makes sure there is a closing zero before the picture is read as a string.
    if (strnlen(d.picture, sizeof d.picture) == sizeof d.picture || !PictureIsValid(nullptr, d.picture)) {
      r = ZQE_INVALIDVALCHK;  // a picture that does not compile is refused at once
      break;
    }
    std::string lookup;
    std::string name = zqe::rowcodec::FieldText(d.lookupTable, sizeof d.lookupTable);
    // A lookup type without a table name is accepted and stored with an empty path, for which
    // CheckOne does no search.
    if (d.lookupType && !name.empty()) {
      if (!TablePath(db, name.c_str(), lookup) || !FileExists(lookup)) {
        r = ZQE_NOSUCHTABLE;
        break;
      }
    }
    sqlite3_stmt* q = nullptr;
    // The field is the primary key, so a second check for the same field in the block replaces the
    // first. If the prepare fails, stepping the null statement fails too and gives the write
    // error.
    sqlite3_prepare_v2(s, "INSERT OR REPLACE INTO zqe_valchecks(field, desc, lookup) VALUES (?1, ?2, ?3)", -1, &q,
                       nullptr);
    std::vector<BYTE> stored = rowcodec::EncodeValCheck(d);
    sqlite3_bind_int(q, 1, d.fieldNum);
    sqlite3_bind_blob(q, 2, stored.data(), int(stored.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(q, 3, lookup.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(q) != SQLITE_DONE) r = ZQE_WRITEFAILED;
    sqlite3_finalize(q);
  }
  // Takes the connection as a parameter because it serves both files, the detail's and the
  // master's.
  auto addRule = [&](sqlite3* to, ZqeRefIntDesc d, const std::string& other) {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(to, "INSERT INTO zqe_refints(desc, other) VALUES (?1, ?2)", -1, &q, nullptr);
    bool ok = false;
    if (q) {
      // The number is not kept; a rule's number is its place in the list, given when the list is
      // opened.
      d.number = WORD(0);
      std::vector<BYTE> stored = rowcodec::EncodeRefInt(d);
      sqlite3_bind_blob(q, 1, stored.data(), int(stored.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(q, 2, other.c_str(), -1, SQLITE_TRANSIENT);
      ok = sqlite3_step(q) == SQLITE_DONE;
    }
    sqlite3_finalize(q);
    return ok;
  };
  for (WORD i = 0; !r && i < block->refIntCount; i++) {
    ZqeRefIntDesc d;
    std::memcpy(&d, refs + size_t(i) * sizeof d, sizeof d);
    std::string other;
    std::string name = zqe::rowcodec::FieldText(d.otherTable, sizeof d.otherTable);
    // A create can declare only the detail side, kind 1. The master's entry is derived from it
    // below, so the two cannot disagree.
    if (d.kind != 1 || d.fieldCount < 1 || d.fieldCount > 16) {
      r = ZQE_INVALIDPARAM;
      break;
    }
    if (!TablePath(db, name.c_str(), other) || !FileExists(other)) {
      r = ZQE_NOSUCHTABLE;
      break;
    }
    // The numbers for this table are tested before its rule is written; those for the master need
    // the master opened first and follow below.
    for (WORD k = 0; k < d.fieldCount; k++)
      if (d.thisFields[k] < 1 || d.thisFields[k] > fieldCount) r = ZQE_INVALIDFIELDNO;
    if (r) break;
    if (!addRule(s, d, other)) {
      r = ZQE_WRITEFAILED;
      break;
    }
    // The master learns of its detail, so its deletes and changes see the rule.
    std::shared_ptr<Table> m;
    if ((r = ShareTable(other, false, m))) break;
    for (WORD k = 0; k < d.fieldCount; k++)
      if (d.otherFields[k] < 1 || d.otherFields[k] > m->fields.size()) r = ZQE_INVALIDFIELDNO;
    if (r) break;
    // The same rule seen from the master: the kind becomes 0 and the field lists change places. A
    // detail's field 2 linked to the master's field 1 is stored there with thisFields 1 and
    // otherFields 2.
    ZqeRefIntDesc back = d;
    back.kind = 0;
    std::string mine = vrplat::DosPathOf(path);
    // Cleared first, and the copy stops one byte short, so the name always ends in a zero.
    std::memset(back.otherTable, 0, sizeof back.otherTable);
    std::strncpy(back.otherTable, mine.c_str(), sizeof back.otherTable - 1);
    std::memcpy(back.thisFields, d.otherFields, sizeof back.thisFields);
    std::memcpy(back.otherFields, d.thisFields, sizeof back.otherFields);
    // The master may have had no rules until now, so its table for them is created if needed. path
    // is stored as given, and ApplyRuleChanges later finds this entry by comparing that path.
    if (!Exec(m->db, "CREATE TABLE IF NOT EXISTS zqe_refints(num INTEGER PRIMARY KEY, desc BLOB, other TEXT)") ||
        !addRule(m->db, back, path)) {
      r = ZQE_WRITEFAILED;
      break;
    }
    // The master may be open with its rules cached; without the reset its deletes would not see
    // the new detail.
    m->rules.reset();
  }
  // Done before the commit, so a table is not left with its rules but without its passwords.
  if (!r) r = StoreSecurity(s, block);
  if (r || !Exec(s, "COMMIT")) {
    Exec(s, "ROLLBACK");
    return r ? r : ZqeResult(ZQE_WRITEFAILED);
  }
  return ZQE_OK;
}

}  // namespace zqe

using namespace zqe;

namespace {

// Serves both list calls, with refs choosing the referential rules. *list is set to 0 early so
// that a failure leaves no stale handle with the caller.
ZqeResult OpenList(hZqeDb dbh, const char* tableName, hZqeCur* list, bool refs) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  *list = 0;
  NEED_DATABASE(dbh);
  const char* ctx = tableName ? tableName : "";
  std::shared_ptr<Table> t;
  if (ZqeResult r = ShareNamedTable(*db, tableName, true, t)) return Report(r, ctx);
  DWORD rights;
  WORD fam = 0;
  ZqeResult r = OpenRightsOf(*t, &rights, &fam, nullptr);
  // The description of a protected table stays closed without one of its passwords; its
  // validity checks need a password with rights on them.
  if (r == ZQE_NOTABLERIGHTS) return Report(ZQE_TABLEENCRYPTED, ctx);
  if (r) return Report(r, ctx);
  // Only the list of checks needs this family right; the referential rules open with the table
  // rights tested above.
  if (!refs && !(fam & kFamValChecks)) return Report(ZQE_NOFAMILYRIGHTS, ctx);
  Rules& rs = RulesOf(*t);
  std::vector<std::vector<BYTE>> recs;
  if (refs) {
    WORD n = 0;
    for (auto& rr : rs.refs) {
      ZqeRefIntDesc d = rr.desc;
      // Numbers run from 1 in stored order. ApplyRestructureRules counts the same way to find an
      // unnamed rule, so the two must stay in step.
      d.number = ++n;
      std::vector<BYTE> b(sizeof d);
      // A list record is the raw bytes of the descriptor, and the record size given to
      // MakeListCursor must be the size of that same type.
      std::memcpy(b.data(), &d, sizeof d);
      recs.push_back(b);
    }
    return Report(MakeListCursor(WORD(sizeof(ZqeRefIntDesc)), std::move(recs), list), "");
  }
  for (auto& v : rs.checks) {
    std::vector<BYTE> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    recs.push_back(b);
  }
  return Report(MakeListCursor(WORD(sizeof(ZqeValCheckDesc)), std::move(recs), list), "");
}

}  // namespace

ZQEAPI ZqeOpenVchkList(hZqeDb db, const char* tableName, const char*, hZqeCur* list) {
  return OpenList(db, tableName, list, false);
}

ZQEAPI ZqeOpenRintList(hZqeDb db, const char* tableName, const char*, hZqeCur* list) {
  return OpenList(db, tableName, list, true);
}

ZQEAPI ZqeGetVchkDesc(hZqeCur cur, WORD number, ZqeValCheckDesc* desc) {
  CURSOR_OR_FAIL(cur);
  if (!desc) return Report(ZQE_INVALIDPARAM, "");
  Rules& rs = RulesOf(t);
  // number is the place in the list of checks, from 1, and not a field number: with checks on
  // fields 2 and 5, number 2 gives the check of field 5.
  if (number < 1 || number > rs.checks.size()) return Report(ZQE_INVALIDPARAM, c->name);
  std::memcpy(desc, &rs.checks[number - 1], sizeof *desc);
  return Report(ZQE_OK, "");
}

// ---- Rules changed by a restructure ------------------------------------------------------------

namespace zqe {
namespace {

// Entry i of a caller's array (copied out: the caller's array need not be aligned).
template <class T>
T Item(const T* array, size_t i) {
  T v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(array) + i * sizeof(T), sizeof v);
  return v;
}

// An entry of the block without an operation array is added (replacing a check of the
// same field), as a create adds its entries.
constexpr DWORD kAddOrReplace = 0xFFFFFFFF;

// A null array means that each entry of the block is an addition.
DWORD OpOf(const DWORD* ops, size_t i) { return ops ? Item<DWORD>(ops, i) : kAddOrReplace; }

// Runs a statement once and reads at most one row. False means a failure and not an empty result;
// whether a row came is told through row.
bool Bind(sqlite3* s, const char* sql, const std::function<void(sqlite3_stmt*)>& bind, bool* row = nullptr) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(s, sql, -1, &q, nullptr) != SQLITE_OK) return false;
  bind(q);
  int rc = sqlite3_step(q);
  if (row) *row = rc == SQLITE_ROW;
  sqlite3_finalize(q);
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// Asks the session's restructure callback a question about a field: 4 go on, 5 no, 2
// abort; without a callback the engine goes on.
DWORD AskRestructure(WORD code, WORD field) {
  Session* s = CurrentSessionRec();
  if (!s) return 4;
  auto it = s->callbacks.find(ZQE_CB_RESTRUCTURE);
  if (it == s->callbacks.end() || !it->second.fn) return 4;
  Callback& cb = it->second;
  BYTE local[8] = {};
  // The code at byte 0 and the field at byte 4, two bytes each, need 6 bytes. A client buffer that
  // is missing or shorter is replaced by the local one, so the callback always gets a usable
  // buffer.
  BYTE* buf = cb.buf && cb.bufLen >= 6 ? static_cast<BYTE*>(cb.buf) : local;
  std::memset(buf, 0, cb.buf && cb.bufLen >= 6 ? cb.bufLen : sizeof local);
  std::memcpy(buf, &code, 2);
  std::memcpy(buf + 4, &field, 2);
  return cb.fn(ZQE_CB_RESTRUCTURE, cb.client, buf);
}

// Every record of the table through a function; the first failure ends the walk.
ZqeResult EachRecord(Table& t, const std::function<ZqeResult(const BYTE*)>& fn) {
  // Uses a statement of its own and not the table's cache, since fn runs while this one stands on
  // a row and may fetch cached statements itself.
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(t.db, ("SELECT " + SelectList(t) + " FROM records").c_str(), -1, &q, nullptr) != SQLITE_OK)
    return ZQE_NOTATABLE;
  std::vector<BYTE> rec(t.recBufSize, 0);
  ZqeResult r = ZQE_OK;
  int rc;
  while (!r && (rc = sqlite3_step(q)) == SQLITE_ROW) {
    // Cleared for each record, so nothing of the record before shows through.
    std::fill(rec.begin(), rec.end(), 0);
    RowToBuffer(t, q, rec.data());
    r = fn(rec.data());
  }
  sqlite3_finalize(q);
  return r;
}

std::string RuleName(const ZqeRefIntDesc& d) { return zqe::rowcodec::FieldText(d.name, sizeof d.name); }

}  // namespace

// tmp is the rebuilt table, not yet under its final name. The stored checks and rules are changed
// in one transaction first; then the records are tested against what is new. An error after the
// commit still makes the call fail, though the changes are by then in tmp.
ZqeResult ApplyRestructureRules(Database& db, const std::string& tmp, const ZqeCreateBlock& in,
                                std::vector<RuleChange>* others) {
  std::shared_ptr<Table> nt;
  if (ZqeResult r = LoadTable(tmp, false, nt)) return r;
  sqlite3* s = nt->db;
  const WORD fieldCount = WORD(nt->fields.size());
  if ((in.valCheckCount && !in.valChecks) || (in.refIntCount && !in.refInts)) return ZQE_INVALIDPARAM;
  if (!Exec(s,
            "BEGIN; CREATE TABLE IF NOT EXISTS zqe_valchecks(field INTEGER PRIMARY KEY, desc BLOB, lookup TEXT);"
            "CREATE TABLE IF NOT EXISTS zqe_refints(num INTEGER PRIMARY KEY, desc BLOB, other TEXT);"))
    return ZQE_WRITEFAILED;
  ZqeResult r = ZQE_OK;
  std::vector<WORD> newChecks;  // fields whose new or changed checks the records must meet
  for (WORD i = 0; !r && i < in.valCheckCount; i++) {
    ZqeValCheckDesc d = Item<ZqeValCheckDesc>(in.valChecks, i);
    DWORD op = OpOf(in.valCheckOps, i);
    // These operations leave the stored check as it is, and its records are not tested again.
    if (op == ZQE_CR_NOOP || op == ZQE_CR_COPY || op == ZQE_CR_REDO) continue;
    if (op != kAddOrReplace && op > ZQE_CR_REDO) {
      r = ZQE_INVALIDRESTRUCTOP;
      break;
    }
    if (d.fieldNum < 1 || d.fieldNum > fieldCount) {
      r = ZQE_INVALIDFIELDNO;
      break;
    }
    // Looked up for each entry because an earlier entry of the same block may have added or
    // dropped the check.
    bool exists = false;
    if (!Bind(
            s, "SELECT 1 FROM zqe_valchecks WHERE field = ?1",
            [&](sqlite3_stmt* q) { sqlite3_bind_int(q, 1, d.fieldNum); }, &exists)) {
      r = ZQE_WRITEFAILED;
      break;
    }
    if (op == ZQE_CR_DROP) {
      if (!exists) {
        r = ZQE_INVALIDVALCHK;
        break;
      }
      if (!Bind(s, "DELETE FROM zqe_valchecks WHERE field = ?1",
                [&](sqlite3_stmt* q) { sqlite3_bind_int(q, 1, d.fieldNum); }))
        r = ZQE_WRITEFAILED;
      // A dropped field does not go on newChecks, as there is nothing left for its records to
      // meet.
      continue;
    }
    if (op == ZQE_CR_ADD && exists) {
      r = ZQE_INVALIDVALCHK;
      break;
    }  // the caller changes it instead
    // Here the picture is compiled with the table's own language driver, which the create path
    // does not have at hand.
    if (d.hasMin > 4 || d.hasMax > 4 || d.hasDefault > 4 || strnlen(d.picture, sizeof d.picture) == sizeof d.picture ||
        !PictureIsValid(nt->ld, d.picture)) {
      r = ZQE_INVALIDVALCHK;
      break;
    }
    std::string lookup, name = zqe::rowcodec::FieldText(d.lookupTable, sizeof d.lookupTable);
    if (d.lookupType && !name.empty() && (!TablePath(db, name.c_str(), lookup) || !FileExists(lookup))) {
      r = ZQE_NOSUCHTABLE;
      break;
    }
    if (!Bind(s, "INSERT OR REPLACE INTO zqe_valchecks(field, desc, lookup) VALUES (?1, ?2, ?3)", [&](sqlite3_stmt* q) {
          std::vector<BYTE> stored = rowcodec::EncodeValCheck(d);
          sqlite3_bind_int(q, 1, d.fieldNum);
          sqlite3_bind_blob(q, 2, stored.data(), int(stored.size()), SQLITE_TRANSIENT);
          sqlite3_bind_text(q, 3, lookup.c_str(), -1, SQLITE_TRANSIENT);
        }))
      r = ZQE_WRITEFAILED;
    // Noted for replaced checks as well as new ones, since records that met the old check need not
    // meet the new one.
    newChecks.push_back(d.fieldNum);
  }
  // Rules dropped or changed by name (or by their place in the list when unnamed); rules
  // to add are written once the table has its final name.
  std::vector<ZqeRefIntDesc> addedDetails;
  for (WORD i = 0; !r && i < in.refIntCount; i++) {
    ZqeRefIntDesc d = Item<ZqeRefIntDesc>(in.refInts, i);
    DWORD op = OpOf(in.refIntOps, i);
    if (op == ZQE_CR_NOOP || op == ZQE_CR_COPY || op == ZQE_CR_REDO) continue;
    if (op != kAddOrReplace && op > ZQE_CR_REDO) {
      r = ZQE_INVALIDRESTRUCTOP;
      break;
    }
    if (op == ZQE_CR_ADD || op == kAddOrReplace) {
      // Held back for the test of the records at the end; nothing is written for it here.
      if (d.kind == 1) addedDetails.push_back(d);
      continue;
    }
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(s, "SELECT num, desc, other FROM zqe_refints ORDER BY num", -1, &q, nullptr);
    sqlite3_int64 found = 0;
    ZqeRefIntDesc stored;
    std::string other;
    // Counts rows in the order of num, so number 2 on an unnamed entry means the second rule of
    // the list, whatever its num is.
    WORD place = 0;
    while (q && sqlite3_step(q) == SQLITE_ROW) {
      place++;
      ZqeRefIntDesc e = rowcodec::DecodeRefInt(sqlite3_column_blob(q, 1), size_t(sqlite3_column_bytes(q, 1)));
      // Names are compared without regard to ASCII case. The number is used only when the entry
      // has no name.
      bool match = d.name[0] ? sqlite3_stricmp(RuleName(e).c_str(), RuleName(d).c_str()) == 0 : place == d.number;
      if (!match) continue;
      found = sqlite3_column_int64(q, 0);
      stored = e;
      const unsigned char* o = sqlite3_column_text(q, 2);
      other = o ? reinterpret_cast<const char*>(o) : "";
      break;
    }
    // The search is closed before the same table is changed below.
    sqlite3_finalize(q);
    if (!found) {
      r = ZQE_INVALIDREFINT;
      break;
    }
    if (op == ZQE_CR_MODIFY) {
      if (d.modifyRule > 1 || d.deleteRule > 1) {
        r = ZQE_INVALIDREFINT;
        break;
      }
      // Just the two rule values change; the stored fields and other table stay, whatever the
      // caller's entry holds in those members.
      stored.modifyRule = d.modifyRule;
      stored.deleteRule = d.deleteRule;
    }
    bool ok = op == ZQE_CR_DROP ? Bind(s, "DELETE FROM zqe_refints WHERE num = ?1",
                                       [&](sqlite3_stmt* w) { sqlite3_bind_int64(w, 1, found); })
                                : Bind(s, "UPDATE zqe_refints SET desc = ?2 WHERE num = ?1", [&](sqlite3_stmt* w) {
                                    std::vector<BYTE> bytes = rowcodec::EncodeRefInt(stored);
                                    sqlite3_bind_int64(w, 1, found);
                                    sqlite3_bind_blob(w, 2, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
                                  });
    if (!ok) {
      r = ZQE_WRITEFAILED;
      break;
    }
    // The other table's copy of the rule is not touched here. The caller gets the change in this
    // list, in the form ApplyRuleChanges takes; a null list drops it.
    if (others) others->push_back({other, stored, op == ZQE_CR_DROP});
  }
  if (!r) r = RestructureSecurity(s, in);
  if (r || !Exec(s, "COMMIT")) {
    Exec(s, "ROLLBACK");
    return r ? r : ZqeResult(ZQE_WRITEFAILED);
  }
  // Makes RulesOf read the rules just committed instead of any loaded before.
  nt->rules.reset();
  // The records meet the new checks, unless the caller says not to look.
  Rules& rs = RulesOf(*nt);
  for (WORD field : newChecks) {
    // Asked once per field: 5 skips the test for that field alone, 2 gives up the whole
    // restructure.
    DWORD answer = AskRestructure(ZQE_VALIDATEDATA, field);
    if (answer == 5) continue;
    if (answer == 2) return ZQE_VALIDATEDATA;
    for (size_t i = 0; i < rs.checks.size(); i++) {
      if (rs.checks[i].fieldNum != field) continue;
      // The walk ends at the first record that fails, and its code, such as ZQE_MINVALERR, becomes
      // the result.
      if ((r = EachRecord(*nt, [&](const BYTE* rec) { return CheckOne(*nt, i, rec); }))) return r;
    }
  }
  // And the records of a new detail rule have their masters.
  for (auto& d : addedDetails) {
    std::string master;
    if (!TablePath(db, zqe::rowcodec::FieldText(d.otherTable, sizeof d.otherTable).c_str(), master) || !FileExists(master))
      return ZQE_NOSUCHTABLE;
    // Tested before Fields reads the list, which would otherwise cut a longer count to 16 without
    // a word.
    if (d.fieldCount < 1 || d.fieldCount > 16) return ZQE_INVALIDPARAM;
    auto mine = Fields(d.thisFields, d.fieldCount);
    for (WORD f : mine)
      if (f < 1 || f > fieldCount) return ZQE_INVALIDFIELDNO;
    // The same test as CheckMasters, but working from the caller's description, because the rule
    // is not stored yet and RulesOf does not know it.
    r = EachRecord(*nt, [&](const BYTE* rec) -> ZqeResult {
      if (AnyBlank(*nt, mine, rec)) return ZQE_OK;
      bool found = false;
      if (ZqeResult e = HasMatch(master, Fields(d.otherFields, d.fieldCount), *nt, mine, rec, &found)) return e;
      return found ? ZqeResult(ZQE_OK) : ZqeResult(ZQE_FOREIGNKEYERR);
    });
    if (r) return r;
  }
  return ZQE_OK;
}

// Repeats rule changes in the tables at the other end. path is the host path under which those
// tables have stored this one; a different spelling finds no match.
ZqeResult ApplyRuleChanges(const std::string& path, const std::vector<RuleChange>& changes) {
  for (auto& ch : changes) {
    if (!FileExists(ch.otherPath)) continue;  // a table that is gone keeps no rules
    std::shared_ptr<Table> o;
    if (ZqeResult r = ShareTable(ch.otherPath, false, o)) return r;
    std::vector<WORD> theirs = Fields(ch.desc.otherFields, ch.desc.fieldCount);
    std::vector<WORD> mine = Fields(ch.desc.thisFields, ch.desc.fieldCount);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(o->db, "SELECT num, desc, other FROM zqe_refints", -1, &q, nullptr);
    // Matches are gathered first and written after the query is closed, so the table does not
    // change under a running read.
    std::vector<std::pair<sqlite3_int64, ZqeRefIntDesc>> hits;
    while (q && sqlite3_step(q) == SQLITE_ROW) {
      ZqeRefIntDesc e = rowcodec::DecodeRefInt(sqlite3_column_blob(q, 1), size_t(sqlite3_column_bytes(q, 1)));
      const unsigned char* other = sqlite3_column_text(q, 2);
      // The other side of the rule: it names this table, with the field lists swapped.
      if (!other || reinterpret_cast<const char*>(other) != path || e.kind == ch.desc.kind) continue;
      // If the change links this table's field 2 to the other's field 1, the partner entry has
      // thisFields 1 and otherFields 2. Both lists must agree, as two tables can be linked by more
      // than one rule.
      if (Fields(e.thisFields, e.fieldCount) != theirs || Fields(e.otherFields, e.fieldCount) != mine) continue;
      hits.emplace_back(sqlite3_column_int64(q, 0), e);
    }
    sqlite3_finalize(q);
    for (auto& h : hits) {
      // Sets both rule values so that the two copies stay alike; for a drop they are not used.
      h.second.modifyRule = ch.desc.modifyRule;
      h.second.deleteRule = ch.desc.deleteRule;
      bool ok = ch.drop ? Bind(o->db, "DELETE FROM zqe_refints WHERE num = ?1",
                               [&](sqlite3_stmt* w) { sqlite3_bind_int64(w, 1, h.first); })
                        : Bind(o->db, "UPDATE zqe_refints SET desc = ?2 WHERE num = ?1", [&](sqlite3_stmt* w) {
                            std::vector<BYTE> bytes = rowcodec::EncodeRefInt(h.second);
                            sqlite3_bind_int64(w, 1, h.first);
                            sqlite3_bind_blob(w, 2, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
                          });
      if (!ok) return ZQE_WRITEFAILED;
    }
    // The other table may be open with its old rules cached, and its next write has to see the
    // change.
    o->rules.reset();
  }
  return ZQE_OK;
}

}  // namespace zqe
