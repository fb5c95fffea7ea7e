// The co-editing library: a record is edited under the engine's record lock (operation 18
// with the lock), written back with the engine's modify (which refuses a record another
// user changed or deleted since it was read), and given up with the lock release (62).
// The library keeps, per cursor, the mode, the record's bookmark and its image at the
// start of the edit. A commit compares the stored record with that image: another user's
// change (possible when a writer ignores the locks) is merged into the edit where the
// caller left the field alone and answered with COED_ERR_RETRY, so that the caller's
// refresh and second commit write both users' changes; a field both changed fails for
// good (ZQE_CHANGED), as does a record that is gone (ZQE_DELETED).
#include "zqe/coed.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

struct Edit {
  WORD mode = COED_MODE_BROWSE;
  BYTE* buffer = nullptr;      // the caller's edit buffer, or own.data()
  std::vector<BYTE> own;       // the buffer when the caller gave none
  std::vector<BYTE> image;     // the record when the edit began
  std::vector<BYTE> bookmark;  // where the record is
  WORD recSize = 0, keySize = 0, bookmarkSize = 0;
  bool callerBuffer = false;  // the caller named the buffer
  DWORD reads = 0;            // the engine's count of reads into caller buffers, at the edit
  std::vector<ZqeFieldDesc> fields;
};

std::mutex& Mu() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<hZqeCur, Edit>& Edits() {
  static auto* m = new std::map<hZqeCur, Edit>;
  return *m;
}
std::set<hZqeCur>& Refreshing() {
  static auto* s = new std::set<hZqeCur>;
  return *s;
}

ZqeResult Props(hZqeCur cur, ZqeCursorProps* p) {
  if (!cur) return ZQE_INVALIDHNDL;
  return ZqeGetCursorProps(cur, p);
}

// Gives up the record and its lock; the cursor returns to the record.
ZqeResult Drop(hZqeCur cur, Edit& e) {
  if (e.mode != COED_MODE_EDIT && e.mode != COED_MODE_HELD) return ZQE_OK;
  if (!e.bookmark.empty()) ZqeSetToBookMark(cur, e.bookmark.data());
  ZqeResult r = ZqeReleaseRecordLock(cur, 1);
  e.mode = COED_MODE_BROWSE;
  e.buffer = nullptr;
  e.own.clear();
  return r;
}

bool KeyChanged(hZqeCur cur, const Edit& e, const BYTE* rec) {
  if (e.keySize == 0) return false;
  std::vector<BYTE> a(e.keySize + 64), b(e.keySize + 64);
  if (ZqeExtractKey(cur, e.image.data(), a.data()) || ZqeExtractKey(cur, rec, b.data())) return false;
  return std::memcmp(a.data(), b.data(), e.keySize) != 0;
}

DWORD EngineReads(hZqeCur cur) {
  DWORD n = 0;
  BYTE* b = nullptr;
  return ZqeCoedReadBuffer(cur, &n, &b) ? 0 : n;
}

// The buffer a commit writes: the caller's, else the one the caller last read the record
// into after the edit began (the forms engine re-reads into its own buffer and puts its
// fields there), else the library's copy.
BYTE* CommitBuffer(hZqeCur cur, Edit& e) {
  if (!e.callerBuffer) {
    DWORD n = 0;
    BYTE* b = nullptr;
    if (!ZqeCoedReadBuffer(cur, &n, &b) && b && n != e.reads) {
      e.buffer = b;
      e.reads = n;
    }
  }
  return e.buffer;
}

// Bytes of one field in a record buffer, with its blank byte.
bool SameField(const ZqeFieldDesc& d, const BYTE* a, const BYTE* b, WORD recSize) {
  if (size_t(d.offset) + d.length > recSize) return true;
  if (d.nullOffset && d.nullOffset < recSize && a[d.nullOffset] != b[d.nullOffset]) return false;
  return std::memcmp(a + d.offset, b + d.offset, d.length) == 0;
}

// Merges another user's change (stored against the image) into rec; false when both changed
// one field.
bool Merge(const Edit& e, const BYTE* stored, BYTE* rec) {
  for (const ZqeFieldDesc& d : e.fields) {
    if (d.type == ZQE_FLD_BLOB) continue;  // BLOBs change through their own operations
    if (SameField(d, e.image.data(), stored, e.recSize)) continue;
    if (SameField(d, e.image.data(), rec, e.recSize)) {
      std::memcpy(rec + d.offset, stored + d.offset, d.length);
      if (d.nullOffset && d.nullOffset < e.recSize) rec[d.nullOffset] = stored[d.nullOffset];
    } else if (!SameField(d, stored, rec, e.recSize)) {
      return false;
    }
  }
  return true;
}

bool SameRecord(const Edit& e, const BYTE* a, const BYTE* b) {
  for (const ZqeFieldDesc& d : e.fields)
    if (d.type != ZQE_FLD_BLOB && !SameField(d, a, b, e.recSize)) return false;
  return true;
}

}  // namespace

VNCOEDAPI DbiBeginCoed(hZqeCur cur) {
  ZqeCursorProps p;
  if (ZqeResult r = Props(cur, &p)) return r;
  std::lock_guard<std::mutex> g(Mu());
  Edits().emplace(cur, Edit{});
  return ZQE_OK;
}

