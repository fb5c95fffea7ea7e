// BLOB fields: opened per record buffer, read in pieces straight from the table file
// (SQLite's incremental BLOB I/O), changed in memory and written with the record.
// Memo kinds are stored as UTF-8 text and handed out in the table's code page.
#define _FILE_OFFSET_BITS 64  // folders and files with 64-bit inode numbers and sizes
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "core.h"
#include "dbase.h"
#include "langdrv.h"
#include "lock.h"

namespace zqe {

namespace {

// The record changed while its BLOB was read (the answer of a read's free).
constexpr ZqeResult kBlobModified = 13058;
constexpr size_t kChunk = 256 * 1024;

DWORD SlotHandle(const Table& t, const ZqeFieldDesc& d, const BYTE* rec) {
  (void)t;
  DWORD h;
  std::memcpy(&h, rec + d.offset, 4);
  return h;
}

// The stored record of a BLOB by its row id, as the cursor sees the table: with the
// records flagged deleted when it shows them.
std::string OfRecord(const Cursor& c, const char* rowid) {
  return std::string(" FROM records WHERE rowid = ") + rowid + (c.showDeleted ? kDbaseShowDeleted : "");
}

// UTF-8 text of the file in the table's code page, every byte of it.
std::string FromUtf8Whole(const Table& t, const char* utf8, size_t len) {
  bool ascii = true;
  for (size_t i = 0; i < len && ascii; i++) ascii = static_cast<unsigned char>(utf8[i]) < 0x80;
  return ascii ? std::string(utf8, len) : Utf8ToDriver(t.ld, utf8, len);
}

sqlite3_int64 RowOf(const Table& t, const BYTE* rec) {
  sqlite3_int64 r;
  std::memcpy(&r, rec + t.rowIdOffset, 8);
  return r;
}

// Loads a memo's text, converted to the table's code page, or a binary BLOB that is
// about to change, into the state's memory.
ZqeResult Load(Cursor& c, BlobState& b) {
  if (b.loaded || b.dirty) return ZQE_OK;
  b.data.clear();
  if (b.rowid) {
    Table& t = *c.table;
    const Field& f = t.fields[b.field - 1];
    int rc;
    sqlite3_stmt* q = t.stmts.Get(t.db, "SELECT " + Quote(f.nameUtf8) + OfRecord(c, "?1"), &rc);
    if (!q) return MapSqlite(rc);
    sqlite3_bind_int64(q, 1, b.rowid);
    rc = sqlite3_step(q);
    if (rc == SQLITE_ROW) {
      const void* p = sqlite3_column_blob(q, 0);
      int n = sqlite3_column_bytes(q, 0);
      if (IsMemo(f.desc)) {
        // Whole, zero bytes and all: the text converts by its length.
        std::string a = p ? FromUtf8Whole(t, (const char*)p, size_t(n)) : std::string();
        b.data.assign(a.begin(), a.end());
      } else if (p && n > 0) {
        b.data.assign((const BYTE*)p, (const BYTE*)p + n);
      }
    }
    sqlite3_reset(q);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return MapSqlite(rc);
  }
  b.loaded = true;
  return ZQE_OK;
}

// The size of a stored binary BLOB without reading it.
ZqeResult StoredSize(Cursor& c, const BlobState& b, DWORD* size) {
  *size = 0;
  if (!b.rowid) return ZQE_OK;
  Table& t = *c.table;
  int rc;
  sqlite3_stmt* q = t.stmts.Get(
      t.db, "SELECT length(CAST(" + Quote(t.fields[b.field - 1].nameUtf8) + " AS BLOB))" + OfRecord(c, "?1"), &rc);
  if (!q) return MapSqlite(rc);
  sqlite3_bind_int64(q, 1, b.rowid);
  rc = sqlite3_step(q);
  if (rc == SQLITE_ROW) *size = DWORD(sqlite3_column_int64(q, 0));
  sqlite3_reset(q);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? ZqeResult(ZQE_OK) : MapSqlite(rc);
}

// Finds the open BLOB of a field of a record buffer.
ZqeResult Find(Cursor& c, const BYTE* rec, WORD field, BlobState** out) {
  Table& t = *c.table;
  if (field < 1 || field > t.fields.size()) return ZQE_INVALIDFIELDNO;
  const ZqeFieldDesc& d = t.fields[field - 1].desc;
  if (!IsBlobType(d.type)) return ZQE_INVALIDFIELDNO;
  if (!rec) return ZQE_INVALIDPARAM;
  auto it = c.blobs.find(SlotHandle(t, d, rec));
  if (it == c.blobs.end() || it->second.field != field) return ZQE_BLOBNOTOPEN;
  *out = &it->second;
  return ZQE_OK;
}

}  // namespace

// Writes the changed BLOBs of a record buffer into the stored record; binary BLOBs go in
// pieces through an incremental BLOB handle.
ZqeResult WriteBlobs(Cursor& c, BYTE* rec, sqlite3_int64 rowid) {
  Table& t = *c.table;
  for (auto& f : t.fields) {
    if (!IsBlobType(f.desc.type) || rec[f.desc.nullOffset]) continue;
    auto it = c.blobs.find(SlotHandle(t, f.desc, rec));
    if (it == c.blobs.end() || it->second.field != f.desc.fieldNum || !it->second.dirty) continue;
    BlobState& b = it->second;
    int rc;
    const std::string where = " WHERE rowid = ?2" + std::string(c.showDeleted ? kDbaseShowDeleted : "");
    if (IsMemo(f.desc)) {
      std::string u = ToUtf8(t, (const char*)b.data.data(), b.data.size());
      sqlite3_stmt* q = t.stmts.Get(t.db, "UPDATE records SET " + Quote(f.nameUtf8) + " = ?1" + where, &rc);
      if (!q) return MapSqlite(rc);
      sqlite3_bind_text(q, 1, u.data(), int(u.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(q, 2, rowid);
      rc = sqlite3_step(q);
      sqlite3_reset(q);
      sqlite3_clear_bindings(q);
      if (rc != SQLITE_DONE) return MapSqlite(rc);
    } else if (t.dbase || t.server) {
      // A dBASE memo file or a server takes the whole value at once.
      sqlite3_stmt* q = t.stmts.Get(t.db, "UPDATE records SET " + Quote(f.nameUtf8) + " = ?1" + where, &rc);
      if (!q) return MapSqlite(rc);
      sqlite3_bind_blob(q, 1, b.data.data(), int(b.data.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(q, 2, rowid);
      rc = sqlite3_step(q);
      sqlite3_reset(q);
      sqlite3_clear_bindings(q);
      if (rc != SQLITE_DONE) return MapSqlite(rc);
    } else {
      sqlite3_stmt* q =
          t.stmts.Get(t.db, "UPDATE records SET " + Quote(f.nameUtf8) + " = zeroblob(?1) WHERE rowid = ?2", &rc);
      if (!q) return MapSqlite(rc);
      sqlite3_bind_int64(q, 1, sqlite3_int64(b.data.size()));
      sqlite3_bind_int64(q, 2, rowid);
      rc = sqlite3_step(q);
      sqlite3_reset(q);
      if (rc != SQLITE_DONE) return MapSqlite(rc);
      if (!b.data.empty()) {
        sqlite3_blob* h = nullptr;
        rc = sqlite3_blob_open(t.db, "main", "records", f.nameUtf8.c_str(), rowid, 1, &h);
        if (rc != SQLITE_OK) {
          sqlite3_blob_close(h);
          return MapSqlite(rc);
        }
        for (size_t off = 0; off < b.data.size() && rc == SQLITE_OK; off += kChunk) {
          size_t n = std::min(kChunk, b.data.size() - off);
          rc = sqlite3_blob_write(h, b.data.data() + off, int(n), int(off));
        }
        int rc2 = sqlite3_blob_close(h);
        if (rc != SQLITE_OK || rc2 != SQLITE_OK) return MapSqlite(rc != SQLITE_OK ? rc : rc2);
      }
    }
    // The stored record now holds the contents; later reads come from the file again.
    b.rowid = rowid;
    b.dirty = false;
    if (!IsMemo(f.desc)) {
      b.data.clear();
      b.data.shrink_to_fit();
      b.loaded = false;
    }
  }
  return ZQE_OK;
}

void DropBlobs(Cursor& c, const BYTE* rec) {
  Table& t = *c.table;
  for (auto& f : t.fields) {
    if (!IsBlobType(f.desc.type)) continue;
    auto it = c.blobs.find(SlotHandle(t, f.desc, rec));
    if (it != c.blobs.end() && it->second.field == f.desc.fieldNum) c.blobs.erase(it);
  }
}

}  // namespace zqe

using namespace zqe;

ZQEAPI ZqeOpenBlob(hZqeCur cur, BYTE* rec, WORD field, WORD mode) {
  CURSOR_OR_FAIL(cur);
  if (field < 1 || field > t.fields.size() || !IsBlobType(t.fields[field - 1].desc.type))
    return Report(ZQE_INVALIDFIELDNO, c->name);
  if (!rec) return Report(ZQE_INVALIDPARAM, "");
  const ZqeFieldDesc& d = t.fields[field - 1].desc;
  if (mode != ZQE_BLOB_READWRITE && mode != ZQE_BLOB_READONLY) return Report(ZQE_INVALIDPARAM, d.name);
  BlobState* open = nullptr;
  if (Find(*c, rec, field, &open) == ZQE_OK) return Report(ZQE_BLOBOPENED, d.name);
  const bool writing = mode == ZQE_BLOB_READWRITE;
  if (writing && !(c->openMode != 1 && t.writable)) return Report(ZQE_READONLYFIELD, c->name);
  BlobState b;
  b.field = field;
  b.mode = writing ? 1 : 0;                         // 1: the BLOB may be written
  b.rowid = rec[d.nullOffset] ? 0 : RowOf(t, rec);  // a blank BLOB starts empty
  DWORD h = c->nextBlob++;
  c->blobs[h] = std::move(b);
  std::memcpy(rec + d.offset, &h, 4);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeGetBlobSize(hZqeCur cur, BYTE* rec, WORD field, DWORD* size) {
  CURSOR_OR_FAIL(cur);
  if (!size) return Report(ZQE_INVALIDPARAM, "");
  BlobState* b;
  ZqeResult r = Find(*c, rec, field, &b);
  if (r) return Report(r, c->name);
  if (b->dirty || b->loaded || IsMemo(t.fields[field - 1].desc)) {
    if ((r = Load(*c, *b))) return Report(r, c->name);
    *size = DWORD(b->data.size());
    return Report(ZQE_OK, "");
  }
  return Report(StoredSize(*c, *b, size), c->name);
}

ZQEAPI ZqeGetBlob(hZqeCur cur, BYTE* rec, WORD field, DWORD offset, DWORD len, void* dest, DWORD* read) {
  CURSOR_OR_FAIL(cur);
  if (read) *read = 0;
  if (!dest && len) return Report(ZQE_INVALIDPARAM, "");
  BlobState* b;
  ZqeResult r = Find(*c, rec, field, &b);
  if (r) return Report(r, c->name);
  const Field& f = t.fields[field - 1];
  if (b->dirty || b->loaded || IsMemo(f.desc) || t.dbase || t.server) {
    if ((r = Load(*c, *b))) return Report(r, c->name);
    DWORD n = offset >= b->data.size() ? 0 : std::min<DWORD>(len, DWORD(b->data.size() - offset));
    if (n) std::memcpy(dest, b->data.data() + offset, n);
    if (read) *read = n;
    return Report(ZQE_OK, "");
  }
  if (!b->rowid || len == 0) return Report(ZQE_OK, "");
  sqlite3_blob* h = nullptr;
  int rc = sqlite3_blob_open(t.db, "main", "records", f.nameUtf8.c_str(), b->rowid, 0, &h);
  if (rc != SQLITE_OK) {
    sqlite3_blob_close(h);
    // a blank stored BLOB has no contents to open
    return Report(rc == SQLITE_ERROR ? ZqeResult(ZQE_OK) : MapSqlite(rc), c->name);
  }
  DWORD total = DWORD(sqlite3_blob_bytes(h));
  DWORD n = offset >= total ? 0 : std::min<DWORD>(len, total - offset);
  if (n) rc = sqlite3_blob_read(h, dest, int(n), int(offset));
  sqlite3_blob_close(h);
  if (rc != SQLITE_OK) return Report(MapSqlite(rc), c->name);
  if (read) *read = n;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqePutBlob(hZqeCur cur, BYTE* rec, WORD field, DWORD offset, DWORD len, const void* src) {
  CURSOR_OR_FAIL(cur);
  if (!src && len) return Report(ZQE_INVALIDPARAM, "");
  BlobState* b;
  ZqeResult r = Find(*c, rec, field, &b);
  if (r) return Report(r, c->name);
  if (b->mode != 1) return Report(ZQE_BLOBREADONLY, c->name);
  if ((r = Load(*c, *b))) return Report(r, c->name);
  uint64_t end = uint64_t(offset) + len;
  if (end > 0x7FFFFFFF) return Report(ZQE_INVALIDPARAM, c->name);
  if (b->data.size() < end) b->data.resize(size_t(end), 0);
  if (len) std::memcpy(b->data.data() + offset, src, len);
  b->dirty = true;
  rec[t.fields[field - 1].desc.nullOffset] = 0;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeTruncateBlob(hZqeCur cur, BYTE* rec, WORD field, DWORD len) {
  CURSOR_OR_FAIL(cur);
  BlobState* b;
  ZqeResult r = Find(*c, rec, field, &b);
  if (r) return Report(r, c->name);
  if (b->mode != 1) return Report(ZQE_BLOBREADONLY, c->name);
  if ((r = Load(*c, *b))) return Report(r, c->name);
  if (len < b->data.size()) b->data.resize(len);
  b->dirty = true;
  rec[t.fields[field - 1].desc.nullOffset] = 0;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeFreeBlob(hZqeCur cur, BYTE* rec, WORD field) {
  CURSOR_OR_FAIL(cur);
  if (!rec) return Report(ZQE_INVALIDPARAM, "");
  if (field == 0) {
    DropBlobs(*c, rec);
    return Report(ZQE_OK, "");
  }
  BlobState* b;
  ZqeResult r = Find(*c, rec, field, &b);
  if (r) return Report(r, c->name);
  const ZqeFieldDesc& d = t.fields[field - 1].desc;
  // A BLOB read from a stored record that another user changed meanwhile may not belong to the
  // record the caller holds: the caller re-reads the record and reads again.
  const sqlite3_int64 readFrom = b->mode == 0 && !b->dirty ? b->rowid : 0;
  c->blobs.erase(SlotHandle(t, d, rec));
  std::memset(rec + d.offset, 0, 4);
  if (readFrom && CheckUnchanged(*c, readFrom) == ZQE_CHANGED) return Report(kBlobModified, c->name);
  return Report(ZQE_OK, "");
}
