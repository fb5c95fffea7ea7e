// Records of native tables: packed decimals, the buffer layout of a table's fields, the conversion of a stored
// row to a record buffer and of a record's fields to bound values, the row hash, and the sort
// keys of text fields and the order expressions of indexes.
#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "core.h"
#include "langdrv.h"
#include "win32/textconv.h"

namespace zqe {

// ---- BCD -------------------------------------------------------------------------------

// The decimal text of a BCD field record ("-123.45"); false for a malformed record.
static bool BcdToText(const BYTE* b, std::string& out) {
  int prec = b[0], places = b[1] & 0x3F;
  bool neg = (b[1] & 0x80) != 0;
  if (prec < 1 || prec > 64 || places > prec || (b[1] & 0x40)) return false;
  std::string digits;
  for (int i = 0; i < prec; i++) {
    int d = (i % 2 == 0) ? b[2 + i / 2] >> 4 : b[2 + i / 2] & 0x0F;
    if (d > 9) return false;
    digits += char('0' + d);
  }
  std::string ip = digits.substr(0, size_t(prec - places)), fp = digits.substr(size_t(prec - places));
  size_t nz = ip.find_first_not_of('0');
  ip = nz == std::string::npos ? "0" : ip.substr(nz);
  while (!fp.empty() && fp.back() == '0') fp.pop_back();
  out = (neg && (ip != "0" || !fp.empty()) ? "-" : "") + ip + (fp.empty() ? "" : "." + fp);
  return true;
}

// Fills a BCD record of the field's precision and places from decimal text.
static bool TextToBcd(const char* text, int prec, int places, BYTE* b) {
  std::memset(b, 0, kZqeBcdSize);
  if (prec < 1 || prec > 64) prec = 32;
  if (places > prec) places = prec;
  std::string s = text ? text : "";
  bool neg = !s.empty() && s[0] == '-';
  if (neg || (!s.empty() && s[0] == '+')) s = s.substr(1);
  size_t dot = s.find('.');
  std::string ip = s.substr(0, dot), fp = dot == std::string::npos ? "" : s.substr(dot + 1);
  for (char ch : ip + fp)
    if (ch < '0' || ch > '9') return false;
  while (ip.size() > 1 && ip[0] == '0') ip.erase(0, 1);
  if (ip == "0") ip.clear();
  if (int(ip.size()) > prec - places) return false;
  fp.resize(size_t(places), '0');
  std::string digits = std::string(size_t(prec - places) - ip.size(), '0') + ip + fp;
  b[0] = BYTE(prec);
  b[1] = BYTE(places | (neg ? 0x80 : 0));
  for (int i = 0; i < prec; i++) {
    int d = digits[size_t(i)] - '0';
    b[2 + i / 2] |= BYTE(i % 2 == 0 ? d << 4 : d);
  }
  return true;
}

// ---- Records ---------------------------------------------------------------------------

bool IsBlobType(WORD type) { return type == ZQE_FLD_BLOB; }
bool IsMemo(const ZqeFieldDesc& d) {
  return d.type == ZQE_FLD_BLOB && (d.subType == ZQE_SUB_MEMO || d.subType == ZQE_SUB_FMTMEMO);
}

// The record-buffer length of a field, 0 for a type the engine does not store.
WORD FieldBufferLength(WORD type, WORD subType, SHORT size) {
  switch (type) {
    case ZQE_FLD_ALPHA: return size >= 1 && size <= 255 ? WORD(size + 1) : 0;
    case ZQE_FLD_DATE:
    case ZQE_FLD_TIME:
    case ZQE_FLD_LONG:
    case ZQE_FLD_ULONG: return 4;
    case ZQE_FLD_SHORT:
    case ZQE_FLD_USHORT:
    case ZQE_FLD_LOGICAL: return 2;
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE:
    case ZQE_FLD_TIMESTAMP: return 8;
    case ZQE_FLD_BCD: return kZqeBcdSize;
    case ZQE_FLD_BYTES: return size >= 1 && size <= 255 ? WORD(size) : 0;
    case ZQE_FLD_VARBYTES: return size >= 1 && size <= 4096 ? WORD(size + 2) : 0;
    case ZQE_FLD_BLOB:
      return (subType >= ZQE_SUB_MEMO && subType <= ZQE_SUB_GRAPHIC) || subType == 27 || subType == 28 ? 8 : 0;
    default: return 0;
  }
}

const char* FieldAffinity(const ZqeFieldDesc& d) {
  switch (d.type) {
    case ZQE_FLD_ALPHA:
    case ZQE_FLD_BCD: return "TEXT";
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE:
    case ZQE_FLD_TIMESTAMP: return "REAL";
    case ZQE_FLD_BYTES:
    case ZQE_FLD_VARBYTES: return "BLOB";
    case ZQE_FLD_BLOB: return IsMemo(d) ? "TEXT" : "BLOB";
    default: return "INTEGER";
  }
}

// Lays out the record buffer: the fields one after another, one blank byte per field,
// then the row id of the record the buffer holds.
static bool Layout(Table& t) {
  DWORD off = 0;
  for (auto& f : t.fields) {
    WORD len = FieldBufferLength(f.desc.type, f.desc.subType, f.desc.units1);
    if (len == 0) return false;
    f.desc.offset = WORD(off);
    f.desc.length = len;
    off += len;
  }
  DWORD rec = off;
  for (auto& f : t.fields) f.desc.nullOffset = WORD(off++);
  t.rowIdOffset = WORD(off);
  off += 8;
  if (off > 0xFFFF) return false;
  t.recSize = WORD(rec);
  t.recBufSize = WORD(off);
  return true;
}

bool LayoutTable(Table& t) { return Layout(t); }

std::string SelectList(const Table& t) {
  std::string s = "rowid";
  for (auto& f : t.fields) s += ", " + Quote(f.nameUtf8);
  return s;
}

// BLOB fields keep only their blank byte (their contents come through the BLOB operations).
// Each column is fetched once, as a value, and read (and hashed) from there.
void RowToBuffer(const Table& t, sqlite3_stmt* s, BYTE* rec, uint64_t* hash) {
  RowHash h;
  std::memset(rec, 0, t.recBufSize);
  sqlite3_int64 rowid = sqlite3_column_int64(s, 0);
  std::memcpy(rec + t.rowIdOffset, &rowid, 8);
  // The type is asked only for a value that could be blank.
  for (size_t i = 0; i < t.fields.size(); i++) {
    const ZqeFieldDesc& d = t.fields[i].desc;
    sqlite3_value* v = sqlite3_column_value(s, int(i) + 1);
    BYTE* p = rec + d.offset;
    if (hash) {
      // A whole number stored in a whole-number field is read once for the hash and the record.
      const int type = sqlite3_value_type(v);
      if (type == SQLITE_INTEGER) {
        const WORD t = d.type;
        const bool word = t == ZQE_FLD_SHORT || t == ZQE_FLD_USHORT || t == ZQE_FLD_LOGICAL;
        if (word || t == ZQE_FLD_DATE || t == ZQE_FLD_TIME || t == ZQE_FLD_LONG || t == ZQE_FLD_ULONG) {
          const sqlite3_int64 n = sqlite3_value_int64(v);
          h.AddInt(n);
          if (word) {
            const WORD w = WORD(n);
            std::memcpy(p, &w, 2);
          } else {
            const DWORD w = DWORD(n);
            std::memcpy(p, &w, 4);
          }
          continue;
        }
      }
      h.Add(v, type);
    }
    switch (d.type) {
      case ZQE_FLD_ALPHA: {
        const char* u = (const char*)sqlite3_value_text(v);
        if (!u)
          rec[d.nullOffset] = 1;
        else
          FromUtf8(t, u, std::strlen(u), (char*)p, d.length);
        break;
      }
      case ZQE_FLD_SHORT:
      case ZQE_FLD_USHORT:
      case ZQE_FLD_LOGICAL: {
        sqlite3_int64 n = sqlite3_value_int64(v);
        if (n == 0 && sqlite3_value_type(v) == SQLITE_NULL) rec[d.nullOffset] = 1;
        WORD w = WORD(n);
        std::memcpy(p, &w, 2);
        break;
      }
      case ZQE_FLD_DATE:
      case ZQE_FLD_TIME:
      case ZQE_FLD_LONG:
      case ZQE_FLD_ULONG: {
        sqlite3_int64 n = sqlite3_value_int64(v);
        if (n == 0 && sqlite3_value_type(v) == SQLITE_NULL) rec[d.nullOffset] = 1;
        DWORD w = DWORD(n);
        std::memcpy(p, &w, 4);
        break;
      }
      case ZQE_FLD_NUMBER:
      case ZQE_FLD_FLOATIEEE:
      case ZQE_FLD_TIMESTAMP: {
        double x = sqlite3_value_double(v);
        if (x == 0 && sqlite3_value_type(v) == SQLITE_NULL) rec[d.nullOffset] = 1;
        std::memcpy(p, &x, 8);
        break;
      }
      case ZQE_FLD_BCD: {
        const char* txt = (const char*)sqlite3_value_text(v);
        if (!txt || !TextToBcd(txt, d.units1, d.units2, p)) rec[d.nullOffset] = 1;
        break;
      }
      case ZQE_FLD_BYTES: {
        const void* b = sqlite3_value_blob(v);
        int n = std::min<int>(sqlite3_value_bytes(v), d.length);
        if (!b && sqlite3_value_type(v) == SQLITE_NULL)
          rec[d.nullOffset] = 1;
        else if (b && n > 0)
          std::memcpy(p, b, size_t(n));
        break;
      }
      case ZQE_FLD_VARBYTES: {
        const void* b = sqlite3_value_blob(v);
        int n = std::min<int>(sqlite3_value_bytes(v), d.length - 2);
        if (!b && sqlite3_value_type(v) == SQLITE_NULL) {
          rec[d.nullOffset] = 1;
          break;
        }
        WORD len = WORD(b ? n : 0);
        std::memcpy(p, &len, 2);
        if (len) std::memcpy(p + 2, b, len);
        break;
      }
      default:  // BLOB kinds: only whether there is one
        if (sqlite3_value_type(v) == SQLITE_NULL) rec[d.nullOffset] = 1;
        break;
    }
  }
  if (hash) *hash = h.Value();
}

// The value field i of a record buffer is written as, given to `to` (Null(), Int(v),
// Double(v), Text(p, n) or Blob(p, n)); BLOB fields as null (their writer stores them).
template <class To>
static void FieldValue(const Table& t, size_t i, const BYTE* rec, To& to) {
  const ZqeFieldDesc& d = t.fields[i].desc;
  const BYTE* p = rec + d.offset;
  if (rec[d.nullOffset] || IsBlobType(d.type)) return to.Null();
  switch (d.type) {
    case ZQE_FLD_ALPHA: {
      size_t len = strnlen((const char*)p, d.length - 1);
      if (IsAscii((const char*)p, len)) return to.Text((const char*)p, len);
      std::string u = ToUtf8(t, (const char*)p, len);
      return to.Text(u.data(), u.size());
    }
    case ZQE_FLD_SHORT: {
      SHORT v;
      std::memcpy(&v, p, 2);
      return to.Int(v);
    }
    case ZQE_FLD_USHORT:
    case ZQE_FLD_LOGICAL: {
      WORD v;
      std::memcpy(&v, p, 2);
      return to.Int(v);
    }
    case ZQE_FLD_DATE:
    case ZQE_FLD_TIME:
    case ZQE_FLD_LONG: {
      LONG v;
      std::memcpy(&v, p, 4);
      return to.Int(v);
    }
    case ZQE_FLD_ULONG: {
      DWORD v;
      std::memcpy(&v, p, 4);
      return to.Int(v);
    }
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE:
    case ZQE_FLD_TIMESTAMP: {
      double v;
      std::memcpy(&v, p, 8);
      if (std::isnan(v)) return to.Null();
      return to.Double(v);
    }
    case ZQE_FLD_BCD: {
      std::string txt;
      if (!BcdToText(p, txt)) return to.Null();
      return to.Text(txt.data(), txt.size());
    }
    case ZQE_FLD_BYTES: return to.Blob(p, d.length);
    case ZQE_FLD_VARBYTES: {
      WORD len;
      std::memcpy(&len, p, 2);
      if (len > d.length - 2) len = WORD(d.length - 2);
      return to.Blob(p + 2, len);
    }
    default: return to.Null();
  }
}

// Binds field i of a record buffer to parameter n (BLOB fields are bound by their writer).
// `inPlace`: what lies in the record is bound where it lies (SQLITE_STATIC); a text made
// for the binding (another character set) is always copied.
template <bool inPlace>
static void BindValue(const Table& t, sqlite3_stmt* s, int n, size_t i, const BYTE* rec) {
  struct Binder {
    sqlite3_stmt* s;
    int n;
    const BYTE* from;
    const BYTE* to;
    sqlite3_destructor_type Keep(const void* p) const {
      const BYTE* b = static_cast<const BYTE*>(p);
      return inPlace && b >= from && b < to ? SQLITE_STATIC : SQLITE_TRANSIENT;
    }
    void Null() { sqlite3_bind_null(s, n); }
    void Int(sqlite3_int64 v) { sqlite3_bind_int64(s, n, v); }
    void Double(double v) { sqlite3_bind_double(s, n, v); }
    void Text(const char* p, size_t len) { sqlite3_bind_text(s, n, p, int(len), Keep(p)); }
    void Blob(const BYTE* p, size_t len) { sqlite3_bind_blob(s, n, p, int(len), Keep(p)); }
  } to{s, n, rec, rec + t.recBufSize};
  FieldValue(t, i, rec, to);
}

void BindField(const Table& t, sqlite3_stmt* s, int n, size_t i, const BYTE* rec) {
  BindValue<false>(t, s, n, i, rec);
}

void BindFieldInPlace(const Table& t, sqlite3_stmt* s, int n, size_t i, const BYTE* rec) {
  BindValue<true>(t, s, n, i, rec);
}

// A REAL column keeps a whole number as an integer and reads it back as a number: a
// negative zero comes back as zero, so its stored value is not the one written.
bool HashBoundField(const Table& t, size_t i, const BYTE* rec, RowHash& h) {
  struct Hasher {
    RowHash& h;
    bool known = true;
    void Null() { h.AddNull(); }
    void Int(sqlite3_int64 v) { h.AddInt(v); }
    void Double(double v) {
      known = !(v == 0 && std::signbit(v));
      h.AddDouble(v);
    }
    void Text(const char* p, size_t len) { h.AddBytes(SQLITE_TEXT, reinterpret_cast<const BYTE*>(p), len); }
    void Blob(const BYTE* p, size_t len) { h.AddBytes(SQLITE_BLOB, p, len); }
  } to{h};
  if (!t.storesBound) return false;
  FieldValue(t, i, rec, to);
  return to.known;
}

// The sort-key column of a text field: a name longer than any field name can be.
std::string SortKeyColumnName(int field, bool caseBlind) {
  return "zqe_sort_key_of_field_" + std::to_string(field + 1) + (caseBlind ? "_case_blind" : "_case_exact");
}

bool ParseSortKeyColumn(const std::string& name, std::pair<int, bool>& key) {
  static const std::string head = "zqe_sort_key_of_field_";
  if (name.compare(0, head.size(), head) != 0) return false;
  char* end = nullptr;
  long n = std::strtol(name.c_str() + head.size(), &end, 10);
  if (n < 1 || n > 1024) return false;
  std::string tail = end;
  if (tail != "_case_blind" && tail != "_case_exact") return false;
  key = {int(n - 1), tail == "_case_blind"};
  return true;
}

static bool HasSortKey(const Table& t, const Index* ix, size_t k) {
  if (!ix || k >= ix->fields.size() || !ix->keyColumn.empty()) return false;
  int f = ix->fields[k];
  return t.fields[size_t(f)].desc.type == ZQE_FLD_ALPHA && t.sortKeys.count({f, ix->caseInsensitive});
}

// The collation of an indexed text field: the language driver's order; a server table's
// texts are in the server's byte order (its indexes' order), case-blind without it.
static std::string TextCollation(const Table& t, const Index* ix) {
  if (t.server) return ix->caseInsensitive ? " COLLATE NOCASE" : "";
  return " COLLATE " + Quote(CollationName(t.ld, ix->caseInsensitive));
}

std::string OrderExpr(const Table& t, const Index* ix, size_t k) {
  if (ix && !ix->keyColumn.empty()) return k == 0 ? Quote(ix->keyColumn) : "rowid";
  if (!ix || k >= ix->fields.size()) return "rowid";
  const Field& f = t.fields[size_t(ix->fields[k])];
  if (HasSortKey(t, ix, k)) return Quote(SortKeyColumnName(ix->fields[k], ix->caseInsensitive));
  std::string e = Quote(f.nameUtf8);
  if (f.desc.type == ZQE_FLD_ALPHA) e += TextCollation(t, ix);
  return e;
}

std::string SortKeyCall(const Table& t, const std::string& arg, bool caseBlind) {
  return std::string(kSortKeyFunction) + "(" + arg + ", " + std::to_string(DescriptionOf(t.ld).number) + ", " +
         (caseBlind ? "1" : "0") + ")";
}

std::string OrderValue(const Table& t, const Index* ix, size_t k, const std::string& param) {
  return HasSortKey(t, ix, k) ? SortKeyCall(t, param, ix->caseInsensitive) : param;
}

std::string OrderCollation(const Table& t, const Index* ix, size_t k) {
  if (!ix || k >= ix->fields.size() || !ix->keyColumn.empty() ||
      t.fields[size_t(ix->fields[k])].desc.type != ZQE_FLD_ALPHA)
    return "";
  return TextCollation(t, ix);
}

std::set<std::pair<int, bool>> NeededSortKeys(const Table& t) {
  std::set<std::pair<int, bool>> keys;
  for (const Index& ix : t.indexes)
    for (int f : ix.fields)
      if (t.fields[size_t(f)].desc.type == ZQE_FLD_ALPHA) keys.insert({f, ix.caseInsensitive});
  return keys;
}

bool OrderDescending(const Index* ix, size_t k) {
  if (ix && !ix->keyColumn.empty()) return k == 0 && ix->descending;
  return ix && k < ix->desc.size() && ix->desc[k];
}

}  // namespace zqe