VNCOEDAPI DbiEndCoed(hZqeCur* cur) {
  if (!cur) return ZQE_INVALIDPARAM;
  std::lock_guard<std::mutex> g(Mu());
  auto it = Edits().find(*cur);
  if (it == Edits().end()) return ZQE_OK;
  ZqeResult r = Drop(*cur, it->second);
  Edits().erase(it);
  return r == ZQE_INVALIDHNDL ? ZqeResult(ZQE_OK) : r;  // a cursor already closed has no lock
}

VNCOEDAPI DbiEditCoedRecord(hZqeCur cur, BYTE* rec) {
  ZqeCursorProps p;
  if (ZqeResult r = Props(cur, &p)) return r;
  std::lock_guard<std::mutex> g(Mu());
  Edit& e = Edits()[cur];
  if (e.mode == COED_MODE_EDIT || e.mode == COED_MODE_HELD) {
    if (rec) {
      e.buffer = rec;
      e.callerBuffer = true;
    }
    e.mode = COED_MODE_EDIT;
    return ZQE_OK;
  }
  e.recSize = p.recBufSize;
  e.keySize = p.keySize;
  e.bookmarkSize = p.bookMarkSize;
  e.fields.assign(p.fields, ZqeFieldDesc{});
  if (p.fields && ZqeGetFieldDescs(cur, e.fields.data())) e.fields.clear();
  e.callerBuffer = rec != nullptr;
  if (rec) {
    e.buffer = rec;
    e.own.clear();
  } else {
    e.own.assign(e.recSize, 0);
    e.buffer = e.own.data();
  }
  ZqeResult r = ZqeGetRecord(cur, ZQE_RLOCK_WRITE, e.buffer, nullptr);
  if (r) {
    e.buffer = nullptr;
    e.own.clear();
    return r;
  }
  e.image.assign(e.buffer, e.buffer + e.recSize);
  e.reads = EngineReads(cur);
  e.bookmark.assign(e.bookmarkSize, 0);
  if (e.bookmarkSize && ZqeGetBookMark(cur, e.bookmark.data())) e.bookmark.clear();
  e.mode = COED_MODE_EDIT;
  return ZQE_OK;
}

VNCOEDAPI DbiCommitCoedRecord(hZqeCur cur, WORD release, WORD keepEditing, WORD* moved) {
  ZqeCursorProps p;
  if (ZqeResult r = Props(cur, &p)) return r;
  if (moved) *moved = 0;
  std::lock_guard<std::mutex> g(Mu());
  auto it = Edits().find(cur);
  if (it == Edits().end() || (it->second.mode != COED_MODE_EDIT && it->second.mode != COED_MODE_HELD))
    return ZQE_OK;  // nothing is being edited
  Edit& e = it->second;
  bool hold = keepEditing || !release;
  if (!e.bookmark.empty())
    if (ZqeResult r = ZqeSetToBookMark(cur, e.bookmark.data())) return r;
  BYTE* buf = CommitBuffer(cur, e);
  // What is stored now, against the image the edit began with.
  std::vector<BYTE> stored(e.recSize, 0);
  ZqeResult r = ZqeGetRecord(cur, ZQE_RLOCK_NONE, stored.data(), nullptr);
  e.reads = EngineReads(cur);  // that read is the library's own
  if (r) return r;             // ZQE_DELETED: another user deleted it; the edit stays for the undo
  if (!SameRecord(e, e.image.data(), stored.data())) {
    if (!Merge(e, stored.data(), buf)) return ZQE_CHANGED;
    e.image = stored;  // the merged edit is against what is stored now
    return COED_ERR_RETRY;
  }
  bool keyMoved = KeyChanged(cur, e, buf);
  r = ZqeModifyRecord(cur, buf, hold ? 0 : 1);
  if (r) return r;  // the edit stays, so the caller can correct it or undo it
  if (moved) *moved = keyMoved;
  if (hold) {
    e.image.assign(buf, buf + e.recSize);
    if (!e.bookmark.empty()) ZqeGetBookMark(cur, e.bookmark.data());
    e.mode = keepEditing ? COED_MODE_EDIT : COED_MODE_HELD;
  } else {
    e.mode = COED_MODE_BROWSE;
    e.buffer = nullptr;
    e.own.clear();
  }
  return ZQE_OK;
}

VNCOEDAPI DbiUndoCoed(hZqeCur cur) {
  ZqeCursorProps p;
  if (ZqeResult r = Props(cur, &p)) return r;
  std::lock_guard<std::mutex> g(Mu());
  auto it = Edits().find(cur);
  if (it == Edits().end()) return ZQE_OK;
  return Drop(cur, it->second);
}

VNCOEDAPI DbiBeginRefresh(hZqeCur cur) {
  ZqeCursorProps p;
  if (ZqeResult r = Props(cur, &p)) return r;
  std::lock_guard<std::mutex> g(Mu());
  Refreshing().insert(cur);
  return ZqeForceReread(cur);  // the view starts from what is stored now
}

VNCOEDAPI DbiEndRefresh(hZqeCur* cur) {
  if (!cur) return ZQE_INVALIDPARAM;
  std::lock_guard<std::mutex> g(Mu());
  Refreshing().erase(*cur);
  return ZQE_OK;
}

VNCOEDAPI DbiGetCoedMode(hZqeCur cur, WORD* mode) {
  if (!mode) return ZQE_INVALIDPARAM;
  ZqeCursorProps p;
  if (ZqeResult r = Props(cur, &p)) return r;
  std::lock_guard<std::mutex> g(Mu());
  auto it = Edits().find(cur);
  *mode = it == Edits().end() ? WORD(COED_MODE_NONE) : it->second.mode;
  return ZQE_OK;
}
